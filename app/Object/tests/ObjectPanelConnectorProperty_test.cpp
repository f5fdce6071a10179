/*
 * Checks how the connector merges the line, border, fill and text properties of a mixed selection,
 * and how it writes a new value back to every selected object. Each test opens a note, adds
 * objects to its page, selects them on the view and then compares the connector's answers with the
 * objects' own values. Opening the note comes first, since the helpers work on its page and
 * connector. Two conversions run through the tests: colours pass as ARGB integers, and widths pass
 * in tenths that are scaled by the note's page width ratio.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "CanvasHelper/CanvasHelper.h"
#include "ConnectorNoteTestRig.h"
#include "EditorTestRig.h"
#include "Note/NoteTextObjectConnector.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/ObjectPanelConnector.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "SelectOnNote.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviPenManager.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using editor_test::EditorTest;
using kavel_test::Str;
using Kind = Orvi::ObjectBase::Type;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

class ObjectPanelConnectorPropertyTest : public object_test::ConnectorNoteTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        CObjectPanelConnector::InstallTextConnector();
    }
    void TearDown() override {
        // Clears the lookup through which CNoteTextObjectConnector::Get finds a connector, so that
        // it does not outlast this test's note.
        CNoteTextObjectConnector::SetLookup({});
        EditorTest::TearDown();
    }
    Orvi::ObjectBase* Add(Kind kind, int type, Orvi::RectF rect) {
        return note_test::AddToPage(Page(), kind, type, rect);
    }
    // Builds a stroke of six points running from x to x + 30 and from y 100 to 115. An empty pen
    // name leaves the stroke with the pen it was constructed with. The type is set before the
    // stroke joins the page.
    Orvi::ObjectStroke* Stroke(const std::string& pen, float x) {
        auto* stroke = new Orvi::ObjectStroke;
        EXPECT_TRUE(stroke->Construct());
        for (int i = 0; i < 6; ++i) stroke->AddPoint({x + 6.0f * i, 100 + 3.0f * i}, 1, i);
        EXPECT_TRUE(setObjectType(stroke, 26));
        if (!pen.empty()) {
            EXPECT_TRUE(stroke->SetPenName(Str(pen.c_str()).get()));
        }
        EXPECT_TRUE(Page()->AppendObject(stroke));
        return stroke;
    }
    // A shape is an image object of type 7 whose outline is kept as text properties. The colour is
    // written with alpha first, so "#ff0000ff" reads back as 0xFF0000FF, opaque blue.
    Orvi::ObjectBase* Shape(const char* strokeColor) {
        Orvi::ObjectBase* shape = Add(Kind::TYPE_IMAGE, 7, {300, 50, 360, 110});
        shape->SetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE),
                                  Str("panel_shape_icon_02_01_normal.html").get());
        EXPECT_TRUE(shape->SetOorDataString(Str("strokeColor").get(), Str(strokeColor).get()));
        shape->SetOorDataInt(Str("strokeWeight").get(), 4000);
        return shape;
    }
    // Selects the objects on the view: the object layer asks the connector for their panel.
    void SelectOnView(std::initializer_list<Orvi::ObjectBase*> objects) {
        // A failed check here leaves only this helper. The control on the canvas shows that the
        // view has taken up the selection, which the panel calls that follow depend on.
        ASSERT_TRUE(note_test::SelectOnNote(note_, objects));
        ASSERT_NE(note_->getCanvasHelper()->getControl(), nullptr);
    }
    // A null string becomes an empty one, so a missing property fails a comparison instead of
    // crashing it.
    static std::string Utf8(const Orvi::String* s) {
        std::string out;
        if (s) Orvi::ToUtf8(s, out);
        return out;
    }
};

TEST_F(ObjectPanelConnectorPropertyTest, ABorderAndALineShareOneColourOnlyWhenTheyAgree) {
    ASSERT_TRUE(OpenNote("colours.kvx"));
    auto* photo = static_cast<Orvi::ObjectImage*>(Add(Kind::TYPE_IMAGE, 1, {100, 100, 200, 180}));
    photo->SetBorderType(static_cast<Orvi::ObjectImage::BorderType>(1));
    photo->SetLineBorderColor(kRed);
    Orvi::ObjectBase* shape = Shape("#ff0000ff");
    SelectOnView({photo, shape});
    // The 3 is not a count, as only two objects are selected. It is the answer for a selection
    // holding both a border and a line, and a photo with a stroke gives it as well.
    EXPECT_EQ(connector_->getPanelManager()->selectAllObjectInCurrentPageDoc(), 3);
    EXPECT_EQ(static_cast<uint32_t>(connector_->getPanelManager()->getBorderColor()), kRed);
    EXPECT_EQ(static_cast<uint32_t>(connector_->getPanelManager()->getLineColor()), kBlue);
    // Red from the border and blue from the line do not agree, so the shared colour is -1. Setting
    // one colour then reaches both stores, the photo's integer and the shape's text, after which
    // the shared colour can be read again.
    EXPECT_EQ(connector_->getLineColor(), -1);
    connector_->setLineColor(static_cast<int>(kGreen));
    EXPECT_EQ(photo->GetLineBorderColor(), kGreen);
    EXPECT_EQ(Utf8(shape->GetOorDataString(Str("strokeColor").get())), "#ff00ff00");
    EXPECT_EQ(static_cast<uint32_t>(connector_->getLineColor()), kGreen);
    // The larger minimum (the shape's 10 over the border's 0), the smaller maximum.
    EXPECT_FLOAT_EQ(connector_->getMinLineSize(), 10);
    EXPECT_FLOAT_EQ(connector_->getMaxLineSize(), 100);
    EXPECT_TRUE(connector_->isLineEnabled());
    EXPECT_TRUE(connector_->isFillEnabled());
}

TEST_F(ObjectPanelConnectorPropertyTest, AWidthGoesToBordersAndLinesAlike) {
    ASSERT_TRUE(OpenNote("widths.kvx"));
    auto* photo = static_cast<Orvi::ObjectImage*>(Add(Kind::TYPE_IMAGE, 1, {100, 100, 200, 180}));
    Orvi::ObjectStroke* stroke = Stroke("", 300);
    SelectOnView({photo, stroke});
    connector_->setLineSize(30);
    // The photo was given no border type, so setting a width also has to switch its border to type
    // 1; a width alone would not be enough for this check.
    EXPECT_EQ(static_cast<int>(photo->GetBorderType()), 1);
    EXPECT_GT(photo->GetLineBorderWidth(), 0);
    EXPECT_FLOAT_EQ(stroke->GetPenSize(), photo->GetLineBorderWidth());
    // The width is stored in page units and converted back on reading, hence the small tolerance.
    EXPECT_NEAR(connector_->getLineSize(), 30, 1e-3);
    // Photos only: the border alone.
    SelectOnView({photo});
    EXPECT_NEAR(connector_->getLineSize(), 30, 1e-3);
    EXPECT_FLOAT_EQ(connector_->getMinLineSize(), 0);
    EXPECT_FLOAT_EQ(connector_->getMaxLineSize(), 100);
}

TEST_F(ObjectPanelConnectorPropertyTest, TransparentPensAndVoiceTagsHaveNoLine) {
    ASSERT_TRUE(OpenNote("pens.kvx"));
    const Orvi::OrviPenManager::PenNames names;
    const std::string magic = Utf8(&names.MagicPen);
    Orvi::ObjectStroke* a = Stroke(magic, 100);
    Orvi::ObjectStroke* b = Stroke(magic, 200);
    // With nothing but transparent pens selected there is no line to edit. One ink stroke among
    // them is enough to enable the line again, as the next selection shows.
    SelectOnView({a, b});
    EXPECT_FALSE(connector_->isLineEnabled());
    EXPECT_FALSE(connector_->isFillEnabled());
    Orvi::ObjectStroke* ink = Stroke("com.velmora.mobile.sdk.pen.pen.preload.InkPen", 300);
    SelectOnView({a, ink});
    EXPECT_TRUE(connector_->isLineEnabled());

    Orvi::ObjectContainer* tag = new Orvi::ObjectContainer;
    ASSERT_TRUE(tag->Construct());
    auto* body = static_cast<Orvi::ObjectImage*>(Orvi::PageDoc::CreateObject(Kind::TYPE_IMAGE));
    body->SetRect({0, 0, 40, 40}, true);
    ASSERT_TRUE(tag->AppendObject(body));
    ASSERT_TRUE(setObjectType(tag, 23));
    ASSERT_TRUE(Page()->AppendObject(tag));
    // The container is moved as a whole after its body has been added and after it has joined the
    // page.
    tag->SetRect({400, 400, 440, 440}, true);
    SelectOnView({tag});
    EXPECT_FALSE(connector_->isLineEnabled());
    EXPECT_FALSE(connector_->isFillEnabled());
    // A selection without any line answers 0 for colour, width and both limits. That is distinct
    // from -1, which means there are colours but they differ.
    EXPECT_EQ(connector_->getLineColor(), 0);
    EXPECT_FLOAT_EQ(connector_->getLineSize(), 0);
    EXPECT_FLOAT_EQ(connector_->getMinLineSize(), 0);
    EXPECT_FLOAT_EQ(connector_->getMaxLineSize(), 0);
}

TEST_F(ObjectPanelConnectorPropertyTest, TheTextFormChangesTheSelectedBox) {
    ASSERT_TRUE(OpenNote("text.kvx"));
    auto* box =
        static_cast<Orvi::ObjectTextBox*>(Add(Kind::TYPE_TEXT_BOX, 17, {100, 100, 300, 160}));
    ASSERT_TRUE(box->SetText(Str("Kavel").get()));
    SelectOnView({box});
    ASSERT_NE(connector_->getPanelManager()->getTextPanel(), nullptr);
    // The text form reaches the connector through the installed lookup, so the setters below act
    // on whatever box is selected on the view.
    INoteTextObjectConnector* form = CNoteTextObjectConnector::Get();
    ASSERT_NE(form, nullptr);
    form->setFontColor(static_cast<int>(kRed));
    form->setFontSize(24);
    form->setFontStyle(1, true);
    form->setFontAlign(1);
    form->setFillColor(static_cast<int>(kBlue));
    form->setLineSize(20);
    EXPECT_EQ(box->GetTextColor(), kRed);
    EXPECT_FLOAT_EQ(box->GetFontSize(), 24);
    // Style 1 is a single bit switched on by the call, so only that bit is tested and others may
    // be set.
    EXPECT_EQ(box->GetTextStyle() & 1, 1);
    EXPECT_EQ(static_cast<int>(box->GetTextAlignment()), 1);
    EXPECT_EQ(box->GetBackgroundColor(), kBlue);
    EXPECT_EQ(form->getLineSize(), 20);
    // Selecting it again reads the same values.
    SelectOnView({box});
    ControlCore::ObjectPanelManager* panels = connector_->getPanelManager();
    EXPECT_EQ(panels->getTextStyle() & 1, 1);
    EXPECT_FLOAT_EQ(panels->getTextSize(), 24);
    EXPECT_EQ(static_cast<uint32_t>(connector_->getFillColor()), kBlue);
}

TEST_F(ObjectPanelConnectorPropertyTest, BordersAndLinesTogetherTakeTheNarrowerRangeOfTheTwo) {
    ASSERT_TRUE(OpenNote("ranges.kvx"));
    // The border's range is 0 to 100 tenths; a pen's range is its own limits times ten: the
    // pencil 10 to 80, the ink pen 10 to 160, the brush 60 to 200.
    const Orvi::OrviPenManager::PenNames names;
    // The shared range is the larger minimum and the smaller maximum. For the brush that is max(0,
    // 60) = 60 and min(100, 200) = 100; for the pencil the pen sets both ends, 10 and 80. The
    // entries point into names, which must therefore outlive the table.
    const struct Case {
        const Orvi::String* pen;
        float lineMin, lineMax;
        float bothMin, bothMax;
    } cases[] = {{&names.Pencil, 10, 80, 10, 80},
                 {&names.InkPen, 10, 160, 10, 100},
                 {&names.Brush, 60, 200, 60, 100}};
    auto* photo = static_cast<Orvi::ObjectImage*>(Add(Kind::TYPE_IMAGE, 1, {100, 100, 200, 180}));
    float x = 300;
    for (const Case& c : cases) {
        const std::string pen = Utf8(c.pen);
        SCOPED_TRACE(pen);
        // x grows before it is used, so the strokes start at 340, 380 and 420 and, being 30 wide,
        // do not overlap. Earlier strokes stay on the page but are out of the selection, so they
        // must not affect the range.
        Orvi::ObjectStroke* stroke = Stroke(pen, x += 40);
        SelectOnView({stroke});
        EXPECT_FLOAT_EQ(connector_->getMinLineSize(), c.lineMin);
        EXPECT_FLOAT_EQ(connector_->getMaxLineSize(), c.lineMax);
        SelectOnView({photo, stroke});
        ASSERT_EQ(connector_->getPanelManager()->selectAllObjectInCurrentPageDoc(), 3);
        EXPECT_FLOAT_EQ(connector_->getMinLineSize(), c.bothMin);
        EXPECT_FLOAT_EQ(connector_->getMaxLineSize(), c.bothMax);
    }
}

TEST_F(ObjectPanelConnectorPropertyTest, WidthsCrossAtTheNotesPageWidthRatio) {
    ASSERT_TRUE(OpenNote("ratio.kvx"));
    // A canvas page 1080 wide: 3 page units to the tenth.
    ASSERT_FLOAT_EQ(ObjectUtil::getPageWidthRatio(note_), 3.0f);
    auto* photo = static_cast<Orvi::ObjectImage*>(Add(Kind::TYPE_IMAGE, 1, {100, 100, 200, 180}));
    Orvi::ObjectStroke* stroke = Stroke("", 300);
    SelectOnView({photo, stroke});
    // 30 tenths are 3 units, and 3 times the ratio of 3.0 gives 9 page units on both objects.
    connector_->setLineSize(30);
    EXPECT_FLOAT_EQ(photo->GetLineBorderWidth(), 9.0f);
    EXPECT_FLOAT_EQ(stroke->GetPenSize(), 9.0f);
    EXPECT_FLOAT_EQ(connector_->getLineSize(), 30);
    // And back: 9 page units read as 30, 4.5 as 15, whatever set them.
    SelectOnView({photo});
    photo->SetLineBorderWidth(4.5f);
    EXPECT_FLOAT_EQ(connector_->getLineSize(), 15);
    // A text box's outline goes the same way: UI 20 is 6 page units and reads 20.
    auto* box =
        static_cast<Orvi::ObjectTextBox*>(Add(Kind::TYPE_TEXT_BOX, 17, {100, 300, 300, 360}));
    ASSERT_TRUE(box->SetText(Str("ratio").get()));
    SelectOnView({box});
    connector_->setLineSize(20);
    EXPECT_FLOAT_EQ(connector_->getLineSize(), 20);
}

}  // namespace
