// The one object through which a scan uses liveness. It keeps the frames of a
// sliding wall-clock window; for every new frame it takes single-frame pose
// outliers out of the window (steady_pose.h), runs the flat-versus-3D
// analysis over it, reads the five cues and lets its evaluator decide. Cue counts accumulate over every frame until `reset`, even after
// the frames that earned them have left the window.
//
// Confined to the user-interface thread. Each scan owns one, with a 2-second
// window, and resets it when the tracked face is lost or jumps.
//
//   auto analyzer = std::make_shared<LivenessAnalyzer>(2.0);
//   analyzer->modeProvider = [heavy] { return heavy ? LivenessMode::heavy : LivenessMode::light; };
//   LivenessSnapshot s = analyzer->ingest(frame);
//   if (s.decision.isDenied()) ...
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "liveness/cue_reading.h"
#include "liveness/geometry_liveness_result.h"
#include "liveness/liveness_cue.h"
#include "liveness/liveness_evaluator.h"
#include "liveness/liveness_frame.h"
#include "liveness/liveness_snapshot.h"
#include "liveness/liveness_tuning.h"

namespace orvanta {

class LivenessAnalyzer {
public:
    explicit LivenessAnalyzer(double windowDurationSeconds);

    // Window length in seconds.
    const double windowDuration;
    // Asked before every evaluation; the owner may replace them.
    std::function<LivenessMode()> modeProvider = [] { return LivenessMode::light; };
    std::function<LivenessTuning()> tuningProvider = [] { return LivenessTuning::defaultTuning(); };
    std::function<std::set<LivenessCue>()> enabledCuesProvider = [] {
        return std::set<LivenessCue>(allLivenessCues.begin(), allLivenessCues.end());
    };

    // Adds the frame, drops frames older than the window relative to it,
    // analyses the window and returns the evaluator's snapshot.
    LivenessSnapshot ingest(const LivenessFrame& frame);
    // Forgets frames, counts and fired cues; mode, tuning and enabled cues stay until the next ingest.
    void reset();

    const LivenessSnapshot& lastSnapshot() const { return lastSnapshot_; }
    const GeometryLivenessResult& lastGeometry() const { return lastGeometry_; }
    const std::vector<LivenessFrame>& frames() const { return frames_; }
    const LivenessEvaluator& evaluator() const { return evaluator_; }

    // The analysis configuration every ingest uses.
    static GeometryLivenessConfig geometryConfig();

    // Cue readings of a window (oldest first) and its geometry; holds all five cues.
    static std::map<LivenessCue, CueReading> cueReadings(const std::vector<LivenessFrame>& frames,
                                                         const GeometryLivenessResult& geometry);
    static CueReading glossReading(const LivenessFrame* newest);

    // Depth pose: over a turn of more than 12 degrees, the nose offset must
    // follow tan(yaw) (the level is the correlation mapped onto 0…1) and move
    // as far as a head with depth moves it: the least-squares slope of nose
    // offset on tan(yaw) must reach minimumNoseSlope, and the nose's travel
    // along that line must stand out of its scatter about it, or the level
    // is 0 (the confidence stays: the turn was seen).
    //
    // A flat print turned in front of the camera moves its nose offset a
    // little too (perspective, and a landmark fit that takes a foreshortened
    // face for a turned one), and in step with the yaw read from it, so the
    // correlation alone confirms waved prints. What a print cannot do is move
    // the nose as far as a nose that stands out of the face: on the generic
    // head that head-pose estimation fits (platform/linux/vision/head_pose.h)
    // the nose wings stand 1.965 cm in front of the eye centres, which are
    // 7.102 cm apart, so turning it moves the nose offset by 0.2767·tan(yaw)
    // seen from afar (headNoseSlope), and by 0.335·tan(yaw) at arm's length,
    // where perspective enlarges the nearer nose's movement. Faces read by
    // the dlib analyzer give more, not less: 0.36 to 0.47 across the photos
    // of each of the five people of dlib's example set, 0.25 to 0.62 for the
    // rendered heads turned by 25 to 34 degrees; flat prints waved by 22 to
    // 35 degrees give 0.02 to 0.24 over a 2-second window. The bound is 0.9
    // of the generic head's slope (0.249): above every print, at or below
    // every head measured.
    //
    // The pose is solved from the same landmarks as the nose offset, so
    // landmark noise moves both together, at about a head's slope; over a
    // turn of 12 degrees or so a noisy fit can look like a small head turn.
    // The nose must also travel along the fitted line (slope times the span
    // of tan(yaw)) at least minimumNoseTravelOverScatter times the root mean
    // square scatter of the offsets about the line, as a head's nose does: 9
    // to 79 times for the rendered heads, 2.6 to 7 for a phone screen whose
    // glare throws the fit about.
    //
    // A face on a screen whose picture shifts and turns in perspective can
    // read as a head turning, nose and all; the analyzer's reading therefore
    // also asks for parallax (the overload below), and the turn itself only
    // has to exceed 12 degrees.
    static constexpr double headNoseSlope = 1.965 / 7.102;
    static constexpr double minimumNoseSlope = 0.9 * headNoseSlope;
    static constexpr double minimumNoseTravelOverScatter = 8;
    static CueReading depthPoseReading(const std::vector<LivenessFrame>& frames);
    // Depth pose as the analyzer reads it: depthPoseReading of the frames,
    // with the level 0 unless the flat-versus-3D analysis of the same frames
    // finds the face off a plane (a planarResidualScore of at least
    // minimumDepthPoseParallax).
    //
    // A flat picture shown on a screen and turned in perspective there (a
    // video of the face, or a photo viewer's turn) is still a plane: the
    // landmark fit takes its foreshortened face for a turned head and moves
    // the nose with the yaw it reads, as steadily and as far as a head's
    // nose (one of the five rendered faces turned by 25 degrees on a tablet),
    // but its probe points follow the frame-to-frame homography of the eyes,
    // brows and lips nearly as well as those do: that tablet's windows score
    // 0.26 at most, while the rendered heads with depth score 0.74 to 0.88
    // when their turn confirms them.
    static constexpr float minimumDepthPoseParallax = 0.5f;
    static CueReading depthPoseReading(const std::vector<LivenessFrame>& frames, const GeometryLivenessResult& geometry);
    // Whether the window's nose moved as a head's nose does over its turn:
    // more than 12 degrees of yaw over four samples or more, and the slope
    // and travel that depthPoseReading asks for.
    static bool noseMovesLikeAHead(const std::vector<LivenessFrame>& frames);

    // Flat versus 3-D: the geometry's score and confidence, with the level 0
    // unless the nose moved like a head's over the same frames
    // (noseMovesLikeAHead). Landmark points thrown about by a reflection
    // sliding over a screen, or by a picture on a screen that shifts and
    // turns, stray from the plane of the eyes and lips the way a nose with
    // depth does, pair by pair; they do not make the nose travel along the
    // turn as far as a head's, steadily.
    static CueReading flatVs3DReading(const std::vector<LivenessFrame>& frames, const GeometryLivenessResult& geometry);

    // Blink: an open eye, a dip of the mean eye openness below 65 % of the
    // widest, and an open eye again within three frames on each side; and,
    // for each eye on its own, a real dip: below 65 % of that eye's widest,
    // and deeper (from that eye's median openness outside the blink) than
    // twice the largest frame-to-frame change of that eye outside the blink.
    //
    // The 68-point fit of some faces throws the eyelid points between two
    // placements from one frame to the next (eye aspect ratios of 0.17 and
    // 0.41 on a still print); one low frame among open ones looks like a
    // blink by the mean alone. A lid that really closes moves further than
    // the fit's own jitter, in both eyes at once; the largest jitter of the
    // open eye in the same window is the measure, so a face whose fit jumps
    // needs a correspondingly deep dip. The blink itself (the frames between
    // the open frame before the dip and the open frame after it) is left out
    // of that measure; a window with no open-eye change outside the blink
    // measures no jitter.
    //
    // The landmark fit alone cannot tell a lid that closes from eyelid points
    // that jump: on a still print in dim light, or a face on a screen, the
    // points of both eyes can drop together for a frame or two. The picture
    // can: a closing lid hides the white of the eye and the iris. Each eye's
    // patch (LivenessFrame::leftEyePatch, eye_appearance.h) must also change
    // over the blink: in some frame between the two open frames that bound
    // it, its difference from both exceeds blinkLookChange and
    // blinkLookOverNoise times the median difference of successive frames
    // outside the blink (the track's own noise). Only frames with both eye
    // aspect ratios and both patches take part.
    static constexpr double blinkLookChange = 0.25;
    static constexpr double blinkLookOverNoise = 4;
    static CueReading blinkReading(const std::vector<LivenessFrame>& frames);
    static std::optional<double> pearsonCorrelation(const std::vector<double>& xs, const std::vector<double>& ys);
    // The least-squares slope of ys on xs: none unless both have the same
    // length n ≥ 2 and the xs vary.
    static std::optional<double> fittedSlope(const std::vector<double>& xs, const std::vector<double>& ys);

private:
    std::vector<LivenessFrame> frames_;
    LivenessEvaluator evaluator_;
    LivenessSnapshot lastSnapshot_ = LivenessSnapshot::initial();
    GeometryLivenessResult lastGeometry_ = GeometryLivenessResult::empty();
};

}  // namespace orvanta
