// Where a stream's bits go: with TOVRIC_BIT_REPORT defined (a measuring build, never the shipped
// library) the decoder counts the bits it reads by pass and macroblock type, and the coefficient
// bits among them, and the codes of lossless coefficients, into the tally that the calling thread
// installs. Without it nothing is counted.
#pragma once

#include <cstdint>

#ifdef TOVRIC_BIT_REPORT

#include "BitStream.h"

namespace tovric {

struct BitTally {
    // [pass][mb_type]; MB_CODED (3) is further split by [pass][submode].
    int64_t count[2][6] = {};
    int64_t bits[2][6] = {};
    int64_t residual[2][6] = {};
    int64_t sub_count[2][4] = {};
    int64_t sub_bits[2][4] = {};
    int64_t sub_residual[2][4] = {};
    int64_t slice_header_bits = 0;
    int64_t residual_now = 0;  // coefficient bits of the macroblock being read
    int pass_now = 0;          // pass of the macroblock being read
    // Coefficients of the lossless blocks by [pass]: all of them, and the escapes among them
    // (levels and runs past the pair table), with their bits (code and sign).
    int64_t lossless_codes[2] = {};
    int64_t lossless_code_bits[2] = {};
    int64_t escapes[2] = {};
    int64_t escape_bits[2] = {};
};

// The tally of the calling thread's decode (decode with one worker to count every slice).
extern thread_local BitTally* bit_tally;

// Adds the bits a coefficient reader takes to the macroblock's residual count.
class ResidualBits {
public:
    explicit ResidualBits(const BitReader* br) : br_(br), left_(br_bits_left(br)) {}
    ~ResidualBits() {
        if (bit_tally) bit_tally->residual_now += left_ - br_bits_left(br_);
    }
    ResidualBits(const ResidualBits&) = delete;
    ResidualBits& operator=(const ResidualBits&) = delete;

private:
    const BitReader* br_;
    int64_t left_;
};

}  // namespace tovric

#define TOVRIC_TALLY_RESIDUAL(s) ::tovric::ResidualBits tovric_residual_bits_((s)->br)
#else
#define TOVRIC_TALLY_RESIDUAL(s) static_cast<void>(0)
#endif
