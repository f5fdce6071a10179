// The library rows of a 500-page note copied into the library: its page and text rows built
// with every page's thumbnail drawn by the program's thumbnailer (the note read once for all its
// pages), by turns with the same build asking the thumbnailer page by page (the note read again
// for each page, as the rows asked before). Five runs of each, each on a copy of its own; min,
// median and max of each and the ratio.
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

// The program's thumbnailer asked one page at a time.
class PageByPageThumbnailer : public PageThumbnailer {
public:
    bool savePageThumbnail(const std::string& notePath, int32_t pageIndex, double scale,
                           const std::string& pngPath) override {
        return m_thumbnailer.savePageThumbnail(notePath, pageIndex, scale, pngPath);
    }

private:
    NoteThumbnailer m_thumbnailer;
};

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
    NoteThumbnailer batched;
    PageByPageThumbnailer pageByPage;
    Figures once, perPage;
    int copy = 0;
    // One build of the rows of a fresh copy of the note with the thumbnailer; its time.
    auto build = [&](PageThumbnailer& thumbnailer, double* ms) {
        const std::string path = library.paths.dataRoot + "/Copy" + std::to_string(copy++) + ".kvx";
        std::error_code error;
        std::filesystem::copy_file(source, path, error);
        if (error) return false;
        setPageThumbnailer(&thumbnailer);
        const auto start = Clock::now();
        const int built = NoteRows::buildPageRows(path, nullptr, nullptr, nullptr);
        *ms = Ms(Clock::now() - start);
        setPageThumbnailer(nullptr);
        return built == 1;
    };
    for (auto _ : state) {
        for (int r = 0; r < kRuns; ++r) {
            double a = 0, b = 0;
            if (!build(batched, &a) || !build(pageByPage, &b)) return state.SkipWithError("build");
            once.ms.push_back(a);
            perPage.ms.push_back(b);
        }
    }
    state.counters["one_read_min_ms"] = once.Min();
    state.counters["one_read_median_ms"] = once.Median();
    state.counters["one_read_max_ms"] = once.Max();
    state.counters["page_by_page_min_ms"] = perPage.Min();
    state.counters["page_by_page_median_ms"] = perPage.Median();
    state.counters["page_by_page_max_ms"] = perPage.Max();
    state.counters["ratio_median"] = once.Median() / perPage.Median();
}
BENCHMARK(BM_RowsOfA500PageNoteCopiedIn)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
