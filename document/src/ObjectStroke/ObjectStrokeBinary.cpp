// The stroke's record of the object byte form: the common block, then the stroke block.
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "ObjectBase/ObjectBaseImpl.h"
#include "ObjectBase/ObjectRecord.h"
#include "ObjectStroke/ObjectStrokeImpl.h"
#include "ObjectStroke/StrokeTransform.h"
#include "_Common/DocLog.h"
#include "_StringIDManager/StringIDManager.h"
#include "orvi/ByteReader.h"
#include "orvi/Handle.h"

namespace Orvi {

namespace {

// From this version on the common block's rect is kept; older records take the points' box.
constexpr unsigned int kRectStoredVersion = 20;
// The version a record needs once it stores the pen name id.
constexpr int kPenNameIdVersion = 23;
constexpr int kStrokeMinFormatVersion = 18;

// The ids a record stores: a name held as plain text (no string table) is not written.
StrokeFields FieldsOf(const ObjectStrokeImpl& body) {
    StrokeFields f;
    f.curve = body.curveEnabled;
    f.replayOnly = body.replayOnly;
    f.toolType = static_cast<uint16_t>(body.toolType);
    const bool table = body.Table() != nullptr;
    f.defaultPenNameId = table || !body.defaultPenName ? body.defaultPenNameId : -1;
    f.advancedPenSettingId = table || !body.advancedPenSetting ? body.advancedPenSettingId : -1;
    f.penNameId = table || !body.penName ? body.penNameId : -1;
    f.color = body.color;
    f.penSize = body.penSize;
    f.extraByte = body.extraByte;
    return f;
}

// The stroke block that GetBinarySize encoded on this thread, for the GetBinary that follows it:
// the record is measured and written with one encoding of the points. It is used only while the
// stroke's arrays still carry the mark it was made with and its fields and position are the same.
struct MeasuredBlock {
    uint64_t mark = 0;
    const StrokePoints* points = nullptr;
    size_t blockStart = 0;
    StrokeFields fields;
    std::vector<uint8_t> bytes;

    bool IsFor(const StrokePoints& p, size_t start, const StrokeFields& f) const {
        return mark != 0 && p.measuredMark == mark && points == &p && blockStart == start &&
               fields == f;
    }
};

thread_local MeasuredBlock t_measured;
std::atomic<uint64_t> g_nextMark{1};

bool ReadBlock(ByteReader reader, const StrokeHeader& header, int partialRects,
               StrokeFields* fields, StrokePoints* points) {
    return ReadStrokeBody(reader, header, partialRects, fields, points);
}

}  // namespace

int ObjectStroke::GetMinFormatVersion() const {
    return kStrokeMinFormatVersion;
}

int ObjectStroke::GetBinarySize() const {
    ORVI_BODY_OR(-1, Doc::kFail);
    const StrokeFields fields = FieldsOf(*m_impl);
    const StrokePoints& points = m_impl->points;
    return Doc::ObjectRecordSize(*this, [&](size_t blockStart, std::span<const uint8_t>* out) {
        MeasuredBlock& measured = t_measured;
        measured.mark = 0;
        measured.bytes.clear();
        if (!WriteStrokeBlock(&measured.bytes, blockStart, fields, points)) return false;
        measured.mark = g_nextMark.fetch_add(1, std::memory_order_relaxed);
        measured.points = &points;
        measured.blockStart = blockStart;
        measured.fields = fields;
        points.measuredMark = measured.mark;
        *out = measured.bytes;
        return true;
    });
}

int ObjectStroke::GetBinary(unsigned char* buffer) const {
    ORVI_BODY_OR(0, Doc::kFail);
    if (!buffer) return ORVI_FAIL_AS(0, Doc::kFail, E_INVALID_ARG);
    const StrokeFields fields = FieldsOf(*m_impl);
    const StrokePoints& points = m_impl->points;
    int version = Doc::WriteObjectRecord(
        *this, buffer, [&](size_t blockStart, std::span<const uint8_t>* out) {
            MeasuredBlock& measured = t_measured;
            if (!measured.IsFor(points, blockStart, fields)) {
                measured.mark = 0;
                measured.bytes.clear();
                if (!WriteStrokeBlock(&measured.bytes, blockStart, fields, points)) return false;
            }
            *out = measured.bytes;
            return true;
        });
    if (version <= 0) return version;
    if (fields.penNameId != -1 && version < kPenNameIdVersion) version = kPenNameIdVersion;
    return version;
}

bool ObjectStroke::ApplyBinary(const unsigned char* data, unsigned int formatVersion, int size,
                               float scale, int rotation, int width, int height) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!data || size < 0) return ORVI_FAIL(Doc::kFail, E_INVALID_DATA);
    ByteReader reader(data, static_cast<size_t>(size));

    // Locate the common block and the stroke header.
    uint32_t baseSize = 0;
    size_t baseOffset = 0;
    StrokeHeader header;
    if (formatVersion >= Doc::kCommonBlockFirstVersion) {
        if (!reader.u32(baseSize) || !reader.skip(baseSize)) {
            return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "stroke record: common block cut short");
        }
        baseOffset = 4;
        if (!ReadStrokeHeader(reader, &header)) return false;
    } else {
        if (!ReadStrokeHeader(reader, &header)) return false;
        if (!reader.u32(baseSize)) {
            return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "stroke record: common block cut short");
        }
        baseOffset = reader.offset();
        if (!reader.skip(baseSize)) {
            return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "stroke record: common block cut short");
        }
    }

    // The stroke block is read whole into scratch values before anything changes.
    StrokeFields fields;
    fields.defaultPenNameId = m_impl->defaultPenNameId;
    fields.advancedPenSettingId = m_impl->advancedPenSettingId;
    fields.penNameId = m_impl->penNameId;
    fields.color = m_impl->color;
    fields.penSize = m_impl->penSize;
    fields.extraByte = m_impl->extraByte;
    const StrokeFields kept = fields;
    StrokePoints points;
    if (!ReadBlock(reader, header, 0, &fields, &points)) return false;

    // Partial-rect values (flag 0x20) come from the common block's count, known only once it is
    // applied; the common block is then put back from its own bytes when the stroke block fails.
    std::vector<uint8_t> common;
    if (header.optionalFlags & kStrokeOptPartialRects) {
        const int commonSize = ObjectBase::GetBinarySize();
        if (commonSize < 0) return false;
        try {
            common.resize(static_cast<size_t>(commonSize));
        } catch (const std::bad_alloc&) {
            return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        }
        if (ObjectBase::GetBinary(common.data()) <= 0) return false;
    }
    if (!ObjectBase::ApplyBinary(data + baseOffset, formatVersion, static_cast<int>(baseSize),
                                 scale, rotation, width, height)) {
        ORVI_DOC_LOG("ObjectBase::ApplyBinary() fail");
        return false;
    }
    const int partialRects = GetPartialRectCount();
    if ((header.optionalFlags & kStrokeOptPartialRects) && partialRects > 0) {
        fields = kept;
        if (!ReadBlock(reader, header, partialRects, &fields, &points)) {
            LastErrorKeeper keep;
            ObjectBase::ApplyBinary(common.data(), ObjectBase::FORMAT_VERSION,
                                    static_cast<int>(common.size()), 1.0f, 0, width, height);
            return false;
        }
    }

    const int32_t count = points.Count();
    if (scale != 1.0f) {
        ScalePoints(points.MutablePoints(), count, scale);
        if (header.optionalPosition != 0) fields.penSize *= scale;
    }
    if (formatVersion < kRectStoredVersion) t_SetRect(points.Bounds());
    RotatePagePoints(points.MutablePoints(), count, rotation, static_cast<float>(width),
                     static_cast<float>(height));

    // Names: with a string table the stroke holds one reference per id; an id the table does not
    // know leaves that name unset.
    if (StringIDManager* table = m_impl->Table()) {
        auto rebind = [&](int32_t& held, int32_t read, const char* what) {
            if (held == read) return;
            if (held >= 0) table->Release(held);
            held = read;
            if (held >= 0 && !table->Bind(held)) {
                ORVI_DOC_LOG("ApplyBinary - %s id %d is not in the page's string table", what,
                             held);
                held = -1;
            }
        };
        rebind(m_impl->defaultPenNameId, fields.defaultPenNameId, "default pen name");
        rebind(m_impl->penNameId, fields.penNameId, "pen name");
        rebind(m_impl->advancedPenSettingId, fields.advancedPenSettingId, "advanced pen setting");
        m_impl->isMarker = m_impl->penNameId >= 0 && table->GetString(m_impl->penNameId) &&
                           table->GetString(m_impl->penNameId)->CompareTo(kMarkerPenName) == 0;
    } else {
        // Ids read replace the plain names they stand for.
        if (fields.defaultPenNameId != -1) m_impl->defaultPenName.reset();
        if (fields.penNameId != -1) m_impl->penName.reset();
        if (fields.advancedPenSettingId != -1) m_impl->advancedPenSetting.reset();
        m_impl->defaultPenNameId = fields.defaultPenNameId;
        m_impl->penNameId = fields.penNameId;
        m_impl->advancedPenSettingId = fields.advancedPenSettingId;
    }
    m_impl->points.Swap(points);
    m_impl->curveEnabled = fields.curve;
    m_impl->replayOnly = fields.replayOnly;
    m_impl->toolType = fields.toolType;
    m_impl->color = fields.color;
    m_impl->penSize = fields.penSize;
    m_impl->extraByte = fields.extraByte;
    m_impl->changed = false;
    return true;
}

}  // namespace Orvi
