// Edit-cover page list: the Note Pages list of a 500-page note whose page thumbnails are cached,
// filled by its worker (the library's thumbnail path of every page, a bounded read and the scale
// to 71 x 99, handed to the UI thread), against loading and scaling the same 500 files in a
// plain loop in the same iterations. The goal is a ratio of 1.5 at most.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <chrono>
#include <memory>
#include <string>

#include "CachedNoteLibrary.h"
#include "Common/CommonUtil.h"
#include "FileManager/EditCoverThumbListCtrl.h"

namespace {

using bench_scratch::Clock;

constexpr int kPages = 500;

QApplication& App() {
    return bench_scratch::App("EditCoverPages_bench");
}

// A scratch library with one note of 500 pages, its row and every page thumbnail made.
struct Library : bench_scratch::CachedNoteLibrary {
    Library() : CachedNoteLibrary("EditCoverPages_bench", kPages) {}
};

void BM_PageListOfACachedNote(benchmark::State& state) {
    App();
    Library library;
    Clock::duration listTime{}, plainTime{};
    for (auto _ : state) {
        auto start = Clock::now();
        {
            CEditCoverThumbListCtrl list;
            QEventLoop loop;
            QObject::connect(&list, &CEditCoverThumbListCtrl::workerFinished, &loop,
                             &QEventLoop::quit);
            list.DrawPageThumbView(library.note);
            loop.exec();
            if (list.count() != kPages) state.SkipWithError("pages missing");
        }
        listTime += Clock::now() - start;

        start = Clock::now();
        int made = 0;
        for (const QString& file : library.thumbnails) {
            const QImage scaled =
                QImage(file).scaled(71, 99, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            made += scaled.isNull() ? 0 : 1;
        }
        benchmark::DoNotOptimize(made);
        plainTime += Clock::now() - start;
    }
    bench_scratch::SetRatioAndGoal(state, "list", listTime, plainTime, 1.5);
}
BENCHMARK(BM_PageListOfACachedNote)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
