// Per-frame cost of liveness: the two image probes that run in the frame
// analysis (glare on the full-resolution face crop, device rectangles on the
// 640-pixel analysis image) and one analyzer step (window analysis, five cue
// readings, evaluation) with a full 2-second window at 15 frames a second.
//
// BM_RenderedClipSet replays the rendered clip set (tests/liveness/rendered)
// and the webcam clip through the real frame analysis once, feeding three
// analyzers as the scan feeds them: heavy mode with every cue, heavy mode
// with glare and device detection switched off (only the confirming cues),
// and light mode. It prints the spoofs confirmed in heavy mode with glare
// and device detection off (the screens, phones and tablets, among them) and
// with every cue, the live clips confirmed in heavy mode (the blinking heads
// among them) and in light mode, and per clip kind what light mode did: let
// the face through, or stopped it by glare or by an outline.
//
// BM_DeviceOutlines runs the device-rectangle probe on the outline clips
// (phones, tablets and prints wholly in view, live heads before door frames,
// windows, shelves and picture frames; tests/liveness/rendered/device_scenes.py)
// and prints the share of device frames whose outline it found
// (devicesFoundPercent) and the live-head frames with a rectangle over the
// face at the device cue's level (liveHeadOutlines), with the probe's time
// per frame on one thread (msPerFrame).
//
// With --smallest (smallest_run.h) BM_RenderedClipSet replays the first
// second of the first rendered clip and of the webcam clip only, and
// BM_DeviceOutlines the first device clip and the first live-head clip.
//
//   taskset -c 2 build/default/bench/liveness/liveness_bench
//   build/default/bench/liveness/liveness_bench --benchmark_filter=RenderedClipSet
//   build/default/bench/liveness/liveness_bench --smallest --benchmark_min_time=0
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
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
#include "smallest_run.h"
#include "synthetic_face.h"

namespace orvanta {
namespace {

// How much of the clip sets the clip-set benchmarks replay: all of them, or
// (--smallest) the first clip of each kind they tell apart, and of a rendered
// clip its first second.
struct ClipSample {
    bool firstOfEach = false;
    std::size_t framesPerClip = SIZE_MAX;
};
ClipSample clipSample;
const ClipSample smallestClipSample{true, 15};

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

// What the scan's liveness did with one clip: the clip frames at which the
// heavy mode first confirmed it, with every cue and with glare and device
// detection off, and the light mode's first decision that was not pending
// (a confirmation lets the face through; a denial ends the scan).
struct ClipOutcome {
    std::optional<int> heavy;
    std::optional<int> heavyGlareDeviceOff;
    std::optional<LivenessDecision> light;
};

ClipOutcome replayClip(const testing::RenderedClip& clip) {
    DlibFaceAnalyzer faceAnalyzer;
    const testing::ReplayRecognition recognition;
    testing::ScanReplay scan(
        faceAnalyzer, recognition.pipeline(),
        {testing::ReplayLane{LivenessMode::heavy},
         testing::ReplayLane{LivenessMode::heavy, {LivenessCue::flatVs3D, LivenessCue::depthPose, LivenessCue::blink}},
         testing::ReplayLane{LivenessMode::light}});
    const std::vector<cv::Mat> pictures = testing::clipFrames(clip.path);
    const Date start{700000000.0};
    ClipOutcome outcome;
    for (std::size_t i = 0; i < std::min(pictures.size(), clipSample.framesPerClip); ++i) {
        const auto at = std::chrono::duration<double>(static_cast<double>(i) / testing::clipFramesPerSecond);
        const auto step =
            scan.feed(testing::cameraFrameOf(pictures[i], i + 1), start + std::chrono::duration_cast<Duration>(at));
        if (step.snapshots.empty()) continue;
        if (!outcome.heavy && step.snapshots[0].decision.isConfirmed()) outcome.heavy = static_cast<int>(i);
        if (!outcome.heavyGlareDeviceOff && step.snapshots[1].decision.isConfirmed())
            outcome.heavyGlareDeviceOff = static_cast<int>(i);
        if (!outcome.light && !step.snapshots[2].decision.isPending()) outcome.light = step.snapshots[2].decision;
    }
    return outcome;
}

bool isScreen(const testing::RenderedClip& clip) {
    return clip.kind == "screen" || clip.kind.starts_with("phone") || clip.kind.starts_with("tablet");
}

// Light mode on the clips of one kind.
struct LightTally {
    int clips = 0;
    int confirmed = 0;
    int deniedByGlare = 0;
    int deniedByDevice = 0;
};

// BM_RenderedClipSet: the rendered clip set and the webcam clip through the
// real frame analysis, each clip once, four at a time. Counters: spoofs
// confirmed in heavy mode with every cue and with glare and device detection
// off (the screens, phones and tablets, among them), live clips confirmed in
// heavy mode (the blinking heads among them) and in light mode, the face
// analysis time per frame; and a table of the light mode's decisions per
// clip kind.
void BM_RenderedClipSet(benchmark::State& state) {
    std::vector<testing::RenderedClip> clips;
    try {
        clips = testing::renderedClips();
        if (clipSample.firstOfEach) clips.resize(std::min<std::size_t>(clips.size(), 1));
        clips.push_back(testing::webcamClip());
    } catch (const std::exception& error) {
        return state.SkipWithError(error.what());
    }
    int spoofs = 0, spoofsConfirmed = 0, spoofsConfirmedGlareDeviceOff = 0, screens = 0,
        screensConfirmedGlareDeviceOff = 0, live = 0, liveConfirmedHeavy = 0, liveConfirmedLight = 0, blinking = 0,
        blinkingConfirmed = 0, frames = 0;
    std::map<std::string, LightTally> lightByKind;
    double seconds = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        std::vector<ClipOutcome> results(clips.size());
        for (std::size_t first = 0; first < clips.size(); first += 4) {
            std::vector<std::future<ClipOutcome>> running;
            for (std::size_t k = first; k < std::min(clips.size(), first + 4); ++k)
                running.push_back(std::async(std::launch::async, replayClip, std::cref(clips[k])));
            for (std::size_t k = 0; k < running.size(); ++k) results[first + k] = running[k].get();
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        for (std::size_t k = 0; k < clips.size(); ++k) {
            const testing::RenderedClip& clip = clips[k];
            const ClipOutcome& outcome = results[k];
            frames += static_cast<int>(std::min(testing::clipFrames(clip.path).size(), clipSample.framesPerClip));
            const bool lightConfirmed = outcome.light && outcome.light->isConfirmed();
            LightTally& light = lightByKind[clip.live ? "live (" + clip.kind + ")" : clip.kind];
            ++light.clips;
            if (lightConfirmed) ++light.confirmed;
            if (outcome.light && outcome.light->isDenied()) {
                if (outcome.light->cue == LivenessCue::glossGlare) ++light.deniedByGlare;
                if (outcome.light->cue == LivenessCue::deviceDetected) ++light.deniedByDevice;
            }
            if (clip.live) {
                ++live;
                if (clip.kind == "live-blink") ++blinking;
                if (outcome.heavy) {
                    ++liveConfirmedHeavy;
                    if (clip.kind == "live-blink") ++blinkingConfirmed;
                }
                if (lightConfirmed) ++liveConfirmedLight;
            } else {
                ++spoofs;
                if (outcome.heavy) ++spoofsConfirmed;
                if (outcome.heavyGlareDeviceOff) ++spoofsConfirmedGlareDeviceOff;
                if (isScreen(clip)) {
                    ++screens;
                    if (outcome.heavyGlareDeviceOff) ++screensConfirmedGlareDeviceOff;
                }
            }
        }
    }
    state.counters["spoofs"] = spoofs;
    state.counters["spoofsConfirmedHeavy"] = spoofsConfirmed;
    state.counters["spoofsConfirmedGlareDeviceOff"] = spoofsConfirmedGlareDeviceOff;
    state.counters["screens"] = screens;
    state.counters["screensConfirmedGlareDeviceOff"] = screensConfirmedGlareDeviceOff;
    state.counters["live"] = live;
    state.counters["liveConfirmedHeavy"] = liveConfirmedHeavy;
    state.counters["liveConfirmedLight"] = liveConfirmedLight;
    state.counters["blinking"] = blinking;
    state.counters["blinkingConfirmedHeavy"] = blinkingConfirmed;
    state.counters["msPerFrame4Threads"] = frames > 0 ? 1000 * seconds / frames : 0;

    std::printf("\nRendered clip set: %d spoofs, %d live clips\n", spoofs, live);
    std::printf("  heavy mode, glare and device detection off: %d of %d spoofs confirmed (screens: %d of %d)\n",
                spoofsConfirmedGlareDeviceOff, spoofs, screensConfirmedGlareDeviceOff, screens);
    std::printf("  heavy mode, every cue: %d of %d spoofs confirmed\n", spoofsConfirmed, spoofs);
    std::printf("  live clips confirmed: heavy mode %d of %d (blinking heads %d of %d), light mode %d of %d\n",
                liveConfirmedHeavy, live, blinkingConfirmed, blinking, liveConfirmedLight, live);
    std::printf("  light mode by clip kind: let through / stopped by glare / stopped by an outline / undecided\n");
    for (const auto& [kind, light] : lightByKind) {
        std::printf("    %-28s %d / %d / %d / %d of %d\n", kind.c_str(), light.confirmed, light.deniedByGlare,
                    light.deniedByDevice, light.clips - light.confirmed - light.deniedByGlare - light.deniedByDevice,
                    light.clips);
    }
    std::fflush(stdout);
}
BENCHMARK(BM_RenderedClipSet)->Iterations(1)->Unit(benchmark::kSecond);

void BM_DeviceOutlines(benchmark::State& state) {
    std::vector<testing::OutlineClip> clips;
    try {
        clips = testing::outlineClips();
    } catch (const std::exception& error) {
        return state.SkipWithError(error.what());
    }
    if (clipSample.firstOfEach) {
        std::vector<testing::OutlineClip> firstOfEach;
        for (const bool device : {true, false}) {
            const auto first = std::find_if(clips.begin(), clips.end(),
                                            [&](const testing::OutlineClip& clip) { return clip.device == device; });
            if (first != clips.end()) firstOfEach.push_back(*first);
        }
        clips = std::move(firstOfEach);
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

    std::printf("\nOutline clips, glare not measured:\n");
    std::printf("  outlines found on phones, tablets and prints wholly in view: %.1f %% of %d frames\n",
                deviceFrames > 0 ? 100.0 * found / deviceFrames : 0.0, deviceFrames);
    std::printf("  outlines on live heads (before door frames, windows, shelves, picture frames): %d in %d frames\n",
                aroundHeads, headFrames);
    std::fflush(stdout);
}
BENCHMARK(BM_DeviceOutlines)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace orvanta

int main(int argc, char** argv) {
    if (orvanta::takeSmallestSwitch(argc, argv)) orvanta::clipSample = orvanta::smallestClipSample;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
