// Face analysis on dlib's HOG detector and 68-point shape predictor.
#include "platform/linux/vision/dlib_face_analyzer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/imaging.h"
#include "platform/linux/vision/capture_quality.h"
#include "platform/linux/vision/face_landmark_layout.h"
#include "platform/linux/vision/head_pose.h"
#include "platform/linux/vision/opencv_rectangle_detector.h"

namespace orvanta {

namespace {

// Images with a shorter long edge are doubled before detection.
constexpr int minimumDetectionEdge = 320;

// The second look at an image in which no face was found at its own size
// searches for faces of 40 to 60 pixels, 60 being the smallest width the first
// look finds reliably. It keeps the detector's window of 10 × 10 HOG cells but
// makes the cells 5 pixels instead of 8, so that the window spans 50 pixels of
// the image itself: the same reach as enlarging the image 1.6 times, with 2.5
// times fewer pixels to work through. Scores in the smaller window run lower
// (the pixel gradients span more of the face than the detector was made for),
// so a face counts from a threshold this much below the detector's own. On
// dlib's and kphotoalbum's photos that finds the faces the enlarged image
// found, and no others.
constexpr unsigned long smallFaceCellSize = 5;
constexpr double smallFaceThresholdAdjustment = -0.2;
// Landmarks of a face narrower than the first look finds reliably are fitted
// on the image enlarged this much, so that the face spans 64 pixels or more.
constexpr double smallFaceFitScale = 1.6;

using ShapePredictor = dlib::shape_predictor;
using FaceDetector = dlib::frontal_face_detector;

// The detector for the second look: only the frontal filter of the five (a
// user looks at the screen), one level instead of a pyramid, and its window
// shrunk with the cells so that it keeps the filter's 10 × 10 cells.
FaceDetector smallFaceDetector(const FaceDetector& full) {
    const auto& scanner = full.get_scanner();
    dlib::scan_fhog_pyramid<dlib::pyramid_down<6>> oneLevel;
    oneLevel.copy_configuration(scanner);
    oneLevel.set_max_pyramid_levels(1);
    oneLevel.set_cell_size(smallFaceCellSize);
    oneLevel.set_detection_window_size(scanner.get_detection_window_width() * smallFaceCellSize / scanner.get_cell_size(),
                                       scanner.get_detection_window_height() * smallFaceCellSize / scanner.get_cell_size());
    if (oneLevel.get_num_dimensions() != scanner.get_num_dimensions())
        throw FaceAnalysisError("the small-face detector does not match the face detector's filter");
    return FaceDetector(oneLevel, full.get_overlap_tester(), full.get_w(0));
}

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
        if (std::max(gray.cols, gray.rows) < minimumDetectionEdge) enlarge(2);
    }

    // The same pixels enlarged by `factor` more.
    DetectionImage enlarged(double factor) const {
        DetectionImage copy = *this;
        copy.enlarge(factor);
        return copy;
    }

    // Whether detection at this scale misses faces as narrow as `box` (pixels
    // of the analysed image), so that the enlarged look is the one to fit.
    bool missesFacesOf(const PixelRect& box) const { return scale == 1 && box.width < minimumReliableWidth; }

    static constexpr double minimumReliableWidth = 60;

private:
    void enlarge(double factor) {
        cv::resize(gray, gray, {}, factor, factor, cv::INTER_LINEAR);
        scale *= factor;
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

// Objects for one caller at a time: made on demand, kept for the next caller.
template <class T>
class Pool {
public:
    class Lease {
    public:
        explicit Lease(Pool& pool) : pool_(pool), item_(pool.take()) {}
        ~Lease() { pool_.give(std::move(item_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        T* operator->() { return item_.get(); }
        T& operator*() { return *item_; }

    private:
        Pool& pool_;
        std::unique_ptr<T> item_;
    };

private:
    std::unique_ptr<T> take() {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                std::unique_ptr<T> item = std::move(idle_.back());
                idle_.pop_back();
                return item;
            }
        }
        return std::make_unique<T>();
    }
    void give(std::unique_ptr<T> item) {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(item));
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<T>> idle_;
};

}  // namespace

struct DlibFaceAnalyzer::Impl {
    Impl(std::string path, SmallFaceSearch search) : shapePredictorPath(std::move(path)), smallFaceSearch(search) {}

    // The detectors of one caller; detection changes a detector's state.
    struct Detectors {
        FaceDetector full = dlib::get_frontal_face_detector();
        FaceDetector smallFaces = smallFaceDetector(full);
    };

    // The faces in `detection`, and the image to fit their landmarks on, in
    // whose pixels their rectangles are: `detection` itself, or, when it shows
    // none and is not enlarged already, its enlargement for small faces.
    std::pair<std::vector<dlib::rect_detection>, DetectionImage> findFaces(DetectionImage detection) {
        std::vector<dlib::rect_detection> found;
        Pool<Detectors>::Lease detectors(detectorPool);
        detectors->full(dlib::cv_image<unsigned char>(detection.gray), found);
        if (!found.empty() || detection.scale != 1 || smallFaceSearch == SmallFaceSearch::off)
            return {std::move(found), std::move(detection)};
        const dlib::cv_image<unsigned char> pixels(detection.gray);
        detectors->smallFaces(pixels, found, smallFaceThresholdAdjustment);
        if (found.empty()) return {std::move(found), std::move(detection)};
        DetectionImage enlarged = detection.enlarged(smallFaceFitScale);
        for (dlib::rect_detection& face : found) {
            // Confidence above the second look's threshold, as the first look's is above its own.
            face.detection_confidence -= smallFaceThresholdAdjustment;
            face.rect = dlibRectangle(continuousBox(face.rect, detection.scale), enlarged.scale);
        }
        return {std::move(found), std::move(enlarged)};
    }

    std::string shapePredictorPath;
    SmallFaceSearch smallFaceSearch;
    Pool<Detectors> detectorPool;
    Pool<RectangleDetectionScratch> rectangleScratchPool;
};

DlibFaceAnalyzer::DlibFaceAnalyzer(std::string shapePredictorPath, SmallFaceSearch smallFaceSearch)
    : impl_(std::make_unique<Impl>(std::move(shapePredictorPath), smallFaceSearch)) {}

DlibFaceAnalyzer::~DlibFaceAnalyzer() = default;

std::vector<FaceRectangle> DlibFaceAnalyzer::detectFaceRectangles(const Image& image) {
    if (image.isEmpty()) return {};
    const auto [found, detection] = impl_->findFaces(DetectionImage(image));
    if (found.empty()) return {};

    const auto predictor = sharedShapePredictor(impl_->shapePredictorPath);
    const dlib::cv_image<unsigned char> view(detection.gray);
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
    std::optional<DetectionImage> enlarged;   // and for small ones among them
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
        if (detection->missesFacesOf(box) && !enlarged) enlarged.emplace(detection->enlarged(smallFaceFitScale));
        const DetectionImage& pixels = detection->missesFacesOf(box) ? *enlarged : *detection;
        const auto predictor = sharedShapePredictor(impl_->shapePredictorPath);
        const dlib::cv_image<unsigned char> view(pixels.gray);
        const Ibug68Points points = fitLandmarks(*predictor, view, dlibRectangle(box, pixels.scale), pixels.scale);
        details.captureQualities.push_back(captureQuality(
            {std::nullopt, faceSharpness(pixels.gray, detectionPixels(box, pixels.scale)), box.width}));
        details.landmarks.push_back(std::make_shared<const FaceLandmarks>(landmarksFromIbug68(points, imageSize)));
    }
    return details;
}

std::vector<DetectedRectangle> DlibFaceAnalyzer::detectRectangles(const Image& image,
                                                                  const RectangleDetectionRequest& request) {
    Pool<RectangleDetectionScratch>::Lease scratch(impl_->rectangleScratchPool);
    try {
        return detectRectanglesWithOpenCv(image, request, *scratch);
    } catch (const cv::Exception& e) {
        throw FaceAnalysisError(std::string("rectangle detection failed: ") + e.what());
    }
}

}  // namespace orvanta
