// The scan loop on virtual time: scripted frame analyses, the real liveness
// analyzer, the shared enrolled-face store, indicator and flash probe on fake
// panels, and a host that records what the loop writes.
#include "unlock/scan_loop.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "unlock/scan_loop_fixture.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::axisEmbedding;

class ScanLoopTest : public testing::ScanLoopFixture {};

TEST_F(ScanLoopTest, WithoutAPipelineEndsAtOnceAndLeavesTheFlashAlone) {
    FlashProbe::shared().fire();
    ScanLoopSetup s = setup();
    s.pipeline = nullptr;
    start(s);
    EXPECT_EQ(outcome(), ScanOutcome::noResolution);
    EXPECT_TRUE(FlashProbe::shared().firedAt().has_value());
    EXPECT_TRUE(panels().flashWindows().back()->isVisible());
    EXPECT_TRUE(script->askedFrames().empty());
}

TEST_F(ScanLoopTest, ATestScanMatchesALiveEnrolledFace) {
    enrollMe();
    start(setup());
    feed(myFace());
    feed(myFace());
    EXPECT_FALSE(finished());  // liveness still pending: two frames
    feed(myFace());
    EXPECT_EQ(outcome(), ScanOutcome::matched);
    EXPECT_EQ(host->outcomes.back(), std::optional<std::string>("Matched 나 at 1.000, live via - (3 frames)"));
    EXPECT_EQ(UnlockHUD::shared().phase().get(), HUDPhase::success);
    EXPECT_TRUE(host->statusMessages.empty());
    EXPECT_TRUE(host->injections.empty());
    EXPECT_EQ(countLines("liveness confirmed by auto n=3"), 1u);
    EXPECT_EQ(countLines("sim sface-2021dec centroid=1.000 max=1.000 tier=5-point q=0.80"), 3u);
    EXPECT_EQ(countLines("live n=3 gloss=0.00/1.00 dev=0.00 crop=140"), 1u);
}

TEST_F(ScanLoopTest, AnUnlockScanTypesThePasswordAndAwaitsTheTyping) {
    enrollMe();
    env.sessionEvents.setScreenLocked(true);
    host->injectionAnswer = false;
    start(setup(), true);
    for (int i = 0; i < 3; ++i) feed(myFace());
    EXPECT_FALSE(finished());  // typing takes 300 ms
    EXPECT_EQ(host->injections, std::vector<std::int64_t>{7});
    EXPECT_EQ(host->statusMessages, std::vector<std::string>{"인식됨 — 여는 중…"});
    EXPECT_EQ(UnlockHUD::shared().phase().get(), HUDPhase::success);
    wait(300ms);
    EXPECT_EQ(outcome(), ScanOutcome::matchedButNotInjected);
}

}  // namespace
}  // namespace orvanta
