// SPDX-License-Identifier: GPL-3.0-or-later
// A screen reader's view of the windows: every visible control in the accessibility tree has
// the role of what it is, a name when a user acts on it or reads a value from it, and states
// that match the widget; the keyboard visits the controls in reading order.
#include "DeleteTestSupport.h"
#include "WindowTests.h"
#include "gui/backup/frmBackup.h"
#include "gui/settings/frmDFSettings.h"
#include "gui/toolkit/SkinEdit.h"
#include "gui/toolkit/SkinLabel.h"

#include <QAbstractButton>
#include <QAccessible>

namespace {

struct TRoleOf {
    const char* ClassName;
    QAccessible::Role Role;
};

// The skinned controls and what they are to a screen reader.
constexpr TRoleOf kRoles[] = {
    {"TSkinButton", QAccessible::Button},        {"TCaptionButton", QAccessible::Button},
    {"TSkinCheckBox", QAccessible::CheckBox},    {"TSkinComboBox", QAccessible::ComboBox},
    {"TSkinEdit", QAccessible::EditableText},    {"TSkinProgressBar", QAccessible::ProgressBar},
    {"TImageAnimation", QAccessible::Animation}, {"TColorSwatch", QAccessible::Button},
    {"TResultsView", QAccessible::Table},        {"TSettingsList", QAccessible::List},
    {"TSkinLabel", QAccessible::StaticText},
};

// Roles a user acts on or reads a value from: a screen reader must be able to say which.
bool NeedsName(QAccessible::Role Role) {
    switch (Role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::ProgressBar:
    case QAccessible::Animation:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::PageTabList:
        return true;
    default:
        return false;
    }
}

QString Describe(const QWidget* Widget) {
    return QLatin1String(Widget->metaObject()->className()) + u'#' + Widget->objectName();
}

struct TTreeReport {
    QStringList Problems;
    int Controls = 0;
};

void CheckNode(QAccessibleInterface* Node, TTreeReport& Report) {
    auto* widget = qobject_cast<QWidget*>(Node->object());
    if (widget && !widget->isVisible())
        return;
    if (widget) {
        ++Report.Controls;
        const QString what = Describe(widget);
        const QAccessible::Role role = Node->role();
        const QAccessible::State state = Node->state();
        // A button that stays down when pressed is a toggle: a check box to a screen reader.
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        for (const TRoleOf& expected : kRoles)
            if (QLatin1String(widget->metaObject()->className()) ==
                    QLatin1String(expected.ClassName) &&
                role != (button && button->isCheckable() ? QAccessible::CheckBox : expected.Role))
                Report.Problems << what + QStringLiteral(": role %1").arg(int(role));
        if (NeedsName(role) && Node->text(QAccessible::Name).trimmed().isEmpty())
            Report.Problems << what + QStringLiteral(": no name");
        if (bool(state.disabled) == widget->isEnabled())
            Report.Problems << what + QStringLiteral(": disabled state");
        if (state.invisible)
            Report.Problems << what + QStringLiteral(": shown but invisible");
        const bool tabStop = (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
        if (tabStop && widget->isEnabled() && !state.focusable)
            Report.Problems << what + QStringLiteral(": not focusable");
        if (tabStop && role == QAccessible::Client)
            Report.Problems << what + QStringLiteral(": a focus stop without a role");
        if (widget->hasFocus() && !state.focused)
            Report.Problems << what + QStringLiteral(": focus not reported");
        if (button && button->isCheckable() &&
            (!state.checkable || bool(state.checked) != button->isChecked()))
            Report.Problems << what + QStringLiteral(": check state");
    }
    for (int i = 0; i < Node->childCount(); ++i)
        if (QAccessibleInterface* child = Node->child(i))
            CheckNode(child, Report);
}

// The whole tree of Window; the problems found, and at least MinControls controls visited.
QStringList TreeProblems(QWidget* Window, int MinControls) {
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(Window);
    if (!root)
        return {QStringLiteral("no interface")};
    TTreeReport report;
    if (root->text(QAccessible::Name).isEmpty())
        report.Problems << QStringLiteral("the window has no name");
    if (root->role() != QAccessible::Window && root->role() != QAccessible::Dialog)
        report.Problems << QStringLiteral("the window's role is %1").arg(int(root->role()));
    CheckNode(root, report);
    if (report.Controls < MinControls)
        report.Problems << QStringLiteral("only %1 controls in the tree").arg(report.Controls);
    return report.Problems;
}

// True when A comes before B when reading: rows top to bottom, left to right within a row.
bool ReadsBefore(const QRect& A, const QRect& B) {
    const bool sameRow = A.top() < B.bottom() && B.top() < A.bottom();
    return sameRow ? A.center().x() < B.center().x() : A.center().y() < B.center().y();
}

// The child of Ancestor that holds Widget (Widget itself when it is one).
QWidget* BranchOf(QWidget* Widget, const QWidget* Ancestor) {
    while (Widget->parentWidget() && Widget->parentWidget() != Ancestor)
        Widget = Widget->parentWidget();
    return Widget;
}

// The Tab key's stops in Window, in order, and each step that goes back against the layout:
// two stops are compared by the branches they sit in below their closest common parent, so
// that a column of controls is read down before the next column.
QStringList FocusOrderProblems(QWidget* Window, int MinStops) {
    QList<QWidget*> stops;
    for (QWidget* widget = Window->nextInFocusChain(); widget && widget != Window;
         widget = widget->nextInFocusChain())
        if (widget->window() == Window && widget->isVisible() && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            stops << widget;
    QStringList problems;
    if (stops.size() < MinStops)
        problems << QStringLiteral("only %1 focus stops").arg(stops.size());
    auto place = [](const QWidget* Widget) {
        return QRect(Widget->mapToGlobal(QPoint(0, 0)), Widget->size());
    };
    for (qsizetype i = 1; i < stops.size(); ++i) {
        QWidget* common = stops[i - 1]->parentWidget();
        while (common && !common->isAncestorOf(stops[i]))
            common = common->parentWidget();
        if (!common)
            continue;
        if (ReadsBefore(place(BranchOf(stops[i], common)), place(BranchOf(stops[i - 1], common))))
            problems << Describe(stops[i - 1]) + QStringLiteral(" then ") + Describe(stops[i]);
    }
    return problems;
}

#define VERIFY_NONE(List)                                                                          \
    do {                                                                                           \
        const QStringList found = (List);                                                          \
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));                   \
    } while (false)

} // namespace

class TAccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QAccessible::setActive(true); }

    void mainWindowOnEachFace() {
        TTempTree tree;
        tree.Write(QStringLiteral("a/one.txt"), "same");
        tree.Write(QStringLiteral("b/one.txt"), "same");
        TWindowFixture f;
        f.Window.localize();
        VERIFY_NONE(TreeProblems(&f.Window, 12));
        VERIFY_NONE(FocusOrderProblems(&f.Window, 5));
        // Named from what a sighted user reads beside or on them.
        auto name = [](QWidget* Widget) {
            return QAccessible::queryAccessibleInterface(Widget)->text(QAccessible::Name);
        };
        QCOMPARE(name(f.Control<TSkinEdit>("edPath")),
                 f.Control<TSkinLabel>("lblLocation")->text());
        QCOMPARE(name(f.Control<TSkinButton>("btnFolder")),
                 f.Control<TSkinButton>("btnFolder")->toolTip());
        QVERIFY(f.Scan(tree.Path()));
        VERIFY_NONE(TreeProblems(&f.Window, 12));
        VERIFY_NONE(FocusOrderProblems(&f.Window, 5));
        QCOMPARE(name(f.Window.findChild<QWidget*>(QStringLiteral("aniScan"))),
                 MessageText("scancompleted"));
    }

    void settingsWindowOnEachPage_data() {
        QTest::addColumn<int>("page");
        QTest::newRow("locations") << int(TSettingsPage::spPath);
        QTest::newRow("filters") << int(TSettingsPage::spAdv);
        QTest::newRow("system") << int(TSettingsPage::spSys);
    }
    void settingsWindowOnEachPage() {
        QFETCH(int, page);
        TAppConfig config = AppConfig;
        TfrmDFSettings window(TSettingsPage(page), config);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        VERIFY_NONE(TreeProblems(&window, 8));
        VERIFY_NONE(FocusOrderProblems(&window, 3));
    }

    void backupManager() {
        TTempTree tree;
        tree.Write(QStringLiteral("backups/.keep"), "");
        AppConfig.backPath = (tree.Path() + QStringLiteral("/backups")).toStdString();
        TfrmBackup window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        VERIFY_NONE(TreeProblems(&window, 6));
        VERIFY_NONE(FocusOrderProblems(&window, 2));
    }
};

int RunAccessibilityTests(int argc, char* argv[]) {
    TAccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AccessibilityTest.moc"
