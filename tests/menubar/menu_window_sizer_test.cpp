// MenuWindowSizer on virtual time: an update resizes the panel's window only
// on a later turn, only when the size is positive and differs by more than a
// point, and only when the anchor is in a window with content; each update
// stands alone.
#include "menubar/menu_window_sizer.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "support/fakes/fake_window_anchor.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

using testing::FakeContentWindow;
using testing::FakeWindowAnchor;
using Sizes = std::vector<ContentSize>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

class MenuWindowSizerTest : protected testing::TestEnvironment, public ::testing::Test {
protected:
    FakeContentWindow window{ContentSize{340, 300}};
    std::shared_ptr<FakeWindowAnchor> anchor = std::make_shared<FakeWindowAnchor>(&window);
};

TEST_F(MenuWindowSizerTest, TheResizeWaitsForALaterTurn) {
    MenuWindowSizer sizer({340, 420});
    sizer.update(anchor);
    EXPECT_TRUE(window.sizesSet.empty()) << "never inside the view layer's update";

    runtime.ui.runUntilIdle();
    EXPECT_EQ(window.sizesSet, (Sizes{{340, 420}}));
}

TEST_F(MenuWindowSizerTest, ResizesOnlyForAPositiveSizeMoreThanAPointAway) {
    struct Case {
        ContentSize requested;
        bool resizes;
    };
    const Case cases[] = {
        {{0, 0}, false},            // not measured yet
        {{340, 0}, false},
        {{0, 420}, false},
        {{-340, 420}, false},
        {{340, -1}, false},
        {{nan, 420}, false},
        {{340, nan}, false},
        {{340, 300}, false},        // the same
        {{341, 301}, false},        // exactly a point away in both
        {{339, 299}, false},
        {{340.5, 300.9}, false},
        {{340, 301.01}, true},      // just over a point in height
        {{338.9, 300}, true},       // just over a point in width
        {{340, 420}, true},         // a row appeared
        {{340, 180}, true},         // rows went away
    };
    for (const Case& c : cases) {
        FakeContentWindow caseWindow(ContentSize{340, 300});
        auto caseAnchor = std::make_shared<FakeWindowAnchor>(&caseWindow);
        MenuWindowSizer(c.requested).update(caseAnchor);
        runtime.ui.runUntilIdle();
        const Sizes expected = c.resizes ? Sizes{c.requested} : Sizes{};
        EXPECT_EQ(caseWindow.sizesSet, expected) << c.requested.width << " x " << c.requested.height;
    }
}

TEST_F(MenuWindowSizerTest, AnUpdateWithoutAWindowChangesNothingAndTheNextOneTriesAgain) {
    anchor->moveTo(nullptr);
    MenuWindowSizer({340, 420}).update(anchor);
    runtime.ui.runUntilIdle();
    EXPECT_TRUE(window.sizesSet.empty());

    anchor->moveTo(&window);
    MenuWindowSizer({340, 420}).update(anchor);
    runtime.ui.runUntilIdle();
    EXPECT_EQ(window.sizesSet, (Sizes{{340, 420}}));
}

TEST_F(MenuWindowSizerTest, AWindowWithoutContentIsLeftAlone) {
    FakeContentWindow empty(std::nullopt);
    anchor->moveTo(&empty);
    MenuWindowSizer({340, 420}).update(anchor);
    runtime.ui.runUntilIdle();
    EXPECT_TRUE(empty.sizesSet.empty());
}

TEST_F(MenuWindowSizerTest, TheWindowIsFoundWhenTheResizeRunsNotWhenItIsQueued) {
    anchor->moveTo(nullptr);
    MenuWindowSizer({340, 420}).update(anchor);
    anchor->moveTo(&window);  // the panel went into its window before the queued call ran
    runtime.ui.runUntilIdle();
    EXPECT_EQ(window.sizesSet, (Sizes{{340, 420}}));
}

TEST_F(MenuWindowSizerTest, EachQueuedResizeComparesWithTheWindowAsItIsThen) {
    // Two updates in one pass: the first resizes, the second finds the window
    // already at its size.
    MenuWindowSizer({340, 420}).update(anchor);
    MenuWindowSizer({340, 420.5}).update(anchor);
    runtime.ui.runUntilIdle();
    EXPECT_EQ(window.sizesSet, (Sizes{{340, 420}}));

    // A window that someone else brought to the size in the meantime is left alone.
    MenuWindowSizer({340, 250}).update(anchor);
    window.content = ContentSize{340, 250.5};
    runtime.ui.runUntilIdle();
    EXPECT_EQ(window.sizesSet, (Sizes{{340, 420}}));
}

TEST_F(MenuWindowSizerTest, TheQueuedResizeKeepsItsAnchor) {
    MenuWindowSizer({340, 420}).update(std::make_shared<FakeWindowAnchor>(&window));
    runtime.ui.runUntilIdle();
    EXPECT_EQ(window.sizesSet, (Sizes{{340, 420}}));
}

}  // namespace
}  // namespace orvanta
