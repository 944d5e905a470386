// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow/PreviewPanel.h"

#include "app/pictures/PictureReader.h"
#include "config/LangFormat.h"
#include "config/LangLiteral.h"
#include "config/LangText.h"
#include "config/TextFormat.h"
#include "config/VisibleText.h"
#include "engine/DuplicateFile.h"
#include "engine/FolderGroups.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringDecoder>
#include <QThreadPool>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kTextBytes = 8192; // enough for the lines the panel has room for
constexpr int kTextLines = 60;
// The panel's least width for one file, and for two pictures beside each other.
constexpr int kSingleWidth = 240;
constexpr int kPairWidth = 440;

QString TimeText(const struct timespec& Time) {
    return QDateTime::fromSecsSinceEpoch(Time.tv_sec).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

/// The first lines of Data when it reads as UTF-8 text without NUL bytes.
QString TextLines(const QByteArray& Data) {
    if (Data.isEmpty() || Data.contains('\0'))
        return {};
    // The head read may end in the middle of a character.
    for (qsizetype cut = 0; cut <= 3 && cut < Data.size(); ++cut) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(Data.first(Data.size() - cut));
        if (!decoder.hasError())
            return text.split(u'\n').mid(0, kTextLines).join(u'\n');
    }
    return {};
}

/// Beyond what the similar-pictures mode decodes: a file that claims such a size is not
/// decoded for a glance either.
bool TooLarge(QSize Size) {
    return Size.width() > static_cast<int>(TPictureReader::kMaxSide) ||
           Size.height() > static_cast<int>(TPictureReader::kMaxSide) ||
           static_cast<std::uint64_t>(Size.width()) * static_cast<std::uint64_t>(Size.height()) >
               TPictureReader::kMaxPixels;
}

/// Image as large as fits into Box, keeping its shape: smaller ones grow, larger ones shrink.
QImage FitToBox(const QImage& Image, QSize Box) {
    if (Image.isNull() || Box.isEmpty())
        return Image;
    const QSize fitted = Image.size().scaled(Box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return fitted == Image.size()
               ? Image
               : Image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

TPreviewContent LoadPreview(const QByteArray& Path, QSize Bound) {
    TPreviewContent content;
    struct stat info {};
    // The file named, never what a link there points to, and never a device or a pipe
    // whose opening alone may do something.
    if (::lstat(Path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        content.Missing = true;
        content.Info = LangText("Results", "PreviewMissing", "The file is no longer there.");
        return content;
    }
    const int fd = ::open(Path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        content.Missing = true;
        content.Info = LangText("Results", "PreviewMissing", "The file is no longer there.");
        return content;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        content.Missing = true;
        return content;
    }
    const QByteArray head = file.peek(kTextBytes);
    const QMimeType type =
        QMimeDatabase().mimeTypeForFileNameAndData(QFile::decodeName(Path), head);
    content.Info =
        type.comment() + u'\n' + QString::fromStdString(LocalizedFileSize(info.st_size)) + u'\n' +
        LangText("Results", "PreviewModified", "Modified:") + u' ' + TimeText(info.st_mtim) +
        u'\n' + LangText("Results", "PreviewChanged", "Status changed:") + u' ' +
        TimeText(info.st_ctim);
    // A camera's RAW file shows the picture the camera stored in it, not the thumbnail or
    // the sensor data Qt's TIFF reader would find.
    content.Image = RawPreviewImage(file, Bound);
    if (!content.Image.isNull())
        return content;
    file.seek(0);
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    if (reader.canRead()) {
        const QSize size = reader.size();
        if (size.isValid() && TooLarge(size)) {
            content.Info += u'\n' + LangText("Results", "PreviewTooLarge",
                                             "The picture is too large to preview.");
            return content;
        }
        if (size.isValid() && (size.width() > Bound.width() || size.height() > Bound.height()))
            reader.setScaledSize(size.scaled(Bound, Qt::KeepAspectRatio));
        content.Image = reader.read();
        if (!content.Image.isNull())
            return content;
    }
    // Phones store their photos as HEIC, which Qt's own readers leave to a plug-in that
    // few systems have.
    file.seek(0);
    content.Image = HeifPreviewImage(file, Bound);
    if (!content.Image.isNull())
        return content;
    content.Text = TextLines(head);
    return content;
}

TPreviewContent LoadPicturePair(const QByteArray& Path, const QByteArray& OtherPath, QSize Box) {
    TPreviewContent content = LoadPreview(Path, Box);
    content.Pair = true;
    content.Image = FitToBox(content.Image, Box);
    const TPreviewContent other = LoadPreview(OtherPath, Box);
    content.Other = FitToBox(other.Image, Box);
    if (other.Missing)
        content.OtherCaption = other.Info;
    return content;
}

TPreviewPanel::TPreviewPanel(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("pnlPreview"));
    FImage = new QLabel;
    FImage->setAlignment(Qt::AlignCenter);
    FImage->setMinimumHeight(120);
    // The pictures are read to fit the room the panel has; they never widen it.
    FImage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    const auto caption = [] {
        auto* label = new QLabel;
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->hide();
        return label;
    };
    FCaption = caption();
    FCaption->setObjectName(QStringLiteral("lblPreviewCaption"));
    FOther = new QLabel;
    FOther->setObjectName(QStringLiteral("lblPreviewOther"));
    FOther->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    FOther->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    FOtherCaption = caption();
    FOtherCaption->setObjectName(QStringLiteral("lblPreviewOtherCaption"));
    FOther->hide();
    FText = new QPlainTextEdit;
    FText->setReadOnly(true);
    FText->setLineWrapMode(QPlainTextEdit::NoWrap);
    FText->setFont(QFont(QStringLiteral("monospace")));
    FInfo = new QLabel;
    FInfo->setWordWrap(true);
    FInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    // Two pictures share one row and their captions the row under it, so that both stand
    // level whatever their captions hold; alone, the first picture takes the whole row.
    auto* pictures = new QGridLayout;
    pictures->setSpacing(8);
    pictures->addWidget(FImage, 0, 0);
    pictures->addWidget(FOther, 0, 1);
    pictures->addWidget(FCaption, 1, 0);
    pictures->addWidget(FOtherCaption, 1, 1);
    pictures->setRowStretch(0, 1);
    pictures->setColumnStretch(0, 1);
    pictures->setColumnStretch(1, 1);
    column->addLayout(pictures, 1);
    column->addWidget(FText, 1);
    column->addWidget(FInfo);
    FText->hide();
    setMinimumWidth(kSingleWidth);
    // Arrow keys held down move the focus faster than pictures decode.
    FDelay.setSingleShot(true);
    FDelay.setInterval(120);
    connect(&FDelay, &QTimer::timeout, this, &TPreviewPanel::StartLoading);
}

void TPreviewPanel::ShowFile(const TDuplicateFile* File) {
    ++FGeneration;
    if (!File) {
        FDelay.stop();
        TakeContent(FGeneration, {});
        return;
    }
    // The path, not the record: the list may be emptied before the delay ends.
    FPendingPath = QByteArray::fromStdString(File->FileName());
    FPendingOther.clear();
    setMinimumWidth(kSingleWidth);
    FDelay.start();
}

void TPreviewPanel::ShowPicturePair(const TDuplicateFile& File, const QString& Caption,
                                    const TDuplicateFile& Other, const QString& OtherCaption) {
    ++FGeneration;
    FPendingPath = QByteArray::fromStdString(File.FileName());
    FPendingOther = QByteArray::fromStdString(Other.FileName());
    FPendingCaption = Caption;
    FPendingOtherCaption = OtherCaption;
    // Room for two pictures; the layout settles before the delay ends and the box is taken.
    setMinimumWidth(kPairWidth);
    FDelay.start();
}

void TPreviewPanel::ShowFolder(const TDuplicateFile& Row, const TFolderContent& Content) {
    ++FGeneration;
    FDelay.stop();
    setMinimumWidth(kSingleWidth);
    // Enough lines to see what the folder is; the count says the rest.
    constexpr std::size_t kMaxLines = 2000;
    TPreviewContent content;
    QStringList lines;
    for (std::size_t i = 0; i < Content.Files.size() && i < kMaxLines; ++i) {
        const std::string path = Content.Files[i]->FileName();
        const std::string_view relative =
            std::string_view(path).substr(std::min(path.size(), Content.Path.size()));
        lines << QString::fromStdString(VisibleText(relative)) + QStringLiteral("  (") +
                     QString::fromStdString(LocalizedFileSize(Content.Files[i]->FileSize)) + u')';
    }
    if (Content.Files.size() > kMaxLines)
        lines << QStringLiteral("...");
    content.Text = lines.join(u'\n');
    content.Info =
        FormatLangText(GetLangText(QStringLiteral("Message"), QStringLiteral("FolderPreviewInfo"),
                                   QStringLiteral("%d files, %d folders")),
                       {static_cast<std::int64_t>(Content.Files.size()),
                        static_cast<std::int64_t>(Content.Folders.size())}) +
        QStringLiteral(", ") + QString::fromStdString(LocalizedFileSize(Row.FileSize));
    TakeContent(FGeneration, content);
}

void TPreviewPanel::StartLoading() {
    const int generation = FGeneration;
    const QByteArray path = FPendingPath;
    const QByteArray other = FPendingOther;
    // One file alone after a pair takes the whole row, not the half its picture had.
    QSize bound = (FOther->isVisible() ? QSize(width() - 2 * 8, FImage->height()) : FImage->size())
                      .expandedTo(QSize(240, 240));
    if (!other.isEmpty()) {
        // One box for both pictures: half the room beside each other, the picture height.
        // Before the first pair the captions are not there yet: leave them room.
        const int high = FImage->isVisible() ? FImage->height() : height() / 2;
        const int captions = FCaption->isVisible() ? 0 : 3 * fontMetrics().lineSpacing();
        bound = QSize(std::max(60, (std::max(width(), kPairWidth) - 3 * 8) / 2),
                      std::max(120, high - captions));
    }
    const QString caption = FPendingCaption;
    const QString otherCaption = FPendingOtherCaption;
    QPointer<TPreviewPanel> panel(this);
    QThreadPool::globalInstance()->start(
        [panel, generation, path, other, bound, caption, otherCaption] {
            TPreviewContent content;
            if (other.isEmpty()) {
                content = LoadPreview(path, bound);
            } else {
                content = LoadPicturePair(path, other, bound);
                content.Caption = caption;
                // Where the other file has gone, its caption says so.
                content.OtherCaption = content.OtherCaption.isEmpty()
                                           ? otherCaption
                                           : otherCaption + u'\n' + content.OtherCaption;
            }
            QMetaObject::invokeMethod(
                qApp,
                [panel, generation, content = std::move(content)] {
                    if (panel)
                        panel->TakeContent(generation, content);
                },
                Qt::QueuedConnection);
        });
}

void TPreviewPanel::TakeContent(int Generation, const TPreviewContent& Content) {
    // The focus has moved on since this file was asked for.
    if (Generation != FGeneration)
        return;
    FContent = Content;
    ++FShown;
    // Two pictures stand on their captions; one alone sits in the middle of the panel.
    FImage->setAlignment(Content.Pair ? Qt::AlignHCenter | Qt::AlignBottom : Qt::AlignCenter);
    FImage->setPixmap(Content.Image.isNull() ? QPixmap() : QPixmap::fromImage(Content.Image));
    FImage->setVisible(!Content.Image.isNull() || Content.Text.isEmpty() || Content.Pair);
    FCaption->setText(Content.Caption);
    FCaption->setVisible(Content.Pair);
    FOther->setPixmap(Content.Other.isNull() ? QPixmap() : QPixmap::fromImage(Content.Other));
    FOther->setVisible(Content.Pair);
    FOtherCaption->setText(Content.OtherCaption);
    FOtherCaption->setVisible(Content.Pair);
    FText->setPlainText(Content.Text);
    FText->setVisible(!Content.Text.isEmpty());
    FInfo->setText(Content.Info);
    emit ContentShown();
}
