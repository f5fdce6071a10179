#pragma once

// The streaming tag scanner of notebook package parts: it cuts a part file into tags, splits each
// tag into its element name and attributes, and calls a start and an end handler per element. It
// keeps no element stack and checks no nesting. For "kv:t" and "kv:bulletText" the end handler
// also gets the text that stood before the end tag.
//
// The bytes of a part are read through a window that grows while a tag or a text does not fit,
// up to kMaxPartBytes; every byte is looked at a bounded number of times. CR LF reads as LF and
// NUL bytes are dropped. Names are cut to 95 bytes and values to 1,535 bytes (on a UTF-8
// boundary); attributes after the 384th are dropped.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ZbkConvert {

// Views into the scanner's window, valid during the start handler's call only: a handler copies
// what it keeps.
struct ZbkAttribute {
    std::string_view name;
    std::string_view value;
};

// What a start handler receives besides the element name: the attributes in the tag's order.
struct ZbkElement {
    static constexpr size_t kMaxAttributes = 384;
    static constexpr size_t kNameSize = 96;     // a name keeps at most 95 bytes
    static constexpr size_t kValueSize = 1536;  // a value keeps at most 1,535 bytes
    size_t count = 0;                           // entries of attributes in use
    std::vector<ZbkAttribute> attributes;       // reused from tag to tag: only count are valid
};

struct ZbkTagHandlers {
    std::function<void(std::string_view name, const ZbkElement& element)> onStart;
    std::function<void(std::string_view name, std::string_view text)> onEnd;
    // Plain functions with one context, called instead of onStart and onEnd when set: they
    // spare the wrappers' indirection on every tag. (The readers of the largest parts compile
    // their handlers into the scan instead, with the names told apart by the scanner.)
    using StartFunction = void (*)(void* context, std::string_view name, const ZbkElement& element);
    using EndFunction = void (*)(void* context, std::string_view name, std::string_view text);
    void* context = nullptr;
    StartFunction start = nullptr;
    EndFunction end = nullptr;
};

class ZbkTagScanner {
public:
    // The largest part a scan reads; the rest of a longer part is not read.
    static constexpr size_t kMaxPartBytes = size_t(64) << 20;

    // Scan results.
    static constexpr int kNoFile = 0;
    static constexpr int kEnd = 1;
    static constexpr int kStopped = -1;
    static constexpr int kTooLarge = -2;  // the part goes on past kMaxPartBytes

    // handlers (either callback may be empty) and file (open for reading, or null) are borrowed.
    ZbkTagScanner(const ZbkTagHandlers* handlers, std::FILE* file)
        : handlers_(handlers), file_(file) {}

    // Every tag goes to the handlers.
    int scanZbkTags();
    // Only tags whose text begins with one of prefixes; no text is captured.
    int scanZbkTagsFiltered(const std::vector<std::string_view>& prefixes);

private:
    int scan(const std::vector<std::string_view>* prefixes);

    const ZbkTagHandlers* handlers_;
    std::FILE* file_;
    ZbkElement element_;
};

// Hands one tag (from '<' to '>' inclusive) to the handlers; text is what preceded an end tag of
// "kv:t" or "kv:bulletText". Returns 1 after handling a tag and 0 for a processing instruction or
// a tag whose attributes cannot be read (a '=' with no space before it, a value not in double
// quotation marks). element is the caller's scratch record.
int parseZbkTag(std::string_view text, std::string_view tag, const ZbkTagHandlers* handlers,
                ZbkElement& element);

// Opens path (regular files only, no link followed) and scans it, filtered when prefixes are
// given; a part larger than ZbkTagScanner::kMaxPartBytes is refused before any handler runs.
// Returns the scan's result (kNoFile when the file cannot be opened or is refused).
int scanZbkFile(const std::string& path, const ZbkTagHandlers& handlers,
                const std::vector<std::string_view>* prefixes = nullptr);

// Text helpers the part readers share.
// value cut on a UTF-8 boundary to at most size - 1 bytes.
std::string_view cutZbkText(std::string_view value, size_t size);
// Replaces field with value, cut on a UTF-8 boundary to at most size - 1 bytes.
void setZbkField(std::string& field, std::string_view value, size_t size);
// The C library's decimal conversion (leading white space, sign, digits; 0 without digits),
// saturated to the signed 32-bit range.
int zbkNumber(std::string_view value);
// zbkNumber's common case, inline for the readers: a value of at most nine bytes that starts with
// a digit, whose leading digits are the number (no white space or sign to skip, no saturation to
// check). False, with *number untouched, for any other value.
inline bool zbkShortNumber(std::string_view value, int* number) {
    if (value.empty() || value.size() > 9) return false;
    unsigned n = 0;
    size_t i = 0;
    for (; i < value.size(); ++i) {
        const unsigned digit = static_cast<unsigned char>(value[i]) - unsigned('0');
        if (digit > 9) break;
        n = n * 10 + digit;
    }
    if (i == 0) return false;
    *number = static_cast<int>(n);
    return true;
}
// The same for an unsigned 32-bit value (a leading '-' negates modulo 2^32, as strtoul does),
// saturated at 2^32 - 1.
unsigned zbkUnsigned(std::string_view value);
// Unsigned hexadecimal (an optional "0x"), saturated at 2^32 - 1.
unsigned zbkHex(std::string_view value);
// The C library's floating-point conversion under the "C" locale whatever the process's; 0 when
// the value has no number.
float zbkFloat(std::string_view value);

}  // namespace ZbkConvert
