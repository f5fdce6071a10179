#include "ZbkExtract/ZbkExtract.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <new>
#include <string_view>
#include <vector>

#include "ZbkTagScanner/ZbkTagScanner.h"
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

// The parts without which a package is no notebook (the package reader's mandatory parts); a
// part is met by an entry whose name contains its path.
constexpr const char* kMandatoryParts[] = {"kavel/kavel.xml", "kavel/_rels/kavel.xml.rels",
                                           "kavel/font.xml", "kavel/settings.xml",
                                           "kavel/styles.xml"};

// Whether the entry is an XML part the reader scans (which holds at most
// ZbkTagScanner::kMaxPartBytes).
bool IsXmlPart(const std::string& name) {
    return name.ends_with(".xml") || name.ends_with(".rels");
}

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
        if (IsXmlPart(name) && declared > ZbkTagScanner::kMaxPartBytes) {
            ORVI_LOG(0, "", "notebook package refused: a part declares %llu bytes",
                     static_cast<unsigned long long>(declared));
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
    if (total > kZbkMaxPackageBytes) {
        ORVI_LOG(0, "", "notebook package refused: %llu bytes, more than a note may hold",
                 static_cast<unsigned long long>(total));
        return UNZ_BADZIPFILE;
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

// Writes all of data to fd; false when a write fails.
bool WriteAll(int fd, const unsigned char* p, size_t left) {
    while (left > 0) {
        const ssize_t w = ::write(fd, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        left -= static_cast<size_t>(w);
    }
    return true;
}

// The traditional PKWARE cipher of zip entries (the system's minizip may be built without it).
class ZipCipher {
public:
    explicit ZipCipher(const char* password) {
        for (const char* p = password; *p; ++p) Update(static_cast<unsigned char>(*p));
    }
    unsigned char Decrypt(unsigned char c) {
        const uint32_t t = (keys_[2] & 0xFFFF) | 2;
        const unsigned char plain = c ^ static_cast<unsigned char>(((t * (t ^ 1)) >> 8) & 0xFF);
        Update(plain);
        return plain;
    }

private:
    static uint32_t Crc(uint32_t crc, unsigned char b) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        return crc;
    }
    void Update(unsigned char c) {
        keys_[0] = Crc(keys_[0], c);
        keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
        keys_[2] = Crc(keys_[2], static_cast<unsigned char>(keys_[1] >> 24));
    }
    uint32_t keys_[3] = {305419896u, 591751049u, 878082192u};
};

// Decrypts, inflates and writes an encrypted entry through its raw bytes; the CRC and the size
// are checked at its end. A wrong password fails on the cipher header's check byte.
int CopyEncrypted(unzFile uf, const unz_file_info64& info, const char* password, int fd,
                  unsigned char* buffer) {
    if (!password) return UNZ_PARAMERROR;
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        return UNZ_BADZIPFILE;
    int method = 0, level = 0;
    int err = unzOpenCurrentFile2(uf, &method, &level, 1);
    if (err != UNZ_OK) return err;
    ZipCipher cipher(password);
    unsigned char header[kEncryptionHeader];
    int result = UNZ_OK;
    if (unzReadCurrentFile(uf, header, sizeof header) != static_cast<int>(sizeof header)) {
        result = UNZ_BADZIPFILE;
    } else {
        for (unsigned char& c : header) c = cipher.Decrypt(c);
        // With a data descriptor the check byte is the high byte of the DOS time.
        const unsigned check = (info.flag & 8) ? (info.dosDate >> 8) & 0xFF : info.crc >> 24;
        if (header[kEncryptionHeader - 1] != check) result = UNZ_BADZIPFILE;
    }
    z_stream z{};
    const bool deflated = info.compression_method == Z_DEFLATED;
    if (result == UNZ_OK && deflated && inflateInit2(&z, -MAX_WBITS) != Z_OK)
        result = UNZ_INTERNALERROR;
    unsigned char out[kTransferSize];
    uLong crc = crc32(0, nullptr, 0);
    uint64_t written = 0;
    bool ended = !deflated;
    while (result == UNZ_OK) {
        const int n = unzReadCurrentFile(uf, buffer, kTransferSize);
        if (n < 0) {
            result = n;
            break;
        }
        if (n == 0) break;
        for (int i = 0; i < n; ++i) buffer[i] = cipher.Decrypt(buffer[i]);
        const auto emit = [&](const unsigned char* p, size_t size) {
            written += size;
            if (written > info.uncompressed_size) return UNZ_BADZIPFILE;
            crc = crc32(crc, p, static_cast<uInt>(size));
            return WriteAll(fd, p, size) ? UNZ_OK : kZbkWriteFailed;
        };
        if (!deflated) {
            result = emit(buffer, static_cast<size_t>(n));
            continue;
        }
        z.next_in = buffer;
        z.avail_in = static_cast<uInt>(n);
        while (result == UNZ_OK && !ended) {
            z.next_out = out;
            z.avail_out = sizeof out;
            const int zr = inflate(&z, Z_NO_FLUSH);
            if (zr == Z_STREAM_END) {
                ended = true;
            } else if (zr != Z_OK && zr != Z_BUF_ERROR) {  // Z_BUF_ERROR: it needs more input
                result = UNZ_BADZIPFILE;
                break;
            }
            const size_t got = sizeof out - z.avail_out;
            if (got > 0) result = emit(out, got);
            if (zr == Z_BUF_ERROR) break;
            if (z.avail_in == 0 && z.avail_out != 0) break;  // all of this block is inflated
        }
    }
    if (deflated) inflateEnd(&z);
    unzCloseCurrentFile(uf);
    if (result != UNZ_OK) return result;
    if (!ended || written != info.uncompressed_size || crc != info.crc) return UNZ_CRCERROR;
    return UNZ_OK;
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
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kTransferSize]);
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
            const bool encrypted = (info.flag & 1) != 0;
            // The password goes to encrypted entries only: minizip refuses one for any entry
            // when it is built without the cipher.
            if (!encrypted) {
                err = unzOpenCurrentFile(uf);
                if (err != UNZ_OK) return err;
            } else if (!password) {
                return UNZ_PARAMERROR;
            }
            const std::string target = folder + name;
            // Never written through a link: the file itself and each folder level are checked.
            int fd = -1;
            if (MakeFolders(folder, name))
                fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                            0600);
            if (fd < 0) {
                // A file that cannot be made is left out; that is not an error.
                if (!encrypted) unzCloseCurrentFile(uf);
            } else if (encrypted) {
                int result = CopyEncrypted(uf, info, password, fd, buffer.get());
                if (::close(fd) != 0 && result == UNZ_OK) result = kZbkWriteFailed;
                if (result != UNZ_OK) return result;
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
                    if (!WriteAll(fd, buffer.get(), static_cast<size_t>(n))) {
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

int extractZbkNotebook(const std::string& zipPath, const std::string& folder,
                       const char* password) {
    unzFile uf = unzOpen64(zipPath.c_str());
    if (!uf) return UNZ_ERRNO;
    bool met[std::size(kMandatoryParts)] = {};
    unz_global_info64 global;
    int err = unzGetGlobalInfo64(uf, &global);
    if (err == UNZ_OK && global.number_entry > kZbkMaxEntries) err = UNZ_BADZIPFILE;
    if (err == UNZ_OK) err = unzGoToFirstFile(uf);
    while (err == UNZ_OK) {
        unz_file_info64 info;
        char raw[kNameBufferSize];
        err = EntryInfo(uf, &info, raw);
        if (err != UNZ_OK) break;
        const std::string_view name(raw);
        for (size_t i = 0; i < std::size(kMandatoryParts); ++i)
            met[i] = met[i] || name.find(kMandatoryParts[i]) != std::string_view::npos;
        err = unzGoToNextFile(uf);
    }
    int result = err == UNZ_END_OF_LIST_OF_FILE ? UNZ_OK : err;
    for (size_t i = 0; result == UNZ_OK && i < std::size(kMandatoryParts); ++i) {
        if (met[i]) continue;
        ORVI_LOG(0, "", "notebook package refused: not a notebook (no %s)", kMandatoryParts[i]);
        result = kZbkNotANotebook;
    }
    if (result == UNZ_OK) result = extractZbkArchive(uf, folder, password);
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
