#pragma once

#include <cstdint>
#include <string>

#include "PageDoc/LayerBlock.h"
#include "orvi/Geometry.h"

namespace Orvi {

class File;
class PageDocImpl;
class String;

// The page file "<page id>.page" in the note's cache folder. Its first half (a 14-byte header, a
// fixed part and a flexible area of fields announced by presence bits) holds the page's
// properties and the summary values an unloaded page answers from; its second half, at the
// offset the header gives, holds the layers and their objects. All integers little-endian.
namespace Doc {

inline constexpr int32_t kPageFormatVersion = 24;
inline constexpr uint32_t kPageHeaderSize = 14;
// The header's two flag fields (a count of bytes, then the flags): the page flags and the
// presence bits of the flexible area.
inline constexpr uint8_t kPageFlagBytes = 1;
inline constexpr uint8_t kPageFieldBytes = 3;
// The longest id, tag, template URI and layer name a page file holds, in UTF-16 units.
inline constexpr int kMaxPageText = 1024;
inline constexpr int32_t kDefaultMinFormatVersion = 18;

// Presence bits of the page's flexible area, in file order.
enum PageField : uint32_t {
    PAGE_FIELD_DRAWN_RECT = 0x1,
    PAGE_FIELD_LIMIT_HEIGHT = 0x2,
    PAGE_FIELD_RECORD_CLOCK = 0x4,
    PAGE_FIELD_TAGS = 0x8,
    PAGE_FIELD_TEMPLATE_URI = 0x10,
    PAGE_FIELD_STRING_TABLE = 0x20,
    PAGE_FIELD_THUMBNAIL = 0x40,
    PAGE_FIELD_BACKGROUND_IMAGE = 0x80,
    PAGE_FIELD_OLD_BACKGROUND_MODE = 0x100,
    PAGE_FIELD_BACKGROUND_MODE = 0x200,
    PAGE_FIELD_BACKGROUND_COLOR = 0x400,
    PAGE_FIELD_OLD_BACKGROUND_VALUE = 0x800,
    PAGE_FIELD_GEO_TAG = 0x1000,
    PAGE_FIELD_EXTRA_DATA = 0x2000,
    PAGE_FIELD_BACKGROUND_WIDTH = 0x4000,
    PAGE_FIELD_OLD_VALUE = 0x8000,
    PAGE_FIELD_ROTATION = 0x20000,
    PAGE_FIELD_BACKGROUND_ROTATION = 0x40000,
    PAGE_FIELD_MIN_FORMAT_VERSION = 0x80000,
    PAGE_FIELD_HEIGHT = 0x100000,
    PAGE_FIELD_GEO_TAG_STATE = 0x200000,
};

enum PageFlag : uint32_t {
    PAGE_FLAG_TEXT_ONLY = 0x1,
    PAGE_FLAG_RECORDED_OBJECT = 0x4,
};

// What a page says about its objects, written into the first half of its file.
struct PageSummary {
    bool textOnly = false;
    bool hasRecordedObject = false;
    RectF drawnRect{};
    int32_t minFormatVersion = kDefaultMinFormatVersion;
};

// A page file's bytes with absolute positioning; reads never go past the end the source knows.
class PageFileSource : public LayerBlockSource {
public:
    virtual bool SeekTo(uint64_t offset) = 0;
    virtual uint64_t Size() const = 0;
};

class PageFileBytes final : public PageFileSource {
public:
    PageFileBytes(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}
    bool Read(void* out, size_t size) override;
    bool Skip(uint64_t size) override;
    uint64_t Remaining() const override { return m_size - m_pos; }
    long Position() const override { return static_cast<long>(m_pos); }
    bool SeekTo(uint64_t offset) override;
    uint64_t Size() const override { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A page file opened for reading, from its first byte to the end it had when it was opened.
// Reads go through a buffer of its own, so the many small fields of a page cost a copy each
// rather than a system call.
class PageFileReader final : public PageFileSource {
public:
    PageFileReader() = default;
    ~PageFileReader() override;
    PageFileReader(const PageFileReader&) = delete;
    PageFileReader& operator=(const PageFileReader&) = delete;

    // Opens a regular file; fails with E_FILE_CAN_NOT_OPEN (what names the failure goes in
    // the log line that begins with logName).
    bool Open(const std::string& path, const char* logName);
    // Open of the file named name in the folder open at folderFd (path names it in the log).
    bool OpenAt(int folderFd, const std::string& name, const std::string& path,
                const char* logName);
    bool Read(void* out, size_t size) override;
    bool Skip(uint64_t size) override;
    uint64_t Remaining() const override { return m_size - m_pos; }
    long Position() const override { return static_cast<long>(m_pos); }
    bool SeekTo(uint64_t offset) override;
    uint64_t Size() const override { return m_size; }

private:
    static constexpr size_t kBufferSize = 8192;
    // Reads up to size bytes at the file offset at into out; the count read.
    size_t ReadAt(uint8_t* out, size_t size, uint64_t at) const;

    int m_fd = -1;
    uint64_t m_size = 0;
    uint64_t m_pos = 0;
    uint64_t m_bufferStart = 0;
    size_t m_bufferLength = 0;
    uint8_t m_buffer[kBufferSize];
};

// The file of a page: "<internal directory>/<id>.page". Only an id of the form the library
// gives its pages (a UUID) names a file; anything else fails with E_INVALID_STATE.
bool PageFilePath(const PageDocImpl* body, std::string* out);

// Writes the page's file in place of the old one: the new file is written beside it, flushed
// and renamed over it, and the old version is kept as "<path>.bak" (one generation). Every write
// and the close are checked; whatever fails, the file at path holds the old or the new version.
bool WritePageFile(PageDocImpl* body, const PageSummary& summary, const std::string& path);

// The first half of a page file into the body (header, fixed part, flexible area), the page to
// be width pixels wide in a note of the given format version. A non-null expectedId must equal
// the id in the file. Fields read before a failure stay in the body.
bool ReadPageHeader(PageDocImpl* body, PageFileSource& in, int width, unsigned int formatVersion,
                    const std::u16string* expectedId);

// The layer area (at the offset in the header) in place of the body's layers. A failed read
// lets go of every layer it read without releasing any media count (the objects of a file took
// none) and leaves the one empty placeholder layer, current; the objects count as not loaded.
bool ReadPageLayers(PageDocImpl* body, PageFileSource& in);
// Appends one empty layer (id 0) and makes it current.
bool AddPlaceholderLayer(PageDocImpl* body, const char* who);

// LoadHeader without the page handle's checks: reads the file at path (falling back to
// "<path>.bak", which then takes the file's place, when recoverCache is set), gives the page a
// new id when newId is set, and leaves one empty placeholder layer.
bool LoadHeaderFromFile(PageDocImpl* body, const String* path, int width,
                        unsigned int formatVersion, bool newId, bool recoverCache);
// LoadHeader of the page file at path, which lies in the folder open at folderFd (opened
// relative to it, which spares the path's walk).
bool LoadHeaderInFolder(PageDocImpl* body, int folderFd, const String* path, int width,
                        unsigned int formatVersion);
// LoadHeader from the bytes of the page file named by path, read from source (the file itself
// may not exist yet).
bool LoadHeaderFromSource(PageDocImpl* body, const String* path, PageFileSource& source, int width,
                          unsigned int formatVersion);
// Reads the page's own file into the layers when the objects are not loaded. A page that was not
// changed before (pageChanged false) comes out unchanged.
bool LoadObjectsFromFile(PageDocImpl* body, bool pageChanged);
// Drops the layers and objects; the caller has saved what needs saving and stored the summary.
bool DropObjects(PageDocImpl* body);

}  // namespace Doc

}  // namespace Orvi
