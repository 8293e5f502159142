// A camera, or anything else that can stand in for one, as the capture session sees it.
//
// The camera manager asks a CaptureSystem for the default device, reads its
// active format (the frame size it delivers and the frame-rate ranges that
// size supports) and, while holding the device's configuration lock, asks it
// not to deliver faster than a minimum frame duration:
//
//   if (CaptureDeviceConfigurationLock lock(*device); lock.isLocked())
//       device->setActiveVideoMinFrameDuration({1, 15});   // at most 15 frames a second
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvanta {

// Frames a second a format can be run at, from the lowest to the highest.
struct FrameRateRange {
    double minFrameRate = 0;
    double maxFrameRate = 0;

    bool operator==(const FrameRateRange&) const = default;
};

// A rational time: `value` / `timescale` seconds ({1, 15} is a fifteenth of a second).
struct FrameDuration {
    std::int64_t value = 0;
    std::int32_t timescale = 1;

    double seconds() const { return timescale == 0 ? 0.0 : static_cast<double>(value) / timescale; }
    bool operator==(const FrameDuration&) const = default;
};

// What the device delivers right now.
struct CaptureFormat {
    int width = 0;
    int height = 0;
    std::vector<FrameRateRange> frameRateRanges;  // in the device's own order
};

class CaptureDevice {
public:
    virtual ~CaptureDevice() = default;

    // Names the device for its users (a device node, a file).
    virtual std::string uniqueId() const = 0;
    virtual CaptureFormat activeFormat() const = 0;

    // Takes the device for configuration; false when another holder has it.
    virtual bool lockForConfiguration() = 0;
    virtual void unlockForConfiguration() = 0;
    // Frames come no closer together than `duration`. Only while locked.
    virtual void setActiveVideoMinFrameDuration(FrameDuration duration) = 0;
};

// Holds a device's configuration lock, when it could be taken, until it goes out of scope.
class CaptureDeviceConfigurationLock {
public:
    explicit CaptureDeviceConfigurationLock(CaptureDevice& device)
        : device_(device), locked_(device.lockForConfiguration()) {}
    ~CaptureDeviceConfigurationLock() {
        if (locked_) device_.unlockForConfiguration();
    }
    CaptureDeviceConfigurationLock(const CaptureDeviceConfigurationLock&) = delete;
    CaptureDeviceConfigurationLock& operator=(const CaptureDeviceConfigurationLock&) = delete;

    bool isLocked() const { return locked_; }

private:
    CaptureDevice& device_;
    bool locked_;
};

}  // namespace orvanta
