#include "ObjectBase/ObjectRecord.h"

#include <climits>
#include <cstring>
#include <new>

#include "_Common/DocLog.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/ObjectBase.h"

namespace Orvi {

namespace Doc {

namespace {

// The u32 size field before the common block.
constexpr size_t kCommonSizeField = 4;
// Flag fields are read into 32-bit values.
constexpr uint8_t kMaxFlagLength = 4;

}  // namespace

int ObjectRecordSize(const ObjectBase& object, size_t blockSize) {
    const int base = object.ObjectBase::GetBinarySize();
    if (base < 0) return -1;
    const size_t size = kCommonSizeField + static_cast<size_t>(base) + blockSize;
    return size > INT32_MAX ? ORVI_FAIL_AS(-1, kFail, E_OUT_OF_RANGE) : static_cast<int>(size);
}

int ObjectRecordSize(const ObjectBase& object, const KindBlockMaker& makeBlock) {
    const int base = object.ObjectBase::GetBinarySize();
    if (base < 0) return -1;
    std::span<const uint8_t> block;
    try {
        if (!makeBlock(kCommonSizeField + static_cast<size_t>(base), &block)) return -1;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(-1, kFail, E_OUT_OF_MEMORY);
    }
    return ObjectRecordSize(object, block.size());
}

int WriteObjectRecord(const ObjectBase& object, unsigned char* buffer,
                      const KindBlockMaker& makeBlock) {
    const int base = object.ObjectBase::GetBinarySize();
    if (base < 0) return -1;
    const auto common = static_cast<uint32_t>(base);
    ByteSpanWriter(buffer, kCommonSizeField).u32(common);
    const int version = object.ObjectBase::GetBinary(buffer + kCommonSizeField);
    if (version <= 0) {
        ORVI_DOC_LOG("ObjectBase::GetBinary() fail");
        return version;
    }
    std::span<const uint8_t> block;
    try {
        if (!makeBlock(kCommonSizeField + size_t{common}, &block)) return -1;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(-1, kFail, E_OUT_OF_MEMORY);
    }
    if (!block.empty()) std::memcpy(buffer + kCommonSizeField + common, block.data(), block.size());
    return version;
}

bool ReadFlagField(ByteReader& r, uint32_t* value) {
    uint8_t length = 0;
    if (!r.u8(length) || length > kMaxFlagLength) return false;
    *value = 0;
    for (uint8_t i = 0; i < length; ++i) {
        uint8_t byte = 0;
        if (!r.u8(byte)) return false;
        *value |= uint32_t{byte} << (8 * i);
    }
    return true;
}

}  // namespace Doc

}  // namespace Orvi
