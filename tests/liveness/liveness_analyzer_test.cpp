// The analyzer's wall-clock window, its providers, reset, and one snapshot per frame.
#include "liveness/liveness_analyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "synthetic_face.h"

namespace orvanta {
namespace {

// Every test frame is stamped as an offset from this instant, so stamps() can read the offsets
// back.
const Date start{700000000.0};

// A frame carrying only a timestamp, so that no cue has anything to read from it.
LivenessFrame at(double seconds) {
    LivenessFrame f;
    f.timestamp = Date{start.secondsSinceReference + seconds};
    return f;
}

// A frame whose glare sample has a wide crop (200 pixels), a large specular fraction and a tightly
// clustered highlight, so the glare cue has a strong reading to count.
LivenessFrame glaringAt(double seconds) {
    LivenessFrame f = at(seconds);
    f.glare = GlareSample{200, 0.2f, 0.9f};
    return f;
}

// Offsets near 700000000 seconds pick up double rounding error, so 2.1 can come back as 2.0999999;
// rounding to the millisecond lets the results compare exactly.
std::vector<double> stamps(const LivenessAnalyzer& analyzer) {
    std::vector<double> result;
    for (const LivenessFrame& f : analyzer.frames()) {
        result.push_back(std::round(f.timestamp.secondsSince(start) * 1000) / 1000);  // to the millisecond
    }
    return result;
}

// A 2-second window keeps every frame whose age is at most 2.0: at the ingest of 2.0 the frame at
// 0.0 is exactly 2.0 old and stays, and at 2.1 it is 2.1 old and goes.
TEST(LivenessAnalyzerTest, WindowKeepsFramesExactlyItsLengthOld) {
    LivenessAnalyzer analyzer(2.0);
    analyzer.ingest(at(0.0));
    analyzer.ingest(at(1.0));
    analyzer.ingest(at(2.0));
    EXPECT_EQ(stamps(analyzer), (std::vector<double>{0.0, 1.0, 2.0}));
    analyzer.ingest(at(2.1));
    EXPECT_EQ(stamps(analyzer), (std::vector<double>{1.0, 2.0, 2.1}));
}

// Only frames too old relative to the newest are dropped. A frame stamped later than the newest
// has a negative age and stays, and arrival order is kept.
TEST(LivenessAnalyzerTest, FramesStampedLaterThanTheNewOneStay) {
    LivenessAnalyzer analyzer(2.0);
    analyzer.ingest(at(5.0));
    analyzer.ingest(at(1.0));  // the clock stepped back
    EXPECT_EQ(stamps(analyzer), (std::vector<double>{5.0, 1.0}));
    analyzer.ingest(at(3.5));  // 1.0 is now 2.5 s old; 5.0 is in the future
    EXPECT_EQ(stamps(analyzer), (std::vector<double>{5.0, 3.5}));
}

// With no providers set, the analyzer runs in light mode and confirms with no cue on the third
// frame. The snapshot it returns is also kept as lastSnapshot.
TEST(LivenessAnalyzerTest, DefaultProvidersConfirmAtTheThirdFrame) {
    LivenessAnalyzer analyzer(2.0);
    EXPECT_EQ(analyzer.ingest(at(0.0)).decision, LivenessDecision::pending());
    EXPECT_EQ(analyzer.ingest(at(0.1)).decision, LivenessDecision::pending());
    LivenessSnapshot third = analyzer.ingest(at(0.2));
    EXPECT_EQ(third.decision, LivenessDecision::confirmed(std::nullopt));
    EXPECT_EQ(third.mode, LivenessMode::light);
    EXPECT_EQ(third.frameCount, 3);
    EXPECT_EQ(analyzer.lastSnapshot(), third);
}

TEST(LivenessAnalyzerTest, GlareDeniesInsteadOfConfirming) {
    LivenessAnalyzer analyzer(2.0);
    analyzer.ingest(glaringAt(0.0));
    analyzer.ingest(glaringAt(0.1));
    EXPECT_EQ(analyzer.ingest(glaringAt(0.2)).decision, LivenessDecision::denied(LivenessCue::glossGlare));
}

// The window ends up holding only the 10.0 frame, yet glare has counted three frames and the
// snapshot four. Cue counts and the frame total accumulate across ingests rather than within the
// window, and the plain frame at 6.0 does not reset the glare count.
TEST(LivenessAnalyzerTest, CountsOutliveTheWindow) {
    LivenessAnalyzer analyzer(2.0);
    analyzer.ingest(glaringAt(0.0));
    analyzer.ingest(glaringAt(5.0));
    analyzer.ingest(at(6.0));
    LivenessSnapshot s = analyzer.ingest(glaringAt(10.0));
    EXPECT_EQ(analyzer.frames().size(), 1u);
    EXPECT_EQ(s.cueStates.at(LivenessCue::glossGlare).framesCounted, 3);
    EXPECT_EQ(s.decision, LivenessDecision::denied(LivenessCue::glossGlare));
    EXPECT_EQ(s.frameCount, 4);
}

// Reset clears the frames, the snapshots, the geometry and the evaluator's cue states. The mode is
// the exception: it is only refreshed when the next ingest asks the provider.
TEST(LivenessAnalyzerTest, ResetForgetsFramesCountsAndSnapshots) {
    LivenessAnalyzer analyzer(2.0);
    analyzer.modeProvider = [] { return LivenessMode::heavy; };
    for (int i = 0; i < 3; ++i) analyzer.ingest(glaringAt(0.1 * i));
    ASSERT_TRUE(analyzer.lastSnapshot().decision.isDenied());

    analyzer.reset();
    EXPECT_TRUE(analyzer.frames().empty());
    EXPECT_EQ(analyzer.lastSnapshot(), LivenessSnapshot::initial());
    EXPECT_EQ(analyzer.lastGeometry(), GeometryLivenessResult::empty());
    EXPECT_TRUE(analyzer.evaluator().states.empty());
    EXPECT_EQ(analyzer.evaluator().framesObserved, 0);
    EXPECT_EQ(analyzer.evaluator().mode, LivenessMode::heavy);  // kept until the next ingest

    LivenessSnapshot after = analyzer.ingest(glaringAt(0.5));
    EXPECT_EQ(after.frameCount, 1);
    for (const auto& [cue, state] : after.cueStates) EXPECT_FALSE(state.hasFired) << toString(cue);
    EXPECT_EQ(after.cueStates.at(LivenessCue::glossGlare).framesCounted, 1);
}

// Each ingest asks mode, tuning and enabled cues in that order, so two ingests give six calls.
// Setting glossFrames to 1 lets glare fire on its first frame.
TEST(LivenessAnalyzerTest, ProvidersAreAskedInOrderBeforeEveryEvaluation) {
    LivenessAnalyzer analyzer(2.0);
    std::vector<std::string> asked;
    analyzer.modeProvider = [&] {
        asked.push_back("mode");
        return LivenessMode::heavy;
    };
    analyzer.tuningProvider = [&] {
        asked.push_back("tuning");
        LivenessTuning t;
        t.glossFrames = 1;
        return t;
    };
    analyzer.enabledCuesProvider = [&] {
        asked.push_back("cues");
        return std::set<LivenessCue>{LivenessCue::deviceDetected};
    };
    LivenessSnapshot s = analyzer.ingest(glaringAt(0));
    EXPECT_EQ(asked, (std::vector<std::string>{"mode", "tuning", "cues"}));
    EXPECT_EQ(s.mode, LivenessMode::heavy);
    // Glare fired at once with the tuning, but it is not an enabled cue.
    EXPECT_TRUE(s.cueStates.at(LivenessCue::glossGlare).hasFired);
    EXPECT_EQ(s.decision, LivenessDecision::pending());
    analyzer.ingest(at(0.1));
    EXPECT_EQ(asked.size(), 6u);
}

// The fixed seed makes the synthetic track repeatable. Only flatVs3D can confirm a real head,
// because glare and device cues deny rather than confirm.
TEST(LivenessAnalyzerTest, HeavyModeConfirmsATurningHeadByFlatVersus3D) {
    std::mt19937 rng(11);
    testing::TrackSpec spec;
    spec.yawAmplitude = 20;
    const auto frames = testing::makeTrack(spec, rng, start);
    LivenessAnalyzer analyzer(2.0);
    analyzer.modeProvider = [] { return LivenessMode::heavy; };
    analyzer.enabledCuesProvider = [] {
        return std::set<LivenessCue>{LivenessCue::glossGlare, LivenessCue::deviceDetected, LivenessCue::flatVs3D};
    };
    std::optional<std::size_t> confirmedAt;
    for (std::size_t i = 0; i < frames.size() && !confirmedAt; ++i) {
        LivenessSnapshot s = analyzer.ingest(frames[i]);
        EXPECT_LE(analyzer.frames().size(), 31u);  // 2 s at 15 frames a second, both ends included
        if (s.decision.isConfirmed()) confirmedAt = i;
    }
    ASSERT_TRUE(confirmedAt.has_value());
    EXPECT_GE(*confirmedAt, 3u);  // at least two frames must score, each over a window of three or more
    EXPECT_EQ(analyzer.lastSnapshot().decision, LivenessDecision::confirmed(LivenessCue::flatVs3D));
    EXPECT_EQ(analyzer.lastGeometry().validLandmarkCount, 78);
    EXPECT_GE(analyzer.lastGeometry().pairsAnalyzed, 2);
}

// With depthPose the only enabled cue, confirmation must come from the nose offset following the
// yaw as the head turns.
TEST(LivenessAnalyzerTest, HeavyModeConfirmsATurningHeadByDepthPose) {
    std::mt19937 rng(12);
    testing::TrackSpec spec;
    spec.yawAmplitude = 20;
    const auto frames = testing::makeTrack(spec, rng, start);
    LivenessAnalyzer analyzer(2.0);
    analyzer.modeProvider = [] { return LivenessMode::heavy; };
    analyzer.enabledCuesProvider = [] { return std::set<LivenessCue>{LivenessCue::depthPose}; };
    for (const LivenessFrame& f : frames) {
        if (analyzer.ingest(f).decision.isConfirmed()) break;
    }
    EXPECT_EQ(analyzer.lastSnapshot().decision, LivenessDecision::confirmed(LivenessCue::depthPose));
}

}  // namespace
}  // namespace orvanta
