// A keystroke into the text box window: a character typed into (and, by turns, taken out of) the
// middle of a 4,999-unit box of Latin words, the box refitted and laid out again, then the box
// painted into a 1,080 x 1,920 view. Each iteration also times HarfBuzz shaping the same text in
// DejaVu Sans alone (hb_shape, the least any layout must do); the ratio is reported as
// vs_hb_shape. vs_plain is the ratio against the keystroke's work done plainly: the text laid
// out with ICU and HarfBuzz (bidi runs, shaping, line breaks filled to the box's width) and its
// lines drawn with cairo into a surface of the view's size (text_bench::PlainLayout).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "ShapeBaseline.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviTextBox.h"
#include "orvi/String.h"

namespace {

using text_bench::Clock;
using text_bench::Seconds;
constexpr int kUnits = 4999;

QApplication& TextBoxApp() {
    static int argc = 1;
    static char name[] = "TextBox_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

std::u16string LatinText() {
    const std::u16string words[] = {u"Lorem", u"ipsum",       u"dolor",      u"sit",
                                    u"amet,", u"consectetur", u"adipiscing", u"elit."};
    std::u16string text;
    for (size_t i = 0; text.size() < size_t(kUnits); ++i) text += words[i % 8] + u" ";
    text.resize(size_t(kUnits));
    return text;
}

// The control's side: the view geometry at zoom 1.
struct BenchListener : Orvi::OrviTextBoxActionEventListener {
    void OnRequestScroll(float, float) override {}
    void OnRequestCoordinateInfo(Orvi::ControlCoordinateInfo* info) override {
        info->frame = Orvi::RectF{0, 0, 1080, 1920};
    }
    void OnSettingTextInfoChanged(Orvi::OrviSettingTextInfo*) override {}
    void OnObjectChanged(Orvi::ObjectTextBox*, bool) override {}
    void OnExceedLimit() override {}
    void OnMoreButtonDown(Orvi::ObjectTextBox*) override {}
    bool OnSelectionChanged(int, int) override { return true; }
    void OnUndo() override {}
    void OnFocusChanged(bool) override {}
};

void BM_Keystroke(benchmark::State& state) {
    TextBoxApp();
    const std::u16string text = LatinText();
    Orvi::ObjectTextBox object;
    Orvi::String s;
    s.Construct(reinterpret_cast<const unsigned short*>(text.data()), int(text.size()));
    object.Construct(&s);
    object.SetRect(Orvi::RectF{0, 0, 1000, 1800}, false);
    QWidget canvas;
    canvas.resize(1080, 1920);
    BenchListener listener;
    Orvi::OrviTextBox box(&canvas, 1080, 1920);
    box.setObjectText(&object);
    box.setTextBoxListener(&listener);
    box.enableTextInput(true);
    box.fit(false);
    box.setSelection(kUnits / 2, false);
    QImage view(1080, 1920, QImage::Format_ARGB32_Premultiplied);

    text_bench::ShapeBaseline baseline;
    text_bench::PlainLayout plain;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1080, 1920);
    cairo_t* cr = cairo_create(surface);
    std::u16string typedText = text;

    double ours = 0, theirs = 0, plainTime = 0;
    bool typed = false;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        QKeyEvent key(QEvent::KeyPress, typed ? Qt::Key_Backspace : Qt::Key_X, Qt::NoModifier,
                      typed ? QString() : QStringLiteral("x"));
        QApplication::sendEvent(&box, &key);
        typed = !typed;
        QPainter painter(&view);
        box.onDraw(&painter);
        painter.end();
        ours += Seconds(Clock::now() - t0);

        theirs += baseline.Time(text);
        // The same keystroke done plainly: the character in or out, the text laid out and drawn.
        if (typed)
            typedText.insert(size_t(kUnits / 2), 1, u'x');
        else
            typedText.erase(size_t(kUnits / 2), 1);
        plainTime += plain.Time(typedText, {}, 1000, cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    const Orvi::String* now = object.GetText();
    state.counters["units"] = now ? now->GetLength() : 0;
    state.counters["vs_hb_shape"] = ours / theirs;
    state.counters["vs_plain"] = ours / plainTime;
    box.close();
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond);

}  // namespace
