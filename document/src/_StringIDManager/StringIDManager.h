#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Orvi {

class String;
class StringIDManagerImpl;

// A page's interned strings: each distinct text is kept once under a small id with a count of
// its holders, so that objects store the id (strokes keep their pen names this way). Ids are
// handed out in rising order and never twice in one table.
//
// Byte form (little-endian): a u16 entry count, then per entry in ascending id order an i32 id, a
// u16 length in UTF-16 units and the units. An empty table has no byte form (size 0).
//
// A release keeps an entry while its count is 0: objects of the page that are not loaded yet
// still name it, and an object attached again binds its id again. Every operation on a table
// that was never constructed fails with E_INVALID_STATE.
class StringIDManager {
public:
    // The largest number of entries and of units per text that the byte form holds.
    static constexpr int kMaxEntries = 0xFFFF;
    static constexpr int kMaxTextLength = 0xFFFF;

    StringIDManager();
    ~StringIDManager();
    StringIDManager(const StringIDManager&) = delete;
    StringIDManager& operator=(const StringIDManager&) = delete;

    bool Construct();

    // The id of an equal text with one holder more, or a new entry with count 1. -1 when the text
    // is null or unconstructed (E_INVALID_ARG), longer than the byte form holds (E_INVALID_ARG) or
    // the table is full (E_OUT_OF_RANGE).
    int Bind(const String* text);
    // One holder more of an id that exists; false (no error code) otherwise.
    bool Bind(int id);
    // One holder less; the entry is removed only by a release below 0. An absent id or text fails
    // with E_DATA_NOT_FOUND.
    bool Release(int id);
    bool Release(const String* text);

    // The table's own String of the id (valid until the entry goes), or null (E_DATA_NOT_FOUND).
    const String* GetString(int id) const;
    // The lowest id with an equal text, or -1 (E_DATA_NOT_FOUND).
    int FindId(const String* text) const;
    bool IsExist(const String* text) const;
    int GetCount() const;
    // The holder count of an id, -1 when it has none.
    int GetRefCount(int id) const;
    // Deletes every text; counts and the next id stay.
    bool Clear();

    int GetBinarySize() const;
    // Writes the byte form into a buffer of GetBinarySize() bytes (an empty table: 00 00).
    bool GetBinary(uint8_t* buffer) const;
    bool GetBinary(std::vector<uint8_t>* out) const;
    // Replaces the entries by those of size bytes of byte form; new entries start with count 0 and
    // the next id follows the last one. Bytes that are not exactly a well-formed table (ids
    // rising, lengths within the bytes, no trailing bytes) fail with E_INVALID_DATA and leave the
    // table unchanged.
    bool ApplyBinary(const uint8_t* buffer, int size);

private:
    std::unique_ptr<StringIDManagerImpl> m_impl;
};

}  // namespace Orvi
