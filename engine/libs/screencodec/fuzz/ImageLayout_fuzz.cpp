// Image layouts from untrusted sizes: creates, clears, reconfigures and releases images whose
// width, height, layout, alignment and margins come from the input, and checks that every plane
// lies inside the pixel block.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tovric/Memory.h"
#include "tovric/Result.h"

using namespace tovric;

namespace {

constexpr size_t kMaxBlock = size_t{16} << 20;

// Refuses blocks above 16 MiB by returning null, so huge sizes take the out-of-memory path instead
// of using real memory. status is 0 in both cases.
void* limited_alloc(size_t bytes, int* status) {
    *status = 0;
    return bytes > kMaxBlock ? nullptr : codec_malloc(bytes);
}

void limited_free(void* block, size_t) {
    codec_free(block);
}

struct Cursor {
    const uint8_t* p;
    size_t n;
    // Reads big-endian and supplies zeros once the input runs out, so every parameter gets a value
    // however short the input: take(2) with only 0x12 left gives 0x1200.
    uint32_t take(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            v = (v << 8) | (n ? *p : 0);
            if (n) {
                ++p;
                --n;
            }
        }
        return v;
    }
};

const int kFormats[] = {10, 11, 12, 13, 18, 43, 150, 350, 400, 501, 7, 600};

// Every plane must lie between the block's start and total_bytes, with its origin inside the plane
// or exactly at its end. The plane size is multiplied in 64 bits so that large rows cannot
// overflow.
void check_inside(const TovricImageDesc* img) {
    int planes = 0, unit = 1;
    if (!image_layout_info(img->format, &planes, &unit)) std::abort();
    const uint8_t* begin = img->block[0];
    const uint8_t* end = begin + img->total_bytes;
    for (int i = 0; i < planes; ++i) {
        const int64_t bytes = static_cast<int64_t>(img->row_bytes[i]) * img->rows[i];
        if (img->block[i] < begin || img->block[i] + bytes > end) std::abort();
        if (img->origin[i] < img->block[i] || img->origin[i] > img->block[i] + bytes) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Cursor c{data, size};
    // The offset gives -16 to 65519, so zero and negative sizes are tried as well.
    const int width = static_cast<int>(c.take(2)) - 16;
    const int height = static_cast<int>(c.take(2)) - 16;
    const int format = kFormats[c.take(1) % (sizeof kFormats / sizeof kFormats[0])];
    uint32_t align[4], pad[4];
    for (int i = 0; i < 4; ++i) {
        // Alignments are powers of two from 1 to 128.
        align[i] = tovric_pack_hv(1u << (c.take(1) % 8), 1u << (c.take(1) % 8));
        pad[i] = tovric_pack_hv(c.take(1), c.take(1));
    }
    const bool with_pad = c.take(1) & 1;
    int status = 0;
    TovricImageDesc* img =
        image_create(width, height, format, TOVRIC_IMAGE_CLEAR_MARGINS, align,
                     with_pad ? pad : nullptr, limited_alloc, limited_free, &status);
    // A null image must come with a non-zero status.
    if (!img) {
        if (status == 0) std::abort();
        return 0;
    }
    check_inside(img);
    const int w2 = static_cast<int>(c.take(2));
    const int h2 = static_cast<int>(c.take(2));
    const int f2 = kFormats[c.take(1) % (sizeof kFormats / sizeof kFormats[0])];
    const int rc = image_reconfigure(img, w2, h2, f2, TOVRIC_IMAGE_CLEAR_MARGINS, align,
                                     with_pad ? pad : nullptr);
    // Refusing the new geometry is acceptable, but only with one of these codes. The check after
    // it runs in either case, so a failed call must still leave an image with a known format and
    // planes inside its block.
    if (rc != TOVRIC_OK && rc != TOVRIC_E_NO_MEMORY && rc != TOVRIC_E_BAD_LAYOUT &&
        rc != TOVRIC_E_BAD_ARGUMENT)
        std::abort();
    check_inside(img);
    if (img->release(img) != 0) std::abort();
    return 0;
}
