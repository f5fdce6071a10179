// The bitmap factory: the shared decode cache, premultiplied pixels, clones, rotations, mirror
// images, loads at a size, and saving by extension (read back by ImageMagick).
#include "orvi/BitmapFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BitmapFactoryInternal/BitmapFactoryInternal.h"
#include "ImageTestSupport.h"
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/Error.h"
#include "orvi/Log.h"

namespace {

namespace bfi = Orvi::BitmapFactoryInternal;
using kavel_test::LogCapture;
using kavel_test::Str;
using Orvi::Bitmap;
using Orvi::BitmapFactory;
using Orvi::Error;

// Every owned bitmap goes back through the factory, which drops one reference on a shared body
// instead of freeing it outright. unique_ptr skips the deleter for null, so a failed creation can
// be wrapped as it is. The Bitmaps that tests build on the stack with Construct must not be put in
// a BitmapPtr.
struct Destroy {
    void operator()(Bitmap* b) const { BitmapFactory::DestroyBitmap(b); }
};
using BitmapPtr = std::unique_ptr<Bitmap, Destroy>;

// A failed load comes back as an empty pointer with the code left in Error, so callers assert on
// the result before they use it. The converted path is a temporary that lives until the call has
// finished.
BitmapPtr Load(const std::string& path) {
    return BitmapPtr(BitmapFactory::CreateBitmap(Str(path).get()));
}

// A width x height ARGB32 bitmap whose pixel (x, y) is B = x, G = y, R = tag, A = 255.
BitmapPtr Pattern(int width, int height, uint8_t tag = 7, bool isMutable = false) {
    // Widening width first makes the whole product size_t arithmetic, so it is not computed in
    // int.
    std::vector<uint8_t> px(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are packed without padding: in a 3 x 2 pattern pixel (2, 1) starts at byte (1 *
            // 3 + 2) * 4 = 20.
            uint8_t* p = &px[(size_t(y) * width + x) * 4];
            // The coordinates are cut to 8 bits, so pixels are told apart by position only up to
            // 256 in each direction. With alpha 255 the premultiplied and the straight colours are
            // the same, so a pattern can pass through a lossless file unchanged.
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = tag;
            p[3] = 255;
        }
    // The factory copies the buffer, so px may go out of scope on return.
    return BitmapPtr(BitmapFactory::CreateBitmap(px.data(), width, height, width * 4,
                                                 Bitmap::FORMAT_ARGB32, isMutable));
}

// The row step comes from the bitmap, but the pixel step is fixed at 4 bytes, so this suits ARGB32
// only. Nothing checks x and y against the size; with rows of 12 bytes, (2, 1) is at offset 12 + 8
// = 20.
const uint8_t* PixelAt(const Bitmap* b, int x, int y) {
    return b->GetBuffer() + y * b->GetRowBytes() + x * 4;
}

TEST(BitmapFactory, OnePathSharesOneDecodedBody) {
    kavel_test::TempDir dir;
    BitmapPtr src = Pattern(3, 2);
    ASSERT_TRUE(BitmapFactory::SaveBitmap(src.get(), Str(dir / "a.png").get(), 0));

    BitmapPtr first = Load(dir / "a.png");
    BitmapPtr second = Load(dir / "a.png");
    ASSERT_TRUE(first && second);
    // Two handles hold the one body, so its count is 2; releasing the first below must bring it to
    // 1 and leave the second usable.
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_TRUE(Bitmap::IsSame(first.get(), second.get()));
    EXPECT_EQ(first->GetBuffer(), second->GetBuffer());
    EXPECT_FALSE(first->IsMutable());
    EXPECT_EQ(first->GetFormat(), Bitmap::FORMAT_ARGB32);

    // Another spelling of the path is another entry.
    BitmapPtr other = Load(dir / "./a.png");
    ASSERT_TRUE(other);
    // Both spellings reach the same file on disk, so the cache goes by the path text as given and
    // does not resolve it first.
    EXPECT_FALSE(Bitmap::IsSame(first.get(), other.get()));

    // The id is kept as a plain number because the bitmap cannot be asked once it is released.
    // Comparing buffer addresses would prove nothing, as the allocator may hand the same block out
    // again.
    const int id = first->GetId();
    first.reset();
    EXPECT_EQ(second->GetRefCount(), 1);
    second.reset();
    BitmapPtr again = Load(dir / "a.png");
    ASSERT_TRUE(again);
    EXPECT_NE(again->GetId(), id);  // decoded anew once the last holder went
}

TEST(BitmapFactory, RewrittenFileIsNotServedFromTheCache) {
    kavel_test::TempDir dir;
    const std::string path = dir / "p.raw";
    BitmapPtr red = Pattern(2, 2, 200);
    BitmapPtr blue = Pattern(2, 2, 10);
    ASSERT_TRUE(BitmapFactory::SaveBitmap(red.get(), Str(path).get(), 0));
    // This holder stays alive through the rewrite, so a live cache entry exists when the file
    // changes. Were it released first, the next load would decode afresh anyway and the check for
    // a stale entry would not be exercised.
    BitmapPtr before = Load(path);
    ASSERT_TRUE(before);
    EXPECT_EQ(PixelAt(before.get(), 0, 0)[2], 200);

    // Same size, rewritten by another writer, modification time moved on.
    std::vector<uint8_t> bytes = kavel_test::ReadBytes(path);
    // In this raw file the pixels start at byte 15, and red is the third byte of each B, G, R, A
    // group. The loop therefore changes bytes 17, 21, 25 and so on, and leaves the header and the
    // other channels alone.
    for (size_t i = 15 + 2; i < bytes.size(); i += 4) bytes[i] = 10;
    kavel_test::WriteBytes(path, bytes);
    // The size is unchanged, so the time is what can show the rewrite. Two writes close together
    // may get the same timestamp on a coarse file system; the explicit step of two seconds rules
    // that out.
    std::filesystem::last_write_time(
        path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    BitmapPtr after = Load(path);
    ASSERT_TRUE(after);
    EXPECT_EQ(PixelAt(after.get(), 0, 0)[2], 10);
    EXPECT_EQ(PixelAt(before.get(), 0, 0)[2], 200);  // the old holder keeps its picture

    // Saving through the factory drops the entry too.
    ASSERT_TRUE(BitmapFactory::SaveBitmap(red.get(), Str(path).get(), 0));
    BitmapPtr saved = Load(path);
    ASSERT_TRUE(saved);
    // The bitmap with red 10 is still held here, so getting 200 shows that its entry was dropped
    // by the save and not merely by its last release.
    EXPECT_EQ(PixelAt(saved.get(), 0, 0)[2], 200);
}

TEST(BitmapFactory, ConcurrentLoadsShareOneBody) {
    kavel_test::TempDir dir;
    BitmapPtr src = Pattern(16, 16);
    ASSERT_TRUE(BitmapFactory::SaveBitmap(src.get(), Str(dir / "c.bmp").get(), 0));
    const std::string path = dir / "c.bmp";
    // Each thread writes only its own slot and the vector is not resized while they run, so the
    // slots need no lock. They are read after the join.
    std::vector<Bitmap*> loaded(8, nullptr);
    // Each round releases every handle before the next begins, so the threads race again for the
    // first decode instead of finding a body left from the round before.
    for (int round = 0; round < 20; ++round) {
        std::vector<std::thread> threads;
        // The index is captured by value because the loop moves on while the thread starts. The
        // rest is captured by reference, which holds because all threads are joined within the
        // round.
        for (size_t t = 0; t < loaded.size(); ++t)
            threads.emplace_back(
                [&, t] { loaded[t] = BitmapFactory::CreateBitmap(Str(path).get()); });
        for (auto& t : threads) t.join();
        for (Bitmap* b : loaded) {
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(Bitmap::IsSame(b, loaded[0]));
        }
        std::vector<std::thread> enders;
        // The releases run at the same time too, so the drop of the count to zero is put under
        // contention as well as the loads.
        for (Bitmap* b : loaded) enders.emplace_back([b] { BitmapFactory::DestroyBitmap(b); });
        for (auto& t : enders) t.join();
    }
}

TEST(BitmapFactory, DecodedPixelsArePremultiplied) {
    BitmapPtr b = Load(imagetest::Fixture("png_palette_trns.png"));
    ASSERT_TRUE(b);
    // The bytes are in B, G, R, A order, so this is opaque blue. The explicit length of 4 lets the
    // comparison run past the zero bytes in the literal.
    EXPECT_EQ(0, std::memcmp(PixelAt(b.get(), 0, 0), "\xFF\x00\x00\xFF", 4));
    // Half-transparent green: straight 255 at alpha 128 is stored as 255 * 128 / 255 = 128, so
    // colour and alpha are both 0x80.
    EXPECT_EQ(0, std::memcmp(PixelAt(b.get(), 1, 0), "\x00\x80\x00\x80", 4));
    EXPECT_EQ(0, std::memcmp(PixelAt(b.get(), 3, 1), "\x00\x00\x00\x00", 4));

    // The formula, channel by channel: c x A / 255 rounded to nearest.
    std::vector<uint8_t> all;
    // Each alpha is paired with 52 colours from 0 to 255 in steps of 5. Colours above their alpha
    // belong here, since the input is straight colour.
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; c += 5)
            all.insert(all.end(), {uint8_t(c), uint8_t(c), uint8_t(c), uint8_t(a)});
    std::vector<uint8_t> pre = all;
    bfi::Premultiply(pre.data(), pre.size());
    for (size_t i = 0; i < all.size(); i += 4) {
        // Adding 127 before the integer division rounds to nearest: colour 5 at alpha 128 gives
        // 640 / 255 = 2.51, and (640 + 127) / 255 = 3. The three colour channels hold equal
        // values, so checking the first one is enough.
        const int expected = all[i + 3] == 255 ? all[i] : (all[i] * all[i + 3] + 127) / 255;
        ASSERT_EQ(pre[i], expected) << int(all[i]) << " " << int(all[i + 3]);
    }
    // Back again: opaque pixels stay, transparent ones become 0, others within a step.
    std::vector<uint8_t> back = pre;
    bfi::Unpremultiply(back.data(), back.size());
    for (size_t i = 0; i < all.size(); i += 4) {
        const int a = all[i + 3];
        if (a == 0) {
            // At alpha 0 premultiplying has already turned every colour into 0, so the original
            // cannot be recovered.
            ASSERT_EQ(back[i], 0);
        } else if (a == 255) {
            ASSERT_EQ(back[i], all[i]);
        } else {
            // The error grows as alpha shrinks, because only the levels 0 to A survive
            // premultiplying. At alpha 128 the limit is 255 / 128 + 1 = 2, while at alpha 2
            // neighbouring levels are 127.5 apart and the limit is 128.
            ASSERT_NEAR(back[i], all[i], 255 / a + 1) << int(all[i]) << " " << a;
        }
    }
    // The exact rule: (c x R[A] + 0x800000) / 2^24 in 32-bit unsigned arithmetic, R[A] =
    // 0xFF000000 / A rounded half up; a colour above its alpha wraps to the low 8 bits.
    struct Case {
        // For {200, 100}, R is 42781901 and the product 8556380200 exceeds 32 bits; it wraps to
        // 4261412904, and after rounding the top byte is 254, which is 510 modulo 256. For {127,
        // 254} the true result is 127.5, but R was rounded down, so the sum stays just under 128
        // and gives 127. {1, 2} has an exact R and gives 128. Alpha 0 has no R and must give 0.
        uint8_t c, a, expected;
    } cases[] = {{64, 128, 128}, {1, 3, 85},  {200, 100, 254}, {50, 0, 0},
                 {77, 255, 77},  {1, 2, 128}, {127, 254, 127}};
    for (const auto& c : cases) {
        uint8_t px[4] = {c.c, c.c, c.c, c.a};
        bfi::Unpremultiply(px, 4);
        EXPECT_EQ(px[0], c.expected) << int(c.c) << " " << int(c.a);
        EXPECT_EQ(px[2], c.expected);
        EXPECT_EQ(px[3], c.a);
    }
}

TEST(BitmapFactory, SavingLeavesSharedPixelsAlone) {
    if (!imagetest::HaveMagick()) GTEST_SKIP() << "/usr/bin/convert not installed";
    kavel_test::TempDir dir;
    BitmapPtr b = Load(imagetest::Fixture("png_palette_trns.png"));
    // A second handle on the cached body stands for another user of the same picture. Writing the
    // file needs straight colour, so converting in place would change what this handle shows.
    BitmapPtr share = Load(imagetest::Fixture("png_palette_trns.png"));
    ASSERT_TRUE(b && share);
    std::vector<uint8_t> before(b->GetBuffer(), b->GetBuffer() + b->GetRowBytes() * b->GetHeight());
    ASSERT_TRUE(BitmapFactory::SaveBitmap(b.get(), Str(dir / "out.png").get(), 0));
    EXPECT_EQ(0, std::memcmp(before.data(), share->GetBuffer(), before.size()));
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(imagetest::MagickPixels(dir / "out.png", w, h, rgba));
    ASSERT_EQ(w, 4);
    // Index 4 is pixel (1, 0) in R, G, B, A order. Its green is 0x80 in memory and comes back as
    // 128 * 255 / 128 = 255 in the file, with alpha still 0x80.
    EXPECT_EQ(0, std::memcmp(&rgba[4], "\x00\xFF\x00\x80", 4));  // straight colour in the file
}

TEST(BitmapFactory, SavedFilesReadBackInImageMagick) {
    if (!imagetest::HaveMagick()) GTEST_SKIP() << "/usr/bin/convert not installed";
    kavel_test::TempDir dir;
    BitmapPtr src = Pattern(40, 30, 90);
    struct Case {
        const char* file;
        // The largest difference allowed in any channel of any pixel. Zero demands an exact round
        // trip; JPEG and the GIF palette may alter colours.
        int tolerance;
    } cases[] = {{"s.png", 0}, {"s.jpg", 10}, {"s.JPEG", 10}, {"s.bmp", 0}, {"s.gif", 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(BitmapFactory::SaveBitmap(src.get(), Str(dir / c.file).get(), 95));
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(imagetest::MagickPixels(dir / c.file, w, h, rgba));
        ASSERT_EQ(w, 40);
        ASSERT_EQ(h, 30);
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The read-back pixels are R, G, B, A while Pattern writes B, G, R, A, so red is
                // compared with the tag 90, green with y and blue with x.
                const uint8_t* m = &rgba[size_t(y * w + x) * 4];
                worst = std::max({worst, std::abs(m[0] - 90), std::abs(m[1] - y),
                                  std::abs(m[2] - x), std::abs(m[3] - 255)});
            }
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST(BitmapFactory, SaveChoosesTheWriterByExtension) {
    kavel_test::TempDir dir;
    BitmapPtr src = Pattern(2, 2);
    // Extensions match in particular spellings, not regardless of case: ".png" and ".PNG" are
    // accepted but ".Png" is not, and ".raw" has no upper-case form. A trailing dot is ignored, so
    // "a.png." is still written as PNG.
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {{"a.raw", true},  {"a.png.", true}, {"a.PNG", true},
                 {"a.Png", false}, {"a.RAW", false}, {"a.kvi", true},
                 {"a.KVI", true},  {"a.Kvi", false}, {"a.tif", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Clearing the code first keeps one left by an earlier case from satisfying the check
        // below.
        Error::SetError(0);
        const bool ok = BitmapFactory::SaveBitmap(src.get(), Str(dir / c.name).get(), 80);
        EXPECT_EQ(ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
            EXPECT_TRUE(LogCapture::Has("BitmapFactory::SaveBitmap - invalid file format"));
        }
    }
    EXPECT_FALSE(BitmapFactory::SaveBitmap(src.get(), Str("...").get(), 80));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(BitmapFactory::SaveBitmap(nullptr, Str(dir / "x.png").get(), 80));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    Bitmap empty;
    EXPECT_FALSE(BitmapFactory::SaveBitmap(&empty, Str(dir / "x.png").get(), 80));
    uint8_t px[4] = {};
    Bitmap zero;
    zero.Construct(px, 0, 1, 4, Bitmap::FORMAT_ARGB32, false, false);
    // A bitmap that has a buffer but zero width is refused without any error code, unlike a null
    // one. Callers must therefore go by the returned false and not by Error alone.
    Error::SetError(0);
    EXPECT_FALSE(BitmapFactory::SaveBitmap(&zero, Str(dir / "x.png").get(), 80));
    EXPECT_EQ(Error::GetError(), 0u);
    Bitmap grey;
    grey.Construct(px, 2, 2, 2, Bitmap::FORMAT_8BIT, false, false);
    EXPECT_FALSE(BitmapFactory::SaveBitmap(&grey, Str(dir / "x.png").get(), 80));
}

// What a save hands back is what a load of the written file gives: for ".kvi" the encoder's own
// reconstruction (lossy: not the source's pixels), for other formats the file read back.
TEST(BitmapFactory, SaveAndReloadGivesWhatALoadOfTheFileGives) {
    kavel_test::TempDir dir;
    enum class Alpha { kOpaque, kGraded, kClear };
    struct Case {
        const char* file;
        int width, height;
        Alpha alpha;
        bool isMutable;
    } cases[] = {{"photo.kvi", 93, 61, Alpha::kOpaque, false},
                 {"graded.kvi", 40, 33, Alpha::kGraded, false},
                 {"mutable.kvi", 17, 16, Alpha::kGraded, true},
                 {"clear.KVI", 16, 5, Alpha::kClear, false},
                 {"dot.kvi", 1, 1, Alpha::kOpaque, false},
                 {"photo.png", 31, 12, Alpha::kGraded, false},
                 {"photo.jpg", 30, 20, Alpha::kOpaque, false}};
    // The fixed seed gives the same grain on each run. The generator is shared by all cases, so
    // adding, resizing or reordering cases changes the pixels of those that follow.
    std::mt19937 noise(11);
    bool lossy = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<uint8_t> px(size_t(c.width) * c.height * 4);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                uint8_t* p = &px[(size_t(y) * c.width + x) * 4];
                const uint8_t a = c.alpha == Alpha::kOpaque  ? 255
                                  : c.alpha == Alpha::kClear ? 0
                                                             : uint8_t((x * 7 + y * 3) & 0xFF);
                // A smooth ramp with grain, as in a photo; premultiplied as bitmaps are.
                const int grain = int(noise() % 48);
                // The ramp is halved to at most 127 and the grain adds at most 47, so the sum
                // stays within 174 and cannot overflow a byte. Scaling by a / 255 keeps each
                // colour at or below its alpha. At (10, 4) with k = 0 and grain 20: 58 / 2 + 20 =
                // 49, alpha is 82, and 49 * 82 / 255 gives 15.
                for (int k = 0; k < 3; ++k)
                    p[k] = uint8_t((((x * 5 + y * (k + 2)) & 0xFF) / 2 + grain) * a / 255);
                p[3] = a;
            }
        BitmapPtr src(BitmapFactory::CreateBitmap(px.data(), c.width, c.height, c.width * 4,
                                                  Bitmap::FORMAT_ARGB32, c.isMutable));
        ASSERT_TRUE(src);
        BitmapPtr shown(BitmapFactory::SaveAndReloadBitmap(src.get(), Str(dir / c.file).get(), 90));
        ASSERT_TRUE(shown);
        BitmapPtr loaded = Load(dir / c.file);
        ASSERT_TRUE(loaded);
        // The sizes are asserted before the buffers are compared, because the byte count is taken
        // from the loaded bitmap and is used to read the other one as well.
        ASSERT_EQ(shown->GetWidth(), loaded->GetWidth());
        ASSERT_EQ(shown->GetHeight(), loaded->GetHeight());
        ASSERT_EQ(shown->GetRowBytes(), loaded->GetRowBytes());
        EXPECT_EQ(shown->GetFormat(), Bitmap::FORMAT_ARGB32);
        EXPECT_FALSE(shown->IsMutable());
        const size_t bytes = size_t(loaded->GetRowBytes()) * loaded->GetHeight();
        EXPECT_EQ(0, std::memcmp(shown->GetBuffer(), loaded->GetBuffer(), bytes));
        // The loss is gathered over all cases instead of being demanded of each, since a very
        // small or fully transparent picture may come through unchanged. Without it, a function
        // that simply returned the source's pixels would be harder to tell from one that returns
        // the encoded picture.
        if (std::memcmp(shown->GetBuffer(), px.data(), bytes) != 0) lossy = true;
        // A ".kvi" file is not read back: its bitmap is not the one the load put in the cache.
        const std::string name = c.file;
        if (name.find(".kvi") != std::string::npos || name.find(".KVI") != std::string::npos) {
            EXPECT_FALSE(Bitmap::IsSame(shown.get(), loaded.get()));
        }
    }
    EXPECT_TRUE(lossy) << "the files keep less than their sources";

    BitmapPtr src = Pattern(2, 2);
    Error::SetError(0);
    EXPECT_EQ(BitmapFactory::SaveAndReloadBitmap(nullptr, Str(dir / "x.kvi").get(), 80), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(BitmapFactory::SaveAndReloadBitmap(src.get(), Str(dir / "x.tif").get(), 80), nullptr);
    EXPECT_EQ(BitmapFactory::SaveAndReloadBitmap(src.get(), Str(dir / "no/such/x.kvi").get(), 80),
              nullptr);
}

TEST(BitmapFactory, Rotations) {
    BitmapPtr src = Pattern(3, 2);
    BitmapPtr r90(BitmapFactory::CreateRotatedBitmap(src.get(), 90));
    ASSERT_TRUE(r90);
    EXPECT_EQ(r90->GetWidth(), 2);
    EXPECT_EQ(r90->GetHeight(), 3);
    // The rows are packed for the new width: 2 pixels of 4 bytes.
    EXPECT_EQ(r90->GetRowBytes(), 8);
    EXPECT_FALSE(r90->IsMutable());
    // The source's top-left pixel becomes the top-right one; (x, y) goes to (h - 1 - y, x).
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(0, std::memcmp(PixelAt(r90.get(), 1 - y, x), PixelAt(src.get(), x, y), 4));

    // Angles are reduced by whole turns first: 450 - 360 = 90. The 24 bytes compared are all 6
    // pixels.
    BitmapPtr r450(BitmapFactory::CreateRotatedBitmap(src.get(), 450));
    ASSERT_TRUE(r450);
    EXPECT_EQ(0, std::memcmp(r450->GetBuffer(), r90->GetBuffer(), 24));

    // A negative angle turns the other way, so -90 equals 270 and (x, y) goes to (y, w - 1 - x):
    // the top-left pixel lands at the bottom left, (0, 2).
    BitmapPtr r270(BitmapFactory::CreateRotatedBitmap(src.get(), -90));
    ASSERT_TRUE(r270);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(0, std::memcmp(PixelAt(r270.get(), y, 2 - x), PixelAt(src.get(), x, y), 4));

    BitmapPtr r180(BitmapFactory::CreateRotatedBitmap(src.get(), -180));
    // A half turn is the same as mirroring both ways, so the two paths check each other; the
    // comparison with pixel (2, 1) below then ties the result to the source.
    BitmapPtr both(BitmapFactory::CreateFlippedBitmap(src.get(), true, true));
    ASSERT_TRUE(r180 && both);
    EXPECT_EQ(0, std::memcmp(r180->GetBuffer(), both->GetBuffer(), 24));
    EXPECT_EQ(0, std::memcmp(PixelAt(r180.get(), 0, 0), PixelAt(src.get(), 2, 1), 4));

    BitmapPtr r360(BitmapFactory::CreateRotatedBitmap(src.get(), 360));
    ASSERT_TRUE(r360);
    EXPECT_TRUE(Bitmap::IsSame(r360.get(), src.get()));  // a clone of an immutable bitmap

    // 405 is reduced to 45 before it is judged, so the message names 45 in both cases.
    for (int bad : {45, 405}) {
        {
            LogCapture log;
            EXPECT_EQ(BitmapFactory::CreateRotatedBitmap(src.get(), bad), nullptr);
        }
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
        EXPECT_TRUE(LogCapture::Has("rotation[45] is invalid."));
    }
    EXPECT_EQ(BitmapFactory::CreateRotatedBitmap(nullptr, 90), nullptr);
    Bitmap empty;
    EXPECT_EQ(BitmapFactory::CreateRotatedBitmap(&empty, 90), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);

    // Other pixel sizes move whole pixels too.
    uint8_t sixteen[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 3 x 2 at 2 bytes
    Bitmap s;
    s.Construct(sixteen, 3, 2, 6, Bitmap::FORMAT_16BIT, false, false);
    BitmapPtr s90(BitmapFactory::CreateRotatedBitmap(&s, 90));
    ASSERT_TRUE(s90);
    EXPECT_EQ(s90->GetRowBytes(), 4);
    // The first output row is the source's left column read from the bottom up: pixel (7, 8), then
    // (1, 2). The two bytes within a pixel keep their order.
    const uint8_t expect[12] = {7, 8, 1, 2, 9, 10, 3, 4, 11, 12, 5, 6};
    EXPECT_EQ(0, std::memcmp(s90->GetBuffer(), expect, 12));
}

TEST(BitmapFactory, Flips) {
    BitmapPtr src = Pattern(3, 3);
    BitmapPtr h(BitmapFactory::CreateFlippedBitmap(src.get(), true, false));
    BitmapPtr v(BitmapFactory::CreateFlippedBitmap(src.get(), false, true));
    BitmapPtr none(BitmapFactory::CreateFlippedBitmap(src.get(), false, false));
    ASSERT_TRUE(h && v && none);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            // Column x goes to 2 - x, so the middle column stays put; the vertical flip below does
            // the same with rows.
            EXPECT_EQ(0, std::memcmp(PixelAt(h.get(), 2 - x, y), PixelAt(src.get(), x, y), 4));
            EXPECT_EQ(0, std::memcmp(PixelAt(v.get(), x, 2 - y), PixelAt(src.get(), x, y), 4));
        }
    EXPECT_EQ(0, std::memcmp(none->GetBuffer(), src->GetBuffer(), 36));
    // Asking for no flip still makes a separate body, whereas a rotation by 360 returns a clone
    // that shares one.
    EXPECT_FALSE(Bitmap::IsSame(none.get(), src.get()));
    EXPECT_EQ(BitmapFactory::CreateFlippedBitmap(nullptr, true, true), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST(BitmapFactory, ClonesShareOrCopy) {
    BitmapPtr fixed = Pattern(2, 2);
    BitmapPtr shared(BitmapFactory::CreateClone(fixed.get()));
    ASSERT_TRUE(shared);
    EXPECT_EQ(fixed->GetRefCount(), 2);
    EXPECT_EQ(shared->GetBuffer(), fixed->GetBuffer());

    BitmapPtr mut = Pattern(2, 2, 7, true);
    BitmapPtr copy(BitmapFactory::CreateClone(mut.get()));
    ASSERT_TRUE(copy);
    // A mutable bitmap has to be copied: if the body were shared, writes through one handle would
    // show in the other.
    EXPECT_NE(copy->GetBuffer(), mut->GetBuffer());
    EXPECT_TRUE(copy->IsMutable());
    EXPECT_EQ(0, std::memcmp(copy->GetBuffer(), mut->GetBuffer(), 16));

    uint8_t px[16] = {9};
    Bitmap borrowed;
    // The bitmap only refers to this stack array. Its clone must take a copy even though the
    // bitmap is not mutable, or it would be left pointing at px after the array is gone.
    borrowed.Construct(px, 2, 2, 8, Bitmap::FORMAT_ARGB32, false, false);
    BitmapPtr own(BitmapFactory::CreateClone(&borrowed));
    ASSERT_TRUE(own);
    EXPECT_NE(own->GetBuffer(), px);
    EXPECT_EQ(own->GetBuffer()[0], 9);

    BitmapPtr m(BitmapFactory::CreateMutableClone(fixed.get()));
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->IsMutable());
    EXPECT_NE(m->GetBuffer(), fixed->GetBuffer());
    // The pattern's first byte is the blue of (0, 0), which is 0, so the source must still read 0
    // after this write.
    m->Lock()[0] = 99;
    EXPECT_EQ(fixed->GetBuffer()[0], 0);

    Bitmap empty;
    EXPECT_EQ(BitmapFactory::CreateClone(&empty), nullptr);
    EXPECT_EQ(BitmapFactory::CreateMutableClone(nullptr), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST(BitmapFactory, FromBufferCopiesTheCallersPixels) {
    std::vector<uint8_t> px(16, 3);
    BitmapPtr b(BitmapFactory::CreateBitmap(px.data(), 2, 2, 8, Bitmap::FORMAT_ARGB32, true));
    ASSERT_TRUE(b);
    // Changing the caller's buffer after the call shows whether the bitmap kept a pointer to it:
    // the bitmap must still hold 3.
    px[0] = 77;
    EXPECT_EQ(b->GetBuffer()[0], 3);
    EXPECT_TRUE(b->IsMutable());
    EXPECT_EQ(BitmapFactory::CreateBitmap(nullptr, 2, 2, 8, Bitmap::FORMAT_ARGB32, true), nullptr);
    EXPECT_EQ(BitmapFactory::CreateBitmap(px.data(), 2, 0, 8, Bitmap::FORMAT_ARGB32, true),
              nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // Releasing null must be harmless.
    BitmapFactory::DestroyBitmap(nullptr);
}

// Rows shorter than their pixels: only rowBytes x height bytes of the caller's buffer are read,
// and every pixel of the bitmap stays readable (zero past the copy), also by rotations and flips.
TEST(BitmapFactory, FromBufferWithShortRowsStaysInside) {
    std::vector<uint8_t> px(8, 9);  // rowBytes 4 x height 2, for a 3 x 2 bitmap
    BitmapPtr b(BitmapFactory::CreateBitmap(px.data(), 3, 2, 4, Bitmap::FORMAT_ARGB32, false));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetPixel(0, 1), 0x09090909);
    // The caller supplied 4 bytes for each row, which is one pixel. The third pixel of the row has
    // no source bytes and must read as zero, not as whatever lies behind the buffer.
    EXPECT_EQ(b->GetPixel(2, 1), 0);
    for (int degree : {90, 180, 270}) {
        BitmapPtr r(BitmapFactory::CreateRotatedBitmap(b.get(), degree));
        EXPECT_TRUE(r) << degree;
    }
    BitmapPtr f(BitmapFactory::CreateFlippedBitmap(b.get(), true, false));
    EXPECT_TRUE(f);
}

TEST(BitmapFactory, LoadAtASizeSamplesNearestPixels) {
    kavel_test::TempDir dir;
    BitmapPtr src = Pattern(4, 4);
    ASSERT_TRUE(BitmapFactory::SaveBitmap(src.get(), Str(dir / "s.png").get(), 0));
    BitmapPtr small(BitmapFactory::CreateBitmap(Str(dir / "s.png").get(), 2, 2));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->GetRowBytes(), 8);
    EXPECT_EQ(0, std::memcmp(PixelAt(small.get(), 0, 0), PixelAt(src.get(), 0, 0), 4));
    // The source index is x * 4 / 2 rounded down, so output column 1 takes source column 2.
    // Sampling at pixel centres would pick columns 1 and 3 instead and fail here.
    EXPECT_EQ(0, std::memcmp(PixelAt(small.get(), 1, 0), PixelAt(src.get(), 2, 0), 4));
    EXPECT_EQ(0, std::memcmp(PixelAt(small.get(), 0, 1), PixelAt(src.get(), 0, 2), 4));
    EXPECT_EQ(0, std::memcmp(PixelAt(small.get(), 1, 1), PixelAt(src.get(), 2, 2), 4));

    BitmapPtr big(BitmapFactory::CreateBitmap(Str(dir / "s.png").get(), 8, 6));
    ASSERT_TRUE(big);
    // Enlarging follows the same rule on each axis: 7 * 4 / 8 = 3 and 5 * 4 / 6 = 3, so the last
    // output pixel stays inside the source.
    EXPECT_EQ(0, std::memcmp(PixelAt(big.get(), 7, 5), PixelAt(src.get(), 3, 3), 4));

    // Raw files load by path alone, not at a size.
    ASSERT_TRUE(BitmapFactory::SaveBitmap(src.get(), Str(dir / "s.raw").get(), 0));
    EXPECT_EQ(BitmapFactory::CreateBitmap(Str(dir / "s.raw").get(), 2, 2), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_TRUE(Load(dir / "s.raw"));
    EXPECT_EQ(BitmapFactory::CreateBitmap(Str(dir / "s.png").get(), 0, 2), nullptr);
    // This would need 40000 * 40000 * 4 = 6.4 billion bytes, more than 32 bits can count. It must
    // be refused as too large, not wrapped to a smaller allocation.
    EXPECT_EQ(BitmapFactory::CreateBitmap(Str(dir / "s.png").get(), 40000, 40000), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY);
}

TEST(BitmapFactory, UnreadableFilesAreRefused) {
    kavel_test::TempDir dir;
    // The names carry no image extension, so the format is judged from the leading bytes. Content
    // that matches no supported format gives E_INVALID_ARG; a known header followed by data its
    // decoder rejects gives E_UNKNOWN.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t error;
    } cases[] = {
        {"tiff", {'I', 'I', 0x2A, 0, 8, 0, 0, 0, 0, 0}, Error::E_INVALID_ARG},
        // A Tovric header whose first chunk is cut short: the codec's reader refuses it.
        {"tovric", {9, 0, 0, 5, 0xAA, 0, 0, 0, 0, 0}, Error::E_UNKNOWN},
        {"unknown", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r'}, Error::E_INVALID_ARG},
        {"short", {'B', 'M'}, Error::E_INVALID_ARG},
        {"damaged png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2}, Error::E_UNKNOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kavel_test::WriteBytes(dir / c.name, c.bytes);
        Error::SetError(0);
        EXPECT_FALSE(Load(dir / c.name));
        EXPECT_EQ(Error::GetError(), c.error);
    }
    EXPECT_FALSE(Load(dir / "missing.png"));
    EXPECT_EQ(BitmapFactory::CreateBitmap(nullptr), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

// Running out of memory while the path is converted (or anywhere later in a load or a save) is
// reported as E_OUT_OF_MEMORY; nothing is thrown across the library's interface.
TEST(BitmapFactory, AllocationFailuresAreOutOfMemory) {
    kavel_test::TempDir dir;
    BitmapPtr pattern = Pattern(4, 3);
    ASSERT_TRUE(pattern);
    // Long enough that its UTF-8 copy is allocated from the heap.
    const std::string file = dir / "a-name-long-enough-for-the-heap.png";
    const std::unique_ptr<Orvi::String> path = Str(file);
    ASSERT_TRUE(BitmapFactory::SaveBitmap(pattern.get(), path.get(), 100));

    // Results are recorded here and checked only after memory is available again, because the test
    // framework's own checks may allocate too.
    struct Outcome {
        bool threw = false;
        bool succeeded = false;
        unsigned long code = 0;
    };
    // The path is built beforehand, so the only allocations that can fail in here are those of the
    // load itself. A thrown exception is caught and recorded, so it can be reported as a failed
    // expectation instead of ending the test.
    auto load = [&] {
        Outcome o;
        Error::SetError(0);
        try {
            Bitmap* b = BitmapFactory::CreateBitmap(path.get());
            o.succeeded = b != nullptr;
            if (b) BitmapFactory::DestroyBitmap(b);
        } catch (...) {
            o.threw = true;
        }
        o.code = Error::GetError();
        return o;
    };
    auto save = [&] {
        Outcome o;
        Error::SetError(0);
        try {
            o.succeeded = BitmapFactory::SaveBitmap(pattern.get(), path.get(), 100);
        } catch (...) {
            o.threw = true;
        }
        o.code = Error::GetError();
        return o;
    };
    // The path's UTF-8 copy: its characters, its NUL and the string's own terminator.
    const size_t conversion = file.size() + 2;
    // The exact size matters: if the conversion came to allocate a different number of bytes, the
    // guard below would miss it and the first load and save would succeed. Slot 0 holds the runs
    // where that one size fails, slot 1 those where all allocations fail.
    Outcome loads[2], saves[2];
    {
        kavel_test::LogLineCounter lines;
        {
            // The guard lasts only to the end of its block, so the load and the save each meet a
            // fresh failure.
            kavel_test::FailAllocationOfSize fail(conversion);
            loads[0] = load();
        }
        {
            kavel_test::FailAllocationOfSize fail(conversion);
            saves[0] = save();
        }
        {
            kavel_test::FailAllocations fail;
            loads[1] = load();
            saves[1] = save();
        }
    }
    for (const Outcome& o : loads) {
        EXPECT_FALSE(o.threw);
        EXPECT_FALSE(o.succeeded);
        EXPECT_EQ(o.code, Error::E_OUT_OF_MEMORY);
    }
    for (const Outcome& o : saves) {
        EXPECT_FALSE(o.threw);
        EXPECT_FALSE(o.succeeded);
        EXPECT_EQ(o.code, Error::E_OUT_OF_MEMORY);
    }
    // With memory again both work.
    EXPECT_TRUE(load().succeeded);
    // The save comes after the load on purpose: the load has then read the file as the failed
    // saves left it, not one just written anew.
    EXPECT_TRUE(save().succeeded);
}

}  // namespace
