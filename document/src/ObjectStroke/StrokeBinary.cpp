// The stroke block of the object byte form and its compact point encoding.
#include "ObjectStroke/StrokeBinary.h"

#include <cmath>
#include <new>

#include "_Common/DocLog.h"
#include "orvi/ByteWriter.h"

namespace Orvi {

namespace {

constexpr float kPointSteps = 32.0f;   // fraction steps of a point delta
constexpr float kFineSteps = 4096.0f;  // of a pressure, tilt or orientation delta
constexpr float kPointLimit = 1024.0f;
constexpr float kFineLimit = 8.0f;
constexpr int kPointFractionBits = 5;
constexpr int kFineFractionBits = 12;
constexpr uint16_t kSignBit = 0x8000;

uint16_t EncodeDelta(float delta, float steps, int fractionBits) {
    // Callers keep |delta| below 1024, so the casts truncate toward zero without overflow.
    const float magnitude = std::fabs(delta);
    const auto integer = static_cast<uint32_t>(magnitude);
    const auto fraction = static_cast<uint32_t>((magnitude - static_cast<float>(integer)) * steps);
    auto field = static_cast<uint16_t>(((integer << fractionBits) | fraction) & 0x7FFF);
    // A delta that rounds to nothing is written as +0, so a stroke saved again after reading
    // writes the same bytes.
    if (delta < 0 && field != 0) field |= kSignBit;
    return field;
}

float DecodeDelta(uint16_t field, float steps, int fractionBits) {
    const uint32_t magnitude = field & 0x7FFFu;
    // steps is a power of two, so multiplying by its inverse is exact (and short).
    const float value = static_cast<float>(magnitude >> fractionBits) +
                        static_cast<float>(magnitude & ((1u << fractionBits) - 1)) * (1.0f / steps);
    return (field & kSignBit) ? -value : value;
}

bool Fits(float delta, float limit) {
    return std::fabs(delta) < limit;  // false for NaN
}

// The field of the delta from the rebuilt previous value to value: the delta truncated to the
// form's step, taken one step further when the rebuilt sum still does not pass the value (the
// float subtraction can fall just short of a whole number of steps, and a stroke read and saved
// again must pick the same fields). False when the delta does not fit.
bool EncodeAgainst(float value, float* rebuilt, float limit, float steps, int fractionBits,
                   uint16_t* field) {
    const float delta = value - *rebuilt;
    if (!Fits(delta, limit)) return false;
    uint16_t f = EncodeDelta(delta, steps, fractionBits);
    float reached = *rebuilt + DecodeDelta(f, steps, fractionBits);
    const uint32_t magnitude = f & 0x7FFFu;
    if (magnitude < 0x7FFFu && delta != 0) {
        const auto next = static_cast<uint16_t>((magnitude + 1) | (delta < 0 ? kSignBit : 0));
        const float further = *rebuilt + DecodeDelta(next, steps, fractionBits);
        if (delta > 0 ? further <= value : further >= value) {
            f = next;
            reached = further;
        }
    }
    *field = f;
    *rebuilt = reached;
    return true;
}

template <class Emit>
bool EncodeSeries(const float* values, size_t n, float limit, float steps, int fractionBits,
                  Emit emit) {
    float rebuilt = values[0];
    for (size_t i = 1; i < n; ++i) {
        uint16_t field = 0;
        if (!EncodeAgainst(values[i], &rebuilt, limit, steps, fractionBits, &field)) return false;
        emit(field);
    }
    return true;
}

template <class Emit>
bool EncodePoints(const std::vector<PointF>& points, Emit emit) {
    float rebuiltX = points[0].x;
    float rebuiltY = points[0].y;
    for (size_t i = 1; i < points.size(); ++i) {
        uint16_t fx = 0, fy = 0;
        if (!EncodeAgainst(points[i].x, &rebuiltX, kPointLimit, kPointSteps, kPointFractionBits,
                           &fx) ||
            !EncodeAgainst(points[i].y, &rebuiltY, kPointLimit, kPointSteps, kPointFractionBits,
                           &fy)) {
            return false;
        }
        emit(fx, fy);
    }
    return true;
}

bool TimeGapsFit(const std::vector<int32_t>& times) {
    for (size_t i = 1; i < times.size(); ++i) {
        const int64_t gap = int64_t{times[i]} - int64_t{times[i - 1]};
        if (gap < INT16_MIN || gap > INT16_MAX) return false;
    }
    return true;
}

// Encodes the compact point data in one pass; false (out holding part of it) as soon as a
// delta does not fit its field.
bool WriteCompact(ByteWriter& w, const StrokePoints& p) {
    const size_t n = p.points.size();
    w.f32(p.points[0].x);
    w.f32(p.points[0].y);
    if (!EncodePoints(p.points, [&](uint16_t fx, uint16_t fy) {
            w.u16(fx);
            w.u16(fy);
        })) {
        return false;
    }
    auto series = [&](const std::vector<float>& values) {
        w.f32(values[0]);
        return EncodeSeries(values.data(), n, kFineLimit, kFineSteps, kFineFractionBits,
                            [&](uint16_t f) { w.u16(f); });
    };
    if (!series(p.pressures) || !TimeGapsFit(p.timeStamps)) return false;
    w.i32(p.timeStamps[0]);
    for (size_t i = 1; i < n; ++i) {
        w.u16(static_cast<uint16_t>(static_cast<uint32_t>(p.timeStamps[i] - p.timeStamps[i - 1])));
    }
    return !p.HasTilt() || (series(p.tilts) && series(p.orientations));
}

void WriteRaw(ByteWriter& w, const StrokePoints& p) {
    for (const PointF& pt : p.points) {
        w.f32(pt.x);
        w.f32(pt.y);
    }
    for (float v : p.pressures) w.f32(v);
    for (int32_t v : p.timeStamps) w.i32(v);
    if (p.HasTilt()) {
        for (float v : p.tilts) w.f32(v);
        for (float v : p.orientations) w.f32(v);
    }
}

bool ReadFineSeries(ByteReader& r, std::vector<float>& values) {
    if (!r.f32(values[0])) return false;
    for (size_t i = 1; i < values.size(); ++i) {
        uint16_t field = 0;
        if (!r.u16(field)) return false;
        values[i] = values[i - 1] + DecodeFineDelta(field);
    }
    return true;
}

bool ReadCompact(ByteReader& r, bool tilt, StrokePoints* p) {
    const size_t n = p->points.size();
    if (!r.f32(p->points[0].x) || !r.f32(p->points[0].y)) return false;
    for (size_t i = 1; i < n; ++i) {
        uint16_t fx = 0, fy = 0;
        if (!r.u16(fx) || !r.u16(fy)) return false;
        p->points[i].x = p->points[i - 1].x + DecodePointDelta(fx);
        p->points[i].y = p->points[i - 1].y + DecodePointDelta(fy);
    }
    if (!ReadFineSeries(r, p->pressures)) return false;
    if (!r.i32(p->timeStamps[0])) return false;
    for (size_t i = 1; i < n; ++i) {
        int16_t gap = 0;
        if (!r.i16(gap)) return false;
        p->timeStamps[i] = static_cast<int32_t>(static_cast<uint32_t>(p->timeStamps[i - 1]) +
                                                static_cast<uint32_t>(int32_t{gap}));
    }
    if (tilt && (!ReadFineSeries(r, p->tilts) || !ReadFineSeries(r, p->orientations))) return false;
    return true;
}

bool ReadRaw(ByteReader& r, bool tilt, StrokePoints* p) {
    for (PointF& pt : p->points) {
        if (!r.f32(pt.x) || !r.f32(pt.y)) return false;
    }
    for (float& v : p->pressures) {
        if (!r.f32(v)) return false;
    }
    for (int32_t& v : p->timeStamps) {
        if (!r.i32(v)) return false;
    }
    if (tilt) {
        for (float& v : p->tilts) {
            if (!r.f32(v)) return false;
        }
        for (float& v : p->orientations) {
            if (!r.f32(v)) return false;
        }
    }
    return true;
}

// A flag field: a length byte (at most 4) and that many bytes, kept as a little-endian value.
bool ReadFlagField(ByteReader& r, uint32_t* value) {
    uint8_t length = 0;
    if (!r.u8(length) || length > kStrokeMaxFlagLength) return false;
    *value = 0;
    for (uint8_t i = 0; i < length; ++i) {
        uint8_t b = 0;
        if (!r.u8(b)) return false;
        *value |= uint32_t{b} << (8 * i);
    }
    return true;
}

uint32_t OptionalFlags(const StrokeFields& f) {
    uint32_t flags = 0;
    if (f.defaultPenNameId != -1) flags |= kStrokeOptDefaultPenNameId;
    if (f.advancedPenSettingId != -1) flags |= kStrokeOptAdvancedPenSettingId;
    if (f.color != kStrokeDefaultColor) flags |= kStrokeOptColor;
    if (f.penSize != 0) flags |= kStrokeOptPenSize;
    if (f.extraByte != 0) flags |= kStrokeOptExtraByte;
    if (f.penNameId != -1) flags |= kStrokeOptPenNameId;
    return flags;
}

size_t OptionalSize(uint32_t flags) {
    size_t size = 0;
    for (uint32_t bit : {kStrokeOptDefaultPenNameId, kStrokeOptAdvancedPenSettingId,
                         kStrokeOptColor, kStrokeOptPenSize, kStrokeOptPenNameId}) {
        if (flags & bit) size += 4;
    }
    if (flags & kStrokeOptExtraByte) size += 1;
    return size;
}

}  // namespace

uint16_t EncodePointDelta(float delta) {
    return EncodeDelta(delta, kPointSteps, kPointFractionBits);
}

float DecodePointDelta(uint16_t field) {
    return DecodeDelta(field, kPointSteps, kPointFractionBits);
}

uint16_t EncodeFineDelta(float delta) {
    return EncodeDelta(delta, kFineSteps, kFineFractionBits);
}

float DecodeFineDelta(uint16_t field) {
    return DecodeDelta(field, kFineSteps, kFineFractionBits);
}

bool FitsCompact(const StrokePoints& p) {
    const size_t n = p.points.size();
    if (n == 0) return true;
    auto none = [](auto...) {};
    if (!EncodePoints(p.points, none)) return false;
    auto fine = [&](const std::vector<float>& v) {
        return EncodeSeries(v.data(), n, kFineLimit, kFineSteps, kFineFractionBits, none);
    };
    if (!fine(p.pressures) || !TimeGapsFit(p.timeStamps)) return false;
    return !p.HasTilt() || (fine(p.tilts) && fine(p.orientations));
}

size_t CompactPointDataSize(int32_t count, bool tilt) {
    if (count <= 0) return 0;
    const auto n = static_cast<size_t>(count);
    return 8 * n + 8 + (tilt ? 4 * n + 4 : 0);
}

size_t RawPointDataSize(int32_t count, bool tilt) {
    if (count <= 0) return 0;
    const auto n = static_cast<size_t>(count);
    return 16 * n + (tilt ? 8 * n : 0);
}

size_t StrokeBlockSize(const StrokeFields& fields, const StrokePoints& points, bool* compact) {
    const bool useCompact = fields.curve && FitsCompact(points);
    if (compact) *compact = useCompact;
    const size_t data = useCompact ? CompactPointDataSize(points.Count(), points.HasTilt())
                                   : RawPointDataSize(points.Count(), points.HasTilt());
    return kStrokeHeaderSize + 2 + data + 2 + OptionalSize(OptionalFlags(fields));
}

bool WriteStrokeBlock(std::vector<uint8_t>* out, size_t headerPosition, const StrokeFields& fields,
                      const StrokePoints& points) {
    if (points.Count() > StrokePoints::kMaxCount) return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE);
    const uint32_t optional = OptionalFlags(fields);
    try {
        // The compact data is tried first (one pass); a stroke it cannot hold goes raw.
        thread_local std::vector<uint8_t> compactData;
        compactData.clear();
        bool compact = false;
        if (fields.curve && points.Count() > 0) {
            compactData.reserve(CompactPointDataSize(points.Count(), points.HasTilt()));
            ByteWriter cw(compactData);
            compact = WriteCompact(cw, points);
        }
        const size_t data =
            compact ? compactData.size() : RawPointDataSize(points.Count(), points.HasTilt());
        const size_t optionalPosition = headerPosition + kStrokeHeaderSize + 2 + data + 2;
        out->reserve(out->size() + kStrokeHeaderSize + 4 + data + OptionalSize(optional));
        ByteWriter w(*out);
        w.u32(optional ? static_cast<uint32_t>(optionalPosition) : 0);
        uint8_t flags = 0;
        if (compact || (fields.curve && points.Count() == 0)) flags |= kStrokeFlagCurve;
        if (fields.replayOnly) flags |= kStrokeFlagReplayOnly;
        if (points.HasTilt()) flags |= kStrokeFlagTilt;
        w.flags(flags, kStrokeFlagBytes);
        w.flags(optional, kStrokeOptionBytes);
        w.u16(static_cast<uint16_t>(points.Count()));
        if (compact) {
            w.bytes(compactData.data(), compactData.size());
        } else if (points.Count() > 0) {
            WriteRaw(w, points);
        }
        w.u16(fields.toolType);
        if (optional & kStrokeOptDefaultPenNameId) w.i32(fields.defaultPenNameId);
        if (optional & kStrokeOptAdvancedPenSettingId) w.i32(fields.advancedPenSettingId);
        if (optional & kStrokeOptColor) w.u32(fields.color);
        if (optional & kStrokeOptPenSize) w.f32(fields.penSize);
        if (optional & kStrokeOptExtraByte) w.u8(fields.extraByte);
        if (optional & kStrokeOptPenNameId) w.i32(fields.penNameId);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    return true;
}

bool ReadStrokeHeader(ByteReader& reader, StrokeHeader* header) {
    if (!reader.u32(header->optionalPosition) || !ReadFlagField(reader, &header->flags) ||
        !ReadFlagField(reader, &header->optionalFlags)) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "stroke header does not fit its record");
    }
    return true;
}

bool ReadStrokeBody(ByteReader& reader, const StrokeHeader& header, int partialRectCount,
                    StrokeFields* fields, StrokePoints* points) {
    fields->curve = (header.flags & kStrokeFlagCurve) != 0;
    fields->replayOnly = (header.flags & kStrokeFlagReplayOnly) != 0;
    const bool tilt = (header.flags & kStrokeFlagTilt) != 0;

    uint16_t count = 0;
    if (!reader.u16(count)) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "stroke point count missing");
    }
    const size_t needed =
        fields->curve ? CompactPointDataSize(count, tilt) : RawPointDataSize(count, tilt);
    if (needed > reader.remaining()) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "stroke of %u points does not fit its record",
                         static_cast<unsigned>(count));
    }
    StrokePoints fresh;
    try {
        fresh.points.resize(count);
        fresh.pressures.resize(count);
        fresh.timeStamps.resize(count);
        if (tilt && count > 0) {
            fresh.tilts.resize(count);
            fresh.orientations.resize(count);
        }
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    if (count > 0) {
        const bool read =
            fields->curve ? ReadCompact(reader, tilt, &fresh) : ReadRaw(reader, tilt, &fresh);
        if (!read) return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "stroke point data cut short");
    }
    if (!reader.u16(fields->toolType)) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "stroke tool type missing");
    }

    if (header.optionalPosition != 0) {
        ByteReader opt = reader;
        const uint32_t flags = header.optionalFlags;
        bool ok = opt.seek(header.optionalPosition);
        int32_t penNameId = -1;
        bool hasPenName = false;
        if (ok && (flags & kStrokeOptDefaultPenNameId)) ok = opt.i32(fields->defaultPenNameId);
        if (ok && (flags & kStrokeOptAdvancedPenSettingId)) {
            ok = opt.i32(fields->advancedPenSettingId);
        }
        fields->color = kStrokeDefaultColor;
        if (ok && (flags & kStrokeOptColor)) ok = opt.u32(fields->color);
        fields->penSize = 0;
        if (ok && (flags & kStrokeOptPenSize)) ok = opt.f32(fields->penSize);
        fields->extraByte = 0;
        if (ok && (flags & kStrokeOptExtraByte)) ok = opt.u8(fields->extraByte);
        if (ok && (flags & kStrokeOptPartialRects) && partialRectCount > 0) {
            ok = opt.skip(4 * static_cast<size_t>(partialRectCount));
        }
        if (ok && (flags & kStrokeOptPenNameId)) ok = hasPenName = opt.i32(penNameId);
        if (!ok) return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "stroke optional fields cut short");
        fields->penNameId = hasPenName ? penNameId : fields->defaultPenNameId;
    }
    points->Swap(fresh);
    return true;
}

}  // namespace Orvi
