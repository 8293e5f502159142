// BuildAppInfo: constants of this build.
#include "platform/linux/core/build_app_info.h"

#include "build_facts.h"

namespace orvanta {

// Each getter returns a constant from the generated BuildFacts header.
std::string BuildAppInfo::bundleIdentifier() const { return BuildFacts::bundleIdentifier; }

std::string BuildAppInfo::shortVersion() const { return BuildFacts::shortVersion; }

std::string BuildAppInfo::buildVersion() const { return BuildFacts::buildVersion; }

std::optional<std::string> BuildAppInfo::updateFeedAddress() const {
    std::string feed = BuildFacts::updateFeedAddress;
    // An empty compiled-in feed address means this build has no update feed, so callers get
    // nullopt rather than an empty string.
    if (feed.empty()) return std::nullopt;
    return feed;
}

}  // namespace orvanta
