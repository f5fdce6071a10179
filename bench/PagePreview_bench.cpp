// Page preview: the pop-up of a 500-page note whose page thumbnails are cached, all its tiles made
// by the loader (the library's thumbnail path and page index colour of every page, a bounded
// read, the tile drawn with the page picture scaled to 92 x 129, handed to the UI thread and
// inserted), against loading and scaling the same 500 files with QImage alone in the same
// iterations. The goal is a ratio of 1.5 at most.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <chrono>
#include <memory>
#include <string>

#include "CachedNoteLibrary.h"
#include "Common/CommonUtil.h"
#include "FileManager/PagePreViewListCtl.h"
#include "FileManager/PagePreview.h"

namespace {

using bench_scratch::Clock;

constexpr int kPages = 500;

QApplication& App() {
    return bench_scratch::App("PagePreview_bench");
}

// A scratch library with one note of 500 pages, its row and every page thumbnail made.
struct Library : bench_scratch::CachedNoteLibrary {
    Library() : CachedNoteLibrary("PagePreview_bench", kPages) {}
};

void BM_PreviewOfACachedNote(benchmark::State& state) {
    App();
    Library library;
    Clock::duration previewTime{}, plainTime{};
    for (auto _ : state) {
        auto start = Clock::now();
        {
            CPagePreview preview(library.note, QRect(0, 0, 124, 165));
            CPagePreViewListCtl* list = preview.PageList();
            if (list->IsLoading()) {
                QEventLoop loop;
                QObject::connect(list, &CPagePreViewListCtl::loadFinished, &loop,
                                 &QEventLoop::quit);
                loop.exec();
            }
            if (list->ShownCount() != kPages) state.SkipWithError("tiles missing");
        }
        previewTime += Clock::now() - start;

        start = Clock::now();
        int made = 0;
        for (const QString& file : library.thumbnails) {
            const QImage scaled =
                QImage(file).scaled(92, 129, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            made += scaled.isNull() ? 0 : 1;
        }
        benchmark::DoNotOptimize(made);
        plainTime += Clock::now() - start;
    }
    bench_scratch::SetRatioAndGoal(state, "preview", previewTime, plainTime, 1.5);
}
BENCHMARK(BM_PreviewOfACachedNote)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
