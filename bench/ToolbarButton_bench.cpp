// Toolbar button: painting a My menu button (the toolbar's "Undo", 27 pixels high) in a steady
// state against one QPainter::drawImage of the same picture into the same target, in the same
// iterations. The button paints a picture prepared once for its state, so the goal is a ratio
// of 1.3 at most; the disabled and pressed states show pictures with see-through parts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <memory>

#include "Common/KavelDialog.h"
#include "ToolBar/KavelToolBar.h"
#include "ToolBar/MyMenuButton.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUndo = 9;

QApplication& App() {
    static std::unique_ptr<QApplication> app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "ToolbarButton_bench";
        static char* argv[] = {name, nullptr};
        auto made = std::make_unique<QApplication>(argc, argv);
        InitDialogGlobals();
        UiLogFont.setFamily(QStringLiteral("DejaVu Sans"));
        return made;
    }();
    return *app;
}

// state: 0 normal, 1 hover, 2 pressed, 3 disabled.
void BM_MyMenuButtonPaint(benchmark::State& state) {
    App();
    QWidget host;
    auto* toolBar = new CKavelToolBar;
    toolBar->Create(&host);
    const QImage* pictures[4];
    for (int i = 0; i < 4; ++i) pictures[i] = &toolBar->EntryPicture(kUndo, i);
    const QSize size = pictures[0]->size();
    CMyMenuButton button;
    button.Create(QString(), 0, QRect(QPoint(0, 0), size), &host, 33001);
    button.SetImages(pictures[0], pictures[1], pictures[2], pictures[3]);
    const int which = static_cast<int>(state.range(0));
    button.m_bHover = which == 1 ? 1 : 0;
    button.m_nPressed = which == 2 ? 2 : 0;
    button.setEnabled(which != 3);
    const QImage& same = *pictures[which];

    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    button.Paint(painter);  // prepares the state's picture

    Clock::duration buttonTime{}, drawTime{};
    for (auto _ : state) {
        const auto a = Clock::now();
        button.Paint(painter);
        const auto b = Clock::now();
        painter.drawImage(QPoint(0, 0), same);
        const auto c = Clock::now();
        buttonTime += b - a;
        drawTime += c - b;
        benchmark::DoNotOptimize(target.constBits());
    }
    const double p = std::chrono::duration<double, std::micro>(buttonTime).count();
    const double q = std::chrono::duration<double, std::micro>(drawTime).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["button_us"] = p / n;
    state.counters["draw_image_us"] = q / n;
    state.counters["ratio"] = q > 0 ? p / q : 0;
}
BENCHMARK(BM_MyMenuButtonPaint)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5);

}  // namespace
