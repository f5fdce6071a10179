// Building a text box from its spans: a box of 65,535 units takes 10,000 font-size spans in text
// order (with one font name over the whole text), the way a long styled note arrives, through
// the box's construction and through AppendSpan one span at a time. Each iteration also builds
// ten boxes of 1,000 spans the same way; per_1000 is the time of the 10,000-span box over the
// time of one 1,000-span box (10 when building grows linearly with the spans, 100 when it grows
// with their square).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "orvi/List.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace {

using Orvi::ObjectTextBox;
using Clock = std::chrono::steady_clock;
using SpanInfo = ObjectTextBox::TextSpanInfo;

constexpr int kUnits = 65535;

struct SpanSet {
    Orvi::String family;
    std::vector<SpanInfo> spans;  // the name first, then the sizes
};

std::unique_ptr<SpanSet> MakeSpans(int count) {
    auto set = std::make_unique<SpanSet>();
    if (!set->family.Construct(reinterpret_cast<const unsigned short*>(u"DejaVu Sans"), 11)) {
        return nullptr;
    }
    set->spans.resize(static_cast<size_t>(count) + 1);
    set->spans[0].type = ObjectTextBox::SPAN_TYPE_FONT_NAME;
    set->spans[0].start = 0;
    set->spans[0].end = kUnits;
    set->spans[0].value.name = &set->family;
    const int step = (kUnits - 1) / count;
    for (int i = 1; i <= count; ++i) {
        SpanInfo& s = set->spans[static_cast<size_t>(i)];
        s.type = ObjectTextBox::SPAN_TYPE_FONT_SIZE;
        s.start = static_cast<uint16_t>((i - 1) * step);
        s.end = static_cast<uint16_t>((i - 1) * step + step / 2 + 1);
        s.value.size = static_cast<float>(8 + i % 30);
    }
    return set;
}

const Orvi::String& Content() {
    static Orvi::String* text = [] {
        std::u16string units(kUnits, u'x');
        for (size_t i = 7; i < units.size(); i += 8) units[i] = (i % 80 == 7) ? u'\n' : u' ';
        auto* s = new Orvi::String();
        if (!s->Construct(reinterpret_cast<const unsigned short*>(units.c_str()), kUnits)) {
            return static_cast<Orvi::String*>(nullptr);
        }
        return s;
    }();
    return *text;
}

bool BuildByConstruct(SpanSet& set) {
    Orvi::List list;
    if (!list.Construct()) return false;
    for (SpanInfo& s : set.spans)
        if (!list.Add(&s)) return false;
    ObjectTextBox box;
    const bool built = box.Construct(&Content(), &list);
    benchmark::DoNotOptimize(box.GetSpans());
    return built && box.GetSpans()->GetCount() == static_cast<int>(set.spans.size());
}

bool BuildByAppend(SpanSet& set) {
    ObjectTextBox box;
    if (!box.Construct(&Content())) return false;
    for (SpanInfo& s : set.spans)
        if (!box.AppendSpan(&s)) return false;
    benchmark::DoNotOptimize(box.GetSpans());
    return box.GetSpans()->GetCount() == static_cast<int>(set.spans.size());
}

template <bool (*Build)(SpanSet&)>
void BM_TextBoxSpans(benchmark::State& state) {
    auto large = MakeSpans(10000);
    auto small = MakeSpans(1000);
    if (!large || !small) {
        state.SkipWithError("span sets");
        return;
    }
    double largeSeconds = 0, smallSeconds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!Build(*large)) {
            state.SkipWithError("the 10,000-span box was not built");
            return;
        }
        auto t1 = Clock::now();
        for (int i = 0; i < 10; ++i) {
            if (!Build(*small)) {
                state.SkipWithError("a 1,000-span box was not built");
                return;
            }
        }
        auto t2 = Clock::now();
        largeSeconds += std::chrono::duration<double>(t1 - t0).count();
        smallSeconds += std::chrono::duration<double>(t2 - t1).count() / 10;
    }
    state.counters["per_1000"] = smallSeconds > 0 ? largeSeconds / smallSeconds : 0;
    state.counters["ms_10000"] = largeSeconds * 1000 / static_cast<double>(state.iterations());
}

BENCHMARK(BM_TextBoxSpans<BuildByConstruct>)
    ->Name("TextBoxSpans/Construct")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextBoxSpans<BuildByAppend>)
    ->Name("TextBoxSpans/AppendSpan")
    ->Unit(benchmark::kMillisecond);

}  // namespace
