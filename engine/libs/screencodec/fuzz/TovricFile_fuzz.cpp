// Feeds arbitrary bytes to the Tovric file reader as a file, with a bitmap of the size the
// stream header declares (or 1 x 1 when there is none), and the same bytes to the in-memory
// reader (from an exact-size copy): both must agree on the result, the step and the pixels.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "tovric/TovricFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int w = 1, h = 1;
    int64_t max_area = 0;
    if (size >= 19) {
        w = (data[15] << 8) | data[16];
        h = (data[17] << 8) | data[18];
        max_area = int64_t{(data[11] << 8) | data[12]} * ((data[13] << 8) | data[14]);
    }
    // Pictures are kept small so that a run's memory stays bounded (the header's largest size
    // counts too: the decoder allocates for it).
    if (w <= 0 || h <= 0 || int64_t{w} * h > (1 << 16) || max_area > (1 << 16)) return 0;
    FILE* fp = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!fp) return 0;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 0);
    intptr_t handle = 0;
    tovric::TovricFileStatus status;
    const bool ok = tovric::ReadTovricArgbStream(fp, pixels.data(), w, h, &handle, &status);
    std::fclose(fp);
    if (!ok && status.error == 0) __builtin_trap();  // every failure names its error
    tovric::CancelTovricArgb(handle);                // the instance is gone: no effect

    std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(exact.get(), data, size);
    std::vector<uint8_t> in_place(pixels.size(), 0);
    tovric::TovricFileStatus in_place_status;
    const bool in_place_ok = tovric::ReadTovricArgbBuffer(exact.get(), size, in_place.data(), w, h,
                                                          &handle, &in_place_status);
    if (in_place_ok != ok || std::strcmp(in_place_status.step, status.step) != 0 ||
        in_place_status.error != status.error || in_place != pixels)
        __builtin_trap();
    tovric::CancelTovricArgb(handle);
    return 0;
}
