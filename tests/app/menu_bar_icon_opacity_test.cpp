// The tray icon's opacity rule and what it observes: isEnabled always,
// isScanning only while the feature is off.
#include "app/menu_bar_icon_opacity.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_environment.h"

namespace orvanta {
namespace {

TEST(MenuBarIconOpacityTest, TheRule) {
    struct Case {
        bool isEnabled;
        bool isScanning;
        double opacity;
    };
    const Case cases[] = {
        {true, false, 1.0},   // enabled and idle
        {true, true, 1.0},    // enabled and scanning
        {false, false, 0.55}, // disabled and idle
        {false, true, 1.0},   // disabled with a test scan running
    };
    testing::TestEnvironment env;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "enabled=" << c.isEnabled << " scanning=" << c.isScanning);
        EXPECT_DOUBLE_EQ(MenuBarIconOpacity::opacityFor(c.isEnabled, c.isScanning), c.opacity);

        Observable<bool> isEnabled{c.isEnabled};
        Observable<bool> isScanning{c.isScanning};
        MenuBarIconOpacity opacity(isEnabled, isScanning, nullptr);
        EXPECT_DOUBLE_EQ(opacity.value(), c.opacity);
    }
}

TEST(MenuBarIconOpacityTest, RedrawsAsSoonAsAPropertyItReadChanges) {
    testing::TestEnvironment env;
    Observable<bool> isEnabled{false};
    Observable<bool> isScanning{false};
    std::vector<double> redraws;
    MenuBarIconOpacity opacity(isEnabled, isScanning, [&](double value) { redraws.push_back(value); });
    EXPECT_DOUBLE_EQ(opacity.value(), 0.55);
    EXPECT_TRUE(redraws.empty());

    isScanning.set(true);  // a test scan with the feature off
    EXPECT_EQ(redraws, (std::vector<double>{1.0}));
    isScanning.set(false);
    EXPECT_EQ(redraws, (std::vector<double>{1.0, 0.55}));

    isEnabled.set(true);
    EXPECT_EQ(redraws, (std::vector<double>{1.0, 0.55, 1.0}));
    EXPECT_DOUBLE_EQ(opacity.value(), 1.0);

    // While enabled, isScanning decides nothing and is not observed.
    isScanning.set(true);
    isScanning.set(false);
    EXPECT_EQ(redraws.size(), 3u);

    isEnabled.set(false);
    EXPECT_EQ(redraws, (std::vector<double>{1.0, 0.55, 1.0, 0.55}));
    isScanning.set(true);
    EXPECT_EQ(redraws.back(), 1.0) << "observed again once the feature is off";
    EXPECT_EQ(redraws.size(), 5u);
}

}  // namespace
}  // namespace orvanta
