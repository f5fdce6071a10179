// Picture-level rate control: a bit budget per group of pictures with a buffer model and the
// rate model R = x1 / Qstep fitted to the last picture. Picks each picture's quantiser.
#pragma once

#include <cstdint>

namespace tovric {

struct TovricRateControl {
    int32_t bitrate;  // bits per second
    double frame_rate;
    int32_t gop;      // pictures per group (the intra period)
    int32_t qp_init;  // the configured quantiser
    int32_t target2;  // twice the bit target of the next picture
    float target_f;
    float rc_weight;
    int32_t last_bits;
    int32_t qp_current;
    int32_t qp_prev;
    int32_t qp_last_i;
    int32_t qp_min;
    int32_t qp_max;
    int32_t qp_max_change;
    double x1;
    double qstep_hist[21];
    int32_t bits_hist[21];
    int32_t gop_bits_left;
    double buffer;
    double buffer_target;
    double buffer_start;
    double per_picture_left;
    bool rc_first;
};

// Quantiser step of QP 0..51.
double qstep(int qp);
// The quantiser 10..47 whose step is nearest to x (ties to the lower one).
int qstep_to_qp(double x);

// Creates the state. 0, -102 (no memory) or -105 (null out).
int rc_create(TovricRateControl** out, int32_t bitrate, double frame_rate, int32_t gop,
              int32_t qp_init);
// Sets up a caller-owned state as rc_create does.
void rc_init(TovricRateControl* rc, int32_t bitrate, double frame_rate, int32_t gop,
             int32_t qp_init);
// Quantiser of the next picture, from the bits of the previous one and the next picture's index
// in its group (0 = first).
int rc_picture_qp(TovricRateControl* rc, int32_t bits_of_previous_picture, int index_in_gop);
void rc_destroy(TovricRateControl* rc);

}  // namespace tovric
