#pragma once

// The bytes that give a part its structure, found 64 at a time: for each 64-byte block one bit
// per byte that is '<', '>', '=', '"', ' ', or that ends an element name (' ', '>' or '?').
// Bit k of a mask stands for byte k of its block. The scanner walks the set bits instead of
// searching byte by byte. AVX2 is used where the processor has it (checked once at run time),
// else SSE2, else plain bytes.

#include <cstddef>
#include <cstdint>

// The scan's few hot functions: kept together, each at the start of a cache line, so that a
// read's speed does not move with where the rest of the code lands.
#if defined(__GNUC__)
#define ZBK_SCAN_HOT __attribute__((hot, aligned(64)))
#else
#define ZBK_SCAN_HOT
#endif

namespace ZbkConvert::zbk_blocks {

constexpr size_t kBlock = 64;

struct Masks {
    uint64_t lt = 0;
    uint64_t gt = 0;
    uint64_t eq = 0;
    uint64_t quote = 0;
    uint64_t space = 0;
    uint64_t nameEnd = 0;
    uint64_t unused[2] = {};  // a power of two in size: a block's masks are found by a shift
};
static_assert(sizeof(Masks) == 64);

// Fills out[0, count) with the masks of the count blocks at p; count * 64 bytes must be
// readable. The fastest form the processor runs is chosen on the first call.
void ComputeMasks(const char* p, size_t count, Masks* out);

// The same masks held row by row: mask r of block k is word k of row r, rows[r * stride + k],
// so that the words of one mask over blocks side by side make one string of bits, and the
// bits of any 64 bytes there are read with one or two loads.
enum Row : size_t { kLtRow, kGtRow, kEqRow, kQuoteRow, kSpaceRow, kNameEndRow, kRows };
void ComputeMaskRows(const char* p, size_t count, uint64_t* rows, size_t stride);

// The forms, each giving the same masks.
enum class Kind { kPlain, kSse2, kAvx2 };
// Whether this build and processor run kind.
bool Runs(Kind kind);
// ComputeMasks and ComputeMaskRows in the given form, which must run.
void ComputeMasksAs(Kind kind, const char* p, size_t count, Masks* out);
void ComputeMaskRowsAs(Kind kind, const char* p, size_t count, uint64_t* rows, size_t stride);

// The offset of the first CR or NUL in p[0, n), or n; only p[0, n) is read. The fastest form
// the processor runs is used.
size_t FindCrOrNul(const char* p, size_t n);
// FindCrOrNul in the given form, which must run.
size_t FindCrOrNulAs(Kind kind, const char* p, size_t n);

}  // namespace ZbkConvert::zbk_blocks
