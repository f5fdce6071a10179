// Feeds arbitrary bytes to the decoder as a stream, on one or several workers, whole or split over
// two decode calls, and pulls every finished picture in a packed and a planar layout, and packed
// premultiplied (which must equal the packed pull premultiplied after it).
//
// Input: byte 0 chooses the workers (bits 0-1: 1 to 4) and a split (bit 4; byte 1 gives where);
// the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovric/Decoder.h"
#include "tovric/TovricFile.h"

namespace {

using namespace tovric;

// Pictures are kept small so that a run's memory stays bounded: inputs holding a stream header
// that declares a large picture are skipped.
bool declares_large_picture(const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 15 <= size; ++i) {
        if (data[i] != 0xAA || data[i + 1] != 1) continue;
        auto u16 = [&](size_t at) { return (uint32_t{data[at]} << 8) | data[at + 1]; };
        const uint32_t max_w = u16(i + 7), max_h = u16(i + 9), w = u16(i + 11), h = u16(i + 13);
        if (uint64_t{w} * h > (1u << 16) || uint64_t{max_w} * max_h > (1u << 16)) return true;
    }
    return false;
}

void pull(TovricDecoder* dec) {
    int w = 0, h = 0, size = 4;
    tovric_dec_config(dec, TOVRIC_DEC_PROP_WIDTH, &w, &size);
    tovric_dec_config(dec, TOVRIC_DEC_PROP_HEIGHT, &h, &size);
    if (w <= 0 || h <= 0) return;
    std::vector<uint8_t> packed(static_cast<size_t>(w) * h * 4);
    TovricImageDesc dst{};
    dst.format = 501;
    dst.origin[0] = packed.data();
    dst.row_bytes[0] = 4 * w;
    dst.rows[0] = h;
    const int plain = tovric_dec_pull(dec, &dst);
    std::vector<uint8_t> multiplied(packed.size(), 0);
    TovricImageDesc both = dst;
    both.origin[0] = multiplied.data();
    const int premultiplied = tovric_dec_pull_premultiplied(dec, &both);
    if ((plain < 0) != (premultiplied < 0)) __builtin_trap();
    if (plain >= 0) {
        PremultiplyArgb(packed.data(), packed.size());
        if (packed != multiplied) __builtin_trap();
    }
    std::vector<uint8_t> planes[4];
    TovricImageDesc planar{};
    planar.format = 43;
    for (int p = 0; p < 4; ++p) {
        planes[p].resize(static_cast<size_t>(w) * h);
        planar.origin[p] = planes[p].data();
        planar.row_bytes[p] = w;
        planar.rows[p] = h;
    }
    tovric_dec_pull(dec, &planar);
}

int decode(TovricDecoder* dec, const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size);
    TovricBufferDesc in{copy.data(), static_cast<int32_t>(copy.size())};
    TovricDecodeStat stat{};
    const int r = tovric_dec_decode(dec, &in, &stat);
    if (r >= 0 && stat.picture_number >= 0) pull(dec);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int workers = 1 + (data[0] & 3);
    const bool split = (data[0] & 0x10) != 0;
    const size_t cut = data[1];
    data += 2;
    size -= 2;
    if (size > (1u << 20) || declares_large_picture(data, size)) return 0;

    TovricThreadOps ops{};
    tovric_thread_ops_init(&ops, workers);
    TovricDecParams params{1, workers > 1 ? &ops : nullptr};
    int err = 0;
    TovricDecoder* dec = tovric_dec_create(&params, &err);
    if (!dec) return 0;
    if (split && cut < size) {
        decode(dec, data, cut);
        decode(dec, data + cut, size - cut);
    } else {
        decode(dec, data, size);
    }
    TovricImageDesc* ref = nullptr;
    if (tovric_dec_get_ref(dec, &ref) == 0 && ref) ref->release(ref);
    tovric_dec_delete(dec);
    return 0;
}
