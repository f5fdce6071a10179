#include "tovric/Decoder.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Cpu.h"
#include "DecoderInternal.h"
#include "DecoderThreads.h"
#include "KernelTable.h"
#include "StreamBuilder.h"
#include "Transform.h"
#include "kavel_test/AllocationFailure.h"
#include "tovric/TovricFile.h"

namespace tovric {
namespace {

using test::Bits;
using test::concat;
using test::header_unit;
using test::HeaderFields;
using test::slice_unit;
using test::SliceFields;

using Bytes = std::vector<uint8_t>;

struct DecodedPicture {
    int w = 0, h = 0;
    Bytes p[4];
    uint8_t at(int plane, int x, int y) const { return p[plane][static_cast<size_t>(y) * w + x]; }
    bool operator==(const DecodedPicture& o) const {
        return w == o.w && h == o.h && p[0] == o.p[0] && p[1] == o.p[1] && p[2] == o.p[2] &&
               p[3] == o.p[3];
    }
};

// A decoder instance with `workers` workers on the portable thread layer.
// The decoder's last finished picture, w x h, as four planes (alpha 0 when the stream has none).
DecodedPicture pull_planes(TovricDecoder* dec, int w, int h) {
    DecodedPicture pic;
    pic.w = w;
    pic.h = h;
    TovricImageDesc dst{};
    dst.format = 43;
    for (int p = 0; p < 4; ++p) {
        pic.p[p].assign(static_cast<size_t>(pic.w) * pic.h, 0);
        dst.origin[p] = pic.p[p].data();
        dst.row_bytes[p] = pic.w;
        dst.rows[p] = pic.h;
    }
    EXPECT_EQ(tovric_dec_pull(dec, &dst), 0);
    return pic;
}

class Dec {
public:
    explicit Dec(int workers = 1) {
        tovric_thread_ops_init(&ops_, workers);
        TovricDecParams params{1, workers > 1 ? &ops_ : nullptr};
        dec_ = tovric_dec_create(&params, &err_);
    }
    ~Dec() { tovric_dec_delete(dec_); }
    Dec(const Dec&) = delete;
    Dec& operator=(const Dec&) = delete;

    TovricDecoder* get() const { return dec_; }
    int err() const { return err_; }

    int decode(Bytes b, TovricDecodeStat* stat = nullptr) {
        TovricBufferDesc in{b.data(), static_cast<int32_t>(b.size())};
        return tovric_dec_decode(dec_, &in, stat);
    }

    int get(int id) {
        int v = 0, size = 4;
        EXPECT_EQ(tovric_dec_config(dec_, id, &v, &size), 0);
        return v;
    }

    void cancel() {
        int v = 1, size = 4;
        ASSERT_EQ(tovric_dec_config(dec_, TOVRIC_DEC_PROP_CANCEL, &v, &size), 0);
    }

    // The last finished picture, at the size the decoder reports.
    DecodedPicture pull() {
        return pull_planes(dec_, get(TOVRIC_DEC_PROP_WIDTH), get(TOVRIC_DEC_PROP_HEIGHT));
    }

private:
    TovricThreadOps ops_{};
    TovricDecoder* dec_ = nullptr;
    int err_ = 0;
};

// Samples of a PCM macroblock, 256 a plane in raster order.
struct Mb {
    Bytes p[3];
};

Mb pattern_mb(int seed) {
    Mb mb;
    for (int p = 0; p < 3; ++p) {
        mb.p[p].resize(256);
        for (int i = 0; i < 256; ++i)
            mb.p[p][i] = static_cast<uint8_t>((i * (7 + 2 * p) + seed * 31 + p * 50) & 255);
    }
    return mb;
}

Mb constant_mb(int v0, int v1, int v2) {
    Mb mb;
    const int v[3] = {v0, v1, v2};
    for (int p = 0; p < 3; ++p) mb.p[p].assign(256, static_cast<uint8_t>(v[p]));
    return mb;
}

void put_pcm(Bits& b, const Mb& mb) {
    b.mb_type(5).align();
    for (int p = 0; p < 3; ++p) b.bytes(mb.p[p]);
}

void expect_mb(const DecodedPicture& pic, int mbx, int mby, const Mb& mb) {
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(pic.at(p, 16 * mbx + x, 16 * mby + y), mb.p[p][16 * y + x])
                    << "plane " << p << " at " << x << "," << y << " of MB " << mbx << "," << mby;
}

HeaderFields fields(int w, int h, int slice_rows = 8) {
    HeaderFields f;
    f.width = w;
    f.height = h;
    f.slice_rows = slice_rows;
    return f;
}

// ---- instance and properties -----------------------------------------------------------------

TEST(DecoderTest, CreationAndProperties) {
    int err = 0;
    TovricDecParams bad_mode{2, nullptr};
    EXPECT_EQ(tovric_dec_create(&bad_mode, &err), nullptr);
    EXPECT_EQ(err, TOVRIC_E_UNSUPPORTED);

    Dec many(20);
    ASSERT_NE(many.get(), nullptr);
    EXPECT_EQ(many.get()->worker_count, 8);
    Dec one;
    ASSERT_NE(one.get(), nullptr);
    EXPECT_EQ(one.get()->worker_count, 1);

    int v = 0, size = 2;
    EXPECT_EQ(tovric_dec_config(one.get(), TOVRIC_DEC_PROP_WIDTH, &v, &size),
              TOVRIC_E_BAD_ARGUMENT);
    size = 4;
    EXPECT_EQ(tovric_dec_config(one.get(), 999, &v, &size), TOVRIC_E_UNSUPPORTED);
    EXPECT_EQ(one.get(TOVRIC_DEC_PROP_COLOUR_SPACE), 13);
    EXPECT_EQ(one.get(TOVRIC_DEC_PROP_WIDTH), 0);

    // A foreign pointer is refused after its first word.
    // Neither a wrong tag nor the right tag at an address no instance can have is looked into
    // further (the sanitizer build reports any typed access to them).
    alignas(32) uint32_t words[17] = {0x12345678, 0, 0, 0x544F5644};
    for (uint32_t* foreign : {&words[0], &words[3]}) {
        auto* fake = reinterpret_cast<TovricDecoder*>(foreign);
        EXPECT_EQ(tovric_dec_config(fake, 201, &v, &size), TOVRIC_E_BAD_ARGUMENT);
        EXPECT_EQ(tovric_dec_decode(fake, nullptr, nullptr), TOVRIC_E_BAD_ARGUMENT);
        tovric_dec_delete(fake);
    }
    tovric_dec_delete(nullptr);
}

// What each worker writes while it decodes (its bit reader, its slice context) starts a cache
// line of its own, so that workers never stall each other on a shared line.
TEST(DecoderTest, WorkerStateSitsOnCacheLinesOfItsOwn) {
    Dec dec(8);
    ASSERT_NE(dec.get(), nullptr);
    const TovricDecoder* d = dec.get();
    for (int w = 0; w < d->worker_count; ++w) {
        const auto reader = reinterpret_cast<uintptr_t>(&d->readers[w].br);
        EXPECT_EQ(reader % kCacheLine, 0u) << w;
        ASSERT_NE(d->slices[w], nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(d->slices[w].get()) % kCacheLine, 0u) << w;
        EXPECT_EQ(d->slices[w]->br, &d->readers[w].br);
        if (w > 0) {
            const auto before = reinterpret_cast<uintptr_t>(&d->readers[w - 1].br);
            EXPECT_GE(reader - before, kCacheLine);
        }
    }
}

TEST(DecoderTest, UnitLayerResults) {
    Dec d;
    TovricDecodeStat stat{};
    EXPECT_EQ(d.decode({}, &stat), TOVRIC_E_WORKER);
    EXPECT_EQ(d.decode({0xAB, 1, 0, 0, 0, 20}), TOVRIC_E_MALFORMED);

    HeaderFields f = fields(33, 17);
    f.colour_space_index = 5;
    EXPECT_EQ(d.decode(header_unit(f), &stat), TOVRIC_HEADER_CHANGED);
    EXPECT_EQ(stat.picture_number, -1);
    EXPECT_EQ(stat.consumed, 20);
    EXPECT_EQ(stat.unit_type, 1);
    EXPECT_EQ(d.get(TOVRIC_DEC_PROP_WIDTH), 33);
    EXPECT_EQ(d.get(TOVRIC_DEC_PROP_HEIGHT), 17);
    EXPECT_EQ(d.get(TOVRIC_DEC_PROP_COLOUR_SPACE), 501);
    // The same geometry again keeps the pictures.
    EXPECT_EQ(d.decode(header_unit(f)), TOVRIC_OK);
    f.width = 40;
    EXPECT_EQ(d.decode(header_unit(f)), TOVRIC_HEADER_CHANGED);
    // Nothing finished yet: nothing to pull.
    TovricImageDesc dst{};
    dst.format = 13;
    EXPECT_EQ(tovric_dec_pull(d.get(), &dst), TOVRIC_E_BAD_ARGUMENT);
}

// ---- macroblock types --------------------------------------------------------------------------

TEST(DecoderTest, PcmMacroblocksAndOutputLayouts) {
    // Two PCM macroblocks in a row: the second's type starts mid-byte and its samples at the next
    // byte boundary. The picture is 20 x 10 so the pulled picture is cut from the macroblocks.
    const Mb a = pattern_mb(1), b = pattern_mb(2);
    HeaderFields f = fields(20, 10);
    const Bytes stream = concat({header_unit(f), slice_unit(SliceFields{}, [&](Bits& w) {
                                     put_pcm(w, a);
                                     put_pcm(w, b);
                                 })});
    Dec d;
    TovricDecodeStat stat{};
    ASSERT_EQ(d.decode(stream, &stat), 0);
    EXPECT_EQ(stat.picture_number, 0);
    EXPECT_EQ(stat.picture_kind, 1);
    EXPECT_EQ(stat.consumed, static_cast<int32_t>(stream.size()));
    const DecodedPicture pic = d.pull();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            for (int p = 0; p < 3; ++p)
                ASSERT_EQ(pic.at(p, x, y), (x < 16 ? a : b).p[p][16 * y + (x & 15)]);

    // Packed 501 (B, G, R, A): plane 1, plane 0, plane 2 and opaque alpha.
    std::vector<uint8_t> packed(20 * 4 * 10, 0);
    TovricImageDesc dst{};
    dst.format = 501;
    dst.origin[0] = packed.data();
    dst.row_bytes[0] = 80;
    ASSERT_EQ(tovric_dec_pull(d.get(), &dst), 0);
    EXPECT_EQ(dst.width, 20);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const uint8_t* px = &packed[static_cast<size_t>(y) * 80 + 4 * x];
            ASSERT_EQ(px[0], pic.at(1, x, y));
            ASSERT_EQ(px[1], pic.at(0, x, y));
            ASSERT_EQ(px[2], pic.at(2, x, y));
            ASSERT_EQ(px[3], 255);
        }
    // The size and offsets are written before the layout is looked at.
    for (int format : {600, 450, -1}) {
        TovricImageDesc other{};
        other.format = format;
        other.x_offset = other.y_offset = 5;
        EXPECT_EQ(tovric_dec_pull(d.get(), &other), TOVRIC_E_BAD_LAYOUT) << format;
        EXPECT_EQ(other.width, 20);
        EXPECT_EQ(other.height, 10);
        EXPECT_EQ(other.x_offset, 0);
        EXPECT_EQ(other.y_offset, 0);
    }
}

TEST(DecoderTest, IntraCopies) {
    const Mb a = pattern_mb(3);
    const Bytes stream =
        concat({header_unit(fields(48, 32)), slice_unit(SliceFields{}, [&](Bits& w) {
                    put_pcm(w, a);                     // (0,0)
                    w.mb_type(0);                      // (1,0): the left one
                    w.mb_type(1).bit(0).se(2).ue(0);   // (2,0): two to the left
                    w.mb_type(0);                      // (0,1): the one above
                    w.mb_type(1).bit(0).se(-1).ue(1);  // (1,1): above right
                    w.mb_type(1).bit(1);               // (2,1): copy_up
                })});
    Dec d;
    ASSERT_EQ(d.decode(stream), 0);
    const DecodedPicture pic = d.pull();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) expect_mb(pic, x, y, a);
}

TEST(DecoderTest, DpcmRebuildsFromTheRowAbove) {
    // A PCM row, then DPCM below it: zero levels copy the row above down; with halved colour
    // planes the 8x8 blocks are doubled.
    Mb top = constant_mb(0, 90, 200);
    for (int x = 0; x < 16; ++x) top.p[0][15 * 16 + x] = static_cast<uint8_t>(10 * x);
    const Bytes stream =
        concat({header_unit(fields(16, 32)), slice_unit(SliceFields{}, [&](Bits& w) {
                    put_pcm(w, top);
                    w.mb_type(2).bit(1);
                    w.levels(std::vector<int>(256, 0));
                    w.levels(std::vector<int>(64, 0));
                    w.levels(std::vector<int>(64, 0));
                })});
    Dec d;
    ASSERT_EQ(d.decode(stream), 0);
    const DecodedPicture pic = d.pull();
    for (int y = 16; y < 32; ++y)
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(pic.at(0, x, y), 10 * x);
            ASSERT_EQ(pic.at(1, x, y), 90);
            ASSERT_EQ(pic.at(2, x, y), 200);
        }
}

// Level lists of every code form (short values, long repeats, the values 84 to 86 after the
// longest prefix, escaped values) in macroblocks that run up to the end of the slice: the lists
// read from the middle of the buffer and those read at its end rebuild the same samples.
// The level-DPCM rule sample by sample: the sample above plus the zigzag-decoded level times
// the mode's step; stepped modes take 8 x 8 blocks' remainder by the wrap, wrap once the shorter
// way beyond half a step outside 0..255, and clamp.
void dpcm_rule(const uint8_t* levels, int n, const uint8_t* above, int level_mode, uint8_t* out,
               int stride) {
    static constexpr int kStep[3] = {1, 2, 4};
    static constexpr int kRange[3] = {256, 129, 65};
    const int step = kStep[level_mode];
    const int wrap = step * kRange[level_mode];
    for (int y = 0; y < n; ++y) {
        const uint8_t* up = y ? out + (y - 1) * stride : above;
        for (int x = 0; x < n; ++x) {
            const int v = levels[y * n + x];
            int d = up[x] + step * ((v >> 1) ^ -(v & 1));
            if (step == 1) {
                out[y * stride + x] = static_cast<uint8_t>(d & 255);
                continue;
            }
            if (n == 8) d %= wrap;
            if (d < -(step / 2))
                d += wrap;
            else if (d > 255 + step / 2)
                d -= wrap;
            out[y * stride + x] = static_cast<uint8_t>(std::clamp(d, 0, 255));
        }
    }
}

// Every pair of a sample above and a level, at every mode and block size, and the rows built on
// them, come out as the rule makes them.
TEST(DecoderTest, DpcmRebuildFollowsTheRuleForEveryLevel) {
    for (int mode = 0; mode < 3; ++mode) {
        for (int n : {8, 16}) {
            uint8_t above[16], levels[256], got[16 * 24], want[16 * 24];
            for (int a = 0; a < 256; ++a) {
                for (int chunk = 0; chunk < 256 / n; ++chunk) {
                    for (int x = 0; x < n; ++x) above[x] = static_cast<uint8_t>(a + 97 * (x & 1));
                    for (int i = 0; i < n * n; ++i)
                        levels[i] = static_cast<uint8_t>(chunk * n + (i % n) + 53 * (i / n) * a);
                    std::memset(got, 0xEE, sizeof got);
                    std::memset(want, 0xEE, sizeof want);
                    dpcm_rebuild(levels, n, above, mode, got, 24);
                    dpcm_rule(levels, n, above, mode, want, 24);
                    ASSERT_EQ(0, std::memcmp(got, want, sizeof got))
                        << "mode " << mode << " n " << n << " above " << a << " chunk " << chunk;
                }
            }
        }
    }
}

TEST(DecoderTest, DpcmLevelCodesUpToTheEndOfTheSlice) {
    std::mt19937 rng(17);
    for (int mbs : {1, 4}) {
        const Mb top = constant_mb(77, 3, 250);
        std::vector<std::vector<int>> lists;  // per macroblock and plane, 256 levels
        for (int i = 0; i < 3 * mbs; ++i) {
            std::vector<int> l;
            while (l.size() < 256) {
                const uint32_t r = rng() % 20;
                int v;
                if (r < 8)
                    v = static_cast<int>(rng() % 16);
                else if (r < 11)
                    v = static_cast<int>(84 + rng() % 3);
                else if (r < 15)
                    v = static_cast<int>(87 + rng() % 169);
                else
                    v = l.empty() ? 0 : l.back();
                const size_t run = r == 19 ? 1 + rng() % 40 : 1;
                for (size_t k = 0; k < run && l.size() < 256; ++k) l.push_back(v);
            }
            lists.push_back(l);
        }
        const Bytes stream =
            concat({header_unit(fields(16 * mbs, 32)), slice_unit(SliceFields{}, [&](Bits& w) {
                        for (int m = 0; m < mbs; ++m) put_pcm(w, top);
                        for (int m = 0; m < mbs; ++m) {
                            w.mb_type(2).bit(0);
                            for (int p = 0; p < 3; ++p)
                                w.levels(lists[static_cast<size_t>(3 * m + p)]);
                        }
                    })});
        Dec d;
        ASSERT_EQ(d.decode(stream), 0) << mbs;
        const DecodedPicture pic = d.pull();
        for (int m = 0; m < mbs; ++m)
            for (int p = 0; p < 3; ++p) {
                const std::vector<int>& l = lists[static_cast<size_t>(3 * m + p)];
                int above[16];
                for (int& a : above) a = top.p[p][0];
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x) {
                        const int v = l[static_cast<size_t>(16 * y + x)];
                        above[x] = (above[x] + ((v >> 1) ^ -(v & 1))) & 255;
                        ASSERT_EQ(pic.at(p, 16 * m + x, 16 + y), above[x])
                            << mbs << " " << m << " " << p << " " << x << "," << y;
                    }
            }
    }
}

// The byte reader refilled through another function: read_dpcm_levels then takes every code
// through the syntax readers, the rule its windowed reading must follow.
int RefillThroughSyntax(BitReader* r, int want) {
    return br_load_bytes(r, want);
}

// Bits a reader has taken of its buffer.
int64_t BitsTaken(const BitReader& r) {
    return int64_t{r.pos - r.start} * 8 - r.avail_bits;
}

// The windowed level readers this processor runs: the table one and, with LZCNT and BMI2, the
// form that counts the codes' lengths.
struct LevelReaderForm {
    const char* name;
    bool (*fn)(SyntaxReader*, int, uint8_t*);
};

std::vector<LevelReaderForm> level_reader_forms() {
    std::vector<LevelReaderForm> forms{{"table", read_dpcm_levels}};
#if defined(__x86_64__) || defined(__i386__)
    if (cpu_features().lzcnt && cpu_features().bmi2)
        forms.push_back({"lzcnt", read_dpcm_levels_lzcnt});
#endif
    return forms;
}

// A decoder's table holds the LZCNT level reader only with the vector set, on a processor that
// has LZCNT and BMI2; the plain table holds the plain reader.
TEST(DecoderTest, LevelReaderFollowsTheKernelCapAndTheProcessor) {
    TovricDecTable plain{}, vec{};
    ASSERT_EQ(
        dec_install_kernels_for(&plain, 1, 1, nullptr, cpu_features(), TovricKernelCap::kPlainOnly),
        TOVRIC_OK);
    ASSERT_EQ(dec_install_kernels_for(&vec, 1, 1, nullptr, cpu_features(), TovricKernelCap::kAll),
              TOVRIC_OK);
    EXPECT_EQ(plain.read_dpcm_levels, &read_dpcm_levels);
#if defined(__x86_64__) || defined(__i386__)
    const bool lzcnt = cpu_features().lzcnt && cpu_features().bmi2;
    EXPECT_EQ(vec.read_dpcm_levels, lzcnt ? &read_dpcm_levels_lzcnt : &read_dpcm_levels);
    TovricCpuFeatures without = cpu_features();
    without.bmi2 = false;
    ASSERT_EQ(dec_install_kernels_for(&vec, 1, 1, nullptr, without, TovricKernelCap::kAll),
              TOVRIC_OK);
    EXPECT_EQ(vec.read_dpcm_levels, &read_dpcm_levels);
#endif
}

TEST(DecoderTest, DpcmLevelWindowReadsAsTheSyntaxReaders) {
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 600; ++trial) {
        // Level lists of every code length (escapes, long runs, lists that end within a run),
        // then, for a third of the streams, bits that no list makes (long zero prefixes,
        // repeats past the list's end); cut anywhere, so that codes reach the buffer's end.
        Bits w;
        const int lists = 1 + static_cast<int>(rng() % 4);
        std::vector<int> sizes;
        for (int l = 0; l < lists; ++l) {
            const int n = (rng() % 2) ? 256 : 64;
            sizes.push_back(n);
            std::vector<int> values;
            while (static_cast<int>(values.size()) < n) {
                const uint32_t r = rng() % 24;
                int v;
                if (r < 8)
                    v = static_cast<int>(rng() % 12);
                else if (r < 11)
                    v = static_cast<int>(84 + rng() % 3);
                else if (r < 14)
                    v = static_cast<int>(rng() % 256);
                else
                    v = values.empty() ? 0 : values.back();
                const size_t run = r >= 20 ? 1 + rng() % 300 : 1;
                for (size_t k = 0; k < run && static_cast<int>(values.size()) < n; ++k)
                    values.push_back(v);
            }
            w.levels(values);
        }
        if (trial % 3 == 0) {
            for (int k = 0; k < 40; ++k) {
                const uint32_t r = rng() % 4;
                if (r == 0)
                    w.zeros(static_cast<int>(18 + rng() % 12));
                else if (r == 1)
                    w.ue(300 + rng() % 5000);
                else
                    w.u(rng(), 32);
            }
            sizes.push_back(256);
            sizes.push_back(64);
        }
        std::vector<uint8_t> bytes = w.finish();
        if (trial % 2) bytes.resize(bytes.size() - std::min<size_t>(bytes.size(), rng() % 24));
        const int32_t size = static_cast<int32_t>(bytes.size());
        for (const LevelReaderForm& form : level_reader_forms()) {
            BitReader windowed, plain;
            br_init(&windowed, bytes.data(), size, nullptr);
            br_init(&plain, bytes.data(), size, RefillThroughSyntax);
            SyntaxReader rw, rp;
            syntax_init(&rw, &windowed);
            syntax_init(&rp, &plain);
            for (size_t l = 0; l < sizes.size(); ++l) {
                // Room past the list, as the reader may fill it; beyond that nothing is written.
                const int n = sizes[l];
                uint8_t got[256 + kDpcmLevelRoom + 16], want[256 + kDpcmLevelRoom + 16];
                std::memset(got, 0xA5, sizeof got);
                std::memset(want, 0xA5, sizeof want);
                const bool a = form.fn(&rw, n, got);
                const bool b = read_dpcm_levels(&rp, n, want);
                const auto where = [&] {
                    return std::string(form.name) + " trial " + std::to_string(trial) + " list " +
                           std::to_string(l);
                };
                ASSERT_EQ(a, b) << where();
                for (size_t x = size_t(n) + kDpcmLevelRoom; x < sizeof got; ++x)
                    ASSERT_EQ(got[x], 0xA5) << where() << " byte " << x;
                if (!a) break;
                ASSERT_EQ(0, std::memcmp(got, want, size_t(n))) << where();
                ASSERT_EQ(BitsTaken(windowed), BitsTaken(plain)) << where();
                // What follows the list reads the same from both.
                ASSERT_EQ(read_u(&rw, 5), read_u(&rp, 5)) << where();
                ASSERT_EQ(rw.bad, rp.bad) << where();
                if (rw.bad) break;
            }
        }
    }
}

// Lists that begin at every bit of a byte and end at every distance from the buffer's end: the
// window's first load, its top-ups as the end nears and the hand-over to the syntax readers all
// meet a code at each of their edges (a code across the last whole load, a repeat count after
// the last level a load reaches, a list that begins too near the end for any load).
TEST(DecoderTest, DpcmLevelWindowMeetsTheBufferEndAtEveryBit) {
    std::mt19937 rng(7);
    // Values as noisy ink edges give them (differences of every length, escapes, pairs that
    // start repeat counts), then short codes with runs, then a list of three codes.
    std::vector<int> noisy, small(64, 9), tail(64, 0);
    while (noisy.size() < 256) {
        const uint32_t r = rng() % 16;
        int v = noisy.empty() ? 0 : noisy.back();
        if (r < 9)
            v = static_cast<int>(rng() % 72);
        else if (r < 11)
            v = 84 + static_cast<int>(rng() % 3);
        else if (r < 12)
            v = static_cast<int>(87 + rng() % 169);
        const size_t run = r == 15 ? 1 + rng() % 20 : 1;
        for (size_t k = 0; k < run && noisy.size() < 256; ++k) noisy.push_back(v);
    }
    for (size_t v = 0; v < 40; ++v) small[v] = static_cast<int>(v % 5);
    tail[0] = 3;
    const std::vector<int>* lists[] = {&noisy, &small, &tail};
    for (int lead = 0; lead < 16; ++lead) {
        Bits w;
        w.u(0x5A5A, lead);
        for (const std::vector<int>* l : lists) w.levels(*l);
        const std::vector<uint8_t> whole = w.finish();
        for (size_t cut = 0; cut <= 12; ++cut) {
            const int32_t size = static_cast<int32_t>(whole.size() - cut);
            for (const LevelReaderForm& form : level_reader_forms()) {
                BitReader windowed, plain;
                br_init(&windowed, whole.data(), size, nullptr);
                br_init(&plain, whole.data(), size, RefillThroughSyntax);
                SyntaxReader rw, rp;
                syntax_init(&rw, &windowed);
                syntax_init(&rp, &plain);
                ASSERT_EQ(read_u(&rw, lead), read_u(&rp, lead));
                for (const std::vector<int>* l : lists) {
                    const int n = static_cast<int>(l->size());
                    const auto where = [&] {
                        return std::string(form.name) + " lead " + std::to_string(lead) + " cut " +
                               std::to_string(cut) + " n " + std::to_string(n);
                    };
                    uint8_t got[256 + kDpcmLevelRoom], want[256 + kDpcmLevelRoom];
                    const bool a = form.fn(&rw, n, got);
                    const bool b = read_dpcm_levels(&rp, n, want);
                    ASSERT_EQ(a, b) << where();
                    // Uncut, every list reads whole; cut, the last one is refused.
                    if (cut == 0) {
                        ASSERT_TRUE(a) << where();
                    }
                    if (l == &tail) {
                        ASSERT_EQ(a, cut == 0) << where();
                    }
                    if (!a) break;
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ(got[i], (*l)[size_t(i)]) << where() << " value " << i;
                    ASSERT_EQ(BitsTaken(windowed), BitsTaken(plain)) << where();
                }
            }
        }
    }
}

// Lists of every length a caller may ask for (none, one value, lengths that are no multiple of
// the 8- and 16-byte stores, longer than a block), of values with runs that end short of, at and
// past a store's width and at the list's end, some followed by what no list holds (a repeat
// count past the end, a long zero prefix, an escape cut short); each read by every windowed form
// from a buffer of exactly its bytes, against the syntax readers: the same result, values and
// bits taken, and nothing written past the room.
TEST(DecoderTest, DpcmLevelFormsAgreeOnEveryListLength) {
    std::mt19937 rng(195);
    const int lengths[] = {0, 1, 2, 3, 5, 7, 9, 15, 16, 17, 31, 33, 63, 64, 65, 100, 255, 256, 300};
    for (int trial = 0; trial < 400; ++trial) {
        const int n = lengths[static_cast<size_t>(trial) % std::size(lengths)];
        std::vector<int> values;
        const int spread = 1 << (1 + rng() % 8);
        while (static_cast<int>(values.size()) < n) {
            const uint32_t r = rng() % 10;
            int v = static_cast<int>(rng() % static_cast<uint32_t>(spread));
            if (r == 0) v = static_cast<int>(84 + rng() % 3);
            if (r == 1) v = static_cast<int>(rng() % 256);
            if (r >= 7 && !values.empty()) v = values.back();
            static constexpr size_t kRuns[] = {1, 2, 8, 15, 16, 17, 24, 33, 200};
            const size_t run = r >= 8 ? kRuns[rng() % std::size(kRuns)] : 1;
            for (size_t k = 0; k < run && static_cast<int>(values.size()) < n; ++k)
                values.push_back(v);
        }
        Bits w;
        const int lead = static_cast<int>(rng() % 8);
        w.u(rng(), lead);
        w.levels(values);
        const uint32_t tail = rng() % 5;
        if (tail == 1) w.ue(static_cast<uint32_t>(n + 1 + rng() % 600));
        if (tail == 2) w.zeros(static_cast<int>(9 + rng() % 30));
        if (tail == 3) w.zeros(21).u(3, 2).u(rng(), static_cast<int>(rng() % 8));
        // Bits after the list, so that even a short list is read through the window.
        for (int k = 0; k < 4; ++k) w.u(rng(), 32);
        std::vector<uint8_t> bytes = w.finish();
        const bool cut = trial % 3 == 1;
        if (cut) bytes.resize(bytes.size() - std::min<size_t>(bytes.size(), rng() % 12));
        for (const LevelReaderForm& form : level_reader_forms()) {
            // A buffer of exactly the stream's bytes: a read past its end is the sanitizer's.
            std::vector<uint8_t> exact(bytes);
            const int32_t size = static_cast<int32_t>(exact.size());
            BitReader windowed, plain;
            br_init(&windowed, exact.data(), size, nullptr);
            br_init(&plain, exact.data(), size, RefillThroughSyntax);
            SyntaxReader rw, rp;
            syntax_init(&rw, &windowed);
            syntax_init(&rp, &plain);
            ASSERT_EQ(read_u(&rw, lead), read_u(&rp, lead));
            const auto where = [&] {
                return std::string(form.name) + " trial " + std::to_string(trial) + " n " +
                       std::to_string(n) + " tail " + std::to_string(tail);
            };
            // Two lists back to back: the second starts where the first's reading ended.
            for (int list = 0; list < 2; ++list) {
                std::vector<uint8_t> got(size_t(n) + kDpcmLevelRoom + 32, 0xA5),
                    want(got.size(), 0xA5);
                const bool a = form.fn(&rw, n, got.data());
                const bool b = read_dpcm_levels_rest(&rp, n, want.data(), DpcmLevelState{});
                ASSERT_EQ(a, b) << where() << " list " << list;
                for (size_t x = size_t(n) + kDpcmLevelRoom; x < got.size(); ++x)
                    ASSERT_EQ(got[x], 0xA5) << where() << " byte " << x;
                if (!a) break;
                ASSERT_EQ(0, std::memcmp(got.data(), want.data(), size_t(n))) << where();
                ASSERT_EQ(BitsTaken(windowed), BitsTaken(plain)) << where();
                // Uncut, the first list is the one written.
                if (list == 0 && !cut) {
                    for (int k = 0; k < n; ++k)
                        ASSERT_EQ(got[size_t(k)], values[size_t(k)]) << where() << " value " << k;
                }
            }
        }
    }
}

TEST(DecoderTest, DpcmStepsWrapTheShorterWay) {
    struct Case {
        int level_mode;
        int above;
        int level;  // zz(level) is the signed difference
        int expected;
    };
    const Case cases[] = {
        {2, 250, 4, 0},   // step 4: 250 + 8 = 258 > 257, minus 260, clipped
        {1, 3, 5, 255},   // step 2: 3 - 6 = -3 < -1, plus 258
        {0, 250, 12, 0},  // step 1: 250 + 6 wraps to 0
        {2, 100, 3, 92},  // step 4: 100 - 8
    };
    for (const Case& c : cases) {
        const Mb top = constant_mb(c.above, 0, 0);
        SliceFields s;
        s.level_mode = c.level_mode;
        std::vector<int> plane0(256, 0);
        plane0[0] = c.level;
        const Bytes stream = concat({header_unit(fields(16, 32)), slice_unit(s, [&](Bits& w) {
                                         put_pcm(w, top);
                                         w.mb_type(2).bit(0);
                                         w.levels(plane0);
                                         w.levels(std::vector<int>(256, 0));
                                         w.levels(std::vector<int>(256, 0));
                                     })});
        Dec d;
        ASSERT_EQ(d.decode(stream), 0) << c.level_mode;
        const DecodedPicture pic = d.pull();
        EXPECT_EQ(pic.at(0, 0, 16), c.expected) << "level_mode " << c.level_mode;
        EXPECT_EQ(pic.at(0, 0, 31), c.expected);  // zero levels carry it down
        EXPECT_EQ(pic.at(0, 1, 16), c.above);
    }
}

TEST(DecoderTest, PaletteMacroblocks) {
    const Bytes stream =
        concat({header_unit(fields(48, 16)), slice_unit(SliceFields{}, [&](Bits& w) {
                    // One colour, new palette.
                    w.mb_type(4).bit(1).bit(1).u(0, 4).u(11, 8).u(22, 8).u(33, 8);
                    // Two colours: index bits 1, count - 1 = 1; runs of 128.
                    w.mb_type(4).bit(1).bit(1).u(1, 4).u(1, 1);
                    w.u(1, 8).u(2, 8).u(3, 8).u(4, 8).u(5, 8).u(6, 8);
                    w.u(1, 1).ue(127).u(0, 1).ue(127);
                    // The kept palette again, one index a sample alternating.
                    w.mb_type(4).bit(0);
                    for (int i = 0; i < 256; ++i) w.u(i & 1, 1).ue(0);
                })});
    Dec d;
    ASSERT_EQ(d.decode(stream), 0);
    const DecodedPicture pic = d.pull();
    EXPECT_EQ(pic.at(0, 5, 5), 11);
    EXPECT_EQ(pic.at(1, 5, 5), 22);
    EXPECT_EQ(pic.at(2, 5, 5), 33);
    EXPECT_EQ(pic.at(0, 16, 0), 4);  // first half: entry 1
    EXPECT_EQ(pic.at(2, 31, 7), 6);
    EXPECT_EQ(pic.at(0, 16, 8), 1);  // second half: entry 0
    EXPECT_EQ(pic.at(1, 32, 0), 2);  // entry 0 at even positions
    EXPECT_EQ(pic.at(1, 33, 0), 5);  // entry 1 at odd positions
}

// ---- coded macroblocks -----------------------------------------------------------------------

TEST(DecoderTest, IntraDcWithDcCoefficient) {
    // First macroblock: no neighbours, DC prediction 128; one 16x16 DC level 100 at QP 0 gives
    // ((40 * 100) + 4) >> 3 = 500, then ((500 * 64 + 64) >> 7) * 64 + 2048 >> 12 = 4.
    const Bytes stream =
        concat({header_unit(fields(16, 16)), slice_unit(SliceFields{}, [&](Bits& w) {
                    w.mb_type(3).bit(0);  // qp_clamp 0
                    w.bit(0);             // one 16x16 unit
                    w.luma_mode(2, 2, 2);
                    w.chroma_mode(4);
                    w.cbp3(4);  // luma block only
                    // One coefficient of level 100 at run 0: the lossy escape
                    // m = ((100 + 1) << 8) | 0.
                    w.ue(0);
                    w.pair_code((101u << 8), 0);
                })});
    Dec d;
    ASSERT_EQ(d.decode(stream), 0);
    const DecodedPicture pic = d.pull();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(pic.at(0, x, y), 132);
            ASSERT_EQ(pic.at(1, x, y), 128);
        }
}

TEST(DecoderTest, IntraHorizontalPredictionAtEveryBlockSize) {
    // The left macroblock's rows are 10 * y; horizontal prediction (mode 1) carries them across
    // whatever the block structure; the halved colour planes follow the luma mode.
    Mb left = constant_mb(0, 77, 150);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) left.p[0][16 * y + x] = static_cast<uint8_t>(10 * y);
    for (int structure = 0; structure < 3; ++structure) {
        const Bytes stream =
            concat({header_unit(fields(32, 16)), slice_unit(SliceFields{}, [&](Bits& w) {
                        put_pcm(w, left);
                        w.mb_type(3).bit(0);
                        if (structure == 0) {
                            w.bit(0).luma_mode(1, 2, 2).chroma_mode(4).cbp3(0);
                            return;
                        }
                        w.bit(1);
                        // Modes left of each unit: 2 at the macroblock's left
                        // edge (a PCM neighbour), 1 inside.
                        for (int q = 0; q < 4; ++q) {
                            const int ql = (q & 1) ? 1 : 2;
                            const int qa = (q >> 1) ? 1 : 2;
                            if (structure == 1) {
                                w.bit(0).luma_mode(1, ql, qa).chroma_mode(4).cbp3(0);
                            } else {
                                w.bit(1);
                                for (int b = 0; b < 4; ++b) {
                                    const int l = (b & 1) ? 1 : ql;
                                    const int a = (b >> 1) ? 1 : qa;
                                    w.luma_mode(1, l, a);
                                }
                                w.chroma_mode(4).ue(26);  // pattern 0 at QP 0
                            }
                        }
                    })});
        Dec d;
        ASSERT_EQ(d.decode(stream), 0) << structure;
        const DecodedPicture pic = d.pull();
        for (int y = 0; y < 16; ++y)
            for (int x = 16; x < 32; ++x) {
                ASSERT_EQ(pic.at(0, x, y), 10 * y) << structure << " " << x << "," << y;
                ASSERT_EQ(pic.at(1, x, y), 77);
                ASSERT_EQ(pic.at(2, x, y), 150);
            }
    }
}

TEST(DecoderTest, RgbIntraPlanesLossyAndThroughTheColourTransform) {
    // Packed RGB: the planes are coded alone; at QP 0 through the lossless colour transform.
    const Mb left = pattern_mb(9);
    for (int qp : {0, 24}) {
        HeaderFields f = fields(32, 16);
        f.colour_space_index = 3;  // 401
        f.planar = 0;
        SliceFields s;
        s.qp = s.qp2 = qp;
        const Bytes stream = concat({header_unit(f), slice_unit(s, [&](Bits& w) {
                                         put_pcm(w, left);
                                         w.mb_type(3).bit(0);
                                         for (int p = 0; p < 3; ++p)
                                             w.bit(0).luma_mode(1, 2, 2).cbp3(0);
                                     })});
        Dec d;
        ASSERT_EQ(d.decode(stream), 0) << qp;
        const DecodedPicture pic = d.pull();
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 16; ++y)
                for (int x = 16; x < 32; ++x)
                    ASSERT_EQ(pic.at(p, x, y), left.p[p][16 * y + 15]) << qp << " plane " << p;
    }
}

TEST(DecoderTest, RgbIntraResidualIsCodedInTheTransformedPlanes) {
    // Packed RGB at a lossy quantiser: the second coded plane is Cg' of the colour transform, not
    // blue. DC prediction from grey edges (Y 128, Cg' 256, Co' 256) plus a DC residual d on Cg'
    // gives g = b + d and b = r = 128 - (d >> 1) everywhere. The planes are coded alone even
    // when the header's planar bit is set.
    for (int planar : {0, 1}) {
        HeaderFields f = fields(16, 16);
        f.colour_space_index = 3;  // 401
        f.planar = planar;
        SliceFields s;
        s.qp = s.qp2 = 24;
        const Bytes stream =
            concat({header_unit(f), slice_unit(s, [&](Bits& w) {
                        w.mb_type(3).bit(0);
                        w.bit(0).luma_mode(2, 2, 2).cbp3(0);
                        // One 16x16 DC level of 20: the lossy escape (21 << 8) | run 0.
                        w.bit(0).luma_mode(2, 2, 2).cbp3(4).ue(0).pair_code(21u << 8, 0);
                        w.bit(0).luma_mode(2, 2, 2).cbp3(0);
                    })});
        Dec d;
        ASSERT_EQ(d.decode(stream), TOVRIC_OK) << planar;
        const DecodedPicture pic = d.pull();
        const int delta = pic.at(0, 0, 0) - pic.at(1, 0, 0);
        EXPECT_GT(delta, 0) << planar;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                ASSERT_EQ(pic.at(0, x, y) - pic.at(1, x, y), delta)
                    << planar << " " << x << "," << y;
                ASSERT_EQ(pic.at(1, x, y), 128 - (delta >> 1)) << planar << " " << x << "," << y;
                ASSERT_EQ(pic.at(2, x, y), pic.at(1, x, y)) << planar << " " << x << "," << y;
            }
    }
}

TEST(DecoderTest, LosslessIntraResidualIsAddedWithoutTransform) {
    // Planes coded alone at QP 0, DC prediction 128, a 4x4 block with one residual value of 5 at
    // scan position 1 of its scan (mode 2: kind 0, the zig-zag: sample index 4, row 1).
    HeaderFields f = fields(16, 16);
    f.planar = 0;
    const Bytes stream = concat({header_unit(f), slice_unit(SliceFields{}, [&](Bits& w) {
                                     w.mb_type(3).bit(0);
                                     // Plane 0: quadrants, the first split into 4x4 blocks.
                                     w.bit(1);
                                     w.bit(1);
                                     for (int b = 0; b < 4; ++b) w.luma_mode(2, 2, 2);
                                     w.ue(31);  // CBP6 class 0 entry 31 = 32: block 0 only
                                     // Block 0: count 1; level 5 run 1 = sized escape
                                     // v = (5 - 1) << 4 | 1, m = v + 127.
                                     w.ue(0).pair_code(127 + ((4 << 4) | 1), 0);
                                     for (int q = 1; q < 4; ++q)
                                         w.bit(0).luma_mode(2, 2, 2).cbp3(0);
                                     for (int p = 1; p < 3; ++p)
                                         w.bit(0).luma_mode(2, 2, 2).cbp3(0);
                                 })});
    Dec d;
    ASSERT_EQ(d.decode(stream), TOVRIC_OK);
    const DecodedPicture pic = d.pull();
    EXPECT_EQ(pic.at(0, 0, 0), 128);
    EXPECT_EQ(pic.at(0, 0, 1), 133);
    EXPECT_EQ(pic.at(0, 1, 1), 128);
    EXPECT_EQ(pic.at(1, 7, 7), 128);
}

// ---- alpha pass ------------------------------------------------------------------------------

TEST(DecoderTest, AlphaPass) {
    HeaderFields f = fields(32, 16);
    f.colour_space_index = 1;  // 43
    const Mb a = pattern_mb(4);
    Bytes alpha(256);
    for (int i = 0; i < 256; ++i) alpha[i] = static_cast<uint8_t>(255 - i);
    const Bytes stream = concat({header_unit(f), slice_unit(SliceFields{}, [&](Bits& w) {
                                     put_pcm(w, a);
                                     w.mb_type(0);
                                     w.align();
                                     w.mb_type(5).align().bytes(alpha);
                                     w.mb_type(0);
                                 })});
    Dec d;
    ASSERT_EQ(d.decode(stream), 0);
    const DecodedPicture pic = d.pull();
    expect_mb(pic, 1, 0, a);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(pic.at(3, i & 15, i >> 4), alpha[i]);
        ASSERT_EQ(pic.at(3, 16 + (i & 15), i >> 4), alpha[i]);
    }
    // Pulled premultiplied: the plain pull's pixels with PremultiplyArgb's rule, in 500 and 501;
    // alpha in the first byte is refused.
    for (int format : {TOVRIC_CS_BGRA, TOVRIC_CS_RGBA}) {
        Bytes want(32 * 4 * 16), got(want.size(), 0xEE);
        TovricImageDesc plain{};
        plain.format = format;
        plain.origin[0] = want.data();
        plain.row_bytes[0] = 32 * 4;
        ASSERT_EQ(tovric_dec_pull(d.get(), &plain), 0);
        PremultiplyArgb(want.data(), want.size());
        TovricImageDesc multiplied = plain;
        multiplied.origin[0] = got.data();
        ASSERT_EQ(tovric_dec_pull_premultiplied(d.get(), &multiplied), 0) << format;
        EXPECT_EQ(got, want) << format;
    }
    for (int format : {TOVRIC_CS_ARGB, TOVRIC_CS_ABGR, TOVRIC_CS_RGB}) {
        Bytes out(32 * 4 * 16, 0xEE);
        TovricImageDesc dst{};
        dst.format = format;
        dst.origin[0] = out.data();
        dst.row_bytes[0] = 32 * 4;
        EXPECT_EQ(tovric_dec_pull_premultiplied(d.get(), &dst), TOVRIC_E_BAD_LAYOUT) << format;
        EXPECT_EQ(out, Bytes(out.size(), 0xEE)) << format;
    }
    // Level-DPCM and palette do not exist in the alpha pass.
    const Bytes bad = concat({header_unit(f), slice_unit(SliceFields{}, [&](Bits& w) {
                                  put_pcm(w, a);
                                  w.mb_type(0).align();
                                  w.mb_type(2);
                              })});
    Dec d2;
    EXPECT_EQ(d2.decode(bad), TOVRIC_E_MALFORMED);
}

// ---- predicted pictures ----------------------------------------------------------------------

HeaderFields predicted_fields(int w, int h, int slice_rows = 8) {
    HeaderFields f = fields(w, h, slice_rows);
    f.intra_only = 0;
    f.ref_count = 5;
    return f;
}

SliceFields predicted_slice(int index = 0) {
    SliceFields s;
    s.slice_type = 1;
    s.slice_index = index;
    s.qp = s.qp2 = 24;
    return s;
}

TEST(DecoderTest, PredictedPicturesFollowTheHistory) {
    const Mb a = pattern_mb(5), b = pattern_mb(6);
    Dec d;
    ASSERT_EQ(d.decode(concat({header_unit(predicted_fields(16, 16)),
                               slice_unit(SliceFields{}, [&](Bits& w) { put_pcm(w, a); })})),
              0);  // the result of the last unit
    expect_mb(d.pull(), 0, 0, a);
    TovricDecodeStat stat{};
    ASSERT_EQ(d.decode(slice_unit(predicted_slice(), [&](Bits& w) { put_pcm(w, b); }), &stat), 0);
    EXPECT_EQ(stat.picture_number, 1);
    EXPECT_EQ(stat.picture_kind, 2);
    expect_mb(d.pull(), 0, 0, b);
    // History entry 1: the content before the newest one.
    ASSERT_EQ(d.decode(slice_unit(predicted_slice(), [&](Bits& w) { w.mb_type(1).bit(1).ue(0); })),
              0);
    expect_mb(d.pull(), 0, 0, a);
    // Type 0: the newest content, which is what the last picture showed.
    ASSERT_EQ(d.decode(slice_unit(predicted_slice(), [&](Bits& w) { w.mb_type(0); })), 0);
    expect_mb(d.pull(), 0, 0, a);
    // Entry 5 does not exist with five references.
    EXPECT_EQ(d.decode(slice_unit(predicted_slice(), [&](Bits& w) { w.mb_type(1).bit(1).ue(4); })),
              TOVRIC_E_MALFORMED);
}

TEST(DecoderTest, SkipSlicesAndPredictedCopies) {
    const Mb a = pattern_mb(7), b = pattern_mb(8), c = pattern_mb(9);
    HeaderFields f = predicted_fields(32, 32, 1);
    Dec d;
    ASSERT_GE(d.decode(concat({header_unit(f),
                               slice_unit(SliceFields{},
                                          [&](Bits& w) {
                                              put_pcm(w, a);
                                              put_pcm(w, b);
                                          }),
                               [&] {
                                   SliceFields s;
                                   s.slice_index = 1;
                                   return slice_unit(s, [&](Bits& w) {
                                       put_pcm(w, c);
                                       put_pcm(w, a);
                                   });
                               }()})),
              0);
    // Row 0 skipped; row 1: a predicted copy at the predicted vector (0, 0), then an inter
    // macroblock whose vector (-16, 0) takes the previous picture's macroblock (0, 1).
    SliceFields s0 = predicted_slice(0);
    s0.skip = 1;
    const Bytes picture1 =
        concat({slice_unit(s0, nullptr), slice_unit(predicted_slice(1), [&](Bits& w) {
                    w.mb_type(3).u(0, 2);
                    w.mb_type(3).u(2, 2).bit(0).se(-16).se(0);
                    w.bit(0).cbp3(0);  // split8 0, no residual
                })});
    EXPECT_EQ(slice_unit(s0, nullptr).size(), 14u);
    ASSERT_EQ(d.decode(picture1), 0);
    const DecodedPicture pic = d.pull();
    expect_mb(pic, 0, 0, a);
    expect_mb(pic, 1, 0, b);
    expect_mb(pic, 0, 1, c);
    expect_mb(pic, 1, 1, c);
}

TEST(DecoderTest, PlaneResidualChangesOnePlane) {
    // SUB_PLANE on plane 1 at quantiser 30 - 0: one 16x16 DC level of 8 (large code m = 54)
    // adds ((((40 * 8) << 5) + 4) >> 3 = 1280, (64 * 1280 + 64) >> 7 = 640, (640 * 64 + 2048)
    // >> 12 = 10 to every sample of plane 1; the other planes stay.
    const Mb a = constant_mb(50, 60, 70);
    Dec d;
    ASSERT_GE(d.decode(concat({header_unit(predicted_fields(16, 16)),
                               slice_unit(SliceFields{}, [&](Bits& w) { put_pcm(w, a); })})),
              0);
    SliceFields s = predicted_slice();
    s.qp = s.qp2 = 30;
    s.qp_step = 0;
    ASSERT_EQ(d.decode(slice_unit(s,
                                  [&](Bits& w) {
                                      w.mb_type(3).u(3, 2).u(1, 2);
                                      w.bit(0).cbp3(4);
                                      w.large_count(1).large_code(54, 0);
                                  })),
              0);
    expect_mb(d.pull(), 0, 0, constant_mb(50, 70, 70));
}

TEST(DecoderTest, InterChromaDcAndFarVectors) {
    // A class-1 block of a halved colour plane adds one value to all 256 samples of the plane;
    // a vector far outside the picture reads no further than 16 samples past its edge.
    const Mb a = constant_mb(50, 60, 70);
    Dec d;
    ASSERT_GE(d.decode(concat({header_unit(predicted_fields(32, 16)), slice_unit(SliceFields{},
                                                                                 [&](Bits& w) {
                                                                                     put_pcm(w, a);
                                                                                     put_pcm(w, a);
                                                                                 })})),
              0);
    SliceFields s = predicted_slice();
    s.qp = s.qp2 = 30;
    ASSERT_EQ(d.decode(slice_unit(s,
                                  [&](Bits& w) {
                                      w.mb_type(3).u(2, 2).bit(0).se(0).se(0);
                                      w.bit(0).cbp3(2);                   // plane 1 only
                                      w.large_count(1).large_code(9, 0);  // level 4 at the DC
                                      w.mb_type(3).u(2, 2).bit(0).se(-5000).se(-5000);
                                      w.bit(0).cbp3(0);
                                  })),
              0);
    int16_t c[64] = {4};
    const int cqp = chroma_qp(30);
    dequant_8x8(c, cqp / 6, dequant_scale_8x8[cqp % 6], 1);
    inverse_transform_8x8(c, 1);
    ASSERT_NE(c[0], 0);
    const DecodedPicture pic = d.pull();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(pic.at(0, x, y), 50);
            ASSERT_EQ(pic.at(1, x, y), 60 + c[0]);
            ASSERT_EQ(pic.at(2, x, y), 70);
            // The second macroblock's source is the grey margin above and left of the picture.
            ASSERT_EQ(pic.at(0, 16 + x, y), 128);
        }
}

TEST(DecoderTest, OnePixelPicture) {
    HeaderFields f = fields(1, 1, 1);
    const Mb a = pattern_mb(21);
    Dec d;
    TovricDecodeStat stat{};
    ASSERT_EQ(d.decode(concat({header_unit(f),
                               slice_unit(SliceFields{}, [&](Bits& w) { put_pcm(w, a); })}),
                       &stat),
              0);
    EXPECT_EQ(stat.picture_number, 0);
    const DecodedPicture pic = d.pull();
    ASSERT_EQ(pic.w, 1);
    EXPECT_EQ(pic.at(0, 0, 0), a.p[0][0]);
    EXPECT_EQ(pic.at(2, 0, 0), a.p[2][0]);
}

// ---- workers, cancel, split pictures -----------------------------------------------------------

// A picture of 4 x 8 macroblocks, one slice a row, mixing every intra type; then a predicted
// picture mixing skips, history copies, predicted copies and residuals.
Bytes mixed_stream() {
    HeaderFields f = predicted_fields(64, 128, 1);
    Bytes out = header_unit(f);
    for (int row = 0; row < 8; ++row) {
        SliceFields s;
        s.slice_index = row;
        s.level_mode = 2;
        s.qp = s.qp2 = 20;
        out = concat(
            {out, slice_unit(s, [&](Bits& w) {
                 put_pcm(w, pattern_mb(row));
                 w.mb_type(0);
                 w.mb_type(4).bit(1).bit(1).u(1, 4).u(1, 1).u(row, 8).u(2, 8).u(3, 8);
                 w.u(9, 8).u(8, 8).u(7, 8).u(0, 1).ue(100).u(1, 1).ue(154);
                 if (row & 1) {
                     w.mb_type(2).bit(1);
                     std::vector<int> lv(256);
                     for (int i = 0; i < 256; ++i) lv[i] = (i * 7 + row) % 9;
                     w.levels(lv).levels(std::vector<int>(64, 3)).levels(std::vector<int>(64, 0));
                 } else {
                     w.mb_type(3).bit(0).bit(0).luma_mode(2, 2, 2).chroma_mode(4).cbp3(4);
                     w.ue(0).pair_code(5, 1);
                 }
             })});
    }
    for (int row = 0; row < 8; ++row) {
        SliceFields s = predicted_slice(row);
        s.skip = row % 3 == 0;
        out = concat({out, slice_unit(s, [&](Bits& w) {
                          w.mb_type(0);
                          w.mb_type(3).u(0, 2);
                          w.mb_type(3).u(2, 2).bit(0).se(3).se(-2).bit(0).cbp3(4);
                          w.large_count(2).large_code(3, 0).large_code(0, 1);
                          w.mb_type(1).bit(0).bit(1).bit(1);  // from_current, (16, 0)
                      })});
    }
    return out;
}

// An intra picture of 320 x 256 in 8 slices of PCM macroblocks and copies of their left
// neighbours: over 200 KiB of slice data, enough for a multi-worker decoder to hand slices to
// every one of 4 workers.
Bytes bulky_stream() {
    Bytes out = header_unit(fields(320, 256, 2));
    for (int slice = 0; slice < 8; ++slice) {
        SliceFields s;
        s.slice_index = slice;
        out = concat({out, slice_unit(s, [&](Bits& w) {
                          for (int mb = 0; mb < 40; ++mb) {
                              if (mb % 20 != 0 && mb % 5 == 0)
                                  w.mb_type(0);
                              else
                                  put_pcm(w, pattern_mb(slice * 40 + mb));
                          }
                      })});
    }
    return out;
}

TEST(DecoderTest, WorkersGiveTheSingleWorkerPicture) {
    for (const Bytes& stream : {mixed_stream(), bulky_stream()}) {
        Dec one;
        TovricDecodeStat stat{};
        ASSERT_EQ(one.decode(stream, &stat), 0);
        const int pictures = stat.picture_number;
        EXPECT_EQ(stat.consumed, static_cast<int32_t>(stream.size()));
        const DecodedPicture expected = one.pull();
        for (int workers : {2, 4, 8}) {
            for (int round = 0; round < 3; ++round) {
                Dec many(workers);
                ASSERT_EQ(many.decode(stream, &stat), 0) << workers;
                EXPECT_EQ(stat.picture_number, pictures);
                EXPECT_EQ(stat.consumed, static_cast<int32_t>(stream.size()));
                ASSERT_TRUE(many.pull() == expected) << workers << " workers";
            }
        }
    }
}

// Workers that never get to run (a loaded machine): the calling thread decodes every slice and
// takes their jobs back instead of waiting for them; the packed output is made the same way.
// Four workers that never get to run: each job handed over is counted and kept, and taken back;
// a wait fails (and is counted).
struct NeverRunOps {
    static inline int handed = 0, waited = 0;
    static TovricThreadOps ops() {
        TovricThreadOps o{};
        o.create = [](TovricThreadOps*, int index) -> void* {
            return reinterpret_cast<void*>(static_cast<intptr_t>(index));
        };
        o.run = [](void*, TovricJobFn, void*) {
            ++handed;
            return 0;
        };
        o.wait = [](void*, int*) {
            ++waited;
            return -1;
        };
        o.destroy = [](void*) {};
        o.revoke = [](void*) { return 1; };
        o.worker_count = 4;
        return o;
    }
};

TEST(DecoderTest, WorkersThatNeverBeginAreTakenBack) {
    int& handed = NeverRunOps::handed;
    int& waited = NeverRunOps::waited;
    TovricThreadOps ops = NeverRunOps::ops();
    // The bulky picture's slices are handed to the workers; the mixed picture's few bytes of
    // slices are decoded by the calling thread alone.
    for (const bool bulky : {true, false}) {
        const Bytes stream = bulky ? bulky_stream() : mixed_stream();
        Dec one;
        TovricDecodeStat stat{};
        ASSERT_EQ(one.decode(stream, &stat), 0);
        const int pictures = stat.picture_number;
        const DecodedPicture expected = one.pull();
        handed = waited = 0;
        TovricDecParams params{1, &ops};
        int err = 0;
        TovricDecoder* dec = tovric_dec_create(&params, &err);
        ASSERT_NE(dec, nullptr) << err;
        Bytes b = stream;
        TovricBufferDesc in{b.data(), static_cast<int32_t>(b.size())};
        EXPECT_EQ(tovric_dec_decode(dec, &in, &stat), 0);
        EXPECT_EQ(stat.picture_number, pictures);
        const DecodedPicture pic = pull_planes(dec, expected.w, expected.h);
        tovric_dec_delete(dec);
        EXPECT_TRUE(pic == expected) << bulky;
        if (bulky)
            EXPECT_EQ(handed, 3);
        else
            EXPECT_EQ(handed, 0);
        EXPECT_EQ(waited, 0);
    }
}

// Workers whose hand-outs are all refused (a worker layer out of threads or memory): the
// calling thread decodes every slice, and the picture is whole.
TEST(DecoderTest, RefusedHandOutsLeaveEverySliceToTheCallingThread) {
    static int refused = 0;
    TovricThreadOps ops = NeverRunOps::ops();
    ops.run = [](void*, TovricJobFn, void*) {
        ++refused;
        return -1;
    };
    const Bytes stream = bulky_stream();
    Dec one;
    TovricDecodeStat stat{};
    ASSERT_EQ(one.decode(stream, &stat), 0);
    const int pictures = stat.picture_number;
    const DecodedPicture expected = one.pull();
    refused = 0;
    NeverRunOps::waited = 0;
    TovricDecParams params{1, &ops};
    int err = 0;
    TovricDecoder* dec = tovric_dec_create(&params, &err);
    ASSERT_NE(dec, nullptr) << err;
    Bytes b = stream;
    TovricBufferDesc in{b.data(), static_cast<int32_t>(b.size())};
    EXPECT_EQ(tovric_dec_decode(dec, &in, &stat), 0);
    EXPECT_EQ(stat.picture_number, pictures);
    EXPECT_TRUE(pull_planes(dec, expected.w, expected.h) == expected);
    tovric_dec_delete(dec);
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(NeverRunOps::waited, 0);
}

// A decoder whose workers did not begin before its calling thread had decoded every slice does
// not wake them for the next picture, and tries them again after that: every picture decodes
// the same either way.
TEST(DecoderTest, WorkersThatDidNotBeginAreNotWokenForTheNextPicture) {
    int& handed = NeverRunOps::handed;
    TovricThreadOps ops = NeverRunOps::ops();
    const Bytes stream = bulky_stream();
    Dec one;
    ASSERT_EQ(one.decode(stream), 0);
    const DecodedPicture expected = one.pull();
    handed = 0;
    TovricDecParams params{1, &ops};
    int err = 0;
    TovricDecoder* dec = tovric_dec_create(&params, &err);
    ASSERT_NE(dec, nullptr) << err;
    // Jobs handed over after each picture: the first hand-out skips one picture. (From then on
    // the times of hand-outs and of pictures decoded alone decide, which a test cannot fix.)
    const int handed_after[] = {3, 3, 6};
    for (int picture = 0; picture < 3; ++picture) {
        Bytes b = stream;
        TovricBufferDesc in{b.data(), static_cast<int32_t>(b.size())};
        TovricDecodeStat stat{};
        ASSERT_EQ(tovric_dec_decode(dec, &in, &stat), 0) << picture;
        EXPECT_TRUE(pull_planes(dec, expected.w, expected.h) == expected) << picture;
        EXPECT_EQ(handed, handed_after[picture]) << picture;
    }
    tovric_dec_delete(dec);
}

// One worker of the portable layer, whose set has two threads; the worker and the layer are given
// back at the end.
struct PortableWorker {
    TovricThreadOps ops{};
    void* worker = nullptr;
    PortableWorker() {
        tovric_thread_ops_init(&ops, 2);
        worker = ops.create(&ops, 1);
    }
    ~PortableWorker() {
        if (worker) ops.destroy(worker);
        tovric_thread_ops_clear(&ops);
    }
    PortableWorker(const PortableWorker&) = delete;
    PortableWorker& operator=(const PortableWorker&) = delete;
};

// The portable worker layer takes back a job only before the worker begins it: a begun job is
// waited for and gives its result; a job taken back never runs.
TEST(DecoderTest, PortableWorkersTakeBackOnlyJobsNotBegun) {
    PortableWorker w;
    TovricThreadOps& ops = w.ops;
    ASSERT_NE(ops.revoke, nullptr);
    void* const worker = w.worker;
    ASSERT_NE(worker, nullptr);
    struct Gate {
        std::atomic<bool> begun{false}, open{false};
        std::atomic<int> runs{0};
    } gate;
    const TovricJobFn held = [](void* arg) {
        auto* g = static_cast<Gate*>(arg);
        g->begun = true;
        while (!g->open) std::this_thread::yield();
        ++g->runs;
        return 7;
    };
    ASSERT_EQ(ops.run(worker, held, &gate), 0);
    while (!gate.begun) std::this_thread::yield();
    EXPECT_EQ(ops.revoke(worker), 0);
    gate.open = true;
    int result = 0;
    ASSERT_EQ(ops.wait(worker, &result), 0);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(ops.revoke(worker), 0);  // ended
    // Handed and at once taken back, or begun first: either way it runs exactly when not taken.
    const TovricJobFn count = [](void* arg) {
        ++static_cast<Gate*>(arg)->runs;
        return 0;
    };
    int taken = 0;
    for (int i = 0; i < 200; ++i) {
        const int before = gate.runs;
        ASSERT_EQ(ops.run(worker, count, &gate), 0);
        if (ops.revoke(worker) == 1) {
            ++taken;
            ASSERT_EQ(ops.run(worker, count, &gate), 0);  // the worker is idle again
        }
        ASSERT_EQ(ops.wait(worker, &result), 0);
        EXPECT_EQ(gate.runs, before + 1) << i;
    }
    RecordProperty("taken_back", taken);
}

// Every thread of the portable layer's shared set held in a job until opened, so that a job
// handed over meanwhile stays queued: what happens to it then tells who runs queued jobs.
class BusyWorkerThreads {
public:
    BusyWorkerThreads() {
        tovric_thread_ops_init(&ops_, 2);
        const size_t n = tovric_worker_thread_limit();
        for (size_t i = 0; i < n; ++i) {
            void* h = ops_.create(&ops_, 1);
            if (!h) continue;
            held_.push_back(h);
            ops_.run(h, hold, &gate_);
        }
        // Each held job has a thread of its own: the set grows to its limit for them.
        while (gate_.begun.load() < static_cast<int>(held_.size())) std::this_thread::yield();
    }
    ~BusyWorkerThreads() {
        open();
        for (void* h : held_) {
            int result = 0;
            ops_.wait(h, &result);
            ops_.destroy(h);
        }
        tovric_thread_ops_clear(&ops_);
    }
    BusyWorkerThreads(const BusyWorkerThreads&) = delete;
    BusyWorkerThreads& operator=(const BusyWorkerThreads&) = delete;

    void open() { gate_.open = true; }
    bool all_busy() const { return held_.size() == tovric_worker_thread_limit(); }
    // A held job's worker, to wait for.
    void* held() const { return held_.front(); }

private:
    struct Gate {
        std::atomic<int> begun{0};
        std::atomic<bool> open{false};
    };
    static int hold(void* arg) {
        auto* g = static_cast<Gate*>(arg);
        g->begun.fetch_add(1);
        while (!g->open) std::this_thread::yield();
        return 0;
    }
    TovricThreadOps ops_{};
    Gate gate_;
    std::vector<void*> held_;
};

// A job that records the thread it ran on.
struct RanOn {
    std::atomic<bool> ran{false};
    std::thread::id on;
    static int job(void* arg) {
        auto* r = static_cast<RanOn*>(arg);
        r->on = std::this_thread::get_id();
        r->ran = true;
        return 5;
    }
};

// Workers of every instance share one set of threads: a thread that waits for its own job runs
// another instance's job that no thread has begun, rather than leaving it queued.
TEST(DecoderTest, PortableWorkersWaitingRunAnotherInstancesQueuedJob) {
    RanOn other;
    PortableWorker w;
    TovricThreadOps& ops = w.ops;
    void* const worker = w.worker;
    ASSERT_NE(worker, nullptr);
    {
        BusyWorkerThreads busy;
        ASSERT_TRUE(busy.all_busy());
        ASSERT_EQ(ops.run(worker, RanOn::job, &other), 0);
        // The threads are opened once the queued job has run, which only this thread can do.
        std::thread opener([&] {
            while (!other.ran) std::this_thread::yield();
            busy.open();
        });
        TovricThreadOps held_ops{};
        tovric_thread_ops_init(&held_ops, 2);
        int result = -1;
        EXPECT_EQ(held_ops.wait(busy.held(), &result), 0);
        EXPECT_EQ(result, 0);
        opener.join();
        EXPECT_TRUE(other.ran);
        EXPECT_EQ(other.on, std::this_thread::get_id());
    }
    int result = 0;
    ASSERT_EQ(ops.wait(worker, &result), 0);
    EXPECT_EQ(result, 5);
}

// A wait counts the time it spends on other instances' jobs, which a decoder leaves out of its
// own waiting; a wait that runs none counts nothing.
TEST(DecoderTest, PortableWorkersCountTheTimeAWaitSpendsOnOtherJobs) {
    PortableWorker w;
    TovricThreadOps& ops = w.ops;
    void* const worker = w.worker;
    ASSERT_NE(worker, nullptr);
    const TovricJobFn slow = [](void* arg) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        static_cast<std::atomic<bool>*>(arg)->store(true);
        return 0;
    };
    std::atomic<bool> ran{false};
    int64_t helped = 0;
    {
        BusyWorkerThreads busy;
        ASSERT_TRUE(busy.all_busy());
        ASSERT_EQ(ops.run(worker, slow, &ran), 0);
        // The held threads are opened once the slow job has run, which only this thread can do.
        std::thread opener([&] {
            while (!ran) std::this_thread::yield();
            busy.open();
        });
        TovricThreadOps held_ops{};
        tovric_thread_ops_init(&held_ops, 2);
        const int64_t before = tovric_thread_helped_ns();
        int result = -1;
        EXPECT_EQ(held_ops.wait(busy.held(), &result), 0);
        helped = tovric_thread_helped_ns() - before;
        opener.join();
    }
    int result = -1;
    ASSERT_EQ(ops.wait(worker, &result), 0);
    EXPECT_GE(helped, 30'000'000);
    ran = false;
    const int64_t before = tovric_thread_helped_ns();
    ASSERT_EQ(ops.run(worker, slow, &ran), 0);
    ASSERT_EQ(ops.wait(worker, &result), 0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(tovric_thread_helped_ns() - before, 0);
}

// The wait alone runs nothing but waits: another instance's queued job stays for the threads of
// the set.
TEST(DecoderTest, PortableWorkersWaitingAloneRunNoQueuedJob) {
    RanOn other;
    PortableWorker w;
    TovricThreadOps& ops = w.ops;
    void* const worker = w.worker;
    ASSERT_NE(worker, nullptr);
    {
        BusyWorkerThreads busy;
        ASSERT_TRUE(busy.all_busy());
        ASSERT_EQ(ops.run(worker, RanOn::job, &other), 0);
        std::thread opener([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            busy.open();
        });
        int result = -1;
        EXPECT_EQ(tovric_thread_wait_alone(busy.held(), &result), 0);
        EXPECT_EQ(result, 0);
        opener.join();
    }
    int result = 0;
    ASSERT_EQ(ops.wait(worker, &result), 0);
    EXPECT_EQ(result, 5);
    EXPECT_NE(other.on, std::this_thread::get_id());
    EXPECT_EQ(tovric_thread_wait_alone(nullptr, &result), -1);
}

// The job a thread waits for is left to a thread of the set (the one handing it out chose where
// it runs), and a queued job taken back or whose worker is destroyed never runs.
TEST(DecoderTest, PortableWorkersLeaveTheJobWaitedForAndNeverRunOneTakenBack) {
    TovricThreadOps ops{};
    tovric_thread_ops_init(&ops, 2);
    RanOn waited, taken, destroyed;
    void* a = ops.create(&ops, 1);
    void* b = ops.create(&ops, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    {
        BusyWorkerThreads busy;
        ASSERT_TRUE(busy.all_busy());
        ASSERT_EQ(ops.run(b, RanOn::job, &taken), 0);
        EXPECT_EQ(ops.revoke(b), 1);
        EXPECT_EQ(ops.run(b, RanOn::job, &taken), 0);  // idle again
        EXPECT_EQ(ops.revoke(b), 1);
        ASSERT_EQ(ops.run(b, RanOn::job, &destroyed), 0);
        ops.destroy(b);
        ASSERT_EQ(ops.run(a, RanOn::job, &waited), 0);
        std::thread opener([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            busy.open();
        });
        int result = -1;
        EXPECT_EQ(ops.wait(a, &result), 0);
        EXPECT_EQ(result, 5);
        opener.join();
    }
    EXPECT_TRUE(waited.ran);
    EXPECT_NE(waited.on, std::this_thread::get_id());
    EXPECT_FALSE(taken.ran);
    EXPECT_FALSE(destroyed.ran);
    ops.destroy(a);
    tovric_thread_ops_clear(&ops);
}

// Handing a job over and waiting for it allocate nothing, however many jobs went before (a
// hand-out refused for want of memory would leave the calling thread every slice).
TEST(DecoderTest, PortableWorkersHandOutsAllocateNothing) {
    PortableWorker w;
    TovricThreadOps& ops = w.ops;
    void* const worker = w.worker;
    ASSERT_NE(worker, nullptr);
    std::atomic<int> runs{0};
    const TovricJobFn count = [](void* arg) {
        static_cast<std::atomic<int>*>(arg)->fetch_add(1);
        return 3;
    };
    // The set's threads are made before memory runs out.
    int result = -1;
    ASSERT_EQ(ops.run(worker, count, &runs), 0);
    ASSERT_EQ(ops.wait(worker, &result), 0);
    constexpr int kJobs = 300;
    int refused = 0, failed = 0;
    {
        kavel_test::FailAllocations failing;
        for (int i = 0; i < kJobs; ++i) {
            if (ops.run(worker, count, &runs) != 0) {
                ++refused;
                continue;
            }
            result = -1;
            if (ops.wait(worker, &result) != 0 || result != 3) ++failed;
        }
    }
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(runs.load(), kJobs + 1);
}

// The first hand-out makes the set of threads: without memory it is still taken (and queued
// until a thread can be made), never an exception out of the codec. Run in a fresh process, whose
// set is not made yet.
TEST(DecoderTest, PortableWorkersFirstHandOutWithoutMemoryIsTaken) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TovricThreadOps ops{};
            tovric_thread_ops_init(&ops, 2);
            void* worker = ops.create(&ops, 1);
            if (!worker) std::_Exit(2);
            std::atomic<int> runs{0};
            const TovricJobFn count = [](void* arg) {
                static_cast<std::atomic<int>*>(arg)->fetch_add(1);
                return 0;
            };
            int handed = -1;
            try {
                kavel_test::FailAllocations failing;
                handed = ops.run(worker, count, &runs);
            } catch (...) {
                std::_Exit(3);
            }
            if (handed != 0) std::_Exit(4);
            // No thread could be made for it: taken back, and handed out again with memory.
            if (ops.revoke(worker) != 1) std::_Exit(5);
            int result = -1;
            if (ops.run(worker, count, &runs) != 0 || ops.wait(worker, &result) != 0 ||
                runs.load() != 1)
                std::_Exit(6);
            ops.destroy(worker);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A child forked while the set has threads starts with none: its hand-outs never wake the
// parent's threads, which the child does not have, and a job waited for runs on the waiting
// thread.
TEST(DecoderTest, PortableWorkersOfAForkedChildAreItsOwn) {
    TovricThreadOps ops{};
    tovric_thread_ops_init(&ops, 2);
    std::vector<void*> workers;
    for (int i = 0; i < 4; ++i) workers.push_back(ops.create(&ops, 1));
    for (void* w : workers) ASSERT_NE(w, nullptr);
    // Threads of the set asleep, waiting for jobs.
    std::atomic<int> runs{0};
    const TovricJobFn count = [](void* arg) {
        static_cast<std::atomic<int>*>(arg)->fetch_add(1);
        return 7;
    };
    for (void* w : workers) ASSERT_EQ(ops.run(w, count, &runs), 0);
    for (void* w : workers) {
        int result = -1;
        ASSERT_EQ(ops.wait(w, &result), 0);
    }
    ASSERT_EQ(runs.load(), 4);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(20);  // a hand-out that wakes no thread would leave the child waiting forever
        int code = 0;
        for (int round = 0; round < 3 && code == 0; ++round) {
            for (void* w : workers)
                if (ops.run(w, count, &runs) != 0) code = 1;
            for (void* w : workers) {
                int result = -1;
                if (ops.wait(w, &result) != 0 || result != 7) code = 2;
            }
        }
        ::_exit(code);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    for (void* w : workers) ops.destroy(w);
    tovric_thread_ops_clear(&ops);
}

// Several instances handing out, taking back and waiting for jobs at once on the shared threads:
// every job handed out runs exactly once unless it was taken back, and then never.
TEST(DecoderTest, PortableWorkersOfManyInstancesRunEachJobOnce) {
    constexpr int kInstances = 6, kWorkers = 4, kRounds = 150;
    std::atomic<int> runs{0};
    std::atomic<int> expected{0};
    const TovricJobFn count = [](void* arg) {
        static_cast<std::atomic<int>*>(arg)->fetch_add(1);
        return 0;
    };
    std::vector<std::thread> instances;
    for (int i = 0; i < kInstances; ++i) {
        instances.emplace_back([&, i] {
            TovricThreadOps ops{};
            tovric_thread_ops_init(&ops, kWorkers);
            std::vector<void*> workers;
            for (int w = 1; w < kWorkers; ++w) workers.push_back(ops.create(&ops, w));
            std::mt19937 random(static_cast<unsigned>(i));
            for (int round = 0; round < kRounds; ++round) {
                int handed = 0;
                for (void* w : workers)
                    if (w && ops.run(w, count, &runs) == 0) ++handed;
                for (void* w : workers) {
                    if (!w) continue;
                    if (random() % 2 && ops.revoke(w) == 1) {
                        --handed;
                        continue;
                    }
                    int result = -1;
                    EXPECT_EQ(ops.wait(w, &result), 0);
                }
                expected.fetch_add(handed);
            }
            for (void* w : workers)
                if (w) ops.destroy(w);
            tovric_thread_ops_clear(&ops);
        });
    }
    for (auto& t : instances) t.join();
    EXPECT_EQ(runs.load(), expected.load());
}

#ifdef __linux__
// A worker may run wherever the thread handing it a job may, but off that thread's processor
// while the handing thread has a processor for each thread of the instance. Each case: the
// threads, and the processors the handing thread may run on (indices into the test's own) at
// each hand-out.
TEST(DecoderTest, PortableWorkersKeepOffTheHandingThreadsProcessor) {
    cpu_set_t saved;
    CPU_ZERO(&saved);
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof saved, &saved), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &saved)) cpus.push_back(c);
    if (cpus.size() < 2) GTEST_SKIP() << "one processor only";
    // The test thread gets its processors back however the test ends.
    struct Restore {
        const cpu_set_t& set;
        ~Restore() { pthread_setaffinity_np(pthread_self(), sizeof set, &set); }
    } restore{saved};
    const auto set_of = [&](const std::vector<int>& picks) {
        cpu_set_t s;
        CPU_ZERO(&s);
        for (int i : picks) CPU_SET(cpus[static_cast<size_t>(i)], &s);
        return s;
    };
    // Some sandboxes refuse a thread's processors, or take them and go on reporting all.
    const cpu_set_t one = set_of({1});
    cpu_set_t taken;
    CPU_ZERO(&taken);
    if (pthread_setaffinity_np(pthread_self(), sizeof one, &one) != 0 ||
        pthread_getaffinity_np(pthread_self(), sizeof taken, &taken) != 0 ||
        !CPU_EQUAL(&taken, &one))
        GTEST_SKIP() << "a thread's processors cannot be set here";
    const TovricJobFn record = [](void* arg) {
        return sched_getaffinity(0, sizeof(cpu_set_t), static_cast<cpu_set_t*>(arg));
    };
    struct Step {
        std::vector<int> handing;
        bool kept_off;  // else the worker may run wherever the handing thread may
    };
    const struct {
        int threads;
        std::vector<Step> steps;
    } cases[] = {
        // Room for both threads; the handing thread alone on the second processor, then on
        // the first (the worker follows it each time), and on both again.
        {2, {{{0, 1}, true}, {{1}, false}, {{0}, false}, {{0, 1}, true}, {{0, 1}, true}}},
        // More threads than processors: the worker is not kept off.
        {static_cast<int>(cpus.size()) + 1, {{{0, 1}, false}}},
    };
    for (const auto& c : cases) {
        TovricThreadOps ops{};
        ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof saved, &saved), 0);
        tovric_thread_ops_init(&ops, c.threads);
        void* worker = ops.create(&ops, 1);
        ASSERT_NE(worker, nullptr);
        for (const Step& step : c.steps) {
            const cpu_set_t handing = set_of(step.handing);
            ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof handing, &handing), 0);
            const int before = sched_getcpu();
            cpu_set_t seen;
            CPU_ZERO(&seen);
            ASSERT_EQ(ops.run(worker, record, &seen), 0);
            int result = -1;
            ASSERT_EQ(ops.wait(worker, &result), 0);
            ASSERT_EQ(result, 0);
            const int after = sched_getcpu();
            if (!step.kept_off) {
                EXPECT_TRUE(CPU_EQUAL(&seen, &handing)) << c.threads << " threads";
                continue;
            }
            // Every processor of the handing thread but one, and that one is where it ran.
            cpu_set_t missing;
            CPU_XOR(&missing, &handing, &seen);
            cpu_set_t outside;
            CPU_AND(&outside, &seen, &missing);
            EXPECT_EQ(CPU_COUNT(&missing), 1);
            EXPECT_EQ(CPU_COUNT(&outside), 0);
            if (before == after) {
                EXPECT_TRUE(CPU_ISSET(before, &missing));
            }
        }
        ops.destroy(worker);
        tovric_thread_ops_clear(&ops);
    }
}
#endif

TEST(DecoderTest, CancelBeforeDecodingIsReportedAndCleared) {
    const Bytes stream = mixed_stream();
    for (int workers : {1, 4}) {
        Dec d(workers);
        ASSERT_EQ(d.decode(header_unit(predicted_fields(64, 128, 1))), TOVRIC_HEADER_CHANGED);
        d.cancel();
        const Bytes first(stream.begin() + 20, stream.end());
        EXPECT_EQ(d.decode(first), TOVRIC_CANCELLED) << workers;
        // The flag is cleared: the same picture decodes in full now.
        TovricDecodeStat stat{};
        EXPECT_EQ(d.decode(first, &stat), 0) << workers;
        EXPECT_EQ(stat.picture_number, 1);
    }
}

TEST(DecoderTest, PictureSplitOverTwoCalls) {
    const Mb a = pattern_mb(11), b = pattern_mb(12);
    SliceFields s1;
    s1.slice_index = 1;
    const Bytes head = header_unit(fields(16, 32, 1));
    const Bytes slice0 = slice_unit(SliceFields{}, [&](Bits& w) { put_pcm(w, a); });
    const Bytes slice1 = slice_unit(s1, [&](Bits& w) { put_pcm(w, b); });
    for (int workers : {1, 4}) {
        Dec d(workers);
        TovricDecodeStat stat{};
        ASSERT_EQ(d.decode(head), TOVRIC_HEADER_CHANGED);
        ASSERT_EQ(d.decode(slice0, &stat), 0);
        EXPECT_EQ(stat.picture_number, -1);
        EXPECT_EQ(stat.picture_kind, 1);
        ASSERT_EQ(d.decode(slice1, &stat), 0);
        EXPECT_EQ(stat.picture_number, 0);
        const DecodedPicture pic = d.pull();
        expect_mb(pic, 0, 0, a);
        expect_mb(pic, 0, 1, b);
    }
}

// ---- malformed streams -----------------------------------------------------------------------

TEST(DecoderTest, MalformedStreamsAreRefused) {
    const Mb a = pattern_mb(13);
    auto intra = [&](const HeaderFields& f, const std::function<void(Bits&)>& body,
                     SliceFields s = SliceFields{}) {
        return concat({header_unit(f), slice_unit(s, body)});
    };
    auto pcm = [&](Bits& w) { put_pcm(w, a); };
    HeaderFields f16 = fields(16, 16);
    struct Case {
        const char* name;
        Bytes stream;
        int expected;
    };
    std::vector<Case> cases;
    {
        HeaderFields f = f16;
        f.reserved = 1;
        cases.push_back({"header reserved bits", header_unit(f), TOVRIC_E_MALFORMED});
        f = f16;
        f.slice_rows = 0;
        cases.push_back({"slice rows 0", header_unit(f), TOVRIC_E_MALFORMED});
        f = f16;
        f.ref_count = 6;
        cases.push_back({"history deeper than five", header_unit(f), TOVRIC_E_MALFORMED});
        f = f16;
        f.max_width = 8;
        f.max_height = 64;
        cases.push_back({"maximum below the picture", header_unit(f), TOVRIC_E_MALFORMED});
        f = f16;
        f.colour_space_index = 8;
        cases.push_back({"colour-space index 8", header_unit(f), TOVRIC_E_MALFORMED});
        f = f16;
        f.width = 0;
        cases.push_back({"width 0", header_unit(f), TOVRIC_E_MALFORMED});
    }
    {
        Bytes unit = header_unit(f16);
        unit[1] = 3;
        cases.push_back({"unit type 3", unit, TOVRIC_E_MALFORMED});
        unit = header_unit(f16);
        unit[5] = 5;
        cases.push_back({"unit size below its header", unit, TOVRIC_E_MALFORMED});
        unit = header_unit(f16);
        unit[5] = 21;
        cases.push_back({"unit size past the buffer", unit, TOVRIC_E_MALFORMED});
        cases.push_back(
            {"truncated unit", Bytes(unit.begin(), unit.begin() + 4), TOVRIC_E_MALFORMED});
        cases.push_back(
            {"slice without header", slice_unit(SliceFields{}, pcm), TOVRIC_E_MALFORMED});
    }
    {
        SliceFields s;
        s.reserved = 2;
        cases.push_back({"slice reserved bits", intra(f16, pcm, s), TOVRIC_E_MALFORMED});
        s = SliceFields{};
        s.slice_index = 1;
        cases.push_back({"slice index past the count", intra(f16, pcm, s), TOVRIC_E_MALFORMED});
        s = SliceFields{};
        s.slice_type = 1;
        cases.push_back(
            {"predicted slice of an intra-only stream", intra(f16, pcm, s), TOVRIC_E_MALFORMED});
        HeaderFields f = predicted_fields(16, 16);
        cases.push_back(
            {"predicted slice without a previous picture", intra(f, pcm, s), TOVRIC_E_MALFORMED});
        s = SliceFields{};
        s.skip = 1;
        cases.push_back(
            {"skip slice without a previous picture", intra(f, nullptr, s), TOVRIC_E_MALFORMED});
        s = SliceFields{};
        s.qp = 52;
        cases.push_back({"slice quantiser 52", intra(f16, pcm, s), TOVRIC_E_MALFORMED});
        cases.push_back({"the same slice twice",
                         concat({header_unit(fields(16, 32, 1)), slice_unit(SliceFields{}, pcm),
                                 slice_unit(SliceFields{}, pcm)}),
                         TOVRIC_E_MALFORMED});
    }
    cases.push_back({"truncated PCM", intra(f16, [&](Bits& w) { w.mb_type(5).align().u(1, 8); }),
                     TOVRIC_E_MALFORMED});
    cases.push_back({"copy from outside the picture", intra(f16, [&](Bits& w) { w.mb_type(0); }),
                     TOVRIC_E_MALFORMED});
    cases.push_back({"copy from below",
                     intra(fields(16, 32),
                           [&](Bits& w) {
                               put_pcm(w, a);
                               w.mb_type(1).bit(0).se(0).ue(0);  // the macroblock itself
                           }),
                     TOVRIC_E_MALFORMED});
    cases.push_back({"copy from another slice",
                     concat({header_unit(fields(16, 32, 1)), slice_unit(SliceFields{}, pcm),
                             [&] {
                                 SliceFields s;
                                 s.slice_index = 1;
                                 return slice_unit(s, [&](Bits& w) { w.mb_type(1).bit(1); });
                             }()}),
                     TOVRIC_E_MALFORMED});
    cases.push_back({"palette index not below the count",
                     intra(f16,
                           [&](Bits& w) {
                               w.mb_type(4).bit(1).bit(1).u(2, 4).u(1, 2);  // 2 entries
                               w.u(0, 24).u(0, 24).u(2, 2).ue(255);
                           }),
                     TOVRIC_E_MALFORMED});
    cases.push_back({"palette count above 256",
                     intra(f16, [&](Bits& w) { w.mb_type(4).bit(1).bit(1).u(9, 4).u(300, 9); }),
                     TOVRIC_E_MALFORMED});
    cases.push_back(
        {"palette run past the macroblock",
         intra(f16,
               [&](Bits& w) {
                   w.mb_type(4).bit(1).bit(1).u(1, 4).u(1, 1).u(0, 24).u(0, 24).u(0, 1).ue(256);
               }),
         TOVRIC_E_MALFORMED});
    cases.push_back({"DPCM repeat past the list",
                     intra(f16, [&](Bits& w) { w.mb_type(2).bit(0).level(0).ue(300); }),
                     TOVRIC_E_MALFORMED});
    cases.push_back({"coefficient run past the block",
                     intra(f16,
                           [&](Bits& w) {
                               w.mb_type(3).bit(0).bit(0).luma_mode(2, 2, 2).chroma_mode(4).cbp3(4);
                               w.ue(1).pair_code((2u << 8) | 255, 0).pair_code((2u << 8) | 255, 0);
                           }),
                     TOVRIC_E_MALFORMED});
    cases.push_back({"coefficient count past the block",
                     intra(f16,
                           [&](Bits& w) {
                               w.mb_type(3).bit(0).bit(0).luma_mode(2, 2, 2).chroma_mode(4).cbp3(4);
                               w.ue(256);
                           }),
                     TOVRIC_E_MALFORMED});
    cases.push_back({"code prefix longer than the tables",
                     intra(f16, [&](Bits& w) { w.mb_type(1).bit(0).zeros(30).bit(1).u(0, 30); }),
                     TOVRIC_E_MALFORMED});
    cases.push_back(
        {"pattern prefix longer than its table",
         intra(f16,
               [&](Bits& w) {
                   w.mb_type(3).bit(0).bit(0).luma_mode(2, 2, 2).chroma_mode(4).zeros(9).bit(1);
               }),
         TOVRIC_E_MALFORMED});
    for (const Case& c : cases) {
        for (int workers : {1, 3}) {
            Dec d(workers);
            EXPECT_EQ(d.decode(c.stream), c.expected)
                << c.name << " with " << workers << " workers";
        }
    }
}

}  // namespace
}  // namespace tovric
