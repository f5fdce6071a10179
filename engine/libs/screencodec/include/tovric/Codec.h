// Records shared by the codec's instances and their callers: the bitstream buffer, the decode
// statistics and the table of thread operations that lets an instance run work on other threads.
#pragma once

#include <cstdint>

namespace tovric {

// Colour-space codes.
constexpr int TOVRIC_CS_PLANAR = 13;        // three full planes
constexpr int TOVRIC_CS_PLANAR_ALPHA = 43;  // three full planes and alpha
constexpr int TOVRIC_CS_RGB = 400;          // R, G, B
constexpr int TOVRIC_CS_BGR = 401;          // B, G, R
constexpr int TOVRIC_CS_RGBA = 500;         // R, G, B, A
constexpr int TOVRIC_CS_BGRA = 501;         // B, G, R, A: the bitmap's 0xAARRGGBB words
constexpr int TOVRIC_CS_ARGB = 502;         // A, R, G, B
constexpr int TOVRIC_CS_ABGR = 503;         // A, B, G, R

// A caller's bitstream buffer: the bytes to decode, or the capacity to encode into.
struct TovricBufferDesc {
    uint8_t* data;
    int32_t size;
};

// Filled by a decode call (zeroed first).
struct TovricDecodeStat {
    int32_t consumed;        // bytes consumed from the buffer
    int32_t picture_number;  // picture finished by this call, or -1
    int32_t unit_type;       // type of the last unit read
    int32_t picture_kind;    // last unit a slice: 1 intra slice, 2 predicted slice; else 0
};

// A job run on a worker thread; its result is handed back through `wait`.
using TovricJobFn = int (*)(void* arg);

struct TovricThreadOps;

using TovricThreadCreateFn = void* (*)(TovricThreadOps* table, int index);
using TovricThreadRunFn = int (*)(void* handle, TovricJobFn fn, void* arg);
using TovricThreadWaitFn = int (*)(void* handle, int* result);
using TovricThreadDestroyFn = void (*)(void* handle);
using TovricThreadRevokeFn = int (*)(void* handle);

// Thread operations an instance copies at creation. It calls `create` for worker indices 1 to
// worker_count - 1 (index 0 is the calling thread).
struct TovricThreadOps {
    TovricThreadCreateFn create;    // returns a worker handle, or null
    TovricThreadRunFn run;          // hands a job to an idle worker; 0
    TovricThreadWaitFn wait;        // waits for the job's end; 0, or -1 when the wait fails
    TovricThreadDestroyFn destroy;  // ends an idle worker and frees it
    int32_t worker_count;
    // Optional: takes back a job the worker has not begun (1: it will not run and needs no
    // wait; 0: it has begun or ended, wait for it). The instances take back the jobs whose work
    // the calling thread has already done, rather than wait for a worker to wake for nothing.
    TovricThreadRevokeFn revoke;
};

// Library hooks around each use of the codec: mark the library as in use (returns 0) and clear
// the mark. Nothing in the codec depends on the mark.
int tovric_init();
void tovric_deinit();
bool tovric_in_use();

// Fills `ops` with the portable worker layer (workers of every instance share one set of
// threads kept for the process; a thread waiting for a job meanwhile runs other workers' queued
// jobs); returns 0.
int tovric_thread_ops_init(TovricThreadOps* ops, int worker_count);
// The same layer for jobs that may wait for anything (a whole decode that waits for its owner's
// decision): a thread waiting for another job never runs them meanwhile, and only a thread of
// the set is woken for them; returns 0.
int tovric_long_job_ops_init(TovricThreadOps* ops, int worker_count);
// Zeroes the table.
void tovric_thread_ops_clear(TovricThreadOps* ops);
// The portable layer's wait without running other jobs meanwhile, for a job known to end within
// microseconds: 0, or -1 for a null worker.
int tovric_thread_wait_alone(void* handle, int* result);

}  // namespace tovric
