// Reading the rendered clip set and the webcam clip.
#include "rendered_clips.h"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <opencv2/videoio.hpp>

#include "support/photo_fixtures.h"

namespace orvanta::testing {

std::vector<RenderedClip> renderedClips() {
    const std::filesystem::path folder{ORVANTA_RENDERED_CLIPS_DIR};
    std::ifstream in(folder / "manifest.json");
    if (!in) throw std::runtime_error("the rendered clips are missing; build the liveness_rendered_clips target");
    const nlohmann::json manifest = nlohmann::json::parse(in);
    std::vector<RenderedClip> clips;
    for (const nlohmann::json& entry : manifest.at("clips")) {
        const std::filesystem::path file = entry.at("file").get<std::string>();
        clips.push_back({file.stem().string(), folder / file, entry.at("kind").get<std::string>(), entry.at("live").get<bool>()});
    }
    return clips;
}

RenderedClip webcamClip() { return {"kphotoalbum-webcam", kphotoalbumDemo / "movie.avi", "webcam", true}; }

std::vector<cv::Mat> clipFrames(const std::filesystem::path& path) {
    cv::VideoCapture capture(path.string());
    if (!capture.isOpened()) throw std::runtime_error("cannot open the clip " + path.string());
    std::vector<cv::Mat> frames;
    cv::Mat frame;
    while (capture.read(frame)) frames.push_back(frame.clone());
    if (frames.empty()) throw std::runtime_error("no frames in the clip " + path.string());
    return frames;
}

}  // namespace orvanta::testing
