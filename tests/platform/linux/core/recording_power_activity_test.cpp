// The recording power activity: begun activities are kept with their options
// and reason until their token ends them; each token ends only its own.
#include "platform/linux/core/recording_power_activity.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(RecordingPowerActivityTest, KeepsEachActivityUntilItsTokenEndsIt) {
    RecordingPowerActivity power;
    const PowerActivityToken scan = power.begin(0xFF00EFFFFFull, "Face unlock scan in progress");
    const PowerActivityToken other = power.begin(1, "other");
    EXPECT_FALSE(scan == other);
    ASSERT_EQ(power.held().size(), 2u);
    EXPECT_EQ(power.held()[0].options, 0xFF00EFFFFFull);
    EXPECT_EQ(power.held()[0].reason, "Face unlock scan in progress");

    power.end(scan);
    ASSERT_EQ(power.held().size(), 1u);
    EXPECT_EQ(power.held()[0].reason, "other");

    power.end(scan);  // already ended
    EXPECT_EQ(power.held().size(), 1u);
    power.end(other);
    EXPECT_TRUE(power.held().empty());
}

TEST(RecordingPowerActivityTest, TokensAreNotReusedAfterAnEnd) {
    RecordingPowerActivity power;
    const PowerActivityToken first = power.begin(1, "a");
    power.end(first);
    const PowerActivityToken second = power.begin(1, "b");
    EXPECT_FALSE(first == second);
    power.end(first);  // a stale token does not end the new activity
    EXPECT_EQ(power.held().size(), 1u);
}

}  // namespace
}  // namespace orvanta
