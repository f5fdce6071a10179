/*
 * Exercises ObjectManager in three states: never constructed, constructed without a note, and
 * constructed on an open note, after first checking the counted bucket that managers share. Small
 * listener stubs record what the manager calls on them, and the tests compare those records with
 * what they asked for. The query fixture constructs its manager before a test and destructs it
 * afterwards, so a test that destructs it early has to construct it again. In the query tests the
 * objects stay owned by the test, and the manager is handed raw pointers that must outlive their
 * use.
 */
#include "ObjectManager/ObjectManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "NoteHelper/NoteHelper.h"
#include "NoteHelperTestRig.h"
#include "ObjectBucket/ObjectBucket.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "kavel_test/Text.h"
#include "orvi/List.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using ControlCore::ObjectBucket;
using ControlCore::ObjectBucketSt;
using ControlCore::ObjectManager;
using ControlCore::ObjectRuntimeManager;
using kavel_test::Str;
namespace Listener = ControlCore::ObjectListener;

// The caller owns the result. A negative type, the default, leaves the object without a type
// value, which the type list later reports as 0.
std::unique_ptr<Orvi::ObjectBase> NewObject(Orvi::ObjectBase::Type kind, int type = -1) {
    std::unique_ptr<Orvi::ObjectBase> object(Orvi::PageDoc::CreateObject(kind));
    EXPECT_NE(object, nullptr);
    if (type >= 0) {
        EXPECT_TRUE(setObjectType(object.get(), type));
    }
    return object;
}

// Keeps the data pointer itself and not what it points to, so a test can check that the very same
// address came through.
struct RecordingEvents : Listener::ObjectEventInterface {
    struct Event {
        int code, argument;
        void* data;
    };
    std::vector<Event> events;
    void onObjectEvent(int code, int argument, void* data) override {
        events.push_back({code, argument, data});
    }
};

// All three callbacks write into one list, so a test compares the order of the calls as well as
// their number.
struct RecordingGate : Listener::ObjectPanelGate {
    std::vector<std::string> calls;
    void onClearPanel(bool forceClose) override {
        calls.push_back(forceClose ? "clear(force)" : "clear");
    }
    void onFitPanel() override { calls.push_back("fit"); }
    void onFitPanel2() override { calls.push_back("fit2"); }
};

// Counts only the resets; showing a panel reports success and closing one leaves no trace.
struct RecordingPanels : Listener::PanelUiInterface {
    int resets = 0;
    bool showObjectPanel(Orvi::List*, Orvi::List*, int, ObjectManager*) override { return true; }
    void closeObjectPanel() override {}
    void resetPlayState() override { ++resets; }
};

struct RecordingMenuVisible : Listener::OnContextMenuVisible {
    std::vector<bool> calls;
    void onContextMenuVisible(bool visible) override { calls.push_back(visible); }
};

// ---- Buckets

TEST(ObjectBucket, TwoBucketsShareTheHolderAndOnlyTheFirstConstructs) {
    // Counts are compared with what was alive already, so buckets left by other code in the
    // process do not upset the test.
    const int before = ObjectBucket::liveCount();
    {
        ObjectBucket first;
        EXPECT_EQ(ObjectBucket::liveCount(), before + 1);
        // True only for a bucket that is alone. With nothing alive before, the live count is 1
        // here and the call answers true; with any other bucket alive it answers false.
        EXPECT_EQ(first.construct(), before == 0);
        {
            ObjectBucket second;
            EXPECT_EQ(ObjectBucket::liveCount(), before + 2);
            EXPECT_FALSE(second.construct());
            // The first bucket now answers false too, because the answer follows the number alive
            // at the moment of the call and not which bucket came first.
            EXPECT_FALSE(first.construct());
            EXPECT_EQ(second.getObjectList(), first.getObjectList());
        }
        EXPECT_EQ(ObjectBucket::liveCount(), before + 1);
        // The count is back to where it was before the second bucket, so the answer is the same as
        // at the start, although construct has been called on this bucket before.
        EXPECT_EQ(first.construct(), before == 0);
        // Nothing stores lists in the holder.
        EXPECT_EQ(first.getObjectList(), nullptr);
        EXPECT_EQ(first.getBitmapImageList(), nullptr);
        first.clear();
        EXPECT_EQ(ObjectBucketSt::instance().getObjectList(), nullptr);
        EXPECT_EQ(ObjectBucketSt::instance().getBitmapImageList(), nullptr);
    }
    EXPECT_EQ(ObjectBucket::liveCount(), before);
}

TEST(ObjectBucket, TheRuntimeManagerRecordsTheNote) {
    ObjectRuntimeManager runtime;
    EXPECT_EQ(runtime.getNote(), nullptr);
    ControlCore::NoteHelper note;
    EXPECT_TRUE(runtime.construct(7, &note));
    EXPECT_EQ(runtime.getMode(), 7);
    EXPECT_EQ(runtime.getNote(), &note);
    // Destruct leaves the recorded note pointer in place. ObjectManager differs: after its
    // destruct getNote answers null.
    runtime.destruct();
    EXPECT_EQ(runtime.getNote(), &note);
}

TEST(ObjectBucket, TwoManagersShareOneBucket) {
    const int before = ObjectBucket::liveCount();
    ObjectManager first, second;
    // The count is up by two before either construct is called, so a manager holds its bucket from
    // its constructor on.
    EXPECT_EQ(ObjectBucket::liveCount(), before + 2);
    EXPECT_TRUE(first.construct(0, nullptr));
    EXPECT_TRUE(second.construct(0, nullptr));
    second.destruct();
    first.destruct();
}

// ---- An unconstructed manager

TEST(ObjectManager, UnconstructedManagerActsOnlyOnFlagsListenersAndEvents) {
    ObjectManager manager;
    EXPECT_FALSE(manager.isConstructed());
    manager.closePanel();  // no gate: nothing to see
    // Sent before a listener is set, so it is dropped and not kept for later: the recorder below
    // ends up with exactly one event.
    manager.notifyObjectEvent(1, 0, nullptr);

    RecordingEvents events;
    manager.setObjectEventInterface(&events);
    int limit = 50;
    manager.notifyObjectEvent(Listener::kObjectEventPageLimit, 0, &limit);
    ASSERT_EQ(events.events.size(), 1u);
    // Compared with the plain number, so a change to the value of the constant fails here.
    EXPECT_EQ(events.events[0].code, 256);
    EXPECT_EQ(events.events[0].data, &limit);

    // Closing is on by default. This flag and the two multi-insert flags below work without
    // construct.
    EXPECT_TRUE(manager.isCloseObject());
    manager.setCloseObject(false);
    EXPECT_FALSE(manager.isCloseObject());
    manager.setMultiInsertStatus(true);
    manager.setMultiInsertForceStop(true);
    EXPECT_TRUE(manager.getMultiInsertStatus());
    EXPECT_TRUE(manager.getMultiInsertForceStop());

    auto image = NewObject(Orvi::ObjectBase::TYPE_IMAGE, OBJECT_TYPE_VIDEO);
    // Without construct there is no selection list to put the object in, so the queries below
    // answer as if nothing had been set.
    manager.setCurrentObject(image.get());
    EXPECT_EQ(manager.getSelectedObjectList(), nullptr);
    EXPECT_EQ(manager.getFirstOfCurrentObject(), nullptr);
    EXPECT_EQ(manager.getCurrentObject(0), nullptr);
    Orvi::List types;
    // The list is made usable first, so that the false below can only come from the manager.
    ASSERT_TRUE(types.Construct());
    EXPECT_FALSE(manager.getObjectTypeList(&types));
    EXPECT_EQ(types.GetCount(), 0);
    QString text;
    EXPECT_FALSE(manager.getObjectExtraDataString(QStringLiteral("Type"), &text));
    // The image does carry a video type under this key, so 0 shows that the object was never taken
    // in. The same holds for the ratio query below, which a selected video would answer with true.
    EXPECT_EQ(manager.getObjectExtraDataInt(QStringLiteral("Type")), 0);
    EXPECT_FALSE(manager.findKeepRatioObject());
    EXPECT_FALSE(manager.isIncludeLineObject());
    EXPECT_EQ(manager.getNote(), nullptr);
    EXPECT_EQ(manager.getCanvasView(), nullptr);
    EXPECT_EQ(manager.getNoteWidth(), 0);
    EXPECT_EQ(manager.getCurrentControl(), nullptr);
    EXPECT_EQ(manager.createContextMenu(nullptr), nullptr);
    manager.updateNote();
    manager.fitPanel();
    manager.setVisibleContextMenu(false);

    RecordingGate gate;
    manager.setOnPanelChangeListener(&gate);
    manager.closePanel();
    manager.fitPanel();
    // closePanel arrives as an unforced clear, and fitPanel arrives through onFitPanel2, not
    // onFitPanel. The calls made before the gate was set are not replayed.
    EXPECT_EQ(gate.calls, (std::vector<std::string>{"clear", "fit2"}));
    // Destruct must be harmless on a manager that was never constructed.
    manager.destruct();
    EXPECT_FALSE(manager.isConstructed());
}

// ---- Queries on the current objects

class ObjectManagerQueries : public ::testing::Test {
protected:
    // A null note is enough here, since these queries read only the current objects. The ASSERT
    // keeps a test body from running on a manager that failed to construct.
    void SetUp() override { ASSERT_TRUE(manager.construct(0, nullptr)); }
    void TearDown() override { manager.destruct(); }

    // The list dies when this helper returns, yet the tests go on reading the selection, so
    // setCurrentObject has to take over the entries and must not hold on to the list.
    void Select(std::initializer_list<Orvi::ObjectBase*> objects) {
        Orvi::ObjectList list;
        ASSERT_TRUE(list.Construct());
        for (Orvi::ObjectBase* o : objects) ASSERT_TRUE(list.Add(o));
        manager.setCurrentObject(&list);
    }

    ObjectManager manager;
};

TEST_F(ObjectManagerQueries, CurrentObjectsByIndex) {
    auto a = NewObject(Orvi::ObjectBase::TYPE_IMAGE, OBJECT_TYPE_SHAPE);
    auto b = NewObject(Orvi::ObjectBase::TYPE_STROKE);
    auto c = NewObject(Orvi::ObjectBase::TYPE_TEXT_BOX, OBJECT_TYPE_TEXT_BOX);
    Select({a.get(), b.get(), c.get()});
    // With three objects the valid indexes are 0 to 2. Index 3 is the first past the end, and
    // negative ones down to INT_MIN must give null too.
    struct Case {
        int index;
        Orvi::ObjectBase* expected;
    } cases[] = {{0, a.get()}, {2, c.get()}, {3, nullptr}, {-1, nullptr}, {INT_MIN, nullptr}};
    for (const Case& k : cases) EXPECT_EQ(manager.getCurrentObject(k.index), k.expected) << k.index;
    EXPECT_EQ(manager.getFirstOfCurrentObject(), a.get());
    EXPECT_EQ(manager.getSelectedObjectList()->GetCount(), 3);

    // The type values in order, 0 for an object without one.
    Orvi::List types;
    ASSERT_TRUE(types.Construct());
    EXPECT_TRUE(manager.getObjectTypeList(&types));
    std::vector<int> values;
    for (int i = 0; i < types.GetCount(); ++i) {
        // Each entry is an int allocated for this call, and the caller has to delete it; the list
        // holds only pointers.
        int* value = static_cast<int*>(types.Get(i));
        values.push_back(*value);
        delete value;
    }
    // The shape gives 7, the stroke without a type 0 and the text box 17. The untyped object keeps
    // its place, so positions match the selection.
    EXPECT_EQ(values, (std::vector<int>{7, 0, 17}));
    EXPECT_FALSE(manager.getObjectTypeList(nullptr));

    // Setting a single object replaces the selection of three; it does not add to it.
    manager.setCurrentObject(b.get());
    EXPECT_EQ(manager.getSelectedObjectList()->GetCount(), 1);
    EXPECT_EQ(manager.getFirstOfCurrentObject(), b.get());
    // The cast picks the list overload, as a bare nullptr would fit both. A null list empties the
    // selection, but the list itself stays and can still be asked for its count.
    manager.setCurrentObject(static_cast<const Orvi::ObjectList*>(nullptr));
    EXPECT_EQ(manager.getSelectedObjectList()->GetCount(), 0);
    EXPECT_EQ(manager.getFirstOfCurrentObject(), nullptr);
}

TEST_F(ObjectManagerQueries, ExtraDataOfTheFirstObject) {
    auto a = NewObject(Orvi::ObjectBase::TYPE_IMAGE, OBJECT_TYPE_MAP_IMAGE);
    auto b = NewObject(Orvi::ObjectBase::TYPE_IMAGE, OBJECT_TYPE_VIDEO);
    ASSERT_TRUE(a->SetExtraDataString(Str("Geo").get(), Str("37.5,127.0").get()));
    ASSERT_TRUE(a->SetExtraDataString(Str("FilePath").get(), Str("").get()));
    ASSERT_TRUE(b->SetExtraDataString(Str("VideoPath").get(), Str("/v.mp4").get()));
    Select({a.get(), b.get()});

    QString text;
    EXPECT_TRUE(manager.getObjectExtraDataString(QStringLiteral("Geo"), &text));
    EXPECT_EQ(text, QStringLiteral("37.5,127.0"));
    // A key with an empty text counts as none; the second object is not asked.
    EXPECT_FALSE(manager.getObjectExtraDataString(QStringLiteral("FilePath"), &text));
    EXPECT_FALSE(manager.getObjectExtraDataString(QStringLiteral("VideoPath"), &text));
    EXPECT_FALSE(manager.getObjectExtraDataString(QStringLiteral("Geo"), nullptr));

    // Into an SDK string, constructed or not.
    Orvi::String fresh, used;
    // Starts with other text, so that appending to it or leaving it alone would show in the
    // comparison.
    ASSERT_TRUE(used.Construct("old text"));
    EXPECT_TRUE(manager.getObjectExtraDataString(Str("Geo").get(), &fresh));
    EXPECT_TRUE(manager.getObjectExtraDataString(Str("Geo").get(), &used));
    EXPECT_EQ(kavel_test::Utf8(&fresh), "37.5,127.0");
    EXPECT_EQ(kavel_test::Utf8(&used), "37.5,127.0");
    EXPECT_FALSE(manager.getObjectExtraDataString(nullptr, &fresh));

    // setObjectType stores its value as an extra-data integer under this key, so the type can be
    // read back like any other entry.
    EXPECT_EQ(manager.getObjectExtraDataInt(QStringLiteral("Type")), OBJECT_TYPE_MAP_IMAGE);
    // A missing key reads as 0, so a caller cannot tell it from a stored 0.
    EXPECT_EQ(manager.getObjectExtraDataInt(QStringLiteral("KeepRatio")), 0);
    // This variant asks the object it is given and not the first of the selection, so the second
    // object's own key is found here.
    EXPECT_TRUE(manager.getExtraDataStringOf(b.get(), QStringLiteral("VideoPath"), &text));
    EXPECT_EQ(text, QStringLiteral("/v.mp4"));
    EXPECT_FALSE(manager.getExtraDataStringOf(b.get(), QStringLiteral("Geo"), &text));
    EXPECT_FALSE(manager.getExtraDataStringOf(nullptr, QStringLiteral("Geo"), &text));
}

TEST_F(ObjectManagerQueries, KeepRatioAndLineObjects) {
    const Orvi::String* shapeType = ObjectConfigSpec::string(ObjectConfigSpec::SHAPE_TYPE);
    const Orvi::String* shapePath = ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE);
    // Only images count. A shape (7) is a line when its shape type is 2 or its file is the 01_02
    // icon; the ratio is kept for shape type 2 and for types 12, 13 and 14. A line known only by
    // its file therefore does not keep its ratio, and a plain image with shape type 2 is neither.
    struct Case {
        const char* what;
        Orvi::ObjectBase::Type kind;
        int type;
        int shapeType;
        const char* path;
        bool keepsRatio;
        bool isLine;
    } cases[] = {
        {"a line shape by its type", Orvi::ObjectBase::TYPE_IMAGE, 7, 2, nullptr, true, true},
        {"a line shape by its file", Orvi::ObjectBase::TYPE_IMAGE, 7, 1,
         "preload/shape/panel_shape_icon_01_02_normal.html", false, true},
        {"another shape", Orvi::ObjectBase::TYPE_IMAGE, 7, 1,
         "preload/shape/panel_shape_icon_02_01_normal.html", false, false},
        {"a video", Orvi::ObjectBase::TYPE_IMAGE, 12, 0, nullptr, true, false},
        {"a video frame", Orvi::ObjectBase::TYPE_IMAGE, 13, 0, nullptr, true, false},
        {"a web video", Orvi::ObjectBase::TYPE_IMAGE, 14, 0, nullptr, true, false},
        {"a plain image", Orvi::ObjectBase::TYPE_IMAGE, 1, 2, nullptr, false, false},
        {"a text box typed as a video", Orvi::ObjectBase::TYPE_TEXT_BOX, 12, 0, nullptr, false,
         false},
        {"a container typed as a line", Orvi::ObjectBase::TYPE_CONTAINER, 7, 2, nullptr, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto object = NewObject(c.kind, c.type);
        object->SetExtraDataInt(shapeType, c.shapeType);
        if (c.path) object->SetExtraDataString(shapePath, Str(c.path).get());
        // The untyped stroke goes first in the selection, so both queries must search past the
        // first object, unlike the extra-data getters.
        auto other = NewObject(Orvi::ObjectBase::TYPE_STROKE);
        Select({other.get(), object.get()});
        EXPECT_EQ(manager.findKeepRatioObject(), c.keepsRatio);
        EXPECT_EQ(manager.isIncludeLineObject(), c.isLine);
    }
}

TEST_F(ObjectManagerQueries, DestructResetsThePanelsAndForgetsGateAndEvents) {
    RecordingPanels panels;
    RecordingGate gate;
    RecordingEvents events;
    manager.setOnPanelListener(&panels);
    manager.setOnPanelChangeListener(&gate);
    manager.setObjectEventInterface(&events);
    auto a = NewObject(Orvi::ObjectBase::TYPE_IMAGE, 1);
    manager.setCurrentObject(a.get());
    manager.destruct();
    // One reset from destruct itself. The gate, checked below, hears nothing from destruct or from
    // the calls after it.
    EXPECT_EQ(panels.resets, 1);
    EXPECT_EQ(manager.getSelectedObjectList(), nullptr);
    EXPECT_EQ(manager.getPanelUiInterface(), &panels) << "the other listeners stay";
    manager.closePanel();
    manager.notifyObjectEvent(1, 0, nullptr);
    EXPECT_TRUE(gate.calls.empty());
    EXPECT_TRUE(events.events.empty());
    // Constructed again for the fixture's own destruct, which must not reach these listeners.
    manager.setOnPanelListener(nullptr);
    ASSERT_TRUE(manager.construct(0, nullptr));
}

TEST(ObjectManager, ReleasedListsGoWithTheirObjectsOrRectangles) {
    // The list and its objects are on the heap because the release call disposes of both; neither
    // may be touched afterwards.
    auto* objects = new Orvi::ObjectList;
    ASSERT_TRUE(objects->Construct());
    for (Orvi::ObjectBase::Type kind :
         {Orvi::ObjectBase::TYPE_STROKE, Orvi::ObjectBase::TYPE_TEXT_BOX,
          Orvi::ObjectBase::TYPE_IMAGE, Orvi::ObjectBase::TYPE_CONTAINER})
        ASSERT_TRUE(objects->Add(Orvi::PageDoc::CreateObject(kind)));
    ObjectManager::releaseObjectList(objects);  // leak checks see what is left

    auto* rects = new Orvi::List;
    ASSERT_TRUE(rects->Construct());
    ASSERT_TRUE(rects->Add(new Orvi::Rect{1, 2, 3, 4}));
    ASSERT_TRUE(rects->Add(new Orvi::Rect{}));
    ObjectManager::releaseRectList(rects);

    int bitmapStandIn = 0;
    auto* bitmaps = new Orvi::List;
    ASSERT_TRUE(bitmaps->Construct());
    ASSERT_TRUE(bitmaps->Add(&bitmapStandIn));  // not a heap object: it must not be freed
    ObjectManager::releaseBitmapList(bitmaps);

    ObjectManager::releaseObjectList(nullptr);
    ObjectManager::releaseRectList(nullptr);
    ObjectManager::releaseBitmapList(nullptr);
}

// ---- A manager on an open note

class ObjectManagerNoteTest : public note_test::NoteTest {};

// The popups of the context menus alive now.
std::vector<QMenu*> Popups() {
    std::vector<QMenu*> menus;
    // Qt lists hidden top-level widgets here as well, so a menu that was created but never shown
    // is counted too.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(w)) menus.push_back(menu);
    return menus;
}
int OpenMenus() {
    return static_cast<int>(Popups().size());
}

TEST_F(ObjectManagerNoteTest, TheNotesCanvasAndContextMenus) {
    WriteNote("menu.kvx", 1);
    ControlCore::NoteHelper note;
    ControlCore::NoteOpenInfo info = Info("menu.kvx");
    ASSERT_TRUE(note.construct(&info));
    {
        // The inner scope ends the manager before the note is destructed, since the manager works
        // on the note through a pointer.
        ObjectManager manager;
        ASSERT_TRUE(manager.construct(0, &note));
        EXPECT_EQ(manager.getNote(), &note);
        EXPECT_EQ(manager.getCanvasView(), note.getView());
        // Two null views would pass the comparison above, so the view is also required to exist.
        // The width check below guards against two zeros in the same way.
        EXPECT_NE(manager.getCanvasView(), nullptr);
        EXPECT_EQ(manager.getNoteWidth(), note.getWidth());
        EXPECT_EQ(manager.getNoteHeight(), note.getHeight());
        EXPECT_GT(manager.getNoteWidth(), 0);
        EXPECT_EQ(manager.getCurrentControl(), nullptr);
        manager.updateNote();

        // Each new menu replaces the one before: only the last one stays.
        Orvi::List items;
        ASSERT_TRUE(items.Construct());
        const std::vector<QMenu*> old = Popups();
        const int before = static_cast<int>(old.size());
        Orvi::OrviContextMenu* first = manager.createContextMenu(&items);
        ASSERT_NE(first, nullptr);
        Orvi::OrviContextMenu* second = manager.createContextMenu(&items);
        ASSERT_NE(second, nullptr);
        // Qt carries out deleteLater only when the deferred-delete event is delivered, and no
        // event loop runs in this test. Without this line the replaced menu could still be
        // counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(OpenMenus(), before + 1);

        // Showing never hides the menu; hiding hides it with or without a listener.
        QMenu* popup = nullptr;
        // The manager's popup is the one menu that was not there before.
        for (QMenu* menu : Popups())
            if (std::find(old.begin(), old.end(), menu) == old.end()) popup = menu;
        ASSERT_NE(popup, nullptr);
        RecordingMenuVisible visible;
        popup->show();
        // No visibility listener is set yet, so this hide is missing from the calls compared
        // below.
        manager.setVisibleContextMenu(false);
        EXPECT_FALSE(popup->isVisible());
        popup->show();
        manager.setOnContextMenuVisible(&visible);
        manager.setVisibleContextMenu(true);
        EXPECT_TRUE(popup->isVisible());
        manager.setVisibleContextMenu(false);
        EXPECT_FALSE(popup->isVisible());
        EXPECT_EQ(visible.calls, (std::vector<bool>{true, false}));

        // Destruct gives up the last menu too, which brings the count back to the starting number
        // once the deferred deletes are delivered.
        manager.destruct();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(OpenMenus(), before);
        EXPECT_EQ(manager.getNote(), nullptr);
    }
    note.destruct();
}

}  // namespace
