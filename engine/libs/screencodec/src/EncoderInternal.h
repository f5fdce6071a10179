// The encoder's instance and its per-worker slice contexts, shared by the driver (Encoder.cpp)
// and the slice coder (EncSlice.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "BitStream.h"
#include "BlockHash.h"
#include "CopySearch.h"
#include "IntraPred.h"
#include "KernelTable.h"
#include "RateControl.h"
#include "tovric/Encoder.h"
#include "tovric/Memory.h"

namespace tovric {

constexpr uint32_t kEncoderTag = 0x45135446;

// Margin of the reconstructed pictures, as the decoder's working pictures have it.
constexpr int kEncPictureMargin = 16;

// Largest picture the encoder takes: the stream header's 16-bit sizes and the decoder's limit.
constexpr int kEncMaxSide = 65535;
constexpr int64_t kEncMaxPixels = int64_t{1} << 26;

// Bits of a PCM macroblock's colour samples: DPCM and palette codings above it fall back to PCM.
constexpr int64_t kPcmBits = 6144;

// Least macroblock rows of a slice that the slicing makes more slices than workers for.
constexpr int kMinSliceRows = 8;

// Depth of the reference history of streams with prediction.
constexpr int kEncMaxRefCount = 5;

// Worst case of one macroblock in the stream: colour (mb_type, alignment, 768 PCM bytes) and
// alpha (mb_type, alignment, 256 PCM bytes); of a slice unit beyond its macroblocks: the unit and
// slice headers (14 bytes) and the alignment at the end of each pass, rounded up.
constexpr int64_t kMaxMacroblockBytes = 1026;
constexpr int64_t kMaxSliceOverheadBytes = 32;

// Room a slice buffer keeps beyond the worst case of its kept macroblocks, for a trial coding
// that is abandoned for PCM.
constexpr int32_t kSliceSlack = 4096;

struct TovricEncoder;

// Each worker's slice context starts on a cache line of its own.
struct alignas(64) TovricEncSlice {
    TovricEncoder* enc = nullptr;
    int index = 0;  // worker index
    std::vector<uint8_t> buffer;
    BitWriter bw{};
    bool bad = false;  // the writer ran out of room
    // A trial coding that reaches this many written bits has lost already and stops early.
    int64_t bit_budget = INT64_MAX;
    int32_t bytes = 0;  // size of the last slice coded into the buffer

    int slice_index = 0;
    int slice_type = 0;
    int first_row = 0;
    int end_row = 0;
    int pass = 0;
    int mb_x = 0, mb_y = 0, px = 0, py = 0;
    bool all_copies = true;
    int mb_class = 0;           // content class of the macroblock (colour pass)
    int hist_index = -1;        // history entry a copy showed, or -1
    bool keep_history = false;  // the macroblock updates its newest history entry in place

    // Availability rows (above and current), each with a border column on both sides.
    std::vector<uint8_t> avail[2];
    uint8_t* avail_above = nullptr;
    uint8_t* avail_cur = nullptr;

    // Intra modes of the 4x4 units of planes 0..2 and alpha, as the decoder keeps them: 5 rows
    // (0: the last unit row of the macroblock row above, 1..4: the current row) of 4 x columns
    // + 2 entries (column 0 is the left border); units of macroblocks not intra-coded hold DC.
    std::vector<uint8_t> modes[4];
    int mode_stride = 0;

    // Vectors of the predicted macroblocks of the row above and of the current row.
    std::vector<TovricMv> mv_above, mv_cur;

    // Palette kept from one palette macroblock to the next.
    uint8_t palette[256][3]{};
    int palette_count = 0;
    int mb_colours = 0;  // colours of the last palette macroblock
    int index_bits = 0;
    bool palette_valid = false;

    // The copy search's state, kept from one macroblock to the next of a pass.
    TovricCopyState copy_state{};

    alignas(32) uint8_t src[4][256]{};  // source samples of the macroblock
    alignas(32) uint8_t blk[4][256]{};  // its reconstruction
    alignas(32) uint8_t half[2][64]{};  // halved colour planes 1 and 2 of intra macroblocks
    TovricMbEdges edges{};
};

struct alignas(32) TovricEncoder {
    uint32_t tag = 0;
    TovricEncoder* self = nullptr;

    TovricEncTable table{};
    TovricEncParams params{};
    TovricThreadOps threads{};
    void* workers[8] = {};
    int worker_count = 1;

    // Current settings.
    int width = 0, height = 0;
    int rate_control = 0, bit_rate = 0, intra_period = 0, frame_rate = 0, qp = 0, preset = 3;
    int colour_space = 0;
    int table_preset = 0;  // the preset whose routines the table holds
    int alloc_width = 0, alloc_height = 0;

    // Geometry of the last stream header.
    bool configured = false;
    int g_width = 0, g_height = 0, g_colour_space = 0;
    int mb_cols = 0, mb_rows = 0;
    bool rgb_mode = false, has_alpha = false, intra_only = false;
    int ref_count = 0;
    int slice_rows = 0, slice_count = 0;
    int level_mode = 0;
    double frame_rate_f = 0.0;

    // Slice contexts: one with a single worker (its slices are coded one after another); with
    // several workers one a slice, each keeping its slice's bytes until the picture is joined.
    std::vector<std::unique_ptr<TovricEncSlice>> slices;
    // Alpha passes coded apart from their slice's colour pass (enc_passes_apart), one a slice.
    std::vector<std::unique_ptr<TovricEncSlice>> alpha_slices;
    // Results of the coding jobs of a picture.
    std::vector<int> job_results;

    // Pictures: reconstruction, previous reconstruction, packed reconstruction (property 203).
    TovricPlaneSet* recon = nullptr;
    TovricPlaneSet* prev = nullptr;
    TovricImageDesc* packed_out = nullptr;
    bool have_prev = false;
    bool packed_stale = false;  // packed_out does not yet hold the last reconstruction

    // Source planes of the pushed picture: mb_cols x 16 samples a row, mb_rows x 16 rows; and
    // those of the picture coded before it, which copies from the previous picture are
    // confirmed against.
    std::vector<uint8_t> source[4];
    std::vector<uint8_t> prev_source[4];
    bool have_prev_source = false;
    bool coded_since_push = false;

    // Row hashes of the source pictures for the copy search: colour [0] and alpha [1] images
    // of the current and the previous picture, exchanged when a picture begins.
    std::vector<uint32_t> hash_store[2][2];
    TovricHashImage hash_cur[2]{};
    TovricHashImage hash_prev[2]{};
    int src_stride = 0;
    bool pushed = false;
    bool push_waiting = false;  // pushed and not coded yet
    int pushed_cs = 0;
    int src_width = 0, src_height = 0;

    // Rate control (when on and references are kept): its state and the last picture's bits.
    TovricRateControl rc{};
    bool rc_ready = false;
    int32_t last_bits = 0;

    std::vector<int32_t> slice_lengths;  // the statistics' slice lengths of a picture

    // Content class of every macroblock (colour pass), read by the copy search's class check.
    std::vector<uint8_t> type_map;

    // Reference history of every macroblock (streams with prediction), as the decoder keeps it:
    // per pass the order of the ref_count slots, newest first, and the fill count the passes
    // share; per slot the reconstructed and the source samples of the four planes, the row
    // hashes of each pass, and whether the pass ever stored into the slot.
    std::vector<uint8_t> hist_order[2][kEncMaxRefCount];
    std::vector<uint8_t> hist_count;
    std::vector<uint8_t> hist_rec, hist_src;
    std::vector<uint32_t> hist_hash;
    std::vector<uint8_t> hist_valid;

    int picture_counter = 0;
    int picture_number = 0;
    int slice_type = 0;
};

// The analysis of a predicted macroblock: the predicted vector, the skip test's result (0
// predicted copy, 1 intra, 2 inter) and the vector the motion search chose with its cost.
struct TovricPredAnalysis {
    TovricMv predicted{0, 0};
    bool inside = false;  // the predicted block lies inside the previous picture
    int result = 1;
    int tested_sad = -1;
    TovricMv chosen{0, 0};
    int cost = 0;
    bool searched = false;
};

// The per-stream slots of the encoder's table, stored as EncSlotFn: 15 the vertical DPCM coder
// (lossless at quantiser 0, else quantised), 16 the colour intra unit, 17 the alpha intra unit,
// 18 and 19 the single-plane decisions (below), 20 and 21 the motion search of the colour and
// the alpha pass.
using EncDpcmVerticalFn = void (*)(const uint8_t* src, const uint8_t* above, int n, uint8_t* levels,
                                   uint8_t* rec);
using EncIntraUnitFn = void (*)(TovricEncoder* enc, TovricEncSlice* sl, bool qp_clamp);
using EncSearchMotionFn = void (*)(const TovricEncoder* enc, const TovricEncSlice* sl,
                                   TovricPredAnalysis* analysis);

// Slots 18 and 19 (RGB pictures): the single-plane intra decision of an 8-bit plane (0 to 2,
// or 3 the alpha plane) whose edges are prepared, and of a 16-bit colour-transform plane from its
// edges, source and reconstruction so far; both code the plane at quantiser qp.
using EncIntraPlaneFn = void (*)(TovricEncoder* enc, TovricEncSlice* sl, int plane, int qp);
using EncIntraPlaneS16Fn = void (*)(TovricEncoder* enc, TovricEncSlice* sl, int plane,
                                    const uint16_t* top, const uint16_t* left, const uint16_t* src,
                                    uint16_t* rec, int qp);

// Cost of a motion-vector component offset d at quantiser qp, as the motion search weighs it
// (offsets beyond kMvCostRange cost as much as kMvCostRange).
constexpr int kMvCostRange = 256;
int enc_mv_cost(int qp, int d);

// Fills slots 15-21 for the stream's quantiser, layout and preset (picture set-up).
void enc_analysis_setup(TovricEncoder* enc);
// Fills slot 15 for the picture's quantiser (picture start: the rate control may change it).
void enc_dpcm_setup(TovricEncoder* enc);

// Slice coder (EncSlice.cpp).
bool enc_slice_alloc(TovricEncoder* enc, TovricEncSlice* sl);
// Codes slice `s` of the current picture into the context's buffer; 0 or a negative code.
int enc_code_slice(TovricEncoder* enc, TovricEncSlice* sl, int s);
// Whether the colour and alpha passes of a slice may be coded apart, at the same time: the
// picture has alpha and keeps no macroblock history (which both passes update).
bool enc_passes_apart(const TovricEncoder* enc);
// One pass of slice `s` into the context's buffer: the colour pass (0) after the slice header,
// or the alpha pass (1) alone. 0 or a negative code.
int enc_code_slice_pass(TovricEncoder* enc, TovricEncSlice* sl, int s, int pass);
// Appends the alpha pass of a slice to its colour pass and ends the slice in the colour
// context's buffer, as enc_code_slice would have. 0 or a negative code.
int enc_join_slice(TovricEncoder* enc, TovricEncSlice* colour, const TovricEncSlice* alpha);

}  // namespace tovric
