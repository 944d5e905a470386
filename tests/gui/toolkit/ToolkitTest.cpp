// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/LangText.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/CaptionButton.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/MessageDlg.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinCheckBox.h"
#include "gui/toolkit/SkinComboBox.h"
#include "gui/toolkit/SkinDialog.h"
#include "gui/toolkit/SkinFrame.h"
#include "gui/toolkit/SkinLabel.h"
#include "gui/toolkit/SkinMessageBox.h"
#include "gui/toolkit/SkinPopupMenu.h"
#include "gui/toolkit/SkinWindow.h"
#include "gui/toolkit/WaitNotice.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>
#include <QtTest>
#include <functional>

namespace {

/// Runs Step on the message box as soon as it is open (exec() blocks the test until then).
void WhenBoxOpens(std::function<void(TSkinMessageBox*)> Step) {
    // Poll holds a pointer to its own function so that each failed look can schedule the same
    // function again 10 ms later; the shared pointer keeps that function alive between the timer
    // shots.
    auto Poll = std::make_shared<std::function<void()>>();
    *Poll = [Step, Poll] {
        // Until the box's exec() has made it the active modal widget, this cast yields null and
        // the look is retried; once the box is found, Step runs inside that exec(), while the
        // caller's locals are still alive.
        if (auto* Box = qobject_cast<TSkinMessageBox*>(QApplication::activeModalWidget())) {
            Step(Box);
        } else {
            QTimer::singleShot(10, *Poll);
        }
    };
    // A zero delay still waits for an event loop, so the first look happens once ShowMessageDlg
    // has started the box's own loop, not before the call.
    QTimer::singleShot(0, *Poll);
}

// grab() paints the widget into a pixmap, so the colour read is the one the widget paints at that
// point in its own coordinates, with no screen or pointer involved.
QColor PixelAt(QWidget& Widget, QPoint Where) {
    return Widget.grab().toImage().pixelColor(Where);
}

// Enter and leave events are sent straight to the widget instead of moving a real pointer, so the
// hover state changes the same way on the offscreen platform; the local, scene and global points
// all name the spot 5 px in from the top-left.
void Hover(QWidget& Widget, bool Inside) {
    if (Inside) {
        QEnterEvent Enter(QPointF(5, 5), QPointF(5, 5), Widget.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&Widget, &Enter);
    } else {
        QEvent Leave(QEvent::Leave);
        QApplication::sendEvent(&Widget, &Leave);
    }
}

} // namespace

// QtTest runs initTestCase first, then the slots in the order declared; each slot named with _data
// feeds its rows to the slot of the same name, which runs once per row.
class TToolkitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void messageBoxAnswers_data();
    void messageBoxAnswers();
    void messageBoxReportsDontShowAgain();
    void messageTitlesComeFromTheLanguage();
    void disabledMenuEntriesCannotBeChosen();
    void beforePopupHookCanRefuse();
    void captionBarTogglesMaximized();
    void dragMovesAndResizesWithoutSystemSupport();
    void captionHintsFollowSharedTexts();
    void textSizesFollowTheWindowFont();
    void buttonColoursFollowState_data();
    void buttonColoursFollowState();
    void everyGlyphRendersSharp();
    void waitNoticeStepsBehindAQuestion();
    void comboListOpensUnderTheBoxAfterAMove();
    void shortenedLineShowsItsWholeTextAsHint();

private:
    // Kept for the whole run: initTestCase fills it with English texts, and
    // captionHintsFollowSharedTexts swaps its texts and puts the English ones back.
    std::unique_ptr<TImgData> FSkin;
};

void TToolkitTest::initTestCase() {
    // The language is set before the skin loads its texts, so the captions and titles compared
    // below are the English ones.
    SetLanguage("English");
    FSkin = std::make_unique<TImgData>();
    FSkin->LoadTexts();
    FSkin->ApplyTo(*qApp);
}

// Each row gives the set of buttons shown, the button to click (or 0 to press Key instead) and the
// result ShowMessageDlg must return.
void TToolkitTest::messageBoxAnswers_data() {
    QTest::addColumn<int>("Buttons");
    QTest::addColumn<int>("Press"); // a button, or 0 for the key in Key
    QTest::addColumn<int>("Key");
    QTest::addColumn<int>("Expected");
    // The button flags travel through the data table as plain ints and are turned back into a set
    // with TMsgDlgButtons::fromInt.
    const int YesNo = int(mbYes | mbNo);
    const int OkCancel = int(mbOK | mbCancel);
    QTest::newRow("OK") << int(mbOK) << int(mbOK) << 0 << mrOk;
    QTest::newRow("Cancel") << OkCancel << int(mbCancel) << 0 << mrCancel;
    QTest::newRow("Yes") << YesNo << int(mbYes) << 0 << mrYes;
    QTest::newRow("No") << YesNo << int(mbNo) << 0 << mrNo;
    // Enter answers Yes because Yes comes first in the order Yes, No, OK, Cancel.
    QTest::newRow("Enter takes the first button") << YesNo << 0 << int(Qt::Key_Return) << mrYes;
    // With no Cancel on the box, Esc falls back to No; the next two rows show Cancel and a lone OK
    // taking Esc themselves.
    QTest::newRow("Esc without Cancel answers No") << YesNo << 0 << int(Qt::Key_Escape) << mrNo;
    QTest::newRow("Esc with Cancel answers Cancel")
        << OkCancel << 0 << int(Qt::Key_Escape) << mrCancel;
    QTest::newRow("Esc on OK alone answers OK") << int(mbOK) << 0 << int(Qt::Key_Escape) << mrOk;
}

void TToolkitTest::messageBoxAnswers() {
    QFETCH(int, Buttons);
    QFETCH(int, Press);
    QFETCH(int, Key);
    QFETCH(int, Expected);
    QStringList Shown;
    WhenBoxOpens([&](TSkinMessageBox* Box) {
        // Captions are collected in the fixed order Yes, No, OK, Cancel, the same order Want is
        // built in below, so the two lists can be compared whole.
        for (TMsgDlgBtn Which : {mbYes, mbNo, mbOK, mbCancel}) {
            if (Box->Button(Which)->isVisible()) {
                Shown << Box->Button(Which)->text();
            }
        }
        if (Press) {
            // Press holds a single flag, so casting it back to TMsgDlgBtn picks out exactly one
            // button.
            QTest::mouseClick(Box->Button(TMsgDlgBtn(Press)), Qt::LeftButton);
        } else {
            QTest::keyClick(Box, Qt::Key(Key));
        }
    });
    // This returns only after Step has clicked or keyed the box shut.
    const int Result =
        ShowMessageDlg(mtInformation, QStringLiteral("Text"), TMsgDlgButtons::fromInt(Buttons));
    QCOMPARE(Result, Expected);
    // The captions are the shared texts, in the order Yes, No, OK, Cancel.
    const TSkinTexts& Texts = FSkin->Texts();
    QStringList Want;
    // Only the buttons in the row's set are kept; for Yes|No the list becomes the Yes and No
    // texts, in that order.
    for (auto [Which, Text] : {std::pair{mbYes, Texts.Yes}, std::pair{mbNo, Texts.No},
                               std::pair{mbOK, Texts.OK}, std::pair{mbCancel, Texts.Cancel}}) {
        if (Buttons & Which) {
            Want << Text;
        }
    }
    QCOMPARE(Shown, Want);
}

void TToolkitTest::messageBoxReportsDontShowAgain() {
    // The box is answered No twice, once with the check box ticked and once without, and the
    // reported flag must match the tick each time.
    for (const bool Tick : {true, false}) {
        bool CheckShown = false;
        WhenBoxOpens([&](TSkinMessageBox* Box) {
            CheckShown = Box->CheckBox()->isVisible();
            if (Tick) {
                QTest::mouseClick(Box->CheckBox(), Qt::LeftButton);
            }
            QTest::mouseClick(Box->Button(mbNo), Qt::LeftButton);
        });
        // Only the extended call with a check box caption shows the check box; the plain call
        // below must not.
        const TMessageAnswer Answer =
            ShowMessageDlgEx(mtError, QStringLiteral("Confirmation"), QStringLiteral("Failed"),
                             mbYes | mbNo, DontShowAgainCaption());
        QVERIFY(CheckShown);
        QCOMPARE(Answer.Result, mrNo);
        QCOMPARE(Answer.DontShowAgain, Tick);
    }
    // The plain call offers no check box.
    bool CheckShown = true;
    // CheckShown starts true so that the check passes only when the box was seen with its check
    // box hidden.
    WhenBoxOpens([&](TSkinMessageBox* Box) {
        CheckShown = Box->CheckBox()->isVisible();
        QTest::mouseClick(Box->Button(mbOK), Qt::LeftButton);
    });
    ShowMessageDlg(mtWarning, QStringLiteral("Text"), mbOK);
    QVERIFY(!CheckShown);
}

void TToolkitTest::messageTitlesComeFromTheLanguage() {
    QCOMPARE(MessageTitle(mtWarning), QStringLiteral("Warning"));
    QCOMPARE(MessageTitle(mtError), QStringLiteral("Error"));
    QCOMPARE(MessageTitle(mtInformation), QStringLiteral("Information"));
    QCOMPARE(MessageTitle(mtConfirmation), QStringLiteral("Confirmation"));
    // Numbers that name none of the four message types give an empty title.
    QCOMPARE(MessageTitle(4), QString());
    QCOMPARE(MessageTitle(-1), QString());
    QString Title = QStringLiteral("unset");
    WhenBoxOpens([&](TSkinMessageBox* Box) {
        Title = Box->CaptionBar()->Title();
        // Esc closes a box that offers OK alone, as the last row of messageBoxAnswers shows.
        QTest::keyClick(Box, Qt::Key_Escape);
    });
    ShowMessageDlg(mtError, QStringLiteral("Text"), mbOK);
    QCOMPARE(Title, QStringLiteral("Error"));
}

void TToolkitTest::disabledMenuEntriesCannotBeChosen() {
    QWidget Owner;
    Owner.resize(300, 300);
    Owner.show();
    TSkinPopupMenu Menu(&Owner);
    QAction* Open = Menu.AddEntry(QStringLiteral("Open"), 1);
    // An entry whose text is "-" becomes a separator; the numbers given to AddEntry are the ids
    // that entryClicked reports.
    QAction* Line = Menu.AddEntry(QStringLiteral("-"), 2);
    QAction* Delete = Menu.AddEntry(QStringLiteral("Delete"), 5);
    Delete->setEnabled(false);
    QVERIFY(Line->isSeparator());
    QSignalSpy Clicked(&Menu, &TSkinPopupMenu::entryClicked);

    QVERIFY(Menu.PopupAt(Owner.mapToGlobal(QPoint(10, 10))));
    QVERIFY(QTest::qWaitForWindowExposed(&Menu));
    // Clicking the disabled entry must neither close the menu nor emit entryClicked.
    QTest::mouseClick(&Menu, Qt::LeftButton, {}, Menu.actionGeometry(Delete).center());
    QVERIFY(Menu.isVisible());
    QCOMPARE(Clicked.count(), 0);
    // The keyboard skips it too: Up from the first entry wraps past the disabled last one.
    QTest::keyClick(&Menu, Qt::Key_Down);
    QTest::keyClick(&Menu, Qt::Key_Up);
    QCOMPARE(Menu.activeAction(), Open);
    QTest::mouseClick(&Menu, Qt::LeftButton, {}, Menu.actionGeometry(Open).center());
    QCOMPARE(Clicked.count(), 1);
    // The signal's first argument is the id given to AddEntry for Open.
    QCOMPARE(Clicked.at(0).at(0).toInt(), 1);
}

void TToolkitTest::beforePopupHookCanRefuse() {
    QWidget Owner;
    Owner.resize(300, 300);
    Owner.show();
    TSkinPopupMenu Menu(&Owner);
    Menu.AddEntry(QStringLiteral("Open"), 1);
    bool Allow = false;
    // While the hook returns false, PopupAt refuses: it returns false and the menu stays hidden.
    Menu.SetBeforePopup([&] { return Allow; });
    QVERIFY(!Menu.PopupAt(Owner.mapToGlobal(QPoint(10, 10))));
    QVERIFY(!Menu.isVisible());
    Allow = true;
    // Upward: the menu's bottom edge lies on the point given.
    const QPoint Bottom = Owner.mapToGlobal(QPoint(20, 250));
    QVERIFY(Menu.PopupUpward(Bottom));
    QVERIFY(QTest::qWaitForWindowExposed(&Menu));
    // QRect::bottom() is the last pixel row, so the row just under the menu is the point given.
    QCOMPARE(Menu.geometry().bottom() + 1, Bottom.y());
    Menu.close();
}

void TToolkitTest::captionBarTogglesMaximized() {
    TSkinWindow Window;
    Window.resize(500, 300);
    Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Window));
    TCaptionButton* Maximize = Window.CaptionBar()->MaximizeButton();
    // The tooltip follows the button's glyph: Maximize while normal, Restore while maximized.
    QCOMPARE(Maximize->toolTip(), QStringLiteral("Maximize"));

    QTest::mouseClick(Maximize, Qt::LeftButton);
    QTRY_VERIFY(Window.isMaximized());
    QCOMPARE(Maximize->Glyph(), TSkinGlyph::sgRestore);
    QCOMPARE(Maximize->toolTip(), QStringLiteral("Restore"));

    QTest::mouseClick(Maximize, Qt::LeftButton);
    QTRY_VERIFY(!Window.isMaximized());
    QCOMPARE(Maximize->Glyph(), TSkinGlyph::sgMaximize);
    QCOMPARE(Maximize->toolTip(), QStringLiteral("Maximize"));

    // A double click on the caption does the same.
    QTest::mouseDClick(Window.CaptionBar(), Qt::LeftButton, {}, QPoint(200, 18));
    QTRY_VERIFY(Window.isMaximized());
    QTest::mouseDClick(Window.CaptionBar(), Qt::LeftButton, {}, QPoint(200, 18));
    QTRY_VERIFY(!Window.isMaximized());
}

void TToolkitTest::dragMovesAndResizesWithoutSystemSupport() {
    // The offscreen platform has no system move or resize, so this runs the fallback.
    TSkinWindow Window;
    Window.setGeometry(100, 100, 400, 300);
    Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Window));
    const QPoint Start = Window.pos();
    TCaptionBar* Bar = Window.CaptionBar();
    QTest::mousePress(Bar, Qt::LeftButton, {}, QPoint(150, 18));
    QTest::mouseMove(Bar, QPoint(190, 48));
    QTest::mouseRelease(Bar, Qt::LeftButton, {}, QPoint(190, 48));
    // The window moves by the pointer's path: 190 − 150 = 40 across and 48 − 18 = 30 down.
    QTRY_COMPARE(Window.pos(), Start + QPoint(40, 30));

    // The bottom-right corner resizes; the window never shrinks below its minimum.
    Window.setMinimumSize(300, 200);
    TSkinFrame* Frame = Window.Frame();
    // A point 2 px in from both the right and bottom edges falls in the corner, so EdgesAt reports
    // both edges.
    const QPoint Corner(Frame->width() - 2, Frame->height() - 2);
    QCOMPARE(Frame->EdgesAt(Corner), Qt::BottomEdge | Qt::RightEdge);
    QTest::mousePress(Frame, Qt::LeftButton, {}, Corner);
    QTest::mouseMove(Frame, Corner + QPoint(50, 20));
    QTest::mouseRelease(Frame, Qt::LeftButton, {}, Corner + QPoint(50, 20));
    // 400×300 dragged by (50, 20) gives 450×320.
    QTRY_COMPARE(Window.size(), QSize(450, 320));
    // This press is 2 px in from the new 450×320 corner; dragging to (10, 10) asks for a size far
    // under 300×200, so the window stops at its minimum.
    QTest::mousePress(Frame, Qt::LeftButton, {}, QPoint(449 - 1, 319 - 1));
    QTest::mouseMove(Frame, QPoint(10, 10));
    QTest::mouseRelease(Frame, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_COMPARE(Window.size(), QSize(300, 200));

    // Alt+F4 closes it whatever the window manager does with frameless windows.
    Window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Window));
    // The key is sent to the window itself, so this checks the window's own Alt+F4 handling.
    QTest::keyClick(&Window, Qt::Key_F4, Qt::AltModifier);
    QTRY_VERIFY(!Window.isVisible());
}

void TToolkitTest::captionHintsFollowSharedTexts() {
    // A language switch hands new shared texts to the skin; open windows follow at once.
    TSkinWindow Window;
    Window.show();
    // The English texts are copied first so they can be put back at the end and the later tests
    // still see English tooltips.
    const TSkinTexts English = FSkin->Texts();
    TSkinTexts German = English;
    German.Minimize = QStringLiteral("Minimieren");
    German.Maximize = QStringLiteral("Maximieren");
    German.Close = QStringLiteral("Schliessen");
    German.Menu = QStringLiteral("Menue");
    FSkin->SetTexts(German);
    TCaptionBar* Bar = Window.CaptionBar();
    // The tooltips are read right after SetTexts, with no turn of the event loop, so the caption
    // bar must take the new texts at once.
    QCOMPARE(Bar->MinimizeButton()->toolTip(), German.Minimize);
    QCOMPARE(Bar->MaximizeButton()->toolTip(), German.Maximize);
    QCOMPARE(Bar->CloseButton()->toolTip(), German.Close);
    QCOMPARE(Bar->MenuButton()->toolTip(), German.Menu);
    FSkin->SetTexts(English);
    QCOMPARE(Bar->CloseButton()->toolTip(), English.Close);
}

void TToolkitTest::textSizesFollowTheWindowFont() {
    // Localisation sets the window's font; bold status lines and large buttons keep their
    // steps above it, and take its face.
    QWidget Window;
    TSkinLabel Status(QStringLiteral("Scanning"), TLabelRole::lrStatus, &Window);
    TSkinLabel Plain(QStringLiteral("Location"), TLabelRole::lrNormal, &Window);
    QLabel QtLabel(QStringLiteral("Qt's own"), &Window);
    TSkinButton Scan(QStringLiteral("Scan"), TButtonKind::bkPrimary, &Window);
    Scan.SetLarge(true);
    QFont Language(QStringLiteral("DejaVu Serif"));
    Language.setPointSizeF(14);
    Window.setFont(Language);
    // With the window at 14 pt, a status line comes out one step above at 15 pt and bold, a plain
    // label stays at 14 pt, and a large button (checked below) comes out at 16 pt.
    QCOMPARE(Status.font().pointSizeF(), 15.0);
    QVERIFY(Status.font().bold());
    QCOMPARE(Status.font().family(), Language.family());
    QCOMPARE(Plain.font().pointSizeF(), 14.0);
    // Qt's own widgets inherit it too, style sheet or not.
    QCOMPARE(QtLabel.font().family(), Language.family());
    QCOMPARE(QtLabel.font().pointSizeF(), 14.0);
    QCOMPARE(Scan.font().pointSizeF(), 16.0);
    QCOMPARE(Scan.font().family(), Language.family());
}

void TToolkitTest::buttonColoursFollowState_data() {
    // Each row pairs a button kind with its fill colour when idle and when hovered, read from the
    // skin palette.
    const TSkinPalette& P = TImgData::Instance().Palette();
    QTest::addColumn<int>("Kind");
    QTest::addColumn<QColor>("Normal");
    QTest::addColumn<QColor>("Hovered");
    QTest::newRow("primary") << int(TButtonKind::bkPrimary) << P.Primary << P.PrimaryHover;
    QTest::newRow("destructive") << int(TButtonKind::bkDestructive) << P.Destructive
                                 << P.DestructiveHover;
    QTest::newRow("secondary") << int(TButtonKind::bkSecondary) << P.Secondary << P.SecondaryHover;
}

void TToolkitTest::buttonColoursFollowState() {
    QFETCH(int, Kind);
    QFETCH(QColor, Normal);
    QFETCH(QColor, Hovered);
    TSkinButton Button(QStringLiteral("Delete"), TButtonKind(Kind));
    // At 120×32 the point (8, 16) sits halfway down, to the left of the centred caption.
    Button.resize(120, 32);
    Button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Button));
    // Left of the caption, clear of the rounded corners.
    const QPoint Fill(8, 16);
    // The pointer of an earlier test may still rest where the button opened.
    Hover(Button, false);
    QCOMPARE(PixelAt(Button, Fill), Normal);
    Hover(Button, true);
    QCOMPARE(PixelAt(Button, Fill), Hovered);
    Hover(Button, false);
    QCOMPARE(PixelAt(Button, Fill), Normal);
    Hover(Button, true);
    // The button is disabled while hovered, so the disabled fill must win over the hover fill.
    Button.setEnabled(false);
    QCOMPARE(PixelAt(Button, Fill), TImgData::Instance().Palette().Disabled);
    QCOMPARE(Button.TextColor(), TImgData::Instance().Palette().DisabledText);
}

void TToolkitTest::everyGlyphRendersSharp() {
    const TImgData& Skin = TImgData::Instance();
    // Every glyph number from sgMenu to sgAppIcon inclusive is drawn at one and at two device
    // pixels per logical pixel.
    for (int Glyph = int(TSkinGlyph::sgMenu); Glyph <= int(TSkinGlyph::sgAppIcon); ++Glyph) {
        for (const qreal Dpr : {1.0, 2.0}) {
            const QPixmap Picture = Skin.Pixmap(TSkinGlyph(Glyph), QSize(16, 16), Dpr);
            // The pixel size is the logical size times the ratio: 16×16 at 2.0 is 32×32.
            QCOMPARE(Picture.size(), QSize(16, 16) * Dpr);
            QCOMPARE(Picture.devicePixelRatio(), Dpr);
            const QImage Image = Picture.toImage();
            bool Inked = false;
            // The scan stops at the first pixel with any alpha; a glyph with none counts as empty.
            for (int Y = 0; Y < Image.height() && !Inked; ++Y) {
                for (int X = 0; X < Image.width() && !Inked; ++X) {
                    Inked = qAlpha(Image.pixel(X, Y)) > 0;
                }
            }
            QVERIFY2(Inked, qPrintable(QStringLiteral("glyph %1 is empty").arg(Glyph)));
        }
    }
    const QPixmap Frame = Skin.ScanFrame(TAnimState::asRunning, 3, QSize(64, 64), 1.5);
    // A 64×64 frame at ratio 1.5 is 96×96 device pixels.
    QCOMPARE(Frame.size(), QSize(96, 96));
}

void TToolkitTest::waitNoticeStepsBehindAQuestion() {
    TSkinWindow Owner;
    Owner.setGeometry(100, 100, 600, 400);
    Owner.show();
    TWaitNotice Notice(&Owner);
    Notice.ShowNotice(QStringLiteral("Restoring files"));
    QVERIFY(Notice.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // While a question is up the notice stays in sight, but no longer above every window.
    Notice.StepBack();
    QVERIFY(Notice.isVisible());
    QVERIFY(!Notice.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(Notice.SteppedBack());
    // Stepped back, the notice sits centred over its owner.
    QCOMPARE(Notice.geometry().center(), Owner.geometry().center());
    Notice.StepForward();
    QVERIFY(Notice.isVisible());
    QVERIFY(Notice.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Closed while it waited behind, the next notice comes on top again; a hidden notice
    // does not step anywhere.
    Notice.StepBack();
    Notice.CloseNotice();
    // The notice is already closed here, so this StepBack must leave it hidden and not mark it
    // stepped back.
    Notice.StepBack();
    QVERIFY(!Notice.isVisible());
    Notice.ShowNotice(QStringLiteral("Deleting"));
    QVERIFY(Notice.isVisible());
    QVERIFY(Notice.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!Notice.SteppedBack());
}

void TToolkitTest::comboListOpensUnderTheBoxAfterAMove() {
    TSkinDialog Dialog;
    // The combo is created on the heap because the layout hands it to the dialog's client area,
    // which deletes it with the dialog.
    auto* Combo = new TSkinComboBox;
    for (const char* Item : {"Daily", "Weekly", "Monthly", "Never"})
        Combo->addItem(QLatin1String(Item));
    Combo->setCurrentIndex(2);
    auto* Layout = new QVBoxLayout(Dialog.ClientArea());
    Layout->setContentsMargins(40, 60, 40, 40);
    Layout->addWidget(Combo);
    Dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Dialog));
    // The list is opened once after each of two moves, the second near the top-left, to check it
    // follows the box each time.
    for (const QPoint Where : {QPoint(300, 250), QPoint(20, 30)}) {
        Dialog.move(Where);
        QTRY_COMPARE(Dialog.pos(), Where);
        Combo->showPopup();
        QWidget* Popup = Combo->view()->window();
        QTRY_VERIFY(Popup->isVisible());
        const QRect Field(Combo->mapToGlobal(QPoint(0, 0)), Combo->size());
        const QRect List = Popup->geometry();
        QCOMPARE(List.left(), Field.left());
        // The list must start just under the box: below its last row and at most 2 px further
        // down.
        QVERIFY2(List.top() > Field.bottom() && List.top() <= Field.bottom() + 2,
                 qPrintable(QStringLiteral("list at %1,%2, box ends at %3")
                                .arg(List.left())
                                .arg(List.top())
                                .arg(Field.bottom())));
        QVERIFY(List.width() >= Field.width());
        Combo->hidePopup();
        QTRY_VERIFY(!Popup->isVisible());
    }
}

void TToolkitTest::shortenedLineShowsItsWholeTextAsHint() {
    QWidget Host;
    Host.resize(700, 40);
    auto* Label = new TSkinLabel(QStringLiteral("Comparing: /home/user/Pictures/2023/IMG_2041.jpg"),
                                 TLabelRole::lrStatus, &Host);
    Label->SetElideMode(Qt::ElideMiddle);
    Label->setGeometry(0, 0, 80, 24);
    Host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Host));
    QVERIFY(Label->Elided());
    // A ToolTip help event is sent straight to the label; it answers by showing its whole text.
    QHelpEvent Help(QEvent::ToolTip, QPoint(5, 5), Label->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(Label, &Help);
    QTRY_COMPARE(QToolTip::text(), Label->text());
    QToolTip::hideText();
    // Whole, it needs no hint.
    Label->setGeometry(0, 0, 680, 24);
    QVERIFY(!Label->Elided());
}

// QTEST_MAIN builds the application object and runs every slot of TToolkitTest.
QTEST_MAIN(TToolkitTest)
#include "ToolkitTest.moc"
