// The status bar's zoom control over a real note in the main window: its steps reach the canvas,
// each change of its own tells the editor once, the fit goes through the note window, and the
// editor's "Zoom to..." of the program runs the Zoom to box.

#include "Note/NoteZoomInStatusBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "Common/SelectButton.h"
#include "Note/NoteZoomInStatusSlider.h"
#include "Note/ZoomScale.h"
#include "Note/ZoomTo.h"
#include "NoteHelper/NoteHelper.h"
#include "ToolPaneTestRig.h"

namespace {

using tool_pane_test::MessageLog;
using tool_pane_test::ToolPaneTest;

// The test makes its own zoom control in the frame. log_ is a member, so it listens from before
// the note is opened, and its counts cover the whole test.
class ZoomControlTest : public ToolPaneTest {
protected:
    void SetUp() override {
        // The base comes first because it provides frame_, which the control is created in.
        ToolPaneTest::SetUp();
        bar_ = new CNoteZoomInStatusBar;
        ASSERT_TRUE(bar_->Create(QRect(900, 860, 250, 22), frame_.get()));
    }
    void TearDown() override {
        // The control goes while the frame still exists. bar_ is a QPointer, so it turns null if
        // the control was destroyed earlier, and deleting null does nothing.
        delete bar_.data();
        ToolPaneTest::TearDown();
    }
    QString Label() const { return bar_->GetLabel()->text(); }
    void Click(int id) { bar_->GetButton(id)->click(); }
    int FreeZoomsTo(QObject* view) const {
        return static_cast<int>(log_.IdsTo(view, {CNoteZoomInStatusBar::kFreeZoomMessage}).size());
    }
    void ShowZoom() { SendKavelMessage(bar_, CNoteZoomInStatusBar::kShowZoomMessage, 0, 0); }

    QPointer<CNoteZoomInStatusBar> bar_;
    MessageLog log_;
};

TEST_F(ZoomControlTest, WithoutANoteNothingIsShownOrChanged) {
    ShowZoom();
    EXPECT_EQ(Label(), QStringLiteral("0%"));
    // Without a note the percentage is 0 and the thumb stands at -20; the next test finds it at
    // 180 for 100%.
    EXPECT_EQ(bar_->GetSlider()->GetPosition(), -20);
    Click(CNoteZoomInStatusBar::kZoomInId);
    Click(CNoteZoomInStatusBar::kZoomOutId);
    Click(CNoteZoomInStatusBar::kFitId);
    EXPECT_EQ(Label(), QStringLiteral("0%"));
    EXPECT_TRUE(log_.Of(CNoteZoomInStatusBar::kFreeZoomMessage).empty());
    EXPECT_TRUE(log_.Of(CNoteZoomInStatusBar::kFitToWindowMessage).empty());
}

TEST_F(ZoomControlTest, StepsZoomTheCanvasAndTellTheEditorOnce) {
    CNoteEditView* view = Open("steps.kvx", 1);
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    ShowZoom();
    EXPECT_EQ(Label(), QStringLiteral("100%"));
    EXPECT_EQ(bar_->GetSlider()->GetPosition(), 180);
    const struct {
        int button;
        QString label;
        float zoom;
    } steps[] = {
        {CNoteZoomInStatusBar::kZoomInId, "110%", 1.1f},
        {CNoteZoomInStatusBar::kZoomOutId, "100%", 1.0f},
        {CNoteZoomInStatusBar::kZoomOutId, "90%", 0.9f},
    };
    // Grows by one with each click, so a missing or doubled message fails at the very step that
    // caused it. Three clicks end at 3.
    int sent = 0;
    for (const auto& s : steps) {
        Click(s.button);
        EXPECT_EQ(Label(), s.label);
        // Compared with a tolerance because a float cannot hold 1.1 or 0.9 exactly.
        EXPECT_NEAR(note->getZoomRatio(), s.zoom, 1e-4);
        EXPECT_EQ(FreeZoomsTo(view), ++sent) << s.label.toStdString();
    }
    // The editor then leaves its fit for a free zoom.
    EXPECT_EQ(view->GetFitMode(), 0);
}

// Three-digit percentages show whole: the label has room for the widest value and stays clear of
// the zoom-out button.
TEST_F(ZoomControlTest, ThreeDigitPercentagesShowWhole) {
    CNoteEditView* view = Open("digits.kvx", 1);
    ASSERT_NE(view, nullptr);
    ShowZoom();
    const QLabel* label = bar_->GetLabel();
    ASSERT_EQ(Label(), QStringLiteral("100%"));
    for (const QString& text : {QStringLiteral("100%"), QStringLiteral("400%")}) {
        // Measured in the label's own font against the width inside its margins, so the check
        // holds whatever font the platform gives.
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(text))
            << text.toStdString();
    }
    EXPECT_LE(label->geometry().right(),
              bar_->GetButton(CNoteZoomInStatusBar::kZoomOutId)->geometry().left());
    EXPECT_GE(label->geometry().left(), 0);
}

TEST_F(ZoomControlTest, AfterAFitTheControlShowsItsPercentage) {
    CNoteEditView* view = Open("fit.kvx", 1);
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    ShowZoom();
    Click(CNoteZoomInStatusBar::kFitId);
    ASSERT_EQ(log_.IdsTo(child_.data(), {CNoteZoomInStatusBar::kFitToWindowMessage}).size(), 1u);
    const float fit = note->getZoomRatio();
    // The fit must be clearly different from 100%. Otherwise the label check below would pass on
    // the old "100%" even if the control had not refreshed.
    ASSERT_GT(std::fabs(fit - 1.0f), 0.01f);
    EXPECT_EQ(view->GetFitMode(), 2);
    ShowZoom();
    // The percentage is rounded to the nearest whole number: a ratio of 0.876 gives 87.6, then
    // 88.1 after adding a half, and shows as 88%.
    EXPECT_EQ(Label(), QString::number(static_cast<int>(std::trunc(fit * 100 + 0.5))) + "%");
    // A free zoom message would make the editor leave its fit, so showing the fitted percentage
    // must not send one.
    EXPECT_EQ(FreeZoomsTo(view), 0);
}

TEST_F(ZoomControlTest, DraggingTheThumbZoomsAroundTheCanvasCentre) {
    CNoteEditView* view = Open("drag.kvx", 1);
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    ShowZoom();
    CNoteZoomInStatusSlider* slider = bar_->GetSlider();
    // A press on the track only moves the thumb.
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(94, 10));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(94, 10));
    EXPECT_NEAR(note->getZoomRatio(), 1.0f, 1e-5);
    EXPECT_EQ(FreeZoomsTo(view), 0);
    CSelectButton* thumb = slider->GetThumb();
    const QPoint start = thumb->geometry().topLeft();
    QTest::mousePress(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
    // The position is relative to the thumb, 40 pixels left of its edge. As it was gripped at x =
    // 5, this is a pull of 45 pixels to the left.
    const QPointF at(-40, 8);
    // Built by hand so that the move carries the left button as held down, which is what makes it
    // a drag.
    QMouseEvent move(QEvent::MouseMove, at, thumb->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(thumb, &move);
    QTest::mouseRelease(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
    EXPECT_LT(thumb->geometry().left(), start.x());
    // The expected percentage is worked out from where the thumb ended, not from a fixed number,
    // so the slider, the label and the canvas must all agree.
    const int percent = ZoomScale::PercentOfPosition(slider->GetPosition());
    EXPECT_EQ(Label(), QString::number(percent) + "%");
    EXPECT_NEAR(note->getZoomRatio(), percent * 0.01f, 1e-4);
    // The press, move and release together tell the editor once.
    EXPECT_EQ(FreeZoomsTo(view), 1);
}

TEST_F(ZoomControlTest, ZoomToOpensTheBoxAndZoomsToTheChosenPercentage) {
    CNoteEditView* view = Open("box.kvx", 1);
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    CZoomToBox box;
    // The view is given the address of a local object, so it has to be detached before the test
    // ends, as the last line does.
    view->SetZoomToBox(&box);
    int shown = 0;
    QString field;
    // The box answers once its modal loop runs: 200 typed, then OK.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* zoomTo = qobject_cast<CZoomTo*>(w);
            // topLevelWidgets also lists the frame and hidden windows, so only a visible Zoom to
            // box is answered.
            if (zoomTo == nullptr || !zoomTo->isVisible()) continue;
            ++shown;
            // Read before the radio button is clicked, so it holds the percentage the box opened
            // with.
            field = zoomTo->GetSpin()->text();
            zoomTo->GetRadio(2)->click();
            zoomTo->findChild<QPushButton*>(QStringLiteral("ZoomToOk"))->click();
        }
    });
    SendKavelMessage(view, 1231, 0, ID_NOTE_ZOOM_TO);
    // Confirms that the answer came from one box; the zoom check below then expects 200%, a ratio
    // of 2.0.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(field, QStringLiteral("100"));
    EXPECT_NEAR(note->getZoomRatio(), 2.0f, 1e-5);
    EXPECT_EQ(view->GetFitMode(), 0);
    view->SetZoomToBox(nullptr);
}

}  // namespace
