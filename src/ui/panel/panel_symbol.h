// The panel's symbols, drawn with the painter: locks, a wrench, a
// fingerprint, faces, a person, a hammer, a paper plane, check marks and the
// "…" circle, each in one colour.
//
//   auto* symbol = new PanelSymbol("lock.fill", 28, QColor(85, 85, 85), parent);
//   paintPanelSymbol(painter, "checkmark.circle.fill", QRectF(0, 0, 16, 16), green);
//
// A symbol fills a square of its size; an unknown name draws nothing.
#pragma once

#include <string>
#include <string_view>

#include <QColor>
#include <QIcon>
#include <QWidget>

class QPainter;

namespace orvanta {

// Whether `name` is one of the symbols drawn here.
bool isPanelSymbol(std::string_view name);

void paintPanelSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& colour);

// The symbol as an icon for buttons and menus, `size` logical pixels square.
QIcon panelSymbolIcon(std::string_view name, int size, const QColor& colour);

class PanelSymbol final : public QWidget {
public:
    PanelSymbol(std::string name, int size, const QColor& colour, QWidget* parent = nullptr);

    const std::string& name() const { return name_; }
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    QColor colour_;
};

}  // namespace orvanta
