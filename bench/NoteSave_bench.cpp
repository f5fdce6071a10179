// Saving a note of 500 pages: after an edit of one page (unchanged files are copied from the
// previous archive as stored) against a save after every page changed, and opening the note to
// its first page with its cache folder kept and fresh.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "NoteDoc/NoteSaveSteps.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectBase.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

using namespace Orvi;

constexpr int kPages = 500;

std::unique_ptr<String> Text(const std::string& utf8) {
    auto s = std::make_unique<String>();
    s->Construct(utf8.c_str());
    return s;
}

// One note shared by the benchmarks: made and saved once.
struct Fixture {
    std::string root, app, path;
    NoteDoc note;
    bool ready = false;

    Fixture() {
        char pattern[] = "/tmp/kavel-notesave-bench-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        root = pattern;
        app = root + "/app";
        path = root + "/note.kvx";
        std::filesystem::create_directories(app);
        System::SetSDKCacheDirectoryPath(root.c_str());
        System::SetScreenSize(1080, 1920);
        Doc::SetSettledFileMargin(0);  // saves seconds apart, as in use
        if (!note.Construct(Text(app).get(), 1080, 1920)) return;
        for (int i = 0; i < kPages; ++i) {
            PageDoc* page = note.AppendPage();
            if (!page) return;
            for (int s = 0; s < 20; ++s)
                page->AppendObject(PageDoc::CreateObject(ObjectBase::TYPE_STROKE));
        }
        ready = note.Save(Text(path).get());
    }
    ~Fixture() {
        note.Close(true);
        std::filesystem::remove_all(root);
    }
    void Edit(int index) {
        note.GetPage(index)->AppendObject(PageDoc::CreateObject(ObjectBase::TYPE_STROKE));
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_SaveAfterOnePageEdit(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ready) return state.SkipWithError("fixture");
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.Edit(i++ % kPages);
        state.ResumeTiming();
        if (!f.note.Save(Text(f.path).get())) return state.SkipWithError("save");
    }
}
BENCHMARK(BM_SaveAfterOnePageEdit)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SaveAfterEveryPageChanged(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ready) return state.SkipWithError("fixture");
    for (auto _ : state) {
        state.PauseTiming();
        for (int p = 0; p < kPages; ++p) f.Edit(p);
        state.ResumeTiming();
        if (!f.note.Save(Text(f.path).get())) return state.SkipWithError("save");
    }
}
BENCHMARK(BM_SaveAfterEveryPageChanged)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenToFirstPage(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ready) return state.SkipWithError("fixture");
    const bool keepCache = state.range(0) != 0;
    for (auto _ : state) {
        NoteDoc note;
        if (!note.Construct(Text(f.app).get(), Text(f.path).get(), nullptr, 1080,
                            NoteDoc::MODE_WRITABLE, false))
            return state.SkipWithError("open");
        benchmark::DoNotOptimize(note.GetPage(0));
        state.PauseTiming();
        note.Close(!keepCache);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenToFirstPage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
