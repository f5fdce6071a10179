// The Chinese brush's strokes compared with stored reference pictures, and a live stroke compared
// with the replay of its points.
#include <gtest/gtest.h>

#include "OrviChineseBrushSkia.h"
#include "PenPictures.h"

namespace {

using Orvi::PenEvent;
using pen_test::PictureCase;

// The sizes 6 and 20 are the smallest and largest the brush's settings allow, and 12 lies between
// them. A picture's name repeats its row's curve flag, input and size, so a changed row needs a
// changed name.
const PictureCase kCases[] = {
    {"chinese_curve_tablet_12", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 12},
    {"chinese_line_tablet_12", false, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 12},
    {"chinese_curve_finger_12", true, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 12},
    {"chinese_line_finger_12", false, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 12},
    {"chinese_curve_tablet_6", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 6},
    {"chinese_curve_tablet_20", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 20},
    {"chinese_line_tablet_20", false, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 20},
    {"chinese_curve_finger_6", true, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 6},
};

// Both tests take the same table and the same opaque colour, so a row added above runs through the
// picture comparison and the replay alike.
TEST(ChineseBrushPictures, StrokesMatchTheirReferences) {
    pen_test::ExpectStrokesMatchTheirReferences<Orvi::ChineseBrushSkia>("OrviChineseBrush",
                                                                        int(0xFF1A3C8E), kCases);
}

// The rows give only the settings here; the replay is judged against the live stroke.
TEST(ChineseBrushPictures, ReplayAgreesWithTheLiveStroke) {
    pen_test::ExpectReplayAgreesWithTheLiveStroke<Orvi::ChineseBrushSkia>("OrviChineseBrush",
                                                                          int(0xFF1A3C8E), kCases);
}

}  // namespace
