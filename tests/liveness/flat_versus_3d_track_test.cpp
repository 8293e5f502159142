// Flat versus 3-D on whole synthetic tracks: photos waved in front of the
// camera must read flat, heads turning in yaw must read 3-D, and a head that
// hardly turns stays undecided. (Many full windows: kept out of the sanitizer run.)
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "liveness/liveness_analyzer.h"
#include "synthetic_face.h"

namespace orvanta {
namespace {

using testing::makeTrack;
using testing::randomTrack;
using testing::TrackSpec;

// Runs a track through an analyzer in the heavy mode: the highest flatVs3D
// level read with confidence, and whether the cue fired.
struct TrackReading {
    float highestLevel = 0;
    bool fired = false;
    // Whether the heavy mode confirmed the track by a turn (flatVs3D or depthPose).
    bool confirmedByTurn = false;
};

TrackReading readTrack(const std::vector<LivenessFrame>& frames) {
    LivenessAnalyzer analyzer(2.0);
    analyzer.modeProvider = [] { return LivenessMode::heavy; };
    TrackReading result;
    for (const LivenessFrame& f : frames) {
        const CueReading r = analyzer.ingest(f).cueStates.at(LivenessCue::flatVs3D).reading;
        if (r.confidence > 0) result.highestLevel = std::max(result.highestLevel, r.level);
    }
    result.fired = analyzer.lastSnapshot().cueStates.at(LivenessCue::flatVs3D).hasFired;
    result.confirmedByTurn = result.fired || analyzer.lastSnapshot().cueStates.at(LivenessCue::depthPose).hasFired;
    return result;
}

// Every waved photo reads flat. Every turning head reads more 3-D than any
// photo does; with the level set where prints seen through the real landmark
// fit stay below it, most heads confirm by their turn within 3 s (flatVs3D
// counts only where the nose travels as a head's does, the depth-pose cue's
// own test, so the two cues confirm the same heads), but small, noisy faces
// turning little (10 to 20 degrees) may stay undecided.
TEST(FlatVersus3DTest, WavedPhotosReadFlatAndTurningHeadsRead3D) {
    constexpr int tracksPerKind = 30;
    std::mt19937 rng(20240611);
    int photosFlat = 0;
    int headsDeep = 0;
    float highestPhoto = 0;
    float lowestHead = 1;
    for (int i = 0; i < tracksPerKind; ++i) {
        const TrackReading photo = readTrack(makeTrack(randomTrack(true, rng), rng));
        const TrackReading head = readTrack(makeTrack(randomTrack(false, rng), rng));
        if (!photo.fired) ++photosFlat;
        if (head.confirmedByTurn) ++headsDeep;
        highestPhoto = std::max(highestPhoto, photo.highestLevel);
        lowestHead = std::min(lowestHead, head.highestLevel);
    }
    std::cout << "planar tracks read flat: " << photosFlat << "/" << tracksPerKind
              << ", 3-D tracks confirmed by their turn: " << headsDeep << "/" << tracksPerKind << "; highest photo level "
              << highestPhoto << ", lowest head level " << lowestHead << "\n";
    RecordProperty("planarTracksReadFlat", photosFlat);
    RecordProperty("headTracksRead3D", headsDeep);
    EXPECT_EQ(photosFlat, tracksPerKind);
    EXPECT_GT(lowestHead, highestPhoto);
    EXPECT_GE(headsDeep, tracksPerKind * 2 / 3);
}

TEST(FlatVersus3DTest, TooLittleTurnStaysUndecided) {
    std::mt19937 rng(5);
    TrackSpec spec;
    spec.yawAmplitude = 4;
    spec.yawNoise = 0.5;
    const auto frames = makeTrack(spec, rng);
    LivenessAnalyzer analyzer(2.0);
    analyzer.modeProvider = [] { return LivenessMode::heavy; };
    for (const LivenessFrame& f : frames) {
        analyzer.ingest(f);
        EXPECT_EQ(analyzer.lastGeometry().planarResidualScore, 0.0f);
    }
    EXPECT_GT(analyzer.lastGeometry().pairsAnalyzed, 6);
    EXPECT_EQ(analyzer.lastSnapshot().cueStates.at(LivenessCue::flatVs3D).framesCounted, 0);
    EXPECT_EQ(analyzer.lastSnapshot().decision, LivenessDecision::pending());
}

}  // namespace
}  // namespace orvanta
