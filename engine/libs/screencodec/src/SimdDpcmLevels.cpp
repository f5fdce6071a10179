// The DPCM level reader with the code lengths counted by LZCNT and the window shifted by BMI2.
// Each level's code is k zeros, a one and two bits c (value 4k + c, k up to 20), so its length
// k + 3 follows from one count of leading zeros; the chain of dependent steps from one code to
// the next is the count, an add and a shift, with no table load in it. Repeat counts, exp-Golomb
// codes of z zeros, a one and z bits, are the top 2z + 1 bits of the window less one.
#include <cstring>
#include <type_traits>

#include "BitStream.h"
#include "DecoderInternal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace tovric {

namespace {

#define TOVRIC_LZCNT_BMI2 __attribute__((target("lzcnt,bmi2"), always_inline))

// A 64-bit window on the stream, topped up without a branch: a load of the 8 bytes from `pos`
// fills the window below its `valid` bits, and `pos` moves on by the whole bytes that fitted, so
// that 56 or more bits are valid after each top-up. The bits below the valid ones are zero or
// the stream's own next bits (a top-up's partial byte), never anything else.
struct LevelWindow {
    const uint8_t* data;
    int64_t end;  // last byte position an 8-byte load may start at
    int64_t pos;  // the next byte not counted in `valid`
    uint64_t w = 0;
    int valid = 0;

    TOVRIC_LZCNT_BMI2 inline int64_t bit() const { return 8 * pos - valid; }
    TOVRIC_LZCNT_BMI2 inline bool can_top_up() const { return pos <= end; }
    // Only where can_top_up(): at least 56 bits valid afterwards.
    TOVRIC_LZCNT_BMI2 inline void top_up() {
        uint64_t next;
        std::memcpy(&next, data + pos, 8);
        w |= __builtin_bswap64(next) >> valid;
        pos += (63 - valid) >> 3;
        valid |= 56;
    }
    TOVRIC_LZCNT_BMI2 inline void take(int bits) {
        w <<= bits;
        valid -= bits;
    }
};

}  // namespace

// Two codes are read between top-ups: a level takes at most 32 bits and a level of up to 20
// zeros at most 23, so 56 bits hold a level and the short level after it. A repeat count (up to
// 49 bits) tops the window up first. The way from a level to a repeat count is the one data-led
// branch of a level; the others (a long code, the buffer's end, the list's end) mostly go one way.
__attribute__((target("lzcnt,bmi2"))) bool read_dpcm_levels_lzcnt(SyntaxReader* rd, int n,
                                                                  uint8_t* out) {
    BitReader* br = rd->br;
    if (rd->bad) return false;
    // An empty list takes no bits (the loop below reads a code before it looks at n).
    if (n <= 0) return true;
    if (br->refill != br_load_bytes) return read_dpcm_levels_rest(rd, n, out, DpcmLevelState{});
    const int64_t start = int64_t{br->pos - br->start} * 8 - br->avail_bits;
    LevelWindow win{br->start, int64_t{br->size} - 8, start >> 3};
    int i = 0;
    int last = 0;              // the value before the next (0 before the first)
    bool repeat_read = false;  // the repeat count after `last` is read
    // Where the window stops short, the rest goes through the syntax readers from the state
    // the list stands at.
    DpcmLevelState at;
    if (!win.can_top_up()) return read_dpcm_levels_rest(rd, n, out, at);
    win.top_up();
    win.take(static_cast<int>(start & 7));
    // What a code's reading leads to.
    enum Step { kNext, kRepeat, kTopUp, kDone, kRest };
    // One level: `second` is the second code of a top-up, which leaves an escape to the next.
    const auto level = [&](auto second) TOVRIC_LZCNT_BMI2 -> Step {
        const uint64_t w = win.w;
        const int k = static_cast<int>(_lzcnt_u64(w));
        int v;
        if (k <= 20) [[likely]] {
            v = 4 * k + static_cast<int>((w << (k + 1)) >> 62);
            win.take(k + 3);
        } else {
            // An escape: k is 21 (a longer prefix is refused by the readers below).
            if constexpr (decltype(second)::value) return kTopUp;
            if (k > 21) {
                at = {i, repeat_read ? last : last ^ 1, last, repeat_read};
                return kRest;
            }
            const int c = static_cast<int>((w << 22) >> 62);
            if (c == 3) {
                v = static_cast<int>((w << 24) >> 56);
                win.take(32);
            } else {
                v = 84 + c;
                win.take(24);
            }
        }
        out[i++] = static_cast<uint8_t>(v);
        repeat_read = false;
        const bool same = v == last;
        last = v;
        if (i == n) return kDone;
        return same ? kRepeat : kNext;
    };
    for (;;) {
        if (!win.can_top_up()) {
            at = {i, repeat_read ? last : last ^ 1, last, repeat_read};
            goto rest;
        }
        win.top_up();
        Step step = level(std::false_type{});
        if (step == kNext) [[likely]]
            step = level(std::true_type{});
        if (step == kNext || step == kTopUp) continue;
        if (step == kDone) goto done;
        if (step == kRest) goto rest;
        // Two equal values: a repeat count, z zeros, a one and z bits.
        if (!win.can_top_up()) {
            at = {i, last, last, false};
            goto rest;
        }
        win.top_up();
        const int z = static_cast<int>(_lzcnt_u64(win.w));
        if (z > 24) {
            at = {i, last, last, false};  // the readers below refuse it
            goto rest;
        }
        const uint32_t repeat = static_cast<uint32_t>((win.w >> (63 - 2 * z)) - 1);
        win.take(2 * z + 1);
        if (repeat > static_cast<uint32_t>(n - i)) return false;
        // Most runs are short: filled 16 bytes at a time, into the room past n. The first store
        // is made even for an empty run (i is below n, so it stays in the room): one branch less
        // whose way follows the data.
        const __m128i run = _mm_set1_epi8(static_cast<char>(last));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), run);
        for (uint32_t j = 16; j < repeat; j += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + j), run);
        i += static_cast<int>(repeat);
        if (i == n) goto done;
        repeat_read = true;
    }
done:
    br_seek(br, static_cast<int32_t>(win.bit() >> 3));
    br_skip(br, static_cast<int>(win.bit() & 7));
    return true;
rest:
    br_seek(br, static_cast<int32_t>(win.bit() >> 3));
    br_skip(br, static_cast<int>(win.bit() & 7));
    return read_dpcm_levels_rest(rd, n, out, at);
}

}  // namespace tovric

#endif
