#include "Syntax.h"

#include <array>
#include <cstring>

#include "BitTally.h"
#include "CodeTables.h"
#include "IntraPred.h"
#include "orvi/ByteReader.h"
#include "tovric/Result.h"

namespace tovric {

#ifdef TOVRIC_BIT_REPORT
thread_local BitTally* bit_tally = nullptr;
#endif

// ---- bit-level readers ---------------------------------------------------------------------

int read_zero_prefix_slow(SyntaxReader* s, int max) {
    const uint32_t window = br_peek_bits(s->br, 32);  // bits past the end read as 0
    const int k = window ? __builtin_clz(window) : 32;
    if (k > max || br_bits_left(s->br) < k + 1) {
        s->bad = true;
        return 0;
    }
    br_skip(s->br, k + 1);
    return k;
}

int32_t read_se(SyntaxReader* s) {
    const uint32_t m = read_ue(s);
    return (m & 1u) ? static_cast<int32_t>((m + 1) / 2) : -static_cast<int32_t>(m / 2);
}

void read_align(SyntaxReader* s) {
    if (!s->bad) br_align(s->br);
}

// ---- headers -------------------------------------------------------------------------------

int colour_space_of_index(int index) {
    static constexpr int kCodes[8] = {13, 43, 400, 401, 500, 501, 502, 503};
    return (index >= 0 && index < 8) ? kCodes[index] : -1;
}

int parse_stream_header(SyntaxReader* s, StreamHeader* h) {
    h->header_byte = static_cast<int>(read_u(s, 8));
    h->max_width = static_cast<int>(read_u(s, 16));
    h->max_height = static_cast<int>(read_u(s, 16));
    h->width = static_cast<int>(read_u(s, 16));
    h->height = static_cast<int>(read_u(s, 16));
    h->colour_space_index = static_cast<int>(read_u(s, 8));
    h->slice_rows = static_cast<int>(read_u(s, 16));
    h->ref_count = static_cast<int>(read_u(s, 8));
    h->nbr_flag = static_cast<int>(read_bit(s));
    h->intra_only = static_cast<int>(read_bit(s));
    h->copy_in_picture = static_cast<int>(read_bit(s));
    h->planar = static_cast<int>(read_bit(s));
    const uint32_t reserved = read_u(s, 3);
    const uint32_t reserved2 = read_bit(s);
    if (s->bad || reserved || reserved2) return TOVRIC_E_MALFORMED;
    if (h->width < 1 || h->height < 1) return TOVRIC_E_MALFORMED;
    if (colour_space_of_index(h->colour_space_index) < 0) return TOVRIC_E_MALFORMED;
    if (h->slice_rows < 1) return TOVRIC_E_MALFORMED;
    if (h->ref_count > kMaxRefCount) return TOVRIC_E_MALFORMED;
    // A maximum size, when given, must hold the picture.
    if (h->max_width && h->max_height && (h->max_width < h->width || h->max_height < h->height))
        return TOVRIC_E_MALFORMED;
    return TOVRIC_OK;
}

int parse_slice_header(SyntaxReader* s, SliceHeader* h) {
    h->slice_byte = static_cast<int>(read_u(s, 8));
    h->slice_index = static_cast<int>(read_u(s, 16));
    h->slice_type = static_cast<int>(read_u(s, 8));
    h->skip_slice = static_cast<int>(read_bit(s));
    h->level_mode = static_cast<int>(read_u(s, 2));
    h->slice_qp = static_cast<int>(read_u(s, 8));
    h->slice_byte2 = static_cast<int>(read_u(s, 8));
    h->qp_step = static_cast<int>(read_u(s, 8));
    const uint32_t reserved = read_u(s, 4);
    const uint32_t reserved2 = read_bit(s);
    if (s->bad || reserved || reserved2) return TOVRIC_E_MALFORMED;
    if (h->slice_type > 1 || h->level_mode > 2 || h->slice_qp > 51) return TOVRIC_E_MALFORMED;
    return TOVRIC_OK;
}

// ---- units ---------------------------------------------------------------------------------

bool read_unit_header(const uint8_t* data, int32_t size, int32_t pos, UnitHeader* h) {
    if (!data || pos < 0 || pos > size) return false;
    Orvi::ByteReader r(data + pos, static_cast<size_t>(size - pos));
    return r.u8(h->start) && r.u8(h->type) && r.u32be(h->size);
}

// ---- macroblock-layer codes ----------------------------------------------------------------

int read_mb_type(SyntaxReader* s) {
    if (read_bit(s)) return 0;
    if (read_bit(s)) return 1;
    return 2 + static_cast<int>(read_u(s, 2));
}

int read_luma_mode(SyntaxReader* s, int l, int a) {
    if (l == kIntraPlanar) l = kIntraDc;
    if (a == kIntraPlanar) a = kIntraDc;
    if (read_bit(s)) {
        if (a == l) return l;
        return read_bit(s) ? a : l;
    }
    if (read_bit(s)) return read_bit(s) ? kIntraPlanar : kIntraDc;
    int v = static_cast<int>(read_u(s, 4));
    for (int mode = 0; mode <= kIntraPlanar; ++mode) {
        if (mode == kIntraDc || mode == l) continue;
        if (v-- == 0) return mode;
    }
    return kIntraPlanar;  // not reached: the list holds at least 16 modes
}

int read_chroma_mode(SyntaxReader* s) {
    if (!read_bit(s)) return kChromaModeFromLuma;
    const int c = static_cast<int>(read_u(s, 2));
    return c == 3 ? kIntraPlanar : c;
}

namespace {

using namespace codetables;

// Places one coefficient; false when its run passes the block or its level does not fit.
template <typename Scan>
bool place(const Scan* scan, int size, int* pos, int run, int64_t level, bool negative,
           int16_t* out) {
    const int64_t at = static_cast<int64_t>(*pos) + run;
    if (run < 0 || at >= size || level > 32767 || level < -32767) return false;
    out[scan[at]] = static_cast<int16_t>(negative ? -level : level);
    *pos = static_cast<int>(at) + 1;
    return true;
}

int log2_size(int n) {
    return n == 4 ? 2 : (n == 8 ? 3 : 4);
}

// Where a block's coefficient list stands: codes read and the scan position after the last one.
struct PairState {
    uint32_t count;
    uint32_t i;
    int pos;
};

// The class of a list of `count` codes that ends before scan position `pos`: a lone coefficient
// at position 0 (it ends before 1) is the DC class.
inline int pair_class(uint32_t count, int pos) {
    return (count == 1 && pos == 1) ? 1 : 7;
}

// The (level, run) of PAIR code number m with its escapes: the table below 127, the lossless
// size-dependent escape, or the lossy one.
inline void pair_of(int64_t m, int n, bool sized_escape, int64_t* level, int* run) {
    if (m < 127) {
        *level = kPair[m].level;
        *run = kPair[m].run;
    } else if (sized_escape) {
        const int64_t v = m - 127;
        *run = static_cast<int>(v % (n * n));
        *level = (v >> (2 * log2_size(n))) + 1;
    } else {
        *run = static_cast<int>(m & 0xFF);
        *level = (m >> 8) - 1;
    }
}

#ifdef TOVRIC_BIT_REPORT
// A code of k leading zeros takes 2k + 2 bits with its sign.
void tally_pair_code(bool sized_escape, int k) {
    if (!bit_tally || !sized_escape) return;
    const int p = bit_tally->pass_now;
    ++bit_tally->lossless_codes[p];
    bit_tally->lossless_code_bits[p] += 2 * k + 2;
    if (k > 6) {
        ++bit_tally->escapes[p];
        bit_tally->escape_bits[p] += 2 * k + 2;
    }
}
#endif

// The codes of a list from `at` on through the element readers.
template <typename Scan>
int read_pair_rest(SyntaxReader* s, const Scan* scan, int n, bool sized_escape, int16_t* out,
                   PairState at) {
    const int size = n * n;
    int pos = at.pos;
    for (uint32_t i = at.i; i < at.count; ++i) {
        const int k = read_zero_prefix(s);
        const uint32_t d = read_u(s, k + 1);
        if (s->bad) return -1;
#ifdef TOVRIC_BIT_REPORT
        tally_pair_code(sized_escape, k);
#endif
        // k zeros, a one and k + 1 bits: all but the last give the code number, the last is the
        // sign.
        int64_t level;
        int run;
        pair_of((int64_t{1} << k) - 1 + (d >> 1), n, sized_escape, &level, &run);
        if (!place(scan, size, &pos, run, level, (d & 1u) != 0, out)) return -1;
    }
    return pair_class(at.count, pos);
}

// The PAIR codes of up to kShortPairBits bits (k up to 5), by the next kShortPairBits bits of
// the stream: the signed level, the run and the code's length with its sign bit, 0 where the
// code is longer.
constexpr int kShortPairBits = 12;

struct ShortPair {
    int16_t level;
    uint8_t run;
    uint8_t bits;
};

struct ShortPairs {
    ShortPair code[1 << kShortPairBits];
};

constexpr ShortPairs MakeShortPairs() {
    ShortPairs t{};
    for (uint32_t index = 0; index < (1u << kShortPairBits); ++index) {
        int k = 0;
        while (k < kShortPairBits && !((index >> (kShortPairBits - 1 - k)) & 1)) ++k;
        const int bits = 2 * k + 2;
        if (bits > kShortPairBits) continue;
        const uint32_t code = index >> (kShortPairBits - bits);  // 0^k 1, k bits, the sign
        const Pair& p = kPair[(code >> 1) - 1];
        t.code[index] = {static_cast<int16_t>((code & 1) ? -p.level : p.level), p.run,
                         static_cast<uint8_t>(bits)};
    }
    return t;
}

constexpr ShortPairs kShortPairs = MakeShortPairs();

// A 64-bit window on a reader's buffer for the codes of one block, topped up without a branch
// before each code: the 8 bytes from `pos` fill it below its `valid` bits, and `pos` moves on by
// the whole bytes that fitted, so 56 or more bits are valid (a PAIR code takes at most 50). The
// bits below the valid ones are zero or the stream's own next bits. Loads never start past
// `end`, the last byte position an 8-byte load may start at.
struct CodeWindow {
    const uint8_t* data;
    int64_t end;
    int64_t pos;  // the next byte not counted in `valid`
    uint64_t w = 0;
    int valid = 0;

    int64_t bit() const { return 8 * pos - valid; }
    bool can_top_up() const { return pos <= end; }
    void top_up() {
        uint64_t next;
        std::memcpy(&next, data + pos, 8);
        w |= __builtin_bswap64(next) >> valid;
        pos += (63 - valid) >> 3;
        valid |= 56;
    }
    void take(int bits) {
        w <<= bits;
        valid -= bits;
    }
    // Zeros before the first one bit (64 for an empty window).
    int zeros() const { return w ? __builtin_clzll(w) : 64; }
};

// The PAIR-table reader shared by the 4x4 code and its sized forms. `sized_escape` selects the
// size-dependent escape of lossless blocks. While eight bytes of the buffer remain, the codes
// are read from a window (see CodeWindow) and the reader is set after them at the end; the last
// bytes go through the element readers.
template <typename Scan>
int read_pair_coeffs(SyntaxReader* s, const Scan* scan, int n, bool sized_escape, int16_t* out) {
    BitReader* br = s->br;
    const int64_t start = int64_t{br->pos - br->start} * 8 - br->avail_bits;
    CodeWindow win{br->start, int64_t{br->size} - 8, start >> 3};
    if (s->bad || br->refill != br_load_bytes || !win.can_top_up()) {
        const uint32_t count = read_ue(s) + 1;
        if (s->bad || count > static_cast<uint32_t>(n * n)) return -1;
        return read_pair_rest(s, scan, n, sized_escape, out, {count, 0, 0});
    }
    const int size = n * n;
    win.top_up();
    win.take(static_cast<int>(start & 7));
    // The count less one: an exp-Golomb code, z zeros, a one and z bits.
    const int z = win.zeros();
    if (z > kMaxCodePrefix) {
        s->bad = true;
        return -1;
    }
    const uint32_t count = static_cast<uint32_t>(win.w >> (63 - 2 * z));
    win.take(2 * z + 1);
    if (count > static_cast<uint32_t>(size)) return -1;
    int pos = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!win.can_top_up()) {
            br_seek(br, static_cast<int32_t>(win.bit() >> 3));
            br_skip(br, static_cast<int>(win.bit() & 7));
            return read_pair_rest(s, scan, n, sized_escape, out, {count, i, pos});
        }
        win.top_up();
        // Codes of up to 12 bits looked up whole.
        const ShortPair c = kShortPairs.code[win.w >> (64 - kShortPairBits)];
        if (c.bits) [[likely]] {
#ifdef TOVRIC_BIT_REPORT
            tally_pair_code(sized_escape, c.bits / 2 - 1);
#endif
            win.take(c.bits);
            const int at = pos + c.run;
            if (at >= size) return -1;  // a listed pair's level fits; its run may pass the block
            out[scan[at]] = c.level;
            pos = at + 1;
            continue;
        }
        // k zeros, a one and k + 1 bits: the top 2k + 2 bits less the last are the code number
        // plus one, the last is the sign.
        const int k = win.zeros();
        if (k > kMaxCodePrefix) {
            s->bad = true;
            return -1;
        }
#ifdef TOVRIC_BIT_REPORT
        tally_pair_code(sized_escape, k);
#endif
        const uint64_t code = win.w >> (62 - 2 * k);
        win.take(2 * k + 2);
        const int64_t m = static_cast<int64_t>(code >> 1) - 1;
        const bool negative = (code & 1u) != 0;
        if (m < 127) [[likely]] {
            // A listed pair: its level fits, only its run may pass the block.
            const int at = pos + kPair[m].run;
            if (at >= size) return -1;
            const int level = kPair[m].level;
            out[scan[at]] = static_cast<int16_t>(negative ? -level : level);
            pos = at + 1;
            continue;
        }
        int64_t level;
        int run;
        pair_of(m, n, sized_escape, &level, &run);
        if (!place(scan, size, &pos, run, level, negative, out)) return -1;
    }
    br_resume(br, win.bit());
    return pair_class(count, pos);
}

}  // namespace

int cbp_class(int qp) {
    if (qp <= 21 || qp >= 51) return 0;
    if (qp <= 26) return 1;
    if (qp <= 31) return 2;
    if (qp <= 36) return 3;
    return 4;
}

int read_cbp_a(SyntaxReader* s, bool split4, int qp) {
    if (split4) {
        const uint32_t m = read_ue(s);
        if (s->bad || m >= 64) return -1;
        return kCbp6[cbp_class(qp)][m];
    }
    const int k = read_zero_prefix(s, 7);
    return s->bad ? -1 : kCbpShort[k];
}

int read_cbp_b(SyntaxReader* s, bool split8, int qp) {
    if (split8) {
        const uint32_t m = read_ue(s);
        if (s->bad || m >= 64) return -1;
        return kCbp8[cbp_class(qp)][m];
    }
    const int k = read_zero_prefix(s, 7);
    return s->bad ? -1 : kCbpShort[k];
}

int read_coeffs_4x4(SyntaxReader* s, const uint8_t* scan, int16_t* out) {
    TOVRIC_TALLY_RESIDUAL(s);
    return read_pair_coeffs(s, scan, 4, false, out);
}

int read_coeffs_pair(SyntaxReader* s, const uint16_t* scan, int n, int16_t* out) {
    TOVRIC_TALLY_RESIDUAL(s);
    return read_pair_coeffs(s, scan, n, false, out);
}

int read_coeffs_sized(SyntaxReader* s, const uint16_t* scan, int n, int16_t* out) {
    TOVRIC_TALLY_RESIDUAL(s);
    return read_pair_coeffs(s, scan, n, true, out);
}

int read_coeffs_large(SyntaxReader* s, const uint16_t* scan, int size_class, int16_t* out) {
    TOVRIC_TALLY_RESIDUAL(s);
    const int size = size_class == 3 ? 64 : 256;
    const Pair* pairs = size_class == 3 ? kLargePair3 : kLargePair4;
    int64_t count;
    if (read_bit(s)) {
        count = 1;
    } else {
        const int i = read_zero_prefix(s);
        count = (int64_t{1} << (i + 1)) + read_u(s, i + 1);
    }
    if (s->bad || count > size) return -1;
    int pos = 0;
    int first_pos = -1;
    for (int64_t c = 0; c < count; ++c) {
        int64_t level;
        int run;
        bool negative;
        if (read_bit(s)) {
            negative = read_bit(s) != 0;
            level = pairs[0].level;
            run = pairs[0].run;
        } else {
            const int j = read_zero_prefix(s) + 1;
            if (j > kMaxCodePrefix) return -1;
            const uint32_t e = read_u(s, j + 1);
            negative = (e & 1u) != 0;
            const int64_t m = (int64_t{1} << j) + (e >> 1) - 1;
            if (j > 5) {
                run = static_cast<int>(m % (int64_t{1} << (2 * size_class)));
                level = (m >> (2 * size_class)) - 1;
            } else {
                level = pairs[m].level;
                run = pairs[m].run;
            }
        }
        if (s->bad) return -1;
        if (c == 0) first_pos = pos + run;
        if (!place(scan, size, &pos, run, level, negative, out)) return -1;
    }
    return (count == 1 && first_pos == 0) ? 1 : 7;
}

// ---- tables --------------------------------------------------------------------------------

namespace {

// Zig-zag walk over an n x n grid (index = n * row + column): each anti-diagonal in turn, the
// first step going to index n.
template <typename T, int N>
std::array<T, N * N> zigzag() {
    std::array<T, N * N> t{};
    int k = 0;
    for (int d = 0; d <= 2 * (N - 1); ++d) {
        const int lo = d < N ? 0 : d - (N - 1);
        const int hi = d < N ? d : N - 1;
        if (d & 1) {
            for (int row = hi; row >= lo; --row) t[k++] = static_cast<T>(N * row + (d - row));
        } else {
            for (int row = lo; row <= hi; ++row) t[k++] = static_cast<T>(N * row + (d - row));
        }
    }
    return t;
}

template <typename T, int N>
std::array<T, N * N> in_order() {
    std::array<T, N * N> t{};
    for (int i = 0; i < N * N; ++i) t[i] = static_cast<T>(i);
    return t;
}

template <typename T, int N>
std::array<T, N * N> by_column() {
    std::array<T, N * N> t{};
    int k = 0;
    for (int c = 0; c < N; ++c)
        for (int r = 0; r < N; ++r) t[k++] = static_cast<T>(N * r + c);
    return t;
}

struct ScanTables {
    std::array<uint8_t, 16> s4[3] = {zigzag<uint8_t, 4>(), in_order<uint8_t, 4>(),
                                     by_column<uint8_t, 4>()};
    std::array<uint16_t, 16> w4[3] = {zigzag<uint16_t, 4>(), in_order<uint16_t, 4>(),
                                      by_column<uint16_t, 4>()};
    std::array<uint16_t, 64> s8[3] = {zigzag<uint16_t, 8>(), in_order<uint16_t, 8>(),
                                      by_column<uint16_t, 8>()};
    std::array<uint16_t, 256> s16 = zigzag<uint16_t, 16>();
};

const ScanTables& scans() {
    static const ScanTables tables;  // built once, read-only afterwards
    return tables;
}

}  // namespace

const uint8_t* scan_4x4(int kind) {
    return scans().s4[(kind >= 0 && kind < 3) ? kind : 0].data();
}
const uint16_t* scan_4x4_wide(int kind) {
    return scans().w4[(kind >= 0 && kind < 3) ? kind : 0].data();
}
const uint16_t* scan_8x8(int kind) {
    return scans().s8[(kind >= 0 && kind < 3) ? kind : 0].data();
}
const uint16_t* scan_16x16() {
    return scans().s16.data();
}

}  // namespace tovric
