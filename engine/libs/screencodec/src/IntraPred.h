// Intra prediction: neighbour edge arrays and their availability code, substitution of missing
// neighbours, edges of sub-blocks, edge halving and smoothing, the DC / angular / planar
// predictors (8-bit and 16-bit), the DC edge filter, copy-vector prediction and the intra-mode
// map fills.
//
// Edge arrays of a block of size n have 33 entries whatever n is: index 0 the corner above-left,
// 1..n the adjacent samples, n+1..2n the samples beyond (above-right / below-left).
#pragma once

#include <cstdint>

namespace tovric {

constexpr int TOVRIC_EDGE_LEN = 33;

// Availability code: one hexadecimal digit per neighbour macroblock.
constexpr uint16_t TOVRIC_EDGE_ABOVE_LEFT = 0x1000;
constexpr uint16_t TOVRIC_EDGE_ABOVE_RIGHT = 0x0100;
constexpr uint16_t TOVRIC_EDGE_ABOVE = 0x0010;
constexpr uint16_t TOVRIC_EDGE_LEFT = 0x0001;

// Prediction edges of one macroblock: three colour planes and the alpha plane.
struct TovricMbEdges {
    uint8_t top[3][TOVRIC_EDGE_LEN];
    uint8_t left[3][TOVRIC_EDGE_LEN];
    uint8_t alpha_top[TOVRIC_EDGE_LEN];
    uint8_t alpha_left[TOVRIC_EDGE_LEN];
    uint16_t edge_code;
};

// Reads a macroblock's neighbours from a reconstructed plane (`plane` = the sample at (0, 0),
// with at least one row above, one column left and 16 columns right of the macroblock readable):
// top[0..31] = row y0-1 from column x0-1, top[32] = (x0+31, y0-1), left[0] = top[0],
// left[1..16] = column x0-1. With first_row set, top[0..32] and left[0] are 128 instead.
void intra_edges_gather(int mb_x, int mb_y, const uint8_t* plane, int row_bytes, int first_row,
                        uint8_t top[TOVRIC_EDGE_LEN], uint8_t left[TOVRIC_EDGE_LEN]);

// The availability code of macroblock column mb_x from the slice's MB map rows. `map_above` and
// `map_current` point at the entry of column 0 of their rows; entries -1 and mb_cols (the border
// columns) must be readable.
uint16_t intra_edge_code(const uint8_t* map_above, const uint8_t* map_current, int mb_x);

// Substitutes the missing neighbours of one plane's arrays for an availability code.
void intra_edges_substitute(uint8_t top[TOVRIC_EDGE_LEN], uint8_t left[TOVRIC_EDGE_LEN],
                            uint16_t code);

// Sets edge_code and substitutes missing neighbours in the three colour planes.
void intra_edges_prepare(TovricMbEdges* e, const uint8_t* map_above, const uint8_t* map_current,
                         int mb_x, int mb_y, int row_above_in_slice);
// The same for the alpha plane's arrays.
void intra_edges_prepare_single(TovricMbEdges* e, const uint8_t* map_above,
                                const uint8_t* map_current, int mb_x, int mb_y,
                                int row_above_in_slice);

// Edge arrays of sub-blocks. mb_top / mb_left are the macroblock's (prepared) arrays; recon is
// the macroblock's reconstruction so far (row bytes 16; 8 for the half-resolution form).
void intra_subblock_edges_4x4(int blk, const uint8_t* mb_top, const uint8_t* mb_left,
                              const uint8_t* recon, uint8_t* top, uint8_t* left);
void intra_subblock_edges_8x8(int blk, const uint8_t* mb_top, const uint8_t* mb_left,
                              const uint8_t* recon, uint8_t* top, uint8_t* left);
void intra_subblock_edges_4x4_half(int blk, const uint8_t* mb_top, const uint8_t* mb_left,
                                   const uint8_t* recon, uint8_t* top, uint8_t* left);
void intra_subblock_edges_4x4_s16(int blk, const uint16_t* mb_top, const uint16_t* mb_left,
                                  const uint16_t* recon, uint16_t* top, uint16_t* left);
void intra_subblock_edges_8x8_s16(int blk, const uint16_t* mb_top, const uint16_t* mb_left,
                                  const uint16_t* recon, uint16_t* top, uint16_t* left);

// Position of sub-block `blk` of size n in a 16x16 macroblock (4x4 blocks in the order of
// pairs of 2x2 groups).
void intra_subblock_position(int blk, int n, int* bx, int* by);

// Halve 32 samples into 16, in place over d[0..15] (kernel slots).
void edge_halve_121(uint8_t* d);
void edge_halve_avg(uint8_t* d);

// [1 2 1] smoothing of a top and a left array of m + 1 entries (m = 2n).
void edge_smooth_121(const uint8_t* top, int m, const uint8_t* left, uint8_t* top_out,
                     uint8_t* left_out);
void edge_smooth_121_s16(const uint16_t* top, int m, const uint16_t* left, uint16_t* top_out,
                         uint16_t* left_out);

// Intra modes as the stream codes them: 0 to 16 angular (0 vertical, 1 horizontal, 2 DC), 17
// planar. The lossless vertical and horizontal modes integrate their residual (DPCM).
constexpr int kIntraVertical = 0;
constexpr int kIntraHorizontal = 1;
constexpr int kIntraDc = 2;
constexpr int kIntraPlanar = 17;
// The chroma mode code that takes the mode of the macroblock's first luma block.
constexpr int kChromaModeFromLuma = 4;

// Predictor kernel modes, by the direction they predict along (the angle in 32nds of a sample
// per row or column); the even modes between them are the intermediate angles.
constexpr int kKernelDc = 0;
constexpr int kKernelVerticalMinus32 = 1;
constexpr int kKernelVerticalMinus13 = 3;
constexpr int kKernelVertical = 5;
constexpr int kKernelVerticalPlus13 = 7;
constexpr int kKernelVerticalPlus32 = 9;
constexpr int kKernelHorizontalMinus13 = 11;
constexpr int kKernelHorizontal = 13;
constexpr int kKernelHorizontalPlus13 = 15;
constexpr int kKernelHorizontalPlus32 = 17;

// Predictor kernel modes: 0 DC; 1..9 vertical (5 pure vertical); 10..17 horizontal (13 pure
// horizontal). Output n x n, row bytes n; n = 4, 8 or 16 (other sizes write nothing).
// The 8-bit form gives the DC block for modes 2, 4, ..., 16; the 16-bit form predicts all modes.
void intra_pred_angular(const uint8_t* left, const uint8_t* top, uint8_t* out, int n, int mode);
void intra_pred_angular_s16(const uint16_t* left, const uint16_t* top, uint16_t* out, int n,
                            int mode);
// Planar: the 8-bit form takes n = 1..32, the 16-bit form n = 4, 8 or 16.
void intra_pred_planar(const uint8_t* left, const uint8_t* top, uint8_t* out, int n);
void intra_pred_planar_s16(const uint16_t* left, const uint16_t* top, uint16_t* out, int n);

// Smooths the first row and column of a DC-predicted block (n = 4, 8, 16).
void dc_edge_filter(uint8_t* block, int n, const uint8_t* left, const uint8_t* top);
void dc_edge_filter_s16(uint16_t* block, const uint16_t* top, const uint16_t* left, int n);

// A copy vector in pixels.
struct TovricMv {
    int32_t x;
    int32_t y;
};

// Predicted copy vector of the macroblock at sample column x from the vectors of the row above
// and of the current row (one per macroblock column, mb_cols of them; neighbours outside the
// rows count as (0, 0)).
void vector_predict(const TovricMv* above, TovricMv* out, int x, uint16_t edge_code,
                    const TovricMv* current, int mb_cols);

// Writes the DC mode (2) into the 4x4 entries of a macroblock in the plane-0 intra-mode map and,
// when all_planes is exactly 1, in the plane-1 and plane-2 maps. maps[3] is the alpha map.
void mode_map_fill_dc(uint8_t* const maps[4], int stride, int offset, int all_planes);
void mode_map_fill_dc_alpha(uint8_t* const maps[4], int stride, int offset);

}  // namespace tovric
