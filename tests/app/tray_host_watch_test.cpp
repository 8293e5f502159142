// The look for a tray host on virtual time: nothing before the delay, one
// look at it, the no-tray notice (and its log line) only when there is no
// host, never a second time, and no look once the watch is gone.
#include "app/tray_host_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/test_environment.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

class TrayHostWatchTest : public ::testing::Test {
protected:
    std::unique_ptr<TrayHostWatch> watch(bool hostIsThere) {
        return std::make_unique<TrayHostWatch>(
            [this, hostIsThere] {
                ++looks;
                return hostIsThere;
            },
            [this] { ++notices; });
    }

    testing::TestEnvironment env;
    int looks = 0;
    int notices = 0;
};

TEST_F(TrayHostWatchTest, WithoutAHostTheNoticeComesOnceAfterTheDelay) {
    EXPECT_EQ(TrayHostWatch::delay, 5s);
    auto watching = watch(false);
    env.runtime.ui.runUntilIdle();
    env.runtime.ui.advance(TrayHostWatch::delay - 1ms);
    EXPECT_EQ(looks, 0) << "the tray host may still be starting";
    EXPECT_EQ(notices, 0);

    env.runtime.ui.advance(1ms);
    EXPECT_EQ(looks, 1);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(env.log.messages(), std::vector<std::string>{"tray: no tray host found; the icon cannot show"});

    env.runtime.ui.advance(1h);
    EXPECT_EQ(looks, 1) << "one look per run";
    EXPECT_EQ(notices, 1);
}

TEST_F(TrayHostWatchTest, WithAHostNothingIsSaid) {
    auto watching = watch(true);
    env.runtime.ui.advance(TrayHostWatch::delay);
    EXPECT_EQ(looks, 1);
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(env.log.messages().empty());
    env.runtime.ui.advance(1h);
    EXPECT_EQ(looks, 1);
}

TEST_F(TrayHostWatchTest, AWatchThatGoesBeforeTheDelayNeverLooks) {
    auto watching = watch(false);
    env.runtime.ui.advance(2s);
    watching.reset();
    env.runtime.ui.advance(1h);
    EXPECT_EQ(looks, 0);
    EXPECT_EQ(notices, 0);
}

}  // namespace
}  // namespace orvanta
