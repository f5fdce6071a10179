// The clipboard HTML scanner over a copied web page: an 8 MB page (UTF-16 units) with 50,000
// tags (img with attributes, paragraphs, comments, text between them) read from its body to its
// end (the text set once, as the clipboard object holds it), against the plain loop a user would
// otherwise write over the same text (counting '<' and
// '>'), and the same page doubled to 16 MB. Goals: the 8 MB read within 5x the plain loop, and
// the 16 MB read within 2.2x the 8 MB one (a read that grows with the text, not faster).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "Object/ObjectTagReader.h"

namespace {

constexpr size_t kPageUnits = size_t(8) << 20;
constexpr int kTags = 50000;

std::u16string Page(size_t units, int tags) {
    std::u16string page = u"<html><head><title>A page</title></head><body>";
    const std::u16string pieces[] = {
        u"<img src=\"http://images.example/a/b/picture.png\" width=\"120\" alt=\"A picture\">",
        u"<p class=\"text\">",
        u"</p>",
        u"<!-- a comment -->",
        u"<a href=\"http://h/x\">",
        u"</a>"};
    const size_t textUnits = (units - page.size()) / static_cast<size_t>(tags);
    std::u16string text;
    for (size_t i = 0; text.size() < textUnits; ++i)
        text += (i % 9 == 8) ? u"\n\t" : u"words of the page ";
    for (int i = 0; i < tags && page.size() < units; ++i) {
        page += pieces[i % 6];
        page +=
            text.substr(0, textUnits > pieces[i % 6].size() ? textUnits - pieces[i % 6].size() : 1);
    }
    page += u"</body></html>";
    return page;
}

const std::u16string& Page8() {
    static const std::u16string page = Page(kPageUnits, kTags);
    return page;
}

const std::u16string& Page16() {
    static const std::u16string page = Page8() + Page8();
    return page;
}

void ReadToEnd(benchmark::State& state, const std::u16string& page) {
    size_t tokens = 0;
    CObjectTagReader reader;
    reader.SetText(page);
    for (auto _ : state) {
        reader.Rewind();
        reader.SkipToBody();
        tokens = 0;
        while (!reader.IsEnd()) {
            reader.ReadNext();
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.counters["tokens"] = static_cast<double>(tokens);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(page.size() * sizeof(char16_t)));
}

void BM_TagReader8MB(benchmark::State& state) {
    ReadToEnd(state, Page8());
}

void BM_TagReader16MB(benchmark::State& state) {
    ReadToEnd(state, Page16());
}

void BM_PlainLoop8MB(benchmark::State& state) {
    const std::u16string& page = Page8();
    for (auto _ : state) {
        size_t open = 0, close = 0;
        for (char16_t c : page) {
            if (c == u'<') ++open;
            if (c == u'>') ++close;
        }
        benchmark::DoNotOptimize(open);
        benchmark::DoNotOptimize(close);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(page.size() * sizeof(char16_t)));
}

BENCHMARK(BM_PlainLoop8MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagReader8MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagReader16MB)->Unit(benchmark::kMillisecond);

}  // namespace
