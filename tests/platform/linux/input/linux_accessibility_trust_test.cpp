// The keyboard-permission check: the uinput device, the session-type rule,
// the printed instructions, and the commands that grant and take back the
// permission, as the README gives them. The XTEST path runs under Xvfb in
// linux_accessibility_x11_test.cpp.
#include "platform/linux/input/linux_accessibility_trust.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

// The window and the printed instructions give the README's steps: the same
// commands to give the permission and to take it back.
TEST(LinuxAccessibilityStepsTest, TheCommandsAreTheReadmes) {
    std::ifstream file(ORVANTA_README);
    ASSERT_TRUE(file) << ORVANTA_README;
    std::stringstream read;
    read << file.rdbuf();
    // A command continued on the next line reads as one line.
    std::string readme = read.str();
    for (std::size_t at = readme.find(" \\\n"); at != std::string::npos; at = readme.find(" \\\n", at)) {
        std::size_t next = at + 3;
        while (next < readme.size() && readme[next] == ' ') ++next;
        readme.replace(at, next - at, " ");
    }
    const auto grant = LinuxAccessibilityTrust::grantCommands();
    ASSERT_EQ(grant.size(), 3u);
    for (const std::string& command : grant) {
        EXPECT_NE(readme.find(command), std::string::npos) << command;
    }
    // Taking it back for good: the two files and the static node's tag go,
    // udev forgets the rule and the device's sticky uaccess tag (which logind
    // would grant again at the next login or user switch), and the access
    // already on the node ends at once.
    const auto revoke = LinuxAccessibilityTrust::revokeCommands();
    EXPECT_EQ(revoke, (std::vector<std::string>{
                          "rm -f /etc/udev/rules.d/70-orvanta-uinput.rules /etc/modules-load.d/uinput.conf "
                          "/run/udev/static_node-tags/uaccess/uinput",
                          "udevadm control --reload",
                          "udevadm trigger --action=remove --name-match=uinput --settle && "
                          "udevadm trigger --action=add --name-match=uinput --settle",
                          "chmod 0600 /dev/uinput",
                      }));
    for (const char* removed : {"> /etc/udev/rules.d/70-orvanta-uinput.rules", "> /etc/modules-load.d/uinput.conf"}) {
        EXPECT_NE(readme.find(removed), std::string::npos) << removed;
    }
    for (const std::string& command : revoke) EXPECT_NE(readme.find(command), std::string::npos) << command;

    std::string printed = LinuxAccessibilityTrust::grantInstructions("/dev/uinput");
    for (const std::string& command : grant) EXPECT_NE(printed.find(command), std::string::npos) << command;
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
