// The enrollment window's small views, each alone: the tick ring's geometry,
// colours, fade and accessible value; the bracket path; the camera preview's
// black shape, its mirroring rule and its choice of pixels; the executor's
// transitions on virtual time; and the prompt's cross-fade.
#include "enrollment_window_fixture.h"

#include <cmath>
#include <functional>

#include <QImage>
#include <QPainter>

#include "ui/enrollment/bracket_frame.h"
#include "ui/enrollment/camera_preview.h"
#include "ui/widgets/cross_fade_label.h"
#include "ui/widgets/executor_animation.h"
#include "ui/enrollment/pose_ring.h"

namespace orvanta::testing {
namespace {

using namespace std::chrono_literals;

// The image is scaled by `scale`, so a 322 × 322 widget at scale 2 gives 644 × 644. The pixel
// ratio makes the widget paint at its logical size; resetting it to 1 afterwards lets callers
// index raw pixels.
QImage renderWidget(QWidget& widget, int scale = 1) {
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    image.setDevicePixelRatio(1);
    return image;
}

// The thresholds accept the fully green filled ticks and reject the translucent unfilled ones.
bool isOpaqueGreen(const QColor& c) { return c.alpha() > 200 && c.green() > 150 && c.red() < 120; }

// The centre of the pixels that match, relative to the image's centre (y down).
QPointF centroid(const QImage& image, const std::function<bool(const QColor&)>& matches, int* count = nullptr) {
    double x = 0, y = 0;
    int n = 0;
    for (int row = 0; row < image.height(); ++row) {
        for (int column = 0; column < image.width(); ++column) {
            if (!matches(image.pixelColor(column, row))) continue;
            x += column;
            y += row;
            ++n;
        }
    }
    // The count is reported even when nothing matched.
    if (count) *count = n;
    // No match returns (0, 0), which looks the same as a centred match, so callers check the
    // count.
    if (n == 0) return {};
    // For example, on a 322-wide image a mean column of 311 gives 311 − 161 = 150, right of
    // centre.
    return QPointF(x / n - image.width() / 2.0, y / n - image.height() / 2.0);
}

class EnrollmentPartsTest : public EnrollmentWindowTest {};

struct TickDirection {
    int tick;
    double dx;  // the unit direction the tick points to, on screen (y down)
    double dy;
};

TEST_F(EnrollmentPartsTest, TicksStartAtTheTopAndRunClockwise) {
    // Out of 64 ticks, 16 is a quarter turn (right), 32 a half turn (bottom) and 48 three quarters
    // (left), while 8 is an eighth, up and to the right.
    const std::vector<TickDirection> cases = {{0, 0, -1}, {16, 1, 0}, {32, 0, 1}, {48, -1, 0}, {8, M_SQRT1_2, -M_SQRT1_2}};
    for (const TickDirection& c : cases) {
        SCOPED_TRACE(c.tick);
        PoseRing ring(64);
        ring.resize(322, 322);
        ring.setFilledTicks({c.tick}, false);
        int green = 0;
        const QPointF at = centroid(renderWidget(ring), isOpaqueGreen, &green);
        EXPECT_GT(green, 20);
        // Between the inner radius 1.03 b and the outer R, with R = 157 and b = R / 1.1.
        const double outer = 322 / 2.0 - 4;
        const double inner = 1.03 * outer / 1.1;
        EXPECT_NEAR(at.x(), c.dx * (inner + outer) / 2, 2.5);
        EXPECT_NEAR(at.y(), c.dy * (inner + outer) / 2, 2.5);
    }
}

TEST_F(EnrollmentPartsTest, TheRingDrawsFilledTicksGreenAndTheRestFaint) {
    PoseRing ring(64);
    ring.resize(322, 322);
    ring.setFilledTicks({0, 1, 2}, false);
    const QImage image = renderWidget(ring);
    int green = 0;
    centroid(image, isOpaqueGreen, &green);
    int faint = 0;
    // An alpha between 40 and 90 catches the faint ticks, since 28 % of 255 is about 71.
    centroid(image, [](const QColor& c) { return c.alpha() > 40 && c.alpha() < 90; }, &faint);
    // Each tick is expected to paint at least 20 pixels, so three filled ticks need more than 60.
    EXPECT_GT(green, 3 * 20);
    EXPECT_GT(faint, 61 * 20) << "the other 61 ticks at 28 %";
    EXPECT_EQ(ring.accessibleName(), QString::fromUtf8("얼굴 등록 진행"));
    EXPECT_EQ(ring.accessibilityValue(), QString::fromUtf8("눈금 3개 중 64개"));
    EXPECT_EQ(ring.accessibleDescription(), ring.accessibilityValue());

    PoseRing empty(0);
    empty.resize(322, 322);
    int painted = 0;
    // Any non-zero alpha counts, so a ring of zero ticks must leave every pixel fully transparent.
    centroid(renderWidget(empty), [](const QColor& c) { return c.alpha() > 0; }, &painted);
    EXPECT_EQ(painted, 0) << "no ticks, nothing drawn";
}

TEST_F(EnrollmentPartsTest, ANewlyFilledTickTurnsGreenOverAFifteenthOfASecond) {
    PoseRing ring(64);
    ring.resize(322, 322);
    // Without the `false` used elsewhere, the change is animated rather than applied at once.
    ring.setFilledTicks({16});
    const auto greenness = [&] {
        const QImage image = renderWidget(ring);
        // The pixel sampled is 150 to the right of centre, inside tick 16's band of about 147 to
        // 157.
        const QColor c = image.pixelColor(322 / 2 + 150, 322 / 2);
        return c.green() - c.red();
    };
    const int start = greenness();
    runtime.ui.advance(75ms);
    const int middle = greenness();
    runtime.ui.advance(80ms);
    const int end = greenness();
    EXPECT_LT(start, middle);
    EXPECT_LT(middle, end);
    EXPECT_GT(end, 80);
}

TEST_F(EnrollmentPartsTest, TheBracketPathHasFourCornersAtTheFramesEdges) {
    // Each arm is 34 long, so on a 228 side the arms end at 34 and at 228 − 34 = 194 from every
    // corner.
    const QPainterPath path = BracketFrame::path(QSizeF(228, 228));
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 228, 228));
    // The arms end 34 from each corner; the middle of every edge is free.
    for (const QPointF& end : {QPointF(0, 34), QPointF(34, 0), QPointF(194, 0), QPointF(228, 34), QPointF(228, 194),
                               QPointF(194, 228), QPointF(34, 228), QPointF(0, 194)}) {
        bool found = false;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element element = path.elementAt(i);
            if (QPointF(element.x, element.y) == end) found = true;
        }
        EXPECT_TRUE(found) << end.x() << ", " << end.y();
    }

    BracketFrame brackets;
    // The widget rect leaves a margin around the 228 frame, so pixels are read at an offset of 2.
    brackets.setGeometry(BracketFrame::widgetRect(QRect(0, 0, 228, 228)));
    const QImage image = renderWidget(brackets);
    EXPECT_GT(image.pixelColor(2 + 0, 2 + 25).alpha(), 200) << "the top-left arm";
    EXPECT_GT(image.pixelColor(2 + 25, 2 + 0).alpha(), 200);
    EXPECT_EQ(image.pixelColor(2 + 114, 2 + 0).alpha(), 0) << "the top edge's middle";
    EXPECT_EQ(image.pixelColor(2 + 114, 2 + 114).alpha(), 0);
}

TEST_F(EnrollmentPartsTest, ThePreviewIsBlackWithoutAFrameAndMirrorsOnceWithOneLogLine) {
    // No frame has been published yet, so the preview has nothing but black to draw.
    CameraPreview preview(camera);
    preview.resize(280, 280);
    preview.setCornerRadius(140);
    EXPECT_TRUE(preview.isMirrored());
    preview.applyMirroring();
    const std::vector<std::string> lines = log.messages();
    // Counting the exact line checks that calling `applyMirroring` after the preview is already
    // mirrored adds no second log line.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "enroll preview: mirroring applied"), 1);

    const QImage image = renderWidget(preview);
    const QColor centre = image.pixelColor(140, 140);
    EXPECT_EQ(centre, QColor(Qt::black));
    // A corner radius of half the 280 side makes the preview a circle, so its corners stay
    // transparent.
    EXPECT_EQ(image.pixelColor(3, 3).alpha(), 0) << "outside the circle";
}

struct SourceCase {
    const char* name;
    int scale;
    int expectedSide;  // of the picture the preview paints
};

TEST_F(EnrollmentPartsTest, ThePreviewFillsItsSquareFromTheFrameCentreAtTheResolutionItNeeds) {
    // The camera must be started and settled before the published frame reaches the preview.
    spawn(camera->start(1));
    settle();
    // A 1280 × 720 frame with a one-pixel-wide yellow column at the native
    // x = 641, marked where the analysis image (640 × 360) cannot show it sharply.
    cv::Mat pixels(720, 1280, CV_8UC4, cv::Scalar(40, 40, 40, 255));
    // OpenCV orders channels as BGRA, so (255, 0, 0) is blue and (0, 255, 255) is yellow.
    pixels(cv::Rect(0, 0, 280, 720)).setTo(cv::Scalar(255, 0, 0, 255));  // blue: outside the centre square
    pixels(cv::Rect(641, 0, 1, 720)).setTo(cv::Scalar(0, 255, 255, 255));
    publish(pixels);

    CameraPreview preview(camera);
    const std::vector<SourceCase> cases = {{"small", 1, 280}, {"dense", 3, 840}};
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = preview.shownPicture(c.expectedSide);
        ASSERT_EQ(picture.size(), QSize(c.expectedSide, c.expectedSide));
        int blue = 0;
        centroid(picture, [](const QColor& p) { return p.blue() > 200 && p.red() < 60 && p.green() < 60; }, &blue);
        EXPECT_EQ(blue, 0) << "only the centre square shows";
        // The yellow column, mirrored about the middle: native 641 of the square 280…1000 is 361 of
        // 720; mirrored, 358.
        int yellow = 0;
        const QPointF at = centroid(picture, [](const QColor& p) { return p.red() > 120 && p.green() > 120 && p.blue() < 90; }, &yellow);
        EXPECT_GT(yellow, 0);
        // The 720-wide square runs from 280 to 1000, so native column 641 is column 361. Mirrored,
        // its pixel centre sits at 720 − 361 − 0.5 = 358.5, which is 139.4 of 280 and 418.3 of
        // 840.
        EXPECT_NEAR(at.x() + c.expectedSide / 2.0, (720 - 361 - 0.5) * c.expectedSide / 720.0, 2.0);
        if (c.scale == 3) {
            // From the full-size pixels the column stays bright at its peak.
            const int x = static_cast<int>(std::lround(at.x() + c.expectedSide / 2.0));
            // Only a picture sampled from the full-size frame keeps a one-pixel column this bright
            // at its peak.
            EXPECT_GT(picture.pixelColor(x, c.expectedSide / 2).green(), 200);
        }
    }
}

TEST_F(EnrollmentPartsTest, TransitionsFollowTheExecutorsClockToTheirEnd) {
    std::vector<double> values;
    // The callback receives the eased value at each tick of the executor's clock.
    ExecutorAnimation animation(350ms, ExecutorAnimation::easeInOut, [&](double value) { values.push_back(value); });
    animation.start();
    // Starting emits 0 at once, before any time passes.
    ASSERT_EQ(values, std::vector<double>{0.0});
    runtime.ui.advance(175ms);
    // An ease-in-out is half-way at half time; the last tick fell within a frame before.
    EXPECT_GT(values.back(), ExecutorAnimation::easeInOut(0.5 - 1.0 / 21) - 1e-9);
    EXPECT_LE(values.back(), 0.5 + 1e-9);
    EXPECT_TRUE(animation.isRunning());
    runtime.ui.advance(175ms);
    // The last value is exactly 1, and the animation stops itself.
    EXPECT_EQ(values.back(), 1.0);
    EXPECT_FALSE(animation.isRunning());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    const std::size_t ticks = values.size();
    runtime.ui.advance(1s);
    EXPECT_EQ(values.size(), ticks) << "nothing after the end";

    // The tolerance of 0.5 only checks that easeOut(0.5) lies between 0 and 1.
    EXPECT_NEAR(ExecutorAnimation::easeOut(0.5), 0.5, 0.5);
    EXPECT_GT(ExecutorAnimation::easeOut(0.3), ExecutorAnimation::easeInOut(0.3)) << "an ease-out starts fast";
}

TEST_F(EnrollmentPartsTest, ADestroyedTransitionTicksNoMore) {
    int calls = 0;
    {
        ExecutorAnimation animation(350ms, ExecutorAnimation::easeInOut, [&](double) { ++calls; });
        animation.start();
    }
    runtime.ui.advance(1s);
    // Only the value emitted at start arrived; destroying the animation ended its ticks.
    EXPECT_EQ(calls, 1);
}

TEST_F(EnrollmentPartsTest, ThePromptCrossFadesOverAFifthOfASecond) {
    CrossFadeLabel label(QFont(), Qt::black);
    label.resize(440, 30);
    // Passing `false` sets the text without a fade, so progress is already 1.
    label.setText(QString::fromUtf8("첫 번째 스캔 완료"), false);
    EXPECT_EQ(label.fadeProgress(), 1.0);
    label.setText(QString::fromUtf8("얼굴 등록 완료"));
    EXPECT_EQ(label.fadeProgress(), 0.0);
    runtime.ui.advance(100ms);
    // 1/12 of the 200 ms fade is about 16.7 ms, one frame, so the value at 100 ms lies between the
    // eased value one frame earlier and one half.
    EXPECT_GT(label.fadeProgress(), ExecutorAnimation::easeInOut(0.5 - 1.0 / 12) - 1e-9);
    EXPECT_LE(label.fadeProgress(), 0.5 + 1e-9);
    runtime.ui.advance(100ms);
    EXPECT_EQ(label.fadeProgress(), 1.0);
    EXPECT_EQ(label.text(), QString::fromUtf8("얼굴 등록 완료"));
    // At a width of 40 the text wraps to at least two lines; the −2 allows for rounding of the
    // line heights.
    EXPECT_GE(label.heightForWidth(40), 2 * label.heightForWidth(440) - 2) << "narrow: the text wraps";
}

}  // namespace
}  // namespace orvanta::testing
