/*
 * Rebuilds the list of downloaded packages from the folders on disk. LoadDownloaded makes one
 * record for each package folder and counts it by orientation, then ScanPackage walks each folder
 * for its picture files. Folders are opened relative to their parent's descriptor and links below
 * the download folder are not followed, so the walk stays inside it. ScanPackage also works alone,
 * for a single record added later.
 */
#include "FileManager/DownloadedBackgrounds.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

struct Child {
    std::string name;
    bool folder;
};

// The folders and regular files directly in the open folder dirfd, by name; links and other
// kinds are left out. dirfd stays open.
std::vector<Child> ListFolder(int dirfd) {
    std::vector<Child> children;
    // closedir closes the descriptor given to fdopendir, so a duplicate is handed over and dirfd
    // stays usable for fstatat and openat. The duplicate shares the read position with dirfd, so a
    // descriptor is listed once per opening.
    const int listed = ::dup(dirfd);
    if (listed < 0) return children;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return children;
    }
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        // The link itself is examined and not its target, which is why a link is neither a folder
        // nor a regular file below.
        if (::fstatat(dirfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode))
            children.push_back({name, true});
        else if (S_ISREG(st.st_mode))
            children.push_back({name, false});
    }
    ::closedir(dir);
    // Names compare byte by byte, so "Zoo" comes before "apple". This order decides the order of
    // the records and which of two matching pictures wins.
    std::sort(children.begin(), children.end(),
              [](const Child& a, const Child& b) { return a.name < b.name; });
    return children;
}

// Opens a folder; a link in its place is not followed unless followLink says so.
int OpenFolder(int parent, const char* path, bool followLink = false) {
    return ::openat(parent, path,
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

// Walks the package below dirfd; below is the path under the package folder ("" at its top).
void ScanPictures(int dirfd, const std::string& folder, const std::string& below, int depth,
                  CImgDownloadedData* entry) {
    for (const Child& child : ListFolder(dirfd)) {
        const std::string relative = below.empty() ? child.name : below + "/" + child.name;
        if (child.folder) {
            // The package folder has depth 0, so folders down to the eighth level are opened and
            // their files are seen; a ninth level is skipped.
            if (depth >= kMaxPackageDepth) continue;
            const int sub = OpenFolder(dirfd, child.name.c_str());
            if (sub < 0) continue;
            ScanPictures(sub, folder, relative, depth + 1, entry);
            ::close(sub);
            continue;
        }
        const QString path = QString::fromStdString(folder + "/" + relative);
        // The match covers subfolder names as well: "Preview/Background.png" is taken as the
        // preview. The package folder's own name is not part of the path tested.
        if (relative.find("Thumbnail") != std::string::npos)
            entry->m_thumbnailPath = path;
        else if (relative.find("Preview") != std::string::npos)
            entry->m_previewPath = path;
        else if (relative.find("Background") != std::string::npos)
            entry->m_backgroundPath = path;
    }
}

}  // namespace

void CBackgroundPackages::LoadDownloaded(const QString& downloadFolder) {
    // Records and counts are cleared before the folder is opened, so an unreadable download folder
    // leaves an empty list with zero counts.
    m_downloaded.clear();
    m_downloadedTotal = m_downloadedPortrait = m_downloadedLandscape = 0;
    const std::string top = downloadFolder.toStdString();
    // The download folder is the program's own (it may be reached through a link).
    const int dirfd = OpenFolder(AT_FDCWD, top.c_str(), true);
    if (dirfd < 0) return;
    for (const Child& child : ListFolder(dirfd)) {
        if (!child.folder || child.name.find("list") != std::string::npos) continue;
        CImgDownloadedData entry;
        entry.m_folder = QString::fromStdString(top + "/" + child.name);
        const size_t landscape = child.name.find(kLandscapeSuffix);
        if (landscape == std::string::npos) {
            entry.m_name = QString::fromStdString(child.name);
            ++m_downloadedPortrait;
        } else {
            // "Lake_Landscape" becomes the name "Lake" with the landscape flag set, while m_folder
            // keeps the full folder name.
            entry.m_name = QString::fromStdString(child.name.substr(0, landscape));
            entry.m_landscape = 1;
            ++m_downloadedLandscape;
        }
        m_downloaded.push_back(entry);
    }
    ::close(dirfd);
    m_downloadedTotal = m_downloadedPortrait + m_downloadedLandscape;
    for (int i = 0; i < m_downloadedTotal; ++i) ScanPackage(m_downloaded[size_t(i)].m_folder, i);
}

// An index outside the list is ignored. A path without a matching file keeps its former value,
// which is empty for a new record, and a folder that cannot be opened changes nothing.
void CBackgroundPackages::ScanPackage(const QString& folder, int index) {
    if (index < 0 || size_t(index) >= m_downloaded.size()) return;
    const std::string path = folder.toStdString();
    const int dirfd = OpenFolder(AT_FDCWD, path.c_str());
    if (dirfd < 0) return;
    ScanPictures(dirfd, path, std::string(), 0, &m_downloaded[size_t(index)]);
    ::close(dirfd);
}
