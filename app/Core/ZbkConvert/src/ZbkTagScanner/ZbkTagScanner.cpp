#include "ZbkTagScanner/ZbkTagScanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

#include "ZbkTagScanner/ZbkBlocks_p.h"
#include "ZbkTagScanner/ZbkBytes_p.h"
#include "ZbkTagScanner/ZbkName_p.h"
#include "ZbkTagScanner/ZbkScan_p.h"

namespace ZbkConvert {

namespace {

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
    int number = 0;
    if (zbkShortNumber(value, &number)) return number;  // most values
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
using zbk_scan::TagMasks;

// Which bits a search walks.
enum class Bit { kEq, kQuote, kNotSpace };

template <Bit B>
[[gnu::always_inline]] inline uint64_t Pick(const Masks& m) {
    if constexpr (B == Bit::kEq) return m.eq;
    if constexpr (B == Bit::kQuote) return m.quote;
    if constexpr (B == Bit::kNotSpace) return ~m.space;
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

// The masks of blocks held in rows (see zbk_blocks::ComputeMaskRows): word k of each row holds
// block first + k.
class RowSource {
public:
    RowSource(const uint64_t* rows, size_t stride, size_t first)
        : rows_(rows), stride_(stride), first_(first) {}
    Masks block(size_t b) const {
        const uint64_t* const w = rows_ + (b - first_);
        Masks m;
        m.lt = w[zbk_blocks::kLtRow * stride_];
        m.gt = w[zbk_blocks::kGtRow * stride_];
        m.eq = w[zbk_blocks::kEqRow * stride_];
        m.quote = w[zbk_blocks::kQuoteRow * stride_];
        m.space = w[zbk_blocks::kSpaceRow * stride_];
        m.nameEnd = w[zbk_blocks::kNameEndRow * stride_];
        return m;
    }

private:
    const uint64_t* rows_;
    size_t stride_;
    size_t first_;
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
        w = {lo.eq >> shift, lo.quote >> shift, lo.space >> shift};
    }
    if (shift != 0 && shift + span > kBlock) {
        const Masks& hi = source.block(b + 1);
        const unsigned up = kBlock - shift;
        w.eq |= hi.eq << up;
        w.quote |= hi.quote << up;
        w.space |= hi.space << up;
    }
    return w;
}

// The attributes of the tag ending at t[e - 1] (its '>'), from t[o] on: the tag's first byte,
// or the byte after a value, the element.count attributes before it already found; positions
// are those of source's bytes. False when they cannot be read.
// Adds the attribute whose name follows t[space] up to the '=' at t[eq] and whose value stands
// between the quotation marks at t[open] and t[close], cut to the fields' sizes; past the
// 384th it is dropped.
void AddAttribute(ZbkElement& element, const char* t, size_t space, size_t eq, size_t open,
                  size_t close) {
    if (element.count >= ZbkElement::kMaxAttributes) return;
    if (element.attributes.size() <= element.count) element.attributes.emplace_back();
    ZbkAttribute& a = element.attributes[element.count++];
    a.name = CutText(std::string_view(t + space + 1, eq - space - 1), ZbkElement::kNameSize - 1);
    a.value = CutText(std::string_view(t + open + 1, close - open - 1), ZbkElement::kValueSize - 1);
}

// The next attribute of the tag ending at t[e - 1] from t[from] on (the tag's first byte or
// the byte after a value), searched block by block and added to element. Returns the offset
// after its value, e when no '=' follows, or zbk_scan::kUnreadable.
template <class Source>
size_t SplitNextAttribute(Source& source, const char* t, size_t from, size_t e,
                          ZbkElement& element) {
    const size_t eq = Next<Bit::kEq>(source, from, e);
    if (eq == e) return e;
    const size_t space = LastSpace(source, from, eq);
    if (space == std::string_view::npos) return zbk_scan::kUnreadable;
    const size_t open = Next<Bit::kNotSpace>(source, eq + 1, e);
    if (open >= e || t[open] != '"') return zbk_scan::kUnreadable;
    const size_t close = Next<Bit::kQuote>(source, open + 1, e);
    if (close == e) return zbk_scan::kUnreadable;
    AddAttribute(element, t, space, eq, open, close);
    return close + 1;
}

template <class Source>
bool SplitAttributes(Source& source, const char* t, size_t o, size_t e, ZbkElement& element) {
    // At each '=', the name runs back to the last space since the previous value and the value
    // stands in double quotation marks after it (only spaces before it). Anything else leaves
    // the tag unread. The attributes are looked for in the masks of 64 bytes at a time, taken
    // again from where the next one may start once one reaches past them; a part further on is
    // searched block by block.
    const auto add = [&element, t](size_t space, size_t eq, size_t open, size_t close) {
        AddAttribute(element, t, space, eq, open, close);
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
            if (!spaces) return false;
            const size_t space = pos + 63 - static_cast<size_t>(std::countl_zero(spaces));
            // q + 1 may be 64, which leaves no bit.
            const uint64_t after = notSpaces & ((~uint64_t(0) << q) << 1);
            size_t open;
            if (after)
                open = pos + static_cast<size_t>(std::countr_zero(after));
            else
                open = inWindow ? e : Next<Bit::kNotSpace>(source, pos + kBlock, e);
            if (open >= e || t[open] != '"') return false;
            const size_t r = open + 1 - pos;
            const uint64_t closing = r < kBlock ? quotes & (~uint64_t(0) << r) : 0;
            size_t close;
            if (closing)
                close = pos + static_cast<size_t>(std::countr_zero(closing));
            else
                close =
                    inWindow ? e : Next<Bit::kQuote>(source, std::max(open + 1, pos + kBlock), e);
            if (close == e) return false;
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
        if (space == std::string_view::npos) return false;
        const size_t open = Next<Bit::kNotSpace>(source, eq + 1, e);
        if (open >= e || t[open] != '"') return false;
        const size_t close = Next<Bit::kQuote>(source, open + 1, e);
        if (close == e) return false;
        add(space, eq, open, close);
        pos = close + 1;
    }
    return true;
}

// The generic handlers, called through their function pointers or wrappers.
struct FunctionHandlers {
    static constexpr std::array<std::string_view, 0> kNames{};
    static constexpr bool kSkipsOthers = false;
    static constexpr bool readsEnd(unsigned) { return true; }
    const ZbkTagHandlers* handlers;

    void start(unsigned, std::string_view name, const ZbkElement& element) {
        if (!handlers) return;
        if (handlers->start)
            handlers->start(handlers->context, name, element);
        else if (handlers->onStart)
            handlers->onStart(name, element);
    }
    void end(unsigned, std::string_view name, std::string_view text) {
        if (!handlers) return;
        if (handlers->end)
            handlers->end(handlers->context, name, text);
        else if (handlers->onEnd)
            handlers->onEnd(name, text);
    }
};

}  // namespace

namespace zbk_scan {
char* ScanWindow::reserveTail(size_t n) {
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

void ScanWindow::commit(size_t n) {
    size_ += n;
    std::memset(buf_.get() + size_, 0, kBlock);
}

void ScanWindow::dropFront(size_t n) {
    std::memmove(buf_.get(), buf_.get() + n, size_ - n);
    size_ -= n;
    std::memset(buf_.get() + size_, 0, kBlock);
}

ZBK_SCAN_HOT size_t FilterInPlace(char* p, size_t n, bool& pendingCR) {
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

int OpenPart(const std::string& path, size_t* bytes) {
    return OpenPartAt(AT_FDCWD, path.c_str(), bytes);
}

int OpenPartAt(int folderFd, const char* name, size_t* bytes) {
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<uint64_t>(st.st_size) > ZbkTagScanner::kMaxPartBytes) {
        ::close(fd);
        return -1;
    }
    *bytes = static_cast<size_t>(st.st_size);
    return fd;
}

size_t DescriptorReader::read(char* p, size_t n) {
    if (done) return 0;
    while (true) {
        const ssize_t r = ::read(fd, p, n);
        if (r >= 0) {
            const size_t k = static_cast<size_t>(r);
            got += k;
            done = k == 0 || (k < n && got == expected);
            return k;
        }
        if (errno != EINTR) {
            done = true;
            return 0;
        }
    }
}

std::string_view LongTagName(const char* t, size_t n) {
    const size_t nameStart = t[1] == '/' ? 2 : 1;
    const size_t length = zbk_bytes::FindAny(t + nameStart, n - nameStart, ' ', '>', '?');
    return CutText(std::string_view(t + nameStart, length), ZbkElement::kNameSize - 1);
}

ZBK_SCAN_HOT bool SplitLongTagInRows(const uint64_t* rows, size_t stride, size_t first,
                                     const char* d, size_t o, size_t e, ZbkElement& element) {
    RowSource source(rows, stride, first);
    const auto window = [rows, stride, first](size_t p, zbk_blocks::Row r) {
        return NearBits(rows + r * stride, p - first * kBlock);
    };
    // The most attributes a window holds (each has a space, a '=' and two '"').
    constexpr size_t kWindowAttributes = kBlock / 4;
    const auto roomOf = [&element] {
        const size_t room = std::min(element.attributes.size(), ZbkElement::kMaxAttributes);
        return room < kWindowAttributes ? 0 : room - kWindowAttributes + 1;
    };
    size_t room = roomOf();  // windows may start while fewer attributes are found
    size_t pos = o;          // where the window starts
    size_t count = 0;
    while (count < room) {
        const size_t left = e - pos;
        const bool last = left <= kNearBits;
        const uint64_t lim = ~uint64_t(0) >> (kBlock - (last ? left : kNearBits));
        const uint64_t eqs = window(pos, zbk_blocks::kEqRow) & lim;
        if (last && !eqs) {
            // The tag's end, most often just after a value.
            element.count = count;
            return true;
        }
        const TagMasks w = {eqs, window(pos, zbk_blocks::kQuoteRow) & lim,
                            window(pos, zbk_blocks::kSpaceRow) & lim};
        OpenValue opened;
        const size_t next =
            SplitWindow(d + pos, w, lim, last, element.attributes.data(), &count, &opened);
        if (next == kUnreadable) return false;
        if (last) {
            element.count = count;
            return true;
        }
        if (opened.open != 0) {
            // A value opened in the window closes past it: its closing mark is searched for on
            // the row, a window at a time, and the next window starts after it.
            const size_t open = pos + opened.open;
            size_t close = e;
            for (size_t at = open + 1; at < e; at += kNearBits) {
                const size_t span = std::min(e - at, kNearBits);
                const uint64_t quotes =
                    window(at, zbk_blocks::kQuoteRow) & (~uint64_t(0) >> (kBlock - span));
                if (quotes) {
                    close = at + static_cast<size_t>(std::countr_zero(quotes));
                    break;
                }
            }
            if (close == e) return false;
            // The record has room (count < room); the name lies within the window, only the
            // value may need cutting.
            ZbkAttribute& a = element.attributes[count++];
            a.name = std::string_view(d + pos + opened.space + 1, opened.eq - opened.space - 1);
            a.value = CutText(std::string_view(d + open + 1, close - open - 1),
                              ZbkElement::kValueSize - 1);
            pos = close + 1;
            continue;
        }
        if (next > 0) {
            pos += next;
            continue;
        }
        // No attribute ended in the window: the next one reaches past it.
        element.count = count;
        const size_t after = SplitNextAttribute(source, d, pos, e, element);
        if (after == kUnreadable) return false;
        if (after == e) return true;  // no '=' further on
        count = element.count;
        room = roomOf();
        pos = after;
    }
    // The rest block by block, the record growing as it needs.
    element.count = count;
    return SplitAttributes(source, d, pos, e, element);
}

bool SplitTagAlone(std::string_view tag, ZbkElement& element) {
    TagSource source(tag);
    element.count = 0;
    return SplitAttributes(source, tag.data(), 0, tag.size(), element);
}

}  // namespace zbk_scan

int parseZbkTag(std::string_view text, std::string_view tag, const ZbkTagHandlers* handlers,
                ZbkElement& element) {
    const size_t n = tag.size();
    if (n < 2) return 1;
    const char* const t = tag.data();
    if (t[1] == '?') return 0;
    const bool endTag = t[1] == '/';
    const size_t nameStart = endTag ? 2 : 1;
    const size_t length = zbk_bytes::FindAny(t + nameStart, n - nameStart, ' ', '>', '?');
    const std::string_view name =
        CutText(std::string_view(t + nameStart, length), ZbkElement::kNameSize - 1);
    if (!zbk_scan::SplitTagAlone(tag, element)) return 0;
    FunctionHandlers h{handlers};
    zbk_scan::Dispatch(h, 0, t, n, endTag, name, text, element);
    return 1;
}

int ZbkTagScanner::scanZbkTags() {
    return scan(nullptr);
}

int ZbkTagScanner::scanZbkTagsFiltered(const std::vector<std::string_view>& prefixes) {
    return scan(&prefixes);
}

int ZbkTagScanner::scan(const std::vector<std::string_view>* prefixes) {
    if (!file_) return kNoFile;
    FunctionHandlers h{handlers_};
    return zbk_scan::Scan(zbk_scan::StreamReader{file_}, h, prefixes, element_);
}

int scanZbkFile(const std::string& path, const ZbkTagHandlers& handlers,
                const std::vector<std::string_view>* prefixes) {
    FunctionHandlers h{&handlers};
    return zbk_scan::ScanFile(path, h, prefixes);
}

}  // namespace ZbkConvert
