#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Orvi {
class ByteReader;
class ByteWriter;
}  // namespace Orvi

namespace Orvi::Doc {

// The note's own files in its cache folder: "note.note" (the note header), the page-id lists
// "pageIdInfo.dat" and "templatePageIdInfo.dat", and the attachment table
// "attach/attachInfo.dat". All little-endian; strings are u16 counts of UTF-16 units (0xFFFF for
// a missing string) followed by the units.

inline constexpr uint32_t kNoteFormatVersion = 24;
inline constexpr uint32_t kMinNoteFormatVersion = 12;
// Notes of this format version and later keep their page ids in a file of their own.
inline constexpr uint32_t kFirstVersionWithPageIdFile = 4;
// Offset of formatVersion in every header this library writes (1-byte and 2-byte flag fields).
inline constexpr size_t kNoteHeaderLeadSize = 9;
// Longest id, name or URI the readers take, in UTF-16 units (bytes for attachment keys).
inline constexpr uint16_t kMaxNoteStringLength = 1024;
// The longest string the counted form can hold.
inline constexpr size_t kMaxCountedStringLength = 0x7FFF;
inline constexpr uint16_t kMissingString = 0xFFFF;
inline constexpr double kUnsetGeoTag = 4294967295.0;
// Height of a page of a note written before heights were stored, per unit of width.
inline constexpr float kLegacyHeightRatio = 5.333334f;

// The header's property bits.
inline constexpr uint32_t kPropertyTaggedPage = 0x02;
inline constexpr uint32_t kPropertyAllTextOnly = 0x04;

// Presence bits of the flexible area, in the order of their fields.
enum NoteField : uint32_t {
    kFieldAppName = 0x001,
    kFieldAppVersion = 0x002,
    kFieldAuthorInfo = 0x004,
    kFieldGeoTag = 0x008,
    kFieldExtraData = 0x010,
    kFieldAttachment = 0x020,
    kFieldTemplateUri = 0x040,
    kFieldLastEditedPageIndex = 0x080,
    kFieldRotation = 0x100,
    kFieldLastEditedPageImage = 0x200,
};

using NoteString = std::optional<std::u16string>;

struct NoteAuthor {
    NoteString name;
    NoteString phoneNumber;
    NoteString email;
    int32_t imageId = -1;
};

// Everything "note.note" carries. Optional parts are present when their bit is in fieldCheckFlag.
struct NoteHeader {
    uint32_t propertyFlag = 0;
    uint32_t fieldCheckFlag = 0;
    uint32_t formatVersion = kNoteFormatVersion;
    std::u16string id;  // empty: the file carries no id
    uint32_t revision = 0;
    int64_t creationTime = 0;
    int64_t modifiedTime = 0;
    int32_t width = 0;
    float height = 0;
    bool hasHeight = false;
    uint32_t minFormatVersion = 0;
    bool hasMinFormatVersion = false;
    // Ids kept inline by notes older than format version 4 (entries of length 0 left out).
    std::vector<std::u16string> inlinePageIds;

    NoteString appName;
    int32_t appMajorVersion = -1;
    int32_t appMinorVersion = -1;
    NoteString appPatchName;
    NoteAuthor author;
    double latitude = kUnsetGeoTag;
    double longitude = kUnsetGeoTag;
    std::vector<uint8_t> extraData;  // the extra-data Bundle's byte form
    NoteString templateUri;
    int32_t lastEditedPageIndex = 0;
    int32_t rotation = 0;
    int32_t lastEditedPageImageId = -1;
    int64_t lastEditedPageTime = 0;
};

// Writes a header in this library's form (format version 24, flag fields of 1 and 2 bytes).
// fieldCheckFlag is computed from the fields: the app name when present, the version when the
// major version is not -1, the author when hasAuthor, the geo tag when the latitude is set, the
// extra data when not empty, the attachment bit when hasAttachment, the template URI when it has
// units, and always the last three. Strings too long for the counted form, or an extra data
// block longer than 32 bits can count, are refused with E_INVALID_ARG.
bool WriteNoteHeader(const NoteHeader& header, bool hasAuthor, bool hasAttachment,
                     std::vector<uint8_t>* out);

// Reads a header. With skipIdentity the id, revision and both times are skipped. A stored width
// of 0 is refused (E_INVALID_DATA): it has no page size to scale. Every size is checked against
// the bytes there; a short field fails with E_FILE_CAN_NOT_OPEN, a value out of range with
// E_INVALID_DATA.
bool ReadNoteHeader(const uint8_t* data, size_t size, bool skipIdentity, NoteHeader* out);

// The modified time of a header without reading the rest.
bool ReadNoteModifiedTime(const uint8_t* data, size_t size, int64_t* out);

// One entry of the attachment table: the file's name inside the "attach" folder.
using AttachTable = std::map<std::string, std::u16string>;  // UTF-8 key -> file name

// A plain file name: not empty, not "." or "..", no separator, no NUL or control unit.
bool IsPlainFileName(const std::u16string& name);

// Writes the table (keys in byte order, each with a terminating NUL). Counts and sizes its 16-bit
// fields cannot hold are refused with E_INVALID_ARG.
bool WriteAttachTable(const AttachTable& table, std::vector<uint8_t>* out);
// Reads a table into out; entries read before a failure stay, and a key already present keeps its
// first entry. A file name that is not a plain file name is refused (E_INVALID_DATA).
bool ReadAttachTable(const uint8_t* data, size_t size, AttachTable* out);

// Writes a page-id list: one entry per id, a missing or empty id as length 0. A list longer than
// 65,535 entries or an id too long for its field is refused with E_INVALID_ARG.
bool WritePageIdList(const std::vector<NoteString>& ids, std::vector<uint8_t>* out);
// Appends the ids of a list to out (entries of length 0 are skipped); ids read before a failure
// stay appended.
bool ReadPageIdList(const uint8_t* data, size_t size, std::vector<std::u16string>* out);

// The largest files the readers take; anything longer cannot be any of the forms above.
inline constexpr size_t kMaxPageIdListBytes = 2 + 0xFFFFu * (2 + 2 * size_t{kMaxNoteStringLength});
inline constexpr size_t kMaxAttachTableBytes =
    2 + 0xFFFFu * (2 + size_t{kMaxNoteStringLength} + 2 + 2 * size_t{kMaxNoteStringLength});
inline constexpr size_t kMaxNoteHeaderBytes = 64u << 20;

}  // namespace Orvi::Doc
