/*
 * Ties a text panel to one text box and opens it for a fresh entry. The constructor builds the
 * base panel at once, and SetControlObject then binds the box, empties it if it holds text, and
 * makes the panel editable.
 */
#include <memory>

#include "ObjectPanelText/ObjectPanelText.h"
#include "ObjectPanelTrace.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace ControlCore {

struct ObjectPanelTextAccount::State {
    Orvi::ObjectTextBox* textBox = nullptr;
};

ObjectPanelTextAccount::ObjectPanelTextAccount(Orvi::PageDoc* pageDoc, NoteHelper* note,
                                               ObjectManager*)
    : ObjectPanelText(pageDoc, note), m_state(std::make_unique<State>()) {
    PANEL_TRACE("ObjectPanelTextAccount(pageDoc=%p)", static_cast<void*>(pageDoc));
    ObjectPanelTextAccount::Construct();
}

ObjectPanelTextAccount::~ObjectPanelTextAccount() {
    PANEL_TRACE("~ObjectPanelTextAccount()");
}

bool ObjectPanelTextAccount::Construct() {
    PANEL_TRACE("Construct()");
    return ObjectPanelText::Construct();
}

void ObjectPanelTextAccount::Close() {
    ObjectPanelText::Close();
}

bool ObjectPanelTextAccount::SetControlObject(Orvi::ObjectTextBox* object) {
    PANEL_TRACE("SetControlObject(object=%p)", static_cast<void*>(object));
    ObjectPanelText::SetControlObject(object);
    m_state->textBox = object;
    // A null object is allowed: it gives no text, so the clearing below is skipped. An already
    // empty box is not written either, which spares the page an undo step that changes nothing.
    const Orvi::String* text = object ? object->GetText() : nullptr;
    // The text goes in one change of the box, which the page records as one undo step.
    if (text && text->GetLength() > 0) object->SetText(nullptr);
    SetEditable(true);
    return true;
}

void ObjectPanelTextAccount::onDeselect() {
    PANEL_TRACE("onDeselect()");
}

}  // namespace ControlCore
