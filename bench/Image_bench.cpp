// Decoding and encoding a 1080 x 1920 PNG and JPEG through the bitmap factory, against the same
// work done with libpng and libjpeg called directly (the same pixel layout: B, G, R, A rows).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/String.h"

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

// A page-like picture: soft gradients, ruled lines and a few strokes; opaque.
std::vector<uint8_t> MakePage() {
    // The buffer is 1080 x 1920 x 4 = 8,294,400 bytes with no padding between rows, so a row is
    // always kWidth * 4 = 4320 bytes. Every later use of these pixels relies on that stride.
    std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &px[(size_t(y) * kWidth + x) * 4];
            const bool rule = y % 48 == 0;
            // Slanted lines, kept to every third band of 64 rows. At x = 28, y = 64 the sum is 84
            // + 128 = 212, which leaves 1 after % 211, and 64 / 64 = 1 picks the band, so the
            // pixel is a stroke.
            const bool stroke = (x * 3 + y * 2) % 211 < 3 && (y / 64) % 3 == 1;
            // A stroke wins over a ruled line, and a ruled line over the gradient. The gradients
            // stay within a byte: x / 40 reaches 26 and y / 80 reaches 23, so blue runs from 250
            // to 224 and green from 245 to 222.
            p[0] = stroke ? 30 : uint8_t(rule ? 200 : 250 - x / 40);
            p[1] = stroke ? 40 : uint8_t(rule ? 180 : 245 - y / 80);
            p[2] = stroke ? 140 : uint8_t(rule ? 150 : 240);
            p[3] = 255;
        }
    return px;
}

// The source picture in its three forms: raw pixels for the encoders, and a PNG and a JPEG on disk
// for the decoders. Both files are written by the factory, so the factory and the direct decoders
// read the same bytes.
struct Files {
    std::string dir, png, jpeg;
    // Initialized before the constructor body runs, which already needs the pixels for
    // CreateBitmap.
    std::vector<uint8_t> pixels = MakePage();
    Files() {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal. If it fails, the files go straight into /tmp.
        char pattern[] = "/tmp/orvi-image-bench-XXXXXX";
        dir = mkdtemp(pattern) ? pattern : "/tmp";
        png = dir + "/page.png";
        jpeg = dir + "/page.jpg";
        Orvi::Bitmap* b = Orvi::BitmapFactory::CreateBitmap(
            pixels.data(), kWidth, kHeight, kWidth * 4, Orvi::Bitmap::FORMAT_ARGB32, false);
        Orvi::String p, j;
        p.Construct(png.c_str());
        j.Construct(jpeg.c_str());
        Orvi::BitmapFactory::SaveBitmap(b, &p, 90);
        Orvi::BitmapFactory::SaveBitmap(b, &j, 90);
        Orvi::BitmapFactory::DestroyBitmap(b);
    }
};

// Built on the first call and shared by all the benchmarks after that, so the page is drawn and
// saved once per run.
Files& Data() {
    static Files* files = new Files;
    return *files;
}

// ---- through the factory ----

void BM_FactoryDecodePng(benchmark::State& state) {
    Orvi::String path;
    // The path is built ahead of the loop, which leaves only the load and the release in the
    // measured time.
    path.Construct(Data().png.c_str());
    for (auto _ : state) {
        Orvi::Bitmap* b = Orvi::BitmapFactory::CreateBitmap(&path);
        if (!b) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(b);
        Orvi::BitmapFactory::DestroyBitmap(b);  // the last holder: the next load decodes again
    }
}

void BM_FactoryDecodeJpeg(benchmark::State& state) {
    Orvi::String path;
    path.Construct(Data().jpeg.c_str());
    for (auto _ : state) {
        Orvi::Bitmap* b = Orvi::BitmapFactory::CreateBitmap(&path);
        if (!b) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(b);
        Orvi::BitmapFactory::DestroyBitmap(b);
    }
}

// Saves a bitmap the factory decoded (as an image object's picture is saved) or, with
// fromBuffer, one made from the caller's pixels, whose opacity the writers must check row by row.
void Encode(benchmark::State& state, const char* name, int quality, bool fromBuffer) {
    // The source bitmap is made once before the loop, so only SaveBitmap is timed. Each iteration
    // writes the same output path again.
    Orvi::String source;
    source.Construct(Data().png.c_str());
    Orvi::Bitmap* b = fromBuffer ? Orvi::BitmapFactory::CreateBitmap(
                                       Data().pixels.data(), kWidth, kHeight, kWidth * 4,
                                       Orvi::Bitmap::FORMAT_ARGB32, false)
                                 : Orvi::BitmapFactory::CreateBitmap(&source);
    Orvi::String path;
    // Each caller passes its own file name, different from page.png and page.jpg. Reusing one of
    // those would replace the input of the decode benchmarks.
    path.Construct((Data().dir + "/" + name).c_str());
    for (auto _ : state)
        if (!Orvi::BitmapFactory::SaveBitmap(b, &path, quality)) state.SkipWithError("save failed");
    Orvi::BitmapFactory::DestroyBitmap(b);
}

void BM_FactoryEncodePng(benchmark::State& state) {
    Encode(state, "out.png", 0, false);
}
void BM_FactoryEncodeJpeg(benchmark::State& state) {
    // Quality 90 is also what BM_LibjpegEncode sets, which keeps the two comparable.
    Encode(state, "out.jpg", 90, false);
}
void BM_FactoryEncodePngFromBuffer(benchmark::State& state) {
    Encode(state, "outb.png", 0, true);
}
void BM_FactoryEncodeJpegFromBuffer(benchmark::State& state) {
    Encode(state, "outb.jpg", 90, true);
}

// ---- libpng and libjpeg called directly ----

void BM_LibpngDecode(benchmark::State& state) {
    for (auto _ : state) {
        FILE* fp = std::fopen(Data().png.c_str(), "rb");
        // With no error callbacks given, libpng reports a fatal error by jumping to the setjmp
        // point below.
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        std::unique_ptr<uint8_t[]> pixels;
        std::vector<png_bytep> rows;
        // setjmp returns 0 when first called and the work runs in the else branch. An error in
        // there comes back here with a nonzero value, marks the run as failed and goes on to the
        // shared cleanup.
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng error");
        } else {
            png_init_io(png, fp);
            png_read_info(png, info);
            png_uint_32 w, h;
            int depth, type;
            png_get_IHDR(png, info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
            // These requests bring palette, gray, 16-bit and transparent images to one layout of
            // 8-bit B, G, R, A. They must come after png_read_info, which supplies the type and
            // depth, and before png_read_update_info, which puts them into effect.
            if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
            if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
            if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
                png_set_gray_to_rgb(png);
            if (depth == 16) png_set_strip_16(png);
            png_set_bgr(png);
            // Adds an opaque fourth byte to pixels that have no alpha; images with alpha keep
            // their own. Either way a pixel takes 4 bytes, which the allocation below depends on.
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            png_set_interlace_handling(png);
            png_read_update_info(png, info);
            pixels.reset(new uint8_t[size_t(w) * h * 4]);
            rows.resize(h);
            // png_read_image takes a table of row pointers. They all point into one block, so for
            // a width of 1080 row 1 starts at byte 4320.
            for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.get() + size_t(y) * w * 4;
            png_read_image(png, rows.data());
            // Reads the chunks after the image data up to the end of the file; the null argument
            // drops their contents.
            png_read_end(png, nullptr);
            benchmark::DoNotOptimize(pixels.get());
        }
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(fp);
    }
}

void BM_LibpngEncode(benchmark::State& state) {
    const std::string out = Data().dir + "/direct.png";
    // The table points into the shared pixels and is built once, outside the timing. libpng copies
    // each row before swapping its channels, so the shared page is unchanged.
    std::vector<png_bytep> rows(kHeight);
    for (int y = 0; y < kHeight; ++y)
        rows[size_t(y)] = Data().pixels.data() + size_t(y) * kWidth * 4;
    for (auto _ : state) {
        FILE* fp = std::fopen(out.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng error");
        } else {
            png_init_io(png, fp);
            png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                         PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_color_16 background{};
            background.red = background.green = background.blue = 255;
            // Has to be set before png_write_info, which writes the chunks that precede the image
            // data.
            png_set_bKGD(png, info, &background);
            png_set_bgr(png);
            png_write_info(png, info);
            png_write_image(png, rows.data());
            png_write_end(png, nullptr);
        }
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
    }
}

// pub must stay the first member: libjpeg hands back only a pointer to it, and JpegFail casts that
// pointer to the whole struct to reach the jump buffer.
struct JpegJump {
    jpeg_error_mgr pub;
    jmp_buf jump;
};
// Replaces libjpeg's default handler, which ends the process. libjpeg expects error_exit not to
// return, so this jumps back to the setjmp of the benchmark. The common pointer type lets it serve
// both decoding and encoding.
[[noreturn]] void JpegFail(j_common_ptr c) {
    longjmp(reinterpret_cast<JpegJump*>(c->err)->jump, 1);
}

void BM_LibjpegDecode(benchmark::State& state) {
    for (auto _ : state) {
        FILE* fp = std::fopen(Data().jpeg.c_str(), "rb");
        // make_unique zeroes the struct, so destroying it is harmless even if creation fails
        // early.
        auto cinfo = std::make_unique<jpeg_decompress_struct>();
        JpegJump err;
        // jpeg_std_error fills in the whole handler table, so error_exit can be replaced only
        // after it.
        cinfo->err = jpeg_std_error(&err.pub);
        err.pub.error_exit = JpegFail;
        std::unique_ptr<uint8_t[]> pixels;
        if (setjmp(err.jump)) {
            state.SkipWithError("libjpeg error");
        } else {
            jpeg_create_decompress(cinfo.get());
            jpeg_stdio_src(cinfo.get(), fp);
            jpeg_read_header(cinfo.get(), TRUE);
            // A libjpeg-turbo extension that yields B, G, R and an opaque alpha directly. It must
            // sit between jpeg_read_header, which sets the default output format, and
            // jpeg_start_decompress, which fixes it.
            cinfo->out_color_space = JCS_EXT_BGRA;
            jpeg_start_decompress(cinfo.get());
            const size_t stride = size_t(cinfo->output_width) * 4;
            pixels.reset(new uint8_t[stride * cinfo->output_height]);
            // jpeg_read_scanlines advances output_scanline itself, which both moves the row
            // pointer and ends the loop.
            while (cinfo->output_scanline < cinfo->output_height) {
                JSAMPROW row = pixels.get() + stride * cinfo->output_scanline;
                jpeg_read_scanlines(cinfo.get(), &row, 1);
            }
            jpeg_finish_decompress(cinfo.get());
            benchmark::DoNotOptimize(pixels.get());
        }
        jpeg_destroy_decompress(cinfo.get());
        std::fclose(fp);
    }
}

void BM_LibjpegEncode(benchmark::State& state) {
    const std::string out = Data().dir + "/direct.jpg";
    for (auto _ : state) {
        FILE* fp = std::fopen(out.c_str(), "wb");
        auto cinfo = std::make_unique<jpeg_compress_struct>();
        JpegJump err;
        cinfo->err = jpeg_std_error(&err.pub);
        err.pub.error_exit = JpegFail;
        if (setjmp(err.jump)) {
            state.SkipWithError("libjpeg error");
        } else {
            jpeg_create_compress(cinfo.get());
            jpeg_stdio_dest(cinfo.get(), fp);
            cinfo->image_width = kWidth;
            cinfo->image_height = kHeight;
            cinfo->input_components = 4;
            // Four bytes a pixel with the last one ignored, since JPEG stores no alpha. The color
            // space must be set before jpeg_set_defaults, which derives the file's color space
            // from it.
            cinfo->in_color_space = JCS_EXT_BGRX;
            jpeg_set_defaults(cinfo.get());
            // Comes after jpeg_set_defaults, which would otherwise put its own quality back.
            jpeg_set_quality(cinfo.get(), 90, TRUE);
            jpeg_start_compress(cinfo.get(), TRUE);
            while (cinfo->next_scanline < cinfo->image_height) {
                JSAMPROW row = Data().pixels.data() + size_t(cinfo->next_scanline) * kWidth * 4;
                jpeg_write_scanlines(cinfo.get(), &row, 1);
            }
            // Writes out the remaining buffered data, so it must run before the file is closed.
            jpeg_finish_compress(cinfo.get());
        }
        jpeg_destroy_compress(cinfo.get());
        std::fclose(fp);
    }
}

}  // namespace

// Registered so that each factory result is printed next to its direct counterpart.
BENCHMARK(BM_FactoryDecodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactoryDecodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactoryEncodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactoryEncodePngFromBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactoryEncodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactoryEncodeJpegFromBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegEncode)->Unit(benchmark::kMillisecond);
