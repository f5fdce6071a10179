/*
 * Three container panels that add tracing to ObjectPanelContainer and leave the behaviour to it. A
 * constructor passes the page document and note to the base, allocates an empty State and then
 * runs the class's own Construct(), which forwards to the base. SetControlObject(), where
 * overridden, traces the pointer and forwards it unchanged, null included. The three classes share
 * no data with one another.
 */
#include "ObjectPanelContainerSchedule/ObjectPanelContainerSchedule.h"

#include <memory>

#include "ObjectPanelTrace.h"

namespace ControlCore {

// The states hold no data. They are defined ahead of the constructors and destructors because
// std::make_unique and the deletion of the owned state both need the complete type.
struct ObjectPanelContainerSchedule::State {};
struct ObjectPanelContainerScheduleDay::State {};
struct ObjectPanelContainerScheduleCalendar::State {};

ObjectPanelContainerSchedule::ObjectPanelContainerSchedule(Orvi::PageDoc* pageDoc, NoteHelper* note)
    : ObjectPanelContainer(pageDoc, note), m_state(std::make_unique<State>()) {
    PANEL_TRACE("ObjectPanelContainerSchedule(pageDoc=%p)", static_cast<void*>(pageDoc));
    // The engine refuses the repeated construction; that is expected.
    ObjectPanelContainerSchedule::Construct();
}

// The body only traces; m_state is destroyed after it, here where State is complete, and the base
// destructor runs last.
ObjectPanelContainerSchedule::~ObjectPanelContainerSchedule() {
    PANEL_TRACE("~ObjectPanelContainerSchedule()");
}

bool ObjectPanelContainerSchedule::Construct() {
    PANEL_TRACE("Construct()");
    return ObjectPanelContainer::Construct();
}

void ObjectPanelContainerSchedule::SetControlObject(Orvi::ObjectContainer* container) {
    PANEL_TRACE("SetControlObject(container=%p)", static_cast<void*>(container));
    ObjectPanelContainer::SetControlObject(container);
}

ObjectPanelContainerScheduleDay::ObjectPanelContainerScheduleDay(Orvi::PageDoc* pageDoc,
                                                                 NoteHelper* note)
    : ObjectPanelContainer(pageDoc, note), m_state(std::make_unique<State>()) {
    PANEL_TRACE("ObjectPanelContainerScheduleDay(pageDoc=%p)", static_cast<void*>(pageDoc));
    // The class name is spelled out because a virtual call made during construction cannot reach a
    // more derived override. The result is dropped, so a false answer does not stop the object
    // from being created.
    ObjectPanelContainerScheduleDay::Construct();
}

ObjectPanelContainerScheduleDay::~ObjectPanelContainerScheduleDay() {
    PANEL_TRACE("~ObjectPanelContainerScheduleDay()");
}

bool ObjectPanelContainerScheduleDay::Construct() {
    PANEL_TRACE("Construct()");
    return ObjectPanelContainer::Construct();
}

void ObjectPanelContainerScheduleDay::SetControlObject(Orvi::ObjectContainer* container) {
    PANEL_TRACE("SetControlObject(container=%p)", static_cast<void*>(container));
    ObjectPanelContainer::SetControlObject(container);
}

ObjectPanelContainerScheduleCalendar::ObjectPanelContainerScheduleCalendar(Orvi::PageDoc* pageDoc,
                                                                           NoteHelper* note)
    : ObjectPanelContainer(pageDoc, note), m_state(std::make_unique<State>()) {
    PANEL_TRACE("ObjectPanelContainerScheduleCalendar(pageDoc=%p)", static_cast<void*>(pageDoc));
    ObjectPanelContainerScheduleCalendar::Construct();
}

ObjectPanelContainerScheduleCalendar::~ObjectPanelContainerScheduleCalendar() {
    PANEL_TRACE("~ObjectPanelContainerScheduleCalendar()");
}

bool ObjectPanelContainerScheduleCalendar::Construct() {
    PANEL_TRACE("Construct()");
    return ObjectPanelContainer::Construct();
}

}  // namespace ControlCore
