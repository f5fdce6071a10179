// The pencil library's entry points, called directly and through the module loaded by file name:
// the glue tests every pen selecter module runs, with the pencil's own names and values.
#include "OrviPencil.h"
#include "PenGlueTests.h"

namespace {

using pen_test::GlueCase;
using pen_test::PenGlue;

Orvi::IPenSelecter* Selecter(Orvi::PenModule::Handle h) {
    return reinterpret_cast<Orvi::Pencil*>(h);
}

INSTANTIATE_TEST_SUITE_P(Pencil, PenGlue,
                         ::testing::Values(GlueCase{"Pencil", "OrviPencil.dll", 10, 1, 8, 7, false,
                                                    Selecter}));

}  // namespace
