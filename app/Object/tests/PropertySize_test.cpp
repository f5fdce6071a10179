// The property window's Size and Effect panes over a recording panel layer: centimetres shown
// and typed, the limit messages, keeping the ratio, pages and objects without a size; the six
// effect previews, the effects chosen and the keys.

#include "Object/PropertySize.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "Common/KavelDialog.h"
#include "Object/PropertySketch.h"
#include "PropertyPaneFakeLayer.h"
#include "kavel_test/ModalSteps.h"

namespace {

using property_test::FakeLayer;
using property_test::Window;
using G = CObjectPropertyMain;

CObjectPropertySize* SizePane(const Window& w) {
    return w.pane<CObjectPropertySize>(G::kGroupSize);
}

// A Size pane on a page of 1080 x 1920 units over an object of the given size.
struct SizeWindow : Window {
    // The base constructor prepares the fake layer first. Only then does the pane exist to be
    // given a page size, and the boxes have to be filled again from it.
    SizeWindow(float width, float height, bool keep = false, QSizeF page = QSizeF(1080, 1920),
               unsigned mask = G::kSizeBit)
        : Window(mask, [=](FakeLayer& l) {
              l.objectWidth = width;
              l.objectHeight = height;
              l.keepRatio = keep;
          }) {
        // The page is captured by value because the pane keeps asking this source after the
        // constructor's parameter is gone.
        SizePane(*this)->SetPageSizeSource([page] { return page; });
        // Without this refresh the boxes would still show what they read before the page size was
        // set.
        SizePane(*this)->RefreshObjectSize();
    }
};

// Types into a box and leaves it; the messages shown meanwhile are answered and kept.
QStringList TypeAndLeave(CObjectPropertySize* pane, QLineEdit* box, const QString& text) {
    QStringList messages;
    // The handler must be in place before the box is left, since a limit message is modal and
    // would otherwise wait for a user. It closes each dialog with IDOK and keeps the text of
    // message boxes only.
    kavel_test::ModalSteps answer([&](QWidget* modal) {
        if (auto* box = qobject_cast<COneButtonDialog*>(modal)) messages << box->m_strMessage;
        static_cast<QDialog*>(modal)->done(IDOK);
    });
    box->setText(text);
    // Calls the pane's handler directly, so no window or focus is needed and the entry is checked
    // even when the box is disabled.
    if (box == pane->widthBox())
        pane->OnWidthLeft();
    else
        pane->OnHeightLeft();
    return messages;
}

// 540 of 1080 units is half of 21 cm. The height is 1000 * 37.33 / 1920, or 19.443, shown as
// 19.44.
TEST(PropertySize, ShowsTheObjectInCentimetres) {
    SizeWindow w(540, 1000);
    EXPECT_EQ(SizePane(w)->widthBox()->text(), "10.50");
    EXPECT_EQ(SizePane(w)->heightBox()->text(), "19.44");
    EXPECT_TRUE(SizePane(w)->widthBox()->isEnabled());
}

TEST(PropertySize, EntriesPastTheLimitsShowTheirMessageAndChangeNothing) {
    const struct {
        bool width;
        QString typed;
        bool keep;
        QString message;
    } cases[] = {
        {true, "22", false, "Maximum width is 21 cm"},
        {true, "99999999999999999999", false, "Maximum width is 21 cm"},
        {false, "38", false, "Maximum height is 37 cm"},
        {true, "21", true, "Maximum height is 37 cm"},  // the derived height is 38.89
        {false, "37", true, ""},                        // the derived width is 19.98
    };
    // Each case gets its own window, so the recorded calls belong to that entry alone. With the
    // ratio kept, 21 cm doubles the width and makes the height 2000 units, about 38.89 cm and past
    // the limit, though the typed width itself is allowed.
    for (const auto& c : cases) {
        SizeWindow w(540, 1000, c.keep);
        CObjectPropertySize* pane = SizePane(w);
        QLineEdit* box = c.width ? pane->widthBox() : pane->heightBox();
        const QStringList messages = TypeAndLeave(pane, box, c.typed);
        // An empty message marks an entry that is accepted, so exactly one resize must have
        // reached the layer.
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.isEmpty()) << c.typed.toStdString();
            EXPECT_EQ(w.layer->CallsOf("setObjectRect").size(), 1);
            continue;
        }
        EXPECT_EQ(messages, QStringList({c.message})) << c.typed.toStdString();
        EXPECT_TRUE(w.layer->CallsOf("setObjectRect").isEmpty());
        // After a refusal both boxes show the object's size again, not the typed text.
        EXPECT_EQ(pane->widthBox()->text(), "10.50");
        EXPECT_EQ(pane->heightBox()->text(), "19.44");
        // The restored text is left selected, so that typing again replaces it.
        EXPECT_EQ(box->selectedText(), box->text());
    }
}

// An empty box reads as 0, which is no size, and 10.501 equals the shown 10.50 to the hundredth.
// None of these entries is worth a message; the old text simply returns.
TEST(PropertySize, ZeroLettersAndUnchangedEntriesRestoreSilently) {
    for (const QString& typed :
         {QString("0"), QString(""), QString("10.50"), QString("10.501"), QString("-4")}) {
        SizeWindow w(540, 1000);
        const QStringList messages = TypeAndLeave(SizePane(w), SizePane(w)->widthBox(), typed);
        EXPECT_TRUE(messages.isEmpty()) << typed.toStdString();
        EXPECT_TRUE(w.layer->CallsOf("setObjectRect").isEmpty()) << typed.toStdString();
        EXPECT_EQ(SizePane(w)->widthBox()->text(), "10.50");
    }
}

TEST(PropertySize, TypedLettersAreCutToTheLeadingNumber) {
    SizeWindow w(540, 1000);
    QLineEdit* box = SizePane(w)->widthBox();
    // Key clicks go through the box one character at a time, so the cutting is exercised as the
    // user types: the "x" disappears after the 5, and "abc" leaves nothing because it has no
    // leading number.
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, "5x");
    EXPECT_EQ(box->text(), "5");
    box->setText("");
    QTest::keyClicks(box, "abc");
    EXPECT_EQ(box->text(), "");
    // "1.2.3" is digits and points: it reads 1.2.
    TypeAndLeave(SizePane(w), box, "1.2.3");
    // The reading of 1.2 is applied and then written back with two decimals.
    EXPECT_EQ(box->text(), "1.20");
}

// 5.25 cm of 21 is a quarter of the 1080 units, so 270. With the ratio free the height must stay
// at 1000.
TEST(PropertySize, AWidthEntryResizesTheObject) {
    SizeWindow w(540, 1000);
    TypeAndLeave(SizePane(w), SizePane(w)->widthBox(), "5.25");
    EXPECT_FLOAT_EQ(w.layer->objectWidth, 270);
    EXPECT_FLOAT_EQ(w.layer->objectHeight, 1000);
    EXPECT_EQ(SizePane(w)->widthBox()->text(), "5.25");
    EXPECT_EQ(SizePane(w)->heightBox()->text(), "19.44");
}

// After a width entry the height box shows what it read: leaving it unchanged changes nothing,
// even where the object's height in centimetres has a third decimal that rounds up (19.497).
TEST(PropertySize, AWidthEntryKeepsTheHeightBoxsValue) {
    // 1002.8 * 37.33 / 1920 is 19.497, which the box rounds up to 19.50.
    SizeWindow w(540, 1002.8f);
    ASSERT_EQ(SizePane(w)->heightBox()->text(), "19.50");
    TypeAndLeave(SizePane(w), SizePane(w)->widthBox(), "5.25");
    ASSERT_EQ(w.layer->CallsOf("setObjectRect").size(), 1);
    EXPECT_EQ(SizePane(w)->heightBox()->text(), "19.50");
    TypeAndLeave(SizePane(w), SizePane(w)->heightBox(), "19.50");
    // Still the one call from the width entry. Were 19.50 compared with the unrounded 19.497,
    // leaving the box would count as a change and stretch the object to about 1002.95 units.
    EXPECT_EQ(w.layer->CallsOf("setObjectRect").size(), 1);
    EXPECT_FLOAT_EQ(w.layer->objectHeight, 1002.8f);
}

// Halving the width from 540 to 270 takes the height from 1000 to 500 units, which is 9.72 cm.
TEST(PropertySize, KeepingTheRatioHalvesBoth) {
    SizeWindow w(540, 1000, true);
    EXPECT_TRUE(SizePane(w)->keepRatioBox()->isChecked());
    TypeAndLeave(SizePane(w), SizePane(w)->widthBox(), "5.25");
    EXPECT_FLOAT_EQ(w.layer->objectWidth, 270);
    EXPECT_FLOAT_EQ(w.layer->objectHeight, 500);
    EXPECT_EQ(SizePane(w)->heightBox()->text(), "9.72");
}

TEST(PropertySize, ThePageOrTheObjectWithoutASize) {
    // Each page has at least one side that is zero or negative, and that disables both boxes, even
    // where the other side is usable.
    for (const QSizeF page : {QSizeF(0, 0), QSizeF(1080, 0), QSizeF(-1, 500)}) {
        SizeWindow w(540, 1000, false, page);
        EXPECT_EQ(SizePane(w)->widthBox()->text(), "");
        EXPECT_FALSE(SizePane(w)->widthBox()->isEnabled());
        EXPECT_FALSE(SizePane(w)->heightBox()->isEnabled());
        // The handler is reached although the box is disabled, so the pane itself has to refuse
        // the entry.
        TypeAndLeave(SizePane(w), SizePane(w)->widthBox(), "5");
        EXPECT_TRUE(w.layer->CallsOf("setObjectRect").isEmpty());
    }
    // No ratio to keep for an object without width or height.
    SizeWindow flat(0, 0, true);
    // The page is fine here, but 0 over 0 gives no ratio to derive the height from, so the entry
    // is dropped and the box returns to 0.00.
    const QStringList messages = TypeAndLeave(SizePane(flat), SizePane(flat)->widthBox(), "5");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(flat.layer->CallsOf("setObjectRect").isEmpty());
    EXPECT_EQ(SizePane(flat)->widthBox()->text(), "0.00");
}

// A click by the user is passed to the layer once. The lock in the window's mask shows the same
// checked state but disables the box and tells the layer nothing, so the object's own setting is
// not overwritten.
TEST(PropertySize, KeepRatioCheckBoxAndTheWindowsLock) {
    SizeWindow w(540, 1000);
    SizePane(w)->keepRatioBox()->click();
    EXPECT_EQ(w.layer->CallsOf("setKeepRatio"), QStringList({"setKeepRatio 1"}));
    EXPECT_TRUE(SizePane(w)->keepRatio());

    SizeWindow locked(540, 1000, false, QSizeF(1080, 1920), G::kSizeBit | G::kKeepRatioBit);
    EXPECT_TRUE(SizePane(locked)->keepRatio());
    EXPECT_TRUE(SizePane(locked)->keepRatioBox()->isChecked());
    EXPECT_FALSE(SizePane(locked)->keepRatioBox()->isEnabled());
    EXPECT_TRUE(locked.layer->CallsOf("setKeepRatio").isEmpty());
}

// A widget reports focus only while its window is the active one, so the key tests have to show
// and activate the window first.
void Show(CObjectPropertyMain& window) {
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
}

// Tab goes from the height to the ratio box and on to Close. The window must survive Enter on a
// refused width.
TEST(PropertySize, Keys) {
    SizeWindow w(540, 1000);
    CObjectPropertySize* pane = SizePane(w);
    Show(*w.window);
    pane->heightBox()->setFocus();
    QTest::keyClick(pane->heightBox(), Qt::Key_Tab);
    EXPECT_TRUE(pane->keepRatioBox()->hasFocus());
    QTest::keyClick(pane->keepRatioBox(), Qt::Key_Tab);
    EXPECT_TRUE(w.window->closeButton()->hasFocus());
    // Enter with a width out of range checks it (through the Close button taking the focus).
    QStringList messages;
    {
        kavel_test::ModalSteps answer([&](QWidget* modal) {
            if (auto* box = qobject_cast<COneButtonDialog*>(modal)) messages << box->m_strMessage;
            static_cast<QDialog*>(modal)->done(IDOK);
        });
        // The box needs the focus before Enter, because it is losing the focus that starts the
        // check.
        pane->widthBox()->setFocus();
        pane->widthBox()->setText("30");
        QTest::keyClick(pane->widthBox(), Qt::Key_Return);
    }
    EXPECT_EQ(messages, QStringList({"Maximum width is 21 cm"}));
    EXPECT_TRUE(w.window->isVisible());
    // Esc closes without checking.
    pane->widthBox()->setFocus();
    // 5 cm would be accepted and would resize the object, so the absence of a call shows that Esc
    // skipped the check, not that the entry was refused.
    pane->widthBox()->setText("5");
    QTest::keyClick(pane->widthBox(), Qt::Key_Escape);
    EXPECT_FALSE(w.window->isVisible());
    EXPECT_TRUE(w.layer->CallsOf("setObjectRect").isEmpty());
}

// ---- Effect

CObjectPropertySketch* SketchPane(const Window& w) {
    return w.pane<CObjectPropertySketch>(G::kGroupEffect);
}

// Waits for the previews to be taken (the worker wakes the UI thread).
bool WaitForPreviews(CObjectPropertySketch* pane, int count) {
    // The wait processes events, without which the worker's results would never be taken. It gives
    // up after 60 seconds and returns false, so callers should assert on it.
    return QTest::qWaitFor(
        [&] { return pane->effectList()->count() >= count && !pane->previewRunning(); }, 60000);
}

TEST(PropertySketch, ChoosingEffectFillsTheListWithSixNamedPreviews) {
    Window w(G::kEffectBit | G::kSizeBit,
             [](FakeLayer& l) { l.source = property_test::MakeSource(120, 90); });
    CObjectPropertySketch* pane = SketchPane(w);
    EXPECT_TRUE(pane->noEffectButton()->isChecked());
    // The window is not shown in this test, so isVisible would be false in any case. isHidden
    // tells whether the pane itself has hidden the list.
    EXPECT_TRUE(pane->effectList()->isHidden());
    std::vector<std::pair<int, QSize>> arrived;
    // Installed before the click that starts the previews, so that the first one cannot be missed.
    pane->SetPreviewObserver([&](int index, const QImage& picture) {
        arrived.push_back({index, picture.size()});
    });
    pane->effectButton()->click();
    EXPECT_TRUE(pane->previewStarted());
    ASSERT_TRUE(WaitForPreviews(pane, 6));
    QStringList names;
    for (int i = 0; i < pane->effectList()->count(); ++i) {
        names << pane->effectList()->item(i)->text();
        EXPECT_FALSE(pane->effectList()->item(i)->icon().isNull()) << i;
    }
    EXPECT_EQ(names,
              QStringList({"Negative", "Grey", "Fusain", "Sepia", "Pencil sketch", "Pen sketch"}));
    ASSERT_EQ(arrived.size(), 6u);
    // The previews arrive in list order. Each is 95 x 94 although the source is 120 x 90, so the
    // preview does not take over the source's proportions.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(arrived[i].first, i);
        EXPECT_EQ(arrived[i].second, QSize(95, 94));
    }
    EXPECT_FALSE(pane->effectList()->isHidden());
    // Nothing was applied by choosing "Effect" the first time.
    EXPECT_TRUE(w.layer->CallsOf("setSketchEffect").isEmpty());
}

TEST(PropertySketch, EffectsChosenAndRemoved) {
    // A picture of one pixel is the smallest source the effects can get, and all six previews must
    // still finish.
    Window w(G::kEffectBit, [](FakeLayer& l) { l.source = property_test::MakeSource(1, 1); });
    CObjectPropertySketch* pane = SketchPane(w);
    pane->effectButton()->click();
    ASSERT_TRUE(WaitForPreviews(pane, 6));
    pane->effectList()->setCurrentRow(4);
    // The layer does not receive the list row: row 4 reaches it as the pair 8 and 3.
    EXPECT_EQ(w.layer->CallsOf("setSketchEffect"), QStringList({"setSketchEffect 8 3"}));
    EXPECT_EQ(pane->chosenEffect(), 4);
    pane->noEffectButton()->click();
    pane->noEffectButton()->click();  // the current radio again: nothing
    // The chosen row is remembered while "No effect" is on, so going back to "Effect" applies row
    // 4 again without a new choice. That makes three calls for four actions, since the repeated
    // click adds none.
    pane->effectButton()->click();
    EXPECT_EQ(w.layer->CallsOf("setSketchEffect"),
              QStringList({"setSketchEffect 8 3", "setSketchEffect 0 0", "setSketchEffect 8 3"}));
    EXPECT_FALSE(pane->effectList()->isHidden());
    // The window's Tab into the pane: "No effect" without a call.
    w.layer->calls.clear();
    EXPECT_TRUE(pane->FocusFromTab());
    EXPECT_TRUE(pane->noEffectButton()->isChecked());
    EXPECT_EQ(pane->currentRadio(), CObjectPropertySketch::kNoEffectId);
    EXPECT_TRUE(pane->effectList()->isHidden());
    EXPECT_TRUE(w.layer->calls.isEmpty());
}

// With no source picture the six items are still added, named but with null icons. The wait relies
// on this, as it counts items and not pictures.
TEST(PropertySketch, WithoutAPictureEveryItemIsThereWithoutAPreview) {
    Window w(G::kEffectBit);
    CObjectPropertySketch* pane = SketchPane(w);
    pane->effectButton()->click();
    ASSERT_TRUE(WaitForPreviews(pane, 6));
    ASSERT_EQ(pane->effectList()->count(), 6);
    EXPECT_EQ(pane->effectList()->item(5)->text(), "Pen sketch");
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(pane->effectList()->item(i)->icon().isNull()) << i;
}

TEST(PropertySketch, Keys) {
    Window w(G::kEffectBit, [](FakeLayer& l) { l.source = property_test::MakeSource(8, 8); });
    CObjectPropertySketch* pane = SketchPane(w);
    Show(*w.window);
    pane->effectButton()->click();
    ASSERT_TRUE(WaitForPreviews(pane, 6));
    pane->effectButton()->setFocus();
    // The list is a Tab stop here because "Effect" is chosen and the list is showing; Close
    // follows it.
    QTest::keyClick(pane->effectButton(), Qt::Key_Tab);
    EXPECT_TRUE(pane->effectList()->hasFocus());
    QTest::keyClick(pane->effectList(), Qt::Key_Tab);
    EXPECT_TRUE(w.window->closeButton()->hasFocus());
    pane->effectButton()->setFocus();
    // Enter on a radio button must not close the window, while Esc does.
    QTest::keyClick(pane->effectButton(), Qt::Key_Return);
    EXPECT_TRUE(w.window->isVisible());
    QTest::keyClick(pane->effectButton(), Qt::Key_Escape);
    EXPECT_FALSE(w.window->isVisible());
}

}  // namespace
