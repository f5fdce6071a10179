#pragma once

// A scratch library with a signed-in account, the cloud stand-in behind the cloud client and an
// agent set up for it, for the agent's tests.

#include <gtest/gtest.h>
#include <json/json.h>
#include <kavelPcNetwork/CloudClient.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ControlCore/ControlCoreListeners.h"
#include "DbManager/DbManager.h"
#include "LibraryOpsFixture.h"
#include "NimbraAgent/NimbraAgent.h"
#include "SecretStore/SecretStore.h"
#include "kavel_test/Files.h"
#include "kavel_test/NimbraCloud.h"

namespace nimbra_test {

inline constexpr const char* kToken = "tok-9f8e7d6c5b4a";
inline constexpr const char* kAccount = "acct-1";
inline constexpr const char* kClientId = "kvlpc30a1z";
inline constexpr const char* kClientTypeId = "k123456789";

class Ignored : public ControlCore::AddIgnoreWatcherListListener {
public:
    void addSyncIgnorePath(std::string path) override { sync.push_back(path); }
    void addIgnorePath(std::string path) override { own.push_back(path); }
    std::vector<std::string> sync, own;
};

class Events : public ControlCore::NimbraAgentListener::OnSyncChangeListener {
public:
    void onFileChanged(int kind, const std::string& path) override {
        changes.emplace_back(kind, path);
    }
    void onProgress(int done, int total) override { progress.emplace_back(done, total); }
    std::vector<std::pair<int, std::string>> changes;
    std::vector<std::pair<int, int>> progress;
};

// The cloud of the test program, started once; each test sets it up anew.
inline kavel_test::NimbraCloud& SharedCloud() {
    static kavel_test::NimbraCloud cloud;
    return cloud;
}

inline bool AlwaysUp() {
    return true;
}

class NimbraAgentTest : public library_ops::LibraryOpsTest {
protected:
    void SetUp() override {
        LibraryOpsTest::SetUp();
        ASSERT_GT(cloud.port(), 0);
        DbManager::setSecretStore(&secrets_);
        ASSERT_TRUE(DbManager::setNimbraAccount(kToken, "user1", kAccount, true));
        kavel_test::CloudSetup setup;
        setup.token = kToken;
        cloud.Set(setup);
        cloud_client_settings settings;
        settings.account_host = cloud.address();
        settings.client_id = kClientId;
        settings.ca_file = cloud.caFile();
        cloud_sync_set_settings(settings);
        cloud_sync_set_network_probe(AlwaysUp);
        ASSERT_TRUE(agent.construct(&ignored));
        agent.setSettings(Settings());
        agent.setOnSyncChangeListener(&events);
    }
    void TearDown() override {
        agent.closeHandle();
        cloud_sync_set_network_probe(nullptr);
        cloud_sync_set_settings(cloud_client_settings{});
        DbManager::setSecretStore(nullptr);
        LibraryOpsTest::TearDown();
    }

    static ControlCore::NimbraAgentSettings Settings(int timeout = 10) {
        ControlCore::NimbraAgentSettings s;
        s.clientId = kClientId;
        s.clientTypeId = kClientTypeId;
        s.connectTimeout = timeout;
        s.requestTimeout = timeout;
        return s;
    }

    // Opens the handle and sets the run up; the cloud's request count starts after that.
    void Begin() {
        ASSERT_TRUE(agent.openHandle());
        int code = 0;
        ASSERT_TRUE(agent.initializeInfo(&code)) << code;
    }
    void Setup(kavel_test::CloudSetup setup) {
        setup.token = kToken;
        cloud.Set(setup);
    }

    // A row (and for a note its file on disk, unless asked not to) in the library.
    FileRecord Row(const std::string& path, const std::string& key = "", bool folder = false,
                   bool onDisk = true) {
        const size_t slash = path.rfind('/');
        FileRecord r = MakeRow(path.substr(0, slash + 1), path.substr(slash + 1), folder);
        if (!key.empty()) {
            r.syncname = key;
            r.account_type = kNimbraAccountType;
            r.account_name = kAccount;
            r.sync1 = "1700000000000";
        }
        if (onDisk) {
            if (folder)
                std::filesystem::create_directories(path);
            else
                kavel_test::WriteFile(path, "note " + path);
        }
        if (!folder && onDisk) r.sync3 = ControlCore::NimbraAgent::makeSyncRecord(path, 1);
        EXPECT_TRUE(DbManager::insertFile(r)) << path;
        return r;
    }
    // A row in the trash, with its recycle-bin record.
    FileRecord Binned(const std::string& name, const std::string& key) {
        FileRecord r = Row(trash() + "/" + name, key);
        r.deleted = 1;
        Update(r);
        DeletedFileRecord d;
        d.deletedPath = r.path;
        d.deletedFolder = trash() + "/";
        d.originPath = data() + "/" + name;
        d.originName = name;
        d.originFolder = data() + "/";
        EXPECT_TRUE(DbManager::insertDeletedFile(d));
        return r;
    }
    void Update(const FileRecord& r) { EXPECT_TRUE(DbManager::updateFile(r)); }
    static bool RowOf(const std::string& path, FileRecord& row) { return AnyRow(path, row); }

    void Detail(const std::string& key, const std::string& path) {
        FileDetailRecord d;
        d.synckey = key;
        d.fileDetailPath = path;
        d.checksum = "abc";
        EXPECT_TRUE(DbManager::insertDetailItem(d));
    }
    int Details(const std::string& key) const {
        return Count("SELECT COUNT(*) FROM FileDetail WHERE synckey = '" + key + "'");
    }

    // Gives the agent plan lists as a planning answer would.
    void Plan(const std::vector<std::string>& toDelete,
              const std::vector<std::string>& deleted = {}) {
        Json::Value root(Json::objectValue);
        for (const char* name : {"deletedList", "downloadList", "toDeleteList", "uploadList"})
            root[name] = Json::Value();
        for (const auto& k : toDelete) root["toDeleteList"].append(k);
        for (const auto& k : deleted) root["deletedList"].append(k);
        ASSERT_TRUE(agent.jsonParse(Json::writeString(Json::StreamWriterBuilder(), root)));
    }

    kavel_test::NimbraCloud& cloud = SharedCloud();
    MemorySecretStore secrets_;
    Ignored ignored;
    Events events;
    ControlCore::NimbraAgent agent;
};

}  // namespace nimbra_test
