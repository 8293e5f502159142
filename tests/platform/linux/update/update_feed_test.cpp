// parseUpdateFeed and newestItem: versions, display versions and download
// addresses from elements or the enclosure, unusable items skipped, documents
// that are not feeds refused.
#include "platform/linux/update/update_feed.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta {
namespace {

// Wraps the item text in an RSS 2.0 channel that declares the extension namespace whose version
// elements and enclosure attributes the parser reads.
std::string feed(const std::string& items) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Orvanta</title>
)" + items + R"(
  </channel>
</rss>
)";
}

TEST(UpdateFeedTest, ReadsItemsFromElementsAndFromTheEnclosure) {
    // The feed gives an item in three ways: version elements with both a link and an enclosure,
    // attributes on an enclosure alone, and a version padded with spaces next to a plain link.
    const auto items = parseUpdateFeed(feed(R"(
    <item>
      <title>Orvanta 1.3</title>
      <sparkle:version>1.3.0</sparkle:version>
      <sparkle:shortVersionString>1.3</sparkle:shortVersionString>
      <link>https://orvanta.org/download</link>
      <enclosure url="https://orvanta.org/orvanta-1.3.0.tar.gz" length="0" type="application/octet-stream"/>
    </item>
    <item>
      <enclosure url="https://orvanta.org/orvanta-1.2.0.tar.gz" sparkle:version="1.2.0"
                 sparkle:shortVersionString="1.2"/>
    </item>
    <item>
      <sparkle:version> 1.1.0 </sparkle:version>
      <link>http://orvanta.org/1.1</link>
    </item>)"));
    ASSERT_EQ(items.size(), 3u);
    // When both a link and an enclosure are present, the enclosure's address is the one kept.
    EXPECT_EQ(items[0], (FeedItem{{"1.3", "1.3.0"}, "https://orvanta.org/orvanta-1.3.0.tar.gz"}));
    EXPECT_EQ(items[1], (FeedItem{{"1.2", "1.2.0"}, "https://orvanta.org/orvanta-1.2.0.tar.gz"}));
    // The padded version comes back trimmed. With no display version given, the version is used as
    // the display version too.
    EXPECT_EQ(items[2], (FeedItem{{"1.1.0", "1.1.0"}, "http://orvanta.org/1.1"})) << "no display version: the version";
}

TEST(UpdateFeedTest, ItemsWithoutAVersionOrAWebAddressAreSkipped) {
    // The first six items each lack something usable. The reasons are: no version, no address, a
    // file or script address, a scheme with no host, or a version element outside the namespace.
    // The last item's enclosure is unusable but its link is not, so the item is kept with the
    // link.
    const auto items = parseUpdateFeed(feed(R"xml(
    <item><link>https://orvanta.org/download</link></item>
    <item><sparkle:version>2.0</sparkle:version></item>
    <item><sparkle:version>2.1</sparkle:version><link>file:///usr/bin/orvanta</link></item>
    <item><sparkle:version>2.2</sparkle:version><enclosure url="javascript:alert(1)"/></item>
    <item><sparkle:version>2.3</sparkle:version><link>https://</link></item>
    <item><version>2.4</version><link>https://orvanta.org/download</link></item>
    <item><sparkle:version>1.0</sparkle:version><enclosure url="ftp://x/y"/><link>https://orvanta.org/1.0</link></item>)xml"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], (FeedItem{{"1.0", "1.0"}, "https://orvanta.org/1.0"}));
}

TEST(UpdateFeedTest, AFeedWithoutItemsHasNone) {
    // An empty channel parses to an empty list, not to an error.
    EXPECT_TRUE(parseUpdateFeed(feed("")).empty());
}

TEST(UpdateFeedTest, DocumentsThatAreNotFeedsAreRefused) {
    // An empty document, an HTML page, mismatched tags, content after the root element and an
    // unclosed document must each throw UpdateFeedError and yield no items.
    const std::string broken[] = {
        "",
        "<html><body>Sign in to the network</body></html>",
        feed("<item><sparkle:version>1.3</item>"),
        feed("<item></item>") + "<trailing/>",
        "<rss><channel><item>",
    };
    for (const std::string& text : broken) EXPECT_THROW(parseUpdateFeed(text), UpdateFeedError) << text;
}

TEST(UpdateFeedTest, ExternalEntitiesAreNeverRead) {
    // The document type declares an external entity that names a local file, and the entity is
    // used inside both the version and the link.
    const std::string text =
        R"(<!DOCTYPE rss [<!ENTITY x SYSTEM "file:///etc/passwd">]>)"
        R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><item>)"
        R"(<sparkle:version>1.0&x;</sparkle:version><link>https://orvanta.org/&x;</link></item></channel></rss>)";
    std::vector<FeedItem> items;
    try {
        items = parseUpdateFeed(text);
    } catch (const UpdateFeedError&) {
        return;  // refusing the document is as good
    }
    for (const FeedItem& item : items) {
        // If the parser accepts the document, neither the version nor the address may carry text
        // read in from that file.
        EXPECT_EQ(item.item.version.find("root"), std::string::npos) << item.item.version;
        EXPECT_EQ(item.downloadAddress.find("root"), std::string::npos) << item.downloadAddress;
    }
}

TEST(UpdateFeedTest, TheNewestItemWinsWhateverItsPlace) {
    const std::vector<FeedItem> items = {
        {{"1.2", "1.2.0"}, "https://orvanta.org/1.2"},
        {{"1.10", "1.10.0"}, "https://orvanta.org/1.10"},
        {{"1.9", "1.9.0"}, "https://orvanta.org/1.9"},
        {{"1.10 again", "1.10"}, "https://orvanta.org/1.10-again"},
    };
    // Versions compare as numbers part by part, so 1.10 beats 1.9 where a text comparison would
    // not. The later 1.10 ties with 1.10.0, and of equals the earlier item wins.
    EXPECT_EQ(newestItem(items), items[1]) << "1.10 is newer than 1.9; of equals, the first";
    // An empty list has no newest item.
    EXPECT_EQ(newestItem({}), std::nullopt);
}

}  // namespace
}  // namespace orvanta
