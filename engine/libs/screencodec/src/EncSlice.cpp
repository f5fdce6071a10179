// The encoder's slice coder: slice headers, the macroblock loop of both passes with its choice
// between the codings (copies, level DPCM, palette, intra and predicted coding, PCM when a coding
// takes more than the samples), and the slot set-up of the analysis. The codings live in the
// Enc*.cpp files beside it.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

#include "EncPixel.h"
#include "EncSliceCoding.h"
#include "EncoderInternal.h"
#include "IntraPred.h"
#include "Recon.h"
#include "ResidualCoding.h"
#include "SimdRecon.h"
#include "Syntax.h"
#include "Transform.h"
#include "tovric/Result.h"

namespace tovric::slice_coder {

namespace {

// Smooth and photographic macroblocks of lossy RGB pictures are intra-coded with a transform.
constexpr bool kUseIntraCoding = true;

// Class limit of the chroma activity that lets a macroblock count as single-coloured text.
constexpr int kChromaLimit = 16;

void write_slice_header(TovricEncoder* enc, TovricEncSlice* sl, int skip) {
    put(sl, kUnitStartCode, 8);
    put(sl, kUnitSlice, 8);
    put(sl, 0, 32);  // unit size, patched when the slice is complete
    const int qp = enc->qp;
    const int byte2 = slice_qp2(qp);
    put(sl, 0, 8);  // slice_byte
    put(sl, static_cast<uint32_t>(sl->slice_index), 16);
    put(sl, static_cast<uint32_t>(sl->slice_type), 8);
    put(sl, static_cast<uint32_t>(skip), 1);
    put(sl, static_cast<uint32_t>(enc->level_mode), 2);
    put(sl, static_cast<uint32_t>(qp), 8);
    put(sl, static_cast<uint32_t>(byte2), 8);
    put(sl, 5, 8);  // qp_step
    put(sl, 0, 5);  // reserved
}

// ---- neighbours and edges ------------------------------------------------------------------

void pass_begin(TovricEncSlice* sl, int pass) {
    sl->pass = pass;
    sl->copy_state = TovricCopyState{};
    for (auto& map : sl->modes) std::fill(map.begin(), map.end(), kIntraDc);
    for (auto& row : sl->avail) std::fill(row.begin(), row.end(), 0);
    std::fill(sl->mv_above.begin(), sl->mv_above.end(), TovricMv{0, 0});
    std::fill(sl->mv_cur.begin(), sl->mv_cur.end(), TovricMv{0, 0});
}

void row_end(TovricEncSlice* sl) {
    std::copy(sl->avail[1].begin(), sl->avail[1].end(), sl->avail[0].begin());
    std::fill(sl->avail[1].begin(), sl->avail[1].end(), 0);
    for (auto& map : sl->modes) {
        std::memcpy(map.data(), map.data() + 4 * sl->mode_stride,
                    static_cast<size_t>(sl->mode_stride));
        std::fill(map.begin() + sl->mode_stride, map.end(), kIntraDc);
    }
    sl->mv_above.swap(sl->mv_cur);
    std::fill(sl->mv_cur.begin(), sl->mv_cur.end(), TovricMv{0, 0});
}

}  // namespace

// Gathers and prepares the colour planes' edges from the reconstruction, as the decoder does.
void prepare_edges(TovricEncoder* enc, TovricEncSlice* sl) {
    const int first = sl->mb_y == sl->first_row ? 1 : 0;
    for (int p = 0; p < 3; ++p)
        intra_edges_gather(sl->mb_x, sl->mb_y, enc->recon->origin[p], plane_stride(enc->recon, p),
                           first, sl->edges.top[p], sl->edges.left[p]);
    intra_edges_prepare(&sl->edges, sl->avail_above, sl->avail_cur, sl->mb_x, sl->mb_y, !first);
}

void fetch_block(TovricEncoder* enc, TovricEncSlice* sl, const TovricPlaneSet* set, int x, int y) {
    for (int p = first_plane(sl); p <= last_plane(sl); ++p)
        enc->table.copy_16x16_u8(plane_at(set, p, x, y), sl->blk[p], plane_stride(set, p), 16);
}

// ---- PCM -----------------------------------------------------------------------------------

void code_pcm(TovricEncSlice* sl) {
    put_mb_type(sl, kMbPcm);
    put_align(sl);
    for (int p = first_plane(sl); p <= last_plane(sl); ++p) {
        for (int i = 0; i < 256; i += 4) {
            uint32_t word;
            std::memcpy(&word, sl->src[p] + i, 4);
            put(sl,
                (uint32_t{sl->src[p][i]} << 24) | (uint32_t{sl->src[p][i + 1]} << 16) |
                    (uint32_t{sl->src[p][i + 2]} << 8) | sl->src[p][i + 3],
                32);
            (void)word;
        }
        std::memcpy(sl->blk[p], sl->src[p], 256);
    }
}

namespace {

void load_source(TovricEncoder* enc, TovricEncSlice* sl) {
    for (int p = first_plane(sl); p <= last_plane(sl); ++p) {
        const uint8_t* s =
            enc->source[p].data() + static_cast<ptrdiff_t>(sl->py) * enc->src_stride + sl->px;
        for (int row = 0; row < 16; ++row)
            std::memcpy(sl->src[p] + 16 * row, s + static_cast<ptrdiff_t>(row) * enc->src_stride,
                        16);
    }
}

// Sum of squared differences between the source and the reconstruction of planes first..last.
int64_t planes_ssd(const TovricEncSlice* sl, int first, int last) {
    int64_t d = 0;
    for (int p = first; p <= last; ++p) d += ssd_u8(16, 16, sl->src[p], sl->blk[p], 16, 16);
    return d;
}

int64_t colour_ssd(const TovricEncSlice* sl) {
    return planes_ssd(sl, 0, 2);
}

// The largest error of a sample that a lossy intra-coded macroblock may leave; beyond it the
// coding has dropped a detail rather than quantised it.
constexpr int kMaxIntraError = 48;

int colour_max_error(const TovricEncSlice* sl) {
    __m128i m = _mm_setzero_si128();
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 256; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sl->src[p] + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sl->blk[p] + i));
            m = _mm_max_epu8(m, _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)));
        }
    m = _mm_max_epu8(m, _mm_srli_si128(m, 8));
    m = _mm_max_epu8(m, _mm_srli_si128(m, 4));
    m = _mm_max_epu8(m, _mm_srli_si128(m, 2));
    m = _mm_max_epu8(m, _mm_srli_si128(m, 1));
    return _mm_cvtsi128_si32(m) & 0xFF;
}

enum class Method { kDpcm, kPalette, kIntra };

// The largest error of a sample that a copy of a neighbour may leave at a lossy quantiser.
int near_copy_tolerance(int qp) {
    return qp / 2;
}

void run_method(TovricEncoder* enc, TovricEncSlice* sl, Method m, bool clamp) {
    switch (m) {
        case Method::kDpcm:
            code_dpcm(enc, sl);
            break;
        case Method::kPalette:
            code_palette(enc, sl);
            break;
        case Method::kIntra:
            reinterpret_cast<EncIntraUnitFn>(enc->table.mode_decision[0])(enc, sl, clamp);
            break;
    }
}

// A palette macroblock of this many colours or fewer is not weighed against intra coding at
// quantiser 0 nor at presets 1 to 3: ink on a plain ground, where the palette all but always
// wins.
constexpr int kFewColours = 3;

// A palette worth weighing against intra coding at presets 1 to 3: more than a few colours
// whose samples change little from pixel to pixel for the bits the palette takes (translucent
// colour over ruled paper). Antialiased ink on a plain ground, where the palette wins, changes
// sharply.
constexpr int64_t kSmoothActivityPerBit = 2048;

bool smooth_palette(const TovricEncSlice* sl, int64_t palette_bits) {
    if (sl->mb_colours <= kFewColours || palette_bits <= 0) return false;
    // Squared differences from the left and the upper neighbour, eight samples at a time (the
    // first column has no left neighbour, the first row no upper one).
    const __m128i zero = _mm_setzero_si128();
    const __m128i no_left = _mm_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1);
    __m128i sum = zero;
    for (int p = 0; p < 3; ++p) {
        const uint8_t* s = sl->src[p];
        for (int y = 0; y < 16; ++y) {
            const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * y));
            // The row shifted one sample right: each sample's left neighbour.
            const __m128i left = _mm_slli_si128(row, 1);
            const __m128i above =
                y ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * (y - 1))) : row;
            for (const bool high : {false, true}) {
                const __m128i c =
                    high ? _mm_unpackhi_epi8(row, zero) : _mm_unpacklo_epi8(row, zero);
                const __m128i l =
                    high ? _mm_unpackhi_epi8(left, zero) : _mm_unpacklo_epi8(left, zero);
                const __m128i a =
                    high ? _mm_unpackhi_epi8(above, zero) : _mm_unpacklo_epi8(above, zero);
                __m128i dl = _mm_sub_epi16(c, l);
                if (!high) dl = _mm_and_si128(dl, no_left);
                const __m128i da = _mm_sub_epi16(c, a);
                sum = _mm_add_epi32(sum, _mm_madd_epi16(dl, dl));
                sum = _mm_add_epi32(sum, _mm_madd_epi16(da, da));
            }
        }
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    const int64_t activity = _mm_cvtsi128_si32(sum);
    return activity < kSmoothActivityPerBit * palette_bits;
}

// A macroblock that is not intra-coded after all: its units count as DC for the neighbours.
void clear_modes(TovricEncSlice* sl) {
    for (int p = 0; p < 3; ++p) set_units(sl, p, 0, 0, 4, kIntraDc);
}

// The writer and the kept palette before a macroblock, to take back a coding.
struct CoderState {
    BitWriter bw;
    bool bad;
    uint8_t palette[256][3];
    int palette_count, index_bits;
    bool palette_valid;
};

void save_state(const TovricEncSlice* sl, CoderState* st) {
    st->bw = sl->bw;
    st->bad = sl->bad;
    std::memcpy(st->palette, sl->palette, sizeof(st->palette));
    st->palette_count = sl->palette_count;
    st->index_bits = sl->index_bits;
    st->palette_valid = sl->palette_valid;
}

void restore_state(TovricEncSlice* sl, const CoderState* st) {
    sl->bw = st->bw;
    sl->bad = st->bad;
    std::memcpy(sl->palette, st->palette, sizeof(st->palette));
    sl->palette_count = st->palette_count;
    sl->index_bits = st->index_bits;
    sl->palette_valid = st->palette_valid;
}

// A coding of the macroblock kept aside while another is tried: the writer and kept palette
// after it, the bytes it wrote, its reconstruction and the intra modes of its colour units, so
// that when the trial loses the coding is put back as it was instead of being made again.
struct KeptCoding {
    CoderState state;
    alignas(32) uint8_t blk[3][256];
    uint8_t units[3][4][4];
    uint8_t bytes[4096];
    size_t span = 0;
};

// Keeps the coding written since `before`; false when it wrote more bytes than are kept.
bool keep_coding(TovricEncSlice* sl, const CoderState& before, KeptCoding* kept) {
    kept->span = static_cast<size_t>(sl->bw.pos - before.bw.pos);
    if (kept->span > sizeof(kept->bytes)) return false;
    save_state(sl, &kept->state);
    std::memcpy(kept->bytes, before.bw.pos, kept->span);
    std::memcpy(kept->blk, sl->blk, sizeof(kept->blk));
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 4; ++y) std::memcpy(kept->units[p][y], mode_unit(sl, p, 0, y), 4);
    return true;
}

void put_back_coding(TovricEncSlice* sl, const CoderState& before, const KeptCoding& kept) {
    restore_state(sl, &kept.state);
    std::memcpy(before.bw.pos, kept.bytes, kept.span);
    std::memcpy(sl->blk, kept.blk, sizeof(kept.blk));
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 4; ++y) std::memcpy(mode_unit(sl, p, 0, y), kept.units[p][y], 4);
}

// Takes back the macroblock's coding after `before` (the writer and the kept palette as they
// were, the macroblock not available to its neighbours, its units DC) and codes it again: the
// kept coding put back when there is one, else coded by `m`.
void recode(TovricEncoder* enc, TovricEncSlice* sl, const CoderState& before, Method m, bool clamp,
            const KeptCoding* kept = nullptr) {
    restore_state(sl, &before);
    sl->avail_cur[sl->mb_x] = 0;
    clear_modes(sl);
    if (kept)
        put_back_coding(sl, before, *kept);
    else
        run_method(enc, sl, m, clamp);
}

// Fewest bits a lossless intra-coded RGB macroblock takes: mb_type (4) and qp_clamp (1), then
// per plane split8 and per quadrant split4, a mode code and a coded-block pattern of a bit each.
constexpr int64_t kMinLosslessIntraBits = 4 + 1 + 3 * (1 + 4 * 3);

// The macroblock coded by its content class: level DPCM, palette or intra coding (colour), intra
// coding (alpha), with PCM when a coding takes more than the samples themselves.
void code_by_class(TovricEncoder* enc, TovricEncSlice* sl) {
    if (sl->pass == 0) {
        const int cls = sl->mb_class;
        // Remember the writer and the kept palette: a coding above the PCM size is replaced.
        static thread_local CoderState saved;
        save_state(sl, &saved);
        // RGB pictures are intra-coded lossy only (quantiser 0 has its own lossless trial);
        // planar pictures with halved colour planes at every quantiser.
        const bool intra_ok = kUseIntraCoding && (!enc->rgb_mode || enc->qp > 0);
        const bool clamp = cls == 3 || cls == 5;
        Method m = Method::kDpcm;
        if (cls == 2 || cls == 4)
            m = Method::kPalette;
        else if (intra_ok && (cls == 1 || cls == 3 || cls == 5))
            m = Method::kIntra;
        const int64_t before = bits_written(&sl->bw);
        run_method(enc, sl, m, clamp);
        bool intra_coded = m == Method::kIntra;
        bool final_clamp = clamp;
        // Presets 4 and 5 weigh the class's coding against an intra-coded trial; presets 1 to 3
        // only a palette of smooth content, and otherwise take the class's choice as it stands.
        const bool compare =
            enc->preset >= 4 || (m == Method::kPalette && intra_ok &&
                                 smooth_palette(sl, bits_written(&sl->bw) - before));
        if (compare && m != Method::kIntra && intra_ok && sl->slice_type == 0 && !sl->bad) {
            // A level-DPCM or palette coding against an intra-coded trial: with weight 0 fewer
            // bits win; otherwise the trial wins with fewer bits and less distortion, loses
            // with neither, and else by the weighted sums.
            const int64_t bits_a = bits_written(&sl->bw) - before;
            const int64_t dist_a = colour_ssd(sl);
            restore_state(sl, &saved);
            run_method(enc, sl, Method::kIntra, false);
            const int64_t bits_b = bits_written(&sl->bw) - before;
            const int64_t dist_b = colour_ssd(sl);
            const double w = enc->level_mode == 0 ? (enc->qp == 0 ? 0.0 : 1.0) : 7.0;
            bool trial_wins;
            if (sl->bad)
                trial_wins = false;
            else if (w == 0.0)
                trial_wins = bits_b < bits_a;
            else if (bits_b < bits_a && dist_b < dist_a)
                trial_wins = true;
            else if (bits_b >= bits_a && dist_b >= dist_a)
                trial_wins = false;
            else
                trial_wins =
                    static_cast<double>(dist_b) +
                        0.85 * (w / 3) * (w / 3) * static_cast<double>(bits_b) <
                    static_cast<double>(dist_a) + 0.85 * w * w * static_cast<double>(bits_a);
            intra_coded = trial_wins;
            if (trial_wins) final_clamp = false;
            if (!trial_wins) recode(enc, sl, saved, m, clamp);
        }
        if (enc->rgb_mode && enc->qp == 0 && m != Method::kIntra && !sl->bad &&
            (m == Method::kDpcm || sl->mb_colours > kFewColours) &&
            bits_written(&sl->bw) - before > kMinLosslessIntraBits) {
            // Lossless: a level-DPCM or palette coding against an intra-coded trial; fewer bits
            // win. The trial stops once it has written as many bits as the class's coding (it
            // has lost then), and a lost trial puts back the class's coding as it was.
            // The trial overwrites the class's bytes: they are kept to be put back.
            static thread_local KeptCoding coded;
            const bool keep = keep_coding(sl, saved, &coded);
            const int64_t bits_a = bits_written(&sl->bw) - before;
            restore_state(sl, &saved);
            sl->bit_budget = before + bits_a;
            reinterpret_cast<EncIntraUnitFn>(enc->table.mode_decision[0])(enc, sl, false);
            sl->bit_budget = INT64_MAX;
            const int64_t bits_b = bits_written(&sl->bw) - before;
            if (sl->bad || bits_b >= bits_a)
                recode(enc, sl, saved, m, clamp, keep ? &coded : nullptr);
        }
        if (intra_coded && enc->qp > 0 && !sl->bad && colour_max_error(sl) > kMaxIntraError) {
            // The lossy intra coding lost a detail outright (a dot of another colour in a nearly
            // flat macroblock): the palette keeps every colour.
            recode(enc, sl, saved, Method::kPalette, clamp);
            intra_coded = false;
            m = Method::kPalette;
            final_clamp = clamp;
        }
        if (enc->qp > 0 && m != Method::kDpcm && !sl->bad) {
            // Lossy slices: level DPCM (each sample from the one above, within two) against the
            // coding taken, by distortion and lambda-weighted bits. Vertical structure (a ruled
            // margin, a band's slanted edge) costs the palette a run in every row and the
            // transform many coefficients; DPCM a repeat count.
            const Method taken = intra_coded ? Method::kIntra : m;
            const int64_t bits_c = bits_written(&sl->bw) - before;
            const int64_t dist_c = colour_ssd(sl);
            const int64_t lambda = rd_lambda(enc->qp);
            if (enc->rgb_mode) {
                // RGB pictures: the DPCM coding is counted first and written only when it wins;
                // the coding taken stays in place otherwise.
                sl->avail_cur[sl->mb_x] = 0;
                int64_t bits_d = 0, dist_d = 0;
                dpcm_cost(enc, sl, lambda, dist_c + lambda * bits_c, &bits_d, &dist_d);
                if (dist_d + lambda * bits_d < dist_c + lambda * bits_c) {
                    recode(enc, sl, saved, Method::kDpcm, false);
                    if (sl->bad) recode(enc, sl, saved, taken, final_clamp);
                }
            } else {
                static thread_local KeptCoding kept;
                const bool have_kept = keep_coding(sl, saved, &kept);
                recode(enc, sl, saved, Method::kDpcm, false);
                const int64_t bits_d = bits_written(&sl->bw) - before;
                if (sl->bad || colour_ssd(sl) + lambda * bits_d >= dist_c + lambda * bits_c)
                    recode(enc, sl, saved, taken, final_clamp, have_kept ? &kept : nullptr);
            }
        }
        if (!sl->bad && bits_written(&sl->bw) - before <= kPcmBits) {
            sl->avail_cur[sl->mb_x] = 1;
            return;
        }
        restore_state(sl, &saved);
        clear_modes(sl);
    } else {
        // Alpha: intra-coded unless that takes more than the alpha samples themselves.
        static thread_local CoderState saved;
        save_state(sl, &saved);
        const int64_t before = bits_written(&sl->bw);
        reinterpret_cast<EncIntraUnitFn>(enc->table.mode_decision[1])(enc, sl, false);
        if (!sl->bad && bits_written(&sl->bw) - before <= kPcmBits / 3) return;
        restore_state(sl, &saved);
        set_alpha_units(sl, 0, 0, 4, kIntraDc);
    }
    code_pcm(sl);
    sl->avail_cur[sl->mb_x] = 1;
}

int64_t pass_ssd(const TovricEncSlice* sl) {
    return planes_ssd(sl, first_plane(sl), last_plane(sl));
}

// Takes back a trial coding of a predicted macroblock: its vector and intra modes do not reach
// the neighbours.
void undo_trial(TovricEncSlice* sl, const CoderState* st) {
    restore_state(sl, st);
    sl->mv_cur[static_cast<size_t>(sl->mb_x)] = TovricMv{0, 0};
    sl->avail_cur[sl->mb_x] = 0;
    if (sl->pass == 0)
        clear_modes(sl);
    else
        set_alpha_units(sl, 0, 0, 4, kIntraDc);
}

// The one colour plane in which the macroblock's source differs from the previous picture's
// source at the same place; -1 when none or several do, or outside the colour pass of a
// predicted slice.
int single_changed_plane(const TovricEncoder* enc, const TovricEncSlice* sl) {
    if (sl->pass != 0 || sl->slice_type != 1 || !enc->have_prev || !enc->have_prev_source)
        return -1;
    int changed = -1;
    const ptrdiff_t at = static_cast<ptrdiff_t>(sl->py) * enc->src_stride + sl->px;
    for (int p = 0; p < 3; ++p) {
        if (enc->prev_source[p].size() != enc->source[p].size()) return -1;
        const uint8_t* r = enc->prev_source[p].data() + at;
        for (int row = 0; row < 16; ++row) {
            if (std::memcmp(sl->src[p] + 16 * row,
                            r + static_cast<ptrdiff_t>(row) * enc->src_stride, 16) != 0) {
                if (changed >= 0) return -1;
                changed = p;
                break;
            }
        }
    }
    return changed;
}

void code_mb_coding(TovricEncoder* enc, TovricEncSlice* sl);

void code_mb(TovricEncoder* enc, TovricEncSlice* sl) {
    load_source(enc, sl);
    if (code_copy(enc, sl)) return;
    sl->all_copies = false;
    if (enc->qp > 0 && code_near_copy(enc, sl, near_copy_tolerance(enc->qp))) return;
    if (sl->pass == 0) {
        // The content class chooses the coding and is kept for the copy search's check.
        sl->mb_class = classify_macroblock(sl->src[0], sl->src[1], sl->src[2], 16, kChromaLimit);
        enc->type_map[mb_index(enc, sl)] = static_cast<uint8_t>(sl->mb_class);
    }
    const int changed = single_changed_plane(enc, sl);
    if (changed < 0) {
        code_mb_coding(enc, sl);
        return;
    }
    // Only one colour plane changed since the previous picture: that plane's residual on the
    // previous picture (SUB_PLANE) is weighed against the macroblock's other coding by
    // distortion and lambda-weighted bits.
    static thread_local CoderState saved;
    save_state(sl, &saved);
    const int64_t before = bits_written(&sl->bw);
    code_sub_plane(enc, sl, changed);
    const int64_t bits_p = bits_written(&sl->bw) - before;
    const bool usable = !sl->bad && bits_p <= kPcmBits;
    const int64_t dist_p = pass_ssd(sl);
    undo_trial(sl, &saved);
    sl->keep_history = false;
    code_mb_coding(enc, sl);
    const int64_t bits_c = bits_written(&sl->bw) - before;
    const int64_t dist_c = pass_ssd(sl);
    const int64_t lambda = rd_lambda(enc->qp);
    if (!usable || (!sl->bad && dist_p + lambda * bits_p >= dist_c + lambda * bits_c)) return;
    undo_trial(sl, &saved);
    code_sub_plane(enc, sl, changed);
}

// The macroblock's coding when it is not a copy: predicted, or by its content class.
void code_mb_coding(TovricEncoder* enc, TovricEncSlice* sl) {
    if (sl->slice_type == 1 && enc->have_prev) {
        PredAnalysis a;
        analyse_predicted(enc, sl, &a);
        const int64_t limit = sl->pass == 0 ? kPcmBits : kPcmBits / 3;
        static thread_local CoderState saved;
        save_state(sl, &saved);
        const int64_t before = bits_written(&sl->bw);
        if (enc->preset < 4) {
            // Presets 1 to 3 take the skip test's choice.
            if (a.result == kSubInter)
                reinterpret_cast<EncSearchMotionFn>(
                    enc->table.mode_decision[sl->pass == 0 ? 4 : 5])(enc, sl, &a);
            if (a.result != kSubIntra) {
                code_predicted(enc, sl, a);
                if (!sl->bad && bits_written(&sl->bw) - before <= limit) return;
                undo_trial(sl, &saved);
            }
        } else if (a.inside) {
            // Presets 4 and 5 search whatever the skip test found and weigh the prediction
            // against the class's coding by distortion and lambda-weighted bits.
            if (a.result != kSubPredictedCopy) {
                reinterpret_cast<EncSearchMotionFn>(
                    enc->table.mode_decision[sl->pass == 0 ? 4 : 5])(enc, sl, &a);
                a.result = kSubInter;
            }
            code_predicted(enc, sl, a);
            const int64_t bits_p = bits_written(&sl->bw) - before;
            const bool usable = !sl->bad && bits_p <= limit;
            const int64_t dist_p = pass_ssd(sl);
            undo_trial(sl, &saved);
            code_by_class(enc, sl);
            const int64_t bits_c = bits_written(&sl->bw) - before;
            const int64_t dist_c = pass_ssd(sl);
            const int64_t lambda = rd_lambda(enc->qp);
            if (!usable || dist_p + lambda * bits_p > dist_c + lambda * bits_c) return;
            undo_trial(sl, &saved);
            code_predicted(enc, sl, a);
            return;
        }
    }
    code_by_class(enc, sl);
}

void store_mb(TovricEncoder* enc, TovricEncSlice* sl) {
    for (int p = first_plane(sl); p <= last_plane(sl); ++p)
        enc->table.copy_16x16_u8(sl->blk[p], plane_at(enc->recon, p, sl->px, sl->py), 16,
                                 plane_stride(enc->recon, p));
    hist_store_mb(enc, sl);
}

// Intra units in the form of slots 16 and 17.
void intra_unit_rgb(TovricEncoder* enc, TovricEncSlice* sl, bool clamp) {
    if (enc->qp == 0)
        code_intra_rgb_lossless(enc, sl);
    else
        code_intra_rgb(enc, sl, clamp);
}

void intra_unit_alpha(TovricEncoder* enc, TovricEncSlice* sl, bool) {
    code_intra_alpha(enc, sl);
}

void slice_begin(const TovricEncoder* enc, TovricEncSlice* sl, int s) {
    bw_init(&sl->bw, sl->buffer.data(), static_cast<int32_t>(sl->buffer.size()), nullptr);
    sl->bad = false;
    sl->slice_index = s;
    sl->slice_type = enc->slice_type;
    sl->first_row = s * enc->slice_rows;
    sl->end_row = std::min(sl->first_row + enc->slice_rows, enc->mb_rows);
    sl->palette_valid = false;
    sl->palette_count = 0;
    sl->index_bits = 0;
    sl->all_copies = true;
}

void code_pass(TovricEncoder* enc, TovricEncSlice* sl, int pass) {
    pass_begin(sl, pass);
    for (int y = sl->first_row; y < sl->end_row; ++y) {
        for (int x = 0; x < enc->mb_cols; ++x) {
            sl->mb_x = x;
            sl->mb_y = y;
            sl->px = 16 * x;
            sl->py = 16 * y;
            hist_begin_mb(enc, sl);
            code_mb(enc, sl);
            store_mb(enc, sl);
        }
        row_end(sl);
    }
    put_align(sl);
}

// Ends the slice in the context's buffer: the skip form when every macroblock repeated the
// previous picture, then its unit size.
int slice_finish(TovricEncoder* enc, TovricEncSlice* sl) {
    if (sl->slice_type == 1 && sl->all_copies) {
        // Every macroblock repeats the previous picture: the slice says so and nothing else.
        bw_init(&sl->bw, sl->buffer.data(), static_cast<int32_t>(sl->buffer.size()), nullptr);
        sl->bad = false;
        write_slice_header(enc, sl, 1);
    }
    if (sl->bad || bw_flush(&sl->bw) != 0) return TOVRIC_E_NO_MEMORY;
    const int32_t size = bw_bytes_written(&sl->bw);
    uint8_t* unit = sl->buffer.data();
    unit[2] = static_cast<uint8_t>(size >> 24);
    unit[3] = static_cast<uint8_t>(size >> 16);
    unit[4] = static_cast<uint8_t>(size >> 8);
    unit[5] = static_cast<uint8_t>(size);
    unit[6] = 0;
    sl->bytes = size;
    return TOVRIC_OK;
}

}  // namespace

}  // namespace tovric::slice_coder

namespace tovric {

using namespace slice_coder;

int enc_mv_cost(int qp, int d) {
    // Motion multiplier by quantiser: constant over runs (0-15, 16-19, 20-22, 23-25, 27-28...).
    static constexpr uint8_t kMvLambda[52] = {1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,
                                              1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  4,  4,  4,
                                              5,  6,  6,  7,  8,  9,  10, 11, 13, 14, 16, 18, 20,
                                              23, 25, 29, 32, 36, 40, 45, 51, 57, 64, 72, 81, 91};
    // Bits of a component as 2 log2(|d| + 1) + 0.718, plus one for a non-zero offset.
    static const auto kBits = [] {
        std::array<double, 2 * kMvCostRange + 1> bits{};
        for (int i = -kMvCostRange; i <= kMvCostRange; ++i)
            bits[static_cast<size_t>(i + kMvCostRange)] =
                2 * std::log2(std::abs(i) + 1.0) + 0.718 + (i != 0 ? 1 : 0);
        return bits;
    }();
    const int lambda = kMvLambda[std::clamp(qp, 0, 51)];
    const int i = std::clamp(d, -kMvCostRange, kMvCostRange);
    return static_cast<int>(lambda * kBits[static_cast<size_t>(i + kMvCostRange)]);
}

void enc_dpcm_setup(TovricEncoder* enc) {
    enc->table.dpcm_vertical = reinterpret_cast<EncSlotFn>(
        enc->qp == 0 ? dpcm_vertical_lossless_sse2 : dpcm_vertical_quantised_sse2);
}

void enc_analysis_setup(TovricEncoder* enc) {
    TovricEncTable* t = &enc->table;
    enc->table_preset = enc->preset;
    enc_dpcm_setup(enc);
    t->mode_decision[0] =
        reinterpret_cast<EncSlotFn>(enc->rgb_mode ? intra_unit_rgb : code_intra_420);
    t->mode_decision[1] = reinterpret_cast<EncSlotFn>(intra_unit_alpha);
    // The single-plane decisions of RGB pictures: 8-bit planes, and the 16-bit planes of the
    // colour transform, which the colour unit calls for each of its planes. (The decoder reads
    // the intra-coded colour of RGB pictures only through the colour transform, so the 8-bit
    // form serves the alpha plane through slot 17 and no colour plane.)
    t->mode_decision[2] = enc->rgb_mode ? reinterpret_cast<EncSlotFn>(decide_plane_u8) : nullptr;
    t->mode_decision[3] = enc->rgb_mode ? reinterpret_cast<EncSlotFn>(decide_plane_s16) : nullptr;
    const EncSearchMotionFn search = enc->preset == 5 ? search_motion_full : search_motion_hexagon;
    t->mode_decision[4] = reinterpret_cast<EncSlotFn>(search);
    t->mode_decision[5] = reinterpret_cast<EncSlotFn>(search);
}

bool enc_slice_alloc(TovricEncoder* enc, TovricEncSlice* sl) {
    try {
        const size_t cols = static_cast<size_t>(enc->mb_cols);
        for (auto& row : sl->avail) row.assign(cols + 2, 0);
        sl->mode_stride = static_cast<int>(4 * cols + 2);
        for (auto& map : sl->modes) map.assign(5 * static_cast<size_t>(sl->mode_stride), kIntraDc);
        sl->mv_above.assign(cols, TovricMv{0, 0});
        sl->mv_cur.assign(cols, TovricMv{0, 0});
        // Worst case: every macroblock as PCM (colour and alpha), alignment, headers.
        const size_t mbs = cols * static_cast<size_t>(enc->slice_rows);
        const size_t need = mbs * 1030 + 64 + kSliceSlack;
        if (need > static_cast<size_t>(INT32_MAX)) return false;
        if (sl->buffer.size() != need) sl->buffer.assign(need, 0);
    } catch (...) {
        return false;
    }
    sl->avail_above = sl->avail[0].data() + 1;
    sl->avail_cur = sl->avail[1].data() + 1;
    return true;
}

int enc_code_slice(TovricEncoder* enc, TovricEncSlice* sl, int s) {
    slice_begin(enc, sl, s);
    write_slice_header(enc, sl, 0);
    const int passes = enc->has_alpha ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) code_pass(enc, sl, pass);
    return slice_finish(enc, sl);
}

bool enc_passes_apart(const TovricEncoder* enc) {
    return enc->has_alpha && !history_kept(enc);
}

int enc_code_slice_pass(TovricEncoder* enc, TovricEncSlice* sl, int s, int pass) {
    slice_begin(enc, sl, s);
    if (pass == 0) {
        write_slice_header(enc, sl, 0);
        code_pass(enc, sl, 0);
        return sl->bad ? TOVRIC_E_NO_MEMORY : TOVRIC_OK;
    }
    code_pass(enc, sl, 1);
    // The pass ends on a byte boundary: its bytes follow the colour pass's as they stand.
    if (sl->bad || bw_flush(&sl->bw) != 0) return TOVRIC_E_NO_MEMORY;
    sl->bytes = bw_bytes_written(&sl->bw);
    return TOVRIC_OK;
}

int enc_join_slice(TovricEncoder* enc, TovricEncSlice* colour, const TovricEncSlice* alpha) {
    if (colour->bad || alpha->bad) return TOVRIC_E_NO_MEMORY;
    colour->all_copies = colour->all_copies && alpha->all_copies;
    if (!(colour->slice_type == 1 && colour->all_copies)) {
        if (bw_flush(&colour->bw) != 0) return TOVRIC_E_NO_MEMORY;
        // As the one writer of both passes would: room for the bytes and the writer's spare one.
        const int32_t room = colour->bw.size - bw_bytes_written(&colour->bw);
        if (alpha->bytes < 0 || alpha->bytes >= room) return TOVRIC_E_NO_MEMORY;
        std::memcpy(colour->bw.pos, alpha->buffer.data(), static_cast<size_t>(alpha->bytes));
        colour->bw.pos += alpha->bytes;
    }
    return slice_finish(enc, colour);
}

}  // namespace tovric
