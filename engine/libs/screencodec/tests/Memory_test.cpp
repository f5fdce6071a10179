/*
 * Checks the aligned allocator, the picture descriptor built on it and the plane set built on the
 * descriptor. image_create turns a size, a layout, alignments and margins into plane sizes, takes
 * one block for all planes and sets block and origin pointers into it. The descriptor is reference
 * counted and hands its block to the free callback on the last release. Reconfiguring reuses the
 * block when the new layout fits. A counting allocator lets the tests see when memory is taken,
 * returned or left unwritten.
 */
#include "tovric/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "tovric/Result.h"

namespace tovric {
namespace {

// One entry for each of up to four planes, giving horizontal and vertical alignment.
const uint32_t kAlign16[4] = {tovric_pack_hv(16, 16), tovric_pack_hv(16, 16),
                              tovric_pack_hv(16, 16), tovric_pack_hv(16, 16)};

// An allocator that counts calls and fills new blocks with a marker.
struct Counting {
    // The counters are shared by the tests in this process, so a test that reads them must call
    // reset first. The functions are static so that they can be passed as plain callbacks.
    static inline int allocs = 0;
    static inline int frees = 0;
    static inline size_t freed_bytes = 0;
    static void reset() {
        allocs = frees = 0;
        freed_bytes = 0;
    }
    static void* alloc(size_t bytes, int* status) {
        ++allocs;
        *status = 0;
        void* p = codec_malloc(bytes);
        // The marker shows which bytes image_create wrote itself: those still 0xAB were not
        // touched. codec_malloc can return null for a huge size, hence the check.
        if (p) std::memset(p, 0xAB, bytes);
        return p;
    }
    static void free(void* p, size_t bytes) {
        ++frees;
        // Holds the size from the latest call, not a running total.
        freed_bytes = bytes;
        codec_free(p);
    }
};

TEST(Memory, CodecMallocIsAlignedAndUsable) {
    // A request for 0 bytes must still give a pointer that can be freed. 31, 32 and 33 sit on both
    // sides of the 32-byte alignment.
    for (size_t bytes : {size_t{0}, size_t{1}, size_t{31}, size_t{32}, size_t{33}, size_t{4096}}) {
        auto* p = static_cast<uint8_t*>(codec_malloc(bytes));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
        std::memset(p, 0x5A, bytes);  // the whole range is ours (ASan checks the edges)
        codec_free(p);
    }
    codec_free(nullptr);
    // Eight below the largest size_t leaves no room for alignment overhead: adding 32 would wrap
    // to a tiny request, so the answer must be null.
    EXPECT_EQ(codec_malloc(std::numeric_limits<size_t>::max() - 8), nullptr);
}

TEST(Memory, Layout420PlaneSizes) {
    int status = -1;
    // Luma rounds 33 x 17 up to 48 x 32. The colour planes halve first, rounding up to 17 x 9, and
    // are then aligned to 32 x 16. Passing neither callback is allowed, unlike passing just one.
    TovricImageDesc* img =
        image_create(33, 17, TOVRIC_LAYOUT_420, 0, kAlign16, nullptr, nullptr, nullptr, &status);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(img->refs, 1);
    EXPECT_EQ(img->aligned_width, 48);
    EXPECT_EQ(img->aligned_height, 32);
    const int32_t row_bytes[3] = {48, 32, 32};
    const int32_t rows[3] = {32, 16, 16};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(img->row_bytes[i], row_bytes[i]) << i;
        EXPECT_EQ(img->rows[i], rows[i]) << i;
    }
    // 1536 bytes of luma and two colour planes of 512 make 2560. The planes follow one another
    // without gaps, and a layout without alpha leaves block[3] null.
    EXPECT_EQ(img->total_bytes, 48 * 32 + 2 * 32 * 16);
    EXPECT_EQ(img->block[1], img->block[0] + 48 * 32);
    EXPECT_EQ(img->block[2], img->block[1] + 32 * 16);
    EXPECT_EQ(img->origin[0], img->block[0]);
    EXPECT_EQ(img->block[3], nullptr);
    EXPECT_EQ(img->release(img), 0);
}

TEST(Memory, MarginsMoveOriginsAndGrowRows) {
    int status = -1;
    uint32_t pad[4];
    // Margins are added on both sides after alignment. A width of 20 becomes 32 and then 32 + 2 *
    // 16 = 64 bytes; a height of 10 becomes 16 and then 32 rows. The origin lies 8 rows and 16
    // bytes into the plane, at offset 8 * 64 + 16 = 528.
    for (auto& p : pad) p = tovric_pack_hv(16, 8);
    TovricImageDesc* img =
        image_create(20, 10, TOVRIC_LAYOUT_444A, 0, kAlign16, pad, nullptr, nullptr, &status);
    ASSERT_NE(img, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(img->row_bytes[i], 32 + 2 * 16);
        EXPECT_EQ(img->rows[i], 16 + 2 * 8);
        EXPECT_EQ(img->origin[i], img->block[i] + 8 * 64 + 16);
        EXPECT_EQ(img->origin_offset[i], img->block_offset[i] + 8 * 64 + 16);
    }
    EXPECT_EQ(img->total_bytes, 4 * 64 * 32);
    img->release(img);
}

TEST(Memory, PackedLayoutRoundsPixelsFirst) {
    int status = -1;
    // The alignment counts pixels, not bytes: 33 pixels become 48, times 4 bytes is 192. Aligning
    // the 132 bytes themselves would give 144.
    TovricImageDesc* img =
        image_create(33, 5, 501, 0, kAlign16, nullptr, nullptr, nullptr, &status);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->row_bytes[0], 48 * 4);
    EXPECT_EQ(img->rows[0], 16);
    EXPECT_EQ(img->total_bytes, 48 * 4 * 16);
    img->release(img);
    // With 3 bytes a pixel, 7 pixels become 16 and the row takes 48 bytes.
    img = image_create(7, 3, 400, 0, kAlign16, nullptr, nullptr, nullptr, &status);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->row_bytes[0], 16 * 3);
    img->release(img);
}

TEST(Memory, RefusesUnknownLayoutsAndLoneAllocator) {
    // The last row has a layout that is accepted elsewhere, so its refusal comes from an allocator
    // given without its matching free.
    struct Case {
        int format;
        TovricAllocFn alloc;
        TovricFreeFn free;
        int status;
    } cases[] = {
        {14, nullptr, nullptr, TOVRIC_E_BAD_LAYOUT},
        {600, nullptr, nullptr, TOVRIC_E_BAD_LAYOUT},
        {99, nullptr, nullptr, TOVRIC_E_BAD_LAYOUT},
        {-1, nullptr, nullptr, TOVRIC_E_BAD_LAYOUT},
        {13, Counting::alloc, nullptr, TOVRIC_E_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        // Starting from 0 makes a call that fails without setting the status visible.
        int status = 0;
        EXPECT_EQ(image_create(16, 16, c.format, 0, kAlign16, nullptr, c.alloc, c.free, &status),
                  nullptr);
        EXPECT_EQ(status, c.status) << c.format;
    }
}

TEST(Memory, SizesThatDoNotFitAreRefusedWithoutAllocating) {
    Counting::reset();
    uint32_t pad[4];
    for (auto& p : pad) p = tovric_pack_hv(0xFFFF, 0xFFFF);
    int status = 0;
    // 65535 aligns to 65536 and gains two margins of 65535, so a side is 196606 and one plane
    // needs about 38.7 billion bytes, far more than a 32-bit size holds.
    EXPECT_EQ(image_create(65535, 65535, TOVRIC_LAYOUT_444A, 0, kAlign16, pad, Counting::alloc,
                           Counting::free, &status),
              nullptr);
    EXPECT_EQ(status, TOVRIC_E_NO_PICTURE);
    EXPECT_EQ(image_create(std::numeric_limits<int>::max(), 2, 501, 0, kAlign16, nullptr,
                           Counting::alloc, Counting::free, &status),
              nullptr);
    EXPECT_EQ(status, TOVRIC_E_NO_PICTURE);
    // Halving the largest width for the colour planes must not overflow on the way.
    for (int format : {TOVRIC_LAYOUT_420, TOVRIC_LAYOUT_422, TOVRIC_LAYOUT_440}) {
        const int big = std::numeric_limits<int>::max();
        // Rounding up as (w + 1) / 2 would overflow int at 2147483647. The height gets the same
        // trial below, because 420 and 440 halve vertically.
        EXPECT_EQ(image_create(big, 1, format, 0, nullptr, nullptr, Counting::alloc, Counting::free,
                               &status),
                  nullptr);
        EXPECT_EQ(status, TOVRIC_E_NO_PICTURE) << format;
        EXPECT_EQ(image_create(1, big, format, 0, nullptr, nullptr, Counting::alloc, Counting::free,
                               &status),
                  nullptr);
        EXPECT_EQ(status, TOVRIC_E_NO_PICTURE) << format;
    }
    // The refusals above must all come before the allocator is called.
    EXPECT_EQ(Counting::allocs, 0);
    // Zero and negative sizes are a bad argument, a different status from a size that is merely
    // too large.
    for (int w : {-1, 0}) {
        EXPECT_EQ(image_create(w, 2, 13, 0, kAlign16, nullptr, nullptr, nullptr, &status), nullptr);
        EXPECT_EQ(status, TOVRIC_E_BAD_ARGUMENT);
        EXPECT_EQ(image_create(2, w, 501, 0, kAlign16, nullptr, nullptr, nullptr, &status),
                  nullptr);
        EXPECT_EQ(status, TOVRIC_E_BAD_ARGUMENT);
    }
}

TEST(Memory, ClearMarginsZeroesOnlyBeyondTheVisibleArea) {
    uint32_t pad[4];
    for (auto& p : pad) p = tovric_pack_hv(4, 2);
    int status = 0;
    TovricImageDesc* img = image_create(10, 5, TOVRIC_LAYOUT_420, TOVRIC_IMAGE_CLEAR_MARGINS,
                                        kAlign16, pad, Counting::alloc, Counting::free, &status);
    ASSERT_NE(img, nullptr);
    // The colour planes show 5 x 3 samples, half of 10 x 5 rounded up, and are laid out as 16 x 16
    // like the luma.
    const int vis_w[3] = {10, 5, 5}, vis_h[3] = {5, 3, 3};
    const int laid_w[3] = {16, 16, 16}, laid_h[3] = {16, 16, 16};
    for (int p = 0; p < 3; ++p) {
        const uint8_t* base = img->block[p];
        const int rb = img->row_bytes[p];
        for (int y = 0; y < img->rows[p]; ++y) {
            for (int x = 0; x < rb; ++x) {
                const int vx = x - 4, vy = y - 2;  // position relative to the origin
                const bool in_laid = vx >= 0 && vx < laid_w[p] && vy >= 0 && vy < laid_h[p];
                const bool visible = vx >= 0 && vx < vis_w[p] && vy >= 0 && vy < vis_h[p];
                // Zeroed bytes are those inside the aligned area but outside the visible one; the
                // margins around it keep the marker. In the first luma row of the picture, vx = 10
                // to 15 is 0, while vx = -1 and vx = 16 are still 0xAB.
                const uint8_t want = in_laid && !visible ? 0 : 0xAB;
                ASSERT_EQ(base[y * rb + x], want) << "plane " << p << " x " << x << " y " << y;
            }
        }
    }
    img->release(img);
}

TEST(Memory, ReconfigureFitsOrFailsUnchanged) {
    Counting::reset();
    int status = 0;
    TovricImageDesc* img = image_create(64, 64, TOVRIC_LAYOUT_444, 0, kAlign16, nullptr,
                                        Counting::alloc, Counting::free, &status);
    ASSERT_NE(img, nullptr);
    // A copy of the whole descriptor, so the memcmp below proves that a failed call changed no
    // field at all.
    const TovricImageDesc before = *img;
    // 80 x 64 in three planes needs 15360 bytes, but the block holds 64 * 64 * 3 = 12288.
    EXPECT_EQ(image_reconfigure(img, 80, 64, TOVRIC_LAYOUT_444, 0, kAlign16, nullptr),
              TOVRIC_E_NO_MEMORY);
    EXPECT_EQ(std::memcmp(&before, img, sizeof(before)), 0);

    // Four planes of 32 x 32 need 4096 bytes, so the larger plane count still fits and the
    // allocation count stays at 1.
    EXPECT_EQ(image_reconfigure(img, 20, 30, TOVRIC_LAYOUT_444A, 0, kAlign16, nullptr), 0);
    EXPECT_EQ(Counting::allocs, 1);
    EXPECT_EQ(img->block[0], before.block[0]);
    EXPECT_EQ(img->width, 20);
    EXPECT_EQ(img->height, 30);
    EXPECT_EQ(img->format, TOVRIC_LAYOUT_444A);
    EXPECT_EQ(img->row_bytes[3], 32);
    EXPECT_EQ(img->block[3], img->block[0] + 3 * 32 * 32);
    EXPECT_EQ(img->refs, 1);
    EXPECT_EQ(image_reconfigure(img, 20, 30, 7, 0, kAlign16, nullptr), TOVRIC_E_BAD_LAYOUT);
    EXPECT_EQ(image_reconfigure(nullptr, 20, 30, 13, 0, kAlign16, nullptr), TOVRIC_E_BAD_ARGUMENT);
    img->release(img);
    // The block is returned with the size it was allocated with.
    EXPECT_EQ(Counting::freed_bytes, static_cast<size_t>(before.total_bytes));
}

TEST(Memory, ReleaseFreesOnLastReference) {
    Counting::reset();
    int status = 0;
    TovricImageDesc* img = image_create(16, 16, TOVRIC_LAYOUT_Y, 0, kAlign16, nullptr,
                                        Counting::alloc, Counting::free, &status);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->add_ref(img), 2);
    EXPECT_EQ(img->get_refs(img), 2);
    EXPECT_EQ(img->release(img), 1);
    EXPECT_EQ(Counting::frees, 0);
    // The pointer is copied out first because the descriptor may not be read after the last
    // release, and it is used once more below with null.
    TovricRefFn release = img->release;
    EXPECT_EQ(release(img), 0);
    EXPECT_EQ(Counting::frees, 1);
    EXPECT_EQ(release(nullptr), TOVRIC_E_BAD_ARGUMENT);
}

TEST(Memory, PlaneSetFilledGreyAndReusedWhenItFits) {
    TovricPlaneSetSpec spec{
        planeset_create, planeset_free, 40, 24, TOVRIC_LAYOUT_444A, 16, 16, 0, 0};
    int status = -1;
    TovricPlaneSet* set = planeset_create(&spec, &status);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(status, 0);
    // 40 aligns to 48, and a margin of 16 on both sides makes rows of 80 bytes. The origin is then
    // 16 * 80 + 16 = 1296 bytes in.
    EXPECT_EQ(set->row_bytes0, 48 + 32);
    EXPECT_EQ(set->row_bytes1, 48 + 32);
    EXPECT_EQ(set->width, 40);
    EXPECT_EQ(set->height2, 24);
    EXPECT_EQ(set->pad, 16);
    EXPECT_EQ(set->origin[0], set->block[0] + 16 * (48 + 32) + 16);
    // The grey covers the whole block: margins and the alpha plane as well as the visible samples.
    for (int32_t i = 0; i < set->image->total_bytes; ++i) ASSERT_EQ(set->block[0][i], 128);
    planeset_free(&spec, set);

    // A new set is made for the allocation size and then serves smaller pictures in place.
    spec.alloc_width = 64;
    spec.alloc_height = 64;
    // With no set to reuse, update behaves as create.
    set = planeset_update(nullptr, &spec, &status);
    ASSERT_NE(set, nullptr);
    uint8_t* storage = set->block[0];
    spec.width = 64;
    spec.height = 48;
    // 64 x 48 fits the storage made for 64 x 64, so the same set comes back with its block in
    // place and new dimensions.
    TovricPlaneSet* same = planeset_update(set, &spec, &status);
    EXPECT_EQ(same, set);
    EXPECT_EQ(same->block[0], storage);
    EXPECT_EQ(same->width, 64);
    // Larger than the storage: the set is replaced.
    spec.width = 200;
    spec.alloc_width = 200;
    // The caller must carry on with the returned pointer. The old set is handed over to update,
    // and the test frees just the new one.
    TovricPlaneSet* bigger = planeset_update(same, &spec, &status);
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bigger->width, 200);
    planeset_free(&spec, bigger);
    planeset_free(&spec, nullptr);

    spec.format = 3;
    EXPECT_EQ(planeset_create(&spec, &status), nullptr);
    // A plane set reports TOVRIC_E_NO_PICTURE for its layout, where image_create answers
    // TOVRIC_E_BAD_LAYOUT.
    EXPECT_EQ(status, TOVRIC_E_NO_PICTURE);
}

}  // namespace
}  // namespace tovric
