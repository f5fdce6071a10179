/*
 * Checks the engine's bitmap, rectangle, text, clock and folder helpers through their public
 * calls, with results worked out by hand. Helpers that can fail are checked on two channels, the
 * return value and the code left in Error, so the error is set to 0 before a call whose code is
 * examined. Bitmaps are drawn on through cairo and read back from the same memory, which needs a
 * flush in between and an explicit delete at the end. Folder checks work inside a temporary
 * directory, and the rectangle checks often feed one result into the next call, so their order
 * matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "Util/OrviEngineUtil.h"
#include "kavel_test/Files.h"
#include "kavel_test/Floats.h"
#include "kavel_test/Pictures.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/EngineUtil.h"
#include "orvi/Error.h"

namespace {

using kavel_test::ExpectRect;
using Orvi::CanvasBitmap;
using Orvi::Error;
using Orvi::PointF;
using Orvi::Rect;
using Orvi::RectF;

// --- canvas bitmaps ---

TEST(CanvasBitmap, OwnBufferIsTransparentAndSharedByBitmapAndCairo) {
    // A null buffer makes the bitmap allocate its own pixels. A row is 7 pixels of 4 bytes, so 28
    // bytes with no padding.
    CanvasBitmap* cb = GetCanvasBitmap(7, 5, nullptr);
    ASSERT_NE(cb, nullptr);
    EXPECT_FALSE(cb->isExternalBuffer);
    EXPECT_EQ(cb->GetWidth(), 7);
    EXPECT_EQ(cb->GetHeight(), 5);
    EXPECT_EQ(cb->GetRowBytes(), 28);
    EXPECT_EQ(cb->GetFormat(), Orvi::Bitmap::FORMAT_ARGB32);
    // Cairo must draw straight into the bitmap's memory. With a copy, or with another stride,
    // drawing and direct pixel access would disagree.
    EXPECT_EQ(cairo_image_surface_get_data(cb->surface), cb->GetBuffer());
    EXPECT_EQ(cairo_image_surface_get_stride(cb->surface), 28);
    EXPECT_EQ(cairo_get_target(cb->canvas), cb->surface);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(kavel_test::PixelAt(*cb, x, y), 0u);
    // A pointer to it is a bitmap pointer.
    Orvi::Bitmap* asBitmap = cb;
    EXPECT_EQ(dynamic_cast<CanvasBitmap*>(asBitmap), cb);
    DeleteCanvasBitmap(cb);
}

TEST(CanvasBitmap, CairoFillOverCallerBufferReadsBackAndDeletingLeavesTheBuffer) {
    // The vector must outlive the bitmap, which works on this memory directly. The filler is not
    // zero, so an unwanted clear would show.
    std::vector<uint32_t> pixels(4 * 3, 0x11223344u);
    CanvasBitmap* cb = GetCanvasBitmap(4, 3, reinterpret_cast<unsigned char*>(pixels.data()));
    ASSERT_NE(cb, nullptr);
    EXPECT_TRUE(cb->isExternalBuffer);
    EXPECT_EQ(cb->GetBuffer(), reinterpret_cast<uint8_t*>(pixels.data()));
    // Untouched: the caller's pixels are not cleared.
    EXPECT_EQ(kavel_test::PixelAt(*cb, 3, 2), 0x11223344u);

    // The rectangle starts at 1, 1 and is 2 wide and 1 high, so it covers columns 1 and 2 of row
    // 1. The checks of columns 0 and 3 catch a fill that spills over.
    cairo_rectangle(cb->canvas, 1, 1, 2, 1);
    cairo_set_source_rgba(cb->canvas, 1.0, 0.0, 0.0, 0.5);
    // SOURCE replaces the pixel. The default operator would blend the half-transparent red with
    // the filler and give another value.
    cairo_set_operator(cb->canvas, CAIRO_OPERATOR_SOURCE);
    cairo_fill(cb->canvas);
    // Cairo may hold back drawing until a flush, so the pixels are read from memory after it.
    cairo_surface_flush(cb->surface);
    // Premultiplied: half-transparent red is 0x80800000.
    EXPECT_EQ(kavel_test::PixelAt(*cb, 1, 1), 0x80800000u);
    EXPECT_EQ(kavel_test::PixelAt(*cb, 2, 1), 0x80800000u);
    EXPECT_EQ(kavel_test::PixelAt(*cb, 0, 1), 0x11223344u);
    EXPECT_EQ(kavel_test::PixelAt(*cb, 3, 1), 0x11223344u);
    // GetPixel gives the same pixel with red and blue changing places: 0x80800000 in memory comes
    // back as 0x80000080, with alpha still in the top byte.
    EXPECT_EQ(cb->GetPixel(1, 1), static_cast<int>(0x80000080u));

    DeleteCanvasBitmap(cb);
    // The buffer is the caller's still (AddressSanitizer would report a free) and keeps the fill.
    EXPECT_EQ(pixels[1 * 4 + 1], 0x80800000u);
    EXPECT_EQ(pixels[0], 0x11223344u);
    // Deleting null is accepted, so callers need no check of their own.
    DeleteCanvasBitmap(nullptr);
}

TEST(CanvasBitmap, HostileSizesFailCleanly) {
    // Each row pairs a size with the error it must leave. Zero, negative and oversized sides all
    // give the same code, whichever of the two sides is at fault.
    const struct {
        int width, height;
        unsigned long code;
    } cases[] = {
        {0, 10, Error::E_INVALID_ARG},
        {10, 0, Error::E_INVALID_ARG},
        {-1, 10, Error::E_INVALID_ARG},
        {10, -1, Error::E_INVALID_ARG},
        {16385, 1, Error::E_INVALID_ARG},
        {1, 16385, Error::E_INVALID_ARG},
        {INT_MAX, INT_MAX, Error::E_INVALID_ARG},
        {INT_MIN, 5, Error::E_INVALID_ARG},
        {1000000000, 1000000000, Error::E_INVALID_ARG},
        // width x height x 4 overflows an int here, which must not wrap into a small buffer.
        {16384, 16384 * 2, Error::E_INVALID_ARG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Clearing the error first keeps a code left by the previous row from satisfying this one.
        Error::SetError(0);
        EXPECT_EQ(GetCanvasBitmap(c.width, c.height, nullptr), nullptr);
        EXPECT_EQ(Error::GetError(), c.code);
    }
    // The largest side is taken.
    CanvasBitmap* wide = GetCanvasBitmap(16384, 1, nullptr);
    // 16384 is still accepted where 16385 was refused above, so the limit includes its own value.
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->GetRowBytes(), 16384 * 4);
    DeleteCanvasBitmap(wide);
}

// An error in a cairo context is sticky: later drawing calls on it do nothing. CheckCanvas
// therefore has to supply a working context, and it returns false once so that the caller learns
// of the lost state.
TEST(CanvasBitmap, ContextInErrorIsRebuiltAndReported) {
    CanvasBitmap* cb = GetCanvasBitmap(4, 4, nullptr);
    ASSERT_NE(cb, nullptr);
    EXPECT_TRUE(cb->CheckCanvas());
    cairo_scale(cb->canvas, 0, 0);  // a singular matrix puts the context in error for good
    EXPECT_NE(cairo_status(cb->canvas), CAIRO_STATUS_SUCCESS);
    Error::SetError(0);
    EXPECT_FALSE(cb->CheckCanvas());
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    // The canvas is read from the bitmap again after CheckCanvas, as the context may have been
    // replaced. A pointer kept from before the call must not be used.
    ASSERT_EQ(cairo_status(cb->canvas), CAIRO_STATUS_SUCCESS);
    cairo_set_source_rgba(cb->canvas, 0, 0, 1, 1);
    cairo_paint(cb->canvas);
    cairo_surface_flush(cb->surface);
    // Opaque blue in the last pixel shows that the new context paints the bitmap's own surface, up
    // to its far corner.
    EXPECT_EQ(kavel_test::PixelAt(*cb, 3, 3), 0xFF0000FFu);
    EXPECT_TRUE(cb->CheckCanvas());
    DeleteCanvasBitmap(cb);
}

// --- rectangle helpers ---

TEST(EngineRect, MakeRectGrowsFromAPoint) {
    // The rectangle starts as the single point 5, 5. MakeRect stretches it to take in a point and
    // returns true once it has both width and height.
    RectF r;
    SetRect(&r, 5, 5, 5, 5);
    PointF same{5, 5};
    EXPECT_FALSE(MakeRect(&r, &same));
    PointF right{8, 5};
    EXPECT_FALSE(MakeRect(&r, &right));  // a line still
    PointF below{8, 9};
    EXPECT_TRUE(MakeRect(&r, &below));
    ExpectRect(r, 5, 5, 8, 9);
    // A point to the upper left moves just the left and top edges; 8 and 9 stay.
    PointF leftAbove{1, 2};
    EXPECT_TRUE(MakeRect(&r, &leftAbove));
    ExpectRect(r, 1, 2, 8, 9);
}

TEST(EngineRect, JoinRect) {
    const RectF valid{1, 2, 3, 4};
    RectF empty;
    // An empty destination takes over the source as it is. A plain union with an empty record at
    // the origin would drag the left and top edges to 0.
    RectF dst = empty;
    JoinRect(&dst, &valid);
    ExpectRect(dst, 1, 2, 3, 4);
    dst = valid;
    JoinRect(&dst, &empty);
    ExpectRect(dst, 1, 2, 3, 4);
    // The union takes the outermost edge on each side: left 1 of 1 and 10, top -5 of 2 and -5,
    // right 12 of 3 and 12, bottom 4 of 4 and 3.
    const RectF far{10, -5, 12, 3};
    JoinRect(&dst, &far);
    ExpectRect(dst, 1, -5, 12, 4);
    // A null on either side makes the call do nothing, and the destination keeps its last value.
    JoinRect(nullptr, &valid);
    JoinRect(&dst, nullptr);
    ExpectRect(dst, 1, -5, 12, 4);

    // The integer form follows the same rule: the empty start is replaced by 1, 1, 3, 3, and the
    // second join then moves left to -2 and bottom to 7.
    Rect idst{0, 0, 0, 0};
    const Rect isrc{1, 1, 3, 3};
    Orvi::JoinIntRect(&idst, &isrc);
    EXPECT_EQ(idst.right, 3);
    const Rect iother{-2, 2, 2, 7};
    Orvi::JoinIntRect(&idst, &iother);
    EXPECT_EQ(idst.left, -2);
    EXPECT_EQ(idst.bottom, 7);
    Orvi::JoinIntRect(nullptr, &isrc);
}

TEST(EngineRect, IntersectionsAndContainment) {
    const RectF a{0, 0, 10, 10};
    // Both rectangles have an edge at x = 10. Sharing an edge is no intersection, and the output
    // is empty after such a call.
    const RectF touching{10, 0, 20, 10};
    const RectF overlapping{5, 5, 15, 15};
    EXPECT_FALSE(Orvi::IsIntersectRectF(&a, &touching));
    RectF out;
    EXPECT_FALSE(Orvi::IntersectRectF(&out, &a, &touching));
    EXPECT_TRUE(Orvi::IsEmptyRectF(&out));
    EXPECT_TRUE(Orvi::IsIntersectRectF(&a, &overlapping));
    EXPECT_TRUE(Orvi::IntersectRectF(&out, &a, &overlapping));
    ExpectRect(out, 5, 5, 10, 10);
    // This one lies within the other but has no width, so it intersects nothing.
    const RectF emptyInside{2, 2, 2, 8};
    EXPECT_FALSE(Orvi::IsIntersectRectF(&a, &emptyInside));

    const Rect ia{0, 0, 10, 10}, itouch{0, 10, 10, 20}, iover{9, 9, 11, 11};
    Rect iout;
    EXPECT_FALSE(Orvi::IsIntersectRect(&ia, &itouch));
    EXPECT_TRUE(Orvi::IntersectRect(&iout, &ia, &iover));
    EXPECT_EQ(iout.left, 9);
    EXPECT_EQ(iout.right, 10);

    // ContainsPointF counts the left and top edges but not the right and bottom ones, so adjoining
    // rectangles never both claim a point. IsPointInsideRectF leaves out all four edges. The two
    // differ at 0, 5 and agree at 10, 5.
    const struct {
        float x, y;
        bool contains, inside;
    } points[] = {
        {0, 0, true, false},        {0, 5, true, false},       {5, 0, true, false},
        {10, 5, false, false},      {5, 10, false, false},     {5, 5, true, true},
        {9.99f, 9.99f, true, true}, {-0.01f, 5, false, false},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        EXPECT_EQ(Orvi::ContainsPointF(&a, p.x, p.y), p.contains);
        EXPECT_EQ(Orvi::IsPointInsideRectF(&a, p.x, p.y), p.inside);
    }
    // Unlike the point check, containment of a rectangle accepts equal edges on all sides, so a
    // rectangle contains itself.
    const RectF same = a;
    const RectF bigger{-1, 0, 10, 10};
    EXPECT_TRUE(Orvi::ContainsRectF(&a, &same));
    EXPECT_FALSE(Orvi::ContainsRectF(&a, &bigger));
    EXPECT_TRUE(Orvi::ContainsRectF(&bigger, &a));
}

TEST(EngineRect, EdgeArithmetic) {
    RectF r{0.5f, 0.5f, 1.2f, 1.2f};
    // Rounds outwards, so that the result covers the original: 0.5 goes down to 0 and 1.2 up to 2.
    // Below zero the directions hold, with -1.5 going to -2 and -0.2 to 0.
    ExtendRectF(&r);
    ExpectRect(r, 0, 0, 2, 2);
    RectF n{-0.5f, -1.5f, -0.2f, 3.0f};
    ExtendRectF(&n);
    ExpectRect(n, -1, -2, 0, 3);
    // Grows by 3 on each side, from 0..2 to -3..5. The Offset after it then moves the rectangle
    // without changing its size.
    IncreaseRect(&r, 3);
    ExpectRect(r, -3, -3, 5, 5);
    Offset(&r, 1, -2);
    ExpectRect(r, -2, -5, 6, 3);
    SetEmpty(&r);
    ExpectRect(r, 0, 0, 0, 0);
    RectF t{1, 2, 3, 4};
    // Scales first and adds the offset afterwards: left is 1 * 2 + 10 = 12 and bottom is 4 * 3 +
    // 20 = 32. Adding first would give 22 for left.
    Orvi::TransformRectF(&t, 10, 20, 2, 3);
    ExpectRect(t, 12, 26, 16, 32);
    // Moves by the second value less the first, here 1 - 6 = -5, so top goes from 26 to 21 and the
    // height stays 6.
    Orvi::ShiftRectFVertical(&t, 6, 1);
    ExpectRect(t, 12, 21, 16, 27);
    Orvi::ShiftRectFVertical(nullptr, 1, 2);
    // Nothing is compared here; the calls just have to return, with a label and with a null one.
    printRectF(&t, "label");
    printRectF(&t, nullptr);
}

TEST(EngineRect, CoordinateConversions) {
    const RectF start{100, 40, 300, 90};
    RectF r = start;
    // Absolute divides by the ratio and then adds the offset: 100 / 2 + 50 = 100 and 90 / 2 + 60 =
    // 105. Relative undoes it in reverse order, (105 - 60) * 2 = 90.
    Orvi::AbsoluteRect(&r, 50, 60, 2);
    ExpectRect(r, 100, 80, 200, 105);
    Orvi::RelativeRect(&r, 50, 60, 2);
    ExpectRect(r, 100, 40, 300, 90);

    // A ratio of 0 or one that is no number leaves the record as it was.
    for (float ratio :
         {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(ratio);
        // The record is set afresh for each ratio, and one comparison after the four calls covers
        // them all.
        r = start;
        Orvi::AbsoluteRect(&r, 5, 5, ratio);
        Orvi::RelativeRect(&r, 5, 5, ratio);
        Orvi::DivideRect(&r, ratio);
        Orvi::MultiplyRect(&r, ratio);
        ExpectRect(r, 100, 40, 300, 90);
    }
    Orvi::AbsoluteRect(static_cast<RectF*>(nullptr), 1, 1, 1);
    Orvi::MovePoint(static_cast<PointF*>(nullptr), 1, 1);

    // Integer forms compute in floating point and truncate toward zero.
    Rect ir{-3, 3, 7, -7};
    // Dividing -3 by 2 gives -1.5 and so -1, where rounding down would give -2.
    Orvi::DivideRect(&ir, 2);
    EXPECT_EQ(ir.left, -1);
    EXPECT_EQ(ir.top, 1);
    EXPECT_EQ(ir.right, 3);
    EXPECT_EQ(ir.bottom, -3);
    Orvi::Point ip{10, 21};
    Orvi::AbsolutePoint(&ip, 0.5f, 0.5f, 4);  // 2.5 + 0.5, 5.25 + 0.5
    // The fraction is dropped once, after the offset is added. Cutting 2.5 to 2 before adding 0.5
    // would give 2 here.
    EXPECT_EQ(ip.x, 3);
    EXPECT_EQ(ip.y, 5);
    PointF p{3, 4};
    Orvi::MovePoint(&p, 1, 2);
    Orvi::MoveBackPoint(&p, 0.5f, 0.5f);
    // By now x is 3 + 1 - 0.5 = 3.5 and y is 4 + 2 - 0.5 = 5.5, which double to 7 and 11.
    Orvi::MultiplyPoint(&p, 2);
    EXPECT_FLOAT_EQ(p.x, 7);
    EXPECT_FLOAT_EQ(p.y, 11);
    // The offset comes off before the scaling: (7 - 1) * 0.5 = 3 and (11 - 1) * 0.5 = 5.
    Orvi::RelativePoint(&p, 1, 1, 0.5f);
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.y, 5);
}

TEST(EngineUtil, StringToUtf8) {
    auto text = kavel_test::Str("Grüße/页");
    char* out = nullptr;
    Orvi::StringToUTF8(text.get(), &out);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "Grüße/页");
    // The converted text is an array the caller owns and must release with delete[].
    delete[] out;
    // With null text the output pointer is left alone, so a caller has to initialise it to tell
    // whether anything was produced.
    char sentinel = 0;
    char* kept = &sentinel;
    Orvi::StringToUTF8(nullptr, &kept);
    EXPECT_EQ(kept, &sentinel);
}

TEST(EngineUtil, TimeStampDoesNotGoBack) {
    const int first = GetTimeStamp();
    usleep(20 * 1000);
    const int second = GetTimeStamp();
    // The tick count wraps like a 32-bit counter.
    const uint32_t elapsed = static_cast<uint32_t>(second) - static_cast<uint32_t>(first);
    // Unsigned subtraction stays right across a wrap: from 0xFFFFFFF8 to 0x0000000C it gives 20.
    // The bound is 19 rather than 20 to allow for a tick lost to rounding.
    EXPECT_GE(elapsed, 19u);
    EXPECT_LT(elapsed, 10000u);
}

// --- folders ---

TEST(EngineDir, CreateDir) {
    kavel_test::TempDir dir;
    auto made = kavel_test::Str(dir / "page");
    EXPECT_TRUE(CreateDir(made.get()));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "page"));
    kavel_test::WriteFile(dir / "page/keep", "x");
    EXPECT_TRUE(CreateDir(made.get()));  // exists: used as it is
    EXPECT_TRUE(kavel_test::Exists(dir / "page/keep"));

    // CreateDir makes one level and not the parents, so a path below a missing folder fails.
    auto orphan = kavel_test::Str(dir / "missing/page");
    Error::SetError(0);
    EXPECT_FALSE(CreateDir(orphan.get()));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);

    // A file where the folder should be is no folder.
    kavel_test::WriteFile(dir / "file", "x");
    auto file = kavel_test::Str(dir / "file");
    Error::SetError(0);
    EXPECT_FALSE(CreateDir(file.get()));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    // The failed call must also leave the file in the way untouched.
    EXPECT_EQ(kavel_test::ReadFile(dir / "file"), "x");

    Error::SetError(0);
    EXPECT_FALSE(CreateDir(nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST(EngineDir, RemoveDirKeepsSubfoldersUnlessAsked) {
    kavel_test::TempDir dir;
    const std::string root = dir / "cache";
    std::filesystem::create_directories(root + "/history/deep");
    kavel_test::WriteFile(root + "/bitmap_0000.bin", "a");
    kavel_test::WriteFile(root + "/history/undo.raw", "b");
    kavel_test::WriteFile(root + "/history/deep/x", "c");

    // The first flag asks for subfolders to be emptied too, the second for the folders themselves
    // to go. With neither, just the files directly in the root are deleted.
    EXPECT_EQ(RemoveDir(root.c_str(), false, false), 0);
    EXPECT_FALSE(kavel_test::Exists(root + "/bitmap_0000.bin"));
    EXPECT_TRUE(kavel_test::Exists(root + "/history/undo.raw"));

    EXPECT_EQ(RemoveDir(root.c_str(), true, false), 0);
    EXPECT_FALSE(kavel_test::Exists(root + "/history/undo.raw"));
    EXPECT_FALSE(kavel_test::Exists(root + "/history/deep/x"));
    // Without the second flag the files go at each depth while the folder tree stays ready for
    // use.
    EXPECT_TRUE(std::filesystem::is_directory(root + "/history/deep"));

    EXPECT_EQ(RemoveDir(root.c_str(), true, true), 0);
    EXPECT_FALSE(std::filesystem::exists(root));
    // A root that is already gone is reported as -1, not as success, so a second removal fails.
    EXPECT_EQ(RemoveDir(root.c_str(), true, true), -1);
    EXPECT_EQ(RemoveDir(nullptr, true, true), -1);
}

TEST(EngineDir, RemoveDirNeverFollowsLinksOutOfTheFolder) {
    kavel_test::TempDir dir;
    const std::string outside = dir / "outside";
    const std::string root = dir / "cache";
    std::filesystem::create_directories(outside + "/sub");
    std::filesystem::create_directories(root);
    kavel_test::WriteFile(outside + "/precious", "p");
    kavel_test::WriteFile(outside + "/sub/precious2", "q");
    std::filesystem::create_directory_symlink(outside, root + "/folder-link");
    std::filesystem::create_symlink(outside + "/precious", root + "/file-link");

    // The links themselves must go, or the root could not be removed, while the files and folders
    // they point to stay.
    EXPECT_EQ(RemoveDir(root.c_str(), true, true), 0);
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_EQ(kavel_test::ReadFile(outside + "/precious"), "p");
    EXPECT_EQ(kavel_test::ReadFile(outside + "/sub/precious2"), "q");

    // A path that is itself a link is not followed either.
    const std::string link = dir / "link-to-outside";
    std::filesystem::create_directory_symlink(outside, link);
    EXPECT_EQ(RemoveDir(link.c_str(), true, true), -1);
    EXPECT_TRUE(kavel_test::Exists(outside + "/precious"));
}

TEST(EngineDir, GetDirSizeSumsInSixtyFourBits) {
    kavel_test::TempDir dir;
    const std::string root = dir / "cache";
    std::filesystem::create_directories(root + "/sub");
    kavel_test::WriteFile(root + "/a", std::string(100, 'a'));
    kavel_test::WriteFile(root + "/sub/b", std::string(23, 'b'));
    EXPECT_EQ(GetDirSize(root.c_str()), 123);
    // Files past 2 GiB in all (sparse, so the disk is not filled).
    const int64_t big = (int64_t{3} << 30) + 7;
    { std::ofstream(root + "/sub/big").put('x'); }
    // Sets the length to exactly big, counting the byte written before, so the total grows by big
    // and not by one more. 3 GiB + 7 does not fit a signed 32-bit integer.
    ASSERT_EQ(truncate((root + "/sub/big").c_str(), big), 0);
    EXPECT_EQ(GetDirSize(root.c_str()), 123 + big);
    // A link is not followed, so what it points to is not counted.
    kavel_test::WriteFile(dir / "elsewhere", std::string(1000, 'e'));
    std::filesystem::create_symlink(dir / "elsewhere", root + "/link");
    EXPECT_EQ(GetDirSize(root.c_str()), 123 + big);
    // A missing folder counts as size 0, so the result does not tell it from an empty one.
    EXPECT_EQ(GetDirSize((dir / "missing").c_str()), 0);
    EXPECT_EQ(GetDirSize(nullptr), 0);
}

}  // namespace
