// The About window's symbol: an open laptop with an open padlock on its
// screen, drawn in thin strokes in the window's text colour.
//
//   auto* symbol = new LaptopLockSymbol(40);   // the size of the symbol's font
//
// User-interface thread only.
#pragma once

#include <QWidget>

namespace orvanta {

class LaptopLockSymbol final : public QWidget {
public:
    // `pointSize`: the height of the font the symbol stands in, in logical pixels.
    explicit LaptopLockSymbol(int pointSize, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int pointSize_;
};

}  // namespace orvanta
