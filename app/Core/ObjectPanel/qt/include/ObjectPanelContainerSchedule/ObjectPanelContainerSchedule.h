#pragma once

// The panels of the schedule containers (a schedule, a schedule day and a schedule calendar):
// the container base with their own trace lines.
//
// Made by the panel generator, which owns them. UI thread only.

#include <memory>

#include "ObjectPanelContainer/ObjectPanelContainer.h"

namespace ControlCore {

class ObjectPanelContainerSchedule : public ObjectPanelContainer {
public:
    ObjectPanelContainerSchedule(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelContainerSchedule() override;
    bool Construct() override;
    void SetControlObject(Orvi::ObjectContainer* container) override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class ObjectPanelContainerScheduleDay : public ObjectPanelContainer {
public:
    ObjectPanelContainerScheduleDay(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelContainerScheduleDay() override;
    bool Construct() override;
    void SetControlObject(Orvi::ObjectContainer* container) override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class ObjectPanelContainerScheduleCalendar : public ObjectPanelContainer {
public:
    ObjectPanelContainerScheduleCalendar(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelContainerScheduleCalendar() override;
    bool Construct() override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace ControlCore
