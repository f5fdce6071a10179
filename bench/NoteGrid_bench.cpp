// Note grid: listing a folder of 10,000 notes from the database (ReceiveFileInfo) and the first
// paint, against a QListView in icon mode with uniform sizes over a QStringListModel of the same
// names, in the same iterations; the goal is a ratio of 2 at most. Then a page down and its
// repaint against the same on the plain list: also within 2x. The tiles come afterwards from the
// worker and are not waited for; the listing reads the rows of its first screens before the
// paint and the rest at the event loop's next turn, which the first paint does not wait for. And
// the search results view filled with 4,000 hits of a library search and painted, against the same
// plain list of the hits' names: within 2x. The results view makes the rows of its first screens
// before the paint and the rest at the event loop's next turn, which the paint does not wait
// for; that turn is timed apart (rest_*_ms) and is not part of the ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "DbManager/DbManager.h"
#include "FileManager/FileSearchedListView.h"
#include "FileManager/KVXFileListView.h"
#include "FileManager/KVXListCtrl.h"
#include "FileManager/KVXListModel.h"
#include "FileSearch/FileSearch.h"
#include "ScratchLibrary.h"

namespace {

using bench_scratch::Clock;

constexpr int kNotes = 10000;
constexpr int kHits = 4000;
const QSize kViewSize(700, 500);

QApplication& App() {
    return bench_scratch::App("NoteGrid_bench");
}

// The frame's sort state (by name, ascending); every other message answers 0.
class SortFrame : public QObject {
public:
    SortFrame() { SetMainFrameWindow(this); }
    ~SortFrame() override { SetMainFrameWindow(nullptr); }

protected:
    bool event(QEvent* e) override {
        if (e->type() != CKavelMessageEvent::EventType()) return QObject::event(e);
        auto& m = static_cast<CKavelMessageEvent&>(*e);
        m.result = m.message == UM_GET_SORT_TYPE ? 1 : 0;
        return true;
    }
};

// A scratch library database with the rows of one folder of notes (no note files).
struct Library : bench_scratch::ScratchLibrary {
    std::string dataRoot;
    QString big;
    Library() : ScratchLibrary("NoteGrid_bench") {
        const std::string in = paths.dataRoot + "/Big/";
        const std::string trips = paths.dataRoot + "/Trips/";
        const std::string sql =
            "BEGIN;"
            "INSERT INTO Files(path, name, FolderPath, IsFolder, deleted, isScribletMemo, "
            "ModifiedTime, InnerNoteCount) "
            "WITH RECURSIVE n(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM n WHERE j < " +
            std::to_string(kHits - 1) + ") SELECT '" + trips +
            "Trip ' || j || '.kvx', 'Trip ' || j || " + "'.kvx', '" + trips +
            "', 0, 0, 0, j, 1 FROM n;"
            "INSERT INTO Files(path, name, FolderPath, IsFolder, deleted, isScribletMemo, "
            "ModifiedTime, InnerNoteCount) "
            "WITH RECURSIVE n(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM n WHERE j < " +
            std::to_string(kNotes - 1) + ") SELECT '" + in +
            "Note' || j || '.kvx', 'Note' || j || " + "'.kvx', '" + in +
            "', 0, 0, 0, j, 1 FROM n;"
            "COMMIT;";
        RunSql(sql);
        big = QString::fromStdString(paths.dataRoot + "/Big");
        dataRoot = paths.dataRoot;
    }
};

void SetUpPlain(QListView& plain) {
    plain.setViewMode(QListView::IconMode);
    plain.setGridSize(QSize(137, 190));
    plain.setUniformItemSizes(true);
    plain.setMovement(QListView::Static);
    plain.setResizeMode(QListView::Adjust);
    plain.setWrapping(true);
    plain.setSelectionMode(QAbstractItemView::ExtendedSelection);
    plain.resize(kViewSize);
}

QStringList Names() {
    QStringList names;
    for (int j = 0; j < kNotes; ++j) names << QStringLiteral("Note%1").arg(j);
    names.sort();
    return names;
}

void BM_ListAndFirstPaint(benchmark::State& state) {
    App();
    Library library;
    SortFrame frame;
    const QStringList names = Names();
    // One untimed round of each first: the process's first list view and paint (the style, the
    // fonts, the grid's decoded background) would otherwise all be charged to the grid, which
    // runs first.
    {
        CKVXFileListView view;
        view.resize(kViewSize);
        view.ReceiveFileInfo(library.big, 1);
        view.grab();
        QListView plain;
        SetUpPlain(plain);
        QStringListModel model(names);
        plain.setModel(&model);
        plain.grab();
    }
    Clock::duration gridTime{}, plainTime{};
    for (auto _ : state) {
        auto start = Clock::now();
        {
            CKVXFileListView view;
            view.resize(kViewSize);
            view.ReceiveFileInfo(library.big, 1);
            if (view.GetItemCount() != kNotes) std::abort();
            benchmark::DoNotOptimize(view.grab());
        }
        auto middle = Clock::now();
        {
            QListView plain;
            SetUpPlain(plain);
            QStringListModel model(names);
            plain.setModel(&model);
            benchmark::DoNotOptimize(plain.grab());
        }
        auto end = Clock::now();
        gridTime += middle - start;
        plainTime += end - middle;
    }
    bench_scratch::SetRatio(state, gridTime, plainTime);
}
BENCHMARK(BM_ListAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PageDown(benchmark::State& state) {
    App();
    Library library;
    SortFrame frame;
    CKVXFileListView view;
    view.resize(kViewSize);
    view.ReceiveFileInfo(library.big, 1);
    view.grab();
    // The listing's rows after its first screen come at the event loop's next turn, as in the
    // program: the page downs run over the whole listing.
    QCoreApplication::processEvents();
    if (view.listCtrl()->listModel()->filling()) std::abort();
    QListView plain;
    SetUpPlain(plain);
    QStringListModel model(Names());
    plain.setModel(&model);
    plain.grab();
    QListView* grid = view.listCtrl();
    Clock::duration gridTime{}, plainTime{};
    for (auto _ : state) {
        auto start = Clock::now();
        grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        benchmark::DoNotOptimize(view.grab());
        auto middle = Clock::now();
        plain.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        benchmark::DoNotOptimize(plain.grab());
        auto end = Clock::now();
        gridTime += middle - start;
        plainTime += end - middle;
    }
    bench_scratch::SetRatio(state, gridTime, plainTime);
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SearchResults(benchmark::State& state) {
    App();
    Library library;
    SortFrame frame;
    ControlCore::FileSearch search;
    if (!search.construct()) std::abort();
    search.setSearchFolder(library.dataRoot, false);
    search.setSearchTargets(false, true, false, false);
    search.setSortOrder(1, false);
    search.setKeyword("trip");
    search.search();
    if (search.results().size() != static_cast<size_t>(kHits)) std::abort();
    QStringList names;
    for (const auto& hit : search.results()) {
        const QString name = QString::fromStdString(hit->record.name);
        names << name.left(name.lastIndexOf(QLatin1Char('.')));
    }
    // The pane keeps its results view and fills it anew after each search; the plain list
    // gets the names anew the same way.
    CFileSearchedListView view;
    view.resize(kViewSize);
    QListView plain;
    SetUpPlain(plain);
    QStringListModel model;
    plain.setModel(&model);
    Clock::duration gridTime{}, plainTime{};
    std::vector<double> gridMs, plainMs, fillMs, restMs;
    for (auto _ : state) {
        auto start = Clock::now();
        view.ReceiveFileInfo(&search, 1);
        if (view.GetItemCount() != kHits) std::abort();
        const auto filled = Clock::now();
        benchmark::DoNotOptimize(view.grab());
        auto middle = Clock::now();
        fillMs.push_back(std::chrono::duration<double, std::milli>(filled - start).count());
        model.setStringList(names);
        benchmark::DoNotOptimize(plain.grab());
        auto end = Clock::now();
        gridTime += middle - start;
        plainTime += end - middle;
        // The rest of the results' rows, made at the event loop's turn after the paint.
        const auto restStart = Clock::now();
        QCoreApplication::processEvents();
        if (view.listCtrl()->listModel()->filling()) std::abort();
        restMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - restStart).count());
        gridMs.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
        plainMs.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
    }
    bench_scratch::SetRatio(state, gridTime, plainTime);
    // The spread of the iterations, and the ratio of the medians, which a busy machine moves
    // less than the mean.
    auto spread = [&state](const char* name, std::vector<double> times) {
        std::sort(times.begin(), times.end());
        const std::string key(name);
        state.counters[key + "_min_ms"] = times.front();
        state.counters[key + "_median_ms"] = times[times.size() / 2];
        state.counters[key + "_max_ms"] = times.back();
        return times[times.size() / 2];
    };
    if (gridMs.empty()) return;
    const double grid = spread("results", gridMs), plainMedian = spread("plain", plainMs);
    spread("fill", fillMs);  // the part of the results' time before their paint
    spread("rest", restMs);
    state.counters["median_ratio"] = plainMedian > 0 ? grid / plainMedian : 0;
}
BENCHMARK(BM_SearchResults)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
