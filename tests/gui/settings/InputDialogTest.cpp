// SPDX-License-Identifier: GPL-3.0-or-later
// The keyword input dialog: its answer, and the rule that Enter confirms only from OK.
#include "InputDialogTest.h"

#include "SettingsTestSupport.h"
#include "gui/settings/frminput.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/CaptionButton.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinEdit.h"
#include "gui/toolkit/SkinLabel.h"

#include <QScopeGuard>
#include <QTest>

namespace {

// Which widget gets focus before the key is pressed. It is stored as an int in the data table.
enum TFocus { fcEdit, fcOK, fcCancel };

// Maps a focus value to a widget of the dialog. Any value other than OK or Cancel gives the text
// field.
QWidget* FocusTarget(Tfrminput* Dialog, int Focus) {
    if (Focus == fcOK)
        return Dialog->btnOK;
    if (Focus == fcCancel)
        return Dialog->btnCancel;
    return Dialog->edittype;
}

} // namespace

// Each row gives the focused widget, the key pressed, whether the dialog is still open afterwards
// and what InputKeyword returns. Enter or keypad Enter in the field leaves the dialog open, while
// Escape closes it as a cancel.
void TInputDialogTest::enterActsOnlyOnFocusedButtons_data() {
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<bool>("result");
    QTest::newRow("Enter in the field") << int(fcEdit) << int(Qt::Key_Return) << true << false;
    QTest::newRow("keypad Enter in the field")
        << int(fcEdit) << int(Qt::Key_Enter) << true << false;
    QTest::newRow("Enter on OK") << int(fcOK) << int(Qt::Key_Return) << false << true;
    QTest::newRow("Enter on Cancel") << int(fcCancel) << int(Qt::Key_Return) << false << false;
    QTest::newRow("Escape in the field") << int(fcEdit) << int(Qt::Key_Escape) << false << false;
}

void TInputDialogTest::enterActsOnlyOnFocusedButtons() {
    QFETCH(int, focus);
    QFETCH(int, key);
    QFETCH(bool, stillOpen);
    QFETCH(bool, result);
    bool open = false;
    // The callback is handed the modal window that InputKeyword shows. Reading *ran afterwards
    // tells whether the callback ran at all.
    const auto ran = WhenModal([&](QWidget* modal) {
        // A failed check below returns early: the dialog must not stay open and hang the run.
        const auto closeLeftOpen = qScopeGuard([modal] {
            if (modal->isVisible())
                modal->close();
        });
        auto* dialog = qobject_cast<Tfrminput*>(modal);
        QVERIFY(dialog);
        // Under load the window may still be waiting to be activated.
        QTRY_COMPARE(QApplication::focusWidget(), dialog->edittype);
        dialog->edittype->setText(QStringLiteral("*.log"));
        QWidget* target = FocusTarget(dialog, focus);
        // Focus is moved as if by keyboard, then the key goes to that same widget.
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, Qt::Key(key));
        // The open state is recorded before any cleanup click, so stillOpen reflects the key
        // alone.
        open = dialog->isVisible();
        // A dialog the key left open is cancelled so that InputKeyword returns. The expected
        // result for those rows is therefore false.
        if (open)
            dialog->btnCancel->click();
    });
    QString text = QStringLiteral("before");
    const bool answered = InputKeyword(text, QStringLiteral("Title"), QStringLiteral("Prompt"));
    QVERIFY(*ran);
    QCOMPARE(open, stillOpen);
    QCOMPARE(answered, result);
    // The text argument changes only on an accepted answer; otherwise it keeps "before".
    QCOMPARE(text, result ? QStringLiteral("*.log") : QStringLiteral("before"));
}

// The close button on the caption bar returns false and leaves the text unchanged, even though the
// field was edited.
void TInputDialogTest::closingCountsAsCancel() {
    const auto ran = WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<Tfrminput*>(modal);
        dialog->edittype->setText(QStringLiteral("changed"));
        dialog->CaptionBar()->CloseButton()->click();
    });
    QString text = QStringLiteral("kept");
    QVERIFY(!InputKeyword(text, QStringLiteral("Title"), QStringLiteral("Prompt")));
    QVERIFY(*ran);
    QCOMPARE(text, QStringLiteral("kept"));
}

// The field starts with the text passed in. Accepting a cleared field still returns true and
// empties the text.
void TInputDialogTest::okWithEmptyField() {
    const auto ran = WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<Tfrminput*>(modal);
        QCOMPARE(dialog->edittype->text(), QStringLiteral("start"));
        dialog->edittype->clear();
        dialog->btnOK->click();
    });
    QString text = QStringLiteral("start");
    QVERIFY(InputKeyword(text, QStringLiteral("Title"), QStringLiteral("Prompt")));
    QVERIFY(*ran);
    QVERIFY(text.isEmpty());
}

// The title and prompt passed to InputKeyword show on the caption bar and the label. reject ends
// the dialog so the call returns.
void TInputDialogTest::texts() {
    const auto ran = WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<Tfrminput*>(modal);
        QCOMPARE(dialog->objectName(), QStringLiteral("frminput"));
        QCOMPARE(dialog->CaptionBar()->Title(), QStringLiteral("Add keyword"));
        QCOMPARE(dialog->labinfo->text(), QStringLiteral("Type a pattern:"));
        QCOMPARE(dialog->btnOK->text(), QStringLiteral("OK"));
        QCOMPARE(dialog->btnCancel->text(), QStringLiteral("Cancel"));
        dialog->reject();
    });
    QString text;
    InputKeyword(text, QStringLiteral("Add keyword"), QStringLiteral("Type a pattern:"));
    QVERIFY(*ran);
}
