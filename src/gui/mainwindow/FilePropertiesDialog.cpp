// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow/FilePropertiesDialog.h"

#include "config/LangLiteral.h"
#include "config/LangText.h"
#include "config/TextFormat.h"
#include "config/VisibleText.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinLabel.h"
#include "platform/LocalTime.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <array>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>

namespace {

// Converts the statx seconds and nanoseconds to a local date and time, then formats it as the
// program's date text, so both time lines share one format.
QString TimeText(const struct statx_timestamp& Time) {
    return QString::fromStdString(
        DateTimeText(platform::UnixToLocalDateTime(Time.tv_sec, Time.tv_nsec)));
}

// Nine letters in the order ls uses (owner, group, others; each read, write, execute), a dash for
// each bit not set: mode 0644 gives "rw-r--r--". Set-user-ID, set-group-ID and sticky bits are not
// shown.
QString PermissionText(mode_t Mode) {
    const std::pair<mode_t, char> bits[] = {
        {S_IRUSR, 'r'}, {S_IWUSR, 'w'}, {S_IXUSR, 'x'}, {S_IRGRP, 'r'}, {S_IWGRP, 'w'},
        {S_IXGRP, 'x'}, {S_IROTH, 'r'}, {S_IWOTH, 'w'}, {S_IXOTH, 'x'},
    };
    QString text;
    for (const auto& [bit, letter] : bits)
        text += (Mode & bit) != 0 ? QChar::fromLatin1(letter) : u'-';
    return text;
}

// A lookup failure, including a 4096-byte buffer too small for the entry, and a user ID with no
// entry both give an empty name, never the bare number.
QString OwnerName(uid_t Uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 4096> buffer{};
    if (::getpwuid_r(Uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

// Hands the raw bytes to VisibleText as a byte view, so bytes that are not valid UTF-8 still reach
// it unchanged.
QString Visible(const QByteArray& Bytes) {
    return QString::fromStdString(
        VisibleText(std::string_view(Bytes.constData(), static_cast<std::size_t>(Bytes.size()))));
}

} // namespace

// The file is read once, here. If statx fails, every line is still added with an empty value, so
// the dialog keeps the same captions and rows whether or not the file is found.
TFilePropertiesDialog::TFilePropertiesDialog(const QByteArray& Path, QWidget* Parent)
    : TSkinDialog(Parent), FLines(new QFormLayout) {
    setObjectName(QStringLiteral("frmProperties"));
    const TSkinMetrics& metrics = TImgData::Instance().Metrics();
    CaptionBar()->SetTitle(GetLangText(QStringLiteral("Translation"),
                                       QStringLiteral("frmProperties.Caption"),
                                       QStringLiteral("Properties")));
    // The bytes as scanned: a name that is not UTF-8 has no QString form that reaches it.
    struct statx st {};
    // Flags 0 carries no AT_SYMLINK_NOFOLLOW, so a symbolic link reports the file it points to.
    // QByteArray data always ends in a NUL, as statx needs.
    const bool found =
        ::statx(AT_FDCWD, Path.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) == 0;
    // For "/home/u/a.txt" slash is 7: the name is "a.txt" and the folder "/home/u". For "/a"
    // (slash 0) or a path without any slash (slash -1), the folder line shows "/", and mid(0)
    // gives the whole path as the name.
    const qsizetype slash = Path.lastIndexOf('/');
    AddLine(LangText("Message", "FileName", "File Name"), Visible(Path.mid(slash + 1)));
    AddLine(LangText("Message", "FolderName", "Path"),
            Visible(slash > 0 ? Path.left(slash) : QByteArray("/")));
    AddLine(LangText("Message", "FileSize", "File Size"),
            found
                ? QString::fromStdString(LocalizedFileSize(static_cast<std::int64_t>(st.stx_size)))
                : QString());
    AddLine(LangText("Message", "LastDate", "Modify time"),
            found ? TimeText(st.stx_mtime) : QString());
    // Without a birth time the file system's change time is the nearest (as in the scan).
    AddLine(LangText("Message", "CreateDate", "Create time"),
            found ? TimeText((st.stx_mask & STATX_BTIME) != 0 ? st.stx_btime : st.stx_ctime)
                  : QString());
    AddLine(LangText("Message", "Owner", "Owner"), found ? OwnerName(st.stx_uid) : QString());
    AddLine(LangText("Message", "Permissions", "Permissions"),
            found ? PermissionText(st.stx_mode) : QString());

    auto* close =
        new TSkinButton(TImgData::Instance().Texts().CloseButton, TButtonKind::bkSecondary);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(3 * metrics.Grid, 2 * metrics.Grid, 3 * metrics.Grid,
                               2 * metrics.Grid);
    layout->setSpacing(2 * metrics.Grid);
    FLines->setHorizontalSpacing(2 * metrics.Grid);
    layout->addLayout(FLines);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

// Rows appear in the order of the calls. The value wraps and can be selected for copying; the
// caption uses the secondary label style.
void TFilePropertiesDialog::AddLine(const QString& Caption, const QString& Value) {
    auto* value = new TSkinLabel(Value);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setWordWrap(true);
    FLines->addRow(new TSkinLabel(Caption, TLabelRole::lrSecondary), value);
}

// Compares the caption texts row by row, and the first row that matches wins. This works only
// because AddLine puts a TSkinLabel in both columns of every row.
QString TFilePropertiesDialog::Value(const QString& Caption) const {
    for (int row = 0; row < FLines->rowCount(); ++row) {
        const auto* label =
            qobject_cast<TSkinLabel*>(FLines->itemAt(row, QFormLayout::LabelRole)->widget());
        if (label && label->text() == Caption)
            return qobject_cast<TSkinLabel*>(FLines->itemAt(row, QFormLayout::FieldRole)->widget())
                ->text();
    }
    return {};
}
