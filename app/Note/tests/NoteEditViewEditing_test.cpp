// The note editor's zoom and fits, its scroll bars, the object clipboard, the editing keys and
// the text box's context menu, in the shell's main window over real notes.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <limits>
#include <random>

#include "CanvasHelper/CanvasHelper.h"
#include "CommandRoute.h"
#include "EditorTestRig.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewListeners.h"
#include "Note/NotePrintPreview.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectManager/ObjectManager.h"
#include "orvi/ObjectBase.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviControlTextBox.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using editor_test::EditorTest;
using editor_test::MessageCapture;

QClipboard* Clipboard() {
    return QGuiApplication::clipboard();
}

// Direction 4 steps in and 5 steps out; other codes return the ratio unchanged. On a boundary the
// step belongs to the range being entered: from 1.0 it is 0.1 inwards but 0.05 outwards, and from
// 2.0 it is 0.2 inwards but 0.1 outwards. At 0.995 the step is already 0.1, giving 1.095.
TEST(ZoomStep, FollowsTheStepsOfEachRange) {
    const struct {
        int direction;
        float ratio;
        float expected;
    } cases[] = {
        {4, 1.0f, 1.1f},  {5, 1.0f, 0.95f}, {4, 0.5f, 0.55f},    {5, 0.5f, 0.45f}, {4, 1.5f, 1.6f},
        {5, 2.0f, 1.9f},  {4, 2.0f, 2.2f},  {5, 2.2f, 2.0f},     {4, 4.0f, 4.2f},  {5, 4.0f, 3.8f},
        {4, 4.2f, 4.25f}, {5, 4.2f, 4.15f}, {4, 0.995f, 1.095f}, {7, 1.0f, 1.0f},  {0, 3.0f, 3.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CNoteEditView::GetZoomStep(c.direction, c.ratio), c.expected, 1e-5)
            << c.direction << " " << c.ratio;
    // NaN equals nothing, itself included, so it can't sit in the table above and is checked on
    // its own.
    EXPECT_TRUE(std::isnan(CNoteEditView::GetZoomStep(4, std::numeric_limits<float>::quiet_NaN())));
}

// The zoom box of "Zoom to...": records what it was shown and answers as told.
class FakeZoomToBox : public IZoomToBox {
public:
    // The answers are written even when the box reports a cancel. This lets a test prove that the
    // view ignores both values in that case.
    bool Run(QWidget*, float fitRatio, int currentFit, float zoom, bool* windowFit,
             float* ratio) override {
        ++runs;
        shownFit = fitRatio;
        shownCurrentFit = currentFit;
        shownZoom = zoom;
        *windowFit = answerWindowFit;
        *ratio = answerRatio;
        return answerOk;
    }
    int runs = 0;
    float shownFit = 0;
    // Starts at -1 so that a box which was never shown can't be mistaken for one shown with 0 or
    // 1.
    int shownCurrentFit = -1;
    float shownZoom = 0;
    bool answerOk = true;
    bool answerWindowFit = false;
    float answerRatio = 1.5f;
};

class ConfirmAnswer : public IEditorConfirm {
public:
    // Answers at once instead of opening a dialog, so a key handler that asks for confirmation
    // doesn't block the test. It refuses unless the test sets yes.
    bool Confirm(QWidget*, const QString& text) override {
        ++asked;
        lastText = text;
        return yes;
    }
    int asked = 0;
    QString lastText;
    bool yes = false;
};

// The fixture opens one note per test and keeps borrowed pointers to its view, helper, object
// manager and canvas. They hold only until the base class's TearDown, so nothing may use them
// after that.
class EditingTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The clipboard belongs to the whole application, so it is cleared before and after each
        // test to keep one test's content from reaching the next.
        Clipboard()->clear();
        frame_->resize(1600, 900);
        view_ = Open("e.kvx", 1);
        ASSERT_NE(view_, nullptr);
        note_ = view_->GetNoteHelper();
        objects_ = view_->Listeners().objectManager.get();
        ASSERT_NE(objects_, nullptr);
        canvas_ = note_->getView();
        ASSERT_NE(canvas_, nullptr);
        // The capture is created last, after the note has opened, so messages sent while opening
        // aren't among those it has seen.
        zoomChanged_ = std::make_unique<MessageCapture>(frame_.get(), UM_NOTE_ZOOM_CHANGED);
    }
    void TearDown() override {
        // The capture was given a bare pointer to the frame, so it has to go before the base class
        // tears the frame down.
        zoomChanged_.reset();
        Clipboard()->clear();
        EditorTest::TearDown();
    }
    // Sends a wheel event straight to the canvas at (100, 100). Ctrl is the default and means
    // zooming; Qt::NoModifier makes it scroll. Posted events are delivered before returning, so
    // callers can check the outcome on the next line.
    void Wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        const QPointF at(100, 100);
        QWheelEvent event(at, canvas_->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(canvas_, &event);
        QCoreApplication::sendPostedEvents();
    }
    float Zoom() { return note_->getZoomRatio(); }
    void CloseControl() { note_->getView()->CloseControl(); }
    // Zooms about the middle of the note. The posted events go out first and the bars are laid out
    // afterwards, so the bars are worked out from the new ratio.
    void SetZoom(float ratio) {
        note_->setZoom(note_->getWidth() / 2.0f, note_->getHeight() / 2.0f, ratio);
        QCoreApplication::sendPostedEvents();
        view_->AdjustScrollBars();
    }
    // The tests read 0 as disabled and 1 as enabled.
    intptr_t State(int command) {
        return SendKavelMessage(view_, UM_NOTE_FRAME_COMMAND_STATE, 0, command);
    }
    void Command(int command) { SendKavelMessage(view_, UM_NOTE_FRAME_COMMAND, 0, command); }
    // A text box being edited, holding the text.
    Orvi::OrviControlTextBox* EditBox(const QString& text) {
        // Canvas mode 1 is text mode and is set before the main text box is opened. The result is
        // null when the view has no current box afterwards, so callers check it.
        SendKavelMessage(view_, UM_NOTE_SET_CANVAS_MODE, 0, 1);
        objects_->openMainTextBox();
        Orvi::OrviControlTextBox* box = view_->GetCurrentTextBox();
        if (box == nullptr) return nullptr;
        SetText(box, text);
        return box;
    }
    static void SetText(Orvi::OrviControlTextBox* box, const QString& text) {
        Orvi::String value;
        // The length counts UTF-16 units, not characters, so an emoji made of a surrogate pair
        // counts as two. Selection and caret positions in these tests count the same way.
        value.Construct(reinterpret_cast<const unsigned short*>(text.utf16()),
                        static_cast<int>(text.size()));
        box->SetText(&value);
    }
    static QString Text(Orvi::OrviControlTextBox* box, bool selected = false) {
        // The text is copied into the QString before the box's string is handed back through
        // DeleteText; the string must not be read after that. A null string reads as empty.
        Orvi::String* text = box->GetText(selected);
        if (text == nullptr) return QString();
        QString result = QString::fromUtf16(reinterpret_cast<const char16_t*>(text->GetPointer()),
                                            text->GetLength());
        box->DeleteText(text);
        return result;
    }
    void Select(Orvi::OrviControlTextBox* box, int start, int end) {
        // The box gets an ordered range while the view records the direction in which the
        // selection was made. Select(box, 11, 5) selects 5 to 11 in the box but records 11 to 5,
        // and cutting moves the caret by that direction.
        box->SetSelection(std::min(start, end), std::max(start, end));
        view_->SetObjectControlTextSelection(start, end);
    }
    // Notices may pile up within a test, so callers compare the counts from before and after a
    // step rather than expecting an absolute number.
    int Notices() { return static_cast<int>(kavel_frame_fakes::VisibleNoticeBoxes().size()); }
    int PageObjects() { return note_->getCurrentPageDoc()->GetObjectCount(true); }
    // A picture object, selected on the canvas.
    Orvi::ObjectBase* SelectedPicture() {
        // The picture is made by way of the clipboard, so whatever the clipboard held is lost. Any
        // open control is closed first, because a paste during text editing goes to the text box.
        // The page's last object is returned as the pasted one.
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        Clipboard()->setImage(image);
        CloseControl();
        SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT, 0, 0);
        Orvi::PageDoc* page = note_->getCurrentPageDoc();
        const int count = page->GetObjectCount(true);
        return count > 0 ? page->GetObject(count - 1) : nullptr;
    }

    CNoteEditView* view_ = nullptr;
    ControlCore::NoteHelper* note_ = nullptr;
    ControlCore::ObjectManager* objects_ = nullptr;
    QWidget* canvas_ = nullptr;
    std::unique_ptr<MessageCapture> zoomChanged_;
};

// ---- Zoom and fit

TEST_F(EditingTest, CtrlWheelStepsTheZoomAndFinerDeltasAddUp) {
    ASSERT_NEAR(Zoom(), 1.0f, 1e-5);
    Wheel(120);
    EXPECT_NEAR(Zoom(), 1.1f, 1e-4);
    EXPECT_EQ(view_->GetFitMode(), 0);
    EXPECT_FALSE(zoomChanged_->seen.empty());
    // Two steps out from 1.1 cross the boundary at 1.0: the first takes off 0.1 and the second
    // only 0.05, which ends at 0.95.
    Wheel(-120);
    Wheel(-120);
    EXPECT_NEAR(Zoom(), 0.95f, 1e-4);
    // Deltas of 1 only count once they make a whole step.
    SetZoom(1.0f);
    // A wheel step is 120 units. After 119 single units nothing has moved yet, and the next one
    // completes the step.
    for (int i = 0; i < 119; ++i) Wheel(1);
    EXPECT_NEAR(Zoom(), 1.0f, 1e-5);
    Wheel(1);
    EXPECT_NEAR(Zoom(), 1.1f, 1e-4);
    // A single unit the other way doesn't take back the step just made; it only counts towards a
    // new one.
    Wheel(-1);
    EXPECT_NEAR(Zoom(), 1.1f, 1e-4);
    // 400 % -> 420 % -> 425 % where the canvas lets the zoom go that far.
    SetZoom(4.0f);
    Wheel(120);
    EXPECT_NEAR(Zoom(), std::min(4.2f, note_->getMaxZoomRatio()), 1e-4);
    // The minimum and the maximum stay.
    SetZoom(note_->getMinZoomRatio());
    Wheel(-120);
    EXPECT_NEAR(Zoom(), note_->getMinZoomRatio(), 1e-5);
    // A delta of 10000 is worth 83 whole steps, far more than the range holds, so the zoom has to
    // stop exactly at the maximum.
    Wheel(10000);
    EXPECT_NEAR(Zoom(), note_->getMaxZoomRatio(), 1e-5);
    Wheel(-10000);
    EXPECT_TRUE(std::isfinite(Zoom()));
    EXPECT_GE(Zoom(), note_->getMinZoomRatio());
}

TEST_F(EditingTest, AWheelWithoutCtrlPagesTheVerticalBar) {
    SetZoom(1.0f);
    QScrollBar* bar = view_->GetVerticalScrollBar();
    ASSERT_TRUE(bar->isVisibleTo(view_));
    // Starting from the top makes the values below absolute. Each 120 units move the bar by 10, so
    // the deltas -120, -240 and 120 lead to 10, 30 and 20.
    view_->OnVScroll(SB_TOP);
    Wheel(-120, Qt::NoModifier);
    EXPECT_EQ(bar->value(), 10);
    Wheel(-240, Qt::NoModifier);
    EXPECT_EQ(bar->value(), 30);
    Wheel(120, Qt::NoModifier);
    EXPECT_EQ(bar->value(), 20);
    EXPECT_NEAR(Zoom(), 1.0f, 1e-5);
}

TEST_F(EditingTest, FitsAreKeptOnResizeAndAFreeZoomStays) {
    Command(ID_NOTE_FIT_WIDTH);
    EXPECT_EQ(view_->GetFitMode(), 3);
    // Fitting the width makes the ratio the view's width over the note's. The same formula has to
    // hold again after the frame is resized, which shows that the fit is recomputed.
    EXPECT_NEAR(Zoom(), float(view_->width()) / note_->getWidth(), 1e-4);
    frame_->resize(1300, 900);
    // The new size reaches the view through layout events, so they have to be processed before the
    // zoom is compared.
    QCoreApplication::processEvents();
    EXPECT_NEAR(Zoom(), float(view_->width()) / note_->getWidth(), 1e-4);
    Command(ID_NOTE_FIT_WINDOW);
    EXPECT_EQ(view_->GetFitMode(), 2);
    EXPECT_NEAR(Zoom(),
                std::min(float(view_->width()) / note_->getWidth(),
                         float(view_->height()) / note_->getHeight()),
                1e-4);
    // One wheel step turns the window fit into a free zoom. From then on a resize must leave the
    // ratio alone, which is checked against the value saved here.
    Wheel(120);
    const float free = Zoom();
    frame_->resize(1500, 800);
    QCoreApplication::processEvents();
    EXPECT_NEAR(Zoom(), free, 1e-5);
    Command(ID_NOTE_ZOOM_NORMAL);
    EXPECT_NEAR(Zoom(), 1.0f, 1e-5);
    EXPECT_EQ(view_->GetFitMode(), 0);
    SendKavelMessage(view_, UM_NOTE_FIT_TO_WINDOW, 0, 0);
    EXPECT_EQ(view_->GetFitMode(), 2);
    // Resetting brings the mode back to 0 without the zoom commands, and the ticks below are read
    // in that state.
    SendKavelMessage(view_, UM_NOTE_RESET_FIT_MODE, 0, 0);
    EXPECT_EQ(view_->GetFitMode(), 0);
    // The ticks follow the fit.
    EXPECT_TRUE(view_->IsZoomCommandTicked(ID_NOTE_ZOOM_NORMAL));
    EXPECT_FALSE(view_->IsZoomCommandTicked(ID_NOTE_FIT_WINDOW));
    EXPECT_FALSE(view_->IsZoomCommandTicked(ID_NOTE_ZOOM_TO));
}

TEST_F(EditingTest, ZoomToIsDisabledWithoutItsBoxAndIsShownTheHeightFit) {
    EXPECT_EQ(State(ID_NOTE_ZOOM_TO), 0);
    EXPECT_EQ(State(ID_NOTE_FIT_WINDOW), 1);
    FakeZoomToBox box;
    view_->SetZoomToBox(&box);
    EXPECT_EQ(State(ID_NOTE_ZOOM_TO), 1);
    Command(ID_NOTE_FIT_WINDOW);  // the page fills the view's height
    const float fit = Zoom();
    // Makes sure the height, not the width, limits the window fit here. Only then are the height
    // fit shown to the box and the window fit the same number.
    ASSERT_LT(note_->getCurrentPageWidth() * fit, view_->width());
    Command(ID_NOTE_ZOOM_TO);
    ASSERT_EQ(box.runs, 1);
    // The box is told 1 while the window fit is in force and 0 after a free ratio. This is a plain
    // flag, not the fit mode, which is 2 for the window fit.
    EXPECT_EQ(box.shownCurrentFit, 1);
    EXPECT_NEAR(box.shownFit, fit, 1e-5);
    EXPECT_NEAR(box.shownZoom, fit, 1e-5);
    EXPECT_NEAR(Zoom(), 1.5f, 1e-5);
    EXPECT_EQ(view_->GetFitMode(), 0);
    // The ratio still answers 1.5, but the window fit takes precedence: the zoom returns to the
    // fit rather than staying at 1.5.
    box.answerWindowFit = true;
    Command(ID_NOTE_ZOOM_TO);
    EXPECT_NEAR(Zoom(), fit, 1e-5);
    EXPECT_EQ(box.shownCurrentFit, 0);
    EXPECT_EQ(view_->GetFitMode(), 2);
    // Ratios that are no zoom are never applied; a cancel changes nothing.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()}) {
        // With the window fit off, the bad ratio is the only thing the box answers, so an
        // unchanged zoom means that the ratio itself was rejected.
        box.answerWindowFit = false;
        box.answerRatio = bad;
        Command(ID_NOTE_ZOOM_TO);
        EXPECT_NEAR(Zoom(), fit, 1e-5);
    }
    box.answerOk = false;
    // A ratio of 2 would be acceptable by itself, so only the cancel can be what keeps the zoom
    // unchanged.
    box.answerRatio = 2;
    Command(ID_NOTE_ZOOM_TO);
    EXPECT_NEAR(Zoom(), fit, 1e-5);
    // The box is a local of this test while the view lives on into TearDown, so the view must not
    // keep the pointer.
    view_->SetZoomToBox(nullptr);
}

TEST_F(EditingTest, SideBySideNeedsASecondWindowOrGroup) {
    // Starts as true so that the check for false shows that the call really writes the tick.
    bool ticked = true;
    EXPECT_FALSE(view_->UpdateSideBySideCommandUI(&ticked));
    EXPECT_FALSE(ticked);
    EXPECT_EQ(State(ID_NOTE_SIDE_BY_SIDE), 0);
    CNoteEditView* second = Open("f.kvx", 1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(view_->UpdateSideBySideCommandUI(&ticked));
    EXPECT_FALSE(ticked);
}

// ---- Scroll bars

TEST_F(EditingTest, TheBarsFollowTheZoomedPageAndTheCornerNeedsBoth) {
    // Room for the whole page at 100 % beside the library and the docked Toolbox.
    frame_->resize(2000, 900);
    QCoreApplication::processEvents();
    // The spy has to exist before the zoom is set, or the layout signal it causes would be missed.
    QSignalSpy laidOut(view_, &CNoteEditView::ScrollBarsLaidOut);
    SetZoom(1.0f);
    // The test depends on the whole page width fitting at 100 %; otherwise the horizontal bar
    // would rightly be visible.
    ASSERT_GT(view_->width(), note_->getCurrentPageWidth());
    QScrollBar* v = view_->GetVerticalScrollBar();
    QScrollBar* h = view_->GetHorizontalScrollBar();
    EXPECT_FALSE(h->isVisibleTo(view_));
    EXPECT_TRUE(v->isVisibleTo(view_));
    EXPECT_FALSE(view_->GetScrollCorner()->isVisibleTo(view_));
    EXPECT_EQ(SendKavelMessage(view_, UM_NOTE_IS_HSCROLL_VISIBLE, 0, 0), 0);
    ASSERT_FALSE(laidOut.isEmpty());
    EXPECT_FALSE(laidOut.last().at(0).toBool());
    // Alone, the vertical bar is 18 pixels wide and takes the full height of the view at its right
    // edge.
    EXPECT_EQ(v->geometry(), QRect(view_->width() - 18, 0, 18, view_->height()));
    SetZoom(2.0f);
    EXPECT_TRUE(h->isVisibleTo(view_));
    EXPECT_TRUE(view_->GetScrollCorner()->isVisibleTo(view_));
    // With both bars shown, the corner takes the 18 by 18 square where they would meet, and the
    // horizontal bar stops short of it. In a view of 1000 by 700 the corner is at (982, 682) and
    // the horizontal bar is 982 wide.
    EXPECT_EQ(view_->GetScrollCorner()->geometry(),
              QRect(view_->width() - 18, view_->height() - 18, 18, 18));
    EXPECT_EQ(h->geometry(), QRect(0, view_->height() - 18, view_->width() - 18, 18));
    EXPECT_EQ(SendKavelMessage(view_, UM_NOTE_IS_HSCROLL_VISIBLE, 0, 0), 1);
    EXPECT_TRUE(laidOut.last().at(0).toBool());
    // The page is clamped to 1..100.
    EXPECT_GE(v->pageStep(), 1);
    EXPECT_LE(v->pageStep(), 100);
    Command(ID_NOTE_FIT_WINDOW);
    view_->AdjustScrollBars();
    EXPECT_FALSE(h->isVisibleTo(view_));
    EXPECT_FALSE(v->isVisibleTo(view_));
    EXPECT_FALSE(view_->GetScrollCorner()->isVisibleTo(view_));
}

TEST_F(EditingTest, ScrollCodesMoveTheBarAndThePan) {
    SetZoom(2.0f);
    QScrollBar* v = view_->GetVerticalScrollBar();
    const struct {
        int code;
        int track;
        int expected;
    } steps[] = {{SB_TOP, 0, 0},          {SB_LINEDOWN, 0, 1},       {SB_PAGEDOWN, 0, 11},
                 {SB_PAGEUP, 0, 1},       {SB_LINEUP, 0, 0},         {SB_LINEUP, 0, 0},
                 {SB_THUMBTRACK, 37, 37}, {SB_ENDSCROLL, 0, 37},     {SB_BOTTOM, 0, 100},
                 {SB_PAGEDOWN, 0, 100},   {SB_THUMBTRACK, 1000, 100}};
    // The steps build on one another, each starting where the last one ended. A line moves by 1, a
    // page by 10, and the value stays within 0 to 100: one line up at 0 stays at 0, and a track
    // position of 1000 ends at 100.
    for (const auto& s : steps) {
        view_->OnVScroll(s.code, s.track);
        EXPECT_EQ(v->value(), s.expected) << s.code;
    }
    view_->OnVScroll(SB_TOP);
    EXPECT_NEAR(note_->getPan().y, 0.0f, 1.0f);
    view_->OnVScroll(SB_PAGEDOWN);
    const float down = note_->getPan().y;
    EXPECT_GT(down, 0.0f);
    view_->OnHScroll(SB_TOP);
    // Scrolling sideways must leave the vertical pan as it was.
    EXPECT_NEAR(note_->getPan().y, down, 1e-3);
    // Every code at small and large zooms.
    for (float zoom : {0.25f, 4.0f}) {
        SetZoom(zoom);
        // The scroll codes run from 0 to 8, so -1 and 9 try one unknown code on either side of
        // them.
        for (int code = -1; code <= 9; ++code) {
            view_->OnVScroll(code, 50);
            view_->OnHScroll(code, 50);
            EXPECT_TRUE(std::isfinite(note_->getPan().x));
            EXPECT_TRUE(std::isfinite(note_->getPan().y));
        }
    }
}

// ---- Frame commands and states

TEST_F(EditingTest, CtrlBStylesTextOnlyInTextMode) {
    // Ctrl+B is the frame's command 3418, which the route hands to the editor.
    bool found = false;
    for (const KavelAccelerator& a : MainAccelerators())
        if (a.id == ID_NOTE_TEXT_BOLD)
            found = a.keys.contains(QKeySequence(Qt::ControlModifier | Qt::Key_B));
    EXPECT_TRUE(found);
    editor_test::Subscriber style(UM_NOTE_TEXT_STYLE);
    // Outside text mode the command publishes nothing. The same call is repeated after the mode
    // switch, so the mode is the only difference between the two counts.
    view_->OnTextStyleCommand(1);
    EXPECT_EQ(style.count, 0);
    SendKavelMessage(view_, UM_NOTE_SET_CANVAS_MODE, 0, 1);
    view_->OnTextStyleCommand(1);
    EXPECT_EQ(style.count, 1);
}

TEST_F(EditingTest, PrintPreviewWaitsForEveryThumbnail) {
    // The state is read from the document's record at each query, so switching the flag is enough
    // and no reload is needed.
    Document()->Record().allLoaded = 0;
    EXPECT_EQ(State(ID_NOTE_PRINT_PREVIEW), 0);
    Document()->Record().allLoaded = 1;
    EXPECT_EQ(State(ID_NOTE_PRINT_PREVIEW), 1);
}

// The print preview's grid draws each page as it is: a stroke just made shows at once, before
// the page's thumbnail has been renewed.
TEST_F(EditingTest, ThePrintPreviewsGridShowsAStrokeJustMade) {
    const std::unique_ptr<INotePrintPreviewNote> preview = view_->MakePrintPreviewNote();
    ASSERT_NE(preview, nullptr);
    // Counts the pixels whose grey value is below 235, so near-white paper is left out and dark
    // ink is counted.
    const auto marked = [](const QImage& picture) {
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qGray(picture.pixel(x, y)) < 235) ++n;
        return n;
    };
    const PrintPreviewPages before = preview->GetPages();
    ASSERT_EQ(before.pageCount, 1);
    ASSERT_TRUE(before.thumbnail);
    // The blank page is counted too, because paper may have dark pixels of its own. The stroke has
    // to add more than 20 to this number.
    const int blank = marked(before.thumbnail(0));
    // A dark ink pen, whatever pen the tests before left as the current one.
    ControlCore::CanvasHelper* helper = note_->getCanvasHelper();
    ASSERT_NE(helper, nullptr);
    ASSERT_TRUE(helper->setSettingPenName(QStringLiteral("InkPen")));
    // Opaque black as an ARGB word doesn't fit a signed int as a positive number, hence the cast;
    // its bits are what matters.
    helper->setSettingPenColor(static_cast<int>(0xFF000000u));
    helper->setSettingPenSize(8.0f);
    PenStroke(canvas_, QPointF(200, 200), QPointF(400, 300));
    ASSERT_EQ(PageObjects(), 1);
    // The pages are asked for again after the stroke, with no wait for a thumbnail in between.
    const PrintPreviewPages pages = preview->GetPages();
    EXPECT_EQ(pages.thumbnailCount, 1);
    EXPECT_EQ(pages.loadedCount, 1);
    const QImage shown = pages.thumbnail(0);
    ASSERT_FALSE(shown.isNull());
    EXPECT_GT(marked(shown), blank + 20) << "the grid's picture lacks the stroke";
    // No page beyond the note's.
    EXPECT_TRUE(pages.thumbnail(1).isNull());
}

// ---- The object clipboard

TEST_F(EditingTest, CopyWithNothingSelectedEmptiesTheClipboard) {
    // Text is put on the clipboard first so that an empty clipboard afterwards can only be the
    // command's doing. It is put back before the cut, because the copy has already removed it.
    Clipboard()->setText(QStringLiteral("before"));
    CloseControl();
    SendKavelMessage(view_, UM_NOTE_COPY_OBJECT, 0, 0);
    EXPECT_TRUE(Clipboard()->text().isEmpty());
    Clipboard()->setText(QStringLiteral("before"));
    SendKavelMessage(view_, UM_NOTE_CUT_OBJECT, 0, 0);
    EXPECT_TRUE(Clipboard()->text().isEmpty());
}

TEST_F(EditingTest, CutRemovesTheRecordedSelectionAndMovesTheCaretOnlyBackward) {
    Orvi::OrviControlTextBox* box = EditBox(QStringLiteral("Hello world"));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(view_->GetTextObjectState(), 2);
    Select(box, 11, 5);  // made backwards
    int caret = box->GetTextCursorPosition();
    SendKavelMessage(view_, UM_NOTE_CUT_OBJECT, 0, 0);
    EXPECT_EQ(Text(box), "Hello");
    EXPECT_EQ(Clipboard()->text(), " world");
    // A selection made from 11 back to 5 loses 6 units, so the caret moves back by 6: from 11 to
    // 5, for instance. It never goes below 0.
    EXPECT_EQ(box->GetTextCursorPosition(), std::max(0, caret - 6));
    // The recorded range is reset after the cut, so that a later command doesn't apply the old
    // positions to the shortened text.
    EXPECT_EQ(view_->Listeners().textSelectionStart, 0);
    EXPECT_EQ(view_->Listeners().textSelectionEnd, 0);

    SetText(box, QStringLiteral("Hello world"));
    Select(box, 0, 6);  // made forwards
    caret = box->GetTextCursorPosition();
    SendKavelMessage(view_, UM_NOTE_CUT_OBJECT, 0, 0);
    EXPECT_EQ(Text(box), "world");
    EXPECT_EQ(Clipboard()->text(), "Hello ");
    // For a selection made forwards the caret isn't moved back by the cut length. It is only held
    // to the end of the remaining text, which is 5 units long.
    EXPECT_EQ(box->GetTextCursorPosition(), std::min(caret, 5));
}

TEST_F(EditingTest, StaleAndOddSelectionsNeverCutOutsideTheTextOrSplitAPair) {
    Orvi::OrviControlTextBox* box = EditBox(QStringLiteral("ab"));
    ASSERT_NE(box, nullptr);
    // The string is four units long: x at 0, the pair at 1 and 2, y at 3. Removing only 1 to 2 or
    // 2 to 3 would leave half a character behind.
    const QString pair = QString::fromUtf16(u"x\U0001F600y");  // x, a surrogate pair, y
    const struct {
        int recordedStart, recordedEnd;  // what the view recorded
        int boxStart, boxEnd;            // the box's own selection
        const char16_t* expected;
    } cases[] = {
        {-5, -2, 0, 1, u"\U0001F600y"},  // negative: the box's own
        {50, 60, 3, 4, u"x\U0001F600"},  // past the text
        {3, 1, 1, 3, u"xy"},             // reversed, over the pair
        {0, 0, 0, 0, u"x\U0001F600y"},   // nothing selected
    };
    for (const auto& c : cases) {
        SetText(box, pair);
        // The box and the view are set separately, not through Select(), so that the two can
        // disagree. With -5 to -2 recorded, the box's own 0 to 1 is used and x goes; with 3 to 1
        // recorded, the range is put in order and the whole pair goes.
        box->SetSelection(c.boxStart, c.boxEnd);
        view_->SetObjectControlTextSelection(c.recordedStart, c.recordedEnd);
        view_->OnTextMenuSelected(ID_TEXT_MENU_DELETE);
        EXPECT_EQ(Text(box), QString::fromUtf16(c.expected))
            << c.recordedStart << "," << c.recordedEnd;
        const int at = box->GetTextCursorPosition();
        EXPECT_GE(at, 0);
        EXPECT_LE(at, Text(box).size());
    }
}

TEST_F(EditingTest, APasteThatWouldPassTheLimitIsRefused) {
    const struct {
        int current, pasted;
        // The sum has to stay below 5000: 4990 + 10 is refused, while 4989 + 10 makes 4999 and is
        // accepted. A refused paste adds nothing at all rather than being shortened to fit.
        bool accepted;
    } cases[] = {{4990, 10, false}, {4989, 10, true}, {0, 100000, false}};
    for (const auto& c : cases) {
        Orvi::OrviControlTextBox* box = EditBox(QString(c.current, QLatin1Char('a')));
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(Text(box).size(), c.current);
        // With the caret at the end, the pasted text is simply added on, so the length alone tells
        // whether it was taken.
        box->SetTextCursorPosition(c.current);
        const int before = Notices();
        Clipboard()->setText(QString(c.pasted, QLatin1Char('b')));
        SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT, 0, 0);
        EXPECT_EQ(Text(box).size(), c.accepted ? c.current + c.pasted : c.current) << c.current;
        // A refusal shows exactly one notice and an accepted paste shows none. The loop below
        // closes the notice before the next case.
        EXPECT_EQ(Notices(), c.accepted ? before : before + 1) << c.current;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<COneButtonDialog*>(w) != nullptr) w->close();
    }
}

TEST_F(EditingTest, APictureOnlyClipboardDoesNotEnablePasteWhileEditing) {
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    Clipboard()->setImage(image);
    // With no control open, a picture is something that can be pasted as an object, so the check
    // answers 1. While a text box is being edited only text will do.
    CloseControl();
    EXPECT_EQ(SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT_CHECK, 0, 0), 1);
    ASSERT_NE(EditBox(QStringLiteral("t")), nullptr);
    // The picture is put on the clipboard again after the text box was opened, so that the answer
    // depends only on the editing state.
    Clipboard()->setImage(image);
    EXPECT_EQ(SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT_CHECK, 0, 0), 0);
    Clipboard()->setText(QStringLiteral("text"));
    EXPECT_EQ(SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT_CHECK, 0, 0), 1);
}

TEST_F(EditingTest, PicturesPastPastTheBitmapBoundsAreRefused) {
    CloseControl();
    const int before = PageObjects();
    // The picture is 16385 wide but only 2 high, so one oversized side is enough for a refusal,
    // however small the area is.
    Clipboard()->setImage(QImage(16385, 2, QImage::Format_ARGB32_Premultiplied));
    SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT, 0, 0);
    EXPECT_EQ(PageObjects(), before);
    QImage small(30, 20, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::green);
    Clipboard()->setImage(small);
    SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT, 0, 0);
    EXPECT_EQ(PageObjects(), before + 1);
    // Text with NULs and a lone surrogate becomes a text box.
    CloseControl();
    const char16_t odd[] = {u'a', 0, u'b', 0xD800, u'c'};
    // The length of 5 is given explicitly because the array holds a NUL at index 1; without it the
    // string would end after the first letter.
    Clipboard()->setText(QString::fromUtf16(odd, 5));
    SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT, 0, 0);
    EXPECT_EQ(PageObjects(), before + 2);
}

// ---- The editing keys

TEST_F(EditingTest, CtrlZWithTheLeftButtonHeldDoesNothing) {
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    PenStroke(canvas_, QPointF(200, 200), QPointF(400, 300));
    ASSERT_EQ(PageObjects(), 1);
    ASSERT_TRUE(note_->isUndoable());
    canvas_->setFocus();
    // The button is held on another widget so that the press doesn't start a stroke on the canvas.
    // The held state is the application's, so the canvas's key handling still sees it.
    QWidget* other = parts_.libraryBar;
    ASSERT_NE(other, nullptr);
    QTest::mousePress(other, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    ASSERT_TRUE(QGuiApplication::mouseButtons() & Qt::LeftButton);
    QTest::keyClick(canvas_, Qt::Key_Z, Qt::ControlModifier);
    // The stroke is still there while the button is down. After the release the very same key
    // removes it, which shows that the key itself was working.
    EXPECT_EQ(PageObjects(), 1);
    QTest::mouseRelease(other, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QTest::keyClick(canvas_, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(PageObjects(), 0);
}

TEST_F(EditingTest, CtrlShiftZRedoesAsCtrlYDoes) {
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    PenStroke(canvas_, QPointF(200, 200), QPointF(400, 300));
    ASSERT_EQ(PageObjects(), 1);
    canvas_->setFocus();
    for (const auto& redo : {QKeyCombination(Qt::ControlModifier, Qt::Key_Y),
                             QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)}) {
        // Each pass undoes and then redoes the stroke, so the second shortcut starts from the same
        // single object as the first.
        QTest::keyClick(canvas_, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(PageObjects(), 0);
        QTest::keyClick(canvas_, redo.key(), redo.keyboardModifiers());
        EXPECT_EQ(PageObjects(), 1) << redo.toCombined();
    }
}

TEST_F(EditingTest, KeysWithATextBoxAreTheEditorsBeforeTheFramesAccelerators) {
    Orvi::OrviControlTextBox* box = EditBox(QStringLiteral("Hello world"));
    ASSERT_NE(box, nullptr);
    Select(box, 0, 5);
    QTest::keyClick(canvas_, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard()->text(), "Hello");
    // Copying leaves the selection as it was, so Ctrl+X cuts the same five characters without a
    // new selection. After the cut the selection has to be made afresh.
    QTest::keyClick(canvas_, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Text(box), " world");
    Select(box, 0, 1);
    QTest::keyClick(canvas_, Qt::Key_Delete);
    EXPECT_EQ(Text(box), "world");
    // Escape with a selection collapses it to its end.
    Select(box, 1, 3);
    QTest::keyClick(canvas_, Qt::Key_Escape);
    EXPECT_EQ(view_->Listeners().textSelectionStart, 3);
    EXPECT_EQ(view_->Listeners().textSelectionEnd, 3);
    // Qt sends ShortcutOverride before it matches shortcuts, which gives the editor its chance to
    // claim a key. Ctrl+X is claimed; Shift+Delete is left to others.
    QKeyEvent shiftDelete(QEvent::ShortcutOverride, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_FALSE(view_->IsEditKey(&shiftDelete));
    QKeyEvent ctrlX(QEvent::ShortcutOverride, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(view_->IsEditKey(&ctrlX));
}

TEST_F(EditingTest, ShiftF10OpensTheMenuOnlyWithASelection) {
    CloseControl();
    QKeyEvent shiftF10(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
    // False means that the key was not taken. The same event is sent again once a picture is
    // selected, so the selection is the only thing that changed.
    EXPECT_FALSE(view_->TranslateEditKeys(&shiftF10));
    Orvi::ObjectBase* picture = SelectedPicture();
    ASSERT_NE(picture, nullptr);
    Orvi::OrviControlBase* control = objects_->getCurrentControl();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(view_->TranslateEditKeys(&shiftF10));
    // The control shows the menu it was given (the object panels give one).
    EXPECT_EQ(control->IsContextMenuVisible(), control->GetContextMenu() != nullptr);
}

TEST_F(EditingTest, DeletingAVoiceTagAsksAndCancelKeepsIt) {
    ConfirmAnswer confirm;
    view_->SetConfirm(&confirm);
    Orvi::ObjectBase* picture = SelectedPicture();
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(objects_->getCurrentControl(), nullptr);
    // The selected picture is turned into a voice tag by its type alone. It stays selected, so the
    // Delete key acts on it.
    ASSERT_TRUE(setObjectType(picture, OBJECT_TYPE_VOICE_TAG));
    const int before = PageObjects();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // The return value tells whether the key was used up. It is true on a cancel, so nothing
    // further along acts on it, and false once the object has been deleted.
    EXPECT_TRUE(view_->TranslateEditKeys(&del));  // cancelled: taken, nothing deleted
    EXPECT_EQ(confirm.asked, 1);
    EXPECT_EQ(confirm.lastText, "This voice tag will be deleted.");
    EXPECT_EQ(PageObjects(), before);
    confirm.yes = true;
    EXPECT_FALSE(view_->TranslateEditKeys(&del));  // deleted, and passed on
    EXPECT_EQ(PageObjects(), before - 1);
    // The view outlives this local answerer, so the pointer is taken back before the test ends.
    view_->SetConfirm(nullptr);
}

// ---- Hand-over to another note's tab

TEST_F(EditingTest, ASelectionHeldOverAnotherTabIsPastedThereNotWhenItComesBack) {
    CNoteEditView* other = Open("g.kvx", 1);
    ASSERT_NE(other, nullptr);
    QMdiArea* area = nullptr;
    // Climbs from the view through its parents until it meets the MDI area, which holds the tab
    // bar.
    for (QWidget* w = view_->parentWidget(); w != nullptr && area == nullptr; w = w->parentWidget())
        area = qobject_cast<QMdiArea*>(w);
    ASSERT_NE(area, nullptr);
    QTabBar* tabs = area->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    const QList<QMdiSubWindow*> windows = area->subWindowList();
    // The position in the subwindow list serves as the tab index. With exactly two tabs, the other
    // one is 1 - viewTab.
    int viewTab = -1;
    for (int i = 0; i < windows.size(); ++i)
        if (windows[i]->isAncestorOf(view_)) viewTab = i;
    ASSERT_GE(viewTab, 0);
    const int otherTab = 1 - viewTab;
    // The dragged view's tab has to be the current one, because dragging over the current tab
    // doesn't arm a hand-over.
    tabs->setCurrentIndex(viewTab);
    QCoreApplication::processEvents();
    ASSERT_NE(SelectedPicture(), nullptr);
    ASSERT_NE(objects_->getCurrentControl(), nullptr);
    ControlCore::NoteHelper* otherNote = other->GetNoteHelper();
    const int before = otherNote->getCurrentPageDoc()->GetObjectCount(true);
    // Drag positions are passed in screen coordinates, so the tab's centre and the canvas point
    // are both mapped to them.
    const QPoint overOther = tabs->mapToGlobal(tabs->tabRect(otherTab).center());
    const QPoint inCanvas = canvas_->mapToGlobal(QPoint(20, 20));

    // Back into the canvas before the time is up: nothing moves.
    view_->TrackObjectDragToTab(overOther);
    EXPECT_TRUE(view_->IsHandOverArmed());
    view_->TrackObjectDragToTab(inCanvas);
    EXPECT_FALSE(view_->IsHandOverArmed());
    // The timer handler is called directly, as if it had fired late. Since leaving the tab
    // disarmed the hand-over, it must do nothing.
    view_->OnHandOverTimer();
    EXPECT_EQ(otherNote->getCurrentPageDoc()->GetObjectCount(true), before);
    EXPECT_EQ(tabs->currentIndex(), viewTab);

    // Held over the tab until the timer fires: the other note gets the picture.
    ASSERT_NE(SelectedPicture(), nullptr);
    view_->TrackObjectDragToTab(overOther);
    ASSERT_TRUE(view_->IsHandOverArmed());
    // Calling the handler instead of waiting keeps the test independent of the delay. The other
    // tab becomes current and its page gains one object.
    view_->OnHandOverTimer();
    EXPECT_EQ(tabs->currentIndex(), otherTab);
    EXPECT_EQ(otherNote->getCurrentPageDoc()->GetObjectCount(true), before + 1);
    EXPECT_FALSE(view_->IsHandOverArmed());
    // The active tab is no hand-over.
    view_->TrackObjectDragToTab(tabs->mapToGlobal(tabs->tabRect(otherTab).center()));
    EXPECT_FALSE(view_->IsHandOverArmed());
}

// ---- The text box's menu

TEST_F(EditingTest, TheMenuItemsFollowTheSelectionAndTheClipboard) {
    Orvi::OrviContextMenu* menu = view_->Listeners().textContextMenu;
    ASSERT_NE(menu, nullptr);
    Orvi::OrviControlTextBox* box = EditBox(QStringLiteral("some text"));
    ASSERT_NE(box, nullptr);
    const struct {
        const char16_t* text;
        int selStart, selEnd;
        const char16_t* clipboard;
        bool cut, paste, selectAll;
    } cases[] = {
        {u"some text", 0, 0, u"", false, false, true},
        {u"some text", 0, 4, u"", true, false, true},
        {u"some text", 0, 0, u"clip", false, true, true},
        {u"", 0, 0, u"clip", false, true, false},
    };
    // Cut, copy and delete depend on a selection, paste on text in the clipboard, and select all
    // on the box not being empty. Each case sets all three afresh and then asks for the items to
    // be updated.
    for (const auto& c : cases) {
        SetText(box, QString::fromUtf16(c.text));
        box->SetSelection(c.selStart, c.selEnd);
        Clipboard()->setText(QString::fromUtf16(c.clipboard));
        view_->EnableTextObjectEditableMenuItem();
        EXPECT_EQ(menu->getItemEnabled(ID_TEXT_MENU_CUT), c.cut);
        EXPECT_EQ(menu->getItemEnabled(ID_TEXT_MENU_COPY), c.cut);
        EXPECT_EQ(menu->getItemEnabled(ID_TEXT_MENU_DELETE), c.cut);
        EXPECT_EQ(menu->getItemEnabled(ID_TEXT_MENU_PASTE), c.paste);
        EXPECT_EQ(menu->getItemEnabled(ID_TEXT_MENU_SELECT_ALL), c.selectAll);
    }
}

TEST_F(EditingTest, MenuPasteKeepsTheLimitAndAChoiceWithoutABoxDoesNothing) {
    Orvi::OrviControlTextBox* box = EditBox(QString(4900, QLatin1Char('a')));
    ASSERT_NE(box, nullptr);
    box->SetTextCursorPosition(4900);
    Clipboard()->setText(QString(100, QLatin1Char('b')));
    view_->OnTextMenuSelected(ID_TEXT_MENU_PASTE);
    // 4900 + 100 would reach 5000 and is refused as a whole; 99 fit and make 4999. The menu keeps
    // the same limit as the paste message.
    EXPECT_EQ(Text(box).size(), 4900);
    Clipboard()->setText(QString(99, QLatin1Char('b')));
    view_->OnTextMenuSelected(ID_TEXT_MENU_PASTE);
    EXPECT_EQ(Text(box).size(), 4999);
    view_->OnTextMenuSelected(ID_TEXT_MENU_SELECT_ALL);
    view_->OnTextMenuSelected(ID_TEXT_MENU_COPY);
    EXPECT_EQ(Clipboard()->text().size(), 4999);
    // A page shown again has no control.
    note_->setPageDoc(0, 0);
    QCoreApplication::sendPostedEvents();
    // Confirms that no text box is left. The choices below, the unknown id 4242 among them, must
    // then touch neither the clipboard nor the state.
    ASSERT_EQ(view_->GetTextObjectState(), 0);
    Clipboard()->setText(QStringLiteral("kept"));
    for (int id : {int(ID_TEXT_MENU_CUT), int(ID_TEXT_MENU_COPY), int(ID_TEXT_MENU_PASTE),
                   int(ID_TEXT_MENU_DELETE), int(ID_TEXT_MENU_SELECT_ALL), 4242})
        view_->OnTextMenuSelected(id);
    EXPECT_EQ(Clipboard()->text(), "kept");
    EXPECT_EQ(view_->GetTextObjectState(), 0);
}

// Random keys, pastes and menu choices while text boxes and pictures open and close.
TEST_F(EditingTest, RandomKeysPastesAndChoicesLeaveTheEditorWhole) {
    // The fixed seed gives the same sequence on each run, so a failure can be reproduced.
    std::mt19937 random(115);
    const Qt::Key keys[] = {Qt::Key_C,      Qt::Key_X, Qt::Key_V,   Qt::Key_Delete, Qt::Key_Escape,
                            Qt::Key_Insert, Qt::Key_A, Qt::Key_F10, Qt::Key_0,      Qt::Key_Plus};
    const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ControlModifier, Qt::ShiftModifier,
                                          Qt::ControlModifier | Qt::ShiftModifier};
    const int menu[] = {ID_TEXT_MENU_CUT, ID_TEXT_MENU_COPY, ID_TEXT_MENU_PASTE,
                        ID_TEXT_MENU_DELETE, ID_TEXT_MENU_SELECT_ALL};
    ConfirmAnswer confirm;
    // Confirms each deletion, so a question never stops an object from being removed.
    confirm.yes = true;
    view_->SetConfirm(&confirm);
    for (int i = 0; i < 1000; ++i) {
        // Values 0 to 4 each pick one action, and the remaining 5, 6 and 7 all send a key, so
        // about three rounds in eight are keys.
        switch (random() % 8) {
            case 0:
                EditBox(QStringLiteral("random text \U0001F600"));
                break;
            case 1:
                CloseControl();
                break;
            case 2: {
                Orvi::OrviControlTextBox* box = view_->GetCurrentTextBox();
                // Both ends range from -10 to 29 while the text opened in case 0 is 14 units long.
                // Negative, reversed and overlong selections therefore all occur.
                if (box != nullptr)
                    view_->SetObjectControlTextSelection(int(random() % 40) - 10,
                                                         int(random() % 40) - 10);
                break;
            }
            case 3:
                Clipboard()->setText(QString(int(random() % 60), QLatin1Char('z')));
                break;
            case 4:
                view_->OnTextMenuSelected(menu[random() % std::size(menu)]);
                break;
            default: {
                QKeyEvent key(QEvent::KeyPress, keys[random() % std::size(keys)],
                              mods[random() % std::size(mods)]);
                view_->TranslateEditKeys(&key);
                break;
            }
        }
        // Limits how far the page grows over the 1000 rounds, since pastes keep adding objects.
        if (PageObjects() > 40) {
            CloseControl();
            objects_->getObjectListInCurrentPageDoc();
            SendKavelMessage(view_, UM_NOTE_DELETE_OBJECT, 0, 0);
        }
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<COneButtonDialog*>(w) != nullptr) w->close();
    // No exact content is expected after random input; what counts is that the note is still open
    // once all the rounds are through.
    EXPECT_TRUE(view_->IsNoteOpen());
    view_->SetConfirm(nullptr);
}

}  // namespace
