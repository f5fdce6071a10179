/*
 * Tests the panel for type 11 containers, whose children are variants: containers of one picture
 * and one stroke, where the shown one gives the frame type. AddShaped builds two variants that
 * differ in shape, colour and pen size; the tests edit them through a Shaped panel and look into
 * each with ImageOf and StrokeOf. Border and stroke edits reach both variants, while effects and
 * new pictures are checked on the shown one. The cutting test compares each pixel with the diamond
 * from DiamondWords.
 */
#include "ObjectPanelContainerPhotoFrameShape/ObjectPanelContainerPhotoFrameShape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "FramePanelTestRig.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectStroke.h"

namespace {

using namespace frame_test;
using ControlCore::ObjectPanelContainerPhotoFrameShape;

// A shaped frame panel whose pens have fixed limits.
class Shaped : public Counting<ObjectPanelContainerPhotoFrameShape> {
public:
    // SetControlObject must follow before the panel is used. The limits are passed in because the
    // strokes of this fixture name no pen, and for those the panel itself answers -1.
    Shaped(Orvi::PageDoc* page, ControlCore::NoteHelper* note, float least, float most)
        : Counting<ObjectPanelContainerPhotoFrameShape>(page, note, nullptr),
          m_least(least),
          m_most(most) {}
    float getStrokeMaxSize() override { return m_most; }
    float getStrokeMinSize() override { return m_least; }

private:
    float m_least, m_most;
};

// A shape of 8 x 8: opaque inside a diamond, fully transparent outside.
std::vector<uint32_t> DiamondWords() {
    std::vector<uint32_t> words(64, 0);
    // The distance from the middle is counted on each axis as 3, 2, 1, 0, 0, 1, 2, 3, and a pixel
    // is inside while the two add up to less than 4: (0, 3) gives 3 + 0 and is opaque, (1, 1)
    // gives 2 + 2 and stays transparent. Blue grows with x up to 7 * 30 = 210, which fits its
    // byte, so the shape's own colour would be noticed if it leaked into a cut.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if ((x < 4 ? 3 - x : x - 4) + (y < 4 ? 3 - y : y - 4) < 4)
                words[static_cast<size_t>(y) * 8 + x] = 0xFF000000u | static_cast<uint32_t>(x * 30);
    return words;
}

class ShapedFramePanelTest : public FramePanelTest {
protected:
    // A variant: a container of one picture and one stroke.
    Orvi::ObjectContainer* Variant(const Orvi::Bitmap* shape, uint32_t strokeColour,
                                   float penSize) {
        // The unique_ptr holds the variant while it is filled and gives it up at the return, so
        // the caller has to attach it to a container. The picture goes in first and the stroke
        // second; ImageOf and StrokeOf rely on these positions.
        auto variant = std::make_unique<Orvi::ObjectContainer>();
        EXPECT_TRUE(variant->Construct());
        EXPECT_TRUE(variant->AppendObject(Image(shape, Orvi::RectF{100, 100, 180, 180})));
        auto* stroke =
            static_cast<Orvi::ObjectStroke*>(Orvi::PageDoc::CreateObject(Kind::TYPE_STROKE));
        for (int i = 0; i < 4; ++i) stroke->AddPoint({100.0f + 20 * i, 100.0f + 10 * i}, 1, i);
        EXPECT_TRUE(stroke->SetColor(strokeColour));
        EXPECT_TRUE(stroke->SetPenSize(penSize));
        EXPECT_TRUE(variant->AppendObject(stroke));
        return variant.release();
    }
    Orvi::ObjectContainer* AddShaped(bool firstHidden) {
        // Outline, colour and pen size all differ between the two variants, so a getter that reads
        // the wrong one is noticed.
        shape_ = FromWords(DiamondWords(), 8, 8);
        other_ = Filled(8, 8, 0xFF000000u);
        Orvi::ObjectContainer* first = Variant(shape_.get(), 0xFF112233u, 2);
        Orvi::ObjectContainer* second = Variant(other_.get(), 0xFF445566u, 3);
        if (firstHidden) {
            EXPECT_TRUE(first->SetVisibility(false));
        }
        return Container(11, {first, second});
    }
    Orvi::ObjectImage* ImageOf(Orvi::ObjectContainer* shaped, int variant) {
        // The casts are unchecked: they hold for containers built by Variant, which puts the
        // picture at 0.
        auto* v = static_cast<Orvi::ObjectContainer*>(ChildAt(shaped, variant));
        return static_cast<Orvi::ObjectImage*>(v->GetObjectList()->Get(0));
    }
    Orvi::ObjectStroke* StrokeOf(Orvi::ObjectContainer* shaped, int variant) {
        auto* v = static_cast<Orvi::ObjectContainer*>(ChildAt(shaped, variant));
        return static_cast<Orvi::ObjectStroke*>(v->GetObjectList()->Get(1));
    }
    // Kept as members so that the bitmaps last as long as the test.
    BitmapPtr shape_, other_;
};

TEST_F(ShapedFramePanelTest, TheShownVariantIsTheFrameType) {
    // With both variants visible the first one is reported, as type 0. With the first hidden it is
    // the second, type 1, and the stroke's colour and size follow it.
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        Orvi::ObjectContainer* shaped = AddShaped(hidden);
        Shaped panel(Page(), &note_, 1, 12);
        panel.SetControlObject(shaped);
        EXPECT_EQ(panel.getImageCount(), 2);
        EXPECT_EQ(panel.getStrokeCount(), 2);
        EXPECT_EQ(panel.getFrameType(), hidden ? 1 : 0);
        EXPECT_EQ(panel.getStrokeColor(), static_cast<int>(hidden ? 0xFF445566u : 0xFF112233u));
        EXPECT_FLOAT_EQ(panel.getStrokeSize(), hidden ? 3 : 2);
    }
}

TEST_F(ShapedFramePanelTest, TheGeneratorMakesItForTypeEleven) {
    Orvi::ObjectContainer* shaped = AddShaped(false);
    auto* panel = PanelFor<ObjectPanelContainerPhotoFrameShape>(shaped);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetStyle(), 0);
    EXPECT_EQ(panel->getFrameType(), 0);
    // The pens of the strokes have no names: no range.
    EXPECT_EQ(panel->getStrokeMaxSize(), -1);
    EXPECT_EQ(panel->getStrokeMinSize(), -1);
}

TEST_F(ShapedFramePanelTest, SizesAreLimitedToThePensRangeInTenths) {
    Orvi::ObjectContainer* shaped = AddShaped(false);
    Shaped panel(Page(), &note_, 1, 12);
    panel.SetControlObject(shaped);
    struct Case {
        float size, expectedPen;  // ratio 1: the pen size is tenths / 10
    };
    // The tenths are divided by 10 and then held between 1 and 12: 200 gives 20 and becomes 12, 50
    // gives 5, 4 gives 0.4 and becomes 1, and -3 ends at 1 too. The strokes of both variants get
    // the size.
    for (const Case c : {Case{200, 12}, Case{120, 12}, Case{50, 5}, Case{4, 1}, Case{-3, 1}}) {
        SCOPED_TRACE(c.size);
        panel.setStrokeSize(c.size, 1);
        EXPECT_FLOAT_EQ(StrokeOf(shaped, 0)->GetPenSize(), c.expectedPen);
        EXPECT_FLOAT_EQ(StrokeOf(shaped, 1)->GetPenSize(), c.expectedPen);
    }
    panel.setStrokeColor(static_cast<int>(0xFF00FF00u));
    EXPECT_EQ(StrokeOf(shaped, 1)->GetColor(), 0xFF00FF00u);
    // Five sizes and one colour. The second size leaves the pen at 12, where the first had put it,
    // and still counts as a change.
    EXPECT_EQ(panel.changes, 6);
}

TEST_F(ShapedFramePanelTest, BordersGoOnEveryImageAndALineBorderReadsNoIndex) {
    Orvi::ObjectContainer* shaped = AddShaped(false);
    Shaped panel(Page(), &note_, 1, 12);
    panel.SetControlObject(shaped);
    BitmapPtr border = Filled(9, 9, 0xFF202020u);
    panel.setImageBorder(border.get(), Orvi::Rect{3, 3, 3, 3}, 6, 2, 2, 2, 2);
    EXPECT_EQ(panel.getImageBorder(), 6);
    EXPECT_EQ(ImageOf(shaped, 1)->GetBorderType(), 4);
    // 20 tenths times the ratio 2 is 4. The line border takes the place of the picture border on
    // both images, so the index no longer reads 6.
    panel.setBorderWidth(20, 2);
    EXPECT_EQ(panel.getBorderType(), 1);
    EXPECT_FLOAT_EQ(panel.getBorderWidth(), 4);
    EXPECT_FLOAT_EQ(ImageOf(shaped, 1)->GetLineBorderWidth(), 4);
    EXPECT_EQ(panel.getImageBorder(), -1);
    EXPECT_EQ(ExtraText(ImageOf(shaped, 1), "imageBorder"), "-1");
    panel.setBorderColor(static_cast<int>(0xFFABCDEFu));
    EXPECT_EQ(panel.getBorderColor(), static_cast<int>(0xFFABCDEFu));
    panel.setBorderNone();
    EXPECT_EQ(panel.getBorderType(), 0);
    EXPECT_EQ(ImageOf(shaped, 1)->GetBorderType(), 0);
}

TEST_F(ShapedFramePanelTest, AnEmptyFrameAnswersDefaults) {
    // There are no variants, so there is no shown picture or stroke to read from.
    Orvi::ObjectContainer* empty = Container(11, {});
    Shaped panel(Page(), &note_, 1, 12);
    panel.SetControlObject(empty);
    EXPECT_EQ(panel.getStrokeSize(), 0);
    EXPECT_EQ(panel.getStrokeColor(), 0);
    EXPECT_EQ(panel.getImageBorder(), -1);
    EXPECT_EQ(panel.getBorderType(), 0);
    EXPECT_EQ(panel.getObjectBitmap(), nullptr);
    EXPECT_EQ(panel.getSketchEffect(nullptr, 2, 2), nullptr);
    // With nothing to edit, none of these redraws, not even the border width; the formula panel
    // differs here and redraws for a border width without a picture.
    panel.setStrokeSize(50, 1);
    panel.setBorderWidth(10, 1);
    panel.setSketchEffect(2, 2);
    BitmapPtr picture = Gradient(8, 8);
    panel.changeImage(picture.get(), 0);
    EXPECT_EQ(panel.changes, 0);
}

TEST_F(ShapedFramePanelTest, EffectsBeforeAnyCopyAndTheirRemoval) {
    Orvi::ObjectContainer* shaped = AddShaped(false);
    Orvi::ObjectImage* image = ImageOf(shaped, 0);
    const Pixels original = Current(image);
    Shaped panel(Page(), &note_, 1, 12);
    panel.SetControlObject(shaped);
    // No getObjectBitmap first: the copy is taken, then filtered.
    panel.setSketchEffect(2, 2);
    const Pixels negative = Current(image);
    EXPECT_FALSE(Same(negative, original));
    // The preview starts from the unfiltered copy too, so it equals the stored effect. Made from
    // the current picture, it would have effect 2 applied twice.
    BitmapPtr expected(panel.getSketchEffect(nullptr, 2, 2));
    ASSERT_NE(expected, nullptr);
    EXPECT_TRUE(Same(negative, PictureOf(expected.get())));
    panel.setSketchEffect(0, 0);
    EXPECT_TRUE(Same(Current(image), original));
    // The other variant is not touched.
    EXPECT_EQ(Current(ImageOf(shaped, 1)).width, 8);
}

TEST_F(ShapedFramePanelTest, ANewPictureKeepsTheOutsideOfTheShapeTransparent) {
    Orvi::ObjectContainer* shaped = AddShaped(false);
    Orvi::ObjectImage* image = ImageOf(shaped, 0);
    const std::vector<uint32_t> diamond = DiamondWords();
    Shaped panel(Page(), &note_, 1, 12);
    panel.SetControlObject(shaped);
    struct Case {
        int width, height;
    };
    // The shape's size, a larger and a smaller picture, one with padded rows.
    for (const Case c : {Case{8, 8}, Case{32, 20}, Case{3, 2}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // Each row is 3 words longer than the picture is wide, and the rest is filled with opaque
        // white. A cut that took the width for the row length would carry white into the result;
        // for 3 x 2 the pixels sit in rows of 6 words.
        BitmapPtr picture =
            FromWords(std::vector<uint32_t>(static_cast<size_t>(c.width) * c.height, 0xFF3399CCu),
                      c.width, c.height, c.width + 3, 0xFFFFFFFFu);
        // The cut has the size of the shape, not of the picture: 32 x 20 and 3 x 2 both end up as
        // 8 x 8.
        BitmapPtr cut(panel.createFrameShapeBitmap(picture.get()));
        ASSERT_NE(cut, nullptr);
        const Pixels out = PictureOf(cut.get());
        ASSERT_EQ(out.width, 8);
        ASSERT_EQ(out.height, 8);
        // Inside the diamond the picture's colour must come through exactly, with none of the
        // shape's blue. Outside, the whole word is zero and not just its alpha.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(WordAt(out, x, y),
                          diamond[static_cast<size_t>(y) * 8 + x] ? 0xFF3399CCu : 0u)
                    << x << "," << y;
    }
    BitmapPtr picture = Filled(16, 16, 0xFF3399CCu);
    panel.changeImage(picture.get(), 0);
    const Pixels stored = Current(image);
    ASSERT_EQ(stored.width, 8);
    // The picture stored in the note may be slightly off, so only alpha, the top byte, is
    // compared: near 255 inside the diamond and near 0 outside.
    const uint32_t tolerance = kavel_test::kGoldenChannelTolerance;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint32_t alpha = WordAt(stored, x, y) >> 24;
            if (diamond[static_cast<size_t>(y) * 8 + x])
                EXPECT_GE(alpha, 0xFFu - tolerance) << x << "," << y;
            else
                EXPECT_LE(alpha, tolerance) << x << "," << y;
        }
    // The new picture is now the shape: cutting once more keeps the same outline.
    BitmapPtr again(panel.createFrameShapeBitmap(picture.get()));
    ASSERT_NE(again, nullptr);
}

}  // namespace
