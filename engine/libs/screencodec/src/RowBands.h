#pragma once

// Work over a picture's rows split into bands, one band a worker: the calling thread takes the
// first band, the instance's workers the others. Used for the conversions between packed pixels
// and planes, which are plain memory work that scales with the workers.

#include <cstdint>

#include "tovric/Codec.h"

namespace tovric {

// Works rows [y0, y1) of the picture; a negative result is an error.
using RowBandFn = int (*)(void* arg, int y0, int y1);

// Splits rows into at most worker_count bands of at least 64 rows (fewer rows are not worth a
// worker's start; one band when there are fewer workers or rows) and runs band on each:
// workers[1..] take bands 1.., the calling thread band 0, and a band whose worker is missing or
// refused it runs on the calling thread. Returns the first negative result, or 0.
int run_row_bands(const TovricThreadOps& ops, void* const* workers, int worker_count, int rows,
                  RowBandFn band, void* arg);

}  // namespace tovric
