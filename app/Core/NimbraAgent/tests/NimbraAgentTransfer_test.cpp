// Uploads and downloads against the cloud stand-in, with real notes in two libraries (each its
// own data, cache and trash folders and database) synced in turn.

#include <gtest/gtest.h>
#include <json/json.h>
#include <kavelPcNetwork/CloudClient.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "Md5/Md5.h"
#include "NimbraAgent/NimbraAgent.h"
#include "NimbraAgentFixture.h"
#include "NoteReader/NoteReader.h"
#include "RealNotes.h"
#include "RowRefresh/RowRefresh.h"
#include "SecretStore/SecretStore.h"
#include "SyncRows/SyncRows.h"
#include "ZipNimbra/ZipNimbra.h"
#include "kavel_test/Files.h"
#include "kavel_test/NimbraCloud.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"
#include "orvi/ZipExtract.h"

namespace {

namespace fs = std::filesystem;
using ControlCore::NimbraAgent;
using kavel_test::CloudFault;
using kavel_test::CloudItem;
using kavel_test::CloudSetup;
using nimbra_test::kAccount;
using nimbra_test::kClientId;
using nimbra_test::kClientTypeId;
using nimbra_test::kToken;
using NimbraSyncInfo = SyncRows::NimbraSyncValues;

// What a library holds: each note's meta files (path inside the note -> digest of its bytes) and
// each folder, by the path below the data folder.
using Contents = std::map<std::string, std::map<std::string, std::string>>;

// Unpacks the note into scratch and keys each file by its path below it: substr(scratch.size() +
// 1) drops the folder and one slash, so scratch must be given without a trailing slash. Scratch is
// emptied first because a call that failed to unpack returns without cleaning up, and its
// leftovers would otherwise be counted as files of this note.
std::map<std::string, std::string> MetaFiles(const std::string& note, const std::string& scratch) {
    std::map<std::string, std::string> files;
    fs::remove_all(scratch);
    // A note that does not unpack yields one entry that holds its own path. Such a result differs
    // from that of a readable note, and from that of an unreadable note at another path, so a
    // comparison fails and shows which note it was.
    if (Orvi::ExtractZipArchive(note.c_str(), scratch.c_str(), nullptr) != 0) {
        files["<unreadable>"] = note;
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(scratch))
        if (entry.is_regular_file())
            files[entry.path().string().substr(scratch.size() + 1)] =
                Md5::ofText(kavel_test::ReadFile(entry.path().string()));
    fs::remove_all(scratch);
    return files;
}

class NimbraTransferTest : public real_notes::RealNotesTest {
protected:
    // Everything Use needs to switch over: the folder set and the database file that belongs to
    // it.
    struct Library {
        ProgramPaths paths;
        std::string db;
    };

    // The secret store has to be in place before MakeLibrary sets an account with its token. The
    // client settings and the network probe are global to the process, which is why TearDown puts
    // each of them back. The probe is replaced so that a run does not depend on the network of the
    // machine.
    void SetUp() override {
        RealNotesTest::SetUp();
        ASSERT_GT(cloud.port(), 0);
        DbManager::setSecretStore(&secrets_);
        CloudSetup setup;
        setup.token = kToken;
        cloud.Set(setup);
        cloud_client_settings settings;
        settings.account_host = cloud.address();
        settings.client_id = kClientId;
        settings.ca_file = cloud.caFile();
        cloud_sync_set_settings(settings);
        cloud_sync_set_network_probe(nimbra_test::AlwaysUp);
        a_ = MakeLibrary("A", true);
        b_ = MakeLibrary("B", false);
        // MakeLibrary leaves the library it made in use, which here is B; tests start in A.
        Use(a_);
    }
    // Goes back to A first, so the base class cleans up with its own paths and database in place.
    // The secret store is a member of this fixture and is unhooked before it is destroyed.
    void TearDown() override {
        Use(a_);
        cloud_sync_set_network_probe(nullptr);
        cloud_sync_set_settings(cloud_client_settings{});
        DbManager::setSecretStore(nullptr);
        RealNotesTest::TearDown();
    }

    // Library A is the fixture's own; B has folders and a database of its own.
    Library MakeLibrary(const std::string& name, bool own) {
        Library lib;
        // Starts from the paths in use at the moment of the call, so a field not replaced below
        // keeps the value of that library. A takes them over unchanged, so it has to be made while
        // the fixture's own paths are still set, that is, before B.
        lib.paths = programPaths();
        lib.db = dbPath();
        if (!own) {
            const std::string root = dir() / name;
            lib.paths.dataRoot = root + "/Data";
            lib.paths.trashFolder = root + "/Trash";
            lib.paths.scribletFolder = lib.paths.dataRoot + "/Scriblet";
            lib.paths.thumbnailCache = root + "/thumbs";
            lib.paths.cacheFolder = root + "/cache";
            lib.db = root + "/library.db";
            for (const std::string& f :
                 {lib.paths.dataRoot, lib.paths.trashFolder, lib.paths.scribletFolder,
                  lib.paths.thumbnailCache, lib.paths.cacheFolder})
                fs::create_directories(f);
        }
        // The account is set for the library in use, so the switch comes first. It also means the
        // caller is left in the new library and has to call Use to get back to another one.
        Use(lib);
        EXPECT_TRUE(DbManager::setNimbraAccount(kToken, "user1", kAccount, true));
        return lib;
    }
    // The thread's connection is closed before the path changes, so that the next query opens the
    // new database instead of going on in the old one. Paths and database have to change together,
    // or rows would name files of the other library.
    void Use(const Library& lib) {
        DbManager::closeThreadConnection();
        DbManager::setDatabasePath(lib.db);
        DbManager::setScribletFolderPath(lib.paths.scribletFolder);
        setProgramPaths(lib.paths);
    }

    // One whole run of the agent in the library in use; false with the code when it failed.
    bool Sync(int* code = nullptr, int timeout = 10,
              ControlCore::OpenChangesQuery openChanges = nullptr) {
        // Goes through the same steps in the same order as a full run. The && chain stops at the
        // first step that fails, while closeHandle is called either way. Downloads come before
        // uploads, which the conflict tests count on: a library sees the server's version before
        // it sends its own.
        nimbra_test::Ignored ignored;
        nimbra_test::Events events;
        NimbraAgent agent;
        // Leaves *code untouched, so a caller that prints it sees the value it had before the
        // call.
        if (!agent.construct(&ignored)) return false;
        if (openChanges) agent.setOpenChangesQuery(std::move(openChanges));
        ControlCore::NimbraAgentSettings s;
        s.clientId = kClientId;
        s.clientTypeId = kClientTypeId;
        s.connectTimeout = timeout;
        s.requestTimeout = timeout;
        agent.setSettings(s);
        agent.setOnSyncChangeListener(&events);
        // Stays 0 when openHandle or deleteLocalData is the step that failed, since neither takes
        // the code. A false result with code 0 therefore points at one of these two, or at a step
        // that set no code.
        int c = 0;
        bool ok = agent.openHandle() && agent.initializeInfo(&c) && agent.prepareToSync(&c) &&
                  agent.deleteLocalData() && agent.downSync(&c) && agent.upSync(&c) &&
                  agent.deleteServerData(&c);
        // Has to come before the look into the cache folder below, which expects the run's work
        // folder to be gone. That check compares rfind(prefix, 0) with 0, which is a test for
        // "starts with the prefix".
        agent.closeHandle();
        if (code) *code = c;
        // The run's work folder went with it.
        for (const auto& entry : fs::directory_iterator(programPaths().cacheFolder))
            EXPECT_NE(entry.path().filename().string().rfind(NimbraAgent::kRunFolderPrefix, 0), 0u)
                << entry.path();
        return ok;
    }

    // The folders of the library in use.
    static std::string Data() { return programPaths().dataRoot; }
    static std::string Trash() { return programPaths().trashFolder; }

    // One whole run in a process of its own, for the library in use: 0 when it succeeded.
    int SyncInChild() {
        // The connection is closed before the fork so that parent and child do not share an open
        // one; each opens its own when it next needs the database. The flush keeps buffered output
        // from existing in both processes after the fork.
        DbManager::closeThreadConnection();
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            int code = 0;
            const bool ok = Sync(&code);
            // The child leaves through _exit, which skips static destructors and exit handlers
            // that belong to the parent's test program. Its connection is therefore closed by
            // hand. The exit status carries the result of Sync and nothing else.
            DbManager::closeThreadConnection();
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        // The order of the tests matters: after a failed fork child is -1, and waitpid(-1) would
        // wait for any child at all. A child ended by a signal has no exit status and also gives
        // -1, which no caller takes for success.
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    // A real note of n pages (its row added as the library would).
    std::string AddNote(const std::string& relative, int pages) {
        // The folders on the way are made first and get rows of their own, so "Work/Deep/Note
        // 2.kvx" adds up to three rows. The row of the note has to be an insertion, so the same
        // relative path cannot be added twice in one library.
        const std::string path = Data() + "/" + relative;
        MakeFolders(fs::path(relative).parent_path().string());
        EXPECT_TRUE(real_notes::WriteNote(cache(), path, real_notes::Pages(pages)));
        EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kInserted) << path;
        return path;
    }
    void MakeFolders(const std::string& relative) {
        // A note at the top of the data folder has an empty parent path and needs no folder.
        if (relative.empty()) return;
        std::string at = Data();
        // Walks down one part at a time, so "Work/Deep" gives a row to Work and then to Work/Deep.
        // A folder that exists is passed over, so repeated calls with a common parent do not
        // expect a second insertion.
        for (const auto& part : fs::path(relative)) {
            at += "/" + part.string();
            if (!fs::exists(at)) {
                fs::create_directories(at);
                EXPECT_EQ(RowRefresh::refreshFileRecord(at), RowRefresh::kInserted) << at;
            }
        }
    }
    // Adds a page to the note and marks it changed, as saving it in the program does.
    void ChangeNote(const std::string& path) {
        // An ASSERT in a helper returns from the helper only; the test goes on with the failure
        // noted. The same holds for TrashNote and Open.
        ASSERT_TRUE(Edit(path, [](Orvi::NoteDoc& note) { return note.AppendPage() != nullptr; }));
        ASSERT_NE(RowRefresh::refreshFileRecord(path), RowRefresh::kSkipped);
        // The row is read after the refresh, so updateFile writes the refreshed values back
        // together with the mark. A row read earlier would put the old ones back.
        FileRecord row;
        ASSERT_TRUE(Live(path, row));
        row.dirty = 1;
        ASSERT_TRUE(DbManager::updateFile(row));
    }
    // Moves the note to the trash as the library's delete does.
    void TrashNote(const std::string& path) {
        FileRecord row;
        ASSERT_TRUE(Live(path, row));
        // The name is kept before the row is changed. The file goes into the trash under its plain
        // name, so two notes of the same name from different folders would meet at one path there.
        const std::string name = row.name;
        const std::string trashed = Trash() + "/" + name;
        fs::rename(path, trashed);
        ASSERT_TRUE(DbManager::deleteFile(path));
        // The record read above is inserted again with only its path, folder and deleted flag
        // altered, so the syncname that ties it to its item on the server goes along. The old row
        // is deleted first, which leaves one row for the note.
        row.path = trashed;
        row.FolderPath = Trash() + "/";
        row.deleted = 1;
        ASSERT_TRUE(DbManager::insertFile(row));
        DeletedFileRecord d;
        d.deletedPath = trashed;
        d.deletedFolder = Trash() + "/";
        d.originPath = path;
        d.originName = name;
        d.originFolder = fs::path(path).parent_path().string() + "/";
        ASSERT_TRUE(DbManager::insertDeletedFile(d));
    }

    // The library in use as its files hold it, and as its rows name it.
    Contents Held() {
        Contents held;
        const std::string scratch = dir() / "scratch";
        for (const auto& entry : fs::recursive_directory_iterator(Data())) {
            const std::string path = entry.path().string();
            const std::string relative = path.substr(Data().size() + 1);
            // Passes over the scriblet folder, which lies inside the data folder but is made by
            // the set-up and has no row here. The test is on the start of the relative path, so a
            // test note named "Scriblet..." at the top would be left out as well.
            if (relative.rfind("Scriblet", 0) == 0) continue;
            FileRecord row;
            EXPECT_TRUE(Live(path, row)) << "no row: " << path;
            // For a folder, operator[] alone creates an entry with no files. The slash at its end
            // keeps a folder "Plan/" apart from a note, and an empty folder missing on one side
            // makes the two maps differ.
            if (entry.is_directory())
                held[relative + "/"];
            else
                held[relative] = MetaFiles(path, scratch);
        }
        return held;
    }
    int PagesOf(const std::string& path) {
        // Stays -1 when the note cannot be opened, so a comparison with a page count fails too.
        int pages = -1;
        EXPECT_TRUE(useReadOnlyNote(path, nullptr, [&](Orvi::NoteDoc& note) {
            pages = note.GetPageCount();
            return true;
        }));
        return pages;
    }
    // The live items of the server.
    std::map<std::string, Json::Value> LiveItems() {
        std::map<std::string, Json::Value> items;
        for (const auto& [key, item] : cloud.Items()) {
            if (item.deleted) continue;
            Json::Value v;
            std::istringstream in(item.value);
            std::string errors;
            // A value that does not parse fails the test but still gets an entry, so that the
            // number of items stays right.
            EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &v, &errors));
            items[key] = v;
        }
        return items;
    }
    // Every live note item's objects are there with its checksums.
    void ExpectServerWhole() {
        const auto objects = cloud.Objects();
        for (const auto& [key, item] : LiveItems()) {
            for (const Json::Value& detail : item["FILEDETAIL"]) {
                const std::string path = detail["path"].asString();
                // An object is named by the item's key and the last part of the path alone: under
                // key K1, "Work/Plan/media/mediaInfo.dat" is "KAVEL3/K1/mediaInfo.dat". For a path
                // without a slash rfind gives npos, npos + 1 is 0, and the whole path is used.
                const std::string name = "KAVEL3/" + key + "/" + path.substr(path.rfind('/') + 1);
                const auto it = objects.find(name);
                // Checked before the digest is taken, because the next line reads through the
                // iterator.
                ASSERT_NE(it, objects.end()) << name;
                EXPECT_EQ(Md5::ofText(it->second), detail["checksum"].asString()) << name;
            }
        }
    }

    // The meta files (path inside the note -> bytes) of a real note of n pages.
    std::map<std::string, std::string> NoteMeta(int pages) {
        // The note is built outside the data folder and gets no row, so no library takes it for
        // its own. The bytes are returned, not digests, because ServerNote and the local notes of
        // the tests are made from them; Digests turns them into the form Held gives.
        const std::string note = dir() / "made.kvx";
        const std::string scratch = dir() / "made";
        fs::remove(note);
        EXPECT_TRUE(real_notes::WriteNote(cache(), note, real_notes::Pages(pages)));
        fs::remove_all(scratch);
        EXPECT_EQ(Orvi::ExtractZipArchive(note.c_str(), scratch.c_str(), nullptr), 0);
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(scratch))
            if (entry.is_regular_file())
                files[entry.path().string().substr(scratch.size() + 1)] =
                    kavel_test::ReadFile(entry.path().string());
        fs::remove_all(scratch);
        fs::remove(note);
        return files;
    }
    static std::map<std::string, std::string> Digests(
        const std::map<std::string, std::string>& files) {
        std::map<std::string, std::string> digests;
        for (const auto& [name, bytes] : files) digests[name] = Md5::ofText(bytes);
        return digests;
    }
    // The item text of a note or folder as an upload writes it.
    static std::string ItemValue(const std::string& syncPath, const std::string& isFolder,
                                 const std::string& fileSize,
                                 const std::vector<std::pair<std::string, std::string>>& details,
                                 const std::string& favorites = "0") {
        // The values under FILES are strings, numbers and flags included. syncname is a fixed "x"
        // that differs from the notes' names, so a note that arrives as "Good.kvx" got its name
        // from syncpath.
        Json::Value value(Json::objectValue);
        Json::Value& files = value["FILES"];
        files["TemplateType"] = "-1";
        files["FileSize"] = fileSize;
        files["HasVoiceRecord"] = "0";
        files["InnerNoteCount"] = "1";
        files["HasFavorites"] = favorites;
        files["syncname"] = "x";
        files["syncpath"] = syncPath;
        files["CoverType"] = "0";
        files["ModifiedTime"] = "1700000000000";
        files["IsFolder"] = isFolder;
        files["HasTag"] = "0";
        files["account_type"] = "com.velmora.app.signin";
        files["account_name"] = kAccount;
        // Set to an array explicitly, so that an item without details, such as a folder, is
        // written with [] and not with null.
        Json::Value& list = value["FILEDETAIL"] = Json::Value(Json::arrayValue);
        for (const auto& [path, checksum] : details) {
            Json::Value d;
            d["path"] = path;
            d["checksum"] = checksum;
            list.append(d);
        }
        return Json::writeString(Json::StreamWriterBuilder(), value);
    }
    // A note on the server under the key, at the path below the data folder.
    static void ServerNote(CloudSetup& setup, const std::string& key, const std::string& relative,
                           const std::map<std::string, std::string>& meta, uint64_t time,
                           const std::string& favorites = "0") {
        // Cuts the four characters of ".kvx", so relative has to end in it. "Plan.kvx" gives
        // details such as "Plan/note.note", and for key K1 the bytes go to "KAVEL3/K1/note.note".
        const std::string prefix = relative.substr(0, relative.size() - 4);
        std::vector<std::pair<std::string, std::string>> details;
        for (const auto& [inner, bytes] : meta) {
            // Checksum and object come from the same bytes, so the item is consistent as built.
            // Tests that need a mismatch change the setup afterwards.
            details.emplace_back(prefix + "/" + inner, Md5::ofText(bytes));
            setup.objects["KAVEL3/" + key + "/" + inner.substr(inner.rfind('/') + 1)] = bytes;
        }
        // The fields are the value, the deleted flag and the timestamp. The timestamp is what a
        // library's sync1 is compared with in the tests and what it holds after a download.
        setup.items[key] = {ItemValue("KavelData/" + relative, "0", "100", details, favorites),
                            false, time};
    }
    // Goes to the database of the library given, whichever one is in use.
    static int CountIn(const Library& lib, const std::string& sql) {
        return std::stoi(SqlOn(lib.db, sql).at(0));
    }
    // The files below the folder, by path.
    static std::vector<std::string> FilesBelow(const std::string& folder) {
        // Folders are listed as well as files: a data folder with one note and the scriblet folder
        // gives two entries. The result is sorted because std::set_difference needs sorted ranges.
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // An agent with its handle open for direct calls, its plan given as the lists.
    struct DirectAgent {
        // The two listeners are declared before the agent, so they are destroyed after it and the
        // pointers it was given stay valid for its whole life.
        nimbra_test::Ignored ignored;
        nimbra_test::Events events;
        NimbraAgent agent;
    };
    void Open(DirectAgent& a, const std::vector<std::string>& upload,
              const std::vector<std::string>& download = {}) {
        // Does what Sync does up to initializeInfo, then hands the agent a ready plan in place of
        // prepareToSync. Only the account is asked for on the way, so this call costs one request
        // and the next request belongs to the step under test.
        ASSERT_TRUE(a.agent.construct(&a.ignored));
        ControlCore::NimbraAgentSettings s;
        s.clientId = kClientId;
        s.clientTypeId = kClientTypeId;
        s.connectTimeout = 10;
        s.requestTimeout = 10;
        a.agent.setSettings(s);
        a.agent.setOnSyncChangeListener(&a.events);
        ASSERT_TRUE(a.agent.openHandle());
        int code = 0;
        ASSERT_TRUE(a.agent.initializeInfo(&code)) << code;
        Json::Value root(Json::objectValue);
        // The four lists start as null and are all present in the text. append turns a null value
        // into an array, so a list with no entries stays null in the plan.
        for (const char* name : {"deletedList", "downloadList", "toDeleteList", "uploadList"})
            root[name] = Json::Value();
        for (const auto& e : upload) root["uploadList"].append(e);
        for (const auto& e : download) root["downloadList"].append(e);
        ASSERT_TRUE(a.agent.jsonParse(Json::writeString(Json::StreamWriterBuilder(), root)));
    }
    static Json::Value ParseJson(const std::string& text) {
        Json::Value v;
        std::istringstream in(text);
        std::string errors;
        EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &v, &errors)) << text;
        return v;
    }

    // Shared by the tests, so SetUp begins with a fresh setup that has the token alone. A test
    // that wants to go on from the server's present state copies Items() and Objects() into its
    // new setup before it calls Set.
    kavel_test::NimbraCloud& cloud = nimbra_test::SharedCloud();
    // DbManager keeps a pointer to this from SetUp to TearDown.
    MemorySecretStore secrets_;
    Library a_, b_;
};

TEST_F(NimbraTransferTest, TwoLibrariesEndEqual) {
    for (const char* folder : {"Work", "Work/Deep", "Home"}) MakeFolders(folder);
    std::vector<std::string> notes;
    // Spreads 20 notes over four places with 1 to 3 pages each. Note 2 lands in Work/Deep with 1 +
    // 2 % 3 = 3 pages, Note 3 in Home with 1 page, and Note 4 at the top with 2.
    for (int i = 0; i < 20; ++i) {
        const char* folder = i % 4 == 0   ? ""
                             : i % 4 == 1 ? "Work/"
                             : i % 4 == 2 ? "Work/Deep/"
                                          : "Home/";
        notes.push_back(
            AddNote(std::string(folder) + "Note " + std::to_string(i) + ".kvx", 1 + i % 3));
    }
    int code = 0;
    ASSERT_TRUE(Sync(&code)) << code;
    const Contents first = Held();
    // 20 notes and 3 folders; a folder is an item on the server too.
    EXPECT_EQ(first.size(), 23u);
    EXPECT_EQ(LiveItems().size(), 23u);
    ExpectServerWhole();

    // B runs in a process of its own.
    Use(b_);
    ASSERT_EQ(SyncInChild(), 0);
    EXPECT_EQ(Held(), first);
    EXPECT_EQ(PagesOf(Data() + "/Work/Deep/Note 2.kvx"), 3);
    // Nothing more to do on either side.
    ASSERT_EQ(SyncInChild(), 0);
    EXPECT_EQ(Held(), first);

    ChangeNote(Data() + "/Home/Note 3.kvx");
    Use(a_);
    TrashNote(Data() + "/Note 4.kvx");
    // Three runs are needed: A sends its deletion, B takes it over and sends its changed note, and
    // A fetches that change. With only the first two, A would still hold the old Note 3.
    for (Library* lib : {&a_, &b_, &a_}) {
        Use(*lib);
        if (lib == &b_) {
            ASSERT_EQ(SyncInChild(), 0);
        } else {
            ASSERT_TRUE(Sync(&code)) << code;
        }
    }
    const Contents onA = Held();
    Use(b_);
    EXPECT_EQ(Held(), onA);
    // The comparison above would also hold if neither change had travelled, so each is checked by
    // itself: Note 4 is gone from B, Note 3 went from 1 page to 2, and 23 items became 22.
    EXPECT_EQ(onA.count("Note 4.kvx"), 0u);
    EXPECT_EQ(PagesOf(Data() + "/Home/Note 3.kvx"), 2);
    EXPECT_EQ(LiveItems().size(), 22u);
    ExpectServerWhole();
}

// A note that comes down is made as a copied note is: 0644 under the umask.
TEST_F(NimbraTransferTest, ADownloadedNoteHasTheModeOfACopiedNote) {
    AddNote("Trip.kvx", 1);
    int code = 0;
    ASSERT_TRUE(Sync(&code)) << code;
    Use(b_);
    // Set before the fork, because the child inherits the mask, and put back before the first
    // ASSERT, so that a failure cannot leave it in force for later tests.
    const mode_t old = ::umask(027);
    const int result = SyncInChild();
    ::umask(old);
    ASSERT_EQ(result, 0);
    struct stat st {};
    ASSERT_EQ(::stat((Data() + "/Trip.kvx").c_str(), &st), 0);
    // The mask 0777 drops the file type bits. 0644 without the bits of 027 is 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(NimbraTransferTest, ANoteChangedOnBothSidesIsKeptTwice) {
    const std::string plan = AddNote("Plan.kvx", 1);
    int code = 0;
    ASSERT_TRUE(Sync(&code)) << code;
    Use(b_);
    ASSERT_TRUE(Sync(&code)) << code;
    // Two added pages here and one on A make versions that differ from each other and from the
    // common start, so neither side can be mistaken for an unchanged note.
    ChangeNote(Data() + "/Plan.kvx");
    ChangeNote(Data() + "/Plan.kvx");  // B's version: three pages
    // Taken before any further run, as the measure for what each library must still hold
    // afterwards.
    const auto bVersion = MetaFiles(Data() + "/Plan.kvx", dir() / "scratch");
    Use(a_);
    ChangeNote(plan);  // A's version: two pages
    const auto aVersion = MetaFiles(plan, dir() / "scratch");
    // A sends its version first. B then finds the item changed while its own note is changed too:
    // it keeps its file, takes A's version as "Plan(1).kvx" and sends its own as a second item. On
    // its second run A gets that item, whose name is taken there, and stores it as "Plan(1).kvx".
    for (Library* lib : {&a_, &b_, &a_}) {
        Use(*lib);
        ASSERT_TRUE(Sync(&code)) << code;
    }
    Use(a_);
    Contents onA = Held();
    EXPECT_EQ(onA.size(), 2u);
    EXPECT_EQ(onA["Plan.kvx"], aVersion);
    EXPECT_EQ(onA["Plan(1).kvx"], bVersion);
    Use(b_);
    Contents onB = Held();
    // The names come out crosswise: in each library the name "Plan.kvx" stays with the version
    // made there.
    EXPECT_EQ(onB.size(), 2u);
    EXPECT_EQ(onB["Plan.kvx"], bVersion);
    EXPECT_EQ(onB["Plan(1).kvx"], aVersion);
    // The server holds both versions.
    const auto items = LiveItems();
    ASSERT_EQ(items.size(), 2u);
    std::vector<int> pageCounts;
    ExpectServerWhole();
}

TEST_F(NimbraTransferTest, BrokenItemsAreSkippedAndLeftOnTheServer) {
    const auto meta = NoteMeta(1);
    const auto good = [&](CloudSetup& setup) {
        ServerNote(setup, "DATASYNC_KAVEL3_PC-X_good", "Good.kvx", meta, 1700000005000);
    };
    // One detail per meta file of the note "x.kvx", as a correct upload would write them.
    const auto details = [&](const std::string& prefix) {
        std::vector<std::pair<std::string, std::string>> list;
        for (const auto& [inner, bytes] : meta)
            list.emplace_back(prefix + "/" + inner, Md5::ofText(bytes));
        return list;
    };
    const std::string bad = "DATASYNC_KAVEL3_PC-X_bad";
    struct Case {
        const char* name;
        std::function<void(CloudSetup&)> make;
    };
    // Builds a step that puts the bad item and its objects on the server. The objects are complete
    // and FileSize is 100 in each, so a case differs from a correct note only in the path, flag or
    // details passed in. The returned function runs after this call has ended, so it holds copies
    // of the arguments; meta lives as long as the test and is held by reference.
    const auto item = [&](const std::string& syncPath, const std::string& isFolder,
                          std::vector<std::pair<std::string, std::string>> list) {
        return [=, &meta](CloudSetup& setup) {
            for (const auto& [inner, bytes] : meta)
                setup.objects["KAVEL3/" + bad + "/" + inner.substr(inner.rfind('/') + 1)] = bytes;
            setup.items[bad] = {ItemValue(syncPath, isFolder, "100", list), false, 1700000006000};
        };
    };
    std::vector<std::pair<std::string, std::string>> outside = details("x"), twice = details("x"),
                                                     wrong = details("x"), many, escaping;
    // substr(2) cuts the "x/" in front, so "x/note.note" would become "Other/note.note": a path
    // that does not lie under the note's own name.
    outside[0].first = "Other/" + outside[0].first.substr(2);
    twice.push_back(twice.front());
    // The digest is well formed but belongs to other bytes, so the fault shows only once the
    // object has been fetched and its digest taken.
    wrong[0].second = Md5::ofText("other bytes");
    // None of these paths has an object on the server, so a run that took the list at its word
    // would ask for 10,000 of them.
    for (int i = 0; i < 10000; ++i) many.emplace_back("x/m" + std::to_string(i), "00");
    escaping = details("x");
    escaping[0].first = "x/../../evil";
    const std::vector<Case> cases = {
        {"climbs out", item("KavelData/../../x.kvx", "0", details("../../x"))},
        {"absolute", item("/etc/x", "0", details("/etc/x"))},
        {"no name", item("KavelData/", "0", details(""))},
        {"a NUL", item(std::string("KavelData/a\0b.kvx", 18), "0", details("a"))},
        {"a line break", item("KavelData/a\nb.kvx", "0", details("a\nb"))},
        {"a long name",
         item("KavelData/" + std::string(256, 'n') + ".kvx", "0", details(std::string(256, 'n')))},
        {"a path outside the note", item("KavelData/x.kvx", "0", outside)},
        {"a path twice", item("KavelData/x.kvx", "0", twice)},
        {"an inner path that climbs", item("KavelData/x.kvx", "0", escaping)},
        {"10,000 paths", item("KavelData/x.kvx", "0", many)},
        {"a wrong checksum", item("KavelData/x.kvx", "0", wrong)},
        {"no meta file", item("KavelData/x.kvx", "0", {})},
        {"IsFolder 2", item("KavelData/x.kvx", "2", details("x"))},
        {"a missing object",
         [&](CloudSetup& setup) {
             // Starts from the correct item and then takes one object away, so the item still
             // lists a path whose object cannot be fetched.
             item("KavelData/x.kvx", "0", details("x"))(setup);
             setup.objects.erase("KAVEL3/" + bad + "/end_tag.bin");
         }},
        {"an empty object",
         [&](CloudSetup& setup) {
             // Here the item's checksum belongs to the full bytes and only the object is empty. A
             // meta file that really is empty is accepted, as DownloadEdgeCases shows.
             item("KavelData/x.kvx", "0", details("x"))(setup);
             setup.objects["KAVEL3/" + bad + "/note.note"] = "";
         }},
        {"no FILES",
         [&](CloudSetup& setup) {
             setup.items[bad] = {"{\"FILEDETAIL\":[]}", false, 9};
         }},
        {"not JSON",
         [&](CloudSetup& setup) {
             setup.items[bad] = {"not json {", false, 9};
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a library of its own, so that rows or files from the case before cannot
        // hide or cause a difference.
        const Library lib = MakeLibrary("bad" + std::to_string(n++), false);
        Use(lib);
        CloudSetup setup;
        setup.token = kToken;
        good(setup);
        c.make(setup);
        cloud.Set(setup);
        // Covers the whole test folder and not just the library, so that a file written through a
        // climbing path beside or above the data folder shows up as well.
        const std::vector<std::string> before = FilesBelow(dir().path());
        int code = 0;
        // A broken item must not fail the run, or a single one would keep the library from ever
        // syncing.
        EXPECT_TRUE(Sync(&code)) << code;
        // The good note came down beside the bad one, and nothing else was written.
        std::vector<std::string> after = FilesBelow(dir().path());
        std::vector<std::string> added;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::back_inserter(added));
        for (const std::string& path : added) {
            // The new files a run may leave are those in the cache and thumbnail folders, the good
            // note, and names that begin with the database's, which takes in files kept beside it.
            // Names with a leading dot in the data folder pass here only to be refused by the next
            // check, which gives them a message of their own.
            const bool ownFile = path.rfind(lib.paths.cacheFolder + "/", 0) == 0 ||
                                 path.rfind(lib.paths.thumbnailCache + "/", 0) == 0 ||
                                 path.rfind(lib.db, 0) == 0 || path == Data() + "/Good.kvx" ||
                                 path.rfind(Data() + "/.", 0) == 0;
            EXPECT_TRUE(ownFile) << path;
            EXPECT_NE(path.rfind(Data() + "/.", 0), 0u) << "a rebuilt note was left: " << path;
        }
        EXPECT_TRUE(fs::exists(Data() + "/Good.kvx"));
        const auto items = cloud.Items();
        // The item has to be there still and not be marked deleted, and no row may carry its key.
        // A row with the key and no file could later be taken for a note the user removed.
        ASSERT_EQ(items.count(bad), 1u);
        EXPECT_FALSE(items.at(bad).deleted);
        EXPECT_EQ(CountIn(lib, "SELECT COUNT(*) FROM Files WHERE syncname = '" + bad + "'"), 0);
    }
    Use(a_);
}

TEST_F(NimbraTransferTest, AFailedDownloadLeavesTheLocalNoteAndALaterRunDoesIt) {
    const auto oldMeta = NoteMeta(1);
    const auto newMeta = NoteMeta(3);
    const std::string key = "DATASYNC_KAVEL3_PC-X_plan";
    struct Case {
        // The defaults let a case name only what it needs: no faults, no refusal and unchanged
        // bytes.
        const char* name;
        std::vector<CloudFault> faults;
        // The number of the first request whose token is refused; 0 refuses none. By the numbering
        // below, 4 is the item and 6 its second object.
        int refuseFrom = 0;
        bool otherBytes = false;
    };
    // Requests: 1 account, 2 time, 3 keys, 4 the item, 5... its objects.
    const std::vector<Case> cases = {
        {"dropped halfway", {{6, "drop", 200, "", 0, 0}}},
        {"garbage item", {{4, "garbage", 200, "", 0, 0}}},
        {"500 on the item", {{4, "status", 500, "{}", 0, 0}}},
        {"500 on an object", {{7, "status", 500, "{}", 0, 0}}},
        {"token refused from the item", {}, 4},
        {"token refused from an object", {}, 6},
        {"an object with other bytes", {}, 0, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Library lib = MakeLibrary("fault" + std::to_string(n++), false);
        Use(lib);
        // The local note, linked to the key as its last sync left it.
        const std::string plan = Data() + "/Plan.kvx";
        {
            const std::string built = dir() / "old.kvx";
            fs::remove_all(dir() / "old");
            // Builds the note from meta files instead of saving it in the program, so its content
            // is known exactly and differs from the server's newMeta.
            for (const auto& [inner, bytes] : oldMeta)
                kavel_test::WriteFile(std::string(dir() / "old") + "/" + inner, bytes);
            ASSERT_EQ(ZipNimbra::Zip(plan, dir() / "old"), 0);
            ASSERT_EQ(RowRefresh::refreshFileRecord(plan), RowRefresh::kInserted);
            FileRecord row;
            ASSERT_TRUE(Live(plan, row));
            // Puts the row in the state a finished sync leaves: key, account, the item's time in
            // sync1 and the record of the file in sync3. The record is made from the path after
            // the note has been written. The note counts as unchanged since 1700000000000, so an
            // item of 1800000000000 is simply newer and no conflict.
            row.syncname = key;
            row.account_type = kNimbraAccountType;
            row.account_name = kAccount;
            row.sync1 = "1700000000000";
            row.sync3 = NimbraAgent::makeSyncRecord(plan, 1700000000000);
            ASSERT_TRUE(DbManager::updateFile(row));
        }
        const std::string before = kavel_test::ReadFile(plan);
        CloudSetup setup;
        setup.token = kToken;
        // The favorite flag is "1" here so that the later run can be checked for carrying it into
        // the note file itself, not just into its row.
        ServerNote(setup, key, "Plan.kvx", newMeta, 1800000000000, "1");
        CloudSetup faulty = setup;
        faulty.faults = c.faults;
        faulty.refuseTokenFrom = c.refuseFrom;
        // Only the object changes; the item keeps the digest of the original bytes, so the two no
        // longer agree.
        if (c.otherBytes) faulty.objects["KAVEL3/" + key + "/note.note"] += "x";
        cloud.Set(faulty);
        int code = 0;
        // The result is not checked, because the cases may end the run or only skip the note. What
        // counts is what is left in the data folder.
        Sync(&code);
        EXPECT_EQ(Md5::ofText(kavel_test::ReadFile(plan)), Md5::ofText(before));
        EXPECT_EQ(FilesBelow(Data()).size(), 2u);  // the note and the quick-memo folder
        // The same server without the faults. The run can only fetch the note now if the failed
        // one did not record the item as already taken, for example by moving sync1 forward.
        cloud.Set(setup);
        ASSERT_TRUE(Sync(&code)) << code;
        EXPECT_EQ(MetaFiles(plan, dir() / "scratch"), Digests(newMeta));
        EXPECT_TRUE(Orvi::NoteFile::IsFavorite(kavel_test::Str(plan).get()));
        EXPECT_EQ(PagesOf(plan), 3);
        FileRecord row;
        ASSERT_TRUE(Live(plan, row));
        EXPECT_EQ(row.sync1, "1800000000000");
        EXPECT_EQ(row.syncname, key);
        // One row for each meta file of the new version, and none left from an earlier attempt.
        EXPECT_EQ(CountIn(lib, "SELECT COUNT(*) FROM FileDetail WHERE synckey = '" + key + "'"),
                  static_cast<int>(newMeta.size()));
    }
    Use(a_);
}

TEST_F(NimbraTransferTest, AKillAtEveryRequestLosesNothing) {
    // The server's three notes, as another library uploaded them.
    Use(b_);
    for (int i = 0; i < 3; ++i) AddNote("Server " + std::to_string(i) + ".kvx", 1 + i);
    int code = 0;
    ASSERT_TRUE(Sync(&code)) << code;
    // A copy of the server after B's run. Each round starts from it again, so a killed run cannot
    // affect the next round through the server.
    CloudSetup base;
    base.token = kToken;
    base.time = 1800000000000;
    for (const auto& [key, item] : cloud.Items()) base.items[key] = item;
    base.objects = cloud.Objects();
    std::vector<std::map<std::string, std::string>> expected;
    // The names are dropped and only the contents kept. Compared as sorted lists, a note that is
    // missing and a note that is there twice both show up.
    for (const auto& [name, note] : Held()) expected.push_back(note);

    bool finished = false;
    // Round k kills the run at request k, in a new library each time. The loop ends with the first
    // run that gets through unkilled, since by then each request before it has been tried; the
    // bound only keeps a run that never ends from looping on.
    for (int k = 1; !finished && k < 200; ++k) {
        SCOPED_TRACE("killed at request " + std::to_string(k));
        const Library lib = MakeLibrary("kill" + std::to_string(k), false);
        Use(lib);
        std::vector<std::map<std::string, std::string>> all = expected;
        for (int i = 0; i < 3; ++i) {
            const std::string path = AddNote("Local " + std::to_string(i) + ".kvx", 2 + i);
            all.push_back(MetaFiles(path, dir() / "scratch"));
        }
        // The fault needs the child's process id, which exists only after the fork, while the
        // child must not send a request before the fault is set. The pipe holds it back until the
        // parent writes one byte.
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        DbManager::closeThreadConnection();
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child closes its copy of the write end. Otherwise read could never report the
            // end of the pipe, and a child whose parent is gone would wait for good. Without the
            // byte it ends with 3, after a failed run with 2.
            char byte = 0;
            ::close(go[1]);
            if (::read(go[0], &byte, 1) != 1) ::_exit(3);
            ::_exit(Sync() ? 0 : 2);
        }
        ::close(go[0]);
        CloudSetup setup = base;
        setup.faults.push_back({k, "kill", 200, "", 0, child});
        cloud.Set(setup);
        ASSERT_EQ(::write(go[1], "g", 1), 1);
        ::close(go[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by the fault was ended by a signal, so WIFEXITED is false. One that left
        // with 2 or 3 also counts as finished, and the check on its status below fails.
        finished = WIFEXITED(status);
        if (finished) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }

        // A run that was not killed took fewer requests: its fault is still ahead.
        if (!finished) {
            // This run finds whatever the killed one left in the files, the rows and on the
            // server, and has to bring it to the same end as an undisturbed run.
            ASSERT_TRUE(Sync(&code)) << code;
        }
        // Every note is there whole, once, and so is each on the server.
        std::vector<std::map<std::string, std::string>> held;
        for (const auto& [name, note] : Held()) {
            EXPECT_GT(PagesOf(Data() + "/" + name), 0) << name;
            held.push_back(note);
        }
        std::sort(held.begin(), held.end());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(held, all);
        std::vector<std::map<std::string, std::string>> onServer;
        for (const auto& [key, item] : LiveItems()) {
            std::map<std::string, std::string> note;
            for (const Json::Value& detail : item["FILEDETAIL"]) {
                const std::string path = detail["path"].asString();
                // Cuts the note's name, so "Server 0/note.note" becomes "note.note", the same key
                // MetaFiles uses. This works because the notes of this test lie at the top of the
                // data folder.
                note[path.substr(path.find('/') + 1)] = detail["checksum"].asString();
            }
            onServer.push_back(note);
        }
        std::sort(onServer.begin(), onServer.end());
        EXPECT_EQ(onServer, all);
        ExpectServerWhole();
        // A retried upload went up under the key it began with: no object is left over.
        std::set<std::string> named;
        for (const auto& [key, item] : LiveItems())
            for (const Json::Value& detail : item["FILEDETAIL"]) {
                const std::string path = detail["path"].asString();
                named.insert("KAVEL3/" + key + "/" + path.substr(path.rfind('/') + 1));
            }
        for (const auto& [name, bytes] : cloud.Objects()) EXPECT_EQ(named.count(name), 1u) << name;
        // A failure stays set for the whole test, and the rounds after it would mostly repeat it.
        if (HasFailure()) break;
    }
    EXPECT_TRUE(finished) << "a run takes more than 200 requests";
    Use(a_);
}

TEST_F(NimbraTransferTest, TheUpsyncDocument) {
    MakeFolders("Work");
    const std::string path = AddNote("Work/Plan.kvx", 1);
    FileRecord row;
    ASSERT_TRUE(Live(path, row));
    // The seconds alone are already too large for a signed 32-bit value.
    row.ModifiedTime = 4102444800;  // its milliseconds need more than 32 bits
    row.FileSize = 1234;
    row.InnerNoteCount = 3;
    row.HasFavorites = 1;
    ASSERT_TRUE(DbManager::updateFile(row));
    DirectAgent a;
    Open(a, {path});
    // The list is filled by hand where an upload would take it from the note, so the expected text
    // does not depend on how a real note is made up.
    a.agent.metaFileList = {{"Work/Plan/media/mediaInfo.dat", "0123456789abcdef0123456789abcdef"}};
    std::string text;
    // The last argument is the server's time, and -1 says there is none: the timestamp is then
    // ModifiedTime x 1000, here 4102444800000.
    ASSERT_TRUE(a.agent.makeUploadJsonData_temp(path, text, "K1", -1));
    // The item is JSON held as a string inside JSON, so it is escaped twice. A "/" is written "\/"
    // in the inner text and "\\\/" in the outer one. The syncpath begins with "KavelData/" and
    // keeps the extension, while a detail path has neither.
    EXPECT_EQ(text, R"([{"value":"{\"FILES\":{\"TemplateType\":\"-1\",\"FileSize\":\"1234\",)"
                    R"(\"HasVoiceRecord\":\"0\",\"InnerNoteCount\":\"3\",\"HasFavorites\":\"1\",)"
                    R"(\"syncname\":\"Plan.kvx\",\"syncpath\":\"KavelData\\\/Work\\\/Plan.kvx\",)"
                    R"(\"CoverType\":\")" +
                        std::to_string(row.CoverType) +
                        R"(\",\"ModifiedTime\":\"4102444800000\",\"IsFolder\":\"0\",)"
                        R"(\"HasTag\":\"1\",\"account_type\":\"com.velmora.app.signin\",)"
                        R"(\"account_name\":\"acct-1\"},\"FILEDETAIL\":[{\"path\":)"
                        R"(\"Work\\\/Plan\\\/media\\\/mediaInfo.dat\",\"checksum\":)"
                        R"(\"0123456789abcdef0123456789abcdef\"}]}","timestamp":4102444800000,)"
                        R"("key":"K1"}])");
    // With a server time given, that time is the timestamp and ModifiedTime no longer decides it.
    ASSERT_TRUE(a.agent.makeUploadJsonData_temp(path, text, "K1", 1800000000123));
    EXPECT_EQ(ParseJson(text)[0]["timestamp"].asUInt64(), 1800000000123u);

    // Names a Linux file may have are escaped as JSON needs and read back as they were.
    for (const char* nameText : {"quo\"te.kvx", "back\\slash.kvx", "tab\tbed.kvx"}) {
        const std::string name = nameText;
        SCOPED_TRACE(name);
        const std::string odd = Data() + "/" + name;
        // The file is no real note; making the document needs its row and the list, which is
        // cleared below.
        kavel_test::WriteFile(odd, "x");
        FileRecord r = row;
        r.path = odd;
        r.name = name;
        r.FolderPath = Data() + "/";
        ASSERT_TRUE(DbManager::insertFile(r));
        a.agent.metaFileList.clear();
        ASSERT_TRUE(a.agent.makeUploadJsonData_temp(odd, text, "K\"2", -1));
        // Parsed twice, once for each layer, since a name escaped in only one of them would still
        // look right in the other. The key has a quote in it for the same reason.
        const Json::Value outer = ParseJson(text);
        EXPECT_EQ(outer[0]["key"].asString(), "K\"2");
        const Json::Value inner = ParseJson(outer[0]["value"].asString());
        EXPECT_EQ(inner["FILES"]["syncname"].asString(), name);
        EXPECT_EQ(inner["FILES"]["syncpath"].asString(), "KavelData/" + name);
        EXPECT_TRUE(inner["FILEDETAIL"].isArray());
        // An empty list is written as an array, not as null or left out.
        EXPECT_EQ(inner["FILEDETAIL"].size(), 0u);
    }
    a.agent.closeHandle();
}

TEST_F(NimbraTransferTest, UploadEdgeCases) {
    {
        SCOPED_TRACE("empty list, then a stop");
        DirectAgent a;
        Open(a, {});
        int code = 0;
        EXPECT_TRUE(a.agent.upSync(&code));
        EXPECT_TRUE(a.agent.downSync(&code));
        // With nothing to do, both directions succeed and report no progress.
        EXPECT_TRUE(a.events.progress.empty());
    }
    const std::string plain = AddNote("Plain.kvx", 1);
    const std::string locked = AddNote("Locked.kvx", 1);
    FileRecord row;
    ASSERT_TRUE(Live(locked, row));
    row.IsLocked = 1;
    ASSERT_TRUE(DbManager::updateFile(row));
    const std::string rowless = Data() + "/Rowless.kvx";
    // Copied without a refresh, so the file exists but has no row.
    fs::copy_file(plain, rowless);
    {
        SCOPED_TRACE("a stop before the first entry");
        DirectAgent a;
        Open(a, {plain});
        // Set after Open, which has already made its account request. The count is taken after
        // that too, so it shows that the upload itself asked for nothing. A stop counts as
        // success.
        a.agent.setStopSync(true);
        const size_t before = cloud.Requests().size();
        int code = 0;
        EXPECT_TRUE(a.agent.upSync(&code));
        EXPECT_EQ(cloud.Requests().size(), before);
    }
    // Taken before Open, unlike in the block above, so the one request for the account is part of
    // the difference.
    const size_t requests = cloud.Requests().size();
    {
        SCOPED_TRACE("locked and rowless entries are skipped without progress");
        DirectAgent a;
        Open(a, {locked, rowless});
        int code = 0;
        EXPECT_TRUE(a.agent.upSync(&code));
        EXPECT_TRUE(a.events.progress.empty());
        EXPECT_EQ(cloud.Requests().size(), requests + 1);  // the account only
        EXPECT_TRUE(LiveItems().empty());
    }
    {
        SCOPED_TRACE("a new note gets a new key; no server time: ModifiedTime x 1000");
        FileRecord r;
        ASSERT_TRUE(Live(plain, r));
        r.ModifiedTime = 4102444800;
        ASSERT_TRUE(DbManager::updateFile(r));
        const size_t metaCount = MetaFiles(plain, dir() / "scratch").size();
        CloudSetup setup;
        setup.token = kToken;
        // 1 the account, then the meta files, then the server time.
        setup.faults.push_back({static_cast<int>(metaCount) + 2, "status", 500, "{}", 0, 0});
        cloud.Set(setup);
        DirectAgent a;
        Open(a, {plain});
        int code = 0;
        EXPECT_TRUE(a.agent.upSync(&code)) << code;
        ASSERT_TRUE(Live(plain, r));
        EXPECT_EQ(r.syncname.rfind("DATASYNC_KAVEL3_PC-KAVEL3_", 0), 0u) << r.syncname;
        EXPECT_EQ(r.syncname.size(), std::string("DATASYNC_KAVEL3_PC-KAVEL3_").size() + 36);
        EXPECT_EQ(r.sync1, "4102444800000");
        // A finished upload leaves the note clean: sync1 has the timestamp the item got, sync2 is
        // empty and dirty is 0.
        EXPECT_TRUE(r.sync2.empty());
        EXPECT_EQ(r.dirty, 0);
        // The digest of the path text, not of the file's bytes.
        EXPECT_EQ(r.nimbraPathChecksum, Md5::ofText(plain));
        const auto items = cloud.Items();
        ASSERT_EQ(items.count(r.syncname), 1u);
        EXPECT_EQ(items.at(r.syncname).timestamp, 4102444800000u);
        EXPECT_EQ(a.events.progress.size(), 1u);
        EXPECT_EQ(
            CountIn(a_, "SELECT COUNT(*) FROM FileDetail WHERE synckey = '" + r.syncname + "'"),
            static_cast<int>(metaCount));
    }
    {
        SCOPED_TRACE("a note keeps its key and gets fresh rows; its dropped objects go");
        FileRecord r;
        ASSERT_TRUE(Live(plain, r));
        // This block and the next go on with the key and the record that the upload above left in
        // the row of the note.
        const std::string key = r.syncname;
        ChangeNote(plain);
        ASSERT_TRUE(Live(plain, r));
        const auto stale = "KAVEL3/" + key + "/gone.dat";
        CloudSetup setup;
        setup.token = kToken;
        // The present items are carried over with their timestamps. If they were not as the row
        // records them, the note would be uploaded under a new key, which is the case of the next
        // block.
        for (const auto& [k, item] : cloud.Items()) setup.items[k] = item;
        setup.objects = cloud.Objects();
        setup.objects[stale] = "old";
        cloud.Set(setup);
        // Together with the object above, this makes it look as if an earlier version of the note
        // had a file that the new one lacks. Both the object and its row have to go with the
        // upload.
        FileDetailRecord gone;
        gone.synckey = key;
        gone.fileDetailPath = "Plain/gone.dat";
        gone.checksum = "00";
        ASSERT_TRUE(DbManager::insertDetailItem(gone));
        DirectAgent a;
        Open(a, {plain});
        int code = 0;
        EXPECT_TRUE(a.agent.upSync(&code)) << code;
        ASSERT_TRUE(Live(plain, r));
        EXPECT_EQ(r.syncname, key);
        EXPECT_EQ(cloud.Objects().count(stale), 0u);
        EXPECT_EQ(CountIn(a_,
                          "SELECT COUNT(*) FROM FileDetail WHERE fileDetailPath = "
                          "'Plain/gone.dat'"),
                  0);
        const auto items = LiveItems();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items.begin()->second["FILEDETAIL"].size(),
                  MetaFiles(plain, dir() / "scratch").size());
    }
    {
        SCOPED_TRACE("an item changed on the server since the record is not written over");
        FileRecord r;
        ASSERT_TRUE(Live(plain, r));
        const std::string key = r.syncname;
        CloudSetup setup;
        setup.token = kToken;
        for (const auto& [k, item] : cloud.Items()) setup.items[k] = item;
        // The item is now newer than the row's sync1, as if another library had written it after
        // this one's last sync. The note has to go up under a new key, and the other library's
        // value stays as it is.
        setup.items[key].timestamp += 5;
        setup.items[key].value = "{\"changed\":1}";
        setup.objects = cloud.Objects();
        cloud.Set(setup);
        DirectAgent a;
        Open(a, {plain});
        int code = 0;
        EXPECT_TRUE(a.agent.upSync(&code)) << code;
        ASSERT_TRUE(Live(plain, r));
        EXPECT_NE(r.syncname, key);
        const auto items = cloud.Items();
        EXPECT_EQ(items.at(key).value, "{\"changed\":1}");
        EXPECT_EQ(items.count(r.syncname), 1u);
    }
    {
        SCOPED_TRACE("names that cannot go to the cloud are not synced");
        for (const std::string& name :
             {std::string("line\nbreak.kvx"), std::string("\xff\xfe.kvx")}) {
            const std::string odd = Data() + "/" + name;
            fs::copy_file(plain, odd);
            FileRecord r;
            ASSERT_TRUE(Live(plain, r));
            // The row is a copy of a good note's with its key cleared, so the name is the only
            // thing that can keep the note from going up: one has a line break in it, the other is
            // not valid UTF-8.
            r.path = odd;
            r.name = name;
            r.syncname.clear();
            ASSERT_TRUE(DbManager::insertFile(r));
            const size_t before = cloud.Items().size();
            DirectAgent a;
            Open(a, {odd});
            int code = 0;
            // The note does not go up; nothing ends the run.
            a.agent.upSync(&code);
            EXPECT_EQ(code, 0);
            EXPECT_EQ(cloud.Items().size(), before);
            ASSERT_TRUE(Live(odd, r));
            EXPECT_TRUE(r.syncname.empty());
        }
    }
}

TEST_F(NimbraTransferTest, DownloadEdgeCases) {
    const auto one = NoteMeta(1);
    const auto two = NoteMeta(2);
    const auto three = NoteMeta(3);
    // A local note not linked to any key, as the meta files make it.
    const auto local = [&](const std::string& relative,
                           const std::map<std::string, std::string>& meta) {
        // Emptied first, because a file left from the note built before would be packed into this
        // one.
        const std::string folder = dir() / "local";
        fs::remove_all(folder);
        for (const auto& [inner, bytes] : meta) kavel_test::WriteFile(folder + "/" + inner, bytes);
        const std::string path = Data() + "/" + relative;
        EXPECT_EQ(ZipNimbra::Zip(path, folder), 0);
        EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kInserted);
        return path;
    };
    {
        SCOPED_TRACE("a clash with a different note: Plan(1), then Plan(2)");
        const Library lib = MakeLibrary("clash", false);
        Use(lib);
        const std::string plan = local("Plan.kvx", one);
        // Both items want the name of the local note, and the three contents differ by page count.
        // K1 comes down first and takes the first free name, then K2 the next, and the local file
        // must keep its bytes.
        const std::string before = kavel_test::ReadFile(plan);
        CloudSetup setup;
        setup.token = kToken;
        ServerNote(setup, "K1", "Plan.kvx", two, 1700000001000);
        ServerNote(setup, "K2", "Plan.kvx", three, 1700000002000);
        cloud.Set(setup);
        int code = 0;
        ASSERT_TRUE(Sync(&code)) << code;
        EXPECT_EQ(Md5::ofText(kavel_test::ReadFile(plan)), Md5::ofText(before));
        Contents held = Held();
        EXPECT_EQ(held["Plan(1).kvx"], Digests(two));
        EXPECT_EQ(held["Plan(2).kvx"], Digests(three));
        FileRecord r;
        ASSERT_TRUE(Live(Data() + "/Plan(1).kvx", r));
        EXPECT_EQ(r.syncname, "K1");
        ASSERT_TRUE(Live(Data() + "/Plan(2).kvx", r));
        EXPECT_EQ(r.syncname, "K2");
        // The local note went up as a note of its own; the two items stayed as they were.
        EXPECT_EQ(LiveItems().size(), 3u);
    }
    {
        SCOPED_TRACE("a clash with the same bytes links the note and writes nothing");
        const Library lib = MakeLibrary("same", false);
        Use(lib);
        const std::string plan = local("Plan.kvx", two);
        // The write time shows a rewrite even if the bytes come out the same, which a digest would
        // miss.
        const auto mtime = fs::last_write_time(plan);
        CloudSetup setup;
        setup.token = kToken;
        ServerNote(setup, "K1", "Plan.kvx", two, 1700000001000);
        cloud.Set(setup);
        int code = 0;
        ASSERT_TRUE(Sync(&code)) << code;
        EXPECT_EQ(fs::last_write_time(plan), mtime);
        FileRecord r;
        ASSERT_TRUE(Live(plan, r));
        EXPECT_EQ(r.syncname, "K1");
        EXPECT_EQ(Held().size(), 1u);
        EXPECT_EQ(LiveItems().size(), 1u);  // the linked note did not go up again
    }
    {
        SCOPED_TRACE("an empty meta file; 49502 skips only its key");
        const Library lib = MakeLibrary("empty", false);
        Use(lib);
        // The digest listed for this file is that of no bytes, so an empty object is right for it.
        auto withEmpty = one;
        withEmpty["extra/empty.dat"] = "";
        CloudSetup setup;
        setup.token = kToken;
        ServerNote(setup, "K1", "A.kvx", withEmpty, 1700000001000);
        ServerNote(setup, "K2", "B.kvx", two, 1700000002000);
        // 1 account, 2 time, 3 keys, 4 the first item.
        setup.faults.push_back({4, "status", 200, "{\"rcode\": 49502}", 0, 0});
        cloud.Set(setup);
        int code = 0;
        // The fault hits the item of K1, yet the run succeeds and goes on to K2. K1 is not marked
        // as done, so the next run, with the fault behind it, fetches it.
        ASSERT_TRUE(Sync(&code)) << code;
        Contents held = Held();
        EXPECT_EQ(held.count("A.kvx"), 0u);
        EXPECT_EQ(held["B.kvx"], Digests(two));
        ASSERT_TRUE(Sync(&code)) << code;
        held = Held();
        EXPECT_EQ(held["A.kvx"], Digests(withEmpty));
        EXPECT_EQ(held["A.kvx"]["extra/empty.dat"], Md5::ofText(""));
    }
    {
        SCOPED_TRACE("a folder item makes its folder chain; FileSize 0 is no break for it");
        const Library lib = MakeLibrary("folders", false);
        Use(lib);
        CloudSetup setup;
        setup.token = kToken;
        // Only the inner folder has an item. Top has to be made and given a row on the way down,
        // while the key and the time belong to Top/Inner alone.
        setup.items["F1"] = {ItemValue("KavelData/Top/Inner", "1", "0", {}), false, 1700000001000};
        cloud.Set(setup);
        int code = 0;
        ASSERT_TRUE(Sync(&code)) << code;
        FileRecord r;
        ASSERT_TRUE(Live(Data() + "/Top", r));
        EXPECT_TRUE(r.IsFolder);
        ASSERT_TRUE(Live(Data() + "/Top/Inner", r));
        EXPECT_EQ(r.syncname, "F1");
        EXPECT_EQ(r.sync1, "1700000001000");
    }
    Use(a_);
}

TEST_F(NimbraTransferTest, ARecordChangesAllItsRowsOrNone) {
    const std::string path = AddNote("Plan.kvx", 2);
    // A detail row under the old key, which the record below has to remove in the same step in
    // which it writes the new ones.
    FileDetailRecord old;
    old.synckey = "OLD";
    old.fileDetailPath = "Plan/gone.dat";
    old.checksum = "00";
    ASSERT_TRUE(DbManager::insertDetailItem(old));
    NimbraSyncInfo values;
    values.sync1 = "1800000000000";
    values.syncpath = "Plan.kvx";
    values.syncname = "NEW";
    values.account_type = kNimbraAccountType;
    values.account_name = kAccount;
    std::vector<FileDetailRecord> details(3);
    // synckey is left empty here; the rows are found under "NEW" afterwards, so it is filled in
    // from the values.
    for (size_t i = 0; i < details.size(); ++i) {
        details[i].fileDetailPath = "Plan/m" + std::to_string(i);
        details[i].checksum = "ab";
    }
    const auto details0 = Sql("SELECT * FROM FileDetail");
    // The lambda returns 1 when the record was made. After a failure it checks that FileDetail is
    // as it was before, since the note's row and its detail rows must change together: a new key
    // without its details, or the reverse, would make the next run compare against the wrong
    // state.
    EXPECT_EQ(ExpectEveryStatementFailureLeavesRows([&] {
                  const bool ok =
                      SyncRows::recordNimbraTransfer(path, values, "1:2:3", "OLD", details, true);
                  if (!ok) {
                      EXPECT_EQ(Sql("SELECT * FROM FileDetail"), details0);
                  }
                  return ok ? 1 : 0;
              }),
              1);
    FileRecord row;
    ASSERT_TRUE(Live(path, row));
    EXPECT_EQ(row.syncname, "NEW");
    EXPECT_EQ(row.sync3, "1:2:3");
    EXPECT_EQ(row.sync1, "1800000000000");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FileDetail WHERE synckey = 'NEW'"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FileDetail WHERE synckey = 'OLD'"), 0);
}

TEST_F(NimbraTransferTest, ANoteOpenWithChangesIsKeptAndTheServersComesDownBeside) {
    const auto one = NoteMeta(1);
    const auto two = NoteMeta(2);
    const std::string folder = dir() / "local";
    for (const auto& [inner, bytes] : one) kavel_test::WriteFile(folder + "/" + inner, bytes);
    const std::string plan = Data() + "/Plan.kvx";
    ASSERT_EQ(ZipNimbra::Zip(plan, folder), 0);
    ASSERT_EQ(RowRefresh::refreshFileRecord(plan), RowRefresh::kInserted);
    FileRecord row;
    ASSERT_TRUE(Live(plan, row));
    // The same linked and unchanged state as in the failed-download test, where a newer item
    // replaces the note. Here only the open-changes query below makes the difference.
    row.syncname = "K1";
    row.account_type = kNimbraAccountType;
    row.account_name = kAccount;
    row.sync1 = "1700000000000";
    row.sync3 = NimbraAgent::makeSyncRecord(plan, 1700000000000);
    ASSERT_TRUE(DbManager::updateFile(row));
    const std::string before = kavel_test::ReadFile(plan);
    CloudSetup setup;
    setup.token = kToken;
    ServerNote(setup, "K1", "Plan.kvx", two, 1800000000000);
    cloud.Set(setup);
    int code = 0;
    // The query answers true for the note's path alone, as a window with unsaved changes would.
    // Replacing the file under it would lose one of the two versions on the next save.
    ASSERT_TRUE(Sync(&code, 10, [&](const std::string& path) { return path == plan; })) << code;
    EXPECT_EQ(Md5::ofText(kavel_test::ReadFile(plan)), Md5::ofText(before));
    Contents held = Held();
    EXPECT_EQ(held["Plan(1).kvx"], Digests(two));
    // The key moves to the copy that came down, since that is the file which now matches the item.
    ASSERT_TRUE(Live(Data() + "/Plan(1).kvx", row));
    EXPECT_EQ(row.syncname, "K1");
    // The open note is detached, to go up as a new note.
    ASSERT_TRUE(Live(plan, row));
    // Still without a key after the whole run, upload step included, so it is left to a later run;
    // the dirty mark keeps it due.
    EXPECT_TRUE(row.syncname.empty());
    EXPECT_EQ(row.dirty, 1);
}

TEST_F(NimbraTransferTest, ADeadRunsWorkFolderGoesWithTheNextRun) {
    const std::string stale = cache() + "/" + NimbraAgent::kRunFolderPrefix + "dead01";
    kavel_test::WriteFile(stale + "/down/note.note", "left over");
    // A folder in the same cache that does not belong to a run; the clean-up has to leave it
    // alone.
    const std::string other = cache() + "/NimbraRunner";
    fs::create_directories(other);
    NimbraAgent agent;
    ASSERT_TRUE(agent.construct(nullptr));
    // Opening the handle is enough to clear away what a dead run left; no request and no plan are
    // needed for it.
    ASSERT_TRUE(agent.openHandle());
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(other));
    agent.closeHandle();
}

TEST_F(NimbraTransferTest, OddNamesGoUpAndComeDownAsTheyAre) {
    // 251 characters and ".kvx" make 255 bytes, the longest file name common Linux file systems
    // take. The last name has a two-byte UTF-8 character.
    const std::vector<std::string> names = {std::string(251, 'n') + ".kvx", "quo\"te.kvx",
                                            "back\\slash.kvx", "caf\xc3\xa9 & co.kvx"};
    // The document library saves beside a note under a longer name: the longest name is given
    // to a saved note by a rename.
    for (const std::string& name : names) {
        const std::string path = Data() + "/" + name;
        EXPECT_TRUE(real_notes::WriteNote(cache(), Data() + "/short.kvx", real_notes::Pages(1)));
        fs::rename(Data() + "/short.kvx", path);
        // The row is made after the rename, so "short.kvx" never gets one and can be used again
        // for the next name.
        EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kInserted) << path;
    }
    int code = 0;
    ASSERT_TRUE(Sync(&code)) << code;
    const Contents onA = Held();
    ASSERT_EQ(onA.size(), names.size());
    Use(b_);
    ASSERT_TRUE(Sync(&code)) << code;
    // Held is keyed by path, so equal maps mean the names came through unchanged along with the
    // contents.
    EXPECT_EQ(Held(), onA);
}

}  // namespace
