// The ink pen library's entry points, called directly and through the module loaded by file name:
// the glue tests every pen selecter module runs, with the ink pen's own names and values.
#include "OrviInkPen.h"
#include "PenGlueTests.h"

namespace {

using pen_test::GlueCase;
using pen_test::PenGlue;

Orvi::IPenSelecter* Selecter(Orvi::PenModule::Handle h) {
    return reinterpret_cast<Orvi::InkPen*>(h);
}

INSTANTIATE_TEST_SUITE_P(InkPen, PenGlue,
                         ::testing::Values(GlueCase{"InkPen", "OrviInkPen.dll", 10, 1, 16, 6, true,
                                                    Selecter}));

}  // namespace
