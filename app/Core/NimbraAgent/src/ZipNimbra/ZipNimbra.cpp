#include "ZipNimbra/ZipNimbra.h"

#include <dirent.h>
#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <vector>

#include "ControlCore/ControlCoreListeners.h"
#include "orvi/UniqueFd.h"

namespace ZipNimbra {

namespace {

constexpr size_t kWorkBuffer = 16384;
constexpr uLong kFlagUtf8 = 0x800;  // general purpose bit 11: the name is UTF-8
constexpr const char* kEndTag = "end_tag.bin";
constexpr size_t kMinNameCharacters = 3;

using Fd = Orvi::UniqueFd;

bool IsValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        uint32_t point = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            point = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            point = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            point = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            point = point << 6 | (n & 0x3F);
        }
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (point < kMin[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Characters of a UTF-8 name (bytes that do not continue a sequence).
size_t CharacterCount(const std::string& name) {
    return static_cast<size_t>(std::count_if(name.begin(), name.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The local DOS date and time of a modification time; 1980-01-01 for earlier times.
uLong DosTime(time_t when) {
    struct tm local {};
    if (!localtime_r(&when, &local) || local.tm_year < 80)
        return (uLong{0} + 1) << 21 | (uLong{1} << 16);
    const uLong year = static_cast<uLong>(std::min(local.tm_year - 80, 127));
    return year << 25 | static_cast<uLong>(local.tm_mon + 1) << 21 |
           static_cast<uLong>(local.tm_mday) << 16 | static_cast<uLong>(local.tm_hour) << 11 |
           static_cast<uLong>(local.tm_min) << 5 | static_cast<uLong>(local.tm_sec / 2);
}

struct Walk {
    zipFile zip;
    std::vector<unsigned char>& buffer;

    void addFile(int dirFd, const std::string& name, const std::string& fullPath,
                 const std::string& entryName) {
        Fd file(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        struct stat info {};
        if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            std::printf("error in opening %s for reading\n", fullPath.c_str());
            return;
        }
        zip_fileinfo fileInfo{};
        fileInfo.dosDate = DosTime(info.st_mtime);
        const uLong flags = IsValidUtf8(entryName) ? kFlagUtf8 : 0;
        int err = zipOpenNewFileInZip4(zip, entryName.c_str(), &fileInfo, nullptr, 0, nullptr, 0,
                                       nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8,
                                       Z_DEFAULT_STRATEGY, nullptr, 0, 0, flags);
        if (err != ZIP_OK) {
            std::printf("error in opening %s in zipfile\n", fullPath.c_str());
            return;
        }
        for (;;) {
            const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                std::printf("error in reading %s\n", fullPath.c_str());
                break;
            }
            if (got == 0) break;
            if (zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(got)) != ZIP_OK) {
                std::printf("error in writing %s in the zipfile\n", fullPath.c_str());
                break;
            }
        }
        if (zipCloseFileInZip(zip) != ZIP_OK)
            std::printf("error in closing %s in the zipfile\n", fullPath.c_str());
    }

    // Adds the entries of the open folder; prefix is its entry-name prefix ("" or "a/b/").
    void addFolder(int dirFd, const std::string& path, const std::string& prefix) {
        DIR* dir = ::fdopendir(dirFd);
        if (!dir) {
            ::close(dirFd);
            return;
        }
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        const int fd = ::dirfd(dir);
        for (const std::string& name : names) {
            const std::string joined = path + "/" + name;
            struct stat info {};
            if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            const bool folder = S_ISDIR(info.st_mode);
            if (!folder && !S_ISREG(info.st_mode)) continue;  // links, pipes, devices, sockets
            if (name.size() > kMaxNameBytes || joined.size() > kMaxPathBytes) {
                std::printf(folder ? "error. Folder Name length(%zu) exceeded the length of the "
                                     "Max Length(%zu).\n"
                                   : "error. FileName length(%zu) exceeded the length of the Max "
                                     "Length(%zu).\n",
                            name.size(), kMaxNameBytes);
                continue;
            }
            if (folder) {
                const int child =
                    ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0) addFolder(child, joined, prefix + name + "/");
                continue;
            }
            if (CharacterCount(name) < kMinNameCharacters) continue;
            addFile(fd, name, joined, prefix + name);
        }
        ::closedir(dir);
    }
};

// Appends the folder's end tag after the archive, in pieces.
void AppendEndTag(const std::string& archivePath, const std::string& folder,
                  std::vector<unsigned char>& buffer) {
    Fd tag(
        ::open((folder + "/" + kEndTag).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (tag.get() < 0 || ::fstat(tag.get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    Fd out(::open(archivePath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (out.get() < 0) {
        std::printf("error in opening %s\n", archivePath.c_str());
        return;
    }
    for (;;) {
        const ssize_t got = ::read(tag.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        size_t done = 0;
        while (done < static_cast<size_t>(got)) {
            const ssize_t put =
                ::write(out.get(), buffer.data() + done, static_cast<size_t>(got) - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                std::printf("error in writing %s\n", archivePath.c_str());
                return;
            }
            done += static_cast<size_t>(put);
        }
    }
}

}  // namespace

int Zip(const std::string& archivePath, const std::string& folder,
        ControlCore::AddIgnoreWatcherListListener* listener) {
    std::vector<unsigned char> buffer;
    try {
        buffer.resize(kWorkBuffer);
    } catch (const std::bad_alloc&) {
        std::printf("Error allocating memory\n");
        return kNoMemory;
    }
    if (listener) listener->addSyncIgnorePath(archivePath);
    zipFile zip = zipOpen64(archivePath.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        std::printf("error opening %s\n", archivePath.c_str());
        return kCannotCreate;
    }
    std::printf("creating %s\n", archivePath.c_str());
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base.empty() || base.size() > kMaxPathBytes) {
        if (!base.empty())
            std::printf(
                "error File path length(%zu) exceeded the length of the Max "
                "Length(%zu).\n",
                base.size(), kMaxPathBytes);
        zipClose(zip, nullptr);
        return kBadFolder;
    }
    const int dirFd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) {
        zipClose(zip, nullptr);
        return kBadFolder;
    }
    Walk walk{zip, buffer};
    walk.addFolder(dirFd, base, "");
    if (zipClose(zip, nullptr) != ZIP_OK) std::printf("error in closing %s\n", archivePath.c_str());
    AppendEndTag(archivePath, base, buffer);
    std::fflush(stdout);
    return kOk;
}

}  // namespace ZipNimbra
