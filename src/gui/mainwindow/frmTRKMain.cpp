// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow/frmTRKMain.h"

#include "app/deletion/BackupThread.h"
#include "app/deletion/DeleteLog.h"
#include "app/results/SelectionRules.h"
#include "config/AppConfig.h"
#include "config/LangText.h"
#include "config/RegionalEdition.h"
#include "engine/SearchHolper.h"
#include "gui/backup/frmBackup.h"
#include "gui/mainwindow/BackupChoice.h"
#include "gui/mainwindow/MainPanel.h"
#include "gui/mainwindow/ModeHint.h"
#include "gui/mainwindow/ResultsBar.h"
#include "gui/mainwindow/SearchProgressRelay.h"
#include "gui/settings/DroppedFolders.h"
#include "gui/settings/frmDFSettings.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/CaptionButton.h"
#include "gui/toolkit/ImageAnimation.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/MessageDlg.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinComboBox.h"
#include "gui/toolkit/SkinEdit.h"
#include "gui/toolkit/SkinLabel.h"
#include "gui/toolkit/SkinProgressBar.h"
#include "gui/toolkit/WaitNotice.h"

#include <QBoxLayout>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QScreen>
#include <QShowEvent>

namespace {

// The mode box's entry of the similar-pictures mode.
constexpr int kPicturesMode = 6;

// A named step of picture similarity: Percent is stored as the box item's data and matched against
// AppConfig.PictureSimilarity; Key and Default are the language text's key and its fallback
// wording.
struct TSimilarityStep {
    int Percent;
    const char* Key;
    const char* Default;
};
// Kept from most to least similar; the box lists them in this order, so a configured 90 selects
// its second entry.
constexpr TSimilarityStep kSimilaritySteps[] = {
    {97, "simNearlySame", "Nearly the same"},
    {90, "simVery", "Very similar"},
    {87, "simSimilar", "Similar"},
};

// Names the control and hands it back, so a control can be created, named and stored in a single
// expression.
template <class TControl> TControl* Named(TControl* Control, const char* Name) {
    Control->setObjectName(QLatin1String(Name));
    return Control;
}

} // namespace

// A null Relay is replaced here, before FormCreate attaches it; a null Holder is replaced later,
// inside FormCreate.
TfrmTRKMain::TfrmTRKMain(TSearchHolper* Holder, TSearchProgressRelay* Relay, QWidget* Parent)
    : TSkinWindow(Parent), FHolder(Holder), FRelay(Relay ? Relay : &SearchProgressRelay()) {
    setObjectName(QStringLiteral("frmTRKMain"));
    FormCreate();
}

TfrmTRKMain::~TfrmTRKMain() {
    // Any running deletion is ended first, while the window and its delete log that the run
    // reports to still exist.
    StopDeletionAndWait();
    // No wake-up event may reach a window that is going away; a running search goes on.
    FRelay->Detach();
    // Without this a later language switch would call localize() on a destroyed window.
    RemoveLanguageChangedHandler(FLanguageHandler);
    SaveConfig();
    // The handler captures this; clearing it before the final Flush keeps a failing last write
    // from queuing a call to a window that is being destroyed.
    FDeleteLog->SetWriteFailedHandler({});
    FDeleteLog->Flush();
}

void TfrmTRKMain::FormCreate() {
    LoadConfig();
    BuildControls();
    // Created after LoadConfig, because the log's folder is read from AppConfig.LogPath.
    FDeleteLog = std::make_unique<TDeleteLog>(AppConfig.LogPath);
    FDeleteLog->LoadTodayLog();
    // Called once, on the thread that wrote: the window shows it in its status line.
    FDeleteLog->SetWriteFailedHandler([this](const std::string& FileName) {
        QMetaObject::invokeMethod(
            this, [this, name = QString::fromStdString(FileName)] { DeleteLogWriteFailed(name); },
            Qt::QueuedConnection);
    });
    ShowIdleState();
    ReadRegionalEdition();
    if (!FHolder)
        FHolder = &SearchHolper();
    // Attached only once the controls exist, since every wake-up event makes event() feed items to
    // HandleSearchProgress; Attach also drops any messages still queued from before.
    FRelay->Attach(this);
    ConnectControls();
    // The returned handle is kept so the destructor can remove exactly this handler.
    FLanguageHandler = AddLanguageChangedHandler([this] { localize(); });
}

void TfrmTRKMain::BuildControls() {
    const TSkinMetrics& metrics = TImgData::Instance().Metrics();
    setWindowTitle(QStringLiteral("Tarnwick"));
    setWindowIcon(TImgData::Instance().AppIcon());
    CaptionBar()->SetTitle(windowTitle());
    btnmsg = Named(CaptionBar()->AddButton(TSkinGlyph::sgMessage, {}), "btnmsg");
    btnfeedback = Named(CaptionBar()->AddButton(TSkinGlyph::sgFeedback, {}), "btnfeedback");
    // Shown by the news and support services once they exist (never in the regional edition).
    btnmsg->hide();
    btnfeedback->hide();

    // The client area stacks the top panel, the results pane and the bottom bar; the pane's
    // stretch of 1 gives it all spare height.
    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BuildTopPanel());
    FPane = new TResultsPane;
    layout->addWidget(FPane, 1);
    layout->addWidget(BuildBottomBar());

    // A child of the window, reached through WaitNotice() and handed to the backup dialog in
    // ppmRestoreFileClick.
    fxwndwhnt1 = Named(new TWaitNotice(this), "fxwndwhnt1");

    // Scaled to 200 % the usual size can exceed the screen; the window starts within it.
    QSize size = metrics.MainWindowSize;
    // screen() can be null before the window is placed, and the metric size is then used as it is;
    // otherwise a 1200 by 1000 size on a screen with 1920 by 900 available becomes 1200 by 900.
    if (const QScreen* where = screen())
        size = size.boundedTo(where->availableGeometry().size());
    resize(size);
    setMinimumSize(metrics.MainWindowMinimum);
    // Only the interval is set here; ConnectControls routes each timeout to tmrInfoTimer.
    tmrInfo.setInterval(100);
}

QWidget* TfrmTRKMain::BuildTopPanel() {
    const TSkinMetrics& metrics = TImgData::Instance().Metrics();
    pnlTop = new TMainPanel(QStringLiteral("pnlTop"), Qt::BottomEdge);
    FAnimation = Named(new TImageAnimation, "aniScan");
    FAnimation->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    lblinfo = Named(new TSkinLabel({}, TLabelRole::lrStatus), "lblinfo");
    lblinfo->SetElideMode(Qt::ElideMiddle); // the file being hashed keeps its name in view
    lblc = Named(new TSkinLabel({}, TLabelRole::lrSecondary), "lblc");
    lblc->SetElideMode(Qt::ElideRight);
    // Elided lines ignore their text's width; they still take the room beside the picture.
    for (TSkinLabel* line : {lblinfo, lblc})
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    lblLocation =
        Named(new TSkinLabel(QStringLiteral("Location"), TLabelRole::lrSecondary), "lblLocation");
    edPath = Named(new TSkinEdit, "edPath");
    // The locations come from the settings; typing here would change nothing.
    edPath->setReadOnly(true);
    // Although the box is read-only it accepts drops: the event filter installed next takes the
    // drag and drop events and turns folders into locations.
    edPath->setAcceptDrops(true);
    edPath->installEventFilter(this);
    lblLocation->setBuddy(edPath); // names the box for screen readers
    btnFolder = Named(new TSkinButton({}, TButtonKind::bkTool), "btnFolder");
    btnFolder->SetGlyph(TSkinGlyph::sgFolder);
    cbbMode = Named(new TSkinComboBox, "cbbMode");
    cbbMode->setMinimumWidth(200);
    cbbSimilarity = Named(new TSkinComboBox, "cbbSimilarity");
    // Hidden until the pictures mode is chosen on the start face; cbbModeChange and FormShow
    // decide its visibility.
    cbbSimilarity->setVisible(false);
    g1 = Named(new TSkinProgressBar, "g1");
    lblProgress = Named(new TSkinLabel({}, TLabelRole::lrSecondary), "lblProgress");
    lblProgress->SetElideMode(Qt::ElideRight);
    lblProgress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    btnScan = Named(new TSkinButton(QStringLiteral("Scan"), TButtonKind::bkPrimary), "btnScan");
    btnScan->SetLarge(true);
    btnCancel =
        Named(new TSkinButton(QStringLiteral("Cancel"), TButtonKind::bkSecondary), "btnCancel");
    btnCancel->SetLarge(true);
    for (TSkinButton* big : {btnScan, btnCancel})
        big->setMinimumWidth(136);

    // The path box has a line of its own: beside a long mode name in some languages it
    // would show hardly a folder. The mode box comes under it, and under that a line on what
    // the mode compares.
    auto* location = new QHBoxLayout;
    location->setSpacing(metrics.Grid);
    location->addWidget(edPath, 1);
    location->addWidget(btnFolder);
    auto* controls = new QGridLayout;
    controls->setHorizontalSpacing(metrics.Grid);
    controls->setVerticalSpacing(metrics.Grid);
    controls->addWidget(lblLocation, 0, 0);
    controls->addLayout(location, 0, 1);
    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(metrics.Grid);
    modeRow->addWidget(cbbMode);
    modeRow->addWidget(cbbSimilarity);
    modeRow->addStretch(1);
    controls->addLayout(modeRow, 1, 1);
    // The hint line is given the mode box and sits directly under it, in the grid's third row.
    controls->addWidget(new TModeHint(cbbMode), 2, 1);
    FBackupChoice = new TBackupChoice;
    // Shown only by ShowBackupChoice, in the backup check mode on the start screen.
    FBackupChoice->setVisible(false);
    controls->addWidget(FBackupChoice, 3, 1);
    // Only column 1 stretches, so the path box and the mode row take the width while the Location
    // label keeps its own.
    controls->setColumnStretch(1, 1);

    auto* middle = new QVBoxLayout;
    middle->setSpacing(metrics.Grid + 4);
    // The stretches above and below keep the block of texts and controls vertically centred beside
    // the animation.
    middle->addStretch(1);
    middle->addWidget(lblinfo);
    middle->addLayout(controls);
    middle->addWidget(g1);
    middle->addWidget(lblProgress);
    middle->addWidget(lblc);
    middle->addStretch(1);

    auto* row = new QHBoxLayout(pnlTop);
    row->setContentsMargins(3 * metrics.Grid, 2 * metrics.Grid, 3 * metrics.Grid, 2 * metrics.Grid);
    row->setSpacing(3 * metrics.Grid);
    row->addWidget(FAnimation, 0, Qt::AlignVCenter);
    row->addLayout(middle, 1);
    row->addWidget(btnScan, 0, Qt::AlignVCenter);
    row->addWidget(btnCancel, 0, Qt::AlignVCenter);
    // At least the animation plus the row's top and bottom margins of 2 grids each: with a grid of
    // 8 and an animation 96 high, 96 + 32 = 128.
    pnlTop->setMinimumHeight(FAnimation->sizeHint().height() + 4 * metrics.Grid);
    return pnlTop;
}

QWidget* TfrmTRKMain::BuildBottomBar() {
    const TSkinMetrics& metrics = TImgData::Instance().Metrics();
    pnlBottom = new TMainPanel(QStringLiteral("pnlBottom"), Qt::TopEdge);
    btnAdvSetting = Named(new TSkinButton(QStringLiteral("Advanced settings"), TButtonKind::bkLink),
                          "btnAdvSetting");
    btnAdvSetting->SetGlyph(TSkinGlyph::sgSettings);
    btnBack = Named(new TSkinButton(QStringLiteral("Back"), TButtonKind::bkSecondary), "btnBack");
    btnBack->SetGlyph(TSkinGlyph::sgBack);
    lblVer = Named(new TSkinLabel({}, TLabelRole::lrSecondary), "lblVer");
    pnlOp = Named(new QWidget, "pnlOp");
    btnKeepOne =
        Named(new TSkinButton(QStringLiteral("Keep one"), TButtonKind::bkSecondary), "btnKeepOne");
    btnInvertSelection =
        Named(new TSkinButton(QStringLiteral("Invert selection"), TButtonKind::bkSecondary),
              "btnInvertSelection");
    btnDel = Named(new TSkinButton(QStringLiteral("Delete"), TButtonKind::bkDestructive), "btnDel");
    btnDel->setMinimumWidth(104);

    // Keep one and Invert selection share one widget, which sits just before Delete in the bar.
    auto* operations = new QHBoxLayout(pnlOp);
    operations->setContentsMargins(0, 0, 0, 0);
    operations->setSpacing(metrics.Grid);
    operations->addWidget(btnKeepOne);
    operations->addWidget(btnInvertSelection);

    auto* row = new QHBoxLayout(pnlBottom);
    row->setContentsMargins(2 * metrics.Grid, 10, 2 * metrics.Grid, 10);
    row->setSpacing(metrics.Grid);
    row->addWidget(btnBack);
    row->addWidget(btnAdvSetting);
    // The stretch keeps Back and the settings link at the left and pushes the version and the
    // operations to the right.
    row->addStretch(1);
    row->addWidget(lblVer);
    row->addSpacing(metrics.Grid);
    row->addWidget(pnlOp);
    row->addWidget(btnDel);
    // The row's top and bottom margins are 10 each, hence the button height plus 20.
    pnlBottom->setMinimumHeight(metrics.ButtonHeight + 20);
    return pnlBottom;
}

void TfrmTRKMain::ConnectControls() {
    connect(btnScan, &QPushButton::clicked, this, &TfrmTRKMain::btnScanClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmTRKMain::btnCancelClick);
    connect(btnBack, &QPushButton::clicked, this, &TfrmTRKMain::btnBackClick);
    connect(btnFolder, &QPushButton::clicked, this, &TfrmTRKMain::btnPathClick);
    connect(btnAdvSetting, &QPushButton::clicked, this, &TfrmTRKMain::btnSettingClick);
    // activated fires only when the user picks an entry, so only user choices are written to
    // AppConfig; currentIndexChanged also fires for setCurrentIndex in FormShow, so the backup
    // choice follows both.
    connect(cbbMode, &QComboBox::activated, this, &TfrmTRKMain::cbbModeChange);
    connect(cbbMode, &QComboBox::currentIndexChanged, this, &TfrmTRKMain::ShowBackupChoice);
    connect(FBackupChoice, &TBackupChoice::PathChanged, this,
            [](const std::string& Path) { AppConfig.BackupCheckPath = Path; });
    connect(cbbSimilarity, &QComboBox::activated, this, &TfrmTRKMain::cbbSimilarityChange);
    connect(edPath, &QLineEdit::textChanged, this, &TfrmTRKMain::edPathChange);
    connect(FPane, &TResultsPane::TickedCountChanged, this, &TfrmTRKMain::UpdateDeleteButton);
    connect(FPane, &TResultsPane::DeleteRequested, this, &TfrmTRKMain::btnDeleteClick);
    connect(FPane, &TResultsPane::HardLinkRequested, this, &TfrmTRKMain::ReplaceWithHardLinks);
    connect(FPane, &TResultsPane::ShareStorageRequested, this, &TfrmTRKMain::ShareStorage);
    connect(FPane, &TResultsPane::ResultOpened, this, &TfrmTRKMain::ShowOpenedResult);
    FPane->SetKeepOneAnchor(btnKeepOne, pnlBottom);
    // The Tag is the argument each button passes to btnSelInsteadClick: 0 for Keep one, 2 for
    // Invert selection.
    btnKeepOne->setProperty("Tag", 0);
    btnInvertSelection->setProperty("Tag", 2);
    for (TSkinButton* button : {btnKeepOne, btnInvertSelection})
        connect(button, &QPushButton::clicked, this,
                [this, button] { FPane->btnSelInsteadClick(button->property("Tag").toInt()); });
    connect(btnDel, &QPushButton::clicked, this, &TfrmTRKMain::btnDeleteClick);
    connect(&tmrInfo, &QTimer::timeout, this, &TfrmTRKMain::tmrInfoTimer);
    // The results bar belongs to the result face, which btnBack is shown on alone.
    btnBack->installEventFilter(this);
}

void TfrmTRKMain::showEvent(QShowEvent* Event) {
    TSkinWindow::showEvent(Event);
    // Restoring from the task bar is spontaneous and keeps the texts as they are.
    if (!Event->spontaneous())
        FormShow();
}

void TfrmTRKMain::FormShow() {
    localize();
    FillPathBox();
    FBackupChoice->SetPath(AppConfig.BackupCheckPath);
    // setCurrentIndex does not emit activated, so cbbModeChange does not run; the similarity box's
    // visibility is therefore set again below with the same rule.
    cbbMode->setCurrentIndex(AppConfig.CompareMode);
    // Called directly as well, because currentIndexChanged is not emitted when the configured
    // index equals the current one.
    ShowBackupChoice();
    cbbSimilarity->setVisible(FFace == TFace::fcIdle && AppConfig.CompareMode == kPicturesMode);
    pnlTop->setFocus();
}

void TfrmTRKMain::FillPathBox() {
    edPath->setText(QString::fromStdString(JoinList(AppConfig.includePath)));
    edPath->setCursorPosition(0); // the first location in view, not the end of the last
}

void TfrmTRKMain::BringToFront() {
    // Only the minimized bit is cleared, so a window that was maximized before minimizing comes
    // back maximized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

bool TfrmTRKMain::event(QEvent* Event) {
    // Every other event goes to the base window; only the relay's wake-up event is handled here.
    if (Event->type() != TSearchProgressRelay::EventType())
        return TSkinWindow::event(Event);
    // TakePending empties the relay's queue and re-arms it, so the next message posts a fresh
    // event; the items come oldest first and are handled in the engine's order.
    for (const TSearchProgressItem& item : FRelay->TakePending())
        HandleSearchProgress(item);
    return true;
}

void TfrmTRKMain::cbbModeChange(int Index) {
    AppConfig.CompareMode = Index;
    cbbMode->setToolTip(cbbMode->itemText(Index));
    // The similarity box shows only on the start face and only for entry 6, the similar-pictures
    // mode.
    cbbSimilarity->setVisible(FFace == TFace::fcIdle && Index == kPicturesMode);
}

void TfrmTRKMain::FillSimilaritySteps() {
    cbbSimilarity->clear();
    int current = -1;
    for (const TSimilarityStep& step : kSimilaritySteps) {
        // count() before addItem is the index the new item will take; a configured 90 gives
        // current 1.
        if (step.Percent == AppConfig.PictureSimilarity)
            current = cbbSimilarity->count();
        cbbSimilarity->addItem(GetLangText(QStringLiteral("Message"), QLatin1String(step.Key),
                                           QString::fromUtf8(step.Default)),
                               step.Percent);
    }
    // A value set by hand in the settings file stays in use, shown as a number.
    if (current < 0) {
        // A value matching no step, such as 93, is appended as "93 %" at index 3 and selected, so
        // it is neither lost nor replaced.
        current = cbbSimilarity->count();
        cbbSimilarity->addItem(QStringLiteral("%1 %").arg(AppConfig.PictureSimilarity),
                               AppConfig.PictureSimilarity);
    }
    cbbSimilarity->setCurrentIndex(current);
}

void TfrmTRKMain::cbbSimilarityChange(int Index) {
    const QVariant percent = cbbSimilarity->itemData(Index);
    // An index with no item data, such as -1, gives an invalid QVariant, and the configured value
    // is left unchanged.
    if (percent.isValid())
        AppConfig.PictureSimilarity = percent.toInt();
}

void TfrmTRKMain::edPathChange(const QString& Text) {
    // The box is one line with its cursor at the start, so the tooltip carries the full list of
    // locations.
    edPath->setToolTip(Text);
}

void TfrmTRKMain::btnPathClick() {
    OpenSettings(TSettingsPage::spPath);
}

void TfrmTRKMain::btnSettingClick() {
    OpenSettings(TSettingsPage::spAdv);
}

void TfrmTRKMain::OpenSettings(TSettingsPage Page) {
    // Any result other than OK leaves the window as it is.
    if (TfrmDFSettings::Execute(this, Page) != mrOk)
        return;
    // The next scan reads the filters from the configuration; the locations page also holds
    // the protected folders, which the list shows now.
    FillPathBox();
    FPane->FollowProtectedFolders();
}

bool TfrmTRKMain::eventFilter(QObject* Watched, QEvent* Event) {
    // The results bar follows btnBack's own showing and hiding; the event is not consumed, so it
    // goes on to the base filter.
    if (Watched == btnBack &&
        (Event->type() == QEvent::ShowToParent || Event->type() == QEvent::HideToParent))
        FPane->ResultsBar()->setVisible(Event->type() == QEvent::ShowToParent);
    // Folders dropped from a file manager on the path box become ticked locations.
    if (Watched == edPath && Event->type() == QEvent::DragEnter) {
        auto* drag = static_cast<QDragEnterEvent*>(Event);
        // Only a drag carrying at least one folder is accepted; any other drag goes on to the box
        // and the base filter.
        if (!DroppedFolders(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (Watched == edPath && Event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(Event);
        // The box is refilled only when at least one folder was added; the drop is accepted and
        // consumed either way, so the read-only box never receives the dropped text.
        if (AddDroppedFolders(DroppedFolders(drop->mimeData())) > 0)
            FillPathBox();
        drop->acceptProposedAction();
        return true;
    }
    return TSkinWindow::eventFilter(Watched, Event);
}

void TfrmTRKMain::UpdateDeleteButton() {
    // Driven by the pane's TickedCountChanged, so the button follows every change of ticks;
    // DeleteButtonEnabled also weighs whether a deletion is already running.
    btnDel->setEnabled(
        DeleteButtonEnabled(static_cast<std::size_t>(GetCheckedCount()), DeletionRunning()));
}

void TfrmTRKMain::ppmRestoreFileClick() {
    // Created on the stack and run modal with exec(), so the window is blocked until the backup
    // manager closes; it shares this window's wait notice.
    TfrmBackup backup(this, fxwndwhnt1);
    backup.exec();
}
