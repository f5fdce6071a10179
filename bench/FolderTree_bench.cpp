// Folder tree: building the library's tree from the database (10,000 notes in 500 folders) and
// its first paint, against a plain QTreeView over a QStandardItemModel holding the same nodes and
// labels, in the same iterations; the goal is a ratio of 2 at most. Then refreshing the Library
// branch with 50 folders expanded against the build: also within 2x.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "DbManager/DbManager.h"
#include "FileManager/LibraryTreeView.h"
#include "LibraryContext/ProgramPaths.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFolders = 500;
constexpr int kNotesPerFolder = 20;

QApplication& App() {
    static std::unique_ptr<QApplication> app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "FolderTree_bench";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

// A scratch library database with the rows only (the tree never reads the disk).
struct Library {
    std::string folder;
    Library() {
        char pattern[] = "/tmp/FolderTree_bench.XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        folder = pattern;
        ProgramPaths paths;
        paths.dataRoot = folder + "/Data";
        paths.trashFolder = folder + "/Trash";
        paths.scribletFolder = paths.dataRoot + "/Scriblet";
        paths.cacheFolder = folder + "/cache";
        setProgramPaths(paths);
        const std::string db = folder + "/Kavel.db";
        DbManager::setDatabasePath(db);
        DbManager::setScribletFolderPath(paths.scribletFolder);
        DbManager::getFileCount(nullptr);  // makes the database
        sqlite3* handle = nullptr;
        if (sqlite3_open(db.c_str(), &handle) != SQLITE_OK) std::abort();
        const std::string data = paths.dataRoot + "/";
        const std::string sql =
            "BEGIN;"
            "INSERT INTO Files(path, name, FolderPath, IsFolder, deleted, isScribletMemo) "
            "WITH RECURSIVE f(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM f WHERE i < " +
            std::to_string(kFolders - 1) + ") SELECT '" + data + "Folder' || i, 'Folder' || i, '" +
            data +
            "', 1, 0, 0 FROM f;"
            "INSERT INTO Files(path, name, FolderPath, IsFolder, deleted, isScribletMemo) "
            "WITH RECURSIVE f(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM f WHERE i < " +
            std::to_string(kFolders - 1) +
            "), n(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM n WHERE j < " +
            std::to_string(kNotesPerFolder - 1) + ") SELECT '" + data +
            "Folder' || i || '/Note' || j || '.kvx', 'Note' || j || '.kvx', '" + data +
            "Folder' || i || '/', 0, 0, 0 FROM f, n;"
            "COMMIT;";
        char* error = nullptr;
        if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "fixture: %s\n", error ? error : "");
            std::abort();
        }
        sqlite3_close(handle);
    }
    ~Library() {
        DbManager::closeThreadConnection();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// The same nodes and labels as plain items.
void CopyInto(const CFolderTreeModel::Node& node, QStandardItem* item) {
    for (const auto& child : node.children) {
        auto* copy = new QStandardItem(child->label);
        item->appendRow(copy);
        CopyInto(*child, copy);
    }
}

void BM_InsertFolderTree(benchmark::State& state) {
    App();
    Library library;
    // The labels the plain model shows, taken from one build.
    CLibraryTreeView reference;
    reference.insertFolderTree();
    Clock::duration treeTime{}, plainTime{};
    for (auto _ : state) {
        auto start = Clock::now();
        {
            CLibraryTreeView view;
            view.resize(310, 800);
            view.insertFolderTree();
            view.tree()->expand(view.tree()->treeModel()->indexOf(view.libraryRoot()));
            benchmark::DoNotOptimize(view.grab());
        }
        auto middle = Clock::now();
        {
            QTreeView plain;
            plain.resize(310, 800);
            QStandardItemModel model;
            CopyInto(*reference.tree()->treeModel()->root(), model.invisibleRootItem());
            plain.setModel(&model);
            plain.expand(model.index(0, 0));
            benchmark::DoNotOptimize(plain.grab());
        }
        auto end = Clock::now();
        treeTime += middle - start;
        plainTime += end - middle;
    }
    state.counters["ratio"] = std::chrono::duration<double>(treeTime).count() /
                              std::chrono::duration<double>(plainTime).count();
}
BENCHMARK(BM_InsertFolderTree)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RefreshLibary(benchmark::State& state) {
    App();
    Library library;
    CLibraryTreeView view;
    view.resize(310, 800);
    view.insertFolderTree();
    CFolderTreeCtrl* tree = view.tree();
    tree->expand(tree->treeModel()->indexOf(view.libraryRoot()));
    for (int i = 0; i < 50; ++i) {
        const QString path =
            CLibraryTreeView::DataFolder() + QStringLiteral("/Folder%1").arg(i * 10);
        tree->expand(tree->treeModel()->indexOf(view.findItemByPath(view.libraryRoot(), path)));
    }
    Clock::duration refreshTime{}, buildTime{};
    for (auto _ : state) {
        auto start = Clock::now();
        view.refreshLibary();
        auto middle = Clock::now();
        {
            CLibraryTreeView built;
            built.insertFolderTree();
        }
        auto end = Clock::now();
        refreshTime += middle - start;
        buildTime += end - middle;
    }
    state.counters["ratio"] = std::chrono::duration<double>(refreshTime).count() /
                              std::chrono::duration<double>(buildTime).count();
}
BENCHMARK(BM_RefreshLibary)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
