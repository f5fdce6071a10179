// The Tovric screen codec against what a caller would otherwise store screen caches with:
// libpng at levels 1 and 6, lossless WebP and raw zlib at level 1, on the same 1080 x 1920
// screen pictures (straight B, G, R, A). Tovric runs at quantiser 0 (lossless) and 24 with 1 and
// 4 workers. Counters: bytes of the coded picture, and for the lossy runs the PSNR over the
// colour and alpha bytes and the largest error of a byte.
#include <benchmark/benchmark.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScreenCorpus.h"
#include "tovric/Codec.h"
#include "tovric/Decoder.h"
#include "tovric/Encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using screen_corpus::Kind;
using screen_corpus::Picture;

constexpr int kWidth = 1080, kHeight = 1920;

const Picture& corpus(Kind k) {
    static std::map<Kind, Picture> pictures;
    auto it = pictures.find(k);
    if (it == pictures.end())
        it = pictures.emplace(k, screen_corpus::make(k, kWidth, kHeight, 2024)).first;
    return it->second;
}

struct Quality {
    double psnr = 99;
    int max_error = 0;
};

Quality compare(const Bytes& a, const Bytes& b) {
    Quality q;
    double se = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int e = std::abs(int{a[i]} - int{b[i]});
        q.max_error = std::max(q.max_error, e);
        se += double(e) * e;
    }
    if (se > 0) q.psnr = 10 * std::log10(255.0 * 255.0 * double(a.size()) / se);
    return q;
}

// ---- Tovric --------------------------------------------------------------------------------

struct Tovric {
    Bytes header, picture;
};

struct EncoderHolder {
    tovric::TovricThreadOps ops{};
    tovric::TovricEncoder* enc = nullptr;
    Bytes out;
    EncoderHolder(int qp, int workers) {
        tovric::tovric_thread_ops_init(&ops, workers);
        tovric::TovricEncParams p{1, kWidth, kHeight, 1, 1, 0, qp, 0, tovric::TOVRIC_CS_BGRA, &ops};
        int err = 0;
        enc = tovric::tovric_enc_create(&p, &err);
        if (!enc) throw std::runtime_error("encoder creation failed");
        int preset = 3, size = 4;
        tovric::tovric_enc_config(enc, tovric::TOVRIC_ENC_SET_PRESET, &preset, &size);
        out.resize(size_t(tovric::tovric_enc_max_picture_bytes(kWidth, kHeight, workers)));
    }
    ~EncoderHolder() {
        tovric::tovric_enc_delete(enc);
        tovric::tovric_thread_ops_clear(&ops);
    }
    Tovric encode(const Picture& pic) {
        Tovric t;
        tovric::TovricBufferDesc ob{out.data(), int32_t(out.size())};
        tovric::TovricEncStat st{};
        if (tovric::tovric_enc_encode_header(enc, &ob, &st) < 0) throw std::runtime_error("header");
        t.header.assign(out.begin(), out.begin() + st.bytes);
        tovric::TovricImageDesc d{};
        d.width = kWidth;
        d.height = kHeight;
        d.format = tovric::TOVRIC_CS_BGRA;
        d.row_bytes[0] = kWidth * 4;
        d.origin[0] = const_cast<uint8_t*>(pic.px.data());
        if (tovric::tovric_enc_push(enc, &d) < 0 ||
            tovric::tovric_enc_encode_picture(enc, &ob, &st) < 0)
            throw std::runtime_error("picture");
        t.picture.assign(out.begin(), out.begin() + st.bytes);
        return t;
    }
};

// A decoder kept across reads of one size, as the screen caches' reader keeps it.
struct DecoderHolder {
    tovric::TovricThreadOps ops{};
    tovric::TovricDecoder* dec = nullptr;
    explicit DecoderHolder(int workers) {
        tovric::tovric_thread_ops_init(&ops, workers);
        tovric::TovricDecParams p{1, &ops};
        int err = 0;
        dec = tovric::tovric_dec_create(&p, &err);
        if (!dec) throw std::runtime_error("decoder creation failed");
    }
    ~DecoderHolder() {
        tovric::tovric_dec_delete(dec);
        tovric::tovric_thread_ops_clear(&ops);
    }
    // A read: the header, the picture, the pixels into the caller's bitmap.
    void decode(const Tovric& t, Bytes* px) {
        tovric::TovricBufferDesc in{const_cast<uint8_t*>(t.header.data()),
                                    int32_t(t.header.size())};
        tovric::TovricDecodeStat st{};
        bool ok = tovric::tovric_dec_decode(dec, &in, &st) >= 0;
        in = tovric::TovricBufferDesc{const_cast<uint8_t*>(t.picture.data()),
                                      int32_t(t.picture.size())};
        ok = ok && tovric::tovric_dec_decode(dec, &in, &st) >= 0 && st.picture_number >= 0;
        tovric::TovricImageDesc d{};
        d.format = tovric::TOVRIC_CS_BGRA;
        d.row_bytes[0] = kWidth * 4;
        d.rows[0] = kHeight;
        d.origin[0] = px->data();
        ok = ok && tovric::tovric_dec_pull(dec, &d) == 0;
        if (!ok) throw std::runtime_error("decode failed");
    }
};

Bytes tovric_decode(const Tovric& t, int workers) {
    DecoderHolder holder(workers);
    Bytes px(size_t(kWidth) * kHeight * 4);
    holder.decode(t, &px);
    return px;
}

void TovricEncode(benchmark::State& state, Kind kind, int qp, int workers) {
    const Picture& pic = corpus(kind);
    EncoderHolder holder(qp, workers);
    // The first picture sets the encoder up (its working pictures); the screen caches' writer
    // keeps that encoder for the next picture of the size, so later pictures are what count.
    Tovric t = holder.encode(pic);
    for (auto _ : state) {
        t = holder.encode(pic);
        benchmark::DoNotOptimize(t.picture.data());
    }
    state.counters["bytes"] = double(t.header.size() + t.picture.size());
    if (qp > 0) {
        const Quality q = compare(pic.px, tovric_decode(t, workers));
        state.counters["psnr"] = q.psnr;
        state.counters["max_err"] = q.max_error;
    }
}

void TovricDecode(benchmark::State& state, Kind kind, int qp, int workers) {
    const Picture& pic = corpus(kind);
    EncoderHolder holder(qp, workers);
    const Tovric t = holder.encode(pic);
    DecoderHolder reader(workers);
    Bytes px(pic.px.size());
    reader.decode(t, &px);  // sets the decoder up for the size
    for (auto _ : state) {
        reader.decode(t, &px);
        benchmark::DoNotOptimize(px.data());
    }
    state.counters["bytes"] = double(t.header.size() + t.picture.size());
    const Quality q = compare(pic.px, px);
    if (qp == 0 && q.max_error != 0) state.SkipWithError("lossless decode differs");
}

// ---- libpng --------------------------------------------------------------------------------

Bytes png_encode(const Picture& pic, int level) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png write");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int y = 0; y < kHeight; ++y)
        png_write_row(png, const_cast<png_bytep>(pic.px.data() + size_t(y) * kWidth * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes png_decode(const Bytes& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        throw std::runtime_error("png read");
    image.format = PNG_FORMAT_BGRA;
    Bytes px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr))
        throw std::runtime_error("png read");
    return px;
}

void PngEncode(benchmark::State& state, Kind kind, int level) {
    const Picture& pic = corpus(kind);
    Bytes file;
    for (auto _ : state) {
        file = png_encode(pic, level);
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = double(file.size());
}

void PngDecode(benchmark::State& state, Kind kind, int level) {
    const Picture& pic = corpus(kind);
    const Bytes file = png_encode(pic, level);
    Bytes px;
    for (auto _ : state) {
        px = png_decode(file);
        benchmark::DoNotOptimize(px.data());
    }
    state.counters["bytes"] = double(file.size());
    if (px != pic.px) state.SkipWithError("png decode differs");
}

// ---- lossless WebP -------------------------------------------------------------------------

Bytes webp_encode(const Picture& pic) {
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeLosslessBGRA(pic.px.data(), kWidth, kHeight, kWidth * 4, &out);
    if (!n) throw std::runtime_error("webp encode");
    Bytes file(out, out + n);
    WebPFree(out);
    return file;
}

void WebpEncode(benchmark::State& state, Kind kind) {
    const Picture& pic = corpus(kind);
    Bytes file;
    for (auto _ : state) {
        file = webp_encode(pic);
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = double(file.size());
}

void WebpDecode(benchmark::State& state, Kind kind) {
    const Picture& pic = corpus(kind);
    const Bytes file = webp_encode(pic);
    Bytes px(pic.px.size());
    for (auto _ : state) {
        if (!WebPDecodeBGRAInto(file.data(), file.size(), px.data(), px.size(), kWidth * 4))
            state.SkipWithError("webp decode");
        benchmark::DoNotOptimize(px.data());
    }
    state.counters["bytes"] = double(file.size());
    // Lossless WebP may change the colour of fully transparent pixels; compare the rest.
    Bytes a = pic.px, b = px;
    for (size_t i = 0; i < a.size(); i += 4)
        if (a[i + 3] == 0) std::memset(&a[i], 0, 4), std::memset(&b[i], 0, 4);
    if (a != b) state.SkipWithError("webp decode differs");
}

// ---- raw zlib, level 1 ---------------------------------------------------------------------

void ZlibEncode(benchmark::State& state, Kind kind) {
    const Picture& pic = corpus(kind);
    Bytes out(compressBound(uLong(pic.px.size())));
    uLongf n = 0;
    for (auto _ : state) {
        n = uLongf(out.size());
        compress2(out.data(), &n, pic.px.data(), uLong(pic.px.size()), 1);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(n);
}

void ZlibDecode(benchmark::State& state, Kind kind) {
    const Picture& pic = corpus(kind);
    Bytes out(compressBound(uLong(pic.px.size())));
    uLongf n = uLongf(out.size());
    compress2(out.data(), &n, pic.px.data(), uLong(pic.px.size()), 1);
    Bytes px(pic.px.size());
    for (auto _ : state) {
        uLongf m = uLongf(px.size());
        uncompress(px.data(), &m, out.data(), n);
        benchmark::DoNotOptimize(px.data());
    }
    state.counters["bytes"] = double(n);
}

// ---- registration --------------------------------------------------------------------------

const Kind kBenchKinds[] = {Kind::kBlank,          Kind::kRuled,           Kind::kHandwriting10,
                            Kind::kHandwriting100, Kind::kHandwriting1000, Kind::kHighlighter,
                            Kind::kPhoto};

const bool kRegistered = [] {
    for (Kind k : kBenchKinds) {
        const std::string n = screen_corpus::name(k);
        for (int qp : {0, 24})
            for (int workers : {1, 4}) {
                const std::string tag = "/q" + std::to_string(qp) + "/w" + std::to_string(workers);
                benchmark::RegisterBenchmark(("Encode/" + n + "/tovric" + tag).c_str(),
                                             TovricEncode, k, qp, workers)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
                benchmark::RegisterBenchmark(("Decode/" + n + "/tovric" + tag).c_str(),
                                             TovricDecode, k, qp, workers)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        for (int level : {1, 6}) {
            const std::string tag = "/png" + std::to_string(level);
            benchmark::RegisterBenchmark(("Encode/" + n + tag).c_str(), PngEncode, k, level)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Decode/" + n + tag).c_str(), PngDecode, k, level)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("Encode/" + n + "/webp_lossless").c_str(), WebpEncode, k)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Decode/" + n + "/webp_lossless").c_str(), WebpDecode, k)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Encode/" + n + "/zlib1").c_str(), ZlibEncode, k)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Decode/" + n + "/zlib1").c_str(), ZlibDecode, k)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
