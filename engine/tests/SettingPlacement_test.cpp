#include "Setting/SettingPlacement.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using Orvi::Rect;

TEST(SettingPlacement, BesideTheAnchor) {
    struct Case {
        Rect anchor;
        int width, height, screenWidth;
        int x, y;
    } const cases[] = {
        // Near the right edge: ends at the anchor's left, then centred; above the anchor.
        {{700, 700, 760, 760}, 480, 601, 800, 10, 89},
        // Not enough room above: below the anchor.
        {{700, 300, 760, 360}, 480, 601, 800, 10, 370},
        // Room on the right: left-aligned with the anchor, then centred.
        // The clamp comes before the centring, which may pass 0 again.
        {{100, 700, 160, 760}, 480, 601, 1920, -110, 89},
        {{300, 700, 360, 760}, 480, 601, 1920, 90, 89},
        // Exactly as tall as the anchor's top goes below it.
        {{300, 601, 360, 661}, 480, 601, 1920, 90, 671},
    };
    for (const Case& c : cases) {
        const Orvi::SettingPlace p =
            Orvi::PlaceBesideAnchor(c.anchor, c.width, c.height, c.screenWidth);
        EXPECT_EQ(p.x, c.x) << c.anchor.left << "," << c.anchor.top;
        EXPECT_EQ(p.y, c.y) << c.anchor.left << "," << c.anchor.top;
    }
}

TEST(SettingPlacement, ExtremeAnchorsStayWithinTheCoordinateRange) {
    const int values[] = {INT_MIN, -1, 0, 700, INT_MAX};
    for (int a : values)
        for (int b : values)
            for (int size : {INT_MIN, 0, 480, INT_MAX}) {
                const Rect anchor{a, b, b, a};
                const Orvi::SettingPlace p = Orvi::PlaceBesideAnchor(anchor, size, size, a);
                EXPECT_LE(p.x, Orvi::kMaxSettingCoordinate);
                EXPECT_GE(p.x, -Orvi::kMaxSettingCoordinate);
                EXPECT_LE(p.y, Orvi::kMaxSettingCoordinate);
                EXPECT_GE(p.y, 0);
                const Orvi::SettingPlace q = Orvi::PlaceAboveAnchor(anchor, size);
                EXPECT_LE(q.x, Orvi::kMaxSettingCoordinate);
                EXPECT_GE(q.y, -Orvi::kMaxSettingCoordinate);
            }
}

TEST(SettingPlacement, AboveTheAnchorCentredWithoutClamping) {
    struct Case {
        Rect anchor;
        int height;
        int x, y;
    } const cases[] = {
        // The eraser and remover windows (315 high) and the selection window (197 high).
        {{400, 700, 460, 760}, 315, 179, 375},
        {{400, 700, 460, 760}, 197, 179, 493},
        // Near the screen's top-left corner nothing is clamped.
        {{100, 50, 160, 110}, 315, -121, -275},
        {{0, 0, 0, 0}, 197, -251, -207},
        // An odd width centres by integer division.
        {{10, 400, 71, 420}, 197, -211, 193},
    };
    for (const Case& c : cases) {
        const Orvi::SettingPlace p = Orvi::PlaceAboveAnchor(c.anchor, c.height);
        EXPECT_EQ(p.x, c.x) << c.anchor.left << "," << c.anchor.top << " " << c.height;
        EXPECT_EQ(p.y, c.y) << c.anchor.left << "," << c.anchor.top << " " << c.height;
    }
}

}  // namespace
