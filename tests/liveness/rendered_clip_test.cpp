// Liveness through the real frame analysis and face analyzer on the rendered
// clip set: flat prints waved in yaw or pitch or held still (some in dim
// light by a shaky hand), phones and tablets showing the face with moving
// reflections or a moving picture, the same faces given depth and turned or
// blinking, and a real webcam clip,
// replayed frame by frame the way the unlock scan feeds its analyzer (2-second
// window, resets when the face is lost or its track jumps). Loads the 100 MB
// landmark model once per clip: kept out of the sanitizer build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "liveness/liveness_analyzer.h"
#include "platform/linux/vision/dlib_face_analyzer.h"
#include "rendered_clips.h"
#include "support/param_test_names.h"
#include "scan_replay.h"

namespace orvanta {
namespace {

using testing::RenderedClip;
using testing::ReplayLane;
using testing::ScanReplay;

// The lanes every clip is replayed in: the heavy mode as the scan runs it,
// the heavy mode with only the confirming cues (what they let through when
// no glare or device rectangle gives a spoof away), and the light mode.
enum Lane { heavy, heavyConfirmingOnly, light };

std::vector<ReplayLane> lanes() {
    return {ReplayLane{LivenessMode::heavy},
            ReplayLane{LivenessMode::heavy, {LivenessCue::flatVs3D, LivenessCue::depthPose, LivenessCue::blink}},
            ReplayLane{LivenessMode::light}};
}

// What one lane decided over the clip.
struct LaneRecord {
    std::optional<int> firstConfirmedFrame;  // clip frame index
    std::optional<LivenessDecision> firstConfirmation;
    std::optional<int> firstDeniedFrame;
    std::vector<std::string> confirmingCuesFired;
    // Decisions of the first three ingests after the start or a reset.
    std::vector<LivenessDecision> openingDecisions;
};

struct ClipRecord {
    int frames = 0;
    int ingested = 0;
    std::vector<LaneRecord> lanes;
    // The mean eye aspect ratio of every ingested frame that had both, by clip frame.
    std::map<int, double> eyeOpenness;
};

// How far the landmark fit's open eyes waver: the largest change of the mean
// eye aspect ratio between successive frames, both at least three frames
// from any blink, over the median of those frames' ratios. None without two
// such successive frames.
std::optional<double> openEyeWaver(const std::map<int, double>& openness, const std::vector<int>& blinkFrames) {
    auto open = [&](int frame) {
        return std::none_of(blinkFrames.begin(), blinkFrames.end(), [&](int b) { return std::abs(frame - b) < 3; });
    };
    std::vector<double> values;
    double largestStep = 0;
    bool stepped = false;
    for (auto it = openness.begin(); it != openness.end(); ++it) {
        if (!open(it->first)) continue;
        values.push_back(it->second);
        const auto next = std::next(it);
        if (next != openness.end() && next->first == it->first + 1 && open(next->first)) {
            largestStep = std::max(largestStep, std::fabs(next->second - it->second));
            stepped = true;
        }
    }
    if (!stepped) return std::nullopt;
    std::sort(values.begin(), values.end());
    return largestStep / values[values.size() / 2];
}

// Open eyes whose fit wavers more than this from one frame to the next are
// not where the fit puts them: it cannot be expected to follow their lids.
constexpr double steadyOpenEyeWaver = 0.25;

ClipRecord replay(const RenderedClip& clip, FaceAnalyzer& faceAnalyzer, const FaceRecognitionPipeline& pipeline) {
    const std::vector<cv::Mat> pictures = testing::clipFrames(clip.path);
    ScanReplay scan(faceAnalyzer, pipeline, lanes());
    ClipRecord record;
    record.frames = static_cast<int>(pictures.size());
    record.lanes.resize(lanes().size());
    const Date start{700000000.0};
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto at = std::chrono::duration<double>(static_cast<double>(i) / testing::clipFramesPerSecond);
        const ScanReplay::Step step =
            scan.feed(testing::cameraFrameOf(pictures[i], i + 1), start + std::chrono::duration_cast<Duration>(at));
        if (step.snapshots.empty()) continue;
        ++record.ingested;
        const LivenessFrame& f = *step.livenessFrame;
        if (f.leftEyeAspectRatio && f.rightEyeAspectRatio)
            record.eyeOpenness[static_cast<int>(i)] = (*f.leftEyeAspectRatio + *f.rightEyeAspectRatio) / 2;
        for (std::size_t lane = 0; lane < step.snapshots.size(); ++lane) {
            const LivenessSnapshot& snapshot = step.snapshots[lane];
            LaneRecord& r = record.lanes[lane];
            if (snapshot.frameCount == 1) r.openingDecisions.clear();
            if (snapshot.frameCount <= 3) r.openingDecisions.push_back(snapshot.decision);
            if (snapshot.decision.isConfirmed() && !r.firstConfirmedFrame) {
                r.firstConfirmedFrame = static_cast<int>(i);
                r.firstConfirmation = snapshot.decision;
            }
            if (snapshot.decision.isDenied() && !r.firstDeniedFrame) r.firstDeniedFrame = static_cast<int>(i);
            for (LivenessCue cue : {LivenessCue::flatVs3D, LivenessCue::depthPose, LivenessCue::blink}) {
                const std::string name(toString(cue));
                const auto state = snapshot.cueStates.find(cue);
                if (state != snapshot.cueStates.end() && state->second.hasFired &&
                    std::find(r.confirmingCuesFired.begin(), r.confirmingCuesFired.end(), name) == r.confirmingCuesFired.end())
                    r.confirmingCuesFired.push_back(name);
            }
        }
    }
    return record;
}

std::string describe(const std::optional<LivenessDecision>& d) {
    if (!d) return "never";
    return std::string(d->isConfirmed() ? "confirmed by " : "denied by ") + (d->cue ? std::string(toString(*d->cue)) : "count");
}

std::vector<RenderedClip> everyClip() {
    std::vector<RenderedClip> clips = testing::renderedClips();
    clips.push_back(testing::webcamClip());
    return clips;
}

class RenderedClipTest : public ::testing::TestWithParam<RenderedClip> {};

TEST_P(RenderedClipTest, HeavyModeConfirmsOnlyHeadsWithDepthAndLightModeConfirmsByCount) {
    const RenderedClip& clip = GetParam();
    // ctest runs the clips side by side, one process each: one thread apiece.
    cv::setNumThreads(1);
    DlibFaceAnalyzer faceAnalyzer;
    const testing::ReplayRecognition recognition;
    const ClipRecord record = replay(clip, faceAnalyzer, recognition.pipeline());
    const LaneRecord& scan = record.lanes[heavy];
    const LaneRecord& confirmingOnly = record.lanes[heavyConfirmingOnly];
    std::string fired;
    for (const std::string& cue : scan.confirmingCuesFired) fired += cue + " ";
    std::cout << clip.name << ": " << record.ingested << "/" << record.frames << " frames ingested; heavy: "
              << describe(scan.firstConfirmation) << " at frame "
              << (scan.firstConfirmedFrame ? std::to_string(*scan.firstConfirmedFrame) : "-")
              << ", denied at " << (scan.firstDeniedFrame ? std::to_string(*scan.firstDeniedFrame) : "-")
              << "; confirming cues fired: " << (fired.empty() ? "none" : fired) << "\n";
    ASSERT_GE(record.ingested, 30) << "the face was not followed through the clip";

    if (!clip.live) {
        EXPECT_FALSE(scan.firstConfirmedFrame.has_value()) << describe(scan.firstConfirmation) << " at frame " << *scan.firstConfirmedFrame;
    }
    if (!clip.live) {
        // Nor may it get past the confirming cues where no glare or device
        // rectangle gives it away.
        EXPECT_FALSE(confirmingOnly.firstConfirmedFrame.has_value())
            << describe(confirmingOnly.firstConfirmation) << " at frame " << *confirmingOnly.firstConfirmedFrame;
    }
    if (clip.live) {
        EXPECT_FALSE(scan.firstDeniedFrame.has_value()) << "a live face was taken for a spoof";
    }
    if (clip.kind == "live") {
        ASSERT_TRUE(scan.firstConfirmedFrame.has_value()) << "a head with depth turning by 25 degrees or more was never confirmed";
        EXPECT_TRUE(scan.firstConfirmation->cue == LivenessCue::flatVs3D || scan.firstConfirmation->cue == LivenessCue::depthPose);
    }
    if (clip.kind == "live-blink") {
        // The head barely turns: only a blink can confirm it, and it must
        // wherever the landmark fit holds the open eyes steady.
        ASSERT_FALSE(clip.blinkFrames.empty()) << "the manifest lists no blinks";
        const std::optional<double> waver = openEyeWaver(record.eyeOpenness, clip.blinkFrames);
        ASSERT_TRUE(waver.has_value());
        std::cout << clip.name << ": the landmark fit's open eyes waver by up to " << *waver
                  << " of their openness from frame to frame\n";
        if (*waver <= steadyOpenEyeWaver) {
            ASSERT_TRUE(scan.firstConfirmedFrame.has_value()) << "a live face that blinked was never confirmed";
            EXPECT_EQ(*scan.firstConfirmation, LivenessDecision::confirmed(LivenessCue::blink));
        }
    }

    // The light mode decides at the third ingested frame after every start or
    // reset: a confirmation by frame count unless glare or a device rectangle
    // has denied the face; it never looks at the turn.
    const LaneRecord& lightLane = record.lanes[light];
    ASSERT_EQ(lightLane.openingDecisions.size(), 3u);
    EXPECT_TRUE(lightLane.openingDecisions[0].isPending());
    EXPECT_TRUE(lightLane.openingDecisions[1].isPending() || lightLane.openingDecisions[1].isDenied());
    const LivenessDecision third = lightLane.openingDecisions[2];
    EXPECT_TRUE(third == LivenessDecision::confirmed(std::nullopt) || third.isDenied()) << describe(third);
    if (clip.live) {
        EXPECT_EQ(third, LivenessDecision::confirmed(std::nullopt));
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, RenderedClipTest, ::testing::ValuesIn(everyClip()), testing::paramName<RenderedClip>);

}  // namespace
}  // namespace orvanta
