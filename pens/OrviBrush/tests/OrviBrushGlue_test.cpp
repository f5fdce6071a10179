// The brush library loaded by file name as the plug-in framework loads it, driven through its
// entry points.
#include <gtest/gtest.h>

#include "PenFixture.h"
#include "PenModule.h"
#include "orvi/DynamicLibrary.h"
#include "orvi/PenModuleEntryPoints.h"

namespace {

using namespace pen_test;
using namespace Orvi::PenModule;

// Follows one handle through its life: init makes it, construct builds the renderer, size, colour
// and bitmap are set before the first draw, and finalize ends it while the library is still
// loaded.
TEST(BrushModule, LoadsAndDrawsThroughItsEntryPoints) {
    Orvi::DynamicLibrary lib;
    ASSERT_TRUE(OpenPenModule(lib, "OrviBrush.dll"));
    auto init = lib.Function<InitFn>("native_init");
    auto construct = lib.Function<ConstructFn>("native_construct");
    auto setBitmap = lib.Function<SetBitmapFn>("native_setBitmap");
    auto setSize = lib.Function<SetSizeFn>("native_setSize");
    auto getSize = lib.Function<GetSizeFn>("native_getSize");
    auto getMax = lib.Function<GetMaxSettingValueFn>("native_getMaxSettingValue");
    auto setColor = lib.Function<SetColorFn>("native_setColor");
    auto getColor = lib.Function<GetColorFn>("native_getColor");
    auto attribute = lib.Function<GetPenAttributeFn>("native_getPenAttribute");
    auto draw = lib.Function<DrawFn>("native_draw");
    auto finalize = lib.Function<FinalizeFn>("native_finalize");
    const Handle h = init();
    ASSERT_NE(h, 0);
    ASSERT_TRUE(construct(h));
    EXPECT_EQ(getSize(h), 0.0f);
    EXPECT_EQ(getMax(h), 20.0f);
    EXPECT_TRUE(attribute(h, 0));
    EXPECT_FALSE(attribute(h, 1));
    EXPECT_TRUE(setColor(h, 0x00336699));
    // The alpha of 0x00 does not survive, since the pen keeps its colour opaque.
    EXPECT_EQ(uint32_t(getColor(h)), 0xFF336699u);
    EXPECT_TRUE(setSize(h, 8));
    Target t(64, 64);
    ASSERT_TRUE(setBitmap(h, &t.bitmap));
    Orvi::RectF r{};
    Motion down(0, 20, 20, 1), move(2, 30, 30, 1), up(1, 40, 30, 1);
    EXPECT_TRUE(draw(h, down.e, &r));
    EXPECT_TRUE(draw(h, move.e, &r));
    EXPECT_TRUE(draw(h, up.e, &r));
    // The move's point is only the control point of the closing curve, which passes through
    // (31.25, 28.75). That is under 2 pixels away and the stroke's radius there is over 4, so the
    // pixel is fully covered.
    EXPECT_EQ(t.At(30, 30), 0xFF336699u);
    finalize(h);
}

}  // namespace
