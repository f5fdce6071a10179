#pragma once

#include <cstddef>
#include <memory>

#include "orvi/Export.h"
#include "orvi/String.h"

namespace Orvi {

class BundleImpl;

// Named values: texts, 32-bit integers, arrays of texts and byte arrays, each kind with its own
// keys (one key may name a value of every kind at once). It holds the extra data of notes, pages
// and objects, and serialises itself to a compact byte form that the document files embed.
//
// Built in two phases: the constructor makes an empty handle, Construct creates the body. Failures
// return false, -1, 0 or null and set the thread's last error (Orvi::Error); every operation on a
// Bundle that was never constructed fails with E_INVALID_DATA (except IsEmpty, which gives true).
// A null key fails with E_INVALID_ARG, a key String that is not constructed with E_INVALID_DATA.
// No operation logs.
//
// Every stored value is the Bundle's own copy. The getters return pointers into the Bundle that
// stay valid until the entry is replaced or removed or the Bundle is destroyed.
//
// The byte form has fixed limits, and the Put operations refuse values beyond them with
// E_INVALID_ARG, so every Bundle can be written: at most kMaxEntries entries of each kind, keys
// of at most kMaxKeyBytes UTF-8 bytes, strings of at most kMaxStringUnits units, at most
// kMaxArrayCount elements of at most kMaxElementUnits units per string array, byte arrays of at
// most kMaxByteArrayLength bytes.
class ORVI_EXPORT Bundle {
public:
    static constexpr int kMaxEntries = 65535;
    static constexpr int kMaxKeyBytes = 65534;
    static constexpr int kMaxStringUnits = 32767;
    static constexpr int kMaxArrayCount = 65535;
    static constexpr int kMaxElementUnits = 65535;
    static constexpr int kMaxByteArrayLength = 65535;

    Bundle();
    virtual ~Bundle();

    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    // Creates the body. A second Construct fails with E_ALREADY_INIT.
    bool Construct();

    // Store a copy under the key, replacing that kind's entry of the key. A null value stores a
    // null string. An array or buffer is stored only when data is given and the count is above
    // 0; otherwise the entry holds no data and the count 0.
    bool PutString(const String* key, const String* value);
    bool PutInt(const String* key, int value);
    bool PutStringArray(const String* key, const String* const values, int count);
    bool PutByteArray(const String* key, const unsigned char* const data, int length);

    // The stored values; a missing key gives null or 0 with E_DATA_NOT_FOUND.
    String* GetString(const String* key) const;
    int GetInt(const String* key) const;
    String* GetStringArray(const String* key) const;  // the first of the array's Strings
    int GetStringArrayCount(const String* key) const;
    unsigned char* GetByteArray(const String* key) const;
    int GetByteArrayCount(const String* key) const;

    // Whether the key has an entry of that kind (a stored null value counts).
    bool HasExtraDataString(const String* key) const;
    bool HasExtraDataInt(const String* key) const;
    bool HasExtraDataStringArray(const String* key) const;
    bool HasExtraDataByteArray(const String* key) const;

    // Remove that kind's entry of the key; a null or missing key is a success.
    bool RemoveString(const String* key);
    bool RemoveInt(const String* key);
    bool RemoveStringArray(const String* key);
    bool RemoveByteArray(const String* key);
    bool RemoveAll();

    bool IsEmpty() const;
    int GetSize() const;  // entries of all kinds together; -1 when not constructed

    // Replaces the target's contents with copies of this Bundle's entries (arrays stored with
    // the count 0 are left out).
    bool Copy(Bundle* target) const;

    // The byte form. GetBinarySize gives its size (0 for an empty Bundle, which stores no form);
    // GetBinary writes it into out, which holds at least that many bytes. A stored String that
    // was lengthened in place past the form's limits makes both fail with E_INVALID_DATA
    // (GetBinarySize then gives -1).
    int GetBinarySize() const;
    bool GetBinary(unsigned char* out) const;
    // As above, refusing (E_INVALID_ARG) an out buffer smaller than the form.
    bool GetBinary(unsigned char* out, size_t size) const;

    // Reads a byte form from the size bytes at data and puts its entries into this Bundle
    // (merging: entries of other keys stay). Bytes after the form are left alone; consumed, when
    // given, receives the form's length. A form that is truncated or corrupt fails with
    // E_INVALID_DATA and leaves the Bundle exactly as it was.
    bool ApplyBinary(const unsigned char* data, size_t size, size_t* consumed = nullptr);

private:
    std::unique_ptr<BundleImpl> m_impl;
};

}  // namespace Orvi
