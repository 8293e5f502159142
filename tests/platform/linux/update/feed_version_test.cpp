// compareVersions over the shapes feeds use: numbers by value, labels before
// numbers, missing numbers as 0 and extra labels as pre-releases.
#include "platform/linux/update/feed_version.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(FeedVersionTest, ComparesPartByPart) {
    struct Case {
        const char* a;
        const char* b;
        int order;  // the sign of compareVersions(a, b)
    };
    const Case cases[] = {
        {"1.2.3", "1.2.3", 0},
        {"1.2.10", "1.2.9", 1},
        {"1.10", "1.9.9", 1},
        {"2", "1.99.99", 1},
        {"0.1.0", "0.1", 0},
        {"0.1.0.0", "0.1", 0},
        {"1.0.1", "1.0", 1},
        {"007", "7", 0},
        {"1.3b2", "1.3", -1},        // a pre-release comes before its release
        {"1.3-beta", "1.3", -1},
        {"1.3b2", "1.3b10", -1},
        {"1.3 beta", "1.3 alpha", 1},
        {"1.3.1", "1.3.beta", 1},    // a number is newer than a label
        {"1.4b1", "1.3.9", 1},
        {"99999999999999999999.1", "99999999999999999999.0", 1},  // longer than any integer type
        {"", "", 0},
        {"", "0", 0},
        {"", "0.1", -1},
    };
    for (const Case& c : cases) {
        const int forward = compareVersions(c.a, c.b);
        const int backward = compareVersions(c.b, c.a);
        EXPECT_EQ((forward > 0) - (forward < 0), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ((backward > 0) - (backward < 0), -c.order) << c.b << " vs " << c.a;
    }
}

}  // namespace
}  // namespace orvanta
