#pragma once

// The contents of a legacy memo's EKT block read into memory: the header and every body section,
// with the object records' inherited fields already resolved. Media bytes are views into the
// body buffer the memo was read from, which must outlive the memo.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "_KOLVFile/KOLVFile.h"

namespace Orvi {
class File;
}

namespace Orvi::Kolv {

using Bytes = std::span<const uint8_t>;
using Text = std::u16string;

// The 58 header bytes that are read (offsets 15 to 72 of the block).
struct Header {
    uint8_t appVersion = 1;
    int8_t revision = 1;
    int8_t pageCount = 1;
    int8_t backgroundKind = 0;
    uint32_t backgroundColor = 0;  // ARGB
    int8_t customBackgroundIndex = 0;
    uint32_t backgroundPictureSize = 0;
    int8_t stickerCount = 0;
    uint32_t objectBits = 0;
    int16_t objectCount = 0;
    int16_t encodeWidth = 0;
    int16_t encodeHeight = 0;
    int8_t backgroundAudioKind = 0;
    uint32_t backgroundAudioSize = 0;
    int16_t titleLength = 0;
    int8_t appNameFlag = 0;
    int8_t authorFlag = 0;
    int8_t reservedFieldFlag = 0;
    int8_t preference = 0;
    int8_t pageMemoFlag = 0;
    int8_t attachFileFlag = 0;
    int8_t hyperlinkFlag = 0;
    int8_t geoTagFlag = 0;
    int8_t extraDataFlag = 0;
    int8_t unrecordedImageFlag = 0;
    int8_t fileVersionFlag = 0;
    int8_t clearImageFlag = 0;
    int8_t additionalImageFlag = 0;
    int8_t fillImageFlag = 0;
    int8_t foregroundImageFlag = 0;
    int8_t thumbnailFlag = 0;
    int8_t videoFlag = 0;

    int PageCount() const { return pageCount > 0 ? pageCount : 0; }
};

inline constexpr int kHeaderReadSize = 58;
// Nested groups deeper than this are refused.
inline constexpr int kMaxGroupDepth = 32;
// The largest data length a memo may declare.
inline constexpr uint32_t kMaxDataLength = 0x7D000000;

// A typed extra-data item (of an object or of the note).
struct ExtraItem {
    enum Type : int8_t { kInt = 0, kText = 1, kBool = 2, kTextArray = 3, kBytes = 4, kShort = 5 };
    int8_t type = 0;
    Text key;
    int32_t number = 0;  // kInt, kBool, kShort
    Text text;
    std::vector<Text> texts;
    Bytes bytes;
};

// Object record kinds.
enum class Kind : int {
    kStroke = 1,
    kText = 2,
    kImage = 3,
    kFillImage = 4,
    kGroup = 5,
    kVideo = 6
};

// One object record as the file holds it. Fields the record leaves out are taken from the
// previous object when the record becomes an object; only the kind is resolved here.
struct ObjectRecord {
    Kind kind = Kind::kStroke;
    // The sticky attributes as this record left them.
    int pageIndex = 0;
    int8_t style = 0;
    int8_t size = 0;
    uint32_t color = 0;

    std::optional<int8_t> additionalId;
    std::optional<std::array<int16_t, 4>> rect;  // left, top, right, bottom
    std::optional<int16_t> rotation;             // hundredths of a degree
    std::optional<Text> description;             // present, possibly empty
    std::optional<Text> hyperlink;
    std::optional<std::pair<int32_t, int32_t>> location;
    bool hasExtra = false;
    std::vector<ExtraItem> extra;

    // Stroke.
    std::vector<std::pair<int16_t, int16_t>> points;
    std::vector<float> pressures;  // one per point
    std::optional<int16_t> toolType;
    // Text box.
    Text text;
    std::optional<Text> fontName;
    std::optional<uint32_t> backgroundColor;
    std::optional<std::pair<uint8_t, uint8_t>> alignmentGravity;
    // Fill image.
    std::optional<int32_t> imageId;
    // Video frame.
    Text videoPath;
    // Group.
    std::vector<ObjectRecord> members;

    // The object type the record makes (1 stroke, 2 text box, 3 image, 4 container).
    int ObjectType() const;
};

struct PageMemo {
    int16_t pageIndex = 0;
    Text text;
    std::optional<Text> fontName;
    uint8_t style = 0;
    int16_t fontSize = 0;
    uint32_t textColor = 0;
    uint32_t backgroundColor = 0;
    uint8_t alignment = 0;
    uint8_t gravity = 0;
};

struct AttachedFile {
    Text name;
    Text description;
    Bytes file;
    bool hasFile = false;
    Bytes thumbnail;
    bool hasThumbnail = false;
    int8_t pageIndex = 0;
};

struct Video {
    int32_t kind = 0;
    Bytes file;
    bool hasFile = false;
    Bytes thumbnail;
    bool hasThumbnail = false;
};

struct Author {
    std::optional<Text> name, phone, email;
    Bytes image;
    bool hasImage = false;
};

// One optional picture section: present when its size was above 0.
struct Picture {
    Bytes bytes;
    bool present = false;
};

struct Memo {
    Header header;
    std::vector<ObjectRecord> objects;  // top-level records in order
    int currentPage = 0;                // the page index the object records left in force
    Bytes backgroundPicture;
    std::vector<Bytes> stickers;
    Bytes backgroundAudio;
    Text title;
    std::optional<Text> appName;  // set when the name flag is set and the name is not empty
    int16_t appMajor = 1, appMinor = 0;
    std::optional<Text> versionName;  // set when the name flag is set
    std::optional<Author> author;
    std::optional<std::vector<PageMemo>> pageMemos;
    std::optional<std::vector<AttachedFile>> attachedFiles;
    std::optional<Text> hyperlink;
    std::optional<std::pair<int32_t, int32_t>> geoTag;
    std::optional<std::vector<ExtraItem>> extraData;
    Picture unrecordedImage;
    std::optional<Text> fileVersion;  // empty text when the section's count was 0
    Picture clearImage, additionalImage, foregroundImage, thumbnail;
    std::optional<std::vector<Picture>> fillImages;
    std::optional<std::vector<Video>> videos;

    // "1.2Before" when the memo has no file version section.
    Text FileVersion() const;
};

// The three steps of finding and checking the block in an open memo file.
struct BlockPosition {
    int start = -1;
    int32_t dataLength = 0;   // L
    int32_t blockLength = 0;  // L + 20
};
// The block's start and lengths, or start -1; a negative L is E_UNSUPPORTED_TYPE.
BlockPosition FindEKTData(File* file);
// True when the 15 bytes at start are the start marker.
bool CheckEktMaker(File* file, int start);
// Reads the header at offset into header and checks its version and revision.
bool ReadEktHeader(File* file, int offset, Header* header);

// Reads the body sections from the body bytes into memo (whose header is already read). False
// with E_INVALID_DATA when a section does not fit its bytes or breaks a limit; the name of the
// failing step goes to failedStep.
bool ReadBody(Bytes body, Memo* memo, const char** failedStep);

// Reads the whole memo file: block, header and body. The body bytes go to bodyOut, which the
// memo's views point into.
bool ReadMemo(File* file, Memo* memo, std::vector<uint8_t>* bodyOut);

// The object section alone, for tests: the records from the start of bytes.
bool ReadObjects(Bytes body, const Header& header, std::vector<ObjectRecord>* out, size_t* end);

}  // namespace Orvi::Kolv
