// Adding pages to an open note: one page appended, inserted or copied, and runs of blank pages.
// Each new page is attached with a fresh record, counted in the page registry and (except a
// copy) written into the cache folder at once.
#include <unistd.h>

#include <new>

#include "NoteDoc/NoteCacheFiles.h"
#include "NoteDoc/NoteDocImpl.h"
#include "NoteDoc/NoteDocParts.h"
#include "_AttachedHandle/AttachedHandle.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/FunctionRef.h"
#include "_Common/NoteNames.h"
#include "_PageInstanceManager/PageInstanceManager.h"
#include "orvi/Error.h"
#include "orvi/Handle.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace Orvi {

using Doc::kFail;

namespace Doc {

bool AttachNewPage(NoteDocImpl& note, std::vector<NotePageEntry>& list, size_t index,
                   std::unique_ptr<PageDoc>& page) try {
    AttachedHandle record;
    if (!FillAttachRecord(note, &record)) return false;
    if (index > list.size()) return ORVI_FAIL(kFail, E_OUT_OF_RANGE);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index),
                NotePageEntry{page.get(), UnitsOf(page->GetId())});
    page->OnAttach(record.ToAddress());
    PageInstanceManager::Bind(page.release());
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

void RemovePageEntryAt(std::vector<NotePageEntry>& list, size_t index) {
    if (index >= list.size()) return;
    PageDoc* page = list[index].page;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    if (!page) return;
    MutexLock lock(GetPageMutex());
    page->OnDetach();
    PageInstanceManager::Release(page);
}

PageRunRollback::PageRunRollback(NoteDocImpl& note) : m_note(note) {
    if (!m_note.GetInternalDirectory(&m_dir)) return;
    const std::string path = m_dir + "/" + kPageIdFile;
    if (::access(path.c_str(), F_OK) != 0) {
        m_listState = ListState::kAbsent;
        return;
    }
    LastErrorKeeper keep;
    if (ReadNoteCacheFile(path, kMaxPageIdListBytes, &m_list)) m_listState = ListState::kRead;
}

void PageRunRollback::Undo(size_t start, size_t count) {
    LastErrorKeeper keep;
    for (size_t i = start + count; i-- > start;) {
        if (i >= m_note.pages.size()) continue;
        const std::u16string id = m_note.pages[i].id;
        RemovePageEntryAt(m_note.pages, i);
        // The page files of this run are named by the ids the pages made themselves.
        if (m_dir.empty() || !IsUuidText(id)) continue;
        const std::string file = m_dir + "/" + std::string(id.begin(), id.end()) + ".page";
        ::unlink(file.c_str());
    }
    if (m_dir.empty()) return;
    const std::string path = m_dir + "/" + kPageIdFile;
    switch (m_listState) {
        case ListState::kRead:
            WriteNoteCacheFile(path, m_list);
            break;
        case ListState::kAbsent:
            ::unlink(path.c_str());
            break;
        case ListState::kUnknown:
            // The old bytes are not known: the list is written again from the restored pages.
            m_note.SavePageIdInfo();
            break;
    }
}

}  // namespace Doc

namespace {

struct AddTexts {
    const char* start;
    const char* noPage;
    const char* notConstructed;
    const char* index;  // null: appended
    const char* end;
};

constexpr AddTexts kAppendPage{">>> AppendPage Start : %p", "AppendPage - (page == NULL)",
                               "AppendPage - page->Construct() failed", nullptr,
                               "<<< AppendPage End : %p"};
constexpr AddTexts kAppendPage2{">>> AppendPage2 Start : %p", "AppendPage2 : (page == NULL)",
                                "AppendPage2 - page->Construct() failed", nullptr,
                                "<<< AppendPage2 End : %p"};
constexpr AddTexts kInsertPage{">>> InsertPage Start : %p", "InsertPage : (page == NULL)",
                               "InsertPage - page->Construct() failed",
                               "InsertPage - insert index[%d]", "<<< InsertPage End : %p"};
constexpr AddTexts kInsertPage2{">>> InsertPage2 Start : %p", "InsertPage2 : (page == NULL)",
                                "InsertPage2 - page->Construct() failed",
                                "InsertPage2 - insert index[%d]", "<<< InsertPage2 End : %p"};

// A new page's first save; its result does not decide the operation's.
void SaveIgnoringFailure(PageDoc* page, bool notify) {
    try {
        page->Save(notify);
    } catch (const std::bad_alloc&) {
        ORVI_DOC_LOG("Save - out of memory");
    }
}

// One new page: made, constructed, checked against the index, attached, then saved (or, for a
// copy, filled from source; a copy that fails takes the page out again).
PageDoc* AddOnePage(const NoteDoc* handle, NoteDocImpl* body, const AddTexts& texts, int index,
                    Doc::FunctionRef<bool(PageDoc&)> construct, PageDoc* copySource) try {
    const void* self = handle;
    ORVI_DOC_LOG(texts.start, self);
    if (!body) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_STATE);
    body->CheckThread(__LINE__);
    std::unique_ptr<PageDoc> page(new (std::nothrow) PageDoc);
    if (!page) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY, "%s", texts.noPage);
    if (!construct(*page)) {
        LastErrorKeeper keep;
        ORVI_DOC_LOG("%s", texts.notConstructed);
        return nullptr;
    }
    const bool inserted = texts.index != nullptr;
    size_t at = body->pages.size();
    if (inserted) {
        ORVI_DOC_LOG(texts.index, index);
        if (index < 0 || static_cast<size_t>(index) > body->pages.size())
            return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_RANGE);
        at = static_cast<size_t>(index);
    }
    MutexLock lock(GetNoteMutex());
    if (!Doc::AttachNewPage(*body, body->pages, at, page)) return nullptr;
    PageDoc* added = body->pages[at].page;
    const bool wasChanged = body->isChanged;
    const int32_t lastEdited = body->lastEditedPageIndex;
    body->isChanged = true;
    if (inserted && body->lastEditedPageIndex >= index) ++body->lastEditedPageIndex;
    if (!copySource) {
        SaveIgnoringFailure(added, true);
        ORVI_DOC_LOG(texts.end, self);
        return added;
    }
    ORVI_DOC_LOG("<<< InsertPage End : %p", self);
    bool copied = false;
    try {
        copied = added->Copy(copySource);
    } catch (const std::bad_alloc&) {
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    if (!copied) {
        // A page that is no copy of its source is no result: it leaves the note again.
        LastErrorKeeper keep;
        ORVI_DOC_LOG("CopyPage - the copy failed; the new page is removed");
        Doc::RemovePageEntryAt(body->pages, at);
        body->isChanged = wasChanged;
        body->lastEditedPageIndex = lastEdited;
        return nullptr;
    }
    ORVI_DOC_LOG("<<< CopyPage End : %p", self);
    return added;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
}

bool ByColour(PageDoc& page, int colour, const String* path, PageDoc::BackgroundImageMode mode) {
    return page.Construct(colour, path, mode);
}

}  // namespace

PageDoc* NoteDoc::AppendPage() {
    return AppendPage(-1, nullptr, PageDoc::BackgroundImageMode(0));
}

PageDoc* NoteDoc::AppendPage(int width, int height) {
    return AddOnePage(
        this, m_impl.get(), kAppendPage2, 0, [&](PageDoc& p) { return p.Construct(width, height); },
        nullptr);
}

PageDoc* NoteDoc::AppendPage(int backgroundColor, const String* backgroundImagePath,
                             PageDoc::BackgroundImageMode mode) {
    return AddOnePage(
        this, m_impl.get(), kAppendPage, 0,
        [&](PageDoc& p) { return ByColour(p, backgroundColor, backgroundImagePath, mode); },
        nullptr);
}

PageDoc* NoteDoc::InsertPage(int index) {
    return InsertPage(index, -1, nullptr, PageDoc::BackgroundImageMode(0));
}

PageDoc* NoteDoc::InsertPage(int index, int width, int height) {
    return AddOnePage(
        this, m_impl.get(), kInsertPage2, index,
        [&](PageDoc& p) { return p.Construct(width, height); }, nullptr);
}

PageDoc* NoteDoc::InsertPage(int index, int backgroundColor, const String* backgroundImagePath,
                             PageDoc::BackgroundImageMode mode) {
    return AddOnePage(
        this, m_impl.get(), kInsertPage, index,
        [&](PageDoc& p) { return ByColour(p, backgroundColor, backgroundImagePath, mode); },
        nullptr);
}

PageDoc* NoteDoc::CopyPage(PageDoc* source, int index) {
    ORVI_DOC_LOG(">>> CopyPage Start : %p", static_cast<const void*>(this));
    if (m_impl && !source) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    return AddOnePage(
        this, m_impl.get(), kInsertPage, index,
        [](PageDoc& p) { return ByColour(p, -1, nullptr, PageDoc::BackgroundImageMode(0)); },
        source);
}

PageDoc* NoteDoc::AppendPages(int count) try {
    const void* self = this;
    ORVI_DOC_LOG(">>> AppendPages Start : %p", self);
    ORVI_BODY_OR(nullptr, kFail);
    NoteDocImpl* body = m_impl.get();
    body->CheckThread(__LINE__);
    if (count <= 0) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    const size_t start = body->pages.size();
    Doc::PageRunRollback rollback(*body);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<PageDoc> page(new (std::nothrow) PageDoc);
        bool ok = page != nullptr;
        if (!ok) ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "AppendPages - (page == NULL)");
        if (ok && !page->Construct(-1, nullptr, PageDoc::BackgroundImageMode(0))) {
            LastErrorKeeper keep;
            ORVI_DOC_LOG(i == 0 ? "AppendPages - Fail to construct first page."
                                : "AppendPages - page->Construct() failed");
            ok = false;
        }
        if (ok) {
            MutexLock lock(GetNoteMutex());
            if (!Doc::AttachNewPage(*body, body->pages, body->pages.size(), page)) {
                LastErrorKeeper keep;
                ORVI_DOC_LOG("AppendPages - Fail to append a page instance to page list.");
                ok = false;
            } else {
                SaveIgnoringFailure(body->pages.back().page, false);
            }
        }
        if (!ok) {
            MutexLock lock(GetNoteMutex());
            rollback.Undo(start, body->pages.size() - start);
            ORVI_DOC_LOG("<<< AppendPages Fail : %p", self);
            return nullptr;
        }
    }
    MutexLock lock(GetNoteMutex());
    body->SavePageIdInfo();
    body->isChanged = true;
    ORVI_DOC_LOG("<<< AppendPages End : %p", self);
    return body->pages[start].page;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
}

}  // namespace Orvi
