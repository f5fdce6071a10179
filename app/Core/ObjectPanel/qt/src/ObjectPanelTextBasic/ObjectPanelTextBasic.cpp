/*
 * A text panel that takes its behaviour from the base panel and builds it in the constructor; its
 * own deselect handler does nothing but trace.
 */
#include <memory>

#include "ObjectPanelText/ObjectPanelText.h"
#include "ObjectPanelTrace.h"

namespace ControlCore {

struct ObjectPanelTextBasic::State {};

ObjectPanelTextBasic::ObjectPanelTextBasic(Orvi::PageDoc* pageDoc, NoteHelper* note)
    : ObjectPanelText(pageDoc, note), m_state(std::make_unique<State>()) {
    PANEL_TRACE("ObjectPanelTextBasic(pageDoc=%p)", static_cast<void*>(pageDoc));
    // The engine refuses the repeated construction; that is expected.
    ObjectPanelTextBasic::Construct();
}

ObjectPanelTextBasic::~ObjectPanelTextBasic() {
    PANEL_TRACE("~ObjectPanelTextBasic()");
}

// Returns the base's result, though the constructor drops it, so a later caller can get false from
// a panel that is built.
bool ObjectPanelTextBasic::Construct() {
    PANEL_TRACE("Construct()");
    return ObjectPanelText::Construct();
}

void ObjectPanelTextBasic::onDeselect() {
    PANEL_TRACE("onDeselect()");
}

}  // namespace ControlCore
