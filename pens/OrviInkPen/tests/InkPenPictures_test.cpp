// The ink pen's strokes compared with stored reference pictures, and a live stroke compared with
// the replay of its points.
#include <gtest/gtest.h>

#include "OrviInkPenSkia.h"
#include "PenPictures.h"

namespace {

using Orvi::PenEvent;
using pen_test::PictureCase;

// Each row gives the picture's name, whether curves are on, the tool type, the source and the pen
// size. Sizes 1 and 16 are the ends of the pen's setting range, and 10 is its size after
// Construct. The finger rows also exercise the pressures made from point distances, which the
// tablet rows never reach.
const PictureCase kCases[] = {
    {"ink_curve_tablet_10", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 10},
    {"ink_line_tablet_10", false, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 10},
    {"ink_curve_finger_10", true, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 10},
    {"ink_line_finger_10", false, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 10},
    {"ink_curve_tablet_1", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 1},
    {"ink_curve_tablet_16", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 16},
    {"ink_line_tablet_16", false, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 16},
    {"ink_curve_finger_1", true, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 1},
};

TEST(InkPenPictures, StrokesMatchTheirReferences) {
    pen_test::ExpectStrokesMatchTheirReferences<Orvi::InkPenSkia>("OrviInkPen", int(0xFF1A3C8E),
                                                                  kCases);
}

// A live stroke draws its circles as events arrive while a replay groups them in batches, so a
// change to either path must keep the two in step.
TEST(InkPenPictures, ReplayAgreesWithTheLiveStroke) {
    pen_test::ExpectReplayAgreesWithTheLiveStroke<Orvi::InkPenSkia>("OrviInkPen", int(0xFF1A3C8E),
                                                                    kCases);
}

}  // namespace
