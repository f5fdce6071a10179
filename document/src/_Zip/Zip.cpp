#include "_Zip/Zip.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "_Common/Common.h"
#include "_Common/LateRelease.h"
#include "_Common/LogText.h"
#include "_Zip/ZipLayer.h"
#include "_Zip/ZipSplice.h"
#include "orvi/FileOutputStream.h"
#include "orvi/Handle.h"
#include "orvi/IOutputStream.h"
#include "orvi/String.h"

namespace Orvi {

using Doc::LogPath;
using Doc::LogString;

namespace {

constexpr size_t kBufferSize = 16384;

struct ZipEntry {
    std::unique_ptr<String> path;
    bool compress = false;
    bool unchanged = false;  // may be copied from the source archive
    bool copied = false;     // the last packing copied it from there
    int storedIn = -1;       // copied as stored from the archive open here, never packed
};

// The log texts of the file and stream forms of one entry.
struct EntryTexts {
    const char* handle;
    const char* root;
    const char* name;
    const char* reading;
    const char* writing;
    const char* closing;
};

constexpr EntryTexts kFileTexts{"ZipFile - zf is invalid",
                                "ZipFile - input root path is invalid",
                                "ZipFile - file name is invalid",
                                "error in reading %s.",
                                "error in writing %s in the zipfile.",
                                "error in closing %s in the zipfile\n"};
constexpr EntryTexts kStreamTexts{
    "Stream_ZipFile - zf is invalid",        "Stream_ZipFile - input root path is invalid",
    "Stream_ZipFile - file name is invalid", "error in reading %s\n",
    "error in writing %s in the zipfile",    "error in closing %s in the zipfile"};

// The file's last-write time as local DOS date (high 16 bits) and time (low 16 bits).
uint32_t GetFileDosTime(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return 0;
    struct tm t;
    if (!::localtime_r(&st.st_mtime, &t)) return 0;
    int year = t.tm_year + 1900;
    if (year < 1980) return (0u << 25) | (1u << 21) | (1u << 16);  // 1980-01-01, the first DOS day
    if (year > 2107) year = 2107;
    return uint32_t(year - 1980) << 25 | uint32_t(t.tm_mon + 1) << 21 | uint32_t(t.tm_mday) << 16 |
           uint32_t(t.tm_hour) << 11 | uint32_t(t.tm_min) << 5 | uint32_t(t.tm_sec / 2);
}

// CRC-32 of the file's bytes; 0 on success, -1 when it cannot be opened or read to its end (crc
// then holds the CRC of what was read).
int GetFileCrc(const std::string& path, std::vector<uint8_t>& buffer, uint32_t* crc) {
    *crc = 0;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "getFileCrc - Fail to open file(%s)",
                  LogPath(path.c_str()));
        return -1;
    }
    uLong value = crc32(0, nullptr, 0);
    int result = 0;
    for (;;) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        if (n > 0) value = crc32(value, buffer.data(), static_cast<uInt>(n));
        if (n < buffer.size()) {
            if (!std::feof(f)) {
                ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "error in reading (%s)",
                          LogPath(path.c_str()));
                result = -1;
            }
            break;
        }
    }
    std::fclose(f);
    *crc = static_cast<uint32_t>(value);
    ORVI_DOC_LOG("file %s crc %lu", LogPath(path.c_str()), static_cast<unsigned long>(*crc));
    return result;
}

// One entry: root + "/" + name, written under name.
bool ZipOneFile(zipFile zf, const std::string& root, const std::string& name, const char* password,
                bool compress, const EntryTexts& texts) {
    if (!zf) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "%s", texts.handle);
    if (name.empty()) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "%s", texts.name);
    const std::string full = root + "/" + name;

    std::vector<uint8_t> buffer;
    try {
        buffer.resize(kBufferSize);
    } catch (const std::bad_alloc&) {
        ORVI_DOC_LOG("Error allocating memory\n");
        return false;
    }
    const uint32_t dosTime = GetFileDosTime(full);
    uint32_t crc = 0;
    if (password) GetFileCrc(full, buffer, &crc);  // a failure shows again in the copy below

    Doc::ZipEntryWriter entry;
    if (entry.Open(zf, name.c_str(), dosTime, compress, password, crc) != ZIP_OK) {
        ORVI_DOC_LOG("error in opening %s in zipfile", LogPath(name.c_str()));
        return false;
    }
    FILE* f = std::fopen(full.c_str(), "rb");
    if (!f) {
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "error in opening %s for reading",
                         LogPath(full.c_str()));
    }
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        if (n < buffer.size() && !std::feof(f)) {
            ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, texts.reading, LogPath(full.c_str()));
            ok = false;
            break;
        }
        if (n > 0 && entry.Write(buffer.data(), static_cast<unsigned>(n)) < 0) {
            ORVI_DOC_LOG(texts.writing, LogPath(name.c_str()));
            ok = false;
            break;
        }
        if (n < buffer.size()) break;
    }
    std::fclose(f);
    // A failed entry stays open; closing the archive ends it with what was written.
    if (ok && entry.Close() != ZIP_OK) {
        ORVI_DOC_LOG(texts.closing, LogPath(name.c_str()));
        ok = false;
    }
    return ok;
}

bool ZipDirectory(zipFile zf, const std::string& root, const std::string* subPath,
                  const char* password, const std::string* exemptFile) {
    if (!zf)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "ZipDirectory - input root path is invalid");
    const std::string folder = subPath ? root + "/" + *subPath : root;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN);
    std::vector<std::string> names;
    while (struct dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        const std::string relative = subPath ? *subPath + "/" + name : name;
        struct stat st;
        if (::stat((folder + "/" + name).c_str(), &st) != 0) continue;  // a dangling link
        bool ok;
        if (S_ISDIR(st.st_mode)) {
            ok = ZipDirectory(zf, root, &relative, password, exemptFile);
        } else if (S_ISREG(st.st_mode)) {
            const bool exempt = exemptFile && *exemptFile == relative;
            ok = ZipOneFile(zf, root, relative, exempt ? nullptr : password,
                            !IsAlreadyCompressedFile(name.c_str()), kFileTexts);
        } else {
            continue;
        }
        if (!ok) return false;
    }
    return true;
}

// Runs pack over an open zip writer; when it throws (running out of memory), the writer is closed
// before the exception goes on, so no handle is left behind.
template <class Pack>
bool PackClosingOnThrow(zipFile zf, Pack&& pack) {
    try {
        return pack();
    } catch (...) {
        zipClose(zf, nullptr);
        throw;
    }
}

zipFile ZipOpenPath(const String* path) {
    std::string p;
    if (!path || path->IsEmpty() || ToUtf8(path, p) != 0) {
        ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "__ZipOpen : output file path is invalid.");
        return nullptr;
    }
    return Doc::ZipOpenFile(p.c_str());
}

}  // namespace

// The source archive of unchanged entries, open for the time of one packing.
class SourceArchive {
public:
    explicit SourceArchive(const std::string& path) {
        if (!path.empty()) m_uf = Doc::UnzOpenFile(path.c_str());
        if (!path.empty() && !m_uf)
            ORVI_DOC_LOG("source archive %s cannot be read; its entries are packed anew",
                         LogPath(path.c_str()));
    }
    ~SourceArchive() {
        if (m_uf) unzClose(m_uf);
    }
    SourceArchive(const SourceArchive&) = delete;
    SourceArchive& operator=(const SourceArchive&) = delete;

    // Positions on the entry when it can be copied with the given encryption.
    bool Find(const std::string& name, bool encrypted) {
        if (!m_uf) return false;
        if (!m_indexed) Index();
        auto it = m_positions.find(name);
        if (it == m_positions.end()) return false;
        unz_file_pos pos = it->second;
        return unzGoToFilePos(m_uf, &pos) == UNZ_OK && Doc::CanCopyRawEntry(m_uf, encrypted);
    }
    unzFile Handle() const { return m_uf; }

private:
    // One walk of the central directory instead of a search per entry. A name listed twice
    // keeps its first entry; an archive that cannot be walked copies nothing.
    void Index() {
        m_indexed = true;
        try {
            char name[1025];
            for (int err = unzGoToFirstFile(m_uf); err == UNZ_OK; err = unzGoToNextFile(m_uf)) {
                unz_file_info info;
                unz_file_pos pos;
                if (unzGetCurrentFileInfo(m_uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                        UNZ_OK ||
                    info.size_filename >= sizeof name || unzGetFilePos(m_uf, &pos) != UNZ_OK)
                    continue;
                m_positions.emplace(std::string(name, info.size_filename), pos);
            }
        } catch (const std::bad_alloc&) {
            m_positions.clear();
        }
    }

    unzFile m_uf = nullptr;
    bool m_indexed = false;
    std::map<std::string, unz_file_pos> m_positions;
};

class ZipImpl {
public:
    std::string root;
    std::string sourceArchive;
    // The start of the output already being copied from the source archive (or null).
    Doc::HeadCopy* head = nullptr;
    std::vector<ZipEntry> entries;
    int copied = 0;

    bool Pack(zipFile zf, const String* password, const String* exemptFile,
              const EntryTexts& texts) {
        copied = 0;
        std::string pw;
        const bool havePassword = password && !password->IsEmpty();
        if (havePassword && ToUtf8(password, pw) != 0)
            return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        const bool anyUnchanged = std::any_of(entries.begin(), entries.end(),
                                              [](const ZipEntry& e) { return e.unchanged; });
        SourceArchive source(anyUnchanged ? sourceArchive : std::string());
        for (ZipEntry& e : entries) e.copied = false;
        for (ZipEntry& e : entries) {
            std::string name;
            if (ToUtf8(e.path.get(), name) != 0) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
            if (e.storedIn >= 0) {
                // Only a splice copies it: packed in order, it has no file to be packed from.
                ORVI_DOC_LOG("an entry kept as stored is left out [%s]", LogPath(name.c_str()));
                continue;
            }
            const bool exempt = exemptFile && exemptFile->CompareTo(e.path.get()) == 0;
            const bool encrypt = havePassword && !exempt;
            if (e.unchanged && source.Find(name, encrypt)) {
                const int err = Doc::CopyRawEntry(source.Handle(), zf);
                if (err != ZIP_OK) {
                    return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                                     "error in copying %s into the zipfile (%d)",
                                     LogPath(name.c_str()), err);
                }
                ++copied;
                e.copied = true;
                continue;
            }
            const bool deflate = e.compress && !IsAlreadyCompressedFile(name.c_str());
            if (!ZipOneFile(zf, root, name, encrypt ? pw.c_str() : nullptr, deflate, texts))
                return false;
        }
        return true;
    }

    // Whether some entry is to be copied as stored: from the source archive, or from an archive
    // of its own.
    bool MaySplice() const {
        return std::any_of(entries.begin(), entries.end(), [&](const ZipEntry& e) {
            return e.storedIn >= 0 || (e.unchanged && !sourceArchive.empty());
        });
    }

    // Whether a stored entry of the source archive can stand for the file as this packing would
    // write it: the same encryption, a method readers know, and for an encrypted entry a check
    // byte taken from the CRC (flag 0x8 takes it from the time, which is not the copy's).
    static bool Copyable(const Doc::StoredEntry& e, bool encrypt) {
        const bool encrypted = (e.flag & Doc::kFlagEncrypted) != 0;
        if (encrypted != encrypt) return false;
        if (encrypted && (e.flag & Doc::kFlagDataDescriptor)) return false;
        return e.method == 0 || e.method == Z_DEFLATED;
    }

    // Where a spliced archive goes: a new file at path, or else stream from where it stands.
    // The scratch archive of the packed entries goes into the folder of scratchBeside.
    struct SpliceOutput {
        std::string path;
        IOutputStream* stream = nullptr;
        std::string scratchBeside;
    };

    // Writes the archive with the unchanged entries copied from the source archive as they are
    // stored (local header, data, descriptor) and the central directory rebuilt; the other
    // entries are packed into a scratch archive first and copied from there. A stream over a
    // regular file gets kernel copies at its position and is left at the archive's end.
    // *handled is false when the source archive cannot serve (then nothing was written and the
    // caller packs everything).
    bool Splice(const SpliceOutput& output, const String* password, const String* exemptFile,
                bool* handled) {
        *handled = false;
        copied = 0;
        for (ZipEntry& e : entries) e.copied = false;
        // The source archive, and the archives of entries kept as stored, each read once.
        struct Listing {
            std::vector<Doc::StoredEntry> stored;
            uint64_t limit = 0;
            std::map<std::string, const Doc::StoredEntry*> byName;
            bool Read(int fd) {
                if (!Doc::ReadStoredEntries(fd, &stored, &limit)) return false;
                for (const Doc::StoredEntry& e : stored) byName.emplace(e.name, &e);
                return true;
            }
        };
        Descriptor sourceFd(
            sourceArchive.empty() ? -1 : ::open(sourceArchive.c_str(), O_RDONLY | O_CLOEXEC));
        int source = sourceFd.fd;
        Listing sourceListing;
        if (source >= 0 && !sourceListing.Read(source)) {
            // Entries kept as stored elsewhere are still copied from there.
            ORVI_DOC_LOG("source archive %s cannot be read; its entries are packed anew",
                         LogPath(sourceArchive.c_str()));
            sourceListing = Listing();
            source = -1;
        }
        std::map<int, Listing> elsewhere;
        for (const ZipEntry& e : entries)
            if (e.storedIn >= 0 && elsewhere.count(e.storedIn) == 0 &&
                !elsewhere[e.storedIn].Read(e.storedIn))
                elsewhere[e.storedIn].byName.clear();

        std::string pw;
        const bool havePassword = password && !password->IsEmpty();
        if (havePassword && ToUtf8(password, pw) != 0)
            return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        // Where each entry comes from: the source archive (with its length) or the scratch.
        struct Plan {
            std::string name;
            const Doc::StoredEntry* from = nullptr;
            int in = -1;  // the archive from holds
            uint64_t length = 0;
            bool encrypt = false;
            bool leftOut = false;  // kept as stored but not to be found there
        };
        std::vector<Plan> plan(entries.size());
        size_t fromSource = 0, leftOut = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            const ZipEntry& e = entries[i];
            Plan& p = plan[i];
            if (ToUtf8(e.path.get(), p.name) != 0) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
            const bool exempt = exemptFile && exemptFile->CompareTo(e.path.get()) == 0;
            p.encrypt = havePassword && !exempt;
            const bool kept = e.storedIn >= 0;
            if (!e.unchanged && !kept) continue;
            p.in = kept ? e.storedIn : source;
            const Listing& listing = kept ? elsewhere[e.storedIn] : sourceListing;
            auto it = listing.byName.find(p.name);
            if (p.in >= 0 && it != listing.byName.end() && Copyable(*it->second, p.encrypt) &&
                Doc::StoredEntryLength(p.in, *it->second, listing.limit, &p.length)) {
                p.from = it->second;
                ++fromSource;
            } else if (kept) {
                ORVI_DOC_LOG("an entry kept as stored is left out [%s]", LogPath(p.name.c_str()));
                p.leftOut = true;
                ++leftOut;
            }
        }
        if (fromSource == 0) return false;
        // A stream's archive starts where the stream stands: its offsets count from there.
        uint64_t base = 0;
        int streamFile = -1;
        if (output.path.empty()) {
            const int at = output.stream ? output.stream->Tell() : -1;
            if (at < 0) return false;
            base = static_cast<uint64_t>(at);
            streamFile = WritableRegularFile(output.stream);
            // A stream over an archive copied from would overwrite what is being copied.
            struct stat in, out;
            for (const Plan& p : plan)
                if (p.from && streamFile >= 0 && ::fstat(p.in, &in) == 0 &&
                    ::fstat(streamFile, &out) == 0 && in.st_dev == out.st_dev &&
                    in.st_ino == out.st_ino)
                    return false;
        }
        *handled = true;

        Descriptor outFd(-1);
        const std::string& target = output.path.empty() ? output.scratchBeside : output.path;
        // A head copy counts only when it reads this very source file and writes this output.
        const bool withHead = !output.path.empty() && head && head->Started() &&
                              SameFile(source, head->Source()) &&
                              IsFileAt(output.path, head->Output());
        if (head && !withHead) head->Stop(0);
        if (withHead) {
            outFd = Descriptor(::fcntl(head->Output(), F_DUPFD_CLOEXEC, 0));
        } else if (!output.path.empty()) {
            outFd = Descriptor(
                ::open(output.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        }
        if (!output.path.empty()) {
            if (outFd.fd < 0) {
                const int err = errno;
                return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                                 "Zip1 - error opening %s, errorNo : %d", LogPath(target.c_str()),
                                 err);
            }
            ORVI_DOC_LOG("creating %s", LogPath(target.c_str()));
            // The blocks of the copied entries are taken at once, not page by page as they are
            // copied (the file's size is left to the writes; no file system must allow it).
            uint64_t carriedBytes = 0;
            for (const Plan& p : plan) carriedBytes += p.from ? p.length : 0;
            ::fallocate(outFd.fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(carriedBytes));
        }

        // The new entries, packed as ever, into a scratch file without a name beside the target.
        std::vector<Doc::StoredEntry> packed;
        uint64_t packedLimit = 0;
        Descriptor scratch(-1);
        if (fromSource + leftOut < entries.size()) {
            scratch = Descriptor(OpenScratch(target));
            if (scratch.fd < 0)
                return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                                 "Zip1 - error opening a scratch file beside %s, errorNo : %d",
                                 LogPath(target.c_str()), errno);
            zipFile zf = Doc::ZipOpenDescriptor(scratch.fd);
            if (!zf)
                return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                                 "Zip1 - error opening %s, errorNo : %d", LogPath(target.c_str()),
                                 errno);
            const bool ok = PackClosingOnThrow(zf, [&] {
                bool packed = true;
                for (size_t i = 0; i < entries.size() && packed; ++i) {
                    if (plan[i].from || entries[i].storedIn >= 0) continue;
                    const bool deflate =
                        entries[i].compress && !IsAlreadyCompressedFile(plan[i].name.c_str());
                    packed =
                        ZipOneFile(zf, root, plan[i].name, plan[i].encrypt ? pw.c_str() : nullptr,
                                   deflate, kFileTexts);
                }
                return packed;
            });
            if (zipClose(zf, nullptr) != ZIP_OK)
                return ORVI_FAIL(Doc::kFail, E_UNKNOWN, "Zip1 - error in closing the zip file.");
            if (!ok) return false;
            if (!Doc::ReadStoredEntries(scratch.fd, &packed, &packedLimit) ||
                packed.size() != entries.size() - fromSource - leftOut)
                return ORVI_FAIL(Doc::kFail, E_INVALID_DATA,
                                 "Zip1 - the packed entries do not read back");
        }

        Doc::ArchiveSplicer splicer = outFd.fd >= 0     ? Doc::ArchiveSplicer(outFd.fd)
                                      : streamFile >= 0 ? Doc::ArchiveSplicer(streamFile, base)
                                                        : Doc::ArchiveSplicer(output.stream, base);
        if (withHead) {
            // The entries that lie in the new archive where they lay in the source.
            uint64_t same = 0;
            for (const Plan& p : plan) {
                if (!p.from || p.in != source || p.from->localOffset != same) break;
                same += p.length;
            }
            splicer.SetCopiedHead(source, head->Stop(same));
        }
        size_t next = 0;
        for (const Plan& p : plan) {
            bool ok;
            if (p.leftOut) continue;
            if (p.from) {
                ok = splicer.Append(p.in, *p.from, p.length);
            } else {
                const Doc::StoredEntry& e = packed[next++];
                uint64_t length = 0;
                ok = e.name == p.name &&
                     Doc::StoredEntryLength(scratch.fd, e, packedLimit, &length) &&
                     splicer.Append(scratch.fd, e, length);
            }
            if (!ok) {
                const int err = errno;
                return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                                 "error in copying %s into the zipfile (%d)",
                                 LogPath(p.name.c_str()), err);
            }
        }
        bool finished = splicer.Finish();
        // What the head copy wrote past the archive's end goes.
        if (finished && withHead && head->Written() > splicer.End() &&
            ::ftruncate(outFd.fd, static_cast<off_t>(splicer.End())) != 0)
            finished = false;
        if (outFd.fd >= 0 && ::close(outFd.Release()) != 0) finished = false;
        // The kernel copies wrote at offsets: the stream goes on after the archive.
        if (finished && streamFile >= 0 &&
            (splicer.End() > INT32_MAX ||
             !output.stream->Seek(static_cast<int>(splicer.End()), SEEK_SET)))
            finished = false;
        if (!finished)
            return ORVI_FAIL(Doc::kFail, E_UNKNOWN, "Zip1 - error in closing the zip file.");
        // The scratch file's blocks are freed at its close: off this thread within a save.
        Doc::CloseLater(scratch.Release());
        copied = static_cast<int>(fromSource);
        for (size_t i = 0; i < entries.size(); ++i) entries[i].copied = plan[i].from != nullptr;
        return true;
    }

    // Whether the files open at a and b are one file, unchanged in between (the same size and
    // times).
    static bool SameFile(int a, int b) {
        struct stat x, y;
        return a >= 0 && b >= 0 && ::fstat(a, &x) == 0 && ::fstat(b, &y) == 0 &&
               x.st_dev == y.st_dev && x.st_ino == y.st_ino && x.st_size == y.st_size &&
               x.st_mtim.tv_sec == y.st_mtim.tv_sec && x.st_mtim.tv_nsec == y.st_mtim.tv_nsec &&
               x.st_ctim.tv_sec == y.st_ctim.tv_sec && x.st_ctim.tv_nsec == y.st_ctim.tv_nsec;
    }

    // Whether the file open at fd is the one at path.
    static bool IsFileAt(const std::string& path, int fd) {
        struct stat x, y;
        return fd >= 0 && ::stat(path.c_str(), &x) == 0 && ::fstat(fd, &y) == 0 &&
               x.st_dev == y.st_dev && x.st_ino == y.st_ino;
    }

    // The descriptor under a file stream that takes writes at any offset (a regular file not
    // opened for appending), or -1: other streams are written in order.
    static int WritableRegularFile(IOutputStream* stream) {
        auto* file = dynamic_cast<FileOutputStream*>(stream);
        if (!file) return -1;
        const int fd = file->GetFileDescriptor();
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
        const int flags = ::fcntl(fd, F_GETFL);
        return flags >= 0 && !(flags & O_APPEND) ? fd : -1;
    }

private:
    // A file descriptor closed when it goes.
    struct Descriptor {
        explicit Descriptor(int f) : fd(f) {}
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(Descriptor&& o) noexcept {
            std::swap(fd, o.fd);
            return *this;
        }
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
        int Release() { return std::exchange(fd, -1); }
        int fd;
    };

    // A scratch file in target's folder that no kill can leave behind: without a name where the
    // file system allows it, else named only for the moment of its creation.
    static int OpenScratch(const std::string& target) {
        const size_t slash = target.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : target.substr(0, slash);
        int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        std::string name = folder + "/.zip-scratch-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(name.c_str());
        return fd;
    }
};

bool IsAlreadyCompressedFile(const char* path) {
    if (!path) return false;
    const char* dot = std::strrchr(path, '.');
    const char* ext = dot ? dot + 1 : path;
    const size_t length = std::strlen(ext);
    if (length < 3 || length > 4) return false;
    char lower[5] = {};
    for (size_t i = 0; i < length; ++i)
        lower[i] = (ext[i] >= 'A' && ext[i] <= 'Z') ? char(ext[i] - 'A' + 'a') : ext[i];
    static const char* const kinds[] = {"amr", "avi", "gif", "jpeg", "jpg", "m4a", "mp3",
                                        "mp4", "png", "kvi", "kvx",  "zip", "tovr"};
    for (const char* kind : kinds)
        if (std::strcmp(lower, kind) == 0) return true;
    return false;
}

Zip::Zip() = default;
Zip::~Zip() = default;

bool Zip::Construct(const String* inputRootPath) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail)) return false;
    if (!inputRootPath) {
        m_impl.reset();
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Construct - (inputRootPath == NULL)");
    }
    if (!inputRootPath->IsEmpty() && ToUtf8(inputRootPath, m_impl->root) != 0) {
        m_impl.reset();
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    return true;
}

bool Zip::Add(const String* filePath, bool compress) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!filePath) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Add - (filePath == NULL)");
    ZipEntry entry;
    entry.path.reset(new (std::nothrow) String);
    if (!entry.path || !entry.path->Construct(filePath))
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    entry.compress = compress;
    try {
        m_impl->entries.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    return true;
}

bool Zip::AddUnchanged(const String* filePath, bool compress) {
    if (!Add(filePath, compress)) return false;
    m_impl->entries.back().unchanged = true;
    return true;
}

bool Zip::SetSourceArchive(const String* archivePath) {
    ORVI_BODY_OR(false, Doc::kFail);
    std::string path;
    if (archivePath && !archivePath->IsEmpty() && ToUtf8(archivePath, path) != 0)
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    m_impl->sourceArchive.swap(path);
    return true;
}

bool Zip::MarkUnchanged(const std::function<bool(const std::string& name)>& unchanged) {
    ORVI_BODY_OR(false, Doc::kFail);
    for (ZipEntry& e : m_impl->entries) {
        std::string name;
        if (ToUtf8(e.path.get(), name) != 0) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        e.unchanged = unchanged(name);
    }
    return true;
}

bool Zip::KeepStored(const std::string& name, int archive) {
    ORVI_BODY_OR(false, Doc::kFail);
    for (ZipEntry& e : m_impl->entries) {
        std::string entry;
        if (ToUtf8(e.path.get(), entry) != 0) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        if (entry == name) e.storedIn = archive;
    }
    return true;
}

bool Zip::SetHeadCopy(Doc::HeadCopy* head) {
    ORVI_BODY_OR(false, Doc::kFail);
    m_impl->head = head;
    return true;
}

bool Zip::GetEntryNames(std::vector<std::string>* out) const {
    if (!m_impl || !out) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    out->clear();
    for (const ZipEntry& e : m_impl->entries) {
        std::string name;
        if (ToUtf8(e.path.get(), name) != 0) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        out->push_back(std::move(name));
    }
    return true;
}

int Zip::GetCopiedCount() const {
    return m_impl ? m_impl->copied : 0;
}

bool Zip::GetPackedEntryNames(std::vector<std::string>* out) const {
    if (!m_impl || !out) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    out->clear();
    for (const ZipEntry& e : m_impl->entries) {
        if (e.copied) continue;
        std::string name;
        if (ToUtf8(e.path.get(), name) != 0) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        out->push_back(std::move(name));
    }
    return true;
}

bool Zip::Delete(const String* filePath) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!filePath) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Delete - (filePath == NULL)");
    auto& entries = m_impl->entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->path->CompareTo(filePath) == 0) {
            entries.erase(it);
            break;
        }
    }
    return true;
}

bool Zip::DeleteAll() {
    ORVI_BODY_OR(false, Doc::kFail);
    m_impl->entries.clear();
    return true;
}

bool Zip::ZipStream(IOutputStream* stream, const String* password, const String* exemptFile) {
    if (!m_impl || m_impl->entries.empty()) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    if (stream && m_impl->MaySplice()) {
        bool handled = false;
        ZipImpl::SpliceOutput output;
        output.stream = stream;
        output.scratchBeside = m_impl->root + "/.scratch";  // the working folder takes it
        const bool spliced = m_impl->Splice(output, password, exemptFile, &handled);
        if (handled) return spliced;
    }
    zipFile zf = Doc::ZipOpenStream(stream);
    if (!zf) return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "stream can not opened!");
    const bool ok = PackClosingOnThrow(
        zf, [&] { return m_impl->Pack(zf, password, exemptFile, kStreamTexts); });
    if (zipClose(zf, nullptr) != ZIP_OK)
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "error in closing the zip file.");
    return ok;
}

bool Zip::Zip1(const String* outputPath, const String* password, const String* exemptFile) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!outputPath || outputPath->IsEmpty()) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                         "Zip1 - ((outputPath == NULL) || (outputPath->IsEmpty() == true))");
    }
    if (m_impl->entries.empty()) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    // The file being written is no longer the archive it was: nothing can be copied from it.
    std::string target;
    if (ToUtf8(outputPath, target) != 0) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    if (target == m_impl->sourceArchive) m_impl->sourceArchive.clear();
    if (m_impl->MaySplice()) {
        bool handled = false;
        ZipImpl::SpliceOutput output;
        output.path = target;
        const bool spliced = m_impl->Splice(output, password, exemptFile, &handled);
        if (handled) return spliced;
    }
    if (m_impl->head) m_impl->head->Stop(0);  // its bytes are written over from the start
    zipFile zf = ZipOpenPath(outputPath);
    if (!zf) {
        const int err = errno;
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "Zip1 - error opening %s, errorNo : %d",
                         LogString(outputPath), err);
    }
    ORVI_DOC_LOG("creating %s", LogString(outputPath));
    const bool ok =
        PackClosingOnThrow(zf, [&] { return m_impl->Pack(zf, password, exemptFile, kFileTexts); });
    if (zipClose(zf, nullptr) != ZIP_OK)
        return ORVI_FAIL(Doc::kFail, E_UNKNOWN, "Zip1 - error in closing the zip file.");
    return ok;
}

bool Zip::Zip2(const String* inputPath, const String* outputPath, const char* password,
               const String* exemptFile) {
    std::string input;
    if (!inputPath || inputPath->IsEmpty() || ToUtf8(inputPath, input) != 0)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Zip2 - input path is invalid.");
    if (!outputPath || outputPath->IsEmpty())
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Zip2 - output file name is invalid.");
    std::string exempt;
    const bool haveExempt = exemptFile && !exemptFile->IsEmpty() && ToUtf8(exemptFile, exempt) == 0;

    zipFile zf = ZipOpenPath(outputPath);
    if (!zf)
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "Zip2 - error opening %s",
                         LogString(outputPath));
    ORVI_DOC_LOG("creating %s", LogString(outputPath));

    const bool ok = PackClosingOnThrow(zf, [&] {
        struct stat st;
        if (::stat(input.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return ZipDirectory(zf, input, nullptr, password, haveExempt ? &exempt : nullptr);
        // One file: the root is the part before the last separator, the entry its file name.
        const size_t cut = input.find_last_of("/\\");
        if (cut == std::string::npos || cut < 1) return false;
        return ZipOneFile(zf, input.substr(0, cut), input.substr(cut + 1), password, true,
                          kFileTexts);
    });
    if (zipClose(zf, nullptr) != ZIP_OK)
        return ORVI_FAIL(Doc::kFail, E_UNKNOWN, "Zip2 - error in closing %s",
                         LogString(outputPath));
    return ok;
}

}  // namespace Orvi
