#include "ZbkExtract/ZbkExtract.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "orvi/Log.h"

namespace ZbkConvert {

namespace {

namespace fs = std::filesystem;

constexpr size_t kNameBufferSize = 256;
constexpr size_t kTransferSize = 8192;
// Deflate gives at most 1,032 bytes from one byte of its stream.
constexpr uint64_t kDeflateMaxRatio = 1032;
constexpr uint64_t kEncryptionHeader = 12;
constexpr unsigned kUnixMadeBy = 3;

// The entry's name as a path below the folder, or false when it would leave it: "\" counts as
// a separator, leading separators are dropped, and ".." parts and drive letters are refused.
bool SafeRelativeName(const char* raw, std::string* out) {
    std::string name(raw);
    for (char& c : name)
        if (c == '\\') c = '/';
    const size_t start = name.find_first_not_of('/');
    if (start != 0 && !name.empty()) return false;  // an absolute name
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return false;
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t end = name.find('/', pos);
        if (end == std::string::npos) end = name.size();
        if (name.compare(pos, end - pos, "..") == 0 && end - pos == 2) return false;
        pos = end + 1;
    }
    *out = name;
    return true;
}

// Reads the current entry's information and its whole name; false for a name that does not fit
// or holds a NUL.
int EntryInfo(unzFile uf, unz_file_info64* info, char (&raw)[kNameBufferSize]) {
    const int err = unzGetCurrentFileInfo64(uf, info, raw, sizeof raw, nullptr, 0, nullptr, 0);
    if (err != UNZ_OK) return err;
    if (info->size_filename >= sizeof raw || std::strlen(raw) != info->size_filename)
        return UNZ_BADZIPFILE;
    return UNZ_OK;
}

bool IsLinkEntry(const unz_file_info64& info) {
    const unsigned mode = static_cast<unsigned>(info.external_fa >> 16);
    return (info.version >> 8) == kUnixMadeBy && (mode & S_IFMT) == S_IFLNK;
}

uint64_t FreeSpace(std::string folder) {
    struct statvfs st;
    while (::statvfs(folder.c_str(), &st) != 0) {
        const size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos || folder.empty()) return UINT64_MAX;
        folder = slash == 0 ? "/" : folder.substr(0, slash);
    }
    return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

struct DataRange {
    uint64_t start, end;
};

// Every entry is checked before anything is written; then back to the first entry.
int CheckArchive(unzFile uf, const std::string& folder) {
    std::vector<DataRange> ranges;
    uint64_t total = 0;
    int err = unzGoToFirstFile(uf);
    while (err == UNZ_OK) {
        unz_file_info64 info;
        char raw[kNameBufferSize];
        err = EntryInfo(uf, &info, raw);
        if (err != UNZ_OK) return err;
        std::string name;
        if (!SafeRelativeName(raw, &name) || IsLinkEntry(info)) {
            ORVI_LOG(0, "", "notebook package refused: an entry leaves its folder or is a link");
            return UNZ_BADZIPFILE;
        }
        int method = 0, level = 0;
        err = unzOpenCurrentFile2(uf, &method, &level, 1);  // raw: nothing is inflated
        if (err != UNZ_OK) return err;
        const uint64_t start = static_cast<uint64_t>(unzGetCurrentFileZStreamPos64(uf));
        unzCloseCurrentFile(uf);
        const uint64_t compressed = info.compressed_size;
        const uint64_t declared = info.uncompressed_size;
        const uint64_t header = (info.flag & 1) ? kEncryptionHeader : 0;
        bool fits = true;
        if (info.compression_method == 0)
            fits = compressed >= header && declared == compressed - header;
        else if (info.compression_method == Z_DEFLATED)
            fits = declared / kDeflateMaxRatio <= compressed;
        else
            fits = false;  // nothing else can be read
        if (!fits || start > UINT64_MAX - compressed) {
            ORVI_LOG(0, "", "notebook package refused: an entry declares %llu bytes from %llu",
                     static_cast<unsigned long long>(declared),
                     static_cast<unsigned long long>(compressed));
            return UNZ_BADZIPFILE;
        }
        if (compressed > 0) ranges.push_back({start, start + compressed});
        total = declared > UINT64_MAX - total ? UINT64_MAX : total + declared;
        err = unzGoToNextFile(uf);
    }
    if (err != UNZ_END_OF_LIST_OF_FILE) return err;
    std::sort(ranges.begin(), ranges.end(),
              [](const DataRange& a, const DataRange& b) { return a.start < b.start; });
    for (size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].start < ranges[i - 1].end) {
            ORVI_LOG(0, "", "notebook package refused: entries share their data");
            return UNZ_BADZIPFILE;
        }
    }
    if (total > FreeSpace(folder)) {
        ORVI_LOG(0, "", "notebook package refused: %llu bytes do not fit the free space",
                 static_cast<unsigned long long>(total));
        return UNZ_BADZIPFILE;
    }
    return unzGoToFirstFile(uf);
}

// Makes the folders of name below root, level by level; a level that exists must be a real
// folder (never a link). False when one cannot be made.
bool MakeFolders(const std::string& root, const std::string& name) {
    size_t pos = 0;
    while ((pos = name.find('/', pos)) != std::string::npos) {
        if (pos > 0) {
            const std::string level = root + name.substr(0, pos);
            if (::mkdir(level.c_str(), 0700) != 0) {
                struct stat st;
                if (errno != EEXIST || ::lstat(level.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                    return false;
            }
        }
        ++pos;
    }
    return true;
}

}  // namespace

std::string makeZbkExtractionFolder(const std::string& cacheRoot) {
    std::error_code ec;
    fs::create_directories(fs::path(cacheRoot), ec);
    std::string pattern = cacheRoot;
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += "zbk-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) return std::string();  // mkdtemp makes it 0700
    return std::string(buffer.data()) + "/";
}

int extractZbkArchive(void* zip, const std::string& folder, const char* password) {
    unzFile uf = static_cast<unzFile>(zip);
    unz_global_info64 global;
    int err = unzGetGlobalInfo64(uf, &global);
    if (err != UNZ_OK) return err;
    if (global.number_entry == 0) return kZbkExtractOk;
    if (global.number_entry > kZbkMaxEntries) {
        ORVI_LOG(0, "", "notebook package refused: %llu entries",
                 static_cast<unsigned long long>(global.number_entry));
        return UNZ_BADZIPFILE;
    }
    err = CheckArchive(uf, folder);
    if (err != UNZ_OK) return err;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kTransferSize]);
    if (!buffer) return kZbkNoBuffer;
    while (true) {
        unz_file_info64 info;
        char raw[kNameBufferSize];
        err = EntryInfo(uf, &info, raw);
        if (err != UNZ_OK) return err;
        std::string name;
        if (!SafeRelativeName(raw, &name)) return UNZ_BADZIPFILE;
        const size_t slash = name.find_last_of('/');
        const bool isFolder = name.empty() || slash == name.size() - 1;
        if (isFolder) {
            if (!name.empty()) MakeFolders(folder, name);
        } else {
            err = unzOpenCurrentFilePassword(uf, password);
            if (err != UNZ_OK) return err;
            const std::string target = folder + name;
            // Never written through a link: the file itself and each folder level are checked.
            int fd = -1;
            if (MakeFolders(folder, name))
                fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                            0600);
            if (fd < 0) {
                // A file that cannot be made is left out; that is not an error.
                unzCloseCurrentFile(uf);
            } else {
                int result = UNZ_OK;
                uint64_t written = 0;
                while (true) {
                    const int n = unzReadCurrentFile(uf, buffer.get(), kTransferSize);
                    if (n < 0) {
                        result = n;
                        break;
                    }
                    if (n == 0) break;
                    written += static_cast<uint64_t>(n);
                    if (written > info.uncompressed_size) {
                        result = UNZ_BADZIPFILE;  // more than the archive declared
                        break;
                    }
                    const char* p = buffer.get();
                    size_t left = static_cast<size_t>(n);
                    while (left > 0) {
                        const ssize_t w = ::write(fd, p, left);
                        if (w < 0 && errno == EINTR) continue;
                        if (w <= 0) break;
                        p += w;
                        left -= static_cast<size_t>(w);
                    }
                    if (left > 0) {
                        result = kZbkWriteFailed;
                        break;
                    }
                }
                if (::close(fd) != 0 && result == UNZ_OK) result = kZbkWriteFailed;
                const int closed = unzCloseCurrentFile(uf);
                if (result != UNZ_OK) return result;
                if (closed != UNZ_OK) return closed;
            }
        }
        err = unzGoToNextFile(uf);
        if (err == UNZ_END_OF_LIST_OF_FILE) return kZbkExtractOk;
        if (err != UNZ_OK) return err;
    }
}

int extractZbkFile(const std::string& zipPath, const std::string& folder, const char* password) {
    unzFile uf = unzOpen64(zipPath.c_str());
    if (!uf) return UNZ_ERRNO;
    const int result = extractZbkArchive(uf, folder, password);
    unzClose(uf);
    return result;
}

void removeFolderTree(const std::string& folder) {
    std::string path = folder;
    // Without its trailing separators, so that a link in its place is removed, not followed.
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty() || path == "/") return;
    std::error_code ec;
    fs::remove_all(fs::path(path), ec);  // links below are removed, never followed
}

}  // namespace ZbkConvert
