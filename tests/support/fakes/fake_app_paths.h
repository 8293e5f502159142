// AppPaths with folders a test chooses (usually inside a TemporaryDirectory).
//
//   FakeAppPaths paths;
//   paths.logDir = temp.path() / "logs";
//   paths.resources["models/SFace.onnx"] = temp.path() / "SFace.onnx";
#pragma once

#include <map>
#include <string>

#include "platform/core/app_paths.h"

namespace orvanta::testing {

class FakeAppPaths final : public AppPaths {
public:
    std::optional<std::filesystem::path> logDirectory() const override { return logDir; }
    std::optional<std::filesystem::path> dataDirectory() const override { return dataDir; }
    std::optional<std::filesystem::path> resource(std::string_view relativePath) const override {
        auto it = resources.find(std::string(relativePath));
        if (it == resources.end()) return std::nullopt;
        return it->second;
    }

    std::optional<std::filesystem::path> logDir;
    std::optional<std::filesystem::path> dataDir;
    std::map<std::string, std::filesystem::path> resources;
};

}  // namespace orvanta::testing
