// The scan indicator's view: a dark capsule with an icon and a label,
// centred in the indicator's panel.
//
//   phase      icon                                           label
//   hidden     the application icon (the pill is invisible)   "얼굴 인식 중…"
//   scanning   the application icon, pulsing                  the hint, else "얼굴 인식 중…"
//   success    a white check mark on a blue disc              "오르반"
//   failure    a white cross on a red disc                    "인식 실패"
//
// The pill is the icon (22 × 22) and the label (15 px, semibold, white) side
// by side, 10 apart, with 18 on the left and right and 12 above and below,
// on a capsule of white level 0.08. While hidden it is scaled to 0.8 about
// its centre and fully transparent. A change of phase moves scale, opacity
// and width along a critically damped spring (response 0.35 s); the check
// mark and the cross grow in from nothing and fade in, and shrink and fade
// when they leave; the application icon fades. While scanning, the icon
// pulses to 1.08 and back, 0.8 s each way with an ease-in-out, for as long as
// the indicator scans with pulsing enabled, and eases back to 1.0 after.
//
//   auto* view = new HUDView(hud, menuBarIcon);   // redraws whenever the hud's state changes
//
// The icon is a template image: only its alpha counts, drawn in white.
// User-interface thread only; `content` must outlive the view.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include "platform/ui/hud_content.h"
#include "runtime/subscription.h"

namespace orvanta {

class HUDView final : public QWidget {
public:
    HUDView(const HUDContent& content, const QImage& templateIcon, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Icon { none, application, success, failure };
    // What the phase animation moves.
    struct Look {
        double scale = 0.8;
        double opacity = 0;
        double width = 0;
    };

    void phaseChanged();
    void updatePulse();
    QString label() const;
    Look target() const;
    Look current() const;
    double pillHeight() const;
    void paintIcon(QPainter& painter, Icon icon, const QPointF& centre, double presence) const;

    const HUDContent& content_;
    QImage whiteIcon_;
    QFont font_;

    HUDPhase shownPhase_;
    Look from_;
    Icon icon_ = Icon::application;
    Icon leavingIcon_ = Icon::none;
    double progress_ = 1;  // of the phase change, after the spring
    double pulseScale_ = 1;
    bool pulsing_ = false;
    QVariantAnimation phaseAnimation_;
    QVariantAnimation pulseAnimation_;

    Subscription phaseWatch_;
    Subscription hintWatch_;
    Subscription pulseWatch_;
};

}  // namespace orvanta
