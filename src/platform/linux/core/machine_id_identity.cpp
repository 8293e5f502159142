// MachineIdIdentity: reads the machine ID file each time it is asked.
#include "platform/linux/core/machine_id_identity.h"

#include "platform/core/file_system.h"
#include "platform/linux/core/posix_files.h"

namespace orvanta {

namespace {

// Far more than an ID takes; anything larger is not a machine ID file.
constexpr std::size_t maxFileBytes = 4096;

}  // namespace

std::optional<std::string> MachineIdIdentity::machineIdentity() const {
    Bytes content;
    try {
        // The ID is 33 bytes; the file may be a link (some systems keep it under /var/lib/dbus).
        content = posix::readWholeFile(file_, maxFileBytes, posix::Links::follow);
    } catch (const FileSystemError&) {
        return std::nullopt;
    }
    std::string text(content.begin(), content.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) {
        text.pop_back();
    }
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace orvanta
