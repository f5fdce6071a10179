// Page thumbnails: the tiles of a 500-page strip drawn into pixmaps as a rebuild draws them
// (frame, page picture, colour bar, number), against a plain QPainter loop drawing the same 500
// page pictures into pixmaps of the same size, in the same iterations; the goal is a ratio of 1.5
// at most. Then the loader's read of 500 cached 81 x 113 PNG files (checks, bounded read, scale)
// against a plain QImageReader loop over the same files; the goal is 1.25 at most.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/KavelDialog.h"
#include "Note/NoteThumbnailListCtrl.h"
#include "ScratchLibrary.h"

namespace {

using bench_scratch::Clock;

// Both benchmarks draw on this one count: it sizes the picture set, the strip layout and the
// pixmap vectors, and it bounds the drawing loops, so the two sides of a ratio handle the same
// number of pages.
constexpr int kPages = 500;

// Each benchmark calls this before any other Qt work, because QPixmap needs a live application
// object.
QApplication& App() {
    return bench_scratch::App("ThumbnailStrip_bench", InitDialogGlobals);
}

// Solid pictures whose hue steps by 7 degrees and wraps at 360: page 51 gets 357, page 52 gets 4.
// Hues repeat only from page 360 on, so neighbouring pages differ.
std::vector<QImage> PagePictures() {
    std::vector<QImage> pages;
    for (int i = 0; i < kPages; ++i) {
        QImage page(81, 113, QImage::Format_ARGB32_Premultiplied);
        page.fill(QColor::fromHsv((i * 7) % 360, 80, 250));
        pages.push_back(page);
    }
    return pages;
}

void BM_TilesAgainstPlainPainter(benchmark::State& state) {
    App();
    ThumbnailSizes sizes;
    CNoteThumbnailListCtrl::CalculateSize({1, false, 120, 120, 1 << 30, kPages, 15}, &sizes);
    ThumbnailPictures pictures;
    pictures.frame = QImage(QStringLiteral(":/kavel/PNG/680.png"));
    pictures.placeholder = QImage(QStringLiteral(":/kavel/PNG/389.png"));
    pictures.add = QImage(QStringLiteral(":/kavel/PNG/1598.png"));
    // Once a rebuild, as the list prepares them.
    CNoteThumbnailListCtrl::PrepareTilePictures(sizes, &pictures);
    // Built ahead of the loop, so that making the pictures counts for neither side.
    const std::vector<QImage> pages = PagePictures();
    // The pixmaps outlive an iteration; from the second one on, each assignment also releases the
    // previous pixmap, and both sides pay for that inside their timed spans.
    std::vector<QPixmap> tiles(kPages);
    std::vector<QPixmap> plain(kPages);
    Clock::duration tileTime{}, plainTime{};
    for (auto _ : state) {
        const auto a = Clock::now();
        for (int i = 0; i < kPages; ++i)
            tiles[size_t(i)] = QPixmap::fromImage(
                CNoteThumbnailListCtrl::DrawPageTile(sizes, pictures, pages[size_t(i)], i % 13, i));
        const auto b = Clock::now();
        for (int i = 0; i < kPages; ++i) {
            QImage canvas(sizes.tileWidth, sizes.tileHeight, QImage::Format_ARGB32_Premultiplied);
            // A QImage created by size starts with undefined pixels, so the margins around the
            // picture would hold garbage without this fill.
            canvas.fill(Qt::transparent);
            QPainter p(&canvas);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // The picture is scaled into the tile less its margins: 5 pixels left, 18 above, 3
            // right and 4 below.
            p.drawImage(QRect(5, 18, sizes.tileWidth - 8, sizes.tileHeight - 22), pages[size_t(i)]);
            // Painting has to finish before the canvas is converted to a pixmap.
            p.end();
            plain[size_t(i)] = QPixmap::fromImage(canvas);
        }
        const auto c = Clock::now();
        tileTime += b - a;
        plainTime += c - b;
        benchmark::DoNotOptimize(tiles.data());
        benchmark::DoNotOptimize(plain.data());
    }
    // Totals over all iterations. The ratio divides them directly since the iteration count
    // cancels out: 30,000 over 20,000 microseconds gives 1.5.
    const double p = std::chrono::duration<double, std::micro>(tileTime).count();
    const double q = std::chrono::duration<double, std::micro>(plainTime).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["tiles_us"] = p / n;
    state.counters["plain_us"] = q / n;
    state.counters["ratio"] = q > 0 ? p / q : 0;
}
BENCHMARK(BM_TilesAgainstPlainPainter)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_CachedReadsAgainstPlainReader(benchmark::State& state) {
    App();
    // mkdtemp writes the unique name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/ThumbnailStrip_bench.XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string folder = made;
    std::vector<QString> files;
    // The number of paths so far names the next file, giving 0.png to 499.png.
    for (const QImage& page : PagePictures()) {
        const QString path =
            QString::fromStdString(folder + "/" + std::to_string(files.size()) + ".png");
        page.save(path, "PNG");
        files.push_back(path);
    }
    Clock::duration loaderTime{}, plainTime{};
    for (auto _ : state) {
        const auto a = Clock::now();
        for (const QString& file : files)
            benchmark::DoNotOptimize(CNoteThumbnailListCtrl::ReadCachedThumbnail(file, false));
        const auto b = Clock::now();
        for (const QString& file : files) {
            QImageReader reader(file);
            QImage image = reader.read();
            // The files were saved at 81 x 113 already, so this scale keeps the size.
            benchmark::DoNotOptimize(
                image.scaled(81, 113, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        const auto c = Clock::now();
        loaderTime += b - a;
        plainTime += c - b;
    }
    // Runs after the last timed read, so the deletion is not measured.
    std::filesystem::remove_all(folder);
    const double p = std::chrono::duration<double, std::micro>(loaderTime).count();
    const double q = std::chrono::duration<double, std::micro>(plainTime).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["loader_us"] = p / n;
    state.counters["plain_us"] = q / n;
    state.counters["ratio"] = q > 0 ? p / q : 0;
}
BENCHMARK(BM_CachedReadsAgainstPlainReader)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
