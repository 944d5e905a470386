// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/SkinMessageBox.h"

#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinCheckBox.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <array>

namespace {

// Pairs a button flag with the dialog result code handed to done() when that button is clicked;
// the constructor copies each entry into its button's click lambda, so the result is fixed at
// construction.
struct TButtonInfo {
    TMsgDlgBtn Which;
    int Result;
};

// The order on screen, left to right; the first one offered is the default.
constexpr std::array<TButtonInfo, 4> ButtonOrder{{
    {mbYes, mrYes},
    {mbNo, mrNo},
    {mbOK, mrOk},
    {mbCancel, mrCancel},
}};

// Captions are read from the shared skin texts on every call, so SetButtons picks up the current
// texts each time it runs; a flag outside the four handled cases gives an empty caption.
QString CaptionOf(TMsgDlgBtn Which) {
    const TSkinTexts& Texts = TImgData::Instance().Texts();
    switch (Which) {
    case mbYes:
        return Texts.Yes;
    case mbNo:
        return Texts.No;
    case mbOK:
        return Texts.OK;
    case mbCancel:
        return Texts.Cancel;
    }
    return {};
}

// Warning, error and confirmation get their own glyph; mtInformation and any other value,
// including unknown ones, fall back to the information glyph.
TSkinGlyph IconOf(int MsgType) {
    switch (MsgType) {
    case mtWarning:
        return TSkinGlyph::sgMsgWarning;
    case mtError:
        return TSkinGlyph::sgMsgError;
    case mtConfirmation:
        return TSkinGlyph::sgMsgConfirmation;
    default:
        return TSkinGlyph::sgMsgInformation;
    }
}

} // namespace

TSkinMessageBox::TSkinMessageBox(QWidget* Parent)
    : TSkinDialog(Parent), FIcon(new QLabel(this)), FText(new QLabel(this)),
      FCheck(new TSkinCheckBox(this)), FButtonRow(new QHBoxLayout()) {
    const TImgData& Skin = TImgData::Instance();
    const TSkinMetrics& M = Skin.Metrics();
    setFont(Skin.UiFont());
    setObjectName(QStringLiteral("wmsg"));

    // With Grid = 8 the margins are 24 px left, top and right and 20 px at the bottom, with 24 px
    // between the body and the button row.
    auto* Layout = new QVBoxLayout(ClientArea());
    Layout->setContentsMargins(3 * M.Grid, 3 * M.Grid, 3 * M.Grid, 2 * M.Grid + 4);
    Layout->setSpacing(3 * M.Grid);
    auto* Body = new QHBoxLayout();
    Body->setSpacing(2 * M.Grid);
    // The icon is a fixed square of MessageIconSize (40 with the default metrics), aligned to the
    // top so it stays beside the first line when the text wraps.
    FIcon->setFixedSize(M.MessageIconSize, M.MessageIconSize);
    Body->addWidget(FIcon, 0, Qt::AlignTop);
    auto* TextColumn = new QVBoxLayout();
    TextColumn->setSpacing(2 * M.Grid);
    // Plain text shows markup-like characters literally, and being selectable lets the user copy
    // the message.
    FText->setTextFormat(Qt::PlainText);
    FText->setWordWrap(true);
    FText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The 460 px cap bounds the wrapped column; SetText sets a minimum width of at most 420, so
    // the minimum never exceeds this maximum.
    FText->setMaximumWidth(460);
    // A minimum height equal to the icon side, with vertical centring, keeps a one-line text level
    // with the middle of the icon.
    FText->setMinimumHeight(M.MessageIconSize);
    FText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TextColumn->addWidget(FText);
    TextColumn->addWidget(FCheck);
    Body->addLayout(TextColumn, 1);
    Layout->addLayout(Body);
    FButtonRow->setSpacing(M.Grid);
    // The stretch goes in before any button, so the buttons added later sit at the right end of
    // the row.
    FButtonRow->addStretch(1);
    Layout->addLayout(FButtonRow);
    // Hidden until SetCheckBoxCaption receives a non-empty caption.
    FCheck->hide();

    // All four buttons are created once, hidden, in ButtonOrder; SetButtons only shows, hides and
    // restyles them, so FButtonMap holds an entry for each of the four flags.
    for (const TButtonInfo& Info : ButtonOrder) {
        auto* Button = new TSkinButton(CaptionOf(Info.Which), TButtonKind::bkSecondary, this);
        Button->hide();
        FButtonRow->addWidget(Button);
        FButtonMap.insert(Info.Which, Button);
        connect(Button, &QAbstractButton::clicked, this, [this, Info] { Finish(Info.Result); });
    }
    // Starts as an information box with OK only, until the caller sets otherwise.
    SetType(mtInformation);
    SetButtons(mbOK);
}

// The type is stored so showEvent can render the icon again at the pixel ratio of the screen the
// box opens on.
void TSkinMessageBox::SetType(int MsgType) {
    FType = MsgType;
    const int Side = TImgData::Instance().Metrics().MessageIconSize;
    FIcon->setPixmap(
        TImgData::Instance().Pixmap(IconOf(MsgType), QSize(Side, Side), devicePixelRatioF()));
}

void TSkinMessageBox::SetTitle(const QString& Title) {
    setWindowTitle(Title);
}

void TSkinMessageBox::SetText(const QString& Text) {
    FText->setText(Text);
    // Short texts stay on one line; long ones wrap at a comfortable reading width.
    int Longest = 0;
    // Measures the widest line, then clamps it plus 4 px into 240..420. For example, a widest line
    // of 100 px gives 240, so the line stays on one row. A widest line of 600 px gives 420, and
    // the label wraps between that and its 460 px cap.
    for (const QString& Line : Text.split(QLatin1Char('\n'))) {
        Longest = qMax(Longest, FText->fontMetrics().horizontalAdvance(Line));
    }
    FText->setMinimumWidth(qBound(240, Longest + 4, 420));
}

QString TSkinMessageBox::Text() const {
    return FText->text();
}

void TSkinMessageBox::SetButtons(TMsgDlgButtons Buttons) {
    // An empty set falls back to OK, so the box always shows at least one button to close it.
    FButtons = Buttons ? Buttons : TMsgDlgButtons(mbOK);
    // First stays true until the first shown button in ButtonOrder. That button becomes primary,
    // default and focus proxy. For example, with mbNo | mbCancel, Yes is hidden, No is primary,
    // and Cancel is secondary.
    bool First = true;
    for (const TButtonInfo& Info : ButtonOrder) {
        TSkinButton* Button = FButtonMap.value(Info.Which);
        const bool Shown = FButtons.testFlag(Info.Which);
        Button->setVisible(Shown);
        // Captions are reset on every call, so texts reloaded in the skin data reach a reused box.
        Button->setText(CaptionOf(Info.Which));
        Button->SetKind(Shown && First ? TButtonKind::bkPrimary : TButtonKind::bkSecondary);
        Button->setDefault(Shown && First);
        if (Shown && First) {
            setFocusProxy(Button);
        }
        First = First && !Shown;
    }
}

// Each caption change also unchecks the box, so a reused message box never carries an earlier
// answer.
void TSkinMessageBox::SetCheckBoxCaption(const QString& Caption) {
    FCheck->setText(Caption);
    FCheck->setChecked(false);
    FCheck->setVisible(!Caption.isEmpty());
}

// Cancel wins if offered, then No, else OK. So Yes | No gives mrNo, and a box showing only Yes
// answers mrOk to Esc.
int TSkinMessageBox::EscapeResult() const {
    if (FButtons.testFlag(mbCancel)) {
        return mrCancel;
    }
    return FButtons.testFlag(mbNo) ? mrNo : mrOk;
}

void TSkinMessageBox::Finish(int Result) {
    done(Result);
}

// Esc and the window's close button land here, so they end the box with EscapeResult instead of
// QDialog's plain rejected code.
void TSkinMessageBox::reject() {
    Finish(EscapeResult());
}

void TSkinMessageBox::showEvent(QShowEvent* Event) {
    TSkinDialog::showEvent(Event);
    SetType(FType); // the icon at the pixel ratio of the screen the box opens on
    // The default button holds the focus, with its ring, so Enter and Space answer with it.
    if (QWidget* Default = focusProxy()) {
        // The tab-focus reason is passed so the default button draws its focus ring.
        Default->setFocus(Qt::TabFocusReason);
    }
}

// The box is sized once to its hint and then fixed, so the user cannot resize it. The check-box
// flag in the answer is true only when the box had a caption and was ticked.
TMessageAnswer TSkinMessageBox::Execute() {
    adjustSize();
    setFixedSize(sizeHint());
    const int Result = exec();
    return {Result, !FCheck->text().isEmpty() && FCheck->isChecked()};
}

void TSkinMessageBox::keyPressEvent(QKeyEvent* Event) {
    // Arrow keys walk the button row as in the desktop's own message boxes.
    if (Event->key() == Qt::Key_Left || Event->key() == Qt::Key_Right) {
        // Left moves focus to the previous focusable child and Right to the next. Every other key,
        // including Enter and Esc, goes to the base dialog.
        focusNextPrevChild(Event->key() == Qt::Key_Right);
        return;
    }
    TSkinDialog::keyPressEvent(Event);
}
