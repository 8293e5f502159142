// The device-rectangle probe on the outline clips (rendered_clips.h), as the
// frame analysis runs it: DeviceRectangleDetector::detect on each frame with
// the face box, through a face analyzer's rectangle detection.
//
//   OutlineTally tally = measureOutlines(clip, analyzer);
//   tally.found / tally.frames      // on a device: frames where its outline was the rectangle chosen
//   tally.aroundFace                 // on a live head: frames whose rectangle would count for the cue
#pragma once

#include "platform/vision/face_analyzer.h"
#include "rendered_clips.h"

namespace orvanta::testing {

struct OutlineTally {
    int frames = 0;
    // Devices: the chosen rectangle is the device's outline or its screen (or
    // printed picture), boxes overlapping by at least 0.75 of their union, and
    // it covers at least the device cue's level of the face box.
    int found = 0;
    // Live heads: a rectangle was chosen that covers at least the device
    // cue's level of the face box.
    int aroundFace = 0;
    // Time spent in the probe, seconds.
    double seconds = 0;
};

OutlineTally measureOutlines(const OutlineClip& clip, FaceAnalyzer& analyzer);

}  // namespace orvanta::testing
