// The second sync service's engine against the stand-in of testing/secondsync/: sign-in and the
// connection's repairs, the listing, downloads, uploads and deletions, and the faults of a
// service that misbehaves.

#include "EvernoteSyncManager/EvernoteSyncEngine.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Md5/Md5.h"
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/SecondSyncService.h"
#include "kavel_test/TempDir.h"

namespace {

constexpr const char* kKey = "kavel_test_app";
constexpr const char* kSecret = "0123456789abcdef";
constexpr const char* kArchive = "application/kvx";

// Built on first use and kept until the process ends, so the tests share one server and one port.
// What a test sees of it depends on its own Set call: the tests count calls and requests as
// starting anew there.
kavel_test::SecondSyncService& SharedService() {
    static kavel_test::SecondSyncService service;
    return service;
}

// The body travels as hex so that any byte fits into JSON, and the hash is taken from the same
// body, so the two agree. The default file name carries its own quotes: guid r1 gives "r1.kvx"
// with the quote characters as part of the text.
Json::Value Resource(const std::string& guid, const std::string& mime,
                     const std::string& body = "archive", const std::string& fileName = "") {
    Json::Value r;
    r["guid"] = guid;
    r["mime"] = mime;
    r["hex"] = kavel_test::SecondSyncService::Hex(body);
    r["hash"] = Md5::ofText(body);
    r["fileName"] = fileName.empty() ? "\"" + guid + ".kvx\"" : fileName;
    return r;
}

// A deleted time of 0 leaves the member out altogether, so the note is set up as one that was
// never deleted.
Json::Value Note(const std::string& guid, const std::string& notebook,
                 std::vector<Json::Value> resources, int64_t updated = 1000, int64_t deleted = 0) {
    Json::Value n;
    n["guid"] = guid;
    n["notebook"] = notebook;
    n["updated"] = Json::Int64(updated);
    if (deleted) n["deleted"] = Json::Int64(deleted);
    n["resources"] = Json::Value(Json::arrayValue);
    for (Json::Value& r : resources) n["resources"].append(r);
    return n;
}

// The high number is what the client must send back as "after" in its next request: a first chunk
// with high 10 is followed by a request after 10.
Json::Value Chunk(int high, std::vector<std::string> notebooks, std::vector<Json::Value> notes) {
    Json::Value c;
    c["high"] = high;
    c["notebooks"] = Json::Value(Json::arrayValue);
    for (const std::string& g : notebooks) c["notebooks"].append(g);
    c["notes"] = Json::Value(Json::arrayValue);
    for (Json::Value& n : notes) c["notes"].append(n);
    return c;
}

// The two accounts sit on different shards, so a test can tell from the request path whose note
// store was opened: /edam/note/s1 for alice, /edam/note/s2 for bob.
Json::Value Control(std::vector<Json::Value> chunks = {}) {
    Json::Value c;
    c["users"]["alice"]["password"] = "secret";
    c["users"]["alice"]["shard"] = "s1";
    c["users"]["bob"]["password"] = "pw2";
    c["users"]["bob"]["shard"] = "s2";
    c["consumer_key"] = kKey;
    c["consumer_secret"] = kSecret;
    c["chunks"] = Json::Value(Json::arrayValue);
    for (Json::Value& ch : chunks) c["chunks"].append(ch);
    return c;
}

// The position counts requests from 1 since the set-up, whatever their kind. After a plain
// sign-in, which takes three requests, the first listing request is number 4.
Json::Value Fault(int at, const std::string& kind, int status = 0) {
    Json::Value f;
    f["at"] = at;
    f["kind"] = kind;
    if (status) f["status"] = status;
    return f;
}

// A connection's settings for the stand-in.
EvernoteSyncSettings SettingsFor(const kavel_test::SecondSyncService& service) {
    EvernoteSyncSettings s;
    s.host = service.host();
    s.consumerKey = kKey;
    s.consumerSecret = kSecret;
    s.caFile = service.caFile();
    // Longer than any healthy reply needs, yet shorter than the 30 seconds of a stall, so a test
    // that expects a quicker end has to show what caused it.
    s.receiveTimeoutMs = 20000;
    return s;
}

class EngineTest : public ::testing::Test {
protected:
    // A failed assertion in SetUp keeps the test's body from running, so no test goes on without a
    // listening service.
    void SetUp() override { ASSERT_GT(service.port(), 0); }

    // Each call makes a new connection as well as a new engine, so in a loop over cases no token
    // or open socket carries over from the case before.
    void Start(Json::Value control, EvernoteSyncSettings settings) {
        service.Set(std::move(control));
        connection = std::make_shared<EvernoteSyncConnection>(settings);
        engine = std::make_unique<EvernoteSyncEngine>(connection);
    }
    void Start(Json::Value control = Control()) { Start(std::move(control), SettingsFor(service)); }

    // Fills the metadata as the manager does for a note "Trip notes.kvx".
    void FillMetadata() {
        engine->clearMetadata();
        NoteMetadata& m = engine->metadata;
        m.TemplateType = "3";
        m.FileSize = "1024";
        m.HasVoiceRecord = "false";
        m.IsLocked = "false";
        m.InnerNoteCount = "0";
        m.FolderPath = "\"Work\"";
        m.HasFavorites = "true";
        m.CoverType = "10";
        m.name = "\"Trip notes.kvx\"";
        m.path = "\"Work/Trip notes.kvx\"";
        m.ModifiedTime = "1700000000";
        m.IsFolder = "false";
        m.HasTag = "false";
    }
    // The stream is a temporary, so the file is written and closed before the path is returned.
    // Binary mode keeps the bytes as given, which the hashes and sizes compared later depend on.
    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Signs in and lists one notebook "nb1" holding nothing.
    void SignedIn(Json::Value control = Control({Chunk(0, {"nb1"}, {})})) {
        Start(std::move(control));
        ASSERT_TRUE(engine->signIn("alice", "secret")) << engine->errorMessage();
        // The listing has to come before an upload: created notes are expected in nb1, the
        // notebook that this chunk names.
        ASSERT_TRUE(engine->listAllNotes()) << engine->errorMessage();
    }

    kavel_test::SecondSyncService& service = SharedService();
    kavel_test::TempDir dir;
    // The fixture holds the connection beside the engine, so a test can replace the engine while
    // the connection and its authentication live on.
    std::shared_ptr<EvernoteSyncConnection> connection;
    std::unique_ptr<EvernoteSyncEngine> engine;
};

TEST_F(EngineTest, SignInBuildsBothSidesAndChecksTheVersion) {
    Start();
    ASSERT_TRUE(engine->signIn("alice", "secret")) << engine->errorMessage();
    EXPECT_EQ(engine->serverTime(), 1700000000000);
    EXPECT_EQ(engine->serverFullSyncTime(), 1600000000000);
    const auto version = service.Calls("checkVersion");
    ASSERT_EQ(version.size(), 1u);
    EXPECT_EQ(version[0]["client"].asString(), "testEvernote");
    EXPECT_EQ(version[0]["major"].asInt(), 1);
    EXPECT_EQ(version[0]["minor"].asInt(), 24);
    const auto state = service.Calls("getSyncState");
    ASSERT_EQ(state.size(), 1u);
    // The shard comes from alice's account in the set-up and reaches the path through the sign-in.
    EXPECT_EQ(state[0]["path"].asString(), "/edam/note/s1");
    EXPECT_EQ(service.Calls("authenticate")[0]["key_ok"].asBool(), true);
}

TEST_F(EngineTest, SignInFailures) {
    struct Case {
        const char* name;
        std::string user, password;
        bool versionOk;
        bool configured;
        // A kind of -1 is a mark of this table only: it means that the sign-in fails but records
        // no error, so kind and code are both expected to be 0.
        int kind;
        std::string message;
    } cases[] = {
        {"wrong password", "alice", "nope", true, true, 0, "password"},
        {"unknown user", "carol", "secret", true, true, 0, "password"},
        {"version refused", "alice", "secret", false, true, -1, ""},
        {"not configured", "alice", "secret", true, false, 1, "not configured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value control = Control();
        control["version_ok"] = c.versionOk;
        EvernoteSyncSettings settings = SettingsFor(service);
        // An empty host text fails splitHost: there is no colon, and the empty host makes it
        // return false, so the connection keeps no host to reach.
        if (!c.configured) settings.host.clear();
        Start(control, settings);
        EXPECT_FALSE(engine->signIn(c.user, c.password));
        if (c.kind < 0) {
            EXPECT_EQ(engine->errorKind(), 0);
            EXPECT_EQ(engine->errorCode(), 0);
        } else {
            EXPECT_EQ(engine->errorKind(), c.kind);
            EXPECT_EQ(engine->errorMessage(), c.message);
        }
    }
}

// The host is good here and only the key is missing. The empty call list shows that the check
// comes before any request, so neither name nor password leaves the client.
TEST_F(EngineTest, NoConsumerKeyIsNotConfigured) {
    EvernoteSyncSettings settings = SettingsFor(service);
    settings.consumerKey.clear();
    Start(Control(), settings);
    EXPECT_FALSE(engine->signIn("alice", "secret"));
    EXPECT_EQ(engine->errorMessage(), "not configured");
    EXPECT_TRUE(service.Calls().empty());
}

// What one listed archive should look like; the file name and the hash are derived from the
// resource guid and the default body in the loop below.
struct Entry {
    std::string note, resource;
    int64_t updated, deleted;
    // The place of the note within its own chunk, counted over all of the chunk's notes. A note
    // behind an image-only one gets 1, and two archives of one note share the same index.
    int chunkIndex;
};

// An archive is listed when its MIME type is exactly application/kvx and its note is in the first
// notebook named by the first chunk that names any. Entries are made per resource, not per note,
// and a resource seen again takes over the newer times and index while keeping its place in the
// list.
TEST_F(EngineTest, ListingCases) {
    const std::string png = "image/png";
    struct Case {
        const char* name;
        std::vector<Json::Value> chunks;
        std::vector<Entry> expected;
    } cases[] = {
        {"empty account: one chunk", {Chunk(0, {"nb1"}, {})}, {}},
        {"image-only note", {Chunk(0, {"nb1"}, {Note("n1", "nb1", {Resource("r1", png)})})}, {}},
        {"other letter case",
         {Chunk(0, {"nb1"}, {Note("n1", "nb1", {Resource("r1", "Application/KVX")})})},
         {}},
        {"MIME parameters",
         {Chunk(0, {"nb1"}, {Note("n1", "nb1", {Resource("r1", "application/kvx; v=1")})})},
         {}},
        {"no resources", {Chunk(0, {"nb1"}, {Note("n1", "nb1", {})})}, {}},
        {"another notebook",
         {Chunk(0, {"nb1", "nb2"}, {Note("n1", "nb2", {Resource("r1", kArchive)})})},
         {}},
        {"archive after an image",
         {Chunk(0, {"nb1"},
                {Note("n0", "nb1", {Resource("r0", png)}),
                 Note("n1", "nb1", {Resource("i1", png), Resource("r1", kArchive)}, 5000)})},
         {{"n1", "r1", 5000, 0, 1}}},
        {"two archive resources: two entries",
         {Chunk(0, {"nb1"},
                {Note("n1", "nb1", {Resource("r1", kArchive), Resource("r2", kArchive)})})},
         {{"n1", "r1", 1000, 0, 0}, {"n1", "r2", 1000, 0, 0}}},
        {"a deleted time is listed",
         {Chunk(0, {"nb1"}, {Note("n1", "nb1", {Resource("r1", kArchive)}, 1000, 777)})},
         {{"n1", "r1", 1000, 777, 0}}},
        {"seen twice: updated in place",
         {Chunk(10, {"nb1"}, {Note("n1", "nb1", {Resource("r1", kArchive)}, 1000)}),
          Chunk(20, {"nb1"},
                {Note("n2", "nb1", {Resource("r2", kArchive)}, 2000),
                 Note("n1", "nb1", {Resource("r1", kArchive)}, 3000, 9)})},
         {{"n1", "r1", 3000, 9, 1}, {"n2", "r2", 2000, 0, 0}}},
        {"a later chunk without notebooks keeps the first one's",
         {Chunk(10, {"nb1"}, {Note("n1", "nb1", {Resource("r1", kArchive)})}),
          Chunk(20, {},
                {Note("n2", "nb1", {Resource("r2", kArchive)}),
                 Note("n3", "nb9", {Resource("r3", kArchive)})})},
         {{"n1", "r1", 1000, 0, 0}, {"n2", "r2", 1000, 0, 0}}},
        {"a first chunk without notebooks lists nothing of it",
         {Chunk(10, {}, {Note("n1", "nb1", {Resource("r1", kArchive)})}),
          Chunk(20, {"nb1"}, {Note("n2", "nb1", {Resource("r2", kArchive)})})},
         {{"n2", "r2", 1000, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(Control(c.chunks));
        ASSERT_TRUE(engine->signIn("alice", "secret")) << engine->errorMessage();
        ASSERT_TRUE(engine->listAllNotes()) << engine->errorMessage();
        const auto& listed = engine->listedNotes();
        // The sizes must match before the loop, which indexes both lists by the same number.
        ASSERT_EQ(listed.size(), c.expected.size());
        for (size_t i = 0; i < listed.size(); ++i) {
            EXPECT_EQ(listed[i].noteGuid, c.expected[i].note);
            EXPECT_EQ(listed[i].resourceGuid, c.expected[i].resource);
            // The quotes that Resource puts around the name are kept by the listing.
            EXPECT_EQ(listed[i].fileName, "\"" + c.expected[i].resource + ".kvx\"");
            EXPECT_EQ(listed[i].bodyHash, Md5::ofText("archive"));
            EXPECT_EQ(listed[i].updated, c.expected[i].updated);
            EXPECT_EQ(listed[i].deleted, c.expected[i].deleted);
            EXPECT_EQ(listed[i].chunkIndex, c.expected[i].chunkIndex);
        }
        const auto asked = service.Calls("getSyncChunk");
        ASSERT_EQ(asked.size(), c.chunks.size());
        // Follows the chain of requests: the first asks after 0, and each later one after the high
        // of the chunk before. With highs 10 and 20 the requests ask after 0 and then 10, and no
        // third one is sent.
        int after = 0;
        for (size_t i = 0; i < asked.size(); ++i) {
            EXPECT_EQ(asked[i]["after"].asInt(), after);
            EXPECT_EQ(asked[i]["max"].asInt(), 255);
            EXPECT_TRUE(asked[i]["full"].asBool());
            after = c.chunks[i]["high"].asInt();
        }
    }
}

// The second pass meets the same resource again, and the entry must not be doubled. The indexes
// used for downloads refer to this list, so a second copy would shift them.
TEST_F(EngineTest, ListingTwiceAfterOneSignInAddsNothingTwice) {
    Start(Control({Chunk(0, {"nb1"}, {Note("n1", "nb1", {Resource("r1", kArchive)})})}));
    ASSERT_TRUE(engine->signIn("alice", "secret"));
    ASSERT_TRUE(engine->listAllNotes());
    ASSERT_TRUE(engine->listAllNotes());
    EXPECT_EQ(engine->listedNotes().size(), 1u);
}

// Checks that the order of the list holds across chunk borders, from n0 to n599, with no note lost
// or doubled where one chunk ends and the next begins.
TEST_F(EngineTest, SixHundredNotesOverThreeChunks) {
    std::vector<Json::Value> chunks;
    for (int c = 0; c < 3; ++c) {
        std::vector<Json::Value> notes;
        for (int i = 0; i < 200; ++i) {
            // Numbers run on over the chunks: chunk 1 holds n200 to n399, as 1 * 200 + 0 is 200
            // and 1 * 200 + 199 is 399.
            const std::string id = std::to_string(c * 200 + i);
            notes.push_back(Note("n" + id, "nb1", {Resource("r" + id, kArchive)}));
        }
        // The highs are 200, 400 and, for the last chunk, 0.
        chunks.push_back(Chunk(c < 2 ? 200 * (c + 1) : 0, {"nb1"}, notes));
    }
    Json::Value control = Control(chunks);
    control["update_count"] = 600;
    Start(control);
    ASSERT_TRUE(engine->signIn("alice", "secret"));
    ASSERT_TRUE(engine->listAllNotes()) << engine->errorMessage();
    ASSERT_EQ(engine->listedNotes().size(), 600u);
    for (size_t i = 0; i < 600; ++i)
        EXPECT_EQ(engine->listedNotes()[i].noteGuid, "n" + std::to_string(i));
}

// A service that answers a request after 10 with a high of 10 or 5 would keep a listing going
// round for good. The listing fails at the second chunk instead, and what the first chunk gave
// stays listed.
TEST_F(EngineTest, ChunksThatDoNotAdvanceEndTheListing) {
    struct Case {
        const char* name;
        int secondAfter, secondHigh;
    } cases[] = {{"repeats", 10, 10}, {"goes back", 10, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value second = Chunk(c.secondHigh, {"nb1"}, {});
        second["after"] = c.secondAfter;
        Json::Value control =
            Control({Chunk(10, {"nb1"}, {Note("n1", "nb1", {Resource("r1", kArchive)})}), second});
        // The count of 50 is above both highs, so neither chunk brings the listing up to it.
        control["update_count"] = 50;
        Start(control);
        ASSERT_TRUE(engine->signIn("alice", "secret"));
        EXPECT_FALSE(engine->listAllNotes());
        EXPECT_EQ(engine->errorMessage(), "the sync chunks do not advance");
        EXPECT_EQ(engine->listedNotes().size(), 1u);
        EXPECT_EQ(service.Calls("getSyncChunk").size(), 2u);
    }
}

// A stop is no error: the listing returns false with the code still 0, and no chunk is asked for.
TEST_F(EngineTest, StopBeforeTheListingAsksNothing) {
    Start(Control({Chunk(0, {"nb1"}, {Note("n1", "nb1", {Resource("r1", kArchive)})})}));
    ASSERT_TRUE(engine->signIn("alice", "secret"));
    engine->requestStop();
    EXPECT_FALSE(engine->listAllNotes());
    EXPECT_TRUE(service.Calls("getSyncChunk").empty());
    EXPECT_EQ(engine->errorCode(), 0);
    EXPECT_TRUE(engine->listedNotes().empty());
}

// The second sign-in does not authenticate again. It asks getUser whether the token still holds,
// once, and then reads the sync state anew, which makes two getSyncState calls against one
// authenticate.
TEST_F(EngineTest, ASecondEngineReusesTheConnection) {
    Start();
    ASSERT_TRUE(engine->signIn("alice", "secret"));
    engine = std::make_unique<EvernoteSyncEngine>(connection);
    ASSERT_TRUE(engine->signIn("alice", "secret"));
    EXPECT_EQ(service.Calls("authenticate").size(), 1u);
    EXPECT_EQ(service.Calls("getUser").size(), 1u);
    EXPECT_EQ(service.Calls("getSyncState").size(), 2u);
}

TEST_F(EngineTest, AnotherUserAuthenticatesAgainAndReopensTheNoteStore) {
    Start();
    ASSERT_TRUE(engine->signIn("alice", "secret"));
    engine = std::make_unique<EvernoteSyncEngine>(connection);
    ASSERT_TRUE(engine->signIn("bob", "pw2")) << engine->errorMessage();
    const auto auth = service.Calls("authenticate");
    ASSERT_EQ(auth.size(), 2u);
    EXPECT_EQ(auth[1]["user"].asString(), "bob");
    const auto state = service.Calls("getSyncState");
    ASSERT_EQ(state.size(), 2u);
    EXPECT_EQ(state[1]["path"].asString(), "/edam/note/s2");
    EXPECT_EQ(state[1]["token"].asString(), "T2");
}

// The service accepts "Alice" for the account alice, but the name it knows differs from the one
// signed in with, so the token is never taken as belonging to this user. The sign-in authenticates
// once and each ensureConnected asks getUser and authenticates again: three authentications and
// two getUser calls.
TEST_F(EngineTest, AUserNameInOtherLetterCaseAuthenticatesAgainEveryTime) {
    Start();
    ASSERT_TRUE(engine->signIn("Alice", "secret")) << engine->errorMessage();
    ASSERT_TRUE(engine->ensureConnected());
    ASSERT_TRUE(engine->ensureConnected());
    EXPECT_EQ(service.Calls("authenticate").size(), 3u);
    EXPECT_EQ(service.Calls("getUser").size(), 2u);
    // Each new authentication opens the note store side anew.
    ASSERT_TRUE(engine->ensureNoteStore());
    // The third authentication gave T3; an earlier token here would mean that the note store was
    // still using an old sign-in.
    EXPECT_EQ(service.Calls("getSyncState").back()["token"].asString(), "T3");
}

// After a forced stop the old token is not even tried: getUser is never called, and the new engine
// authenticates at once on the same connection object.
TEST_F(EngineTest, AfterForceStopTheNextSignInRebuilds) {
    Start();
    ASSERT_TRUE(engine->signIn("alice", "secret"));
    engine->forceStop();
    engine = std::make_unique<EvernoteSyncEngine>(connection);
    ASSERT_TRUE(engine->signIn("alice", "secret")) << engine->errorMessage();
    EXPECT_EQ(service.Calls("authenticate").size(), 2u);
    EXPECT_TRUE(service.Calls("getUser").empty());
}

// An error met and repaired on the way stays recorded, so a successful sign-in can leave a message
// and a code behind. Callers have to go by the return value and not by the error state.
TEST_F(EngineTest, ExpiredAuthenticationAtGetUserAuthenticatesAgain) {
    Json::Value control = Control();
    control["expire_after"] = 1;  // the first getSyncState; getUser then finds it expired
    Start(control);
    ASSERT_TRUE(engine->signIn("alice", "secret"));
    engine = std::make_unique<EvernoteSyncEngine>(connection);
    ASSERT_TRUE(engine->signIn("alice", "secret")) << engine->errorMessage();
    EXPECT_EQ(engine->errorMessage(), "authenticationToken");
    // An expired token gives code 9; a token that the service does not know gives 8, as in
    // AVanishedResourceIsFalseAndKeepsTheErrorState.
    EXPECT_EQ(engine->errorCode(), 9);
    EXPECT_EQ(engine->errorKind(), 0);
    EXPECT_EQ(service.Calls("authenticate").size(), 2u);
    const auto state = service.Calls("getSyncState");
    ASSERT_EQ(state.size(), 2u);
    EXPECT_EQ(state[1]["token"].asString(), "T2");
}

// Downloads name a note by its index in the listing: 0 is n1 and 1 is n2.
TEST_F(EngineTest, DownloadsOfAListedNote) {
    Json::Value control =
        Control({Chunk(0, {"nb1"},
                       {Note("n1", "nb1", {Resource("r1", kArchive, "the archive")}),
                        Note("n2", "nb1", {Resource("r2", kArchive)})})});
    // Only n1 gets application data, so n2 serves below as a listed note without any.
    control["app_data"]["n1"] = "{\"name\":\"a.kvx\"}";
    SignedIn(control);
    std::string value, data;
    ASSERT_TRUE(engine->getNoteMetadata(0, value)) << engine->errorMessage();
    EXPECT_EQ(value, "{\"name\":\"a.kvx\"}");
    EXPECT_EQ(service.Calls("getNoteApplicationDataEntry")[0]["key"].asString(), "velmora.kavel");
    ASSERT_TRUE(engine->getResourceData(0, data));
    EXPECT_EQ(data, "the archive");

    EXPECT_FALSE(engine->getNoteMetadata(1, value));
    EXPECT_EQ(engine->errorMessage(), "Not found ExtraData");
    // Two entries are listed, so index 2 is one past the end and must give false.
    EXPECT_FALSE(engine->getResourceData(2, data));
}

TEST_F(EngineTest, AVanishedResourceIsFalseAndKeepsTheErrorState) {
    SignedIn(Control({Chunk(0, {"nb1"}, {Note("n1", "nb1", {Resource("r1", kArchive)})})}));
    // Puts a known error in place first, so that the checks at the end can tell which later step
    // replaced it.
    engine->recordError("earlier", 5, 0);
    // The service forgets the note (a new set-up keeps the connection's token unknown: sign in).
    Json::Value control = Control({Chunk(0, {"nb1"}, {})});
    // The connection keeps its old token and the engine its old list, so entry 0 still points to
    // r1, which the service no longer has.
    service.Set(control);
    std::string data;
    EXPECT_FALSE(engine->getResourceData(0, data));
    // The repair of the unknown token records it; the missing resource records nothing more.
    EXPECT_EQ(service.Calls("getResourceData").size(), 1u);
    EXPECT_EQ(engine->errorMessage(), "authenticationToken");
    EXPECT_EQ(engine->errorCode(), 8);
}

// The cap counts the resource's own bytes: 1000 pass and 1001 are refused. The connection's
// message size is 1000 + 1048576 = 1049576 bytes here, so one byte more is far below it and that
// size cannot be what refuses the second download.
TEST_F(EngineTest, TheResourceCapHoldsToTheByte) {
    const std::string body(1000, 'k');
    EvernoteSyncSettings settings = SettingsFor(service);
    settings.resourceCap = 1000;
    Start(Control({Chunk(0, {"nb1"},
                         {Note("n1", "nb1", {Resource("r1", kArchive, body)}),
                          Note("n2", "nb1", {Resource("r2", kArchive, body + "k")})})}),
          settings);
    ASSERT_TRUE(engine->signIn("alice", "secret"));
    ASSERT_TRUE(engine->listAllNotes());
    std::string data;
    ASSERT_TRUE(engine->getResourceData(0, data)) << engine->errorMessage();
    EXPECT_EQ(data, body);
    EXPECT_FALSE(engine->getResourceData(1, data));
    EXPECT_EQ(engine->errorKind(), 1);
}

TEST_F(EngineTest, DeleteNote) {
    SignedIn(Control({Chunk(0, {"nb1"}, {Note("n1", "nb1", {Resource("r1", kArchive)})})}));
    // The call is made by guid, not by an index into the listing as for downloads.
    EXPECT_TRUE(engine->deleteNote("n1"));
    EXPECT_EQ(service.State()["deleted"][0].asString(), "n1");
    // Gone already: counts as deleted.
    EXPECT_TRUE(engine->deleteNote("n1"));
    EXPECT_TRUE(engine->deleteNote("never-there"));
}

// Faults of the service at a call of the listing: false, kind 1, and the next sign-in works.
TEST_F(EngineTest, FaultsAtTheListing) {
    struct Case {
        const char* kind;
        int status;
    } cases[] = {{"garbage", 0},  {"drop", 0},      {"half", 0},   {"status", 500},
                 {"status", 302}, {"huge_list", 0}, {"nested", 0}, {"huge_string", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.status));
        Json::Value control =
            Control({Chunk(0, {"nb1"}, {Note("n1", "nb1", {Resource("r1", kArchive)})})});
        // Requests: authenticate, checkVersion, getSyncState, then getSyncChunk.
        control["faults"].append(Fault(4, c.kind, c.status));
        Start(control);
        ASSERT_TRUE(engine->signIn("alice", "secret"));
        {
            // The block ends the measurement before the next sign-in, so that only the faulty
            // reply counts.
            kavel_test::LargestAllocation largest;
            EXPECT_FALSE(engine->listAllNotes());
            // The bound is 20 MiB, a little above the 16 MiB at which replies and strings are
            // held. A client that reserved memory by the length a reply claims would go past it.
            EXPECT_LT(largest.Bytes(), size_t(20) << 20);
        }
        EXPECT_EQ(engine->errorKind(), 1);
        EXPECT_FALSE(engine->errorMessage().empty());
        // The fault is tied to one request number and later requests have other numbers, so the
        // same engine must recover here without a new connection object.
        EXPECT_TRUE(engine->signIn("alice", "secret")) << engine->errorMessage();
        EXPECT_TRUE(engine->listAllNotes()) << engine->errorMessage();
        EXPECT_EQ(engine->listedNotes().size(), 1u);
    }
}

// A download may be far larger than other replies, so its limits are checked on their own: a false
// length must fail there too, without the memory being reserved first.
TEST_F(EngineTest, ATwoGigabyteClaimIsRefusedWithinTheBound) {
    Json::Value control =
        Control({Chunk(0, {"nb1"}, {Note("n1", "nb1", {Resource("r1", kArchive)})})});
    // authenticate, checkVersion, getSyncState, getSyncChunk; then getUser, getSyncState and
    // the download.
    control["faults"].append(Fault(7, "huge_string"));
    control["faults"].append(Fault(10, "huge_string"));
    Start(control);
    ASSERT_TRUE(engine->signIn("alice", "secret"));
    ASSERT_TRUE(engine->listAllNotes());
    std::string data;
    {
        kavel_test::LargestAllocation largest;
        EXPECT_FALSE(engine->getResourceData(0, data));
        EXPECT_LT(largest.Bytes(), size_t(20) << 20);
    }
    EXPECT_EQ(engine->errorKind(), 1);
    {
        kavel_test::LargestAllocation largest;
        // The second fault, at request 10, falls within this call. It shows that a metadata reply
        // is bounded in the same way after the download's failure has been repaired.
        EXPECT_FALSE(engine->getNoteMetadata(0, data));
        EXPECT_LT(largest.Bytes(), size_t(20) << 20);
    }
    EXPECT_EQ(engine->errorKind(), 1);
}

// The stall hits the first request, the authentication. It would last 30 seconds and the time-out
// is 300 milliseconds, so an end within 10 seconds can only come from the time-out, with room left
// for a slow machine.
TEST_F(EngineTest, AStalledReplyFailsAfterTheReceiveTimeOut) {
    Json::Value control = Control();
    Json::Value stall = Fault(1, "stall");
    stall["seconds"] = 30;
    control["faults"].append(stall);
    EvernoteSyncSettings settings = SettingsFor(service);
    settings.receiveTimeoutMs = 300;
    Start(control, settings);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(engine->signIn("alice", "secret"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(engine->errorKind(), 1);
}

// Separates the two checks made on a certificate. For "othername" the right CA is given, so only
// the host name can fail; for "otherca" the CA itself is the wrong one. The messages differ, which
// shows that each case fails for its own reason.
TEST_F(EngineTest, OtherNamesAndOtherCAsAreRefused) {
    struct Case {
        const char* cert;
        const char* message;
    } cases[] = {{"othername", "cannot authorize peer"}, {"otherca", "certificate verify failed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cert);
        kavel_test::SecondSyncService other(c.cert);
        ASSERT_GT(other.port(), 0);
        other.Set(Control());
        EvernoteSyncSettings settings = SettingsFor(other);
        // The CA of the shared service, which did not sign the other's certificate or signed
        // it for another name.
        settings.caFile = c.cert == std::string("othername") ? other.caFile() : service.caFile();
        connection = std::make_shared<EvernoteSyncConnection>(settings);
        engine = std::make_unique<EvernoteSyncEngine>(connection);
        EXPECT_FALSE(engine->signIn("alice", "secret"));
        EXPECT_EQ(engine->errorKind(), 1);
        EXPECT_NE(engine->errorMessage().find(c.message), std::string::npos)
            << engine->errorMessage();
        // The refusal comes during the TLS handshake, before any request, so the service never
        // receives the password.
        EXPECT_TRUE(other.Calls().empty());
    }
}

// A CA file that cannot be read must fail the sign-in rather than let it go on without that CA.
TEST_F(EngineTest, AMissingCaFileFails) {
    EvernoteSyncSettings settings = SettingsFor(service);
    settings.caFile = dir / "none.pem";
    Start(Control(), settings);
    EXPECT_FALSE(engine->signIn("alice", "secret"));
    EXPECT_EQ(engine->errorKind(), 1);
}

// The stalled reply would take 30 seconds and the receive time-out is 20, so an end within one
// second of the stop can only be the work of forceStop. Its byte on the interrupt pair wakes the
// socket's blocked read.
TEST_F(EngineTest, ForceStopEndsABlockedCallAtOnce) {
    Json::Value control = Control({Chunk(0, {"nb1"}, {})});
    Json::Value stall = Fault(4, "stall");
    stall["seconds"] = 30;
    control["faults"].append(stall);
    Start(control);
    ASSERT_TRUE(engine->signIn("alice", "secret"));
    std::chrono::steady_clock::time_point stopped;
    std::thread stopper([&] {
        // Waits until the listing's request has reached the service. An earlier stop would come
        // before the call blocks and would test something else.
        ASSERT_TRUE(service.WaitForRequests(4));
        stopped = std::chrono::steady_clock::now();
        engine->forceStop();
    });
    EXPECT_FALSE(engine->listAllNotes());
    const auto ended = std::chrono::steady_clock::now();
    // The join has to come before `stopped` is read, as the other thread writes it.
    stopper.join();
    EXPECT_LT(ended - stopped, std::chrono::seconds(1));
    EXPECT_EQ(engine->errorKind(), 1);
    // A forced stop ends the call but not the engine: the next sign-in works on the same one.
    EXPECT_TRUE(engine->signIn("alice", "secret")) << engine->errorMessage();
}

// Uploads.

struct Sent {
    Json::Value note;
    std::string appData;
};

// Follows an upload from the files to the requests: createNote carries the archive, the images and
// the content that refers to them, and a second call then stores the metadata under the
// application's key.
TEST_F(EngineTest, CreateNoteCases) {
    struct Case {
        const char* name;
        std::string archive;
        std::vector<std::string> images;
    } cases[] = {
        {"no images", "the archive", {}},
        {"three images in order", "the archive", {"page one", "page two", "page three"}},
        {"an empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case sets the service up anew, so its call list holds this case's requests only
        // and the note it creates is note1 again.
        SignedIn();
        FillMetadata();
        std::vector<std::string> paths;
        for (size_t i = 0; i < c.images.size(); ++i)
            paths.push_back(File("p" + std::to_string(i) + ".png", c.images[i]));
        ASSERT_TRUE(engine->createNote(File("a.kvx", c.archive), paths)) << engine->errorMessage();
        const auto created = service.Calls("createNote");
        ASSERT_EQ(created.size(), 1u);
        const Json::Value& note = created[0]["note"];
        // A new note is sent without a guid, as the service gives it one.
        EXPECT_TRUE(note["guid"].isNull());
        // The title comes from the metadata's name and not from the file a.kvx: the quotes and the
        // .kvx ending are taken off "Trip notes.kvx".
        EXPECT_EQ(note["title"].asString(), "Trip notes");
        EXPECT_EQ(note["notebook"].asString(), "nb1");
        EXPECT_EQ(note["source"].asString(), "desktop.window");
        EXPECT_EQ(note["contentClass"].asString(), "velmora.kavel");
        // The key is announced in the note itself, while its value goes in the separate call
        // checked further down. The map sent along is present but empty.
        EXPECT_EQ(note["keysOnly"].size(), 1u);
        EXPECT_EQ(note["keysOnly"][0].asString(), "velmora.kavel");
        EXPECT_TRUE(note["fullMap"].isObject());
        EXPECT_EQ(note["fullMap"].size(), 0u);
        // The archive is resource 0 and the images follow in the order given, which is why the
        // checks below choose the MIME type by i == 0.
        std::vector<std::string> bodies{c.archive};
        bodies.insert(bodies.end(), c.images.begin(), c.images.end());
        ASSERT_EQ(note["resources"].size(), bodies.size());
        // The content is compared as a whole. It has one en-media element per resource in the same
        // order, and its hash is what ties an element to its resource, so a wrong hash would leave
        // the note pointing at nothing.
        std::string enml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE en-note SYSTEM "
            "\"http://xml.evernote.com/pub/enml2.dtd\"><en-note style=\"word-wrap: break-word; "
            "-webkit-nbsp-mode: space; -webkit-line-break: after-white-space;\"><div></div>";
        for (size_t i = 0; i < bodies.size(); ++i) {
            const Json::Value& r = note["resources"][Json::ArrayIndex(i)];
            EXPECT_EQ(r["mime"].asString(), i == 0 ? "application/kvx" : "image/png");
            EXPECT_EQ(kavel_test::SecondSyncService::Unhex(r["hex"].asString()), bodies[i]);
            EXPECT_EQ(r["size"].asInt(), int(bodies[i].size()));
            EXPECT_EQ(r["hash"].asString(), Md5::ofText(bodies[i]));
            // The images carry the archive's name too, with its quotes, and not the names of their
            // own files.
            EXPECT_EQ(r["fileName"].asString(), "\"Trip notes.kvx\"");
            EXPECT_EQ(r["width"].asInt(), 0);
            EXPECT_EQ(r["height"].asInt(), 0);
            EXPECT_EQ(r["timestamp"].asInt(), 0);
            EXPECT_FALSE(r["attachment"].asBool());
            EXPECT_TRUE(r["attachment"].isBool());
            EXPECT_TRUE(r["guid"].isNull());
            enml += std::string("<en-media type=\"") + (i == 0 ? "application/kvx" : "image/png") +
                    "\" hash=\"" + Md5::ofText(bodies[i]) + "\"/>";
        }
        enml += "</en-note>";
        EXPECT_EQ(note["content"].asString(), enml);
        const auto set = service.Calls("setNoteApplicationDataEntry");
        ASSERT_EQ(set.size(), 1u);
        EXPECT_EQ(set[0]["key"].asString(), "velmora.kavel");
        // The values appear exactly as FillMetadata set them, in a fixed order and without spaces,
        // so numbers stay numbers and only the quoted values are JSON strings.
        EXPECT_EQ(set[0]["value"].asString(),
                  "{\"TemplateType\":3,\"FileSize\":1024,\"HasVoiceRecord\":false,\"IsLocked\":"
                  "false,\"InnerNoteCount\":0,\"FolderPath\":\"Work\",\"HasFavorites\":true,"
                  "\"CoverType\":10,\"name\":\"Trip notes.kvx\",\"path\":\"Work/Trip "
                  "notes.kvx\",\"ModifiedTime\":1700000000,\"IsFolder\":false,\"HasTag\":false}");
        const Json::Value stored = service.State()["notes"]["note1"];
        EXPECT_EQ(engine->lastResult().noteGuid, "note1");
        // The archive's resource is the one reported, as it is the first in the note.
        EXPECT_EQ(engine->lastResult().resourceGuid, "note1-r0");
        // The result holds the service's time divided by 100 with the rest dropped: 1234567 would
        // give 12345.
        EXPECT_EQ(engine->lastResult().updated, stored["updated"].asInt64() / 100);
        EXPECT_TRUE(engine->lastResult().fileName.empty());
    }
}

// An update takes the same route as a creation but names the note by its guid.
TEST_F(EngineTest, UpdateNoteSendsTheGuidAndTheKeyListOnly) {
    SignedIn(Control({Chunk(0, {"nb1"}, {Note("n1", "nb1", {Resource("r1", kArchive)})})}));
    FillMetadata();
    ASSERT_TRUE(engine->updateNote("n1", File("a.kvx", "new"), {})) << engine->errorMessage();
    const auto updated = service.Calls("updateNote");
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0]["note"]["guid"].asString(), "n1");
    EXPECT_EQ(updated[0]["note"]["title"].asString(), "Trip notes");
    // Here the map is missing altogether, whereas a creation sends it empty.
    EXPECT_TRUE(updated[0]["note"]["fullMap"].isNull());
    EXPECT_EQ(service.Calls("setNoteApplicationDataEntry")[0]["guid"].asString(), "n1");
    EXPECT_EQ(engine->lastResult().noteGuid, "n1");
    // A note the service no longer has.
    EXPECT_FALSE(engine->updateNote("gone", File("a.kvx", "new"), {}));
    EXPECT_EQ(engine->errorMessage(), "Not found");
}

// The files are read and the metadata is checked before the first upload request, so a bad input
// cannot leave a note half written at the service.
TEST_F(EngineTest, NothingIsSentWhenAFileOrTheMetadataIsWrong) {
    struct Case {
        const char* name;
        bool missingImage;
        std::string folderPath;  // the FolderPath value
        // A missing image makes the upload fail with no message, so the expected text for that
        // case is empty.
        std::string error;
    } cases[] = {
        {"a missing page image", true, "\"Work\"", ""},
        {"a text value without its quotes", false, "Work",
         "the note's metadata is not a JSON object"},
        {"an empty value", false, "", "the note's metadata is not a JSON object"},
        {"a value closing the object", false, "1},\"x\":{",
         "the note's metadata is not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignedIn();
        FillMetadata();
        // Has to follow FillMetadata, which sets the folder path itself.
        engine->metadata.FolderPath = c.folderPath;
        std::vector<std::string> images{File("p1.png", "one")};
        if (c.missingImage) images.push_back(dir / "missing.png");
        EXPECT_FALSE(engine->createNote(File("a.kvx", "x"), images));
        EXPECT_FALSE(engine->updateNote("n1", File("a.kvx", "x"), images));
        EXPECT_EQ(engine->errorMessage(), c.error);
        EXPECT_TRUE(service.Calls("createNote").empty());
        EXPECT_TRUE(service.Calls("updateNote").empty());
    }
}

// What a stop does depends on how far the upload has come. During createNote the call gives false
// and the new note is deleted again. During the application data, or during updateNote, the upload
// is carried to its end and gives true.
TEST_F(EngineTest, AStopDuringEachUploadCall) {
    struct Case {
        const char* name;
        bool creating;
        const char* heldCall;  // the call the stop comes during
        bool result;
        // True when the new note must be taken back with one deleteNote call; an update never
        // deletes the note it was changing.
        bool deletedAgain;
    } cases[] = {
        {"create: during createNote", true, "createNote", false, true},
        {"create: during the application data", true, "setNoteApplicationDataEntry", true, false},
        {"update: during updateNote", false, "updateNote", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value control =
            Control({Chunk(0, {"nb1"}, {Note("n1", "nb1", {Resource("r1", kArchive)})})});
        // authenticate, checkVersion, getSyncState, getSyncChunk, then the upload's calls.
        const int held = std::string(c.heldCall) == "setNoteApplicationDataEntry" ? 6 : 5;
        // The reply is held until Release, which makes sure that the stop comes while the call is
        // under way, however fast the machine is.
        control["faults"].append(Fault(held, "wait"));
        SignedIn(control);
        FillMetadata();
        std::thread stopper([&] {
            ASSERT_TRUE(service.WaitForRequests(held));
            // The stop must be set before the reply is released; the other way round, the engine
            // could finish the call first and miss it.
            engine->requestStop();
            service.Release();
        });
        const std::string archive = File("a.kvx", "x");
        const bool result =
            c.creating ? engine->createNote(archive, {}) : engine->updateNote("n1", archive, {});
        stopper.join();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(service.Calls("deleteNote").size(), c.deletedAgain ? 1u : 0u);
        // The held call is sent once, so neither the wait nor the stop makes the engine repeat it.
        EXPECT_EQ(service.Calls(c.heldCall).size(), 1u);
    }
}

// A stop already set when the upload begins gives false for an update too, unlike one that arrives
// during updateNote. As with the listing, it is not recorded as an error.
TEST_F(EngineTest, AStopBeforeAnUploadSendsNothing) {
    SignedIn();
    FillMetadata();
    engine->requestStop();
    EXPECT_FALSE(engine->createNote(File("a.kvx", "x"), {}));
    EXPECT_FALSE(engine->updateNote("n1", File("a.kvx", "x"), {}));
    EXPECT_TRUE(service.Calls("createNote").empty());
    EXPECT_TRUE(service.Calls("updateNote").empty());
    EXPECT_EQ(engine->errorCode(), 0);
}

// Empty input still has a full digest, and an upload needs it: CreateNoteCases sends an empty
// archive with its hash. The digest is 32 lower-case hex digits, the form used in the content's
// hash attributes.
TEST_F(EngineTest, Md5HexOfTheEmptyMessage) {
    EXPECT_EQ(EvernoteSyncEngine::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(EvernoteSyncEngine::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
