#include "orvi/Bundle.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "orvi/ByteReader.h"
#include "orvi/Fail.h"
#include "orvi/Handle.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{nullptr, 0};

// Flags byte of the byte form: which sections follow, in this order.
constexpr uint8_t kStringSection = 0x01;
constexpr uint8_t kIntSection = 0x02;
constexpr uint8_t kStringArraySection = 0x04;
constexpr uint8_t kByteArraySection = 0x08;
constexpr uint8_t kKnownSections = 0x0F;

// A string length with its top bit set marks a stored null string.
constexpr uint16_t kNullString = 0xFFFF;

struct StringArray {
    std::unique_ptr<String[]> values;  // null when the entry holds no array
    int32_t count = 0;
};

struct ByteArray {
    std::unique_ptr<unsigned char[]> data;  // null when the entry holds no buffer
    int32_t count = 0;
};

// Keys are UTF-8 bytes; std::string orders them as unsigned bytes, a prefix first, which is the
// order of entries in the byte form.
template <class V>
using KeyMap = std::map<std::string, V>;

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF), so that decoding them and encoding the result again gives the same bytes.
bool IsCanonicalUtf8(const uint8_t* s, size_t n) {
    size_t i = 0;
    while (i < n) {
        const uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint8_t lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (n - i < len) return false;
        if (s[i + 1] < lo || s[i + 1] > hi) return false;
        for (size_t k = 2; k < len; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
        i += len;
    }
    return true;
}

// Writes the byte form into a buffer already known to be large enough.
class FormWriter {
public:
    explicit FormWriter(unsigned char* out) : p_(out) {}
    void u8(uint8_t v) { *p_++ = v; }
    void u16(uint16_t v) {
        p_[0] = static_cast<unsigned char>(v);
        p_[1] = static_cast<unsigned char>(v >> 8);
        p_ += 2;
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) p_[i] = static_cast<unsigned char>(v >> (8 * i));
        p_ += 4;
    }
    void bytes(const void* data, size_t n) {
        if (n) std::memcpy(p_, data, n);
        p_ += n;
    }
    void key(const std::string& k) {
        u16(static_cast<uint16_t>(k.size() + 1));
        bytes(k.data(), k.size());
        u8(0);
    }
    // A length and that many units, without terminator.
    void units(const String& s) {
        const int n = s.GetLength();
        const unsigned short* text = s.GetPointer();
        u16(static_cast<uint16_t>(n));
        for (int i = 0; i < n; ++i) u16(text[i]);
    }

private:
    unsigned char* p_;
};

}  // namespace

class BundleImpl {
public:
    KeyMap<std::unique_ptr<String>> strings;  // a null pointer is a stored null string
    KeyMap<int32_t> ints;
    KeyMap<StringArray> stringArrays;
    KeyMap<ByteArray> byteArrays;

    size_t Size() const {
        return strings.size() + ints.size() + stringArrays.size() + byteArrays.size();
    }

    void Clear() {
        strings.clear();
        ints.clear();
        stringArrays.clear();
        byteArrays.clear();
    }

    // Stores the value under the key, replacing that key's entry. Allocates before it changes
    // anything, so a failure leaves the map as it was.
    template <class V>
    static bool Store(KeyMap<V>& map, const std::string& key, V&& value) {
        // Forms list keys in ascending order, so the place to insert is usually the end.
        auto it = !map.empty() && map.rbegin()->first < key ? map.end() : map.lower_bound(key);
        if (it != map.end() && it->first == key) {
            it->second = std::move(value);
            return true;
        }
        if (map.size() >= static_cast<size_t>(Bundle::kMaxEntries))
            return ORVI_FAIL(kFail, E_INVALID_ARG);
        try {
            map.emplace_hint(it, key, std::move(value));
        } catch (const std::bad_alloc&) {
            return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        }
        return true;
    }

    // Moves every entry of from into to, replacing entries of the same key. Moves map nodes and
    // values only, so it cannot fail once the entry counts have been checked.
    template <class V>
    static void MergeInto(KeyMap<V>& to, KeyMap<V>& from) {
        if (to.empty()) {
            to.swap(from);
            return;
        }
        while (!from.empty()) {
            auto node = from.extract(from.begin());
            auto it = to.find(node.key());
            if (it != to.end())
                it->second = std::move(node.mapped());
            else
                to.insert(std::move(node));
        }
    }

    template <class V>
    static size_t SizeAfterMerge(const KeyMap<V>& to, const KeyMap<V>& from) {
        size_t n = to.size();
        for (const auto& entry : from)
            if (!to.count(entry.first)) ++n;
        return n;
    }

    // Byte count of the form, 0 when empty; kUnwritable when a value no longer fits the form's
    // length fields. The Put operations refuse such values, but the getters hand out the stored
    // Strings themselves, and a caller may lengthen one in place.
    static constexpr uint64_t kUnwritable = UINT64_MAX;
    uint64_t BinarySize() const {
        if (Size() == 0) return 0;
        uint64_t n = 1;
        bool fits = true;
        auto section = [&n](const auto& map, auto valueSize) {
            if (map.empty()) return;
            n += 2;
            for (const auto& [key, value] : map) n += 2 + key.size() + 1 + valueSize(value);
        };
        section(strings, [&fits](const std::unique_ptr<String>& s) -> uint64_t {
            const int length = s ? s->GetLength() : 0;
            if (length > Bundle::kMaxStringUnits) fits = false;
            return 2 + 2 * uint64_t(length);
        });
        section(ints, [](int32_t) -> uint64_t { return 4; });
        section(stringArrays, [&fits](const StringArray& a) -> uint64_t {
            uint64_t m = 2;
            for (int32_t i = 0; a.values && i < a.count; ++i) {
                const int length = a.values[i].GetLength();
                if (length > Bundle::kMaxElementUnits) fits = false;
                m += 2 + 2 * uint64_t(length);
            }
            return m;
        });
        section(byteArrays, [](const ByteArray& b) -> uint64_t { return 2 + uint64_t(b.count); });
        return fits ? n : kUnwritable;
    }

    void Write(unsigned char* out) const {
        FormWriter w(out);
        uint8_t flags = 0;
        if (!strings.empty()) flags |= kStringSection;
        if (!ints.empty()) flags |= kIntSection;
        if (!stringArrays.empty()) flags |= kStringArraySection;
        if (!byteArrays.empty()) flags |= kByteArraySection;
        w.u8(flags);
        if (!strings.empty()) {
            w.u16(static_cast<uint16_t>(strings.size()));
            for (const auto& [key, value] : strings) {
                w.key(key);
                if (value)
                    w.units(*value);
                else
                    w.u16(kNullString);
            }
        }
        if (!ints.empty()) {
            w.u16(static_cast<uint16_t>(ints.size()));
            for (const auto& [key, value] : ints) {
                w.key(key);
                w.u32(static_cast<uint32_t>(value));
            }
        }
        if (!stringArrays.empty()) {
            w.u16(static_cast<uint16_t>(stringArrays.size()));
            for (const auto& [key, value] : stringArrays) {
                w.key(key);
                w.u16(static_cast<uint16_t>(value.count));
                for (int32_t i = 0; value.values && i < value.count; ++i) w.units(value.values[i]);
            }
        }
        if (!byteArrays.empty()) {
            w.u16(static_cast<uint16_t>(byteArrays.size()));
            for (const auto& [key, value] : byteArrays) {
                w.key(key);
                w.u16(static_cast<uint16_t>(value.count));
                w.bytes(value.data.get(), static_cast<size_t>(value.count));
            }
        }
    }

    bool Read(ByteReader& r);

private:
    // Reading scratch: units of one text, NUL-terminated, reused from entry to entry.
    std::vector<unsigned short> units_;
    std::string keyBytes_;

    bool ReadKey(ByteReader& r, std::string& key);
    bool ReadUnits(ByteReader& r, uint16_t count, String& out);
};

namespace {

// The UTF-8 form of a key, as the maps hold it. Sets the code and returns false for a null key
// (E_INVALID_ARG) and one that is not constructed (E_INVALID_DATA).
bool KeyOf(const String* key, std::string& out) {
    if (!key) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!key->GetPointer()) return ORVI_FAIL(kFail, E_INVALID_DATA);
    const int size = key->GetUTF8Size();  // with its NUL
    if (size <= 0) return ORVI_FAIL(kFail, E_INVALID_DATA);
    try {
        out.assign(static_cast<size_t>(size), '\0');
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    if (!key->GetUTF8(out.data(), size)) return false;
    out.resize(std::strlen(out.c_str()));
    return true;
}

bool IsConstructed(const String& s) {
    return s.GetPointer() != nullptr;
}

// A copy of a String with its text and capacity.
bool CopyString(const String& source, std::unique_ptr<String>& out) {
    if (!IsConstructed(source)) return ORVI_FAIL(kFail, E_INVALID_DATA);
    std::unique_ptr<String> copy(new (std::nothrow) String);
    if (!copy) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    if (!copy->Construct(&source)) return false;
    out = std::move(copy);
    return true;
}

bool CopyStringArray(const String* values, int count, StringArray& out) {
    out.count = count;
    if (!values || count <= 0) {
        out.count = 0;
        return true;
    }
    for (int i = 0; i < count; ++i) {
        if (!IsConstructed(values[i])) return ORVI_FAIL(kFail, E_INVALID_DATA);
        if (values[i].GetLength() > Bundle::kMaxElementUnits)
            return ORVI_FAIL(kFail, E_INVALID_ARG);
    }
    out.values.reset(new (std::nothrow) String[static_cast<size_t>(count)]);
    if (!out.values) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    for (int i = 0; i < count; ++i)
        if (!out.values[i].Construct(&values[i])) return false;
    return true;
}

bool CopyByteArray(const unsigned char* data, int length, ByteArray& out) {
    out.count = length;
    if (!data || length <= 0) {
        out.count = 0;
        return true;
    }
    out.data.reset(new (std::nothrow) unsigned char[static_cast<size_t>(length)]);
    if (!out.data) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    std::memcpy(out.data.get(), data, static_cast<size_t>(length));
    return true;
}

}  // namespace

bool BundleImpl::ReadKey(ByteReader& r, std::string& key) {
    uint16_t k = 0;
    const uint8_t* bytes = nullptr;
    if (!r.u16(k) || !r.view(bytes, k)) return ORVI_FAIL(kFail, E_INVALID_DATA);
    // The key is the text before its first 0 byte; a key without one is corrupt.
    const void* nul = k ? std::memchr(bytes, 0, k) : nullptr;
    if (!nul) return ORVI_FAIL(kFail, E_INVALID_DATA);
    const size_t n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes);
    try {
        if (IsCanonicalUtf8(bytes, n)) {
            key.assign(reinterpret_cast<const char*>(bytes), n);
            return true;
        }
        // Malformed text: take the key as a String made from it would give it.
        keyBytes_.assign(reinterpret_cast<const char*>(bytes), n);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    String decoded;
    if (!decoded.Construct(keyBytes_.c_str())) return false;
    if (!KeyOf(&decoded, key)) return false;
    if (key.size() > static_cast<size_t>(Bundle::kMaxKeyBytes))
        return ORVI_FAIL(kFail, E_INVALID_DATA);
    return true;
}

// Reads count units into out; the text ends at a 0 unit.
bool BundleImpl::ReadUnits(ByteReader& r, uint16_t count, String& out) {
    const uint8_t* bytes = nullptr;
    if (!r.view(bytes, size_t(count) * 2)) return ORVI_FAIL(kFail, E_INVALID_DATA);
    try {
        units_.resize(size_t(count) + 1);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    ByteReader text(bytes, size_t(count) * 2);
    for (size_t i = 0; i < count; ++i) {
        uint16_t unit = 0;
        text.u16(unit);
        units_[i] = unit;
    }
    units_[count] = 0;
    return out.Construct(units_.data(), count);
}

bool BundleImpl::Read(ByteReader& r) {
    uint8_t flags = 0;
    if (!r.u8(flags) || (flags & ~kKnownSections)) return ORVI_FAIL(kFail, E_INVALID_DATA);
    std::string key;

    // Each section: a count, then that many entries, each at least minEntry bytes long; a count
    // that the remaining bytes cannot hold is refused before anything is read.
    auto section = [&r, flags](uint8_t bit, size_t minEntry, auto readEntry) -> bool {
        if (!(flags & bit)) return true;
        uint16_t n = 0;
        if (!r.u16(n) || size_t(n) * minEntry > r.remaining())
            return ORVI_FAIL(kFail, E_INVALID_DATA);
        for (uint16_t i = 0; i < n; ++i)
            if (!readEntry()) return false;
        return true;
    };
    // Key: 2 bytes of length and at least the 0 byte.
    constexpr size_t kMinKey = 3;

    return section(kStringSection, kMinKey + 2,
                   [&]() -> bool {
                       if (!ReadKey(r, key)) return false;
                       uint16_t length = 0;
                       if (!r.u16(length)) return ORVI_FAIL(kFail, E_INVALID_DATA);
                       std::unique_ptr<String> value;
                       if (!(length & 0x8000)) {
                           value.reset(new (std::nothrow) String);
                           if (!value) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
                           if (!ReadUnits(r, length, *value)) return false;
                       }
                       return Store(strings, key, std::move(value));
                   }) &&
           section(kIntSection, kMinKey + 4,
                   [&]() -> bool {
                       if (!ReadKey(r, key)) return false;
                       int32_t value = 0;
                       if (!r.i32(value)) return ORVI_FAIL(kFail, E_INVALID_DATA);
                       return Store(ints, key, std::move(value));
                   }) &&
           section(kStringArraySection, kMinKey + 2,
                   [&]() -> bool {
                       if (!ReadKey(r, key)) return false;
                       uint16_t count = 0;
                       // Every element takes at least its 2-byte length.
                       if (!r.u16(count) || size_t(count) * 2 > r.remaining())
                           return ORVI_FAIL(kFail, E_INVALID_DATA);
                       StringArray array;
                       array.count = count;
                       if (count) {
                           array.values.reset(new (std::nothrow) String[count]);
                           if (!array.values) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
                           for (uint16_t i = 0; i < count; ++i) {
                               uint16_t length = 0;
                               if (!r.u16(length)) return ORVI_FAIL(kFail, E_INVALID_DATA);
                               if (!ReadUnits(r, length, array.values[i])) return false;
                           }
                       }
                       return Store(stringArrays, key, std::move(array));
                   }) &&
           section(kByteArraySection, kMinKey + 2, [&]() -> bool {
               if (!ReadKey(r, key)) return false;
               uint16_t count = 0;
               const uint8_t* bytes = nullptr;
               if (!r.u16(count) || !r.view(bytes, count)) return ORVI_FAIL(kFail, E_INVALID_DATA);
               ByteArray array;
               if (!CopyByteArray(bytes, count, array)) return false;
               array.count = count;
               return Store(byteArrays, key, std::move(array));
           });
}

Bundle::Bundle() = default;

Bundle::~Bundle() = default;

bool Bundle::Construct() {
    return ORVI_CONSTRUCT_BODY(m_impl, kFail);
}

bool Bundle::PutString(const String* key, const String* value) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    std::string k;
    if (!KeyOf(key, k)) return false;
    if (k.size() > size_t(kMaxKeyBytes)) return ORVI_FAIL(kFail, E_INVALID_ARG);
    std::unique_ptr<String> copy;
    if (value) {
        if (!IsConstructed(*value)) return ORVI_FAIL(kFail, E_INVALID_DATA);
        if (value->GetLength() > kMaxStringUnits) return ORVI_FAIL(kFail, E_INVALID_ARG);
        if (!CopyString(*value, copy)) return false;
    }
    return BundleImpl::Store(m_impl->strings, k, std::move(copy));
}

bool Bundle::PutInt(const String* key, int value) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    std::string k;
    if (!KeyOf(key, k)) return false;
    if (k.size() > size_t(kMaxKeyBytes)) return ORVI_FAIL(kFail, E_INVALID_ARG);
    return BundleImpl::Store(m_impl->ints, k, int32_t{value});
}

bool Bundle::PutStringArray(const String* key, const String* const values, int count) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    std::string k;
    if (!KeyOf(key, k)) return false;
    if (k.size() > size_t(kMaxKeyBytes) || count > kMaxArrayCount)
        return ORVI_FAIL(kFail, E_INVALID_ARG);
    StringArray array;
    if (!CopyStringArray(values, count, array)) return false;
    return BundleImpl::Store(m_impl->stringArrays, k, std::move(array));
}

bool Bundle::PutByteArray(const String* key, const unsigned char* const data, int length) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    std::string k;
    if (!KeyOf(key, k)) return false;
    if (k.size() > size_t(kMaxKeyBytes) || length > kMaxByteArrayLength)
        return ORVI_FAIL(kFail, E_INVALID_ARG);
    ByteArray array;
    if (!CopyByteArray(data, length, array)) return false;
    return BundleImpl::Store(m_impl->byteArrays, k, std::move(array));
}

namespace {

// The entry of a key in one of the maps, or null with the code set: E_INVALID_DATA without a
// body, the key's own code, E_DATA_NOT_FOUND when absent.
template <class V>
const V* Lookup(const BundleImpl* impl, const KeyMap<V> BundleImpl::*map, const String* key) {
    if (!impl) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA);
    std::string k;
    if (!KeyOf(key, k)) return nullptr;
    const auto& m = impl->*map;
    auto it = m.find(k);
    if (it == m.end()) return ORVI_FAIL_AS(nullptr, kFail, E_DATA_NOT_FOUND);
    return &it->second;
}

// Whether the key has an entry in the map; false with a code only for a bad Bundle or key.
template <class V>
bool Contains(const BundleImpl* impl, const KeyMap<V> BundleImpl::*map, const String* key) {
    if (!impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    std::string k;
    if (!KeyOf(key, k)) return false;
    return (impl->*map).count(k) != 0;
}

template <class V>
bool Erase(BundleImpl* impl, KeyMap<V> BundleImpl::*map, const String* key) {
    if (!impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!key) return true;
    std::string k;
    if (!KeyOf(key, k)) return false;
    (impl->*map).erase(k);
    return true;
}

}  // namespace

String* Bundle::GetString(const String* key) const {
    const auto* v = Lookup(m_impl.get(), &BundleImpl::strings, key);
    return v ? v->get() : nullptr;
}

int Bundle::GetInt(const String* key) const {
    const auto* v = Lookup(m_impl.get(), &BundleImpl::ints, key);
    return v ? *v : 0;
}

String* Bundle::GetStringArray(const String* key) const {
    const auto* v = Lookup(m_impl.get(), &BundleImpl::stringArrays, key);
    return v ? v->values.get() : nullptr;
}

int Bundle::GetStringArrayCount(const String* key) const {
    const auto* v = Lookup(m_impl.get(), &BundleImpl::stringArrays, key);
    return v ? v->count : 0;
}

unsigned char* Bundle::GetByteArray(const String* key) const {
    const auto* v = Lookup(m_impl.get(), &BundleImpl::byteArrays, key);
    return v ? v->data.get() : nullptr;
}

int Bundle::GetByteArrayCount(const String* key) const {
    const auto* v = Lookup(m_impl.get(), &BundleImpl::byteArrays, key);
    return v ? v->count : 0;
}

bool Bundle::HasExtraDataString(const String* key) const {
    return Contains(m_impl.get(), &BundleImpl::strings, key);
}

bool Bundle::HasExtraDataInt(const String* key) const {
    return Contains(m_impl.get(), &BundleImpl::ints, key);
}

bool Bundle::HasExtraDataStringArray(const String* key) const {
    return Contains(m_impl.get(), &BundleImpl::stringArrays, key);
}

bool Bundle::HasExtraDataByteArray(const String* key) const {
    return Contains(m_impl.get(), &BundleImpl::byteArrays, key);
}

bool Bundle::RemoveString(const String* key) {
    return Erase(m_impl.get(), &BundleImpl::strings, key);
}

bool Bundle::RemoveInt(const String* key) {
    return Erase(m_impl.get(), &BundleImpl::ints, key);
}

bool Bundle::RemoveStringArray(const String* key) {
    return Erase(m_impl.get(), &BundleImpl::stringArrays, key);
}

bool Bundle::RemoveByteArray(const String* key) {
    return Erase(m_impl.get(), &BundleImpl::byteArrays, key);
}

bool Bundle::RemoveAll() {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    m_impl->Clear();
    return true;
}

bool Bundle::IsEmpty() const {
    return !m_impl || m_impl->Size() == 0;
}

int Bundle::GetSize() const {
    if (!m_impl) return ORVI_FAIL_AS(-1, kFail, E_INVALID_DATA);
    return static_cast<int>(m_impl->Size());
}

bool Bundle::Copy(Bundle* target) const {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!target) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!target->m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (target == this) return true;
    // Built aside and swapped in, so a failure leaves the target as it was.
    std::unique_ptr<BundleImpl> copy;
    if (!ORVI_CONSTRUCT_BODY(copy, kFail)) return false;
    for (const auto& [key, value] : m_impl->strings) {
        std::unique_ptr<String> s;
        if (value && !CopyString(*value, s)) return false;
        if (!BundleImpl::Store(copy->strings, key, std::move(s))) return false;
    }
    for (const auto& [key, value] : m_impl->ints)
        if (!BundleImpl::Store(copy->ints, key, int32_t{value})) return false;
    for (const auto& [key, value] : m_impl->stringArrays) {
        if (value.count <= 0) continue;
        StringArray a;
        if (!CopyStringArray(value.values.get(), value.count, a)) return false;
        if (!BundleImpl::Store(copy->stringArrays, key, std::move(a))) return false;
    }
    for (const auto& [key, value] : m_impl->byteArrays) {
        if (value.count <= 0) continue;
        ByteArray b;
        if (!CopyByteArray(value.data.get(), value.count, b)) return false;
        if (!BundleImpl::Store(copy->byteArrays, key, std::move(b))) return false;
    }
    target->m_impl.swap(copy);
    return true;
}

int Bundle::GetBinarySize() const {
    if (!m_impl) return ORVI_FAIL_AS(0, kFail, E_INVALID_DATA);
    const uint64_t size = m_impl->BinarySize();
    if (size > uint64_t(INT_MAX)) return ORVI_FAIL_AS(-1, kFail, E_INVALID_DATA);
    return static_cast<int>(size);
}

bool Bundle::GetBinary(unsigned char* out) const {
    return GetBinary(out, SIZE_MAX);
}

bool Bundle::GetBinary(unsigned char* out, size_t size) const {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!out) return ORVI_FAIL(kFail, E_INVALID_ARG);
    const uint64_t needed = m_impl->BinarySize();
    if (needed > uint64_t(INT_MAX)) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (needed == 0) {  // an empty Bundle writes the flags byte alone
        if (size < 1) return ORVI_FAIL(kFail, E_INVALID_ARG);
        out[0] = 0;
        return true;
    }
    if (needed > size) return ORVI_FAIL(kFail, E_INVALID_ARG);
    m_impl->Write(out);
    return true;
}

bool Bundle::ApplyBinary(const unsigned char* data, size_t size, size_t* consumed) {
    if (!m_impl) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!data && size) return ORVI_FAIL(kFail, E_INVALID_ARG);
    // Read into a Bundle of its own and merge only a form that was read whole.
    BundleImpl parsed;
    ByteReader reader(data, size);
    if (!parsed.Read(reader)) return false;
    auto fits = [](size_t n) { return n <= size_t(kMaxEntries); };
    if (!fits(BundleImpl::SizeAfterMerge(m_impl->strings, parsed.strings)) ||
        !fits(BundleImpl::SizeAfterMerge(m_impl->ints, parsed.ints)) ||
        !fits(BundleImpl::SizeAfterMerge(m_impl->stringArrays, parsed.stringArrays)) ||
        !fits(BundleImpl::SizeAfterMerge(m_impl->byteArrays, parsed.byteArrays)))
        return ORVI_FAIL(kFail, E_INVALID_DATA);
    BundleImpl::MergeInto(m_impl->strings, parsed.strings);
    BundleImpl::MergeInto(m_impl->ints, parsed.ints);
    BundleImpl::MergeInto(m_impl->stringArrays, parsed.stringArrays);
    BundleImpl::MergeInto(m_impl->byteArrays, parsed.byteArrays);
    if (consumed) *consumed = reader.offset();
    return true;
}

}  // namespace Orvi
