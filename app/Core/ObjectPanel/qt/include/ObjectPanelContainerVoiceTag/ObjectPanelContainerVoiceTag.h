#pragma once

// The panel of a voice tag: a container of the tag body (the child whose "ContainerID" is 1) and
// the name box (the text box whose "ContainerID" is 3). Renaming lays the tag out around the
// name: the body and the box get the name's measured width, the box is cut at a width limit
// and the body shrinks with it.
//
// Made by the panel generator, which owns it. UI thread only.

#include <memory>

#include "ObjectPanelContainer/ObjectPanelContainer.h"

namespace Orvi {
class ObjectBase;
class ObjectTextBox;
}  // namespace Orvi

namespace ControlCore {

class ObjectPanelContainerVoiceTag : public ObjectPanelContainer {
public:
    ObjectPanelContainerVoiceTag(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelContainerVoiceTag() override;

    bool Construct() override;
    // Binds the container and finds the body and the name box (a later child of the same ID
    // replaces an earlier one).
    void SetControlObject(Orvi::ObjectContainer* container) override;
    // name: the new name (the caller keeps it); width: its measured width; pageWidthRatio: the
    // page ratio. A ratio that is not finite or not above 0 changes nothing.
    void setText(Orvi::String* name, int width, float pageWidthRatio) override;
    // The name box's text (owned by the box); null without a name box.
    Orvi::String* getText() override;

    Orvi::ObjectBase* getTagBody() const;
    Orvi::ObjectTextBox* getNameBox() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace ControlCore
