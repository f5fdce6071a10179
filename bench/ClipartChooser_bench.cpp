// The clip-art chooser's start with 200 user pictures (JPEG, 2000 x 1500) in its user folder:
// listing them, reading each at thumbnail size within the picture bounds and filling both tabs,
// against a plain loop reading the same files with QImageReader at 78 x 78, in the same
// iterations. Goal: a ratio of 1.3 at most.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Common/KavelDialog.h"
#include "Object/ObjectClipartShapeSelectDlg.h"
#include "Object/ObjectThumbnailListCtrl.h"
#include "ScratchLibrary.h"

namespace {

using bench_scratch::Clock;

constexpr int kPictures = 200;

QApplication& App() {
    return bench_scratch::App("ClipartChooser_bench", InitDialogGlobals);
}

void BM_ChooserFillAgainstPlainReader(benchmark::State& state) {
    App();
    char pattern[] = "/tmp/ClipartChooser_bench.XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const QString folder = QString::fromLocal8Bit(made);
    QStringList files;
    for (int i = 0; i < kPictures; ++i) {
        QImage photo(2000, 1500, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv((i * 11) % 360, 120, 220));
        const QString path = folder + QStringLiteral("/%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        photo.save(path, "JPG", 85);
        files << path;
    }
    Clock::duration chooserTime{}, plainTime{};
    for (auto _ : state) {
        const auto a = Clock::now();
        {
            CObjectClipartShapeSelectDlg dialog;
            dialog.SetUserFolder(folder);
            dialog.OnInitDialog();
            benchmark::DoNotOptimize(dialog.ClipArtList()->count());
        }
        const auto b = Clock::now();
        for (const QString& file : files) {
            QImageReader reader(file);
            reader.setScaledSize(QSize(78, 78));
            benchmark::DoNotOptimize(reader.read());
        }
        const auto c = Clock::now();
        chooserTime += b - a;
        plainTime += c - b;
    }
    std::filesystem::remove_all(made);
    bench_scratch::SetRatioAndGoal(state, "chooser_us", chooserTime, plainTime, 1.3);
}
BENCHMARK(BM_ChooserFillAgainstPlainReader)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
