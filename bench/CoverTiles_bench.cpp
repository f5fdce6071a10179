// The library's note tiles: the tiles of a folder of 500 real notes with preset covers and their
// library rows, against drawing the same five layers (shadow, cover, name, two badges) from
// pictures already decoded with QPainter, in the same iterations. A tile adds the row and note
// file questions of its badges to the drawing, so the goal is a ratio of 3 at most.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QPainter>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "DbManager/DbManager.h"
#include "FileManager/DrawCover.h"
#include "FileRecord/FileRecord.h"
#include "LibraryContext/ProgramPaths.h"
#include "orvi/NoteDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kNotes = 500;

QApplication& App() {
    // Built on the first call and deleted at program exit. The arguments are static because
    // QApplication goes on using them after its constructor returns.
    static std::unique_ptr<QApplication> app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "CoverTiles_bench";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

// The caller owns the string. Where the result is used as a temporary with get(), the pointer is
// valid only until the end of that full expression.
std::unique_ptr<Orvi::String> Text(const std::string& s) {
    auto text = std::make_unique<Orvi::String>();
    text->Construct(s.c_str());
    return text;
}

// One real note of one page, copied into the folder 500 times with a row each.
bool MakeLibrary(const std::string& root, std::vector<QString>& notes) {
    const std::string cache = root + "/cache";
    const std::string folder = root + "/Data/Folder/";
    std::filesystem::create_directories(cache);
    std::filesystem::create_directories(folder);
    Orvi::System::SetSDKCacheDirectoryPath((cache + "/OrviSDK30").c_str());
    const std::string first = root + "/first.kvx";
    {
        // The block ends the note's life before its file is copied, so the copies are taken from a
        // saved and closed note.
        Orvi::NoteDoc note;
        if (!note.Construct(Text(cache).get(), Orvi::ORIENTATION_PORTRAIT, 1080, 1920))
            return false;
        if (!note.AppendPage() || !note.Save(Text(first).get()) || !note.Close(true)) return false;
    }
    ProgramPaths paths = ProgramPaths::defaults(root + "/Data");
    paths.cacheFolder = cache;
    setProgramPaths(paths);
    // The program paths and the database path are set before the first row is inserted; the
    // benchmark puts both back when it ends.
    DbManager::setDatabasePath(root + "/Kavel.db");
    for (int i = 0; i < kNotes; ++i) {
        FileRecord row;
        row.name = "Note " + std::to_string(i) + ".kvx";
        row.FolderPath = folder;
        row.path = folder + row.name;
        // Cycles through nine values, 10 to 18: note 8 gets 18 and note 9 gets 10 again. The
        // baseline cycles through nine covers in the same way.
        row.CoverType = 10 + i % 9;
        // copy_file fails if the target exists, so the names must be unique and the folder new.
        std::filesystem::copy_file(first, row.path);
        if (!DbManager::insertFile(row)) return false;
        notes.push_back(QString::fromStdString(row.path));
    }
    return true;
}

void BM_FolderOfCoverTiles(benchmark::State& state) {
    InstallCoverSources();
    App();
    // mkdtemp replaces the X characters in place, so this has to be a writable array. On failure
    // root stays empty and the benchmark is skipped.
    char pattern[] = "/tmp/kavel-cover-tiles-XXXXXX";
    const std::string root = ::mkdtemp(pattern) ? pattern : "";
    std::vector<QString> notes;
    if (root.empty() || !MakeLibrary(root, notes)) {
        state.SkipWithError("no scratch library");
        return;
    }
    // The baseline's pictures, decoded before the runs.
    const QImage shadow = DrawCover::programPicture(870);
    std::vector<QImage> covers;
    for (int k = 1; k <= 9; ++k)
        covers.push_back(DrawCover::programPicture(DrawCover::coverResourceId(k)));
    const QImage cloud = DrawCover::programPicture(625);
    const QImage star = DrawCover::programPicture(623);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);

    Clock::duration tiles{}, plain{};
    // Counts tiles that came back non-null over all iterations, so a fast run that drew nothing
    // cannot pass as a good result.
    int64_t drawn = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        for (const QString& note : notes) {
            const QImage tile = DrawCover::getCoverImage(note, DrawCover::noteNameOf(note));
            drawn += tile.isNull() ? 0 : 1;
        }
        const auto b = Clock::now();
        for (size_t i = 0; i < notes.size(); ++i) {
            // A new image per note puts allocation and clearing into the baseline too. The fill is
            // needed because a new QImage starts with undefined pixels.
            QImage tile(124, 165, QImage::Format_ARGB32_Premultiplied);
            tile.fill(Qt::transparent);
            QPainter p(&tile);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // Layers go from back to front: the shadow and cover share one rectangle, so the
            // shadow must come first.
            p.drawImage(QRectF(30, 20, 86, 133), shadow);
            p.drawImage(QRectF(30, 20, 86, 133), covers[i % covers.size()]);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(QRectF(39, 44, 71, 16), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                       QStringLiteral("Note %1").arg(i));
            // The badges come last, as they overlap the cover: it ends at y 153, while they run
            // from 149 to the tile's bottom edge at 165.
            p.drawImage(QRectF(34, 149, 16, 16), cloud);
            p.drawImage(QRectF(94, 149, 16, 16), star);
            // Painting is finished before the pixels are handed on and before the clock is read.
            p.end();
            benchmark::DoNotOptimize(tile.constBits());
        }
        const auto c = Clock::now();
        tiles += b - a;
        plain += c - b;
    }
    // With 5 iterations of 500 notes, 2,500 tiles are expected.
    if (drawn != static_cast<int64_t>(state.iterations()) * kNotes)
        state.SkipWithError("a tile was not drawn");
    state.counters["ratio"] = plain.count() ? double(tiles.count()) / double(plain.count()) : 0;
    // The mean time of one tile, not of the folder: 100,000 microseconds over 2,500 tiles gives
    // 40.
    state.counters["tile_us"] = std::chrono::duration<double, std::micro>(tiles).count() /
                                double(state.iterations() * kNotes);
    // The connection is closed first, then the paths are reset, and only then is the folder that
    // holds the database removed. Later code in the process is not left pointing at deleted files.
    DbManager::closeThreadConnection();
    DbManager::setDatabasePath("");
    setProgramPaths(ProgramPaths::defaults());
    std::filesystem::remove_all(root);
}
// The iteration count is fixed, so the library does not choose one from the time taken.
BENCHMARK(BM_FolderOfCoverTiles)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
