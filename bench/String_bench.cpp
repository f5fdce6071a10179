// Orvi::String against std::u16string and a plain UTF-8 conversion loop.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "orvi/String.h"

namespace {

// A mixed text: ASCII, Latin, CJK and one character outside the BMP per 32 units.
std::u16string MixedUnits(size_t n) {
    std::u16string text;
    const char16_t* pattern = u"note-\u00e9t\u00e9/\u4e2d\u6587 page_12.png \U0001F600 ab";
    while (text.size() < n) text += pattern;
    text.resize(n);
    // The cut can fall between the two halves of the emoji: with n = 25 the last unit kept is
    // 0xD83D. Replacing that lone half with x keeps the length at n and the text valid for
    // PlainEncode.
    if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.back() = u'x';
    return text;
}

// The plain loops a caller would otherwise write (valid input assumed, no checks).
std::string PlainEncode(const std::u16string& units) {
    std::string out;
    // Three bytes per unit is the worst case, since a surrogate pair turns two units into only
    // four bytes, so the loop never reallocates.
    out.reserve(units.size() * 3);
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t cp = units[i];
        // A high surrogate in last place has no partner to read, so it falls through to the
        // three-byte branch.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size()) {
            // The pre-increment consumes the low half as well. For 0xD83D 0xDE00 this gives
            // 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            // U+00E9 becomes C3 A9: the top bits go into the lead byte, the low six into the
            // continuation byte.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// The inverse of PlainEncode. The lead byte alone decides how many bytes are read, so the input
// must hold only whole, well-formed sequences.
std::u16string PlainDecode(const std::string& bytes) {
    std::u16string out;
    // No sequence yields more units than it has bytes (four bytes give two units), so this is
    // enough for the whole result.
    out.reserve(bytes.size());
    // Unsigned bytes are needed for the range tests below: as signed char, 0xC3 would be negative
    // and pass for ASCII.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        uint32_t cp;
        if (*p < 0x80) {
            cp = *p++;
        } else if (*p < 0xE0) {
            cp = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
            p += 2;
        } else if (*p < 0xF0) {
            cp = ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            p += 3;
        } else {
            cp = ((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) |
                 (p[3] & 0x3F);
            p += 4;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// The string is built anew in each iteration, so its construction and growth are timed along with
// the appends.
void StringAppendUnits(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Orvi::String s;
        s.Construct();
        // The mask cycles through the letters a to p, so each unit is ASCII.
        for (int i = 0; i < n; ++i) s.Append(static_cast<unsigned short>('a' + (i & 15)));
        benchmark::DoNotOptimize(s.GetPointer());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void U16StringAppendUnits(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::u16string s;
        for (int i = 0; i < n; ++i) s += static_cast<char16_t>('a' + (i & 15));
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The hex escapes end where they should because t and _ are not hex digits; a letter from a to f
// there would be read as part of the escape.
const char kPiece[] = "page_\xC3\xA9t\xC3\xA9_12/";  // a typical short path piece

void StringAppendUtf8(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Orvi::String s;
        s.Construct();
        for (int i = 0; i < n; ++i) s.Append(kPiece);
        benchmark::DoNotOptimize(s.GetPointer());
    }
    // An item here is a whole piece of 12 units (14 bytes), not a unit.
    state.SetItemsProcessed(state.iterations() * n);
}

void U16StringAppendUtf8(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    const std::string piece = kPiece;
    for (auto _ : state) {
        std::u16string s;
        // Decoding goes through a temporary string for each piece, and that cost is part of the
        // baseline.
        for (int i = 0; i < n; ++i) s += PlainDecode(piece);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void StringGetUtf8(benchmark::State& state) {
    const std::u16string units = MixedUnits(static_cast<size_t>(state.range(0)));
    Orvi::String s;
    s.Construct(reinterpret_cast<const unsigned short*>(units.c_str()));
    for (auto _ : state) {
        // The size query and the buffer's allocation stay inside the loop, as PlainEncode also
        // allocates its result on each call.
        std::vector<char> out(static_cast<size_t>(s.GetUTF8Size()));
        s.GetUTF8(out.data(), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PlainGetUtf8(benchmark::State& state) {
    const std::u16string units = MixedUnits(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::string out = PlainEncode(units);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StringConstructUtf8(benchmark::State& state) {
    const std::string bytes = PlainEncode(MixedUnits(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        Orvi::String s;
        s.Construct(bytes.c_str());
        benchmark::DoNotOptimize(s.GetPointer());
    }
    // Items are UTF-16 units, not the larger number of UTF-8 bytes, so the rate compares directly
    // with the encoding rows.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PlainConstructUtf8(benchmark::State& state) {
    const std::string bytes = PlainEncode(MixedUnits(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        std::u16string s = PlainDecode(bytes);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// Each Orvi::String row is followed by its baseline with the same arguments; change both together
// or the pair no longer compares.
BENCHMARK(StringAppendUnits)->Arg(16)->Arg(1000);
BENCHMARK(U16StringAppendUnits)->Arg(16)->Arg(1000);
BENCHMARK(StringAppendUtf8)->Arg(100);
BENCHMARK(U16StringAppendUtf8)->Arg(100);
BENCHMARK(StringGetUtf8)->Arg(64)->Arg(4096);
BENCHMARK(PlainGetUtf8)->Arg(64)->Arg(4096);
BENCHMARK(StringConstructUtf8)->Arg(64)->Arg(4096);
BENCHMARK(PlainConstructUtf8)->Arg(64)->Arg(4096);
