// XdgAutostartLoginItem: the autostart entry's file, written, removed and read.
#include "platform/linux/core/xdg_autostart_login_item.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "platform/core/file_system.h"
#include "platform/linux/core/desktop_entry.h"
#include "platform/linux/core/posix_files.h"
#include "runtime/scoped_blocking_call.h"

namespace orvanta {

namespace {

// The entry written here is a few hundred bytes; a larger file is not ours to read whole.
constexpr std::size_t maxEntryBytes = 64 * 1024;

// execValueFor may throw UnrepresentablePath for a program path the Exec line cannot carry;
// registerItem turns that into a LoginItemError.
std::string entryText(const std::filesystem::path& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Orvanta\n"
           "Exec=" + DesktopEntry::execValueFor(program) + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(std::optional<std::filesystem::path> autostartDirectory,
                                             const std::string& bundleIdentifier, std::filesystem::path program)
    : program_(std::move(program)) {
    // Example: folder ~/.config/autostart and identifier org.orvanta.Orvanta give
    // ~/.config/autostart/org.orvanta.Orvanta.desktop.
    if (autostartDirectory) file_ = *autostartDirectory / (bundleIdentifier + ".desktop");
}

void XdgAutostartLoginItem::registerItem() {
    // Checked first, so nothing is created on disk when there is no folder.
    if (!file_) throw LoginItemError("no autostart folder: the user has no home folder");
    std::string text;
    try {
        text = entryText(program_);
    } catch (const DesktopEntry::UnrepresentablePath& error) {
        throw LoginItemError(error.what());
    }
    const auto folder = file_->parent_path();
    // The folder is made before the write, so a missing autostart folder is not an error.
    if (!posix::makeDirectories(folder)) throw LoginItemError("cannot create the folder " + folder.string());
    try {
        // The login-item seam is not a blocking one (a small file, written at
        // once), but the flush to disk is: it is marked here.
        ScopedBlockingCall blocking("autostart entry: atomic write (fsync)");
        posix::writeFileAtomically(*file_,
                                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    } catch (const FileSystemError& error) {
        throw LoginItemError(error.what());
    }
}

void XdgAutostartLoginItem::unregisterItem() {
    if (!file_) return;
    // ENOENT means the file is already gone; ENOTDIR means part of the folder path is not a
    // folder, so the file cannot exist. Both count as removed.
    if (::unlink(file_->c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
        throw LoginItemError(posix::describeFailure("cannot remove", *file_, errno));
    }
}

LoginItemStatus XdgAutostartLoginItem::status() const {
    if (!file_) return LoginItemStatus::notRegistered;
    std::optional<Bytes> content;
    try {
        // At most maxEntryBytes are read, following links. A read error counts the same as a
        // missing file.
        content = posix::readFileIfPresent(*file_, maxEntryBytes, posix::Links::follow);
    } catch (const FileSystemError&) {
        return LoginItemStatus::notRegistered;  // the desktop cannot read it either
    }
    if (!content) return LoginItemStatus::notRegistered;
    const std::string_view text(reinterpret_cast<const char*>(content->data()), content->size());

    // The switches the desktop's settings write are honoured before the Exec line is looked at.
    if (DesktopEntry::isTrue(DesktopEntry::value(text, "Hidden")) ||
        DesktopEntry::isFalse(DesktopEntry::value(text, "X-GNOME-Autostart-enabled"))) {
        return LoginItemStatus::notRegistered;
    }
    const auto exec = DesktopEntry::value(text, "Exec");
    const auto program = exec ? DesktopEntry::programOfExec(*exec) : std::nullopt;
    if (!program || program->empty()) return LoginItemStatus::notRegistered;
    // A bare program name is left to the PATH lookup at login and is not checked. A path with a
    // slash is checked on disk, and a relative one resolves against this process's current folder.
    if (program->find('/') != std::string::npos) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(*program, ec) || ::access(program->c_str(), X_OK) != 0) {
            return LoginItemStatus::notFound;
        }
    }
    return LoginItemStatus::enabled;
}

}  // namespace orvanta
