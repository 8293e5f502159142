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
// A fit thrown off for two or three frames in a row (a reflection sliding
// over a screen, a face on a screen turned in perspective) gets past a median
// of three; its pose then jumps by 15 to 60 degrees and back, and its nose and
// eye points are displaced with it, enough to pass for the parallax of a
// turning head. The turn cues therefore read the window without pose
// outliers: frames whose yaw lies more than `poseOutlierDegrees` from the
// median yaw of the up to five frames centred on them. A head turning at a
// brisk 90 degrees a second moves 6 degrees a frame at 15 frames a second
// (the rendered heads turn at up to 65 degrees a second, 4.4 a frame),
// and the median of five frames of a steady turn is the frame's own yaw.
// Nor does a head's yaw step: where the yaw of two successive frames left in
// differs by more than `poseJumpDegreesPerSecond` over the time between
// them, the fit went from one solution to another, and the turn cues read
// only the frames after the last such jump.
//
//   std::vector<LivenessFrame> window = SteadyPose::steadied(frames);   // yaw and nose offset
//   std::vector<LivenessFrame> turn = SteadyPose::turnWindow(frames);   // for flatVs3D and depthPose
//   std::vector<double> s = SteadyPose::runningMedian3({0, 0, 30, 0, 0});   // {0, 0, 0, 0, 0}
#pragma once

#include <vector>

#include "liveness/liveness_frame.h"

namespace orvanta::SteadyPose {

// The frames with their `yaw` and `noseOffsetRatio` steadied; each runs over
// the frames that have it, in window order. Every other field is unchanged.
std::vector<LivenessFrame> steadied(const std::vector<LivenessFrame>& frames);

// The frames without the pose outliers, in window order: a frame is left
// out when its yaw differs by more than poseOutlierDegrees from the median
// of the yaws of the up to five frames with a yaw centred on it (itself
// included; fewer at the window's ends, the mean of the two middle values
// for an even count). Frames without a yaw are kept; fewer than three yaws
// leave the frames unchanged.
inline constexpr double poseOutlierDegrees = 6;
std::vector<LivenessFrame> withoutPoseOutliers(const std::vector<LivenessFrame>& frames);

// The frames after the last pose jump: the last frame with a yaw whose yaw
// differs from that of the previous frame with a yaw by more than
// poseJumpDegreesPerSecond times the seconds between them (at least one
// fifteenth of a second) starts the result. Frames without a yaw stay.
inline constexpr double poseJumpDegreesPerSecond = 90;
std::vector<LivenessFrame> sinceLastPoseJump(const std::vector<LivenessFrame>& frames);

// The frames the turn cues read: steadied(sinceLastPoseJump(withoutPoseOutliers(frames))).
std::vector<LivenessFrame> turnWindow(const std::vector<LivenessFrame>& frames);

// Running median of three with Tukey's end-point rule: inner values become
// the median of themselves and their two neighbours; an end value y0 becomes
// median(y0, z1, 3·z1 − 2·z2), z being the steadied next two values (z2 the
// raw value when it is itself the other end). Fewer than three values come
// back unchanged.
std::vector<double> runningMedian3(const std::vector<double>& values);

}  // namespace orvanta::SteadyPose
