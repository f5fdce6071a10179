// Where the Tovric streams of the benchmark pictures spend their bits: each picture is coded as
// Codec_bench codes it (quantisers 0 and 24) and as the image factory writes a ".kvi" of a
// premultiplied layer (quantiser 24 after the premultiply round trip, four workers), then decoded
// by a measuring build of the decoder that counts the bits of every macroblock by pass (colour,
// alpha) and type, and the coefficient bits among them. Prints one table per picture and setting,
// with the PNG-6 size of the same pixels beside it, and for lossless streams the coefficient codes
// of each pass with the escapes (values past the pair table) among them.
//
//   Codec_bits [picture-name ...]      (default: every benchmark picture)
#include <png.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "BitTally.h"
#include "ScreenCorpus.h"
#include "tovric/Codec.h"
#include "tovric/Decoder.h"
#include "tovric/Encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using screen_corpus::Kind;
using screen_corpus::Picture;

constexpr int kWidth = 1080, kHeight = 1920;

struct Setting {
    const char* name;
    int qp;
    int workers;
    int colour_space;
    bool premultiplied;  // the layer passes through premultiplied memory first
};

const Setting kSettings[] = {
    {"q0 (bench)", 0, 1, tovric::TOVRIC_CS_BGRA, false},
    {"q24 (bench)", 24, 1, tovric::TOVRIC_CS_BGRA, false},
    {"q24 (.kvi of a premultiplied layer)", 24, 4, tovric::TOVRIC_CS_RGBA, true},
};

// The canvas keeps layers premultiplied; the factory hands the codec straight colour again.
void premultiply_round_trip(Bytes& px) {
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        const int a = px[i + 3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) {
            const int pm = (px[i + c] * a + 127) / 255;
            px[i + c] = a ? static_cast<uint8_t>(std::min(255, (pm * 255 + a / 2) / a)) : 0;
        }
    }
}

Bytes encode(const Bytes& px, const Setting& s) {
    tovric::TovricThreadOps ops{};
    tovric::tovric_thread_ops_init(&ops, s.workers);
    tovric::TovricEncParams p{1, kWidth, kHeight, 1, 1, 0, s.qp, 0, s.colour_space, &ops};
    int err = 0;
    tovric::TovricEncoder* enc = tovric::tovric_enc_create(&p, &err);
    if (!enc) throw std::runtime_error("encoder creation failed");
    int preset = 3, size = 4;
    tovric::tovric_enc_config(enc, tovric::TOVRIC_ENC_SET_PRESET, &preset, &size);
    Bytes out(size_t(tovric::tovric_enc_max_picture_bytes(kWidth, kHeight, s.workers)));
    tovric::TovricBufferDesc ob{out.data(), int32_t(out.size())};
    tovric::TovricEncStat st{};
    Bytes stream;
    // Pushed before the header, as the codec's writers do (the header's slicing fits it).
    tovric::TovricImageDesc d{};
    d.width = kWidth;
    d.height = kHeight;
    d.format = tovric::TOVRIC_CS_BGRA;
    d.row_bytes[0] = kWidth * 4;
    d.origin[0] = const_cast<uint8_t*>(px.data());
    bool ok = tovric::tovric_enc_push(enc, &d) >= 0 &&
              tovric::tovric_enc_encode_header(enc, &ob, &st) >= 0;
    stream.assign(out.begin(), out.begin() + st.bytes);
    ok = ok && tovric::tovric_enc_encode_picture(enc, &ob, &st) >= 0;
    stream.insert(stream.end(), out.begin(), out.begin() + st.bytes);
    tovric::tovric_enc_delete(enc);
    tovric::tovric_thread_ops_clear(&ops);
    if (!ok) throw std::runtime_error("encode failed");
    return stream;
}

void tally(const Bytes& stream, tovric::BitTally* t) {
    tovric::TovricDecParams p{1, nullptr};  // one worker: every slice on this thread
    int err = 0;
    tovric::TovricDecoder* dec = tovric::tovric_dec_create(&p, &err);
    if (!dec) throw std::runtime_error("decoder creation failed");
    tovric::bit_tally = t;
    tovric::TovricBufferDesc in{const_cast<uint8_t*>(stream.data()), int32_t(stream.size())};
    tovric::TovricDecodeStat st{};
    const int r = tovric::tovric_dec_decode(dec, &in, &st);
    tovric::bit_tally = nullptr;
    tovric::tovric_dec_delete(dec);
    if (r < 0 || st.picture_number < 0) throw std::runtime_error("decode failed");
}

size_t png6_bytes(const Bytes& px) {
    size_t n = 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png write");
    }
    png_set_write_fn(
        png, &n,
        [](png_structp p, png_bytep, png_size_t k) {
            *static_cast<size_t*>(png_get_io_ptr(p)) += k;
        },
        nullptr);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int y = 0; y < kHeight; ++y)
        png_write_row(png, const_cast<png_bytep>(px.data() + size_t(y) * kWidth * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return n;
}

const char* const kTypeNames[6] = {
    "copy (neighbour)", "copy (vector)", "level DPCM", "coded", "palette", "PCM"};
const char* const kSubNames[4] = {"coded: predicted copy", "coded: intra", "coded: inter",
                                  "coded: one plane"};

void row(const char* pass, const char* what, int64_t count, int64_t bits, int64_t residual,
         int64_t total) {
    if (!count) return;
    std::printf("  %-6s %-22s %8lld %10lld %6.1f%% %9.1f %9.1f %9.1f\n", pass, what,
                static_cast<long long>(count), static_cast<long long>(bits / 8),
                100.0 * double(bits) / double(total), double(bits) / double(count),
                double(bits - residual) / double(count), double(residual) / double(count));
}

void report(const char* picture, const Setting& s, const Bytes& px, size_t png) {
    const Bytes stream = encode(px, s);
    tovric::BitTally t;
    tally(stream, &t);
    const int64_t total = int64_t(stream.size()) * 8;
    std::printf("%s, %s: %zu bytes, PNG-6 %zu bytes (%.2fx)\n", picture, s.name, stream.size(), png,
                double(stream.size()) / double(png));
    std::printf("  %-6s %-22s %8s %10s %7s %9s %9s %9s\n", "pass", "macroblocks", "count", "bytes",
                "share", "bits/mb", "side/mb", "coef/mb");
    int64_t counted = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const char* name = pass ? "alpha" : "colour";
        for (int type = 0; type < 6; ++type) {
            counted += t.bits[pass][type];
            if (type != 3) {
                row(name, kTypeNames[type], t.count[pass][type], t.bits[pass][type],
                    t.residual[pass][type], total);
                continue;
            }
            for (int sub = 0; sub < 4; ++sub)
                row(name, kSubNames[sub], t.sub_count[pass][sub], t.sub_bits[pass][sub],
                    t.sub_residual[pass][sub], total);
        }
    }
    std::printf("  headers and alignment: %lld bytes\n",
                static_cast<long long>((total - counted) / 8));
    // Lossless coefficients: a value past the pair table (level above 34, or a long run) takes
    // the escape code, whose length grows with the level and the block size.
    for (int pass = 0; pass < 2; ++pass) {
        const int64_t codes = t.lossless_codes[pass], esc = t.escapes[pass];
        if (!codes) continue;
        std::printf(
            "  %-6s lossless coefficients: %lld codes, %lld bytes (%.1f bits each); "
            "escapes %lld (%.1f%% of the codes), %lld bytes (%.1f%% of the stream, "
            "%.1f bits each)\n",
            pass ? "alpha" : "colour", static_cast<long long>(codes),
            static_cast<long long>(t.lossless_code_bits[pass] / 8),
            double(t.lossless_code_bits[pass]) / double(codes), static_cast<long long>(esc),
            100.0 * double(esc) / double(codes), static_cast<long long>(t.escape_bits[pass] / 8),
            100.0 * double(t.escape_bits[pass]) / double(total),
            esc ? double(t.escape_bits[pass]) / double(esc) : 0.0);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    try {
        for (Kind k : screen_corpus::kAllKinds) {
            const char* name = screen_corpus::name(k);
            bool wanted = argc < 2;
            for (int i = 1; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], name) == 0;
            if (!wanted) continue;
            const Picture pic = screen_corpus::make(k, kWidth, kHeight, 2024);
            Bytes layer = pic.px;
            premultiply_round_trip(layer);
            const size_t png = png6_bytes(pic.px), png_layer = png6_bytes(layer);
            for (const Setting& s : kSettings) {
                if (s.premultiplied)
                    report(name, s, layer, png_layer);
                else
                    report(name, s, pic.px, png);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Codec_bits: %s\n", e.what());
        return 1;
    }
    return 0;
}
