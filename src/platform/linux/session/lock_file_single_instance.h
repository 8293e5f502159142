// The single-instance place as a lock file: where there is no session bus,
// the first Orvanta holds an flock on "<bundle id>.lock" in $XDG_RUNTIME_DIR.
//
// The folder belongs to the user alone and is emptied at logout, and the lock
// goes with the process however it ends, so a crashed Orvanta never blocks the
// next start. The file is opened without following a link and without
// blocking, and only a regular file of this user counts; anything else in its
// place is reported, not used. A second start learns only that the place is
// taken: a lock file cannot carry the request for the panel.
//
//   LockFileSingleInstance instance(runtimeDir, "org.orvanta.Orvanta");
//   if (instance.claim() == InstanceClaim::second) return 0;
#pragma once

#include <filesystem>
#include <string>

#include "platform/session/single_instance.h"

namespace orvanta {

class LockFileSingleInstance final : public SingleInstance {
public:
    LockFileSingleInstance(std::filesystem::path runtimeDir, const std::string& bundleIdentifier);
    ~LockFileSingleInstance() override;
    LockFileSingleInstance(const LockFileSingleInstance&) = delete;
    LockFileSingleInstance& operator=(const LockFileSingleInstance&) = delete;

    const std::filesystem::path& lockFile() const { return lockFile_; }

    // Always throws: the running Orvanta cannot be reached through the file.
    // Nothing can ask through a lock file; the handler is never called.
    void setShowPanelHandler(std::function<void()> handler) override;

private:
    InstanceClaim doClaim() override;
    void doAskToShowPanel() override;

    std::filesystem::path lockFile_;
    int fd_ = -1;
};

}  // namespace orvanta
