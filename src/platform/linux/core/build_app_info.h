// AppInfo from what the build compiled in: the bundle identifier, the project's
// version and the update feed address (the generated build_facts.h).
#pragma once

#include "platform/core/app_info.h"

namespace orvanta {

class BuildAppInfo final : public AppInfo {
public:
    std::string bundleIdentifier() const override;
    std::string shortVersion() const override;
    std::string buildVersion() const override;
    std::optional<std::string> updateFeedAddress() const override;
};

}  // namespace orvanta
