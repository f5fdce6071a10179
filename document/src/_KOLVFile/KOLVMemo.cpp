// Reading a legacy memo's EKT block into memory. Every field comes through a bounds-checked
// reader over the bytes actually read from the file; a count or size that is negative where the
// format gives it no meaning, that points past the bytes, or a part that ends before its fields
// fails with E_INVALID_DATA. Nothing is allocated from a count before its bytes are known to be
// there.
#include "_KOLVFile/KOLVMemo.h"

#include <cstdio>
#include <cstring>

#include "orvi/ByteReader.h"
#include "orvi/File.h"

namespace Orvi::Kolv {

namespace {

// Reads one byte and reinterprets it as signed, so 0xFF becomes -1. v is untouched when the read
// fails, which lets ReadEktHeader keep a field's default when the header is cut short.
bool I8(ByteReader& r, int8_t& v) {
    uint8_t u = 0;
    if (!r.u8(u)) return false;
    v = static_cast<int8_t>(u);
    return true;
}

// Presence flags of an object record.
enum : uint32_t {
    // A set bit means the field is stored in the record. When the bit is clear, style, size,
    // colour and page index keep the value an earlier record left, the kind comes from m_previous,
    // and the other fields simply stay unset in the record.
    kHasKind = 0x1,
    kHasStyle = 0x2,
    kHasSize = 0x4,
    kHasColor = 0x8,
    // The reserved fields are skipped, but their widths matter because everything after them
    // shifts: 0x10, 0x20, 0x40 and 0x100 take one byte each, 0x80 and 0x2000 take two.
    kReserved10 = 0x10,
    kReserved20 = 0x20,
    kReserved40 = 0x40,
    kReserved80 = 0x80,
    kReserved100 = 0x100,
    kHasAdditionalId = 0x200,
    kHasPageIndex = 0x400,
    kHasRect = 0x800,
    kHasRotation = 0x1000,
    kReserved2000 = 0x2000,
    kHasDescription = 0x4000,
    kHasHyperlink = 0x8000,
    kHasLocation = 0x10000,
    kHasExtraData = 0x20000,
};

// The body's sections over one reader. Each step returns false on bad input; the caller turns
// that into E_INVALID_DATA with the step's name.
class BodyReader {
public:
    // The memo's header must be filled in before any section is read: the picture, audio and title
    // lengths, the object and sticker counts and the page limit all come from it and are not
    // repeated in the body.
    BodyReader(Bytes body, Memo* memo) : m_in(body.data(), body.size()), m_memo(memo) {}

    bool Objects();
    // The section has no size field of its own; a header size of 0 gives an empty view and
    // consumes nothing.
    bool BackgroundPicture() {
        return View(m_memo->header.backgroundPictureSize, &m_memo->backgroundPicture);
    }
    bool Stickers();
    bool BackgroundAudio() {
        return View(m_memo->header.backgroundAudioSize, &m_memo->backgroundAudio);
    }
    bool Strings();
    bool Author();
    // Nothing is kept from these 8 bytes, but they must be consumed so that the next section
    // starts at the right offset.
    bool ReservedField() { return m_in.skip(8); }
    bool PageMemos();
    bool AttachedFiles();
    bool Hyperlink() {
        Text text;
        if (!ReadText(&text)) return false;
        m_memo->hyperlink = std::move(text);
        return true;
    }
    // The first 4 bytes are skipped and only the two coordinates are kept, as the raw stored
    // integers with no scaling.
    bool GeoTag() {
        int32_t latitude = 0, longitude = 0;
        if (!m_in.skip(4) || !m_in.i32(latitude) || !m_in.i32(longitude)) return false;
        m_memo->geoTag.emplace(latitude, longitude);
        return true;
    }
    bool ExtraData();
    bool FileVersion() {
        Text text;
        if (!ReadText(&text)) return false;
        m_memo->fileVersion = std::move(text);
        return true;
    }
    // Shared by the picture sections that carry their own size; the caller chooses which Memo
    // member receives the bytes.
    bool SinglePicture(Picture* picture);
    bool FillImages();
    bool Videos();

    // Bytes consumed so far, counted from the start of the body; ReadObjects reports it as the end
    // of the object section.
    size_t Position() const { return m_in.offset(); }

    // Object records alone (tests and the object section).
    bool ObjectRecords(int count, std::vector<ObjectRecord>* out);

private:
    // Hands out a window into the body without copying. The size is compared as 64 bits before it
    // is narrowed to size_t, so a large value cannot be cut down to one that fits. On failure out
    // is unchanged.
    bool View(uint64_t size, Bytes* out) {
        const uint8_t* data = nullptr;
        if (size > m_in.remaining() || !m_in.view(data, static_cast<size_t>(size))) return false;
        *out = Bytes(data, static_cast<size_t>(size));
        return true;
    }
    // count UTF-16LE units; nothing is allocated before the bytes are known to be there.
    bool Units(int64_t count, Text* out) {
        // The text is cleared first, so a count of 0 or less gives an empty string and success
        // without consuming anything. Callers that treat a negative count as bad input have to
        // test it themselves.
        out->clear();
        if (count <= 0) return true;
        // Widened to 64 bits so that doubling cannot wrap: a count of 0x7FFFFFFF asks for
        // 4294967294 bytes and is refused here, before the resize.
        if (static_cast<uint64_t>(count) * 2 > m_in.remaining()) return false;
        out->resize(static_cast<size_t>(count));
        for (char16_t& unit : *out) {
            uint16_t value = 0;
            m_in.u16(value);
            unit = static_cast<char16_t>(value);
        }
        return m_in.ok();
    }
    // An s16 count and that many units; a count of 0 or less is an empty text.
    bool ReadText(Text* out, bool* present = nullptr) {
        // present tells a stored text from an empty one, which out alone cannot do in a way the
        // caller can act on; Strings, Author and PageMemos use it to leave an optional field unset
        // when the count is 0 or less.
        int16_t count = 0;
        if (!m_in.i16(count)) return false;
        if (present) *present = count > 0;
        return Units(count, out);
    }
    bool ReadExtraItems(ByteReader* in, int32_t count, std::vector<ExtraItem>* out,
                        bool objectForm);
    bool ObjectRecord_(int index, int depth, Kolv::ObjectRecord* out);
    bool StrokePart(ObjectRecord* record);
    bool TextPart(ObjectRecord* record);
    bool ObjectExtraBlock(ObjectRecord* record);
    // A part of size bytes starting at the current offset; false when it ends past the bytes.
    bool PartEnd(int32_t size, size_t* end) {
        // Testing against the remaining bytes first also keeps the sum below from overflowing. The
        // size is counted from the current offset, so this must be called right after the size
        // field is read and before anything else in the part.
        if (size < 0 || static_cast<size_t>(size) > m_in.remaining()) return false;
        *end = m_in.offset() + static_cast<size_t>(size);
        return true;
    }

    // The single read position shared by all sections; the body has no offset table, so each step
    // has to leave it exactly where the next section begins.
    ByteReader m_in;
    Memo* m_memo;
    // Object state across records.
    int m_objectCount = 0;
    // These four values are sticky: a record without the matching flag takes what the last record
    // that had it left here. They run on through group members as well, so a style set inside a
    // group still applies to the record after it.
    int m_pageIndex = 0;
    int8_t m_style = 0;
    int8_t m_size = 0;
    uint32_t m_color = 0;
    // Points into the vector ObjectRecords is filling and is set there only, so while a group's
    // members are read it still refers to the last finished top-level record. A push_back may move
    // the elements, so it has to be refreshed after each one.
    const ObjectRecord* m_previous = nullptr;
};

// The extra-data items of an object (objectForm: an unknown item ends item-size bytes after its
// size field) or of the note (it ends item-size bytes after its key).
bool BodyReader::ReadExtraItems(ByteReader* in, int32_t count, std::vector<ExtraItem>* out,
                                bool objectForm) {
    // The text readers work on m_in; swap the item reader in for the duration.
    std::swap(*in, m_in);
    // There is no early return between the two swaps; failures go through ok, so that m_in is put
    // back on every path. Afterwards in holds the advanced position and m_in is where it was
    // before the call.
    bool ok = true;
    for (int32_t i = 0; ok && i < count; ++i) {
        ExtraItem item;
        int32_t itemSize = 0;
        // The size is read for known types too, but the type alone decides how their value is
        // read; only the default case uses the size to move on.
        ok = I8(m_in, item.type) && m_in.i32(itemSize) && itemSize >= 0;
        if (!ok) break;
        // Taken before the key is read, because the object form counts the key as part of the item
        // size.
        const size_t sizeEnd = m_in.offset();
        ok = ReadText(&item.key);
        if (!ok) break;
        switch (item.type) {
            case ExtraItem::kInt:
                ok = m_in.i32(item.number);
                break;
            case ExtraItem::kText:
                ok = ReadText(&item.text);
                break;
            case ExtraItem::kBool: {
                uint8_t value = 0;
                ok = m_in.u8(value);
                item.number = value;
                break;
            }
            case ExtraItem::kTextArray: {
                int32_t texts = 0;
                ok = m_in.i32(texts) && texts >= 0;
                // The count is not used to reserve memory. Each text takes at least its 2-byte
                // count, so a huge number stops at the first read past the end.
                for (int32_t t = 0; ok && t < texts; ++t) {
                    Text text;
                    ok = ReadText(&text);
                    if (ok) item.texts.push_back(std::move(text));
                }
                break;
            }
            case ExtraItem::kBytes: {
                int32_t length = 0;
                ok = m_in.i32(length) && length >= 0 &&
                     View(static_cast<uint32_t>(length), &item.bytes);
                break;
            }
            case ExtraItem::kShort: {
                int16_t value = 0;
                ok = m_in.i16(value);
                item.number = value;
                break;
            }
            default: {
                // Example with an item starting at offset 0, item size 12 and a 2-unit key: the
                // size field ends at 5 and the key at 11, so the object form resumes at 17 and the
                // note form at 23. A target past the bytes fails the seek and ends the loop.
                const size_t from = objectForm ? sizeEnd : m_in.offset();
                ok = m_in.seek(from + static_cast<size_t>(itemSize));
                continue;  // an unknown item is skipped, not kept
            }
        }
        if (ok) out->push_back(std::move(item));
    }
    ok = ok && m_in.ok();
    std::swap(*in, m_in);
    return ok;
}

bool BodyReader::ObjectExtraBlock(ObjectRecord* record) {
    // The block's length comes from the item sizes; the items are read inside it.
    const size_t start = m_in.offset();
    // A copy of the reader walks the items, so m_in stays at the block's start until the length is
    // known.
    ByteReader walk = m_in;
    int32_t count = 0;
    if (!walk.i32(count)) return false;
    // Starts at 4 for the count field, and each item adds 5 bytes (type and size) plus its item
    // size. Two items of sizes 10 and 6 give 4 + 15 + 11 = 30.
    size_t length = 4;
    for (int32_t i = 0; i < count; ++i) {
        int32_t itemSize = 0;
        if (!walk.skip(1) || !walk.i32(itemSize) || itemSize < 0 ||
            !walk.skip(static_cast<size_t>(itemSize)))
            return false;
        length += 5 + static_cast<size_t>(itemSize);
    }
    // The items get a reader that ends with the block, so a wrong length inside an item cannot run
    // on into the object's own part.
    ByteReader block(m_in.current(), length);
    block.skip(4);
    record->hasExtra = true;
    if (count > 0 && !ReadExtraItems(&block, count, &record->extra, true)) return false;
    // A mismatch is only logged. The seek below goes by the summed length, so the record continues
    // at the right place even when the items used fewer bytes than they declared.
    if (block.offset() != length)
        ORVI_DOC_LOG("SetEktBaseObjectData - totalExtraDataSize != extraDataSize");
    return m_in.seek(start + length);
}

// The part is a 2-byte count, 4 bytes for each point, then optional 2-byte pressures and an
// optional 2-byte tool type. The part size excludes its own field, so two points with pressures
// and a tool make 2 + 8 + 4 + 2 = 16.
bool BodyReader::StrokePart(ObjectRecord* record) {
    int32_t partSize = 0;
    size_t end = 0;
    int16_t count = 0;
    if (!m_in.i32(partSize) || !PartEnd(partSize, &end) || !m_in.i16(count)) return false;
    if (count > 0) {
        // Checked before the resize: the largest count, 32767, needs 131068 bytes to be there.
        if (static_cast<size_t>(count) * 4 > m_in.remaining()) return false;
        record->points.resize(static_cast<size_t>(count));
        for (auto& [x, y] : record->points) m_in.i16(x), m_in.i16(y);
        if (!m_in.ok() || m_in.offset() > end) return false;
        // Filled with full pressure first, so that points whose pressure is not stored keep 1.0
        // and the list stays as long as the points.
        record->pressures.assign(static_cast<size_t>(count), 1.0f);
        for (float& pressure : record->pressures) {
            if (m_in.offset() >= end) break;
            int16_t value = 0;
            if (!m_in.i16(value)) return false;
            // Pressures are stored in units of 1/4096, so 2048 becomes 0.5 and 4096 becomes 1.0.
            pressure = static_cast<float>(value) / 4096.0f;
        }
    }
    if (m_in.offset() > end) return false;
    // The tool type has no flag; it is there only if the part has bytes left. Otherwise toolType
    // stays unset, which differs from a stored 0.
    if (m_in.offset() < end) {
        int16_t tool = 0;
        if (!m_in.i16(tool)) return false;
        record->toolType = tool;
    }
    return true;
}

// The fields after the text are optional but in fixed order, and the part size alone tells how
// many there are. With a 5-unit text (12 bytes), size 12 means text only, 14 adds an empty font
// name, 18 adds the background colour and 20 adds alignment and gravity.
bool BodyReader::TextPart(ObjectRecord* record) {
    int32_t partSize = 0;
    size_t end = 0;
    if (!m_in.i32(partSize) || !PartEnd(partSize, &end) || !ReadText(&record->text)) return false;
    if (m_in.offset() > end) return false;
    // A stored font name of no units still sets fontName, to an empty text; it is unset only when
    // the part ends before it.
    if (m_in.offset() < end) {
        Text font;
        if (!ReadText(&font)) return false;
        record->fontName = std::move(font);
    }
    if (m_in.offset() < end) {
        uint32_t color = 0;
        if (!m_in.u32be(color)) return false;
        record->backgroundColor = color;
    }
    if (m_in.offset() < end) {
        uint8_t alignment = 0, gravity = 0;
        if (!m_in.u8(alignment) || !m_in.u8(gravity)) return false;
        record->alignmentGravity.emplace(alignment, gravity);
    }
    return true;
}

// Reads one record: the flags, the flagged fields in file order, then the part that belongs to its
// kind. For a group it calls itself for the members. The index is the position within the current
// list and matters only when the kind is missing. A false return leaves out partly filled.
bool BodyReader::ObjectRecord_(int index, int depth, ObjectRecord* out) {
    // Top-level records have depth 0. The limit bounds the recursion, since the nesting depth
    // comes from the file and would otherwise be limited only by its length.
    if (depth > kMaxGroupDepth) {
        ORVI_DOC_LOG("SetEktBaseObjectData - groups nested deeper than %d", kMaxGroupDepth);
        return false;
    }
    uint32_t flags = 0;
    if (!m_in.skip(4) || !m_in.u32(flags)) return false;
    int kind = 0;
    if (flags & kHasKind) {
        int8_t value = 0;
        if (!I8(m_in, value)) return false;
        kind = value;
    } else if (index == 0) {
        // The first record of a list has nothing to inherit from, so its kind must be stored.
        ORVI_DOC_LOG("SetEktBaseObjectData- The object type of first Object in pageDoc is 0");
        return false;
    } else if (m_previous) {
        kind = m_previous->ObjectType();
    } else {
        // kind is still 0 here, so the record is refused by the range check further down, after
        // its leading fields have been read.
        ORVI_DOC_LOG("SetEktBaseObjectData- preloadObject(%d), is null", index - 1);
    }
    // Read straight into the sticky members, so the value applies to this record and to the later
    // ones that leave it out.
    if ((flags & kHasStyle) && !I8(m_in, m_style)) return false;
    if ((flags & kHasSize) && !I8(m_in, m_size)) return false;
    if ((flags & kHasColor) && !m_in.u32be(m_color)) return false;
    // The 0x80 field is handled after 0x100, out of bit order; since all of these are only
    // skipped, the total distance is what counts.
    for (uint32_t bit : {kReserved10, kReserved20, kReserved40, kReserved100})
        if ((flags & bit) && !m_in.skip(1)) return false;
    if ((flags & kReserved80) && !m_in.skip(2)) return false;
    if (flags & kHasAdditionalId) {
        int8_t id = 0;
        if (!I8(m_in, id)) return false;
        out->additionalId = id;
    }
    if (flags & kHasPageIndex) {
        int8_t page = 0;
        if (!I8(m_in, page)) return false;
        m_pageIndex = page;
    }
    // Tests the inherited index as well as a stored one, so a memo without pages cannot hold any
    // object. With 3 pages, 0 to 2 pass.
    if (m_pageIndex < 0 || m_pageIndex >= m_memo->header.PageCount()) {
        ORVI_DOC_LOG("SetEktBaseObjectData - no page %d", m_pageIndex);
        return false;
    }
    if (kind < 1 || kind > 6) {
        ORVI_DOC_LOG("SetEktBaseObjectData - curObject is NULL");
        return false;
    }
    // The cast is valid only because the range 1 to 6 was checked above; the switch at the end
    // relies on it.
    out->kind = static_cast<Kind>(kind);
    out->pageIndex = m_pageIndex;
    out->style = m_style;
    out->size = m_size;
    out->color = m_color;
    // From here on nothing is sticky: a field whose flag is clear stays unset in this record,
    // whatever earlier records held.
    if (flags & kHasRect) {
        std::array<int16_t, 4> rect{};
        for (int16_t& side : rect)
            if (!m_in.i16(side)) return false;
        out->rect = rect;
    }
    if (flags & kHasRotation) {
        int16_t rotation = 0;
        if (!m_in.i16(rotation)) return false;
        out->rotation = rotation;
    }
    if ((flags & kReserved2000) && !m_in.skip(2)) return false;
    if (flags & kHasDescription) {
        Text text;
        if (!ReadText(&text)) return false;
        out->description = std::move(text);
    }
    if (flags & kHasHyperlink) {
        Text text;
        if (!ReadText(&text)) return false;
        out->hyperlink = std::move(text);
    }
    if (flags & kHasLocation) {
        int32_t latitude = 0, longitude = 0;
        if (!m_in.i32(latitude) || !m_in.i32(longitude)) return false;
        out->location.emplace(latitude, longitude);
    }
    // Must come before the kind's own part, which begins right after the extra block.
    if ((flags & kHasExtraData) && !ObjectExtraBlock(out)) return false;

    switch (out->kind) {
        case Kind::kStroke:
            return StrokePart(out);
        case Kind::kText:
            return TextPart(out);
        case Kind::kImage:
            return m_in.skip(4);
        case Kind::kFillImage: {
            int32_t partSize = 0;
            if (!m_in.i32(partSize) || partSize < 0) return false;
            if (!m_in.skip(4)) return false;
            // The 4 bytes just skipped count towards the part size, so a part of 4 ends there and
            // one of 8 also holds the image id.
            if (partSize > 4) {
                int32_t id = 0;
                if (!m_in.i32(id)) return false;
                out->imageId = id;
            }
            return true;
        }
        case Kind::kGroup: {
            int32_t members = 0;
            if (!m_in.skip(4) || !m_in.i32(members) || members < 0) return false;
            for (int32_t i = 0; i < members; ++i) {
                ObjectRecord member;
                if (!ObjectRecord_(i, depth + 1, &member)) {
                    ORVI_DOC_LOG("SetEktObjectGroupData - SetEktBaseObjectData object is NULL");
                    return false;
                }
                // The header's object count includes group members, so each member read here is
                // taken off the number ObjectRecords still expects at the top level.
                --m_objectCount;
                // A group's member count includes the members of a group nested in it, which that
                // group has already read. For a count of 4 holding a stroke and a group of two,
                // the total drops to 2 after the nested group and the loop ends.
                if (member.kind == Kind::kGroup)
                    members -= static_cast<int32_t>(member.members.size());
                out->members.push_back(std::move(member));
            }
            return true;
        }
        case Kind::kVideo:
            return m_in.skip(4) && ReadText(&out->videoPath);
    }
    return false;
}

// Reads top-level records until the count is used up. The limit shrinks while groups are read:
// with a count of 5, where the first record is a group of four objects, it is down to 1 after that
// record and the loop stops. Records read before a failure stay in out.
bool BodyReader::ObjectRecords(int count, std::vector<ObjectRecord>* out) {
    m_objectCount = count;
    m_previous = nullptr;
    for (int i = 0; i < m_objectCount; ++i) {
        ObjectRecord record;
        if (!ObjectRecord_(i, 0, &record)) {
            ORVI_DOC_LOG("SetEktObjectData - SetEktBaseObjectData object(%d) is null", i);
            m_previous = nullptr;
            return false;
        }
        out->push_back(std::move(record));
        // Set after the push_back, when the element is at its place in the vector; the next
        // push_back may move it, but the pointer is not used between that call and this line.
        m_previous = &out->back();
    }
    m_previous = nullptr;
    return true;
}

bool BodyReader::Objects() {
    if (m_memo->header.objectCount < 0) return false;
    // The records keep pointers to their predecessor only while reading; reserve nothing from
    // the count.
    std::vector<ObjectRecord> records;
    // Reading into a local vector keeps the memo's object list untouched when a record fails.
    if (!ObjectRecords(m_memo->header.objectCount, &records)) return false;
    m_memo->objects = std::move(records);
    // The page index is sticky, so this is the page set by the last record that stored one, or 0
    // if none did.
    m_memo->currentPage = m_pageIndex;
    return true;
}

// The header gives the number of stickers, and each is stored as a 4-byte size and its bytes. A
// size of 0 still adds an empty entry, so positions in the list match those in the file.
bool BodyReader::Stickers() {
    if (m_memo->header.stickerCount < 0) return false;
    for (int i = 0; i < m_memo->header.stickerCount; ++i) {
        int32_t size = 0;
        Bytes bytes;
        if (!m_in.i32(size) || size < 0 || !View(static_cast<uint32_t>(size), &bytes)) return false;
        m_memo->stickers.push_back(bytes);
    }
    return true;
}

bool BodyReader::Strings() {
    // The title has no count in the body; its length is in the header, and a negative one gives an
    // empty title.
    if (!Units(m_memo->header.titleLength, &m_memo->title)) return false;
    // The name, the two version numbers and the version text form one group under this flag.
    // Without it they take no bytes and the memo keeps its defaults of version 1.0.
    if (!m_memo->header.appNameFlag) return true;
    Text name, version;
    bool hasName = false;
    if (!ReadText(&name, &hasName)) return false;
    if (hasName) m_memo->appName = std::move(name);
    if (!m_in.i16(m_memo->appMajor) || !m_in.i16(m_memo->appMinor) || !ReadText(&version))
        return false;
    m_memo->versionName = std::move(version);
    return true;
}

bool BodyReader::Author() {
    int32_t authorSize = 0;
    if (!m_in.i32(authorSize)) return false;
    Kolv::Author author;
    int64_t counted = 0;
    // The order is fixed: name, phone, email. An empty one leaves its optional unset but still
    // uses 2 bytes for its count.
    for (std::optional<Text>* field : {&author.name, &author.phone, &author.email}) {
        Text text;
        bool present = false;
        if (!ReadText(&text, &present)) return false;
        counted += 2 + (present ? 2 * static_cast<int64_t>(text.size()) : 0);
        if (present) *field = std::move(text);
    }
    // There is no flag for the image; it is there when the texts do not use up the declared size,
    // which excludes its own 4 bytes. A 3-unit name with no phone or email counts 8 + 2 + 2 = 12,
    // so a size of 12 has no image and a larger one is followed by the image size.
    if (counted < authorSize) {
        int32_t imageSize = 0;
        if (!m_in.i32(imageSize)) return false;
        if (imageSize > 0) {
            if (!View(static_cast<uint32_t>(imageSize), &author.image)) return false;
            author.hasImage = true;
        }
    }
    m_memo->author = std::move(author);
    return true;
}

// The result is stored only after the last record was read, so a failure leaves pageMemos unset,
// while a section with a count of 0 gives an empty list.
bool BodyReader::PageMemos() {
    int16_t count = 0;
    if (!m_in.i16(count) || count < 0) return false;
    std::vector<PageMemo> memos;
    for (int i = 0; i < count; ++i) {
        PageMemo memo;
        int32_t length = 0;
        // The memo text has a 4-byte length, unlike the 2-byte counts used elsewhere, so it goes
        // through Units directly; a length of 0 or less gives an empty text.
        if (!m_in.skip(4) || !m_in.i16(memo.pageIndex) || !m_in.i32(length) ||
            !Units(length, &memo.text))
            return false;
        Text font;
        bool hasFont = false;
        if (!ReadText(&font, &hasFont)) return false;
        if (hasFont) memo.fontName = std::move(font);
        if (!m_in.u8(memo.style) || !m_in.i16(memo.fontSize) || !m_in.u32be(memo.textColor) ||
            !m_in.u32be(memo.backgroundColor) || !m_in.u8(memo.alignment) || !m_in.u8(memo.gravity))
            return false;
        memos.push_back(std::move(memo));
    }
    m_memo->pageMemos = std::move(memos);
    return true;
}

bool BodyReader::AttachedFiles() {
    int16_t count = 0;
    if (!m_in.i16(count) || count < 0) return false;
    std::vector<AttachedFile> files;
    for (int i = 0; i < count; ++i) {
        AttachedFile file;
        int32_t recordSize = 0;
        if (!m_in.i32(recordSize) || recordSize < 0) return false;
        // The record size is counted from here, after its own field.
        const size_t start = m_in.offset();
        int32_t fileSize = 0, thumbnailSize = 0;
        if (!ReadText(&file.name) || !ReadText(&file.description) || !m_in.i32(fileSize))
            return false;
        // A size of 0 or less means no file bytes follow; hasFile records that, and the thumbnail
        // size comes next either way.
        if (fileSize > 0) {
            if (!View(static_cast<uint32_t>(fileSize), &file.file)) return false;
            file.hasFile = true;
        }
        if (!m_in.i32(thumbnailSize)) return false;
        if (thumbnailSize > 0) {
            if (!View(static_cast<uint32_t>(thumbnailSize), &file.thumbnail)) return false;
            file.hasThumbnail = true;
        }
        if (!I8(m_in, file.pageIndex)) return false;
        // The record may hold more than was read; it never holds less.
        const size_t end = start + static_cast<size_t>(recordSize);
        if (m_in.offset() > end || !m_in.seek(end)) return false;
        files.push_back(std::move(file));
    }
    m_memo->attachedFiles = std::move(files);
    return true;
}

bool BodyReader::ExtraData() {
    int32_t count = 0;
    if (!m_in.i32(count) || count < 0) return false;
    std::vector<ExtraItem> items;
    // ReadExtraItems exchanges its reader with m_in, so it is given a copy. After the call the
    // copy holds the position past the items and has to be assigned back, or the next section
    // would start at the first item again.
    ByteReader rest = m_in;
    if (!ReadExtraItems(&rest, count, &items, false)) return false;
    m_in = rest;
    m_memo->extraData = std::move(items);
    return true;
}

bool BodyReader::SinglePicture(Picture* picture) {
    int32_t size = 0;
    if (!m_in.i32(size)) return false;
    // A size of 0 or less is not an error: the picture stays not present and only the size field
    // is consumed.
    if (size <= 0) return true;
    picture->present = true;
    return View(static_cast<uint32_t>(size), &picture->bytes);
}

bool BodyReader::FillImages() {
    int32_t sectionSize = 0, count = 0;
    std::vector<Picture> images;
    if (!m_in.i32(sectionSize)) return false;
    // The section size only tells whether a count follows; it is not compared with what is read.
    // When it is 0 or less the list is still set, but empty.
    if (sectionSize > 0) {
        if (!m_in.i32(count) || count < 0) return false;
        for (int32_t i = 0; i < count; ++i) {
            int32_t size = 0;
            Picture picture;
            if (!m_in.skip(4) || !m_in.i32(size) || size < 0 ||
                !View(static_cast<uint32_t>(size), &picture.bytes))
                return false;
            // An entry counts as present even with size 0, unlike in SinglePicture, so that an
            // image keeps its position in the list.
            picture.present = true;
            images.push_back(picture);
        }
    }
    m_memo->fillImages = std::move(images);
    return true;
}

bool BodyReader::Videos() {
    int32_t sectionSize = 0, count = 0;
    std::vector<Video> videos;
    if (!m_in.i32(sectionSize)) return false;
    if (sectionSize > 0) {
        if (!m_in.i32(count) || count < 0) return false;
        for (int32_t i = 0; i < count; ++i) {
            Video video;
            int32_t size = 0, thumbnailSize = 0;
            if (!m_in.skip(4) || !m_in.i32(video.kind) || !m_in.i32(size)) return false;
            // For kind 0 the size field is read but no bytes are taken for it, and the thumbnail
            // size follows at once.
            if (video.kind != 0 && size > 0) {
                if (!View(static_cast<uint32_t>(size), &video.file)) return false;
                video.hasFile = true;
            }
            if (!m_in.i32(thumbnailSize)) return false;
            if (thumbnailSize > 0) {
                if (!View(static_cast<uint32_t>(thumbnailSize), &video.thumbnail)) return false;
                video.hasThumbnail = true;
            }
            videos.push_back(video);
        }
    }
    m_memo->videos = std::move(videos);
    return true;
}

}  // namespace

// Reduces the six record kinds to four object types: fill images and videos count as images. The
// result is not a Kind value; a group is kind 5 but type 4.
int ObjectRecord::ObjectType() const {
    switch (kind) {
        case Kind::kStroke:
            return 1;
        case Kind::kText:
            return 2;
        case Kind::kGroup:
            return 4;
        default:
            return 3;
    }
}

// The fallback applies only when the section is missing; a section with an empty text returns that
// empty text.
Text Memo::FileVersion() const {
    return fileVersion ? *fileVersion : Text(u"1.2Before");
}

// The lengths are set only when a block was found, so a caller must test start before using them.
// With L = 100 the block length is 120.
BlockPosition FindEKTData(File* file) {
    BlockPosition block;
    int32_t length = 0;
    block.start = FindEktDataInFile(file, &length, ErrorCodes::E_UNSUPPORTED_TYPE);
    if (block.start >= 0) {
        block.dataLength = length;
        block.blockLength = length + kBlockOverhead;
    }
    return block;
}

bool CheckEktMaker(File* file, int start) {
    return CheckMarker(file, start);
}

bool ReadEktHeader(File* file, int offset, Header* header) {
    // Starts from an absolute file offset: the caller adds kHeaderOffset to the block's start.
    if (!file || offset < 0 || file->Seek(offset, SEEK_SET) != 0)
        return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    uint8_t bytes[kHeaderReadSize] = {};
    const unsigned long got = file->Read(bytes, 1, sizeof bytes);
    // A header cut by the end of the file keeps the initial values of the fields not there.
    if (got < sizeof bytes && !file->Eof()) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    ByteReader r(bytes, got);
    Header h;
    uint8_t color[4] = {};
    // The reads follow the stored layout, so their order and the skips are part of the format.
    // They add up to 58 bytes: 41 up to the end of the skip after the title length, then 17
    // one-byte flags.
    r.u8(h.appVersion), I8(r, h.revision), I8(r, h.pageCount), I8(r, h.backgroundKind);
    // The colour is stored with its highest byte first, unlike the other multi-byte header fields,
    // so 80 10 20 30 in hex becomes 0x80102030.
    if (r.bytes(color, 4))
        h.backgroundColor = uint32_t(color[0]) << 24 | uint32_t(color[1]) << 16 |
                            uint32_t(color[2]) << 8 | color[3];
    I8(r, h.customBackgroundIndex), r.skip(2), r.u32(h.backgroundPictureSize);
    I8(r, h.stickerCount), r.skip(1), r.skip(4), r.u32(h.objectBits), r.i16(h.objectCount);
    r.i16(h.encodeWidth), r.i16(h.encodeHeight), I8(r, h.backgroundAudioKind), r.skip(1);
    r.u32(h.backgroundAudioSize), r.i16(h.titleLength), r.skip(2);
    for (int8_t* flag :
         {&h.appNameFlag, &h.authorFlag, &h.reservedFieldFlag, &h.preference, &h.pageMemoFlag,
          &h.attachFileFlag, &h.hyperlinkFlag, &h.geoTagFlag, &h.extraDataFlag,
          &h.unrecordedImageFlag, &h.fileVersionFlag, &h.clearImageFlag, &h.additionalImageFlag,
          &h.fillImageFlag, &h.foregroundImageFlag, &h.thumbnailFlag, &h.videoFlag})
        I8(r, *flag);
    *header = h;
    // The header has already been handed out by now, so the caller has the fields even when the
    // version or revision is refused.
    if (h.appVersion != 1) {
        ORVI_DOC_LOG("Application Version is not valid\n");
        return false;
    }
    // The second test adds the rest of the range 16 to 31: 18 >> 4 is 1 and passes, 32 >> 4 is 2
    // and is refused.
    return h.revision <= 17 || (h.revision >> 4) == 1;
}

// The temporary memo only supplies the header that the page check needs; the records go straight
// to out, and on failure those already read remain there.
bool ReadObjects(Bytes body, const Header& header, std::vector<ObjectRecord>* out, size_t* end) {
    Memo memo;
    memo.header = header;
    BodyReader reader(body, &memo);
    if (!reader.ObjectRecords(header.objectCount, out))
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA);
    if (end) *end = reader.Position();
    return true;
}

// Runs the sections in file order. An absent one takes no bytes, so a wrong flag or a changed
// order would make each later section read from the wrong place. A failure stops at once and
// leaves the sections already read in memo.
bool ReadBody(Bytes body, Memo* memo, const char** failedStep) {
    BodyReader in(body, memo);
    const Header& h = memo->header;
    struct Step {
        bool present;
        const char* name;
        bool (BodyReader::*read)();
    };
    // The first five sections are run for every memo, with their sizes and counts from the header
    // allowing them to be empty; the others depend on their flag.
    const Step steps[] = {
        {true, "setObjectData", &BodyReader::Objects},
        {true, "SetEktBackGroundImageData", &BodyReader::BackgroundPicture},
        {true, "SetEktStickerData", &BodyReader::Stickers},
        {true, "SetEktBackGroundAudio", &BodyReader::BackgroundAudio},
        {true, "SetEktStringData", &BodyReader::Strings},
        {h.authorFlag != 0, "SetEktAuthorData", &BodyReader::Author},
        {h.reservedFieldFlag != 0, "ReservedField", &BodyReader::ReservedField},
        {h.pageMemoFlag != 0, "SetEktPageMemoData", &BodyReader::PageMemos},
        {h.attachFileFlag != 0, "SetEktAttachFileData", &BodyReader::AttachedFiles},
        {h.hyperlinkFlag != 0, "SetEktHyperTextData", &BodyReader::Hyperlink},
        {h.geoTagFlag != 0, "SetEktGeoTagData", &BodyReader::GeoTag},
        {h.extraDataFlag != 0, "SetEktExtraData", &BodyReader::ExtraData},
    };
    for (const Step& step : steps) {
        if (!step.present) continue;
        if (!(in.*step.read)()) {
            if (failedStep) *failedStep = step.name;
            return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "LoadKOLVToKVX - %s fail", step.name);
        }
    }
    struct PictureStep {
        bool present;
        const char* name;
        Picture* picture;
    };
    // The picture sections need an argument and do not fit the table above, so they report through
    // this helper in the same way.
    auto fail = [failedStep](const char* name) {
        if (failedStep) *failedStep = name;
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "LoadKOLVToKVX - %s fail", name);
    };
    // These come in the order of their header flags and must stay after the table's sections.
    if (h.unrecordedImageFlag && !in.SinglePicture(&memo->unrecordedImage))
        return fail("SetEktUnrecordedImageData");
    if (h.fileVersionFlag && !in.FileVersion()) return fail("SetEktKOLVFileVersion");
    const PictureStep pictures[] = {
        {h.clearImageFlag != 0, "SetEktClearImageData", &memo->clearImage},
        {h.additionalImageFlag != 0, "SetEktAdditionalImageData", &memo->additionalImage},
    };
    for (const PictureStep& step : pictures)
        if (step.present && !in.SinglePicture(step.picture)) return fail(step.name);
    if (h.fillImageFlag && !in.FillImages()) return fail("SetEktFillImageData");
    if (h.foregroundImageFlag && !in.SinglePicture(&memo->foregroundImage))
        return fail("SetEktForegroundImageData");
    if (h.thumbnailFlag && !in.SinglePicture(&memo->thumbnail))
        return fail("SetEktThumbnailImageData");
    if (h.videoFlag && !in.Videos()) return fail("SetEktVideoData");
    return true;
}

// The order matters: the marker is checked before the header is trusted with a meaning, the header
// before the body is read, and the body is fully loaded before ReadBody takes views into it.
// Resizing bodyOut afterwards would leave those views dangling.
bool ReadMemo(File* file, Memo* memo, std::vector<uint8_t>* bodyOut) {
    const BlockPosition block = FindEKTData(file);
    if (block.start < 0) {
        ORVI_DOC_LOG("LoadKOLVToKVX - ekt data not found");
        return false;
    }
    if (!CheckEktMaker(file, block.start)) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "LoadKOLVToKVX - ekt header data not found");
    }
    if (!ReadEktHeader(file, block.start + kHeaderOffset, &memo->header)) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "LoadKOLVToKVX - ekt header data not foun 2");
    }
    if (memo->header.attachFileFlag > 1 || memo->header.extraDataFlag > 1) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA,
                         "LoadKOLVToKVX - KOLV Library version is not valid");
    }
    // Tested before the buffer is allocated. The length is not negative here, since FindEKTData
    // fails on a negative one, so the cast keeps its value.
    if (static_cast<uint32_t>(block.dataLength) > kMaxDataLength) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "Data size is over 1G");
    }
    // The body holds the bytes from block start + 104, at most L of them; the length is within
    // the file, so the buffer is bounded by what is there.
    if (file->Seek(0, SEEK_END) != 0) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    const long long size = file->Tell();
    const long long from = static_cast<long long>(block.start) + kBodyOffset;
    // Takes what the file holds after the body's start, but no more than L. For a block at 1000
    // with L = 500 in a file of 1520 bytes, the body starts at 1104 and 416 bytes are wanted, the
    // trailer included.
    long long want = size - from;
    // A block shorter than 104 bytes at the end of the file puts the body's start past the end;
    // the body is then empty.
    if (want < 0) want = 0;
    if (want > block.dataLength) want = block.dataLength;
    try {
        bodyOut->assign(static_cast<size_t>(want), 0);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY, "TotalBuf is NULL");
    }
    if (want > 0) {
        // Needed because finding the file size moved the position to the end.
        if (file->Seek(static_cast<long>(from), SEEK_SET) != 0)
            return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
        const unsigned long got = file->Read(bodyOut->data(), 1, static_cast<unsigned long>(want));
        // A short read shrinks the buffer to the bytes received, so that the section readers stop
        // there and do not take the zero fill for data.
        bodyOut->resize(got);
    }
    return ReadBody(Bytes(bodyOut->data(), bodyOut->size()), memo, nullptr);
}

}  // namespace Orvi::Kolv
