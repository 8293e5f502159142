// The rounded cards the panel's rows sit on.
//
// A plain card (the switch, the checklist, the identity row) is a faint grey
// rounded rectangle; an orange card (the lock-delay hint, the developer box)
// is a faint orange one with a thin orange inner border. Both have a corner
// radius of 12 and 12 of padding around their layout.
//
//   auto* card = new PanelCard(PanelCard::Style::orange, parent);
//   card->setLayout(rows);          // contents margins are set to the padding
#pragma once

#include <QWidget>

namespace orvanta {

class PanelCard final : public QWidget {
public:
    enum class Style { plain, orange };

    static constexpr int padding = 12;
    static constexpr double cornerRadius = 12;

    explicit PanelCard(Style style, QWidget* parent = nullptr);

    Style style() const { return style_; }
    // Puts `layout` in the card with the card's padding.
    void setContent(QLayout* layout);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style style_;
};

}  // namespace orvanta
