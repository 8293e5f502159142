// The Linux capture backend's rules: preset names and mode choice, frame-rate
// ranges, the timestamp frame-rate cap, V4L2 node discovery and the
// permission mapping, and the BGRA conversion of decoded frames.
#include <gtest/gtest.h>

#include <linux/videodev2.h>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>

#include "camera/camera_manager.h"
#include "platform/linux/capture/capture_mode.h"
#include "platform/linux/capture/frame_rate_limiter.h"
#include "platform/linux/capture/linux_capture_session.h"
#include "platform/linux/capture/linux_capture_system.h"
#include "platform/linux/capture/v4l2_device.h"
#include "platform/linux/capture/video_node.h"
#include "runtime/scoped_blocking_call.h"
#include "support/temporary_directory.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

using std::chrono::milliseconds;

// Short names for the two pixel-format codes used in the mode tables.
constexpr std::uint32_t yuyv = V4L2_PIX_FMT_YUYV;
constexpr std::uint32_t mjpeg = V4L2_PIX_FMT_MJPEG;

// ---- presets and modes ---------------------------------------------------------

TEST(CaptureModeTest, PresetsAreNamedByTheSizeTheyAskFor) {
    // Sized presets print as width×height, while high prints as its own name.
    EXPECT_EQ(presetName(CaptureSessionPreset::hd1280x720), "1280x720");
    EXPECT_EQ(presetName(CaptureSessionPreset::vga640x480), "640x480");
    EXPECT_EQ(presetName(CaptureSessionPreset::high), "high");
}

TEST(CaptureModeTest, APresetTakesItsOwnSizeMjpegFirstAndHighTakesTheLargest) {
    // Each mode is a size, a format and frame-rate ranges. At 1280 × 720 the MJPEG mode at index 2
    // wins over the earlier YUYV one, and 640 × 480 has only index 0. high takes a 1920 × 1080
    // mode, again the MJPEG one.
    const std::vector<CaptureMode> modes{{640, 480, yuyv, {{30, 30}}},
                                         {1280, 720, yuyv, {{10, 10}}},
                                         {1280, 720, mjpeg, {{30, 30}, {15, 15}}},
                                         {1920, 1080, yuyv, {{5, 5}}},
                                         {1920, 1080, mjpeg, {{30, 30}}}};
    EXPECT_EQ(chooseCaptureMode(modes, CaptureSessionPreset::hd1280x720), modes[2]);
    EXPECT_EQ(chooseCaptureMode(modes, CaptureSessionPreset::vga640x480), modes[0]);
    EXPECT_EQ(chooseCaptureMode(modes, CaptureSessionPreset::high), modes[4]);
}

TEST(CaptureModeTest, AMissingSizeCannotBeServed) {
    // A mode with no frame-rate ranges still serves high. No mode of the preset's size, or no
    // modes at all, gives nullopt.
    const std::vector<CaptureMode> modes{{640, 480, yuyv, {}}};
    EXPECT_FALSE(chooseCaptureMode(modes, CaptureSessionPreset::hd1280x720).has_value());
    EXPECT_EQ(chooseCaptureMode(modes, CaptureSessionPreset::high), modes[0]);
    EXPECT_FALSE(chooseCaptureMode({}, CaptureSessionPreset::high).has_value());
}

TEST(CaptureModeTest, FrameIntervalsBecomeRatesInTheDriversOrder) {
    // Rate is one over the interval, so the longest interval gives the minimum rate: {1/60, 1}
    // becomes 1 to 60. The zero interval is dropped, leaving three ranges in input order.
    const auto ranges = frameRateRangesFromIntervals({{1.0 / 30, 1.0 / 30}, {1.0 / 15, 1.0 / 15}, {0, 0}, {1.0 / 60, 1.0}});
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_DOUBLE_EQ(ranges[0].minFrameRate, 30);
    EXPECT_DOUBLE_EQ(ranges[0].maxFrameRate, 30);
    EXPECT_DOUBLE_EQ(ranges[1].minFrameRate, 15);
    EXPECT_DOUBLE_EQ(ranges[2].minFrameRate, 1);
    EXPECT_DOUBLE_EQ(ranges[2].maxFrameRate, 60);
}

TEST(CaptureModeTest, OnlyFormatsOpenCvCanDecodeAreOffered) {
    // MJPEG and YUYV are offered, and H.264 is not.
    EXPECT_TRUE(isConvertibleV4l2Format(V4L2_PIX_FMT_MJPEG));
    EXPECT_TRUE(isConvertibleV4l2Format(V4L2_PIX_FMT_YUYV));
    EXPECT_FALSE(isConvertibleV4l2Format(V4L2_PIX_FMT_H264));
}

// ---- the frame-rate cap --------------------------------------------------------

// Which of `count` frames, `spacing` apart, pass a 15-a-second limiter.
std::vector<int> passing(Duration spacing, int count) {
    // The limiter's interval is 1,000,000,000 / 15 = 66,666,666 ns after integer division. Frame i
    // arrives at spacing · i.
    FrameRateLimiter limiter(std::chrono::nanoseconds(1'000'000'000 / 15));
    std::vector<int> accepted;
    for (int i = 0; i < count; ++i) {
        if (limiter.accept(spacing * i)) accepted.push_back(i);
    }
    return accepted;
}

TEST(FrameRateLimiterTest, HalvesAThirtyFrameStream) {
    // Frame 2 arrives at 2 · 33,333,333 = 66,666,666 ns, exactly one interval after frame 0, and
    // passes, so a gap equal to the interval is enough. Odd frames fall short and are dropped.
    const auto accepted = passing(std::chrono::nanoseconds(33'333'333), 60);
    ASSERT_EQ(accepted.size(), 30u);
    for (std::size_t k = 0; k < accepted.size(); ++k) EXPECT_EQ(accepted[k], static_cast<int>(2 * k));
}

TEST(FrameRateLimiterTest, PassesAStreamAlreadyAtFifteen) {
    // 66,666,667 ns is one nanosecond over the interval, so every frame passes.
    EXPECT_EQ(passing(std::chrono::nanoseconds(66'666'667), 45).size(), 45u);
}

TEST(FrameRateLimiterTest, PassesAJitteryStreamAtFifteen) {
    FrameRateLimiter limiter(std::chrono::nanoseconds(1'000'000'000 / 15));
    const int jitter[] = {0, 4, -3, 5, -5, 2, -4, 3};
    int accepted = 0;
    for (int i = 0; i < 40; ++i) {
        // Gaps are not judged one by one. Frame 3 arrives at 205 ms and frame 4 at 800 / 3 − 5 =
        // 261 ms, only 56 ms apart, yet all 40 frames must pass.
        if (limiter.accept(milliseconds(i * 200 / 3 + jitter[i % 8]))) ++accepted;
    }
    EXPECT_EQ(accepted, 40);
}

TEST(FrameRateLimiterTest, NeverLetsABurstThrough) {
    // Random arrival gaps from 0 to 80 ms: no second ever holds more than 15
    // slots' worth of frames (16 with the first frame of the window).
    std::mt19937 random(20240601);
    // Gaps come from a fixed-seed generator, so they repeat on every run, and 0 ms gaps make
    // bursts likely.
    std::uniform_int_distribution<int> gap(0, 80);
    FrameRateLimiter limiter(std::chrono::nanoseconds(1'000'000'000 / 15));
    std::vector<Duration> accepted;
    Duration now{0};
    for (int i = 0; i < 3000; ++i) {
        now += milliseconds(gap(random));
        if (limiter.accept(now)) accepted.push_back(now);
    }
    // For each accepted frame, counts the accepted frames less than a second after it, itself
    // included. No such window may hold more than 16.
    for (std::size_t first = 0; first < accepted.size(); ++first) {
        std::size_t inWindow = 0;
        while (first + inWindow < accepted.size() && accepted[first + inWindow] - accepted[first] < std::chrono::seconds(1))
            ++inWindow;
        ASSERT_LE(inWindow, 16u) << "window starting at frame " << first;
    }
    const double seconds = std::chrono::duration<double>(accepted.back() - accepted.front()).count();
    // Over the whole span, accepted gaps must average at least one interval, so the rate is at
    // most 15 a second.
    EXPECT_LE((accepted.size() - 1) / seconds, 15.0 + 1e-9);
}

TEST(FrameRateLimiterTest, StartsOverWhenTheClockGoesBack) {
    // After 100 s, a frame 10 ms later is refused. A timestamp of 0 is earlier than the last, so
    // the limiter restarts there, then refuses 20 ms and passes 67 ms, just over 66.67.
    FrameRateLimiter limiter(std::chrono::nanoseconds(1'000'000'000 / 15));
    EXPECT_TRUE(limiter.accept(std::chrono::seconds(100)));
    EXPECT_FALSE(limiter.accept(std::chrono::seconds(100) + milliseconds(10)));
    EXPECT_TRUE(limiter.accept(milliseconds(0)));
    EXPECT_FALSE(limiter.accept(milliseconds(20)));
    EXPECT_TRUE(limiter.accept(milliseconds(67)));
}

// ---- V4L2 nodes and the permission --------------------------------------------

VideoNodeProbe probe(std::string path, int openError, bool canCapture, bool builtIn = false) {
    // Fields in order: the node path, the errno from opening it (0 on success), whether it
    // captures video, and whether it is built in.
    return {std::move(path), openError, canCapture, builtIn};
}

struct AuthorizationCase {
    std::string name;
    std::vector<VideoNodeProbe> probes;
    CaptureAuthorizationStatus expected;
};

// Makes gtest show the case name in failure messages instead of raw bytes.
void PrintTo(const AuthorizationCase& c, std::ostream* os) { *os << c.name; }

class AuthorizationTest : public ::testing::TestWithParam<AuthorizationCase> {};

TEST_P(AuthorizationTest, MapsTheNodesToAStatus) {
    EXPECT_EQ(authorizationFromProbes(GetParam().probes), GetParam().expected);
}

// In these cases, EACCES or EPERM gives denied unless another node can capture. No nodes, a
// vanished node (ENOENT) or a metadata-only node still count as authorized. The last argument
// names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Nodes, AuthorizationTest,
    ::testing::Values(
        AuthorizationCase{"noNodes", {}, CaptureAuthorizationStatus::authorized},
        AuthorizationCase{"aCamera", {probe("/dev/video0", 0, true)}, CaptureAuthorizationStatus::authorized},
        AuthorizationCase{"refused", {probe("/dev/video0", EACCES, false)}, CaptureAuthorizationStatus::denied},
        AuthorizationCase{"notPermitted", {probe("/dev/video0", EPERM, false), probe("/dev/video1", 0, false)},
                          CaptureAuthorizationStatus::denied},
        AuthorizationCase{"oneRefusedOneOpen", {probe("/dev/video0", EACCES, false), probe("/dev/video2", 0, true)},
                          CaptureAuthorizationStatus::authorized},
        AuthorizationCase{"goneMeanwhile", {probe("/dev/video0", ENOENT, false)}, CaptureAuthorizationStatus::authorized},
        AuthorizationCase{"metadataOnly", {probe("/dev/video1", 0, false)}, CaptureAuthorizationStatus::authorized}),
    [](const auto& info) { return info.param.name; });

TEST(VideoNodeTest, TheFrontCameraIsTheFirstBuiltInCapturingNode) {
    // With built-in nodes wanted, video1 cannot capture and video2 was refused, so video3 comes
    // first. Without that filter, video0 comes first.
    const std::vector<VideoNodeProbe> probes{probe("/dev/video0", 0, true, false), probe("/dev/video1", 0, false, true),
                                             probe("/dev/video2", EACCES, false, true), probe("/dev/video3", 0, true, true),
                                             probe("/dev/video4", 0, true, true)};
    ASSERT_NE(firstCaptureNode(probes, true), nullptr);
    EXPECT_EQ(firstCaptureNode(probes, true)->path, "/dev/video3");
    EXPECT_EQ(firstCaptureNode(probes, false)->path, "/dev/video0");
    // A list with no capturing node gives nullptr.
    EXPECT_EQ(firstCaptureNode({probe("/dev/video1", 0, false)}, false), nullptr);
}

TEST(VideoNodeTest, OnlyVideoCaptureNodesCount) {
    // When V4L2_CAP_DEVICE_CAPS is set, the second argument, the node's own capabilities, decides.
    // Otherwise the first argument does, and an output-only node does not count.
    EXPECT_TRUE(canCaptureVideo(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING, 0));
    EXPECT_TRUE(canCaptureVideo(V4L2_CAP_DEVICE_CAPS | V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE,
                                V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING));
    // A UVC camera's second node: the driver captures video, this node only metadata.
    EXPECT_FALSE(canCaptureVideo(V4L2_CAP_DEVICE_CAPS | V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE,
                                 V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING));
    EXPECT_FALSE(canCaptureVideo(V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING, 0));
}

using orvanta::testing::TemporaryDirectory;

void writeFile(const std::filesystem::path& path, const std::string& text) {
    // Parent directories are made first so nested sysfs paths can be written. The temporary stream
    // flushes and closes at the end of the statement.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

TEST(VideoNodeTest, NodesAreListedByNumber) {
    TemporaryDirectory dev;
    // Only names of video followed by digits are kept, ordered by number so video10 follows
    // video2. A missing directory gives an empty list rather than an error.
    for (const char* name : {"video10", "video2", "video0", "videox", "vbi0", "video"}) writeFile(dev.path() / name, "");
    EXPECT_EQ(videoNodeNames(dev.path()), (std::vector<std::string>{"video0", "video2", "video10"}));
    EXPECT_TRUE(videoNodeNames(dev.path() / "missing").empty());
}

TEST(VideoNodeTest, ACameraOnAFixedPortIsBuiltIn) {
    TemporaryDirectory sys;
    // As sysfs lays it out: the node's device is a USB interface inside the USB device.
    const auto usbDevice = sys.path() / "devices" / "pci0000:00" / "usb1" / "1-6";
    const auto webcam = sys.path() / "devices" / "pci0000:00" / "usb2" / "2-1";
    std::filesystem::create_directories(usbDevice / "1-6:1.0");
    std::filesystem::create_directories(webcam / "2-1:1.0");
    writeFile(usbDevice / "removable", "fixed\n");
    writeFile(webcam / "removable", "removable\n");
    std::filesystem::create_directories(sys.path() / "class" / "video4linux" / "video0");
    std::filesystem::create_directories(sys.path() / "class" / "video4linux" / "video2");
    std::filesystem::create_directory_symlink(usbDevice / "1-6:1.0", sys.path() / "class" / "video4linux" / "video0" / "device");
    std::filesystem::create_directory_symlink(webcam / "2-1:1.0", sys.path() / "class" / "video4linux" / "video2" / "device");

    EXPECT_TRUE(isBuiltInNode(sys.path(), "video0"));
    EXPECT_FALSE(isBuiltInNode(sys.path(), "video2"));
    EXPECT_FALSE(isBuiltInNode(sys.path(), "video4"));  // no such node
}

TEST(VideoNodeTest, FilesThatAreNotCamerasAreNoCameras) {
    TemporaryDirectory dev;
    writeFile(dev.path() / "video0", "not a device");
    // The same temporary directory serves as both paths. A plain file opens with no error but
    // cannot capture, and that alone does not deny permission.
    const auto probes = probeVideoNodes({dev.path(), dev.path()});
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].openError, 0);
    EXPECT_FALSE(probes[0].canCapture);  // QUERYCAP fails on a plain file
    EXPECT_EQ(authorizationFromProbes(probes), CaptureAuthorizationStatus::authorized);
}

TEST(LinuxCaptureSystemTest, AMachineWithoutCamerasHasNoDeviceToOffer) {
    // The environment supplies the runtime whose user-interface queue drives the camera manager
    // below.
    orvanta::testing::TestEnvironment env;
    TemporaryDirectory dev;
    writeFile(dev.path() / "video0", "");
    LinuxCaptureSystem capture(V4l2Paths{dev.path(), dev.path()});
    {
        // Backend calls block, so they are allowed on this thread only inside this scope.
        ScopedAllowBlocking allow("the test asks the backend itself, on the user-interface thread");
        EXPECT_EQ(capture.authorizationStatus(), CaptureAuthorizationStatus::authorized);
        EXPECT_EQ(capture.defaultFrontCamera(), nullptr);
        EXPECT_EQ(capture.defaultVideoDevice(), nullptr);
    }

    auto camera = CameraManager::create(capture);
    spawn(camera->start(1));
    // Running the user-interface queue until idle lets the spawned start finish. Permission is
    // then granted, yet with no device the manager reports noCameraText and does not run.
    env.runtime.ui.runUntilIdle();
    EXPECT_EQ(camera->permission().get(), CameraPermission::granted);
    EXPECT_EQ(camera->errorMessage().get(), std::string(CameraManager::noCameraText));
    EXPECT_FALSE(camera->isRunning().get());
}

TEST(LinuxCaptureSystemTest, ANodeThatIsNotACameraCannotBeOpened) {
    TemporaryDirectory dev;
    writeFile(dev.path() / "video0", "");
    LinuxCaptureSystem capture(V4l2Paths{dev.path(), dev.path()});
    // Opening an input fails with CaptureError both for a plain file and for a path that does not
    // exist.
    auto device = std::make_shared<V4l2Device>((dev.path() / "video0").string());
    EXPECT_THROW(capture.openInput(device), CaptureError);
    EXPECT_THROW(capture.openInput(std::make_shared<V4l2Device>((dev.path() / "video9").string())), CaptureError);
}

// ---- the session -----------------------------------------------------------------

TEST(LinuxCaptureSessionTest, WithoutAnInputOnlyTheHighPresetIsOffered) {
    // With no input attached, the sized presets are refused, while high stays settable and is the
    // current name.
    LinuxCaptureSession session;
    EXPECT_FALSE(session.canSetSessionPreset(CaptureSessionPreset::hd1280x720));
    EXPECT_FALSE(session.canSetSessionPreset(CaptureSessionPreset::vga640x480));
    EXPECT_TRUE(session.canSetSessionPreset(CaptureSessionPreset::high));
    EXPECT_EQ(session.sessionPresetName(), "high");
}

TEST(LinuxCaptureSessionTest, ASessionWithNothingAttachedRunsAndStops) {
    // Starting and stopping work with nothing attached, and isRunning follows each call.
    LinuxCaptureSession session;
    session.startRunning();
    EXPECT_TRUE(session.isRunning());
    session.stopRunning();
    EXPECT_FALSE(session.isRunning());
}

struct ConversionCase {
    std::string name;
    SourceFrame frame;
    cv::Vec4b expected;
};

void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class BgraConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(BgraConversionTest, GivesOpaqueBgra) {
    // Each decoded format becomes CV_8UC4 of the same size with alpha 255, sampled at row 3,
    // column 5.
    const cv::Mat bgra = bgraPixelsOf(GetParam().frame);
    ASSERT_EQ(bgra.type(), CV_8UC4);
    EXPECT_EQ(bgra.size(), GetParam().frame.pixels.size());
    EXPECT_EQ(bgra.at<cv::Vec4b>(3, 5), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Decoded, BgraConversionTest,
    ::testing::Values(
        ConversionCase{"bgr", {cv::Mat(8, 10, CV_8UC3, cv::Scalar(1, 2, 3)), PixelFormat::bgr24}, {1, 2, 3, 255}},
        ConversionCase{"gray", {cv::Mat(8, 10, CV_8UC1, cv::Scalar(9)), PixelFormat::gray8}, {9, 9, 9, 255}},
        ConversionCase{"bgra", {cv::Mat(8, 10, CV_8UC4, cv::Scalar(4, 5, 6, 255)), PixelFormat::bgra32}, {4, 5, 6, 255}}),
    [](const auto& info) { return info.param.name; });

TEST(LinuxCaptureSystemTest, ProbingOpeningStartingAndStoppingAreBlockingCalls) {
    // With thread checks compiled out there is no blocking-call check to trip, so the test is
    // skipped. The threadsafe death-test style reruns the test in a fresh child process, which
    // gtest advises when threads may exist.
    if (!threadChecksEnabled) GTEST_SKIP() << "built without ORVANTA_THREAD_CHECKS";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TemporaryDirectory dev;
    LinuxCaptureSystem capture(V4l2Paths{dev.path(), dev.path()});
    LinuxCaptureSession session;
    orvanta::testing::TestRuntime runtime;  // this thread is now the user-interface thread
    // Each call dies with a message naming it, and the parentheses are escaped because the
    // expected text is a regular expression. openInput(nullptr) dies with that message too, so the
    // thread check comes before the device is used.
    EXPECT_DEATH(capture.authorizationStatus(), "blocking call \\(CaptureSystem::authorizationStatus\\)");
    EXPECT_DEATH(capture.defaultFrontCamera(), "blocking call \\(CaptureSystem::defaultFrontCamera\\)");
    EXPECT_DEATH(capture.openInput(nullptr), "blocking call \\(CaptureSystem::openInput\\)");
    EXPECT_DEATH(session.startRunning(), "blocking call \\(CaptureSession::startRunning\\)");
    EXPECT_DEATH(session.stopRunning(), "blocking call \\(CaptureSession::stopRunning\\)");
}

}  // namespace
}  // namespace orvanta
