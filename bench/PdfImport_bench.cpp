// Importing a 200-page PDF document (A4 pages, a band of colour and a line of text each) as a
// note: its pages rendered and saved as JPEG pictures, the note built from them and saved, and
// its library rows entered, against Poppler rendering the same pages at the same resolution and
// the SDK encoding them as JPEG alone. The ratio is what building the note and its rows adds to
// the rendering; the goal is at most 3. A second comparison imports the same document by turns
// with the pdftoppm program rendering it to JPEG files at 100 dpi (`pdftoppm -r 100 -jpeg`), in
// the same run, and prints min/median/max of each and the ratio of the medians.

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DocumentImport/NoteImport.h"
#include "DocumentImport/PdfPageRenderer.h"
#include "FileDbOperation/FileDbOperation.h"
#include "LibraryContext/LibraryContext.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Log.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 200;

void Quiet(const char*, int, const char*) {}

struct Fixture {
    std::string root;
    std::string pdf;
    LibraryContext context;
};

Fixture& Shared() {
    static Fixture* f = [] {
        auto* p = new Fixture;
        std::string dir = (fs::temp_directory_path() / "pdf-import-bench-XXXXXX").string();
        if (!mkdtemp(dir.data())) std::abort();
        p->root = dir;
        Orvi::Log::SetSink(Quiet);
        fs::create_directories(dir + "/cache/OrviSDK30");
        Orvi::System::SetSDKCacheDirectoryPath((dir + "/cache/OrviSDK30").c_str());
        Orvi::System::SetScreenSize(1080, 1920);
        ProgramPaths paths = ProgramPaths::defaults(dir + "/Data");
        paths.trashFolder = dir + "/Trash";
        paths.cacheFolder = dir + "/cache";
        paths.thumbnailCache = dir + "/thumbs";
        for (const std::string& folder : {paths.dataRoot, paths.thumbnailCache, dir + "/work"})
            fs::create_directories(folder);
        p->context.setPaths(paths);
        p->context.setDatabasePath(dir + "/Kavel.db");
        LibraryContext::install(&p->context);

        p->pdf = dir + "/report.pdf";
        cairo_surface_t* surface = cairo_pdf_surface_create(p->pdf.c_str(), 595, 842);
        cairo_t* cr = cairo_create(surface);
        for (int i = 0; i < kPages; ++i) {
            cairo_set_source_rgb(cr, 0.2, 0.3 + 0.1 * (i % 5), 0.8);
            cairo_rectangle(cr, 40, 40, 300, 120);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_move_to(cr, 40, 220);
            cairo_set_font_size(cr, 14);
            cairo_show_text(cr, ("Page " + std::to_string(i + 1) + " of the report").c_str());
            cairo_show_page(cr);
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return p;
    }();
    return *f;
}

void BM_ImportPdfAsNote(benchmark::State& state) {
    Fixture& f = Shared();
    const std::atomic<bool> running{true};
    DocumentImport::ImportContext context;
    context.running = &running;
    context.cacheFolder = f.root + "/cache";
    context.workFolder = f.root + "/work";
    const std::string note = f.root + "/Data/report.kvx";
    for (auto _ : state) {
        const DocumentImport::EntryOutcome outcome =
            DocumentImport::importPdfDocument(note, f.pdf, context);
        if (outcome.status != DocumentImport::EntryStatus::kImported) std::abort();
        state.PauseTiming();
        FileDbOperation::fileDeleteComplete(note);
        fs::remove(note);
        state.ResumeTiming();
    }
    state.counters["pages"] = kPages;
}
BENCHMARK(BM_ImportPdfAsNote)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: every page rendered by Poppler at 100 dpi and saved as a JPEG picture.
void BM_PopplerRenderAndEncode(benchmark::State& state) {
    Fixture& f = Shared();
    const std::string folder = f.root + "/plain";
    fs::create_directories(folder);
    for (auto _ : state) {
        std::unique_ptr<poppler::document> document(poppler::document::load_from_file(f.pdf));
        if (!document) std::abort();
        poppler::page_renderer renderer;
        renderer.set_render_hints(poppler::page_renderer::antialiasing |
                                  poppler::page_renderer::text_antialiasing);
        renderer.set_image_format(poppler::image::format_argb32);
        for (int i = 0; i < document->pages(); ++i) {
            std::unique_ptr<poppler::page> page(document->create_page(i));
            const poppler::image image = renderer.render_page(page.get(), 100, 100);
            Orvi::Bitmap* bitmap = Orvi::BitmapFactory::CreateBitmap(
                reinterpret_cast<const uint8_t*>(image.const_data()), image.width(), image.height(),
                image.bytes_per_row(), Orvi::Bitmap::FORMAT_ARGB32, false);
            char name[64];
            std::snprintf(name, sizeof name, "/page-%04d.jpg", i);
            Orvi::String path;
            path.Construct((folder + name).c_str());
            if (!bitmap || !Orvi::BitmapFactory::SaveBitmap(bitmap, &path, 100)) std::abort();
            Orvi::BitmapFactory::DestroyBitmap(bitmap);
        }
    }
    state.counters["pages"] = kPages;
}
BENCHMARK(BM_PopplerRenderAndEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

extern "C" char** environ;

// pdftoppm rendering every page of the document to JPEG files at 100 dpi; false when it could
// not be run or failed.
bool RunPdftoppm(const std::string& pdf, const std::string& prefix) {
    std::vector<std::string> args = {"pdftoppm", "-r", "100", "-jpeg", pdf, prefix};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "pdftoppm", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The import and pdftoppm by turns (which goes first changing each time), each iteration one of
// each; counters in ms.
void BM_ImportVsPdftoppm_ByTurns(benchmark::State& state) {
    Fixture& f = Shared();
    const std::atomic<bool> running{true};
    DocumentImport::ImportContext context;
    context.running = &running;
    context.cacheFolder = f.root + "/cache";
    context.workFolder = f.root + "/work";
    const std::string note = f.root + "/Data/report.kvx";
    const std::string out = f.root + "/pdftoppm";
    using Clock = std::chrono::steady_clock;
    std::vector<double> import, plain;
    bool importFirst = true;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const bool isImport = (k == 0) == importFirst;
            fs::create_directories(out);
            const auto t0 = Clock::now();
            bool ok = false;
            if (isImport) {
                ok = DocumentImport::importPdfDocument(note, f.pdf, context).status ==
                     DocumentImport::EntryStatus::kImported;
            } else {
                ok = RunPdftoppm(f.pdf, out + "/page");
            }
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            if (!ok) {
                state.SkipWithError(isImport ? "import failed" : "pdftoppm failed");
                return;
            }
            (isImport ? import : plain).push_back(ms);
            if (isImport) {
                FileDbOperation::fileDeleteComplete(note);
                fs::remove(note);
            } else {
                fs::remove_all(out);
            }
        }
        importFirst = !importFirst;
    }
    const auto [imin, imax] = std::minmax_element(import.begin(), import.end());
    const auto [pmin, pmax] = std::minmax_element(plain.begin(), plain.end());
    state.counters["import_min"] = *imin;
    state.counters["import_med"] = Median(import);
    state.counters["import_max"] = *imax;
    state.counters["pdftoppm_min"] = *pmin;
    state.counters["pdftoppm_med"] = Median(plain);
    state.counters["pdftoppm_max"] = *pmax;
    state.counters["ratio_min"] = *imin / *pmin;
    state.counters["ratio_med"] = Median(import) / Median(plain);
    state.counters["ratio_max"] = *imax / *pmax;
}
BENCHMARK(BM_ImportVsPdftoppm_ByTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
