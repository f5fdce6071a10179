#include "ResidualCoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "KernelTable.h"
#include "Scan.h"
#include "Syntax.h"
#include "Transform.h"
#include "tovric/Result.h"

namespace tovric {
namespace {

struct Bank {
    TovricLevelBank b{};
    TovricLevelRef ref(int offset = 0) { return level_ref(&b, offset); }
};

// A writer over a buffer and a reader over what it wrote.
struct CoefBits {
    std::vector<uint8_t> buf = std::vector<uint8_t>(1 << 16);
    BitWriter w{};
    BitReader r{};
    SyntaxReader s{};
    CoefBits() { bw_init(&w, buf.data(), static_cast<int32_t>(buf.size()), nullptr); }
    SyntaxReader* read() {
        EXPECT_EQ(bw_flush(&w), 0);
        br_init(&r, buf.data(), bw_bytes_written(&w), nullptr);
        syntax_init(&s, &r);
        return &s;
    }
};

TEST(RunLevel, BitEstimateAndClasses) {
    Bank bank;
    int16_t levels[16] = {3, 0, 0, -1};
    int count = 0, bits = 0;
    EXPECT_EQ(run_level_4x4(levels, bank.ref(), &count, &bits), TOVRIC_CLASS_FULL);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(bits, (3 + 1) + (1 + 1) + (1 + 3) / 4);
    EXPECT_EQ(bank.b.run[1], 2);
    EXPECT_EQ(bank.b.sign[1], 1);
    int16_t dc[16] = {-9};
    EXPECT_EQ(run_level_4x4(dc, bank.ref(), &count, nullptr), TOVRIC_CLASS_DC);
    int16_t zero[16] = {};
    EXPECT_EQ(run_level_4x4(zero, bank.ref(), &count, nullptr), TOVRIC_CLASS_ZERO);
    EXPECT_EQ(count, 0);
    int16_t late[16] = {};
    late[5] = 2;
    EXPECT_EQ(run_level_4x4(late, bank.ref(), &count, nullptr), TOVRIC_CLASS_FULL);  // run 5

    // 8x8: one level at scan position 63 stores run 63 and stops.
    std::vector<int16_t> c(64, 0);
    c[scan_table_8x8(0)[63]] = 4;
    bits = 0;
    EXPECT_EQ(run_level_8x8(c.data(), bank.ref(), 1, &bits), TOVRIC_CLASS_FULL);
    EXPECT_EQ(bank.b.run[0], 63);
    EXPECT_EQ(bank.b.level[0], 4);
    EXPECT_EQ(bits, 5 + 64 / 4);
    // The walk stops at the count given: a level beyond it is not visited.
    c[0] = 1;
    bank.b.level[1] = 777;
    EXPECT_EQ(run_level_8x8(c.data(), bank.ref(), 1, nullptr), TOVRIC_CLASS_DC);
    EXPECT_EQ(bank.b.level[1], 777);
    // Run sums wrap in 8 bits before the division.
    std::vector<int16_t> d(256, 0);
    d[scan_table_16x16()[255]] = 1;
    bits = 0;
    run_level_16x16(d.data(), bank.ref(), 1, &bits);
    EXPECT_EQ(bits, 2 + 0);  // (255 + 1) mod 256 = 0
}

// Decoder side of a lossy block: dequantise and inverse transform as the decoder does.
void decoder_rebuild(int16_t* c, int n, const TovricQpParams& qp, int cls) {
    const int dc = cls == 1 ? 1 : 0;
    if (n == 4) {
        dequant_4x4(c, qp.div6, dequant_scale_4x4[qp.mod6], dc);
        inverse_transform_4x4(c, dc);
    } else if (n == 8) {
        dequant_8x8(c, qp.div6, dequant_scale_8x8[qp.mod6], dc);
        inverse_transform_8x8(c, dc);
    } else {
        dequant_16x16(c, qp.div6, dequant_scale_16x16[qp.mod6], dc);
        inverse_transform_16x16(c, dc);
    }
}

TEST(ResidualPipeline, EncoderAndDecoderRebuildTheSameResidual) {
    struct Case {
        TovricBlockKind kind;
        int n;
        int qp;
        int scan_kind;
        int range;
    } cases[] = {
        {TovricBlockKind::kIntra4x4, 4, 10, 0, 255},
        {TovricBlockKind::kIntra4x4, 4, 40, 0, 60},
        {TovricBlockKind::kIntra8x8, 8, 20, 0, 255},
        {TovricBlockKind::kInter8x8, 8, 33, 0, 120},
        {TovricBlockKind::k16x16, 16, 24, 0, 255},
        {TovricBlockKind::k16x16, 16, 51, 0, 255},
        {TovricBlockKind::kIntra8x8, 8, 1, 0, 255},
        {TovricBlockKind::kLossless4x4, 4, 0, 2, 255},
        {TovricBlockKind::kLossless8x8, 8, 0, 1, 255},
        {TovricBlockKind::kLossless16x16, 16, 0, 0, 255},
        {TovricBlockKind::kLossless8x8, 8, 0, 0, 3},
    };
    // Odd rounds run through a table with every vector kernel the processor allows.
    TovricEncTable vec{};
    ASSERT_EQ(enc_install_kernels_for(&vec, 1, 1, nullptr, cpu_features(), TovricKernelCap::kAll),
              0);
    std::mt19937 rng(3);
    for (const Case& k : cases) {
        const TovricQpParams qp = make_qp_params(k.qp);
        std::uniform_int_distribution<int> d(-k.range, k.range);
        std::bernoulli_distribution sparse(0.3);
        for (int iter = 0; iter < 40; ++iter) {
            const int size = k.n * k.n;
            std::vector<int16_t> block(size), original;
            for (auto& v : block)
                v = static_cast<int16_t>(iter % 4 == 3 || sparse(rng) ? d(rng) : 0);
            if (iter == 0) std::fill(block.begin(), block.end(), int16_t{0});
            original = block;
            Bank bank;
            int count = -1, bits = 0;
            const int cls = code_residual_block(iter % 2 ? &vec : nullptr, k.kind, qp, k.scan_kind,
                                                block.data(), bank.ref(), &count, &bits);
            ASSERT_GE(cls, 0);
            const bool lossless = k.qp == 0;
            if (iter == 0) {
                EXPECT_EQ(cls, TOVRIC_CLASS_ZERO);
            }
            if (cls == TOVRIC_CLASS_ZERO) {
                EXPECT_EQ(count, 0);
                continue;
            }
            EXPECT_EQ(bits, run_level_bits(bank.b.level, bank.b.run, count));
            if (lossless) {
                EXPECT_EQ(block, original);
            }

            // Write the list and read it back with the decoder's reader.
            CoefBits io;
            const bool inter = k.kind == TovricBlockKind::kInter8x8;
            if (inter) {
                ASSERT_EQ(
                    write_coeffs_large(&io.w, 3, bank.b.level, bank.b.run, bank.b.sign, count), 0);
            } else if (lossless) {
                ASSERT_EQ(
                    write_coeffs_sized(&io.w, k.n, bank.b.level, bank.b.run, bank.b.sign, count),
                    0);
            } else {
                ASSERT_EQ(write_coeffs_pair(&io.w, bank.b.level, bank.b.run, bank.b.sign, count),
                          0);
            }
            SyntaxReader* rd = io.read();
            std::vector<int16_t> c(size, 0);
            int rcls;
            const int kind = lossless ? k.scan_kind : 0;
            if (k.n == 4)
                rcls = lossless ? read_coeffs_sized(rd, scan_4x4_wide(kind), 4, c.data())
                                : read_coeffs_4x4(rd, scan_4x4(0), c.data());
            else if (inter)
                rcls = read_coeffs_large(rd, scan_8x8(0), 3, c.data());
            else if (lossless)
                rcls =
                    read_coeffs_sized(rd, k.n == 8 ? scan_8x8(kind) : scan_16x16(), k.n, c.data());
            else
                rcls = read_coeffs_pair(rd, k.n == 8 ? scan_8x8(0) : scan_16x16(), k.n, c.data());
            ASSERT_FALSE(rd->bad);
            EXPECT_EQ(rcls, cls);
            if (lossless) {
                EXPECT_EQ(c, original);
            } else {
                decoder_rebuild(c.data(), k.n, qp, rcls);
                if (cls == TOVRIC_CLASS_DC) {
                    EXPECT_EQ(c[0], block[0]);
                } else {
                    EXPECT_EQ(c, block) << "n " << k.n << " qp " << k.qp;
                }
            }
        }
    }
}

TEST(ResidualPipeline, ConstantResidualIsADcBlock) {
    for (int n : {4, 8, 16}) {
        std::vector<int16_t> block(n * n, 40);
        Bank bank;
        int count = 0;
        const TovricBlockKind kind =
            n == 4 ? TovricBlockKind::kIntra4x4
                   : (n == 8 ? TovricBlockKind::kIntra8x8 : TovricBlockKind::k16x16);
        EXPECT_EQ(code_residual_block(nullptr, kind, make_qp_params(12), 0, block.data(),
                                      bank.ref(), &count, nullptr),
                  TOVRIC_CLASS_DC);
        EXPECT_EQ(count, 1);
        EXPECT_NEAR(block[0], 40, 1) << n;  // the value every sample receives
    }
    std::vector<int16_t> block(16, 0);
    Bank bank;
    int count = 0;
    TovricQpParams bad{52, 8, 4};
    EXPECT_EQ(code_residual_block(nullptr, TovricBlockKind::kIntra4x4, bad, 0, block.data(),
                                  bank.ref(), &count, nullptr),
              TOVRIC_E_BAD_ARGUMENT);
}

TEST(CoefficientWriters, EscapesAndLongListsReadBack) {
    struct Case {
        int family;  // 0 pair lossy, 1 pair sized, 2 large
        int n;
        std::vector<int> levels;  // signed, in scan order with zeros
    } cases[] = {
        {0, 4, {1}},
        {0, 4, {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32767}},
        {0, 16, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0, 0, 0, 0,
                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -35, 2, 0, 1}},
        {1, 4, {255, -255, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -3}},
        {1, 8, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0,
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0,
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 511}},
        {2, 8, {1}},
        {2, 8, {1, -1, 2, 0, 0, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -4000}},
        {2, 16, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,
                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,
                 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32767}},
    };
    for (const Case& k : cases) {
        const int size = k.n * k.n;
        std::vector<int16_t> scanned(size, 0);
        for (size_t i = 0; i < k.levels.size(); ++i) scanned[i] = static_cast<int16_t>(k.levels[i]);
        // Lists in the scan order of the block (coefficient position = scan[k]).
        std::vector<uint16_t> pos(size);
        for (int i = 0; i < size; ++i)
            pos[i] = k.n == 4 ? scan_4x4_wide(0)[i] : (k.n == 8 ? scan_8x8(0)[i] : scan_16x16()[i]);
        std::vector<int16_t> coeffs(size, 0);
        for (int i = 0; i < size; ++i) coeffs[pos[i]] = scanned[i];
        Bank bank;
        int count = 0, zeros = 0;
        for (int i = 0; i < size; ++i) {
            if (!scanned[i]) {
                ++zeros;
                continue;
            }
            bank.b.level[count] = static_cast<uint16_t>(std::abs(scanned[i]));
            bank.b.run[count] = static_cast<uint8_t>(zeros);
            bank.b.sign[count] = scanned[i] < 0;
            ++count;
            zeros = 0;
        }
        CoefBits io;
        int r;
        if (k.family == 0)
            r = write_coeffs_pair(&io.w, bank.b.level, bank.b.run, bank.b.sign, count);
        else if (k.family == 1)
            r = write_coeffs_sized(&io.w, k.n, bank.b.level, bank.b.run, bank.b.sign, count);
        else
            r = write_coeffs_large(&io.w, k.n == 8 ? 3 : 4, bank.b.level, bank.b.run, bank.b.sign,
                                   count);
        ASSERT_EQ(r, 0);
        SyntaxReader* rd = io.read();
        std::vector<int16_t> out(size, 0);
        int cls;
        if (k.family == 2)
            cls = read_coeffs_large(rd, pos.data(), k.n == 8 ? 3 : 4, out.data());
        else if (k.family == 1)
            cls = read_coeffs_sized(rd, pos.data(), k.n, out.data());
        else
            cls = read_coeffs_pair(rd, pos.data(), k.n, out.data());
        EXPECT_GT(cls, 0) << k.family << "/" << k.n;
        EXPECT_EQ(out, coeffs) << k.family << "/" << k.n;
        EXPECT_EQ(br_bits_left(rd->br) < 8, true);  // nothing but padding left
    }
    // Every count of a large block, and the largest count.
    for (int n : {1, 2, 3, 7, 64}) {
        Bank bank;
        for (int i = 0; i < n; ++i) {
            bank.b.level[i] = 1;
            bank.b.run[i] = 0;
            bank.b.sign[i] = static_cast<uint8_t>(i & 1);
        }
        CoefBits io;
        ASSERT_EQ(write_coeffs_large(&io.w, 3, bank.b.level, bank.b.run, bank.b.sign, n), 0);
        std::vector<int16_t> out(64, 0);
        read_coeffs_large(io.read(), scan_8x8(1), 3, out.data());
        for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], i < n ? (i & 1 ? -1 : 1) : 0) << n;
    }
    // Lists the code cannot carry.
    Bank bank;
    bank.b.level[0] = 0;
    CoefBits io;
    EXPECT_EQ(write_coeffs_pair(&io.w, bank.b.level, bank.b.run, bank.b.sign, 1),
              TOVRIC_E_BAD_ARGUMENT);
    bank.b.level[0] = 1;
    bank.b.run[0] = 64;
    EXPECT_EQ(write_coeffs_large(&io.w, 3, bank.b.level, bank.b.run, bank.b.sign, 1),
              TOVRIC_E_BAD_ARGUMENT);
    EXPECT_EQ(write_coeffs_pair(&io.w, bank.b.level, bank.b.run, bank.b.sign, 0),
              TOVRIC_E_BAD_ARGUMENT);
    // A full buffer is reported.
    uint8_t tiny[2];
    BitWriter w;
    bw_init(&w, tiny, 2, nullptr);
    bank.b.level[0] = 30000;
    bank.b.run[0] = 0;
    EXPECT_EQ(write_coeffs_pair(&w, bank.b.level, bank.b.run, bank.b.sign, 1), -1);
}

// The bit counter of lossless blocks gives exactly what the block pipeline and the sized writer
// spend, for both sizes, every scan and residuals from sparse to dense (and 0 for an empty
// block); values beyond the writer's range are refused.
// The byte reader refilled through another function: the PAIR readers then take every code
// through the element readers, which their windowed reading must match.
int RefillThroughElements(BitReader* r, int want) {
    return br_load_bytes(r, want);
}

int64_t BitsReadOf(const BitReader& r) {
    return int64_t{r.pos - r.start} * 8 - r.avail_bits;
}

// Blocks of PAIR codes (table codes, both escapes, the longest prefixes) that begin at every
// bit of a byte and end at every distance from the buffer's end, read through the window and
// through the element readers alike: the same coefficients, classes, refusals and bits taken,
// and the reader set after them reads on the same.
TEST(CoefficientReaders, PairWindowMeetsTheBufferEndAtEveryBit) {
    struct Block {
        bool sized;
        int n;
        std::vector<int16_t> scanned;
    };
    std::mt19937 rng(11);
    std::vector<Block> blocks;
    for (int b = 0; b < 12; ++b) {
        Block k{b % 3 == 2, b % 4 == 1 ? 8 : 4, {}};
        k.scanned.assign(size_t(k.n * k.n), 0);
        const int nonzero = b == 0 ? 1 : 1 + static_cast<int>(rng() % (k.n * k.n));
        for (int i = 0; i < nonzero; ++i) {
            const uint32_t r = rng() % 10;
            const int level = r < 6 ? 1 + static_cast<int>(rng() % 3)
                                    : (r < 9 ? 1 + static_cast<int>(rng() % 40)
                                             : 1 + static_cast<int>(rng() % 30000));
            k.scanned[rng() % k.scanned.size()] = static_cast<int16_t>(rng() % 2 ? level : -level);
        }
        blocks.push_back(k);
    }
    for (int lead = 0; lead < 16; ++lead) {
        std::vector<uint8_t> buf(1 << 14);
        BitWriter w{};
        bw_init(&w, buf.data(), static_cast<int32_t>(buf.size()), nullptr);
        if (lead) {
            ASSERT_EQ(bw_put_bits(&w, 0x2D2D, lead), 0);
        }
        for (const Block& k : blocks) {
            Bank bank;
            int count = 0, zeros = 0;
            for (int16_t v : k.scanned) {
                if (!v) {
                    ++zeros;
                    continue;
                }
                bank.b.level[count] = static_cast<uint16_t>(std::abs(v));
                bank.b.run[count] = static_cast<uint8_t>(zeros);
                bank.b.sign[count] = v < 0;
                ++count;
                zeros = 0;
            }
            ASSERT_EQ(
                k.sized ? write_coeffs_sized(&w, k.n, bank.b.level, bank.b.run, bank.b.sign, count)
                        : write_coeffs_pair(&w, bank.b.level, bank.b.run, bank.b.sign, count),
                0);
        }
        ASSERT_EQ(bw_flush(&w), 0);
        const int32_t whole = bw_bytes_written(&w);
        for (int32_t cut = 0; cut <= 12; ++cut) {
            BitReader windowed, plain;
            br_init(&windowed, buf.data(), whole - cut, nullptr);
            br_init(&plain, buf.data(), whole - cut, RefillThroughElements);
            SyntaxReader rw, rp;
            syntax_init(&rw, &windowed);
            syntax_init(&rp, &plain);
            ASSERT_EQ(read_u(&rw, lead), read_u(&rp, lead));
            for (size_t b = 0; b < blocks.size(); ++b) {
                const Block& k = blocks[b];
                const auto where = [&] {
                    return "lead " + std::to_string(lead) + " cut " + std::to_string(cut) +
                           " block " + std::to_string(b);
                };
                const int size = k.n * k.n;
                const uint16_t* scan = k.n == 4 ? scan_4x4_wide(0) : scan_8x8(0);
                std::vector<int16_t> got(size_t(size), 0), want(size_t(size), 0);
                int a, e;
                if (k.sized) {
                    a = read_coeffs_sized(&rw, scan, k.n, got.data());
                    e = read_coeffs_sized(&rp, scan, k.n, want.data());
                } else if (k.n == 4) {
                    a = read_coeffs_4x4(&rw, scan_4x4(0), got.data());
                    e = read_coeffs_4x4(&rp, scan_4x4(0), want.data());
                } else {
                    a = read_coeffs_pair(&rw, scan, k.n, got.data());
                    e = read_coeffs_pair(&rp, scan, k.n, want.data());
                }
                ASSERT_EQ(a, e) << where();
                if (cut == 0) {
                    ASSERT_GT(a, 0) << where();
                    for (int i = 0; i < size; ++i)
                        ASSERT_EQ(got[size_t(scan[i])], k.scanned[size_t(i)])
                            << where() << " " << i;
                }
                if (a < 0) break;
                ASSERT_EQ(got, want) << where();
                ASSERT_EQ(BitsReadOf(windowed), BitsReadOf(plain)) << where();
                // Copies of the readers read on alike.
                BitReader wc = windowed, pc = plain;
                SyntaxReader rwc{&wc, rw.bad}, rpc{&pc, rp.bad};
                ASSERT_EQ(read_u(&rwc, 13), read_u(&rpc, 13)) << where();
                ASSERT_EQ(rwc.bad, rpc.bad) << where();
            }
        }
    }
}

TEST(CoefficientWriters, LosslessBitCountMatchesTheWriter) {
    std::mt19937 rng(11);
    for (int n : {4, 8})
        for (int kind = 0; kind < 3; ++kind)
            for (int density : {0, 1, 4, 16, 50, 100})
                for (int round = 0; round < 40; ++round) {
                    alignas(32) int16_t res[64] = {};
                    for (int i = 0; i < n * n; ++i) {
                        if (static_cast<int>(rng() % 100) >= density) continue;
                        const int big = rng() % 8 == 0 ? 600 : 6;
                        res[i] =
                            static_cast<int16_t>(static_cast<int>(rng() % (2 * big + 1)) - big);
                    }
                    if (round == 39) res[rng() % (n * n)] = static_cast<int16_t>(-510);
                    alignas(32) int16_t block[64];
                    std::memcpy(block, res, sizeof(block));
                    Bank bank;
                    int count = 0;
                    const int cls = code_residual_block(
                        nullptr,
                        n == 4 ? TovricBlockKind::kLossless4x4 : TovricBlockKind::kLossless8x8,
                        make_qp_params(0), kind, block, bank.ref(), &count, nullptr);
                    ASSERT_GE(cls, 0);
                    int64_t want = 0;
                    if (cls > 0) {
                        CoefBits b;
                        ASSERT_EQ(write_coeffs_sized(&b.w, n, bank.b.level, bank.b.run, bank.b.sign,
                                                     count),
                                  0);
                        want = int64_t{bw_bytes_written(&b.w)} * 8 + (32 - b.w.free_bits);
                    }
                    ASSERT_EQ(lossless_coeffs_bits(n, kind, res), want)
                        << "n " << n << " kind " << kind << " density " << density;
                    // With a limit: the exact count below it, else a count that reaches it.
                    for (const int64_t limit : {want / 2, want, want + 1}) {
                        const int got = lossless_coeffs_bits(n, kind, res, static_cast<int>(limit));
                        if (want < limit)
                            ASSERT_EQ(got, want) << limit;
                        else
                            ASSERT_GE(got, limit) << want;
                    }
                }
    int16_t res[64] = {};
    EXPECT_EQ(lossless_coeffs_bits(4, 0, res), 0);
    res[5] = -32768;
    EXPECT_EQ(lossless_coeffs_bits(4, 0, res), -1);
    EXPECT_EQ(lossless_coeffs_bits(16, 0, res), -1);
    EXPECT_EQ(lossless_coeffs_bits(8, 0, nullptr), -1);
}

TEST(ElementWriters, ModesPatternsAndTypesReadBack) {
    CoefBits io;
    struct Luma {
        int mode, l, a;
    };
    std::vector<Luma> luma;
    for (int l = 0; l <= 17; ++l)
        for (int a = 0; a <= 17; a += 3)
            for (int m = 0; m <= 17; ++m) luma.push_back({m, l, a});
    for (const Luma& v : luma) ASSERT_EQ(write_luma_mode(&io.w, v.mode, v.l, v.a), 0);
    const int chroma[] = {0, 1, 2, 4, 17};
    for (int c : chroma) ASSERT_EQ(write_chroma_mode(&io.w, c), 0);
    for (int t = 0; t <= 5; ++t) ASSERT_EQ(write_mb_type(&io.w, t), 0);
    const int qps[] = {0, 22, 27, 32, 37, 51};
    for (int qp : qps)
        for (int p = 0; p < 64; ++p) {
            ASSERT_EQ(write_cbp6(&io.w, p, qp), 0);
            ASSERT_EQ(write_cbp8(&io.w, p, qp), 0);
        }
    for (int p = 0; p < 8; ++p) ASSERT_EQ(write_cbp_short(&io.w, p), 0);

    SyntaxReader* rd = io.read();
    for (const Luma& v : luma) {
        // 17 and 2 are distinct modes; a neighbour of 17 counts as 2 only for prediction.
        ASSERT_EQ(read_luma_mode(rd, v.l, v.a), v.mode) << v.mode << " " << v.l << " " << v.a;
    }
    for (int c : chroma) EXPECT_EQ(read_chroma_mode(rd), c);
    for (int t = 0; t <= 5; ++t) EXPECT_EQ(read_mb_type(rd), t);
    for (int qp : qps)
        for (int p = 0; p < 64; ++p) {
            ASSERT_EQ(read_cbp_a(rd, true, qp), p) << qp;
            ASSERT_EQ(read_cbp_b(rd, true, qp), p) << qp;
        }
    for (int p = 0; p < 8; ++p) EXPECT_EQ(read_cbp_a(rd, false, 0), p);
    EXPECT_FALSE(rd->bad);

    EXPECT_EQ(write_chroma_mode(&io.w, 3), TOVRIC_E_BAD_ARGUMENT);
    EXPECT_EQ(write_mb_type(&io.w, 6), TOVRIC_E_BAD_ARGUMENT);
    EXPECT_EQ(write_cbp_short(&io.w, 8), TOVRIC_E_BAD_ARGUMENT);
    EXPECT_EQ(write_cbp6(&io.w, 64, 20), TOVRIC_E_BAD_ARGUMENT);
    EXPECT_EQ(write_luma_mode(&io.w, 18, 0, 0), TOVRIC_E_BAD_ARGUMENT);
}

TEST(ElementWriters, LongExpGolombCodes) {
    CoefBits io;
    const uint32_t values[] = {0, 1, 65534, 65535, 1u << 20, (1u << 24) - 2};
    for (uint32_t v : values) ASSERT_EQ(write_ue_long(&io.w, v), 0);
    SyntaxReader* rd = io.read();
    for (uint32_t v : values) {
        const int z = read_zero_prefix(rd, 32);
        const uint32_t rest = z ? read_u(rd, z) : 0;
        EXPECT_EQ((1u << z) - 1 + rest, v);
    }
}

}  // namespace
}  // namespace tovric
