// The Tovric decoder: an opaque instance created with a small parameter record, configured through
// numbered properties and fed with buffers of stream units. Every call checks its instance first
// (-105 for a null or foreign one). Results are the codec's codes (tovric/Result.h).
#pragma once

#include <cstdint>

#include "tovric/Codec.h"
#include "tovric/Memory.h"
#include "tovric/Result.h"

namespace tovric {

struct TovricDecoder;

// Creation parameters.
struct TovricDecParams {
    int32_t mode;              // must be 1
    TovricThreadOps* threads;  // null: one worker (the calling thread)
};

// Property numbers of tovric_dec_config (value and size are 4-byte ints; size must be 4).
constexpr int TOVRIC_DEC_PROP_WIDTH = 201;         // get: picture width of the stream header
constexpr int TOVRIC_DEC_PROP_HEIGHT = 202;        // get: picture height
constexpr int TOVRIC_DEC_PROP_COLOUR_SPACE = 413;  // get: colour-space code (13 before a header)
constexpr int TOVRIC_DEC_PROP_CANCEL = 20505;      // set: any non-zero value asks a decode to stop

// Largest number of workers an instance uses.
constexpr int TOVRIC_MAX_WORKERS = 8;

// Returns the instance, or null with the result code stored through err (when not null).
TovricDecoder* tovric_dec_create(const TovricDecParams* params, int* err);
// Ends the workers, frees pictures and contexts and the instance. Null or foreign: no effect.
void tovric_dec_delete(TovricDecoder* dec);
// Gets 201, 202, 413; sets 20505 (may be called from another thread while a decode runs).
int tovric_dec_config(TovricDecoder* dec, int id, int* value, int* size);
// Decodes every unit of the buffer. 0 / 203 (header changed the geometry) / 402 (cancelled) or a
// negative code; -1999 when the buffer holds no unit. `stat` may be null.
int tovric_dec_decode(TovricDecoder* dec, const TovricBufferDesc* in, TovricDecodeStat* stat);
// The picture being built, after taking a reference on it (null when there is none); 0.
int tovric_dec_get_ref(TovricDecoder* dec, TovricImageDesc** out);
// Writes the last finished picture into the caller's picture (packed 400, 401, 500-503 in
// origin[0] / row_bytes[0]; planar 13 or 43 in origin[0..3] / row_bytes[0..3]). 0 or -211;
// -105 when no picture has been finished or the destination lacks its planes.
int tovric_dec_pull(TovricDecoder* dec, TovricImageDesc* dst);
// The same for packed 500 or 501 (alpha the fourth byte) with each pixel's colour multiplied
// by its alpha as its band is written (PremultiplyArgb's rounding); -211 for other layouts.
int tovric_dec_pull_premultiplied(TovricDecoder* dec, TovricImageDesc* dst);

}  // namespace tovric
