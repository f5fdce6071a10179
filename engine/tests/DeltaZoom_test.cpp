/*
 * Checks how a zoom state keeps its ratio and pan within limits that follow from canvas size,
 * screen size, visible height, stretch and ratio. Finite pans and ratios that go too far are
 * clamped, while non-finite numbers, negative sizes and unusable stretch or limit values are
 * refused and leave the state as it was. A change of ratio also moves the pan back inside the new
 * limits, so the order of calls affects what is stored.
 */
#include "DeltaZoom/DeltaZoom.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "orvi/Error.h"

namespace {

using Orvi::DeltaZoom;
using Orvi::Error;

TEST(DeltaZoom, Defaults) {
    DeltaZoom z;
    EXPECT_EQ(z.GetZoomRatio(), 1.0f);
    EXPECT_EQ(z.GetMinZoomRatio(), 0.5f);
    EXPECT_EQ(z.GetMaxZoomRatio(), 3.0f);
    EXPECT_EQ(z.GetDeltaX(), 0);
    EXPECT_EQ(z.GetCanvasWidth(), 0);
}

TEST(DeltaZoom, PanLimits) {
    // The largest pan is the canvas size, divided by the stretch if that is on, minus the view
    // size divided by the ratio, and at least 0. Zoomed in twice, 1080 - 1080 / 2 = 540; with
    // stretch, 2000 / 2 - 1000 = 500. Vertically the visible height counts and not the screen
    // height: 1920 - 600 = 1320.
    const struct {
        const char* name;
        int canvasW, canvasH, screenW, screenH, visibleH;
        float ratio;
        bool stretch;
        float stretchX, stretchY;
        float maxX, maxY;
    } cases[] = {
        {"page fits the view", 1080, 1920, 1080, 1920, 1920, 1, false, 1, 1, 0, 0},
        {"zoomed in twice", 1080, 1920, 1080, 1920, 1920, 2, false, 1, 1, 540, 960},
        {"visible height bounds", 1000, 1920, 1000, 800, 600, 1, false, 1, 1, 0, 1320},
        {"stretch", 2000, 2000, 1000, 1000, 1000, 1, true, 2, 2, 500, 500},
        {"stretch stored but off", 2000, 2000, 1000, 1000, 1000, 1, false, 2, 2, 1000, 1000},
        {"canvas smaller than view", 500, 500, 1000, 1000, 1000, 1, false, 1, 1, 0, 0},
        {"huge canvas", INT_MAX, INT_MAX, 1000, 1000, 1000, 3, false, 1, 1,
         static_cast<float>(INT_MAX) - 1000 / 3.0f, static_cast<float>(INT_MAX) - 1000 / 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeltaZoom z;
        z.SetStretch(c.stretch, c.stretchX, c.stretchY);
        z.SetZoomRatio(c.ratio);
        z.SetScreenSize(c.screenW, c.screenH, c.visibleH);
        z.SetCanvasSize(c.canvasW, c.canvasH);
        EXPECT_FLOAT_EQ(z.GetMaxDeltaX(), c.maxX);
        EXPECT_FLOAT_EQ(z.GetMaxDeltaY(), c.maxY);
        // A pan far beyond either end is cut to the limit, so the stored value shows which limit
        // SetPan really applied.
        z.SetPan(1e30f, 1e30f);
        EXPECT_FLOAT_EQ(z.GetDeltaX(), c.maxX);
        EXPECT_FLOAT_EQ(z.GetDeltaY(), c.maxY);
        z.SetPan(-5, -1e30f);
        EXPECT_EQ(z.GetDeltaX(), 0);
        EXPECT_EQ(z.GetDeltaY(), 0);
    }
    DeltaZoom z;
    z.SetCanvasSize(1080, 1920);
    z.SetScreenSize(1080, 1920, 1920);
    z.SetZoomRatio(2);
    z.SetPan(600, -5);
    EXPECT_EQ(z.GetDeltaX(), 540);
    EXPECT_EQ(z.GetDeltaY(), 0);
    // Zooming out again takes the pan back inside the new limits.
    z.SetPan(300, 900);
    z.SetZoomRatio(1);
    EXPECT_EQ(z.GetDeltaX(), 0);
    EXPECT_EQ(z.GetDeltaY(), 0);
    // SetZoom stores pan and ratio together, then clamps.
    z.SetZoom(100, 2000, 2);
    // At ratio 1 the limits were 0, so clamping the pan before storing the new ratio would have
    // lost the 100. At ratio 2 the vertical limit is 960, which cuts 2000.
    EXPECT_EQ(z.GetDeltaX(), 100);
    EXPECT_EQ(z.GetDeltaY(), 960);
}

TEST(DeltaZoom, RatioLimits) {
    DeltaZoom z;
    z.SetZoomRatio(10);
    EXPECT_EQ(z.GetZoomRatio(), 3.0f);
    z.SetZoomRatio(0.2f);
    EXPECT_EQ(z.GetZoomRatio(), 0.5f);
    // The ends of the permitted span, 0.1 and 50, are themselves accepted. A limit outside it is
    // refused and not clamped, so the earlier limit stays.
    EXPECT_TRUE(z.SetMaxZoomRatio(50));
    EXPECT_FALSE(z.SetMaxZoomRatio(50.5f));
    EXPECT_EQ(z.GetMaxZoomRatio(), 50.0f);
    EXPECT_TRUE(z.SetMinZoomRatio(0.1f));
    EXPECT_FALSE(z.SetMinZoomRatio(0.09f));
    EXPECT_EQ(z.GetMinZoomRatio(), 0.1f);
    DeltaZoom fresh;
    // Minimum and maximum may not cross, because clamping a ratio between crossed limits would
    // have no meaningful result.
    EXPECT_FALSE(fresh.SetMaxZoomRatio(0.4f));  // below the minimum 0.5
    EXPECT_FALSE(fresh.SetMinZoomRatio(3.5f));  // above the maximum 3
    // The current ratio is clamped only at its next change.
    fresh.SetZoomRatio(3);
    EXPECT_TRUE(fresh.SetMaxZoomRatio(2));
    EXPECT_EQ(fresh.GetZoomRatio(), 3.0f);
    fresh.SetZoomRatio(2.5f);
    EXPECT_EQ(fresh.GetZoomRatio(), 2.0f);
}

TEST(DeltaZoom, HostileNumbersAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    DeltaZoom z;
    z.SetCanvasSize(2000, 2000);
    z.SetScreenSize(1000, 1000, 1000);
    // Pan and ratio lie inside their limits (2000 - 1000 / 2 = 1500), so they are stored unclamped
    // and serve as the state that each refused call must leave alone.
    z.SetZoom(100, 200, 2);
    const float x = z.GetDeltaX(), y = z.GetDeltaY(), ratio = z.GetZoomRatio();
    // NaN compares false with everything, so comparing against the limits alone would not reliably
    // stop it.
    const float bad[] = {nan, inf, -inf};
    for (float v : bad) {
        SCOPED_TRACE(v);
        // The error is reset first, so the code read afterwards comes from the call in between and
        // not from an earlier one.
        Error::SetError(0);
        z.SetPan(v, 10);
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
        // One bad argument refuses the whole call: the usable 10 must not be stored either, or the
        // pan would change halfway.
        z.SetPan(10, v);
        z.SetZoomRatio(v);
        z.SetZoom(v, 0, 1);
        z.SetZoom(0, 0, v);
        EXPECT_FALSE(z.SetMaxZoomRatio(v));
        EXPECT_FALSE(z.SetMinZoomRatio(v));
        Error::SetError(0);
        z.SetStretch(true, v, 1);
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
        EXPECT_EQ(z.GetDeltaX(), x);
        EXPECT_EQ(z.GetDeltaY(), y);
        EXPECT_EQ(z.GetZoomRatio(), ratio);
    }
    // A zero or negative stretch ratio would divide by zero or flip the limits.
    for (float s : {0.0f, -1.0f}) {
        Error::SetError(0);
        z.SetStretch(true, s, s);
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    }
    z.SetCanvasSize(2000, 2000);
    // The limit is still 2000 - 1000 / 2, so none of the refused stretches took effect, not even
    // their switch to on.
    EXPECT_FLOAT_EQ(z.GetMaxDeltaX(), 1500);
    // Negative sizes are refused; 0 and INT_MAX are sizes.
    Error::SetError(0);
    z.SetCanvasSize(-1, 10);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // The height 10 would have been acceptable, but the negative width refuses the pair.
    EXPECT_EQ(z.GetCanvasWidth(), 2000);
    z.SetScreenSize(-1, 1, 1);
    EXPECT_EQ(z.GetScreenWidth(), 1000);
    z.SetScreenSize(0, 0, 0);
    z.SetCanvasSize(0, 0);
    EXPECT_EQ(z.GetMaxDeltaX(), 0);
    EXPECT_EQ(z.GetDeltaX(), 0);
    // Finite ratios are clamped and not refused, however odd they are: 1e9 gives the maximum, 0
    // and -1 the minimum.
    z.SetZoomRatio(1e9f);
    EXPECT_EQ(z.GetZoomRatio(), 3.0f);
    z.SetZoomRatio(0);
    EXPECT_EQ(z.GetZoomRatio(), 0.5f);
    z.SetZoomRatio(-1);
    EXPECT_EQ(z.GetZoomRatio(), 0.5f);
}

}  // namespace
