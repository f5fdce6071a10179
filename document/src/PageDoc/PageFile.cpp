// The page file writer: the first half built in memory, the layers written by each layer, the
// whole file put in place of the old one by a rename once it is complete and on disk.
#include "PageDoc/PageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "PageDoc/LayerDoc.h"
#include "PageDoc/PageDocImpl.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/LogText.h"
#include "_Common/NoteNames.h"
#include "_EndTag/ReplaceFile.h"
#include "_HistoryManager/HistoryManager.h"
#include "_StringIDManager/StringIDManager.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/File.h"
#include "orvi/String.h"

namespace Orvi::Doc {

// ---------------------------------------------------------------------------------------------
// Sources

bool PageFileBytes::Read(void* out, size_t size) {
    // Comparing with what is left avoids the sum m_pos + size, which could wrap for a huge size.
    // It relies on m_pos never passing m_size, which Read, Skip and SeekTo all keep. With m_size
    // 10 and m_pos 8, a read of 2 succeeds and a read of 3 fails without moving.
    if (size > m_size - m_pos) return false;
    // memcpy must not get a null pointer even for 0 bytes, so an empty read does not call it.
    if (size) std::memcpy(out, m_data + m_pos, size);
    m_pos += size;
    return true;
}

bool PageFileBytes::Skip(uint64_t size) {
    // The check is made in 64 bits before the cast below, so the narrowed value loses nothing.
    if (size > m_size - m_pos) return false;
    m_pos += static_cast<size_t>(size);
    return true;
}

bool PageFileBytes::SeekTo(uint64_t offset) {
    // An offset equal to m_size is allowed: it is the end position, from which only empty reads
    // succeed.
    if (offset > m_size) return false;
    m_pos = static_cast<size_t>(offset);
    return true;
}

PageFileReader::~PageFileReader() {
    // The reader owns its descriptor; a negative m_fd means that nothing is open.
    if (m_fd >= 0) ::close(m_fd);
}

bool PageFileReader::Open(const std::string& path, const char* logName) {
    return OpenAt(AT_FDCWD, path, path, logName);
}

// The name is what gets opened, relative to folderFd; the path serves the log messages only.
bool PageFileReader::OpenAt(int folderFd, const std::string& name, const std::string& path,
                            const char* logName) {
    if (m_fd >= 0) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Kept at once, because the calls made for the message may change errno.
        const int err = errno;
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "%s - Fail to open file(%s). errno = %d",
                         logName, LogPath(path.c_str()), err);
    }
    struct stat st;
    // The check is made on the open descriptor rather than on the name, so it describes the very
    // file that will be read. Folders, pipes and devices are refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "%s - [%s] is no readable file", logName,
                         LogPath(path.c_str()));
    }
    // Set only after the checks, so a failed Open leaves the reader closed and free for another
    // try. The size taken here bounds all later reads, even if the file grows.
    m_fd = fd;
    m_size = static_cast<uint64_t>(st.st_size);
    return true;
}

// Returns the number of bytes read, which is below size only at the end of the file or on an
// error. pread leaves the descriptor's own offset alone, so m_pos is the only position to keep.
size_t PageFileReader::ReadAt(uint8_t* out, size_t size, uint64_t at) const {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_fd, out + done, size - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the file became shorter than it was, or cannot be read
        done += static_cast<size_t>(n);
    }
    return done;
}

// Serves what it can from the buffer and refills it as needed. With bytes 100 to 149 buffered, a
// read of 20 at position 140 copies 10, refills from 150 and copies the other 10.
bool PageFileReader::Read(void* out, size_t size) {
    if (m_fd < 0 || size > Remaining()) return false;
    auto* to = static_cast<uint8_t*>(out);
    const uint64_t start = m_pos;
    while (size > 0) {
        // The buffer is matched by file position, so Skip and SeekTo need not clear it: a position
        // back inside its range is served without a new read.
        if (m_pos >= m_bufferStart && m_pos < m_bufferStart + m_bufferLength) {
            const size_t from = static_cast<size_t>(m_pos - m_bufferStart);
            const size_t n = std::min(size, m_bufferLength - from);
            std::memcpy(to, m_buffer + from, n);
            to += n;
            size -= n;
            m_pos += n;
        } else if (size >= kBufferSize) {
            // A large block goes straight to the caller.
            if (ReadAt(to, size, m_pos) != size) break;
            m_pos += size;
            size = 0;
        } else {
            // Never asks for more than the file had left at Open. A short refill is no failure
            // yet: the loop uses those bytes and tries again behind them.
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kBufferSize, Remaining()));
            m_bufferStart = m_pos;
            m_bufferLength = ReadAt(m_buffer, want, m_pos);
            if (m_bufferLength == 0) break;
        }
    }
    if (size == 0) return true;
    // Only the position is restored; the caller's memory may already hold part of the data.
    m_pos = start;  // a failed read moves nothing
    return false;
}

bool PageFileReader::Skip(uint64_t size) {
    if (m_fd < 0 || size > Remaining()) return false;
    m_pos += size;
    return true;
}

bool PageFileReader::SeekTo(uint64_t offset) {
    if (m_fd < 0 || offset > m_size) return false;
    m_pos = offset;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Path

bool PageFilePath(const PageDocImpl* body, std::string* out) {
    // A null body is caught through this record: it gives a null record, then E_INVALID_STATE, and
    // the function returns before body is used again.
    const AttachedHandle* record = body ? body->attachedHandle.get() : nullptr;
    std::string folder;
    const uint32_t folderCode =
        record ? Orvi::ToUtf8(record->GetInternalDirectory(), folder) : Error::E_INVALID_STATE;
    // Lack of memory keeps its own error code, so that it is not reported as a page without a
    // folder.
    if (folderCode == Error::E_OUT_OF_MEMORY) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    if (folderCode != 0 || folder.empty()) {
        return ORVI_FAIL(kFail, E_INVALID_STATE, "The internal directory path is NULL");
    }
    std::string id;
    // The id becomes the file name, so it must have the form of a UUID before it is put into a
    // path.
    if (!IsUuidText(body->uuid.get())) {
        return ORVI_FAIL(kFail, E_INVALID_STATE, "The page id names no page file");
    }
    const uint32_t idCode = Orvi::ToUtf8(body->uuid.get(), id);
    if (idCode != 0) {
        return ORVI_FAIL(kFail, idCode == Error::E_OUT_OF_MEMORY ? idCode : Error::E_INVALID_STATE);
    }
    // Gives "<folder>/<id>.page". out is assigned only here, after the checks, and a failed
    // allocation becomes an error code instead of an exception.
    try {
        *out = folder + "/" + id + ".page";
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writer

namespace {

// A string of the file: a u16 count of units, then the units.
bool PutText(ByteWriter& w, const String* text) {
    // A null string is written as the count 0xFFFF with no units, an empty one as the count 0, so
    // the two stay apart in the file. "ab" takes 6 bytes: the count 2 and two units.
    const int length = text ? text->GetLength() : -1;
    if (length < 0) {
        w.u16(0xFFFF);
        return true;
    }
    // kMaxPageText has to stay below 0xFFFF, or a string of that length would look like a null
    // one. Nothing has been written when this refuses.
    if (length > kMaxPageText) return false;
    w.u16(static_cast<uint16_t>(length));
    const unsigned short* units = text->GetPointer();
    for (int i = 0; i < length; ++i) w.u16(units[i]);
    return true;
}

const StringIDManager* StringTableOf(const PageDocImpl* body) {
    // The page's own table comes first, then the one of its handle; with neither the result is
    // null and no table is saved.
    if (body->stringIDManager) return body->stringIDManager.get();
    return body->attachedHandle ? body->attachedHandle->stringIDManager : nullptr;
}

// The header, the fixed part and the flexible area.
bool BuildFirstHalf(PageDocImpl* m, const PageSummary& summary, std::vector<uint8_t>* out) {
    // The two parts are built apart because the header in front of them needs their sizes and the
    // finished field mask.
    std::vector<uint8_t> fixed;
    std::vector<uint8_t> flexible;
    ByteWriter f(fixed);
    ByteWriter x(flexible);
    const AttachedHandle* record = m->attachedHandle.get();

    f.i32(m->width);
    if (!PutText(f, m->uuid.get())) {
        return ORVI_FAIL(kFail, E_INVALID_DATA, "Save - the page id is too long");
    }
    int64_t edited = m->lastEditedTime;
    const HistoryManager* history = m->historyManager ? m->historyManager.get()
                                    : record          ? record->historyManager
                                                      : nullptr;
    // A non-zero time from the history manager wins over the page's own. The page's manager is
    // asked in preference to the handle's.
    if (history && history->GetLastEditedTime() != 0) edited = history->GetLastEditedTime();
    f.i64(edited);
    f.u32(static_cast<uint32_t>(kPageFormatVersion));

    // The values in the flexible area carry no ids: only this mask tells which are present. Each
    // block must therefore set its bit and write its value together, and the order of the blocks
    // is part of the file format. Values equal to their default are left out.
    uint32_t fields = 0;
    const RectF& r = summary.drawnRect;
    if (r.left != 0 || r.top != 0 || r.right != 0 || r.bottom != 0) {
        fields |= PAGE_FIELD_DRAWN_RECT;
        x.f32(r.left);
        x.f32(r.top);
        x.f32(r.right);
        x.f32(r.bottom);
    }
    if (m->recordLastTime != 0) {
        fields |= PAGE_FIELD_RECORD_CLOCK;
        x.i32(m->recordTime);
    }
    const int tagCount = m->tagList.GetCount();
    if (tagCount > 0) {
        // The count is stored in 16 bits: 65536 tags would be written as 0.
        if (tagCount > 0xFFFF) return ORVI_FAIL(kFail, E_INVALID_DATA, "Save - too many tags");
        fields |= PAGE_FIELD_TAGS;
        x.u16(static_cast<uint16_t>(tagCount));
        for (int i = 0; i < tagCount; ++i) {
            if (!PutText(x, static_cast<const String*>(m->tagList.Get(i)))) {
                return ORVI_FAIL(kFail, E_INVALID_DATA, "Save - tag %d is too long", i);
            }
        }
    }
    if (m->templateUri) {
        fields |= PAGE_FIELD_TEMPLATE_URI;
        if (!PutText(x, m->templateUri.get())) {
            return ORVI_FAIL(kFail, E_INVALID_DATA, "Save - the template URI is too long");
        }
    }
    if (const StringIDManager* table = StringTableOf(m)) {
        const int size = table->GetBinarySize();
        if (size > 0) {
            std::vector<uint8_t> bytes;
            // The length written in front comes from size, so the bytes must match it exactly;
            // otherwise everything behind the table would be read from the wrong place.
            if (!table->GetBinary(&bytes) || bytes.size() != static_cast<size_t>(size)) {
                return ORVI_FAIL(kFail, E_INVALID_DATA, "Save - the string table");
            }
            fields |= PAGE_FIELD_STRING_TABLE;
            x.u32(static_cast<uint32_t>(size));
            x.bytes(bytes.data(), bytes.size());
        }
    }
    if (m->thumbnailMediaId != -1) {
        fields |= PAGE_FIELD_THUMBNAIL;
        x.i32(m->thumbnailMediaId);
    }
    // The media id alone is not enough: without a background URI the image is left out.
    if (m->bgImageUri && m->bgImageUriMediaId != -1) {
        fields |= PAGE_FIELD_BACKGROUND_IMAGE;
        x.i32(m->bgImageUriMediaId);
    }
    if (m->bgImageMode != 0) {
        fields |= PAGE_FIELD_BACKGROUND_MODE;
        x.i32(m->bgImageMode);
    }
    if (m->bgColor != -1) {
        fields |= PAGE_FIELD_BACKGROUND_COLOR;
        x.i32(m->bgColor);
    }
    // Either coordinate being non-zero writes both. A position of exactly 0, 0 counts as none.
    if (m->latitude != 0.0 || m->longitude != 0.0) {
        fields |= PAGE_FIELD_GEO_TAG;
        x.f64(m->latitude);
        x.f64(m->longitude);
    }
    if (m->bundle && !m->bundle->IsEmpty()) {
        const int size = m->bundle->GetBinarySize();
        // A negative size is a failure, while 0 just leaves the extra data out.
        if (size < 0) return ORVI_FAIL(kFail, E_INVALID_DATA, "Save - the extra data");
        if (size > 0) {
            std::vector<uint8_t> bytes(static_cast<size_t>(size));
            if (!m->bundle->GetBinary(bytes.data(), bytes.size())) {
                ORVI_DOC_LOG("Save - Failed to M->bundle->GetBinary(%p)",
                             static_cast<void*>(bytes.data()));
                return false;
            }
            fields |= PAGE_FIELD_EXTRA_DATA;
            x.u32(static_cast<uint32_t>(size));
            x.bytes(bytes.data(), bytes.size());
        }
    }
    if (m->bgWidth != 0) {
        fields |= PAGE_FIELD_BACKGROUND_WIDTH;
        x.i32(m->bgWidth);
    }
    // The rotation belongs to the handle, so a page without one saves none.
    if (record && record->rotation != 0) {
        fields |= PAGE_FIELD_ROTATION;
        x.i32(record->rotation);
    }
    if (m->bgRotation != 0) {
        fields |= PAGE_FIELD_BACKGROUND_ROTATION;
        x.i32(m->bgRotation);
    }
    // This changes the page body itself: it takes over the summary's version before anything has
    // reached the disk.
    m->minFormatVersion = summary.minFormatVersion;
    if (m->minFormatVersion != kDefaultMinFormatVersion) {
        fields |= PAGE_FIELD_MIN_FORMAT_VERSION;
        x.i32(m->minFormatVersion);
    }
    if (m->height != 0) {
        fields |= PAGE_FIELD_HEIGHT;
        x.i32(m->height);
    }
    if (m->geoTagState != 0) {
        fields |= PAGE_FIELD_GEO_TAG_STATE;
        x.i32(m->geoTagState);
    }

    // Both values count from the start of the file. With an id of 36 units the fixed part is 4 + 2
    // + 72 + 8 + 4 = 90 bytes, so the flexible area starts 90 bytes behind the header. pageSize
    // covers this first half only, not the layers.
    const uint64_t flexibleAt = kPageHeaderSize + fixed.size();
    const uint64_t pageSize = flexibleAt + flexible.size();
    if (pageSize > 0xFFFFFFFFu) return ORVI_FAIL(kFail, E_INVALID_DATA, "Save - page too large");
    uint8_t flags = 0;
    if (summary.textOnly) flags |= PAGE_FLAG_TEXT_ONLY;
    if (summary.hasRecordedObject) flags |= PAGE_FLAG_RECORDED_OBJECT;
    out->clear();
    out->reserve(static_cast<size_t>(pageSize));
    // What is written before the fixed part must come to exactly kPageHeaderSize bytes, or
    // flexibleAt would point to the wrong place.
    ByteWriter h(*out);
    h.u32(static_cast<uint32_t>(pageSize));
    h.u32(static_cast<uint32_t>(flexibleAt));
    h.flags(flags, kPageFlagBytes);
    h.flags(fields, kPageFieldBytes);
    h.bytes(fixed.data(), fixed.size());
    h.bytes(flexible.data(), flexible.size());
    return true;
}

// Closes a stream opened with keep open: the close is the last check that the data went out.
class KeptStreamCloser {
public:
    explicit KeptStreamCloser(File* file) : m_file(file) {}
    // Covers the early returns of WritePageFile, which leave without calling Close.
    ~KeptStreamCloser() { Close(); }
    // A copy would close the same stream a second time.
    KeptStreamCloser(const KeptStreamCloser&) = delete;
    KeptStreamCloser& operator=(const KeptStreamCloser&) = delete;
    bool Close() {
        FILE* stream = m_file ? m_file->GetFilePointer() : nullptr;
        // Cleared before the close, so the destructor does not close the stream again after an
        // explicit Close. A second call returns false; only the first result means anything.
        m_file = nullptr;
        return stream && std::fclose(stream) == 0;
    }

private:
    File* m_file;
};

// The page file as it stands is kept as "<path>.bak": a second name of the same file, so that
// the page file itself never goes missing. A file system without links gets a copy.
bool KeepBackup(const std::string& path) {
    const std::string backup = path + ".bak";
    // With no page file yet, as on a first save, there is nothing to keep and that is a success.
    // Any other reason for the failed access is an error.
    if (::access(path.c_str(), F_OK) != 0) return errno == ENOENT;
    // link does not replace an existing name, so the previous backup has to go first. A backup
    // that was not there is fine.
    if (RemoveName(backup.c_str()) != 0 && errno != ENOENT) return false;
    if (::link(path.c_str(), backup.c_str()) == 0) return true;
    return OrviCopyFile1(backup.c_str(), path.c_str());
}

}  // namespace

// Until Commit at the end, everything is written to a temporary file. A return before that leaves
// the page file under its name with its old content.
bool WritePageFile(PageDocImpl* m, const PageSummary& summary, const std::string& path) {
    std::vector<uint8_t> firstHalf;
    try {
        if (!BuildFirstHalf(m, summary, &firstHalf)) return false;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    const int layerCount = m->layerList.GetCount();
    const int currentIndex = m->GetLayerIndex(m->currentLayer);
    // The count is refused before any file is created, since it has to fit the 16-bit field of the
    // layer area.
    if (layerCount > 0x7FFF) return ORVI_FAIL(kFail, E_INVALID_DATA, "Save - too many layers");

    ReplacementFile replacement;
    if (!replacement.Create(path)) {
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Save - file.Construct [%d]", errno);
    }
    String tempPath;
    if (!tempPath.Construct(replacement.Path().c_str())) return false;
    File file;
    if (!file.Construct(&tempPath, "wb", true)) {
        ORVI_DOC_LOG("Save - file.Construct");
        return false;
    }
    // Declared after file, so that it is destroyed first and the File object still exists when its
    // stream is closed.
    KeptStreamCloser closer(&file);
    ORVI_DOC_LOG("Save - [Save Page Header] RH = %d", m->runtimeHandle);
    // The element size is 1, so the result counts bytes and a partial write is noticed.
    if (file.Write(firstHalf.data(), 1, firstHalf.size()) != firstHalf.size()) {
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Save - write of the page header");
    }
    // The layer area's head: the layer count and the current layer's index, u16 each.
    std::vector<uint8_t> area;
    ByteWriter a(area);
    a.u16(static_cast<uint16_t>(layerCount));
    a.u16(static_cast<uint16_t>(currentIndex));
    if (file.Write(area.data(), 1, area.size()) != area.size()) {
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Save - write of the layer count");
    }
    for (int i = 0; i < layerCount; ++i) {
        auto* layer = static_cast<LayerDoc*>(m->layerList.Get(i));
        if (!layer) {
            ORVI_DOC_LOG("Save - M->layerList.Get(%d)", i);
            return false;
        }
        // Each layer writes on from where the one before it ended, so the order in the list is the
        // order in the file.
        if (!layer->Save(&file)) {
            ORVI_DOC_LOG("Save - layer->Save(file)");
            return false;
        }
    }
    // The flush hands buffered data to the system, so that a full disk can show up here; Error
    // also catches a failure from an earlier write.
    if (!PassFaultPoint("page-written") || std::fflush(file.GetFilePointer()) != 0 ||
        file.Error() != 0) {
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Save - write failed [%d]", errno);
    }
    // Closed by hand rather than left to the destructor, because the result is needed: a file
    // whose close failed must not replace the old one.
    if (!closer.Close() || !PassFaultPoint("page-closed")) {
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Save - close failed [%d]", errno);
    }
    // The backup has to be made before Commit, because afterwards the path names the new file. It
    // comes after the new file is complete, so a failed write leaves the previous backup alone.
    if (!KeepBackup(path) || !PassFaultPoint("page-backup")) {
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Save - Fail to make backup file. errno[%d]",
                         errno);
    }
    if (!replacement.Commit()) {
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Save - rename failed [%d]", errno);
    }
    return true;
}

}  // namespace Orvi::Doc
