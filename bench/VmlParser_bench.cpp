// Parsing shape texts of growing size: the time should grow in proportion to the text.
#include <benchmark/benchmark.h>

#include <string>

#include "parser/VMLParser.h"

namespace {

// A shape file like the program's, repeated until it reaches the given size.
std::string ShapeText(size_t size) {
    const std::string unit =
        "<v:shapetype id=\"t\" coordsize=\"21600,21600\" adj=\"5400\" "
        "path=\"m@0,l,21600r21600,xe\"><v:stroke joinstyle=\"miter\"/><v:formulas>"
        "<v:f eqn=\"val #0\"/><v:f eqn=\"prod #0 1 2\"/><v:f eqn=\"sum @1 10800 0\"/>"
        "</v:formulas><v:path gradientshapeok=\"t\" textboxrect=\"0,10800,10800,18000\"/>"
        "</v:shapetype><v:shape type=\"#t\" style=\"position:absolute;width:100pt;"
        "height:100pt\" fillcolor=\"#FF0000\" strokecolor=\"#0000FF\"></v:shape>\n";
    std::string text = "<html><head><title>Shape</title></head><body>\n";
    while (text.size() + unit.size() < size) text += unit;
    return text + "</body></html>";
}

void BM_ParseShapeText(benchmark::State& state) {
    const std::string text = ShapeText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        Vectorix::VMLParser parser(text);
        if (!parser.parse().ok()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(parser.getResult());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseShapeText)
    ->Arg(256 << 10)
    ->Arg(512 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

// What a plain scan over the same text costs: finding every tag without reading it.
void BM_FindTags(benchmark::State& state) {
    const std::string text = ShapeText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        size_t tags = 0;
        for (size_t p = text.find('<'); p != std::string::npos; p = text.find('<', p + 1)) ++tags;
        benchmark::DoNotOptimize(tags);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FindTags)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
