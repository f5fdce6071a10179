// The decoder's instance and its per-worker slice contexts, shared by the unit layer
// (Decoder.cpp) and the macroblock layer (Macroblock.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "BitStream.h"
#include "IntraPred.h"
#include "KernelTable.h"
#include "Syntax.h"
#include "WorkerPace.h"
#include "tovric/Decoder.h"
#include "tovric/Memory.h"

namespace tovric {

constexpr uint32_t kDecoderTag = 0x544F5644;

// Largest picture (maximum width x maximum height) the decoder allocates for.
constexpr int64_t kMaxPicturePixels = int64_t{1} << 26;

// Margin of the working pictures on every side, in samples: copy sources reach 16 samples past
// the macroblock area and edge gathering one sample left of column 0.
constexpr int kPictureMargin = 16;

enum MbType : int {
    MB_COPY_NEIGHBOUR = 0,
    MB_COPY_VECTOR = 1,
    MB_DPCM = 2,
    MB_CODED = 3,
    MB_PALETTE = 4,
    MB_PCM = 5,
};

enum MbSubmode : int {
    SUB_PREDICTED_COPY = 0,
    SUB_INTRA = 1,
    SUB_INTER = 2,
    SUB_PLANE = 3,
};

// Where a copy macroblock takes its samples from.
enum class CopySource : int {
    kNone,      // not a copy: the work blocks hold the samples
    kCurrent,   // the picture being decoded, at the copy vector
    kPrevious,  // the previous picture, at the copy vector
    kHistory,   // the reference picture the macroblock's history selects
};

struct TovricDecoder;

// What one worker writes while it decodes sits on cache lines of its own: workers that shared
// lines would stall each other on every bit read.
constexpr size_t kCacheLine = 64;

// A worker's bit reader, alone on its cache line.
struct alignas(kCacheLine) WorkerReader {
    BitReader br{};
};

struct alignas(kCacheLine) TovricDecSlice {
    TovricDecoder* dec = nullptr;
    int index = 0;  // worker index
    BitReader* br = nullptr;
    SyntaxReader rd{};
    SliceHeader sh{};
    int first_row = 0;  // first macroblock row of the slice
    int end_row = 0;    // one past its last row

    // Current macroblock.
    int pass = 0;  // 0 colour, 1 alpha
    int mb_x = 0, mb_y = 0, mb_index = 0, px = 0, py = 0;
    int mb_type = 0;
    int submode = 0;
    CopySource copy = CopySource::kNone;
    TovricMv vec{};             // copy vector: the source is (px - vec.x, py - vec.y)
    int history_index = -1;     // explicit history entry, or -1
    bool keep_history = false;  // the macroblock updates the front entry in place
    bool in_picture = false;    // the pass's planes were written straight into the picture
    int plane_sel = 0;

    // Availability of macroblocks as intra neighbours: rows above and current, each with a
    // border column on both sides (entry 0 is column -1).
    std::vector<uint8_t> avail[2];
    uint8_t* avail_above = nullptr;  // entry of column 0
    uint8_t* avail_cur = nullptr;

    // Intra-mode maps of planes 0..2 and alpha: 5 rows (0: last row of the macroblock row
    // above, 1..4: the current row) of 4 x columns + 2 entries (column 0 is the left border).
    std::vector<uint8_t> modes[4];
    int mode_stride = 0;

    // Copy vectors of the macroblock row above and the current row.
    std::vector<TovricMv> mv_above;
    std::vector<TovricMv> mv_cur;

    // Palette kept from one palette macroblock to the next of the slice.
    uint8_t palette[256][3]{};
    int palette_count = 0;
    int index_bits = 0;

    // Work blocks: planes 0..2 and alpha (16x16), halved chroma (8x8), coefficients, the
    // 16-bit planes of the colour transform and the prediction edges.
    alignas(32) uint8_t blk[4][256]{};
    alignas(32) uint8_t half[2][64]{};
    alignas(32) uint8_t pred[256]{};
    alignas(32) uint8_t pred_half[64]{};
    alignas(32) int16_t coef[256]{};
    alignas(32) uint16_t blk16[3][256]{};
    alignas(32) uint16_t pred16[256]{};
    TovricMbEdges edges{};
    uint8_t half_top[2][TOVRIC_EDGE_LEN]{};
    uint8_t half_left[2][TOVRIC_EDGE_LEN]{};
    uint16_t top16[3][TOVRIC_EDGE_LEN]{};
    uint16_t left16[3][TOVRIC_EDGE_LEN]{};
    // Edge arrays of the sub-block being predicted (kept between calls: the 4x4 gatherer
    // reuses what the previous block left).
    uint8_t sub_top[TOVRIC_EDGE_LEN]{};
    uint8_t sub_left[TOVRIC_EDGE_LEN]{};
    uint16_t sub_top16[TOVRIC_EDGE_LEN]{};
    uint16_t sub_left16[TOVRIC_EDGE_LEN]{};
};

struct alignas(kCacheLine) TovricDecoder {
    uint32_t tag = 0;
    TovricDecoder* self = nullptr;

    TovricDecTable table{};
    int32_t mode = 0;
    TovricThreadOps threads{};
    void* workers[TOVRIC_MAX_WORKERS] = {};
    int worker_count = 1;
    // How recent hand-outs to the workers went, of slices and of rows of the packed output
    // apart (the two pay differently).
    WorkerPace slice_pace, row_pace;
    std::unique_ptr<TovricDecSlice> slices[TOVRIC_MAX_WORKERS];
    WorkerReader readers[TOVRIC_MAX_WORKERS]{};  // one a worker, each over one slice unit
    BitReader walk{};                            // the walk over the units of the buffer

    // Stream header and what follows from it.
    StreamHeader hdr{};
    bool configured = false;
    int width = 0, height = 0, mb_cols = 0, mb_rows = 0;
    int colour_space = 13;
    int max_width = 0, max_height = 0;
    bool rgb_mode = false, has_alpha = false;

    // Pictures: being built, previous, reference slots; `output` is the last finished one.
    TovricPlaneSet* cur = nullptr;
    TovricPlaneSet* prev = nullptr;
    TovricPlaneSet* refs[kMaxRefCount] = {};
    TovricPlaneSet* output = nullptr;
    bool have_prev = false;

    // Macroblock history: order[pass][k][mb] and the shared fill count.
    std::vector<uint8_t> order[2][kMaxRefCount];
    std::vector<uint8_t> count;

    // Slices of the picture being built.
    int32_t slice_counter = 0;
    int slice_count = 0;
    std::vector<int32_t> slice_starts;  // unit byte offsets (with several workers)
    std::vector<int32_t> slice_ends;
    std::unique_ptr<std::atomic<uint8_t>[]> slice_done;  // one flag a slice of the picture
    int mt_found = 0;  // slice units found for the workers in the buffer
    int picture_number = -1;

    std::atomic<int> cancel{0};

    // Input buffer of the running decode call.
    const uint8_t* data = nullptr;
    int32_t size = 0;
};

// Macroblock layer (Macroblock.cpp).
// Per-slice set-up: first row, intra-mode maps, availability, vectors and palette.
void dec_slice_begin(TovricDecoder* dec, TovricDecSlice* sl);
// The macroblock loop of one slice whose header has been read: 0, 402 or a negative code.
int dec_decode_slice(TovricDecoder* dec, TovricDecSlice* sl);
// Allocates a slice context's maps for the decoder's geometry; false when memory fails.
bool dec_slice_alloc_maps(TovricDecoder* dec, TovricDecSlice* sl);
// Reads a DPCM level list of n values (each a zigzag-coded difference, runs of a value repeated
// twice given as a count) into out, which has kDpcmLevelRoom bytes of room past the n (runs
// are filled in whole 16-byte stores); false when malformed.
inline constexpr int kDpcmLevelRoom = 15;
bool read_dpcm_levels(SyntaxReader* rd, int n, uint8_t* out);
// Where a level list's reading stands: values read, the last two of them, and whether the
// repeat count before the next value has been read.
struct DpcmLevelState {
    int i = 0;
    int before2 = 255, before1 = 0;
    bool repeat_read = false;
};
// Reads the rest of a level list from `at` through the syntax readers (the windowed forms end
// with it near the buffer's end).
bool read_dpcm_levels_rest(SyntaxReader* rd, int n, uint8_t* out, DpcmLevelState at);
#if defined(__x86_64__) || defined(__i386__)
// read_dpcm_levels with the codes' lengths counted by LZCNT and shifted by BMI2 instead of
// looked up: the same values, bits taken and results (SimdDpcmLevels.cpp).
bool read_dpcm_levels_lzcnt(SyntaxReader* rd, int n, uint8_t* out);
#endif
// Rebuilds an n x n block (n 8 or 16) of level-DPCM samples from its levels (n x n bytes, each
// a zigzag-coded difference) and the row above it, at level mode 0, 1 or 2.
void dpcm_rebuild(const uint8_t* levels, int n, const uint8_t* above, int level_mode, uint8_t* out,
                  int stride);

}  // namespace tovric
