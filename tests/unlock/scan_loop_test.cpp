// The scan loop on virtual time: scripted frame analyses, the real liveness
// analyzer, the shared enrolled-face store, indicator and flash probe on fake
// panels, and a host that records what the loop writes.
#include "unlock/scan_loop.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/comma_locale.h"
#include "unlock/scan_log_text.h"
#include "unlock/scan_loop_fixture.h"
#include "unlock/scan_loop_state.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::axisEmbedding;
using testing::ScopedCommaLocale;

// Each test gets a fresh fixture: a host at generation 7 with a 0.62 threshold, an empty analysis
// script, nobody enrolled until enrollMe, and the shared indicator set to scanning.
class ScanLoopTest : public testing::ScanLoopFixture {};

TEST_F(ScanLoopTest, WithoutAPipelineEndsAtOnceAndLeavesTheFlashAlone) {
    FlashProbe::shared().fire();
    ScanLoopSetup s = setup();
    // Clearing the pipeline is the only change from setup(); the loop then ends with noResolution
    // within start's runUntilIdle and never asks the script for a frame.
    s.pipeline = nullptr;
    start(s);
    EXPECT_EQ(outcome(), ScanOutcome::noResolution);
    // The flash fired before the scan is still fired and its panel still shown, unlike
    // AScanStartsWithTheFlashOffAndItsFiringForgotten, so this early end comes before the loop
    // turns the flash off.
    EXPECT_TRUE(FlashProbe::shared().firedAt().has_value());
    EXPECT_TRUE(panels().flashWindows().back()->isVisible());
    EXPECT_TRUE(script->askedFrames().empty());
}

TEST_F(ScanLoopTest, ATestScanMatchesALiveEnrolledFace) {
    enrollMe();
    start(setup());
    feed(myFace());
    feed(myFace());
    // The first two matching frames leave liveness pending; only the third confirms it, and the
    // match follows on that same frame.
    EXPECT_FALSE(finished());  // liveness still pending: two frames
    feed(myFace());
    EXPECT_EQ(outcome(), ScanOutcome::matched);
    EXPECT_EQ(host->outcomes.back(), std::optional<std::string>("Matched 나 at 1.000, live via - (3 frames)"));
    EXPECT_EQ(UnlockHUD::shared().phase().get(), HUDPhase::success);
    EXPECT_TRUE(host->statusMessages.empty());
    EXPECT_TRUE(host->injections.empty());
    EXPECT_EQ(countLines("liveness confirmed by auto n=3"), 1u);
    // One sim line per recognized frame: the axis-0 embedding equals both enrolled samples, so
    // centroid and best sample both score 1.000.
    EXPECT_EQ(countLines("sim sface-2021dec centroid=1.000 max=1.000 tier=5-point q=0.80"), 3u);
    // The live line is written once, on the confirming frame; crop=140 matches the 140 in the
    // fixture's glare sample.
    EXPECT_EQ(countLines("live n=3 gloss=0.00/1.00 dev=0.00 crop=140"), 1u);
}

TEST_F(ScanLoopTest, AnUnlockScanTypesThePasswordAndAwaitsTheTyping) {
    enrollMe();
    // The session must read locked, or an unlock scan ends as soon as it sees the screen unlocked.
    env.sessionEvents.setScreenLocked(true);
    host->injectionAnswer = false;
    start(setup(), true);
    for (int i = 0; i < 3; ++i) feed(myFace());
    // The match is decided on the third frame, but the outcome waits for injectPassword's task,
    // which sleeps for the host's 300 ms injectionTime.
    EXPECT_FALSE(finished());  // typing takes 300 ms
    EXPECT_EQ(host->injections, std::vector<std::int64_t>{7});
    EXPECT_EQ(host->statusMessages, std::vector<std::string>{"인식됨 — 여는 중…"});
    EXPECT_EQ(UnlockHUD::shared().phase().get(), HUDPhase::success);
    wait(300ms);
    EXPECT_EQ(outcome(), ScanOutcome::matchedButNotInjected);
}


// The success of an unlock scan waits for the typing step and reports what it answered.
TEST_F(ScanLoopTest, AnUnlockScanEndsByWhatTheTypingStepAnswers) {
    enrollMe();
    env.sessionEvents.setScreenLocked(true);
    struct Case {
        bool typed;
        ScanOutcome outcome;
    };
    // Both rounds reuse one fixture, so each resets the result, the recorded injections and the
    // answer before starting a new loop of generation 7.
    for (const Case& c : {Case{true, ScanOutcome::matched}, Case{false, ScanOutcome::matchedButNotInjected}}) {
        SCOPED_TRACE(c.typed);
        *result = std::nullopt;
        host->injections.clear();
        host->injectionAnswer = c.typed;
        // The previous round left the indicator at success; showing scanning again makes each
        // round start from the same phase.
        UnlockHUD::shared().showScanning();
        start(setup(), true);
        for (int i = 0; i < 3; ++i) feed(myFace());
        EXPECT_EQ(host->injections, std::vector<std::int64_t>{7});
        // At 299 ms the typing task is still sleeping; the last millisecond completes the 300 ms
        // and the answer decides between matched and matchedButNotInjected.
        wait(299ms);
        EXPECT_FALSE(finished());
        wait(1ms);
        EXPECT_EQ(outcome(), c.outcome);
    }
}

TEST_F(ScanLoopTest, ADeadlineNotAheadEndsTheScanWithoutAnalysingAFrame) {
    // A deadline equal to the wall clock's now counts as not ahead, just as one a second in the
    // past does.
    for (Duration beforeNow : {Duration(0), Duration(1s)}) {
        *result = std::nullopt;
        // A frame is published so that there is something the loop could take; the checks after
        // the rounds show it was not taken.
        publishFrame();
        spawnLoop(setup(), env.runtime.ui.wallNow() + (-beforeNow), false);
        EXPECT_EQ(outcome(), ScanOutcome::noResolution);
    }
    EXPECT_EQ(env.runtime.background.pending(), 0u);
    EXPECT_TRUE(script->askedFrames().empty());
}

TEST_F(ScanLoopTest, TheDeadlineEndsAScanThatSeesNoFrame) {
    // A 6 s window: still running at 5990 ms and ended by 6010 ms, with no frame ever published.
    start(setup(), false, 6s);
    wait(5990ms);
    EXPECT_FALSE(finished());
    wait(20ms);
    EXPECT_EQ(outcome(), ScanOutcome::noResolution);
}

TEST_F(ScanLoopTest, AnUnlockScanEndsWhenTheScreenIsUnlockedATestScanGoesOn) {
    for (bool unlock : {true, false}) {
        SCOPED_TRACE(unlock);
        *result = std::nullopt;
        env.sessionEvents.setScreenLocked(true);
        // Both rounds start with the screen locked; only the unlock scan ends with noResolution
        // when it becomes unlocked, within one 20 ms wait.
        start(setup(), unlock);
        wait(100ms);
        EXPECT_FALSE(finished());
        env.sessionEvents.setScreenLocked(false);
        wait(20ms);
        EXPECT_EQ(finished(), unlock);
        if (unlock) {
            EXPECT_EQ(outcome(), ScanOutcome::noResolution);
        }
        // The test scan is still running, so it is cancelled and given 20 ms to end before the
        // next round starts another loop.
        handle.cancel();
        wait(20ms);
    }
}

TEST_F(ScanLoopTest, TheFourthFrameWithoutAFaceResetsLivenessOnce) {
    start(setup());
    feed(myFace());
    feed(myFace());
    // Nobody is enrolled, so the confirmed liveness cannot lead to a match and the scan keeps
    // taking frames.
    feed(myFace());  // confirmed: nobody is enrolled, so the scan goes on
    ASSERT_EQ(countLines("liveness confirmed by auto n=3"), 1u);
    // Three frames in a row without a face are tolerated; the fourth in the run resets liveness,
    // and further misses in the same run log no second reset.
    for (int missed = 1; missed <= 3; ++missed) feed(FrameAnalysis::noFace());
    EXPECT_EQ(countLines("liveness reset: face lost"), 0u);
    feed(FrameAnalysis::noFace());
    EXPECT_EQ(countLines("liveness reset: face lost"), 1u);
    feed(FrameAnalysis::noFace());
    feed(FrameAnalysis::noFace());
    EXPECT_EQ(countLines("liveness reset: face lost"), 1u);
    // The box is no longer followed, and liveness starts over.
    feed(myFace());
    // The last recorded box is the one the loop passed when analysing this face; after the reset
    // there is none to follow.
    EXPECT_EQ(script->askedBoxes().back(), std::nullopt);
    // The second n=1 line is this frame; the first came from the scan's first frame.
    EXPECT_EQ(countLines("live n=1 gloss=0.00/1.00 dev=0.00 crop=140"), 2u);
    feed(myFace());
    feed(myFace());
    EXPECT_EQ(countLines("liveness confirmed by auto n=3"), 2u);
}

TEST_F(ScanLoopTest, FramesWithoutAFaceBeforeAnyFaceResetNothing) {
    start(setup());
    // With no face ever seen there is no liveness to lose, so five misses log no reset and the
    // scan goes on.
    for (int missed = 1; missed <= 5; ++missed) feed(FrameAnalysis::noFace());
    EXPECT_EQ(countLines("liveness reset: face lost"), 0u);
    EXPECT_FALSE(finished());
}

// Only frames without a face in a row count: any face starts the count over.
TEST_F(ScanLoopTest, AFaceBetweenMissedFramesStartsTheCountOver) {
    for (bool unusable : {false, true}) {
        SCOPED_TRACE(unusable);
        *result = std::nullopt;
        start(setup());
        for (int round = 0; round < 3; ++round) {
            // A usable face and an unusable one both count as a face here; nine misses in all, but
            // never four in a row.
            feed(unusable ? FrameAnalysis::faceUnusable(centreBox) : myFace());
            for (int missed = 1; missed <= 3; ++missed) feed(FrameAnalysis::noFace());
        }
        EXPECT_EQ(countLines("liveness reset: face lost"), 0u);
        handle.cancel();
        wait(20ms);
    }
}

// Exact binary fractions, so that the bounds are met exactly.
TEST(FaceTrackJumpedTest, JumpsBeyondAQuarterOfTheImageOrAWidthOutside0_6To1_6) {
    const NormalizedRect previous{0.25, 0.25, 0.5, 0.5};      // centre (0.5, 0.5)
    const NormalizedRect quarterWide{0.375, 0.375, 0.25, 0.25};  // centre (0.5, 0.5)
    struct Case {
        const char* name;
        NormalizedRect previous;
        NormalizedRect current;
        bool jumped;
    };
    // A jump is a centre move beyond 0.25 of the image or a width ratio outside 0.6 to 1.6; the
    // bounds themselves do not jump. For example 0.1875 right and 0.25 down moves the centre
    // sqrt(0.1875² + 0.25²) = 0.3125. A width below 0.0001 is read as 0.0001, so from zero width
    // 0.0002 is a ratio of 2 and jumps.
    const Case cases[] = {
        {"same box", previous, previous, false},
        {"centre 0.25 to the right", previous, {0.5, 0.25, 0.5, 0.5}, false},
        {"centre 0.26 to the right", previous, {0.51, 0.25, 0.5, 0.5}, true},
        {"centre 0.125 right and down (0.18)", previous, {0.375, 0.125, 0.5, 0.5}, false},
        {"centre 0.1875 right and 0.25 down (0.3125)", previous, {0.4375, 0.0, 0.5, 0.5}, true},
        {"centre 0.25 down", previous, {0.25, 0.0, 0.5, 0.5}, false},
        {"centre 0.26 down", previous, {0.25, -0.01, 0.5, 0.5}, true},
        {"twice as wide", quarterWide, previous, true},
        {"1.6 times as wide", quarterWide, {0.3, 0.375, 0.4, 0.25}, false},
        {"1.64 times as wide", quarterWide, {0.295, 0.375, 0.41, 0.25}, true},
        {"0.6 times as wide", quarterWide, {0.425, 0.375, 0.15, 0.25}, false},
        {"0.56 times as wide", quarterWide, {0.43, 0.375, 0.14, 0.25}, true},
        {"height alone changes", quarterWide, {0.375, 0.25, 0.25, 0.5}, false},
        {"from no width: 1.5 times 0.0001", {0.5, 0.5, 0, 0.1}, {0.5, 0.5, 0.00015, 0.1}, false},
        {"from no width: 2 times 0.0001", {0.5, 0.5, 0, 0.1}, {0.5, 0.5, 0.0002, 0.1}, true},
        {"from a tiny width read as 0.0001", {0.5, 0.5, 0.00005, 0.1}, {0.5, 0.5, 0.0001, 0.1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(faceTrackJumped(c.previous, c.current), c.jumped) << c.name;
    }
}

TEST_F(ScanLoopTest, AFaceThatJumpsResetsLiveness) {
    const NormalizedRect from{0.25, 0.25, 0.5, 0.5};
    struct Case {
        const char* name;
        NormalizedRect to;
        bool reset;
    };
    const Case cases[] = {
        {"moved by 0.26", {0.51, 0.25, 0.5, 0.5}, true},
        {"moved by 0.25", {0.5, 0.25, 0.5, 0.5}, false},
        {"twice as wide", {0.0, 0.0, 1.0, 1.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *result = std::nullopt;
        env.log.consoleText();
        const std::size_t resetsBefore = countLines("liveness reset: face track jumped");
        const std::size_t restartsBefore = countLines("live n=1 gloss=0.00/1.00 dev=0.00 crop=140");
        start(setup());
        // Three frames at `from` make it the tracked box; axis 1 is never enrolled here, so
        // nothing matches.
        for (int i = 0; i < 3; ++i) feed(recognized(from, axisEmbedding(1)));
        // The jump is judged on an unusable face too: the analysis was still asked with `from`,
        // and the reset, if any, is logged after this frame.
        feed(FrameAnalysis::faceUnusable(c.to));
        EXPECT_EQ(script->askedBoxes().back(), from);
        // Log lines pile up across rounds, so each count is taken relative to its value before the
        // round.
        EXPECT_EQ(countLines("liveness reset: face track jumped") - resetsBefore, c.reset ? 1u : 0u);
        feed(recognized(c.to, axisEmbedding(1)));
        EXPECT_EQ(script->askedBoxes().back(), c.to);  // tracked, jump or not
        // After a reset the window starts over at one frame and is not confirmed.
        EXPECT_EQ(countLines("live n=1 gloss=0.00/1.00 dev=0.00 crop=140") - restartsBefore, c.reset ? 2u : 1u);
        handle.cancel();
        wait(20ms);
    }
}

TEST_F(ScanLoopTest, AFaceAfterTheFaceWasLostIsTrackedWithoutAJumpTest) {
    start(setup());
    feed(FrameAnalysis::faceUnusable({0.0, 0.0, 0.2, 0.2}));
    // The fourth miss loses the face and clears the tracked box, so the distant face that follows
    // is not compared with the old one.
    for (int missed = 1; missed <= 4; ++missed) feed(FrameAnalysis::noFace());
    feed(FrameAnalysis::faceUnusable({0.7, 0.7, 0.3, 0.3}));
    // A single miss after the new face keeps its box as the tracked one.
    feed(FrameAnalysis::noFace());
    EXPECT_EQ(countLines("liveness reset: face lost"), 1u);
    EXPECT_EQ(countLines("liveness reset: face track jumped"), 0u);
    EXPECT_EQ(script->askedBoxes().back(), (NormalizedRect{0.7, 0.7, 0.3, 0.3}));
}

TEST_F(ScanLoopTest, TheWrongFaceEndsTheScanTwoSecondsAfterItFirstFailed) {
    enrollMe();
    start(setup());
    feed(strangerFace());
    // The failing run is timed from the decision on the first stranger frame.
    const ContinuousInstant firstFailure = now();
    // Taking the frame first and then moving the clock lets the pending analysis be decided at
    // exactly the instant chosen.
    takeFrame(strangerFace());
    waitUntil(firstFailure + 1999ms);
    runAnalysis();
    EXPECT_FALSE(finished());
    takeFrame(strangerFace());
    waitUntil(firstFailure + 2s);
    runAnalysis();
    // At exactly 2 s after the first failure the scan ends; at 1999 ms it did not.
    EXPECT_EQ(outcome(), ScanOutcome::consistentlyWrongFace);
    EXPECT_TRUE(host->outcomes.empty());
    // The stranger's axis-1 embedding is orthogonal to the enrolled axis 0, so the last similarity
    // written is 0.
    EXPECT_EQ(host->similarities.back(), std::optional<float>(0.0f));
}

// What a frame in the middle of a run of failing frames does to the 2 s.
TEST_F(ScanLoopTest, OnlyAFrameWithoutAFaceRestartsTheWrongFaceTime) {
    enrollMe();
    struct Case {
        const char* name;
        std::function<FrameAnalysis()> between;
        bool restarts;
    };
    const Case cases[] = {
        {"no face", [] { return FrameAnalysis::noFace(); }, true},
        {"unusable face", [this] { return FrameAnalysis::faceUnusable(centreBox); }, false},
        {"crop failed", [this] { return myFaceWith([](LivenessFrame& f) { f.glare.reset(); }); }, false},
    };
    // Each round: stranger at 0, the case's frame at 1 s, strangers at 1.5 s and 2 s; only when
    // the run is restarted is it shorter than 2 s at the 2 s mark.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *result = std::nullopt;
        start(setup());
        feed(strangerFace());
        const ContinuousInstant firstFailure = now();
        takeFrame(c.between());
        waitUntil(firstFailure + 1s);
        runAnalysis();
        takeFrame(strangerFace());
        waitUntil(firstFailure + 1500ms);
        runAnalysis();
        takeFrame(strangerFace());
        waitUntil(firstFailure + 2s);
        runAnalysis();
        EXPECT_EQ(finished(), !c.restarts);
        if (c.restarts) {
            takeFrame(strangerFace());
            waitUntil(firstFailure + 3500ms);
            runAnalysis();
            // Restarted by the frame without a face, the run reaches 2 s by 3.5 s.
            EXPECT_EQ(outcome(), ScanOutcome::consistentlyWrongFace);
        } else {
            EXPECT_EQ(outcome(), ScanOutcome::consistentlyWrongFace);
        }
    }
}

TEST_F(ScanLoopTest, AMatchBeforeLivenessIsConfirmedGoesOnAndClearsTheWrongFaceTime) {
    enrollMe();
    start(setup());
    feed(strangerFace());
    const ContinuousInstant firstFailure = now();
    // The enrolled face at 1.5 s matches without confirmed liveness, so the scan goes on and the
    // wrong-face time is cleared.
    takeFrame(myFace());
    waitUntil(firstFailure + 1500ms);
    runAnalysis();
    EXPECT_FALSE(finished());  // liveness pending after two frames
    takeFrame(strangerFace());
    waitUntil(firstFailure + 2500ms);
    runAnalysis();
    EXPECT_FALSE(finished());  // the failing run started again at this frame
    takeFrame(strangerFace());
    waitUntil(firstFailure + 4500ms);
    runAnalysis();
    // 2 s after the stranger frame at 2.5 s, at 4.5 s, the run ends the scan.
    EXPECT_EQ(outcome(), ScanOutcome::consistentlyWrongFace);
}

TEST_F(ScanLoopTest, ADenialEndsTheScanEvenWhenTheFrameMatches) {
    enrollMe();
    struct Case {
        const char* name;
        std::function<void(LivenessFrame&)> spoof;
        const char* outcomeText;
        const char* logLine;
    };
    const Case cases[] = {
        {"glare", [](LivenessFrame& f) { f.glare = GlareSample{140, 0.08f, 1.0f}; },
         "Screen glare detected — this looks like a photo on a display.", "liveness DENIED by glossGlare"},
        {"device", [](LivenessFrame& f) { f.deviceOverlapFraction = 0.5; },
         "A device-shaped rectangle was detected around the face — this looks like a photo or screen.",
         "liveness DENIED by deviceDetected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *result = std::nullopt;
        // The outcomes are cleared per round so that each holds only its own denial text; the
        // similarities are not cleared.
        host->outcomes.clear();
        start(setup());
        // Each spoofed frame carries my face and a matching embedding, so only the liveness denial
        // keeps the scan from a match.
        feed(myFaceWith(c.spoof));
        feed(myFaceWith(c.spoof));
        EXPECT_FALSE(finished());
        feed(myFaceWith(c.spoof));  // the third frame would confirm and match
        EXPECT_EQ(outcome(), ScanOutcome::spoofSuspected);
        EXPECT_EQ(host->outcomes, std::vector<std::optional<std::string>>{c.outcomeText});
        EXPECT_EQ(countLines(c.logLine), 1u);
    }
    EXPECT_EQ(countLines("live n=3 gloss=1.00/1.00 dev=0.00 crop=140"), 1u);
    EXPECT_EQ(countLines("live n=3 gloss=0.00/1.00 dev=0.50 crop=140"), 1u);
    EXPECT_EQ(countLines("liveness confirmed by auto n=3"), 0u);
    // Two ranked frames per round across the two rounds: the third, denied frame writes no
    // similarity.
    EXPECT_EQ(host->similarities.size(), 4u);  // the denied frames are not ranked
}

TEST(ScanLogTextTest, DenialTexts) {
    const std::pair<LivenessCue, const char*> cases[] = {
        {LivenessCue::glossGlare, "Screen glare detected — this looks like a photo on a display."},
        {LivenessCue::deviceDetected,
         "A device-shaped rectangle was detected around the face — this looks like a photo or screen."},
        {LivenessCue::flatVs3D, "Liveness check failed."},
        {LivenessCue::depthPose, "Liveness check failed."},
        {LivenessCue::blink, "Liveness check failed."},
    };
    // Only glare and a device rectangle have their own texts; every other cue gives the same
    // generic failure.
    for (const auto& [cue, text] : cases) EXPECT_EQ(scanDenialText(cue), text) << toString(cue);
}

// Every line and text of the scan with numbers in it, checked byte for byte.
void expectLinesAndOutcomeTexts() {
    LivenessSnapshot snapshot;
    snapshot.frameCount = 12;
    // A crop of 99.5 prints as 100; absent cue readings print as 0.00.
    EXPECT_EQ(scanLivenessLine(snapshot, 99.5), "live n=12 gloss=0.00/0.00 dev=0.00 crop=100");
    snapshot.cueStates[LivenessCue::glossGlare].reading = {0.125f, 0.5f};
    snapshot.cueStates[LivenessCue::deviceDetected].reading = {0.875f, 1.0f};
    // The halves 0.125 and 0.875 print as 0.12 and 0.88, and 99.5 above as 100, each on the even
    // last digit.
    EXPECT_EQ(scanLivenessLine(snapshot, 64), "live n=12 gloss=0.12/0.50 dev=0.88 crop=64");

    FaceIdentity identity;
    identity.name = "Alex";
    const ScoredIdentity best{identity, 0.6875f, 0.71875f};
    // Without a quality the q field prints -1.00; 0.6875 prints as 0.688 and 0.71875 as 0.719.
    EXPECT_EQ(scanSimilarityLine("sface-2021dec", best, AlignmentTier::twoPoint, std::nullopt),
              "sim sface-2021dec centroid=0.688 max=0.719 tier=2-point (eyes only) q=-1.00");
    EXPECT_EQ(scanSimilarityLine("m", best, AlignmentTier::paddedCrop, 0.5f),
              "sim m centroid=0.688 max=0.719 tier=padded crop (no alignment) q=0.50");
    EXPECT_EQ(scanMatchText(best, LivenessCue::depthPose, 9), "Matched Alex at 0.688, live via depthPose (9 frames)");
    // With no cue the match text names "-" as the liveness cue, and the confirmation line below
    // names "auto".
    EXPECT_EQ(scanMatchText(best, std::nullopt, 3), "Matched Alex at 0.688, live via - (3 frames)");
    EXPECT_EQ(scanConfirmationLine(LivenessCue::blink, 4), "liveness confirmed by blink n=4");
    EXPECT_EQ(scanConfirmationLine(std::nullopt, 3), "liveness confirmed by auto n=3");
    EXPECT_EQ(scanDenialLine(LivenessCue::deviceDetected), "liveness DENIED by deviceDetected");
}

TEST(ScanLogTextTest, LinesAndOutcomeTexts) { expectLinesAndOutcomeTexts(); }

// The same expectations under a comma-decimal locale: every number must still use a point.
TEST(ScanLogTextTest, LinesKeepTheirDecimalPointUnderACommaLocale) {
    const ScopedCommaLocale comma;
    expectLinesAndOutcomeTexts();
}

TEST_F(ScanLoopTest, HeavyModeAsksForABlinkOnlyAfterOneAndAHalfSeconds) {
    struct Case {
        bool heavy;
        Duration at;
        bool hint;
    };
    // Heavy mode shows the blink hint on a frame decided 1.6 s after the loop started but not at
    // 1.5 s; without heavy mode there is none even at 1.6 s.
    const Case cases[] = {{true, 1500ms, false}, {true, 1600ms, true}, {false, 1600ms, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.heavy << " " << c.at.count());
        *result = std::nullopt;
        UnlockHUD::shared().showScanning();
        // setup(true) turns on enhanced liveness, which is what heavy mode is here.
        start(setup(c.heavy));
        const ContinuousInstant loopStart = now();
        takeFrame(myFace());
        waitUntil(loopStart + c.at);
        runAnalysis();
        EXPECT_EQ(UnlockHUD::shared().scanningHint().get(),
                  c.hint ? std::optional<std::string>("눈을 한 번 깜빡여 주세요") : std::nullopt);
        handle.cancel();
        wait(20ms);
    }
}

TEST_F(ScanLoopTest, HeavyModeConfirmsByABlinkAndSaysSo) {
    enrollMe();
    start(setup(true));
    // The eye pictures: open, and shut (uncorrelated with the open one).
    auto look = [](bool open) {
        std::vector<float> values;
        // The open pattern alternates +1 and -1, the shut one is +1 then -1 by halves; their dot
        // product is 0, so the two pictures are uncorrelated.
        for (int k = 0; k < 128; ++k) values.push_back(open ? (k % 2 == 0 ? 1.0f : -1.0f) : (k < 64 ? 1.0f : -1.0f));
        return values;
    };
    // Open, open, then shut at an aspect ratio of 0.1; the fourth frame opens the eyes again and
    // completes the blink.
    for (double openness : {0.3, 0.3, 0.1}) {
        feed(myFaceWith([openness, &look](LivenessFrame& f) {
            f.leftEyeAspectRatio = openness;
            f.rightEyeAspectRatio = openness;
            f.leftEyePatch = f.rightEyePatch = look(openness > 0.2);
        }));
    }
    EXPECT_FALSE(finished());  // heavy mode does not confirm by frame count
    feed(myFaceWith([&look](LivenessFrame& f) {
        f.leftEyeAspectRatio = 0.3;
        f.rightEyeAspectRatio = 0.3;
        f.leftEyePatch = f.rightEyePatch = look(true);
    }));
    EXPECT_EQ(outcome(), ScanOutcome::matched);
    EXPECT_EQ(countLines("liveness confirmed by blink n=4"), 1u);
    EXPECT_EQ(host->outcomes.back(), std::optional<std::string>("Matched 나 at 1.000, live via blink (4 frames)"));
}

TEST_F(ScanLoopTest, ConfirmationIsLoggedOnceAndAFrameWithoutCropIsSkipped) {
    start(setup());
    // Nobody is enrolled, so five frames confirm at the third and the scan goes on.
    for (int i = 0; i < 5; ++i) feed(myFace());
    // A sixth frame without a glare sample is skipped: no live line for n=6, no similarity and no
    // threshold read.
    feed(myFaceWith([](LivenessFrame& f) { f.glare.reset(); }));
    const auto confirmations = logLines();
    EXPECT_EQ(std::count_if(confirmations.begin(), confirmations.end(),
                            [](const std::string& l) { return l.starts_with("liveness confirmed by "); }),
              1);
    EXPECT_EQ(countLines("liveness confirmed by auto n=3"), 1u);
    EXPECT_EQ(countLines("live: crop failed, frame skipped"), 1u);
    EXPECT_EQ(countLines("live n=6 gloss=0.00/1.00 dev=0.00 crop=140"), 0u);
    // Nobody enrolled: nothing ranked, so the similarity reads absent and no sim line.
    EXPECT_EQ(host->similarities, std::vector<std::optional<float>>(5, std::nullopt));
    // One threshold read for each of the five frames that reached matching.
    EXPECT_EQ(host->thresholdReads, 5);
    const auto lines = logLines();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("sim "); }));
}

TEST_F(ScanLoopTest, TheThresholdIsReadAtEveryMatchTest) {
    enrollMe();
    // A threshold above any cosine similarity keeps three frames with confirmed liveness from
    // matching.
    host->threshold = 1.5f;  // nothing can match
    start(setup());
    for (int i = 0; i < 3; ++i) feed(myFace());
    EXPECT_FALSE(finished());
    host->threshold = 0.62f;
    feed(myFace());
    EXPECT_EQ(outcome(), ScanOutcome::matched);
    // Four reads for four frames: the threshold is taken fresh at each, so lowering it takes
    // effect on the next frame.
    EXPECT_EQ(host->thresholdReads, 4);
}

TEST_F(ScanLoopTest, ACancellationOrANewerScanDuringTheAnalysisEndsTheScanWithoutDeciding) {
    enrollMe();
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        *result = std::nullopt;
        // Each round starts the loop at generation 7; raising the host's generation to 8 while the
        // analysis is pending makes this scan no longer the newest.
        host->generation = 7;
        start(setup());
        feed(myFace());
        feed(myFace());
        takeFrame(myFace());  // would confirm and match
        if (cancel) {
            handle.cancel();
        } else {
            host->generation = 8;
        }
        const std::size_t similaritiesBefore = host->similarities.size();
        runAnalysis();
        EXPECT_EQ(outcome(), ScanOutcome::noResolution);
        // The analysis still runs, but the loop neither writes a similarity nor logs the
        // confirmation this frame would have given.
        EXPECT_EQ(host->similarities.size(), similaritiesBefore);
        EXPECT_EQ(countLines("liveness confirmed by auto n=3"), 0u);
    }
}

TEST_F(ScanLoopTest, ACancelledScanEndsAtTheNextLoopHead) {
    start(setup());
    wait(100ms);
    // The cancellation is seen at the loop's next head during runUntilIdle, with no frame ever
    // taken.
    handle.cancel();
    env.runtime.ui.runUntilIdle();
    EXPECT_EQ(outcome(), ScanOutcome::noResolution);
}

TEST_F(ScanLoopTest, FramesPublishedDuringAnAnalysisAreSkipped) {
    start(setup());
    takeFrame(FrameAnalysis::noFace());
    // Frames 2 and 3 are published while frame 1's analysis is pending; 3 replaces 2 as the
    // current frame before the loop looks again.
    publishFrame();  // 2
    wait(100ms);
    EXPECT_EQ(env.runtime.background.pending(), 1u);
    publishFrame();  // 3
    script->push(FrameAnalysis::noFace());
    runAnalysis();
    wait(20ms);
    // The second analysis is frame 3's; the script entry pushed for it answers it.
    runAnalysis();
    EXPECT_EQ(script->askedFrames(), (std::vector<std::uint64_t>{1, 3}));
    wait(100ms);  // the same frame is never taken twice
    EXPECT_EQ(env.runtime.background.pending(), 0u);
}

// A test scan fires the flash once two brightness samples are in and logs
// the measurement on the first recognized frame more than 0.65 s later.
TEST_F(ScanLoopTest, ATestScanFiresTheFlashAndLogsTheMeasurementOnce) {
    // Each test environment lets go of the shared probe; this test's probe makes one panel.
    const std::size_t flashWindowsBefore = panels().flashWindows().size();
    // Each frame is published on a 20 ms poll, taken, and decided at a chosen instant, so capture
    // and decision times are exact.
    start(setup());
    const ContinuousInstant t0 = now();
    auto frameAt = [&](Duration capturedAfterStart, Duration decidedAfterStart, FrameLuma::Sample luma) {
        waitUntil(t0 + capturedAfterStart);
        takeFrame(myFaceLit(luma));
        ASSERT_LE(now(), t0 + decidedAfterStart) << "took the frame late";
        waitUntil(t0 + decidedAfterStart);
        runAnalysis();
    };
    // capturedAt is the publish time; the loop polls every 20 ms, so publish on its poll.
    frameAt(20ms, 40ms, {10, 20, 11, 9, 0.2f});
    // The second brightness sample fires the flash at the decision time, 100 ms; the pre lines are
    // then at 20 - 100 = -80 ms and 60 - 100 = -40 ms.
    frameAt(60ms, 100ms, {12, 20, 13, 11, 0.2f});  // second sample: fires at 100 ms
    EXPECT_EQ(countLines("flash: fired"), 1u);
    EXPECT_EQ(FlashProbe::shared().firedAt(), t0 + 100ms);
    EXPECT_TRUE(panels().flashWindows().back()->isVisible());
    frameAt(120ms, 140ms, {30, 60, 31, 29, 0.2f});
    frameAt(300ms, 320ms, {40, 80, 41, 39, 0.2f});
    // The frame captured at 700 ms is +600 ms; it is decided at 750 ms, exactly 0.65 s after the
    // 100 ms firing, so nothing is logged yet.
    frameAt(700ms, 750ms, {20, 80, 21, 19, 0.2f});  // exactly 0.65 s after the flash: not yet
    EXPECT_EQ(countLines("flash post t= +600ms face=20.0 bg=80.0 top=21.0 bottom=19.0"), 0u);
    // Decided at 780 ms, more than 0.65 s after the flash, this frame logs all lines at once.
    frameAt(760ms, 780ms, {10, 20, 11, 9, 0.2f});
    // The brightest background comes first at +200 ms; the summary compares it with the last frame before.
    const std::vector<std::string> expected{
        "flash pre  t=  -80ms face=10.0 bg=20.0 top=11.0 bottom=9.0",
        "flash pre  t=  -40ms face=12.0 bg=20.0 top=13.0 bottom=11.0",
        "flash post t=  +20ms face=30.0 bg=60.0 top=31.0 bottom=29.0",
        "flash post t= +200ms face=40.0 bg=80.0 top=41.0 bottom=39.0",
        "flash post t= +600ms face=20.0 bg=80.0 top=21.0 bottom=19.0",
        "flash post t= +660ms face=10.0 bg=20.0 top=11.0 bottom=9.0",
        "flash summary Δface=28.0 Δbg=60.0 ratio=0.47 Δtop=28.0 Δbottom=28.0 (peak at bg max)",
    };
    const auto lines = logLines();
    std::vector<std::string> flashLines;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(flashLines),
                 [](const std::string& l) { return l.starts_with("flash ") && l != "flash: fired"; });
    // The summary compares the first bg peak (+200 ms: face 40, bg 80) with the last pre frame
    // (face 12, bg 20): Δface 28, Δbg 60, ratio 28 / 60 = 0.47, top 41 - 13 = 28, bottom 39 - 11 =
    // 28.
    EXPECT_EQ(flashLines, expected);
    frameAt(900ms, 920ms, {10, 20, 11, 9, 0.2f});
    EXPECT_EQ(countLines("flash: fired"), 1u);
    // A later frame neither fires the flash again nor logs the measurement again.
    EXPECT_EQ(countLines(expected.back()), 1u);
    EXPECT_EQ(panels().flashWindows().size(), flashWindowsBefore + 1);
}

TEST_F(ScanLoopTest, AnUnlockScanNeverFiresTheFlash) {
    env.sessionEvents.setScreenLocked(true);
    start(setup(), true);
    // Five lit frames give enough brightness samples, but an unlock scan does not fire the flash.
    for (int i = 0; i < 5; ++i) feed(myFaceLit({10, 20, 11, 9, 0.2f}));
    EXPECT_EQ(countLines("flash: fired"), 0u);
    EXPECT_EQ(FlashProbe::shared().firedAt(), std::nullopt);
}

TEST_F(ScanLoopTest, AScanStartsWithTheFlashOffAndItsFiringForgotten) {
    // Firing before the scan shows that starting a scan turns the flash off and forgets when it
    // fired.
    FlashProbe::shared().fire();
    start(setup());
    EXPECT_EQ(FlashProbe::shared().firedAt(), std::nullopt);
    EXPECT_FALSE(panels().flashWindows().back()->isVisible());
}

}  // namespace
}  // namespace orvanta
