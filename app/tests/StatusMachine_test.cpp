/*
 * Drives the status bar's logic with numbered notices at three levels: CStatusMachine alone, the
 * phrases of StatusSummaryText, and a CMainFrame over fake parts. A sync notice that arrives while
 * the state is an import step (6) or an export step (8) goes onto a pending list, and a later
 * return to idle (16) replays it, sometimes over several returns. The frame tests see the same
 * rule through the text, the progress bar, the toast and the boxes. They call the timer handlers
 * themselves, so no test waits out the two seconds.
 */
#include "StatusMachine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <climits>
#include <random>

#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "MainFrameFakes.h"
#include "MainFrm.h"
#include "StatusSummary.h"

namespace {

using namespace kavel_frame_fakes;

// An event and its argument.
struct Ev {
    int event;
    // Defaults to 0 so that a row can write {6} for an event whose argument does not matter to it.
    int argument = 0;
};

// Runs each row through a machine and compares where it ends. Holding an event does not make it
// the state: {6}, {2}, {6}, {2} ends in state 0, not 2, because the finish was put on the list.
// The state has then left the import step, so the rows send another {6} or {8} before the next
// sync event that is to be held.
TEST(StatusMachineTest, SequencesEndInTheirStateAndPendingList) {
    const struct {
        const char* name;
        // Sent in this order, and the order decides the replay: 0, 1, 2 held during an import
        // comes back as state 3, while 2, 0, 1 comes back as state 2 and leaves 0 and 1 on the
        // list.
        std::vector<Ev> events;
        // The state after the last event. No row sends 3 as an event; it is what a replay makes of
        // a held connect followed by a finish.
        int state;
        // Compared only when the state is 4, so the other rows just carry 0. A class out of range
        // is expected as 0: {4, INT_MAX} ends in state 4 with class 0.
        int failureClass;
        // What is still held at the end, oldest first. A failure is stored as 100 plus its class,
        // so class 4 reads 104, and an entry already in the list is not added again. The list may
        // be non-empty in idle: with 0 and 2 held, the first return uses up the start, stays at 16
        // and leaves 2.
        std::vector<int> pending;
    } cases[] = {
        {"a sync from idle", {{0}, {1}, {2}}, 2, 0, {}},
        {"a failure from idle", {{4, 3}}, 4, 3, {}},
        {"a sync start during an import is held", {{6, 10}, {0}}, 0, 0, {0}},
        {"sync events between import steps",
         {{6}, {0}, {6}, {1}, {6}, {2}, {6}, {7}},
         7,
         0,
         {0, 1, 2}},
        {"the same event twice is held once", {{6}, {2}, {6}, {2}}, 0, 0, {2}},
        {"a failure is held with its class", {{8}, {4, 4}}, 0, 0, {104}},
        {"start, connect, finish replay as completed",
         {{6}, {0}, {6}, {1}, {6}, {2}, {7}, {16}},
         3,
         0,
         {}},
        {"connect then finish", {{8}, {1}, {8}, {2}, {9}, {16}}, 3, 0, {}},
        {"a start without connect leaves the rest", {{6}, {0}, {6}, {2}, {7}, {16}}, 16, 0, {2}},
        // Idle stays idle: the rest waits for the next return to idle.
        {"idle does not replay", {{6}, {0}, {6}, {2}, {7}, {16}, {16}}, 16, 0, {2}},
        {"the next return does", {{6}, {0}, {6}, {2}, {7}, {16}, {9}, {16}}, 2, 0, {}},
        {"a lone finish", {{6}, {2}, {6}, {0}, {6}, {1}, {7}, {16}}, 2, 0, {0, 1}},
        {"a later failure wins", {{6}, {0}, {6}, {1}, {6}, {4, 1}, {7}, {16}}, 4, 1, {}},
        {"a failure after a finish wins",
         {{6}, {2}, {6}, {0}, {6}, {4, 3}, {6}, {1}, {7}, {16}},
         4,
         3,
         {1}},
        {"an earlier failure goes with the deciding ones",
         {{6}, {0}, {6}, {4, 1}, {6}, {1}, {7}, {16}},
         1,
         0,
         {}},
        {"one held failure", {{6}, {4, 5}, {7}, {16}}, 4, 5, {}},
        {"idle with nothing held", {{16}}, 16, 0, {}},
        {"lock steps", {{13, 40}, {14}}, 14, 0, {}},
        {"unknown events are states without text", {{-1}, {11}, {INT_MAX}}, INT_MAX, 0, {}},
        {"failure classes out of range are unnamed", {{4, INT_MAX}}, 4, 0, {}},
        {"held out-of-range classes too", {{6}, {4, -1}, {7}, {16}}, 4, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each row, so that nothing one row left pending can be replayed in the
        // next.
        CStatusMachine machine;
        for (const Ev& e : c.events) machine.OnEvent(e.event, e.argument);
        EXPECT_EQ(machine.State(), c.state);
        if (c.state == 4) {
            EXPECT_EQ(machine.FailureClass(), c.failureClass);
        }
        EXPECT_EQ(machine.Pending(), c.pending);
    }
}

// Checks the rules that must hold after any event, over a mix much longer than the rows above. The
// fixed seed repeats a failure on the same build; another compiler or standard library may draw
// other numbers, as neither the distributions' method nor the order in which the two arguments are
// evaluated is fixed by the language.
TEST(StatusMachineTest, ThousandsOfEventsInAnyOrderKeepItSound) {
    std::mt19937 random(82);
    // Goes past 0 and 16 at both ends, so that unknown events fall between the known ones.
    std::uniform_int_distribution<int> event(-2, 18);
    // Goes past the failure classes 0 to 9 at both ends.
    std::uniform_int_distribution<int> argument(-3, 11);
    CStatusMachine machine;
    for (int i = 0; i < 10000; ++i) {
        machine.OnEvent(i % 97 == 0 ? INT_MAX : event(random), argument(random));
        // One event adds at most one entry, so after event number i the list holds i + 1 at the
        // most.
        ASSERT_LE(machine.Pending().size(), static_cast<size_t>(i + 1));
        for (int entry : machine.Pending()) {
            // Only the sync events 0, 1 and 2 and failures may be held. A drawn class has to be
            // brought into 0 to 9 before it is stored: class 11 kept as it came would show here as
            // 111, and class -3 as 97.
            ASSERT_TRUE(entry == 0 || entry == 1 || entry == 2 || (entry >= 100 && entry <= 109))
                << entry;
        }
        if (machine.State() == 4) {
            ASSERT_TRUE(machine.FailureClass() >= 0 && machine.FailureClass() <= 9);
        }
    }
    // Returns to idle drain the list.
    for (int i = 0; i < 10001 && machine.State() != 16; ++i) machine.OnEvent(16, 0);
    EXPECT_TRUE(machine.Pending().empty());
}

// Pins how the two counts are worded. Kind 0 prints a zero ("0 notes, 1 folder"), kind 4 leaves a
// zero count out and gives no text when both are zero, and kind 7 ignores m, so 2 and 9 give "2
// notes". The singular is used for exactly 1.
TEST(StatusSummaryTest, KindsGiveTheirPhrases) {
    const struct {
        int kind, n, m;
        const char* text;
        bool valid;
    } cases[] = {
        {0, 1, 3, "1 note, 3 folders", true},
        {0, 0, 1, "0 notes, 1 folder", true},
        {6, 1, 0, "1 page", true},
        {6, 12, 0, "12 pages", true},
        {7, 2, 9, "2 notes", true},
        {4, 0, 0, "", true},
        {4, 0, 1, "1 folder selected", true},
        {4, 1, 1, "1 item and 1 folder selected", true},
        {4, 3, 2, "3 items and 2 folders selected", true},
        {5, 1, 4, "1 item and 4 folders copied", true},
        {8, 1, 0, "1 item has been moved", true},
        {8, 5, 0, "5 items have been moved", true},
        {9, 2, 1, "Failed to copy 2 items and 1 folder.", true},
        {10, 0, 7, "Failed to move 7 folders", true},
        {4, -5, -1, "", true},  // negative counts read as none
        {1, 1, 1, "", false},
        {2, 0, 0, "", false},
        {3, 0, 0, "", false},
        {11, 1, 1, "", false},
        {-1, 1, 1, "", false},
        {INT_MAX, 1, 1, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Starts as the opposite of the expected answer, so a call that never writes the flag
        // fails the row. The flag is what tells an unknown kind from a known one with nothing to
        // say, as both give an empty text.
        bool valid = !c.valid;
        EXPECT_EQ(StatusSummaryText(c.kind, c.n, c.m, &valid), QString::fromUtf8(c.text));
        EXPECT_EQ(valid, c.valid);
    }
}

class FrameStatusTest : public ::testing::Test {
protected:
    // The wait runs the event loop until the window is on screen, so that the tests look at a
    // frame that has been shown and laid out.
    void SetUp() override {
        InitDialogGlobals();
        frame = MakeFrame(parts);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    // A notice box stays up after the notice that opened it, so one left behind would be counted
    // by Boxes() in the next test.
    void TearDown() override { DeleteNoticeBoxes(); }

    // Sent, not posted: the frame has handled the notice when this returns, and the text can be
    // compared on the next line.
    void Notice(int event, int argument = 0) {
        SendKavelMessage(frame.get(), UM_SYNC_NOTICE, event, argument);
    }
    // The two-second timer's tick: it posts the return to idle, which then runs.
    void IdleTick() {
        // A failed ASSERT leaves only this helper; the calling test goes on. The check also proves
        // that the state before the tick had started the timer, which the progress steps of an
        // import do not need to do.
        QTimer* timer = frame->GetTimer(CMainFrame::kStatusIdleTimer);
        ASSERT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), 2000);
        frame->OnTimer(CMainFrame::kStatusIdleTimer);
        // The handler has to stop the timer itself. Left running, it would ask for idle again
        // every two seconds.
        EXPECT_FALSE(timer->isActive());
        QCoreApplication::processEvents();
    }
    QString Text() const { return frame->GetStatusPaneText(0); }
    static QList<COneButtonDialog*> Boxes() { return VisibleNoticeBoxes(); }

    // Declared before the frame: members are destroyed in reverse order, so the frame goes while
    // its parts still exist.
    FakeParts parts;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(FrameStatusTest, ASyncEndingDuringAFiveFileImportShowsAfterImported) {
    // The frame takes the two numbers of "Importing(2/5)" from these counts. The notice's own
    // argument, 40 here, only moves the progress bar.
    parts.counts->total = 5;
    parts.counts->current = 2;
    Notice(6, 40);
    EXPECT_EQ(Text(), QStringLiteral("Importing(2/5)"));
    EXPECT_TRUE(frame->IsStatusProgressEnabled());
    EXPECT_EQ(frame->GetStatusProgressBar()->value(), 40);
    for (int e : {0, 1, 2}) {
        Notice(e);
        EXPECT_EQ(Text(), QStringLiteral("Importing(2/5)")) << e;  // the import text stays
        // Puts the frame back into an import step, as holding the sync event took the state out of
        // it. Without this the next sync event would not be held.
        Notice(6, 60);
    }
    parts.counts->imported = 5;
    Notice(7);
    EXPECT_EQ(Text(), QStringLiteral("5 items imported."));
    EXPECT_FALSE(frame->IsStatusProgressEnabled());
    IdleTick();
    // The list held 0, 1 and 2, which one return to idle turns into the single state 3. That state
    // starts the timer once more, and the next tick finds nothing held and ends in 16.
    EXPECT_EQ(frame->GetStatusState(), 3);
    EXPECT_EQ(Text(), QStringLiteral("Synchronisation completed"));
    EXPECT_EQ(parts.syncToast->shown, 0);  // a replayed sync has no toast
    IdleTick();
    EXPECT_EQ(frame->GetStatusState(), 16);
    EXPECT_EQ(Text(), QString());
    EXPECT_FALSE(frame->GetTimer(CMainFrame::kStatusIdleTimer)->isActive());
}

TEST_F(FrameStatusTest, AnExportReplaysItsSyncAsCompletedWithoutToast) {
    // The sync events are placed between export steps for the same reason as in the import test:
    // an event is held only if it arrives during a step.
    for (Ev e : std::vector<Ev>{{8, 10}, {0}, {8, 20}, {1}, {8, 30}, {2}, {9}})
        Notice(e.event, e.argument);
    EXPECT_EQ(Text(), QStringLiteral("Exported"));
    IdleTick();
    EXPECT_EQ(frame->GetStatusState(), 3);
    EXPECT_EQ(Text(), QStringLiteral("Synchronisation completed"));
    EXPECT_EQ(parts.syncToast->shown, 0);
    // A sync finishing from idle shows the toast.
    IdleTick();
    // The frame is idle again, so this finish is taken at once as state 2. The toast belongs to
    // that direct finish, not to the replayed state 3.
    Notice(2);
    EXPECT_EQ(parts.syncToast->shown, 1);  // SyncNotification is on by default
}

TEST_F(FrameStatusTest, AMonthlyLimitDuringAnImportShowsItsBoxAfterwards) {
    Notice(6, 5);
    // Held as 104. Neither this notice nor the end of the import may open the box; it comes with
    // the text when the tick replays the failure.
    Notice(4, 4);
    EXPECT_TRUE(Boxes().isEmpty());
    Notice(7);
    EXPECT_TRUE(Boxes().isEmpty());
    IdleTick();
    EXPECT_EQ(frame->GetStatusState(), 4);
    EXPECT_EQ(Text(), QStringLiteral("Synchronisation failed"));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->windowTitle(), QStringLiteral("Network Error"));
    EXPECT_EQ(boxes[0]->GetMessageLabel()->text(),
              QStringLiteral("This account has reached the monthly usage limit."));
    EXPECT_EQ(boxes[0]->GetButton()->text(), QStringLiteral("Close"));
}

// Sends each class to an idle frame, where the failure shows at once. The text is the same for all
// of them and only the box differs; class 0 and classes out of range get none. Class 4 is covered
// by the test above.
TEST_F(FrameStatusTest, FailureClassesChooseTheirBox) {
    const struct {
        int failureClass;
        const char* message;
        const char* title = "Network Error";
    } cases[] = {{0, nullptr},
                 {1, "No network connection. Connect to network and try again."},
                 {2, nullptr},
                 {3, "No network connection. Connect to network and try again."},
                 {5, "This account has reached the monthly usage limit."},
                 // A server that failed the run with the network up.
                 {6, "The connection to the sync server broke off during the sync.", "Sync"},
                 {7, "The sync server did not answer in time.", "Sync"},
                 {8, "The sync server reported an error.", "Sync"},
                 {9, "The sync server sent an answer that could not be read.", "Sync"},
                 {10, nullptr},
                 {-1, nullptr},
                 {INT_MAX, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failureClass);
        Notice(4, c.failureClass);
        EXPECT_EQ(Text(), QStringLiteral("Synchronisation failed"));
        const auto boxes = Boxes();
        // A null message marks a class that opens no box.
        if (c.message == nullptr) {
            EXPECT_TRUE(boxes.isEmpty());
        } else {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0]->GetMessageLabel()->text(), QString::fromUtf8(c.message));
            EXPECT_EQ(boxes[0]->windowTitle(), QString::fromUtf8(c.title));
            // The box has to be gone before the next row, since Boxes() counts whatever is
            // visible: a row that expects none would find this one.
            boxes[0]->GetButton()->click();
            QCoreApplication::processEvents();
        }
        // Back to idle, so that the next failure does not start from the state this one left.
        IdleTick();
        EXPECT_EQ(frame->GetStatusState(), 16);
    }
}

// Both messages are queued before either runs. The box must not block the queue: the frame ends in
// state 2 with the first failure's box still up.
TEST_F(FrameStatusTest, AnEventPostedWhileAFailureBoxIsUpRunsAfterTheFirstWhole) {
    PostKavelMessage(frame.get(), UM_SYNC_NOTICE, 4, 1);
    PostKavelMessage(frame.get(), UM_SYNC_NOTICE, 2, 0);
    // Whatever the first handler shows, the second comes after it ends.
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->GetStatusState(), 2);
    EXPECT_EQ(Text(), QStringLiteral("Synchronisation completed"));
    EXPECT_EQ(Boxes().size(), 1);
    // A burst of failures keeps one box.
    for (int i = 0; i < 5; ++i) PostKavelMessage(frame.get(), UM_SYNC_NOTICE, 4, 3);
    QCoreApplication::processEvents();
    // The box of the first failure is still there, so six failures in all have led to one box.
    EXPECT_EQ(Boxes().size(), 1);
}

// A return to idle normally empties the text, as "done" shows at the end. The search count is the
// exception and stays through idle and through event 5.
TEST_F(FrameStatusTest, TheSearchCountSurvivesTheReturnToIdle) {
    frame->SetStatusText(QStringLiteral("12 items searched."), 0);
    EXPECT_EQ(Text(), QStringLiteral("12 items searched."));
    Notice(16);
    EXPECT_EQ(Text(), QStringLiteral("12 items searched."));
    Notice(5);
    EXPECT_EQ(Text(), QStringLiteral("12 items searched."));
    // Event 5 took the frame out of idle, where a text that is set would be ignored, so idle comes
    // first.
    Notice(16);
    frame->SetStatusText(QStringLiteral("done"), 0);
    Notice(16);
    EXPECT_EQ(Text(), QString());
}

// Outside idle both SetStatusText and ShowStatusSummary are dropped without a trace; in idle they
// show.
TEST_F(FrameStatusTest, StatusTextWaitsForIdleAndSummariesGoThroughIt) {
    Notice(0);
    frame->SetStatusText(QStringLiteral("ignored"), 0);
    EXPECT_EQ(Text(), QString());
    frame->ShowStatusSummary(QString(), 1, 3, 0);
    EXPECT_EQ(Text(), QString());
    Notice(5);
    Notice(16);
    ASSERT_EQ(frame->GetStatusState(), 16);

    CStatusSummaryRecord record{1, 3, 0, QString()};
    // The message carries the record's address, not a copy. That works for a local because the
    // send returns only after the handler has run; a posted message would reach it too late. The
    // answer is 1 for a record that was shown and 0 for a null address.
    EXPECT_EQ(
        SendKavelMessage(frame.get(), UM_STATUS_SUMMARY, reinterpret_cast<intptr_t>(&record), 0),
        1);
    EXPECT_EQ(Text(), QStringLiteral("1 note, 3 folders"));
    EXPECT_EQ(frame->GetStatusPane(0)->width(),
              QFontMetrics(frame->statusBar()->font()).horizontalAdvance(Text()));
    EXPECT_EQ(SendKavelMessage(frame.get(), UM_STATUS_SUMMARY, 0, 0), 0);
    // Kind 4 with no counts is valid and has an empty phrase, so it clears the text without a box.
    // Kind 2 below is unknown and opens one.
    frame->ShowStatusSummary(QString(), 0, 0, 4);
    EXPECT_EQ(Text(), QString());
    frame->ShowStatusSummary(QStringLiteral("kept"), 1, 1, 2);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->GetMessageLabel()->text(), QStringLiteral("An invalid value was passed."));
}

TEST_F(FrameStatusTest, OpenSaveAndSearchShowTheirProgress) {
    // In the open and save messages the first argument is the step (1 begins, 2 moves the bar, 3
    // ends) and the second is the bar's value.
    SendKavelMessage(frame.get(), UM_OPEN_PROGRESS, 1, 0);
    EXPECT_EQ(Text(), QStringLiteral("Opening"));
    EXPECT_EQ(frame->GetStatusPane(1)->width(), 120);
    SendKavelMessage(frame.get(), UM_OPEN_PROGRESS, 2, 55);
    EXPECT_EQ(frame->GetStatusProgressBar()->value(), 55);
    SendKavelMessage(frame.get(), UM_OPEN_PROGRESS, 3, 0);
    EXPECT_EQ(Text(), QStringLiteral("Opened"));
    EXPECT_FALSE(frame->IsStatusProgressEnabled());
    QTimer* opened = frame->GetTimer(CMainFrame::kOpenedTimer);
    ASSERT_TRUE(opened->isActive());
    EXPECT_EQ(opened->interval(), 2000);
    frame->OnTimer(CMainFrame::kOpenedTimer);
    EXPECT_EQ(Text(), QString());

    SendKavelMessage(frame.get(), UM_SAVE_PROGRESS, 1, 0);
    EXPECT_EQ(Text(), QStringLiteral("Saving"));
    SendKavelMessage(frame.get(), UM_SAVE_PROGRESS, 2, INT_MAX);
    // A value beyond the bar's range ends at its maximum: INT_MAX shows as 100.
    EXPECT_EQ(frame->GetStatusProgressBar()->value(), 100);
    SendKavelMessage(frame.get(), UM_SAVE_PROGRESS, 3, 0);
    EXPECT_EQ(Text(), QStringLiteral("Saved"));
    EXPECT_EQ(frame->GetTimer(CMainFrame::kSavedTimer)->interval(), 1000);
    SendKavelMessage(frame.get(), UM_SAVE_PROGRESS, 99, -5);  // unknown steps change nothing
    EXPECT_EQ(Text(), QStringLiteral("Saved"));

    // A search names its step in the second argument: 1 begins and 2 ends. The end has to stop the
    // repeating timer and give both panes their normal widths back, 330 and 210, after the
    // progress display had narrowed the second to 120 for opening.
    SendKavelMessage(frame.get(), UM_SEARCH_PROGRESS, 0, 1);
    EXPECT_EQ(Text(), QStringLiteral("Searching..."));
    QTimer* search = frame->GetTimer(CMainFrame::kSearchProgressTimer);
    ASSERT_TRUE(search->isActive());
    EXPECT_EQ(search->interval(), 200);
    SendKavelMessage(frame.get(), UM_SEARCH_PROGRESS, 0, 2);
    EXPECT_FALSE(search->isActive());
    EXPECT_EQ(Text(), QString());
    EXPECT_EQ(frame->GetStatusPane(0)->width(), 330);
    EXPECT_EQ(frame->GetStatusPane(1)->width(), 210);
    EXPECT_FALSE(frame->IsStatusProgressEnabled());
}

TEST_F(FrameStatusTest, LockAndUnlockShowTheirProgressAndFinish) {
    Notice(13, 30);
    EXPECT_EQ(Text(), QStringLiteral("Locking note..."));
    EXPECT_EQ(frame->GetStatusProgressBar()->value(), 30);
    Notice(14);
    EXPECT_EQ(Text(), QStringLiteral("Locked"));
    EXPECT_FALSE(frame->IsStatusProgressEnabled());
    // Works only if "Locked" has started the idle timer, as IdleTick checks it first.
    IdleTick();
    Notice(10, 70);
    EXPECT_EQ(Text(), QStringLiteral("Unlocking note..."));
    Notice(11);
    EXPECT_EQ(Text(), QStringLiteral("Unlocked"));
    IdleTick();
    EXPECT_EQ(Text(), QString());
}

TEST_F(FrameStatusTest, TenThousandEventsAtOnceLeaveAWorkingBar) {
    std::mt19937 random(1111);
    std::uniform_int_distribution<int> event(-1, 17);
    std::uniform_int_distribution<int> argument(-2, 120);
    for (int i = 0; i < 10000; ++i) {
        // Ten events are INT_MAX and thirteen arguments INT_MIN, the first message having both.
        // All of them wait in the queue until the single processEvents below.
        PostKavelMessage(frame.get(), UM_SYNC_NOTICE, i % 1000 == 0 ? INT_MAX : event(random),
                         i % 777 == 0 ? INT_MIN : argument(random));
    }
    QCoreApplication::processEvents();
    EXPECT_LE(Boxes().size(), 1);
    // One return may only replay something held, so several can be needed. The limit is twice the
    // number of events sent, so a frame that never settles fails the test and does not hang it.
    for (int i = 0; i < 20000 && frame->GetStatusState() != 16; ++i) Notice(16);
    EXPECT_EQ(frame->GetStatusState(), 16);
    // Idle has to be real, not just reported: only then is a new text accepted.
    frame->SetStatusText(QStringLiteral("after"), 0);
    EXPECT_EQ(Text(), QStringLiteral("after"));
}

}  // namespace
