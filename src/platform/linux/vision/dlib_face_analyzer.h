// Face analysis on dlib: the HOG frontal face detector, the 68-point shape
// predictor of libdlib-data, head angles from solvePnP and a capture quality.
//
// Images whose long edge is under 320 pixels are doubled before detection, so
// faces down to about 40 pixels are found (the detector's window is 80). A
// larger image in which no face is found at its own size gets a second look
// for frontal faces of 40 to 60 pixels (a user a metre or more from the
// camera): one scan at the image's own size with HOG cells of 5 pixels instead
// of 8, whose landmarks are then fitted on the image enlarged 1.6 times.
// Frames that show a larger face cost no more than before; the others pay for
// the second look, about a fifth of the first.
//
// The shape predictor (some 100 MB in memory, about a second to load) is
// loaded on first use, once per process, and shared; detectors come from a
// small pool, so any number of threads may analyse at once. The landmark fit
// made to measure the head angles is handed to analyzeFaces through the
// rectangle, so a frame is fitted once.
//
//   DlibFaceAnalyzer analyzer;                     // loads nothing yet
//   services.setFaceAnalyzer(analyzer);
//   auto faces = DetectedFace::detect(frame);      // FaceAnalysisError if the model is missing
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vision/face_analyzer.h"

namespace orvanta {

class DlibFaceAnalyzer final : public FaceAnalyzer {
public:
    static constexpr const char* defaultShapePredictorPath = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";

    // Whether an image without faces at its own size is searched again for
    // small ones; off only to measure what the search costs and finds.
    enum class SmallFaceSearch { on, off };

    explicit DlibFaceAnalyzer(std::string shapePredictorPath = defaultShapePredictorPath,
                              SmallFaceSearch smallFaceSearch = SmallFaceSearch::on);
    ~DlibFaceAnalyzer() override;
    DlibFaceAnalyzer(const DlibFaceAnalyzer&) = delete;
    DlibFaceAnalyzer& operator=(const DlibFaceAnalyzer&) = delete;

    std::vector<FaceRectangle> detectFaceRectangles(const Image& image) override;
    FaceDetails analyzeFaces(const Image& image, const std::vector<FaceRectangle>& faces) override;
    // OpenCV contours (opencv_rectangle_detector.h), with working buffers kept
    // for the next call.
    std::vector<DetectedRectangle> detectRectangles(const Image& image, const RectangleDetectionRequest& request) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta
