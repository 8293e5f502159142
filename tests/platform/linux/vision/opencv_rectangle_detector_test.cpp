// Rectangle detection with OpenCV on synthetic scenes: a phone held up around
// a face, a scene without rectangles, nested and scattered candidates.
#include "platform/linux/vision/opencv_rectangle_detector.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "liveness/device_rectangle_detector.h"

namespace orvanta {
namespace {

// The scene size doubles as the frame `pixelBoxes` converts the normalised boxes back into, so
// only scenes of exactly 640 × 480 may go through it.
constexpr int sceneWidth = 640;
constexpr int sceneHeight = 480;
const std::string facePhoto = "/usr/share/doc/libdlib19.1/examples/johns/John_Simm/000288_00470387.jpg";

// A dim room: a soft vertical gradient with a little sensor noise.
cv::Mat room() {
    cv::Mat scene(sceneHeight, sceneWidth, CV_8UC4);
    // A fixed seed makes every call of room() give the same pixels, which the order and scratch
    // tests need when they compare runs for exact equality.
    cv::RNG rng(7);
    for (int y = 0; y < sceneHeight; ++y) {
        for (int x = 0; x < sceneWidth; ++x) {
            // The base rises from 80 in the top row to 80 + 479 * 30 / 480 = 109 in the bottom one
            // (integer division). Since uniform(-4, 5) gives -4 to 4, the channels stay within 71
            // to 118 and saturate_cast never clamps.
            const int base = 80 + y * 30 / sceneHeight;
            const int n = rng.uniform(-4, 5);
            scene.at<cv::Vec4b>(y, x) = cv::Vec4b(cv::saturate_cast<uchar>(base + n + 5),
                                                  cv::saturate_cast<uchar>(base + n),
                                                  cv::saturate_cast<uchar>(base + n - 5), 255);
        }
    }
    return scene;
}

// Pastes the face photo at `at`, whole (a printed photo with its square border)
// or cut out along an ellipse (a face without straight edges).
void pasteFace(cv::Mat& scene, cv::Point at, bool cutOut = false) {
    // imread gives three-channel BGR, and copyTo into a region of the four-channel scene needs the
    // same type, hence the conversion to BGRA. The ASSERT returns only from this helper, so the
    // calling test goes on.
    cv::Mat bgr = cv::imread(facePhoto, cv::IMREAD_COLOR);
    ASSERT_FALSE(bgr.empty()) << "missing fixture photo " << facePhoto;
    cv::Mat bgra;
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    // For the whole photo every mask pixel is set. For the cut-out the mask starts empty and only
    // the filled ellipse, with half-axes of a third of the width and 4/9 of the height, is copied,
    // so no square edge reaches the scene.
    cv::Mat mask(bgra.size(), CV_8U, cv::Scalar(cutOut ? 0 : 255));
    if (cutOut) cv::ellipse(mask, {bgra.cols / 2, bgra.rows / 2}, {bgra.cols / 3, bgra.rows * 4 / 9}, 0, 0, 360, 255, -1);
    // The region at `at` with the photo's size must lie inside the scene, or OpenCV throws.
    bgra.copyTo(scene(cv::Rect(at, bgra.size())), mask);
}

// Pixel boxes of what the detector found.
std::vector<PixelRect> pixelBoxes(const std::vector<DetectedRectangle>& found) {
    std::vector<PixelRect> boxes;
    // Each box is scaled by the scene size; the conversion also turns the bottom-left origin into
    // image rows.
    for (const auto& r : found) boxes.push_back(toPixels(r.boundingBox, {sceneWidth, sceneHeight}));
    return boxes;
}

// All four edges must lie within `slack`, so a box that merely overlaps or contains the target
// does not count.
bool near(const PixelRect& a, const cv::Rect2d& b, double slack) {
    return std::abs(a.x - b.x) <= slack && std::abs(a.y - b.y) <= slack &&
           std::abs(a.x + a.width - b.x - b.width) <= slack && std::abs(a.y + a.height - b.y - b.height) <= slack;
}

TEST(OpenCvRectangleDetectorTest, FindsAPhoneHeldUpAroundAFace) {
    cv::Mat scene = room();
    // The aspect noted here is width over height, 200 / 360 ≈ 0.56; the box is also what `near`
    // checks the found outline against.
    const cv::Rect phone(220, 60, 200, 360);  // aspect 0.56
    // The dark bezel around the bright screen, inset 10 px at the sides and 20 at top and bottom,
    // gives nested outlines, hence up to three results.
    cv::rectangle(scene, phone, cv::Scalar(30, 30, 30, 255), cv::FILLED);                  // bezel
    cv::rectangle(scene, cv::Rect(230, 80, 180, 320), cv::Scalar(225, 230, 235, 255), cv::FILLED);  // lit screen
    pasteFace(scene, {245, 150});

    auto found = detectRectanglesWithOpenCv(Image::fromMat(scene), DeviceRectangleDetector::request());
    ASSERT_FALSE(found.empty());
    ASSERT_LE(found.size(), 3u);
    for (const auto& r : found) {
        EXPECT_GE(r.confidence, 0.6f);
        EXPECT_LE(r.confidence, 1.0f);
    }
    // The phone's outline is among the rectangles, normalised with a bottom-left origin.
    const auto boxes = pixelBoxes(found);
    // boxes[0] is safe in the message because `found` was asserted non-empty.
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const PixelRect& b) { return near(b, phone, 4); }))
        << "first found " << boxes[0];

    // The probe picks a rectangle that covers the whole face.
    const PixelRect faceBox{260, 170, 120, 120};
    // The face box spans 260–380 × 170–290, inside the phone (220–420 × 60–420) and inside the
    // screen (230–410 × 80–400), so the chosen box covers it fully.
    DeviceRectangleDetector::Detection d = DeviceRectangleDetector::choose(boxes, faceBox);
    ASSERT_TRUE(d.overlapFraction.has_value());
    EXPECT_DOUBLE_EQ(*d.overlapFraction, 1.0);
}

// Every shape here lacks straight edges: the ellipse-cut face, a disc and a rotated ellipse.
TEST(OpenCvRectangleDetectorTest, NothingInARoomWithAFaceAndRoundThings) {
    cv::Mat scene = room();
    pasteFace(scene, {245, 165}, true);
    cv::circle(scene, {100, 120}, 60, cv::Scalar(200, 200, 200, 255), cv::FILLED);
    cv::ellipse(scene, {520, 330}, {70, 40}, 20, 0, 360, cv::Scalar(20, 90, 160, 255), cv::FILLED);
    EXPECT_TRUE(detectRectanglesWithOpenCv(Image::fromMat(scene), DeviceRectangleDetector::request()).empty());
}

TEST(OpenCvRectangleDetectorTest, RejectsShapesOutsideTheRequest) {
    cv::Mat scene = room();
    // Too thin (aspect 0.2), too small (side under 0.15 of 480), and a rhombus with 45-degree corners.
    cv::rectangle(scene, cv::Rect(40, 40, 40, 200), cv::Scalar(230, 230, 230, 255), cv::FILLED);
    // This box is 50 × 60; its 60 px side is under 0.15 × 480 = 72.
    cv::rectangle(scene, cv::Rect(150, 40, 50, 60), cv::Scalar(230, 230, 230, 255), cv::FILLED);
    // The top and bottom corners are 2 · atan(80 / 193) ≈ 45°, that is 45° off square, and the
    // side corners are 135°.
    std::vector<cv::Point> rhombus = {{450, 80}, {530, 273}, {450, 466}, {370, 273}};
    cv::fillConvexPoly(scene, rhombus, cv::Scalar(230, 230, 230, 255));
    EXPECT_TRUE(detectRectanglesWithOpenCv(Image::fromMat(scene), DeviceRectangleDetector::request()).empty());

    // The same thin shape passes once the request allows it.
    RectangleDetectionRequest lenient = DeviceRectangleDetector::request();
    lenient.minimumAspectRatio = 0.1f;
    lenient.minimumSize = 0.05f;
    // Each relaxed field admits one shape: 0.1 the 0.2 aspect, 0.05 × 480 = 24 px the small box,
    // and 50° the rhombus's 45° deviation, so all three come back.
    lenient.quadratureToleranceDegrees = 50;
    EXPECT_EQ(detectRectanglesWithOpenCv(Image::fromMat(scene), lenient).size(), 3u);
}

TEST(OpenCvRectangleDetectorTest, TracesOfOneOutlineAreMergedAndTheCountIsCapped) {
    cv::Mat scene = room();
    // Four separate frames, each drawn as a 3-pixel outline (two traced contours each).
    const cv::Rect frames[] = {{20, 20, 120, 160}, {180, 20, 120, 160}, {340, 20, 120, 160}, {20, 260, 120, 160}};
    // A 3-pixel stroke traces as an inner and an outer contour, so eight contours must merge into
    // four boxes.
    for (const cv::Rect& f : frames) cv::rectangle(scene, f, cv::Scalar(220, 220, 220, 255), 3);
    // The immediately invoked lambda copies the default request and raises only the cap, so the 4
    // against 3 difference comes from the cap alone.
    auto all = detectRectanglesWithOpenCv(Image::fromMat(scene), [] {
        RectangleDetectionRequest r = DeviceRectangleDetector::request();
        r.maximumObservations = 10;
        return r;
    }());
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(detectRectanglesWithOpenCv(Image::fromMat(scene), DeviceRectangleDetector::request()).size(), 3u);
}

TEST(OpenCvRectangleDetectorTest, AScratchKeptBetweenFramesOfOtherSizesGivesWhatFreshBuffersGive) {
    // Two scenes of different sizes through one scratch, each twice, against
    // each on buffers of its own: nothing of an earlier frame carries over.
    cv::Mat phoneScene = room();
    cv::rectangle(phoneScene, cv::Rect(220, 60, 200, 360), cv::Scalar(30, 30, 30, 255), cv::FILLED);
    cv::rectangle(phoneScene, cv::Rect(230, 80, 180, 320), cv::Scalar(225, 230, 235, 255), cv::FILLED);
    pasteFace(phoneScene, {245, 150});
    cv::Mat cardScene;
    // The 480 × 270 frame differs from the 640 × 480 one, so reused scratch buffers must follow
    // the size change each time.
    cv::resize(room(), cardScene, {480, 270});
    cv::rectangle(cardScene, cv::Rect(60, 40, 120, 180), cv::Scalar(210, 210, 210, 255), cv::FILLED);
    const Image phone = Image::fromMat(phoneScene), card = Image::fromMat(cardScene);
    const auto request = DeviceRectangleDetector::request();
    const auto phoneAlone = detectRectanglesWithOpenCv(phone, request);
    const auto cardAlone = detectRectanglesWithOpenCv(card, request);
    ASSERT_FALSE(phoneAlone.empty());
    ASSERT_FALSE(cardAlone.empty());

    // Boxes and confidences must match exactly, not within a tolerance.
    auto expectSame = [](const std::vector<DetectedRectangle>& got, const std::vector<DetectedRectangle>& expected) {
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].boundingBox, expected[i].boundingBox) << "rectangle " << i;
            EXPECT_EQ(got[i].confidence, expected[i].confidence) << "rectangle " << i;
        }
    };
    RectangleDetectionScratch scratch;
    // The sizes alternate over two rounds, so each size follows the other at least once.
    for (int round = 0; round < 2; ++round) {
        expectSame(detectRectanglesWithOpenCv(phone, request, scratch), phoneAlone);
        expectSame(detectRectanglesWithOpenCv(card, request, scratch), cardAlone);
    }
}

TEST(OpenCvRectangleDetectorTest, SameImageGivesTheSameOrder) {
    cv::Mat scene = room();
    cv::rectangle(scene, cv::Rect(40, 40, 150, 220), cv::Scalar(210, 210, 210, 255), cv::FILLED);
    cv::rectangle(scene, cv::Rect(300, 100, 200, 250), cv::Scalar(210, 210, 210, 255), cv::FILLED);
    auto first = detectRectanglesWithOpenCv(Image::fromMat(scene), DeviceRectangleDetector::request());
    // The clone gives separate pixel memory with identical content, so only the pixels can decide
    // the order.
    auto second = detectRectanglesWithOpenCv(Image::fromMat(scene.clone()), DeviceRectangleDetector::request());
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].boundingBox, second[i].boundingBox);
        EXPECT_EQ(first[i].confidence, second[i].confidence);
    }
    // Equally confident: the larger first.
    if (first[0].confidence == first[1].confidence) {
        EXPECT_GT(first[0].boundingBox.area(), first[1].boundingBox.area());
    }
}

TEST(OpenCvRectangleDetectorTest, ThreeNestedCandidatesAroundTheFaceTieOnOverlapAndTheLargestWins) {
    cv::Mat scene = room();
    // Each box lies 25–40 px inside the one around it, and the face box 265–375 × 195–305 sits
    // inside even the inner one (225–415 × 110–390). All three therefore overlap it by 1.0, and
    // the choice falls to the largest.
    const cv::Rect outer(170, 40, 300, 420), middle(200, 70, 240, 360), inner(225, 110, 190, 280);
    cv::rectangle(scene, outer, cv::Scalar(200, 200, 200, 255), cv::FILLED);
    cv::rectangle(scene, middle, cv::Scalar(40, 40, 40, 255), cv::FILLED);
    cv::rectangle(scene, inner, cv::Scalar(235, 235, 235, 255), cv::FILLED);
    pasteFace(scene, {245, 175});

    auto found = detectRectanglesWithOpenCv(Image::fromMat(scene), DeviceRectangleDetector::request());
    const auto boxes = pixelBoxes(found);
    ASSERT_EQ(boxes.size(), 3u);
    const PixelRect faceBox{265, 195, 110, 110};
    DeviceRectangleDetector::Detection d = DeviceRectangleDetector::choose(boxes, faceBox);
    EXPECT_EQ(d.overlapFraction, 1.0);
    ASSERT_TRUE(d.rectangle.has_value());
    EXPECT_TRUE(near(*d.rectangle, outer, 4)) << *d.rectangle;
}

TEST(OpenCvRectangleDetectorTest, RealGroupPhotosHaveNoDeviceShapedRectangles) {
    const std::string folder = "/usr/share/doc/libdlib19.1/examples/faces/";
    int photos = 0;
    for (const char* name : {"2007_007763.jpg", "2008_001009.jpg", "2008_001322.jpg", "2008_002079.jpg",
                             "2008_002470.jpg", "2008_002506.jpg", "2008_004176.jpg", "2008_007676.jpg",
                             "2009_004587.jpg", "bald_guys.jpg"}) {
        cv::Mat bgr = cv::imread(folder + name, cv::IMREAD_COLOR);
        // An unreadable photo is skipped here but leaves the count short, which fails the check at
        // the end.
        if (bgr.empty()) continue;
        ++photos;
        // The analysis image: the long edge scaled to 640 pixels.
        const double scale = 640.0 / std::max(bgr.cols, bgr.rows);
        cv::Mat scaled, bgra;
        cv::resize(bgr, scaled, {}, scale, scale, cv::INTER_AREA);
        cv::cvtColor(scaled, bgra, cv::COLOR_BGR2BGRA);
        EXPECT_TRUE(detectRectanglesWithOpenCv(Image::fromMat(bgra), DeviceRectangleDetector::request()).empty())
            << name;
    }
    EXPECT_EQ(photos, 10) << "missing fixture photos in " << folder;
}

TEST(OpenCvRectangleDetectorTest, EmptyImageGivesNothing) {
    // A default-constructed Image has no pixels; the detector must return an empty list for it.
    EXPECT_TRUE(detectRectanglesWithOpenCv(Image(), DeviceRectangleDetector::request()).empty());
}

}  // namespace
}  // namespace orvanta
