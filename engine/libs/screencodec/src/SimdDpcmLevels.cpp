// The DPCM level reader with the code lengths counted by LZCNT and the window shifted by BMI2.
// Each level's code is k zeros, a one and two bits c (value 4k + c, k up to 20), so its length
// k + 3 follows from one count of leading zeros; the chain of dependent steps from one code to
// the next is the count, an add and a shift, with no table load in it. Repeat counts, exp-Golomb
// codes of z zeros, a one and z bits, are the top 2z + 1 bits of the window less one.
#include <cstring>

#include "BitStream.h"
#include "DecoderInternal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace tovric {

namespace {

#define TOVRIC_LZCNT_BMI2 __attribute__((target("lzcnt,bmi2"), always_inline))

// A 64-bit window on the stream at bit position `bit`: `valid` of its bits are the stream's.
struct LevelWindow {
    const uint8_t* data;
    int64_t end;  // last byte position an 8-byte load may start at
    int64_t bit;
    uint64_t w = 0;
    int valid = 0;

    // Whether the window holds at least `need` bits, loading it again if it can.
    TOVRIC_LZCNT_BMI2 inline bool hold(int need) {
        if (valid >= need) return true;
        if ((bit >> 3) > end) return false;
        std::memcpy(&w, data + (bit >> 3), 8);
        w = __builtin_bswap64(w) << (bit & 7);
        valid = 64 - static_cast<int>(bit & 7);  // 57 or more
        return true;
    }
    TOVRIC_LZCNT_BMI2 inline void take(int bits) {
        w <<= bits;
        valid -= bits;
        bit += bits;
    }
};

}  // namespace

__attribute__((target("lzcnt,bmi2"))) bool read_dpcm_levels_lzcnt(SyntaxReader* rd, int n,
                                                                  uint8_t* out) {
    BitReader* br = rd->br;
    DpcmLevelState at;
    if (rd->bad) return false;
    if (br->refill != br_load_bytes) return read_dpcm_levels_rest(rd, n, out, at);
    int i = 0, before2 = 255, before1 = 0;
    bool repeat_read = false;
    LevelWindow win{br->start, int64_t{br->size} - 8,
                    int64_t{br->pos - br->start} * 8 - br->avail_bits};
    while (i < n) {
        if (before2 == before1 && !repeat_read) {
            // Counts of up to 15 zeros (codes of up to 31 bits) are read from 32 bits; only a
            // longer one needs the window holding all 49 bits of the longest.
            if (!win.hold(32)) break;
            int z = static_cast<int>(_lzcnt_u64(win.w));
            if (z > 15) {
                if (!win.hold(49)) break;
                z = static_cast<int>(_lzcnt_u64(win.w));
                if (z > 24) break;  // the syntax readers refuse it
            }
            const uint32_t repeat = static_cast<uint32_t>((win.w >> (63 - 2 * z)) - 1);
            win.take(2 * z + 1);
            if (repeat > static_cast<uint32_t>(n - i)) return false;
            // Most runs are short: filled 16 bytes at a time, into the room past n. The first
            // store is made even for an empty run (i is below n, so it stays in the room): one
            // branch less whose way follows the data.
            const __m128i run = _mm_set1_epi8(static_cast<char>(before1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), run);
            for (uint32_t j = 16; j < repeat; j += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + j), run);
            i += static_cast<int>(repeat);
            if (i == n) break;
            repeat_read = true;
        }
        // A level of up to 20 zeros takes at most 23 bits; an escape needs the window holding
        // 32. Bits past the valid ones are zero, so a count above 20 stays above it once the
        // window is loaded again.
        if (!win.hold(23)) break;
        uint64_t w = win.w;
        int k = static_cast<int>(_lzcnt_u64(w));
        int v;
        if (k <= 20) {
            v = 4 * k + static_cast<int>((w << (k + 1)) >> 62);
            win.take(k + 3);
        } else {
            if (!win.hold(32)) break;
            w = win.w;
            k = static_cast<int>(_lzcnt_u64(w));
            if (k > 21) break;  // the syntax readers refuse it
            const int c = static_cast<int>((w << (k + 1)) >> 62);
            if (c == 3) {
                v = static_cast<int>((w << (k + 3)) >> 56);
                win.take(k + 11);
            } else {
                v = 84 + c;
                win.take(k + 3);
            }
        }
        out[i++] = static_cast<uint8_t>(v);
        before2 = before1;
        before1 = v;
        repeat_read = false;
    }
    br_seek(br, static_cast<int32_t>(win.bit >> 3));
    br_skip(br, static_cast<int>(win.bit & 7));
    if (i == n) return true;
    return read_dpcm_levels_rest(rd, n, out, {i, before2, before1, repeat_read});
}

}  // namespace tovric

#endif
