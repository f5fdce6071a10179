/*
 * Checks the panel that edits a type 8 container: borders, crop, size, retakes and effects on the
 * picture inside it. A test fills the page through AddFormula, then gets its panel in one of two
 * ways: from the generator with PanelFor, or as a Formula on the stack, which needs
 * SetControlObject before use and whose changes field tells how often edits redrew. Results are
 * read back from the fixture's image_, from the panel's getters and from the extra texts stored on
 * the objects.
 */
#include "ObjectPanelContainerFormula/ObjectPanelContainerFormula.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>

#include "FramePanelTestRig.h"
#include "ImageEffectFilter/ImageEffectFilter.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"

namespace {

using namespace frame_test;
using ControlCore::ObjectPanelContainerFormula;
using Formula = Counting<ObjectPanelContainerFormula>;

class FormulaPanelTest : public FramePanelTest {
protected:
    // A formula of a text-less stroke-like child and a picture, or of the first only.
    Orvi::ObjectContainer* AddFormula(bool withPicture, int width = 60, int height = 40) {
        // The picture's rect is 60 x 40 at (100, 120) in every case; width and height only size
        // the bitmap inside it. The checks here are EXPECT, since ASSERT cannot be used in a
        // function that returns a value.
        Orvi::ObjectBase* first = Orvi::PageDoc::CreateObject(Kind::TYPE_TEXT_BOX);
        first->SetRect(Orvi::RectF{100, 100, 160, 120}, true);
        if (!withPicture) return Container(8, {first});
        picture_ = Gradient(width, height);
        image_ = Image(picture_.get(), Orvi::RectF{100, 120, 160, 160});
        EXPECT_TRUE(image_->SetHintText(kavel_test::Str("Tap to retake").get()));
        EXPECT_TRUE(image_->SetHintTextEnabled(true));
        return Container(8, {first, image_});
    }
    // Works out expected pixels by running the filter directly, apart from the panel. A refused
    // effect gives empty Pixels.
    Pixels Filtered(const Pixels& source, int type, int level) {
        BitmapPtr in(Orvi::BitmapFactory::CreateBitmap(source.pixels.data(), source.width,
                                                       source.height, source.width * 4,
                                                       Orvi::Bitmap::FORMAT_ARGB32, true));
        BitmapPtr out(ImageEffectFilter(in.get(), type, level));
        return out ? PictureOf(out.get()) : Pixels{};
    }
    BitmapPtr picture_;
    // Points to the child inside the container made by AddFormula; null while no picture was asked
    // for.
    Orvi::ObjectImage* image_ = nullptr;
};

// Goes through the generator, so the container's type number has to lead to this panel class.
TEST_F(FormulaPanelTest, TheGeneratorMakesItForTypeEightWithFrameAndHandles) {
    Orvi::ObjectContainer* formula = AddFormula(true);
    auto* panel = PanelFor<ObjectPanelContainerFormula>(formula);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetStyle(), 0);
    EXPECT_EQ(panel->getContainerObject(), formula);
    EXPECT_EQ(panel->getPicture(), image_);
}

TEST_F(FormulaPanelTest, WithoutAPictureItAnswersDefaultsAndOnlyRedraws) {
    Orvi::ObjectContainer* formula = AddFormula(false);
    Formula panel(Page(), &note_);
    panel.SetControlObject(formula);
    ASSERT_EQ(panel.getPicture(), nullptr);
    EXPECT_EQ(panel.getImageBorder(), -1);
    EXPECT_EQ(panel.getBorderType(), 0);
    EXPECT_EQ(panel.getBorderColor(), 0);
    EXPECT_EQ(panel.getBorderWidth(), 0);
    const Orvi::RectF crop = panel.getCropRect();
    EXPECT_EQ(crop.left, 0);
    EXPECT_EQ(crop.top, 0);
    EXPECT_EQ(crop.right, 0);
    EXPECT_EQ(crop.bottom, 0);
    EXPECT_EQ(panel.getObjectBitmap(), nullptr);
    EXPECT_EQ(panel.getSketchEffect(nullptr, 8, 2), nullptr);
    // These do nothing at all.
    const Orvi::RectF before = formula->GetRect();
    panel.setRect(200, 200);
    panel.setCropRect(1, 2, 3, 4);
    panel.setSketchEffect(8, 2);
    BitmapPtr other = Gradient(10, 10);
    panel.changeImage(other.get(), 0);
    EXPECT_EQ(panel.changes, 0);
    EXPECT_EQ(formula->GetRect().right - formula->GetRect().left, before.right - before.left);
    EXPECT_EQ(ExtraText(formula, "isRetake"), "");
    // These only redraw.
    panel.setBorderWidth(20, 1);
    panel.setBorderColor(-1);
    panel.setImageBorder(nullptr, Orvi::Rect{1, 1, 1, 1}, 3, 1, 1, 1, 1);
    panel.setBorderNone();
    // One redraw for each of the four setters above; the calls before them left the count at 0.
    EXPECT_EQ(panel.changes, 4);
}

TEST_F(FormulaPanelTest, ABorderWidthScalingToZeroSwitchesTheBorderOff) {
    Orvi::ObjectContainer* formula = AddFormula(true);
    Formula panel(Page(), &note_);
    panel.SetControlObject(formula);
    // The width comes in tenths and is multiplied by the ratio: 30 / 10 * 2 = 6. A line border
    // also sets the picture border index to -1.
    panel.setBorderWidth(30, 2);
    EXPECT_EQ(panel.getBorderType(), 1);
    EXPECT_FLOAT_EQ(panel.getBorderWidth(), 6);
    EXPECT_EQ(ExtraText(image_, "imageBorder"), "-1");
    panel.setBorderWidth(30, 0);  // scales to 0
    EXPECT_EQ(panel.getBorderType(), 0);
    panel.setBorderWidth(0, 2);
    EXPECT_EQ(panel.getBorderType(), 0);
}

TEST_F(FormulaPanelTest, EffectZeroRightAfterCreationKeepsThePicture) {
    Orvi::ObjectContainer* formula = AddFormula(true);
    const Pixels original = Current(image_);
    auto* panel = PanelFor<ObjectPanelContainerFormula>(formula);
    ASSERT_NE(panel, nullptr);
    // Neither getObjectBitmap nor another effect has run yet, so the panel must cope with effect 0
    // without any earlier call having prepared its unfiltered copy.
    panel->setSketchEffect(0, 0);
    EXPECT_TRUE(Same(Current(image_), original));
}

TEST_F(FormulaPanelTest, EachEffectStartsFromTheUnfilteredPicture) {
    Orvi::ObjectContainer* formula = AddFormula(true);
    const Pixels original = Current(image_);
    auto* panel = PanelFor<ObjectPanelContainerFormula>(formula);
    ASSERT_NE(panel, nullptr);
    // Effect 2 gives the same pixels on each run, so it can serve as an expected value; the ASSERT
    // makes sure that it changes the picture at all.
    const Pixels second = Filtered(original, 2, 2);
    ASSERT_FALSE(Same(second, original));

    // The pencil sketch draws random strokes: it is told by what it is not.
    panel->setSketchEffect(8, 2);
    const Pixels sketched = Current(image_);
    EXPECT_FALSE(Same(sketched, original));
    // If filtering the sketch gave the same pixels as filtering the original, the check after the
    // next call could not tell a fresh start from stacked effects.
    ASSERT_FALSE(Same(Filtered(sketched, 2, 2), second));
    panel->setSketchEffect(2, 2);
    EXPECT_TRUE(Same(Current(image_), second));
    // The preview filters the unfiltered copy too, not the picture as it is now.
    BitmapPtr preview(panel->getSketchEffect(nullptr, 5, 2));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(Same(PictureOf(preview.get()), Filtered(original, 5, 2)));
    // The picture shown now is second, so a preview built on it would match this one instead.
    EXPECT_FALSE(Same(PictureOf(preview.get()), Filtered(second, 5, 2)));
    panel->setSketchEffect(0, 0);
    EXPECT_TRUE(Same(Current(image_), original));
    // An effect the filter refuses leaves the picture.
    panel->setSketchEffect(99, 2);
    EXPECT_TRUE(Same(Current(image_), original));
}

TEST_F(FormulaPanelTest, CropValuesAreTruncatedAndBadOnesRefused) {
    Orvi::ObjectContainer* formula = AddFormula(true, 200, 100);
    Formula panel(Page(), &note_);
    panel.SetControlObject(formula);
    // Each edge drops its fraction: 1.9 becomes 1 and 100.7 becomes 100, where rounding would give
    // 2 and 101. The 200 x 100 bitmap has room for the whole rect.
    panel.setCropRect(1.9f, 2.9f, 100.7f, 50.2f);
    Orvi::RectF crop = panel.getCropRect();
    EXPECT_EQ(crop.left, 1);
    EXPECT_EQ(crop.top, 2);
    EXPECT_EQ(crop.right, 100);
    EXPECT_EQ(crop.bottom, 50);
    EXPECT_EQ(panel.changes, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // None of these fits an int: NaN, infinity, and 3.0e9 on either side of zero, beyond the limit
    // of 2147483647. One bad edge is enough to refuse the whole call, so the earlier crop stays
    // and nothing redraws.
    for (const Orvi::RectF bad : {Orvi::RectF{nan, 0, 10, 10}, Orvi::RectF{0, inf, 10, 10},
                                  Orvi::RectF{0, 0, 3.0e9f, 10}, Orvi::RectF{0, 0, 10, -3.0e9f}}) {
        panel.setCropRect(bad.left, bad.top, bad.right, bad.bottom);
        crop = panel.getCropRect();
        EXPECT_EQ(crop.left, 1);
        EXPECT_EQ(crop.right, 100);
        EXPECT_EQ(crop.bottom, 50);
    }
    EXPECT_EQ(panel.changes, 1);
}

TEST_F(FormulaPanelTest, APictureBorderIndexReadsUntilALineBorder) {
    Orvi::ObjectContainer* formula = AddFormula(true);
    Formula panel(Page(), &note_);
    panel.SetControlObject(formula);
    BitmapPtr border = Filled(9, 9, 0xFF202020u);
    panel.setImageBorder(border.get(), Orvi::Rect{3, 3, 3, 3}, 3, 2, 2, 2, 2);
    EXPECT_EQ(panel.getBorderType(), 4);
    EXPECT_EQ(panel.getImageBorder(), 3);
    // Setting a colour turns the picture border (type 4) into a line border (type 1), and the
    // index reads -1 from then on.
    panel.setBorderColor(static_cast<int>(0xFFFF0000u));
    EXPECT_EQ(panel.getBorderType(), 1);
    EXPECT_EQ(panel.getBorderColor(), static_cast<int>(0xFFFF0000u));
    EXPECT_EQ(panel.getImageBorder(), -1);
    panel.setImageBorder(border.get(), Orvi::Rect{3, 3, 3, 3}, 7, 2, 2, 2, 2);
    panel.setBorderNone();
    EXPECT_EQ(panel.getBorderType(), 0);
    EXPECT_EQ(panel.getBorderWidth(), 0);
    // Switching the border off leaves the stored index as it was, so this text alone does not tell
    // whether a picture border is shown; the border type does.
    EXPECT_EQ(ExtraText(image_, "imageBorder"), "7");
}

TEST_F(FormulaPanelTest, ARetakeReplacesThePictureMarksTheFormulaAndDropsTheHint) {
    Orvi::ObjectContainer* formula = AddFormula(true);
    auto* panel = PanelFor<ObjectPanelContainerFormula>(formula);
    ASSERT_NE(panel, nullptr);
    const Orvi::Bitmap* shown = panel->getObjectBitmap();
    ASSERT_NE(shown, nullptr);
    // Made at the size of the panel's own copy, so that the stored picture can be compared with it
    // directly. The ASSERT below confirms that it differs from the current one.
    BitmapPtr replacement = Gradient(shown->GetWidth(), shown->GetHeight(), 120);
    const Pixels wanted = PictureOf(replacement.get());
    ASSERT_FALSE(Same(wanted, Current(image_)));
    panel->changeImage(replacement.get(), 0);
    EXPECT_TRUE(Same(Current(image_), wanted));
    EXPECT_EQ(ExtraText(formula, "isRetake"), "true");
    EXPECT_FALSE(image_->IsHintTextEnabled());
    ASSERT_TRUE(Page()->IsUndoable());
}

TEST_F(FormulaPanelTest, ThePictureIsResizedAboutItsCentre) {
    Orvi::ObjectContainer* formula = AddFormula(true);
    Formula panel(Page(), &note_);
    panel.SetControlObject(formula);
    // The centre (130, 140) stays put: width 80 gives 130 - 40 = 90 to 170, height 60 gives 140 -
    // 30 = 110 to 170.
    panel.setRect(80, 60);  // from 60 x 40 at (100, 120)
    const Orvi::RectF r = image_->GetRect();
    EXPECT_FLOAT_EQ(r.left, 90);
    EXPECT_FLOAT_EQ(r.right, 170);
    EXPECT_FLOAT_EQ(r.top, 110);
    EXPECT_FLOAT_EQ(r.bottom, 170);
    EXPECT_EQ(panel.changes, 1);
    // A NaN or zero width is refused without a redraw, so the count stays at 1.
    panel.setRect(std::numeric_limits<float>::quiet_NaN(), 10);
    panel.setRect(0, 10);
    EXPECT_EQ(panel.changes, 1);
}

TEST_F(FormulaPanelTest, ItsSourceCopyIsPublishedForThePreviewWorkerWhileItLives) {
    Orvi::ObjectContainer* formula = AddFormula(true);
    auto* panel = PanelFor<ObjectPanelContainerFormula>(formula);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panels_->getSketchPreviewSource(), nullptr);
    // Asking for the copy is what publishes it: the source was null just before. The addresses are
    // compared, so the worker gets this very bitmap and not a duplicate.
    const Orvi::Bitmap* copy = panel->getObjectBitmap();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(panels_->getSketchPreviewSource().get(), copy);
    // Releasing the panel has to withdraw the copy as well, or the source would go on offering the
    // bitmap of a panel that is gone.
    generator_->releaseObjectPanel();
    EXPECT_EQ(panels_->getSketchPreviewSource(), nullptr);
}

}  // namespace
