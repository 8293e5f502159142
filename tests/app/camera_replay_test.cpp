// The camera replay switch: what ORVANTA_CAMERA_REPLAY's value asks for, and
// the check at start against real files: kphotoalbum's webcam clip opens as
// the camera (its size and rate), while a missing file, a folder, a FIFO
// (refused at once, without blocking) and files that are no video are
// refused with the reason.
#include "app/camera_replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>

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

}  // namespace
}  // namespace orvanta
