// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/gallery/Gallery.h"

#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/CaptionButton.h"
#include "gui/toolkit/ImageAnimation.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/MessageDlg.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinCheckBox.h"
#include "gui/toolkit/SkinComboBox.h"
#include "gui/toolkit/SkinEdit.h"
#include "gui/toolkit/SkinLabel.h"
#include "gui/toolkit/SkinMessageBox.h"
#include "gui/toolkit/SkinPopupMenu.h"
#include "gui/toolkit/SkinProgressBar.h"
#include "gui/toolkit/WaitNotice.h"

#include <QAbstractItemView>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Section headings of the gallery use the secondary label role.
TSkinLabel* Heading(const QString& Text, QWidget* Parent) {
    return new TSkinLabel(Text, TLabelRole::lrSecondary, Parent);
}

} // namespace

TGallery::TGallery(QWidget* Parent) : TSkinWindow(Parent) {
    setWindowTitle(QStringLiteral("Tarnwick toolkit gallery"));
    const TImgData& Skin = TImgData::Instance();
    const int Grid = Skin.Metrics().Grid;

    // Built first, because FMainMenu is still null until BuildMenus sets it and the caption bar is
    // handed it next.
    BuildMenus();
    CaptionBar()->SetMenu(FMainMenu);
    CaptionBar()->MenuButton()->SetBadgeCount(-1);
    CaptionBar()->AddButton(TSkinGlyph::sgMessage, QStringLiteral("Message"))->SetBadgeCount(-1);
    CaptionBar()
        ->AddButton(TSkinGlyph::sgFeedback, QStringLiteral("Suggestion and Feedback"))
        ->SetBadgeCount(3);

    auto* Layout = new QVBoxLayout(ClientArea());
    Layout->setContentsMargins(3 * Grid, 2 * Grid, 3 * Grid, 2 * Grid);
    Layout->setSpacing(2 * Grid);
    Layout->addWidget(BuildPictures());
    Layout->addWidget(BuildButtons());
    Layout->addWidget(BuildFields());
    Layout->addWidget(BuildProgress());
    // Only the list gets stretch 1, so any extra window height goes to the table.
    Layout->addWidget(BuildList(), 1);
    // The width comes from the skin metrics and the height is fixed at 760.
    resize(Skin.Metrics().MainWindowSize.width(), 760);
}

void TGallery::BuildMenus() {
    FMainMenu = new TSkinPopupMenu(this);
    // The integer tags identify entries; Composite later looks up tag 2 here and tag 52 in the
    // language submenu with EntryByTag.
    FMainMenu->AddEntry(QStringLiteral("Online help"), 1)->setShortcut(QKeySequence(Qt::Key_F1));
    FMainMenu->AddEntry(QStringLiteral("Home page"), 2);
    FMainMenu->AddEntry(QStringLiteral("-"), 3);
    // A disabled entry is included so the menu shows the disabled look.
    FMainMenu->AddEntry(QStringLiteral("Check for updates"), 4)->setEnabled(false);
    FLanguages = FMainMenu->AddSubMenu(QStringLiteral("Language"), 5);
    FLanguages->AddRadioEntry(QStringLiteral("English"), 51, true);
    FLanguages->AddRadioEntry(QStringLiteral("Deutsch"), 52);
    FLanguages->AddRadioEntry(QStringLiteral("Français"), 53);
    FMainMenu->AddEntry(QStringLiteral("About"), 6);

    // This menu opens above the "Keep one" button built in BuildButtons.
    FKeepOneMenu = new TSkinPopupMenu(this);
    FKeepOneMenu->AddEntry(QStringLiteral("Keep the newest file (modified)"), 1);
    FKeepOneMenu->AddEntry(QStringLiteral("Keep the oldest file (modified)"), 2);
    FKeepOneMenu->AddEntry(QStringLiteral("-"), 3);
    FKeepOneMenu->AddEntry(QStringLiteral("Keep the newest file (created)"), 4);
    FKeepOneMenu->AddEntry(QStringLiteral("Keep the oldest file (created)"), 5)->setEnabled(false);
}

QWidget* TGallery::BuildPictures() {
    auto* Box = new QWidget(this);
    auto* Row = new QHBoxLayout(Box);
    Row->setContentsMargins(0, 0, 0, 0);
    Row->setSpacing(16);
    // Pixmaps are made at the screen's pixel ratio, so they stay sharp on scaled screens.
    const qreal Dpr = devicePixelRatioF();
    const TImgData& Skin = TImgData::Instance();
    auto AddFace = [&](TAnimState State) {
        auto* Picture = new QLabel(Box);
        Picture->setPixmap(Skin.ScanFrame(State, 4, QSize(64, 64), Dpr));
        Row->addWidget(Picture);
    };
    // The row shows, in order, the idle frame, the running animation and the finished frame.
    AddFace(TAnimState::asIdle);
    FAnimation = new TImageAnimation(Box);
    FAnimation->Start();
    Row->addWidget(FAnimation);
    AddFace(TAnimState::asFinished);
    Row->addSpacing(16);
    for (TSkinGlyph Glyph :
         {TSkinGlyph::sgMsgWarning, TSkinGlyph::sgMsgError, TSkinGlyph::sgMsgInformation,
          TSkinGlyph::sgMsgConfirmation, TSkinGlyph::sgLocDocuments, TSkinGlyph::sgLocDesktop,
          TSkinGlyph::sgLocDrive, TSkinGlyph::sgLocFolder}) {
        auto* Picture = new QLabel(Box);
        // Glyphs from sgMsgWarning to sgMsgConfirmation in enum order count as message icons and
        // get 40 px, the rest 28 px; this depends on the enum keeping those four glyphs together.
        const bool Message =
            Glyph <= TSkinGlyph::sgMsgConfirmation && Glyph >= TSkinGlyph::sgMsgWarning;
        const int Side = Message ? 40 : 28;
        Picture->setPixmap(Skin.Pixmap(Glyph, QSize(Side, Side), Dpr));
        Row->addWidget(Picture);
    }
    auto* App = new QLabel(Box);
    App->setPixmap(Skin.AppIcon().pixmap(QSize(56, 56), Dpr));
    Row->addWidget(App);
    // The stretch keeps the pictures packed at the left.
    Row->addStretch(1);
    return Box;
}

QWidget* TGallery::BuildButtons() {
    auto* Box = new QWidget(this);
    auto* Grid = new QGridLayout(Box);
    Grid->setContentsMargins(0, 0, 0, 0);
    Grid->setHorizontalSpacing(8);
    Grid->setVerticalSpacing(8);
    // The heading spans the six button columns, 0 to 5.
    Grid->addWidget(Heading(QStringLiteral("Buttons"), Box), 0, 0, 1, 6);

    auto* Scan = new TSkinButton(QStringLiteral("Scan"), TButtonKind::bkPrimary, Box);
    Scan->SetLarge(true);
    Grid->addWidget(Scan, 1, 0);
    auto* Delete = new TSkinButton(QStringLiteral("Delete"), TButtonKind::bkDestructive, Box);
    Delete->SetBadgeCount(12);
    Grid->addWidget(Delete, 1, 1);
    auto* KeepOne = new TSkinButton(QStringLiteral("Keep one"), TButtonKind::bkSecondary, Box);
    // The lambda runs with this as its context, so the connection ends when the gallery is
    // destroyed.
    connect(KeepOne, &QAbstractButton::clicked, this,
            [this, KeepOne] { FKeepOneMenu->PopupAbove(KeepOne); });
    Grid->addWidget(KeepOne, 1, 2);
    auto* Back = new TSkinButton(QStringLiteral("Back"), TButtonKind::bkSecondary, Box);
    Back->SetGlyph(TSkinGlyph::sgBack);
    Grid->addWidget(Back, 1, 3);
    auto* Disabled = new TSkinButton(QStringLiteral("Disabled"), TButtonKind::bkPrimary, Box);
    Disabled->setEnabled(false);
    Grid->addWidget(Disabled, 1, 4);
    auto* Focused = new TSkinButton(QStringLiteral("Focused"), TButtonKind::bkPrimary, Box);
    Grid->addWidget(Focused, 1, 5);
    // Kept so FocusDemo can give this button the focus after the window is shown.
    FFocused = Focused;

    auto* Link = new TSkinButton(QStringLiteral("Advanced settings"), TButtonKind::bkLink, Box);
    Link->SetGlyph(TSkinGlyph::sgSettings);
    Grid->addWidget(Link, 2, 0);
    // A tool button with an empty caption shows only its glyph; the tooltip names it.
    auto* Folder = new TSkinButton(QString(), TButtonKind::bkTool, Box);
    Folder->SetGlyph(TSkinGlyph::sgFolder);
    Folder->setToolTip(QStringLiteral("Scan locations"));
    Grid->addWidget(Folder, 2, 1, Qt::AlignLeft);
    auto* Tools = new QHBoxLayout();
    for (TSkinGlyph Glyph : {TSkinGlyph::sgAdd, TSkinGlyph::sgRemove}) {
        auto* Tool = new TSkinButton(QString(), TButtonKind::bkTool, Box);
        Tool->SetGlyph(Glyph);
        Tools->addWidget(Tool);
    }
    // A disabled copy of the remove tool, for the disabled tool look.
    auto* Off = new TSkinButton(QString(), TButtonKind::bkTool, Box);
    Off->SetGlyph(TSkinGlyph::sgRemove);
    Off->setEnabled(false);
    Tools->addWidget(Off);
    Grid->addLayout(Tools, 2, 2, Qt::AlignLeft);
    auto* Ask = new TSkinButton(QStringLiteral("Message box"), TButtonKind::bkSecondary, Box);
    connect(Ask, &QAbstractButton::clicked, this, [this] {
        // The result of the dialog is not used; the button only demonstrates the message box with
        // its "don't show again" check box.
        ShowMessageDlgEx(
            mtConfirmation, MessageTitle(mtConfirmation),
            QStringLiteral("All files are selected. Are you sure you want to delete them?"),
            mbYes | mbNo, DontShowAgainCaption(), this);
    });
    Grid->addWidget(Ask, 2, 3);
    // Column 6 holds no widget and takes all extra width, so the buttons in columns 0 to 5 keep
    // their natural size.
    Grid->setColumnStretch(6, 1);
    return Box;
}

QWidget* TGallery::BuildFields() {
    auto* Box = new QWidget(this);
    auto* Grid = new QGridLayout(Box);
    Grid->setContentsMargins(0, 0, 0, 0);
    Grid->setHorizontalSpacing(8);
    Grid->setVerticalSpacing(8);
    Grid->addWidget(Heading(QStringLiteral("Fields"), Box), 0, 0, 1, 4);
    Grid->addWidget(new TSkinLabel(QStringLiteral("Location"), TLabelRole::lrNormal, Box), 1, 0);
    auto* Path = new TSkinEdit(Box);
    Path->setText(QStringLiteral("/home/anna/Documents;/home/anna/Pictures;"));
    // Read-only, to show how the edit looks when it cannot be changed.
    Path->setReadOnly(true);
    Grid->addWidget(Path, 1, 1);
    auto* Mode = new TSkinComboBox(Box);
    // Kept so Composite can open this combo box's drop-down list.
    FMode = Mode;
    Mode->addItems({QStringLiteral("Same content (fast)"), QStringLiteral("Same content (exact)"),
                    QStringLiteral("Same name and size"), QStringLiteral("Empty files")});
    Grid->addWidget(Mode, 1, 2);
    auto* Editable = new TSkinEdit(Box);
    // Left empty so the placeholder text is shown.
    Editable->setPlaceholderText(QStringLiteral("*.tmp; *.bak"));
    Grid->addWidget(Editable, 2, 1);
    auto* Off = new TSkinComboBox(Box);
    Off->addItem(QStringLiteral("Disabled"));
    Off->setEnabled(false);
    Grid->addWidget(Off, 2, 2);
    auto* Checks = new QHBoxLayout();
    auto* On = new TSkinCheckBox(QStringLiteral("Back up before deleting"), Box);
    On->setChecked(true);
    Checks->addWidget(On);
    Checks->addWidget(new TSkinCheckBox(QStringLiteral("Move to trash"), Box));
    auto* Grey = new TSkinCheckBox(QStringLiteral("Disabled"), Box);
    Grey->setEnabled(false);
    Checks->addWidget(Grey);
    Checks->addStretch(1);
    // The check boxes span columns 1 and 2, under the edits and combo boxes.
    Grid->addLayout(Checks, 3, 1, 1, 2);
    // Only the edit column stretches, so the edits widen with the window and the combo boxes do
    // not.
    Grid->setColumnStretch(1, 1);
    return Box;
}

QWidget* TGallery::BuildProgress() {
    auto* Box = new QWidget(this);
    auto* Column = new QVBoxLayout(Box);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(8);
    Column->addWidget(Heading(QStringLiteral("Status and progress"), Box));
    Column->addWidget(new TSkinLabel(QStringLiteral("Scanning for duplicate files..."),
                                     TLabelRole::lrStatus, Box));
    auto* Path = new TSkinLabel(
        QStringLiteral("Hashing /home/anna/Pictures/2023/holiday/very/deep/folder/structure/"
                       "with/many/levels/IMG_20230812_101112.jpg"),
        TLabelRole::lrSecondary, Box);
    // Eliding in the middle keeps both the start of the path and the file name visible.
    Path->SetElideMode(Qt::ElideMiddle);
    Column->addWidget(Path);
    FWaitBar = new TSkinProgressBar(Box);
    // Waiting mode, next to the determinate bar below that is set to 62.
    FWaitBar->SetWaiting(true);
    Column->addWidget(FWaitBar);
    auto* Half = new TSkinProgressBar(Box);
    Half->setValue(62);
    Column->addWidget(Half);
    return Box;
}

namespace {

/// Lets the event loop run for a moment, so that a shown window is painted.
void Settle(int Milliseconds) {
    // A nested event loop that quits on a single-shot timer, so pending paint events run before a
    // grab.
    QEventLoop Loop;
    QTimer::singleShot(Milliseconds, &Loop, &QEventLoop::quit);
    Loop.exec();
}

QImage Grab(QWidget& Widget) {
    // The widget is shown only long enough to be painted and grabbed, then hidden again.
    Widget.show();
    Settle(60);
    const QImage Picture = Widget.grab().toImage();
    Widget.hide();
    return Picture;
}

} // namespace

QImage TGallery::Composite() {
    // The window is grabbed before any popup opens, so none of them covers it in the picture.
    const QImage Window = grab().toImage();

    // The menus with an entry under the mouse, and an open drop-down list.
    FMainMenu->PopupAt(mapToGlobal(QPoint(600, 40)));
    // Makes the entry with tag 2 look as if it were under the mouse.
    FMainMenu->setActiveAction(FMainMenu->EntryByTag(2));
    Settle(60);
    const QImage Menu = FMainMenu->grab().toImage();
    FMainMenu->close();
    // The language submenu is opened on its own at the same point and grabbed separately, not as a
    // child of the open main menu.
    FLanguages->PopupAt(mapToGlobal(QPoint(600, 40)));
    FLanguages->setActiveAction(FLanguages->EntryByTag(52));
    Settle(60);
    const QImage Sub = FLanguages->grab().toImage();
    FLanguages->close();
    FMode->showPopup();
    // Highlights the second item, index 1, in the open list.
    FMode->view()->setCurrentIndex(FMode->model()->index(1, 0));
    Settle(60);
    // The list view sits inside the combo box's popup window, so that window is grabbed to include
    // its frame.
    const QImage Drop = FMode->view()->window()->grab().toImage();
    FMode->hidePopup();

    TSkinMessageBox Box(this);
    Box.SetType(mtError);
    Box.SetTitle(MessageTitle(mtConfirmation));
    Box.SetText(QStringLiteral("The file \"/home/anna/Pictures/IMG_2041.jpg\" could not be "
                               "deleted: permission denied.\nDelete the remaining files?"));
    Box.SetButtons(mbYes | mbNo);
    Box.SetCheckBoxCaption(DontShowAgainCaption());
    // Sized to its text and buttons before it is grabbed.
    Box.adjustSize();
    const QImage Message = Grab(Box);

    TWaitNotice Notice(this);
    Notice.ShowNotice(QStringLiteral("Backing up files..."));
    // 120 ms lets about four 30 ms spinner ticks pass before the grab.
    Settle(120);
    const QImage Wait = Notice.grab().toImage();
    Notice.CloseNotice();

    // Sizes in device-independent pixels; the sheet keeps the screen's pixel ratio, so a
    // run with QT_SCALE_FACTOR=2 gives a sharp double-size picture.
    const auto SizeOf = [](const QImage& Image) { return Image.deviceIndependentSize().toSize(); };
    // Window grab on the left; on the right the three popups in one row, with the message box and
    // then the wait notice below it, all separated by 24-pixel gaps.
    const int Gap = 24;
    // Example: menu 200, submenu 150 and drop-down 250 wide give a row 600 + 48 = 648 wide.
    const int RowWidth =
        SizeOf(Menu).width() + SizeOf(Sub).width() + SizeOf(Drop).width() + 2 * Gap;
    const int RowHeight =
        qMax(SizeOf(Menu).height(), qMax(SizeOf(Sub).height(), SizeOf(Drop).height()));
    const int ColumnWidth = qMax(RowWidth, qMax(SizeOf(Message).width(), SizeOf(Wait).width()));
    const int ColumnHeight = RowHeight + SizeOf(Message).height() + SizeOf(Wait).height() + 2 * Gap;
    // The width holds the left margin, the gap between the columns and the right margin, hence 3
    // gaps. With a 900-wide window and a 648-wide column: 900 + 648 + 72 = 1620.
    const QSize Logical(SizeOf(Window).width() + ColumnWidth + 3 * Gap,
                        qMax(SizeOf(Window).height(), ColumnHeight) + 2 * Gap);
    // The sheet is allocated in physical pixels (Logical * Dpr) and given the same ratio, so all
    // drawing positions below stay in logical units.
    const qreal Dpr = Window.devicePixelRatio();
    QImage Sheet(Logical * Dpr, QImage::Format_RGB32);
    Sheet.setDevicePixelRatio(Dpr);
    // Background colour of the sheet between the pictures.
    Sheet.fill(QColor(0xE9, 0xED, 0xF2));
    QPainter Painter(&Sheet);
    // X of the right column: the left margin, the window's width and the gap between the columns.
    const int Left = SizeOf(Window).width() + 2 * Gap;
    Painter.drawImage(Gap, Gap, Window);
    Painter.drawImage(Left, Gap, Menu);
    Painter.drawImage(Left + SizeOf(Menu).width() + Gap, Gap, Sub);
    Painter.drawImage(Left + SizeOf(Menu).width() + SizeOf(Sub).width() + 2 * Gap, Gap, Drop);
    // The message box starts one gap below the popup row, whose own top is one gap down.
    Painter.drawImage(Left, Gap + RowHeight + Gap, Message);
    // Same y as Gap + RowHeight + Gap + message height + Gap, written as three gaps.
    Painter.drawImage(Left, RowHeight + SizeOf(Message).height() + 3 * Gap, Wait);
    return Sheet;
}

QWidget* TGallery::BuildList() {
    // A plain view on the application style sheet: header, selection and scroll bar. The
    // results list draws its rows with a delegate of its own.
    const TImgData& Skin = TImgData::Instance();
    // Parented to the gallery, so the model lives as long as the window; it starts with no rows
    // and 3 columns.
    auto* Model = new QStandardItemModel(0, 3, this);
    Model->setHorizontalHeaderLabels(
        {QStringLiteral("File Name"), QStringLiteral("Path"), QStringLiteral("File Size")});
    for (int Row = 0; Row < 12; ++Row) {
        // The band colour changes every three rows: rows 0 to 2 use Band1, rows 3 to 5 Band2, and
        // so on.
        const QColor Band = (Row / 3) % 2 == 0 ? Skin.Palette().Band1 : Skin.Palette().Band2;
        QList<QStandardItem*> Items{
            new QStandardItem(QStringLiteral("IMG_%1.jpg").arg(2040 + Row / 3)),
            new QStandardItem(QStringLiteral("/home/anna/Pictures/%1/").arg(2020 + Row % 3)),
            new QStandardItem(QStringLiteral("2.4 MB"))};
        for (QStandardItem* Item : Items) {
            Item->setBackground(Band);
        }
        Model->appendRow(Items);
    }
    auto* View = new QTableView(this);
    View->setModel(Model);
    View->setShowGrid(false);
    View->verticalHeader()->hide();
    // The vertical header is hidden but its section size still sets the row height.
    View->verticalHeader()->setDefaultSectionSize(Skin.Metrics().RowHeight);
    View->horizontalHeader()->setFixedHeight(Skin.Metrics().HeaderHeight);
    View->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    View->horizontalHeader()->setStretchLastSection(true);
    View->setColumnWidth(0, 150);
    View->setColumnWidth(1, 300);
    View->setSelectionBehavior(QAbstractItemView::SelectRows);
    View->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Row 4 lies in the second band, so the selection is shown over a Band2 row.
    View->selectRow(4);
    return View;
}

void TGallery::FocusDemo() {
    // Tab focus reason, the reason keyboard navigation gives, so the button draws its focus ring
    // as for keyboard focus.
    FFocused->setFocus(Qt::TabFocusReason);
}
