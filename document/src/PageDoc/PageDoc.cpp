// The page handle: construction, attachment and lifecycle.
#include "orvi/PageDoc.h"

#include "PageDoc/PageDocImpl.h"
#include "_Common/DocLog.h"

namespace Orvi {

void ObjectSelectedEventListener::OnObjectSelected(PageDoc*, const ObjectList*, bool) {}
void ObjectIndexMovedEventListener::OnObjectIndexMoved(PageDoc*, ObjectBase*, int) {}
void PageSavedEventListener::OnPageSaved(PageDoc*) {}

PageDoc::PageDoc() = default;

PageDoc::~PageDoc() = default;

bool PageDoc::AppendObject(ObjectBase*) {
    return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
}
bool PageDoc::AppendObjectList(ObjectList*) {
    return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
}
const ObjectList* PageDoc::GetObjectList(int, const String*, const String*) {
    return nullptr;
}
const ObjectList* PageDoc::GetObjectList(int, const String*, int) {
    return nullptr;
}
const ObjectList* PageDoc::GetObjectList(int) {
    return nullptr;
}
const ObjectList* PageDoc::GetObjectList() {
    return nullptr;
}

}  // namespace Orvi
