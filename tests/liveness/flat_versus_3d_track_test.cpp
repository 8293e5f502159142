// Flat versus 3-D on whole synthetic tracks: photos waved in front of the
// camera must read flat, heads turning in yaw must read 3-D, and a head that
// hardly turns stays undecided. (Many full windows: kept out of the sanitizer run.)
#include <gtest/gtest.h>

#include <iostream>

#include "liveness/liveness_analyzer.h"
#include "synthetic_face.h"

namespace orvanta {
namespace {

using testing::makeTrack;
using testing::randomTrack;
using testing::TrackSpec;

// Runs a track through an analyzer in the heavy mode; true when flatVs3D fired.
bool readsAs3D(const std::vector<LivenessFrame>& frames) {
    LivenessAnalyzer analyzer(2.0);
    analyzer.modeProvider = [] { return LivenessMode::heavy; };
    for (const LivenessFrame& f : frames) analyzer.ingest(f);
    return analyzer.lastSnapshot().cueStates.at(LivenessCue::flatVs3D).hasFired;
}

TEST(FlatVersus3DTest, WavedPhotosReadFlatAndTurningHeadsRead3D) {
    constexpr int tracksPerKind = 30;
    std::mt19937 rng(20240611);
    int photosFlat = 0;
    int headsDeep = 0;
    for (int i = 0; i < tracksPerKind; ++i) {
        if (!readsAs3D(makeTrack(randomTrack(true, rng), rng))) ++photosFlat;
        if (readsAs3D(makeTrack(randomTrack(false, rng), rng))) ++headsDeep;
    }
    std::cout << "planar tracks read flat: " << photosFlat << "/" << tracksPerKind
              << ", 3-D tracks read 3-D: " << headsDeep << "/" << tracksPerKind << "\n";
    RecordProperty("planarTracksReadFlat", photosFlat);
    RecordProperty("headTracksRead3D", headsDeep);
    EXPECT_EQ(photosFlat, tracksPerKind);
    EXPECT_EQ(headsDeep, tracksPerKind);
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
