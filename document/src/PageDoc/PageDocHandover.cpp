// Loading a page's objects, copying a template page and handing the page's history listener to
// a new history: the page file module provides these; until then an unloaded page refuses and a
// template page cannot be copied.
#include "PageDoc/PageDocCommon.h"
#include "orvi/PageDoc.h"

namespace Orvi::Doc {

bool LoadPageObjects(PageDoc* page) {
    PageDocImpl* body = page ? page->GetImpl() : nullptr;
    if (!body) return ORVI_FAIL(kFail, E_INVALID_STATE);
    if (body->objectLoaded) return true;
    ORVI_DOC_LOG("Error - This page was unloaded!");
    return ORVI_FAIL(kFail, E_INSTANCE_NOT_LOADED);
}

bool CopyPageFrom(PageDoc* page, PageDoc* source) {
    if (!page || !source) return ORVI_FAIL(kFail, E_INVALID_ARG);
    return ORVI_FAIL(kFail, E_INVALID_STATE);
}

void ReattachHistoryListener(PageDoc*) {}

}  // namespace Orvi::Doc
