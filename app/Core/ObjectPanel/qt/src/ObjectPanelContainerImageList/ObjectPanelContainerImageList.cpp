/*
 * Binds a panel to a container that holds an icon picture and a text label, and replaces their
 * contents on request. SetControlObject searches the container's children and stores the two it
 * finds in the shared State. The setter and both getters work only on those stored pointers, so a
 * container has to be set before they have anything to act on. An update ends in OnObjectChanged,
 * which hands the notification to the base panel.
 */
#include <memory>

#include "ObjectPanelContainer/ObjectPanelContainer.h"
#include "ObjectPanelTrace.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

// A picture that carries a value under this key is one of the item's check-box cues.
bool isCuePicture(const Orvi::ObjectBase* image) {
    Orvi::String key;
    // If the key cannot be built, the picture counts as an ordinary one and may still be taken as
    // the icon.
    if (!key.Construct("iconCue")) return false;
    const Orvi::String* cue = image->GetExtraDataString(&key);
    // An empty value counts the same as no value, so only non-empty text marks a cue.
    return cue && cue->GetLength() > 0;
}

}  // namespace

// Borrowed pointers to the bound container and its children; nothing here deletes them. Null means
// that no match was found or no container is set.
struct ObjectPanelContainerImageList::State {
    Orvi::ObjectContainer* imageListObject = nullptr;
    Orvi::ObjectImage* iconImage = nullptr;
    Orvi::ObjectTextBox* labelText = nullptr;
};

ObjectPanelContainerImageList::ObjectPanelContainerImageList(Orvi::PageDoc* pageDoc,
                                                             NoteHelper* note)
    : ObjectPanelContainer(pageDoc, note), m_state(std::make_unique<State>()) {
    PANEL_TRACE("ObjectPanelContainerImageList(pageDoc=%p,note=%p)", static_cast<void*>(pageDoc),
                static_cast<void*>(note));
    ObjectPanelContainerImageList::Construct();
}

ObjectPanelContainerImageList::~ObjectPanelContainerImageList() {
    PANEL_TRACE("~ObjectPanelContainerImageList()");
}

bool ObjectPanelContainerImageList::Construct() {
    PANEL_TRACE("ObjectPanelContainerImageList::Construct()");
    return ObjectPanelContainer::Construct();
}

void ObjectPanelContainerImageList::OnCheckTouchPosition(const Orvi::RectF* rect, int x, int y,
                                                         const Orvi::ObjectBase* object,
                                                         CTouchState* state) {
    ObjectPanelContainer::OnCheckTouchPosition(rect, x, y, object, state);
}

void ObjectPanelContainerImageList::OnObjectChanged() {
    PANEL_TRACE("ObjectPanelContainerImageList::OnObjectChanged()");
    ObjectPanelContainer::OnObjectChanged();
}

void ObjectPanelContainerImageList::SetControlObject(Orvi::ObjectContainer* container) {
    PANEL_TRACE("ObjectPanelContainerImageList::SetControlObject(container=%p)",
                static_cast<void*>(container));
    ObjectPanelContainer::SetControlObject(container);
    m_state->imageListObject = container;
    // Cleared before the null check, so unbinding or rebinding leaves no pointer to a child of the
    // previous container.
    m_state->iconImage = nullptr;
    m_state->labelText = nullptr;
    if (!container) return;
    const Orvi::ObjectList* children = container->GetObjectList();
    const int count = children ? container->GetObjectCount(true) : 0;
    const int listed = children ? children->GetCount() : 0;
    // The lower of the two counts ends the loop: with 3 and 2, only indexes 0 and 1 are read.
    for (int i = 0; i < count && i < listed; ++i) {
        Orvi::ObjectBase* child = children->Get(i);
        if (!child) continue;
        // The search stops once both parts are found, so a later match can replace an earlier one
        // until then. With children picture A, picture B, text, the icon is B; with text, A, B, it
        // is A.
        if (child->GetType() == Orvi::ObjectBase::TYPE_IMAGE && !isCuePicture(child))
            m_state->iconImage = static_cast<Orvi::ObjectImage*>(child);
        else if (child->GetType() == Orvi::ObjectBase::TYPE_TEXT_BOX)
            m_state->labelText = static_cast<Orvi::ObjectTextBox*>(child);
        if (m_state->iconImage && m_state->labelText) break;
    }
}

void ObjectPanelContainerImageList::setImageList(Orvi::Bitmap* icon, Orvi::String* label) {
    PANEL_TRACE("ObjectPanelContainerImageList::setImageList(icon=%p,label=%p)",
                static_cast<void*>(icon), static_cast<void*>(label));
    // Each part is optional: a null argument leaves that part as it is, and the notification is
    // sent either way.
    if (m_state->iconImage && icon) m_state->iconImage->SetImage(icon);
    if (m_state->labelText && label) m_state->labelText->SetText(label);
    OnObjectChanged();
}

Orvi::ObjectBase* ObjectPanelContainerImageList::getIconImage() const {
    return m_state->iconImage;
}

Orvi::ObjectBase* ObjectPanelContainerImageList::getLabelText() const {
    return m_state->labelText;
}

}  // namespace ControlCore
