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
enum class Bit { kLt, kGt, kEq, kQuote, kNotSpace, kNameEnd };

template <Bit B, class BlockMasks>
[[gnu::always_inline]] inline uint64_t Pick(const BlockMasks& m) {
    if constexpr (B == Bit::kLt) return m.lt;
    if constexpr (B == Bit::kGt) return m.gt;
    if constexpr (B == Bit::kEq) return m.eq;
    if constexpr (B == Bit::kQuote) return m.quote;
    if constexpr (B == Bit::kNotSpace) return ~m.space;
    if constexpr (B == Bit::kNameEnd) return m.nameEnd;
}

// The first byte in [i, limit) with bit B, or limit. Source gives the masks of block b of its
// bytes, block b covering [64 b, 64 b + 64).
template <Bit B, class Source>
[[gnu::always_inline]] inline size_t Next(Source& source, size_t i, size_t limit) {
    if constexpr (Source::kOneBlock) {
        // limit is at most 64: one mask, no block to find, and no branch on what it holds (an
        // empty mask counts 64 zeros, past any limit).
        if (i >= limit) return limit;
        const uint64_t m = Pick<B>(source.block(0)) >> i;
        return std::min(i + static_cast<size_t>(std::countr_zero(m)), limit);
    }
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
    static constexpr bool kOneBlock = false;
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

// The masks a tag is split on, for the 64 bytes from its '<', joined from the two blocks they
// straddle: a tag that fits is split on these alone, with no block looked up per search. Bits
// past the tag stand for the bytes after it; the searches stop at the tag's end.
class ShortTagSource {
public:
    static constexpr bool kOneBlock = true;
    struct TagMasks {
        uint64_t eq, quote, space, nameEnd;
    };

    template <class Window>
    ShortTagSource(Window& window, size_t at, size_t n) {
        const size_t b = at / kBlock;
        const unsigned shift = at % kBlock;
        {
            // Read before the next block is found, which may move the masks held.
            const Masks& low = window.block(b);
            masks_ = {low.eq >> shift, low.quote >> shift, low.space >> shift,
                      low.nameEnd >> shift};
        }
        // The next block only when the tag reaches it: it may lie past the window's bytes.
        if (shift + n > kBlock) {
            const Masks& high = window.block(b + 1);
            const unsigned up = kBlock - shift;
            masks_.eq |= high.eq << up;
            masks_.quote |= high.quote << up;
            masks_.space |= high.space << up;
            masks_.nameEnd |= high.nameEnd << up;
        }
    }
    const TagMasks& block(size_t) const { return masks_; }

private:
    TagMasks masks_;
};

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
    // the tag unread.
    size_t pos = o;
    while (pos < e) {
        const size_t eq = Next<Bit::kEq>(source, pos, e);
        if (eq == e) break;
        const size_t space = LastSpace(source, pos, eq);
        if (space == std::string_view::npos) return 0;
        const size_t open = Next<Bit::kNotSpace>(source, eq + 1, e);
        if (open >= e || t[open] != '"') return 0;
        const size_t close = Next<Bit::kQuote>(source, open + 1, e);
        if (close == e) return 0;
        if (element.count < ZbkElement::kMaxAttributes) {
            if (element.attributes.size() <= element.count) element.attributes.emplace_back();
            ZbkAttribute& a = element.attributes[element.count++];
            a.name =
                CutText(std::string_view(t + space + 1, eq - space - 1), ZbkElement::kNameSize - 1);
            a.value = CutText(std::string_view(t + open + 1, close - open - 1),
                              ZbkElement::kValueSize - 1);
        }
        pos = close + 1;
    }
    // An empty-element tag also ends its element, except for the two text-bearing elements,
    // whose end comes with their text.
    const bool empty = !endTag && n >= 3 && t[e - 2] == '/' && !zbkIs(name, "kv:t") &&
                       !zbkIs(name, "kv:bulletText");
    if (!handlers) return 1;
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
    return 1;
}

// The bytes read so far and not yet consumed, with the masks of the blocks last walked. Blocks
// are counted from the window's start; 64 zero bytes always follow the bytes, so a block may be
// read whole past the end (zero is none of the bytes the masks mark). The masks are kept in a
// small ring, block b in slot b % kRing: they stay in the fastest cache, and a block pushed out
// is computed again if it is asked for again.
class ScanWindow {
public:
    static constexpr bool kOneBlock = false;

    ScanWindow() { std::fill(std::begin(held_), std::end(held_), kNone); }

    const char* data() const { return buf_.get(); }
    size_t size() const { return size_; }

    const Masks& block(size_t b) {
        const size_t slot = b % kRing;
        if (held_[slot] == b) [[likely]]
            return ring_[slot];
        fill(b);
        return ring_[slot];
    }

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
        // The masks of a last block that was short are out of date.
        if (size_ % kBlock != 0) {
            const size_t last = size_ / kBlock;
            if (held_[last % kRing] == last) held_[last % kRing] = kNone;
        }
        size_ += n;
        std::memset(buf_.get() + size_, 0, kBlock);
    }

    // Drops the first n bytes, n a whole number of blocks.
    void dropFront(size_t n) {
        std::memmove(buf_.get(), buf_.get() + n, size_ - n);
        size_ -= n;
        std::memset(buf_.get() + size_, 0, kBlock);
        // Every block has a new number.
        std::fill(std::begin(held_), std::end(held_), kNone);
    }

private:
    static constexpr size_t kRing = 64;
    static constexpr size_t kBatch = 16;  // blocks computed at once, walking forward
    static constexpr size_t kNone = SIZE_MAX;

    // Computes block b and, walking forward, the few after it; a walk backward (the block
    // after b is held) computes b alone.
    void fill(size_t b) {
        const size_t blocks = (size_ + kBlock - 1) / kBlock;
        size_t count = std::min(kBatch, blocks > b ? blocks - b : 1);
        if (held_[(b + 1) % kRing] == b + 1) count = 1;
        const size_t slot = b % kRing;
        const size_t first = std::min(count, kRing - slot);
        zbk_blocks::ComputeMasks(buf_.get() + b * kBlock, first, ring_ + slot);
        if (count > first)
            zbk_blocks::ComputeMasks(buf_.get() + (b + first) * kBlock, count - first, ring_);
        for (size_t k = 0; k < count; ++k) held_[(b + k) % kRing] = b + k;
    }

    std::unique_ptr<char[]> buf_;
    size_t size_ = 0;
    size_t cap_ = 0;
    Masks ring_[kRing];
    size_t held_[kRing];  // the block each slot holds, or kNone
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
    ScanWindow window;
    size_t begin = 0;                 // the first byte after the last tag
    size_t search = 0;                // where the search for the current '<' or '>' goes on
    size_t open = std::string::npos;  // the current tag's '<'
    size_t total = 0;
    bool pendingCR = false;
    bool atEnd = false;
    while (true) {
        const size_t size = window.size();
        if (open == std::string::npos) {
            const size_t lt = Next<Bit::kLt>(window, search, size);
            if (lt < size) {
                open = lt;
                search = open + 1;
            } else {
                search = size;
            }
        }
        if (open != std::string::npos) {
            const size_t close = Next<Bit::kGt>(window, search, size);
            if (close < size) {
                const std::string_view tag(window.data() + open, close - open + 1);
                bool pass = true;
                if (prefixes) {
                    pass = std::any_of(prefixes->begin(), prefixes->end(),
                                       [tag](std::string_view p) { return tag.starts_with(p); });
                }
                if (pass) {
                    const std::string_view text =
                        !prefixes && IsTextEnd(tag)
                            ? std::string_view(window.data() + begin, open - begin)
                            : std::string_view();
                    const size_t n = close + 1 - open;
                    int parsed;
                    if (n <= kBlock) {
                        ShortTagSource source(window, open, n);
                        parsed = ParseTagAt(source, window.data() + open, 0, n, text, handlers_,
                                            element_);
                    } else {
                        parsed = ParseTagAt(window, window.data(), open, close + 1, text, handlers_,
                                            element_);
                    }
                    if (parsed < 0) return kStopped;
                }
                begin = close + 1;
                search = begin;
                open = std::string::npos;
                continue;
            }
            search = size;
        }
        if (atEnd) return kEnd;  // a '<' without its '>' is dropped
        // Drop what is consumed once it is at least half the window, so each byte moves a
        // bounded number of times; whole blocks go, so a block's bytes keep their places in it.
        const size_t drop = begin / kBlock * kBlock;
        if (drop > 0 && begin >= size / 2) {
            window.dropFront(drop);
            begin -= drop;
            search -= drop;
            if (open != std::string::npos) open -= drop;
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
