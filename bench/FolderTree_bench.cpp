// Folder tree: building the library's tree from the database (10,000 notes in 500 folders) and
// its first paint, against a plain QTreeView over a QStandardItemModel holding the same nodes and
// labels, in the same iterations; the goal is a ratio of 2 at most. Then refreshing the Library
// branch with 50 folders expanded against the build: also within 2x.
#include <benchmark/benchmark.h>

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
#include "ScratchLibrary.h"

namespace {

using bench_scratch::Clock;

constexpr int kFolders = 500;
constexpr int kNotesPerFolder = 20;

QApplication& App() {
    return bench_scratch::App("FolderTree_bench");
}

// A scratch library database with the rows only (the tree never reads the disk).
struct Library : bench_scratch::ScratchLibrary {
    Library() : ScratchLibrary("FolderTree_bench") {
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
        RunSql(sql);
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
    bench_scratch::SetRatio(state, treeTime, plainTime);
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
    bench_scratch::SetRatio(state, refreshTime, buildTime);
}
BENCHMARK(BM_RefreshLibary)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
