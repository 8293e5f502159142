// Per-frame cost of liveness: the two image probes that run in the frame
// analysis (glare on the full-resolution face crop, device rectangles on the
// 640-pixel analysis image) and one analyzer step (window analysis, five cue
// readings, evaluation) with a full 2-second window at 15 frames a second.
//
//   taskset -c 2 build/default/bench/liveness/liveness_bench
#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "liveness/device_rectangle_detector.h"
#include "liveness/geometry_liveness_result.h"
#include "liveness/glare_sample.h"
#include "liveness/liveness_analyzer.h"
#include "platform/linux/vision/dlib_face_analyzer.h"
#include "synthetic_face.h"

namespace orvanta {
namespace {

const char* const groupPhoto = "/usr/share/doc/libdlib19.1/examples/faces/2008_002506.jpg";
const char* const facePhoto = "/usr/share/doc/libdlib19.1/examples/johns/John_Simm/000288_00470387.jpg";

Image loadScaled(const char* path, cv::Size size) {
    cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    if (bgr.empty()) return Image();
    cv::Mat scaled, bgra;
    cv::resize(bgr, scaled, size, 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(scaled, bgra, cv::COLOR_BGR2BGRA);
    return Image::fromMat(bgra);
}

// A face box of 160 pixels in the 640-pixel analysis image, grown by 15 % a
// side and cut from the 1280 x 720 camera frame: about 416 pixels square.
void BM_GlareMeasureFaceCrop(benchmark::State& state) {
    const Image crop = loadScaled(facePhoto, {416, 416});
    if (crop.isEmpty()) return state.SkipWithError("missing face photo");
    for (auto _ : state) benchmark::DoNotOptimize(GlareSample::measure(crop));
}
BENCHMARK(BM_GlareMeasureFaceCrop)->Unit(benchmark::kMicrosecond);

void BM_DeviceRectanglesAnalysisImage(benchmark::State& state) {
    const Image frame = loadScaled(groupPhoto, {640, 480});
    if (frame.isEmpty()) return state.SkipWithError("missing photo");
    const PixelRect face{260, 140, 140, 160};
    DlibFaceAnalyzer analyzer;  // rectangle detection loads no model
    for (auto _ : state) benchmark::DoNotOptimize(DeviceRectangleDetector::detect(frame, face, analyzer));
}
BENCHMARK(BM_DeviceRectanglesAnalysisImage)->Unit(benchmark::kMicrosecond);

// Frames of a turning head, re-stamped so that the window always holds 2 s.
std::vector<LivenessFrame> headTrack() {
    std::mt19937 rng(1);
    testing::TrackSpec spec;
    spec.seconds = 20;
    return testing::makeTrack(spec, rng);
}

void BM_AnalyzerIngestFullWindow(benchmark::State& state) {
    const std::vector<LivenessFrame> track = headTrack();
    LivenessAnalyzer analyzer(2.0);
    analyzer.modeProvider = [] { return LivenessMode::heavy; };
    std::size_t i = 0;
    const Date start = track.front().timestamp;
    auto next = [&] {
        LivenessFrame f = track[i % track.size()];
        f.timestamp = start + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(i / 15.0));
        ++i;
        return f;
    };
    for (int k = 0; k < 31; ++k) analyzer.ingest(next());
    for (auto _ : state) benchmark::DoNotOptimize(analyzer.ingest(next()));
    state.counters["windowFrames"] = static_cast<double>(analyzer.frames().size());
    state.counters["pairs"] = analyzer.lastGeometry().pairsAnalyzed;
}
BENCHMARK(BM_AnalyzerIngestFullWindow)->Unit(benchmark::kMicrosecond);

void BM_GeometryAnalyzeFullWindow(benchmark::State& state) {
    const std::vector<LivenessFrame> track = headTrack();
    const std::vector<LivenessFrame> window(track.begin(), track.begin() + 31);
    const GeometryLivenessConfig config = LivenessAnalyzer::geometryConfig();
    for (auto _ : state) benchmark::DoNotOptimize(GeometryLivenessResult::analyze(window, config));
}
BENCHMARK(BM_GeometryAnalyzeFullWindow)->Unit(benchmark::kMicrosecond);

void BM_EvaluatorStep(benchmark::State& state) {
    LivenessEvaluator evaluator;
    const std::map<LivenessCue, CueReading> readings = {{LivenessCue::glossGlare, {0.01f, 1.0f}},
                                                        {LivenessCue::flatVs3D, {0.3f, 0.5f}}};
    for (auto _ : state) benchmark::DoNotOptimize(evaluator.evaluate(readings));
}
BENCHMARK(BM_EvaluatorStep);

}  // namespace
}  // namespace orvanta
