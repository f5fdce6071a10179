/*
 * Tests the panel for type 10 containers, where a child's position gives its role: photo, optional
 * mask, frame image. With a mask, a new photo goes through CreateFrameShapeBitmap, which keeps the
 * pixels where the mask is black and clears the others; changeImage then stores it, marks the
 * container as retaken and drops the hint. A failed cut leaves all of that as it was. Border edits
 * land on the frame image, though the picture border index is kept on the photo. The helpers at
 * the top make broken PNG files, and the last suite cuts with a mask stored from a bitmap.
 */
#include "ObjectPanelContainerPhotoFrame/ObjectPanelContainerPhotoFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "FramePanelTestRig.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"

namespace {

using namespace frame_test;
using ControlCore::ObjectPanelContainerPhotoFrame;
using Frame = Counting<ObjectPanelContainerPhotoFrame>;

// The words are ARGB with alpha in the top byte. kHalfBlack has alpha 0x80 and no colour, so it
// reads the same premultiplied or not.
constexpr uint32_t kTransparent = 0x00000000u;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kHalfBlack = 0x80000000u;
constexpr uint32_t kOpaqueRed = 0xFFFF0000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// The CRC of PNG chunks.
uint32_t Crc32(const uint8_t* bytes, size_t n) {
    // Works bit by bit, without a table: 0u - (c & 1u) is all ones when the low bit is set and
    // zero otherwise, so the constant is mixed in only when that bit is shifted out. The value is
    // inverted at the start and at the end.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= bytes[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

// PNG stores its numbers with the high byte first: 13 is written as 0, 0, 0, 13.
void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// A PNG whose header claims width x height and whose data is missing.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height) {
    // The signature takes 8 bytes. With the length (4), the name (4), the data (13) and the
    // checksum (4), the result is 33 bytes long.
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The name is kept together with the data because the checksum covers both. The length written
    // in front counts the data alone: 4 for the width, 4 for the height and 5 more.
    std::vector<uint8_t> chunk{'I', 'H', 'D', 'R'};
    PutBe32(chunk, width);
    PutBe32(chunk, height);
    for (uint8_t b : {8, 6, 0, 0, 0}) chunk.push_back(b);
    PutBe32(out, 13);
    out.insert(out.end(), chunk.begin(), chunk.end());
    // The checksum has to be right: with a wrong one a decoder could refuse the file for that
    // reason, and the claimed size would go untested.
    PutBe32(out, Crc32(chunk.data(), chunk.size()));
    return out;
}

// Works on its own copy, so the caller's bytes stay whole. keep must not exceed their number, as
// resize would then append zeros instead of cutting.
std::vector<uint8_t> Prefix(std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// Replaces the whole content of the file. Binary mode keeps bytes such as 0x0A as they are, and
// the stream closes on return, so the bytes are written out before a panel reads the file.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

class PhotoFramePanelTest : public FramePanelTest {
protected:
    // A photo frame of the photo, the mask file (none for an empty path) and a frame image.
    Orvi::ObjectContainer* AddFrame(const std::string& maskPath, int width = 4, int height = 4) {
        // width and height only size the photo's bitmap; on the page the photo is 40 x 40, and the
        // frame image reaches 4 units further on each side. The mask has to stand between the two,
        // because the order gives the roles. A further call points the members at the newest
        // container.
        photo_ = Gradient(width, height);
        picture_ = Image(photo_.get(), Orvi::RectF{100, 100, 140, 140});
        EXPECT_TRUE(picture_->SetHintText(kavel_test::Str("Tap to add a photo").get()));
        EXPECT_TRUE(picture_->SetHintTextEnabled(true));
        frameBitmap_ = Filled(4, 4, 0xFF808080u);
        frame_ = Image(frameBitmap_.get(), Orvi::RectF{96, 96, 144, 144});
        if (maskPath.empty()) return Container(10, {picture_, frame_});
        mask_ = ImageFile(maskPath, Orvi::RectF{100, 100, 140, 140});
        return Container(10, {picture_, mask_, frame_});
    }
    BitmapPtr photo_, frameBitmap_;
    Orvi::ObjectImage* picture_ = nullptr;
    Orvi::ObjectImage* frame_ = nullptr;
    // Set only when a mask path is given; the panel's getMask is compared with it.
    Orvi::ObjectImage* mask_ = nullptr;
};

TEST_F(PhotoFramePanelTest, RolesFollowTheNumberAndKindOfChildren) {
    struct Case {
        int images;
        bool textFirst;
        int picture, mask, frame;  // child index, -1 for none
    };
    // One child is the photo; with two, the second is the frame; from three on, the second is the
    // mask and the third the frame, and a fourth has no role. A text box in first place leaves the
    // photo role empty, but the others keep their positions and do not move up.
    const Case cases[] = {
        {0, false, -1, -1, -1}, {1, false, 0, -1, -1}, {2, false, 0, -1, 1},
        {3, false, 0, 1, 2},    {4, false, 0, 1, 2},   {3, true, -1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.images << (c.textFirst ? " text first" : ""));
        BitmapPtr bitmap = Gradient(4, 4);
        std::vector<Orvi::ObjectBase*> children;
        for (int i = 0; i < c.images; ++i) {
            if (i == 0 && c.textFirst) {
                Orvi::ObjectBase* text = Orvi::PageDoc::CreateObject(Kind::TYPE_TEXT_BOX);
                text->SetRect(Orvi::RectF{10, 10, 50, 30}, true);
                children.push_back(text);
            } else {
                children.push_back(Image(bitmap.get(), Orvi::RectF{10, 10, 50, 30}));
            }
        }
        auto container = std::make_unique<Orvi::ObjectContainer>();
        ASSERT_TRUE(container->Construct());
        for (Orvi::ObjectBase* child : children) ASSERT_TRUE(container->AppendObject(child));
        ASSERT_TRUE(setObjectType(container.get(), 10));
        // The pointer is released only after the page has accepted the container; if this ASSERT
        // leaves the test, the unique_ptr still frees it.
        ASSERT_TRUE(Page()->AppendObject(container.get()));
        Orvi::ObjectContainer* frame = container.release();
        Frame panel(Page(), &note_);
        panel.SetControlObject(frame);
        // Turns an expected index into the child itself, and -1 into null for a role that is not
        // filled.
        auto at = [&](int i) { return i < 0 ? nullptr : ChildAt(frame, i); };
        EXPECT_EQ(panel.getPicture(), at(c.picture));
        EXPECT_EQ(panel.getMask(), at(c.mask));
        EXPECT_EQ(panel.getFrameImage(), at(c.frame));
        if (c.picture < 0) {
            EXPECT_EQ(panel.getObjectMaskSizeWidth(), -1);
            EXPECT_EQ(panel.getObjectMaskSizeHeight(), -1);
            EXPECT_EQ(panel.getObjectBitmap(), nullptr);
            EXPECT_EQ(panel.getImageBorder(), -1);
            // Without a photo there is nothing to replace, so the container must not be marked as
            // retaken.
            panel.changeImage(bitmap.get(), 0);
            EXPECT_EQ(ExtraText(frame, "isRetake"), "");
        } else {
            // The photo's rect is 50 - 10 = 40 wide and 30 - 10 = 20 high. The size is answered
            // for the rows without a mask too.
            EXPECT_FLOAT_EQ(panel.getObjectMaskSizeWidth(), 40);
            EXPECT_FLOAT_EQ(panel.getObjectMaskSizeHeight(), 20);
        }
        if (c.frame < 0) {
            EXPECT_EQ(panel.getBorderType(), 0);
            EXPECT_EQ(panel.getBorderWidth(), 0);
            EXPECT_EQ(panel.getBorderColor(), 0);
        }
        // Every border setter redraws, whatever roles are missing.
        panel.setBorderWidth(10, 1);
        panel.setBorderColor(-1);
        panel.setBorderNone();
        // Each row has a new panel, so the count is that of the three setters. It also shows that
        // changeImage without a photo did not redraw.
        EXPECT_EQ(panel.changes, 3);
    }
}

TEST_F(PhotoFramePanelTest, WithoutAMaskTheNewPhotoIsStoredWhole) {
    Orvi::ObjectContainer* frame = AddFrame("");
    auto* panel = PanelFor<ObjectPanelContainerPhotoFrame>(frame);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetStyle(), 0);
    EXPECT_EQ(panel->getMask(), nullptr);
    EXPECT_EQ(panel->getFrameImage(), frame_);
    BitmapPtr replacement = Gradient(4, 4, 150);
    // With two children there is no mask, so nothing is cut and the pixels arrive as they are.
    panel->changeImage(replacement.get(), 0);
    EXPECT_TRUE(Same(Current(picture_), PictureOf(replacement.get())));
    EXPECT_EQ(ExtraText(frame, "isRetake"), "true");
    EXPECT_FALSE(picture_->IsHintTextEnabled());
}

TEST_F(PhotoFramePanelTest, TheMasksBlackDecidesWhichPixelsShow) {
    // Mask pixels: opaque red, transparent black, opaque black, half black.
    const std::string path =
        MaskFile("mask.png", {kOpaqueRed, kTransparent, kOpaqueBlack, kHalfBlack}, 2, 2);
    Orvi::ObjectContainer* frame = AddFrame(path, 2, 2);
    Frame panel(Page(), &note_);
    panel.SetControlObject(frame);
    ASSERT_EQ(panel.getMask(), mask_);
    // A premultiplied photo with a translucent pixel, its rows padded with non-zero words.
    const std::vector<uint32_t> words{0xFF102030u, 0xFF405060u, 0xFF708090u, 0x80402010u};
    // Each row is 5 words long and only 2 of them are pixels, so code that took the rows as packed
    // would read white filler.
    BitmapPtr photo = FromWords(words, 2, 2, 5, 0xFFFFFFFFu);
    BitmapPtr cut(panel.CreateFrameShapeBitmap(photo.get()));
    ASSERT_NE(cut, nullptr);
    const Pixels out = PictureOf(cut.get());
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 2);
    // Opacity alone does not count: opaque red hides the photo just as transparent black does.
    // Half black shows it, and the photo's pixel keeps its own alpha of 0x80 instead of being
    // weakened by the mask's, so the mask is a yes or no for each pixel.
    EXPECT_EQ(WordAt(out, 0, 0), kTransparent);
    EXPECT_EQ(WordAt(out, 1, 0), kTransparent);
    EXPECT_EQ(WordAt(out, 0, 1), words[2]);
    EXPECT_EQ(WordAt(out, 1, 1), words[3]);

    // Through changeImage: the cut is stored (within the note's picture files' limits).
    panel.changeImage(photo.get(), 0);
    const Pixels stored = Current(picture_);
    ASSERT_EQ(stored.width, 2);
    // Storing may shift the values a little, so just the alpha bytes are compared, within this
    // tolerance.
    const uint32_t tolerance = kavel_test::kGoldenChannelTolerance;
    EXPECT_LE(WordAt(stored, 0, 0) >> 24, tolerance);
    EXPECT_LE(WordAt(stored, 1, 0) >> 24, tolerance);
    EXPECT_GE(WordAt(stored, 0, 1) >> 24, 0xFFu - tolerance);
    EXPECT_EQ(ExtraText(frame, "isRetake"), "true");
    EXPECT_FALSE(picture_->IsHintTextEnabled());
}

TEST_F(PhotoFramePanelTest, TheMaskIsDecodedAtThePhotosSize) {
    // Left half black, right half white, cut into a photo four times its size and a 1 x 1 one.
    const std::string path = MaskFile("half.png", {kOpaqueBlack, kOpaqueWhite}, 2, 1);
    Orvi::ObjectContainer* frame = AddFrame(path);
    Frame panel(Page(), &note_);
    panel.SetControlObject(frame);
    // The 2 x 1 mask is stretched to 8 x 4, so its black half covers x from 0 to 3 in every row.
    BitmapPtr photo = Filled(8, 4, 0xFF336699u);
    BitmapPtr cut(panel.CreateFrameShapeBitmap(photo.get()));
    ASSERT_NE(cut, nullptr);
    const Pixels out = PictureOf(cut.get());
    ASSERT_EQ(out.width, 8);
    ASSERT_EQ(out.height, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(WordAt(out, x, y), x < 4 ? 0xFF336699u : kTransparent) << x << "," << y;
    // Both halves of the mask fall into a single pixel here, so only the size of the result is
    // checked and not its colour.
    BitmapPtr dot = Filled(1, 1, 0xFF336699u);
    BitmapPtr one(panel.CreateFrameShapeBitmap(dot.get()));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetWidth(), 1);
    EXPECT_EQ(one->GetHeight(), 1);
}

TEST_F(PhotoFramePanelTest, AllTransparentAndAllBlackMasks) {
    struct Case {
        const char* name;
        uint32_t word;
        bool shows;
    };
    for (const Case c :
         {Case{"clear.png", kTransparent, false}, Case{"black.png", kOpaqueBlack, true}}) {
        SCOPED_TRACE(c.name);
        const std::string path = MaskFile(c.name, std::vector<uint32_t>(9, c.word), 3, 3);
        Orvi::ObjectContainer* frame = AddFrame(path);
        Frame panel(Page(), &note_);
        panel.SetControlObject(frame);
        // 6 x 5 is not a whole multiple of the 3 x 3 mask in height. Scaling a mask of one colour
        // must still give that answer everywhere, the edges included.
        BitmapPtr photo = Gradient(6, 5);
        BitmapPtr cut(panel.CreateFrameShapeBitmap(photo.get()));
        // The clear mask gives a bitmap too, with every byte zero. Null is the answer for a mask
        // or photo that cannot be used, not for one that hides everything.
        ASSERT_NE(cut, nullptr);
        const Pixels out = PictureOf(cut.get());
        const Pixels in = PictureOf(photo.get());
        if (c.shows)
            EXPECT_EQ(out.pixels, in.pixels);
        else
            EXPECT_EQ(out.pixels, std::vector<uint8_t>(in.pixels.size(), 0));
    }
}

TEST_F(PhotoFramePanelTest, AMaskThatDoesNotDecodeLeavesThePhoto) {
    const std::string path = MaskFile("mask.png", std::vector<uint32_t>(4, kOpaqueBlack), 2, 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;  // written over the stored mask; empty: the file removed
    };
    const std::string text = "not a picture\n";
    // The huge file claims 40000 x 40000, which at 4 bytes a pixel would be 6.4 billion bytes,
    // more than 32 bits can count. The cut one keeps 20 of its 33 bytes: signature, length, name
    // and width, so it ends before the height.
    const Case cases[] = {
        {"missing", {}},
        {"text", std::vector<uint8_t>(text.begin(), text.end())},
        {"huge", PngHeaderOnly(40000, 40000)},
        {"cut", Prefix(PngHeaderOnly(2, 2), 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mask is still a good file while the container is built. It is damaged afterwards, at
        // the path the mask object reports, so the failure comes when the panel decodes it.
        Orvi::ObjectContainer* frame = AddFrame(path);
        Frame panel(Page(), &note_);
        panel.SetControlObject(frame);
        std::string stored;
        ASSERT_EQ(Orvi::ToUtf8(mask_->GetImagePath(), stored), 0);
        ASSERT_FALSE(stored.empty());
        if (c.bytes.empty())
            ASSERT_EQ(std::remove(stored.c_str()), 0);
        else
            WriteBytes(stored, c.bytes);
        const Pixels before = Current(picture_);
        BitmapPtr photo = Gradient(4, 4, 77);
        EXPECT_EQ(panel.CreateFrameShapeBitmap(photo.get()), nullptr);
        // A failed cut has to stop changeImage before its first edit: the photo, the retake mark
        // and the redraw count all stay as they were.
        panel.changeImage(photo.get(), 0);
        EXPECT_EQ(Current(picture_).pixels, before.pixels);
        EXPECT_EQ(ExtraText(frame, "isRetake"), "");
        EXPECT_EQ(panel.changes, 0);
    }
}

TEST_F(PhotoFramePanelTest, PhotosThatAreNot32BitAreRefused) {
    const std::string path = MaskFile("mask.png", std::vector<uint32_t>(4, kOpaqueBlack), 2, 2);
    Orvi::ObjectContainer* frame = AddFrame(path);
    Frame panel(Page(), &note_);
    panel.SetControlObject(frame);
    std::vector<uint8_t> grey(16, 0x80);
    BitmapPtr eightBit(
        Orvi::BitmapFactory::CreateBitmap(grey.data(), 4, 4, 4, Orvi::Bitmap::FORMAT_8BIT, true));
    // The checks on this bitmap are skipped if the factory returns null for the format. The null
    // photo below is tried in either case.
    if (eightBit) {
        EXPECT_EQ(panel.CreateFrameShapeBitmap(eightBit.get()), nullptr);
        const Pixels before = Current(picture_);
        panel.changeImage(eightBit.get(), 0);
        EXPECT_EQ(Current(picture_).pixels, before.pixels);
    }
    EXPECT_EQ(panel.CreateFrameShapeBitmap(nullptr), nullptr);
    panel.changeImage(nullptr, 0);
    EXPECT_EQ(panel.changes, 0);
}

TEST_F(PhotoFramePanelTest, APictureBorderGoesOnTheFrameAndItsIndexReads) {
    Orvi::ObjectContainer* frame = AddFrame("");
    Frame panel(Page(), &note_);
    panel.SetControlObject(frame);
    BitmapPtr border = Filled(9, 9, 0xFF202020u);
    // The border goes on the frame image, but its index is stored as a text on the photo, so one
    // call has to change both objects.
    panel.setImageBorder(border.get(), Orvi::Rect{3, 3, 3, 3}, 5, 2, 2, 2, 2);
    EXPECT_EQ(picture_->GetBorderType(), 0);
    EXPECT_EQ(frame_->GetBorderType(), 4);
    EXPECT_EQ(panel.getBorderType(), 4);
    EXPECT_EQ(ExtraText(picture_, "imageBorder"), "5");
    EXPECT_EQ(panel.getImageBorder(), 5);
    // A line border on the frame: no picture border to report.
    panel.setBorderColor(static_cast<int>(0xFF0000FFu));
    EXPECT_EQ(frame_->GetBorderType(), 1);
    EXPECT_EQ(panel.getBorderColor(), static_cast<int>(0xFF0000FFu));
    EXPECT_EQ(ExtraText(picture_, "imageBorder"), "-1");
    EXPECT_EQ(panel.getImageBorder(), -1);
    // A picture border put on the photo itself, as the multi-selection panel does, reads too.
    ASSERT_TRUE(picture_->SetImageBorder(border.get(), Orvi::Rect{3, 3, 3, 3}));
    ASSERT_TRUE(picture_->SetBorderType(Orvi::ObjectImage::BORDER_TYPE_IMAGE));
    // The frame image still has its line border at this point, so the index has to be found
    // through the photo's own border type.
    SetExtraText(picture_, "imageBorder", "5");
    EXPECT_EQ(panel.getImageBorder(), 5);
}

TEST_F(PhotoFramePanelTest, AWidthScalingToZeroLeavesTheFrameWithoutBorder) {
    Orvi::ObjectContainer* frame = AddFrame("");
    Frame panel(Page(), &note_);
    panel.SetControlObject(frame);
    // Put there beforehand, so that the -1 further down proves it was overwritten.
    SetExtraText(picture_, "imageBorder", "4");
    // 20 tenths times the ratio 3 is 6. With the ratio 0 the width comes to 0, and the border type
    // then goes to 0 instead of staying a line border of no width.
    panel.setBorderWidth(20, 3);
    EXPECT_EQ(panel.getBorderType(), 1);
    EXPECT_FLOAT_EQ(panel.getBorderWidth(), 6);
    panel.setBorderWidth(20, 0);
    EXPECT_EQ(panel.getBorderType(), 0);
    EXPECT_EQ(ExtraText(picture_, "imageBorder"), "-1");
    panel.setBorderNone();
    EXPECT_EQ(panel.getBorderWidth(), 0);
}

TEST_F(PhotoFramePanelTest, CropIsReadFromThePhotoAndNotSet) {
    Orvi::ObjectContainer* frame = AddFrame("", 40, 40);
    // Set on the photo directly, since the panel's own setter does nothing for this container.
    ASSERT_TRUE(picture_->SetCropRect(Orvi::Rect{2, 3, 30, 31}));
    Frame panel(Page(), &note_);
    panel.SetControlObject(frame);
    panel.setCropRect(5, 5, 10, 10);
    const Orvi::RectF crop = panel.getCropRect();
    EXPECT_EQ(crop.left, 2);
    EXPECT_EQ(crop.top, 3);
    EXPECT_EQ(crop.right, 30);
    EXPECT_EQ(crop.bottom, 31);
    EXPECT_EQ(panel.changes, 0);
}

TEST_F(PhotoFramePanelTest, EffectsApplyToThePhotoFromItsUnfilteredCopy) {
    Orvi::ObjectContainer* frame = AddFrame("", 24, 18);
    const Pixels original = Current(picture_);
    const Pixels framed = Current(frame_);
    auto* panel = PanelFor<ObjectPanelContainerPhotoFrame>(frame);
    ASSERT_NE(panel, nullptr);
    // Effect 0 comes first here, before any other effect, and must leave the photo unchanged.
    panel->setSketchEffect(0, 0);
    EXPECT_TRUE(Same(Current(picture_), original));
    panel->setSketchEffect(1, 2);
    EXPECT_FALSE(Same(Current(picture_), original));
    // Follows effect 1 without a reset between them. If effects were stacked, the photo would not
    // match the preview, which is made from the unfiltered copy.
    panel->setSketchEffect(2, 2);
    BitmapPtr negative(panel->getSketchEffect(nullptr, 2, 2));
    ASSERT_NE(negative, nullptr);
    EXPECT_TRUE(Same(Current(picture_), PictureOf(negative.get())));
    panel->setSketchEffect(0, 0);
    EXPECT_TRUE(Same(Current(picture_), original));
    EXPECT_EQ(Current(frame_).pixels, framed.pixels);
    // The addresses are compared: the published source is the panel's own copy and not a
    // duplicate.
    EXPECT_EQ(panels_->getSketchPreviewSource().get(), panel->getObjectBitmap());
}

}  // namespace

namespace {

using namespace frame_test;

// Has no helper for building frames: the mask here comes from a bitmap and not from a file, so the
// test puts its container together itself.
class PhotoFrameStoredMaskTest : public FramePanelTest {};

TEST_F(PhotoFrameStoredMaskTest, AMaskStoredFromABitmapCutsLikeItsFile) {
    // Black on the left half, clear on the right, set from a bitmap: the note stores it in its
    // lossy form.
    std::vector<uint32_t> words(32 * 16, 0);
    // Only x from 0 to 15 is filled; the other half keeps the zeros it was created with.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) words[static_cast<size_t>(y) * 32 + x] = 0xFF000000u;
    BitmapPtr maskBitmap = FromWords(words, 32, 16);
    BitmapPtr photo = Filled(32, 16, 0xFF3366CCu);
    Orvi::ObjectImage* picture = Image(photo.get(), Orvi::RectF{10, 10, 74, 42});
    Orvi::ObjectImage* mask = Image(maskBitmap.get(), Orvi::RectF{10, 10, 74, 42});
    // The third image is needed for the roles: with two children the second would be the frame,
    // and there would be no mask to cut with.
    Orvi::ObjectContainer* frame =
        Container(10, {picture, mask, Image(photo.get(), Orvi::RectF{8, 8, 76, 44})});
    ObjectPanelContainerPhotoFrame panel(Page(), &note_);
    panel.SetControlObject(frame);
    BitmapPtr cut(panel.CreateFrameShapeBitmap(photo.get()));
    ASSERT_NE(cut, nullptr);
    const Pixels out = PictureOf(cut.get());
    // The expected values are exact although the mask is stored with loss, because the mask only
    // decides which pixels stay and their colour comes from the photo. Black that comes back
    // slightly off must still count as black, right up to the edge at x = 16.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(WordAt(out, x, y), x < 16 ? 0xFF3366CCu : 0u) << x << "," << y;
}

}  // namespace
