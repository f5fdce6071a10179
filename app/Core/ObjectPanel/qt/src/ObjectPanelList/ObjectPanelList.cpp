/*
 * Runs the panel of a selection of several objects, keeping its own list of them and applying
 * flips, resizes and shape redraws to it. SetControlObject fills the list and works out from it
 * the cached traits, the shape images and the look each figure has at that moment. The touch and
 * paint overrides read those caches and do not walk the list again. OnObjectChanged redraws the
 * shapes whose look differs from the cached one before the base is told. setListRect scales from
 * the rectangle getListRect stored last, so getListRect has to run first.
 */
#include "ObjectPanelList/ObjectPanelList.h"

#include <memory>
#include <optional>
#include <vector>

#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelGeometry/ObjectPanelGeometry.h"
#include "ObjectPanelTrace.h"
#include "ObjectUtil/ObjectUtil.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

namespace G = ObjectPanelGeometry;

constexpr int kActionUp = 1;

// A key of the shapes' extra data that the common key table does not hold.
class Key {
public:
    explicit Key(const char* text) { m_text.Construct(text); }
    const Orvi::String* get() const { return &m_text; }

private:
    Orvi::String m_text;
};

// Built on the first call and kept until the process ends, so the returned pointer stays valid.
const Orvi::String* flipStateKey() {
    static const Key key("flipState");
    return key.get();
}

// What a figure's picture is drawn from: its size, flip, line width and colours. A picture drawn
// from the same values is the same picture.
struct ShapeLook {
    // Tells which figure the look belongs to; operator== leaves it out, as only the drawn values
    // matter.
    const Orvi::ObjectBase* shape = nullptr;
    float width = 0, height = 0;
    int flip = 0, weight = 0, strokeColor = 0, fillColor = 0;
    // The position takes no part: a move from left 0, right 10 to left 20, right 30 keeps width 10
    // and so compares equal. Sizes are compared exactly, so even a tiny resize counts as a new
    // look.
    bool operator==(const ShapeLook& o) const {
        return width == o.width && height == o.height && flip == o.flip && weight == o.weight &&
               strokeColor == o.strokeColor && fillColor == o.fillColor;
    }
};

ShapeLook lookOf(const Orvi::ObjectBase* shape) {
    static const Key weight("strokeWeight"), stroke("strokeColor"), fill("fillColor");
    const Orvi::RectF r = shape->GetRect();
    ShapeLook look;
    look.shape = shape;
    look.width = r.right - r.left;
    look.height = r.bottom - r.top;
    look.flip = shape->GetExtraDataInt(flipStateKey());
    look.weight = shape->GetOorDataInt(weight.get());
    look.strokeColor = ObjectUtil::colorFromString(shape->GetOorDataString(stroke.get()));
    look.fillColor = ObjectUtil::colorFromString(shape->GetOorDataString(fill.get()));
    return look;
}

G::ObjectTraits traitsOf(const Orvi::ObjectBase* object) {
    G::ObjectTraits traits;
    if (!object) return traits;
    traits.kind = static_cast<int>(object->GetType());
    traits.type = getObjectType(object);
    traits.shapeType =
        object->GetExtraDataInt(ObjectConfigSpec::string(ObjectConfigSpec::SHAPE_TYPE));
    // isShapeImage judges the traits filled in so far, so kind, type and shape type have to be set
    // before this test.
    if (G::isShapeImage(traits))
        traits.lineShape = ObjectUtil::getIsLineShapeObject(
            object->GetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE)));
    return traits;
}

// Gives one entry per list slot, default traits for a null object, so index i here is index i in
// the list. SetControlObject relies on that match.
std::vector<G::ObjectTraits> traitsOf(const Orvi::ObjectList* list) {
    std::vector<G::ObjectTraits> out;
    const int count = list ? list->GetCount() : 0;
    for (int i = 0; i < count; ++i) out.push_back(traitsOf(list->Get(i)));
    return out;
}

}  // namespace

struct ObjectPanelList::State {
    // The raw pointers of this struct are not owned: nothing here deletes them, so they must stay
    // valid while the panel uses them.
    NoteHelper* note = nullptr;
    ObjectPanelListener::OnMenuSelected* menuListener = nullptr;
    ObjectPanelListener::OnControlSizeChanged* sizeListener = nullptr;
    // Null when the list could not be constructed; users test for that first.
    std::unique_ptr<Orvi::ObjectList> objects;
    Orvi::RectF listRect{};
    QWidget* canvasWindow = nullptr;
    // What the touch and paint overrides ask, worked out once per selection.
    int includeShape = 0;
    bool keepRatio = false;
    // The shape images of the selection in list order, and the look each figure (a shape that is
    // no line) was last drawn with.
    std::vector<Orvi::ObjectBase*> shapes;
    // Same order as shapes with the lines left out; OnObjectChanged pairs the two by that order.
    std::vector<ShapeLook> drawn;
};

ObjectPanelList::ObjectPanelList(Orvi::PageDoc* pageDoc, NoteHelper* note, QWidget* canvasWindow)
    : Orvi::OrviControlList(pageDoc), m_state(std::make_unique<State>()) {
    PANEL_TRACE("ObjectPanelList(pageDoc=%p,note=%p,canvasWindow=%p)", static_cast<void*>(pageDoc),
                static_cast<void*>(note), static_cast<void*>(canvasWindow));
    m_state->note = note;
    ObjectPanelList::Construct();
    m_state->canvasWindow = canvasWindow;
}

ObjectPanelList::~ObjectPanelList() {
    PANEL_TRACE("~ObjectPanelList()");
}

bool ObjectPanelList::Construct() {
    PANEL_TRACE("Construct()");
    // A repeated call keeps the list that is already there. A list that fails to construct is
    // dropped, which leaves objects null.
    if (!m_state->objects) {
        auto objects = std::make_unique<Orvi::ObjectList>();
        if (objects->Construct()) m_state->objects = std::move(objects);
    }
    return Orvi::OrviControlList::Construct();
}

void ObjectPanelList::setOnMenuSelected(ObjectPanelListener::OnMenuSelected* listener) {
    PANEL_TRACE("setOnMenuSelected(listener=%p)", static_cast<void*>(listener));
    m_state->menuListener = listener;
}

void ObjectPanelList::setOnControlSizeChanged(ObjectPanelListener::OnControlSizeChanged* listener) {
    PANEL_TRACE("setOnControlSizeChanged(listener=%p)", static_cast<void*>(listener));
    m_state->sizeListener = listener;
}

NoteHelper* ObjectPanelList::getNote() const {
    return m_state->note;
}
QWidget* ObjectPanelList::getCanvasWindow() const {
    return m_state->canvasWindow;
}
// The panel keeps ownership; the result may be null, which the property methods test in their
// loops.
Orvi::ObjectList* ObjectPanelList::getPanelObjects() const {
    return m_state->objects.get();
}

void ObjectPanelList::SetControlObject(Orvi::ObjectList* objects) {
    PANEL_TRACE("SetControlObject(objects=%p,count=%d)", static_cast<void*>(objects),
                objects ? objects->GetCount() : 0);
    Orvi::OrviControlList::SetControlObject(objects);
    if (!m_state->objects) return;
    // The argument must be a different list from the panel's own, because this empties the latter
    // before Add reads the former. A null argument leaves the panel with an empty selection.
    m_state->objects->RemoveAll();
    if (objects) m_state->objects->Add(objects);
    const std::vector<G::ObjectTraits> traits = traitsOf(m_state->objects.get());
    m_state->includeShape = G::includeShapeObject(traits.data(), traits.size());
    m_state->keepRatio = G::findKeepRatio(traits.data(), traits.size());
    // Both hold raw pointers into the earlier selection, so they are emptied before the new shapes
    // go in.
    m_state->shapes.clear();
    m_state->drawn.clear();
    for (size_t i = 0; i < traits.size(); ++i) {
        if (!G::isShapeImage(traits[i])) continue;
        Orvi::ObjectBase* shape = m_state->objects->Get(static_cast<int>(i));
        m_state->shapes.push_back(shape);
        // The look at selection time is the baseline: a figure selected at width 100 and stretched
        // to 120 differs from it at the next OnObjectChanged and is drawn again.
        if (!traits[i].lineShape) m_state->drawn.push_back(lookOf(shape));
    }
}

void ObjectPanelList::OnMenuSelected(int itemId) {
    PANEL_TRACE("OnMenuSelected(itemId=%d)", itemId);
    if (m_state->menuListener) m_state->menuListener->onListMenuSelected(itemId);
}

void ObjectPanelList::OnSizeChanged(int w, int h, int oldw, int oldh) {
    PANEL_TRACE("OnSizeChanged(w=%d,h=%d,oldw=%d,oldh=%d)", w, h, oldw, oldh);
    Orvi::OrviControlList::OnSizeChanged(w, h, oldw, oldh);
    // The listener gets the control's rectangle as it stands after the base has handled the new
    // size.
    if (m_state->sizeListener) m_state->sizeListener->onControlSizeChanged(GetRect());
}

bool ObjectPanelList::OnTouchEvent(Orvi::MotionEvent* event) {
    PANEL_TRACE("OnTouchEvent(event=%p)", static_cast<void*>(event));
    // Lifting the finger hides the context menu; the event then goes on to OrviControlBase, past
    // OrviControlList.
    if (event && event->GetAction() == kActionUp) SetContextMenuVisible(false);
    return Orvi::OrviControlBase::OnTouchEvent(event);
}

void ObjectPanelList::Close() {
    PANEL_TRACE("Close()");
    // A close request is ignored while touch is disabled.
    if (IsTouchEnabled()) Orvi::OrviControlBase::Close();
}

void ObjectPanelList::OnDrawBorder(QPainter* painter, Orvi::RectF* rect,
                                   const Orvi::ObjectBase* object, bool) {
    // The caller's flag is dropped for the value cached for the whole selection, so each border is
    // drawn under the same ratio rule.
    Orvi::OrviControlBase::OnDrawBorder(painter, rect, object, findKeepRatioObject());
}

void ObjectPanelList::OnCheckTouchPosition(const Orvi::RectF* rect, int x, int y,
                                           const Orvi::ObjectBase* object, CTouchState* state) {
    const bool keepRatio = findKeepRatioObject();
    Orvi::OrviControlBase::OnCheckTouchPosition(rect, x, y, object, state);
    // Has to follow the base call, since it adjusts the zone the base has just found.
    if (state) state->zone = G::keepRatioZone(state->zone, keepRatio);
}

void ObjectPanelList::OnFlip(int flags, Orvi::ObjectBase* object) {
    PANEL_TRACE("OnFlip(flags=%d,object=%p)", flags, static_cast<void*>(object));
    Orvi::OrviControlList::OnFlip(flags, object);
    // The flags go to each shape of the selection, whichever object was passed. Flip is part of
    // ShapeLook, so a figure whose state changes is drawn again at the next OnObjectChanged.
    for (Orvi::ObjectBase* shape : m_state->shapes) {
        shape->SetExtraDataInt(flipStateKey(),
                               G::flippedState(shape->GetExtraDataInt(flipStateKey()), flags));
    }
}

void ObjectPanelList::OnObjectChanged() {
    PANEL_TRACE("OnObjectChanged()");
    struct Before {
        Orvi::ObjectBase* shape;
        Orvi::RectF rect;
    };
    std::vector<Before> shapes;
    shapes.reserve(m_state->shapes.size());
    // The rectangles are taken before applyChange, which may alter them; updateShapeAfterTransform
    // needs the earlier ones.
    for (Orvi::ObjectBase* shape : m_state->shapes) shapes.push_back({shape, shape->GetRect()});
    if (isIncludeShapeObject() != 0) applyChange();
    // Both in list order, the looks without the lines.
    size_t next = 0;
    for (const Before& before : shapes) {
        // A figure whose look did not change (a move) keeps its picture: drawing it again from
        // its shape file would give the same one.
        ShapeLook* drawn = nullptr;
        // Walks both lists once. With shapes A, line L, B and looks A, B: A matches slot 0 and
        // moves next to 1, L matches nothing and leaves next at 1, B then matches slot 1.
        for (size_t j = next; j < m_state->drawn.size() && !drawn; ++j) {
            if (m_state->drawn[j].shape != before.shape) continue;
            drawn = &m_state->drawn[j];
            next = j + 1;
        }
        // A line has no stored look and skips this test, so it is updated on each call.
        if (drawn) {
            const ShapeLook now = lookOf(before.shape);
            if (now == *drawn) continue;
            *drawn = now;
        }
        ObjectUtil::updateShapeAfterTransform(before.shape, before.rect);
    }
    Orvi::OrviControlList::OnObjectChanged();
}

Orvi::RectF ObjectPanelList::getListRect() {
    PANEL_TRACE("getListRect()");
    Orvi::ObjectList* list = m_state->objects.get();
    const int count = list ? list->GetCount() : 0;
    std::vector<Orvi::RectF> rects;
    for (int i = 0; i < count; ++i)
        if (const Orvi::ObjectBase* object = list->Get(i)) rects.push_back(object->GetRect());
    // When there is no union to take, the rectangle stored earlier is kept and returned.
    if (std::optional<Orvi::RectF> u = G::unionOf(rects.data(), rects.size()))
        m_state->listRect = *u;
    return m_state->listRect;
}

void ObjectPanelList::setListRect(int width, int height) {
    PANEL_TRACE("setListRect(width=%d,height=%d)", width, height);
    const std::optional<G::ListScale> scale =
        G::listScale(m_state->listRect, static_cast<float>(width), static_cast<float>(height));
    // Without a usable scale no object is touched and no change is reported.
    if (!scale) return;
    Orvi::ObjectList* list = m_state->objects.get();
    const int count = list ? list->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        Orvi::ObjectBase* object = list->Get(i);
        if (!object) continue;
        if (std::optional<Orvi::RectF> rect = G::scaleRect(object->GetRect(), *scale))
            object->SetRect(*rect, false);
    }
    // Runs after all rectangles are set. The final getListRect stores the new union, from which
    // the next setListRect call scales.
    Fit();
    OnObjectChanged();
    getListRect();
}

int ObjectPanelList::isIncludeShapeObject() const {
    // Worked out in SetControlObject; it does not follow later changes to the objects.
    return m_state->includeShape;
}

bool ObjectPanelList::findKeepRatioObject() const {
    return m_state->keepRatio;
}

ObjectPanelListUnsupportedObject::ObjectPanelListUnsupportedObject(Orvi::PageDoc* pageDoc,
                                                                   NoteHelper* note,
                                                                   QWidget* canvasWindow)
    : ObjectPanelList(pageDoc, note, canvasWindow) {
    PANEL_TRACE("ObjectPanelListUnsupportedObject()");
}

ObjectPanelListUnsupportedObject::~ObjectPanelListUnsupportedObject() {
    PANEL_TRACE("~ObjectPanelListUnsupportedObject()");
}

}  // namespace ControlCore
