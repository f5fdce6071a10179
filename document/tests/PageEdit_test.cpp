// Editing a page: object order, selection and grouping with their listeners, the history front
// (limits, commits, groups, listeners, update lists, private histories) and page copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PageDoc/PageDocAccess.h"
#include "PageDoc/PageDocImpl.h"
#include "_AttachedHandle/AttachedHandle.h"
#include "_Common/Common.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "kavel_test/AllocationSweep.h"
#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/HistoryEventListener.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/List.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

using namespace Orvi;
using kavel_test::Str;
using kavel_test::TempDir;
using kavel_test::Utf8;

namespace {

// Records the callbacks of all three listener interfaces in one list, in the order they arrive.
// Tests compare the whole list at once, so a missing, extra or reordered event fails as surely as
// a wrong one.
struct Events : ObjectSelectedEventListener, ObjectIndexMovedEventListener, HistoryEventListener {
    std::vector<std::string> heard;
    void OnObjectSelected(PageDoc*, const ObjectList* objects, bool selected) override {
        // A null list is written as -1, which keeps it apart from an empty list, written as 0.
        heard.push_back(std::string(selected ? "selected " : "released ") +
                        std::to_string(objects ? objects->GetCount() : -1));
    }
    void OnObjectIndexMoved(PageDoc*, ObjectBase*, int step) override {
        // This is the step as the page reports it, which need not be the distance the object
        // really moved.
        heard.push_back("moved " + std::to_string(step));
    }
    void OnCommit(PageDoc*) override { heard.push_back("commit"); }
    void OnUndoable(PageDoc*, bool value) override {
        heard.push_back(std::string("undoable ") + (value ? "1" : "0"));
    }
    void OnRedoable(PageDoc*, bool value) override {
        heard.push_back(std::string("redoable ") + (value ? "1" : "0"));
    }
};

// Gives each test a page attached to a record of 1000 by 1600 whose media store and cache lie in a
// temporary directory. The order of the members matters: they are destroyed from last to first, so
// the page goes before the record and the store it was attached to, and the directory goes last.
struct PageEditTest : ::testing::Test {
    TempDir dir;
    // Read while the fixture is constructed, before SetUp redirects the path. The path is static
    // state shared with other tests, so TearDown puts this value back.
    std::string cacheBefore = System::GetSDKCacheDirectoryPath();
    MediaFileManager store;
    AttachedHandle record;
    PageDoc page;
    Events events;

    void SetUp() override {
        System::SetSDKCacheDirectoryPath(dir.path().c_str());
        std::filesystem::create_directories(dir / "media");
        ASSERT_TRUE(store.Construct(Str(dir.path()).get()));
        record.SetInternalDirectory(Str(dir.path()).get());
        record.mediaFileManager = &store;
        record.noteWidth = 1000;
        record.noteHeight = 1600;
        record.threadId = Doc::GetCallingThreadId();
        ASSERT_TRUE(page.Construct());
        // A page constructed without a size takes the record's width and height here, and its
        // history begins here too. Tests that need a page of width 0 or one without history leave
        // this call out.
        page.OnAttach(record.ToAddress());
    }
    void TearDown() override {
        // events is declared after page and therefore destroyed first, so the page must let go of
        // its listeners before that.
        page.SetObjectSelectedEventListener(nullptr);
        page.SetObjectIndexMovedEventListener(nullptr);
        page.SetHistoryEventListener(nullptr);
        System::SetSDKCacheDirectoryPath(cacheBefore.c_str());
    }
    // Appends a stroke of two points to the given page and returns the pointer, which tests
    // compare to recognise the object later. The checks are EXPECT because an ASSERT returns
    // without a value and cannot stand in a function that returns one.
    ObjectStroke* Stroke(PageDoc& p, float left, bool visible = true) {
        auto* s = new ObjectStroke();
        EXPECT_TRUE(s->Construct());
        // The line runs from (left, 10) to (left + 20, 40). With left at 100 and a copy at half
        // the size, the first x becomes 50 and the second y becomes 20.
        const PointF points[2] = {{left, 10}, {left + 20, 40}};
        const float pressures[2] = {1, 1};
        const int32_t times[2] = {0, 1};
        s->SetPoint(points, pressures, times, 2);
        EXPECT_TRUE(s->SetPenSize(4));
        if (!visible) s->SetVisibility(false);
        EXPECT_TRUE(p.AppendObject(s));
        return s;
    }
    // Strokes start at x 0, 30, 60 and so on, each 20 wide. On a page that was empty, the place in
    // the returned vector is also the object's index on the page, from the bottom up.
    std::vector<ObjectBase*> Fill(int n) {
        std::vector<ObjectBase*> objects;
        for (int i = 0; i < n; ++i) objects.push_back(Stroke(page, 30.0f * i));
        return objects;
    }
    // Reads the present order as pointers, so comparing it with the result of Fill checks identity
    // as well as position.
    std::vector<ObjectBase*> Order() {
        std::vector<ObjectBase*> out;
        for (int i = 0; i < page.GetObjectCount(true); ++i) out.push_back(page.GetObject(i));
        return out;
    }
    // Closes a history step for tests that have no use for the update info, which is dropped. With
    // nothing pending the answer is that of CommitHistory.
    bool Commit() {
        HistoryUpdateInfo info;
        return page.CommitHistory(&info);
    }
};

// ---------------------------------------------------------------------------------------------
// Order, selection and grouping

TEST_F(PageEditTest, MovesTellTheStepAskedFor) {
    auto objects = Fill(3);
    page.SetObjectIndexMovedEventListener(&events);
    PageDoc other;
    ASSERT_TRUE(other.Construct());
    ObjectStroke* stranger = Stroke(other, 0);
    // The stroke belongs to another page and still passes, so a step of 0 is answered before
    // ownership is looked at.
    EXPECT_TRUE(page.MoveObjectIndex(stranger, 0, false));  // step 0: nothing, no event
    EXPECT_TRUE(events.heard.empty());
    EXPECT_FALSE(page.MoveObjectIndex(stranger, 1, false));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // The move succeeds and changes nothing in the order, yet the listener is told the step of 1
    // that was asked for.
    ASSERT_TRUE(page.MoveObjectIndex(objects[2], 1, false));  // already on top
    EXPECT_EQ(Order(), objects);
    // Two places up from index 0 turns the order 0, 1, 2 into 1, 2, 0.
    ASSERT_TRUE(page.MoveObjectIndex(objects[0], 2, false));
    EXPECT_EQ(Order(), (std::vector<ObjectBase*>{objects[1], objects[2], objects[0]}));
    // The refused move of the stranger adds nothing here; the first entry comes from the stroke
    // that was already on top.
    EXPECT_EQ(events.heard, (std::vector<std::string>{"moved 1", "moved 2"}));
}

TEST_F(PageEditTest, SelectionTellsTheNewOrThePreviousSelection) {
    auto objects = Fill(3);
    page.SetObjectSelectedEventListener(&events);
    ObjectList list;
    ASSERT_TRUE(list.Construct());
    // Added against the page order, so that the check of the first selected object can tell list
    // order from page order.
    ASSERT_TRUE(list.Add(objects[2]));
    ASSERT_TRUE(list.Add(objects[0]));
    ASSERT_TRUE(page.SelectObject(&list));
    ASSERT_EQ(page.GetSelectedObjectCount(), 2);
    EXPECT_EQ(page.GetSelectedObject()->Get(0), objects[2]);  // the list's order
    // The cast picks the overload for a single object, as a bare nullptr would fit the list
    // overload as well. Null clears the selection, and the event carries the two objects that were
    // released.
    ASSERT_TRUE(page.SelectObject(static_cast<const ObjectBase*>(nullptr)));
    EXPECT_EQ(page.GetSelectedObjectCount(), 0);
    // An object of another page is refused, the selection stays empty and nobody hears.
    PageDoc other;
    ASSERT_TRUE(other.Construct());
    ASSERT_TRUE(page.SelectObject(objects[1]));
    EXPECT_FALSE(page.SelectObject(Stroke(other, 0)));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // objects[1] was selected until the refused call, so a count of 0 means that a refusal also
    // drops the earlier selection. The events below hold no "released 1" for it.
    EXPECT_EQ(page.GetSelectedObjectCount(), 0);
    EXPECT_EQ(events.heard, (std::vector<std::string>{"selected 2", "released 2", "selected 1"}));
}

TEST_F(PageEditTest, GroupTakesThePlaceOfItsTopmostMemberAndUngroupsBack) {
    auto objects = Fill(10);
    ObjectList members;
    ASSERT_TRUE(members.Construct());
    // The members are given out of page order on purpose; the group must hold them as 2, 5, 7.
    for (int i : {7, 2, 5}) ASSERT_TRUE(members.Add(objects[i]));
    page.SetObjectSelectedEventListener(&events);
    ObjectContainer* group = page.GroupObject(&members, true);
    ASSERT_NE(group, nullptr);
    // Ten objects less three members plus the group itself make 8.
    EXPECT_EQ(page.GetObjectCount(true), 8);
    // Below the topmost member, index 7, the objects 0, 1, 3, 4 and 6 stay on the page. Those five
    // put the group at index 5.
    EXPECT_EQ(page.GetObjectIndex(group), 5);
    const ObjectList* inside = group->GetObjectList();
    ASSERT_EQ(inside->GetCount(), 3);
    EXPECT_EQ(inside->Get(0), objects[2]);
    EXPECT_EQ(inside->Get(1), objects[5]);
    EXPECT_EQ(inside->Get(2), objects[7]);
    // Grouping with true selects the new group, which is heard as one selected object, not as its
    // three members.
    EXPECT_EQ(events.heard, (std::vector<std::string>{"selected 1"}));
    // With one more stroke selected, ungrouping the selection keeps it and adds the members.
    ObjectList selection;
    ASSERT_TRUE(selection.Construct());
    ASSERT_TRUE(selection.Add(group));
    ASSERT_TRUE(selection.Add(objects[0]));
    ASSERT_TRUE(page.SelectObject(&selection));
    ASSERT_TRUE(page.UngroupSelectedObject(true));
    EXPECT_EQ(page.GetObjectCount(true), 10);
    // objects[0] stays selected and the three members join it, which makes 4; the group itself
    // must be gone from the selection.
    EXPECT_EQ(page.GetSelectedObjectCount(), 4);
    EXPECT_EQ(page.GetSelectedObject()->GetIndex(group), -1);
    // Too few or doubled members are refused.
    ObjectList one;
    ASSERT_TRUE(one.Construct());
    ASSERT_TRUE(one.Add(objects[1]));
    EXPECT_EQ(page.GroupObject(&one, false), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // The list now has two entries, enough for a group, but both are the same stroke.
    ASSERT_TRUE(one.Add(objects[1]));
    EXPECT_EQ(page.GroupObject(&one, false), nullptr);
}

TEST_F(PageEditTest, AnUnloadedPageSelectsNothing) {
    Fill(1);
    ASSERT_TRUE(page.Save());
    ASSERT_TRUE(page.UnloadObject());
    // Cleared so that the next check shows the count leaves the error alone. On an unloaded page
    // the count is quietly 0, while asking for the list itself gives null and sets an error.
    Error::SetError(0);
    EXPECT_EQ(page.GetSelectedObjectCount(), 0);
    EXPECT_EQ(Error::GetError(), 0u);
    EXPECT_EQ(page.GetSelectedObject(), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INSTANCE_NOT_LOADED);
    // Clearing a selection succeeds without bringing the objects back into memory, as the next
    // line checks.
    EXPECT_TRUE(page.SelectObject(static_cast<const ObjectBase*>(nullptr)));
    EXPECT_FALSE(page.IsObjectLoaded());
    // A hit test loads the objects first.
    EXPECT_NE(page.FindObjectAtPosition(PageDoc::FIND_TYPE_ALL, 10, 10), nullptr);
    EXPECT_TRUE(page.IsObjectLoaded());
}

TEST_F(PageEditTest, MaskAbove31IsRefused) {
    // The five lowest bits add up to 31, so 32 is the smallest mask that is refused.
    EXPECT_EQ(page.FindObjectAtPosition(32, 0, 0), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(page.FindObjectInRect(32, RectF{}, false), nullptr);
    PointF point{1, 1};
    // The mask and the pointer are good here; what is refused is a curve of 0 points.
    EXPECT_EQ(page.FindObjectInClosedCurve(PageDoc::FIND_TYPE_ALL, &point, 0), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

// ---------------------------------------------------------------------------------------------
// History front

TEST(PageHistoryFront, APageWithoutHistoryKeepsItsLimitAndListener) {
    // Constructed but never attached, so it has no history. Questions such as IsUndoable then
    // answer false without an error, while Undo gives null and sets E_INVALID_STATE.
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    Error::SetError(0);
    EXPECT_FALSE(page.IsUndoable());
    EXPECT_EQ(Error::GetError(), 0u);
    EXPECT_EQ(page.Undo(), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    Error::SetError(0);
    HistoryUpdateInfo info;
    // False with the error still 0: having no history to commit to is not reported as a failure.
    EXPECT_FALSE(page.CommitHistory(&info));
    EXPECT_EQ(Error::GetError(), 0u);
    // Starts as true so that the check below proves the call wrote to it even though it returned
    // null.
    bool fromBackground = true;
    EXPECT_EQ(page.GetHistoryUpdateObjectList(&fromBackground), nullptr);
    EXPECT_FALSE(fromBackground);
    // Without a history the limit is kept just as given, even below zero. It is brought up to 0
    // when an attach creates the history, as the next test shows.
    page.SetUndoLimit(-3);
    EXPECT_EQ(page.GetUndoLimit(), -3);
    Events events;
    page.SetHistoryEventListener(&events);
    EXPECT_EQ(page.GetHistoryEventListener(), &events);
    EXPECT_FALSE(page.SetLayerPrivateHistory(0, 4));
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    // events is declared after page and is destroyed before it, so the page must not keep the
    // pointer.
    page.SetHistoryEventListener(nullptr);
}

TEST_F(PageEditTest, TheListenerHearsCommitUndoAndRedoInOrder) {
    PageDoc fresh;
    ASSERT_TRUE(fresh.Construct());
    fresh.SetHistoryEventListener(&events);  // before the attach: handed to the new history
    fresh.SetUndoLimit(-3);
    fresh.OnAttach(record.ToAddress());
    EXPECT_EQ(fresh.GetUndoLimit(), 0);
    // Once the history exists, the limit is set on it directly and read back from it.
    fresh.SetUndoLimit(10);
    EXPECT_EQ(fresh.GetUndoLimit(), 10);
    EXPECT_EQ(fresh.GetHistoryEventListener(), &events);
    Stroke(fresh, 0);
    HistoryUpdateInfo info;
    ASSERT_TRUE(fresh.CommitHistory(&info));
    const List* undone = fresh.Undo();
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->GetCount(), 1);
    ASSERT_NE(fresh.Redo(), nullptr);
    // The commit gives the first two entries, the undo the next two and the redo the last two.
    // After both undo and redo, the undoable state is told before the redoable one.
    EXPECT_EQ(events.heard, (std::vector<std::string>{"commit", "undoable 1", "undoable 0",
                                                      "redoable 1", "undoable 1", "redoable 0"}));
    fresh.SetHistoryEventListener(nullptr);
    EXPECT_EQ(fresh.GetHistoryEventListener(), nullptr);
    events.heard.clear();
    // The undo still works with no listener set; it only goes unheard.
    ASSERT_NE(fresh.Undo(), nullptr);
    EXPECT_TRUE(events.heard.empty());
}

TEST_F(PageEditTest, ANullCommitLeavesThePendingCommands) {
    Stroke(page, 0);
    // The refusal must not lose the stroke: it stays pending, is not yet undoable, and goes into
    // the next commit that is given an info.
    EXPECT_FALSE(page.CommitHistory(nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(page.IsUndoable());
    ASSERT_TRUE(Commit());
    EXPECT_TRUE(page.IsUndoable());
    ASSERT_NE(page.Undo(), nullptr);
    // With a history but no step left, the result is an empty list and E_OUT_OF_RANGE. Null with
    // E_INVALID_STATE is the answer of a page without history, so callers can tell the two apart.
    const List* nothing = page.Undo();
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->GetCount(), 0);
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
}

TEST_F(PageEditTest, AGroupOfStepsIsUndoneAtOnce) {
    // Without the group each commit would be a step of its own. Between start and stop the two
    // commits become one step, so a single undo returns both updates and empties the page.
    ASSERT_TRUE(page.StartHistoryGroup());
    Stroke(page, 0);
    ASSERT_TRUE(Commit());
    Stroke(page, 50);
    ASSERT_TRUE(Commit());
    ASSERT_TRUE(page.StopHistoryGroup());
    const List* undone = page.Undo();
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->GetCount(), 2);
    EXPECT_EQ(page.GetObjectCount(true), 0);
}

TEST_F(PageEditTest, UndoToTagGoesBackToTheTag) {
    Stroke(page, 0);
    ASSERT_TRUE(Commit());
    // The tag is set after the first step. Undoing to it takes back the two later steps, leaves
    // the first stroke, and that first step can still be undone.
    ASSERT_TRUE(page.SetHistoryTag());
    Stroke(page, 50);
    ASSERT_TRUE(Commit());
    Stroke(page, 100);
    ASSERT_TRUE(Commit());
    const List* undone = page.UndoToTag();
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->GetCount(), 2);
    EXPECT_EQ(page.GetObjectCount(true), 1);
    EXPECT_TRUE(page.IsUndoable());
}

TEST_F(PageEditTest, EachUserUndoesOnlyTheirOwnObjects) {
    ASSERT_TRUE(page.SetHistoryManagerMode(PageDoc::HISTORY_MANAGER_MODE_MULTI_VIEW));
    auto* mine = new ObjectStroke();
    ASSERT_TRUE(mine->Construct());
    // The id is set before the append; undo and redo for a given user then go by it.
    mine->SetUserId(1);
    ASSERT_TRUE(page.AppendObject(mine));
    ASSERT_TRUE(Commit());
    auto* theirs = new ObjectStroke();
    ASSERT_TRUE(theirs->Construct());
    theirs->SetUserId(2);
    ASSERT_TRUE(page.AppendObject(theirs));
    ASSERT_TRUE(Commit());
    EXPECT_TRUE(page.IsUndoable(1));
    EXPECT_FALSE(page.IsUndoable(3));
    // User 1's step is the older one. It is taken back past the later step of user 2, whose stroke
    // stays and moves down to index 0.
    ASSERT_NE(page.Undo(1), nullptr);
    ASSERT_EQ(page.GetObjectCount(true), 1);
    EXPECT_EQ(page.GetObject(0), theirs);
    EXPECT_TRUE(page.IsRedoable(1));
    EXPECT_FALSE(page.IsRedoable(2));
    // A user without steps gets null here, unlike the undo without a user id, which gives an empty
    // list with the same error.
    EXPECT_EQ(page.Undo(3), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
}

TEST_F(PageEditTest, ModesOtherThanNormalAndMultiViewAreRefused) {
    // The cast makes a value that is neither of the two accepted modes.
    EXPECT_FALSE(page.SetHistoryManagerMode(static_cast<PageDoc::HistoryManagerMode>(2)));
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    ASSERT_TRUE(page.SetHistoryManagerMode(PageDoc::HISTORY_MANAGER_MODE_MULTI_VIEW));
    EXPECT_EQ(page.GetHistoryManagerMode(), PageDoc::HISTORY_MANAGER_MODE_MULTI_VIEW);
}

TEST_F(PageEditTest, UpdateListStartsAtTheFirstAddedObject) {
    auto before = Fill(2);
    // Committing empties the pending changes, so these two strokes are not in the list asked for
    // below.
    ASSERT_TRUE(Commit());
    ObjectStroke* first = Stroke(page, 10);
    ObjectStroke* second = Stroke(page, 20);
    bool fromBackground = true;
    const ObjectList* update = page.GetHistoryUpdateObjectList(&fromBackground);
    EXPECT_FALSE(fromBackground);
    ASSERT_NE(update, nullptr);
    ASSERT_EQ(update->GetCount(), 2);
    EXPECT_EQ(update->Get(0), first);
    EXPECT_EQ(update->Get(1), second);
    ASSERT_TRUE(Commit());
    // After a change of another kind everything in the area is drawn again.
    ASSERT_TRUE(page.MoveObjectIndex(before[0], 1, false));
    update = page.GetHistoryUpdateObjectList(&fromBackground);
    EXPECT_TRUE(fromBackground);
    ASSERT_NE(update, nullptr);
    // Only a lower bound is checked, since the list holds what lies in the changed area and not
    // just the moved stroke.
    EXPECT_GE(update->GetCount(), 2);
}

// Running out of memory while the list is worked out gives no list (E_OUT_OF_MEMORY) rather than
// an exception out of the page; with memory the same changes give the same list.
TEST_F(PageEditTest, UpdateListFailsWhenMemoryRunsOut) {
    Fill(2);
    ASSERT_TRUE(Commit());
    ObjectStroke* first = Stroke(page, 10);
    ObjectStroke* second = Stroke(page, 20);
    const ObjectList* update = nullptr;
    // Keeps the list in update for the check after each run and answers whether there was one.
    // Asking does not use up the pending changes, so each run works on the same two strokes.
    auto list = [&] {
        bool fromBackground = true;
        return (update = page.GetHistoryUpdateObjectList(&fromBackground)) != nullptr;
    };
    EXPECT_TRUE(kavel_test::SweepAllocationFailures(list, [&](size_t n, bool listed, bool threw) {
        EXPECT_FALSE(threw) << "allocation " << n;
        if (!listed) {
            EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY) << "allocation " << n;
            return;
        }
        ASSERT_EQ(update->GetCount(), 2) << "allocation " << n;
        EXPECT_EQ(update->Get(0), first);
        EXPECT_EQ(update->Get(1), second);
    }));
}

// A save, and an unload that saves first, report running out of memory at any of their
// allocations and throw nothing; a failed save leaves the page unsaved, and the page then saves
// and loads back whole.
TEST_F(PageEditTest, SaveAndUnloadReportRunningOutOfMemory) {
    Fill(3);
    ASSERT_TRUE(Commit());
    // A new latitude each time makes the page changed, so that there is a save to make.
    double mark = 0;
    // The mark runs from 1 to 80 and then starts again at 1. It thus stays within the range of a
    // latitude and differs from the value before it each time.
    auto touch = [&] {
        mark = mark >= 80 ? 1 : mark + 1;
        return page.SetGeoTag(mark, 2);
    };
    for (const bool unload : {false, true}) {
        SCOPED_TRACE(unload ? "unload" : "save");
        ASSERT_TRUE(touch());
        auto run = [&] { return unload ? page.UnloadObject() : page.Save(); };
        EXPECT_TRUE(kavel_test::SweepAllocationFailures(run, [&](size_t n, bool done, bool threw) {
            EXPECT_FALSE(threw) << "allocation " << n;
            if (!done) {
                // The page must still count as changed after a failure, or a later save would find
                // nothing to write.
                EXPECT_TRUE(page.IsChanged()) << "allocation " << n;
            } else if (unload) {
                // A successful unload leaves the objects out of memory, so they are loaded again
                // before the next run.
                ASSERT_TRUE(page.LoadObject()) << "allocation " << n;
            }
            // A run that succeeded leaves nothing to save; without a new change the next one would
            // skip the very allocations under test.
            ASSERT_TRUE(touch());
        }));
    }
    ASSERT_TRUE(page.Save());
    ASSERT_TRUE(page.UnloadObject());
    ASSERT_TRUE(page.LoadObject());
    // All three strokes and the last mark must survive the many failed and repeated saves.
    EXPECT_EQ(page.GetObjectCount(true), 3);
    EXPECT_EQ(page.GetGeoTagLatitude(), mark);
}

TEST_F(PageEditTest, PrivateHistoriesAreNamedOnce) {
    // Id 0 is refused as already set even before a private history has been named for the layer.
    EXPECT_FALSE(page.SetLayerPrivateHistory(0, 0));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_SET);
    EXPECT_FALSE(page.SetLayerPrivateHistory(42, 3));
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    ASSERT_TRUE(page.SetLayerPrivateHistory(0, 3));
    EXPECT_EQ(page.GetLayerHistoryId(0), 3);
    // Giving the same id a second time is refused as well, not quietly accepted.
    EXPECT_FALSE(page.SetLayerPrivateHistory(0, 3));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_SET);
}

// ---------------------------------------------------------------------------------------------
// Page copy

struct PageCopyTest : PageEditTest {
    PageDoc source;
    void SetUp() override {
        // Must come first, since it prepares the record that the source is attached to.
        PageEditTest::SetUp();
        ASSERT_TRUE(source.Construct(2000, 3200));
        source.OnAttach(record.ToAddress());
        ASSERT_TRUE(source.AddTag(Str("one").get()));
        ASSERT_TRUE(source.AddTag(Str("two").get()));
    }
};

TEST_F(PageCopyTest, TheCopyIsScaledToTheDestinationWidth) {
    ObjectStroke* stroke = Stroke(source, 100);
    auto* box = new ObjectTextBox();
    ASSERT_TRUE(box->Construct());
    ASSERT_TRUE(box->SetRect(RectF{200, 400, 600, 800}, false));
    ASSERT_TRUE(box->SetMargin(10, 20, 30, 40));
    ASSERT_TRUE(source.AppendObject(box));
    ASSERT_TRUE(source.AppendLayer(9));
    // The objects are in layer 0 and the current layer 9 is empty. The copy takes over the current
    // layer too, so the test has to switch back to 0 before it looks at the objects.
    ASSERT_TRUE(source.SetCurrentLayer(9));
    // The old tag and the committed stroke must disappear: after the copy there are 2 tags, 2
    // objects in layer 0 and no step to undo.
    ASSERT_TRUE(page.AddTag(Str("old").get()));
    Stroke(page, 0);
    ASSERT_TRUE(Commit());

    ASSERT_TRUE(page.Copy(&source));
    EXPECT_EQ(page.GetWidth(), 1000);
    EXPECT_EQ(page.GetHeight(), 1600);
    EXPECT_FLOAT_EQ(PageDocAccess::Body(page)->loadScale, 0.5f);
    EXPECT_EQ(page.GetTagCount(), 2);
    EXPECT_EQ(page.GetLayerCount(), 2);
    EXPECT_EQ(page.GetCurrentLayerId(), 9);
    EXPECT_TRUE(page.IsChanged());
    EXPECT_FALSE(page.IsUndoable());
    ASSERT_TRUE(page.SetCurrentLayer(0));
    ASSERT_EQ(page.GetObjectCount(true), 2);
    // The first x goes from 100 to 50, the second y from 40 to 20 and the pen size from 4 to 2.
    auto* copied = static_cast<ObjectStroke*>(page.GetObject(0));
    EXPECT_NE(copied, stroke);
    EXPECT_FLOAT_EQ(copied->GetPoint()[0].x, 50);
    EXPECT_FLOAT_EQ(copied->GetPoint()[1].y, 20);
    EXPECT_FLOAT_EQ(copied->GetPenSize(), 2);
    auto* copiedBox = static_cast<ObjectTextBox*>(page.GetObject(1));
    // The box scales with its contents: left 200 becomes 100 and bottom 800 becomes 400, while the
    // left margin goes from 10 to 5 and the bottom one from 40 to 20.
    EXPECT_FLOAT_EQ(copiedBox->GetRect().left, 100);
    EXPECT_FLOAT_EQ(copiedBox->GetRect().bottom, 400);
    EXPECT_FLOAT_EQ(copiedBox->GetLeftMargin(), 5);
    EXPECT_FLOAT_EQ(copiedBox->GetBottomMargin(), 20);
    // The source is as it was.
    EXPECT_FLOAT_EQ(stroke->GetPoint()[0].x, 100);
    EXPECT_EQ(source.GetWidth(), 2000);
}

TEST_F(PageCopyTest, TheCanvasCacheIsCopiedWithoutItsHistory) {
    // The cache path points to the temporary directory since SetUp, and each page has its own
    // directory there, named by its id.
    const std::string from = dir / ("canvas/" + Utf8(source.GetId()));
    std::filesystem::create_directories(from + "/history");
    std::filesystem::create_directories(from + "/tiles");
    kavel_test::WriteFile(from + "/screen.tovr", "screen");
    kavel_test::WriteFile(from + "/tiles/0.tovr", "tile");
    kavel_test::WriteFile(from + "/history/undo.tovr", "undo");
    ASSERT_TRUE(page.Copy(&source));
    const std::string to = dir / ("canvas/" + Utf8(page.GetId()));
    EXPECT_EQ(kavel_test::ReadFile(to + "/screen.tovr"), "screen");
    EXPECT_EQ(kavel_test::ReadFile(to + "/tiles/0.tovr"), "tile");
    EXPECT_FALSE(kavel_test::Exists(to + "/history"));
    // Although the copy changes the destination, its edit time is the source's and not the time of
    // copying.
    EXPECT_EQ(page.GetLastEditedTime(), source.GetLastEditedTime());
}

// Memory running out at any allocation of a copy fails it: a copy that answers true holds every
// tag, layer and object of the source.
TEST_F(PageCopyTest, ACopyThatRunsOutOfMemoryFailsOrIsWhole) {
    Stroke(source, 100);
    auto* box = new ObjectTextBox();
    ASSERT_TRUE(box->Construct());
    ASSERT_TRUE(source.AppendObject(box));
    ASSERT_TRUE(source.AppendLayer(9));
    ASSERT_TRUE(source.SetCurrentLayer(9));
    Stroke(source, 300);
    // Counts the objects of layers 0 and 9, with -1 for a layer that is missing. Counting needs
    // each layer to be current in turn, so the former one is put back; otherwise looking at the
    // source would change what the next copy takes over.
    auto objectsOf = [](PageDoc& p) {
        std::vector<int> counts;
        const int current = p.GetCurrentLayerId();
        for (int id : {0, 9}) {
            counts.push_back(p.SetCurrentLayer(id) ? p.GetObjectCount(true) : -1);
        }
        EXPECT_TRUE(p.SetCurrentLayer(current));
        return counts;
    };
    const std::vector<int> whole = objectsOf(source);
    ASSERT_EQ(whole, (std::vector<int>{2, 1}));
    // Each run copies onto the same page, which may still hold the result of an earlier one. The
    // exact counts therefore also show that nothing piles up.
    auto copy = [&] { return page.Copy(&source); };
    EXPECT_TRUE(kavel_test::SweepAllocationFailures(copy, [&](size_t n, bool copied, bool threw) {
        EXPECT_FALSE(threw) << "allocation " << n;
        // A failed copy is only held to not throwing; what the page then holds is not checked in
        // this test.
        if (!copied) return;
        SCOPED_TRACE("allocation " + std::to_string(n) + " failed");
        EXPECT_EQ(page.GetTagCount(), 2);
        EXPECT_EQ(page.GetLayerCount(), 2);
        EXPECT_EQ(objectsOf(page), whole);
    }));
}

TEST_F(PageCopyTest, RefusedOrFailedCopiesLeaveTheDestinationAsItWas) {
    ObjectStroke* mine = Stroke(page, 0);
    ASSERT_TRUE(page.AddTag(Str("mine").get()));
    PageDoc zero;
    ASSERT_TRUE(zero.Construct());  // never attached: width 0
    // A thumbnail file the destination's media store cannot take fails the copy.
    PageDocAccess::Body(source)->thumbnailUri = Str(dir / "missing.png");
    // The first three bases are unfit from the start; a width of 0, for one, gives no scale to
    // divide by. The last is a proper page whose copy fails on its thumbnail.
    struct Case {
        const char* name;
        PageDoc* base;
    } cases[] = {{"itself", &page}, {"width 0", &zero}, {"no base", nullptr}, {"failing", &source}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(page.Copy(c.base));
        EXPECT_EQ(page.GetObjectCount(true), 1);
        // Comparing the pointer shows that the stroke itself was kept, not removed and made again.
        EXPECT_EQ(page.GetObject(0), mine);
        EXPECT_EQ(page.GetTagCount(), 1);
        EXPECT_EQ(page.GetWidth(), 1000);
    }
    PageDocAccess::Body(source)->thumbnailUri.reset();
}

}  // namespace
