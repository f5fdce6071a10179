#include "IntraPred.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace tovric {
namespace {

using Edge = std::array<uint8_t, TOVRIC_EDGE_LEN>;

// Gathered arrays with distinct values: top[i] = 10 + i, left[i] = 100 + i, shared corner.
void distinct_edges(Edge& top, Edge& left) {
    for (int i = 0; i < TOVRIC_EDGE_LEN; ++i) {
        top[i] = static_cast<uint8_t>(10 + i);
        left[i] = static_cast<uint8_t>(100 + i);
    }
    left[0] = top[0];
}

// One assignment of the substitution table: arr[from..to] = source (read from the gathered arrays).
enum Src {
    k128,
    kTop0,
    kTop1,
    kTop16,
    kTop17,
    kLeft0,
    kLeft1,
    kLeft16,
    kAvgL1T1,
    kAvgL1T17,
    kAvgT0T17
};
struct Fill {
    char arr;  // 't' or 'l'
    int from, to;
    Src src;
};

int source_value(Src s, const Edge& t, const Edge& l) {
    switch (s) {
        case k128:
            return 128;
        case kTop0:
            return t[0];
        case kTop1:
            return t[1];
        case kTop16:
            return t[16];
        case kTop17:
            return t[17];
        case kLeft0:
            return l[0];
        case kLeft1:
            return l[1];
        case kLeft16:
            return l[16];
        case kAvgL1T1:
            return (l[1] + t[1] + 1) >> 1;
        case kAvgL1T17:
            return (l[1] + t[17] + 1) >> 1;
        case kAvgT0T17:
            return (t[0] + t[17] + 1) >> 1;
    }
    return -1;
}

struct SubstCase {
    uint16_t code;
    std::vector<Fill> fills;
};

const SubstCase kSubstitution[] = {
    {0x0000, {{'t', 0, 32, k128}, {'l', 0, 32, k128}}},
    {0x0001, {{'t', 0, 32, kLeft1}, {'l', 17, 32, kLeft16}}},
    {0x0010, {{'l', 0, 32, kTop1}, {'t', 17, 32, kTop16}}},
    {0x0011,
     {{'t', 0, 0, kAvgL1T1}, {'l', 0, 0, kAvgL1T1}, {'t', 17, 32, kTop16}, {'l', 17, 32, kLeft16}}},
    {0x0100, {{'t', 0, 16, kTop17}, {'l', 0, 32, kTop17}}},
    {0x0101, {{'l', 0, 0, kAvgL1T17}, {'t', 0, 16, kAvgL1T17}, {'l', 17, 32, kLeft16}}},
    {0x0110, {{'t', 0, 0, kTop1}, {'l', 0, 32, kTop1}}},
    {0x0111, {{'t', 0, 0, kAvgL1T1}, {'l', 0, 0, kAvgL1T1}, {'l', 17, 32, kLeft16}}},
    {0x1000, {{'t', 1, 32, kTop0}, {'l', 1, 32, kLeft0}}},
    {0x1001, {{'t', 1, 32, kTop0}, {'l', 17, 32, kLeft16}}},
    {0x1010, {{'t', 17, 32, kTop16}, {'l', 1, 32, kLeft0}}},
    {0x1011, {{'t', 17, 32, kTop16}, {'l', 17, 32, kLeft16}}},
    {0x1100, {{'t', 1, 16, kAvgT0T17}, {'l', 1, 32, kLeft0}}},
    {0x1101, {{'t', 1, 16, kAvgT0T17}, {'l', 17, 32, kLeft16}}},
    {0x1110, {{'l', 1, 32, kLeft0}}},
    {0x1111, {{'l', 17, 32, kLeft16}}},
};

TEST(IntraEdges, AllSixteenAvailabilityCases) {
    for (const SubstCase& c : kSubstitution) {
        // MB map rows (border entries included) that produce the code for column 1.
        uint8_t above[5] = {}, current[5] = {};
        above[1 + 0] = (c.code & 0x1000) ? 1 : 0;
        above[1 + 2] = (c.code & 0x0100) ? 1 : 0;
        above[1 + 1] = (c.code & 0x0010) ? 1 : 0;
        current[1 + 0] = (c.code & 0x0001) ? 1 : 0;
        TovricMbEdges e{};
        Edge t, l;
        distinct_edges(t, l);
        for (int p = 0; p < 3; ++p) {
            std::memcpy(e.top[p], t.data(), TOVRIC_EDGE_LEN);
            std::memcpy(e.left[p], l.data(), TOVRIC_EDGE_LEN);
        }
        std::memcpy(e.alpha_top, t.data(), TOVRIC_EDGE_LEN);
        std::memcpy(e.alpha_left, l.data(), TOVRIC_EDGE_LEN);
        intra_edges_prepare(&e, above + 1, current + 1, 1, 3, 1);
        EXPECT_EQ(e.edge_code, c.code);

        Edge want_t = t, want_l = l;
        for (const Fill& f : c.fills) {
            Edge& arr = f.arr == 't' ? want_t : want_l;
            const int v = source_value(f.src, t, l);
            for (int i = f.from; i <= f.to; ++i) arr[i] = static_cast<uint8_t>(v);
        }
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(0, std::memcmp(e.top[p], want_t.data(), TOVRIC_EDGE_LEN))
                << std::hex << c.code;
            EXPECT_EQ(0, std::memcmp(e.left[p], want_l.data(), TOVRIC_EDGE_LEN))
                << std::hex << c.code;
        }
        // The alpha form applies the same table to the alpha arrays only.
        e.edge_code = 0xFFFF;
        intra_edges_prepare_single(&e, above + 1, current + 1, 1, 3, 1);
        EXPECT_EQ(e.edge_code, c.code);
        EXPECT_EQ(0, std::memcmp(e.alpha_top, want_t.data(), TOVRIC_EDGE_LEN))
            << std::hex << c.code;
        EXPECT_EQ(0, std::memcmp(e.alpha_left, want_l.data(), TOVRIC_EDGE_LEN))
            << std::hex << c.code;
    }
}

TEST(IntraEdges, RowAboveOutsideTheSlice) {
    struct Case {
        int mb_x, mb_y;
        uint8_t left_set;
        uint16_t code;
        bool from_left;
    } cases[] = {
        {0, 0, 0, 0x1111, false},
        {2, 1, 1, 0x1111, true},
        {2, 1, 0, 0x1110, false},
        {0, 3, 0, 0x1110, false},
    };
    for (const Case& c : cases) {
        uint8_t above[6] = {1, 1, 1, 1, 1, 1}, current[6] = {};
        current[c.mb_x] = c.left_set;  // the entry left of column mb_x
        TovricMbEdges e{};
        Edge t, l;
        distinct_edges(t, l);
        std::memcpy(e.top[0], t.data(), TOVRIC_EDGE_LEN);
        std::memcpy(e.left[0], l.data(), TOVRIC_EDGE_LEN);
        intra_edges_prepare(&e, above + 1, current + 1, c.mb_x, c.mb_y, 0);
        EXPECT_EQ(e.edge_code, c.code);
        for (int i = 0; i < TOVRIC_EDGE_LEN; ++i) {
            if (c.from_left) {
                EXPECT_EQ(e.top[0][i], l[1]);
                EXPECT_EQ(e.left[0][i], i >= 17 ? l[16] : l[i]);
            } else {
                EXPECT_EQ(e.top[0][i], 128);
                EXPECT_EQ(e.left[0][i], 128);
            }
        }
    }
}

TEST(IntraEdges, GatherReadsTheNeighbourSamples) {
    constexpr int kStride = 80;
    std::vector<uint8_t> plane(kStride * 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < kStride; ++x) plane[y * kStride + x] = static_cast<uint8_t>(x + 3 * y);
    const uint8_t* origin = plane.data() + 1 * kStride + 8;  // sample (0, 0)
    Edge t{}, l{};
    intra_edges_gather(1, 1, origin, kStride, 0, t.data(), l.data());
    // (x0, y0) = (16, 16) relative to the origin, i.e. plane (24, 17).
    for (int i = 0; i < 32; ++i) EXPECT_EQ(t[i], static_cast<uint8_t>(23 + i + 3 * 16));
    EXPECT_EQ(t[32], static_cast<uint8_t>(24 + 31 + 3 * 16));
    EXPECT_EQ(l[0], t[0]);
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(l[i], static_cast<uint8_t>(23 + 3 * (16 + i)));
    intra_edges_gather(1, 1, origin, kStride, 1, t.data(), l.data());
    for (int i = 0; i <= 32; ++i) EXPECT_EQ(t[i], 128);
    EXPECT_EQ(l[0], 128);
    EXPECT_EQ(l[1], static_cast<uint8_t>(23 + 3 * 17));
}

// Sub-block edges: MB arrays and a reconstruction with recognisable values.
struct SubblockFixture {
    Edge mb_top, mb_left;
    uint8_t recon[256];
    SubblockFixture() {
        for (int i = 0; i < TOVRIC_EDGE_LEN; ++i) {
            mb_top[i] = static_cast<uint8_t>(200 + i / 2);
            mb_left[i] = static_cast<uint8_t>(150 + i);
        }
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) recon[16 * y + x] = static_cast<uint8_t>(x + 10 * y);
    }
    uint8_t r(int x, int y) const { return recon[16 * y + x]; }
};

TEST(IntraEdges, SubblockEdges4x4) {
    SubblockFixture f;
    Edge t{}, l{};
    // Block 0: everything from the MB arrays.
    intra_subblock_edges_4x4(0, f.mb_top.data(), f.mb_left.data(), f.recon, t.data(), l.data());
    for (int i = 0; i <= 8; ++i) EXPECT_EQ(t[i], f.mb_top[i]);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(l[i], f.mb_left[i]);
    EXPECT_EQ(l[0], f.mb_top[0]);
    // Block 5 = (3, 0): top from MB entries 12..20.
    intra_subblock_edges_4x4(5, f.mb_top.data(), f.mb_left.data(), f.recon, t.data(), l.data());
    for (int i = 0; i <= 8; ++i) EXPECT_EQ(t[i], f.mb_top[12 + i]);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(l[i], f.r(11, i - 1));
    for (int i = 5; i <= 8; ++i) EXPECT_EQ(l[i], f.r(11, 3));  // block 6 is not decoded yet
    // Block 2 = (0, 1): above-right (block 1) decoded; corner from the MB left array.
    intra_subblock_edges_4x4(2, f.mb_top.data(), f.mb_left.data(), f.recon, t.data(), l.data());
    EXPECT_EQ(t[0], f.mb_left[4]);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(t[i], f.r(i - 1, 3));
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(l[i], f.mb_left[4 + i]);
    // Block 3 = (1, 1): the samples above repeat in top[5..8].
    intra_subblock_edges_4x4(3, f.mb_top.data(), f.mb_left.data(), f.recon, t.data(), l.data());
    EXPECT_EQ(t[0], f.r(3, 3));
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(t[i], f.r(3 + i, 3));
        EXPECT_EQ(t[4 + i], t[i]);
    }
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(l[i], f.r(3, 3 + i));
    for (int i = 5; i <= 8; ++i) EXPECT_EQ(l[i], f.r(3, 7));  // block 9 not decoded
    // Block 6 = (2, 1): above-right block 5 decoded; below-left block 9 not.
    intra_subblock_edges_4x4(6, f.mb_top.data(), f.mb_left.data(), f.recon, t.data(), l.data());
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(t[i], f.r(7 + i, 3));
    // Block 12 = (2, 2): below-left (1, 3) is block 11 and above-right (3, 1) block 7, both
    // decoded.
    intra_subblock_edges_4x4(12, f.mb_top.data(), f.mb_left.data(), f.recon, t.data(), l.data());
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(l[i], f.r(7, 7 + i));
    for (int i = 5; i <= 8; ++i) EXPECT_EQ(t[i], f.r(7 + i, 7));
}

TEST(IntraEdges, SubblockEdges8x8AndHalf) {
    SubblockFixture f;
    Edge t{}, l{};
    intra_subblock_edges_8x8(1, f.mb_top.data(), f.mb_left.data(), f.recon, t.data(), l.data());
    for (int i = 0; i <= 16; ++i) EXPECT_EQ(t[i], f.mb_top[8 + i]);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(l[i], f.r(7, i - 1));
    for (int i = 9; i <= 16; ++i) EXPECT_EQ(l[i], f.r(7, 7));  // block 2 not decoded
    intra_subblock_edges_8x8(3, f.mb_top.data(), f.mb_left.data(), f.recon, t.data(), l.data());
    for (int i = 9; i <= 16; ++i) EXPECT_EQ(t[i], t[8]);
    EXPECT_EQ(t[0], f.r(7, 7));
    intra_subblock_edges_8x8(2, f.mb_top.data(), f.mb_left.data(), f.recon, t.data(), l.data());
    for (int i = 9; i <= 16; ++i) EXPECT_EQ(t[i], f.r(i - 1, 7));  // block 1 decoded

    uint8_t half[64];
    for (int i = 0; i < 64; ++i) half[i] = static_cast<uint8_t>(i);
    intra_subblock_edges_4x4_half(2, f.mb_top.data(), f.mb_left.data(), half, t.data(), l.data());
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(t[i], half[3 * 8 + i - 1]);  // block 1 decoded
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(l[i], f.mb_left[4 + i]);
}

TEST(IntraEdges, HalvingAndSmoothing) {
    uint8_t d[32];
    std::memset(d, 77, sizeof d);
    edge_halve_121(d);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(d[k], 77);
    for (int i = 0; i < 32; ++i) d[i] = i % 2 ? 255 : 0;
    edge_halve_121(d);
    EXPECT_EQ(d[0], 64);
    for (int k = 1; k < 16; ++k) EXPECT_EQ(d[k], 128);
    for (int i = 0; i < 32; ++i) d[i] = static_cast<uint8_t>(i * 3);
    edge_halve_avg(d);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(d[k], (6 * k + 6 * k + 3 + 1) >> 1);
    EXPECT_EQ(d[16], 48);  // the second half is left alone

    Edge t{}, l{}, to{}, lo{};
    for (int i = 0; i < TOVRIC_EDGE_LEN; ++i) {
        t[i] = static_cast<uint8_t>(i * 4);
        l[i] = static_cast<uint8_t>(100 - i);
    }
    l[0] = t[0] = 40;
    edge_smooth_121(t.data(), 8, l.data(), to.data(), lo.data());
    EXPECT_EQ(to[0], (t[1] + 2 * 40 + l[1] + 2) >> 2);
    EXPECT_EQ(lo[0], to[0]);
    EXPECT_EQ(to[1], (40 + 2 * t[1] + t[2] + 2) >> 2);
    EXPECT_EQ(lo[1], (40 + 2 * l[1] + l[2] + 2) >> 2);
    EXPECT_EQ(to[5], (t[4] + 2 * t[5] + t[6] + 2) >> 2);
    EXPECT_EQ(to[8], t[8]);
    EXPECT_EQ(lo[8], l[8]);
}

TEST(IntraPredict, NoNeighboursPredictsGreyEverywhere) {
    TovricMbEdges e{};
    uint8_t map[4] = {};
    intra_edges_prepare(&e, map + 1, map + 1, 1, 1, 1);
    ASSERT_EQ(e.edge_code, 0);
    uint16_t t16[TOVRIC_EDGE_LEN], l16[TOVRIC_EDGE_LEN];
    for (int i = 0; i < TOVRIC_EDGE_LEN; ++i) t16[i] = l16[i] = e.top[0][i];
    for (int n : {4, 8, 16}) {
        uint8_t out[256];
        uint16_t out16[256];
        for (int mode = 0; mode <= 17; ++mode) {
            std::memset(out, 0, sizeof out);
            intra_pred_angular(e.left[0], e.top[0], out, n, mode);
            intra_pred_angular_s16(l16, t16, out16, n, mode);
            for (int i = 0; i < n * n; ++i) {
                ASSERT_EQ(out[i], 128) << n << "/" << mode;
                ASSERT_EQ(out16[i], 128) << n << "/" << mode;
            }
        }
        intra_pred_planar(e.left[0], e.top[0], out, n);
        intra_pred_planar_s16(l16, t16, out16, n);
        for (int i = 0; i < n * n; ++i) {
            ASSERT_EQ(out[i], 128);
            ASSERT_EQ(out16[i], 128);
        }
    }
}

TEST(IntraPredict, PlanarExample) {
    Edge t, l;
    t.fill(10);
    l.fill(30);
    uint8_t out[16];
    intra_pred_planar(l.data(), t.data(), out, 4);
    EXPECT_EQ(out[0], 20);
    EXPECT_EQ(out[3], 13);
    EXPECT_EQ(out[12], 28);
    EXPECT_EQ(out[15], 20);
    uint16_t t16[TOVRIC_EDGE_LEN], l16[TOVRIC_EDGE_LEN], out16[16];
    for (int i = 0; i < TOVRIC_EDGE_LEN; ++i) {
        t16[i] = 10;
        l16[i] = 30;
    }
    intra_pred_planar_s16(l16, t16, out16, 4);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out16[i], out[i]);
}

TEST(IntraPredict, PureDirectionsCopyTheirEdge) {
    Edge t, l;
    for (int i = 0; i < TOVRIC_EDGE_LEN; ++i) {
        t[i] = static_cast<uint8_t>(3 * i + 1);
        l[i] = static_cast<uint8_t>(200 - 5 * i);
    }
    for (int n : {4, 8, 16}) {
        uint8_t v[256], h[256];
        intra_pred_angular(l.data(), t.data(), v, n, 5);
        intra_pred_angular(l.data(), t.data(), h, n, 13);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                ASSERT_EQ(v[y * n + x], t[x + 1]);
                ASSERT_EQ(h[y * n + x], l[y + 1]);
            }
    }
}

TEST(IntraPredict, DiagonalModes) {
    Edge t, l;
    for (int i = 0; i < TOVRIC_EDGE_LEN; ++i) {
        t[i] = static_cast<uint8_t>(2 * i + 1);
        l[i] = static_cast<uint8_t>(250 - 3 * i);
    }
    l[0] = t[0];
    // Mode 9 (angle 32), n = 4: sample (x, y) = top[x + y + 2]; top[9] is never weighted.
    Edge t2 = t;
    for (int i = 9; i < TOVRIC_EDGE_LEN; ++i) t2[i] = 0;
    uint8_t out[256];
    intra_pred_angular(l.data(), t2.data(), out, 4, 9);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(out[y * 4 + x], t[x + y + 2]);
    // Mode 17 (horizontal, angle 32): sample (x, y) = left[x + y + 2].
    intra_pred_angular(l.data(), t.data(), out, 8, 17);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(out[y * 8 + x], l[x + y + 2]);
    // Mode 1 (angle -32): down-right diagonal through the corner.
    intra_pred_angular(l.data(), t.data(), out, 8, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(out[y * 8 + x], x >= y ? t[x - y] : l[y - x]) << x << "," << y;
}

TEST(IntraPredict, EvenModesAreDcIn8BitOnly) {
    Edge t, l;
    uint16_t t16[TOVRIC_EDGE_LEN], l16[TOVRIC_EDGE_LEN];
    for (int i = 0; i < TOVRIC_EDGE_LEN; ++i) {
        t[i] = static_cast<uint8_t>(7 * i);
        l[i] = static_cast<uint8_t>(255 - 6 * i);
        t16[i] = t[i];
        l16[i] = l[i];
    }
    uint8_t dc[64], out[64];
    uint16_t out16[64];
    intra_pred_angular(l.data(), t.data(), dc, 8, 0);
    int sum = 8;
    for (int i = 1; i <= 8; ++i) sum += t[i] + l[i];
    EXPECT_EQ(dc[0], sum >> 4);
    for (int mode = 2; mode <= 16; mode += 2) {
        intra_pred_angular(l.data(), t.data(), out, 8, mode);
        EXPECT_EQ(0, std::memcmp(out, dc, sizeof dc)) << mode;
        intra_pred_angular_s16(l16, t16, out16, 8, mode);
        bool differs = false;
        for (int i = 0; i < 64; ++i) differs |= out16[i] != dc[i];
        EXPECT_TRUE(differs) << mode;
    }
    for (int mode = 1; mode <= 17; mode += 2) {
        intra_pred_angular(l.data(), t.data(), out, 8, mode);
        intra_pred_angular_s16(l16, t16, out16, 8, mode);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(out16[i], out[i]) << mode;
    }
    // Mode 4 (vertical, angle -5) in 16 bits. Row 0: i = -1, f = 27. Row 7: i = -2, f = 24,
    // reaching ref[-1] = left[(1 * 1638 + 128) >> 8] = left[6].
    intra_pred_angular_s16(l16, t16, out16, 8, 4);
    EXPECT_EQ(out16[0], (5 * t16[0] + 27 * t16[1] + 16) >> 5);
    EXPECT_EQ(out16[3], (5 * t16[3] + 27 * t16[4] + 16) >> 5);
    EXPECT_EQ(out16[56], (8 * l16[6] + 24 * t16[0] + 16) >> 5);
}

TEST(IntraPredict, DcEdgeFilter) {
    struct Case {
        int n, corner, row, col;
    } cases[] = {
        {4, (3 * 10 + 3 * 30 + 2 * 20 + 4) >> 3, (3 * 10 + 5 * 20 + 4) >> 3,
         (3 * 30 + 5 * 20 + 4) >> 3},
        {8, (10 + 30 + 2 * 20 + 2) >> 2, (10 + 3 * 20 + 2) >> 2, (30 + 3 * 20 + 2) >> 2},
        {16, (10 + 30 + 6 * 20 + 4) >> 3, (10 + 7 * 20 + 4) >> 3, (30 + 7 * 20 + 4) >> 3},
    };
    Edge t, l;
    t.fill(10);
    l.fill(30);
    uint16_t t16[TOVRIC_EDGE_LEN], l16[TOVRIC_EDGE_LEN];
    for (int i = 0; i < TOVRIC_EDGE_LEN; ++i) {
        t16[i] = 10;
        l16[i] = 30;
    }
    for (const Case& c : cases) {
        uint8_t b[256];
        uint16_t b16[256];
        std::memset(b, 20, sizeof b);
        for (auto& v : b16) v = 20;
        dc_edge_filter(b, c.n, l.data(), t.data());
        dc_edge_filter_s16(b16, t16, l16, c.n);
        EXPECT_EQ(b[0], c.corner);
        EXPECT_EQ(b16[0], c.corner);
        for (int i = 1; i < c.n; ++i) {
            EXPECT_EQ(b[i], c.row);
            EXPECT_EQ(b[i * c.n], c.col);
            EXPECT_EQ(b16[i], c.row);
            EXPECT_EQ(b16[i * c.n], c.col);
            EXPECT_EQ(b[i * c.n + 1], 20);
        }
    }
}

TEST(VectorPredict, EveryAvailabilityCode) {
    // Columns 0..3; the macroblock at x = 32 (column 2).
    const TovricMv above[4] = {{0, 0}, {10, -4}, {20, 8}, {35, 1}};  // UL = [1], U = [2], UR = [3]
    const TovricMv current[4] = {{0, 0}, {24, 5}, {0, 0}, {0, 0}};   // L = [1]
    const TovricMv UL{10, -4}, U{20, 8}, UR{35, 1}, L{24, 5};
    auto closer = [](TovricMv a, TovricMv b, TovricMv r) {
        return TovricMv{std::abs(a.x - r.x) < std::abs(b.x - r.x) ? a.x : b.x,
                        std::abs(a.y - r.y) < std::abs(b.y - r.y) ? a.y : b.y};
    };
    struct Case {
        uint16_t code;
        TovricMv want;
    } cases[] = {
        {0x0000, closer(U, L, UR)},
        {0x1000, closer(U, L, UR)},
        {0x0001, closer(UR, U, UL)},
        {0x0010, closer(UR, L, UL)},
        {0x0100, closer(U, L, UL)},
        {0x0011, UR},
        {0x1011, UR},
        {0x0101, U},
        {0x1001, U},
        {0x1101, U},
        {0x0110, L},
        {0x1010, L},
        {0x1100, L},
        {0x1110, L},
        {0x0111, UL},
        {0x1111, {0, 0}},
    };
    for (const Case& c : cases) {
        TovricMv out{-99, -99};
        vector_predict(above, &out, 32, c.code, current, 4);
        EXPECT_EQ(out.x, c.want.x) << std::hex << c.code;
        EXPECT_EQ(out.y, c.want.y) << std::hex << c.code;
    }
    // Concrete values of the first rule: x: |20-35| = 15 vs |24-35| = 11 -> L; y: |8-1| vs |5-1| ->
    // L.
    TovricMv out;
    vector_predict(above, &out, 32, 0x0000, current, 4);
    EXPECT_EQ(out.x, 24);
    EXPECT_EQ(out.y, 5);
    // A tie picks the second candidate.
    const TovricMv tie_above[3] = {{0, 0}, {10, 10}, {20, 20}};
    const TovricMv tie_cur[3] = {{30, 30}, {0, 0}, {0, 0}};
    vector_predict(tie_above, &out, 16, 0x0000, tie_cur, 3);  // U = 10, L = 30, UR = 20
    EXPECT_EQ(out.x, 30);
    // Neighbours outside the row count as zero vectors and are never read.
    vector_predict(above, &out, 0, 0x0011, current, 4);
    EXPECT_EQ(out.x, above[1].x);
    vector_predict(above, &out, 48, 0x0011, current, 4);
    EXPECT_EQ(out.x, 0);
}

TEST(ModeMaps, FillDc) {
    constexpr int kStride = 12;
    for (int flag : {0, 1, 2}) {
        std::vector<uint8_t> m[4];
        uint8_t* maps[4];
        for (int p = 0; p < 4; ++p) {
            m[p].assign(kStride * 9, 9);
            maps[p] = m[p].data();
        }
        mode_map_fill_dc(maps, kStride, kStride + 4, flag);
        for (int p = 0; p < 4; ++p) {
            const bool filled = p == 0 || (flag == 1 && p < 3);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < kStride; ++x) {
                    const bool inside = y >= 1 && y < 5 && x >= 4 && x < 8;
                    ASSERT_EQ(m[p][y * kStride + x], inside && filled ? 2 : 9);
                }
        }
        mode_map_fill_dc_alpha(maps, kStride, 0);
        EXPECT_EQ(m[3][0], 2);
        EXPECT_EQ(m[3][3 * kStride + 3], 2);
        EXPECT_EQ(m[3][4 * kStride], 9);
    }
}

}  // namespace
}  // namespace tovric
