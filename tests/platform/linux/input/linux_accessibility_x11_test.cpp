// The XTEST path of the keyboard-permission check against real X servers
// (started by run_with_xvfb.sh: one with XTEST, one without).
#include "platform/linux/input/linux_accessibility_trust.h"

#include <gtest/gtest.h>

#include <string>

#include "support/environment_value.h"

namespace orvanta {
namespace {

// Builds a config whose uinput path can never open, so only the XTEST route can make the check
// pass; the print callback drops any instructions text.
LinuxAccessibilityConfig x11Config(std::string display, std::string sessionType) {
    LinuxAccessibilityConfig config;
    config.uinputPath = "/nonexistent/uinput";
    config.display = std::move(display);
    config.sessionType = std::move(sessionType);
    config.print = [](const std::string&) {};
    return config;
}

class LinuxAccessibilityX11Test : public ::testing::Test {
protected:
    // Both display names come from the environment that run_with_xvfb.sh sets; an empty one fails
    // the test at once instead of testing against no server at all.
    void SetUp() override {
        withXTest = testing::environmentValue("ORVANTA_TEST_DISPLAY");
        withoutXTest = testing::environmentValue("ORVANTA_TEST_DISPLAY_NO_XTEST");
        ASSERT_FALSE(withXTest.empty()) << "run through run_with_xvfb.sh";
        ASSERT_FALSE(withoutXTest.empty()) << "run through run_with_xvfb.sh";
    }
    std::string withXTest;
    std::string withoutXTest;
};

// The uinput path cannot open, so this true result comes from the XTEST route alone.
TEST_F(LinuxAccessibilityX11Test, AnX11SessionWithXTestIsTrusted) {
    LinuxAccessibilityTrust trust(x11Config(withXTest, "x11"));
    EXPECT_TRUE(trust.x11TestAvailable());
    EXPECT_TRUE(trust.isTrusted());
}

TEST_F(LinuxAccessibilityX11Test, AServerWithoutXTestIsNotTrusted) {
    LinuxAccessibilityTrust trust(x11Config(withoutXTest, "x11"));
    EXPECT_FALSE(trust.x11TestAvailable());
    EXPECT_FALSE(trust.isTrusted());
}

// The server here does offer XTEST, so the false result comes from the wayland session type alone.
TEST_F(LinuxAccessibilityX11Test, XwaylandInAWaylandSessionDoesNotCount) {
    LinuxAccessibilityTrust trust(x11Config(withXTest, "wayland"));
    EXPECT_FALSE(trust.isTrusted());
}

TEST_F(LinuxAccessibilityX11Test, AnUnreachableDisplayIsNotTrusted) {
    // A display that cannot be opened gives not trusted instead of an error.
    LinuxAccessibilityTrust trust(x11Config(":999", "x11"));
    EXPECT_FALSE(trust.isTrusted());
}

}  // namespace
}  // namespace orvanta
