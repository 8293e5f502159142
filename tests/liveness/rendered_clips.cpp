// Reading the rendered clip set and the webcam clip.
#include "rendered_clips.h"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <opencv2/videoio.hpp>

#include "support/photo_fixtures.h"

namespace orvanta::testing {

// Reads manifest.json from the clip folder fixed at build time and returns one clip per entry of
// its "clips" array, in manifest order. Each entry needs "file", "kind" and "live", and at()
// throws when any of them is absent. "blink_frames" may be left out and then gives an empty list.
// A file of "print-yaw.avi" gives the name "print-yaw" and the path folder/print-yaw.avi.
std::vector<RenderedClip> renderedClips() {
    const std::filesystem::path folder{ORVANTA_RENDERED_CLIPS_DIR};
    std::ifstream in(folder / "manifest.json");
    // A stream that fails to open means the folder was never generated, so the throw names the
    // build target that makes it.
    if (!in) throw std::runtime_error("the rendered clips are missing; build the liveness_rendered_clips target");
    const nlohmann::json manifest = nlohmann::json::parse(in);
    std::vector<RenderedClip> clips;
    for (const nlohmann::json& entry : manifest.at("clips")) {
        // The manifest holds paths relative to the folder; the folder is joined on when the path
        // is stored.
        const std::filesystem::path file = entry.at("file").get<std::string>();
        clips.push_back({file.stem().string(), folder / file, entry.at("kind").get<std::string>(), entry.at("live").get<bool>(),
                         entry.value("blink_frames", std::vector<int>{})});
    }
    return clips;
}

namespace {

// Turns a JSON array of [x, y] pairs into points in the same order; an empty array gives no
// points, and a pair without two numbers throws.
std::vector<cv::Point2d> cornersOf(const nlohmann::json& corners) {
    std::vector<cv::Point2d> points;
    for (const nlohmann::json& c : corners) points.emplace_back(c.at(0).get<double>(), c.at(1).get<double>());
    return points;
}

}  // namespace

// Reads outlines.json in the same way as renderedClips, but also keeps one ground-truth Frame per
// entry of each clip's "truth" array, in order.
std::vector<OutlineClip> outlineClips() {
    const std::filesystem::path folder{ORVANTA_RENDERED_CLIPS_DIR};
    std::ifstream in(folder / "outlines.json");
    if (!in) throw std::runtime_error("the outline clips are missing; build the liveness_rendered_clips target");
    const nlohmann::json manifest = nlohmann::json::parse(in);
    std::vector<OutlineClip> clips;
    for (const nlohmann::json& entry : manifest.at("clips")) {
        OutlineClip clip;
        const std::filesystem::path file = entry.at("file").get<std::string>();
        clip.name = file.stem().string();
        clip.path = folder / file;
        clip.kind = entry.at("kind").get<std::string>();
        clip.device = entry.at("device").get<bool>();
        // Only the keys present are added, in this fixed order, each followed by a space, so a
        // non-empty details string ends with a space.
        for (const char* key : {"device_kind", "bezel", "background", "backdrop"}) {
            if (entry.contains(key)) clip.details += entry.at(key).get<std::string>() + " ";
        }
        // "motion_blur" is optional and counts as false when missing.
        if (entry.value("motion_blur", false)) clip.details += "blurred ";
        for (const nlohmann::json& truth : entry.at("truth")) {
            OutlineClip::Frame frame;
            // "outline" and "inner" are optional and stay empty when absent; "face" is required as
            // [x, y, width, height].
            if (truth.contains("outline")) frame.outline = cornersOf(truth.at("outline"));
            if (truth.contains("inner")) frame.inner = cornersOf(truth.at("inner"));
            const nlohmann::json& face = truth.at("face");
            frame.face = cv::Rect2d(face.at(0).get<double>(), face.at(1).get<double>(), face.at(2).get<double>(),
                                    face.at(3).get<double>());
            clip.frames.push_back(std::move(frame));
        }
        clips.push_back(std::move(clip));
    }
    return clips;
}

// The demo folder's webcam movie, always counted as live, with no blink frames listed.
RenderedClip webcamClip() { return {"kphotoalbum-webcam", kphotoalbumDemo / "movie.avi", "webcam", true, {}}; }

// Decodes every frame until read() fails. Each frame is cloned because read() may reuse the same
// buffer, so pushing it straight in could leave the entries sharing pixels.
std::vector<cv::Mat> clipFrames(const std::filesystem::path& path) {
    cv::VideoCapture capture(path.string());
    if (!capture.isOpened()) throw std::runtime_error("cannot open the clip " + path.string());
    std::vector<cv::Mat> frames;
    cv::Mat frame;
    while (capture.read(frame)) frames.push_back(frame.clone());
    // A file that opens but yields no frame also throws, so callers may rely on at least one
    // frame.
    if (frames.empty()) throw std::runtime_error("no frames in the clip " + path.string());
    return frames;
}

}  // namespace orvanta::testing
