// Built-in files at start-up: the six every-start-up writers (template notes, the hidden
// template, plain templates, backgrounds, patterns, Scriblet backgrounds) over a program folder
// that is up to date, against a plain stat() of the same 113 paths, in the same iterations. A
// file already there costs one status query and nothing is read or hashed, so the goal is a
// ratio of 1.5 at most.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "LibraryContext/LibraryContext.h"
#include "LibraryContext/ProgramPaths.h"
#include "Template/Template.h"

namespace {

using Clock = std::chrono::steady_clock;

// Makes the application on the first call and keeps it until exit. argc, name and argv are static
// because Qt goes on referring to them while the application lives. The platform variable has to
// be set before the constructor, which picks the platform plugin; a value already set is kept.
CApplicationApp& App() {
    static std::unique_ptr<CApplicationApp> app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "ShellAssets_bench";
        static char* argv[] = {name, nullptr};
        return std::make_unique<CApplicationApp>(argc, argv);
    }();
    return *app;
}

void BM_EveryStartUpWriters(benchmark::State& state) {
    CApplicationApp& app = App();
    char pattern[] = "/tmp/kavel-shell-assets-XXXXXX";
    // mkdtemp writes the final name into pattern itself. On failure root is empty and the function
    // returns before anything has been installed, so there is nothing to put back.
    const std::string root = ::mkdtemp(pattern) ? pattern : "";
    if (root.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    LibraryContext context;
    ProgramPaths paths = ProgramPaths::defaults(root + "/Data");
    paths.assetFolder = root + "/share/kavel";
    context.setPaths(paths);
    // The scratch context goes in before the catalogue is replaced and the files are written. It
    // is a local object, so the earlier one must be back in place before this function returns.
    LibraryContext* before = LibraryContext::install(&context);
    auto previous = app.ReplaceTemplateCatalogue(std::make_unique<ControlCore::Template>());
    app.LoadResourceTables();
    // Fills the scratch folder before the loop, so that the timed writers find their files already
    // there.
    app.WriteBuiltInFiles(false);

    const ControlCore::Template& t = app.GetTemplateCatalogue();
    // The paths are gathered ahead of the loop, so the stat side pays for the status queries and
    // not for building strings.
    std::vector<std::string> files;
    for (int i = 0; i < t.getTemplateCount(); ++i) files.push_back(t.getTemplatePath(i));
    files.push_back(t.getProgramFolder() +
                    "/Template/hidden/carvell/template_portrait/Blank note.kvx");
    for (auto table :
         {ControlCore::Template::kPlainTemplates, ControlCore::Template::kBackgrounds,
          ControlCore::Template::kPatterns, ControlCore::Template::kScribletBackgrounds})
        for (int i = 0; i < t.getCount(table); ++i) files.push_back(t.getPath(table, i));
    // This marks the run as failed but does not return, so the restoring steps at the end still
    // run.
    if (files.size() != 113) state.SkipWithError("not the 113 files of the every-start-up sets");

    Clock::duration writers{}, stats{};
    for (auto _ : state) {
        // Done before the first clock reading, so it counts in the benchmark's own time but in
        // neither side of the ratio.
        app.CreateAssetFolders();
        const auto a = Clock::now();
        app.WriteTemplateNoteFiles();
        app.WriteHiddenTemplateFile();
        app.WritePlainTemplateFiles();
        app.WriteBackgroundFiles();
        app.WritePatternFiles();
        app.WriteScribletBackgroundFiles();
        const auto b = Clock::now();
        // Adding up the sizes gives the stat loop a result to keep; a path that cannot be queried
        // adds nothing.
        off_t total = 0;
        for (const std::string& file : files) {
            struct stat st;
            if (::stat(file.c_str(), &st) == 0) total += st.st_size;
        }
        benchmark::DoNotOptimize(total);
        const auto c = Clock::now();
        if (!app.AssetWriteErrors().isEmpty()) state.SkipWithError("a file could not be written");
        app.ShowAssetWriteErrors();
        writers += b - a;
        stats += c - b;
    }
    const double p = std::chrono::duration<double, std::micro>(writers).count();
    const double q = std::chrono::duration<double, std::micro>(stats).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["writers_us"] = p / n;
    state.counters["stat_us"] = q / n;
    // Both totals cover the same iterations, so they divide directly: 300 us of writers over 200
    // us of stat gives 1.5. A zero stat time gives 0 instead of a division by zero.
    state.counters["ratio"] = q > 0 ? p / q : 0;

    // Undone in reverse order: catalogue, then context, then the folder. t refers to the scratch
    // catalogue and is not used from here on.
    app.ReplaceTemplateCatalogue(std::move(previous));
    LibraryContext::install(before);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_EveryStartUpWriters)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace
