// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/settings/frminput.h"

#include "config/LangText.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/LanguageFonts.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinEdit.h"
#include "gui/toolkit/SkinLabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// The object names are set, but localize here sets texts through fixed keys, not through the
// names.
template <class TWidget> TWidget* Named(TWidget* Widget, const char* Name) {
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}

} // namespace

// The prompt's initial text is a placeholder that InputKeyword replaces. The filter on the edit
// and both buttons lets FormKeyDown see every key before these controls do. Giving the edit focus
// now makes it the focused control when the dialog opens.
Tfrminput::Tfrminput(QWidget* Parent)
    : TSkinDialog(Parent), labinfo(Named(new TSkinLabel(QStringLiteral("labinfo")), "labinfo")),
      edittype(Named(new TSkinEdit, "edittype")),
      btnOK(Named(new TSkinButton(QStringLiteral("OK"), TButtonKind::bkPrimary), "btnOK")),
      btnCancel(
          Named(new TSkinButton(QStringLiteral("Cancel"), TButtonKind::bkSecondary), "btnCancel")) {
    setObjectName(QStringLiteral("frminput"));
    labinfo->setWordWrap(true);
    labinfo->setBuddy(edittype);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(labinfo);
    layout->addWidget(edittype);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    connect(btnOK, &QPushButton::clicked, this, &Tfrminput::btnokClick);
    connect(btnCancel, &QPushButton::clicked, this, &Tfrminput::btncancelClick);
    for (QWidget* control : {static_cast<QWidget*>(edittype), static_cast<QWidget*>(btnOK),
                             static_cast<QWidget*>(btnCancel)})
        control->installEventFilter(this);
    edittype->setFocus();
}

// Each text falls back to the English word when the "GUI" section lacks its key. The texts are set
// on every show.
void Tfrminput::localize() {
    const QFont base = LanguageFont();
    setFont(base);
    for (QWidget* control : {static_cast<QWidget*>(btnOK), static_cast<QWidget*>(btnCancel),
                             static_cast<QWidget*>(labinfo), static_cast<QWidget*>(edittype),
                             static_cast<QWidget*>(CaptionBar())})
        CopyFaceTo(control, base);
    btnOK->setText(
        GetLangText(QStringLiteral("GUI"), QStringLiteral("ButtonOK"), QStringLiteral("OK")));
    btnCancel->setText(GetLangText(QStringLiteral("GUI"), QStringLiteral("ButtonCancel"),
                                   QStringLiteral("Cancel")));
    CaptionBar()->RefreshTexts();
}

void Tfrminput::btnokClick() {
    accept();
}

void Tfrminput::btncancelClick() {
    reject();
}

// Localizing before the base show puts the texts in place for the first paint.
void Tfrminput::showEvent(QShowEvent* Event) {
    localize();
    TSkinDialog::showEvent(Event);
}

// Only an Enter key press is consumed here; every other event, Esc included, goes to the base
// dialog.
bool Tfrminput::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(Event)))
        return true;
    return TSkinDialog::eventFilter(Watched, Event);
}

// It returns true for Enter even when neither button has focus, so Enter typed in the edit is
// swallowed and the dialog stays open. Both Return and the keypad Enter count.
bool Tfrminput::FormKeyDown(QKeyEvent* Event) {
    if (Event->key() != Qt::Key_Return && Event->key() != Qt::Key_Enter)
        return false;
    if (btnOK->hasFocus())
        btnOK->click();
    else if (btnCancel->hasFocus())
        btnCancel->click();
    return true;
}

// The dialog lives on the stack for the call. Text is overwritten only on Accepted, so a cancel or
// a close leaves the caller's text untouched.
bool InputKeyword(QString& Text, const QString& Title, const QString& Prompt, QWidget* Owner) {
    Tfrminput dialog(Owner ? Owner : QApplication::activeWindow());
    dialog.CaptionBar()->SetTitle(Title);
    dialog.setWindowTitle(Title);
    dialog.labinfo->setText(Prompt);
    dialog.edittype->setText(Text);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Text = dialog.edittype->text();
    return true;
}
