// Starting the mail program, the file manager (or the folder's opener) and the settings detached.
#include "ui/seams/desktop_handoffs.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>

namespace orvanta {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

bool startDetached(const std::vector<std::string>& command) {
    if (command.empty()) return false;
    const QString program = QStandardPaths::findExecutable(qt(command.front()));
    if (program.isEmpty()) return false;
    QStringList arguments;
    for (std::size_t i = 1; i < command.size(); ++i) arguments << qt(command[i]);
    return QProcess::startDetached(program, arguments);
}

}  // namespace

void XdgEmailComposer::compose(const std::vector<std::string>& recipients, const std::string& subject,
                               const std::filesystem::path& attachment, std::function<void()> failed) {
    // Runs `failed` once at most, however the process reports its end, and
    // on a later turn of the loop: a start can fail inside QProcess::start.
    auto report = std::make_shared<std::function<void()>>(std::move(failed));
    auto fail = [report] {
        QTimer::singleShot(0, [report] {
            std::function<void()> action = std::exchange(*report, nullptr);
            if (action) action();
        });
    };
    const QString program = QStandardPaths::findExecutable(qt(program_));
    if (program.isEmpty()) {
        fail();
        return;
    }
    QStringList arguments{"--utf8", "--subject", qt(subject), "--attach", qt(attachment.string())};
    for (const std::string& recipient : recipients) arguments << qt(recipient);

    // Owned by nothing but its own end: the mail program xdg-email starts may
    // outlive the panel. Its output goes nowhere, so that nothing waits on a pipe.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, fail](int exitCode, QProcess::ExitStatus exitStatus) {
                         if (exitStatus != QProcess::NormalExit || exitCode != 0) fail();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, fail](QProcess::ProcessError error) {
        // A process that started reports its end through finished.
        if (error != QProcess::FailedToStart) return;
        fail();
        process->deleteLater();
    });
    process->start();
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
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        startDetached(openFolder);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [openFolder](QDBusPendingCallWatcher* done) {
        if (done->isError()) startDetached(openFolder);
        done->deleteLater();
    });
}

std::vector<DesktopSettingsPaneOpener::Command> DesktopSettingsPaneOpener::candidates(const std::string& currentDesktop) {
    const Command gnome{"gnome-control-center", "privacy"};
    const Command plasma{"systemsettings", "kcm_screenlocker"};
    const Command xfce{"xfce4-screensaver-preferences"};
    if (currentDesktop.find("KDE") != std::string::npos) return {plasma, gnome, xfce};
    if (currentDesktop.find("XFCE") != std::string::npos) return {xfce, gnome, plasma};
    return {gnome, plasma, xfce};
}

bool DesktopSettingsPaneOpener::openLockScreenSettings() {
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP").toUpper();
    for (const Command& command : candidates(desktop.toStdString())) {
        if (startDetached(command)) return true;
    }
    return false;
}

}  // namespace orvanta
