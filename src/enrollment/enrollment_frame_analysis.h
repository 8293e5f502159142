// What the enrollment learns from one camera frame: the largest face, its
// pose and, while scanning, its embedding. Built on a background thread and
// handed back to the user-interface thread as a plain value.
#pragma once

#include <optional>

#include "enrollment/face_measure.h"
#include "recognition/detected_face.h"
#include "recognition/face_recognition_result.h"

namespace orvanta {

struct EnrollmentFrameAnalysis {
    // The largest face; nothing when detection failed or found no face.
    std::optional<DetectedFace> face;
    // The face's yaw and pitch; nothing when it lacks either angle.
    std::optional<FaceMeasure> pose;
    // The aligned face's embedding; only when asked for and the face qualified.
    std::optional<FaceRecognitionResult> recognition;
};

}  // namespace orvanta
