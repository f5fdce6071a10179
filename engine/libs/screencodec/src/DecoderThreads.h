#pragma once

// The portable worker layer's shared threads (see DecoderThreads.cpp).

#include <cstddef>

namespace tovric {

// How many threads the layer keeps at most for every instance together.
size_t tovric_worker_thread_limit();

}  // namespace tovric
