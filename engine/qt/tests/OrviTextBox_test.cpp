#include "orvi/OrviTextBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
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
#include "Text/FontManager/FontManager.h"
#include "Text/TextBoxLayout/TextBoxLayout.h"
#include "TextTestFonts.h"
#include "kavel_test/Golden.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/String.h"
#include "orvi/TextBoxViewEntryPoints.h"

namespace {

using Orvi::ControlCoordinateInfo;
using Orvi::ObjectTextBox;
using Orvi::OrviCommandEvent;
using Orvi::OrviContextMenu;
using Orvi::OrviTextBox;
using Orvi::RectF;

void RegisterTextBoxWindowFonts() {
    static const bool registered = [] {
        static kavel_test::TempDir dir;
        text_test::LinkPinnedFonts(dir.path());
        return Orvi::FontManager::GetInstance()->AppendFontPath(dir.path().c_str());
    }();
    ASSERT_TRUE(registered);
}

// Stands in for the canvas view: records engine commands and pointer presses, and draws the
// text box from its paint as a view does.
class TbxCanvas : public QWidget {
public:
    struct Show {
        int x, y;
        QPointer<QMenu> popup;
    };
    bool event(QEvent* e) override {
        if (e->type() == OrviCommandEvent::EventType()) {
            auto* command = static_cast<OrviCommandEvent*>(e);
            if (command->command == OrviContextMenu::CONTEXTMENU_MESSAGE_ID)
                shows.push_back({command->x, command->y, command->popup});
            return true;
        }
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override {
        ++paints;
        if (!box) return;
        QPainter painter(this);
        box->onDraw(&painter);
    }
    void mousePressEvent(QMouseEvent* e) override {
        ++presses;
        e->accept();
    }

    OrviTextBox* box = nullptr;
    std::vector<Show> shows;
    int paints = 0;
    int presses = 0;
};

// The control's side: a geometry to hand out and a record of the reports.
struct TbxListener : Orvi::OrviTextBoxActionEventListener {
    void OnRequestScroll(float dx, float dy) override { scrolls.push_back({dx, dy}); }
    void OnRequestCoordinateInfo(ControlCoordinateInfo* out) override { *out = info; }
    void OnSettingTextInfoChanged(Orvi::OrviSettingTextInfo* i) override {
        ++settings;
        lastSize = i->size;
    }
    void OnObjectChanged(ObjectTextBox*, bool) override { ++changes; }
    void OnExceedLimit() override {}
    void OnMoreButtonDown(ObjectTextBox*) override {}
    bool OnSelectionChanged(int, int) override { return true; }
    void OnUndo() override {}
    void OnFocusChanged(bool) override {}

    ControlCoordinateInfo info;
    std::vector<std::pair<float, float>> scrolls;
    int settings = 0;
    float lastSize = 0;
    int changes = 0;
};

// Counts the key presses that reach a widget.
class TbxKeyWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) ++keys;
        return false;
    }
    int keys = 0;
};

std::unique_ptr<ObjectTextBox> TbxObject(const std::u16string& text, RectF rect, float size = 20) {
    RegisterTextBoxWindowFonts();
    auto box = std::make_unique<ObjectTextBox>();
    Orvi::String s;
    EXPECT_TRUE(s.Construct(kavel_test::U(text.c_str()), int(text.size())));
    EXPECT_TRUE(box->Construct(&s));
    EXPECT_TRUE(box->SetMargin(0, 0, 0, 0));
    EXPECT_TRUE(box->SetRect(rect, false));
    ObjectTextBox::TextSpanInfo span;
    span.start = 0;
    span.end = uint16_t(text.size());
    span.intervalType = 1;
    span.type = ObjectTextBox::SPAN_TYPE_FONT_SIZE;
    span.value.size = size;
    EXPECT_TRUE(box->AppendSpan(&span));
    auto name = kavel_test::Str(text_test::kSans);
    span.type = ObjectTextBox::SPAN_TYPE_FONT_NAME;
    span.value.name = name.get();
    EXPECT_TRUE(box->AppendSpan(&span));
    return box;
}

// A shown canvas with a text box editing the object, as the control sets one up.
struct TbxScene {
    explicit TbxScene(ObjectTextBox* object) {
        canvas.resize(640, 480);
        canvas.show();
        listener.info.frame = RectF{0, 0, 640, 480};
        box = new OrviTextBox(&canvas, 1000, 1000);
        canvas.box = box;
        box->setObjectText(object);
        box->setTextBoxListener(&listener);
    }
    ~TbxScene() {
        canvas.box = nullptr;
        box->close();
        delete box;
    }
    TbxCanvas canvas;
    TbxListener listener;
    OrviTextBox* box = nullptr;
};

TEST(OrviTextBoxWindow, KeysSentToTheTopLevelWindowReachTheFocusedBox) {
    auto object = TbxObject(u"abc", {20, 20, 220, 80});
    TbxScene scene(object.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.canvas));
    TbxKeyWatch watch;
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
    scene.listener.info = ControlCoordinateInfo{5, 10, 2, RectF{7, 3, 600, 400}};
    OrviContextMenu menu(&scene.canvas, nullptr, nullptr);
    scene.box->setContextMenu(&menu);

    // The caret at the selection's end (after "c") from a text view of the test's own.
    Orvi::TextView* view = native_textboxview_init();
    ASSERT_TRUE(native_textboxview_construct(view));
    ASSERT_TRUE(native_textboxview_setobjecttext(view, object.get()));
    ASSERT_TRUE(native_textboxview_measure(view, 200));
    RectF c{};
    ASSERT_TRUE(native_textboxview_gettextrect(view, 2, &c));
    native_textboxview_finalize(view);
    const int caretLeft = int(c.right - 1);
    const int caretBottom = int(c.bottom);
    const QPoint origin = scene.canvas.mapToGlobal(QPoint(0, 0));
    const int x = origin.x() + int((20 + caretLeft - 5) * 2.0f + 7);
    const int y = origin.y() + int((30 + caretBottom - 10) * 2.0f + 3);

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
    QPointer<QMenu> popup = scene.canvas.shows[0].popup;
    ASSERT_TRUE(popup);
    popup->popup(QPoint(scene.canvas.shows[0].x, scene.canvas.shows[0].y));
    ASSERT_TRUE(popup->isVisible());

    scene.box->setContextMenu(&second);
    EXPECT_FALSE(popup->isVisible());
    scene.box->setContextMenu(nullptr);
}

TEST(OrviTextBoxWindow, ListenerHearsTheSelectionsAttributesOnce) {
    auto object = TbxObject(u"abc", {20, 30, 220, 90}, 27);
    auto canvas = std::make_unique<TbxCanvas>();
    auto box = std::make_unique<OrviTextBox>(canvas.get(), 1000, 1000);
    box->setObjectText(object.get());
    TbxListener listener;
    box->setTextBoxListener(&listener);
    EXPECT_EQ(listener.settings, 1);
    EXPECT_EQ(listener.lastSize, 27);
    box->fit(false);
    EXPECT_EQ(listener.settings, 1);
    box->close();
}

TEST(OrviTextBoxWindow, FitAtAnUnchangedSizeKeepsTheBitmap) {
    auto object = TbxObject(u"abc", {20, 30, 220, 90});
    TbxScene scene(object.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.canvas));
    QCoreApplication::processEvents();
    const int paints = scene.canvas.paints;
    ASSERT_TRUE(scene.box->fit(false));
    QCoreApplication::processEvents();
    EXPECT_GT(scene.canvas.paints, paints);  // a new bitmap: the canvas repaints
    std::vector<uint32_t> pixels;
    for (int x = 0; x < 200; ++x) pixels.push_back(scene.box->getPixel(x, 20));
    const int after = scene.canvas.paints;
    ASSERT_TRUE(scene.box->fit(false));
    QCoreApplication::processEvents();
    EXPECT_EQ(scene.canvas.paints, after);
    for (int x = 0; x < 200; ++x) EXPECT_EQ(scene.box->getPixel(x, 20), pixels[size_t(x)]) << x;
    EXPECT_EQ(scene.box->getPixel(-1, 0), 0u);
    EXPECT_EQ(scene.box->getPixel(200, 0), 0u);
}

TEST(OrviTextBoxWindow, DrawsTheTextBitmapOverTheBox) {
    auto object = TbxObject(u"MMMM", {20, 30, 220, 90}, 40);
    TbxScene scene(object.get());
    ASSERT_TRUE(scene.box->fit(false));
    QImage target(640, 480, QImage::Format_ARGB32_Premultiplied);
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
    auto object = TbxObject(u"a\nb\nc", {20, 30, 220, 130});
    ObjectTextBox::TextParagraphInfo p;
    p.type = ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING;
    p.start = 0;
    p.end = 3;
    p.value.number = 0;
    p.spacing = 100;
    ASSERT_TRUE(object->AppendParagraph(&p));
    TbxScene scene(object.get());
    scene.box->enableTextInput(true);
    ASSERT_EQ(scene.box->getMaximumHeight(), 300);
    QWheelEvent down(QPointF(10, 10), scene.box->mapToGlobal(QPointF(10, 10)), QPoint(),
                     QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(scene.box, &down);
    EXPECT_FLOAT_EQ(object->GetVerticalPan(), 120);
    EXPECT_TRUE(scene.box->isScrollBarShown());
    QWheelEvent up(QPointF(10, 10), scene.box->mapToGlobal(QPointF(10, 10)), QPoint(),
                   QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(scene.box, &up);
    EXPECT_FLOAT_EQ(object->GetVerticalPan(), 0);
}

TEST(OrviTextBoxWindow, AnEditAndThePaintAfterItLayTheTextOutOnce) {
    auto object = TbxObject(u"abc", {20, 30, 220, 90});
    ASSERT_TRUE(object->SetAutoFitOption(ObjectTextBox::AUTO_FIT_VERTICAL));
    TbxScene scene(object.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.canvas));
    scene.box->enableTextInput(true);
    ASSERT_TRUE(scene.box->fit(true));
    scene.canvas.repaint();
    auto more = kavel_test::Str("defg");
    ASSERT_TRUE(object->InsertText(more.get(), 3));
    const int before = Orvi::TextBoxLayout::LayoutCount();
    scene.box->measureText();
    ASSERT_TRUE(scene.box->fit(true));
    const int paints = scene.canvas.paints;
    scene.canvas.repaint();
    scene.canvas.repaint();
    ASSERT_EQ(scene.canvas.paints, paints + 2);
    EXPECT_EQ(Orvi::TextBoxLayout::LayoutCount() - before, 1);
}

}  // namespace

namespace {

// A focused box over the text, wide enough that nothing wraps, the caret at position.
struct TbxEditing {
    explicit TbxEditing(const std::u16string& text, int position = -1,
                        RectF rect = {20, 20, 600, 200})
        : object(TbxObject(text, rect)), scene(object.get()) {
        scene.canvas.activateWindow();
        QApplication::setActiveWindow(&scene.canvas);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&scene.canvas));
        scene.box->enableTextInput(true);
        scene.box->fit(false);
        if (position >= 0) scene.box->setSelection(position, false);
    }
    std::u16string Text() const {
        const std::u16string units = kavel_test::Units(object->GetText());
        return units == u"<null>" ? u"" : units;
    }
    int Start() const { return Selection().first; }
    std::pair<int, int> Selection() const {
        Orvi::String* selected = scene.box->getText(true);
        OrviTextBox::deleteText(selected);
        const QVariant anchor = scene.box->inputMethodQuery(Qt::ImAnchorPosition);
        const QVariant cursor = scene.box->inputMethodQuery(Qt::ImCursorPosition);
        return {anchor.toInt(), cursor.toInt()};
    }
    std::unique_ptr<ObjectTextBox> object;
    TbxScene scene;
};

TEST(OrviTextBoxKeys, KeysMoveTheCaretAsTheTableSays) {
    const struct {
        const char* name;
        std::u16string text;
        int start, end;  // the selection before
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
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
        {"Page Down", u"abc\ndef", 1, 1, Qt::Key_PageDown, {}, 7, 7},
        {"Shift+Page Up", u"abc\ndef", 5, 5, Qt::Key_PageUp, Qt::ShiftModifier, 0, 5},
    };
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
        EXPECT_EQ(e.Text(), c.text) << c.name;
    }
}

TEST(OrviTextBoxKeys, TypingDeletingAndChords) {
    TbxEditing e(u"abc", 3);
    QTest::keyClicks(e.scene.box, "xy");
    EXPECT_EQ(e.Text(), u"abcxy");
    QTest::keyClick(e.scene.box, Qt::Key_Return);
    QTest::keyClick(e.scene.box, Qt::Key_Backspace);
    QTest::keyClick(e.scene.box, Qt::Key_Backspace);
    EXPECT_EQ(e.Text(), u"abcx");
    QTest::keyClick(e.scene.box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e.scene.box, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(e.Text(), u"abcx");

    // Delete at the end goes on to the canvas unchanged; before a character it removes it.
    TbxKeyWatch canvasKeys;
    e.scene.canvas.installEventFilter(&canvasKeys);
    QTest::keyClick(e.scene.box, Qt::Key_Delete);
    EXPECT_EQ(e.Text(), u"abcx");
    EXPECT_EQ(canvasKeys.keys, 1);
    e.scene.box->setSelection(1, false);
    QTest::keyClick(e.scene.box, Qt::Key_Delete);
    EXPECT_EQ(e.Text(), u"acx");
    e.scene.box->setSelection(0, 2, false);
    QTest::keyClick(e.scene.box, Qt::Key_Delete);
    EXPECT_EQ(e.Text(), u"x");
    EXPECT_EQ(canvasKeys.keys, 1);
}

QMessageBox* TbxLimitMessage() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

TEST(OrviTextBoxKeys, AFullBoxShowsTheLimitAndStillDeletes) {
    TbxEditing e(std::u16string(5000, u'a'), 5000);
    ASSERT_EQ(TbxLimitMessage(), nullptr);
    QTest::keyClick(e.scene.box, Qt::Key_Return);
    QTest::keyClick(e.scene.box, Qt::Key_X);
    EXPECT_EQ(e.Text().size(), 5000u);
    QMessageBox* message = TbxLimitMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Maximum number of characters (5000) exceeded"));
    EXPECT_FALSE(message->isModal());
    QTest::keyClick(e.scene.box, Qt::Key_Backspace);
    EXPECT_EQ(e.Text().size(), 4999u);
    message->close();
    QCoreApplication::processEvents();
}

void TbxSendInput(OrviTextBox* box, const QString& preedit, const QString& commit) {
    QInputMethodEvent event(preedit, {});
    event.setCommitString(commit);
    QApplication::sendEvent(box, &event);
}

TEST(OrviTextBoxInputMethod, PreeditStandsSelectedUntilCommitted) {
    TbxEditing e(u"ab", 1);
    TbxSendInput(e.scene.box, QStringLiteral("ni"), QString());
    EXPECT_EQ(e.Text(), u"anib");
    EXPECT_EQ(e.Selection(), (std::pair{1, 3}));
    TbxSendInput(e.scene.box, QStringLiteral("nih"), QString());
    EXPECT_EQ(e.Text(), u"anihb");
    EXPECT_EQ(e.Selection(), (std::pair{1, 4}));
    // A whole phrase commits at once in place of the preedit.
    TbxSendInput(e.scene.box, QString(), QStringLiteral("你好世界"));
    EXPECT_EQ(e.Text(), u"a你好世界b");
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
    TbxSendInput(e.scene.box, QString(), QString::fromUtf16(u"e\u0301e\u0301"));
    EXPECT_EQ(e.Text(), u"abcdefghe\u0301");
    TbxSendInput(e.scene.box, QString(), QString::fromUtf16(u"\U0001F600"));
    EXPECT_EQ(e.Text(), u"abcdefghe\u0301");
}

TEST(OrviTextBoxTimers, CaretShowsAtOnceThenBlinksAndTheBarFades) {
    TbxEditing e(u"abc", 3);
    ASSERT_TRUE(e.scene.box->HasFocus());
    EXPECT_TRUE(e.scene.box->isBlinking());
    EXPECT_TRUE(QTest::qWaitFor([&] { return e.scene.box->isCaretOn(); }, 200));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !e.scene.box->isCaretOn(); }, 1500));
    EXPECT_GE(clock.elapsed(), 500);

    e.scene.box->showScrollBar();
    EXPECT_TRUE(e.scene.box->isScrollBarShown());
    clock.restart();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !e.scene.box->isScrollBarShown(); }, 3000));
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
    e.scene.box->appendText(twenty.get());
    EXPECT_EQ(e.Text().size(), 5000u);
    e.scene.box->appendText(twenty.get());
    EXPECT_EQ(e.Text().size(), 5000u);
    e.scene.box->setTextLimit(8000);
    EXPECT_EQ(e.scene.box->getTextLimit(), 5000);
    e.scene.box->setTextLimit(-1);
    EXPECT_EQ(e.scene.box->getTextLimit(), 5000);
    e.scene.box->setTextLimit(10);
    EXPECT_EQ(e.Text(), std::u16string(10, u'a'));
    // Out of range: nothing changes.
    e.scene.box->setSelection(2, false);
    e.scene.box->setSelection(11, false);
    e.scene.box->setSelection(-1, 3, false);
    EXPECT_EQ(e.Selection(), (std::pair{2, 2}));
    EXPECT_EQ(e.scene.box->getCursorPos(), 2);
    Orvi::String* none = e.scene.box->getText(true);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetLength(), 0);
    OrviTextBox::deleteText(none);
    e.scene.box->setSelection(0, false);
    e.scene.box->removeText();
    EXPECT_EQ(e.Text().size(), 10u);
    auto crlf = kavel_test::Str("x\r\ny");
    e.scene.box->setTextLimit(100);
    e.scene.box->setText(crlf.get());
    EXPECT_EQ(e.Text(), u"x\ny");
    EXPECT_EQ(e.scene.box->getCursorPos(), 3);
}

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
    return kavel_test::PictureOf(image.constBits(), image.width(), image.height(),
                                 static_cast<int>(image.bytesPerLine()));
}

// The box drawn over a white 320 x 240 view, once the caret is in its shown phase.
QImage TbxPaint(TbxEditing& e, bool waitForCaret) {
    if (waitForCaret) {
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
        e.scene.box->measureText();
        e.scene.box->fit(false);
        kavel_test::ExpectGolden(kavel_test::kGoldenDir, "libOrviengine_qt", "TextBoxItalicCaret",
                                 TbxPicture(TbxPaint(e, true)));
    }
    {
        TbxEditing e(u"one\ntwo\nthree", 0, {20, 20, 220, 200});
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
        auto object = TbxObject(u"a\nb\nc", {20, 20, 220, 120});
        ObjectTextBox::TextParagraphInfo p;
        p.type = ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING;
        p.start = 0;
        p.end = 3;
        p.value.number = 0;
        p.spacing = 100;
        ASSERT_TRUE(object->AppendParagraph(&p));
        TbxEditing e(u"", -1);
        e.scene.box->setObjectText(object.get());
        e.scene.box->enableTextInput(true);
        e.scene.box->fit(false);
        e.scene.box->scrollTextbox(100);
        ASSERT_TRUE(e.scene.box->isScrollBarShown());
        e.scene.box->setSelection(0, 1, false);  // no caret in the picture
        kavel_test::ExpectGolden(kavel_test::kGoldenDir, "libOrviengine_qt", "TextBoxThumb",
                                 TbxPicture(TbxPaint(e, false)));
    }
}

}  // namespace
