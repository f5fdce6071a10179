/*
 * Interns texts in two maps keyed by id, one for the texts and one for their holder counts. Bind
 * walks the texts for an equal one and copies the new text in only when none matches; a release by
 * text finds the id first and then releases that. Counts can outlive texts, since Clear empties
 * the text map alone and ApplyBinary swaps in new texts beside the counts already there. The byte
 * form is written in the text map's ascending id order, which ApplyBinary demands when it reads it
 * back. Construct must succeed before any other operation.
 */
#include "_StringIDManager/StringIDManager.h"

#include <climits>
#include <cstring>
#include <map>
#include <new>

#include "_Common/DocLog.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/Handle.h"
#include "orvi/String.h"

namespace Orvi {

class StringIDManagerImpl {
public:
    // The interned texts in ascending id order.
    std::map<int32_t, std::unique_ptr<String>> strings;
    // Holders per id; an id keeps its count when its text is cleared.
    std::map<int32_t, int32_t> refCounts;
    // The id for the next new text. Bind refuses to go on at INT32_MAX, so the increment cannot
    // overflow.
    int32_t nextId = 0;
};

namespace {

constexpr size_t kEntryHeaderSize = 6;  // i32 id, u16 length

// A new String holding count units (count may be 0).
std::unique_ptr<String> MakeText(const unsigned short* units, int count) {
    auto text = std::unique_ptr<String>(new (std::nothrow) String());
    if (!text || !text->Construct(units, count)) return nullptr;
    return text;
}

// The length of a text as the byte form stores it.
int TextLength(const String& text) {
    // An unconstructed text reports a negative length and counts as empty.
    const int n = text.GetLength();
    return n < 0 ? 0 : n;
}

}  // namespace

StringIDManager::StringIDManager() = default;
StringIDManager::~StringIDManager() = default;

bool StringIDManager::Construct() {
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail)) return false;
    return true;
}

int StringIDManager::Bind(const String* text) {
    try {
        ORVI_BODY_OR(-1, Doc::kFail);
        if (!text || text->GetLength() < 0) return ORVI_FAIL_AS(-1, Doc::kFail, E_INVALID_ARG);
        // The walk goes up by id, so the lowest id wins if a loaded table holds the same text
        // twice; ApplyBinary checks ids, not texts.
        for (auto& [id, stored] : m_impl->strings) {
            if (stored->CompareTo(text) == 0) {
                ++m_impl->refCounts[id];
                return id;
            }
        }
        // What the byte form cannot hold is refused here, so a saved page always reads back.
        if (text->GetLength() > kMaxTextLength)
            return ORVI_FAIL_AS(-1, Doc::kFail, E_INVALID_ARG, "Bind - text too long (%d)",
                                text->GetLength());
        if (static_cast<int>(m_impl->strings.size()) >= kMaxEntries || m_impl->nextId == INT32_MAX)
            return ORVI_FAIL_AS(-1, Doc::kFail, E_OUT_OF_RANGE, "Bind - string table is full");
        // The copy is made before an id is taken, so a failed copy uses up no id.
        auto copy = MakeText(text->GetPointer(), text->GetLength());
        if (!copy) return ORVI_FAIL_AS(-1, Doc::kFail, E_OUT_OF_MEMORY);
        const int32_t id = m_impl->nextId++;
        m_impl->strings[id] = std::move(copy);
        m_impl->refCounts[id] = 1;
        return id;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(-1, Doc::kFail, E_OUT_OF_MEMORY);
    }
}

bool StringIDManager::Bind(int id) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (id < 0) return false;
    // Only the counts are asked, so an id whose text was cleared can still gain a holder.
    auto it = m_impl->refCounts.find(id);
    if (it == m_impl->refCounts.end()) return false;
    ++it->second;
    return true;
}

bool StringIDManager::Release(int id) {
    ORVI_BODY_OR(false, Doc::kFail);
    auto it = m_impl->refCounts.find(id);
    if (it == m_impl->refCounts.end()) return ORVI_FAIL(Doc::kFail, E_DATA_NOT_FOUND);
    // The test is below 0, not at 0. A text bound once has count 1: the first release leaves 0 and
    // keeps it, the second reaches -1 and erases text and count. A freshly loaded entry at count 0
    // goes at its first release without a bind.
    if (--it->second < 0) {
        m_impl->refCounts.erase(it);
        m_impl->strings.erase(id);
    }
    return true;
}

bool StringIDManager::Release(const String* text) {
    ORVI_BODY_OR(false, Doc::kFail);
    // A null text skips the search and fails like an absent one.
    const int id = text ? FindId(text) : -1;
    if (id < 0) return ORVI_FAIL(Doc::kFail, E_DATA_NOT_FOUND);
    return Release(id);
}

const String* StringIDManager::GetString(int id) const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    auto it = m_impl->strings.find(id);
    if (it == m_impl->strings.end()) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_DATA_NOT_FOUND);
    return it->second.get();
}

int StringIDManager::FindId(const String* text) const {
    ORVI_BODY_OR(-1, Doc::kFail);
    if (text && text->GetLength() >= 0)
        for (auto& [id, stored] : m_impl->strings)
            if (stored->CompareTo(text) == 0) return id;
    return ORVI_FAIL_AS(-1, Doc::kFail, E_DATA_NOT_FOUND);
}

bool StringIDManager::IsExist(const String* text) const {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!text || text->GetLength() < 0) return false;
    // The same walk as FindId, but an absent text is a plain answer here and sets no error code.
    for (auto& entry : m_impl->strings)
        if (entry.second->CompareTo(text) == 0) return true;
    return false;
}

int StringIDManager::GetCount() const {
    ORVI_BODY_OR(0, Doc::kFail);
    return static_cast<int>(m_impl->strings.size());
}

int StringIDManager::GetRefCount(int id) const {
    ORVI_BODY_OR(-1, Doc::kFail);
    auto it = m_impl->refCounts.find(id);
    return it == m_impl->refCounts.end() ? -1 : it->second;
}

bool StringIDManager::Clear() {
    ORVI_BODY_OR(false, Doc::kFail);
    // With nextId left alone, a text bound again after this gets a new id; the old ids keep their
    // counts but GetString no longer finds them.
    m_impl->strings.clear();
    return true;
}

int StringIDManager::GetBinarySize() const {
    ORVI_BODY_OR(0, Doc::kFail);
    if (m_impl->strings.empty()) return 0;
    // Bind and ApplyBinary keep at most 65,535 entries of at most 65,535 units: this fits an int.
    int size = 2;
    // The texts "ab" and "" take 2 + (6 + 4) + (6 + 0) = 18 bytes.
    for (auto& entry : m_impl->strings)
        size += static_cast<int>(kEntryHeaderSize) + 2 * TextLength(*entry.second);
    return size;
}

bool StringIDManager::GetBinary(std::vector<uint8_t>* out) const {
    try {
        ORVI_BODY_OR(false, Doc::kFail);
        if (!out) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
        out->clear();
        ByteWriter writer(*out);
        // The count fits 16 bits: Bind stops at kMaxEntries and ApplyBinary reads no larger count.
        writer.u16(static_cast<uint16_t>(m_impl->strings.size()));
        for (auto& [id, text] : m_impl->strings) {
            const int length = TextLength(*text);
            writer.i32(id);
            writer.u16(static_cast<uint16_t>(length));
            const unsigned short* units = text->GetPointer();
            for (int i = 0; i < length; ++i) writer.u16(units[i]);
        }
        return true;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(false, Doc::kFail, E_OUT_OF_MEMORY);
    }
}

bool StringIDManager::GetBinary(uint8_t* buffer) const {
    try {
        ORVI_BODY_OR(false, Doc::kFail);
        if (!buffer) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
        // The bytes are built aside first, so a failure leaves the caller's buffer untouched.
        std::vector<uint8_t> bytes;
        if (!GetBinary(&bytes)) return false;
        std::memcpy(buffer, bytes.data(), bytes.size());
        return true;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(false, Doc::kFail, E_OUT_OF_MEMORY);
    }
}

bool StringIDManager::ApplyBinary(const uint8_t* buffer, int size) {
    try {
        ORVI_BODY_OR(false, Doc::kFail);
        if ((!buffer && size > 0) || size < 0) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
        ByteReader reader(buffer, static_cast<size_t>(size));
        uint16_t count = 0;
        if (!reader.u16(count))
            return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "ApplyBinary - no entry count (%d bytes)",
                             size);
        // The entries are read whole before the table changes.
        std::map<int32_t, std::unique_ptr<String>> loaded;
        // Starting at -1 lets 0 be the first id and refuses negative ones.
        int32_t lastId = -1;
        std::vector<unsigned short> units;
        for (int i = 0; i < count; ++i) {
            int32_t id = 0;
            uint16_t length = 0;
            // The units are checked against the bytes left before they are read, so the unit reads
            // below cannot run short.
            if (!reader.i32(id) || !reader.u16(length) || reader.remaining() < 2u * length)
                return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "ApplyBinary - entry %d is cut short",
                                 i);
            // Ids 3, 5, 5 fail at the third entry. INT32_MAX is refused because the next id, one
            // above the last, would overflow.
            if (id <= lastId || id == INT32_MAX)
                return ORVI_FAIL(Doc::kFail, E_INVALID_DATA,
                                 "ApplyBinary - entry %d has id %d after id %d", i, id, lastId);
            units.resize(length);
            for (auto& unit : units) reader.u16(unit);
            auto text = MakeText(units.data(), length);
            if (!text) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
            loaded[id] = std::move(text);
            lastId = id;
        }
        if (!reader.atEnd())
            return ORVI_FAIL(Doc::kFail, E_INVALID_DATA,
                             "ApplyBinary - %zu bytes after the entries", reader.remaining());
        // The old texts die with loaded on return, so pointers from an earlier GetString are no
        // longer valid.
        m_impl->strings.swap(loaded);
        // emplace leaves an existing count as it is: an id with 2 holders still has 2 after the
        // load, and only ids without a count start at 0.
        for (auto& entry : m_impl->strings) m_impl->refCounts.emplace(entry.first, 0);
        // After a last id of 7 the next is 8. An empty table keeps the old nextId, since lastId is
        // still -1 and would restart the ids at 0.
        if (count > 0) m_impl->nextId = lastId + 1;
        return true;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(false, Doc::kFail, E_OUT_OF_MEMORY);
    }
}

}  // namespace Orvi
