// The pencil's strokes compared with stored reference pictures, and a live stroke compared with
// the replay of its points.
#include <gtest/gtest.h>

#include "OrviPencilSkia.h"
#include "PenPictures.h"

namespace {

using Orvi::PenEvent;
using pen_test::PictureCase;

// Both tests below run this table, so a new row adds a case to each. A name spells out its row's
// mode, input and size and has to stay in step with them. Sizes 1 and 8 are the ends of the
// pencil's setting range.
const PictureCase kCases[] = {
    {"pencil_curve_tablet_4", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 4},
    {"pencil_line_tablet_4", false, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 4},
    {"pencil_curve_finger_4", true, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 4},
    {"pencil_line_finger_4", false, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 4},
    {"pencil_curve_tablet_1", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 1},
    {"pencil_curve_tablet_8", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 8},
    {"pencil_line_tablet_8", false, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 8},
    {"pencil_curve_finger_1", true, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 1},
};

// A change to stamp spacing, width or image order can show up here even when the numeric stamp
// tests still pass.
TEST(PencilPictures, StrokesMatchTheirReferences) {
    pen_test::ExpectStrokesMatchTheirReferences<Orvi::PencilSkia>("OrviPencil", int(0xFF1A3C8E),
                                                                  kCases);
}

// Live drawing and replay enter the renderer through different methods, so a change to one path
// has to be matched in the other.
TEST(PencilPictures, ReplayAgreesWithTheLiveStroke) {
    pen_test::ExpectReplayAgreesWithTheLiveStroke<Orvi::PencilSkia>("OrviPencil", int(0xFF1A3C8E),
                                                                    kCases);
}

}  // namespace
