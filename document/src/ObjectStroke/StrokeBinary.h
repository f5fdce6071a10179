#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ObjectStroke/StrokePoints.h"
#include "orvi/ByteReader.h"

namespace Orvi {

// The stroke block of the object byte form: what follows the common block of a stroke record.
//
//   header: uint32 optional-area position (from the record's first byte; 0 = none),
//           u8 flag length, stroke flags, u8 optional-flag length, optional flags
//   uint16 point count n, the point data (raw, or compact with the curve switch on),
//   uint16 tool type, then the optional fields whose flags are set, in flag order.
//
// Compact point data keeps the first value of every series and 16-bit deltas for the others:
// points in 1/32 steps (below 1024), pressures, tilts and orientations in 1/4096 steps (below 8),
// time stamps as int16. Each delta is taken against the value the reader rebuilds for the point
// before, so the truncation never adds up along the stroke: every rebuilt value is within one
// step of the drawn one. A curved stroke whose deltas do not fit is written raw, with the raw
// curve flag in place of the curve flag, and reads back exactly, curve switch included. A reader
// that knows only the curve flag still finds raw data where it looks for it (the stroke then reads
// as straight), and every record written before the raw curve flag reads as it did.

// Stroke flags. The curve flag also says the point data is compact.
inline constexpr uint32_t kStrokeFlagCurve = 0x01;
inline constexpr uint32_t kStrokeFlagReplayOnly = 0x02;
inline constexpr uint32_t kStrokeFlagTilt = 0x04;
// The curve switch is on but the point data is raw (the compact form could not hold it).
inline constexpr uint32_t kStrokeFlagCurveRaw = 0x08;

// Optional-field flags, in the order the fields are stored.
inline constexpr uint32_t kStrokeOptDefaultPenNameId = 0x01;
inline constexpr uint32_t kStrokeOptAdvancedPenSettingId = 0x02;
inline constexpr uint32_t kStrokeOptColor = 0x04;
inline constexpr uint32_t kStrokeOptPenSize = 0x08;
inline constexpr uint32_t kStrokeOptExtraByte = 0x10;
inline constexpr uint32_t kStrokeOptPartialRects = 0x20;
inline constexpr uint32_t kStrokeOptPenNameId = 0x80;

inline constexpr uint32_t kStrokeDefaultColor = 0xFF000000;
inline constexpr uint16_t kStrokeDefaultToolType = 2;
// Header bytes: position, two flag lengths and one byte of flags each.
inline constexpr size_t kStrokeHeaderSize = 8;
// The flag fields the stroke header is written with (a count of bytes, then the flags).
inline constexpr uint8_t kStrokeFlagBytes = 1;
inline constexpr uint8_t kStrokeOptionBytes = 1;

// The stroke's values the block carries besides its points.
struct StrokeFields {
    bool curve = true;
    bool replayOnly = false;
    uint16_t toolType = kStrokeDefaultToolType;
    int32_t defaultPenNameId = -1;
    int32_t advancedPenSettingId = -1;
    int32_t penNameId = -1;
    uint32_t color = kStrokeDefaultColor;
    float penSize = 0;
    uint8_t extraByte = 0;
};

inline bool operator==(const StrokeFields& a, const StrokeFields& b) {
    // The pen size is compared by its bits, as it is written.
    return a.curve == b.curve && a.replayOnly == b.replayOnly && a.toolType == b.toolType &&
           a.defaultPenNameId == b.defaultPenNameId &&
           a.advancedPenSettingId == b.advancedPenSettingId && a.penNameId == b.penNameId &&
           a.color == b.color &&
           std::bit_cast<uint32_t>(a.penSize) == std::bit_cast<uint32_t>(b.penSize) &&
           a.extraByte == b.extraByte;
}

struct StrokeHeader {
    uint32_t optionalPosition = 0;
    uint32_t flags = 0;
    uint32_t optionalFlags = 0;
};

// Delta fields. A delta's integer part is its value truncated toward zero, the fraction its
// remainder in steps (truncated); bit 15 is the sign.
uint16_t EncodePointDelta(float delta);
float DecodePointDelta(uint16_t field);
uint16_t EncodeFineDelta(float delta);
float DecodeFineDelta(uint16_t field);

// Whether the points can be stored compactly (every delta fits its field).
bool FitsCompact(const StrokePoints& points);

// Bytes of the point data: compact (n >= 1) or raw.
size_t CompactPointDataSize(int32_t count, bool tilt);
size_t RawPointDataSize(int32_t count, bool tilt);

// Appends the stroke block; headerPosition is where the header sits in the record (4 + B). A
// curved stroke writes the curve flag with compact data, or the raw curve flag with raw data when
// the points do not fit the compact form.
// The compact data is encoded in one pass over the points, straight into out; its size follows
// from the point count, so the block's size is out's growth (there is no separate measuring
// pass). False with E_OUT_OF_MEMORY when the bytes cannot be stored (out is then as it was).
bool WriteStrokeBlock(std::vector<uint8_t>* out, size_t headerPosition, const StrokeFields& fields,
                      const StrokePoints& points);

// Reads the header at the reader's position; flag fields longer than 4 bytes are refused.
bool ReadStrokeHeader(ByteReader& reader, StrokeHeader* header);

// Reads the point count, point data and tool type at the reader's position, then the optional
// fields at the header's position (the reader spans the whole record). fields keeps its values
// for what the record leaves out, as the form says; points receives the new arrays. False with
// E_INVALID_DATA when the record does not hold what it announces (fields and points may then hold
// part of the record: read into scratch copies).
bool ReadStrokeBody(ByteReader& reader, const StrokeHeader& header, int partialRectCount,
                    StrokeFields* fields, StrokePoints* points);

}  // namespace Orvi
