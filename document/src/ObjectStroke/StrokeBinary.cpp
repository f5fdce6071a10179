// The stroke block of the object byte form and its compact point encoding.
#include "ObjectStroke/StrokeBinary.h"

#include <cmath>
#include <cstring>
#include <new>

#include "ObjectBase/ObjectRecord.h"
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
constexpr uint32_t kMagnitudeMask = 0x7FFF;

// A series' delta field: deltas stay below limit and are counted in steps of 1 / steps. A field
// whose magnitude is m stands for m * step exactly (m < 2^15 and step is a power of two).
struct DeltaForm {
    float limit;
    float steps;
    float step;
};
constexpr DeltaForm kPointForm{kPointLimit, kPointSteps, 1.0f / kPointSteps};
constexpr DeltaForm kFineForm{kFineLimit, kFineSteps, 1.0f / kFineSteps};

uint16_t EncodeDelta(float delta, float steps, int fractionBits) {
    // Callers keep |delta| below 1024, so the casts truncate toward zero without overflow.
    const float magnitude = std::fabs(delta);
    const auto integer = static_cast<uint32_t>(magnitude);
    const auto fraction = static_cast<uint32_t>((magnitude - static_cast<float>(integer)) * steps);
    auto field = static_cast<uint16_t>(((integer << fractionBits) | fraction) & kMagnitudeMask);
    // A delta that rounds to nothing is written as +0, so a stroke saved again after reading
    // writes the same bytes.
    if (delta < 0 && field != 0) field |= kSignBit;
    return field;
}

float DecodeDelta(uint16_t field, float step) {
    // The magnitude has at most 15 bits and step is a power of two: the product is exact, the
    // integer part plus the fraction in steps.
    const float value = static_cast<float>(field & kMagnitudeMask) * step;
    return (field & kSignBit) ? -value : value;
}

// The field of the delta from the rebuilt previous value to value: the delta truncated to the
// form's step, taken one step further when the rebuilt sum still does not pass the value (the
// float subtraction can fall just short of a whole number of steps, and a stroke read and saved
// again must pick the same fields). rebuilt becomes what a reader rebuilds for value. False when
// the delta does not fit (or is not a number).
//
// The truncation is one product: |delta| * steps is exact below the limit, so its integer part
// is the field's magnitude; the steps it stands for are added back as the reader adds them.
inline bool EncodeAgainst(float value, float& rebuilt, const DeltaForm& form, uint16_t& field) {
    const float delta = value - rebuilt;
    const float magnitude = std::fabs(delta);
    if (!(magnitude < form.limit)) return false;
    auto m = static_cast<uint32_t>(magnitude * form.steps);
    const bool negative = delta < 0;
    const float size = static_cast<float>(m) * form.step;
    // A zero field is +0 whatever the sign of the delta, as the reader takes it.
    float reached = negative && m != 0 ? rebuilt - size : rebuilt + size;
    if (m < kMagnitudeMask && delta != 0) {
        const float next = static_cast<float>(m + 1) * form.step;
        const float further = negative ? rebuilt - next : rebuilt + next;
        if (negative ? further >= value : further <= value) {
            ++m;
            reached = further;
        }
    }
    field = static_cast<uint16_t>(m | (negative && m != 0 ? kSignBit : 0));
    rebuilt = reached;
    return true;
}

// Little-endian stores into memory the caller sized.
inline uint8_t* PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    return p + 2;
}

inline uint8_t* PutU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
    return p + 4;
}

inline uint8_t* PutF32(uint8_t* p, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return PutU32(p, u);
}

inline uint16_t GetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t GetU32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline float GetF32(const uint8_t* p) {
    const uint32_t u = GetU32(p);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

// One fine series (pressures, tilts or orientations): its first value, then a delta field for
// each other value. out is null to check the fit only. False as soon as a delta does not fit.
bool EncodeFineSeries(const float* values, size_t n, uint8_t*& out) {
    float rebuilt = values[0];
    if (out) out = PutF32(out, values[0]);
    for (size_t i = 1; i < n; ++i) {
        uint16_t field = 0;
        if (!EncodeAgainst(values[i], rebuilt, kFineForm, field)) return false;
        if (out) out = PutU16(out, field);
    }
    return true;
}

bool TimeGapsFit(std::span<const int32_t> times) {
    for (size_t i = 1; i < times.size(); ++i) {
        const int64_t gap = int64_t{times[i]} - int64_t{times[i - 1]};
        if (gap < INT16_MIN || gap > INT16_MAX) return false;
    }
    return true;
}

// Encodes the compact point data (CompactPointDataSize bytes) in one pass over the points, into
// out, or only checks the fit when out is null. False (out holding part of it) as soon as a
// value does not fit its field.
bool EncodeCompact(const StrokePoints& p, uint8_t* out) {
    const size_t n = static_cast<size_t>(p.Count());
    const PointF* points = p.PointSpan().data();
    if (out) {
        out = PutF32(out, points[0].x);
        out = PutF32(out, points[0].y);
    }
    float rebuiltX = points[0].x;
    float rebuiltY = points[0].y;
    for (size_t i = 1; i < n; ++i) {
        uint16_t fx = 0, fy = 0;
        if (!EncodeAgainst(points[i].x, rebuiltX, kPointForm, fx) ||
            !EncodeAgainst(points[i].y, rebuiltY, kPointForm, fy)) {
            return false;
        }
        if (out) {
            out = PutU16(out, fx);
            out = PutU16(out, fy);
        }
    }
    if (!EncodeFineSeries(p.PressureSpan().data(), n, out) || !TimeGapsFit(p.TimeSpan()))
        return false;
    if (out) {
        const int32_t* times = p.TimeSpan().data();
        out = PutU32(out, static_cast<uint32_t>(times[0]));
        for (size_t i = 1; i < n; ++i) {
            out = PutU16(out, static_cast<uint16_t>(static_cast<uint32_t>(times[i]) -
                                                    static_cast<uint32_t>(times[i - 1])));
        }
    }
    return !p.HasTilt() || (EncodeFineSeries(p.TiltSpan().data(), n, out) &&
                            EncodeFineSeries(p.OrientationSpan().data(), n, out));
}

// Writes the raw point data (RawPointDataSize bytes).
void EncodeRaw(const StrokePoints& p, uint8_t* out) {
    for (const PointF& pt : p.PointSpan()) {
        out = PutF32(out, pt.x);
        out = PutF32(out, pt.y);
    }
    for (float v : p.PressureSpan()) out = PutF32(out, v);
    for (int32_t v : p.TimeSpan()) out = PutU32(out, static_cast<uint32_t>(v));
    if (p.HasTilt()) {
        for (float v : p.TiltSpan()) out = PutF32(out, v);
        for (float v : p.OrientationSpan()) out = PutF32(out, v);
    }
}

// Reads one fine series from in, which holds its bytes.
const uint8_t* DecodeFineSeries(const uint8_t* in, std::span<float> values) {
    float* v = values.data();
    v[0] = GetF32(in);
    in += 4;
    for (size_t i = 1; i < values.size(); ++i, in += 2)
        v[i] = v[i - 1] + DecodeFineDelta(GetU16(in));
    return in;
}

// Decodes the compact point data from in, which holds CompactPointDataSize bytes.
void DecodeCompact(const uint8_t* in, bool tilt, StrokePoints* p) {
    const size_t n = static_cast<size_t>(p->Count());
    PointF* points = p->PointSpan().data();
    points[0].x = GetF32(in);
    points[0].y = GetF32(in + 4);
    in += 8;
    for (size_t i = 1; i < n; ++i, in += 4) {
        points[i].x = points[i - 1].x + DecodePointDelta(GetU16(in));
        points[i].y = points[i - 1].y + DecodePointDelta(GetU16(in + 2));
    }
    in = DecodeFineSeries(in, p->PressureSpan());
    int32_t* times = p->TimeSpan().data();
    times[0] = static_cast<int32_t>(GetU32(in));
    in += 4;
    for (size_t i = 1; i < n; ++i, in += 2) {
        const auto gap = static_cast<int16_t>(GetU16(in));
        times[i] = static_cast<int32_t>(static_cast<uint32_t>(times[i - 1]) +
                                        static_cast<uint32_t>(int32_t{gap}));
    }
    if (tilt) {
        in = DecodeFineSeries(in, p->TiltSpan());
        DecodeFineSeries(in, p->OrientationSpan());
    }
}

// Decodes the raw point data from in, which holds RawPointDataSize bytes.
void DecodeRaw(const uint8_t* in, bool tilt, StrokePoints* p) {
    for (PointF& pt : p->PointSpan()) {
        pt.x = GetF32(in);
        pt.y = GetF32(in + 4);
        in += 8;
    }
    for (float& v : p->PressureSpan()) {
        v = GetF32(in);
        in += 4;
    }
    for (int32_t& v : p->TimeSpan()) {
        v = static_cast<int32_t>(GetU32(in));
        in += 4;
    }
    if (tilt) {
        for (float& v : p->TiltSpan()) {
            v = GetF32(in);
            in += 4;
        }
        for (float& v : p->OrientationSpan()) {
            v = GetF32(in);
            in += 4;
        }
    }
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
    return DecodeDelta(field, kPointForm.step);
}

uint16_t EncodeFineDelta(float delta) {
    return EncodeDelta(delta, kFineSteps, kFineFractionBits);
}

float DecodeFineDelta(uint16_t field) {
    return DecodeDelta(field, kFineForm.step);
}

bool FitsCompact(const StrokePoints& p) {
    return p.Count() == 0 || EncodeCompact(p, nullptr);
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

bool WriteStrokeBlock(std::vector<uint8_t>* out, size_t headerPosition, const StrokeFields& fields,
                      const StrokePoints& points) {
    const int32_t count = points.Count();
    if (count > StrokePoints::kMaxCount) return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE);
    const bool tilt = points.HasTilt();
    const uint32_t optional = OptionalFlags(fields);
    const size_t start = out->size();
    // The point data goes straight to its place in out: compact in one pass over the points when
    // the curve switch is on, raw when a value does not fit (or the switch is off).
    bool compact = fields.curve && count > 0;
    size_t data = compact ? CompactPointDataSize(count, tilt) : RawPointDataSize(count, tilt);
    const size_t tail = 2 + OptionalSize(optional);
    constexpr size_t kDataAt = kStrokeHeaderSize + 2;
    try {
        out->resize(start + kDataAt + data + tail);
        if (compact && !EncodeCompact(points, out->data() + start + kDataAt)) {
            compact = false;
            data = RawPointDataSize(count, tilt);
            out->resize(start + kDataAt + data + tail);
        }
    } catch (const std::bad_alloc&) {
        out->resize(start);
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    uint8_t* block = out->data() + start;
    if (!compact && count > 0) EncodeRaw(points, block + kDataAt);

    ByteSpanWriter head(block, kDataAt);
    const size_t optionalPosition = headerPosition + kDataAt + data + 2;
    head.u32(optional ? static_cast<uint32_t>(optionalPosition) : 0);
    uint8_t flags = 0;
    if (compact || (fields.curve && count == 0)) {
        flags |= kStrokeFlagCurve;
    } else if (fields.curve) {
        flags |= kStrokeFlagCurveRaw;
    }
    if (fields.replayOnly) flags |= kStrokeFlagReplayOnly;
    if (tilt) flags |= kStrokeFlagTilt;
    auto flagField = [&](uint32_t value, uint8_t byteCount) {
        head.u8(byteCount);
        for (uint8_t i = 0; i < byteCount; ++i) head.u8(static_cast<uint8_t>(value >> (8 * i)));
    };
    flagField(flags, kStrokeFlagBytes);
    flagField(optional, kStrokeOptionBytes);
    head.u16(static_cast<uint16_t>(count));

    ByteSpanWriter w(block + kDataAt + data, tail);
    w.u16(fields.toolType);
    if (optional & kStrokeOptDefaultPenNameId) w.i32(fields.defaultPenNameId);
    if (optional & kStrokeOptAdvancedPenSettingId) w.i32(fields.advancedPenSettingId);
    if (optional & kStrokeOptColor) w.u32(fields.color);
    if (optional & kStrokeOptPenSize) {
        uint32_t bits;
        std::memcpy(&bits, &fields.penSize, 4);
        w.u32(bits);
    }
    if (optional & kStrokeOptExtraByte) w.u8(fields.extraByte);
    if (optional & kStrokeOptPenNameId) w.i32(fields.penNameId);
    return true;
}

bool ReadStrokeHeader(ByteReader& reader, StrokeHeader* header) {
    if (!reader.u32(header->optionalPosition) || !Doc::ReadFlagField(reader, &header->flags) ||
        !Doc::ReadFlagField(reader, &header->optionalFlags)) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "stroke header does not fit its record");
    }
    return true;
}

bool ReadStrokeBody(ByteReader& reader, const StrokeHeader& header, int partialRectCount,
                    StrokeFields* fields, StrokePoints* points) {
    // The curve flag says the data is compact; the raw curve flag keeps the switch of a curved
    // stroke whose data is raw.
    const bool compact = (header.flags & kStrokeFlagCurve) != 0;
    fields->curve = compact || (header.flags & kStrokeFlagCurveRaw) != 0;
    fields->replayOnly = (header.flags & kStrokeFlagReplayOnly) != 0;
    const bool tilt = (header.flags & kStrokeFlagTilt) != 0;

    uint16_t count = 0;
    if (!reader.u16(count)) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "stroke point count missing");
    }
    const size_t needed =
        compact ? CompactPointDataSize(count, tilt) : RawPointDataSize(count, tilt);
    if (needed > reader.remaining()) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "stroke of %u points does not fit its record",
                         static_cast<unsigned>(count));
    }
    StrokePoints fresh;
    if (!fresh.Resize(static_cast<int32_t>(count), tilt)) return false;
    if (count > 0) {
        const uint8_t* data = nullptr;
        if (!reader.view(data, needed)) {
            return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "stroke point data cut short");
        }
        if (compact) {
            DecodeCompact(data, tilt, &fresh);
        } else {
            DecodeRaw(data, tilt, &fresh);
        }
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
