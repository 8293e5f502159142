// Handing something over to another program of the desktop: a new mail with a
// file attached, a file shown in the file manager, the screen-lock settings.
//
// The panel's problem report opens the user's mail program with the log file
// attached, and shows the log file in the file manager where no mail program
// takes it. Its lock-delay hint opens the desktop's screen-lock settings.
// None of these waits for the other program: a mail program that turns out to
// be missing or failing says so later, through the failure action.
//
//   mail.compose({"support@example.org"}, "subject", logFile, [&] { files.reveal(logFile); });
//   settings.openLockScreenSettings();
//
// User-interface thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvanta {

class MailComposer {
public:
    virtual ~MailComposer() = default;

    // Hands a new mail to `recipients` with `subject` and `attachment` to the
    // mail program and returns at once. When no mail program is there, or the
    // hand-off ends in a failure, `failed` runs once, later, on the
    // user-interface thread (never inside this call); when the mail program
    // took the mail, it never runs.
    virtual void compose(const std::vector<std::string>& recipients, const std::string& subject,
                         const std::filesystem::path& attachment, std::function<void()> failed) = 0;
};

class FileReveal {
public:
    virtual ~FileReveal() = default;

    // Shows the file manager with `file` selected (or its folder, where the
    // file manager cannot select).
    virtual void reveal(const std::filesystem::path& file) = 0;
};

class SettingsPaneOpener {
public:
    virtual ~SettingsPaneOpener() = default;

    // Opens the desktop's screen-lock settings; false when no settings program
    // could be started. Callers may ignore the answer.
    virtual bool openLockScreenSettings() = 0;
};

}  // namespace orvanta
