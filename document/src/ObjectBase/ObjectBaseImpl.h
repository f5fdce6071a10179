#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "ObjectBase/ObjectChangeFlag.h"
#include "_AttachedHandle/AttachedHandle.h"
#include "orvi/Bundle.h"
#include "orvi/Geometry.h"
#include "orvi/ObjectBase.h"
#include "orvi/String.h"

namespace Orvi {

// The common body of every page object. The kinds and the undo apply functions of the library
// reach the fields directly; changes through these fields record nothing.
class ObjectBaseImpl {
public:
    explicit ObjectBaseImpl(ObjectBase* owner) : owner(owner) {}
    virtual ~ObjectBaseImpl() = default;

    // Both stores are made by Construct.
    bool ConstructStores() { return extraData.Construct() && oorData.Construct(); }

    void MarkChanged() { changed = true; }
    // Stores the rect with its edges in order; marks changed when anything changes (a swap always
    // counts as a change).
    void UpdateRect(RectF r) {
        bool swapped = false;
        if (r.right < r.left) {
            std::swap(r.left, r.right);
            swapped = true;
        }
        if (r.bottom < r.top) {
            std::swap(r.top, r.bottom);
            swapped = true;
        }
        if (!swapped && r.left == rect.left && r.top == rect.top && r.right == rect.right &&
            r.bottom == rect.bottom) {
            return;
        }
        rect = r;
        MarkChanged();
    }
    // The attach record's history manager, when changes are recorded.
    bool IsRecording() const { return attach && attach->historyManager; }

    ObjectBase* owner;
    ObjectBase::Type type = static_cast<ObjectBase::Type>(0);
    int32_t runtimeHandle = -1;
    // The registry handle of the container holding the object (-1: none); looked up, never kept
    // as a pointer, so a container deleted elsewhere leaves nothing dangling.
    int32_t holderHandle = -1;
    RectF rect;
    std::unique_ptr<String> oorInfo;
    std::unique_ptr<String> oorPackageLink;
    int32_t resizeOption = 0;
    ObjectChangeFlag changed{this};
    bool recorded = true;
    bool visible = true;
    bool rotatable = true;
    bool outOfCanvas = true;
    bool selectable = true;
    bool movable = true;
    bool flipEnabled = true;
    bool templateProperty = false;
    float rotation = 0.0f;
    int32_t createTime = 0;
    Bundle extraData;
    Bundle oorData;
    std::unique_ptr<AttachedHandle> attach;
    int32_t historyManagerId = 0;
    int32_t partialRectCount = 0;
    std::unique_ptr<String> attachedFilePath;
    int32_t attachedFileId = -1;
    int32_t userId = 0;
    float minWidth = 0.0f;
    float minHeight = 0.0f;
    float maxWidth = 0.0f;
    float maxHeight = 0.0f;
};

// Calls the change callback of the object's attach record, when it has one, for an undo, redo or
// commit of one of its commands.
void ReportObjectChange(ObjectBaseImpl* body, int32_t action);

namespace Doc {

// Whether the object carries an attach record (it is on a page or in a page's history).
inline bool HasAttachRecord(const ObjectBase* object) {
    return object->GetAttachedHandle() != 0;
}

}  // namespace Doc

}  // namespace Orvi
