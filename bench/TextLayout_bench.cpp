// The text layout: TextDrawing::Measure of a text box of 10,000 units (Latin; Latin mixed with
// Hebrew, Arabic and numbers; Latin with a span of its own for every word) at widths 1,080 and
// 400, and a layout again after one character is typed into the middle. Each iteration also
// times HarfBuzz shaping 10,000 Latin units in DejaVu Sans alone (hb_shape, the least any layout
// must do), and the ratio of the two is reported as vs_hb_shape; vs_plain is the ratio against
// the same text laid out plainly with ICU and HarfBuzz (bidi runs, a shaping per run and span,
// line breaks filled to the width: text_bench::PlainLayout). TextDrawing::Update of a box of
// 5,000 units into a 1,080 x 1,920 bitmap is timed against cairo_show_glyphs of the same glyphs
// alone (vs_show_glyphs).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ShapeBaseline.h"
#include "Text/FontManager/FontManager.h"
#include "Text/ICUEngine/ICUEngine.h"
#include "Text/TextDrawing/TextDrawing.h"
#include "orvi/Bitmap.h"
#include "orvi/List.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace {

using text_bench::Clock;
using text_bench::Seconds;
using text_bench::ShapeBaseline;
constexpr size_t kUnits = 10000;

// 10,000 units of words, in the given scripts by turns.
std::u16string Words(const std::vector<std::u16string>& words) {
    std::u16string text;
    for (size_t i = 0; text.size() < kUnits; ++i) text += words[i % words.size()] + u" ";
    text.resize(kUnits);
    return text;
}

const std::u16string& Latin() {
    static const std::u16string text =
        Words({u"Lorem", u"ipsum", u"dolor", u"sit", u"amet,", u"consectetur", u"adipiscing",
               u"elit,", u"sed", u"do", u"eiusmod", u"tempor", u"incididunt."});
    return text;
}

const std::u16string& MixedBidi() {
    static const std::u16string text =
        Words({u"Lorem", u"\u05E9\u05DC\u05D5\u05DD", u"ipsum", u"123",
               u"\u0645\u0631\u062D\u0628\u0627", u"(dolor)", u"\u05E2\u05D5\u05DC\u05DD", u"45.6",
               u"\u0627\u0644\u0639\u0631\u0628\u064A"});
    return text;
}

// A text box over the text, optionally with a size and a colour span on every word.
std::unique_ptr<Orvi::ObjectTextBox> Box(const std::u16string& text, bool spanPerWord,
                                         float width) {
    auto box = std::make_unique<Orvi::ObjectTextBox>();
    Orvi::String s;
    s.Construct(reinterpret_cast<const unsigned short*>(text.data()), int(text.size()));
    std::vector<std::unique_ptr<Orvi::ObjectTextBox::TextSpanInfo>> spans;
    Orvi::List list;
    list.Construct();
    if (spanPerWord) {
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != u' ') continue;
            if (i > start) {
                auto size = std::make_unique<Orvi::ObjectTextBox::TextSpanInfo>();
                size->type = Orvi::ObjectTextBox::SPAN_TYPE_FONT_SIZE;
                size->start = uint16_t(start);
                size->end = uint16_t(i);
                size->value.size = spans.size() % 4 ? 36.0f : 30.0f;
                auto color = std::make_unique<Orvi::ObjectTextBox::TextSpanInfo>();
                color->type = Orvi::ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR;
                color->start = uint16_t(start);
                color->end = uint16_t(i);
                color->value.color = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
                list.Add(size.get());
                list.Add(color.get());
                spans.push_back(std::move(size));
                spans.push_back(std::move(color));
            }
            start = i + 1;
        }
    }
    box->Construct(&s, &list);
    box->SetRect(Orvi::RectF{0, 0, width, 100}, false);
    return box;
}

enum Text { kLatin, kMixedBidi, kSpanPerWord };

// The sizes Box gives the words of a text with a span per word, as plain spans.
std::vector<text_bench::PlainSpan> WordSpans(const std::u16string& text) {
    std::vector<text_bench::PlainSpan> spans;
    size_t start = 0, words = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u' ') continue;
        if (i > start) spans.push_back({start, words++ % 2 ? 36.0f : 30.0f});
        start = i + 1;
    }
    if (!spans.empty()) spans.front().start = 0;
    return spans;
}

void BM_Measure(benchmark::State& state) {
    const Text kind = Text(state.range(0));
    const int width = int(state.range(1));
    auto box = Box(kind == kMixedBidi ? MixedBidi() : Latin(), kind == kSpanPerWord, float(width));
    Orvi::TextDrawing drawing;
    drawing.Construct();
    drawing.SetObjectText(box.get());
    ShapeBaseline baseline;
    text_bench::PlainLayout plain;
    const std::u16string& text = kind == kMixedBidi ? MixedBidi() : Latin();
    const std::vector<text_bench::PlainSpan> spans =
        kind == kSpanPerWord ? WordSpans(text) : std::vector<text_bench::PlainSpan>{};
    double ours = 0, theirs = 0, plainTime = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!drawing.Measure(width, false)) state.SkipWithError("Measure failed");
        ours += Seconds(Clock::now() - t0);
        theirs += baseline.Time(Latin());
        plainTime += plain.Time(text, spans, float(width), nullptr);
    }
    state.counters["lines"] = drawing.GetLineCount();
    state.counters["vs_hb_shape"] = ours / theirs;
    // Against the same bidi runs, spans, shaping and line breaks done with ICU and HarfBuzz.
    state.counters["vs_plain"] = ours / plainTime;
}
BENCHMARK(BM_Measure)
    ->ArgNames({"text", "width"})
    ->ArgsProduct({{kLatin, kMixedBidi, kSpanPerWord}, {1080, 400}})
    ->Unit(benchmark::kMillisecond);

// A layout again after one character is typed into the middle of the text (and then taken out
// again, by turns, so that every layout is of 10,000 or 10,001 units).
void BM_RelayoutAfterTyping(benchmark::State& state) {
    Orvi::ICUEngine* icu = Orvi::ICUEngine::GetInstance();
    Orvi::TextLayoutEngine engine(icu->GetBidiFunctions(), icu->GetScriptFunctions(),
                                  Orvi::FontManager::GetInstance());
    auto box = Box(Latin(), false, 1080);
    Orvi::TextLayoutSource source;
    source.CopyFrom(*box);
    Orvi::TextLayoutResult result;
    ShapeBaseline baseline;
    double ours = 0, theirs = 0;
    bool typed = false;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (typed)
            source.text.erase(kUnits / 2, 1);
        else
            source.text.insert(kUnits / 2, 1, u'x');
        typed = !typed;
        if (!engine.Layout(source, 1080, false, &result)) state.SkipWithError("Layout failed");
        ours += Seconds(Clock::now() - t0);
        theirs += baseline.Time(Latin());
    }
    state.counters["vs_hb_shape"] = ours / theirs;
}
BENCHMARK(BM_RelayoutAfterTyping)->Unit(benchmark::kMillisecond);

// One paragraph of n units (words of Latin, Hebrew and numbers, a span of its own for every
// word): the layout grows linearly with the text.
void BM_LongParagraph(benchmark::State& state) {
    Orvi::ICUEngine* icu = Orvi::ICUEngine::GetInstance();
    Orvi::TextLayoutEngine engine(icu->GetBidiFunctions(), icu->GetScriptFunctions(),
                                  Orvi::FontManager::GetInstance());
    Orvi::TextLayoutSource source;
    source.hasText = true;
    source.rect = Orvi::RectF{0, 0, 1080, 100};
    const std::u16string words[] = {u"word", u"\u05D0\u05D1\u05D2", u"12.5", u"text"};
    for (size_t i = 0; source.text.size() < size_t(state.range(0)); ++i) {
        Orvi::TextSpanRecord span;
        span.type = Orvi::ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR;
        span.start = int32_t(source.text.size());
        source.text += words[i % 4] + u" ";
        span.end = int32_t(source.text.size());
        span.value = 0xFF000000u | uint32_t(i);
        source.spans.push_back(span);
    }
    Orvi::TextLayoutResult result;
    for (auto _ : state)
        if (!engine.Layout(source, 1080, false, &result)) state.SkipWithError("Layout failed");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LongParagraph)
    ->RangeMultiplier(4)
    ->Range(1 << 14, 1 << 19)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Update of a laid-out box of 5,000 Latin units (a size and a colour span on every word) into a
// 1,080 x 1,920 bitmap, against one cairo_show_glyphs of the same glyphs at the same places.
void BM_Update(benchmark::State& state) {
    constexpr int kWidth = 1080, kHeight = 1920;
    const std::u16string text = Latin().substr(0, 5000);
    auto box = Box(text, true, float(kWidth));
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    Orvi::Bitmap bitmap;
    bitmap.Construct(pixels.data(), kWidth, kHeight, kWidth * 4, Orvi::Bitmap::FORMAT_ARGB32, true,
                     false);
    Orvi::TextDrawing drawing;
    drawing.Construct();
    drawing.SetObjectText(box.get());
    drawing.SetBitmap(&bitmap);
    if (!drawing.Measure(kWidth, false)) state.SkipWithError("Measure failed");

    // The baseline: the glyphs Update draws (those of lines that start inside the bitmap) at
    // their places, in one call, one face and size.
    const Orvi::TextLayoutResult& r = *drawing.GetLayout();
    std::vector<cairo_glyph_t> glyphs;
    for (size_t i = 0; i < r.measure.size(); ++i) {
        if (r.measure[i].rect.bottom - r.measure[i].fontSize > float(kHeight)) break;
        const Orvi::UnitGlyphs& u = r.unitGlyphs[i];
        for (uint32_t g = u.first; g < u.first + u.count; ++g)
            glyphs.push_back(cairo_glyph_t{r.glyphs[g].id, r.measure[i].x + r.glyphs[g].x,
                                           r.measure[i].y + r.glyphs[g].y});
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    if (!r.faces.empty()) cairo_set_font_face(cr, r.faces[0]->GetCairoFace());
    cairo_set_font_size(cr, 36);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);

    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!drawing.Update(false)) state.SkipWithError("Update failed");
        ours += Seconds(Clock::now() - t0);
        t0 = Clock::now();
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
        cairo_surface_flush(surface);
        theirs += Seconds(Clock::now() - t0);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.counters["glyphs"] = double(glyphs.size());
    state.counters["height"] = r.height;
    state.counters["vs_show_glyphs"] = ours / theirs;
}
BENCHMARK(BM_Update)->Unit(benchmark::kMillisecond);

// "a" followed by n combining acute accents (one grapheme cluster of n + 1 units) in DejaVu
// Sans: Measure and then Update into a 1,080 x 400 bitmap, against HarfBuzz shaping n + 1 units
// of ordinary Latin text alone (vs_hb_shape). The layout stays linear in the text however long
// one cluster grows.
void BM_CombiningMarks(benchmark::State& state) {
    constexpr int kWidth = 1080, kHeight = 400;
    const size_t marks = size_t(state.range(0));
    const std::u16string text = u"a" + std::u16string(marks, u'\u0301');
    std::u16string latin;
    while (latin.size() < text.size()) latin += Latin();
    latin.resize(text.size());
    auto box = Box(text, false, float(kWidth));
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    Orvi::Bitmap bitmap;
    bitmap.Construct(pixels.data(), kWidth, kHeight, kWidth * 4, Orvi::Bitmap::FORMAT_ARGB32, true,
                     false);
    Orvi::TextDrawing drawing;
    drawing.Construct();
    drawing.SetObjectText(box.get());
    drawing.SetBitmap(&bitmap);
    ShapeBaseline baseline;
    double measure = 0, update = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!drawing.Measure(kWidth, false)) state.SkipWithError("Measure failed");
        measure += Seconds(Clock::now() - t0);
        t0 = Clock::now();
        if (!drawing.Update(false)) state.SkipWithError("Update failed");
        update += Seconds(Clock::now() - t0);
        theirs += baseline.Time(latin);
    }
    state.counters["measure_vs_hb_shape"] = measure / theirs;
    state.counters["update_vs_hb_shape"] = update / theirs;
}
BENCHMARK(BM_CombiningMarks)->Arg(5000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_HbShapeLatin(benchmark::State& state) {
    ShapeBaseline baseline;
    for (auto _ : state) baseline.Time(Latin());
}
BENCHMARK(BM_HbShapeLatin)->Unit(benchmark::kMillisecond);

}  // namespace
