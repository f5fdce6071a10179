#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "_Common/FunctionRef.h"

namespace Orvi {

class ByteReader;
class ObjectBase;

namespace Doc {

// The record of an object of a kind, as the page file holds it: a u32 size of the common block,
// the common block (ObjectBase's part) and the kind's own block, whose offsets count from the
// record's start. Every kind writes its record through these two.

// The size of the record whose kind block has blockSize bytes; -1 when the common block has no
// size (its error stays) or the record would not fit an int (E_OUT_OF_RANGE).
int ObjectRecordSize(const ObjectBase& object, size_t blockSize);

// Makes the kind block for a block that starts at blockStart within the record; the block must
// stay valid until the record is written. False when it cannot be made (its error set). Making
// one from a lambda never allocates.
using KindBlockMaker = FunctionRef<bool(size_t blockStart, std::span<const uint8_t>* block)>;

// The size of the record whose kind block makeBlock makes (to measure it); -1 as above, or when
// the block cannot be made.
int ObjectRecordSize(const ObjectBase& object, const KindBlockMaker& makeBlock);

// Writes the record into buffer (ObjectRecordSize bytes). The common block's format version, or a
// failure: the common block's (0 or -1), or -1 when the kind block could not be made.
int WriteObjectRecord(const ObjectBase& object, unsigned char* buffer,
                      const KindBlockMaker& makeBlock);

// Records of this format version and later put the common block before the kind's block.
inline constexpr unsigned int kCommonBlockFirstVersion = 7;

// Reads a flag field of a record's block: a length byte (at most 4) and that many bytes, kept as
// a little-endian value. False when the length is larger or the bytes are missing.
bool ReadFlagField(ByteReader& r, uint32_t* value);

}  // namespace Doc

}  // namespace Orvi
