#include "_Zip/Unzip.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "_Common/Common.h"
#include "_Common/FaultPoint.h"
#include "_Common/LogText.h"
#include "_Common/ScratchFiles.h"
#include "_Zip/ZipLayer.h"
#include "orvi/Handle.h"
#include "orvi/IInputStream.h"
#include "orvi/String.h"
#include "orvi/ZipExtract.h"

namespace Orvi {

using Doc::IsDebugMode;
using Doc::LogPath;
using Doc::LogString;

namespace {

namespace fs = std::filesystem;

constexpr size_t kNameBufferSize = 256;
constexpr size_t kDataBufferSize = 8192;
// Entry lookup by name ignores the case of ASCII letters.
constexpr int kCaseInsensitive = 2;

// Creates a folder and its missing parents.
bool MakeDirectoryPath(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(fs::path(path), ec);
    if (ec && !fs::is_directory(fs::path(path))) {
        if (IsDebugMode())
            ORVI_DOC_LOG("couldn't create directory %s. errno = %d", path.c_str(), ec.value());
        return false;
    }
    return true;
}

// Sets the open file's modification time to a DOS date (high 16 bits) and time read as local
// time.
void SetExtractedFileTime(int fd, uint32_t dosTime) {
    struct tm t {};
    t.tm_year = int((dosTime >> 25) & 0x7F) + 80;
    t.tm_mon = int((dosTime >> 21) & 0x0F) - 1;
    t.tm_mday = int((dosTime >> 16) & 0x1F);
    t.tm_hour = int((dosTime >> 11) & 0x1F);
    t.tm_min = int((dosTime >> 5) & 0x3F);
    t.tm_sec = int(dosTime & 0x1F) * 2;
    t.tm_isdst = -1;
    const time_t when = std::mktime(&t);
    if (when == time_t(-1)) return;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    ::futimens(fd, times);
}

// The entry name as a relative path below the destination, or false when it would leave it:
// leading separators are dropped, "\" counts as a separator, and "." or ".." parts and drive
// letters are refused.
bool SafeRelativeName(const char* raw, std::string* out) {
    std::string name(raw);
    for (char& c : name)
        if (c == '\\') c = '/';
    size_t start = name.find_first_not_of('/');
    name = start == std::string::npos ? std::string() : name.substr(start);
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return false;
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t end = name.find('/', pos);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(pos, end - pos);
        if (part == "..") return false;
        pos = end + 1;
    }
    *out = name;
    return true;
}

// Under the rules for archives from outside (strict), a name starting at the root is refused
// rather than read below the destination, and so is an entry that stores a symbolic link (made
// on Unix, with the link file type in the high half of its external attributes).
constexpr unsigned kMadeOnUnix = 3;
constexpr uint32_t kUnixFileTypeMask = 0170000;
constexpr uint32_t kUnixLinkType = 0120000;

bool StrictlyRefused(const unz_file_info& info, const char* raw) {
    if (raw[0] == '/' || raw[0] == '\\') return true;
    const uint32_t type = (static_cast<uint32_t>(info.external_fa) >> 16) & kUnixFileTypeMask;
    return (info.version >> 8) == kMadeOnUnix && type == kUnixLinkType;
}

// Whether destination + "/" + name stays inside destination, for a name without ".." parts: it
// does unless something on its way below destination is a symbolic link (which could lead
// anywhere), or a folder on the way is no folder. Only the parts below destination are looked
// at, one lstat each; a part not made yet is no link.
bool IsInside(const std::string& destination, const std::string& name) {
    std::string path = destination;
    size_t pos = 0;
    for (;;) {
        const size_t slash = name.find('/', pos);
        const bool last = slash == std::string::npos;
        path += '/';
        path.append(name, pos, last ? std::string::npos : slash - pos);
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode) || (!last && !S_ISDIR(st.st_mode))) return false;
        } else if (errno != ENOENT) {
            return false;
        }
        if (last) return true;
        pos = slash + 1;
    }
}

// How entries reach their files. kBeside writes each beside its target under a scratch name
// and renames it into place once whole; kDirect writes under the entry's own name, for a folder
// this process has just made under a scratch name and renames into place whole (a kill leaves
// the whole folder to the sweep, never a short file under a name a later open reads).
enum class Placement { kBeside, kDirect };

// Opens the entry's file for writing: under its own name (created or emptied, links refused),
// or under a scratch name beside it (*scratch receives that name).
bool OpenEntryFile(const std::string& target, mode_t fileMode, Placement placement,
                   std::string* scratch, int* fd) {
    if (placement == Placement::kBeside)
        return Doc::CreateScratchFile(target, fileMode, scratch, fd);
    *fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, fileMode);
    return *fd >= 0;
}

// The names of the regular files at the top of a folder, read in one listing; false when the
// folder cannot be listed.
bool ListTopFiles(const std::string& folder, std::unordered_set<std::string>* names) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return false;
    while (const dirent* e = ::readdir(dir.get())) {
        bool regular = e->d_type == DT_REG;
        struct stat st;
        if (e->d_type == DT_UNKNOWN)
            regular = ::fstatat(::dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISREG(st.st_mode);
        if (regular) names->insert(e->d_name);
    }
    return true;
}

// topFiles, when given, names the regular files at the top of destDir (read before the walk), so
// that kept entries cost no look-up each.
// *damaged (when given) is set when the extraction failed on the entry's stored bytes (they do
// not decrypt, inflate or match their CRC) rather than on the folder.
int ExtractCurrentEntry(unzFile uf, const std::string& destDir, bool overwrite,
                        const char* password, const char* exemptFile, mode_t fileMode,
                        std::vector<std::string>* written, Placement placement,
                        const std::unordered_set<std::string>* topFiles = nullptr,
                        bool* damaged = nullptr, bool strict = false) {
    const auto fromData = [damaged](int code) {
        if (damaged && code != UNZ_ERRNO && code != UNZ_INTERNALERROR) *damaged = true;
        return code;
    };
    unz_file_info info;
    char rawName[kNameBufferSize];
    int err = unzGetCurrentFileInfo(uf, &info, rawName, sizeof rawName, nullptr, 0, nullptr, 0);
    if (err != UNZ_OK) {
        ORVI_DOC_LOG("error %d with zipfile in unzGetCurrentFileInfo\n", err);
        return err;
    }
    // The name must fit the buffer whole and hold no NUL; a cut name would be another file.
    if (info.size_filename >= sizeof rawName || std::strlen(rawName) != info.size_filename) {
        ORVI_DOC_LOG("entry name is invalid (%lu bytes)",
                     static_cast<unsigned long>(info.size_filename));
        return UNZ_BADZIPFILE;
    }
    std::string name;
    if ((strict && StrictlyRefused(info, rawName)) || !SafeRelativeName(rawName, &name)) {
        ORVI_DOC_LOG("entry name leaves the destination, refused: %s", LogPath(rawName));
        return UNZ_BADZIPFILE;
    }
    const size_t slash = name.find_last_of('/');
    const std::string bare = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::string target = destDir + "/" + name;
    // A regular file at the top of the destination that is kept as it is: nothing is written,
    // so neither the containment check nor the entry itself is needed.
    struct stat kept;
    if (!overwrite && !bare.empty() && slash == std::string::npos &&
        (topFiles ? topFiles->count(name) != 0
                  : ::lstat(target.c_str(), &kept) == 0 && S_ISREG(kept.st_mode)))
        return UNZ_OK;
    if (!IsInside(destDir, name)) {
        ORVI_DOC_LOG("entry name leaves the destination, refused: %s", LogPath(rawName));
        return UNZ_BADZIPFILE;
    }

    if (bare.empty()) {  // a folder entry
        if (IsDebugMode()) ORVI_DOC_LOG("creating directory: %s\n", rawName);
        if (!name.empty() && !MakeDirectoryPath(target)) return UNZ_ERRNO;
        return UNZ_OK;
    }

    std::vector<uint8_t> buffer;
    try {
        buffer.resize(kDataBufferSize);
    } catch (const std::bad_alloc&) {
        ORVI_DOC_LOG("Error allocating memory\n");
        return UNZ_INTERNALERROR;
    }

    const bool exempt = exemptFile && std::strcmp(exemptFile, name.c_str()) == 0;
    Doc::ZipEntryReader entry;
    err = entry.Open(uf, exempt ? nullptr : password);
    if (err != UNZ_OK) {
        ORVI_DOC_LOG("error %d with zipfile in unzOpenCurrentFilePassword\n", err);
        return fromData(err);
    }

    if (!overwrite && ::access(target.c_str(), F_OK) == 0) return UNZ_OK;  // kept as it is

    // Outside a fresh folder the entry is written under a scratch name beside its target and
    // renamed into place once whole: a process killed while extracting never leaves a short file
    // under the entry's name for a later open to take as the note's. fileMode is before the
    // umask. A link at the entry's place is refused, whether it leads in or out or nowhere.
    struct stat placeOf;
    if (::lstat(target.c_str(), &placeOf) == 0 && S_ISLNK(placeOf.st_mode)) {
        ORVI_DOC_LOG("entry's place is a link, refused: %s", LogPath(rawName));
        return UNZ_ERRNO;
    }
    std::string scratch;
    int fd = -1;
    bool made = OpenEntryFile(target, fileMode, placement, &scratch, &fd);
    // A missing folder (the destination itself too) is made, with its missing parents.
    if (!made && errno == ENOENT && MakeDirectoryPath(target.substr(0, target.find_last_of('/')))) {
        // The folders were made below the destination; check again now that they exist.
        if (IsInside(destDir, name))
            made = OpenEntryFile(target, fileMode, placement, &scratch, &fd);
    }
    if (!made) {
        if (IsDebugMode())
            ORVI_DOC_LOG("error opening file[%s]. errno = %d", target.c_str(), errno);
        else
            ORVI_DOC_LOG("error opening file. errno = %d", errno);
        return UNZ_ERRNO;
    }

    if (IsDebugMode()) ORVI_DOC_LOG(" extracting: %s\n", target.c_str());
    int result = Doc::PassFaultPoint("entry-opened") ? UNZ_OK : UNZ_ERRNO;
    while (result == UNZ_OK) {
        const int n = entry.Read(buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            ORVI_DOC_LOG("error %d with zipfile in unzReadCurrentFile\n", n);
            result = fromData(n);
            break;
        }
        if (n == 0) break;
        const uint8_t* p = buffer.data();
        size_t left = static_cast<size_t>(n);
        while (left > 0) {
            const ssize_t w = ::write(fd, p, left);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            p += w;
            left -= static_cast<size_t>(w);
        }
        if (left > 0) {
            ORVI_DOC_LOG("error in writing extracted file. errno = %d", errno);
            result = UNZ_ERRNO;
            break;
        }
    }
    if (result == UNZ_OK) SetExtractedFileTime(fd, static_cast<uint32_t>(info.dosDate));
    if (::close(fd) != 0 && result == UNZ_OK) result = UNZ_ERRNO;
    // The CRC is checked at the end of the entry, before its file takes the entry's name: bytes
    // that do not match it never stand in the folder as the entry's.
    const int closed = entry.Close();
    if (result == UNZ_OK && closed != UNZ_OK) {
        ORVI_DOC_LOG("error %d with zipfile in unzCloseCurrentFile\n", closed);
        result = fromData(closed);
    }
    bool placed = false;
    if (placement == Placement::kDirect) {
        // A failed entry fails the extraction, and the folder goes whole with it; a page entry
        // left out for its damage leaves no file under its name.
        placed = result == UNZ_OK;
        if (!placed) ::unlink(target.c_str());
    } else {
        if (result == UNZ_OK && !Doc::PlaceScratch(scratch, target, overwrite, &placed)) {
            ORVI_DOC_LOG("error in placing extracted file. errno = %d", errno);
            result = UNZ_ERRNO;
        }
        if (!placed) ::unlink(scratch.c_str());  // a kept target, or a failure
    }
    if (placed && written) {
        try {
            written->push_back(name);
        } catch (const std::bad_alloc&) {
            result = UNZ_INTERNALERROR;
        }
    }

    if (result == UNZ_OK && !Doc::PassFaultPoint("entry-extracted")) result = UNZ_ERRNO;
    return result;
}

// Refuses an archive before anything of it is written when its entries would take more disk
// than its bytes can hold: data shared by several entries (many names for one large entry), a
// declared size that the entry's data cannot produce (stored data is its own size; deflate
// reaches at most 1,032 times its input), or a total beyond the free space at the destination.
// Every entry's data lies at its own place in the archive, so what is written stays bounded by
// the archive's size.
constexpr uint64_t kDeflateMaxRatio = 1032;

struct DataRange {
    uint64_t start, end;
};

// The place of the current entry's data, and whether its declared size fits that data.
int CheckEntry(unzFile uf, const unz_file_info& info, DataRange* range) {
    int method = 0, level = 0;
    int err = unzOpenCurrentFile2(uf, &method, &level, 1);  // raw: nothing is read or inflated
    if (err != UNZ_OK) return err;
    const uint64_t start = unzGetCurrentFileZStreamPos64(uf);
    unzCloseCurrentFile(uf);
    const uint64_t compressed = info.compressed_size;
    const uint64_t declared = info.uncompressed_size;
    const uint64_t header = (info.flag & Doc::kFlagEncrypted) ? Doc::PkwareCipher::kHeaderSize : 0;
    bool fits = true;
    if (info.compression_method == 0)
        fits = compressed >= header && declared == compressed - header;
    else if (info.compression_method == Z_DEFLATED)
        fits = (declared + kDeflateMaxRatio - 1) / kDeflateMaxRatio <= compressed;
    if (!fits) {
        ORVI_DOC_LOG("archive refused: an entry declares %llu bytes from %llu bytes of data",
                     static_cast<unsigned long long>(declared),
                     static_cast<unsigned long long>(compressed));
        return UNZ_BADZIPFILE;
    }
    if (start > UINT64_MAX - compressed) return UNZ_BADZIPFILE;
    *range = {start, start + compressed};
    return UNZ_OK;
}

// The bytes that may still be written below folder (or its nearest existing parent).
uint64_t FreeSpace(std::string folder) {
    struct statvfs fs;
    while (::statvfs(folder.c_str(), &fs) != 0) {
        const size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos || folder.empty()) return UINT64_MAX;  // cannot tell
        folder = slash == 0 ? "/" : folder.substr(0, slash);
    }
    return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

int CheckTotal(uint64_t total, const std::string& destDir) {
    if (total <= FreeSpace(destDir)) return UNZ_OK;
    ORVI_DOC_LOG("archive refused: %llu bytes do not fit the free space",
                 static_cast<unsigned long long>(total));
    return UNZ_BADZIPFILE;
}

// Whether the entry named raw is a file at the top of the destination that an extraction keeps
// as it is (keptTop names the regular files there).
bool IsKeptTopFile(const char* raw, const std::unordered_set<std::string>* keptTop) {
    std::string name;
    return keptTop && SafeRelativeName(raw, &name) && !name.empty() &&
           name.find('/') == std::string::npos && keptTop->count(name) != 0;
}

// Checks every entry from the first and goes back to the first. Files an extraction keeps
// (keptTop, when given) are not written, so they are left out of the checks.
// With strict, the names are checked here too, so that a refused name fails the archive before
// anything of it is written.
int CheckArchive(unzFile uf, const std::string& destDir,
                 const std::unordered_set<std::string>* keptTop = nullptr, bool strict = false) {
    std::vector<DataRange> ranges;
    uint64_t total = 0;
    int err = unzGoToFirstFile(uf);
    while (err == UNZ_OK) {
        unz_file_info info;
        char raw[kNameBufferSize];
        err = unzGetCurrentFileInfo(uf, &info, raw, sizeof raw, nullptr, 0, nullptr, 0);
        const bool named =
            info.size_filename < sizeof raw && std::strlen(raw) == info.size_filename;
        if (err == UNZ_OK && named && IsKeptTopFile(raw, keptTop)) {
            err = unzGoToNextFile(uf);
            continue;
        }
        std::string name;
        if (err == UNZ_OK && strict &&
            (!named || StrictlyRefused(info, raw) || !SafeRelativeName(raw, &name))) {
            ORVI_DOC_LOG("archive refused: an entry name leaves the destination");
            return UNZ_BADZIPFILE;
        }
        DataRange range{};
        if (err == UNZ_OK) err = CheckEntry(uf, info, &range);
        if (err != UNZ_OK) return err;
        total = info.uncompressed_size > UINT64_MAX - total ? UINT64_MAX
                                                            : total + info.uncompressed_size;
        if (range.end > range.start) ranges.push_back(range);
        err = unzGoToNextFile(uf);
    }
    if (err != UNZ_END_OF_LIST_OF_FILE) return err;
    std::sort(ranges.begin(), ranges.end(),
              [](const DataRange& a, const DataRange& b) { return a.start < b.start; });
    for (size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].start < ranges[i - 1].end) {
            ORVI_DOC_LOG("archive refused: entries share their data");
            return UNZ_BADZIPFILE;
        }
    }
    err = CheckTotal(total, destDir);
    if (err != UNZ_OK) return err;
    return unzGoToFirstFile(uf);
}

// Whether the current entry is a page file at the top of the archive ("<name>.page"); its name
// into *name.
bool IsTopPageEntry(unzFile uf, std::string* name) {
    static constexpr char kSuffix[] = ".page";
    static constexpr size_t kSuffixLength = sizeof kSuffix - 1;
    unz_file_info info;
    char raw[kNameBufferSize];
    if (unzGetCurrentFileInfo(uf, &info, raw, sizeof raw, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.size_filename >= sizeof raw || std::strlen(raw) != info.size_filename)
        return false;
    const std::string entry(raw);
    if (entry.size() <= kSuffixLength || entry.find_first_of("/\\:") != std::string::npos ||
        entry.compare(entry.size() - kSuffixLength, kSuffixLength, kSuffix) != 0)
        return false;
    *name = entry;
    return true;
}

// Entries left out of an extraction, by name, with their places in the archive.
using DeferredEntries = std::map<std::string, unz64_file_pos>;

int ExtractAllEntries(unzFile uf, const std::string& destDir, bool overwrite, const char* password,
                      const char* exemptFile, mode_t fileMode = 0666,
                      std::vector<std::string>* written = nullptr,
                      Placement placement = Placement::kBeside, DeferredEntries* deferred = nullptr,
                      std::vector<std::string>* damagedPages = nullptr,
                      DeferredEntries* damagedPlaces = nullptr, bool strict = false) {
    unz_global_info global;
    int err = unzGetGlobalInfo(uf, &global);
    if (err != UNZ_OK) {
        ORVI_DOC_LOG("error %d with zipfile in unzGetGlobalInfo \n", err);
        return err;
    }
    // Over an existing folder most entries are kept: the folder is listed once.
    std::unordered_set<std::string> topFiles;
    bool listed = false;
    try {
        listed = !overwrite && ListTopFiles(destDir, &topFiles);
    } catch (const std::bad_alloc&) {
        topFiles.clear();
    }
    err = CheckArchive(uf, destDir, listed ? &topFiles : nullptr, strict);
    if (err != UNZ_OK) return err;
    for (uLong i = 0; i < global.number_entry; ++i) {
        std::string page;
        unz64_file_pos place{};
        // Over an existing folder only the page files it lacks are left out (one it holds is
        // kept as it is); over a new one every page file is.
        if (deferred && IsTopPageEntry(uf, &page) &&
            (listed ? topFiles.count(page) == 0 : overwrite) &&
            unzGetFilePos64(uf, &place) == UNZ_OK) {
            try {
                deferred->insert_or_assign(page, place);
            } catch (const std::bad_alloc&) {
                err = UNZ_INTERNALERROR;
            }
        } else {
            bool damaged = false;
            const bool placed = damagedPlaces && unzGetFilePos64(uf, &place) == UNZ_OK;
            err =
                ExtractCurrentEntry(uf, destDir, overwrite, password, exemptFile, fileMode, written,
                                    placement, listed ? &topFiles : nullptr, &damaged, strict);
            // A page file whose stored bytes are damaged costs that page only, as when it is
            // taken out later: nothing stands under its name, and the open keeps the page
            // listed as one that does not load.
            struct stat st;
            if (err != UNZ_OK && damaged && damagedPages && IsTopPageEntry(uf, &page) &&
                ::lstat((destDir + "/" + page).c_str(), &st) != 0 && errno == ENOENT) {
                ORVI_DOC_LOG("a damaged page file is left in the archive [%s]",
                             LogPath(page.c_str()));
                try {
                    damagedPages->push_back(page);
                    // Its header is read from the archive, as that of a page left there.
                    if (placed) damagedPlaces->insert_or_assign(page, place);
                    err = UNZ_OK;
                } catch (const std::bad_alloc&) {
                    err = UNZ_INTERNALERROR;
                }
            }
        }
        if (err != UNZ_OK) break;
        if (i + 1 < global.number_entry) {
            err = unzGoToNextFile(uf);
            if (err != UNZ_OK) {
                ORVI_DOC_LOG("error %d with zipfile in unzGoToNextFile\n", err);
                break;
            }
        }
    }
    return err;
}

int ExtractOneEntry(unzFile uf, const std::string& destDir, const std::string& entryName,
                    bool overwrite, const char* password) {
    if (unzLocateFile(uf, entryName.c_str(), kCaseInsensitive) != UNZ_OK) {
        if (IsDebugMode()) ORVI_DOC_LOG("file %s not found in the zipfile\n", entryName.c_str());
        return 2;
    }
    unz_file_info info;
    int err = unzGetCurrentFileInfo(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    DataRange range{};
    if (err == UNZ_OK) err = CheckEntry(uf, info, &range);
    if (err == UNZ_OK) err = CheckTotal(info.uncompressed_size, destDir);
    if (err != UNZ_OK) return err;
    return ExtractCurrentEntry(uf, destDir, overwrite, password, nullptr, 0666, nullptr,
                               Placement::kBeside);
}

// The extraction result as the last error: a wrong password, or any other failure.
bool Report(int result) {
    if (result == UNZ_OK) return true;
    if (result == Doc::kZipBadPassword) return ORVI_FAIL(Doc::kFail, E_INVALID_PASSWORD);
    return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
}

void DumpUnzipFailure(const char* operation, const String* zipPath) {
    ORVI_DOC_LOG("%s - Cannot unzip \"%s\" file", operation, LogString(zipPath));
    std::string path;
    FILE* f = ToUtf8(zipPath, path) == 0 ? std::fopen(path.c_str(), "rb") : nullptr;
    if (!f) {
        ORVI_DOC_LOG("  @ File not exist \"%s\"", LogString(zipPath));
        return;
    }
    ORVI_DOC_LOG("  @ File exist : binary is ...");
    unsigned char b[128];
    const size_t n = std::fread(b, 1, sizeof b, f);
    std::fclose(f);
    auto ch = [](unsigned char c) { return (c >= 0x20 && c < 0x7F) ? char(c) : '.'; };
    for (size_t p = 0; p + 16 < n; p += 8) {
        ORVI_DOC_LOG("  @ %02x %02x %02x %02x   %02x %02x %02x %02x : %c%c%c%c %c%c%c%c", b[p],
                     b[p + 1], b[p + 2], b[p + 3], b[p + 4], b[p + 5], b[p + 6], b[p + 7], ch(b[p]),
                     ch(b[p + 1]), ch(b[p + 2]), ch(b[p + 3]), ch(b[p + 4]), ch(b[p + 5]),
                     ch(b[p + 6]), ch(b[p + 7]));
    }
}

unzFile UnzipOpenPath(const std::string& path) {
    return Doc::UnzOpenFile(path.c_str());
}

// Closes an archive handle when it goes out of scope.
struct ArchiveCloser {
    unzFile uf;
    ~ArchiveCloser() {
        if (uf) {
            unzCloseCurrentFile(uf);
            unzClose(uf);
        }
    }
};

}  // namespace

class UnzipImpl {
public:
    unzFile archive = nullptr;
    // The page entries Unzip1 left out, and those it found damaged, while the archive stays
    // open for them.
    DeferredEntries deferred;
    DeferredEntries damaged;

    ~UnzipImpl() {
        if (archive) {
            unzCloseCurrentFile(archive);
            unzClose(archive);
        }
    }
};

Unzip::Unzip() = default;
Unzip::~Unzip() = default;

bool Unzip::Construct(IInputStream* stream, const char* probeEntry, const char* password) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail)) return false;
    if (OpenAndCheck(stream, probeEntry, password)) return true;
    m_impl.reset();  // a failed check leaves the object unconstructed
    return false;
}

bool Unzip::OpenAndCheck(IInputStream* stream, const char* probeEntry, const char* password) {
    if (!stream) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Construct - (stream == NULL)");
    m_impl->archive = Doc::UnzOpenStream(stream);
    if (!m_impl->archive) {
        ORVI_DOC_LOG("Construct - Cannot open stream");
        return false;  // the layer has set the code
    }
    unzFile uf = m_impl->archive;
    if (!probeEntry || unzLocateFile(uf, probeEntry, kCaseInsensitive) != UNZ_OK) {
        if (IsDebugMode())
            ORVI_DOC_LOG("Construct - file %s not found in the zipfile\n", LogPath(probeEntry));
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    }
    unz_file_info info;
    int err = unzGetCurrentFileInfo(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (err != UNZ_OK) {
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                         "Construct - error %d with zipfile in unzGetCurrentFileInfo\n", err);
    }
    const bool encrypted = (info.flag & Doc::kFlagEncrypted) != 0;
    if (encrypted && !password) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_PASSWORD,
                         "Construct - ((file_info.flag & 0x01) != 0 && password == NULL)");
    }
    if (!encrypted && password) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_PASSWORD,
                         "Construct - ((file_info.flag & 0x01) == 0 && password != NULL)");
    }
    {
        Doc::ZipEntryReader probe;
        err = probe.Open(uf, password);
        if (err == UNZ_OK && encrypted) {
            // One check byte lets one wrong password in 256 through; reading the (small) probe
            // entry to its end settles it.
            std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kDataBufferSize]);
            int n = UNZ_INTERNALERROR;
            while (buffer && (n = probe.Read(buffer.get(), kDataBufferSize)) > 0) {
            }
            err = n < 0 ? n : probe.Close();
        } else if (err == UNZ_OK) {
            const int closed = probe.Close();
            if (closed != UNZ_OK)
                ORVI_DOC_LOG("Construct - error %d with zipfile in unzCloseCurrentFile\n", closed);
        }
        if (err == Doc::kZipBadPassword) return ORVI_FAIL(Doc::kFail, E_INVALID_PASSWORD);
        if (err != UNZ_OK) return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    }
    if (unzGoToFirstFile(uf) != UNZ_OK) {
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                         "Construct - Fail to go to the first file");
    }
    return true;
}

bool Unzip::Unzip1(const String* destDir, const char* password, bool overwrite,
                   const String* exemptFile, std::vector<std::string>* written, bool freshFolder,
                   std::vector<std::string>* deferredPages,
                   std::vector<std::string>* damagedPages) {
    ORVI_BODY_OR(false, Doc::kFail);
    std::string dest, exempt;
    if (!destDir || destDir->IsEmpty())
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Unzip1 - dest directory is invalid.");
    if (ToUtf8(destDir, dest) != 0) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    const bool haveExempt = exemptFile && !exemptFile->IsEmpty();
    if (haveExempt && ToUtf8(exemptFile, exempt) != 0)
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    if (!m_impl->archive) return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);  // already extracted
    ORVI_DOC_LOG("Unzip to [%s]. flagOverwrite = %d", LogString(destDir), overwrite ? 1 : 0);
    m_impl->deferred.clear();
    m_impl->damaged.clear();
    std::vector<std::string> damaged;
    const int result = ExtractAllEntries(
        m_impl->archive, dest, overwrite, password, haveExempt ? exempt.c_str() : nullptr, 0666,
        written, freshFolder ? Placement::kDirect : Placement::kBeside,
        deferredPages ? &m_impl->deferred : nullptr, damagedPages ? damagedPages : &damaged,
        damagedPages ? &m_impl->damaged : nullptr);
    unzCloseCurrentFile(m_impl->archive);
    if (result == UNZ_OK && (deferredPages || !m_impl->damaged.empty())) {
        try {
            if (deferredPages)
                for (const auto& entry : m_impl->deferred) deferredPages->push_back(entry.first);
        } catch (const std::bad_alloc&) {
            return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        }
        return true;
    }
    m_impl->deferred.clear();
    m_impl->damaged.clear();
    unzClose(m_impl->archive);
    m_impl->archive = nullptr;
    return Report(result);
}

bool Unzip::ExtractEntry(const String* destDir, const std::string& name, const char* password,
                         std::vector<std::string>* written, bool* damaged) {
    ORVI_BODY_OR(false, Doc::kFail);
    std::string dest;
    if (!destDir || destDir->IsEmpty()) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    if (ToUtf8(destDir, dest) != 0) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    const auto it = m_impl->deferred.find(name);
    if (!m_impl->archive || it == m_impl->deferred.end())
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "ExtractEntry - no such entry left");
    unz64_file_pos place = it->second;
    int err = unzGoToFilePos64(m_impl->archive, &place);
    if (err == UNZ_OK)
        err = ExtractCurrentEntry(m_impl->archive, dest, false, password, nullptr, 0666, written,
                                  Placement::kBeside, nullptr, damaged);
    unzCloseCurrentFile(m_impl->archive);
    return Report(err);
}

bool Unzip::OpenEntry(const std::string& name, const char* password, Doc::ZipEntryReader* reader,
                      uint64_t* size) {
    ORVI_BODY_OR(false, Doc::kFail);
    const auto left = m_impl->deferred.find(name);
    const auto damaged = m_impl->damaged.find(name);
    const bool found = left != m_impl->deferred.end() || damaged != m_impl->damaged.end();
    if (!reader || !size || !m_impl->archive || !found)
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "OpenEntry - no such entry left");
    unz64_file_pos place = left != m_impl->deferred.end() ? left->second : damaged->second;
    unz_file_info info;
    int err = unzGoToFilePos64(m_impl->archive, &place);
    if (err == UNZ_OK)
        err = unzGetCurrentFileInfo(m_impl->archive, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (err == UNZ_OK) err = reader->Open(m_impl->archive, password);
    if (err != UNZ_OK) return Report(err);
    *size = info.uncompressed_size;
    return true;
}

bool Unzip::Unzip2(const String* zipPath, const String* destDir, const char* password,
                   bool overwrite, const String* exemptFile) {
    std::string path, dest, exempt;
    if (!zipPath || zipPath->IsEmpty())
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Unzip2 - (zipfilename == NULL)");
    if (!destDir || destDir->IsEmpty())
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Unzip2 - destDir is invalid");
    const bool haveExempt = exemptFile && !exemptFile->IsEmpty();
    if (ToUtf8(zipPath, path) != 0 || ToUtf8(destDir, dest) != 0 ||
        (haveExempt && ToUtf8(exemptFile, exempt) != 0))
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    ArchiveCloser archive{UnzipOpenPath(path)};
    if (!archive.uf) {
        DumpUnzipFailure("Unzip2", zipPath);
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    }
    ORVI_DOC_LOG("file [%s] opened", LogString(zipPath));
    return Report(ExtractAllEntries(archive.uf, dest, overwrite, password,
                                    haveExempt ? exempt.c_str() : nullptr));
}

bool Unzip::UnzipPrivate(int descriptor, const String* destDir, const char* password,
                         const String* exemptFile) {
    std::string dest, exempt;
    if (descriptor < 0) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    if (!destDir || destDir->IsEmpty())
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Unzip2 - destDir is invalid");
    const bool haveExempt = exemptFile && !exemptFile->IsEmpty();
    if (ToUtf8(destDir, dest) != 0 || (haveExempt && ToUtf8(exemptFile, exempt) != 0))
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    ArchiveCloser archive{Doc::UnzOpenDescriptor(descriptor)};
    if (!archive.uf) {
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "Unzip2 - Cannot unzip the note");
    }
    return Report(ExtractAllEntries(archive.uf, dest, true, password,
                                    haveExempt ? exempt.c_str() : nullptr, 0600));
}

bool Unzip::Unzip3(const String* zipPath, const String* destDir, const String* entryName,
                   const char* password, bool overwrite) {
    std::string path, dest, name;
    if (!zipPath || zipPath->IsEmpty())
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Unzip3 - zipfilename is invalid.");
    if (!destDir || destDir->IsEmpty())
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Unzip3 - destDir is invalid.");
    if (!entryName || entryName->IsEmpty())
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Unzip3 - fileName is invalid.");
    if (ToUtf8(zipPath, path) != 0 || ToUtf8(destDir, dest) != 0 || ToUtf8(entryName, name) != 0)
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    ArchiveCloser archive{UnzipOpenPath(path)};
    if (!archive.uf) {
        DumpUnzipFailure("Unzip3", zipPath);
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    }
    ORVI_DOC_LOG("%s opened\n", LogString(zipPath));
    return Report(ExtractOneEntry(archive.uf, dest, name, overwrite, password));
}

bool Unzip::Unzip4(IInputStream* stream, const String* destDir, const String* entryName,
                   const char* password, bool overwrite) {
    std::string dest, name;
    if (!stream) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Unzip4 - stream is invalid.");
    if (!destDir || destDir->IsEmpty())
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Unzip4 - destDir is invalid.");
    if (!entryName || entryName->IsEmpty())
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Unzip4 - fileName is invalid.");
    if (ToUtf8(destDir, dest) != 0 || ToUtf8(entryName, name) != 0)
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    ArchiveCloser archive{Doc::UnzOpenStream(stream)};
    if (!archive.uf) {
        ORVI_DOC_LOG("Cannot open stream");
        return false;  // the layer's code stands
    }
    return Report(ExtractOneEntry(archive.uf, dest, name, overwrite, password));
}

namespace {

// Whether the file is an archive of no entries: its end record alone, which minizip cannot open
// (it takes an end record at offset 0 for none found).
bool IsEmptyArchive(const char* path) {
    static constexpr unsigned char kEndSignature[] = {'P', 'K', 5, 6};
    static constexpr size_t kEndRecordSize = 22;
    static constexpr size_t kCommentLengthAt = 20;
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path, "rb"), std::fclose);
    if (!f) return false;
    unsigned char end[kEndRecordSize + 1];
    const size_t n = std::fread(end, 1, sizeof end, f.get());
    if (n < kEndRecordSize || std::memcmp(end, kEndSignature, sizeof kEndSignature) != 0)
        return false;
    for (size_t i = sizeof kEndSignature; i < kCommentLengthAt; ++i)
        if (end[i] != 0) return false;  // disk numbers, entry counts, central folder size and place
    const size_t comment = end[kCommentLengthAt] | (size_t(end[kCommentLengthAt + 1]) << 8);
    struct stat st;
    return ::fstat(::fileno(f.get()), &st) == 0 && S_ISREG(st.st_mode) &&
           uint64_t(st.st_size) == kEndRecordSize + comment;
}

}  // namespace

int ExtractZipArchive(const char* zipPath, const char* destDir, const char* password) {
    if (!zipPath || !*zipPath) return kZipArchiveNotOpened;
    if (!destDir || !*destDir) return UNZ_PARAMERROR;
    ArchiveCloser archive{UnzipOpenPath(zipPath)};
    if (!archive.uf) {
        if (IsEmptyArchive(zipPath)) return UNZ_OK;
        ORVI_DOC_LOG("Cannot open %s", LogPath(zipPath));
        return kZipArchiveNotOpened;
    }
    return ExtractAllEntries(archive.uf, destDir, true, password, nullptr, 0666, nullptr,
                             Placement::kBeside, nullptr, nullptr, nullptr, true);
}

bool Unzip::IsFileLock(const String* zipPath, const char* entryName) {
    std::string path;
    if (!zipPath || zipPath->IsEmpty() || ToUtf8(zipPath, path) != 0)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "IsFileLock : zip file path is invalid.");
    if (!entryName)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "IsFileLock : file name is invalid.");
    ArchiveCloser archive{UnzipOpenPath(path)};
    if (!archive.uf) {
        DumpUnzipFailure("IsFileLock", zipPath);
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    }
    unz_file_info info;
    if (unzLocateFile(archive.uf, entryName, kCaseInsensitive) != UNZ_OK ||
        unzGetCurrentFileInfo(archive.uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    return (info.flag & Doc::kFlagEncrypted) != 0;
}

}  // namespace Orvi
