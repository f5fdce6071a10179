#include <memory>

#include "ObjectPanelStroke/ObjectPanelStroke.h"
#include "ObjectPanelTrace.h"

namespace ControlCore {

struct ObjectPanelStrokePaste::State {
    NoteHelper* note = nullptr;
    ObjectPanelListener::OnMenuSelected* menuListener = nullptr;
};

ObjectPanelStrokePaste::ObjectPanelStrokePaste(Orvi::PageDoc* pageDoc, NoteHelper* note)
    : Orvi::OrviControlStroke(pageDoc), m_state(std::make_unique<State>()) {
    PANEL_TRACE("ObjectPanelPaste(pageDoc=%p,note=%p)", static_cast<void*>(pageDoc),
                static_cast<void*>(note));
    m_state->note = note;
    ObjectPanelStrokePaste::Construct();
}

ObjectPanelStrokePaste::~ObjectPanelStrokePaste() {
    PANEL_TRACE("~ObjectPanelPaste()");
}

bool ObjectPanelStrokePaste::Construct() {
    PANEL_TRACE("ObjectPanelPaste::Construct()");
    return Orvi::OrviControlBase::Construct();
}

void ObjectPanelStrokePaste::OnMenuSelected(int itemId) {
    PANEL_TRACE("ObjectPanelPaste::OnMenuSelected(itemId=%d)", itemId);
    if (m_state->menuListener) m_state->menuListener->onPasteMenuSelected(itemId);
}

void ObjectPanelStrokePaste::setOnMenuSelected(ObjectPanelListener::OnMenuSelected* listener) {
    PANEL_TRACE("ObjectPanelPaste::setOnMenuSelected(listener=%p)", static_cast<void*>(listener));
    m_state->menuListener = listener;
}

void ObjectPanelStrokePaste::setOnControlSizeChanged(ObjectPanelListener::OnControlSizeChanged*) {}

}  // namespace ControlCore
