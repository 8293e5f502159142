// BuildAppInfo: the identifier and versions this build compiled in.
#include <gtest/gtest.h>

#include <regex>

#include "build_facts.h"
#include "platform/linux/core/build_app_info.h"

namespace orvanta {
namespace {

// BuildAppInfo must echo the compiled build facts, with a short version of three dot-separated
// numbers that also begins the build version.
TEST(BuildAppInfoTest, CarriesTheBuildsIdentity) {
    BuildAppInfo info;
    EXPECT_EQ(info.bundleIdentifier(), BuildFacts::bundleIdentifier);
    EXPECT_EQ(info.buildVersion(), BuildFacts::buildVersion);
    EXPECT_TRUE(std::regex_match(info.shortVersion(), std::regex(R"(\d+\.\d+\.\d+)"))) << info.shortVersion();
    // rfind starting at position 0 can only match at the very start, so this checks the build
    // version begins with the short version.
    EXPECT_EQ(info.buildVersion().rfind(info.shortVersion(), 0), 0u);
    const std::string feed = BuildFacts::updateFeedAddress;
    // An empty compiled feed address must come back as no address at all, not as an empty string.
    if (feed.empty()) {
        EXPECT_EQ(info.updateFeedAddress(), std::nullopt);
    } else {
        EXPECT_EQ(info.updateFeedAddress(), feed);
    }
}

}  // namespace
}  // namespace orvanta
