#include "tovric/Memory.h"

#include <cstdlib>
#include <cstring>

#include "CheckedSize.h"
#include "Cpu.h"
#include "tovric/Result.h"

namespace tovric {

void* codec_malloc(size_t bytes) {
    // Room for the alignment slack and the heap pointer kept below the returned address.
    constexpr size_t kExtra = 32 + sizeof(void*);
    size_t total;
    if (!size_add(bytes, kExtra, &total)) return nullptr;
    void* raw = std::malloc(total);
    if (!raw) return nullptr;
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + 31) & ~uintptr_t{31};
    void** slot = reinterpret_cast<void**>(aligned) - 1;
    *slot = raw;
    return reinterpret_cast<void*>(aligned);
}

void codec_free(void* p) {
    if (!p) return;
    std::free(*(static_cast<void**>(p) - 1));
}

void* image_default_alloc(size_t bytes, int* status) {
    if (status) *status = TOVRIC_OK;
    return codec_malloc(bytes);
}

void image_default_free(void* block, size_t) {
    codec_free(block);
}

namespace {

struct PlaneLayout {
    int32_t visible_w;  // visible samples
    int32_t visible_h;
    int32_t laid_w;  // samples after alignment (no margins)
    int32_t laid_h;
    int32_t hpad;  // margins in samples
    int32_t vpad;
};

struct Layout {
    int planes = 0;
    int unit = 1;  // bytes a sample horizontally
    PlaneLayout plane[4] = {};
    int32_t row_bytes[4] = {};
    int32_t rows[4] = {};
    int32_t block_offset[4] = {};
    int32_t origin_offset[4] = {};
    int32_t aligned_width = 0;
    int32_t aligned_height = 0;
    int32_t total_bytes = 0;
};

bool is_pow2_or_zero(uint32_t v) {
    return (v & (v - 1)) == 0;
}

// Visible plane sizes of a planar layout.
void planar_plane_size(int format, int plane, int32_t w, int32_t h, int32_t* pw, int32_t* ph) {
    // Halved in 64 bits: (w + 1) must not overflow for the largest widths.
    const int32_t hw = static_cast<int32_t>((int64_t{w} + 1) >> 1);
    const int32_t hh = static_cast<int32_t>((int64_t{h} + 1) >> 1);
    *pw = w;
    *ph = h;
    if (plane == 0 || plane == 3) return;
    switch (format) {
        case TOVRIC_LAYOUT_420:
            *pw = hw;
            *ph = hh;
            break;
        case TOVRIC_LAYOUT_422:
            *pw = hw;
            break;
        case TOVRIC_LAYOUT_440:
            *ph = hh;
            break;
        default:
            break;
    }
}

int compute_layout(int width, int height, int format, const uint32_t align[4],
                   const uint32_t pad[4], Layout* out) {
    Layout l;
    if (!image_layout_info(format, &l.planes, &l.unit)) return TOVRIC_E_BAD_LAYOUT;
    // A picture without samples has nothing to lay out (and its origins would lie past its rows).
    if (width <= 0 || height <= 0) return TOVRIC_E_BAD_ARGUMENT;
    const bool packed = format >= 100;
    size_t total = 0;
    for (int i = 0; i < l.planes; ++i) {
        const uint32_t a = align ? align[i] : 0;
        const uint32_t aw = a >> 16, ah = a & 0xFFFFu;
        if (!is_pow2_or_zero(aw) || !is_pow2_or_zero(ah)) return TOVRIC_E_BAD_ARGUMENT;
        PlaneLayout& p = l.plane[i];
        if (packed) {
            p.visible_w = width;
            p.visible_h = height;
        } else {
            planar_plane_size(format, i, width, height, &p.visible_w, &p.visible_h);
        }
        size_t lw, lh;
        if (!size_align_up(static_cast<size_t>(p.visible_w), aw, &lw) ||
            !size_align_up(static_cast<size_t>(p.visible_h), ah, &lh))
            return TOVRIC_E_NO_PICTURE;
        const size_t hp = pad ? (pad[i] >> 16) : 0;
        const size_t vp = pad ? (pad[i] & 0xFFFFu) : 0;
        size_t row_samples, row_bytes, rows, plane_bytes, origin, offset = total;
        if (!size_mul_add(hp, 2, lw, &row_samples) || !size_mul(row_samples, l.unit, &row_bytes) ||
            !size_mul_add(vp, 2, lh, &rows) || !size_mul(row_bytes, rows, &plane_bytes) ||
            !size_add(total, plane_bytes, &total) ||
            !size_mul_add(vp, row_bytes, hp * l.unit, &origin) ||
            !size_add(origin, offset, &origin))
            return TOVRIC_E_NO_PICTURE;
        if (!size_to_i32(lw, &p.laid_w) || !size_to_i32(lh, &p.laid_h) ||
            !size_to_i32(row_bytes, &l.row_bytes[i]) || !size_to_i32(rows, &l.rows[i]) ||
            !size_to_i32(offset, &l.block_offset[i]) || !size_to_i32(origin, &l.origin_offset[i]))
            return TOVRIC_E_NO_PICTURE;
        p.hpad = static_cast<int32_t>(hp);
        p.vpad = static_cast<int32_t>(vp);
    }
    if (!size_to_i32(total, &l.total_bytes)) return TOVRIC_E_NO_PICTURE;
    l.aligned_width = l.plane[0].laid_w;
    l.aligned_height = l.plane[0].laid_h;
    *out = l;
    return TOVRIC_OK;
}

// Places a computed layout over the pixel block that starts at `base`.
void apply_layout(TovricImageDesc* img, const Layout& l, uint8_t* base) {
    for (int i = 0; i < 4; ++i) {
        if (i < l.planes) {
            img->row_bytes[i] = l.row_bytes[i];
            img->rows[i] = l.rows[i];
            img->block_offset[i] = l.block_offset[i];
            img->origin_offset[i] = l.origin_offset[i];
            img->block[i] = base + l.block_offset[i];
            img->origin[i] = base + l.origin_offset[i];
        } else {
            img->row_bytes[i] = 0;
            img->rows[i] = 0;
            img->block_offset[i] = 0;
            img->origin_offset[i] = 0;
            img->block[i] = i == 0 ? base : nullptr;
            img->origin[i] = nullptr;
        }
    }
    img->aligned_width = l.aligned_width;
    img->aligned_height = l.aligned_height;
}

int32_t image_add_ref(TovricImageDesc* image) {
    if (!image) return TOVRIC_E_BAD_ARGUMENT;
    return atomic_increment(&image->refs);
}

int32_t image_get_refs(TovricImageDesc* image) {
    if (!image) return TOVRIC_E_BAD_ARGUMENT;
    return __atomic_load_n(&image->refs, __ATOMIC_SEQ_CST);
}

int32_t image_release(TovricImageDesc* image) {
    if (!image) return TOVRIC_E_BAD_ARGUMENT;
    const int32_t left = atomic_decrement(&image->refs);
    if (left == 0) {
        if (image->block[0] && image->free_fn)
            image->free_fn(image->block[0], static_cast<size_t>(image->total_bytes));
        std::free(image);
    }
    return left;
}

}  // namespace

bool image_layout_info(int format, int* planes, int* unit_bytes) {
    int p = 0, u = 1;
    switch (format) {
        case TOVRIC_LAYOUT_Y:
            p = 1;
            break;
        case TOVRIC_LAYOUT_420:
        case TOVRIC_LAYOUT_422:
        case TOVRIC_LAYOUT_444:
        case TOVRIC_LAYOUT_440:
            p = 3;
            break;
        case TOVRIC_LAYOUT_444A:
            p = 4;
            break;
        default:
            if (format >= 100 && format <= 299) {
                p = 1;
                u = 2;
            } else if (format >= 300 && format <= 399) {
                p = 1;
                u = 4;
            } else if (format >= 400 && format <= 499) {
                p = 1;
                u = 3;
            } else if (format >= 500 && format <= 599) {
                p = 1;
                u = 4;
            } else
                return false;
    }
    if (planes) *planes = p;
    if (unit_bytes) *unit_bytes = u;
    return true;
}

TovricImageDesc* image_create(int width, int height, int format, int flags, const uint32_t align[4],
                              const uint32_t pad[4], TovricAllocFn alloc_fn, TovricFreeFn free_fn,
                              int* status) {
    int dummy;
    if (!status) status = &dummy;
    if (alloc_fn && !free_fn) {
        *status = TOVRIC_E_BAD_ARGUMENT;
        return nullptr;
    }
    if (!alloc_fn) {
        alloc_fn = image_default_alloc;
        free_fn = image_default_free;
    }
    auto* img = static_cast<TovricImageDesc*>(std::calloc(1, sizeof(TovricImageDesc)));
    if (!img) {
        *status = TOVRIC_E_NO_MEMORY;
        return nullptr;
    }
    Layout l;
    int rc = compute_layout(width, height, format, align, pad, &l);
    if (rc != TOVRIC_OK) {
        std::free(img);
        *status = rc;
        return nullptr;
    }
    int alloc_status = 0;
    auto* base = static_cast<uint8_t*>(alloc_fn(static_cast<size_t>(l.total_bytes), &alloc_status));
    if (!base) {
        std::free(img);
        *status = TOVRIC_E_NO_PICTURE;
        return nullptr;
    }
    img->width = width;
    img->height = height;
    img->format = format;
    img->total_bytes = l.total_bytes;
    img->alloc_fn = alloc_fn;
    img->free_fn = free_fn;
    apply_layout(img, l, base);
    if (flags & TOVRIC_IMAGE_CLEAR_MARGINS) image_clear_margins(img, flags);
    img->add_ref = image_add_ref;
    img->get_refs = image_get_refs;
    img->release = image_release;
    img->add_ref(img);
    *status = TOVRIC_OK;
    return img;
}

int image_clear_margins(TovricImageDesc* image, int flags) {
    if (!image) return TOVRIC_E_BAD_ARGUMENT;
    int planes, unit;
    if (!image_layout_info(image->format, &planes, &unit)) return TOVRIC_E_BAD_LAYOUT;
    if (!(flags & TOVRIC_IMAGE_CLEAR_MARGINS)) return TOVRIC_OK;
    const bool packed = image->format >= 100;
    for (int i = 0; i < planes; ++i) {
        const int32_t rb = image->row_bytes[i];
        if (!image->origin[i] || rb <= 0) continue;
        // The margins are where the origin sits inside the plane's storage.
        const int32_t into = static_cast<int32_t>(image->origin[i] - image->block[i]);
        const int32_t hpad_bytes = into % rb;
        const int32_t vpad = into / rb;
        const int32_t laid_bytes = rb - 2 * hpad_bytes;
        const int32_t laid_rows = image->rows[i] - 2 * vpad;
        int32_t vw, vh;
        if (packed) {
            vw = image->width;
            vh = image->height;
        } else {
            planar_plane_size(image->format, i, image->width, image->height, &vw, &vh);
        }
        const int32_t vis_bytes = vw * unit;
        uint8_t* o = image->origin[i];
        if (vis_bytes < laid_bytes) {
            for (int32_t y = 0; y < vh && y < laid_rows; ++y)
                std::memset(o + static_cast<ptrdiff_t>(y) * rb + vis_bytes, 0,
                            static_cast<size_t>(laid_bytes - vis_bytes));
        }
        for (int32_t y = vh; y < laid_rows; ++y)
            std::memset(o + static_cast<ptrdiff_t>(y) * rb, 0, static_cast<size_t>(laid_bytes));
    }
    return TOVRIC_OK;
}

int image_reconfigure(TovricImageDesc* image, int width, int height, int format, int flags,
                      const uint32_t align[4], const uint32_t pad[4]) {
    if (!image || !image->add_ref) return TOVRIC_E_BAD_ARGUMENT;
    image->add_ref(image);
    Layout l;
    int rc = compute_layout(width, height, format, align, pad, &l);
    if (rc == TOVRIC_E_NO_PICTURE) rc = TOVRIC_E_NO_MEMORY;
    if (rc == TOVRIC_OK && l.total_bytes > image->total_bytes) rc = TOVRIC_E_NO_MEMORY;
    if (rc == TOVRIC_OK) {
        // The pixel block keeps its size: total_bytes stays the allocation that free_fn returns.
        image->width = width;
        image->height = height;
        image->format = format;
        image->x_offset = 0;
        image->y_offset = 0;
        apply_layout(image, l, image->block[0]);
        if (flags & TOVRIC_IMAGE_CLEAR_MARGINS) image_clear_margins(image, flags);
    }
    image->release(image);
    return rc;
}

namespace {

void planeset_fill_views(TovricPlaneSet* set, const TovricPlaneSetSpec* spec) {
    TovricImageDesc* img = set->image;
    for (int i = 0; i < 4; ++i) {
        set->block[i] = img->block[i];
        set->origin[i] = img->origin[i];
    }
    set->row_bytes0 = img->row_bytes[0];
    set->row_bytes1 = img->row_bytes[1];
    set->width = set->width2 = img->width;
    set->height = set->height2 = img->height;
    set->pad = set->pad_y = spec->pad;
}

void planeset_geometry(const TovricPlaneSetSpec* spec, uint32_t align[4], uint32_t pad[4]) {
    const uint32_t p = spec->pad > 0 ? static_cast<uint32_t>(spec->pad) : 0;
    for (int i = 0; i < 4; ++i) {
        align[i] = tovric_pack_hv(16, 16);
        pad[i] = tovric_pack_hv(p, p);
    }
}

void planeset_fill_grey(TovricPlaneSet* set, const TovricPlaneSetSpec* spec) {
    if (spec->pad != 0 && set->image->block[0])
        std::memset(set->image->block[0], 128, static_cast<size_t>(set->image->total_bytes));
}

TovricPlaneSet* planeset_make(const TovricPlaneSetSpec* spec, int width, int height, int* status) {
    if (spec->pad < 0 || spec->pad > 0xFFFF) {
        *status = TOVRIC_E_NO_PICTURE;
        return nullptr;
    }
    auto* set = static_cast<TovricPlaneSet*>(std::calloc(1, sizeof(TovricPlaneSet)));
    if (!set) {
        *status = TOVRIC_E_NO_MEMORY;
        return nullptr;
    }
    uint32_t align[4], pad[4];
    planeset_geometry(spec, align, pad);
    int rc = 0;
    set->image = image_create(width, height, spec->format, TOVRIC_IMAGE_CLEAR_MARGINS, align, pad,
                              nullptr, nullptr, &rc);
    if (!set->image) {
        std::free(set);
        *status = TOVRIC_E_NO_PICTURE;
        return nullptr;
    }
    *status = TOVRIC_OK;
    return set;
}

}  // namespace

TovricPlaneSet* planeset_create(const TovricPlaneSetSpec* spec, int* status) {
    int dummy;
    if (!status) status = &dummy;
    if (!spec) {
        *status = TOVRIC_E_NO_PICTURE;
        return nullptr;
    }
    TovricPlaneSet* set = planeset_make(spec, spec->width, spec->height, status);
    if (!set) return nullptr;
    planeset_fill_grey(set, spec);
    planeset_fill_views(set, spec);
    return set;
}

TovricPlaneSet* planeset_update(TovricPlaneSet* set, const TovricPlaneSetSpec* spec, int* status) {
    int dummy;
    if (!status) status = &dummy;
    if (!spec) {
        *status = TOVRIC_E_NO_PICTURE;
        return nullptr;
    }
    uint32_t align[4], pad[4];
    planeset_geometry(spec, align, pad);
    if (set) {
        if (image_reconfigure(set->image, spec->width, spec->height, spec->format,
                              TOVRIC_IMAGE_CLEAR_MARGINS, align, pad) == TOVRIC_OK) {
            planeset_fill_grey(set, spec);
            planeset_fill_views(set, spec);
            *status = TOVRIC_OK;
            return set;
        }
        planeset_free(spec, set);
    }
    // New storage serves any later picture up to the allocation size.
    const int aw = spec->alloc_width > spec->width ? spec->alloc_width : spec->width;
    const int ah = spec->alloc_height > spec->height ? spec->alloc_height : spec->height;
    set = planeset_make(spec, aw, ah, status);
    if (!set) return nullptr;
    if (image_reconfigure(set->image, spec->width, spec->height, spec->format,
                          TOVRIC_IMAGE_CLEAR_MARGINS, align, pad) != TOVRIC_OK) {
        planeset_free(spec, set);
        *status = TOVRIC_E_NO_PICTURE;
        return nullptr;
    }
    planeset_fill_grey(set, spec);
    planeset_fill_views(set, spec);
    *status = TOVRIC_OK;
    return set;
}

void planeset_free(const TovricPlaneSetSpec*, TovricPlaneSet* set) {
    if (!set) return;
    if (set->image) set->image->release(set->image);
    std::memset(set, 0, sizeof(*set));
    std::free(set);
}

}  // namespace tovric
