// Renders the enrollment window offscreen in each phase, on a camera picture
// with a marked side, writes each render as a PNG into renders/ of the build
// folder for a person to look at, and checks what the pixels must show: the
// dashed intro circle and no camera picture, the picture mirrored inside its
// rounded square with white brackets, the circle with green ticks where the
// head turned, the green rim, the red error line, and text in the prompt block.
#include "enrollment_window_fixture.h"

#include <functional>

#include <QColor>
#include <QImage>

#include "ui/enrollment/pose_ring.h"
#include "window_renders.h"

namespace orvanta::testing {
namespace {

using namespace std::chrono_literals;

constexpr int scale = renderScale;  // twice the logical size, as on a high-density screen

bool isGreen(const QColor& c) { return c.green() > 150 && c.red() < 120 && c.blue() < 140; }
bool isRed(const QColor& c) { return c.red() > 200 && c.green() < 120 && c.blue() < 120; }
bool isDark(const QColor& c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }
// The marked side of the camera picture: pure magenta.
bool isMarker(const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() > 200; }
// The room of the camera picture (B, G, R = 70, 60, 50).
bool isRoom(const QColor& c) {
    return std::abs(c.red() - 50) < 5 && std::abs(c.green() - 60) < 5 && std::abs(c.blue() - 70) < 5;
}
// The brackets' white at 90 % over the room.
bool isBracket(const QColor& c) { return c.red() > 220 && c.green() > 220 && c.blue() > 220; }

class EnrollmentRenderTest : public EnrollmentWindowTest {
protected:
    EnrollmentRenderTest() {
        openSession();
        openWindow();
        publishMarkedRoom();
    }

    // The room with the face square and a magenta band down the camera's left edge.
    void publishMarkedRoom() {
        cv::Mat pixels(720, 1280, CV_8UC4, cv::Scalar(70, 60, 50, 255));
        pixels(cv::Rect(490, 210, 300, 300)).setTo(cv::Scalar(120, 150, 190, 255));
        pixels(cv::Rect(280, 0, 120, 720)).setTo(cv::Scalar(255, 0, 255, 255));
        publish(pixels);
    }

    // The window as it looks once every transition has played (the phase change
    // is the longest), written as `name`.png.
    QImage renderAs(const std::string& name) {
        runtime.ui.advance(EnrollmentView::phaseAnimationDuration);
        const QImage image = renderWindow(*view);
        writeRender(image, name);
        return image;
    }

    // Areas of the render, in its pixels.
    QRect previewArea() const {
        const int side = static_cast<int>(std::lround(view->ringSide()));
        return QRect((view->width() - side) / 2 * scale, 28 * scale, side * scale, side * scale);
    }
    QRect previewSquare() const {
        const QRect area = previewArea();
        const int side = 280 * scale;
        return QRect(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    }
    QRect promptBlock() const {
        const int top = previewArea().bottom() + 20 * scale;
        return QRect(28 * scale, top, 440 * scale, 64 * scale);
    }
    QRect belowPrompt() const {
        const int top = promptBlock().bottom();
        return QRect(0, top, view->width() * scale, view->height() * scale - top);
    }

    // The rows between the prompt block and the buttons that hold anything drawn.
    int drawnRowsBelowPrompt(const QImage& image, const std::function<bool(const QColor&)>& drawn) const {
        const QRect area = belowPrompt();
        int first = -1;
        int last = -1;
        for (int y = area.top(); y < area.bottom() - (64 + 28) * scale; ++y) {
            if (countPixels(image, drawn, QRect(area.left(), y, area.width(), 1)) == 0) continue;
            if (first < 0) first = y;
            last = y;
        }
        return first < 0 ? 0 : last - first + 1;
    }

    void expectPromptText(const QImage& image) {
        EXPECT_GT(countPixels(image, isDark, promptBlock()), 300) << "the prompt's glyphs are drawn";
    }
};

TEST_F(EnrollmentRenderTest, IntroShowsTheIllustrationWithoutThePicture) {
    const QImage image = renderAs("enroll-intro");
    expectPromptText(image);
    EXPECT_EQ(countPixels(image, isMarker), 0) << "no camera picture before the scan starts";
    EXPECT_EQ(countPixels(image, isRoom), 0);
    EXPECT_EQ(countPixels(image, isGreen), 0);
    // The face symbol in the middle and the dashed circle round it.
    const QRect square = previewSquare();
    EXPECT_GT(countPixels(image, isDark, QRect(square.center() - QPoint(100, 100), QSize(200, 200))), 200);
    const int circleTop = square.center().y() - static_cast<int>(0.72 * 280 / 2 * scale);
    EXPECT_GT(countPixels(image, [](const QColor& c) { return c.red() < 200; },
                          QRect(square.center().x() - 40, circleTop, 80, 6)),
              20);
    // The prominent button is blue.
    EXPECT_GT(countPixels(image, [](const QColor& c) { return c.blue() > 200 && c.red() < 60; }, belowPrompt()),
              500);
}

TEST_F(EnrollmentRenderTest, AddedEnvironmentShowsItsCaption) {
    host->setAddsEnvironment(true);
    view->adjustSize();
    const QImage image = renderAs("enroll-intro-add-environment");
    // Both lines of the caption, uncut.
    EXPECT_GE(drawnRowsBelowPrompt(image, [](const QColor& c) { return c.red() < 200; }), 22 * scale);
    EXPECT_GE(view->height(), 28 + 322 + 20 + 64 + 20 + 2 * 12 + 20 + 64 + 28);
}

TEST_F(EnrollmentRenderTest, PositioningShowsTheMirroredPictureInARoundedSquareWithBrackets) {
    view->start();
    const QImage image = renderAs("enroll-positioning");
    expectPromptText(image);
    const QRect square = previewSquare();
    // The camera's left-edge band shows on the right: the preview is mirrored.
    const QRect leftHalf(square.left(), square.top(), square.width() / 2, square.height());
    const QRect rightHalf(square.center().x(), square.top(), square.width() / 2, square.height());
    EXPECT_EQ(countPixels(image, isMarker, leftHalf), 0);
    EXPECT_GT(countPixels(image, isMarker, rightHalf), 1000);
    // The corners are rounded off (radius 28), the edges' middles are picture.
    EXPECT_FALSE(isRoom(image.pixelColor(square.topLeft() + QPoint(3, 3))));
    EXPECT_TRUE(isRoom(image.pixelColor(square.left() + 3, square.center().y())));
    // White brackets 26 inside the picture's corners.
    const QRect topLeftBracket(square.left() + 24 * scale, square.top() + 24 * scale, 36 * scale, 36 * scale);
    EXPECT_GT(countPixels(image, isBracket, topLeftBracket), 150);
    EXPECT_EQ(countPixels(image, isGreen), 0);
}

TEST_F(EnrollmentRenderTest, ScanningShowsACircleInsideThePartFilledRing) {
    view->start();
    scanSamples(3, -0.12);  // the head turned: the ring fills on one side
    ASSERT_FALSE(view->controller()->filledTicks().get().empty());
    const QImage image = renderAs("enroll-scanning");
    expectPromptText(image);
    const QRect square = previewSquare();
    EXPECT_FALSE(isRoom(image.pixelColor(square.topLeft() + QPoint(30, 30)))) << "the picture is a circle now";
    EXPECT_TRUE(isRoom(image.pixelColor(square.left() + 6, square.center().y())));
    // Green ticks only on the filled side, grey ticks everywhere else.
    const int green = countPixels(image, isGreen, previewArea());
    EXPECT_GT(green, 50);
    const std::set<int>& ticks = view->controller()->filledTicks().get();
    const bool rightSide = *ticks.begin() < 32;
    const QRect area = previewArea();
    const QRect filledHalf(rightSide ? area.center().x() : area.left(), area.top(), area.width() / 2, area.height());
    EXPECT_EQ(countPixels(image, isGreen, filledHalf), green);
    EXPECT_GT(countPixels(image, [](const QColor& c) { return c.red() > 120 && c.red() < 210 && c.red() == c.green(); },
                          QRect(area.center().x() - 20, area.top(), 40, 16 * scale)),
              10)
        << "the unfilled tick at the top";
}

TEST_F(EnrollmentRenderTest, APassCompleteFrostsThePictureInsideAGreenRim) {
    view->start();
    completePass();
    ASSERT_EQ(view->controller()->phase().get(), EnrollmentController::Phase::firstPassComplete);
    const QImage image = renderAs("enroll-first-pass-complete");
    const QRect square = previewSquare();
    EXPECT_EQ(countPixels(image, isMarker, square), 0) << "the picture is frosted over";
    EXPECT_GT(countPixels(image, isGreen, previewArea()), 2000) << "the rim";
    // The frost is lighter than the room behind it.
    const QColor centre = image.pixelColor(square.left() + 30 * scale, square.center().y());
    EXPECT_GT(centre.lightness(), 90);
}

TEST_F(EnrollmentRenderTest, DoneShowsTheRimAndTheSaveButtons) {
    view->start();
    completePass();
    view->button(QString::fromUtf8("계속"))->click();
    completePass();
    ASSERT_EQ(view->controller()->phase().get(), EnrollmentController::Phase::done);
    const QImage image = renderAs("enroll-done");
    expectPromptText(image);
    EXPECT_GT(countPixels(image, isGreen, previewArea()), 2000);
}

TEST_F(EnrollmentRenderTest, AnErrorShowsInRedUnderThePrompt) {
    view->hide();
    SecureCredentialManager::resetForTesting();
    session->refresh();
    view->show();
    settle();
    view->adjustSize();
    const QImage image = renderAs("enroll-error-session-closed");
    EXPECT_GT(countPixels(image, isRed, belowPrompt()), 100);
    // One whole line, not cut.
    const int rows = drawnRowsBelowPrompt(image, isRed);
    EXPECT_GE(rows, 8 * scale);
    EXPECT_LE(rows, 16 * scale);
    EXPECT_EQ(countPixels(image, isRed, previewArea()), 0);
}

}  // namespace
}  // namespace orvanta::testing
