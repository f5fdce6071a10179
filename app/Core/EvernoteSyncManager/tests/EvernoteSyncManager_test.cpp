// The second sync service's manager against the stand-in of testing/secondsync/ and a scratch
// library of real notes: the merge of each listed note, the uploads and the note's place in the
// application data.

#include "EvernoteSyncManager/EvernoteSyncManager.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ControlCore/ControlCoreListeners.h"
#include "DbManager/DbManager.h"
#include "FileInfo/FileInfo.h"
#include "Md5/Md5.h"
#include "RealNotes.h"
#include "RowRefresh/RowRefresh.h"
#include "kavel_test/Files.h"
#include "kavel_test/SecondSyncService.h"

namespace sync_manager_test {

namespace fs = std::filesystem;
using ControlCore::EvernoteItem;
using ControlCore::EvernoteSyncManager;

// The consumer key and secret go both into the manager's settings in SetUp and into the service's
// configuration in List and FailedSignInRecordsTheError, so the two sides have to keep using these
// same constants.
constexpr const char* kKey = "kavel_test_app";
constexpr const char* kSecret = "0123456789abcdef";
// A server time in milliseconds and the same in the library's ten-second units.
constexpr int64_t kServerMs = 1'700'000'000'000;
// The value is 170,000,000. kServerMs is an exact multiple of 10,000, so adding up to 9,999 ms
// stays in this unit and adding 50,000 ms moves on by exactly five units. The merge cases below
// depend on that.
constexpr int64_t kServerUnits = kServerMs / 10'000;

// The service is built at the first call and then shared by the tests of the process. Each test
// replaces its configuration through Set instead of starting another service.
kavel_test::SecondSyncService& SharedService() {
    static kavel_test::SecondSyncService service;
    return service;
}

// Records the paths the manager announces before writing, in two separate lists. Nothing clears
// them, so the entries of earlier saves in the same test remain.
class Ignored : public ControlCore::AddIgnoreWatcherListListener {
public:
    void addSyncIgnorePath(std::string path) override { sync.push_back(path); }
    void addIgnorePath(std::string path) override { own.push_back(path); }
    std::vector<std::string> sync, own;
};

// One listed note of the stand-in.
struct ServerNote {
    // Only the guid and the body are required. The positions matter in the brace lists of the
    // tests: the fourth value is the deletion time, the fifth the listed name. The default name
    // holds literal double quotes as part of its value, the form in which the listing carries
    // names.
    ServerNote(std::string guid, std::string body, int64_t updated = kServerMs, int64_t deleted = 0,
               std::string fileName = "\"Listed.kvx\"", std::string appData = "")
        : guid(std::move(guid)),
          body(std::move(body)),
          updated(updated),
          deleted(deleted),
          fileName(std::move(fileName)),
          appData(std::move(appData)) {}
    std::string guid;
    std::string body;  // the archive's bytes
    int64_t updated;
    // In milliseconds like the update time; zero means the note is not deleted, and List then
    // leaves the field out.
    int64_t deleted;
    std::string fileName;
    std::string appData;  // empty: none
};

// Fixture that joins a scratch library, the shared service and a manager connected to it. A test
// usually puts its local notes in place first, calls List to configure the service, sign in and
// fetch the listing, then calls Save and looks at the returned code, items, changed, the files and
// the rows.
class ManagerTest : public real_notes::RealNotesTest {
public:
    using LibraryDbTest::dir;
    using LibraryOpsTest::data;
    using LibraryOpsTest::trash;
    using RealNotesTest::TearDown;

    // Runs before each test and again from Fresh, so it builds the settings anew each time and
    // nothing a test changed in them carries over.
    void SetUp() override {
        RealNotesTest::SetUp();
        ASSERT_GT(service.port(), 0);
        EvernoteSyncSettings s;
        s.host = service.host();
        s.consumerKey = kKey;
        s.consumerSecret = kSecret;
        s.caFile = service.caFile();
        s.receiveTimeoutMs = 20000;
        work = dir() / "work";
        fs::create_directories(work);
        Connect(s);
    }
    // Starts over with an empty library, work folder and listing.
    void Fresh() {
        // The base fixture is torn down before its files are deleted, and SetUp then rebuilds the
        // library, the work folder, the connection and the manager. Local notes, stops and
        // settings made before this call are gone, so a looped case must prepare itself
        // afterwards.
        TearDown();
        std::error_code error;
        // Only the entries are deleted, not the scratch folder itself. With the error code passed
        // in, an entry that cannot be removed does not throw.
        for (const auto& entry : fs::directory_iterator(dir().path()))
            fs::remove_all(entry.path(), error);
        SetUp();
    }
    // A new connection and manager over the settings.
    void Connect(const EvernoteSyncSettings& s) {
        settings = s;
        connection = std::make_shared<EvernoteSyncConnection>(s);
        // A new manager starts without a stop request, an open-changes query or a work folder,
        // which is why the work folder is set again below. The same Ignored object is handed to
        // each manager in turn.
        manager = std::make_unique<EvernoteSyncManager>();
        ASSERT_TRUE(manager->createEngine(&ignored, connection));
        manager->setWorkFolder(work);
    }

    // A real note's bytes, written at a scratch place.
    std::string NoteBytes(int pages) {
        // The counter gives each call its own file name, n1, n2 and so on, and Fresh does not
        // reset it. The file is only a means to get real archive bytes, which are returned as a
        // string.
        const std::string scratch = dir() / ("scratch/n" + std::to_string(++made) + ".kvx");
        RealNote(scratch, real_notes::Pages(pages));
        return kavel_test::ReadFile(scratch);
    }
    // A real note in the library with its row; linked to the service note when a guid is given.
    FileRecord LibraryNote(const std::string& path, int pages = 1, const std::string& guid = "",
                           int64_t syncUnits = kServerUnits) {
        RealNote(path, real_notes::Pages(pages));
        // The refresh has to insert, so the path must not have a row yet. These checks are EXPECT
        // and not ASSERT because a fatal assertion cannot be used in a function that returns a
        // value.
        EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kInserted) << path;
        FileRecord row;
        EXPECT_TRUE(FileInfo::getFileRecord(path, row));
        if (!guid.empty()) {
            row.EvernoteId = "alice";
            row.EvernoteNoteId = guid;
            // This is the resource id List gives the same note, so a linked row looks unedited.
            // Tests mark a local edit by clearing this field and storing the row again.
            row.EvernoteResourceId = guid + "-res";
            // In ten-second units, by default equal to kServerUnits, so the row is level with a
            // note listed at kServerMs. A smaller value makes the server copy the newer one.
            row.EvernoteSyncTime = syncUnits;
            EXPECT_TRUE(DbManager::updateFile(row));
        }
        return row;
    }
    // A linked note in the trash, with its recycle-bin record.
    void Trashed(const std::string& name, const std::string& guid) {
        // The note is created directly at its trash path and then marked deleted, without going
        // through a real deletion. An empty guid gives a trashed note with no link to the service.
        FileRecord row = LibraryNote(trash() + "/" + name, 1, guid);
        row.deleted = 1;
        ASSERT_TRUE(DbManager::updateFile(row));
        DeletedFileRecord d;
        // The bin record must carry the same path as the row, as that is what ties the two
        // together.
        d.deletedPath = row.path;
        d.deletedFolder = trash() + "/";
        d.originPath = data() + "/" + name;
        d.originName = name;
        d.originFolder = data() + "/";
        ASSERT_TRUE(DbManager::insertDeletedFile(d));
    }
    // Builds the place the way List stores it for a note. For "Work/Deep/Plan.kvx" the path is
    // "KavelData/Work/Deep/Plan.kvx" and the folder "KavelData/Work/Deep/"; for a bare "Plan.kvx"
    // the folder is "KavelData/". The folder keeps its closing slash in both cases.
    static std::string AppData(const std::string& relative) {
        Json::Value v;
        v["path"] = "KavelData/" + relative;
        const size_t slash = relative.rfind('/');
        v["FolderPath"] =
            "KavelData/" + (slash == std::string::npos ? "" : relative.substr(0, slash + 1));
        return Json::writeString(Json::StreamWriterBuilder(), v);
    }

    // Sets the stand-in up with the notes and lists them through the manager->
    void List(const std::vector<ServerNote>& notes, Json::Value extra = {}) {
        // A null value, the default, becomes an empty object; an object passed in is the base to
        // which the account, the keys and the chunk are added.
        Json::Value c = extra.isObject() ? extra : Json::Value(Json::objectValue);
        c["users"]["alice"]["password"] = "secret";
        c["users"]["alice"]["shard"] = "s1";
        c["consumer_key"] = kKey;
        c["consumer_secret"] = kSecret;
        Json::Value chunk;
        chunk["high"] = 1;
        chunk["notebooks"].append("nb1");
        // Set explicitly so that an empty note list is sent as an empty array and not as a missing
        // member.
        chunk["notes"] = Json::Value(Json::arrayValue);
        for (const ServerNote& n : notes) {
            Json::Value note;
            note["guid"] = n.guid;
            note["notebook"] = "nb1";
            note["updated"] = Json::Int64(n.updated);
            if (n.deleted) note["deleted"] = Json::Int64(n.deleted);
            Json::Value r;
            r["guid"] = n.guid + "-res";
            r["mime"] = "application/kvx";
            r["hex"] = kavel_test::SecondSyncService::Hex(n.body);
            // The hash is taken from the same bytes as the body, so a note can be compared with a
            // local archive from the listing alone, before its body is fetched.
            r["hash"] = Md5::ofText(n.body);
            r["fileName"] = n.fileName;
            note["resources"].append(r);
            chunk["notes"].append(note);
            if (!n.appData.empty()) c["app_data"][n.guid] = n.appData;
        }
        c["chunks"].append(chunk);
        // The order is fixed: the service is configured, the manager signs in, the full pass reads
        // the listing, and only then are there items to take. A failed ASSERT here leaves List
        // only, and the calling test carries on.
        service.Set(c);
        ASSERT_TRUE(manager->connectEverNote("alice", "secret")) << manager->errorText;
        ASSERT_TRUE(manager->fullSyncEverNote()) << manager->errorText;
        items.clear();
        manager->getAllitem("alice", items);
        // Deleted notes count too: each listed note gives one item. Tests index the items in the
        // order in which they passed the notes.
        ASSERT_EQ(items.size(), notes.size());
    }
    int Save(size_t index) {
        changed.clear();
        // The item is passed by reference, and after the call its path holds the place the note
        // ended up at, which tests read from items. The at() call throws on a missing index, for
        // example when List stopped early.
        return manager->saveKavelNote(index, data(), *items.at(index), changed);
    }
    static FileRecord RowOf(const std::string& path) {
        FileRecord row;
        // Also used for rows in the trash. If no row is found, the check fails and a default row
        // comes back, so later comparisons in the test still run.
        EXPECT_TRUE(AnyRow(path, row)) << path;
        return row;
    }

    kavel_test::SecondSyncService& service = SharedService();
    EvernoteSyncSettings settings;
    std::shared_ptr<EvernoteSyncConnection> connection;
    // Declared before the manager, which receives its raw address: members are destroyed in
    // reverse order, so the listener outlives the manager.
    Ignored ignored;
    std::unique_ptr<EvernoteSyncManager> manager;
    std::string work;
    std::vector<std::unique_ptr<EvernoteItem>> items;
    // Paths reported by the latest Save only. A new note reports the folders made for it, a
    // replacement the path of the note it replaced.
    std::vector<std::string> changed;
    int made = 0;
};

// Three time units meet in these tests: milliseconds on the service, tenths of a second in items
// and ten-second units in rows. Division drops the rest, so 1,700,000,012,345 ms becomes
// 17,000,000,123 and a deletion 7 ms after kServerMs becomes 17,000,000,000.
TEST_F(ManagerTest, ItemsCarryTheListingInTenthsOfASecond) {
    List({{"g1", "x", kServerMs + 12'345, 0, "\"A.kvx\""}, {"g2", "y", kServerMs, kServerMs + 7}});
    EXPECT_EQ(manager->getTotalCount(), 2);
    EXPECT_EQ(items[0]->account, "alice");
    EXPECT_EQ(items[0]->noteGuid, "g1");
    EXPECT_EQ(items[0]->resourceGuid, "g1-res");
    EXPECT_EQ(items[0]->path, "\"A.kvx\"");
    EXPECT_EQ(items[0]->updated, (kServerMs + 12'345) / 100);
    EXPECT_EQ(items[0]->deleted, 0);
    EXPECT_EQ(items[1]->deleted, (kServerMs + 7) / 100);
    EXPECT_EQ(items[0]->bodyHash, Md5::ofText("x"));
}

TEST_F(ManagerTest, NewNoteComesDownToItsPlace) {
    const std::string body = NoteBytes(2);
    // Neither Work nor Work/Deep exists yet, so the save has to make both, and reports them parent
    // first.
    List({{"g1", body, kServerMs, 0, "\"Plan.kvx\"", AppData("Work/Deep/Plan.kvx")}});
    EXPECT_EQ(Save(0), EvernoteSyncManager::kSaveNew) << manager->errorText;
    const std::string target = data() + "/Work/Deep/Plan.kvx";
    EXPECT_EQ(items[0]->path, target);
    EXPECT_EQ(kavel_test::ReadFile(target), body);
    // The folders made have rows and are reported; every write was announced first.
    EXPECT_EQ(changed, (std::vector<std::string>{data() + "/Work", data() + "/Work/Deep"}));
    EXPECT_TRUE(FileInfo::isFileInDb(data() + "/Work/Deep"));
    EXPECT_NE(std::find(ignored.sync.begin(), ignored.sync.end(), target), ignored.sync.end());
    EXPECT_NE(std::find(ignored.sync.begin(), ignored.sync.end(), data() + "/Work"),
              ignored.sync.end());
    // Nothing is left in the work folder or beside the note.
    EXPECT_TRUE(fs::is_empty(work));
    EXPECT_EQ(std::distance(fs::directory_iterator(data() + "/Work/Deep"), {}), 1);
}

// 27.114's cases, each on a fresh library and listing.
TEST_F(ManagerTest, MergeCases) {
    // The bytes are held in memory because Fresh wipes the scratch file they were read from before
    // each case.
    const std::string body = NoteBytes(1);
    // One row of the table: setUp prepares the local side, note is what the service lists, and
    // check looks at the result. The functions get the fixture as an argument because the table is
    // built once, ahead of the loop.
    struct Case {
        const char* name;
        std::function<void(ManagerTest&)> setUp;
        ServerNote note;
        int expected;
        std::function<void(ManagerTest&)> check;
    };
    const std::string plan = "Plan.kvx";
    std::vector<Case> cases = {
        {"the same ten-second unit",
         [](ManagerTest& t) { t.LibraryNote(t.data() + "/Plan.kvx", 1, "g1", kServerUnits); },
         {"g1", body, kServerMs + 9'999, 0, "\"Plan.kvx\"", AppData(plan)},
         EvernoteSyncManager::kSaveUpToDate,
         [](ManagerTest& t) { EXPECT_TRUE(t.service.Calls("getResourceData").empty()); }},
        {"a local change, the server unchanged",
         [](ManagerTest& t) {
             FileRecord row = t.LibraryNote(t.data() + "/Plan.kvx", 1, "g1", kServerUnits);
             // A row with no resource id counts as edited here. Its sync time is also put 50
             // units, or 500 seconds, past the server's, so the server has nothing newer and no
             // body may be fetched.
             row.EvernoteResourceId.clear();
             row.EvernoteSyncTime = kServerUnits + 50;
             ASSERT_TRUE(DbManager::updateFile(row));
         },
         {"g1", body, kServerMs, 0, "\"Plan.kvx\"", AppData(plan)},
         EvernoteSyncManager::kSaveUpToDate,
         [](ManagerTest& t) { EXPECT_TRUE(t.service.Calls("getResourceData").empty()); }},
        {"no application data: the data root, quotes removed",
         [](ManagerTest&) {},
         {"g1", body, kServerMs, 0, "\"Trip \"notes\".kvx\""},
         EvernoteSyncManager::kSaveNew,
         [](ManagerTest& t) {
             // The quotes around the listed name and those inside it are both dropped, so "Trip
             // "notes".kvx" becomes Trip notes.kvx.
             EXPECT_EQ(t.items[0]->path, t.data() + "/Trip notes.kvx");
             EXPECT_TRUE(fs::exists(t.data() + "/Trip notes.kvx"));
         }},
        {"a new note beside two taken names",
         [](ManagerTest& t) {
             // Neither of these notes is linked, so their names are simply taken. A new note is
             // numbered in brackets, and with Plan and Plan(1) present it becomes Plan(2).
             t.LibraryNote(t.data() + "/Plan.kvx");
             t.LibraryNote(t.data() + "/Plan(1).kvx");
         },
         {"g1", body, kServerMs, 0, "\"Plan.kvx\"", AppData(plan)},
         EvernoteSyncManager::kSaveNew,
         [](ManagerTest& t) { EXPECT_EQ(t.items[0]->path, t.data() + "/Plan(2).kvx"); }},
        {"a replacement whose place another note holds",
         [](ManagerTest& t) {
             // Linked to the listed note but ten units, or 100 seconds, behind it, so this is the
             // note to replace. The server wants it at Plan.kvx, where an unrelated note already
             // is.
             t.LibraryNote(t.data() + "/Old.kvx", 1, "g1", kServerUnits - 10);
             t.LibraryNote(t.data() + "/Plan.kvx");
             t.LibraryNote(t.data() + "/Plan_1.kvx");
         },
         {"g1", body, kServerMs, 0, "\"Plan.kvx\"", AppData(plan)},
         EvernoteSyncManager::kSaveReplaced,
         [](ManagerTest& t) {
             // A replacement is numbered with an underscore, unlike a new note. Plan and Plan_1
             // are taken, which leaves Plan_2, and the old file and its row go.
             EXPECT_EQ(t.items[0]->path, t.data() + "/Plan_2.kvx");
             EXPECT_EQ(t.changed, std::vector<std::string>{t.data() + "/Old.kvx"});
             EXPECT_FALSE(fs::exists(t.data() + "/Old.kvx"));
             EXPECT_FALSE(FileInfo::isFileInDb(t.data() + "/Old.kvx"));
             EXPECT_TRUE(fs::exists(t.data() + "/Plan.kvx"));
         }},
        {"a server deletion of a trashed note",
         [](ManagerTest& t) { t.Trashed("Plan.kvx", "g1"); },
         {"g1", body, kServerMs, kServerMs + 5},
         EvernoteSyncManager::kSaveRemovedLocal,
         [](ManagerTest& t) {
             // A note already in the trash stays where it is; the server's deletion only removes
             // its link.
             EXPECT_EQ(t.items[0]->path, t.trash() + "/Plan.kvx");
             EXPECT_TRUE(fs::exists(t.trash() + "/Plan.kvx"));
             FileRecord row = RowOf(t.trash() + "/Plan.kvx");
             EXPECT_TRUE(row.EvernoteNoteId.empty());
         }},
        // Into the recycle bin, numbered beside a note of its name there, and no longer the
        // service's.
        {"a server deletion of an unchanged note",
         [](ManagerTest& t) {
             // The default sync time equals the listed update time and the resource id is in
             // place, so the note counts as unchanged and may follow the server's deletion.
             t.LibraryNote(t.data() + "/Plan.kvx", 1, "g1");
             // An unlinked note that only occupies the name in the trash, which forces the
             // arriving note to become Plan_1.kvx.
             t.Trashed("Plan.kvx", "");
         },
         {"g1", body, kServerMs, kServerMs + 5},
         EvernoteSyncManager::kSaveRemovedLocal,
         [](ManagerTest& t) {
             EXPECT_FALSE(fs::exists(t.data() + "/Plan.kvx"));
             EXPECT_FALSE(FileInfo::isFileInDb(t.data() + "/Plan.kvx"));
             EXPECT_TRUE(fs::exists(t.trash() + "/Plan.kvx"));
             EXPECT_TRUE(fs::exists(t.trash() + "/Plan_1.kvx"));
             const FileRecord row = RowOf(t.trash() + "/Plan_1.kvx");
             EXPECT_EQ(row.deleted, 1);
             EXPECT_TRUE(row.EvernoteNoteId.empty());
             DbCondition binned;
             binned.where(DbColumn::DeletedPath, "=", t.trash() + "/Plan_1.kvx");
             DeletedFileRecord d;
             EXPECT_TRUE(DbManager::getDeletedFile(binned, d));
             EXPECT_EQ(d.originPath, t.data() + "/Plan.kvx");
         }},
        {"a server deletion of a note changed here",
         [](ManagerTest& t) {
             FileRecord row = t.LibraryNote(t.data() + "/Plan.kvx", 1, "g1");
             // The local edit outweighs the server's deletion: the file stays and only the link is
             // cleared.
             row.EvernoteResourceId.clear();
             ASSERT_TRUE(DbManager::updateFile(row));
         },
         {"g1", body, kServerMs, kServerMs + 5},
         EvernoteSyncManager::kSaveUpToDate,
         [](ManagerTest& t) {
             EXPECT_TRUE(fs::exists(t.data() + "/Plan.kvx"));
             EXPECT_TRUE(RowOf(t.data() + "/Plan.kvx").EvernoteId.empty());
         }},
        {"deleted there, never here",
         [](ManagerTest&) {},
         {"g1", body, kServerMs, kServerMs + 5},
         EvernoteSyncManager::kSaveGoneBoth,
         [](ManagerTest& t) { EXPECT_TRUE(fs::is_empty(t.data() + "/Scriblet")); }},
        {"trashed here and still on the service",
         [](ManagerTest& t) { t.Trashed("Plan.kvx", "g1"); },
         {"g1", body, kServerMs},
         EvernoteSyncManager::kSaveDeletedOnServer,
         [](ManagerTest& t) {
             // Here the local deletion is carried to the service: exactly one delete call for the
             // linked note, after which the trashed row is no longer linked.
             const auto deletes = t.service.Calls("deleteNote");
             ASSERT_EQ(deletes.size(), 1u);
             EXPECT_EQ(deletes[0]["guid"].asString(), "g1");
             EXPECT_TRUE(RowOf(t.trash() + "/Plan.kvx").EvernoteNoteId.empty());
         }},
        {"stopped",
         [](ManagerTest& t) { t.manager->ForceStop(); },
         {"g1", body, kServerMs, 0, "\"Plan.kvx\"", AppData(plan)},
         EvernoteSyncManager::kSaveStopped,
         [](ManagerTest& t) { EXPECT_FALSE(fs::exists(t.data() + "/Plan.kvx")); }},
        {"an archive the work folder cannot take",
         [](ManagerTest& t) {
             kavel_test::WriteFile(t.dir() / "file", "x");
             // The parent of this path is a regular file, so the folder cannot be created. Unlike
             // missing write permission, this also fails for a privileged user.
             t.manager->setWorkFolder(t.dir() / "file/work");
         },
         {"g1", body, kServerMs, 0, "\"Plan.kvx\"", AppData(plan)},
         EvernoteSyncManager::kSaveFailed,
         [](ManagerTest& t) {
             EXPECT_EQ(t.manager->errorCode, 900);
             EXPECT_NE(t.manager->errorText.find("Save Fail"), std::string::npos);
             EXPECT_EQ(t.manager->errorKind, 0);
             EXPECT_FALSE(fs::exists(t.data() + "/Plan.kvx"));
         }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        c.setUp(*this);
        // The local state comes before the listing, as in a real pass. A stop requested in setUp
        // therefore precedes the sign-in and the listing; both still succeed, and the request is
        // still in force when Save runs.
        List({c.note});
        EXPECT_EQ(Save(0), c.expected) << manager->errorText;
        c.check(*this);
        // Ends the test at the first failing case. This also covers fatal assertions inside setUp,
        // List and check, which only leave their own function.
        if (HasFailure()) return;
    }
}

TEST_F(ManagerTest, NewerServerCopyReplacesTheNoteInPlace) {
    // The row is at 169,999,990 and the server at 170,000,000, with no local edit, so the server
    // copy wins. Its place is the note's own path, so no numbering applies.
    const FileRecord old = LibraryNote(data() + "/Plan.kvx", 1, "g1", kServerUnits - 10);
    const std::string body = NoteBytes(3);
    List({{"g1", body, kServerMs, 0, "\"Plan.kvx\"", AppData("Plan.kvx")}});
    EXPECT_EQ(Save(0), EvernoteSyncManager::kSaveReplaced) << manager->errorText;
    EXPECT_EQ(items[0]->path, old.path);
    EXPECT_EQ(changed, std::vector<std::string>{old.path});
    EXPECT_EQ(kavel_test::ReadFile(old.path), body);
    // The row stays for the driver's refresh.
    EXPECT_TRUE(FileInfo::isFileInDb(old.path));
}

// A failed fetch, an archive that is not a note or a stop leave the local note and its rows as
// they were.
TEST_F(ManagerTest, FailedReplacementKeepsTheLocalNote) {
    struct Case {
        const char* name;
        std::string body;
        uint32_t cap;
        bool stop;
    };
    // 512u << 20 is 536,870,912, far above these bodies, so only the second case meets the cap: 64
    // is less than a real note's archive. The first case is fetched in full and has to be refused
    // for its content.
    std::vector<Case> cases = {
        {"not a note", "just some bytes", 512u << 20, false},
        {"over the cap", NoteBytes(2), 64, false},
        {"stopped", NoteBytes(2), 512u << 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        EvernoteSyncSettings capped = settings;
        capped.resourceCap = c.cap;
        // Fresh has just connected with the default settings, so the cap needs a new connection.
        // It must come before List, which signs in on the current one.
        Connect(capped);
        const FileRecord old = LibraryNote(data() + "/Plan.kvx", 1, "g1", kServerUnits - 10);
        const std::string before = kavel_test::ReadFile(old.path);
        // Taken before the listing, so the later comparison also shows that listing and signing in
        // change no rows.
        const auto rowsBefore = Rows();
        List({{"g1", c.body, kServerMs, 0, "\"Plan.kvx\"", AppData("Plan.kvx")}});
        // The stop comes after the listing, so it is the save of this one note that is cut short.
        if (c.stop) manager->ForceStop();
        EXPECT_EQ(Save(0),
                  c.stop ? EvernoteSyncManager::kSaveStopped : EvernoteSyncManager::kSaveFailed);
        EXPECT_EQ(kavel_test::ReadFile(old.path), before);
        EXPECT_EQ(Rows(), rowsBefore);
        EXPECT_EQ(std::distance(fs::directory_iterator(data()), {}), 2);  // the note, Scriblet
    }
}

TEST_F(ManagerTest, BothChangedKeepsBothVersions) {
    FileRecord local = LibraryNote(data() + "/Plan.kvx", 1, "g1", kServerUnits);
    const std::string localBytes = kavel_test::ReadFile(local.path);
    local.EvernoteResourceId.clear();
    // One unit past the shared sync time, while the server moves on by 50,000 ms, or five units.
    // Both sides have thus changed since 170,000,000: local 170,000,001, server 170,000,005.
    local.EvernoteSyncTime = kServerUnits + 1;
    ASSERT_TRUE(DbManager::updateFile(local));
    const std::string body = NoteBytes(2);
    List({{"g1", body, kServerMs + 50'000, 0, "\"Plan.kvx\"", AppData("Plan.kvx")}});
    EXPECT_EQ(Save(0), EvernoteSyncManager::kSaveNew) << manager->errorText;
    // The incoming version is handled as a new note and numbered beside the local one, so neither
    // set of bytes is overwritten.
    EXPECT_EQ(items[0]->path, data() + "/Plan(1).kvx");
    EXPECT_EQ(kavel_test::ReadFile(data() + "/Plan(1).kvx"), body);
    EXPECT_EQ(kavel_test::ReadFile(local.path), localBytes);
    // The local version is no longer linked: it goes up as a new note.
    const FileRecord after = RowOf(local.path);
    EXPECT_TRUE(after.EvernoteId.empty());
    EXPECT_TRUE(after.EvernoteNoteId.empty());
}

TEST_F(ManagerTest, OpenWithChangesCountsAsChangedHere) {
    LibraryNote(data() + "/Plan.kvx", 1, "g1", kServerUnits);
    // The row itself shows no edit: its resource id is set and its time is level. Without this
    // answer the newer server copy would replace the file, as in
    // NewerServerCopyReplacesTheNoteInPlace.
    manager->setOpenChangesQuery(
        [this](const std::string& p) { return p == data() + "/Plan.kvx"; });
    List({{"g1", NoteBytes(1), kServerMs + 50'000, 0, "\"Plan.kvx\"", AppData("Plan.kvx")}});
    EXPECT_EQ(Save(0), EvernoteSyncManager::kSaveNew);
    EXPECT_EQ(items[0]->path, data() + "/Plan(1).kvx");
}

// The local note has no link, yet the service lists the same bytes at the same place. The save
// fills in the link instead of making Plan(1).kvx, and it decides so from the listed hash, since
// no body is fetched.
TEST_F(ManagerTest, ANoteAKilledPassCreatedIsLinked) {
    const FileRecord local = LibraryNote(data() + "/Work/Plan.kvx");
    const std::string bytes = kavel_test::ReadFile(local.path);
    List({{"g9", bytes, kServerMs, 0, "\"Plan.kvx\"", AppData("Work/Plan.kvx")}});
    EXPECT_EQ(Save(0), EvernoteSyncManager::kSaveUpToDate) << manager->errorText;
    const FileRecord row = RowOf(local.path);
    EXPECT_EQ(row.EvernoteId, "alice");
    EXPECT_EQ(row.EvernoteNoteId, "g9");
    EXPECT_EQ(row.EvernoteResourceId, "g9-res");
    EXPECT_EQ(row.EvernoteSyncTime, kServerUnits);
    EXPECT_FALSE(fs::exists(data() + "/Work/Plan(1).kvx"));
    EXPECT_TRUE(service.Calls("getResourceData").empty());
}

TEST_F(ManagerTest, ANoteCreatedWithoutItsPlaceIsLinkedByNameAndArchive) {
    const FileRecord local = LibraryNote(data() + "/Work/Plan.kvx");
    // Two pages against one give a different archive, so the name alone would be ambiguous and the
    // hash has to pick the right note.
    LibraryNote(data() + "/Other/Plan.kvx", 2);  // same name, another archive
    const std::string bytes = kavel_test::ReadFile(local.path);
    List({{"g9", bytes, kServerMs, 0, "\"Plan.kvx\""}});
    EXPECT_EQ(Save(0), EvernoteSyncManager::kSaveUpToDate) << manager->errorText;
    EXPECT_EQ(items[0]->path, local.path);
    EXPECT_EQ(RowOf(local.path).EvernoteNoteId, "g9");
    EXPECT_TRUE(RowOf(data() + "/Other/Plan.kvx").EvernoteNoteId.empty());
    EXPECT_FALSE(fs::exists(data() + "/Plan.kvx"));
}

TEST_F(ManagerTest, AnotherNoteAtThePlaceIsNotLinked) {
    // Two pages here and one on the service: the place matches but the archives differ, so the
    // server's note is new and the local one stays unlinked.
    LibraryNote(data() + "/Plan.kvx", 2);
    List({{"g9", NoteBytes(1), kServerMs, 0, "\"Plan.kvx\"", AppData("Plan.kvx")}});
    EXPECT_EQ(Save(0), EvernoteSyncManager::kSaveNew);
    EXPECT_EQ(items[0]->path, data() + "/Plan(1).kvx");
    EXPECT_TRUE(RowOf(data() + "/Plan.kvx").EvernoteNoteId.empty());
}

TEST_F(ManagerTest, PlacesInTheApplicationData) {
    // Over 1,048,576 characters, but with a valid prefix and extension, so it is the length that
    // gets it refused.
    const std::string big = "{\"path\":\"KavelData/" + std::string(1 << 20, 'a') + ".kvx\"}";
    struct Case {
        std::string appData;
        const char* relative;  // nullptr: refused
    } cases[] = {
        {R"({"path":"KavelData\/Work\/Plan.kvx","FolderPath":"KavelData\/Work\/"})",
         "Work/Plan.kvx"},
        {R"({"TemplateType":1,"FolderPath":"KavelData\/","name":"\"x\"","path":"KavelData\/Plan.kvx"})",
         "Plan.kvx"},
        {R"({"path":"KavelData\/Tr\u00e9s \"q\".kvx"})", "Tr\xc3\xa9s \"q\".kvx"},
        {R"({"path":"KavelData\/..\/..\/x.kvx"})", nullptr},
        {R"({"path":"KavelData\/a\/.\/x.kvx"})", nullptr},
        {R"({"path":"KavelData\/\/x.kvx"})", nullptr},
        {R"({"path":"\/etc\/x"})", nullptr},
        {R"({"path":"\/etc\/x.kvx"})", nullptr},
        {R"({"path":"KavelData\/x.txt"})", nullptr},
        {R"({"path":"KavelData\/.kvx"})", nullptr},
        {R"({"path":"KavelData\/Work\/Plan.kvx","FolderPath":"KavelData\/Other\/"})", nullptr},
        {R"({"path":"KavelData\/Plan.kvx","FolderPath":7})", nullptr},
        {R"({"path":7})", nullptr},
        {R"({"name":"x.kvx"})", nullptr},
        {"not json", nullptr},
        {R"(["KavelData\/x.kvx"])", nullptr},
        {"", nullptr},
        {big, nullptr},
        {std::string(100, '[') + std::string(100, ']'), nullptr},
    };
    for (const Case& c : cases) {
        // Cut to 80 characters so that the very long case does not flood a failure message.
        SCOPED_TRACE(c.appData.substr(0, 80));
        // The marker shows that a refused place leaves the caller's variable untouched.
        std::string relative = "unchanged";
        const bool read = EvernoteSyncManager::readLibraryPlace(c.appData, relative);
        EXPECT_EQ(read, c.relative != nullptr);
        EXPECT_EQ(relative, c.relative ? c.relative : "unchanged");
    }
}

TEST_F(ManagerTest, BadPlacesComeDownToTheDataRoot) {
    for (const char* appData :
         {R"({"path":"KavelData\/..\/..\/x.kvx"})", R"({"path":"\/etc\/x"})", "not json"}) {
        SCOPED_TRACE(appData);
        Fresh();
        // An unreadable place does not fail the save: the note is treated as having none and lands
        // at the data root under its listed name.
        List({{"g1", NoteBytes(1), kServerMs, 0, "\"Listed.kvx\"", appData}});
        EXPECT_EQ(Save(0), EvernoteSyncManager::kSaveNew) << manager->errorText;
        EXPECT_EQ(items[0]->path, data() + "/Listed.kvx");
        EXPECT_FALSE(fs::exists(dir() / "x.kvx"));
    }
}

// A usable name loses its outer quotes and gains the extension if it lacks one. A name with a
// folder part, a leading dot or nothing in it is replaced by one made from the guid, with the
// guid's slash removed: "g/-1" gives g-1.kvx.
TEST_F(ManagerTest, ListedNamesNeverLeaveTheDataRoot) {
    struct Case {
        const char* listed;
        const char* name;
    } cases[] = {
        {"\"Plan.kvx\"", "Plan.kvx"},   {"Plan", "Plan.kvx"},  {"\"../x.kvx\"", "g-1.kvx"},
        {"\"/etc/passwd\"", "g-1.kvx"}, {"\"..\"", "g-1.kvx"}, {"", "g-1.kvx"},
        {"\".hidden.kvx\"", "g-1.kvx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        EXPECT_EQ(EvernoteSyncManager::listedFileName(c.listed, "g/-1"), c.name);
    }
    // 255 is the usual limit for one file name, and the added extension has to fit within it.
    EXPECT_LE(EvernoteSyncManager::listedFileName(std::string(400, 'n'), "g").size(), 255u);
}

TEST_F(ManagerTest, UploadWritesTheRowAndThePlace) {
    const std::string folder = data() + "/Work";
    FileRecord row = LibraryNote(folder + "/Trip \"A\".kvx", 2);
    // An empty listing is enough: the call is needed for the sign-in that the upload relies on.
    List({});
    const std::string image = dir() / "page.png";
    kavel_test::WriteFile(image, library_ops::TinyPng());
    ASSERT_TRUE(manager->upLoadKavelNote(row, {image})) << manager->errorText;
    const FileRecord after = RowOf(row.path);
    const auto created = service.Calls("createNote");
    ASSERT_EQ(created.size(), 1u);
    const Json::Value& note = created[0]["note"];
    // The archive comes first and the page image after it; the check below reads the archive at
    // index 0.
    ASSERT_EQ(note["resources"].size(), 2u);
    EXPECT_EQ(note["resources"][0]["hex"].asString(),
              kavel_test::SecondSyncService::Hex(kavel_test::ReadFile(row.path)));
    EXPECT_EQ(after.EvernoteId, "alice");
    const Json::Value state = service.State();
    ASSERT_TRUE(state["notes"].isMember(after.EvernoteNoteId));
    // The row takes the resource id the service gave on creation, not one made up locally, and the
    // sync time is the service's own update time in ten-second units.
    EXPECT_EQ(after.EvernoteResourceId, after.EvernoteNoteId + "-r0");
    EXPECT_EQ(after.EvernoteSyncTime,
              state["notes"][after.EvernoteNoteId]["updated"].asInt64() / 10'000);
    // The place in the service's form; a name with a quote is escaped as JSON.
    const std::string appData = state["app_data"][after.EvernoteNoteId].asString();
    EXPECT_NE(appData.find(R"("path":"KavelData\/Work\/Trip \"A\".kvx")"), std::string::npos)
        << appData;
    EXPECT_NE(appData.find(R"("FolderPath":"KavelData\/Work\/")"), std::string::npos) << appData;
    EXPECT_NE(appData.find(R"("name":"Trip \"A\".kvx")"), std::string::npos) << appData;
    std::string relative;
    // Reads the uploaded place back with the reader the downloads use, so the writer's escaping of
    // slashes and quotes must undo to the exact relative path.
    ASSERT_TRUE(EvernoteSyncManager::readLibraryPlace(appData, relative));
    EXPECT_EQ(relative, "Work/Trip \"A\".kvx");
    EXPECT_TRUE(fs::is_empty(work));
}

TEST_F(ManagerTest, UpdateReplacesTheServerCopy) {
    List({{"g1", NoteBytes(1), kServerMs}});
    FileRecord row = LibraryNote(data() + "/Plan.kvx", 1, "g1", kServerUnits);
    // Marks the note as edited here. After the update the row has to hold the new id g1-r0, not
    // the listed g1-res.
    row.EvernoteResourceId.clear();
    ASSERT_TRUE(DbManager::updateFile(row));
    ASSERT_TRUE(manager->upDateKavelNote(row, {})) << manager->errorText;
    const auto updates = service.Calls("updateNote");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0]["note"]["guid"].asString(), "g1");
    const FileRecord after = RowOf(row.path);
    EXPECT_EQ(after.EvernoteResourceId, "g1-r0");
    EXPECT_EQ(after.EvernoteSyncTime, service.State()["notes"]["g1"]["updated"].asInt64() / 10'000);
}

TEST_F(ManagerTest, ALockedNoteLosesItsServerCopy) {
    List({{"g1", NoteBytes(1), kServerMs}});
    const FileRecord row = LibraryNote(data() + "/Plan.kvx", 1, "g1");
    // The call without an image list is the one for a locked note: it uploads nothing, deletes the
    // linked server copy and resets the link and the sync time in the row.
    ASSERT_TRUE(manager->upLoadKavelNote(row));
    EXPECT_EQ(service.Calls("deleteNote").size(), 1u);
    const FileRecord after = RowOf(row.path);
    EXPECT_TRUE(after.EvernoteId.empty());
    EXPECT_TRUE(after.EvernoteNoteId.empty());
    EXPECT_EQ(after.EvernoteSyncTime, 0);
}

TEST_F(ManagerTest, AStoppedUploadSendsNothing) {
    const FileRecord row = LibraryNote(data() + "/Plan.kvx");
    List({});
    // Requested after List, so the manager is signed in and only the stop can keep the upload from
    // being sent.
    manager->ForceStop();
    EXPECT_FALSE(manager->upLoadKavelNote(row, {}));
    EXPECT_TRUE(service.Calls("createNote").empty());
    EXPECT_TRUE(RowOf(row.path).EvernoteId.empty());
    EXPECT_TRUE(fs::is_empty(work));
}

TEST_F(ManagerTest, FailedSignInRecordsTheError) {
    Json::Value c;
    c["users"]["alice"]["password"] = "secret";
    c["consumer_key"] = kKey;
    c["consumer_secret"] = kSecret;
    // Configured by hand because List requires its sign-in to succeed. The user and keys are
    // right, so the wrong password is the only reason for the refusal.
    service.Set(c);
    EXPECT_FALSE(manager->connectEverNote("alice", "wrong"));
    EXPECT_EQ(manager->errorKind, 0);
    EXPECT_FALSE(manager->errorText.empty());
}

}  // namespace sync_manager_test
