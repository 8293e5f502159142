// The scan loop's view of the coordinator that runs it: the scan generation,
// the camera's newest frame, the match threshold, the places the loop writes
// its similarity, outcome line and status, the session's lock state and the
// typing step. The loop and
// its per-frame state reach the coordinator only through this.
//
//   class ScanHost final : public ScanLoopHost { ... };   // the coordinator's
//   runScanLoop(std::make_shared<ScanHost>(coordinator), setup, deadline, unlock, generation);
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "camera/camera_frame.h"
#include "runtime/task.h"

namespace orvanta {

// What the loop reads from and writes to the coordinator that runs it.
class ScanLoopHost {
public:
    virtual ~ScanLoopHost() = default;

    // The coordinator's scan generation now; compared after every analysis.
    virtual std::int64_t scanGeneration() const = 0;
    // The camera's newest frame, if any.
    virtual std::optional<CameraFrame> currentFrame() const = 0;
    // The threshold of the match rule, read anew for every match test.
    virtual float effectiveMatchThreshold() const = 0;
    // The best centroid similarity of the running scan (absent: nothing ranked).
    virtual void setScanLatestSimilarity(std::optional<float> similarity) = 0;
    // The English outcome line of the scan.
    virtual void setLastOutcome(std::optional<std::string> outcome) = 0;
    // The Korean status text of the flow.
    virtual void setStatusMessage(std::string message) = 0;
    // Whether the session's screen is locked now (an unlock scan ends when it
    // is not); asked before every look at the camera.
    virtual bool sessionScreenIsLocked() const = 0;
    // Types the stored password for the scan of `generation`; answers whether
    // it was typed.
    virtual Task<bool> injectPassword(std::int64_t generation) = 0;
};

}  // namespace orvanta
