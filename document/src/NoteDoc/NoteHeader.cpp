/*
 * Turns a note's header, attachment table and page id list into bytes and reads them back. A
 * header is a lead with an offset and two flag fields, then a fixed part that depends on the
 * format version, then a flexible area whose field bits tell which values follow. Those values
 * carry no tags, so the writes in WriteNoteHeader and the reads in ReadNoteHeader and
 * ReadFlexibleArea have to keep the same order. The writers build into a local vector and hand it
 * over only when it is complete, while the readers of header, table and list fill the caller's
 * object as they go.
 */
#include "NoteDoc/NoteHeader.h"

#include <cerrno>
#include <limits>

#include "_Common/DocLog.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/Error.h"

namespace Orvi::Doc {

namespace {

// Byte widths of fixed fields that are stepped over without being read. They have to match the u32
// revision and the i64 times that WriteNoteHeader puts out.
constexpr size_t kRevisionSize = 4;
constexpr size_t kTimeSize = 8;
// ReadFlag gathers its bytes in a uint32_t, so four bytes is the widest flag field it can hold.
constexpr uint8_t kMaxFlagSize = 4;
// Headers below these versions lack the field altogether, so reading it anyway would take bytes
// that belong to what comes next.
constexpr uint32_t kFirstVersionWithHeight = 5;
constexpr uint32_t kFirstVersionWithMinVersion = 12;

// The count is cut to 16 bits while all units are still written, so a string of 65537 units would
// claim a length of 1. Callers therefore check the length first, with Fits or a test of their own.
// A missing string is only the marker, with no units after it, which keeps it distinct from an
// empty one.
void WriteString(ByteWriter& writer, const NoteString& text) {
    if (!text) return writer.u16(kMissingString);
    writer.u16(static_cast<uint16_t>(text->size()));
    for (char16_t unit : *text) writer.u16(unit);
}

// A missing string fits, since WriteString stores nothing but the marker for it.
bool Fits(const NoteString& text) {
    return !text || text->size() <= kMaxCountedStringLength;
}

// Reads count 16-bit units, not bytes, into out. A count of 0 gives an empty string.
bool ReadUnits(ByteReader& reader, size_t count, std::u16string* out) {
    // The count comes from the file, so it is held against the bytes left before resize allocates
    // for it. Dividing the remainder avoids an overflow in count * 2: with 7 bytes left, 7 / 2 = 3
    // units are there and a count of 4 is refused. Skipping one byte more than is left makes the
    // reader itself report the failure.
    if (reader.remaining() / 2 < count) return reader.skip(reader.remaining() + 1);
    out->resize(count);
    for (size_t i = 0; i < count; ++i) {
        uint16_t unit = 0;
        reader.u16(unit);
        (*out)[i] = static_cast<char16_t>(unit);
    }
    // The single reads above go unchecked because the length was tested up front; this one check
    // covers them all.
    return reader.ok();
}

// A flag field of size bytes, low byte first, into a 32-bit value.
bool ReadFlag(ByteReader& reader, uint8_t size, uint32_t* out) {
    if (size == 0) return false;  // a read of no bytes is a failed read
    uint32_t value = 0;
    for (uint8_t i = 0; i < size; ++i) {
        uint8_t byte = 0;
        if (!reader.u8(byte)) return false;
        // With a size of 2, the bytes 0x34 0x12 give 0x34 | 0x12 << 8 = 0x1234. The size must not
        // exceed 4, as a shift by 32 is undefined for a 32-bit value; ReadNoteHeader checks this
        // before it calls.
        value |= uint32_t{byte} << (8 * i);
    }
    *out = value;
    return true;
}

// The length is signed here: -1 stands for a missing string and 0 for one that is present but
// empty. The word in what only goes into the error messages.
bool ReadAuthorString(ByteReader& reader, const char* what, NoteString* out) {
    int16_t length = 0;
    if (!reader.i16(length))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "LoadNote_AuthorInfo - Failed to read the author %s size. errno = %d",
                         what, 0);
    // Everything below -1 has to be refused here, because the later cast to size_t would turn it
    // into a huge count.
    if (length < -1 || length > kMaxNoteStringLength)
        return ORVI_FAIL(kFail, E_INVALID_DATA,
                         "LoadNote_AuthorInfo - Fail : invalid author %s size", what);
    if (length == -1) {
        out->reset();
        return true;
    }
    std::u16string text;
    if (!ReadUnits(reader, static_cast<size_t>(length), &text))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "LoadNote_AuthorInfo - Failed to read the author %s data. errno = %d",
                         what, 0);
    *out = std::move(text);
    return true;
}

// Expects the reader to stand at the start of the flexible area and fieldCheckFlag to be filled
// in. One value read with the wrong width, or one bit passed over, would shift every value after
// it. Apart from the template URI, a field whose bit is clear keeps the value that out already
// had. kFieldAttachment has no branch because WriteNoteHeader sets that bit without writing data
// for it.
bool ReadFlexibleArea(ByteReader& reader, NoteHeader* out) {
    const uint32_t fields = out->fieldCheckFlag;
    if (fields & kFieldAppName) {
        uint16_t length = 0;
        if (!reader.u16(length))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to read the app name size. errno = %d", 0);
        if (length > kMaxNoteStringLength) return ORVI_FAIL(kFail, E_INVALID_DATA);
        std::u16string name;
        if (!ReadUnits(reader, length, &name))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to read the app name data. errno = %d", 0);
        out->appName = std::move(name);
    }
    // One bit covers three values: major version, minor version and patch name are either all
    // there or all absent.
    if (fields & kFieldAppVersion) {
        if (!reader.i32(out->appMajorVersion))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to read the appMajorVersion. errno = %d", 0);
        if (!reader.i32(out->appMinorVersion))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to read the appMinorVersion. errno = %d", 0);
        int16_t length = 0;
        if (!reader.i16(length))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to read the app patch name size. errno = %d", 0);
        // Unlike the author strings, any negative length counts as a missing patch name, not just
        // -1.
        if (length < 0) {
            out->appPatchName.reset();
        } else {
            std::u16string patch;
            if (!ReadUnits(reader, static_cast<size_t>(length), &patch))
                return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                                 "Load - Failed to read the app patch name. errno = %d", 0);
            out->appPatchName = std::move(patch);
        }
    }
    if (fields & kFieldAuthorInfo) {
        NoteAuthor& author = out->author;
        // The || chain stops at the first string that fails. That string has already reported its
        // own error, so nothing is added here.
        if (!ReadAuthorString(reader, "name", &author.name) ||
            !ReadAuthorString(reader, "phonenumber", &author.phoneNumber) ||
            !ReadAuthorString(reader, "email", &author.email))
            return false;
        if (!reader.i32(author.imageId))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "LoadNote_AuthorInfo - Fail to read Author image id. errno = %d", 0);
    }
    if (fields & kFieldGeoTag) {
        if (!reader.f64(out->latitude))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to read the latitude. errno = %d", 0);
        if (!reader.f64(out->longitude))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to read the longitude. errno = %d", 0);
    }
    if (fields & kFieldExtraData) {
        uint32_t size = 0;
        if (!reader.u32(size))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to read the extra data size. errno = %d", 0);
        // The signed view of the size refuses 0 as well as anything from 0x80000000 up, which
        // turns negative. WriteNoteHeader keeps to the same range: it leaves the field out when
        // there is no data and rejects sizes above the int32_t maximum.
        if (static_cast<int32_t>(size) < 1)
            return ORVI_FAIL(kFail, E_INVALID_DATA, "Load - invalid extra data size %d",
                             static_cast<int32_t>(size));
        // Checked against the bytes there before anything is allocated.
        const uint8_t* bytes = nullptr;
        if (!reader.view(bytes, size))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to read the extra data. errno = %d", 0);
        // The view only points at the bytes, so they are copied to let the header outlive the
        // caller's buffer.
        out->extraData.assign(bytes, bytes + size);
    }
    if (fields & kFieldTemplateUri) {
        uint16_t length = 0;
        if (!reader.u16(length))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to read the template length. errno = %d", 0);
        if (length > kMaxNoteStringLength) return ORVI_FAIL(kFail, E_INVALID_DATA);
        std::u16string uri;
        // A set bit promises a URI that is not empty, so a length of 0 is an error here.
        // WriteNoteHeader leaves the bit clear for an empty URI.
        if (length == 0 || !ReadUnits(reader, length, &uri))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Fail to read template URI !!! errno = %d", 0);
        out->templateUri = std::move(uri);
    } else {
        out->templateUri.reset();
    }
    // The bit is tested first, so && skips the read when the field is absent and no bytes are
    // consumed.
    if ((fields & kFieldLastEditedPageIndex) && !reader.i32(out->lastEditedPageIndex))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "Load - Failed to read the lastEditedPageIndex. errno = %d", 0);
    if ((fields & kFieldRotation) && !reader.i32(out->rotation))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "Load - Failed to read the rotation. errno = %d", 0);
    // A note turns in quarter turns; any other stored value is no turn it was saved at, and
    // is read as none (the pages keep the turns they were saved at).
    if (out->rotation % 90 != 0) {
        ORVI_DOC_LOG("Load - invalid rotation %d, read as 0", static_cast<int>(out->rotation));
        out->rotation = 0;
    }
    // Brings full turns back into one: 450 becomes 90 and 360 becomes 0. This and the check above
    // also run when the file has no rotation field, on the value out came with.
    out->rotation %= 360;
    if (fields & kFieldLastEditedPageImage) {
        if (!reader.i32(out->lastEditedPageImageId))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to read the lastEditedPageImageId. errno = %d", 0);
        if (!reader.i64(out->lastEditedPageTime))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to read the lastEditedPageTime. errno = %d", 0);
    }
    return true;
}

}  // namespace

// Writes the header in the current format version, whatever formatVersion the header holds.
// Neither that nor its fieldCheckFlag is used: the field bits are worked out anew from the values
// present and the two bool arguments.
bool WriteNoteHeader(const NoteHeader& header, bool hasAuthor, bool hasAttachment,
                     std::vector<uint8_t>* out) try {
    // All lengths are checked before the first write, because WriteString and the id count below
    // cut them to 16 bits without a test.
    if (!out || header.id.size() > kMaxCountedStringLength || !Fits(header.appName) ||
        !Fits(header.appPatchName) || !Fits(header.author.name) ||
        !Fits(header.author.phoneNumber) || !Fits(header.author.email) ||
        !Fits(header.templateUri) || header.extraData.size() > std::numeric_limits<int32_t>::max())
        return ORVI_FAIL(kFail, E_INVALID_ARG);
    std::vector<uint8_t> bytes;
    ByteWriter writer(bytes);
    bytes.resize(kNoteHeaderLeadSize);  // offset, flags: filled in below
    writer.u32(kNoteFormatVersion);
    writer.u16(static_cast<uint16_t>(header.id.size()));
    for (char16_t unit : header.id) writer.u16(unit);
    writer.u32(header.revision);
    writer.i64(header.creationTime);
    writer.i64(header.modifiedTime);
    writer.i32(header.width);
    writer.f32(header.height);
    // A header that asks for less than kMinNoteFormatVersion is raised to it, while a higher
    // demand is kept.
    writer.u32(std::max(header.minFormatVersion, kMinNoteFormatVersion));

    // The flexible area starts right here, so a new fixed field has to be written above this line
    // for the stored offset to step over it.
    const size_t flexibleOffset = bytes.size();
    // These three fields are always stored, so their bits are set at once although their values
    // are written last.
    uint32_t fields = kFieldLastEditedPageIndex | kFieldRotation | kFieldLastEditedPageImage;
    if (header.appName) {
        fields |= kFieldAppName;
        WriteString(writer, header.appName);
    }
    // A major version of -1 means that no version is set; the minor version and patch name are
    // then dropped with it.
    if (header.appMajorVersion != -1) {
        fields |= kFieldAppVersion;
        writer.i32(header.appMajorVersion);
        writer.i32(header.appMinorVersion);
        WriteString(writer, header.appPatchName);
    }
    if (hasAuthor) {
        fields |= kFieldAuthorInfo;
        WriteString(writer, header.author.name);
        WriteString(writer, header.author.phoneNumber);
        WriteString(writer, header.author.email);
        writer.i32(header.author.imageId);
    }
    // Latitude alone decides for the pair; longitude is not looked at.
    if (header.latitude != kUnsetGeoTag) {
        fields |= kFieldGeoTag;
        writer.f64(header.latitude);
        writer.f64(header.longitude);
    }
    if (!header.extraData.empty()) {
        fields |= kFieldExtraData;
        writer.u32(static_cast<uint32_t>(header.extraData.size()));
        writer.bytes(header.extraData.data(), header.extraData.size());
    }
    // Only the bit is stored here. The attachments themselves have their own table, made by
    // WriteAttachTable.
    if (hasAttachment) fields |= kFieldAttachment;
    // An empty URI is treated like a missing one, since ReadFlexibleArea rejects a template length
    // of 0.
    if (header.templateUri && !header.templateUri->empty()) {
        fields |= kFieldTemplateUri;
        WriteString(writer, header.templateUri);
    }
    writer.i32(header.lastEditedPageIndex);
    ORVI_DOC_LOG("SaveNoteImpl - last page index [%d]", header.lastEditedPageIndex);
    writer.i32(header.rotation);
    writer.i32(header.lastEditedPageImageId);
    writer.i64(header.lastEditedPageTime);

    if (flexibleOffset > std::numeric_limits<uint32_t>::max())
        return ORVI_FAIL(kFail, E_INVALID_ARG);
    const uint32_t offset = static_cast<uint32_t>(flexibleOffset);
    // Fills the lead reserved at the start, now that offset and field bits are known. The offset
    // goes low byte first: 291, or 0x123, becomes 0x23 0x01 0x00 0x00.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(offset >> (8 * i));
    // Each flag field has its own size in bytes in front of it: here 1 for the property flag and 2
    // for the field bits.
    bytes[4] = 1;
    // Only these two property bits are stored; any others set in propertyFlag are dropped.
    bytes[5] =
        static_cast<uint8_t>(header.propertyFlag & (kPropertyTaggedPage | kPropertyAllTextOnly));
    bytes[6] = 2;
    // Two bytes are written, so a field bit above bit 15 would be lost unless the size in byte 6
    // and the lead grew with it.
    bytes[7] = static_cast<uint8_t>(fields);
    bytes[8] = static_cast<uint8_t>(fields >> 8);
    *out = std::move(bytes);
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "Save - extra data - Out of memory !!!");
}

// Pass a fresh NoteHeader: absent fields are left alone and inline page ids are appended to those
// already there. After a failure, out may hold part of a header. With skipIdentity, the id,
// revision and both times in out stay as they were.
bool ReadNoteHeader(const uint8_t* data, size_t size, bool skipIdentity, NoteHeader* out) try {
    // Null data is accepted only together with a size of 0, and the first read then fails for want
    // of bytes.
    if (!out || (!data && size)) return ORVI_FAIL(kFail, E_INVALID_ARG);
    ByteReader reader(data, size);
    uint32_t flexibleOffset = 0;
    if (!reader.u32(flexibleOffset))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "Load - Failed to read the OffsetOfFlexibleDataArea. errno = %d", 0);
    uint8_t flagSize = 0;
    if (!reader.u8(flagSize))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "Load - Failed to read the propertyFlagSize. errno = %d", 0);
    // The limit protects the shifts in ReadFlag. A size of 0 passes this test but fails inside
    // ReadFlag, so both flag fields need at least one byte.
    if (flagSize > kMaxFlagSize) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!ReadFlag(reader, flagSize, &out->propertyFlag))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "Load - Failed to read the propertyFlag. errno = %d", 0);
    if (!reader.u8(flagSize))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "Load - Failed to read the fieldCheckFlagSize. errno = %d", 0);
    if (flagSize > kMaxFlagSize) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (!ReadFlag(reader, flagSize, &out->fieldCheckFlag))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "Load - Failed to read the fieldCheckFlag. errno = %d", 0);
    if (!reader.u32(out->formatVersion))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "Load - Failed to read the formatVersion. errno = %d", 0);
    ORVI_DOC_LOG("KVX file Version : %d", static_cast<int>(out->formatVersion));
    uint16_t idLength = 0;
    if (!reader.u16(idLength))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "Load - Failed to read the idLength. errno = %d", 0);
    if (idLength > kMaxNoteStringLength) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (skipIdentity) {
        // The fields are stepped over in one go, and the sum has to match the reads in the other
        // branch. For an id of 36 units it is 72 + 4 + 8 + 8 = 92 bytes.
        if (!reader.skip(size_t{idLength} * 2 + kRevisionSize + kTimeSize + kTimeSize))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to fseek(file, idLength * 2 + NOTE_REVISION_SIZE + "
                             "NOTE_TIME_SIZE + NOTE_TIME_SIZE, SEEK_CUR). errno = %d",
                             0);
    } else {
        if (idLength > 0 && !ReadUnits(reader, idLength, &out->id))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to read the idTemp. errno = %d", 0);
        if (!reader.u32(out->revision))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to read the revision. errno = %d", 0);
        ORVI_DOC_LOG("File revision : %d", static_cast<int>(out->revision));
        if (!reader.i64(out->creationTime))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to read the creationTime. errno = %d", 0);
        if (!reader.i64(out->modifiedTime))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to read the modifiedTime. errno = %d", 0);
    }
    if (!reader.i32(out->width))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Load - Failed to read the width. errno = %d",
                         0);
    // A page without width has no size to scale to the display.
    if (out->width <= 0)
        return ORVI_FAIL(kFail, E_INVALID_DATA, "Load - invalid page width %d", out->width);

    // Older headers carry the page ids inline, between width and height. They have to be consumed
    // even by a caller that has no use for them, or the height would be read from the middle of
    // the list.
    if (out->formatVersion < kFirstVersionWithPageIdFile) {
        uint16_t count = 0;
        if (!reader.u16(count))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to read the numberOfPage. errno = %d", 0);
        for (uint16_t i = 0; i < count; ++i) {
            uint16_t length = 0;
            if (!reader.u16(length))
                return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                                 "Load - Failed to read the idSize. errno = %d", 0);
            if (length > kMaxNoteStringLength) return ORVI_FAIL(kFail, E_INVALID_DATA);
            // An empty id has no units to read and is dropped, so inlinePageIds can end up shorter
            // than count.
            if (length == 0) continue;
            std::u16string id;
            if (!ReadUnits(reader, length, &id))
                return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                                 "Load - Failed to read the id. errno = %d", 0);
            out->inlinePageIds.push_back(std::move(id));
        }
    }
    out->hasHeight = out->formatVersion >= kFirstVersionWithHeight;
    if (out->hasHeight) {
        if (!reader.f32(out->height))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Load - Failed to read the height. errno = %d", 0);
    } else {
        // Without a stored height one is derived from the width, which was found to be positive
        // above.
        out->height = static_cast<float>(out->width) * kLegacyHeightRatio;
    }
    out->hasMinFormatVersion = out->formatVersion >= kFirstVersionWithMinVersion;
    // For versions below 12 nothing is read, and minFormatVersion keeps the value that out came
    // with.
    if (out->hasMinFormatVersion && !reader.u32(out->minFormatVersion))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "Load - Failed to read the minFormatVersion. errno = %d", 0);
    // Fixed fields of later versions lie before the flexible area.
    if (reader.offset() != flexibleOffset && !reader.seek(flexibleOffset))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "Load - File pointer doesn't move correctly. errno = %d", 0);
    // The reader now stands at the stored offset, whether or not the file has fixed fields unknown
    // to this code.
    return ReadFlexibleArea(reader, out);
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "Load - Out of memory !!! ");
}

// Gets the modified time without filling a NoteHeader, by walking the fixed layout up to that one
// value. A change to the order or width of the leading fields in WriteNoteHeader has to be
// repeated here. The out value is written only on success.
bool ReadNoteModifiedTime(const uint8_t* data, size_t size, int64_t* out) {
    if (!out || (!data && size)) return ORVI_FAIL(kFail, E_INVALID_ARG);
    ByteReader reader(data, size);
    if (!reader.skip(4))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "GetModifiedTime - Failed to skip flexible data offset size. errno = %d",
                         0);
    uint8_t flagSize = 0;
    if (!reader.u8(flagSize))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "GetModifiedTime - Failed to read the propertyFlagSize. errno = %d", 0);
    if (flagSize > kMaxFlagSize) return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
    // The flag's own size byte says how far to step, so flag fields of other widths than those
    // written today are passed correctly too.
    if (!reader.skip(flagSize))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "GetModifiedTime - Failed to skip property flag. errno = %d", 0);
    if (!reader.u8(flagSize))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "GetModifiedTime - Failed to read the fieldCheckFlagSize. errno = %d", 0);
    if (flagSize > kMaxFlagSize) return ORVI_FAIL(kFail, E_INVALID_DATA);
    // The 4 is the u32 format version, which directly follows the field bits.
    if (!reader.skip(size_t{flagSize} + 4))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "GetModifiedTime - Failed to skip field check flag and file format "
                         "version. errno = %d",
                         0);
    uint16_t idLength = 0;
    if (!reader.u16(idLength))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "GetModifiedTime - Failed to read the idLength. errno = %d", 0);
    if (idLength > kMaxNoteStringLength) return ORVI_FAIL(kFail, E_INVALID_DATA);
    // One time is skipped, not two, as creation time comes first. With flags of 1 and 2 bytes, the
    // id starts at byte 15; for 36 units the modified time is then at 15 + 72 + 4 + 8 = 99.
    if (!reader.skip(size_t{idLength} * 2 + kRevisionSize + kTimeSize))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "GetModifiedTime - File pointer doesn't move correctly. errno = %d", 0);
    int64_t time = 0;
    if (!reader.i64(time))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "GetModifiedTime - Fail to read modified time !!! errno = %d", 0);
    *out = time;
    return true;
}

// Accepts a name only if it is a single path component. The dot names are refused as whole names
// only, so "..a" passes, while "../a" fails on its slash. Both slash kinds are refused on every
// platform, as is the colon, which follows a drive letter on Windows.
bool IsPlainFileName(const std::u16string& name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    for (char16_t unit : name)
        if (unit == u'/' || unit == u'\\' || unit < 0x20 || unit == u':') return false;
    return true;
}

// The count is stored in 16 bits, so a table of 65536 entries would be written as 0; larger tables
// are refused instead.
bool WriteAttachTable(const AttachTable& table, std::vector<uint8_t>* out) try {
    if (!out || table.size() > 0xFFFF) return ORVI_FAIL(kFail, E_INVALID_ARG);
    std::vector<uint8_t> bytes;
    ByteWriter writer(bytes);
    writer.u16(static_cast<uint16_t>(table.size()));
    for (const auto& [key, name] : table) {
        if (key.empty() || key.size() + 1 > kMaxNoteStringLength ||
            name.size() > kMaxNoteStringLength)
            return ORVI_FAIL(kFail, E_INVALID_ARG);
        // The stored key size includes the closing zero: the key "ab" is written as size 3, then
        // 'a', 'b', 0. That is why the check above tests key.size() + 1.
        writer.u16(static_cast<uint16_t>(key.size() + 1));
        writer.bytes(key.data(), key.size());
        writer.u8(0);
        WriteString(writer, name);
    }
    *out = std::move(bytes);
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

// Entries are added to out one at a time, so those read before a failure remain in it.
bool ReadAttachTable(const uint8_t* data, size_t size, AttachTable* out) try {
    if (!out || (!data && size)) return ORVI_FAIL(kFail, E_INVALID_ARG);
    ByteReader reader(data, size);
    uint16_t count = 0;
    if (!reader.u16(count))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "LoadNote_AttachFile - Failed to read the attach file count. errno = %d",
                         0);
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t keySize = 0;
        if (!reader.u16(keySize))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "LoadNote_AttachFile - Failed to read the attach file key size. "
                             "errno = %d",
                             0);
        if (keySize > kMaxNoteStringLength) return ORVI_FAIL(kFail, E_INVALID_DATA);
        // Even an empty key would take one byte for its closing zero, so a size of 0 cannot come
        // from WriteAttachTable.
        if (keySize == 0)
            return ORVI_FAIL(kFail, E_UNKNOWN, "LoadNote_AttachFile - read invalid data !!! ");
        const uint8_t* keyBytes = nullptr;
        if (!reader.view(keyBytes, keySize))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "LoadNote_AttachFile - Failed to read the attach file key data. "
                             "errno = %d",
                             0);
        // The key ends at its first zero byte, or at keySize if there is none. The bound keeps the
        // search inside the viewed bytes: size 3 with 'a', 'b', 0 gives a length of 2.
        size_t keyLength = 0;
        while (keyLength < keySize && keyBytes[keyLength] != 0) ++keyLength;
        uint16_t nameLength = 0;
        if (!reader.u16(nameLength))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "LoadNote_AttachFile - Failed to read the attach file filename size. "
                             "errno = %d",
                             0);
        if (nameLength > kMaxNoteStringLength) return ORVI_FAIL(kFail, E_INVALID_DATA);
        std::u16string name;
        if (!ReadUnits(reader, nameLength, &name))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "LoadNote_AttachFile - Fail to read Attach file name !!! errno = %d",
                             0);
        // The name is joined to the note's attach folder: it must stay inside it.
        if (!name.empty() && !IsPlainFileName(name))
            return ORVI_FAIL(kFail, E_INVALID_DATA,
                             "LoadNote_AttachFile - attach file name leaves the attach folder");
        // The key bytes still lie in the caller's buffer; building the std::string copies them.
        out->emplace(std::string(reinterpret_cast<const char*>(keyBytes), keyLength),
                     std::move(name));
    }
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "LoadNote_AttachFile - Out of memory !!! ");
}

// The count covers missing and empty ids too, as each of them is written as an entry.
bool WritePageIdList(const std::vector<NoteString>& ids, std::vector<uint8_t>* out) try {
    if (!out || ids.size() > 0xFFFF) return ORVI_FAIL(kFail, E_INVALID_ARG);
    std::vector<uint8_t> bytes;
    ByteWriter writer(bytes);
    writer.u16(static_cast<uint16_t>(ids.size()));
    for (const NoteString& id : ids) {
        if (id && id->size() > kMaxCountedStringLength) return ORVI_FAIL(kFail, E_INVALID_ARG);
        // A missing id is written with length 0 instead of the missing marker, because
        // ReadPageIdList takes the length as unsigned and has no case for a marker.
        WriteString(writer, id ? id : NoteString(std::u16string()));
    }
    *out = std::move(bytes);
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

// Appends to out without clearing it, so ids already there stay in front and are included in the
// logged count.
bool ReadPageIdList(const uint8_t* data, size_t size, std::vector<std::u16string>* out) try {
    if (!out || (!data && size)) return ORVI_FAIL(kFail, E_INVALID_ARG);
    ByteReader reader(data, size);
    uint16_t count = 0;
    if (!reader.u16(count))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "LoadPageIdInfo - Failed to read the numberOfPage. errno = %d", 0);
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t length = 0;
        if (!reader.u16(length))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "LoadPageIdInfo - Failed to read the page id size. errno = %d", 0);
        if (length > kMaxNoteStringLength) return ORVI_FAIL(kFail, E_INVALID_DATA);
        // Empty entries are dropped, so positions can shift against the written list: an id, a
        // missing one and another id are stored with count 3 but come back as two.
        if (length == 0) continue;
        std::u16string id;
        if (!ReadUnits(reader, length, &id))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "LoadPageIdInfo - Fail to read page ID !!! errno = %d", 0);
        out->push_back(std::move(id));
    }
    ORVI_DOC_LOG("LoadPageIdInfo - page count [%d]", static_cast<int>(out->size()));
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "LoadPageIdInfo - (id == NULL)");
}

}  // namespace Orvi::Doc
