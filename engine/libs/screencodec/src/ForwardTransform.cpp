/*
 * Turns residual blocks into transform coefficients in place, each size as two one-dimensional
 * passes with a local array between them, so the input is fully read before the block is
 * overwritten. Values are narrowed to 16 bits after each pass by dropping high bits, not by
 * clamping, so the residual must be small enough for the sums to fit. The store index of the last
 * pass decides the coefficient order; swapping its two terms transposes the block.
 */
#include "ForwardTransform.h"

#include "Transform.h"

namespace tovric {

namespace {

inline int16_t s16(int v) {
    return static_cast<int16_t>(v);
}

// One pass of the 8-point forward transform.
inline void fdct8(const int a[8], int out[8]) {
    // Sums of mirrored samples feed the even outputs, differences the odd ones. The right shifts
    // act as fractional weights and round toward minus infinity, so -3 >> 1 is -2. Eight ones give
    // e0 = e1 = 4, hence out[0] = 8 and zeros elsewhere.
    const int s07 = a[0] + a[7], s16v = a[1] + a[6], s25 = a[2] + a[5], s34 = a[3] + a[4];
    const int d07 = a[0] - a[7], d16 = a[1] - a[6], d25 = a[2] - a[5], d34 = a[3] - a[4];
    const int e0 = s07 + s34, e1 = s16v + s25, e2 = s07 - s34, e3 = s16v - s25;
    const int o4 = d16 + d25 + d07 + (d07 >> 1);
    const int o5 = d07 - d34 - d25 - (d25 >> 1);
    const int o6 = d07 + d34 - d16 - (d16 >> 1);
    const int o7 = d16 - d25 + d34 + (d34 >> 1);
    out[0] = e0 + e1;
    out[1] = o4 + (o7 >> 2);
    out[2] = e2 + (e3 >> 1);
    out[3] = o5 + (o6 >> 2);
    out[4] = e0 - e1;
    out[5] = o6 - (o5 >> 2);
    out[6] = (e2 >> 1) - e3;
    out[7] = (o4 >> 2) - o7;
}

}  // namespace

void fwd_transform_4x4(int16_t* c) {
    // Rows first: t[r][h] = sum_c X[r][c] * C[h][c].
    int16_t t[4][4];
    for (int r = 0; r < 4; ++r) {
        const int x0 = c[4 * r], x1 = c[4 * r + 1], x2 = c[4 * r + 2], x3 = c[4 * r + 3];
        const int s03 = x0 + x3, s12 = x1 + x2, d03 = x0 - x3, d12 = x1 - x2;
        t[r][0] = s16(s03 + s12);
        t[r][1] = s16(2 * d03 + d12);
        t[r][2] = s16(s03 - s12);
        t[r][3] = s16(d03 - 2 * d12);
    }
    // Then columns: Y[v][h] = sum_r C[v][r] * t[r][h], stored at 4h + v.
    for (int h = 0; h < 4; ++h) {
        const int x0 = t[0][h], x1 = t[1][h], x2 = t[2][h], x3 = t[3][h];
        const int s03 = x0 + x3, s12 = x1 + x2, d03 = x0 - x3, d12 = x1 - x2;
        c[4 * h + 0] = s16(s03 + s12);
        c[4 * h + 1] = s16(2 * d03 + d12);
        c[4 * h + 2] = s16(s03 - s12);
        c[4 * h + 3] = s16(d03 - 2 * d12);
    }
}

void fwd_transform_8x8(int16_t* c) {
    int16_t tmp[64];  // tmp[8*v + x]: vertical frequency v of column x
    for (int x = 0; x < 8; ++x) {
        int a[8], o[8];
        for (int y = 0; y < 8; ++y) a[y] = c[8 * y + x];
        fdct8(a, o);
        for (int v = 0; v < 8; ++v) tmp[8 * v + x] = s16(o[v]);
    }
    for (int v = 0; v < 8; ++v) {
        int a[8], o[8];
        for (int x = 0; x < 8; ++x) a[x] = tmp[8 * v + x];
        fdct8(a, o);
        for (int h = 0; h < 8; ++h) c[8 * h + v] = s16(o[h]);
    }
}

void fwd_transform_16x16(int16_t* c) {
    // Each pass reads rows and writes columns.
    int16_t tmp[256];  // tmp[16*h + y]
    for (int y = 0; y < 16; ++y) {
        for (int h = 0; h < 16; ++h) {
            int sum = 0;
            for (int x = 0; x < 16; ++x) sum += transform_matrix_16[h][x] * c[16 * y + x];
            // Half the divisor is added first, so halves round upward: 12 gives 2 and -12 gives
            // -1.
            tmp[16 * h + y] = s16((sum + 4) >> 3);
        }
    }
    for (int h = 0; h < 16; ++h) {
        for (int v = 0; v < 16; ++v) {
            int sum = 0;
            for (int y = 0; y < 16; ++y) sum += transform_matrix_16[v][y] * tmp[16 * h + y];
            c[16 * v + h] = s16((sum + 512) >> 10);
        }
    }
}

}  // namespace tovric
