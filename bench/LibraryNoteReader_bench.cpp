// Reading a note for its library rows: the library core's note reader against the plain
// document-library code a caller would otherwise write (open read-only, walk the pages for ids,
// times, tags and text boxes, close with the cache folder removed), and against the bare open
// and close that any reader pays. The note has 20 pages, each with 30 strokes of 100 points,
// two text boxes and a tag.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LibraryContext/ProgramPaths.h"
#include "NoteReader/NoteDocReader.h"
#include "SdkText/SdkText.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

// In total the note holds 600 strokes with 60,000 points, and 40 text boxes. The benchmarks check
// the page count or the number of texts against these constants.
constexpr int kPages = 20;
constexpr int kStrokesPerPage = 30;
constexpr int kPointsPerStroke = 100;

void Die(const char* what) {
    std::fprintf(stderr, "LibraryNoteReader_bench: %s\n", what);
    std::abort();
}

// Adds one stroke and returns false if it cannot be built or appended. The three arrays go to
// Construct as bare pointers with one shared count, so each needs kPointsPerStroke entries. Points
// run from x = 10 to 505; stroke 29 lies lowest, at y = 890 to 896, well inside the 1080 by 1920
// page.
bool AddStroke(Orvi::PageDoc& page, int n) {
    std::vector<Orvi::PointF> points(kPointsPerStroke);
    std::vector<float> pressures(kPointsPerStroke, 0.5f);
    std::vector<int32_t> times(kPointsPerStroke);
    for (int i = 0; i < kPointsPerStroke; ++i) {
        points[size_t(i)] = {float(10 + i * 5), float(20 + n * 30 + (i % 7))};
        times[size_t(i)] = i * 8;
    }
    SdkText pen("com.velmora.pen.Pencil");
    // The unique_ptr frees the stroke on the early return. Ownership is given up only after
    // AppendObject has succeeded; releasing earlier would leak on failure, and not releasing would
    // delete an object the page still holds.
    auto stroke = std::make_unique<Orvi::ObjectStroke>();
    if (!stroke->Construct(&pen.s, points.data(), pressures.data(), times.data(),
                           kPointsPerStroke) ||
        !page.AppendObject(stroke.get()))
        return false;
    stroke.release();  // the page owns it now
    return true;
}

// Builds the note in memory, then saves it to path and closes it. Any failure ends the program, so
// the benchmarks never run on an incomplete note.
void WriteNote(const std::string& cache, const std::string& path) {
    Orvi::NoteDoc note;
    SdkText appDir(cache);
    if (!note.Construct(&appDir.s, Orvi::ORIENTATION_PORTRAIT, 1080, 1920)) Die("new note");
    for (int i = 0; i < kPages; ++i) {
        Orvi::PageDoc* page = note.AppendPage();
        SdkText tag("tag-" + std::to_string(i));
        if (!page || !page->AddTag(&tag.s)) Die("page");
        for (int s = 0; s < kStrokesPerPage; ++s)
            if (!AddStroke(*page, s)) Die("stroke");
        for (int t = 0; t < 2; ++t) {
            auto* box = static_cast<Orvi::ObjectTextBox*>(
                Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX));
            SdkText text("text " + std::to_string(t) + " of page " + std::to_string(i));
            if (!box || !box->SetText(&text.s) || !page->AppendObject(box)) Die("text box");
        }
    }
    SdkText file(path);
    if (!note.Save(&file.s) || !note.Close(true)) Die("save");
}

// Makes the scratch folder and the note in its constructor, and removes them in its destructor.
// The order inside matters: folders first, then the program paths and the SDK cache and screen
// size, and only then WriteNote, which already uses the document library.
struct Scratch {
    std::string folder, cache, note;
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kavel-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) Die("mkdtemp");
        folder = pattern;
        cache = folder + "/cache";
        note = folder + "/Data/note.kvx";
        std::filesystem::create_directories(cache);
        std::filesystem::create_directories(folder + "/Data");
        ProgramPaths paths = ProgramPaths::defaults(folder + "/Data");
        // Both folders are moved under the scratch folder, so what is written to them goes away
        // with it.
        paths.cacheFolder = cache;
        paths.thumbnailCache = folder + "/thumbs";
        setProgramPaths(paths);
        if (!Orvi::System::SetSDKCacheDirectoryPath((cache + "/OrviSDK30").c_str()))
            Die("SDK cache");
        Orvi::System::SetScreenSize(1080, 1920);
        WriteNote(cache, note);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// The first benchmark to call this pays for writing the note, before its timed loop starts; the
// others reuse the same file.
const Scratch& Shared() {
    static const Scratch scratch;
    return scratch;
}

void BM_NoteReader(benchmark::State& state) {
    const Scratch& s = Shared();
    // One reader serves all iterations, while the content starts empty each time, so every pass
    // does a full read.
    NoteDocReader reader;
    for (auto _ : state) {
        NoteContent content;
        if (!reader.read(s.note, nullptr, content) || content.pages.size() != kPages) Die("read");
        benchmark::DoNotOptimize(content);
    }
}
BENCHMARK(BM_NoteReader)->Unit(benchmark::kMillisecond);

// The same content with the document library called directly.
void BM_PlainDocumentWalk(benchmark::State& state) {
    const Scratch& s = Shared();
    // Converted once outside the loop, so the timing covers the document library and not the
    // making of its string arguments.
    SdkText appDir(s.cache), file(s.note);
    for (auto _ : state) {
        Orvi::NoteDoc note;
        if (!note.Construct(&appDir.s, &file.s, nullptr, 0.0f, Orvi::NoteDoc::MODE_READ_ONLY))
            Die("open");
        std::vector<std::string> texts, tags, ids;
        for (int i = 0; i < note.GetPageCount(); ++i) {
            Orvi::PageDoc* page = note.GetPage(i);
            ids.push_back(utf8Of(page->GetId()));
            benchmark::DoNotOptimize(page->GetLastEditedTime());
            // GetTag fills an array supplied by the caller, so the vector is sized from the tag
            // count and each string is constructed before the call.
            std::vector<Orvi::String> pageTags(size_t(page->GetTagCount()));
            for (Orvi::String& t : pageTags) t.Construct();
            page->GetTag(pageTags.data(), int(pageTags.size()));
            for (const Orvi::String& t : pageTags) tags.push_back(utf8Of(&t));
            const Orvi::ObjectList* boxes = page->GetObjectList(Orvi::PageDoc::FIND_TYPE_TEXT_BOX);
            // The null test is part of the loop condition, so a page that returns no list is
            // passed over.
            for (int b = 0; boxes && b < boxes->GetCount(); ++b)
                texts.push_back(
                    utf8Of(static_cast<const Orvi::ObjectTextBox*>(boxes->Get(b))->GetText()));
            // The texts have been copied out as UTF-8 by now, so nothing from the object list is
            // used after the unload. Unloading page by page keeps the objects of all 20 pages from
            // being held at once.
            page->UnloadObject();
        }
        // Two boxes on each of 20 pages make 40 texts; any other number means the walk skipped
        // something and its time would not compare.
        if (texts.size() != 2 * kPages) Die("walk");
        note.Close(true);
        benchmark::DoNotOptimize(texts);
    }
}
BENCHMARK(BM_PlainDocumentWalk)->Unit(benchmark::kMillisecond);

// The floor: opening the note read-only and closing it, nothing read.
void BM_BareOpenAndClose(benchmark::State& state) {
    // Uses the same open arguments and the same close as the plain walk, so the difference between
    // the two times is the cost of reading the pages.
    const Scratch& s = Shared();
    SdkText appDir(s.cache), file(s.note);
    for (auto _ : state) {
        Orvi::NoteDoc note;
        if (!note.Construct(&appDir.s, &file.s, nullptr, 0.0f, Orvi::NoteDoc::MODE_READ_ONLY))
            Die("open");
        benchmark::DoNotOptimize(note.GetPageCount());
        note.Close(true);
    }
}
BENCHMARK(BM_BareOpenAndClose)->Unit(benchmark::kMillisecond);

}  // namespace
