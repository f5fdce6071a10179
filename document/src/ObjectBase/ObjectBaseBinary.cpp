// The common block of every object record: its size, its bytes and reading it back.
#include <cstring>
#include <new>
#include <vector>

#include "ObjectBase/ObjectBaseImpl.h"
#include "ObjectBase/ObjectRecord.h"
#include "_Common/DocLog.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/Handle.h"
#include "orvi/ObjectBase.h"

namespace Orvi {

namespace {

// The fixed fields: optional-part offset, the two flag fields as written, rect, time, resize.
constexpr uint32_t kFixedSize = 30;
constexpr uint8_t kAttributeLength = 1;
constexpr uint8_t kOptionLength = 2;

enum AttributeBit : uint32_t {
    ATTR_ROTATABLE = 0x01,
    ATTR_SELECTABLE = 0x02,
    ATTR_MOVABLE = 0x04,
    ATTR_VISIBLE = 0x08,
    ATTR_RECORDED = 0x10,
    ATTR_OUT_OF_CANVAS = 0x20,
    ATTR_TEMPLATE = 0x40,
    ATTR_FLIP = 0x80,
};

enum OptionBit : uint32_t {
    OPT_ROTATION = 0x0001,
    OPT_PARTIAL_RECTS = 0x0002,
    OPT_OOR_INFO = 0x0004,
    OPT_OOR_DATA = 0x0008,
    OPT_OOR_PACKAGE_LINK = 0x0010,
    OPT_EXTRA_DATA = 0x0020,
    OPT_ATTACHED_FILE = 0x0040,
    OPT_MIN_SIZE = 0x0080,
    OPT_MAX_SIZE = 0x0100,
};

// The first format versions that hold the attached file id, the minimum and the maximum size.
constexpr unsigned kFileIdSince = 6;
constexpr unsigned kMinSizeSince = 9;
constexpr unsigned kMaxSizeSince = 13;

constexpr size_t kPartialRectSize = 16;

int StringFieldSize(const String* s) {
    return s ? 2 + 2 * s->GetLength() : 0;
}

void WriteString(ByteWriter& w, const String& s) {
    const int n = s.GetLength();
    w.u16(static_cast<uint16_t>(n));
    const unsigned short* p = s.GetPointer();
    for (int i = 0; i < n; ++i) w.u16(p[i]);
}

// The whole block, or false when a store has no byte form.
bool WriteCommonBlock(const ObjectBaseImpl& b, std::vector<uint8_t>* out) {
    uint32_t attributes = 0;
    if (b.rotatable) attributes |= ATTR_ROTATABLE;
    if (b.selectable) attributes |= ATTR_SELECTABLE;
    if (b.movable) attributes |= ATTR_MOVABLE;
    if (b.visible) attributes |= ATTR_VISIBLE;
    if (b.recorded) attributes |= ATTR_RECORDED;
    if (b.outOfCanvas) attributes |= ATTR_OUT_OF_CANVAS;
    if (b.templateProperty) attributes |= ATTR_TEMPLATE;
    if (b.flipEnabled) attributes |= ATTR_FLIP;

    std::vector<uint8_t> optional;
    ByteWriter w(optional);
    uint32_t options = 0;
    if (b.rotation != 0.0f) {
        options |= OPT_ROTATION;
        w.f32(b.rotation);
    }
    if (b.oorInfo) {
        options |= OPT_OOR_INFO;
        WriteString(w, *b.oorInfo);
    }
    auto writeBundle = [&](const Bundle& bundle, uint32_t bit) {
        if (bundle.IsEmpty()) return true;
        const int size = bundle.GetBinarySize();
        if (size < 0) return false;
        const size_t at = optional.size();
        optional.resize(at + static_cast<size_t>(size));
        if (!bundle.GetBinary(optional.data() + at, static_cast<size_t>(size))) return false;
        options |= bit;
        return true;
    };
    if (!writeBundle(b.oorData, OPT_OOR_DATA)) return false;
    if (b.oorPackageLink) {
        options |= OPT_OOR_PACKAGE_LINK;
        WriteString(w, *b.oorPackageLink);
    }
    if (!writeBundle(b.extraData, OPT_EXTRA_DATA)) return false;
    if (b.attachedFileId != -1) {
        options |= OPT_ATTACHED_FILE;
        w.i32(b.attachedFileId);
    }
    if (b.minWidth != 0.0f || b.minHeight != 0.0f) {
        options |= OPT_MIN_SIZE;
        w.f32(b.minWidth);
        w.f32(b.minHeight);
    }
    if (b.maxWidth != 0.0f || b.maxHeight != 0.0f) {
        options |= OPT_MAX_SIZE;
        w.f32(b.maxWidth);
        w.f32(b.maxHeight);
        ORVI_DOC_LOG("Get max bin(%d)", static_cast<int>(options));
    }

    out->clear();
    ByteWriter head(*out);
    head.u32(optional.empty() ? 0 : kFixedSize);
    head.u8(kAttributeLength);
    head.u8(static_cast<uint8_t>(attributes));
    head.u8(kOptionLength);
    head.u16(static_cast<uint16_t>(options));
    head.f32(b.rect.left);
    head.f32(b.rect.top);
    head.f32(b.rect.right);
    head.f32(b.rect.bottom);
    head.i32(b.createTime);
    head.u8(static_cast<uint8_t>(b.resizeOption));
    head.bytes(optional.data(), optional.size());
    return true;
}

bool ReadString(ByteReader& r, std::unique_ptr<String>* out) {
    uint16_t length = 0;
    if (!r.u16(length) || r.remaining() < 2u * length) return false;
    std::vector<unsigned short> units(length);
    for (auto& u : units) r.u16(u);
    auto text = std::unique_ptr<String>(new (std::nothrow) String());
    if (!text) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    if (!text->Construct(units.data(), length)) return false;
    *out = std::move(text);
    return true;
}

// Everything a block holds, read whole before the object changes.
struct CommonBlock {
    uint32_t optionalOffset = 0;
    uint32_t attributes = 0;
    uint32_t options = 0;
    RectF rect;
    int32_t createTime = 0;
    uint8_t resizeOption = 0;
    float rotation = 0.0f;
    int32_t partialRectCount = 0;
    std::unique_ptr<String> oorInfo;
    std::unique_ptr<String> oorPackageLink;
    Bundle oorData;
    Bundle extraData;
    int32_t attachedFileId = -1;
    float minWidth = 0.0f, minHeight = 0.0f, maxWidth = 0.0f, maxHeight = 0.0f;
};

// Reads a store's byte form into bundle and moves past it.
bool ReadBundle(ByteReader& r, Bundle* bundle) {
    size_t consumed = 0;
    if (!bundle->ApplyBinary(r.current(), r.remaining(), &consumed)) return false;
    return r.skip(consumed);
}

bool ReadCommonBlock(ByteReader& r, unsigned formatVersion, CommonBlock* c) {
    if (!c->oorData.Construct() || !c->extraData.Construct()) return false;
    if (!r.u32(c->optionalOffset) || !Doc::ReadFlagField(r, &c->attributes) ||
        !Doc::ReadFlagField(r, &c->options))
        return false;
    if (!r.f32(c->rect.left) || !r.f32(c->rect.top) || !r.f32(c->rect.right) ||
        !r.f32(c->rect.bottom) || !r.i32(c->createTime) || !r.u8(c->resizeOption))
        return false;
    if (c->optionalOffset == 0) return true;
    // The optional part lies after the fixed fields and within the block.
    if (c->optionalOffset < r.offset() || !r.seek(c->optionalOffset)) return false;
    if ((c->options & OPT_ROTATION) && !r.f32(c->rotation)) return false;
    if (c->options & OPT_PARTIAL_RECTS) {
        uint16_t count = 0;
        if (!r.u16(count) || !r.skip(count * kPartialRectSize)) return false;
        c->partialRectCount = count;
    }
    if ((c->options & OPT_OOR_INFO) && !ReadString(r, &c->oorInfo)) return false;
    if ((c->options & OPT_OOR_DATA) && !ReadBundle(r, &c->oorData)) return false;
    if ((c->options & OPT_OOR_PACKAGE_LINK) && !ReadString(r, &c->oorPackageLink)) return false;
    if ((c->options & OPT_EXTRA_DATA) && !ReadBundle(r, &c->extraData)) return false;
    if (formatVersion >= kFileIdSince && (c->options & OPT_ATTACHED_FILE) &&
        !r.i32(c->attachedFileId))
        return false;
    if (formatVersion >= kMinSizeSince && (c->options & OPT_MIN_SIZE) &&
        (!r.f32(c->minWidth) || !r.f32(c->minHeight)))
        return false;
    if (formatVersion >= kMaxSizeSince && (c->options & OPT_MAX_SIZE) &&
        (!r.f32(c->maxWidth) || !r.f32(c->maxHeight)))
        return false;
    return true;
}

}  // namespace

int ObjectBase::GetMinFormatVersion() const {
    return FORMAT_VERSION;
}

int ObjectBase::GetBinarySize() const {
    ORVI_BODY_OR(-1, Doc::kFail);
    const ObjectBaseImpl& b = *m_impl;
    int size = static_cast<int>(kFixedSize);
    if (b.rotation != 0.0f) size += 4;
    size += StringFieldSize(b.oorInfo.get()) + StringFieldSize(b.oorPackageLink.get());
    for (const Bundle* bundle : {&b.oorData, &b.extraData}) {
        if (bundle->IsEmpty()) continue;
        const int n = bundle->GetBinarySize();
        if (n < 0) return ORVI_FAIL_AS(-1, Doc::kFail, E_INVALID_DATA);
        size += n;
    }
    if (b.attachedFileId != -1) size += 4;
    if (b.minWidth != 0.0f || b.minHeight != 0.0f) size += 8;
    if (b.maxWidth != 0.0f || b.maxHeight != 0.0f) size += 8;
    return size;
}

int ObjectBase::GetBinary(unsigned char* buffer) const {
    try {
        ORVI_BODY_OR(0, Doc::kFail);
        if (!buffer) return ORVI_FAIL_AS(0, Doc::kFail, E_INVALID_ARG);
        std::vector<uint8_t> block;
        if (!WriteCommonBlock(*m_impl, &block)) return ORVI_FAIL_AS(0, Doc::kFail, E_INVALID_DATA);
        std::memcpy(buffer, block.data(), block.size());
        return FORMAT_VERSION;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(0, Doc::kFail, E_OUT_OF_MEMORY);
    }
}

bool ObjectBase::ApplyBinary(const unsigned char* data, unsigned int formatVersion, int baseSize,
                             float scale, int rotation, int width, int height) {
    try {
        ORVI_BODY_OR(false, Doc::kFail);
        if ((!data && baseSize > 0) || baseSize < 0) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
        ByteReader reader(data, static_cast<size_t>(baseSize));
        CommonBlock c;
        Error::SetError(0);
        if (!ReadCommonBlock(reader, formatVersion, &c)) {
            // Running out of memory is no damage of the block: the caller must not take the
            // record for a bad one and pass over it.
            if (Error::GetError() == Error::E_OUT_OF_MEMORY)
                return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
            return ORVI_FAIL(Doc::kFail, E_INVALID_DATA,
                             "ApplyBinary - damaged common block (%d bytes, offset %u)", baseSize,
                             c.optionalOffset);
        }

        ObjectBaseImpl& b = *m_impl;
        b.rotatable = c.attributes & ATTR_ROTATABLE;
        b.selectable = c.attributes & ATTR_SELECTABLE;
        b.movable = c.attributes & ATTR_MOVABLE;
        b.visible = c.attributes & ATTR_VISIBLE;
        b.recorded = c.attributes & ATTR_RECORDED;
        b.outOfCanvas = c.attributes & ATTR_OUT_OF_CANVAS;
        b.templateProperty = c.attributes & ATTR_TEMPLATE;
        b.flipEnabled = c.attributes & ATTR_FLIP;
        b.rect = c.rect;
        if (scale != 1.0f) {
            b.rect.left *= scale;
            b.rect.top *= scale;
            b.rect.right *= scale;
            b.rect.bottom *= scale;
        }
        b.createTime = c.createTime;
        b.resizeOption = c.resizeOption;
        if (c.optionalOffset != 0) {
            b.rotation = c.rotation;
            b.partialRectCount = c.partialRectCount;
            b.oorInfo = std::move(c.oorInfo);
            b.oorPackageLink = std::move(c.oorPackageLink);
            if (!c.oorData.Copy(&b.oorData) || !c.extraData.Copy(&b.extraData)) return false;
            b.attachedFileId = c.attachedFileId;
            b.minWidth = c.minWidth;
            b.minHeight = c.minHeight;
            b.maxWidth = c.maxWidth;
            b.maxHeight = c.maxHeight;
        }

        // The page turned since the record was written: the object turns with it.
        const float cx = (b.rect.left + b.rect.right) / 2.0f;
        const float cy = (b.rect.top + b.rect.bottom) / 2.0f;
        const float w = b.rect.right - b.rect.left;
        const float h = b.rect.bottom - b.rect.top;
        const float pageWidth = static_cast<float>(width);
        const float pageHeight = static_cast<float>(height);
        float nx = cx, ny = cy, turn = 0.0f;
        switch (rotation) {
            case 90:
            case -270:
                nx = pageWidth - cy;
                ny = cx;
                turn = 90.0f;
                break;
            case 180:
            case -180:
                nx = pageWidth - cx;
                ny = pageHeight - cy;
                turn = 180.0f;
                break;
            case 270:
            case -90:
                nx = cy;
                ny = pageHeight - cx;
                turn = 270.0f;
                break;
            default:
                break;
        }
        if (turn != 0.0f) {
            b.rect = RectF{nx - w / 2.0f, ny - h / 2.0f, nx + w / 2.0f, ny + h / 2.0f};
            b.rotation += turn;
        }
        b.changed = false;
        return true;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(false, Doc::kFail, E_OUT_OF_MEMORY);
    }
}

}  // namespace Orvi
