// parseUpdateFeed: the feed's items read with QXmlStreamReader.
#include "platform/linux/update/update_feed.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QXmlStreamReader>

#include "platform/linux/update/feed_version.h"

namespace orvanta {

namespace {

constexpr auto appcastNamespace = QLatin1StringView("http://www.andymatuschak.org/xml-namespaces/sparkle");

// Text is trimmed, so a value spread over lines such as "\n  1.3.0\n" becomes "1.3.0".
std::string text(QStringView value) { return value.toString().trimmed().toStdString(); }

// StrictMode together with the host check rejects malformed, relative and hostless addresses; file
// and other schemes are rejected too.
bool isWebAddress(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && (url.scheme() == u"https" || url.scheme() == u"http");
}

// What one <item> said, before it is judged.
struct ItemFields {
    std::string version;
    std::string displayVersion;
    std::string enclosureVersion;
    std::string enclosureDisplayVersion;
    std::string enclosureAddress;
    std::string link;

    // An enclosure with only sparkle:version="1.3.0" gives both the version and the display
    // version "1.3.0". An enclosure url that is not http or https falls back to <link>.
    std::optional<FeedItem> usable() const {
        FeedItem feedItem;
        feedItem.item.version = !version.empty() ? version : enclosureVersion;
        feedItem.item.displayVersion = !displayVersion.empty()          ? displayVersion
                                       : !enclosureDisplayVersion.empty() ? enclosureDisplayVersion
                                                                          : feedItem.item.version;
        feedItem.downloadAddress = isWebAddress(enclosureAddress) ? enclosureAddress
                                   : isWebAddress(link)           ? link
                                                                  : std::string();
        if (feedItem.item.version.empty() || feedItem.downloadAddress.empty()) return std::nullopt;
        return feedItem;
    }
};

// Each child is either read to its end tag or skipped, so readNextStartElement returns false at
// </item>. A repeated element overwrites the earlier one, and an item without a usable version or
// address is dropped.
void readItem(QXmlStreamReader& reader, std::vector<FeedItem>& items) {
    ItemFields fields;
    while (reader.readNextStartElement()) {
        const bool appcast = reader.namespaceUri() == appcastNamespace;
        const bool plain = reader.namespaceUri().isEmpty();
        if (appcast && reader.name() == u"version") {
            fields.version = text(reader.readElementText());
        } else if (appcast && reader.name() == u"shortVersionString") {
            fields.displayVersion = text(reader.readElementText());
        } else if (plain && reader.name() == u"link") {
            fields.link = text(reader.readElementText());
        } else if (plain && reader.name() == u"enclosure") {
            const auto attributes = reader.attributes();
            fields.enclosureAddress = text(attributes.value("url"));
            fields.enclosureVersion = text(attributes.value(appcastNamespace, "version"));
            fields.enclosureDisplayVersion = text(attributes.value(appcastNamespace, "shortVersionString"));
            reader.skipCurrentElement();
        } else {
            reader.skipCurrentElement();
        }
    }
    if (auto item = fields.usable()) items.push_back(std::move(*item));
}

}  // namespace

// Only the root's name is checked, not its namespace or version attribute. Every <channel> is
// read, and children other than <channel> or <item> are skipped.
std::vector<FeedItem> parseUpdateFeed(std::string_view xml) {
    QXmlStreamReader reader(QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
    std::vector<FeedItem> items;
    if (reader.readNextStartElement()) {
        if (reader.name() != u"rss") throw UpdateFeedError("not an update feed: the document is not RSS");
        while (reader.readNextStartElement()) {
            if (reader.name() != u"channel") {
                reader.skipCurrentElement();
                continue;
            }
            while (reader.readNextStartElement()) {
                if (reader.name() == u"item" && reader.namespaceUri().isEmpty()) {
                    readItem(reader, items);
                } else {
                    reader.skipCurrentElement();
                }
            }
        }
    }
    // Read to the end, so that a fault after the last item is found too.
    while (!reader.atEnd() && !reader.hasError()) reader.readNext();
    // Errors found anywhere, including after a valid last item, fail the whole feed; items already
    // read are discarded.
    if (reader.hasError()) {
        throw UpdateFeedError("the update feed is not well-formed XML: " + reader.errorString().toStdString() +
                              " (line " + std::to_string(reader.lineNumber()) + ")");
    }
    return items;
}

std::optional<FeedItem> newestItem(const std::vector<FeedItem>& items) {
    const FeedItem* newest = nullptr;
    for (const FeedItem& item : items) {
        // The comparison is strictly greater, so among equal versions the first one is kept. The
        // item is then copied out of the vector.
        if (newest == nullptr || compareVersions(item.item.version, newest->item.version) > 0) newest = &item;
    }
    if (newest == nullptr) return std::nullopt;
    return *newest;
}

}  // namespace orvanta
