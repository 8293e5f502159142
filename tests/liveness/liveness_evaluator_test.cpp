// The cue evaluator: cumulative counting, firing, and the light and heavy decisions.
#include "liveness/liveness_evaluator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvanta {
namespace {

using Readings = std::map<LivenessCue, CueReading>;

// Full level and full trust: it passes every default level (the highest is 0.8), so each frame
// that carries it is counted.
const CueReading strong{1.0f, 1.0f};
// A trust of zero keeps a reading from being counted, even though its level of 0.5 clears the
// default glare level of 0.04.
const CueReading untrusted{0.5f, 0.0f};
// 0.039 is just under the default glare level of 0.04, so this reading never counts, however many
// frames carry it.
const CueReading weakGlare{0.039f, 1.0f};

// Builds a frame in which only one cue was measured; all other cues are absent from the map.
Readings only(LivenessCue cue, CueReading reading) { return {{cue, reading}}; }

LivenessDecision confirmedBy(LivenessCue cue) { return LivenessDecision::confirmed(cue); }
// A confirmation with no cue is the light mode's confirmation by frame count; a heavy confirmation
// names the cue that fired.
const LivenessDecision confirmedByCount = LivenessDecision::confirmed(std::nullopt);
const LivenessDecision pending = LivenessDecision::pending();
LivenessDecision deniedBy(LivenessCue cue) { return LivenessDecision::denied(cue); }

struct DecisionCase {
    std::string name;
    LivenessMode mode;
    std::vector<Readings> frames;
    // Must match frames in length; the test asserts this before it replays anything.
    std::vector<LivenessDecision> expected;  // one per frame
    // Defaults to every cue; the last two cases pass a set that leaves one cue out.
    std::set<LivenessCue> enabled{allLivenessCues.begin(), allLivenessCues.end()};
};

// Counting is cumulative, not consecutive: in LightGlareCountsCumulatively, glare on frames 1, 3
// and 5 reaches three counted frames at frame 5 and denies there. In
// HeavyFlatVs3DNeedsTwoFramesAtPointSeven, 0.7 at trust 0.1 counts, 0.69 does not, and 0.75 makes
// two, so the cue fires at frame 3.
std::vector<DecisionCase> decisionCases() {
    using enum LivenessCue;
    // Light decides by frame count after three frames and only glare or a device can deny it.
    // Heavy ignores the count and confirms with the first confirming cue that fires, naming
    // flatVs3D before depthPose before blink. A denial wins over any confirmation.
    return {
        {"LightConfirmsAfterThreeQuietFrames", LivenessMode::light, {{}, {}, {}, {}},
         {pending, pending, confirmedByCount, confirmedByCount}},
        {"LightGlareOnThreeFramesDeniesAtTheThird", LivenessMode::light,
         {only(glossGlare, strong), only(glossGlare, strong), only(glossGlare, strong)},
         {pending, pending, deniedBy(glossGlare)}},
        {"LightGlareCountsCumulatively", LivenessMode::light,
         {only(glossGlare, strong), {}, only(glossGlare, strong), {}, only(glossGlare, strong)},
         {pending, pending, confirmedByCount, confirmedByCount, deniedBy(glossGlare)}},
        {"LightGlareJustBelowItsLevelNeverCounts", LivenessMode::light,
         {only(glossGlare, weakGlare), only(glossGlare, weakGlare), only(glossGlare, weakGlare)},
         {pending, pending, confirmedByCount}},
        {"UntrustedReadingNeverCounts", LivenessMode::light,
         {only(glossGlare, untrusted), only(glossGlare, untrusted), only(glossGlare, untrusted)},
         {pending, pending, confirmedByCount}},
        {"LightDeviceDenies", LivenessMode::light,
         {only(deviceDetected, {0.15f, 1.0f}), only(deviceDetected, {0.2f, 1.0f}), only(deviceDetected, strong)},
         {pending, pending, deniedBy(deviceDetected)}},
        {"GlareIsNamedBeforeDevice", LivenessMode::light,
         std::vector<Readings>(3, Readings{{glossGlare, strong}, {deviceDetected, strong}}),
         {pending, pending, deniedBy(glossGlare)}},
        {"DenialReplacesAnEarlierConfirmation", LivenessMode::light,
         {{}, {}, {}, only(deviceDetected, strong), only(deviceDetected, strong), only(deviceDetected, strong)},
         {pending, pending, confirmedByCount, confirmedByCount, confirmedByCount, deniedBy(deviceDetected)}},
        {"LightIgnoresConfirmingCues", LivenessMode::light,
         {Readings{{blink, strong}, {flatVs3D, strong}}},
         {pending}},
        {"DisabledDeviceCueDoesNotDeny", LivenessMode::light,
         std::vector<Readings>(3, only(deviceDetected, strong)),
         {pending, pending, confirmedByCount},
         {glossGlare, flatVs3D, depthPose, blink}},
        {"HeavyIgnoresTheFrameCount", LivenessMode::heavy, std::vector<Readings>(6),
         std::vector<LivenessDecision>(6, pending)},
        {"HeavyBlinkConfirmsAtOnce", LivenessMode::heavy, {{}, only(blink, strong)},
         {pending, confirmedBy(blink)}},
        {"HeavyBlinkNeedsHalfLevel", LivenessMode::heavy, {only(blink, {0.49f, 1.0f}), only(blink, {0.5f, 1.0f})},
         {pending, confirmedBy(blink)}},
        {"HeavyFlatVs3DNeedsTwoFramesAtPointSeven", LivenessMode::heavy,
         {only(flatVs3D, {0.7f, 0.1f}), only(flatVs3D, {0.69f, 1.0f}), only(flatVs3D, {0.75f, 0.5f})},
         {pending, pending, confirmedBy(flatVs3D)}},
        {"HeavyDepthPoseNeedsTwoFramesAtPointEight", LivenessMode::heavy,
         {only(depthPose, {0.79f, 1.0f}), only(depthPose, {0.8f, 1.0f}), only(depthPose, {0.9f, 1.0f})},
         {pending, pending, confirmedBy(depthPose)}},
        {"HeavyNamesFlatVs3DBeforeBlink", LivenessMode::heavy,
         {only(flatVs3D, strong), Readings{{flatVs3D, strong}, {blink, strong}}},
         {pending, confirmedBy(flatVs3D)}},
        {"HeavyNamesFlatVs3DBeforeDepthPose", LivenessMode::heavy,
         std::vector<Readings>(2, Readings{{flatVs3D, strong}, {depthPose, strong}}),
         {pending, confirmedBy(flatVs3D)}},
        {"HeavyNamesDepthPoseBeforeBlink", LivenessMode::heavy,
         {Readings{{depthPose, strong}, {blink, {0.0f, 1.0f}}}, Readings{{depthPose, strong}, {blink, strong}}},
         {pending, confirmedBy(depthPose)}},
        {"HeavyDenialWinsOverBlink", LivenessMode::heavy,
         {only(glossGlare, strong), only(glossGlare, strong), Readings{{glossGlare, strong}, {blink, strong}}},
         {pending, pending, deniedBy(glossGlare)}},
        {"HeavyDisabledBlinkDoesNotConfirm", LivenessMode::heavy, {only(blink, strong)}, {pending},
         {glossGlare, deviceDetected, flatVs3D, depthPose}},
    };
}

class DecisionTableTest : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(DecisionTableTest, DecidesFrameByFrame) {
    const DecisionCase& c = GetParam();
    ASSERT_EQ(c.frames.size(), c.expected.size());
    // A fresh evaluator for each case, so no counts carry over from another case.
    LivenessEvaluator evaluator;
    evaluator.mode = c.mode;
    evaluator.enabledCues = c.enabled;
    // The frames go through one evaluator in order, because cue counts and the decision build up
    // from call to call.
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
        LivenessSnapshot snapshot = evaluator.evaluate(c.frames[i]);
        EXPECT_EQ(snapshot.decision, c.expected[i]) << "frame " << i + 1;
        EXPECT_EQ(snapshot.mode, c.mode);
        // The frame count rises by one on every call, whether or not the frame carried any
        // readings.
        EXPECT_EQ(snapshot.frameCount, static_cast<int>(i + 1));
        // The evaluator keeps the decision it returned, so decision() agrees with the latest
        // snapshot.
        EXPECT_EQ(snapshot.decision, evaluator.decision());
    }
}

// Each case's name becomes its test name, so the names must stay unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, DecisionTableTest, ::testing::ValuesIn(decisionCases()),
                         [](const auto& info) { return info.param.name; });

TEST(LivenessEvaluatorTest, FirstEvaluationStoresAllFiveCuesWithTheirReadings) {
    LivenessEvaluator evaluator;
    // 0.3 is below depthPose's level of 0.8, so the reading is stored but not counted.
    LivenessSnapshot snapshot = evaluator.evaluate(only(LivenessCue::depthPose, {0.3f, 0.7f}));
    // Every cue gets a state, even a cue that is absent from the frame.
    ASSERT_EQ(snapshot.cueStates.size(), 5u);
    EXPECT_EQ(snapshot.cueStates.at(LivenessCue::depthPose), (LivenessCueState{{0.3f, 0.7f}, 0, false}));
    // An absent cue keeps a default state.
    EXPECT_EQ(snapshot.cueStates.at(LivenessCue::blink), LivenessCueState{});
    EXPECT_EQ(evaluator.states, snapshot.cueStates);
}

TEST(LivenessEvaluatorTest, DisabledCueIsStillCountedAndFires) {
    LivenessEvaluator evaluator;
    // Only the decision skips a disabled cue; its counting and firing go on as before.
    evaluator.enabledCues.erase(LivenessCue::deviceDetected);
    LivenessSnapshot snapshot;
    for (int i = 0; i < 4; ++i) snapshot = evaluator.evaluate(only(LivenessCue::deviceDetected, strong));
    EXPECT_EQ(snapshot.cueStates.at(LivenessCue::deviceDetected).framesCounted, 4);
    EXPECT_TRUE(snapshot.cueStates.at(LivenessCue::deviceDetected).hasFired);
    // With the device cue disabled, four fired frames still end in a confirmation by count.
    EXPECT_EQ(snapshot.decision, confirmedByCount);
}

TEST(LivenessEvaluatorTest, FiredCueStaysFiredAndKeepsItsLastReading) {
    LivenessEvaluator evaluator;
    evaluator.mode = LivenessMode::heavy;
    evaluator.evaluate(only(LivenessCue::blink, strong));
    // An empty frame resets blink's stored reading to the default, while its count of 1 and its
    // fired flag remain.
    LivenessSnapshot later = evaluator.evaluate({});
    EXPECT_EQ(later.cueStates.at(LivenessCue::blink), (LivenessCueState{{}, 1, true}));
    // The decision stays confirmed even on a frame in which no cue was read.
    EXPECT_EQ(later.decision, confirmedBy(LivenessCue::blink));
}

TEST(LivenessEvaluatorTest, LowerFramesNeededTakesEffectAtTheNextCountingFrame) {
    LivenessEvaluator evaluator;
    evaluator.evaluate(only(LivenessCue::glossGlare, strong));
    evaluator.evaluate(only(LivenessCue::glossGlare, strong));
    // The count is now 2 and already meets the new value, but firing is checked only on a frame in
    // which the cue counts.
    evaluator.tuning.glossFrames = 2;
    // Empty frame: no count, so still unfired.
    EXPECT_FALSE(evaluator.evaluate({}).cueStates.at(LivenessCue::glossGlare).hasFired);
    // The third counted frame meets the lowered frame count, so glare fires and the decision turns
    // to a denial.
    LivenessSnapshot snapshot = evaluator.evaluate(only(LivenessCue::glossGlare, strong));
    EXPECT_TRUE(snapshot.cueStates.at(LivenessCue::glossGlare).hasFired);
    EXPECT_EQ(snapshot.decision, deniedBy(LivenessCue::glossGlare));
}

TEST(LivenessEvaluatorTest, TuningChangesLevelsAndTheLightFrameCount) {
    LivenessEvaluator evaluator;
    // With a minimum of 1, light mode confirms by count from the first frame.
    evaluator.tuning.lightModeMinimumFrames = 1;
    evaluator.tuning.glossLevel = 0.6f;
    evaluator.tuning.glossFrames = 1;
    // 0.5 is below the raised level of 0.6, so it is not counted.
    EXPECT_EQ(evaluator.evaluate(only(LivenessCue::glossGlare, {0.5f, 1.0f})).decision, confirmedByCount);
    // 0.6 equals the level and counts; with glossFrames at 1, glare fires at once and its denial
    // replaces the confirmation.
    EXPECT_EQ(evaluator.evaluate(only(LivenessCue::glossGlare, {0.6f, 1.0f})).decision,
              deniedBy(LivenessCue::glossGlare));
}

TEST(LivenessEvaluatorTest, ConfirmationsCompareByCue) {
    // Equality compares both the outcome and the cue, with nullopt as a value of its own.
    EXPECT_EQ(confirmedByCount, LivenessDecision::confirmed(std::nullopt));
    EXPECT_NE(confirmedByCount, confirmedBy(LivenessCue::blink));
    EXPECT_NE(confirmedBy(LivenessCue::blink), deniedBy(LivenessCue::blink));
    EXPECT_NE(pending, confirmedByCount);
}

TEST(LivenessEvaluatorTest, DefaultTuningAndInitialSnapshot) {
    LivenessTuning t = LivenessTuning::defaultTuning();
    // These exact compares hold because both sides come from the same float literals.
    EXPECT_EQ(t.glossLevel, 0.04f);
    EXPECT_EQ(t.glossFrames, 3);
    EXPECT_EQ(t.deviceLevel, 0.15f);
    EXPECT_EQ(t.deviceFrames, 3);
    EXPECT_EQ(t.flatVs3DLevel, 0.7f);
    EXPECT_EQ(t.flatVs3DFrames, 2);
    EXPECT_EQ(t.depthPoseLevel, 0.8f);
    EXPECT_EQ(t.depthPoseFrames, 2);
    EXPECT_EQ(t.blinkFrames, 1);
    EXPECT_EQ(t.lightModeMinimumFrames, 3);

    LivenessSnapshot initial = LivenessSnapshot::initial();
    EXPECT_EQ(initial.decision, pending);
    EXPECT_EQ(initial.mode, LivenessMode::light);
    // The initial snapshot has no cue states; they appear on the first evaluation.
    EXPECT_TRUE(initial.cueStates.empty());
    EXPECT_EQ(initial.frameCount, 0);
}

TEST(LivenessCueTest, RawTextsRoundTripAndNothingElseParses) {
    const char* texts[] = {"glossGlare", "deviceDetected", "flatVs3D", "depthPose", "blink"};
    // texts must list the raw names in the same order as allLivenessCues.
    for (std::size_t i = 0; i < allLivenessCues.size(); ++i) {
        EXPECT_EQ(toString(allLivenessCues[i]), texts[i]);
        EXPECT_EQ(parseLivenessCue(texts[i]), allLivenessCues[i]);
    }
    // Parsing is case-sensitive and rejects the empty string; the same holds for modes below.
    EXPECT_FALSE(parseLivenessCue("GlossGlare").has_value());
    EXPECT_FALSE(parseLivenessCue("").has_value());

    EXPECT_EQ(toString(LivenessMode::light), "light");
    EXPECT_EQ(toString(LivenessMode::heavy), "heavy");
    EXPECT_EQ(parseLivenessMode("heavy"), LivenessMode::heavy);
    EXPECT_FALSE(parseLivenessMode("Heavy").has_value());
}

}  // namespace
}  // namespace orvanta
