#include "ZbkTagScanner/ZbkTagScanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include "ZbkTagScanner/ZbkBytes_p.h"
#include "ZbkTagScanner/ZbkName_p.h"

namespace ZbkConvert {

namespace {

constexpr size_t kReadSize = 64 * 1024;

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Appends bytes of the file with CR LF read as LF and NUL bytes dropped; a CR at the end of a
// read waits in pendingCR for the next one. The next CR and the next NUL are each searched for
// once and kept until passed, so a read full of CR LF is still looked at a bounded number of
// times per byte.
void AppendFiltered(std::string& out, const char* p, size_t n, bool& pendingCR) {
    if (pendingCR && n > 0) {
        if (p[0] != '\n') out.push_back('\r');
        pendingCR = false;
    }
    const auto next = [p, n](size_t from, char c) {
        const void* at = std::memchr(p + from, c, n - from);
        return at ? static_cast<size_t>(static_cast<const char*>(at) - p) : n;
    };
    size_t cr = next(0, '\r');
    size_t nul = next(0, '\0');
    size_t i = 0;
    while (i < n) {
        if (cr < i) cr = next(i, '\r');
        if (nul < i) nul = next(i, '\0');
        const size_t stop = std::min(cr, nul);
        out.append(p + i, stop - i);
        if (stop == n) break;
        if (p[stop] == '\r') {
            if (stop + 1 == n)
                pendingCR = true;
            else if (p[stop + 1] != '\n')
                out.push_back('\r');
        }
        i = stop + 1;
    }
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

int parseZbkTag(std::string_view text, std::string_view tag, const ZbkTagHandlers* handlers,
                ZbkElement& element) {
    const char* const t = tag.data();
    const size_t n = tag.size();
    if (n < 2) return 1;
    if (t[1] == '?') return 0;
    const bool endTag = t[1] == '/';
    const size_t nameStart = endTag ? 2 : 1;
    const size_t nameEnd =
        nameStart + zbk_bytes::FindAny(t + nameStart, n - nameStart, ' ', '>', '?');
    const std::string_view name =
        CutText(std::string_view(t + nameStart, nameEnd - nameStart), ZbkElement::kNameSize - 1);

    element.count = 0;
    // At each '=', the name runs back to the last space since the previous value and the value
    // stands in double quotation marks after it.
    size_t pos = 0;
    while (pos < n) {
        const size_t eq = pos + zbk_bytes::Find(t + pos, n - pos, '=');
        if (eq == n) break;
        // A name follows a space after the previous value; a value stands in double quotation
        // marks (only spaces before it). Anything else leaves the tag unread.
        const size_t lastSpace = zbk_bytes::FindLast(t + pos, eq - pos, ' ');
        if (lastSpace == eq - pos) return 0;
        const size_t space = pos + lastSpace;
        size_t open = eq + 1;
        while (open < n && t[open] == ' ') ++open;
        if (open >= n || t[open] != '"') return 0;
        const size_t close = open + 1 + zbk_bytes::Find(t + open + 1, n - open - 1, '"');
        if (close == n) return 0;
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
    const bool empty = !endTag && n >= 3 && t[n - 2] == '/' && !zbkIs(name, "kv:t") &&
                       !zbkIs(name, "kv:bulletText");
    if (!handlers) return 1;
    if (!endTag && handlers->onStart) handlers->onStart(name, element);
    if ((endTag || empty) && handlers->onEnd) handlers->onEnd(name, endTag ? text : "");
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
    std::string window;
    std::unique_ptr<char[]> chunk(new char[kReadSize]);
    size_t begin = 0;                 // the first byte after the last tag
    size_t search = 0;                // where the search for the current '<' or '>' goes on
    size_t open = std::string::npos;  // the current tag's '<'
    size_t total = 0;
    bool pendingCR = false;
    bool atEnd = false;
    while (true) {
        if (open == std::string::npos) {
            const size_t lt =
                search + zbk_bytes::Find(window.data() + search, window.size() - search, '<');
            if (lt < window.size()) {
                open = lt;
                search = open + 1;
            } else {
                search = window.size();
            }
        }
        if (open != std::string::npos) {
            const size_t close =
                search + zbk_bytes::Find(window.data() + search, window.size() - search, '>');
            if (close < window.size()) {
                const std::string_view all(window);
                const std::string_view tag = all.substr(open, close - open + 1);
                bool pass = true;
                if (prefixes) {
                    pass = std::any_of(prefixes->begin(), prefixes->end(),
                                       [tag](std::string_view p) { return tag.starts_with(p); });
                }
                if (pass) {
                    const std::string_view text = !prefixes && IsTextEnd(tag)
                                                      ? all.substr(begin, open - begin)
                                                      : std::string_view();
                    if (parseZbkTag(text, tag, handlers_, element_) < 0) return kStopped;
                }
                begin = close + 1;
                search = begin;
                open = std::string::npos;
                continue;
            }
            search = window.size();
        }
        if (atEnd) return kEnd;  // a '<' without its '>' is dropped
        // Drop what is consumed once it is at least half the window, so each byte moves a
        // bounded number of times.
        if (begin > 0 && begin >= window.size() / 2) {
            window.erase(0, begin);
            search -= begin;
            if (open != std::string::npos) open -= begin;
            begin = 0;
        }
        const size_t n = std::fread(chunk.get(), 1, kReadSize, file_);
        if (n == 0) {
            if (pendingCR) window.push_back('\r');
            pendingCR = false;
            atEnd = true;
            continue;
        }
        total += n;
        if (total > kMaxPartBytes) return kTooLarge;
        AppendFiltered(window, chunk.get(), n, pendingCR);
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
