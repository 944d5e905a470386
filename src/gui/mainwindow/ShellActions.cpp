#include "gui/mainwindow/ShellActions.h"

#include "gui/mainwindow/FilePropertiesDialog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

/// A file manager that is being started may take a moment; a missing one answers at once.
constexpr int kFileManagerTimeoutMs = 5000;

bool CallFileManager(const char* Method, const QString& Path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QLatin1String(Method));
    call << QStringList{QUrl::fromLocalFile(Path).toString()} << QString();
    return bus.call(call, QDBus::Block, kFileManagerTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool OpenWithDefaultProgram(const QString& Path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(Path));
}

bool ShowInFolder(const QString& Path) {
    if (CallFileManager("ShowItems", Path))
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(Path).absolutePath()));
}

bool ShowItemPropertiesInFileManager(const QString& Path) {
    return CallFileManager("ShowItemProperties", Path);
}

bool ShowFileProperties(const QString& Path, QWidget* Owner) {
    if (ShowItemPropertiesInFileManager(Path))
        return true;
    TFilePropertiesDialog dialog(Path, Owner);
    dialog.exec();
    return true;
}
