// The decoder instance and its unit layer: creation and deletion, properties, the walk over the
// units of a buffer, stream headers, single- and multi-worker slice decoding, the end of a
// picture and the conversion of the finished picture into the caller's layout.
#include "tovric/Decoder.h"

#include <emmintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>

#include "CheckedSize.h"
#include "DecoderInternal.h"
#include "DecoderThreads.h"
#include "Recon.h"
#include "RowBands.h"
#include "tovric/TovricFile.h"

namespace tovric {

namespace {

constexpr int kStreamHeaderUnitBytes = kUnitHeaderBytes + 14;
constexpr int kSliceHeaderUnitBytes = kUnitHeaderBytes + 8;

// Reads only the first word of a pointer that is not an instance (it may not even be aligned as
// one); the self pointer is compared only behind a matching tag at an instance's alignment.
bool valid(const TovricDecoder* dec) {
    if (!dec) return false;
    uint32_t tag = 0;
    std::memcpy(&tag, static_cast<const void*>(dec), sizeof(tag));
    if (tag != kDecoderTag) return false;
    if (reinterpret_cast<uintptr_t>(dec) % alignof(TovricDecoder) != 0) return false;
    return dec->self == dec;
}

// ---- pictures and maps ---------------------------------------------------------------------

TovricPlaneSetSpec picture_spec(const TovricDecoder* dec) {
    TovricPlaneSetSpec spec{};
    spec.create_fn = planeset_create;
    spec.free_fn = planeset_free;
    spec.width = dec->width;
    spec.height = dec->height;
    spec.format = dec->has_alpha ? TOVRIC_LAYOUT_444A : TOVRIC_LAYOUT_444;
    spec.pad = kPictureMargin;
    spec.pad_y = kPictureMargin;
    spec.alloc_width = dec->max_width;
    spec.alloc_height = dec->max_height;
    return spec;
}

void free_pictures(TovricDecoder* dec) {
    const TovricPlaneSetSpec spec = picture_spec(dec);
    planeset_free(&spec, dec->cur);
    planeset_free(&spec, dec->prev);
    for (auto*& r : dec->refs) {
        planeset_free(&spec, r);
        r = nullptr;
    }
    dec->cur = dec->prev = dec->output = nullptr;
    dec->have_prev = false;
    for (auto& pass : dec->order)
        for (auto& map : pass) std::vector<uint8_t>().swap(map);
    std::vector<uint8_t>().swap(dec->count);
}

// The per-slice records of a picture: whether each slice arrived, and where its data lies.
// Throws std::bad_alloc.
void make_slice_records(TovricDecoder* dec) {
    const size_t n = static_cast<size_t>(dec->slice_count);
    dec->slice_done.reset(new std::atomic<uint8_t>[n]);
    for (size_t s = 0; s < n; ++s) dec->slice_done[s].store(0);
    dec->slice_starts.assign(n, 0);
    dec->slice_ends.assign(n, 0);
}

// Makes or refits the pictures and every map for the current geometry; -102 (everything freed)
// when memory fails.
int make_pictures(TovricDecoder* dec) {
    const TovricPlaneSetSpec spec = picture_spec(dec);
    int status = 0;
    dec->cur = planeset_update(dec->cur, &spec, &status);
    // Intra-only streams never predict from the previous picture (their predicted slices are
    // refused), so they keep one picture.
    if (dec->hdr.intra_only) {
        planeset_free(&spec, dec->prev);
        dec->prev = nullptr;
    } else if (dec->cur) {
        dec->prev = planeset_update(dec->prev, &spec, &status);
    }
    bool ok = dec->cur && (dec->hdr.intra_only || dec->prev);
    const int ref_count = dec->hdr.intra_only ? 0 : dec->hdr.ref_count;
    for (int i = 0; ok && i < kMaxRefCount; ++i) {
        if (i < ref_count) {
            dec->refs[i] = planeset_update(dec->refs[i], &spec, &status);
            ok = dec->refs[i] != nullptr;
        } else {
            planeset_free(&spec, dec->refs[i]);
            dec->refs[i] = nullptr;
        }
    }
    try {
        const size_t mbs = static_cast<size_t>(dec->mb_cols) * dec->mb_rows;
        for (int pass = 0; ok && pass < 2; ++pass)
            for (int k = 0; k < kMaxRefCount; ++k) {
                const bool used = k < ref_count && (pass == 0 || dec->has_alpha);
                if (used)
                    dec->order[pass][k].assign(mbs, static_cast<uint8_t>(k));
                else
                    std::vector<uint8_t>().swap(dec->order[pass][k]);
            }
        if (ok) dec->count.assign(ref_count ? mbs : 0, 0);
        for (int w = 0; ok && w < dec->worker_count; ++w)
            ok = dec_slice_alloc_maps(dec, dec->slices[w].get());
        if (ok) make_slice_records(dec);
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        free_pictures(dec);
        dec->configured = false;
        return TOVRIC_E_NO_MEMORY;
    }
    dec->output = nullptr;
    return TOVRIC_OK;
}

int dec_apply_stream_header(TovricDecoder* dec, const StreamHeader& h) {
    const int cs = colour_space_of_index(h.colour_space_index);
    const bool changed =
        h.width != dec->width || h.height != dec->height || cs != dec->colour_space;
    // A change of the history's shape needs fresh maps too, but is not reported as a change.
    // An intra-only stream whose slicing alone changed (its writer fits the slicing to each
    // picture) keeps its pictures and maps: only the per-slice records follow.
    const bool same_history =
        dec->configured && h.ref_count == dec->hdr.ref_count && h.intra_only == dec->hdr.intra_only;
    const bool reslice =
        !changed && same_history && h.intra_only && h.slice_rows != dec->hdr.slice_rows;
    const bool reshape =
        changed || !same_history || (h.slice_rows != dec->hdr.slice_rows && !reslice);
    int max_w = dec->max_width, max_h = dec->max_height;
    if (h.max_width && h.max_height) {
        max_w = h.max_width;
        max_h = h.max_height;
    } else {
        max_w = std::max(max_w, h.width);
        max_h = std::max(max_h, h.height);
    }
    if (int64_t{max_w} * max_h > kMaxPicturePixels) return TOVRIC_E_NO_MEMORY;
    dec->hdr = h;
    if (reshape) {
        dec->width = h.width;
        dec->height = h.height;
        dec->mb_cols = (h.width + 15) >> 4;
        dec->mb_rows = (h.height + 15) >> 4;
        dec->colour_space = cs;
        dec->rgb_mode = cs >= 200 && cs <= 599;
        dec->has_alpha = cs == 43 || (cs >= 500 && cs <= 503);
        dec->max_width = max_w;
        dec->max_height = max_h;
        dec->slice_count = (dec->mb_rows + h.slice_rows - 1) / h.slice_rows;
        dec->have_prev = false;  // refitted pictures start grey
        const int r = make_pictures(dec);
        if (r < 0) return r;
    } else if (reslice) {
        dec->slice_count = (dec->mb_rows + h.slice_rows - 1) / h.slice_rows;
        try {
            make_slice_records(dec);
        } catch (...) {
            free_pictures(dec);
            dec->configured = false;
            return TOVRIC_E_NO_MEMORY;
        }
    }
    dec->configured = true;
    dec->picture_number = -1;
    dec->slice_counter = 0;
    for (int s = 0; s < dec->slice_count; ++s) dec->slice_done[s].store(0);
    return changed ? TOVRIC_HEADER_CHANGED : TOVRIC_OK;
}

// Checks a slice header against the stream and claims its slice for this picture.
int check_slice(TovricDecoder* dec, const SliceHeader& sh) {
    if (!dec->configured || !dec->cur) return TOVRIC_E_MALFORMED;
    if (sh.slice_index >= dec->slice_count) return TOVRIC_E_MALFORMED;
    if ((sh.slice_type == 1 || sh.skip_slice) && (dec->hdr.intra_only || !dec->have_prev))
        return TOVRIC_E_MALFORMED;
    // Each slice is decoded once a picture, by one worker.
    if (dec->slice_done[sh.slice_index].exchange(1)) return TOVRIC_E_MALFORMED;
    return TOVRIC_OK;
}

void finish_picture(TovricDecoder* dec) {
    ++dec->picture_number;
    if (dec->hdr.intra_only) {
        dec->output = dec->cur;
    } else {
        std::swap(dec->cur, dec->prev);
        dec->output = dec->prev;
        dec->have_prev = true;
    }
    dec->slice_counter = 0;
    for (int s = 0; s < dec->slice_count; ++s) dec->slice_done[s].store(0);
}

// ---- slice decoding ------------------------------------------------------------------------

int dec_decode_slices_single(TovricDecoder* dec, TovricDecSlice* sl) {
    return dec_decode_slice(dec, sl);
}

// Slice data that pays for one more worker of a multi-worker decode, and macroblocks that do
// whatever their data (a light page's copies and flat fills are most of its reading; the
// encoder gives a page a slice for as many).
constexpr int64_t kSliceBytesPerWorker = 64 * 1024;
constexpr int64_t kMacroblocksPerWorker = 2000;

struct alignas(kCacheLine) MtJob {
    TovricDecoder* dec;
    TovricDecSlice* sl;
    std::atomic<int>* next;
    int base;
    int found;
    bool cancelled;
    bool timed;                      // a worker's job: its processor time is kept
    int64_t cpu_ns;                  // processor time spent on the slices taken
    std::atomic<bool> ended{false};  // the last touch of the job by a worker
};

int dec_take_slices(MtJob* job) {
    TovricDecoder* dec = job->dec;
    TovricDecSlice* sl = job->sl;
    for (;;) {
        const int j = job->next->fetch_add(1);
        if (j >= job->found) return TOVRIC_OK;
        const int s = job->base + j;
        // The worker's reader covers this unit only, so a slice never reads into another.
        const int32_t start = dec->slice_starts[s];
        br_init(sl->br, dec->data + start, dec->slice_ends[s] - start, nullptr);
        syntax_init(&sl->rd, sl->br);
        int r = parse_slice_header(&sl->rd, &sl->sh);
        if (r == TOVRIC_OK) r = check_slice(dec, sl->sh);
        if (r < 0) return r;
        dec_slice_begin(dec, sl);
        r = dec_decode_slice(dec, sl);
        if (r == TOVRIC_CANCELLED) job->cancelled = true;
        if (r != TOVRIC_OK) return r;
    }
}

int dec_slice_worker(void* arg) {
    auto* job = static_cast<MtJob*>(arg);
    job->cancelled = false;
    const int64_t cpu0 = job->timed ? thread_cpu_ns() : 0;
    const int r = dec_take_slices(job);
    if (job->timed) job->cpu_ns = thread_cpu_ns() - cpu0;
    job->ended.store(true, std::memory_order_release);
    return r;
}

// Finds the slice units of the buffer from the one at unit_pos: each unit's size gives where
// the next begins. While the picture has slices left, the unit that follows must be a slice;
// the search ends at the buffer's end or when the picture's remaining slices are all found.
int dec_find_slices(TovricDecoder* dec, int32_t unit_pos, uint32_t unit_size, int32_t* end) {
    const int remaining = dec->slice_count - dec->slice_counter;
    int n = 0;
    for (;;) {
        if (unit_size < kSliceHeaderUnitBytes ||
            unit_size > static_cast<uint32_t>(dec->size - unit_pos))
            return TOVRIC_E_MALFORMED;
        dec->slice_starts[dec->slice_counter + n] = unit_pos + kUnitHeaderBytes;
        dec->slice_ends[dec->slice_counter + n] = unit_pos + static_cast<int32_t>(unit_size);
        ++n;
        const int32_t next = unit_pos + static_cast<int32_t>(unit_size);
        *end = next;
        if (n == remaining || dec->size - next < kUnitHeaderBytes) break;
        UnitHeader u;
        if (!read_unit_header(dec->data, dec->size, next, &u) || u.start != kUnitStartCode ||
            u.type != kUnitSlice)
            return TOVRIC_E_MALFORMED;
        unit_pos = next;
        unit_size = u.size;
    }
    dec->mt_found = n;
    return TOVRIC_OK;
}

// How long the calling thread, its own slices done, looks for a begun worker to end before it
// sleeps: a thread that sleeps on a loaded machine may wait milliseconds for its processor back.
constexpr auto kSliceSpinLimit = std::chrono::microseconds(200);

// The multi-worker slice decoder: the workers take the found slices through an atomic counter;
// worker 0 is the calling thread, which takes every slice not yet begun, so a worker that does
// not get to run costs nothing but its job's handing over and taking back.
int dec_decode_slices_mt(TovricDecoder* dec, TovricDecSlice*) {
    const int found = dec->mt_found;
    std::atomic<int> next{0};
    MtJob jobs[TOVRIC_MAX_WORKERS];
    // A worker for each kSliceBytesPerWorker of slice data beyond the first, or for each
    // kMacroblocksPerWorker of the slices' macroblocks: slices of little data and area decode
    // in less time than handing them over and waiting for a worker that a loaded machine holds
    // back would take.
    const int64_t bytes = found ? dec->slice_ends[dec->slice_counter + found - 1] -
                                      dec->slice_starts[dec->slice_counter]
                                : 0;
    const int64_t mbs = int64_t{dec->mb_cols} * dec->hdr.slice_rows * found;
    const int64_t wanted =
        std::max<int64_t>(1 + bytes / kSliceBytesPerWorker, mbs / kMacroblocksPerWorker);
    int workers = std::max(
        1, std::min({dec->worker_count, found, static_cast<int>(std::min<int64_t>(wanted, 8))}));
    // While recent hand-outs did not pay (see WorkerPace), the calling thread decodes alone,
    // and its time is kept to compare the next hand-outs with.
    const bool kept_alone = workers > 1 && !dec->slice_pace.hand_out();
    if (kept_alone) workers = 1;
    for (int w = 0; w < workers; ++w) {
        MtJob& job = jobs[w];
        job.dec = dec;
        job.sl = dec->slices[w].get();
        job.next = &next;
        job.base = dec->slice_counter;
        job.found = found;
        job.cancelled = false;
        job.timed = w > 0;
        job.cpu_ns = 0;
    }
    // Handing the jobs over counts as waiting: on a machine with every processor busy, a worker
    // woken takes the calling thread's own processor, which then waits for it back.
    const auto hand_begin = PaceClock::now();
    bool started[TOVRIC_MAX_WORKERS] = {};
    for (int w = 1; w < workers; ++w)
        started[w] = dec->threads.run(dec->workers[w], dec_slice_worker, &jobs[w]) == 0;
    int results[TOVRIC_MAX_WORKERS] = {};
    const auto own_begin = PaceClock::now();
    results[0] = dec_slice_worker(&jobs[0]);
    const auto own_end = PaceClock::now();
    // Every slice is taken once worker 0 returns: a worker that has not begun is not waited for,
    // and one whose hand-out was refused took no slice.
    bool begun[TOVRIC_MAX_WORKERS] = {};
    for (int w = 1; w < workers; ++w) {
        if (!started[w]) continue;
        begun[w] = !(dec->threads.revoke && dec->threads.revoke(dec->workers[w]) == 1);
    }
    if (workers > 1) {
        // A begun worker is finishing its last slice: keep the processor a little while for it
        // rather than sleeping at once.
        const auto spin_end = own_end + kSliceSpinLimit;
        for (int w = 1; w < workers; ++w)
            while (begun[w] && !jobs[w].ended.load(std::memory_order_acquire) &&
                   PaceClock::now() < spin_end)
                _mm_pause();
    }
    int64_t taken_ns = 0;
    // Other instances' jobs the waits run meanwhile are not this call's waiting.
    const int64_t helped_before = tovric_thread_helped_ns();
    for (int w = 1; w < workers; ++w) {
        if (!begun[w]) continue;
        if (dec->threads.wait(dec->workers[w], &results[w]) != 0)
            results[w] = TOVRIC_E_WORKER;
        else
            taken_ns += jobs[w].cpu_ns;
    }
    const auto end = PaceClock::now();
    const int64_t helped = tovric_thread_helped_ns() - helped_before;
    if (workers > 1)
        dec->slice_pace.record(
            ns_between(hand_begin, own_begin) + ns_between(own_end, end) - helped, taken_ns,
            ns_between(hand_begin, end) - helped, mbs);
    else if (kept_alone)
        dec->slice_pace.record_alone(ns_between(own_begin, own_end), mbs);
    int negative = 0;
    bool cancelled = false;
    for (int w = 0; w < workers; ++w) {
        if (results[w] < 0) negative = results[w];
        if (jobs[w].cancelled) cancelled = true;
    }
    if (negative) return negative;
    if (cancelled) return TOVRIC_CANCELLED;
    dec->slice_counter += found;
    return results[0];
}

// Abandons the picture being built (after a cancel): its slices may be sent again.
void reset_picture(TovricDecoder* dec) {
    dec->slice_counter = 0;
    for (int s = 0; s < dec->slice_count; ++s) dec->slice_done[s].store(0);
}

// ---- the unit layer ------------------------------------------------------------------------

int dec_init(TovricDecoder* dec) {
    for (int w = 0; w < dec->worker_count; ++w) {
        dec->slices[w].reset(new (std::nothrow) TovricDecSlice);
        if (!dec->slices[w]) return TOVRIC_E_NO_MEMORY;
        dec->slices[w]->dec = dec;
        dec->slices[w]->index = w;
        dec->slices[w]->br = &dec->readers[w].br;
    }
    return TOVRIC_OK;
}

int dec_fini(TovricDecoder* dec) {
    free_pictures(dec);
    std::vector<int32_t>().swap(dec->slice_starts);
    std::vector<int32_t>().swap(dec->slice_ends);
    dec->slice_done.reset();
    for (auto& s : dec->slices) s.reset();
    return TOVRIC_OK;
}

int dec_decode(TovricDecoder* dec, const TovricBufferDesc* in, TovricDecodeStat* stat) {
    if (stat) std::memset(stat, 0, sizeof(*stat));
    if (!in || in->size < 0 || (in->size > 0 && !in->data)) return TOVRIC_E_BAD_ARGUMENT;
    dec->data = in->data;
    dec->size = in->size;
    BitReader* br = &dec->walk;
    br_init(br, in->data, in->size, nullptr);
    TovricDecSlice* sl0 = dec->slices[0].get();
    SyntaxReader rd;
    syntax_init(&rd, br);
    int result = TOVRIC_E_WORKER;
    int unit_type = 0, picture_kind = 0, finished = -1;
    while (br_tell(br) < dec->size) {
        const int32_t unit_pos = br_tell(br);
        UnitHeader u;
        if (!read_unit_header(dec->data, dec->size, unit_pos, &u) || u.start != kUnitStartCode)
            return TOVRIC_E_MALFORMED;
        br_seek(br, unit_pos + kUnitHeaderBytes);
        const uint32_t type = u.type;
        const uint32_t size = u.size;
        if (size < kUnitHeaderBytes || size > static_cast<uint32_t>(dec->size - unit_pos))
            return TOVRIC_E_MALFORMED;
        unit_type = static_cast<int>(type);
        int r;
        if (type == kUnitStreamHeader) {
            if (size < kStreamHeaderUnitBytes) return TOVRIC_E_MALFORMED;
            StreamHeader h;
            r = parse_stream_header(&rd, &h);
            if (r == TOVRIC_OK) r = dec_apply_stream_header(dec, h);
            if (r < 0) return r;
            result = r;
            br_seek(br, unit_pos + static_cast<int32_t>(size));
            continue;
        }
        if (type != kUnitSlice) return TOVRIC_E_MALFORMED;
        if (!dec->configured || !dec->cur || size < kSliceHeaderUnitBytes)
            return TOVRIC_E_MALFORMED;
        // The slice type byte: 1 for intra pictures, 2 for predicted ones.
        picture_kind = dec->data[unit_pos + kSliceTypeOffset] == 0 ? 1 : 2;
        int32_t end = unit_pos + static_cast<int32_t>(size);
        if (dec->worker_count == 1) {
            // The slice is read within its unit, as the workers of a multi-worker decode do.
            br_init(sl0->br, dec->data + unit_pos + kUnitHeaderBytes,
                    static_cast<int32_t>(size) - kUnitHeaderBytes, nullptr);
            syntax_init(&sl0->rd, sl0->br);
            r = parse_slice_header(&sl0->rd, &sl0->sh);
            if (r == TOVRIC_OK) r = check_slice(dec, sl0->sh);
            if (r < 0) return r;
            dec_slice_begin(dec, sl0);
            ++dec->slice_counter;
        } else {
            r = dec_find_slices(dec, unit_pos, size, &end);
            if (r < 0) return r;
        }
        r = dec->table.decode_slices(dec, sl0);
        br_seek(br, end);
        if (r < 0) return r;
        if (r == TOVRIC_CANCELLED) {
            reset_picture(dec);
            dec->cancel.store(0);
            return TOVRIC_CANCELLED;
        }
        if (dec->slice_counter >= dec->slice_count) {
            finish_picture(dec);
            finished = dec->picture_number;
        }
        result = r;
    }
    if (stat) {
        stat->consumed = br_tell(br);
        stat->picture_number = finished;
        stat->unit_type = unit_type;
        stat->picture_kind = unit_type == 2 ? picture_kind : 0;
    }
    return result;
}

int dec_get_ref(TovricDecoder* dec, TovricImageDesc** out) {
    TovricImageDesc* image = dec->cur ? dec->cur->image : nullptr;
    if (image) image->add_ref(image);
    *out = image;
    return TOVRIC_OK;
}

// Joins a band of the output picture's planes into packed pixels (and, when asked, multiplies
// the band's colour by its alpha while the band is still in the cache).
struct JoinRows {
    const uint8_t* planes[4];
    int plane_stride;
    uint8_t* packed;
    int packed_stride, width, colour_space;
    bool premultiply;
};

// Packed bytes joined before they are multiplied: a few rows, so that the multiplication finds
// them in the first-level cache.
constexpr int kPremultiplyStepBytes = 16 * 1024;

int join_rows(void* arg, int y0, int y1) {
    const auto* j = static_cast<const JoinRows*>(arg);
    const size_t row_bytes = static_cast<size_t>(j->width) * 4;
    if (j->premultiply && j->planes[3]) {
        // Joined and multiplied in one pass over each row.
        for (int y = y0; y < y1; ++y) {
            const ptrdiff_t offset = static_cast<ptrdiff_t>(y) * j->plane_stride;
            const uint8_t* planes[4];
            for (int p = 0; p < 4; ++p) planes[p] = j->planes[p] + offset;
            const int r = planes_to_premultiplied(
                planes, j->width, j->packed + static_cast<ptrdiff_t>(y) * j->packed_stride,
                j->colour_space);
            if (r < 0) return r;
        }
        return TOVRIC_OK;
    }
    const int step =
        j->premultiply ? std::max(1, kPremultiplyStepBytes / std::max(1, j->width * 4)) : y1 - y0;
    for (int y = y0; y < y1; y += step) {
        const int rows = std::min(step, y1 - y);
        const ptrdiff_t offset = static_cast<ptrdiff_t>(y) * j->plane_stride;
        const uint8_t* planes[4];
        for (int p = 0; p < 4; ++p) planes[p] = j->planes[p] ? j->planes[p] + offset : nullptr;
        uint8_t* band = j->packed + static_cast<ptrdiff_t>(y) * j->packed_stride;
        const int r = planes_to_packed(planes, j->width, rows, j->plane_stride, band,
                                       j->packed_stride, j->colour_space);
        if (r < 0) return r;
        if (!j->premultiply) continue;
        for (int i = 0; i < rows; ++i, band += j->packed_stride) PremultiplyArgb(band, row_bytes);
    }
    return TOVRIC_OK;
}

int dec_pull_packed(TovricDecoder* dec, TovricImageDesc* dst, bool premultiply) {
    const TovricPlaneSet* pic = dec->output;
    if (!pic || !dst) return TOVRIC_E_BAD_ARGUMENT;
    const int w = dec->width, h = dec->height;
    const int cs = dst->format;
    // Multiplied in place over (B, G, R, A) or (R, G, B, A): alpha is the fourth byte.
    if (premultiply && cs != TOVRIC_CS_RGBA && cs != TOVRIC_CS_BGRA) return TOVRIC_E_BAD_LAYOUT;
    dst->width = w;
    dst->height = h;
    dst->x_offset = dst->y_offset = 0;
    if (cs >= 200 && cs <= 599) {
        const int bpp = (cs == 400 || cs == 401) ? 3 : 4;
        if (!(cs == 400 || cs == 401 || (cs >= 500 && cs <= 503))) return TOVRIC_E_BAD_LAYOUT;
        if (!dst->origin[0] || dst->row_bytes[0] < w * bpp || (dst->rows[0] && dst->rows[0] < h))
            return TOVRIC_E_BAD_ARGUMENT;
        JoinRows join{{pic->origin[0], pic->origin[1], pic->origin[2],
                       dec->has_alpha ? pic->origin[3] : nullptr},
                      pic->row_bytes0,
                      dst->origin[0],
                      dst->row_bytes[0],
                      w,
                      cs,
                      premultiply};
        return run_row_bands(dec->threads, dec->workers, dec->worker_count, h, join_rows, &join,
                             &dec->row_pace);
    }
    if (cs >= 0 && cs <= 99) {
        const bool alpha = cs == 43 && dec->has_alpha;
        for (int p = 0; p < (alpha ? 4 : 3); ++p)
            if (!dst->origin[p] || dst->row_bytes[p] < w || (dst->rows[p] && dst->rows[p] < h))
                return TOVRIC_E_BAD_ARGUMENT;
        uint8_t* src[4] = {pic->origin[0], pic->origin[1], pic->origin[2],
                           alpha ? pic->origin[3] : nullptr};
        uint8_t* out[4] = {dst->origin[0], dst->origin[1], dst->origin[2],
                           alpha ? dst->origin[3] : nullptr};
        copy_planes(w, h, src, pic->row_bytes0, out, dst->row_bytes, alpha ? 43 : 13);
        return TOVRIC_OK;
    }
    return TOVRIC_E_BAD_LAYOUT;
}

int dec_pull(TovricDecoder* dec, TovricImageDesc* dst) {
    return dec_pull_packed(dec, dst, false);
}

void destroy_workers(TovricDecoder* dec) {
    for (int w = 1; w < TOVRIC_MAX_WORKERS; ++w) {
        if (dec->workers[w] && dec->threads.destroy) dec->threads.destroy(dec->workers[w]);
        dec->workers[w] = nullptr;
    }
}

void release(TovricDecoder* dec) {
    destroy_workers(dec);
    if (dec->table.fini) dec->table.fini(dec);
    std::memset(&dec->table, 0, sizeof(dec->table));
    dec->tag = 0;
    dec->self = nullptr;
    delete dec;
}

}  // namespace

TovricDecoder* tovric_dec_create(const TovricDecParams* params, int* err) {
    int dummy;
    if (!err) err = &dummy;
    if (!params) {
        *err = TOVRIC_E_BAD_ARGUMENT;
        return nullptr;
    }
    auto* dec = new (std::nothrow) TovricDecoder;
    if (!dec) {
        *err = TOVRIC_E_NO_MEMORY;
        return nullptr;
    }
    dec->mode = params->mode;
    if (params->threads) {
        dec->threads = *params->threads;
        dec->worker_count = std::clamp(dec->threads.worker_count, 1, TOVRIC_MAX_WORKERS);
        if (dec->worker_count > 1 && (!dec->threads.create || !dec->threads.run ||
                                      !dec->threads.wait || !dec->threads.destroy)) {
            *err = TOVRIC_E_BAD_ARGUMENT;
            release(dec);
            return nullptr;
        }
        for (int w = 1; w < dec->worker_count; ++w) {
            dec->workers[w] = dec->threads.create(&dec->threads, w);
            if (!dec->workers[w]) {
                *err = TOVRIC_E_WORKER;
                release(dec);
                return nullptr;
            }
        }
    }
    const TovricDecOps ops{
        dec_init,    dec_fini, dec_decode, dec_decode_slices_single, dec_decode_slices_mt,
        dec_get_ref, dec_pull};
    int r = dec_install_kernels(&dec->table, dec->mode, dec->worker_count, &ops);
    if (r == TOVRIC_OK) r = dec->table.init(dec);
    if (r != TOVRIC_OK) {
        *err = r;
        release(dec);
        return nullptr;
    }
    dec->tag = kDecoderTag;
    dec->self = dec;
    *err = TOVRIC_OK;
    return dec;
}

void tovric_dec_delete(TovricDecoder* dec) {
    if (!valid(dec)) return;
    release(dec);
}

int tovric_dec_config(TovricDecoder* dec, int id, int* value, int* size) {
    if (!valid(dec)) return TOVRIC_E_BAD_ARGUMENT;
    switch (id) {
        case TOVRIC_DEC_PROP_WIDTH:
        case TOVRIC_DEC_PROP_HEIGHT:
        case TOVRIC_DEC_PROP_COLOUR_SPACE:
        case TOVRIC_DEC_PROP_CANCEL:
            break;
        default:
            return TOVRIC_E_UNSUPPORTED;
    }
    if (!size || *size != 4 || !value) return TOVRIC_E_BAD_ARGUMENT;
    switch (id) {
        case TOVRIC_DEC_PROP_WIDTH:
            *value = dec->width;
            break;
        case TOVRIC_DEC_PROP_HEIGHT:
            *value = dec->height;
            break;
        case TOVRIC_DEC_PROP_COLOUR_SPACE:
            *value = dec->colour_space;
            break;
        default:
            dec->cancel.store(*value ? 1 : 0);
            break;
    }
    return TOVRIC_OK;
}

int tovric_dec_decode(TovricDecoder* dec, const TovricBufferDesc* in, TovricDecodeStat* stat) {
    if (!valid(dec)) return TOVRIC_E_BAD_ARGUMENT;
    if (!dec->table.decode || !dec->table.decode_slices) return TOVRIC_E_EMPTY_SLOT;
    return dec->table.decode(dec, in, stat);
}

int tovric_dec_get_ref(TovricDecoder* dec, TovricImageDesc** out) {
    if (!valid(dec) || !out) return TOVRIC_E_BAD_ARGUMENT;
    if (!dec->table.get_ref) return TOVRIC_E_EMPTY_SLOT;
    return dec->table.get_ref(dec, out);
}

int tovric_dec_pull(TovricDecoder* dec, TovricImageDesc* dst) {
    if (!valid(dec)) return TOVRIC_E_BAD_ARGUMENT;
    if (!dec->table.pull) return TOVRIC_E_EMPTY_SLOT;
    return dec->table.pull(dec, dst);
}

int tovric_dec_pull_premultiplied(TovricDecoder* dec, TovricImageDesc* dst) {
    if (!valid(dec)) return TOVRIC_E_BAD_ARGUMENT;
    if (!dec->table.pull) return TOVRIC_E_EMPTY_SLOT;
    return dec_pull_packed(dec, dst, true);
}

}  // namespace tovric
