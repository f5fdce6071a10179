/*
 * Creates the panel for a selection, keeps it as the current one and later disposes of it.
 * onCreatePanel() first releases the old panel, then has makePanel() choose a table entry and
 * build from it, and finally gives the panel its objects and sets it on the canvas. Paste and crop
 * requests without a selected object get a placeholder object made here. Released panels and
 * placeholders are collected in m_released and deleted in a later turn of the event loop, or at
 * once by the destructor.
 */
#include "ObjectPanelGenerator/ObjectPanelGenerator.h"

#include <QMetaObject>
#include <QObject>
#include <memory>
#include <new>
#include <utility>

#include "CanvasHelper/CanvasHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectPanelContainer/ObjectPanelContainer.h"
#include "ObjectPanelGenerator/FramePanelFactories.h"
#include "ObjectPanelGenerator/ImagePanelFactories.h"
#include "ObjectPanelGenerator/TextPanelFactories.h"
#include "ObjectPanelGeometry/ObjectPanelGeometry.h"
#include "ObjectPanelList/ObjectPanelList.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "ObjectPanelStroke/ObjectPanelStroke.h"
#include "ObjectPanelTrace.h"
#include "ObjectUtil/ObjectUtil.h"
#include "orvi/List.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviControlContainer.h"
#include "orvi/OrviControlImage.h"
#include "orvi/OrviControlList.h"
#include "orvi/OrviControlStroke.h"
#include "orvi/OrviControlTextBox.h"

namespace ControlCore {

namespace {

using ObjectPanelTable::PanelClass;
using ObjectPanelTable::PanelEntry;

constexpr int kPressHideMenu = 1;
constexpr int kTypePaste = 27;
constexpr int kTypeCrop = 28;

// The request's Types, read once; none for a missing list.
std::vector<int> typesOf(const Orvi::List* typeList) {
    std::vector<int> types;
    const int count = typeList ? typeList->GetCount() : 0;
    types.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        const auto* value = static_cast<const int*>(typeList->Get(i));
        // A null entry becomes type 0 instead of being skipped, so the number of types still
        // equals the number of entries; makePanel() depends on that count.
        types.push_back(value ? *value : 0);
    }
    return types;
}

// Panels of these classes are given the whole selected list; the others receive a single object.
bool isListClass(PanelClass panelClass) {
    return panelClass == PanelClass::List || panelClass == PanelClass::ListUnsupportedObject;
}

// Hands one object to the panel through the setter of the panel's engine kind.
void handOver(Orvi::OrviControlBase* panel, Orvi::ObjectBase* object) {
    // The object must not be null. Its own type selects the setter, and the dynamic_cast then
    // checks the panel: if the two do not fit, the panel simply gets no object.
    switch (object->GetType()) {
        case Orvi::ObjectBase::TYPE_STROKE:
            if (auto* c = dynamic_cast<Orvi::OrviControlStroke*>(panel))
                c->SetControlObject(static_cast<Orvi::ObjectStroke*>(object));
            break;
        case Orvi::ObjectBase::TYPE_IMAGE:
            if (auto* c = dynamic_cast<Orvi::OrviControlImage*>(panel))
                c->SetControlObject(static_cast<Orvi::ObjectImage*>(object));
            break;
        case Orvi::ObjectBase::TYPE_CONTAINER:
            if (auto* c = dynamic_cast<Orvi::OrviControlContainer*>(panel))
                c->SetControlObject(static_cast<Orvi::ObjectContainer*>(object));
            break;
        case Orvi::ObjectBase::TYPE_TEXT_BOX:
            if (ObjectUtil::isEqualType(getObjectType(object), OBJECT_TYPE_TEXT_BOX)) {
                object->SetRotable(true);
                panel->SetContextMenuVisible(true);
            }
            if (auto* c = dynamic_cast<Orvi::OrviControlTextBox*>(panel))
                c->SetControlObject(static_cast<Orvi::ObjectTextBox*>(object));
            break;
        default:
            break;
    }
}

}  // namespace

// m_turn is a plain QObject that serves as the context for queued deletions, so the generator need
// not be a QObject itself.
ObjectPanelGenerator::ObjectPanelGenerator(NoteHelper* note)
    : m_note(note), m_turn(std::make_unique<QObject>()) {
    PANEL_TRACE("ObjectPanelGenerator(note=%p)", static_cast<void*>(note));
    // Read once here; panels made later get this same document, so another page document needs
    // another generator.
    m_pageDoc = note ? note->getCurrentPageDoc() : nullptr;
    // The built panels; the other entries stay empty until their panels exist.
    m_factories[0] = [](const Context& c) -> Orvi::OrviControlBase* {
        return new (std::nothrow)
            ObjectPanelListUnsupportedObject(c.pageDoc, c.note, c.canvasWindow);
    };
    // These calls write into the same table as the assignments around them. For a type set twice
    // the later assignment wins.
    registerImagePanels(*this);
    registerFramePanels(*this);
    registerTextAndDatePanels(*this);
    // Strokes (24, 26), the paste placeholder (27) and image lists (6, 29).
    const Factory stroke = [](const Context& c) -> Orvi::OrviControlBase* {
        return new (std::nothrow) ObjectPanelStroke(c.pageDoc, c.note, c.canvasWindow);
    };
    m_factories[24] = stroke;
    m_factories[26] = stroke;
    m_factories[27] = [](const Context& c) -> Orvi::OrviControlBase* {
        return new (std::nothrow) ObjectPanelStrokePaste(c.pageDoc, c.note);
    };
    const Factory imageList = [](const Context& c) -> Orvi::OrviControlBase* {
        return new (std::nothrow) ObjectPanelContainerImageList(c.pageDoc, c.note);
    };
    m_factories[6] = imageList;
    m_factories[29] = imageList;
}

ObjectPanelGenerator::~ObjectPanelGenerator() {
    PANEL_TRACE("~ObjectPanelGenerator()");
    // The release queues a deletion, but the generator will not be there to serve it, so the
    // pending objects are deleted directly. The queued call captures this; Qt discards it when its
    // context object m_turn is destroyed.
    releaseObjectPanel();
    deletePending();
}

// Must run before a panel is requested if that panel is to receive the canvas window, because the
// window goes into the context built in makePanel().
bool ObjectPanelGenerator::construct(QWidget* canvasWindow) {
    PANEL_TRACE("construct(canvasWindow=%p)", static_cast<void*>(canvasWindow));
    m_canvasWindow = canvasWindow;
    return true;
}

// Replaces an earlier factory for the type. A type outside the table is ignored without a report.
void ObjectPanelGenerator::setFactory(int type, Factory factory) {
    if (type < 0 || type >= ObjectPanelTable::kTypeCount) return;
    m_factories[static_cast<size_t>(type)] = std::move(factory);
}

Orvi::OrviControlBase* ObjectPanelGenerator::getCurrentPanel() const {
    return m_current;
}

ObjectPanelTable::PanelClass ObjectPanelGenerator::getCurrentPanelClass() const {
    // The check on m_current matters because makePanel() sets m_currentClass on its own, while
    // m_current is set in onCreatePanel().
    return m_current ? m_currentClass : PanelClass::None;
}

int ObjectPanelGenerator::pendingDeletions() const {
    return static_cast<int>(m_released.size());
}

// The caller owns the returned panel. Null means that no factory serves the entry's class or that
// the panel could not be allocated.
Orvi::OrviControlBase* ObjectPanelGenerator::makeFromEntry(const PanelEntry& entry,
                                                           const Context& context) {
    Orvi::OrviControlBase* panel = nullptr;
    if (entry.panelClass == PanelClass::List) {
        panel =
            new (std::nothrow) ObjectPanelList(context.pageDoc, context.note, context.canvasWindow);
    } else {
        // The entry's class decides the factory: an object whose kind did not match its Type's
        // panel gets the unsupported-object panel of entry 0.
        int type = -1;
        // Ends at the lowest type whose table entry has the wanted class and whose factory is set.
        // Types sharing a class are therefore served by the first one's factory, and the differing
        // style is applied afterwards from the entry itself.
        for (int t = 0; t < ObjectPanelTable::kTypeCount && type < 0; ++t)
            if (ObjectPanelTable::panelEntryForType(t).panelClass == entry.panelClass &&
                m_factories[static_cast<size_t>(t)])
                type = t;
        if (type < 0) return nullptr;
        panel = m_factories[static_cast<size_t>(type)](context);
    }
    if (panel) panel->SetStyle(entry.style);
    return panel;
}

Orvi::OrviControlBase* ObjectPanelGenerator::makePanel(Orvi::List* typeList,
                                                       ObjectManager* objectManager,
                                                       ObjectPanelManager* panelManager) {
    const std::vector<int> types = typesOf(typeList);
    PANEL_TRACE("makePanel(typeList=%p,count=%zu)", static_cast<void*>(typeList), types.size());
    PanelEntry entry = ObjectPanelTable::panelEntryForRequest(types.data(), types.size());
    if (entry.panelClass == PanelClass::None) return nullptr;
    // With a single type the selected object's actual kind is considered too, and may lead to
    // another entry than the type alone. Several types, or a list class, keep the entry found for
    // the request.
    if (types.size() == 1 && !isListClass(entry.panelClass)) {
        if (const Orvi::ObjectBase* first =
                objectManager ? objectManager->getFirstOfCurrentObject() : nullptr)
            entry =
                ObjectPanelTable::panelEntryForObject(static_cast<int>(first->GetType()), types[0]);
    }
    const Context context{m_note, m_pageDoc, m_canvasWindow, objectManager, panelManager};
    Orvi::OrviControlBase* panel = makeFromEntry(entry, context);
    // Recorded after success, since onCreatePanel() uses it to choose between list and single
    // object.
    if (panel) m_currentClass = entry.panelClass;
    return panel;
}

// The panel returned stays owned by the generator until releaseObjectPanel(); the caller must not
// delete it. Null means no panel was made, and the previous one has been released even then.
Orvi::OrviControlBase* ObjectPanelGenerator::onCreatePanel(Orvi::List* typeList,
                                                           Orvi::List* rectList, int pressType,
                                                           ObjectPanelManager* panelManager,
                                                           ObjectManager* objectManager) {
    PANEL_TRACE(
        "onCreatePanel(typeList=%p,rectList=%p,pressType=%d,panelManager=%p,"
        "objectManager=%p)",
        static_cast<void*>(typeList), static_cast<void*>(rectList), pressType,
        static_cast<void*>(panelManager), static_cast<void*>(objectManager));
    // Comes first because the fields set below describe a single panel; setting them earlier would
    // lose the pointer to the old one and its placeholder.
    releaseObjectPanel();
    Orvi::OrviControlBase* panel = makePanel(typeList, objectManager, panelManager);
    if (!panel) return nullptr;
    m_current = panel;
    m_currentManager = panelManager;
    CanvasHelper* canvas = m_note ? m_note->getCanvasHelper() : nullptr;
    // Called after the panel has been given its object or list, so the canvas does not receive a
    // panel that is still empty. Without a canvas helper the panel is kept but not set anywhere.
    auto bind = [&] {
        if (canvas) canvas->setControl(panel);
    };

    if (isListClass(m_currentClass)) {
        if (auto* list = dynamic_cast<Orvi::OrviControlList*>(panel))
            list->SetControlObject(objectManager ? objectManager->getSelectedObjectList()
                                                 : nullptr);
        bind();
    } else {
        Orvi::ObjectBase* first =
            objectManager ? objectManager->getFirstOfCurrentObject() : nullptr;
        const int type = *static_cast<const int*>(typeList->Get(0));
        const void* rectEntry = rectList && rectList->GetCount() > 0 ? rectList->Get(0) : nullptr;
        if (first) {
            handOver(panel, first);
            bind();
        } else if (type == kTypePaste && rectEntry) {
            // The unique_ptr covers the failure path: if Construct() fails, the stroke is deleted
            // and the panel is returned without object and without being set on the canvas.
            auto stroke = std::make_unique<Orvi::ObjectStroke>();
            if (stroke->Construct()) {
                // The entry is read as an integer Rect here, but as a RectF in the crop branch, so
                // the caller's list must hold the kind that belongs to the type.
                const ObjectPanelGeometry::WholePoint centre =
                    ObjectPanelGeometry::pasteCentre(*static_cast<const Orvi::Rect*>(rectEntry));
                const float cx = static_cast<float>(centre.x);
                const float cy = static_cast<float>(centre.y);
                // A rectangle one unit wide and high with its corner at the centre: a centre of
                // (100, 50) gives (100, 50, 101, 51).
                stroke->SetRect(Orvi::RectF{cx, cy, cx + 1.0f, cy + 1.0f}, true);
                setObjectType(stroke.get(), kTypePaste);
                // Remembers whether the generator obtained a hold of its own, as deletePending()
                // must give back exactly that hold.
                m_placeholderHeld = stroke->BindInstance();
                panel->Fit();
                if (auto* c = dynamic_cast<Orvi::OrviControlStroke*>(panel))
                    c->SetControlObject(stroke.get());
                bind();
                m_placeholder = true;
                // From here no member points to the placeholder. releaseObjectPanel() finds it
                // again as the first object in the panel's list, with m_placeholder telling it to
                // look.
                stroke.release();
            }
            return panel;
        } else if (type == kTypeCrop && rectEntry) {
            auto image = std::make_unique<Orvi::ObjectImage>();
            if (image->Construct()) {
                image->SetRect(*static_cast<const Orvi::RectF*>(rectEntry), true);
                image->SetRotable(false);
                // The crop frame takes over the rotation of the object being cropped; without a
                // manager or target the image keeps the rotation it was constructed with.
                if (const Orvi::ObjectBase* target =
                        panelManager ? panelManager->getCropObject() : nullptr)
                    image->SetRotation(target->GetRotation());
                panel->Fit();
                image->SetVisibility(false);
                setObjectType(image.get(), kTypeCrop);
                m_placeholderHeld = image->BindInstance();
                if (auto* c = dynamic_cast<Orvi::OrviControlImage*>(panel))
                    c->SetControlObject(image.get());
                bind();
                m_placeholder = true;
                image.release();
            }
            return panel;
        } else {
            // Neither an object nor a usable rectangle: the panel becomes current but is not set
            // on the canvas.
            if (pressType == kPressHideMenu) panel->SetContextMenuVisible(false);
            return panel;
        }
    }
    if (pressType == kPressHideMenu) panel->SetContextMenuVisible(false);
    return panel;
}

// Does nothing without a current panel, so repeated calls are harmless. Ownership of the panel and
// its placeholder moves to m_released; the objects themselves live on until the next deletion.
void ObjectPanelGenerator::releaseObjectPanel() {
    Orvi::OrviControlBase* panel = m_current;
    if (!panel) return;
    PANEL_TRACE("releaseObjectPanel(panel=%p)", static_cast<void*>(panel));
    Orvi::ObjectBase* placeholder = nullptr;
    // The flag is copied and reset before the panel closes, so a panel created during Close()
    // starts with a clean one and this release still knows its own value.
    const bool held = m_placeholderHeld;
    m_placeholderHeld = false;
    if (m_placeholder) {
        m_placeholder = false;
        // The list is read before Close(), while the panel still has its objects.
        Orvi::ObjectList* list = panel->GetObjectList();
        Orvi::ObjectBase* first = list && list->GetCount() > 0 ? list->Get(0) : nullptr;
        const int type = first ? getObjectType(first) : 0;
        // The type is checked as well as the flag, so that an object of the note which has come
        // first in the list is not taken for the placeholder and deleted.
        if (type == kTypePaste || type == kTypeCrop) placeholder = first;
    }
    // Off first: a panel closing reports to the object layer, which may ask for a new panel.
    m_current = nullptr;
    ObjectPanelManager* manager = m_currentManager;
    m_currentManager = nullptr;
    m_currentClass = PanelClass::None;
    if (!panel->IsClosed()) {
        // A panel in an editing mode has its touch off and refuses to close.
        panel->SetTouchEnabled(true);
        panel->Close();
    }
    CanvasHelper* canvas = m_note ? m_note->getCanvasHelper() : nullptr;
    // Closing may already have led to another panel being set; the canvas is cleared only if it
    // still shows this one.
    if (canvas && canvas->getControl() == panel) canvas->setControl(nullptr);
    if (manager) manager->forgetPanel(panel);
    // Kept for later instead of deleted here, so that code further up the call stack can go on
    // using the panel until control returns to the event loop.
    m_released.push_back({std::unique_ptr<Orvi::OrviControlBase>(panel),
                          std::unique_ptr<Orvi::ObjectBase>(placeholder), held});
    scheduleDeletion();
}

void ObjectPanelGenerator::scheduleDeletion() {
    // One queued call serves any number of releases, since deletePending() empties the whole
    // collection.
    if (m_deletionQueued) return;
    m_deletionQueued = true;
    QMetaObject::invokeMethod(
        m_turn.get(),
        [this] {
            // Reset before deleting, so that a release caused by a destructor can queue a turn of
            // its own.
            m_deletionQueued = false;
            deletePending();
        },
        Qt::QueuedConnection);
}

void ObjectPanelGenerator::deletePending() {
    // The panel before its placeholder: the panel still lists it.
    std::vector<Released> released;
    // The swap leaves m_released empty while the destructors run. A release made from one of them
    // then adds to the member and not to the vector being looped over, whose iterators would
    // become invalid.
    released.swap(m_released);
    for (Released& entry : released) {
        entry.panel.reset();
        // The panel held the placeholder too and has given its hold back; the generator's
        // own hold is the last, and giving it back deletes the placeholder.
        if (entry.placeholder && entry.held) entry.placeholder.release()->ReleaseInstance();
    }
    // Placeholders for which no hold was obtained are still owned by their unique_ptr and are
    // deleted here, after their panels.
    released.clear();
}

}  // namespace ControlCore
