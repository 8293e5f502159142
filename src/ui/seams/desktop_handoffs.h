// The desktop hand-offs on Linux: a new mail through xdg-email, the file
// manager through its FileManager1 D-Bus service (else the folder opened with
// xdg-open), and the screen-lock settings of GNOME, KDE Plasma or Xfce.
//
//   XdgEmailComposer mail;                      // fails when xdg-email is missing or exits non-zero
//   FileManagerReveal files;
//   DesktopSettingsPaneOpener settings;
//
// None of them waits for the program it starts. xdg-email is watched from
// Qt's event loop: it ends at once when it finds no mail program (status 3)
// or cannot hand the mail over, and may run as long as the mail program it
// started when that one was not running yet.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/desktop_handoff.h"

namespace orvanta {

class XdgEmailComposer final : public MailComposer {
public:
    // `program`: the xdg-email to run, looked up on PATH.
    explicit XdgEmailComposer(std::string program = "xdg-email") : program_(std::move(program)) {}

    // `failed` runs when xdg-email is not found, cannot start, crashes or
    // exits with a status other than 0.
    void compose(const std::vector<std::string>& recipients, const std::string& subject,
                 const std::filesystem::path& attachment, std::function<void()> failed) override;

private:
    std::string program_;
};

class FileManagerReveal final : public FileReveal {
public:
    // `opener`: the program that opens the file's folder where no file manager
    // answers on the session bus, looked up on PATH.
    explicit FileManagerReveal(std::string opener = "xdg-open") : opener_(std::move(opener)) {}

    void reveal(const std::filesystem::path& file) override;

private:
    std::string opener_;
};

class DesktopSettingsPaneOpener final : public SettingsPaneOpener {
public:
    // A program and its arguments.
    using Command = std::vector<std::string>;

    bool openLockScreenSettings() override;
    // The commands that open the screen-lock settings, the current desktop's first.
    static std::vector<Command> candidates(const std::string& currentDesktop);
};

}  // namespace orvanta
