/*
 * Drives a rich-text edit box through real Qt events and direct calls, then checks the object's
 * text, the selection, the painted pixels and what the listener heard. Helper scenes put the box
 * on a shown canvas, directly or through its control, and hold both until the box is closed. Keys,
 * input-method events and hand-timed touches go in at the box or its window; results come back
 * from the text object, input-method queries and recorded reports. The touch cases run over both
 * routes, chosen by a flag that must be set before a scene is built. Overlays are compared with
 * stored pictures, and seeded random streams check the lasting rules.
 */
#include "orvi/OrviTextBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <vector>

#include "CommandEvent/OrviCommandEvent.h"
#include "QuietControlHost.h"
#include "Text/TextBoxLayout/TextBoxLayout.h"
#include "TextTestFonts.h"
#include "kavel_test/Golden.h"
#include "kavel_test/HeldObject.h"
#include "kavel_test/MotionEvents.h"
#include "kavel_test/ScratchNote.h"
#include "kavel_test/Text.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviControlTextBox.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/TextBoxViewEntryPoints.h"

namespace {

using Orvi::ControlCoordinateInfo;
using Orvi::ObjectTextBox;
using Orvi::OrviCommandEvent;
using Orvi::OrviContextMenu;
using Orvi::OrviTextBox;
using Orvi::RectF;

// Stands in for the canvas view: records engine commands and pointer presses, and draws the
// text box from its paint as a view does.
class TbxCanvas : public QWidget {
public:
    // One recorded request to show a context menu, with its point in screen coordinates. The popup
    // is held by QPointer, so it reads as null once the menu is deleted instead of dangling.
    struct Show {
        int x, y;
        QPointer<QMenu> popup;
    };
    // Engine commands arrive as posted custom events, so a test has to flush the canvas's posted
    // events before it reads the record. Other event types must go on to QWidget::event, which is
    // what calls the paint and mouse overrides below.
    bool event(QEvent* e) override {
        if (e->type() == OrviCommandEvent::EventType()) {
            auto* command = static_cast<OrviCommandEvent*>(e);
            // Commands other than the context menu are consumed without a record, so the size of
            // the list counts menu requests alone.
            if (command->command == OrviContextMenu::CONTEXTMENU_MESSAGE_ID)
                shows.push_back({command->x, command->y, command->popup});
            return true;
        }
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override {
        // Counted before the check for a box, so a repaint is seen even while no box is attached.
        // Tests compare this count before and after a call to tell whether that call caused a
        // repaint.
        ++paints;
        if (!box) return;
        QPainter painter(this);
        box->onDraw(&painter);
    }
    // A press reaches the canvas when the box on top of it ignores the event, since Qt then offers
    // it to the parent. Accepting it here ends that journey.
    void mousePressEvent(QMouseEvent* e) override {
        ++presses;
        e->accept();
    }

    // Not owned. The scene clears it before the box is deleted, because a late paint event would
    // otherwise draw through a dead pointer.
    OrviTextBox* box = nullptr;
    std::vector<Show> shows;
    int paints = 0;
    int presses = 0;
};

// The control's side: a geometry to hand out and a record of the reports.
struct TbxListener : Orvi::OrviTextBoxActionEventListener {
    void OnRequestScroll(float dx, float dy) override { scrolls.push_back({dx, dy}); }
    // Hands out a copy of the current values at each request, so a test can change the geometry
    // between two calls and the next request sees the change.
    void OnRequestCoordinateInfo(ControlCoordinateInfo* out) override { *out = info; }
    void OnSettingTextInfoChanged(Orvi::OrviSettingTextInfo* i) override {
        // Counts reports as well as keeping the last size, so a test can tell a repeated report of
        // the same size from no report.
        ++settings;
        lastSize = i->size;
    }
    void OnObjectChanged(ObjectTextBox*, bool) override { ++changes; }
    void OnExceedLimit() override {}
    void OnMoreButtonDown(ObjectTextBox*) override { ++moreButtons; }
    bool OnSelectionChanged(int start, int end) override {
        selections.push_back({start, end});
        return true;
    }
    void OnUndo() override {}
    void OnFocusChanged(bool focused) override { focusReports.push_back(focused); }

    // The scene fills in the frame; tests overwrite the rest. In the order of its fields, the
    // first two are subtracted from a page point, the third multiplies the result and the frame's
    // left and top are added. With {5, 10, 2, {7, 3, ...}} the page point (20, 30) lands on (37,
    // 43).
    ControlCoordinateInfo info;
    std::vector<std::pair<float, float>> scrolls;
    int settings = 0;
    float lastSize = 0;
    int changes = 0;
    int moreButtons = 0;
    // Start and end of each report in the order they came. Scene set-up can add entries too, so
    // tests clear the list just before the step they want to observe.
    std::vector<std::pair<int, int>> selections;
    std::vector<bool> focusReports;
};

// Counts the key presses that reach a widget.
class TbxKeyWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) ++keys;
        // Returning false lets the event carry on to the watched widget, so watching does not
        // change what the keys do.
        return false;
    }
    int keys = 0;
};

// Held in the object registry, as a page holds its objects: a control holds what it lists there
// too, and the last of the holds to go deletes the object.
kavel_test::HeldObject<ObjectTextBox> TbxObject(const std::u16string& text, RectF rect,
                                                float size = 20) {
    // The fonts are registered before the text is built, so measuring and drawing use the pinned
    // faces and the widths and pictures come out the same on each machine.
    text_test::RegisterPinnedFonts();
    auto box = std::make_unique<ObjectTextBox>();
    Orvi::String s;
    EXPECT_TRUE(s.Construct(kavel_test::U(text.c_str()), int(text.size())));
    EXPECT_TRUE(box->Construct(&s));
    // With no margins the text starts at the edges of the rectangle, so tests can work out
    // positions from the rectangle alone.
    EXPECT_TRUE(box->SetMargin(0, 0, 0, 0));
    EXPECT_TRUE(box->SetRect(rect, false));
    ObjectTextBox::TextSpanInfo span;
    span.start = 0;
    // Span ends are 16-bit, so a text given here must stay below 65,536 units. The longest one in
    // these tests has 5,000.
    span.end = uint16_t(text.size());
    span.intervalType = 1;
    span.type = ObjectTextBox::SPAN_TYPE_FONT_SIZE;
    span.value.size = size;
    EXPECT_TRUE(box->AppendSpan(&span));
    // The span below carries a plain pointer to this string, so the holder has to live at least
    // until AppendSpan returns. The same span struct is used again, which gives the font name the
    // range of the size span.
    auto name = kavel_test::Str(text_test::kSans);
    span.type = ObjectTextBox::SPAN_TYPE_FONT_NAME;
    span.value.name = name.get();
    EXPECT_TRUE(box->AppendSpan(&span));
    // The unique_ptr gives up ownership here and the holder takes over. Deleting the object by
    // hand after this would delete it twice.
    return kavel_test::Hold(box.release());
}

// "a", "b" and "c" on three lines 100 high (300 in all).
kavel_test::HeldObject<ObjectTextBox> TbxTallLines(RectF rect) {
    // The three letters with their two breaks make five units. The fixed spacing makes the heights
    // independent of the font: in a box 100 high, 200 of the 300 are hidden, which is the whole
    // range the pan can cover.
    auto object = TbxObject(u"a\nb\nc", rect);
    ObjectTextBox::TextParagraphInfo p;
    p.type = ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING;
    p.start = 0;
    p.end = 3;
    p.value.number = 0;
    p.spacing = 100;
    EXPECT_TRUE(object->AppendParagraph(&p));
    return object;
}

// Set while a test runs through the text-box control: the control makes the box over the object
// as the canvas view installs it, and the touches reach the box through it.
bool tbxThroughControl = false;

// The canvas view's side of a text-box control: what the control reports goes on to the
// listener the box reports to when it is used without a control.
struct TbxControlHost : engine_test::QuietControlHost,
                        Orvi::OrviControlTextBox::TextBoxActionEventListener {
    // Keeps only a pointer, so the listener must outlive the host. The scene ensures this by
    // declaring its listener first, as members are destroyed in reverse order.
    explicit TbxControlHost(TbxListener* to) : listener(to) {}
    void OnRequestCoordinateInfo(ControlCoordinateInfo* info) override {
        listener->OnRequestCoordinateInfo(info);
    }
    void OnRequestScroll(float dx, float dy) override { listener->OnRequestScroll(dx, dy); }
    void OnTextSettingChanged(Orvi::OrviSettingTextInfo* info) override {
        listener->OnSettingTextInfoChanged(info);
    }
    // The box's own listener call returns a bool, but this report has no result, so the listener's
    // answer is dropped.
    void OnTextSelectionChanged(int start, int end) override {
        listener->OnSelectionChanged(start, end);
    }
    void OnMoreButtonPressed(ObjectTextBox* object) override { listener->OnMoreButtonDown(object); }
    void OnTextFocusChanged(bool focused) override { listener->OnFocusChanged(focused); }
    TbxListener* listener;
};

// A shown canvas with a text box editing the object, as the control sets one up (or through the
// control itself while tbxThroughControl is set).
struct TbxScene {
    explicit TbxScene(ObjectTextBox* object) {
        // The canvas is shown before the box exists. A child created under a visible parent stays
        // hidden until it is shown itself, so whether the box is visible depends on the box and
        // its control.
        canvas.resize(640, 480);
        canvas.show();
        listener.info.frame = RectF{0, 0, 640, 480};
        // The flag is read once, here. The destructor looks at the control pointer instead, so
        // changing the flag during a test cannot mismatch set-up and teardown.
        if (tbxThroughControl) {
            Install(object);
        } else {
            box = new OrviTextBox(&canvas, 1000, 1000);
            // The object goes in before the listener, so the listener's first settings report
            // already describes this object's text.
            box->setObjectText(object);
            box->setTextBoxListener(&listener);
        }
        // Set last, so a paint during the set-up finds no box and draws nothing.
        canvas.box = box;
        // Key events sent with modifiers leave them as the application's state (a touch down
        // reads Shift from it): every test starts with none held.
        QTest::keyRelease(box, Qt::Key_Shift, Qt::NoModifier);
        EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
    }
    // The box must go before the members do: it is a child of the canvas and reports to the
    // listener. The paint pointer is cleared first so that nothing draws a box that is closing.
    ~TbxScene() {
        canvas.box = nullptr;
        if (control) {
            control->Close();
            control.reset();
            // Runs deletions queued with deleteLater now, while the canvas, the host and the
            // listener still exist. Left in the queue, they would run later, in another test's
            // event loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return;
        }
        // Closed and deleted by hand because the box was made with plain new. Its destructor takes
        // it out of the canvas's children, so the canvas does not delete it a second time.
        box->close();
        delete box;
    }
    // The control's box, attached and then made editable as the program does.
    void Install(ObjectTextBox* object) {
        // The control is built on the page of this note, so the note is made first and, as an
        // earlier member, destroyed later.
        note = std::make_unique<kavel_test::ScratchNote>(1, 1000, 1000);
        control = std::make_unique<Orvi::OrviControlTextBox>(note->page);
        EXPECT_TRUE(control->Construct());
        control->SetControlObject(object);
        control->SetPageDoc(note->page);
        control->SetListener(&host);
        control->SetParentWnd(&canvas);
        control->SetMaxMinResizeRect(1000, 1000);
        control->UpdateRectList();
        // The same host serves as general listener and as action listener. Both are set before the
        // attach, so reports made during the attach already reach the test's listener.
        control->SetActionListener(&host);
        // The attach fits the box to its text; the box keeps the size the test gave it, as it
        // does without the control, and is fitted as before afterwards.
        const ObjectTextBox::AutoFitOption fitting = object->GetAutoFitOption();
        // Fitting is switched off only around the attach and the change to editable. Without this
        // the attach would resize the object, and tests that compute points from the rectangle
        // they passed in would miss.
        EXPECT_TRUE(object->SetAutoFitOption(ObjectTextBox::AUTO_FIT_NONE));
        control->OnAttachedToWindow();
        control->SetEditable(true);
        EXPECT_TRUE(object->SetAutoFitOption(fitting));
        // The box is fetched after the attach and kept as a plain pointer. The control owns the
        // life of the box here, so the scene must not delete it on this path.
        box = control->GetTextBox();
        EXPECT_NE(box, nullptr);
        // The caret the attach placed is no selection of the test's.
        listener.selections.clear();
    }
    TbxCanvas canvas;
    TbxListener listener;
    OrviTextBox* box = nullptr;
    // Takes the address of the listener declared above it. Moving this member above the listener
    // would break the destruction order the pointer relies on.
    TbxControlHost host{&listener};
    std::unique_ptr<kavel_test::ScratchNote> note;
    std::unique_ptr<Orvi::OrviControlTextBox> control;
};

TEST(OrviTextBoxWindow, KeysSentToTheTopLevelWindowReachTheFocusedBox) {
    auto object = TbxObject(u"abc", {20, 20, 220, 80});
    TbxScene scene(object.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.canvas));
    TbxKeyWatch watch;
    // The filter sits on the box itself, so the count shows which keys sent to the window were
    // routed to it as the focus widget.
    scene.box->installEventFilter(&watch);
    scene.canvas.activateWindow();
    QApplication::setActiveWindow(&scene.canvas);

    // Before the control focuses it the box takes no keys.
    QTest::keyClick(scene.canvas.windowHandle(), Qt::Key_A);
    EXPECT_EQ(watch.keys, 0);

    scene.box->enableTextInput(true);
    EXPECT_TRUE(scene.box->isVisible());
    EXPECT_TRUE(scene.box->HasFocus());
    // It lies over the box.
    EXPECT_EQ(scene.box->geometry(), QRect(20, 20, 200, 60));
    QTest::keyClick(scene.canvas.windowHandle(), Qt::Key_B);
    QTest::keyClick(scene.canvas.windowHandle(), Qt::Key_Tab);
    EXPECT_EQ(watch.keys, 2);
    EXPECT_TRUE(scene.box->testAttribute(Qt::WA_InputMethodEnabled));
    // Both went into the text, the tab too (it moves no focus).
    EXPECT_EQ(kavel_test::Units(object->GetText()), u"abcb\t");
    EXPECT_TRUE(scene.box->HasFocus());
}

TEST(OrviTextBoxWindow, PointerEventsGoOnToTheCanvas) {
    auto object = TbxObject(u"abc", {20, 20, 220, 80});
    TbxScene scene(object.get());
    scene.box->enableTextInput(true);
    QTest::mouseClick(scene.box, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(scene.canvas.presses, 1);
}

TEST(OrviTextBoxWindow, ContextMenuGoesToTheCaretsBottomLeftOnTheScreen) {
    auto object = TbxObject(u"abc", {20, 30, 220, 90});
    TbxScene scene(object.get());
    // An offset, a ratio and a frame origin that all differ from the defaults, so leaving out or
    // swapping a step of the conversion changes the expected point.
    scene.listener.info = ControlCoordinateInfo{5, 10, 2, RectF{7, 3, 600, 400}};
    OrviContextMenu menu(&scene.canvas, nullptr, nullptr);
    scene.box->setContextMenu(&menu);

    // The caret at the selection's end (after "c") from a text view of the test's own.
    Orvi::TextView* view = native_textboxview_init();
    ASSERT_TRUE(native_textboxview_construct(view));
    ASSERT_TRUE(native_textboxview_setobjecttext(view, object.get()));
    // Measured at 200, the width of the object's rectangle (220 - 20), so the lines break as they
    // do in the box.
    ASSERT_TRUE(native_textboxview_measure(view, 200));
    RectF c{};
    // Index 2 is "c", the last character. The caret at the end of the text stands one pixel inside
    // that character's right edge, hence the minus one below.
    ASSERT_TRUE(native_textboxview_gettextrect(view, 2, &c));
    native_textboxview_finalize(view);
    const int caretLeft = int(c.right - 1);
    const int caretBottom = int(c.bottom);
    const QPoint origin = scene.canvas.mapToGlobal(QPoint(0, 0));
    // Page to screen: add the box's left, subtract the offset, scale, then add the frame and
    // window origins. A caret left of 30 gives (20 + 30 - 5) * 2 + 7 = 97 from the canvas's left
    // edge. The cast cuts off the fraction after the whole sum, not at each step.
    const int x = origin.x() + int((20 + caretLeft - 5) * 2.0f + 7);
    const int y = origin.y() + int((30 + caretBottom - 10) * 2.0f + 3);

    // The point (-1, -1) asks for the default place at the caret. The command is posted, so
    // nothing is recorded until the next line delivers it.
    EXPECT_TRUE(scene.box->ShowContextMenu(-1, -1));
    QCoreApplication::sendPostedEvents(&scene.canvas);
    ASSERT_EQ(scene.canvas.shows.size(), 1u);
    EXPECT_EQ(scene.canvas.shows[0].x, x);
    EXPECT_EQ(scene.canvas.shows[0].y, y);

    // A given point is the canvas's.
    EXPECT_TRUE(scene.box->ShowContextMenu(40, 50));
    QCoreApplication::sendPostedEvents(&scene.canvas);
    ASSERT_EQ(scene.canvas.shows.size(), 2u);
    EXPECT_EQ(scene.canvas.shows[1].x, origin.x() + 40);
    EXPECT_EQ(scene.canvas.shows[1].y, origin.y() + 50);

    // Not visible: nothing shown, still true.
    scene.box->setContextMenuVisible(false);
    EXPECT_TRUE(scene.box->ShowContextMenu(-1, -1));
    QCoreApplication::sendPostedEvents(&scene.canvas);
    EXPECT_EQ(scene.canvas.shows.size(), 2u);
    // The menu is a local declared after the scene and so dies first. The box has to let go of it
    // before that.
    scene.box->setContextMenu(nullptr);
}

TEST(OrviTextBoxWindow, ANewContextMenuHidesThePreviousOne) {
    auto object = TbxObject(u"abc", {20, 30, 220, 90});
    TbxScene scene(object.get());
    auto first = std::make_unique<OrviContextMenu>(&scene.canvas, nullptr, nullptr);
    OrviContextMenu second(&scene.canvas, nullptr, nullptr);
    scene.box->setContextMenu(first.get());
    ASSERT_TRUE(scene.box->ShowContextMenu(-1, -1));
    QCoreApplication::sendPostedEvents(&scene.canvas);
    ASSERT_EQ(scene.canvas.shows.size(), 1u);
    // Held weakly because the menu owns the popup; the assertion then shows it still exists.
    QPointer<QMenu> popup = scene.canvas.shows[0].popup;
    ASSERT_TRUE(popup);
    // The canvas only records the request, so the test opens the popup itself to have something
    // visible for the next call to hide.
    popup->popup(QPoint(scene.canvas.shows[0].x, scene.canvas.shows[0].y));
    ASSERT_TRUE(popup->isVisible());

    scene.box->setContextMenu(&second);
    EXPECT_FALSE(popup->isVisible());
    scene.box->setContextMenu(nullptr);
}

TEST(OrviTextBoxWindow, ListenerHearsTheSelectionsAttributesOnce) {
    auto object = TbxObject(u"abc", {20, 30, 220, 90}, 27);
    // Locals are destroyed in reverse order, so the box is deleted before the canvas, its parent.
    // In the other order the canvas would delete the box and the unique_ptr would delete it again.
    auto canvas = std::make_unique<TbxCanvas>();
    auto box = std::make_unique<OrviTextBox>(canvas.get(), 1000, 1000);
    box->setObjectText(object.get());
    TbxListener listener;
    box->setTextBoxListener(&listener);
    EXPECT_EQ(listener.settings, 1);
    EXPECT_EQ(listener.lastSize, 27);
    box->fit(false);
    // A fit changes no attribute of the selected text, so the count must stay at the one report
    // made when the listener was set.
    EXPECT_EQ(listener.settings, 1);
    box->close();
}

TEST(OrviTextBoxWindow, FitAtAnUnchangedSizeKeepsTheBitmap) {
    auto object = TbxObject(u"abc", {20, 30, 220, 90});
    TbxScene scene(object.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.canvas));
    // Drains the paints left over from showing the window. Otherwise they would be counted as the
    // effect of the first fit.
    QCoreApplication::processEvents();
    const int paints = scene.canvas.paints;
    ASSERT_TRUE(scene.box->fit(false));
    QCoreApplication::processEvents();
    EXPECT_GT(scene.canvas.paints, paints);  // a new bitmap: the canvas repaints
    std::vector<uint32_t> pixels;
    // One row across the full 200 pixel width is kept as a sample, to be compared after the second
    // fit.
    for (int x = 0; x < 200; ++x) pixels.push_back(scene.box->getPixel(x, 20));
    const int after = scene.canvas.paints;
    ASSERT_TRUE(scene.box->fit(false));
    QCoreApplication::processEvents();
    EXPECT_EQ(scene.canvas.paints, after);
    for (int x = 0; x < 200; ++x) EXPECT_EQ(scene.box->getPixel(x, 20), pixels[size_t(x)]) << x;
    // Valid columns run from 0 to 199. One step outside on either side must read as 0 and not
    // touch memory beyond the bitmap.
    EXPECT_EQ(scene.box->getPixel(-1, 0), 0u);
    EXPECT_EQ(scene.box->getPixel(200, 0), 0u);
}

TEST(OrviTextBoxWindow, DrawsTheTextBitmapOverTheBox) {
    // Wide letters at size 40 leave far more than the 100 inked pixels asked for below, so the
    // check does not hang on antialiasing.
    auto object = TbxObject(u"MMMM", {20, 30, 220, 90}, 40);
    TbxScene scene(object.get());
    ASSERT_TRUE(scene.box->fit(false));
    QImage target(640, 480, QImage::Format_ARGB32_Premultiplied);
    // Starting from full transparency makes any pixel with alpha proof that the box drew there.
    // Over a solid background the test could not tell.
    target.fill(Qt::transparent);
    {
        QPainter painter(&target);
        scene.box->onDraw(&painter);
    }
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (qAlpha(target.pixel(x, y)) != 0)
                (QRect(20, 30, 200, 60).contains(x, y) ? inside : outside)++;
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);

    // Without a bitmap nothing is drawn.
    scene.box->close();
    QImage empty(640, 480, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    {
        QPainter painter(&empty);
        scene.box->onDraw(&painter);
    }
    EXPECT_EQ(empty, [] {
        QImage clear(640, 480, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        return clear;
    }());
}

TEST(OrviTextBoxWindow, TheWheelScrollsTheText) {
    // Three lines 100 high in a box 100 high: a notch towards the user shows later lines.
    auto object = TbxTallLines({20, 30, 220, 130});
    TbxScene scene(object.get());
    scene.box->enableTextInput(true);
    // The full text is 300 high and the box 100, so the pan can run from 0 to 200 and the first
    // notch of 120 is not cut short.
    ASSERT_EQ(scene.box->getMaximumHeight(), 300);
    QWheelEvent down(QPointF(10, 10), scene.box->mapToGlobal(QPointF(10, 10)), QPoint(),
                     QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(scene.box, &down);
    EXPECT_FLOAT_EQ(object->GetVerticalPan(), 120);
    EXPECT_TRUE(scene.box->isScrollBarShown());
    // Two notches up from 120 would give -120. The pan stops at 0, so the text cannot be pulled
    // below its top.
    QWheelEvent up(QPointF(10, 10), scene.box->mapToGlobal(QPointF(10, 10)), QPoint(),
                   QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(scene.box, &up);
    EXPECT_FLOAT_EQ(object->GetVerticalPan(), 0);
    // Not editing, the wheel goes on to the canvas.
    scene.box->enableTextInput(false);
    // A fresh event is needed because the accepted flag of a used one would spoil the check. The
    // flag stays false only if neither the box nor its parent takes the event.
    QWheelEvent again(QPointF(10, 10), scene.box->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(scene.box, &again);
    EXPECT_FALSE(again.isAccepted());
    EXPECT_FLOAT_EQ(object->GetVerticalPan(), 0);
}

TEST(OrviTextBoxWindow, AnEditAndThePaintAfterItLayTheTextOutOnce) {
    auto object = TbxObject(u"abc", {20, 30, 220, 90});
    // With vertical fitting the box height follows the text, so fit has a reason to ask for a
    // layout of its own. The count below shows that it shares the one measureText made.
    ASSERT_TRUE(object->SetAutoFitOption(ObjectTextBox::AUTO_FIT_VERTICAL));
    TbxScene scene(object.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.canvas));
    scene.box->enableTextInput(true);
    ASSERT_TRUE(scene.box->fit(true));
    scene.canvas.repaint();
    auto more = kavel_test::Str("defg");
    // The text is inserted into the object directly, not typed into the box, so the test calls
    // measureText afterwards to have the box lay it out again.
    ASSERT_TRUE(object->InsertText(more.get(), 3));
    // The counter covers all layouts in the process, so only differences mean anything. It is read
    // after the insertion and before the first call that may lay out.
    const int before = Orvi::TextBoxLayout::LayoutCount();
    scene.box->measureText();
    ASSERT_TRUE(scene.box->fit(true));
    const int paints = scene.canvas.paints;
    // repaint() paints at once, while update() may merge requests. That is why exactly two more
    // paints can be demanded.
    scene.canvas.repaint();
    scene.canvas.repaint();
    ASSERT_EQ(scene.canvas.paints, paints + 2);
    EXPECT_EQ(Orvi::TextBoxLayout::LayoutCount() - before, 1);

    // A typed key, the end of typing and the paints after them: one layout as well.
    scene.canvas.activateWindow();
    QApplication::setActiveWindow(&scene.canvas);
    ASSERT_TRUE(scene.box->HasFocus());
    const int typed = Orvi::TextBoxLayout::LayoutCount();
    QTest::keyClick(scene.box, Qt::Key_H);
    scene.canvas.repaint();
    QTest::qWait(50);  // the end-of-typing timer and a blink
    scene.canvas.repaint();
    // The caret stayed at 3 when "defg" was inserted behind it, so the typed "h" lands between
    // "abc" and "defg".
    EXPECT_EQ(kavel_test::Units(object->GetText()), u"abchdefg");
    EXPECT_EQ(Orvi::TextBoxLayout::LayoutCount() - typed, 1);
}

TEST(OrviTextBoxWindow, FocusIsReportedAndStartsAndStopsTheCaret) {
    auto object = TbxObject(u"abc", {20, 30, 220, 90});
    TbxScene scene(object.get());
    QWidget other(&scene.canvas);
    // A plain QWidget takes no focus by default. With this policy the widget can take it away from
    // the box and make it report the loss.
    other.setFocusPolicy(Qt::StrongFocus);
    other.setGeometry(0, 0, 10, 10);
    other.show();
    scene.canvas.activateWindow();
    QApplication::setActiveWindow(&scene.canvas);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.canvas));
    scene.box->enableTextInput(true);
    ASSERT_TRUE(scene.box->HasFocus());
    // The whole list is compared, not just its last entry, so a doubled report of the same state
    // fails too.
    ASSERT_EQ(scene.listener.focusReports, std::vector<bool>{true});
    EXPECT_TRUE(scene.box->isBlinking());
    other.setFocus();
    EXPECT_FALSE(scene.box->HasFocus());
    EXPECT_EQ(scene.listener.focusReports, (std::vector<bool>{true, false}));
    EXPECT_FALSE(scene.box->isBlinking());
    EXPECT_FALSE(scene.box->isCaretOn());
    // Back to the box: the caret blinks again and its shown phase comes at once.
    scene.box->setFocus();
    EXPECT_EQ(scene.listener.focusReports, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(scene.box->isBlinking());
    // The shown phase may come from a timer, so the test polls, with 200 ms as the longest wait
    // still counted as at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return scene.box->isCaretOn(); }, 200));
}

}  // namespace

namespace {

// A focused box over the text, wide enough that nothing wraps, the caret at position.
struct TbxEditing {
    // A position of -1 leaves the caret where the set-up put it; zero or more moves it there after
    // the fit. The object is the first member because the scene edits it and has to be destroyed
    // before the hold on it goes.
    explicit TbxEditing(const std::u16string& text, int position = -1,
                        RectF rect = {20, 20, 600, 200})
        : object(TbxObject(text, rect)), scene(object.get()) {
        // Typed keys and the caret need an active window as well as focus, so activation comes
        // before text input is switched on.
        scene.canvas.activateWindow();
        QApplication::setActiveWindow(&scene.canvas);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&scene.canvas));
        scene.box->enableTextInput(true);
        scene.box->fit(false);
        if (position >= 0) scene.box->setSelection(position, false);
    }
    std::u16string Text() const {
        const std::u16string units = kavel_test::Units(object->GetText());
        // The helper writes a null string as "<null>". An object whose text is gone therefore
        // compares equal to one holding an empty string.
        return units == u"<null>" ? u"" : units;
    }
    int Start() const { return Selection().first; }
    // Returns anchor first and cursor second, not in order of size: a range grown to the left has
    // the larger number first. Callers that want start and end take the minimum and maximum.
    std::pair<int, int> Selection() const {
        Orvi::String* selected = scene.box->getText(true);
        // The string returned by getText belongs to the caller and is given back through
        // deleteText, even when the selection is empty.
        OrviTextBox::deleteText(selected);
        const QVariant anchor = scene.box->inputMethodQuery(Qt::ImAnchorPosition);
        const QVariant cursor = scene.box->inputMethodQuery(Qt::ImCursorPosition);
        return {anchor.toInt(), cursor.toInt()};
    }
    kavel_test::HeldObject<ObjectTextBox> object;
    TbxScene scene;
};

TEST(OrviTextBoxKeys, KeysMoveTheCaretAsTheTableSays) {
    const struct {
        const char* name;
        // Positions in the table count UTF-16 units. The emoji is two units, so Left from 3 in
        // "a", emoji, "b" gives 1; "e" with its combining mark is also two, so Right from 0 gives
        // 2.
        std::u16string text;
        int start, end;  // the selection before
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The expected range in order of size, whichever end holds the cursor. Equal numbers mean
        // a caret.
        int newStart, newEnd;
    } cases[] = {
        {"Home on the second line", u"abc\ndef", 6, 6, Qt::Key_Home, {}, 4, 4},
        {"End on the first line stops before the break", u"abc\ndef", 1, 1, Qt::Key_End, {}, 3, 3},
        {"End on the last line", u"abc\ndef", 5, 5, Qt::Key_End, {}, 7, 7},
        {"Up on the first line", u"abc\ndef", 2, 2, Qt::Key_Up, {}, 2, 2},
        {"Down on the last line", u"abc\ndef", 5, 5, Qt::Key_Down, {}, 5, 5},
        {"Down from the first line", u"abc\ndef", 0, 0, Qt::Key_Down, {}, 4, 4},
        {"Left with a range", u"abcdef", 1, 4, Qt::Key_Left, {}, 1, 1},
        {"Right with a range", u"abcdef", 1, 4, Qt::Key_Right, {}, 4, 4},
        {"Shift+Left on one unit", u"abcdef", 2, 3, Qt::Key_Left, Qt::ShiftModifier, 2, 2},
        {"Shift+Right grows", u"abcdef", 2, 3, Qt::Key_Right, Qt::ShiftModifier, 2, 4},
        {"Left over a pair", u"a\U0001F600b", 3, 3, Qt::Key_Left, {}, 1, 1},
        {"Right over a mark", u"e\u0301x", 0, 0, Qt::Key_Right, {}, 2, 2},
        {"Ctrl+Right to the word end", u"abc def", 0, 0, Qt::Key_Right, Qt::ControlModifier, 3, 3},
        {"Ctrl+Left to the word start", u"abc def", 7, 7, Qt::Key_Left, Qt::ControlModifier, 4, 4},
        {"Ctrl+Shift+Right selects a word", u"abc def", 0, 0, Qt::Key_Right,
         Qt::ControlModifier | Qt::ShiftModifier, 0, 3},
        {"Alt+Right to the line's end", u"abc\ndef", 5, 5, Qt::Key_Right, Qt::AltModifier, 7, 7},
        {"Alt+Left to the line's front", u"abc\ndef", 6, 6, Qt::Key_Left, Qt::AltModifier, 4, 4},
        {"Alt+Right stops before the break", u"abc\ndef", 1, 1, Qt::Key_Right, Qt::AltModifier, 3,
         3},
        {"Home on a Hebrew line",
         u"\u05E9\u05DC\u05D5\u05DD\n\u05E2\u05D5\u05DC\u05DD",
         7,
         7,
         Qt::Key_Home,
         {},
         5,
         5},
        {"End on a Hebrew line stops before the break",
         u"\u05E9\u05DC\u05D5\u05DD\n\u05E2\u05D5\u05DC\u05DD",
         1,
         1,
         Qt::Key_End,
         {},
         4,
         4},
        {"End on the last Hebrew line",
         u"\u05E9\u05DC\u05D5\u05DD\n\u05E2\u05D5\u05DC\u05DD",
         6,
         6,
         Qt::Key_End,
         {},
         9,
         9},
        {"Alt+Left to a Hebrew line's front", u"\u05E9\u05DC\u05D5\u05DD", 3, 3, Qt::Key_Left,
         Qt::AltModifier, 0, 0},
        {"Alt+Right to a Hebrew line's end", u"\u05E9\u05DC\u05D5\u05DD", 1, 1, Qt::Key_Right,
         Qt::AltModifier, 4, 4},
        {"Home on a mixed line", u"abc \u05E9\u05DC\u05D5\u05DD", 6, 6, Qt::Key_Home, {}, 0, 0},
        {"End on a mixed line", u"abc \u05E9\u05DC\u05D5\u05DD", 1, 1, Qt::Key_End, {}, 8, 8},
        {"Page Down", u"abc\ndef", 1, 1, Qt::Key_PageDown, {}, 7, 7},
        {"Shift+Page Up", u"abc\ndef", 5, 5, Qt::Key_PageUp, Qt::ShiftModifier, 0, 5},
    };
    // Home and End follow text order, not the side of the screen. Two Hebrew lines of four letters
    // have the break at unit 4, so Home on the second gives 5 and End gives 9, though that line
    // starts at the right.
    for (const auto& c : cases) {
        TbxEditing e(c.text);
        if (c.start == c.end)
            e.scene.box->setSelection(c.start, false);
        else
            e.scene.box->setSelection(c.start, c.end, false);
        QTest::keyClick(e.scene.box, c.key, c.modifiers);
        const auto selection = e.Selection();
        EXPECT_EQ(std::min(selection.first, selection.second), c.newStart) << c.name;
        EXPECT_EQ(std::max(selection.first, selection.second), c.newEnd) << c.name;
        // A moving key must not edit. This would catch a chord that slipped its letter or a line
        // break into the text.
        EXPECT_EQ(e.Text(), c.text) << c.name;
    }
}

TEST(OrviTextBoxKeys, TypingDeletingAndChords) {
    TbxEditing e(u"abc", 3);
    QTest::keyClicks(e.scene.box, "xy");
    EXPECT_EQ(e.Text(), u"abcxy");
    // The Return adds a break, the first Backspace removes that break and the second removes the
    // "y", which turns "abcxy" into "abcx".
    QTest::keyClick(e.scene.box, Qt::Key_Return);
    QTest::keyClick(e.scene.box, Qt::Key_Backspace);
    QTest::keyClick(e.scene.box, Qt::Key_Backspace);
    EXPECT_EQ(e.Text(), u"abcx");
    // Neither chord may insert its letter, nor leave a selection: the Delete below still finds a
    // bare caret at the end.
    QTest::keyClick(e.scene.box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e.scene.box, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(e.Text(), u"abcx");

    // Delete at the end goes on to the canvas unchanged; before a character it removes it.
    TbxKeyWatch canvasKeys;
    // An ignored key travels from the box to its parent, so the canvas's count shows exactly the
    // keys the box did not use.
    e.scene.canvas.installEventFilter(&canvasKeys);
    QTest::keyClick(e.scene.box, Qt::Key_Delete);
    EXPECT_EQ(e.Text(), u"abcx");
    EXPECT_EQ(canvasKeys.keys, 1);
    e.scene.box->setSelection(1, false);
    QTest::keyClick(e.scene.box, Qt::Key_Delete);
    EXPECT_EQ(e.Text(), u"acx");
    // With a range, Delete removes the range and nothing beyond it: units 0 to 2 of "acx" go and
    // "x" stays. The canvas's count stays at one because the box used this key.
    e.scene.box->setSelection(0, 2, false);
    QTest::keyClick(e.scene.box, Qt::Key_Delete);
    EXPECT_EQ(e.Text(), u"x");
    EXPECT_EQ(canvasKeys.keys, 1);
}

// Searches the application's top-level widgets because the box hands out no pointer to its
// message. Hidden message boxes are passed over, as a closed one can live on until its deletion
// runs. Returns null if none is showing.
QMessageBox* TbxLimitMessage() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

TEST(OrviTextBoxKeys, AFullBoxShowsTheLimitAndStillDeletes) {
    // Filled exactly to the default limit of 5,000, so a single further unit is already too many.
    TbxEditing e(std::u16string(5000, u'a'), 5000);
    ASSERT_EQ(TbxLimitMessage(), nullptr);
    QTest::keyClick(e.scene.box, Qt::Key_Return);
    QTest::keyClick(e.scene.box, Qt::Key_X);
    EXPECT_EQ(e.Text().size(), 5000u);
    QMessageBox* message = TbxLimitMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Maximum number of characters (5000) exceeded"));
    // A modal message would block the box. The Backspace sent next must still arrive and bring the
    // text down to 4,999 units.
    EXPECT_FALSE(message->isModal());
    QTest::keyClick(e.scene.box, Qt::Key_Backspace);
    EXPECT_EQ(e.Text().size(), 4999u);
    // Closed, and its pending events run, so that a later search for a limit message does not find
    // this one.
    message->close();
    QCoreApplication::processEvents();
}

// Sends one composition step. The preedit is text still being composed and the commit is final
// text; either may be empty, and both empty ends the composition. The event is handled before the
// call returns.
void TbxSendInput(OrviTextBox* box, const QString& preedit, const QString& commit) {
    QInputMethodEvent event(preedit, {});
    event.setCommitString(commit);
    QApplication::sendEvent(box, &event);
}

TEST(OrviTextBoxInputMethod, PreeditStandsSelectedUntilCommitted) {
    TbxEditing e(u"ab", 1);
    // The preedit is written into the object's text and left selected: "ni" at 1 turns "ab" into
    // "anib" with 1 to 3 selected. The next step replaces just that range, giving 1 to 4 for
    // "nih".
    TbxSendInput(e.scene.box, QStringLiteral("ni"), QString());
    EXPECT_EQ(e.Text(), u"anib");
    EXPECT_EQ(e.Selection(), (std::pair{1, 3}));
    TbxSendInput(e.scene.box, QStringLiteral("nih"), QString());
    EXPECT_EQ(e.Text(), u"anihb");
    EXPECT_EQ(e.Selection(), (std::pair{1, 4}));
    // A whole phrase commits at once in place of the preedit.
    TbxSendInput(e.scene.box, QString(), QStringLiteral("你好世界"));
    EXPECT_EQ(e.Text(), u"a你好世界b");
    // The four committed units replace the composed range that began at 1, so the caret ends at 1
    // + 4 = 5 with nothing selected.
    EXPECT_EQ(e.Selection(), (std::pair{5, 5}));
    // An empty preedit removes what was composed; with nothing composed it changes nothing.
    TbxSendInput(e.scene.box, QStringLiteral("x"), QString());
    EXPECT_EQ(e.Text(), u"a你好世界xb");
    TbxSendInput(e.scene.box, QString(), QString());
    EXPECT_EQ(e.Text(), u"a你好世界b");
    TbxSendInput(e.scene.box, QString(), QString());
    EXPECT_EQ(e.Text(), u"a你好世界b");
    EXPECT_EQ(e.scene.box->inputMethodQuery(Qt::ImSurroundingText).toString(),
              QStringLiteral("a你好世界b"));
    EXPECT_TRUE(e.scene.box->inputMethodQuery(Qt::ImEnabled).toBool());
}

TEST(OrviTextBoxInputMethod, ACommitPastTheLimitStopsOnAClusterBoundary) {
    TbxEditing e(u"abcdefgh", 8);
    e.scene.box->setTextLimit(10);
    // Eight units under a limit of ten leave room for two. The commit has four, two letters each
    // with its mark, so the first pair fits exactly and the second is dropped whole.
    TbxSendInput(e.scene.box, QString(), QString::fromUtf16(u"e\u0301e\u0301"));
    EXPECT_EQ(e.Text(), u"abcdefghe\u0301");
    // The box is now full and the emoji needs two units. None of it goes in, since half a
    // surrogate pair would be broken text.
    TbxSendInput(e.scene.box, QString(), QString::fromUtf16(u"\U0001F600"));
    EXPECT_EQ(e.Text(), u"abcdefghe\u0301");
}

TEST(OrviTextBoxTimers, CaretShowsAtOnceThenBlinksAndTheBarFades) {
    TbxEditing e(u"abc", 3);
    ASSERT_TRUE(e.scene.box->HasFocus());
    EXPECT_TRUE(e.scene.box->isBlinking());
    EXPECT_TRUE(QTest::qWaitFor([&] { return e.scene.box->isCaretOn(); }, 200));
    // The clock starts once the caret has been seen on, so the time measured is what is left of
    // the shown phase: at least 500 ms.
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !e.scene.box->isCaretOn(); }, 1500));
    EXPECT_GE(clock.elapsed(), 500);

    e.scene.box->showScrollBar();
    EXPECT_TRUE(e.scene.box->isScrollBarShown());
    clock.restart();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !e.scene.box->isScrollBarShown(); }, 3000));
    // Checks the shortest time the bar stays; the wait above sets the longest. The wide gap
    // between 900 and 3,000 ms leaves room for a slow machine.
    EXPECT_GE(clock.elapsed(), 900);

    // Typing stops the blinking; it resumes when typing ends.
    QTest::keyClick(e.scene.box, Qt::Key_Z);
    EXPECT_FALSE(e.scene.box->isBlinking());
    EXPECT_TRUE(QTest::qWaitFor([&] { return e.scene.box->isBlinking(); }, 500));
    // A selected range hides the caret.
    e.scene.box->setSelection(0, 2, false);
    EXPECT_FALSE(e.scene.box->isBlinking());
}

TEST(OrviTextBoxEditing, TextLimitAndSelectionCalls) {
    TbxEditing e(std::u16string(4990, u'a'), 4990);
    auto twenty = kavel_test::Str(std::string(20, 'b'));
    // Only ten units of room are left, so ten of the twenty go in. The second append finds none
    // and changes nothing.
    e.scene.box->appendText(twenty.get());
    EXPECT_EQ(e.Text().size(), 5000u);
    e.scene.box->appendText(twenty.get());
    EXPECT_EQ(e.Text().size(), 5000u);
    // The limit can be lowered but not raised above 5,000, and a negative value is refused. In
    // both cases the old limit stays.
    e.scene.box->setTextLimit(8000);
    EXPECT_EQ(e.scene.box->getTextLimit(), 5000);
    e.scene.box->setTextLimit(-1);
    EXPECT_EQ(e.scene.box->getTextLimit(), 5000);
    // Lowering the limit cuts text already present: the first ten units stay, so the "b"s at the
    // end are gone.
    e.scene.box->setTextLimit(10);
    EXPECT_EQ(e.Text(), std::u16string(10, u'a'));
    // Out of range: nothing changes.
    e.scene.box->setSelection(2, false);
    // The text has ten units, so 10 is the last valid caret position. Both 11 and a start of -1
    // are refused as a whole, not moved to the nearest valid place.
    e.scene.box->setSelection(11, false);
    e.scene.box->setSelection(-1, 3, false);
    EXPECT_EQ(e.Selection(), (std::pair{2, 2}));
    EXPECT_EQ(e.scene.box->getCursorPos(), 2);
    // An empty selection gives an empty string, not null, and that string has to be freed like any
    // other.
    Orvi::String* none = e.scene.box->getText(true);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetLength(), 0);
    OrviTextBox::deleteText(none);
    e.scene.box->setSelection(0, false);
    // Removes only a selected range. With a bare caret it does nothing, unlike the Delete key,
    // which would take the character after it.
    e.scene.box->removeText();
    EXPECT_EQ(e.Text().size(), 10u);
    auto crlf = kavel_test::Str("x\r\ny");
    e.scene.box->setTextLimit(100);
    // The two-unit break "\r\n" becomes a single "\n", so four units come in as three and the
    // caret stands at 3, the end of the stored text.
    e.scene.box->setText(crlf.get());
    EXPECT_EQ(e.Text(), u"x\ny");
    EXPECT_EQ(e.scene.box->getCursorPos(), 3);
}

// In this box, 40 wide, an indent of 30 and then one of -20 both read back as 0, so the number
// passed in cannot be taken for the indent in force.
TEST(OrviTextBoxEditing, IndentNeverGoesNegative) {
    TbxEditing e(u"abc", 3, {20, 20, 60, 80});
    ObjectTextBox::TextParagraphInfo indent;
    indent.type = ObjectTextBox::PARAGRAPH_TYPE_INDENT;
    indent.start = 0;
    indent.end = 0;
    indent.value.number = 30;
    indent.spacing = 0;
    e.scene.box->setParagraph(&indent);
    EXPECT_EQ(e.scene.box->getSettingInfo(0, 0).indent, 0);
    indent.value.number = -20;
    e.scene.box->setParagraph(&indent);
    EXPECT_EQ(e.scene.box->getSettingInfo(0, 0).indent, 0);
}

}  // namespace

namespace {

kavel_test::Picture TbxPicture(const QImage& image) {
    // Uses the row length the image reports instead of working it out from the width, because
    // QImage may pad its rows.
    return kavel_test::PictureOf(image.constBits(), image.width(), image.height(),
                                 static_cast<int>(image.bytesPerLine()));
}

// The box drawn over a white 320 x 240 view, once the caret is in its shown phase.
QImage TbxPaint(TbxEditing& e, bool waitForCaret) {
    if (waitForCaret) {
        // Caret pictures need the shown phase of the blink. Callers with a range selected pass
        // false, since no caret will come and the wait would fail.
        EXPECT_TRUE(QTest::qWaitFor([&] { return e.scene.box->isCaretOn(); }, 1000));
    }
    QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    e.scene.box->onDraw(&painter);
    return image;
}

TEST(OrviTextBoxDrawing, OverlaysMatchTheirPictures) {
    {
        TbxEditing e(u"abc", 3, {20, 20, 220, 80});
        // Drawing the caret has to look at positions in the text, so the cursor is noted before
        // and compared after, to show that a paint changes no state.
        const int cursor = e.object->GetCursorPos();
        const QImage caret = TbxPaint(e, true);
        kavel_test::ExpectGolden(kavel_test::kGoldenDir, "libOrviengine_qt", "TextBoxCaret",
                                 TbxPicture(caret));
        // Painting leaves the object's cursor where it was.
        EXPECT_EQ(e.object->GetCursorPos(), cursor);
    }
    {
        TbxEditing e(u"abc", 2, {20, 20, 220, 80});
        ObjectTextBox::TextSpanInfo italic;
        italic.type = ObjectTextBox::SPAN_TYPE_ITALIC;
        italic.start = 0;
        italic.end = 3;
        italic.intervalType = 1;
        italic.value.number = 0;
        italic.value.flag = true;
        ASSERT_TRUE(e.object->AppendSpan(&italic));
        // The span went straight into the object, so the text is measured again and the bitmap
        // fitted anew before the picture is taken.
        e.scene.box->measureText();
        e.scene.box->fit(false);
        kavel_test::ExpectGolden(kavel_test::kGoldenDir, "libOrviengine_qt", "TextBoxItalicCaret",
                                 TbxPicture(TbxPaint(e, true)));
    }
    {
        TbxEditing e(u"one\ntwo\nthree", 0, {20, 20, 220, 200});
        // The lines begin at units 0, 4 and 8, so 1 to 11 takes part of the first line, all of the
        // second and the first three letters of the third. That covers the three shapes a
        // highlighted row can have.
        e.scene.box->setSelection(1, 11, false);
        const QImage selection = TbxPaint(e, false);
        kavel_test::ExpectGolden(kavel_test::kGoldenDir, "libOrviengine_qt",
                                 "TextBoxSelectionThreeLines", TbxPicture(selection));
        // No caret while a range is selected: nothing of the caret's colour.
        int caretPixels = 0;
        for (int y = 0; y < selection.height(); ++y)
            for (int x = 0; x < selection.width(); ++x)
                if (selection.pixel(x, y) == 0xFF0096FFu) ++caretPixels;
        EXPECT_EQ(caretPixels, 0);
    }
    {
        // Declared before the editing scene, so that it outlives the box that is switched over to
        // it.
        auto object = TbxTallLines({20, 20, 220, 120});
        TbxEditing e(u"", -1);
        e.scene.box->setObjectText(object.get());
        e.scene.box->enableTextInput(true);
        e.scene.box->fit(false);
        // A scroll of 100 out of the possible 200 puts the thumb halfway, and it also brings up
        // the bar, which is otherwise hidden.
        e.scene.box->scrollTextbox(100);
        ASSERT_TRUE(e.scene.box->isScrollBarShown());
        e.scene.box->setSelection(0, 1, false);  // no caret in the picture
        kavel_test::ExpectGolden(kavel_test::kGoldenDir, "libOrviengine_qt", "TextBoxThumb",
                                 TbxPicture(TbxPaint(e, false)));
    }
}

}  // namespace

namespace {

using kavel_test::kCancel;
using kavel_test::kDown;
using kavel_test::kMove;
using kavel_test::kUp;

// Hands the box its pointer events as motion events in view pixels, with times that advance as a
// finger's do: through the box's control when the scene has one, else as the control would.
struct TbxTouch {
    // Copies the box and control pointers out of the scene, so it must be made after the scene and
    // not be used once the scene is gone. A null control means the events go straight to the box.
    explicit TbxTouch(TbxScene& scene) : box(scene.box), control(scene.control.get()) {}
    OrviTextBox* box;
    Orvi::OrviControlTextBox* control;
    // Times are made up and only move forward, so what counts as a double tap does not depend on
    // how fast the test runs.
    int64_t time = 100000;
    // Lets time pass, so that the next tap makes no double tap with the last.
    void Time(int64_t gap) { time += gap; }
    bool Send(int action, QPointF at, int64_t after = 20) {
        time += after;
        auto event = kavel_test::TimedEvent(action, float(at.x()), float(at.y()), time, 1.0f);
        // The return value says whether the event was consumed, whichever of the two routes it
        // took.
        return control ? control->OnTouchEvent(event.get()) : box->onTouchEvent(event.get());
    }
    void Tap(QPointF at) {
        Send(kDown, at);
        Send(kUp, at);
    }
    void DoubleTap(QPointF at) {
        Tap(at);
        // The second down comes 60 after the first up, close enough in time and place to make a
        // double tap.
        Send(kDown, at, 60);
        Send(kUp, at);
    }
    // Down, a first move on the spot, a move halfway and one to the end point.
    void Press(QPointF from, QPointF to) {
        Send(kDown, from);
        Send(kMove, from);
        Send(kMove, (from + to) / 2);
        Send(kMove, to);
    }
    void Drag(QPointF from, QPointF to) {
        Press(from, to);
        Send(kUp, to);
    }
};

// The middle of character index in view pixels, from the caret rectangles the box gives the
// input method before and after it (on one line). Moves the caret.
QPointF TbxCell(OrviTextBox* box, int index) {
    // The rectangle is relative to the box, so the box's corner is added to get canvas
    // coordinates. The caret really moves, which is why callers ask for their points before they
    // set the selection under test.
    auto caret = [&](int i) {
        box->setSelection(i, false);
        return box->inputMethodQuery(Qt::ImCursorRectangle)
            .toRectF()
            .translated(box->geometry().topLeft());
    };
    const QRectF before = caret(index);
    const QRectF after = caret(index + 1);
    // Halfway between the carets on both sides: centres at 40 and 52 give 46. If index + 1 lay on
    // the next line, the two centres would not enclose the character.
    return {(before.center().x() + after.center().x()) / 2, before.center().y()};
}

// A point in the left half of character index: the hit lands before it.
QPointF TbxBefore(OrviTextBox* box, int index) {
    // A hit on the exact middle could fall to either side. A small step to the left settles it and
    // still stays within a narrow letter.
    return TbxCell(box, index) - QPointF(1.5, 0);
}

std::u16string TbxCycle(const std::u16string& units, int count) {
    std::u16string text;
    // Starts over at the end of the units and may stop partway: "ijl" with a count of 5 gives
    // "ijlij". The units must not be empty, as the index is taken modulo their number.
    for (int i = 0; i < count; ++i) text += units[size_t(i) % units.size()];
    return text;
}

bool TbxBoldAt(const ObjectTextBox* object, int index) {
    bool bold = false;
    const Orvi::List* spans = object->GetSpans();
    for (int i = 0; spans && i < spans->GetCount(); ++i) {
        auto* span = static_cast<const ObjectTextBox::TextSpanInfo*>(spans->Get(i));
        // The start counts as inside and the end does not. Later spans overrule earlier ones
        // because the loop runs on to the end, so a span that switches bold off again wins over an
        // older one.
        if (span && span->type == ObjectTextBox::SPAN_TYPE_BOLD && span->start <= index &&
            index < span->end)
            bold = span->value.flag;
    }
    return bold;
}

ObjectTextBox::TextSpanInfo TbxBold(int start, int end) {
    ObjectTextBox::TextSpanInfo bold;
    bold.type = ObjectTextBox::SPAN_TYPE_BOLD;
    bold.start = uint16_t(start);
    bold.end = uint16_t(end);
    bold.intervalType = 1;
    bold.value.number = 0;
    bold.value.flag = true;
    return bold;
}

// The columns between the first and the last that hold pure black in rows [top, bottom).
int TbxInkWidth(const QImage& image, int top, int bottom) {
    // Only pure black counts, so grey antialiased edges are left out and the result can be a
    // little less than the width of the text. First column 10 and last column 14 give 5; no black
    // at all gives 0.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
            if (image.pixel(x, y) == 0xFF000000u) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

// The touch cases run twice: handed to the box directly, and through the text-box control, which
// hands the box every event while it edits.
class OrviTextBoxTouch : public ::testing::TestWithParam<bool> {
protected:
    // Runs before the test body, so each scene built there picks up the route. The flag is global,
    // and without the reset in TearDown the tests that are not parameterized could run through the
    // control as well.
    void SetUp() override { tbxThroughControl = GetParam(); }
    void TearDown() override { tbxThroughControl = false; }
};
INSTANTIATE_TEST_SUITE_P(, OrviTextBoxTouch, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ThroughTheControl" : "ToTheBox";
                         });

// At most twenty units of the selection move. In the first case units 0 to 20 leave a text of 55,
// so the drop past the end lands at 35 and the moved part is selected from 35 to 55.
TEST_P(OrviTextBoxTouch, DragsMoveTheSelectionAsTheTableSays) {
    const std::u16string fifty = TbxCycle(u"ijl", 50);
    const struct {
        const char* name;
        std::u16string text;
        int selStart, selEnd;
        int from;   // the character pressed
        int to;     // the character released before (-1: past the end of the text)
        bool bold;  // the selection is bold before the move
        std::u16string after;
        int newStart, newEnd;
    } cases[] = {
        {"fifty characters move twenty", fifty + u" tail", 0, 50, 5, -1, false,
         fifty.substr(20) + u" tail" + fifty.substr(0, 20), 35, 55},
        {"a word takes its space along", u"one two three", 4, 7, 5, -1, false, u"one threetwo ", 9,
         13},
        {"backwards", u"one two three", 8, 13, 9, 0, false, u"threeone two ", 0, 5},
        {"a bold word three words on", u"aa bb cc dd ee ff", 3, 5, 4, 12, true,
         u"aa cc dd bb ee ff", 9, 12},
        {"a drop inside its own range", u"one two three four", 4, 13, 5, 10, false,
         u"one two three four", 10, 10},
        {"the cut keeps a pair whole", std::u16string(19, u'i') + u"\U0001F600jjj tail", 0, 24, 5,
         -1, false, u"\U0001F600jjj tail" + std::u16string(19, u'i'), 10, 29},
    };
    // A moved word takes the space after it along: "two " leaves "one two three", nine units
    // remain and the selection is 9 to 13. With an emoji at units 19 and 20 a cut at 20 would
    // split it, so only 19 units move. A drop within the selection just places the caret.
    for (const auto& c : cases) {
        TbxEditing e(c.text, 0);
        if (c.bold) {
            auto bold = TbxBold(c.selStart, c.selEnd);
            ASSERT_TRUE(e.object->AppendSpan(&bold));
            e.scene.box->measureText();
        }
        OrviTextBox* box = e.scene.box;
        // Both points are worked out before the selection is set, because finding them moves the
        // caret and would undo the selection.
        const QPointF from = TbxCell(box, c.from);
        // The point (400, 150) is still inside the box but below its single line, so the hit
        // counts as the end of the text.
        const QPointF to = c.to < 0 ? QPointF(400, 150) : TbxBefore(box, c.to);
        box->setSelection(c.selStart, c.selEnd, false);
        TbxTouch touch(e.scene);
        EXPECT_TRUE(touch.Send(kDown, from)) << c.name;
        // A down on the selection starts the move at once, before any movement. The up has to end
        // it, even when nothing was moved.
        EXPECT_TRUE(box->IsMoveText()) << c.name;
        touch.Send(kMove, from);
        touch.Send(kMove, to);
        touch.Send(kUp, to);
        EXPECT_FALSE(box->IsMoveText()) << c.name;
        EXPECT_EQ(e.Text(), c.after) << c.name;
        const auto selection = e.Selection();
        EXPECT_EQ(std::min(selection.first, selection.second), c.newStart) << c.name;
        EXPECT_EQ(std::max(selection.first, selection.second), c.newEnd) << c.name;
        if (c.bold) {
            // "bb" was bold at 3 to 5 and now stands at 9 to 11, with its plain space at 11. The
            // loop stops before that space, and unit 3, now a "c", must not have kept the bold of
            // the word that left.
            for (int i = c.newStart; i < c.newEnd - 1; ++i)
                EXPECT_TRUE(TbxBoldAt(e.object.get(), i)) << c.name << " " << i;
            EXPECT_FALSE(TbxBoldAt(e.object.get(), 3)) << c.name;
            EXPECT_FALSE(TbxBoldAt(e.object.get(), c.newEnd - 1)) << c.name;  // the space
        }
    }
}

TEST_P(OrviTextBoxTouch, AnUpOnTheDownsColumnIsADrop) {
    // Released straight below where it was pressed: the text moves to the second line.
    TbxEditing e(u"one two\nthree four", 0);
    OrviTextBox* box = e.scene.box;
    const QPointF from = TbxCell(box, 5);
    // Takes the column of the down and the row of a character on the second line. A drop check
    // that looked only at sideways movement would take this release for a tap.
    const QPointF below(from.x(), TbxCell(box, 10).y());
    box->setSelection(4, 7, false);
    TbxTouch touch(e.scene);
    touch.Drag(from, below);
    const std::u16string text = e.Text();
    // The exact landing place depends on letter widths. So the test asks only that the text
    // changed, lost no unit, and has "two" after the break and still selected.
    EXPECT_NE(text, u"one two\nthree four");
    EXPECT_EQ(text.size(), 18u);
    EXPECT_NE(text.find(u"two"), std::u16string::npos);
    EXPECT_GT(text.find(u"two"), text.find(u'\n'));
    const auto selection = e.Selection();
    EXPECT_EQ(text.substr(size_t(std::min(selection.first, selection.second)), 3), u"two");
}

TEST_P(OrviTextBoxTouch, ThePreviewShowsTheTwentyCharactersThatMove) {
    const std::u16string fifty = TbxCycle(u"ijl", 50);
    TbxEditing e(fifty + u" tail", 0);
    OrviTextBox* box = e.scene.box;
    const QPointF from = TbxCell(box, 5);
    box->setSelection(0, 50, false);
    TbxTouch touch(e.scene);
    // The finger stays down far below the text line, so black pixels in rows 140 to 180 can come
    // only from the preview.
    touch.Press(from, QPointF(300, 170));
    QImage image(640, 480, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        box->onDraw(&painter);
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    const QFontMetricsF metrics(font);
    const qreal twenty = metrics.horizontalAdvance(QString::fromUtf16(fifty.data(), 20));
    const int ink = TbxInkWidth(image, 140, 180);
    // Compared with the width of exactly twenty characters in the same font. The line after rules
    // out twenty-one, so a preview of the whole selection or one a letter too long fails.
    EXPECT_NEAR(ink, twenty, 4);
    EXPECT_LT(ink, metrics.horizontalAdvance(QString::fromUtf16(fifty.data(), 21)) - 2);
    // Cancelled, nothing moves and the preview goes.
    touch.Send(kCancel, QPointF(300, 170));
    EXPECT_FALSE(box->IsMoveText());
    EXPECT_EQ(e.Text(), fifty + u" tail");
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        box->onDraw(&painter);
    }
    EXPECT_EQ(TbxInkWidth(image, 140, 180), 0);
}

TEST_P(OrviTextBoxTouch, TapsOnTheSelectionAndShiftPlaceOrExtend) {
    TbxEditing e(u"one two three", 0);
    OrviTextBox* box = e.scene.box;
    // Positions 5 and 9 lie inside "two" and "three". Both are found first, as finding them moves
    // the caret.
    const QPointF five = TbxBefore(box, 5);
    const QPointF nine = TbxBefore(box, 9);
    TbxTouch touch(e.scene);

    // Pressed on the selection and released on the spot: the caret goes there, nothing moves.
    box->setSelection(4, 7, false);
    EXPECT_TRUE(touch.Send(kDown, five));
    EXPECT_TRUE(touch.Send(kUp, five));
    EXPECT_EQ(e.Text(), u"one two three");
    EXPECT_EQ(e.Selection(), (std::pair{5, 5}));

    // A tap places the caret.
    touch.Time(1000);
    touch.Tap(nine);
    EXPECT_EQ(e.Selection(), (std::pair{9, 9}));

    // Shift held at the down: no move, the selection grows from its start.
    box->setSelection(4, 7, false);
    touch.Time(1000);
    // A touch carries no modifiers of its own; the box reads the application's state. The key is
    // sent to the window so that Qt records Shift as held before the down.
    QTest::keyPress(e.scene.canvas.windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    ASSERT_TRUE(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    touch.Send(kDown, nine);
    EXPECT_FALSE(box->IsMoveText());
    touch.Send(kUp, nine);
    QTest::keyRelease(e.scene.canvas.windowHandle(), Qt::Key_Shift);
    // The start at 4 stays and the end moves from 7 to 9. The tap neither replaced the range nor
    // began to move it.
    EXPECT_EQ(e.Selection(), (std::pair{4, 9}));
    EXPECT_EQ(e.Text(), u"one two three");
}

TEST_P(OrviTextBoxTouch, TapsOnHebrewLettersPlaceTheCaretByTheirDirection) {
    // Latin then Hebrew in a left-to-right box: a Hebrew letter's right half is before it.
    TbxEditing e(u"abc \u05E9\u05DC\u05D5\u05DD", 0);
    OrviTextBox* box = e.scene.box;
    // The cells as a layout of the same object finds them (ratio 1, in box units).
    Orvi::TextBoxLayout::Host quiet;
    Orvi::TextBoxLayout probe(&quiet, 1000, 1000);
    ASSERT_TRUE(probe.Construct(1080));
    probe.SetObject(e.object.get());
    probe.EnsureMeasured();
    const std::vector<RectF> cells = probe.GetCharRects();
    ASSERT_EQ(cells.size(), 8u);
    const QPointF origin = box->geometry().topLeft();
    TbxTouch touch(e.scene);
    for (int i = 0; i < 8; ++i) {
        const RectF& c = cells[size_t(i)];
        // A quarter in from either edge lies clearly in one half of the letter, away from the
        // middle where the answer changes.
        const float quarter = (c.right - c.left) / 4;
        const qreal y = origin.y() + (c.top + c.bottom) / 2;
        const bool hebrew = i >= 4;
        touch.Time(1000);
        touch.Tap(QPointF(origin.x() + c.left + quarter, y));
        // For "b", unit 1, the left half gives 1 and the right half 2. For the first Hebrew
        // letter, unit 4, it is the other way round: the left half gives 5 and the right half 4,
        // since that text runs to the left.
        EXPECT_EQ(e.Selection(), (std::pair{hebrew ? i + 1 : i, hebrew ? i + 1 : i})) << i;
        touch.Time(1000);
        touch.Tap(QPointF(origin.x() + c.right - quarter, y));
        EXPECT_EQ(e.Selection(), (std::pair{hebrew ? i : i + 1, hebrew ? i : i + 1})) << i;
    }
    probe.SetObject(nullptr);
}

TEST_P(OrviTextBoxTouch, TouchesFromOutsideOrWithoutInputAreSwallowedWhole) {
    TbxEditing e(u"one two three", 2);
    OrviTextBox* box = e.scene.box;
    const QPointF word = TbxCell(box, 6) + QPointF(1.5, 0);  // the right of a word's last letter
    box->setSelection(2, false);
    auto& selections = e.scene.listener.selections;
    TbxTouch touch(e.scene);

    // From outside the box: every event is consumed, a double tap selects nothing.
    const QPointF outside(300, 300);
    // Placing the caret may itself have been reported, so the list is emptied right before the
    // touches.
    selections.clear();
    // (The control answers a down outside its frame with false.)
    for (int action : {kDown, kMove, kUp, kDown})
        EXPECT_EQ(touch.Send(action, outside), action != kDown || !GetParam());
    // The last down of the loop began outside the box, so this move and the up belong to that
    // gesture although they lie on a word. Where the down fell decides for the whole gesture.
    EXPECT_TRUE(touch.Send(kMove, word));
    EXPECT_TRUE(touch.Send(kUp, word));
    EXPECT_TRUE(selections.empty());
    EXPECT_EQ(e.Selection(), (std::pair{2, 2}));

    // A double tap inside selects the word under it (the detector saw it).
    touch.Time(1000);
    touch.DoubleTap(word);
    ASSERT_FALSE(selections.empty());
    EXPECT_EQ(e.Selection(), (std::pair{4, 7}));

    // Text input off: down, move and up are consumed and change nothing.
    box->setSelection(2, false);
    box->enableTextInput(false);
    selections.clear();
    touch.Time(1000);
    // A full tap and more with input off. The events are consumed, so nothing behind the box
    // reacts to them, but the caret stays at 2 and no report is made.
    for (int action : {kDown, kMove, kUp, kDown, kUp}) EXPECT_TRUE(touch.Send(action, word));
    EXPECT_TRUE(selections.empty());
    EXPECT_EQ(e.Selection(), (std::pair{2, 2}));
}

TEST_P(OrviTextBoxTouch, DoubleTapsSelectWordsOrPlaceTheCaret) {
    {
        TbxEditing e(u"", -1);
        TbxTouch touch(e.scene);
        touch.DoubleTap(QPointF(300, 100));
        ASSERT_FALSE(e.scene.listener.selections.empty());
        // With no word to select, the caret goes to the only position there is. It is reported all
        // the same and its handle is shown.
        EXPECT_EQ(e.scene.listener.selections.back(), (std::pair{0, 0}));
        EXPECT_EQ(e.Selection(), (std::pair{0, 0}));
        EXPECT_TRUE(e.scene.box->isCursorHandleShown());
    }
    const struct {
        const char* name;
        int character;
        std::pair<int, int> selection;
        // When false, the test makes no claim about reports; it does not demand that none was
        // made.
        bool reported;  // OnSelectionChanged with the caret
        bool rightHalf;
    } cases[] = {
        {"on a space", 3, {3, 3}, true, false},
        {"on a word's last character", 6, {4, 7}, false, true},
        {"on a word's first character after a tab", 8, {8, 13}, false, false},
    };
    for (const auto& c : cases) {
        TbxEditing e(u"one two\tthree", 0);
        // At the end of a word's last letter, at the start of any other: the up lands where the
        // word's selection ends or begins.
        const QPointF at = TbxCell(e.scene.box, c.character) + QPointF(c.rightHalf ? 1.5 : -1.5, 0);
        e.scene.box->setSelection(0, false);
        e.scene.listener.selections.clear();
        TbxTouch touch(e.scene);
        touch.DoubleTap(at);
        EXPECT_EQ(e.Selection(), c.selection) << c.name;
        if (c.reported) {
            ASSERT_FALSE(e.scene.listener.selections.empty()) << c.name;
            EXPECT_EQ(e.scene.listener.selections.back(), c.selection) << c.name;
        }
    }
    // View mode: the double tap is consumed and selects nothing; a single tap is not consumed.
    TbxEditing e(u"one two three", 0);
    const QPointF at = TbxCell(e.scene.box, 5);
    e.scene.box->setSelection(0, false);
    // Passed straight to the gesture handlers below, so their return values can be checked without
    // the detector in between.
    auto up = kavel_test::TimedEvent(kUp, float(at.x()), float(at.y()), 10, 1.0f);
    EXPECT_TRUE(e.scene.box->OnSingleTapUp(up.get()));
    e.scene.box->setViewModeEnabled(true);
    EXPECT_FALSE(e.scene.box->OnSingleTapUp(up.get()));
    EXPECT_TRUE(e.scene.box->OnDoubleTap(up.get()));
    EXPECT_EQ(e.Selection(), (std::pair{0, 0}));
    TbxTouch touch(e.scene);
    touch.DoubleTap(at);
    const auto selection = e.Selection();
    // Only asks that no range is selected. Where the taps leave the caret is left open in view
    // mode.
    EXPECT_EQ(selection.first, selection.second);
}

TEST_P(OrviTextBoxTouch, CueButtonsAnswerWhileTextIsHiddenOnTheirSide) {
    // Three lines 100 high in a box 100 high at (20, 20).
    auto object = TbxTallLines({20, 20, 220, 120});
    ASSERT_TRUE(
        object->SetAutoFitOption(ObjectTextBox::AUTO_FIT_NONE));  // the box keeps its height
    TbxScene scene(object.get());
    scene.box->enableTextInput(true);
    ASSERT_TRUE(scene.box->fit(false));
    const QPointF topRight(210, 60), bottomRight(210, 110), topLeft(30, 60);
    // Returns how many times this one tap was reported, from the difference in the count. Each tap
    // must also be consumed, whether or not it hits a cue.
    auto taps = [&](QPointF at) {
        const int before = scene.listener.moreButtons;
        auto up = kavel_test::TimedEvent(kUp, float(at.x()), float(at.y()), 10, 1.0f);
        EXPECT_TRUE(scene.box->OnSingleTapUp(up.get()));
        return scene.listener.moreButtons - before;
    };
    // At the top of the text only the bottom cue answers.
    EXPECT_EQ(taps(topRight), 0);
    EXPECT_EQ(taps(bottomRight), 1);
    EXPECT_EQ(taps(topLeft), 0);
    // Scrolled to the end only the top cue does.
    scene.box->scrollTextbox(200);
    ASSERT_FLOAT_EQ(object->GetVerticalPan(), 200);
    EXPECT_EQ(taps(topRight), 1);
    EXPECT_EQ(taps(bottomRight), 0);
    // Without coordinate information nothing is hit.
    scene.listener.info.ratio = 0;
    EXPECT_EQ(taps(topRight), 0);
    scene.listener.info.ratio = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(taps(topRight), 0);
    scene.listener.info.ratio = 1;
    // Turned with the box: the corner square is where the turned corner lies.
    scene.box->scrollTextbox(-200);
    ASSERT_FLOAT_EQ(object->GetVerticalPan(), 0);
    ASSERT_TRUE(object->SetRotation(90));
    // The box runs from (20, 20) to (220, 120), which puts its centre at (120, 70). The corner
    // point is turned about it by the same 90 degrees as the box.
    const Orvi::PointF turned =
        Orvi::TextBoxLayout::GetRotatePoint(210, 110, 120, 70, 90);  // about the box centre
    EXPECT_EQ(taps(QPointF(turned.x, turned.y)), 1);
    EXPECT_EQ(taps(bottomRight), 0);
    // Through the detector: a tap on the cue reports it.
    TbxTouch touch(scene);
    touch.Tap(QPointF(turned.x, turned.y));
    // Reports add up over the test: one at the bottom, one at the top after scrolling, one at the
    // turned corner and this one.
    EXPECT_EQ(scene.listener.moreButtons, 4);
}

TEST_P(OrviTextBoxTouch, AMoveInANearlyFullBoxKeepsEveryUnitAndUndoesInOneStep) {
    kavel_test::ScratchNote note(1, 1000, 1000);
    ASSERT_NE(note.page, nullptr);
    // 4,995 units: a first line of 20 letters, a short second line, and the rest.
    const std::u16string first = u"ABCDEFGHIJKLMNOPQRST";
    std::u16string text = first + u"\nshort\n";
    // Fills up to 4,995 units, five short of the limit. Putting the twenty units in before taking
    // them out would pass 5,000 and cut something off.
    text += TbxCycle(u"xyz ", 4995 - int(text.size()));
    ASSERT_EQ(text.size(), 4995u);
    auto object = TbxObject(text, {20, 20, 600, 400});
    auto bold = TbxBold(2, 6);
    ASSERT_TRUE(object->AppendSpan(&bold));
    ASSERT_TRUE(note.page->AppendObject(object.get()));
    Orvi::HistoryUpdateInfo added;
    // Adding the object is itself a step in the history. It is committed and cleared away so that
    // the move is the only thing left to undo.
    note.page->CommitHistory(&added);
    note.page->ClearHistory();

    TbxScene scene(object.get());
    scene.box->setPageDoc(note.page);
    scene.canvas.activateWindow();
    QApplication::setActiveWindow(&scene.canvas);
    scene.box->enableTextInput(true);
    scene.box->fit(false);
    const QPointF from = TbxCell(scene.box, 5);
    // Twenty letters and a break come first, so "short" begins at 21 and unit 23 is its "o". The
    // drop lands between "sh" and "ort".
    const QPointF to = TbxBefore(scene.box, 23);  // inside "short"
    scene.box->setSelection(0, 20, false);
    TbxTouch touch(scene);
    touch.Drag(from, to);

    // The three units between the selection and the drop point ("\nsh") move to the front, then
    // come the twenty letters, then the untouched rest.
    std::u16string moved = text.substr(20, 3) + first + text.substr(23);
    EXPECT_EQ(kavel_test::Units(object->GetText()), moved);
    // The bold range 2 to 6 moves with its letters to 5 to 9. Its first and last units are
    // checked, and unit 2 must have lost the bold.
    EXPECT_TRUE(TbxBoldAt(object.get(), 3 + 2));
    EXPECT_TRUE(TbxBoldAt(object.get(), 3 + 5));
    EXPECT_FALSE(TbxBoldAt(object.get(), 2));

    // One undo gives back the text and its span; one redo moves them again.
    Orvi::HistoryUpdateInfo info;
    note.page->CommitHistory(&info);
    ASSERT_TRUE(note.page->IsUndoable());
    ASSERT_NE(note.page->Undo(), nullptr);
    EXPECT_EQ(kavel_test::Units(object->GetText()), text);
    EXPECT_TRUE(TbxBoldAt(object.get(), 2));
    EXPECT_FALSE(TbxBoldAt(object.get(), 6));
    // Nothing is left to undo after one step, so the removal, the insertion and the span were
    // recorded as a single change.
    EXPECT_FALSE(note.page->IsUndoable());
    ASSERT_NE(note.page->Redo(), nullptr);
    EXPECT_EQ(kavel_test::Units(object->GetText()), moved);
    EXPECT_TRUE(TbxBoldAt(object.get(), 5));
    scene.box->setPageDoc(nullptr);
}

TEST_P(OrviTextBoxTouch, AFingerHeldOnTheBoxRunsNoTypingHandling) {
    TbxEditing e(u"one two three", 0);
    const QPointF at = TbxCell(e.scene.box, 5);
    e.scene.box->setSelection(0, false);
    // The counts taken next would otherwise include work still waiting from the set-up, such as an
    // end-of-typing timer.
    QTest::qWait(50);  // anything pending from the set-up has run
    TbxTouch touch(e.scene);
    touch.Send(kDown, at);
    const int settings = e.scene.listener.settings;
    const int layouts = Orvi::TextBoxLayout::LayoutCount();
    QTest::qWait(750);  // past the detector's long press
    EXPECT_EQ(e.scene.listener.settings, settings);
    EXPECT_EQ(Orvi::TextBoxLayout::LayoutCount(), layouts);
    // The made-up touch time advances by the same 750 that really passed, so the detector's timers
    // and the event times agree about the length of the press.
    touch.Send(kUp, at, 750);
    EXPECT_EQ(e.Text(), u"one two three");
}

TEST(OrviTextBoxDrawing, TheDragPreviewMatchesItsPicture) {
    TbxEditing e(u"one two three", 0, {20, 20, 300, 200});
    const QPointF from = TbxCell(e.scene.box, 5);
    e.scene.box->setSelection(4, 7, false);
    TbxTouch touch(e.scene);
    // The press ends without an up, so the paint catches the drag in progress. The cancel
    // afterwards ends it without changing the text.
    touch.Press(from, QPointF(200, 150));
    kavel_test::ExpectGolden(kavel_test::kGoldenDir, "libOrviengine_qt", "TextBoxDragPreview",
                             TbxPicture(TbxPaint(e, false)));
    touch.Send(kCancel, QPointF(200, 150));
}

bool TbxLoneSurrogate(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // A high half followed by a low half is a sound pair and is skipped whole: one step here
        // and one by the loop. Any other surrogate stands alone, such as a high half at the very
        // end or a low half with nothing before it.
        if (QChar::isHighSurrogate(text[i]) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1])) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(text[i])) return true;
    }
    return false;
}

TEST(OrviTextBoxTouchStreams, SeededStreamsOfTouchesKeysAndCompositionsKeepTheText) {
    // Points on the text, outside the box, and with huge, infinite or NaN coordinates, because
    // converting those to positions is where an index could run out of range.
    const QPointF points[] = {
        {30, 30},
        {120, 30},
        {300, 60},
        {590, 190},
        {10, 10},
        {300, 300},
        {-5, 40},
        {1e30, 30},
        {30, -1e30},
        {std::numeric_limits<float>::quiet_NaN(), 30},
        {30, std::numeric_limits<float>::infinity()},
        {60, 45},
    };
    // Single units mixed with a surrogate pair, a letter with a combining mark, a space and a
    // right-to-left letter, so that edits have clusters to split if a boundary goes wrong.
    const std::u16string pieces[] = {u"a", u"\U0001F600", u"e\u0301", u" ", u"\u05D0", u"xy"};
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        TbxEditing e(u"ab \U0001F600 e\u0301 cd\nef gh", 3);
        OrviTextBox* box = e.scene.box;
        TbxTouch touch(e.scene);
        // Fixed seeds make a failure repeatable, and each assertion prints seed and step. Unsigned
        // arithmetic wraps by definition, so the products need no range check.
        uint32_t state = seed * 2654435761u;
        auto next = [&](uint32_t n) {
            state = state * 1103515245u + 12345u;
            // The low bits of such a generator repeat in short cycles. The shift drops eight of
            // them before the remainder is taken.
            return (state >> 8) % n;
        };
        // A touch that began outside the box: everything of it is consumed and changes nothing.
        bool swallowing = false;
        // The selection as it stood just after the outside down; later events of that gesture are
        // compared with it.
        std::pair<int, int> swallowedSelection;
        for (int step = 0; step < 300; ++step) {
            const QPointF at = points[next(std::size(points))];
            const uint32_t what = next(14);
            bool consumed = true;
            int action = -1;
            // Six of the fourteen values send any of the four actions, with no regard to order.
            // Ups without a down and downs without an up are part of what the box must stand.
            if (what < 6) {
                action = int(next(4));  // down, up, move, cancel in any order
                consumed = touch.Send(action, at);
            } else if (what == 6) {
                // Gives 5 or 261, since the random bit lands in the second byte.
                action = 5 | int(next(2) << 8);  // a second pointer
                consumed = touch.Send(action, at);
            } else if (what == 7) {
                const int length = int(e.Text().size());
                // Each end runs from -1 to length + 1, one step beyond the valid range on both
                // sides, and the two may come in reverse order. A text of 4 units gives -1 to 5.
                box->setSelection(int(next(uint32_t(length + 3))) - 1,
                                  int(next(uint32_t(length + 3))) - 1, false);
                // This call may change the selection by right, so the comparison with the recorded
                // one has to stop, though the gesture may still be going on. Keys, compositions
                // and limits do the same.
                swallowing = false;
            } else if (what == 8) {
                static const Qt::Key keys[] = {Qt::Key_X,    Qt::Key_Backspace, Qt::Key_Delete,
                                               Qt::Key_Left, Qt::Key_Right,     Qt::Key_Return,
                                               Qt::Key_Home, Qt::Key_End};
                QTest::keyClick(box, keys[next(std::size(keys))]);
                swallowing = false;
            } else if (what == 9) {
                const QString preedit = QString::fromUtf16(pieces[next(std::size(pieces))].c_str());
                // Two independent draws give four kinds of event: preedit only, commit only, both
                // together and neither, which ends a composition.
                TbxSendInput(box, next(2) ? preedit : QString(), next(2) ? QString() : preedit);
                swallowing = false;
            } else if (what == 10) {
                // Limits run from -2 to 37, so the stream tries refused negative values and also
                // limits that cut text already in the box.
                box->setTextLimit(int(next(40)) - 2);
                swallowing = false;
            } else if (what == 11) {
                // On in three of four draws, so most touches meet a box that is editing.
                box->enableTextInput(next(4) != 0);
            } else {
                action = int(next(3));
                consumed = touch.Send(action, at);
            }
            if (action == kDown) {
                // The same edges as the default rectangle, with the borders counted as inside.
                // Comparisons with NaN are false, so such a point counts as outside.
                const bool inside = at.x() >= 20 && at.x() <= 600 && at.y() >= 20 && at.y() <= 200;
                // A down outside is not expected to be swallowed while a text move is under way,
                // as the move still has the gesture.
                swallowing = !inside && !box->IsMoveText();
                swallowedSelection = e.Selection();
            }
            if (swallowing && action >= 0) {
                // The touches go straight to the box here, and it consumes an outside down as
                // well. The control, which answers one with false, is not part of this test.
                ASSERT_TRUE(consumed) << seed << ":" << step;
                ASSERT_EQ(e.Selection(), swallowedSelection) << seed << ":" << step;
            }
            // Cleared only after the checks, so the up or cancel that ends the gesture is itself
            // held to the rule.
            if (action == kUp || action == kCancel) swallowing = false;

            const std::u16string text = e.Text();
            const auto selection = e.Selection();
            // The input method reads the editing buffer: it holds the object's text.
            ASSERT_EQ(box->inputMethodQuery(Qt::ImSurroundingText).toString(),
                      QString::fromUtf16(text.data(), qsizetype(text.size())))
                << seed << ":" << step;
            // From here on the rules hold after each step, whatever was sent: both ends of the
            // selection lie within the text, the text keeps to the current limit and no surrogate
            // pair is torn.
            ASSERT_GE(std::min(selection.first, selection.second), 0) << seed << ":" << step;
            ASSERT_LE(std::max(selection.first, selection.second), int(text.size()))
                << seed << ":" << step;
            ASSERT_LE(int(text.size()), box->getTextLimit()) << seed << ":" << step;
            ASSERT_FALSE(TbxLoneSurrogate(text)) << seed << ":" << step;
        }
    }
}

}  // namespace
