/*
 * Fronts one process-wide InstanceRegistry of pages, adding error codes where a page or handle is
 * not found. Both forms of Release fail silently, while Remove reports a page without a count.
 * Handles live apart from the counts, so releasing a page does not unregister it.
 */
#include "_PageInstanceManager/PageInstanceManager.h"

#include "_Common/DocLog.h"
#include "_ObjectInstanceManager/InstanceRegistry.h"

namespace Orvi {

namespace {

// Made on first use and kept for the life of the process.
Doc::InstanceRegistry<PageDoc>& Pages() {
    static auto* registry = new Doc::InstanceRegistry<PageDoc>();
    return *registry;
}

}  // namespace

void PageInstanceManager::SetCallback(DeleteCallback callback) {
    Pages().SetCallback(callback);
}

PageInstanceManager::DeleteCallback PageInstanceManager::GetCallback() {
    return Pages().GetCallback();
}

bool PageInstanceManager::Bind(PageDoc* page) {
    return Pages().Bind(page);
}

bool PageInstanceManager::Release(PageDoc* page) {
    if (Pages().Release(page, true)) return true;
    // Callers release pages that may have left already; that is no error line.
    return ORVI_FAIL(kSilentFail, E_DATA_NOT_FOUND);
}

bool PageInstanceManager::Release(int handle) {
    // Look-up and release run under one hold of the registry's mutex, so no other thread can
    // release the page in between.
    if (Pages().ReleaseHandle(handle)) return true;
    return ORVI_FAIL(kSilentFail, E_DATA_NOT_FOUND);
}

bool PageInstanceManager::Remove(PageDoc* page) {
    if (!Pages().Remove(page))
        return ORVI_FAIL(Doc::kFail, E_DATA_NOT_FOUND, "Remove - page not found [%p]",
                         static_cast<void*>(page));
    return true;
}

bool PageInstanceManager::IsExist(PageDoc* page) {
    return Pages().IsExist(page);
}

void PageInstanceManager::Clear() {
    Pages().Clear();
}

void PageInstanceManager::Lock() {
    Pages().Lock();
}

void PageInstanceManager::Unlock() {
    Pages().Unlock();
}

int PageInstanceManager::Register(PageDoc* page) {
    // Registering a page again returns the handle it already has.
    return Pages().Register(page);
}

void PageInstanceManager::Unregister(int handle) {
    Pages().Unregister(handle);
}

PageDoc* PageInstanceManager::FindPageDoc(int handle) {
    // The look-up adds no holder, so the pointer stays good only as long as something else keeps
    // the page alive.
    PageDoc* page = Pages().Find(handle);
    if (!page) ORVI_DOC_LOG("FindPageDoc - Can't find the handle[%d]", handle);
    return page;
}

}  // namespace Orvi
