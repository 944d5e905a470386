// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/AppConfig.h"
#include "gui/settings/PlatformDialogs.h"
#include "gui/settings/SettingsList.h"
#include "gui/settings/frmDFSettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

/// HOME, the XDG folders and TMPDIR inside one temporary folder for the whole program, so
/// the window's documents and desktop entries and every dialog stay away from the user's
/// own folders.
class TPrivateHome {
public:
    TPrivateHome() : FRoot(QDir::tempPath() + QStringLiteral("/tarnwick-settings-XXXXXX")) {
        for (const char* name : {"home", "config", "data", "cache", "runtime", "tmp"})
            QDir(FRoot.path()).mkpath(QLatin1String(name));
        QFile::setPermissions(Path("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const auto& [variable, sub] : {std::pair{"HOME", "home"},
                                            {"XDG_CONFIG_HOME", "config"},
                                            {"XDG_DATA_HOME", "data"},
                                            {"XDG_CACHE_HOME", "cache"},
                                            {"XDG_RUNTIME_DIR", "runtime"},
                                            {"TMPDIR", "tmp"}})
            qputenv(variable, QFile::encodeName(Path(sub)));
    }
    QString Path(const char* Sub) const { return FRoot.path() + u'/' + QLatin1String(Sub); }

private:
    QTemporaryDir FRoot;
};

/// Runs Act on the next modal window other than Current, from inside that window's own
/// event loop; gives up after a minute (a loaded machine can be slow to show a window, and a
/// modal window nobody answers would hang the run). The flag tells whether Act ran.
inline std::shared_ptr<bool> WhenModal(std::function<void(QWidget*)> Act,
                                       QWidget* Current = nullptr) {
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool found = modal && modal != Current && modal->isVisible();
        if (!found && clock->elapsed() < 60000)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (found) {
            *ran = true;
            Act(modal);
        }
    });
    timer->start(10);
    return ran;
}

/// Tests never open the platform's own dialogs, which would wait for a user: unless a test
/// answers for them, the folder and colour dialogs answer "cancelled".
inline void NoPlatformDialogs() {
    SetFolderDialog([](QWidget*, const QString&, const QString&) { return QString(); });
    SetColorDialog([](QWidget*, const QColor&) { return std::optional<QColor>(); });
}

/// Stands in for the platform's folder dialog while it lives: answers Answer and counts
/// the calls. The folder check of SelectFolder still applies.
class TFakeFolderDialog {
public:
    explicit TFakeFolderDialog(QString Answer = {}) : FAnswer(std::move(Answer)) {
        SetFolderDialog([this](QWidget*, const QString&, const QString& Root) {
            ++Calls;
            LastRoot = Root;
            return FAnswer;
        });
    }
    ~TFakeFolderDialog() { NoPlatformDialogs(); }
    void Answer(const QString& Answer) { FAnswer = Answer; }
    int Calls = 0;
    QString LastRoot;

private:
    QString FAnswer;
};

/// A settings window on Page over a configuration of the test's own, shown (modal, without
/// a nested event loop) until the object goes.
class TShownSettings {
public:
    TShownSettings(TSettingsPage Page, TAppConfig& Config)
        : Form(std::make_unique<TfrmDFSettings>(Page, Config)) {
        Form->show();
        Form->activateWindow();
        (void)QTest::qWaitForWindowActive(Form.get());
    }
    TfrmDFSettings* operator->() const { return Form.get(); }
    TfrmDFSettings* get() const { return Form.get(); }
    std::unique_ptr<TfrmDFSettings> Form;
};

/// Texts and ticks of a list, e.g. "[x] *.bmp;..." or "[ ] /data" or "+ Add folder...".
inline QStringList Entries(const TSettingsList* List) {
    QStringList entries;
    for (int row = 0; row < List->count(); ++row) {
        const QListWidgetItem* entry = List->item(row);
        const QString mark =
            !TSettingsList::HasTickBox(TSettingsList::Tag(entry))
                ? QStringLiteral("+ ")
                : (TSettingsList::Ticked(entry) ? QStringLiteral("[x] ") : QStringLiteral("[ ] "));
        entries << mark + entry->text();
    }
    return entries;
}

inline int RowOf(const TSettingsList* List, const QString& Text) {
    for (int row = 0; row < List->count(); ++row)
        if (List->item(row)->text() == Text)
            return row;
    return -1;
}

inline void Tick(TSettingsList* List, int Row, bool Ticked) {
    TSettingsList::SetTicked(List->item(Row), Ticked);
}

/// One mouse event straight to the list's viewport.
inline void SendMouse(TSettingsList* List, QEvent::Type Type, QPoint Pos) {
    const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = Type == QEvent::MouseButtonPress || Type == QEvent::MouseMove
                                      ? Qt::MouseButtons(button)
                                      : Qt::NoButton;
    QMouseEvent event(Type, Pos, List->viewport()->mapToGlobal(Pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(List->viewport(), &event);
}

inline QPoint RemoveButtonCentre(TSettingsList* List, int Row) {
    return TSettingsList::RemoveButtonRect(List->visualItemRect(List->item(Row))).center();
}

inline std::vector<std::string> Strings(std::initializer_list<const char*> Items) {
    return {Items.begin(), Items.end()};
}

inline std::vector<std::string> Split(const char* Patterns) {
    std::vector<std::string> list;
    SplitToList(Patterns, list, ';');
    return list;
}

/// A folder of the test, created.
inline QString MakeFolder(const QTemporaryDir& Root, const QString& Relative) {
    QDir(Root.path()).mkpath(Relative);
    return QDir::cleanPath(Root.filePath(Relative));
}
