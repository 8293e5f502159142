// The stand-in model, the replayed clips and the enrollment of the clip's person.
#include "unlock_stand.h"

#include <cstdio>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/core/platform_services.h"
#include "recognition/detected_face.h"
#include "runtime/executor.h"
#include "runtime/scoped_blocking_call.h"
#include "support/photo_fixtures.h"

namespace orvanta::testing {

// The path is fixed when the test program is built; only its presence on disk is checked, at each
// call, so a missing model stops the stand with the setup hint before anything opens it.
std::filesystem::path standinRecognitionModel() {
    const std::filesystem::path model{ORVANTA_STANDIN_RECOGNITION_MODEL};
    if (!std::filesystem::exists(model))
        throw std::runtime_error("the stand-in recognition model " + model.string() +
                                 " is missing: run scripts/setup (it fetches the network) and build again");
    return model;
}

std::filesystem::path webcamClip() {
    // Looked up under the unpacked demo fixtures and checked again on every call; nothing is
    // cached.
    const std::filesystem::path clip = kphotoalbumDemo / "movie.avi";
    if (!std::filesystem::exists(clip))
        throw std::runtime_error("the webcam clip " + clip.string() + " is missing: run scripts/setup");
    return clip;
}

std::filesystem::path writePhotoSequence(const std::filesystem::path& directory,
                                         const std::vector<std::filesystem::path>& photos, std::size_t frameCount,
                                         int side) {
    // Checked first, because each frame picks photo i % photos.size(), which would divide by zero
    // on an empty list; a frameCount of zero writes no file but still answers the pattern.
    if (photos.empty()) throw std::runtime_error("no photos for the image sequence");
    std::filesystem::create_directories(directory);
    for (std::size_t i = 0; i < frameCount; ++i) {
        // Photos are taken in turn and read again from disk on each round: three photos over seven
        // frames give 0, 1, 2, 0, 1, 2, 0.
        const cv::Mat photo = cv::imread(photos[i % photos.size()].string(), cv::IMREAD_COLOR);
        if (photo.empty()) throw std::runtime_error("cannot read " + photos[i % photos.size()].string());
        cv::Mat scaled;
        // Scaled to a square whatever the photo's shape, so every frame of the sequence has the
        // same size.
        cv::resize(photo, scaled, {side, side}, 0, 0, cv::INTER_AREA);
        char name[32];
        // Three-digit zero padding, as the %03d of the answered pattern reads it: frame 7 is
        // frame_007.png.
        std::snprintf(name, sizeof name, "frame_%03zu.png", i);
        if (!cv::imwrite((directory / name).string(), scaled))
            throw std::runtime_error("cannot write " + (directory / name).string());
    }
    return directory / "frame_%03d.png";
}

std::vector<FaceSample> clipPersonSamples(const FaceRecognitionPipeline& pipeline, FaceAnalyzer& analyzer,
                                          const std::vector<std::size_t>& frameIndices, Date capturedAt) {
    // Indices go through at(), so an index past the clip's last frame throws std::out_of_range.
    const std::vector<Image> clip = webcamClipFrames();
    std::vector<FaceSample> samples;
    for (std::size_t index : frameIndices) {
        const Image& image = clip.at(index);
        const std::optional<DetectedFace> face =
            FaceRecognitionPipeline::largestFace(DetectedFace::detect(image, analyzer));
        if (!face) continue;
        // A recognition failure drops just this frame; only when no frame yields a sample does
        // commitEnrollment throw.
        try {
            const FaceRecognitionResult result = pipeline.recognize(*face, image);
            samples.emplace_back(result.embedding, "front", capturedAt, face->quality);
        } catch (const std::exception&) {
            // A frame the enrollment would not have sampled either.
        }
    }
    return samples;
}

FaceIdentity commitEnrollment(FaceEnrollmentStore& store, std::vector<FaceSample> samples,
                              const FaceEmbedder& embedder) {
    if (samples.empty()) throw std::runtime_error("no enrollment sample could be taken from the webcam clip");
    // The allowance lasts to the end of the function and so covers the store's write.
    ScopedAllowBlocking allow("the test stand commits the enrollment as the enrollment window would");
    const std::optional<FaceIdentity> stored = store.upsertIdentity(std::nullopt, "나", std::move(samples), embedder);
    // An empty answer from the store becomes an exception, so a caller that returns normally has a
    // stored identity.
    if (!stored) throw std::runtime_error("the enrolled-face store took nothing");
    return *stored;
}

FaceIdentity enrollClipPerson(const FaceRecognitionPipeline& pipeline, FaceEnrollmentStore& store,
                              const std::vector<std::size_t>& frameIndices) {
    std::vector<FaceSample> samples;
    {
        // Scoped to the analysis alone; commitEnrollment opens its own allowance. All samples
        // share the single wallNow date read here.
        ScopedAllowBlocking allow("the test stand analyses its enrollment frames before the flow runs");
        samples = clipPersonSamples(pipeline, platformServices().faceAnalyzer(), frameIndices,
                                    mainExecutor().wallNow());
    }
    return commitEnrollment(store, std::move(samples), pipeline.embedder());
}

}  // namespace orvanta::testing
