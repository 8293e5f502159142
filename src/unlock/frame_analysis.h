// What the unlock scan learns from one camera frame: which face it follows,
// whether that face could be recognized, the frame's liveness features and the
// brightness of face and background.
//
// The scan loop hands one frame at a time to analyzeFrame on a background
// thread and makes every decision itself from the FrameAnalysis it gets back;
// the analysis reads only its arguments and changes nothing.
//
//   FrameAnalysis analysis = analyzeFrame(frame, trackedBox, *pipeline, analyzer, wallNow);
//   if (analysis.isNoFace()) ...
//   else if (const auto* unusable = analysis.faceUnusable()) trackedBox = unusable->normalizedBoundingBox;
//   else if (const auto* recognized = analysis.recognized()) ingest(recognized->livenessFrame);
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "camera/camera_frame.h"
#include "liveness/liveness_frame.h"
#include "platform/imaging/image_coordinates.h"
#include "platform/vision/face_analyzer.h"
#include "recognition/face_recognition_pipeline.h"
#include "recognition/face_recognition_result.h"
#include "runtime/clock.h"
#include "unlock/frame_luma.h"

namespace orvanta {

// The result of analysing one frame: a face that could not be recognized, a
// recognized face with the frame's features, or no face.
class FrameAnalysis {
public:
    // A face was chosen but recognizing it failed.
    struct FaceUnusable {
        // The face's box as face analysis gave it (normalised, origin bottom left).
        NormalizedRect normalizedBoundingBox;
    };
    // The chosen face was recognized.
    struct Recognized {
        FaceRecognitionResult result;
        LivenessFrame livenessFrame;
        // Absent when the brightness could not be measured.
        std::optional<FrameLuma::Sample> luma;
    };
    // Detection failed or no face qualified.
    struct NoFace {};

    using Case = std::variant<FaceUnusable, Recognized, NoFace>;

    static FrameAnalysis faceUnusable(NormalizedRect box) { return FrameAnalysis(FaceUnusable{box}); }
    static FrameAnalysis recognized(Recognized value) { return FrameAnalysis(std::move(value)); }
    static FrameAnalysis noFace() { return FrameAnalysis(NoFace{}); }

    const Case& value() const { return value_; }
    // The payload of each case, or nullptr when the analysis is another case.
    const FaceUnusable* faceUnusable() const { return std::get_if<FaceUnusable>(&value_); }
    const Recognized* recognized() const { return std::get_if<Recognized>(&value_); }
    bool isNoFace() const { return std::holds_alternative<NoFace>(value_); }

private:
    explicit FrameAnalysis(Case value) : value_(std::move(value)) {}
    Case value_;
};

// How much the face box is grown on each side for the glare crop, as a share of its width and height.
inline constexpr double glareCropMargin = 0.15;

// The face box grown by 15 % of its width on the left and on the right and by
// 15 % of its height at the top and at the bottom, around the same centre.
PixelRect glareCropRect(const PixelRect& faceBox);

// Analyses `frame`: detects the faces of its image with `analyzer`, picks the
// one to follow (the tracked box, normalised, when there is one), recognizes it
// with `pipeline`, and fills the liveness frame (glare of the full-resolution
// crop, device rectangle, landmark ratios) stamped with `wallNow()`, and the
// brightness sample. Never fails: a failed detection or no qualifying face is
// noFace, any failure of recognition is faceUnusable, and a later step that
// fails or finds nothing only leaves its field absent (the full-size crop or
// the glare measure: the glare; the brightness sample: the luma; the device
// rectangle: its overlap; an eye's patch: that patch). Reads only its
// arguments; runs on any thread.
FrameAnalysis analyzeFrame(const CameraFrame& frame, const std::optional<NormalizedRect>& trackedBox,
                           const FaceRecognitionPipeline& pipeline, FaceAnalyzer& analyzer,
                           const std::function<Date()>& wallNow);

// Analyses one frame given the tracked box; safe to call off the user-interface thread.
using FrameAnalysisFunction = std::function<FrameAnalysis(const CameraFrame&, const std::optional<NormalizedRect>&)>;

// analyzeFrame on `pipeline` and `analyzer` with the main executor's wall
// clock, as the scan loop runs it. `analyzer` must outlive the function.
FrameAnalysisFunction frameAnalysisOn(std::shared_ptr<const FaceRecognitionPipeline> pipeline,
                                      FaceAnalyzer& analyzer);

}  // namespace orvanta
