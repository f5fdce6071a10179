/*
 * Keeps a note's media files in one folder, storing each distinct content once under a small
 * numeric id and counting its holders. Binding a file computes its CRC-32, compares bytes with the
 * contents that share it, and then either raises a count or brings the file in under a name built
 * from its extension and a free id. Save writes the ids, names, CRCs and counts to a table that
 * Load reads back, and can also pack the table and the files in use into an archive. Release only
 * lowers a count; the file stays until RemoveUnusedFiles deletes it. The bound object works on
 * maps in MediaFileManagerImpl, which a successful Construct must set up before any other call.
 */
#include "_MediaFileManager/MediaFileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "_Common/Common.h"
#include "_Common/LogText.h"
#include "_EndTag/ReplaceFile.h"
#include "_Zip/Zip.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/File.h"
#include "orvi/Handle.h"
#include "orvi/Image.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

constexpr const char* kMediaFolder = "/media";
constexpr const char* kTableName = "mediaInfo.dat";
// Path of the table inside the archive, relative to its root. On disk the same file is reached
// through mediaDirPath and kTableName, so the folder and file names here must agree with those
// two.
constexpr const char* kTableEntry = "media/mediaInfo.dat";
constexpr const char* kBackupSuffix = ".bak";
// Shared by the CRC pass and the byte comparison, so neither loads a whole media file into memory.
constexpr size_t kCrcBlockSize = 32768;
// The size of the fileCount field, which the records follow.
constexpr size_t kMediaCountSize = 2;
// Counted in UTF-16 units. The store's own names stay far below it: a prefix of 5, up to 10
// digits, a dot and an extension of up to 32 make 48 at most.
constexpr uint16_t kMaxNameLength = 1024;
// The most records a table holds (its count is 16 bits).
constexpr size_t kMaxContents = 0xFFFF;
// No table is longer than this many meaningful bytes; what follows is never read.
constexpr size_t kMaxTableBytes =
    kMediaCountSize + kMaxContents * (4 + 2 + 2 * kMaxNameLength + 4 + 2);
// The extension of a copy whose source has none the store can use.
constexpr const char16_t* kFallbackExtension = u"dat";
constexpr size_t kMaxExtensionLength = 32;

// Copy names: a prefix chosen by the source's extension, in these exact spellings.
struct PrefixRule {
    const char16_t* prefix;
    // Must end with nullptr, since PrefixFor walks the list until it meets one.
    const char16_t* const* extensions;
};
constexpr const char16_t* kImageExtensions[] = {
    u"jpg", u"JPG", u"jpeg", u"JPEG", u"jpe",  u"JPE", u"png", u"PNG", u"gif", u"GIF", u"bmp",
    u"BMP", u"tif", u"TIF",  u"tiff", u"TIFF", u"img", u"IMG", u"raw", u"RAW", nullptr};
constexpr const char16_t* kAudioExtensions[] = {u"amr", u"AMR", u"mp3", u"MP3",  u"m4a",
                                                u"M4A", u"wma", u"WMA", u"flac", u"FLAC",
                                                u"aac", u"AAC", nullptr};
constexpr const char16_t* kVideoExtensions[] = {u"mp4", u"MP4", u"3gp", u"3GP", u"wmv",
                                                u"WMV", u"mov", u"MOV", u"avi", u"AVI",
                                                u"mkv", u"MKV", nullptr};
constexpr PrefixRule kPrefixRules[] = {
    {u"image", kImageExtensions}, {u"audio", kAudioExtensions}, {u"video", kVideoExtensions}};
constexpr const char16_t* kDataPrefix = u"data";

// The match is exact, so "jpg" and "JPG" give "image" while "Jpg" gives "data". IsMediaFileName
// calls this again to check names read from a table, so moving an extension to another list makes
// tables that already hold such names fail to load.
std::u16string PrefixFor(const std::u16string& extension) {
    for (const auto& rule : kPrefixRules)
        for (auto e = rule.extensions; *e; ++e)
            if (extension == *e) return rule.prefix;
    return kDataPrefix;
}

// An extension the store names copies with: not empty, short, and free of separators, dots and
// control characters, so that no name it forms can leave the media folder.
bool IsSafeExtension(const std::u16string& extension) {
    // The length counts UTF-16 units, not bytes of the UTF-8 path.
    if (extension.empty() || extension.size() > kMaxExtensionLength) return false;
    for (char16_t c : extension)
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u'.' || c == u':')
            return false;
    return true;
}

// Decimal digits are ASCII, so each char widens to one UTF-16 unit unchanged. A negative id would
// bring a minus sign, which is why IsMediaFileName turns those away first.
std::u16string DecimalOf(int32_t id) {
    const std::string digits = std::to_string(id);
    return std::u16string(digits.begin(), digits.end());
}

// The CRC-32 of the file's bytes; 0 for a file that cannot be read (and for an empty file).
uint32_t getFileCRC(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (Doc::IsDebugMode())
            ORVI_DOC_LOG("getFileCRC - File not opened!!! [%s], errno[%d]",
                         Doc::LogPath(path.c_str()), errno);
        // Zero doubles as "no usable CRC": BindFile refuses such a file, and in the table a zero
        // CRC marks a missing file and leaves out the count field.
        return 0;
    }
    std::vector<uint8_t> block(kCrcBlockSize);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        // A read interrupted by a signal has consumed nothing, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // A partial CRC would look like a valid one, so a read error discards what was
            // computed so far.
            crc = 0;
            break;
        }
        if (n == 0) break;
        crc = crc32(crc, block.data(), static_cast<uInt>(n));
    }
    ::close(fd);
    return static_cast<uint32_t>(crc);
}

// Whether two files hold the same bytes; false when either cannot be read.
bool SameContent(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    // Files of unequal size are told apart here without reading either of them.
    if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size) return false;
    const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    // The second file is opened only if the first one was, and the closing lines test each
    // descriptor separately, so no path leaves one open.
    const int fb = fa < 0 ? -1 : ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    std::vector<uint8_t> ba(kCrcBlockSize), bb(kCrcBlockSize);
    while (same) {
        ssize_t na = ::read(fa, ba.data(), ba.size());
        if (na < 0 && errno == EINTR) continue;
        if (na <= 0) {
            // End of the first file after equal blocks means equal contents; a negative result is
            // a read error and counts as different.
            same = na == 0;
            break;
        }
        size_t got = 0;
        // read may return fewer bytes than asked, so the second buffer is filled until it holds as
        // many bytes as the first. With na = 32768 and a first read of 20000, the next call asks
        // for 12768 at offset 20000.
        while (got < static_cast<size_t>(na)) {
            const ssize_t nb = ::read(fb, bb.data() + got, static_cast<size_t>(na) - got);
            if (nb < 0 && errno == EINTR) continue;
            if (nb <= 0) break;
            got += static_cast<size_t>(nb);
        }
        // If the second file ended early or failed, got is below na and the blocks count as
        // different before memcmp runs.
        same = got == static_cast<size_t>(na) && std::memcmp(ba.data(), bb.data(), got) == 0;
    }
    if (fa >= 0) ::close(fa);
    if (fb >= 0) ::close(fb);
    return same;
}

// Reads at most limit bytes of the file.
bool ReadFileBytes(const std::string& path, size_t limit, std::vector<uint8_t>* out) {
    File file;
    if (!file.Construct(path.c_str(), "rb")) return false;
    out->clear();
    std::vector<uint8_t> block(65536);
    while (out->size() < limit) {
        const size_t want = std::min(block.size(), limit - out->size());
        const unsigned long n = file.Read(block.data(), 1, want);
        out->insert(out->end(), block.begin(), block.begin() + static_cast<long>(n));
        // A short read means either end of file or an error; the Error call after the loop tells
        // the two apart.
        if (n < want) break;
    }
    return !file.Error();
}

}  // namespace

namespace Doc {

// Rebuilds the name the store would give this id and extension and asks for an exact match. For id
// 3, "image3.jpg" passes, while "image03.jpg", "data3.jpg" and "image4.jpg" fail.
bool IsMediaFileName(const std::u16string& name, int32_t id) {
    if (id < 0) return false;
    // Splitting at the first dot leaves any further dot in the extension, where IsSafeExtension
    // rejects it, so "image3.tar.gz" is refused.
    const size_t dot = name.find(u'.');
    if (dot == std::u16string::npos) return false;
    const std::u16string extension = name.substr(dot + 1);
    if (!IsSafeExtension(extension)) return false;
    return name.compare(0, dot, PrefixFor(extension) + DecimalOf(id)) == 0;
}

// Layout: a 16-bit record count, then for each record a 32-bit id, a 16-bit name length, that many
// 16-bit units, a 32-bit CRC and, only when the CRC is not zero, a 16-bit reference count. A
// record named "image3.jpg" takes 4 + 2 + 20 + 4 + 2 = 32 bytes. Bytes after the last record are
// ignored.
bool ParseMediaTable(const uint8_t* data, size_t size, MediaTable* out) {
    try {
        if (!out || (!data && size)) return ORVI_FAIL(kFail, E_INVALID_ARG);
        ByteReader reader(data, size);
        uint16_t fileCount = 0;
        if (!reader.u16(fileCount))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Load1 - Failed to read the fileCount");
        // Records gather in a local table, so a failure part way through leaves the caller's table
        // as it was.
        MediaTable table;
        for (int i = 0; i < fileCount; ++i) {
            int32_t id = 0;
            uint16_t nameSize = 0;
            if (!reader.i32(id))
                return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Load1 - Failed to read the id");
            if (!reader.u16(nameSize))
                return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                                 "Load1 - Failed to read the filename size");
            // Checked before the name is resized, which bounds the allocation a single record can
            // cause.
            if (nameSize > kMaxNameLength)
                return ORVI_FAIL(kFail, E_INVALID_DATA, "Load1 - invalid filename size [%u]",
                                 nameSize);
            MediaRecord record;
            record.name.resize(nameSize);
            for (auto& unit : record.name) {
                uint16_t u = 0;
                if (!reader.u16(u))
                    return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                                     "Load1 - Failed to read the filename");
                unit = static_cast<char16_t>(u);
            }
            if (!reader.u32(record.crc))
                return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Load1 - Failed to read the crcCode");
            // Every name must be one the store itself gives: no table may make the note read,
            // delete or pack a file outside its media folder. A missing file (CRC 0) may have no
            // name.
            if ((nameSize > 0 || record.crc != 0) && !IsMediaFileName(record.name, id))
                return ORVI_FAIL(kFail, E_INVALID_DATA, "Load1 - refused file name, ID[%d]", id);
            // Save writes no count field after a zero CRC. Reading one here would shift the start
            // of each later record by two bytes.
            if (record.crc == 0) {
                ORVI_DOC_LOG("Load1 - file not found, ID[%d], CRC is zero", id);
            } else {
                uint16_t refCount = 0;
                if (!reader.u16(refCount))
                    return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                                     "Load1 - Failed to read the refCount");
                record.refCount = refCount;
                ORVI_DOC_LOG("Load1 - ID[%d], reference count [%d], CRC[%lu]", id, record.refCount,
                             static_cast<unsigned long>(record.crc));
            }
            // emplace does not overwrite, so when an id appears twice the first record stands.
            table.emplace(id, std::move(record));
        }
        out->swap(table);
        return true;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
}

}  // namespace Doc

// An id is looked up in contents for files the store holds and in missing for files it lacks,
// while names serves both. Contents whose count has dropped to 0 stay in the map, so they keep
// their id and can still be matched by a later Bind.
class MediaFileManagerImpl {
public:
    // A stored content: its CRC and the number of its holders (never below 0).
    struct Content {
        uint32_t crc = 0;
        int32_t count = 0;
    };

    std::string noteInternalDirPath;  // UTF-8
    std::string mediaDirPath;
    // Largest picture side in pixels that is stored unscaled; 0 means no limit.
    int32_t maxWidth = 0;
    std::map<int32_t, Content> contents;
    std::map<int32_t, std::u16string> names;
    std::set<int32_t> missing;  // ids whose file the note lacks (each with its name)

    std::string PathOf(const std::u16string& name) const {
        std::string utf8;
        // Returns an empty string when the conversion fails, so callers that use the path for a
        // file operation check for that first.
        if (ToUtf8(std::u16string_view(name.c_str()), utf8) != 0) return {};
        return mediaDirPath + "/" + utf8;
    }
    std::string TablePath() const { return mediaDirPath + "/" + kTableName; }

    // The stored content equal to the file at path, among those with its CRC; -1 when none.
    int32_t FindContent(uint32_t crc, const std::string& path) const {
        // Files are opened only for entries whose CRC already agrees, which keeps the scan cheap.
        // The map is ordered by id, so the lowest matching id is returned, including one whose
        // count is 0.
        for (auto& [id, content] : contents) {
            if (content.crc != crc) continue;
            auto name = names.find(id);
            if (name != names.end() && SameContent(PathOf(name->second), path)) return id;
        }
        return -1;
    }

    // The lowest id neither a content nor a missing file takes: objects that still name a
    // missing file never show another picture under its id.
    int32_t LowestFreeId() const {
        // With contents 0, 1 and 3 and missing file 2, the result is 4. Ids of contents with a
        // count of 0 are taken too, so a new file never overwrites theirs.
        int32_t id = 0;
        while (contents.count(id) || missing.count(id)) ++id;
        return id;
    }

    // Contents of the table read whose copy is not in the media folder (an archive that lacked
    // it) become missing files: recorded again as such (CRC 0, no count), never packed, so the
    // note stays savable.
    void SetAsideMissingFiles() {
        for (auto it = contents.begin(); it != contents.end();) {
            auto name = names.find(it->first);
            const std::string path = name == names.end() ? std::string() : PathOf(name->second);
            struct stat st;
            // Only ENOENT proves the file absent; after any other error, such as a denied
            // permission, the content stays counted. lstat looks at the name itself, so a link
            // whose target is gone still counts as present.
            if (!path.empty() && ::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
                ORVI_DOC_LOG("Load - media file ID [%d] is missing", it->first);
                // The id is recorded before erase invalidates the iterator. Its entry in names
                // stays, because Save writes the name of a missing file as well.
                missing.insert(it->first);
                it = contents.erase(it);
            } else {
                ++it;
            }
        }
    }

    bool ReadTable(const std::string& path) {
        std::vector<uint8_t> bytes;
        // The limit is 2 + 65535 * 2060 = 135,002,102 bytes, the size of a full table with names
        // of the greatest length, so an oversized file cannot make this read grow without end.
        if (!ReadFileBytes(path, kMaxTableBytes, &bytes))
            return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "Load1 - Failed to open [%s]",
                             Doc::LogPath(path.c_str()));
        Doc::MediaTable table;
        // The maps are touched only after the whole table has parsed, so a damaged table adds
        // nothing to them.
        if (!Doc::ParseMediaTable(bytes.data(), bytes.size(), &table)) return false;
        // Entries already present keep their values. The store writes only contents in use, so
        // a stored count of 0 is damage: the content is taken as held once rather than dropped
        // by the next save while a page still shows it.
        for (auto& [id, record] : table) {
            if (!record.name.empty()) names.emplace(id, record.name);
            if (record.crc != 0)
                contents.emplace(id, Content{record.crc, std::max<int32_t>(record.refCount, 1)});
            else if (!contents.count(id))
                missing.insert(id);
        }
        return true;
    }
};

MediaFileManager::MediaFileManager() = default;
MediaFileManager::~MediaFileManager() = default;

namespace {

// Both Construct forms: the folders, and the largest picture side when width is above 0.
bool ConstructManager(MediaFileManagerImpl& impl, const String* noteInternalDirPath, int width,
                      bool withWidth) {
    std::string folder;
    // ToUtf8 returns 0 on success, here and elsewhere.
    if (!noteInternalDirPath || ToUtf8(noteInternalDirPath, folder) != 0)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    impl.noteInternalDirPath = folder;
    impl.mediaDirPath = folder + kMediaFolder;
    if (width > 0) {
        // The limit is twice the given width, rounded down to a multiple of 4: 1081 gives 2162 and
        // then 2160. The 64-bit product cannot overflow, and the clamp lifts a width of 1, which
        // rounds to 0, to 4, so that it is not taken for "no limit".
        const int64_t side = (2 * static_cast<int64_t>(width)) & ~int64_t{3};
        impl.maxWidth = static_cast<int32_t>(std::clamp<int64_t>(side, 4, 0x7FFFFFFC));
    }
    if (Doc::IsDebugMode()) {
        if (withWidth)
            ORVI_DOC_LOG("Construct - noteInternalDirPath (%s), width (%d)",
                         Doc::LogPath(folder.c_str()), width);
        else
            ORVI_DOC_LOG("Construct - noteInternalDirPath (%s)", Doc::LogPath(folder.c_str()));
        ORVI_DOC_LOG("Construct - mediaDirPath (%s)", Doc::LogPath(impl.mediaDirPath.c_str()));
    }
    return true;
}

}  // namespace

bool MediaFileManager::Construct(const String* noteInternalDirPath, int width) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail)) return false;
    if (ConstructManager(*m_impl, noteInternalDirPath, width, true)) return true;
    // Drops the half-prepared body, so a failed Construct leaves m_impl empty rather than holding
    // unset paths.
    m_impl.reset();
    return false;
}

bool MediaFileManager::Construct(const String* noteInternalDirPath) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail)) return false;
    // A width of 0 leaves maxWidth at 0, so this form stores pictures at their own size.
    if (ConstructManager(*m_impl, noteInternalDirPath, 0, false)) return true;
    m_impl.reset();
    return false;
}

// The caller keeps its file: with owned false the source is only read, never moved or deleted.
int MediaFileManager::Bind(const String* filePath) {
    return BindFile(filePath, false, nullptr);
}

// Hands the file over: on success the source is renamed into the store or unlinked, and on a
// failed bind it is normally left in place. sameBytes tells whether the stored file equals the
// source byte for byte, which is not so when the picture was scaled.
int MediaFileManager::BindOwned(const String* filePath, bool* sameBytes) {
    return BindFile(filePath, true, sameBytes);
}

// Returns the content's id with its count raised by one, or -1. The order is to match known
// content, choose an id and name, put the file in place, and only then register it, so the earlier
// error returns leave contents and names unchanged.
int MediaFileManager::BindFile(const String* filePath, bool owned, bool* sameBytes) {
    if (sameBytes) *sameBytes = false;
    try {
        ORVI_BODY_OR(-1, Doc::kFail);
        std::string source;
        if (!filePath || filePath->IsEmpty() || ToUtf8(filePath, source) != 0 || source.empty())
            return ORVI_FAIL_AS(-1, Doc::kFail, E_INVALID_ARG, "Bind1 - filepath is invalid.");
        uint32_t crc = getFileCRC(source);
        if (crc == 0) return ORVI_FAIL_AS(-1, Doc::kFail, E_INVALID_ARG, "Bind1 - (crcCode == 0)");
        if (Doc::IsDebugMode())
            ORVI_DOC_LOG("Bind file [%s], CRC [%lu]", Doc::LogPath(source.c_str()),
                         static_cast<unsigned long>(crc));

        // An owned file the store does not keep as it is goes once the content is counted.
        const auto dropOwned = [&] {
            if (owned) ::unlink(source.c_str());
        };
        // operator[] would create an entry for an unknown id, so a new content must be put into
        // contents with its CRC before this runs.
        auto counted = [&](int32_t id) {
            const int32_t count = ++m_impl->contents[id].count;
            if (Doc::IsDebugMode())
                ORVI_DOC_LOG("Bind - [%s], id : [%d], count : [%d]\n", Doc::LogPath(source.c_str()),
                             id, count);
            return id;
        };
        // Compares the source itself, before any scaling. A match costs no new file, and works
        // even when the table is full.
        const int32_t known = m_impl->FindContent(crc, source);
        if (known >= 0) {
            dropOwned();
            if (sameBytes) *sameBytes = true;
            return counted(known);
        }
        // Contents with a count of 0 take up room here as well, although Save would skip them.
        if (m_impl->contents.size() >= kMaxContents)
            return ORVI_FAIL_AS(-1, Doc::kFail, E_OUT_OF_RANGE, "Bind - the media table is full");

        // The copy's name: the extension as the source spells it, or one of the store's own when
        // the file name has none it can use (never text from a folder name).
        const int32_t id = m_impl->LowestFreeId();
        const std::u16string sourceUnits = Doc::UnitsOf(filePath);
        // The folder part is cut off first, so for "/a.b/file" the dot in the folder is not
        // mistaken for the start of an extension.
        const size_t slash = sourceUnits.find_last_of(u'/');
        const std::u16string fileName =
            slash == std::u16string::npos ? sourceUnits : sourceUnits.substr(slash + 1);
        const size_t dot = fileName.find_last_of(u'.');
        std::u16string extension = dot == std::u16string::npos ? u"" : fileName.substr(dot + 1);
        if (!IsSafeExtension(extension)) extension = kFallbackExtension;
        // For id 4, "/x/photo.JPG" becomes "image4.JPG", "a.tar.gz" becomes "data4.gz" and "notes"
        // becomes "data4.dat". IsMediaFileName must accept each name formed here, or the saved
        // table would not load again.
        const std::u16string name = PrefixFor(extension) + DecimalOf(id) + u"." + extension;
        const std::string dest = m_impl->PathOf(name);
        if (dest.empty()) return ORVI_FAIL_AS(-1, Doc::kFail, E_OUT_OF_MEMORY);
        String destText;
        if (!destText.Construct(dest.c_str())) return ORVI_FAIL_AS(-1, Doc::kFail, E_OUT_OF_MEMORY);

        Image::Info info{};
        const int32_t maxWidth = m_impl->maxWidth;
        bool copied = false;
        // GetInfo runs only when a limit is set, and a file it cannot describe falls through to
        // the plain copy. std::abs makes a negative height count by its size.
        if (maxWidth > 0 && Image::GetInfo(filePath, &info) &&
            (info.width > maxWidth || std::abs(info.height) > maxWidth)) {
            if (Doc::IsDebugMode())
                ORVI_DOC_LOG("resize image [%s], width[%d], height[%d], maxWidth[%d]",
                             Doc::LogPath(source.c_str()), info.width, info.height, maxWidth);
            if (Image::ResizeImage(filePath, &destText, maxWidth, maxWidth, true)) {
                // The scaled copy has other bytes than the source, so the CRC is taken again from
                // what is stored. Later matches and the saved table both rely on it describing the
                // stored file.
                crc = getFileCRC(dest);
                // The scaled copy may equal a content stored before (the same picture bound again).
                const int32_t same = crc == 0 ? -1 : m_impl->FindContent(crc, dest);
                // The new copy is not registered yet, so it cannot match itself. It is deleted in
                // favour of the older one, and the chosen id stays free.
                if (same >= 0) {
                    ::unlink(dest.c_str());
                    dropOwned();
                    return counted(same);
                }
                // A zero CRC must not reach contents, because the table would then record the file
                // as missing. The source is kept, since nothing has been stored.
                if (crc == 0) {
                    ::unlink(dest.c_str());
                    return ORVI_FAIL_AS(-1, Doc::kFail, E_FILE_CAN_NOT_OPEN);
                }
                dropOwned();
                copied = true;
            } else {
                if (Doc::IsDebugMode())
                    ORVI_DOC_LOG("Resize Fail [%s] --> copy", Doc::LogPath(source.c_str()));
                // The picture goes in at full size when scaling fails. The CRC taken from the
                // source at the start still fits, as the copy has the same bytes.
                if (!Doc::OrviCopyFile2(&destText, filePath)) return -1;
                dropOwned();
                if (sameBytes) *sameBytes = true;
                copied = true;
            }
            ORVI_DOC_LOG("resize image done.");
        }
        if (!copied) {
            // An owned plain file is moved in; a file of the caller's, a link, or a file on
            // another file system is copied.
            struct stat st;
            // lstat does not follow links, so a symbolic link is seen as one and copied. Renaming
            // it would move the link into the store instead of the bytes it points to.
            const bool movable = owned && ::lstat(source.c_str(), &st) == 0 && S_ISREG(st.st_mode);
            // rename cannot cross file systems; in that case the copy below takes over. After a
            // successful rename the source name is gone, so only the copy path needs dropOwned.
            if (!(movable && ::rename(source.c_str(), dest.c_str()) == 0)) {
                if (!Doc::OrviCopyFile2(&destText, filePath)) return -1;
                dropOwned();
            }
            if (sameBytes) *sameBytes = true;
        }

        // Registered with a count of 0 once the file is in place; counted then raises it to 1 for
        // this caller.
        m_impl->contents[id] = {crc, 0};
        m_impl->names[id] = name;
        if (Doc::IsDebugMode()) {
            ORVI_DOC_LOG("Bind - Add new ID [%d]", id);
            ORVI_DOC_LOG("Bind - src [%s], dest [%s], CRC[%lu]", Doc::LogPath(source.c_str()),
                         Doc::LogPath(dest.c_str()), static_cast<unsigned long>(crc));
        }
        return counted(id);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(-1, Doc::kFail, E_OUT_OF_MEMORY);
    }
}

// Adds a holder to a content already stored, without touching its file. An id listed only as
// missing is refused with -1, because only contents is searched.
int MediaFileManager::Bind(int id) {
    ORVI_BODY_OR(-1, Doc::kFail);
    auto it = m_impl->contents.find(id);
    if (it == m_impl->contents.end())
        return ORVI_FAIL_AS(-1, Doc::kFail, E_INVALID_ARG,
                            "Bind2 - ( iter == M->id_crc_map.end() )");
    ++it->second.count;
    ORVI_DOC_LOG("Bind by id [%d], reference count : [%d]", id, it->second.count);
    return id;
}

// Finds the content by CRC and bytes, so any file equal to the stored copy will do, whatever its
// path. A picture that was scaled on binding is not matched by its larger original; Release by id
// serves there.
bool MediaFileManager::Release(const String* filePath) {
    try {
        ORVI_BODY_OR(false, Doc::kFail);
        if (!filePath)
            return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Release - ( filepath == NULL )");
        std::string source;
        if (filePath->IsEmpty() || ToUtf8(filePath, source) != 0 || source.empty())
            return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "Release - ( cnt == 0 )");
        const uint32_t crc = getFileCRC(source);
        const int32_t id = crc == 0 ? -1 : m_impl->FindContent(crc, source);
        // A file the store does not hold, or one that cannot be read, has nothing to release and
        // counts as success.
        if (id < 0) return true;
        auto& content = m_impl->contents[id];
        if (Doc::IsDebugMode())
            ORVI_DOC_LOG("Release by filepath [%s], reference count [%d -> %d]",
                         Doc::LogPath(source.c_str()), content.count,
                         content.count > 0 ? content.count - 1 : 0);
        if (content.count > 0) --content.count;
        return true;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(false, Doc::kFail, E_OUT_OF_MEMORY);
    }
}

bool MediaFileManager::Release(int id) {
    ORVI_BODY_OR(false, Doc::kFail);
    auto it = m_impl->contents.find(id);
    if (it == m_impl->contents.end()) return true;
    auto& content = it->second;
    ORVI_DOC_LOG("Release by id [%d], reference count [%d -> %d]", id, content.count,
                 content.count > 0 ? content.count - 1 : 0);
    // The count stops at 0, so releasing too often does no harm. Entry and file both remain, which
    // lets a later Bind take the same id up again.
    if (content.count > 0) --content.count;
    return true;
}

bool MediaFileManager::GetFilePathById(int id, String* outPath) {
    try {
        ORVI_BODY_OR(false, Doc::kFail);
        // Searched in names, so the path of a missing file is returned too. Success therefore does
        // not mean that the file exists.
        auto it = m_impl->names.find(id);
        if (it == m_impl->names.end())
            return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                             "GetFilePathById - iter == M->id_name_map.end(), id [%d]", id);
        if (!outPath) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
        const std::string path = m_impl->PathOf(it->second);
        if (path.empty() || !outPath->Set(path.c_str()))
            return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        return true;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(false, Doc::kFail, E_OUT_OF_MEMORY);
    }
}

// Writes the table to the media folder and, when an archive is given, adds the table and the files
// in use to it. The maps keep their contents with a count of 0, so saving does not end the life of
// an id in memory.
bool MediaFileManager::Save(Zip* archive) {
    try {
        ORVI_BODY_OR(false, Doc::kFail);
        if (!archive) ORVI_DOC_LOG("Save - (zip == NULL) :temporary save");
        ORVI_DOC_LOG("=== Start to Save MediaFileManager ===");

        // The records of the contents in use, in ascending CRC order.
        std::multimap<uint32_t, int32_t> inUse;
        // A multimap is needed because two contents with different bytes may share a CRC, and both
        // must be written.
        for (auto& [id, content] : m_impl->contents)
            if (content.count > 0) inUse.emplace(content.crc, id);
        // Both kinds of record share the 16-bit count field, so their sum must fit into it or the
        // cast below would cut it off.
        if (inUse.size() + m_impl->missing.size() > kMaxContents)
            return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE, "Save - too many media files (%zu)",
                             inUse.size());
        std::vector<uint8_t> bytes;
        ByteWriter writer(bytes);
        writer.u16(static_cast<uint16_t>(inUse.size() + m_impl->missing.size()));
        for (int32_t id : m_impl->missing) {
            // A missing file may have been recorded without a name. operator[] then yields an
            // empty one, written with length 0, which ParseMediaTable accepts when the CRC is
            // zero.
            const std::u16string& name = m_impl->names[id];
            writer.i32(id);
            writer.u16(static_cast<uint16_t>(name.size()));
            for (char16_t unit : name) writer.u16(unit);
            writer.u32(0);  // a missing file: no CRC, no count
        }
        for (auto& [crc, id] : inUse) {
            auto name = m_impl->names.find(id);
            // Returns before any file is touched, so the table on disk stays as it was.
            if (name == m_impl->names.end()) return false;
            const int32_t count = m_impl->contents[id].count;
            writer.i32(id);
            writer.u16(static_cast<uint16_t>(name->second.size()));
            for (char16_t unit : name->second) writer.u16(unit);
            writer.u32(crc);
            // The field is 16 bits: a larger count is kept at its largest value.
            writer.u16(static_cast<uint16_t>(std::min<int32_t>(count, 0xFFFF)));
            if (Doc::IsDebugMode()) {
                std::string utf8;
                ToUtf8(std::u16string_view(name->second.c_str()), utf8);
                ORVI_DOC_LOG("Save - saved file ID [%d], name [%s], CRC [%lu]", id,
                             Doc::LogPath(utf8.c_str()), static_cast<unsigned long>(crc));
                ORVI_DOC_LOG("Save - saved file reference count [%d]\n", count);
            }
        }

        // The new table is complete on disk before the old one becomes the backup, and takes its
        // place with one rename: a failure at any step leaves the table or its backup whole.
        const std::string table = m_impl->TablePath();
        const std::string backup = table + kBackupSuffix;
        Doc::ReplacementFile replacement;
        if (!replacement.Create(table) || !replacement.Append(bytes.data(), bytes.size()))
            return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                             "Save - File not opened!!! [%s], errno[%d]",
                             Doc::LogPath(table.c_str()), errno);
        struct stat st;
        // On a first save there is no table yet, and the backup step is skipped.
        if (::lstat(table.c_str(), &st) == 0) {
            // link fails if the target name exists, so the old backup has to go first; finding
            // none is fine.
            if (Doc::RemoveName(backup.c_str()) != 0 && errno != ENOENT)
                return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                                 "SaveNote - Fail to make backup file. errno[%d]", errno);
            // A second name for the current table keeps it in place until the new one replaces it.
            if (::link(table.c_str(), backup.c_str()) != 0) {
                // Some file systems have no hard links, so a plain copy serves as the backup
                // there.
                String from, to;
                if (!from.Construct(table.c_str()) || !to.Construct(backup.c_str()) ||
                    !Doc::OrviCopyFile2(&to, &from))
                    return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                                     "SaveNote - Fail to make backup file. errno[%d]", errno);
            }
        }
        if (!replacement.Commit())
            return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                             "Save - Failed to write [%s], errno[%d]", Doc::LogPath(table.c_str()),
                             errno);

        // Only after Commit, because the archive must receive the new table. A failure from here
        // on returns false although the table on disk has already been replaced.
        if (archive) {
            String entry;
            if (!entry.Construct(kTableEntry) || !archive->Add(&entry, true)) return false;
            // Walks only the contents in use, so missing files appear in the packed table but
            // never as entries of their own.
            for (auto& [crc, id] : inUse) {
                std::string utf8;
                if (ToUtf8(std::u16string_view(m_impl->names[id].c_str()), utf8) != 0)
                    return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
                String media;
                if (!media.Construct(("media/" + utf8).c_str()) || !archive->Add(&media, false))
                    return false;
            }
        }
        ORVI_DOC_LOG("=== End to Save MediaFileManager ===");
        return true;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(false, Doc::kFail, E_OUT_OF_MEMORY);
    }
}

// Reads the table and, if that fails and tryBackup is set, the backup that Save left beside it.
// The files themselves are not checked here; SetAsideMissingFiles does that afterwards.
bool MediaFileManager::Load(bool tryBackup) {
    try {
        ORVI_BODY_OR(false, Doc::kFail);
        const std::string table = m_impl->TablePath();
        // Adds to whatever the maps already hold, and entries present before keep their values.
        if (m_impl->ReadTable(table)) return true;
        if (Doc::IsDebugMode()) ORVI_DOC_LOG("Load2 - Fail to load mediaInfo.");
        if (!tryBackup) return false;
        if (Doc::IsDebugMode()) ORVI_DOC_LOG("Load2 - Try to load backup file.");
        // The backup is to stand alone, so entries held before this call are dropped first. If the
        // backup cannot be read either, the manager is left empty.
        m_impl->contents.clear();
        m_impl->names.clear();
        m_impl->missing.clear();
        if (m_impl->ReadTable(table + kBackupSuffix)) return true;
        ORVI_DOC_LOG("Load2 - Fail to load mediaInfo.");
        return false;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(false, Doc::kFail, E_OUT_OF_MEMORY);
    }
}

// Meant to follow Load, once the media files are in their folder; run earlier, it would mark files
// as missing that are still to arrive.
bool MediaFileManager::SetAsideMissingFiles() {
    try {
        if (!m_impl) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
        m_impl->SetAsideMissingFiles();
        return true;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(false, Doc::kFail, E_OUT_OF_MEMORY);
    }
}

// Deletes the files of contents nobody holds but leaves their entries, so their ids are not given
// out again by this object. Binding the same bytes later finds no file to compare with and stores
// them under a new id.
bool MediaFileManager::RemoveUnusedFiles() {
    try {
        ORVI_BODY_OR(false, Doc::kFail);
        ORVI_DOC_LOG("RemoveUnusedFiles");
        for (auto& [id, content] : m_impl->contents) {
            if (content.count != 0) continue;
            auto name = m_impl->names.find(id);
            if (name == m_impl->names.end()) continue;
            String path;
            if (path.Construct(m_impl->PathOf(name->second).c_str())) Doc::OrviDeleteFile(&path);
        }
        return true;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(false, Doc::kFail, E_OUT_OF_MEMORY);
    }
}

// Only redirects the paths; no file is moved or copied, so the media files must be in the new
// folder before they are used. Ids, names and counts carry over because paths are built from
// mediaDirPath on each use. newCachePath is checked for null and otherwise unused.
bool MediaFileManager::ChangeInternalDirectory(const String* newDirPath,
                                               const String* newCachePath) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!newDirPath || !newCachePath)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                         "ChangeInternalDirectory - (newDirPath == NULL || newCachePath == NULL)");
    std::string folder;
    if (ToUtf8(newDirPath, folder) != 0) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    m_impl->noteInternalDirPath = folder;
    m_impl->mediaDirPath = folder + kMediaFolder;
    return true;
}

// Tells a content without holders, 0, from an id that is unknown or missing, -1.
int MediaFileManager::GetReferenceCount(int id) const {
    ORVI_BODY_OR(-1, Doc::kFail);
    auto it = m_impl->contents.find(id);
    return it == m_impl->contents.end() ? -1 : it->second.count;
}

// Returns the computed side limit, not the width given to Construct: 2160 for a width of 1081, and
// 0 when no limit is set.
int MediaFileManager::GetMaxWidth() const {
    ORVI_BODY_OR(-1, Doc::kFail);
    return m_impl->maxWidth;
}

}  // namespace Orvi
