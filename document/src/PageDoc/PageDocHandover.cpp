// Loading a page's objects (from its page file), copying a template page and handing the page's
// history listener to a new history.
#include "PageDoc/PageDocAccess.h"
#include "PageDoc/PageDocCommon.h"
#include "orvi/PageDoc.h"

namespace Orvi::Doc {

bool LoadPageObjects(PageDoc* page) {
    if (!page) return ORVI_FAIL(kFail, E_INVALID_STATE);
    return page->LoadObject();
}

bool CopyPageFrom(PageDoc* page, PageDoc* source) {
    if (!page || !source) return ORVI_FAIL(kFail, E_INVALID_ARG);
    return page->Copy(source);
}

void ReattachHistoryListener(PageDoc* page) {
    PageDocImpl* body = page ? PageDocAccess::Body(page) : nullptr;
    if (body) page->SetHistoryEventListener(body->historyEventListener);
}

}  // namespace Orvi::Doc
