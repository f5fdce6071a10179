/*
 * Drives the macroblock copy search on small synthetic pictures and checks which copy it reports:
 * a neighbour, an earlier macroblock of the same picture, a vertically shifted one of the previous
 * picture, or a co-located history entry. A Picture owns the samples and their hash image, and
 * search_for points a search at it. Each find_copy_colour call hashes its own macroblock into the
 * current image before comparing. Tests that expect a match within the picture therefore visit or
 * hash the source first, and a previous picture is hashed in full by hash_all.
 */
#include "CopySearch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tovric/Result.h"

namespace tovric {
namespace {

// A picture of three planes (plane rows of `width` bytes) with its hash images.
struct Picture {
    // Sizes must be multiples of 16: cols and rows round down, while hash_image_entries rounds up,
    // and both must describe the same image. img points into hashes, so a copied Picture would
    // still use the entries of the first one.
    int width, height, cols, rows;
    std::vector<uint8_t> plane[3];
    std::vector<uint32_t> hashes;
    TovricHashImage img;

    Picture(int w, int h, bool one_hash = false) : width(w), height(h), cols(w / 16), rows(h / 16) {
        for (auto& p : plane) p.assign(static_cast<size_t>(w) * h, 0);
        size_t n = 0;
        EXPECT_TRUE(hash_image_entries(w, h, one_hash, &n));
        hashes.assign(n, 0);
        img = TovricHashImage{hashes.data(), cols, one_hash ? rows : rows * 16, one_hash ? 1 : 0};
        hash_image_fill(&img);
    }
    // Distinct content everywhere: a value from the sample position.
    void noise(int seed) {
        // Takes the top byte of a multiplicative hash of the position, so nearby samples get
        // unrelated values; another seed gives other content at the same place.
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    at(p, x, y) = static_cast<uint8_t>(
                        (x * 131 + y * 71 + p * 29 + seed) * 2654435761u >> 24);
    }
    uint8_t& at(int p, int x, int y) { return plane[p][static_cast<size_t>(y) * width + x]; }
    // Takes macroblock coordinates and moves samples only; the target's hash entry stays as it was
    // until the target is hashed.
    void copy_mb(int fx, int fy, int tx, int ty) {
        for (int p = 0; p < 3; ++p)
            for (int r = 0; r < 16; ++r)
                std::memcpy(&at(p, 16 * tx, 16 * ty + r), &at(p, 16 * fx, 16 * fy + r), 16);
    }
    // The source points into the planes without copying, so the picture must outlive it.
    TovricMbSource source(int mbx, int mby) {
        TovricMbSource s{};
        for (int p = 0; p < 3; ++p) s.plane[p] = &at(p, 16 * mbx, 16 * mby);
        s.stride = width;
        return s;
    }
};

// Sets up one slice over the whole picture, predicted exactly when prev is given. The search keeps
// pointers to the hash images, so both pictures must outlive it.
TovricCopySearch search_for(Picture& cur, const Picture* prev) {
    TovricCopySearch s{};
    s.mb_cols = cur.cols;
    s.mb_rows = cur.rows;
    s.height = cur.height;
    s.slice_first_row = 0;
    s.slice_end_row = cur.rows;
    s.copy_window_mbs = TOVRIC_COPY_WINDOW_MBS;
    s.scroll_range = TOVRIC_SCROLL_RANGE;
    s.cur = &cur.img;
    s.prev = prev ? &prev->img : nullptr;
    s.predicted = prev != nullptr;
    return s;
}

// Hashes every macroblock of a picture into its own image (a previous picture).
void hash_all(Picture& p) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    TovricCopySearch s = search_for(p, nullptr);
    for (int y = 0; y < p.rows; ++y)
        for (int x = 0; x < p.cols; ++x) {
            TovricMbSource src = p.source(x, y);
            ASSERT_EQ(hash_macroblock(&s, &src, x, y), TOVRIC_OK);
        }
}

TEST(CopySearch, AllEqualIntraPictureCopiesNeighbours) {
    for (bool one_hash : {false, true}) {
        Picture pic(64, 48, one_hash);  // 4 x 3 macroblocks, all 0
        TovricCopySearch s = search_for(pic, nullptr);
        s.slice_end_row = 3;
        TovricCopyState st{};
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                TovricMbSource src = pic.source(x, y);
                TovricCopyFinding f;
                ASSERT_EQ(find_copy_colour(&s, &src, nullptr, x, y, &st, &f), TOVRIC_OK);
                const bool first = x == 0 && y == 0;
                EXPECT_EQ(f.copy_neighbour, !first) << x << "," << y;
                EXPECT_FALSE(f.copy_found);
            }
        }
        // A slice starting at row 2: its first macroblock never copies.
        s.slice_first_row = 2;
        // The macroblock above is equal and already hashed, but it belongs to the slice before, so
        // it may serve neither as neighbour nor as a search result.
        TovricMbSource src = pic.source(0, 2);
        TovricCopyFinding f;
        st = TovricCopyState{};
        ASSERT_EQ(find_copy_colour(&s, &src, nullptr, 0, 2, &st, &f), TOVRIC_OK);
        EXPECT_FALSE(f.copy_neighbour || f.copy_found);
    }
}

TEST(CopySearch, SpatialSearchFindsAnEarlierMacroblock) {
    Picture pic(64, 48);
    pic.noise(1);
    pic.copy_mb(1, 0, 3, 1);  // (3,1) repeats (1,0)
    std::vector<uint8_t> types(12, 1);
    types[1] = 4;
    TovricCopySearch s = search_for(pic, nullptr);
    s.type_map = types.data();
    TovricCopyState st{};
    TovricCopyFinding f{};
    // Raster order hashes the source (1,0) before (3,1) looks for it, and leaves (3,1) last, so f
    // holds its finding after the loop.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            TovricMbSource src = pic.source(x, y);
            ASSERT_EQ(find_copy_colour(&s, &src, nullptr, x, y, &st, &f), TOVRIC_OK);
            if (x != 3 || y != 1) {
                EXPECT_FALSE(f.copy_found || f.copy_neighbour) << x << "," << y;
            }
        }
    EXPECT_TRUE(f.copy_found);
    EXPECT_TRUE(f.from_current);
    // Vectors count macroblocks, current minus source: 3 - 1 = 2 and 1 - 0 = 1.
    EXPECT_EQ(f.mv_x, 2);
    EXPECT_EQ(f.mv_y, 1);
    EXPECT_EQ(types[4 + 3], 4);  // took the source's entry
    EXPECT_TRUE(st.copy_armed);

    // Outside the window the same macroblock is not found.
    s.copy_window_mbs = 5;
    // The source lies 1 * 4 + 2 = 6 macroblocks back in raster order, one more than the window of
    // 5.
    TovricMbSource src = pic.source(3, 1);
    ASSERT_EQ(find_copy_colour(&s, &src, nullptr, 3, 1, &st, &f), TOVRIC_OK);
    EXPECT_FALSE(f.copy_found);
}

TEST(CopySearch, LeftCopyBlockedByClassInLossySlices) {
    Picture pic(64, 16);
    pic.noise(3);
    pic.copy_mb(0, 0, 1, 0);
    hash_all(pic);
    std::vector<uint8_t> types(4, 1);
    TovricCopySearch s = search_for(pic, nullptr);
    s.type_map = types.data();
    s.lossy = true;
    s.slice_mode = 2;
    // The left copy is refused when the state is armed, the left class is 1 and the pass is
    // colour. Each later row changes one of these three, and the copy goes through.
    struct Case {
        bool armed;
        uint8_t left_class;
        bool alpha;
        bool copies;
    } cases[] = {{true, 1, false, false},
                 {true, 2, false, true},
                 {true, 4, false, true},
                 {false, 1, false, true},
                 {true, 1, true, true}};
    for (const Case& c : cases) {
        types[0] = c.left_class;
        s.alpha = c.alpha;
        TovricCopyState st{c.armed, false};
        TovricCopyFinding f{};
        TovricMbSource src = pic.source(1, 0);
        // The left entry must hold the hash form that the search compares, and that form depends
        // on s.alpha, so the left macroblock is hashed again in each case.
        TovricMbSource left = pic.source(0, 0);
        ASSERT_EQ(hash_macroblock(&s, &left, 0, 0), TOVRIC_OK);  // with this pass's kernel
        const int r = c.alpha ? find_copy_alpha(&s, &src, nullptr, 1, 0, &st, &f)
                              : find_copy_colour(&s, &src, nullptr, 1, 0, &st, &f);
        ASSERT_EQ(r, TOVRIC_OK);
        EXPECT_EQ(f.copy_neighbour, c.copies) << c.left_class << c.armed << c.alpha;
        EXPECT_EQ(st.copy_blocked, !c.copies) << int(c.left_class) << c.armed << c.alpha;
        if (c.copies) {
            // A copy takes over the class of its source, for instance 2 in the second case.
            EXPECT_EQ(types[1], c.left_class);
        }
    }
    s.alpha = false;
    TovricCopyState st{};
    TovricCopyFinding f{};
    TovricMbSource src = pic.source(1, 0);
    // The alpha search refuses a search that is not set up for alpha. Below, column 4 is refused
    // because 64 / 16 = 4 columns end at 3.
    EXPECT_EQ(find_copy_alpha(&s, &src, nullptr, 1, 0, &st, &f), TOVRIC_E_BAD_ARGUMENT);
    EXPECT_EQ(find_copy_colour(&s, &src, nullptr, 4, 0, &st, &f), TOVRIC_E_BAD_ARGUMENT);
}

TEST(CopySearch, VerticalScrollOfThePreviousPicture) {
    // With content moved up by 5, row y shows previous row y + 5, reported as shift -5. The range
    // is inclusive: 50 is found, 51 is not. The source for 51, rows 115 to 130 of 160, is inside
    // the picture, so the range alone rejects it.
    struct Case {
        int moved_up;  // content moved up by this many rows (negative: down)
        int range;
        bool found;
        int shift;
    } cases[] = {{5, 50, true, -5},
                 {-7, 50, true, 7},
                 {50, 50, true, -50},
                 {51, 50, false, 0},
                 {20, 10, false, 0}};
    for (const Case& c : cases) {
        Picture prev(64, 160), cur(64, 160);
        prev.noise(5);
        hash_all(prev);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 160; ++y) {
                const int from = y + c.moved_up;
                for (int x = 0; x < 64; ++x)
                    cur.at(p, x, y) = (from >= 0 && from < 160) ? prev.at(p, x, from) : 7;
            }
        TovricCopySearch s = search_for(cur, &prev);
        s.scroll_range = c.range;
        TovricCopyState st{};
        TovricCopyFinding f{};
        TovricMbSource src = cur.source(2, 4);  // rows 64..79: source 5..57 rows away inside
        // The other entries of cur keep their fill value, so no neighbour or earlier macroblock
        // matches and the scroll search decides.
        ASSERT_EQ(find_copy_colour(&s, &src, nullptr, 2, 4, &st, &f), TOVRIC_OK);
        EXPECT_EQ(f.copy_found, c.found) << c.moved_up;
        if (c.found) {
            EXPECT_FALSE(f.from_current);
            EXPECT_EQ(f.shift_y, c.shift);
        }
        // A blocked macroblock does not scroll.
        TovricCopyState blocked{false, true};
        // f still holds the finding of the call before, so this call must also clear copy_found.
        ASSERT_EQ(find_copy_colour(&s, &src, nullptr, 2, 4, &blocked, &f), TOVRIC_OK);
        EXPECT_FALSE(f.copy_found);
    }
    // A shift that would read below the picture is not searched.
    Picture prev(16, 48), cur(16, 48);
    prev.noise(9);
    hash_all(prev);
    cur.plane[0] = prev.plane[0];
    cur.plane[1] = prev.plane[1];
    cur.plane[2] = prev.plane[2];
    // Macroblock row 2 covers rows 32 to 47, the last of the 48, so a source further down would
    // run past the picture.
    for (int p = 0; p < 3; ++p) std::memset(&cur.at(p, 0, 32), 0, 16 * 16);
    TovricCopySearch s = search_for(cur, &prev);
    TovricCopyFinding f{};
    EXPECT_FALSE(search_scroll(&s, 0, 2, &f));
}

TEST(CopySearch, CoLocatedHistory) {
    Picture prev(32, 32), cur(32, 32);
    prev.noise(11);
    cur.noise(12);
    hash_all(prev);
    hash_all(cur);
    const uint32_t* mine = hash_image_rows(&cur.img, 1, 1);
    const uint32_t* other = hash_image_rows(&prev.img, 1, 1);
    ASSERT_NE(mine, nullptr);
    // This copy of the 16 row hashes stands for a history entry with equal content; mine points
    // into the image that the search itself writes.
    std::vector<uint32_t> same(mine, mine + 16);
    TovricCopySearch s = search_for(cur, &prev);
    struct Case {
        std::vector<const uint32_t*> entries;
        bool neighbour, found;
        // A match in entry 0 is reported as a neighbour copy with index 0. A match further back is
        // a found copy with its index, here 2 after two misses.
        int ref;
    } cases[] = {{{same.data(), other}, true, false, 0},
                 {{other, other, same.data()}, false, true, 2},
                 {{other}, false, false, 0}};
    for (const Case& c : cases) {
        // The history stores pointers only, so the hashes behind them must stay alive during the
        // search.
        TovricMbHistory h{};
        for (size_t i = 0; i < c.entries.size(); ++i) h.hashes[i] = c.entries[i];
        h.count = static_cast<int>(c.entries.size());
        TovricCopyState st{};
        TovricCopyFinding f{};
        TovricMbSource src = cur.source(1, 1);
        ASSERT_EQ(find_copy_colour(&s, &src, &h, 1, 1, &st, &f), TOVRIC_OK);
        EXPECT_EQ(f.copy_neighbour, c.neighbour);
        EXPECT_EQ(f.copy_found, c.found);
        EXPECT_EQ(f.use_ref_history, c.found);
        EXPECT_EQ(f.ref_index, c.ref);
    }
}

}  // namespace
}  // namespace tovric
