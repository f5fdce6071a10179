// The property window's Font and Paragraph panes over a recording panel layer: what they show
// of a text box, what each choice applies and tells the text form, typed sizes, the spacing
// converted between modes, and their keys.

#include "Object/PropertyFont.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cmath>

#include "Common/ComboBoxEdit.h"
#include "Object/ObjectBaseButton.h"
#include "Object/ObjectColorPaletteButton.h"
#include "Object/ObjectColorPaletteDlg.h"
#include "Object/PropertyParagraph.h"
#include "PropertyPaneFakeLayer.h"

namespace {

using property_test::FakeLayer;
using property_test::Listener;
using property_test::Window;
using G = CObjectPropertyMain;

// Selects the bits a text box offers, so that each test window is built with both the Font and the
// Paragraph pane.
constexpr unsigned kTextMask = G::kFontBit | G::kParagraphBit | G::kSizeBit;

CObjectPropertyFont* FontPane(const Window& w) {
    return w.pane<CObjectPropertyFont>(G::kGroupFont);
}
CObjectPropertyParagraph* ParagraphPane(const Window& w) {
    return w.pane<CObjectPropertyParagraph>(G::kGroupParagraph);
}

// Setting the text from code does not count as an edit in QLineEdit, so the pane's handler is
// called directly to stand for the user finishing the entry.
void TypeSize(CObjectPropertyFont* pane, const QString& text) {
    pane->sizeBox()->GetEditPart().GetEdit()->setText(text);
    pane->OnSizeTyped();
}

TEST(PropertyFont, OpensWithTheTextBoxFaceSizeAndStyle) {
    // The listener is made before the window, because the messages sent while the pane opens are
    // among those checked.
    Listener form({1317, 1318});
    Window w(kTextMask, [](FakeLayer& l) {
        l.SetFonts({"Zeta", "DejaVu Serif", "alpha", "DejaVu Sans"});
        l.fontName = "DejaVu Sans";
        // The layer counts 3 units to the point, so 36 appears as size 12.
        l.textSize = 36;
        // Style is a set of bits. Bit 1 is bold and bit 4 is underline, so the italic box has to
        // stay clear.
        l.textStyle = 1 | 4;
    });
    CObjectPropertyFont* pane = FontPane(w);
    ASSERT_NE(pane, nullptr);
    CComboBoxList& faces = pane->faceBox()->GetList();
    ASSERT_EQ(faces.count(), 4);
    // By code unit: upper case before lower case.
    EXPECT_EQ(faces.item(0)->text(), "DejaVu Sans");
    EXPECT_EQ(faces.item(1)->text(), "DejaVu Serif");
    EXPECT_EQ(faces.item(2)->text(), "Zeta");
    EXPECT_EQ(faces.item(3)->text(), "alpha");
    EXPECT_EQ(pane->faceBox()->GetText(), "DejaVu Sans");
    EXPECT_EQ(pane->sizeBox()->GetText(), "12");
    EXPECT_EQ(pane->sizeBox()->GetList().currentItem()->text(), "12");
    EXPECT_EQ(pane->lastAcceptedSize(), "12");
    EXPECT_TRUE(pane->boldBox()->isChecked());
    EXPECT_FALSE(pane->italicBox()->isChecked());
    EXPECT_TRUE(pane->underlineBox()->isChecked());
    // Opening tells the form but changes nothing.
    EXPECT_TRUE(w.layer->CallsOf("setText").isEmpty()) << w.layer->calls.join('|').toStdString();
    // The form hears the face and the size in the layer's units, 36 rather than 12.
    EXPECT_EQ(form.heard, QStringList({"1317 DejaVu Sans DejaVu Sans", "1318 36 0"}));
}

TEST(PropertyFont, ChoosingAFaceASizeAndAStyleApplyThemAndTellTheForm) {
    Listener form({1317, 1318, 1320});
    Window w(kTextMask, [](FakeLayer& l) {
        l.SetFonts({"DejaVu Sans", "DejaVu Serif"});
        l.textSize = 36;
        l.textStyle = 0;
    });
    CObjectPropertyFont* pane = FontPane(w);
    // Drops the messages from opening, so that the list below holds only what the choices caused.
    form.heard.clear();
    pane->faceBox()->SelectIndex(1);
    EXPECT_EQ(w.layer->fontName, "DejaVu Serif");
    pane->sizeBox()->SelectIndex(0);  // " 8"
    // One-digit sizes are padded with a space in the list; 8 points times 3 gives 24 units.
    EXPECT_EQ(w.layer->textSize, 24);
    pane->underlineBox()->click();
    EXPECT_EQ(w.layer->CallsOf("setTextStyle"), QStringList({"setTextStyle 4 1"}));
    pane->boldBox()->click();
    pane->boldBox()->click();
    // A style message carries the bit and then its new state, so the two clicks on bold give 1 and
    // then 0.
    EXPECT_EQ(form.heard, QStringList({"1317 DejaVu Serif DejaVu Serif", "1318 24 0", "1320 4 1",
                                       "1320 1 1", "1320 1 0"}));
}

TEST(PropertyFont, TypedSizesAreAcceptedOnlyAsListEntries) {
    Window w(kTextMask, [](FakeLayer& l) { l.textSize = 36; });
    CObjectPropertyFont* pane = FontPane(w);
    TypeSize(pane, "40");
    // 40 is a list entry and is applied as 40 times 3, or 120 units.
    EXPECT_EQ(w.layer->textSize, 120);
    EXPECT_EQ(pane->lastAcceptedSize(), "40");
    // Not entries: the last accepted size comes back and nothing is applied.
    for (const QString& typed :
         {QString("41"), QString(""), QString(" "), QString("08"), QString("1e3"), QString("40abc"),
          QString::fromUtf16(u"\u0664\u0660")}) {
        // Cleared before each entry, so that a call of any kind, not just a size change, would
        // show up.
        w.layer->calls.clear();
        TypeSize(pane, typed);
        EXPECT_EQ(pane->sizeBox()->GetEditPart().GetEdit()->text(), "40") << typed.toStdString();
        EXPECT_TRUE(w.layer->calls.isEmpty()) << typed.toStdString();
    }
    // A one-digit size is typed without its padding.
    TypeSize(pane, "8");
    // The typed 8 is matched to the padded entry, and the padded text is what is remembered as
    // accepted.
    EXPECT_EQ(w.layer->textSize, 24);
    EXPECT_EQ(pane->lastAcceptedSize(), " 8");
    // The accepted size again applies nothing more.
    w.layer->calls.clear();
    // Surrounding spaces are ignored, so this is the size already accepted and the layer is not
    // called again.
    TypeSize(pane, " 8 ");
    EXPECT_TRUE(w.layer->calls.isEmpty());
}

TEST(PropertyFont, AnUnlistedSizeIsShownButNotAccepted) {
    // None of these matches an entry. 21 units is 7 points, just below the first entry of 8; NaN
    // compares unequal to everything, and 3e38 is close to the largest float.
    for (float size : {-1.0f, 0.0f, 1e9f, 21.0f, std::nanf(""), 3e38f}) {
        Window w(kTextMask, [size](FakeLayer& l) { l.textSize = size; });
        CObjectPropertyFont* pane = FontPane(w);
        EXPECT_EQ(pane->lastAcceptedSize(), "") << size;
        EXPECT_EQ(pane->sizeBox()->GetList().count(), 27);
        EXPECT_TRUE(w.layer->CallsOf("setTextSize").isEmpty());
        // With nothing accepted yet, a rejected entry falls back to the empty text instead of to a
        // size the text box never had.
        TypeSize(pane, "99");
        EXPECT_EQ(pane->sizeBox()->GetEditPart().GetEdit()->text(), "");
    }
}

TEST(PropertyFont, LongAndEmptyFontLists) {
    {
        Window w(kTextMask, [](FakeLayer& l) {
            l.SetFonts({});
            // The text box names a face that is not installed; with no entry to match, the face
            // box stays empty.
            l.fontName = "Missing";
        });
        EXPECT_EQ(FontPane(w)->faceBox()->GetList().count(), 0);
        EXPECT_EQ(FontPane(w)->faceBox()->GetText(), "");
    }
    QStringList names;
    // The first letter cycles through the alphabet and the number at the end makes each name
    // unique, so a match needs the whole text of a name of over 1000 characters.
    for (int i = 0; i < 10000; ++i)
        names << QString(1000, QChar('a' + i % 26)) + QString::number(i);
    Window w(kTextMask, [&](FakeLayer& l) {
        l.SetFonts(names);
        // Sorting moves this name away from position 1234, so the pane has to find it by text. It
        // starts with m, as 1234 % 26 is 12.
        l.fontName = names[1234];
    });
    CObjectPropertyFont* pane = FontPane(w);
    ASSERT_EQ(pane->faceBox()->GetList().count(), 10000);
    EXPECT_EQ(pane->faceBox()->GetText(), names[1234]);
}

TEST(PropertyFont, PaletteColoursBecomeOpaqueTextColours) {
    Listener form({1319});
    Window w(kTextMask);
    // The message carries the colour with red in the lowest byte: 0x00332211 means red 11, green
    // 22, blue 33. The pane swaps red and blue and sets full alpha, giving ff112233.
    SendKavelMessage(FontPane(w), 1292, 0x00332211, 0);
    EXPECT_EQ(w.layer->CallsOf("setTextColor"), QStringList({"setTextColor ff112233"}));
    // The form's notice is posted, so it has to be delivered before the listener is read.
    QCoreApplication::sendPostedEvents(&form);
    // The colour reaches the form as a signed 32-bit number. Full alpha sets the top bit, so
    // 0xFF112233 reads as -15654349.
    EXPECT_EQ(form.heard, QStringList({QStringLiteral("1319 %1 0").arg(int32_t(0xFF112233))}));

    // A swatch of the pane's own palette.
    ASSERT_NE(FontPane(w)->palette(), nullptr);
    w.layer->calls.clear();
    FontPane(w)->palette()->OnSwatch(CObjectColorPaletteDlg::kFirstSwatchId + 2);
    const unsigned bgr = FontPane(w)->palette()->Swatch(2)->Colour();
    // Repeats the pane's conversion independently: the low byte moves up to red, green stays in
    // place and the third byte moves down to blue. In C++ the shift binds tighter than &, so the
    // last term needs no inner brackets.
    const unsigned argb = 0xFF000000u | (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
    EXPECT_EQ(w.layer->CallsOf("setTextColor"),
              QStringList({QStringLiteral("setTextColor %1").arg(argb, 8, 16, QLatin1Char('0'))}));
}

// Shows the window, gives the widget the focus and presses the key.
bool PressIn(CObjectPropertyMain& window, QWidget* target, int key,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Showing and activating happens once per window. A widget holds the keyboard focus only in
    // the active window, so the focus checks of the callers depend on it.
    if (!window.isVisible()) {
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
    }
    target->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    // True means that the key left the window open, false that it closed it.
    return window.isVisible();
}

TEST(PropertyFont, Keys) {
    Window w(kTextMask, [](FakeLayer& l) { l.textSize = 36; });
    CObjectPropertyFont* pane = FontPane(w);
    w.window->onMenuSet("Font");
    // Tab on the underline box moves on to the window's close button.
    EXPECT_TRUE(PressIn(*w.window, pane->underlineBox(), Qt::Key_Tab));
    EXPECT_TRUE(w.window->closeButton()->hasFocus());
    // Esc closes without checking a typed size.
    pane->sizeBox()->GetEditPart().GetEdit()->setText("40");
    EXPECT_FALSE(PressIn(*w.window, pane->sizeBox()->GetEditPart().GetEdit(), Qt::Key_Escape));
    EXPECT_TRUE(w.layer->CallsOf("setTextSize").isEmpty());

    // The first window was closed by Esc, so Enter is tried in a new one. In the Font pane Enter
    // closes the window.
    Window enter(kTextMask);
    EXPECT_FALSE(PressIn(*enter.window, FontPane(enter)->boldBox(), Qt::Key_Return));
}

// ---- Paragraph

TEST(PropertyParagraph, SwitchingModesConvertsTheSpacing) {
    // Fixed spacing and font size are both in layer units, 3 to the point. In the first row 48 is
    // 16 points and 36 is 12, and 16 / 12 = 1.33 is rounded to 1.3. In the second, 2.0 times 72
    // points is 144, cut to 128 points, which is 384 units.
    const struct {
        float spacing;
        int mode;
        float font;
        bool toMultiple;
        QString expected;
    } cases[] = {
        {48, 0, 36, true, "setTextLineSpacing 1.3 1"},      // 16 pt over 12 pt
        {2.0f, 1, 216, false, "setTextLineSpacing 384 0"},  // 144 pt capped at 128
        {48, 0, 2, true, ""},                               // a font below 1 point
        {-1, 0, 36, true, ""},
    };
    for (const auto& c : cases) {
        Window w(kTextMask, [&](FakeLayer& l) {
            l.spacing = c.spacing;
            l.spacingMode = c.mode;
            l.textSize = c.font;
        });
        CObjectPropertyParagraph* pane = ParagraphPane(w);
        EXPECT_EQ(pane->spacingMode(), c.mode);
        EXPECT_TRUE((c.mode == 0 ? pane->fixedButton() : pane->multipleButton())->isChecked());
        (c.toMultiple ? pane->multipleButton() : pane->fixedButton())->click();
        const QStringList set = w.layer->CallsOf("setTextLineSpacing");
        // An empty expectation means that the layer is not called at all: no multiple can be
        // worked out from a font below one point or from a negative spacing.
        EXPECT_EQ(set, c.expected.isEmpty() ? QStringList() : QStringList({c.expected}))
            << c.spacing;
        // The list follows the chosen mode even when no spacing was applied: 20 multiples or 128
        // point sizes.
        EXPECT_EQ(pane->spacingBox()->GetList().count(), c.toMultiple ? 20 : 128);
    }
}

TEST(PropertyParagraph, OpeningTheListMarksTheSpacingWithoutApplyingIt) {
    Window w(kTextMask, [](FakeLayer& l) {
        l.spacing = 50;  // 16.67 pt shows as 16
        l.spacingMode = 0;
        l.textSize = 36;
    });
    CObjectPropertyParagraph* pane = ParagraphPane(w);
    EXPECT_EQ(pane->spacingBox()->GetText(), "16");
    w.window->show();
    pane->spacingBox()->ToggleList();
    ASSERT_TRUE(pane->spacingBox()->GetPopup().isVisible());
    // The entry is marked to match the text shown. Were marking it treated as a choice, the
    // spacing would drop from 50 to 48 units just from opening the list.
    EXPECT_EQ(pane->spacingBox()->GetList().currentItem()->text(), "16");
    pane->spacingBox()->ToggleList();
    EXPECT_TRUE(w.layer->CallsOf("setTextLineSpacing").isEmpty());
    EXPECT_EQ(w.layer->spacing, 50);
    // Choosing an entry applies it: fixed entries are points.
    pane->spacingBox()->SelectIndex(11);
    EXPECT_EQ(w.layer->CallsOf("setTextLineSpacing"), QStringList({"setTextLineSpacing 36 0"}));
}

TEST(PropertyParagraph, NoSpacingModeLeavesBothRadiosAndTheListEmpty) {
    Window w(kTextMask, [](FakeLayer& l) { l.textSize = 36; });
    CObjectPropertyParagraph* pane = ParagraphPane(w);
    EXPECT_FALSE(pane->fixedButton()->isChecked());
    EXPECT_FALSE(pane->multipleButton()->isChecked());
    EXPECT_EQ(pane->spacingBox()->GetList().count(), 0);
    // Choosing the mode fills the list, but with no spacing to convert nothing is applied and the
    // text stays empty.
    pane->fixedButton()->click();
    EXPECT_TRUE(w.layer->CallsOf("setTextLineSpacing").isEmpty());
    EXPECT_EQ(pane->spacingBox()->GetList().count(), 128);
    EXPECT_EQ(pane->spacingBox()->GetText(), "");

    // Without a mode the dropped list offers multiples, and choosing one makes it a multiple.
    Window none(kTextMask, [](FakeLayer& l) { l.textSize = 36; });
    CObjectPropertyParagraph* other = ParagraphPane(none);
    none.window->show();
    other->spacingBox()->ToggleList();
    EXPECT_EQ(other->spacingBox()->GetList().count(), 20);
    other->spacingBox()->SelectIndex(9);  // "1.0"
    EXPECT_EQ(none.layer->CallsOf("setTextLineSpacing"), QStringList({"setTextLineSpacing 1 1"}));
    EXPECT_TRUE(other->multipleButton()->isChecked());
}

TEST(PropertyParagraph, AlignmentButtonsApplyAndTellTheForm) {
    Listener form({1321});
    Window w(kTextMask);
    CObjectPropertyParagraph* pane = ParagraphPane(w);
    // The buttons' order differs from the layer's values: the second button sends 2 and the third
    // sends 1, while the first and last send their own index.
    for (int i = 0; i < 4; ++i) pane->alignButton(i)->click();
    EXPECT_EQ(w.layer->CallsOf("setTextAlign"), QStringList({"setTextAlign 0", "setTextAlign 2",
                                                             "setTextAlign 1", "setTextAlign 3"}));
    EXPECT_EQ(form.heard, QStringList({"1321 0 0", "1321 2 0", "1321 1 0", "1321 3 0"}));
}

TEST(PropertyParagraph, Keys) {
    Window w(kTextMask, [](FakeLayer& l) {
        // Multiple mode is set at the start, so the fixed button is clear and a stray change to it
        // by a key would be seen.
        l.spacing = 1.5f;
        l.spacingMode = 1;
    });
    CObjectPropertyParagraph* pane = ParagraphPane(w);
    w.window->onMenuSet("Paragraph");
    EXPECT_TRUE(PressIn(*w.window, pane->multipleButton(), Qt::Key_Tab));
    EXPECT_TRUE(w.window->closeButton()->hasFocus());
    // Enter and letters are consumed, Esc closes.
    EXPECT_TRUE(PressIn(*w.window, pane->fixedButton(), Qt::Key_Return));
    // Space normally clicks a focused radio button in Qt. Here it is consumed first, so the fixed
    // button stays unchecked.
    EXPECT_TRUE(PressIn(*w.window, pane->fixedButton(), Qt::Key_Space));
    EXPECT_FALSE(pane->fixedButton()->isChecked());
    EXPECT_FALSE(PressIn(*w.window, pane->fixedButton(), Qt::Key_Escape));
}

}  // namespace
