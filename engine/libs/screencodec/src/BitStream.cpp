/*
 * Moves values of 1 to 32 bits between callers and a byte buffer through a left-aligned 32-bit
 * cache. When writing, the put calls gather bits until the cache fills and emit_full_word stores
 * it; bw_flush has to come last, because bits still in the cache are not yet in the buffer. When
 * reading, the *_refill functions join what the cache still holds with freshly loaded bytes. A
 * reader that runs out is left empty, which br_skip_refill does without reporting it.
 */
#include "BitStream.h"

#include <bit>
#include <cstring>

namespace tovric {

namespace {

// Last byte of a buffer, computed without forming an out-of-range pointer for an empty one.
template <typename T>
T* last_byte(T* buffer, int32_t size) {
    // Goes through integers because buffer - 1 is undefined for an empty buffer, while unsigned
    // arithmetic simply wraps.
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(buffer) + static_cast<uintptr_t>(size) -
                                1u);
}

int32_t writer_room(const BitWriter* w) {
    return w->size - static_cast<int32_t>(w->pos - w->start);
}

// The cache is cleared along with the count because br_peek_bits_refill ORs bytes into it and
// relies on zeros below the valid bits.
void reader_empty(BitReader* r) {
    r->cache = 0;
    r->avail_bits = 0;
}

}  // namespace

// ---- writer -------------------------------------------------------------------------------------

void bw_init(BitWriter* w, uint8_t* buffer, int32_t size, BitWriterEmitFn emit) {
    // An unusable buffer becomes an empty one: bits still enter the cache, and the first full word
    // or flush returns -1.
    if (size < 0 || !buffer) size = 0;
    w->size = size;
    w->start = w->pos = buffer;
    w->last = last_byte(buffer, size);
    w->bits = 0;
    w->free_bits = 32;
    w->emit = emit ? emit : bw_emit_bytes;
}

int bw_emit_bytes(BitWriter* w) {
    // Rounds up to whole bytes: 11 pending bits give (11 + 7) / 8 = 2, with 5 zero bits ending the
    // second byte. free_bits is left for the caller to reset.
    const int n = (32 - w->free_bits + 7) / 8;
    // Pending bits that no longer fit are refused rather than written past the buffer.
    if (n > writer_room(w)) return -1;
    for (int i = 0; i < n; ++i) {
        *w->pos++ = static_cast<uint8_t>(w->bits >> 24);
        w->bits <<= 8;
    }
    return 0;
}

int bw_emit(BitWriter* w) {
    return w->emit(w);
}

namespace {

// Emits a full cache word when at least 5 bytes remain; -1 (cache kept) otherwise.
int emit_full_word(BitWriter* w) {
    // Only four bytes are stored, but asking for five leaves at least one free after each full
    // word, the same margin bw_flush keeps.
    if (writer_room(w) < 5) return -1;
    if (w->emit == bw_emit_bytes) {
        // The default emitter's work for a full word: its four bytes, first byte highest.
        const uint32_t word = __builtin_bswap32(w->bits);
        std::memcpy(w->pos, &word, 4);
        w->pos += 4;
    } else {
        // bw_put_bits arrives with its old free_bits although the cache is now full; an emitter
        // that counts as bw_emit_bytes does needs 0 here to see all 32 bits.
        w->free_bits = 0;
        if (w->emit(w) != 0) return -1;
    }
    w->bits = 0;
    w->free_bits = 32;
    return 0;
}

}  // namespace

int bw_put_bit(BitWriter* w, uint32_t bit) {
    // The cache is full on entry only if an earlier emit failed; it is tried again before the
    // shift count below could go negative.
    if (w->free_bits <= 0 && emit_full_word(w) != 0) return -1;
    w->free_bits -= 1;
    w->bits |= (bit & 1u) << w->free_bits;
    if (w->free_bits == 0) return emit_full_word(w);
    return 0;
}

// The value is left-aligned first, then split where the cache ends. With 5 bits free, putting 0xAB
// in 8 bits stores 10101 in the cache, emits the word, and starts the next one with 011, leaving
// free_bits at 29.
int bw_put_bits(BitWriter* w, uint32_t value, int n) {
    if (n < 1 || n > 32) return -1;
    if (w->free_bits <= 0 && emit_full_word(w) != 0) return -1;
    const uint32_t v = n == 32 ? value : value << (32 - n);
    const int old_free = w->free_bits;
    w->bits |= old_free == 32 ? v : v >> (32 - old_free);
    if (n < old_free) {
        w->free_bits -= n;
        return 0;
    }
    if (emit_full_word(w) != 0) return -1;
    const int rest = n - old_free;
    // rest > 0 implies old_free < 32, so the shift count stays in range.
    w->bits = rest > 0 ? v << old_free : 0;
    w->free_bits = 32 - rest;
    return 0;
}

// Example: v = 4 gives v + 1 = 101 in binary and k = 2, so 5 goes out in 5 bits as 00101. The
// limit of 65534 keeps the longest code at 31 bits, within one put.
int bw_put_ue(BitWriter* w, uint32_t v) {
    if (v > 65534u) return -1;
    // v + 1 has k + 1 bits: k zeros, then v + 1 (k <= 15).
    const int k = std::bit_width((v + 1) >> 1);
    return bw_put_bits_inline(w, v + 1, 2 * k + 1);
}

// Positive values take the odd codes, zero and negative ones the even: 3 becomes 5, -3 becomes 6.
// The 64-bit arithmetic keeps INT32_MIN from overflowing.
int bw_put_se(BitWriter* w, int32_t v) {
    const int64_t m = v > 0 ? 2 * static_cast<int64_t>(v) - 1 : -2 * static_cast<int64_t>(v);
    if (m > 65534) return -1;
    return bw_put_ue(w, static_cast<uint32_t>(m));
}

// Pads the last byte with zero bits and writes straight to the buffer, bypassing the installed
// emitter. On -1 the pending bits stay in the cache.
int bw_flush(BitWriter* w) {
    const int n = (32 - w->free_bits + 7) / 8;
    // pos + n must not pass the last byte.
    if (n >= writer_room(w)) return -1;
    for (int i = 0; i < n; ++i) {
        *w->pos++ = static_cast<uint8_t>(w->bits >> 24);
        w->bits <<= 8;
    }
    w->bits = 0;
    w->free_bits = 32;
    return 0;
}

// ---- reader -------------------------------------------------------------------------------------

void br_init(BitReader* r, const uint8_t* buffer, int32_t size, BitReaderRefillFn refill) {
    if (size < 0 || !buffer) size = 0;
    r->size = size;
    r->start = r->pos = buffer;
    r->last = last_byte(buffer, size);
    r->cache = 0;
    r->avail_bits = 0;
    r->refill = refill ? refill : br_load_bytes;
}

// Replaces the cache instead of adding to it, so callers save leftover bits first. Near the end it
// succeeds with fewer bytes than wanted, which is why they also compare avail_bits with what they
// need.
int br_load_bytes(BitReader* r, int want) {
    int n = want < 4 ? want : 4;
    const int32_t room = br_bytes_left(r);
    if (room < n) n = room;
    if (n < 1) {
        reader_empty(r);
        return -1;
    }
    uint32_t c = 0;
    for (int i = 0; i < n; ++i) c |= static_cast<uint32_t>(r->pos[i]) << (24 - 8 * i);
    r->cache = c;
    r->avail_bits = 8 * n;
    r->pos += n;
    return 0;
}

uint32_t br_read_bits_refill(BitReader* r, int n) {
    if (n < 1 || n > 32) return BR_PAST_END;
    if (r->avail_bits >= n) {
        const uint32_t v = r->cache >> (32 - n);
        r->cache = n == 32 ? 0 : r->cache << n;
        r->avail_bits -= n;
        return v;
    }
    const int have = r->avail_bits;
    // An empty cache is handled apart because a shift by 32 is undefined; the need == 32 tests
    // below exist for the same reason.
    const uint32_t high = have > 0 ? r->cache >> (32 - have) : 0;
    const int need = n - have;
    if (r->refill(r, 4) != 0 || r->avail_bits < need) {
        // Past the end: the buffer cannot supply every bit asked for.
        reader_empty(r);
        return BR_PAST_END;
    }
    const uint32_t low = r->cache >> (32 - need);
    r->cache = need == 32 ? 0 : r->cache << need;
    r->avail_bits -= need;
    // Example: 101 left in the cache and 11000 next give, for n = 8, (5 << 5) | 24 = 184.
    return need == 32 ? low : (high << need) | low;
}

uint32_t br_read_bit_refill(BitReader* r) {
    if (r->avail_bits <= 0 && (r->refill(r, 4) != 0 || r->avail_bits <= 0)) {
        reader_empty(r);
        return BR_PAST_END;
    }
    const uint32_t bit = r->cache >> 31;
    r->cache <<= 1;
    r->avail_bits -= 1;
    return bit;
}

void br_skip_refill(BitReader* r, int n) {
    while (n > 0) {
        // Goes in steps of at most 32 bits, as much as the cache can hold.
        const int step = n > 32 ? 32 : n;
        if (r->avail_bits >= step) {
            r->cache = step == 32 ? 0 : r->cache << step;
            r->avail_bits -= step;
        } else {
            const int need = step - r->avail_bits;
            if (r->refill(r, 4) != 0 || r->avail_bits < need) {
                reader_empty(r);
                return;
            }
            r->cache = need == 32 ? 0 : r->cache << need;
            r->avail_bits -= need;
        }
        n -= step;
    }
}

uint32_t br_peek_bits_refill(BitReader* r, int n) {
    if (n < 1 || n > 32) return 0;
    if (r->avail_bits < n) {
        // Number of whole bytes that fit above the valid bits. Loading them moves pos and
        // avail_bits together, so the read position and br_tell stay the same.
        int k = (32 - r->avail_bits) / 8;
        int32_t room = br_bytes_left(r);
        if (k > 0 && room >= 4) {
            // k whole bytes at once; the cache's bits below its valid ones stay zero.
            const uint32_t w = uint32_t{r->pos[0]} << 24 | uint32_t{r->pos[1]} << 16 |
                               uint32_t{r->pos[2]} << 8 | uint32_t{r->pos[3]};
            r->cache |= (w & (~0u << (32 - 8 * k))) >> r->avail_bits;
            r->avail_bits += 8 * k;
            r->pos += k;
            k = 0;
        }
        while (k > 0 && room > 0) {
            r->cache |= static_cast<uint32_t>(*r->pos) << (24 - r->avail_bits);
            r->avail_bits += 8;
            ++r->pos;
            --room;
            --k;
        }
    }
    uint32_t v = r->cache >> (32 - n);
    // With 29 bits cached no further byte fits, so a 32-bit peek borrows the top 3 bits of the
    // next byte without consuming it.
    if (r->avail_bits < n && br_bytes_left(r) > 0) {
        const int missing = n - r->avail_bits;  // at most 7: the cache holds 25 or more bits here
        v |= static_cast<uint32_t>(*r->pos) >> (8 - missing);
    }
    return v;
}

void br_align(BitReader* r) {
    // Bytes are loaded whole, so avail_bits modulo 8 is what remains of the partly read byte.
    const int drop = r->avail_bits & 7;
    if (drop == 0) return;
    r->cache <<= drop;
    r->avail_bits -= drop;
}

void br_resume(BitReader* r, int64_t bit) {
    const int32_t byte = static_cast<int32_t>(bit >> 3);
    const int shift = static_cast<int>(bit & 7);
    // Example: bit 13 is byte 1, shift 5, which leaves 27 valid bits and pos at byte 5. Closer to
    // the end, the seek and skip below load only the bytes that exist.
    if (byte <= r->size - 4) {
        // Four whole bytes from there, less the bits before the position.
        uint32_t word;
        std::memcpy(&word, r->start + byte, 4);
        r->cache = __builtin_bswap32(word) << shift;
        r->avail_bits = 32 - shift;
        r->pos = r->start + byte + 4;
        return;
    }
    br_seek(r, byte);
    br_skip(r, shift);
}

int br_seek(BitReader* r, int32_t offset) {
    // offset == size is allowed and leaves a reader with nothing to read.
    if (offset < 0 || offset > r->size) return -1;
    r->pos = r->start + offset;
    reader_empty(r);
    return 0;
}

}  // namespace tovric
