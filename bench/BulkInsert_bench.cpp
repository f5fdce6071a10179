// Bulk picture insertion: 100 photos of 1920 x 1080 inserted into an open note's page (the
// worker decodes each at 720 pixels on its longer side, the UI thread places, admits and appends
// it) against the plain loop a caller would write, decoding the same files at the same size with
// the base library's factory. Aim: within 1.3 times the plain loop.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QEventLoop>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "DbManager/DbManager.h"
#include "LibraryContext/LibraryContext.h"
#include "LibraryContext/ProgramPaths.h"
#include "MultiImageInsertion/MultiImageInsertion.h"
#include "NewNoteFile/NewNoteFile.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectManager/ObjectManager.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

constexpr int kPictures = 100;
// Scaling the longer side from 1920 to 720 is a factor of 0.375, which takes 1080 to the 405 used
// below.
constexpr int kWidth = 1920, kHeight = 1080;
// The size the insertion decodes them at: the longer side 720.
constexpr int kDecodedWidth = 720, kDecodedHeight = 405;

// An SDK string of the UTF-8 text.
std::unique_ptr<Orvi::String> Str(const std::string& text) {
    // The caller owns the string. In a call such as Str(path).get() the temporary lives until the
    // end of the full expression, so the pointer is good for that call but must not be kept.
    auto s = std::make_unique<Orvi::String>();
    if (!s->Construct(text.c_str())) std::abort();
    return s;
}

// Ends the whole run, since a time measured over a failed setup or missing pictures would mean
// nothing.
void Die(const char* what) {
    std::fprintf(stderr, "BulkInsert_bench: %s\n", what);
    std::abort();
}

// QApplication keeps references to argc and argv, so both are static and outlive the call. The
// application is made once, at the first call, and is not deleted.
QApplication& App() {
    static int argc = 1;
    static char name[] = "BulkInsert_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // A platform chosen in the environment wins; without one the benchmark needs no display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Insert waits on this flag. Both arguments are ignored, because the result is judged by counting
// the images on the page.
struct EndFlag : ControlCore::MultiImageInsertion::EndListener {
    bool ended = false;
    void onMultiImageInsertionEnd(int, bool) override { ended = true; }
};

// A scratch program with one open note and its object manager, and the photos.
class Scene {
public:
    Scene() {
        char pattern[] = "/tmp/kavel-bulk-bench-XXXXXX";
        if (!mkdtemp(pattern)) Die("no scratch folder");
        m_root = pattern;
        ProgramPaths paths = ProgramPaths::defaults(m_root + "/Data");
        paths.cacheFolder = m_root + "/cache";
        paths.thumbnailCache = m_root + "/cache/Thumbnail_Cache";
        paths.assetFolder = m_root + "/share";
        // The paths and the database are set before install, so the context is complete when other
        // code can first reach it.
        m_context.setPaths(paths);
        m_context.setDatabasePath(m_root + "/Kavel.db");
        LibraryContext::install(&m_context);
        // The folders must exist before the note file is created under dataRoot below.
        std::filesystem::create_directories(paths.cacheFolder + "/OrviSDK30");
        std::filesystem::create_directories(paths.dataRoot);
        Orvi::System::SetSDKCacheDirectoryPath((paths.cacheFolder + "/OrviSDK30").c_str());
        Orvi::System::SetScreenSize(1080, 1920);
        setDefaultPageWidths(1080, 1920);

        const std::string notePath = paths.dataRoot + "/bench.kvx";
        if (!createNoteFile(notePath, "", m_root + "/share/")) Die("no note file");
        {
            // The inner scope ends this writing document before m_note opens the same file. The
            // conditions short-circuit, so each step runs only if the one before it succeeded, and
            // AppendPage makes sure the saved note has a page to insert into.
            Orvi::NoteDoc note;
            if (!note.Construct(Str(paths.cacheFolder).get(), Str(notePath).get(), nullptr, 1080,
                                Orvi::NoteDoc::MODE_WRITABLE, false) ||
                !note.AppendPage() || !note.Save(Str(notePath).get()) || !note.Close(true))
                Die("the note was not written");
        }
        m_parent.resize(400, 300);
        ControlCore::NoteOpenInfo info;
        info.parent = &m_parent;
        info.canvasRect = Orvi::RectF{0, 0, 400, 300};
        info.folder = QString::fromStdString(paths.dataRoot + "/");
        info.fileName = QStringLiteral("bench.kvx");
        // The note comes first because the manager is constructed on it.
        if (!m_note.construct(&info) || !m_manager.construct(0, &m_note)) Die("no open note");

        // Photo-like pictures: smooth gradients with some texture, as JPEG.
        std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
        for (int i = 0; i < kPictures; ++i) {
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    // The picture number shifts red and blue, so the files differ. At x = 1000, y
                    // = 500, red is 132 in picture 0 and 142 in picture 10, while blue goes from
                    // 540 & 0xFF = 28 to 610 & 0xFF = 98.
                    const uint32_t r = (x * 255 / kWidth + i) & 0xFF,
                                   g = (y * 255 / kHeight) & 0xFF;
                    const uint32_t b = ((x ^ y) + i * 7) & 0xFF;
                    // Packed as 0xAARRGGBB with full alpha, in rows of kWidth pixels without
                    // padding, which matches the kWidth * 4 stride given below.
                    pixels[static_cast<size_t>(y) * kWidth + x] =
                        0xFF000000u | r << 16 | g << 8 | b;
                }
            Orvi::Bitmap* bitmap = Orvi::BitmapFactory::CreateBitmap(
                reinterpret_cast<const uint8_t*>(pixels.data()), kWidth, kHeight, kWidth * 4,
                Orvi::Bitmap::FORMAT_ARGB32, false);
            const std::string path = m_root + "/photo" + std::to_string(i) + ".jpg";
            if (!bitmap || !Orvi::BitmapFactory::SaveBitmap(bitmap, Str(path).get(), 90))
                Die("a photo was not written");
            Orvi::BitmapFactory::DestroyBitmap(bitmap);
            m_files.push_back(path);
            m_paths << QString::fromStdString(path);
        }
    }
    ~Scene() {
        m_manager.destruct();
        m_note.destruct();
        DbManager::closeThreadConnection();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    // One bulk insertion of every photo into the emptied page.
    int Insert() {
        // Emptying the page first makes the returned count that of this insertion alone, and keeps
        // the page from growing between iterations. The removal is part of the measured time.
        m_note.getCurrentPageDoc()->RemoveAllObject();
        ControlCore::MultiImageInsertion insertion(&m_manager);
        EndFlag end;
        // The insertion goes on after start returns, and the loop below runs this thread's events
        // until the listener is called. WaitForMoreEvents sleeps while nothing is pending, so
        // waiting does not compete with the decoding for the processor.
        if (!insertion.start(m_paths, Orvi::Rect{0, 0, 400, 300}, 1, &end)) Die("not started");
        while (!end.ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // A missing list counts as zero pictures, which the benchmark then reports as a failure.
        const Orvi::ObjectList* images = m_note.getCurrentPageDoc()->GetObjectList(4);
        return images ? images->GetCount() : 0;
    }
    const std::vector<std::string>& files() const { return m_files; }

private:
    // Before the widget.
    QApplication& m_app = App();
    std::string m_root;
    LibraryContext m_context;
    QWidget m_parent;
    // Members are built in this order and destroyed in reverse: the note uses the widget and the
    // manager uses the note, so neither outlives what it points to.
    ControlCore::NoteHelper m_note;
    ControlCore::ObjectManager m_manager;
    std::vector<std::string> m_files;
    QStringList m_paths;
};

// Made at first use and shared by both benchmarks, so the photos are written once and both read
// the same files. Each benchmark calls it before its timed loop, which keeps the setup out of the
// results.
Scene& TheScene() {
    static Scene* scene = new Scene;
    return *scene;
}

void BM_BulkInsertion(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        if (scene.Insert() != kPictures) Die("pictures missing");
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
}
// Wall-clock time is needed because the decoding happens on a worker thread, whose work the
// default measure, the main thread's CPU time, would leave out.
BENCHMARK(BM_BulkInsertion)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainDecodeLoop(benchmark::State& state) {
    Scene& scene = TheScene();
    // The path strings are converted ahead of the loop, so only decoding and freeing are timed.
    std::vector<std::unique_ptr<Orvi::String>> paths;
    for (const std::string& file : scene.files()) paths.push_back(Str(file));
    for (auto _ : state) {
        for (const auto& path : paths) {
            Orvi::Bitmap* bitmap =
                Orvi::BitmapFactory::CreateBitmap(path.get(), kDecodedWidth, kDecodedHeight);
            if (!bitmap) Die("a photo did not decode");
            // Makes the decoded pixels count as used, so the compiler cannot drop the work.
            benchmark::DoNotOptimize(bitmap->GetBuffer());
            Orvi::BitmapFactory::DestroyBitmap(bitmap);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_PlainDecodeLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
