// The panel's hand-offs to other programs of a Linux desktop.
//
//   XdgMailComposer       a new mail through xdg-email (the user's mail program),
//                         with the file attached; false when xdg-email is missing
//                         or cannot be started
//   FileManagerReveal     the file selected in the file manager over D-Bus
//                         (org.freedesktop.FileManager1.ShowItems); where no file
//                         manager answers, its folder opened with the desktop's
//                         default program
//   LockSettingsOpener    the desktop's screen-lock settings: KDE's
//                         kcm_screenlocker under KDE, else GNOME's privacy panel
//
//   XdgMailComposer mail;
//   if (!mail.compose({"support@orvanta.org"}, subject, logFile)) reveal.reveal(logFile);
//
// None waits for the other program. User-interface thread only, once a
// QApplication exists.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/desktop_handoff.h"

namespace orvanta {

class XdgMailComposer final : public MailComposer {
public:
    bool compose(const std::vector<std::string>& recipients, const std::string& subject,
                 const std::filesystem::path& attachment) override;
};

class FileManagerReveal final : public FileReveal {
public:
    void reveal(const std::filesystem::path& file) override;
};

class LockSettingsOpener final : public SettingsPaneOpener {
public:
    bool openLockScreenSettings() override;
};

}  // namespace orvanta
