// What the face step finds and what one camera frame costs it, with the small
// face search and without it (the detector at the image's own size alone).
//
// First it prints the detector's reach on 640 × 360 frames made from real
// photos: ten of dlib's portraits shrunk until their faces are lost (the
// smallest width at which nine of ten are still found), kphotoalbum's webcam
// clip with the face 41, 27 and 22 pixels wide, dlib's annotated group photos,
// and the clip framed as at a laptop but dark and noisy. Then the cost of a
// frame: finding the faces with their head angles, quality and landmarks,
// choosing the largest and aligning it to 112 × 112, for a frame with the user
// at a laptop, one with the user far away and one with no face at all. The
// cost against today's is printed first from runs of the two taken in turn,
// so that other work on the machine slows both alike; Google Benchmark's own
// timings follow.
//
// With --smallest (smallest_run.h) the reach is found on one portrait, at
// every eighth width, on two clip frames and one group photo of each list,
// the cost against today's on one run, and each timing on one repetition.
//
//   taskset -c 2 build/default/bench/vision/vision_bench
//   build/default/bench/vision/vision_bench --smallest --benchmark_min_time=0
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/linux/vision/dlib_face_analyzer.h"
#include "recognition/detected_face.h"
#include "recognition/face_alignment.h"
#include "recognition/face_choice.h"
#include "smallest_run.h"
#include "support/photo_fixtures.h"
#include "support/small_face_frames.h"

namespace orvanta {
namespace {

using namespace orvanta::testing;
using SmallFaceSearch = DlibFaceAnalyzer::SmallFaceSearch;

// How much of each part runs.
struct Scale {
    std::size_t portraits = 10;                // spread over dlib's 55 `johns` photos
    int widthStep = 2;                         // pixels between the portrait face widths tried
    std::size_t clipFrames = SIZE_MAX;         // of the webcam clip, for the reach
    std::size_t groupPhotos = SIZE_MAX;        // of each annotation list
    int costRounds = 41;                       // runs of each frame for the cost against today's
    int repetitions = 9;                       // of each Google Benchmark timing
};
const Scale smallestScale{1, 8, 2, 1, 1, 1};
Scale scale;

DlibFaceAnalyzer& analyzer(SmallFaceSearch search) {
    static DlibFaceAnalyzer withSearch(DlibFaceAnalyzer::defaultShapePredictorPath, SmallFaceSearch::on);
    static DlibFaceAnalyzer without(DlibFaceAnalyzer::defaultShapePredictorPath, SmallFaceSearch::off);
    return search == SmallFaceSearch::on ? withSearch : without;
}

const char* label(SmallFaceSearch search) { return search == SmallFaceSearch::on ? "small-face search" : "today"; }

double overlap(const PixelRect& a, const PixelRect& b) {
    const cv::Rect2d ra(a.x, a.y, a.width, a.height), rb(b.x, b.y, b.width, b.height);
    const double common = (ra & rb).area();
    return common / (ra.area() + rb.area() - common);
}

bool found(const std::vector<DetectedFace>& faces, const PixelRect& truth) {
    for (const DetectedFace& face : faces)
        if (overlap(face.boundingBox, truth) > 0.3) return true;
    return false;
}

// Ten portraits spread over dlib's 55 `johns` photos, with their face boxes.
const std::vector<FramedFace>& portraits() {
    static const std::vector<FramedFace> photos = [] {
        const auto paths = johnsPhotos();
        std::vector<FramedFace> chosen;
        for (std::size_t i = 0; i < scale.portraits; ++i) {
            const Image photo = loadPhoto(paths[i * paths.size() / scale.portraits]);
            chosen.push_back({photo, DetectedFace::detect(photo, analyzer(SmallFaceSearch::off)).at(0).boundingBox});
        }
        return chosen;
    }();
    return photos;
}

int portraitsFound(SmallFaceSearch search, double width) {
    int count = 0;
    for (const FramedFace& portrait : portraits()) {
        const FramedFace framed = portraitInFrame(portrait.frame, portrait.face, width);
        count += found(DetectedFace::detect(framed.frame, analyzer(search)), framed.face);
    }
    return count;
}

const std::vector<Image>& clip() {
    static const std::vector<Image> frames = webcamClipFrames();
    return frames;
}

// The clip frames the reach is found on.
std::size_t reachFrames() { return std::min(scale.clipFrames, clip().size()); }

double clipFaceWidth() {
    static const double width = DetectedFace::detect(clip().front(), analyzer(SmallFaceSearch::off)).at(0).boundingBox.width;
    return width;
}

int clipFramesFound(SmallFaceSearch search, double faceWidth) {
    int count = 0;
    for (std::size_t i = 0; i < reachFrames(); ++i)
        count += !DetectedFace::detect(webcamFrameWithFaceWidth(clip()[i], clipFaceWidth(), faceWidth), analyzer(search)).empty();
    return count;
}

int darkFramesFound(SmallFaceSearch search) {
    int count = 0;
    for (std::size_t i = 0; i < reachFrames(); ++i)
        count += !DetectedFace::detect(darkened(laptopFramed(clip()[i]), static_cast<unsigned>(i)), analyzer(search)).empty();
    return count;
}

// The faces of dlib's annotated group photos (training.xml and testing.xml):
// how many of them are found, and how many found faces match none.
std::pair<int, int> groupFacesFound(SmallFaceSearch search, int& total) {
    const std::regex imagePattern("<image file='([^']+)'[^>]*>([\\s\\S]*?)</image>");
    const std::regex boxPattern("<box top='(\\d+)' left='(\\d+)' width='(\\d+)' height='(\\d+)'");
    int matched = 0, unmatched = 0;
    total = 0;
    for (const char* list : {"training.xml", "testing.xml"}) {
        std::ifstream in(dlibExamples / "faces" / list);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        std::size_t photos = 0;
        for (std::sregex_iterator image(text.begin(), text.end(), imagePattern), end;
             image != end && photos < scale.groupPhotos; ++image, ++photos) {
            const auto faces = DetectedFace::detect(loadPhoto(dlibExamples / "faces" / (*image)[1].str()), analyzer(search));
            const std::string boxes = (*image)[2];
            int here = 0;
            for (std::sregex_iterator box(boxes.begin(), boxes.end(), boxPattern); box != end; ++box) {
                ++total;
                here += found(faces, {std::stod((*box)[2]), std::stod((*box)[1]), std::stod((*box)[3]), std::stod((*box)[4])});
            }
            matched += here;
            unmatched += std::max(0, static_cast<int>(faces.size()) - here);
        }
    }
    if (total == 0) throw std::runtime_error("no annotated faces in dlib's examples");
    return {matched, unmatched};
}

// The smallest portrait face width, in steps of 2 pixels down from 80, above
// which at least nine in ten of the portraits are found at every width tried.
int smallestWidthFound(SmallFaceSearch search) {
    const auto nineInTen = [](int found) { return 10 * static_cast<std::size_t>(found) >= 9 * portraits().size(); };
    int smallest = 0;
    for (int width = 80; width >= 24 && nineInTen(portraitsFound(search, width)); width -= scale.widthStep)
        smallest = width;
    return smallest;
}

void printReach() {
    std::printf("Faces found in 640 x 360 frames (today: the detector at the image's own size only)\n");
    for (SmallFaceSearch search : {SmallFaceSearch::off, SmallFaceSearch::on}) {
        int groupTotal = 0;
        const auto [groupFound, groupUnmatched] = groupFacesFound(search, groupTotal);
        std::printf("  %-18s smallest face width found (9 in 10 portraits): %d px\n", label(search),
                    smallestWidthFound(search));
        std::printf("  %-18s portraits at 60/50/40 px: %d/%d/%d of %zu\n", label(search), portraitsFound(search, 60),
                    portraitsFound(search, 50), portraitsFound(search, 40), portraits().size());
        std::printf("  %-18s webcam clip, face 41/27/22 px: %d/%d/%d of %zu\n", label(search),
                    clipFramesFound(search, 41), clipFramesFound(search, 27), clipFramesFound(search, 22), reachFrames());
        std::printf("  %-18s group photos: %d of %d faces (%d found faces unannotated)\n", label(search), groupFound,
                    groupTotal, groupUnmatched);
        std::printf("  %-18s dark frames (x0.12, noise): %d of %zu\n", label(search), darkFramesFound(search),
                    reachFrames());
    }
    std::fflush(stdout);
}

// The frames whose cost is measured.
Image laptopFrame() { return laptopFramed(clip().at(20)); }
Image farFrame() { return webcamFrameWithFaceWidth(clip().at(20), clipFaceWidth(), 41); }
Image emptyFrame() {  // dogs, no face
    cv::Mat scaled;
    cv::resize(loadPhoto(dlibExamples / "faces" / "dogs.jpg").mat(), scaled, {analysisWidth, analysisHeight}, 0, 0,
               cv::INTER_AREA);
    return Image::fromMat(scaled);
}

// One frame through the face step: faces, the largest chosen and aligned.
void analyseFrame(const Image& frame, DlibFaceAnalyzer& faces) {
    const auto detected = DetectedFace::detect(frame, faces);
    if (const auto face = FaceChoice::largestFace(detected)) {
        auto aligned = alignFace(*face, frame);
        benchmark::DoNotOptimize(aligned);
    }
}

void faceStep(benchmark::State& state, SmallFaceSearch search, Image frame) {
    DlibFaceAnalyzer& faces = analyzer(search);
    analyseFrame(frame, faces);  // loads the landmark model outside the timings
    for (auto _ : state) analyseFrame(frame, faces);
}

using FrameMaker = Image (*)();
const std::pair<const char*, FrameMaker> costFrames[] = {
    {"laptop (face 130 px)", laptopFrame}, {"far (face 41 px)", farFrame}, {"no face", emptyFrame}};

double milliseconds(const Image& frame, DlibFaceAnalyzer& faces) {
    const auto began = std::chrono::steady_clock::now();
    analyseFrame(frame, faces);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The face step with and without the search on each frame, taken in turn
// (which goes first alternates): the medians and the fastest runs of each.
void printCostAgainstToday() {
    const int rounds = scale.costRounds;
    std::printf("Cost of a frame on one thread against today's (%d runs of each, taken in turn)\n", rounds);
    for (const auto& [name, make] : costFrames) {
        const Image frame = make();
        analyseFrame(frame, analyzer(SmallFaceSearch::off));
        analyseFrame(frame, analyzer(SmallFaceSearch::on));
        std::vector<double> today, search;
        for (int round = 0; round < rounds; ++round) {
            if (round % 2 == 0) today.push_back(milliseconds(frame, analyzer(SmallFaceSearch::off)));
            search.push_back(milliseconds(frame, analyzer(SmallFaceSearch::on)));
            if (round % 2 == 1) today.push_back(milliseconds(frame, analyzer(SmallFaceSearch::off)));
        }
        const double fastestToday = *std::min_element(today.begin(), today.end());
        const double fastestSearch = *std::min_element(search.begin(), search.end());
        std::printf("  %-22s today %6.2f ms, small-face search %6.2f ms: %.2fx (median); fastest %.2f / %.2f ms: %.2fx\n",
                    name, median(today), median(search), median(search) / median(today), fastestToday,
                    fastestSearch, fastestSearch / fastestToday);
    }
    std::fflush(stdout);
}

void registerCosts() {
    for (const auto& [name, make] : costFrames)
        for (SmallFaceSearch search : {SmallFaceSearch::off, SmallFaceSearch::on})
            benchmark::RegisterBenchmark((std::string("face step/") + name + "/" + label(search)).c_str(), faceStep,
                                         search, make())
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(scale.repetitions)
                ->ReportAggregatesOnly(true);
}

}  // namespace
}  // namespace orvanta

int main(int argc, char** argv) {
    if (orvanta::takeSmallestSwitch(argc, argv)) orvanta::scale = orvanta::smallestScale;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    orvanta::printReach();
    orvanta::printCostAgainstToday();
    orvanta::registerCosts();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
