#include "_EndTag/EndTag.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "_Common/Common.h"
#include "_Common/LogText.h"
#include "_EndTag/NoteLock.h"
#include "_EndTag/ReplaceFile.h"
#include "_Zip/ZipLayer.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/File.h"
#include "orvi/FileInputStream.h"
#include "orvi/IInputStream.h"

namespace Orvi {

using Doc::LogString;

namespace {

constexpr char kMagic[] = "Document for VELMORA Or-vi SDK";
static_assert(sizeof kMagic - 1 == EndTag::kMagicSize);

constexpr int kCommentLengthOffset = 20;  // in the end-of-central-directory record
constexpr long kMaxBack = 65535;
constexpr long kScanBuffer = 1028;
constexpr uint8_t kEndRecordSignature[4] = {0x50, 0x4B, 0x05, 0x06};

// A string of the byte form: u16 count, then the UTF-16LE units.
bool ReadUnits(ByteReader& in, std::u16string* out) {
    uint16_t count = 0;
    if (!in.u16(count)) return false;
    const uint8_t* p = nullptr;
    if (!in.view(p, size_t(count) * 2)) return false;
    ByteReader units(p, size_t(count) * 2);
    out->resize(count);
    for (char16_t& unit : *out) {
        uint16_t value = 0;
        units.u16(value);
        unit = char16_t(value);
    }
    return true;
}

// An empty string read leaves the record's String as it is.
void Store(String& target, const std::u16string& units) {
    if (units.empty()) return;
    target.Set(reinterpret_cast<const unsigned short*>(units.data()), int(units.size()));
}

int Units(const String& text) {
    return text.GetLength() > 0 ? text.GetLength() : 0;
}

void WriteUnits(ByteWriter& out, const String& text) {
    const int count = Units(text);
    out.u16(static_cast<uint16_t>(count));
    const unsigned short* p = text.GetPointer();
    for (int i = 0; i < count; ++i) out.u16(p[i]);
}

// The backward scan for the end record over any reader: seekEnd gives the size (or -1),
// readAt reads n bytes at an offset (false on a failed seek or short read).
template <class SeekEnd, class ReadAt>
long long ScanForEndRecord(SeekEnd seekEnd, ReadAt readAt, long long* sizeOut) {
    const long long size = seekEnd();
    if (sizeOut) *sizeOut = size;
    if (size < 0) return -1;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kScanBuffer]);
    if (!buffer) {
        ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        return 0;
    }
    const long long maxBack = std::min<long long>(kMaxBack, size);
    long long back = 4;
    while (back < maxBack) {
        back = std::min(back + 1024, maxBack);
        const long long readPos = size - back;
        const long readSize = static_cast<long>(std::min<long long>(kScanBuffer, back));
        if (!readAt(readPos, buffer.get(), readSize)) break;
        for (long i = readSize - 4; i >= 0; --i) {
            if (std::memcmp(buffer.get() + i, kEndRecordSignature, 4) == 0) return readPos + i;
        }
    }
    return 0;
}

// The stream and file forms address at most 2 GiB - 1 bytes.
int ToOffset(long long offset) {
    return (offset > 0 && offset <= INT_MAX) ? int(offset) : 0;
}

}  // namespace

EndTag::EndTag() {
    noteId.Construct();
    coverImage.Construct();
    appName.Construct();
    appPatchName.Construct();
}

EndTag::~EndTag() = default;

bool EndTag::Parse1(const uint8_t* body, int bodySize) {
    if (!body || bodySize <= 0)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Parse1 - (buf == NULL || bufSize == 0)");
    if (bodySize < kMagicSize || std::memcmp(body + bodySize - kMagicSize, kMagic, kMagicSize) != 0)
        return ORVI_FAIL(Doc::kFail, E_UNSUPPORTED_TYPE);

    // The fields lie before the magic; a field that would reach into it is not there.
    ByteReader in(body, size_t(bodySize - kMagicSize));
    uint32_t newVersion = 0;
    int64_t newModified = 0;
    uint32_t newFlags = 0;
    std::u16string id, cover, name, patch;
    in.u32(newVersion);
    ReadUnits(in, &id);
    in.i64(newModified);
    in.u32(newFlags);
    ReadUnits(in, &cover);
    int32_t newWidth = width;
    float newHeight = height;
    int32_t newMajor = appMajorVersion, newMinor = appMinorVersion;
    uint32_t newMinFormat = minFormatVersion;
    int64_t newCreated = createdTime;
    if (newVersion >= 11) {
        in.i32(newWidth);
        in.f32(newHeight);
        ReadUnits(in, &name);
        in.i32(newMajor);
        in.i32(newMinor);
        ReadUnits(in, &patch);
    }
    if (newVersion >= 16) in.u32(newMinFormat);
    if (newVersion >= 22) in.i64(newCreated);
    if (!in.ok()) {
        return ORVI_FAIL(Doc::kFail, E_UNSUPPORTED_TYPE,
                         "Parse1 - body too short for version %u (%d bytes)", newVersion, bodySize);
    }

    size = static_cast<uint16_t>(bodySize);
    version = newVersion;
    Store(noteId, id);
    modifiedTime = newModified;
    flags = newFlags;
    Store(coverImage, cover);
    if (newVersion < 11) return true;
    width = newWidth;
    height = newHeight;
    Store(appName, name);
    appMajorVersion = newMajor;
    appMinorVersion = newMinor;
    Store(appPatchName, patch);
    if (newVersion < 16) return true;
    minFormatVersion = newMinFormat;
    if (newVersion < 22) return true;
    createdTime = newCreated;
    return true;
}

bool EndTag::Parse1(IInputStream* stream) {
    if (!stream) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Parse1 - (fileStream == NULL)");
    const int start = stream->Tell();
    struct Restore {
        IInputStream* s;
        int pos;
        ~Restore() {
            if (pos >= 0) s->Seek(pos, IInputStream::INPUT_STREAM_SEEK_SET);
        }
    } restore{stream, start};

    const int centralPos = Stream_SearchCentralDir(stream);
    if (centralPos == 0)
        return ORVI_FAIL(Doc::kFail, E_UNSUPPORTED_TYPE,
                         "Parse1 - Fail to search central directory");
    if (!stream->Seek(centralPos + kCommentLengthOffset, IInputStream::INPUT_STREAM_SEEK_SET)) {
        return ORVI_FAIL(Doc::kFail, E_UNSUPPORTED_TYPE,
                         "Parse1 - (fileStream->Seek(centralPos + ZIP_GLOBALCOMMENT_OFFSET, "
                         "IInputStream::INPUT_STREAM_SEEK_SET) == false)");
    }
    uint8_t two[2];
    uint16_t commentSize = 0;
    if (stream->Read(two, 2) != 2 || !ByteReader(two, 2).u16(commentSize))
        return ORVI_FAIL(Doc::kFail, E_UNSUPPORTED_TYPE);
    if (commentSize > 0) {
        std::unique_ptr<uint8_t[]> comment(new (std::nothrow) uint8_t[commentSize]);
        if (!comment) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY, "Parse1 - (comment == NULL)");
        if (stream->Read(comment.get(), commentSize) != commentSize) {
            return ORVI_FAIL(Doc::kFail, E_UNKNOWN,
                             "Parse1 - (fileStream->Read(comment, commentSize) != commentSize)");
        }
        if (Parse1(comment.get(), commentSize)) return true;
    }

    uint16_t bodySize = 0;
    if (stream->Read(two, 2) != 2 || !ByteReader(two, 2).u16(bodySize))
        return ORVI_FAIL(Doc::kFail, E_UNSUPPORTED_TYPE);
    // A size of 0 is an empty body, which the body parser refuses as such.
    if (bodySize == 0) return Parse1(two, 0);
    std::unique_ptr<uint8_t[]> body(new (std::nothrow) uint8_t[bodySize]);
    if (!body) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY, "Parse1 - (body == NULL)");
    int got = 0;
    while (got < bodySize) {
        const int n = stream->Read(body.get(), got, bodySize - got);
        if (n <= 0) break;
        got += n;
    }
    // A tag cut short is not parsed: its bytes would be read as other fields.
    if (got != bodySize) {
        return ORVI_FAIL(Doc::kFail, E_UNSUPPORTED_TYPE,
                         "Parse1 - end tag is cut short (%d of %d bytes)", got, bodySize);
    }
    return Parse1(body.get(), bodySize);
}

bool EndTag::Parse2(const String* filePath) {
    if (!filePath) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Parse2 - (filePath == NULL)");
    FileInputStream fileStream;
    if (!fileStream.Construct(filePath)) {
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                         "Parse2 - (fileStream.Construct(filePath) == false)");
    }
    const bool ok = Parse1(&fileStream);
    fileStream.Close();
    return ok;
}

int EndTag::GetBinarySize() {
    const long units =
        long(Units(noteId)) + Units(coverImage) + Units(appName) + Units(appPatchName);
    const long body = kFixedBodySize + 2 * units;
    if (body > 0xFFFF) {
        return ORVI_FAIL_AS(-1, Doc::kFail, E_OUT_OF_RANGE,
                            "GetBinarySize - strings too long for an end tag (%ld units)", units);
    }
    size = static_cast<uint16_t>(body);
    return int(body) + 2;
}

bool EndTag::GetBinary(std::vector<uint8_t>* out) {
    if (!out) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "GetBinary - (buf == NULL)");
    if (GetBinarySize() < 0) return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(size + 2u);
    ByteWriter w(bytes);
    w.u16(size);
    w.u32(version);
    WriteUnits(w, noteId);
    w.i64(modifiedTime);
    w.u32(flags);
    WriteUnits(w, coverImage);
    w.i32(width);
    w.f32(height);
    WriteUnits(w, appName);
    w.i32(appMajorVersion);
    w.i32(appMinorVersion);
    WriteUnits(w, appPatchName);
    w.u32(minFormatVersion);
    w.i64(createdTime);
    w.bytes(kMagic, kMagicSize);
    out->swap(bytes);
    return true;
}

bool EndTag::GetBinary(char* buffer) {
    if (!buffer) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "GetBinary - (buf == NULL)");
    std::vector<uint8_t> bytes;
    if (!GetBinary(&bytes)) return false;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return true;
}

int SearchCentralDir(File* file) {
    if (!file) return ORVI_FAIL_AS(0, Doc::kFail, E_INVALID_ARG);
    auto seekEnd = [file]() -> long long {
        if (file->Seek(0, SEEK_END) != 0) {
            ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                      "SearchCentralDir - Fail to move to the end of file.");
            return -1;
        }
        return file->Tell();
    };
    auto readAt = [file](long long pos, uint8_t* buf, long n) {
        return file->Seek(static_cast<long>(pos), SEEK_SET) == 0 &&
               file->Read(buf, 1, static_cast<unsigned long>(n)) == static_cast<unsigned long>(n);
    };
    return ToOffset(ScanForEndRecord(seekEnd, readAt, nullptr));
}

int Stream_SearchCentralDir(IInputStream* stream) {
    if (!stream) return ORVI_FAIL_AS(0, Doc::kFail, E_INVALID_ARG);
    auto seekEnd = [stream]() -> long long {
        if (!stream->Seek(0, IInputStream::INPUT_STREAM_SEEK_END)) {
            ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                      "Stream_SearchCentralDir - (filestream->Seek(0, "
                      "IInputStream::INPUT_STREAM_SEEK_END) != 0)");
            return -1;
        }
        return stream->Tell();
    };
    auto readAt = [stream](long long pos, uint8_t* buf, long n) {
        if (pos > INT_MAX || !stream->Seek(int(pos), IInputStream::INPUT_STREAM_SEEK_SET))
            return false;
        long got = 0;
        while (got < n) {
            const int r = stream->Read(buf, int(got), int(n - got));
            if (r <= 0) return false;
            got += r;
        }
        return true;
    };
    long long size = 0;
    const int found = ToOffset(ScanForEndRecord(seekEnd, readAt, &size));
    if (found == 0 && size >= 0) {
        ORVI_DOC_LOG("Stream_SearchCentralDir - Fail to search central directory. File size = %d",
                     static_cast<int>(size));
    }
    return found;
}

bool ResetEndTag(const String* filePath, const char* bytes, unsigned count) {
    std::string path;
    if (!filePath || filePath->IsEmpty() || ToUtf8(filePath, path) != 0)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "ResetEndTag - file path is invalid");
    if (!bytes || count < 2 || count > 0xFFFFu + 2)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "ResetEndTag - buf is invalid");
    // The archive is only read here and then replaced; a note its caller may not write stays so.
    Doc::NoteLock note;
    if (!note.Acquire(path, "ResetEndTag")) return false;
    return ResetEndTag(note, bytes, count);
}

bool ResetEndTag(const Doc::NoteLock& note, const char* bytes, unsigned count) {
    if (!bytes || count < 2 || count > 0xFFFFu + 2)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "ResetEndTag - buf is invalid");
    FileInputStream in;
    if (!in.Construct(note.Descriptor())) return false;
    const int centralPos = Stream_SearchCentralDir(&in);
    if (centralPos == 0) {
        return ORVI_FAIL(Doc::kFail, E_UNSUPPORTED_TYPE,
                         "ResetEndTag - Fail to search central directory");
    }

    // archive up to the comment length, an empty comment, the new end tag: written beside the
    // archive, checked, and renamed over it once it is on disk.
    Doc::ReplacementFile out;
    const uint8_t noComment[2] = {0, 0};
    if (!out.Create(note.Path()) ||
        !out.AppendFrom(note.Descriptor(), centralPos + kCommentLengthOffset) ||
        !out.Append(noComment, sizeof noComment) || !out.Append(bytes, count)) {
        const int err = errno;
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                         "ResetEndTag - Fail to write [%s], errno[%d]",
                         Doc::LogPath(note.Path().c_str()), err);
    }
    if (!ReadsAsNote(out.Path())) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA,
                         "ResetEndTag - the rewritten note does not read back");
    }
    if (!out.Commit()) {
        const int err = errno;
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                         "ResetEndTag - Fail to write [%s], errno[%d]",
                         Doc::LogPath(note.Path().c_str()), err);
    }
    return true;
}

bool ReadsAsNote(const std::string& path) {
    LastErrorKeeper keep;  // a check that fails reports one code of its own
    String text;
    if (!text.Construct(path.c_str())) return false;
    EndTag tag;
    if (!tag.Parse2(&text)) return false;
    unzFile archive = Doc::UnzOpenFile(path.c_str());
    if (!archive) return false;
    unz_global_info info;
    const bool ok = unzGetGlobalInfo(archive, &info) == UNZ_OK;
    unzClose(archive);
    return ok;
}

}  // namespace Orvi
