// Starting the mail program, the file manager (or the folder's opener) and the settings detached.
#include "ui/desktop_handoffs.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace orvanta {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The program is looked up on PATH first, so a missing one gives false rather than a failed start;
// the rest are separate arguments, with no shell. False also for an empty command or a failed
// start.
bool startDetached(const std::vector<std::string>& command) {
    if (command.empty()) return false;
    const QString program = QStandardPaths::findExecutable(qt(command.front()));
    if (program.isEmpty()) return false;
    QStringList arguments;
    for (std::size_t i = 1; i < command.size(); ++i) arguments << qt(command[i]);
    return QProcess::startDetached(program, arguments);
}

}  // namespace

bool XdgEmailComposer::compose(const std::vector<std::string>& recipients, const std::string& subject,
                               const std::filesystem::path& attachment) {
    // The subject and the attachment path are single arguments, so spaces in them need no quoting;
    // the recipients follow after the options.
    std::vector<std::string> command{program_, "--utf8", "--subject", subject, "--attach", attachment.string()};
    command.insert(command.end(), recipients.begin(), recipients.end());
    return startDetached(command);
}

void FileManagerReveal::reveal(const std::filesystem::path& file) {
    const QUrl fileUrl = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    // The URI percent-encoded, as the interface expects (spaces and non-ASCII
    // names included); no startup notification id, which the interface allows.
    call << QStringList{QString::fromLatin1(fileUrl.toEncoded())} << QString();
    // Without a file manager that answers, the folder opens with the desktop's opener.
    const std::vector<std::string> openFolder{opener_, file.parent_path().string()};
    // With no session bus the folder opens at once.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        startDetached(openFolder);
        return;
    }
    // The call is asynchronous, so the user interface never waits on the file manager; openFolder
    // is captured by value because the reply arrives after this function returned, and the watcher
    // is freed with deleteLater once it has.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [openFolder](QDBusPendingCallWatcher* done) {
        if (done->isError()) startDetached(openFolder);
        done->deleteLater();
    });
}

// The current desktop's command comes first, the other two follow as fallbacks; matching is by
// substring, so a value listing several desktops still matches, and KDE is tested before XFCE.
std::vector<DesktopSettingsPaneOpener::Command> DesktopSettingsPaneOpener::candidates(const std::string& currentDesktop) {
    const Command gnome{"gnome-control-center", "privacy"};
    const Command plasma{"systemsettings", "kcm_screenlocker"};
    const Command xfce{"xfce4-screensaver-preferences"};
    if (currentDesktop.find("KDE") != std::string::npos) return {plasma, gnome, xfce};
    if (currentDesktop.find("XFCE") != std::string::npos) return {xfce, gnome, plasma};
    return {gnome, plasma, xfce};
}

bool DesktopSettingsPaneOpener::openLockScreenSettings() {
    // Upper-cased so the substring tests in candidates match whatever the case; an unset variable
    // gives an empty string and the default order.
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP").toUpper();
    for (const Command& command : candidates(desktop.toStdString())) {
        // A later candidate is tried only when an earlier program is missing or fails to start.
        if (startDetached(command)) return true;
    }
    return false;
}

}  // namespace orvanta
