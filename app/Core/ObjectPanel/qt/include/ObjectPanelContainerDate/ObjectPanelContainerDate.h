#pragma once

// The panel of a date container: four text boxes (year, month name, day, weekday name) that a
// picked date fills. A child at positions 0 to 3 that is no text box is skipped.
//
// Made by the panel generator, which owns it. UI thread only.

#include <memory>

#include "ObjectPanelContainer/ObjectPanelContainer.h"

namespace Orvi {
class ObjectTextBox;
}

namespace ControlCore {

class ObjectPanelContainerDate : public ObjectPanelContainer {
public:
    ObjectPanelContainerDate(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelContainerDate() override;

    bool Construct() override;
    // Binds the container and keeps its text-box children at positions 0 to 3.
    void SetControlObject(Orvi::ObjectContainer* container) override;
    // Year, month name, day and weekday name into the four boxes; count and text are not used.
    void setDate(Orvi::String* year, Orvi::String* month, Orvi::String* day, Orvi::String* weekday,
                 int count, Orvi::String* text) override;

    // The text box kept for a position (0 to 3); null when that child is none.
    Orvi::ObjectTextBox* getDateText(int position) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace ControlCore
