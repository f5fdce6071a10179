#pragma once

// The scan loop of the tag scanner, templated over the handler so that a reader's handlers are
// compiled into it: no indirect call per tag, and the element name is told apart once, by the
// scanner, from the names the handler knows.
//
// A handler type H gives:
//   static constexpr std::array<std::string_view, N> kNames;  // the names it tells apart
//   static constexpr bool kSkipsOthers;  // a tag of none of kNames calls nothing
//   static constexpr bool readsEnd(unsigned id);  // false: end does nothing for id
//   void start(unsigned id, std::string_view name, const ZbkElement& element);
//   void end(unsigned id, std::string_view name, std::string_view text);
// and may give
//   static constexpr bool readsBareStart(unsigned id);  // false: start does nothing for id
//                                                       // when the tag has no attributes
// id is 1 + the name's index in kNames, or 0 for any other name (and always 0 when kNames is
// empty). The calls are those of the plain scan: start for a start tag, end for an end tag or
// after start for an empty-element tag, a start or an end that does nothing left out.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ZbkTagScanner/ZbkBlocks_p.h"
#include "ZbkTagScanner/ZbkName_p.h"
#include "ZbkTagScanner/ZbkTagScanner.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define ZBK_SCAN_SSE2 1
#endif

namespace ZbkConvert::zbk_scan {

using zbk_blocks::kBlock;
using zbk_blocks::Masks;

// ---- Telling a name apart ----------------------------------------------------------------

// The longest name a table holds: a name's bytes fit in two 64-bit words.
constexpr size_t kLongestName = 16;

struct NameKey {
    uint64_t lo = 0, hi = 0;
};

constexpr NameKey KeyOf(std::string_view s) {
    NameKey k;
    for (size_t i = 0; i < s.size(); ++i) {
        const uint64_t b = static_cast<unsigned char>(s[i]);
        if (i < 8)
            k.lo |= b << (8 * i);
        else
            k.hi |= b << (8 * (i - 8));
    }
    return k;
}

// The bytes of a name of n bytes (1 to 16) kept in each word of its key.
struct KeyMasks {
    uint64_t lo[kLongestName + 1];
    uint64_t hi[kLongestName + 1];
};

constexpr KeyMasks MakeKeyMasks() {
    KeyMasks m{};
    for (size_t n = 0; n <= kLongestName; ++n) {
        const size_t inLo = n < 8 ? n : 8;
        const size_t inHi = n - inLo;
        m.lo[n] = inLo == 0 ? 0 : ~uint64_t(0) >> (64 - 8 * inLo);
        m.hi[n] = inHi == 0 ? 0 : ~uint64_t(0) >> (64 - 8 * inHi);
    }
    return m;
}
inline constexpr KeyMasks kKeyMasks = MakeKeyMasks();

// The same masks side by side, the 16 bytes of a name's key kept by one vector 'and'.
struct alignas(16) KeyMask16 {
    uint64_t lo, hi;
};
constexpr std::array<KeyMask16, kLongestName + 1> MakeKeyMasks16() {
    std::array<KeyMask16, kLongestName + 1> m{};
    for (size_t n = 0; n <= kLongestName; ++n) m[n] = {kKeyMasks.lo[n], kKeyMasks.hi[n]};
    return m;
}
inline constexpr std::array<KeyMask16, kLongestName + 1> kKeyMasks16 = MakeKeyMasks16();

// The lengths a table's key masks and multipliers cover, a power of two: a name of any length is
// looked up at its length's low bits (a length past the longest name finds no slot of its size).
constexpr size_t kLengthSlots = 128;
constexpr std::array<KeyMask16, kLengthSlots> MakeTableKeyMasks() {
    std::array<KeyMask16, kLengthSlots> m{};
    for (size_t n = 0; n < kLengthSlots; ++n)
        m[n] = n <= kLongestName ? kKeyMasks16[n] : KeyMask16{~uint64_t(0), ~uint64_t(0)};
    return m;
}

// The multiplier a table uses for names of n bytes: odd, and different for each length, so
// that names sharing their first 8 bytes but not their length are told apart by the slot alone.
constexpr uint64_t MultiplierFor(uint64_t base, size_t n) {
    return (base + 2 * n * 0xD6E8FEB86659FD93ull) | 1;
}

// The 64-bit words of a table's slot, the first at the slot's number times kSlotWords.
constexpr size_t kSlotWords = 4;
enum SlotWord : size_t { kKeyLo, kKeyHi, kId, kSize };

// The first word of a name's slot from its key, hashed from the key's first word alone, or when
// that tells the names of a table apart too seldom (two names of one length sharing their first
// 8 bytes), from both. The top bits of the product give the slot's number times kSlotWords with
// no further shift, so it indexes the table's words as it is.
[[gnu::always_inline]] constexpr size_t SlotWordOf(NameKey k, bool wide, uint64_t multiplier,
                                                   unsigned bits) {
    const uint64_t h = wide ? k.lo ^ std::rotl(k.hi, 29) : k.lo;
    return static_cast<size_t>((h * multiplier) >> (64 - bits - 2)) & ~(kSlotWords - 1);
}

// The slot's number.
constexpr unsigned SlotOf(NameKey k, bool wide, uint64_t multiplier, unsigned bits) {
    return static_cast<unsigned>(SlotWordOf(k, wide, multiplier, bits) / kSlotWords);
}

// A perfect hash of a handler's names: every name has a slot of its own, found from its first
// 8 bytes by one multiply with its length's multiplier, and is confirmed by comparing the two
// words of its key and its length. Only the first word is on the way to the slot: the second
// and the length are loaded and compared beside it. A table whose names the first word cannot
// tell apart hashes both words (wide).
template <size_t N>
struct NameTable {
    static constexpr unsigned kBits = N <= 24 ? 6 : N <= 48 ? 7 : 9;
    static constexpr size_t kSlots = size_t(1) << kBits;
    // Slot s is words[kSlotWords * s + w] for each SlotWord w: the two words of its name's key,
    // its id (0: no name) and its name's size (kNoSize: no name; no name is empty). A slot is
    // one aligned quarter of a cache line. The words come first and the key masks after them,
    // so that the table's one address reaches both.
    static constexpr uint64_t kNoSize = ~uint64_t(0);
    alignas(64) uint64_t words[kSlots * kSlotWords] = {};
    std::array<KeyMask16, kLengthSlots> keyMasks = MakeTableKeyMasks();
    uint64_t multipliers[kLengthSlots] = {};  // all 0: no multiplier fits the names
    bool wide = false;

    explicit constexpr NameTable(const std::array<std::string_view, N>& names) {
        for (size_t s = 0; s < kSlots; ++s) words[kSlotWords * s + kSize] = kNoSize;
        // Two names of one length sharing their first word share a slot unless both words
        // are hashed.
        bool narrow = true;
        for (size_t i = 0; i < N; ++i)
            for (size_t j = 0; j < i; ++j)
                if (names[i].size() == names[j].size() && KeyOf(names[i]).lo == KeyOf(names[j]).lo)
                    narrow = false;
        if (!(narrow && Fit(names, false))) Fit(names, true);
    }

    // Bases from a fixed sequence until one puts every name in a slot of its own.
    constexpr bool Fit(const std::array<std::string_view, N>& names, bool w) {
        uint64_t m = 0x9E3779B97F4A7C15ull;
        for (int attempt = 0; attempt < 100000; ++attempt) {
            m = m * 6364136223846793005ull + 1442695040888963407ull;
            bool used[kSlots] = {};
            bool fits = true;
            for (size_t i = 0; i < N && fits; ++i) {
                const unsigned s =
                    SlotOf(KeyOf(names[i]), w, MultiplierFor(m, names[i].size()), kBits);
                fits = !used[s];
                used[s] = true;
            }
            if (!fits) continue;
            wide = w;
            for (size_t n = 0; n < kLengthSlots; ++n) multipliers[n] = MultiplierFor(m, n);
            for (size_t i = 0; i < N; ++i) {
                const NameKey k = KeyOf(names[i]);
                uint64_t* const slot = words + kSlotWords * slotOf(names[i]);
                slot[kKeyLo] = k.lo;
                slot[kKeyHi] = k.hi;
                slot[kId] = i + 1;
                slot[kSize] = names[i].size();
            }
            return true;
        }
        return false;
    }

    constexpr unsigned slotOf(std::string_view name) const {
        return SlotOf(KeyOf(name), wide, multipliers[name.size()], kBits);
    }
};

template <size_t N>
constexpr bool TableHoldsEveryName(const std::array<std::string_view, N>& names) {
    for (size_t i = 0; i < N; ++i) {
        if (names[i].empty() || names[i].size() > kLongestName) return false;
        for (size_t j = 0; j < i; ++j)
            if (names[i] == names[j]) return false;
    }
    const NameTable<N> table(names);
    if (N > 0 && table.multipliers[1] == 0) return false;
    for (size_t i = 0; i < N; ++i)
        if (table.words[kSlotWords * table.slotOf(names[i]) + kId] != i + 1) return false;
    return true;
}

// The id of the n-byte name at p among the table's names, or 0. 16 bytes from p must be
// readable (the scan window keeps 64 zero bytes after its data).
template <size_t N>
[[gnu::always_inline]] inline unsigned Classify(const NameTable<N>& table, const char* p,
                                                size_t n) {
#if defined(ZBK_SCAN_SSE2)
    // The key's 16 bytes in one register, compared with the slot's in one step (a slot's key
    // is 16-byte aligned: slots are a quarter of an aligned cache line).
    static_assert(kSlotWords * sizeof(uint64_t) % 16 == 0 && kKeyLo == 0 && kKeyHi == 1);
    // Any length is looked up, at its low bits: no slot holds a name of 0 or more than 16 bytes.
    const size_t length = n & (kLengthSlots - 1);
    const __m128i bytes =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                      _mm_load_si128(reinterpret_cast<const __m128i*>(&table.keyMasks[length])));
    NameKey k;
    k.lo = static_cast<uint64_t>(_mm_cvtsi128_si64(bytes));
    if (table.wide)
        k.hi = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(bytes, bytes)));
    const uint64_t* const slot =
        table.words + SlotWordOf(k, table.wide, table.multipliers[length], table.kBits);
    const __m128i key = _mm_load_si128(reinterpret_cast<const __m128i*>(slot));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, key)) != 0xFFFF || slot[kSize] != n) return 0;
    // A slot of the name's size holds a name: its id is not 0.
    const unsigned id = static_cast<unsigned>(slot[kId]);
    if (id == 0) __builtin_unreachable();
    return id;
#else
    if (n - 1 >= kLongestName) return 0;  // empty or longer than any name
    NameKey k;
    std::memcpy(&k.lo, p, 8);
    std::memcpy(&k.hi, p + 8, 8);
    if constexpr (std::endian::native == std::endian::big) {
        k.lo = __builtin_bswap64(k.lo);
        k.hi = __builtin_bswap64(k.hi);
    }
    k.lo &= kKeyMasks.lo[n];
    k.hi &= kKeyMasks.hi[n];
    const uint64_t* const slot =
        table.words + SlotWordOf(k, table.wide, table.multipliers[n], table.kBits);
    return ((slot[kKeyLo] ^ k.lo) | (slot[kKeyHi] ^ k.hi) | (slot[kSize] ^ n)) == 0
               ? static_cast<unsigned>(slot[kId])
               : 0;
#endif
}

// ---- Splitting a tag ---------------------------------------------------------------------

// The masks a tag's attributes are split on, for the 64 bytes from a position (bit k for the
// byte k places on); bits past the tag stand for whatever follows it.
struct TagMasks {
    uint64_t eq, quote, space;
};

// The attributes of a tag t[0, n) of 2 to 64 bytes, split on its masks alone: each search is a
// shift and a bit count, and every position found lies within the tag. element holds at least
// 16 entries (a tag this short has no more attributes, and no name or value long enough to
// cut). False when the attributes cannot be read (see parseZbkTag).
[[gnu::always_inline]] inline bool SplitShortTag(const char* t, size_t n, const TagMasks& m,
                                                 ZbkElement& element) {
    const uint64_t inTag = ~uint64_t(0) >> (kBlock - n);
    uint64_t eqs = m.eq & inTag;
    element.count = 0;
    if (!eqs) return true;
    // The spaces are looked for before a '=' and the first byte that is not one after it, which
    // the closing '>' bounds: only the quotation marks need the bits past the tag cleared.
    const uint64_t spaces = m.space;
    const uint64_t notSpaces = ~m.space;
    // No '=' or '"' can be the closing '>', so each position below is at most n - 2 and the
    // shifts by one past it stay under 64.
    const uint64_t quotes = m.quote & inTag;
    size_t count = 0;
    ZbkAttribute* const out = element.attributes.data();
    uint64_t from = ~uint64_t(0);  // the bits at or after the end of the previous value
    while (eqs) {
        const unsigned eq = static_cast<unsigned>(std::countr_zero(eqs));
        const uint64_t before = spaces & from & ((uint64_t(1) << eq) - 1);
        if (!before) return false;
        const unsigned space = 63 - static_cast<unsigned>(std::countl_zero(before));
        const uint64_t after = notSpaces & (~uint64_t(1) << eq);
        if (!after) return false;
        const unsigned open = static_cast<unsigned>(std::countr_zero(after));
        if (t[open] != '"') return false;
        const uint64_t past = quotes & (~uint64_t(1) << open);
        if (!past) return false;
        const unsigned close = static_cast<unsigned>(std::countr_zero(past));
        out[count].name = std::string_view(t + space + 1, eq - space - 1);
        out[count].value = std::string_view(t + open + 1, close - open - 1);
        ++count;
        from = ~uint64_t(1) << close;
        eqs &= from;
    }
    element.count = count;
    return true;
}

// ---- Reading the rows of masks ----------------------------------------------------------

// The bits of a row from bit `at` on, at least kNearBits of them with one load (the bits above
// may be any). The row's word past the one holding bit `at` must be there.
constexpr size_t kNearBits = kBlock - 7;

[[gnu::always_inline]] inline uint64_t NearBits(const uint64_t* row, size_t at) {
    if constexpr (std::endian::native == std::endian::little) {
        // The row's bytes hold its bits in order: the 8 bytes from at's byte hold the 64 bits
        // from it less the first at % 8.
        uint64_t w;
        std::memcpy(&w, reinterpret_cast<const char*>(row) + at / 8, sizeof w);
        return w >> (at % 8);
    } else {
        const unsigned s = at % kBlock;
        return row[at / kBlock] >> s | (row[at / kBlock + 1] << 1) << (kBlock - 1 - s);
    }
}

// NearBits(row, at) >> skip, skip at most 2, with one shift where the row's bytes hold its bits
// in order: the bits from bit at + skip to bit at + kNearBits - 1 at least.
[[gnu::always_inline]] inline uint64_t NearBitsPast(const uint64_t* row, size_t at, unsigned skip) {
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t w;
        std::memcpy(&w, reinterpret_cast<const char*>(row) + at / 8, sizeof w);
        return w >> (at % 8 + skip);
    } else {
        return NearBits(row, at) >> skip;
    }
}

// What SplitWindow gives when the attributes cannot be read.
constexpr size_t kUnreadable = SIZE_MAX;

// The attributes of a longer tag found in a window of up to 64 of its bytes, those of lim's
// bits from p[0] on, that starts at the tag's first byte or just after a value; m holds the
// window's masks, its bits past the window cleared (last: the tag ends within the window).
// They are written to out from *count on, at most 16 of them (no more fit in 64 bytes).
// Returns the offset in the window of the byte after the last value found, where the next
// window starts (0 when none was found), or kUnreadable. An attribute that reaches past the
// window is left to the next one unless the window is the last; when that attribute's value
// opens within the window, *opened tells where its name, '=' and opening mark lie, so that only
// its closing mark is left to find.
struct OpenValue {
    unsigned space = 0, eq = 0, open = 0;  // open 0: none
};
[[gnu::always_inline]] inline size_t SplitWindow(const char* p, const TagMasks& m, uint64_t lim,
                                                 bool last, ZbkAttribute* out, size_t* count,
                                                 OpenValue* opened) {
    const uint64_t notSpaces = ~m.space & lim;
    uint64_t eqs = m.eq;
    uint64_t from = ~uint64_t(0);  // the bits at or after the end of the previous value
    size_t next = 0;
    size_t k = *count;
    while (eqs) {
        const unsigned eq = static_cast<unsigned>(std::countr_zero(eqs));
        const uint64_t before = m.space & from & ((uint64_t(1) << eq) - 1);
        if (!before) return kUnreadable;
        const unsigned space = 63 - static_cast<unsigned>(std::countl_zero(before));
        // eq may be 63, which leaves no bit after it.
        const uint64_t after = notSpaces & (~uint64_t(1) << eq);
        if (!after) break;
        const unsigned open = static_cast<unsigned>(std::countr_zero(after));
        if (p[open] != '"') return kUnreadable;
        const uint64_t past = m.quote & (~uint64_t(1) << open);
        if (!past) {
            *opened = {space, eq, open};
            break;
        }
        const unsigned close = static_cast<unsigned>(std::countr_zero(past));
        out[k].name = std::string_view(p + space + 1, eq - space - 1);
        out[k].value = std::string_view(p + open + 1, close - open - 1);
        ++k;
        next = close + 1;
        from = ~uint64_t(1) << close;
        eqs &= from;
    }
    // An attribute left unfinished by the last window has no value.
    if (last && eqs) return kUnreadable;
    *count = k;
    return next;
}

// The attributes of the tag d[o, e) (from '<' to '>' inclusive, longer than kNearBits) split on
// the rows of masks of the blocks it spans: word k of each row (rows + row * stride) holds
// block first + k, every block the tag spans is there and a word after its last. kNearBits
// bytes (one load) are looked at a time from where the next attribute may start; a value
// opened in a window is closed on the row past it, an attribute that does not fit in a window
// otherwise is searched for block by block, and the windows go on after it. False when they
// cannot be read.
bool SplitLongTagInRows(const uint64_t* rows, size_t stride, size_t first, const char* d, size_t o,
                        size_t e, ZbkElement& element);
// The same for a tag given alone, whose masks are computed here; nothing past it is read.
bool SplitTagAlone(std::string_view tag, ZbkElement& element);

// The element name of a tag t[0, n) longer than 64 bytes, cut to the longest name kept.
std::string_view LongTagName(const char* t, size_t n);

// The id names have among names (1 + their index), or 0.
template <size_t N>
constexpr unsigned IdAmong(const std::array<std::string_view, N>& names, std::string_view name) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<unsigned>(i + 1);
    return 0;
}

// The ids of the two text-bearing elements among a handler's names (0: not among them).
template <class H>
struct TextIds {
    static constexpr unsigned kText = IdAmong(H::kNames, "kv:t");
    static constexpr unsigned kBulletText = IdAmong(H::kNames, "kv:bulletText");
    static constexpr bool kBoth = kText != 0 && kBulletText != 0;
};

// Whether the element of a tag is one of the two text-bearing ones, whose end comes with the
// text before it. A name with an id is told by its id; one without (any name when the handler
// does not know both) by its bytes.
template <class H>
[[gnu::always_inline]] inline bool IsTextElement(unsigned id, std::string_view name) {
    using T = TextIds<H>;
    if constexpr (T::kBoth) {
        (void)name;
        return id == T::kText || id == T::kBulletText;
    } else {
        if (id != 0)
            return (T::kText != 0 && id == T::kText) ||
                   (T::kBulletText != 0 && id == T::kBulletText);
        return zbkIs(name, "kv:t") || zbkIs(name, "kv:bulletText");
    }
}

// Whether the tag t[0, n) is "</kv:t>" or "</kv:bulletText>", which end a text. With both names
// known their ids tell: a tag of the name's id and of exactly that size has nothing after it.
template <class H>
[[gnu::always_inline]] inline bool IsTextEnd(unsigned id, const char* t, size_t n) {
    using T = TextIds<H>;
    if constexpr (T::kBoth) {
        (void)t;
        return (id == T::kText && n == sizeof("</kv:t>") - 1) ||
               (id == T::kBulletText && n == sizeof("</kv:bulletText>") - 1);
    } else {
        (void)id;
        const std::string_view tag(t, n);
        return zbkIs(tag, "</kv:t>") || zbkIs(tag, "</kv:bulletText>");
    }
}

// An empty-element tag also ends its element, except for the two text-bearing elements, whose
// end comes with their text.
template <class H>
[[gnu::always_inline]] inline bool EndsElement(unsigned id, const char* t, size_t n, bool endTag,
                                               std::string_view name) {
    return !endTag && n >= 3 && t[n - 2] == '/' && !IsTextElement<H>(id, name);
}

// Whether a start handler must be called for a tag of id with the attributes it holds.
template <class H>
[[gnu::always_inline]] inline bool StartIsRead(unsigned id, const ZbkElement& element) {
    if constexpr (requires { H::readsBareStart(id); })
        return element.count != 0 || H::readsBareStart(id);
    else
        return true;
}

// ---- The window --------------------------------------------------------------------------

// The bytes read so far and not yet consumed. 64 zero bytes always follow them, so a block may
// be read whole past the end (zero is none of the bytes the masks mark).
class ScanWindow {
public:
    const char* data() const { return buf_.get(); }
    size_t size() const { return size_; }
    // Room for n more bytes after the held ones; returns where they go.
    char* reserveTail(size_t n);
    // The n bytes written after the held ones are held too.
    void commit(size_t n);
    // Drops the first n bytes, n a whole number of blocks.
    void dropFront(size_t n);

private:
    std::unique_ptr<char[]> buf_;
    size_t size_ = 0;
    size_t cap_ = 0;
};

// Drops NUL bytes and the CR of each CR LF from p[0, n) in place and returns the bytes kept. A
// CR ending the bytes is not kept: pendingCR tells the caller it waits for the next bytes.
size_t FilterInPlace(char* p, size_t n, bool& pendingCR);

// The part named name in the folder open as folderFd (AT_FDCWD: a path) opened for reading
// (regular files only, no link followed, a pipe refused without waiting for a writer, at most
// kMaxPartBytes), or -1. *bytes is its size when it was opened.
int OpenPartAt(int folderFd, const char* name, size_t* bytes);
// The same for a path.
int OpenPart(const std::string& path, size_t* bytes);

// Where a scan reads its bytes: read(p, n) gives up to n bytes at p and returns how many, 0 at
// the end (or on an error).
struct StreamReader {
    std::FILE* file;
    size_t read(char* p, size_t n) { return std::fread(p, 1, n, file); }
};
// The room of a read when the part's size is not known, or once a part grew past it.
constexpr size_t kReadSize = 64 * 1024;
// The most one read of a part whose size is known asks for.
constexpr size_t kMaxReadSize = 256 * 1024;

// A file descriptor read directly, without a stream's buffer. A read that stops short of its
// room with exactly the bytes the part held when it was opened is taken as its end, which saves
// the read that would give 0; a part that grew since is read on until a read gives 0.
struct DescriptorReader {
    int fd;
    size_t expected;  // the part's size when it was opened
    size_t got = 0;   // the bytes read so far
    bool done = false;
    size_t read(char* p, size_t n);
    // The room the next read asks for: the rest of the part and one byte more, so that the read
    // that takes its last bytes stops short and ends it (at most kMaxReadSize); kReadSize once
    // the part's size is reached; one byte once the end is known (that read gives 0 unread). No
    // read crosses the part size limit, so a part that grew past it while read is scanned up to
    // the limit whatever its size was when it was opened.
    size_t room() const {
        if (done) return 1;
        const size_t r =
            got < expected ? std::min(expected - got, kMaxReadSize - 1) + 1 : kReadSize;
        constexpr size_t kLimit = ZbkTagScanner::kMaxPartBytes;
        return got < kLimit ? std::min(r, kLimit - got) : r;
    }
};

// The room of the next read of reader: its own when it knows it, else kReadSize.
template <class Reader>
size_t ReadRoom(const Reader& reader) {
    if constexpr (requires { reader.room(); })
        return reader.room();
    else
        return kReadSize;
}

// What a read into the window brought.
enum class ReadStep { kBytes, kEnd, kTooLarge };

// Reads up to room more bytes of the part from reader after the window's held ones, filtered
// (see FilterInPlace), a CR held back from the last read going first to be filtered with them;
// total counts the bytes read.
template <class Reader>
ReadStep ReadInto(Reader& reader, size_t room, ScanWindow& window, size_t& total, bool& pendingCR) {
    char* const at = window.reserveTail(room + 1);
    const size_t held = pendingCR ? 1 : 0;
    if (pendingCR) at[0] = '\r';
    pendingCR = false;
    const size_t n = reader.read(at + held, room);
    if (n == 0) {
        window.commit(held);
        return ReadStep::kEnd;
    }
    total += n;
    if (total > ZbkTagScanner::kMaxPartBytes) return ReadStep::kTooLarge;
    window.commit(FilterInPlace(at, held + n, pendingCR));
    return ReadStep::kBytes;
}
constexpr size_t kNone = SIZE_MAX;
// Blocks whose masks are computed at once, walking forward.
constexpr size_t kBatch = 16;

// ---- The scan ----------------------------------------------------------------------------

// The tag at d[o, o + n) with its name and attributes split, handed to the handler.
template <class H>
[[gnu::always_inline]] inline void Dispatch(H& handler, unsigned id, const char* t, size_t n,
                                            bool endTag, std::string_view name,
                                            std::string_view text, const ZbkElement& element) {
    if (!endTag && StartIsRead<H>(id, element)) handler.start(id, name, element);
    if (H::readsEnd(id) && (endTag || EndsElement<H>(id, t, n, endTag, name)))
        handler.end(id, name, endTag ? text : std::string_view(""));
}

// Scan's loop, with prefixes (Filtered) or without (prefixes is not read): a scan of every
// tag keeps no test of the prefixes in its loop.
template <bool Filtered, class H, class Reader>
ZBK_SCAN_HOT int ScanTags(Reader reader, H& handler, const std::vector<std::string_view>* filter,
                          ZbkElement& element) {
    const std::vector<std::string_view>* const prefixes = Filtered ? filter : nullptr;
    constexpr size_t kNameCount = std::tuple_size_v<decltype(H::kNames)>;
    static_assert(TableHoldsEveryName(H::kNames), "names must be distinct, of 1 to 16 bytes");
    static constexpr NameTable<kNameCount> kTable(H::kNames);
    const auto classify = [](const char* p, size_t size) -> unsigned {
        if constexpr (kNameCount == 0) {
            (void)p;
            (void)size;
            return 0;
        } else {
            return Classify(kTable, p, size);
        }
    };

    // The most attributes 64 bytes hold (each has a space, a '=' and two '"'), and the scratch
    // record's room: a tag of up to 64 bytes, or a few windows of a longer one.
    constexpr size_t kShortAttributes = kBlock / 4;
    constexpr size_t kScratchAttributes = 4 * kShortAttributes;
    if (element.attributes.size() < kScratchAttributes)
        element.attributes.resize(kScratchAttributes);
    ScanWindow window;
    size_t begin = 0;     // the first byte after the last tag
    size_t search = 0;    // where the search for the current '<' or '>' goes on
    size_t open = kNone;  // the current tag's '<'
    size_t total = 0;
    bool pendingCR = false;
    bool atEnd = false;
    // Word 1 + k of each row holds block first + k of the batch walked and word 0 the block
    // before, so the blocks a tag spans lie side by side; the words after the batch's give
    // room for the loads of any 64 bits from its blocks (bits past a tag's end are cleared).
    constexpr size_t kRowWords = kBatch + 4;
    alignas(64) uint64_t rows[zbk_blocks::kRows * kRowWords] = {};
    const auto row = [&rows](zbk_blocks::Row r) -> const uint64_t* { return rows + r * kRowWords; };
    // The rows of a longer tag that began before the blocks held, with a word after its blocks
    // for the loads of 64 bits from its last one.
    constexpr size_t kSpillWords = kBatch + 1;
    uint64_t spill[zbk_blocks::kRows * kSpillWords];
    while (true) {
        const char* const d = window.data();
        const size_t size = window.size();
        const size_t blocks = (size + kBlock - 1) / kBlock;
        size_t first = search / kBlock;  // the batch's first block
        // The tag d[o, close] found in the batch, split and handed to the handler.
        const auto tag = [&](size_t o, size_t close) __attribute__((always_inline)) {
            const size_t n = close + 1 - o;
            const char* const t = d + o;
            const size_t text = begin;
            begin = close + 1;
            if (Filtered && std::none_of(prefixes->begin(), prefixes->end(),
                                         [tag = std::string_view(t, n)](std::string_view p) {
                                             return tag.starts_with(p);
                                         }))
                return;
            // A processing instruction makes no call.
            if (t[1] == '?') return;
            const bool endTag = t[1] == '/';
            // The closing '>' ends a name too, so each search for a name's end stops within
            // the tag.
            const unsigned nameStart = endTag ? 2 : 1;
            if (n <= kNearBits) {
                // The bits of the tag's bytes from each row as it needs them, one load each.
                const size_t at = o + kBlock - first * kBlock;  // bit of d[o] in the rows
                const auto bits = [&row, at](zbk_blocks::Row r) { return NearBits(row(r), at); };
                const unsigned nameEnd =
                    nameStart + static_cast<unsigned>(std::countr_zero(
                                    NearBitsPast(row(zbk_blocks::kNameEndRow), at, nameStart)));
                const std::string_view name(t + nameStart, nameEnd - nameStart);
                const unsigned id = classify(name.data(), name.size());
                if (H::kSkipsOthers && id == 0) return;
                const uint64_t eqs = bits(zbk_blocks::kEqRow) & (~uint64_t(0) >> (kBlock - n));
                if (eqs) {
                    const TagMasks tm = {eqs, bits(zbk_blocks::kQuoteRow),
                                         bits(zbk_blocks::kSpaceRow)};
                    if (!SplitShortTag(t, n, tm, element)) return;
                } else {
                    element.count = 0;
                }
                // Only an end tag can end a text.
                const std::string_view captured = endTag && !Filtered && IsTextEnd<H>(id, t, n)
                                                      ? std::string_view(d + text, o - text)
                                                      : std::string_view();
                Dispatch(handler, id, t, n, endTag, name, captured, element);
                return;
            }
            const size_t from = o / kBlock;
            if (from + 1 >= first) {
                // A longer tag whose blocks are all here: named from its first bits and split
                // on its blocks' rows. (No tag of more than kNearBits bytes is a text end.)
                const uint64_t ends =
                    NearBits(row(zbk_blocks::kNameEndRow), o + kBlock - first * kBlock) >>
                    nameStart;
                const std::string_view name =
                    ends ? std::string_view(t + nameStart, size_t(std::countr_zero(ends)))
                         : LongTagName(t, n);
                const unsigned id = classify(name.data(), name.size());
                if (H::kSkipsOthers && id == 0) return;
                if (!SplitLongTagInRows(rows, kRowWords, first - 1, d, o, close + 1, element))
                    return;
                // No tag longer than 64 bytes is a text end.
                Dispatch(handler, id, t, n, endTag, name, std::string_view(), element);
                return;
            }
            const std::string_view name = LongTagName(t, n);
            const unsigned id = classify(name.data(), name.size());
            if (H::kSkipsOthers && id == 0) return;
            // The tag began before the blocks held: its masks are computed again, or it is
            // split alone when it spans more blocks than a batch.
            bool split;
            const size_t spans = close / kBlock + 1 - from;
            if (spans <= kBatch) {
                zbk_blocks::ComputeMaskRows(d + from * kBlock, spans, spill, kSpillWords);
                for (size_t r = 0; r < zbk_blocks::kRows; ++r) spill[r * kSpillWords + spans] = 0;
                split = SplitLongTagInRows(spill, kSpillWords, from, d, o, close + 1, element);
            } else {
                split = SplitTagAlone(std::string_view(t, n), element);
            }
            if (!split) return;
            // No tag longer than 64 bytes is a text end.
            Dispatch(handler, id, t, n, endTag, name, std::string_view(), element);
        };
        // A tag may start in the block before the walk's first.
        if (search >= kBlock && first < blocks)
            zbk_blocks::ComputeMaskRows(d + (first - 1) * kBlock, 1, rows, kRowWords);
        for (; first < blocks;) {
            const size_t count = std::min(kBatch, blocks - first);
            zbk_blocks::ComputeMaskRows(d + first * kBlock, count, rows + 1, kRowWords);
            if (search > first * kBlock) {
                // search lies in the batch's first block: the '<' and '>' before it were
                // paired already. (Only the pairing reads these two rows.)
                const uint64_t from = ~uint64_t(0) << (search - first * kBlock);
                rows[zbk_blocks::kLtRow * kRowWords + 1] &= from;
                rows[zbk_blocks::kGtRow * kRowWords + 1] &= from;
            }
            // Pair each block's '<' and '>' bits: a '<' opens a tag when none is open, the
            // first '>' after it closes it. Each tag is handled as soon as it is closed; only
            // the '<' bits after it are kept, the '>' bits are searched from each '<'.
            for (size_t k = 0; k < count; ++k) {
                const size_t base = (first + k) * kBlock;
                uint64_t lt = row(zbk_blocks::kLtRow)[1 + k];
                const uint64_t gt = row(zbk_blocks::kGtRow)[1 + k];
                if (open != kNone) {
                    // A tag opened in an earlier block closes at this block's first '>'.
                    if (!gt) continue;
                    const unsigned at = static_cast<unsigned>(std::countr_zero(gt));
                    const size_t o = open;
                    open = kNone;
                    lt &= (~uint64_t(0) << at) << 1;
                    tag(o, base + at);
                }
                while (lt) {
                    const unsigned at = static_cast<unsigned>(std::countr_zero(lt));
                    const uint64_t after = gt & (~uint64_t(0) << at);
                    if (!after) {
                        open = base + at;
                        break;
                    }
                    const unsigned close = static_cast<unsigned>(std::countr_zero(after));
                    lt &= (~uint64_t(0) << close) << 1;
                    tag(base + at, base + close);
                }
            }
            search = (first + count) * kBlock;
            // The last block becomes the one before the next batch.
            for (size_t r = 0; r < zbk_blocks::kRows; ++r)
                rows[r * kRowWords] = rows[r * kRowWords + count];
            first += count;
        }
        search = size;
        if (atEnd) return ZbkTagScanner::kEnd;  // a '<' without its '>' is dropped
        // Drop what is consumed once it is at least half the window, so each byte moves a
        // bounded number of times; whole blocks go, so a block's bytes keep their places in it.
        const size_t drop = begin / kBlock * kBlock;
        if (drop > 0 && begin >= size / 2) {
            window.dropFront(drop);
            begin -= drop;
            search -= drop;
            if (open != kNone) open -= drop;
        }
        const ReadStep step = ReadInto(reader, ReadRoom(reader), window, total, pendingCR);
        if (step == ReadStep::kTooLarge) return ZbkTagScanner::kTooLarge;
        atEnd = step == ReadStep::kEnd;
    }
}

// Scans file to its end (see ZbkTagScanner), every tag, or with prefixes only the tags that
// begin with one of them (no text captured then). element is the scan's scratch record.
template <class H, class Reader>
int Scan(Reader reader, H& handler, const std::vector<std::string_view>* prefixes,
         ZbkElement& element) {
    if (prefixes) return ScanTags<true>(reader, handler, prefixes, element);
    return ScanTags<false>(reader, handler, nullptr, element);
}

// scanZbkFile with a compiled-in handler. A handler with sized(bytes) is told the part's size
// once it is open, before the first call.
template <class H>
int ScanFile(const std::string& path, H& handler,
             const std::vector<std::string_view>* prefixes = nullptr) {
    size_t bytes = 0;
    const int fd = OpenPart(path, &bytes);
    if (fd < 0) return ZbkTagScanner::kNoFile;
    if constexpr (requires { handler.sized(bytes); }) handler.sized(bytes);
    ZbkElement element;
    const int result = Scan(DescriptorReader{fd, bytes}, handler, prefixes, element);
    ::close(fd);
    return result;
}

}  // namespace ZbkConvert::zbk_scan
