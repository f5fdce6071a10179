/*
 * Follows a command id from the action that triggers it to the code that runs it, and follows the
 * action's shown state back. The first tests call the free routing functions on a plain list of
 * targets and read one shared log to learn who ran. The fixture's tests show a main frame built on
 * fake parts, drive it with actions, keys and direct calls, then read what the fakes recorded.
 * Action states are refreshed when the event queue empties, so those tests spin the event loop
 * between a change and its check. The last test switches the parts off and expects neutral
 * answers.
 */
#include "CommandRoute.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <climits>

#include "Common/CommonUtil.h"
#include "MainFrameFakes.h"
#include "MainFrm.h"

namespace {

using namespace kavel_frame_fakes;

// A target whose commands the test names.
class RouteStop : public CCommandTarget {
public:
    // The log is held by reference so that several stops write to the same vector; it has to
    // outlive them.
    RouteStop(std::vector<int>& log, int tag) : m_log(log), m_tag(tag) {}
    void Handle(int first, int last) {
        // The entry carries both who ran and what: tag 2 with id 15 logs 200015. Ids must stay
        // below 100000 for that to be readable. The handler captures this, so a stop must stay at
        // its address once it has handlers.
        OnCommandRange(first, last, [this](int id) { m_log.push_back(m_tag * 100000 + id); });
    }
    void Update(int id, bool enable) {
        OnUpdateId(id, [enable](CCmdUI& ui) { ui.Enable(enable); });
    }
    void Check(int id) {
        // Leaves the enabled state alone on purpose, so a test can tell a target that answered
        // from one that also enabled the command.
        OnUpdateId(id, [](CCmdUI& ui) { ui.SetCheck(1); });
    }

private:
    std::vector<int>& m_log;
    int m_tag;
};

TEST(CommandRouteTest, TheFirstStopThatHandlesACommandRunsIt) {
    std::vector<int> log;
    RouteStop view(log, 1), child(log, 2), frame(log, 3);
    view.Handle(10, 10);
    child.Handle(10, 20);
    frame.Handle(15, 30);
    // The null entry stands for an empty place in the route, which must be stepped over rather
    // than end the walk.
    const std::vector<CCommandTarget*> route = {&view, nullptr, &child, &frame};
    // Id 10 is handled by view and child, and the view comes first: 100010. Id 15 is in the ranges
    // of child and frame, so the child logs 200015. Id 25 is left to the frame. Id 31 lies one
    // past the last range, and -1 belongs to nobody.
    const struct {
        int id;
        bool handled;
        int logged;
    } cases[] = {
        {10, true, 100010}, {15, true, 200015}, {25, true, 300025}, {31, false, 0}, {-1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        log.clear();
        EXPECT_EQ(RouteCommand(route, c.id), c.handled);
        if (c.handled) {
            // A size of one shows that later stops with a handler for the same id did not run too.
            // It is an ASSERT because log[0] on an empty vector is undefined.
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0], c.logged);
        } else {
            EXPECT_TRUE(log.empty());
        }
    }
}

TEST(CommandRouteTest, StatesComeFromTheFirstUpdateHandlerElseFromAnyHandler) {
    std::vector<int> log;
    RouteStop child(log, 1), frame(log, 2);
    child.Update(1, false);
    frame.Update(1, true);  // never asked: the child answered
    frame.Handle(2, 2);     // no update handler: a handler enables
    child.Check(3);         // answers without enabling: enabled when handled
    frame.Handle(3, 3);
    child.Check(4);  // checked, but nobody carries it out
    const std::vector<CCommandTarget*> route = {&child, &frame};
    // Id 1 stays off although the frame would enable it. Id 3 gets its check from the child and
    // its enabling from the frame's command handler. Id 4 keeps its check but is disabled for lack
    // of a handler, and id 5 has neither.
    const struct {
        int id;
        bool enabled;
        bool checked;
    } cases[] = {
        {1, false, false}, {2, true, false}, {3, true, true}, {4, false, true}, {5, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CCmdUI ui(c.id);
        RouteUpdate(route, ui);
        EXPECT_EQ(ui.m_enabled, c.enabled);
        EXPECT_EQ(ui.m_checked, c.checked);
        EXPECT_FALSE(ui.m_removed);
    }
    // Asking for a state must not carry out the command, even where a handler was what enabled it.
    EXPECT_TRUE(log.empty());
}

TEST(CommandRouteTest, MenuAndAcceleratorTablesNameKnownCommands) {
    // The menus show an entry's key from its action, where the key works.
    EXPECT_EQ(CommandText(ID_FILE_IMPORT_KAVEL), QStringLiteral("Kavel files"));
    EXPECT_EQ(CommandText(ID_FILE_EXPORT_IMAGES), QStringLiteral("Image files(*.jpg)"));
    EXPECT_EQ(CommandText(ID_TB_SAVE_ALL), QStringLiteral("Save all"));
    EXPECT_EQ(CommandText(0), QString());
    EXPECT_EQ(CommandText(-2), QString());
    EXPECT_EQ(CommandText(99999), QString());
    // Popups open and close in pairs.
    int depth = 0;
    // The depth is tested inside the loop as well as after it: a close followed by an open also
    // sums to 0, but drops to -1 on the way.
    for (const KavelMenuEntry& entry : MainMenuEntries()) {
        if (entry.id == -1) ++depth;
        if (entry.id == -2) --depth;
        ASSERT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
    for (const KavelAccelerator& accelerator : MainAccelerators()) {
        EXPECT_FALSE(accelerator.keys.isEmpty()) << accelerator.id;
    }
}

class FrameCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = MakeFrame(parts);
        frame->show();
        // Focus and shortcuts depend on the window being shown and active, so both are waited for.
        // A failed ASSERT here keeps the test body from running on a frame that cannot receive
        // keys.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }

    FakeNoteWindow* AddNote() {
        auto* note = new FakeNoteWindow;
        // The MDI area takes ownership, so the returned pointer is for looking and a test may
        // delete it early. The window is made active explicitly because commands are routed
        // through the active note.
        frame->GetMdiClient()->addSubWindow(note);
        note->show();
        frame->GetMdiClient()->setActiveSubWindow(note);
        return note;
    }

    // Lets the event queue run empty at least once (a loop that waits for events).
    static void Idle() {
        QEventLoop loop;
        // The 20 ms leave the loop with nothing to do before it quits, which gives the frame its
        // moment to refresh the action states.
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }

    FakeParts parts;
    // Declared after parts, so it is destroyed first, while the fakes' record still exists.
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(FrameCommandTest, MenuOneTwentyEightIsBuiltFromTheCommandActions) {
    QMenuBar* bar = frame->menuBar();
    QStringList titles;
    for (QAction* top : bar->actions()) titles << top->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Tools", "&Help"}));
    QMenu* file = bar->actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    QAction* newMenu = file->actions().at(0);
    ASSERT_NE(newMenu->menu(), nullptr);
    QList<int> newIds;
    for (QAction* a : newMenu->menu()->actions()) newIds << a->data().toInt();
    EXPECT_EQ(newIds, (QList<int>{32799, 32827, 32800, 3454}));
    // The menu shows the very action that GetCommandAction returns, so enabling, checking or
    // connecting it in one place affects the other.
    EXPECT_EQ(frame->GetCommandAction(32799), newMenu->menu()->actions().at(0));

    // Accelerators are the actions' shortcuts.
    EXPECT_EQ(frame->GetCommandAction(ID_FILE_NEW_NOTE)->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_N));
    // The order of the keys matters: the first is the primary shortcut, which is the one Qt shows
    // in a menu.
    EXPECT_EQ(frame->GetCommandAction(ID_EDIT_UNDO)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Z),
                                   QKeySequence(Qt::ALT | Qt::Key_Backspace)}));
    EXPECT_EQ(frame->GetCommandAction(ID_APP_EXIT)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
    // Every toolbar id has its action before any button exists.
    for (int id = ID_TB_NEW; id <= ID_TB_MY_MENU_MORE; ++id) {
        EXPECT_NE(frame->GetCommandAction(id), nullptr) << id;
    }
    EXPECT_EQ(frame->GetCommandAction(0), nullptr);
    EXPECT_EQ(frame->GetCommandAction(-5), nullptr);
    // An unknown id gets an action too, and the same one again.
    QAction* unknown = frame->GetCommandAction(123456);
    // A second action for the same id would split its state and its connections, so the pointer
    // must be the same.
    EXPECT_EQ(frame->GetCommandAction(123456), unknown);
}

TEST_F(FrameCommandTest, ATriggerWalksViewChildFrameInOrder) {
    FakeNoteWindow* note = AddNote();
    note->view->Handle(ID_EDIT_COPY);
    note->Handle(ID_EDIT_COPY);
    note->Handle(ID_FILE_SAVE_NOTE);
    const bool statusShown = frame->statusBar()->isVisible();

    frame->GetCommandAction(ID_EDIT_COPY)->trigger();
    frame->GetCommandAction(ID_FILE_SAVE_NOTE)->trigger();
    // Copy has a handler in both the view and the note window; the view's list holds it and the
    // note's list below does not, so the walk stopped at the view.
    EXPECT_EQ(note->view->ran, (std::vector<int>{ID_EDIT_COPY}));
    EXPECT_EQ(note->ran, (std::vector<int>{ID_FILE_SAVE_NOTE}));
    // The frame's own command: the status bar toggles and the note is told first.
    EXPECT_TRUE(frame->OnCmdMsg(ID_VIEW_STATUS_BAR));
    EXPECT_NE(frame->statusBar()->isVisible(), statusShown);
    EXPECT_GE(note->Count(UM_CLOSE_OBJECT_PANEL), 1);
    EXPECT_GE(note->Count(UM_STOP_RECORDING), 1);
    EXPECT_FALSE(frame->OnCmdMsg(424242));
}

TEST_F(FrameCommandTest, StatesFollowTheRouteWhenTheQueueEmpties) {
    Idle();
    // Nothing carries out Save while no note is open.
    EXPECT_FALSE(frame->GetCommandAction(ID_FILE_SAVE_NOTE)->isEnabled());
    EXPECT_TRUE(frame->GetCommandAction(ID_VIEW_STATUS_BAR)->isEnabled());
    EXPECT_TRUE(frame->GetCommandAction(ID_VIEW_STATUS_BAR)->isChecked());
    // Entries 3424 and 3425 leave every menu.
    EXPECT_FALSE(frame->GetCommandAction(ID_REMOVED_ENTRY_FIRST)->isVisible());
    EXPECT_FALSE(frame->GetCommandAction(ID_REMOVED_ENTRY_SECOND)->isVisible());
    // The look in use carries the radio mark.
    EXPECT_TRUE(frame->GetCommandAction(ID_VIEW_APPLOOK_KAVEL)->isChecked());
    EXPECT_FALSE(frame->GetCommandAction(ID_VIEW_APPLOOK_FIRST)->isChecked());

    FakeNoteWindow* note = AddNote();
    note->Handle(ID_FILE_SAVE_NOTE);
    note->Update(ID_EDIT_UNDO, false);
    note->view->Handle(ID_EDIT_UNDO);  // the child's answer wins over the handler
    Idle();
    EXPECT_TRUE(frame->GetCommandAction(ID_FILE_SAVE_NOTE)->isEnabled());
    EXPECT_FALSE(frame->GetCommandAction(ID_EDIT_UNDO)->isEnabled());

    // The note goes: its command is off again at the next idle moment.
    delete note;
    Idle();
    EXPECT_FALSE(frame->GetCommandAction(ID_FILE_SAVE_NOTE)->isEnabled());
}

TEST_F(FrameCommandTest, EditingKeysBelongToAFocusedEditOutsideNotes) {
    // The library's search box has the focus: Ctrl+C copies its text, the frame's Copy stays.
    ASSERT_NE(parts.libraryBar, nullptr);
    std::vector<int> copies;
    QObject::connect(frame->GetCommandAction(ID_EDIT_COPY), &QAction::triggered,
                     [&] { copies.push_back(1); });
    QLineEdit* search = parts.libraryBar->search;
    // A disabled action's shortcut does not fire, which would leave the list empty for the wrong
    // reason. Hence the action is enabled by hand and checked again just before the key press.
    frame->GetCommandAction(ID_EDIT_COPY)->setEnabled(true);
    search->setText(QStringLiteral("trip notes"));
    search->setFocus();
    search->selectAll();
    ASSERT_TRUE(frame->GetCommandAction(ID_EDIT_COPY)->isEnabled());
    QTest::keyClick(search, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(copies.empty());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("trip notes"));

    // A focused window that takes no keys itself: the editing keys still skip the accelerators.
    parts.libraryBar->tree->setFocus();
    frame->GetCommandAction(ID_EDIT_COPY)->setEnabled(true);
    ASSERT_TRUE(frame->GetCommandAction(ID_EDIT_COPY)->isEnabled());
    QTest::keyClick(parts.libraryBar->tree, Qt::Key_C, Qt::ControlModifier);
    frame->GetCommandAction(ID_EDIT_DELETE)->setEnabled(true);
    ASSERT_TRUE(frame->GetCommandAction(ID_EDIT_DELETE)->isEnabled());
    std::vector<int> deletes;
    QObject::connect(frame->GetCommandAction(ID_EDIT_DELETE), &QAction::triggered,
                     [&] { deletes.push_back(1); });
    QTest::keyClick(parts.libraryBar->tree, Qt::Key_Delete);
    EXPECT_TRUE(copies.empty());
    EXPECT_TRUE(deletes.empty());

    // Other accelerators work from there.
    std::vector<int> news;
    frame->GetCommandAction(ID_FILE_NEW_NOTE)->setEnabled(true);
    QObject::connect(frame->GetCommandAction(ID_FILE_NEW_NOTE), &QAction::triggered,
                     [&] { news.push_back(1); });
    QTest::keyClick(parts.libraryBar->tree, Qt::Key_N, Qt::ControlModifier);
    // The counterpart to the empty lists above: from the same focused tree a shortcut does fire,
    // so Copy and Delete were held back by choice and not by a lost focus.
    EXPECT_EQ(news.size(), 1u);
}

TEST_F(FrameCommandTest, InANoteWindowTheAcceleratorsComeFirst) {
    FakeNoteWindow* note = AddNote();
    note->view->Handle(ID_EDIT_DELETE);
    auto* plain = new QPushButton(note->widget());
    plain->setFocusPolicy(Qt::StrongFocus);
    plain->show();
    // Nothing enables Delete by hand here; the refresh does it because the active note's view has
    // a handler.
    Idle();
    ASSERT_TRUE(frame->GetCommandAction(ID_EDIT_DELETE)->isEnabled());
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_Delete);

    EXPECT_EQ(note->view->ran, (std::vector<int>{ID_EDIT_DELETE}));
}

TEST_F(FrameCommandTest, ToolbarHooksReachOnlyExistingButtonsOfTheDirectIds) {
    ASSERT_NE(parts.toolBar, nullptr);
    // The frame built the My menu row while it made the library bar.
    EXPECT_EQ(parts.toolBar->rows, (std::vector<bool>{false}));
    frame->ShowMyMenuButton(true);
    frame->ShowMyMenuButton(false);
    // Each call adds its argument to the list, after the false recorded while the frame was being
    // built.
    EXPECT_EQ(parts.toolBar->rows, (std::vector<bool>{false, true, false}));

    QPushButton* folder = parts.toolBar->buttons[ID_TB_NEW_FOLDER];
    QPushButton* save = parts.toolBar->buttons[ID_TB_SAVE];
    QPushButton* cut = parts.toolBar->buttons[ID_TB_CUT];
    frame->EnableToolbarButton(false, ID_TB_NEW_FOLDER);
    frame->EnableToolbarButton(false, ID_TB_SAVE);  // not one of the direct ids
    frame->EnableToolbarButton(false, ID_TB_CUT);
    frame->EnableToolbarButton(false, ID_TB_PRINT);  // a direct id without a button
    frame->EnableToolbarButton(false, -1);
    EXPECT_FALSE(folder->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(cut->isEnabled());
    frame->EnableToolbarButton(true, ID_TB_CUT);
    EXPECT_TRUE(cut->isEnabled());
}

TEST_F(FrameCommandTest, LibraryOperationsReachTheLibraryBar) {
    FakeLibraryBar* library = parts.libraryBar;
    ASSERT_NE(library, nullptr);
    EXPECT_FALSE(library->features() & QDockWidget::DockWidgetClosable);
    library->enabled[ID_EDIT_COPY] = 1;
    EXPECT_TRUE(frame->IsLibraryCommandEnabled(ID_EDIT_COPY));
    EXPECT_FALSE(frame->IsLibraryCommandEnabled(ID_EDIT_CUT));
    frame->RunLibraryCommand(ID_FILE_PRINT);
    EXPECT_EQ(library->ran, (std::vector<int>{ID_FILE_PRINT}));
    EXPECT_FALSE(frame->IsLibraryTreeActive());
    library->treeActive = true;
    EXPECT_TRUE(frame->IsLibraryTreeActive());
    // With no library bar these calls give 0 and empty strings, so the values here show that the
    // answers came from the bar.
    EXPECT_EQ(frame->GetLibraryFlag(), 7);
    EXPECT_EQ(frame->GetLibraryFolder(), QStringLiteral("/lib/folder"));
    EXPECT_EQ(frame->GetLibraryItemPath(4), QStringLiteral("/lib/4.kvx"));
    frame->SetLibraryStopFlag(3);
    EXPECT_EQ(frame->GetLibraryStopFlag(), 3);
    EXPECT_EQ(frame->NewFolder(), 0);
    EXPECT_EQ(library->newFolders, 1);
    EXPECT_TRUE(frame->IsLibraryWindowVisible());
    EXPECT_FALSE(frame->IsLibraryFloating());
    // Strictly inside the bar's rectangle is inside; its edges and beyond are outside.
    const QRect r = library->geometry();
    EXPECT_FALSE(frame->IsOutsideLibrary(r.center().x(), r.center().y()));
    EXPECT_TRUE(frame->IsOutsideLibrary(r.left(), r.center().y()));
    // QRect::right() is left + width - 1, so right() + 1 is the true edge. For a bar from 0 with
    // width 200 that is x = 200, and it counts as outside just as the left edge does.
    EXPECT_TRUE(frame->IsOutsideLibrary(r.right() + 1, r.center().y()));
    EXPECT_TRUE(frame->IsOutsideLibrary(r.right() + 50, r.center().y()));
    // The extreme coordinates must be compared without arithmetic that overflows int.
    EXPECT_TRUE(frame->IsOutsideLibrary(INT_MIN, INT_MAX));
    library->answers[1100] = 42;
    EXPECT_EQ(frame->SendToLibraryWindow(1100, intptr_t{0}, intptr_t{0}), 42);
    EXPECT_EQ(SendToLibraryBar(1100, 0, 0), 42);
}

TEST_F(FrameCommandTest, MenuPromptsNeverReachTheStatusBar) {
    frame->GetCommandAction(ID_FILE_OPEN)->setStatusTip(QStringLiteral("Open a note"));
    QStatusTipEvent tip(QStringLiteral("Open a note"));
    QCoreApplication::sendEvent(frame.get(), &tip);
    // A status bar message would also hide the ordinary panes while it shows, which is why pane 0
    // is checked as well.
    EXPECT_EQ(frame->statusBar()->currentMessage(), QString());
    EXPECT_TRUE(frame->GetStatusPane(0)->isVisible());
}

// Uses no fixture, since the fixture's SetUp would build the frame with its parts. The calls
// without an expectation only have to return. The others pin the neutral answer: 0, false, null or
// an empty string for queries, -1 for a message that had no receiver, and outside for a point when
// there is no bar.
TEST(FrameWithoutPartsTest, EveryOperationChecksItsEmptySlot) {
    FakeParts none;
    none.library = none.toolbar = none.tagBars = none.importExport = none.toast = false;
    auto frame = MakeFrame(none);
    frame->ShowMyMenuButton(false);
    frame->EnableToolbarButton(true, ID_TB_CUT);
    frame->CloseStatusBarTools();
    frame->CreateNoteTagInStatusBar();
    frame->RunLibraryCommand(ID_EDIT_COPY);
    frame->SetLibraryStopFlag(1);
    frame->CancelMenuMode();
    frame->FocusPasswordDialog();
    EXPECT_FALSE(frame->IsLibraryTreeActive());
    EXPECT_FALSE(frame->IsLibraryCommandEnabled(ID_EDIT_COPY));
    EXPECT_EQ(frame->GetLibraryFlag(), 0);
    EXPECT_EQ(frame->GetLibraryFolder(), QString());
    EXPECT_EQ(frame->GetLibraryStopFlag(), 0);
    EXPECT_EQ(frame->GetLibraryItemPath(3), QString());
    EXPECT_EQ(frame->SendToLibraryWindow(1100, intptr_t{1}, intptr_t{2}), -1);
    EXPECT_EQ(frame->SendToLibraryWindow(1100u, uintptr_t{1}, intptr_t{2}), -1);
    EXPECT_TRUE(frame->IsOutsideLibrary(10, 10));
    EXPECT_FALSE(frame->IsLibraryFocused(0));
    EXPECT_FALSE(frame->IsLibrarySearchFocused());
    EXPECT_FALSE(frame->IsLibraryFloating());
    EXPECT_FALSE(frame->IsLibraryWindowVisible());
    EXPECT_EQ(frame->GetEditPageHelper(), nullptr);
    EXPECT_FALSE(frame->HasPasswordDialog());
    EXPECT_EQ(frame->SetPasswordDialog(nullptr), 0);
    // The file search, the frame window, the notify setting and the spare value belong to the
    // frame itself and work without the parts.
    EXPECT_NE(frame->GetFileSearch(), nullptr);
    EXPECT_EQ(frame->GetFrameWnd(), frame.get());
    EXPECT_TRUE(frame->IsLibraryNotifyOnSave());
    frame->SetLibraryNotifyOnSave(false);
    EXPECT_FALSE(frame->IsLibraryNotifyOnSave());
    frame->SetSpareValue(-7);
    EXPECT_EQ(frame->GetSpareValue(), -7);
}

}  // namespace
