// Ending an open note: discarding its unsaved changes and closing it with or without its cache
// folder; the page-saved callback that keeps the folder's page list and state current.
#include <new>

#include "NoteDoc/DeferredPages.h"
#include "NoteDoc/NoteCacheFiles.h"
#include "NoteDoc/NoteCacheFolder.h"
#include "NoteDoc/NoteDocImpl.h"
#include "NoteDoc/NotePageLoad.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/LogText.h"
#include "orvi/Error.h"
#include "orvi/Mutex.h"

namespace Orvi {

using Doc::kFail;

namespace {

int StateOf(const std::string& folder) {
    String path;
    if (!path.Construct(folder.c_str())) return -1;
    return Doc::GetCacheState(&path);
}

}  // namespace

bool NoteDoc::Discard() try {
    if (!m_impl) return true;
    ORVI_DOC_LOG(">>> Discard Start : %p", static_cast<void*>(this));
    NoteDocImpl* body = m_impl.get();
    body->CheckThread(__LINE__);
    bool recoveryFailed = false;
    if (!body->isReadOnly) {
        MutexLock lock(GetNoteMutex());
        // The pages saved into the folder after the note's last save go, with the lists that
        // name them; the next open takes them from the archive again.
        if (!Doc::RecoverCache(*body)) {
            ORVI_DOC_LOG("Discard - Fail to discard changes.");
            recoveryFailed = true;
        }
    }
    const bool result = Close(recoveryFailed);
    ORVI_DOC_LOG("<<< Discard End : %p", static_cast<void*>(this));
    return result;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

bool NoteDoc::Close(bool deleteCache) try {
    if (!m_impl) return true;
    ORVI_DOC_LOG(">>> Close Start : %p", static_cast<void*>(this));
    NoteDocImpl* body = m_impl.get();
    body->CheckThread(__LINE__);
    std::string dir;
    if (!body->GetInternalDirectory(&dir)) {
        ORVI_DOC_LOG("@%p : Fail to get cache directory path.", static_cast<void*>(this));
        return false;
    }
    const std::string root = body->CacheRoot();
    MutexLock lock(GetNoteMutex());

    // A locked note leaves no readable copy behind unless the folder holds changes that only it
    // has.
    // A folder of its own, made while another holder had the note's folder, is not the folder a
    // later open of the note finds: it goes the same way.
    if (!deleteCache && (body->locked || body->ownFolder) && StateOf(dir) != 1) {
        ORVI_DOC_LOG("@%p : The cache directory of a locked note is removed.",
                     static_cast<void*>(this));
        LastErrorKeeper keep;
        deleteCache = Doc::RemoveCacheFolder(root, body->cacheFolderName);
    }
    if (deleteCache) {
        ORVI_DOC_LOG("@%p : Try to delete cache directory.", static_cast<void*>(this));
        // Only the note's own folder directly under the cache root is ever removed.
        if (!Doc::RemoveCacheFolder(root, body->cacheFolderName)) {
            ORVI_DOC_LOG("@%p : Fail to delete cache directory [%s]", static_cast<void*>(this),
                         Doc::LogPath(dir.c_str()));
            return false;
        }
        ORVI_DOC_LOG("@%p : Cache Directory [%s] is deleted.", static_cast<void*>(this),
                     Doc::LogPath(dir.c_str()));
    } else {
        // Page files still only in the archive stay there: the folder matches the archive's
        // version, and the next open takes the files it lacks from the archive when it needs
        // them. A close costs what changed, not the note.
        if (!body->isReadOnly) {
            LastErrorKeeper keep;
            body->mediaFileManager->RemoveUnusedFiles();
            String folder;
            if (folder.Construct(dir.c_str())) Doc::SetCacheState(&folder, 0);
        }
        LastErrorKeeper keep;
        Doc::WriteCacheSize(dir);
    }
    m_impl.reset();
    ORVI_DOC_LOG("<<< Close End : %p", static_cast<void*>(this));
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

namespace Doc {

bool OnPageSavedLocally(NoteDocImpl* note, bool pageWasChanged) {
    if (!note) return false;
    // First, so that nothing failing below can lose the fact that the note has changes.
    if (pageWasChanged) note->isChanged = true;
    if (note->savingPages) return true;
    try {
        const bool saved = note->SavePageIdInfo();
        std::string dir;
        if (note->GetInternalDirectory(&dir)) {
            if (!saved) RestoreBackupFile(dir + "/" + kPageIdFile);
            String folder;
            if (folder.Construct(dir.c_str())) SetCacheState(&folder, 1);
        }
    } catch (const std::bad_alloc&) {
        // A callback of the page's save: the page's own file is written either way.
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    return false;
}

}  // namespace Doc

}  // namespace Orvi
