// Draws the scan indicator's pill and animates it between phases.
#include "ui/indicator/hud_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QColor>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "ui/widgets/executor_animation.h"

namespace orvanta {

namespace {

// The pill's measures, in logical pixels.
constexpr double iconSize = 22;
constexpr double spacing = 10;
constexpr double horizontalPadding = 18;
constexpr double verticalPadding = 12;
constexpr double hiddenScale = 0.8;
constexpr double pulseScale = 1.08;
// The smallest scale of a symbol entering or leaving (never quite nothing).
constexpr double smallestSymbolScale = 0.00001;

const QColor capsuleColour = QColor::fromRgbF(0.08f, 0.08f, 0.08f, 1.0f);
const QColor successColour(0, 122, 255);  // the system blue
const QColor failureColour(255, 59, 48);  // the system red

// A change of phase follows a critically damped spring of response 0.35 s,
// which has settled to within a ten-thousandth after 0.7 s.
constexpr double springResponse = 0.35;
constexpr int springMilliseconds = 700;

double springAt(double seconds) {
    const double omega = 2 * std::numbers::pi / springResponse;
    return 1 - (1 + omega * seconds) * std::exp(-omega * seconds);
}

qreal springCurve(qreal progress) {
    if (progress >= 1) return 1;
    const double end = springMilliseconds / 1000.0;
    return springAt(progress * end) / springAt(end);
}

// The pulse: 0.8 s out with an ease-in-out, 0.8 s back.
constexpr int pulseMilliseconds = 2 * 800;
// Easing back to rest when the pulse stops.
constexpr int pulseRestMilliseconds = 350;

// The first half of each loop eases out to the end value and the second half eases back, so one
// 1.6 s loop goes 1.0 → 1.08 → 1.0.
qreal thereAndBack(qreal progress) {
    return progress < 0.5 ? ExecutorAnimation::easeInOut(2 * progress) : ExecutorAnimation::easeInOut(2 - 2 * progress);
}

double mix(double from, double to, double progress) { return from + (to - from) * progress; }

}  // namespace

HUDView::HUDView(const HUDContent& content, const QImage& templateIcon, QWidget* parent)
    : QWidget(parent), content_(content), shownPhase_(content.phase().get()) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);

    // The image is filled white and DestinationIn keeps that white only as far as the template is
    // opaque; the copied device pixel ratio keeps deviceIndependentSize at the icon's logical
    // size.
    if (!templateIcon.isNull()) {
        // A template image: its alpha, in white.
        whiteIcon_ = QImage(templateIcon.size(), QImage::Format_ARGB32_Premultiplied);
        whiteIcon_.setDevicePixelRatio(templateIcon.devicePixelRatio());
        whiteIcon_.fill(Qt::white);
        QPainter mask(&whiteIcon_);
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(0, 0, templateIcon.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    font_ = font();
    font_.setPixelSize(15);
    font_.setWeight(QFont::DemiBold);

    // The starting phase is shown without animation: from_ equals the target and progress_ is 1,
    // so current() is the target.
    icon_ = shownPhase_ == HUDPhase::success   ? Icon::success
            : shownPhase_ == HUDPhase::failure ? Icon::failure
                                               : Icon::application;
    from_ = target();

    phaseAnimation_.setStartValue(0.0);
    phaseAnimation_.setEndValue(1.0);
    phaseAnimation_.setDuration(springMilliseconds);
    QEasingCurve spring;
    spring.setCustomType(springCurve);
    phaseAnimation_.setEasingCurve(spring);
    QObject::connect(&phaseAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Values reported while the animation is not running are ignored, so progress_ only
        // follows a running change.
        if (phaseAnimation_.state() != QAbstractAnimation::Running) return;
        progress_ = value.toDouble();
        update();
    });
    // Ending pins progress to 1 and drops the leaving icon, so paint draws the new icon alone at
    // full presence.
    QObject::connect(&phaseAnimation_, &QAbstractAnimation::finished, this, [this] {
        progress_ = 1;
        leavingIcon_ = Icon::none;
        update();
    });

    QObject::connect(&pulseAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (pulseAnimation_.state() != QAbstractAnimation::Running) return;
        pulseScale_ = value.toDouble();
        update();
    });
    // Only the one-shot return to rest can end, since the pulse loops without limit; the scale is
    // then pinned to 1.
    QObject::connect(&pulseAnimation_, &QAbstractAnimation::finished, this, [this] {
        pulseScale_ = 1;
        update();
    });

    // A hint change needs only a repaint: label(), and through it target()'s width, are read
    // afresh when painting.
    phaseWatch_ = content_.phase().subscribe([this] { phaseChanged(); });
    hintWatch_ = content_.scanningHint().subscribe([this] { update(); });
    pulseWatch_ = content_.pulseEnabled().subscribe([this] { updatePulse(); });
    updatePulse();
}

void HUDView::phaseChanged() {
    // Taken before shownPhase_ changes, because current() mixes towards target(), which reads
    // shownPhase_; a change mid-animation thus starts from where the pill actually is.
    const Look now = current();
    const HUDPhase phase = content_.phase().get();
    // A repeated phase does nothing, so the spring is not restarted.
    if (phase == shownPhase_) return;
    const Icon icon = phase == HUDPhase::success   ? Icon::success
                      : phase == HUDPhase::failure ? Icon::failure
                                                   : Icon::application;
    // Hidden and scanning share the application icon, so a hidden → scanning change only moves the
    // pill and crossfades no icon.
    leavingIcon_ = icon != icon_ ? icon_ : Icon::none;
    icon_ = icon;
    from_ = now;
    shownPhase_ = phase;
    progress_ = 0;
    // Stopping before starting makes the spring run again from 0 even if a change was still
    // playing.
    phaseAnimation_.stop();
    phaseAnimation_.start();
    updatePulse();
    update();
}

void HUDView::updatePulse() {
    const bool pulse = content_.phase().get() == HUDPhase::scanning && content_.pulseEnabled().get();
    // No change leaves the running animation alone, so a looping pulse is not restarted by
    // repeated notifications.
    if (pulse == pulsing_) return;
    pulsing_ = pulse;
    pulseAnimation_.stop();
    if (pulse) {
        pulseAnimation_.setStartValue(1.0);
        pulseAnimation_.setEndValue(pulseScale);
        pulseAnimation_.setDuration(pulseMilliseconds);
        QEasingCurve curve;
        curve.setCustomType(thereAndBack);
        pulseAnimation_.setEasingCurve(curve);
        pulseAnimation_.setLoopCount(-1);
    } else {
        // The return starts from the scale the pulse had reached, say 1.05, and eases down to 1
        // over 350 ms instead of jumping.
        pulseAnimation_.setStartValue(pulseScale_);
        pulseAnimation_.setEndValue(1.0);
        pulseAnimation_.setDuration(pulseRestMilliseconds);
        pulseAnimation_.setEasingCurve(QEasingCurve::InOutCubic);
        pulseAnimation_.setLoopCount(1);
    }
    pulseAnimation_.start();
}

QString HUDView::label() const {
    switch (shownPhase_) {
    case HUDPhase::success:
        return QString::fromUtf8("오르반");
    case HUDPhase::failure:
        return QString::fromUtf8("인식 실패");
    case HUDPhase::hidden:
    case HUDPhase::scanning:
        break;
    }
    if (const std::optional<std::string>& hint = content_.scanningHint().get()) return QString::fromStdString(*hint);
    return QString::fromUtf8("얼굴 인식 중…");
}

HUDView::Look HUDView::target() const {
    const bool hidden = shownPhase_ == HUDPhase::hidden;
    const double textWidth = QFontMetricsF(font_).horizontalAdvance(label());
    return Look{hidden ? hiddenScale : 1.0, hidden ? 0.0 : 1.0,
                2 * horizontalPadding + iconSize + spacing + std::ceil(textWidth)};
}

// Every field moves linearly along progress_, which has already been through the spring; at
// progress 0.5 a width going from 170 to 230 is 200.
HUDView::Look HUDView::current() const {
    const Look to = target();
    return Look{mix(from_.scale, to.scale, progress_), mix(from_.opacity, to.opacity, progress_),
                mix(from_.width, to.width, progress_)};
}

double HUDView::pillHeight() const {
    return std::max(iconSize, std::ceil(QFontMetricsF(font_).height())) + 2 * verticalPadding;
}

void HUDView::paintEvent(QPaintEvent*) {
    const Look look = current();
    if (look.opacity <= 0) return;

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setOpacity(look.opacity);
    // Moving the origin to the panel centre makes the scale grow and shrink the pill about its
    // centre.
    painter.translate(QRectF(rect()).center());
    painter.scale(look.scale, look.scale);

    // The pill never grows past the panel; a longer label is cut short with an ellipsis.
    const double width = std::min(look.width, static_cast<double>(this->width()));
    const double height = pillHeight();
    const QRectF pill(-width / 2, -height / 2, width, height);
    QPainterPath capsule;
    capsule.addRoundedRect(pill, height / 2, height / 2);
    painter.fillPath(capsule, capsuleColour);
    // Clipping to the capsule keeps icon and text inside the pill while it is narrower than its
    // content during a change.
    painter.setClipPath(capsule);

    const QPointF iconCentre(pill.left() + horizontalPadding + iconSize / 2, 0);
    // A leaving icon fades out as the new one fades in on the same progress_; with none leaving,
    // the current icon is drawn at full presence.
    if (leavingIcon_ != Icon::none) paintIcon(painter, leavingIcon_, iconCentre, 1 - progress_);
    paintIcon(painter, icon_, iconCentre, leavingIcon_ != Icon::none ? progress_ : 1);

    const double textLeft = pill.left() + horizontalPadding + iconSize + spacing;
    // The text is elided against the panel width, not the animated pill width: in a 280 wide panel
    // that leaves 280 − 36 − 22 − 10 = 212.
    const double widestText = this->width() - 2 * horizontalPadding - iconSize - spacing;
    const QString text = QFontMetricsF(font_).elidedText(label(), Qt::ElideRight, widestText);
    painter.setFont(font_);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(textLeft, -height / 2, widestText + 1, height), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void HUDView::paintIcon(QPainter& painter, Icon icon, const QPointF& centre, double presence) const {
    if (icon == Icon::none || presence <= 0) return;
    painter.save();
    painter.translate(centre);
    painter.setOpacity(painter.opacity() * presence);
    if (icon == Icon::application) {
        // Only the application icon follows the pulse scale.
        painter.scale(pulseScale_, pulseScale_);
        if (!whiteIcon_.isNull()) {
            // Fitted into 22 × 22 keeping its aspect, so a 32 × 16 image is drawn 22 × 11.
            const QSizeF fitted = whiteIcon_.deviceIndependentSize().scaled(QSizeF(iconSize, iconSize), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(-fitted.width() / 2, -fitted.height() / 2, fitted.width(), fitted.height()),
                              whiteIcon_);
        }
    } else {
        // The check and cross also grow with presence, kept above a tiny floor so the scale is
        // never exactly 0.
        const double scale = std::max(presence, smallestSymbolScale);
        painter.scale(scale, scale);
        const double radius = iconSize / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(icon == Icon::success ? successColour : failureColour);
        painter.drawEllipse(QPointF(0, 0), radius, radius);
        painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        if (icon == Icon::success) {
            const QPointF check[] = {{-4.8, 0.3}, {-1.5, 3.7}, {5.0, -3.6}};
            painter.drawPolyline(check, 3);
        } else {
            painter.drawLine(QPointF(-3.8, -3.8), QPointF(3.8, 3.8));
            painter.drawLine(QPointF(3.8, -3.8), QPointF(-3.8, 3.8));
        }
    }
    painter.restore();
}

}  // namespace orvanta
