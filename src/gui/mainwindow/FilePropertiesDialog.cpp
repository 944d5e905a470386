#include "gui/mainwindow/FilePropertiesDialog.h"

#include "config/LangText.h"
#include "config/TextFormat.h"
#include "config/VisibleText.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinLabel.h"
#include "platform/LocalTime.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>

namespace {

QString MessageText(const char* Key, const char* Default) {
    return GetLangText(QStringLiteral("Message"), QLatin1String(Key), QLatin1String(Default));
}

QString TimeText(const QDateTime& Time) {
    if (!Time.isValid())
        return {};
    const qint64 ms = Time.toMSecsSinceEpoch();
    return QString::fromStdString(
        DateTimeText(platform::UnixToLocalDateTime(ms / 1000, (ms % 1000) * 1000000)));
}

QString PermissionText(QFile::Permissions Mode) {
    const std::pair<QFile::Permission, char> bits[] = {
        {QFile::ReadOwner, 'r'}, {QFile::WriteOwner, 'w'}, {QFile::ExeOwner, 'x'},
        {QFile::ReadGroup, 'r'}, {QFile::WriteGroup, 'w'}, {QFile::ExeGroup, 'x'},
        {QFile::ReadOther, 'r'}, {QFile::WriteOther, 'w'}, {QFile::ExeOther, 'x'},
    };
    QString text;
    for (const auto& [bit, letter] : bits)
        text += Mode.testFlag(bit) ? QChar::fromLatin1(letter) : u'-';
    return text;
}

} // namespace

TFilePropertiesDialog::TFilePropertiesDialog(const QString& Path, QWidget* Parent)
    : TSkinDialog(Parent), FLines(new QFormLayout) {
    setObjectName(QStringLiteral("frmProperties"));
    const TSkinMetrics& metrics = TImgData::Instance().Metrics();
    CaptionBar()->SetTitle(GetLangText(QStringLiteral("Translation"),
                                       QStringLiteral("frmProperties.Caption"),
                                       QStringLiteral("Properties")));
    const QFileInfo info(Path);
    AddLine(MessageText("FileName", "File Name"), VisibleText(info.fileName()));
    AddLine(MessageText("FolderName", "Path"), VisibleText(info.absolutePath()));
    AddLine(MessageText("FileSize", "File Size"),
            info.exists() ? QString::fromStdString(FormatFileSize(info.size())) : QString());
    AddLine(MessageText("LastDate", "Modify time"), TimeText(info.lastModified()));
    // Without a birth time the file system's change time is the nearest (as in the scan).
    const QDateTime born = info.birthTime();
    AddLine(MessageText("CreateDate", "Create time"),
            TimeText(born.isValid() ? born : info.metadataChangeTime()));
    AddLine(MessageText("Owner", "Owner"), info.owner());
    AddLine(MessageText("Permissions", "Permissions"),
            info.exists() ? PermissionText(info.permissions()) : QString());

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

void TFilePropertiesDialog::AddLine(const QString& Caption, const QString& Value) {
    auto* value = new TSkinLabel(Value);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setWordWrap(true);
    FLines->addRow(new TSkinLabel(Caption, TLabelRole::lrSecondary), value);
}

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
