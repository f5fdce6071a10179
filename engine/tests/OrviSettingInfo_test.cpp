/*
 * Pins down the default values of the settings records and the way they are copied. The text and
 * pen records hold their strings by pointer, so the copy tests compare both the pointers and the
 * contents: a copy needs Strings of its own that survive a change to, or the end of, the source.
 * The last test assigns records to themselves, where replacing the strings carelessly would lose
 * them.
 */
#include "orvi/OrviSettingInfo.h"

#include <gtest/gtest.h>

#include <memory>

#include "kavel_test/Text.h"
#include "orvi/String.h"

namespace {

using namespace Orvi;
using kavel_test::Utf8;

TEST(OrviSettingInfo, Defaults) {
    const OrviSettingTextInfo text;
    // The colour is a signed int, in which opaque black is negative, so it is compared as
    // unsigned.
    EXPECT_EQ(static_cast<uint32_t>(text.color), 0xFF000000u);
    EXPECT_EQ(text.backgroundColor, 0);
    EXPECT_EQ(text.style, 0);
    EXPECT_FLOAT_EQ(text.size, 10);
    ASSERT_NE(text.font, nullptr);
    EXPECT_EQ(Utf8(text.font), "Roboto-Regular");
    EXPECT_EQ(text.direction, 0);
    EXPECT_EQ(text.align, 0);
    EXPECT_EQ(text.lineSpacingType, 1);
    EXPECT_FLOAT_EQ(text.lineSpacing, 1.3f);
    EXPECT_EQ(text.indent, 0);

    const OrviSettingPenInfo pen;
    ASSERT_NE(pen.name, nullptr);
    EXPECT_EQ(Utf8(pen.name), "InkPen");
    EXPECT_FLOAT_EQ(pen.size, 10);
    EXPECT_EQ(pen.color, 0);  // alpha 0, unlike the text's opaque black
    EXPECT_TRUE(pen.isCurvable);
    ASSERT_NE(pen.advancedSetting, nullptr);
    EXPECT_TRUE(pen.advancedSetting->IsEmpty());

    const OrviSettingEraserInfo eraser;
    EXPECT_EQ(eraser.type, OrviSettingEraserInfo::ERASER_TYPE_PEN);
    EXPECT_FLOAT_EQ(eraser.size, 10);
    const OrviSettingRemoverInfo remover;
    EXPECT_EQ(remover.type, OrviSettingRemoverInfo::CUTTER_TYPE_REMOVE);
    // The number is checked as well as the name, so renumbering the constants fails here even if
    // the default follows them.
    EXPECT_EQ(remover.type, 1);
    EXPECT_FLOAT_EQ(remover.size, 0);
    const OrviSettingSelectionInfo selection;
    EXPECT_EQ(selection.type, OrviSettingSelectionInfo::TYPE_LASSO);

    EXPECT_EQ(OrviSettingEraserInfo::ERASER_TYPE_PEN, 0);
    EXPECT_EQ(OrviSettingEraserInfo::ERASER_TYPE_TEXT, 1);
    EXPECT_EQ(OrviSettingRemoverInfo::CUTTER_TYPE_CUT, 0);
    EXPECT_EQ(OrviSettingSelectionInfo::TYPE_RECTANGLE, 1);
}

TEST(OrviSettingInfo, CopiesAreDeep) {
    // On the heap, so that the source can be destroyed halfway through while the copy lives on.
    auto source = std::make_unique<OrviSettingPenInfo>();
    source->name->Set("Pencil");
    source->advancedSetting->Set("grain=3");
    source->size = 4.5f;
    source->color = 0x7F00FF00;
    source->isCurvable = false;
    OrviSettingPenInfo copy(*source);
    // Different pointers show that the copy has its own Strings; changing the source's name next
    // shows that the contents are separate too.
    EXPECT_NE(copy.name, source->name);
    EXPECT_NE(copy.advancedSetting, source->advancedSetting);
    source->name->Set("Marker");
    EXPECT_EQ(Utf8(copy.name), "Pencil");
    source.reset();  // the copy outlives its source
    EXPECT_EQ(Utf8(copy.advancedSetting), "grain=3");
    EXPECT_FLOAT_EQ(copy.size, 4.5f);
    EXPECT_EQ(copy.color, 0x7F00FF00);
    EXPECT_FALSE(copy.isCurvable);

    // An empty advanced setting copies as another empty, non-null String.
    const OrviSettingPenInfo plain;
    const OrviSettingPenInfo plainCopy(plain);
    ASSERT_NE(plainCopy.advancedSetting, nullptr);
    EXPECT_NE(plainCopy.advancedSetting, plain.advancedSetting);
    EXPECT_TRUE(plainCopy.advancedSetting->IsEmpty());

    OrviSettingTextInfo text;
    text.font->Set("DejaVu Sans");
    text.style = OrviSettingTextInfo::STYLE_BOLD | OrviSettingTextInfo::STYLE_UNDERLINE;
    text.lineSpacing = 2;
    OrviSettingTextInfo assigned;
    // This goes through the assignment operator, on a record that already has a font String, and
    // not through the copy constructor as above.
    assigned = text;
    EXPECT_NE(assigned.font, text.font);
    text.font->Set("Other");
    EXPECT_EQ(Utf8(assigned.font), "DejaVu Sans");
    // The bold and underline flags combine to 5.
    EXPECT_EQ(assigned.style, 5);
    EXPECT_FLOAT_EQ(assigned.lineSpacing, 2);

    OrviSettingEraserInfo eraser;
    eraser.type = OrviSettingEraserInfo::ERASER_TYPE_TEXT;
    eraser.size = 3;
    OrviSettingEraserInfo eraserCopy(eraser);
    EXPECT_EQ(eraserCopy.type, 1);
    EXPECT_FLOAT_EQ(eraserCopy.size, 3);
}

TEST(OrviSettingInfo, SelfAssignmentKeepsTheStrings) {
    OrviSettingPenInfo pen;
    pen.name->Set("Brush");
    String* name = pen.name;
    // Assigning through a reference to the same object makes source and target one. An operator
    // that deleted its strings before copying them would then read freed memory; the unchanged
    // pointer shows that the String was left in place.
    OrviSettingPenInfo& same = pen;
    pen = same;
    EXPECT_EQ(pen.name, name);
    EXPECT_EQ(Utf8(pen.name), "Brush");
    OrviSettingTextInfo text;
    String* font = text.font;
    OrviSettingTextInfo& sameText = text;
    text = sameText;
    EXPECT_EQ(text.font, font);
    EXPECT_EQ(Utf8(text.font), "Roboto-Regular");
}

}  // namespace
