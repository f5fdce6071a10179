// Copy macroblocks of the encoder: the reference history of every macroblock, and the copies the
// block-hash search finds, confirmed on the pixels before they are written.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

#include "EncPixel.h"
#include "EncSliceCoding.h"
#include "EncoderInternal.h"
#include "IntraPred.h"
#include "Recon.h"
#include "ResidualCoding.h"
#include "SimdRecon.h"
#include "Syntax.h"
#include "Transform.h"
#include "tovric/Result.h"

namespace tovric::slice_coder {

namespace {

// Whether the macroblock's source equals the source samples at (x, y) of `planes` (this
// picture's or the previous one's): a hash match is confirmed on the pixels before a copy is
// coded, so that a hash collision never puts wrong samples into the picture.
bool same_source(const TovricEncoder* enc, const TovricEncSlice* sl,
                 const std::vector<uint8_t>* planes, int x, int y) {
    if (x < 0 || y < 0 || x + 16 > 16 * enc->mb_cols || y + 16 > 16 * enc->mb_rows) return false;
    for (int p = first_plane(sl); p <= last_plane(sl); ++p) {
        if (planes[p].size() != enc->source[p].size()) return false;
        const uint8_t* r = planes[p].data() + static_cast<ptrdiff_t>(y) * enc->src_stride + x;
        for (int row = 0; row < 16; ++row)
            if (std::memcmp(sl->src[p] + 16 * row,
                            r + static_cast<ptrdiff_t>(row) * enc->src_stride, 16) != 0)
                return false;
    }
    return true;
}

}  // namespace

// ---- reference history ---------------------------------------------------------------------

bool history_kept(const TovricEncoder* enc) {
    return !enc->intra_only && enc->ref_count > 0 && !enc->hist_count.empty();
}

size_t mb_index(const TovricEncoder* enc, const TovricEncSlice* sl) {
    return static_cast<size_t>(sl->mb_y) * static_cast<size_t>(enc->mb_cols) +
           static_cast<size_t>(sl->mb_x);
}

namespace {

uint8_t& hist_order(TovricEncoder* enc, int pass, int k, size_t mb) {
    return enc->hist_order[pass][k][mb];
}

uint8_t* hist_rec(TovricEncoder* enc, size_t mb, int slot, int p) {
    return enc->hist_rec.data() +
           ((mb * kEncMaxRefCount + static_cast<size_t>(slot)) * 4 + static_cast<size_t>(p)) * 256;
}

uint8_t* hist_src(TovricEncoder* enc, size_t mb, int slot, int p) {
    return enc->hist_src.data() +
           ((mb * kEncMaxRefCount + static_cast<size_t>(slot)) * 4 + static_cast<size_t>(p)) * 256;
}

size_t hist_pass_entry(size_t mb, int slot, int pass) {
    return (mb * kEncMaxRefCount + static_cast<size_t>(slot)) * 2 + static_cast<size_t>(pass);
}

// Entry h of the macroblock's history moves to the front; entries 0..h-1 move back by one.
void hist_rotate(TovricEncoder* enc, int pass, size_t mb, int h) {
    const uint8_t slot = hist_order(enc, pass, h, mb);
    for (int k = h; k > 0; --k) hist_order(enc, pass, k, mb) = hist_order(enc, pass, k - 1, mb);
    hist_order(enc, pass, 0, mb) = slot;
}

// The decoder's choice of slot: with an index the entry a history copy shows, without one the
// slot that receives the macroblock's new content.
void hist_select(TovricEncoder* enc, int pass, size_t mb, int h) {
    const int ref_count = enc->ref_count;
    uint8_t& cnt = enc->hist_count[mb];
    if (h >= 0) {
        if (cnt < h + 1) cnt = static_cast<uint8_t>(h + 1);
        hist_rotate(enc, pass, mb, h);
    } else if (cnt >= ref_count) {
        hist_rotate(enc, pass, mb, ref_count - 1);
    } else {
        hist_rotate(enc, pass, mb, cnt);
        ++cnt;
    }
}

}  // namespace

// An intra slice starts every macroblock's history afresh.
void hist_begin_mb(TovricEncoder* enc, TovricEncSlice* sl) {
    sl->hist_index = -1;
    sl->keep_history = false;
    if (!history_kept(enc) || sl->slice_type != 0) return;
    const size_t mb = mb_index(enc, sl);
    for (int k = 0; k < enc->ref_count; ++k)
        hist_order(enc, sl->pass, k, mb) = static_cast<uint8_t>(k);
    enc->hist_count[mb] = 1;
}

// After a macroblock: a history copy only brings its entry to the front; any other content is
// stored into the slot the decoder chooses, with its source samples and row hashes.
void hist_store_mb(TovricEncoder* enc, TovricEncSlice* sl) {
    if (!history_kept(enc)) return;
    const size_t mb = mb_index(enc, sl);
    if (sl->hist_index >= 0) {
        hist_select(enc, sl->pass, mb, sl->hist_index);
        return;
    }
    if (sl->slice_type == 1 && !sl->keep_history) hist_select(enc, sl->pass, mb, -1);
    const int slot = hist_order(enc, sl->pass, 0, mb);
    for (int p = first_plane(sl); p <= last_plane(sl); ++p) {
        std::memcpy(hist_rec(enc, mb, slot, p), sl->blk[p], 256);
        std::memcpy(hist_src(enc, mb, slot, p), sl->src[p], 256);
    }
    const size_t e = hist_pass_entry(mb, slot, sl->pass);
    const uint32_t* rows = hash_image_rows(&enc->hash_cur[sl->pass], sl->mb_x, sl->mb_y);
    if (rows) std::memcpy(enc->hist_hash.data() + e * 16, rows, 16 * sizeof(uint32_t));
    enc->hist_valid[e] = rows ? 1 : 0;
}

namespace {

// Whether entry i of the macroblock's history of this pass holds exactly the source.
bool history_matches(TovricEncoder* enc, const TovricEncSlice* sl, int i) {
    const size_t mb = mb_index(enc, sl);
    if (i >= enc->hist_count[mb]) return false;
    const int slot = hist_order(enc, sl->pass, i, mb);
    if (!enc->hist_valid[hist_pass_entry(mb, slot, sl->pass)]) return false;
    for (int p = first_plane(sl); p <= last_plane(sl); ++p)
        if (std::memcmp(hist_src(enc, mb, slot, p), sl->src[p], 256) != 0) return false;
    return true;
}

void fetch_history(TovricEncoder* enc, TovricEncSlice* sl, int i) {
    const size_t mb = mb_index(enc, sl);
    const int slot = hist_order(enc, sl->pass, i, mb);
    for (int p = first_plane(sl); p <= last_plane(sl); ++p)
        std::memcpy(sl->blk[p], hist_rec(enc, mb, slot, p), 256);
    sl->hist_index = i;
}

// The copy search of the slice's current pass.
TovricCopySearch copy_search(TovricEncoder* enc, const TovricEncSlice* sl) {
    const int k = sl->pass == 0 ? 0 : 1;
    TovricCopySearch s{};
    s.table = &enc->table;
    s.mb_cols = enc->mb_cols;
    s.mb_rows = enc->mb_rows;
    s.height = enc->g_height;
    s.slice_first_row = sl->first_row;
    s.slice_end_row = sl->end_row;
    s.copy_window_mbs = TOVRIC_COPY_WINDOW_MBS;
    s.scroll_range = TOVRIC_SCROLL_RANGE;
    s.lossy = enc->qp > 0;
    s.slice_mode = enc->qp == 0 ? 0 : 2;
    s.predicted = sl->slice_type == 1;
    s.alpha = sl->pass != 0;
    s.cur = const_cast<TovricHashImage*>(&enc->hash_cur[k]);
    s.prev = &enc->hash_prev[k];
    s.type_map = sl->pass == 0 && !enc->type_map.empty() ? enc->type_map.data() : nullptr;
    return s;
}

}  // namespace

// Writes the copy the search found, after confirming it on the pixels; true when written (the
// reconstruction is then in blk).
bool code_copy(TovricEncoder* enc, TovricEncSlice* sl) {
    const TovricCopySearch s = copy_search(enc, sl);
    TovricMbSource src{};
    src.stride = enc->src_stride;
    const ptrdiff_t at = static_cast<ptrdiff_t>(sl->py) * enc->src_stride + sl->px;
    for (int p = first_plane(sl), i = 0; p <= last_plane(sl); ++p, ++i)
        src.plane[i] = enc->source[p].data() + at;
    const bool predicted = sl->slice_type == 1;
    const bool kept = predicted && history_kept(enc);
    TovricMbHistory history{};
    if (kept) {
        // The stored row hashes of the macroblock's older contents, newest first; an entry this
        // pass never stored into gets hashes that cannot match, and is refused on the pixels.
        static const uint32_t kNever[16] = {};
        const size_t mb = mb_index(enc, sl);
        history.count = std::min<int>(enc->hist_count[mb], TOVRIC_HISTORY_DEPTH);
        for (int i = 0; i < history.count; ++i) {
            const size_t e = hist_pass_entry(mb, hist_order(enc, sl->pass, i, mb), sl->pass);
            history.hashes[i] = enc->hist_valid[e] ? enc->hist_hash.data() + e * 16 : kNever;
        }
    } else if (predicted && enc->have_prev) {
        history.hashes[0] = hash_image_rows(s.prev, sl->mb_x, sl->mb_y);
        history.count = history.hashes[0] ? 1 : 0;
    }
    TovricCopyFinding f{};
    const int r =
        s.alpha ? find_copy_alpha(&s, &src, &history, sl->mb_x, sl->mb_y, &sl->copy_state, &f)
                : find_copy_colour(&s, &src, &history, sl->mb_x, sl->mb_y, &sl->copy_state, &f);
    if (r != TOVRIC_OK) return false;
    const TovricPlaneSet* rec = enc->recon;
    if (predicted) {
        const bool prev_ok = enc->have_prev && enc->have_prev_source;
        if (f.copy_neighbour && kept) {
            // Unchanged against the newest content of the macroblock.
            if (!history_matches(enc, sl, 0)) return false;
            put_mb_type(sl, kMbCopyNeighbour);
            fetch_history(enc, sl, 0);
            return true;
        }
        if (f.copy_neighbour) {
            if (!prev_ok || !same_source(enc, sl, enc->prev_source, sl->px, sl->py)) return false;
            put_mb_type(sl, kMbCopyNeighbour);
            fetch_block(enc, sl, enc->prev, sl->px, sl->py);
            return true;
        }
        if (f.copy_found && f.use_ref_history) {
            // An older content of the macroblock comes back.
            const int i = f.ref_index;
            if (!kept || i < 1 || i >= enc->ref_count || !history_matches(enc, sl, i)) return false;
            put_mb_type(sl, kMbCopyVector);
            put(sl, 1, 1);  // use_ref_history
            put_ue(sl, static_cast<uint32_t>(i - 1));
            fetch_history(enc, sl, i);
            sl->all_copies = false;
            return true;
        }
        if (!f.copy_found) return false;
        if (f.from_current) {
            const int sx = sl->px - 16 * f.mv_x, sy = sl->py - 16 * f.mv_y;
            if (!same_source(enc, sl, enc->source, sx, sy)) return false;
            put_mb_type(sl, kMbCopyVector);
            if (enc->ref_count >= 2) put(sl, 0, 1);  // use_ref_history
            put(sl, 1, 1);                           // from_current
            if (f.copy_left) {
                put(sl, 1, 1);
            } else if (f.copy_up) {
                put(sl, 1, 2);
            } else {
                put(sl, 0, 2);  // neither (16, 0) nor (0, 16)
                if (bw_put_se(&sl->bw, f.mv_x) != 0 ||
                    bw_put_ue(&sl->bw, static_cast<uint32_t>(f.mv_y)) != 0)
                    sl->bad = true;
            }
            fetch_block(enc, sl, rec, sx, sy);
            sl->avail_cur[sl->mb_x] = 1;
        } else {
            // The previous picture shifted vertically (a scroll).
            const int sy = sl->py - f.shift_y;
            if (!prev_ok || !same_source(enc, sl, enc->prev_source, sl->px, sy)) return false;
            put_mb_type(sl, kMbCopyVector);
            if (enc->ref_count >= 2) put(sl, 0, 1);  // use_ref_history
            put(sl, 0, 1);                           // from the previous picture
            if (bw_put_se(&sl->bw, f.shift_y) != 0) sl->bad = true;
            fetch_block(enc, sl, enc->prev, sl->px, sy);
        }
        sl->all_copies = false;
        return true;
    }
    if (f.copy_neighbour) {
        const int sx = sl->mb_x ? sl->px - 16 : sl->px, sy = sl->mb_x ? sl->py : sl->py - 16;
        if (!same_source(enc, sl, enc->source, sx, sy)) return false;
        put_mb_type(sl, kMbCopyNeighbour);
        fetch_block(enc, sl, rec, sx, sy);
        sl->avail_cur[sl->mb_x] = 1;
        return true;
    }
    if (!f.copy_found) return false;
    const int sx = sl->px - 16 * f.mv_x, sy = sl->py - 16 * f.mv_y;
    if (f.mv_y < 0 || (f.mv_y == 0 && f.mv_x <= 0)) return false;
    if (!same_source(enc, sl, enc->source, sx, sy)) return false;
    put_mb_type(sl, kMbCopyVector);
    if (f.copy_up) {
        put(sl, 1, 1);  // copy_up
    } else {
        put(sl, 0, 1);
        if (bw_put_se(&sl->bw, f.mv_x) != 0 ||
            bw_put_ue(&sl->bw, static_cast<uint32_t>(f.mv_y)) != 0)
            sl->bad = true;
    }
    fetch_block(enc, sl, rec, sx, sy);
    sl->avail_cur[sl->mb_x] = 1;
    return true;
}

// Lossy intra slices: a macroblock within `tolerance` of the reconstruction to its left (or
// above) in every sample is written as a copy of it. Slowly changing content (the antialiased
// edge of a slanted band, a gradient along a row) then takes a bit or three a macroblock instead
// of a coding of its own, with an error bounded like the quantiser's.
bool code_near_copy(TovricEncoder* enc, TovricEncSlice* sl, int tolerance) {
    if (tolerance <= 0 || sl->slice_type != 0) return false;
    const bool up_ok = sl->mb_y > sl->first_row;
    const TovricPlaneSet* rec = enc->recon;
    auto within = [&](int sx, int sy) {
        for (int p = first_plane(sl); p <= last_plane(sl); ++p) {
            const uint8_t* r = plane_at(rec, p, sx, sy);
            const int stride = plane_stride(rec, p);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (std::abs(sl->src[p][16 * y + x] - r[y * stride + x]) > tolerance)
                        return false;
        }
        return true;
    };
    if (sl->mb_x > 0 ? within(sl->px - 16, sl->py) : up_ok && within(sl->px, sl->py - 16)) {
        // MB_COPY_NEIGHBOUR: the macroblock to the left, or above in column 0.
        put_mb_type(sl, kMbCopyNeighbour);
        if (sl->mb_x > 0)
            fetch_block(enc, sl, rec, sl->px - 16, sl->py);
        else
            fetch_block(enc, sl, rec, sl->px, sl->py - 16);
    } else if (sl->mb_x > 0 && up_ok && within(sl->px, sl->py - 16)) {
        put_mb_type(sl, kMbCopyVector);
        put(sl, 1, 1);  // copy_up
        fetch_block(enc, sl, rec, sl->px, sl->py - 16);
    } else {
        return false;
    }
    sl->avail_cur[sl->mb_x] = 1;
    return true;
}

}  // namespace tovric::slice_coder
