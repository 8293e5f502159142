// The real OpenCV capture backend behind the camera manager, on replayed clips:
// numbered BGRA frames, the 15-a-second cap on the clip's own time, and the
// manager starting and stopping the replay by owner token.
#include <gtest/gtest.h>

#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "camera/camera_manager.h"
#include "platform/linux/capture/damaged_clip.h"
#include "platform/linux/capture/linux_capture_system.h"
#include "support/temporary_directory.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

using std::chrono::milliseconds;

// Frame i of a generated clip is a flat grey of this level.
int greyOfClipFrame(int i) { return 5 + 6 * i; }

class ReplayCaptureTest : protected orvanta::testing::TestEnvironment, public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        temporary = std::make_unique<orvanta::testing::TemporaryDirectory>();
        directory = temporary->path();
        writeClip(directory / "thirty.avi", 30, 40);   // 1.33 s at 30 frames a second
        for (int i = 0; i < 6; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "still_%02d.png", i);
            cv::imwrite((directory / name).string(), cv::Mat(90, 120, CV_8UC3, cv::Scalar::all(greyOfClipFrame(i))));
        }
    }
    static void TearDownTestSuite() { temporary.reset(); }
    static void writeClip(const std::filesystem::path& path, double rate, int frames) {
        cv::VideoWriter writer(path.string(), cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), rate,
                               cv::Size(320, 240));
        ASSERT_TRUE(writer.isOpened());
        for (int i = 0; i < frames; ++i) writer.write(cv::Mat(240, 320, CV_8UC3, cv::Scalar::all(greyOfClipFrame(i))));
    }

    struct Seen {
        std::uint64_t id;
        int grey;
        int width, height;
        PixelFormat nativeFormat;
        int nativeWidth;
        cv::Mat pixels;
    };

    void makeCamera(ReplaySource source) {
        capture = std::make_unique<LinuxCaptureSystem>(std::move(source));
        camera = CameraManager::create(*capture);
        watch = camera->currentFrame().subscribe([this] {
            const auto& frame = camera->currentFrame().get();
            if (!frame) return;
            const cv::Mat& pixels = frame->image().mat();
            seen.push_back({frame->id(), pixels.at<cv::Vec4b>(pixels.rows / 2, pixels.cols / 2)[1], pixels.cols,
                            pixels.rows, frame->native()->pixelFormat(), frame->native()->width(), pixels});
        });
    }
    void start(std::int64_t token) {
        spawn(camera->start(token));
        runtime.ui.runUntilIdle();
    }
    bool waitForFrames(std::size_t count) {
        return runtime.ui.runUntil([&] { return seen.size() >= count; }, std::chrono::seconds(20));
    }
    // The clip frame a delivered grey level came from (JPEG moves levels by a little).
    static int clipFrameOf(int grey) { return static_cast<int>(std::lround((grey - 5) / 6.0)); }

    inline static std::unique_ptr<orvanta::testing::TemporaryDirectory> temporary;
    inline static std::filesystem::path directory;
    std::unique_ptr<LinuxCaptureSystem> capture;
    std::shared_ptr<CameraManager> camera;
    Subscription watch;
    std::vector<Seen> seen;
};

TEST_F(ReplayCaptureTest, AThirtyFrameClipArrivesNumberedAtFifteenFramesASecondOfClipTime) {
    makeCamera({directory / "thirty.avi", ReplayPacing::asFastAsRead});
    start(3);
    ASSERT_FALSE(camera->errorMessage().get().has_value()) << *camera->errorMessage().get();
    EXPECT_TRUE(camera->isRunning().get());
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"camera configured: preset=high activeFormat=320x240 output=1280x720 requested"});

    // 40 frames over 1.33 s of clip time: every other one passes the cap.
    ASSERT_TRUE(waitForFrames(20));
    camera->stopAndWait(3);
    runtime.ui.runUntilIdle();
    ASSERT_EQ(seen.size(), 20u);
    for (std::size_t k = 0; k < seen.size(); ++k) {
        EXPECT_EQ(seen[k].id, k + 1);
        EXPECT_EQ(clipFrameOf(seen[k].grey), static_cast<int>(2 * k)) << "grey " << seen[k].grey;
        EXPECT_EQ(seen[k].width, 320);
        EXPECT_EQ(seen[k].height, 240);
        EXPECT_EQ(seen[k].nativeFormat, PixelFormat::bgra32);
        EXPECT_EQ(seen[k].nativeWidth, 320);
    }
}

TEST_F(ReplayCaptureTest, AnImageSequencePlaysAtItsGivenRate) {
    makeCamera({directory / "still_%02d.png", ReplayPacing::asFastAsRead, 15});
    start(1);
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"camera configured: preset=high activeFormat=120x90 output=1280x720 requested"});
    ASSERT_TRUE(waitForFrames(6));
    camera->stopAndWait(1);
    runtime.ui.runUntilIdle();
    ASSERT_EQ(seen.size(), 6u);
    for (std::size_t k = 0; k < seen.size(); ++k) {
        EXPECT_EQ(seen[k].id, k + 1);
        EXPECT_EQ(seen[k].grey, greyOfClipFrame(static_cast<int>(k)));  // lossless stills
    }
}

TEST_F(ReplayCaptureTest, AMissingClipCannotBeOpened) {
    makeCamera({directory / "missing.avi", ReplayPacing::asFastAsRead});
    start(1);
    EXPECT_EQ(camera->errorMessage().get(), std::string(CameraManager::cannotOpenCameraText));
    EXPECT_FALSE(camera->isRunning().get());
    EXPECT_FALSE(camera->isConfigured().get());
}

TEST_F(ReplayCaptureTest, ADamagedClipIsOnlyOfferedToFfmpegWhichRefusesIt) {
    // OpenCV's own AVI reader would open this clip and throw three frames in;
    // FFmpeg will not open it, so the camera cannot be opened.
    ASSERT_NO_FATAL_FAILURE(orvanta::testing::writeDamagedClip(directory / "damaged.avi"));
    makeCamera({directory / "damaged.avi", ReplayPacing::asFastAsRead});
    start(1);
    EXPECT_EQ(camera->errorMessage().get(), std::string(CameraManager::cannotOpenCameraText));
    EXPECT_FALSE(camera->isRunning().get());
    EXPECT_FALSE(camera->isConfigured().get());
    // Had it started, the first frames would be here by now.
    EXPECT_FALSE(runtime.ui.runUntil([&] { return !seen.empty(); }, milliseconds(300)));
}

// The webcam clip of a real face from KPhotoAlbum's demo (160×120, 68 frames at 15 a second),
// unpacked by scripts/setup.d/20-face-photos.
std::filesystem::path kphotoalbumMovie() {
    return std::filesystem::path(ORVANTA_SOURCE_DIR) / ".cache/fixtures/kphotoalbum/usr/share/kphotoalbum/demo/movie.avi";
}

TEST_F(ReplayCaptureTest, AWebcamClipOfAFaceArrivesWhole) {
    ASSERT_TRUE(std::filesystem::exists(kphotoalbumMovie())) << kphotoalbumMovie() << " is missing: run scripts/setup";
    makeCamera({kphotoalbumMovie(), ReplayPacing::asFastAsRead});
    start(1);
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"camera configured: preset=high activeFormat=160x120 output=1280x720 requested"});
    ASSERT_FALSE(camera->errorMessage().get().has_value());
    ASSERT_TRUE(waitForFrames(68));
    camera->stopAndWait(1);
    runtime.ui.runUntilIdle();
    ASSERT_EQ(seen.size(), 68u);  // already at 15 a second: nothing dropped
    for (std::size_t k = 0; k < seen.size(); ++k) {
        EXPECT_EQ(seen[k].id, k + 1);
        EXPECT_EQ(seen[k].width, 160);
        EXPECT_EQ(seen[k].height, 120);
        EXPECT_EQ(seen[k].nativeFormat, PixelFormat::bgra32);
    }
}

TEST_F(ReplayCaptureTest, TheManagerStopsTheReplayByTokenAndARestartGoesOnNumbering) {
    ASSERT_TRUE(std::filesystem::exists(kphotoalbumMovie())) << kphotoalbumMovie() << " is missing: run scripts/setup";
    makeCamera({kphotoalbumMovie(), ReplayPacing::clipTime});
    start(3);
    ASSERT_TRUE(camera->isRunning().get());
    ASSERT_TRUE(waitForFrames(3));

    camera->stopAndWait(99);  // not the owner
    EXPECT_TRUE(camera->isRunning().get());
    EXPECT_TRUE(camera->session().isRunning());
    const std::size_t before = seen.size();
    ASSERT_TRUE(waitForFrames(before + 2));  // frames keep coming

    camera->stopAndWait(3);
    EXPECT_FALSE(camera->isRunning().get());
    EXPECT_FALSE(camera->session().isRunning());
    runtime.ui.runUntilIdle();  // deliveries started before the stop may still land
    const std::size_t atStop = seen.size();
    const std::uint64_t lastId = seen.back().id;
    EXPECT_FALSE(runtime.ui.runUntil([&] { return seen.size() > atStop; }, milliseconds(300)));

    start(4);  // a new reader: the clip plays from its start, the numbers go on
    ASSERT_TRUE(waitForFrames(atStop + 1));
    EXPECT_EQ(seen[atStop].id, lastId + 1);
    EXPECT_EQ(cv::norm(seen[atStop].pixels, seen[0].pixels, cv::NORM_INF), 0.0);  // the clip's first frame again
    camera->stopAndWait(std::nullopt);
}

}  // namespace
}  // namespace orvanta
