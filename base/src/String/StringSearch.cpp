// Orvi::String: comparison, search, trimming, ASCII case conversion and the tokenizer.
#include <cstring>

#include "String/StringImpl.h"
#include "orvi/Error.h"
#include "orvi/Fail.h"
#include "orvi/String.h"

namespace Orvi {

using namespace StringDetail;

namespace {

bool IsCapital(unsigned u) {
    return u >= 'A' && u <= 'Z';
}
bool IsSmall(unsigned u) {
    return u >= 'a' && u <= 'z';
}

// The units of another text, one at a time; 0 once it ends.
struct UnitsOf {
    const unsigned short* p;
    unsigned operator()() { return *p ? *p++ : 0u; }
};
struct Utf8Of {
    Utf8Units units;
    unsigned operator()() {
        const int u = units.Next();
        return u < 0 ? 0u : static_cast<unsigned>(u);
    }
};

// Walks this String's text against the other's while both have units, over at most `count`
// units (count < 0: no limit). With fold, an ASCII capital meeting an ASCII small letter
// compares as its small letter; every other pair compares by raw unsigned value.
template <class Other>
int Compare(const unsigned short* mine, Other other, int64_t count, bool fold) {
    for (int64_t i = 0; count < 0 || i < count; ++i) {
        unsigned a = mine[i];
        unsigned b = other();
        if (a == 0 || b == 0) return a ? 1 : b ? -1 : 0;
        if (a == b) continue;
        if (fold) {
            if (IsCapital(a) && IsSmall(b))
                a += 0x20;
            else if (IsSmall(a) && IsCapital(b))
                b += 0x20;
            if (a == b) continue;
        }
        return a > b ? 1 : -1;
    }
    return 0;
}

// The checks every comparison makes first: a constructed String, a present other text and a
// usable count. Invalid calls give -1 (never "equal") with a code.
bool CanCompare(const std::unique_ptr<StringImpl>& impl, const void* other, int count) {
    if (!impl || !impl->buffer) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!other || count < 0) return ORVI_FAIL(kFail, E_INVALID_ARG);
    return true;
}

// Position of a needle of n units in the String, scanning forward or backward.
int FindUnits(const StringImpl& s, const unsigned short* needle, int64_t n, bool reverse) {
    const int32_t length = s.length;
    if (n > length) return ORVI_FAIL_AS(-1, kFail, E_INVALID_DATA);
    if (n == 0) return reverse ? length : 0;
    const size_t bytes = static_cast<size_t>(n) * sizeof(unsigned short);
    const int32_t last = length - static_cast<int32_t>(n);
    const unsigned short first = needle[0];
    if (!reverse) {
        for (int32_t i = 0; i <= last; ++i)
            if (s.buffer[i] == first && std::memcmp(s.buffer + i, needle, bytes) == 0) return i;
    } else {
        for (int32_t i = last; i >= 0; --i)
            if (s.buffer[i] == first && std::memcmp(s.buffer + i, needle, bytes) == 0) return i;
    }
    return -1;
}

bool InSet(const unsigned short* set, int32_t n, unsigned short u) {
    for (int32_t i = 0; i < n; ++i)
        if (set[i] == u) return true;
    return false;
}

}  // namespace

// ---- Comparison ----

namespace {

// The text of a String argument; null (with E_INVALID_ARG or E_INVALID_DATA) when unusable.
const unsigned short* TextOf(const String* other) {
    if (!other) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    const unsigned short* text = other->GetPointer();
    if (!text) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA);
    return text;
}

}  // namespace

int String::CompareTo(const String* other) const {
    if (!m_impl || !m_impl->buffer) return ORVI_FAIL_AS(-1, kFail, E_INVALID_DATA);
    const unsigned short* text = TextOf(other);
    return text ? CompareTo(text) : -1;
}

int String::CompareTo(const unsigned short* other) const {
    if (!CanCompare(m_impl, other, 0)) return -1;
    return Compare(m_impl->buffer, UnitsOf{other}, -1, false);
}

int String::CompareTo(const char* other) const {
    if (!CanCompare(m_impl, other, 0)) return -1;
    return Compare(m_impl->buffer, Utf8Of{Utf8Units(other)}, -1, false);
}

int String::CompareTo(const String* other, int count) const {
    if (!m_impl || !m_impl->buffer) return ORVI_FAIL_AS(-1, kFail, E_INVALID_DATA);
    const unsigned short* text = TextOf(other);
    return text ? CompareTo(text, count) : -1;
}

int String::CompareTo(const unsigned short* other, int count) const {
    if (!CanCompare(m_impl, other, count)) return -1;
    return Compare(m_impl->buffer, UnitsOf{other}, count, false);
}

int String::CompareTo(const char* other, int count) const {
    if (!CanCompare(m_impl, other, count)) return -1;
    return Compare(m_impl->buffer, Utf8Of{Utf8Units(other)}, count, false);
}

int String::CompareToIgnoreCase(const String* other) const {
    if (!m_impl || !m_impl->buffer) return ORVI_FAIL_AS(-1, kFail, E_INVALID_DATA);
    const unsigned short* text = TextOf(other);
    return text ? CompareToIgnoreCase(text) : -1;
}

int String::CompareToIgnoreCase(const unsigned short* other) const {
    if (!CanCompare(m_impl, other, 0)) return -1;
    return Compare(m_impl->buffer, UnitsOf{other}, -1, true);
}

int String::CompareToIgnoreCase(const char* other) const {
    if (!CanCompare(m_impl, other, 0)) return -1;
    return Compare(m_impl->buffer, Utf8Of{Utf8Units(other)}, -1, true);
}

int String::CompareToIgnoreCase(const String* other, int count) const {
    if (!m_impl || !m_impl->buffer) return ORVI_FAIL_AS(-1, kFail, E_INVALID_DATA);
    const unsigned short* text = TextOf(other);
    return text ? CompareToIgnoreCase(text, count) : -1;
}

int String::CompareToIgnoreCase(const unsigned short* other, int count) const {
    if (!CanCompare(m_impl, other, count)) return -1;
    return Compare(m_impl->buffer, UnitsOf{other}, count, true);
}

int String::CompareToIgnoreCase(const char* other, int count) const {
    if (!CanCompare(m_impl, other, count)) return -1;
    return Compare(m_impl->buffer, Utf8Of{Utf8Units(other)}, count, true);
}

// ---- Search ----

int String::Find(const String* needle) const {
    if (!m_impl || !m_impl->buffer || !needle || !needle->GetPointer())
        return ORVI_FAIL_AS(-1, kFail, E_INVALID_DATA);
    return FindUnits(*m_impl, needle->GetPointer(), needle->GetLength(), false);
}

int String::Find(const unsigned short* needle) const {
    if (!m_impl || !m_impl->buffer || !needle) return ORVI_FAIL_AS(-1, kFail, E_INVALID_DATA);
    // Counting past length + 1 units cannot change the answer: the needle is too long already.
    const size_t n = UnitLength(needle, static_cast<size_t>(m_impl->length) + 1);
    return FindUnits(*m_impl, needle, static_cast<int64_t>(n), false);
}

int String::Find(const char* needle) const {
    if (!m_impl || !m_impl->buffer || !needle) return ORVI_FAIL_AS(-1, kFail, E_INVALID_DATA);
    DecodedUtf8 text;
    if (uint32_t code = text.Decode(needle)) return ORVI_FAIL_AS(-1, kFail, code);
    return FindUnits(*m_impl, text.units(), text.length(), false);
}

int String::ReverseFind(const String* needle) const {
    if (!m_impl || !m_impl->buffer || !needle || !needle->GetPointer())
        return ORVI_FAIL_AS(-1, kFail, E_INVALID_DATA);
    return FindUnits(*m_impl, needle->GetPointer(), needle->GetLength(), true);
}

int String::ReverseFind(const unsigned short* needle) const {
    if (!m_impl || !m_impl->buffer || !needle) return ORVI_FAIL_AS(-1, kFail, E_INVALID_DATA);
    const size_t n = UnitLength(needle, static_cast<size_t>(m_impl->length) + 1);
    return FindUnits(*m_impl, needle, static_cast<int64_t>(n), true);
}

int String::ReverseFind(const char* needle) const {
    if (!m_impl || !m_impl->buffer || !needle) return ORVI_FAIL_AS(-1, kFail, E_INVALID_DATA);
    DecodedUtf8 text;
    if (uint32_t code = text.Decode(needle)) return ORVI_FAIL_AS(-1, kFail, code);
    return FindUnits(*m_impl, text.units(), text.length(), true);
}

// ---- Trimming and case ----

void String::Trim() {
    if (!m_impl || !m_impl->buffer) {
        ORVI_FAIL(kFail, E_INVALID_DATA);
        return;
    }
    StringImpl& s = *m_impl;
    int32_t lead = 0;
    while (lead < s.length && s.buffer[lead] <= 0x20) ++lead;
    int32_t end = s.length;
    while (end > lead && s.buffer[end - 1] <= 0x20) --end;
    const int32_t kept = end - lead;
    if (lead) std::memmove(s.buffer, s.buffer + lead, kept * sizeof(unsigned short));
    s.length = kept;
    s.buffer[kept] = 0;
}

void String::MakeUpper() {
    if (!m_impl || !m_impl->buffer || m_impl->length == 0) {
        ORVI_FAIL(kFail, E_INVALID_DATA);
        return;
    }
    for (int32_t i = 0; i < m_impl->length; ++i)
        if (IsSmall(m_impl->buffer[i])) m_impl->buffer[i] -= 0x20;
}

void String::MakeLower() {
    if (!m_impl || !m_impl->buffer || m_impl->length == 0) {
        ORVI_FAIL(kFail, E_INVALID_DATA);
        return;
    }
    for (int32_t i = 0; i < m_impl->length; ++i)
        if (IsCapital(m_impl->buffer[i])) m_impl->buffer[i] += 0x20;
}

// ---- Tokens ----

bool String::Token(const String* delimiters, String* token) {
    if (!m_impl || !m_impl->buffer) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!delimiters || !delimiters->GetPointer()) return ORVI_FAIL(kFail, E_INVALID_ARG);
    return Token(delimiters->GetPointer(), token);
}

bool String::Token(const char* delimiters, String* token) {
    if (!m_impl || !m_impl->buffer) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!delimiters) return ORVI_FAIL(kFail, E_INVALID_ARG);
    DecodedUtf8 set;
    if (set.Decode(delimiters)) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    return Token(set.units(), token);
}

bool String::Token(const unsigned short* delimiters, String* token) {
    if (!m_impl || !m_impl->buffer) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!delimiters) return ORVI_FAIL(kFail, E_INVALID_ARG);
    StringImpl& s = *m_impl;
    const int32_t nd = static_cast<int32_t>(UnitLength(delimiters, kMaxLength));
    const int32_t textLength = static_cast<int32_t>(UnitLength(s.buffer, s.length));
    int32_t begin = 0;
    while (begin < textLength && InSet(delimiters, nd, s.buffer[begin])) ++begin;
    int32_t end = begin;
    while (end < textLength && !InSet(delimiters, nd, s.buffer[end])) ++end;
    const int32_t rest = end < textLength ? end + 1 : textLength;  // one delimiter consumed
    if (token) {
        // The token is stored before anything is consumed, so a failure changes nothing here.
        if (!token->Set(s.buffer + begin, end - begin)) return false;
        if (token == this) return true;  // the String now holds just its first token
    }
    const int32_t kept = textLength - rest;
    std::memmove(s.buffer, s.buffer + rest, kept * sizeof(unsigned short));
    s.length = kept;
    s.buffer[kept] = 0;
    return true;
}

}  // namespace Orvi
