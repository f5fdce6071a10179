// Find and replace over a note of 500 pages, each with two text boxes of about 1 KB of text (500
// UTF-16 units), one word in ten the one sought, in mixed case. Each of the searcher's steps is
// run against the plain loop a user would otherwise write over the same UTF-16 texts (the same
// lowering, std::u16string_view::find, the replaced strings built):
// - the page prefilter over the note's pages (getMatchedPages1) against the plain loop that
//   flags a page at its first text holding the word;
// - the search without rectangles: every hit of every page, over the pages' snapshots (text
//   copies taken as the UI thread takes them, and the matching);
// - the replace-all plan of the word: the new text of every box built from the snapshots.
// The goal for each is at most 2x its plain loop. The search with rectangles (the hits measured
// on copies of the boxes with the engine's text measure, as the search's worker does) is run
// beside them for its cost.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "FileSearch/FileSearch.h"
#include "SearcherMeasure/SearcherMeasure.h"
#include "SearcherText/SearcherText.h"
#include "TextMatcher/TextMatcher.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviTextMeasure.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

namespace fs = std::filesystem;
using ControlCore::FileSearch;
using ControlCore::PageReplacement;
using ControlCore::PageSnapshot;
using ControlCore::SearcherText;
using ControlCore::TextMatcher;

constexpr int kPages = 500;
constexpr size_t kBoxUnits = 500;
const std::u16string kWord = u"river";
const std::u16string kReplacement = u"stream";

struct Note {
    std::string root;
    Orvi::NoteDoc doc;
    std::vector<Orvi::PageDoc*> pages;
    std::vector<std::vector<std::u16string>> texts;  // per page, its boxes' texts
};

// About 500 units of words, one in ten the word sought (every third of those capitalised).
std::u16string BoxText(uint32_t seed) {
    static const char16_t* const words[] = {u"stone",  u"meadow", u"Lantern", u"quiet",  u"harbour",
                                            u"Window", u"paper",  u"morning", u"silver", u"garden"};
    std::u16string text;
    uint32_t state = seed * 2654435761u + 1;
    int n = 0;
    while (text.size() < kBoxUnits) {
        state = state * 1103515245u + 12345u;
        if (++n % 10 == 0)
            text += (n % 30 == 0) ? u"River" : kWord;
        else
            text += words[(state >> 16) % 10];
        text += u' ';
    }
    return text;
}

Note& Shared() {
    static Note* note = [] {
        auto* n = new Note;
        std::string dir = (fs::temp_directory_path() / "find-replace-bench-XXXXXX").string();
        if (!mkdtemp(dir.data())) std::abort();
        n->root = dir;
        Orvi::System::SetSDKCacheDirectoryPath(dir.c_str());
        fs::create_directories(dir + "/app");
        Orvi::String app;
        app.Construct((dir + "/app").c_str());
        if (!n->doc.Construct(&app, 1080, 1920)) std::abort();
        for (int i = 0; i < kPages; ++i) {
            Orvi::PageDoc* page = n->doc.AppendPage(1080, 1920);
            if (!page) std::abort();
            n->pages.push_back(page);
            n->texts.emplace_back();
            for (int b = 0; b < 2; ++b) {
                const std::u16string text = BoxText(static_cast<uint32_t>(i * 2 + b));
                auto* box = new Orvi::ObjectTextBox;
                Orvi::String units;
                if (!box->Construct() ||
                    !units.Construct(reinterpret_cast<const unsigned short*>(text.c_str()),
                                     static_cast<int>(text.size())) ||
                    !box->SetText(&units))
                    std::abort();
                box->SetRect(Orvi::RectF{40, 60.0f + 900 * b, 1040, 900.0f + 900 * b}, true);
                if (!page->AppendObject(box)) std::abort();
                n->texts.back().push_back(text);
            }
        }
        return n;
    }();
    return *note;
}

std::vector<PageSnapshot> Snapshots(bool withCopies) {
    Note& note = Shared();
    std::vector<PageSnapshot> out;
    out.reserve(note.pages.size());
    for (size_t i = 0; i < note.pages.size(); ++i)
        out.push_back(
            SearcherText::takeSnapshot(note.pages[i], static_cast<int32_t>(i), withCopies));
    return out;
}

// ---- Page prefilter

void BM_PrefilterPlainLoop(benchmark::State& state) {
    const Note& note = Shared();
    const std::u16string word = FileSearch::lowerCaseUtf16(kWord);
    std::u16string lowered;
    for (auto _ : state) {
        std::vector<uint8_t> pages(note.texts.size(), 0);
        for (size_t i = 0; i < note.texts.size(); ++i) {
            for (const std::u16string& text : note.texts[i]) {
                FileSearch::lowerCaseUtf16Into(text, lowered);
                if (std::u16string_view(lowered).find(word) != std::u16string_view::npos) {
                    pages[i] = 1;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(pages.data());
    }
}
BENCHMARK(BM_PrefilterPlainLoop)->Unit(benchmark::kMicrosecond);

void BM_PrefilterSearcher(benchmark::State& state) {
    Note& note = Shared();
    for (auto _ : state) {
        std::vector<uint8_t> pages = SearcherText::getMatchedPages1(kWord, &note.doc, false);
        benchmark::DoNotOptimize(pages.data());
    }
}
BENCHMARK(BM_PrefilterSearcher)->Unit(benchmark::kMicrosecond);

// ---- Search without rectangles

void BM_SearchPlainLoop(benchmark::State& state) {
    const Note& note = Shared();
    const std::u16string word = FileSearch::lowerCaseUtf16(kWord);
    std::u16string lowered;
    for (auto _ : state) {
        std::vector<std::pair<int32_t, int32_t>> hits;
        for (size_t i = 0; i < note.texts.size(); ++i) {
            for (const std::u16string& text : note.texts[i]) {
                FileSearch::lowerCaseUtf16Into(text, lowered);
                const std::u16string_view view(lowered);
                for (size_t at = view.find(word); at != std::u16string_view::npos;
                     at = view.find(word, at + word.size()))
                    hits.emplace_back(static_cast<int32_t>(i), static_cast<int32_t>(at));
            }
        }
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_SearchPlainLoop)->Unit(benchmark::kMicrosecond);

void BM_SearchSearcher(benchmark::State& state) {
    Shared();
    std::vector<int32_t> starts;
    for (auto _ : state) {
        const std::vector<PageSnapshot> pages = Snapshots(false);
        TextMatcher matcher(kWord, false);
        std::vector<std::pair<int32_t, int32_t>> hits;
        for (const PageSnapshot& page : pages) {
            for (const ControlCore::TextBoxSnapshot& box : page.boxes) {
                starts.clear();
                matcher.findAll(box.text, starts);
                for (const int32_t start : starts) hits.emplace_back(page.pageIndex, start);
            }
        }
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_SearchSearcher)->Unit(benchmark::kMicrosecond);

// The same hits measured on the boxes' copies: copies made as the UI thread makes them, the
// measuring as the search's worker does it.
void BM_SearchWithRectangles(benchmark::State& state) {
    Shared();
    Orvi::OrviTextMeasure measure;
    if (!measure.Construct()) {
        state.SkipWithError("no text measure");
        return;
    }
    size_t records = 0;
    for (auto _ : state) {
        const std::vector<PageSnapshot> pages = Snapshots(true);
        TextMatcher matcher(kWord, false);
        records = 0;
        for (const PageSnapshot& page : pages)
            records +=
                ControlCore::SearcherMeasure::makeHighlightInfoList(matcher, page, measure).size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["hits"] = static_cast<double>(records);
}
BENCHMARK(BM_SearchWithRectangles)->Unit(benchmark::kMillisecond);

// ---- Replace-all of the word

void BM_ReplaceAllPlainLoop(benchmark::State& state) {
    const Note& note = Shared();
    const std::u16string word = FileSearch::lowerCaseUtf16(kWord);
    std::u16string lowered;
    for (auto _ : state) {
        std::vector<std::u16string> replaced;
        for (const auto& page : note.texts) {
            for (const std::u16string& text : page) {
                FileSearch::lowerCaseUtf16Into(text, lowered);
                const std::u16string_view view(lowered);
                std::u16string out;
                size_t from = 0;
                for (size_t at = view.find(word); at != std::u16string_view::npos;
                     at = view.find(word, at + word.size())) {
                    out.append(text, from, at - from);
                    out += kReplacement;
                    from = at + word.size();
                }
                out.append(text, from, std::u16string::npos);
                replaced.push_back(std::move(out));
            }
        }
        benchmark::DoNotOptimize(replaced.data());
    }
}
BENCHMARK(BM_ReplaceAllPlainLoop)->Unit(benchmark::kMicrosecond);

void BM_ReplaceAllSearcher(benchmark::State& state) {
    const std::vector<PageSnapshot> pages = Snapshots(false);
    for (auto _ : state) {
        TextMatcher matcher(kWord, false);
        std::vector<PageReplacement> plans(pages.size());
        int32_t total = 0;
        for (size_t i = 0; i < pages.size(); ++i)
            total += SearcherText::planReplaceAll(matcher, kReplacement, pages[i], &plans[i]);
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(plans.data());
    }
}
BENCHMARK(BM_ReplaceAllSearcher)->Unit(benchmark::kMicrosecond);

}  // namespace
