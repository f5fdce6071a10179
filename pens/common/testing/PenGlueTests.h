/*
 * Takes a pen handle through its life: native_init makes it, native_construct gives it a renderer,
 * native_setBitmap gives the renderer a target, motion events draw, and native_finalize ends it.
 * GluePen covers the first and last step, so each test decides how far along the pen is when it is
 * probed. GlueCase carries the values in which pens differ. Ink is judged from the pixels of a
 * Target, refusals from the returned bool and the Orvi::Error value, which outlives a call and so
 * is reset before a check. The last test walks the same path through function pointers taken from
 * the loaded module.
 */
#pragma once

// The glue tests every pen selecter module runs: its entry points called directly (the same code
// the module exports), and through the module itself, loaded by file name as the plug-in framework
// loads it. Each pen's test program includes this header once and instantiates PenGlue with the
// pen's own names and values:
//
//     INSTANTIATE_TEST_SUITE_P(Pencil, PenGlue, ::testing::Values(pen_test::GlueCase{...}));

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PenFixture.h"
#include "PenModule.h"
#include "kavel_test/LogCapture.h"
#include "orvi/DynamicLibrary.h"
#include "orvi/Error.h"
#include "orvi/MotionEvent.h"
#include "orvi/OrviPenSelecter.h"
#include "orvi/PenModuleEntryPoints.h"
#include "orvi/PluginInterfaceVersion.h"
#include "orvi/String.h"

extern "C" {
Orvi::PenModule::Handle native_init();
void native_finalize(Orvi::PenModule::Handle);
bool native_construct(Orvi::PenModule::Handle);
void native_onLoad(Orvi::PenModule::Handle);
void native_onUnload(Orvi::PenModule::Handle);
bool native_setProperty(Orvi::PenModule::Handle, void*);
bool native_getProperty(Orvi::PenModule::Handle, void*);
bool native_draw(Orvi::PenModule::Handle, Orvi::MotionEvent*, Orvi::RectF*);
bool native_redraw(Orvi::PenModule::Handle, Orvi::MotionEvent*, Orvi::RectF*, int32_t);
bool native_setBitmap(Orvi::PenModule::Handle, Orvi::Bitmap*);
bool native_setSize(Orvi::PenModule::Handle, float);
float native_getSize(Orvi::PenModule::Handle);
float native_getMinSettingValue(Orvi::PenModule::Handle);
float native_getMaxSettingValue(Orvi::PenModule::Handle);
bool native_setColor(Orvi::PenModule::Handle, int32_t);
int32_t native_getColor(Orvi::PenModule::Handle);
bool native_setCurveEnabled(Orvi::PenModule::Handle, bool);
bool native_isCurveEnabled(Orvi::PenModule::Handle);
Orvi::RectF native_getStrokeRect(Orvi::PenModule::Handle, Orvi::PointF*, float*, int32_t*, int32_t,
                                 float, bool, Orvi::String*);
bool native_setAdvancedSetting(Orvi::PenModule::Handle, Orvi::String*);
const Orvi::String* native_getAdvancedSetting(Orvi::PenModule::Handle);
bool native_getPenAttribute(Orvi::PenModule::Handle, int32_t);
// The copy linked into the test program; the module test compares the loaded module's record with
// it.
extern const OrviPluginInterfaceVersion orvi_plugin_interface_version;
}

namespace pen_test {

// What one pen's glue answers.
struct GlueCase {
    // Also the class name in the expected log lines, where "Glue" is appended to it, so it must
    // match the pen's class exactly.
    const char* pen;         // the name its log lines carry: "InkPen"
    const char* moduleFile;  // the module's name in the pen list: "OrviInkPen.dll"
    float defaultSize;       // its renderer's size when constructed
    float minSize;
    float maxSize;
    // Must differ from defaultSize, or the read-back and the reset by a second native_construct
    // would pass without either having happened. It is compared exactly, so it must come back
    // unrounded.
    float otherSize;   // a size inside the range, set and read back
    // False skips only the check between down and up; ink is still required once the up is drawn.
    bool marksOnDown;  // a lone down event already leaves ink
    // The pen object behind a handle, as the pen's own class.
    Orvi::IPenSelecter* (*selecter)(Orvi::PenModule::Handle);
};

// GoogleTest finds this by argument-dependent lookup and prints the pen's name for a failed case
// instead of the struct's raw bytes.
inline void PrintTo(const GlueCase& c, std::ostream* os) {
    *os << c.pen;
}

class PenGlue : public ::testing::TestWithParam<GlueCase> {
protected:
    // One pen made and ended through the entry points.
    struct GluePen {
        // Stops short of native_construct, so a test can look at a pen that has no renderer yet.
        GluePen() : h(native_init()) {}
        // Runs on an early return from a failed ASSERT too. A test that finalizes by hand sets h
        // to 0 first, which makes this a call with null.
        ~GluePen() { native_finalize(h); }
        // A copy would finalize the same handle a second time.
        GluePen(const GluePen&) = delete;
        GluePen& operator=(const GluePen&) = delete;
        Orvi::PenModule::Handle h;
    };

    // Draws a short stroke through native_draw and native_redraw.
    static void Stroke(Orvi::PenModule::Handle h, int32_t flag) {
        Orvi::RectF r{};
        Motion down(0, 20, 20, 1), move(2, 40, 25, 1), move2(2, 60, 40, 1), up(1, 70, 60, 1);
        EXPECT_TRUE(native_draw(h, down.e, &r));
        EXPECT_TRUE(native_draw(h, move.e, &r));
        EXPECT_TRUE(native_draw(h, move2.e, &r));
        EXPECT_TRUE(native_draw(h, up.e, &r));
        // The replayed points run from (10, 83.3) to (70, 103.3), below the live stroke's y of 20
        // to 60, so the two strokes cover different parts of a 128 x 128 bitmap.
        Orvi::MotionEvent* replay =
            Orvi::MotionEvent::Obtain(1, 70, 80, Orvi::PenEvent::TOOLTYPE_ORVI);
        for (float x : {10.f, 30.f, 50.f, 70.f})
            replay->SetEvent(2, 2, x, 80 + x / 3, 0.8f, 0x6002);
        // EXPECT, not ASSERT: a fatal failure would return before the Release below.
        EXPECT_TRUE(native_redraw(h, replay, &r, flag));
        Orvi::MotionEvent::Release(replay);
    }
};

// Passes by not crashing. GluePen's destructor depends on this once a test has zeroed its handle.
TEST_P(PenGlue, FinalizeIgnoresNull) {
    native_finalize(0);
}

// A handle without a renderer must answer with zero, false or null, and refuse setters and draws,
// rather than reach through a missing renderer.
TEST_P(PenGlue, ValuesBeforeConstruct) {
    GluePen pen;
    ASSERT_NE(pen.h, 0);
    Target t(16, 16);
    Orvi::PointF pts[2] = {{1, 2}, {3, 4}};
    Orvi::RectF r{};
    Motion down(0, 5, 5, 1);
    // Clears what an earlier test may have left, so the 0 expected at the end speaks for the calls
    // in between.
    Orvi::Error::SetError(0);
    EXPECT_EQ(native_getSize(pen.h), 0.0f);
    EXPECT_EQ(native_getColor(pen.h), 0);
    EXPECT_FALSE(native_isCurveEnabled(pen.h));
    EXPECT_EQ(native_getMinSettingValue(pen.h), 0.0f);
    EXPECT_EQ(native_getMaxSettingValue(pen.h), 0.0f);
    // Two real points and a size of 3 would give a non-empty rectangle on a constructed pen, so
    // the zeros come from the missing renderer and not from empty input.
    const Orvi::RectF sr = native_getStrokeRect(pen.h, pts, nullptr, nullptr, 2, 3, true, nullptr);
    EXPECT_EQ(sr.left, 0.0f);
    EXPECT_EQ(sr.right, 0.0f);
    EXPECT_FALSE(native_draw(pen.h, down.e, &r));
    EXPECT_FALSE(native_setBitmap(pen.h, &t.bitmap));
    EXPECT_FALSE(native_setSize(pen.h, 4));
    EXPECT_FALSE(native_setColor(pen.h, 5));
    EXPECT_FALSE(native_setCurveEnabled(pen.h, true));
    EXPECT_EQ(native_getAdvancedSetting(pen.h), nullptr);
    EXPECT_FALSE(native_getPenAttribute(pen.h, 0));
    EXPECT_EQ(Orvi::Error::GetError(), 0u);  // the pen class sets no error
    EXPECT_TRUE(t.Blank());
}

TEST_P(PenGlue, ConstructedPenAnswersWithItsRenderer) {
    const GlueCase& c = GetParam();
    GluePen pen;
    ASSERT_TRUE(native_construct(pen.h));
    EXPECT_EQ(native_getSize(pen.h), c.defaultSize);
    // Opaque colours are negative as int32_t; the cast lets them be compared as ARGB words.
    EXPECT_EQ(uint32_t(native_getColor(pen.h)), 0xFF000000u);
    EXPECT_TRUE(native_isCurveEnabled(pen.h));
    EXPECT_EQ(native_getMinSettingValue(pen.h), c.minSize);
    EXPECT_EQ(native_getMaxSettingValue(pen.h), c.maxSize);
    EXPECT_TRUE(native_setSize(pen.h, c.otherSize));
    EXPECT_EQ(native_getSize(pen.h), c.otherSize);
    // The alpha passed in is 0 and reads back as FF: the pen keeps the red, green and blue and
    // makes the colour opaque.
    EXPECT_TRUE(native_setColor(pen.h, 0x00336699));
    EXPECT_EQ(uint32_t(native_getColor(pen.h)), 0xFF336699u);
    for (int id : {0, 2, 3}) EXPECT_TRUE(native_getPenAttribute(pen.h, id)) << id;
    for (int id : {1, 4, 9}) EXPECT_FALSE(native_getPenAttribute(pen.h, id)) << id;
    ASSERT_NE(native_getAdvancedSetting(pen.h), nullptr);
    Orvi::String s;
    s.Construct("setting");
    EXPECT_FALSE(native_setAdvancedSetting(pen.h, &s));
    EXPECT_FALSE(native_setAdvancedSetting(pen.h, nullptr));
    Orvi::PointF pts[2] = {{10, 20}, {30, 5}};
    // The points span x 10 to 30 and y 5 to 20. The box grows on each side by the full size
    // passed, 4, not by half of it: 6, 1, 34, 24.
    const Orvi::RectF sr = native_getStrokeRect(pen.h, pts, nullptr, nullptr, 2, 4, true, nullptr);
    EXPECT_EQ(sr.left, 6.0f);
    EXPECT_EQ(sr.top, 1.0f);
    EXPECT_EQ(sr.right, 34.0f);
    EXPECT_EQ(sr.bottom, 24.0f);
    // The engine calls the pen directly on the handle.
    auto* direct = reinterpret_cast<Orvi::Pen*>(pen.h);
    // The cast adjusts no base offset, so the handle's value must itself be the address of the
    // Orvi::Pen part of the object. Changing the order of base classes could break this while the
    // entry points still work.
    EXPECT_EQ(direct->GetSize(), c.otherSize);
    // Constructed again: a fresh renderer.
    EXPECT_TRUE(native_construct(pen.h));
    EXPECT_EQ(native_getSize(pen.h), c.defaultSize);
}

TEST_P(PenGlue, PropertiesChangeNothing) {
    GluePen pen;
    ASSERT_TRUE(native_construct(pen.h));
    // A marker: the property and load calls that follow must leave this size as it is. Each pen
    // has to hold 3 exactly.
    native_setSize(pen.h, 3);
    int anything = 7;
    for (void* p : {static_cast<void*>(nullptr), static_cast<void*>(&anything)}) {
        EXPECT_TRUE(native_setProperty(pen.h, p));
        EXPECT_TRUE(native_getProperty(pen.h, p));
    }
    native_onLoad(pen.h);
    native_onUnload(pen.h);
    EXPECT_EQ(anything, 7);
    EXPECT_EQ(native_getSize(pen.h), 3.0f);
}

TEST_P(PenGlue, RedrawIgnoresItsFourthArgument) {
    std::vector<uint32_t> first;
    // A new pen and bitmap for each flag, so no stroke lies over an earlier one. Pixels are
    // compared for equality, so a pen that varies its marks must repeat the same variation from a
    // fresh start.
    for (int32_t flag : {1, 0, -7}) {
        GluePen pen;
        ASSERT_TRUE(native_construct(pen.h));
        Target t(128, 128);
        ASSERT_TRUE(native_setBitmap(pen.h, &t.bitmap));
        Stroke(pen.h, flag);
        EXPECT_FALSE(t.Blank());
        // Empty on the first pass alone, since the stored picture has 128 x 128 pixels; the passes
        // with 0 and -7 compare against the one with 1.
        if (first.empty())
            first = t.pixels;
        else
            EXPECT_EQ(t.pixels, first) << flag;
    }
}

TEST_P(PenGlue, NullBitmapDetachesAndKeepsTheRenderer) {
    const GlueCase& c = GetParam();
    GluePen pen;
    ASSERT_TRUE(native_construct(pen.h));
    Orvi::IPenSelecter* selecter = c.selecter(pen.h);
    // Held to show that detaching the bitmap leaves the same renderer object in place, with its
    // settings, instead of building another.
    Orvi::Pen* renderer = selecter->Renderer();
    Target t(32, 32);
    ASSERT_TRUE(native_setBitmap(pen.h, &t.bitmap));
    EXPECT_NE(selecter->GetBitmap(), nullptr);
    EXPECT_TRUE(native_setBitmap(pen.h, nullptr));
    EXPECT_EQ(selecter->GetBitmap(), nullptr);
    EXPECT_EQ(selecter->Renderer(), renderer);
    EXPECT_EQ(native_getSize(pen.h), c.defaultSize);
    Orvi::RectF r{};
    Motion down(0, 5, 5, 1);
    Orvi::Error::SetError(0);
    EXPECT_FALSE(native_draw(pen.h, down.e, &r));
    // A constructed pen without a bitmap reports invalid data, whereas a null event on a pen with
    // a bitmap reports an invalid argument further down. An unconstructed pen refuses the draw
    // with no error set.
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_DATA);
    EXPECT_TRUE(native_setBitmap(pen.h, &t.bitmap));
    Motion down2(0, 5, 5, 1), up2(1, 5, 5, 1);
    EXPECT_TRUE(native_draw(pen.h, down2.e, &r));
    if (c.marksOnDown) {
        EXPECT_FALSE(t.Blank());
    }
    EXPECT_TRUE(native_draw(pen.h, up2.e, &r));
    EXPECT_FALSE(t.Blank());
    // A null motion event reaches no pen.
    Orvi::Error::SetError(0);
    EXPECT_FALSE(native_draw(pen.h, nullptr, &r));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_ARG);
}

TEST_P(PenGlue, EveryEntryPointWritesItsLine) {
    const GlueCase& c = GetParam();
    // Must exist before the pen, or the line native_init writes would be missed.
    kavel_test::LogCapture log(3);
    GluePen pen;
    native_construct(pen.h);
    native_onLoad(pen.h);
    native_onUnload(pen.h);
    native_setProperty(pen.h, nullptr);
    native_getProperty(pen.h, nullptr);
    Target t(32, 32);
    native_setBitmap(pen.h, &t.bitmap);
    Stroke(pen.h, 1);
    native_setSize(pen.h, 3);
    native_getSize(pen.h);
    native_getMinSettingValue(pen.h);
    native_getMaxSettingValue(pen.h);
    native_setColor(pen.h, 0);
    native_getColor(pen.h);
    native_setCurveEnabled(pen.h, true);
    native_isCurveEnabled(pen.h);
    // A count of 0 with null arrays is a valid call here and still has to write its line.
    native_getStrokeRect(pen.h, nullptr, nullptr, nullptr, 0, 1, true, nullptr);
    native_setAdvancedSetting(pen.h, nullptr);
    native_getAdvancedSetting(pen.h);
    native_getPenAttribute(pen.h, 0);
    native_finalize(pen.h);
    // The pen was ended by hand so that its finalize line is in the log before the checks; without
    // the zero, the destructor would end it again.
    pen.h = 0;
    const char* names[] = {"init",
                           "finalize",
                           "construct",
                           "onLoad",
                           "onUnload",
                           "setProperty",
                           "getProperty",
                           "draw",
                           "redraw",
                           "setBitmap",
                           "setSize",
                           "getSize",
                           "getMinSettingValue",
                           "getMaxSettingValue",
                           "setColor",
                           "getColor",
                           "setCurveEnabled",
                           "isCurveEnabled",
                           "getStrokeRect",
                           "setAdvancedSetting",
                           "getAdvancedSetting",
                           "getPenAttribute"};
    const std::string pen_ = c.pen;
    // For "InkPen" and "draw" the text sought is "[OrviSDK-engine] InkPen Orvi::InkPenGlue::draw".
    for (const char* n : names)
        EXPECT_TRUE(log.Has("[OrviSDK-engine] " + pen_ + " Orvi::" + pen_ + "Glue::" + n)) << n;
    // These three lines come from beneath the glue, showing that the calls reached the pen class
    // and its base.
    EXPECT_TRUE(log.Has("Orvi::" + pen_ + "::Construct line: "));
    EXPECT_TRUE(log.Has("Orvi::IPenSelecter::SetBitmap curPen is skia"));
    EXPECT_TRUE(log.Has("Orvi::IPenSelecter::Draw"));
}

TEST_P(PenGlue, NoLinesBelowTheTraceVerbosity) {
    // One below the level at which the previous test finds these lines.
    kavel_test::LogCapture log(2);
    GluePen pen;
    native_construct(pen.h);
    EXPECT_FALSE(log.Has(std::string(GetParam().pen) + "Glue"));
}

// The shipped module, loaded by file name as the framework loads it.
TEST_P(PenGlue, ModuleLoadsAndDrawsThroughItsEntryPoints) {
    const GlueCase& c = GetParam();
    Orvi::DynamicLibrary lib;
    // Fatal on failure, because the symbols fetched below are used without a null check;
    // OpenPenModule has already found each of them.
    ASSERT_TRUE(OpenPenModule(lib, c.moduleFile));
    auto* version = static_cast<const OrviPluginInterfaceVersion*>(
        lib.Symbol(ORVI_PLUGIN_INTERFACE_VERSION_SYMBOL));
    // Compares the whole record byte for byte, while OpenPenModule compares three of its fields
    // with the header's constant.
    EXPECT_EQ(std::memcmp(version, &orvi_plugin_interface_version, sizeof *version), 0);

    using namespace Orvi::PenModule;
    // These pointers lead to the module's own code, not to the functions of the same names linked
    // into the test program.
    auto init = lib.Function<InitFn>("native_init");
    auto construct = lib.Function<ConstructFn>("native_construct");
    auto setBitmap = lib.Function<SetBitmapFn>("native_setBitmap");
    auto draw = lib.Function<DrawFn>("native_draw");
    auto getSize = lib.Function<GetSizeFn>("native_getSize");
    auto finalize = lib.Function<FinalizeFn>("native_finalize");
    // Not a GluePen, whose destructor would hand the module's pen to the linked-in
    // native_finalize. The module's own finalize ends it, while lib is still in scope.
    const Handle h = init();
    ASSERT_NE(h, 0);
    ASSERT_TRUE(construct(h));
    EXPECT_EQ(getSize(h), c.defaultSize);
    Target t(64, 64);
    ASSERT_TRUE(setBitmap(h, &t.bitmap));
    Orvi::RectF r{};
    Motion down(0, 20, 20, 1), move(2, 30, 30, 1), up(1, 40, 30, 1);
    EXPECT_TRUE(draw(h, down.e, &r));
    EXPECT_TRUE(draw(h, move.e, &r));
    EXPECT_TRUE(draw(h, up.e, &r));
    EXPECT_FALSE(t.Blank());
    finalize(h);
}

}  // namespace pen_test
