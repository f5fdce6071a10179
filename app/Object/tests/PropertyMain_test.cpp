/*
 * Drives the property window and its panes through real clicks, keys and row changes, then
 * compares the calls that reach a recording layer with exact strings. Each window test sets
 * answers_ before opening, because the panes take their first state from it, and reads the outcome
 * through Changes(calls_), which leaves out calls such as hideObjectPanel(). Colour messages are
 * posted rather than sent, so a recorder has to subscribe first and sees nothing until the posted
 * events are flushed. The placement tests at the end need no window: they call a static function
 * with plain rectangles.
 */
#include "Object/PropertyMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Common/RegisteredWindow.h"
#include "Object/ObjectColorPaletteButton.h"
#include "Object/ObjectColorPaletteDlg.h"
#include "Object/ObjectListBoxEx.h"
#include "Object/ObjectSliderCtrl.h"
#include "Object/PropertyFill.h"
#include "Object/PropertyFrame.h"
#include "Object/PropertyLine.h"
#include "Object/PropertySize.h"
#include "PropertyTestRig.h"

namespace {

using property_test::Changes;
using property_test::LayerAnswers;
using W = CObjectPropertyMain;

// A window that subscribes to the colour messages the panes post.
class ColourRecorder : public QObject {
public:
    // Pairs of message number and wParam in order of arrival, so tests can check both the count
    // and the sequence.
    std::vector<std::pair<int, intptr_t>> seen;

protected:
    // Takes the registered message type and reports it as handled; all other events go on to
    // QObject so that normal delivery still works.
    bool event(QEvent* event) override {
        if (event->type() == CKavelMessageEvent::EventType()) {
            auto* m = static_cast<CKavelMessageEvent*>(event);
            seen.emplace_back(m->message, m->wParam);
            return true;
        }
        return QObject::event(event);
    }
};

class PropertyWindowTest : public ::testing::Test {
protected:
    // The window goes first, while the log and answers it points to still exist. Clearing the
    // registry then keeps one test's subscriptions from reaching the next test.
    void TearDown() override {
        window_.reset();
        ClearSubscriptionRegistry();
    }
    // Returns a plain pointer that is valid only until window_ is reset or replaced. Opening over
    // an existing window builds the new one before the old one is destroyed, so tests that open
    // several call window_.reset() in between.
    W* Open(unsigned mask) {
        window_ = property_test::MakeWindow(mask, &calls_, &answers_);
        window_->show();
        return window_.get();
    }
    QStringList Titles() const {
        QStringList titles;
        for (int i = 0; i < window_->menuList()->count(); ++i)
            titles << window_->menuList()->item(i)->text();
        return titles;
    }
    // Asks the window for its own focus child instead of asking the application, so the answer
    // does not depend on the window being the active one on the desktop.
    QWidget* Focus() const { return window_->focusWidget(); }
    void Key(QWidget* to, Qt::Key key) { QTest::keyClick(to, key); }

    // Declared before window_ on purpose: members are destroyed in reverse order, so the log and
    // the answers outlive the window that holds pointers to them. Since answers_ is passed by
    // pointer, a test can also change it after opening, and later getter calls see the new values.
    QStringList calls_;
    LayerAnswers answers_;
    std::unique_ptr<W> window_;
};

TEST_F(PropertyWindowTest, ListShowsTheGroupsOfTheMaskInOrderAndTheFirstPane) {
    struct Case {
        unsigned mask;
        QStringList titles;
        W::Group shown;
    };
    // The list order is not the bit order: Size is bit 0x1 but comes last. For example 0x31 is
    // 0x20 + 0x10 + 0x1 and gives Frame, Effect, Size. Bit 0x1000 adds no entry, so 0x1001 lists
    // Size alone and 0x1000 lists nothing. kGroupCount as the shown group means that no pane is
    // visible.
    const Case cases[] = {
        {0x345, {"Font", "Paragraph", "Fill", "Line", "Size"}, W::kGroupFont},
        {0x31, {"Frame", "Effect", "Size"}, W::kGroupFrame},
        {0x11, {"Frame", "Size"}, W::kGroupFrame},
        {0x1001, {"Size"}, W::kGroupSize},
        {0x45, {"Fill", "Line", "Size"}, W::kGroupFill},
        {0xFFFFFFFF,
         {"Font", "Paragraph", "Fill", "Line", "Frame", "Effect", "Size"},
         W::kGroupFont},
        {0x1000, {}, W::kGroupCount},
        {0, {}, W::kGroupCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        calls_.clear();
        Open(c.mask);
        EXPECT_EQ(Titles(), c.titles);
        EXPECT_EQ(window_->windowTitle(), "Properties");
        EXPECT_EQ(window_->closeButton()->text(), "Close");
        // The object panel is hidden exactly once per opening, even when the mask yields an empty
        // list.
        EXPECT_EQ(calls_.count("hideObjectPanel()"), 1);
        for (int g = 0; g < W::kGroupCount; ++g) {
            CObjectPropertyPane* pane = window_->pane(static_cast<W::Group>(g));
            // A pane exists only if its bit is in the mask; for the other groups pane() returns
            // null, so callers must check before use.
            EXPECT_EQ(pane != nullptr, (c.mask & W::GroupBit(static_cast<W::Group>(g))) != 0);
            if (pane) {
                EXPECT_EQ(pane->isVisible(), g == c.shown) << g;
                EXPECT_TRUE(pane->IsInitialised());
                // The panes are stacked on the same rectangle, which is why exactly one may be
                // visible at a time.
                EXPECT_EQ(pane->geometry(), QRect(142, 8, 403, 333));
            }
        }
        EXPECT_EQ(window_->currentEntry(), c.titles.isEmpty() ? -1 : 0);
        EXPECT_EQ(window_->size(), QSize(560, 411));
        // QRect::right() is left + width - 1, hence the + 1. The result 545 equals 142 + 403, so
        // Close lines up with the right edge of the panes; its top, 351, lies 10 below their
        // bottom edge at 8 + 333.
        EXPECT_EQ(window_->closeButton()->geometry().right() + 1, 545);
        EXPECT_EQ(window_->closeButton()->geometry().top(), 351);
        // Opening changes nothing on the objects.
        EXPECT_TRUE(Changes(calls_).isEmpty()) << Changes(calls_).join(';').toStdString();
        window_.reset();
    }
}

// Bit 0x1000 next to Size locks the ratio inside the pane only. The lock must not be written to
// the objects, so setKeepRatio(1) may not appear in the log, and a later window opened with 0x1
// starts unlocked.
TEST_F(PropertyWindowTest, VideoMaskLocksTheSizePanesKeepRatio) {
    Open(0x1001);
    auto* size = static_cast<CObjectPropertySize*>(window_->pane(W::kGroupSize));
    ASSERT_NE(size, nullptr);
    EXPECT_TRUE(size->IsKeepRatioLocked());
    EXPECT_FALSE(calls_.contains("setKeepRatio(1)"));
    window_.reset();
    Open(0x1);
    EXPECT_FALSE(
        static_cast<CObjectPropertySize*>(window_->pane(W::kGroupSize))->IsKeepRatioLocked());
}

TEST_F(PropertyWindowTest, EntriesShowTheirOwnPanesAndTheSameEntryAgainChangesNothing) {
    Open(0x345);
    // Changing the row goes through the list's own signal, the same route a user's click takes.
    window_->menuList()->setCurrentRow(2);
    EXPECT_EQ(window_->currentEntry(), 2);
    EXPECT_TRUE(window_->pane(W::kGroupFill)->isVisible());
    EXPECT_FALSE(window_->pane(W::kGroupFont)->isVisible());
    // The whole log is compared here, not just the changes. The slot is called directly because
    // setting the list to the row it already has would emit no signal.
    const QStringList before = calls_;
    window_->onMenuEntrySelected(2);
    EXPECT_TRUE(window_->pane(W::kGroupFill)->isVisible());
    EXPECT_EQ(calls_, before);
    window_->menuList()->setCurrentRow(4);
    EXPECT_TRUE(window_->pane(W::kGroupSize)->isVisible());
    EXPECT_FALSE(window_->pane(W::kGroupFill)->isVisible());
    // Entries outside the list change nothing.
    for (int bad : {-1, 5, INT_MAX}) window_->onMenuEntrySelected(bad);
    // Five entries make rows 0 to 4 valid, so 5 is the first row past the end. Bad rows must leave
    // both the current entry and the visible pane as they were.
    EXPECT_EQ(window_->currentEntry(), 4);
    EXPECT_TRUE(window_->pane(W::kGroupSize)->isVisible());
}

// Guards against finding a pane by its title: with equal texts such a lookup would stop at the
// first match and show Fill instead of Line.
TEST_F(PropertyWindowTest, EachEntryShowsItsOwnPaneEvenWhenTitlesReadAlike) {
    Open(0x45);
    // Two entries that read the same: the second keeps its own pane.
    window_->menuList()->item(1)->setText(window_->menuList()->item(0)->text());
    window_->menuList()->setCurrentRow(1);
    EXPECT_TRUE(window_->pane(W::kGroupLine)->isVisible());
    EXPECT_FALSE(window_->pane(W::kGroupFill)->isVisible());
}

// Colours are applied at once, so closing with Esc has nothing to undo. The log must hold the same
// single setFill before and after, although the result is IDCANCEL.
TEST_F(PropertyWindowTest, EscAfterAColourKeepsIt) {
    answers_.fill = 0xFF102030u;
    Open(0x45);
    auto* fill = static_cast<CObjectPropertyFill*>(window_->pane(W::kGroupFill));
    fill->Palette()->Swatch(1)->click();  // #FDFF2D
    ASSERT_EQ(Changes(calls_), QStringList{"setFill(0xFFFDFF2D)"});
    fill->Palette()->Swatch(1)->setFocus();
    Key(fill->Palette()->Swatch(1), Qt::Key_Escape);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(window_->result(), IDCANCEL);
    EXPECT_EQ(Changes(calls_), QStringList{"setFill(0xFFFDFF2D)"});
}

TEST_F(PropertyWindowTest, TabMovesIntoTheSelectedPaneAsItsTableSays) {
    // An opaque fill and border type 1 make the Solid fill and Create frame buttons the checked
    // ones when the panes open, which is where Tab is expected to land.
    answers_.fill = 0xFF00FF00u;
    answers_.borderType = 1;
    Open(0xFFFFFFFF);
    struct Case {
        int entry;
        // A function rather than a pointer, so the control is looked up when the check runs, after
        // the entry has been selected.
        std::function<QWidget*()> expected;
    };
    auto* fill = static_cast<CObjectPropertyFill*>(window_->pane(W::kGroupFill));
    auto* line = static_cast<CObjectPropertyLine*>(window_->pane(W::kGroupLine));
    auto* frame = static_cast<CObjectPropertyFrame*>(window_->pane(W::kGroupFrame));
    const Case cases[] = {
        {2, [&] { return static_cast<QWidget*>(fill->SolidFillButton()); }},
        {3, [&] { return static_cast<QWidget*>(line->Palette()->Swatch(0)); }},
        {4,
         [&] {
             return static_cast<QWidget*>(frame->Button(CObjectPropertyFrame::kCreateFrameId));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        window_->menuList()->setCurrentRow(c.entry);
        window_->menuList()->setFocus();
        Key(window_->menuList(), Qt::Key_Tab);
        EXPECT_EQ(Focus(), c.expected());
        // From the pane's first control Tab goes to Close, and from Close to the list.
        Key(Focus(), Qt::Key_Tab);
        EXPECT_EQ(Focus(), window_->closeButton());
        Key(window_->closeButton(), Qt::Key_Tab);
        EXPECT_EQ(Focus(), window_->menuList());
    }
    // Moving the focus onto a radio button must not count as choosing it; otherwise merely tabbing
    // through the window would rewrite the objects.
    EXPECT_TRUE(fill->SolidFillButton()->isChecked());
    EXPECT_TRUE(Changes(calls_).isEmpty()) << Changes(calls_).join(';').toStdString();
}

// The setters must reach the layer one to one and in call order. The three style checks share one
// layer call and differ by flag: 1 for bold, 2 for italic and 4 for underline, with the second
// argument as on or off.
TEST_F(PropertyWindowTest, BridgeOperationsForwardAndLog) {
    answers_.textSize = 41.9f;
    answers_.borderWidth = -7.6f;
    answers_.hasFontName = true;
    answers_.fontName = "Serif";
    Open(0x1);
    // Drops what opening the window logged, so the full list can be compared below.
    calls_.clear();
    window_->setFontValue("Sans");
    window_->setFontSize(36);
    window_->setFontBoldCheck(true);
    window_->setFontItalicCheck(false);
    window_->setFontUnderlineCheck(true);
    window_->setParagraphLineSize(1.5f, 1);
    window_->setParagraphLineValueSort(3);
    window_->setFillColorREF(0);
    window_->setBorderWidth(12);
    window_->setSketchEffect(2, 4);
    window_->setObjectRect(100.5f, 20.0f);
    window_->setSizeKeepRatioCheck(true);
    EXPECT_EQ(calls_,
              (QStringList{"setTextFontName(Sans)", "setTextSize(36)", "setTextStyle(1,1)",
                           "setTextStyle(2,0)", "setTextStyle(4,1)", "setTextLineSpacing(1.5,1)",
                           "setTextAlign(3)", "setFill(0x00000000)", "setBorderWidth(12)",
                           "setSketchEffect(2,4)", "setObjectRect(100.5,20)", "setKeepRatio(1)"}));
    // Float answers are cut toward zero, not rounded: 41.9 gives 41 and -7.6 gives -7.
    EXPECT_EQ(window_->getFontSize(), 41);
    EXPECT_EQ(window_->getBorderWidth(), -7);
    EXPECT_EQ(window_->getFontValue(), "Serif");
    // The flag decides, not the text: fontName still holds "Serif", yet the result is empty.
    answers_.hasFontName = false;
    EXPECT_EQ(window_->getFontValue(), "");
    // Converting NaN, an infinity or a value beyond the int range to int is undefined in C++, so
    // such answers have to be caught first and come back as -1. 3.0e10 is finite but larger than
    // INT_MAX.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), 3.0e10f,
                      -std::numeric_limits<float>::infinity()}) {
        answers_.textSize = bad;
        answers_.borderWidth = bad;
        EXPECT_EQ(window_->getFontSize(), -1);
        EXPECT_EQ(window_->getBorderWidth(), -1);
    }
}

// The same key can mean different things per pane: Return is swallowed in Fill but closes the
// window in Line. In neither case may it apply a colour.
TEST_F(PropertyWindowTest, PaneKeysFollowEachPanesTable) {
    answers_.fill = 0xFF00FF00u;
    Open(0x45);
    auto* fill = static_cast<CObjectPropertyFill*>(window_->pane(W::kGroupFill));
    fill->SolidFillButton()->setFocus();
    // Enter, a letter and a system key are consumed in the Fill pane; the window stays.
    Key(fill->SolidFillButton(), Qt::Key_Return);
    QTest::keyClick(fill->SolidFillButton(), Qt::Key_X, Qt::AltModifier);
    Key(fill->SolidFillButton(), Qt::Key_A);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(Changes(calls_).isEmpty());
    // In the Line pane Enter closes the window.
    window_->menuList()->setCurrentRow(1);
    auto* line = static_cast<CObjectPropertyLine*>(window_->pane(W::kGroupLine));
    line->Palette()->Swatch(0)->setFocus();
    Key(line->Palette()->Swatch(0), Qt::Key_Return);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(Changes(calls_).isEmpty());
}

// Alt with a key is a system key: every pane consumes it, except Alt+F4, which must reach the
// window to close it.
TEST_F(PropertyWindowTest, EveryPaneConsumesSystemKeysButAltF4) {
    Open(0xFFFFFFFF);
    for (int g = 0; g < W::kGroupCount; ++g) {
        SCOPED_TRACE(g);
        CObjectPropertyPane* pane = window_->pane(static_cast<W::Group>(g));
        ASSERT_NE(pane, nullptr);
        // The events are handed straight to the pane's filter, so nothing really closes. True
        // means the pane consumed the key, false lets it travel on to the window.
        QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
        QKeyEvent altX(QEvent::KeyPress, Qt::Key_X, Qt::AltModifier);
        EXPECT_FALSE(pane->PreTranslateKey(&altF4));
        EXPECT_TRUE(pane->PreTranslateKey(&altX));
    }
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(Changes(calls_).isEmpty());
}

// A window whose note reports a density of the test's choice.
class DensityWindow : public W {
public:
    // The base class is constructed before m_value, and a virtual call made during that time would
    // not reach this override. The density therefore has to be asked for later, on demand.
    DensityWindow(float density, QStringList* calls, const LayerAnswers* answers)
        : W(std::make_unique<property_test::RecordingPanelLayer>(calls, answers), nullptr),
          m_value(density) {}
    // Counts the requests, which shows whether the window stores the first answer or asks again.
    int asked = 0;

protected:
    float noteDensity() override {
        ++asked;
        return m_value;
    }

private:
    float m_value;
};

// A note value is used only if it is finite and above zero; 0, -1, NaN and infinity all give 3.
// The second getDensity() must return the stored value, so the note is asked once, also when the
// fallback was taken.
TEST_F(PropertyWindowTest, DensityFallsBackToThreeAndIsStored) {
    struct Case {
        float note;
        float expected;
    };
    const Case cases[] = {{2.5f, 2.5f},
                          {0.0f, 3.0f},
                          {-1.0f, 3.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 3.0f},
                          {std::numeric_limits<float>::infinity(), 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        DensityWindow window(c.note, &calls_, &answers_);
        EXPECT_EQ(window.getDensity(), c.expected);
        EXPECT_EQ(window.getDensity(), c.expected);
        EXPECT_EQ(window.asked, 1);
    }
    // Without an object manager the note is not available.
    Open(0x1);
    EXPECT_EQ(window_->getDensity(), 3.0f);
}

// ---- The Fill pane

class FillPaneTest : public PropertyWindowTest {
protected:
    // The fill answer is set before Open because the pane picks its radio button from it while
    // opening. Mask 0x4 makes Fill the only entry, so it is visible at once.
    CObjectPropertyFill* OpenFill(unsigned fill) {
        answers_.fill = fill;
        Open(0x4);
        return static_cast<CObjectPropertyFill*>(window_->pane(W::kGroupFill));
    }
};

// The alpha byte decides, not the colour: 0x00FFFFFF is white with alpha 0 and shows No fill,
// while 0x01000000 is almost invisible black and still counts as solid.
TEST_F(FillPaneTest, OpeningShowsTheFillAndAppliesNothing) {
    struct Case {
        unsigned fill;
        bool solid;
    };
    for (const Case c : {Case{0x00FFFFFFu, false}, Case{0u, false}, Case{0xFFFFFFFFu, true},
                         Case{0x01000000u, true}, Case{0xFF0000FFu, true}}) {
        SCOPED_TRACE(c.fill);
        calls_.clear();
        CObjectPropertyFill* fill = OpenFill(c.fill);
        EXPECT_EQ(fill->SolidFillButton()->isChecked(), c.solid);
        EXPECT_EQ(fill->NoFillButton()->isChecked(), !c.solid);
        EXPECT_EQ(fill->Palette()->isVisible(), c.solid);
        EXPECT_EQ(fill->NoFillButton()->text(), "No fill");
        EXPECT_EQ(fill->SolidFillButton()->text(), "Solid fill");
        EXPECT_TRUE(Changes(calls_).isEmpty());
        window_.reset();
    }
}

TEST_F(FillPaneTest, SwatchFillsOpaqueAndTellsTheForms) {
    ColourRecorder forms;
    // Subscribing has to come before the clicks, since a message posted earlier would not reach
    // this recorder.
    SubscribeWindowMessage(&forms, 1322);
    CObjectPropertyFill* fill = OpenFill(0);
    fill->SolidFillButton()->click();
    // The object's transparent fill until a colour is picked.
    EXPECT_EQ(Changes(calls_), QStringList{"setFill(0x00000000)"});
    EXPECT_TRUE(fill->Palette()->isVisible());
    fill->Palette()->Swatch(4)->click();  // #FF49C9
    EXPECT_EQ(Changes(calls_).last(), "setFill(0xFFFF49C9)");
    // The pane remembers the picked colour. No fill sends 0 to the object but keeps the memory,
    // which is why the next click on Solid fill brings 0xFFFF49C9 back.
    EXPECT_EQ(fill->CurrentColour(), 0xFFFF49C9u);
    fill->NoFillButton()->click();
    EXPECT_EQ(Changes(calls_).last(), "setFill(0x00000000)");
    EXPECT_FALSE(fill->Palette()->isVisible());
    fill->SolidFillButton()->click();
    EXPECT_EQ(Changes(calls_).last(), "setFill(0xFFFF49C9)");
    // Delivers the queued messages now. Four are expected, one per click: 0, the picked colour, 0,
    // and the colour again.
    QCoreApplication::sendPostedEvents(&forms);
    ASSERT_EQ(forms.seen.size(), 4u);
    // The colour travels as a signed int widened to intptr_t, so 0xFFFF49C9 arrives as -46647.
    // Comparing with the unsigned value would fail where pointers have 64 bits.
    EXPECT_EQ(forms.seen[1], std::make_pair(1322, intptr_t(static_cast<int>(0xFFFF49C9u))));
    EXPECT_EQ(forms.seen[2], std::make_pair(1322, intptr_t(0)));
}

// ---- The Line pane

TEST_F(PropertyWindowTest, LinePaneSliderFallsBackAndSetsTheThickness) {
    struct Case {
        int minimum, maximum, size;
        int sliderMin, sliderMax, shown;
    };
    // An answer of -1 means not reported and gives 0 for the minimum and 100 for the maximum. A
    // maximum that is not above the minimum also becomes 100: 30,30 gives 30 to 100, and 60,20
    // gives 60 to 100. Other negative minimums are taken as they are, as INT_MIN shows.
    const Case cases[] = {
        {-1, -1, -1, 0, 100, 0},           {5, 40, 12, 5, 40, 12},
        {30, 30, 30, 30, 100, 30},         {60, 20, 50, 60, 100, 60},
        {INT_MIN, -1, 7, INT_MIN, 100, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << "," << c.maximum << "," << c.size);
        answers_.minLineSize = c.minimum;
        answers_.maxLineSize = c.maximum;
        answers_.lineSize = c.size;
        calls_.clear();
        Open(0x40);
        auto* line = static_cast<CObjectPropertyLine*>(window_->pane(W::kGroupLine));
        CObjectSliderCtrl* slider = line->Palette()->Slider();
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->minimum(), c.sliderMin);
        EXPECT_EQ(slider->maximum(), c.sliderMax);
        EXPECT_EQ(slider->value(), c.shown);
        EXPECT_TRUE(Changes(calls_).isEmpty());
        window_.reset();
    }
    // Back to the default answers, with which the slider starts at 0, so one press of Right sets a
    // thickness of 1.
    answers_ = {};
    ColourRecorder forms;
    SubscribeWindowMessage(&forms, 1323);
    Open(0x40);
    auto* line = static_cast<CObjectPropertyLine*>(window_->pane(W::kGroupLine));
    CObjectSliderCtrl* slider = line->Palette()->Slider();
    slider->setFocus();
    Key(slider, Qt::Key_Right);
    EXPECT_EQ(Changes(calls_), QStringList{"setLineSize(1)"});
    line->Palette()->Swatch(11)->click();
    EXPECT_EQ(Changes(calls_).last(), "setLineColor(0xFF000000)");
    QCoreApplication::sendPostedEvents(&forms);
    // The slider step posts nothing; only the colour pick tells the subscribers.
    ASSERT_EQ(forms.seen.size(), 1u);
    EXPECT_EQ(forms.seen[0], std::make_pair(1323, intptr_t(static_cast<int>(0xFF000000u))));
}

// ---- The Frame pane

class FramePaneTest : public PropertyWindowTest {
protected:
    // Mask 0x11 lists Frame before Size, so the Frame pane is the one shown. The defaults of -1
    // stand for a selection that reports neither colour nor width.
    CObjectPropertyFrame* OpenFrame(int type, int colour = -1, float width = -1) {
        answers_.borderType = type;
        answers_.borderColor = colour;
        answers_.borderWidth = width;
        Open(0x11);
        return static_cast<CObjectPropertyFrame*>(window_->pane(W::kGroupFrame));
    }
};

// Type 1 checks the create button 1142 and shows the palette; type 4 checks the preset button 1141
// and shows the list. The remaining types, negative ones included, fall back to 1140 with both
// hidden. The slider takes the width of 14 even while the palette is hidden.
TEST_F(FramePaneTest, OpeningShowsTheFrameAndChangesNothing) {
    struct Case {
        int type;
        int checked;
        bool list, palette;
    };
    for (const Case c :
         {Case{1, 1142, false, true}, Case{4, 1141, true, false}, Case{0, 1140, false, false},
          Case{-1, 1140, false, false}, Case{INT_MIN, 1140, false, false}}) {
        SCOPED_TRACE(c.type);
        calls_.clear();
        CObjectPropertyFrame* frame = OpenFrame(c.type, static_cast<int>(0x80FF0000u), 14);
        EXPECT_EQ(frame->CheckedId(), c.checked);
        EXPECT_TRUE(frame->Button(c.checked)->isChecked());
        EXPECT_EQ(frame->PresetList()->isVisible(), c.list);
        EXPECT_EQ(frame->Palette()->isVisible(), c.palette);
        EXPECT_EQ(frame->Palette()->Slider()->value(), 14);
        // A translucent border stays as it is.
        EXPECT_TRUE(Changes(calls_).isEmpty()) << Changes(calls_).join(';').toStdString();
        window_.reset();
    }
}

TEST_F(FramePaneTest, PresetAppliesNothingUntilAClickAndThenItsOwnFrame) {
    CObjectPropertyFrame* frame = OpenFrame(0);
    frame->Button(CObjectPropertyFrame::kPresetFrameId)->click();
    EXPECT_TRUE(frame->PresetList()->isVisible());
    EXPECT_FALSE(frame->Palette()->isVisible());
    EXPECT_TRUE(Changes(calls_).isEmpty());
    ASSERT_EQ(frame->PresetList()->count(), 5);
    frame->PresetList()->setCurrentRow(2);
    // Row 2 must give frame_04, so the file numbers do not follow the row index. The path is
    // checked by its start and end only, because the folder in front depends on where the program
    // runs.
    ASSERT_EQ(Changes(calls_).size(), 1);
    EXPECT_TRUE(Changes(calls_)[0].startsWith("setImageBorder("));
    EXPECT_TRUE(Changes(calls_)[0].endsWith(
        "/Asset/res/frame/frame_04.9.png,2,(99,119,100,120),(22,22,22,36))"))
        << Changes(calls_)[0].toStdString();
    // Choosing "Preset frame" again clears the pick: the same preset applies once more.
    frame->Button(CObjectPropertyFrame::kPresetFrameId)->click();
    // With the old pick still in place, setting row 2 again would be no change and emit no signal.
    // Clearing the selection is what lets the same preset apply a second time.
    EXPECT_EQ(frame->PresetList()->selectedItems().size(), 0);
    frame->PresetList()->setCurrentRow(2);
    EXPECT_EQ(Changes(calls_).size(), 2);
    frame->Button(CObjectPropertyFrame::kNoFrameId)->click();
    EXPECT_EQ(Changes(calls_).last(), "setBorderNone()");
    EXPECT_FALSE(frame->PresetList()->isVisible());
}

TEST_F(FramePaneTest, EachPresetKeepsItsOwnPreview) {
    CObjectPropertyFrame* frame = OpenFrame(4);
    QListWidget* list = frame->PresetList();
    ASSERT_EQ(list->count(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list->item(i)->data(Qt::UserRole).toInt(), i);
        QImage expected;
        // Preview i comes from resource 9600 + i. If it cannot be loaded, the item must have an
        // empty icon rather than another preset's picture, and the pixel check is skipped.
        const bool loaded = LoadPngResourceToCBitmap(9600 + i, &expected) != 0;
        EXPECT_EQ(list->item(i)->icon().isNull(), !loaded);
        if (!loaded) continue;
        const QImage shown = list->item(i)
                                 ->icon()
                                 .pixmap(QSize(100, 122))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        expected = expected.scaled(100, 122).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Compares the centre pixel of the 100 by 122 preview. Both images are first brought to
        // the same premultiplied format, since otherwise equal colours could differ in their raw
        // values.
        EXPECT_EQ(shown.pixel(50, 61), expected.pixel(50, 61));
    }
}

TEST_F(FramePaneTest, CreateFrameAppliesOpaqueColourAndWidthAndPaletteChanges) {
    ColourRecorder forms;
    SubscribeWindowMessage(&forms, 1323);
    CObjectPropertyFrame* frame = OpenFrame(0, static_cast<int>(0x80336699u), 9.7f);
    frame->Button(CObjectPropertyFrame::kCreateFrameId)->click();
    // The alpha of 0x80336699 is raised to FF and the width 9.7 is cut to 9. The later slider step
    // therefore goes from 9 to 10.
    EXPECT_EQ(Changes(calls_), (QStringList{"setBorderColor(0xFF336699)", "setBorderWidth(9)"}));
    EXPECT_TRUE(frame->Palette()->isVisible());
    frame->Palette()->Swatch(0)->click();  // white
    EXPECT_EQ(Changes(calls_).last(), "setBorderColor(0xFFFFFFFF)");
    frame->Palette()->Slider()->setFocus();
    Key(frame->Palette()->Slider(), Qt::Key_Right);
    EXPECT_EQ(Changes(calls_).last(), "setBorderWidth(10)");
    QCoreApplication::sendPostedEvents(&forms);
    // Choosing Create frame sets a colour without posting a message, and so does the width step;
    // just the swatch click is announced.
    ASSERT_EQ(forms.seen.size(), 1u);
    EXPECT_EQ(forms.seen[0].first, 1323);
    EXPECT_EQ(forms.seen[0].second, intptr_t(static_cast<int>(0xFFFFFFFFu)));
    // A width the selection does not report is not applied.
    window_.reset();
    calls_.clear();
    // A width of -1 must not be written, so only the colour call appears. Colour 0 turns into
    // opaque black because the alpha is forced here too.
    frame = OpenFrame(0, 0, -1);
    frame->Button(CObjectPropertyFrame::kCreateFrameId)->click();
    EXPECT_EQ(Changes(calls_), QStringList{"setBorderColor(0xFF000000)"});
}

}  // namespace

namespace {

// An empty expected value means that no spot was found and the caller gets no position.
struct PlacementCase {
    const char* what;
    QRect selection;
    std::optional<QPoint> expected;
};

TEST(PropertyWindowPlacement, BesideTheSelectionRightElseLeftElseBelowElseNone) {
    const QRect screen(0, 0, 1600, 1000);
    const QSize frame(560, 440);
    constexpr int gap = CObjectPropertyMain::kSelectionGap;
    // Each row rules out the sides before the one it expects. With the selection from 500 to 1100,
    // the right would need 1100 + gap + 560 and the left 500 - gap - 560, both off a screen 1600
    // wide, so the window goes below at 400 + gap. In the exact-fit row the window ends at 1600,
    // which still counts as fitting. In the low row, 900 + 440 passes 1000, so the top moves up to
    // 560.
    const PlacementCase cases[] = {
        {"room on the right", QRect(100, 200, 300, 200), QPoint(400 + gap, 200)},
        {"right edge exactly reached", QRect(100, 200, 1600 - 100 - gap - 560, 100),
         QPoint(1600 - 560, 200)},
        {"no room right: left", QRect(900, 300, 400, 200), QPoint(900 - gap - 560, 300)},
        {"neither side: below", QRect(500, 100, 600, 300), QPoint(500, 400 + gap)},
        {"below, kept inside the screen's width", QRect(-100, 100, 1200, 300),
         QPoint(0, 400 + gap)},
        {"no side has room", QRect(400, 300, 800, 600), std::optional<QPoint>()},
        {"low selection: kept on screen", QRect(100, 900, 200, 80), QPoint(300 + gap, 1000 - 440)},
    };
    for (const PlacementCase& c : cases) {
        const std::optional<QPoint> at =
            CObjectPropertyMain::PlaceBesideSelection(frame, c.selection, screen);
        EXPECT_EQ(at, c.expected) << c.what;
        if (!at) continue;
        const QRect window(*at, frame);
        // Holds whichever side was chosen: the window lies fully on the screen and never covers
        // the selection.
        EXPECT_TRUE(screen.contains(window)) << c.what;
        EXPECT_FALSE(window.intersects(c.selection)) << c.what;
    }
}

// An empty selection, an empty screen and a frame wider than the screen (1700 against 1600) each
// give no position instead of a clipped or overlapping one.
TEST(PropertyWindowPlacement, NothingToPlaceBesideOrTooBigAScreenGivesNone) {
    const QRect screen(0, 0, 1600, 1000);
    EXPECT_FALSE(CObjectPropertyMain::PlaceBesideSelection({560, 440}, QRect(), screen));
    EXPECT_FALSE(
        CObjectPropertyMain::PlaceBesideSelection({560, 440}, QRect(10, 10, 50, 50), QRect()));
    EXPECT_FALSE(
        CObjectPropertyMain::PlaceBesideSelection({1700, 440}, QRect(10, 10, 50, 50), screen));
}

}  // namespace
