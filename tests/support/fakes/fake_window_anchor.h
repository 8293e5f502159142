// A window anchor and its window for the panel's sizing: the test says
// whether the anchor is in a window and whether the window has content, and
// reads back every size that was set.
//
//   FakeContentWindow window(ContentSize{340, 200});
//   auto anchor = std::make_shared<FakeWindowAnchor>(&window);
//   ...
//   EXPECT_EQ(window.sizesSet, std::vector<ContentSize>{{340, 420}});
#pragma once

#include <optional>
#include <vector>

#include "platform/ui/window_anchor.h"

namespace orvanta::testing {

class FakeContentWindow final : public ContentWindow {
public:
    // `content` is nothing for a window without a content view.
    explicit FakeContentWindow(std::optional<ContentSize> content) : content(content) {}

    std::optional<ContentSize> contentViewSize() const override { return content; }
    void setContentSize(ContentSize size) override {
        sizesSet.push_back(size);
        if (content) content = size;
    }

    std::optional<ContentSize> content;
    std::vector<ContentSize> sizesSet;
};

class FakeWindowAnchor final : public WindowAnchor {
public:
    explicit FakeWindowAnchor(ContentWindow* window = nullptr) : window_(window) {}

    ContentWindow* window() override { return window_; }
    void moveTo(ContentWindow* window) { window_ = window; }

private:
    ContentWindow* window_;
};

}  // namespace orvanta::testing
