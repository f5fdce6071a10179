// The web-video feed reader without the network: the feed's records, the address, the file
// names of thumbnails and the cache folder.

#include "Object/ObjectYoutubeListParser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kavel_test/TempDir.h"

namespace {

using Parser = CObjectYoutubeListParser;

// Wraps the items in the feed's outer objects, so the list sits at data.items. Empty text gives an
// empty array, which is still valid JSON.
std::string Feed(const std::string& items) {
    return R"({"apiVersion":"2.1","data":{"totalItems":3,"items":[)" + items + "]}}";
}

// Further members are passed without a leading comma, which is added only when there are some:
// Item("bare") is {"id":"bare"}. Nothing is escaped, so a test can pass JSON escapes or broken
// values straight through to the parser.
std::string Item(const std::string& id, const std::string& more = {}) {
    std::string text = R"({"id":")" + id + R"(")";
    if (!more.empty()) text += "," + more;
    return text + "}";
}

TEST(ObjectYoutubeListParser, ReadsEveryMemberAndNamesTheMissingOnes) {
    const std::string body = Feed(
        Item("vid-1_A",
             R"("title":"Cats","updated":"2013-01-02T03:04:05.000Z",)"
             R"("description":"About cats","uploader":"meow",)"
             R"("thumbnail":{"sqDefault":"http://h/s.jpg","hqDefault":"http://h/hqdefault.jpg"})") +
        "," + Item("bare") + "," + Item("nohq", R"("thumbnail":{"sqDefault":"http://h/s.jpg"})"));
    const std::vector<CObjectYoutubeItem> records = Parser::ParseFeed(body);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].videoId, "vid-1_A");
    EXPECT_EQ(records[0].title, "Cats");
    EXPECT_EQ(records[0].updated, "2013-01-02T03:04:05.000Z");
    EXPECT_EQ(records[0].description, "About cats");
    EXPECT_EQ(records[0].uploader, "meow");
    // Of the two picture addresses the hqDefault one is taken. The third record has only sqDefault
    // and gets "about:blank", so the smaller picture is no substitute.
    EXPECT_EQ(records[0].thumbnailUrl, "http://h/hqdefault.jpg");
    // Parsing fills in the address only. The local path stays empty.
    EXPECT_TRUE(records[0].thumbnailPath.empty());
    // A missing text member reads as its own name, so these fields are filled even for an item
    // with nothing but an id.
    EXPECT_EQ(records[1].title, "title");
    EXPECT_EQ(records[1].updated, "updated");
    EXPECT_EQ(records[1].description, "description");
    EXPECT_EQ(records[1].uploader, "uploader");
    EXPECT_EQ(records[1].thumbnailUrl, "about:blank");
    EXPECT_EQ(records[2].thumbnailUrl, "about:blank");
    // A missing id reads as its name, which is an id like any other.
    const auto named = Parser::ParseFeed(Feed(R"({"title":"x"})"));
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].videoId, "id");
}

TEST(ObjectYoutubeListParser, LeavesOutWhatIsNotAFeedOrNotAnItem) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> ids;
    };
    // Too long to be taken as an id, though each letter in it would do.
    const std::string longId(200, 'a');
    // A body of the wrong shape gives no records, while one bad item costs only itself. A number
    // as id is refused, but a null id reads like a missing one and becomes "id". A title, uploader
    // or thumbnail of the wrong type drops the whole item, not just that member, so only t5 is
    // left. Comments in the JSON are accepted.
    const std::vector<Case> cases = {
        {"not JSON", "<html>Error 500</html>", {}},
        {"empty", "", {}},
        {"an array", "[1,2]", {}},
        {"data not an object", R"({"data":[1]})", {}},
        {"no items", R"({"data":{"totalItems":0}})", {}},
        {"items an object", R"({"data":{"items":{"id":"a"}}})", {}},
        {"items empty", Feed(""), {}},
        {"ids refused",
         Feed(Item("") + "," + Item("a/b") + "," + Item("../../etc") + "," + Item(longId) +
              R"(,{"id":12},{"id":null,"title":"t"},)" + Item("ok")),
         {"id", "ok"}},
        {"items of other types", Feed(R"(7,"x",null,[1],)" + Item("good")), {"good"}},
        {"members of other types",
         Feed(Item("t1", R"("title":5)") + "," + Item("t2", R"("uploader":{"a":1})") + "," +
              Item("t3", R"("thumbnail":"http://h/a.jpg")") + "," +
              Item("t4", R"("thumbnail":{"hqDefault":[1]})") + "," + Item("t5")),
         {"t5"}},
        {"comments", "// feed\n" + Feed(Item("c1") + " /* one */"), {"c1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ids;
        for (const CObjectYoutubeItem& r : Parser::ParseFeed(c.body)) ids.push_back(r.videoId);
        // Comparing the whole list of ids catches an item too many as well as one that is missing
        // or out of order.
        EXPECT_EQ(ids, c.ids) << c.name;
    }
}

TEST(ObjectYoutubeListParser, ReadsAtMostTwentyItems) {
    // Just below the limit, on it, just above it and far beyond.
    for (const int count : {19, 20, 21, 10000}) {
        std::string items;
        for (int i = 0; i < count; ++i) items += (i ? "," : "") + Item("v" + std::to_string(i));
        const auto records = Parser::ParseFeed(Feed(items));
        ASSERT_EQ(records.size(), std::min<size_t>(count, 20)) << count;
        EXPECT_EQ(records.front().videoId, "v0");
        // The first items are the ones kept: 21 of them end with v19.
        EXPECT_EQ(records.back().videoId, "v" + std::to_string(records.size() - 1));
    }
    // A refused item among the first twenty is not made up for by the twenty-first.
    std::string items = Item("a/b");
    for (int i = 1; i < 25; ++i) items += "," + Item("v" + std::to_string(i));
    // The limit counts the items looked at, not those kept. Here they are the refused one and v1
    // to v19, which leaves 19 records.
    EXPECT_EQ(Parser::ParseFeed(Feed(items)).size(), 19u);
}

TEST(ObjectYoutubeListParser, TextsAreBoundedAndWithoutControlCharacters) {
    // 100,000 characters of a two-byte letter: cut without splitting one.
    std::string title;
    // 200,000 bytes in all, far more than the limit.
    for (int i = 0; i < 100000; ++i) title += "\xC3\xA9";
    const auto records = Parser::ParseFeed(Feed(
        Item("a", R"("title":")" + title + R"(","uploader":"x\u0000y\ty","updated":"\udc00z")")));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_LE(records[0].title.size(), Parser::kMaxTextBytes);
    // The cut may fall one byte short of the limit, where a full letter no longer fits. An even
    // size shows that no letter was split in two.
    EXPECT_GE(records[0].title.size(), Parser::kMaxTextBytes - 1);
    EXPECT_EQ(records[0].title.size() % 2, 0u);
    // The escapes reach the parser unchanged, since the raw string keeps its backslashes. The NUL
    // and the tab each become one blank.
    EXPECT_EQ(records[0].uploader, "x y y");
    // A lone low surrogate, unlike the high one below, doesn't stop the parsing. Only the end of
    // the text is checked, not what takes the surrogate's place.
    EXPECT_EQ(records[0].updated.back(), 'z');
    // A lone high surrogate makes the text no JSON at all.
    EXPECT_TRUE(Parser::ParseFeed(Feed(Item("b", R"("title":"\ud800")"))).empty());
}

TEST(ObjectYoutubeListParser, ThumbnailFileNames) {
    struct Case {
        const char* url;
        const char* name;
    };
    // The name is the id, the stamp and the address's last part, joined by underscores. That part
    // is cut three characters after its last dot, so "x.jpeg" gives "x.jpe", and with no dot only
    // three characters are kept. Percent codes are not decoded: in "a%2F..%5Cb?c=d" the cut leaves
    // "a%2F..%5C", and each percent sign then becomes an underscore, so no slash can appear in the
    // name.
    const Case cases[] = {
        {"http://i.ytimg.com/vi/abc/hqdefault.jpg", "abc_120304_hqdefault.jpg"},
        {"http://h/x.jpeg", "abc_120304_x.jpe"},
        {"http://h/vi/default", "abc_120304_def"},
        {"http://h/a.b.png", "abc_120304_a.b.png"},
        {"http://h/", "abc_120304_"},
        {"no-slash.gif", "abc_120304_no-slash.gif"},
        {"http://h/..", "abc_120304_.."},
        {"http://h/a%2F..%5Cb?c=d", "abc_120304_a_2F.._5C"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parser::ThumbnailFileName("abc", "120304", c.url), c.name) << c.url;
}

TEST(ObjectYoutubeListParser, SearchAddress) {
    // The search text has to come already encoded, as "a%20b" goes in unchanged. A slash at the
    // end of the server's address is not doubled.
    EXPECT_EQ(Parser::BuildSearchUrl("https://gdata.youtube.com", "a%20b"),
              "https://gdata.youtube.com/feeds/api/videos?q=a%20b"
              "&start-index=1&max-results=20&v=2&alt=jsonc");
    EXPECT_EQ(Parser::BuildSearchUrl("http://127.0.0.1:8080/", "Kavel"),
              "http://127.0.0.1:8080/feeds/api/videos?q=Kavel"
              "&start-index=1&max-results=20&v=2&alt=jsonc");
    for (const char* refused :
         {"", "gdata.youtube.com", "http://gdata.youtube.com", "ftp://h", "https://", "https://u@h",
          "https://h/path", "https://h:0", "https://h:65536", "https://h:8a",
          "http://127.0.0.1.example.com", "http://localhost:80", "file:///etc"})
        EXPECT_EQ(Parser::BuildSearchUrl(refused, "q"), "") << refused;
}

TEST(ObjectYoutubeListParser, CacheFolderKeepsLinksAndFolders) {
    kavel_test::TempDir root;
    const std::string folder = root / "cache";
    // Made when missing.
    EXPECT_TRUE(Parser::MakeCacheFolder(folder));
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    const std::string outside = root / "outside.txt";
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the next step.
    std::ofstream(outside) << "keep";
    std::ofstream(folder + "/a_1_hqdefault.jpg") << "x";
    std::ofstream(folder + "/.hidden") << "x";
    std::filesystem::create_directory(folder + "/sub");
    std::ofstream(folder + "/sub/inner") << "x";
    ASSERT_EQ(::symlink(outside.c_str(), (folder + "/link").c_str()), 0);
    // On a folder that already exists the same call empties it: plain files go, hidden ones too,
    // while subfolders with their contents and links stay. The link's target must still be there
    // as well.
    EXPECT_TRUE(Parser::MakeCacheFolder(folder));
    EXPECT_FALSE(std::filesystem::exists(folder + "/a_1_hqdefault.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/.hidden"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/sub/inner"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/link"));
    EXPECT_TRUE(std::filesystem::exists(outside));
    // A folder that links elsewhere is not emptied through the link; a file in the way fails.
    const std::string target = root / "target";
    std::filesystem::create_directory(target);
    std::ofstream(target + "/victim") << "x";
    ASSERT_EQ(::symlink(target.c_str(), (root / "linked").c_str()), 0);
    // The call fails instead of following the link, and the file behind it is left alone.
    EXPECT_FALSE(Parser::MakeCacheFolder(root / "linked"));
    EXPECT_TRUE(std::filesystem::exists(target + "/victim"));
    EXPECT_FALSE(Parser::MakeCacheFolder(outside));
}

}  // namespace
