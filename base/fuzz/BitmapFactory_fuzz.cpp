// Feeds arbitrary bytes to every image reader: from memory through the reader the first bytes
// choose (as a load does), then as a file through the factory's loads and Image's queries.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BitmapFactoryInternal/BitmapFactoryInternal.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Image.h"
#include "orvi/Log.h"
#include "orvi/String.h"

namespace {

namespace bfi = Orvi::BitmapFactoryInternal;

void Quiet(const char*, int, const char*) {}

const std::string& ScratchPath() {
    static const std::string path = "/tmp/orvi-bitmapfactory-fuzz-" + std::to_string(getpid());
    static const bool removedAtExit = (std::atexit([] { unlink(path.c_str()); }), true);
    (void)removedAtExit;
    return path;
}

// The size a header claims, from the information readers; 0 when there is none to read.
int64_t ClaimedPixels(int codec, const uint8_t* data, size_t size) {
    FILE* fp = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!fp) return 0;
    int w = 0, h = 0;
    bool ok = false;
    switch (codec) {
        case 1:
            ok = bfi::InfoPng(fp, "fuzz", &w, &h);
            break;
        case 2:
            ok = bfi::InfoJpeg(fp, &w, &h);
            break;
        case 3:
            ok = bfi::InfoBmp(fp, &w, &h);
            break;
        case 4:
            ok = bfi::InfoWbmp(fp, &w, &h);
            break;
        case 5:
            ok = bfi::InfoGif(fp, &w, &h);
            break;
        default:
            break;
    }
    fclose(fp);
    return ok ? std::abs(int64_t(w) * int64_t(h)) : 0;
}

// Decodes from memory; false when the picture is so large that decoding it again through the
// file (three more times) would only slow the run down. Pictures that are large but within the
// readers' limits are left out altogether: under the sanitizers one takes minutes, and the tests
// cover them; headers past the limits still reach the readers, which refuse them.
bool DecodeFromMemory(const uint8_t* data, size_t size) {
    const int codec = bfi::DetectCodec(data);
    const bfi::StreamReader reader = bfi::StreamReaderFor(codec);
    if (!reader) return true;
    const int64_t claimed = ClaimedPixels(codec, data, size);
    if (claimed > (int64_t(1) << 22) && claimed <= bfi::kMaxPixels) return false;
    FILE* fp = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!fp) return true;
    int width = 0, height = 0, rowBytes = 0;
    uint8_t* pixels = reader(fp, "fuzz", &width, &height, &rowBytes);
    fclose(fp);
    if (!pixels) return true;
    if (width <= 0 || height <= 0 || rowBytes < width * 4) __builtin_trap();
    bfi::Premultiply(pixels, size_t(rowBytes) * size_t(height));
    // Small pictures also go through the GIF writer and its colour quantizer, as saved bitmaps.
    if (int64_t(width) * height <= 4096) {
        char* gif = nullptr;
        size_t gifSize = 0;
        if (FILE* out = open_memstream(&gif, &gifSize)) {
            bfi::WriteGif(out, "fuzz", pixels, width, height, rowBytes, true);
            fclose(out);
        }
        free(gif);
    }
    delete[] pixels;
    return int64_t(width) * height <= (1 << 20);
}

void DecodeAsFile(const uint8_t* data, size_t size) {
    FILE* fp = fopen(ScratchPath().c_str(), "wb");
    if (!fp) return;
    fwrite(data, 1, size, fp);
    fclose(fp);
    Orvi::String path;
    path.Construct(ScratchPath().c_str());
    if (Orvi::Bitmap* b = Orvi::BitmapFactory::CreateBitmap(&path)) {
        // Touch the last pixel: the buffer must hold every row.
        volatile int last = b->GetPixel(b->GetWidth() - 1, b->GetHeight() - 1);
        (void)last;
        Orvi::BitmapFactory::DestroyBitmap(b);
    }
    if (Orvi::Bitmap* b = Orvi::BitmapFactory::CreateBitmap(&path, 7, 5))
        Orvi::BitmapFactory::DestroyBitmap(b);
    Orvi::Image::Info info{};
    Orvi::Image::GetInfo(&path, &info);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Orvi::Log::SetSink(Quiet), true);
    (void)quiet;
    if (size < 8) return 0;  // no codec is detected from fewer bytes
    if (DecodeFromMemory(data, size)) DecodeAsFile(data, size);
    return 0;
}
