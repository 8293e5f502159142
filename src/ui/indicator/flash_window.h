// The flash probe's panel: an opaque white window the size of the main
// screen, with no content; what shows is its white background.
//
//   auto window = std::make_unique<FlashWindow>(screenRect);
//
// Like every overlay panel it is frameless, stays above ordinary windows,
// never takes the focus or activates Orvanta and lets clicks through.
#pragma once

#include <QRect>
#include <QWidget>

namespace orvanta {

class FlashWindow final : public QWidget {
public:
    explicit FlashWindow(const QRect& contentRect);
};

}  // namespace orvanta
