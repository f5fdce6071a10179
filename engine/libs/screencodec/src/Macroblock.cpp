// The macroblock layer of the decoder: the per-slice and per-row bookkeeping, the parse routine of
// every macroblock type of both passes, the rebuilding of their samples into the slice's work
// blocks, and the store of a finished macroblock into the current picture and its history.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "BitTally.h"
#include "DecoderInternal.h"
#include "IntraBlock.h"
#include "IntraPred.h"
#include "Recon.h"
#include "SimdRecon.h"
#include "Transform.h"
#include "tovric/Result.h"

namespace tovric {

namespace {

constexpr int kMalformed = TOVRIC_E_MALFORMED;

// ---- picture access ------------------------------------------------------------------------

int plane_stride(const TovricPlaneSet* set, int p) {
    return p == 0 ? set->row_bytes0 : set->row_bytes1;
}

uint8_t* plane_at(const TovricPlaneSet* set, int p, int x, int y) {
    return set->origin[p] + static_cast<ptrdiff_t>(y) * plane_stride(set, p) + x;
}

// Planes written by a pass: 0..2 in the colour pass, 3 (alpha) in the alpha pass.
int first_plane(const TovricDecSlice* sl) {
    return sl->pass == 0 ? 0 : 3;
}
int last_plane(const TovricDecSlice* sl) {
    return sl->pass == 0 ? 2 : 3;
}

bool history_kept(const TovricDecoder* dec) {
    return !dec->hdr.intra_only && dec->hdr.ref_count > 0;
}

uint8_t& order_at(TovricDecoder* dec, int pass, int k, int mb) {
    return dec->order[pass][k][mb];
}

// Entry h of the macroblock's history moves to the front; entries 0..h-1 move back by one.
void history_rotate(TovricDecoder* dec, int pass, int mb, int h) {
    const uint8_t slot = order_at(dec, pass, h, mb);
    for (int k = h; k > 0; --k) order_at(dec, pass, k, mb) = order_at(dec, pass, k - 1, mb);
    order_at(dec, pass, 0, mb) = slot;
}

// Chooses the slot of a macroblock of a predicted slice: with an index the content it shows,
// without one the slot that receives its new content.
int history_select(TovricDecoder* dec, int pass, int mb, int h) {
    const int ref_count = dec->hdr.ref_count;
    uint8_t& cnt = dec->count[mb];
    if (h >= 0) {
        if (h >= ref_count) return kMalformed;
        if (cnt < h + 1) cnt = static_cast<uint8_t>(h + 1);
        history_rotate(dec, pass, mb, h);
    } else if (cnt >= ref_count) {
        history_rotate(dec, pass, mb, ref_count - 1);
    } else {
        history_rotate(dec, pass, mb, cnt);
        ++cnt;
    }
    return TOVRIC_OK;
}

// ---- slice, row and macroblock bookkeeping -------------------------------------------------

void pass_begin(TovricDecoder* dec, TovricDecSlice* sl, int pass) {
    sl->pass = pass;
    for (auto& row : sl->avail) std::fill(row.begin(), row.end(), 0);
    for (auto& map : sl->modes) std::fill(map.begin(), map.end(), 2);
    std::fill(sl->mv_above.begin(), sl->mv_above.end(), TovricMv{0, 0});
    std::fill(sl->mv_cur.begin(), sl->mv_cur.end(), TovricMv{0, 0});
    (void)dec;
}

void row_end(TovricDecSlice* sl) {
    std::copy(sl->avail[1].begin(), sl->avail[1].end(), sl->avail[0].begin());
    std::fill(sl->avail[1].begin(), sl->avail[1].end(), 0);
    for (auto& map : sl->modes) {
        std::memcpy(map.data(), map.data() + 4 * sl->mode_stride, sl->mode_stride);
        std::fill(map.begin() + sl->mode_stride, map.end(), 2);
    }
    sl->mv_above.swap(sl->mv_cur);
    std::fill(sl->mv_cur.begin(), sl->mv_cur.end(), TovricMv{0, 0});
}

void mb_begin(TovricDecoder* dec, TovricDecSlice* sl, int x, int y) {
    sl->mb_x = x;
    sl->mb_y = y;
    sl->mb_index = y * dec->mb_cols + x;
    sl->px = 16 * x;
    sl->py = 16 * y;
    sl->avail_cur[x] = dec->hdr.nbr_flag ? 0 : 1;
    sl->copy = CopySource::kNone;
    sl->vec = {0, 0};
    sl->history_index = -1;
    sl->keep_history = false;
    sl->in_picture = false;
    sl->submode = -1;
    if (sl->sh.slice_type == 0 && history_kept(dec)) {
        for (int k = 0; k < dec->hdr.ref_count; ++k)
            order_at(dec, sl->pass, k, sl->mb_index) = static_cast<uint8_t>(k);
        dec->count[sl->mb_index] = 1;
    }
}

bool first_row_of_slice(const TovricDecSlice* sl) {
    return sl->mb_y == sl->first_row;
}

// The availability code of the current macroblock, as edge preparation computes it.
uint16_t mb_edge_code(const TovricDecSlice* sl) {
    if (!first_row_of_slice(sl)) return intra_edge_code(sl->avail_above, sl->avail_cur, sl->mb_x);
    if ((sl->mb_x != 0 || sl->mb_y != 0) && sl->avail_cur[sl->mb_x - 1]) return 0x1111;
    return (sl->mb_x == 0 && sl->mb_y == 0) ? 0x1111 : 0x1110;
}

// Gathers and prepares the colour planes' edges (alpha when the pass is the alpha pass).
void prepare_edges(TovricDecoder* dec, TovricDecSlice* sl) {
    const int first = first_row_of_slice(sl) ? 1 : 0;
    if (sl->pass == 0) {
        for (int p = 0; p < 3; ++p)
            intra_edges_gather(sl->mb_x, sl->mb_y, dec->cur->origin[p], plane_stride(dec->cur, p),
                               first, sl->edges.top[p], sl->edges.left[p]);
        intra_edges_prepare(&sl->edges, sl->avail_above, sl->avail_cur, sl->mb_x, sl->mb_y, !first);
    } else {
        intra_edges_gather(sl->mb_x, sl->mb_y, dec->cur->origin[3], plane_stride(dec->cur, 3),
                           first, sl->edges.alpha_top, sl->edges.alpha_left);
        intra_edges_prepare_single(&sl->edges, sl->avail_above, sl->avail_cur, sl->mb_x, sl->mb_y,
                                   !first);
    }
}

// Halved edges of planes 1 and 2 for their 8x8 blocks.
void halve_chroma_edges(const TovricDecTable* k, TovricDecSlice* sl) {
    for (int c = 0; c < 2; ++c) {
        std::memcpy(sl->half_top[c], sl->edges.top[c + 1], TOVRIC_EDGE_LEN);
        std::memcpy(sl->half_left[c], sl->edges.left[c + 1], TOVRIC_EDGE_LEN);
        k->edge_halve_121(sl->half_top[c] + 1);
        k->edge_halve_avg(sl->half_left[c] + 1);
    }
}

// Offset of the macroblock's first 4x4 unit in the intra-mode maps.
int mode_offset(const TovricDecSlice* sl) {
    return sl->mode_stride + 1 + 4 * sl->mb_x;
}

uint8_t* mode_map(TovricDecSlice* sl, int map) {
    return sl->modes[map].data();
}

// Modes left of and above the 4x4 unit (ux, uy) of the macroblock.
void unit_neighbours(TovricDecSlice* sl, int map, int ux, int uy, int* l, int* a) {
    const uint8_t* m = mode_map(sl, map) + mode_offset(sl);
    *l = m[uy * sl->mode_stride + ux - 1];
    *a = m[(uy - 1) * sl->mode_stride + ux];
}

void set_units(TovricDecSlice* sl, int map, int ux, int uy, int units, int mode) {
    uint8_t* m = mode_map(sl, map) + mode_offset(sl);
    for (int y = 0; y < units; ++y)
        std::memset(m + (uy + y) * sl->mode_stride + ux, mode, static_cast<size_t>(units));
}

// ---- DPCM, palette and PCM -----------------------------------------------------------------

}  // namespace

namespace {

// The short codes of the level lists, by the next kShortCodeBits bits of the stream: a value
// in the low byte and the code's length above it, 0 where the code is longer. Levels: k zeros,
// a one and two bits c, value 4k + c (k up to 8 here); repeat counts: the exp-Golomb code, z
// zeros, a one and z bits (z up to 5 here).
constexpr int kShortCodeBits = 11;

struct ShortCodes {
    uint16_t level[1 << kShortCodeBits];
    uint16_t repeat[1 << kShortCodeBits];
};

constexpr ShortCodes MakeShortCodes() {
    ShortCodes t{};
    for (int index = 0; index < (1 << kShortCodeBits); ++index) {
        int zeros = 0;
        while (zeros < kShortCodeBits && ((index >> (kShortCodeBits - 1 - zeros)) & 1) == 0)
            ++zeros;
        if (zeros + 3 <= kShortCodeBits) {
            const int c = (index >> (kShortCodeBits - zeros - 3)) & 3;
            t.level[index] = static_cast<uint16_t>((zeros + 3) << 8 | (4 * zeros + c));
        }
        if (2 * zeros + 1 <= kShortCodeBits) {
            const int rest = (index >> (kShortCodeBits - 2 * zeros - 1)) & ((1 << zeros) - 1);
            t.repeat[index] =
                static_cast<uint16_t>((2 * zeros + 1) << 8 | ((1 << zeros) - 1 + rest));
        }
    }
    return t;
}

constexpr ShortCodes kShortCodes = MakeShortCodes();

}  // namespace

// A DPCM level list of n values; false when malformed. While eight bytes of the buffer remain,
// the codes are read from a 64-bit window loaded at the bit position and shifted along as codes
// are taken, loaded again only when fewer bits remain in it than the next code may take (32
// for a level, 49 for a repeat count): the codes' chain of dependent steps holds no load of the
// stream. Short codes are looked up whole. The last bytes go through the syntax readers.
bool read_dpcm_levels(SyntaxReader* rd, int n, uint8_t* out) {
    BitReader* br = rd->br;
    int before2 = 255, before1 = 0;
    int i = 0;
    bool repeat_read = false;  // the repeat count before the next value is already read
    if (rd->bad) return false;
    if (br->refill == br_load_bytes) {
        const uint8_t* data = br->start;
        const int64_t end = int64_t{br->size} - 8;
        int64_t bit = int64_t{br->pos - br->start} * 8 - br->avail_bits;
        uint64_t w = 0;
        int valid = 0;  // bits of w that are the stream's from bit on
        // Whether w holds at least `need` bits from bit on, loading it again if it can.
        auto hold = [&](int need) {
            if (valid >= need) return true;
            if ((bit >> 3) > end) return false;
            std::memcpy(&w, data + (bit >> 3), 8);
            w = __builtin_bswap64(w) << (bit & 7);
            valid = 64 - static_cast<int>(bit & 7);  // 57 or more
            return true;
        };
        auto take = [&](int bits) {
            w <<= bits;
            valid -= bits;
            bit += bits;
        };
        while (i < n) {
            if (before2 == before1 && !repeat_read) {
                if (!hold(49)) break;
                uint32_t repeat;
                if (const uint32_t code = kShortCodes.repeat[w >> (64 - kShortCodeBits)]) {
                    repeat = code & 0xFF;
                    take(static_cast<int>(code >> 8));
                } else {
                    const int z = w ? __builtin_clzll(w) : 64;
                    if (z > 24) break;  // the readers below refuse it
                    repeat = (1u << z) - 1 + static_cast<uint32_t>((w << (z + 1)) >> (64 - z));
                    take(2 * z + 1);
                }
                if (repeat > static_cast<uint32_t>(n - i)) return false;
                // Most runs are short: filled 16 bytes at a time, into the room past n.
                const __m128i run = _mm_set1_epi8(static_cast<char>(before1));
                for (uint32_t j = 0; j < repeat; j += 16)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + j), run);
                i += static_cast<int>(repeat);
                if (i == n) break;
                repeat_read = true;
            }
            if (!hold(32)) break;
            int v;
            if (const uint32_t code = kShortCodes.level[w >> (64 - kShortCodeBits)]) {
                v = static_cast<int>(code & 0xFF);
                take(static_cast<int>(code >> 8));
            } else {
                const int k = w ? __builtin_clzll(w) : 64;
                if (k > 21) break;  // the readers below refuse it
                const int c = static_cast<int>((w << (k + 1)) >> 62);
                if (k <= 20) {
                    v = 4 * k + c;
                    take(k + 3);
                } else if (c == 3) {
                    v = static_cast<int>((w << (k + 3)) >> 56);
                    take(k + 11);
                } else {
                    v = 84 + c;
                    take(k + 3);
                }
            }
            out[i++] = static_cast<uint8_t>(v);
            before2 = before1;
            before1 = v;
            repeat_read = false;
        }
        br_seek(br, static_cast<int32_t>(bit >> 3));
        br_skip(br, static_cast<int>(bit & 7));
        if (i == n) return true;
    }
    return read_dpcm_levels_rest(rd, n, out, {i, before2, before1, repeat_read});
}

bool read_dpcm_levels_rest(SyntaxReader* rd, int n, uint8_t* out, DpcmLevelState at) {
    int i = at.i, before2 = at.before2, before1 = at.before1;
    bool repeat_read = at.repeat_read;
    while (i < n) {
        if (before2 == before1 && !repeat_read) {
            const uint32_t repeat = read_ue(rd);
            if (rd->bad || repeat > static_cast<uint32_t>(n - i)) return false;
            if (repeat) std::memset(out + i, before1, repeat);
            i += static_cast<int>(repeat);
            if (i == n) break;
        }
        repeat_read = false;
        const int k = read_zero_prefix(rd, 21);
        const int c = static_cast<int>(read_u(rd, 2));
        int v;
        if (k <= 20)
            v = 4 * k + c;
        else
            v = c == 3 ? static_cast<int>(read_u(rd, 8)) : 84 + c;
        if (rd->bad) return false;
        out[i++] = static_cast<uint8_t>(v);
        before2 = before1;
        before1 = v;
    }
    return !rd->bad;
}

// Eight samples of the stepped rule in 16-bit lanes: d = above + step x level, wrapped the
// shorter way and clamped (see dpcm_rebuild).
static inline __m128i dpcm_stepped_lanes(__m128i up, __m128i v, int shift, __m128i wrap,
                                         __m128i wrap_less_one, __m128i neg_wrap_plus_one,
                                         __m128i low, __m128i high, bool remainder) {
    const __m128i one = _mm_set1_epi16(1);
    const __m128i zz = _mm_xor_si128(_mm_srli_epi16(v, 1),
                                     _mm_sub_epi16(_mm_setzero_si128(), _mm_and_si128(v, one)));
    __m128i d = _mm_add_epi16(up, _mm_sll_epi16(zz, _mm_cvtsi32_si128(shift)));
    if (remainder) {
        // The remainder of d / wrap, truncated towards zero: |d| < 3 x wrap, so two steps each
        // way reach it.
        for (int i = 0; i < 2; ++i) {
            d = _mm_sub_epi16(d, _mm_and_si128(_mm_cmpgt_epi16(d, wrap_less_one), wrap));
            d = _mm_add_epi16(d, _mm_and_si128(_mm_cmplt_epi16(d, neg_wrap_plus_one), wrap));
        }
    }
    const __m128i below = _mm_cmplt_epi16(d, low);
    const __m128i above = _mm_cmpgt_epi16(d, high);
    d = _mm_add_epi16(d, _mm_and_si128(below, wrap));
    d = _mm_sub_epi16(d, _mm_and_si128(above, wrap));
    return d;  // clamped to 0..255 by the caller's unsigned pack
}

void dpcm_rebuild(const uint8_t* levels, int n, const uint8_t* above, int level_mode, uint8_t* out,
                  int stride) {
    static constexpr int kStep[3] = {1, 2, 4};
    static constexpr int kRange[3] = {256, 129, 65};
    const int step = kStep[level_mode];
    const int wrap = step * kRange[level_mode];
    if (step == 1) {
        // Lossless: each sample is the one above plus the level's difference, modulo 256; the
        // row above is carried in a register (see below).
        const __m128i one = _mm_set1_epi8(1), low7 = _mm_set1_epi8(0x7F);
        const auto diff = [&](__m128i v) {
            return _mm_xor_si128(_mm_and_si128(_mm_srli_epi16(v, 1), low7),
                                 _mm_sub_epi8(_mm_setzero_si128(), _mm_and_si128(v, one)));
        };
        if (n == 8) {
            __m128i prev = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(above));
            for (int y = 0; y < 8; ++y) {
                const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels + y * 8));
                prev = _mm_add_epi8(prev, diff(v));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + y * stride), prev);
            }
        } else {
            __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above));
            for (int y = 0; y < n; ++y) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + y * n));
                prev = _mm_add_epi8(prev, diff(v));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + y * stride), prev);
            }
        }
        return;
    }
    // Stepped: d = above + step x level; 8 x 8 blocks take d's remainder by the wrap first; a d
    // beyond half a step outside 0..255 wraps round once, and the result is clamped to 0..255.
    // Eight or sixteen samples of a row at once; each row builds on the one above.
    const int shift = step == 2 ? 1 : 2;
    const __m128i w = _mm_set1_epi16(static_cast<int16_t>(wrap));
    const __m128i w1 = _mm_set1_epi16(static_cast<int16_t>(wrap - 1));
    const __m128i nw1 = _mm_set1_epi16(static_cast<int16_t>(1 - wrap));
    const __m128i low = _mm_set1_epi16(static_cast<int16_t>(-(step / 2)));
    const __m128i high = _mm_set1_epi16(static_cast<int16_t>(255 + step / 2));
    const __m128i zero = _mm_setzero_si128();
    const bool remainder = n == 8;
    // The row above is carried in a register from one row to the next rather than loaded back
    // from the row just stored: the rows' chain of dependent steps holds no store and load.
    if (n == 8) {
        __m128i prev = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(above));
        for (int y = 0; y < 8; ++y) {
            const __m128i v = _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels + y * 8)), zero);
            const __m128i d = dpcm_stepped_lanes(_mm_unpacklo_epi8(prev, zero), v, shift, w, w1,
                                                 nw1, low, high, remainder);
            prev = _mm_packus_epi16(d, d);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + y * stride), prev);
        }
        return;
    }
    __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above));
    for (int y = 0; y < n; ++y) {
        const __m128i v8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + y * n));
        const __m128i d0 =
            dpcm_stepped_lanes(_mm_unpacklo_epi8(prev, zero), _mm_unpacklo_epi8(v8, zero), shift, w,
                               w1, nw1, low, high, remainder);
        const __m128i d1 =
            dpcm_stepped_lanes(_mm_unpackhi_epi8(prev, zero), _mm_unpackhi_epi8(v8, zero), shift, w,
                               w1, nw1, low, high, remainder);
        prev = _mm_packus_epi16(d0, d1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + y * stride), prev);
    }
}

namespace {

int mb_dpcm(TovricDecoder* dec, TovricDecSlice* sl) {
    const TovricDecTable* k = &dec->table;
    SyntaxReader* rd = &sl->rd;
    const bool half = read_bit(rd) != 0;
    prepare_edges(dec, sl);
    if (half) halve_chroma_edges(k, sl);
    // The planes are rebuilt straight into the picture (the edges were gathered beforehand), so
    // the store copies only the history slot; a plane that fails leaves the picture part-written,
    // as any malformed slice does.
    uint8_t levels[256 + kDpcmLevelRoom];
    for (int p = 0; p < 3; ++p) {
        const bool small = half && p > 0;
        const int n = small ? 8 : 16;
        if (!k->read_dpcm_levels(rd, n * n, levels)) return kMalformed;
        uint8_t* out = plane_at(dec->cur, p, sl->px, sl->py);
        const int stride = plane_stride(dec->cur, p);
        if (small) {
            dpcm_rebuild(levels, 8, sl->half_top[p - 1] + 1, sl->sh.level_mode, sl->half[p - 1], 8);
            k->upsample_8x8_to_16x16(sl->half[p - 1], 8, out, stride);
        } else {
            dpcm_rebuild(levels, 16, sl->edges.top[p] + 1, sl->sh.level_mode, out, stride);
        }
    }
    sl->in_picture = true;
    sl->avail_cur[sl->mb_x] = 1;
    return TOVRIC_OK;
}

int mb_palette(TovricDecSlice* sl) {
    SyntaxReader* rd = &sl->rd;
    if (read_bit(rd)) {
        const bool fresh = read_bit(rd) != 0;
        const int bits = static_cast<int>(read_u(rd, 4));
        if (bits == 0) {
            uint8_t e[3];
            for (auto& v : e) v = static_cast<uint8_t>(read_u(rd, 8));
            if (fresh) {
                std::memcpy(sl->palette[0], e, 3);
                sl->palette_count = 1;
            } else {
                sl->palette_count = 0;
            }
        } else {
            const uint32_t count = read_u(rd, bits) + 1;
            if (rd->bad || count > 256) return kMalformed;
            const int from = fresh ? 0 : sl->palette_count;
            uint8_t fresh_entries[256][3];
            uint8_t(*dst)[3] = fresh ? fresh_entries : sl->palette;
            for (int i = from; i < static_cast<int>(count); ++i)
                for (int c = 0; c < 3; ++c) dst[i][c] = static_cast<uint8_t>(read_u(rd, 8));
            if (rd->bad) return kMalformed;
            if (fresh) std::memcpy(sl->palette, fresh_entries, sizeof(fresh_entries));
            sl->palette_count = static_cast<int>(count);
        }
        sl->index_bits = bits;
    }
    if (rd->bad) return kMalformed;
    if (sl->index_bits == 0) {
        for (int p = 0; p < 3; ++p) std::memset(sl->blk[p], sl->palette[0][p], 256);
    } else {
        int pos = 0;
        while (pos < 256) {
            const uint32_t idx = read_u(rd, sl->index_bits);
            const uint32_t run = read_ue(rd);
            if (rd->bad || idx >= static_cast<uint32_t>(sl->palette_count) ||
                run > static_cast<uint32_t>(255 - pos))
                return kMalformed;
            for (uint32_t r = 0; r <= run; ++r, ++pos)
                for (int p = 0; p < 3; ++p) sl->blk[p][pos] = sl->palette[idx][p];
        }
    }
    sl->avail_cur[sl->mb_x] = 1;
    return TOVRIC_OK;
}

int mb_pcm(TovricDecSlice* sl) {
    SyntaxReader* rd = &sl->rd;
    read_align(rd);
    const int planes = sl->pass == 0 ? 3 : 1;
    if (rd->bad || br_bits_left(rd->br) < 8 * 256 * planes) return kMalformed;
    for (int p = first_plane(sl); p <= last_plane(sl); ++p)
        for (int i = 0; i < 256; ++i) sl->blk[p][i] = static_cast<uint8_t>(read_u(rd, 8));
    sl->avail_cur[sl->mb_x] = 1;
    return rd->bad ? kMalformed : TOVRIC_OK;
}

// ---- copies --------------------------------------------------------------------------------

int mb_copy_neighbour(TovricDecoder* dec, TovricDecSlice* sl) {
    if (sl->sh.slice_type == 0) {
        sl->avail_cur[sl->mb_x] = 1;
        sl->vec = sl->mb_x ? TovricMv{16, 0} : TovricMv{0, 16};
        sl->copy = CopySource::kCurrent;
    } else if (history_kept(dec)) {
        sl->copy = CopySource::kHistory;  // the newest content of the macroblock
        sl->history_index = 0;
    } else {
        sl->copy = CopySource::kPrevious;  // no history: the co-located macroblock
    }
    return TOVRIC_OK;
}

int mb_copy_vector(TovricDecoder* dec, TovricDecSlice* sl) {
    SyntaxReader* rd = &sl->rd;
    if (sl->sh.slice_type == 0) {
        sl->avail_cur[sl->mb_x] = 1;
        if (read_bit(rd)) {
            sl->vec = {0, 16};
        } else {
            const int32_t x = read_se(rd);
            const uint32_t y = read_ue(rd);
            sl->vec = {16 * x, 16 * static_cast<int32_t>(y)};
        }
        sl->copy = CopySource::kCurrent;
        return rd->bad ? kMalformed : TOVRIC_OK;
    }
    if (dec->hdr.ref_count >= 2 && read_bit(rd)) {
        const uint32_t ref_index = read_ue(rd) + 1;
        if (rd->bad || ref_index > static_cast<uint32_t>(dec->hdr.ref_count)) return kMalformed;
        sl->history_index = static_cast<int>(ref_index);
        sl->copy = CopySource::kHistory;
        return TOVRIC_OK;
    }
    const bool from_current = dec->hdr.copy_in_picture ? read_bit(rd) != 0 : true;
    if (from_current) {
        sl->avail_cur[sl->mb_x] = 1;
        if (read_bit(rd)) {
            sl->vec = {16, 0};
        } else if (read_bit(rd)) {
            sl->vec = {0, 16};
        } else {
            const int32_t x = read_se(rd);
            const uint32_t y = read_ue(rd);
            sl->vec = {16 * x, 16 * static_cast<int32_t>(y)};
        }
        sl->copy = CopySource::kCurrent;
    } else {
        sl->vec = {0, read_se(rd)};
        sl->copy = CopySource::kPrevious;
    }
    return rd->bad ? kMalformed : TOVRIC_OK;
}

// Fetches a copy macroblock's samples into the picture after checking its source.
int fetch_copy(TovricDecoder* dec, TovricDecSlice* sl) {
    const TovricPlaneSet* src = nullptr;
    int64_t sx = sl->px, sy = sl->py;
    switch (sl->copy) {
        case CopySource::kNone:
            return TOVRIC_OK;
        case CopySource::kCurrent: {
            // Only the part of this slice that is already decoded may serve as the source.
            sx = int64_t{sl->px} - sl->vec.x;
            sy = int64_t{sl->py} - sl->vec.y;
            const bool above = sy >= 16 * int64_t{sl->first_row} && sy + 16 <= sl->py;
            const bool left = sy == sl->py && sx + 16 <= sl->px;
            if (sx < 0 || sx + 16 > 16 * int64_t{dec->mb_cols} || sx % 16 || sy % 16 ||
                !(above || left))
                return kMalformed;
            src = dec->cur;
            break;
        }
        case CopySource::kPrevious:
            sx = int64_t{sl->px} - sl->vec.x;
            sy = int64_t{sl->py} - sl->vec.y;
            if (sx < 0 || sx + 16 > 16 * int64_t{dec->mb_cols} || sy < 0 ||
                sy + 16 > 16 * int64_t{dec->mb_rows})
                return kMalformed;
            src = dec->prev;
            break;
        case CopySource::kHistory: {
            const int r = history_select(dec, sl->pass, sl->mb_index, sl->history_index);
            if (r < 0) return r;
            src = dec->refs[order_at(dec, sl->pass, 0, sl->mb_index)];
            break;
        }
    }
    if (!src) return kMalformed;
    // Straight into the picture: a source in the current picture is a decoded macroblock other
    // than this one, so the two never overlap.
    for (int p = first_plane(sl); p <= last_plane(sl); ++p)
        dec->table.copy_16x16_u8(plane_at(src, p, static_cast<int>(sx), static_cast<int>(sy)),
                                 plane_at(dec->cur, p, sl->px, sl->py), plane_stride(src, p),
                                 plane_stride(dec->cur, p));
    sl->in_picture = true;
    return TOVRIC_OK;
}

// ---- coded macroblocks ---------------------------------------------------------------------

// Dequantises and inverse transforms a lossy n x n block of class cls in place.
void dequant_inverse(const TovricDecTable* k, int16_t* c, int n, int qp, int cls) {
    const int dc = cls == 1 ? 1 : 0;
    const int div = qp / 6, mod = qp % 6;
    if (n == 4) {
        k->dequant_4x4(c, div, dequant_scale_4x4[mod], dc);
        k->inverse_transform_4x4(c, dc);
    } else if (n == 8) {
        k->dequant_8x8(c, div, dequant_scale_8x8[mod], dc);
        k->inverse_transform_8x8(c, dc);
    } else {
        k->dequant_16x16(c, div, dequant_scale_16x16[mod], dc);
        k->inverse_transform_16x16(c, dc);
    }
}

// One intra-coded block: prediction, then the residual (dequantised and transformed when lossy;
// integrated for the lossless modes 0 and 1). Inlined into its callers: it runs for every block,
// and its many arguments cost more to pass than its own work on a small block.
template <typename Ops>
[[gnu::always_inline]] inline void intra_block(const TovricDecTable* k, const typename Ops::T* top,
                                               const typename Ops::T* left, int n, int mode, int qp,
                                               int cls, bool lossless, int16_t* c,
                                               typename Ops::T* pred, typename Ops::T* out,
                                               int stride, int bits) {
    intra_predict_block(k, top, left, n, mode, pred);
    if (lossless) {
        intra_rebuild_lossless(k, c, pred, n, mode, cls, out, stride, bits);
        return;
    }
    if (cls) dequant_inverse(k, c, n, qp, cls);
    Ops::recon(k, c, pred, cls, n, out, stride, bits);
}

// Coefficients of an intra block of size n (lossy: the PAIR code in zig-zag order; lossless: its
// size-dependent escape in the scan of the block's mode). -1 when malformed.
int read_intra_coeffs(SyntaxReader* rd, int n, int mode, bool lossless, int16_t* c) {
    std::memset(c, 0, sizeof(int16_t) * n * n);
    const int kind = lossless && n < 16 ? lossless_scan_kind(mode) : 0;
    if (n == 4) {
        return lossless ? read_coeffs_sized(rd, scan_4x4_wide(kind), 4, c)
                        : read_coeffs_4x4(rd, scan_4x4(0), c);
    }
    const uint16_t* scan = n == 8 ? scan_8x8(kind) : scan_16x16();
    return lossless ? read_coeffs_sized(rd, scan, n, c) : read_coeffs_pair(rd, scan, n, c);
}

// SUB_INTRA of one plane coded alone (a colour plane, the alpha plane, or a plane of the colour
// transform): split8, per-unit split4, modes, pattern and coefficients, then the rebuild.
template <typename Ops>
int intra_plane(TovricDecoder* dec, TovricDecSlice* sl, int map, const typename Ops::T* mb_top,
                const typename Ops::T* mb_left, int qp, typename Ops::T* out, typename Ops::T* pred,
                typename Ops::T* sub_top, typename Ops::T* sub_left, int bits) {
    const TovricDecTable* k = &dec->table;
    SyntaxReader* rd = &sl->rd;
    const bool lossless = qp == 0;
    int16_t* coef = sl->coef;
    if (!read_bit(rd)) {
        int l, a;
        unit_neighbours(sl, map, 0, 0, &l, &a);
        const int mode = read_luma_mode(rd, l, a);
        set_units(sl, map, 0, 0, 4, mode);
        const int cbp = read_cbp_a(rd, false, qp);
        if (cbp < 0) return kMalformed;
        int cls = 0;
        if (cbp & 4) {
            cls = read_intra_coeffs(rd, 16, mode, lossless, coef);
            if (cls < 0) return kMalformed;
        } else {
            std::memset(coef, 0, sizeof(sl->coef));
        }
        intra_block<Ops>(k, mb_top, mb_left, 16, mode, qp, cls, lossless, coef, pred, out, 16,
                         bits);
        return rd->bad ? kMalformed : TOVRIC_OK;
    }
    for (int q = 0; q < 4; ++q) {
        const int qx = (q & 1) * 2, qy = (q >> 1) * 2;
        const bool split4 = read_bit(rd) != 0;
        int modes[4];
        const int blocks = split4 ? 4 : 1;
        for (int b = 0; b < blocks; ++b) {
            const int ux = qx + (split4 ? (b & 1) : 0), uy = qy + (split4 ? (b >> 1) : 0);
            int l, a;
            unit_neighbours(sl, map, ux, uy, &l, &a);
            modes[b] = read_luma_mode(rd, l, a);
            set_units(sl, map, ux, uy, split4 ? 1 : 2, modes[b]);
        }
        const int cbp = read_cbp_a(rd, split4, qp);
        if (cbp < 0) return kMalformed;
        const int n = split4 ? 4 : 8;
        int cls[4] = {0, 0, 0, 0};
        for (int b = 0; b < blocks; ++b) {
            const int bit = split4 ? 5 - b : 2;
            int16_t* c = coef + 64 * b;
            if (cbp & (1 << bit)) {
                cls[b] = read_intra_coeffs(rd, n, modes[b], lossless, c);
                if (cls[b] < 0) return kMalformed;
            } else {
                std::memset(c, 0, sizeof(int16_t) * 64);
            }
        }
        if (rd->bad) return kMalformed;
        for (int b = 0; b < blocks; ++b) {
            int bx, by;
            if (split4) {
                const int order = 4 * q + b;
                intra_subblock_position(order, 4, &bx, &by);
                Ops::sub4(order, mb_top, mb_left, out, sub_top, sub_left);
            } else {
                bx = q & 1;
                by = q >> 1;
                Ops::sub8(q, mb_top, mb_left, out, sub_top, sub_left);
            }
            intra_block<Ops>(k, sub_top, sub_left, n, modes[b], qp, cls[b], lossless, coef + 64 * b,
                             pred, out + (by * n) * 16 + bx * n, 16, bits);
        }
    }
    return rd->bad ? kMalformed : TOVRIC_OK;
}

// SUB_INTRA with halved colour planes: plane 0 at full resolution, planes 1 and 2 as 8x8 blocks
// predicted with the chroma mode, both per unit.
int intra_420(TovricDecoder* dec, TovricDecSlice* sl, int qp) {
    const TovricDecTable* k = &dec->table;
    SyntaxReader* rd = &sl->rd;
    const int cqp = chroma_qp(qp);
    int16_t* coef = sl->coef;
    alignas(32) int16_t chroma_coef[2][64];
    const bool split8 = read_bit(rd) != 0;
    const int units = split8 ? 4 : 1;
    for (int q = 0; q < units; ++q) {
        const int qx = split8 ? (q & 1) * 2 : 0, qy = split8 ? (q >> 1) * 2 : 0;
        const bool split4 = split8 && read_bit(rd) != 0;
        const int blocks = split4 ? 4 : 1;
        const int n = split8 ? (split4 ? 4 : 8) : 16;
        int modes[4];
        for (int b = 0; b < blocks; ++b) {
            const int ux = qx + (split4 ? (b & 1) : 0), uy = qy + (split4 ? (b >> 1) : 0);
            int l, a;
            unit_neighbours(sl, 0, ux, uy, &l, &a);
            modes[b] = read_luma_mode(rd, l, a);
            set_units(sl, 0, ux, uy, n / 4, modes[b]);
        }
        int chroma_mode = read_chroma_mode(rd);
        if (chroma_mode == kChromaModeFromLuma) chroma_mode = modes[0];
        const int cbp = read_cbp_a(rd, split4, qp);
        if (cbp < 0) return kMalformed;
        int cls[4] = {0, 0, 0, 0};
        for (int b = 0; b < blocks; ++b) {
            const int bit = split4 ? 5 - b : 2;
            int16_t* c = n == 16 ? coef : coef + 64 * b;
            if (cbp & (1 << bit)) {
                cls[b] = read_intra_coeffs(rd, n, modes[b], false, c);
                if (cls[b] < 0) return kMalformed;
            } else {
                std::memset(c, 0, sizeof(int16_t) * n * n);
            }
        }
        const int cn = split8 ? 4 : 8;
        int ccls[2] = {0, 0};
        for (int c = 0; c < 2; ++c) {
            std::memset(chroma_coef[c], 0, sizeof(chroma_coef[c]));
            if (cbp & (2 >> c)) {
                ccls[c] = read_intra_coeffs(rd, cn, chroma_mode, false, chroma_coef[c]);
                if (ccls[c] < 0) return kMalformed;
            }
        }
        if (rd->bad) return kMalformed;
        // Plane 0.
        for (int b = 0; b < blocks; ++b) {
            if (n == 16) {
                intra_block<Intra8>(k, sl->edges.top[0], sl->edges.left[0], 16, modes[0], qp,
                                    cls[0], false, coef, sl->pred, sl->blk[0], 16, 8);
                continue;
            }
            int bx, by;
            if (split4) {
                const int order = 4 * q + b;
                intra_subblock_position(order, 4, &bx, &by);
                Intra8::sub4(order, sl->edges.top[0], sl->edges.left[0], sl->blk[0], sl->sub_top,
                             sl->sub_left);
            } else {
                bx = q & 1;
                by = q >> 1;
                Intra8::sub8(q, sl->edges.top[0], sl->edges.left[0], sl->blk[0], sl->sub_top,
                             sl->sub_left);
            }
            intra_block<Intra8>(k, sl->sub_top, sl->sub_left, n, modes[b], qp, cls[b], false,
                                coef + 64 * b, sl->pred, sl->blk[0] + by * n * 16 + bx * n, 16, 8);
        }
        // Planes 1 and 2.
        for (int c = 0; c < 2; ++c) {
            if (cn == 8) {
                intra_block<Intra8>(k, sl->half_top[c], sl->half_left[c], 8, chroma_mode, cqp,
                                    ccls[c], false, chroma_coef[c], sl->pred, sl->half[c], 8, 8);
            } else {
                uint8_t top[TOVRIC_EDGE_LEN], left[TOVRIC_EDGE_LEN];
                std::memset(top, 128, sizeof(top));
                std::memset(left, 128, sizeof(left));
                intra_subblock_edges_4x4_half(q, sl->half_top[c], sl->half_left[c], sl->half[c],
                                              top, left);
                intra_block<Intra8>(k, top, left, 4, chroma_mode, cqp, ccls[c], false,
                                    chroma_coef[c], sl->pred,
                                    sl->half[c] + (q >> 1) * 32 + (q & 1) * 4, 8, 8);
            }
        }
    }
    for (int c = 0; c < 2; ++c) k->upsample_8x8_to_16x16(sl->half[c], 8, sl->blk[c + 1], 16);
    return rd->bad ? kMalformed : TOVRIC_OK;
}

// The colour planes of SUB_INTRA in an RGB stream: coded as the 16-bit planes Y, Cg', Co' of the
// reversible colour transform (lossless at quantiser 0, lossy above it, every plane at the
// macroblock's own quantiser) and turned back afterwards.
int intra_colour_transform(TovricDecoder* dec, TovricDecSlice* sl, int qp) {
    for (int side = 0; side < 2; ++side) {
        uint8_t(*src)[TOVRIC_EDGE_LEN] = side == 0 ? sl->edges.top : sl->edges.left;
        uint16_t(*dst)[TOVRIC_EDGE_LEN] = side == 0 ? sl->top16 : sl->left16;
        ycocg_r_forward_line_best(src[0], src[1], src[2], dst[0], dst[1], dst[2], TOVRIC_EDGE_LEN);
    }
    for (int p = 0; p < 3; ++p) {
        const int r =
            intra_plane<Intra16>(dec, sl, p, sl->top16[p], sl->left16[p], qp, sl->blk16[p],
                                 sl->pred16, sl->sub_top16, sl->sub_left16, p == 0 ? 8 : 9);
        if (r < 0) return r;
    }
    ycocg_r_inverse_16x16_best(sl->blk16[0], sl->blk16[1], sl->blk16[2], sl->blk[0], sl->blk[1],
                               sl->blk[2], 16);
    return TOVRIC_OK;
}

// Residual of one plane of a predicted macroblock, onto the prediction in blk[p]: split8, the
// inter pattern, then four 8x8 or one 16x16 block (without transform at quantiser 0).
int inter_plane_residual(TovricDecoder* dec, TovricDecSlice* sl, int p, int qp, bool force_split) {
    const TovricDecTable* k = &dec->table;
    SyntaxReader* rd = &sl->rd;
    bool split8 = read_bit(rd) != 0;
    if (force_split) split8 = true;
    const int cbp = read_cbp_b(rd, split8, qp);
    if (cbp < 0) return kMalformed;
    const bool lossless = qp == 0;
    int16_t* c = sl->coef;
    const int blocks = split8 ? 4 : 1;
    const int n = split8 ? 8 : 16;
    for (int b = 0; b < blocks; ++b) {
        const int bit = split8 ? 5 - b : 2;
        if (!(cbp & (1 << bit))) continue;
        std::memset(c, 0, sizeof(sl->coef));
        const int cls =
            read_coeffs_large(rd, n == 8 ? scan_8x8(0) : scan_16x16(), n == 8 ? 3 : 4, c);
        if (cls < 0) return kMalformed;
        uint8_t* out = sl->blk[p] + (b >> 1) * 8 * 16 + (b & 1) * 8;
        if (lossless) {
            k->recon_u8_or_copy(c, n, out, 16, 1, n, 16, out);
        } else {
            dequant_inverse(k, c, n, qp, cls);
            k->recon_u8(c, n, out, 16, cls, n, 16, out);
        }
    }
    return rd->bad ? kMalformed : TOVRIC_OK;
}

// Residual of the halved planes 1 and 2 of a predicted macroblock (one 8x8 block each).
int inter_chroma_residual(TovricDecoder* dec, TovricDecSlice* sl, int c, int cqp) {
    const TovricDecTable* k = &dec->table;
    int16_t* coef = sl->coef;
    std::memset(coef, 0, sizeof(sl->coef));
    const int cls = read_coeffs_large(&sl->rd, scan_8x8(0), 3, coef);
    if (cls < 0) return kMalformed;
    dequant_inverse(k, coef, 8, cqp, cls);
    uint8_t* plane = sl->blk[c + 1];
    if (cls == 1) {
        k->recon_u8(coef, 8, plane, 16, 1, 16, 16, plane);
    } else {
        k->downsample_16x16_to_8x8(plane, sl->pred_half);
        k->recon_u8(coef, 8, sl->pred_half, 8, cls, 8, 8, sl->half[c]);
        k->upsample_8x8_to_16x16(sl->half[c], 8, plane, 16);
    }
    return TOVRIC_OK;
}

// Prediction of a predicted macroblock: the planes of the pass from the previous picture at the
// macroblock position plus the vector, each coordinate kept within -16 .. the far edge.
void motion_predict(TovricDecoder* dec, TovricDecSlice* sl, TovricMv v) {
    const int64_t x = std::clamp<int64_t>(int64_t{sl->px} + v.x, -16, 16 * int64_t{dec->mb_cols});
    const int64_t y = std::clamp<int64_t>(int64_t{sl->py} + v.y, -16, 16 * int64_t{dec->mb_rows});
    for (int p = first_plane(sl); p <= last_plane(sl); ++p)
        dec->table.copy_16x16_u8(plane_at(dec->prev, p, static_cast<int>(x), static_cast<int>(y)),
                                 sl->blk[p], plane_stride(dec->prev, p), 16);
}

// Vectors are kept within a range no picture needs more than, so sums never overflow.
int32_t clamp_vector(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -(1 << 20), 1 << 20));
}

int mb_coded(TovricDecoder* dec, TovricDecSlice* sl) {
    SyntaxReader* rd = &sl->rd;
    const bool colour = sl->pass == 0;
    const bool predicted = sl->sh.slice_type == 1;
    sl->submode = predicted ? static_cast<int>(read_u(rd, 2)) : SUB_INTRA;
    if (rd->bad) return kMalformed;
    int qp = sl->sh.slice_qp;
    const int qp2 = sl->sh.slice_byte2;
    if (sl->submode == SUB_PLANE) {
        if (!colour) return TOVRIC_E_UNSUPPORTED;
        qp = std::min(qp, qp2);
        sl->plane_sel = static_cast<int>(read_u(rd, 2));
        if (rd->bad || sl->plane_sel > 2) return kMalformed;
        const int plane_qp = std::max(0, qp - sl->sh.qp_step);
        motion_predict(dec, sl, {0, 0});
        sl->keep_history = true;
        return inter_plane_residual(dec, sl, sl->plane_sel, plane_qp, plane_qp == 0);
    }
    if (sl->submode == SUB_PREDICTED_COPY || sl->submode == SUB_INTER) {
        TovricMv v;
        vector_predict(sl->mv_above.data(), &v, sl->px, mb_edge_code(sl), sl->mv_cur.data(),
                       dec->mb_cols);
        const bool half = colour && dec->hdr.planar;
        if (sl->submode == SUB_INTER) {
            if (read_bit(rd)) qp = std::min(qp, qp2);
            const int32_t dx = read_se(rd);
            const int32_t dy = read_se(rd);
            if (rd->bad) return kMalformed;
            v = {clamp_vector(int64_t{v.x} + dx), clamp_vector(int64_t{v.y} + dy)};
        }
        sl->mv_cur[sl->mb_x] = v;
        motion_predict(dec, sl, v);
        if (sl->submode == SUB_PREDICTED_COPY) return TOVRIC_OK;
        if (!half) {
            for (int p = first_plane(sl); p <= last_plane(sl); ++p) {
                const int r = inter_plane_residual(dec, sl, p, qp, false);
                if (r < 0) return r;
            }
            return TOVRIC_OK;
        }
        // Plane 0 and the pattern, then one 8x8 block for each halved plane.
        const bool split8 = read_bit(rd) != 0;
        const int cbp = read_cbp_b(rd, split8, qp);
        if (cbp < 0) return kMalformed;
        const TovricDecTable* k = &dec->table;
        int16_t* c = sl->coef;
        for (int b = 0; b < (split8 ? 4 : 1); ++b) {
            if (!(cbp & (1 << (split8 ? 5 - b : 2)))) continue;
            std::memset(c, 0, sizeof(sl->coef));
            const int n = split8 ? 8 : 16;
            const int cls =
                read_coeffs_large(rd, n == 8 ? scan_8x8(0) : scan_16x16(), n == 8 ? 3 : 4, c);
            if (cls < 0) return kMalformed;
            dequant_inverse(k, c, n, qp, cls);
            uint8_t* out = sl->blk[0] + (b >> 1) * 8 * 16 + (b & 1) * 8;
            k->recon_u8(c, n, out, 16, cls, n, 16, out);
        }
        const int cqp = chroma_qp(qp);
        for (int ch = 0; ch < 2; ++ch) {
            if (!(cbp & (2 >> ch))) continue;
            const int r = inter_chroma_residual(dec, sl, ch, cqp);
            if (r < 0) return r;
        }
        return rd->bad ? kMalformed : TOVRIC_OK;
    }
    // SUB_INTRA.
    if (read_bit(rd)) qp = std::min(qp, qp2);
    if (rd->bad) return kMalformed;
    sl->avail_cur[sl->mb_x] = 1;
    prepare_edges(dec, sl);
    if (!colour) {
        return intra_plane<Intra8>(dec, sl, 3, sl->edges.alpha_top, sl->edges.alpha_left, qp,
                                   sl->blk[3], sl->pred, sl->sub_top, sl->sub_left, 8);
    }
    // RGB pictures code their colour planes alone whatever the planar bit says.
    if (dec->rgb_mode) return intra_colour_transform(dec, sl, qp);
    if (dec->hdr.planar) {
        halve_chroma_edges(&dec->table, sl);
        return intra_420(dec, sl, qp);
    }
    for (int p = 0; p < 3; ++p) {
        const int r = intra_plane<Intra8>(dec, sl, p, sl->edges.top[p], sl->edges.left[p], qp,
                                          sl->blk[p], sl->pred, sl->sub_top, sl->sub_left, 8);
        if (r < 0) return r;
    }
    return TOVRIC_OK;
}

// ---- store ---------------------------------------------------------------------------------

// Writes the work blocks into the current picture (unless the macroblock was written there
// already) and the macroblock into the reference slot that its history gives its new content.
int store_mb(TovricDecoder* dec, TovricDecSlice* sl) {
    if (!sl->in_picture)
        for (int p = first_plane(sl); p <= last_plane(sl); ++p)
            dec->table.copy_16x16_u8(sl->blk[p], plane_at(dec->cur, p, sl->px, sl->py), 16,
                                     plane_stride(dec->cur, p));
    if (!history_kept(dec) || sl->copy == CopySource::kHistory) return TOVRIC_OK;
    if (sl->sh.slice_type == 1 && !sl->keep_history) {
        const int r = history_select(dec, sl->pass, sl->mb_index, -1);
        if (r < 0) return r;
    }
    const TovricPlaneSet* slot = dec->refs[order_at(dec, sl->pass, 0, sl->mb_index)];
    if (!slot) return kMalformed;
    for (int p = first_plane(sl); p <= last_plane(sl); ++p) {
        if (sl->in_picture)
            dec->table.copy_16x16_u8(plane_at(dec->cur, p, sl->px, sl->py),
                                     plane_at(slot, p, sl->px, sl->py), plane_stride(dec->cur, p),
                                     plane_stride(slot, p));
        else
            dec->table.copy_16x16_u8(sl->blk[p], plane_at(slot, p, sl->px, sl->py), 16,
                                     plane_stride(slot, p));
    }
    return TOVRIC_OK;
}

#ifdef TOVRIC_BIT_REPORT
// Counts the macroblock's bits into the thread's tally by pass and type when it was read whole.
class MacroblockBits {
public:
    explicit MacroblockBits(const TovricDecSlice* sl) : sl_(sl), left_(br_bits_left(sl->rd.br)) {
        if (!bit_tally) return;
        bit_tally->residual_now = 0;
        bit_tally->pass_now = sl->pass ? 1 : 0;
    }
    ~MacroblockBits() {
        BitTally* t = bit_tally;
        if (!t || sl_->rd.bad || sl_->mb_type < 0 || sl_->mb_type > 5) return;
        const int64_t bits = left_ - br_bits_left(sl_->rd.br);
        const int pass = sl_->pass ? 1 : 0, type = sl_->mb_type;
        ++t->count[pass][type];
        t->bits[pass][type] += bits;
        t->residual[pass][type] += t->residual_now;
        if (type == MB_CODED && sl_->submode >= 0 && sl_->submode < 4) {
            ++t->sub_count[pass][sl_->submode];
            t->sub_bits[pass][sl_->submode] += bits;
            t->sub_residual[pass][sl_->submode] += t->residual_now;
        }
    }
    MacroblockBits(const MacroblockBits&) = delete;
    MacroblockBits& operator=(const MacroblockBits&) = delete;

private:
    const TovricDecSlice* sl_;
    int64_t left_;
};
#endif

int decode_mb(TovricDecoder* dec, TovricDecSlice* sl) {
    SyntaxReader* rd = &sl->rd;
#ifdef TOVRIC_BIT_REPORT
    const MacroblockBits tally(sl);
#endif
    sl->mb_type = read_mb_type(rd);
    if (rd->bad) return kMalformed;
    int r;
    switch (sl->mb_type) {
        case MB_COPY_NEIGHBOUR:
            r = mb_copy_neighbour(dec, sl);
            break;
        case MB_COPY_VECTOR:
            r = mb_copy_vector(dec, sl);
            break;
        case MB_DPCM:
            r = sl->pass == 0 ? mb_dpcm(dec, sl) : kMalformed;
            break;
        case MB_CODED:
            r = mb_coded(dec, sl);
            break;
        case MB_PALETTE:
            r = sl->pass == 0 ? mb_palette(sl) : kMalformed;
            break;
        default:
            r = mb_pcm(sl);
            break;
    }
    if (r < 0) return r;
    if (rd->bad) return kMalformed;
    r = fetch_copy(dec, sl);
    if (r < 0) return r;
    r = store_mb(dec, sl);
    if (r < 0) return r;
    if (!(sl->mb_type == MB_CODED && sl->submode == SUB_INTRA)) {
        uint8_t* maps[4] = {sl->modes[0].data(), sl->modes[1].data(), sl->modes[2].data(),
                            sl->modes[3].data()};
        if (sl->pass == 0)
            mode_map_fill_dc(maps, sl->mode_stride, mode_offset(sl), 1);
        else
            mode_map_fill_dc_alpha(maps, sl->mode_stride, mode_offset(sl));
    }
    return TOVRIC_OK;
}

// Copies the slice's rows of every plane from the previous picture.
void copy_slice_rows(TovricDecoder* dec, TovricDecSlice* sl) {
    const int planes = dec->has_alpha ? 4 : 3;
    const size_t bytes = static_cast<size_t>(16) * dec->mb_cols;
    for (int p = 0; p < planes; ++p)
        for (int y = 16 * sl->first_row; y < 16 * sl->end_row; ++y)
            std::memcpy(plane_at(dec->cur, p, 0, y), plane_at(dec->prev, p, 0, y), bytes);
}

}  // namespace

bool dec_slice_alloc_maps(TovricDecoder* dec, TovricDecSlice* sl) {
    try {
        const size_t cols = static_cast<size_t>(dec->mb_cols);
        for (auto& row : sl->avail) row.assign(cols + 2, 0);
        sl->mode_stride = static_cast<int>(4 * cols + 2);
        for (auto& map : sl->modes) map.assign(5 * static_cast<size_t>(sl->mode_stride), 2);
        sl->mv_above.assign(cols, TovricMv{0, 0});
        sl->mv_cur.assign(cols, TovricMv{0, 0});
    } catch (...) {
        return false;
    }
    sl->avail_above = sl->avail[0].data() + 1;
    sl->avail_cur = sl->avail[1].data() + 1;
    return true;
}

void dec_slice_begin(TovricDecoder* dec, TovricDecSlice* sl) {
    sl->first_row = sl->sh.slice_index * dec->hdr.slice_rows;
    sl->end_row = std::min(sl->first_row + dec->hdr.slice_rows, dec->mb_rows);
    std::memset(sl->palette, 0, sizeof(sl->palette));
    sl->palette_count = 0;
    sl->index_bits = 0;
    pass_begin(dec, sl, 0);
}

int dec_decode_slice(TovricDecoder* dec, TovricDecSlice* sl) {
    if (sl->sh.skip_slice) {
        copy_slice_rows(dec, sl);
        return TOVRIC_OK;
    }
    const int passes = dec->has_alpha ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        pass_begin(dec, sl, pass);
        for (int y = sl->first_row; y < sl->end_row; ++y) {
            for (int x = 0; x < dec->mb_cols; ++x) {
                if (dec->cancel.load(std::memory_order_relaxed)) return TOVRIC_CANCELLED;
                mb_begin(dec, sl, x, y);
                const int r = decode_mb(dec, sl);
                if (r < 0) return r;
            }
            row_end(sl);
        }
        read_align(&sl->rd);
    }
    return sl->rd.bad ? kMalformed : TOVRIC_OK;
}

}  // namespace tovric
