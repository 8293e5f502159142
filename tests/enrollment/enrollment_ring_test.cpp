// The head-turn ring's geometry: directions from poses of both signs, ring
// angles, buckets, and the ticks an angle fills, with the wrap at 0°/360°.
#include "enrollment/enrollment_ring.h"

#include <gtest/gtest.h>

#include <set>

namespace orvanta {
namespace {

// ticksToFill returns ticks in order and may repeat them, so tests that only care which ticks are
// filled compare sets.
std::set<int> asSet(const std::vector<int>& ticks) { return {ticks.begin(), ticks.end()}; }

struct PoseCase {
    const char* name;
    double yaw, pitch;
    HeadDirection direction;
    double angle;
    std::set<int> ticks;
    const char* bucket;
};

TEST(EnrollmentRingTest, PosesOfBothSignsReachTheRingWhereTheHeadTurns) {
    const double baseYaw = 0.05, basePitch = -0.02;
    const PoseCase cases[] = {
        {"yaw below the baseline", baseYaw - 0.12, basePitch, {1, 0}, 90, {15, 16, 17}, "s2"},
        {"yaw above the baseline", baseYaw + 0.12, basePitch, {-1, 0}, 270, {47, 48, 49}, "s6"},
        {"pitch below the baseline", baseYaw, basePitch - 0.12, {0, 1}, 0, {63, 0, 1}, "s0"},
        {"pitch above the baseline", baseYaw, basePitch + 0.12, {0, -1}, 180, {31, 32, 33}, "s4"},
        {"both below", baseYaw - 0.12, basePitch - 0.12, {1, 1}, 45, {7, 8, 9}, "s1"},
        {"yaw above, pitch below", baseYaw + 0.12, basePitch - 0.12, {-1, 1}, 315, {55, 56, 57}, "s7"},
    };
    for (const PoseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HeadDirection direction = EnrollmentRing::targetDirection({c.yaw, c.pitch}, baseYaw, basePitch);
        EXPECT_NEAR(direction.x, c.direction.x, 1e-9);
        EXPECT_NEAR(direction.y, c.direction.y, 1e-9);
        EXPECT_NEAR(EnrollmentRing::ringAngle(direction), c.angle, 1e-9);
        EXPECT_EQ(asSet(EnrollmentRing::ticksToFill(std::nullopt, EnrollmentRing::ringAngle(direction))), c.ticks);
        EXPECT_EQ(EnrollmentRing::bucket(direction), c.bucket);
    }
}

// Lengths below 0.5 are front and 0.5 itself is a sector; a sector is the 45° span the angle falls
// in, so 213.7° is s4 even though it is nearer 225°.
TEST(EnrollmentRingTest, ShortDirectionsAreFrontAndTheThresholdIsInclusive) {
    EXPECT_EQ(EnrollmentRing::bucket({0.4225, 0}), "front");
    EXPECT_EQ(EnrollmentRing::bucket({0.3, -0.39}), "front");  // length 0.492
    EXPECT_EQ(EnrollmentRing::bucket({0.5, 0}), "s2");
    EXPECT_EQ(EnrollmentRing::bucket({-0.3, -0.45}), "s4");    // angle 213.7°
}

// 358 / 5.625 = 63.6, which rounds to 64 and wraps to tick 0, so ticks 63, 0 and 1 are filled.
TEST(EnrollmentRingTest, AnAngleOf358RoundsToTheTopTick) {
    EXPECT_EQ(EnrollmentRing::ticksToFill(std::nullopt, 358), (std::vector<int>{63, 0, 1}));
}

// The ticks of the new angle come first, then those of each step, with duplicates kept.
TEST(EnrollmentRingTest, AJumpAcrossZeroIsFilledTheShortWayRound) {
    // 350° → 10° is +20°: n = 4 steps at 350°, 355°, 360°, 365°, 370°, after 10° itself.
    EXPECT_EQ(EnrollmentRing::ticksToFill(350, 10),
              (std::vector<int>{1, 2, 3, 61, 62, 63, 62, 63, 0, 63, 0, 1, 0, 1, 2, 1, 2, 3}));
    // And back again, 10° → 350°.
    EXPECT_EQ(asSet(EnrollmentRing::ticksToFill(10, 350)), (std::set<int>{61, 62, 63, 0, 1, 2, 3}));
}

TEST(EnrollmentRingTest, JumpsOverTheLimitMarkOnlyTheNewAngle) {
    // The 160° jump is over the limit, so only 170° is marked: 170 / 5.625 = 30.2, which is tick
    // 30 and its neighbours.
    EXPECT_EQ(EnrollmentRing::ticksToFill(10, 170), (std::vector<int>{29, 30, 31}));
    // Exactly 120° is still filled in between.
    EXPECT_EQ(asSet(EnrollmentRing::ticksToFill(0, 120)).size(), 24u);
}

TEST(EnrollmentRingTest, AStepByStepTurnLeavesNoGap) {
    std::set<int> filled;
    std::optional<double> previous;
    // Steps of 37° stay under the 120° limit, and the last call closes the loop from 333° back to
    // 0°.
    for (double angle = 0; angle < 360; angle += 37) {
        for (int tick : EnrollmentRing::ticksToFill(previous, angle)) filled.insert(tick);
        previous = angle;
    }
    for (int tick : EnrollmentRing::ticksToFill(previous, 0)) filled.insert(tick);
    EXPECT_EQ(filled.size(), 64u);
}

}  // namespace
}  // namespace orvanta
