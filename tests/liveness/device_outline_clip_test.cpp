// The device-rectangle probe on the outline clips (tests/liveness/rendered/
// device_scenes.py), without glare: phones, tablets and prints wholly in view
// (dark and light bezels, 35 to 90 % of the frame's height, tilted and turned,
// plain and cluttered backgrounds, motion blur) must be outlined in at least
// nine frames of ten, and a live head before a door frame, window, shelf or
// picture frame never, through the real OpenCV rectangle detection.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "device_outline_replay.h"
#include "platform/linux/vision/dlib_face_analyzer.h"
#include "rendered_clips.h"
#include "support/param_test_names.h"

namespace orvanta {
namespace {

using testing::OutlineClip;
using testing::OutlineTally;

std::vector<OutlineClip> clipsWhere(bool device) {
    std::vector<OutlineClip> chosen;
    for (OutlineClip& clip : testing::outlineClips()) {
        if (clip.device == device) chosen.push_back(std::move(clip));
    }
    return chosen;
}

TEST(DeviceOutlineClipTest, DevicesAndPrintsWhollyInViewAreOutlinedInNineFramesOfTen) {
    cv::setNumThreads(1);
    DlibFaceAnalyzer analyzer;  // rectangle detection loads no model
    int frames = 0, found = 0;
    for (const OutlineClip& clip : clipsWhere(true)) {
        const OutlineTally tally = testing::measureOutlines(clip, analyzer);
        std::cout << clip.name << " (" << clip.details << "): " << tally.found << "/" << tally.frames << "\n";
        frames += tally.frames;
        found += tally.found;
    }
    ASSERT_GE(frames, 100) << "too few device frames rendered";
    EXPECT_GE(found, 0.9 * frames) << found << " of " << frames << " frames outlined";
}

class LiveHeadOutlineTest : public ::testing::TestWithParam<OutlineClip> {};

TEST_P(LiveHeadOutlineTest, NoOutlineAroundALiveHead) {
    cv::setNumThreads(1);
    DlibFaceAnalyzer analyzer;
    const OutlineTally tally = testing::measureOutlines(GetParam(), analyzer);
    ASSERT_GT(tally.frames, 0);
    EXPECT_EQ(tally.aroundFace, 0) << "of " << tally.frames << " frames";
}

INSTANTIATE_TEST_SUITE_P(Heads, LiveHeadOutlineTest, ::testing::ValuesIn(clipsWhere(false)), testing::paramName<OutlineClip>);

}  // namespace
}  // namespace orvanta
