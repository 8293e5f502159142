// Choosing the keyboard backend over the real backends: uinput first (here a
// device path that can be opened but is no uinput device, since this machine
// has none), else XTEST in an X11 session, else nothing. Runs under
// run_with_xvfb.sh.
#include "platform/linux/input/keyboard_poster_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <utility>

#include "support/environment_value.h"
#include "support/temporary_directory.h"

namespace orvanta {
namespace {

KeyboardBackendConfig configWith(std::string uinputPath, std::string display, std::string sessionType) {
    KeyboardBackendConfig config;
    config.uinput.devicePath = std::move(uinputPath);
    config.uinput.layout = XkbLayoutNames{"", "", "us", "", ""};
    config.xtest.display = std::move(display);
    config.xtest.sessionType = std::move(sessionType);
    return config;
}

class KeyboardPosterChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        withXTest = testing::environmentValue("ORVANTA_TEST_DISPLAY");
        withoutXTest = testing::environmentValue("ORVANTA_TEST_DISPLAY_NO_XTEST");
        ASSERT_FALSE(withXTest.empty()) << "run through run_with_xvfb.sh";
    }
    testing::TemporaryDirectory dir;
    std::string withXTest;
    std::string withoutXTest;
};

TEST_F(KeyboardPosterChoiceTest, WithoutUinputAnX11SessionWithXTestTypesThroughXTest) {
    const auto poster = makeKeyboardEventPoster(configWith("/nonexistent/uinput", withXTest, "x11"));
    EXPECT_EQ(poster->backend(), KeyboardBackend::xtest);
    EXPECT_NE(poster->createSource(), nullptr);
}

TEST_F(KeyboardPosterChoiceTest, AUinputDeviceThatCannotBeCreatedFallsBackToXTest) {
    const std::string notADevice = (dir.path() / "uinput").string();
    std::ofstream(notADevice) << "";
    ASSERT_TRUE(UinputKeyboardEventPoster::isAvailable(notADevice));
    const auto poster = makeKeyboardEventPoster(configWith(notADevice, withXTest, "x11"));
    EXPECT_EQ(poster->backend(), KeyboardBackend::xtest);
    EXPECT_NE(poster->createSource(), nullptr);
}

TEST_F(KeyboardPosterChoiceTest, NothingIsChosenWithoutUinputAndWithoutXTest) {
    for (const auto& [display, session] : {std::pair<std::string, std::string>{withoutXTest, "x11"},
                                           {withXTest, "wayland"},
                                           {"", "x11"}}) {
        const auto poster = makeKeyboardEventPoster(configWith("/nonexistent/uinput", display, session));
        EXPECT_EQ(poster->backend(), KeyboardBackend::none) << display << " " << session;
        EXPECT_EQ(poster->createSource(), nullptr) << display << " " << session;
    }
}

TEST_F(KeyboardPosterChoiceTest, TheRealBackendsAnswerAsThePermissionCheckDoes) {
    LinuxKeyboardBackends backends(configWith("/nonexistent/uinput", withXTest, "x11"));
    EXPECT_FALSE(backends.uinputUsable());
    EXPECT_EQ(backends.openUinput(), nullptr);
    EXPECT_TRUE(backends.xtestUsable());
    EXPECT_NE(backends.openXTest(), nullptr);
    LinuxKeyboardBackends withoutXTestBackends(configWith("/nonexistent/uinput", withoutXTest, "x11"));
    EXPECT_FALSE(withoutXTestBackends.xtestUsable());
}

TEST_F(KeyboardPosterChoiceTest, XTestAvailabilityFollowsTheSessionAndTheServer) {
    EXPECT_TRUE(XTestKeyboardEventPoster::isAvailable({withXTest, "x11"}));
    EXPECT_FALSE(XTestKeyboardEventPoster::isAvailable({withoutXTest, "x11"}));
    EXPECT_FALSE(XTestKeyboardEventPoster::isAvailable({withXTest, "wayland"}));
    EXPECT_FALSE(XTestKeyboardEventPoster::isAvailable({":999", "x11"}));
}

}  // namespace
}  // namespace orvanta
