/*
 * Turns a list of paths into bytes for a drag and back again, and checks where the paths lie. The
 * data is a 32-bit count followed by strings, each with a length prefix that grows with need.
 * Writing uses UTF-16 units throughout; reading also takes single-byte strings, provided they are
 * UTF-8. A reader should pass the result to allBelow before using it, since read checks the form
 * of the paths and not their place.
 */
#include "LibraryDragData/LibraryDragData.h"

#include "orvi/ByteReader.h"

namespace FileOps {

namespace {

// The largest value of each length field means that a wider field follows. The wide mark stands
// where a 16-bit length could, and announces UTF-16 text.
constexpr uint8_t kByteEscape = 0xFF;
constexpr uint16_t kWordEscape = 0xFFFF;
constexpr uint16_t kWideMark = 0xFFFE;
constexpr uint32_t kDwordEscape = 0xFFFFFFFFu;

void PutDragU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void PutDragU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// UTF-8 to UTF-16 units; false for bytes that are not UTF-8.
bool ToUtf16(const std::string& text, std::u16string& out) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t code = 0;
        size_t extra = 0;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0) {
            code = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            code = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            code = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // The last continuation byte must lie inside the text, so a sequence cut off at the end is
        // refused before it is read.
        if (extra > 0 && i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        i += extra + 1;
        if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
        // U+1F600 leaves 0xF600 after the subtraction; its upper bits give 0xD83D and its lower
        // ten bits 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return true;
}

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The length after a first byte that was not a plain length: 16, then 32, then 64 bits.
bool ReadLongLength(Orvi::ByteReader& in, uint16_t word, uint64_t& length) {
    if (word != kWordEscape) {
        length = word;
        return true;
    }
    uint32_t dword = 0;
    if (!in.u32(dword)) return false;
    if (dword != kDwordEscape) {
        length = dword;
        return true;
    }
    return in.u64(length);
}

// A first byte below 0xFF is the length of a narrow string. After 0xFF comes a word: the wide
// mark, after which the length starts afresh, or a longer narrow length.
bool ReadString(Orvi::ByteReader& in, std::string& path) {
    path.clear();
    bool wide = false;
    uint64_t length = 0;
    uint8_t first = 0;
    if (!in.u8(first)) return false;
    if (first != kByteEscape) {
        length = first;
    } else {
        uint16_t word = 0;
        if (!in.u16(word)) return false;
        if (word == kWideMark) {
            wide = true;
            if (!in.u8(first)) return false;
            if (first != kByteEscape) {
                length = first;
            } else if (!in.u16(word) || !ReadLongLength(in, word, length)) {
                return false;
            }
        } else if (!ReadLongLength(in, word, length)) {
            return false;
        }
    }
    // The limit comes before the length is narrowed to size_t or used to read text.
    if (length > LibraryDragData::kMaxPathUnits) return false;
    if (!wide) {
        const uint8_t* bytes = nullptr;
        if (!in.view(bytes, static_cast<size_t>(length))) return false;
        path.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        std::u16string check;
        // The units are thrown away; the conversion serves only to prove that the bytes are UTF-8.
        return path.find('\0') == std::string::npos && ToUtf16(path, check);
    }
    // Each unit takes two bytes. Dividing what remains, rather than doubling the length, cannot
    // overflow.
    if (in.remaining() / 2 < length) return false;
    for (uint64_t i = 0; i < length; ++i) {
        uint16_t unit = 0;
        if (!in.u16(unit) || unit == 0) return false;
        uint32_t code = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            uint16_t low = 0;
            // The low half counts towards the length too, so i moves on here; a pair cut off by
            // the end of the string is refused.
            if (++i >= length || !in.u16(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(low) - 0xDC00);
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
        AppendUtf8(path, code);
    }
    return true;
}

}  // namespace

std::string LibraryDragData::write(const std::vector<std::string>& paths) {
    std::string out;
    PutDragU32(out, static_cast<uint32_t>(paths.size()));
    for (const std::string& path : paths) {
        std::u16string units;
        // A path that is not UTF-8 is written as an empty string, so the number of strings still
        // matches the count.
        if (!ToUtf16(path, units)) units.clear();
        out.push_back(static_cast<char>(kByteEscape));
        PutDragU16(out, kWideMark);
        const size_t n = units.size();
        // A path of 3 units starts FF FE FF 03. With 255 units the last byte becomes FF FF 00,
        // because 0xFF itself is the escape.
        if (n < kByteEscape) {
            out.push_back(static_cast<char>(n));
        } else if (n < kWordEscape - 1) {
            out.push_back(static_cast<char>(kByteEscape));
            PutDragU16(out, static_cast<uint16_t>(n));
        } else {
            out.push_back(static_cast<char>(kByteEscape));
            PutDragU16(out, kWordEscape);
            PutDragU32(out, static_cast<uint32_t>(n));
        }
        for (char16_t unit : units) PutDragU16(out, static_cast<uint16_t>(unit));
    }
    return out;
}

bool LibraryDragData::read(const void* data, size_t size, std::vector<std::string>& paths) {
    paths.clear();
    Orvi::ByteReader in(data, size);
    uint32_t count = 0;
    // Each string needs at least one byte, so a count above the bytes left cannot be true; this
    // also bounds the reserve below.
    if (!in.u32(count) || count > kMaxPaths || count > in.remaining()) return false;
    std::vector<std::string> read;
    read.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::string path;
        if (!ReadString(in, path)) return false;
        read.push_back(std::move(path));
    }
    // Handed over only when every string was read; on failure the caller's list stays empty.
    paths = std::move(read);
    return true;
}

// An empty list is refused, and every path must lie strictly inside one of the folders. The
// folders are expected without a trailing slash. For "/lib", "/lib/a" passes, while "/lib" itself
// and "/library/a" do not.
bool LibraryDragData::allBelow(const std::vector<std::string>& paths,
                               const std::vector<std::string>& folders) {
    if (paths.empty()) return false;
    for (const std::string& path : paths) {
        if (path.empty() || path.front() != '/') return false;
        // Every component is a real name.
        size_t start = 1;
        for (;;) {
            const size_t slash = path.find('/', start);
            const std::string part =
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            // The test below compares text only, and "/lib/../x" also begins with "/lib/", so dot
            // components must be refused first.
            if (part.empty() || part == "." || part == "..") return false;
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        bool inside = false;
        for (const std::string& folder : folders) {
            if (!folder.empty() && path.size() > folder.size() + 1 &&
                path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/')
                inside = true;
        }
        if (!inside) return false;
    }
    return true;
}

}  // namespace FileOps
