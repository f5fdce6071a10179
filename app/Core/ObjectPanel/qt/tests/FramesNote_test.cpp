// The note of framed pictures the program is tried with: a formula, a photo frame and a shaped
// photo frame, built on a real note, saved, read back, and left as build/frames.kvx for
// `bash scripts/run.sh build/frames.kvx`.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FramePanelTestRig.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"

namespace {

using namespace frame_test;
using kavel_test::Str;

// A square picture of side n: opaque where inside(x, y), clear elsewhere.
template <class Inside>
BitmapPtr Shape(int n, uint32_t word, Inside inside) {
    // Words start at 0, which is fully clear, so only the pixels that inside accepts get the
    // colour.
    std::vector<uint32_t> words(static_cast<size_t>(n) * n, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (inside(x, y)) words[static_cast<size_t>(y) * n + x] = word;
    return FromWords(words, n, n);
}

class FramesNoteTest : public FramePanelTest {
protected:
    // Makes a detached square stroke. Five points are needed for four sides, as the last repeats
    // the first to close the outline, and t numbers them 0 to 4.
    Orvi::ObjectStroke* Outline(float left, float top, float side, uint32_t colour) {
        auto* stroke =
            static_cast<Orvi::ObjectStroke*>(Orvi::PageDoc::CreateObject(Kind::TYPE_STROKE));
        const Orvi::PointF corners[] = {{left, top},
                                        {left + side, top},
                                        {left + side, top + side},
                                        {left, top + side},
                                        {left, top}};
        int t = 0;
        for (const Orvi::PointF& p : corners) stroke->AddPoint(p, 1, t++);
        EXPECT_TRUE(stroke->SetColor(colour));
        EXPECT_TRUE(stroke->SetPenSize(3));
        return stroke;
    }
};

// The three containers are built straight on the page without panels, the note is saved, and a
// second document reads the file to show that they arrived there in order.
TEST_F(FramesNoteTest, TheNoteOfFramedPicturesIsSavedAndReadsBack) {
    // The formula: a label and its picture, which asks to be replaced.
    BitmapPtr formulaPicture = Gradient(120, 60);
    Orvi::ObjectImage* formulaImage = Image(formulaPicture.get(), Orvi::RectF{60, 80, 300, 200});
    ASSERT_TRUE(formulaImage->SetHintText(Str("Insert a picture").get()));
    ASSERT_TRUE(formulaImage->SetHintTextEnabled(true));
    Orvi::ObjectBase* label = Orvi::PageDoc::CreateObject(Kind::TYPE_TEXT_BOX);
    label->SetRect(Orvi::RectF{60, 40, 300, 76}, true);
    Container(8, {label, formulaImage});

    // The photo frame: a photo, a hidden round black mask and a frame ring over them.
    const int side = 64;
    auto round = [&](int x, int y) {
        // Doubled coordinates put the centre between the two middle pixels without fractions: x =
        // 0 gives -63 and x = 63 gives 63. The corner has 3969 + 3969 = 7938, above 64 x 64 =
        // 4096, and stays clear; (0, 31) has 3969 + 1 = 3970 and is opaque.
        const int dx = 2 * x - side + 1, dy = 2 * y - side + 1;
        return dx * dx + dy * dy <= side * side;
    };
    BitmapPtr maskBitmap = Shape(side, 0xFF000000u, round);
    const std::string maskPath = data() + "/round-mask.png";
    // The mask has to be on disk first, because its image child is made from the path and not from
    // the bitmap.
    ASSERT_TRUE(Orvi::BitmapFactory::SaveBitmap(maskBitmap.get(), Str(maskPath).get(), 100));
    BitmapPtr photo = Gradient(side, side, 60);
    // The ring is 4 of 64 pixels wide. Over its rect of 260 units that is 16.25 units, of which 10
    // lie outside the photo and 6.25 cover its edge.
    BitmapPtr ring = Shape(side, 0xFF6B4226u, [&](int x, int y) {
        return x < 4 || y < 4 || x >= side - 4 || y >= side - 4;
    });
    Orvi::ObjectImage* framePhoto = Image(photo.get(), Orvi::RectF{360, 60, 600, 300});
    Orvi::ObjectImage* mask = ImageFile(maskPath, Orvi::RectF{360, 60, 600, 300});
    ASSERT_TRUE(mask->SetVisibility(false));
    Container(10, {framePhoto, mask, Image(ring.get(), Orvi::RectF{350, 50, 610, 310})});

    // The shaped frame: a diamond shown, a square variant hidden, each outlined.
    BitmapPtr diamond = Shape(side, 0xFFC0C0C0u, [&](int x, int y) {
        // The distances count from the middle pair of pixels, so 31 and 32 both give 0, and 0 and
        // 63 both give 31. In the top row dy is 31, which leaves just those two middle pixels
        // inside.
        const int dx = x < side / 2 ? side / 2 - 1 - x : x - side / 2;
        const int dy = y < side / 2 ? side / 2 - 1 - y : y - side / 2;
        return dx + dy < side / 2;
    });
    BitmapPtr square = Filled(side, side, 0xFFC0C0C0u);
    auto variant = [&](const Orvi::Bitmap* shape, uint32_t colour) {
        // The variant is owned here until release; the caller must then put it into a container.
        auto v = std::make_unique<Orvi::ObjectContainer>();
        EXPECT_TRUE(v->Construct());
        EXPECT_TRUE(v->AppendObject(Image(shape, Orvi::RectF{100, 360, 340, 600})));
        EXPECT_TRUE(v->AppendObject(Outline(100, 360, 240, colour)));
        return v.release();
    };
    Orvi::ObjectContainer* shown = variant(diamond.get(), 0xFF1E5AA8u);
    Orvi::ObjectContainer* hidden = variant(square.get(), 0xFFA81E1Eu);
    // Both variants cover the same rect, so the hidden one must not be drawn over the diamond.
    ASSERT_TRUE(hidden->SetVisibility(false));
    Container(11, {shown, hidden});

    // The objects were appended directly to the page, so the note is marked as changed by hand
    // before it is saved.
    note_.setNoteChanged(true);
    ASSERT_TRUE(note_.saveNote());
    const std::string saved = data() + "/insert.kvx";
    {
        Orvi::NoteDoc reopened;
        ASSERT_TRUE(reopened.Construct(Str(cache()).get(), Str(saved).get(), nullptr, 1080,
                                       Orvi::NoteDoc::MODE_READ_ONLY, false));
        Orvi::PageDoc* page = reopened.GetPage(0);
        ASSERT_NE(page, nullptr);
        const Orvi::ObjectList* objects = page->GetObjectList();
        ASSERT_NE(objects, nullptr);
        // Objects of other kinds are passed over, but the order of the containers counts: 8, 10,
        // 11 as they were appended.
        std::vector<int> types;
        for (int i = 0; i < objects->GetCount(); ++i)
            if (objects->Get(i)->GetType() == Kind::TYPE_CONTAINER)
                types.push_back(getObjectType(objects->Get(i)));
        EXPECT_EQ(types, (std::vector<int>{8, 10, 11}));
        reopened.Close(false);
    }
    // Left beside the build for the program to open.
    std::error_code error;
    // The error code form reports a failure through the check below instead of throwing, and
    // overwriting lets the test run again over an earlier copy.
    std::filesystem::copy_file(saved, std::string(KAVEL_BINARY_DIR) + "/frames.kvx",
                               std::filesystem::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << error.message();
}

}  // namespace
