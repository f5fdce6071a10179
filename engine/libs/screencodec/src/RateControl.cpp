/*
 * Chooses a quantiser per picture from a bit budget, a virtual buffer and a history of recent
 * steps and sizes, all kept in one TovricRateControl. The caller sets the state up once, then
 * calls rc_picture_qp in coding order with the size of the picture just coded and the index of the
 * next one. Index 0 takes its quantiser from the mean step of the history, index 1 repeats it, and
 * later pictures use the rate model. Each call depends on what the previous one stored, so calls
 * cannot be skipped or reordered.
 */
#include "RateControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "tovric/Result.h"

namespace tovric {

namespace {

constexpr int kQpMin = 10;
constexpr int kQpMax = 47;
constexpr int kQpMaxChange = 3;
// Must equal the length of qstep_hist and bits_hist in the state, which are indexed up to kHistory
// - 1.
constexpr int kHistory = 21;

// Truncation toward zero that saturates instead of overflowing (NaN gives 0).
int32_t to_int(double v) {
    if (!(v == v)) return 0;
    // The range tests come before the cast because converting an out-of-range double to an integer
    // is undefined.
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

int32_t sat32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Bits a picture at the nominal rate.
double per_picture(const TovricRateControl* rc) {
    return rc->bitrate / rc->frame_rate;
}

}  // namespace

double qstep(int qp) {
    static constexpr double kBase[6] = {0.625, 0.6875, 0.8125, 0.875, 1.0, 1.125};
    qp = std::clamp(qp, 0, 51);
    // The step doubles every six QPs: QP 28 gives 1.0 * 16 = 16.
    return kBase[qp % 6] * static_cast<double>(1 << (qp / 6));
}

int qstep_to_qp(double x) {
    if (!(x >= qstep(kQpMin))) return kQpMin;  // NaN included
    // This also catches infinity, on which the halving loop below would never end.
    if (x > qstep(kQpMax)) return kQpMax;
    int n = 0;
    while (x > 1.125) {
        x /= 2;
        ++n;
    }
    int r = 5;
    // The limits are midpoints between neighbouring entries of kBase. An x of 17 is halved four
    // times to 1.0625, which still counts as r = 4 and gives QP 28.
    if (x <= 0.65625)
        r = 0;
    else if (x <= 0.75)
        r = 1;
    else if (x <= 0.84375)
        r = 2;
    else if (x <= 0.9375)
        r = 3;
    else if (x <= 1.0625)
        r = 4;
    return 6 * n + r;
}

void rc_init(TovricRateControl* rc, int32_t bitrate, double frame_rate, int32_t gop,
             int32_t qp_init) {
    std::memset(static_cast<void*>(rc), 0, sizeof(*rc));
    rc->bitrate = bitrate;
    // A frame rate that is not a positive number would make every budget infinite.
    rc->frame_rate = (frame_rate > 0 && std::isfinite(frame_rate)) ? frame_rate : 1.0;
    rc->gop = gop;
    rc->qp_init = qp_init;
    rc->rc_weight = 1.0f;
    // Needs bitrate and frame_rate set above. At 3,000,000 bits per second and 30 pictures per
    // second, target2 is 200,000.
    rc->target2 = to_int(per_picture(rc) * 2);
    rc->target_f = static_cast<float>(rc->target2);
    rc->qp_current = rc->qp_prev = qp_init;
    rc->x1 = rc->target2;
    rc->qp_min = kQpMin;
    rc->qp_max = kQpMax;
    rc->qp_max_change = kQpMaxChange;
    rc->gop_bits_left = sat32((static_cast<int64_t>(gop) * rc->target2) / 2);
    // Makes the next rc_picture_qp call seed the history instead of charging b to the budget.
    rc->rc_first = true;
}

int rc_create(TovricRateControl** out, int32_t bitrate, double frame_rate, int32_t gop,
              int32_t qp_init) {
    if (!out) return TOVRIC_E_BAD_ARGUMENT;
    *out = nullptr;
    auto* rc = new (std::nothrow) TovricRateControl;
    if (!rc) return TOVRIC_E_NO_MEMORY;
    rc_init(rc, bitrate, frame_rate, gop, qp_init);
    *out = rc;
    return TOVRIC_OK;
}

void rc_destroy(TovricRateControl* rc) {
    delete rc;
}

int rc_picture_qp(TovricRateControl* rc, int32_t b, int c) {
    if (!rc) return kQpMin;
    const int gop = rc->gop;
    if (rc->rc_first) {
        rc->target2 = to_int(per_picture(rc) * 2);
        rc->target_f = rc->rc_weight * static_cast<float>(rc->target2);
        // The floor is 80% of one picture's target, as target2 holds two; a tiny picture cannot
        // distort the model.
        rc->last_bits = std::max(b, to_int(0.4 * rc->target2));
        rc->qp_prev = rc->qp_last_i = rc->qp_init;
        rc->x1 = 2.0 * rc->target2 * rc->qp_init;
        rc->qstep_hist[0] = qstep(rc->qp_current);
        rc->bits_hist[0] = rc->last_bits;
        rc->buffer = 0;
        rc->rc_first = false;
    } else {
        // Buffer and budget of the group.
        if (c > 0) {
            // The buffer gains the bits spent and drains one nominal picture, never below zero:
            // 20,000 + 150,000 - 100,000 = 70,000.
            rc->buffer = std::max(0.0, rc->buffer + b - to_int(per_picture(rc)));
            rc->gop_bits_left = sat32(static_cast<int64_t>(rc->gop_bits_left) - b);
        } else {
            // A new group gets its nominal bits less what the buffer still holds.
            rc->gop_bits_left =
                sat32(static_cast<int64_t>(to_int(gop * per_picture(rc))) - to_int(rc->buffer));
        }
        // Quantiser by position in the group. Groups shorter than 3 pictures keep every
        // divisor at 1 or more.
        if (c == 0) {
            // With indices running 0 to gop - 1, the first group leaves gop - 1 history entries,
            // so the mean takes in no unfilled zeros.
            const int n = std::clamp(gop - 1, 1, kHistory);
            double sum = 0;
            for (int i = 0; i < n; ++i) sum += rc->qstep_hist[i];
            // Longer groups start finer: 1 QP lower from 15 pictures, 2 from 30.
            int q = qstep_to_qp(sum / n) - std::min(gop / 15, 2);
            q = std::clamp(q, rc->qp_last_i - rc->qp_max_change, rc->qp_last_i + rc->qp_max_change);
            q = std::clamp(q, rc->qp_min, rc->qp_max);
            rc->qp_current = rc->qp_last_i = q;
        } else if (c == 1) {
            rc->qp_current = rc->qp_last_i;
        } else {
            // The target level starts at the buffer's level at index 2 and falls evenly: with gop
            // 12 and 50,000 bits, by 5,000 a picture.
            if (c == 2)
                rc->buffer_target = rc->buffer_start = rc->buffer;
            else
                rc->buffer_target -= rc->buffer_start / std::max(gop - 2, 1);
            rc->per_picture_left = static_cast<double>(rc->gop_bits_left / std::max(gop - c, 1));
            // Half the gap to the target level corrects the nominal size: a buffer 10,000 above
            // target takes off 5,000.
            const int32_t t = sat32(static_cast<int64_t>(to_int(per_picture(rc))) -
                                    to_int(-0.5 * (rc->buffer_target - rc->buffer)));
            rc->target2 =
                sat32(2 * static_cast<int64_t>(to_int(0.5 * t + 0.5 * rc->per_picture_left)));
            rc->target_f = rc->rc_weight * static_cast<float>(rc->target2);
            rc->last_bits = std::max(b, to_int(0.4 * rc->target2));
            for (int i = kHistory - 1; i > 0; --i) {
                rc->qstep_hist[i] = rc->qstep_hist[i - 1];
                rc->bits_hist[i] = rc->bits_hist[i - 1];
            }
            // qp_current still holds the previous picture's quantiser here, so it pairs with that
            // picture's bits. Choosing the new one first would break the fit.
            rc->qstep_hist[0] = qstep(rc->qp_current);
            rc->bits_hist[0] = rc->last_bits;
            rc->x1 = rc->qstep_hist[0] * rc->bits_hist[0];
        }
    }
    if (c >= 2) {
        const int64_t r = static_cast<int64_t>(rc->target2) - rc->last_bits;
        // The last picture alone used more than two pictures' target, so the quantiser rises by
        // the full allowed change.
        if (r < 0) {
            rc->qp_current = std::clamp(rc->qp_prev + rc->qp_max_change, rc->qp_min, rc->qp_max);
        } else {
            // The remainder is held to at least target2 / 4. With target2 192,000, last_bits
            // 170,000 and step 16, r = 22,000 becomes 48,000; the model asks for step 56.7, QP 39,
            // and the change limit turns 28 into 31.
            int64_t rr = std::max<int64_t>(r, to_int(rc->target_f / (rc->rc_weight * 4)));
            if (rr < 1) rr = 1;  // no budget left: the model's largest step
            const float step = static_cast<float>(rc->x1 / static_cast<double>(rr));
            int q = qstep_to_qp(step);
            q = std::clamp(q, rc->qp_prev - rc->qp_max_change, rc->qp_prev + rc->qp_max_change);
            rc->qp_current = std::clamp(q, rc->qp_min, rc->qp_max);
        }
    }
    rc->qp_prev = rc->qp_current;
    return rc->qp_current;
}

}  // namespace tovric
