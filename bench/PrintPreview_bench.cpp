// Print preview page grid: FillPages over a 500-page note (each tile the page frame, the
// thumbnail scaled into it and the page number), against a plain QPainter loop drawing the same
// frames, thumbnails and numbers into images of the same size in the same iterations. The goal
// is a ratio of 1.3 at most.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <memory>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Note/PrintPreviewList.h"
#include "ScratchLibrary.h"
#include "orvi/CGdiPlusBitmapResource.h"

namespace {

using bench_scratch::Clock;

constexpr int kPages = 500;

QApplication& App() {
    return bench_scratch::App("PrintPreview_bench", InitDialogGlobals);
}

void BM_FillPagesOfALongNote(benchmark::State& state) {
    App();
    std::vector<QImage> thumbnails;
    for (int i = 0; i < kPages; ++i) {
        QImage t(270, 190, QImage::Format_ARGB32_Premultiplied);
        t.fill(QColor(200 - i % 50, 200, 210));
        thumbnails.push_back(t);
    }
    PrintPreviewPages pages;
    pages.pageCount = kPages;
    pages.thumbnailCount = kPages;
    pages.loadedCount = kPages;
    pages.orientation = 1;
    pages.thumbnail = [&thumbnails](int index) { return thumbnails[static_cast<size_t>(index)]; };
    auto framePicture = KavelPicture(1518);
    const QImage frame = *framePicture->GetGdiplusBitmap();
    QFont font = UiLogFont;
    font.setPixelSize(13);
    Clock::duration listTime{}, plainTime{};
    for (auto _ : state) {
        {
            CPrintPreviewList list;
            list.Init(pages);
            const auto start = Clock::now();
            list.FillPages();
            listTime += Clock::now() - start;
            benchmark::DoNotOptimize(list.GetItemCount());
        }
        const auto start = Clock::now();
        std::vector<QImage> tiles;
        tiles.reserve(kPages);
        for (int i = 0; i < kPages; ++i) {
            QImage tile(212, 167, QImage::Format_ARGB32_Premultiplied);
            tile.fill(Qt::transparent);
            QPainter p(&tile);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRect(0, 8, 212, 153), frame);
            p.drawImage(QRect(9, 11, 194, 137), thumbnails[static_cast<size_t>(i)]);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(QRectF(178, 153, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                       QString::number(i + 1));
            p.end();
            tiles.push_back(std::move(tile));
        }
        plainTime += Clock::now() - start;
        benchmark::DoNotOptimize(tiles.data());
    }
    bench_scratch::SetRatioAndGoal(state, "list", listTime, plainTime, 1.3);
}
BENCHMARK(BM_FillPagesOfALongNote)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
