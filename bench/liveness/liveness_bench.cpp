// Per-frame cost of liveness: the two image probes that run in the frame
// analysis (glare on the full-resolution face crop, device rectangles on the
// 640-pixel analysis image) and one analyzer step (window analysis, five cue
// readings, evaluation) with a full 2-second window at 15 frames a second.
//
// BM_RenderedClipSet replays the rendered clip set (tests/liveness/rendered)
// and the webcam clip through the real frame analysis and two heavy-mode
// analyzers as the scan feeds them, once: one with every cue, one with glare
// and device detection switched off (only the confirming cues). It reports
// spoofs confirmed / spoofs for each, the screens (phones and tablets) among
// the spoofs confirmed with glare and device detection off, live clips
// confirmed / live clips (and the blinking ones among them) and the median
// clip frame at which the live clips were confirmed (-1 when none was), with
// the face analysis time per frame.
//
// BM_DeviceOutlines runs the device-rectangle probe on the outline clips
// (phones, tablets and prints wholly in view, live heads before door frames,
// windows, shelves and picture frames; tests/liveness/rendered/device_scenes.py)
// and reports the share of device frames whose outline it found
// (devicesFoundPercent), the live-head frames with a rectangle over the face
// at the device cue's level (liveHeadOutlines) and the probe's time per frame
// on one thread (msPerFrame).
//
//   taskset -c 2 build/default/bench/liveness/liveness_bench
//   build/default/bench/liveness/liveness_bench --benchmark_filter=RenderedClipSet
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "device_outline_replay.h"
#include "liveness/device_rectangle_detector.h"
#include "liveness/geometry_liveness_result.h"
#include "liveness/glare_sample.h"
#include "liveness/liveness_analyzer.h"
#include "platform/linux/vision/dlib_face_analyzer.h"
#include "rendered_clips.h"
#include "scan_replay.h"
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

// The clip frames at which the heavy mode first confirmed the clip, if it
// did: with every cue, and with glare and device detection off.
struct Confirmations {
    std::optional<int> everyCue;
    std::optional<int> confirmingCuesOnly;
};

Confirmations firstConfirmations(const testing::RenderedClip& clip) {
    DlibFaceAnalyzer faceAnalyzer;
    const testing::ReplayRecognition recognition;
    testing::ScanReplay scan(
        faceAnalyzer, recognition.pipeline(),
        {testing::ReplayLane{LivenessMode::heavy},
         testing::ReplayLane{LivenessMode::heavy, {LivenessCue::flatVs3D, LivenessCue::depthPose, LivenessCue::blink}}});
    const std::vector<cv::Mat> pictures = testing::clipFrames(clip.path);
    const Date start{700000000.0};
    Confirmations result;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto at = std::chrono::duration<double>(static_cast<double>(i) / testing::clipFramesPerSecond);
        const auto step =
            scan.feed(testing::cameraFrameOf(pictures[i], i + 1), start + std::chrono::duration_cast<Duration>(at));
        if (step.snapshots.empty()) continue;
        if (!result.everyCue && step.snapshots[0].decision.isConfirmed()) result.everyCue = static_cast<int>(i);
        if (!result.confirmingCuesOnly && step.snapshots[1].decision.isConfirmed())
            result.confirmingCuesOnly = static_cast<int>(i);
    }
    return result;
}

bool isScreen(const testing::RenderedClip& clip) {
    return clip.kind == "screen" || clip.kind.starts_with("phone") || clip.kind.starts_with("tablet");
}

void BM_RenderedClipSet(benchmark::State& state) {
    std::vector<testing::RenderedClip> clips;
    try {
        clips = testing::renderedClips();
        clips.push_back(testing::webcamClip());
    } catch (const std::exception& error) {
        return state.SkipWithError(error.what());
    }
    int spoofs = 0, spoofsConfirmed = 0, spoofsConfirmedGlareDeviceOff = 0, screens = 0,
        screensConfirmedGlareDeviceOff = 0, live = 0, liveConfirmed = 0, blinking = 0, blinkingConfirmed = 0, frames = 0;
    std::vector<int> liveFrames;
    double seconds = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        // Four clips at a time, each with its own detector.
        std::vector<Confirmations> results(clips.size());
        for (std::size_t first = 0; first < clips.size(); first += 4) {
            std::vector<std::future<Confirmations>> running;
            for (std::size_t k = first; k < std::min(clips.size(), first + 4); ++k)
                running.push_back(std::async(std::launch::async, firstConfirmations, std::cref(clips[k])));
            for (std::size_t k = 0; k < running.size(); ++k) results[first + k] = running[k].get();
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        for (std::size_t k = 0; k < clips.size(); ++k) {
            frames += static_cast<int>(testing::clipFrames(clips[k].path).size());
            if (clips[k].live) {
                ++live;
                if (clips[k].kind == "live-blink") ++blinking;
                if (results[k].everyCue) {
                    ++liveConfirmed;
                    if (clips[k].kind == "live-blink") ++blinkingConfirmed;
                    liveFrames.push_back(*results[k].everyCue);
                }
            } else {
                ++spoofs;
                if (results[k].everyCue) ++spoofsConfirmed;
                if (results[k].confirmingCuesOnly) ++spoofsConfirmedGlareDeviceOff;
                if (isScreen(clips[k])) {
                    ++screens;
                    if (results[k].confirmingCuesOnly) ++screensConfirmedGlareDeviceOff;
                }
            }
        }
    }
    std::sort(liveFrames.begin(), liveFrames.end());
    const double median = liveFrames.empty() ? -1
                          : liveFrames.size() % 2 == 1
                              ? liveFrames[liveFrames.size() / 2]
                              : (liveFrames[liveFrames.size() / 2 - 1] + liveFrames[liveFrames.size() / 2]) / 2.0;
    state.counters["spoofsConfirmed"] = spoofsConfirmed;
    state.counters["spoofs"] = spoofs;
    state.counters["spoofsConfirmedGlareDeviceOff"] = spoofsConfirmedGlareDeviceOff;
    state.counters["screensConfirmedGlareDeviceOff"] = screensConfirmedGlareDeviceOff;
    state.counters["screens"] = screens;
    state.counters["liveConfirmed"] = liveConfirmed;
    state.counters["live"] = live;
    state.counters["blinkingConfirmed"] = blinkingConfirmed;
    state.counters["blinking"] = blinking;
    state.counters["medianConfirmFrame"] = median;
    state.counters["msPerFrame4Threads"] = frames > 0 ? 1000 * seconds / frames : 0;
}
BENCHMARK(BM_RenderedClipSet)->Iterations(1)->Unit(benchmark::kSecond);

void BM_DeviceOutlines(benchmark::State& state) {
    std::vector<testing::OutlineClip> clips;
    try {
        clips = testing::outlineClips();
    } catch (const std::exception& error) {
        return state.SkipWithError(error.what());
    }
    cv::setNumThreads(1);
    DlibFaceAnalyzer analyzer;
    int deviceFrames = 0, found = 0, headFrames = 0, aroundHeads = 0;
    double seconds = 0;
    for (auto _ : state) {
        for (const testing::OutlineClip& clip : clips) {
            const testing::OutlineTally tally = testing::measureOutlines(clip, analyzer);
            seconds += tally.seconds;
            if (clip.device) {
                deviceFrames += tally.frames;
                found += tally.found;
            } else {
                headFrames += tally.frames;
                aroundHeads += tally.aroundFace;
            }
        }
    }
    state.counters["deviceFrames"] = deviceFrames;
    state.counters["devicesFoundPercent"] = deviceFrames > 0 ? 100.0 * found / deviceFrames : 0;
    state.counters["liveHeadFrames"] = headFrames;
    state.counters["liveHeadOutlines"] = aroundHeads;
    state.counters["msPerFrame"] = deviceFrames + headFrames > 0 ? 1000 * seconds / (deviceFrames + headFrames) : 0;
}
BENCHMARK(BM_DeviceOutlines)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace orvanta
