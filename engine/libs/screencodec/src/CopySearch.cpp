/*
 * Decides by hash comparison alone whether a macroblock can be coded as a copy, and of what. Both
 * pass entry points lead to find_copy, which hashes the macroblock into the current image, then
 * tries sources in a fixed order: older versions, earlier macroblocks and a vertical scroll in
 * predicted slices, neighbours and earlier macroblocks otherwise. Macroblocks must be visited in
 * raster order, because the searches within the picture read hashes and classes left by earlier
 * ones. TovricCopyState carries the left-copy decision from one macroblock to the next.
 */
#include "CopySearch.h"

#include <algorithm>
#include <cstring>

#include "CheckedSize.h"
#include "tovric/Result.h"

namespace tovric {

namespace {

// The first position is looked up in s->cur and the second in b, both in pixels. A kernel from the
// table takes precedence; without one, the form follows how the current image stores its hashes,
// so b must be laid out the same way.
int rows_equal(const TovricCopySearch* s, int x1, int y1, int x2, int y2,
               const TovricHashImage* b) {
    HashRowsEqualFn fn = s->table ? enc_hash_rows_equal(s->table) : nullptr;
    if (!fn) fn = s->cur->one_hash ? hash_rows_equal_one_hash : hash_rows_equal_rows;
    return fn(x1, y1, x2, y2, s->cur, b);
}

// Checks the position against the picture's macroblock counts only; whether the hash image is
// large enough is settled by first_entry and hash_image_rows.
bool valid(const TovricCopySearch* s, int mbx, int mby) {
    return s && s->cur && s->cur->hash && mbx >= 0 && mby >= 0 && mbx < s->mb_cols &&
           mby < s->mb_rows && s->mb_cols > 0;
}

size_t mb_index(const TovricCopySearch* s, int mbx, int mby) {
    return static_cast<size_t>(mby) * static_cast<size_t>(s->mb_cols) + static_cast<size_t>(mbx);
}

int class_of(const TovricCopySearch* s, int mbx, int mby) {
    return s->type_map ? s->type_map[mb_index(s, mbx, mby)] : 0;
}

// The source must already hold its final class: copies chain, so whatever stands there is handed
// on to later copies too.
void take_class(const TovricCopySearch* s, int mbx, int mby, int from_x, int from_y) {
    if (s->type_map) s->type_map[mb_index(s, mbx, mby)] = s->type_map[mb_index(s, from_x, from_y)];
}

// A lossy picture in slice mode other than 0 does not chain left copies onto a macroblock that
// was not itself a left copy unless the left one is a palette-like class.
bool left_copy_blocked(const TovricCopySearch* s, const TovricCopyState* st, int mbx, int mby) {
    // Example for a lossy, non-predicted colour slice with a non-zero slice mode and a row of
    // equal class 0 macroblocks: column 0 arms the state, column 1 is refused and disarms it, and
    // columns 2 onwards copy left freely until a failed left match arms it again.
    if (s->alpha || !st->copy_armed || !s->lossy || s->slice_mode == 0) return false;
    const int c = class_of(s, mbx - 1, mby);
    return c != 2 && c != 4;
}

// The first hash entry of a macroblock (its one hash, or the hash of its first row), or null
// when the macroblock lies outside the image.
const uint32_t* first_entry(const TovricHashImage* img, int mbx, int mby) {
    const int per_mb = img->one_hash ? 1 : 16;
    // With 40 row entries per column, (40 - 16) / 16 = 1, so mby 0 and 1 fit and mby 2, which
    // would need entries 32 to 47, is refused.
    if (!img->hash || mbx < 0 || mby < 0 || mbx >= img->columns || img->rows < per_mb ||
        mby > (img->rows - per_mb) / per_mb)
        return nullptr;
    return img->hash + static_cast<size_t>(mbx) * static_cast<size_t>(img->rows) +
           static_cast<size_t>(mby) * static_cast<size_t>(per_mb);
}

void clear_finding(TovricCopyFinding* out) {
    std::memset(out, 0, sizeof(*out));
}

int find_copy(const TovricCopySearch* s, const TovricMbSource* src, const TovricMbHistory* history,
              int mbx, int mby, TovricCopyState* st, TovricCopyFinding* out) {
    if (!valid(s, mbx, mby) || !src || !st || !out) return TOVRIC_E_BAD_ARGUMENT;
    // Cleared before any search, so TOVRIC_OK with every field zero means that no copy was found.
    clear_finding(out);
    // Hashing comes first and is needed even when no copy results, because later macroblocks are
    // compared with these entries.
    const int r = hash_macroblock(s, src, mbx, mby);
    if (r != TOVRIC_OK) return r;
    const int x = 16 * mbx, y = 16 * mby;

    if (s->predicted) {
        const uint32_t* rows = hash_image_rows(s->cur, mbx, mby);
        if (rows && history) {
            // The clamp keeps the loop inside the hashes array whatever count says. For a one-hash
            // image rows is null and the history is skipped.
            const int n = std::min(history->count, TOVRIC_HISTORY_DEPTH);
            for (int i = 0; i < n; ++i) {
                if (!history->hashes[i] ||
                    std::memcmp(history->hashes[i], rows, 16 * sizeof(uint32_t)) != 0)
                    continue;
                // The newest version is reported as a neighbour copy rather than by index, so
                // ref_index is at least 1 whenever use_ref_history is set. A history match leaves
                // the state and the type map untouched.
                if (i == 0) {
                    out->copy_neighbour = true;
                } else {
                    out->copy_found = true;
                    out->use_ref_history = true;
                    out->ref_index = i;
                }
                return TOVRIC_OK;
            }
        }
        // A refused left copy sets copy_blocked, which also turns the scroll search off; nothing
        // here clears it, so it holds until the caller zeroes the state.
        if (search_earlier_mb(s, mbx, mby, st, out)) {
            out->copy_found = true;
            out->from_current = true;
        } else if (!st->copy_blocked && search_scroll(s, mbx, mby, out)) {
            out->copy_found = true;
            out->from_current = false;
        }
        // Overrides the disarming that a refused left copy has just done in search_earlier_mb.
        st->copy_armed = true;
        return TOVRIC_OK;
    }

    if (mbx > 0) {
        if (!rows_equal(s, x, y, x - 16, y, s->cur)) {
            if (search_earlier_mb(s, mbx, mby, st, out)) {
                out->copy_found = true;
                out->from_current = true;
            }
            st->copy_armed = true;
        } else if (left_copy_blocked(s, st, mbx, mby)) {
            // A refused macroblock gets no finding, and disarming lets its right neighbour copy
            // from it.
            st->copy_armed = false;
            st->copy_blocked = true;
        } else {
            out->copy_neighbour = true;
            take_class(s, mbx, mby, mbx - 1, mby);
        }
        return TOVRIC_OK;
    }
    if (mby <= s->slice_first_row) return TOVRIC_OK;  // the first macroblock of a slice
    st->copy_armed = true;
    if (rows_equal(s, x, y, x, y - 16, s->cur)) {
        out->copy_neighbour = true;
        take_class(s, mbx, mby, mbx, mby - 1);
    } else if (search_earlier_mb(s, mbx, mby, st, out)) {
        out->copy_found = true;
        out->from_current = true;
    }
    return TOVRIC_OK;
}

}  // namespace

const uint32_t* hash_image_rows(const TovricHashImage* img, int mbx, int mby) {
    if (!img || !img->hash || img->one_hash || mbx < 0 || mby < 0 || mbx >= img->columns ||
        img->rows < 16 || mby > (img->rows - 16) / 16)
        return nullptr;
    size_t i = 0;
    if (!size_mul_add(static_cast<size_t>(mbx), static_cast<size_t>(img->rows),
                      static_cast<size_t>(mby) * 16, &i))
        return nullptr;
    return img->hash + i;
}

int hash_macroblock(const TovricCopySearch* s, const TovricMbSource* src, int mbx, int mby) {
    if (!s || !s->cur || !s->cur->hash || !src || !src->plane[0] || mbx < 0 || mby < 0 ||
        mbx >= s->cur->columns)
        return TOVRIC_E_BAD_ARGUMENT;
    if (!s->alpha && (!src->plane[1] || !src->plane[2])) return TOVRIC_E_BAD_ARGUMENT;
    TovricHashImage* img = s->cur;
    const TovricEncTable* t = s->table;
    const ptrdiff_t stride = src->stride;
    if (img->one_hash) {
        if (mby >= img->rows) return TOVRIC_E_BAD_ARGUMENT;
        // The block kernels take 256 contiguous bytes per plane, so the rows are first gathered
        // from the strided source; the alpha pass fills block[0] only.
        uint8_t block[3][256];
        const int planes = s->alpha ? 1 : 3;
        for (int p = 0; p < planes; ++p)
            for (int r = 0; r < 16; ++r)
                std::memcpy(block[p] + 16 * r, src->plane[p] + r * stride, 16);
        uint32_t h;
        if (s->alpha) {
            h = (t && t->hash_1plane_256B) ? t->hash_1plane_256B(block[0])
                                           : hash_1plane_256B(block[0]);
        } else {
            h = (t && t->hash_3planes_256B) ? t->hash_3planes_256B(block[0], block[1], block[2])
                                            : hash_3planes_256B(block[0], block[1], block[2]);
        }
        img->hash[static_cast<size_t>(mbx) * static_cast<size_t>(img->rows) +
                  static_cast<size_t>(mby)] = h;
        return TOVRIC_OK;
    }
    uint32_t* rows = const_cast<uint32_t*>(hash_image_rows(img, mbx, mby));
    if (!rows) return TOVRIC_E_BAD_ARGUMENT;
    for (int r = 0; r < 16; ++r) {
        const uint8_t* p0 = src->plane[0] + r * stride;
        if (s->alpha) {
            rows[r] = (t && t->hash_1plane_16B) ? t->hash_1plane_16B(p0) : hash_1plane_16B(p0);
        } else {
            const uint8_t* p1 = src->plane[1] + r * stride;
            const uint8_t* p2 = src->plane[2] + r * stride;
            rows[r] = (t && t->hash_3planes_16B) ? t->hash_3planes_16B(p0, p1, p2)
                                                 : hash_3planes_16B(p0, p1, p2);
        }
    }
    return TOVRIC_OK;
}

bool search_earlier_mb(const TovricCopySearch* s, int mbx, int mby, TovricCopyState* st,
                       TovricCopyFinding* out) {
    if (!valid(s, mbx, mby) || !st || !out) return false;
    const int x = 16 * mbx, y = 16 * mby;
    if (mbx > 0 && rows_equal(s, x, y, x - 16, y, s->cur)) {
        if (left_copy_blocked(s, st, mbx, mby)) {
            st->copy_armed = false;
            st->copy_blocked = true;
            return false;
        }
        out->copy_left = true;
        out->mv_x = 1;
        out->mv_y = 0;
        take_class(s, mbx, mby, mbx - 1, mby);
        return true;
    }
    // The upper neighbour is tried regardless of the window, so it is found even when a row is
    // longer than copy_window_mbs.
    if (mby > s->slice_first_row && rows_equal(s, x, y, x, y - 16, s->cur)) {
        out->copy_up = true;
        out->mv_x = 0;
        out->mv_y = 1;
        take_class(s, mbx, mby, mbx, mby - 1);
        return true;
    }
    const int64_t cols = s->mb_cols;
    const int64_t pos = mby * cols + mbx;
    // With 40 columns, a window of 100 and a slice starting at row 0, macroblock (5, 3) has pos
    // 125 and stop 25, so candidates run from 124 down to 25. The slice's first row bounds the
    // walk, so no copy reaches into an earlier slice.
    const int64_t stop = std::max<int64_t>(pos - s->copy_window_mbs,
                                           static_cast<int64_t>(s->slice_first_row) * cols);
    // Most candidates differ in their first hash entry, which rules them out for either form of
    // the comparison without calling it.
    // Every earlier macroblock of the picture lies inside the hash image when this one does and
    // the image is as wide as the picture, so its first entry is read straight from the image:
    // columns are `rows` entries apart.
    const uint32_t* mine = s->cur->columns >= cols ? first_entry(s->cur, mbx, mby) : nullptr;
    const ptrdiff_t column = s->cur->rows, per_mb = s->cur->one_hash ? 1 : 16;
    int px = mbx, py = mby;  // the macroblock at p, walking back in raster order
    for (int64_t p = pos - 1; p >= stop && p >= 0; --p) {
        if (--px < 0) {
            px = static_cast<int>(cols) - 1;
            --py;
        }
        // In column 0, pos - 1 is the last macroblock of the row above, which has not been
        // compared yet, so it is not skipped.
        if (p == pos - 1 && mbx > 0) continue;  // the left neighbour was tried
        if (mine && s->cur->hash[px * column + py * per_mb] != *mine) continue;
        if (rows_equal(s, x, y, 16 * px, 16 * py, s->cur)) {
            // mv_x can be negative: from (5, 3) to a source at (25, 0) the vector is (-20, 3), a
            // source further right but in a row above.
            out->mv_x = mbx - px;
            out->mv_y = mby - py;
            take_class(s, mbx, mby, px, py);
            return true;
        }
    }
    return false;
}

bool search_scroll(const TovricCopySearch* s, int mbx, int mby, TovricCopyFinding* out) {
    if (!valid(s, mbx, mby) || !out || !s->prev) return false;
    const int x = 16 * mbx, y = 16 * mby;
    // Shifts are tried upwards first and from the smallest, so the nearest match above wins over
    // any match below. The bound y keeps the source from starting above the picture.
    const int up = std::min(y, s->scroll_range);
    for (int k = 1; k <= up; ++k) {
        if (rows_equal(s, x, y, x, y - k, s->prev)) {
            out->shift_y = k;
            return true;
        }
    }
    // Keeps all 16 source rows inside the picture. At height 1080, y = 1056 allows 8 shifts, while
    // y = 1072 gives -8 and the loop does not run.
    const int down = std::min(s->scroll_range, s->height - y - 16);
    for (int k = 1; k <= down; ++k) {
        if (rows_equal(s, x, y, x, y + k, s->prev)) {
            out->shift_y = -k;
            return true;
        }
    }
    return false;
}

int find_copy_colour(const TovricCopySearch* s, const TovricMbSource* src,
                     const TovricMbHistory* history, int mbx, int mby, TovricCopyState* state,
                     TovricCopyFinding* out) {
    if (!s || s->alpha) return TOVRIC_E_BAD_ARGUMENT;
    return find_copy(s, src, history, mbx, mby, state, out);
}

int find_copy_alpha(const TovricCopySearch* s, const TovricMbSource* src,
                    const TovricMbHistory* history, int mbx, int mby, TovricCopyState* state,
                    TovricCopyFinding* out) {
    if (!s || !s->alpha) return TOVRIC_E_BAD_ARGUMENT;
    return find_copy(s, src, history, mbx, mby, state, out);
}

}  // namespace tovric
