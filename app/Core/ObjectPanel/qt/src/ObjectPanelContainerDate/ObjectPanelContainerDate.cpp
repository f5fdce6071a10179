#include "ObjectPanelContainerDate/ObjectPanelContainerDate.h"

#include <array>
#include <memory>

#include "ObjectPanelTrace.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {
constexpr int kDateTexts = 4;
}

struct ObjectPanelContainerDate::State {
    Orvi::ObjectContainer* container = nullptr;
    std::array<Orvi::ObjectTextBox*, kDateTexts> texts{};
};

ObjectPanelContainerDate::ObjectPanelContainerDate(Orvi::PageDoc* pageDoc, NoteHelper* note)
    : ObjectPanelContainer(pageDoc, note), m_state(std::make_unique<State>()) {
    PANEL_TRACE("ObjectPanelContainerDate(pageDoc=%p)", static_cast<void*>(pageDoc));
    // The engine refuses the repeated construction; that is expected.
    ObjectPanelContainerDate::Construct();
}

ObjectPanelContainerDate::~ObjectPanelContainerDate() {
    PANEL_TRACE("~ObjectPanelContainerDate()");
}

bool ObjectPanelContainerDate::Construct() {
    PANEL_TRACE("Construct()");
    return ObjectPanelContainer::Construct();
}

void ObjectPanelContainerDate::SetControlObject(Orvi::ObjectContainer* container) {
    PANEL_TRACE("SetControlObject(container=%p)", static_cast<void*>(container));
    ObjectPanelContainer::SetControlObject(container);
    m_state->container = container;
    m_state->texts.fill(nullptr);
    const int count = container ? container->GetObjectCount(true) : 0;
    for (int i = 0; i < kDateTexts && i < count; ++i) {
        Orvi::ObjectBase* child = container->GetObject(i);
        if (child && child->GetType() == Orvi::ObjectBase::TYPE_TEXT_BOX)
            m_state->texts[static_cast<size_t>(i)] = static_cast<Orvi::ObjectTextBox*>(child);
    }
}

void ObjectPanelContainerDate::setDate(Orvi::String* year, Orvi::String* month, Orvi::String* day,
                                       Orvi::String* weekday, int count, Orvi::String* text) {
    PANEL_TRACE("setDate(count=%d,text=%p)", count, static_cast<void*>(text));
    const std::array<Orvi::String*, kDateTexts> parts = {year, month, day, weekday};
    for (size_t i = 0; i < parts.size(); ++i)
        if (Orvi::ObjectTextBox* box = m_state->texts[i]) box->SetText(parts[i]);
    OnObjectChanged();
}

Orvi::ObjectTextBox* ObjectPanelContainerDate::getDateText(int position) const {
    if (position < 0 || position >= kDateTexts) return nullptr;
    return m_state->texts[static_cast<size_t>(position)];
}

}  // namespace ControlCore
