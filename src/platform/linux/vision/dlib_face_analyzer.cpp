// Face analysis on dlib's HOG detector and 68-point shape predictor.
#include "platform/linux/vision/dlib_face_analyzer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/imaging.h"
#include "platform/linux/vision/capture_quality.h"
#include "platform/linux/vision/face_landmark_layout.h"
#include "platform/linux/vision/head_pose.h"

namespace orvanta {

namespace {

// Images with a shorter long edge are doubled before detection.
constexpr int minimumDetectionEdge = 320;

using ShapePredictor = dlib::shape_predictor;
using FaceDetector = dlib::frontal_face_detector;

// The shape predictor of `path`, loaded once per process on first use.
std::shared_ptr<const ShapePredictor> sharedShapePredictor(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const ShapePredictor>> loaded;
    std::lock_guard lock(mutex);
    if (auto found = loaded.find(path); found != loaded.end()) return found->second;
    auto predictor = std::make_shared<ShapePredictor>();
    try {
        dlib::deserialize(path) >> *predictor;
    } catch (const std::exception& error) {
        throw FaceAnalysisError("the face landmark model could not be loaded from " + path + ": " + error.what());
    }
    loaded.emplace(path, predictor);
    return predictor;
}

// The grey pixels that detection and landmarks run on, and their scale
// against the analysed image.
struct DetectionImage {
    cv::Mat gray;
    double scale = 1;

    explicit DetectionImage(const Image& image) : gray(grayscalePixels(image)) {
        if (std::max(gray.cols, gray.rows) < minimumDetectionEdge) {
            cv::resize(gray, gray, {}, 2, 2, cv::INTER_LINEAR);
            scale = 2;
        }
    }
};

// A landmark fit and quality measured while detecting, kept for analyzeFaces.
class DlibFaceFit final : public FaceAnalysisState {
public:
    DlibFaceFit(cv::Mat pixels, NormalizedRect normalizedBox, Ibug68Points points, float quality)
        : pixels_(std::move(pixels)), normalizedBox_(normalizedBox), points_(points), quality_(quality) {}

    // Whether this fit was made for `box` in the very pixels of `image`. The
    // fit holds a reference on those pixels, so their address cannot be reused
    // by another image while it lives.
    bool fits(const Image& image, const NormalizedRect& box) const {
        return pixels_.data == image.mat().data && pixels_.size == image.mat().size && normalizedBox_ == box;
    }
    const Ibug68Points& points() const { return points_; }
    float quality() const { return quality_; }

private:
    cv::Mat pixels_;
    NormalizedRect normalizedBox_;
    Ibug68Points points_;
    float quality_;
};

// dlib rectangles hold whole pixels with inclusive edges; `scale` is the
// detection image's size over the analysed image's.
PixelRect continuousBox(const dlib::rectangle& r, double scale) {
    return {r.left() / scale, r.top() / scale, (r.right() + 1 - r.left()) / scale, (r.bottom() + 1 - r.top()) / scale};
}

dlib::rectangle dlibRectangle(const PixelRect& box, double scale) {
    const auto left = std::lround(box.x * scale), top = std::lround(box.y * scale);
    const auto right = std::lround((box.x + box.width) * scale) - 1;
    const auto bottom = std::lround((box.y + box.height) * scale) - 1;
    return {left, top, std::max(left, right), std::max(top, bottom)};
}

Ibug68Points fitLandmarks(const ShapePredictor& predictor, const dlib::cv_image<unsigned char>& view,
                          const dlib::rectangle& box, double scale) {
    const dlib::full_object_detection shape = predictor(view, box);
    Ibug68Points points;
    for (std::size_t i = 0; i < points.size() && i < shape.num_parts(); ++i)
        points[i] = PixelPoint{(shape.part(i).x() + 0.5) / scale, (shape.part(i).y() + 0.5) / scale};
    return points;
}

// The face box in the detection image's pixels, for the OpenCV sharpness measure.
cv::Rect2d detectionPixels(const PixelRect& box, double scale) {
    return {box.x * scale, box.y * scale, box.width * scale, box.height * scale};
}

bool isUsableBox(const PixelRect& box) {
    return std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) && std::isfinite(box.height) &&
           box.width > 0 && box.height > 0;
}

}  // namespace

struct DlibFaceAnalyzer::Impl {
    explicit Impl(std::string path) : shapePredictorPath(std::move(path)) {}

    // A detector for the caller alone; detection changes a detector's state.
    class Lease {
    public:
        explicit Lease(Impl& owner) : owner_(owner) {
            {
                std::lock_guard lock(owner_.poolMutex);
                if (!owner_.idleDetectors.empty()) {
                    detector_ = std::move(owner_.idleDetectors.back());
                    owner_.idleDetectors.pop_back();
                }
            }
            if (!detector_) detector_ = std::make_unique<FaceDetector>(dlib::get_frontal_face_detector());
        }
        ~Lease() {
            std::lock_guard lock(owner_.poolMutex);
            owner_.idleDetectors.push_back(std::move(detector_));
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        FaceDetector& operator*() { return *detector_; }

    private:
        Impl& owner_;
        std::unique_ptr<FaceDetector> detector_;
    };

    std::string shapePredictorPath;
    std::mutex poolMutex;
    std::vector<std::unique_ptr<FaceDetector>> idleDetectors;
};

DlibFaceAnalyzer::DlibFaceAnalyzer(std::string shapePredictorPath)
    : impl_(std::make_unique<Impl>(std::move(shapePredictorPath))) {}

DlibFaceAnalyzer::~DlibFaceAnalyzer() = default;

std::vector<FaceRectangle> DlibFaceAnalyzer::detectFaceRectangles(const Image& image) {
    if (image.isEmpty()) return {};
    const DetectionImage detection(image);
    const dlib::cv_image<unsigned char> view(detection.gray);
    std::vector<dlib::rect_detection> found;
    {
        Impl::Lease detector(*impl_);
        (*detector)(view, found);
    }
    if (found.empty()) return {};

    const auto predictor = sharedShapePredictor(impl_->shapePredictorPath);
    const cv::Size2d imageSize(image.width(), image.height());
    std::vector<FaceRectangle> rectangles;
    for (const dlib::rect_detection& face : found) {
        const PixelRect box = continuousBox(face.rect, detection.scale);
        const Ibug68Points points = fitLandmarks(*predictor, view, face.rect, detection.scale);
        const float quality = captureQuality({face.detection_confidence,
                                              faceSharpness(detection.gray, detectionPixels(box, detection.scale)),
                                              box.width});

        FaceRectangle rectangle;
        rectangle.normalizedBox = toNormalized(box, imageSize);
        if (const auto pose = estimateHeadPose(points, imageSize)) {
            rectangle.yaw = static_cast<float>(pose->yaw);
            rectangle.pitch = static_cast<float>(pose->pitch);
            rectangle.roll = static_cast<float>(pose->roll);
        }
        rectangle.backendState = std::make_shared<DlibFaceFit>(image.mat(), rectangle.normalizedBox, points, quality);
        rectangles.push_back(std::move(rectangle));
    }
    return rectangles;
}

FaceDetails DlibFaceAnalyzer::analyzeFaces(const Image& image, const std::vector<FaceRectangle>& faces) {
    FaceDetails details;
    if (image.isEmpty() || faces.empty()) return details;
    const cv::Size2d imageSize(image.width(), image.height());
    std::optional<DetectionImage> detection;  // made only for rectangles found elsewhere
    for (const FaceRectangle& face : faces) {
        const auto* fit = dynamic_cast<const DlibFaceFit*>(face.backendState.get());
        if (fit != nullptr && fit->fits(image, face.normalizedBox)) {
            details.captureQualities.push_back(fit->quality());
            details.landmarks.push_back(std::make_shared<const FaceLandmarks>(landmarksFromIbug68(fit->points(), imageSize)));
            continue;
        }
        const PixelRect box = toPixels(face.normalizedBox, imageSize);
        if (!isUsableBox(box)) {
            details.captureQualities.push_back(0);
            details.landmarks.push_back(nullptr);
            continue;
        }
        if (!detection) detection.emplace(image);
        const auto predictor = sharedShapePredictor(impl_->shapePredictorPath);
        const dlib::cv_image<unsigned char> view(detection->gray);
        const Ibug68Points points = fitLandmarks(*predictor, view, dlibRectangle(box, detection->scale), detection->scale);
        details.captureQualities.push_back(captureQuality(
            {std::nullopt, faceSharpness(detection->gray, detectionPixels(box, detection->scale)), box.width}));
        details.landmarks.push_back(std::make_shared<const FaceLandmarks>(landmarksFromIbug68(points, imageSize)));
    }
    return details;
}

}  // namespace orvanta
