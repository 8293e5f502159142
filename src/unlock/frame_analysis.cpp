// analyzeFrame: detection, choice and recognition of the face, then the
// liveness features and the brightness of the frame.
#include "unlock/frame_analysis.h"

#include "landmarks/landmark_geometry.h"
#include "liveness/device_rectangle_detector.h"
#include "liveness/eye_appearance.h"
#include "liveness/glare_sample.h"
#include "recognition/detected_face.h"
#include "runtime/executor.h"

namespace orvanta {

namespace {

// Runs one of the steps after recognition, whose answer is an optional: a step
// that fails leaves its field absent, and the rest of the frame is analysed.
template <typename Step>
auto absentIfFailed(Step&& step) -> decltype(step()) {
    // Every exception is swallowed; the nullopt converts to the step's own optional return type.
    try {
        return step();
    } catch (...) {
        return std::nullopt;
    }
}

// The nose's sideways offset from the midpoint between the eyes, in eye distances.
std::optional<double> noseOffsetRatio(const FaceLandmarks& landmarks, cv::Size2d imageSize,
                                      std::optional<double> interocularDistance) {
    // The negated comparison also rejects NaN along with zero and negative distances, so the
    // division below never uses them.
    if (!interocularDistance || !(*interocularDistance > 0)) return std::nullopt;
    const auto left =
        LandmarkGeometry::eyeCentre(landmarks, FaceLandmarkFeature::leftPupil, FaceLandmarkFeature::leftEye, imageSize);
    const auto right = LandmarkGeometry::eyeCentre(landmarks, FaceLandmarkFeature::rightPupil,
                                                   FaceLandmarkFeature::rightEye, imageSize);
    if (!left || !right) return std::nullopt;
    const auto nose = LandmarkGeometry::featureCentroid(landmarks, FaceLandmarkFeature::nose, imageSize);
    if (!nose) return std::nullopt;
    // Eyes at x 100 and 160 with distance 60 and the nose at x 139 give (139 − 130) / 60 = 0.15.
    return (nose->x - (left->x + right->x) / 2) / *interocularDistance;
}

std::optional<double> regionAspectRatio(const FaceLandmarks& landmarks, FaceLandmarkFeature feature,
                                        cv::Size2d imageSize) {
    const FaceLandmarkRegion* region = landmarks.region(feature);
    // A face without that region gives no ratio instead of failing.
    if (region == nullptr) return std::nullopt;
    return LandmarkGeometry::aspectRatio(*region, imageSize);
}

}  // namespace

PixelRect glareCropRect(const PixelRect& faceBox) {
    // Standardizing first keeps a box with negative width or height from shrinking instead of
    // growing; a 100 × 80 box at (200, 100) becomes 130 × 104 at (185, 88).
    const PixelRect box = faceBox.standardized();
    const double dx = glareCropMargin * box.width;
    const double dy = glareCropMargin * box.height;
    return {box.x - dx, box.y - dy, box.width + 2 * dx, box.height + 2 * dy};
}

FrameAnalysis analyzeFrame(const CameraFrame& frame, const std::optional<NormalizedRect>& trackedBox,
                           const FaceRecognitionPipeline& pipeline, FaceAnalyzer& analyzer,
                           const std::function<Date()>& wallNow) {
    const Image& image = frame.image();

    std::vector<DetectedFace> faces;
    try {
        // Any failure of detection ends the frame as noFace, with no features measured.
        faces = DetectedFace::detect(image, analyzer);
    } catch (...) {
        return FrameAnalysis::noFace();  // a failed detection counts as a frame without a face
    }
    // The choice takes the tracked box into account, so the scan keeps following one face across
    // frames.
    const std::optional<DetectedFace> face = FaceRecognitionPipeline::primaryFace(faces, trackedBox);
    if (!face) return FrameAnalysis::noFace();

    std::optional<FaceRecognitionResult> result;
    try {
        // A recognition failure still reports the chosen face's box, so the scan can keep tracking
        // it.
        result = pipeline.recognize(*face, image);
    } catch (...) {
        return FrameAnalysis::faceUnusable(face->normalizedBoundingBox);  // not aligned, or not embedded
    }

    const PixelRect box = face->boundingBox;
    // The crop is taken from the frame's native image; without it the glare below stays absent.
    const std::optional<Image> crop = absentIfFailed([&] { return frame.cropNative(glareCropRect(box)); });
    std::optional<FrameLuma::Sample> luma = absentIfFailed([&] { return FrameLuma::sample(image, box); });
    LivenessFrame liveness;
    // The clock is read once, stamping all of this frame's liveness features with one instant.
    liveness.timestamp = wallNow();
    liveness.deviceOverlapFraction =
        absentIfFailed([&] { return DeviceRectangleDetector::detect(image, box, analyzer).overlapFraction; });
    if (crop) liveness.glare = absentIfFailed([&] { return GlareSample::measure(*crop); });

    // Yaw is kept for every recognized face; the landmark features below are filled only when the
    // face has landmarks.
    liveness.yaw = face->yaw;
    if (face->landmarks) {
        const FaceLandmarks& landmarks = *face->landmarks;
        const cv::Size2d imageSize = face->imageSize;
        liveness.landmarks = LandmarkGeometry::extractLandmarkPoints(landmarks, imageSize);
        // The distance is set before noseOffsetRatio, which reads it from the liveness frame.
        liveness.interocularDistance = LandmarkGeometry::interocularDistance(landmarks, imageSize);
        liveness.leftEyeAspectRatio = regionAspectRatio(landmarks, FaceLandmarkFeature::leftEye, imageSize);
        liveness.rightEyeAspectRatio = regionAspectRatio(landmarks, FaceLandmarkFeature::rightEye, imageSize);
        // The eye patches read liveness.landmarks, so they must come after the points are
        // extracted.
        liveness.leftEyePatch =
            absentIfFailed([&] { return EyeAppearance::patch(image, liveness.landmarks, LandmarkRegion::leftEye); });
        liveness.rightEyePatch =
            absentIfFailed([&] { return EyeAppearance::patch(image, liveness.landmarks, LandmarkRegion::rightEye); });
        liveness.noseOffsetRatio = noseOffsetRatio(landmarks, imageSize, liveness.interocularDistance);
        // Landmarks count as reliable only when recognition aligned the face with the five-point
        // tier.
        liveness.hasReliableLandmarks = result->alignmentTier == AlignmentTier::fivePoint;
    }

    // Recognition has returned here without throwing, so result holds a value and is moved into
    // the Recognized case with the features.
    return FrameAnalysis::recognized({std::move(*result), std::move(liveness), luma});
}

FrameAnalysisFunction frameAnalysisOn(std::shared_ptr<const FaceRecognitionPipeline> pipeline,
                                      FaceAnalyzer& analyzer) {
    // The closure shares ownership of the pipeline but keeps only a pointer to the analyzer.
    return [pipeline = std::move(pipeline), faceAnalyzer = &analyzer](const CameraFrame& frame,
                                                                      const std::optional<NormalizedRect>& trackedBox) {
        // Each call reads the main executor's wall clock anew for the liveness timestamp.
        return analyzeFrame(frame, trackedBox, *pipeline, *faceAnalyzer, [] { return mainExecutor().wallNow(); });
    };
}

}  // namespace orvanta
