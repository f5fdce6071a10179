// The web-video search thread against the local stand-in server: the request's query, what each
// thumbnail's answer makes of its record, the order of the results, the search lock and the
// loading dialog's end.

#include "Object/ObjectYoutubeListThread.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Common/LoadingAniDlg.h"
#include "Object/ObjectYoutubeItem.h"
#include "ObjectHttpServer.h"
#include "ThreadWake/ThreadWake.h"
#include "UpdateCheck.h"
#include "kavel_test/TempDir.h"

namespace {

using object_http_test::Answer;
using object_http_test::Server;

constexpr const char* kFeedPath = "/feeds/api/videos";

// The program's encoder while the test runs.
class ScopedEncoder {
public:
    // The encoder is set through a static function and so shared by all search threads. Clearing
    // it in the destructor keeps it from reaching tests that run later in the same process.
    ScopedEncoder() { CObjectYoutubeListThread::SetUrlEncoder(&UrlEncode); }
    ~ScopedEncoder() { CObjectYoutubeListThread::SetUrlEncoder(nullptr); }
    ScopedEncoder(const ScopedEncoder&) = delete;
    ScopedEncoder& operator=(const ScopedEncoder&) = delete;
};

// One feed entry as JSON. The strings are pasted in without escaping, so an id or address must
// hold no quote or backslash. An empty thumbnail leaves out the whole "thumbnail" object instead
// of writing an empty address.
QByteArray Item(const std::string& id, const std::string& thumbnail) {
    std::string text = R"({"id":")" + id + R"(","title":"Title )" + id +
                       R"(","uploader":"up","updated":"2013-05-06")";
    if (!thumbnail.empty()) text += R"(,"thumbnail":{"hqDefault":")" + thumbnail + R"("})";
    return QByteArray::fromStdString(text + "}");
}

// Wraps the items in the data/items envelope, with a comma before each one but the first. An empty
// list gives {"data":{"items":[]}}, a valid feed without results.
QByteArray Feed(const std::vector<QByteArray>& items) {
    QByteArray body = R"({"data":{"items":[)";
    for (size_t i = 0; i < items.size(); ++i) body += (i ? "," : "") + items[i];
    return body + "]}}";
}

// Reads in binary so that the \r\n inside the test picture is compared byte for byte. A file that
// cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Members are destroyed in reverse order: the results and the temporary folder go first, then the
// server, and the encoder is cleared last.
class YoutubeSearchTest : public ::testing::Test {
protected:
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_server.Port()); }
    std::string Thumb(const std::string& path) const { return Base() + path; }
    std::string Folder() const { return m_root / "ThumbnailYoutube_Cache"; }

    void Prepare(CObjectYoutubeListThread& thread, const QString& text) {
        thread.SetSearchText(text);
        thread.SetResultList(&m_results);
        thread.SetSearchBase(Base());
        thread.SetCacheFolder(Folder());
    }

    // Runs one whole search on a fresh thread and returns a copy of the results. The wait joins
    // the worker before the thread object goes out of scope. m_results is not cleared here, so a
    // second Run in one test shows whether the search itself emptied the list. The copy is made
    // under AppendLock, the lock searches hold.
    std::vector<CObjectYoutubeItem> Run(const QString& text) {
        CObjectYoutubeListThread thread;
        Prepare(thread, text);
        thread.start();
        thread.wait();
        std::lock_guard<std::mutex> hold(CObjectYoutubeListThread::AppendLock());
        return m_results;
    }

    static std::vector<std::string> Ids(const std::vector<CObjectYoutubeItem>& records) {
        std::vector<std::string> ids;
        for (const auto& r : records) ids.push_back(r.videoId);
        return ids;
    }

    // The directory iterator throws when the folder does not exist, so call this only after a
    // search that has made the folder.
    std::vector<std::string> CacheFiles() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Folder()))
            names.push_back(e.path().filename().string());
        return names;
    }

    ScopedEncoder m_encoder;
    Server m_server;
    kavel_test::TempDir m_root;
    std::vector<CObjectYoutubeItem> m_results;
};

// Each character in the text would damage an unencoded query: the space would end the address, "&"
// would start another parameter and "#" a fragment. The two UTF-8 bytes of the last letter, C3 A9,
// are encoded one by one.
TEST_F(YoutubeSearchTest, SendsTheTextAsOnePercentEncodedValue) {
    m_server.Script({{kFeedPath, Answer{200, Feed({})}}});
    EXPECT_TRUE(Run(QString::fromUtf8("a b&c#\xC3\xA9")).empty());
    const std::vector<QString> targets = m_server.Targets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_TRUE(targets[0].endsWith(QStringLiteral(
        "/feeds/api/videos?q=a%20b%26c%23%C3%A9&start-index=1&max-results=20&v=2&alt=jsonc")))
        << targets[0].toStdString();
}

TEST_F(YoutubeSearchTest, LongAndBlankTextsAreSentEncoded) {
    m_server.Script({{kFeedPath, Answer{200, Feed({Item("one", "")})}}});
    // 10,000 letters of two bytes each: a request line of 60,000 encoded bytes, which the search
    // sends whole (the stand-in refuses lines that long, which ends the search with nothing).
    QString text;
    for (int i = 0; i < 10000; ++i) text += QChar(0xE9);
    EXPECT_TRUE(Run(text).empty());
    for (const QString& target : m_server.Targets())
        EXPECT_EQ(target.count(QStringLiteral("%C3%A9")), 10000);
    // Blank text is neither trimmed nor skipped: three spaces go out as three %20. The check takes
    // the last target because the long search may have left one before it.
    Run(QStringLiteral("   "));
    const std::vector<QString> targets = m_server.Targets();
    ASSERT_FALSE(targets.empty());
    EXPECT_TRUE(targets.back().contains(QStringLiteral("?q=%20%20%20&start-index=1")))
        << targets.back().toStdString();
}

TEST_F(YoutubeSearchTest, EachThumbnailAnswerDecidesItsRecord) {
    // Eight signature bytes and thirteen of text make the 21. It is not a decodable picture, so
    // the search must store the bytes as they come.
    const QByteArray picture("\x89PNG\r\n\x1a\npicture bytes", 21);
    // Eight items, each with its own outcome. "/t/missing/hqdefault.jpg" has no entry here on
    // purpose, "big" answers with 3 << 20 = 3,145,728 bytes, and "moved" redirects to the good
    // picture. The "../../evil" item also names the good picture, so only its id can be the reason
    // to leave it out.
    m_server.Script({
        {kFeedPath,
         Answer{200,
                Feed({Item("good", Thumb("/t/good/hqdefault.jpg")), Item("none", ""),
                      Item("missing", Thumb("/t/missing/hqdefault.jpg")),
                      Item("local", "file:///etc/passwd"), Item("blank", "about:blank"),
                      Item("big", Thumb("/t/big/x.jpeg")), Item("moved", Thumb("/t/moved/default")),
                      Item("../../evil", Thumb("/t/good/hqdefault.jpg"))})}},
        {"/t/good/hqdefault.jpg", Answer{200, picture}},
        {"/t/big/x.jpeg", Answer{200, {}, {}, 0, 0, qint64(3) << 20}},
        {"/t/moved/default", Answer{302,
                                    {},
                                    {{QStringLiteral("Location"),
                                      QString::fromStdString(Thumb("/t/good/hqdefault.jpg"))}}}},
    });
    // Keyed by id because the results come in the order the downloads finish, which is not fixed
    // here.
    std::map<std::string, CObjectYoutubeItem> byId;
    for (const CObjectYoutubeItem& r : Run(QStringLiteral("cats"))) byId[r.videoId] = r;
    // No thumbnail, a local address or a blank one: left out; an answer other than 200, or one
    // too large: kept without a picture.
    ASSERT_EQ(byId.size(), 4u);
    ASSERT_TRUE(byId.count("good"));
    const std::string path = byId["good"].thumbnailPath;
    // rfind with position 0 only matches at the start, so this checks that the file lies directly
    // in the cache folder and that its name begins with the id and an underscore.
    EXPECT_EQ(path.rfind(Folder() + "/good_", 0), 0u) << path;
    // "_hqdefault.jpg" is 14 characters long. The size test comes first so that the subtraction
    // cannot wrap around for a short or empty path.
    EXPECT_TRUE(path.size() > 14 && path.substr(path.size() - 14) == "_hqdefault.jpg") << path;
    EXPECT_EQ(ReadFile(path), picture.toStdString());
    EXPECT_EQ(byId["good"].title, "Title good");
    for (const char* kept : {"missing", "big", "moved"}) {
        ASSERT_TRUE(byId.count(kept)) << kept;
        EXPECT_TRUE(byId[kept].thumbnailPath.empty()) << kept;
    }
    // Only the whole picture is in the folder: nothing of the one too large, no redirect taken.
    EXPECT_EQ(CacheFiles().size(), 1u);
    for (const QString& target : m_server.Targets()) {
        EXPECT_FALSE(target.contains(QStringLiteral("etc/passwd")));
        EXPECT_FALSE(target.contains(QStringLiteral("evil")));
    }
    // Three items could lead to this picture: "good" itself, the redirect of "moved" and
    // "../../evil". A count of one shows that the other two never asked for it.
    int goodFetches = 0;
    for (const QString& target : m_server.Targets())
        if (target.endsWith(QStringLiteral("/t/good/hqdefault.jpg"))) ++goodFetches;
    EXPECT_EQ(goodFetches, 1);
}

// The feed's order stays the same in both passes and only the slow thumbnail changes places. With
// the first one slow the result is second, first; with the second one slow it is first, second.
// Sorting by feed order would fail the first pass.
TEST_F(YoutubeSearchTest, ResultsFollowTheOrderTheDownloadsFinish) {
    const QByteArray slow(2000, 's');
    // Each case: the feed's order; the first item's thumbnail arrives slowly, or the second's.
    for (const bool firstSlow : {true, false}) {
        Answer slowAnswer{200, slow, {}, 500, 150};
        Answer fastAnswer{200, QByteArray("fast")};
        m_server.Script({
            {kFeedPath, Answer{200, Feed({Item("first", Thumb("/t/first/hqdefault.jpg")),
                                          Item("second", Thumb("/t/second/hqdefault.jpg"))})}},
            {"/t/first/hqdefault.jpg", firstSlow ? slowAnswer : fastAnswer},
            {"/t/second/hqdefault.jpg", firstSlow ? fastAnswer : slowAnswer},
        });
        const std::vector<std::string> expected = firstSlow
                                                      ? std::vector<std::string>{"second", "first"}
                                                      : std::vector<std::string>{"first", "second"};
        EXPECT_EQ(Ids(Run(QStringLiteral("order"))), expected) << firstSlow;
    }
}

TEST_F(YoutubeSearchTest, ANewSearchEmptiesTheCacheAndTheResults) {
    m_server.Script({{kFeedPath, Answer{200, Feed({Item("one", Thumb("/t/one/hqdefault.jpg"))})}},
                     {"/t/one/hqdefault.jpg", Answer{200, QByteArray("pic")}}});
    // Leaves one record and one cached file behind. Without them the checks for emptiness below
    // would prove nothing.
    ASSERT_EQ(Run(QStringLiteral("x")).size(), 1u);
    ASSERT_EQ(CacheFiles().size(), 1u);
    // A feed that is no JSON, then a server that answers an error.
    m_server.Script({{kFeedPath, Answer{200, QByteArray("<html>no</html>")}}});
    EXPECT_TRUE(Run(QStringLiteral("x")).empty());
    EXPECT_TRUE(CacheFiles().empty());
    // The body is a valid feed with one item, so an empty result can only come from the status
    // 500.
    m_server.Script({{kFeedPath, Answer{500, Feed({Item("one", "")})}}});
    EXPECT_TRUE(Run(QStringLiteral("x")).empty());
}

TEST_F(YoutubeSearchTest, ASecondSearchWaitsAtTheLock) {
    m_server.Script({{kFeedPath, Answer{200, Feed({Item("one", Thumb("/t/one/hqdefault.jpg"))})}},
                     {"/t/one/hqdefault.jpg", Answer{200, QByteArray(1000, 'p'), {}, 250, 100}}});
    // Guards events, which both search threads append to through their tracers. These three are
    // declared before the threads and captured by reference, so they must outlive both searches.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> events;
    auto tracer = [&](const char* name) {
        // The name is captured by value because the outer parameter is gone once tracer has
        // returned. The other captures refer to the test's own locals.
        return [&, name](bool held) {
            std::lock_guard<std::mutex> hold(lock);
            events.push_back(std::string(name) + (held ? " in" : " out"));
            changed.notify_all();
        };
    };
    // The second search gets its own list, so each search's result can be checked separately,
    // while both share the cache folder.
    std::vector<CObjectYoutubeItem> second;
    CObjectYoutubeListThread a;
    Prepare(a, QStringLiteral("a"));
    a.SetLockTrace(tracer("a"));
    CObjectYoutubeListThread b;
    b.SetSearchText(QStringLiteral("b"));
    b.SetResultList(&second);
    b.SetSearchBase(Base());
    b.SetCacheFolder(Folder());
    b.SetLockTrace(tracer("b"));
    a.start();
    {
        // Waits until "a in" is recorded, as otherwise the second search could take the lock
        // first. The predicate also covers a signal sent before the wait began. The inner scope
        // releases the mutex before a.wait(): the tracer needs it to record "a out", and holding
        // it would block both threads for good.
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return !events.empty(); });
    }
    // The first holds the lock and waits for its slow thumbnail while the second starts.
    b.start();
    a.wait();
    b.wait();
    EXPECT_EQ(events, (std::vector<std::string>{"a in", "a out", "b in", "b out"}));
    std::lock_guard<std::mutex> hold(CObjectYoutubeListThread::AppendLock());
    EXPECT_EQ(Ids(m_results), std::vector<std::string>{"one"});
    EXPECT_EQ(Ids(second), std::vector<std::string>{"one"});
}

TEST_F(YoutubeSearchTest, WithoutAResultListItOnlyEndsTheLoadingDialog) {
    m_server.Script({{kFeedPath, Answer{200, Feed({Item("one", "")})}}});
    CLoadingAniDlg loading;
    CObjectYoutubeListThread thread;
    // The worker's finish callback only wakes this object. The function given here then joins the
    // worker and ends the dialog, so the thread is done by the time DoModal returns. It is
    // declared after the dialog and the thread it refers to, and so destroyed before them.
    ControlCore::ThreadWake wake([&] {
        thread.wait();
        loading.End(CLoadingAniDlg::kEndMessage);
    });
    ASSERT_TRUE(wake.isValid());
    // SetResultList is left out on purpose. The search then sends no request and does not even
    // make the cache folder, yet it must still report its end, or DoModal would not return.
    thread.SetSearchText(QStringLiteral("x"));
    thread.SetSearchBase(Base());
    thread.SetCacheFolder(Folder());
    thread.SetOnFinished([&wake] { wake.Wake(); });
    thread.start();
    loading.Prepare();
    EXPECT_EQ(loading.DoModal(), 1);
    thread.wait();
    EXPECT_TRUE(m_server.Targets().empty());
    EXPECT_FALSE(std::filesystem::exists(Folder()));
}

TEST_F(YoutubeSearchTest, NoEncoderNoRequest) {
    // Takes back the encoder the fixture has just set. The fixture's destructor clears it once
    // more, which changes nothing, and the next test's fixture sets it again.
    CObjectYoutubeListThread::SetUrlEncoder(nullptr);
    m_server.Script({{kFeedPath, Answer{200, Feed({Item("one", "")})}}});
    EXPECT_TRUE(Run(QStringLiteral("x")).empty());
    EXPECT_TRUE(m_server.Targets().empty());
}

}  // namespace
