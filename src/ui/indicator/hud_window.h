// The scan indicator's panel: a transparent, shadowless 280 × 56 window
// whose only content is the indicator's view (HUDView), filling it.
//
//   auto window = std::make_unique<HUDWindow>(QRect(0, 0, 280, 56));
//   window->setContentView(new HUDView(hud, icon));     // the window takes it
//
// Like every overlay panel it is frameless, stays above ordinary windows,
// never takes the focus or activates Orvanta and lets clicks through.
#pragma once

#include <QRect>
#include <QWidget>

namespace orvanta {

class HUDWindow final : public QWidget {
public:
    explicit HUDWindow(const QRect& contentRect);

    // Shows `view` (which this window takes) over the whole window.
    void setContentView(QWidget* view);
};

}  // namespace orvanta
