// Writes the 68 landmark points that the real face analyzer finds on the
// largest face of each photo given to a JSON file, so that the clip renderer
// can give that face its depth.
//
//   photo_landmarks landmarks.json a.jpg b.jpg
//   {"photos": [{"path": "a.jpg", "width": 150, "height": 150, "points": [[x, y], ...]}, ...]}
#include <exception>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "platform/linux/vision/dlib_face_analyzer.h"
#include "platform/linux/vision/face_landmark_layout.h"
#include "recognition/detected_face.h"
#include "recognition/face_choice.h"

namespace {

using namespace orvanta;

// The 68 points in layout order, back from the named features: the layout
// fills every index from exactly one feature.
std::vector<PixelPoint> ibugPoints(const FaceLandmarks& landmarks, cv::Size2d size) {
    struct Part {
        FaceLandmarkFeature feature;
        int first;
    };
    const Part parts[] = {{FaceLandmarkFeature::faceContour, 0}, {FaceLandmarkFeature::rightEyebrow, 17},
                          {FaceLandmarkFeature::leftEyebrow, 22}, {FaceLandmarkFeature::noseCrest, 27},
                          {FaceLandmarkFeature::nose, 31},        {FaceLandmarkFeature::rightEye, 36},
                          {FaceLandmarkFeature::leftEye, 42},     {FaceLandmarkFeature::outerLips, 48},
                          {FaceLandmarkFeature::innerLips, 60}};
    std::vector<PixelPoint> points(ibugPointCount);
    for (const Part& part : parts) {
        const FaceLandmarkRegion* region = landmarks.region(part.feature);
        if (region == nullptr) return {};
        int index = part.first;
        for (const NormalizedPoint& p : region->normalizedPoints()) points[static_cast<std::size_t>(index++)] = toPixels(p, size);
    }
    return points;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: photo_landmarks OUTPUT.json PHOTO...\n";
        return 2;
    }
    try {
        DlibFaceAnalyzer analyzer;
        std::ostringstream json;
        json << std::fixed << std::setprecision(2) << "{\"photos\": [";
        for (int i = 2; i < argc; ++i) {
            const cv::Mat bgr = cv::imread(argv[i], cv::IMREAD_COLOR);
            if (bgr.empty()) throw std::runtime_error(std::string("cannot read ") + argv[i]);
            const Image image = Image::fromBgr(bgr);
            const auto face = FaceChoice::largestFace(DetectedFace::detect(image, analyzer));
            if (!face || !face->landmarks) throw std::runtime_error(std::string("no face with landmarks in ") + argv[i]);
            const auto points = ibugPoints(*face->landmarks, face->imageSize);
            if (points.empty()) throw std::runtime_error(std::string("incomplete landmarks in ") + argv[i]);
            json << (i > 2 ? "," : "") << "\n  {\"path\": \"" << argv[i] << "\", \"width\": " << image.width()
                 << ", \"height\": " << image.height() << ", \"points\": [";
            for (std::size_t k = 0; k < points.size(); ++k)
                json << (k > 0 ? ", " : "") << "[" << points[k].x << ", " << points[k].y << "]";
            json << "]}";
        }
        json << "\n]}\n";
        std::ofstream out(argv[1]);
        out << json.str();
        if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "photo_landmarks: " << error.what() << "\n";
        return 1;
    }
}
