// The note's page list: removing and moving pages, looking them up by index and id, and the page
// edited last.
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "NoteDoc/DeferredPages.h"
#include "NoteDoc/NoteCacheFiles.h"
#include "NoteDoc/NoteDocImpl.h"
#include "NoteDoc/NoteDocParts.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/LogText.h"
#include "orvi/Error.h"
#include "orvi/Mutex.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace Orvi {

using Doc::kFail;
using Doc::LogPath;

bool NoteDoc::RemovePage(int index) try {
    ORVI_DOC_LOG(">>> RemovePage Start : %p", static_cast<void*>(this));
    NoteDocImpl* body = m_impl.get();
    if (!body) return ORVI_FAIL(kFail, E_INVALID_STATE);
    body->CheckThread(__LINE__);
    if (body->isReadOnly)
        return ORVI_FAIL(kFail, E_INVALID_STATE, "RemovePage - This note is read-only.");
    if (body->pages.empty()) return true;
    ORVI_DOC_LOG("RemovePage - page count[%d], index[%d]", static_cast<int>(body->pages.size()),
                 index);
    if (index < 0 || static_cast<size_t>(index) >= body->pages.size())
        return ORVI_FAIL(kFail, E_OUT_OF_RANGE);
    const size_t at = static_cast<size_t>(index);
    std::string dir, name;
    if (!body->GetInternalDirectory(&dir)) return ORVI_FAIL(kFail, E_INVALID_STATE);
    String id;
    if (!id.Construct(reinterpret_cast<const unsigned short*>(body->pages[at].id.c_str()),
                      static_cast<int>(body->pages[at].id.size())) ||
        ToUtf8(&id, name) != 0)
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    const std::string file = dir + "/" + name + ".page";

    MutexLock lock(GetNoteMutex());
    // The list on disk is written without the page first; only then does the page leave the
    // note, so a list that cannot be written leaves the note as it was.
    const NotePageEntry entry = body->pages[at];
    body->pages.erase(body->pages.begin() + static_cast<std::ptrdiff_t>(at));
    if (!body->SavePageIdInfo()) {
        body->pages.insert(body->pages.begin() + static_cast<std::ptrdiff_t>(at), entry);
        ORVI_DOC_LOG("RemovePage - @%p : Fail to save pageIdInfo", static_cast<void*>(this));
        return false;
    }
    body->pages.insert(body->pages.begin() + static_cast<std::ptrdiff_t>(at), entry);
    Doc::RemovePageEntryAt(body->pages, at);
    if (index == body->lastEditedPageIndex) body->lastEditedPageIndex = 0;
    if (::access(file.c_str(), F_OK) == 0 && ::unlink(file.c_str()) != 0) {
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "RemovePage - @%p : Fail to remove file [%s], errno = [%d]",
                         static_cast<void*>(this), LogPath(file.c_str()), errno);
    }
    // A page file still in the archive stays there.
    if (body->deferredPages) body->deferredPages->Forget(name + ".page");
    body->isChanged = true;
    ORVI_DOC_LOG("<<< RemovePage End : %p", static_cast<void*>(this));
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

bool NoteDoc::MovePageIndex(PageDoc* page, int step) try {
    NoteDocImpl* body = m_impl.get();
    if (!body) return ORVI_FAIL(kFail, E_INVALID_STATE);
    body->CheckThread(__LINE__);
    if (!page) return ORVI_FAIL(kFail, E_INVALID_ARG, "MovePageIndex - (page == NULL)");
    if (step == 0) return true;
    auto& pages = body->pages;
    int index = -1;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].page == page) {
            index = static_cast<int>(i);
            break;
        }
    }
    if (index == -1) return ORVI_FAIL(kFail, E_INVALID_ARG, "MovePageIndex - (index == -1)");
    ORVI_DOC_LOG("MovePageIndex - current[%d], step[%d]", index, step);
    const int count = static_cast<int>(pages.size());
    if ((index == 0 && step < 0) || (index == count - 1 && step > 0)) return true;
    const long long target = static_cast<long long>(index) + step;
    if (target < 0) step = -index;
    if (target >= count) step = count - index - 1;

    // Moving within the list: no allocation, nothing can fail half way.
    const NotePageEntry entry = pages[static_cast<size_t>(index)];
    pages.erase(pages.begin() + index);
    pages.insert(pages.begin() + index + step, entry);

    body->isChanged = true;
    int& last = body->lastEditedPageIndex;
    if (index == last)
        last += step;
    else if (index < last && index + step >= last)
        last -= 1;
    else if (last < index && last >= index + step)
        last += 1;
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

const String* NoteDoc::GetPageIdByIndex(int index) const {
    const NoteDocImpl* body = m_impl.get();
    if (!body) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_STATE);
    if (index < 0 || static_cast<size_t>(index) >= body->pages.size())
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_RANGE);
    PageDoc* page = body->pages[static_cast<size_t>(index)].page;
    return page ? page->GetId() : nullptr;
}

int NoteDoc::GetPageIndexById(const String* pageId) const try {
    const NoteDocImpl* body = m_impl.get();
    if (!body) return ORVI_FAIL_AS(-1, kFail, E_INVALID_STATE);
    if (!pageId)
        return ORVI_FAIL_AS(-1, kFail, E_INVALID_ARG, "GetPageIndexById - (pageId == NULL)");
    const std::u16string wanted = Doc::UnitsOf(pageId);
    for (size_t i = 0; i < body->pages.size(); ++i)
        if (body->pages[i].id == wanted) return static_cast<int>(i);
    std::string text;
    ToUtf8(pageId, text);
    if (text.size() > 63) text.resize(63);
    return ORVI_FAIL_AS(-1, kFail, E_INVALID_ARG, "pageId = %s", LogPath(text.c_str()));
} catch (const std::bad_alloc&) {
    return ORVI_FAIL_AS(-1, kFail, E_OUT_OF_MEMORY);
}

int NoteDoc::GetLastEditedPageIndex() const {
    const NoteDocImpl* body = m_impl.get();
    if (!body) return ORVI_FAIL_AS(-1, kFail, E_INVALID_STATE);
    ORVI_DOC_LOG("GetLastEditedPageIndex");
    if (body->pages.empty()) return 0;
    int result = 0;
    long long best = 0;
    for (size_t i = 0; i < body->pages.size(); ++i) {
        const PageDoc* page = body->pages[i].page;
        const long long time = page ? page->GetLastEditedPageImageTime() : 0;
        if (i == 0 || time > best) {
            best = time;
            result = static_cast<int>(i);
        }
    }
    ORVI_DOC_LOG("GetLastEditedPageIndex- index [%d]", result);
    return result;
}

}  // namespace Orvi
