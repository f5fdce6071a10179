// The note window's sketch-recording bar over a real note: recording pen strokes on the page,
// replaying them on the canvas's worker, deleting the recording, the blink and the dragging.

#include "Note/NoteRecordSketchBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointF>
#include <QTest>
#include <vector>

#include "Common/KavelDialog.h"
#include "Common/SelectButton.h"
#include "EditorTestRig.h"
#include "NoteHelper/NoteHelper.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"

namespace {

using RecordBar = CNoteRecordSketchBar;

// Every program message any object receives, in order.
class RecordBarMessages : public QObject {
public:
    // The receiver is kept for comparing addresses and is not dereferenced here, so an entry may
    // outlive the object it names.
    struct Entry {
        QObject* receiver;
        int message;
        intptr_t wParam;
    };
    // A filter on the application sees an event before its receiver does, whichever object that
    // is. Logging begins with construction, so a test makes the log just before the step it
    // checks.
    RecordBarMessages() { qApp->installEventFilter(this); }
    ~RecordBarMessages() override { qApp->removeEventFilter(this); }
    // The outer loop runs over the entries, so the result follows the order of arrival, not the
    // order of the ids asked for, and a repeated message appears repeatedly. Asked for {1352,
    // 1349} after 1349 and then 1352 arrived, it gives {1349, 1352}.
    std::vector<int> IdsTo(const QObject* receiver, const std::vector<int>& among) const {
        std::vector<int> out;
        for (const Entry& e : entries) {
            if (e.receiver != receiver) continue;
            for (int id : among) {
                if (e.message == id) out.push_back(id);
            }
        }
        return out;
    }
    // The receiver is not looked at: a message sent to two objects adds its parameter twice.
    std::vector<intptr_t> ParamsOf(int message) const {
        std::vector<intptr_t> out;
        for (const Entry& e : entries) {
            if (e.message == message) out.push_back(e.wParam);
        }
        return out;
    }
    std::vector<Entry> entries;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type has to be tested before the cast, since the filter also sees paint, timer and
        // mouse events, which are not message events.
        if (event->type() == CKavelMessageEvent::EventType()) {
            const auto& m = static_cast<CKavelMessageEvent&>(*event);
            entries.push_back({watched, m.message, m.wParam});
        }
        // False lets the event go on to its receiver; true would swallow it and change the
        // behaviour under test.
        return false;
    }
};

// A two-page note with the bar shown. The bar's questions are answered at once from answer_ and
// kept in questions_, so a test never waits in a dialog.
class RecordSketchBarTest : public editor_test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        view_ = Open("record.kvx", 2);
        // A fatal failure here skips the test body but not TearDown, which is why TearDown tests
        // note_ before using it.
        ASSERT_NE(view_, nullptr);
        note_ = view_->GetNoteHelper();
        ASSERT_NE(note_, nullptr);
        bar_ = child_->findChild<RecordBar*>();
        ASSERT_NE(bar_, nullptr);
        // The runner reads answer_ when it is called, so a test can change the answer between two
        // clicks. The cast is unchecked: it holds as long as the dialog the bar runs is a
        // CYesNoDialog.
        bar_->SetModalRunner([this](QDialog& dialog) {
            auto& box = static_cast<CYesNoDialog&>(dialog);
            questions_.push_back(box.m_strMessage);
            return answer_;
        });
        bar_->show();
    }
    void TearDown() override {
        // A test that fails halfway may leave a replay running or paused. It is stopped while the
        // note is still open, before the base class tears the editor down.
        if (note_ != nullptr && note_->getReplayState() != 0) note_->stopReplay();
        EditorTest::TearDown();
    }
    QWidget* Canvas() const { return note_->getView(); }
    // Records strokes on the current page with the bar.
    void RecordStrokes(int count, int moves = 20) {
        // The argument is the state to leave: 0 starts a recording and 1 ends it.
        bar_->ToggleRecord(0);
        // A failed assertion returns from this helper alone; the calling test goes on and fails at
        // its own checks.
        ASSERT_TRUE(bar_->IsRecording());
        for (int i = 0; i < count; ++i)
            PenStroke(Canvas(), QPointF(100, 100 + 40 * i), QPointF(300, 120 + 40 * i), moves);
        bar_->ToggleRecord(1);
    }
    // Asks the page itself rather than the bar, so that a test can compare what the bar shows with
    // what the note holds.
    bool PageHasRecording() const {
        Orvi::PageDoc* page = note_->getCurrentPageDoc();
        return page != nullptr && page->HasRecordedObject();
    }
    CSelectButton* Button(int id) const { return bar_->GetButton(id); }

    CNoteEditView* view_ = nullptr;
    ControlCore::NoteHelper* note_ = nullptr;
    // Becomes null by itself when the bar is destroyed.
    QPointer<RecordBar> bar_;
    std::vector<QString> questions_;
    int answer_ = IDOK;
};

TEST_F(RecordSketchBarTest, TheFiveButtonStatesAndTheirToolTips) {
    struct Case {
        int state;
        bool record;
        bool play;
        bool remove;
        const char* playTip;
        bool playMode;
    };
    bar_->SetButtonsEnabled(1);
    const Case cases[] = {
        {RecordBar::kReplayRunning, false, true, false, "Stop", false},
        {RecordBar::kReplayStopped, true, true, true, "Play", true},
        {RecordBar::kRecording, true, false, false, "Play", true},
        {RecordBar::kRecordingStopped, true, true, true, "Play", true},
        {RecordBar::kRecordingDeleted, true, false, false, "Play", true},
    };
    // The states are set one after another on the same bar, so each row also checks the change
    // from the row before: after kReplayRunning, kReplayStopped has to turn the record and delete
    // buttons on again.
    for (const Case& c : cases) {
        bar_->SetButtonState(c.state);
        EXPECT_EQ(Button(RecordBar::IDC_RECORD)->isEnabled(), c.record) << c.state;
        EXPECT_EQ(Button(RecordBar::IDC_PLAY)->isEnabled(), c.play) << c.state;
        EXPECT_EQ(Button(RecordBar::IDC_DELETE)->isEnabled(), c.remove) << c.state;
        EXPECT_EQ(Button(RecordBar::IDC_PLAY)->toolTip(), QLatin1String(c.playTip)) << c.state;
        EXPECT_EQ(bar_->IsPlayMode(), c.playMode) << c.state;
    }
    EXPECT_EQ(Button(RecordBar::IDC_RECORD)->toolTip(), QStringLiteral("Record"));
    EXPECT_EQ(Button(RecordBar::IDC_DELETE)->toolTip(), QStringLiteral("Delete"));
    EXPECT_EQ(Button(RecordBar::IDC_CLOSE)->toolTip(), QStringLiteral("Close"));
    EXPECT_EQ(bar_->size(), QSize(99, 56));
}

TEST_F(RecordSketchBarTest, RecordingEnablesPlayAndDeleteOnlyWhenThePageHoldsStrokes) {
    ASSERT_FALSE(Button(RecordBar::IDC_PLAY)->isEnabled());
    // Started and stopped without a stroke: nothing to play.
    bar_->ToggleRecord(0);
    EXPECT_TRUE(bar_->IsRecording());
    EXPECT_TRUE(bar_->IsBlinking());
    bar_->ToggleRecord(1);
    EXPECT_FALSE(bar_->IsBlinking());
    EXPECT_FALSE(Button(RecordBar::IDC_PLAY)->isEnabled());
    EXPECT_FALSE(bar_->HasRecording());

    RecordStrokes(3);
    EXPECT_TRUE(PageHasRecording());
    EXPECT_TRUE(bar_->HasRecording());
    EXPECT_TRUE(Button(RecordBar::IDC_PLAY)->isEnabled());
    EXPECT_TRUE(Button(RecordBar::IDC_DELETE)->isEnabled());
}

TEST_F(RecordSketchBarTest, TheRecordButtonAlternatesEachStepAndShowsHoverWhenPointedAt) {
    bar_->ToggleRecord(0);
    CSelectButton* record = Button(RecordBar::IDC_RECORD);
    ASSERT_EQ(record->DrawState(), CSelectButton::kNormal);
    std::vector<int> looks;
    // The steps are made by direct calls, without waiting for the blink. From the normal look the
    // first step presses the button, so four steps end at normal again.
    for (int i = 0; i < 4; ++i) {
        bar_->UpdateRecordBtn();
        looks.push_back(record->DrawState());
    }
    EXPECT_EQ(looks, (std::vector<int>{CSelectButton::kPressed, CSelectButton::kNormal,
                                       CSelectButton::kPressed, CSelectButton::kNormal}));
    // Under the pointer the look stays at hover in both steps instead of alternating.
    record->m_bHover = 1;
    for (int i = 0; i < 2; ++i) {
        bar_->UpdateRecordBtn();
        EXPECT_EQ(record->DrawState(), CSelectButton::kHover);
    }
    // Taken back before the recording ends, so that the normal look can be expected below.
    record->m_bHover = 0;
    bar_->ToggleRecord(1);
    EXPECT_EQ(record->DrawState(), CSelectButton::kNormal);
}

TEST_F(RecordSketchBarTest, PlayFitsThePageHidesTheTagStripAndStopRestores) {
    // Long strokes replayed at the slowest speed: the replay is still on its way when it is
    // paused.
    RecordStrokes(2, 1500);
    Canvas()->setFocus();
    note_->getView()->SetReplaySpeed(0);
    // Made after the strokes were recorded, so it holds just what playing and stopping send.
    RecordBarMessages log;
    bar_->OnPlay();
    // With the replay held here, the checks below cannot race with its end.
    note_->getView()->PauseReplay();
    EXPECT_TRUE(bar_->IsReplaying());
    EXPECT_FALSE(Button(RecordBar::IDC_RECORD)->isEnabled());
    EXPECT_FALSE(Button(RecordBar::IDC_DELETE)->isEnabled());
    EXPECT_EQ(Button(RecordBar::IDC_PLAY)->toolTip(), QStringLiteral("Stop"));
    // The whole list is compared: a missing, repeated or reordered message fails.
    EXPECT_EQ(log.IdsTo(view_, {1352, 1349, 1410}), (std::vector<int>{1352, 1349, 1410}));
    EXPECT_EQ(log.ParamsOf(1402), (std::vector<intptr_t>{0}));

    // Read before the next OnPlay, which ends the replay. The closing 1402 with parameter 1 is
    // expected only if there was still a replay to stop.
    const bool stillReplaying = note_->getReplayState() != 0;
    // The same button while replaying: the second call stops instead of starting again.
    bar_->OnPlay();
    EXPECT_EQ(note_->getReplayState(), 0);
    EXPECT_FALSE(bar_->IsReplaying());
    EXPECT_TRUE(Button(RecordBar::IDC_RECORD)->isEnabled());
    EXPECT_TRUE(Button(RecordBar::IDC_DELETE)->isEnabled());
    EXPECT_EQ(Button(RecordBar::IDC_PLAY)->toolTip(), QStringLiteral("Play"));
    if (stillReplaying) {
        EXPECT_EQ(log.ParamsOf(1402), (std::vector<intptr_t>{0, 1}));
    }
}

TEST_F(RecordSketchBarTest, DeleteAsksAndOnlyYesEmptiesTheRecording) {
    RecordStrokes(1);
    ASSERT_TRUE(PageHasRecording());
    // Set before the click, because the question is asked and answered inside the click handler.
    answer_ = IDCANCEL;
    bar_->OnBnClickedButtonTrashcan();
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], QStringLiteral("This sketch recording will be deleted."));
    EXPECT_TRUE(PageHasRecording());
    EXPECT_TRUE(Button(RecordBar::IDC_PLAY)->isEnabled());

    answer_ = IDOK;
    bar_->OnBnClickedButtonTrashcan();
    EXPECT_EQ(questions_.size(), 2u);
    EXPECT_FALSE(PageHasRecording());
    EXPECT_FALSE(Button(RecordBar::IDC_PLAY)->isEnabled());
    EXPECT_FALSE(Button(RecordBar::IDC_DELETE)->isEnabled());
    EXPECT_FALSE(bar_->HasRecording());

    // Refused without asking while recording.
    bar_->ToggleRecord(0);
    bar_->OnBnClickedButtonTrashcan();
    // Still the two questions from above, so the click during the recording asked nothing.
    EXPECT_EQ(questions_.size(), 2u);
    bar_->ToggleRecord(1);
}

TEST_F(RecordSketchBarTest, EscapeHidesWithoutStoppingAndCloseStops) {
    bar_->ToggleRecord(0);
    bar_->setFocus();
    QTest::keyClick(bar_.data(), Qt::Key_Escape);
    EXPECT_FALSE(bar_->isVisible());
    // The bar and the note each keep a recording state; both are checked, since one could end
    // without the other.
    EXPECT_TRUE(bar_->IsRecording());
    EXPECT_TRUE(note_->isRecording());

    // Shown again first: Escape has hidden the bar, and the check after OnClose would otherwise
    // prove nothing.
    bar_->show();
    bar_->OnClose();
    EXPECT_FALSE(bar_->isVisible());
    EXPECT_FALSE(bar_->IsRecording());
    EXPECT_FALSE(bar_->IsBlinking());
    EXPECT_FALSE(note_->isRecording());
}

TEST_F(RecordSketchBarTest, TheNoteWindowShowsTheBarWithThePagesRecording) {
    // Hidden first, so that its being visible below is the work of the message.
    bar_->hide();
    // 1389 with a recording on the page: shown, play and delete on.
    EXPECT_EQ(SendKavelMessage(child_.data(), 1389, 1, 0), 1);
    EXPECT_TRUE(bar_->isVisible());
    EXPECT_TRUE(Button(RecordBar::IDC_PLAY)->isEnabled());
    EXPECT_TRUE(Button(RecordBar::IDC_DELETE)->isEnabled());
    // Without one: the buttons go off.
    EXPECT_EQ(SendKavelMessage(child_.data(), 1389, 0, 1), 1);
    EXPECT_FALSE(Button(RecordBar::IDC_PLAY)->isEnabled());
    EXPECT_FALSE(Button(RecordBar::IDC_DELETE)->isEnabled());
}

TEST_F(RecordSketchBarTest, TheNoteWindowStopsTheRecording) {
    bar_->ToggleRecord(0);
    ASSERT_TRUE(bar_->IsRecording());
    EXPECT_EQ(SendKavelMessage(child_.data(), 1386, 0, 0), 1);
    EXPECT_FALSE(bar_->IsRecording());
    EXPECT_FALSE(note_->isRecording());
}

TEST_F(RecordSketchBarTest, DraggingTheTitleStripKeepsTheBarInsideTheEditor) {
    QRect editor;
    // The window writes the rectangle through the address in the parameter before the call
    // returns, so a local variable will do.
    SendKavelMessage(child_.data(), RecordBar::UM_EDITOR_RECT, reinterpret_cast<intptr_t>(&editor),
                     0);
    ASSERT_TRUE(editor.isValid());
    // The rectangle comes in screen coordinates while the bar's position is relative to the note
    // window, so its corner is mapped; the size stays as it is.
    const QRect inside(child_->mapFromGlobal(editor.topLeft()), editor.size());
    ASSERT_TRUE(inside.contains(bar_->geometry())) << inside.x() << "," << inside.y();

    const QPoint start = bar_->pos();
    QTest::mousePress(bar_.data(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    // The move is built by hand with the left button held, as in a drag. It lies far beyond the
    // top left corner, so the bar has to stop at the editor's edge.
    QMouseEvent far(QEvent::MouseMove, QPointF(-5000, -5000),
                    bar_->mapToGlobal(QPointF(-5000, -5000)), Qt::NoButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(bar_.data(), &far);
    EXPECT_EQ(bar_->pos(), inside.topLeft());
    QMouseEvent farther(QEvent::MouseMove, QPointF(9000, 9000),
                        bar_->mapToGlobal(QPointF(9000, 9000)), Qt::NoButton, Qt::LeftButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(bar_.data(), &farther);
    // Computed from left plus width because QRect::right() is one less than that. In an editor 800
    // wide starting at 0, the 99 wide bar stops at x = 701.
    EXPECT_EQ(bar_->pos(), QPoint(inside.left() + inside.width() - bar_->width(),
                                  inside.top() + inside.height() - bar_->height()));
    // Ends the first drag, so that the move below does not belong to it.
    QTest::mouseRelease(bar_.data(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));

    // During a replay the strip does not drag.
    bar_->move(start);
    // The test starts no replay: the state given to the bar is enough to block the drag.
    bar_->SetReplayState(1);
    QTest::mousePress(bar_.data(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    QCoreApplication::sendEvent(bar_.data(), &far);
    EXPECT_EQ(bar_->pos(), start);
    QTest::mouseRelease(bar_.data(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    bar_->SetReplayState(0);
}

}  // namespace
