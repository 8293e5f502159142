// The face-analysis seam: finds faces in a still image and describes them.
//
// Face detection (recognition/detected_face.h) works in two steps, as a vision
// framework would: first the face rectangles with their head angles, then, only
// when there are faces, the capture quality and the 2-D landmarks of exactly
// those rectangles. Results of the second step match the rectangles by index;
// a backend may return fewer entries than rectangles, and the faces beyond get
// none.
//
// Coordinates follow the vision framework: rectangles and landmarks are
// normalised to the image with the origin at the BOTTOM-left (NormalizedRect
// and NormalizedPoint of platform/imaging/image_coordinates.h, which also
// converts them to top-left pixels).
//
// Head angles, in radians, with these signs (checked against the enrollment's
// head-turn ring and the liveness depth-pose cue):
//   yaw   > 0 when the face turns towards the image's right edge (+x): the nose
//           moves right of the midpoint between the eyes. In an unmirrored camera
//           picture that is the person turning to their own left.
//   pitch > 0 when the face tilts down: the nose moves down (+y, top-left image
//           coordinates) against the eyes.
//   roll  > 0 when the face leans clockwise as the image shows it: the top of
//           the head moves towards +x.
// The head-turn ring maps (yaw, pitch) below the baseline to (+x, +y) on the
// ring, which a mirrored preview shows as turning towards the screen's right and
// looking up; the depth-pose cue expects the nose offset to rise with tan(yaw).
//
// Both calls may run on any thread, also at the same time; they block until done.
//
//   FaceAnalyzer& analyzer = platformServices().faceAnalyzer();   // or one passed in
//   std::vector<FaceRectangle> faces = analyzer.detectFaceRectangles(frame);   // FaceAnalysisError
//   if (!faces.empty()) {
//       FaceDetails details = analyzer.analyzeFaces(frame, faces);
//       ...details.captureQualities[i], details.landmarks[i]...
//   }
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/imaging/image.h"
#include "platform/imaging/image_coordinates.h"
#include "platform/vision/face_landmarks.h"
#include "platform/vision/rectangle_detection.h"

namespace orvanta {

// A failed analysis request; what() says why.
class FaceAnalysisError : public std::runtime_error {
public:
    explicit FaceAnalysisError(const std::string& description) : std::runtime_error(description) {}
};

// What a backend learned while finding a rectangle and may reuse when asked
// about it again (for example the landmark fit it made to measure the head
// angles). Opaque to everyone else.
class FaceAnalysisState {
public:
    virtual ~FaceAnalysisState() = default;
};

// One face found by detectFaceRectangles.
struct FaceRectangle {
    NormalizedRect normalizedBox;
    std::optional<float> yaw;
    std::optional<float> roll;
    std::optional<float> pitch;
    // Set by the backend that found the face; may be empty.
    std::shared_ptr<const FaceAnalysisState> backendState;
};

// The answer of analyzeFaces, by rectangle index; either list may be shorter
// than the rectangles.
struct FaceDetails {
    std::vector<float> captureQualities;  // 0…1, higher is better for recognition
    // Null where the analysis gave an observation without landmarks.
    std::vector<std::shared_ptr<const FaceLandmarks>> landmarks;
};

class FaceAnalyzer {
public:
    virtual ~FaceAnalyzer() = default;

    // The faces in `image`, possibly none. Throws FaceAnalysisError when the
    // request fails.
    virtual std::vector<FaceRectangle> detectFaceRectangles(const Image& image) = 0;

    // Capture quality and landmarks for `faces` (found in `image`), matched by
    // index. Throws FaceAnalysisError when the request fails.
    virtual FaceDetails analyzeFaces(const Image& image, const std::vector<FaceRectangle>& faces) = 0;

    // Device-shaped rectangles in `image` that satisfy `request`, most
    // confident first (platform/vision/rectangle_detection.h). Throws FaceAnalysisError
    // when the request fails; this default, for backends without rectangle
    // detection, always does.
    virtual std::vector<DetectedRectangle> detectRectangles(const Image& image, const RectangleDetectionRequest& request);
};

}  // namespace orvanta
