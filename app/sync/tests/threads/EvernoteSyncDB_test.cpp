// The second sync service's driver: whole passes on its worker thread against the service's
// stand-in over a scratch library of real notes, and the sign-in loop.

#include "sync/EvernoteSyncDB.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QSettings>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CloudSyncDrivers.h"
#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "DbManager/DbManager.h"
#include "FileInfo/FileInfo.h"
#include "LibraryContext/ProgramPaths.h"
#include "Md5/Md5.h"
#include "PageThumbnailer/PageThumbnailer.h"
#include "RealNotes.h"
#include "RowRefresh/RowRefresh.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/SecondSyncService.h"
#include "kavel_test/TempDir.h"

namespace second_driver_test {

namespace fs = std::filesystem;

constexpr const char* kKey = "kavel_test_app";
constexpr const char* kSecret = "0123456789abcdef";
constexpr int64_t kServerMs = 1'700'000'000'000;
// Rows keep the sync time in steps of 10,000 ms, so 1,700,000,000,000 ms becomes 170,000,000.
// Adding 1 to a row's time therefore equals 10 seconds on the service's clock.
constexpr int64_t kServerUnits = kServerMs / 10'000;

// Built at the first call and kept for the rest of the program, so the tests share one service. A
// test that talks to it first gives it a script of its own with Set().
kavel_test::SecondSyncService& SharedService() {
    static kavel_test::SecondSyncService service;
    return service;
}

using Stages = std::vector<std::pair<int, int>>;

// Joins a scratch library, the shared service and a driver whose messages land in received. A
// typical test scripts the service with Control(), adds rows with LibraryNote(), calls Run(), and
// then reads the messages, the files, the rows and the calls the service saw.
class DriverTest : public real_notes::RealNotesTest {
public:
    void SetUp() override {
        RealNotesTest::SetUp();
        ASSERT_GT(service.port(), 0);
        EvernoteSyncSettings s;
        s.host = service.host();
        s.consumerKey = kKey;
        s.consumerSecret = kSecret;
        s.caFile = service.caFile();
        s.receiveTimeoutMs = 20000;
        driver.SetSettings(s);
        // A fixed answer keeps the tests independent of the machine's own network state.
        driver.SetOnlineProbe([] { return true; });
    }
    void TearDown() override {
        // The order matters: the stop is asked for first, then a call the service still holds is
        // let go, and only then is the worker joined, which could otherwise sit waiting for that
        // call. The base class takes the library down last, when no worker uses it any more.
        driver.ForceStop();
        service.Release();
        driver.Join();
        RealNotesTest::TearDown();
    }

    // Starts over with an empty library; the stand-in is set up by the test.
    void Fresh() {
        // TearDown() ends the worker before the files go. The entries are removed but the scratch
        // folder itself stays, so paths under dir() remain usable for SetUp().
        TearDown();
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(dir().path()))
            fs::remove_all(entry.path(), error);
        SetUp();
    }

    // The stand-in with one notebook and the notes ({guid, archive bytes, updated, app data}).
    struct ServerNote {
        std::string guid;
        std::string body;
        // Times here are in milliseconds, unlike the rows' sync times. A zero deleted time means
        // the note still exists, and empty appData means that no entry is written for it.
        int64_t updated = kServerMs;
        std::string appData;
        int64_t deleted = 0;
    };
    // Puts all the notes into one chunk and one notebook, under a single account whose password is
    // the one Run() signs in with. An empty list is valid and gives a service without notes.
    static Json::Value Control(const std::vector<ServerNote>& notes) {
        Json::Value c;
        c["users"]["alice"]["password"] = "secret";
        c["users"]["alice"]["shard"] = "s1";
        c["consumer_key"] = kKey;
        c["consumer_secret"] = kSecret;
        Json::Value chunk;
        chunk["high"] = 1;
        chunk["notebooks"].append("nb1");
        // Set as an array up front, so that with no notes the key holds an empty list and not
        // null.
        chunk["notes"] = Json::Value(Json::arrayValue);
        for (const ServerNote& n : notes) {
            Json::Value note;
            note["guid"] = n.guid;
            note["notebook"] = "nb1";
            note["updated"] = Json::Int64(n.updated);
            if (n.deleted) note["deleted"] = Json::Int64(n.deleted);
            Json::Value r;
            // LibraryNote() builds the resource id by the same rule, so a row and a listed note
            // with the same guid also agree on their resource.
            r["guid"] = n.guid + "-res";
            r["mime"] = "application/kvx";
            r["hex"] = kavel_test::SecondSyncService::Hex(n.body);
            // The hash is taken over the raw archive bytes, not over their hex form.
            r["hash"] = Md5::ofText(n.body);
            r["fileName"] = "\"" + n.guid + ".kvx\"";
            note["resources"].append(r);
            chunk["notes"].append(note);
            if (!n.appData.empty()) c["app_data"][n.guid] = n.appData;
        }
        c["chunks"].append(chunk);
        return c;
    }
    // Gives the app data that tells where a note belongs in the library. "Came/Down.kvx" becomes a
    // path of "KavelData/Came/Down.kvx", and the pass puts that file at data() + "/Came/Down.kvx".
    static std::string AppData(const std::string& relative) {
        Json::Value v;
        v["path"] = "KavelData/" + relative;
        return Json::writeString(Json::StreamWriterBuilder(), v);
    }
    std::string NoteBytes(int pages) {
        // The counter gives each call a file name of its own. Unlike LibraryNote(), this adds no
        // row: the caller only wants the bytes of a real archive for the service to hand out.
        const std::string scratch = dir().path() + "/scratch/n" + std::to_string(++made) + ".kvx";
        RealNote(scratch, real_notes::Pages(pages));
        return kavel_test::ReadFile(scratch);
    }
    // Writes a real note and has its row inserted from the file. Without a guid the row stays
    // unlinked, as for a note that was never synced, and syncUnits is not used. With one, the row
    // is linked as if an earlier pass had synced it at syncUnits.
    FileRecord LibraryNote(const std::string& path, int pages = 1, const std::string& guid = "",
                           int64_t syncUnits = kServerUnits, const std::string& password = "") {
        real_notes::NoteSpec spec = real_notes::Pages(pages);
        spec.password = password;
        RealNote(path, spec);
        EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kInserted) << path;
        FileRecord row;
        EXPECT_TRUE(FileInfo::getFileRecord(path, row));
        if (!guid.empty()) {
            row.EvernoteId = "alice";
            row.EvernoteNoteId = guid;
            row.EvernoteResourceId = guid + "-res";
            row.EvernoteSyncTime = syncUnits;
            // The link is saved to the database as well as set in the returned copy, since the
            // driver works from the stored row.
            EXPECT_TRUE(DbManager::updateFile(row));
        }
        return row;
    }
    static FileRecord RowOf(const std::string& path) {
        FileRecord row;
        // A missing row is recorded as a failure but does not stop the test; the caller goes on
        // with a default record.
        EXPECT_TRUE(AnyRow(path, row)) << path;
        return row;
    }

    // Runs one pass and waits, pumping the UI thread, until it ends; the messages it gave.
    std::vector<SyncMessage> Run() {
        // Emptied first, so the result holds the messages of this pass alone.
        received.clear();
        EXPECT_TRUE(driver.EvernoteSyncDBByTime("alice", "secret"));
        WaitForEnd();
        return received;
    }
    void WaitForEnd() {
        // Events are processed while the worker runs, so this thread stays responsive to it. After
        // 60 seconds the loop gives up and the check below records that the pass had not ended.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (driver.IsRunning() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_FALSE(driver.IsRunning());
        driver.Join();
    }
    // Keeps the run messages as (wParam, lParam) in the order they came. In these tests a pass
    // opens with {0, 0}, adds {1, 0} once it is signed in, and ends with 2 for success or 4 for
    // failure. After a 2, the second number is 1 if something changed and 0 if nothing did.
    static Stages StagesOf(const std::vector<SyncMessage>& all) {
        Stages stages;
        for (const SyncMessage& m : all)
            if (m.message == CEvernoteSyncDB::kRunMessage) stages.emplace_back(m.wParam, m.lParam);
        return stages;
    }
    static std::vector<int> ProgressOf(const std::vector<SyncMessage>& all) {
        std::vector<int> percents;
        for (const SyncMessage& m : all)
            if (m.message == CEvernoteSyncDB::kProgressMessage) percents.push_back(m.wParam);
        return percents;
    }
    // The first number is the kind of change: the tests expect 1 for a file or folder that came
    // down, 2 for a note that went up and 3 for a removed one.
    static std::vector<std::pair<int, std::string>> ChangesOf(const std::vector<SyncMessage>& all) {
        std::vector<std::pair<int, std::string>> changes;
        for (const SyncMessage& m : all)
            if (m.message == CEvernoteSyncDB::kFileChangedMessage)
                changes.emplace_back(m.wParam, m.path.toStdString());
        return changes;
    }
    // No work folder is left in the cache.
    bool WorkFoldersGone() const {
        // rfind() with position 0 can match only at the start of the name, so this is a prefix
        // test.
        for (const auto& entry : fs::directory_iterator(cache()))
            if (entry.path().filename().string().rfind(CEvernoteSyncDB::kWorkFolderPrefix, 0) == 0)
                return false;
        return true;
    }

    kavel_test::SecondSyncService& service = SharedService();
    std::vector<SyncMessage> received;
    // Declared after received, so it is built later and destroyed earlier; its callback can then
    // never reach a vector that is already gone.
    CEvernoteSyncDB driver{[this](const SyncMessage& m) { received.push_back(m); }};
    int made = 0;
};

TEST_F(DriverTest, APassBringsNewNotesDownAndTakesLibraryNotesUp) {
    const std::string body = NoteBytes(2);
    service.Set(Control({{"g1", body, kServerMs, AppData("Came/Down.kvx")}}));
    const FileRecord local = LibraryNote(data() + "/Work/Plan.kvx", 2);
    const auto all = Run();
    EXPECT_EQ(StagesOf(all), (Stages{{0, 0}, {1, 0}, {2, 1}}));
    // The listed note came down with its folder and its row links it.
    const std::string down = data() + "/Came/Down.kvx";
    // The file must equal the served bytes exactly, so the archive is stored as it came and not
    // written anew.
    EXPECT_EQ(kavel_test::ReadFile(down), body);
    const FileRecord row = RowOf(down);
    EXPECT_EQ(row.EvernoteId, "alice");
    EXPECT_EQ(row.EvernoteNoteId, "g1");
    EXPECT_EQ(row.EvernoteResourceId, "g1-res");
    EXPECT_EQ(row.EvernoteSyncTime, kServerUnits);
    const auto changes = ChangesOf(all);
    EXPECT_NE(std::find(changes.begin(), changes.end(), std::make_pair(1, data() + "/Came")),
              changes.end());
    EXPECT_NE(std::find(changes.begin(), changes.end(), std::make_pair(1, down)), changes.end());
    EXPECT_NE(std::find(changes.begin(), changes.end(), std::make_pair(2, local.path)),
              changes.end());
    // The local note went up with one page image per page.
    const auto created = service.Calls("createNote");
    ASSERT_EQ(created.size(), 1u);
    const Json::Value& resources = created[0]["note"]["resources"];
    // The archive itself comes first, followed by one image for each of the two pages: 1 + 2 = 3.
    ASSERT_EQ(resources.size(), 3u);
    EXPECT_EQ(resources[1]["mime"].asString(), "image/png");
    EXPECT_FALSE(RowOf(local.path).EvernoteNoteId.empty());
    // Progress: 50 after the listed notes, 100 after the last library row.
    const auto percents = ProgressOf(all);
    ASSERT_FALSE(percents.empty());
    // The listing fills the first half of the scale and the library rows the second, and the
    // sorted check makes sure the value never steps back.
    EXPECT_NE(std::find(percents.begin(), percents.end(), 50), percents.end());
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_TRUE(WorkFoldersGone());
}

TEST_F(DriverTest, NothingToDoEndsWithNoChange) {
    service.Set(Control({}));
    EXPECT_EQ(StagesOf(Run()), (Stages{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_TRUE(WorkFoldersGone());
}

TEST_F(DriverTest, OpenNotesAreLeftAlone) {
    // Newer there, open here: not replaced. Changed and open: not uploaded.
    const FileRecord synced = LibraryNote(data() + "/Synced.kvx", 1, "g1", kServerUnits - 10);
    const std::string before = kavel_test::ReadFile(synced.path);
    const FileRecord fresh = LibraryNote(data() + "/Fresh.kvx");
    // The first set names the open notes and the second those open with unsaved changes. One note
    // is put in each, so each rule is tested alone: the first blocks the replacement, the second
    // the upload.
    driver.SetOpenNotes({synced.path}, {fresh.path});
    service.Set(Control({{"g1", NoteBytes(3), kServerMs, AppData("Synced.kvx")}}));
    EXPECT_EQ(StagesOf(Run()), (Stages{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(kavel_test::ReadFile(synced.path), before);
    // The newer archive is not even fetched, so the open note is ruled out before any download.
    EXPECT_TRUE(service.Calls("getResourceData").empty());
    EXPECT_TRUE(service.Calls("createNote").empty());
}

TEST_F(DriverTest, LockedNotesNeverGoUpAndLoseTheirServerCopy) {
    // Two locked notes: this one was never synced and must simply stay here, while the next has a
    // copy on the service that must go.
    LibraryNote(data() + "/Secret.kvx", 1, "", 0, "pw");
    const FileRecord synced = LibraryNote(data() + "/WasSynced.kvx", 1, "g1", kServerUnits, "pw");
    // Makes sure the password really set the row's lock mark; without it the checks below would
    // say nothing about locked notes.
    ASSERT_TRUE(RowOf(synced.path).IsLocked);
    service.Set(Control({{"g1", NoteBytes(1), kServerMs, AppData("WasSynced.kvx")}}));
    // Deleting the server's copy counts as a change, so the pass ends with 1 although nothing went
    // up.
    EXPECT_EQ(StagesOf(Run()), (Stages{{0, 0}, {1, 0}, {2, 1}}));
    EXPECT_TRUE(service.Calls("createNote").empty());
    const auto deletes = service.Calls("deleteNote");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0]["guid"].asString(), "g1");
    EXPECT_TRUE(RowOf(synced.path).EvernoteNoteId.empty());
}

TEST_F(DriverTest, ASyncedNoteMissingFromTheListingIsKeptAndGoesUpAgain) {
    // Linked to a guid that the empty listing does not contain.
    const FileRecord synced = LibraryNote(data() + "/Elsewhere.kvx", 1, "gone", kServerUnits);
    service.Set(Control({}));
    const auto all = Run();
    EXPECT_EQ(StagesOf(all), (Stages{{0, 0}, {1, 0}, {2, 1}}));
    EXPECT_TRUE(fs::exists(synced.path));
    // The first pass only cuts the link. The file stays, and nothing goes up until a pass finds
    // the row unlinked.
    EXPECT_TRUE(RowOf(synced.path).EvernoteNoteId.empty());
    // The next pass takes it up as a new note.
    EXPECT_EQ(StagesOf(Run()), (Stages{{0, 0}, {1, 0}, {2, 1}}));
    EXPECT_EQ(service.Calls("createNote").size(), 1u);
}

TEST_F(DriverTest, AServerDeletionRemovesTheUnchangedNote) {
    const FileRecord synced = LibraryNote(data() + "/Old.kvx", 1, "g1", kServerUnits);
    // The row's sync time equals the listed time, so the note counts as unchanged here and may be
    // removed. The listed note has no app data to name a path, and the file that goes is the one
    // whose row is linked to the guid.
    service.Set(Control({{"g1", NoteBytes(1), kServerMs, "", kServerMs + 1}}));
    const auto all = Run();
    EXPECT_EQ(StagesOf(all), (Stages{{0, 0}, {1, 0}, {2, 1}}));
    EXPECT_FALSE(fs::exists(synced.path));
    EXPECT_FALSE(FileInfo::isFileInDb(synced.path));
    // The whole list is compared, so the removal must be the only change reported.
    EXPECT_EQ(ChangesOf(all), (std::vector<std::pair<int, std::string>>{{3, synced.path}}));
}

TEST_F(DriverTest, ChangedOnBothSidesKeepsBothVersionsOnBothSides) {
    FileRecord local = LibraryNote(data() + "/Plan.kvx", 1, "g1", kServerUnits);
    const std::string localBytes = kavel_test::ReadFile(local.path);
    // The database layer's mark of a change here since the last sync.
    local.EvernoteResourceId.clear();
    // Sync time 170,000,001 marks a local change, while the service's copy is 60,000 ms, or 6
    // units, past the last common state. Both sides have thus moved on since they agreed.
    local.EvernoteSyncTime = kServerUnits + 1;
    ASSERT_TRUE(DbManager::updateFile(local));
    const std::string serverBytes = NoteBytes(2);
    service.Set(Control({{"g1", serverBytes, kServerMs + 60'000, AppData("Plan.kvx")}}));
    EXPECT_EQ(StagesOf(Run()), (Stages{{0, 0}, {1, 0}, {2, 1}}));
    // Here: the local version where it was, the server's beside it, linked to the server note.
    EXPECT_EQ(kavel_test::ReadFile(local.path), localBytes);
    EXPECT_EQ(kavel_test::ReadFile(data() + "/Plan(1).kvx"), serverBytes);
    // The link moves to the downloaded copy. The local file must then have no claim on "g1", or
    // its upload would overwrite the service's version.
    EXPECT_EQ(RowOf(data() + "/Plan(1).kvx").EvernoteNoteId, "g1");
    // There: the server note untouched, the local version added as a new note.
    EXPECT_TRUE(service.Calls("updateNote").empty());
    const auto created = service.Calls("createNote");
    // Only the local version goes up, under a new guid; the copy just downloaded is already there.
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]["note"]["resources"][0]["hex"].asString(),
              kavel_test::SecondSyncService::Hex(localBytes));
    const FileRecord after = RowOf(local.path);
    EXPECT_FALSE(after.EvernoteNoteId.empty());
    EXPECT_NE(after.EvernoteNoteId, "g1");
}

TEST_F(DriverTest, AFailureAfterAChangeSaysSo) {
    // The listed note comes down; the local note is over the cap and cannot go up.
    EvernoteSyncSettings s;
    s.host = service.host();
    s.consumerKey = kKey;
    s.consumerSecret = kSecret;
    s.caFile = service.caFile();
    const std::string small = NoteBytes(1);
    // The cap lets the one-page note through with 16 bytes to spare and stops the twelve-page one.
    // The file size check further down guards that assumption.
    s.resourceCap = static_cast<uint32_t>(small.size() + 16);
    driver.SetSettings(s);
    service.Set(Control({{"g1", small, kServerMs, AppData("Small.kvx")}}));
    LibraryNote(data() + "/Big.kvx", 12);
    ASSERT_GT(fs::file_size(data() + "/Big.kvx"), s.resourceCap);
    // The 4 marks a failed pass and the 2 says that something had already changed before it
    // failed; a refused sign-in ends with {4, 0}.
    EXPECT_EQ(StagesOf(Run()), (Stages{{0, 0}, {1, 0}, {4, 2}}));
    EXPECT_TRUE(fs::exists(data() + "/Small.kvx"));
    EXPECT_TRUE(WorkFoldersGone());
}

TEST_F(DriverTest, AFailedSignInFailsThePassBeforeAnyChange) {
    service.Set(Control({}));
    received.clear();
    // Called directly because Run() uses the right password. No {1, 0} is expected, since that
    // stage lies behind the sign-in.
    ASSERT_TRUE(driver.EvernoteSyncDBByTime("alice", "wrong"));
    WaitForEnd();
    EXPECT_EQ(StagesOf(received), (Stages{{0, 0}, {4, 0}}));
}

TEST_F(DriverTest, NoPasswordOrAccountReachesTheLog) {
    // One character longer than the sign-in dialog lets a user type, so a name of that size is
    // also tried on the driver itself.
    const std::string longName(65, 'n');
    for (const auto& [user, password] : {std::pair<std::string, std::string>{"alice", "Pw-7f3a9c"},
                                         {longName, "Pw-7f3a9c"},
                                         {"alice", "secret"}}) {
        SCOPED_TRACE(user.size());
        service.Set(Control({}));
        // The lengths of name and password make the file names differ (N5-9, N65-9, N5-6), as the
        // library is not emptied between rounds.
        LibraryNote(data() + "/N" + std::to_string(user.size()) + "-" +
                    std::to_string(password.size()) + ".kvx");
        kavel_test::LogCapture log(3);
        received.clear();
        ASSERT_TRUE(driver.EvernoteSyncDBByTime(QString::fromStdString(user),
                                                QString::fromStdString(password)));
        WaitForEnd();
        const bool right = password == "secret";
        // The right password takes the waiting library notes up, hence a success with a change;
        // the other two rounds fail at the sign-in.
        EXPECT_EQ(StagesOf(received).back(), right ? std::make_pair(2, 1) : std::make_pair(4, 0));
        EXPECT_FALSE(log.Has(password));
        EXPECT_FALSE(log.Has(user)) << "the account in a log line";
        // Proves that the capture saw log lines at all; with none, the two checks above would pass
        // without meaning anything.
        EXPECT_FALSE(kavel_test::LogCapture::lines.empty());
    }
}

TEST_F(DriverTest, TwentyThousandListedNotesGoneThereAndNeverHereChangeNothing) {
    std::vector<ServerNote> notes;
    // The one-byte body is no real note. It can stand here because a note deleted there and
    // unknown here must not be downloaded.
    for (int i = 0; i < 20000; ++i)
        notes.push_back({"d" + std::to_string(i), "x", kServerMs, "", kServerMs + 1});
    service.Set(Control(notes));
    const auto all = Run();
    EXPECT_EQ(StagesOf(all), (Stages{{0, 0}, {1, 0}, {2, 0}}));
    const auto percents = ProgressOf(all);
    ASSERT_FALSE(percents.empty());
    // With no library rows the second half of the progress never starts, so the last value is the
    // 50 reached after the listing.
    EXPECT_EQ(percents.back(), 50);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_TRUE(service.Calls("getResourceData").empty());
}

TEST_F(DriverTest, AnUnsetHostFailsAsAConnectionFailure) {
    // Default settings name no host. The end is {4, 1} here, which sets a failed connection apart
    // from the {4, 0} of a refused account.
    EvernoteSyncSettings s;
    driver.SetSettings(s);
    received.clear();
    ASSERT_TRUE(driver.EvernoteSyncDBByTime("alice", "secret"));
    WaitForEnd();
    EXPECT_EQ(StagesOf(received), (Stages{{0, 0}, {4, 1}}));
}

TEST_F(DriverTest, AStopEndsThePassWithoutAnEndMessage) {
    Json::Value control = Control({});
    Json::Value wait;
    // The service holds the first request it gets, so the worker is sure to be inside a call when
    // the stop comes.
    wait["at"] = 1;
    wait["kind"] = "wait";
    control["faults"].append(wait);
    service.Set(control);
    received.clear();
    ASSERT_TRUE(driver.EvernoteSyncDBByTime("alice", "secret"));
    ASSERT_TRUE(service.WaitForRequests(1));
    driver.ForceStop();
    // The pass has to end while the service still holds the call, which is why Release() comes
    // only afterwards. Swapped, the test would not show that a stop breaks off a waiting request.
    WaitForEnd();
    service.Release();
    EXPECT_EQ(StagesOf(received), (Stages{{0, 0}}));
    EXPECT_TRUE(WorkFoldersGone());
}

TEST_F(DriverTest, OfflineStartsNothing) {
    driver.SetOnlineProbe([] { return false; });
    received.clear();
    // The refusal is given by the return value alone: no worker runs, no message is sent, and
    // Join() returns with nothing to wait for.
    EXPECT_FALSE(driver.EvernoteSyncDBByTime("alice", "secret"));
    EXPECT_FALSE(driver.IsRunning());
    driver.Join();
    EXPECT_TRUE(received.empty());
}

// The sign-in loop: the dialog's answers in turn, and whether each showing had its error line.
TEST_F(DriverTest, SignInAsksAgainUntilTheServiceTakesTheAccount) {
    // One account exists, and the cases run in order on the same driver. A case that signs in
    // therefore comes before the one with a wrong password, which must not profit from it.
    service.Set(Control({}));
    struct Answer {
        bool ok;
        QString user, password;
    };
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        bool signedIn;
        // The expected error flag for each showing of the dialog; its length is thus also the
        // number of times the user is asked. The first showing has no error line, and each one
        // after a refused answer does.
        std::vector<bool> errorLines;
    } cases[] = {
        {"right at once", {{true, "alice", "secret"}}, true, {false}},
        // Once signed in, a wrong password must still be refused.
        {"wrong, then cancelled", {{true, "alice", "nope"}, {false, "", ""}}, false, {false, true}},
        {"cancelled at once", {{false, "", ""}}, false, {false}},
        {"empty fields, then right",
         {{true, "", "x"}, {true, "alice", ""}, {true, "alice", "secret"}},
         true,
         {false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t shown = 0;
        std::vector<bool> errorLines;
        driver.SetSignInDialogRunner(
            [&](QWidget*, bool showError, QString& user, QString& password, bool& stay) {
                errorLines.push_back(showError);
                // Past the end the last answer is given again instead of failing on the index.
                // Each list ends with a cancel or a right account, so the loop ends there, and a
                // showing too many appears as a longer errorLines.
                const Answer& a = c.answers.at(std::min(shown++, c.answers.size() - 1));
                user = a.user;
                password = a.password;
                stay = true;
                return a.ok;
            });
        QString user, password;
        bool stay = false;
        EXPECT_EQ(driver.EvernoteSyncInit(nullptr, user, password, stay), c.signedIn);
        EXPECT_EQ(errorLines, c.errorLines);
        EXPECT_FALSE(driver.IsRunning());
        if (c.signedIn) {
            EXPECT_EQ(user, "alice");
            EXPECT_EQ(password, "secret");
            EXPECT_TRUE(stay);
        }
    }
}

constexpr const char* kKilledPassRun = "KAVEL_SECOND_SYNC_KILLED_PASS";

// Starts this program again to run only the switched-off pass below, with the run ("root|host|
// ca file") in the environment and its output thrown away; the child's process id. A process
// of its own: a fork of this one, which has threads, could hang before its first call.
pid_t StartKilledPass(const std::string& run) {
    // fork() returns 0 in the child, which replaces itself by execv() and gets past that call only
    // if it fails; then it leaves with 127 and runs none of this program's cleanup. The parent
    // gets the process id, or -1, which the caller checks for.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv(kKilledPassRun, run.c_str(), 1);
        char filter[] = "--gtest_filter=SecondSyncKilledPass.DISABLED_OnePass";
        // The DISABLED_ prefix keeps the child's test out of ordinary runs, so the filter alone
        // would select it without running it.
        char disabled[] = "--gtest_also_run_disabled_tests";
        // Names the running program itself, so no path to the test binary has to be known.
        char self[] = "/proc/self/exe";
        char* argv[] = {self, filter, disabled, nullptr};
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        ::execv(self, argv);
        ::_exit(127);
    }
    return pid;
}

// The child's side: one pass over the scratch library under the root, until it is killed.
TEST(SecondSyncKilledPass, DISABLED_OnePass) {
    const char* run = std::getenv(kKilledPassRun);
    ASSERT_NE(run, nullptr);
    const std::string text = run;
    const size_t bar1 = text.find('|');
    // For "/r|h:1|/ca.pem" the bars are at 2 and 6, which gives the root "/r", the host "h:1" and
    // the file "/ca.pem". If there is no bar at all, bar1 is npos, bar1 + 1 wraps to 0 and this
    // search fails too, so checking bar2 covers both.
    const size_t bar2 = text.find('|', bar1 + 1);
    ASSERT_NE(bar2, std::string::npos);
    const std::string root = text.substr(0, bar1);
    // The fixture's setup does not run in this process, so paths, database and SDK are set by
    // hand. They must name the same places under the root as the parent uses, or the pass would
    // work on another library.
    ProgramPaths paths;
    paths.dataRoot = root + "/Data";
    paths.trashFolder = root + "/Trash";
    paths.scribletFolder = paths.dataRoot + "/Scriblet";
    paths.thumbnailCache = root + "/thumbs";
    paths.cacheFolder = root + "/cache";
    setProgramPaths(paths);
    DbManager::setDatabasePath(root + "/Kavel/Kavel.db");
    DbManager::setScribletFolderPath(paths.scribletFolder);
    Orvi::System::SetSDKCacheDirectoryPath((paths.cacheFolder + "/OrviSDK30").c_str());
    Orvi::System::SetScreenSize(1080, 1920);
    library_ops::PngThumbnailer thumbnailer;
    setPageThumbnailer(&thumbnailer);
    EvernoteSyncSettings s;
    s.host = text.substr(bar1 + 1, bar2 - bar1 - 1);
    s.consumerKey = kKey;
    s.consumerSecret = kSecret;
    s.caFile = text.substr(bar2 + 1);
    // The messages are dropped, as the parent judges the pass only by what it leaves on both
    // sides.
    CEvernoteSyncDB driver{[](const SyncMessage&) {}};
    driver.SetSettings(s);
    driver.SetOnlineProbe([] { return true; });
    ASSERT_TRUE(driver.EvernoteSyncDBByTime("alice", "secret"));
    while (driver.IsRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    driver.Join();
    // The thumbnailer is a local object, so the global pointer is cleared once the worker is
    // joined and before the object goes.
    setPageThumbnailer(nullptr);
}

// A pass killed (SIGKILL) while the service holds each of its calls in turn, then one whole pass:
// every note is whole on both sides and none is there twice.
TEST_F(DriverTest, AKillAtEachCallThenOnePassLeavesEveryNoteOnceOnBothSides) {
    const std::string serverBody = NoteBytes(1);
    std::map<std::string, std::string> expected;  // relative path -> bytes
    // Prepares the same starting state each time: two notes only here and one only there. With
    // holdAt above 0 the service holds that call; 0 lets the whole pass through.
    const auto setUp = [&](int holdAt) {
        Json::Value control = Control({{"g1", serverBody, kServerMs, AppData("Came/S.kvx")}});
        control["list_stored"] = true;
        if (holdAt > 0) {
            Json::Value wait;
            wait["at"] = holdAt;
            wait["kind"] = "wait";
            control["faults"].append(wait);
        }
        service.Set(control);
        LibraryNote(data() + "/A.kvx", 1);
        LibraryNote(data() + "/Work/B.kvx", 2);
        // Read again on each setup, because the library notes are written anew and these are the
        // bytes to compare with.
        expected = {{"A.kvx", kavel_test::ReadFile(data() + "/A.kvx")},
                    {"Work/B.kvx", kavel_test::ReadFile(data() + "/Work/B.kvx")},
                    {"Came/S.kvx", serverBody}};
    };
    setUp(0);
    Run();
    // The uncut pass shows how many calls there are, and the loop then kills a fresh pass at each
    // of them, from 1 to this number.
    const int calls = service.RequestCount();
    ASSERT_GE(calls, 8);

    for (int n = 1; n <= calls; ++n) {
        SCOPED_TRACE("killed at call " + std::to_string(n));
        Fresh();
        setUp(n);
        // This thread lets go of the database before another process opens the same file.
        DbManager::closeThreadConnection();
        const pid_t child =
            StartKilledPass(dir().path() + "|" + service.host() + "|" + service.caFile());
        ASSERT_GT(child, 0);
        // Once the service has request n in hand and holds it, the child is stuck in that call, so
        // the kill hits a known point.
        ASSERT_TRUE(service.WaitForRequests(n));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must have died from the signal. Had it ended by itself, this round would not
        // have tested a broken pass.
        EXPECT_TRUE(WIFSIGNALED(status));
        // The held call goes on there, as one the service took just before the kill.
        service.Release();
        // Waits, for up to 30 seconds, until the released call is on the service's list, so the
        // next pass does not start ahead of its effect.
        ASSERT_TRUE(QTest::qWaitFor([&] { return int(service.Calls().size()) >= n; }, 30000));

        const Stages stages = StagesOf(Run());
        ASSERT_FALSE(stages.empty());
        // Only the success is checked: whether this pass still had something to change depends on
        // where the last one was killed.
        EXPECT_EQ(stages.back().first, 2);

        // Here: the three notes, each whole and linked.
        std::map<std::string, std::string> local;
        for (const auto& entry : fs::recursive_directory_iterator(data()))
            if (entry.is_regular_file() && entry.path().extension() == ".kvx")
                local[entry.path().string().substr(data().size() + 1)] =
                    kavel_test::ReadFile(entry.path().string());
        EXPECT_EQ(local, expected);
        for (const auto& [relative, bytes] : local) {
            // Bytes and link are checked separately: a note can be whole and still have lost its
            // tie to the service, and a later pass would then take it up a second time.
            EXPECT_TRUE(FileInfo::isValidNoteFile(data() + "/" + relative)) << relative;
            EXPECT_FALSE(RowOf(data() + "/" + relative).EvernoteNoteId.empty()) << relative;
        }
        // There: the same three archives, each once.
        std::multiset<std::string> server;
        const Json::Value state = service.State();
        for (const std::string& guid : state["notes"].getMemberNames()) {
            const Json::Value& note = state["notes"][guid];
            // Deleted notes stay in the service's state with a time, so they are passed over and
            // only the live ones are counted.
            if (note.isMember("deleted") && note["deleted"].asInt64() != 0) continue;
            // A multiset keeps equal archives apart, so a note uploaded twice makes four entries
            // against the three wanted and is noticed.
            server.insert(
                kavel_test::SecondSyncService::Unhex(note["resources"][0]["hex"].asString()));
        }
        std::multiset<std::string> wanted;
        for (const auto& [relative, bytes] : expected) wanted.insert(bytes);
        // Compared inside EXPECT_TRUE so that a failure prints the number of archives and not
        // their raw bytes.
        EXPECT_TRUE(server == wanted) << server.size() << " archives there";
        // Stops at the first call that fails; the trace above names it, and the remaining rounds
        // would each cost another child and pass.
        if (HasFailure()) return;
    }
}

}  // namespace second_driver_test

namespace second_driver_settings_test {

TEST(SecondSyncSettings, TheProfileGivesTheServiceAndSaneLimits) {
    kavel_test::TempDir dir;
    const QString file = QString::fromStdString(dir.path() + "/profile.ini");
    {
        // The inner block ends the writer before the profile is read, as QSettings writes its
        // pending values when it is destroyed.
        QSettings s(file, QSettings::IniFormat);
        s.setValue("SecondSync/Host", "127.0.0.1:8443");
        s.setValue("SecondSync/ConsumerKey", "key");
        s.setValue("SecondSync/ConsumerSecret", "secret");
        s.setValue("SecondSync/CaFile", "/x/ca.pem");
        s.setValue("SecondSync/ConnectTimeout", 2500);
        // A negative timeout and, in the next line, one that is no number: both must give way to
        // the defaults and leave the valid values beside them in force.
        s.setValue("SecondSync/SendTimeout", -4);
        s.setValue("SecondSync/ReceiveTimeout", "soon");
        s.setValue("SecondSync/ResourceCap", 4096);
    }
    const EvernoteSyncSettings s = CEvernoteSyncDB::ReadSettings(file);
    const EvernoteSyncSettings defaults;
    EXPECT_EQ(s.host, "127.0.0.1:8443");
    EXPECT_EQ(s.consumerKey, "key");
    EXPECT_EQ(s.consumerSecret, "secret");
    EXPECT_EQ(s.caFile, "/x/ca.pem");
    EXPECT_EQ(s.connectTimeoutMs, 2500);
    EXPECT_EQ(s.sendTimeoutMs, defaults.sendTimeoutMs);
    EXPECT_EQ(s.receiveTimeoutMs, defaults.receiveTimeoutMs);
    EXPECT_EQ(s.resourceCap, 4096u);
    // Nothing set: no service, the defaults.
    const EvernoteSyncSettings none =
        CEvernoteSyncDB::ReadSettings(QString::fromStdString(dir.path() + "/none.ini"));
    EXPECT_TRUE(none.host.empty());
    EXPECT_EQ(none.resourceCap, defaults.resourceCap);
}

}  // namespace second_driver_settings_test

namespace second_frame_drivers_test {

using second_driver_test::DriverTest;

// Records the messages the frame receives.
class FrameReceiver : public QObject {
public:
    bool event(QEvent* e) override {
        // Other events go on to QObject. The type is checked before the cast below, which is valid
        // only for this kind of event.
        if (e->type() != CKavelMessageEvent::EventType()) return QObject::event(e);
        const auto* m = static_cast<CKavelMessageEvent*>(e);
        // Messages of other kinds are taken as handled but not recorded, so stages can be compared
        // with the lists used for the driver alone.
        if (m->message == CEvernoteSyncDB::kRunMessage)
            stages.emplace_back(static_cast<int>(m->wParam), static_cast<int>(m->lParam));
        return true;
    }
    second_driver_test::Stages stages;
};

// The frame's drivers over a profile of the stand-in: the sign-in's connection test, then a
// pass that leaves the note open with changes alone and takes the other up.
TEST_F(DriverTest, TheFramesDriversSignInAndRunAPassOverTheProfile) {
    const std::string profile = dir().path() + "/profile.ini";
    {
        QSettings s(QString::fromStdString(profile), QSettings::IniFormat);
        s.setValue("SecondSync/Host", QString::fromStdString(service.host()));
        s.setValue("SecondSync/ConsumerKey", "kavel_test_app");
        s.setValue("SecondSync/ConsumerSecret", "0123456789abcdef");
        s.setValue("SecondSync/CaFile", QString::fromStdString(service.caFile()));
    }
    auto* options = new CNoteOptions(QString::fromStdString(dir().path() + "/settings.ini"),
                                     QString::fromStdString(dir().path() + "/autostart"),
                                     QString::fromStdString(data()));
    // The call hands back the options that were in place. They are restored at the end, and the
    // same function then returns the test's own object for deletion.
    CNoteOptions* previous = ReplaceNoteOptions(options);
    options->m_values.accountId = QStringLiteral("alice");
    service.Set(Control({}));
    const FileRecord open = LibraryNote(data() + "/Open.kvx");
    const FileRecord other = LibraryNote(data() + "/Other.kvx");
    {
        // The receiver is declared before the drivers and so outlives them. The block also ends
        // both before the options are put back and deleted.
        FrameReceiver frame;
        CCloudSyncDrivers drivers(&frame, nullptr, QString::fromStdString(profile), nullptr);
        drivers.secondDriver().SetOnlineProbe([] { return true; });
        drivers.SetOpenNotesQuery([&](std::set<std::string>& o, std::set<std::string>& changed) {
            // The note is both open and changed, so it must be passed over while the other one
            // goes up.
            o.insert(open.path);
            changed.insert(open.path);
        });
        // The wrong password is tried first, so the refusal cannot be due to an earlier sign-in,
        // and it must not spoil the right one that follows.
        EXPECT_FALSE(drivers.EvernoteConnect(QStringLiteral("alice"), QStringLiteral("nope")));
        ASSERT_TRUE(drivers.EvernoteConnect(QStringLiteral("alice"), QStringLiteral("secret")));
        EXPECT_EQ(drivers.EvernoteUserName(), QStringLiteral("alice"));
        drivers.EvernoteSyncPass();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (drivers.EvernoteIsRunning() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        drivers.secondDriver().Join();
        EXPECT_EQ(frame.stages, (second_driver_test::Stages{{0, 0}, {1, 0}, {2, 1}}));
    }
    const auto created = service.Calls("createNote");
    // One upload, and its bytes are those of the other note; the open one keeps an unlinked row,
    // so it remains due for a later pass.
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]["note"]["resources"][0]["hex"].asString(),
              kavel_test::SecondSyncService::Hex(kavel_test::ReadFile(other.path)));
    EXPECT_TRUE(RowOf(open.path).EvernoteNoteId.empty());
    delete ReplaceNoteOptions(previous);
}

}  // namespace second_frame_drivers_test
