// Whether Orvanta may use the camera, as the camera manager last learned it.
#pragma once

namespace orvanta {

enum class CameraPermission {
    notDetermined,
    granted,
    denied,
};

}  // namespace orvanta
