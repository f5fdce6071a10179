// The brush's strokes compared with stored reference pictures, and a live stroke compared with
// the replay of its points.
#include <gtest/gtest.h>

#include "OrviBrushSkia.h"
#include "PenPictures.h"

namespace {

using Orvi::PenEvent;
using pen_test::PictureCase;

// The curved cases use sizes on both sides of 5, where AddBrushPoint changes its method: 4 gives
// ribbons at any speed, while 12 and 20 also stamp their first and slow segments.
const PictureCase kCases[] = {
    {"brush_curve_tablet_12", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 12},
    {"brush_curve_tablet_4", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 4},
    {"brush_curve_tablet_20", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 20},
    {"brush_line_tablet_12", false, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 12},
    {"brush_curve_finger_12", true, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 12},
    {"brush_line_finger_6", false, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 6},
};

TEST(BrushPictures, StrokesMatchTheirReferences) {
    pen_test::ExpectStrokesMatchTheirReferences<Orvi::BrushSkia>("OrviBrush", int(0xFF8E1A3C),
                                                                 kCases);
}

// A live curve is filled after each accepted point and a replay in larger batches, so the two
// agree only while both group the pieces of a point alike.
TEST(BrushPictures, ReplayAgreesWithTheLiveStroke) {
    pen_test::ExpectReplayAgreesWithTheLiveStroke<Orvi::BrushSkia>("OrviBrush", int(0xFF8E1A3C),
                                                                   kCases);
}

}  // namespace
