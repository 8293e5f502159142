// Where Orvanta keeps its files and finds its resources.
//
// The log folder holds "orvanta.log"; the data folder holds the sealed face
// file. Resources (the recognition model, the tray icon, the notice texts) are
// looked up by their path relative to the resource folder of the installation.
// Asking for a folder creates nothing: callers create what they need through
// FileSystem.
//
//   AppPaths& paths = platformServices().paths();
//   if (auto dir = paths.logDirectory()) logFile = *dir / "orvanta.log";
//   std::optional<std::filesystem::path> model = paths.resource("models/SFace.onnx");
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace orvanta {

class AppPaths {
public:
    virtual ~AppPaths() = default;

    // The folder of the log file; nothing when the user has no home to put it in.
    virtual std::optional<std::filesystem::path> logDirectory() const = 0;
    // The folder of the application's own data; nothing when the user has no home.
    virtual std::optional<std::filesystem::path> dataDirectory() const = 0;
    // The resource at `relativePath` (for example "models/SFace.onnx") when that file exists.
    virtual std::optional<std::filesystem::path> resource(std::string_view relativePath) const = 0;
};

}  // namespace orvanta
