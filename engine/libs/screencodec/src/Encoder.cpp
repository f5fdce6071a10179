// The encoder instance and its driver: creation and deletion, properties, the picture set-up that
// the stream header starts, taking over a source picture, and the coding of a picture's slices on
// the instance's workers with their output joined in slice order.
#include "tovric/Encoder.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "ColourIndex.h"
#include "EncoderInternal.h"
#include "Recon.h"
#include "RowBands.h"
#include "Syntax.h"

namespace tovric {

namespace {

constexpr int kHeaderUnitBytes = 20;

bool valid(const TovricEncoder* enc) {
    if (!enc) return false;
    uint32_t tag = 0;
    std::memcpy(&tag, static_cast<const void*>(enc), sizeof(tag));
    if (tag != kEncoderTag) return false;
    if (reinterpret_cast<uintptr_t>(enc) % alignof(TovricEncoder) != 0) return false;
    return enc->self == enc;
}

bool packed_cs(int cs) {
    return cs >= 200 && cs <= 599;
}
bool planar_cs(int cs) {
    return cs >= 0 && cs <= 99;
}

int colour_space_index(int cs) {
    static constexpr int kCodes[8] = {13, 43, 400, 401, 500, 501, 502, 503};
    for (int i = 0; i < 8; ++i)
        if (kCodes[i] == cs) return i;
    return -1;
}

TovricPlaneSetSpec recon_spec(const TovricEncoder* enc) {
    TovricPlaneSetSpec spec{};
    spec.create_fn = planeset_create;
    spec.free_fn = planeset_free;
    spec.width = enc->g_width;
    spec.height = enc->g_height;
    spec.format = enc->has_alpha ? TOVRIC_LAYOUT_444A : TOVRIC_LAYOUT_444;
    spec.pad = kEncPictureMargin;
    spec.pad_y = kEncPictureMargin;
    spec.alloc_width = enc->alloc_width;
    spec.alloc_height = enc->alloc_height;
    return spec;
}

void release_pictures(TovricEncoder* enc) {
    const TovricPlaneSetSpec spec = recon_spec(enc);
    planeset_free(&spec, enc->recon);
    planeset_free(&spec, enc->prev);
    enc->recon = enc->prev = nullptr;
    if (enc->packed_out) enc->packed_out->release(enc->packed_out);
    enc->packed_out = nullptr;
    enc->have_prev = false;
    enc->configured = false;
    for (auto& pass : enc->hist_order)
        for (auto& order : pass) std::vector<uint8_t>().swap(order);
    std::vector<uint8_t>().swap(enc->hist_count);
    std::vector<uint8_t>().swap(enc->hist_rec);
    std::vector<uint8_t>().swap(enc->hist_src);
    std::vector<uint32_t>().swap(enc->hist_hash);
    std::vector<uint8_t>().swap(enc->hist_valid);
}

// ---- driver slots --------------------------------------------------------------------------

// Makes sure `contexts` holds at least `count` slice contexts; false when memory runs out.
bool ensure_contexts(TovricEncoder* enc, std::vector<std::unique_ptr<TovricEncSlice>>* contexts,
                     int count) {
    try {
        while (static_cast<int>(contexts->size()) < count) {
            std::unique_ptr<TovricEncSlice> sl(new TovricEncSlice);
            sl->enc = enc;
            sl->index = static_cast<int>(contexts->size());
            contexts->push_back(std::move(sl));
        }
    } catch (...) {
        return false;
    }
    return true;
}

int enc_init(TovricEncoder* enc) {
    if (!enc) return TOVRIC_E_WORKER;
    if (!ensure_contexts(enc, &enc->slices, enc->worker_count)) return TOVRIC_E_NO_MEMORY;
    enc->alloc_width = enc->width;
    enc->alloc_height = enc->height;
    return TOVRIC_OK;
}

void enc_fini(TovricEncoder* enc) {
    release_pictures(enc);
    enc->slices.clear();
    enc->alpha_slices.clear();
    for (auto& plane : enc->source) std::vector<uint8_t>().swap(plane);
}

// Splits a packed picture's rows into the source planes, a band of rows a worker.
struct SplitRows {
    const uint8_t* packed;
    uint8_t* const* planes;
    int width, packed_stride, colour_space;
};

int split_rows(void* arg, int y0, int y1) {
    const auto* s = static_cast<const SplitRows*>(arg);
    const ptrdiff_t plane_stride = (static_cast<ptrdiff_t>(s->width) + 15) & ~ptrdiff_t{15};
    uint8_t* planes[4];
    for (int p = 0; p < 4; ++p)
        planes[p] = s->planes[p] ? s->planes[p] + y0 * plane_stride : nullptr;
    return packed_to_planes(s->packed + static_cast<ptrdiff_t>(y0) * s->packed_stride, planes,
                            s->width, y1 - y0, s->packed_stride, s->colour_space);
}

int split_packed(TovricEncoder* enc, const uint8_t* packed, uint8_t* const planes[4], int width,
                 int rows, int packed_stride, int cs) {
    SplitRows split{packed, planes, width, packed_stride, cs};
    return run_row_bands(enc->threads, enc->workers, enc->worker_count, rows, split_rows, &split);
}

// Lossy pictures with alpha: what a reader shows is the colour multiplied by its alpha (every
// reader premultiplies). The colour under a fully transparent pixel is never seen: inside a
// macroblock that also holds visible pixels it takes the macroblock's main colour (the most
// common colour of its opaque pixels, else of its visible ones), and in a macroblock with none
// it is 0. A translucent pixel whose colour shows within `tolerance` of the main colour once
// multiplied by its alpha takes the main colour too (the antialiased edges of one ink, whose
// colour a premultiplied layer keeps only roughly). Ink on a transparent layer then makes
// macroblocks of one or a few colours (short palettes with long index runs, flat transform
// blocks) and blank macroblocks all equal (copies).
void settle_mb_row(uint8_t* const planes[4], int stride, int by, int tolerance) {
    for (int bx = 0; bx < stride; bx += 16) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(by) * stride + bx;
        // Wholly opaque macroblocks keep their colour, wholly transparent ones take 0.
        uint64_t any = 0, all = ~uint64_t{0};
        for (int y = 0; y < 16; ++y) {
            uint64_t half[2];
            std::memcpy(half, planes[3] + at + static_cast<ptrdiff_t>(y) * stride, 16);
            any |= half[0] | half[1];
            all &= half[0] & half[1];
        }
        if (all == ~uint64_t{0}) continue;
        if (any == 0) {
            for (int p = 0; p < 3; ++p)
                for (int y = 0; y < 16; ++y)
                    std::memset(planes[p] + at + static_cast<ptrdiff_t>(y) * stride, 0, 16);
            continue;
        }
        ColourIndex found;   // the visible colours, in the order met
        int counts[256][2];  // opaque, visible
        int unseen = 0, opaque = 0, last = -1;
        uint32_t last_key = 0;
        for (int y = 0; y < 16; ++y) {
            const ptrdiff_t row = at + static_cast<ptrdiff_t>(y) * stride;
            for (int x = 0; x < 16; ++x) {
                const int a = planes[3][row + x];
                if (a == 0) {
                    ++unseen;
                    continue;
                }
                const uint32_t key = uint32_t{planes[0][row + x]} |
                                     uint32_t{planes[1][row + x]} << 8 |
                                     uint32_t{planes[2][row + x]} << 16;
                // Ink runs: the pixel before is most often the same colour.
                if (last < 0 || key != last_key) {
                    const int before = found.count();
                    last = found.find_or_add(key);
                    last_key = key;
                    if (last == before) counts[last][0] = counts[last][1] = 0;
                }
                if (a == 255) ++counts[last][0], ++opaque;
                ++counts[last][1];
            }
        }
        if (unseen == 0 && (opaque == 256 || tolerance <= 0)) continue;
        const int by_count = opaque > 0 ? 0 : 1;
        uint32_t main = 0;
        for (int i = 0, most = 0; i < found.count(); ++i)
            if (counts[i][by_count] > most) {
                most = counts[i][by_count];
                main = found.keys()[i];
            }
        // Sixteen pixels at a time: a pixel that is not opaque takes the main colour when its
        // largest difference from it times its alpha is within tolerance x 255 (always at
        // alpha 0). The products reach 65,025: compared as unsigned 16-bit values.
        const __m128i m[3] = {_mm_set1_epi8(static_cast<char>(main & 255)),
                              _mm_set1_epi8(static_cast<char>(main >> 8 & 255)),
                              _mm_set1_epi8(static_cast<char>(main >> 16))};
        const __m128i zero = _mm_setzero_si128();
        const __m128i limit = _mm_set1_epi16(static_cast<short>(std::max(tolerance, 0) * 255));
        const __m128i all_ones = _mm_set1_epi8(-1);
        for (int y = 0; y < 16; ++y) {
            const ptrdiff_t row = at + static_cast<ptrdiff_t>(y) * stride;
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[3] + row));
            __m128i px[3], worst = zero;
            for (int p = 0; p < 3; ++p) {
                px[p] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[p] + row));
                const __m128i diff =
                    _mm_or_si128(_mm_subs_epu8(px[p], m[p]), _mm_subs_epu8(m[p], px[p]));
                worst = _mm_max_epu8(worst, diff);
            }
            const __m128i lo =
                _mm_mullo_epi16(_mm_unpacklo_epi8(worst, zero), _mm_unpacklo_epi8(a, zero));
            const __m128i hi =
                _mm_mullo_epi16(_mm_unpackhi_epi8(worst, zero), _mm_unpackhi_epi8(a, zero));
            const __m128i within =
                _mm_packs_epi16(_mm_cmpeq_epi16(_mm_subs_epu16(lo, limit), zero),
                                _mm_cmpeq_epi16(_mm_subs_epu16(hi, limit), zero));
            const __m128i settle = _mm_andnot_si128(_mm_cmpeq_epi8(a, all_ones), within);
            for (int p = 0; p < 3; ++p)
                _mm_storeu_si128(
                    reinterpret_cast<__m128i*>(planes[p] + row),
                    _mm_or_si128(_mm_and_si128(settle, m[p]), _mm_andnot_si128(settle, px[p])));
        }
    }
}

struct SettleRows {
    uint8_t* const* planes;
    int stride, tolerance;
};

// The macroblock rows that begin in [y0, y1): each belongs to exactly one band.
int settle_rows(void* arg, int y0, int y1) {
    const auto* s = static_cast<const SettleRows*>(arg);
    for (int by = (y0 + 15) & ~15; by < y1; by += 16)
        settle_mb_row(s->planes, s->stride, by, s->tolerance);
    return TOVRIC_OK;
}

// Settles every macroblock of the picture, in bands of rows on the instance's workers (the
// macroblocks are independent; coding waits for the last of them).
int settle_hidden_colour(TovricEncoder* enc, uint8_t* const planes[4], int stride, int rows,
                         int tolerance) {
    SettleRows settle{planes, stride, tolerance};
    return run_row_bands(enc->threads, enc->workers, enc->worker_count, rows, settle_rows, &settle);
}

int enc_push(TovricEncoder* enc, const TovricImageDesc* src) {
    if (!src) return TOVRIC_E_BAD_ARGUMENT;
    const int w = src->width, h = src->height, cs = src->format;
    if (w <= 0 || h <= 0) return TOVRIC_E_BAD_ARGUMENT;
    if (!packed_cs(cs) && !planar_cs(cs)) return TOVRIC_E_BAD_LAYOUT;
    if (w > enc->alloc_width || h > enc->alloc_height) return TOVRIC_E_BAD_ARGUMENT;
    if (!src->origin[0] || (planar_cs(cs) && (!src->origin[1] || !src->origin[2])))
        return TOVRIC_E_BAD_ARGUMENT;
    const int stride = ((w + 15) & ~15);
    const int rows = ((h + 15) & ~15);
    const bool alpha = cs == 43 || (cs >= 500 && cs <= 503);
    // The source last coded is what the next picture's copies from the previous one match
    // (streams with prediction only).
    if (enc->coded_since_push && !enc->intra_only) {
        for (int p = 0; p < 4; ++p) std::swap(enc->source[p], enc->prev_source[p]);
        enc->have_prev_source = true;
        enc->coded_since_push = false;
    }
    try {
        for (int p = 0; p < 4; ++p) {
            if (p == 3 && !alpha) {
                std::vector<uint8_t>().swap(enc->source[3]);
                continue;
            }
            // Same size: the margins beyond the picture keep their fill, the picture is
            // overwritten below.
            const size_t size = static_cast<size_t>(stride) * rows;
            if (enc->source[p].size() != size) enc->source[p].assign(size, p == 3 ? 255 : 0);
        }
    } catch (...) {
        return TOVRIC_E_NO_MEMORY;
    }
    uint8_t* planes[4] = {enc->source[0].data(), enc->source[1].data(), enc->source[2].data(),
                          alpha ? enc->source[3].data() : nullptr};
    if (packed_cs(cs)) {
        const int bytes = cs < 500 ? 3 : 4;
        if (src->row_bytes[0] < int64_t{w} * bytes) return TOVRIC_E_BAD_ARGUMENT;
        const uint8_t* origin = src->origin[0] +
                                static_cast<ptrdiff_t>(src->y_offset) * src->row_bytes[0] +
                                src->x_offset;
        const int r = split_packed(enc, origin, planes, w, h, src->row_bytes[0], cs);
        if (r != TOVRIC_OK) return r;
    } else {
        const int np = alpha && src->origin[3] ? 4 : 3;
        for (int p = 0; p < np; ++p) {
            if (src->row_bytes[p] < w) return TOVRIC_E_BAD_ARGUMENT;
            for (int y = 0; y < h; ++y)
                std::memcpy(planes[p] + static_cast<ptrdiff_t>(y) * stride,
                            src->origin[p] + static_cast<ptrdiff_t>(y) * src->row_bytes[p],
                            static_cast<size_t>(w));
        }
    }
    // The samples beyond the picture repeat its last column and row (cheap to code).
    for (int p = 0; p < 4; ++p) {
        if (!planes[p]) continue;
        for (int y = 0; y < h; ++y) {
            uint8_t* row = planes[p] + static_cast<ptrdiff_t>(y) * stride;
            std::memset(row + w, row[w - 1], static_cast<size_t>(stride - w));
        }
        for (int y = h; y < rows; ++y)
            std::memcpy(planes[p] + static_cast<ptrdiff_t>(y) * stride,
                        planes[p] + static_cast<ptrdiff_t>(h - 1) * stride,
                        static_cast<size_t>(stride));
    }
    if (alpha && enc->qp > 0 && !enc->rate_control) {
        const int r = settle_hidden_colour(enc, planes, stride, rows, enc->qp / 8);
        if (r != TOVRIC_OK) return r;
    }
    enc->src_stride = stride;
    enc->src_width = w;
    enc->src_height = h;
    enc->pushed_cs = cs;
    enc->pushed = true;
    enc->push_waiting = true;
    return TOVRIC_OK;
}

// Pixels of the pushed picture that differ from their left and from their upper neighbour in
// some plane, counted on one row in four (rows 1, 5, 9 and 13 of each macroblock row) and
// multiplied by 4. Flat areas and straight horizontal or vertical lines (rules, the edges of
// bands) count nothing; antialiased ink and grain count. A lossless picture takes about 4 bytes
// for each of these pixels.
int64_t detail_pixels(const TovricEncoder* enc) {
    const int stride = enc->src_stride, h = enc->src_height;
    const int planes = enc->source[3].empty() ? 3 : 4;
    const __m128i first = _mm_cvtsi32_si128(0xFF);
    const __m128i one = _mm_set1_epi8(1);
    __m128i unlike = _mm_setzero_si128();  // pixels unlike both neighbours, in two 64-bit sums
    for (int y = 1; y < h; y += 4) {
        for (int x = 0; x + 16 <= stride; x += 16) {
            __m128i alike = _mm_set1_epi8(-1);  // equal to the left or the upper neighbour
            __m128i same_left = alike, same_above = alike;
            for (int p = 0; p < planes; ++p) {
                const uint8_t* row = enc->source[p].data() + static_cast<ptrdiff_t>(y) * stride;
                const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
                const __m128i above =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(row - stride + x));
                // The first column has no left neighbour: it is compared with itself.
                const __m128i left =
                    x > 0 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x - 1))
                          : _mm_or_si128(_mm_slli_si128(cur, 1), _mm_and_si128(cur, first));
                same_left = _mm_and_si128(same_left, _mm_cmpeq_epi8(cur, left));
                same_above = _mm_and_si128(same_above, _mm_cmpeq_epi8(cur, above));
            }
            alike = _mm_or_si128(same_left, same_above);
            unlike = _mm_add_epi64(unlike,
                                   _mm_sad_epu8(_mm_andnot_si128(alike, one), _mm_setzero_si128()));
        }
    }
    return 4 * (_mm_cvtsi128_si64(unlike) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(unlike, unlike)));
}

// Detail (as detail_pixels counts it) that pays for a slice of its own: about 64 KiB of lossless
// slice data, what the decoder hands to one more worker.
constexpr int64_t kDetailPixelsPerSlice = 16384;

// Macroblocks that pay for a slice of their own whatever their detail: the reader hands a slice
// to one more worker for as many. A 1080 x 1920 page (8,160 macroblocks) is four slices at
// least: a light page's stream is about 1-2 % larger than in two, and its 4-worker reading takes
// about three quarters of the time, on a busy machine as well.
constexpr int64_t kMacroblocksPerSlice = 2000;

// A picture with little detail is cheap to code and to read in few pieces: each further slice
// starts without the rows above it (no copies or prediction across), which makes the stream
// larger and its reading slower, and a reader of a small stream keeps it on one thread anyway.
// With several workers and a pushed intra picture waiting (the caller pushed before writing the
// header), the slicing keeps a slice for each kDetailPixelsPerSlice of the picture's detail or
// each kMacroblocksPerSlice of its area, whichever is more, at most the default count. Streams with
// prediction keep the default: a reader refits its pictures when the slicing changes.
void fit_slicing_to_detail(TovricEncoder* enc) {
    if (enc->worker_count < 2 || !enc->intra_only || !enc->push_waiting ||
        enc->src_width != enc->width || enc->src_height != enc->height || enc->slice_count < 2)
        return;
    const int64_t wanted = (detail_pixels(enc) + kDetailPixelsPerSlice / 2) / kDetailPixelsPerSlice;
    // A large page keeps a slice for each kMacroblocksPerSlice however little its detail: its
    // reading is mostly the copies and flat fills of its macroblocks, which its reader shares
    // out by slice.
    const int64_t by_area = int64_t{enc->mb_rows} * enc->mb_cols / kMacroblocksPerSlice;
    const int d =
        static_cast<int>(std::clamp<int64_t>(std::max(wanted, by_area), 1, enc->slice_count));
    if (d == enc->slice_count) return;
    enc->slice_rows = (enc->mb_rows + d - 1) / d;
    enc->slice_count = (enc->mb_rows + enc->slice_rows - 1) / enc->slice_rows;
}

// Picture set-up: geometry, slicing, working pictures and slice contexts. 0, 203 or negative.
int picture_setup(TovricEncoder* enc) {
    const int cs = enc->colour_space;
    if (colour_space_index(cs) < 0) return TOVRIC_E_BAD_LAYOUT;
    if (enc->preset < 1 || enc->preset > 5) return TOVRIC_E_BAD_PRESET;
    const bool changed = !enc->configured || enc->width != enc->g_width ||
                         enc->height != enc->g_height || cs != enc->g_colour_space;
    const bool was_intra_only = enc->intra_only;
    enc->g_width = enc->width;
    enc->g_height = enc->height;
    enc->g_colour_space = cs;
    enc->mb_cols = (enc->width + 15) >> 4;
    enc->mb_rows = (enc->height + 15) >> 4;
    enc->rgb_mode = packed_cs(cs);
    enc->has_alpha = cs == 43 || (cs >= 500 && cs <= 503);
    enc->intra_only = enc->intra_period == 1;
    enc->ref_count = enc->intra_only ? 0 : 5;
    enc->frame_rate_f = static_cast<double>(enc->frame_rate);
    enc->level_mode = enc->qp == 0 ? 0 : 2;
    tovric_enc_slicing(enc->mb_rows, enc->worker_count, &enc->slice_rows, &enc->slice_count);
    fit_slicing_to_detail(enc);
    if (enc->rate_control) {
        rc_init(&enc->rc, enc->bit_rate, enc->frame_rate_f, enc->intra_period, enc->qp);
        enc->rc_ready = true;
        enc->last_bits = 0;
    }

    if (changed || was_intra_only != enc->intra_only) {
        release_pictures(enc);
        const TovricPlaneSetSpec spec = recon_spec(enc);
        int status = 0;
        enc->recon = planeset_create(&spec, &status);
        if (enc->recon && !enc->intra_only) enc->prev = planeset_create(&spec, &status);
        if (!enc->recon || (!enc->intra_only && !enc->prev)) {
            release_pictures(enc);
            return status < 0 ? status : TOVRIC_E_NO_MEMORY;
        }
        if (packed_cs(cs)) {
            // The packed reconstruction that property 203 hands out.
            const uint32_t align[4] = {tovric_pack_hv(1, 1), tovric_pack_hv(1, 1),
                                       tovric_pack_hv(1, 1), tovric_pack_hv(1, 1)};
            enc->packed_out = image_create(enc->g_width, enc->g_height, cs, 0, align, nullptr,
                                           nullptr, nullptr, &status);
            if (!enc->packed_out) {
                release_pictures(enc);
                return status < 0 ? status : TOVRIC_E_NO_MEMORY;
            }
        }
        enc->picture_counter = 0;
        enc->picture_number = 0;
        enc->have_prev_source = false;
        enc->coded_since_push = false;
        size_t entries = 0;
        if (!hash_image_entries(enc->g_width, enc->g_height, false, &entries)) {
            release_pictures(enc);
            return TOVRIC_E_NO_MEMORY;
        }
        try {
            const size_t mbs =
                static_cast<size_t>(enc->mb_cols) * static_cast<size_t>(enc->mb_rows);
            enc->type_map.assign(mbs, 0);
            if (!enc->intra_only) {
                for (auto& pass : enc->hist_order)
                    for (int k = 0; k < kEncMaxRefCount; ++k)
                        pass[k].assign(mbs, static_cast<uint8_t>(k));
                enc->hist_count.assign(mbs, 0);
                enc->hist_rec.assign(mbs * kEncMaxRefCount * 1024, 0);
                enc->hist_src.assign(mbs * kEncMaxRefCount * 1024, 0);
                enc->hist_hash.assign(mbs * kEncMaxRefCount * 2 * 16, 0);
                enc->hist_valid.assign(mbs * kEncMaxRefCount * 2, 0);
            }
            for (int k = 0; k < 2; ++k) {
                for (auto& store : enc->hash_store[k]) store.assign(entries, 0xFFFFFFFFu);
                enc->hash_cur[k] = TovricHashImage{enc->hash_store[k][0].data(), enc->mb_cols,
                                                   enc->mb_rows * 16, 0};
                enc->hash_prev[k] = TovricHashImage{enc->hash_store[k][1].data(), enc->mb_cols,
                                                    enc->mb_rows * 16, 0};
            }
        } catch (...) {
            release_pictures(enc);
            return TOVRIC_E_NO_MEMORY;
        }
    }
    // One context with one worker; with several, one a slice, and with the alpha passes coded
    // apart from the colour passes (so that a worker idle after one pass takes up another) one
    // a slice for those too.
    const int contexts = enc->worker_count > 1 ? enc->slice_count : 1;
    const int alpha_contexts = enc->worker_count > 1 && enc_passes_apart(enc) ? contexts : 0;
    bool ok = ensure_contexts(enc, &enc->slices, contexts) &&
              ensure_contexts(enc, &enc->alpha_slices, alpha_contexts);
    for (int s = 0; ok && s < contexts; ++s) ok = enc_slice_alloc(enc, enc->slices[s].get());
    for (int s = 0; ok && s < alpha_contexts; ++s)
        ok = enc_slice_alloc(enc, enc->alpha_slices[s].get());
    try {
        enc->job_results.assign(static_cast<size_t>(2 * contexts), 0);
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        release_pictures(enc);
        return TOVRIC_E_NO_MEMORY;
    }
    enc_analysis_setup(enc);
    enc->configured = true;
    return changed ? TOVRIC_HEADER_CHANGED : TOVRIC_OK;
}

int write_stream_header(TovricEncoder* enc, uint8_t* out) {
    uint8_t* p = out;
    auto u8 = [&p](int v) { *p++ = static_cast<uint8_t>(v); };
    auto u16 = [&p](int v) {
        *p++ = static_cast<uint8_t>(v >> 8);
        *p++ = static_cast<uint8_t>(v);
    };
    u8(kUnitStartCode);
    u8(kUnitStreamHeader);
    u8(0);
    u8(0);
    u8(0);
    u8(kHeaderUnitBytes);
    u8(0);   // header_byte
    u16(0);  // max_width
    u16(0);  // max_height
    u16(enc->g_width);
    u16(enc->g_height);
    u8(colour_space_index(enc->g_colour_space));
    u16(enc->slice_rows);
    u8(enc->ref_count);
    const int planar = enc->g_colour_space < 200 || enc->g_colour_space >= 600;
    // nbr_flag 1, intra_only, copy_in_picture 1, planar, reserved 0.
    u8(0x80 | (enc->intra_only ? 0x40 : 0) | 0x20 | (planar ? 0x10 : 0));
    return static_cast<int>(p - out);
}

int enc_encode_header(TovricEncoder* enc, const TovricBufferDesc* out, TovricEncStat* stat) {
    if (!out || !out->data || out->size <= 0) return TOVRIC_E_BAD_ARGUMENT;
    if (!stat) {
        std::printf("fail to write stat info\n");
        return TOVRIC_E_BAD_ARGUMENT;
    }
    const int r = picture_setup(enc);
    if (r < 0) return r;
    if (out->size < kHeaderUnitBytes) return TOVRIC_E_BAD_ARGUMENT;
    *stat = TovricEncStat{};
    stat->bytes = write_stream_header(enc, out->data);
    stat->two = 2;
    stat->slice_count = enc->slice_count;
    return r;
}

// The coding jobs of a picture, taken in turn by every worker and the calling thread: a
// slice, or with the passes apart first the alpha pass of every slice (at least as costly as
// the colour pass on ink) then the colour passes.
struct PictureJobs {
    TovricEncoder* enc = nullptr;
    bool apart = false;
    int count = 0;
    std::atomic<int> next{0};
    int* result = nullptr;  // one a job
};

int picture_jobs_run(void* arg) {
    auto* jobs = static_cast<PictureJobs*>(arg);
    TovricEncoder* enc = jobs->enc;
    for (int j = jobs->next.fetch_add(1); j < jobs->count; j = jobs->next.fetch_add(1)) {
        if (!jobs->apart) {
            jobs->result[j] = enc_code_slice(enc, enc->slices[j].get(), j);
        } else if (j < enc->slice_count) {
            jobs->result[j] = enc_code_slice_pass(enc, enc->alpha_slices[j].get(), j, 1);
        } else {
            const int s = j - enc->slice_count;
            jobs->result[j] = enc_code_slice_pass(enc, enc->slices[s].get(), s, 0);
        }
    }
    return 0;
}

int append_slice(TovricEncoder* enc, int s, const TovricBufferDesc* out, int32_t* used,
                 TovricEncStat* stat) {
    const TovricEncSlice* sl = enc->slices[s].get();
    if (sl->bytes > out->size - *used) return TOVRIC_E_NO_MEMORY;  // the slices do not fit
    std::memcpy(out->data + *used, sl->buffer.data(), static_cast<size_t>(sl->bytes));
    *used += sl->bytes;
    if (stat->slice_lengths) stat->slice_lengths[s] = sl->bytes;
    return TOVRIC_OK;
}

// Codes the picture's slices on the workers; 0 or a negative code.
int code_slices(TovricEncoder* enc) {
    const int n = enc->worker_count;
    if (n < 2) {
        for (int s = 0; s < enc->slice_count; ++s) {
            const int r = enc_code_slice(enc, enc->slices[0].get(), s);
            if (r < 0) return r;
        }
        return TOVRIC_OK;
    }
    PictureJobs jobs;
    jobs.enc = enc;
    jobs.apart = enc_passes_apart(enc);
    jobs.count = enc->slice_count * (jobs.apart ? 2 : 1);
    // The set-up made a context a slice (and a result a job) for this slicing.
    if (static_cast<int>(enc->slices.size()) < enc->slice_count ||
        static_cast<int>(enc->job_results.size()) < jobs.count ||
        (jobs.apart && static_cast<int>(enc->alpha_slices.size()) < enc->slice_count))
        return TOVRIC_E_WORKER;
    std::fill(enc->job_results.begin(), enc->job_results.end(), 0);
    jobs.result = enc->job_results.data();
    const int helpers = std::min(n, jobs.count) - 1;
    int failed = TOVRIC_OK;
    int started = 0;
    // A refused hand-out only leaves more of the jobs to the calling thread.
    for (; started < helpers; ++started)
        if (enc->threads.run(enc->workers[started + 1], picture_jobs_run, &jobs) < 0) break;
    picture_jobs_run(&jobs);
    // Every job is taken once the calling thread's run returns: a helper that has not begun is
    // not waited for.
    for (int w = 0; w < started; ++w) {
        if (enc->threads.revoke && enc->threads.revoke(enc->workers[w + 1]) == 1) continue;
        int result = 0;
        const int r = enc->threads.wait(enc->workers[w + 1], &result);
        if (r < 0 && failed >= 0) failed = r;
    }
    if (failed < 0) return failed;
    for (int j = 0; j < jobs.count; ++j)
        if (jobs.result[j] < 0) return jobs.result[j];
    if (jobs.apart)
        for (int s = 0; s < enc->slice_count; ++s) {
            const int r = enc_join_slice(enc, enc->slices[s].get(), enc->alpha_slices[s].get());
            if (r < 0) return r;
        }
    return TOVRIC_OK;
}

int enc_encode_slices(TovricEncoder* enc, const TovricBufferDesc* out, TovricEncStat* stat) {
    // Picture start: intra unless references are kept and the period does not fall here.
    const bool intra = enc->intra_only || !enc->have_prev ||
                       (enc->intra_period > 0 && enc->picture_counter % enc->intra_period == 0);
    if (intra) enc->picture_counter = 0;
    enc->slice_type = intra ? 0 : 1;
    if (enc->rate_control && enc->rc_ready && !enc->intra_only) {
        enc->qp = rc_picture_qp(&enc->rc, enc->last_bits, enc->picture_counter);
    }
    enc->level_mode = enc->qp == 0 ? 0 : 2;
    // The rate control may have moved the quantiser to or from 0: the DPCM coder follows it;
    // a preset set since the header brings its own routines.
    if (enc->preset != enc->table_preset)
        enc_analysis_setup(enc);
    else
        enc_dpcm_setup(enc);
    // The copy search hashes this picture afresh; the last one's hashes become the previous.
    for (int k = 0; k < 2; ++k) {
        std::swap(enc->hash_cur[k], enc->hash_prev[k]);
        hash_image_fill(&enc->hash_cur[k]);
    }

    int32_t used = 0;
    const int r = code_slices(enc);
    if (r < 0) return r;
    for (int s = 0; s < enc->slice_count; ++s) {
        const int a = append_slice(enc, s, out, &used, stat);
        if (a < 0) return a;
    }

    // Picture end.
    // The packed reconstruction is made when property 203 asks for it.
    enc->packed_stale = enc->packed_out != nullptr;
    enc->coded_since_push = true;
    enc->push_waiting = false;
    enc->last_bits = used > INT32_MAX / 8 ? INT32_MAX : used * 8;
    stat->bytes = used;
    stat->picture_number = enc->picture_number++;
    stat->two = 2;
    stat->kind = intra ? 1 : 2;
    stat->qp = enc->qp;
    stat->slice_count = enc->slice_count;
    if (!enc->intra_only) {
        ++enc->picture_counter;
        std::swap(enc->recon, enc->prev);
        enc->have_prev = true;
    }
    return TOVRIC_OK;
}

int enc_encode_picture(TovricEncoder* enc, const TovricBufferDesc* out, TovricEncStat* stat) {
    if (!out || !out->data || out->size <= 0 || !stat) return TOVRIC_E_BAD_ARGUMENT;
    if (!enc->configured || !enc->pushed) return TOVRIC_E_BAD_ARGUMENT;
    // The pushed picture must be the size of the stream header.
    if (enc->src_width != enc->g_width || enc->src_height != enc->g_height)
        return TOVRIC_E_BAD_ARGUMENT;
    *stat = TovricEncStat{};
    // Kept in the instance, so that pictures of one size allocate nothing.
    std::vector<int32_t>& lengths = enc->slice_lengths;
    try {
        lengths.assign(static_cast<size_t>(enc->slice_count), 0);
    } catch (...) {
        return TOVRIC_E_NO_MEMORY;
    }
    stat->slice_lengths = lengths.data();
    const int r = enc_encode_slices(enc, out, stat);
    stat->slice_lengths = nullptr;
    return r;
}

void release(TovricEncoder* enc) {
    for (int w = 1; w < 8; ++w)
        if (enc->workers[w] && enc->threads.destroy) enc->threads.destroy(enc->workers[w]);
    enc_fini(enc);
    std::memset(&enc->table, 0, sizeof(enc->table));
    enc->tag = 0;
    enc->self = nullptr;
    delete enc;
}

// Slot wrappers with the table's generic signature.
using InitFn = int (*)(TovricEncoder*);
using PushFn = int (*)(TovricEncoder*, const TovricImageDesc*);
using CodeFn = int (*)(TovricEncoder*, const TovricBufferDesc*, TovricEncStat*);
using FiniFn = void (*)(TovricEncoder*);

template <typename F>
EncSlotFn slot(F f) {
    return reinterpret_cast<EncSlotFn>(f);
}

}  // namespace

void tovric_enc_slicing(int mb_rows, int workers, int* slice_rows, int* slice_count) {
    int rows = mb_rows < 1 ? 1 : mb_rows;
    if (workers < 2) {
        *slice_rows = rows;
        *slice_count = 1;
        return;
    }
    // Two slices a worker once the slices keep kMinSliceRows rows each, else one: whoever is
    // free takes the next slice, so a worker the system holds back (a loaded machine) keeps at
    // most a small share of the picture that the others must wait for. Each slice begins
    // without the rows above it (no copies or prediction across), which costs little at this
    // height.
    const int d = std::min(rows, std::clamp(rows / kMinSliceRows, workers, 2 * workers));
    *slice_rows = (rows + d - 1) / d;
    *slice_count = (rows + *slice_rows - 1) / *slice_rows;
}

int64_t tovric_enc_max_picture_bytes(int width, int height, int workers) {
    if (width <= 0 || height <= 0 || width > kEncMaxSide || height > kEncMaxSide) return 0;
    const int64_t cols = (width + 15) / 16, rows = (height + 15) / 16;
    int slice_rows = 0, slices = 0;
    tovric_enc_slicing(static_cast<int>(rows), std::clamp(workers, 1, 8), &slice_rows, &slices);
    return cols * rows * kMaxMacroblockBytes + int64_t{slices} * kMaxSliceOverheadBytes +
           kEncMaxHeaderBytes;
}

TovricEncoder* tovric_enc_create(const TovricEncParams* params, int* err) {
    int dummy;
    if (!err) err = &dummy;
    if (!params) {
        *err = TOVRIC_E_BAD_ARGUMENT;
        return nullptr;
    }
    auto* enc = new (std::nothrow) TovricEncoder;
    if (!enc) {
        *err = TOVRIC_E_NO_MEMORY;
        return nullptr;
    }
    enc->params = *params;
    enc->params.threads = nullptr;
    if (params->threads) {
        enc->threads = *params->threads;
        enc->worker_count = std::clamp(enc->threads.worker_count, 1, 8);
        if (enc->worker_count > 1 && (!enc->threads.create || !enc->threads.run ||
                                      !enc->threads.wait || !enc->threads.destroy)) {
            *err = TOVRIC_E_BAD_ARGUMENT;
            release(enc);
            return nullptr;
        }
        for (int w = 1; w < enc->worker_count; ++w) {
            enc->workers[w] = enc->threads.create(&enc->threads, w);
            if (!enc->workers[w]) {
                *err = TOVRIC_E_WORKER;
                release(enc);
                return nullptr;
            }
        }
    }
    int r = TOVRIC_OK;
    const TovricEncParams& p = *params;
    if (p.width <= 0 || p.height <= 0 || p.width > kEncMaxSide || p.height > kEncMaxSide ||
        int64_t{p.width} * p.height > kEncMaxPixels || p.frame_rate <= 0)
        r = TOVRIC_E_BAD_ARGUMENT;
    int qp = p.qp;
    if (r == TOVRIC_OK && p.rate_control) {
        if (p.bit_rate <= 0) r = TOVRIC_E_BAD_ARGUMENT;
        if (qp < 0 || qp > 51) qp = 0;
    } else if (r == TOVRIC_OK && (qp < 0 || qp > 51)) {
        r = TOVRIC_E_BAD_ARGUMENT;
    }
    if (r == TOVRIC_OK) {
        enc->width = p.width;
        enc->height = p.height;
        enc->frame_rate = p.frame_rate;
        enc->intra_period = p.intra_period;
        enc->rate_control = p.rate_control;
        enc->bit_rate = p.bit_rate;
        enc->qp = qp;
        enc->colour_space = p.colour_space;
        enc->preset = 3;
        const TovricEncOps ops{slot(static_cast<InitFn>(enc_init)),
                               slot(static_cast<PushFn>(enc_push)),
                               slot(static_cast<CodeFn>(enc_encode_picture)),
                               slot(static_cast<CodeFn>(enc_encode_header)),
                               slot(static_cast<FiniFn>(enc_fini)),
                               slot(static_cast<CodeFn>(enc_encode_slices)),
                               nullptr,
                               nullptr};
        r = enc_install_kernels(&enc->table, p.mode, p.intra_period, &ops);
    }
    if (r == TOVRIC_OK) r = enc_init(enc);
    if (r != TOVRIC_OK) {
        *err = r;
        release(enc);
        return nullptr;
    }
    enc->tag = kEncoderTag;
    enc->self = enc;
    *err = TOVRIC_OK;
    return enc;
}

void tovric_enc_delete(TovricEncoder* enc) {
    if (!valid(enc)) return;
    release(enc);
}

int tovric_enc_config(TovricEncoder* enc, int id, void* value, int* size) {
    if (!valid(enc)) return TOVRIC_E_BAD_ARGUMENT;
    if (!value || !size) return TOVRIC_E_BAD_ARGUMENT;
    auto* v = static_cast<int32_t*>(value);
    auto get_checked = [&](int x) {
        if (*size != 4) return TOVRIC_E_BAD_ARGUMENT;
        *v = x;
        return TOVRIC_OK;
    };
    auto get_sized = [&](int x) {
        *v = x;
        *size = 4;
        return TOVRIC_OK;
    };
    switch (id) {
        case TOVRIC_ENC_PROP_PRESET:
            return get_checked(enc->preset);
        case TOVRIC_ENC_PROP_WIDTH:
            return get_checked(enc->width);
        case TOVRIC_ENC_PROP_HEIGHT:
            return get_checked(enc->height);
        case TOVRIC_ENC_PROP_QP:
            return get_checked(enc->qp);
        case TOVRIC_ENC_PROP_INTRA_PERIOD:
            return get_checked(enc->intra_period);
        case TOVRIC_ENC_PROP_MODE:
            return get_sized(enc->params.mode);
        case TOVRIC_ENC_PROP_RATE_CONTROL:
            return get_sized(enc->rate_control);
        case TOVRIC_ENC_PROP_BIT_RATE:
            return get_sized(enc->bit_rate);
        case TOVRIC_ENC_PROP_FRAME_RATE:
            return get_sized(enc->frame_rate);
        case TOVRIC_ENC_PROP_COLOUR_SPACE:
            return get_sized(enc->colour_space);
        case TOVRIC_ENC_PROP_RECON: {
            // The last reconstructed picture, with a reference taken for the caller.
            TovricPlaneSet* last =
                enc->intra_only ? enc->recon : (enc->have_prev ? enc->prev : nullptr);
            if (enc->packed_out && enc->packed_stale && last) {
                const uint8_t* planes[4] = {last->origin[0], last->origin[1], last->origin[2],
                                            enc->has_alpha ? last->origin[3] : nullptr};
                planes_to_packed(planes, enc->g_width, enc->g_height, last->row_bytes0,
                                 enc->packed_out->origin[0], enc->packed_out->row_bytes[0],
                                 enc->g_colour_space);
                enc->packed_stale = false;
            }
            TovricImageDesc* img =
                enc->packed_out ? enc->packed_out : (last ? last->image : nullptr);
            if (img) img->add_ref(img);
            *static_cast<TovricImageDesc**>(value) = img;
            *size = 4;
            return TOVRIC_OK;
        }
        default:
            break;
    }
    if (*size != 4) {
        switch (id) {
            case TOVRIC_ENC_SET_PRESET:
            case TOVRIC_ENC_SET_QP:
            case TOVRIC_ENC_SET_BIT_RATE:
            case TOVRIC_ENC_SET_FRAME_RATE:
            case TOVRIC_ENC_SET_INTRA_PERIOD:
            case TOVRIC_ENC_SET_WIDTH:
            case TOVRIC_ENC_SET_HEIGHT:
            case TOVRIC_ENC_SET_COLOUR_SPACE:
                return TOVRIC_E_BAD_ARGUMENT;
            default:
                return TOVRIC_E_UNSUPPORTED;
        }
    }
    const int x = *v;
    switch (id) {
        case TOVRIC_ENC_SET_PRESET:
            if (x < 1 || x > 5) return TOVRIC_E_BAD_ARGUMENT;
            enc->preset = x;
            return TOVRIC_OK;
        case TOVRIC_ENC_SET_QP:
            if (x < 0 || x > 51) return TOVRIC_E_BAD_ARGUMENT;
            enc->qp = x;
            return TOVRIC_OK;
        case TOVRIC_ENC_SET_BIT_RATE:
            if (x <= 0 || !enc->rate_control) return TOVRIC_E_BAD_ARGUMENT;
            enc->bit_rate = x;
            return TOVRIC_OK;
        case TOVRIC_ENC_SET_FRAME_RATE:
            if (x <= 0) return TOVRIC_E_BAD_ARGUMENT;
            enc->frame_rate = x;
            return TOVRIC_OK;
        case TOVRIC_ENC_SET_INTRA_PERIOD:
            if (x < 0) return TOVRIC_E_BAD_ARGUMENT;
            enc->intra_period = x;
            return TOVRIC_OK;
        case TOVRIC_ENC_SET_WIDTH:
            if (x <= 0 || x > enc->alloc_width) return TOVRIC_E_BAD_ARGUMENT;
            enc->width = x;
            return TOVRIC_OK;
        case TOVRIC_ENC_SET_HEIGHT:
            if (x <= 0 || x > enc->alloc_height) return TOVRIC_E_BAD_ARGUMENT;
            enc->height = x;
            return TOVRIC_OK;
        case TOVRIC_ENC_SET_COLOUR_SPACE:
            enc->colour_space = x;
            return TOVRIC_OK;
        default:
            return TOVRIC_E_UNSUPPORTED;
    }
}

int tovric_enc_encode_header(TovricEncoder* enc, const TovricBufferDesc* out, TovricEncStat* stat) {
    if (!valid(enc)) return TOVRIC_E_BAD_ARGUMENT;
    if (!enc->table.encode_header) return TOVRIC_E_EMPTY_SLOT;
    return reinterpret_cast<CodeFn>(enc->table.encode_header)(enc, out, stat);
}

int tovric_enc_push(TovricEncoder* enc, const TovricImageDesc* src) {
    if (!valid(enc)) return TOVRIC_E_BAD_ARGUMENT;
    if (!enc->table.push) return TOVRIC_E_EMPTY_SLOT;
    return reinterpret_cast<PushFn>(enc->table.push)(enc, src);
}

int tovric_enc_encode_picture(TovricEncoder* enc, const TovricBufferDesc* out,
                              TovricEncStat* stat) {
    if (!valid(enc)) return TOVRIC_E_BAD_ARGUMENT;
    if (!enc->table.encode_picture) return TOVRIC_E_EMPTY_SLOT;
    return reinterpret_cast<CodeFn>(enc->table.encode_picture)(enc, out, stat);
}

}  // namespace tovric
