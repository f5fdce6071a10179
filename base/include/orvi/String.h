#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "orvi/Export.h"

namespace Orvi {

class StringImpl;

// The text type of the SDK: UTF-16 code units in a heap buffer that grows on demand.
//
// Built in two phases: the constructor makes an empty handle, a Construct overload creates the
// body. Failures return false, -1 or null and set the thread's last error (Orvi::Error); an
// operation on a String that was never constructed fails with E_INVALID_DATA. No operation logs.
//
// const char* arguments are UTF-8 text; const unsigned short* arguments are NUL-terminated UTF-16
// text. A String is used by one thread at a time and is never copied.
class ORVI_EXPORT String {
public:
    String();
    virtual ~String();

    String(const String&) = delete;
    String& operator=(const String&) = delete;

    // Construction. A second Construct fails with E_ALREADY_INIT.
    bool Construct();                                       // empty, capacity 16
    bool Construct(const String* source);                   // copy, with the source's capacity
    bool Construct(const unsigned short* text);             // capacity length + 16
    bool Construct(const unsigned short* text, int count);  // first min(count, length) units
    bool Construct(const char* utf8);                       // decoded text, capacity length + 16
    bool Construct(unsigned short unit);                    // one unit (also the unit 0)
    bool Construct(int capacity);                           // empty; 0 gives 16
    // A char16_t unit is a unit, not a capacity.
    bool Construct(char16_t unit) { return Construct(static_cast<unsigned short>(unit)); }

    // Replacing the whole text.
    bool Set(const String* source);
    bool Set(const unsigned short* text);
    bool Set(const unsigned short* text, int count);
    bool Set(const char* utf8);
    bool Set(unsigned short unit);
    bool CopyFrom(const unsigned short* text, int count);
    bool CopyFrom(const char* utf8, int count);
    bool CopyFrom(const String* source, int count);
    bool SetSubstring(const unsigned short* text, int start);
    bool SetSubstring(const unsigned short* text, int start, int end);  // end inclusive
    bool SetSubstring(const char* utf8, int start);
    bool SetSubstring(const char* utf8, int start, int end);
    bool SetSubstring(const String* source, int start);
    bool SetSubstring(const String* source, int start, int end);

    // Appending.
    bool Append(const unsigned short* text);
    bool Append(const unsigned short* text, int count);
    bool Append(const String* source);
    bool Append(const char* utf8);
    bool Append(unsigned short unit);
    bool Append(char c);  // widened as a signed byte: 0x80-0xFF become 0xFF80-0xFFFF
    bool Append(short value);
    bool Append(int value);
    bool Append(long value);
    bool Append(long long value);
    bool Append(double value);  // "%f", trailing zeros and a bare '.' removed
    bool Append(char16_t unit) { return Append(static_cast<unsigned short>(unit)); }

    // Inserting at a unit index, 0 <= index <= length.
    bool Insert(unsigned short unit, int index);
    bool Insert(char c, int index);
    bool Insert(const unsigned short* text, int index);
    bool Insert(const String* source, int index);
    bool Insert(const char* utf8, int index);
    bool Insert(short value, int index);
    bool Insert(int value, int index);
    bool Insert(long value, int index);
    bool Insert(long long value, int index);
    bool Insert(char16_t unit, int index) {
        return Insert(static_cast<unsigned short>(unit), index);
    }

    // Other editing.
    bool Remove(int index, int count);
    void Clear();                          // back to empty with capacity 16
    bool SetCapacity(int capacity) const;  // exact; a longer text is cut
    bool SetChar(unsigned short unit, int index);

    // Queries.
    int GetLength() const;    // -1 when unconstructed
    int GetCapacity() const;  // -1 when there is no buffer
    bool IsEmpty() const;
    const unsigned short* GetPointer() const;  // null when unconstructed
    bool GetChar(int index, unsigned short* unit) const;
    int GetUTF8Size() const;  // bytes of the UTF-8 form including its NUL
    bool GetUTF8(char* buffer, int size) const;

    // Comparison: -1, 0 or 1 by unsigned unit order; the count forms look at most count units.
    int CompareTo(const String* other) const;
    int CompareTo(const unsigned short* other) const;
    int CompareTo(const char* other) const;
    int CompareTo(const String* other, int count) const;
    int CompareTo(const unsigned short* other, int count) const;
    int CompareTo(const char* other, int count) const;
    // As CompareTo, with ASCII letters compared as small letters.
    int CompareToIgnoreCase(const String* other) const;
    int CompareToIgnoreCase(const unsigned short* other) const;
    int CompareToIgnoreCase(const char* other) const;
    int CompareToIgnoreCase(const String* other, int count) const;
    int CompareToIgnoreCase(const unsigned short* other, int count) const;
    int CompareToIgnoreCase(const char* other, int count) const;

    // Search: index of the first (last) occurrence of the needle, -1 when absent.
    int Find(const String* needle) const;
    int Find(const unsigned short* needle) const;
    int Find(const char* needle) const;
    int ReverseFind(const String* needle) const;
    int ReverseFind(const unsigned short* needle) const;
    int ReverseFind(const char* needle) const;

    // Trimming and ASCII case conversion.
    void Trim();  // removes leading and trailing units <= 0x20
    void MakeUpper();
    void MakeLower();

    // Cuts the first token (delimited by any unit of the delimiters) off this String into token
    // (which may be null); this String keeps the text after the delimiter that ended it.
    bool Token(const String* delimiters, String* token);
    bool Token(const unsigned short* delimiters, String* token);
    bool Token(const char* delimiters, String* token);

private:
    std::unique_ptr<StringImpl> m_impl;
};

// How ToUtf8 writes surrogate units.
enum class Utf8Surrogates {
    kPaired,    // a pair as one 4-byte character, a lone surrogate as U+FFFD (String's own form)
    kLoneKept,  // a pair as one 4-byte character, a lone surrogate in its own 3 bytes, so that
                // no unit of the text is lost (names of legacy memos)
};

// The UTF-8 form of UTF-16 units in out, every unit included (a 0 unit is a 0 byte; pass the
// text up to its NUL where the text ends there). Returns 0, or E_OUT_OF_MEMORY when the text
// cannot be allocated (out is then unchanged). Never throws; never changes the last error.
ORVI_EXPORT uint32_t ToUtf8(std::u16string_view units, std::string& out,
                            Utf8Surrogates form = Utf8Surrogates::kPaired) noexcept;

// The UTF-8 text of a String (up to its first NUL) in out, for the file system and other C
// interfaces. Returns 0, or the error code for the caller to report: E_INVALID_ARG for a null or
// unconstructed String, E_OUT_OF_MEMORY when the text cannot be allocated. Never throws; never
// changes the last error.
ORVI_EXPORT uint32_t ToUtf8(const String* text, std::string& out) noexcept;

}  // namespace Orvi
