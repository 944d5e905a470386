// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the results face's tools into PNG files so that the look can be judged:
//   tarnwick_results_screenshots <folder>
// results-wasted.png (sorted by space wasted), results-filter.png (the filter in use),
// results-preview.png (a picture in the preview), results-totals.png (ticked files and the
// totals line), from a real scan of a small made-up tree; results-pictures.png (the similar
// pictures of a second scan, with their dimensions and similarity and a copy beside its
// reference).
#include "GuiTestSupport.h"
#include "ScreenshotSupport.h"
#include "app/results/SelectionRules.h"
#include "config/AppConfig.h"
#include "engine/SearchHolper.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/PreviewPanel.h"
#include "gui/mainwindow/ResultsBar.h"
#include "gui/mainwindow/ResultsView.h"
#include "gui/mainwindow/SearchProgressRelay.h"
#include "gui/mainwindow/frmTRKMain.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinEdit.h"

#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>

namespace {

/// A holiday picture of sorts: a sky, a sea and a sun.
QByteArray Picture() {
    // Draws a 1600×1000 scene in memory and returns its PNG bytes, with the sky gradient running
    // from y 0 to 600 and the sea below it.
    QImage image(1600, 1000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, QColor(0x2B, 0x6C, 0xB0));
    sky.setColorAt(1, QColor(0xF6, 0xC1, 0x7A));
    painter.fillRect(0, 0, 1600, 600, sky);
    painter.fillRect(0, 600, 1600, 400, QColor(0x1D, 0x4E, 0x6E));
    painter.setBrush(QColor(0xFF, 0xE0, 0x8A));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(1100, 520), 140, 140);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void MakeTree(const TShotTree& Tree) {
    const struct {
        const char* Path;
        int Seed;
        int Size;
    } files[] = {
        {"Documents/Taxes/return-2023.pdf", 2, 830000},
        {"Downloads/return-2023.pdf", 2, 830000},
        {"Music/Albums/Night Drive/04 Harbour Lights.mp3", 3, 5200000},
        {"Downloads/04 Harbour Lights.mp3", 3, 5200000},
        {"Documents/Projects/budget.xlsx", 4, 48000},
        {"Documents/Projects/old/budget.xlsx", 4, 48000},
        {"Documents/Projects/old/budget-v2.xlsx", 4, 48000},
        {"Videos/birthday.mp4", 5, 9100000},
        {"Desktop/birthday.mp4", 5, 9100000},
        {"Backup/Videos/birthday.mp4", 5, 9100000},
        {"Documents/notes.txt", 6, 1200},
        {"Documents/old/notes.txt", 6, 1200},
    };
    for (const auto& file : files)
        Tree.Write(QLatin1String(file.Path), ShotContent(file.Seed, file.Size));
    // Encoded once and written to all three paths, so these copies match byte for byte while their
    // names and folders differ.
    const QByteArray picture = Picture();
    for (const char* path : {"Pictures/2023/Holiday/IMG_2041.png",
                             "Pictures/Phone backup/IMG_2041.png", "Desktop/IMG_2041 (copy).png"})
        Tree.Write(QLatin1String(path), picture);
}

/// Two scenes a phone might hold: a sea at sunset (0) and hills under a sky (1).
QImage Scene(int Kind) {
    // Kind 0 gets a sunset sky, a sea band from y 900, a sun and a dark triangle. Any other Kind
    // gets a pale sky, two green hills and a red rectangle. Both are 2400×1500 and drawn with
    // antialiasing.
    QImage image(2400, 1500, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 900);
    sky.setColorAt(0, Kind == 0 ? QColor(0x2B, 0x6C, 0xB0) : QColor(0x8F, 0xC9, 0xF0));
    sky.setColorAt(1, Kind == 0 ? QColor(0xF6, 0xC1, 0x7A) : QColor(0xE8, 0xF4, 0xFA));
    // The gradient is defined from y 0 to 900 but fills the whole image. Below 900, Qt's default
    // pad spread continues the end colour under the sea or hills.
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    if (Kind == 0) {
        painter.fillRect(0, 900, 2400, 600, QColor(0x1D, 0x4E, 0x6E));
        painter.setBrush(QColor(0xFF, 0xE0, 0x8A));
        painter.drawEllipse(QPoint(1650, 780), 210, 210);
        painter.setBrush(QColor(0x14, 0x2A, 0x3A));
        painter.drawPolygon(QPolygon({{300, 1000}, {700, 1000}, {520, 760}}));
    } else {
        painter.setBrush(QColor(0x4C, 0x8C, 0x3A));
        painter.drawEllipse(QPoint(600, 1500), 1100, 650);
        painter.setBrush(QColor(0x2F, 0x6B, 0x2A));
        painter.drawEllipse(QPoint(1900, 1550), 1000, 800);
        painter.setBrush(QColor(0xB8, 0x3A, 0x2E));
        painter.drawRect(1500, 560, 260, 200);
    }
    painter.end();
    return image;
}

// Encodes Image into memory in the named Qt format. A Quality of -1 keeps the writer's default.
// The boolean returned by save is dropped, so a format that cannot be written raises no error
// here.
QByteArray Encoded(const QImage& Image, const char* Format, int Quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Image.save(&buffer, Format, Quality);
    return bytes;
}

/// A phone's photos with the copies a mail, a messenger, an export and a turn made of them.
void MakePhotos(const TShotTree& Tree) {
    // Five files come from the sea scene and two from the hills. The originals are JPEG at quality
    // 92, and the copies are scaled to 1200, 640, 1600 or 1800 pixels wide and re-encoded as JPEG,
    // WEBP or PNG.
    const QImage sea = Scene(0), hills = Scene(1);
    // scaledToWidth keeps the aspect ratio: 2400×1500 at width 1200 gives 1200×750, and the copy
    // turned 90 degrees then becomes 750×1200.
    const auto scaled = [](const QImage& Image, int Width) {
        return Image.scaledToWidth(Width, Qt::SmoothTransformation);
    };
    const struct {
        const char* Path;
        QByteArray Content;
    } photos[] = {
        {"Photos/Phone/IMG_3105.jpg", Encoded(sea, "JPEG", 92)},
        {"Photos/Mail/IMG_3105 (small).jpg", Encoded(scaled(sea, 1200), "JPEG", 60)},
        {"Photos/Messenger/IMG-20240611-WA0003.webp", Encoded(scaled(sea, 640), "WEBP", 75)},
        {"Photos/Export/IMG_3105.png", Encoded(scaled(sea, 1600), "PNG")},
        {"Photos/Phone/Edited/IMG_3105 turned.jpg",
         Encoded(scaled(sea, 1200).transformed(QTransform().rotate(90)), "JPEG", 85)},
        {"Photos/Phone/IMG_3188.jpg", Encoded(hills, "JPEG", 92)},
        {"Photos/Backup/IMG_3188.jpg", Encoded(scaled(hills, 1800), "JPEG", 80)},
    };
    for (const auto& photo : photos)
        Tree.Write(QLatin1String(photo.Path), photo.Content);
}

// Returns the first row whose duplicate file name equals Name byte for byte. When none matches it
// returns 0, so a missing name selects the first row instead of failing.
int RowOf(const TFileListModel& Model, const char* Name) {
    for (int row = 0; row < Model.rowCount(); ++row)
        if (QByteArray(Model.ItemData(row).DupFile->Name) == Name)
            return row;
    return 0;
}

} // namespace

// Two scans run in one window. The first, over the made-up tree, gives four shots in turn (wasted,
// totals, filter, preview), and each step builds on the state the one before it left. The second,
// over the Photos folder, gives the pictures shot. The exit code is 1 if any shot fails to save.
int main(int argc, char* argv[]) {
    TPrivateHome home;
    // QT_QPA_PLATFORM is read when QApplication is built, so it is set before that. A value
    // already in the environment is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = ShotFolder(argc, argv);
    TImgData skin;
    skin.ApplyTo(app);
    TShotTree tree;
    const QString root = tree.Path();
    MakeTree(tree);

    TSearchHolper holder;
    TSearchProgressRelay relay;
    TfrmTRKMain window(&holder, &relay);
    window.resize(1180, 700);
    // Set before StartSearch. The scan covers the whole root, with root/Documents/Taxes listed
    // among the protected folders.
    AppConfig.CompareMode = 2;
    AppConfig.ShowPreview = false;
    AppConfig.ProtectedFolders = {(root + QStringLiteral("/Documents/Taxes")).toStdString()};
    AppConfig.includePath = {root.toStdString()};
    window.show();
    Settle();
    window.StartSearch();
    QElapsedTimer wait;
    wait.start();
    // Waits at most 20000 ms for the results face. On timeout the shots are still taken of
    // whatever face is showing.
    while (window.Face() != TfrmTRKMain::TFace::fcResult && wait.elapsed() < 20000)
        Settle(20);
    TFileListModel& model = *window.FileModel();
    TResultsView& view = *window.FileView();

    // The view's order and the order shown in the results bar are set by two separate calls, both
    // by space wasted, descending.
    view.ApplyOrder(TFileListModel::SortByWasted, Qt::DescendingOrder);
    window.Pane()->ResultsBar()->ShowOrder(TFileListModel::SortByWasted, Qt::DescendingOrder);
    view.setCurrentIndex(model.index(1, 0));
    Settle();
    bool ok = SaveShot(window, folder, "results-wasted.png");

    // Ticks go through the shown rows: they are read, changed by TickAllButFirst and handed back
    // to the model.
    std::vector<TItemRow> rows = model.ShownItemRows();
    TickAllButFirst(rows);
    model.ApplyShownChecks(rows);
    Settle();
    // SaveShot is evaluated before && ok, so every later shot is still attempted after an earlier
    // one has failed.
    ok = SaveShot(window, folder, "results-totals.png") && ok;

    window.Pane()->ResultsBar()->FilterEdit()->setText(QStringLiteral("*.png"));
    Settle(500);
    ok = SaveShot(window, folder, "results-filter.png") && ok;

    // After the preview button turns the preview on and an IMG_2041.png row is selected, the loop
    // waits up to 5000 ms for Shown() to differ from its value just after the selection.
    window.Pane()->ResultsBar()->PreviewButton()->click();
    view.setCurrentIndex(model.index(RowOf(model, "IMG_2041.png"), 0));
    wait.restart();
    const int shown = window.Pane()->PreviewPanel()->Shown();
    while (window.Pane()->PreviewPanel()->Shown() == shown && wait.elapsed() < 5000)
        Settle(20);
    Settle();
    ok = SaveShot(window, folder, "results-preview.png") && ok;

    // A second scan, of similar pictures, sorted by how alike each is to its reference.
    MakePhotos(tree);
    // The "*.png" filter left by the filter shot is cleared both in the bar and in the model
    // before the second scan.
    window.Pane()->ResultsBar()->ClearFilter();
    model.SetFilter(QString());
    // Wide enough for the names beside two pictures.
    window.resize(1440, 760);
    AppConfig.CompareMode = 6;
    AppConfig.includePath = {(root + QStringLiteral("/Photos")).toStdString()};
    // If a child named cbbMode exists, it is moved to the index equal to the new CompareMode, so
    // the box agrees with the configuration.
    if (auto* modeBox = window.findChild<QComboBox*>(QStringLiteral("cbbMode")))
        modeBox->setCurrentIndex(AppConfig.CompareMode);
    window.StartSearch();
    wait.restart();
    Settle();
    while (window.Face() != TfrmTRKMain::TFace::fcResult && wait.elapsed() < 20000)
        Settle(20);
    view.ApplyOrder(TFileListModel::colSimilarity, Qt::DescendingOrder);
    window.Pane()->ResultsBar()->ShowOrder(TFileListModel::colSimilarity, Qt::DescendingOrder);
    // The mail copy of IMG_3105 is selected in the similarity order, and the loop waits for the
    // preview to change, as it did for the first scan.
    const int copy = RowOf(model, "IMG_3105 (small).jpg");
    view.setCurrentIndex(model.index(copy, 0));
    wait.restart();
    const int before = window.Pane()->PreviewPanel()->Shown();
    while (window.Pane()->PreviewPanel()->Shown() == before && wait.elapsed() < 5000)
        Settle(20);
    Settle();
    ok = SaveShot(window, folder, "results-pictures.png") && ok;
    return ok ? 0 : 1;
}
