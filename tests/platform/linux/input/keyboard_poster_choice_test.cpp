// Choosing the keyboard backend: uinput first (here a device path that can
// be opened but is no uinput device, since this machine has none), else
// XTEST in an X11 session, else nothing. Runs under run_with_xvfb.sh.
#include "platform/linux/input/keyboard_poster_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/temporary_directory.h"

namespace orvanta {
namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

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
        withXTest = env("ORVANTA_TEST_DISPLAY");
        withoutXTest = env("ORVANTA_TEST_DISPLAY_NO_XTEST");
        ASSERT_FALSE(withXTest.empty()) << "run through run_with_xvfb.sh";
    }
    testing::TemporaryDirectory dir;
    std::string withXTest;
    std::string withoutXTest;
};

TEST_F(KeyboardPosterChoiceTest, WithoutUinputAnX11SessionWithXTestTypesThroughXTest) {
    const auto poster = chooseKeyboardEventPoster(configWith("/nonexistent/uinput", withXTest, "x11"));
    EXPECT_NE(dynamic_cast<XTestKeyboardEventPoster*>(poster.get()), nullptr);
}

TEST_F(KeyboardPosterChoiceTest, AUinputDeviceThatCannotBeCreatedFallsBackToXTest) {
    const std::string notADevice = (dir.path() / "uinput").string();
    std::ofstream(notADevice) << "";
    ASSERT_TRUE(UinputKeyboardEventPoster::isAvailable(notADevice));
    const auto poster = chooseKeyboardEventPoster(configWith(notADevice, withXTest, "x11"));
    EXPECT_NE(dynamic_cast<XTestKeyboardEventPoster*>(poster.get()), nullptr);
}

TEST_F(KeyboardPosterChoiceTest, NothingIsChosenWithoutUinputAndWithoutXTest) {
    EXPECT_EQ(chooseKeyboardEventPoster(configWith("/nonexistent/uinput", withoutXTest, "x11")), nullptr);
    EXPECT_EQ(chooseKeyboardEventPoster(configWith("/nonexistent/uinput", withXTest, "wayland")), nullptr);
    EXPECT_EQ(chooseKeyboardEventPoster(configWith("/nonexistent/uinput", "", "x11")), nullptr);
}

TEST_F(KeyboardPosterChoiceTest, XTestAvailabilityFollowsTheSessionAndTheServer) {
    EXPECT_TRUE(XTestKeyboardEventPoster::isAvailable({withXTest, "x11"}));
    EXPECT_FALSE(XTestKeyboardEventPoster::isAvailable({withoutXTest, "x11"}));
    EXPECT_FALSE(XTestKeyboardEventPoster::isAvailable({withXTest, "wayland"}));
    EXPECT_FALSE(XTestKeyboardEventPoster::isAvailable({":999", "x11"}));
}

}  // namespace
}  // namespace orvanta
