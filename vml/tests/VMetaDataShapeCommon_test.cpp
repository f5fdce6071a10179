/*
 * Sets up shape records by hand, without the parser, and checks their setters for type, adjust
 * values and path. It then covers resetting elements, the element list of a predefined shape and
 * the evaluation of a formula list. Calls within a test build on one another, since several checks
 * are about what an earlier call has left behind.
 */
#include "vector/metadata/VMetaDataShapeCommon.h"

#include <gtest/gtest.h>

#include <vector>

#include "vector/element/VElementFormulas.h"
#include "vector/element/VElementStroke.h"
#include "vector/element/VElementTextBox.h"
#include "vector/metadata/VMetaDataPredefinedShape.h"
#include "vector/metadata/VMetaDataShape.h"
#include "vector/predefined/VPredefinedShapes.h"

namespace {

using namespace Vectorix;
using V = std::vector<float>;

TEST(VMetaDataShapeCommon, FreshShape) {
    VMetaDataShape shape;
    // The attribute objects do not exist until someone creates them, so code that builds a shape
    // by hand must expect null here.
    EXPECT_EQ(shape.coreAttributes, nullptr);
    EXPECT_EQ(shape.shapeAttributes, nullptr);
    EXPECT_EQ(shape.commands, nullptr);
    EXPECT_EQ(shape.elements, nullptr);
    EXPECT_TRUE(shape.adjustValues.empty());
    EXPECT_EQ(shape.type, "");
    EXPECT_FALSE(shape.closed);
}

TEST(VMetaDataShapeCommon, SetType) {
    VMetaDataShape shape;
    shape.setType("#_x0000_t5");
    EXPECT_EQ(shape.getType(), "_x0000_t5");
    // An empty type is ignored and the earlier one stays; a leading # is not stored.
    shape.setType("");
    EXPECT_EQ(shape.getType(), "_x0000_t5");
    shape.setType("plain");
    EXPECT_EQ(shape.getType(), "plain");
}

TEST(VMetaDataShapeCommon, AdjustValues) {
    struct Case {
        const char* text;
        V values;
    };
    // A comma separates two values even when nothing stands beside it, so "," gives two zeros.
    const Case cases[] = {
        {"5400,,10800", {5400, 0, 10800}},
        {"0.5", {1}},
        {"21600pt", {21600}},
        {"1 2 3", {1, 2, 3}},
        {",", {0, 0}},
    };
    for (const Case& c : cases) {
        VMetaDataShape shape;
        ASSERT_TRUE(shape.setAdjustValues(c.text).ok()) << c.text;
        EXPECT_EQ(shape.getAdjustValues(), c.values) << c.text;
    }
    VMetaDataShape shape;
    ASSERT_TRUE(shape.setAdjustValues("7").ok());
    ASSERT_TRUE(shape.setAdjustValues("").ok());
    EXPECT_EQ(shape.getAdjustValues(), V{7});
    // The 1 before the bad value is not kept: the list changes only when the whole text can be
    // read.
    EXPECT_FALSE(shape.setAdjustValues("1,x").ok());
    EXPECT_EQ(shape.getAdjustValues(), V{7});
}

TEST(VMetaDataShapeCommon, PathAndClosed) {
    VMetaDataShape shape;
    // The command e ends the path without closing it; x is what sets closed. In the next path each
    // x counts, giving a move, a line and two closes.
    ASSERT_TRUE(shape.setPath("m0,0l10,10e").ok());
    EXPECT_FALSE(shape.closed);
    ASSERT_TRUE(shape.setPath("m0,0l10,10xx").ok());  // a second call replaces the list
    EXPECT_TRUE(shape.closed);
    EXPECT_EQ(shape.commands->items.size(), 4u);
    ASSERT_TRUE(shape.setPath("m0,0").ok());
    EXPECT_TRUE(shape.closed);  // never cleared
    ASSERT_TRUE(shape.setPath("").ok());
    EXPECT_EQ(shape.commands, nullptr);
}

TEST(VMetaDataShapeCommon, ElementInit) {
    VElementTextBox box;
    box.style.vTextAnchor = "middle";
    // init() clears the style of a text box but leaves the weight of a stroke alone.
    box.init();
    EXPECT_EQ(box.style.vTextAnchor, "");
    VElementStroke stroke;
    stroke.weight = 3;
    stroke.init();
    EXPECT_EQ(stroke.weight, 3);
}

TEST(VMetaDataShapeCommon, PredefinedElementList) {
    VMetaDataPredefinedShape empty;
    // The list belongs to the predefined object, so without one there is nowhere to put it and the
    // result is null. Otherwise the returned pointer is borrowed from that object.
    EXPECT_EQ(empty.createElementList(), nullptr);
    VMetaDataPredefinedShape rect;
    rect.predefined = std::make_unique<VPredefinedRect>();
    ElementInfoList* list = rect.createElementList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(rect.predefined->elements.get(), list);
}

TEST(VMetaDataShapeCommon, FormulasEvaluate) {
    VElementFormulas formulas;
    FormulaList* list = formulas.createFormulaList();
    for (const char* e : {"val #0", "s @1 #0", "sum @0 0 10", "prod @2 2 1"}) {
        list->push_back(std::make_unique<VString>(e));
    }
    ASSERT_TRUE(formulas.evaluate({100}, VAttributeCore(), VAttributeShape()).ok());
    // Formulas run in list order and can use the results before them: @0 is 100, s gives 0, 100 +
    // 0 - 10 = 90, and 90 * 2 / 1 = 180.
    EXPECT_EQ(formulas.getValues(), (V{100, 0, 90, 180}));

    // A formula that does not read keeps the results of the earlier evaluation.
    list->push_back(std::make_unique<VString>("val hasfill"));
    EXPECT_FALSE(formulas.evaluate({1}, VAttributeCore(), VAttributeShape()).ok());
    EXPECT_EQ(formulas.getValues(), (V{100, 0, 90, 180}));

    // References to later formulas or missing adjust values read 0.
    VElementFormulas ahead;
    ahead.createFormulaList()->push_back(std::make_unique<VString>("sum @1 #5 0"));
    ASSERT_TRUE(ahead.evaluate({1, 2}, VAttributeCore(), VAttributeShape()).ok());
    EXPECT_EQ(ahead.getValues(), V{0});
}

}  // namespace
