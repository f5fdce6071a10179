// UTF-8 <-> UTF-16 conversion and the buffer allocation of String bodies.
#include <cstdlib>
#include <cstring>
#include <new>

#include "String/StringImpl.h"
#include "orvi/Error.h"

namespace Orvi {

StringImpl::~StringImpl() {
    StringDetail::FreeUnits(buffer);
}

namespace StringDetail {

namespace {
thread_local int t_failAllocation = 0;

constexpr unsigned short kReplacement = 0xFFFD;

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Decodes one character at p (not at the NUL). Returns the code point and advances p past the
// bytes used; a malformed sequence gives U+FFFD and consumes its maximal valid prefix (at least
// one byte), so the NUL is never stepped over.
uint32_t DecodeOne(const unsigned char*& p) {
    const unsigned char b0 = *p;
    if (b0 < 0x80) {
        ++p;
        return b0;
    }
    int extra;
    uint32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        ++p;
        return kReplacement;
    }
    ++p;
    for (int i = 0; i < extra; ++i) {
        const unsigned char b = *p;
        const bool ok = i == 0 ? (b >= lo && b <= hi) : IsContinuation(b);
        if (!ok) return kReplacement;  // the NUL is never a continuation byte
        cp = (cp << 6) | (b & 0x3F);
        ++p;
    }
    return cp;
}

}  // namespace

void FailAllocationForTest(int nth) {
    t_failAllocation = nth;
}

bool AllocationFailsNow() {
    if (t_failAllocation <= 0) return false;
    return --t_failAllocation == 0;
}

unsigned short* AllocUnits(int32_t capacity) {
    if (capacity < 0 || AllocationFailsNow()) return nullptr;
    auto* units = static_cast<unsigned short*>(
        std::malloc((static_cast<size_t>(capacity) + 1) * sizeof(unsigned short)));
    if (!units) return nullptr;
    units[0] = 0;
    units[capacity] = 0;
    return units;
}

void FreeUnits(unsigned short* units) {
    std::free(units);
}

int32_t GrownCapacity(int32_t capacity, int32_t needed) {
    int64_t grown = static_cast<int64_t>(capacity) * 3 / 2;
    grown = (grown + 3) & ~int64_t{3};
    if (grown < needed || grown > kMaxLength) return needed;
    return static_cast<int32_t>(grown);
}

size_t UnitLength(const unsigned short* text, size_t limit) {
    size_t n = 0;
    while (n < limit && text[n] != 0) ++n;
    return n;
}

int64_t DecodeUtf8(const char* utf8, unsigned short* out, int64_t maxUnits) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    int64_t n = 0;
    if (!out) {
        for (;;) {
            while (*p && *p < 0x80) {  // ASCII runs: one unit per byte
                ++p;
                ++n;
            }
            if (!*p) return n;
            n += DecodeOne(p) >= 0x10000 ? 2 : 1;
        }
    }
    while (n < maxUnits) {
        const unsigned char b = *p;
        if (b == 0) break;
        if (b < 0x80) {
            out[n++] = b;
            ++p;
            continue;
        }
        uint32_t cp = DecodeOne(p);
        if (cp < 0x10000) {
            out[n++] = static_cast<unsigned short>(cp);
        } else {
            cp -= 0x10000;
            out[n++] = static_cast<unsigned short>(0xD800 + (cp >> 10));
            if (n < maxUnits) out[n++] = static_cast<unsigned short>(0xDC00 + (cp & 0x3FF));
        }
    }
    return n;
}

Utf8Arg::Utf8Arg(const char* utf8) : utf8_(utf8) {
    size_t bytes = 0;
    while (bytes <= kSmall && utf8[bytes]) ++bytes;
    small_ = bytes <= kSmall;  // at most one unit per byte: fits the inline buffer
    length_ = small_ ? DecodeUtf8(utf8, units_, kSmall) : DecodeUtf8(utf8, nullptr, 0);
}

void Utf8Arg::CopyTo(unsigned short* out, int64_t count) const {
    if (count > length_) count = length_;
    if (small_)
        std::memcpy(out, units_, static_cast<size_t>(count) * sizeof(unsigned short));
    else
        DecodeUtf8(utf8_, out, count);
}

int Utf8Units::Next() {
    if (pendingLow_) {
        int unit = pendingLow_;
        pendingLow_ = 0;
        return unit;
    }
    if (!*p_) return -1;
    uint32_t cp = DecodeOne(p_);
    if (cp < 0x10000) return static_cast<int>(cp);
    cp -= 0x10000;
    pendingLow_ = static_cast<unsigned short>(0xDC00 + (cp & 0x3FF));
    return static_cast<int>(0xD800 + (cp >> 10));
}

namespace {

// The code point of the character starting at units[i]; i moves past its units.
uint32_t NextCodePoint(std::u16string_view units, size_t& i, Utf8Surrogates form) {
    const uint32_t unit = units[i++];
    if (unit < 0xD800 || unit > 0xDFFF) return unit;
    if (unit <= 0xDBFF && i < units.size() && units[i] >= 0xDC00 && units[i] <= 0xDFFF)
        return 0x10000 + ((unit - 0xD800) << 10) + (units[i++] - 0xDC00);
    return form == Utf8Surrogates::kLoneKept ? unit : kReplacement;
}

size_t Utf8Bytes(uint32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

}  // namespace

size_t Utf8Size(std::u16string_view units, Utf8Surrogates form) {
    size_t bytes = 0;
    for (size_t i = 0; i < units.size();) bytes += Utf8Bytes(NextCodePoint(units, i, form));
    return bytes;
}

void EncodeUtf8(std::u16string_view units, Utf8Surrogates form, char* out) {
    auto* p = reinterpret_cast<unsigned char*>(out);
    for (size_t i = 0; i < units.size();) {
        const uint32_t cp = NextCodePoint(units, i, form);
        switch (Utf8Bytes(cp)) {
            case 1:
                *p++ = static_cast<unsigned char>(cp);
                break;
            case 2:
                *p++ = static_cast<unsigned char>(0xC0 | (cp >> 6));
                *p++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
                break;
            case 3:
                *p++ = static_cast<unsigned char>(0xE0 | (cp >> 12));
                *p++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
                *p++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
                break;
            default:
                *p++ = static_cast<unsigned char>(0xF0 | (cp >> 18));
                *p++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
                *p++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
                *p++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
                break;
        }
    }
}

std::u16string_view TextOf(const StringImpl& body) {
    if (!body.buffer) return {};
    const size_t n = UnitLength(body.buffer, static_cast<size_t>(body.length));
    return std::u16string_view(reinterpret_cast<const char16_t*>(body.buffer), n);
}

DecodedUtf8::~DecodedUtf8() {
    if (units_ != inline_) FreeUnits(units_);
}

uint32_t DecodedUtf8::Decode(const char* utf8) {
    constexpr size_t kInline = sizeof inline_ / sizeof inline_[0];
    size_t bytes = 0;
    while (bytes < kInline && utf8[bytes]) ++bytes;
    int64_t n = bytes;  // a short text: at most one unit per byte, decoded in one pass
    if (bytes == kInline) {
        n = DecodeUtf8(utf8, nullptr, 0);
        if (n > kMaxLength) return Error::E_INVALID_DATA;
        if (n >= static_cast<int64_t>(kInline)) {
            unsigned short* units = AllocUnits(static_cast<int32_t>(n));
            if (!units) return Error::E_OUT_OF_MEMORY;
            if (units_ != inline_) FreeUnits(units_);
            units_ = units;
        }
    }
    length_ = static_cast<int32_t>(DecodeUtf8(utf8, units_, n));
    units_[length_] = 0;
    return 0;
}

}  // namespace StringDetail

uint32_t ToUtf8(std::u16string_view units, std::string& out, Utf8Surrogates form) noexcept {
    const size_t size = StringDetail::Utf8Size(units, form);
    try {
        out.reserve(size + 1);  // the text and a NUL, in one allocation as String's form made it
        out.resize(size);
    } catch (const std::exception&) {  // bad_alloc, or length_error past max_size
        return Error::E_OUT_OF_MEMORY;
    }
    StringDetail::EncodeUtf8(units, form, out.data());
    return 0;
}

uint32_t ToUtf8(const String* text, std::string& out) noexcept {
    const unsigned short* units = text ? text->GetPointer() : nullptr;
    if (!text || text->GetLength() < 0) return Error::E_INVALID_ARG;
    const size_t n =
        units ? StringDetail::UnitLength(units, static_cast<size_t>(text->GetLength())) : 0;
    return ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(units), n), out);
}

}  // namespace Orvi
