// What recognizing one face costs: aligning it to 112 × 112 and embedding it
// (FaceRecognitionPipeline::recognize), the embedding alone, and loading the
// recognition model, on one processor core. The model is the tests' stand-in
// (a real face-embedding network of SFace's input and output size), and the
// face is the one in kphotoalbum's webcam clip framed as a laptop camera
// frames its user, at 640 × 360.
//
// With --smallest (smallest_run.h) each timing runs one repetition, and the
// model loads one iteration.
//
//   taskset -c 2 build/default/bench/recognition/recognition_bench
//   build/default/bench/recognition/recognition_bench --smallest --benchmark_min_time=0
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "platform/linux/model/opencv_model_runtime.h"
#include "platform/linux/vision/dlib_face_analyzer.h"
#include "recognition/face_recognition_pipeline.h"
#include "recognition/sface_embedder.h"
#include "smallest_run.h"

namespace orvanta {
namespace {

class StandInPaths final : public AppPaths {
public:
    std::optional<std::filesystem::path> logDirectory() const override { return std::nullopt; }
    std::optional<std::filesystem::path> dataDirectory() const override { return std::nullopt; }
    std::optional<std::filesystem::path> resource(std::string_view relativePath) const override {
        if (relativePath != SFaceEmbedder::resourcePath) return std::nullopt;
        if (!std::filesystem::exists(ORVANTA_STANDIN_RECOGNITION_MODEL)) {
            throw std::runtime_error("the stand-in model is missing; run scripts/setup and build again");
        }
        return std::filesystem::path(ORVANTA_STANDIN_RECOGNITION_MODEL);
    }
};

OpenCvModelRuntime& runtime() {
    static StandInPaths paths;
    static OpenCvModelRuntime shared(paths);
    return shared;
}

const Image& benchmarkFrame() {
    static const Image frame = [] {
        const std::string clip = std::string(ORVANTA_SOURCE_DIR) +
                                 "/.cache/fixtures/kphotoalbum/usr/share/kphotoalbum/demo/movie.avi";
        cv::VideoCapture capture(clip);
        cv::Mat bgr;
        for (int i = 0; i <= 20; ++i) {
            if (!capture.read(bgr)) throw std::runtime_error("cannot read " + clip + "; run scripts/setup");
        }
        cv::Mat scaled;
        cv::Mat framed;
        cv::resize(bgr, scaled, {480, 360}, 0, 0, cv::INTER_CUBIC);
        cv::copyMakeBorder(scaled, framed, 0, 0, 80, 80, cv::BORDER_REPLICATE);
        return Image::fromBgr(framed);
    }();
    return frame;
}

const DetectedFace& benchmarkFace() {
    static const DetectedFace face = [] {
        DlibFaceAnalyzer analyzer;
        const auto faces = DetectedFace::detect(benchmarkFrame(), analyzer);
        if (faces.size() != 1) throw std::runtime_error("expected one face in the frame");
        return faces.front();
    }();
    return face;
}

// One core, as a background frame analysis gets it while the scan runs.
void useOneCore() { cv::setNumThreads(1); }

void alignAndEmbed(benchmark::State& state) {
    useOneCore();
    const FaceRecognitionPipeline pipeline(std::make_shared<SFaceEmbedder>(runtime()), RecognitionModel::sface);
    const Image& frame = benchmarkFrame();
    const DetectedFace& face = benchmarkFace();
    benchmark::DoNotOptimize(pipeline.recognize(face, frame));  // the network's first run sets it up
    for (auto _ : state) benchmark::DoNotOptimize(pipeline.recognize(face, frame));
}

void embedOnly(benchmark::State& state) {
    useOneCore();
    const SFaceEmbedder embedder(runtime());
    const auto aligned = alignFace(benchmarkFace(), benchmarkFrame());
    if (!aligned) throw std::runtime_error("the face does not align");
    benchmark::DoNotOptimize(embedder.embed(aligned->image));
    for (auto _ : state) benchmark::DoNotOptimize(embedder.embed(aligned->image));
}

void alignOnly(benchmark::State& state) {
    useOneCore();
    const Image& frame = benchmarkFrame();
    const DetectedFace& face = benchmarkFace();
    for (auto _ : state) benchmark::DoNotOptimize(alignFace(face, frame));
}

// Making the embedder: finding and reading the model file.
void loadModel(benchmark::State& state) {
    useOneCore();
    for (auto _ : state) benchmark::DoNotOptimize(SFaceEmbedder(runtime()));
}

// Making the embedder and embedding the first face, which sets the network up.
void loadModelAndEmbedFirstFace(benchmark::State& state) {
    useOneCore();
    const auto aligned = alignFace(benchmarkFace(), benchmarkFrame());
    if (!aligned) throw std::runtime_error("the face does not align");
    for (auto _ : state) {
        const SFaceEmbedder embedder(runtime());
        benchmark::DoNotOptimize(embedder.embed(aligned->image));
    }
}

// Registers the timings: the per-face steps with 15 repetitions, the model
// loads with 5 of 3 iterations each (--smallest: one repetition each, and one
// iteration of a model load).
void registerTimings(bool smallest) {
    const int faceRepetitions = smallest ? 1 : 15;
    const int loadRepetitions = smallest ? 1 : 5;
    const int loadIterations = smallest ? 1 : 3;
    benchmark::RegisterBenchmark("align+embed/face", alignAndEmbed)->Unit(benchmark::kMillisecond)
        ->Repetitions(faceRepetitions)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("embed/112x112", embedOnly)->Unit(benchmark::kMillisecond)
        ->Repetitions(faceRepetitions)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("align/640x360", alignOnly)->Unit(benchmark::kMillisecond)
        ->Repetitions(faceRepetitions)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("model load", loadModel)->Unit(benchmark::kMillisecond)
        ->Iterations(loadIterations)->Repetitions(loadRepetitions)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("model load+first embed", loadModelAndEmbedFirstFace)->Unit(benchmark::kMillisecond)
        ->Iterations(loadIterations)->Repetitions(loadRepetitions)->ReportAggregatesOnly(true);
}

}  // namespace
}  // namespace orvanta

int main(int argc, char** argv) {
    const bool smallest = orvanta::takeSmallestSwitch(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    orvanta::registerTimings(smallest);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
