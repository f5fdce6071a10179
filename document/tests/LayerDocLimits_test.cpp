// The limits of containers and layers at full size (the most children a container holds, lists
// that cross it, a full container through the layer block, grouping and ungrouping a full layer),
// and the failure paths of grouping and of moving a layer when memory runs out on the way.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ObjectContainer/ObjectContainerImpl.h"
#include "PageDoc/LayerDoc.h"
#include "PageDoc/LayerDocImpl.h"
#include "PageDoc/PageDocImpl.h"
#include "_AttachedHandle/AttachedHandle.h"
#include "_HistoryManager/HistoryManager.h"
#include "_HistoryManager/HistoryManagerImpl.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "_PageInstanceManager/LayerInstanceManager.h"
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/TempDir.h"
#include "orvi/Error.h"
#include "orvi/File.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"

using namespace Orvi;

namespace {

constexpr int kFull = ObjectContainerImpl::kMaxChildren;

// An image whose rect tells it apart: left edge at its number.
ObjectImage* NewNumbered(int number) {
    auto* image = new ObjectImage();
    EXPECT_TRUE(image->Construct());
    const auto left = static_cast<float>(number);
    EXPECT_TRUE(image->SetRect({left, 0, left + 1, 1}, false));
    return image;
}

int NumberOf(const ObjectBase* object) {
    return object ? static_cast<int>(object->GetRect().left) : -1;
}

// The layer id of the record the object is attached to; -1 when it is detached.
int AttachedLayer(const ObjectBase* object) {
    const intptr_t address = object->GetAttachedHandle();
    return address ? AttachedHandle::FromAddress(address)->layerId : -1;
}

bool Alive(int handle) {
    return ObjectInstanceManager::FindObjectBase(handle) != nullptr;
}

// Objects listed in order (images numbered from first on, or plain strokes, which are cheaper to
// make in bulk); nobody holds them until they are appended.
struct Batch {
    enum Kind { NUMBERED, PLAIN };
    Batch(int count, int first = 0, Kind kind = NUMBERED) {
        EXPECT_TRUE(list.Construct());
        objects.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            if (kind == NUMBERED) {
                objects.push_back(NewNumbered(first + i));
            } else {
                auto* stroke = new ObjectStroke();
                EXPECT_TRUE(stroke->Construct());
                objects.push_back(stroke);
            }
            list.Add(objects.back());
        }
    }
    // Deletes the objects, which nobody took.
    void Drop() {
        for (ObjectBase* object : objects) delete object;
        objects.clear();
    }
    std::vector<ObjectBase*> objects;
    ObjectList list;
};

// Whether the container lists exactly the numbers first, first + 1, ... in order.
::testing::AssertionResult ChildrenNumbered(const ObjectContainer& container, int count,
                                            int first = 0) {
    if (container.GetObjectCount(true) != count) {
        return ::testing::AssertionFailure() << "count " << container.GetObjectCount(true);
    }
    const ObjectList* list = container.GetObjectList();
    if (!list || list->GetCount() != count) return ::testing::AssertionFailure() << "no list";
    const int cursor = list->BeginTraversal();
    int expected = first;
    for (ObjectBase* child = list->GetData(cursor); child; child = list->GetData(cursor)) {
        if (NumberOf(child) != expected) {
            list->EndTraversal(cursor);
            return ::testing::AssertionFailure()
                   << "child " << expected - first << " is " << NumberOf(child);
        }
        ++expected;
        list->NextData(cursor);
    }
    list->EndTraversal(cursor);
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------------
// The most children a container holds

// One step of filling a container: how many new objects go in, in one list or alone.
struct AppendStep {
    int count;
    bool asList;
    bool accepted;
};

TEST(ContainerLimits, TheLastPlaceIsTakenAndNothingCrossesIt) {
    ObjectContainer container;
    ASSERT_TRUE(container.Construct());
    const AppendStep steps[] = {
        {kFull - 2, true, true}, {3, true, false},  // would cross by one: nothing of it goes in
        {2, true, true},                            // the last two places
        {1, false, false},       {1, true, false},
    };
    int children = 0;
    std::vector<ObjectBase*> taken;
    for (const AppendStep& step : steps) {
        SCOPED_TRACE(std::to_string(children) + " + " + std::to_string(step.count));
        Batch batch(step.count, children, Batch::PLAIN);
        Error::SetError(0);
        const bool appended = step.asList ? container.AppendObject(&batch.list)
                                          : container.AppendObject(batch.objects.front());
        ASSERT_EQ(appended, step.accepted);
        if (appended) {
            children += step.count;
            taken.insert(taken.end(), batch.objects.begin(), batch.objects.end());
            ASSERT_EQ(container.GetObjectCount(true), children);
            continue;
        }
        EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
        ASSERT_EQ(container.GetObjectCount(true), children);
        for (ObjectBase* object : batch.objects) {
            ASSERT_EQ(object->GetAttachedHandle(), 0);
            ASSERT_TRUE(Alive(object->GetRuntimeHandle()));  // nobody took a reference
        }
        batch.Drop();
    }
    EXPECT_EQ(children, kFull);
    for (int i = 0; i < kFull; i += 4097) {
        ASSERT_EQ(container.GetObject(i), taken[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(container.GetObject(kFull - 1), taken.back());
    // A child already there is told apart from a full container.
    EXPECT_FALSE(container.AppendObject(container.GetObject(7)));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_SET);
    // A place set free takes one object again.
    ASSERT_TRUE(container.RemoveObject(container.GetObject(0)));
    auto* last = new ObjectStroke();
    ASSERT_TRUE(last->Construct());
    EXPECT_TRUE(container.AppendObject(last));
    EXPECT_EQ(container.GetObjectCount(true), kFull);
    EXPECT_EQ(container.GetObject(kFull - 1), last);
}

// Lists longer than a container holds are refused before their objects are looked at.
// Containers nest as deep as the page file reader reads and no deeper, however they are built:
// a chain appended outward, an append into the innermost container of a full chain, or a
// container joining one it holds.
TEST(ContainerLimits, ContainersNestNoDeeperThanThePageFileReads) {
    constexpr int kLevels = ObjectContainerImpl::kMaxLevels;
    std::vector<ObjectContainer*> chain;  // chain[i] holds chain[i - 1]
    auto* innermost = new ObjectContainer();
    ASSERT_TRUE(innermost->Construct());
    auto* stroke = new ObjectStroke();
    ASSERT_TRUE(stroke->Construct());
    const PointF points[2] = {{1, 2}, {30, 40}};
    const float pressures[2] = {1, 1};
    const int32_t times[2] = {0, 10};
    stroke->SetPoint(points, pressures, times, 2);
    ASSERT_TRUE(innermost->AppendObject(stroke));
    chain.push_back(innermost);
    // Ten thousand tries: each outer container takes the chain until it would pass the limit.
    for (int i = 1; i < 10000; ++i) {
        auto* outer = new ObjectContainer();
        ASSERT_TRUE(outer->Construct());
        Error::SetError(0);
        const bool taken = outer->AppendObject(chain.back());
        if (!taken) {
            EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
            delete outer;
            break;
        }
        chain.push_back(outer);
    }
    ASSERT_EQ(static_cast<int>(chain.size()), kLevels);
    ObjectContainer* top = chain.back();
    EXPECT_EQ(top->GetRect().right, 30.0f);  // every level walked

    // Nothing deepens the full chain from inside: neither a container nor a chain of them.
    auto* extra = new ObjectContainer();
    ASSERT_TRUE(extra->Construct());
    EXPECT_FALSE(innermost->AppendObject(extra));
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    auto* inner = new ObjectContainer();
    ASSERT_TRUE(inner->Construct());
    ASSERT_TRUE(extra->AppendObject(inner));  // two levels: one more than the second level takes
    ObjectList list;
    ASSERT_TRUE(list.Construct());
    ASSERT_TRUE(list.Add(extra));
    EXPECT_FALSE(chain[1]->AppendObject(&list));
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    EXPECT_TRUE(chain[2]->AppendObject(&list));
    // A plain object still joins the innermost container.
    auto* plain = new ObjectStroke();
    ASSERT_TRUE(plain->Construct());
    EXPECT_TRUE(innermost->AppendObject(plain));

    // No container joins itself or one it holds; a shallow chain refuses it the same way.
    EXPECT_FALSE(innermost->AppendObject(innermost));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(chain[1]->AppendObject(top));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    auto* a = new ObjectContainer();
    auto* b = new ObjectContainer();
    ASSERT_TRUE(a->Construct() && b->Construct());
    ASSERT_TRUE(a->AppendObject(b));
    EXPECT_FALSE(b->AppendObject(a));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    delete a;    // and b with it
    delete top;  // and the whole chain with what joined it
}

// A copy whose children would nest deeper than containers go fails before anything changes,
// whether the container records or not: its own children stay, and the clones are not kept.
TEST(ContainerLimits, ACopyThatWouldNestTooDeepChangesNothing) {
    for (const bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "recording" : "not recording");
        HistoryManager history;
        ASSERT_TRUE(history.Construct());
        AttachedHandle record;
        record.historyManager = &history;
        std::vector<ObjectContainer*> chain;  // chain[i] holds chain[i - 1]
        auto* innermost = new ObjectContainer();
        ASSERT_TRUE(innermost->Construct());
        ObjectImage* kept = NewNumbered(7);
        ASSERT_TRUE(innermost->AppendObject(kept));
        chain.push_back(innermost);
        while (static_cast<int>(chain.size()) < ObjectContainerImpl::kMaxLevels) {
            auto* outer = new ObjectContainer();
            ASSERT_TRUE(outer->Construct());
            ASSERT_TRUE(outer->AppendObject(chain.back()));
            chain.push_back(outer);
        }
        ObjectContainer* top = chain.back();
        if (recording) top->OnAttach(record.ToAddress());

        // Two levels: a container that holds a container.
        ObjectContainer source;
        ASSERT_TRUE(source.Construct());
        auto* group = new ObjectContainer();
        ASSERT_TRUE(group->Construct());
        ASSERT_TRUE(group->AppendObject(NewNumbered(1)));
        ASSERT_TRUE(source.AppendObject(group));
        const int objects = ObjectInstanceManager::Count();

        Error::SetError(0);
        EXPECT_FALSE(innermost->Copy(&source));
        EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
        ASSERT_EQ(innermost->GetObjectCount(true), 1);
        EXPECT_EQ(innermost->GetObject(0), kept);
        EXPECT_EQ(ObjectInstanceManager::Count(), objects);  // no clone left behind
        HistoryUpdateInfo info;
        history.CommitHistory(&info);
        EXPECT_FALSE(history.IsUndoable());
        // One level still joins.
        ObjectContainer flat;
        ASSERT_TRUE(flat.Construct());
        ASSERT_TRUE(flat.AppendObject(NewNumbered(2)));
        EXPECT_TRUE(innermost->Copy(&flat));
        EXPECT_EQ(innermost->GetObjectCount(true), 1);
        EXPECT_NE(innermost->GetObject(0), kept);
        if (recording) top->OnDetach();
        history.Clear();
        delete top;
    }
}

TEST(ContainerLimits, ListsLongerThanAContainerHoldsAreRefused) {
    ObjectImage* object = NewNumbered(0);
    ObjectList tooMany;
    ASSERT_TRUE(tooMany.Construct());
    for (int i = 0; i <= kFull; ++i) ASSERT_TRUE(tooMany.Add(object));
    ObjectContainer made;
    EXPECT_FALSE(made.Construct(&tooMany));
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    ObjectContainer empty;
    ASSERT_TRUE(empty.Construct());
    EXPECT_FALSE(empty.AppendObject(&tooMany));
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    EXPECT_EQ(empty.GetObjectCount(true), 0);
    EXPECT_EQ(object->GetAttachedHandle(), 0);
    delete object;
}

// A list naming one object twice is refused whole, also by the body's own append.
TEST(ContainerLimits, AListNamingAnObjectTwiceAppendsNothing) {
    Batch batch(3);
    ASSERT_TRUE(batch.list.Add(batch.objects[1]));
    ObjectContainer container;
    ASSERT_TRUE(container.Construct());
    EXPECT_FALSE(container.AppendObject(&batch.list));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(ObjectContainerImpl::Of(&container)->AppendList(&batch.list));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_SET);
    EXPECT_EQ(container.GetObjectCount(true), 0);
    batch.Drop();
}

// ---------------------------------------------------------------------------------------------
// A full layer

struct LayerLimits : ::testing::Test {
    static constexpr int kLayerId = 5;
    AttachedHandle record;  // no history: the changes are not recorded
    LayerDoc* layer = nullptr;
    kavel_test::TempDir dir;

    void SetUp() override {
        layer = new LayerDoc();
        ASSERT_TRUE(layer->Construct(kLayerId));
        LayerInstanceManager::Bind(layer);
        layer->OnAttach(&record);
    }
    void TearDown() override { LayerInstanceManager::Release(layer); }

    std::vector<ObjectBase*> Fill(int count) {
        Batch batch(count);
        EXPECT_TRUE(layer->AppendObjectList(&batch.list));
        return batch.objects;
    }
    // The layer's objects as their numbers ("0 1 [2 3] 4" with a container's children in
    // brackets).
    std::string Order() const {
        std::string out;
        for (int i = 0; i < layer->GetObjectCount(); ++i) {
            const ObjectBase* object = layer->GetObject(i);
            if (!out.empty()) out += ' ';
            if (object->GetType() != ObjectBase::TYPE_CONTAINER) {
                out += std::to_string(NumberOf(object));
                continue;
            }
            const auto* container = static_cast<const ObjectContainer*>(object);
            out += '[';
            for (int k = 0; k < container->GetObjectCount(true); ++k) {
                out += (k ? " " : "") + std::to_string(NumberOf(container->GetObject(k)));
            }
            out += ']';
        }
        return out;
    }
};

TEST_F(LayerLimits, ALargeContainerIsSavedAndReadBackInOrder) {
    constexpr int kCount = 6000;
    Batch batch(kCount);
    auto* full = new ObjectContainer();
    ASSERT_TRUE(full->Construct(&batch.list));
    ASSERT_TRUE(layer->AppendObject(full));
    const std::string path = dir / "large.page";
    {
        File file;
        ASSERT_TRUE(file.Construct(path.c_str(), "wb"));
        ASSERT_TRUE(layer->Save(&file));
    }
    LayerDoc loaded;
    ASSERT_TRUE(loaded.Construct(5));
    {
        File file;
        ASSERT_TRUE(file.Construct(path.c_str(), "rb"));
        ASSERT_TRUE(loaded.Load(&file, 24, 1.0f, 0, 1080, 1920));
    }
    ASSERT_EQ(loaded.GetObjectCount(), 1);
    ASSERT_EQ(loaded.GetObject(0)->GetType(), ObjectBase::TYPE_CONTAINER);
    EXPECT_TRUE(ChildrenNumbered(*static_cast<ObjectContainer*>(loaded.GetObject(0)), kCount));
    EXPECT_FALSE(loaded.IsChanged());
}

TEST_F(LayerLimits, ALargeLayerGroupsWholeAndUngroupsInOrder) {
    constexpr int kCount = 5000;
    const std::vector<ObjectBase*> objects = Fill(kCount);
    ASSERT_TRUE(layer->SelectObject(layer->GetObjectList()));
    ObjectContainer* group = layer->GroupObject(layer->GetSelectedObject(), true);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(layer->GetObjectCount(), 1);
    EXPECT_EQ(layer->GetSelectedObjectCount(), 1);
    EXPECT_TRUE(ChildrenNumbered(*group, kCount));
    EXPECT_EQ(AttachedLayer(group), kLayerId);
    EXPECT_EQ(AttachedLayer(objects.back()), kLayerId);

    ASSERT_TRUE(layer->UngroupObject(group, true));
    ASSERT_EQ(layer->GetObjectCount(), kCount);
    EXPECT_EQ(layer->GetSelectedObjectCount(), kCount);
    for (int i = 0; i < kCount; i += 499)
        EXPECT_EQ(layer->GetObject(i), objects[static_cast<size_t>(i)]);
    EXPECT_EQ(layer->GetObjectByRuntimeHandle(objects.back()->GetRuntimeHandle()), objects.back());
    std::vector<int> handles;
    for (ObjectBase* object : objects) handles.push_back(object->GetRuntimeHandle());
    ASSERT_TRUE(layer->RemoveObjectList(layer->GetSelectedObject()));
    EXPECT_EQ(layer->GetObjectCount(), 0);
    for (int handle : handles) ASSERT_FALSE(Alive(handle));
}

// The selection itself may be the list grouped: it empties on the way, the members do not change.
TEST_F(LayerLimits, GroupingTheSelectionItselfGroupsWhatWasSelected) {
    const int selections[][2] = {{0, 3}, {3, 0}};
    for (const auto& picked : selections) {
        SCOPED_TRACE(std::to_string(picked[0]) + " " + std::to_string(picked[1]));
        ASSERT_TRUE(layer->RemoveAllObject());
        const std::vector<ObjectBase*> objects = Fill(5);
        ObjectList chosen;
        ASSERT_TRUE(chosen.Construct() && chosen.Add(objects[static_cast<size_t>(picked[0])]) &&
                    chosen.Add(objects[static_cast<size_t>(picked[1])]));
        ASSERT_TRUE(layer->SelectObject(&chosen));
        ObjectContainer* group = layer->GroupObject(layer->GetSelectedObject(), true);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(Order(), "1 2 [0 3] 4");
        ASSERT_EQ(layer->GetSelectedObjectCount(), 1);
        EXPECT_EQ(layer->GetSelectedObject()->Get(0), group);
    }
}

struct VisibleMoveCase {
    int object;
    int step;
    const char* order;
};

// Objects 2 and 4 of six are hidden; moving by visible places steps over them both ways.
TEST_F(LayerLimits, MovesByVisiblePlacesStepOverHiddenObjectsBothWays) {
    const VisibleMoveCase cases[] = {
        {0, 2, "1 2 3 0 4 5"},  {5, -2, "0 5 1 2 3 4"}, {1, 10, "0 2 3 4 5 1"},
        {3, -1, "0 3 1 2 4 5"}, {4, 1, "0 1 2 3 5 4"},  {2, -9, "2 0 1 3 4 5"},
    };
    for (const VisibleMoveCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.object) + " by " + std::to_string(c.step));
        ASSERT_TRUE(layer->RemoveAllObject());
        const std::vector<ObjectBase*> objects = Fill(6);
        ASSERT_TRUE(objects[2]->SetVisibility(false));
        ASSERT_TRUE(objects[4]->SetVisibility(false));
        ASSERT_TRUE(layer->MoveObjectIndex(objects[static_cast<size_t>(c.object)], c.step, true));
        EXPECT_EQ(Order(), c.order);
    }
}

// Every allocation of a grouping fails in turn, each time on a fresh layer: each failed group
// leaves the layer as it was (order, selection, attachment) and each object with exactly the
// layer's reference, so that emptying the layer deletes them all. The first pass through every
// allocation ends the walk.
TEST(LayerGroupRollback, AFailedGroupPutsEveryMemberBackWhereItWas) {
    constexpr int kLayerId = 9;
    int failures = 0;
    bool grouped = false;
    for (size_t n = 1; n < 1000 && !grouped; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        AttachedHandle record;
        auto* layer = new LayerDoc();
        ASSERT_TRUE(layer->Construct(kLayerId));
        LayerInstanceManager::Bind(layer);
        layer->OnAttach(&record);
        Batch batch(5);
        ASSERT_TRUE(layer->AppendObjectList(&batch.list));
        ObjectList members;
        ASSERT_TRUE(members.Construct() && members.Add(batch.objects[3]) &&
                    members.Add(batch.objects[1]));
        ASSERT_TRUE(layer->SelectObject(&members));
        std::vector<int> handles;
        for (ObjectBase* object : batch.objects) handles.push_back(object->GetRuntimeHandle());

        ObjectContainer* group = nullptr;
        bool ranOut = false;
        {
            kavel_test::FailAllocationNumber fail(n);
            group = layer->GroupObject(&members, false);
            ranOut = fail.Failed();
        }
        if (group) {
            grouped = !ranOut;
            handles.push_back(group->GetRuntimeHandle());
        } else {
            ASSERT_TRUE(ranOut) << "the group failed without running out of memory";
            ++failures;
            EXPECT_EQ(layer->GetObjectCount(), 5);
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(layer->GetObject(i), batch.objects[static_cast<size_t>(i)]);
                EXPECT_EQ(AttachedLayer(batch.objects[static_cast<size_t>(i)]), kLayerId);
            }
            EXPECT_EQ(layer->GetSelectedObjectCount(), 2);
        }
        if (grouped) {
            ASSERT_EQ(layer->GetObjectCount(), 4);
            EXPECT_EQ(layer->GetObject(2), group);
            EXPECT_EQ(group->GetObject(0), batch.objects[1]);
            EXPECT_EQ(group->GetObject(1), batch.objects[3]);
            EXPECT_EQ(AttachedLayer(group), kLayerId);
            EXPECT_EQ(AttachedLayer(batch.objects[1]), kLayerId);
        }
        if (!group || grouped) {
            ASSERT_TRUE(layer->RemoveAllObject());
            for (int handle : handles) EXPECT_FALSE(Alive(handle)) << handle;
        }
        LayerInstanceManager::Release(layer);
    }
    EXPECT_TRUE(grouped);
    EXPECT_GT(failures, 10);
}

TEST_F(LayerLimits, AFailedUngroupPutsTheContainerBack) {
    const std::vector<ObjectBase*> objects = Fill(4);
    ObjectList members;
    ASSERT_TRUE(members.Construct() && members.Add(objects[1]) && members.Add(objects[2]));
    ObjectContainer* group = layer->GroupObject(&members, false);
    ASSERT_NE(group, nullptr);
    bool done = false;
    for (size_t n = 1; n < 1000 && !done; ++n) {
        bool ranOut = false;
        {
            kavel_test::FailAllocationNumber fail(n);
            done = layer->UngroupObject(group, false);
            ranOut = fail.Failed();
        }
        if (done && ranOut) {
            // A best-effort attach ran out: the ungroup stands; group again and go on.
            group = layer->GroupObject(&members, false);
            ASSERT_NE(group, nullptr);
            done = false;
            continue;
        }
        if (done) break;
        ASSERT_TRUE(ranOut);
        SCOPED_TRACE("allocation " + std::to_string(n));
        ASSERT_EQ(Order(), "0 [1 2] 3");
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(Order(), "0 1 2 3");
    std::vector<int> handles;
    for (ObjectBase* object : objects) handles.push_back(object->GetRuntimeHandle());
    ASSERT_TRUE(layer->RemoveAllObject());
    for (int handle : handles) EXPECT_FALSE(Alive(handle)) << handle;
}

// ---------------------------------------------------------------------------------------------
// Moving a layer

TEST(LayerMoveRollback, ALayerThePageCannotReinsertGoesBackToItsOldPlace) {
    PageDocImpl page;
    ASSERT_TRUE(page.IsConstructed());
    LayerDoc* layers[3] = {};
    for (int i = 0; i < 3; ++i) {
        layers[i] = new LayerDoc();
        ASSERT_TRUE(layers[i]->Construct(i + 1));
        ASSERT_TRUE(page.AppendLayer(layers[i]));
    }
    bool moved = false;
    int failures = 0;
    for (size_t n = 1; n < 100 && !moved; ++n) {
        int step = 2;
        bool ranOut = false;
        {
            kavel_test::FailAllocationNumber fail(n);
            moved = page.MoveLayerIndex(layers[0], &step);
            ranOut = fail.Failed();
        }
        if (moved) {
            EXPECT_EQ(step, 2);
            break;
        }
        ASSERT_TRUE(ranOut);
        ++failures;
        EXPECT_EQ(step, 0);
        ASSERT_EQ(page.layerList.GetCount(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(page.GetLayerIndex(layers[i]), i);
    }
    ASSERT_TRUE(moved);
    EXPECT_GE(failures, 1);
    // With no memory at all the layer keeps its place too.
    {
        int step = -2;
        bool result = true;
        {
            kavel_test::FailAllocations none;
            result = page.MoveLayerIndex(layers[0], &step);
        }
        EXPECT_FALSE(result);
        EXPECT_EQ(page.layerList.GetCount(), 3);
        EXPECT_EQ(page.GetLayerIndex(layers[0]), 2);
    }
    EXPECT_EQ(page.GetLayerIndex(layers[0]), 2);
    EXPECT_EQ(page.GetLayerIndex(layers[1]), 0);
}

}  // namespace
