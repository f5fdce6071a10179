// The object manager's operations on objects already on the current page: hit tests at a view
// position, selection and removal, the media objects' play requests, the z-order moves, the crop
// mode of the image panel and the paste of objects from the object clipboard.

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectManager/ObjectManagerImpl.h"
#include "ObjectTraceQt.h"
#include "ObjectUtil/ObjectUtil.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "PageDocHelper/PageDocHelper.h"
#include "StringConversions/StringConversions.h"
#include "Vectorix/VectorixIF.h"
#include "orvi/List.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviControlTextBox.h"
#include "orvi/OrviTextMeasure.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

// Refused media and left-out pastes are written at every verbosity.
#define SELECTION_FAILURE(...) ORVI_LOG(0, "[CORE] ", __VA_ARGS__)

namespace ControlCore {

namespace {

// Hit-test filters of PageDoc (bit t - 1 selects object kind t).
constexpr unsigned kFindTextBox = 2;
constexpr unsigned kFindImage = 4;
constexpr unsigned kFindContainer = 8;
// Bits 0 to 4 together, 1 + 2 + 4 + 8 + 16, and so the kinds 1 to 5.
constexpr unsigned kFindAll = 31;
// The control type of a text-box control, and the style a media tap gives the control.
constexpr int kTextControlType = 1;
constexpr int kMediaControlStyle = 1;
// Press types the panels are shown with: the media panels, the crop panel.
constexpr int kMediaPanelPress = 0;
constexpr int kCropPanelPress = 1;

const Orvi::String* selectionKey(ObjectConfigSpec::Key key) {
    return ObjectConfigSpec::string(key);
}

// A key made for the call.
class CallKey {
public:
    // The string lives inside the object, so a CallKey must stay in scope for as long as the
    // pointer from get is in use.
    explicit CallKey(const char* text) { m_text.Construct(text); }
    const Orvi::String* get() const { return &m_text; }

private:
    Orvi::String m_text;
};

// The page is looked up anew on every call and not remembered, so a change of page is seen at
// once. Callers must expect null.
Orvi::PageDoc* pageOf(ObjectManager& manager) {
    NoteHelper* note = manager.getNote();
    return note ? note->getCurrentPageDoc() : nullptr;
}

// The objects of the kinds at the view position, bottom to top; null without a page.
const Orvi::ObjectList* objectsAt(ObjectManager& manager, unsigned filter, float x, float y) {
    Orvi::PageDoc* page = pageOf(manager);
    if (!page) return nullptr;
    // Callers pass view positions while the page searches in its own coordinates; without this
    // step, hits would be off as soon as the canvas is scrolled or zoomed.
    const Orvi::PointF point = ObjectUtil::convertAbsolute(Orvi::PointF{x, y}, manager.getNote());
    return page->FindObjectAtPosition(filter, point.x, point.y);
}

// The topmost object of the kinds at the position whose type value is one of the values.
Orvi::ObjectBase* topmostOfTypes(ObjectManager& manager, unsigned filter, float x, float y,
                                 std::initializer_list<int> types) {
    const Orvi::ObjectList* found = objectsAt(manager, filter, x, y);
    // The list runs from bottom to top, so walking it from the end meets the topmost object first.
    // Objects of other types lying above are skipped and do not hide a match beneath them. Without
    // a list the index starts at -1 and the loop does not run.
    for (int i = found ? found->GetCount() - 1 : -1; i >= 0; --i) {
        Orvi::ObjectBase* object = found->Get(i);
        const int type = getObjectType(object);
        for (int wanted : types)
            if (object && ObjectUtil::isEqualType(type, wanted)) return object;
    }
    return nullptr;
}

bool ensureConstructed(Orvi::String* text) {
    // A string that already has a buffer is kept with its text, so whatever a caller appends
    // afterwards lands behind that text.
    return text->GetPointer() || text->Construct();
}

// A media object's text for the key: its extra data's, else its run-time data's.
const Orvi::String* mediaText(const Orvi::ObjectBase* object, ObjectConfigSpec::Key key) {
    const Orvi::String* value = object->GetExtraDataString(selectionKey(key));
    // Only a null falls through to the run-time data: an empty text in the extra data still wins.
    // The result can be null when neither has the key.
    return value ? value : object->GetOorDataString(selectionKey(key));
}

std::string selectionUtf8(const Orvi::String* text) {
    // Null becomes an empty text so that a missing path can still be written to the log.
    return text ? stringToCString(text).toStdString() : std::string();
}

struct IndexedObject {
    int index;
    Orvi::ObjectBase* object;
};

// The listed objects that are on the page with their indexes, in page order (ascending or
// descending), each once.
std::vector<IndexedObject> inPageOrder(Orvi::PageDoc* page, const Orvi::ObjectList* list,
                                       bool ascending) {
    std::vector<IndexedObject> pairs;
    const int count = list->GetCount();
    pairs.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        Orvi::ObjectBase* object = list->Get(i);
        // A null entry and an object that is not on the page both end up with a negative index and
        // are left out.
        const int index = object ? page->GetObjectIndex(object) : -1;
        if (index >= 0) pairs.push_back({index, object});
    }
    std::stable_sort(pairs.begin(), pairs.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? a.index < b.index : a.index > b.index;
    });
    // After the sort, repeated entries lie side by side, as std::unique requires. Indexes 5, 2, 5
    // become 2, 5, 5 in ascending order and then 2, 5.
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                            [](const auto& a, const auto& b) { return a.index == b.index; }),
                pairs.end());
    return pairs;
}

bool finiteRect(const Orvi::RectF& r) {
    // Keeps NaN and infinite edges out of the paste arithmetic, where one bad edge would carry
    // over to the objects placed after it.
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
           std::isfinite(r.bottom);
}

// Both limits are exact as doubles. As a float the upper one would round up to 2147483648 and
// admit a value that an int cannot hold.
constexpr double kIntLow = static_cast<double>(std::numeric_limits<int32_t>::min());
constexpr double kIntHigh = static_cast<double>(std::numeric_limits<int32_t>::max());

bool inIntRange(double value) {
    // NaN fails both comparisons and so counts as out of range.
    return value >= kIntLow && value <= kIntHigh;
}

// A rectangle whose edges and sides all fit an int.
bool fitsInt(double left, double top, double right, double bottom) {
    // The sides need a test of their own: edges at -2000000000 and 2000000000 both fit, yet the
    // width between them, 4000000000, does not.
    return inIntRange(left) && inIntRange(top) && inIntRange(right) && inIntRange(bottom) &&
           inIntRange(right - left) && inIntRange(bottom - top);
}

// Placement of one pasted object, in whole page units.
struct Placement {
    // The edges are doubles although they hold whole numbers, so that shifting them cannot
    // overflow an int before fitsInt has decided. The object is only pointed at, not owned.
    Orvi::ObjectBase* object;
    double left, top, right, bottom;
};

}  // namespace

// ---- Hit tests

Orvi::ObjectBase* ObjectManager::isSelectedVideo(float x, float y) {
    OBJECT_TRACE("isSelectedVideo() (x=%f,y=%f)", x, y);
    // Videos, web videos and video frames are all kept as image objects, hence the image filter;
    // the type value then tells them from plain pictures.
    return topmostOfTypes(*this, kFindImage, x, y,
                          {OBJECT_TYPE_VIDEO, OBJECT_TYPE_WEB_VIDEO, OBJECT_TYPE_VIDEO_FRAME});
}

bool ObjectManager::isSelectedVoiceTag(float x, float y, Orvi::String* path, Orvi::String* time) {
    OBJECT_TRACE("isSelectedVoiceTag() (x=%f,y=%f)", x, y);
    const Orvi::ObjectBase* tag =
        topmostOfTypes(*this, kFindContainer, x, y, {OBJECT_TYPE_VOICE_TAG});
    if (!tag) return false;
    // Both outputs are optional, and the result says only whether a tag was hit: a tag without a
    // stored path still gives true. The path is appended, so a caller that wants it alone must
    // pass an empty string.
    if (path && ensureConstructed(path)) {
        if (const Orvi::String* stored =
                tag->GetExtraDataString(selectionKey(ObjectConfigSpec::VOICE_FILE_PATH)))
            path->Append(stored);
    }
    if (time && ensureConstructed(time))
        time->Append(tag->GetExtraDataInt(selectionKey(ObjectConfigSpec::TIME)));
    return true;
}

bool ObjectManager::isSelectedVoiceTag(float x, float y, QString* path, QString* time) {
    // Fresh strings make sure that the appended values hold this tag's data alone; the caller's
    // strings are written only after a hit.
    Orvi::String sdkPath, sdkTime;
    if (!isSelectedVoiceTag(x, y, &sdkPath, &sdkTime)) return false;
    if (path) *path = stringToCString(&sdkPath);
    if (time) *time = stringToCString(&sdkTime);
    return true;
}

Orvi::ObjectBase* ObjectManager::isSelectedTextBox(float x, float y) {
    OBJECT_TRACE("isSelectedTextBox() (x=%f,y=%f)", x, y);
    return topmostOfTypes(*this, kFindTextBox, x, y, {OBJECT_TYPE_TEXT_BOX});
}

const Orvi::String* ObjectManager::getTextBoxTextAt(float x, float y) {
    Orvi::ObjectBase* box = isSelectedTextBox(x, y);
    // The search matched on the type value, which is a separate mark from the object's kind; the
    // cast below depends on the kind, so that is tested too. The text returned belongs to the box
    // and must not be used after the box has gone.
    if (!box || box->GetType() != Orvi::ObjectBase::TYPE_TEXT_BOX) return nullptr;
    return static_cast<Orvi::ObjectTextBox*>(box)->GetText();
}

bool ObjectManager::isFindTextObject(float x, float y) {
    OBJECT_TRACE("isFindTextObject() (x=%f,y=%f)", x, y);
    const Orvi::ObjectList* found = objectsAt(*this, kFindTextBox, x, y);
    // Any text box object counts here, whatever its type value, whereas isSelectedTextBox insists
    // on the type as well.
    return found && found->GetCount() > 0;
}

bool ObjectManager::isFindObject(float x, float y) {
    OBJECT_TRACE("isFindObject() (x=%f,y=%f)", x, y);
    Orvi::PageDoc* page = pageOf(*this);
    if (!page) return false;
    CPageDocHelper helper(page);
    const Orvi::PointF point = ObjectUtil::convertAbsolute(Orvi::PointF{x, y}, getNote());
    // The search goes through the page helper and not through objectsAt, so the position has to be
    // converted here as well.
    const Orvi::ObjectList* found = helper.FindTopObjectAtPosition(kFindAll, point.x, point.y);
    return found && found->GetCount() > 0;
}

bool ObjectManager::isMoreButtonDown(float x, float y) {
    OBJECT_TRACE("isMoreButtonDown() (x=%f,y=%f)", x, y);
    const Orvi::ObjectList* found = objectsAt(*this, kFindTextBox, x, y);
    if (!found || found->GetCount() <= 0) return false;
    // The page's result list is refilled by the next hit test: take the boxes first.
    std::vector<Orvi::ObjectTextBox*> boxes;
    // Collected from the end, so the topmost box comes first. Both the kind and the type value
    // must match, the kind because of the cast.
    for (int i = found->GetCount() - 1; i >= 0; --i) {
        Orvi::ObjectBase* object = found->Get(i);
        if (object && object->GetType() == Orvi::ObjectBase::TYPE_TEXT_BOX &&
            getObjectType(object) == OBJECT_TYPE_TEXT_BOX)
            boxes.push_back(static_cast<Orvi::ObjectTextBox*>(object));
    }
    const Orvi::PointF point = ObjectUtil::convertAbsolute(Orvi::PointF{x, y}, getNote());
    bool hit = false;
    for (Orvi::ObjectTextBox* box : boxes) {
        Orvi::OrviTextMeasure measure;
        // Without a measure no further box can be judged, so the answer is what the boxes examined
        // so far have given.
        if (!measure.Construct()) return hit;
        measure.SetObjectText(box);
        // Only a box lower than the minimum height of its text goes on to the button test: 80
        // against 120 gives -40 and passes, while equal heights are skipped.
        if (measure.GetHeight() - measure.GetMinimumHeight() >= 0) continue;
        const Orvi::RectF rect = box->GetRect();
        Orvi::RectF button{0, 0, 0, 0};
        // The button is a square in the box's lower right corner. A box no larger than that square
        // in either direction has none: the rectangle stays all zero, and the strict comparisons
        // below cannot hold for it, since no x is both above 0 and below 0.
        if (rect.right - rect.left > kMoreButtonSide && rect.bottom - rect.top > kMoreButtonSide)
            button = Orvi::RectF{rect.right - kMoreButtonSide, rect.bottom - kMoreButtonSide,
                                 rect.right, rect.bottom};
        if (point.x > button.left && point.x < button.right && point.y > button.top &&
            point.y < button.bottom)
            hit = true;
    }
    return hit;
}

// ---- Selection and removal

void ObjectManager::selectFirstObjectInCurrentPageDoc() {
    OBJECT_TRACE("selectFirstObjectInCurrentPageDoc()");
    closePanel();
    Orvi::PageDoc* page = pageOf(*this);
    const Orvi::ObjectList* objects = page ? page->GetObjectList() : nullptr;
    if (!objects || objects->GetCount() <= 0) return;
    // Takes the last entry of the page's list, which is the front of the order as bringToFront
    // uses it. The panel has been closed by then, even if the page turns out to be empty.
    page->SelectObject(objects->Get(objects->GetCount() - 1));
    updateNote();
}

void ObjectManager::getObjectListInCurrentPageDoc() {
    OBJECT_TRACE("getObjectListInCurrentPageDoc()");
    closePanel();
    Orvi::PageDoc* page = pageOf(*this);
    if (!page) return;
    // Nothing is returned, whatever the name suggests: all of the page's objects become its
    // selection. The manager's own current list is not set here; that takes setCurrentObject.
    page->SelectObject(page->GetObjectList());
    updateNote();
}

int ObjectManager::getObjectCount() {
    Orvi::PageDoc* page = pageOf(*this);
    return page ? page->GetObjectCount(true) : 0;
}

Orvi::ObjectBase* ObjectManager::getObject(int type) {
    OBJECT_TRACE("getObject() (type=%d)", type);
    Orvi::PageDoc* page = pageOf(*this);
    const Orvi::ObjectList* objects = page ? page->GetObjectList() : nullptr;
    const int count = objects ? objects->GetCount() : 0;
    // Searches from the back of the page, so among several matches the lowest wins, the opposite
    // of topmostOfTypes.
    for (int i = 0; i < count; ++i) {
        Orvi::ObjectBase* object = objects->Get(i);
        if (object && ObjectUtil::isEqualType(getObjectType(object), type)) return object;
    }
    return nullptr;
}

void ObjectManager::removeObject(Orvi::ObjectBase* object) {
    OBJECT_TRACE("removeObject() (object=%p)", static_cast<void*>(object));
    Orvi::PageDoc* page = pageOf(*this);
    if (!page) return;
    // Only the page is changed here; the manager's current list and crop object are left as they
    // are.
    page->RemoveObject(object);
    updateNote();
}

void ObjectManager::removeSelectedObject() {
    OBJECT_TRACE("removeSelectedObject()");
    Orvi::PageDoc* page = pageOf(*this);
    if (!page) return;
    page->RemoveSelectedObject();
    updateNote();
}

bool ObjectManager::selectTextFromHypertext(Orvi::ObjectBase* object, const Orvi::String* text) {
    OBJECT_TRACE("selectTextFromHypertext() (object=%p)", static_cast<void*>(object));
    Orvi::PageDoc* page = pageOf(*this);
    if (!page || !object || object->GetType() != Orvi::ObjectBase::TYPE_TEXT_BOX || !text ||
        text->GetLength() <= 0)
        return false;
    auto* box = static_cast<Orvi::ObjectTextBox*>(object);
    const Orvi::String* boxText = box->GetText();
    // A box without a text buffer is treated like one that does not contain the text.
    const int start = boxText && boxText->GetPointer() ? boxText->Find(text) : -1;
    if (start < 0) return false;
    // The range ends just past the last character: a text of length 3 found at 2 is selected from
    // 2 to 5.
    const int end = start + text->GetLength();
    setCurrentObject(object);
    page->SelectObject(object);
    updateNote();
    // The control is fetched after the object has been selected, because it is the one shown for
    // the selection that is wanted. If it is missing or of another type the result is false, yet
    // the object stays selected.
    Orvi::OrviControlBase* shown = getCurrentControl();
    if (!shown || shown->GetControlType() != kTextControlType) return false;
    auto* control = dynamic_cast<Orvi::OrviControlTextBox*>(shown);
    if (!control) return false;
    control->SetEditable(true);
    control->SetSelection(start, end);
    // The earlier repaint showed the selected object; this one is needed for the text range set
    // since then.
    updateNote();
    return true;
}

bool ObjectManager::selectTextFromHypertext(Orvi::ObjectBase* object, const QString& text) {
    Orvi::String sdkText;
    if (!cstringToString(text, &sdkText)) return false;
    return selectTextFromHypertext(object, &sdkText);
}

// ---- Media

void ObjectManager::openMediaObject(Orvi::ObjectBase* object) {
    OBJECT_TRACE("openMediaObject() (object=%p)", static_cast<void*>(object));
    if (!object) return;
    // Has to come before the play calls: they take their area from getResizeObjectRectInCanvas,
    // which reads the first current object. It also happens for an unsupported object, which then
    // gets neither panel nor playback.
    setCurrentObject(object);
    const int type = getObjectType(object);
    if (type == OBJECT_TYPE_UNSUPPORTED) return;
    // 0 means that no panel is shown. A video frame shares the panel of a video, so both map to
    // the same type.
    int panelType = 0;
    if (type == OBJECT_TYPE_VIDEO || type == OBJECT_TYPE_VIDEO_FRAME) panelType = OBJECT_TYPE_VIDEO;
    if (type == OBJECT_TYPE_WEB_VIDEO) panelType = OBJECT_TYPE_WEB_VIDEO;
    if (ObjectListener::PanelUiInterface* panel = getPanelUiInterface(); panel && panelType != 0) {
        Orvi::List types, rects;
        // The list holds the address of a local variable, so the panel has to copy the type during
        // the call if it wants to keep it. The rectangle list goes over empty, since the media
        // panels are given no rectangle.
        if (types.Construct() && rects.Construct() && types.Add(&panelType))
            panel->showObjectPanel(&types, &rects, kMediaPanelPress, this);
        // Drops the pointer to the local before the list itself is destroyed.
        types.RemoveAll();
    }
    if (Orvi::OrviControlBase* control = getCurrentControl()) {
        setVisibleContextMenu(false);
        control->SetStyle(kMediaControlStyle);
    }
    if (type == OBJECT_TYPE_VIDEO || type == OBJECT_TYPE_VIDEO_FRAME) playVideo(object);
    if (type == OBJECT_TYPE_WEB_VIDEO) playYoutube(object);
}

namespace {

struct PlayArea {
    int x, y, width, height;
};

PlayArea playArea(Orvi::RectF r) {
    // The sides are computed in double from the original edges and not from the converted x and y:
    // edges 10.6 and 20.4 hand on a width of 9.8, untouched by any rounding of the edges.
    return {ObjectUtil::toStoredInt(r.left), ObjectUtil::toStoredInt(r.top),
            ObjectUtil::toStoredInt(double{r.right} - r.left),
            ObjectUtil::toStoredInt(double{r.bottom} - r.top)};
}

}  // namespace

void ObjectManager::playVideo(Orvi::ObjectBase* object) {
    OBJECT_TRACE("playVideo() (object=%p)", static_cast<void*>(object));
    ObjectListener::OnPlayVideo* listener = getOnPlayVideo();
    if (!listener || !object) return;
    const PlayArea area = playArea(getResizeObjectRectInCanvas());
    const Orvi::String* path = mediaText(object, ObjectConfigSpec::VIDEO_PATH);
    // An empty reason means that the path is accepted; any other text says why it is not and goes
    // to the log.
    if (const std::string reason = ObjectUtil::checkVideoPath(path); !reason.empty()) {
        SELECTION_FAILURE("playVideo() : refused (%s): %s", reason.c_str(),
                          selectionUtf8(path).c_str());
        // A local file that has gone (moved or deleted) is still handed on, so that the player's
        // host tells the user which file is missing; anything else is refused here.
        if (reason != ObjectUtil::kNoSuchVideoFile) return;
    }
    listener->onPlayVideo(stringToCString(path), area.x, area.y, area.width, area.height);
}

void ObjectManager::playYoutube(Orvi::ObjectBase* object) {
    OBJECT_TRACE("playYoutube() (object=%p)", static_cast<void*>(object));
    ObjectListener::OnPlayYoutube* listener = getOnPlayYoutube();
    if (!listener || !object) return;
    const PlayArea area = playArea(getResizeObjectRectInCanvas());
    const Orvi::String* id = mediaText(object, ObjectConfigSpec::YOUTUBE_ID);
    // Every refusal ends the call here, whereas playVideo still hands on a path whose file is
    // missing.
    if (const std::string reason = ObjectUtil::checkWebVideoId(id); !reason.empty()) {
        SELECTION_FAILURE("playYoutube() : refused (%s)", reason.c_str());
        return;
    }
    listener->onPlayYoutube(stringToCString(id), area.x, area.y, area.width, area.height);
}

Orvi::RectF ObjectManager::getResizeObjectRectInCanvas() {
    const Orvi::ObjectBase* first = getFirstOfCurrentObject();
    NoteHelper* note = getNote();
    CanvasHelper* canvas = note ? note->getCanvasHelper() : nullptr;
    // Without a current object or a canvas the result is an all-zero rectangle, which the play
    // methods pass on as an area of no size.
    if (!first || !canvas) return Orvi::RectF{0, 0, 0, 0};
    Orvi::RectF rect = ObjectUtil::convertRelative(first->GetRect(), note);
    const double zoom = canvas->getZoomRatio();
    const double canvasWidth = canvas->getWidth() * zoom, canvasHeight = canvas->getHeight() * zoom;
    const double windowWidth = canvas->getWindowWidth(), windowHeight = canvas->getWindowHeight();
    // A zoomed canvas narrower than the window is taken as centred in it, so the rectangle moves
    // by half the spare width. A canvas 800 wide at zoom 0.5 covers 400; in a window of 1000 the
    // shift is (1000 - 400) / 2 = 300. The width is taken before the left edge moves and is cut to
    // a whole number. Height is handled on its own, so one direction may shift without the other.
    if (canvasWidth < windowWidth) {
        const float width = static_cast<float>(ObjectUtil::toStoredInt(rect.right - rect.left));
        rect.left += static_cast<float>((windowWidth - canvasWidth) / 2);
        rect.right = rect.left + width;
    }
    if (canvasHeight < windowHeight) {
        const float height = static_cast<float>(ObjectUtil::toStoredInt(rect.bottom - rect.top));
        rect.top += static_cast<float>((windowHeight - canvasHeight) / 2);
        rect.bottom = rect.top + height;
    }
    return rect;
}

// ---- Order

namespace {

// Moves each listed object to the back (or the front) of the page's order, in the list's order;
// the first one already there stops the rest. True when the note is to be redrawn: something
// moved, or nothing stopped (a stop after earlier moves still shows them).
bool MoveEachToEnd(Orvi::PageDoc* page, const Orvi::ObjectList* list, bool front) {
    bool moved = false, stopped = false;
    for (int i = 0; i < list->GetCount() && !stopped; ++i) {
        Orvi::ObjectBase* object = list->Get(i);
        const int index = object ? page->GetObjectIndex(object) : -1;
        // The index to reach: the last one for the front, 0 for the back.
        const int last = front ? page->GetObjectCount(true) - 1 : 0;
        // The two tests differ because of the -1 for an object that is not on the page: with <= 0
        // it would pass for one already at the back and stop the loop.
        if (front ? index >= last : index == last) {
            stopped = true;
        } else if (index >= 0 && page->MoveObjectIndex(object, last - index, false)) {
            moved = true;
        }
    }
    return moved || !stopped;
}

// Moves each listed object one step back (or forward) in the page's order. Objects at that end,
// and listed ones next to them, have nowhere to go: they stay, rather than trading places with
// each other.
void StepEach(Orvi::PageDoc* page, const Orvi::ObjectList* list, bool forward) {
    CPageDocHelper helper(page);
    // The furthest index an object can still move to; it shrinks by one for each listed object
    // found stuck there.
    int end = forward ? page->GetObjectCount(true) - 1 : 0;
    // Starts with the object nearest the goal, so the indexes read beforehand stay right: a step
    // swaps an object with its neighbour on the goal's side and leaves the listed ones behind it
    // in place. With A B C D and a step forward for B and D, D stays and end drops to 2, then B
    // moves from 1 to 2, giving A C B D. For C and D both stay.
    for (const IndexedObject& entry : inPageOrder(page, list, !forward)) {
        if (forward ? entry.index >= end : entry.index <= end)
            end = entry.index + (forward ? -1 : 1);
        else
            helper.MoveObjectIndex(entry.object, forward ? 1 : -1, false);
    }
}

}  // namespace

void ObjectManager::sendToBack(Orvi::ObjectList* objectList) {
    if (!objectList || objectList->GetCount() <= 0) return;
    OBJECT_TRACE("sendToBack() :objectList->GetCount()=%d", objectList->GetCount());
    Orvi::PageDoc* page = pageOf(*this);
    // No repaint when the first usable object was already at the back, since nothing has changed
    // then.
    if (page && MoveEachToEnd(page, objectList, false)) updateNote();
}

void ObjectManager::bringToFront(Orvi::ObjectList* objectList) {
    if (!objectList || objectList->GetCount() <= 0) return;
    OBJECT_TRACE("bringToFront() :objectList->GetCount()=%d", objectList->GetCount());
    Orvi::PageDoc* page = pageOf(*this);
    if (page && MoveEachToEnd(page, objectList, true)) updateNote();
}

void ObjectManager::sendBackward(Orvi::ObjectList* objectList) {
    if (!objectList || objectList->GetCount() <= 0) return;
    OBJECT_TRACE("sendBackward() :objectList->GetCount()=%d", objectList->GetCount());
    Orvi::PageDoc* page = pageOf(*this);
    if (!page) return;
    // Unlike the moves to an end, a step is followed by a repaint whether or not anything moved.
    StepEach(page, objectList, false);
    updateNote();
}

void ObjectManager::bringForawrd(Orvi::ObjectList* objectList) {
    if (!objectList || objectList->GetCount() <= 0) return;
    OBJECT_TRACE("bringForawrd() :objectList->GetCount()=%d", objectList->GetCount());
    Orvi::PageDoc* page = pageOf(*this);
    if (!page) return;
    StepEach(page, objectList, true);
    updateNote();
}

// ---- Crop

void ObjectManager::setCropObject(Orvi::ObjectBase* object) {
    OBJECT_TRACE("setCropObject() (object=%p)", static_cast<void*>(object));
    // Null keeps the object set earlier, yet crop mode is switched on in either case.
    if (object) m_impl->cropObject = object;
    m_impl->cropMode = true;
}

void ObjectManager::setCropRect(const Orvi::RectF* rect) {
    // The rectangle is copied, so the caller's may go afterwards. Before construct there is
    // nothing to copy into and the call has no effect.
    if (rect && m_impl->cropRect) *m_impl->cropRect = *rect;
}

Orvi::ObjectBase* ObjectManager::getCropObject() const {
    return m_impl->cropObject;
}

Orvi::RectF* ObjectManager::getCropRect() const {
    // Gives access to the stored rectangle itself, so writing through it changes what showCropMenu
    // passes on. Null before construct and after destruct.
    return m_impl->cropRect.get();
}

bool ObjectManager::isCropStateFirst() const {
    return m_impl->cropStateFirst;
}

void ObjectManager::setCropStateFirst(bool first) {
    m_impl->cropStateFirst = first;
}

void ObjectManager::showCropMenu() {
    OBJECT_TRACE("showCropMenu()");
    ObjectListener::PanelUiInterface* panel = getPanelUiInterface();
    if (!panel) return;
    // The panel gets a copy, so nothing it does to the rectangle reaches the stored one. The copy
    // and the type are locals: the panel must not keep their addresses beyond the call.
    Orvi::RectF rect = m_impl->cropRect ? *m_impl->cropRect : Orvi::RectF{0, 0, 0, 0};
    int type = OBJECT_TYPE_CROP;
    Orvi::List types, rects;
    if (types.Construct() && rects.Construct() && types.Add(&type) && rects.Add(&rect))
        panel->showObjectPanel(&types, &rects, kCropPanelPress, this);
    // Both lists point at locals and are emptied before those go out of scope.
    types.RemoveAll();
    rects.RemoveAll();
    updateNote();
}

void ObjectManager::completeCrop() {
    OBJECT_TRACE("completeCrop()");
    // Switched off before the panel closes, so that anything the panel gate calls back already
    // sees isCropMode as false. The crop object is not cleared and can still be fetched
    // afterwards.
    m_impl->cropMode = false;
    closePanel();
    if (Orvi::PageDoc* page = pageOf(*this)) page->SelectObject(m_impl->cropObject);
    updateNote();
}

// ---- Paste

const Orvi::List* ObjectManager::getPasteRectList() const {
    // Null until the first paste; the next paste frees this list and its rectangles, so a caller
    // must not hold on to it.
    return m_impl->pasteRects;
}

void ObjectManager::pasteObject(Orvi::Rect clientRect, Orvi::ObjectList* objects) {
    OBJECT_TRACE("pasteObject() (objects=%p)", static_cast<void*>(objects));
    closePanel();
    if (!objects) return;
    ObjectManagerImpl& d = *m_impl;
    // The rectangles of the last paste go first, even if this paste then places nothing.
    releaseRectList(d.pasteRects);
    d.pasteRects = new Orvi::List;
    if (!d.pasteRects->Construct()) {
        delete d.pasteRects;
        d.pasteRects = nullptr;
        return;
    }

    const Orvi::Rect area = getNoteClientRect(clientRect);
    // Half the area's width and height, without its left and top, give the middle as a view
    // position; it is then converted, because the placement below works in page units.
    const Orvi::PointF centre = ObjectUtil::convertAbsolute(
        Orvi::PointF{static_cast<float>(ObjectUtil::getRectWidth(area) / 2),
                     static_cast<float>(ObjectUtil::getRectHeight(area) / 2)},
        getNote());

    // Each object keeps its offsets from the one before, the first goes on the centre.
    std::vector<Placement> placed;
    // The rectangle the preceding object had before the paste; placed.back() holds where it is to
    // go. The offsets need both.
    Orvi::RectF previous{0, 0, 0, 0};
    const int count = objects->GetCount();
    for (int i = 0; i < count; ++i) {
        Orvi::ObjectBase* object = objects->Get(i);
        if (!object) continue;
        const Orvi::RectF r = object->GetRect();
        // An object left out here does not become previous, so the next one takes its offsets from
        // the last usable one. If the very first is unusable, the next takes its place on the
        // centre.
        if (!finiteRect(r) || !fitsInt(r.left, r.top, r.right, r.bottom)) {
            SELECTION_FAILURE("pasteObject() : object %d left out, its rectangle is unusable", i);
            continue;
        }
        Placement p{object, 0, 0, 0, 0};
        if (placed.empty()) {
            const double width = double{r.right} - r.left, height = double{r.bottom} - r.top;
            // With the centre at 500 and edges 10 and 111, the width is 101: left becomes
            // trunc(449.5) = 449 and right 449 + 101 = 550.
            p.left = std::trunc(centre.x - width / 2);
            p.top = std::trunc(centre.y - height / 2);
            p.right = std::trunc(p.left + width);
            p.bottom = std::trunc(p.top + height);
        } else {
            const Placement& last = placed.back();
            // Each edge moves by its own offset from the same edge before, which keeps the
            // object's size. After an object with edges 10 and 111 placed at 449 and 550, one with
            // edges 40 and 90 goes to 449 + 30 = 479 and 550 - 21 = 529, still 50 wide.
            p.left = std::trunc(last.left + (std::trunc(r.left) - previous.left));
            p.top = std::trunc(last.top + (std::trunc(r.top) - previous.top));
            p.right = std::trunc(last.right + (std::trunc(r.right) - previous.right));
            p.bottom = std::trunc(last.bottom + (std::trunc(r.bottom) - previous.bottom));
        }
        previous = r;
        placed.push_back(p);
    }
    if (!placed.empty()) {
        // The group's middle goes on the centre.
        double left = placed[0].left, top = placed[0].top, right = placed[0].right,
               bottom = placed[0].bottom;
        for (const Placement& p : placed) {
            left = std::min(left, p.left);
            top = std::min(top, p.top);
            right = std::max(right, p.right);
            bottom = std::max(bottom, p.bottom);
        }
        // How far the middle of the whole group lies from the centre. Objects at 450 to 550 and
        // 600 to 700 span 450 to 700 with the middle at 575; for a centre of 500 both move by 75,
        // to 375 to 475 and 525 to 625.
        const double dx = (left + right) / 2 - centre.x, dy = (top + bottom) / 2 - centre.y;
        for (Placement& p : placed) {
            p.left = std::trunc(p.left - dx);
            p.right = std::trunc(p.right - dx);
            p.top = std::trunc(p.top - dy);
            p.bottom = std::trunc(p.bottom - dy);
        }
    }

    Orvi::ObjectList admitted;
    if (!admitted.Construct()) return;
    const int margin = VectorixIF::getDefaultLinePathMargin();
    const CallKey startX("startX"), startY("startY"), endX("endX"), endY("endY");
    for (const Placement& p : placed) {
        Orvi::ObjectBase* object = p.object;
        // Tested again because the offsets and the centring can push a rectangle out of the int
        // range even though the original fitted. It comes before any change to the object, so one
        // left out here keeps its data and position, and before the casts, which are undefined for
        // values out of range.
        if (!fitsInt(p.left, p.top, p.right, p.bottom)) {
            SELECTION_FAILURE("pasteObject() : an object left out, it would lie beyond the page");
            continue;
        }
        auto rect = std::make_unique<Orvi::Rect>(
            Orvi::Rect{static_cast<int32_t>(p.left), static_cast<int32_t>(p.top),
                       static_cast<int32_t>(p.right), static_cast<int32_t>(p.bottom)});
        if (getObjectType(object) == OBJECT_TYPE_SHAPE) {
            // The ends of a shape lie inside its rectangle by the margin: were it 10, edges at 100
            // and 300 would give 110 and 290.
            const int nearX = ObjectUtil::toStoredInt(p.left + margin);
            const int nearY = ObjectUtil::toStoredInt(p.top + margin);
            const int farX = ObjectUtil::toStoredInt(p.right - margin);
            const int farY = ObjectUtil::toStoredInt(p.bottom - margin);
            object->SetExtraDataInt(startX.get(), nearX);
            object->SetExtraDataInt(startY.get(), nearY);
            object->SetExtraDataInt(endX.get(), farX);
            object->SetExtraDataInt(endY.get(), farY);
            // The renderer draws a line from its run-time ends: they follow, keeping the line's
            // direction.
            const bool forwardX =
                object->GetOorDataInt(startX.get()) <= object->GetOorDataInt(endX.get());
            // Both directions are read before the run-time ends are overwritten below, as the old
            // values are the only record of them. Equal ends count as running forward.
            const bool forwardY =
                object->GetOorDataInt(startY.get()) <= object->GetOorDataInt(endY.get());
            // A line running from right to left, say from 290 to 110, has forwardX false and so
            // gets the far end as its start and the near one as its end. Writing near and far in
            // fixed order would flip such a line.
            object->SetOorDataInt(startX.get(), forwardX ? nearX : farX);
            object->SetOorDataInt(endX.get(), forwardX ? farX : nearX);
            object->SetOorDataInt(startY.get(), forwardY ? nearY : farY);
            object->SetOorDataInt(endY.get(), forwardY ? farY : nearY);
        }
        object->SetRect(Orvi::RectF{static_cast<float>(p.left), static_cast<float>(p.top),
                                    static_cast<float>(p.right), static_cast<float>(p.bottom)},
                        false);
        // An object and its rectangle go in together or not at all: when either Add fails, the
        // object is taken out again and the unique_ptr frees the rectangle. So the entries of both
        // lists keep matching by position.
        if (!admitted.Add(object) || !d.pasteRects->Add(rect.get())) {
            admitted.Remove(object);
            continue;
        }
        // From here on the paste list owns the rectangle, and releaseRectList deletes it.
        rect.release();
    }
    // Called once for the whole group, after the loop, so that getPasteRectList is already
    // complete while it runs.
    update(&admitted, true);
    // Only the entries are dropped; the pasted objects live on after this local list.
    admitted.RemoveAll();
}

}  // namespace ControlCore
