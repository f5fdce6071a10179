// The Tovric encoder: an opaque instance created with a parameter record, configured through
// numbered properties, and driven per picture by encode_header, push and encode_picture. Every
// call checks its instance first (-105 for a null or foreign one). Results are the codec's codes
// (tovric/Result.h).
#pragma once

#include <cstdint>

#include "tovric/Codec.h"
#include "tovric/Memory.h"
#include "tovric/Result.h"

namespace tovric {

struct TovricEncoder;

// Creation parameters, copied into the instance.
struct TovricEncParams {
    int32_t mode;              // must be 1
    int32_t width;             // above 0: the largest picture the instance takes
    int32_t height;            // above 0
    int32_t frame_rate;        // above 0
    int32_t intra_period;      // 1: every picture intra-coded, no reference kept
    int32_t rate_control;      // 0 off
    int32_t qp;                // 0..51 (0 selects the lossless paths)
    int32_t bit_rate;          // above 0 when rate_control is set
    int32_t colour_space;      // 13, 43, 400, 401, 500..503
    TovricThreadOps* threads;  // null: one worker (the calling thread)
};

// Property numbers of tovric_enc_config (4-byte int values).
constexpr int TOVRIC_ENC_PROP_PRESET = 100;        // get (size 4)
constexpr int TOVRIC_ENC_PROP_MODE = 102;          // get (stores size 4)
constexpr int TOVRIC_ENC_PROP_WIDTH = 201;         // get (size 4)
constexpr int TOVRIC_ENC_PROP_HEIGHT = 202;        // get (size 4)
constexpr int TOVRIC_ENC_PROP_RECON = 203;         // get: TovricImageDesc* (stores size 4)
constexpr int TOVRIC_ENC_PROP_QP = 402;            // get (size 4)
constexpr int TOVRIC_ENC_PROP_RATE_CONTROL = 403;  // get (stores size 4)
constexpr int TOVRIC_ENC_PROP_BIT_RATE = 404;      // get (stores size 4)
constexpr int TOVRIC_ENC_PROP_FRAME_RATE = 405;    // get (stores size 4)
constexpr int TOVRIC_ENC_PROP_INTRA_PERIOD = 408;  // get (size 4)
constexpr int TOVRIC_ENC_PROP_COLOUR_SPACE = 413;  // get (stores size 4)
constexpr int TOVRIC_ENC_SET_PRESET = 2100;        // 1..5
constexpr int TOVRIC_ENC_SET_QP = 2401;            // 0..51
constexpr int TOVRIC_ENC_SET_BIT_RATE = 2402;      // above 0, only with rate control
constexpr int TOVRIC_ENC_SET_FRAME_RATE = 2404;    // above 0
constexpr int TOVRIC_ENC_SET_INTRA_PERIOD = 2407;  // 0 or more
constexpr int TOVRIC_ENC_SET_WIDTH = 2414;         // at most the width at creation
constexpr int TOVRIC_ENC_SET_HEIGHT = 2415;        // at most the height at creation
constexpr int TOVRIC_ENC_SET_COLOUR_SPACE = 2416;  // not checked

// Statistics record of encode_header and encode_picture (seven words).
struct TovricEncStat {
    int32_t bytes;           // bytes written
    int32_t picture_number;  // 0 for the header
    int32_t two;             // always 2
    int32_t kind;            // header 0; picture 1 intra, 2 predicted, 0 skipped
    int32_t qp;              // quantiser used (0 for the header)
    int32_t slice_count;
    int32_t* slice_lengths;  // only during encode_picture
};

// Returns the instance, or null with the result code stored through err (when not null).
TovricEncoder* tovric_enc_create(const TovricEncParams* params, int* err);
// Ends the workers, frees the working state and the instance. Null or foreign: no effect.
void tovric_enc_delete(TovricEncoder* enc);
int tovric_enc_config(TovricEncoder* enc, int id, void* value, int* size);
// Writes the stream-header unit into out; stat->bytes receives its size. 0 or 203 (geometry
// changed since the last header), negative on failure.
int tovric_enc_encode_header(TovricEncoder* enc, const TovricBufferDesc* out, TovricEncStat* stat);
// Takes a packed (400, 401, 500..503: origin[0], row_bytes[0], x/y offsets) or planar (13, 43)
// source picture.
int tovric_enc_push(TovricEncoder* enc, const TovricImageDesc* src);
// Writes the slice units of the pushed picture into out; stat->bytes receives their size.
int tovric_enc_encode_picture(TovricEncoder* enc, const TovricBufferDesc* out, TovricEncStat* stat);

// Slicing of a picture of mb_rows macroblock rows over `workers` workers: rows a slice and
// slice count.
void tovric_enc_slicing(int mb_rows, int workers, int* slice_rows, int* slice_count);

// The most bytes encode_header (kEncMaxHeaderBytes) or encode_picture writes: a picture of
// width x height coded by `workers` workers takes at most 1,026 bytes a macroblock (colour and
// alpha as PCM) and 32 bytes a slice unit beyond them, plus 60. 0 for sizes the encoder refuses.
constexpr int32_t kEncMaxHeaderBytes = 60;
int64_t tovric_enc_max_picture_bytes(int width, int height, int workers);

// Content class 0..5 of a 16x16 macroblock (planes of row bytes `stride`), as the macroblock
// loop uses it to choose a coding method.
int classify_macroblock(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, int stride,
                        int chroma_limit);

}  // namespace tovric
