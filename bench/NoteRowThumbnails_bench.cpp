// The library rows of a 500-page note copied into the library: its page and text rows built as
// the library builds them (the first page's thumbnail drawn with the rows, the others when a view
// asks), by turns with the same rows followed by every page's thumbnail drawn by the program's
// thumbnailer in one read of the note (what a build drew before the rows were written). Five runs
// of each, each on a copy of its own; min, median and max of each and the ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "NoteRows/NoteRows.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "PageThumbnailer/PageThumbnailer.h"
#include "ScratchLibrary.h"

namespace {

using bench_scratch::Clock;

constexpr int kPages = 500;
constexpr int kRuns = 5;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    std::vector<double> ms;
    double Min() const { return *std::min_element(ms.begin(), ms.end()); }
    double Max() const { return *std::max_element(ms.begin(), ms.end()); }
    double Median() const {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

void BM_RowsOfA500PageNoteCopiedIn(benchmark::State& state) {
    bench_scratch::App("NoteRowThumbnails_bench");
    bench_scratch::ScratchLibrary library("NoteRowThumbnails_bench");
    const std::string source = library.MakeBlankNote("Long.kvx", kPages);
    NoteThumbnailer thumbnailer;
    setPageThumbnailer(&thumbnailer);
    std::vector<int32_t> everyPage;
    for (int32_t p = 0; p < kPages; ++p) everyPage.push_back(p);
    Figures rows, rowsAndEveryPage;
    int copy = 0;
    // One build of the rows of a fresh copy of the note, then, with drawAll, every page's
    // thumbnail drawn; its time.
    auto build = [&](bool drawAll, double* ms) {
        const std::string path = library.paths.dataRoot + "/Copy" + std::to_string(copy++) + ".kvx";
        std::error_code error;
        std::filesystem::copy_file(source, path, error);
        if (error) return false;
        const auto start = Clock::now();
        bool ok = NoteRows::buildPageRows(path, nullptr, nullptr, nullptr) == 1;
        if (ok && drawAll)
            ok = NoteRows::makePageThumbnails(path, everyPage, false).size() == everyPage.size();
        *ms = Ms(Clock::now() - start);
        return ok;
    };
    for (auto _ : state) {
        for (int r = 0; r < kRuns; ++r) {
            double a = 0, b = 0;
            if (!build(false, &a) || !build(true, &b)) return state.SkipWithError("build");
            rows.ms.push_back(a);
            rowsAndEveryPage.ms.push_back(b);
        }
    }
    setPageThumbnailer(nullptr);
    state.counters["rows_min_ms"] = rows.Min();
    state.counters["rows_median_ms"] = rows.Median();
    state.counters["rows_max_ms"] = rows.Max();
    state.counters["every_page_drawn_min_ms"] = rowsAndEveryPage.Min();
    state.counters["every_page_drawn_median_ms"] = rowsAndEveryPage.Median();
    state.counters["every_page_drawn_max_ms"] = rowsAndEveryPage.Max();
    state.counters["ratio_median"] = rows.Median() / rowsAndEveryPage.Median();
}
BENCHMARK(BM_RowsOfA500PageNoteCopiedIn)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
