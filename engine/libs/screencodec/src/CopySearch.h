// Copy search of the encoder: finds macroblocks that repeat their left or upper neighbour, an
// earlier macroblock of the slice, an older version of themselves, or the previous picture
// shifted vertically, by comparing block hashes only.
#pragma once

#include <cstdint>

#include "BlockHash.h"
#include "KernelTable.h"

namespace tovric {

constexpr int TOVRIC_COPY_WINDOW_MBS = 100;  // earlier macroblocks searched, raster order
constexpr int TOVRIC_SCROLL_RANGE = 50;      // largest vertical shift searched, pixels
constexpr int TOVRIC_HISTORY_DEPTH = 5;      // older versions kept per macroblock

// What the search of one pass sees of the encoder, filled per slice and pass by the caller.
struct TovricCopySearch {
    const TovricEncTable* table;  // hash kernels (slots 66-70)
    int mb_cols;
    int mb_rows;
    int height;                   // picture height in pixels (bounds the scroll search)
    int slice_first_row;          // first macroblock row of the slice
    int slice_end_row;            // one past its last macroblock row
    int copy_window_mbs;          // TOVRIC_COPY_WINDOW_MBS
    int scroll_range;             // TOVRIC_SCROLL_RANGE
    bool lossy;                   // QP above 0
    int slice_mode;               // the encoder driver's slice mode
    bool predicted;               // predicted slice
    bool alpha;                   // alpha pass: alpha kernels, no class check
    TovricHashImage* cur;         // this pass's image of the current picture
    const TovricHashImage* prev;  // and of the previous picture (predicted slices)
    uint8_t* type_map;  // per macroblock (mby * mb_cols + mbx): content class / type entry
};

// The source samples of one macroblock: three colour planes (alpha pass: plane 0 only), each
// with 16 readable rows of 16 samples at `stride` bytes.
struct TovricMbSource {
    const uint8_t* plane[3];
    int stride;
};

// The co-located history of one macroblock for this pass: row hashes of its older versions,
// newest first (count 0..TOVRIC_HISTORY_DEPTH; each entry 16 hashes).
struct TovricMbHistory {
    const uint32_t* hashes[TOVRIC_HISTORY_DEPTH];
    int count;
};

// Kept from one macroblock to the next within a pass (the caller zeroes it when a pass begins).
struct TovricCopyState {
    bool copy_armed;
    bool copy_blocked;
};

// Findings for one macroblock.
struct TovricCopyFinding {
    bool copy_neighbour;  // MB_COPY_NEIGHBOUR
    bool copy_found;      // MB_COPY_VECTOR
    bool from_current;    // source in the current picture
    bool copy_left;
    bool copy_up;
    bool use_ref_history;  // with ref_index >= 1
    int mv_x;              // macroblocks, positive = source to the left
    int mv_y;              // macroblocks, positive = source above
    int ref_index;
    int shift_y;  // pixels, positive = source above
};

// Hashes the macroblock (mbx, mby) of `src` into s->cur (16 row hashes, or one). 0, or -105 for
// a position outside the image.
int hash_macroblock(const TovricCopySearch* s, const TovricMbSource* src, int mbx, int mby);

// Row hashes of macroblock (mbx, mby) in an image (16 entries), or null outside it or for a
// one-hash image.
const uint32_t* hash_image_rows(const TovricHashImage* img, int mbx, int mby);

// The searches of one macroblock of the colour or alpha pass (the pass is s->alpha). They hash
// the macroblock first, then fill *out and update *state and the type map. `history` may be null
// (no history). 0, or -105 for bad arguments.
int find_copy_colour(const TovricCopySearch* s, const TovricMbSource* src,
                     const TovricMbHistory* history, int mbx, int mby, TovricCopyState* state,
                     TovricCopyFinding* out);
int find_copy_alpha(const TovricCopySearch* s, const TovricMbSource* src,
                    const TovricMbHistory* history, int mbx, int mby, TovricCopyState* state,
                    TovricCopyFinding* out);

// The single searches (hashes already in s->cur); true when found.
bool search_earlier_mb(const TovricCopySearch* s, int mbx, int mby, TovricCopyState* state,
                       TovricCopyFinding* out);
bool search_scroll(const TovricCopySearch* s, int mbx, int mby, TovricCopyFinding* out);

}  // namespace tovric
