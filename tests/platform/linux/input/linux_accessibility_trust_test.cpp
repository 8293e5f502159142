// The keyboard-permission check: the uinput device, the session-type rule
// and the printed instructions. The XTEST path runs under Xvfb in
// linux_accessibility_x11_test.cpp.
#include "platform/linux/input/linux_accessibility_trust.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace orvanta {
namespace {

namespace fs = std::filesystem;

class LinuxAccessibilityTrustTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvanta-uinput.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    LinuxAccessibilityConfig config(const fs::path& uinput) {
        LinuxAccessibilityConfig c;
        c.uinputPath = uinput.string();
        c.display = std::string();  // no X display at all
        c.sessionType = "tty";
        c.print = [this](const std::string& text) { printed += text; };
        return c;
    }

    fs::path dir;
    std::string printed;
};

TEST_F(LinuxAccessibilityTrustTest, AWritableDeviceIsTrusted) {
    std::ofstream(dir / "uinput") << "";
    LinuxAccessibilityTrust trust(config(dir / "uinput"));
    EXPECT_TRUE(trust.uinputWritable());
    EXPECT_TRUE(trust.isTrusted());
    EXPECT_TRUE(trust.requestTrust());
    EXPECT_TRUE(printed.empty());
}

TEST_F(LinuxAccessibilityTrustTest, AMissingDeviceWithoutX11IsNotTrustedAndTheRequestSaysHowToGrantIt) {
    LinuxAccessibilityTrust trust(config(dir / "uinput"));
    EXPECT_FALSE(trust.isTrusted());
    EXPECT_FALSE(trust.requestTrust());
    EXPECT_NE(printed.find((dir / "uinput").string()), std::string::npos);
    EXPECT_NE(printed.find("KERNEL==\"uinput\""), std::string::npos);
    EXPECT_NE(printed.find("TAG+=\"uaccess\""), std::string::npos);
}

TEST_F(LinuxAccessibilityTrustTest, AReadOnlyDeviceIsNotTrusted) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write to any file; the read-only case needs a normal user";
    std::ofstream(dir / "uinput") << "";
    fs::permissions(dir / "uinput", fs::perms::owner_read);
    LinuxAccessibilityTrust trust(config(dir / "uinput"));
    EXPECT_FALSE(trust.isTrusted());
}

TEST_F(LinuxAccessibilityTrustTest, GrantingWhileRunningIsSeenAtTheNextCheck) {
    LinuxAccessibilityTrust trust(config(dir / "uinput"));
    EXPECT_FALSE(trust.isTrusted());
    std::ofstream(dir / "uinput") << "";
    EXPECT_TRUE(trust.isTrusted());
}

TEST(IsX11SessionTest, OnlyAnX11DisplayOutsideWaylandCounts) {
    EXPECT_TRUE(isX11Session(std::string("x11"), std::string(":0")));
    EXPECT_TRUE(isX11Session(std::nullopt, std::string(":0")));
    EXPECT_FALSE(isX11Session(std::string("wayland"), std::string(":0")));  // Xwayland
    EXPECT_FALSE(isX11Session(std::string("x11"), std::nullopt));
    EXPECT_FALSE(isX11Session(std::nullopt, std::nullopt));
    EXPECT_FALSE(isX11Session(std::string("x11"), std::string()));
}

}  // namespace
}  // namespace orvanta
