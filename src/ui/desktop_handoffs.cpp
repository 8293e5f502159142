// The desktop hand-offs: xdg-email, the FileManager1 service, the settings programs.
#include "ui/desktop_handoffs.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "runtime/thread_checks.h"

namespace orvanta {

namespace {

bool startDetached(const QString& program, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return false;
    return QProcess::startDetached(path, arguments);
}

}  // namespace

bool XdgMailComposer::compose(const std::vector<std::string>& recipients, const std::string& subject,
                              const std::filesystem::path& attachment) {
    ORVANTA_ASSERT_MAIN_THREAD();
    QStringList arguments{QStringLiteral("--subject"), QString::fromStdString(subject), QStringLiteral("--attach"),
                          QString::fromStdString(attachment.string())};
    for (const std::string& recipient : recipients) arguments << QString::fromStdString(recipient);
    return startDetached(QStringLiteral("xdg-email"), arguments);
}

void FileManagerReveal::reveal(const std::filesystem::path& file) {
    ORVANTA_ASSERT_MAIN_THREAD();
    const QString path = QString::fromStdString(file.string());
    const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string()));
    QDBusMessage showItems = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    showItems.setArguments({QStringList{QUrl::fromLocalFile(path).toString()}, QString()});
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(showItems, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* call) {
        if (call->isError()) QDesktopServices::openUrl(folder);
        call->deleteLater();
    });
}

bool LockSettingsOpener::openLockScreenSettings() {
    ORVANTA_ASSERT_MAIN_THREAD();
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    if (desktop.contains(QStringLiteral("KDE"), Qt::CaseInsensitive)) {
        if (startDetached(QStringLiteral("systemsettings"), {QStringLiteral("kcm_screenlocker")})) return true;
    }
    if (startDetached(QStringLiteral("gnome-control-center"), {QStringLiteral("privacy")})) return true;
    return startDetached(QStringLiteral("systemsettings"), {QStringLiteral("kcm_screenlocker")});
}

}  // namespace orvanta
