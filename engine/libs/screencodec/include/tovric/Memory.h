// Codec memory: the 32-byte aligned allocator, the reference-counted picture record
// TovricImageDesc (up to four planes in one pixel block) and the TovricPlaneSet working view.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovric {

// Aligned heap block: the returned address is a multiple of 32; the heap pointer is kept in the
// pointer-sized word just below it. Null when the heap fails or the size cannot be represented.
void* codec_malloc(size_t bytes);
void codec_free(void* p);  // null is ignored

struct TovricImageDesc;

using TovricAllocFn = void* (*)(size_t bytes, int* status);
using TovricFreeFn = void (*)(void* block, size_t bytes);
using TovricRefFn = int32_t (*)(TovricImageDesc* image);

// The default allocator pair of the pixel block (codec_malloc / codec_free, status 0).
void* image_default_alloc(size_t bytes, int* status);
void image_default_free(void* block, size_t bytes);

struct TovricImageDesc {
    int32_t refs;          // reference count, changed atomically
    TovricRefFn add_ref;   // returns the new count (-105 for null)
    TovricRefFn get_refs;  // returns the count (-105 for null)
    TovricRefFn release;   // returns the new count; frees block and record at 0 (-105 for null)
    int32_t width;         // visible size in pixels
    int32_t height;
    int32_t x_offset;      // start of the used rectangle in plane 0: bytes
    int32_t y_offset;      // and rows
    int32_t format;        // sample layout code
    int32_t row_bytes[4];  // bytes from one row to the next, margins included
    int32_t rows[4];       // rows per plane, margins included
    uint8_t* origin[4];    // first visible sample of each plane
    int32_t origin_offset[4];
    int32_t aligned_width;  // plane 0 size after rounding to the alignment
    int32_t aligned_height;
    TovricAllocFn alloc_fn;
    TovricFreeFn free_fn;
    uint8_t* block[4];  // start of each plane's storage; block[0] starts the pixel block
    int32_t block_offset[4];
    int32_t total_bytes;  // size of the pixel block as allocated
};

// Sample layouts.
constexpr int TOVRIC_LAYOUT_Y = 10;     // one plane
constexpr int TOVRIC_LAYOUT_420 = 11;   // chroma halved both ways
constexpr int TOVRIC_LAYOUT_422 = 12;   // chroma halved horizontally
constexpr int TOVRIC_LAYOUT_444 = 13;   // three full planes
constexpr int TOVRIC_LAYOUT_440 = 18;   // chroma halved vertically
constexpr int TOVRIC_LAYOUT_444A = 43;  // three full planes and alpha

// Bit 0 of image flags: clear the margins beyond the visible area.
constexpr int TOVRIC_IMAGE_CLEAR_MARGINS = 1;

// Packs a width/horizontal value (high 16 bits) and a height/vertical value (low 16 bits).
constexpr uint32_t tovric_pack_hv(uint32_t h, uint32_t v) {
    return (h << 16) | (v & 0xFFFFu);
}

// Number of planes of a layout and bytes a pixel of plane 0 (1 for planar layouts);
// false for a code outside the layout table.
bool image_layout_info(int format, int* planes, int* unit_bytes);

// Creates an image. align[i] packs width and height alignment (powers of two) of plane i;
// pad[i] packs horizontal and vertical margins in samples, or pad is null (no margins).
// Without alloc_fn the default pair is used; alloc_fn without free_fn gives -105.
// Status: 0, -102 (record), -203 (pixel block, or a size that does not fit the 32-bit fields),
// -211 (layout), -105 (width or height not above 0, alignment not a power of two).
TovricImageDesc* image_create(int width, int height, int format, int flags, const uint32_t align[4],
                              const uint32_t pad[4], TovricAllocFn alloc_fn, TovricFreeFn free_fn,
                              int* status);

// Zeroes the samples right of the visible width and below the visible height of every plane.
int image_clear_margins(TovricImageDesc* image, int flags);

// Lays a new geometry over the image's existing pixel block. -102 (image unchanged) when it does
// not fit; -211 for an unknown layout; -105 for a null image or bad sizes.
int image_reconfigure(TovricImageDesc* image, int width, int height, int format, int flags,
                      const uint32_t align[4], const uint32_t pad[4]);

struct TovricPlaneSet;
struct TovricPlaneSetSpec;

using TovricPlaneSetCreateFn = TovricPlaneSet* (*)(const TovricPlaneSetSpec* spec, int* status);
using TovricPlaneSetFreeFn = void (*)(const TovricPlaneSetSpec* spec, TovricPlaneSet* set);

struct TovricPlaneSetSpec {
    TovricPlaneSetCreateFn create_fn;
    TovricPlaneSetFreeFn free_fn;
    int32_t width;  // visible
    int32_t height;
    int32_t format;
    int32_t pad;          // margin on every side, in samples
    int32_t pad_y;        // kept equal to pad
    int32_t alloc_width;  // size the storage is made for
    int32_t alloc_height;
};

// A flat view of an image; owns one reference to it.
struct TovricPlaneSet {
    uint8_t* block[4];
    uint8_t* origin[4];
    int32_t row_bytes0;
    int32_t row_bytes1;  // planes 2 and 3 share it
    int32_t width;
    int32_t height;
    int32_t width2;
    int32_t height2;
    int32_t pad;
    int32_t pad_y;
    TovricImageDesc* image;
};

TovricPlaneSet* planeset_create(const TovricPlaneSetSpec* spec, int* status);
TovricPlaneSet* planeset_update(TovricPlaneSet* set, const TovricPlaneSetSpec* spec, int* status);
void planeset_free(const TovricPlaneSetSpec* spec, TovricPlaneSet* set);

}  // namespace tovric
