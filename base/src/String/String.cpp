// Orvi::String: construction, editing, appending, inserting and queries of the text.
#include "orvi/String.h"

#include <charconv>
#include <cstring>
#include <new>

#include "String/StringImpl.h"
#include "orvi/Error.h"
#include "orvi/Fail.h"
#include "orvi/Handle.h"

namespace Orvi {

using namespace StringDetail;

namespace {

// Bytes per text unit. Lengths and capacities count units, so they are multiplied by this for the
// memory functions.
constexpr size_t kUnit = sizeof(unsigned short);

// Gives a new body its buffer; a failure leaves the body damaged (no buffer).
bool CreateBuffer(StringImpl& s, int32_t capacity) {
    // The capacity leaves out the terminator: other code writes a 0 at buffer[capacity] when the
    // text is full.
    s.buffer = AllocUnits(capacity);
    if (!s.buffer) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    s.capacity = capacity;
    s.length = 0;
    return true;
}

// A body alone is not enough: one whose buffer allocation failed is treated as not constructed by
// the callers of this check.
bool Constructed(const std::unique_ptr<StringImpl>& impl) {
    return impl && impl->buffer;
}

// Keeps the buffer and its capacity, so it needs no allocation and can serve as the fallback after
// one has failed.
void MakeEmpty(StringImpl& s) {
    if (!s.buffer) return;
    s.length = 0;
    s.buffer[0] = 0;
}

// Replaces the text with units[0, n) in a buffer of exactly `capacity` units. On failure the
// String is left empty. The units may lie in the String's own buffer.
bool AssignWithCapacity(StringImpl& s, const unsigned short* units, int32_t n, int32_t capacity) {
    // The caller must pass n no greater than capacity. An equal capacity reuses the buffer, where
    // source and target can overlap, hence memmove.
    if (s.buffer && s.capacity == capacity) {
        if (n) std::memmove(s.buffer, units, n * kUnit);
    } else {
        unsigned short* b = AllocUnits(capacity);
        if (!b) {
            MakeEmpty(s);
            return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        }
        // The copy comes before the old buffer is freed, because units may point into it. The test
        // on n keeps a null source away from memcpy.
        if (n) std::memcpy(b, units, n * kUnit);
        FreeUnits(s.buffer);
        s.buffer = b;
        s.capacity = capacity;
    }
    s.length = n;
    s.buffer[n] = 0;
    return true;
}

// The capacity of a String emptied the way Clear does (16) and then grown to hold n units.
int32_t EmptiedCapacityFor(int32_t n) {
    // The result depends on n alone, not on the present capacity, so replacing a long text by a
    // short one shrinks the buffer: any n up to 16 gives 16.
    return n <= kDefaultCapacity ? kDefaultCapacity : GrownCapacity(kDefaultCapacity, n);
}

// Replaces the text as "empty, then append": capacity 16, grown by the usual rule.
bool Assign(StringImpl& s, const unsigned short* units, int32_t n) {
    // Works on a body without a buffer too, so the Set methods that end here can repair a String
    // whose first allocation failed.
    return AssignWithCapacity(s, units, n, EmptiedCapacityFor(n));
}

// Makes room for `extra` more units; a body without buffer first gets a fresh one of 16.
// On failure the text and capacity are kept.
bool Reserve(StringImpl& s, int64_t extra, unsigned short** oldBuffer) {
    *oldBuffer = nullptr;
    // On success a non-null oldBuffer belongs to the caller, who must free it after copying.
    if (!s.buffer && !CreateBuffer(s, kDefaultCapacity)) return false;
    // The sum is formed in 64 bits, so a large extra cannot overflow before it is compared with
    // the limit.
    const int64_t needed = s.length + extra;
    if (needed > kMaxLength) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (needed <= s.capacity) return true;
    const int32_t capacity = GrownCapacity(s.capacity, static_cast<int32_t>(needed));
    unsigned short* b = AllocUnits(capacity);
    if (!b) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    // One unit more than the length, to carry the terminator along.
    std::memcpy(b, s.buffer, (s.length + 1) * kUnit);
    // The old buffer stays alive until the caller has copied its text in: that text may be
    // this String's own.
    *oldBuffer = s.buffer;
    s.buffer = b;
    s.capacity = capacity;
    return true;
}

bool AppendUnits(StringImpl& s, const unsigned short* units, int64_t n) {
    // Returns before Reserve, so appending nothing leaves a missing buffer missing.
    if (n <= 0) return true;
    unsigned short* old = nullptr;
    if (!Reserve(s, n, &old)) return false;
    // Appending a String to itself works in both cases: without growth the source lies in this
    // same buffer, and after growth it is still readable in old.
    std::memmove(s.buffer + s.length, units, static_cast<size_t>(n) * kUnit);
    s.length += static_cast<int32_t>(n);
    s.buffer[s.length] = 0;
    FreeUnits(old);
    return true;
}

// The text is converted straight into the free space behind the present text, with no intermediate
// array of units. Null or empty input is a success that changes nothing.
bool AppendUtf8(StringImpl& s, const char* utf8) {
    if (!utf8 || !*utf8) return true;
    const Utf8Arg text(utf8);
    unsigned short* old = nullptr;
    if (!Reserve(s, text.length(), &old)) return false;
    text.CopyTo(s.buffer + s.length, text.length());
    s.length += static_cast<int32_t>(text.length());
    s.buffer[s.length] = 0;
    FreeUnits(old);
    return true;
}

// Inserts units[0, n) at index (0 <= index <= length, n > 0, a buffer present).
bool InsertUnits(StringImpl& s, int32_t index, const unsigned short* units, int32_t n) {
    // Text taken from this String's own buffer would move under the copy: work from a copy.
    unsigned short* copy = nullptr;
    // Compared as integers, since ordering pointers into unrelated arrays has no defined result.
    const auto at = reinterpret_cast<uintptr_t>(units);
    const auto first = reinterpret_cast<uintptr_t>(s.buffer);
    // The upper bound is inclusive because the terminator's place lies at first + capacity units.
    if (at >= first && at <= first + s.capacity * kUnit) {
        copy = AllocUnits(n);
        if (!copy) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        std::memcpy(copy, units, n * kUnit);
        units = copy;
    }
    unsigned short* old = nullptr;
    if (!Reserve(s, n, &old)) {
        FreeUnits(copy);
        return false;
    }
    // Opens the gap, terminator included. Inserting 2 units at index 1 of "abcd" moves 4 units,
    // "bcd" and the 0, from index 1 to index 3. The ranges overlap, so memmove is required.
    std::memmove(s.buffer + index + n, s.buffer + index, (s.length - index + 1) * kUnit);
    std::memcpy(s.buffer + index, units, n * kUnit);
    s.length += n;
    FreeUnits(old);
    FreeUnits(copy);
    return true;
}

// Decimal text of a value in ASCII, returned as units; at most 20 digits and a sign.
int32_t DecimalUnits(long long value, unsigned short* out) {
    // Negating in unsigned arithmetic also works for the smallest long long, whose positive value
    // does not fit the signed type.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    char digits[24];
    int n = 0;
    // Digits come out lowest first and are then copied in reverse: -120 collects 0, 2, 1 and
    // yields "-120". The test at the end lets the value 0 produce one digit. No terminator is
    // written.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int32_t len = 0;
    if (value < 0) out[len++] = '-';
    while (n) out[len++] = static_cast<unsigned short>(digits[--n]);
    return len;
}

// Sign-extends whatever the signedness of char on the platform: 'A' stays 0x0041, while byte 0xE9
// becomes 0xFFE9 and not 0x00E9.
unsigned short WidenChar(char c) {
    return static_cast<unsigned short>(static_cast<short>(static_cast<signed char>(c)));
}

// The source of a String argument: its text and length; false (E_INVALID_DATA) when it has no
// body or buffer.
bool SourceText(const String* source, const unsigned short** units, int32_t* length) {
    *units = source->GetPointer();
    // Without a buffer the pointer is null, so this one test covers both cases. An empty String
    // with a buffer passes with length 0.
    if (!*units) return ORVI_FAIL(kFail, E_INVALID_DATA);
    *length = source->GetLength();
    return true;
}

// The limit bounds the scan, so a longer text is cut there and not refused. Callers wanting a
// refusal compare the result themselves.
int32_t ClampedUnitLength(const unsigned short* text, int64_t limit = kMaxLength) {
    return static_cast<int32_t>(UnitLength(text, static_cast<size_t>(limit)));
}

// Units [start, end] of a text of `length` units into the String (SetSubstring).
bool SelectRange(StringImpl& s, const unsigned short* units, int32_t length, int start, int end) {
    // An empty source empties the String whatever start and end are, so their range is not
    // checked.
    if (length == 0) return Assign(s, nullptr, 0);
    if (start < 0 || start >= length || end < 0 || end >= length || end < start)
        return ORVI_FAIL(kFail, E_INVALID_ARG);
    // Both ends are inclusive: start 1 and end 3 take 3 units. The source may be the String's own
    // text, which Assign allows.
    return Assign(s, units + start, end - start + 1);
}

}  // namespace

String::String() = default;

String::~String() {
    m_impl.reset();
}

// ---- Construction ----

bool String::Construct() {
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail)) return false;
    // If this fails, the body stays without a buffer. Overloads that test m_impl then report
    // E_ALREADY_INIT, while Set and Append can still supply a buffer.
    return CreateBuffer(*m_impl, kDefaultCapacity);
}

bool String::Construct(const String* source) {
    if (m_impl) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    if (!source) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!Constructed(source->m_impl)) return ORVI_FAIL(kFail, E_INVALID_DATA);
    // The copy takes over the source's capacity as well as its text, so its spare room is the
    // same.
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail) || !CreateBuffer(*m_impl, source->m_impl->capacity))
        return false;
    const StringImpl& src = *source->m_impl;
    std::memcpy(m_impl->buffer, src.buffer, (src.length + 1) * kUnit);
    m_impl->length = src.length;
    return true;
}

bool String::Construct(const unsigned short* text) {
    if (m_impl) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    // Counting one unit past the longest accepted text is enough to detect a text that is too long
    // without scanning the rest. Null gives an empty String.
    const int32_t n = text ? ClampedUnitLength(text, kMaxLength - kDefaultCapacity + 1) : 0;
    if (n > kMaxLength - kDefaultCapacity) return ORVI_FAIL(kFail, E_INVALID_DATA);
    // Room for 16 more units is added: a text of 5 units gets capacity 21, so short appends need
    // no new buffer.
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail) || !CreateBuffer(*m_impl, n + kDefaultCapacity))
        return false;
    return AppendUnits(*m_impl, text, n);
}

bool String::Construct(const unsigned short* text, int count) {
    if (m_impl) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    if (count < 0) return ORVI_FAIL(kFail, E_INVALID_ARG);
    // The count is an upper limit; a text that ends sooner gives a shorter String.
    const int32_t n = text ? ClampedUnitLength(text, count) : 0;
    if (n > kMaxLength - kDefaultCapacity) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail) || !CreateBuffer(*m_impl, n + kDefaultCapacity))
        return false;
    return AppendUnits(*m_impl, text, n);
}

bool String::Construct(const char* utf8) {
    if (m_impl) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    // Null and empty text both succeed as an empty String of capacity 16, unlike Set, which
    // refuses empty UTF-8.
    if (!utf8 || !*utf8) return Construct();
    const Utf8Arg text(utf8);
    // Checked while the length still has its wider type, before the cast to 32 bits. Lengths here
    // are in units after conversion, not bytes.
    if (text.length() > kMaxLength - kDefaultCapacity) return ORVI_FAIL(kFail, E_INVALID_DATA);
    const auto n = static_cast<int32_t>(text.length());
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail) || !CreateBuffer(*m_impl, n + kDefaultCapacity))
        return false;
    text.CopyTo(m_impl->buffer, n);
    m_impl->length = n;
    m_impl->buffer[n] = 0;
    return true;
}

bool String::Construct(unsigned short unit) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail) || !CreateBuffer(*m_impl, kDefaultCapacity))
        return false;
    m_impl->buffer[0] = unit;  // also the unit 0: length 1 holding a NUL
    m_impl->buffer[1] = 0;
    m_impl->length = 1;
    return true;
}

bool String::Construct(int capacity) {
    if (m_impl) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    if (capacity < 0) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail)) return false;
    // A request of 0 means the default of 16, whereas SetCapacity takes 0 literally.
    return CreateBuffer(*m_impl, capacity == 0 ? kDefaultCapacity : capacity);
}

// ---- Replacing the whole text ----

bool String::Set(const String* source) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    // Setting a String to itself keeps its capacity too; going through Assign could change it.
    // Without a buffer the call goes on and fails in SourceText.
    if (source == this && m_impl->buffer) return true;
    if (!source) return Assign(*m_impl, nullptr, 0);
    const unsigned short* units = nullptr;
    int32_t n = 0;
    if (!SourceText(source, &units, &n)) return false;
    return Assign(*m_impl, units, n);
}

bool String::Set(const unsigned short* text) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    return Assign(*m_impl, text, text ? ClampedUnitLength(text) : 0);
}

bool String::Set(const unsigned short* text, int count) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!text) return Assign(*m_impl, nullptr, 0);
    if (count < 0) {
        // A negative count empties the text and then still reports failure, so a false return does
        // not mean the old text was kept.
        Assign(*m_impl, nullptr, 0);
        return ORVI_FAIL(kFail, E_INVALID_ARG);
    }
    return Assign(*m_impl, text, ClampedUnitLength(text, count));
}

bool String::Set(const char* utf8) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!utf8) return Assign(*m_impl, nullptr, 0);
    if (!*utf8) return ORVI_FAIL(kFail, E_INVALID_ARG);  // the text is kept
    const Utf8Arg text(utf8);
    // A text that is too long is refused before anything changes, so the old text survives this
    // failure but not a failed allocation below.
    if (text.length() > kMaxLength - kDefaultCapacity) return ORVI_FAIL(kFail, E_INVALID_DATA);
    const auto n = static_cast<int32_t>(text.length());
    // Three units give capacity 19 here, while Set with the same text as units gives 16.
    const int32_t capacity = n + kDefaultCapacity;  // exactly, even when that shrinks
    if (!m_impl->buffer || m_impl->capacity != capacity) {
        unsigned short* b = AllocUnits(capacity);
        if (!b) {
            MakeEmpty(*m_impl);
            return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        }
        FreeUnits(m_impl->buffer);
        m_impl->buffer = b;
        m_impl->capacity = capacity;
    }
    text.CopyTo(m_impl->buffer, n);
    m_impl->length = n;
    m_impl->buffer[n] = 0;
    return true;
}

bool String::Set(unsigned short unit) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    // The unit 0 empties the String here, while Construct with the unit 0 makes a text of length
    // 1.
    return Assign(*m_impl, &unit, unit ? 1 : 0);
}

bool String::CopyFrom(const unsigned short* text, int count) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!text) return ORVI_FAIL(kFail, E_INVALID_ARG);
    // Empty text is tested before the count, so it empties the String even when count is 0 or
    // negative. With other text, a count of 0 leaves the String as it was.
    if (!*text) return Assign(*m_impl, nullptr, 0);
    if (count == 0) return true;
    if (count < 0) {
        Assign(*m_impl, nullptr, 0);
        return ORVI_FAIL(kFail, E_INVALID_DATA);
    }
    return Assign(*m_impl, text, ClampedUnitLength(text, count));
}

bool String::CopyFrom(const char* utf8, int count) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!utf8) return ORVI_FAIL(kFail, E_INVALID_ARG);
    // Unlike the overload for units, a count of 0 empties the String. A negative count also
    // empties it but fails, unless the text is empty.
    if (!*utf8 || count <= 0) {
        const bool ok = Assign(*m_impl, nullptr, 0);
        if (count < 0 && *utf8) return ORVI_FAIL(kFail, E_INVALID_DATA);
        return ok;
    }
    const Utf8Arg text(utf8);
    // The count limits units of the converted text, not bytes of UTF-8.
    const int32_t n = static_cast<int32_t>(text.length() < count ? text.length() : count);
    // Emptying first brings the capacity back to 16 and the length to 0, so Reserve grows from
    // there and the old buffer holds nothing to keep. If Reserve fails, the String stays empty.
    if (!Assign(*m_impl, nullptr, 0)) return false;
    unsigned short* old = nullptr;
    if (!Reserve(*m_impl, n, &old)) return false;
    FreeUnits(old);
    text.CopyTo(m_impl->buffer, n);
    m_impl->length = n;
    m_impl->buffer[n] = 0;
    return true;
}

bool String::CopyFrom(const String* source, int count) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!source) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!m_impl->buffer || !source->GetPointer()) return ORVI_FAIL(kFail, E_INVALID_DATA);
    // Copying stops at the first 0 unit, since only the pointer is passed on and not the source's
    // length.
    return CopyFrom(source->GetPointer(), count);
}

bool String::SetSubstring(const unsigned short* text, int start) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!text) return ORVI_FAIL(kFail, E_INVALID_ARG);
    const int32_t n = ClampedUnitLength(text);
    // The last unit is n - 1. For an empty text the end is a dummy 0, as SelectRange returns
    // before looking at it. A start equal to n is refused, not taken as an empty rest.
    return SelectRange(*m_impl, text, n, start, n ? n - 1 : 0);
}

bool String::SetSubstring(const unsigned short* text, int start, int end) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!text) return ORVI_FAIL(kFail, E_INVALID_ARG);
    return SelectRange(*m_impl, text, ClampedUnitLength(text), start, end);
}

bool String::SetSubstring(const char* utf8, int start) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!utf8) return ORVI_FAIL(kFail, E_INVALID_ARG);
    DecodedUtf8 text;
    // Decode returns 0 on success; any other value is passed on as the failure code, with the text
    // still unchanged.
    if (uint32_t code = text.Decode(utf8)) return ORVI_FAIL(kFail, code);
    const int32_t n = text.length();
    return SelectRange(*m_impl, text.units(), n, start, n ? n - 1 : 0);
}

bool String::SetSubstring(const char* utf8, int start, int end) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!utf8) return ORVI_FAIL(kFail, E_INVALID_ARG);
    DecodedUtf8 text;
    if (uint32_t code = text.Decode(utf8)) return ORVI_FAIL(kFail, code);
    return SelectRange(*m_impl, text.units(), text.length(), start, end);
}

bool String::SetSubstring(const String* source, int start) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!source) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!source->GetPointer()) return ORVI_FAIL(kFail, E_INVALID_DATA);
    return SetSubstring(source->GetPointer(), start);
}

bool String::SetSubstring(const String* source, int start, int end) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!source) return ORVI_FAIL(kFail, E_INVALID_ARG);
    // Tested here so that a source without a buffer gives E_INVALID_DATA; the overload for units
    // would report its null pointer as E_INVALID_ARG.
    if (!source->GetPointer()) return ORVI_FAIL(kFail, E_INVALID_DATA);
    return SetSubstring(source->GetPointer(), start, end);
}

// ---- Appending ----

bool String::Append(const unsigned short* text) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    // Null counts as nothing to append, while the SetSubstring and CopyFrom methods refuse it.
    if (!text) return true;
    return AppendUnits(*m_impl, text, ClampedUnitLength(text));
}

bool String::Append(const unsigned short* text, int count) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!text) return true;
    if (count < 0) return ORVI_FAIL(kFail, E_INVALID_ARG);
    return AppendUnits(*m_impl, text, ClampedUnitLength(text, count));
}

bool String::Append(const String* source) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!source) return true;
    const unsigned short* units = nullptr;
    int32_t n = 0;
    if (!SourceText(source, &units, &n)) return false;
    // The length comes from the source and not from a scan, so 0 units inside its text are
    // appended as well.
    return AppendUnits(*m_impl, units, n);
}

bool String::Append(const char* utf8) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    return AppendUtf8(*m_impl, utf8);
}

bool String::Append(unsigned short unit) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    // Appending the unit 0 is a success without effect, so the length does not grow.
    if (!unit) return true;
    // The common case of a short append with room left: no call into the general path.
    StringImpl& s = *m_impl;
    // Strictly less leaves room for both writes: at length 15 of 16 the unit goes to index 15 and
    // the terminator to index 16.
    if (s.buffer && s.length < s.capacity) {
        s.buffer[s.length++] = unit;
        s.buffer[s.length] = 0;
        return true;
    }
    // Reached when the buffer is full or missing; Reserve handles both.
    return AppendUnits(s, &unit, 1);
}

bool String::Append(char c) {
    return Append(WidenChar(c));
}

bool String::Append(short value) {
    return Append(static_cast<long long>(value));
}

bool String::Append(int value) {
    return Append(static_cast<long long>(value));
}

bool String::Append(long value) {
    return Append(static_cast<long long>(value));
}

bool String::Append(long long value) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    // Holds the longest result, 19 digits and a sign, with room to spare.
    unsigned short units[24];
    return AppendUnits(*m_impl, units, DecimalUnits(value, units));
}

bool String::Append(double value) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    // "%f" text, formed without the locale so that the point is always '.'. The largest double
    // takes 309 digits before the point; the whole text is kept.
    char text[400];
    // Six decimals are always formed, so smaller parts are rounded away: 0.0000001 becomes
    // "0.000000" and ends up as "0".
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    if (ec != std::errc()) return ORVI_FAIL(kFail, E_INVALID_DATA);
    size_t n = static_cast<size_t>(end - text);
    // Zeros are trimmed only when there is a point: "1.500000" becomes "1.5" and "100.000000"
    // becomes "100", where the point stops the loop before the zeros of 100. Infinity and NaN have
    // no point and stay whole.
    if (std::memchr(text, '.', n)) {
        while (n && text[n - 1] == '0') --n;
        if (n && text[n - 1] == '.') --n;
    }
    unsigned short units[400];
    // The text is plain ASCII, so each char widens to the same unit value.
    for (size_t i = 0; i < n; ++i) units[i] = static_cast<unsigned char>(text[i]);
    return AppendUnits(*m_impl, units, static_cast<int64_t>(n));
}

// ---- Inserting ----

bool String::Insert(unsigned short unit, int index) {
    // Insert needs an existing buffer, while Append creates a missing one. An index equal to the
    // length is allowed and appends.
    if (!Constructed(m_impl)) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (index < 0 || index > m_impl->length) return false;  // no code, by design
    if (!unit) return true;
    return InsertUnits(*m_impl, index, &unit, 1);
}

bool String::Insert(char c, int index) {
    return Insert(WidenChar(c), index);
}

bool String::Insert(const unsigned short* text, int index) {
    if (!Constructed(m_impl)) return ORVI_FAIL(kFail, E_INVALID_DATA);
    // Null succeeds before the index is looked at, so even a bad index passes with it. Empty text
    // is an error, but only after the index was accepted.
    if (!text) return true;
    if (index < 0 || index > m_impl->length) return ORVI_FAIL(kFail, E_INVALID_ARG);
    const int32_t n = ClampedUnitLength(text);
    if (n == 0) return ORVI_FAIL(kFail, E_INVALID_DATA);
    return InsertUnits(*m_impl, index, text, n);
}

bool String::Insert(const String* source, int index) {
    if (!Constructed(m_impl)) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!source) return true;
    const unsigned short* units = nullptr;
    int32_t n = 0;
    if (!SourceText(source, &units, &n)) return false;
    if (index < 0 || index > m_impl->length) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (n == 0) return ORVI_FAIL(kFail, E_INVALID_DATA);
    // The source may be this String itself: InsertUnits notices that the units lie in its own
    // buffer and copies them first.
    return InsertUnits(*m_impl, index, units, n);
}

bool String::Insert(const char* utf8, int index) {
    if (!Constructed(m_impl)) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!utf8) return true;
    if (index < 0 || index > m_impl->length) return ORVI_FAIL(kFail, E_INVALID_ARG);
    DecodedUtf8 text;
    if (uint32_t code = text.Decode(utf8)) return ORVI_FAIL(kFail, code);
    if (text.length() == 0) return ORVI_FAIL(kFail, E_INVALID_DATA);
    return InsertUnits(*m_impl, index, text.units(), text.length());
}

bool String::Insert(short value, int index) {
    return Insert(static_cast<long long>(value), index);
}

bool String::Insert(int value, int index) {
    return Insert(static_cast<long long>(value), index);
}

bool String::Insert(long value, int index) {
    return Insert(static_cast<long long>(value), index);
}

bool String::Insert(long long value, int index) {
    if (!Constructed(m_impl)) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (index < 0 || index > m_impl->length) return ORVI_FAIL(kFail, E_INVALID_ARG);
    unsigned short units[24];
    // The result has at least one digit, which meets the rule of InsertUnits that n is above 0.
    return InsertUnits(*m_impl, index, units, DecimalUnits(value, units));
}

// ---- Other editing ----

bool String::Remove(int index, int count) {
    if (!Constructed(m_impl)) return ORVI_FAIL(kFail, E_INVALID_DATA);
    StringImpl& s = *m_impl;
    if (index < 0 || index >= s.length || count < 0) return ORVI_FAIL(kFail, E_INVALID_ARG);
    // The 64-bit sum cannot overflow. A range past the end is refused, not shortened: with length
    // 5, index 3 and count 3 give 6 and fail.
    if (static_cast<int64_t>(index) + count > s.length) return ORVI_FAIL(kFail, E_INVALID_DATA);
    // Closes the gap and takes the terminator along: with length 5, index 1 and count 2, three
    // units move, the last two and the 0. The capacity does not change.
    std::memmove(s.buffer + index, s.buffer + index + count,
                 (s.length - index - count + 1) * kUnit);
    s.length -= count;
    return true;
}

void String::Clear() {
    if (!m_impl) return;
    // The new buffer is obtained before the old one is released, so a failed allocation still
    // leaves a usable empty String. Pointers from GetPointer are no longer valid after a
    // successful call.
    unsigned short* b = AllocUnits(kDefaultCapacity);
    if (!b) {
        MakeEmpty(*m_impl);  // keep the old buffer, emptied
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        return;
    }
    FreeUnits(m_impl->buffer);
    m_impl->buffer = b;
    m_impl->capacity = kDefaultCapacity;
    m_impl->length = 0;
}

// Can be const because only the body behind m_impl changes, yet it replaces the buffer and may
// shorten the text.
bool String::SetCapacity(int capacity) const {
    if (!Constructed(m_impl)) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (capacity < 0) return ORVI_FAIL(kFail, E_INVALID_ARG);
    StringImpl& s = *m_impl;
    unsigned short* b = AllocUnits(capacity);
    if (!b) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    // A smaller capacity cuts the text: length 10 with capacity 4 keeps the first 4 units. The
    // terminator goes behind them, outside the counted capacity.
    const int32_t kept = s.length < capacity ? s.length : capacity;
    std::memcpy(b, s.buffer, kept * kUnit);
    b[kept] = 0;
    FreeUnits(s.buffer);
    s.buffer = b;
    s.capacity = capacity;
    s.length = kept;
    return true;
}

bool String::SetChar(unsigned short unit, int index) {
    if (!Constructed(m_impl)) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (index < 0 || index >= m_impl->length) return ORVI_FAIL(kFail, E_INVALID_ARG);
    // Writing the unit 0 does not shorten the length, but code that reads up to the first 0 will
    // stop there.
    m_impl->buffer[index] = unit;
    return true;
}

// ---- Queries ----

int String::GetLength() const {
    // Tells the two broken states apart: -1 without a body, 0 with a body that has no buffer.
    // GetCapacity gives -1 for both.
    if (!m_impl) return -1;
    return m_impl->buffer ? m_impl->length : 0;
}

int String::GetCapacity() const {
    return Constructed(m_impl) ? m_impl->capacity : -1;
}

bool String::IsEmpty() const {
    return !Constructed(m_impl) || m_impl->length == 0;
}

// The pointer belongs to the String and stays valid only until a call replaces the buffer, as
// growing, Clear or SetCapacity do.
const unsigned short* String::GetPointer() const {
    return m_impl ? m_impl->buffer : nullptr;
}

bool String::GetChar(int index, unsigned short* unit) const {
    if (!Constructed(m_impl)) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!unit || index < 0 || index >= m_impl->length) return ORVI_FAIL(kFail, E_INVALID_ARG);
    *unit = m_impl->buffer[index];
    return true;
}

int String::GetUTF8Size() const {
    if (!m_impl) return 0;
    // The extra byte is for the terminator, so the result can be passed to GetUTF8 as the buffer
    // size. It uses the same surrogate mode as GetUTF8; the two must agree.
    const size_t size = Utf8Size(TextOf(*m_impl), Utf8Surrogates::kPaired) + 1;
    return size > INT32_MAX ? INT32_MAX : static_cast<int>(size);
}

bool String::GetUTF8(char* buffer, int size) const {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!buffer || size <= 0) return ORVI_FAIL(kFail, E_INVALID_ARG);
    const std::u16string_view text = TextOf(*m_impl);
    const size_t bytes = Utf8Size(text, Utf8Surrogates::kPaired);
    // An equal size is too small, as the terminator needs a byte: 5 bytes of text require size 6.
    // The caller then gets an empty text, never a partial one.
    if (bytes >= static_cast<size_t>(size)) {
        buffer[0] = 0;
        return ORVI_FAIL(kFail, E_INVALID_ARG);
    }
    EncodeUtf8(text, Utf8Surrogates::kPaired, buffer);
    buffer[bytes] = 0;
    return true;
}

}  // namespace Orvi
