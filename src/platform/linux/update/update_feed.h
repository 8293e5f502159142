// Reading an update feed: an RSS 2.0 document whose items each describe one
// version, in the form of the widespread "appcast" feeds.
//
//   <rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
//     <channel>
//       <item>
//         <title>Orvanta 1.3</title>
//         <sparkle:version>1.3.0</sparkle:version>
//         <sparkle:shortVersionString>1.3</sparkle:shortVersionString>
//         <link>https://orvanta.org/download</link>
//         <enclosure url="https://orvanta.org/orvanta-1.3.0.tar.gz" sparkle:version="1.3.0" length="0" type="application/octet-stream"/>
//       </item>
//     </channel>
//   </rss>
//
// An item's version comes from <sparkle:version>, else from the enclosure's
// sparkle:version attribute; its display version from <sparkle:shortVersionString>
// or the enclosure's attribute of that name, else it is the version. The
// download address is the enclosure's url, else the item's <link>; only http
// and https addresses count, since the address is opened in a browser. Items
// without a version or a download address are skipped.
//
//   std::vector<FeedItem> items = parseUpdateFeed(bytes);       // throws UpdateFeedError
//   std::optional<FeedItem> newest = newestItem(items);
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/update/update_framework.h"

namespace orvanta {

// A feed that is not well-formed XML or not an RSS document; what() says why.
class UpdateFeedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FeedItem {
    UpdateItem item;
    std::string downloadAddress;

    bool operator==(const FeedItem&) const = default;
};

// The usable items of a feed, in document order. Throws UpdateFeedError.
std::vector<FeedItem> parseUpdateFeed(std::string_view xml);

// The item with the newest version (the first of equals); nothing for no items.
std::optional<FeedItem> newestItem(const std::vector<FeedItem>& items);

}  // namespace orvanta
