/*
 * Exercises the panels that edit picture objects on a note page: which panel an object type gets,
 * then effects, replacement, borders, cropping, resizing and touch. A test usually adds an object,
 * has the generator build its panel through PanelFor, calls the panel, and reads the outcome back
 * from the object itself, so a change that stayed inside the panel would not pass. A few tests
 * construct panels directly on the page and note instead, to leave out the generator or to have no
 * object at all. Pictures are compared within golden limits rather than bit for bit, which is why
 * the inputs are smooth gradients.
 */
#include "ObjectPanelImage/ObjectPanelImage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "ImageEffectFilter/ImageEffectFilter.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelImageOorVideo/ObjectPanelImageOorVideo.h"
#include "ObjectPanelImageOorVideoFrame/ObjectPanelImageOorVideoFrame.h"
#include "ObjectPanelImageRating/ObjectPanelImageRating.h"
#include "ObjectPanelImageYoutube/ObjectPanelImageYoutube.h"
#include "PanelTestRig.h"
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/Golden.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/MotionEvent.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using namespace panel_test;
using ControlCore::ObjectPanelImage;
using Pixels = kavel_test::Picture;
using kavel_test::Str;
using ObjectPanelTable::PanelClass;
using Kind = Orvi::ObjectBase::Type;

// Lets unique_ptr hand bitmaps back to the factory that made them instead of calling delete. Only
// bitmaps the test owns belong in a BitmapPtr: those it creates, and the results of
// ImageEffectFilter and getSketchEffect. The pointers from getObjectBitmap and GetImage are never
// wrapped.
struct BitmapDeleter {
    void operator()(const Orvi::Bitmap* b) const { Orvi::BitmapFactory::DestroyBitmap(b); }
};
using BitmapPtr = std::unique_ptr<Orvi::Bitmap, BitmapDeleter>;

// An opaque picture whose colours run smoothly across it (the note's picture files keep smooth
// pictures within the comparison's limits).
BitmapPtr Gradient(int width, int height, int seed = 0) {
    // Each word is 0xAARRGGBB with alpha fixed at FF. Red follows x, green follows y and blue
    // follows their sum. At width 120 and seed 0, x = 60 gives red 60 * 255 / 120 = 127. The seed
    // shifts red only and wraps at 256: at width 20 and seed 90, x = 13 gives 255 and x = 14 gives
    // 12.
    std::vector<uint32_t> words(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            words[static_cast<size_t>(y) * width + x] =
                0xFF000000u | static_cast<uint32_t>((x * 255 / width + seed) & 0xFF) << 16 |
                static_cast<uint32_t>(y * 255 / height) << 8 |
                static_cast<uint32_t>((x + y) * 255 / (width + height));
    // The row stride is width * 4 because the words are packed without padding.
    return BitmapPtr(
        Orvi::BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(words.data()), width,
                                          height, width * 4, Orvi::Bitmap::FORMAT_ARGB32, true));
}

Pixels PictureOf(const Orvi::Bitmap* b) {
    return kavel_test::PictureOf(b->GetBuffer(), b->GetWidth(), b->GetHeight(), b->GetRowBytes());
}

// Sizes are compared first, so pictures of different shape are unequal before any pixel is
// counted. The limits are worked out from the first picture, and small differences pass, so a true
// result means close enough and not identical.
bool Same(const Pixels& a, const Pixels& b) {
    return a.width == b.width && a.height == b.height &&
           kavel_test::WithinGoldenLimits(kavel_test::Mismatches(a, b), a);
}

// Adds picture helpers to the shared rig. The generator, panel holder, manager, note and page they
// use are members inherited from PanelTest, so the panel made last in a test is the one the rig
// currently holds.
class ObjectPanelImageTest : public PanelTest {
protected:
    // Adds an image object of the given type to the page and fills it with a gradient. A width of
    // 0 skips the fill, which is how a test gets an object that has no picture.
    Orvi::ObjectImage* AddPicture(int type, Orvi::RectF rect, int width = 120, int height = 90) {
        auto* image = static_cast<Orvi::ObjectImage*>(Add(Kind::TYPE_IMAGE, type, rect));
        if (width > 0) {
            BitmapPtr picture = Gradient(width, height);
            // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot
            // be used in a function that returns something.
            EXPECT_TRUE(image->SetImage(picture.get()));
        }
        return image;
    }
    // Follows the editor's route: select the object, let the generator choose a panel for its
    // type, then register that panel as the image panel. The result is null both when no panel was
    // made and when the panel is of another family, so callers check it before use.
    ObjectPanelImage* PanelFor(Orvi::ObjectImage* image) {
        Select({image});
        Types list({getObjectType(image)});
        Orvi::OrviControlBase* panel =
            generator_->onCreatePanel(&list.list, nullptr, 0, panels_.get(), &manager_);
        if (panel) panels_->setImageObjectPanel(panel);
        return dynamic_cast<ObjectPanelImage*>(panel);
    }
    // The object's picture now; an empty picture without one.
    Pixels Current(Orvi::ObjectImage* image) {
        // A successful GetImage is paired with ReleaseImage, and the pixels are taken before the
        // release because the bitmap must not be read after it. When there is no picture there is
        // nothing to release.
        const Orvi::Bitmap* b = image->GetImage();
        if (!b) return {};
        Pixels p = PictureOf(b);
        image->ReleaseImage();
        return p;
    }
    // Computes the expected result by running the filter directly, apart from any panel. If the
    // filter refuses the type or level the result is an empty picture, which Same tells from a
    // real one by its size.
    Pixels Filtered(const Pixels& source, int type, int level) {
        BitmapPtr in(Orvi::BitmapFactory::CreateBitmap(source.pixels.data(), source.width,
                                                       source.height, source.width * 4,
                                                       Orvi::Bitmap::FORMAT_ARGB32, true));
        BitmapPtr out(ImageEffectFilter(in.get(), type, level));
        return out ? PictureOf(out.get()) : Pixels{};
    }
    // Hit-tests one point against a rectangle and returns the zone the panel reports. The
    // rectangle is passed by value, so the panel works on a copy and the caller's stays as it was.
    int Zone(Orvi::OrviControlBase* panel, Orvi::RectF rect, int x, int y,
             const Orvi::ObjectBase* o) {
        Orvi::OrviControlBase::CTouchState state;
        panel->OnCheckTouchPosition(&rect, x, y, o, &state);
        return state.zone;
    }
};

// Walks the image types and checks both the generator's idea of the panel class and the C++ type
// of the panel, since the two could disagree. Only type 16 has a style other than 0.
TEST_F(ObjectPanelImageTest, ImageTypesGetTheirPanelsAndStyles) {
    struct Case {
        int type;
        PanelClass panelClass;
        int style;
    };
    const Case cases[] = {
        {1, PanelClass::ImageBasic, 0},          {2, PanelClass::ImageBasic, 0},
        {3, PanelClass::ImageBasic, 0},          {5, PanelClass::ImageBasic, 0},
        {9, PanelClass::ImageBasic, 0},          {12, PanelClass::ImageOorVideo, 0},
        {13, PanelClass::ImageOorVideoFrame, 0}, {14, PanelClass::ImageYoutube, 0},
        {16, PanelClass::ImageRating, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Orvi::ObjectImage* image = AddPicture(c.type, Orvi::RectF{100, 100, 180, 160});
        ObjectPanelImage* panel = PanelFor(image);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(generator_->getCurrentPanelClass(), c.panelClass);
        EXPECT_EQ(panel->GetStyle(), c.style);
        EXPECT_EQ(panel->GetControlObject(), image);
        EXPECT_EQ(panels_->getImagePanel(), panel);
        EXPECT_EQ(Canvas()->getControl(), panel);
        const bool basic = dynamic_cast<ControlCore::ObjectPanelImageBasic*>(panel) != nullptr;
        EXPECT_EQ(basic, c.panelClass == PanelClass::ImageBasic);
        EXPECT_EQ(dynamic_cast<ControlCore::ObjectPanelImageRating*>(panel) != nullptr,
                  c.panelClass == PanelClass::ImageRating);
        EXPECT_EQ(dynamic_cast<ControlCore::ObjectPanelImageYoutube*>(panel) != nullptr,
                  c.panelClass == PanelClass::ImageYoutube);
        EXPECT_EQ(dynamic_cast<ControlCore::ObjectPanelImageOorVideoFrame*>(panel) != nullptr,
                  c.panelClass == PanelClass::ImageOorVideoFrame);
        EXPECT_EQ(panel->getMinStrokeSize(), -1);
        EXPECT_EQ(panel->getMaxStrokeSize(), -1);
        // Objects from earlier rounds stay on the page, so the newest one must have the last
        // index: count 3 means index 2.
        EXPECT_EQ(panel->getObjectIndex(), panel->getObjectCount() - 1);
        // The panel is released and a turn allowed to pass before the next type is tried, so that
        // each round starts without the previous panel.
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

// Type 0 means no effect. Asking for it before any other effect must be harmless, and the level
// given with it, here 3, must not matter.
TEST_F(ObjectPanelImageTest, EffectZeroFirstGivesTheSamePictureBack) {
    Orvi::ObjectImage* image = AddPicture(2, Orvi::RectF{100, 100, 180, 160});
    const Pixels original = Current(image);
    ObjectPanelImage* panel = PanelFor(image);
    ASSERT_NE(panel, nullptr);
    panel->setSketchEffect(0, 3);
    EXPECT_TRUE(Same(Current(image), original));
}

TEST_F(ObjectPanelImageTest, EffectsStartFromOneSourceCopyUntilARefresh) {
    Orvi::ObjectImage* image = AddPicture(2, Orvi::RectF{100, 100, 180, 160});
    const Pixels original = Current(image);
    ObjectPanelImage* panel = PanelFor(image);
    ASSERT_NE(panel, nullptr);
    const Pixels posterised = Filtered(original, 5, 2);
    // If the filter changed nothing, the comparisons below would pass even for a panel that did
    // nothing, so the test stops here.
    ASSERT_FALSE(Same(posterised, original));

    panel->setSketchEffect(5, 2);
    EXPECT_TRUE(Same(Current(image), posterised));
    // The second effect must equal effect 7 on the original, not on the posterised picture.
    // Effects replace one another and do not stack.
    panel->setSketchEffect(7, 1);
    EXPECT_TRUE(Same(Current(image), Filtered(original, 7, 1)));
    panel->setSketchEffect(0, 0);
    EXPECT_TRUE(Same(Current(image), original));

    // The preview filters the picture as it is, the effect included.
    panel->setSketchEffect(5, 2);
    // getSketchEffect returns a new bitmap that the caller must destroy, hence the BitmapPtr. It
    // does not alter the object, whose current picture is still the input for the expected value
    // in the next check.
    BitmapPtr preview(panel->getSketchEffect(nullptr, 7, 1));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(Same(PictureOf(preview.get()), Filtered(Current(image), 7, 1)));

    // A refresh bakes the effect into the source copy.
    panel->refresh();
    // Type 0 restores the source copy, and after the refresh that copy is the posterised picture.
    // The original can no longer be reached this way.
    panel->setSketchEffect(0, 0);
    EXPECT_TRUE(Same(Current(image), posterised));
}

// Follows one effect through three routes: written to disk and read back, removed with type 0, and
// taken back by the page's undo.
TEST_F(ObjectPanelImageTest, AnAppliedEffectIsSavedAndUndone) {
    Orvi::ObjectImage* image = AddPicture(2, Orvi::RectF{100, 100, 180, 160});
    const Pixels original = Current(image);
    ObjectPanelImage* panel = PanelFor(image);
    ASSERT_NE(panel, nullptr);
    const Pixels posterised = Filtered(original, 5, 2);
    ASSERT_FALSE(Same(posterised, original));

    panel->setSketchEffect(5, 2);
    // As the editor does when the page's history tells it of the change.
    note_.setNoteChanged(true);
    ASSERT_TRUE(note_.saveNote());
    {
        // The saved file is opened as a second, read-only document, so the picture seen comes from
        // the file and not from the objects in memory. The block ends its life before the first
        // note is edited again.
        Orvi::NoteDoc reopened;
        ASSERT_TRUE(reopened.Construct(Str(cache()).get(), Str(data() + "/insert.kvx").get(),
                                       nullptr, 1080, Orvi::NoteDoc::MODE_READ_ONLY, false));
        Orvi::PageDoc* page = reopened.GetPage(0);
        ASSERT_NE(page, nullptr);
        const Orvi::ObjectList* objects = page->GetObjectList();
        ASSERT_NE(objects, nullptr);
        Orvi::ObjectImage* saved = nullptr;
        for (int i = 0; i < objects->GetCount(); ++i)
            if (objects->Get(i)->GetType() == Kind::TYPE_IMAGE)
                saved = static_cast<Orvi::ObjectImage*>(objects->Get(i));
        ASSERT_NE(saved, nullptr) << objects->GetCount();
        EXPECT_TRUE(Same(Current(saved), posterised));
        reopened.Close(false);
    }
    // Type 0 while the panel lives, and undo, give the original back.
    panel->setSketchEffect(0, 0);
    EXPECT_TRUE(Same(Current(image), original));
    panel->setSketchEffect(5, 2);
    // The effect is applied afresh after type 0, so there is a latest change to take back. A
    // single Undo must be enough to return to the original picture.
    ASSERT_TRUE(Page()->IsUndoable());
    Page()->Undo();
    EXPECT_TRUE(Same(Current(image), original));
}

// Repeats each operation with a different allocation failing each time. The operation must deal
// with the failure itself, without letting an exception out, and the object must still have a
// picture afterwards. Which picture is left open, since a failed change may or may not have taken
// hold.
TEST_F(ObjectPanelImageTest, NoFailedAllocationLosesThePicture) {
    Orvi::ObjectImage* image = AddPicture(2, Orvi::RectF{100, 100, 180, 160}, 24, 18);
    BitmapPtr other = Gradient(16, 12, 90);
    std::unique_ptr<ControlCore::ObjectPanelImageBasic> panel;
    // A fresh panel before every run, so that each run takes its source copy anew. It is not on
    // the canvas: only the panel's and the object's own allocations are failed.
    auto fresh = [&] {
        // The old panel is destroyed before the new one is built, so two panels never hold the
        // same object at once.
        panel.reset();
        panel = std::make_unique<ControlCore::ObjectPanelImageBasic>(Page(), &note_);
        panel->SetControlObject(image);
    };
    // Runs after the failing scope has closed, so its own allocations succeed. It ends by building
    // a fresh panel, ready for the next run.
    auto judge = [&](std::size_t n, bool, bool threw) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(threw);
        const Pixels now = Current(image);
        EXPECT_GT(now.width, 0);
        EXPECT_GT(now.height, 0);
        fresh();
    };
    struct Operation {
        const char* name;
        std::function<void()> run;
    };
    const Operation operations[] = {
        {"setSketchEffect", [&] { panel->setSketchEffect(5, 2); }},
        {"getObjectBitmap", [&] { panel->getObjectBitmap(); }},
        {"changeImage", [&] { panel->changeImage(other.get(), 0); }},
        {"getSketchEffect", [&] { BitmapPtr(panel->getSketchEffect(nullptr, 7, 1)); }},
    };
    // The first allocations one by one, then a spread over the rest (a picture write of the
    // note allocates thousands of times).
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.name);
        fresh();
        bool reachedEnd = false;
        // Steps by 1 up to 150 and then by an eighth of n: 150, 168, 189, 212 and so on. The loop
        // ends at the first n that the operation never reaches, because a run without a failure
        // means every later n would behave the same. The bound of 100000 stops an operation whose
        // allocations never run out, and the check after the loop then fails.
        for (std::size_t n = 1; n < 100000 && !reachedEnd; n += n < 150 ? 1 : n / 8) {
            bool threw = false;
            {
                kavel_test::FailAllocationNumber fail(n);
                try {
                    operation.run();
                } catch (...) {
                    threw = true;
                }
                // Must be read while the guard is alive, as its scope closes right after.
                reachedEnd = !fail.Failed();
            }
            judge(n, true, threw);
        }
        EXPECT_TRUE(reachedEnd);
    }
}

// Tries 35 types with 7 levels each, 245 pairs, including levels below and above the ones used
// elsewhere. Whatever the pair, the picture keeps its size of 40 by 30.
TEST_F(ObjectPanelImageTest, NoEffectTypeOrLevelLosesThePicture) {
    Orvi::ObjectImage* image = AddPicture(2, Orvi::RectF{100, 100, 180, 160}, 40, 30);
    ObjectPanelImage* panel = PanelFor(image);
    ASSERT_NE(panel, nullptr);
    for (int type = 0; type <= 34; ++type) {
        for (int level = -1; level <= 5; ++level) {
            SCOPED_TRACE(testing::Message() << type << "," << level);
            const Pixels before = Current(image);
            panel->setSketchEffect(type, level);
            const Pixels after = Current(image);
            ASSERT_EQ(after.width, 40);
            ASSERT_EQ(after.height, 30);
            // The filter is called on the panel's own bitmap just to learn whether it accepts this
            // pair. That bitmap stays with the panel; only the filter's result is owned here.
            BitmapPtr expected(ImageEffectFilter(panel->getObjectBitmap(), type, level));
            // A type the filter refuses leaves the picture as it was.
            if (type != 0 && !expected) {
                EXPECT_TRUE(Same(after, before));
            }
            // Takes the effect off again, so that the next pair starts from the plain picture and
            // its before value is not a mixture.
            panel->setSketchEffect(0, 0);
        }
    }
}

// With no picture there is no source to copy, so the getters return null and the effect creates
// nothing. The crop is also ignored, leaving the object's rectangle as it was.
TEST_F(ObjectPanelImageTest, WithoutAPictureNothingIsTakenOrChanged) {
    Orvi::ObjectImage* image = AddPicture(2, Orvi::RectF{100, 100, 180, 160}, 0, 0);
    ObjectPanelImage* panel = PanelFor(image);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getObjectBitmap(), nullptr);
    EXPECT_EQ(panel->getSketchEffect(nullptr, 5, 2), nullptr);
    panel->setSketchEffect(5, 2);
    EXPECT_EQ(image->GetImage(), nullptr);
    panel->setCropRect(Orvi::RectF{100, 100, 180, 160}, 0);
    EXPECT_EQ(image->GetRect().right, 180);
}

// Covers a single pixel and a strip one pixel high. Scaling a crop down to such sizes could round
// a side to nothing, so the crop must keep at least one pixel each way and stay inside the
// picture. For 1 by 1 that leaves only 0, 0, 1, 1.
TEST_F(ObjectPanelImageTest, ExtremePictureSizesTakeEffects) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{16384, 1}}) {
        SCOPED_TRACE(w);
        Orvi::ObjectImage* image = AddPicture(2, Orvi::RectF{100, 100, 180, 160}, w, h);
        ObjectPanelImage* panel = PanelFor(image);
        ASSERT_NE(panel, nullptr);
        panel->setSketchEffect(5, 2);
        const Pixels after = Current(image);
        EXPECT_EQ(after.width, w);
        EXPECT_EQ(after.height, h);
        panel->setCropRect(Orvi::RectF{100, 100, 180, 160}, 0);
        const Orvi::Rect crop = image->GetCropRect();
        EXPECT_LT(crop.left, crop.right);
        EXPECT_LT(crop.top, crop.bottom);
        EXPECT_LE(crop.right, w);
        EXPECT_LE(crop.bottom, h);
    }
}

// Plain and rating images accept a new picture, while types 12 and 14 keep theirs. The replacement
// is 20 by 10 against 120 by 90, so the size alone tells the two apart.
TEST_F(ObjectPanelImageTest, ReplacingThePicture) {
    struct Case {
        int type;
        bool replaces;
    };
    for (const Case& c : {Case{2, true}, Case{16, true}, Case{12, false}, Case{14, false}}) {
        SCOPED_TRACE(c.type);
        Orvi::ObjectImage* image = AddPicture(c.type, Orvi::RectF{100, 100, 180, 160});
        const Pixels original = Current(image);
        ObjectPanelImage* panel = PanelFor(image);
        ASSERT_NE(panel, nullptr);
        // Null changes nothing.
        panel->changeImage(nullptr, 0);
        EXPECT_TRUE(Same(Current(image), original));
        BitmapPtr other = Gradient(20, 10, 90);
        panel->changeImage(other.get(), 3);
        const Pixels now = Current(image);
        if (c.replaces) {
            EXPECT_TRUE(Same(now, PictureOf(other.get())));
        } else {
            EXPECT_TRUE(Same(now, original));
        }
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

// No object is ever set, so every call must cope with its absence. The values checked are the
// answers for nothing there: -1 for the border and object index, 0 for the border type, null for
// the bitmap.
TEST_F(ObjectPanelImageTest, ARatingPanelWithoutObjectIgnoresAReplacement) {
    ControlCore::ObjectPanelImageRating panel(Page(), &note_);
    BitmapPtr other = Gradient(20, 10, 90);
    panel.changeImage(other.get(), 0);
    EXPECT_EQ(panel.GetControlObject(), nullptr);
    EXPECT_EQ(panel.getImageBorder(), -1);
    EXPECT_EQ(panel.getBorderType(), 0);
    EXPECT_EQ(panel.getObjectIndex(), -1);
    EXPECT_EQ(panel.getObjectBitmap(), nullptr);
}

TEST_F(ObjectPanelImageTest, BorderKindsAndIndexes) {
    Orvi::ObjectImage* image = AddPicture(2, Orvi::RectF{100, 100, 180, 160});
    ObjectPanelImage* panel = PanelFor(image);
    ASSERT_NE(panel, nullptr);
    const Orvi::String* key = ObjectConfigSpec::string(ObjectConfigSpec::IMAGE_BORDER);
    BitmapPtr border = Gradient(9, 9, 40);

    // The colour goes in as a signed int, negative here because the top alpha bit is set, and must
    // come back as the same 32 bits unsigned.
    panel->setBorderColor(static_cast<int>(0xFF112233u));
    EXPECT_EQ(panel->getBorderType(), 1);
    EXPECT_EQ(panel->getImageBorder(), -1);
    EXPECT_EQ(image->GetLineBorderColor(), 0xFF112233u);

    panel->setImageBorder(border.get(), Orvi::Rect{3, 3, 6, 6}, 7, 1, 2, 3, 4);
    EXPECT_EQ(panel->getBorderType(), 4);
    EXPECT_EQ(panel->getImageBorder(), 7);
    panel->setImageBorder(border.get(), Orvi::Rect{3, 3, 6, 6}, -1, 1, 2, 3, 4);
    EXPECT_EQ(panel->getImageBorder(), -1);
    panel->setImageBorder(border.get(), Orvi::Rect{3, 3, 6, 6}, 7, 1, 2, 3, 4);

    // Removing the border leaves the stored text at 7, yet getImageBorder answers -1. The stored
    // index counts only while the border is an image border, so reading the extra data directly is
    // not a substitute for the getter.
    panel->setBorderNone();
    EXPECT_EQ(panel->getBorderType(), 0);
    EXPECT_EQ(panel->getImageBorder(), -1);
    EXPECT_EQ(kavel_test::Utf8(image->GetExtraDataString(key)), "7");

    // A page 1080 wide: 5 tenths are 1.5 page units.
    panel->setBorderWidth(5, 3);
    EXPECT_FLOAT_EQ(image->GetLineBorderWidth(), 1.5f);
    EXPECT_EQ(kavel_test::Utf8(image->GetExtraDataString(key)), "-1");

    // Texts a note may hold.
    struct Text {
        const char* text;
        int index;
    };
    for (const Text& t : {Text{"", 0}, Text{"-", 0}, Text{"7x", 7}, Text{"99999999999", 0},
                          Text{"-3", -3}, Text{"12", 12}}) {
        SCOPED_TRACE(t.text);
        // The image border is set first in every round, because without it the getter would answer
        // -1 whatever the text says. It also writes this key itself, so the text under test has to
        // go in afterwards. Leading digits count and the rest is dropped, as 7x gives 7; no digits
        // or a number too large for int gives 0.
        panel->setImageBorder(border.get(), Orvi::Rect{3, 3, 6, 6}, 1, 1, 1, 1, 1);
        image->SetExtraDataString(key, Str(t.text).get());
        EXPECT_EQ(panel->getImageBorder(), t.index);
    }
}

// The object is 80 by 60 page units and shows 120 by 90 pixels, so one unit is 1.5 pixels.
// Cropping to the object's own rectangle therefore selects the full picture and moves nothing.
TEST_F(ObjectPanelImageTest, CropOfTheCurrentRectIsTheWholePicture) {
    Orvi::ObjectImage* image = AddPicture(2, Orvi::RectF{100, 100, 180, 160});
    ObjectPanelImage* panel = PanelFor(image);
    ASSERT_NE(panel, nullptr);
    panel->setCropRect(Orvi::RectF{100, 100, 180, 160}, 0);
    const Orvi::Rect crop = image->GetCropRect();
    EXPECT_EQ(crop.left, 0);
    EXPECT_EQ(crop.top, 0);
    EXPECT_EQ(crop.right, 120);
    EXPECT_EQ(crop.bottom, 90);
    EXPECT_EQ(image->GetRect().left, 100);
    EXPECT_EQ(image->GetRect().bottom, 160);

    // The right half of the object.
    panel->setCropRect(Orvi::RectF{140, 100, 180, 160}, 0);
    const Orvi::Rect half = image->GetCropRect();
    EXPECT_EQ(half.left, 60);
    EXPECT_EQ(half.right, 120);
    EXPECT_EQ(image->GetRect().left, 140);
}

TEST_F(ObjectPanelImageTest, CropRectsAndRotationsItRefuses) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Orvi::RectF rect;
        float degrees;
    };
    // In order: an empty rectangle, one with its edges swapped, a NaN edge, an edge far out of
    // range, and a NaN angle. Each must leave both the crop and the object's rectangle alone.
    const Case refused[] = {
        {{0, 0, 0, 0}, 0},           {{180, 160, 100, 100}, 0},   {{nan, 100, 180, 160}, 0},
        {{100, 100, 1e30f, 160}, 0}, {{100, 100, 180, 160}, nan},
    };
    Orvi::ObjectImage* image = AddPicture(2, Orvi::RectF{100, 100, 180, 160});
    ObjectPanelImage* panel = PanelFor(image);
    ASSERT_NE(panel, nullptr);
    const Orvi::Rect before = image->GetCropRect();
    for (const Case& c : refused) {
        SCOPED_TRACE(c.rect.right);
        panel->setCropRect(c.rect, c.degrees);
        const Orvi::Rect crop = image->GetCropRect();
        EXPECT_EQ(crop.left, before.left);
        EXPECT_EQ(crop.right, before.right);
        EXPECT_EQ(image->GetRect().left, 100);
        EXPECT_EQ(image->GetRect().right, 180);
    }
    // A huge turn still gives a crop inside the picture.
    panel->setCropRect(Orvi::RectF{90, 90, 200, 170}, 1e9f);
    const Orvi::Rect crop = image->GetCropRect();
    EXPECT_GE(crop.left, 0);
    EXPECT_GE(crop.top, 0);
    EXPECT_LE(crop.right, 120);
    EXPECT_LE(crop.bottom, 90);
    EXPECT_LT(crop.left, crop.right);
    EXPECT_LT(crop.top, crop.bottom);
}

TEST_F(ObjectPanelImageTest, ResizeAboutTheCentreRefusesBadSizes) {
    Orvi::ObjectImage* image = AddPicture(2, Orvi::RectF{100, 100, 180, 160});
    ObjectPanelImage* panel = PanelFor(image);
    ASSERT_NE(panel, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero, negative, NaN and infinite sizes are refused whole: one bad side is enough, even
    // though the other is a usable 10.
    for (auto [w, h] : {std::pair{0.0f, 10.0f}, std::pair{-1.0f, 10.0f}, std::pair{10.0f, nan},
                        std::pair{std::numeric_limits<float>::infinity(), 10.0f}}) {
        panel->setImageRect(w, h);
        EXPECT_EQ(image->GetRect().left, 100);
        EXPECT_EQ(image->GetRect().bottom, 160);
    }
    // The centre stays at 140, 130. A width of 100 gives 140 - 50 = 90 to 190, and a height of 80
    // gives 130 - 40 = 90 to 170.
    panel->setImageRect(100, 80);
    const Orvi::RectF r = image->GetRect();
    EXPECT_FLOAT_EQ(r.left, 90);
    EXPECT_FLOAT_EQ(r.right, 190);
    EXPECT_FLOAT_EQ(r.top, 90);
    EXPECT_FLOAT_EQ(r.bottom, 170);
}

// Close does nothing while touch is off, so a caller that has disabled touch must enable it again
// before the panel can be closed.
TEST_F(ObjectPanelImageTest, CloseIsRefusedWithTouchOff) {
    Orvi::ObjectImage* image = AddPicture(2, Orvi::RectF{100, 100, 180, 160});
    ObjectPanelImage* panel = PanelFor(image);
    ASSERT_NE(panel, nullptr);
    panel->SetTouchEnabled(false);
    panel->Close();
    EXPECT_FALSE(panel->IsClosed());
    panel->SetTouchEnabled(true);
    panel->Close();
    EXPECT_TRUE(panel->IsClosed());
}

TEST_F(ObjectPanelImageTest, APenUpHidesTheMenu) {
    Orvi::ObjectImage* image = AddPicture(2, Orvi::RectF{100, 100, 180, 160});
    ObjectPanelImage* panel = PanelFor(image);
    ASSERT_NE(panel, nullptr);
    panel->SetContextMenuVisible(true);
    ASSERT_TRUE(panel->IsContextMenuVisible());
    // Action 1 is the pen going up. Events come from Obtain and must be given back with Release,
    // which the panel does not do for the caller.
    Orvi::MotionEvent* up = Orvi::MotionEvent::Obtain(1, 390, 290, 1);
    ASSERT_NE(up, nullptr);
    panel->OnTouchEvent(up);
    Orvi::MotionEvent::Release(up);
    EXPECT_FALSE(panel->IsContextMenuVisible());
}

// Video panels use the middle of a side as a place to grab and move the object, while a corner
// still resizes it. Type 12 is run both ways to show that the handle decides.
TEST_F(ObjectPanelImageTest, DraggingAVideoSideHandleMovesItAndACornerResizesIt) {
    struct Case {
        int type;
        bool corner;
    };
    for (const Case& c : {Case{12, false}, Case{13, false}, Case{14, false}, Case{12, true}}) {
        SCOPED_TRACE(testing::Message() << c.type << (c.corner ? " corner" : " side"));
        Orvi::ObjectImage* image = AddPicture(c.type, Orvi::RectF{100, 100, 200, 160});
        ObjectPanelImage* panel = PanelFor(image);
        ASSERT_NE(panel, nullptr);
        const Orvi::RectF before = image->GetRect();
        // The pen works in the panel's view coordinates, while the outcome is read from the object
        // in page coordinates. The two rectangles must not be mixed.
        const Orvi::RectF view = panel->GetRect();
        const float x = view.right;
        const float y = c.corner ? view.bottom : (view.top + view.bottom) / 2;
        auto send = [&](int action, float px, float py) {
            Orvi::MotionEvent* event = Orvi::MotionEvent::Obtain(action, px, py, 1);
            ASSERT_NE(event, nullptr);
            panel->OnTouchEvent(event);
            Orvi::MotionEvent::Release(event);
        };
        // One stroke: down on the handle, four moves, then up at the point of the last move, x +
        // 20 and y + 10. The final event thus adds no travel of its own.
        send(0, x, y);
        for (int i = 1; i <= 4; ++i) send(2, x + 5.0f * i, y + 2.5f * i);
        send(1, x + 20, y + 10);
        const Orvi::RectF after = image->GetRect();
        const float width = after.right - after.left;
        if (c.corner) {
            EXPECT_GT(width, before.right - before.left + 1);
        } else {
            EXPECT_NEAR(width, before.right - before.left, 0.01f);
            // The margin of 1 keeps a mere rounding shift from counting as a move.
            EXPECT_GT(after.left, before.left + 1);
            EXPECT_GT(after.top, before.top + 1);
        }
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

TEST_F(ObjectPanelImageTest, ItsMenuChoicesReachTheImageDispatcher) {
    Orvi::ObjectImage* image = AddPicture(2, Orvi::RectF{100, 100, 180, 160});
    ObjectPanelImage* panel = PanelFor(image);
    ASSERT_NE(panel, nullptr);
    // The choice must arrive exactly once and with its id unchanged, hence the check on the list's
    // size before its content.
    panel->OnMenuSelected(ObjectPanelTable::kMenuProperties);
    ASSERT_EQ(ui_.ids.size(), 1u);
    EXPECT_EQ(ui_.ids[0], ObjectPanelTable::kMenuProperties);
}

// Counts which handles the engine draws.
template <class Base>
class HandleCounter : public Base {
public:
    using Base::Base;
    int four = 0, eight = 0;
    void Draw4Points(const QImage* image, QPainter* painter, const Orvi::RectF* rect) override {
        ++four;
        Base::Draw4Points(image, painter, rect);
    }
    void Draw8Points(const QImage* image, QPainter* painter, const Orvi::RectF* rect) override {
        ++eight;
        Base::Draw8Points(image, painter, rect);
    }
};

TEST_F(ObjectPanelImageTest, VideoPanelsShowCornersAndMoveOnEdgeHandles) {
    // All four panels are given this same type 12 object, so any difference in their behaviour
    // comes from the panel class and not from the object's type.
    Orvi::ObjectImage* image = AddPicture(12, Orvi::RectF{100, 100, 300, 200});
    HandleCounter<ControlCore::ObjectPanelImageOorVideo> video(Page(), &note_);
    HandleCounter<ControlCore::ObjectPanelImageOorVideoFrame> frame(Page(), &note_);
    HandleCounter<ControlCore::ObjectPanelImageYoutube> web(Page(), &note_);
    HandleCounter<ControlCore::ObjectPanelImageBasic> basic(Page(), &note_);
    QImage target(400, 300, QImage::Format_ARGB32_Premultiplied);
    // Declared after its image so that it is destroyed first, as a QPainter must not outlive the
    // device it paints on.
    QPainter painter(&target);
    auto check = [&](auto& panel, bool keepRatio) {
        panel.SetControlObject(image);
        const Orvi::RectF rect{0, 0, 200, 100};
        // On a 200 by 100 rectangle these four points are the middles of the sides. Video panels
        // report 9, the moving zone, for all of them; the plain picture panel reports a separate
        // resize zone for each. The corners give the same zones in both kinds.
        EXPECT_EQ(Zone(&panel, rect, 100, 0, image), keepRatio ? 9 : 2);
        EXPECT_EQ(Zone(&panel, rect, 0, 50, image), keepRatio ? 9 : 4);
        EXPECT_EQ(Zone(&panel, rect, 200, 50, image), keepRatio ? 9 : 5);
        EXPECT_EQ(Zone(&panel, rect, 100, 100, image), keepRatio ? 9 : 7);
        EXPECT_EQ(Zone(&panel, rect, 200, 100, image), 8);
        EXPECT_EQ(Zone(&panel, rect, 0, 0, image), 1);
        // OnDrawBorder takes a pointer it may write through, so it gets a copy. Each panel is
        // drawn once, which makes the expected counts exactly one call to one painter and none to
        // the other.
        Orvi::RectF drawn = rect;
        panel.OnDrawBorder(&painter, &drawn, image, false);
        EXPECT_EQ(panel.eight, keepRatio ? 0 : 1);
        EXPECT_EQ(panel.four, keepRatio ? 1 : 0);
    };
    {
        SCOPED_TRACE("video");
        check(video, true);
    }
    {
        SCOPED_TRACE("frame");
        check(frame, true);
    }
    {
        SCOPED_TRACE("web video");
        check(web, true);
    }
    {
        SCOPED_TRACE("picture");
        check(basic, false);
    }
}

}  // namespace
