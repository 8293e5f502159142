// The test scan's flash measurement on its own: when it fires, which entries
// its lines show, the summary's peak and ratio, and the history's limit.
#include "unlock/flash_diagnostics.h"

#include <gtest/gtest.h>

#include "support/test_environment.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// Ten seconds in, so entries as early as 400 ms before the flash are still positive instants.
const ContinuousInstant flashAt{10s};

// Entries are placed relative to the flash; top and bottom default to 0 and the sample's last
// field is always 0.2.
FlashDiagnostics::Entry entry(Duration fromFlash, float face, float background, float top = 0, float bottom = 0) {
    return {flashAt + fromFlash, FrameLuma::Sample{face, background, top, bottom, 0.2f}};
}

TEST(FlashDiagnosticsTest, MeasurementLinesForEachShapeOfHistory) {
    struct Case {
        const char* name;
        std::deque<FlashDiagnostics::Entry> history;
        std::vector<std::string> lines;
    };
    // Traced: in the first case the -400 ms entry falls out and the summary sets the last pre
    // entry (4, 4) against the post peak (9, 8), Δface 5 and Δbg 4, ratio 5 / 4 = 1.25, the entry
    // at 0 ms counting as after the flash; in the third the two posts with bg 50 tie and +30 ms
    // wins, so Δface is 20 - 10 = 10 and the ratio 10 / 40 = 0.25; a Δbg of 0 prints ratio 0.00,
    // and two negative deltas give a positive ratio.
    const Case cases[] = {
        {"only the last three entries before the flash",
         {entry(-400ms, 1, 1), entry(-300ms, 2, 2), entry(-200ms, 3, 3), entry(-100ms, 4, 4), entry(0ms, 9, 8)},
         {"flash pre  t= -300ms face=2.0 bg=2.0 top=0.0 bottom=0.0",
          "flash pre  t= -200ms face=3.0 bg=3.0 top=0.0 bottom=0.0",
          "flash pre  t= -100ms face=4.0 bg=4.0 top=0.0 bottom=0.0",
          "flash post t=   +0ms face=9.0 bg=8.0 top=0.0 bottom=0.0",
          "flash summary Δface=5.0 Δbg=4.0 ratio=1.25 Δtop=0.0 Δbottom=0.0 (peak at bg max)"}},
        {"no change of background reads as ratio 0",
         {entry(-50ms, 10, 30, 12, 8), entry(40ms, 14, 30, 15, 13)},
         {"flash pre  t=  -50ms face=10.0 bg=30.0 top=12.0 bottom=8.0",
          "flash post t=  +40ms face=14.0 bg=30.0 top=15.0 bottom=13.0",
          "flash summary Δface=4.0 Δbg=0.0 ratio=0.00 Δtop=3.0 Δbottom=5.0 (peak at bg max)"}},
        {"the earliest of equally bright backgrounds is the peak",
         {entry(-20ms, 10, 10), entry(30ms, 20, 50), entry(60ms, 40, 50), entry(90ms, 30, 40)},
         {"flash pre  t=  -20ms face=10.0 bg=10.0 top=0.0 bottom=0.0",
          "flash post t=  +30ms face=20.0 bg=50.0 top=0.0 bottom=0.0",
          "flash post t=  +60ms face=40.0 bg=50.0 top=0.0 bottom=0.0",
          "flash post t=  +90ms face=30.0 bg=40.0 top=0.0 bottom=0.0",
          "flash summary Δface=10.0 Δbg=40.0 ratio=0.25 Δtop=0.0 Δbottom=0.0 (peak at bg max)"}},
        {"a darker background after the flash gives negative deltas",
         {entry(-20ms, 10, 40), entry(30ms, 5, 20)},
         {"flash pre  t=  -20ms face=10.0 bg=40.0 top=0.0 bottom=0.0",
          "flash post t=  +30ms face=5.0 bg=20.0 top=0.0 bottom=0.0",
          "flash summary Δface=-5.0 Δbg=-20.0 ratio=0.25 Δtop=0.0 Δbottom=0.0 (peak at bg max)"}},
        {"nothing after the flash: no summary", {entry(-20ms, 10, 40)},
         {"flash pre  t=  -20ms face=10.0 bg=40.0 top=0.0 bottom=0.0"}},
        {"nothing before the flash: no summary", {entry(1500ms, 10, 40)},
         {"flash post t=+1500ms face=10.0 bg=40.0 top=0.0 bottom=0.0"}},
        {"milliseconds truncated toward zero",
         {entry(-1999us, 1, 1), entry(1999us, 2, 2)},
         {"flash pre  t=   -1ms face=1.0 bg=1.0 top=0.0 bottom=0.0",
          "flash post t=   +1ms face=2.0 bg=2.0 top=0.0 bottom=0.0",
          "flash summary Δface=1.0 Δbg=1.0 ratio=1.00 Δtop=0.0 Δbottom=0.0 (peak at bg max)"}},
        {"empty history", {}, {}},
    };
    // Each case's name goes into the failure message, so a mismatch shows which history broke.
    for (const Case& c : cases) {
        EXPECT_EQ(FlashDiagnostics::measurementLines(c.history, flashAt), c.lines) << c.name;
    }
}

// The fire callback counts its calls and always answers flashAt, so the measurement's times are
// fixed by that, not by the instant passed to afterFrame.
class FlashDiagnosticsFiringTest : public ::testing::Test {
protected:
    testing::TestEnvironment env;
    int fired = 0;
    // Declared after fired, so the counter exists before the callback can reach it.
    FlashDiagnostics flash{[this] {
        ++fired;
        return flashAt;
    }};
};

TEST_F(FlashDiagnosticsFiringTest, FiresOnceTwoSamplesAreInAndLogsOnceMoreThan0_65SecondsLater) {
    flash.record(flashAt - 80ms, FrameLuma::Sample{10, 20, 0, 0, 0.1f});
    flash.afterFrame(flashAt - 80ms);
    EXPECT_EQ(fired, 0);
    flash.record(flashAt - 40ms, std::nullopt);  // a missing sample counts for nothing
    flash.afterFrame(flashAt - 40ms);
    // One usable sample so far: the missing one at -40 ms was not counted.
    EXPECT_EQ(fired, 0);
    flash.record(flashAt - 10ms, FrameLuma::Sample{12, 20, 0, 0, 0.1f});
    flash.afterFrame(flashAt);
    // Fired by the second usable sample, on the afterFrame that follows it.
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(flash.firedAt(), flashAt);
    EXPECT_EQ(env.log.messages(), std::vector<std::string>{"flash: fired"});

    flash.record(flashAt + 100ms, FrameLuma::Sample{20, 40, 0, 0, 0.1f});
    // Exactly 650 ms after the flash is not yet enough and 651 ms is, so the window is strictly
    // longer than 0.65 s.
    flash.afterFrame(flashAt + 650ms);
    EXPECT_FALSE(flash.summaryLogged());
    flash.afterFrame(flashAt + 651ms);
    EXPECT_TRUE(flash.summaryLogged());
    // Later frames neither fire again nor log again.
    flash.afterFrame(flashAt + 2s);
    EXPECT_EQ(fired, 1);
    // The summary sets the last pre entry (12, 20) against the only post one (20, 40): Δface 8,
    // Δbg 20, ratio 8 / 20 = 0.40.
    EXPECT_EQ(env.log.messages(), (std::vector<std::string>{
                                      "flash: fired",
                                      "flash pre  t=  -80ms face=10.0 bg=20.0 top=0.0 bottom=0.0",
                                      "flash pre  t=  -10ms face=12.0 bg=20.0 top=0.0 bottom=0.0",
                                      "flash post t= +100ms face=20.0 bg=40.0 top=0.0 bottom=0.0",
                                      "flash summary Δface=8.0 Δbg=20.0 ratio=0.40 Δtop=0.0 Δbottom=0.0 (peak at bg max)",
                                  }));
}

TEST_F(FlashDiagnosticsFiringTest, AMeasurementWithNothingAfterTheFlashIsStillLoggedOnlyOnce) {
    flash.record(flashAt - 80ms, FrameLuma::Sample{10, 20, 0, 0, 0.1f});
    flash.record(flashAt - 40ms, FrameLuma::Sample{10, 20, 0, 0, 0.1f});
    // Fires here on two usable samples; with nothing recorded after, the later frames log only the
    // fired line and the two pre lines, and only once.
    flash.afterFrame(flashAt);
    flash.afterFrame(flashAt + 1s);
    flash.afterFrame(flashAt + 2s);
    EXPECT_TRUE(flash.summaryLogged());
    EXPECT_EQ(env.log.messages().size(), 3u);  // fired and two pre lines
}

TEST_F(FlashDiagnosticsFiringTest, TheHistoryKeepsTheLastTwentySamples) {
    // Twenty-five samples at distinct milliseconds whose face value is their index, so the
    // history's ends tell which were kept: 0 to 4 fall out.
    for (int i = 0; i < 25; ++i) {
        flash.record(ContinuousInstant{std::chrono::milliseconds(i)}, FrameLuma::Sample{float(i), 0, 0, 0, 0});
    }
    ASSERT_EQ(flash.history().size(), 20u);
    EXPECT_EQ(flash.history().front().sample.face, 5.0f);
    EXPECT_EQ(flash.history().back().sample.face, 24.0f);
}

}  // namespace
}  // namespace orvanta
