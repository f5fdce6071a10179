#pragma once

// Turns a request for the panel of a selection into the one object panel active on the canvas:
// two or more objects get the multi-selection panel, one object the panel of its "Type" from a
// table of 34 factories (an entry whose panel is not built is empty: no panel, and the engine's
// own control shows). The generator owns the panel it made. Releasing a panel closes it (with
// touch switched on, so that a panel in one of its editing modes goes too), takes it off the
// canvas and out of the panel manager, and deletes it on the UI thread's next turn, once no call
// into it can still be running (a menu choice may release its own panel).
//
// One per note editor view, owned by the panel connector. UI thread only.

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "ObjectPanelTable/ObjectPanelTable.h"

class QWidget;

namespace Orvi {
class List;
class ObjectBase;
class OrviControlBase;
class PageDoc;
}  // namespace Orvi

namespace ControlCore {

class NoteHelper;
class ObjectManager;
class ObjectPanelManager;

class ObjectPanelGenerator {
public:
    // What a factory gets: the generator's note, page document and canvas window, and the
    // request's managers.
    struct Context {
        NoteHelper* note = nullptr;
        Orvi::PageDoc* pageDoc = nullptr;
        QWidget* canvasWindow = nullptr;
        ObjectManager* objectManager = nullptr;
        ObjectPanelManager* panelManager = nullptr;
    };
    using Factory = std::function<Orvi::OrviControlBase*(const Context&)>;

    explicit ObjectPanelGenerator(NoteHelper* note);
    virtual ~ObjectPanelGenerator();
    ObjectPanelGenerator(const ObjectPanelGenerator&) = delete;
    ObjectPanelGenerator& operator=(const ObjectPanelGenerator&) = delete;

    // The canvas view (not owned); true.
    bool construct(QWidget* canvasWindow);
    // Releases the current panel, makes the panel for the request (typeList: int* per selected
    // object; rectList: entry 0 an Orvi::Rect for Type 27, an Orvi::RectF for Type 28), binds it
    // to the canvas and returns it; null when none is made.
    Orvi::OrviControlBase* onCreatePanel(Orvi::List* typeList, Orvi::List* rectList, int pressType,
                                         ObjectPanelManager* panelManager,
                                         ObjectManager* objectManager);
    // A new unbound panel for the request, or null; the current panel is not touched.
    Orvi::OrviControlBase* makePanel(Orvi::List* typeList, ObjectManager* objectManager,
                                     ObjectPanelManager* panelManager);
    void releaseObjectPanel();

    Orvi::OrviControlBase* getCurrentPanel() const;
    // The class of the current panel (PanelClass::None without one).
    ObjectPanelTable::PanelClass getCurrentPanelClass() const;
    // Released panels whose deletion waits for the next turn.
    int pendingDeletions() const;
    // Puts a factory in the table for a Type (0 to 33; others are ignored); an empty one clears
    // the entry.
    void setFactory(int type, Factory factory);

private:
    Orvi::OrviControlBase* makeFromEntry(const ObjectPanelTable::PanelEntry& entry,
                                         const Context& context);
    void scheduleDeletion();
    void deletePending();

    NoteHelper* m_note = nullptr;
    Orvi::PageDoc* m_pageDoc = nullptr;
    QWidget* m_canvasWindow = nullptr;
    Orvi::OrviControlBase* m_current = nullptr;
    ObjectPanelTable::PanelClass m_currentClass = ObjectPanelTable::PanelClass::None;
    ObjectPanelManager* m_currentManager = nullptr;
    bool m_placeholder = false;
    // The placeholder is held in the object registry by the generator as well as by its panel
    // (whose going gives its own hold back, and would delete an object nobody else holds).
    bool m_placeholderHeld = false;
    std::array<Factory, ObjectPanelTable::kTypeCount> m_factories;
    struct Released {
        std::unique_ptr<Orvi::OrviControlBase> panel;
        std::unique_ptr<Orvi::ObjectBase> placeholder;
        // Given back to the registry, not deleted, when the generator holds it.
        bool held = false;
    };
    std::vector<Released> m_released;
    // The receiver of the queued deletion; going with the generator drops a queued one.
    std::unique_ptr<QObject> m_turn;
    bool m_deletionQueued = false;
};

}  // namespace ControlCore
