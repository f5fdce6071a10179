// Drives the bit reader with a sequence of reads, peeks, skips, alignments and seeks over an
// exact-size copy of untrusted bytes, and checks every result against a bit-by-bit oracle.
//
// Input: byte 0 = number of operations k; bytes 1..k = operations; the rest is the stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "BitStream.h"

using namespace tovric;

namespace {

// Builds the expected value one bit at a time, most significant bit first: bit 10 is in byte 1 at
// shift 5. Positions from total onwards count as 0 and never touch data, so it may be null when
// total is 0.
uint32_t oracle_bits(const uint8_t* data, int64_t total, int64_t pos, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        const int64_t p = pos + i;
        const uint32_t bit = p < total ? (data[p / 8] >> (7 - p % 8)) & 1u : 0u;
        v = (v << 1) | bit;
    }
    return v;
}

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 1) return 0;
    // Clamped so the operations stay inside the input: 5 bytes starting with 200 give 4 operations
    // and an empty stream.
    size_t ops = input[0];
    if (ops > size - 1) ops = size - 1;
    const uint8_t* op = input + 1;
    const size_t data_size = size - 1 - ops;
    std::unique_ptr<uint8_t[]> data(data_size ? new uint8_t[data_size] : nullptr);
    if (data_size) std::memcpy(data.get(), input + 1 + ops, data_size);

    BitReader r;
    br_init(&r, data.get(), static_cast<int32_t>(data_size), nullptr);
    const int64_t total = 8 * static_cast<int64_t>(data_size);
    int64_t pos = 0;  // bits consumed
    for (size_t i = 0; i < ops; ++i) {
        // The low three bits choose the operation and the high five the width, 1 to 32: 0xFB peeks
        // at 32 bits.
        const int n = 1 + (op[i] >> 3) % 32;
        switch (op[i] & 7) {
            case 0:
            case 1: {
                const uint32_t v = br_read_bits(&r, n);
                if (pos + n <= total) {
                    check(v == oracle_bits(data.get(), total, pos, n));
                    pos += n;
                } else {
                    // A read that does not fit gives no partial value and uses up what was left:
                    // asking for 8 bits with 5 remaining moves pos to total.
                    check(v == BR_PAST_END && r.avail_bits == 0);
                    pos = total;
                }
                break;
            }
            case 2: {
                const uint32_t v = br_read_bit(&r);
                if (pos < total) {
                    check(v == oracle_bits(data.get(), total, pos, 1));
                    ++pos;
                } else {
                    check(v == BR_PAST_END);
                }
                break;
            }
            case 3:
                // A peek leaves pos alone, and bits beyond the end must read as 0.
                check(br_peek_bits(&r, n) == oracle_bits(data.get(), total, pos, n));
                break;
            case 4:
                br_skip(&r, n);
                pos = pos + n <= total ? pos + n : total;
                break;
            case 5:
                br_align(&r);
                // Rounds up to a byte, 13 to 16; total is a multiple of 8, so this cannot pass it.
                if (pos % 8) pos += 8 - pos % 8;
                break;
            case 6: {
                const int32_t to = static_cast<int32_t>(op[i] >> 3);
                const int rc = br_seek(&r, to);
                // Seeking to exactly data_size is valid and leaves no bits; a refused seek must
                // leave the position as it was.
                if (static_cast<size_t>(to) <= data_size) {
                    check(rc == 0);
                    pos = 8 * static_cast<int64_t>(to);
                } else {
                    check(rc == -1);
                }
                break;
            }
            default:
                // The byte position is compared only on a byte boundary; inside a byte any answer
                // passes.
                check(br_tell(&r) == static_cast<int32_t>(pos / 8) || pos % 8 != 0);
                break;
        }
        check(r.avail_bits >= 0 && r.avail_bits <= 32);
        // Also covers the operations without a result of their own, skip and align, whose effect
        // shows only in the bits left.
        check(br_bits_left(&r) == total - pos);
    }
    return 0;
}
