// The page grid drawn after a canvas paint, pixel by pixel on a picture, against a lattice
// worked out here from page coordinates.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "Note/NoteEditViewListeners.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

constexpr int kWidth = 240;
constexpr int kHeight = 200;

Pixels Draw(float grid, const EditorGridGeometry& g, const QRect* dirty = nullptr,
            bool throughImage = true) {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xFFFFFFFFu);
    {
        QPainter painter(&image);
        // A clip makes the painter draw by rectangles instead of pixels.
        if (!throughImage) painter.setClipRect(QRect(0, 0, kWidth, kHeight));
        DrawEditorGridDots(painter, grid, g, dirty);
    }
    Pixels pixels;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const QRgb p = image.pixel(x, y);
            if (p == 0xFFFFFFFFu) continue;
            EXPECT_EQ(p, kEditorGridColour) << x << "," << y;
            pixels.insert({x, y});
        }
    }
    return pixels;
}

// The dots of page points (u, v), multiples of 18 with u or v a multiple of the grid, at
// (start + u x zoom), where start is the frame start, or minus the zoomed pan when panned.
Pixels Expected(int grid, const EditorGridGeometry& g, const QRect& area) {
    Pixels pixels;
    const double x0 = g.panX > 0 ? -std::trunc(g.panX * g.zoom) : g.frameStartX;
    const double y0 = g.panY > 0 ? -std::trunc(g.panY * g.zoom) : g.frameStartY;
    const double right = g.frameStartX + g.pageWidth * g.zoom + 1;
    const double bottom = g.frameStartY + g.pageHeight * g.zoom;
    for (long v = 0;; v += 18) {
        const double y = y0 + v / 18 * (18 * g.zoom);
        if (y >= bottom) break;
        for (long u = 0;; u += 18) {
            const double x = x0 + u / 18 * (18 * g.zoom);
            if (x >= right) break;
            if (x < 0 || y < 0 || (u % grid != 0 && v % grid != 0)) continue;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const QPoint p(int(x) + dx, int(y) + dy);
                    if (area.contains(p)) pixels.insert({p.x(), p.y()});
                }
        }
    }
    return pixels;
}

EditorGridGeometry Page(float zoom, float pan = 0) {
    EditorGridGeometry g;
    g.zoom = zoom;
    g.panX = pan;
    g.panY = pan;
    g.pageWidth = 200;
    g.pageHeight = 160;
    return g;
}

TEST(EditorGrid, DotsLieOnTheLatticeAlongTheGridLines) {
    const QRect all(0, 0, kWidth, kHeight);
    const struct {
        const char* name;
        float grid;
        EditorGridGeometry geometry;
    } cases[] = {
        {"36 at zoom 1", 36, Page(1)},
        {"90 at zoom 1", 90, Page(1)},
        {"36 at zoom 2", 36, Page(2)},
        {"36 at zoom 2 panned 100", 36, Page(2, 100)},
        {"36.9 truncates to 36", 36.9f, Page(1)},
        {"1e9: the first row and column", 1e9f, Page(1)},
    };
    for (const auto& c : cases) {
        const Pixels got = Draw(c.grid, c.geometry);
        EXPECT_FALSE(got.empty()) << c.name;
        EXPECT_EQ(got, Expected(int(c.grid), c.geometry, all)) << c.name;
        EXPECT_EQ(Draw(c.grid, c.geometry, nullptr, false), got) << c.name << " by rectangles";
    }
    // Zoom 1, grid 36: a dot at every 18 pixels on the line x = 36, none off the lines.
    const Pixels one = Draw(36, Page(1));
    EXPECT_TRUE(one.count({36, 18}) && one.count({37, 19}));
    EXPECT_FALSE(one.count({18, 18}));
    EXPECT_TRUE(one.count({18, 36}));
    // Zoom 2: dots 36 pixels apart on lines 72 apart.
    const Pixels two = Draw(36, Page(2));
    EXPECT_TRUE(two.count({72, 36}) && two.count({36, 72}));
    EXPECT_FALSE(two.count({36, 36}));
    // Panned 100 at zoom 2: the first row and column are at -200, so the page's row and column
    // 108 (on a line) are at 16.
    const Pixels panned = Draw(36, Page(2, 100));
    EXPECT_TRUE(panned.count({16, 16}));
    EXPECT_FALSE(panned.count({0, 0}));
}

TEST(EditorGrid, BadSizesZoomsAndGeometriesDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        float grid;
        EditorGridGeometry geometry;
    } cases[] = {
        {"size 0", 0, Page(1)},        {"size 0.5", 0.5f, Page(1)},
        {"size NaN", nan, Page(1)},    {"size -36", -36, Page(1)},
        {"size 1e12", 1e12f, Page(1)}, {"zoom 0", 36, Page(0)},
        {"zoom -1", 36, Page(-1)},     {"zoom NaN", 36, Page(nan)},
        {"zoom inf", 36, Page(inf)},   {"pan 1e12", 36, Page(1, 1e12f)},
        {"pan NaN", 36, Page(1, nan)},
    };
    for (const auto& c : cases) EXPECT_TRUE(Draw(c.grid, c.geometry).empty()) << c.name;
    EditorGridGeometry far = Page(1);
    far.frameStartX = 1e12f;
    EXPECT_TRUE(Draw(36, far).empty());
}

TEST(EditorGrid, ADirtyRectangleDrawsOnlyWithinIt) {
    const struct {
        QRect dirty;
    } cases[] = {{QRect(30, 30, 20, 20)},
                 {QRect(35, 0, 3, 200)},
                 {QRect(0, 0, 1, 1)},
                 {QRect(500, 500, 10, 10)},
                 {QRect(-10, -10, 30, 30)}};
    for (const auto& c : cases) {
        const QRect area = c.dirty & QRect(0, 0, kWidth, kHeight);
        EXPECT_EQ(Draw(36, Page(1), &c.dirty), Expected(36, Page(1), area)) << c.dirty.x();
    }
}

}  // namespace
