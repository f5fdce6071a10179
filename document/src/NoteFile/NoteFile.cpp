#include "orvi/NoteFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "_Common/Common.h"
#include "_Common/LogText.h"
#include "_Common/NoteNames.h"
#include "_EndTag/EndTag.h"
#include "_EndTag/NoteLock.h"
#include "_EndTag/ReplaceFile.h"
#include "_KOLVFile/KOLVFile.h"
#include "_Zip/Unzip.h"
#include "_Zip/Zip.h"
#include "_Zip/ZipLayer.h"
#include "orvi/ByteReader.h"
#include "orvi/Directory.h"
#include "orvi/File.h"
#include "orvi/FileInputStream.h"
#include "orvi/IInputStream.h"
#include "orvi/Image.h"
#include "orvi/String.h"

namespace Orvi {

using Doc::IsCoverEntryName;
using Doc::LogString;

namespace {

constexpr const char* kSdkFolder = "/OrviSDK30";
constexpr const char* kProbeEntry = "note.note";
// minizip's name comparison without case.
constexpr int kCaseInsensitiveNames = 2;
constexpr unsigned long kKolvFormatVersion = 3;

// A String made from UTF-8 text; empty when it cannot be made.
struct Utf8String {
    String s;
    explicit Utf8String(const std::string& utf8) { s.Construct(utf8.c_str()); }
    const String* get() const { return &s; }
};

bool IsBlank(const String* s) {
    return !s || s->IsEmpty();
}

bool RefuseCover(const char* operation, const String* cover) {
    return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "%s - cover entry name is refused [%s]", operation,
                     LogString(cover));
}

// A scratch folder's name: the microsecond clock in hexadecimal, "-", the owner's process id in
// decimal, ".tmp". The process id tells a later process whether the owner still runs.
std::string ScratchName(uint64_t now) {
    char name[64];
    std::snprintf(name, sizeof name, "%x%x-%d.tmp", static_cast<unsigned>(now >> 32),
                  static_cast<unsigned>(now & 0xFFFFFFFFu), static_cast<int>(::getpid()));
    return name;
}

// The owner of a scratch folder named exactly as ScratchName makes them.
bool ScratchOwner(const char* name, pid_t* owner) {
    const char* p = name;
    const char* digits = p;
    while ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f')) ++p;
    if (p == digits || p - digits > 16 || *p++ != '-') return false;
    digits = p;
    long long pid = 0;
    while (*p >= '0' && *p <= '9' && pid <= INT_MAX) pid = pid * 10 + (*p++ - '0');
    if (p == digits || pid <= 0 || pid > INT_MAX || std::strcmp(p, ".tmp") != 0) return false;
    *owner = static_cast<pid_t>(pid);
    return true;
}

// Removes the scratch folders whose owner process no longer runs (killed in the middle of a
// rewrite, or ended while a cover picture was still shown from one).
void SweepDeadScratchFolders(const std::string& sdkFolder) {
    LastErrorKeeper keep;
    DIR* dir = ::opendir(sdkFolder.c_str());
    if (!dir) return;
    std::vector<std::string> dead;
    while (struct dirent* e = ::readdir(dir)) {
        pid_t owner = 0;
        if (ScratchOwner(e->d_name, &owner) && owner != ::getpid() && ::kill(owner, 0) != 0 &&
            errno == ESRCH)
            dead.push_back(sdkFolder + "/" + e->d_name);
    }
    ::closedir(dir);
    for (const std::string& folder : dead) {
        ORVI_DOC_LOG("removing the scratch folder of a process that ended [%s]",
                     Doc::LogPath(folder.c_str()));
        Doc::OrviDeleteDirectory(folder.c_str());
    }
}

// The scratch folder of one operation under the SDK folder of the app directory. It is private
// (0700, and the files put in it 0600): a locked note's entries lie there decrypted. A folder
// that exists already is never reused: another operation may own it. Making one first sweeps
// the folders of owners that ended.
class TempFolder {
public:
    ~TempFolder() {
        if (!m_path.empty() && m_remove) Directory::RemoveDirectoryW(m_path.c_str());
    }
    // failText (may be null) is logged with the folder and errno when it cannot be made.
    bool Make(const String* appDirectory, const char* failText) {
        std::string app;
        if (ToUtf8(appDirectory, app) != 0) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        const std::string sdk = app + kSdkFolder;
        SweepDeadScratchFolders(sdk);
        uint64_t now = static_cast<uint64_t>(Doc::GetCurrentTimeMicroseconds());
        std::string path;
        for (int attempt = 0; attempt < 64; ++attempt, ++now) {
            path = sdk + "/" + ScratchName(now);
            if (::mkdir(path.c_str(), 0700) == 0) {
                m_path = path;
                ::chmod(path.c_str(), 0700);  // whatever the umask
                return true;
            }
            if (errno != EEXIST) break;
        }
        const int err = errno;
        if (failText) {
            Utf8String folder(path);
            ORVI_DOC_LOG(failText, LogString(folder.get()), err);
        }
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    }
    const std::string& Path() const { return m_path; }
    // The folder stays when the object goes away.
    void Keep() { m_remove = false; }

private:
    std::string m_path;
    bool m_remove = true;
};

// Packs the working folder into a new archive beside the note, appends the end tag, and puts
// the result in the note's place once it is complete, reads as a note and is on disk.
bool RepackNote(const Doc::NoteLock& note, const TempFolder& folder, const char* password,
                const String* exempt, EndTag& tag, const char* packText, const char* writeText) {
    Utf8String filePath(note.Path());
    std::vector<uint8_t> bytes;
    if (!tag.GetBinary(&bytes)) return false;

    Doc::ReplacementFile out;
    if (!out.Create(note.Path())) {
        const int err = errno;
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, writeText, LogString(filePath.get()),
                         err);
    }
    Utf8String source(folder.Path()), target(out.Path());
    if (!Zip::Zip2(source.get(), target.get(), password, exempt)) {
        ORVI_DOC_LOG("%s", packText);
        return false;
    }
    if (!Doc::PassFaultPoint("packed") || !out.Append(bytes.data(), bytes.size())) {
        const int err = errno;
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, writeText, LogString(filePath.get()),
                         err);
    }
    // The new file must read as a note before it replaces the old one.
    if (!ReadsAsNote(out.Path())) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "%s", packText);
    }
    if (!out.Commit()) {
        const int err = errno;
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, writeText, LogString(filePath.get()),
                         err);
    }
    return true;
}

// Reads the end tag of the note open at descriptor.
bool ParseTag(EndTag& tag, int descriptor) {
    FileInputStream in;
    return in.Construct(descriptor) && tag.Parse1(&in);
}

// Takes the rewrite lock of the note at filePath.
bool LockNote(Doc::NoteLock& note, const String* filePath, const char* operation) {
    std::string path;
    if (ToUtf8(filePath, path) != 0) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    return note.Acquire(path, operation);
}

// Files put into a scratch folder are readable by their owner only.
void MakePrivate(const std::string& path) {
    ::chmod(path.c_str(), 0600);
}

// The backward scan for the zip end record over a descriptor; 0 when not found.
long long SearchCentralDirFd(int fd) {
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0) {
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                         "__SearchCentralDir - Fail to move file pointer to end. errno = %d",
                         errno),
               0;
    }
    std::vector<uint8_t> buffer(1028);
    const long long maxBack = size < 65535 ? size : 65535;
    long long back = 4;
    while (back < maxBack) {
        back = back + 1024 < maxBack ? back + 1024 : maxBack;
        const long long readPos = size - back;
        const size_t readSize = static_cast<size_t>(back < 1028 ? back : 1028);
        const ssize_t n = ::pread(fd, buffer.data(), readSize, readPos);
        if (n != static_cast<ssize_t>(readSize)) {
            ORVI_DOC_LOG("__SearchCentralDir - Fail to read data. errno = %d", errno);
            break;
        }
        for (long long i = static_cast<long long>(readSize) - 4; i >= 0; --i) {
            if (buffer[i] == 0x50 && buffer[i + 1] == 0x4B && buffer[i + 2] == 0x05 &&
                buffer[i + 3] == 0x06)
                return readPos + i;
        }
    }
    return 0;
}

// Reads exactly n bytes at offset.
bool ReadAt(int fd, long long offset, void* buffer, size_t n) {
    return offset >= 0 && ::pread(fd, buffer, n, offset) == static_cast<ssize_t>(n);
}

// Where the archive's first entry begins: the new length of a file whose note is removed.
bool ArchiveStart(int fd, long long* start) {
    const long long record = SearchCentralDirFd(fd);
    if (record == 0)
        return ORVI_FAIL(Doc::kFail, E_UNSUPPORTED_TYPE,
                         "RemoveNote - Fail to search central directory");
    uint8_t end[22];
    if (!ReadAt(fd, record, end, sizeof end)) {
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                         "RemoveNote - Fail to read the offset of central directory. errno = %d",
                         errno);
    }
    ByteReader r(end, sizeof end);
    uint16_t entries = 0;
    uint32_t directory = 0;
    r.seek(10), r.u16(entries);
    r.seek(16), r.u32(directory);
    if (directory > record) {
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                         "RemoveNote - Fail to move to central directory. errno = %d", EINVAL);
    }
    if (entries == 0) {  // an empty archive begins with its end record's directory
        *start = directory;
        return true;
    }
    uint8_t header[46];
    if (!ReadAt(fd, directory, header, sizeof header)) {
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                         "RemoveNote - Fail to move to first central directory header. errno = %d",
                         errno);
    }
    ByteReader h(header, sizeof header);
    uint32_t signature = 0, local = 0;
    h.u32(signature);
    h.seek(42), h.u32(local);
    if (signature != 0x02014B50 || local > directory) {
        return ORVI_FAIL(
            Doc::kFail, E_FILE_CAN_NOT_OPEN,
            "RemoveNote - Fail to read the offset of first local file header. errno = %d", EINVAL);
    }
    *start = local;
    return true;
}

// The time of the file's last change in microseconds, or false.
bool ModifiedMicroseconds(const std::string& path, long long* size, int64_t* time) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    *size = st.st_size;
    *time = static_cast<int64_t>(st.st_mtime) * 1000000;
    return true;
}

// An allocation that fails inside an operation ends it as a failure: no exception leaves the
// library.
bool OutOfMemory() {
    return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
}

// A note read through one descriptor whose last bytes (the zip end record, the end tag after it
// and, in a small note, the whole directory) are read once with one call: the end tag parse and
// the zip directory walk that follow are served from memory, other reads go to the file. Seeks
// past the end are allowed and read nothing, as on the file itself.
class TailReader final : public IInputStream {
public:
    // Covers the backward search for the end record (the last 65,535 bytes) and a little more.
    static constexpr int64_t kTailBytes = 68 * 1024;

    // False for a file of 2 GiB or more, which the 32-bit stream cannot address.
    bool Load(int fd) {
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || st.st_size > INT_MAX)
            return false;
        m_fd = fd;
        m_size = st.st_size;
        const int64_t count = m_size < kTailBytes ? m_size : kTailBytes;
        m_tailStart = m_size - count;
        m_tail.resize(static_cast<size_t>(count));
        int64_t got = 0;
        while (got < count) {
            const ssize_t n = ::pread(fd, m_tail.data() + got, static_cast<size_t>(count - got),
                                      static_cast<off_t>(m_tailStart + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += n;
        }
        // A file cut shorter since the size was taken keeps the bytes that were there.
        m_tail.resize(static_cast<size_t>(got));
        return true;
    }

    void Close() override {}
    int Read(uint8_t* buffer, int length) override { return Read(buffer, 0, length); }
    int Read(uint8_t* buffer, int offset, int length) override {
        if (!buffer || offset < 0 || length < 0) return -1;
        return static_cast<int>(ReadAt(buffer + offset, length));
    }
    int Tell() override { return m_pos > INT_MAX ? -1 : static_cast<int>(m_pos); }
    bool Seek(int offset, int whence) override {
        const int64_t before = m_pos;
        if (whence < INPUT_STREAM_SEEK_SET || whence > INPUT_STREAM_SEEK_END ||
            !SeekTo(offset, whence))
            return false;
        if (m_pos <= INT_MAX) return true;
        m_pos = before;
        return false;
    }
    int Skip(int count) override {
        if (count <= 0 || m_pos >= m_size) return 0;
        const int64_t n = m_size - m_pos < count ? m_size - m_pos : count;
        m_pos += n;
        return static_cast<int>(n);
    }

    // The zip directory is read as through a buffered C file (what IsLocked opens): a read past
    // the end is short without being an error, a seek past the end succeeds.
    zlib_filefunc_def ZipFunctions() {
        return {ZipOpen, ZipRead, ZipWrite, ZipTell, ZipSeek, ZipClose, ZipError, this};
    }

private:
    // Reads up to count bytes at the position: -1 when the file fails to read.
    int64_t ReadAt(uint8_t* out, int64_t count) {
        if (count <= 0 || m_pos >= m_size) return 0;
        const int64_t want = m_size - m_pos < count ? m_size - m_pos : count;
        const int64_t tailEnd = m_tailStart + static_cast<int64_t>(m_tail.size());
        if (m_pos >= m_tailStart && m_pos + want <= tailEnd) {
            std::memcpy(out, m_tail.data() + (m_pos - m_tailStart), static_cast<size_t>(want));
            m_pos += want;
            return want;
        }
        ssize_t n;
        do {
            n = ::pread(m_fd, out, static_cast<size_t>(want), static_cast<off_t>(m_pos));
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            m_failed = true;
            return -1;
        }
        m_pos += n;
        return n;
    }
    // whence as the stream's (and minizip's) SET, CUR, END.
    bool SeekTo(int64_t offset, int whence) {
        const int64_t base = whence == INPUT_STREAM_SEEK_CUR   ? m_pos
                             : whence == INPUT_STREAM_SEEK_END ? m_size
                                                               : 0;
        if (offset > 0 && base > INT64_MAX - offset) return false;
        if (base + offset < 0) return false;
        m_pos = base + offset;
        return true;
    }

    static voidpf ZCALLBACK ZipOpen(voidpf opaque, const char*, int mode) {
        return (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ ? opaque
                                                                                      : nullptr;
    }
    static uLong ZCALLBACK ZipRead(voidpf, voidpf stream, void* buffer, uLong size) {
        auto* self = static_cast<TailReader*>(stream);
        const int64_t n = self->ReadAt(static_cast<uint8_t*>(buffer),
                                       size > INT64_MAX ? INT64_MAX : static_cast<int64_t>(size));
        return n < 0 ? 0 : static_cast<uLong>(n);
    }
    static uLong ZCALLBACK ZipWrite(voidpf, voidpf, const void*, uLong) { return 0; }
    static long ZCALLBACK ZipTell(voidpf, voidpf stream) {
        return static_cast<long>(static_cast<TailReader*>(stream)->m_pos);
    }
    static long ZCALLBACK ZipSeek(voidpf, voidpf stream, uLong offset, int origin) {
        if (offset > LONG_MAX) return -1;
        const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? INPUT_STREAM_SEEK_CUR
                           : origin == ZLIB_FILEFUNC_SEEK_END ? INPUT_STREAM_SEEK_END
                                                              : INPUT_STREAM_SEEK_SET;
        return static_cast<TailReader*>(stream)->SeekTo(static_cast<int64_t>(offset), whence) ? 0
                                                                                              : -1;
    }
    static int ZCALLBACK ZipClose(voidpf, voidpf) { return 0; }
    static int ZCALLBACK ZipError(voidpf, voidpf stream) {
        return static_cast<TailReader*>(stream)->m_failed ? 1 : 0;
    }

    int m_fd = -1;
    int64_t m_size = 0;
    int64_t m_pos = 0;
    int64_t m_tailStart = 0;
    std::vector<uint8_t> m_tail;
    bool m_failed = false;
};

// Whether the probe entry of the archive read through the reader is encrypted.
bool ProbeEntryEncrypted(TailReader& reader) {
    zlib_filefunc_def functions = reader.ZipFunctions();
    unzFile uf = unzOpen2("", &functions);
    if (!uf) return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    unz_file_info info;
    const bool found =
        unzLocateFile(uf, kProbeEntry, kCaseInsensitiveNames) == UNZ_OK &&
        unzGetCurrentFileInfo(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
    unzClose(uf);
    if (!found) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    return (info.flag & Doc::kFlagEncrypted) != 0;
}

// The cache folders earlier opens left of the note (its own and the read-only copies, each
// recording the note's path in ".notepath") hold its pages unpacked: once the note is locked,
// every one of them that is closed and holds no unsaved change is removed. Folders of other
// notes, links and folders in use are left.
void RemoveClosedCacheFolders(const String* appDirectory, const String* filePath) {
    std::string app, path;
    if (ToUtf8(appDirectory, app) != 0 || ToUtf8(filePath, path) != 0 || path.empty()) return;
    const std::string root = app + kSdkFolder;
    DIR* dir = ::opendir(root.c_str());
    if (!dir) return;
    std::vector<std::string> owned;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string folder = root + "/" + name;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        const int fd = ::open((folder + "/.notepath").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        std::string recorded(path.size() + 1, '\0');
        const ssize_t n = ::read(fd, recorded.data(), recorded.size());
        ::close(fd);
        if (n != static_cast<ssize_t>(path.size()) || recorded.compare(0, path.size(), path) != 0)
            continue;
        String text;
        if (!text.Construct(folder.c_str())) continue;
        // 1: unsaved changes kept for recovery; 2: open.
        const int state = Doc::GetCacheState(&text);
        if (state == 0) owned.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : owned)
        if (!Doc::RemoveCacheFolder(root, name))
            ORVI_DOC_LOG("Lock - a cache folder of the note could not be removed");
}

}  // namespace

NoteFile::NoteFile() = default;
NoteFile::~NoteFile() = default;

bool NoteFile::IsLocked(const String* filePath) try {
    if (IsBlank(filePath))
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "IsLocked - filePath is invalid");
    return Unzip::IsFileLock(filePath, kProbeEntry);
} catch (const std::bad_alloc&) {
    return OutOfMemory();
}

bool NoteFile::Lock(const String* appDirectory, const String* filePath,
                    const String* password) try {
    if (IsBlank(appDirectory))
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Lock - app directory path is invalid");
    if (IsBlank(filePath))
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Lock - file path is invalid");
    Doc::NoteLock note;
    if (!LockNote(note, filePath, "Lock")) return false;
    EndTag tag;
    if (!ParseTag(tag, note.Descriptor())) {
        ORVI_DOC_LOG("Lock - Fail to parse end tag");
        return false;
    }
    const bool hasCover = !tag.coverImage.IsEmpty();
    if (hasCover && !IsCoverEntryName(&tag.coverImage)) return RefuseCover("Lock", &tag.coverImage);
    TempFolder folder;
    if (!folder.Make(appDirectory, "Lock - Fail to make the temp directory(%s). errno = %d"))
        return false;
    Utf8String folderPath(folder.Path());
    if (!Unzip::UnzipPrivate(note.Descriptor(), folderPath.get(), nullptr, nullptr)) {
        ORVI_DOC_LOG("Lock - Fail to extract .kvx file");
        return false;
    }
    if (!Doc::PassFaultPoint("extracted")) return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    // An empty password would leave the note readable by anyone: it is refused.
    std::string pw;
    if (IsBlank(password) || ToUtf8(password, pw) != 0 || pw.empty())
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Lock - Fail to get password size");
    if (!RepackNote(note, folder, pw.c_str(), hasCover ? &tag.coverImage : nullptr, tag,
                    "Lock - Fail to compress files", "Lock - Fail to open file(%s). errno = %d"))
        return false;
    RemoveClosedCacheFolders(appDirectory, filePath);
    return true;
} catch (const std::bad_alloc&) {
    return OutOfMemory();
}

bool NoteFile::Unlock(const String* appDirectory, const String* filePath,
                      const String* password) try {
    if (IsBlank(appDirectory))
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Unlock - app directory path is invalid.");
    if (IsBlank(filePath))
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Unlock - file path is invalid.");
    Doc::NoteLock note;
    if (!LockNote(note, filePath, "Unlock")) return false;
    EndTag tag;
    if (!ParseTag(tag, note.Descriptor())) {
        ORVI_DOC_LOG("Unlock - Fail to parse end tag");
        return false;
    }
    const bool hasCover = !tag.coverImage.IsEmpty();
    if (hasCover && !IsCoverEntryName(&tag.coverImage))
        return RefuseCover("Unlock", &tag.coverImage);
    TempFolder folder;
    if (!folder.Make(appDirectory, "Unlock - Fail to make the temp directory(%s). errno = %d"))
        return false;
    std::string pw;
    if (!password || ToUtf8(password, pw) != 0)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Unlock - Fail to get password size");
    Utf8String folderPath(folder.Path());
    if (!Unzip::UnzipPrivate(note.Descriptor(), folderPath.get(), pw.c_str(),
                             hasCover ? &tag.coverImage : nullptr)) {
        ORVI_DOC_LOG("Unlock - Fail to extract .kvx file");
        return false;
    }
    if (!Doc::PassFaultPoint("extracted")) return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    return RepackNote(note, folder, nullptr, nullptr, tag, "Unlock - Fail to compress files",
                      "Unlock - Fail to open file(%s). errno = %d");
} catch (const std::bad_alloc&) {
    return OutOfMemory();
}

bool NoteFile::Copy(const String* destPath, const String* srcPath) try {
    ORVI_DOC_LOG(">>> NoteFile::Copy Start");
    if (!destPath || !srcPath)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                         "Copy - dest file path or src file path is invalid");
    std::string dest, src;
    if (ToUtf8(destPath, dest) != 0 || ToUtf8(srcPath, src) != 0)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                         "Copy - dest file path or src file path is invalid");
    // The source is read through one descriptor: a rewrite that replaces it meanwhile does not
    // mix two versions into the copy.
    const int sourceFd = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } closer{sourceFd};
    EndTag tag;
    if (sourceFd < 0 || !ParseTag(tag, sourceFd)) {
        if (sourceFd < 0) ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
        ORVI_DOC_LOG("Copy - Fail to parse end tag");
        return false;
    }
    // The copy gets a new identity the next time it is opened.
    tag.noteId.Clear();
    std::vector<uint8_t> bytes;
    if (!tag.GetBinary(&bytes)) return false;

    FileInputStream source;
    if (!source.Construct(sourceFd)) return false;
    const int centralPos = Stream_SearchCentralDir(&source);
    if (centralPos == 0) return ORVI_FAIL(Doc::kFail, E_UNSUPPORTED_TYPE);

    // The copy is made beside the destination and renamed into place when it is complete: a
    // failure leaves no half copy, and a destination that existed stays as it was.
    Doc::ReplacementFile out;
    const uint8_t noComment[2] = {0, 0};
    if (!out.Create(dest) || !out.AppendFrom(sourceFd, centralPos + 20LL) ||
        !out.Append(noComment, sizeof noComment) || !out.Append(bytes.data(), bytes.size()) ||
        !ReadsAsNote(out.Path()) || !out.Commit()) {
        const int err = errno;
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                         "Copy - Fail to write the copy [%s]. errno = %d", LogString(destPath),
                         err);
    }
    ORVI_DOC_LOG("<<< NoteFile::Copy End");
    return true;
} catch (const std::bad_alloc&) {
    return OutOfMemory();
}

bool NoteFile::IsValid(const String* filePath) try {
    if (!filePath) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "IsValid - filePath is invalid");
    EndTag tag;
    if (tag.Parse2(filePath)) return true;
    if (IsKolvFile(filePath)) {
        ORVI_DOC_LOG("IsValid - It is a KOLV file.");
        return true;
    }
    ORVI_DOC_LOG("IsValid - Invalid file.");
    return false;
} catch (const std::bad_alloc&) {
    return OutOfMemory();
}

bool NoteFile::SetFavorite(const String* filePath, bool favorite) try {
    if (!filePath) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "SetFavorite - filePath is invalid");
    Doc::NoteLock note;
    if (!LockNote(note, filePath, "SetFavorite")) return false;
    EndTag tag;
    if (!ParseTag(tag, note.Descriptor())) {
        ORVI_DOC_LOG("SetFavorite - Fail to parse end tag");
        return false;
    }
    if (favorite)
        tag.flags |= EndTag::FLAG_FAVORITE;
    else
        tag.flags &= ~EndTag::FLAG_FAVORITE;
    std::vector<uint8_t> bytes;
    if (!tag.GetBinary(&bytes)) return false;
    return ResetEndTag(note, reinterpret_cast<const char*>(bytes.data()),
                       static_cast<unsigned>(bytes.size()));
} catch (const std::bad_alloc&) {
    return OutOfMemory();
}

bool NoteFile::IsFavorite(const String* filePath) try {
    if (!filePath) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "IsFavorite - filePath is invalid");
    EndTag tag;
    if (!tag.Parse2(filePath)) {
        ORVI_DOC_LOG("IsFavorite - Fail to parse end tag");
        return false;
    }
    return (tag.flags & EndTag::FLAG_FAVORITE) != 0;
} catch (const std::bad_alloc&) {
    return OutOfMemory();
}

bool NoteFile::GetLockAndFavorite(const String* filePath, bool* locked, bool* favorite) try {
    if (locked) *locked = false;
    if (favorite) *favorite = false;
    std::string path;
    if (IsBlank(filePath) || ToUtf8(filePath, path) != 0)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "GetLockAndFavorite - filePath is invalid");
    // Opened without blocking: a FIFO named like a note must not hold the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    TailReader reader;
    if (!reader.Load(fd)) {
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
        // A note too large for the stream is asked the two questions the usual way.
        if (locked) *locked = IsLocked(filePath);
        if (favorite) *favorite = IsFavorite(filePath);
        return true;
    }
    if (favorite) {
        EndTag tag;
        *favorite = tag.Parse1(&reader) && (tag.flags & EndTag::FLAG_FAVORITE) != 0;
    }
    if (locked) *locked = ProbeEntryEncrypted(reader);
    return true;
} catch (const std::bad_alloc&) {
    return OutOfMemory();
}

bool NoteFile::SetCoverImage(const String* appDirectory, const String* filePath,
                             const String* password, const String* picturePath) try {
    if (IsBlank(appDirectory))
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                         "SetCoverImage - app directory path is invalid");
    if (IsBlank(filePath))
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "SetCoverImage - file path is invalid");
    if (!Image::IsSupportedImage(picturePath)) return false;
    // A picture whose header does not read (damaged, or a chunk claiming gigabytes) never
    // becomes the cover.
    Image::Info info{0, 0, 0};
    if (!Image::GetInfo(picturePath, &info)) return false;

    Doc::NoteLock note;
    if (!LockNote(note, filePath, "SetCoverImage")) return false;
    EndTag tag;
    if (!ParseTag(tag, note.Descriptor())) {
        ORVI_DOC_LOG("SetCoverImage - Fail to parse end tag");
        return false;
    }
    const bool hadCover = !tag.coverImage.IsEmpty();
    if (hadCover && !IsCoverEntryName(&tag.coverImage))
        return RefuseCover("SetCoverImage", &tag.coverImage);
    // The new entry is named after the picture's file name.
    const unsigned short* units = picturePath->GetPointer();
    const int length = picturePath->GetLength();
    int nameStart = 0;
    for (int i = 0; i < length; ++i)
        if (units[i] == '/' || units[i] == '\\') nameStart = i + 1;
    String coverName;
    if (!coverName.Construct(units + nameStart, length - nameStart))
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    if (!IsCoverEntryName(&coverName)) return RefuseCover("SetCoverImage", &coverName);

    TempFolder folder;
    if (!folder.Make(appDirectory,
                     "SetCoverImage - Fail to make the temp directory(%s). errno = %d"))
        return false;
    std::string pw;
    const bool havePassword = !IsBlank(password);
    if (havePassword && (ToUtf8(password, pw) != 0 || pw.empty()))
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "SetCoverImage - Fail to get password size");
    const char* key = havePassword ? pw.c_str() : nullptr;

    Utf8String folderPath(folder.Path());
    if (!Unzip::UnzipPrivate(note.Descriptor(), folderPath.get(), key,
                             hadCover ? &tag.coverImage : nullptr)) {
        ORVI_DOC_LOG("SetCoverImage - Fail to extract .kvx file");
        return false;
    }
    if (!Doc::PassFaultPoint("extracted")) return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    std::string oldName, newName;
    if (hadCover && ToUtf8(&tag.coverImage, oldName) == 0)
        ::unlink((folder.Path() + "/" + oldName).c_str());
    if (ToUtf8(&coverName, newName) != 0 || !tag.coverImage.Set(&coverName))
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);

    // Wide notes get their cover scaled into a square of 1.78 times the note's width.
    int box = 0;
    if (tag.width > 0) {
        const double scaled = std::min(static_cast<double>(tag.width) * 1.78, double(INT_MAX));
        box = static_cast<int>(scaled);
        box -= box % 4;
        if (box == 0) box = 4;
    }
    Utf8String destination(folder.Path() + "/" + newName);
    bool copied;
    if (box == 0 || (info.width <= box && info.height <= box)) {
        copied = Doc::OrviCopyFile2(destination.get(), picturePath);
    } else {
        copied = Image::ResizeImage(picturePath, destination.get(), box, box, true) ||
                 Doc::OrviCopyFile2(destination.get(), picturePath);
    }
    if (!copied) return false;
    MakePrivate(folder.Path() + "/" + newName);

    std::vector<uint8_t> bytes;
    if (!tag.GetBinary(&bytes)) {
        ORVI_DOC_LOG("SetCoverImage - (buf == NULL)");
        return false;
    }
    Utf8String endTagPath(folder.Path() + "/end_tag.bin");
    {
        File endTagFile;
        if (!endTagFile.Construct(endTagPath.get(), "wb", false)) {
            return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                             "SetCoverImage - Fail to open end_tag file[%s]. errno = %d",
                             LogString(endTagPath.get()), errno);
        }
        if (endTagFile.Write(bytes.data(), bytes.size(), 1) != 1 ||
            std::fflush(endTagFile.GetFilePointer()) != 0) {
            return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                             "SetCoverImage - Fail to write end_tag file. errno = %d", errno);
        }
    }
    MakePrivate(folder.Path() + "/end_tag.bin");
    return RepackNote(note, folder, key, &coverName, tag,
                      "SetCoverImage - Fail to compress .kvx file",
                      "SetCoverImage - Fail to open file(%s). errno = %d");
} catch (const std::bad_alloc&) {
    return OutOfMemory();
}

bool NoteFile::GetCoverImage(const String* appDirectory, const String* filePath,
                             String* picturePath) try {
    if (IsBlank(appDirectory))
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                         "GetCoverImage - app directory path is invalid");
    if (IsBlank(filePath))
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "GetCoverImage - file path is invalid");
    if (!picturePath)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "GetCoverImage - picture path is invalid");
    EndTag tag;
    if (!tag.Parse2(filePath)) {
        ORVI_DOC_LOG("GetCoverImage - Fail to parse end tag");
        return false;
    }
    if (tag.coverImage.IsEmpty()) {
        picturePath->Clear();
        return true;
    }
    if (!IsCoverEntryName(&tag.coverImage)) return RefuseCover("GetCoverImage", &tag.coverImage);
    TempFolder folder;
    if (!folder.Make(appDirectory, nullptr)) return false;
    Utf8String folderPath(folder.Path());
    // The cover is the one entry a locked note keeps unencrypted.
    if (!Unzip::Unzip3(filePath, folderPath.get(), &tag.coverImage, nullptr, true))
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    std::string name;
    if (ToUtf8(&tag.coverImage, name) != 0 ||
        !picturePath->Set((folder.Path() + "/" + name).c_str()))
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    MakePrivate(folder.Path() + "/" + name);
    folder.Keep();  // the caller shows the picture from there
    return true;
} catch (const std::bad_alloc&) {
    return OutOfMemory();
}

Orientation NoteFile::GetOrientation(const String* filePath) try {
    if (!filePath) {
        ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "GetOrientation - filePath is invalid");
        return ORIENTATION_PORTRAIT;
    }
    EndTag tag;
    if (!tag.Parse2(filePath)) {
        ORVI_DOC_LOG("GetOrientation - Fail to parse end tag");
        return ORIENTATION_PORTRAIT;
    }
    return (tag.flags & EndTag::FLAG_LANDSCAPE) ? ORIENTATION_LANDSCAPE : ORIENTATION_PORTRAIT;
} catch (const std::bad_alloc&) {
    OutOfMemory();
    return ORIENTATION_PORTRAIT;
}

bool NoteFile::HasUnsavedData(const String* appDirectory, const String* filePath,
                              int64_t* lastEditedTime) try {
    if (!filePath)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "HasUnsavedData - filePath is invalid");
    std::string app;
    if (!appDirectory || ToUtf8(appDirectory, app) != 0)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                         "HasUnsavedData - app directory path is invalid");
    // The note's cache folder is named after the note; when two notes share that name, the
    // note document records which note a folder belongs to and gives the other a numbered name.
    const std::string parent = app + kSdkFolder;
    Utf8String parentPath(parent);
    String base, unique;
    base.Construct();
    unique.Construct();
    Doc::MakeCacheDirectoryName(filePath, &base);
    std::string baseName, uniqueName;
    if (ToUtf8(&base, baseName) != 0) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    std::string cache = parent + "/" + baseName;
    if (Doc::MakeUniqueCacheDirectoryName(parentPath.get(), filePath, &unique) &&
        ToUtf8(&unique, uniqueName) == 0 && uniqueName != baseName) {
        const std::string numbered = parent + "/" + uniqueName;
        if (::access(numbered.c_str(), F_OK) == 0 ||
            ::access((cache + "/.notepath").c_str(), F_OK) == 0)
            cache = numbered;
    }
    Utf8String cachePath(cache);
    const bool changed = Doc::GetCacheState(cachePath.get()) == 1;
    if (!changed || !lastEditedTime) return changed;

    *lastEditedTime = 0;
    const std::string pageIds = cache + "/pageIdInfo.dat";
    long long size = 0;
    int64_t time = 0;
    if (!ModifiedMicroseconds(pageIds, &size, &time)) {
        if (Doc::IsDebugMode()) {
            ORVI_DOC_LOG("HasUnsavedData - Fail to get last edited time from file(%s). errno = %d",
                         pageIds.c_str(), errno);
        } else {
            ORVI_DOC_LOG("HasUnsavedData - Fail to get last edited time from file. errno = %d",
                         errno);
        }
        ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
        return changed;
    }
    if (size < 1) {  // being rewritten: its backup holds the time
        const std::string backup = pageIds + ".bak";
        if (!ModifiedMicroseconds(backup, &size, &time)) {
            if (Doc::IsDebugMode()) {
                ORVI_DOC_LOG(
                    "HasUnsavedData - Fail to get last edited time from backup file(%s). "
                    "errno = %d",
                    backup.c_str(), errno);
            } else {
                ORVI_DOC_LOG(
                    "HasUnsavedData - Fail to get last edited time from backup file. "
                    "errno = %d",
                    errno);
            }
            ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
            return changed;
        }
    }
    *lastEditedTime = time;
    return changed;
} catch (const std::bad_alloc&) {
    return OutOfMemory();
}

bool NoteFile::RemoveNote(const String* filePath) try {
    if (!filePath) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "RemoveNote - filePath is invalid");
    if (!IsValid(filePath)) return false;
    Doc::NoteLock note;
    if (!LockNote(note, filePath, "RemoveNote")) return false;
    const int fd = note.Descriptor();

    long long newLength = 0;
    EndTag tag;
    if (ParseTag(tag, fd)) {
        if (!ArchiveStart(fd, &newLength)) return false;
    } else {
        if (!IsKolvFile(filePath)) return ORVI_FAIL(Doc::kFail, E_UNSUPPORTED_TYPE);
        const int start = FindEKTData(filePath);
        if (start < 0) return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
        newLength = start;
    }
    if (::ftruncate(fd, static_cast<off_t>(newLength)) != 0 || ::fsync(fd) != 0) {
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                         "RemoveNote - Fail to remove OrviData, errno = %d", errno);
    }
    return true;
} catch (const std::bad_alloc&) {
    return OutOfMemory();
}

bool NoteFile::GetSize(const String* filePath, int* width, int* height) try {
    if (!filePath) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "GetSize - filePath is invalid");
    EndTag tag;
    if (!tag.Parse2(filePath)) {
        ORVI_DOC_LOG("GetSize - Fail to parse end tag");
        return false;
    }
    if (width) *width = tag.width;
    if (height) {
        // Rounded up; a height that is no number or does not fit an int reads as 0.
        const double h = std::ceil(static_cast<double>(tag.height));
        *height = (h >= double(INT_MIN) && h <= double(INT_MAX)) ? static_cast<int>(h) : 0;
    }
    return true;
} catch (const std::bad_alloc&) {
    return OutOfMemory();
}

bool NoteFile::GetAppName(const String* filePath, String* name) try {
    if (!filePath) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "GetAppName - filePath is invalid");
    EndTag tag;
    if (tag.Parse2(filePath)) return !name || name->Set(&tag.appName);
    if (IsKolvFile(filePath)) return Kolv::GetAppName(filePath, name);
    ORVI_DOC_LOG("GetAppName - Unsupported type");
    return false;
} catch (const std::bad_alloc&) {
    return OutOfMemory();
}

bool NoteFile::GetAppVersion(const String* filePath, int* major, int* minor,
                             String* patchName) try {
    if (!filePath)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "GetAppVersion - filePath is invalid");
    EndTag tag;
    if (tag.Parse2(filePath)) {
        if (major) *major = tag.appMajorVersion;
        if (minor) *minor = tag.appMinorVersion;
        return !patchName || patchName->Set(&tag.appPatchName);
    }
    if (IsKolvFile(filePath)) return Kolv::GetAppVersion(filePath, major, minor, patchName);
    ORVI_DOC_LOG("GetAppVersion - Unsupported type");
    return false;
} catch (const std::bad_alloc&) {
    return OutOfMemory();
}

unsigned long NoteFile::GetFormatVersion(const String* filePath) try {
    if (!filePath) {
        ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "GetFormatVersion - filePath is invalid");
        return 0;
    }
    EndTag tag;
    if (tag.Parse2(filePath)) return tag.minFormatVersion;
    if (IsKolvFile(filePath)) return kKolvFormatVersion;
    ORVI_DOC_LOG("GetFormatVersion - Unsupported type");
    ORVI_FAIL(Doc::kFail, E_UNSUPPORTED_TYPE);
    return 0;
} catch (const std::bad_alloc&) {
    OutOfMemory();
    return 0;
}

}  // namespace Orvi
