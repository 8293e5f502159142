// Single-frame outliers taken out of the head pose that the liveness window
// feeds its cues.
//
// The 68-point landmark fit of one frame can land on a different solution
// from its neighbours' (with dlib, when the detector's face box flips between
// two pyramid scales): the nose and eye points shift together, and the head
// pose solved from them reads a frontal face as turned by 15 to 45 degrees,
// for that frame alone. A head cannot turn there and back between two frames
// a fifteenth of a second apart, but the turn cues cannot tell: one such frame
// opens the flat-versus-3D yaw gate, and its nose offset, which moved with the
// pose it was solved with, lines up with its yaw for the depth-pose cue.
//
// Only the window knows a frame's neighbours (the face analysis and the frame
// analysis see one frame at a time), so the analyzer steadies its window here
// before any cue reads it: the yaw and the nose offset each pass through a
// running median of three (a value that leaves both neighbours in the same
// direction is brought back between them; steady turns are kept), with
// Tukey's end-point rule at the window's oldest and newest frame, so a spike
// on the newest frame is held back until it is confirmed or not. Eye openness
// is left as measured: a blink may last a single frame.
//
//   std::vector<LivenessFrame> window = SteadyPose::steadied(frames);   // yaw and nose offset
//   std::vector<double> s = SteadyPose::runningMedian3({0, 0, 30, 0, 0});   // {0, 0, 0, 0, 0}
#pragma once

#include <vector>

#include "liveness/liveness_frame.h"

namespace orvanta::SteadyPose {

// The frames with their `yaw` and `noseOffsetRatio` steadied; each runs over
// the frames that have it, in window order. Every other field is unchanged.
std::vector<LivenessFrame> steadied(const std::vector<LivenessFrame>& frames);

// Running median of three with Tukey's end-point rule: inner values become
// the median of themselves and their two neighbours; an end value y0 becomes
// median(y0, z1, 3·z1 − 2·z2), z being the steadied next two values (z2 the
// raw value when it is itself the other end). Fewer than three values come
// back unchanged.
std::vector<double> runningMedian3(const std::vector<double>& values);

}  // namespace orvanta::SteadyPose
