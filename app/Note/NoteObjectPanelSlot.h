#pragma once

// The editor view's slot for its note's object panel connector: the object panels install how
// a connector is made; the view makes one when it registers its note's listeners and hands its
// panel interface to the object layer. Without a maker the view makes none, and the engine's own
// controls show for every selection.

#include <functional>
#include <memory>

class IObjectPanelConnector;
class QWidget;

namespace ControlCore {
class NoteHelper;
class ObjectManager;
namespace ObjectListener {
class PanelUiInterface;
}
}  // namespace ControlCore

class INoteObjectPanelSlot {
public:
    virtual ~INoteObjectPanelSlot() = default;
    virtual ControlCore::ObjectListener::PanelUiInterface* PanelInterface() = 0;
    // The side the view itself asks (its panel's pop-ups, the rating bar); null: none.
    virtual IObjectPanelConnector* ViewConnector() { return nullptr; }
};

class CNoteObjectPanelSlot {
public:
    using Maker = std::function<std::unique_ptr<INoteObjectPanelSlot>(
        QWidget* editorView, ControlCore::NoteHelper* note, ControlCore::ObjectManager* objects)>;
    // Replaces the maker; an empty one makes none.
    static void SetMaker(Maker maker);
    // A connector for the editor view's note, or null.
    static std::unique_ptr<INoteObjectPanelSlot> Make(QWidget* editorView,
                                                      ControlCore::NoteHelper* note,
                                                      ControlCore::ObjectManager* objects);
};
