// The camera replay switch: what ORVANTA_CAMERA_REPLAY's value asks for, and
// the check at start against real files: kphotoalbum's webcam clip opens as
// the camera (its size and rate), while a missing file, a folder, a FIFO
// (refused at once, without blocking) and files that are no video are
// refused with the reason. A pattern of numbered images opens as the camera,
// while one whose images are missing, or include a FIFO or a folder, is
// refused at once with the image and the reason.
#include "app/camera_replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "support/fifo_guard.h"
#include "support/temporary_directory.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

const fs::path webcamClip =
    fs::path(ORVANTA_SOURCE_DIR) / ".cache/fixtures/kphotoalbum/usr/share/kphotoalbum/demo/movie.avi";

TEST(CameraReplaySwitchTest, AnUnsetOrEmptyVariableKeepsTheCamera) {
    EXPECT_EQ(cameraReplayFrom(nullptr), std::nullopt);
    EXPECT_EQ(cameraReplayFrom(""), std::nullopt);
    EXPECT_STREQ(cameraReplayVariable, "ORVANTA_CAMERA_REPLAY");
}

TEST(CameraReplaySwitchTest, APathIsPlayedAtTheClipsOwnPace) {
    const auto absolute = cameraReplayFrom("/videos/me.mp4");
    ASSERT_TRUE(absolute.has_value());
    EXPECT_EQ(absolute->path, fs::path("/videos/me.mp4"));
    EXPECT_EQ(absolute->pacing, ReplayPacing::clipTime);

    const auto relative = cameraReplayFrom("clips/me.mp4");
    ASSERT_TRUE(relative.has_value());
    EXPECT_EQ(relative->path, fs::current_path() / "clips/me.mp4") << "taken from the folder Orvanta started in";
}

TEST(CameraReplaySwitchTest, TheWebcamClipOpensAsTheCamera) {
    ASSERT_TRUE(fs::is_regular_file(webcamClip)) << "fixture missing: " << webcamClip;
    const CaptureFormat format = checkCameraReplay(*cameraReplayFrom(webcamClip.c_str()));
    EXPECT_EQ(format.width, 160);
    EXPECT_EQ(format.height, 120);
    ASSERT_EQ(format.frameRateRanges.size(), 1u);
    EXPECT_NEAR(format.frameRateRanges.front().maxFrameRate, 15, 0.01) << "as the clip says";
}

struct RefusedCase {
    const char* name;
    std::function<fs::path(const fs::path& folder)> make;
    const char* reason;
};

TEST(CameraReplaySwitchTest, AFileThatCannotServeIsRefusedWithTheReason) {
    const RefusedCase cases[] = {
        {"a missing file", [](const fs::path& folder) { return folder / "absent.avi"; }, "No such file or directory"},
        {"a folder",
         [](const fs::path& folder) {
             fs::create_directory(folder / "clips");
             return folder / "clips";
         },
         "not a regular file"},
        {"a FIFO",
         [](const fs::path& folder) {
             const fs::path fifo = folder / "pipe.avi";
             ::mkfifo(fifo.c_str(), 0600);
             return fifo;
         },
         "not a regular file"},
        {"a text file",
         [](const fs::path& folder) {
             std::ofstream(folder / "notes.avi") << "not a video at all\n";
             return folder / "notes.avi";
         },
         "not a video that can be read"},
        {"an empty file",
         [](const fs::path& folder) {
             std::ofstream(folder / "empty.mp4").flush();
             return folder / "empty.mp4";
         },
         "not a video that can be read"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryDirectory folder;
        const fs::path path = c.make(folder.path());
        try {
            checkCameraReplay(*cameraReplayFrom(path.c_str()));
            ADD_FAILURE() << "accepted " << c.name;
        } catch (const CameraReplayError& error) {
            EXPECT_EQ(std::string(error.what()), "ORVANTA_CAMERA_REPLAY: " + path.string() + ": " + c.reason);
        }
    }
}

// A small grey image at `path`.
void writeImage(const fs::path& path) {
    ASSERT_TRUE(cv::imwrite(path.string(), cv::Mat(90, 120, CV_8UC3, cv::Scalar::all(128)))) << path;
}

TEST(CameraReplaySwitchTest, NumberedImagesFromZeroOrOneOpenAsTheCamera) {
    for (const int first : {0, 1}) {
        SCOPED_TRACE(first);
        testing::TemporaryDirectory folder;
        for (int i = first; i < first + 3; ++i) writeImage(folder.path() / ("frame_00" + std::to_string(i) + ".png"));
        const CaptureFormat format = checkCameraReplay(*cameraReplayFrom((folder.path() / "frame_%03d.png").c_str()));
        EXPECT_EQ(format.width, 120);
        EXPECT_EQ(format.height, 90);
    }
}

struct RefusedPatternCase {
    const char* name;
    // Puts the images named by `folder`/frame_%03d.png, and any FIFO at
    // `folder`/pipe; returns the reason expected after the pattern.
    std::function<std::string(const fs::path& folder)> make;
};

TEST(CameraReplaySwitchTest, APatternWhoseImagesCannotServeIsRefusedAtOnceWithTheImageAndTheReason) {
    const auto image = [](const fs::path& folder, int number) {
        return folder / ("frame_00" + std::to_string(number) + ".png");
    };
    // A FIFO as image `number`: a link to the one FIFO of the case, which the
    // guard below opens should the check wait on it.
    const auto fifoAs = [&](const fs::path& folder, int number) {
        testing::makeFifo(folder / "pipe");
        fs::create_symlink("pipe", image(folder, number));
        return image(folder, number).string() + ": not a regular file";
    };
    const RefusedPatternCase cases[] = {
        {"a FIFO as image 0",
         [&](const fs::path& folder) {
             writeImage(image(folder, 1));
             return fifoAs(folder, 0);
         }},
        {"a FIFO as image 1, with no image 0", [&](const fs::path& folder) { return fifoAs(folder, 1); }},
        {"a FIFO after two images",
         [&](const fs::path& folder) {
             writeImage(image(folder, 0));
             writeImage(image(folder, 1));
             return fifoAs(folder, 2);
         }},
        {"a folder as image 0",
         [&](const fs::path& folder) {
             fs::create_directory(image(folder, 0));
             return image(folder, 0).string() + ": not a regular file";
         }},
        {"no images",
         [&](const fs::path& folder) {
             return "no first image: neither " + image(folder, 0).string() + " nor " + image(folder, 1).string() +
                    " is there";
         }},
    };
    for (const RefusedPatternCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryDirectory folder;
        const std::string reason = c.make(folder.path());
        const fs::path pattern = folder.path() / "frame_%03d.png";
        std::string refusal = "accepted";
        const bool returned = testing::returnsWithoutWaitingOn(folder.path() / "pipe", [&] {
            try {
                checkCameraReplay(*cameraReplayFrom(pattern.c_str()));
            } catch (const CameraReplayError& error) {
                refusal = error.what();
            }
        });
        EXPECT_TRUE(returned) << "the check waited on a FIFO";
        EXPECT_EQ(refusal, "ORVANTA_CAMERA_REPLAY: " + pattern.string() + ": " + reason);
    }
}

}  // namespace
}  // namespace orvanta
