#include "ZbkTagScanner/ZbkTagScanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

#include "ZbkTagScanner/ZbkBlocks_p.h"
#include "ZbkTagScanner/ZbkName_p.h"

namespace ZbkConvert {

namespace {

constexpr size_t kReadSize = 64 * 1024;

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// value cut on a UTF-8 boundary to at most limit bytes.
inline std::string_view CutText(std::string_view value, size_t limit) {
    if (value.size() <= limit) return value;
    size_t n = limit;
    // Never cut inside a UTF-8 sequence: back up over continuation bytes.
    while (n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80) --n;
    return std::string_view(value.data(), n);
}

bool IsTextEnd(std::string_view tag) {
    return zbkIs(tag, "</kv:t>") || zbkIs(tag, "</kv:bulletText>");
}

}  // namespace

std::string_view cutZbkText(std::string_view value, size_t size) {
    return CutText(value, size == 0 ? 0 : size - 1);
}

void setZbkField(std::string& field, std::string_view value, size_t size) {
    field.assign(cutZbkText(value, size));
}

namespace {

// Leading white space and sign; digits from *pos on.
bool ReadSign(std::string_view v, size_t* pos) {
    size_t i = 0;
    while (i < v.size() && IsCSpace(v[i])) ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
    *pos = i;
    return negative;
}

// Decimal digits from pos, saturated at limit.
uint64_t ReadDigits(std::string_view v, size_t pos, uint64_t limit) {
    uint64_t n = 0;
    for (; pos < v.size() && v[pos] >= '0' && v[pos] <= '9'; ++pos) {
        n = n * 10 + static_cast<uint64_t>(v[pos] - '0');
        if (n > limit) return limit;
    }
    return n;
}

}  // namespace

int zbkNumber(std::string_view value) {
    // Most values are short and start with a digit: with at most nine bytes there is no white
    // space or sign to skip and no saturation to check.
    if (!value.empty() && value.size() <= 9) {
        unsigned n = 0;
        size_t i = 0;
        for (; i < value.size(); ++i) {
            const unsigned digit = static_cast<unsigned char>(value[i]) - unsigned('0');
            if (digit > 9) break;
            n = n * 10 + digit;
        }
        if (i > 0) return static_cast<int>(n);
    }
    size_t pos = 0;
    const bool negative = ReadSign(value, &pos);
    const uint64_t n = ReadDigits(value, pos, negative ? uint64_t(INT32_MAX) + 1 : INT32_MAX);
    return negative ? static_cast<int>(-static_cast<int64_t>(n)) : static_cast<int>(n);
}

unsigned zbkUnsigned(std::string_view value) {
    size_t pos = 0;
    const bool negative = ReadSign(value, &pos);
    const uint64_t n = ReadDigits(value, pos, UINT32_MAX);
    return negative ? static_cast<unsigned>(0u - static_cast<uint32_t>(n))
                    : static_cast<unsigned>(n);
}

unsigned zbkHex(std::string_view value) {
    size_t i = 0;
    while (i < value.size() && IsCSpace(value[i])) ++i;
    if (i + 1 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X'))
        i += 2;
    uint64_t n = 0;
    for (; i < value.size(); ++i) {
        const char c = value[i];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) break;
        n = n * 16 + static_cast<uint64_t>(d);
        if (n > UINT32_MAX) return UINT32_MAX;
    }
    return static_cast<unsigned>(n);
}

float zbkFloat(std::string_view value) {
    size_t i = 0;
    while (i < value.size() && IsCSpace(value[i])) ++i;
    if (i < value.size() && value[i] == '+') ++i;
    float f = 0;
    const auto [ptr, ec] = std::from_chars(value.data() + i, value.data() + value.size(), f);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) return 0;
    return ec == std::errc() ? f : 0.0f;
}

namespace {

using zbk_blocks::kBlock;
using zbk_blocks::Masks;

// Which bits a search walks.
enum class Bit { kEq, kQuote, kNotSpace, kNameEnd };

template <Bit B>
[[gnu::always_inline]] inline uint64_t Pick(const Masks& m) {
    if constexpr (B == Bit::kEq) return m.eq;
    if constexpr (B == Bit::kQuote) return m.quote;
    if constexpr (B == Bit::kNotSpace) return ~m.space;
    if constexpr (B == Bit::kNameEnd) return m.nameEnd;
}

// The first byte in [i, limit) with bit B, or limit. Source gives the masks of block b of its
// bytes, block b covering [64 b, 64 b + 64).
template <Bit B, class Source>
inline size_t Next(Source& source, size_t i, size_t limit) {
    while (i < limit) {
        const size_t b = i / kBlock;
        const uint64_t m = Pick<B>(source.block(b)) >> (i % kBlock);
        if (m) return std::min(i + static_cast<size_t>(std::countr_zero(m)), limit);
        i = (b + 1) * kBlock;
    }
    return limit;
}

// The last space in [lo, hi), or npos.
template <class Source>
inline size_t LastSpace(Source& source, size_t lo, size_t hi) {
    while (hi > lo) {
        const size_t b = (hi - 1) / kBlock;
        const size_t base = b * kBlock;
        uint64_t m = source.block(b).space;
        if (hi - base < kBlock) m &= (uint64_t(1) << (hi - base)) - 1;
        if (lo > base) m &= ~uint64_t(0) << (lo - base);
        if (m) return base + 63 - static_cast<size_t>(std::countl_zero(m));
        hi = base;
    }
    return std::string_view::npos;
}

// The masks of a tag given on its own: blocks are cut from its bytes, the last one copied into
// a zeroed block, so nothing past the tag is read. One block is kept at a time.
class TagSource {
public:
    explicit TagSource(std::string_view bytes) : bytes_(bytes) {}
    const Masks& block(size_t b) {
        if (b != held_) {
            const size_t at = b * kBlock;
            if (at + kBlock <= bytes_.size()) {
                zbk_blocks::ComputeMasks(bytes_.data() + at, 1, &masks_);
            } else {
                char last[kBlock] = {};
                std::memcpy(last, bytes_.data() + at, bytes_.size() - at);
                zbk_blocks::ComputeMasks(last, 1, &masks_);
            }
            held_ = b;
        }
        return masks_;
    }

private:
    std::string_view bytes_;
    size_t held_ = SIZE_MAX;
    Masks masks_;
};

// An empty-element tag also ends its element, except for the two text-bearing elements, whose
// end comes with their text.
inline bool EndsElement(const char* t, size_t n, bool endTag, std::string_view name) {
    return !endTag && n >= 3 && t[n - 2] == '/' && !zbkIs(name, "kv:t") &&
           !zbkIs(name, "kv:bulletText");
}

inline void CallHandlers(const ZbkTagHandlers* handlers, std::string_view name, bool endTag,
                         bool empty, std::string_view text, const ZbkElement& element) {
    if (!handlers) return;
    if (!endTag) {
        if (handlers->start)
            handlers->start(handlers->context, name, element);
        else if (handlers->onStart)
            handlers->onStart(name, element);
    }
    if (endTag || empty) {
        const std::string_view endText = endTag ? text : std::string_view("");
        if (handlers->end)
            handlers->end(handlers->context, name, endText);
        else if (handlers->onEnd)
            handlers->onEnd(name, endText);
    }
}

// The masks of blocks [first, first + count) held in an array.
class ArraySource {
public:
    ArraySource(const Masks* masks, size_t first) : masks_(masks), first_(first) {}
    const Masks& block(size_t b) const { return masks_[b - first_]; }

private:
    const Masks* masks_;
    size_t first_;
};

// The four masks a tag is split on, for the 64 bytes from a position (bit k for the byte k
// places on); bits past the tag stand for whatever follows it.
struct TagMasks {
    uint64_t eq, quote, space, nameEnd;
};

// The masks of the 64 bytes from p; bits past the last block that reaches bytes [p, p + span)
// are left 0, so no block past them is asked for.
template <class Source>
[[gnu::always_inline]] inline TagMasks MasksFrom(Source& source, size_t p, size_t span) {
    const size_t b = p / kBlock;
    const unsigned shift = p % kBlock;
    TagMasks w;
    {
        // Read before the next block is asked for, which may move the masks held.
        const Masks& lo = source.block(b);
        w = {lo.eq >> shift, lo.quote >> shift, lo.space >> shift, lo.nameEnd >> shift};
    }
    if (shift != 0 && shift + span > kBlock) {
        const Masks& hi = source.block(b + 1);
        const unsigned up = kBlock - shift;
        w.eq |= hi.eq << up;
        w.quote |= hi.quote << up;
        w.space |= hi.space << up;
        w.nameEnd |= hi.nameEnd << up;
    }
    return w;
}

// Splits the tag at t[o, e) (from '<' to '>' inclusive) and hands it to the handlers; positions
// are those of source's bytes.
template <class Source>
int ParseTagAt(Source& source, const char* t, size_t o, size_t e, std::string_view text,
               const ZbkTagHandlers* handlers, ZbkElement& element) {
    const size_t n = e - o;
    if (n < 2) return 1;
    if (t[o + 1] == '?') return 0;
    const bool endTag = t[o + 1] == '/';
    const size_t nameStart = o + (endTag ? 2 : 1);
    const size_t nameEnd = Next<Bit::kNameEnd>(source, nameStart, e);
    const std::string_view name =
        CutText(std::string_view(t + nameStart, nameEnd - nameStart), ZbkElement::kNameSize - 1);

    element.count = 0;
    // At each '=', the name runs back to the last space since the previous value and the value
    // stands in double quotation marks after it (only spaces before it). Anything else leaves
    // the tag unread. The attributes are looked for in the masks of 64 bytes at a time, taken
    // again from where the next one may start once one reaches past them; a part further on is
    // searched block by block.
    const auto add = [&element, t](size_t space, size_t eq, size_t open, size_t close) {
        if (element.count >= ZbkElement::kMaxAttributes) return;
        if (element.attributes.size() <= element.count) element.attributes.emplace_back();
        ZbkAttribute& a = element.attributes[element.count++];
        a.name =
            CutText(std::string_view(t + space + 1, eq - space - 1), ZbkElement::kNameSize - 1);
        a.value =
            CutText(std::string_view(t + open + 1, close - open - 1), ZbkElement::kValueSize - 1);
    };
    size_t pos = o;  // where the next attribute may start
    while (pos < e) {
        const size_t left = e - pos;
        const bool inWindow = left <= kBlock;  // the window reaches the tag's end
        const uint64_t lim = inWindow ? ~uint64_t(0) >> (kBlock - left) : ~uint64_t(0);
        const TagMasks w = MasksFrom(source, pos, left);
        const uint64_t notSpaces = ~w.space & lim;
        const uint64_t quotes = w.quote & lim;
        uint64_t eqs = w.eq & lim;
        uint64_t from = ~uint64_t(0);  // the bits from where the next attribute may start
        size_t start = pos;            // the same as a position
        bool past = false;             // an attribute ended past the window
        while (eqs) {
            const unsigned q = static_cast<unsigned>(std::countr_zero(eqs));
            const uint64_t spaces = w.space & from & ((uint64_t(1) << q) - 1);
            if (!spaces) return 0;
            const size_t space = pos + 63 - static_cast<size_t>(std::countl_zero(spaces));
            // q + 1 may be 64, which leaves no bit.
            const uint64_t after = notSpaces & ((~uint64_t(0) << q) << 1);
            size_t open;
            if (after)
                open = pos + static_cast<size_t>(std::countr_zero(after));
            else
                open = inWindow ? e : Next<Bit::kNotSpace>(source, pos + kBlock, e);
            if (open >= e || t[open] != '"') return 0;
            const size_t r = open + 1 - pos;
            const uint64_t closing = r < kBlock ? quotes & (~uint64_t(0) << r) : 0;
            size_t close;
            if (closing)
                close = pos + static_cast<size_t>(std::countr_zero(closing));
            else
                close =
                    inWindow ? e : Next<Bit::kQuote>(source, std::max(open + 1, pos + kBlock), e);
            if (close == e) return 0;
            add(space, pos + q, open, close);
            if (close + 1 - pos >= kBlock) {
                pos = close + 1;
                past = true;
                break;
            }
            from = (~uint64_t(0) << (close - pos)) << 1;
            start = close + 1;
            eqs &= from;
        }
        if (past) continue;
        if (inWindow) break;
        // No '=' within the window: the next attribute, if any, is searched for past it.
        const size_t begin = start;
        const size_t eq = Next<Bit::kEq>(source, pos + kBlock, e);
        if (eq == e) break;
        const size_t space = LastSpace(source, begin, eq);
        if (space == std::string_view::npos) return 0;
        const size_t open = Next<Bit::kNotSpace>(source, eq + 1, e);
        if (open >= e || t[open] != '"') return 0;
        const size_t close = Next<Bit::kQuote>(source, open + 1, e);
        if (close == e) return 0;
        add(space, eq, open, close);
        pos = close + 1;
    }
    CallHandlers(handlers, name, endTag, EndsElement(t + o, n, endTag, name), text, element);
    return 1;
}

// A tag of at most 64 bytes has no name or value long enough to cut and at most 16 attributes.
constexpr size_t kShortAttributes = kBlock / 4;

// ParseTag for a tag t[0, n) of 2 to 64 bytes, split on its masks alone: each search is a
// shift and a bit count, and every position found lies within the tag. element holds at least
// kShortAttributes entries.
[[gnu::always_inline]] inline int ParseShortTag(const char* t, size_t n, const TagMasks& m,
                                                std::string_view text,
                                                const ZbkTagHandlers* handlers,
                                                ZbkElement& element) {
    if (t[1] == '?') return 0;
    const bool endTag = t[1] == '/';
    const unsigned nameStart = endTag ? 2 : 1;
    // The closing '>' ends a name too, so the search stops within the tag.
    const unsigned nameEnd =
        nameStart + static_cast<unsigned>(std::countr_zero(m.nameEnd >> nameStart));
    const std::string_view name(t + nameStart, nameEnd - nameStart);

    const uint64_t inTag = ~uint64_t(0) >> (kBlock - n);
    const uint64_t spaces = m.space & inTag;
    const uint64_t notSpaces = ~m.space & inTag;
    // No '=' or '"' can be the closing '>', so each position below is at most n - 2 and the
    // shifts by one past it stay under 64.
    uint64_t eqs = m.eq & inTag;
    const uint64_t quotes = m.quote & inTag;
    size_t count = 0;
    ZbkAttribute* const out = element.attributes.data();
    uint64_t from = ~uint64_t(0);  // the bits at or after the end of the previous value
    while (eqs) {
        const unsigned eq = static_cast<unsigned>(std::countr_zero(eqs));
        const uint64_t before = spaces & from & ((uint64_t(1) << eq) - 1);
        if (!before) return 0;
        const unsigned space = 63 - static_cast<unsigned>(std::countl_zero(before));
        const uint64_t after = notSpaces & (~uint64_t(1) << eq);
        if (!after) return 0;
        const unsigned open = static_cast<unsigned>(std::countr_zero(after));
        if (t[open] != '"') return 0;
        const uint64_t past = quotes & (~uint64_t(1) << open);
        if (!past) return 0;
        const unsigned close = static_cast<unsigned>(std::countr_zero(past));
        out[count].name = std::string_view(t + space + 1, eq - space - 1);
        out[count].value = std::string_view(t + open + 1, close - open - 1);
        ++count;
        from = ~uint64_t(1) << close;
        eqs &= from;
    }
    element.count = count;
    CallHandlers(handlers, name, endTag, EndsElement(t, n, endTag, name), text, element);
    return 1;
}

// The bytes read so far and not yet consumed. 64 zero bytes always follow them, so a block may
// be read whole past the end (zero is none of the bytes the masks mark).
class ScanWindow {
public:
    const char* data() const { return buf_.get(); }
    size_t size() const { return size_; }

    // Room for n more bytes after the held ones; returns where they go.
    char* reserveTail(size_t n) {
        if (cap_ - size_ < n) {
            const size_t cap = std::max(cap_ * 2, size_ + n);
            std::unique_ptr<char[]> buf(new char[cap + kBlock]);
            if (size_) std::memcpy(buf.get(), buf_.get(), size_);
            buf_ = std::move(buf);
            cap_ = cap;
            std::memset(buf_.get() + size_, 0, kBlock);
        }
        return buf_.get() + size_;
    }

    // The n bytes written after the held ones are held too.
    void commit(size_t n) {
        size_ += n;
        std::memset(buf_.get() + size_, 0, kBlock);
    }

    // Drops the first n bytes, n a whole number of blocks.
    void dropFront(size_t n) {
        std::memmove(buf_.get(), buf_.get() + n, size_ - n);
        size_ -= n;
        std::memset(buf_.get() + size_, 0, kBlock);
    }

private:
    std::unique_ptr<char[]> buf_;
    size_t size_ = 0;
    size_t cap_ = 0;
};

// Drops NUL bytes and the CR of each CR LF from p[0, n) in place and returns the bytes kept. A
// CR ending the bytes is not kept: pendingCR tells the caller it waits for the next bytes.
size_t FilterInPlace(char* p, size_t n, bool& pendingCR) {
    size_t r = zbk_blocks::FindCrOrNul(p, n);
    size_t w = r;
    while (r < n) {
        // p[r] is a CR or a NUL.
        if (p[r] == '\r') {
            if (r + 1 == n) {
                pendingCR = true;
                break;
            }
            if (p[r + 1] != '\n') p[w++] = '\r';
        }
        ++r;
        const size_t stop = r + zbk_blocks::FindCrOrNul(p + r, n - r);
        std::memmove(p + w, p + r, stop - r);
        w += stop - r;
        r = stop;
    }
    return w;
}

constexpr size_t kNone = SIZE_MAX;
// Blocks whose masks are computed at once, walking forward.
constexpr size_t kBatch = 16;

// A tag found in the window, from its '<' to its '>'.
struct TagSpan {
    size_t open, close;
};

}  // namespace

int parseZbkTag(std::string_view text, std::string_view tag, const ZbkTagHandlers* handlers,
                ZbkElement& element) {
    TagSource source(tag);
    return ParseTagAt(source, tag.data(), 0, tag.size(), text, handlers, element);
}

int ZbkTagScanner::scanZbkTags() {
    return scan(nullptr);
}

int ZbkTagScanner::scanZbkTagsFiltered(const std::vector<std::string_view>& prefixes) {
    return scan(&prefixes);
}

int ZbkTagScanner::scan(const std::vector<std::string_view>* prefixes) {
    if (!file_) return kNoFile;
    if (element_.attributes.size() < kShortAttributes) element_.attributes.resize(kShortAttributes);
    ScanWindow window;
    size_t begin = 0;     // the first byte after the last tag
    size_t search = 0;    // where the search for the current '<' or '>' goes on
    size_t open = kNone;  // the current tag's '<'
    size_t total = 0;
    bool pendingCR = false;
    bool atEnd = false;
    // masks[1 + k] holds block first + k of the batch walked and masks[0] the block before, so
    // the blocks a tag spans lie side by side.
    Masks masks[kBatch + 1];
    Masks spill[kBatch];
    // The tags closed in a batch, at most one per two bytes.
    TagSpan spans[kBatch * kBlock / 2];
    while (true) {
        const char* const d = window.data();
        const size_t size = window.size();
        const size_t blocks = (size + kBlock - 1) / kBlock;
        // A tag may start in the block before the walk's first.
        if (search >= kBlock && search / kBlock < blocks)
            zbk_blocks::ComputeMasks(d + (search / kBlock - 1) * kBlock, 1, masks);
        for (size_t first = search / kBlock; first < blocks;) {
            const size_t count = std::min(kBatch, blocks - first);
            zbk_blocks::ComputeMasks(d + first * kBlock, count, masks + 1);
            // Pair each block's '<' and '>' bits: a '<' opens a tag when none is open, the
            // first '>' after it closes it.
            size_t found = 0;
            for (size_t k = 0; k < count; ++k) {
                const size_t base = (first + k) * kBlock;
                uint64_t lt = masks[1 + k].lt;
                uint64_t gt = masks[1 + k].gt;
                if (search > base) {
                    // search lies in this first block.
                    lt &= ~uint64_t(0) << (search - base);
                    gt &= ~uint64_t(0) << (search - base);
                }
                while (true) {
                    if (open == kNone) {
                        if (!lt) break;
                        const unsigned at = static_cast<unsigned>(std::countr_zero(lt));
                        open = base + at;
                        gt &= ~uint64_t(0) << at;
                    }
                    if (!gt) break;
                    const unsigned at = static_cast<unsigned>(std::countr_zero(gt));
                    spans[found++] = {open, base + at};
                    open = kNone;
                    const uint64_t rest = (~uint64_t(0) << at) << 1;
                    lt &= rest;
                    gt &= rest;
                }
            }
            search = (first + count) * kBlock;
            for (size_t s = 0; s < found; ++s) {
                const size_t o = spans[s].open;
                const size_t close = spans[s].close;
                const size_t n = close + 1 - o;
                const std::string_view tag(d + o, n);
                const size_t text = begin;
                begin = close + 1;
                if (prefixes &&
                    std::none_of(prefixes->begin(), prefixes->end(),
                                 [tag](std::string_view p) { return tag.starts_with(p); }))
                    continue;
                const std::string_view captured = !prefixes && IsTextEnd(tag)
                                                      ? std::string_view(d + text, o - text)
                                                      : std::string_view();
                const size_t from = o / kBlock;
                int parsed;
                if (n <= kBlock) {
                    // At most two blocks, side by side from the one the tag starts in.
                    const Masks* lo = masks + (from + 1 - first);
                    const unsigned shift = o % kBlock;
                    TagMasks tm = {lo->eq >> shift, lo->quote >> shift, lo->space >> shift,
                                   lo->nameEnd >> shift};
                    if (shift + n > kBlock) {
                        const Masks* hi = lo + 1;
                        const unsigned up = kBlock - shift;
                        tm.eq |= hi->eq << up;
                        tm.quote |= hi->quote << up;
                        tm.space |= hi->space << up;
                        tm.nameEnd |= hi->nameEnd << up;
                    }
                    parsed = ParseShortTag(d + o, n, tm, captured, handlers_, element_);
                } else if (from + 1 >= first) {
                    // A longer tag is split on the masks of the blocks it spans.
                    ArraySource source(masks, first - 1);
                    parsed = ParseTagAt(source, d, o, close + 1, captured, handlers_, element_);
                } else if (close / kBlock + 1 - from <= kBatch) {
                    zbk_blocks::ComputeMasks(d + from * kBlock, close / kBlock + 1 - from, spill);
                    ArraySource source(spill, from);
                    parsed = ParseTagAt(source, d, o, close + 1, captured, handlers_, element_);
                } else {
                    parsed = parseZbkTag(captured, tag, handlers_, element_);
                }
                if (parsed < 0) return kStopped;
            }
            // The last block becomes the one before the next batch.
            masks[0] = masks[count];
            first += count;
        }
        search = size;
        if (atEnd) return kEnd;  // a '<' without its '>' is dropped
        // Drop what is consumed once it is at least half the window, so each byte moves a
        // bounded number of times; whole blocks go, so a block's bytes keep their places in it.
        const size_t drop = begin / kBlock * kBlock;
        if (drop > 0 && begin >= size / 2) {
            window.dropFront(drop);
            begin -= drop;
            search -= drop;
            if (open != kNone) open -= drop;
        }
        // A CR held back from the last read goes before the new bytes, to be filtered with them.
        char* at = window.reserveTail(kReadSize + 1);
        const size_t held = pendingCR ? 1 : 0;
        if (pendingCR) at[0] = '\r';
        pendingCR = false;
        const size_t n = std::fread(at + held, 1, kReadSize, file_);
        if (n == 0) {
            window.commit(held);
            atEnd = true;
            continue;
        }
        total += n;
        if (total > kMaxPartBytes) return kTooLarge;
        window.commit(FilterInPlace(at, held + n, pendingCR));
    }
}

int scanZbkFile(const std::string& path, const ZbkTagHandlers& handlers,
                const std::vector<std::string_view>* prefixes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ZbkTagScanner::kNoFile;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) > ZbkTagScanner::kMaxPartBytes) {
        ::close(fd);
        return ZbkTagScanner::kNoFile;
    }
    std::FILE* file = ::fdopen(fd, "r");
    if (!file) {
        ::close(fd);
        return ZbkTagScanner::kNoFile;
    }
    ZbkTagScanner scanner(&handlers, file);
    const int result = prefixes ? scanner.scanZbkTagsFiltered(*prefixes) : scanner.scanZbkTags();
    std::fclose(file);
    return result;
}

}  // namespace ZbkConvert
