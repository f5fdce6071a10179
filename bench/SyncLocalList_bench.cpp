// The cloud agent's local change list of an unchanged library of 10,000 notes (the shared
// library fixture) against what a caller would do without the agent: read the same rows with
// DbManager::getFileList and write them with jsoncpp once. The goal: at most 1.5 times the
// baseline.

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "LibraryFixture.h"
#include "NimbraAgent/NimbraAgent.h"
#include "SyncRows/SyncRows.h"

namespace {

using bench_library::SharedLibrary;

std::string DataRoot() {
    std::string root = SharedLibrary().root;
    if (!root.empty() && root.back() == '/') root.pop_back();
    return root;
}

void UseLibrary() {
    DbManager::setDatabasePath(SharedLibrary().dbPath);
    ProgramPaths paths = programPaths();
    paths.dataRoot = DataRoot();
    setProgramPaths(paths);
    // The first open of the library adds its indexes: not part of what is measured.
    DbManager::getFileCount(nullptr);
}

// The agent's reads and list: the trashed count, the account, the library rows and the text.
void BM_AgentLocalList(benchmark::State& state) {
    UseLibrary();
    const std::string root = DataRoot();
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<FileRecord> trashed;
        if (SyncRows::getDeletedSyncedFileCount(SyncRows::kNimbra) > 0)
            SyncRows::getDeletedSyncedFileList(SyncRows::kNimbra, trashed);
        std::string account;
        DbManager::getNimbraAccountId(account);
        DbCondition condition;
        DbManager::makeFileListCondition(20, root, condition);
        std::vector<FileRecord> rows;
        DbManager::getFileList(&condition, nullptr, rows);
        const std::string text =
            ControlCore::NimbraAgent::localListText(trashed, rows, account, root, 1);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AgentLocalList)->Unit(benchmark::kMillisecond);

// The same rows read and written as the same entries, with nothing else.
void BM_ReadRowsAndWriteOnce(benchmark::State& state) {
    UseLibrary();
    const std::string root = DataRoot();
    for (auto _ : state) {
        DbCondition condition;
        DbManager::makeFileListCondition(20, root, condition);
        std::vector<FileRecord> rows;
        DbManager::getFileList(&condition, nullptr, rows);
        Json::Value list(Json::arrayValue);
        for (const FileRecord& row : rows) {
            Json::Value entry(Json::objectValue);
            entry["localId"] = row.path;
            entry["syncKey"] = row.syncname;
            entry["timestamp"] = Json::UInt64(0);
            entry["deleted"] = false;
            list.append(entry);
        }
        const std::string text = Json::writeString(Json::StreamWriterBuilder(), list);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ReadRowsAndWriteOnce)->Unit(benchmark::kMillisecond);

}  // namespace
