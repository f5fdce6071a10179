#pragma once

// The portable worker layer's shared threads (see DecoderThreads.cpp).

#include <cstddef>
#include <cstdint>

namespace tovric {

// How many threads the layer keeps at most for every instance together.
size_t tovric_worker_thread_limit();

// The time the calling thread has spent in the layer's waits running other workers' jobs, in
// nanoseconds since it began: a caller timing its own waits leaves that time out.
int64_t tovric_thread_helped_ns();

}  // namespace tovric
