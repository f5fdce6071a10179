#include "tovric/Encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BlockHash.h"
#include "EncSliceCoding.h"
#include "EncoderInternal.h"
#include "Recon.h"
#include "ScreenCorpus.h"
#include "tovric/Decoder.h"

namespace tovric {
namespace {

using Bytes = std::vector<uint8_t>;

// Packed 4-byte pixels (B, G, R, A for 501) of a w x h picture, rows w x 4 bytes apart.
struct Image {
    int w = 0, h = 0;
    Bytes px;
    Image(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_ * 4) {}
    uint8_t* at(int x, int y) { return px.data() + (static_cast<size_t>(y) * w + x) * 4; }
};

// The packed description of an image's pixels in layout cs, as a caller pushes it.
TovricImageDesc packed_desc(Image& img, int cs = TOVRIC_CS_BGRA) {
    TovricImageDesc d{};
    d.width = img.w;
    d.height = img.h;
    d.format = cs;
    d.row_bytes[0] = img.w * 4;
    d.origin[0] = img.px.data();
    return d;
}

enum class Content { kNoise, kText, kGradient, kFlat };

Image make_image(int w, int h, Content c, uint32_t seed, bool translucent = false) {
    Image img(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.at(x, y);
            switch (c) {
                case Content::kNoise:
                    for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(rng());
                    break;
                case Content::kText: {
                    const bool ink = ((x / 3 + y / 5) % 7 == 0) || (rng() % 53 == 0);
                    p[0] = p[1] = p[2] = ink ? 20 : 250;
                    if ((x / 20 + y / 20) % 5 == 0) p[2] = ink ? 200 : 240;
                    break;
                }
                case Content::kGradient:
                    p[0] = static_cast<uint8_t>(x * 3 + y);
                    p[1] = static_cast<uint8_t>(x + 2 * y);
                    p[2] = static_cast<uint8_t>(128 + (x ^ y) % 9);
                    break;
                case Content::kFlat:
                    p[0] = 10;
                    p[1] = 200;
                    p[2] = 77;
                    break;
            }
            p[3] = translucent ? static_cast<uint8_t>((x * 7 + y * 3) % 256) : 255;
        }
    return img;
}

struct Stream {
    Bytes header;
    std::vector<Bytes> pictures;
    std::vector<TovricEncStat> stats;
};

class Enc {
public:
    Enc(int w, int h, int qp, int workers, int intra_period = 1, int cs = TOVRIC_CS_BGRA)
        : workers_(workers) {
        tovric_thread_ops_init(&ops_, workers);
        TovricEncParams p{1, w, h, 1, intra_period, 0, qp, 0, cs, workers > 1 ? &ops_ : nullptr};
        enc_ = tovric_enc_create(&p, &err_);
    }
    ~Enc() { tovric_enc_delete(enc_); }
    Enc(const Enc&) = delete;
    Enc& operator=(const Enc&) = delete;
    TovricEncoder* get() const { return enc_; }
    int err() const { return err_; }

    int header(Bytes* out, int* r = nullptr) {
        Bytes buf(64);
        TovricBufferDesc d{buf.data(), 64};
        TovricEncStat st{};
        const int res = tovric_enc_encode_header(enc_, &d, &st);
        if (r) *r = res;
        if (res < 0) return res;
        buf.resize(static_cast<size_t>(st.bytes));
        *out = buf;
        return res;
    }
    int picture(Image& img, Bytes* out, TovricEncStat* stat, int cs = TOVRIC_CS_BGRA) {
        TovricImageDesc d = packed_desc(img, cs);
        int r = tovric_enc_push(enc_, &d);
        if (r < 0) return r;
        const size_t cap =
            static_cast<size_t>(tovric_enc_max_picture_bytes(img.w, img.h, workers_));
        Bytes buf(cap);
        TovricBufferDesc o{buf.data(), static_cast<int32_t>(cap)};
        r = tovric_enc_encode_picture(enc_, &o, stat);
        if (r < 0) return r;
        buf.resize(static_cast<size_t>(stat->bytes));
        *out = buf;
        return r;
    }

private:
    int workers_ = 1;
    TovricThreadOps ops_{};
    TovricEncoder* enc_ = nullptr;
    int err_ = 0;
};

Stream encode(std::vector<Image>& frames, int qp, int workers, int intra_period = 1) {
    Stream s;
    Enc enc(frames[0].w, frames[0].h, qp, workers, intra_period);
    EXPECT_NE(enc.get(), nullptr) << enc.err();
    if (!enc.get()) return s;
    EXPECT_GE(enc.header(&s.header), 0);
    for (auto& f : frames) {
        Bytes pic;
        TovricEncStat st{};
        EXPECT_EQ(enc.picture(f, &pic, &st), 0);
        s.pictures.push_back(pic);
        s.stats.push_back(st);
    }
    return s;
}

// Decodes every picture of a stream into packed 501 pictures.
std::vector<Image> decode(const Stream& s, int w, int h, int workers) {
    std::vector<Image> out;
    TovricThreadOps ops{};
    tovric_thread_ops_init(&ops, workers);
    TovricDecParams params{1, workers > 1 ? &ops : nullptr};
    int err = 0;
    TovricDecoder* dec = tovric_dec_create(&params, &err);
    EXPECT_NE(dec, nullptr);
    if (!dec) return out;
    Bytes hdr = s.header;
    TovricBufferDesc in{hdr.data(), static_cast<int32_t>(hdr.size())};
    TovricDecodeStat st{};
    EXPECT_GE(tovric_dec_decode(dec, &in, &st), 0);
    EXPECT_EQ(st.consumed, static_cast<int32_t>(hdr.size()));
    for (const auto& p : s.pictures) {
        Bytes b = p;
        TovricBufferDesc pin{b.data(), static_cast<int32_t>(b.size())};
        EXPECT_EQ(tovric_dec_decode(dec, &pin, &st), 0);
        EXPECT_EQ(st.consumed, static_cast<int32_t>(b.size()));
        EXPECT_GE(st.picture_number, 0);
        Image img(w, h);
        TovricImageDesc d{};
        d.format = TOVRIC_CS_BGRA;
        d.row_bytes[0] = w * 4;
        d.rows[0] = h;
        d.origin[0] = img.px.data();
        EXPECT_EQ(tovric_dec_pull(dec, &d), 0);
        out.push_back(std::move(img));
    }
    tovric_dec_delete(dec);
    return out;
}

int max_error(const Image& a, const Image& b) {
    int m = 0;
    for (size_t i = 0; i < a.px.size(); ++i) m = std::max(m, std::abs(a.px[i] - b.px[i]));
    return m;
}

double psnr(const Image& a, const Image& b) {
    double se = 0;
    for (size_t i = 0; i < a.px.size(); ++i) se += (a.px[i] - b.px[i]) * (a.px[i] - b.px[i]);
    if (se == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(a.px.size()) / se);
}

struct Case {
    int w, h;
    Content content;
};

const Case kCases[] = {
    {1, 1, Content::kNoise},   {1, 1, Content::kFlat},       {17, 3, Content::kNoise},
    {33, 47, Content::kText},  {64, 64, Content::kGradient}, {50, 70, Content::kFlat},
    {100, 37, Content::kText}, {16, 100, Content::kNoise},   {95, 81, Content::kGradient},
};

TEST(EncoderRoundTrip, LosslessGivesIdenticalPixelsForAnyWorkerCount) {
    for (const Case& c : kCases) {
        for (bool translucent : {false, true}) {
            std::vector<Image> frames{make_image(c.w, c.h, c.content, 7, translucent)};
            const Stream one = encode(frames, 0, 1);
            const Stream four = encode(frames, 0, 4);
            ASSERT_EQ(one.pictures.size(), 1u);
            ASSERT_EQ(four.pictures.size(), 1u);
            for (int dw : {1, 3}) {
                const auto a = decode(one, c.w, c.h, dw);
                const auto b = decode(four, c.w, c.h, dw);
                ASSERT_EQ(a.size(), 1u);
                ASSERT_EQ(b.size(), 1u);
                EXPECT_EQ(a[0].px, frames[0].px) << c.w << "x" << c.h;
                EXPECT_EQ(b[0].px, frames[0].px) << c.w << "x" << c.h;
            }
            // Deterministic: the same settings give the same stream.
            EXPECT_EQ(encode(frames, 0, 4).pictures, four.pictures);
        }
    }
}

TEST(EncoderRoundTrip, QuantiserTwentyFourStaysClose) {
    for (const Case& c : kCases) {
        std::vector<Image> frames{make_image(c.w, c.h, c.content, 11)};
        for (int workers : {1, 4}) {
            const Stream s = encode(frames, 24, workers);
            const auto d = decode(s, c.w, c.h, workers);
            ASSERT_EQ(d.size(), 1u);
            // Drawings (palette and level-DPCM) stay within 2; smooth content is transform
            // coded, and must stay close on average.
            if (c.content == Content::kText || c.content == Content::kFlat) {
                EXPECT_LE(max_error(d[0], frames[0]), 2);
            }
            EXPECT_GE(psnr(d[0], frames[0]), 35.0) << c.w << "x" << c.h;
        }
    }
}

TEST(EncoderRoundTrip, PcmBoundsTheOutput) {
    // Noise is expensive whatever the coding; the PCM fall-back keeps it within the capacity
    // that callers give (1,026 bytes a macroblock and 60 more), lossless or not.
    std::vector<Image> frames{make_image(160, 48, Content::kNoise, 3, true)};
    for (int qp : {0, 24, 51}) {
        const Stream s = encode(frames, qp, 4);
        ASSERT_EQ(s.pictures.size(), 1u);
        EXPECT_LE(s.pictures[0].size(), 10u * 3 * 1026 + 60) << qp;
    }
}

// The documented output bound holds for every slice count: translucent noise (every macroblock
// PCM in colour and alpha) fits a buffer of exactly the bound, with 1 to 8 workers.
TEST(EncoderRoundTrip, OutputBoundHoldsForEverySliceCount) {
    const int sizes[][2] = {{64, 128}, {16, 16}, {1, 130}, {100, 37}, {48, 300}};
    for (const auto& s : sizes) {
        for (int workers = 1; workers <= 8; ++workers) {
            for (int qp : {0, 24}) {
                Image img = make_image(s[0], s[1], Content::kNoise, 9, true);
                for (size_t i = 3; i < img.px.size(); i += 4)
                    img.px[i] = static_cast<uint8_t>(i * 37);
                Enc enc(s[0], s[1], qp, workers);
                ASSERT_NE(enc.get(), nullptr);
                Bytes hdr, pic;
                ASSERT_GE(enc.header(&hdr), 0);
                TovricEncStat st{};
                ASSERT_EQ(enc.picture(img, &pic, &st), 0)
                    << s[0] << "x" << s[1] << " workers " << workers << " qp " << qp;
                EXPECT_LE(static_cast<int64_t>(pic.size()),
                          tovric_enc_max_picture_bytes(s[0], s[1], workers));
            }
        }
    }
    EXPECT_EQ(tovric_enc_max_picture_bytes(0, 5, 1), 0);
    EXPECT_EQ(tovric_enc_max_picture_bytes(16, 16, 1), 1026 + 32 + 60);
}

// With several workers the alpha pass of each slice is coded apart from its colour pass and
// appended to it afterwards; the picture must be byte for byte the one a single writer makes
// coding each slice's passes in turn, including slices with fewer rows than the others and
// pictures with fewer slices than workers.
TEST(EncoderRoundTrip, PassesCodedApartJoinIntoTheSingleWriterStream) {
    const int sizes[][2] = {{200, 300}, {96, 80}, {40, 36}};
    for (const auto& size : sizes) {
        const screen_corpus::Picture ink =
            screen_corpus::make(screen_corpus::Kind::kHandwriting100, size[0], size[1], 5);
        Image img(size[0], size[1]);
        img.px = ink.px;
        for (int qp : {0, 24}) {
            Enc enc(size[0], size[1], qp, 4);
            ASSERT_NE(enc.get(), nullptr);
            Bytes hdr, pic;
            ASSERT_GE(enc.header(&hdr), 0);
            TovricEncoder* e = enc.get();
            ASSERT_TRUE(enc_passes_apart(e));
            TovricEncStat st{};
            ASSERT_EQ(enc.picture(img, &pic, &st), 0);
            ASSERT_GT(e->slice_count, 1);

            // The same slices again, each coded whole by one writer.
            Bytes whole;
            for (int s = 0; s < e->slice_count; ++s) {
                for (auto& h : e->hash_cur) hash_image_fill(&h);
                TovricEncSlice* sl = e->slices[0].get();
                ASSERT_EQ(enc_code_slice(e, sl, s), 0);
                whole.insert(whole.end(), sl->buffer.begin(), sl->buffer.begin() + sl->bytes);
            }
            EXPECT_EQ(pic, whole) << size[0] << "x" << size[1] << " qp " << qp;
        }
    }
}

TEST(EncoderRoundTrip, PredictedPicturesAndSkippedSlices) {
    std::vector<Image> frames;
    frames.push_back(make_image(64, 64, Content::kText, 1));
    frames.push_back(frames[0]);  // unchanged: every slice skipped
    frames.push_back(frames[0]);
    for (int x = 0; x < 10; ++x) frames[2].at(20 + x, 40)[1] ^= 0x5A;  // one changed row
    frames.push_back(make_image(64, 64, Content::kGradient, 2));
    for (int workers : {1, 4}) {
        const Stream s = encode(frames, 0, workers, 0);
        ASSERT_EQ(s.pictures.size(), frames.size());
        EXPECT_EQ(s.stats[0].kind, 1);
        EXPECT_EQ(s.stats[1].kind, 2);
        // A skipped slice is its 14-byte unit alone.
        EXPECT_EQ(s.pictures[1].size(), 14u * static_cast<size_t>(s.stats[1].slice_count));
        const auto d = decode(s, 64, 64, workers);
        ASSERT_EQ(d.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(d[i].px, frames[i].px) << i;
    }
}

TEST(EncoderRoundTrip, IntraPeriodRestartsWithIntraPictures) {
    std::vector<Image> frames;
    for (uint32_t i = 0; i < 5; ++i) frames.push_back(make_image(32, 48, Content::kText, i % 2));
    for (int workers : {1, 3}) {
        const Stream s = encode(frames, 0, workers, 2);
        ASSERT_EQ(s.stats.size(), 5u);
        const int kinds[] = {1, 2, 1, 2, 1};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(s.stats[i].kind, kinds[i]) << i;
        EXPECT_EQ(s.stats[4].picture_number, 4);
        const auto d = decode(s, 32, 48, workers);
        ASSERT_EQ(d.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(d[i].px, frames[i].px) << i;
    }
}

TEST(EncoderStream, HeaderAndSliceFields) {
    Enc enc(40, 1080, 24, 4);
    ASSERT_NE(enc.get(), nullptr);
    Bytes h;
    EXPECT_EQ(enc.header(&h), TOVRIC_HEADER_CHANGED);
    ASSERT_EQ(h.size(), 20u);
    EXPECT_EQ(h[0], 0xAA);
    EXPECT_EQ(h[1], 1);
    EXPECT_EQ((h[2] << 24) | (h[3] << 16) | (h[4] << 8) | h[5], 20);
    EXPECT_EQ((h[11] << 8) | h[12], 40);    // width
    EXPECT_EQ((h[13] << 8) | h[14], 1080);  // height
    EXPECT_EQ(h[15], 5);                    // colour space 501
    EXPECT_EQ((h[16] << 8) | h[17], 9);     // slice rows: 68 rows, two slices a worker
    EXPECT_EQ(h[18], 0);                    // no references with intra period 1
    EXPECT_EQ(h[19], 0x80 | 0x40 | 0x20);   // nbr_flag, intra_only, copy_in_picture
    // The same geometry again is no change.
    EXPECT_EQ(enc.header(&h), 0);

    Image img = make_image(40, 1080, Content::kFlat, 1);
    Bytes pic;
    TovricEncStat st{};
    ASSERT_EQ(enc.picture(img, &pic, &st), 0);
    EXPECT_EQ(st.slice_count, 8);
    EXPECT_EQ(st.qp, 24);
    EXPECT_EQ(st.slice_lengths, nullptr);
    // First slice header: slice_qp 24, slice_byte2 23, qp_step 5, level_mode 2.
    ASSERT_GT(pic.size(), 14u);
    EXPECT_EQ(pic[0], 0xAA);
    EXPECT_EQ(pic[1], 2);
    EXPECT_EQ(pic[6], 0);
    EXPECT_EQ((pic[7] << 8) | pic[8], 0);
    EXPECT_EQ(pic[9], 0);
    // skip(1) level_mode(2) qp(8) byte2(8) step(8) reserved(5)
    const uint32_t bits = (uint32_t{pic[10]} << 24) | (pic[11] << 16) | (pic[12] << 8) | pic[13];
    EXPECT_EQ(bits >> 31, 0u);
    EXPECT_EQ((bits >> 29) & 3, 2u);
    EXPECT_EQ((bits >> 21) & 255, 24u);
    EXPECT_EQ((bits >> 13) & 255, 23u);
    EXPECT_EQ((bits >> 5) & 255, 5u);
}

TEST(EncoderStream, ReconstructionPropertyMatchesTheDecoder) {
    for (int qp : {0, 24}) {
        Image img = make_image(37, 21, Content::kGradient, 4, true);
        Enc enc(37, 21, qp, 2);
        ASSERT_NE(enc.get(), nullptr);
        Stream s;
        ASSERT_GE(enc.header(&s.header), 0);
        Bytes pic;
        TovricEncStat st{};
        ASSERT_EQ(enc.picture(img, &pic, &st), 0);
        s.pictures.push_back(pic);
        TovricImageDesc* rec = nullptr;
        int size = 0;
        ASSERT_EQ(tovric_enc_config(enc.get(), TOVRIC_ENC_PROP_RECON, &rec, &size), 0);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->format, TOVRIC_CS_BGRA);
        const auto d = decode(s, 37, 21, 1);
        ASSERT_EQ(d.size(), 1u);
        for (int y = 0; y < 21; ++y)
            ASSERT_EQ(std::memcmp(rec->origin[0] + static_cast<ptrdiff_t>(y) * rec->row_bytes[0],
                                  d[0].px.data() + static_cast<size_t>(y) * 37 * 4, 37 * 4),
                      0)
                << "qp " << qp << " row " << y;
        rec->release(rec);
    }
}

// Whatever the content, quantiser, worker count and picture sequence, the decoder rebuilds
// exactly the encoder's own reconstruction (the pictures both sides predict from).
TEST(EncoderStream, DecoderAlwaysMatchesTheReconstruction) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 24; ++round) {
        const int w = 1 + static_cast<int>(rng() % 70), h = 1 + static_cast<int>(rng() % 70);
        const int qp = static_cast<int>(rng() % 52);
        const int workers = 1 + static_cast<int>(rng() % 4);
        const int period = static_cast<int>(rng() % 3);
        Enc enc(w, h, qp, workers, period);
        ASSERT_NE(enc.get(), nullptr);
        Stream s;
        ASSERT_GE(enc.header(&s.header), 0);
        std::vector<Bytes> recons;
        Image img = make_image(w, h, static_cast<Content>(rng() % 4), rng(), rng() % 2);
        for (int f = 0; f < 3; ++f) {
            // Mixed content: patches of other kinds and a few changed pixels per picture.
            const Image other = make_image(w, h, static_cast<Content>(rng() % 4), rng(), rng() % 2);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (((x / 16 + y / 16 + f) % 3 == 0) || rng() % 97 == 0)
                        std::memcpy(img.at(x, y),
                                    other.px.data() + (static_cast<size_t>(y) * w + x) * 4, 4);
            Bytes pic;
            TovricEncStat st{};
            ASSERT_EQ(enc.picture(img, &pic, &st), 0);
            s.pictures.push_back(pic);
            TovricImageDesc* rec = nullptr;
            int size = 0;
            ASSERT_EQ(tovric_enc_config(enc.get(), TOVRIC_ENC_PROP_RECON, &rec, &size), 0);
            ASSERT_NE(rec, nullptr);
            Bytes r(static_cast<size_t>(w) * h * 4);
            for (int y = 0; y < h; ++y)
                std::memcpy(r.data() + static_cast<size_t>(y) * w * 4,
                            rec->origin[0] + static_cast<ptrdiff_t>(y) * rec->row_bytes[0],
                            static_cast<size_t>(w) * 4);
            rec->release(rec);
            recons.push_back(r);
            if (qp == 0) {
                EXPECT_EQ(r, img.px);
            }
        }
        const auto d = decode(s, w, h, 1 + static_cast<int>(rng() % 4));
        ASSERT_EQ(d.size(), recons.size());
        for (size_t i = 0; i < d.size(); ++i)
            EXPECT_EQ(d[i].px, recons[i]) << w << "x" << h << " qp " << qp << " workers " << workers
                                          << " period " << period << " picture " << i;
    }
}

TEST(EncoderStream, RateControlPicksEachPicturesQuantiser) {
    TovricEncParams p{1, 64, 48, 10, 0, 1, 30, 200000, TOVRIC_CS_BGRA, nullptr};
    int err = 0;
    TovricEncoder* enc = tovric_enc_create(&p, &err);
    ASSERT_NE(enc, nullptr) << err;
    Bytes hdr(64);
    TovricBufferDesc hd{hdr.data(), 64};
    TovricEncStat st{};
    ASSERT_GE(tovric_enc_encode_header(enc, &hd, &st), 0);
    Stream s;
    s.header.assign(hdr.begin(), hdr.begin() + st.bytes);
    std::vector<Image> frames;
    for (uint32_t f = 0; f < 4; ++f) frames.push_back(make_image(64, 48, Content::kGradient, f));
    for (auto& img : frames) {
        TovricImageDesc d{};
        d.width = 64;
        d.height = 48;
        d.format = TOVRIC_CS_BGRA;
        d.row_bytes[0] = 256;
        d.origin[0] = img.px.data();
        ASSERT_EQ(tovric_enc_push(enc, &d), 0);
        Bytes out(64 * 1026);
        TovricBufferDesc o{out.data(), static_cast<int32_t>(out.size())};
        ASSERT_EQ(tovric_enc_encode_picture(enc, &o, &st), 0);
        EXPECT_GE(st.qp, 0);
        EXPECT_LE(st.qp, 51);
        out.resize(static_cast<size_t>(st.bytes));
        s.pictures.push_back(out);
    }
    tovric_enc_delete(enc);
    const auto d = decode(s, 64, 48, 1);
    ASSERT_EQ(d.size(), frames.size());
    for (size_t i = 0; i < d.size(); ++i) EXPECT_GE(psnr(d[i], frames[i]), 25.0) << i;
}

TEST(EncoderStream, RepeatedMacroblocksAreCopiedWithAVector) {
    // Noise everywhere, but the macroblock at (0, 0) repeats at (2, 1) and (1, 2), away from
    // their left and upper neighbours.
    Image img = make_image(48, 48, Content::kNoise, 8);
    auto copy_mb = [&img](int fx, int fy, int tx, int ty) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                std::memcpy(img.at(16 * tx + x, 16 * ty + y), img.at(16 * fx + x, 16 * fy + y), 4);
    };
    std::vector<Image> plain{img};
    copy_mb(0, 0, 2, 1);
    copy_mb(0, 0, 1, 2);
    std::vector<Image> repeated{img};
    // Lossless: the repeats match the rebuilt first block, and become a few bits each.
    const Stream a = encode(plain, 0, 1);
    const Stream b = encode(repeated, 0, 1);
    EXPECT_LT(b.pictures[0].size() + 1000, a.pictures[0].size());
    const auto d = decode(b, 48, 48, 1);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].px, img.px);
}

// A difference of 5 bytes in one 16-byte row that leaves the row hash unchanged: the hash is
// affine in the bytes, so the differences that map to 0 are found by elimination over GF(2).
std::vector<uint8_t> row_hash_collision() {
    const uint8_t zero[16] = {};
    const uint32_t base = hash_3planes_16B(zero, zero, zero);
    constexpr int kBits = 40;                          // bytes 11..15
    std::vector<std::pair<uint32_t, uint64_t>> basis;  // (hash difference, bits used)
    for (int b = 0; b < kBits; ++b) {
        uint8_t row[16] = {};
        row[11 + b / 8] = static_cast<uint8_t>(1u << (b % 8));
        uint32_t v = hash_3planes_16B(row, zero, zero) ^ base;
        uint64_t used = uint64_t{1} << b;
        for (const auto& [bv, bu] : basis)
            if ((v ^ bv) < v) {
                v ^= bv;
                used ^= bu;
            }
        if (v == 0) {
            std::vector<uint8_t> d(16, 0);
            for (int k = 0; k < kBits; ++k)
                if (used >> k & 1) d[11 + k / 8] ^= static_cast<uint8_t>(1u << (k % 8));
            return d;
        }
        basis.emplace_back(v, used);
        std::sort(basis.begin(), basis.end(), std::greater<>());
    }
    return {};
}

// A block whose row hashes equal its left neighbour's but whose pixels differ is coded, not
// copied: lossless stays lossless.
TEST(EncoderCopies, HashMatchesAreConfirmedOnThePixels) {
    const std::vector<uint8_t> d = row_hash_collision();
    ASSERT_EQ(d.size(), 16u);
    const uint8_t zero[16] = {};
    ASSERT_EQ(hash_3planes_16B(d.data(), zero, zero), hash_3planes_16B(zero, zero, zero));
    for (int workers : {1, 2}) {
        Image img = make_image(32, 16, Content::kNoise, 5);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) std::memcpy(img.at(16 + x, y), img.at(x, y), 4);
        // Plane 0 of the 501 layout is the G byte.
        for (int x = 0; x < 16; ++x) img.at(16 + x, 0)[1] ^= d[static_cast<size_t>(x)];
        std::vector<Image> frames{img};
        const Stream s = encode(frames, 0, workers);
        const auto out = decode(s, 32, 16, workers);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].px, img.px) << "workers " << workers;
    }
}

// An all-equal picture: every macroblock but the first of each slice is a neighbour copy.
TEST(EncoderCopies, AllEqualPictureIsCopiesButTheFirstOfEachSlice) {
    Image tile = make_image(16, 16, Content::kNoise, 8);
    Image img(128, 96);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) std::memcpy(img.at(x, y), tile.at(x % 16, y % 16), 4);
    std::vector<Image> one{tile};
    const size_t single = encode(one, 0, 1).pictures[0].size();
    for (int workers : {1, 3}) {
        std::vector<Image> frames{img};
        const Stream s = encode(frames, 0, workers);
        const int slices = s.stats[0].slice_count;
        // Each slice: one coded block, 47 copies of at most a byte, its header.
        EXPECT_LE(s.pictures[0].size(), static_cast<size_t>(slices) * (single + 47));
        const auto out = decode(s, img.w, img.h, workers);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].px, img.px);
    }
}

// Content that moved up by 5 rows against the previous picture is copied from it with a
// vertical shift: noise has no other repeats, so only the scroll makes the picture small.
TEST(EncoderCopies, ScrolledContentIsCopiedFromThePreviousPicture) {
    const int w = 64, h = 96;
    Image tall = make_image(w, h + 5, Content::kNoise, 12);
    Image a(w, h), b(w, h);
    for (int y = 0; y < h; ++y) {
        std::memcpy(a.at(0, y), tall.at(0, y), static_cast<size_t>(w) * 4);
        std::memcpy(b.at(0, y), tall.at(0, y + 5), static_cast<size_t>(w) * 4);
    }
    std::vector<Image> frames{a, b};
    const Stream s = encode(frames, 0, 1, 0);
    ASSERT_EQ(s.pictures.size(), 2u);
    EXPECT_EQ(s.stats[1].kind, 2);
    EXPECT_LT(s.pictures[1].size() * 4, s.pictures[0].size());
    const auto out = decode(s, w, h, 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].px, a.px);
    EXPECT_EQ(out[1].px, b.px);
}

TEST(EncoderSlicing, RowsAndCountsByWorkers) {
    struct {
        int rows, workers, slice_rows, count;
    } cases[] = {// Two slices a worker where each keeps 8 rows or more...
                 {120, 4, 15, 8},
                 {68, 4, 9, 8},
                 {40, 4, 8, 5},
                 {64, 8, 8, 8},
                 // ...one a worker below that, and no more slices than rows.
                 {16, 4, 4, 4},
                 {3, 4, 1, 3},
                 {10, 3, 4, 3},
                 {10, 1, 10, 1},
                 {1, 4, 1, 1}};
    for (const auto& c : cases) {
        int sr = 0, n = 0;
        tovric_enc_slicing(c.rows, c.workers, &sr, &n);
        EXPECT_EQ(sr, c.slice_rows);
        EXPECT_EQ(n, c.count);
    }
}

// A picture pushed before the header is sliced for its detail: one slice where there is little
// to code, the default count for a busy picture, some in between. A header written before the
// push, and a stream with prediction, keep the default. Decoders kept across the pictures, as
// the screen caches' reader keeps them, read each one whole whatever its slicing.
TEST(EncoderSlicing, PictureDetailChoosesTheSliceCount) {
    using screen_corpus::Kind;
    const int w = 540, h = 960;  // 60 macroblock rows: 7 slices of 9 rows with 4 workers
    int default_rows = 0, default_count = 0;
    tovric_enc_slicing(60, 4, &default_rows, &default_count);
    ASSERT_EQ(default_count, 7);
    struct {
        Kind kind;
        int least, most;
    } cases[] = {{Kind::kBlank, 1, 1},
                 {Kind::kHighlighter, 1, 1},
                 {Kind::kHandwriting1000, 2, default_count - 1},
                 {Kind::kPhoto, default_count, default_count},
                 {Kind::kBlank, 1, 1}};
    std::unique_ptr<TovricDecoder, void (*)(TovricDecoder*)> kept[2] = {
        {nullptr, tovric_dec_delete}, {nullptr, tovric_dec_delete}};
    TovricThreadOps dec_ops{};
    tovric_thread_ops_init(&dec_ops, 4);
    for (int k = 0; k < 2; ++k) {
        TovricDecParams params{1, k ? &dec_ops : nullptr};
        int err = 0;
        kept[k].reset(tovric_dec_create(&params, &err));
        ASSERT_NE(kept[k], nullptr) << err;
    }
    for (const auto& c : cases) {
        const std::string name = screen_corpus::name(c.kind);
        Image img(w, h);
        img.px = screen_corpus::make(c.kind, w, h, 3).px;
        TovricImageDesc src = packed_desc(img);

        Enc enc(w, h, 0, 4);
        ASSERT_NE(enc.get(), nullptr);
        ASSERT_EQ(tovric_enc_push(enc.get(), &src), 0);
        Bytes stream;
        ASSERT_GE(enc.header(&stream), 0);
        const int slice_rows = (stream[16] << 8) | stream[17];
        Bytes out(static_cast<size_t>(tovric_enc_max_picture_bytes(w, h, 4)));
        TovricBufferDesc o{out.data(), static_cast<int32_t>(out.size())};
        TovricEncStat st{};
        ASSERT_EQ(tovric_enc_encode_picture(enc.get(), &o, &st), 0);
        EXPECT_GE(st.slice_count, c.least) << name;
        EXPECT_LE(st.slice_count, c.most) << name;
        EXPECT_EQ(st.slice_count, (60 + slice_rows - 1) / slice_rows) << name;
        stream.insert(stream.end(), out.begin(), out.begin() + st.bytes);

        for (auto& dec : kept) {
            TovricBufferDesc in{stream.data(), static_cast<int32_t>(stream.size())};
            TovricDecodeStat ds{};
            ASSERT_GE(tovric_dec_decode(dec.get(), &in, &ds), 0) << name;
            ASSERT_GE(ds.picture_number, 0) << name;
            Image back(w, h);
            TovricImageDesc d{};
            d.format = TOVRIC_CS_BGRA;
            d.row_bytes[0] = w * 4;
            d.rows[0] = h;
            d.origin[0] = back.px.data();
            ASSERT_EQ(tovric_dec_pull(dec.get(), &d), 0);
            EXPECT_TRUE(back.px == img.px) << name;
        }
    }

    // The header first, or a stream with prediction: the default slicing.
    Image light(w, h);
    light.px = screen_corpus::make(Kind::kHighlighter, w, h, 3).px;
    for (int intra_period : {1, 0}) {
        Enc enc(w, h, 0, 4, intra_period);
        ASSERT_NE(enc.get(), nullptr);
        Bytes hdr, pic;
        TovricEncStat st{};
        if (intra_period == 1) {
            ASSERT_GE(enc.header(&hdr), 0);
            ASSERT_EQ(enc.picture(light, &pic, &st), 0);
        } else {
            TovricImageDesc src = packed_desc(light);
            ASSERT_EQ(tovric_enc_push(enc.get(), &src), 0);
            ASSERT_GE(enc.header(&hdr), 0);
            ASSERT_EQ(enc.picture(light, &pic, &st), 0);
        }
        EXPECT_EQ(st.slice_count, default_count) << "intra period " << intra_period;
    }
}

// The SSE2 forms of the vertical DPCM coders give the plain forms' levels and rebuilt samples:
// random blocks, differences on both sides of the quantised form's wrap (a step of 33 or more
// goes the other way round), and blocks at the ends of the sample range.
TEST(EncoderDpcm, VectorFormsMatchThePlainForms) {
    using Fn = void (*)(const uint8_t*, const uint8_t*, int, uint8_t*, uint8_t*);
    const struct {
        Fn plain, sse2;
        int n;
    } forms[] = {
        {slice_coder::dpcm_vertical_quantised, slice_coder::dpcm_vertical_quantised_sse2, 16},
        {slice_coder::dpcm_vertical_quantised, slice_coder::dpcm_vertical_quantised_sse2, 8},
        {slice_coder::dpcm_vertical_lossless, slice_coder::dpcm_vertical_lossless_sse2, 16},
        {slice_coder::dpcm_vertical_lossless, slice_coder::dpcm_vertical_lossless_sse2, 8}};
    std::mt19937 rng(48);
    for (int round = 0; round < 3000; ++round) {
        uint8_t src[256], above[16];
        const int kind = round % 4;
        for (auto& a : above) a = static_cast<uint8_t>(kind == 3 ? 0 : rng());
        for (int i = 0; i < 256; ++i) {
            switch (kind) {
                case 0:  // anything
                    src[i] = static_cast<uint8_t>(rng());
                    break;
                case 1:  // steps around the wrap: 4 x 32 .. 4 x 33 and beyond
                    src[i] = static_cast<uint8_t>((i % 2 ? 126 + rng() % 12 : 0) + rng() % 3);
                    break;
                case 2:  // the ends of the range
                    src[i] = rng() % 2 ? 255 - rng() % 3 : rng() % 3;
                    break;
                default:  // small changes
                    src[i] = static_cast<uint8_t>(128 + static_cast<int>(rng() % 9) - 4);
                    break;
            }
        }
        for (const auto& f : forms) {
            uint8_t levels_a[256], levels_b[256], rec_a[256], rec_b[256];
            f.plain(src, above, f.n, levels_a, rec_a);
            f.sse2(src, above, f.n, levels_b, rec_b);
            const size_t count = static_cast<size_t>(f.n) * static_cast<size_t>(f.n);
            ASSERT_EQ(std::memcmp(levels_a, levels_b, count), 0)
                << "round " << round << " n " << f.n;
            ASSERT_EQ(std::memcmp(rec_a, rec_b, count), 0) << "round " << round << " n " << f.n;
        }
    }
}

// The rough residual bits that pick a lossless colour block's mode: 4 and twice the bit length
// of the size of each non-zero value, whatever the value (the ends of the 16-bit range too) and
// however many values (eight at a time, then one at a time).
TEST(EncoderDpcm, RoughResidualBitsCountEveryNonZeroValue) {
    const auto expected = [](const int16_t* r, int count) {
        int bits = 0;
        for (int i = 0; i < count; ++i) {
            int size = r[i] < 0 ? -int{r[i]} : int{r[i]};
            if (!size) continue;
            int length = 0;
            for (; size; size >>= 1) ++length;
            bits += 4 + 2 * length;
        }
        return bits;
    };
    std::mt19937 rng(49);
    for (int round = 0; round < 2000; ++round) {
        int16_t r[64];
        for (auto& v : r) {
            switch (rng() % 5) {
                case 0:
                    v = 0;
                    break;
                case 1:
                    v = static_cast<int16_t>(static_cast<int>(rng() % 7) - 3);
                    break;
                case 2:
                    v = rng() % 2 ? int16_t{-32768} : int16_t{32767};
                    break;
                default:
                    v = static_cast<int16_t>(rng());
                    break;
            }
        }
        for (int count : {16, 64, 13, 0}) {
            ASSERT_EQ(slice_coder::residual_bits(r, count), expected(r, count))
                << "round " << round << " count " << count;
        }
    }
}

// An encoder whose hand-outs to its workers are all refused codes every slice on the calling
// thread: the same picture as with workers that run.
TEST(EncoderSlicing, RefusedHandOutsLeaveEverySliceToTheCallingThread) {
    static int refused = 0;
    TovricThreadOps refusing{};
    refusing.create = [](TovricThreadOps*, int index) -> void* {
        return reinterpret_cast<void*>(static_cast<intptr_t>(index));
    };
    refusing.run = [](void*, TovricJobFn, void*) {
        ++refused;
        return -1;
    };
    refusing.wait = [](void*, int*) { return -1; };
    refusing.destroy = [](void*) {};
    refusing.revoke = [](void*) { return 0; };
    refusing.worker_count = 4;
    const int w = 1080, h = 1920;
    Image img(w, h);
    img.px = screen_corpus::make(screen_corpus::Kind::kHighlighter, w, h, 5).px;
    TovricImageDesc src = packed_desc(img);
    const auto code = [&](TovricThreadOps* ops, TovricEncStat* st) {
        TovricEncParams p{1, w, h, 1, 1, 0, 0, 0, TOVRIC_CS_BGRA, ops};
        int err = 0;
        std::unique_ptr<TovricEncoder, void (*)(TovricEncoder*)> enc(tovric_enc_create(&p, &err),
                                                                     tovric_enc_delete);
        Bytes out(static_cast<size_t>(tovric_enc_max_picture_bytes(w, h, 4)));
        EXPECT_NE(enc, nullptr) << err;
        if (!enc) return Bytes{};
        Bytes header(64);
        TovricBufferDesc hd{header.data(), 64};
        EXPECT_GE(tovric_enc_encode_header(enc.get(), &hd, st), 0);
        EXPECT_EQ(tovric_enc_push(enc.get(), &src), 0);
        TovricBufferDesc o{out.data(), static_cast<int32_t>(out.size())};
        EXPECT_EQ(tovric_enc_encode_picture(enc.get(), &o, st), 0);
        out.resize(static_cast<size_t>(std::max(0, st->bytes)));
        return out;
    };
    TovricThreadOps ops{};
    tovric_thread_ops_init(&ops, 4);
    TovricEncStat with_workers{}, refused_st{};
    const Bytes want = code(&ops, &with_workers);
    EXPECT_GT(with_workers.slice_count, 1);
    const Bytes got = code(&refusing, &refused_st);
    EXPECT_EQ(refused_st.slice_count, with_workers.slice_count);
    EXPECT_GT(refused, 0);
    EXPECT_FALSE(want.empty());
    EXPECT_TRUE(got == want);
    tovric_thread_ops_clear(&ops);
}

// A full light page (1080 x 1920, 8,160 macroblocks) is four slices with 4 workers however
// little its detail, and a 4-worker reader hands three of them to workers; half the page keeps
// one slice and its reader hands nothing over. Workers that never begin are taken back, so
// the calling thread reads every slice and the picture comes back whole.
TEST(EncoderSlicing, ALargeLightPageIsSlicedForItsArea) {
    using screen_corpus::Kind;
    static int handed = 0;
    TovricThreadOps held{};
    held.create = [](TovricThreadOps*, int index) -> void* {
        return reinterpret_cast<void*>(static_cast<intptr_t>(index));
    };
    held.run = [](void*, TovricJobFn, void*) {
        ++handed;
        return 0;
    };
    held.wait = [](void*, int*) { return -1; };
    held.destroy = [](void*) {};
    held.revoke = [](void*) { return 1; };
    held.worker_count = 4;
    struct {
        Kind kind;
        int w, h, slices, handed;
    } cases[] = {{Kind::kBlank, 1080, 1920, 4, 3},
                 {Kind::kHighlighter, 1080, 1920, 4, 3},
                 {Kind::kHighlighter, 540, 960, 1, 0}};
    for (const auto& c : cases) {
        const std::string name = std::string(screen_corpus::name(c.kind)) + " " +
                                 std::to_string(c.w) + "x" + std::to_string(c.h);
        Image img(c.w, c.h);
        img.px = screen_corpus::make(c.kind, c.w, c.h, 5).px;
        TovricImageDesc src = packed_desc(img);
        Enc enc(c.w, c.h, 0, 4);
        ASSERT_NE(enc.get(), nullptr);
        ASSERT_EQ(tovric_enc_push(enc.get(), &src), 0);
        Bytes stream;
        ASSERT_GE(enc.header(&stream), 0);
        Bytes out(static_cast<size_t>(tovric_enc_max_picture_bytes(c.w, c.h, 4)));
        TovricBufferDesc o{out.data(), static_cast<int32_t>(out.size())};
        TovricEncStat st{};
        ASSERT_EQ(tovric_enc_encode_picture(enc.get(), &o, &st), 0);
        EXPECT_EQ(st.slice_count, c.slices) << name;
        stream.insert(stream.end(), out.begin(), out.begin() + st.bytes);

        TovricDecParams params{1, &held};
        int err = 0;
        std::unique_ptr<TovricDecoder, void (*)(TovricDecoder*)> dec(
            tovric_dec_create(&params, &err), tovric_dec_delete);
        ASSERT_NE(dec, nullptr) << err;
        handed = 0;
        TovricBufferDesc in{stream.data(), static_cast<int32_t>(stream.size())};
        TovricDecodeStat ds{};
        ASSERT_GE(tovric_dec_decode(dec.get(), &in, &ds), 0) << name;
        ASSERT_GE(ds.picture_number, 0) << name;
        EXPECT_EQ(handed, c.handed) << name;
        Image back(c.w, c.h);
        TovricImageDesc d{};
        d.format = TOVRIC_CS_BGRA;
        d.row_bytes[0] = c.w * 4;
        d.rows[0] = c.h;
        d.origin[0] = back.px.data();
        ASSERT_EQ(tovric_dec_pull(dec.get(), &d), 0);
        EXPECT_TRUE(back.px == img.px) << name;
    }
}

TEST(EncoderInstance, CreationValidation) {
    struct {
        int w, h, rc, qp, br, expect;
    } cases[] = {
        {0, 10, 0, 24, 0, TOVRIC_E_BAD_ARGUMENT},
        {10, -1, 0, 24, 0, TOVRIC_E_BAD_ARGUMENT},
        {10, 10, 0, 52, 0, TOVRIC_E_BAD_ARGUMENT},
        {10, 10, 1, 24, 0, TOVRIC_E_BAD_ARGUMENT},
        {10, 10, 1, 99, 5, TOVRIC_OK},
        {10, 10, 0, 0, 0, TOVRIC_OK},
    };
    for (const auto& c : cases) {
        TovricEncParams p{1, c.w, c.h, 1, 1, c.rc, c.qp, c.br, 501, nullptr};
        int err = 1;
        TovricEncoder* e = tovric_enc_create(&p, &err);
        EXPECT_EQ(err, c.expect);
        EXPECT_EQ(e != nullptr, c.expect == TOVRIC_OK);
        if (e && c.rc) {
            int v = 0, size = 4;
            EXPECT_EQ(tovric_enc_config(e, TOVRIC_ENC_PROP_QP, &v, &size), 0);
            EXPECT_EQ(v, 0);  // out of range with rate control: replaced by 0
        }
        tovric_enc_delete(e);
    }
    TovricEncParams bad_mode{2, 10, 10, 1, 1, 0, 24, 0, 501, nullptr};
    int err = 0;
    EXPECT_EQ(tovric_enc_create(&bad_mode, &err), nullptr);
    EXPECT_EQ(err, TOVRIC_E_UNSUPPORTED);
}

TEST(EncoderInstance, Properties) {
    Enc enc(32, 16, 24, 1);
    ASSERT_NE(enc.get(), nullptr);
    int v = 52, size = 4;
    EXPECT_EQ(tovric_enc_config(enc.get(), TOVRIC_ENC_SET_QP, &v, &size), TOVRIC_E_BAD_ARGUMENT);
    size = 4;
    EXPECT_EQ(tovric_enc_config(enc.get(), TOVRIC_ENC_PROP_QP, &v, &size), 0);
    EXPECT_EQ(v, 24);
    v = 0;
    EXPECT_EQ(tovric_enc_config(enc.get(), TOVRIC_ENC_SET_PRESET, &v, &size),
              TOVRIC_E_BAD_ARGUMENT);
    size = 2;
    EXPECT_EQ(tovric_enc_config(enc.get(), TOVRIC_ENC_PROP_WIDTH, &v, &size),
              TOVRIC_E_BAD_ARGUMENT);
    size = 4;
    EXPECT_EQ(tovric_enc_config(enc.get(), 999, &v, &size), TOVRIC_E_UNSUPPORTED);
    size = 0;
    EXPECT_EQ(tovric_enc_config(enc.get(), TOVRIC_ENC_PROP_COLOUR_SPACE, &v, &size), 0);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(v, 501);
    v = 33;
    size = 4;
    EXPECT_EQ(tovric_enc_config(enc.get(), TOVRIC_ENC_SET_WIDTH, &v, &size), TOVRIC_E_BAD_ARGUMENT);
    v = 20;
    EXPECT_EQ(tovric_enc_config(enc.get(), TOVRIC_ENC_SET_WIDTH, &v, &size), 0);
    v = 7;
    EXPECT_EQ(tovric_enc_config(enc.get(), TOVRIC_ENC_SET_BIT_RATE, &v, &size),
              TOVRIC_E_BAD_ARGUMENT);
    // Foreign or null instances.
    int word = 0;
    EXPECT_EQ(tovric_enc_config(reinterpret_cast<TovricEncoder*>(&word), 100, &v, &size),
              TOVRIC_E_BAD_ARGUMENT);
    EXPECT_EQ(tovric_enc_config(nullptr, 100, &v, &size), TOVRIC_E_BAD_ARGUMENT);
    tovric_enc_delete(reinterpret_cast<TovricEncoder*>(&word));
}

TEST(EncoderInstance, PushRefusesUnhandledSources) {
    Enc enc(16, 16, 24, 1);
    ASSERT_NE(enc.get(), nullptr);
    Image img(16, 16);
    TovricImageDesc d{};
    d.width = 16;
    d.height = 16;
    d.format = 150;  // a 2-byte layout
    d.row_bytes[0] = 64;
    d.origin[0] = img.px.data();
    EXPECT_EQ(tovric_enc_push(enc.get(), &d), TOVRIC_E_BAD_LAYOUT);
    d.format = 501;
    d.width = 0;
    EXPECT_EQ(tovric_enc_push(enc.get(), &d), TOVRIC_E_BAD_ARGUMENT);
    d.width = 17;  // wider than the instance
    EXPECT_EQ(tovric_enc_push(enc.get(), &d), TOVRIC_E_BAD_ARGUMENT);
    // Encoding before a header and a push is refused.
    Bytes out(4096);
    TovricBufferDesc o{out.data(), 4096};
    TovricEncStat st{};
    EXPECT_EQ(tovric_enc_encode_picture(enc.get(), &o, &st), TOVRIC_E_BAD_ARGUMENT);
    EXPECT_EQ(tovric_enc_encode_header(enc.get(), &o, nullptr), TOVRIC_E_BAD_ARGUMENT);
    TovricBufferDesc empty{out.data(), 0};
    EXPECT_EQ(tovric_enc_encode_header(enc.get(), &empty, &st), TOVRIC_E_BAD_ARGUMENT);
}

TEST(EncoderInstance, OutputTooSmallFails) {
    Enc enc(64, 64, 0, 1);
    ASSERT_NE(enc.get(), nullptr);
    Bytes h;
    ASSERT_GE(enc.header(&h), 0);
    Image img = make_image(64, 64, Content::kNoise, 9);
    TovricImageDesc d{};
    d.width = 64;
    d.height = 64;
    d.format = 501;
    d.row_bytes[0] = 256;
    d.origin[0] = img.px.data();
    ASSERT_EQ(tovric_enc_push(enc.get(), &d), 0);
    Bytes out(100);
    TovricBufferDesc o{out.data(), 100};
    TovricEncStat st{};
    EXPECT_LT(tovric_enc_encode_picture(enc.get(), &o, &st), 0);
}

TEST(EncoderClass, ContentClasses) {
    uint8_t flat[256], text[256], noise[256], grey[256], ramp[256];
    std::memset(flat, 200, 256);
    std::mt19937 rng(1);
    for (int i = 0; i < 256; ++i) {
        text[i] = (i % 16 < 2) ? 0 : 255;
        noise[i] = static_cast<uint8_t>(rng());
        grey[i] = static_cast<uint8_t>(i % 16 == 0 ? 105 : 100);
        ramp[i] = static_cast<uint8_t>(3 * (i % 16) + i / 16);
    }
    EXPECT_EQ(classify_macroblock(flat, flat, flat, 16, 16), 2);    // one colour
    EXPECT_EQ(classify_macroblock(ramp, flat, flat, 16, 16), 1);    // smooth, calm chroma
    EXPECT_EQ(classify_macroblock(ramp, noise, flat, 16, 16), 0);   // smooth, busy chroma
    EXPECT_EQ(classify_macroblock(noise, flat, flat, 16, 16), 5);   // busy, calm chroma
    EXPECT_EQ(classify_macroblock(noise, noise, flat, 16, 16), 0);  // busy everywhere
    EXPECT_EQ(classify_macroblock(text, flat, flat, 16, 16), 2);    // two colours
    EXPECT_EQ(classify_macroblock(grey, grey, grey, 16, 16), 3);    // narrow range

    // The colour planes' largest step decides between classes 1 and 0 of smooth content (the
    // limit plus 15): steps down the first column and into the last sample of a row count.
    struct Case {
        const char* what;
        int step, at;  // at: -1 rows alternate (first-column steps), else the column that steps
        int expected;
    };
    const Case cases[] = {
        {"rows alternate by 40", 40, -1, 0}, {"rows alternate by 20", 20, -1, 1},
        {"last column steps 40", 40, 15, 0}, {"first column steps 40", 40, 0, 0},
        {"last column steps 31", 31, 15, 1}, {"last column steps 32", 32, 15, 0},
    };
    for (const Case& c : cases) {
        uint8_t chroma[256];
        for (int i = 0; i < 256; ++i)
            chroma[i] = static_cast<uint8_t>(
                100 + (c.at < 0 ? ((i / 16) & 1) * c.step : (i % 16 == c.at ? c.step : 0)));
        EXPECT_EQ(classify_macroblock(ramp, flat, chroma, 16, 16), c.expected) << c.what;
    }
}

// ---- reconstruction identity over screen pictures -----------------------------------------

constexpr int kColourSpaces[] = {TOVRIC_CS_PLANAR, TOVRIC_CS_PLANAR_ALPHA, TOVRIC_CS_RGB,
                                 TOVRIC_CS_BGR,    TOVRIC_CS_RGBA,         TOVRIC_CS_BGRA,
                                 TOVRIC_CS_ARGB,   TOVRIC_CS_ABGR};

bool planar(int cs) {
    return cs < 100;
}
int planes_of(int cs) {
    return cs == TOVRIC_CS_PLANAR ? 3 : cs == TOVRIC_CS_PLANAR_ALPHA ? 4 : 1;
}
int packed_bytes(int cs) {
    return cs == TOVRIC_CS_RGB || cs == TOVRIC_CS_BGR ? 3 : 4;
}

// A picture in one of the codec's layouts: packed rows w x bytes apart, or planes w apart.
struct Layout {
    int cs = 0, w = 0, h = 0;
    std::vector<Bytes> planes;  // one (packed) or 3 / 4 (planar)

    Layout(int cs_, int w_, int h_) : cs(cs_), w(w_), h(h_) {
        const size_t row = static_cast<size_t>(planar(cs) ? w : w * packed_bytes(cs));
        planes.assign(static_cast<size_t>(planes_of(cs)), Bytes(row * h, 0));
    }
    int row_bytes() const { return planar(cs) ? w : w * packed_bytes(cs); }
    TovricImageDesc desc() {
        TovricImageDesc d{};
        d.width = w;
        d.height = h;
        d.format = cs;
        for (size_t p = 0; p < planes.size(); ++p) {
            d.origin[p] = planes[p].data();
            d.row_bytes[p] = row_bytes();
            d.rows[p] = h;
        }
        return d;
    }
    // Copies an image of this layout (the encoder's reconstruction) row by row.
    static Layout copy_of(const TovricImageDesc& img, int cs, int w, int h) {
        Layout out(cs, w, h);
        for (size_t p = 0; p < out.planes.size(); ++p)
            for (int y = 0; y < h; ++y)
                std::memcpy(out.planes[p].data() + static_cast<size_t>(y) * out.row_bytes(),
                            img.origin[p] + static_cast<ptrdiff_t>(y) * img.row_bytes[p],
                            static_cast<size_t>(out.row_bytes()));
        return out;
    }
};

// The B, G, R, A corpus picture in the layout of cs (planar: planes G, B, R, A).
Layout to_layout(const screen_corpus::Picture& pic, int cs) {
    Layout out(cs, pic.width, pic.height);
    const size_t n = static_cast<size_t>(pic.width) * pic.height;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* s = pic.px.data() + 4 * i;
        const uint8_t b = s[0], g = s[1], r = s[2], a = s[3];
        if (planar(cs)) {
            out.planes[0][i] = g;
            out.planes[1][i] = b;
            out.planes[2][i] = r;
            if (cs == TOVRIC_CS_PLANAR_ALPHA) out.planes[3][i] = a;
            continue;
        }
        uint8_t* d = out.planes[0].data() + i * static_cast<size_t>(packed_bytes(cs));
        const uint8_t orders[][4] = {{r, g, b, 0}, {b, g, r, 0}, {r, g, b, a},
                                     {b, g, r, a}, {a, r, g, b}, {a, b, g, r}};
        const int k = cs == TOVRIC_CS_RGB ? 0 : cs == TOVRIC_CS_BGR ? 1 : 2 + (cs - TOVRIC_CS_RGBA);
        std::memcpy(d, orders[k], static_cast<size_t>(packed_bytes(cs)));
    }
    return out;
}

struct CorpusRun {
    int qp, preset, workers, cs, intra_period;
};

std::string describe(const CorpusRun& r) {
    return "qp " + std::to_string(r.qp) + " preset " + std::to_string(r.preset) + " workers " +
           std::to_string(r.workers) + " cs " + std::to_string(r.cs) + " period " +
           std::to_string(r.intra_period);
}

// Encodes the pictures as one stream, keeping the encoder's reconstruction of each; decodes the
// stream with `decode_workers` and checks that every decoded picture is that reconstruction bit
// for bit, and at quantiser 0 with a packed layout also the source.
void check_identity(const std::vector<screen_corpus::Picture>& pics, const CorpusRun& run,
                    int decode_workers, const std::string& what,
                    std::vector<Bytes>* streams = nullptr) {
    const int w = pics[0].width, h = pics[0].height;
    TovricThreadOps eops{};
    tovric_thread_ops_init(&eops, run.workers);
    TovricEncParams params{1, w, h, 1, run.intra_period, 0, run.qp, 0, run.cs, &eops};
    int err = 0;
    std::unique_ptr<TovricEncoder, void (*)(TovricEncoder*)> enc(tovric_enc_create(&params, &err),
                                                                 tovric_enc_delete);
    ASSERT_NE(enc, nullptr) << what << " " << err;
    int preset = run.preset, size = 4;
    ASSERT_EQ(tovric_enc_config(enc.get(), TOVRIC_ENC_SET_PRESET, &preset, &size), 0);
    Bytes out(static_cast<size_t>(tovric_enc_max_picture_bytes(w, h, run.workers)));
    TovricBufferDesc ob{out.data(), static_cast<int32_t>(out.size())};
    TovricEncStat st{};
    ASSERT_GE(tovric_enc_encode_header(enc.get(), &ob, &st), 0);
    Stream stream;
    stream.header.assign(out.begin(), out.begin() + st.bytes);
    std::vector<Layout> sources, recons;
    for (const auto& pic : pics) {
        sources.push_back(to_layout(pic, run.cs));
        TovricImageDesc d = sources.back().desc();
        ASSERT_EQ(tovric_enc_push(enc.get(), &d), 0) << what;
        ASSERT_EQ(tovric_enc_encode_picture(enc.get(), &ob, &st), 0) << what;
        stream.pictures.emplace_back(out.begin(), out.begin() + st.bytes);
        TovricImageDesc* rec = nullptr;
        ASSERT_EQ(tovric_enc_config(enc.get(), TOVRIC_ENC_PROP_RECON, &rec, &size), 0);
        ASSERT_NE(rec, nullptr);
        recons.push_back(Layout::copy_of(*rec, run.cs, w, h));
        rec->release(rec);
    }
    if (streams) *streams = stream.pictures;

    TovricThreadOps dops{};
    tovric_thread_ops_init(&dops, decode_workers);
    TovricDecParams dp{1, &dops};
    std::unique_ptr<TovricDecoder, void (*)(TovricDecoder*)> dec(tovric_dec_create(&dp, &err),
                                                                 tovric_dec_delete);
    ASSERT_NE(dec, nullptr);
    TovricBufferDesc in{stream.header.data(), static_cast<int32_t>(stream.header.size())};
    TovricDecodeStat ds{};
    ASSERT_GE(tovric_dec_decode(dec.get(), &in, &ds), 0);
    for (size_t i = 0; i < stream.pictures.size(); ++i) {
        in = TovricBufferDesc{stream.pictures[i].data(),
                              static_cast<int32_t>(stream.pictures[i].size())};
        ASSERT_EQ(tovric_dec_decode(dec.get(), &in, &ds), 0) << what << " picture " << i;
        ASSERT_GE(ds.picture_number, 0);
        Layout got(run.cs, w, h);
        TovricImageDesc d = got.desc();
        ASSERT_EQ(tovric_dec_pull(dec.get(), &d), 0);
        EXPECT_TRUE(got.planes == recons[i].planes) << what << " picture " << i;
        if (run.qp == 0 && !planar(run.cs)) {
            EXPECT_TRUE(got.planes == sources[i].planes)
                << what << " picture " << i << ": lossless differs";
        }
    }
    tovric_thread_ops_clear(&eops);
    tovric_thread_ops_clear(&dops);
}

constexpr int kCorpusW = 112, kCorpusH = 144;
constexpr int kQuantisers[] = {0, 12, 24, 40, 51};
constexpr int kWorkerCounts[] = {1, 3, 4};

// Every picture of the corpus at every quantiser; presets, worker counts and colour spaces
// turn over so that each meets every picture and quantiser.
TEST(EncoderCorpus, DecoderRebuildsTheEncodersReconstruction) {
    int turn = 0;
    for (screen_corpus::Kind kind : screen_corpus::kAllKinds) {
        const std::vector<screen_corpus::Picture> pics{
            screen_corpus::make(kind, kCorpusW, kCorpusH, 77)};
        for (int qp : kQuantisers) {
            for (int k = 0; k < 2; ++k, ++turn) {
                const CorpusRun run{qp, 1 + turn % 5, kWorkerCounts[turn % 3],
                                    kColourSpaces[turn % 8], 1};
                check_identity(pics, run, kWorkerCounts[(turn + 1) % 3],
                               std::string(screen_corpus::name(kind)) + " " + describe(run));
            }
        }
    }
}

// Quantiser 0 with a packed layout is lossless for every picture, preset and colour space.
TEST(EncoderCorpus, QuantiserZeroIsLosslessInEveryPackedLayout) {
    int turn = 0;
    for (screen_corpus::Kind kind : screen_corpus::kAllKinds) {
        const std::vector<screen_corpus::Picture> pics{
            screen_corpus::make(kind, kCorpusW, kCorpusH, 5)};
        for (int cs : kColourSpaces) {
            if (planar(cs)) continue;
            const CorpusRun run{0, 1 + turn % 5, kWorkerCounts[turn % 3], cs, 1};
            ++turn;
            check_identity(pics, run, 1,
                           std::string(screen_corpus::name(kind)) + " " + describe(run));
        }
    }
}

// Predicted sequences (strokes added, the page scrolled): every picture of the stream decodes
// to the encoder's reconstruction.
TEST(EncoderCorpus, PredictedSequencesDecodeToTheReconstruction) {
    const auto pics = screen_corpus::sequence(kCorpusW, kCorpusH, 5, 31);
    int turn = 0;
    for (int qp : kQuantisers) {
        for (int cs : {TOVRIC_CS_BGRA, TOVRIC_CS_PLANAR, TOVRIC_CS_PLANAR_ALPHA, TOVRIC_CS_RGB}) {
            const CorpusRun run{qp, 1 + turn % 5, kWorkerCounts[turn % 3], cs, turn % 2 ? 0 : 3};
            ++turn;
            check_identity(pics, run, kWorkerCounts[turn % 3], "sequence " + describe(run));
        }
    }
}

// The picture's stream at a preset (intra, 501).
Bytes preset_stream(const screen_corpus::Picture& pic, int qp, int preset) {
    TovricEncParams params{1, pic.width, pic.height, 1, 1, 0, qp, 0, TOVRIC_CS_BGRA, nullptr};
    int err = 0;
    std::unique_ptr<TovricEncoder, void (*)(TovricEncoder*)> enc(tovric_enc_create(&params, &err),
                                                                 tovric_enc_delete);
    EXPECT_NE(enc, nullptr);
    if (!enc) return {};
    int size = 4;
    EXPECT_EQ(tovric_enc_config(enc.get(), TOVRIC_ENC_SET_PRESET, &preset, &size), 0);
    Bytes out(static_cast<size_t>(tovric_enc_max_picture_bytes(pic.width, pic.height, 1)));
    TovricBufferDesc ob{out.data(), static_cast<int32_t>(out.size())};
    TovricEncStat st{};
    EXPECT_GE(tovric_enc_encode_header(enc.get(), &ob, &st), 0);
    TovricImageDesc d{};
    d.width = pic.width;
    d.height = pic.height;
    d.format = TOVRIC_CS_BGRA;
    d.row_bytes[0] = pic.width * 4;
    d.origin[0] = const_cast<uint8_t*>(pic.px.data());
    EXPECT_EQ(tovric_enc_push(enc.get(), &d), 0);
    EXPECT_EQ(tovric_enc_encode_picture(enc.get(), &ob, &st), 0);
    out.resize(static_cast<size_t>(st.bytes));
    return out;
}

// Presets 4 and 5 weigh codings against intra trials, preset 5 tries every intra mode; presets
// 1 to 3 differ only in predicted pictures, so an intra picture codes alike under them.
TEST(EncoderCorpus, PresetsGiveDifferentStreamsWhereTheyDecideDifferently) {
    const auto photo = screen_corpus::make(screen_corpus::Kind::kPhoto, 96, 96, 3);
    const auto ink = screen_corpus::make(screen_corpus::Kind::kHandwriting1000, 96, 96, 3);
    EXPECT_EQ(preset_stream(photo, 24, 1), preset_stream(photo, 24, 3));
    EXPECT_NE(preset_stream(photo, 24, 3), preset_stream(photo, 24, 4));
    EXPECT_NE(preset_stream(ink, 0, 4), preset_stream(ink, 0, 5));
    EXPECT_EQ(preset_stream(ink, 0, 2), preset_stream(ink, 0, 3));
}

// ---- decisions ------------------------------------------------------------------------------

// Colour bands running at the slopes of the angular modes (steep and shallow, both ways), so
// that preset 5's every-mode trial picks the in-between directions in the colour-transform
// planes of RGB pictures: the decoder rebuilds the reconstruction at every lossy quantiser and
// with either kernel set.
screen_corpus::Picture slanted_bands(int w, int h) {
    screen_corpus::Picture p(w, h);
    const int slopes[][2] = {{21, 32}, {5, 32}, {32, 21}, {32, 5}, {-21, 32}, {-5, 32}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int* s = slopes[(y / 16 * 3 + x / 16) % 6];
            const int t = (x * s[1] + y * s[0]) / 4;
            uint8_t* d = p.at(x, y);
            d[0] = static_cast<uint8_t>(128 + 100 * ((t / 9) % 2) - t % 7);
            d[1] = static_cast<uint8_t>(60 + 3 * (t % 50));
            d[2] = static_cast<uint8_t>(250 - 2 * (t % 90));
            d[3] = 255;
        }
    return p;
}

TEST(EncoderIntraDecision, EveryModeTrialOfRgbPlanesDecodesToTheReconstruction) {
    const std::vector<screen_corpus::Picture> pics{slanted_bands(96, 96)};
    for (int qp : {12, 24, 40})
        for (int cs : {TOVRIC_CS_BGRA, TOVRIC_CS_RGB})
            for (int workers : {1, 3}) {
                const CorpusRun run{qp, 5, workers, cs, 1};
                check_identity(pics, run, 1, "slanted bands " + describe(run));
            }
}

// The mb_type of the first macroblock of a picture's first slice (the bits after the 14 bytes
// of unit and slice header): 0 and 1 copies, 2 + u(2) otherwise.
int first_mb_type(const Bytes& picture) {
    if (picture.size() < 15) return -1;
    const uint8_t b = picture[14];
    if (b & 0x80) return 0;
    if (b & 0x40) return 1;
    return 2 + ((b >> 4) & 3);
}

// Photographic content of planar pictures: presets 1 to 3 take the content class's level-DPCM
// coding; presets 4 and 5 weigh it against intra coding with halved colour planes, which wins
// and takes fewer bytes at every quantiser.
TEST(EncoderIntraDecision, PlanarPhotoIsIntraCodedWhenWeighed) {
    const std::vector<screen_corpus::Picture> photo{
        screen_corpus::make(screen_corpus::Kind::kPhoto, 64, 64, 9)};
    for (int cs : {TOVRIC_CS_PLANAR, TOVRIC_CS_PLANAR_ALPHA}) {
        for (int qp : {0, 24, 40}) {
            size_t by_class = 0;
            for (int preset : {1, 4, 5}) {
                const CorpusRun run{qp, preset, 1, cs, 1};
                std::vector<Bytes> streams;
                check_identity(photo, run, 1, "photo " + describe(run), &streams);
                ASSERT_EQ(streams.size(), 1u);
                if (preset == 1) {
                    EXPECT_EQ(first_mb_type(streams[0]), 2) << describe(run);
                    by_class = streams[0].size();
                    continue;
                }
                EXPECT_EQ(first_mb_type(streams[0]), 3) << describe(run);
                EXPECT_LT(streams[0].size(), by_class) << describe(run);
            }
        }
    }
}

// The picture moved right by `dx` pixels; the columns that come in are paper.
screen_corpus::Picture shifted_right(const screen_corpus::Picture& p, int dx) {
    screen_corpus::Picture out(p.width, p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            uint8_t* d = out.at(x, y);
            if (x < dx) {
                d[0] = d[1] = d[2] = 250;
                d[3] = 255;
            } else {
                std::memcpy(d, p.px.data() + (static_cast<size_t>(y) * p.width + x - dx) * 4, 4);
            }
        }
    return out;
}

// A picture moved sideways (no row-hash copy finds it) is predicted from the previous picture
// with motion vectors: the predicted picture decodes to the reconstruction and takes fewer bytes
// than the same picture intra-coded (at quantiser 0 less than half). Grainy or sharp content
// fails the skip test at the predicted vector, so only presets 4 and 5, which search anyway,
// find its motion; the hexagon search of preset 4 loses its way on thin ink, the full search
// of preset 5 does not.
TEST(EncoderPredicted, SidewaysMotionIsPredictedFromThePreviousPicture) {
    struct Case {
        screen_corpus::Kind kind;
        int preset;
        int qp;
        int percent;  // largest size of the predicted picture against the intra-coded one
    };
    const Case cases[] = {{screen_corpus::Kind::kPhoto, 4, 0, 50},
                          {screen_corpus::Kind::kPhoto, 5, 0, 50},
                          {screen_corpus::Kind::kPhoto, 4, 24, 75},
                          {screen_corpus::Kind::kPhoto, 5, 24, 75},
                          {screen_corpus::Kind::kHandwriting1000, 5, 0, 99},
                          {screen_corpus::Kind::kHandwriting1000, 5, 24, 75}};
    for (const Case& c : cases) {
        const auto first = screen_corpus::make(c.kind, 96, 96, 21);
        const std::vector<screen_corpus::Picture> pics{first, shifted_right(first, 3)};
        for (int cs : {TOVRIC_CS_BGRA, TOVRIC_CS_PLANAR}) {
            const CorpusRun intra{c.qp, c.preset, 1, cs, 1};
            std::vector<Bytes> alone;
            check_identity({pics[1]}, intra, 1, "alone " + describe(intra), &alone);
            const CorpusRun run{c.qp, c.preset, 1, cs, 0};
            const std::string what = std::string(screen_corpus::name(c.kind)) + " " + describe(run);
            std::vector<Bytes> streams;
            check_identity(pics, run, 1, what, &streams);
            ASSERT_EQ(streams.size(), 2u);
            ASSERT_EQ(alone.size(), 1u);
            EXPECT_LT(streams[1].size() * 100, alone[0].size() * static_cast<size_t>(c.percent))
                << what;
        }
    }
}

// Presets 1 to 3 take the skip test's choice: a picture that changed by less than the skip
// threshold at the predicted vector is a predicted copy (no residual), so a faint change costs
// a few bits a macroblock; at quantiser 0 the threshold is 0 and the change is coded.
TEST(EncoderPredicted, SmallChangesAreSkippedAtLossyQuantisers) {
    const auto first = screen_corpus::make(screen_corpus::Kind::kRuled, 96, 96, 4);
    screen_corpus::Picture second = first;
    for (size_t i = 0; i < second.px.size(); i += 4 * 7)
        second.px[i + 1] = static_cast<uint8_t>(second.px[i + 1] ^ 1);
    const std::vector<screen_corpus::Picture> pics{first, second};
    for (int preset : {1, 3}) {
        std::vector<Bytes> lossy, lossless;
        check_identity(pics, {24, preset, 1, TOVRIC_CS_BGRA, 0}, 1, "lossy", &lossy);
        check_identity(pics, {0, preset, 1, TOVRIC_CS_BGRA, 0}, 1, "lossless", &lossless);
        ASSERT_EQ(lossy.size(), 2u);
        ASSERT_EQ(lossless.size(), 2u);
        // 36 macroblocks of a few bits each, against the coded change.
        EXPECT_LT(lossy[1].size(), 60u) << preset;
        EXPECT_GT(lossless[1].size(), 4 * lossy[1].size()) << preset;
    }
}

// Content that returns to an older state (an undo) is copied from the macroblocks' reference
// history instead of being coded again: in every colour space and at every quantiser the
// returning picture is a few bits a macroblock and decodes to the reconstruction.
TEST(EncoderPredicted, OlderContentComesBackFromTheReferenceHistory) {
    const auto page = screen_corpus::make(screen_corpus::Kind::kHandwriting100, 96, 96, 8);
    screen_corpus::Picture inked = page;
    std::mt19937 rng(3);
    screen_corpus::strokes(inked, 40, rng);
    screen_corpus::Picture other = page;
    screen_corpus::strokes(other, 40, rng);
    // The page, more ink, the page again, other ink, then the first ink again.
    const std::vector<screen_corpus::Picture> pics{page, inked, page, other, inked};
    for (int cs : {TOVRIC_CS_BGRA, TOVRIC_CS_PLANAR_ALPHA, TOVRIC_CS_RGB}) {
        for (int qp : {0, 24}) {
            const CorpusRun run{qp, 3, 1, cs, 0};
            std::vector<Bytes> streams;
            check_identity(pics, run, 1, "undo " + describe(run), &streams);
            ASSERT_EQ(streams.size(), pics.size());
            ASSERT_GT(streams[1].size(), 400u) << describe(run);
            // The slice headers and 36 macroblocks of at most a byte in each pass.
            EXPECT_LT(streams[2].size(), 90u) << describe(run);
            EXPECT_LT(streams[4].size(), 90u) << describe(run);
        }
    }
}

// A change confined to one colour plane (a faint blue tint over grainy paper: only the blue
// samples change, by a little) is coded as that plane's residual on the previous picture
// (SUB_PLANE, plane_sel naming the plane): the predicted picture of one macroblock starts with
// mb_type 3, sub-mode 3 and the plane, decodes to the reconstruction, and is lossless at
// quantiser 0 in packed layouts. A change in two planes is coded otherwise.
TEST(EncoderPredicted, OneChangedPlaneIsCodedAlone) {
    screen_corpus::Picture paper(16, 16);
    std::mt19937 rng(12);
    for (size_t i = 0; i < paper.px.size(); ++i)
        paper.px[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : 100 + rng() % 120);
    screen_corpus::Picture blue = paper, two = paper;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int tint = 1 + static_cast<int>(rng() % 3);
            blue.at(x, y)[0] = static_cast<uint8_t>(blue.at(x, y)[0] - tint);  // blue
            two.at(x, y)[0] = blue.at(x, y)[0];
            two.at(x, y)[2] = static_cast<uint8_t>(two.at(x, y)[2] - tint);  // and red
        }
    struct Case {
        int cs, qp;
        int plane;  // plane_sel expected, -1 any
    };
    // Planar pictures are G, B, R planes.
    const Case cases[] = {{TOVRIC_CS_PLANAR, 0, 1},        {TOVRIC_CS_PLANAR, 24, 1},
                          {TOVRIC_CS_PLANAR_ALPHA, 24, 1}, {TOVRIC_CS_BGRA, 0, -1},
                          {TOVRIC_CS_RGB, 0, -1},          {TOVRIC_CS_ARGB, 24, -1}};
    for (const Case& c : cases) {
        for (int preset : {1, 4}) {
            const CorpusRun run{c.qp, preset, 1, c.cs, 0};
            std::vector<Bytes> streams;
            // The tint taken away again: SUB_PLANE rewrote the newest history entry in place,
            // so the paper is not an older entry to copy.
            check_identity({paper, blue, paper}, run, 1, "one plane " + describe(run), &streams);
            ASSERT_EQ(streams.size(), 3u);
            ASSERT_GT(streams[1].size(), 14u);
            const uint8_t b = streams[1][14];
            EXPECT_EQ(b >> 2, 0x07) << describe(run);  // 0001: mb_type 3; 11: SUB_PLANE
            if (c.plane >= 0) {
                EXPECT_EQ(b & 3, c.plane) << describe(run);
            } else {
                EXPECT_LT(b & 3, 3) << describe(run);
            }
            check_identity({paper, two}, run, 1, "two planes " + describe(run), &streams);
            ASSERT_EQ(streams.size(), 2u);
            ASSERT_GT(streams[1].size(), 14u);
            EXPECT_NE(streams[1][14] >> 2, 0x07) << describe(run);
        }
    }
}

// Level DPCM of planar pictures codes planes 1 and 2 at half resolution (chroma_half) when
// that is cheaper by the level-DPCM weighing: detailed plane 0 with chroma varying in 2x2
// cells at quantiser 24. At quantiser 0 only an exact rebuild would do, and the planes stay
// whole. The flag is the bit after the type code (0000) of the first macroblock.
TEST(EncoderDpcm, PlanarChromaIsHalvedWhenCheaper) {
    screen_corpus::Picture pic(16, 16);
    std::mt19937 rng(5);
    for (int y = 0; y < 16; y += 2)
        for (int x = 0; x < 16; x += 2) {
            const uint8_t b = static_cast<uint8_t>(80 + rng() % 60);
            const uint8_t r = static_cast<uint8_t>(90 + rng() % 60);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    uint8_t* px = pic.at(x + dx, y + dy);
                    px[0] = b;
                    // Columns of dark and light ink, a little different on each row.
                    px[1] = static_cast<uint8_t>(((x + dx) & 1 ? 20 : 200) + 3 * (x + dx) +
                                                 (y + dy) % 3);
                    px[2] = r;
                    px[3] = 255;
                }
        }
    for (int cs : {TOVRIC_CS_PLANAR, TOVRIC_CS_PLANAR_ALPHA}) {
        for (int qp : {0, 24, 40}) {
            const CorpusRun run{qp, 1, 1, cs, 1};
            std::vector<Bytes> streams;
            check_identity({pic}, run, 1, "dpcm " + describe(run), &streams);
            ASSERT_EQ(streams.size(), 1u);
            ASSERT_GT(streams[0].size(), 14u);
            const uint8_t b = streams[0][14];
            EXPECT_EQ(b >> 4, 0) << describe(run);  // mb_type 2
            EXPECT_EQ((b >> 3) & 1, qp ? 1 : 0) << describe(run);
        }
    }
}

// A palette macroblock after one that left a long kept palette: two of its colours in thin
// stripes would cost the long palette's index width in every run, so it takes a palette of its
// own colours instead. Coded after the many-coloured macroblock it takes no more bytes than
// coded alone (where its palette is new anyway).
TEST(EncoderPalette, FewColoursAfterManyTakeTheirOwnPalette) {
    std::mt19937 rng(9);
    uint8_t colours[30][3];
    for (auto& c : colours)
        for (auto& v : c) v = static_cast<uint8_t>(rng());
    auto paint = [&](screen_corpus::Picture& p, int x0, bool stripes) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint8_t* c = stripes ? colours[x & 1] : colours[rng() % 30];
                uint8_t* px = p.at(x0 + x, y);
                std::memcpy(px, c, 3);
                px[3] = 255;
            }
    };
    screen_corpus::Picture many(16, 16), few(16, 16), both(32, 16);
    paint(many, 0, false);
    paint(few, 0, true);
    for (int y = 0; y < 16; ++y) {
        std::memcpy(both.at(0, y), many.at(0, y), 16 * 4);
        std::memcpy(both.at(16, y), few.at(0, y), 16 * 4);
    }
    for (int qp : {0, 24}) {
        const CorpusRun run{qp, 3, 1, TOVRIC_CS_RGB, 1};
        std::vector<Bytes> a, b, ab;
        check_identity({many}, run, 1, "many " + describe(run), &a);
        check_identity({few}, run, 1, "few " + describe(run), &b);
        check_identity({both}, run, 1, "both " + describe(run), &ab);
        ASSERT_EQ(ab.size(), 1u);
        // One slice header (14 bytes) fewer; a byte of alignment either way.
        EXPECT_LE(ab[0].size(), a[0].size() + b[0].size() - 14 + 1) << describe(run);
    }
}

// The motion search's cost of a vector component grows with the offset like the bits of its
// code, scaled by the quantiser's motion multiplier; it is symmetric, and constant over the
// quantiser runs that share a multiplier.
TEST(EncoderMotionCost, ComponentCostsByQuantiser) {
    struct Row {
        int qp;
        int cost[5];  // offsets 0 to 4
    };
    const Row rows[] = {
        {0, {0, 3, 4, 5, 6}}, {26, {3, 18, 24, 28, 31}}, {51, {65, 338, 444, 520, 578}}};
    for (const Row& r : rows)
        for (int d = 0; d <= 4; ++d) {
            EXPECT_EQ(enc_mv_cost(r.qp, d), r.cost[d]) << r.qp << " " << d;
            EXPECT_EQ(enc_mv_cost(r.qp, -d), r.cost[d]) << r.qp << " " << -d;
        }
    for (const auto& run : {std::pair{0, 15}, std::pair{16, 19}, std::pair{20, 22},
                            std::pair{23, 25}, std::pair{27, 28}})
        for (int qp = run.first; qp <= run.second; ++qp)
            EXPECT_EQ(enc_mv_cost(qp, 7), enc_mv_cost(run.first, 7)) << qp;
    for (int d = 1; d < 64; ++d) EXPECT_GE(enc_mv_cost(30, d), enc_mv_cost(30, d - 1)) << d;
    EXPECT_LT(enc_mv_cost(15, 3), enc_mv_cost(16, 3));
}

// A translucent highlighter over ruled paper is smooth colour: at preset 3 its many-coloured
// palettes are weighed against intra coding, so the lossy picture is smaller than the lossless
// one.
TEST(EncoderPalette, SmoothPalettesAreWeighedAtEveryPreset) {
    for (uint32_t seed : {3u, 8u}) {
        const auto pic = screen_corpus::make(screen_corpus::Kind::kHighlighter, 160, 160, seed);
        std::vector<Bytes> lossless, lossy;
        check_identity({pic}, {0, 3, 1, TOVRIC_CS_BGRA, 1}, 1, "lossless", &lossless);
        check_identity({pic}, {24, 3, 1, TOVRIC_CS_BGRA, 1}, 1, "lossy", &lossy);
        ASSERT_EQ(lossless.size(), 1u);
        ASSERT_EQ(lossy.size(), 1u);
        EXPECT_LT(lossy[0].size(), lossless[0].size()) << seed;
    }
}

// The stream header's set-up installs the per-stream slots: the DPCM coder by quantiser, the
// intra unit by layout, the motion search by preset (the full search for preset 5).
TEST(EncoderSlots, SetUpInstallsTheStreamsRoutines) {
    struct Slots {
        EncSlotFn dpcm, unit, alpha, plane_u8, plane_s16, search_colour, search_alpha;
    };
    auto slots_of = [](int qp, int cs, int preset) {
        TovricEncParams params{1, 64, 48, 1, 0, 0, qp, 0, cs, nullptr};
        int err = 0;
        std::unique_ptr<TovricEncoder, void (*)(TovricEncoder*)> enc(
            tovric_enc_create(&params, &err), tovric_enc_delete);
        EXPECT_NE(enc, nullptr);
        if (!enc) return Slots{};
        int size = 4;
        EXPECT_EQ(tovric_enc_config(enc.get(), TOVRIC_ENC_SET_PRESET, &preset, &size), 0);
        Bytes out(64);
        TovricBufferDesc ob{out.data(), 64};
        TovricEncStat st{};
        EXPECT_GE(tovric_enc_encode_header(enc.get(), &ob, &st), 0);
        const TovricEncTable& t = enc->table;
        return Slots{t.dpcm_vertical,    t.mode_decision[0], t.mode_decision[1], t.mode_decision[2],
                     t.mode_decision[3], t.mode_decision[4], t.mode_decision[5]};
    };
    const Slots lossless = slots_of(0, TOVRIC_CS_BGRA, 3);
    const Slots lossy = slots_of(24, TOVRIC_CS_BGRA, 3);
    const Slots planar = slots_of(24, TOVRIC_CS_PLANAR_ALPHA, 3);
    const Slots full = slots_of(24, TOVRIC_CS_BGRA, 5);
    for (const Slots& s : {lossless, lossy, planar, full}) {
        EXPECT_NE(s.dpcm, nullptr);
        EXPECT_NE(s.unit, nullptr);
        EXPECT_NE(s.alpha, nullptr);
        EXPECT_NE(s.search_colour, nullptr);
        EXPECT_EQ(s.search_colour, s.search_alpha);
    }
    EXPECT_NE(lossless.dpcm, lossy.dpcm);
    EXPECT_EQ(lossy.dpcm, planar.dpcm);
    EXPECT_NE(lossy.unit, planar.unit);
    EXPECT_EQ(lossy.unit, lossless.unit);
    EXPECT_NE(lossy.search_colour, full.search_colour);
    EXPECT_EQ(lossy.search_colour, planar.search_colour);
    // The single-plane decisions exist for RGB pictures only.
    for (const Slots& s : {lossless, lossy, full}) {
        EXPECT_NE(s.plane_u8, nullptr);
        EXPECT_NE(s.plane_s16, nullptr);
    }
    EXPECT_EQ(planar.plane_u8, nullptr);
    EXPECT_EQ(planar.plane_s16, nullptr);
}

// The colour unit of RGB pictures decides each colour-transform plane through slot 19: a
// routine put in the slot after the set-up is called three times for every intra-coded
// macroblock (and only then), and passing the calls on leaves the stream as it was.
EncSlotFn g_plane_s16 = nullptr;
int g_plane_calls = 0;
int g_plane_seen = 0;

void counting_plane_s16(TovricEncoder* enc, TovricEncSlice* sl, int plane, const uint16_t* top,
                        const uint16_t* left, const uint16_t* src, uint16_t* rec, int qp) {
    ++g_plane_calls;
    g_plane_seen |= 1 << plane;
    reinterpret_cast<EncIntraPlaneS16Fn>(g_plane_s16)(enc, sl, plane, top, left, src, rec, qp);
}

TEST(EncoderSlots, ColourUnitDecidesItsPlanesThroughTheSlot) {
    const auto pic = screen_corpus::make(screen_corpus::Kind::kPhoto, 48, 32, 6);
    for (int qp : {0, 24}) {
        auto encode = [&](bool count) {
            TovricEncParams params{1, 48, 32, 1, 1, 0, qp, 0, TOVRIC_CS_BGRA, nullptr};
            int err = 0;
            std::unique_ptr<TovricEncoder, void (*)(TovricEncoder*)> enc(
                tovric_enc_create(&params, &err), tovric_enc_delete);
            EXPECT_NE(enc, nullptr);
            if (!enc) return Bytes{};
            Bytes out(static_cast<size_t>(tovric_enc_max_picture_bytes(48, 32, 1)));
            TovricBufferDesc ob{out.data(), static_cast<int32_t>(out.size())};
            TovricEncStat st{};
            EXPECT_GE(tovric_enc_encode_header(enc.get(), &ob, &st), 0);
            if (count) {
                g_plane_s16 = enc->table.mode_decision[3];
                enc->table.mode_decision[3] = reinterpret_cast<EncSlotFn>(counting_plane_s16);
            }
            TovricImageDesc d{};
            d.width = 48;
            d.height = 32;
            d.format = TOVRIC_CS_BGRA;
            d.row_bytes[0] = 48 * 4;
            d.origin[0] = const_cast<uint8_t*>(pic.px.data());
            EXPECT_EQ(tovric_enc_push(enc.get(), &d), 0);
            EXPECT_EQ(tovric_enc_encode_picture(enc.get(), &ob, &st), 0);
            out.resize(static_cast<size_t>(st.bytes));
            return out;
        };
        g_plane_calls = 0;
        g_plane_seen = 0;
        const Bytes plain = encode(false);
        EXPECT_EQ(g_plane_calls, 0);
        const Bytes counted = encode(true);
        EXPECT_EQ(plain, counted) << qp;
        EXPECT_GT(g_plane_calls, 0) << qp;
        EXPECT_EQ(g_plane_calls % 3, 0) << qp;
        EXPECT_EQ(g_plane_seen, 7) << qp;
    }
}

// Nearly flat content (content class 3: few steps, all small) is intra-coded with qp_clamp set,
// at the slice's lower second quantiser; a smooth ramp (class 1) at the slice quantiser. The
// flag is the bit after the first macroblock's type code.
TEST(EncoderIntraDecision, NearlyFlatContentClampsTheQuantiser) {
    auto picture = [](bool ramp) {
        screen_corpus::Picture p(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                uint8_t* d = p.at(x, y);
                const int v = ramp ? 40 + 3 * x + 2 * y : (x % 8 == 0 ? 103 : 100);
                d[0] = d[1] = d[2] = static_cast<uint8_t>(v);
                d[3] = 255;
            }
        return p;
    };
    for (int cs : {TOVRIC_CS_BGRA, TOVRIC_CS_PLANAR}) {
        for (bool ramp : {false, true}) {
            const CorpusRun run{40, 1, 1, cs, 1};
            std::vector<Bytes> streams;
            check_identity({picture(ramp)}, run, 1, describe(run), &streams);
            ASSERT_EQ(streams.size(), 1u);
            ASSERT_EQ(first_mb_type(streams[0]), 3) << describe(run) << " ramp " << ramp;
            const int qp_clamp = (streams[0][14] >> 3) & 1;
            EXPECT_EQ(qp_clamp, ramp ? 0 : 1) << describe(run);
        }
    }
}

// Ink on a transparent layer: the lossy alpha plane is decided block by block (16x16, 8x8 or
// 4x4 blocks of the estimated direction, DC or planar), so a lossy picture takes fewer bytes
// than the lossless one, and fewer still at a coarser quantiser, at every preset.
TEST(EncoderIntraDecision, LossyInkTakesFewerBytesThanLossless) {
    const std::vector<screen_corpus::Picture> ink{
        screen_corpus::make(screen_corpus::Kind::kHandwriting1000, 128, 128, 6)};
    for (int preset : {1, 3, 4, 5}) {
        size_t bytes[3] = {};
        const int qps[3] = {0, 24, 40};
        for (int i = 0; i < 3; ++i) {
            const CorpusRun run{qps[i], preset, 1, TOVRIC_CS_BGRA, 1};
            std::vector<Bytes> streams;
            check_identity(ink, run, 1, "ink " + describe(run), &streams);
            ASSERT_EQ(streams.size(), 1u);
            bytes[i] = streams[0].size();
        }
        EXPECT_LT(bytes[1], bytes[0]) << preset;
        EXPECT_LT(bytes[2], bytes[1]) << preset;
    }
}

// Lossy slices: macroblocks within the quantiser's reach of their left neighbour (a soft edge
// that drifts by a level a macroblock) are written as copies of it, with the error bounded; a
// drift beyond the reach is coded.
TEST(EncoderCopies, NearlyEqualNeighboursAreCopiedAtLossyQuantisers) {
    auto drift = [](int step) {
        Image img(512, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 512; ++x) {
                uint8_t* p = img.at(x, y);
                const int edge = std::clamp(40 + 12 * (y - 8) + step * (x / 16), 0, 255);
                p[0] = p[1] = static_cast<uint8_t>(edge);
                p[2] = 200;
                p[3] = 255;
            }
        return img;
    };
    const Image slow = drift(1), fast = drift(20);
    std::vector<Image> a{slow}, b{fast};
    const Stream sa = encode(a, 24, 1), sb = encode(b, 24, 1);
    EXPECT_LE(max_error(slow, decode(sa, slow.w, slow.h, 1)[0]), 12);
    EXPECT_LT(sa.pictures[0].size() * 2, sb.pictures[0].size());
    EXPECT_LE(max_error(fast, decode(sb, fast.w, fast.h, 1)[0]), 48);
}

// Ruled paper with its margin line (a soft vertical line through a column of macroblocks, in
// colours a palette would take) costs fewer bytes lossy than lossless: at lossy quantisers those
// macroblocks take level DPCM, each repeating the rows above it, where a palette pays a run in
// every row.
TEST(EncoderDpcm, VerticalStructureTakesLevelDpcmWhenLossy) {
    const screen_corpus::Picture ruled =
        screen_corpus::make(screen_corpus::Kind::kRuled, 540, 960, 4);
    Image img(ruled.width, ruled.height);
    img.px = ruled.px;
    std::vector<Image> a{img}, b{img};
    const Stream lossy = encode(a, 24, 1), lossless = encode(b, 0, 1);
    EXPECT_LT(lossy.pictures[0].size(), lossless.pictures[0].size());
    EXPECT_LE(max_error(img, decode(lossy, img.w, img.h, 1)[0]), 48);
}

// Shown error (colour times alpha, and alpha) of a decoded picture against its source.
int shown_error(const Image& src, const Image& out) {
    int e = 0;
    for (size_t i = 0; i < src.px.size(); i += 4) {
        const int a = src.px[i + 3], b = out.px[i + 3];
        e = std::max(e, std::abs(a - b));
        for (int c = 0; c < 3; ++c)
            e = std::max(e, std::abs(src.px[i + c] * a - out.px[i + c] * b) / 255);
    }
    return e;
}

// Ink layers that went through premultiplied memory (the colour of their edges only rough) keep
// every stroke at lossy quantisers. Some of these layers make macroblocks whose transform coding
// reconstructs a sample far outside its source (the colour transform's range overflows); such a
// coding is not taken.
TEST(EncoderIntraDecision, LossyInkKeepsEveryStroke) {
    for (uint32_t seed : {23u, 212u, 277u}) {
        std::mt19937 rng(seed);
        screen_corpus::Picture ink(64, 64);
        screen_corpus::strokes(ink, 2 + static_cast<int>(rng() % 6), rng);
        Image img(ink.width, ink.height);
        img.px = ink.px;
        for (size_t i = 0; i < img.px.size(); i += 4) {
            const int a = img.px[i + 3];
            for (int c = 0; c < 3; ++c) {
                const int pm = (img.px[i + c] * a + 127) / 255;
                img.px[i + c] = a ? static_cast<uint8_t>(std::min(255, (pm * 255 + a / 2) / a)) : 0;
            }
        }
        for (int qp : {4, 7}) {
            std::vector<Image> frames{img};
            const Stream s = encode(frames, qp, 1);
            EXPECT_LE(shown_error(img, decode(s, img.w, img.h, 1)[0]), 48)
                << "seed " << seed << " qp " << qp;
        }
    }
}

// Ink on a transparent layer: the colour under fully transparent pixels is never seen (readers
// premultiply), so lossy coding gives it no bits (the same stream whatever it holds, and fewer
// bytes than with random colour kept); lossless coding keeps every byte of it. The picture is
// tall enough for several workers to settle it in bands of rows that cut through macroblocks.
TEST(EncoderTransparency, HiddenColourCostsNothingLossyAndIsKeptLossless) {
    const screen_corpus::Picture ink =
        screen_corpus::make(screen_corpus::Kind::kHandwriting1000, 96, 304, 11);
    Image zero(ink.width, ink.height), noisy(ink.width, ink.height);
    zero.px = ink.px;
    noisy.px = ink.px;
    std::mt19937 rng(5);
    int hidden = 0;
    for (size_t i = 0; i < noisy.px.size(); i += 4)
        if (noisy.px[i + 3] == 0) {
            ++hidden;
            for (int c = 0; c < 3; ++c) noisy.px[i + c] = static_cast<uint8_t>(rng());
        }
    ASSERT_GT(hidden, 1000);
    for (int workers : {1, 3}) {
        std::vector<Image> a{zero}, b{noisy};
        const Stream sa = encode(a, 24, workers), sb = encode(b, 24, workers);
        ASSERT_EQ(sa.pictures.size(), 1u);
        ASSERT_EQ(sb.pictures.size(), 1u);
        EXPECT_EQ(sa.pictures[0], sb.pictures[0]) << workers;
        // What a reader shows stays within the quantiser's error everywhere.
        EXPECT_LE(shown_error(noisy, decode(sb, noisy.w, noisy.h, workers)[0]), 48) << workers;

        std::vector<Image> c{noisy};
        const Stream lossless = encode(c, 0, workers);
        const Image back = decode(lossless, noisy.w, noisy.h, workers)[0];
        EXPECT_EQ(back.px, noisy.px) << workers;
        EXPECT_LT(sb.pictures[0].size() * 2, lossless.pictures[0].size()) << workers;
    }
}

}  // namespace
}  // namespace tovric
