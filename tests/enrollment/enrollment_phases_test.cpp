// The enrollment's phases: the initial state, the transitions with their
// texts, haptics and log lines, the calls that do nothing in the wrong phase,
// and the helpers.
#include <gtest/gtest.h>

#include "enrollment_test_support.h"

namespace orvanta::testing {
namespace {

using Phase = EnrollmentController::Phase;
using namespace std::chrono_literals;

// A fresh controller sits in the intro with every observable at its idle value: with passStartedAt
// unset, passElapsed reads 0, and no log line is written before the first transition.
TEST_F(EnrollmentControllerTest, ANewControllerShowsTheIntroAndLogsNothing) {
    EXPECT_EQ(controller->phase().get(), Phase::intro);
    EXPECT_EQ(controller->pass().get(), 1);
    EXPECT_EQ(controller->prompt().get(), "얼굴 등록 방법");
    EXPECT_EQ(controller->hint().get(),
              "먼저 카메라 프레임 안에 얼굴을 맞춰 주세요. 그다음 고개를 천천히 원을 그리듯 움직여 얼굴의 모든 각도를 "
              "보여 주세요.");
    EXPECT_FALSE(controller->errorMessage().get());
    EXPECT_FALSE(controller->running().get());
    EXPECT_EQ(controller->runGeneration().get(), 0);
    EXPECT_FALSE(controller->cameraOwner().get());
    EXPECT_FALSE(controller->passStartedAt().get());
    EXPECT_EQ(controller->passElapsed(), 0);
    EXPECT_TRUE(log.messages().empty());
}

// Positioning sets its own prompt and a hint of a single space rather than an empty string; one
// call brings captureRevision to 1, and no haptic fires until scanning starts.
TEST_F(EnrollmentControllerTest, StartingPositioningSetsItsTextsAndLogs) {
    controller->startPositioning();
    EXPECT_EQ(controller->phase().get(), Phase::positioning);
    EXPECT_EQ(controller->prompt().get(), "프레임 안에 얼굴을 맞춰 주세요");
    EXPECT_EQ(controller->hint().get(), " ");
    EXPECT_EQ(controller->captureRevision().get(), 1);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"enroll v8 pass=1 positioning"});
    EXPECT_TRUE(haptics.patterns().empty());
}

// positionAt brings the controller into scanning, which fires the generic haptic and logs the
// pass's 64 ticks and its minimum of six samples.
TEST_F(EnrollmentControllerTest, TheFirstPassRunsFromScanningToItsCompletion) {
    positionAt(0.0, 0.0);
    EXPECT_EQ(controller->prompt().get(), "고개를 천천히 돌려 원을 채워 주세요");
    EXPECT_EQ(controller->hint().get(), " ");
    EXPECT_EQ(haptics.patterns(), std::vector{HapticPattern::generic});
    EXPECT_TRUE(logged("enroll v8 pass=1 scanning started: ticks=64 minSamples=6"));

    // The elapsed time in the completion line counts from the start of scanning: 2.5 s of waiting
    // plus four scans 0.3 s apart gives 3.70 s.
    runtime.ui.advance(2500ms);
    for (int i = 0; i < 4; ++i) scanAfter(300ms, scriptedAnalysis(0.0, 0.0));
    // Four samples are enough for acceptPartialCircle even with no ring tick filled, as ticks=0/64
    // shows, and completing the pass fires the levelChange haptic.
    controller->acceptPartialCircle();
    EXPECT_EQ(controller->phase().get(), Phase::firstPassComplete);
    EXPECT_EQ(controller->prompt().get(), "첫 번째 스캔 완료");
    EXPECT_EQ(controller->hint().get(), " ");
    EXPECT_EQ(haptics.patterns().back(), HapticPattern::levelChange);
    const auto lines = log.messages();
    ASSERT_GE(lines.size(), 2u);
    // The acceptance line comes just before the completion line, which lists the bucket counts and
    // an empty holds list because no frame was rejected.
    EXPECT_EQ(lines[lines.size() - 2], "enroll partial circle accepted pass=1 ticks=0/64");
    EXPECT_EQ(lines.back(),
              "enroll pass 1 complete: 4 samples this pass, 4 total, elapsed=3.70s ticks=0/64 buckets=front:4 holds=");
}

TEST_F(EnrollmentControllerTest, APartialCircleNeedsFourSamplesOfThePass) {
    positionAt(0.0, 0.0);
    // A turn from 0° to 191.25° fills ticks 63 and 0 to 35.
    for (int k = 0; k <= 34; ++k) controller->fillTicks(std::nullopt, k * 5.625);
    // Filled ticks alone complete nothing; the number of samples in the pass decides.
    ASSERT_EQ(controller->filledTicks().get().size(), 37u);
    for (int i = 0; i < 3; ++i) scanAfter(300ms, scriptedAnalysis(0.0, 0.0));
    // With 37 of 64 ticks but only three samples in the pass, the call leaves the phase at
    // scanning.
    controller->acceptPartialCircle();
    EXPECT_EQ(controller->phase().get(), Phase::scanning);
    // A fourth spaced sample makes the same call succeed, and the log reports the ticks filled at
    // that moment.
    scanAfter(300ms, scriptedAnalysis(0.0, 0.0));
    controller->acceptPartialCircle();
    EXPECT_EQ(controller->phase().get(), Phase::firstPassComplete);
    EXPECT_TRUE(logged("enroll partial circle accepted pass=1 ticks=37/64"));
}

TEST_F(EnrollmentControllerTest, TheSecondPassKeepsTheFirstPassSamplesAndEndsInDone) {
    positionAt(0.0, 0.0);
    for (int i = 0; i < 4; ++i) scanAfter(300ms, scriptedAnalysis(0.0, 0.0));
    controller->acceptPartialCircle();
    ASSERT_EQ(controller->phase().get(), Phase::firstPassComplete);

    // Moving to pass 2 goes back to positioning with an empty window of front measures, so a new
    // baseline must be found, while the four samples of pass 1 stay in samples.
    controller->continueToSecondPass();
    EXPECT_EQ(controller->pass().get(), 2);
    EXPECT_EQ(controller->phase().get(), Phase::positioning);
    EXPECT_TRUE(controller->frontMeasures().get().empty());
    EXPECT_EQ(controller->samples().get().size(), 4u);
    EXPECT_TRUE(logged("enroll v8 pass=2 positioning"));

    // A new baseline: the head now rests a little to one side.
    positionAt(0.05, 0.01);
    // Pass 2 has its own prompt and, instead of the blank hint, a hint that shows from the start
    // of its scanning.
    EXPECT_EQ(controller->prompt().get(), "한 번 더, 고개를 천천히 돌려 주세요");
    EXPECT_EQ(controller->hint().get(), "안경을 쓰거나 벗은 모습이 있다면 지금 바꿔도 좋아요");
    EXPECT_TRUE(logged("enroll v8 pass=2 scanning started: ticks=64 minSamples=6"));
    // Bucket counts belong to one pass and start empty again, so the caps reached in pass 1 do not
    // carry over.
    EXPECT_TRUE(controller->bucketCounts().get().empty());

    // 0.12 above the new baseline in pitch: s4, labelled for pass 2; the head
    // then returns, the smoothed direction staying on the ring for one frame.
    scanAfter(300ms, scriptedAnalysis(0.05, 0.13));
    // The 0.13 frame gives direction (0, -1), s4 at 180°; the first return frame smooths it only
    // to length 0.65, still on the ring, so it is s4 too; after that the length falls to 0.4225
    // and below, under 0.5, so the frames are front. Pass 2 labels carry a -2 suffix, while
    // bucketCounts keeps the plain names.
    for (int i = 0; i < 4; ++i) scanAfter(300ms, scriptedAnalysis(0.05, 0.01));
    EXPECT_EQ(poseLabels(), (std::vector<std::string>{"front", "front", "front", "front", "s4-2", "s4-2", "front-2",
                                                      "front-2", "front-2"}));
    EXPECT_EQ(controller->bucketCounts().get(), (EnrollmentController::Counts{{"front", 3}, {"s4", 2}}));
    // Five samples in pass 2 meet the four-sample rule, and because this is the second pass the
    // controller goes to done instead of starting a third.
    controller->acceptPartialCircle();
    EXPECT_EQ(controller->phase().get(), Phase::done);
    EXPECT_EQ(controller->prompt().get(), "얼굴 등록 완료");
    EXPECT_EQ(controller->hint().get(), "완료를 누르면 저장됩니다.");
    // The total adds the four samples of pass 1 to the five of pass 2, giving 9.
    EXPECT_EQ(log.messages().back().rfind("enroll pass 2 complete: 5 samples this pass, 9 total, ", 0), 0u);

    // Pass 2 is the last one.
    controller->continueToSecondPass();
    EXPECT_EQ(controller->phase().get(), Phase::done);
}

TEST_F(EnrollmentControllerTest, RescanDiscardsAllSamplesAndStartsOverAtPassOne) {
    positionAt(0.0, 0.0);
    for (int i = 0; i < 4; ++i) scanAfter(300ms, scriptedAnalysis(0.0, 0.0));
    controller->acceptPartialCircle();
    controller->continueToSecondPass();
    positionAt(0.0, 0.0);
    for (int i = 0; i < 4; ++i) scanAfter(300ms, scriptedAnalysis(0.0, 0.0));
    controller->acceptPartialCircle();
    ASSERT_EQ(controller->phase().get(), Phase::done);
    const auto revision = controller->captureRevision().get();

    // From done, rescan drops the samples of both passes, returns to positioning at pass 1 and
    // raises captureRevision.
    controller->rescan();
    EXPECT_EQ(controller->phase().get(), Phase::positioning);
    EXPECT_EQ(controller->pass().get(), 1);
    EXPECT_TRUE(controller->samples().get().empty());
    EXPECT_TRUE(controller->frontMeasures().get().empty());
    EXPECT_GT(controller->captureRevision().get(), revision);
    const auto lines = log.messages();
    // The rescan line reports the pass and the samples held before they are dropped, four from
    // each pass and 8 in all, and positioning for pass 1 is logged after it.
    EXPECT_EQ(lines[lines.size() - 2], "enroll rescan requested at pass=2 samples=8");
    EXPECT_EQ(lines.back(), "enroll v8 pass=1 positioning");
}

TEST_F(EnrollmentControllerTest, CallsInTheWrongPhaseDoNothing) {
    // In the intro none of the three calls has an effect: there is no pass to continue, rescan or
    // accept.
    controller->continueToSecondPass();
    controller->rescan();
    controller->acceptPartialCircle();
    EXPECT_EQ(controller->phase().get(), Phase::intro);

    positionAt(0.0, 0.0);
    const auto revision = controller->captureRevision().get();
    // During scanning, continueToSecondPass and rescan are both ignored, so neither the phase nor
    // captureRevision moves and no further line is logged.
    controller->continueToSecondPass();
    controller->rescan();
    EXPECT_EQ(controller->phase().get(), Phase::scanning);
    EXPECT_EQ(controller->captureRevision().get(), revision);
    EXPECT_EQ(log.messages().size(), 3u);  // positioning, positioned, scanning started
}

TEST_F(EnrollmentControllerTest, ResetReturnsToTheIntroAndKeepsTheCaptureLoopState) {
    positionAt(0.0, 0.0);
    scanAfter(300ms, scriptedAnalysis(0.0, 0.0));
    // An error is set first so that reset can be seen to clear it along with the samples and
    // counts.
    controller->setErrorMessage("카메라를 찾을 수 없습니다.");
    const auto revision = controller->captureRevision().get();

    controller->reset();
    EXPECT_EQ(controller->phase().get(), Phase::intro);
    EXPECT_EQ(controller->prompt().get(), "얼굴 등록 방법");
    EXPECT_TRUE(controller->samples().get().empty());
    EXPECT_TRUE(controller->frontMeasures().get().empty());
    EXPECT_TRUE(controller->bucketCounts().get().empty());
    EXPECT_EQ(controller->passSampleCount().get(), 0);
    EXPECT_FALSE(controller->errorMessage().get());
    // reset raises captureRevision by exactly one and leaves runGeneration at 0.
    EXPECT_EQ(controller->captureRevision().get(), revision + 1);
    EXPECT_EQ(controller->runGeneration().get(), 0);
}

TEST_F(EnrollmentControllerTest, PassElapsedCountsFromTheStartOfThePhase) {
    controller->startPositioning();
    runtime.ui.advance(1500ms);
    // passElapsed follows the UI clock from the start of the phase: 1500 ms reads as 1.5 s.
    EXPECT_DOUBLE_EQ(controller->passElapsed(), 1.5);
    positionAt(0.0, 0.0);
    // Reaching scanning restarts the count, so it reads 0 before any more time passes.
    EXPECT_DOUBLE_EQ(controller->passElapsed(), 0.0);
    runtime.ui.advance(250ms);
    EXPECT_DOUBLE_EQ(controller->passElapsed(), 0.25);
}

// Counts are written as key:value pairs in key order, joined by commas without spaces; an empty
// map gives an empty string, which is what the holds= field of the completion lines shows.
TEST_F(EnrollmentControllerTest, FormatCountsSortsKeysAndJoinsWithoutBlanks) {
    EXPECT_EQ(EnrollmentController::formatCounts({}), "");
    EXPECT_EQ(EnrollmentController::formatCounts({{"s3", 2}, {"front", 4}}), "front:4,s3:2");
    EXPECT_EQ(EnrollmentController::formatCounts({{"quality_low", 1}, {"no_face", 12}}), "no_face:12,quality_low:1");
}

TEST_F(EnrollmentControllerTest, NotificationsFollowTheRulesOfEachProperty) {
    int phaseChanges = 0, revisionChanges = 0, measureChanges = 0, tickChanges = 0, positionedChanges = 0;
    const Subscription a = controller->phase().subscribe([&] { ++phaseChanges; });
    const Subscription b = controller->captureRevision().subscribe([&] { ++revisionChanges; });
    const Subscription c = controller->frontMeasures().subscribe([&] { ++measureChanges; });
    const Subscription d = controller->filledTicks().subscribe([&] { ++tickChanges; });
    const Subscription e = controller->positionedFrames().subscribe([&] { ++positionedChanges; });

    controller->startPositioning();
    controller->startPositioning();  // the phase does not change again; the revision does
    EXPECT_EQ(phaseChanges, 1);
    EXPECT_EQ(revisionChanges, 2);
    controller->handlePositioningFrame(noFace());  // positionedFrames stays 0: no notification
    EXPECT_EQ(positionedChanges, 0);
    controller->handlePositioningFrame(scriptedAnalysis(0.3, 0.0));  // not frontal: the empty list is assigned again
    EXPECT_EQ(measureChanges, 1);

    positionAt(0.0, 0.0);
    // The counter is zeroed after positionAt so only the two calls below count: 90° covers ticks
    // 15, 16 and 17, three insertions per call and six in all.
    tickChanges = 0;
    controller->fillTicks(std::nullopt, 90);
    controller->fillTicks(std::nullopt, 90);  // every insertion notifies, new or not
    EXPECT_EQ(tickChanges, 6);
    // The set still holds each of the three ticks once.
    EXPECT_EQ(controller->filledTicks().get(), (std::set<int>{15, 16, 17}));
}

}  // namespace
}  // namespace orvanta::testing
