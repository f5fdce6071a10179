#pragma once

#include <cstddef>
#include <cstdint>

#include "orvi/Fail.h"
#include "orvi/String.h"

namespace Orvi {

// The body of a String: capacity units plus a NUL, of which length are in use.
// Invariants: 0 <= length <= capacity, buffer[length] == 0 and buffer[capacity] == 0.
// A body without buffer (after a failed allocation) is "damaged": Clear, Set and Append give it
// a new buffer, the other operations report E_INVALID_DATA.
class StringImpl {
public:
    ~StringImpl();

    int32_t capacity = 0;
    int32_t length = 0;
    unsigned short* buffer = nullptr;
};

namespace StringDetail {

// String reports its failures without log lines.
inline constexpr FailSite kFail{nullptr, 0};

constexpr int32_t kDefaultCapacity = 16;
constexpr int32_t kMaxLength = INT32_MAX;

// capacity + 1 units, with buffer[0] and buffer[capacity] set to 0; null when out of memory.
unsigned short* AllocUnits(int32_t capacity);
void FreeUnits(unsigned short* units);

// The capacity that growing from `capacity` to hold `needed` units gives: 1.5 times, rounded up
// to a multiple of 4, or exactly `needed` when that is still too small.
int32_t GrownCapacity(int32_t capacity, int32_t needed);

// Units of a NUL-terminated UTF-16 text, reading at most `limit` units.
size_t UnitLength(const unsigned short* text, size_t limit = SIZE_MAX);

// Decodes UTF-8 bytes up to their NUL. With out null only counts. Writes at most maxUnits units
// (a pair that does not fit whole is cut after its high surrogate) and returns the count
// written, or the count the whole text decodes to when out is null. Malformed sequences decode
// as U+FFFD, one per maximal invalid subpart.
int64_t DecodeUtf8(const char* utf8, unsigned short* out, int64_t maxUnits);

// Byte count of the UTF-8 form of every unit of units, in the given form.
size_t Utf8Size(std::u16string_view units, Utf8Surrogates form);

// Writes the UTF-8 form of units to out, which holds Utf8Size(units, form) bytes; no NUL.
void EncodeUtf8(std::u16string_view units, Utf8Surrogates form, char* out);

// The units of a String body up to its first 0 unit (empty for a body without buffer).
std::u16string_view TextOf(const StringImpl& body);

// Streams UTF-8 bytes as UTF-16 units without a buffer. Next() gives -1 at the end.
class Utf8Units {
public:
    explicit Utf8Units(const char* utf8) : p_(reinterpret_cast<const unsigned char*>(utf8)) {}
    int Next();

private:
    const unsigned char* p_;
    unsigned short pendingLow_ = 0;
};

// A UTF-8 argument decoded once: a short text into an inline buffer in one pass, a long one only
// counted here and decoded into its destination by CopyTo.
class Utf8Arg {
public:
    explicit Utf8Arg(const char* utf8);  // utf8 not null
    Utf8Arg(const Utf8Arg&) = delete;
    Utf8Arg& operator=(const Utf8Arg&) = delete;

    int64_t length() const { return length_; }
    // Writes the first min(count, length) units.
    void CopyTo(unsigned short* out, int64_t count) const;

private:
    static constexpr size_t kSmall = 256;
    const char* utf8_;
    int64_t length_ = 0;
    bool small_ = false;
    unsigned short units_[kSmall];
};

// A decoded UTF-8 text in a small inline buffer or on the heap.
class DecodedUtf8 {
public:
    DecodedUtf8() = default;
    ~DecodedUtf8();
    DecodedUtf8(const DecodedUtf8&) = delete;
    DecodedUtf8& operator=(const DecodedUtf8&) = delete;

    // 0, or the error code: E_OUT_OF_MEMORY, or E_INVALID_DATA for a text too long for a String.
    uint32_t Decode(const char* utf8);
    const unsigned short* units() const { return units_; }
    int32_t length() const { return length_; }

private:
    unsigned short inline_[128];
    unsigned short* units_ = inline_;
    int32_t length_ = 0;
};

// Lets the library's tests make the nth allocation of String buffers on this thread fail (1 = the
// next one; 0 = none).
void FailAllocationForTest(int nth);
bool AllocationFailsNow();

}  // namespace StringDetail
}  // namespace Orvi
