/*
 * Turns a note's list of page ids into loaded pages, and fills or cleans the cache folder that
 * holds their files. LoadPages builds a path from each id, hands it to the caller's
 * PageHeaderLoader and sorts the id into loaded or broken, so one bad page does not stop the rest.
 * Given a second id list, it can also repair an id: UnlistedPageIds gathers the page files that
 * neither list names, and NearestUnlistedId picks the closest. CopyReadOnlyCache and
 * RecoverCacheFiles work on the folder alone and take no part in loading.
 */
#include "NoteDoc/NotePageLoad.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

#include "NoteDoc/NoteCacheFiles.h"
#include "NoteDoc/NoteCacheFolder.h"
#include "NoteDoc/NoteHeader.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/LogText.h"
#include "_Common/NoteNames.h"
#include "orvi/Error.h"
#include "orvi/String.h"

namespace Orvi::Doc {

namespace {

// The id comes from a stored list, so one with a separator, such as "../x", is refused before it
// becomes part of a path. On false the path is left untouched; LoadPages therefore carries the
// result along in named instead of judging by the path.
bool PageFileOf(const std::string& cacheDir, const std::u16string& id, std::string* path) {
    if (!IsPlainFileName(id)) return false;
    String text;
    std::string utf8;
    if (!text.Construct(reinterpret_cast<const unsigned short*>(id.c_str()),
                        static_cast<int>(id.size())) ||
        ToUtf8(&text, utf8) != 0)
        return false;
    *path = cacheDir + "/" + utf8 + ".page";
    return true;
}

// A file that is already gone counts as a failure too, because unlink then fails with ENOENT.
bool DeleteFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "RecoverCache - Fail to delete [%s]. errno = %d", LogPath(path.c_str()),
                         errno);
    ORVI_DOC_LOG("RecoverCache - [%s] is deleted.", LogPath(path.c_str()));
    return true;
}

// Whether the folder holds something under a page's file name (anything but "no such file"), or
// the note's archive still holds the file.
bool HasFile(bool named, const std::string& file, const PageHeaderLoader& loader) {
    struct stat st;
    // The loader is asked first, since a deferred page is not on disk yet. A failed lstat with an
    // error other than ENOENT still counts as present, so a page that merely cannot be examined is
    // not mistaken for one with a damaged id.
    return named && (loader.IsDeferred(file) || ::lstat(file.c_str(), &st) == 0 || errno != ENOENT);
}

// The ids of the "<uuid>.page" files of a folder that none of the lists names.
std::vector<std::u16string> UnlistedPageIds(const std::string& dir,
                                            const std::vector<std::u16string>& ids,
                                            const std::vector<std::u16string>& otherIds) {
    std::vector<std::u16string> unlisted;
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(dir.c_str()), ::closedir);
    // A folder that cannot be opened yields no candidates, and a damaged id then stays unmatched.
    if (!folder) return unlisted;
    const std::set<std::u16string> listed(ids.begin(), ids.end());
    const std::set<std::u16string> other(otherIds.begin(), otherIds.end());
    static constexpr char kSuffix[] = ".page";
    static constexpr size_t kSuffixLength = sizeof(kSuffix) - 1;
    while (struct dirent* e = ::readdir(folder.get())) {
        const std::string name = e->d_name;
        if (name.size() <= kSuffixLength ||
            name.compare(name.size() - kSuffixLength, kSuffixLength, kSuffix) != 0)
            continue;
        // A page id is plain ASCII: its UTF-8 name is its units.
        const std::u16string id(name.begin(), name.end() - kSuffixLength);
        // A file named by either list already belongs to a page and must not be offered as a match
        // for another.
        if (!IsUuidText(id) || listed.count(id) || other.count(id)) continue;
        struct stat st;
        // lstat does not follow links, so a symbolic link or a directory with a page's name is
        // passed over.
        if (::lstat((dir + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        unlisted.push_back(id);
    }
    return unlisted;
}

}  // namespace

std::u16string NearestUnlistedId(const std::u16string& listed,
                                 const std::vector<std::u16string>& unlisted) {
    // For an id of 36 units up to 9 may differ. nearestDistance then starts at 10, so the first
    // candidate within the limit always beats it.
    const size_t allowed = listed.size() / 4;
    std::u16string nearest;
    size_t nearestDistance = allowed + 1;
    bool tied = false;
    for (const std::u16string& id : unlisted) {
        if (id.size() != listed.size()) continue;
        size_t distance = 0;
        for (size_t i = 0; i < id.size() && distance <= allowed; ++i)
            distance += id[i] != listed[i] ? 1 : 0;
        if (distance > allowed) continue;
        if (distance < nearestDistance) {
            nearest = id;
            nearestDistance = distance;
            tied = false;
        } else if (distance == nearestDistance) {
            // Only a tie at the smallest distance matters: distances 3, 3, 1 set the flag and then
            // clear it, and the third id wins, while 1, 3, 1 end tied and give no match.
            tied = true;
        }
    }
    return tied ? std::u16string() : nearest;
}

bool LoadPages(const std::string& cacheDir, const std::vector<std::u16string>& ids,
               PageHeaderLoader& loader, PageLoadOutcome* out,
               const std::vector<std::u16string>* otherListed) {
    if (ids.empty()) {
        ORVI_DOC_LOG("LoadPage - This note has no page");
        return true;
    }
    std::u16string lastLoaded;
    std::vector<std::u16string> unlisted;
    bool unlistedRead = false;
    for (const std::u16string& listedId : ids) {
        std::u16string id = listedId;
        std::string file;
        bool named = PageFileOf(cacheDir, id, &file);
        if (otherListed && !HasFile(named, file, loader)) {
            // The page of a damaged id is the unlisted file nearest to it.
            if (!unlistedRead) {
                // The folder is scanned at most once per call, and only when a listed page has no
                // file.
                unlisted = UnlistedPageIds(cacheDir, ids, *otherListed);
                unlistedRead = true;
            }
            const std::u16string found = NearestUnlistedId(id, unlisted);
            std::string foundFile;
            if (!found.empty() && PageFileOf(cacheDir, found, &foundFile)) {
                ORVI_DOC_LOG("LoadPage - a damaged page id names the page [%s]",
                             LogPath(foundFile.c_str()));
                // A file taken for one damaged id leaves the candidates, or a second damaged id
                // could claim the same page.
                unlisted.erase(std::find(unlisted.begin(), unlisted.end(), found));
                out->damagedIds.push_back(id);
                out->foundIds.push_back(found);
                id = found;
                file = foundFile;
                named = true;
            }
        }
        if (named && loader.LoadPageHeader(id, file)) {
            out->loaded.push_back(id);
            lastLoaded = id;
        } else {
            ORVI_DOC_LOG("LoadPage - a page could not be loaded and is kept [%s]",
                         LogPath(file.c_str()));
            // Asked again here because id and file may have been replaced above, and without
            // otherListed the first check never ran.
            const bool hasFile = HasFile(named, file, loader);
            out->broken.push_back(id);
            // broken, brokenAfter and brokenHasFile grow together, so one index describes one
            // page. For the list A, B, C with only B broken, brokenAfter holds A.
            out->brokenAfter.push_back(lastLoaded);
            out->brokenHasFile.push_back(hasFile);
        }
    }
    if (out->loaded.empty())
        return ORVI_FAIL(kFail, E_INVALID_DATA, "LoadPage - Fail to load all pages.");
    return true;
}

bool CopyReadOnlyCache(const std::string& writableDir, int64_t modifiedTime,
                       bool ignoreChangedCache) {
    return CopyReadOnlyCache(writableDir, writableDir, modifiedTime, ignoreChangedCache);
}

bool CopyReadOnlyCache(const std::string& writableDir, const std::string& destination,
                       int64_t modifiedTime, bool ignoreChangedCache) {
    const std::string readOnlyDir = writableDir + "@" + HexTime(modifiedTime);
    struct stat st;
    if (::lstat(readOnlyDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    int64_t time = 0;
    // The folder's name is not enough: the time read from the folder itself must match as well.
    if (!GetModifiedTime(readOnlyDir, &time) || time != modifiedTime) return false;
    if (ignoreChangedCache) {
        String folder;
        if (!folder.Construct(readOnlyDir.c_str()) || GetCacheState(&folder) == 1) return false;
    }
    if (!OrviCopyDirectory(destination.c_str(), readOnlyDir.c_str(),
                           destination == writableDir ? 0 : 1)) {
        ORVI_DOC_LOG("CopyReadOnlyCache - Fail to copy the read only directory.");
        return false;
    }
    ORVI_DOC_LOG("CopyReadOnlyCache - Success to copy the read only directory.");
    return true;
}

// Deletion stops at the first failure, and files removed before it stay removed. With no saved
// pages and changed false, nothing is touched and the call succeeds.
bool RecoverCacheFiles(const std::string& cacheDir, const std::vector<std::u16string>& savedPages,
                       bool changed) {
    bool deleted = false;
    for (const std::u16string& id : savedPages) {
        std::string file;
        if (!PageFileOf(cacheDir, id, &file)) return ORVI_FAIL(kFail, E_INVALID_ARG);
        if (!DeleteFile(file)) return false;
        deleted = true;
    }
    if (deleted || changed) {
        if (!DeleteFile(cacheDir + "/" + kPageIdFile) ||
            !DeleteFile(cacheDir + "/media/mediaInfo.dat"))
            return false;
    }
    return true;
}

}  // namespace Orvi::Doc
