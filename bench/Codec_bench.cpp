// The Tovric screen codec against what a caller would otherwise store screen caches with:
// libpng at levels 1 and 6, lossless WebP and raw zlib at level 1, on the same 1080 x 1920
// screen pictures (straight B, G, R, A). Tovric runs at quantiser 0 (lossless) and 24 with 1 and
// 4 workers; the image factory writes ".kvi" (quantiser 24) and PNG files of the same layer held
// premultiplied, as the canvas holds it. Counters: bytes of the coded picture, for the lossy runs
// the PSNR and the largest error of a byte of what a reader shows (colour times alpha, and
// alpha), and the 1-minute load average when the row ran. Every row runs five times and reports
// its minimum and median (wall-clock time); the run ends with the codec's goals as ratios of
// those rows. Rows run by turns compare 4 workers with 1 and 1 worker with libpng (reads), and 4
// workers with libpng (writes), inside one row as well (each ratio from runs that met the same
// load).
#include <benchmark/benchmark.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScreenCorpus.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/String.h"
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

// Source a against result b, B, G, R, A pixels; colour under a source alpha of 0 is not seen.
Quality compare(const Bytes& a, const Bytes& b) {
    Quality q;
    double se = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if ((i & 3) != 3 && a[i | 3] == 0) continue;
        const int e = std::abs(int{a[i]} - int{b[i]});
        q.max_error = std::max(q.max_error, e);
        se += double(e) * e;
        ++n;
    }
    if (se > 0) q.psnr = 10 * std::log10(255.0 * 255.0 * double(n) / se);
    return q;
}

// What a reader shows of B, G, R, A pixels (readers premultiply): colour times alpha, and alpha.
Bytes shown(Bytes px) {
    for (size_t i = 0; i < px.size(); i += 4)
        for (int c = 0; c < 3; ++c) px[i + c] = uint8_t((px[i + c] * px[i + 3] + 127) / 255);
    return px;
}

double load_average() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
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
        // Pushed before the header, as the screen caches' writer does (the header's slicing
        // fits the picture).
        tovric::TovricImageDesc d{};
        d.width = kWidth;
        d.height = kHeight;
        d.format = tovric::TOVRIC_CS_BGRA;
        d.row_bytes[0] = kWidth * 4;
        d.origin[0] = const_cast<uint8_t*>(pic.px.data());
        if (tovric::tovric_enc_push(enc, &d) < 0) throw std::runtime_error("picture");
        if (tovric::tovric_enc_encode_header(enc, &ob, &st) < 0) throw std::runtime_error("header");
        t.header.assign(out.begin(), out.begin() + st.bytes);
        if (tovric::tovric_enc_encode_picture(enc, &ob, &st) < 0)
            throw std::runtime_error("picture");
        t.picture.assign(out.begin(), out.begin() + st.bytes);
        return t;
    }
};

// A decoder kept across reads of one size, as the screen caches' reader keeps it. It adds up
// the time of its reads' picture decoding and of their conversion into the bitmap apart.
struct DecoderHolder {
    tovric::TovricThreadOps ops{};
    tovric::TovricDecoder* dec = nullptr;
    std::chrono::steady_clock::duration decoding{}, pulling{};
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
        const auto t0 = std::chrono::steady_clock::now();
        ok = ok && tovric::tovric_dec_decode(dec, &in, &st) >= 0 && st.picture_number >= 0;
        const auto t1 = std::chrono::steady_clock::now();
        tovric::TovricImageDesc d{};
        d.format = tovric::TOVRIC_CS_BGRA;
        d.row_bytes[0] = kWidth * 4;
        d.rows[0] = kHeight;
        d.origin[0] = px->data();
        ok = ok && tovric::tovric_dec_pull(dec, &d) == 0;
        decoding += t1 - t0;
        pulling += std::chrono::steady_clock::now() - t1;
        if (!ok) throw std::runtime_error("decode failed");
    }
};

Bytes tovric_decode(const Tovric& t, int workers) {
    DecoderHolder holder(workers);
    Bytes px(size_t(kWidth) * kHeight * 4);
    holder.decode(t, &px);
    return px;
}

// Runs a and b by turns, both each iteration, their order changing each time (the second of a
// pair meets the processor time the first left it, and neither should meet it always), so that
// the machine's changing load falls on both alike. Returns a's time over b's.
template <class A, class B>
double by_turns(benchmark::State& state, A&& a, B&& b) {
    using Clock = std::chrono::steady_clock;
    Clock::duration ta{}, tb{};
    bool a_first = true;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        a_first ? a() : b();
        const auto t1 = Clock::now();
        a_first ? b() : a();
        const auto t2 = Clock::now();
        ta += a_first ? t1 - t0 : t2 - t1;
        tb += a_first ? t2 - t1 : t1 - t0;
        a_first = !a_first;
    }
    return tb.count() > 0 ? double(ta.count()) / double(tb.count()) : 0;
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
    state.counters["load"] = load_average();
    if (qp > 0) {
        const Quality q = compare(shown(pic.px), shown(tovric_decode(t, workers)));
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
    state.counters["load"] = load_average();
    const Quality q = compare(pic.px, px);
    if (qp == 0 && q.max_error != 0) state.SkipWithError("lossless decode differs");
}

// 4 workers against 1 read by turns in one row: each iteration reads the picture's 1-worker
// stream with a 1-worker reader and its 4-worker stream with a 4-worker reader, so that the
// machine's changing load falls on both alike (rows run one after another may meet different
// loads). Counter w4_vs_w1: the 4-worker reads' time over the 1-worker reads' time; beside it
// the mean time of a read's picture decoding and of its conversion into the bitmap, in
// microseconds, of each reader (decode_w4_us, pull_w4_us, decode_w1_us, pull_w1_us).
void TovricDecodeByTurns(benchmark::State& state, Kind kind, int qp) {
    const Picture& pic = corpus(kind);
    EncoderHolder writer1(qp, 1), writer4(qp, 4);
    const Tovric t1 = writer1.encode(pic), t4 = writer4.encode(pic);
    DecoderHolder reader1(1), reader4(4);
    // A bitmap each, as two readers of their own would have.
    Bytes px1(pic.px.size()), px4(pic.px.size());
    reader1.decode(t1, &px1);  // sets the decoders up for the size
    reader4.decode(t4, &px4);
    reader1.decoding = reader1.pulling = reader4.decoding = reader4.pulling = {};
    const double ratio = by_turns(
        state,
        [&] {
            reader4.decode(t4, &px4);
            benchmark::DoNotOptimize(px4.data());
        },
        [&] {
            reader1.decode(t1, &px1);
            benchmark::DoNotOptimize(px1.data());
        });
    state.counters["w4_vs_w1"] = ratio;
    state.counters["load"] = load_average();
    const auto mean_us = [&](std::chrono::steady_clock::duration d) {
        return state.iterations() ? std::chrono::duration<double, std::micro>(d).count() /
                                        double(state.iterations())
                                  : 0.0;
    };
    state.counters["decode_w4_us"] = mean_us(reader4.decoding);
    state.counters["pull_w4_us"] = mean_us(reader4.pulling);
    state.counters["decode_w1_us"] = mean_us(reader1.decoding);
    state.counters["pull_w1_us"] = mean_us(reader1.pulling);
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
    state.counters["load"] = load_average();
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
    state.counters["load"] = load_average();
    if (px != pic.px) state.SkipWithError("png decode differs");
}

// 1 worker against libpng (level 6) read by turns in one row, as above: the two reads of an
// iteration change places each time. Counter w1_vs_png6: the codec's reads' time over libpng's.
void TovricVsPngByTurns(benchmark::State& state, Kind kind, int qp) {
    const Picture& pic = corpus(kind);
    EncoderHolder writer(qp, 1);
    const Tovric t = writer.encode(pic);
    const Bytes file = png_encode(pic, 6);
    DecoderHolder reader(1);
    Bytes px(pic.px.size()), png_px;
    reader.decode(t, &px);  // sets the decoder up for the size
    const double ratio = by_turns(
        state,
        [&] {
            reader.decode(t, &px);
            benchmark::DoNotOptimize(px.data());
        },
        [&] {
            png_px = png_decode(file);
            benchmark::DoNotOptimize(png_px.data());
        });
    state.counters["w1_vs_png6"] = ratio;
    state.counters["load"] = load_average();
}

// Encoding with 4 workers against libpng's level 6 by turns in one row, as above. Counter
// w4_vs_png6: the codec's encodes' time over libpng's.
void TovricEncodeVsPngByTurns(benchmark::State& state, Kind kind, int qp) {
    const Picture& pic = corpus(kind);
    EncoderHolder holder(qp, 4);
    Tovric t = holder.encode(pic);  // sets the encoder up for the size
    Bytes file;
    const double ratio = by_turns(
        state,
        [&] {
            t = holder.encode(pic);
            benchmark::DoNotOptimize(t.picture.data());
        },
        [&] {
            file = png_encode(pic, 6);
            benchmark::DoNotOptimize(file.data());
        });
    state.counters["w4_vs_png6"] = ratio;
    state.counters["load"] = load_average();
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
    state.counters["load"] = load_average();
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
    state.counters["load"] = load_average();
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
    state.counters["load"] = load_average();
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
    state.counters["load"] = load_average();
}

// ---- the image factory's files ----------------------------------------------------------

// The picture as the canvas holds a layer: premultiplied ARGB in a bitmap of the SDK.
struct Layer {
    Orvi::Bitmap* bitmap = nullptr;
    Bytes premultiplied;
    explicit Layer(const Picture& pic) : premultiplied(pic.px) {
        for (size_t i = 0; i < premultiplied.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                premultiplied[i + c] =
                    uint8_t((premultiplied[i + c] * premultiplied[i + 3] + 127) / 255);
        bitmap = Orvi::BitmapFactory::CreateBitmap(premultiplied.data(), kWidth, kHeight,
                                                   kWidth * 4, Orvi::Bitmap::FORMAT_ARGB32, true);
        if (!bitmap) throw std::runtime_error("bitmap");
    }
    ~Layer() { Orvi::BitmapFactory::DestroyBitmap(bitmap); }
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
};

std::string temp_path(const char* extension) {
    static const std::filesystem::path dir = [] {
        std::string t = (std::filesystem::temp_directory_path() / "codec_bench.XXXXXX").string();
        if (!mkdtemp(t.data())) throw std::runtime_error("temporary folder");
        return std::filesystem::path(t);
    }();
    return (dir / (std::string("layer.") + extension)).string();
}

// SaveBitmap into a ".kvi" or ".png" file; counters: the file's bytes and, for ".kvi", the error
// of the bitmap that CreateBitmap reads back (premultiplied, as the canvas shows it).
void FactoryWrite(benchmark::State& state, Kind kind, const char* extension) {
    const Layer layer(corpus(kind));
    const std::string path = temp_path(extension);
    Orvi::String name;
    name.Construct(path.c_str());
    for (auto _ : state) {
        if (!Orvi::BitmapFactory::SaveBitmap(layer.bitmap, &name, 0)) {
            state.SkipWithError("SaveBitmap failed");
            return;
        }
    }
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    state.counters["load"] = load_average();
    Orvi::Bitmap* back = Orvi::BitmapFactory::CreateBitmap(&name, kWidth, kHeight);
    if (!back) {
        state.SkipWithError("CreateBitmap failed");
        return;
    }
    const Bytes px(back->GetBuffer(), back->GetBuffer() + layer.premultiplied.size());
    Orvi::BitmapFactory::DestroyBitmap(back);
    const Quality q = compare(layer.premultiplied, px);
    state.counters["psnr"] = q.psnr;
    state.counters["max_err"] = q.max_error;
    std::filesystem::remove(path);
}

// ---- registration --------------------------------------------------------------------------

const Kind kBenchKinds[] = {Kind::kBlank,          Kind::kRuled,           Kind::kHandwriting10,
                            Kind::kHandwriting100, Kind::kHandwriting1000, Kind::kHighlighter,
                            Kind::kPhoto};

constexpr int kRepetitions = 5;

// Every row: wall-clock time, five repetitions, their minimum and median.
benchmark::internal::Benchmark* shape(benchmark::internal::Benchmark* b) {
    return b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.2)
        ->Repetitions(kRepetitions)
        ->ComputeStatistics(
            "min",
            [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true);
}

const bool kRegistered = [] {
    for (Kind k : kBenchKinds) {
        const std::string n = screen_corpus::name(k);
        for (int qp : {0, 24})
            for (int workers : {1, 4}) {
                const std::string tag = "/q" + std::to_string(qp) + "/w" + std::to_string(workers);
                shape(benchmark::RegisterBenchmark(("Encode/" + n + "/tovric" + tag).c_str(),
                                                   TovricEncode, k, qp, workers));
                shape(benchmark::RegisterBenchmark(("Decode/" + n + "/tovric" + tag).c_str(),
                                                   TovricDecode, k, qp, workers));
            }
        for (int qp : {0, 24})
            shape(benchmark::RegisterBenchmark(
                ("DecodeByTurns/" + n + "/tovric/q" + std::to_string(qp) + "/w4_vs_w1").c_str(),
                TovricDecodeByTurns, k, qp));
        if (k == Kind::kHandwriting1000)
            for (int qp : {0, 24})
                shape(benchmark::RegisterBenchmark(
                    ("EncodeByTurns/" + n + "/tovric/q" + std::to_string(qp) + "/w4_vs_png6")
                        .c_str(),
                    TovricEncodeVsPngByTurns, k, qp));
        if (k == Kind::kPhoto)
            for (int qp : {0, 24})
                shape(benchmark::RegisterBenchmark(
                    ("DecodeByTurns/" + n + "/tovric/q" + std::to_string(qp) + "/w1_vs_png6")
                        .c_str(),
                    TovricVsPngByTurns, k, qp));
        for (int level : {1, 6}) {
            const std::string tag = "/png" + std::to_string(level);
            shape(benchmark::RegisterBenchmark(("Encode/" + n + tag).c_str(), PngEncode, k, level));
            shape(benchmark::RegisterBenchmark(("Decode/" + n + tag).c_str(), PngDecode, k, level));
        }
        shape(benchmark::RegisterBenchmark(("Encode/" + n + "/webp_lossless").c_str(), WebpEncode,
                                           k));
        shape(benchmark::RegisterBenchmark(("Decode/" + n + "/webp_lossless").c_str(), WebpDecode,
                                           k));
        shape(benchmark::RegisterBenchmark(("Encode/" + n + "/zlib1").c_str(), ZlibEncode, k));
        shape(benchmark::RegisterBenchmark(("Decode/" + n + "/zlib1").c_str(), ZlibDecode, k));
        for (const char* ext : {"kvi", "png"})
            shape(benchmark::RegisterBenchmark(("Factory/" + n + "/" + ext).c_str(), FactoryWrite,
                                               k, ext));
    }
    return true;
}();

// ---- the goals, from the rows of this run ----------------------------------------------------

struct Row {
    double min_ms = 0, median_ms = 0, bytes = 0, max_err = -1, load = -1;
    double turns_min = -1, turns_median = -1;  // the ratio of a row read by turns
};

// Shows every row as the console does and keeps the minimum and median of each.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, Row> rows;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Aggregate || r.error_occurred) continue;
            std::string name = r.run_name.function_name;
            Row& row = rows[name];
            const double ms = r.GetAdjustedRealTime();
            auto counter = [&r](const char* c) {
                const auto it = r.counters.find(c);
                return it == r.counters.end() ? -1.0 : double(it->second);
            };
            // A row run by turns has one of these ratios.
            const double turns =
                std::max({counter("w4_vs_w1"), counter("w1_vs_png6"), counter("w4_vs_png6")});
            if (r.aggregate_name == "min") {
                row.min_ms = ms;
                row.turns_min = turns;
            }
            if (r.aggregate_name != "median") continue;
            row.median_ms = ms;
            row.turns_median = turns;
            row.bytes = counter("bytes");
            row.max_err = counter("max_err");
            row.load = counter("load");
        }
    }
};

void print_goals(const std::map<std::string, Row>& rows, double load_before, double load_after) {
    auto find = [&rows](const std::string& name) -> const Row* {
        const auto it = rows.find(name);
        return it == rows.end() ? nullptr : &it->second;
    };
    std::printf("\nCodec goals (load average %.1f before the run, %.1f after)\n", load_before,
                load_after);
    std::printf("%-58s %9s %9s %7s\n", "what", "min", "median", "goal");
    auto ratio_time = [&](const std::string& what, const std::string& a, const std::string& b,
                          const char* goal) {
        const Row *x = find(a), *y = find(b);
        if (!x || !y || y->min_ms <= 0 || y->median_ms <= 0) return;
        std::printf("%-58s %8.2fx %8.2fx %7s  (%.1f / %.1f ms, load %.1f)\n", what.c_str(),
                    x->min_ms / y->min_ms, x->median_ms / y->median_ms, goal, x->median_ms,
                    y->median_ms, x->load);
    };
    auto ratio_bytes = [&](const std::string& what, const std::string& a, const std::string& b,
                           const char* goal) {
        const Row *x = find(a), *y = find(b);
        if (!x || !y || y->bytes <= 0) return;
        std::printf("%-58s %8.2fx %9s %7s  (%.0f / %.0f bytes", what.c_str(), x->bytes / y->bytes,
                    "", goal, x->bytes, y->bytes);
        if (x->max_err >= 0) std::printf(", max error %.0f", x->max_err);
        std::printf(")\n");
    };
    for (const char* k : {"handwriting1000", "highlighter"})
        ratio_bytes(std::string(".kvi (factory, q24) vs PNG-6 of the layer: ") + k,
                    std::string("Factory/") + k + "/kvi", std::string("Factory/") + k + "/png",
                    "<= 0.7");
    ratio_bytes("lossless q0 vs PNG-6: handwriting1000", "Encode/handwriting1000/tovric/q0/w1",
                "Encode/handwriting1000/png6", "<= 0.8");
    ratio_bytes("lossless WebP vs PNG-6: handwriting1000", "Encode/handwriting1000/webp_lossless",
                "Encode/handwriting1000/png6", "");
    ratio_time("decode photo q0, 1 worker vs libpng (PNG-6)", "Decode/photo/tovric/q0/w1",
               "Decode/photo/png6", "<= 1.0");
    ratio_time("decode photo q24, 1 worker vs libpng (PNG-6)", "Decode/photo/tovric/q24/w1",
               "Decode/photo/png6", "<= 1.0");
    // Minimum and median of the rows' own ratios: the two reads of each ratio met the same load
    // (the columns above divide the minima and medians of rows run at different moments).
    auto ratio_turns = [&](const std::string& what, const std::string& row,
                           const char* goal = "<= 1.0") {
        const Row* x = find(row);
        if (!x || x->turns_median < 0) return;
        std::printf("%-58s %8.2fx %8.2fx %7s  (load %.1f)\n", what.c_str(), x->turns_min,
                    x->turns_median, goal, x->load);
    };
    for (const char* q : {"q0", "q24"})
        ratio_turns(std::string("decode photo ") + q + ", 1 worker vs libpng (PNG-6), by turns",
                    std::string("DecodeByTurns/photo/tovric/") + q + "/w1_vs_png6");
    for (const char* k : {"handwriting1000", "highlighter", "photo"})
        for (const char* q : {"q0", "q24"})
            ratio_time(std::string("decode ") + k + " " + q + ", 4 workers vs 1",
                       std::string("Decode/") + k + "/tovric/" + q + "/w4",
                       std::string("Decode/") + k + "/tovric/" + q + "/w1", "<= 1.0");
    for (const char* k : {"handwriting1000", "highlighter", "photo"})
        for (const char* q : {"q0", "q24"})
            ratio_turns(std::string("decode ") + k + " " + q + ", 4 workers vs 1, by turns",
                        std::string("DecodeByTurns/") + k + "/tovric/" + q + "/w4_vs_w1");
    for (const char* q : {"q0", "q24"})
        ratio_time(std::string("encode handwriting1000 ") + q + ", 4 workers vs PNG-6",
                   std::string("Encode/handwriting1000/tovric/") + q + "/w4",
                   "Encode/handwriting1000/png6", "<= 0.2");
    for (const char* q : {"q0", "q24"})
        ratio_turns(std::string("encode handwriting1000 ") + q + ", 4 workers vs PNG-6, by turns",
                    std::string("EncodeByTurns/handwriting1000/tovric/") + q + "/w4_vs_png6",
                    "<= 0.2");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const double load_before = load_average();
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_goals(reporter.rows, load_before, load_average());
    benchmark::Shutdown();
    return 0;
}
