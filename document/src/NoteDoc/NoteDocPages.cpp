// The pages of an open note: the attach record each page gets, releasing the pages when the note
// ends, and finding what was saved into the cache folder after the note's last save.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>

#include "NoteDoc/DeferredPages.h"
#include "NoteDoc/NoteDocImpl.h"
#include "PageDoc/PageDocAccess.h"
#include "PageDoc/PageFile.h"
#include "_AttachedHandle/AttachedHandle.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/LogText.h"
#include "_PageInstanceManager/PageInstanceManager.h"
#include "orvi/Error.h"
#include "orvi/PageDoc.h"

namespace Orvi {

using Doc::kFail;

namespace {

void ReleasePages(std::vector<NotePageEntry>& list) {
    for (NotePageEntry& entry : list) {
        if (!entry.page) continue;
        entry.page->OnClose();
        MutexLock lock(GetPageMutex());
        PageInstanceManager::Remove(entry.page);
        entry.page = nullptr;
    }
    list.clear();
}

}  // namespace

void NoteDocImpl::ClosePages() {
    ReleasePages(pages);
    keptPages.clear();
    ReleasePages(templatePages);
}

namespace Doc {

namespace {

// Makes each page of a list, attaches it to the note and loads its header from its file.
class PageDocLoader : public PageHeaderLoader {
public:
    PageDocLoader(NoteDocImpl& note, bool templatePages)
        : m_note(note), m_templatePages(templatePages) {
        // The pages' files are opened relative to the folder; a page whose file is broken is
        // replaced by its backup only through the page's own load.
        if (!note.hasRecoveredData && note.GetInternalDirectory(&m_dir))
            m_folderFd = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~PageDocLoader() override {
        if (m_folderFd >= 0) ::close(m_folderFd);
    }
    PageDocLoader(const PageDocLoader&) = delete;
    PageDocLoader& operator=(const PageDocLoader&) = delete;

    bool LoadPageHeader(const std::u16string& id, const std::string& file) override {
        const int32_t index = m_index++;
        std::unique_ptr<PageDoc> page(new (std::nothrow) PageDoc);
        if (!page) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        if (!PageDocAccess::ConstructToLoad(*page, id)) return false;
        AttachedHandle record;
        if (!FillAttachRecord(m_note, &record)) return false;
        page->OnAttach(record.ToAddress());
        String path;
        if (!path.Construct(file.c_str())) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        if (IsDeferred(file)) {
            if (!m_note.deferredPages->LoadHeader(m_note, page.get(), NameOf(file), &path))
                return false;
        } else if (m_folderFd >= 0 && IsInFolder(file)) {
            if (!LoadHeaderInFolder(PageDocAccess::Body(page.get()), m_folderFd, &path,
                                    m_note.loadWidth, m_note.formatVersion))
                return false;
        } else if (!page->LoadHeader(&path, m_note.loadWidth, m_note.formatVersion, false,
                                     m_note.hasRecoveredData)) {
            return false;
        }
        auto& list = m_templatePages ? m_note.templatePages : m_note.pages;
        list.push_back({page.get(), id});
        if (!PageInstanceManager::Bind(page.get())) {
            // The page registry had no room for it: a page nobody could release is not kept.
            list.pop_back();
            return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        }
        PageDoc* loaded = page.release();
        if (!m_templatePages && index == m_note.lastEditedPageIndex) {
            if (m_note.lastEditedPageImageId == -1) {
                ORVI_DOC_LOG("LoadPage - lastEditedPageImage is not set");
            } else {
                String image;
                if (image.Construct() &&
                    m_note.mediaFileManager->GetFilePathById(m_note.lastEditedPageImageId, &image))
                    loaded->SetLastEditedPageImage(&image);
            }
            loaded->SetLastEditedPageImageTime(m_note.lastEditedPageTime);
        }
        return true;
    }

    bool ReadsArchive() const override { return true; }
    bool IsDeferred(const std::string& file) const override {
        return m_note.deferredPages && m_note.deferredPages->Has(NameOf(file));
    }

private:
    static std::string NameOf(const std::string& file) {
        return file.substr(file.find_last_of('/') + 1);
    }
    // Whether file names a file directly in the note's folder.
    bool IsInFolder(const std::string& file) const {
        return file.size() > m_dir.size() + 1 && file.compare(0, m_dir.size(), m_dir) == 0 &&
               file[m_dir.size()] == '/' && file.find('/', m_dir.size() + 1) == std::string::npos;
    }

    NoteDocImpl& m_note;
    bool m_templatePages;
    int32_t m_index = 0;
    std::string m_dir;
    int m_folderFd = -1;
};

}  // namespace

std::unique_ptr<PageHeaderLoader> MakePageDocLoader(NoteDocImpl& note, bool templatePages) {
    return std::make_unique<PageDocLoader>(note, templatePages);
}

bool FillAttachRecord(NoteDocImpl& note, AttachedHandle* record) {
    String directory, folder;
    if (!directory.Construct() || !note.GetInternalDirectory(&directory) ||
        !folder.Construct(note.cacheFolderName.c_str()))
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    record->mediaFileManager = note.mediaFileManager.get();
    record->SetInternalDirectory(&directory);
    record->SetCacheFolderName(&folder);
    record->noteBody = &note;
    record->noteWidth = note.newWidth != 0 ? note.newWidth : note.storedWidth;
    record->noteHeight = note.height;
    record->orientation = note.orientation;
    record->rotation = note.rotation;
    record->onPageSaved = OnPageSavedLocally;
    record->fillPageFile = FillDeferredPageFile;
    record->threadId = note.creatorThreadId;
    record->readOnly = note.isReadOnly;
    return true;
}

bool RecoverCache(NoteDocImpl& note) {
    std::string dir;
    if (!note.GetInternalDirectory(&dir)) return ORVI_FAIL(kFail, E_INVALID_STATE);
    std::vector<std::u16string> savedSince;
    for (const NotePageEntry& entry : note.pages) {
        if (!entry.page || entry.page->GetLastSavedTime() <= note.modifiedTime) continue;
        savedSince.push_back(entry.id);
        // The page's thumbnail goes with it, when it lies in this note's folder.
        const String* thumbnail = entry.page->GetThumbnailPath();
        std::string path;
        if (thumbnail && ToUtf8(thumbnail, path) == 0 && path.rfind(dir + "/", 0) == 0 &&
            path.find("/..") == std::string::npos) {
            if (::unlink(path.c_str()) != 0 && errno != ENOENT)
                return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                                 "RecoverCache - Fail to delete [%s]. errno = %d",
                                 LogPath(path.c_str()), errno);
            ORVI_DOC_LOG("RecoverCache - [%s] is deleted.", LogPath(path.c_str()));
        }
    }
    return RecoverCacheFiles(dir, savedSince, note.isChanged);
}

}  // namespace Doc

}  // namespace Orvi
