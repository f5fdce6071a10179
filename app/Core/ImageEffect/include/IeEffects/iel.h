/* The image effects library: effects on plain image records, chosen by number through one entry
 * point, answering int result codes. Free of the SDK; safe on any thread (no state, constant
 * tables). */
#ifndef IEEFFECTS_IEL_H
#define IEEFFECTS_IEL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the effects and of IEL_Apply_Effect. */
enum {
    IEL_OK = 0,
    IEL_INVALID_ARGS = 1, /* null record or pixels, undefined type, invalid size */
    IEL_ZERO_SIZE = 3,    /* zero (or negative) width or height */
    IEL_BAD_FORMAT = 4,   /* a format the effect does not take */
    IEL_CANNOT_RUN = 7    /* working memory or a working record could not be had */
};

/* Pixel formats of an image record. */
enum {
    IEL_FORMAT_RGB565 = 1,    /* 16-bit words, red in bits 11 to 15, green 5 to 10, blue 0 to 4 */
    IEL_FORMAT_RGB888 = 2,    /* bytes red, green, blue */
    IEL_FORMAT_RGBX = 3,      /* four bytes, the first three taken as in IEL_FORMAT_RGB888 */
    IEL_FORMAT_YUV420 = 4,    /* a luma plane, then interleaved U, V rows at half height */
    IEL_FORMAT_RGB888_ALT = 5 /* handled as IEL_FORMAT_RGB888 */
};

/* Effect types of IelEffect. */
enum {
    IEL_EFFECT_PAINT = 1,
    IEL_EFFECT_SHARPEN = 2, /* int parameter: level 0 to 4 */
    IEL_EFFECT_COLOUR_EDGES = 3,
    IEL_EFFECT_CHARCOAL = 4,       /* int parameter: blur size and darkening count */
    IEL_EFFECT_LOCAL_CONTRAST = 5, /* int parameter: window radius */
    IEL_EFFECT_POSTERIZE = 6,      /* first byte of the parameter: level */
    IEL_EFFECT_OIL_PAINT = 7,
    IEL_EFFECT_EMBOSS = 8, /* first byte of the parameter: strength, at most 8 */
    IEL_EFFECT_WARP = 9,   /* int parameter: warp kind 1, 3, 5 or 6 */
    IEL_EFFECT_SEPIA = 12, /* int parameter: floor */
    IEL_EFFECT_KALEIDOSCOPE = 13,
    IEL_EFFECT_REFLECTION = 14, /* int parameter: mirror row */
    IEL_EFFECT_SPREAD = 15,     /* first byte of the parameter: distance class */
    IEL_EFFECT_LAKE_VIEW = 16   /* int parameter: start row */
};

/* One image: width x height pixels, rows from the top without gaps. The caller owns the record
 * and the pixels. */
typedef struct IelImage {
    int32_t width;
    int32_t height;
    int16_t format;
    uint8_t* pixels;
} IelImage;

/* The effect to run and a pointer to its parameter (an int32 of which some effects read only the
 * first byte), or null for the effects that take none. */
typedef struct IelEffect {
    int16_t type;
    const void* parameter;
} IelEffect;

/* The working record of an effect that needs one (IEL_Init_Effect). */
typedef struct IelEffectContext {
    int32_t* table;
    int32_t tableSize; /* bytes for the spread, entries for the lake view */
    int32_t phase;
} IelEffectContext;

/* Runs effect->type from input into output (same width and height; output allocated by the
 * caller). The input is not changed. */
int IEL_Apply_Effect(const IelImage* input, const IelImage* output, const IelEffect* effect);

/* A new working record for the effect, or null when the width or height is odd or not positive
 * or memory runs out. The spread (type 15) gets a table of width entries. */
IelEffectContext* IEL_Init_Effect(int type, int format, int width, int height);

/* The lake view's wave table for a picture of `height` rows mirrored from `startRow`: height + 1 -
 * startRow entries, reused when the record already has that many. 0 for a start row that leaves
 * no entry or when memory runs out, else 1. */
int IEL_LakeView_Init(int height, IelEffectContext* context, int startRow);

/* Frees the record that *handle points to and sets *handle to null; null does nothing. */
void IEL_Deinit_Effect(IelEffectContext** handle);

/* Allocation helpers; the file and line of the caller are taken and not used. */
void* IEL_Malloc(long size, const char* file, int line);
void* IEL_Calloc(long elementSize, long count, const char* file, int line);
void IEL_Free(void* buffer, const char* file, int line);
void IEL_Memcpy(void* destination, const void* source, long length, const char* file, int line);
void IEL_Memset(void* buffer, int value, long length, const char* file, int line);

#ifdef __cplusplus
}
#endif

#endif /* IEEFFECTS_IEL_H */
