// The image's record of the object byte form: the common block, then the image block (a header
// of two flag groups and the optional fields the option bits name). Pixels are never part of it:
// pictures are named by their media ids.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "ObjectBase/ObjectBaseImpl.h"
#include "ObjectBase/ObjectRecord.h"
#include "ObjectImage/ObjectImageImpl.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/Geometry.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/Handle.h"
#include "orvi/Image.h"

namespace Orvi {

namespace {

// Records up to this version put the image header before the common block.
constexpr unsigned int kHeaderFirstVersion = 6;
// GetMinFormatVersion returns this number whatever the image holds, so it does not depend on which
// optional fields a record carries.
constexpr int kImageMinFormatVersion = 18;
// The image header: optional-part offset, one attribute byte, two option bytes, with counts.
constexpr uint32_t kImageHeaderSize = 9;
// Lengths in bytes of the two flag groups. Together with kImageHeaderSize they must agree: 4 bytes
// of offset, 1 count and 1 attribute byte, 1 count and 2 option bytes make 9. Lengthening a group
// without raising the header size would make the stored offset point into the header.
constexpr uint8_t kImageAttributeLength = 1;
constexpr uint8_t kImageOptionLength = 2;

// Attributes carry the flag itself, so a clear bit means false and ApplyBinary overwrites all four
// flags every time. Option bits differ: a clear one means the field is absent and the object's
// value stays.
enum ImageAttributeBit : uint32_t {
    ATTR_HINT_TEXT_ENABLED = 0x01,
    ATTR_TRANSPARENCY = 0x02,
    ATTR_FLIP_HORIZONTAL = 0x04,
    ATTR_FLIP_VERTICAL = 0x08,
};

// The optional fields carry no tags or lengths of their own, so their order in the record is the
// ascending order of these bits, in WriteImageBlock and ReadOptional alike. All 16 bits of the two
// option bytes are taken; a further field needs a longer option group and a larger header size.
enum ImageOptionBit : uint32_t {
    OPT_IMAGE_ID = 0x0001,
    OPT_CROP_RECT = 0x0002,
    OPT_RESERVED = 0x0004,
    OPT_LINE_BORDER_COLOR = 0x0008,
    OPT_LINE_BORDER_WIDTH = 0x0010,
    OPT_BORDER_TYPE = 0x0020,
    OPT_HINT_TEXT = 0x0040,
    OPT_NINE_PATCH_RECT = 0x0080,
    OPT_NINE_PATCH_BASE_WIDTH = 0x0100,
    OPT_BORDER_ID = 0x0200,
    OPT_BORDER_NINE_PATCH_RECT = 0x0400,
    OPT_BORDER_WIDTHS = 0x0800,
    OPT_BORDER_NINE_PATCH_BASE_WIDTH = 0x1000,
    OPT_HINT_TEXT_COLOR = 0x2000,
    OPT_HINT_TEXT_FONT_SIZE = 0x4000,
    OPT_HINT_TEXT_OFFSET = 0x8000,
};

// Four signed 32-bit values, 16 bytes, in the order ReadRect takes them back.
void WriteRect(ByteWriter& w, const Rect& r) {
    w.i32(r.left);
    w.i32(r.top);
    w.i32(r.right);
    w.i32(r.bottom);
}

// Stops at the first value that cannot be read, which may leave *out partly filled; the callers
// then give up the whole record, so such a rect never reaches the image.
bool ReadRect(ByteReader& r, Rect* out) {
    return r.i32(out->left) && r.i32(out->top) && r.i32(out->right) && r.i32(out->bottom);
}

// The image block (header and optional fields) of a record whose common block takes baseSize
// bytes. A picture is named while it has a path or an id (an id the note's store lacks is
// written back as read); the line colour is always written, so that every colour reads back.
// The image block of a record, which starts at blockStart within the record.
void WriteImageBlock(const ObjectImageImpl& b, size_t blockStart, std::vector<uint8_t>* out) {
    uint32_t attributes = 0;
    if (b.hintTextEnabled) attributes |= ATTR_HINT_TEXT_ENABLED;
    if (b.transparency) attributes |= ATTR_TRANSPARENCY;
    if (b.flipHorizontal) attributes |= ATTR_FLIP_HORIZONTAL;
    if (b.flipVertical) attributes |= ATTR_FLIP_VERTICAL;

    // The optional fields go to a buffer of their own because the header in front of them holds
    // the option mask, which is known only after each field has been decided. An image with id 5,
    // line width 2 and otherwise default values gets options 0x0019 (0x01 + 0x08 + 0x10) and 12
    // optional bytes: id, colour, width.
    std::vector<uint8_t> optional;
    ByteWriter w(optional);
    uint32_t options = 0;
    // A path without an id still sets the bit and writes -1. When that is read back, ApplyBinary
    // stores the -1 and leaves the object's path alone.
    if (b.uri || b.imageId != -1) {
        options |= OPT_IMAGE_ID;
        w.i32(b.imageId);
    }
    if (!Doc::IsZeroRect(b.cropRect)) {
        options |= OPT_CROP_RECT;
        WriteRect(w, b.cropRect);
    }
    options |= OPT_LINE_BORDER_COLOR;
    w.u32(b.lineBorderColor);
    if (b.lineBorderWidth != 0) {
        options |= OPT_LINE_BORDER_WIDTH;
        w.f32(b.lineBorderWidth);
    }
    if (b.borderType != 0) {
        options |= OPT_BORDER_TYPE;
        w.u16(static_cast<uint16_t>(b.borderType));
    }
    // The test is for a null pointer, not for an empty text: an empty hint is written as the bit
    // with count 0, and so stays distinct from no hint at all.
    if (b.hintText) {
        options |= OPT_HINT_TEXT;
        const int n = b.hintText->GetLength();
        const unsigned short* units = b.hintText->GetPointer();
        w.u16(static_cast<uint16_t>(n));
        for (int i = 0; i < n; ++i) w.u16(units[i]);
    }
    if (!Doc::IsZeroRect(b.ninePatchRect)) {
        options |= OPT_NINE_PATCH_RECT;
        WriteRect(w, b.ninePatchRect);
    }
    if (b.ninePatchBaseWidth != 0) {
        options |= OPT_NINE_PATCH_BASE_WIDTH;
        w.i32(b.ninePatchBaseWidth);
    }
    // Same rule as for the main picture: a path or an id is enough to write the field.
    if (b.imageBorderPath || b.imageBorderId != -1) {
        options |= OPT_BORDER_ID;
        w.i32(b.imageBorderId);
    }
    if (!Doc::IsZeroRect(b.imageBorderNinePatchRect)) {
        options |= OPT_BORDER_NINE_PATCH_RECT;
        WriteRect(w, b.imageBorderNinePatchRect);
    }
    // The four widths share one bit and are written together, so a single non-zero width stores
    // all of them: left 2 and the rest 0 gives 2, 0, 0, 0 in 16 bytes.
    if (b.imageBorderLeftWidth != 0 || b.imageBorderTopWidth != 0 || b.imageBorderRightWidth != 0 ||
        b.imageBorderBottomWidth != 0) {
        options |= OPT_BORDER_WIDTHS;
        w.f32(b.imageBorderLeftWidth);
        w.f32(b.imageBorderTopWidth);
        w.f32(b.imageBorderRightWidth);
        w.f32(b.imageBorderBottomWidth);
    }
    if (b.imageBorderNinePatchBaseWidth != 0) {
        options |= OPT_BORDER_NINE_PATCH_BASE_WIDTH;
        w.i32(b.imageBorderNinePatchBaseWidth);
    }
    // Default hint colour and size are left out. A record without these bits does not reset them;
    // it leaves what the receiving object already has.
    if (b.hintTextColor != ObjectImage::DEFAULT_COLOR) {
        options |= OPT_HINT_TEXT_COLOR;
        w.u32(b.hintTextColor);
    }
    if (b.hintTextFontSize != ObjectImage::DEFAULT_HINT_TEXT_FONT_SIZE) {
        options |= OPT_HINT_TEXT_FONT_SIZE;
        w.f32(b.hintTextFontSize);
    }
    if (b.hintTextVerticalOffset != 0) {
        options |= OPT_HINT_TEXT_OFFSET;
        w.f32(b.hintTextVerticalOffset);
    }

    out->clear();
    ByteWriter header(*out);
    // The offset counts from the start of the record, not of this block, because the reader seeks
    // with it over the whole record. A block starting at 100 stores 109. Zero is the mark for no
    // optional part.
    header.u32(options != 0 ? static_cast<uint32_t>(blockStart + kImageHeaderSize) : 0);
    header.flags(attributes, kImageAttributeLength);
    header.flags(options, kImageOptionLength);
    header.bytes(optional.data(), optional.size());
}

// What a record holds, read whole before the image changes.
struct ImageFields {
    uint32_t attributes = 0;
    uint32_t options = 0;
    // Set when the header's offset is not zero. While it is false the option bits are not acted
    // on, even if some of them are set.
    bool hasOptional = false;
    // -1 stands for no media entry, here and in imageBorderId.
    int32_t imageId = -1;
    Rect cropRect;
    uint32_t lineBorderColor = 0;
    float lineBorderWidth = 0;
    int32_t borderType = 0;
    std::vector<unsigned short> hintText;
    Rect ninePatchRect;
    int32_t ninePatchBaseWidth = 0;
    int32_t imageBorderId = -1;
    Rect imageBorderNinePatchRect;
    // Left, top, right, bottom, the order in which WriteImageBlock stores them.
    float borderWidths[4] = {0, 0, 0, 0};
    int32_t imageBorderNinePatchBaseWidth = 0;
    uint32_t hintTextColor = 0;
    float hintTextFontSize = 0;
    float hintTextVerticalOffset = 0;
};

// Reads the optional fields from the reader's current position into f, without touching the image.
// A clear bit must consume nothing and a set bit exactly its field, or every later field would be
// read from the wrong place. Returns false as soon as a field is cut short.
bool ReadOptional(ByteReader& r, ImageFields* f) {
    const uint32_t o = f->options;
    if ((o & OPT_IMAGE_ID) && !r.i32(f->imageId)) return false;
    if ((o & OPT_CROP_RECT) && !ReadRect(r, &f->cropRect)) return false;
    // The writer never sets this bit, but a record that has it carries 4 bytes here, which must be
    // passed over for the line colour to be found.
    if ((o & OPT_RESERVED) && !r.skip(4)) return false;
    if ((o & OPT_LINE_BORDER_COLOR) && !r.u32(f->lineBorderColor)) return false;
    if ((o & OPT_LINE_BORDER_WIDTH) && !r.f32(f->lineBorderWidth)) return false;
    if (o & OPT_BORDER_TYPE) {
        uint16_t type = 0;
        if (!r.u16(type)) return false;
        f->borderType = type;
    }
    if (o & OPT_HINT_TEXT) {
        uint16_t count = 0;
        // The byte count is checked before the buffer is sized, so a count larger than the data
        // behind it fails without an allocation: 3 units need 6 remaining bytes. It is also why
        // the reads in the loop below need no check of their own.
        if (!r.u16(count) || r.remaining() < size_t{count} * 2) return false;
        try {
            f->hintText.resize(count);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (uint16_t i = 0; i < count; ++i) r.u16(f->hintText[i]);
    }
    if ((o & OPT_NINE_PATCH_RECT) && !ReadRect(r, &f->ninePatchRect)) return false;
    if ((o & OPT_NINE_PATCH_BASE_WIDTH) && !r.i32(f->ninePatchBaseWidth)) return false;
    if ((o & OPT_BORDER_ID) && !r.i32(f->imageBorderId)) return false;
    if ((o & OPT_BORDER_NINE_PATCH_RECT) && !ReadRect(r, &f->imageBorderNinePatchRect))
        return false;
    if (o & OPT_BORDER_WIDTHS) {
        for (float& width : f->borderWidths)
            if (!r.f32(width)) return false;
    }
    if ((o & OPT_BORDER_NINE_PATCH_BASE_WIDTH) && !r.i32(f->imageBorderNinePatchBaseWidth))
        return false;
    if ((o & OPT_HINT_TEXT_COLOR) && !r.u32(f->hintTextColor)) return false;
    if ((o & OPT_HINT_TEXT_FONT_SIZE) && !r.f32(f->hintTextFontSize)) return false;
    if ((o & OPT_HINT_TEXT_OFFSET) && !r.f32(f->hintTextVerticalOffset)) return false;
    return r.ok();
}

// Resolves a media id read from a record into its path in the note's store. An id the store does
// not know keeps the id without a path (logged), so that the picture is written back as read.
void ResolveMedia(MediaFileManager* media, int32_t id, std::unique_ptr<String>* path,
                  const char* what) {
    // The old path goes first, so that on every early return the new id is left with no path
    // rather than with the path of another picture. Running out of memory ends the same way; the
    // caller is not told.
    path->reset();
    if (!media || id == -1) return;
    std::unique_ptr<String> fresh(new (std::nothrow) String());
    if (!fresh || !fresh->Construct()) return;
    if (!media->GetFilePathById(id, fresh.get())) {
        ORVI_DOC_LOG("ApplyBinary - %s id %d is not in the note's media table; kept", what, id);
        return;
    }
    *path = std::move(fresh);
}

}  // namespace

int ObjectImage::GetMinFormatVersion() const {
    return kImageMinFormatVersion;
}

int ObjectImage::GetBinarySize() const {
    ORVI_BODY_OR(-1, Doc::kFail);
    // Declared outside the lambda because the span handed back refers to its bytes, which must
    // outlive the lambda call.
    std::vector<uint8_t> block;
    return Doc::ObjectRecordSize(*this, [&](size_t blockStart, std::span<const uint8_t>* out) {
        // Sizing builds the real block with the function GetBinary uses, so the two cannot
        // disagree about which optional fields are present. The block has to be built inside the
        // callback, since its header needs blockStart.
        WriteImageBlock(*m_impl, blockStart, &block);
        *out = block;
        return true;
    });
}

int ObjectImage::GetBinary(unsigned char* buffer) const {
    ORVI_BODY_OR(0, Doc::kFail);
    if (!buffer) return ORVI_FAIL_AS(0, Doc::kFail, E_INVALID_ARG);
    ORVI_DOC_LOG("GetBinary()");
    std::vector<uint8_t> block;
    // The caller provides the buffer and no length is passed, so it must hold at least the bytes
    // GetBinarySize reports for the same, unchanged image.
    return Doc::WriteObjectRecord(*this, buffer,
                                  [&](size_t blockStart, std::span<const uint8_t>* out) {
                                      WriteImageBlock(*m_impl, blockStart, &block);
                                      *out = block;
                                      return true;
                                  });
}

// Works in two stages. First the record is parsed into f and the hint string is built, with each
// failure returning before anything is changed; then the common block is applied and the image
// fields follow. After the common block has succeeded no step returns false, so a new check that
// can fail belongs in the first stage.
bool ObjectImage::ApplyBinary(const unsigned char* data, unsigned int formatVersion, int size,
                              float scale, int rotation, int width, int height) {
    ORVI_BODY_OR(false, Doc::kFail);
    ORVI_DOC_LOG("ApplyBinary()");
    if (!data || size < 0) return ORVI_FAIL(Doc::kFail, E_INVALID_DATA);
    ByteReader reader(data, static_cast<size_t>(size));

    // Locate the common block and the image header.
    uint32_t baseSize = 0;
    size_t baseOffset = 0;
    uint32_t optionalOffset = 0;
    ImageFields f;
    // The common block is only located here, not interpreted. With a stored size of 40 at the
    // start of the record, baseOffset becomes 4 and the reader stands at 44, where the image
    // header follows in newer records.
    auto readCommon = [&]() {
        if (!reader.u32(baseSize)) return false;
        baseOffset = reader.offset();
        return reader.skip(baseSize);
    };
    auto readHeader = [&]() {
        return reader.u32(optionalOffset) && Doc::ReadFlagField(reader, &f.attributes) &&
               Doc::ReadFlagField(reader, &f.options);
    };
    // The two calls read from one reader, so their order is the layout: version 7 reads the common
    // block first, version 6 the header first. The optional part needs no such choice, as it is
    // found by its offset.
    const bool located = formatVersion > kHeaderFirstVersion ? readCommon() && readHeader()
                                                             : readHeader() && readCommon();
    if (!located) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "image record: header or common block cut");
    }
    if (optionalOffset != 0) {
        f.hasOptional = true;
        if (!reader.seek(optionalOffset) || !ReadOptional(reader, &f)) {
            return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "image record: optional part cut short");
        }
    }
    ObjectImageImpl& body = *m_impl;
    MediaFileManager* media = body.Media();
    // An id of -1 names nothing, so a record holding only such ids can be applied without a media
    // manager.
    const bool namesMedia = ((f.options & OPT_IMAGE_ID) && f.imageId != -1) ||
                            ((f.options & OPT_BORDER_ID) && f.imageBorderId != -1);
    // An attached image must be able to look its ids up. A detached one may go on without a
    // manager: ResolveMedia then leaves the path null and the id is still stored.
    if (f.hasOptional && namesMedia && body.IsAttached() && !media) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_STATE, "mediaFileManager == NULL");
    }
    // Built before the common block is applied, so that a bad text or a lack of memory is found
    // while the image is still unchanged. Ownership passes to the body further down.
    std::unique_ptr<String> hint;
    if (f.hasOptional && (f.options & OPT_HINT_TEXT)) {
        hint.reset(new (std::nothrow) String());
        if (!hint) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        const bool made = f.hintText.empty() ? hint->Construct()
                                             : hint->Construct(f.hintText.data(),
                                                               static_cast<int>(f.hintText.size()));
        // The length shows whether the text survived: units a, 0, b have count 3, but a string
        // that ends at the zero has length 1.
        if (!made || hint->GetLength() != static_cast<int>(f.hintText.size())) {
            // A text holding a unit 0 cannot be kept whole.
            if (made) return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "image record: bad hint text");
            return false;
        }
    }

    // The base gets only its own bytes, without the size prefix. The cast to int fits because
    // readCommon has already skipped that many bytes inside a record whose size is an int.
    if (!ObjectBase::ApplyBinary(data + baseOffset, formatVersion, static_cast<int>(baseSize),
                                 scale, rotation, width, height)) {
        ORVI_DOC_LOG("ObjectBase::ApplyBinary() fail");
        return false;
    }

    body.hintTextEnabled = (f.attributes & ATTR_HINT_TEXT_ENABLED) != 0;
    body.transparency = (f.attributes & ATTR_TRANSPARENCY) != 0;
    body.flipHorizontal = (f.attributes & ATTR_FLIP_HORIZONTAL) != 0;
    body.flipVertical = (f.attributes & ATTR_FLIP_VERTICAL) != 0;
    // Dropped whether or not the record names new pictures, before the paths and ids below are
    // replaced.
    body.image.Drop();
    body.imageBorder.Drop();
    if (f.hasOptional) {
        const uint32_t o = f.options;
        if (o & OPT_IMAGE_ID) {
            if (f.imageId != -1) {
                // Comes before ResolveMedia, while uri still holds the old path; afterwards that
                // path is gone.
                body.DeleteScratchFiles();
                ResolveMedia(media, f.imageId, &body.uri, "image");
                Image::Info info{0, 0, 0};
                // The size comes from the picture file, not from the record. With no path, or a
                // file whose info cannot be read, both dimensions become 0 and loading goes on.
                const bool known = body.uri && Image::GetInfo(body.uri.get(), &info);
                body.imageWidth = known ? info.width : 0;
                body.imageHeight = known ? info.height : 0;
            }
            body.imageId = f.imageId;
        }
        if (o & OPT_CROP_RECT) body.cropRect = f.cropRect;
        if (o & OPT_LINE_BORDER_COLOR) body.lineBorderColor = f.lineBorderColor;
        if (o & OPT_LINE_BORDER_WIDTH) body.lineBorderWidth = f.lineBorderWidth;
        if (o & OPT_BORDER_TYPE) body.borderType = f.borderType;
        if (o & OPT_HINT_TEXT) body.hintText = std::move(hint);
        if (o & OPT_NINE_PATCH_RECT) body.ninePatchRect = f.ninePatchRect;
        if (o & OPT_NINE_PATCH_BASE_WIDTH) body.ninePatchBaseWidth = f.ninePatchBaseWidth;
        if (o & OPT_BORDER_ID) {
            if (f.imageBorderId != -1) {
                // The temporary border file is deleted while its path is still known. The flag is
                // then cleared, because the path that follows comes from the media store and must
                // not be deleted as a temporary one by a later change.
                if (body.isTempImageBorderPath && body.imageBorderPath) {
                    Doc::OrviDeleteFile(body.imageBorderPath.get());
                }
                body.isTempImageBorderPath = false;
                ResolveMedia(media, f.imageBorderId, &body.imageBorderPath, "border");
            }
            body.imageBorderId = f.imageBorderId;
        }
        if (o & OPT_BORDER_NINE_PATCH_RECT) {
            body.imageBorderNinePatchRect = f.imageBorderNinePatchRect;
        }
        if (o & OPT_BORDER_WIDTHS) {
            body.imageBorderLeftWidth = f.borderWidths[0];
            body.imageBorderTopWidth = f.borderWidths[1];
            body.imageBorderRightWidth = f.borderWidths[2];
            body.imageBorderBottomWidth = f.borderWidths[3];
        }
        if (o & OPT_BORDER_NINE_PATCH_BASE_WIDTH) {
            body.imageBorderNinePatchBaseWidth = f.imageBorderNinePatchBaseWidth;
        }
        if (o & OPT_HINT_TEXT_COLOR) body.hintTextColor = f.hintTextColor;
        if (o & OPT_HINT_TEXT_FONT_SIZE) body.hintTextFontSize = f.hintTextFontSize;
        if (o & OPT_HINT_TEXT_OFFSET) body.hintTextVerticalOffset = f.hintTextVerticalOffset;
        // Scales the object's fields rather than those in f, so a hint size left out of the record
        // as the default is scaled as well: 10 at scale 2 becomes 20.
        if (scale != 1.0f) {
            body.lineBorderWidth *= scale;
            body.imageBorderLeftWidth *= scale;
            body.imageBorderTopWidth *= scale;
            body.imageBorderRightWidth *= scale;
            body.imageBorderBottomWidth *= scale;
            body.hintTextFontSize *= scale;
        }
        // The base size follows the font size whenever either the record or the scale has set it,
        // and takes the scaled value, not the recorded one.
        if (scale != 1.0f || (o & OPT_HINT_TEXT_FONT_SIZE)) {
            body.hintTextBaseFontSize = body.hintTextFontSize;
        }
    }
    body.InvalidateCache();
    // Loading does not count as an edit, so the flag is cleared last, after all fields are in
    // place.
    body.changed = false;
    return true;
}

}  // namespace Orvi
