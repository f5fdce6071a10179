/*
 * Checks the text panels, which edit a text box's font, style, paragraphs, border, fill and size,
 * in their basic, expansion and account forms. In the usual path AddBox puts a box on the page,
 * and PanelFor selects it, has the generator make its panel and files that with the panel manager.
 * The test then calls a setter and reads the result from the box or from the panel's text setting.
 * A test that needs known fonts calls UseFonts before it makes the panel, and TearDown undoes the
 * font folders. Where panels are made one after another, each is released and given a turn to be
 * deleted before the next.
 */
#include "ObjectPanelText/ObjectPanelText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AppFont/AppFont.h"
#include "ObjectPanelGenerator/ObjectPanelGenerator.h"
#include "ObjectUtil/ObjectUtil.h"
#include "PanelTestRig.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/List.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviFont.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace text_panel_test {

using namespace panel_test;
using ControlCore::ObjectPanelText;
using ControlCore::ObjectPanelTextAccount;
using ControlCore::ObjectPanelTextBasic;
using ControlCore::ObjectPanelTextExpansion;
using kavel_test::Str;
using kavel_test::Utf8;
using Box = Orvi::ObjectTextBox;
using Paragraph = Orvi::ObjectTextBox::TextParagraphInfo;

namespace fs = std::filesystem;

// Adds text boxes, their panels, a small font table and paragraph records to the shared rig.
class ObjectPanelTextTest : public PanelTest {
protected:
    void TearDown() override {
        // The font folders are static settings and would outlast the test, still naming a scratch
        // folder that goes with this fixture. They are put back to null first, and only then is
        // the font table built again, so that it no longer draws on that folder. Tests that never
        // called UseFonts skip this.
        if (fontsSet_) {
            Orvi::OrviFont::SetSdkFontFolder(nullptr);
            Orvi::OrviFont::SetApplicationFontFolder(nullptr);
            AppFont::construct();
        }
        PanelTest::TearDown();
    }

    // A text box of the Type over {10, 10, 60, 40} holding text (none when null).
    Box* AddBox(int type, const char* text) {
        auto* box = static_cast<Box*>(Add(Orvi::ObjectBase::TYPE_TEXT_BOX, type, {10, 10, 60, 40}));
        // Null leaves the text unset, whereas an empty string is set as a text of its own. Both
        // cases are used below.
        if (box && text) {
            EXPECT_TRUE(box->SetText(Str(text).get()));
        }
        return box;
    }
    // The generator's panel for one selected box of the Type, registered as a text panel.
    ObjectPanelText* PanelFor(Box* box, int type) {
        // The generator is given kinds but no box, so the box has to be selected first for the
        // panel to be bound to it.
        Select({box});
        Types list({type});
        auto* panel = dynamic_cast<ObjectPanelText*>(
            generator_->onCreatePanel(&list.list, nullptr, 0, panels_.get(), &manager_));
        // Filing the panel is what makes the manager's getTextPanel answer it. A panel of another
        // class gives null above and is not filed, and the caller's assertion then reports it.
        if (panel) panels_->setTextObjectPanel(panel);
        return panel;
    }
    // The program's font table over a scratch SDK folder holding Courier New and Times New
    // Roman (DejaVu files under the SDK's file names).
    void UseFonts() {
        const fs::path sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        // A failed assertion leaves only this helper and not the calling test, and fontsSet_ is
        // then still false.
        ASSERT_TRUE(fs::exists(sans)) << "the tests read the DejaVu fonts of fonts-dejavu-core";
        const std::string sdk = fonts_.path() + "/OrviFonts";
        fs::create_directories(sdk);
        fs::create_directories(fonts_.path() + "/fonts");
        // Both names get the same font file. The display names Courier New and Times New Roman can
        // therefore not come from the font data, only from the file names.
        fs::copy_file(sans, sdk + "/Cour.ttf");
        fs::copy_file(sans, sdk + "/Times.ttf");
        Orvi::OrviFont::SetSdkFontFolder(sdk.c_str());
        Orvi::OrviFont::SetApplicationFontFolder((fonts_.path() + "/fonts").c_str());
        // Set right after the two folders and not earlier, so TearDown undoes exactly what was
        // changed even if a step above failed.
        fontsSet_ = true;
        // Has to come after both folders are set, as the table is built from them.
        AppFont::construct();
    }
    // A box's text, "" for none.
    static std::string TextOf(const Box* box) {
        const Orvi::String* text = box->GetText();
        return text ? Utf8(text) : std::string();
    }
    static void SetParagraphs(Box* box, const std::vector<Paragraph>& records) {
        Orvi::List list;
        ASSERT_TRUE(list.Construct());
        // The list takes pointers that are not const, so it is filled from a copy. The vector has
        // its full size before the first address is taken, so no address moves while the list is
        // in use.
        std::vector<Paragraph> copies = records;
        for (Paragraph& p : copies) ASSERT_TRUE(list.Add(&p));
        ASSERT_TRUE(box->SetParagraph(&list));
        // The addresses in the list belong to the local copies, so they are taken out before those
        // are destroyed.
        list.RemoveAll();
    }
    static Paragraph Record(int type, int start, int end, int flag, int number, float spacing) {
        Paragraph p;
        p.type = type;
        p.start = static_cast<uint16_t>(start);
        p.end = static_cast<uint16_t>(end);
        // An indent is kept as a number, while an alignment or a spacing mode is a single byte. A
        // flag of 128 is thus stored as 0x80, which a reader of signed bytes sees as -128.
        if (type == Box::PARAGRAPH_TYPE_INDENT)
            p.value.number = number;
        else
            p.value.flag = static_cast<uint8_t>(flag);
        p.spacing = spacing;
        return p;
    }

    // Holds the font files that UseFonts copies.
    kavel_test::TempDir fonts_;
    bool fontsSet_ = false;
};

// The generator gives each text Type its panel class, with handles.
TEST_F(ObjectPanelTextTest, TheGeneratorMakesTheTextPanelOfEachType) {
    struct Case {
        int type;
        ObjectPanelTable::PanelClass panelClass;
    };
    using C = ObjectPanelTable::PanelClass;
    // The four types from 18 to 21 share the expansion class, while 17 and 33 have a class each.
    for (const Case& c :
         {Case{17, C::TextBasic}, Case{18, C::TextExpansion}, Case{19, C::TextExpansion},
          Case{20, C::TextExpansion}, Case{21, C::TextExpansion}, Case{33, C::TextAccount}}) {
        SCOPED_TRACE(c.type);
        Box* box = AddBox(c.type, "abc");
        ObjectPanelText* panel = PanelFor(box, c.type);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(generator_->getCurrentPanelClass(), c.panelClass);
        // An account box is edited at once, and editing takes the handles off.
        if (c.panelClass != C::TextAccount) {
            EXPECT_EQ(panel->GetStyle(), ObjectPanelTable::kStyleNormal);
        }
        EXPECT_EQ(panel->GetControlObject(), box);
        EXPECT_EQ(panels_->getTextPanel(), panel);
        // The casts look at the object itself, apart from the class the generator reports. Each
        // must succeed for its own class alone, so none of the three may derive from another.
        const bool basic = dynamic_cast<ObjectPanelTextBasic*>(panel) != nullptr;
        const bool expansion = dynamic_cast<ObjectPanelTextExpansion*>(panel) != nullptr;
        const bool account = dynamic_cast<ObjectPanelTextAccount*>(panel) != nullptr;
        EXPECT_EQ(basic, c.panelClass == C::TextBasic);
        EXPECT_EQ(expansion, c.panelClass == C::TextExpansion);
        EXPECT_EQ(account, c.panelClass == C::TextAccount);
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

// The getters read the paragraph records: the first alignment and indent, the last line spacing
// and its mode; a signed byte comes back with its sign.
TEST_F(ObjectPanelTextTest, ParagraphGettersTakeFirstOrLastRecord) {
    struct Case {
        const char* name;
        std::vector<Paragraph> records;
        int align;
        float spacing;
        int mode;
        int indent;
    };
    const int A = Box::PARAGRAPH_TYPE_ALIGN;
    const int S = Box::PARAGRAPH_TYPE_LINE_SPACING;
    const int I = Box::PARAGRAPH_TYPE_INDENT;
    // Without a record of its kind a getter answers -1, or 0 for the spacing. With two, alignment
    // and indent come from the first and spacing with its mode from the last: modes 1 and 0 with
    // spacings 1.0 and 1.5 read as 1.5 and 0.
    const Case cases[] = {
        {"none", {}, -1, 0, -1, -1},
        {"alignment 1 then 2", {Record(A, 0, 5, 1, 0, 0), Record(A, 6, 12, 2, 0, 0)}, 1, 0, -1, -1},
        {"spacing 1.0 then 1.5",
         {Record(S, 0, 5, 1, 0, 1.0f), Record(S, 6, 12, 0, 0, 1.5f)},
         -1,
         1.5f,
         0,
         -1},
        {"indent 3 then 4", {Record(I, 0, 5, 0, 3, 0), Record(I, 6, 12, 0, 4, 0)}, -1, 0, -1, 3},
        {"bytes 127 and -128",
         {Record(A, 0, 5, 127, 0, 0), Record(S, 6, 12, 128, 0, 2)},
         127,
         2,
         -128,
         -1},
    };
    Box* box = AddBox(17, "first line\nsecond line");
    ObjectPanelText* panel = PanelFor(box, 17);
    ASSERT_NE(panel, nullptr);
    // One box and one panel serve all the cases, so the getters have to read the box's records
    // anew on each call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetParagraphs(box, c.records);
        EXPECT_EQ(panel->getTextAlign(), c.align);
        EXPECT_FLOAT_EQ(panel->getTextLineSpacing(), c.spacing);
        EXPECT_EQ(panel->getTextLineSpacingMode(), c.mode);
        EXPECT_EQ(panel->getTextLineIndent(), c.indent);
    }
    // A spacing that is no number must not hide the mode in the same record, which is still read
    // as 1.
    SetParagraphs(box, {Record(S, 0, 5, 1, 0, std::numeric_limits<float>::quiet_NaN())});
    EXPECT_EQ(panel->getTextLineSpacingMode(), 1);
}

TEST_F(ObjectPanelTextTest, StyleBitsAreSetTogetherAndClearedOnlyWhenAllAreSet) {
    struct Case {
        int before;
        bool on;
        int after;
    };
    const int bold = Box::STYLE_BOLD;
    const int italic = Box::STYLE_ITALIC;
    const int underline = Box::STYLE_UNDERLINE;
    // The call names bold and italic together. Switching on adds whichever bit is missing.
    // Switching off works only if both are set, so bold alone stays bold, while bold, italic and
    // underline together come down to underline.
    for (const Case& c :
         {Case{bold, true, bold | italic}, Case{bold, false, bold}, Case{bold | italic, false, 0},
          Case{bold | italic | underline, false, underline},
          Case{bold | italic, true, bold | italic}, Case{0, false, 0}}) {
        SCOPED_TRACE(testing::Message() << c.before << (c.on ? " on" : " off"));
        Box* box = AddBox(17, "styled");
        ObjectPanelText* panel = PanelFor(box, 17);
        ASSERT_NE(panel, nullptr);
        // The style goes straight onto the box, so the starting bits do not depend on the setter
        // being tested.
        ASSERT_TRUE(box->SetTextStyle(static_cast<char>(c.before)));
        panel->setTextStyle(bold | italic, c.on);
        EXPECT_EQ(panel->getTextStyle(), c.after);
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

TEST_F(ObjectPanelTextTest, BorderWidthIsClampedToTheUiRange) {
    Box* box = AddBox(17, "framed");
    ObjectPanelText* panel = PanelFor(box, 17);
    ASSERT_NE(panel, nullptr);
    const float ratio = 2.5f;
    struct Case {
        float width;
        float tenths;
    };
    // Widths are tenths held between 0 and 100 and then scaled by the ratio: 250 is stored as 100
    // would be, and -3 as 0.
    for (const Case& c : {Case{250, 100}, Case{-3, 0}, Case{40, 40}, Case{100, 100}}) {
        SCOPED_TRACE(c.width);
        panel->setBorderWidth(c.width, ratio);
        // Any of these widths turns the border on, even the -3 that is held at 0.
        EXPECT_EQ(box->GetBorderType(), Box::BORDER_TYPE_SHAPE);
        EXPECT_FLOAT_EQ(box->GetLineBorderWidth(), ObjectUtil::scaleLineWidth(ratio, c.tenths));
        // Scaling there and back loses a little in float, so this comparison allows a small
        // difference.
        EXPECT_NEAR(ObjectUtil::unscaleLineWidth(box->GetLineBorderWidth(), ratio), c.tenths, 1e-3);
    }
    // A width that is no number changes nothing.
    panel->setBorderWidth(std::numeric_limits<float>::quiet_NaN(), ratio);
    // The last width of the loop was 100, so that is the value which has to remain.
    EXPECT_FLOAT_EQ(box->GetLineBorderWidth(), ObjectUtil::scaleLineWidth(ratio, 100));

    // Takes away the type and the width together. Width 0 alone would not be enough, as it can go
    // with a shape border.
    panel->setBorderNone();
    EXPECT_EQ(box->GetBorderType(), Box::BORDER_TYPE_NONE);
    EXPECT_FLOAT_EQ(box->GetLineBorderWidth(), 0);
}

TEST_F(ObjectPanelTextTest, BorderColourAloneLeavesTheBoxWithoutBorder) {
    Box* box = AddBox(17, "plain");
    ObjectPanelText* panel = PanelFor(box, 17);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(box->GetBorderType(), Box::BORDER_TYPE_NONE);
    // The width is read and not assumed, so the test holds whatever width a new box starts with.
    const float width = box->GetLineBorderWidth();
    panel->setBorderColor(static_cast<int>(0xFF00FF00u));
    // The colour is stored on the box even though it has no border yet.
    EXPECT_EQ(box->GetLineBorderColor(), 0xFF00FF00u);
    EXPECT_EQ(box->GetBorderType(), Box::BORDER_TYPE_NONE);
    EXPECT_FLOAT_EQ(box->GetLineBorderWidth(), width);
}

// Each edge moves by half the difference, toward zero; the box stops fitting itself.
TEST_F(ObjectPanelTextTest, ResizeAboutTheCentreHalvesTheDifferenceTowardZero) {
    Box* box = AddBox(17, "sized");
    ObjectPanelText* panel = PanelFor(box, 17);
    ASSERT_NE(panel, nullptr);
    // Switched on first, so that the change to no fitting can be seen. A box that still fitted
    // itself could undo the height it is given.
    box->SetAutoFitOption(Box::AUTO_FIT_VERTICAL);
    box->SetRect(Orvi::RectF{10, 10, 60, 40}, false);
    // Going from 50 to 55 is a difference of 5, and half of that is 2 toward zero, so the sides
    // move from 10 and 60 to 8 and 62. The height goes from 30 to 35 in the same way, giving 8 and
    // 42. The box ends up 54 by 34, one short of what was asked.
    panel->setTextRect(55, 35);
    Orvi::RectF r = box->GetRect();
    EXPECT_FLOAT_EQ(r.left, 8);
    EXPECT_FLOAT_EQ(r.right, 62);
    EXPECT_FLOAT_EQ(r.top, 8);
    EXPECT_FLOAT_EQ(r.bottom, 42);
    EXPECT_EQ(box->GetAutoFitOption(), Box::AUTO_FIT_NONE);
    // Shrinking by an odd amount: -5 halves to -2.
    panel->setTextRect(49, 29);
    r = box->GetRect();
    // From 54 by 34, asking for 49 by 29 is a difference of -5 each way. Each edge moves in by 2,
    // which leaves 50 by 30.
    EXPECT_FLOAT_EQ(r.right - r.left, 50);
    EXPECT_FLOAT_EQ(r.bottom - r.top, 30);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Besides values that are not finite or not above 0, a finite size as large as 1e12 and one as
    // small as 0.5 are refused. One bad side is enough to keep the other from being applied.
    for (const auto& [w, h] :
         {std::pair{nan, 30.0f}, std::pair{30.0f, nan}, std::pair{0.0f, 30.0f},
          std::pair{30.0f, -4.0f}, std::pair{1e12f, 30.0f},
          std::pair{std::numeric_limits<float>::infinity(), 30.0f}, std::pair{0.5f, 30.0f}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const Orvi::RectF before = box->GetRect();
        panel->setTextRect(w, h);
        const Orvi::RectF after = box->GetRect();
        EXPECT_FLOAT_EQ(after.left, before.left);
        EXPECT_FLOAT_EQ(after.right, before.right);
        EXPECT_FLOAT_EQ(after.top, before.top);
        EXPECT_FLOAT_EQ(after.bottom, before.bottom);
    }
}

TEST_F(ObjectPanelTextTest, FontsAreShownByDisplayNameAndStoredByKey) {
    UseFonts();
    Box* box = AddBox(17, "fonts");
    ObjectPanelText* panel = PanelFor(box, 17);
    ASSERT_NE(panel, nullptr);
    // The box holds the key, and the getter looks up the display name for it in the font table.
    ASSERT_TRUE(box->SetFont(Str("Cour").get()));
    EXPECT_EQ(Utf8(panel->getTextFont()), "Courier New");
    // A key the table does not know gives null. That goes for Courier New as well, because it is a
    // display name and not a key.
    for (const std::string& key : {std::string("Nowhere"), std::string(""),
                                   std::string(10 * 1024, 'k'), std::string("Courier New")}) {
        SCOPED_TRACE(key.size());
        ASSERT_TRUE(box->SetFont(Str(key).get()));
        EXPECT_EQ(panel->getTextFont(), nullptr);
    }

    // The opposite direction: the display name goes in and the setting receives the key Times.
    panel->setTextFont(Str("Times New Roman").get());
    EXPECT_EQ(Utf8(panel->GetTextSettingInfo().font), "Times");
    // Unknown names leave the setting as it was.
    for (const std::string& name : {std::string("Unknown Sans"), std::string(""),
                                    std::string(10 * 1024, 'n'), std::string("Times")}) {
        panel->setTextFont(Str(name).get());
        EXPECT_EQ(Utf8(panel->GetTextSettingInfo().font), "Times");
    }
    // Null is treated like an unknown name and leaves the font alone.
    panel->setTextFont(nullptr);
    EXPECT_EQ(Utf8(panel->GetTextSettingInfo().font), "Times");
}

// The setting's fields change one at a time; the others are handed back as they were.
TEST_F(ObjectPanelTextTest, SettersThroughTheTextSettingChangeTheirFieldsOnly) {
    Box* box = AddBox(17, "setting");
    ObjectPanelText* panel = PanelFor(box, 17);
    ASSERT_NE(panel, nullptr);
    // Taken before any setter runs, as the reference for style, background colour and font, which
    // none of the calls below is meant to touch.
    const Orvi::OrviSettingTextInfo before = panel->GetTextSettingInfo();
    panel->setTextColor(static_cast<int>(0xFF123456u));
    panel->setTextSize(31);
    panel->setStringDirection(1);
    panel->setTextAlign(2);
    panel->setTextLineIndent(3);
    panel->setTextLineSpacing(1.5f, 0);
    // Read once after all the setters, so a setter that wrote over a field set by an earlier one
    // would show up here.
    Orvi::OrviSettingTextInfo after = panel->GetTextSettingInfo();
    EXPECT_EQ(static_cast<uint32_t>(after.color), 0xFF123456u);
    EXPECT_FLOAT_EQ(after.size, 31);
    EXPECT_EQ(after.direction, 1);
    EXPECT_EQ(after.align, 2);
    EXPECT_EQ(after.indent, 3);
    EXPECT_EQ(after.lineSpacingType, 0);
    EXPECT_FLOAT_EQ(after.lineSpacing, 1.5f);
    EXPECT_EQ(after.style, before.style);
    EXPECT_EQ(after.backgroundColor, before.backgroundColor);
    EXPECT_EQ(Utf8(after.font), Utf8(before.font));
    // Changes the mode alone. The spacing of 1.5 from the earlier call has to be handed back with
    // it.
    panel->setTextLineSpacingMode(1);
    EXPECT_EQ(panel->GetTextSettingInfo().lineSpacingType, 1);
    EXPECT_FLOAT_EQ(panel->GetTextSettingInfo().lineSpacing, 1.5f);

    // Sizes and spacings that are not finite or not above 0 never reach the setting.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {nan, 0.0f, -2.0f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        panel->setTextSize(bad);
        panel->setTextLineSpacing(bad, 0);
        EXPECT_FLOAT_EQ(panel->GetTextSettingInfo().size, 31);
        EXPECT_FLOAT_EQ(panel->GetTextSettingInfo().lineSpacing, 1.5f);
    }
}

// Without a bound object the getters give their defaults and the setters touch nothing.
TEST_F(ObjectPanelTextTest, AnUnboundPanelAnswersDefaults) {
    // Built directly and never given a box, unlike the panels that come from the generator.
    ObjectPanelTextBasic panel(Page(), &note_);
    const Orvi::OrviSettingTextInfo before = panel.GetTextSettingInfo();
    // The values are ones a bound panel would accept, so nothing but the missing box can account
    // for the unchanged setting.
    panel.setTextLineSpacing(2.0f, 0);
    panel.setTextSize(40);
    panel.setTextColor(0x11);
    panel.setTextStyle(1, true);
    panel.setBorderWidth(10, 1);
    panel.setTextRect(10, 10);
    panel.setBorderNone();
    EXPECT_FLOAT_EQ(panel.GetTextSettingInfo().lineSpacing, before.lineSpacing);
    EXPECT_FLOAT_EQ(panel.GetTextSettingInfo().size, before.size);
    EXPECT_EQ(panel.getTextColor(), 0);
    EXPECT_EQ(panel.getTextStyle(), 0);
    EXPECT_FLOAT_EQ(panel.getTextSize(), 0);
    EXPECT_EQ(panel.getTextFont(), nullptr);
    EXPECT_EQ(panel.getStringDirection(), 0);
    // The answer is -1 where 0 would be a value in its own right, such as a spacing mode or the
    // first index. Colour, size, style and fill answer 0.
    EXPECT_EQ(panel.getTextAlign(), -1);
    EXPECT_FLOAT_EQ(panel.getTextLineSpacing(), 0);
    EXPECT_EQ(panel.getTextLineSpacingMode(), -1);
    EXPECT_EQ(panel.getTextLineIndent(), -1);
    EXPECT_EQ(panel.getFill(), 0);
    EXPECT_EQ(panel.getObjectIndex(), -1);
}

TEST_F(ObjectPanelTextTest, PageOrderAndFillComeFromThePage) {
    AddBox(17, "first");
    Box* box = AddBox(17, "second");
    ObjectPanelText* panel = PanelFor(box, 17);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getObjectCount(), 2);
    // Indexes count from 0 in page order, so the second of two boxes has index 1.
    EXPECT_EQ(panel->getObjectIndex(), 1);
    // The fill is the box's background colour. It is passed as int, so the getter's answer is cast
    // back before comparing.
    panel->setFill(static_cast<int>(0x80FF0000u));
    EXPECT_EQ(static_cast<uint32_t>(panel->getFill()), 0x80FF0000u);
    EXPECT_EQ(box->GetBackgroundColor(), 0x80FF0000u);
}

TEST_F(ObjectPanelTextTest, TheTimeTextTakesTheTextHourAndMinute) {
    Box* box = AddBox(19, "09:00");
    auto* panel = dynamic_cast<ObjectPanelTextExpansion*>(PanelFor(box, 19));
    ASSERT_NE(panel, nullptr);
    // The first argument becomes the box's text as it stands; the 00 passed second does not appear
    // in it. The hour and minute are stored next to the text as numbers, so they need not be
    // parsed out of it.
    panel->setTime(Str("11:45").get(), Str("00").get(), 11, 45);
    EXPECT_EQ(Utf8(box->GetText()), "11:45");
    EXPECT_EQ(box->GetExtraDataInt(Str("HOUR").get()), 11);
    EXPECT_EQ(box->GetExtraDataInt(Str("MINUTE").get()), 45);
    // The text shown is the last argument, ready made. It is not put together from the parts
    // before it, which here hold only the short forms Dec and Mon.
    panel->setDate(Str("2026").get(), Str("Dec").get(), Str("28").get(), Str("Mon").get(), 12,
                   Str("Monday, 28 December 2026").get());
    EXPECT_EQ(Utf8(box->GetText()), "Monday, 28 December 2026");
}

// The date and time reach only an expansion panel that holds a box.
TEST_F(ObjectPanelTextTest, DatesAndTimesReachOnlyABoundExpansionPanel) {
    // No panel is ever bound to this box. It is on the page to show, at the end, that none of the
    // calls in between reached it.
    Box* box = AddBox(18, "before");
    {
        ObjectPanelTextExpansion unbound(Page(), &note_);
        unbound.setTime(Str("10:10").get(), nullptr, 10, 10);
        unbound.setDate(nullptr, nullptr, nullptr, nullptr, 1, Str("2027").get());
    }
    for (int type : {17, 33}) {
        SCOPED_TRACE(type);
        // Both calls exist on each text panel and are made here through the base class. A basic or
        // an account panel has to ignore them, even though it holds a box.
        Box* other = AddBox(type, "");
        ObjectPanelText* panel = PanelFor(other, type);
        ASSERT_NE(panel, nullptr);
        panel->setTime(Str("10:10").get(), nullptr, 10, 10);
        panel->setDate(nullptr, nullptr, nullptr, nullptr, 1, Str("2027").get());
        EXPECT_EQ(TextOf(other), "");
        // The text alone would not prove it, as the hour is stored apart from the text.
        EXPECT_FALSE(other->HasExtraDataInt(Str("HOUR").get()));
        generator_->releaseObjectPanel();
        NextTurn();
    }
    EXPECT_EQ(Utf8(box->GetText()), "before");
    EXPECT_FALSE(box->HasExtraDataInt(Str("HOUR").get()));
}

TEST_F(ObjectPanelTextTest, AnAccountBoxIsEmptiedAndEdited) {
    Box* filled = AddBox(33, "typed earlier");
    ObjectPanelText* panel = PanelFor(filled, 33);
    ASSERT_NE(panel, nullptr);
    // Making the panel is what emptied the box, as no setter has been called on it.
    EXPECT_EQ(TextOf(filled), "");
    EXPECT_TRUE(panel->IsEditable());
    generator_->releaseObjectPanel();
    NextTurn();

    // A box whose text was never set has nothing to empty but must still open for editing.
    Box* empty = AddBox(33, nullptr);
    panel = PanelFor(empty, 33);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsEditable());
    EXPECT_EQ(TextOf(empty), "");
}

// Emptying the box is one step of the page's history: Undo gives the typed text back.
TEST_F(ObjectPanelTextTest, UndoGivesAnEmptiedAccountBoxItsText) {
    Box* filled = AddBox(33, "my account");
    // Done before the panel is made, so that the typed text is already part of the note and the
    // emptying comes after it as a step of its own.
    note_.updateNote(0);
    ObjectPanelText* panel = PanelFor(filled, 33);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(TextOf(filled), "");
    Canvas()->getView()->Update();
    ASSERT_TRUE(note_.isUndoable());
    note_.undo();
    EXPECT_EQ(Utf8(filled->GetText()), "my account");
}

TEST_F(ObjectPanelTextTest, MenuChoicesGoToTheTextListener) {
    Box* box = AddBox(17, "menu");
    ObjectPanelText* panel = PanelFor(box, 17);
    ASSERT_NE(panel, nullptr);
    PanelRecorder recorder;
    panel->setOnMenuSelected(&recorder);
    panel->OnMenuSelected(ObjectPanelTable::kMenuCopy);
    EXPECT_EQ(recorder.text, std::vector<int>{ObjectPanelTable::kMenuCopy});
    EXPECT_EQ(recorder.othersThan(recorder.text), 0u);
    // Null takes the listener away. The next pick is dropped, so the count stays at 1.
    panel->setOnMenuSelected(nullptr);
    panel->OnMenuSelected(ObjectPanelTable::kMenuCut);
    EXPECT_EQ(recorder.text.size(), 1u);
}

// Odd texts: none, a long one, lone surrogates.
TEST_F(ObjectPanelTextTest, OddTextsAreEdited) {
    // A high surrogate with no low one after it, then a low one with no high one before it. The
    // literal is split because a hex escape takes in as many hex digits as follow, and the letter
    // b would be read as part of \xD800.
    const std::u16string lone =
        u"a\xD800"
        u"b\xDC00";
    std::vector<std::unique_ptr<Orvi::String>> texts;
    // Stands for a box without any text; the loop skips SetText for it.
    texts.push_back(nullptr);
    texts.push_back(Str(std::string(100000, 'x')));
    auto surrogates = std::make_unique<Orvi::String>();
    ASSERT_TRUE(surrogates->Construct(kavel_test::U(lone.c_str())));
    texts.push_back(std::move(surrogates));
    for (const auto& t : texts) {
        // Type 19 gives an expansion panel, the kind on which setTime has an effect.
        Box* box = AddBox(19, nullptr);
        if (t) box->SetText(t.get());
        auto* panel = dynamic_cast<ObjectPanelTextExpansion*>(PanelFor(box, 19));
        ASSERT_NE(panel, nullptr);
        panel->setTextStyle(Box::STYLE_BOLD, true);
        panel->setTextRect(80, 60);
        EXPECT_EQ(panel->getTextStyle() & Box::STYLE_BOLD, Box::STYLE_BOLD);
        // The same odd text, null included, is passed as the time's text. The hour and minute are
        // stored as given, with no check against the range of a clock.
        panel->setTime(t.get(), nullptr, INT_MAX, -1);
        EXPECT_EQ(box->GetExtraDataInt(Str("HOUR").get()), INT_MAX);
        EXPECT_EQ(box->GetExtraDataInt(Str("MINUTE").get()), -1);
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

}  // namespace text_panel_test
