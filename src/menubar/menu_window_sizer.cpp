// MenuWindowSizer: a deferred resize of the panel's window.
#include "menubar/menu_window_sizer.h"

#include <cmath>
#include <utility>

#include "runtime/executor.h"

namespace orvanta {

void MenuWindowSizer::update(std::shared_ptr<WindowAnchor> anchor) const {
    ORVANTA_ASSERT_MAIN_THREAD();
    mainExecutor().post([anchor = std::move(anchor), width = size_.width, height = size_.height] {
        if (anchor) resizeWindow(*anchor, width, height);
    });
}

void MenuWindowSizer::resizeWindow(WindowAnchor& anchor, double width, double height) {
    ORVANTA_ASSERT_MAIN_THREAD();
    // Written so that a NaN fails the test too.
    if (!(width > 0) || !(height > 0)) return;
    ContentWindow* window = anchor.window();
    if (window == nullptr) return;
    const auto current = window->contentViewSize();
    if (!current) return;
    if (std::abs(current->width - width) > tolerance || std::abs(current->height - height) > tolerance) {
        window->setContentSize({width, height});
    }
}

}  // namespace orvanta
