/*
 * Writes a picked date or time into the text box that SetControlObject bound. The setters replace
 * the box's text and then call OnObjectChanged; for a time, the hour and minute are also kept as
 * extra data on the box.
 */
#include <memory>

#include "ObjectPanelText/ObjectPanelText.h"
#include "ObjectPanelTrace.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

// The time picker's extra-data keys, made once per use.
bool setIntExtra(Orvi::ObjectTextBox* box, const char* key, int value) {
    Orvi::String name;
    // A key that can't be built ends the call with false before the box is touched.
    return name.Construct(key) && box->SetExtraDataInt(&name, value);
}

}  // namespace

struct ObjectPanelTextExpansion::State {
    Orvi::ObjectTextBox* textBox = nullptr;
};

ObjectPanelTextExpansion::ObjectPanelTextExpansion(Orvi::PageDoc* pageDoc, NoteHelper* note)
    : ObjectPanelText(pageDoc, note), m_state(std::make_unique<State>()) {
    PANEL_TRACE("ObjectPanelTextExpansion(pageDoc=%p)", static_cast<void*>(pageDoc));
    ObjectPanelTextExpansion::Construct();
}

ObjectPanelTextExpansion::~ObjectPanelTextExpansion() {
    PANEL_TRACE("~ObjectPanelTextBasic()");
}

bool ObjectPanelTextExpansion::Construct() {
    PANEL_TRACE("Construct()");
    return ObjectPanelText::Construct();
}

bool ObjectPanelTextExpansion::SetControlObject(Orvi::ObjectTextBox* object) {
    PANEL_TRACE("SetControlObject(object=%p)", static_cast<void*>(object));
    ObjectPanelText::SetControlObject(object);
    m_state->textBox = object;
    return true;
}

void ObjectPanelTextExpansion::onDeselect() {
    PANEL_TRACE("onDeselect()");
}

void ObjectPanelTextExpansion::setDate(Orvi::String*, Orvi::String*, Orvi::String*, Orvi::String*,
                                       int count, Orvi::String* text) {
    PANEL_TRACE("setDate(count=%d,text=%p)", count, static_cast<void*>(text));
    Orvi::ObjectTextBox* box = m_state->textBox;
    // Without a bound box there is nothing to write, and no change is reported.
    if (!box) return;
    // Only the finished text reaches the box; the four separate parts are ignored and the count is
    // just traced.
    box->SetText(text);
    OnObjectChanged();
}

void ObjectPanelTextExpansion::setTime(Orvi::String* text, Orvi::String*, int hour, int minute) {
    PANEL_TRACE("setTime(text=%p,hour=%d,minute=%d)", static_cast<void*>(text), hour, minute);
    Orvi::ObjectTextBox* box = m_state->textBox;
    if (!box) return;
    box->SetText(text);
    // The numbers are stored beside the text, so they need not be parsed back from it. All three
    // writes come before OnObjectChanged, so whoever reacts to it finds text and numbers in step.
    setIntExtra(box, "HOUR", hour);
    setIntExtra(box, "MINUTE", minute);
    OnObjectChanged();
}

}  // namespace ControlCore
