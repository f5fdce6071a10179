// Running out of memory anywhere in a framed picture's replacement: each frame keeps its old
// picture or gets the whole new one.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FramePanelTestRig.h"
#include "ObjectPanelContainerFormula/ObjectPanelContainerFormula.h"
#include "ObjectPanelContainerPhotoFrame/ObjectPanelContainerPhotoFrame.h"
#include "ObjectPanelContainerPhotoFrameShape/ObjectPanelContainerPhotoFrameShape.h"
#include "kavel_test/AllocationFailure.h"
#include "orvi/Bitmap.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"

namespace {

using namespace frame_test;

class FramePictureTest : public FramePanelTest {};

TEST_F(FramePictureTest, NoFailedAllocationHalfChangesAFramedPicture) {
    BitmapPtr old = Gradient(12, 10);
    // The seed shifts the red channel so that old and new can be told apart: at x = 0 red is 0
    // against 140, and at x = 6 it is 127 against 267 & 0xFF = 11.
    BitmapPtr replacement = Gradient(12, 10, 140);
    const std::string maskPath =
        MaskFile("mask.png", std::vector<uint32_t>(12 * 10, 0xFF000000u), 12, 10);

    // The frame owns its panel only. The picture belongs to the container on the page, and
    // original points at a bitmap declared before the frames, which must outlive them.
    struct Frame {
        const char* name;
        std::unique_ptr<ControlCore::ObjectPanelContainer> panel;
        Orvi::ObjectImage* picture;
        // What the picture is put back to after a run that changed it.
        const Orvi::Bitmap* original;
    };
    // An opaque shape: a cut to it is the whole new picture.
    BitmapPtr opaque = Filled(12, 10, 0xFF000000u);
    std::vector<Frame> frames;
    {
        Orvi::ObjectImage* picture = Image(old.get(), Orvi::RectF{10, 10, 70, 60});
        Orvi::ObjectContainer* c = Container(8, {picture});
        auto panel = std::make_unique<ControlCore::ObjectPanelContainerFormula>(Page(), &note_);
        panel->SetControlObject(c);
        frames.push_back({"formula", std::move(panel), picture, old.get()});
    }
    {
        Orvi::ObjectImage* picture = Image(old.get(), Orvi::RectF{100, 10, 160, 60});
        Orvi::ObjectContainer* c =
            Container(10, {picture, ImageFile(maskPath, Orvi::RectF{100, 10, 160, 60}),
                           Image(old.get(), Orvi::RectF{96, 6, 164, 64})});
        auto panel = std::make_unique<ControlCore::ObjectPanelContainerPhotoFrame>(Page(), &note_);
        panel->SetControlObject(c);
        frames.push_back({"photo frame", std::move(panel), picture, old.get()});
    }
    {
        Orvi::ObjectImage* picture = Image(opaque.get(), Orvi::RectF{200, 10, 260, 60});
        // Here the picture sits one level deeper, in a variant container inside the frame
        // container.
        auto variant = std::make_unique<Orvi::ObjectContainer>();
        ASSERT_TRUE(variant->Construct());
        ASSERT_TRUE(variant->AppendObject(picture));
        Orvi::ObjectContainer* c = Container(11, {variant.release()});
        auto panel = std::make_unique<ControlCore::ObjectPanelContainerPhotoFrameShape>(
            Page(), &note_, nullptr);
        panel->SetControlObject(c);
        frames.push_back({"shaped frame", std::move(panel), picture, opaque.get()});
    }

    const Pixels wanted = PictureOf(replacement.get());
    for (Frame& frame : frames) {
        SCOPED_TRACE(frame.name);
        const Pixels before = Current(frame.picture);
        // With an empty picture, or one already like the replacement, the old-or-new check below
        // would prove nothing.
        ASSERT_GT(before.width, 0);
        ASSERT_FALSE(Same(before, wanted));
        int whole = 0;
        bool reachedEnd = false;
        // The first allocations one by one, then a spread over the rest (a picture write of the
        // note allocates thousands of times).
        for (std::size_t n = 1; n < 100000 && !reachedEnd; n += n < 150 ? 1 : n / 8) {
            // From 150 on the step is n / 8, so the numbers run 150, 168, 189, 212 and so on.
            SCOPED_TRACE(n);
            bool threw = false;
            {
                // The block limits the failure to changeImage; reading and comparing the pictures
                // afterwards allocate too.
                kavel_test::FailAllocationNumber fail(n);
                try {
                    frame.panel->changeImage(replacement.get(), 0);
                } catch (...) {
                    threw = true;
                }
                // A run in which no allocation failed has passed the last one, so larger numbers
                // would only repeat it.
                reachedEnd = !fail.Failed();
            }
            EXPECT_FALSE(threw);
            const Pixels now = Current(frame.picture);
            const bool isOld = Same(now, before);
            const bool isNew = Same(now, wanted);
            EXPECT_TRUE(isOld || isNew);
            if (isNew) {
                ++whole;
                // The next run must start from the old picture again, or an untouched new one
                // would count as replaced.
                ASSERT_TRUE(frame.picture->SetImage(frame.original));
            }
        }
        // The first check shows that the loop did not just stop at its limit of 100000, the second
        // that the replacement took place at least once.
        EXPECT_TRUE(reachedEnd);
        EXPECT_GT(whole, 0);
    }
}

}  // namespace
