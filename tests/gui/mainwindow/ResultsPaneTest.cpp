// SPDX-License-Identifier: GPL-3.0-or-later
// The results pane on its own, without a window or a scan: the deletion and the hard-link run
// are asked for by signal, a lock while a run works on the rows keeps the ticks as they are,
// and an opened result tells the window what it holds.
#include "gui/mainwindow/ResultsPane.h"

#include "../../common/DngFile.h"
#include "FakeResult.h"
#include "GuiTestSupport.h"
#include "config/AppConfig.h"
#include "engine/PictureHash.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/PreviewPanel.h"
#include "gui/mainwindow/ResultsBar.h"
#include "gui/mainwindow/ResultsView.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinComboBox.h"
#include "gui/toolkit/SkinPopupMenu.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstring>
#include <libheif/heif.h>

namespace {

/// Source as a HEIC file made with libheif's own encoder; empty where it has none.
QByteArray EncodedHeic(const QImage& Source) {
    // RGB888 packs each row into width × 3 bytes, which matches the 8-bit interleaved RGB plane
    // that libheif is given.
    const QImage rgb = Source.convertToFormat(QImage::Format_RGB888);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    QByteArray out;
    // If libheif has no HEVC encoder, this branch is skipped and the function returns an empty
    // array.
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
        heif_error_Ok) {
        heif_image* image = nullptr;
        heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        // Rows are copied one by one because libheif's stride may be wider than the width × 3
        // bytes of a QImage row.
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride, rgb.constScanLine(y),
                        static_cast<std::size_t>(rgb.width()) * 3);
        heif_encoder_set_lossy_quality(encoder, 90);
        const bool encoded =
            heif_context_encode_image(context, image, encoder, nullptr, nullptr).code ==
            heif_error_Ok;
        // The encoder and the source image are released before writing, because writing uses only
        // the context.
        heif_encoder_release(encoder);
        heif_image_release(image);
        heif_writer writer{};
        writer.writer_api_version = 1;
        // libheif hands the encoded file over in pieces. The callback appends each piece to the
        // QByteArray passed as the target.
        writer.write = [](heif_context*, const void* Data, size_t Size, void* Target) {
            static_cast<QByteArray*>(Target)->append(static_cast<const char*>(Data),
                                                     static_cast<qsizetype>(Size));
            return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
        };
        // If encoding failed, nothing is written and the empty result tells the caller there is no
        // HEIC.
        if (encoded)
            heif_context_write(context, &writer, &out);
    }
    // The context is freed on both paths, with or without an encoder.
    heif_context_free(context);
    return out;
}

} // namespace

class TResultsPaneTest : public QObject {
    Q_OBJECT
private slots:
    // Two groups of two make four rows. The popup menus are built before any test asks for a menu
    // entry, and row 0 is selected so the menu has a current row.
    void init() {
        FResult = std::make_unique<TFakeResult>();
        FResult->AddGroup({"/nowhere/a/one.txt", "/nowhere/b/one.txt"});
        FResult->AddGroup({"/nowhere/a/two.txt", "/nowhere/c/two.txt"}, 20);
        FPane = std::make_unique<TResultsPane>();
        FPane->BuildPopupMenus();
        QCOMPARE(FPane->FileModel()->LoadResults(FResult->Result()), 4);
        FPane->FileView()->selectRow(0);
    }
    void cleanup() {
        // The pane goes first, because its model's rows point into the fake result's records.
        FPane.reset();
        FResult.reset();
    }

    void contextMenuAsksTheWindow_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("hardLink");
        // Tags 5 and 15 are the context menu's entries for deleting the ticked files and for
        // replacing them with hard links.
        QTest::newRow("delete the ticked files") << 5 << false;
        QTest::newRow("replace them with hard links") << 15 << true;
    }
    void contextMenuAsksTheWindow() {
        QFETCH(int, tag);
        QFETCH(bool, hardLink);
        QSignalSpy deletion(FPane.get(), &TResultsPane::DeleteRequested);
        QSignalSpy links(FPane.get(), &TResultsPane::HardLinkRequested);
        // Row 1 is ticked, so the requested run has a file to work on.
        FPane->FileModel()->SetChecked(1, true);
        QAction* entry = FPane->ContextMenu()->EntryByTag(tag);
        QVERIFY(entry);
        entry->trigger();
        // Exactly one of the two signals fires, the one that matches the entry.
        QCOMPARE(deletion.count(), hardLink ? 0 : 1);
        QCOMPARE(links.count(), hardLink ? 1 : 0);
        // The pane removes nothing itself: that is the window's run.
        QCOMPARE(FPane->FileModel()->rowCount(), 4);
    }

    // A folder row's preview lists what the folder holds, as scanned, without reading it.
    void previewOfAFolderRowListsItsFiles() {
        TFakeResult folders;
        folders.AddGroup({"/nowhere/a/photos", "/nowhere/b/photos"}, 30);
        const TDuplicateFile& inside = folders.Add("/nowhere/a/photos/2019/beach.jpg", 30);
        TFolderContents contents;
        // Both folder rows get the same contents: one file under 2019/ and one subfolder.
        for (const TDuplicateFile* row : folders.Result()[0]) {
            TFolderContent& content = contents[row];
            content.Path = "/nowhere/a/photos/";
            content.Files = {&inside};
            content.Folders = {{"/nowhere/a/photos/2019/", 0, 0}};
        }
        const bool shown = AppConfig.ShowPreview;
        // Clicking the preview button changes the shared AppConfig, so the old setting is put back
        // when the test ends.
        const auto restore = qScopeGuard([shown] { AppConfig.ShowPreview = shown; });
        FPane->show();
        if (!FPane->PreviewPanel()->isVisible())
            FPane->ResultsBar()->PreviewButton()->click();
        QVERIFY(FPane->PreviewPanel()->isVisible());
        // The rows from init are cleared first, so the folder rows load into an empty model.
        FPane->FileModel()->ClearFileList();
        FPane->FileModel()->SetFolderContents(&contents);
        QCOMPARE(FPane->FileModel()->LoadResults(folders.Result()), 2);
        // Row 0 is already selected from init. Selecting row 1 and then row 0 forces a real
        // change, so the preview is rebuilt for row 0.
        FPane->FileView()->selectRow(1);
        FPane->FileView()->selectRow(0);
        const TPreviewContent& preview = FPane->PreviewPanel()->Content();
        // Files are listed relative to the folder, and the count comes from the scanned contents
        // rather than the disk.
        QVERIFY2(preview.Text.startsWith(QStringLiteral("2019/beach.jpg")),
                 qPrintable(preview.Text));
        QVERIFY2(preview.Info.startsWith(QStringLiteral("1 files, 1 folders")),
                 qPrintable(preview.Info));
        // Clearing also drops the pointer to contents, which is a local that ends with this test.
        FPane->FileModel()->ClearFileList();
    }

    // In the similar-pictures mode the focused picture stands beside its group's reference,
    // both fitted into the same box; the reference itself stands beside the next picture.
    void previewShowsAPictureBesideItsReference() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Draws a white picture with a dark blue top-left quarter and saves it under Name. It
        // returns the encoded path, or an empty string if saving fails.
        const auto draw = [&](const char* Name, QSize Size) {
            QImage image(Size, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.fillRect(0, 0, Size.width() / 2, Size.height() / 2, Qt::darkBlue);
            painter.end();
            const QString path = dir.filePath(QLatin1String(Name));
            if (!image.save(path))
                return std::string();
            return QFile::encodeName(path).toStdString();
        };
        TFakeResult pictures;
        TDuplicateGroup group;
        const struct {
            const char* Name;
            QSize Size;
            TPictureHash Hash;
        } entries[] = {{"ref.png", {400, 300}, 0x7000}, {"small.png", {100, 75}, 0x7006}};
        for (const auto& entry : entries) {
            const std::string path = draw(entry.Name, entry.Size);
            QVERIFY(!path.empty());
            TDuplicateFile& file = pictures.Add(path, 1000);
            file.Md5 = TPictureInfo{entry.Hash, static_cast<std::uint32_t>(entry.Size.width()),
                                    static_cast<std::uint32_t>(entry.Size.height())}
                           .Packed();
            group.push_back(&file);
        }
        pictures.Result().push_back(group);
        const bool shown = AppConfig.ShowPreview;
        const auto restore = qScopeGuard([shown] { AppConfig.ShowPreview = shown; });
        FPane->resize(1000, 600);
        FPane->show();
        if (!FPane->PreviewPanel()->isVisible())
            FPane->ResultsBar()->PreviewButton()->click();
        FPane->FileModel()->ClearFileList();
        // The pictures mode is switched on before loading, so the rows are read as pictures with
        // their likeness.
        FPane->FileModel()->SetPictures(true);
        QCOMPARE(FPane->FileModel()->LoadResults(pictures.Result()), 2);
        const TPreviewPanel& panel = *FPane->PreviewPanel();

        FPane->FileView()->selectRow(1);
        // QTRY_VERIFY polls while processing events, so a preview that is built later is still
        // seen.
        QTRY_VERIFY(panel.Content().Pair &&
                    panel.Content().Caption.startsWith(QStringLiteral("This picture")));
        const TPreviewContent& copy = panel.Content();
        QVERIFY2(copy.Caption.contains(QStringLiteral("100 \u00D7 75")), qPrintable(copy.Caption));
        // 96 % is the likeness the caption must show for this pair of hashes.
        QVERIFY2(copy.Caption.contains(QStringLiteral("96\u00A0%")), qPrintable(copy.Caption));
        QVERIFY2(copy.OtherCaption.startsWith(QStringLiteral("Reference\n400 \u00D7 300")),
                 qPrintable(copy.OtherCaption));
        // One box for both: the small copy is shown as large as its reference.
        QVERIFY(!copy.Image.isNull());
        QCOMPARE(copy.Image.size(), copy.Other.size());
        // The small picture is scaled up into the shared box, so it is wider than its own 100
        // pixels.
        QVERIFY(copy.Image.width() > 100);
        QVERIFY(copy.Info.contains(QStringLiteral("PNG")));

        FPane->FileView()->selectRow(0);
        QTRY_VERIFY(panel.Content().Caption.startsWith(QStringLiteral("Reference")));
        QVERIFY2(panel.Content().OtherCaption.startsWith(
                     QStringLiteral("Next in its group\n100 \u00D7 75")),
                 qPrintable(panel.Content().OtherCaption));
        QCOMPARE(panel.Content().Image.size(), panel.Content().Other.size());

        // The reference gone behind the program's back: its side says so.
        QVERIFY(QFile::remove(QFile::decodeName(QByteArray::fromStdString(group[0]->FileName()))));
        FPane->FileView()->selectRow(1);
        QTRY_VERIFY(panel.Content().Caption.startsWith(QStringLiteral("This picture")));
        QVERIFY(panel.Content().Other.isNull());
        QVERIFY2(panel.Content().OtherCaption.endsWith(QStringLiteral("no longer there.")),
                 qPrintable(panel.Content().OtherCaption));
        FPane->FileModel()->ClearFileList();
    }

    // A list of similar pictures offers its own orders in the order box, and only it does.
    void theOrderBoxOffersLikenessForPictures() {
        // The similar-pictures mode adds two orders at the end of the box and takes them away
        // again when switched off.
        TSkinComboBox* box = FPane->ResultsBar()->OrderBox();
        const int plain = box->count();
        FPane->FileModel()->SetPictures(true);
        QCOMPARE(box->count(), plain + 2);
        QCOMPARE(box->itemText(plain), QStringLiteral("Most alike first"));
        QSignalSpy chosen(FPane->ResultsBar(), &TResultsBar::OrderChosen);
        emit box->activated(plain);
        QCOMPARE(chosen.count(), 1);
        // The first added entry asks for colSimilarity in descending order.
        QCOMPARE(chosen.at(0).at(0).toInt(), int(TFileListModel::colSimilarity));
        QCOMPARE(chosen.at(0).at(1).value<Qt::SortOrder>(), Qt::DescendingOrder);
        FPane->FileModel()->SetPictures(false);
        QCOMPARE(box->count(), plain);
        // Once the entries are removed, the current choice is back among the plain orders.
        QVERIFY(box->currentIndex() < plain);
    }

    // A picture that claims more pixels than the pictures mode reads is not decoded.
    void previewLeavesAPictureBombUndecoded() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A PNG header declaring 50000 x 50000 pixels, and hardly any pixels behind it.
        const auto chunk = [](const char* Type, const QByteArray& Data) {
            // Each chunk is its length and type, then the data, then a CRC-32 over the type and
            // data, computed bit by bit.
            QByteArray body = QByteArray(Type) + Data;
            quint32 crc = 0xFFFFFFFFu;
            for (char byte : body) {
                crc ^= static_cast<quint8>(byte);
                for (int bit = 0; bit < 8; ++bit)
                    crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
            crc ^= 0xFFFFFFFFu;
            const auto bigEndian = [](quint32 Value) {
                QByteArray bytes(4, '\0');
                for (int i = 0; i < 4; ++i)
                    bytes[i] = static_cast<char>((Value >> (24 - 8 * i)) & 0xFF);
                return bytes;
            };
            return bigEndian(static_cast<quint32>(Data.size())) + body + bigEndian(crc);
        };
        QByteArray header;
        // Width and height, both 50000, are written big-endian. That claims 2.5 billion pixels.
        for (quint32 side : {50000u, 50000u})
            for (int i = 0; i < 4; ++i)
                header.append(static_cast<char>((side >> (24 - 8 * i)) & 0xFF));
        header.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
        // The eight-byte PNG signature, then a header chunk, a 16-byte data chunk and the closing
        // chunk.
        const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) +
                               chunk("IDAT", QByteArray(16, '\0')) + chunk("IEND", {});
        const QString path = dir.filePath(QStringLiteral("bomb.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(png) == png.size());
        file.close();
        // The loader must refuse based on the header alone, leaving the image empty.
        const TPreviewContent content = LoadPreview(QFile::encodeName(path), QSize(300, 300));
        QVERIFY(content.Image.isNull());
        QVERIFY2(content.Info.endsWith(QStringLiteral("too large to preview.")),
                 qPrintable(content.Info));
    }

    // A phone's HEIC photo, which Qt's own readers do not read, is previewed in colour; so is
    // a camera's RAW file, through the picture the camera stored in it.
    void previewShowsPhotosQtDoesNotRead_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("HEIC") << QStringLiteral("IMG_0001.HEIC");
        QTest::newRow("RAW") << QStringLiteral("IMG_0002.DNG");
    }
    void previewShowsPhotosQtDoesNotRead() {
        QFETCH(QString, name);
        // A 320 × 240 photo with a red left half and a blue right half. Sampling one pixel in each
        // half shows whether the colours survived.
        QImage photo(320, 240, QImage::Format_RGB32);
        photo.fill(QColor(200, 30, 30));
        QPainter painter(&photo);
        painter.fillRect(160, 0, 160, 240, QColor(30, 30, 200));
        painter.end();
        QByteArray bytes;
        if (name.endsWith(QStringLiteral(".HEIC"))) {
            bytes = EncodedHeic(photo);
            // Not every libheif build carries an HEVC encoder, so the test is skipped rather than
            // failed.
            if (bytes.isEmpty())
                QSKIP("libheif has no HEVC encoder here");
        } else {
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            QVERIFY(buffer.open(QIODevice::WriteOnly) && photo.save(&buffer, "JPEG", 90));
            // For the RAW case, a JPEG of the photo is stored as the preview inside a DNG file.
            bytes = DngWithPreview(jpeg, 320, 240);
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        const TPreviewContent content = LoadPreview(QFile::encodeName(path), QSize(160, 160));
        // Fitting 320 × 240 into a 160 × 160 box keeps the 4:3 shape, which gives 160 × 120.
        QCOMPARE(content.Image.size(), QSize(160, 120));
        // x = 30 and x = 130 fall on either side of the halves' border at 80. The loose thresholds
        // leave room for lossy compression.
        const QColor left = content.Image.pixelColor(30, 60);
        const QColor right = content.Image.pixelColor(130, 60);
        QVERIFY2(left.red() > 150 && left.blue() < 90, qPrintable(left.name()));
        QVERIFY2(right.blue() > 150 && right.red() < 90, qPrintable(right.name()));
    }

    void lockKeepsTheTicks() {
        QSignalSpy ticked(FPane.get(), &TResultsPane::TickedCountChanged);
        // While locked, neither ticking all but the first nor the folder entry changes any tick.
        FPane->SetLocked(true);
        FPane->TickAllButFirst();
        FPane->ContextMenu()->EntryByTag(10)->trigger(); // tick every file in this folder
        QCOMPARE(FPane->GetCheckedCount(), 0);
        // The signal is emitted by hand so the menu refreshes which entries are enabled, without
        // opening the menu.
        emit FPane->ContextMenu()->aboutToShow();
        QVERIFY(!FPane->ContextMenu()->EntryByTag(10)->isEnabled());
        QVERIFY(!FPane->ContextMenu()->EntryByTag(15)->isEnabled());
        QCOMPARE(ticked.count(), 0);

        FPane->SetLocked(false);
        // Unlocked, each of the two groups keeps its first file unticked, which leaves 2 ticks.
        FPane->TickAllButFirst();
        QCOMPARE(FPane->GetCheckedCount(), 2);
        QVERIFY(!ticked.isEmpty());
        QCOMPARE(ticked.last().at(0).toInt(), 2);
        emit FPane->ContextMenu()->aboutToShow();
        QVERIFY(FPane->ContextMenu()->EntryByTag(15)->isEnabled());
    }

    void openedResultTellsTheWindowWhatItHolds() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("result.json"));
        FPane->FileModel()->SetChecked(1, true);
        // Saved with row 1 ticked, so the test can show that the tick does not survive reopening.
        QVERIFY(FPane->SaveResultsTo(file));
        QSignalSpy opened(FPane.get(), &TResultsPane::ResultOpened);
        QVERIFY(FPane->OpenResultsFrom(file));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), file);
        // 2 and 4 match the fixture's two groups and four rows.
        QCOMPARE(opened.at(0).at(1).toLongLong(), 2);
        QCOMPARE(opened.at(0).at(2).toLongLong(), 4);
        // None of the files exists: every row is marked changed and none stays ticked.
        QCOMPARE(opened.at(0).at(3).toLongLong(), 4);
        QCOMPARE(FPane->GetCheckedCount(), 0);

        FPane->SetLocked(true);
        // While the pane is locked, opening a file is refused and ResultOpened is not sent.
        QVERIFY(!FPane->OpenResultsFrom(file));
        QCOMPARE(opened.count(), 1);
    }

private:
    // Members are destroyed in reverse order, so the pane goes before the records that its model
    // points to.
    std::unique_ptr<TFakeResult> FResult;
    std::unique_ptr<TResultsPane> FPane;
};

TARNWICK_GUI_TEST_MAIN(TResultsPaneTest)

#include "ResultsPaneTest.moc"
