// The unlock scan's liveness path on recorded frames, through the real face analyzer.
#include "scan_replay.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "landmarks/landmark_geometry.h"
#include "liveness/device_rectangle_detector.h"
#include "liveness/glare_sample.h"
#include "platform/capture/pixel_buffer.h"
#include "recognition/face_alignment.h"
#include "recognition/face_choice.h"

namespace orvanta::testing {

namespace {

// The face box grown by 15 % of its size on every side.
PixelRect grownBox(const PixelRect& box) {
    return {box.x - 0.15 * box.width, box.y - 0.15 * box.height, box.width * 1.3, box.height * 1.3};
}

std::optional<double> regionAspectRatio(const FaceLandmarks& landmarks, FaceLandmarkFeature feature, cv::Size2d size) {
    const FaceLandmarkRegion* region = landmarks.region(feature);
    if (region == nullptr) return std::nullopt;
    return LandmarkGeometry::aspectRatio(*region, size);
}

// (nose centroid x − eye midpoint x) / interocular distance, eye points pupil first.
std::optional<double> noseOffsetRatio(const FaceLandmarks& landmarks, std::optional<double> interocular,
                                      cv::Size2d size) {
    if (!interocular || !(*interocular > 0)) return std::nullopt;
    const auto left = LandmarkGeometry::eyeCentre(landmarks, FaceLandmarkFeature::leftPupil, FaceLandmarkFeature::leftEye, size);
    const auto right =
        LandmarkGeometry::eyeCentre(landmarks, FaceLandmarkFeature::rightPupil, FaceLandmarkFeature::rightEye, size);
    const auto nose = LandmarkGeometry::featureCentroid(landmarks, FaceLandmarkFeature::nose, size);
    if (!left || !right || !nose) return std::nullopt;
    return (nose->x - (left->x + right->x) / 2) / *interocular;
}

}  // namespace

LivenessFrame livenessFrameOf(const DetectedFace& face, const CameraFrame& frame, bool fivePointAligned,
                              FaceAnalyzer& analyzer, Date timestamp) {
    LivenessFrame record;
    record.timestamp = timestamp;
    record.yaw = face.yaw;
    record.deviceOverlapFraction = DeviceRectangleDetector::detect(frame.image(), face.boundingBox, analyzer).overlapFraction;
    if (const std::optional<Image> crop = frame.cropNative(grownBox(face.boundingBox))) {
        record.glare = GlareSample::measure(*crop);
    }
    if (face.landmarks) {
        const FaceLandmarks& landmarks = *face.landmarks;
        const cv::Size2d size = face.imageSize;
        record.landmarks = LandmarkGeometry::extractLandmarkPoints(landmarks, size);
        record.interocularDistance = LandmarkGeometry::interocularDistance(landmarks, size);
        record.leftEyeAspectRatio = regionAspectRatio(landmarks, FaceLandmarkFeature::leftEye, size);
        record.rightEyeAspectRatio = regionAspectRatio(landmarks, FaceLandmarkFeature::rightEye, size);
        record.noseOffsetRatio = noseOffsetRatio(landmarks, record.interocularDistance, size);
        record.hasReliableLandmarks = fivePointAligned;
    }
    return record;
}

ScanFrameAnalysis analyzeScanFrame(const CameraFrame& frame, const std::optional<NormalizedRect>& trackedBox,
                                   FaceAnalyzer& analyzer, Date timestamp) {
    ScanFrameAnalysis analysis;
    std::vector<DetectedFace> faces;
    try {
        faces = DetectedFace::detect(frame.image(), analyzer);
    } catch (const FaceAnalysisError&) {
        return analysis;
    }
    std::optional<DetectedFace> face = FaceChoice::primaryFace(faces, trackedBox);
    if (!face) return analysis;
    analysis.box = face->normalizedBoundingBox;
    const std::optional<AlignedFace> aligned = alignFace(*face, frame.image());
    if (!aligned) {
        analysis.kind = ScanFrameAnalysis::Kind::faceUnusable;
        analysis.face = std::move(face);
        return analysis;
    }
    analysis.kind = ScanFrameAnalysis::Kind::recognized;
    analysis.livenessFrame = livenessFrameOf(*face, frame, aligned->tier == AlignmentTier::fivePoint, analyzer, timestamp);
    analysis.face = std::move(face);
    return analysis;
}

bool faceTrackJumped(const NormalizedRect& previous, const NormalizedRect& current) {
    const NormalizedPoint a = previous.centre(), b = current.centre();
    const double distance = std::hypot(b.x - a.x, b.y - a.y);
    const double width = previous.width <= 0.0001 ? 0.0001 : previous.width;
    return distance > 0.25 || current.width / width > 1.6 || current.width / width < 0.6;
}

CameraFrame cameraFrameOf(const cv::Mat& picture, std::uint64_t id) {
    cv::Mat bgra;
    if (picture.channels() == 4) {
        bgra = picture.clone();
    } else {
        cv::cvtColor(picture, bgra, cv::COLOR_BGR2BGRA);
    }
    auto native = std::make_shared<MatPixelBuffer>(bgra, PixelFormat::bgra32);
    return CameraFrame(id, Image::fromMat(bgra), std::move(native), ContinuousInstant{});
}

ScanReplay::ScanReplay(FaceAnalyzer& analyzer, const std::vector<ReplayLane>& lanes) : faceAnalyzer_(analyzer) {
    for (const ReplayLane& lane : lanes) {
        auto liveness = std::make_unique<LivenessAnalyzer>(2.0);
        liveness->modeProvider = [mode = lane.mode] { return mode; };
        liveness->enabledCuesProvider = [cues = lane.enabledCues] { return cues; };
        analyzers_.push_back(std::move(liveness));
    }
}

void ScanReplay::resetLiveness(const char* why, Step& step) {
    for (auto& liveness : analyzers_) liveness->reset();
    step.reset = why;
}

ScanReplay::Step ScanReplay::feed(const CameraFrame& frame, Date timestamp) {
    Step step;
    ScanFrameAnalysis analysis = analyzeScanFrame(frame, trackedBox_, faceAnalyzer_, timestamp);
    step.kind = analysis.kind;
    if (analysis.kind == ScanFrameAnalysis::Kind::noFace) {
        ++missedFrames_;
        if (missedFrames_ == 4 && trackedBox_) {
            resetLiveness("face lost", step);
            trackedBox_.reset();
        }
        return step;
    }
    if (trackedBox_ && faceTrackJumped(*trackedBox_, analysis.box)) resetLiveness("face track jumped", step);
    trackedBox_ = analysis.box;
    missedFrames_ = 0;
    if (analysis.kind == ScanFrameAnalysis::Kind::faceUnusable) return step;

    step.livenessFrame = analysis.livenessFrame;
    if (!analysis.livenessFrame.glare) return step;  // the crop failed: the frame is skipped
    for (auto& liveness : analyzers_) step.snapshots.push_back(liveness->ingest(analysis.livenessFrame));
    return step;
}

}  // namespace orvanta::testing
