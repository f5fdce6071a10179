// Layers and pages: the object store, grouping, properties and copy, the layer block, the page
// body, and the page handle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageDoc/LayerBlock.h"
#include "PageDoc/LayerDoc.h"
#include "PageDoc/LayerDocImpl.h"
#include "PageDoc/PageCommands.h"
#include "PageDoc/PageDocImpl.h"
#include "_HistoryManager/HistoryManager.h"
#include "_HistoryManager/HistoryManagerImpl.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "_ObjectFactory/ObjectFactory.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "_PageInstanceManager/LayerInstanceManager.h"
#include "_StringIDManager/StringIDManager.h"
#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/Error.h"
#include "orvi/File.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

using namespace Orvi;
using kavel_test::Str;
using kavel_test::Units;

// ---------------------------------------------------------------------------------------------
// Layers: the object store, grouping, properties and copy, the layer block, and the page body.

namespace {

using kavel_test::TempDir;
using kavel_test::Utf8;

// An object is alive while the registry knows its run-time handle.
bool PageAlive(int handle) {
    // The lookup goes by handle and not by pointer, so a test may ask about an object that has
    // already been deleted. The handle has to be read while the object still lives.
    return ObjectInstanceManager::FindObjectBase(handle) != nullptr;
}

// The caller owns the stroke until a layer takes it; tests whose stroke is refused delete it
// themselves. Construction is checked with EXPECT because gtest's fatal ASSERT macros need a
// function returning void.
ObjectBase* NewPageStroke(float left = 0) {
    auto* s = new ObjectStroke();
    EXPECT_TRUE(s->Construct());
    // The offset shifts only the x coordinates: left = 10 gives points (11, 1) and (21, 21).
    // Strokes made with different offsets therefore have different drawn rectangles, which the
    // update rectangle check relies on.
    const PointF points[2] = {{left + 1, 1}, {left + 11, 21}};
    const float pressures[2] = {1, 1};
    const int32_t times[2] = {0, 1};
    s->SetPoint(points, pressures, times, 2);
    return s;
}

ObjectBase* NewPageTextBox() {
    auto* t = new ObjectTextBox();
    EXPECT_TRUE(t->Construct());
    return t;
}

// What the attach record's add and remove callbacks heard: "+2:1" (two objects added on undo).
std::vector<std::string> g_layerEvents;
void OnAdd(PageDoc*, const ObjectList* objects, int action) {
    // A null list is written as -1, so it can't be mistaken for an empty list, which gives 0.
    g_layerEvents.push_back("+" + std::to_string(objects ? objects->GetCount() : -1) + ":" +
                            std::to_string(action));
}
void OnRemove(PageDoc*, const ObjectList* objects, int action) {
    g_layerEvents.push_back("-" + std::to_string(objects ? objects->GetCount() : -1) + ":" +
                            std::to_string(action));
}

// A layer attached to a record with a history manager, held by the layer registry.
struct LayerTest : ::testing::Test {
    // Declared before the record that points at it, so the history is destroyed after the record.
    HistoryManager history;
    AttachedHandle record;
    LayerDoc* layer = nullptr;

    void SetUp() override {
        // The event list is a global shared by the tests of this file, so each run starts by
        // emptying it.
        g_layerEvents.clear();
        ASSERT_TRUE(history.Construct());
        // The manager and both callbacks are put in the record before the layer is attached to it,
        // so the layer never sees a half-filled record.
        record.historyManager = &history;
        record.objectCallbacks->onAddObject = &OnAdd;
        record.objectCallbacks->onRemoveObject = &OnRemove;
        layer = new LayerDoc();
        ASSERT_TRUE(layer->Construct(7));
        // From here on the registry's count keeps the layer alive. TearDown gives this hold back
        // with Release and never deletes the layer directly.
        LayerInstanceManager::Bind(layer);
        layer->OnAttach(&record);
    }
    void TearDown() override {
        // The history is emptied first, while the layer its commands were recorded for still
        // exists. Removed objects may be held by those commands alone.
        history.Clear();
        LayerInstanceManager::Release(layer);
    }
    // Closes the commands recorded so far into one undo step. One Undo then takes back everything
    // done since the previous Commit.
    bool Commit() {
        HistoryUpdateInfo info;
        return history.CommitHistory(&info);
    }
    // The layer's objects as indices into the given objects ("0 2 1").
    std::string Order(const std::vector<ObjectBase*>& known) const {
        // Objects are matched by address, and the pointers in the given vector are compared but
        // never followed, so it may still hold an object that has been freed. A layer object
        // missing from the vector shows as "?".
        std::string out;
        for (int i = 0; i < layer->GetObjectCount(); ++i) {
            const ObjectBase* o = layer->GetObject(i);
            const auto it = std::find(known.begin(), known.end(), o);
            out += (out.empty() ? "" : " ") +
                   (it == known.end() ? std::string("?") : std::to_string(it - known.begin()));
        }
        return out;
    }
    // Looks only at the step still open in history manager 0. After a Commit it returns null until
    // something new is recorded, so commands must be inspected before committing, and a null
    // result proves that nothing was recorded since.
    const HistoryCommand* LastCommand() const {
        const StackData* step = history.GetHistoryManagerImpl(0)->GetCurrentStep();
        return step && !step->container.empty() ? step->container.back() : nullptr;
    }
    // Strokes are placed 10 units apart, and their position in the returned vector is the number
    // Order prints. The appends are committed here so that the test's own action lands in a
    // separate step and one Undo doesn't take the fill back too.
    std::vector<ObjectBase*> Fill(int n) {
        std::vector<ObjectBase*> objects;
        for (int i = 0; i < n; ++i) {
            objects.push_back(NewPageStroke(static_cast<float>(10 * i)));
            EXPECT_TRUE(layer->AppendObject(objects.back()));
        }
        EXPECT_TRUE(Commit());
        return objects;
    }
};

TEST_F(LayerTest, InsertRecordsAppendAtTheTopAndInsertBelowIt) {
    auto objects = Fill(3);
    ObjectBase* top = NewPageStroke();
    ObjectBase* bottom = NewPageStroke();
    objects.push_back(top);
    objects.push_back(bottom);
    // With three objects, index 3 equals the count, so the insertion is recorded as an append.
    // Index 0 lies below existing objects and gets the insert command, which also keeps the index
    // for undo.
    ASSERT_TRUE(layer->InsertObject(top, 3));
    EXPECT_EQ(LastCommand()->commandType, COMMAND_LAYER_APPEND_OBJECT);
    ASSERT_TRUE(layer->InsertObject(bottom, 0));
    EXPECT_EQ(LastCommand()->commandType, COMMAND_LAYER_INSERT_OBJECT);
    EXPECT_EQ(LastCommand()->undoData.w[1].AsInt(), 0);
    // The bottom stroke was pushed last into the vector and so has number 4, though it lies first
    // in the layer.
    EXPECT_EQ(Order(objects), "4 0 1 2 3");
    // The layer now holds five objects, so 0 to 5 are valid places, and -1 and 6 are the nearest
    // values outside. A refused object stays with the caller, hence the delete.
    for (int bad : {-1, 6}) {
        ObjectBase* spare = NewPageStroke();
        EXPECT_FALSE(layer->InsertObject(spare, bad));
        EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
        delete spare;
    }
    EXPECT_EQ(layer->GetObjectCount(), 5);
}

TEST_F(LayerTest, UndoOfAnAppendRemovesAndAnnouncesAndRedoAppendsAgain) {
    auto objects = Fill(1);
    ObjectBase* added = NewPageStroke();
    objects.push_back(added);
    const int handle = added->GetRuntimeHandle();
    ASSERT_TRUE(layer->AppendObject(added));
    // Cleared between the append and the commit, so the single "+1:0" must come from the commit
    // itself. The comparison covers the whole list, so a second announcement would fail it.
    g_layerEvents.clear();
    ASSERT_TRUE(Commit());
    EXPECT_EQ(g_layerEvents, std::vector<std::string>{"+1:0"});
    ASSERT_NE(history.Undo(), nullptr);
    EXPECT_EQ(Order(objects), "0");
    EXPECT_TRUE(PageAlive(handle));  // the history holds it for a redo
    // The number after the colon tells the cause: 0 for a commit, 1 for an undo, 2 for a redo.
    EXPECT_EQ(g_layerEvents.back(), "-1:1");
    ASSERT_NE(history.Redo(), nullptr);
    EXPECT_EQ(Order(objects), "0 1");
    EXPECT_EQ(g_layerEvents.back(), "+1:2");
}

TEST_F(LayerTest, RemovedObjectLivesThroughTheHistoryAndComesBackOnUndo) {
    auto objects = Fill(3);
    // Read now, because after the history is cleared the object may not be touched any more.
    const int handle = objects[1]->GetRuntimeHandle();
    ASSERT_TRUE(layer->SelectObject(objects[1]));
    ASSERT_TRUE(layer->RemoveObject(objects[1]));
    // Removal also takes the object out of the selection; otherwise the selection would name an
    // object the layer no longer has.
    EXPECT_EQ(layer->GetSelectedObjectCount(), 0);
    ASSERT_TRUE(Commit());
    EXPECT_TRUE(PageAlive(handle));
    ASSERT_NE(history.Undo(), nullptr);
    EXPECT_EQ(Order(objects), "0 1 2");
    ASSERT_NE(history.Redo(), nullptr);
    EXPECT_EQ(Order(objects), "0 2");
    history.Clear();  // the history lets go: nothing else holds it
    EXPECT_FALSE(PageAlive(handle));
}

TEST_F(LayerTest, RemovingAnObjectOfAnotherLayerChangesAndRecordsNothing) {
    Fill(2);
    // This layer is never attached to a record, so its own append reaches no history and can't
    // disturb the check on LastCommand.
    LayerDoc other;
    ASSERT_TRUE(other.Construct(9));
    ObjectBase* foreign = NewPageStroke();
    ASSERT_TRUE(other.AppendObject(foreign));
    // Removing or detaching an object the layer doesn't hold counts as success with nothing to do.
    // Fill has committed, so the null LastCommand shows that neither call recorded anything.
    EXPECT_TRUE(layer->RemoveObject(foreign));
    EXPECT_TRUE(layer->DetachObject(foreign));
    EXPECT_EQ(LastCommand(), nullptr);
    EXPECT_EQ(layer->GetObjectCount(), 2);
}

TEST_F(LayerTest, RemoveListSortsByIndexAndUndoPutsEachBack) {
    auto objects = Fill(3);
    ObjectList list;
    ASSERT_TRUE(list.Construct());
    // The list is filled top object first, against layer order, so the sorted result can't come
    // about by accident.
    list.Add(objects[2]);
    list.Add(objects[0]);
    ASSERT_TRUE(layer->RemoveObjectList(&list));
    const HistoryCommand* c = LastCommand();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->commandType, COMMAND_LAYER_REMOVE_LIST);
    const auto* removed = c->undoData.w[0].AsPtr<const ObjectList>();
    const auto* indices = c->undoData.w[1].AsPtr<const List>();
    ASSERT_EQ(removed->GetCount(), 2);
    // The command keeps objects and indices as two parallel lists in ascending order: object 0
    // with index 0, object 2 with index 2. Put back in that order, each index fits: object 0 goes
    // to 0, giving "0 1", then object 2 goes to 2. The other way round, index 2 would be asked of
    // a layer holding one object.
    EXPECT_EQ(removed->Get(0), objects[0]);
    // The list stores pointer-sized entries, and the index is carried as the value of the pointer
    // itself; it must never be followed.
    EXPECT_EQ(reinterpret_cast<intptr_t>(indices->Get(1)), 2);
    EXPECT_EQ(Order(objects), "1");
    ASSERT_TRUE(Commit());
    ASSERT_NE(history.Undo(), nullptr);
    EXPECT_EQ(Order(objects), "0 1 2");
}

TEST_F(LayerTest, RemoveListWithAForeignObjectRemovesNothing) {
    auto objects = Fill(2);
    ObjectBase* stray = NewPageStroke();
    ObjectList list;
    ASSERT_TRUE(list.Construct());
    // The valid object comes first on purpose: the list has to be checked as a whole before
    // anything is taken out, or object 0 would already be gone when the stray one is met.
    list.Add(objects[0]);
    list.Add(stray);
    EXPECT_FALSE(layer->RemoveObjectList(&list));
    EXPECT_EQ(Order(objects), "0 1");
    delete stray;
}

TEST_F(LayerTest, RemoveAllUndoAppendsInOrder) {
    auto objects = Fill(3);
    EXPECT_TRUE(layer->RemoveAllObject());
    EXPECT_EQ(LastCommand()->commandType, COMMAND_LAYER_REMOVE_ALL);
    // The strokes lie at offsets 0, 10 and 20, so a rectangle covering them all starts at the left
    // edge of the first and ends at the right edge of the last. The removed strokes can still be
    // asked, as the recorded command holds them.
    EXPECT_EQ(LastCommand()->updateRect.left, objects[0]->GetDrawnRect().left);
    EXPECT_EQ(LastCommand()->updateRect.right, objects[2]->GetDrawnRect().right);
    ASSERT_TRUE(Commit());
    EXPECT_EQ(layer->GetObjectCount(), 0);
    ASSERT_NE(history.Undo(), nullptr);
    EXPECT_EQ(Order(objects), "0 1 2");
    // An empty layer records nothing.
    LayerDoc empty;
    ASSERT_TRUE(empty.Construct(1));
    EXPECT_TRUE(empty.RemoveAllObject());
}

TEST_F(LayerTest, MoveClampsAndVisibleOnlyCountsVisiblePlaces) {
    auto objects = Fill(4);
    // Object 1 stands at index 1 and the top is index 3, so a step of 5 is cut to 2. The command
    // stores the cut step, 2 for redo and -2 for undo; storing 5 would make the undo move it too
    // far.
    ASSERT_TRUE(layer->MoveObjectIndex(objects[1], 5, false));
    EXPECT_EQ(Order(objects), "0 2 3 1");
    EXPECT_EQ(LastCommand()->redoData.w[1].AsInt(), 2);
    EXPECT_EQ(LastCommand()->undoData.w[1].AsInt(), -2);
    // A move that ends up going nowhere still succeeds and is still recorded. Both moves share the
    // step committed next, so one Undo reverses them together.
    ASSERT_TRUE(layer->MoveObjectIndex(objects[1], 1, false));  // the top: a step of 0
    EXPECT_EQ(LastCommand()->redoData.w[1].AsInt(), 0);
    ASSERT_TRUE(Commit());
    ASSERT_NE(history.Undo(), nullptr);
    EXPECT_EQ(Order(objects), "0 1 2 3");

    // [X, I, V] with I invisible: X up by one visible place lands above V.
    ASSERT_TRUE(layer->RemoveAllObject());
    ASSERT_TRUE(Commit());
    std::vector<ObjectBase*> xiv = {NewPageStroke(), NewPageStroke(), NewPageStroke()};
    for (auto* o : xiv) ASSERT_TRUE(layer->AppendObject(o));
    ASSERT_TRUE(xiv[1]->SetVisibility(false));
    ASSERT_TRUE(layer->MoveObjectIndex(xiv[0], 1, true));
    EXPECT_EQ(Order(xiv), "1 2 0");
    // The recorded step counts real places, not visible ones: passing the hidden stroke and the
    // visible one makes 2, though 1 was asked for. Replaying it therefore doesn't depend on
    // visibility.
    EXPECT_EQ(LastCommand()->redoData.w[1].AsInt(), 2);
}

TEST_F(LayerTest, SelectionKeepsListOrderAndRefusesStrangers) {
    auto objects = Fill(3);
    ObjectList list;
    ASSERT_TRUE(list.Construct());
    list.Add(objects[2]);
    list.Add(objects[0]);
    ASSERT_TRUE(layer->SelectObject(&list));
    // The selection follows the order of the given list, unlike removal and grouping, which sort
    // by layer index.
    EXPECT_EQ(layer->GetSelectedObject()->Get(0), objects[2]);
    // The argument is the layer's own selection list. Emptying the selection before reading the
    // argument would lose both entries, and the count below would be 0.
    EXPECT_TRUE(layer->SelectObject(layer->GetSelectedObject()));
    EXPECT_EQ(layer->GetSelectedObjectCount(), 2);
    ObjectBase* stray = NewPageStroke();
    list.Add(stray);
    EXPECT_FALSE(layer->SelectObject(&list));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // A list with an object from outside fails and also leaves nothing selected; the earlier
    // selection of two isn't kept.
    EXPECT_EQ(layer->GetSelectedObjectCount(), 0);
    // Selecting no object is allowed. The cast picks the overload for a single object, since a
    // bare null pointer would fit the list overload as well.
    EXPECT_TRUE(layer->SelectObject(static_cast<const ObjectBase*>(nullptr)));
    delete stray;
}

TEST_F(LayerTest, GroupTakesThePlaceOfTheTopmostAndUndoRestores) {
    auto objects = Fill(4);  // A X B Y
    ObjectList list;
    ASSERT_TRUE(list.Construct());
    // Listed in reverse layer order, to show that the children inside the group follow the layer
    // and not the list.
    list.Add(objects[2]);
    list.Add(objects[0]);
    ObjectContainer* group = layer->GroupObject(&list, true);
    ASSERT_NE(group, nullptr);
    objects.push_back(group);
    // Taking out objects 0 and 2 leaves "1 3". The topmost member stood at index 2 with one other
    // member below it, so the group goes to 2 - 1 = 1, between X and Y.
    EXPECT_EQ(Order(objects), "1 4 3");
    EXPECT_EQ(group->GetObject(0), objects[0]);
    EXPECT_EQ(group->GetObject(1), objects[2]);
    EXPECT_EQ(layer->GetSelectedObjectCount(), 1);
    // The old indices, 0 and 2, are kept with the command, because the group's single position
    // can't tell where children that weren't neighbours stood.
    const auto* indices = LastCommand()->undoData.w[3].AsPtr<const List>();
    ASSERT_EQ(indices->GetCount(), 2);
    EXPECT_EQ(reinterpret_cast<intptr_t>(indices->Get(1)), 2);
    ASSERT_TRUE(Commit());
    ASSERT_NE(history.Undo(), nullptr);
    EXPECT_EQ(Order(objects), "0 1 2 3");
    ASSERT_NE(history.Redo(), nullptr);
    EXPECT_EQ(Order(objects), "1 4 3");
}

TEST_F(LayerTest, GroupRefusesShortDoubledAndForeignLists) {
    auto objects = Fill(2);
    ObjectList list;
    ASSERT_TRUE(list.Construct());
    // A group needs at least two different objects, so one object is refused, and so is the same
    // object listed twice.
    list.Add(objects[0]);
    EXPECT_EQ(layer->GroupObject(&list, false), nullptr);
    list.Add(objects[0]);
    EXPECT_EQ(layer->GroupObject(&list, false), nullptr);
    ObjectBase* stray = NewPageStroke();
    // Two distinct objects this time, so only the stray one can be the reason for the refusal. The
    // layer must be left as it was, with object 1 still in it.
    ASSERT_TRUE(list.RemoveAll() && list.Add(objects[1]) && list.Add(stray));
    EXPECT_EQ(layer->GroupObject(&list, false), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(Order(objects), "0 1");
    delete stray;
}

TEST_F(LayerTest, UngroupPutsChildrenWhereTheGroupStoodAndSelectsThem) {
    auto objects = Fill(4);  // X A B Y
    ObjectList list;
    ASSERT_TRUE(list.Construct());
    list.Add(objects[1]);
    list.Add(objects[2]);
    ObjectContainer* group = layer->GroupObject(&list, true);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(Commit());
    objects.push_back(group);
    const int handle = group->GetRuntimeHandle();
    // The list passed in is the layer's own selection, which the call replaces with the children.
    // It must be done with reading the list before it changes the selection.
    ASSERT_TRUE(layer->UngroupObject(layer->GetSelectedObject(), true));
    // With the group the order was "0 4 3"; its children take index 1 in their own order and push
    // Y up.
    EXPECT_EQ(Order(objects), "0 1 2 3");
    EXPECT_EQ(layer->GetSelectedObjectCount(), 2);
    ASSERT_TRUE(Commit());
    // The emptied group is out of the layer but kept by the history, because an undo has to put
    // the same object back.
    EXPECT_TRUE(PageAlive(handle));
    ASSERT_NE(history.Undo(), nullptr);
    EXPECT_EQ(Order(objects), "0 4 3");
    ASSERT_NE(history.Redo(), nullptr);
    EXPECT_EQ(Order(objects), "0 1 2 3");
}

TEST(LayerPropertiesTest, NamesAndFlags) {
    LayerDoc layer;
    // Before Construct the layer has no state to write to, so a setter fails with an error instead
    // of crashing.
    EXPECT_FALSE(layer.SetName(nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    ASSERT_TRUE(layer.Construct(4));
    EXPECT_FALSE(layer.Construct(4));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    EXPECT_FALSE(layer.IsChanged());
    // 255 is already the value of a new layer, so setting it changes nothing and the flag stays
    // off. SetName below behaves differently: it raises the flag even when no name replaces no
    // name.
    layer.SetTransparency(255);
    EXPECT_FALSE(layer.IsChanged());
    layer.SetEventForwardEnabled(false);
    EXPECT_TRUE(layer.IsChanged());
    layer.ClearChangedFlag();
    EXPECT_TRUE(layer.SetName(nullptr));
    EXPECT_TRUE(layer.IsChanged());
    const std::u16string longest(1024, u'n');
    String name;
    // 1024 UTF-16 units is the longest name accepted. One more is refused, and the name set before
    // stays in place, as the length check shows.
    ASSERT_TRUE(name.Construct(reinterpret_cast<const unsigned short*>(longest.data()), 1024));
    EXPECT_TRUE(layer.SetName(&name));
    ASSERT_TRUE(name.Append("x"));
    EXPECT_FALSE(layer.SetName(&name));
    EXPECT_EQ(layer.GetName()->GetLength(), 1024);
    // This layer was never attached, so a private history can't be set up, and the id stays at 0.
    EXPECT_FALSE(layer.SetPrivateHistory(3));
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    EXPECT_EQ(layer.GetHistoryManagerId(), 0);
    // The object factory makes no object of a type without a kind, and says so.
    for (int type : {5, 0}) {
        // A different error is set before each call. Without it, the code left by the first round
        // would let the second pass even if the factory reported nothing.
        Error::SetError(Error::E_UNKNOWN);
        EXPECT_EQ(Doc::MakeObject(type, false), nullptr);
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    }
}

TEST(LayerPropertiesTest, TextOnlyAndAttach) {
    LayerDoc layer;
    ASSERT_TRUE(layer.Construct(6));
    // An empty layer doesn't count as text only; it takes at least one text box and no object of
    // another type.
    EXPECT_FALSE(layer.IsTextOnly());
    ASSERT_TRUE(layer.AppendObject(NewPageTextBox()));
    EXPECT_TRUE(layer.IsTextOnly());
    AttachedHandle record;
    // Values that don't belong to this layer, to show that attaching puts in the layer's own id
    // and history id: 99 becomes 6 and 42 becomes 0.
    record.layerId = 99;
    record.historyManagerId = 42;
    layer.OnAttach(&record);
    ASSERT_NE(layer.GetAttachedHandle(), nullptr);
    EXPECT_EQ(layer.GetAttachedHandle()->layerId, 6);
    EXPECT_EQ(layer.GetAttachedHandle()->historyManagerId, 0);
    ASSERT_TRUE(layer.AppendObject(NewPageStroke()));
    EXPECT_FALSE(layer.IsTextOnly());
    layer.OnDetach();
    EXPECT_EQ(layer.GetAttachedHandle(), nullptr);
}

TEST(LayerPropertiesTest, CopyMakesNewObjectsOfTheSameKindsAndKeepsTheId) {
    LayerDoc source;
    LayerDoc target;
    ASSERT_TRUE(source.Construct(1));
    ASSERT_TRUE(target.Construct(2));
    ASSERT_TRUE(source.AppendObject(NewPageStroke()));
    ASSERT_TRUE(source.AppendObject(NewPageStroke()));
    ObjectList pair;
    ASSERT_TRUE(pair.Construct());
    pair.Add(source.GetObject(0));
    pair.Add(source.GetObject(1));
    // Grouping the first two strokes turns them into one object, so with the stroke appended next
    // the source has two top-level objects and the copy must have two as well.
    ASSERT_NE(source.GroupObject(&pair, false), nullptr);
    ASSERT_TRUE(source.AppendObject(NewPageStroke()));
    source.SetBgColor(0x123456);
    // Something of the target's own, which the copy has to replace: with it left in, the count
    // would be 3.
    ASSERT_TRUE(target.AppendObject(NewPageTextBox()));
    ASSERT_TRUE(target.Copy(&source));
    ASSERT_EQ(target.GetObjectCount(), 2);
    EXPECT_EQ(target.GetObject(0)->GetType(), ObjectBase::TYPE_CONTAINER);
    EXPECT_EQ(target.GetObject(1)->GetType(), ObjectBase::TYPE_STROKE);
    EXPECT_NE(target.GetObject(1), source.GetObject(1));
    EXPECT_EQ(static_cast<ObjectContainer*>(target.GetObject(0))->GetObjectCount(true), 2);
    EXPECT_EQ(target.GetId(), 2);
    EXPECT_EQ(target.GetBgColor(), 0x123456);
}

// ---------------------------------------------------------------------------------------------
// Layer block

struct LayerBlockTest : ::testing::Test {
    TempDir dir;
    // Built from the directory, so it must stay declared after it; members are initialized in the
    // order of declaration.
    std::string path = dir / "layer.page";

    bool SaveTo(LayerDoc& layer) {
        File file;
        if (!file.Construct(path.c_str(), "wb")) return false;
        return layer.Save(&file);
    }
    bool LoadFrom(LayerDoc& layer, unsigned version = 24) {
        File file;
        if (!file.Construct(path.c_str(), "rb")) return false;
        // Only the version varies between the tests, because the layout of the object records
        // depends on it. The other arguments are fixed.
        return layer.Load(&file, version, 1.0f, 0, 1080, 1920);
    }
    bool LoadBytes(LayerDoc& layer, const std::vector<uint8_t>& bytes, unsigned version = 24) {
        kavel_test::WriteBytes(path, bytes);
        return LoadFrom(layer, version);
    }
};

// The default header: 16 bytes and an object count.
std::vector<uint8_t> DefaultHeader(uint32_t objects, uint8_t attributes = 0x02) {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    // Two numbers of 4 bytes, four single bytes and a 4-byte id make 16, the value both leading
    // numbers hold. The object count follows as 4 more bytes, so the whole is 20.
    w.u32(16);
    w.u32(16);
    w.u8(1);
    w.u8(attributes);
    // Bytes 8 and 10 give the widths of the flag fields at bytes 9 and 11. Tests below change
    // bytes 8 and 11 by position, so moving a field here breaks them.
    w.u8(1);
    w.u8(0);
    w.i32(3);
    w.u32(objects);
    return out;
}

// One object record of the current form, with the object's own bytes.
void AppendRecord(std::vector<uint8_t>& out, const ObjectBase& object, uint16_t count = 1) {
    // A record is a type byte, a 2-byte count and a 4-byte body size, 7 bytes in all, then the
    // body. The buffer is sized by the object first, since GetBinary fills memory provided by the
    // caller.
    std::vector<uint8_t> body(static_cast<size_t>(object.GetBinarySize()));
    ASSERT_GE(object.GetBinary(body.data()), 0);
    ByteWriter w(out);
    w.u8(static_cast<uint8_t>(object.GetType()));
    w.u16(count);
    w.i32(static_cast<int32_t>(body.size()));
    w.bytes(body.data(), body.size());
}

TEST_F(LayerBlockTest, AnEmptyDefaultLayerIsTwentyBytes) {
    LayerDoc layer;
    ASSERT_TRUE(layer.Construct(3));
    ASSERT_TRUE(SaveTo(layer));
    EXPECT_EQ(kavel_test::ReadBytes(path), DefaultHeader(0));
    LayerDoc back;
    // Constructed with id 0, so the 3 checked below can only come from the file. Loading must not
    // mark the layer as changed.
    ASSERT_TRUE(back.Construct(0));
    ASSERT_TRUE(LoadFrom(back));
    EXPECT_EQ(back.GetId(), 3);
    EXPECT_EQ(back.GetName(), nullptr);
    EXPECT_EQ(back.GetTransparency(), 255);
    EXPECT_EQ(back.GetBgColor(), -1);
    EXPECT_TRUE(back.IsEventForwardEnabled());
    EXPECT_FALSE(back.IsChanged());
}

TEST_F(LayerBlockTest, PropertiesAndNestedContainersRoundTrip) {
    LayerDoc layer;
    ASSERT_TRUE(layer.Construct(8));
    ASSERT_TRUE(layer.SetName(Str("ink").get()));
    layer.SetTransparency(100);
    layer.SetBgColor(0x00FF00);
    layer.SetEventForwardEnabled(false);
    std::vector<ObjectBase*> strokes = {NewPageStroke(0), NewPageStroke(20), NewPageStroke(40)};
    for (auto* s : strokes) ASSERT_TRUE(layer.AppendObject(s));
    ObjectList inner;
    ASSERT_TRUE(inner.Construct());
    inner.Add(strokes[0]);
    inner.Add(strokes[1]);
    ObjectContainer* group = layer.GroupObject(&inner, false);
    ASSERT_NE(group, nullptr);
    ObjectList outer;
    ASSERT_TRUE(outer.Construct());
    // The first group becomes a child of the second, which gives [[s0, s1], s2]. With the text box
    // appended, the layer holds two top-level objects at three levels of nesting.
    outer.Add(group);
    outer.Add(strokes[2]);
    ASSERT_NE(layer.GroupObject(&outer, false), nullptr);
    ASSERT_TRUE(layer.AppendObject(NewPageTextBox()));
    ASSERT_TRUE(SaveTo(layer));
    // A successful save clears the changed flag that the setters and appends raised.
    EXPECT_FALSE(layer.GetImpl()->changed);

    LayerDoc back;
    ASSERT_TRUE(back.Construct(0));
    ASSERT_TRUE(LoadFrom(back));
    EXPECT_EQ(Utf8(back.GetName()), "ink");
    EXPECT_EQ(back.GetTransparency(), 100);
    EXPECT_EQ(back.GetBgColor(), 0x00FF00);
    EXPECT_FALSE(back.IsEventForwardEnabled());
    ASSERT_EQ(back.GetObjectCount(), 2);
    auto* top = static_cast<ObjectContainer*>(back.GetObject(0));
    // The type is asserted before container-only methods are called through the cast pointer, so a
    // wrong object stops the test here.
    ASSERT_EQ(top->GetType(), ObjectBase::TYPE_CONTAINER);
    ASSERT_EQ(top->GetObjectCount(true), 2);
    EXPECT_EQ(top->GetObject(0)->GetType(), ObjectBase::TYPE_CONTAINER);
    EXPECT_EQ(static_cast<ObjectContainer*>(top->GetObject(0))->GetObjectCount(true), 2);
    EXPECT_EQ(back.GetObject(1)->GetType(), ObjectBase::TYPE_TEXT_BOX);
}

TEST_F(LayerBlockTest, ForeignTypesAreSkippedAndTheObjectsAfterThemLoad) {
    ObjectStroke* stroke = static_cast<ObjectStroke*>(NewPageStroke());
    // The count covers top-level records only: the two of type 9 and the stroke. The child of type
    // 7 isn't included.
    auto bytes = DefaultHeader(3);
    // Type 9 with one child record of type 7, each with a body of its own.
    ByteWriter w(bytes);
    // To skip this record the reader must pass its 3-byte body and then its child. If it took the
    // child for the second object, the empty type 9 would be the third, and the stroke would never
    // be reached.
    w.u8(9);
    w.u16(1);
    w.i32(3);
    w.bytes("abc", 3);
    w.u8(7);
    w.u16(0);
    w.i32(2);
    w.bytes("xy", 2);
    w.u8(9);
    w.u16(0);
    w.i32(0);
    AppendRecord(bytes, *stroke);
    LayerDoc layer;
    ASSERT_TRUE(layer.Construct(0));
    ASSERT_TRUE(LoadBytes(layer, bytes));
    ASSERT_EQ(layer.GetObjectCount(), 1);
    EXPECT_EQ(layer.GetObject(0)->GetType(), ObjectBase::TYPE_STROKE);
    // The stroke only lent its bytes; the layer made an object of its own from them, so this one
    // is still the test's to delete.
    delete stroke;
}

// Old containers carry their child count behind the body. Bodies the container refuses are
// dropped with their children, and the reader stays in step: a reader that missed the count
// would run past the end of these bytes.
TEST_F(LayerBlockTest, VersionSixContainersCarryTheirCountBehindTheBody) {
    auto bytes = DefaultHeader(3);
    ByteWriter w(bytes);
    // In this form a record is a type byte, a 4-byte size and the body, and only type 4 adds a
    // 4-byte child count. The first container has one child, the type 9 record after it; the
    // second has none; the last type 9 record is the third top-level object.
    w.u8(4);
    w.i32(2);
    w.bytes("zz", 2);
    w.u32(1);
    w.u8(9);
    w.i32(2);
    w.bytes("zz", 2);
    w.u8(4);
    w.i32(1);
    w.u8(0);
    w.u32(0);
    w.u8(9);
    w.i32(0);
    LayerDoc layer;
    ASSERT_TRUE(layer.Construct(0));
    EXPECT_TRUE(LoadBytes(layer, bytes, 6));
    EXPECT_EQ(layer.GetObjectCount(), 0);
    LayerDoc current;
    ASSERT_TRUE(current.Construct(0));
    // Read as the current form, the first record breaks: two bytes of the old size are taken for
    // the count, and the other two together with "zz" make a size far beyond the end of the data.
    EXPECT_FALSE(LoadBytes(current, bytes, 24));
}

TEST_F(LayerBlockTest, BadBlocksFailWithInvalidData) {
    auto longName = DefaultHeader(0);
    longName[11] = 0x04;  // name present
    // Cuts off the object count, since a name belongs between the header and the count. The block
    // is then completed properly with 2 bytes per unit, so the length of 1025, one over the limit,
    // is the only thing wrong with it.
    longName.resize(16);
    ByteWriter(longName).u16(1025);
    longName.resize(longName.size() + 2 * 1025, 'a');
    ByteWriter(longName).u32(0);

    auto hugeObject = DefaultHeader(1);
    ByteWriter h(hugeObject);
    h.u8(1);
    h.u16(1);
    // A size close to the largest int32 with no body behind it. It has to be compared with the
    // bytes left before anything is allocated or added to it.
    h.i32(0x7FFFFFF0);

    // The count promises far more objects than the data can hold, as nothing follows it.
    auto manyObjects = DefaultHeader(0x10000000);
    auto wideFlags = DefaultHeader(0);
    wideFlags[8] = 5;
    auto truncated = DefaultHeader(0);
    // Ends inside the 16-byte header, after the first attribute byte.
    truncated.resize(10);
    // Each record names one child and the next record is that child, so the single top-level
    // object nests 40 deep.
    auto deep = DefaultHeader(1);
    for (int i = 0; i < 40; ++i) {
        ByteWriter d(deep);
        d.u8(9);
        d.u16(1);
        d.i32(0);
    }
    for (const auto* bytes :
         {&longName, &hugeObject, &manyObjects, &wideFlags, &truncated, &deep}) {
        // A fresh layer for each block, so what one failed load leaves behind can't affect the
        // next.
        LayerDoc layer;
        ASSERT_TRUE(layer.Construct(0));
        EXPECT_FALSE(LoadBytes(layer, *bytes)) << bytes - &longName;
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    }
}

TEST_F(LayerBlockTest, FlagSizesOfZeroReadAsNoFlags) {
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    // Without the two flag bytes the header is 4 + 4 + 1 + 1 + 4 = 14 bytes, and the id follows
    // right after the second width. Reading flag bytes regardless would shift the id and the
    // count.
    w.u32(14);
    w.u32(14);
    w.u8(0);
    w.u8(0);
    w.i32(5);
    w.u32(0);
    LayerDoc layer;
    ASSERT_TRUE(layer.Construct(0));
    ASSERT_TRUE(LoadBytes(layer, bytes));
    // Missing flags are read as zero and not as the defaults of a new layer, where event
    // forwarding is on.
    EXPECT_FALSE(layer.IsEventForwardEnabled());
    EXPECT_EQ(layer.GetId(), 5);
}

// ---------------------------------------------------------------------------------------------
// Page body

struct PageBodyTest : ::testing::Test {
    TempDir dir;
    std::string note = dir / "note";
    // Declared before the page, so it is destroyed after it: the page can still release its
    // background picture in the store while it is torn down.
    MediaFileManager store;
    PageDocImpl page;

    void SetUp() override {
        // The folders are made before the store is constructed over them.
        std::filesystem::create_directories(note + "/media");
        ASSERT_TRUE(store.Construct(Str(note).get()));
        ASSERT_TRUE(page.IsConstructed());
    }
    std::string Source(const std::string& name, const std::string& bytes) {
        // Source files lie beside the note folder, not in it, so a path inside the store always
        // differs from the path given.
        const std::string path = dir / name;
        kavel_test::WriteFile(path, bytes);
        return path;
    }
    LayerDoc* NewLayer(int id) {
        auto* layer = new LayerDoc();
        EXPECT_TRUE(layer->Construct(id));
        return layer;
    }
};

TEST_F(PageBodyTest, BackgroundIsBoundReplacedAndReleasedInTheStore) {
    const std::string first = Source("a.dat", "first picture");
    ASSERT_TRUE(page.SetImage(&store, Str(first).get(), 1080, 90));
    const int firstId = page.bgImageUriMediaId;
    ASSERT_NE(firstId, -1);
    EXPECT_EQ(store.GetReferenceCount(firstId), 1);
    ASSERT_NE(page.bgImageUri, nullptr);
    EXPECT_NE(Utf8(page.bgImageUri.get()), first);  // the store's own copy
    // The same picture again: bound before the old is released, so the copy never goes.
    ASSERT_TRUE(page.SetImage(&store, page.bgImageUri.get(), 720, 0));
    EXPECT_EQ(page.bgImageUriMediaId, firstId);
    EXPECT_EQ(store.GetReferenceCount(firstId), 1);
    // The width is taken from the new call even though the picture stayed the same.
    EXPECT_EQ(page.bgWidth, 720);
    // A picture that cannot be bound keeps the old one.
    EXPECT_FALSE(page.SetImage(&store, Str(dir / "missing.dat").get(), 1, 1));
    EXPECT_EQ(page.bgImageUriMediaId, firstId);
    EXPECT_EQ(store.GetReferenceCount(firstId), 1);
    EXPECT_TRUE(page.bgImageChanged);
    // No path: released, widths still taken.
    ASSERT_TRUE(page.SetImage(&store, nullptr, 540, 180));
    EXPECT_EQ(page.bgImageUriMediaId, -1);
    EXPECT_EQ(page.bgImageUri, nullptr);
    EXPECT_EQ(store.GetReferenceCount(firstId), 0);
    EXPECT_EQ(page.bgRotation, 180);
}

TEST_F(PageBodyTest, VolatileBackgroundReplacesAFileAndKeepsItsSizeWhenCleared) {
    uint32_t pixels[4] = {0xFF000000, 0xFFFFFFFF, 0xFF00FF00, 0xFF0000FF};
    // Four pixels of 4 bytes each, so a row of two takes the 8 bytes passed as the stride.
    Bitmap* bitmap = BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(pixels), 2, 2, 8,
                                                 Bitmap::FORMAT_ARGB32, false);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(page.SetImage(&store, Str(Source("b.dat", "bg")).get(), 1080, 0));
    const int id = page.bgImageUriMediaId;
    ASSERT_TRUE(page.SetVolatileBackgroundImage(&store, bitmap, 300, 90));
    EXPECT_TRUE(page.volatileBackground);
    EXPECT_NE(page.bgImage, nullptr);
    EXPECT_EQ(page.bgImageUri, nullptr);
    // The file picture gives way to the bitmap, and its hold in the store has to be released, or
    // the file would count as used for good.
    EXPECT_EQ(store.GetReferenceCount(id), 0);
    // Clearing ignores the width and rotation passed with it: 300 and 90 stay, not 1 and 1.
    // SetImage without a path does the opposite and takes the new values.
    ASSERT_TRUE(page.SetVolatileBackgroundImage(&store, nullptr, 1, 1));
    EXPECT_FALSE(page.volatileBackground);
    EXPECT_EQ(page.bgWidth, 300);
    EXPECT_EQ(page.bgRotation, 90);
    ASSERT_TRUE(page.SetVolatileBackgroundImage(&store, bitmap, 300, 90));
    // Removes a volatile background as well, and does so without a store, as there is no path to
    // bind.
    ASSERT_TRUE(page.SetImage(nullptr, nullptr, 1, 1));
    EXPECT_FALSE(page.volatileBackground);
    EXPECT_EQ(page.bgImage, nullptr);
    // The test created the bitmap and destroys it, after the page has dropped its image.
    BitmapFactory::DestroyBitmap(bitmap);
}

TEST_F(PageBodyTest, RemovingTheCurrentLayerMakesANeighbourCurrent) {
    LayerDoc* layers[3] = {NewLayer(1), NewLayer(2), NewLayer(3)};
    for (auto* l : layers) ASSERT_TRUE(page.AppendLayer(l));
    // The current layer is kept as a pointer and an id; the test sets both so that they agree.
    page.currentLayer = layers[0];
    page.currentLayerId = 1;
    ASSERT_TRUE(page.RemoveLayer(layers[0]));
    // Removing the lowest layer makes the one above it current. The top layer has none above, so
    // in the second case the one below takes over: [2, 3] becomes [2]. A pointer to the removed
    // layer must not remain.
    EXPECT_EQ(page.currentLayer, layers[1]);
    page.currentLayer = layers[2];
    page.currentLayerId = 3;
    ASSERT_TRUE(page.RemoveLayer(layers[2]));
    EXPECT_EQ(page.currentLayer, layers[1]);
}

TEST_F(PageBodyTest, MoveLayerClampsTheStep) {
    LayerDoc* layers[3] = {NewLayer(1), NewLayer(2), NewLayer(3)};
    for (auto* l : layers) ASSERT_TRUE(page.AppendLayer(l));
    int step = 5;
    // The step goes in and comes out: from index 0 of three layers, 5 is cut to 2, and the caller
    // gets the real step, which it needs to record the move. At the top, a step of 1 comes back as
    // 0 and the call still succeeds.
    ASSERT_TRUE(page.MoveLayerIndex(layers[0], &step));
    EXPECT_EQ(step, 2);
    EXPECT_EQ(page.GetLayerIndex(layers[0]), 2);
    step = 1;
    ASSERT_TRUE(page.MoveLayerIndex(layers[0], &step));
    EXPECT_EQ(step, 0);
    LayerDoc stranger;
    ASSERT_TRUE(stranger.Construct(4));
    EXPECT_FALSE(page.MoveLayerIndex(&stranger, &step));
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
}

TEST_F(PageBodyTest, PageCommandsUndoThroughTheHistory) {
    ASSERT_TRUE(page.SetHistroyManager());
    page.SetStringIDManager();
    ASSERT_NE(page.stringIDManager, nullptr);
    EXPECT_EQ(page.historyManager->GetUndoLimit(), 50);
    page.attachedHandle = std::make_unique<AttachedHandle>();
    // The background command carries only a path, width and rotation, so the store must be within
    // reach of the page when it is replayed.
    page.attachedHandle->mediaFileManager = &store;
    HistoryManager& history = *page.historyManager;

    LayerDoc* first = NewLayer(1);
    ASSERT_TRUE(page.AppendLayer(first));
    LayerDoc* added = NewLayer(2);
    ASSERT_TRUE(page.AppendLayer(added));
    // AppendLayer on the page body records nothing itself, so the command is built by hand after
    // the change is done. Undo needs just the layer to take out; redo also needs the index, 1, to
    // put it back at.
    HistoryCommand insert = page.NewCommand(COMMAND_PAGE_INSERT_LAYER, &Doc::ApplyInsertLayer);
    insert.undoData.w[0].SetPtr(added);
    insert.redoData.w[0].SetPtr(added);
    insert.redoData.w[1].SetInt(1);
    ASSERT_TRUE(history.AddCommand(&insert));

    const std::string path = Source("c.dat", "page background");
    // Left at its defaults, it stands for a page with no picture, which is what the undo has to
    // bring back.
    PageBackgroundData before;
    ASSERT_TRUE(page.SetImage(&store, Str(path).get(), 1080, 0));
    PageBackgroundData after;
    // Taken from the page after SetImage, so it names the store's copy and not the source file.
    after.path = page.bgImageUri.get();
    after.base = 1080;
    after.rotation = 0;
    HistoryCommand background =
        page.NewCommand(COMMAND_PAGE_BACKGROUND_IMAGE, &Doc::ApplyBackgroundImage);
    background.undoData.w[0].SetPtr(&before);
    background.redoData.w[0].SetPtr(&after);
    ASSERT_TRUE(history.AddCommand(&background));
    HistoryUpdateInfo info;
    ASSERT_TRUE(history.CommitHistory(&info));

    // Both commands were committed as one step, so a single Undo takes out the layer and the
    // background together.
    ASSERT_NE(history.Undo(), nullptr);
    EXPECT_EQ(page.layerList.GetCount(), 1);
    EXPECT_TRUE(LayerInstanceManager::IsExist(added));  // the command holds it
    EXPECT_EQ(page.bgImageUri, nullptr);
    ASSERT_NE(history.Redo(), nullptr);
    EXPECT_EQ(page.layerList.GetCount(), 2);
    ASSERT_NE(page.bgImageUri, nullptr);
    EXPECT_NE(page.bgImageUriMediaId, -1);
}

TEST_F(PageBodyTest, AClosedPageTakesItsLayersOutWhateverTheirCounts) {
    int handle = 0;
    {
        auto closing = std::make_unique<PageDocImpl>();
        LayerDoc* layer = NewLayer(1);
        ASSERT_TRUE(closing->AppendLayer(layer));
        LayerInstanceManager::Bind(layer);  // a second holder, as an undo command would be
        ObjectBase* stroke = NewPageStroke();
        // Read before the page goes, since the stroke is destroyed along with its layer.
        handle = stroke->GetRuntimeHandle();
        ASSERT_TRUE(layer->AppendObject(stroke));
        // With the page marked closed, destroying it takes its layers out of the registry even if
        // another holder is still counted. The extra Bind above would otherwise keep the layer
        // there.
        closing->closed = true;
        closing.reset();
        EXPECT_FALSE(LayerInstanceManager::IsExist(layer));
    }
    EXPECT_FALSE(PageAlive(handle));
}

TEST_F(LayerTest, PrivateHistoryAndEmptyGroups) {
    ASSERT_TRUE(layer->SetPrivateHistory(5));
    EXPECT_EQ(layer->GetHistoryManagerId(), 5);
    EXPECT_EQ(layer->GetAttachedHandle()->historyManagerId, 5);
    // Asking for the id already in use is refused, and the layer keeps its setting.
    EXPECT_FALSE(layer->SetPrivateHistory(5));
    EXPECT_EQ(layer->GetHistoryManagerId(), 5);
    // Built directly and appended, because GroupObject refuses to make a group with fewer than two
    // objects.
    auto* empty = new ObjectContainer();
    ASSERT_TRUE(empty->Construct());
    ASSERT_TRUE(layer->AppendObject(empty));
    ASSERT_TRUE(layer->SelectObject(empty));
    ASSERT_TRUE(Commit());
    ASSERT_TRUE(layer->UngroupObject(empty, true));
    // With no children to put in its place, the group simply disappears, and the selection ends up
    // empty instead of keeping the group.
    EXPECT_EQ(layer->GetObjectCount(), 0);
    EXPECT_EQ(layer->GetSelectedObjectCount(), 0);
    EXPECT_EQ(LastCommand(), nullptr);
}

// Removing an object's history from a removal of several objects keeps objects and indices paired.
TEST_F(LayerTest, RemovingAnObjectsHistoryKeepsTheRemovalListPaired) {
    auto objects = Fill(3);
    ObjectList list;
    ASSERT_TRUE(list.Construct());
    list.Add(objects[0]);
    list.Add(objects[2]);
    ASSERT_TRUE(layer->RemoveObjectList(&list));
    ASSERT_TRUE(Commit());
    const int handle = objects[0]->GetRuntimeHandle();
    // The rectangle is taken from the object as an argument, before the call lets go of it.
    // Nothing else holds the removed object, so it dies with its history.
    ASSERT_TRUE(history.RemoveObjectHistory(objects[0], objects[0]->GetDrawnRect()));
    EXPECT_FALSE(PageAlive(handle));
    const StackData* step = history.GetHistoryManagerImpl(0)->GetUndoStep(1);
    ASSERT_NE(step, nullptr);
    // The removal command is trimmed and not dropped, because it still has to bring back the other
    // object.
    ASSERT_EQ(step->container.size(), 1u);
    const HistoryCommand* c = step->container[0];
    EXPECT_EQ(c->undoData.w[0].AsPtr<const ObjectList>()->GetCount(), 1);
    // The index left must be the one of the object left. If only the object were taken out, index
    // 0 would pair with object 2, and the undo would give "2 1".
    EXPECT_EQ(reinterpret_cast<intptr_t>(c->undoData.w[1].AsPtr<const List>()->Get(0)), 2);
    ASSERT_NE(history.Undo(), nullptr);
    // Object 0 is gone for good. Index 2 now lies beyond a layer holding one object, and object 2
    // still comes back on top.
    EXPECT_EQ(Order(objects), "1 2");
}

}  // namespace
