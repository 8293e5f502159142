// What one camera frame costs the face step: finding the faces with their
// head angles, their quality and landmarks, choosing one and aligning it to
// 112 × 112, on a 640 × 360 frame with one face (kphotoalbum's webcam clip,
// scaled up and framed the way a laptop camera frames its user).
//
//   taskset -c 2 build/default/bench/vision/vision_bench
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "platform/linux/vision/dlib_face_analyzer.h"
#include "recognition/detected_face.h"
#include "recognition/face_alignment.h"
#include "recognition/face_choice.h"

namespace orvanta {
namespace {

Image benchmarkFrame() {
    static const Image frame = [] {
        const std::string clip = std::string(ORVANTA_SOURCE_DIR) +
                                 "/.cache/fixtures/kphotoalbum/usr/share/kphotoalbum/demo/movie.avi";
        cv::VideoCapture capture(clip);
        cv::Mat bgr;
        for (int i = 0; i <= 20; ++i)
            if (!capture.read(bgr)) throw std::runtime_error("cannot read " + clip + "; run scripts/setup");
        cv::Mat scaled, framed;
        cv::resize(bgr, scaled, {480, 360}, 0, 0, cv::INTER_CUBIC);
        cv::copyMakeBorder(scaled, framed, 0, 0, 80, 80, cv::BORDER_REPLICATE);
        return Image::fromBgr(framed);
    }();
    return frame;
}

DlibFaceAnalyzer& analyzer() {
    static DlibFaceAnalyzer shared;
    static const bool warm = [] {  // loads the landmark model outside the timings
        if (DetectedFace::detect(benchmarkFrame(), shared).size() != 1) throw std::runtime_error("no face in the frame");
        return true;
    }();
    (void)warm;
    return shared;
}

void faceStep(benchmark::State& state) {
    const Image frame = benchmarkFrame();
    DlibFaceAnalyzer& faces = analyzer();
    for (auto _ : state) {
        const auto detected = DetectedFace::detect(frame, faces);
        const auto face = FaceChoice::primaryFace(detected, std::nullopt);
        auto aligned = alignFace(*face, frame);
        benchmark::DoNotOptimize(aligned);
    }
}

void detectFaceRectangles(benchmark::State& state) {
    const Image frame = benchmarkFrame();
    DlibFaceAnalyzer& faces = analyzer();
    for (auto _ : state) benchmark::DoNotOptimize(faces.detectFaceRectangles(frame));
}

void analyzeFaces(benchmark::State& state) {
    const Image frame = benchmarkFrame();
    DlibFaceAnalyzer& faces = analyzer();
    const auto rectangles = faces.detectFaceRectangles(frame);
    for (auto _ : state) benchmark::DoNotOptimize(faces.analyzeFaces(frame, rectangles));
}

void alignOnly(benchmark::State& state) {
    const Image frame = benchmarkFrame();
    const auto face = DetectedFace::detect(frame, analyzer()).at(0);
    for (auto _ : state) benchmark::DoNotOptimize(alignFace(face, frame));
}

BENCHMARK(faceStep)->Name("detect+landmarks+align/640x360")->Unit(benchmark::kMillisecond)
    ->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(detectFaceRectangles)->Name("rectangles+pose/640x360")->Unit(benchmark::kMillisecond)
    ->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(analyzeFaces)->Name("quality+landmarks/640x360")->Unit(benchmark::kMillisecond)
    ->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(alignOnly)->Name("align/640x360")->Unit(benchmark::kMillisecond)
    ->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace orvanta
