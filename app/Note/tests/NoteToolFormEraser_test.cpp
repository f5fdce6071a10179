// The eraser form over a real note: the "Erase line by line" box and the replay, the key rule and
// the size range, sizes and types read from the canvas, Clear all and its messages, and the
// replay-state message.

#include "Note/NoteToolFormEraser.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "CanvasHelper/CanvasHelper.h"
#include "Common/SelectButton.h"
#include "NoteHelper/NoteHelper.h"
#include "Searcher/Searcher.h"
#include "SliderDrag.h"
#include "ToolPaneTestRig.h"
#include "orvi/OrviView.h"

namespace {

using editor_test::StartPausedReplay;
using tool_pane_test::MessageLog;
using tool_pane_test::ToolPaneTest;

// Takes at most n ids. The min keeps the end iterator inside a shorter list: {1294, 1389} with n =
// 3 gives both ids, and the comparison in the test then fails on the missing one instead of
// reading past the end.
std::vector<int> FirstOf(const std::vector<int>& ids, size_t n) {
    return std::vector<int>(ids.begin(), ids.begin() + std::min(ids.size(), n));
}

// The current page's object count each time the window receives the message.
class PageAtMessage : public QObject {
public:
    PageAtMessage(QObject* window, ControlCore::NoteHelper* note, int message)
        : m_window(window), m_note(note), m_message(message) {
        // A filter on the application object sees an event before the receiving window does, so
        // the count taken here is the page as it stood before the window handled the message.
        qApp->installEventFilter(this);
    }
    ~PageAtMessage() override { qApp->removeEventFilter(this); }
    std::vector<int> objects;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event type is tested before the cast, since other events have no message field to
        // read. The window test leaves out the same message sent elsewhere.
        if (watched == m_window && event->type() == CKavelMessageEvent::EventType() &&
            static_cast<CKavelMessageEvent&>(*event).message == m_message) {
            objects.push_back(m_note->getCurrentPageDoc()->GetObjectCount(true));
        }
        // False lets the event go on to its receiver; true would swallow it and change the
        // behaviour being watched.
        return false;
    }

private:
    QObject* m_window;
    ControlCore::NoteHelper* m_note;
    int m_message;
};

// Opens a note with the eraser form in front and reads that form through the tool dialog. The
// tests set the canvas behind the form's back, have the form reload, and compare the controls with
// the canvas.
class EraserFormTest : public ToolPaneTest {
protected:
    // A one-page note open, shown, in eraser mode; its note.
    ControlCore::NoteHelper* OpenInEraserMode(const std::string& name, int strokes = 0) {
        // A note that does not open gives null, which the calling tests catch with ASSERT_NE. The
        // EXPECT checks further down record a failure but do not stop the helper.
        view_ = Open(name, 1);
        if (view_ == nullptr) return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
        ControlCore::NoteHelper* note = view_->GetNoteHelper();
        UseThinInkPen(note);
        // The strokes are drawn while the ink pen is still in use, before the switch to the
        // eraser. They lie 60 pixels apart and each drops 20, so stroke 0 runs from y 80.5 to
        // 100.5 and stroke 1 starts at 140.5: they stay separate objects.
        for (int i = 0; i < strokes; ++i) {
            PenStroke(note->getView(), QPointF(60.5, 80.5 + 60 * i),
                      QPointF(300.5, 100.5 + 60 * i));
            QCoreApplication::sendPostedEvents();
        }
        EXPECT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kEraser), 1);
        QCoreApplication::sendPostedEvents();
        return note;
    }
    CNoteToolFormEraser* Form() const {
        return dynamic_cast<CNoteToolFormEraser*>(Dialog()->GetForm(CNoteEditModeBar::kEraser));
    }
    // This and SizeControlsDisabled() are not opposites: each wants all three controls in one
    // state. With only the slider greyed both are false, so a half-done switch fails whichever one
    // a test asks for.
    bool SizeControlsEnabled() const {
        return Form()->GetSizeSlider()->isEnabled() && Form()->GetSizeLabel()->isEnabled() &&
               Form()->GetThicknessLabel()->isEnabled();
    }
    bool SizeControlsDisabled() const {
        return !Form()->GetSizeSlider()->isEnabled() && !Form()->GetSizeLabel()->isEnabled() &&
               !Form()->GetThicknessLabel()->isEnabled();
    }
    // Reads the whole setting, changes the type alone and writes it back, so the other eraser
    // values stay as they are. The form is not told, which is why the tests follow this with
    // ReloadSettings() or a mode change.
    static void SetCanvasType(ControlCore::NoteHelper* note, int type) {
        Orvi::OrviSettingRemoverInfo info = note->getView()->GetRemoverSettingInfo();
        info.type = type;
        note->getView()->SetRemoverSettingInfo(info);
    }

    CNoteEditView* view_ = nullptr;
};

TEST_F(EraserFormTest, TheDialogHoldsTheFormAtItsPlaceWithItsControls) {
    ASSERT_NE(OpenInEraserMode("form.kvx"), nullptr);
    CNoteToolFormEraser* form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisibleTo(Dialog()));
    EXPECT_EQ(form->geometry(), QRect(10, 69, 182, 154));
    EXPECT_EQ(form->GetSizeSlider()->GetMinimum(), 1);
    EXPECT_EQ(form->GetSizeSlider()->GetMaximum(), 10);
    EXPECT_EQ(form->GetClearAllButton()->GetCtrlId(), CNoteToolFormEraser::kClearAllId);
    EXPECT_EQ(form->GetClearAllButton()->geometry(), QRect(7, 55, 168, 29));
    EXPECT_EQ(form->GetEraseByStrokeBox()->geometry(), QRect(7, 90, 168, 24));
    EXPECT_EQ(form->GetEraseByStrokeBox()->text(), QStringLiteral("Erase line by line"));
    EXPECT_EQ(form->GetThicknessLabel()->text(), QStringLiteral("Thickness"));
    EXPECT_EQ(form->GetClearAllButton()->GetText(), QStringLiteral("Clear all"));
    // Its four pictures are the program's own.
    for (int slot : {CSelectButton::kSlotNormal, CSelectButton::kSlotPressed,
                     CSelectButton::kSlotHover, CSelectButton::kSlotDisabled}) {
        const QImage* picture = form->GetClearAllButton()->Picture(slot);
        ASSERT_NE(picture, nullptr) << slot;
        EXPECT_EQ(picture->size(), QSize(168, 29)) << slot;
    }
}

TEST_F(EraserFormTest, TheBoxSwitchesTheEraserTypeAndTheSizeControls) {
    ControlCore::NoteHelper* note = OpenInEraserMode("box.kvx");
    ASSERT_NE(note, nullptr);
    // The box is worked with click(), which flips whatever state it has. Type 0 and a reload give
    // a known unticked start, so the first click ticks and the second unticks.
    SetCanvasType(note, 0);
    Form()->ReloadSettings();
    ASSERT_TRUE(SizeControlsEnabled());
    Form()->GetEraseByStrokeBox()->click();
    EXPECT_EQ(note->getSettingCutterType(), 1);
    EXPECT_EQ(Form()->GetEraseByStroke(), 1);
    EXPECT_TRUE(SizeControlsDisabled());
    Form()->GetEraseByStrokeBox()->click();
    EXPECT_EQ(note->getSettingCutterType(), 0);
    EXPECT_EQ(Form()->GetEraseByStroke(), 0);
    EXPECT_TRUE(SizeControlsEnabled());
}

TEST_F(EraserFormTest, UncheckingDuringAReplayKeepsTheTickAndTheStrokeEraser) {
    ControlCore::NoteHelper* note = OpenInEraserMode("replay.kvx", 1);
    ASSERT_NE(note, nullptr);
    SetCanvasType(note, 0);
    Form()->ReloadSettings();
    Form()->GetEraseByStrokeBox()->click();
    ASSERT_EQ(note->getSettingCutterType(), 1);
    StartPausedReplay(note);
    ASSERT_NE(note->getReplayState(), 0);
    // A click unticks a ticked box before the form hears of it, so the form has to put the tick
    // back itself and leave the canvas at type 1.
    Form()->GetEraseByStrokeBox()->click();
    EXPECT_TRUE(Form()->GetEraseByStrokeBox()->isChecked());
    EXPECT_EQ(Form()->GetEraseByStroke(), 1);
    EXPECT_EQ(note->getSettingCutterType(), 1);
    EXPECT_TRUE(SizeControlsDisabled());
    // After the replay the eraser still erases whole strokes: its size stays disabled.
    note->stopReplay();
    ASSERT_EQ(note->getReplayState(), 0);
    SendKavelMessage(Dialog(), CNoteToolDlg::UM_REPLAY_STATE, 0, 0);
    EXPECT_TRUE(SizeControlsDisabled());
    EXPECT_TRUE(Form()->GetEraseByStrokeBox()->isChecked());
}

TEST_F(EraserFormTest, TheReplayStateMessageDisablesDuringAReplayAndEnablesAfterUnlessTicked) {
    ControlCore::NoteHelper* note = OpenInEraserMode("state.kvx", 1);
    ASSERT_NE(note, nullptr);
    SetCanvasType(note, 0);
    Form()->ReloadSettings();
    StartPausedReplay(note);
    ASSERT_NE(note->getReplayState(), 0);
    // The message carries 0, 0 both here and after the replay has stopped, so its arguments cannot
    // tell the two apart: the form has to ask the note for its replay state.
    SendKavelMessage(Dialog(), CNoteToolDlg::UM_REPLAY_STATE, 0, 0);
    EXPECT_TRUE(SizeControlsDisabled());
    note->stopReplay();
    SendKavelMessage(Dialog(), CNoteToolDlg::UM_REPLAY_STATE, 0, 0);
    EXPECT_TRUE(SizeControlsEnabled());
    // Ticked, the end of a replay leaves the size disabled.
    Form()->GetEraseByStrokeBox()->click();
    SendKavelMessage(Dialog(), CNoteToolDlg::UM_REPLAY_STATE, 0, 0);
    EXPECT_TRUE(SizeControlsDisabled());
}

TEST_F(EraserFormTest, EveryKeyIsTakenAndOnlyTheArrowsMoveTheSizeWithinItsRange) {
    ControlCore::NoteHelper* note = OpenInEraserMode("keys.kvx");
    ASSERT_NE(note, nullptr);
    SetCanvasType(note, 0);
    // A start in the middle of 1 to 10 leaves room on both sides, so a key that wrongly moved the
    // size either way would show.
    note->setSettingCutterSize(5);
    Form()->ReloadSettings();
    ASSERT_TRUE(Form()->GetSizeSlider()->isEnabled());
    // Every key but the arrows is taken and changes nothing, in the form and in its controls.
    for (int key = 0x20; key <= 0x7e; ++key) {
        EXPECT_TRUE(Form()->HandleKey(key)) << key;
    }
    for (int key = Qt::Key_Escape; key <= Qt::Key_Direction_R; ++key) {
        // The range from Escape to Direction_R contains the two arrows that do move the size; they
        // are left out here and tried with their results in the steps below.
        if (key == Qt::Key_Left || key == Qt::Key_Right) continue;
        EXPECT_TRUE(Form()->HandleKey(key)) << key;
    }
    // Real key events go to the controls too, because a slider and a check box have key handling
    // of their own: Space, for one, normally toggles a check box. The form's rule has to win there
    // as well.
    for (QWidget* target :
         {static_cast<QWidget*>(Form()), static_cast<QWidget*>(Form()->GetSizeSlider()),
          static_cast<QWidget*>(Form()->GetEraseByStrokeBox())}) {
        for (int key : {int(Qt::Key_Up), int(Qt::Key_Down), int(Qt::Key_Home), int(Qt::Key_End),
                        int(Qt::Key_PageUp), int(Qt::Key_Space), int(Qt::Key_A)}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
        }
    }
    EXPECT_EQ(Form()->GetSizeSlider()->GetPosition(), 5);
    EXPECT_EQ(note->getSettingCutterSize(), 5.0f);
    EXPECT_FALSE(Form()->GetEraseByStrokeBox()->isChecked());

    struct Step {
        int key;
        int times;
        int size;
    };
    // The steps run on from one another, starting at 5: two left give 3, six left stop at 1, three
    // right give 4, twelve right stop at 10, one left gives 9. Reordering them changes the
    // expected sizes.
    const Step steps[] = {{Qt::Key_Left, 2, 3},
                          {Qt::Key_Left, 6, 1},
                          {Qt::Key_Right, 3, 4},
                          {Qt::Key_Right, 12, 10},
                          {Qt::Key_Left, 1, 9}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.size);
        for (int i = 0; i < step.times; ++i) {
            // Through the slider's own key handling: the form's rule comes first.
            QKeyEvent press(QEvent::KeyPress, step.key, Qt::NoModifier);
            QCoreApplication::sendEvent(Form()->GetSizeSlider(), &press);
        }
        EXPECT_EQ(Form()->GetSizeSlider()->GetPosition(), step.size);
        EXPECT_EQ(Form()->GetSizeText(), QString::number(step.size));
        EXPECT_EQ(Form()->GetSizeLabel()->text(), QString::number(step.size));
        EXPECT_EQ(note->getSettingCutterSize(), static_cast<float>(step.size));
    }
    // With the slider disabled every key is still taken, the arrows included, and nothing moves.
    Form()->GetEraseByStrokeBox()->click();
    // The last step left the size at 9, and the ticked box has greyed the slider. The left arrow
    // still answers true, but 9 must remain.
    EXPECT_TRUE(Form()->HandleKey(Qt::Key_Left));
    EXPECT_TRUE(Form()->HandleKey(Qt::Key_A));
    EXPECT_EQ(Form()->GetSizeSlider()->GetPosition(), 9);
}

TEST_F(EraserFormTest, WithoutANoteKeysAreLeftToOthersAndCommandsDoNothing) {
    // No note window: the lookups find nothing.
    ASSERT_NE(Form(), nullptr);
    // False hands the key on. With a note open the same keys answer true, even when the slider is
    // disabled, so the answer depends on the note and not on the key.
    EXPECT_FALSE(Form()->HandleKey(Qt::Key_Left));
    EXPECT_FALSE(Form()->HandleKey(Qt::Key_A));
    MessageLog log;
    Form()->OnNoteEraserClearall();
    Form()->ReloadSettings();
    EXPECT_EQ(Form()->OnHScroll(), 0);
    Form()->GetEraseByStrokeBox()->click();
    // The click ticked the box, and with no canvas to hold the setting the form must take the tick
    // off again.
    EXPECT_FALSE(Form()->GetEraseByStrokeBox()->isChecked());
    EXPECT_TRUE(log.Of(1294).empty());
    EXPECT_TRUE(log.Of(1389).empty());
}

TEST_F(EraserFormTest, SizesFromTheCanvasAreClampedBeforeTruncation) {
    struct Row {
        float stored;
        int shown;
    };
    // Clamping comes before the conversion to int, as converting 1e9 is merely large but
    // converting an infinity or a NaN is undefined in C++. So 11 and infinity give 10, -3 gives 1,
    // and 7.9 is cut to 7, not rounded to 8. A NaN has no nearest end and gives 5.
    const Row rows[] = {{std::numeric_limits<float>::quiet_NaN(), 5},
                        {0.0f, 1},
                        {11.0f, 10},
                        {-3.0f, 1},
                        {1e9f, 10},
                        {std::numeric_limits<float>::infinity(), 10},
                        {-std::numeric_limits<float>::infinity(), 1},
                        {7.9f, 7},
                        {1.0f, 1}};
    for (const Row& row : rows) {
        EXPECT_EQ(CNoteToolFormEraser::SizeFromCanvas(row.stored), row.shown) << row.stored;
    }
    ControlCore::NoteHelper* note = OpenInEraserMode("sizes.kvx");
    ASSERT_NE(note, nullptr);
    for (const Row& row : rows) {
        if (!std::isfinite(row.stored)) continue;
        SCOPED_TRACE(row.stored);
        note->setSettingCutterSize(row.stored);
        // The size is read back because the canvas may hold something other than what was set. The
        // slider is compared with the stored value, not with the row's.
        const float stored = note->getSettingCutterSize();
        Form()->ReloadSettings();
        EXPECT_EQ(Form()->GetSizeSlider()->GetPosition(),
                  CNoteToolFormEraser::SizeFromCanvas(stored));
        EXPECT_EQ(Form()->GetSizeText(), QString::number(Form()->GetSizeSlider()->GetPosition()));
        // Only the user's moves change what is stored.
        EXPECT_EQ(note->getSettingCutterSize(), stored);
    }
    // A user's move is stored: a drag of the thumb, and a press on the track's far end (the
    // slider takes them while the eraser erases by area).
    SetCanvasType(note, 0);
    Form()->ReloadSettings();
    ASSERT_TRUE(Form()->GetSizeSlider()->isEnabled());
    ASSERT_TRUE(note_test::DragSliderTo(Form()->GetSizeSlider(), 8));
    EXPECT_EQ(note->getSettingCutterSize(), 8.0f);
    EXPECT_EQ(Form()->GetSizeLabel()->text(), QStringLiteral("8"));
    CNoteZoomInStatusSlider* slider = Form()->GetSizeSlider();
    // The x of width - 1 is the last pixel still inside the slider. The drag left the size at 8,
    // so reaching 10 is the work of this press.
    QTest::mouseClick(slider, Qt::LeftButton, {},
                      QPoint(slider->width() - 1, slider->height() / 2));
    EXPECT_EQ(slider->GetPosition(), 10);
    EXPECT_EQ(note->getSettingCutterSize(), 10.0f);
    EXPECT_EQ(Form()->GetSizeLabel()->text(), QStringLiteral("10"));
    EXPECT_EQ(SendKavelMessage(Form(), CNoteToolFormEraser::UM_SLIDER_MOVED, 0, 0), 0);
}

TEST_F(EraserFormTest, OnlyTypeOneTicksTheBoxAtEveryReload) {
    ControlCore::NoteHelper* note = OpenInEraserMode("types.kvx");
    ASSERT_NE(note, nullptr);
    struct Row {
        int type;
        bool ticked;
    };
    // The type is compared with 1, not taken as a yes-or-no number: 2, -1 and INT_MAX leave the
    // box unticked. The second 1 at the end shows that the box is ticked again after a run of
    // unticked rows.
    const Row rows[] = {{1, true},  {0, false},       {-1, false},
                        {2, false}, {INT_MAX, false}, {1, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        SetCanvasType(note, row.type);
        // The second pass reads the same canvas again. It would give another answer if showing the
        // form wrote something back to the eraser type.
        for (int reload = 0; reload < 2; ++reload) {
            // Shown again by a mode change, as the user sees it.
            ASSERT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kPen), 1);
            ASSERT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kEraser), 1);
            EXPECT_EQ(Form()->GetEraseByStrokeBox()->isChecked(), row.ticked);
            EXPECT_EQ(Form()->GetEraseByStroke(), row.ticked ? 1 : 0);
            EXPECT_EQ(SizeControlsDisabled(), row.ticked);
            EXPECT_EQ(SizeControlsEnabled(), !row.ticked);
        }
    }
}

TEST_F(EraserFormTest, ClearAllDuringAReplayStopsItBeforeClearingAndUndoBringsThePageBack) {
    ControlCore::NoteHelper* note = OpenInEraserMode("clear.kvx", 2);
    ASSERT_NE(note, nullptr);
    ASSERT_EQ(note->getCurrentPageDoc()->GetObjectCount(true), 2);
    StartPausedReplay(note);
    ASSERT_NE(note->getReplayState(), 0);
    MessageLog log;
    // The watcher has to be in place before the click, since the count it takes is gone once the
    // page is cleared.
    PageAtMessage page(child_.data(), note, 1389);
    Form()->GetClearAllButton()->click();
    // The editor tells the window of the emptied page afterwards with a 1389 of its own.
    EXPECT_EQ(FirstOf(log.IdsTo(child_.data(), {1294, 1386, 1389}), 3),
              (std::vector<int>{1294, 1386, 1389}));
    // The first 1389 is the one the form sends, with 0 and 1 as arguments; a later one may come
    // from the editor, so only the front entry is checked.
    const auto recorded = log.Of(1389);
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.front().wParam, 0);
    EXPECT_EQ(recorded.front().lParam, 1);
    // The messages come before the page is cleared.
    ASSERT_FALSE(page.objects.empty());
    EXPECT_EQ(page.objects.front(), 2);
    EXPECT_EQ(note->getReplayState(), 0);
    EXPECT_EQ(note->getCurrentPageDoc()->GetObjectCount(true), 0);
    // Nothing was asked: no box.
    EXPECT_TRUE(dialogs_->boxes.empty());
    // A single undo must bring back both strokes, so clearing the page is one undo step and not
    // one for each object.
    note->undo();
    EXPECT_EQ(note->getCurrentPageDoc()->GetObjectCount(true), 2);
}

TEST_F(EraserFormTest, ClearAllWithoutAReplayOrHighlightSendsNeitherStopNorSearchClear) {
    ControlCore::NoteHelper* note = OpenInEraserMode("plain.kvx", 1);
    ASSERT_NE(note, nullptr);
    ASSERT_FALSE(ControlCore::isSearchHighlighted());
    // Subscribed before the clearing, so a search message sent during it would be counted. The
    // assertion above makes sure no highlight is on, which is the condition for expecting none.
    editor_test::Subscriber search(CNoteToolFormEraser::UM_CLEAR_SEARCH);
    MessageLog log;
    Form()->OnNoteEraserClearall();
    const std::vector<int> ids = log.IdsTo(child_.data(), {1294, 1386, 1389});
    EXPECT_EQ(FirstOf(ids, 2), (std::vector<int>{1294, 1389}));
    // Counted over the whole list, because the first two ids alone would not show a replay stop
    // sent later.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1386), 0);
    EXPECT_EQ(search.count, 0);
    EXPECT_EQ(note->getCurrentPageDoc()->GetObjectCount(true), 0);
}

}  // namespace
