// AppInfo with values a test sets.
#pragma once

#include "platform/core/app_info.h"

namespace orvanta::testing {

class FakeAppInfo final : public AppInfo {
public:
    FakeAppInfo();

    std::string bundleIdentifier() const override { return bundleId; }
    std::string shortVersion() const override { return version; }
    std::string buildVersion() const override { return build; }
    std::optional<std::string> updateFeedAddress() const override { return feed; }

    std::string bundleId;  // this build's bundle identifier unless a test sets another
    std::string version = "1.2.3";
    std::string build = "1.2.3";
    std::optional<std::string> feed;
};

}  // namespace orvanta::testing
