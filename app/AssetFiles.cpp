/*
 * Writes resources built into the program out as files below the program folder. WriteSet opens
 * the root and makes the folder tree on first use, then gives each entry to WriteOne, which skips
 * files that already have the right size and replaces others through a scratch file and a rename.
 * Folders are reached by descriptors that the writer caches and closes in its destructor. A root
 * that cannot be written turns the whole writer off, while the failure of one file is kept in
 * m_errors and the rest go on.
 */
#include "AssetFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QResource>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Common/CommonUtil.h"
#include "orvi/Log.h"

// The built-in files' resources, registered once.
static void LoadKavelAssets() {
    // The local static makes the registration run once, on the first call. Q_INIT_RESOURCE must
    // not be used inside a namespace, so this function stays outside the unnamed one below.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(kavel_assets);
        return true;
    }();
    (void)loaded;
}

namespace {

constexpr const char* kLogPrefix = "[APP] ";

// Folder components of a relative path ("a/b/c" -> a, b, c); false for an empty, absolute or
// dotted component.
bool Components(const std::string& relative, std::vector<std::string>& out) {
    size_t start = 0;
    // The test allows start to equal the size, so a trailing slash yields an empty last part: "a/"
    // and "a//b" are both refused. On false, out may already hold the parts before the bad one.
    while (start <= relative.size()) {
        const size_t slash = relative.find('/', start);
        const std::string part =
            relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        out.push_back(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return !out.empty();
}

// A file or folder is read-only when no one may write it (its mode has no write bit), or when
// this process may not.
bool ReadOnly(int dirfd, const char* name) {
    struct stat st;
    // An entry that cannot be examined counts as read-only, so it is left alone.
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
    // The mode is tested apart from faccessat because root passes the access check even on a file
    // without a write bit.
    return (st.st_mode & 0222) == 0 || ::faccessat(dirfd, name, W_OK, AT_EACCESS) != 0;
}

}  // namespace

// Trailing slashes go, so "/prog//" becomes "/prog" and WriteOne can add exactly one slash for its
// prefix.
CAssetWriter::CAssetWriter(std::string programFolder) : m_root(std::move(programFolder)) {
    while (m_root.size() > 1 && m_root.back() == '/') m_root.pop_back();
}

CAssetWriter::~CAssetWriter() {
    for (auto& [folder, fd] : m_folders)
        if (fd >= 0) ::close(fd);
    if (m_rootFd >= 0) ::close(m_rootFd);
}

// The folders that CreateFolders makes ahead of the files. Their order does not matter to
// FolderFd, which makes missing parents itself.
const std::vector<std::string>& CAssetWriter::Folders() {
    static const std::vector<std::string> folders = {
        "Template",
        "Template/template_portrait",
        "Template/template_landscape",
        "Template/template_plain",
        "Template/background",
        "Template/background/background",
        "Template/background/background_landscape",
        "Template/background/background_portrait",
        "Template/background/thumbnail",
        "Template/background/thumbnail_landscape",
        "Template/background/thumbnail_portrait",
        "Template/background/thumbnail/thumbnail_08",
        "Template/background/template_thumbnail",
        "Template/background/template_background",
        "Template/pattern",
        "Template/QuickMemo_bg",
        "Asset",
        "Asset/res",
        "Asset/res/clipart",
        "Asset/res/clipartthumb",
        "Asset/res/frame",
        "Asset/res/framepreview",
        "Asset/res/shape",
        "Asset/res/shapethumb",
        "Asset/res/template",
        "Asset/res/video",
        "Template/hidden",
        "Template/hidden/carvell",
        "Template/hidden/carvell/template_portrait",
        "Help",
    };
    return folders;
}

QString CAssetWriter::ResourcePath(const QString& type, int id) {
    // Both sets must be registered before a path in them can be looked up. PNG with id 5 gives
    // :/kavel/PNG/5.png; other types get no extension, so type abc with id 7 gives :/kavel/ABC/7.
    LoadKavelAssets();
    LoadKavelPictures();
    const QString upper = type.toUpper();
    if (upper == QLatin1String("PNG")) return QStringLiteral(":/kavel/PNG/%1.png").arg(id);
    return QStringLiteral(":/kavel/%1/%2").arg(upper).arg(id);
}

// The root is examined once and the answer kept, so a later change of its rights goes unnoticed by
// this writer. True speaks for the root alone: a subfolder that failed shows up when a file is
// written into it.
bool CAssetWriter::CreateFolders() {
    if (!m_checked) {
        m_checked = true;
        std::error_code ec;
        // The error code is not looked at, since opening the root just after shows whether it is
        // there.
        if (!m_root.empty()) std::filesystem::create_directories(m_root, ec);
        m_rootFd = m_root.empty() ? -1 : ::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_writable = m_rootFd >= 0 && !ReadOnly(m_rootFd, ".");
        if (!m_writable) {
            ORVI_LOG(0, kLogPrefix, "The program folder %s cannot be written: no asset is written",
                     m_root.c_str());
            return false;
        }
    }
    if (!m_writable) return false;
    for (const std::string& folder : Folders()) FolderFd(folder);
    return true;
}

// The folder's descriptor, made component by component below the program folder without
// following a link; -1 when it cannot be had.
int CAssetWriter::FolderFd(const std::string& folder) {
    // A failure is cached too: a folder that gave -1 is not tried again by this writer.
    if (const auto it = m_folders.find(folder); it != m_folders.end()) return it->second;
    std::vector<std::string> parts;
    int fd = -1;
    if (m_rootFd >= 0 && Components(folder, parts)) {
        // The loop closes each descriptor it steps away from, so it starts on a duplicate and
        // m_rootFd stays open.
        fd = ::dup(m_rootFd);
        for (const std::string& part : parts) {
            if (fd < 0) break;
            int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0 && errno == ENOENT && ::mkdirat(fd, part.c_str(), 0755) == 0)
                next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ::close(fd);
            fd = next;
        }
    }
    m_folders[folder] = fd;
    return fd;
}

void CAssetWriter::Fail(const std::string& path, int error) {
    const QString line = QStringLiteral("%1: %2").arg(QString::fromStdString(path),
                                                      QString::fromLocal8Bit(std::strerror(error)));
    ORVI_LOG(0, kLogPrefix, "Cannot write %s", line.toUtf8().constData());
    m_errors.append(line);
}

// The binary search needs kResourceSizes sorted by type in strcmp order and then by id. A resource
// that is not in the table gives -1.
long long CAssetWriter::BuiltSize(const char* type, int id) {
    const ResourceSize* begin = kResourceSizes;
    const ResourceSize* end = kResourceSizes + kResourceSizeCount;
    const ResourceSize* it = std::lower_bound(begin, end, std::make_pair(type, id),
                                              [](const ResourceSize& a, const auto& key) {
                                                  const int order = std::strcmp(a.type, key.first);
                                                  return order != 0 ? order < 0 : a.id < key.second;
                                              });
    if (it == end || std::strcmp(it->type, type) != 0 || it->id != id) return -1;
    return it->size;
}

// Counts the files really written; entries that were up to date and entries that failed both add
// nothing.
int CAssetWriter::WriteSet(const std::vector<Entry>& entries, const QString& type) {
    if (!m_checked) CreateFolders();
    if (!m_writable) return 0;
    const QByteArray upper = type.toUpper().toLatin1();
    int written = 0;
    for (const Entry& entry : entries) written += WriteOne(entry, type, upper.constData()) ? 1 : 0;
    return written;
}

// True means that a new file was moved into place. False covers both a file left as it was and a
// failure; only a failure adds a line to m_errors.
bool CAssetWriter::WriteOne(const Entry& entry, const QString& type, const char* upperType) {
    const std::string prefix = m_root + "/";
    // The prefix ends in a slash, so with the root /prog the path /program/a does not match.
    if (entry.path.compare(0, prefix.size(), prefix) != 0) {
        Fail(entry.path, EINVAL);
        return false;
    }
    const std::string relative = entry.path.substr(prefix.size());
    const size_t slash = relative.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : relative.substr(0, slash);
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        Fail(entry.path, EINVAL);
        return false;
    }

    const int dirfd = folder.empty() ? m_rootFd : FolderFd(folder);
    if (dirfd < 0) {
        Fail(entry.path, ENOTDIR);
        return false;
    }
    struct stat st;
    const bool present = ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // A file of the resource's size stays as it is, whatever it holds.
    const long long builtSize = BuiltSize(upperType, entry.resourceId);
    // The table answers before the resource is opened and unpacked, which keeps a run with nothing
    // to write cheap. A size of -1 goes on to the comparison with the real data below.
    if (present && S_ISREG(st.st_mode) && builtSize >= 0 && st.st_size == builtSize) return false;

    const QResource resource(ResourcePath(type, entry.resourceId));
    if (!resource.isValid()) {
        Fail(entry.path, ENOENT);
        return false;
    }
    const QByteArray unpacked = resource.compressionAlgorithm() == QResource::NoCompression
                                    ? QByteArray()
                                    : resource.uncompressedData();
    // The pointer leads into unpacked or into the resource itself, so both must live until the
    // write loop ends.
    const char* data =
        unpacked.isNull() ? reinterpret_cast<const char*>(resource.data()) : unpacked.constData();
    const qint64 size = unpacked.isNull() ? resource.size() : unpacked.size();
    if (present) {
        if (S_ISREG(st.st_mode) && st.st_size == size) return false;
        // A rename cannot put a file in the place of a directory, so this is reported before a
        // scratch file is made.
        if (S_ISDIR(st.st_mode)) {
            Fail(entry.path, EISDIR);
            return false;
        }
        // A read-only file stays; a link is replaced by the file.
        if (S_ISREG(st.st_mode) && ReadOnly(dirfd, name.c_str())) {
            Fail(entry.path, EACCES);
            return false;
        }
    }

    static unsigned counter = 0;
    // The scratch file lies in the target's own folder, so the rename stays within one directory.
    // The process id and the counter keep names apart: a.png in process 412 starts with
    // .a.png.new-412-1.
    const std::string scratch =
        "." + name + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const int fd = ::openat(dirfd, scratch.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        Fail(entry.path, errno);
        return false;
    }
    int error = 0;
    for (qint64 done = 0; done < size && error == 0;) {
        // A write may take less than asked: if 60 of 100 bytes go out, the next round offers the
        // other 40. A result of 0 becomes EIO, as the loop would otherwise not end.
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += n;
    }
    // The data is flushed before the rename, so that after a crash the final name does not stand
    // for a half-written file. The first error is the one kept.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::renameat(dirfd, scratch.c_str(), dirfd, name.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlinkat(dirfd, scratch.c_str(), 0);
        // The saved error is reported, because unlinkat may have changed errno.
        Fail(entry.path, error);
        return false;
    }
    return true;
}
