// A switch-style toggle: a rounded track with a round knob, green when on.
//
//   auto* toggle = new PanelSwitch(parent);
//   toggle->setChecked(coordinator.isEnabled().get());
//   QObject::connect(toggle, &QAbstractButton::clicked, [&](bool on) { model.setEnabled(on); });
#pragma once

#include <QAbstractButton>

namespace orvanta {

class PanelSwitch final : public QAbstractButton {
public:
    explicit PanelSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvanta
