#pragma once

// Work over a picture's rows shared by the calling thread and the instance's workers, a chunk of
// rows at a time. Used for the conversions between packed pixels and planes, which are plain
// memory work that scales with the workers.

#include <cstdint>

#include "WorkerPace.h"
#include "tovric/Codec.h"

namespace tovric {

// Works rows [y0, y1) of the picture; a negative result is an error.
using RowBandFn = int (*)(void* arg, int y0, int y1);

// Runs band over rows [0, rows) in chunks, with at most worker_count - 1 workers beside the
// calling thread, one for each 64 rows (fewer rows are not worth a worker's start): whoever is
// free takes the next chunk, so the calling thread does the work of a worker that is missing,
// refused the job or has not begun when the rows run out (that worker's job is taken back).
// With a pace, the calling thread works alone while recent hand-outs did not pay (see
// WorkerPace), and the call's hand-out or time alone is recorded there. Returns the first
// negative result, or 0.
int run_row_bands(const TovricThreadOps& ops, void* const* workers, int worker_count, int rows,
                  RowBandFn band, void* arg, WorkerPace* pace = nullptr);

}  // namespace tovric
