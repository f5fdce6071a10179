#include "NoteDoc/NotePageLoad.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "NoteDoc/NoteCacheFiles.h"
#include "NoteDoc/NoteCacheFolder.h"
#include "NoteDoc/NoteHeader.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/LogText.h"
#include "orvi/Error.h"
#include "orvi/String.h"

namespace Orvi::Doc {

namespace {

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

bool DeleteFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "RecoverCache - Fail to delete [%s]. errno = %d", LogPath(path.c_str()),
                         errno);
    ORVI_DOC_LOG("RecoverCache - [%s] is deleted.", LogPath(path.c_str()));
    return true;
}

}  // namespace

bool LoadPages(const std::string& cacheDir, const std::vector<std::u16string>& ids,
               PageHeaderLoader& loader, PageLoadOutcome* out) {
    if (ids.empty()) {
        ORVI_DOC_LOG("LoadPage - This note has no page");
        return true;
    }
    std::u16string lastLoaded;
    for (const std::u16string& id : ids) {
        std::string file;
        const bool named = PageFileOf(cacheDir, id, &file);
        if (named && loader.LoadPageHeader(id, file)) {
            out->loaded.push_back(id);
            lastLoaded = id;
        } else {
            ORVI_DOC_LOG("LoadPage - a page could not be loaded and is kept [%s]",
                         LogPath(file.c_str()));
            struct stat st;
            const bool hasFile = named && (::lstat(file.c_str(), &st) == 0 || errno != ENOENT);
            out->broken.push_back(id);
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
