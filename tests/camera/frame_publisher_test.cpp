// The frame publisher on real buffers: the 640-pixel downscale, the unscaled
// copy, other pixel layouts, and frame numbers that wrap instead of failing.
#include "camera/frame_publisher.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/fakes/fake_capture_system.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

using testing::FakeCaptureSystem;

// Wraps a matrix as a shared pixel buffer tagged as four-channel BGRA, the layout the size, copy
// and stride tests feed into makeImage.
std::shared_ptr<PixelBuffer> bgraBuffer(cv::Mat pixels) {
    return std::make_shared<MatPixelBuffer>(std::move(pixels), PixelFormat::bgra32);
}

// One size row holds the input buffer's width and height and the image size expected once the
// longer edge is brought to at most 640.
struct SizeCase {
    int width, height;
    int expectedWidth, expectedHeight;
};

// gtest calls this to print a failing parameter as its input size, "WxH", instead of raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class DownscaleSizeTest : public ::testing::TestWithParam<SizeCase> {};

// Besides both dimensions, each case checks that the result is still CV_8UC4, so a downscale that
// changed the channel count would fail even with the right size.
TEST_P(DownscaleSizeTest, BringsTheLongerEdgeToAtMost640) {
    const SizeCase& c = GetParam();
    CameraManager::FramePublisher publisher;
    const auto image = publisher.makeImage(*bgraBuffer(cv::Mat(c.height, c.width, CV_8UC4, cv::Scalar(9, 8, 7, 255))));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width(), c.expectedWidth);
    EXPECT_EQ(image->height(), c.expectedHeight);
    EXPECT_EQ(image->mat().type(), CV_8UC4);
}

// Expected sizes follow scale = 640 / longer edge applied to the shorter edge and truncated:
// 1000x750 gives 750 * 0.64 = 480, and 641x100 gives 100 * 640 / 641 ≈ 99.84, so 99. Edges already
// at or under 640 are kept.
INSTANTIATE_TEST_SUITE_P(Sizes, DownscaleSizeTest,
                         ::testing::Values(SizeCase{1280, 720, 640, 360},   // the camera's own size
                                           SizeCase{640, 480, 640, 480},    // the fallback preset: not above 640
                                           SizeCase{1000, 750, 640, 480},
                                           SizeCase{720, 1280, 360, 640},   // portrait
                                           SizeCase{641, 100, 640, 99},     // truncated toward zero
                                           SizeCase{160, 120, 160, 120}),
                         [](const auto& info) {
                             // Each instantiated test is named after its input size, for example
                             // "1280x720", so a failure names the size that broke.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// The left half is one colour and the right half another, so the halved 640x360 image splits at
// column 320. Sampling columns 100 and 540 stays well inside each half, which catches a flip or a
// crop without depending on how the border is blended.
TEST(FramePublisherTest, TheDownscaleKeepsWhereColoursAre) {
    cv::Mat pixels(720, 1280, CV_8UC4, cv::Scalar(200, 10, 10, 255));
    pixels(cv::Rect(640, 0, 640, 720)).setTo(cv::Scalar(10, 10, 200, 255));
    CameraManager::FramePublisher publisher;
    const auto image = publisher.makeImage(*bgraBuffer(pixels));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->mat().at<cv::Vec4b>(180, 100), cv::Vec4b(200, 10, 10, 255));
    EXPECT_EQ(image->mat().at<cv::Vec4b>(180, 540), cv::Vec4b(10, 10, 200, 255));
}

// Random pixels make an exact NORM_INF of zero meaningful: any shift, reordering or scaling of a
// 640x480 input would give a non-zero difference.
TEST(FramePublisherTest, ASmallBufferIsCopiedUnscaled) {
    cv::Mat pixels(480, 640, CV_8UC4);
    cv::randu(pixels, cv::Scalar::all(0), cv::Scalar::all(256));
    CameraManager::FramePublisher publisher;
    const auto image = publisher.makeImage(*bgraBuffer(pixels));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(cv::norm(image->mat(), pixels, cv::NORM_INF), 0.0);
    EXPECT_NE(image->mat().data, pixels.data);  // a copy: the buffer may be reused
}

// A 640-wide view cut at column 30 of a 700-wide matrix has rows 2800 bytes apart instead of 2560,
// so a reader that assumed packed rows would take pixels from the wrong columns and the comparison
// would fail.
TEST(FramePublisherTest, RowsAreReadWithTheBuffersOwnStride) {
    cv::Mat wide(480, 700, CV_8UC4);
    cv::randu(wide, cv::Scalar::all(0), cv::Scalar::all(256));
    cv::Mat pixels = wide(cv::Rect(30, 0, 640, 480));
    CameraManager::FramePublisher publisher;
    const auto image = publisher.makeImage(*bgraBuffer(pixels));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(cv::norm(image->mat(), pixels, cv::NORM_INF), 0.0);
}

// An empty matrix has no pixel data, and makeImage answers with an empty optional instead of an
// image.
TEST(FramePublisherTest, ABufferWithoutPixelsGivesNoImage) {
    CameraManager::FramePublisher publisher;
    EXPECT_FALSE(publisher.makeImage(MatPixelBuffer(cv::Mat(), PixelFormat::bgra32)).has_value());
}

// One layout row holds the format tag, a 1280x720 source in that layout, the BGRA pixel expected
// after conversion, and the per-channel slack allowed.
struct LayoutCase {
    std::string name;
    PixelFormat format;
    cv::Mat pixels;
    cv::Vec4b expected;
    int tolerance;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class OtherLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Every layout source is 1280x720, so each result must be a 640x360 BGRA image. One sampled pixel
// is then checked channel by channel within the case's tolerance.
TEST_P(OtherLayoutTest, IsRenderedToBgraAndScaled) {
    const LayoutCase& c = GetParam();
    CameraManager::FramePublisher publisher;
    const auto image = publisher.makeImage(MatPixelBuffer(c.pixels, c.format));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width(), 640);
    EXPECT_EQ(image->height(), 360);
    EXPECT_EQ(image->mat().type(), CV_8UC4);
    const cv::Vec4b pixel = image->mat().at<cv::Vec4b>(100, 100);
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(pixel[channel], c.expected[channel], c.tolerance) << "channel " << channel;
}

// The bgr row keeps 10, 20, 30 as given, while rgb must come out reversed. Gray copies its one
// value into three channels, and every case gets opaque alpha 255. Only yuyv allows 2 levels of
// slack, because its conversion is arithmetic rather than a byte copy.
INSTANTIATE_TEST_SUITE_P(
    Layouts, OtherLayoutTest,
    ::testing::Values(
        LayoutCase{"bgr", PixelFormat::bgr24, cv::Mat(720, 1280, CV_8UC3, cv::Scalar(10, 20, 30)), {10, 20, 30, 255}, 0},
        LayoutCase{"rgb", PixelFormat::rgb24, cv::Mat(720, 1280, CV_8UC3, cv::Scalar(10, 20, 30)), {30, 20, 10, 255}, 0},
        LayoutCase{"gray", PixelFormat::gray8, cv::Mat(720, 1280, CV_8UC1, cv::Scalar(77)), {77, 77, 77, 255}, 0},
        // Y = 128 with neutral chroma is mid grey.
        LayoutCase{"yuyv", PixelFormat::yuyv422, cv::Mat(720, 1280, CV_8UC2, cv::Scalar(128, 128)), {128, 128, 128, 255}, 2}),
    [](const auto& info) { return info.param.name; });

// 640x480 is not above 640 on either edge, so only the layout changes to BGRA and the size is
// kept.
TEST(FramePublisherTest, AnOtherLayoutThatIsSmallEnoughKeepsItsSize) {
    CameraManager::FramePublisher publisher;
    const auto image = publisher.makeImage(MatPixelBuffer(cv::Mat(480, 640, CV_8UC3, cv::Scalar(1, 2, 3)), PixelFormat::bgr24));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width(), 640);
    EXPECT_EQ(image->height(), 480);
}

// A BGR source still reaches the manager as a 640-wide image, but cropNative on that frame gives
// nothing.
TEST(FramePublisherTest, AnOtherLayoutGivesAnImageButNeverACrop) {
    orvanta::testing::TestEnvironment env;
    testing::FakeCaptureSystem capture;
    auto camera = CameraManager::create(capture);
    CameraManager::FramePublisher publisher;
    publisher.setOwner(camera);
    CaptureSample sample;
    sample.imageBuffer = std::make_shared<MatPixelBuffer>(cv::Mat(720, 1280, CV_8UC3, cv::Scalar(1, 2, 3)), PixelFormat::bgr24);
    publisher.captureOutput(sample);
    // The publisher hands each frame to the manager through the UI runtime, so currentFrame only
    // holds it after the queue is drained.
    env.runtime.ui.runUntilIdle();
    ASSERT_TRUE(camera->currentFrame().get().has_value());
    const CameraFrame& frame = *camera->currentFrame().get();
    EXPECT_EQ(frame.image().width(), 640);
    EXPECT_FALSE(frame.cropNative({100, 100, 50, 50}).has_value());
}

// The constructor's value is one below the largest id, so the three frames are numbered max, then
// wrap to 0 and 1 instead of failing on overflow.
TEST(FramePublisherTest, FrameNumbersWrapAroundInsteadOfFailing) {
    orvanta::testing::TestEnvironment env;
    testing::FakeCaptureSystem capture;
    auto camera = CameraManager::create(capture);
    CameraManager::FramePublisher publisher(std::numeric_limits<std::uint64_t>::max() - 1);
    publisher.setOwner(camera);

    std::vector<std::uint64_t> ids;
    // Records the frame id each time currentFrame changes, so the order in which the deliveries
    // arrived can be compared.
    Subscription watch = camera->currentFrame().subscribe([&] { ids.push_back(camera->currentFrame().get()->id()); });
    // All three frames are numbered at capture time, and their deliveries wait on the UI queue
    // until runUntilIdle.
    for (int i = 0; i < 3; ++i) publisher.captureOutput(FakeCaptureSystem::bgraSample(64, 48));
    env.runtime.ui.runUntilIdle();
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{std::numeric_limits<std::uint64_t>::max(), 0, 1}));
    EXPECT_EQ(publisher.lastFrameId(), 1u);
}

// After the manager is destroyed, a delivery that was already queued still runs. A count of 1 from
// runUntilIdle shows it ran and found no manager to hand the frame to.
TEST(FramePublisherTest, ADeliveryToAManagerThatIsGoneIsDropped) {
    orvanta::testing::TestEnvironment env;
    testing::FakeCaptureSystem capture;
    auto camera = CameraManager::create(capture);
    CameraManager::FramePublisher publisher;
    publisher.setOwner(camera);
    publisher.captureOutput(FakeCaptureSystem::bgraSample(64, 48));
    EXPECT_EQ(publisher.lastFrameId(), 1u);  // numbered on the session side already
    // The weak_ptr lets the test confirm that reset dropped the last owner, so the manager is
    // really gone before the queued delivery runs.
    std::weak_ptr<CameraManager> weak = camera;
    camera.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(env.runtime.ui.runUntilIdle(), 1u);  // the delivery ran and found nobody
}

}  // namespace
}  // namespace orvanta
