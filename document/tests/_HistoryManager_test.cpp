// The undo history: recording, commit, undo and redo order, groups, tags, the step limit and its
// image files, multi-view per-user undo, clearing, object removal, text-edit merging, the update
// areas and the listener, driven through fake objects whose apply callbacks record every call.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "_HistoryManager/HistoryCommand.h"
#include "_HistoryManager/HistoryManager.h"
#include "_HistoryManager/HistoryManagerImpl.h"
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/List.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

using namespace Orvi;
using kavel_test::TempDir;

namespace {

// A stand-in for a page object: one number and one text that commands change.
struct FakeObject {
    // Set assigns it directly when a change is recorded; afterwards only ApplyValue writes it, on
    // undo and redo.
    int value = 0;
    std::string text;
    int cursor = 0;
};

// Every callback call of a test, as "type:action:value".
std::vector<std::string> g_calls;

// The result serves as an identity only. A FakeObject has no ObjectBase inside it, so the pointer
// may be compared with a command's target but nothing may be read or called through it.
const ObjectBase* AsObject(FakeObject* o) {
    return reinterpret_cast<const ObjectBase*>(o);
}

using kavel_test::Utf8;

// Callback of the value commands. The action codes seen in the log are 0 for commit, 1 for undo
// and 2 for redo, and data is the side of the command that fits the action: the old value for
// undo, the new one for commit and redo.
void ApplyValue(HistoryTarget* target, HistoryData data, int32_t action) {
    auto* o = static_cast<FakeObject*>(target->object);
    // A commit must not write: Set has already changed the object, and a later command of the same
    // step may have changed it again. With 0 to 5 and then 5 to 6 in one step, writing on commit
    // would replay old values.
    if (action != HISTORY_ACTION_COMMIT) o->value = data.w[0].AsInt();
    // The call is logged for commits too, so tests can check their order. Handle 2 redone to 7
    // gives "2:2:7".
    g_calls.push_back(std::to_string(target->runtimeHandle) + ":" + std::to_string(action) + ":" +
                      std::to_string(data.w[0].AsInt()));
}

// Text commands (types 64, 65, 44): w0 the text, w1 the cursor.
void ApplyText(HistoryTarget* target, HistoryData data, int32_t action) {
    // Unlike ApplyValue it keeps no log; the text tests look at the box itself after undo and
    // redo.
    auto* o = static_cast<FakeObject*>(target->object);
    if (action == HISTORY_ACTION_COMMIT) return;
    o->text = Utf8(data.w[0].AsPtr<String>());
    o->cursor = data.w[1].AsInt();
}

// Rules of the types the tests use that own data: 35 (a String in w0), 64 and 65 (text, span and
// paragraph lists), 44 (a String).
bool CopyStringCommand(HistoryCommand* c) {
    // Both copies are made before the results are combined. With a direct && a failed first copy
    // would skip the second, and the redo word would still point at the caller's String, which
    // FreeStringCommand would take for the command's own.
    const bool undo = HistoryWords::CopyString(&c->undoData.w[0]);
    const bool redo = HistoryWords::CopyString(&c->redoData.w[0]);
    return undo && redo;
}
void FreeStringCommand(HistoryCommand* c) {
    // Must release exactly the words CopyStringCommand copies, since a stored command owns both
    // sides.
    HistoryWords::FreeString(&c->undoData.w[0]);
    HistoryWords::FreeString(&c->redoData.w[0]);
}
bool CopyTextCommand(HistoryCommand* c) {
    bool ok = true;
    for (HistoryData* d : {&c->undoData, &c->redoData}) {
        // The call stands left of && so that it runs even when ok is already false. Each owned
        // word is thus handled, and ok only remembers whether any copy failed.
        ok = HistoryWords::CopyString(&d->w[0]) && ok;
        ok = HistoryWords::CopySpanList(&d->w[2]) && ok;
        // Words 0, 2 and 3 are owned pointers. Word 1 is the cursor, a plain number, so neither
        // the copy nor the free touches it.
        ok = HistoryWords::CopyParagraphList(&d->w[3]) && ok;
    }
    return ok;
}
void FreeTextCommand(HistoryCommand* c) {
    for (HistoryData* d : {&c->undoData, &c->redoData}) {
        // Mirrors CopyTextCommand word by word; a word added to one has to be added to the other,
        // or its copy leaks or the caller's data is freed.
        HistoryWords::FreeString(&d->w[0]);
        HistoryWords::FreeSpanList(&d->w[2]);
        HistoryWords::FreeParagraphList(&d->w[3]);
    }
}
// Used for types 35 and 44. Only the copy and free slots are filled, as these commands hold
// nothing but their two Strings.
const HistoryCommandRule kStringRule{&CopyStringCommand, &FreeStringCommand, nullptr, nullptr,
                                     nullptr};
const HistoryCommandRule kTextRule{&CopyTextCommand, &FreeTextCommand, nullptr, nullptr, nullptr};
// Object insertion (type 11) as the layer records it refers to its object; the stand-in names it
// in the target.
bool InsertRefersTo(HistoryCommand* c, const ObjectBase* object, bool*) {
    // Compares addresses only, which is why the cast in AsObject is enough for it. The bool output
    // is left alone.
    return c->target.object == object;
}
// Has no copy or free function: the insert commands in these tests carry plain object pointers
// that stay the test's property.
const HistoryCommandRule kInsertRule{nullptr, nullptr, nullptr, nullptr, &InsertRefersTo};

// Installs the rules for the test's life and puts back whatever was installed before.
class TestRules {
public:
    // The rules live in a table shared by the whole process, so what a test installs would reach
    // later tests if it were not undone.
    TestRules() {
        Install(35, &kStringRule);
        Install(44, &kStringRule);
        Install(64, &kTextRule);
        Install(65, &kTextRule);
        Install(11, &kInsertRule);
    }
    ~TestRules() {
        // Restores in the order of installing, which works because each type is installed once. A
        // type installed twice would save the test's own rule as the second entry and end up with
        // that rule still in place.
        for (const auto& [type, rule] : saved_) SetHistoryCommandRule(type, rule);
    }
    // A copy would restore the same rules a second time when destroyed, possibly while the other
    // object still needs its own.
    TestRules(const TestRules&) = delete;
    TestRules& operator=(const TestRules&) = delete;

private:
    void Install(int32_t type, const HistoryCommandRule* rule) {
        // The old rule is read before it is replaced; the other way round would save the new rule
        // as the old one.
        saved_.emplace_back(type, GetHistoryCommandRule(type));
        SetHistoryCommandRule(type, rule);
    }
    std::vector<std::pair<int32_t, const HistoryCommandRule*>> saved_;
};

// Listener calls as "commit", "undoable:1", ...
struct ListenerLog {
    // Filled by the three functions below in the order in which the history calls them.
    std::vector<std::string> calls;
};
void OnCommit(const HistoryEventListener* l, PageDoc*) {
    // The listener pointer is really the address of the fixture's ListenerLog, passed in that
    // disguise by Listen, so it is cast back here. These functions work only with a listener
    // registered that way.
    reinterpret_cast<ListenerLog*>(const_cast<HistoryEventListener*>(l))->calls.push_back("commit");
}
void OnUndoable(const HistoryEventListener* l, PageDoc*, bool v) {
    reinterpret_cast<ListenerLog*>(const_cast<HistoryEventListener*>(l))
        ->calls.push_back(std::string("undoable:") + (v ? "1" : "0"));
}
void OnRedoable(const HistoryEventListener* l, PageDoc*, bool v) {
    reinterpret_cast<ListenerLog*>(const_cast<HistoryEventListener*>(l))
        ->calls.push_back(std::string("redoable:") + (v ? "1" : "0"));
}

// Gives each test a constructed manager whose image folder is a fresh temporary directory. Set and
// Commit play the part of the editor: one changes an object and records it, the other closes the
// step and hands over image files.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is a global and keeps the entries of the test before, so each test has to start
        // by emptying it.
        g_calls.clear();
        ASSERT_TRUE(manager.Construct());
        // History 0 exists as soon as Construct has succeeded. The tests use this pointer to look
        // at stacks and counts that the manager itself does not show.
        history = manager.GetHistoryManagerImpl(0);
        ASSERT_NE(history, nullptr);
        String dir;
        // The folder is given with its closing slash, while commits name their images without a
        // folder.
        ASSERT_TRUE(dir.Construct((temp.path() + "/").c_str()));
        ASSERT_TRUE(manager.SetInternalDirectory(&dir));
    }

    void Listen() {
        // Not part of SetUp: only changes made after this call are logged, and tests that don't
        // ask for it run with no listener at all.
        HistoryListenerInfo info;
        info.listener = reinterpret_cast<const HistoryEventListener*>(&listener);
        info.onCommit = &OnCommit;
        info.onUndoable = &OnUndoable;
        info.onRedoable = &OnRedoable;
        manager.SetHistoryListener(&info);
    }

    // A setter of the fake object: changes the value, then records the change.
    bool Set(FakeObject& o, int handle, int value, int user = 0, RectF rect = {10, 10, 20, 20},
             int type = 22) {
        // Handle tells the objects apart in the log and user feeds the per-user tests. The default
        // type 22 has no rule in TestRules, so its words are plain numbers.
        HistoryCommand c;
        c.callback = &ApplyValue;
        c.commandType = type;
        c.target.object = &o;
        c.target.runtimeHandle = handle;
        c.target.userId = user;
        // The old value has to be read before the object is changed below; otherwise undo and redo
        // would hold the same number.
        c.undoData.w[0].SetInt(o.value);
        c.redoData.w[0].SetInt(value);
        c.updateRect = rect;
        // The object changes even if the command is then skipped or refused, so a test that
        // expects no recording still sees the new value in the object.
        o.value = value;
        return manager.AddCommand(&c);
    }

    // Commits with image names (empty for none); the files are made in the cache folder.
    bool Commit(const std::string& undoName = "", const std::string& redoName = "",
                RectF rect = {}) {
        // The Strings are declared here and not inside the branches because info keeps pointers to
        // them until CommitHistory returns.
        String undo, redo;
        HistoryUpdateInfo info;
        info.rect = rect;
        // An arbitrary layer number that StepAreaIsTheUnionOfWhatItTouched looks for in the stored
        // step.
        info.layerId = 3;
        // Without a name the file pointer keeps its default, so a plain Commit() makes a step with
        // no images.
        if (!undoName.empty()) {
            // A real file is written, so that Exists can later tell whether the history kept or
            // deleted it.
            kavel_test::WriteFile(temp / undoName, "u");
            undo.Construct(undoName.c_str());
            info.undoFile = &undo;
        }
        if (!redoName.empty()) {
            kavel_test::WriteFile(temp / redoName, "r");
            redo.Construct(redoName.c_str());
            info.redoFile = &redo;
        }
        return manager.CommitHistory(&info);
    }

    bool Exists(const std::string& name) const { return std::filesystem::exists(temp / name); }

    static std::vector<std::string> Names(const List* result, bool undo) {
        std::vector<std::string> names;
        // A null result reads as no names. Comparing with a non-empty list therefore also proves
        // that the call returned a list; a test that cares about null against empty has to check
        // the pointer itself.
        if (!result) return names;
        for (int i = 0; i < result->GetCount(); ++i) {
            // The list hands out untyped pointers; the entries of an undo or redo result are
            // HistoryUpdateInfo, one for each step moved.
            auto* info = static_cast<const HistoryUpdateInfo*>(result->Get(i));
            names.push_back(Utf8(undo ? info->undoFile : info->redoFile));
        }
        return names;
    }

    // Members are destroyed in reverse order, so rules comes first and goes last: the manager's
    // own destruction still finds the test rules installed and the temporary folder in place.
    TestRules rules;
    TempDir temp;
    HistoryManager manager;
    // Borrowed from manager, which owns it; never delete it here.
    HistoryManagerImpl* history = nullptr;
    ListenerLog listener;
};

// ---------------------------------------------------------------------------------------------

TEST_F(HistoryTest, UndoRunsCommandsLastToFirstAndRedoFirstToLast) {
    // The step records a 0 to 5, b 0 to 7 and a 5 to 6. Undo must go backwards: a back to 5, b to
    // 0, a to 0. Run forwards, the last write would leave a at 5.
    FakeObject a, b;
    ASSERT_TRUE(Set(a, 1, 5));
    ASSERT_TRUE(Set(b, 2, 7));
    ASSERT_TRUE(Set(a, 1, 6));
    ASSERT_TRUE(Commit("u1", "r1"));
    // The commit itself reports each command once, in recording order and with its new value.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:0:5", "2:0:7", "1:0:6"}));

    g_calls.clear();
    const List* undone = manager.Undo();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:1:5", "2:1:0", "1:1:0"}));
    EXPECT_EQ(a.value, 0);
    EXPECT_EQ(b.value, 0);
    EXPECT_EQ(Names(undone, true), (std::vector<std::string>{"u1"}));

    g_calls.clear();
    const List* redone = manager.Redo();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:2:5", "2:2:7", "1:2:6"}));
    EXPECT_EQ(a.value, 6);
    EXPECT_EQ(b.value, 7);
    EXPECT_EQ(Names(redone, false), (std::vector<std::string>{"r1"}));
}

TEST_F(HistoryTest, StepsUndoNewestFirstAndRedoInTheirOrder) {
    // Three steps take a from 0 through 1 and 2 to 3. Two undos leave it at 1, and one redo brings
    // it to 2, with the third step still waiting on the redo stack.
    FakeObject a;
    for (int v = 1; v <= 3; ++v) {
        ASSERT_TRUE(Set(a, 1, v));
        ASSERT_TRUE(Commit("u" + std::to_string(v), "r" + std::to_string(v)));
    }
    EXPECT_EQ(Names(manager.Undo(), true), (std::vector<std::string>{"u3"}));
    EXPECT_EQ(Names(manager.Undo(), true), (std::vector<std::string>{"u2"}));
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(Names(manager.Redo(), false), (std::vector<std::string>{"r2"}));
    EXPECT_EQ(a.value, 2);
    // A new commit drops the redo step and its images.
    ASSERT_TRUE(Set(a, 1, 9));
    ASSERT_TRUE(Commit("u4", "r4"));
    EXPECT_FALSE(manager.IsRedoable());
    EXPECT_FALSE(Exists("u3"));
    EXPECT_FALSE(Exists("r3"));
    EXPECT_TRUE(Exists("u2"));
    // The steps left are the first, the second and the new one; the third was dropped from the
    // redo stack.
    EXPECT_EQ(history->GetUndoStepCount(), 3);
}

TEST_F(HistoryTest, NothingToUndoOrRedo) {
    Error::SetError(0);
    // Without a user, an empty stack gives an empty list plus an error, so a caller may loop over
    // the result without a null check.
    const List* undone = manager.Undo();
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->GetCount(), 0);
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    Error::SetError(0);
    const List* redone = manager.Redo();
    ASSERT_NE(redone, nullptr);
    EXPECT_EQ(redone->GetCount(), 0);
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    Error::SetError(0);
    // With a user the same situation gives null instead of an empty list, so the two forms need
    // different checks.
    EXPECT_EQ(manager.Undo(4), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    EXPECT_EQ(manager.Redo(4), nullptr);
    EXPECT_EQ(manager.UndoAll()->GetCount(), 0);
}

TEST_F(HistoryTest, PendingCommandsAreDiscardedNotRevertedByUndo) {
    FakeObject a;
    ASSERT_TRUE(Set(a, 1, 1));
    ASSERT_TRUE(Commit());
    // Changes a from 1 to 2 but is not committed. Had Undo reverted it first, the log would begin
    // with "1:1:1".
    ASSERT_TRUE(Set(a, 1, 2));  // pending
    g_calls.clear();
    manager.Undo();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:1:0"}));
    // The pending step is emptied, not removed, so recording can go on at once.
    EXPECT_TRUE(history->GetCurrentStep()->container.empty());
}

TEST_F(HistoryTest, CommitRefusals) {
    // Nothing pending: the caller's images go, the error is E_INVALID_STATE.
    Error::SetError(0);
    // The files are created just before the refused commit. The history takes charge of them even
    // when it fails, so the caller has nothing to clean up.
    EXPECT_FALSE(Commit("u", "r"));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_FALSE(Exists("u"));
    EXPECT_FALSE(Exists("r"));

    // Only invisible commands: true, images deleted, commands kept for the next commit.
    FakeObject a;
    HistoryCommand c;
    c.callback = &ApplyValue;
    c.commandType = 57;
    c.target.object = &a;
    // This flag makes the command invisible: on its own it cannot form an undo step.
    c.drawable = false;
    ASSERT_TRUE(manager.AddCommand(&c));
    // Success here does not mean that a step was made, as the IsUndoable check shows.
    EXPECT_TRUE(Commit("u", "r"));
    EXPECT_FALSE(Exists("u"));
    EXPECT_FALSE(manager.IsUndoable());
    ASSERT_TRUE(Set(a, 1, 4));
    ASSERT_TRUE(Commit("u2", "r2"));
    ASSERT_EQ(history->GetUndoStepCount(), 1);
    // Both commands are in the one step: the invisible one held back from the refused attempt and
    // the visible one that let the commit go through.
    EXPECT_EQ(history->GetUndoStep(0)->container.size(), 2u);

    // After Clear there is no pending step until the next command.
    manager.Clear();
    EXPECT_EQ(history->GetCurrentStep(), nullptr);
    EXPECT_FALSE(Commit());
    ASSERT_TRUE(Set(a, 1, 5));
    EXPECT_TRUE(Commit());
}

TEST_F(HistoryTest, LimitDropsOldestStepWithItsImages) {
    FakeObject a;
    // No limit is set in this test, so the default of 50 applies and the last commit is the first
    // to push a step out.
    for (int i = 1; i <= 51; ++i) {
        ASSERT_TRUE(Set(a, 1, i));
        ASSERT_TRUE(Commit("u" + std::to_string(i), "r" + std::to_string(i)));
    }
    EXPECT_EQ(history->GetUndoStepCount(), 50);
    EXPECT_FALSE(Exists("u1"));
    EXPECT_FALSE(Exists("r1"));
    EXPECT_TRUE(Exists("u2"));
    EXPECT_TRUE(Exists("r51"));
    // The oldest remaining step is the second one.
    EXPECT_EQ(history->GetUndoStep(0)->container.front()->redoData.w[0].AsInt(), 2);
    EXPECT_EQ(manager.UndoAll()->GetCount(), 50);
    // The oldest step left changes a from 1 to 2, so undoing all 50 stops at 1. The change from 0
    // to 1 can no longer be undone.
    EXPECT_EQ(a.value, 1);
}

TEST_F(HistoryTest, LimitsOfOneZeroAndNone) {
    FakeObject a;
    // With room for one step, each commit pushes out the one before it.
    manager.SetUndoLimit(1);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(Set(a, 1, i));
        ASSERT_TRUE(Commit());
    }
    EXPECT_EQ(history->GetUndoStepCount(), 1);

    // A negative limit is stored as 0, which switches undo off rather than meaning no limit.
    manager.SetUndoLimit(-5);
    EXPECT_EQ(manager.GetUndoLimit(), 0);
    // Drops the step left from the limit of one; otherwise IsUndoable below would still find it.
    manager.Clear();
    ASSERT_TRUE(Set(a, 1, 4));
    Error::SetError(0);
    // With a limit of 0 the commit fails, deletes the images and throws the pending commands away,
    // unlike the invisible-only case, where they are kept.
    EXPECT_FALSE(Commit("u0", "r0"));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_EQ(history->GetCurrentStep(), nullptr);
    EXPECT_FALSE(manager.IsUndoable());
    EXPECT_FALSE(Exists("u0"));

    manager.SetUndoLimit(HistoryManagerImpl::kNoLimit);
    // Sixty steps go beyond the default of 50, so a limit that was merely reset to its default
    // would show up here.
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(Set(a, 1, i));
        ASSERT_TRUE(Commit());
    }
    EXPECT_EQ(history->GetUndoStepCount(), 60);
}

TEST_F(HistoryTest, GroupMovesTogether) {
    FakeObject a;
    ASSERT_TRUE(Set(a, 1, 1));
    // This step is committed before the group starts and must stay behind when the group is
    // undone.
    ASSERT_TRUE(Commit("u0", "r0"));
    ASSERT_TRUE(manager.StartHistoryGroup());
    Error::SetError(0);
    // Groups do not nest. The refused call leaves the open group as it is, and the commits below
    // still join it.
    EXPECT_FALSE(manager.StartHistoryGroup());
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(Set(a, 1, 10 + i));
        ASSERT_TRUE(Commit("u" + std::to_string(i), "r" + std::to_string(i)));
    }
    ASSERT_TRUE(manager.StopHistoryGroup());
    EXPECT_FALSE(manager.StopHistoryGroup());

    // One call moves all three steps and returns an entry for each, newest first, which takes a
    // from 13 through 12 and 11 back to 1.
    EXPECT_EQ(Names(manager.Undo(), true), (std::vector<std::string>{"u3", "u2", "u1"}));
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(history->GetUndoStepCount(), 1);
    // Redo hands the images out in commit order, so that painting them one after another ends with
    // the latest.
    EXPECT_EQ(Names(manager.Redo(), false), (std::vector<std::string>{"r1", "r2", "r3"}));
    EXPECT_EQ(a.value, 13);
}

TEST_F(HistoryTest, UndoToTag) {
    FakeObject a;
    Error::SetError(0);
    // No tag has been set yet, which gives null and an error, not an empty list.
    EXPECT_EQ(manager.UndoToTag(), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);

    ASSERT_TRUE(Set(a, 1, 1));
    ASSERT_TRUE(Commit("u0", "r0"));
    ASSERT_TRUE(manager.SetHistoryTag());
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(Set(a, 1, 10 + i));
        ASSERT_TRUE(Commit("u" + std::to_string(i), "r" + std::to_string(i)));
    }
    // Three steps were made since the tag; this undo takes one of them off, so two are left for
    // UndoToTag.
    manager.Undo();
    ASSERT_TRUE(Set(a, 1, 99));  // pending: reverted by UndoToTag
    g_calls.clear();
    const List* undone = manager.UndoToTag();
    // The pending change from 12 to 99 is reverted first, then the steps 11 to 12 and 1 to 11.
    // Skipping the pending part would be a break with what the object holds.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:1:12", "1:1:11", "1:1:1"}));
    // The pending commands were never committed and have no images, so they add no entry to the
    // result.
    EXPECT_EQ(Names(undone, true), (std::vector<std::string>{"u2", "u1"}));
    EXPECT_EQ(a.value, 1);
    // Steps undone this way go to a stack of their own, not to the redo stack, so Redo will not
    // bring them back.
    EXPECT_EQ(history->GetTagStepCount(), 2);
    EXPECT_EQ(history->GetRedoStepCount(), 1);  // the step undone first
    // The tag is used up; going back to the same place again needs a new SetHistoryTag.
    EXPECT_EQ(history->GetTagCount(), 0);

    // The next commit disposes the tag stack and the redo step.
    ASSERT_TRUE(Set(a, 1, 5));
    ASSERT_TRUE(Commit());
    EXPECT_EQ(history->GetTagStepCount(), 0);
    EXPECT_EQ(history->GetRedoStepCount(), 0);
    // u3 and r3 belonged to the redo step, the others to the tag stack. Only the step from before
    // the tag keeps its files.
    for (const char* gone : {"u1", "u2", "u3", "r1", "r2", "r3"})
        EXPECT_FALSE(Exists(gone)) << gone;
    EXPECT_TRUE(Exists("u0"));
}

TEST_F(HistoryTest, UndoToTagWithFewerStepsThanCounted) {
    FakeObject a;
    // The limit throws steps away but the tag's count goes on rising, so after three commits the
    // count is 3 with a single step on the stack.
    manager.SetUndoLimit(1);
    ASSERT_TRUE(manager.SetHistoryTag());
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(Set(a, 1, i));
        ASSERT_TRUE(Commit());
    }
    EXPECT_EQ(history->GetTagCount(), 3);
    Error::SetError(0);
    EXPECT_EQ(manager.UndoToTag(), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    // The call fails yet is not rolled back: the step from 2 to 3 has been undone when the stack
    // runs out. A caller that gets null here must still expect changed objects.
    EXPECT_EQ(a.value, 2);  // the one step there was is undone
    EXPECT_EQ(history->GetTagStepCount(), 1);
    // Only a complete UndoToTag resets the count.
    EXPECT_EQ(history->GetTagCount(), 3);
}

TEST_F(HistoryTest, UndoPastTheTagDropsIt) {
    FakeObject a;
    ASSERT_TRUE(manager.SetHistoryTag());
    ASSERT_TRUE(Set(a, 1, 1));
    ASSERT_TRUE(Commit());
    manager.Undo();
    // The count goes up with a commit or redo and down with an undo that moves a step. This call
    // moves none, so the count does not go below 0.
    manager.Undo();  // nothing left: the count stays
    EXPECT_EQ(history->GetTagCount(), 0);
    ASSERT_TRUE(Set(a, 1, 2));
    ASSERT_TRUE(Commit());
    manager.Undo();
    ASSERT_TRUE(Set(a, 1, 3));
    ASSERT_TRUE(Commit());
    manager.Undo();
    manager.Redo();
    // Traced from the second commit: up to 1, undo to 0, commit to 1, undo to 0, redo to 1.
    EXPECT_EQ(history->GetTagCount(), 1);
}

TEST_F(HistoryTest, ListenerOrderOnCommitUndoRedoAndClearRedo) {
    Listen();
    FakeObject a;
    ASSERT_TRUE(Set(a, 1, 1));
    ASSERT_TRUE(Commit());
    // The commit notice comes before the state notice, and redoable is not reported because there
    // was no redo step to lose.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"commit", "undoable:1"}));
    listener.calls.clear();
    manager.Undo();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"undoable:0", "redoable:1"}));
    listener.calls.clear();
    manager.Redo();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"undoable:1", "redoable:0"}));
    manager.Undo();
    listener.calls.clear();
    ASSERT_TRUE(Set(a, 1, 2));
    ASSERT_TRUE(Commit());
    // Here the commit drops a redo step, so a third notice follows the usual two.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"commit", "undoable:1", "redoable:0"}));
    ASSERT_TRUE(Set(a, 1, 3));
    ASSERT_TRUE(Commit());
    manager.Undo();
    listener.calls.clear();
    manager.ClearRedo();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"redoable:0"}));
    listener.calls.clear();
    // The redo stack is already empty, so nothing changes and nothing is reported.
    manager.ClearRedo();
    EXPECT_TRUE(listener.calls.empty());
    manager.SetHistoryListener(nullptr);
    EXPECT_EQ(manager.GetHistoryListener(), nullptr);
    // A committed step is still there for this undo to move, so the silence comes from the removed
    // listener and not from a lack of work.
    manager.Undo();
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(HistoryTest, ModeChangeClearsAndMultiViewRecordsOnlyObjectListCommands) {
    FakeObject a;
    ASSERT_TRUE(Set(a, 1, 1));
    ASSERT_TRUE(Commit());
    // Setting the mode already in force keeps the history; only a real change clears it.
    ASSERT_TRUE(manager.SetHistoryManagerMode(0));
    EXPECT_TRUE(manager.IsUndoable());
    ASSERT_TRUE(manager.SetHistoryManagerMode(1));
    EXPECT_FALSE(manager.IsUndoable());
    EXPECT_EQ(manager.GetHistoryManagerMode(), 1);
    // A command that multi-view mode does not record still reports success, so the return value
    // can't be used to tell whether it was stored. The missing current step shows that it was not.
    EXPECT_TRUE(Set(a, 1, 2, 0, {1, 1, 2, 2}, 22));  // skipped
    EXPECT_EQ(history->GetCurrentStep(), nullptr);
    EXPECT_TRUE(Set(a, 1, 3, 0, {1, 1, 2, 2}, 13));
    ASSERT_NE(history->GetCurrentStep(), nullptr);
    EXPECT_EQ(history->GetCurrentStep()->container.size(), 1u);
}

TEST_F(HistoryTest, PerUserUndoSplitsAMixedStep) {
    ASSERT_TRUE(manager.SetHistoryManagerMode(1));
    FakeObject a, b;
    // Type 13 is used throughout the multi-view tests because type 22 would be skipped in this
    // mode.
    ASSERT_TRUE(Set(a, 1, 5, /*user*/ 1, {0, 0, 5, 5}, 13));
    ASSERT_TRUE(Set(b, 2, 6, /*user*/ 2, {0, 0, 5, 5}, 13));
    ASSERT_TRUE(Commit("u", "r"));

    g_calls.clear();
    const List* undone = manager.Undo(1);
    ASSERT_NE(undone, nullptr);
    // Only user 1's command runs. Its half becomes a redo step of its own, while b's command stays
    // behind in the original step on the undo stack.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:1:0"}));
    EXPECT_EQ(Names(undone, true), (std::vector<std::string>{"u"}));
    EXPECT_EQ(a.value, 0);
    EXPECT_EQ(b.value, 6);
    EXPECT_TRUE(manager.IsUndoable(2));
    EXPECT_FALSE(manager.IsUndoable(1));
    EXPECT_TRUE(manager.IsRedoable(1));
    EXPECT_EQ(history->GetUndoStep(0)->container.size(), 1u);

    // Both steps name the same images: disposing one keeps them for the other.
    manager.Clear(1);
    EXPECT_FALSE(manager.IsRedoable(1));
    EXPECT_TRUE(Exists("u"));
    EXPECT_TRUE(Exists("r"));
    g_calls.clear();
    // The half left for user 2 still returns the same image name as user 1's half did.
    EXPECT_EQ(Names(manager.Undo(2), true), (std::vector<std::string>{"u"}));
    EXPECT_EQ(b.value, 0);
    // Now the last step that names the files goes, and the files go with it.
    manager.Clear();
    EXPECT_FALSE(Exists("u"));
    EXPECT_FALSE(Exists("r"));
}

TEST_F(HistoryTest, SplitStepsKeepTheirImagesWhenTheOtherIsDropped) {
    // The same with the limit: the original step falls off the undo stack, the split-off redo
    // step still paints its images.
    ASSERT_TRUE(manager.SetHistoryManagerMode(1));
    FakeObject a, b, c;
    ASSERT_TRUE(Set(a, 1, 5, 1, {0, 0, 5, 5}, 13));
    ASSERT_TRUE(Set(b, 2, 6, 2, {0, 0, 5, 5}, 13));
    ASSERT_TRUE(Commit("u", "r"));
    ASSERT_NE(manager.Undo(1), nullptr);
    // At this point the undo stack holds one step, user 2's half, so the next commit is the one
    // that pushes it out.
    manager.SetUndoLimit(1);
    // Recorded for user 2 on purpose: a commit by user 1 would itself drop the redo step this test
    // wants to keep.
    ASSERT_TRUE(Set(c, 3, 7, 2, {0, 0, 5, 5}, 13));
    ASSERT_TRUE(Commit("u2", "r2"));  // drops the original step (user 2's part)
    EXPECT_EQ(history->GetUndoStepCount(), 1);
    ASSERT_TRUE(manager.IsRedoable(1));
    EXPECT_TRUE(Exists("u"));
    EXPECT_TRUE(Exists("r"));
    EXPECT_EQ(Names(manager.Redo(1), false), (std::vector<std::string>{"r"}));
}

TEST_F(HistoryTest, PerUserCommitKeepsOtherUsersRedoAndListenerFollowsItsUser) {
    ASSERT_TRUE(manager.SetHistoryManagerMode(1));
    // From now on the notices describe user 1's steps only.
    ASSERT_TRUE(manager.SetUserIdForHistoryListener(1));
    Listen();
    FakeObject a, b;
    ASSERT_TRUE(Set(a, 1, 5, 1, {0, 0, 5, 5}, 13));
    ASSERT_TRUE(Commit());
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"commit", "undoable:1"}));
    // User 2's first commit lets both users have something to undo; the log is emptied later,
    // before the commit that matters.
    ASSERT_TRUE(Set(b, 2, 6, 2, {0, 0, 5, 5}, 13));
    ASSERT_TRUE(Commit());
    ASSERT_NE(manager.Undo(1), nullptr);
    ASSERT_NE(manager.Undo(2), nullptr);
    listener.calls.clear();
    // User 2 commits: only user 2's redo goes, and user 1 hears nothing.
    ASSERT_TRUE(Set(b, 2, 8, 2, {0, 0, 5, 5}, 13));
    ASSERT_TRUE(Commit());
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_TRUE(manager.IsRedoable(1));
    EXPECT_FALSE(manager.IsRedoable(2));
    ASSERT_NE(manager.Redo(1), nullptr);
    EXPECT_EQ(a.value, 5);
}

TEST_F(HistoryTest, PerUserUndoRefusesAGroupedStep) {
    ASSERT_TRUE(manager.SetHistoryManagerMode(1));
    FakeObject a;
    // The group is left open; the step committed inside it already counts as grouped.
    ASSERT_TRUE(manager.StartHistoryGroup());
    ASSERT_TRUE(Set(a, 1, 5, 1, {0, 0, 5, 5}, 13));
    ASSERT_TRUE(Commit());
    ASSERT_TRUE(Set(a, 1, 6, 1, {0, 0, 5, 5}, 13));  // pending: discarded by the refusal
    g_calls.clear();
    // A group may hold steps of several users and moves only as a whole, so the per-user undo
    // refuses and runs no callback. The pending command is gone nevertheless.
    EXPECT_EQ(manager.Undo(1), nullptr);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(manager.IsUndoable(1));
    EXPECT_TRUE(history->GetCurrentStep()->container.empty());
    // UndoAll for the user ends instead of looping.
    EXPECT_EQ(manager.UndoAll(1)->GetCount(), 0);
}

TEST_F(HistoryTest, UndoAllAndRedoAllPerUser) {
    FakeObject a, b;
    for (int i = 1; i <= 3; ++i) {
        // The mode is not changed in this test: undo by user also works in the default mode, where
        // type 22 is recorded.
        ASSERT_TRUE(Set(a, 1, i, 1));
        ASSERT_TRUE(Set(b, 2, 10 * i, 2));
        ASSERT_TRUE(Commit());
    }
    EXPECT_EQ(manager.UndoAll(1)->GetCount(), 3);
    EXPECT_EQ(a.value, 0);
    // User 2's changes of 10, 20 and 30 share the same three steps and are left alone.
    EXPECT_EQ(b.value, 30);
    EXPECT_EQ(manager.RedoAll(1)->GetCount(), 3);
    EXPECT_EQ(a.value, 3);
}

TEST_F(HistoryTest, ClearForOneUser) {
    FakeObject a, b;
    ASSERT_TRUE(Set(a, 1, 1, 1));
    ASSERT_TRUE(Commit("u1", "r1"));
    ASSERT_TRUE(Set(a, 1, 2, 1));
    ASSERT_TRUE(Set(b, 2, 3, 2));
    ASSERT_TRUE(Commit("u2", "r2"));
    // The first step holds only user 1's command, so it goes with its images. The second loses one
    // of its two commands and keeps its place and its images.
    manager.Clear(1);
    EXPECT_EQ(history->GetUndoStepCount(), 1);
    EXPECT_EQ(history->GetUndoStep(0)->container.size(), 1u);
    EXPECT_EQ(history->GetUndoStep(0)->container.front()->target.userId, 2);
    EXPECT_FALSE(Exists("u1"));
    EXPECT_TRUE(Exists("u2"));
}

// ---------------------------------------------------------------------------------------------
// Removing an object's history

TEST_F(HistoryTest, RemoveObjectHistoryDropsItsCommandsAndStaleImages) {
    FakeObject a, b;
    ASSERT_TRUE(Set(a, 1, 1, 0, {0, 0, 10, 10}));
    ASSERT_TRUE(Commit("ua", "ra"));  // only a: removed entirely
    ASSERT_TRUE(Set(b, 2, 1, 0, {5, 5, 15, 15}));
    ASSERT_TRUE(Commit("ub", "rb"));  // overlaps a's step: images stale
    ASSERT_TRUE(Set(b, 2, 2, 0, {50, 50, 60, 60}));
    ASSERT_TRUE(Commit("uc", "rc"));  // elsewhere: untouched
    ASSERT_TRUE(Set(a, 1, 2, 0, {0, 0, 10, 10}));
    ASSERT_TRUE(Set(b, 2, 3, 0, {0, 0, 10, 10}));
    ASSERT_TRUE(Commit("ud", "rd"));  // a and b: a's command goes, the step stays

    // The rectangle is the area of the removed object. Steps whose area overlaps it have images
    // that still show the object, so those images are dropped even where the step itself stays.
    ASSERT_TRUE(manager.RemoveObjectHistory(AsObject(&a), RectF{0, 0, 10, 10}));
    ASSERT_EQ(history->GetUndoStepCount(), 3);
    EXPECT_FALSE(Exists("ua"));
    EXPECT_FALSE(Exists("ra"));
    EXPECT_FALSE(Exists("ub"));
    EXPECT_TRUE(Exists("uc"));
    EXPECT_FALSE(Exists("ud"));
    // The first step is gone, so the indexes have moved: 0 is now the step of "ub", 1 that of "uc"
    // and 2 that of "ud".
    EXPECT_EQ(Utf8(history->GetUndoStep(0)->userData->undoFile), "");
    EXPECT_EQ(Utf8(history->GetUndoStep(1)->userData->undoFile), "uc");
    ASSERT_EQ(history->GetUndoStep(2)->container.size(), 1u);
    // The command of b survives in the mixed step, so b's change there can still be undone without
    // an image.
    EXPECT_EQ(history->GetUndoStep(2)->container.front()->target.object, &b);
}

TEST_F(HistoryTest, RemoveObjectHistoryKeepsOlderImagesOnlyForAnInsertedObject) {
    // Older steps under the object's first command lose their images, unless that command
    // inserted the object (types 10 and 11): before it the object was not on the page.
    for (const int firstType : {22, 11}) {
        SCOPED_TRACE(firstType);
        // Both rounds share one manager, so the second has to start from an empty history.
        manager.Clear();
        FakeObject a, b;
        ASSERT_TRUE(Set(b, 2, 1, 0, {0, 0, 10, 10}));
        ASSERT_TRUE(Commit("old", "oldr"));
        // The area overlaps that of the older step, 5 to 10 in both directions; without an overlap
        // the older images would stay in either round.
        ASSERT_TRUE(Set(a, 1, 1, 0, {5, 5, 15, 15}, firstType));
        ASSERT_TRUE(Commit("mine", "miner"));
        ASSERT_TRUE(manager.RemoveObjectHistory(AsObject(&a), RectF{5, 5, 15, 15}));
        EXPECT_EQ(history->GetUndoStepCount(), 1);
        EXPECT_FALSE(Exists("mine"));
        // With type 22 the object was on the page before its first command, so the older images
        // show it and must go. With type 11 they were made before it existed and stay correct.
        EXPECT_EQ(Exists("old"), firstType == 11);
    }
}

TEST_F(HistoryTest, RemoveObjectHistoryOfAnUnrecordedObject) {
    FakeObject a, other;
    ASSERT_TRUE(Set(a, 1, 1, 0, {0, 0, 10, 10}));
    ASSERT_TRUE(Commit("u1", "r1"));
    ASSERT_TRUE(Set(a, 1, 2, 0, {40, 40, 50, 50}));
    ASSERT_TRUE(Commit("u2", "r2"));
    // No command names this object, but its area can still be in the images. 8 to 12 overlaps the
    // first step's 0 to 10 and misses the second step's 40 to 50.
    ASSERT_TRUE(manager.RemoveObjectHistory(AsObject(&other), RectF{8, 8, 12, 12}));
    EXPECT_EQ(history->GetUndoStepCount(), 2);
    EXPECT_FALSE(Exists("u1"));
    EXPECT_TRUE(Exists("u2"));
    // A null object with an empty area is accepted as nothing to do.
    EXPECT_TRUE(manager.RemoveObjectHistory(nullptr, RectF{}));
}

TEST_F(HistoryTest, RemoveObjectHistoryOnTheRedoStackAndPendingStep) {
    Listen();
    FakeObject a;
    ASSERT_TRUE(Set(a, 1, 1));
    ASSERT_TRUE(Commit("u1", "r1"));
    manager.Undo();
    // Recording alone does not drop the redo step; that happens at a commit. Both the redo stack
    // and the pending step therefore hold a command of this object.
    ASSERT_TRUE(Set(a, 1, 7));  // pending
    listener.calls.clear();
    ASSERT_TRUE(manager.RemoveObjectHistory(AsObject(&a), RectF{10, 10, 20, 20}));
    EXPECT_EQ(history->GetRedoStepCount(), 0);
    EXPECT_FALSE(Exists("r1"));
    EXPECT_TRUE(history->GetCurrentStep()->container.empty());
    // The undo stack was empty before and after, so only the loss of the redo step is reported.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"redoable:0"}));
}

// ---------------------------------------------------------------------------------------------
// Update areas

TEST_F(HistoryTest, UpdateRectListFoldsIntoSixthAndSeventhEntries) {
    FakeObject a;
    for (int i = 0; i < 6; ++i) {
        // Six areas of width 10, at 0, 100 and so on up to 500, too far apart to cover one
        // another, so each gets an entry.
        const float x = 100.0f * static_cast<float>(i);
        ASSERT_TRUE(Set(a, 1, i, 0, {x, 0, x + 10, 10}));
    }
    List* rects = manager.GetUpdateRect();
    ASSERT_EQ(rects->GetCount(), 6);
    ASSERT_TRUE(Set(a, 1, 7, 0, {700, 0, 710, 10}));
    ASSERT_EQ(rects->GetCount(), 6);
    auto* sixth = static_cast<RectF*>(rects->Get(5));
    // The seventh area, 700 to 710, is united with the sixth, 500 to 510, giving 500 to 710. The
    // list stops growing at the cost of a larger area to repaint.
    EXPECT_EQ(sixth->left, 500);
    EXPECT_EQ(sixth->right, 710);

    // A resize (type 16) folds its old drawn rect into the sixth and appends its new one.
    HistoryCommand resize;
    resize.commandType = 16;
    resize.target.object = &a;
    // A resize carries its two areas inside its data, the old one on the undo side and the new one
    // on the redo side, and not in updateRect.
    resize.undoData.SetRect(4, RectF{900, 0, 910, 10});
    resize.redoData.SetRect(4, RectF{1000, 0, 1010, 10});
    ASSERT_TRUE(manager.AddCommand(&resize));
    ASSERT_EQ(rects->GetCount(), 7);
    // The sixth entry is widened in place, so the pointer taken earlier shows the new edge.
    EXPECT_EQ(sixth->right, 910);
    EXPECT_EQ(static_cast<RectF*>(rects->Get(6))->left, 1000);
    resize.undoData.SetRect(4, RectF{1100, 0, 1110, 10});
    resize.redoData.SetRect(4, RectF{1200, 0, 1210, 10});
    ASSERT_TRUE(manager.AddCommand(&resize));
    // With seven entries the list is full: the second resize widens the sixth to 1110 and the
    // seventh from 1010 to 1210.
    EXPECT_EQ(rects->GetCount(), 7);
    EXPECT_EQ(sixth->right, 1110);
    EXPECT_EQ(static_cast<RectF*>(rects->Get(6))->right, 1210);
}

TEST_F(HistoryTest, StepAreaIsTheUnionOfWhatItTouched) {
    FakeObject a;
    ASSERT_TRUE(Set(a, 1, 1, 0, {100, 200, 110, 210}));
    ASSERT_TRUE(Set(a, 1, 2, 0, {100, 200, 110, 210}));  // covered: not added again
    ASSERT_TRUE(Set(a, 1, 3, 0, {300, 250, 320, 260}));
    HistoryCommand page;  // a page command touches no area (all-zero rect)
    page.commandType = 4;
    ASSERT_TRUE(manager.AddCommand(&page));
    EXPECT_EQ(manager.GetUpdateRect()->GetCount(), 3);
    ASSERT_TRUE(Commit());
    const StackData* step = history->GetUndoStep(0);
    // The union runs from the smallest left and top to the largest right and bottom. The page
    // command's zero rectangle is left out; counting it would pull left and top down to 0.
    EXPECT_EQ(step->updateRect.left, 100);
    EXPECT_EQ(step->updateRect.top, 200);
    EXPECT_EQ(step->updateRect.right, 320);
    EXPECT_EQ(step->updateRect.bottom, 260);
    // An empty commit area takes the step's; a given one is kept.
    EXPECT_EQ(step->userData->rect.left, 100);
    EXPECT_EQ(step->userData->layerId, 3);
    // The list describes pending changes only, so a commit empties it.
    EXPECT_EQ(manager.GetUpdateRect()->GetCount(), 0);
    ASSERT_TRUE(Set(a, 1, 4, 0, {1, 1, 2, 2}));
    ASSERT_TRUE(Commit("", "", RectF{5, 6, 7, 8}));
    EXPECT_EQ(history->GetUndoStep(1)->userData->rect.right, 7);
}

TEST_F(HistoryTest, UpdateObjectsOnlyWhileEveryCommandAddsObjects) {
    FakeObject a, b;
    HistoryCommand add;
    add.commandType = 11;
    // The added object is taken from the redo data, so target.object stays unset here.
    add.redoData.w[0].SetPtr(&a);
    ASSERT_TRUE(manager.AddCommand(&add));
    add.redoData.w[0].SetPtr(&b);
    ASSERT_TRUE(manager.AddCommand(&add));
    // Starts as true so that the check below proves the call wrote false into it.
    bool full = true;
    ObjectList* objects = manager.GetUpdateObjectList(&full);
    EXPECT_FALSE(full);
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects->GetCount(), 2);
    ASSERT_TRUE(Set(a, 1, 1));
    // One command that is not an insertion is enough: the object list is withdrawn and full tells
    // the caller to update everything.
    EXPECT_EQ(manager.GetUpdateObjectList(&full), nullptr);
    EXPECT_TRUE(full);
    ASSERT_TRUE(Commit());
    // The commit starts a new step, for which the object list is available again.
    EXPECT_NE(manager.GetUpdateObjectList(&full), nullptr);
    EXPECT_FALSE(full);
}

// ---------------------------------------------------------------------------------------------
// Text-edit merging

class TextMergeTest : public HistoryTest {
protected:
    // A text edit of the fake text box: replaces the text, records type 64 (or another).
    bool Edit(FakeObject& o, int handle, const std::string& text, int type = 64,
              RectF rect = {0, 0, 10, 10}) {
        // Both Strings end with this function, so the test works only if the stored command holds
        // copies of its own, made by the rule for its type.
        String before, after;
        before.Construct(o.text.c_str());
        after.Construct(text.c_str());
        HistoryCommand c;
        c.callback = &ApplyText;
        c.commandType = type;
        c.target.object = &o;
        c.target.runtimeHandle = handle;
        c.undoData.w[0].SetPtr(&before);
        // Taken before the box is changed below; after that the old cursor would be lost.
        c.undoData.w[1].SetInt(o.cursor);
        c.redoData.w[0].SetPtr(&after);
        c.redoData.w[1].SetInt(static_cast<int>(text.size()));
        c.updateRect = rect;
        o.text = text;
        o.cursor = static_cast<int>(text.size());
        return manager.AddCommand(&c);
    }
};

TEST_F(TextMergeTest, InsertsIntoOneBoxMergeIntoOneCommand) {
    FakeObject box;
    box.text = "x";
    ASSERT_TRUE(Edit(box, 7, "xa", 64, {0, 0, 10, 10}));
    ASSERT_TRUE(Edit(box, 7, "xab", 64, {0, 0, 20, 10}));
    ASSERT_TRUE(Edit(box, 7, "xabc", 64, {0, 0, 30, 10}));
    ASSERT_EQ(history->GetCurrentStep()->container.size(), 1u);
    List* rects = manager.GetUpdateRect();
    EXPECT_EQ(static_cast<RectF*>(rects->Get(rects->GetCount() - 1))->right, 30);
    ASSERT_TRUE(Commit());
    manager.Undo();
    // The merged command keeps the undo data of the first edit and the redo data of the last, so
    // one undo goes from "xabc" straight to "x".
    EXPECT_EQ(box.text, "x");
    EXPECT_EQ(box.cursor, 0);
    manager.Redo();
    EXPECT_EQ(box.text, "xabc");
    EXPECT_EQ(box.cursor, 4);
}

TEST_F(TextMergeTest, OnlyTheSameTypeAndBoxMerge) {
    FakeObject one, two;
    ASSERT_TRUE(Edit(one, 1, "a"));
    ASSERT_TRUE(Edit(two, 2, "b"));
    ASSERT_TRUE(Edit(two, 2, "", 65));
    ASSERT_TRUE(Edit(two, 2, "c", 64));
    // Only the last recorded command is a candidate for merging. The fourth edit has the type and
    // box of the second, but the removal between them keeps them apart.
    EXPECT_EQ(history->GetCurrentStep()->container.size(), 4u);
    ASSERT_TRUE(Commit());
    ASSERT_TRUE(Edit(two, 2, "cd"));  // a commit ends merging
    EXPECT_EQ(history->GetCurrentStep()->container.size(), 1u);
}

TEST_F(TextMergeTest, RemovalsMergeAndKeepTheFirstArea) {
    FakeObject box;
    box.text = "abc";
    ASSERT_TRUE(Edit(box, 3, "ab", 65, {0, 0, 30, 10}));
    ASSERT_TRUE(Edit(box, 3, "a", 65, {0, 0, 20, 10}));
    ASSERT_EQ(history->GetCurrentStep()->container.size(), 1u);
    List* rects = manager.GetUpdateRect();
    // The text shrinks from 30 to 20 wide, and the first, wider area is the one that covers the
    // letters already erased.
    EXPECT_EQ(static_cast<RectF*>(rects->Get(rects->GetCount() - 1))->right, 30);
    ASSERT_TRUE(Commit());
    manager.Undo();
    EXPECT_EQ(box.text, "abc");
    manager.Redo();
    EXPECT_EQ(box.text, "a");
}

TEST_F(TextMergeTest, AMergeThatCannotCompleteChangesNothing) {
    FakeObject box;
    HistoryCommand first;  // an insert recorded without its text
    first.callback = &ApplyText;
    first.commandType = 64;
    first.target.object = &box;
    first.target.runtimeHandle = 9;
    // The cursor is set but word 0 stays null, so a later edit finds no String to put its text
    // into.
    first.redoData.w[1].SetInt(3);
    ASSERT_TRUE(manager.AddCommand(&first));
    Error::SetError(0);
    // The second edit matches in type and box and would merge. It is refused as a whole instead of
    // being stored as a separate command.
    EXPECT_FALSE(Edit(box, 9, "abcdef"));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    const HistoryCommand* last = history->GetCurrentStep()->container.back();
    EXPECT_EQ(last->redoData.w[1].AsInt(), 3);  // the cursor was not moved
    EXPECT_EQ(last->redoData.w[0].AsPtr<String>(), nullptr);
}

TEST_F(TextMergeTest, MergeCopiesSpanListsItHolds) {
    FakeObject box;
    List spans;
    ASSERT_TRUE(spans.Construct());
    ObjectTextBox::TextSpanInfo bold;
    bold.type = ObjectTextBox::SPAN_TYPE_BOLD;
    bold.end = 2;
    bold.value.flag = true;
    ASSERT_TRUE(spans.Add(&bold));
    String t1, t2;
    t1.Construct("ab");
    t2.Construct("abc");

    HistoryCommand c;
    c.callback = &ApplyText;
    c.commandType = 64;
    c.target.object = &box;
    c.target.runtimeHandle = 5;
    c.redoData.w[0].SetPtr(&t1);
    c.redoData.w[2].SetPtr(&spans);
    ASSERT_TRUE(manager.AddCommand(&c));
    // The list holds a pointer to bold, so this also changes the caller's list. The command stored
    // by the first call keeps its own copy until the second call merges.
    bold.end = 3;
    c.redoData.w[0].SetPtr(&t2);
    ASSERT_TRUE(manager.AddCommand(&c));
    const HistoryCommand* last = history->GetCurrentStep()->container.back();
    const List* stored = last->redoData.w[2].AsPtr<List>();
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(stored, &spans);
    ASSERT_EQ(stored->GetCount(), 1);
    // The value 3 shows that the merge took a new copy of the list and did not keep the one from
    // the first edit.
    EXPECT_EQ(static_cast<const ObjectTextBox::TextSpanInfo*>(stored->Get(0))->end, 3);
    EXPECT_EQ(Utf8(last->redoData.w[0].AsPtr<String>()), "abc");
}

// The merged command's redo data is the box after the last edit: a list only the later edit
// holds is taken, and a list the later edit no longer holds is dropped (typing into an unstyled
// box that gained a style; erasing the last styled letters).
TEST_F(TextMergeTest, MergeTakesTheLaterEditsListsOrNone) {
    for (const auto& [firstHas, laterHas, type] :
         {std::tuple{false, true, 64}, std::tuple{true, false, 65}, std::tuple{false, true, 65},
          std::tuple{true, false, 64}}) {
        SCOPED_TRACE(testing::Message() << firstHas << laterHas << type);
        FakeObject box;
        List spans, paragraphs;
        ASSERT_TRUE(spans.Construct());
        ASSERT_TRUE(paragraphs.Construct());
        ObjectTextBox::TextSpanInfo bold;
        bold.type = ObjectTextBox::SPAN_TYPE_BOLD;
        bold.end = 1;
        bold.value.flag = true;
        ASSERT_TRUE(spans.Add(&bold));
        ObjectTextBox::TextParagraphInfo para{};
        para.end = 1;
        ASSERT_TRUE(paragraphs.Add(&para));
        String t1, t2;
        t1.Construct("a");
        t2.Construct("ab");
        HistoryCommand c;
        c.callback = &ApplyText;
        c.commandType = type;
        c.target.object = &box;
        c.target.runtimeHandle = 6;
        c.redoData.w[0].SetPtr(&t1);
        if (firstHas) c.redoData.w[2].SetPtr(&spans), c.redoData.w[3].SetPtr(&paragraphs);
        ASSERT_TRUE(manager.AddCommand(&c));
        // Clears the list words left from the first edit, so the later edit holds lists only if
        // laterHas sets them again.
        c.redoData = HistoryData{};
        c.redoData.w[0].SetPtr(&t2);
        if (laterHas) c.redoData.w[2].SetPtr(&spans), c.redoData.w[3].SetPtr(&paragraphs);
        ASSERT_TRUE(manager.AddCommand(&c));
        ASSERT_EQ(history->GetCurrentStep()->container.size(), 1u);
        const HistoryCommand* last = history->GetCurrentStep()->container.back();
        const List* storedSpans = last->redoData.w[2].AsPtr<List>();
        const List* storedParagraphs = last->redoData.w[3].AsPtr<List>();
        if (laterHas) {
            ASSERT_NE(storedSpans, nullptr);
            ASSERT_NE(storedParagraphs, nullptr);
            // The stored list must be a copy here as well, since spans ends with this round of the
            // loop.
            EXPECT_NE(storedSpans, &spans);
            EXPECT_EQ(storedSpans->GetCount(), 1);
            EXPECT_EQ(storedParagraphs->GetCount(), 1);
        } else {
            EXPECT_EQ(storedSpans, nullptr);
            EXPECT_EQ(storedParagraphs, nullptr);
        }
        EXPECT_EQ(Utf8(last->redoData.w[0].AsPtr<String>()), "ab");
        // Closes the step so that the next round's first edit cannot merge into this command;
        // handle 6 is used in each round.
        ASSERT_TRUE(Commit());
    }
}

TEST_F(TextMergeTest, ChangeTextMerges) {
    FakeObject box;
    // Type 44 uses the String rule, so only the text is owned; the cursor travels along as a plain
    // number.
    ASSERT_TRUE(Edit(box, 4, "one", 44, {0, 0, 5, 5}));
    ASSERT_TRUE(Edit(box, 4, "two", 44, {0, 0, 8, 8}));
    ASSERT_EQ(history->GetCurrentStep()->container.size(), 1u);
    EXPECT_EQ(Utf8(history->GetCurrentStep()->container.back()->redoData.w[0].AsPtr<String>()),
              "two");
}

// ---------------------------------------------------------------------------------------------
// Owned data

TEST_F(HistoryTest, StoredCommandsOwnCopiesOfTheirData) {
    FakeObject a;
    String old, now;
    ASSERT_TRUE(old.Construct("old"));
    ASSERT_TRUE(now.Construct("new"));
    HistoryCommand c;
    c.commandType = 35;
    c.target.object = &a;
    c.undoData.w[0].SetPtr(&old);
    c.redoData.w[0].SetPtr(&now);
    ASSERT_TRUE(manager.AddCommand(&c));
    // Changes the caller's String after recording. If the command shared it, the check below would
    // read this text instead of "new".
    now.Set("changed by the caller");
    const HistoryCommand* stored = history->GetCurrentStep()->container.back();
    ASSERT_NE(stored->redoData.w[0].AsPtr<String>(), &now);
    EXPECT_EQ(Utf8(stored->redoData.w[0].AsPtr<String>()), "new");
    ASSERT_TRUE(Commit());
    manager.Clear();  // frees the copies (the sanitizer build checks for leaks)
}

TEST_F(HistoryTest, FailedCopyRecordsNothingAndLeaksNothing) {
    FakeObject a;
    String old, now;
    ASSERT_TRUE(old.Construct("old"));
    ASSERT_TRUE(now.Construct("new"));
    HistoryCommand c;
    c.commandType = 35;
    c.target.object = &a;
    c.undoData.w[0].SetPtr(&old);
    c.redoData.w[0].SetPtr(&now);
    Error::SetError(0);
    {
        // Fails only allocations of a String's size, which hits the copies of the command's data.
        // The inner block ends the failure before the checks that follow.
        kavel_test::FailAllocationOfSize fail(sizeof(String));
        EXPECT_FALSE(manager.AddCommand(&c));
    }
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY);
    EXPECT_TRUE(history->GetCurrentStep()->container.empty());
    {
        // Now no allocation succeeds at all, so the first one that AddCommand needs fails,
        // wherever that is.
        kavel_test::FailAllocations fail;
        EXPECT_FALSE(manager.AddCommand(&c));
    }
    // A failed AddCommand must not leave a half-built command behind, since a later commit would
    // run it.
    EXPECT_TRUE(history->GetCurrentStep()->container.empty());
}

// ---------------------------------------------------------------------------------------------
// The manager

TEST(HistoryManagerTable, BeforeConstructAndHistoryIds) {
    HistoryManager m;
    Error::SetError(0);
    EXPECT_EQ(m.Undo(), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_EQ(m.GetLastEditedTime(), 0);
    EXPECT_FALSE(m.AddHistory(3));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    // The error differs from that of Undo above: the tag call reports a bad argument, not a bad
    // state.
    EXPECT_FALSE(m.SetHistoryTag());
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    bool full = true;
    EXPECT_EQ(m.GetUpdateObjectList(&full), nullptr);
    // Even with no history to ask, the output is written, so the caller never reads its own old
    // value.
    EXPECT_FALSE(full);

    ASSERT_TRUE(m.Construct());
    // A second Construct is refused, and the histories made by the first stay in use.
    EXPECT_FALSE(m.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    EXPECT_FALSE(m.AddHistory(0));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_SET);
    EXPECT_TRUE(m.AddHistory(3));
    EXPECT_FALSE(m.AddHistory(3));
    EXPECT_EQ(m.GetHistoryManagerImpl(4), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);

    // A command naming history 3 goes to history 0.
    FakeObject a;
    HistoryCommand c;
    c.commandType = 22;
    c.target.object = &a;
    c.target.historyManagerId = 3;
    ASSERT_TRUE(m.AddCommand(&c));
    HistoryUpdateInfo info;
    ASSERT_TRUE(m.CommitHistory(&info));
    EXPECT_TRUE(m.IsUndoable());
    // History 3 exists, yet it stays empty: the command's historyManagerId does not steer where it
    // is stored.
    EXPECT_EQ(m.GetHistoryManagerImpl(3)->GetUndoStepCount(), 0);
    EXPECT_EQ(m.GetHistoryManagerImpl(0)->GetUndoStepCount(), 1);
    m.ClearAll();
    EXPECT_FALSE(m.IsUndoable());
}

TEST(HistoryManagerTable, StampingOperationsRecordTheTime) {
    HistoryManager m;
    ASSERT_TRUE(m.Construct());
    EXPECT_EQ(m.GetLastEditedTime(), 0);
    HistoryUpdateInfo info;
    FakeObject a;
    HistoryCommand c;
    c.commandType = 22;
    c.target.object = &a;
    ASSERT_TRUE(m.AddCommand(&c));
    ASSERT_TRUE(m.CommitHistory(&info));
    // Recording has already stamped the time, so it is reset before checking what a commit does.
    m.ResetLastEditedTime();
    ASSERT_TRUE(m.CommitHistory(&info) == false);  // a commit does not stamp
    EXPECT_EQ(m.GetLastEditedTime(), 0);
    m.Undo();
    const int64_t undone = m.GetLastEditedTime();
    EXPECT_GT(undone, 0);
    m.ResetLastEditedTime();
    Error::SetError(0);
    // The stamp depends on the call, not on its result, so a time above 0 does not prove that the
    // document changed.
    m.Undo();  // nothing to undo: still stamped
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    EXPECT_GT(m.GetLastEditedTime(), 0);
    m.ResetLastEditedTime();
    ASSERT_TRUE(m.SetHistoryManagerMode(1));
    EXPECT_TRUE(m.AddCommand(&c));  // skipped in mode 1, stamped all the same
    EXPECT_GT(m.GetLastEditedTime(), 0);
}

}  // namespace
