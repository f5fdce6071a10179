// The page's tags and the content queries answered from the objects (or, while they are not in
// memory, from what the page file said): text only, recorded objects, orientation.
#include <new>

#include "PageDoc/LayerDoc.h"
#include "PageDoc/PageDocCommon.h"
#include "orvi/Handle.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace Orvi {

// The list gets a new String built from the tag, never the caller's pointer. Equal tags are not
// looked for: adding the same text twice gives two entries, and RemoveTag takes away one of them
// per call.
bool PageDoc::AddTag(const String* tag) {
    PAGE_ENTRY("AddTag");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    if (!tag) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "AddTag - tag is null.");
    // The page file keeps each tag's length and the tag count in 16 bits, and its reader refuses
    // tags over kMaxTagLength units: such a tag would make the saved page unreadable.
    if (tag->GetLength() > kMaxTagLength) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "AddTag - tag is too long [%d]",
                         tag->GetLength());
    }
    if (M.tagList.GetCount() >= kMaxTagCount) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE, "AddTag - too many tags [%d]",
                         M.tagList.GetCount());
    }
    std::unique_ptr<String> copy(new (std::nothrow) String());
    if (!copy) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    if (!copy->Construct(tag)) {
        ORVI_DOC_LOG("AddTag - newtag->Construct(%p)", static_cast<const void*>(tag));
        return false;
    }
    // The list stores a bare pointer, so the unique_ptr stays the owner until Add has succeeded; a
    // failed Add frees the copy on return.
    if (!M.tagList.Add(copy.get())) {
        ORVI_DOC_LOG("AddTag - M->tagList.Add(%p)", static_cast<void*>(copy.get()));
        return false;
    }
    copy.release();
    M.changed = true;
    return true;
}

// Removes the first entry for which CompareTo gives 0. A tag that is not in the list counts as
// success and leaves the changed flag alone.
bool PageDoc::RemoveTag(const String* tag) {
    PAGE_ENTRY("RemoveTag");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    if (!tag) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    for (int i = 0, n = M.tagList.GetCount(); i < n; ++i) {
        auto* entry = static_cast<String*>(M.tagList.Get(i));
        if (!entry) {
            ORVI_DOC_LOG("RemoveTag - str is NULL");
            return false;
        }
        if (entry->CompareTo(tag) != 0) continue;
        // The entry leaves the list before it is deleted, so that the list holds no pointer to
        // freed memory. The return right after matters too: n no longer fits the shortened list.
        if (!M.tagList.Remove(i)) {
            ORVI_DOC_LOG("RemoveTag - Fail to remove str");
            return false;
        }
        delete entry;
        M.changed = true;
        return true;
    }
    return true;
}

// Fills at most count elements. With 3 tags, a count of 5 sets tags[0] to tags[2] and leaves the
// rest untouched; a count of 2 sets the first two.
bool PageDoc::GetTag(String* tags, int count) const {
    PAGE_ENTRY("GetTag");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    const PageDocImpl& M = *m_impl;
    const int n = M.tagList.GetCount();
    if (count > 0 && n > 0 && !tags) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    for (int i = 0; i < count && i < n; ++i) {
        const auto* tag = static_cast<const String*>(M.tagList.Get(i));
        // A failure here leaves the earlier elements already set.
        if (!tags[i].Set(tag)) {
            ORVI_DOC_LOG("GetTag - Fail to tag[%d].Set(%p)", i, static_cast<const void*>(tag));
            return false;
        }
    }
    return true;
}

int PageDoc::GetTagCount() const {
    PAGE_ENTRY("GetTagCount");
    ORVI_BODY_OR(0, Doc::kFail);
    PAGE_CHECK_THREAD();
    return m_impl->tagList.GetCount();
}

// While the objects are not in memory the stored flag answers. Otherwise each layer that has
// objects must be text only, and at least one such layer must exist: layers with 0 and 3 text
// objects give true, two empty layers give false.
bool PageDoc::IsTextOnly() const {
    PAGE_ENTRY("IsTextOnly");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    const PageDocImpl& M = *m_impl;
    if (!M.objectLoaded) return M.textOnly;
    bool found = false;
    for (int i = 0, n = M.layerList.GetCount(); i < n; ++i) {
        const auto* layer = static_cast<const LayerDoc*>(M.layerList.Get(i));
        if (!layer) {
            ORVI_DOC_LOG("IsTextOnly - layerList.Get(%d)", i);
            return false;
        }
        if (layer->GetObjectCount() <= 0) continue;
        found = true;
        if (!layer->IsTextOnly()) return false;
    }
    return found;
}

bool PageDoc::HasRecordedObject() const {
    PAGE_ENTRY("HasRecordedObject");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    const PageDocImpl& M = *m_impl;
    if (!M.objectLoaded) return M.hasRecordedObject;
    for (int i = 0, n = M.layerList.GetCount(); i < n; ++i) {
        const auto* layer = static_cast<const LayerDoc*>(M.layerList.Get(i));
        if (!layer) {
            ORVI_DOC_LOG("HasRecordedObject - layerList.Get(%d)", i);
            return false;
        }
        // The callback returns false at the first match to end the walk, so a true result means
        // that no object matched. An object whose create time stamp is 0 does not count, even when
        // it is marked as recorded.
        const bool none = Doc::ForEachObject(layer->GetObjectList(), [](ObjectBase* object) {
            return !(object && object->GetCreateTimeStamp() != 0 && object->IsRecorded());
        });
        if (!none) return true;
    }
    return false;
}

// Needs the objects in memory, unlike HasRecordedObject, because the mark is cleared on each
// object.
bool PageDoc::ClearRecordedObject() {
    PAGE_ENTRY("ClearRecordedObject");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_LOAD_OR(false, "ClearRecordedObject - Faile to this->LoadObject()");
    const PageDocImpl& M = *m_impl;
    for (int i = 0, n = M.layerList.GetCount(); i < n; ++i) {
        const auto* layer = static_cast<const LayerDoc*>(M.layerList.Get(i));
        if (!layer) {
            ORVI_DOC_LOG("ClearRecordedObject - layerList.Get(%d)", i);
            return false;
        }
        Doc::ForEachObject(layer->GetObjectList(), [](ObjectBase* object) {
            if (object) object->SetRecorded(false);
            return true;
        });
    }
    return true;
}

// The orientation is kept by the attached handle, not by the page; a page without a handle reports
// portrait.
Orientation PageDoc::GetOrientation() {
    PAGE_ENTRY("GetOrientation");
    ORVI_BODY_OR(ORIENTATION_PORTRAIT, Doc::kFail);
    if (!m_impl->attachedHandle) return ORIENTATION_PORTRAIT;
    return static_cast<Orientation>(m_impl->attachedHandle->orientation);
}

}  // namespace Orvi
