// BuildAppInfo: constants of this build.
#include "platform/linux/core/build_app_info.h"

namespace orvanta {

std::string BuildAppInfo::bundleIdentifier() const { return ORVANTA_BUNDLE_ID; }

std::string BuildAppInfo::shortVersion() const { return ORVANTA_SHORT_VERSION; }

std::string BuildAppInfo::buildVersion() const { return ORVANTA_BUILD_VERSION; }

std::optional<std::string> BuildAppInfo::updateFeedAddress() const {
    std::string feed = ORVANTA_UPDATE_FEED_URL;
    if (feed.empty()) return std::nullopt;
    return feed;
}

}  // namespace orvanta
