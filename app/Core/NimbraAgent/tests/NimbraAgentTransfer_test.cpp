// Uploads and downloads against the cloud stand-in, with real notes in two libraries (each its
// own data, cache and trash folders and database) synced in turn.

#include <gtest/gtest.h>
#include <json/json.h>
#include <kavelPcNetwork/CloudClient.h>

#include <filesystem>
#include <functional>
#include <map>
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
#include "kavel_test/Files.h"
#include "kavel_test/NimbraCloud.h"
#include "kavel_test/TempDir.h"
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

// What a library holds: each note's meta files (path inside the note -> digest of its bytes) and
// each folder, by the path below the data folder.
using Contents = std::map<std::string, std::map<std::string, std::string>>;

std::map<std::string, std::string> MetaFiles(const std::string& note, const std::string& scratch) {
    std::map<std::string, std::string> files;
    fs::remove_all(scratch);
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
    struct Library {
        ProgramPaths paths;
        std::string db;
    };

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
        Use(a_);
    }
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
        Use(lib);
        EXPECT_TRUE(DbManager::setNimbraAccount(kToken, "user1", kAccount, true));
        return lib;
    }
    void Use(const Library& lib) {
        DbManager::closeThreadConnection();
        DbManager::setDatabasePath(lib.db);
        DbManager::setScribletFolderPath(lib.paths.scribletFolder);
        setProgramPaths(lib.paths);
    }

    // One whole run of the agent in the library in use; false with the code when it failed.
    bool Sync(int* code = nullptr, int timeout = 10) {
        nimbra_test::Ignored ignored;
        nimbra_test::Events events;
        NimbraAgent agent;
        if (!agent.construct(&ignored)) return false;
        ControlCore::NimbraAgentSettings s;
        s.clientId = kClientId;
        s.clientTypeId = kClientTypeId;
        s.connectTimeout = timeout;
        s.requestTimeout = timeout;
        agent.setSettings(s);
        agent.setOnSyncChangeListener(&events);
        int c = 0;
        bool ok = agent.openHandle() && agent.initializeInfo(&c) && agent.prepareToSync(&c) &&
                  agent.deleteLocalData() && agent.downSync(&c) && agent.upSync(&c) &&
                  agent.deleteServerData(&c);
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

    // A real note of n pages (its row added as the library would).
    std::string AddNote(const std::string& relative, int pages) {
        const std::string path = Data() + "/" + relative;
        MakeFolders(fs::path(relative).parent_path().string());
        EXPECT_TRUE(real_notes::WriteNote(cache(), path, real_notes::Pages(pages)));
        EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kInserted) << path;
        return path;
    }
    void MakeFolders(const std::string& relative) {
        if (relative.empty()) return;
        std::string at = Data();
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
        ASSERT_TRUE(Edit(path, [](Orvi::NoteDoc& note) { return note.AppendPage() != nullptr; }));
        ASSERT_NE(RowRefresh::refreshFileRecord(path), RowRefresh::kSkipped);
        FileRecord row;
        ASSERT_TRUE(Live(path, row));
        row.dirty = 1;
        ASSERT_TRUE(DbManager::updateFile(row));
    }
    // Moves the note to the trash as the library's delete does.
    void TrashNote(const std::string& path) {
        FileRecord row;
        ASSERT_TRUE(Live(path, row));
        const std::string name = row.name;
        const std::string trashed = Trash() + "/" + name;
        fs::rename(path, trashed);
        ASSERT_TRUE(DbManager::deleteFile(path));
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
            if (relative.rfind("Scriblet", 0) == 0) continue;
            FileRecord row;
            EXPECT_TRUE(Live(path, row)) << "no row: " << path;
            if (entry.is_directory())
                held[relative + "/"];
            else
                held[relative] = MetaFiles(path, scratch);
        }
        return held;
    }
    int PagesOf(const std::string& path) {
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
                const std::string name = "KAVEL3/" + key + "/" + path.substr(path.rfind('/') + 1);
                const auto it = objects.find(name);
                ASSERT_NE(it, objects.end()) << name;
                EXPECT_EQ(Md5::ofText(it->second), detail["checksum"].asString()) << name;
            }
        }
    }

    kavel_test::NimbraCloud& cloud = nimbra_test::SharedCloud();
    MemorySecretStore secrets_;
    Library a_, b_;
};

TEST_F(NimbraTransferTest, TwoLibrariesEndEqual) {
    for (const char* folder : {"Work", "Work/Deep", "Home"}) MakeFolders(folder);
    std::vector<std::string> notes;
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
    EXPECT_EQ(first.size(), 23u);
    EXPECT_EQ(LiveItems().size(), 23u);
    ExpectServerWhole();

    Use(b_);
    ASSERT_TRUE(Sync(&code)) << code;
    EXPECT_EQ(Held(), first);
    EXPECT_EQ(PagesOf(Data() + "/Work/Deep/Note 2.kvx"), 3);
    // Nothing more to do on either side.
    ASSERT_TRUE(Sync(&code)) << code;
    EXPECT_EQ(Held(), first);

    ChangeNote(Data() + "/Home/Note 3.kvx");
    Use(a_);
    TrashNote(Data() + "/Note 4.kvx");
    for (Library* lib : {&a_, &b_, &a_}) {
        Use(*lib);
        ASSERT_TRUE(Sync(&code)) << code;
    }
    const Contents onA = Held();
    Use(b_);
    EXPECT_EQ(Held(), onA);
    EXPECT_EQ(onA.count("Note 4.kvx"), 0u);
    EXPECT_EQ(PagesOf(Data() + "/Home/Note 3.kvx"), 2);
    EXPECT_EQ(LiveItems().size(), 22u);
    ExpectServerWhole();
}

TEST_F(NimbraTransferTest, ANoteChangedOnBothSidesIsKeptTwice) {
    const std::string plan = AddNote("Plan.kvx", 1);
    int code = 0;
    ASSERT_TRUE(Sync(&code)) << code;
    Use(b_);
    ASSERT_TRUE(Sync(&code)) << code;
    ChangeNote(Data() + "/Plan.kvx");
    ChangeNote(Data() + "/Plan.kvx");  // B's version: three pages
    const auto bVersion = MetaFiles(Data() + "/Plan.kvx", dir() / "scratch");
    Use(a_);
    ChangeNote(plan);  // A's version: two pages
    const auto aVersion = MetaFiles(plan, dir() / "scratch");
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
    EXPECT_EQ(onB.size(), 2u);
    EXPECT_EQ(onB["Plan.kvx"], bVersion);
    EXPECT_EQ(onB["Plan(1).kvx"], aVersion);
    // The server holds both versions.
    const auto items = LiveItems();
    ASSERT_EQ(items.size(), 2u);
    std::vector<int> pageCounts;
    ExpectServerWhole();
}

}  // namespace
