// The bit writer and bit reader of the Tovric stream: a 32-bit cache over a caller-owned byte
// buffer, most significant bit first, no byte stuffing. Neither object owns its buffer, and no
// operation touches a byte outside it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovric {

struct BitWriter;
struct BitReader;

using BitWriterEmitFn = int (*)(BitWriter* writer);
using BitReaderRefillFn = int (*)(BitReader* reader, int want);

struct BitWriter {
    uint32_t bits;      // pending bits, left-aligned
    int32_t free_bits;  // unfilled positions in bits (32 = empty)
    uint8_t* pos;       // next byte to write
    uint8_t* last;      // last byte of the buffer
    uint8_t* start;     // first byte of the buffer
    int32_t size;       // buffer size in bytes
    BitWriterEmitFn emit;
};

struct BitReader {
    uint32_t cache;      // valid bits, left-aligned; the bits below them are zero
    int32_t avail_bits;  // valid bits in cache (0 = empty)
    const uint8_t* pos;  // next byte to load
    const uint8_t* last;
    const uint8_t* start;
    int32_t size;
    BitReaderRefillFn refill;
};

// Writer: 0 on success, -1 when the buffer is full.
void bw_init(BitWriter* w, uint8_t* buffer, int32_t size, BitWriterEmitFn emit);
int bw_emit_bytes(BitWriter* w);  // default emit: writes every byte holding a pending bit
int bw_emit(BitWriter* w);        // pushes the pending bytes out without resetting the cache
int bw_put_bit(BitWriter* w, uint32_t bit);
int bw_put_bits(BitWriter* w, uint32_t value, int n);  // 1 <= n <= 32
// bw_put_bits with the common case inline: bits that fit the cache without filling it.
inline int bw_put_bits_inline(BitWriter* w, uint32_t value, int n) {
    if (n >= 1 && n < w->free_bits) {
        w->bits |= (value << (32 - n)) >> (32 - w->free_bits);
        w->free_bits -= n;
        return 0;
    }
    return bw_put_bits(w, value, n);
}
int bw_put_ue(BitWriter* w, uint32_t v);  // 0 <= v <= 65534
// Bits bw_put_ue writes for v.
inline int bw_ue_length(uint32_t v) {
    return v == UINT32_MAX ? 65 : 2 * (32 - __builtin_clz(v + 1)) - 1;
}
int bw_put_se(BitWriter* w, int32_t v);
int bw_flush(BitWriter* w);
// Bytes written so far (pending cache bits not counted).
inline int32_t bw_bytes_written(const BitWriter* w) {
    return static_cast<int32_t>(w->pos - w->start);
}

// Reader: reads past the end give 0xFFFFFFFF and leave the reader empty.
constexpr uint32_t BR_PAST_END = 0xFFFFFFFFu;

void br_init(BitReader* r, const uint8_t* buffer, int32_t size, BitReaderRefillFn refill);
int br_load_bytes(BitReader* r, int want);  // default refill
// The reads below have their common case (the bits are in the cache) inline; the rest goes to
// the *_refill forms, which load bytes and handle the buffer's end.
uint32_t br_read_bits_refill(BitReader* r, int n);
uint32_t br_read_bit_refill(BitReader* r);
void br_skip_refill(BitReader* r, int n);
uint32_t br_peek_bits_refill(BitReader* r, int n);

// 1 <= n <= 32; BR_PAST_END for other n.
inline uint32_t br_read_bits(BitReader* r, int n) {
    if (n >= 1 && n <= r->avail_bits) {
        const uint32_t v = r->cache >> (32 - n);
        r->cache = n == 32 ? 0 : r->cache << n;
        r->avail_bits -= n;
        return v;
    }
    return br_read_bits_refill(r, n);
}
inline uint32_t br_read_bit(BitReader* r) {
    if (r->avail_bits > 0) {
        const uint32_t bit = r->cache >> 31;
        r->cache <<= 1;
        r->avail_bits -= 1;
        return bit;
    }
    return br_read_bit_refill(r);
}
inline void br_skip(BitReader* r, int n) {
    if (n <= 0) return;
    if (n <= r->avail_bits) {
        r->cache = n == 32 ? 0 : r->cache << n;
        r->avail_bits -= n;
        return;
    }
    br_skip_refill(r, n);
}
// 1 <= n <= 32 (0 for other n); bits beyond the end read as 0.
inline uint32_t br_peek_bits(BitReader* r, int n) {
    if (n >= 1 && n <= r->avail_bits) return r->cache >> (32 - n);
    return br_peek_bits_refill(r, n);
}
// Bytes of the buffer not yet loaded into the cache.
inline int32_t br_bytes_left(const BitReader* r) {
    return r->size - static_cast<int32_t>(r->pos - r->start);
}
// Bits still to read: cached bits plus the bytes not yet loaded.
inline int64_t br_bits_left(const BitReader* r) {
    return static_cast<int64_t>(r->avail_bits) + 8 * static_cast<int64_t>(br_bytes_left(r));
}
// Drops the cached bits of a partly read byte (byte alignment).
void br_align(BitReader* r);
// Byte position of the next unread whole byte (whole cached bytes count as unread).
inline int32_t br_tell(const BitReader* r) {
    return static_cast<int32_t>(r->pos - r->start) - r->avail_bits / 8;
}
// Sets the reader at bit `bit` of its buffer (0 <= bit <= 8 x size): the cache filled from there.
void br_resume(BitReader* r, int64_t bit);
// Empties the cache and moves to byte `offset` of the buffer; -1 (reader unchanged) when the
// offset lies outside 0..size.
int br_seek(BitReader* r, int32_t offset);

}  // namespace tovric
