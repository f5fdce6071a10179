/*
 * Drives the rate control as an encoder would: set up a bit rate, frame rate, group length and
 * starting QP, then call rc_picture_qp once a picture with a bit count and the position in the
 * group. The state carries over between calls, so their order matters. Positions 0 and 1 follow
 * rules of their own, and from position 2 the QP moves by at most 3 within 10 to 47.
 */
#include "RateControl.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tovric/Result.h"

namespace tovric {
namespace {

TEST(RateControl, QstepTable) {
    EXPECT_DOUBLE_EQ(qstep(0), 0.625);
    EXPECT_DOUBLE_EQ(qstep(4), 1.0);
    EXPECT_DOUBLE_EQ(qstep(10), 2.0);
    EXPECT_DOUBLE_EQ(qstep(47), 1.125 * 128);
    // The round trip starts at 10 because the inverse limits its answer to 10 to 47, whatever the
    // step.
    for (int q = 10; q <= 47; ++q) EXPECT_EQ(qstep_to_qp(qstep(q)), q) << q;
    struct Case {
        double x;
        int qp;
    } cases[] = {
        {0.0, 10}, {1.9, 10}, {145.0, 47}, {1e30, 47}, {2.6, 12},
        {2.7, 13}, {3.0, 13}, {3.01, 14},  {-5.0, 10}};  // the nearest step, ties to the lower
    // The steps at QP 13 and 14 are 2.75 and 3.25. 3.0 lies exactly between them and gives 13,
    // while 3.01 is nearer the upper one and gives 14.
    for (const Case& c : cases) EXPECT_EQ(qstep_to_qp(c.x), c.qp) << c.x;
}

TEST(RateControl, CreateSetsTheBudget) {
    TovricRateControl* rc = nullptr;
    ASSERT_EQ(rc_create(&rc, 300000, 30.0, 30, 28), TOVRIC_OK);
    ASSERT_NE(rc, nullptr);
    // 300000 bits over 30 pictures is 10000 a picture, and target2 holds twice that. The group
    // budget divides by 2 again to reach 300000.
    EXPECT_EQ(rc->target2, 20000);
    EXPECT_FLOAT_EQ(rc->target_f, 20000.0f);
    EXPECT_EQ(rc->qp_current, 28);
    EXPECT_EQ(rc->qp_prev, 28);
    EXPECT_DOUBLE_EQ(rc->x1, 20000.0);
    EXPECT_EQ(rc->gop_bits_left, 30 * 20000 / 2);
    EXPECT_EQ(rc->qp_min, 10);
    EXPECT_EQ(rc->qp_max, 47);
    EXPECT_TRUE(rc->rc_first);
    rc_destroy(rc);
    EXPECT_EQ(rc_create(nullptr, 1, 1, 1, 1), TOVRIC_E_BAD_ARGUMENT);
}

TEST(RateControl, FirstAndSecondPicturesOfAGroupSkipTheModel) {
    TovricRateControl rc;
    rc_init(&rc, 300000, 30.0, 10, 30);
    EXPECT_EQ(rc_picture_qp(&rc, 0, 0), 30);  // first call: the configured QP
    EXPECT_FALSE(rc.rc_first);
    EXPECT_EQ(rc.last_bits, 8000);                // raised to 0.4 x target2
    // 90000 bits is well over budget, yet the QP does not react at this position.
    EXPECT_EQ(rc_picture_qp(&rc, 90000, 1), 30);  // second picture: the I-picture QP
    // A new group: the mean of the recent steps, bounded by 3 from the last I-picture QP.
    const int q = rc_picture_qp(&rc, 5000, 0);
    EXPECT_GE(q, 27);
    EXPECT_LE(q, 33);
    EXPECT_EQ(rc.qp_last_i, q);
    EXPECT_EQ(rc_picture_qp(&rc, 5000, 1), q);
}

TEST(RateControl, OverspendingRaisesTheQuantiserByThree) {
    TovricRateControl rc;
    rc_init(&rc, 300000, 30.0, 30, 20);
    rc_picture_qp(&rc, 10000, 0);
    rc_picture_qp(&rc, 10000, 1);
    int prev = rc.qp_prev;
    const int q = rc_picture_qp(&rc, 200000, 2);  // far above twice the target
    EXPECT_EQ(q, prev + 3);
    prev = q;
    EXPECT_EQ(rc_picture_qp(&rc, 400000, 3), std::min(prev + 3, 47));
    // At 3 a picture, a QP of 20 reaches 47 in nine steps, so the group ends at the upper limit.
    for (int c = 4; c < 30; ++c) EXPECT_LE(rc_picture_qp(&rc, 400000, c), 47);
    EXPECT_EQ(rc.qp_current, 47);
}

TEST(RateControl, QuantiserStaysInRangeAndMovesByAtMostThree) {
    TovricRateControl rc;
    rc_init(&rc, 500000, 25.0, 12, 26);
    srand(5);
    int prev = rc_picture_qp(&rc, 0, 0);
    for (int pic = 1; pic < 600; ++pic) {
        const int c = pic % 12;
        const int bits =
            (pic / 50) % 2 ? rand() % 200000 : rand() % 2000;  // phases of big and tiny pictures
        const int q = rc_picture_qp(&rc, bits, c);
        // Positions 0 and 1 may jump, so they are not checked. prev is still updated there, which
        // makes position 2 compare with position 1.
        if (c >= 2) {
            EXPECT_GE(q, 10);
            EXPECT_LE(q, 47);
            EXPECT_LE(std::abs(q - prev), 3) << pic;
        }
        prev = q;
    }
}

TEST(RateControl, ShortGroupsAndOddSettingsStayDefined) {
    for (int gop : {0, 1, 2, 3}) {
        TovricRateControl rc;
        rc_init(&rc, 100000, 0.0, gop, 30);  // a frame rate of 0 is taken as 1
        for (int pic = 0; pic < 40; ++pic) {
            // A group length of 0 lets the position run on to 39. Length 1 starts a new group at
            // each picture, and 3 is the first length here to reach position 2.
            const int c = gop > 0 ? pic % gop : pic;
            const int q = rc_picture_qp(&rc, pic * 1000, c);
            EXPECT_GE(q, 0);
            EXPECT_LE(q, 51);
        }
    }
}

}  // namespace
}  // namespace tovric
