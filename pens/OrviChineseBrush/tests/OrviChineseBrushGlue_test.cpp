// The Chinese brush library's entry points, called directly and through the module loaded by file
// name: the glue tests every pen selecter module runs, with the Chinese brush's own names and
// values.
#include "OrviChineseBrush.h"
#include "PenGlueTests.h"

namespace {

using pen_test::GlueCase;
using pen_test::PenGlue;

Orvi::IPenSelecter* Selecter(Orvi::PenModule::Handle h) {
    return reinterpret_cast<Orvi::ChineseBrush*>(h);
}

INSTANTIATE_TEST_SUITE_P(ChineseBrush, PenGlue,
                         ::testing::Values(GlueCase{"ChineseBrush", "OrviChineseBrush.dll", 6, 6,
                                                    20, 7, false, Selecter}));

}  // namespace
