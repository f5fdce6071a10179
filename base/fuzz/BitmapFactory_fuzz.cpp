// Feeds arbitrary bytes to every image reader: from memory through the reader the first bytes
// choose (as a load does), then as a file through the factory's loads and Image's queries.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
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
    return path;
}

void DecodeFromMemory(const uint8_t* data, size_t size) {
    const bfi::StreamReader reader = bfi::StreamReaderFor(bfi::DetectCodec(data));
    if (!reader) return;
    FILE* fp = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!fp) return;
    int width = 0, height = 0, rowBytes = 0;
    uint8_t* pixels = reader(fp, "fuzz", &width, &height, &rowBytes);
    fclose(fp);
    if (!pixels) return;
    if (width <= 0 || height <= 0 || rowBytes < width * 4) __builtin_trap();
    bfi::Premultiply(pixels, size_t(rowBytes) * size_t(height));
    delete[] pixels;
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
    DecodeFromMemory(data, size);
    DecodeAsFile(data, size);
    return 0;
}
