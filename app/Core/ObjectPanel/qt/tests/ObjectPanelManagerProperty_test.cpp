/*
 * Checks that ObjectPanelManager answers property calls through whichever panel is registered for
 * the selection. Show() selects the objects, has the generator build the panel and puts it into
 * the manager's slot for its kind; after that the tests speak to the manager alone and read the
 * results from the objects. Without a panel the getters give fixed defaults and the setters do
 * nothing. Line widths cross this layer in tenths scaled by the page ratio, so they are converted
 * on the way in and back on the way out.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "FramePanelTestRig.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "ObjectPanelTable/ObjectPanelTable.h"
#include "ObjectUtil/ObjectUtil.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace {

using frame_test::ExtraText;
using frame_test::SetExtraText;
using kavel_test::Str;
using Kind = Orvi::ObjectBase::Type;
using ObjectPanelTable::PanelKind;

// NaN compares unequal to everything and false in every ordering, so a plain range test can miss
// it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class ObjectPanelManagerPropertyTest : public frame_test::FramePanelTest {
protected:
    // The generator's panel for the selection, registered under its kind as the connector does.
    Orvi::OrviControlBase* Show(std::initializer_list<Orvi::ObjectBase*> objects) {
        Select(objects);
        panel_test::Types list({});
        for (Orvi::ObjectBase* o : objects) list.values.push_back(getObjectType(o));
        // Runs after the vector is full, because the list is given the addresses of its elements.
        for (int& v : list.values) list.list.Add(&v);
        Orvi::OrviControlBase* panel =
            generator_->onCreatePanel(&list.list, nullptr, 0, panels_.get(), &manager_);
        EXPECT_NE(panel, nullptr);
        // The expectation above does not end the function, so this return keeps a null panel out
        // of the slots.
        if (!panel) return nullptr;
        // Several objects always mean the list panel. A single one is looked up by its type, which
        // is why the call needs at least one object.
        const PanelKind kind =
            objects.size() > 1
                ? PanelKind::List
                : ObjectPanelTable::kindOfClass(
                      ObjectPanelTable::panelEntryForType(list.values[0]).panelClass);
        // The slot matters because the manager finds its panel there, and several tests assert
        // first that the expected slot is filled.
        switch (kind) {
            case PanelKind::Image:
                panels_->setImageObjectPanel(panel);
                break;
            case PanelKind::Text:
                panels_->setTextObjectPanel(panel);
                break;
            case PanelKind::Stroke:
                panels_->setStrokeObjectPanel(panel);
                break;
            case PanelKind::Container:
                panels_->setContainerObjectPanel(panel);
                break;
            // Takes the list panel and any kind that has no slot of its own above.
            default:
                panels_->setListObjectPanel(panel);
                break;
        }
        return panel;
    }
    // The type decides the role of the box: 17 is a plain one, 21 is used for dates, 19 is a start
    // and 18 an end time picker.
    Orvi::ObjectTextBox* Text(int type = 17) {
        return static_cast<Orvi::ObjectTextBox*>(Add(Kind::TYPE_TEXT_BOX, type, {10, 10, 90, 40}));
    }
    Orvi::ObjectImage* Photo() {
        return static_cast<Orvi::ObjectImage*>(Add(Kind::TYPE_IMAGE, 1, {100, 100, 160, 150}));
    }
    Orvi::ObjectBase* Shape() {
        Orvi::ObjectBase* shape = Add(Kind::TYPE_IMAGE, 7, {200, 50, 260, 110});
        shape->SetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE),
                                  Str("panel_shape_icon_02_01_normal.html").get());
        return shape;
    }
    float Ratio() {
        // Expected widths are scaled by this ratio. At 0 they would all be 0 and the comparisons
        // would prove nothing.
        const float r = ObjectUtil::getPageWidthRatio(&note_);
        EXPECT_GT(r, 0);
        return r;
    }
};

TEST_F(ObjectPanelManagerPropertyTest, WithoutAPanelEveryGetterAnswersItsDefault) {
    EXPECT_FLOAT_EQ(panels_->getStrokeSize(), 0);
    EXPECT_EQ(panels_->getStrokeColor(), 0);
    // The line size itself defaults to 0 but its limits to -1, while the border limits further
    // down are a usable 0 to 100 even without a panel.
    EXPECT_EQ(panels_->getLineSize(), 0);
    EXPECT_EQ(panels_->getMinLineSize(), -1);
    EXPECT_EQ(panels_->getMaxLineSize(), -1);
    EXPECT_EQ(panels_->getFill(), 0u);
    EXPECT_FLOAT_EQ(panels_->getBorderWidth(), -1);
    EXPECT_EQ(panels_->getBorderColor(), -1);
    EXPECT_EQ(panels_->getImageBorder(), -1);
    EXPECT_EQ(panels_->getBorderType(), 0);
    EXPECT_EQ(panels_->getMinBorderWidth(), 0);
    EXPECT_EQ(panels_->getMaxBorderWidth(), 100);
    EXPECT_FLOAT_EQ(panels_->getObjectWidth(), -1);
    EXPECT_FLOAT_EQ(panels_->getObjectHeight(), -1);
    EXPECT_FALSE(panels_->getKeepRatio());
    EXPECT_EQ(panels_->getObjectBitmap(), nullptr);
    EXPECT_EQ(panels_->getTextStyle(), -1);
    EXPECT_FLOAT_EQ(panels_->getTextSize(), -1);
    EXPECT_FLOAT_EQ(panels_->getTextLineSpacing(), -1);
    EXPECT_EQ(panels_->getTextLineSpacingMode(), -1);
    EXPECT_EQ(panels_->getTextTimeHour(), -1);
    EXPECT_EQ(panels_->getTextTimeMinute(), -1);
    EXPECT_EQ(panels_->getDate(), 0);
    QString font = "kept";
    // On failure the output argument is left as the caller had it.
    EXPECT_FALSE(panels_->getTextFontName(font));
    EXPECT_EQ(font, "kept");
    // Setters find nothing to change.
    panels_->setStrokeSize(20);
    // There is no result to look at: the calls pass if they return without touching a missing
    // panel.
    panels_->setBorderWidth(20);
    panels_->setObjectRect(10, 10);
    panels_->setKeepRatio(true);
}

TEST_F(ObjectPanelManagerPropertyTest, ATextBoxsLineIsItsBorderInUiTenths) {
    Orvi::ObjectTextBox* box = Text();
    Show({box});
    ASSERT_NE(panels_->getTextPanel(), nullptr);
    const float r = Ratio();
    EXPECT_FLOAT_EQ(panels_->getStrokeSize(), 0);  // 0 is not converted
    // 20 is stored as 20 * r / 10 and converted back when read. The way there and back is in
    // floats, hence the small tolerance on the reads.
    panels_->setStrokeSize(20);
    EXPECT_FLOAT_EQ(box->GetLineBorderWidth(), ObjectUtil::scaleLineWidth(r, 20));
    EXPECT_NEAR(panels_->getStrokeSize(), 20, 1e-4);
    EXPECT_EQ(panels_->getLineSize(), 20);
    EXPECT_NEAR(panels_->getBorderWidth(), 20, 1e-4);
    panels_->setLineColor(static_cast<int>(0xFFFF0000u));
    EXPECT_EQ(box->GetLineBorderColor(), 0xFFFF0000u);
    EXPECT_EQ(static_cast<uint32_t>(panels_->getLineColor()), 0xFFFF0000u);
    EXPECT_EQ(panels_->getMinLineSize(), 0);
    EXPECT_EQ(panels_->getMaxLineSize(), 100);

    panels_->setObjectRect(10.9f, 20.7f);
    // The fraction is cut off and not rounded, so 10.9 becomes 10.
    EXPECT_FLOAT_EQ(panels_->getObjectWidth(), 10);
    for (float bad : {kNaN, 0.0f, -5.0f, 1e30f}) {
        // Each bad value is tried as width and as height. In the second call the width of 30 is
        // fine, but it must not be applied when the height is refused, so the width still reads 10
        // after the loop.
        panels_->setObjectRect(bad, 30);
        panels_->setObjectRect(30, bad);
    }
    EXPECT_FLOAT_EQ(panels_->getObjectWidth(), 10);
}

TEST_F(ObjectPanelManagerPropertyTest, AShapesLimitsAreItsOwn) {
    Show({Shape()});
    ASSERT_NE(panels_->getImagePanel(), nullptr);
    // The minimum is 10 here, where a text box has 0.
    EXPECT_EQ(panels_->getMinLineSize(), 10);
    EXPECT_EQ(panels_->getMaxLineSize(), 100);
}

TEST_F(ObjectPanelManagerPropertyTest, WhatTheSelectionHas) {
    Orvi::ObjectBase* stroke = AddStroke(10, 10);
    struct Case {
        std::vector<Orvi::ObjectBase*> objects;
        int expected;
    };
    // The result is a set of bits: 1 for photos, 2 for other objects, and so 3 for both. A
    // container counts by its type: 10, the photo frame, as a photo, 11 as another object and 0 as
    // nothing.
    const std::vector<Case> cases = {
        {{Photo()}, 1},
        {{stroke}, 2},
        {{Photo(), stroke}, 3},
        {{Container(0, {Image(nullptr, {0, 0, 5, 5})})}, 0},
        {{Shape()}, 2},
        {{Container(11, {Image(nullptr, {0, 0, 5, 5})})}, 2},
        {{Container(10, {Image(nullptr, {0, 0, 5, 5})})}, 1},
        {{Text()}, 2},
        {{}, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Orvi::ObjectList list;
        ASSERT_TRUE(list.Construct());
        for (Orvi::ObjectBase* o : cases[i].objects) list.Add(o);
        // The selection goes straight to the object manager, since this question is answered
        // without a panel.
        manager_.setCurrentObject(&list);
        EXPECT_EQ(panels_->selectAllObjectInCurrentPageDoc(), cases[i].expected) << i;
    }
}

TEST_F(ObjectPanelManagerPropertyTest, KeepRatioGoesToTheFirstObjectOnly) {
    Orvi::ObjectImage* first = Photo();
    Orvi::ObjectImage* second = Photo();
    Show({first, second});
    panels_->setKeepRatio(true);
    const Orvi::String* key = ObjectConfigSpec::string(ObjectConfigSpec::KEEP_RATIO);
    EXPECT_EQ(first->GetExtraDataInt(key), 1);
    // The second photo has no such entry and reads as 0, and the getter below is still true
    // because it asks the first one only.
    EXPECT_EQ(second->GetExtraDataInt(key), 0);
    EXPECT_TRUE(panels_->getKeepRatio());
    panels_->setKeepRatio(false);
    EXPECT_FALSE(panels_->getKeepRatio());
}

TEST_F(ObjectPanelManagerPropertyTest, AListPanelTakesTheTextOfAllItsBoxes) {
    Orvi::ObjectTextBox* a = Text();
    Orvi::ObjectTextBox* b = Text();
    // The photo stands between the boxes to show that the setters go on past an object without
    // text.
    Show({a, Photo(), b});
    panels_->setTextColor(static_cast<int>(0xFFFF0000u));
    panels_->setTextStyle(1, true);
    panels_->setTextSize(24);
    for (Orvi::ObjectTextBox* box : {a, b}) {
        EXPECT_EQ(box->GetTextColor(), 0xFFFF0000u);
        EXPECT_EQ(box->GetTextStyle(), 1);
        EXPECT_FLOAT_EQ(box->GetFontSize(), 24);
    }
    EXPECT_EQ(panels_->getTextStyle(), 1);
    EXPECT_FLOAT_EQ(panels_->getTextSize(), 24);
    // Neither value is a size, so the 24 set above stays.
    panels_->setTextSize(kNaN);
    panels_->setTextSize(-1);
    EXPECT_FLOAT_EQ(a->GetFontSize(), 24);
}

TEST_F(ObjectPanelManagerPropertyTest, DatesFromTheTextBoxAndToTheContainer) {
    Orvi::ObjectTextBox* box = Text(21);
    Show({box});
    ASSERT_NE(panels_->getTextPanel(), nullptr);
    EXPECT_EQ(panels_->getDate(), 0);  // no "DATE"
    struct Case {
        const char* text;
        int expected;
    };
    // The text is read as a leading number: blanks are skipped, "12x" gives 12 and a minus sign is
    // kept. Text without digits and a number past the int range give 0, the same as no entry at
    // all.
    for (const Case& c : {Case{"20260101", 20260101}, Case{"-", 0}, Case{"99999999999", 0},
                          Case{" 12x", 12}, Case{"-7", -7}, Case{"", 0}}) {
        SetExtraText(box, "DATE", c.text);
        EXPECT_EQ(panels_->getDate(), c.expected) << c.text;
    }
    panels_->setDate(nullptr, nullptr, nullptr, nullptr, 0, Str("2026-12-28").get(), 20261228);
    // The number is what ends up in "DATE", as plain digits. The text with dashes does not.
    EXPECT_EQ(ExtraText(box, "DATE"), "20261228");
    EXPECT_EQ(panels_->getDate(), 20261228);
}

TEST_F(ObjectPanelManagerPropertyTest, AStartPickerFillsAnEmptyEndPicker) {
    Orvi::ObjectTextBox* end = Text(18);
    Orvi::ObjectTextBox* start = Text(19);
    Show({start});
    ASSERT_NE(panels_->getTextPanel(), nullptr);
    // The second text and the hour plus one go to the partner: the end picker gets "11:00" and 10
    // + 1 = 11.
    panels_->setTextTime(Str("10:00").get(), Str("11:00").get(), 10, 0, 1);
    // The key object owns the string and has to stay in scope as long as the raw pointer below is
    // used.
    const auto hourKey = Str("HOUR");
    const Orvi::String* hour = hourKey.get();
    EXPECT_EQ(end->GetExtraDataInt(hour), 11);
    ASSERT_NE(end->GetText(), nullptr);
    std::string text;
    Orvi::ToUtf8(end->GetText(), text);
    EXPECT_EQ(text, "11:00");
    // A filled partner keeps its time.
    panels_->setTextTime(Str("23:00").get(), Str("00:00").get(), 23, 0, 1);
    // Had the end picker been filled again, it would now read 23 + 1 = 24.
    EXPECT_EQ(end->GetExtraDataInt(hour), 11);
}

TEST_F(ObjectPanelManagerPropertyTest, ThePartnersHourIsNotWrapped) {
    Orvi::ObjectTextBox* start = Text(19);
    Orvi::ObjectTextBox* end = Text(18);
    Show({end});
    panels_->setTextTime(Str("23:00").get(), Str("23:00").get(), 23, 0, 1);
    // An end picker's partner is the start picker.
    EXPECT_EQ(start->GetExtraDataInt(Str("HOUR").get()), 24);
    EXPECT_EQ(start->GetExtraDataInt(Str("MINUTE").get()), 0);
    // A text box of another Type has no partner.
    Orvi::ObjectTextBox* other = Text(18);
    Orvi::ObjectTextBox* plain = Text(17);
    Show({plain});
    panels_->setTextTime(Str("9:00").get(), Str("10:00").get(), 9, 0, 1);
    // An end picker without text is on the page, so it would have been filled if the plain box had
    // looked for a partner.
    EXPECT_EQ(other->GetText(), nullptr);
}

TEST_F(ObjectPanelManagerPropertyTest, RatingTextsAreCopiedUnchanged) {
    Orvi::ObjectBase* rating = Add(Kind::TYPE_IMAGE, 16, {10, 10, 110, 40});
    Show({rating});
    ASSERT_NE(panels_->getImagePanel(), nullptr);
    QString out = "kept";
    // A null string writes nothing, so the read after it still finds no rating and leaves its
    // argument alone.
    panels_->setRatingBarOorData(QString());
    EXPECT_FALSE(panels_->getRatingBarOorData(out));
    EXPECT_EQ(out, "kept");
    // Percent signs must come back as they are and not be taken as format codes, and the 10240
    // characters must not be cut.
    for (const QString& text : {QString("%"), QString("3%d%s"), QString(10240, QChar('x'))}) {
        panels_->setRatingBarOorData(text);
        ASSERT_TRUE(panels_->getRatingBarOorData(out));
        EXPECT_EQ(out, text);
    }
    // Another image has no rating and takes none.
    Orvi::ObjectImage* photo = Photo();
    Show({photo});
    // This overload answers with a pointer, and for a photo it is null.
    EXPECT_EQ(panels_->getRatingBarOorData(), nullptr);
    panels_->setRatingBarOorData(QString("5"));
    // The setter must not leave an entry on an image that is no rating.
    EXPECT_EQ(photo->GetOorDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE)),
              nullptr);
    EXPECT_FALSE(panels_->getVoiceTagNameString(out));
}

}  // namespace

namespace {

// A pen size a note gives that is past the int range reads as the int range's end, never as an
// undefined conversion.
TEST_F(ObjectPanelManagerPropertyTest, AnEndlessPenSizeReadsWithinTheIntRange) {
    auto* stroke = static_cast<Orvi::ObjectStroke*>(AddStroke(10, 10));
    // The stroke accepts the huge size as it is, so the limit has to be applied when the manager
    // reads it.
    ASSERT_TRUE(stroke->SetPenSize(1e30f));
    Show({stroke});
    ASSERT_NE(panels_->getStrokePanel(), nullptr);
    EXPECT_EQ(panels_->getLineSize(), INT_MAX);
}

}  // namespace
