#pragma once

#include <cstdint>
#include <memory>

#include "PageDoc/PageDocImpl.h"
#include "_Common/DocLog.h"
#include "orvi/ObjectList.h"

namespace Orvi {

class PageDoc;

namespace Doc {

// Called on every call of a page from a thread other than its note's, after the violation is
// logged and flagged: (the note's thread, the calling thread). Tests install one that fails the
// test; null (the default) only logs.
using ThreadViolationHook = void (*)(uint32_t ownerThread, uint32_t callingThread);
void SetPageThreadViolationHook(ThreadViolationHook hook);
ThreadViolationHook GetPageThreadViolationHook();

// The thread check of an attached page: a call from another thread than the note's is logged,
// flagged with E_INVALID_STATE and reported to the hook, and still performed.
void CheckPageThread(const PageDocImpl* body, int line);

// A new String holding the text; null (with the String's error) when it cannot be made.
std::unique_ptr<String> CopyText(const String* text);

// Loads the layers and objects of a page whose objects are not in memory.
bool LoadPageObjects(PageDoc* page);

// Copies the layers, objects, background and properties of source into page (a template page).
bool CopyPageFrom(PageDoc* page, PageDoc* source);

// Hands the page's history listener to the history the page has now.
void ReattachHistoryListener(PageDoc* page);

// Calls visit(object) for each entry of the list in order (walked with a cursor, so a long list
// is walked in linear time) until it returns false; false when it stopped early.
template <class Visit>
bool ForEachObject(const ObjectList* list, Visit visit) {
    const int cursor = list ? list->BeginTraversal() : -1;
    if (cursor < 0) return true;
    bool completed = true;
    for (ObjectBase* object = list->GetData(cursor); object;
         object = list->NextData(cursor) ? list->GetData(cursor) : nullptr) {
        if (!visit(object)) {
            completed = false;
            break;
        }
    }
    list->EndTraversal(cursor);
    return completed;
}

}  // namespace Doc

}  // namespace Orvi

// The opening of a page operation: the entry line, the body check (failing with E_INVALID_STATE
// and the given value) and the thread check.
#define PAGE_ENTRY(name) ORVI_DOC_LOG(name " - %p", static_cast<const void*>(this))
#define PAGE_CHECK_THREAD() ::Orvi::Doc::CheckPageThread(m_impl.get(), __LINE__)
// Holds the page's edit lock for the rest of the operation (after the body check).
#define PAGE_EDIT_HOLD() ::Orvi::EditHold pageEditHold_(m_impl->editLock.get())

// Operations that need the objects load them first, returning value when that fails.
#define PAGE_LOAD_OR(value, message)           \
    do {                                       \
        if (!m_impl->objectLoaded) {           \
            if (!Doc::LoadPageObjects(this)) { \
                ORVI_DOC_LOG(message);         \
                return value;                  \
            }                                  \
        }                                      \
    } while (0)

// Operations that cannot act on an unloaded page refuse with E_INSTANCE_NOT_LOADED.
#define PAGE_REFUSE_UNLOADED(value)                                       \
    do {                                                                  \
        if (!m_impl->objectLoaded) {                                      \
            return ORVI_FAIL_AS(value, Doc::kFail, E_INSTANCE_NOT_LOADED, \
                                "Error - This page was unloaded!");       \
        }                                                                 \
    } while (0)
