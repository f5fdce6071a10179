#pragma once

#include <cairo.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "orvi/Geometry.h"
#include "orvi/PathMeasure.h"

namespace Orvi {

// The stamp images of the stamping pens (pencil, Chinese brush): seven textured grey discs of
// 96 x 96 premultiplied ARGB32 pixels (384 bytes a row), one after the other in the pen
// library's constant data. Only their alpha is drawn: a stamp lays the pen colour at the
// image's alpha.
inline constexpr int kStampSide = 96;
inline constexpr int kStampImages = 7;
inline constexpr size_t kStampImageBytes = size_t(kStampSide) * kStampSide * 4;

// The seven images of a pen, bound to its constant data (not copied).
class StampImages {
public:
    explicit StampImages(const unsigned char* data) : m_data(data) {}
    // Alpha of image `image` (0 .. 6) at (x, y), both within 0 .. 95.
    uint8_t Alpha(int image, int x, int y) const { return AlphaRow(image, y)[x * 4]; }
    // The alphas of row y of an image, every fourth byte from the pointer.
    const uint8_t* AlphaRow(int image, int y) const {
        return m_data + size_t(image) * kStampImageBytes + size_t(y) * kStampSide * 4 + kAlphaByte;
    }

private:
    // ARGB32 pixels are 32-bit words in the machine's order; alpha is the top byte.
    static constexpr size_t kAlphaByte = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 3 : 0;
    const unsigned char* m_data;
};

// The stamps a pen has collected and not drawn yet. Each stamp is an image scaled into the
// square of half-width r around its centre (nearest sampling, the square's edges covering
// partly covered pixels in proportion) at an alpha of 0 .. 255. Fill lays them, in order,
// source-over into one 8-bit mask over their bounds (clipped to the target grown by the blur),
// blurs the mask when the pen has a blur, and lays the pen colour through it on the target
// source-over: each
// pixel takes the pen colour at stamp alpha x stamp's alpha / 255, as stamps drawn one by one in
// that colour would lay it. Stamps that miss the target cost nothing.
class StampBatch {
public:
    struct Stamp {
        double x;
        double y;
        double r;
        int image;
        int alpha;
    };

    // Adds one stamp; a non-finite centre or half-width, a half-width <= 0 or an alpha <= 0 is
    // left out; an alpha above 255 counts as 255.
    void Add(double x, double y, double r, int image, int alpha);
    size_t Count() const { return m_stamps.size(); }
    void Reset() { m_stamps.clear(); }

    // Draws the stamps into the target (a 32-bit ARGB image surface) in the colour
    // (0xAARRGGBB, not premultiplied, its alpha ignored), blurred by sigma, and empties the
    // batch. A pixel that holds the colour at its alpha keeps it exactly at its new alpha.
    // Returns the pixels of mask work done (for the pens' bounds on damaged strokes).
    size_t Fill(const StampImages& images, cairo_surface_t* target, uint32_t argb, double sigma);

private:
    std::vector<Stamp> m_stamps;
};

// One stamp as a pen laid it: centre, half-width, image, alpha and the rectangle it reports
// (the square grown by 4, each side truncated toward zero). Pens keep them for tests on request.
struct StampRecord {
    double x;
    double y;
    double r;
    int image;
    int alpha;
    RectF bounds;
};
inline RectF StampBounds(double x, double y, double r) {
    return RectF{
        static_cast<float>(std::trunc(x - r - 4)), static_cast<float>(std::trunc(y - r - 4)),
        static_cast<float>(std::trunc(x + r + 4)), static_cast<float>(std::trunc(y + r + 4))};
}

// The stamps of a piece that can touch the target: stamp i of n lies at distance i x length / n
// along the measure's contour (i within 0 .. lastIndex). The plan lists the stretches of indexes
// whose stamps can reach the bitmap bounds (centres within the bounds grown by half the larger
// width and the pad) and the stride to walk them by: 1, except for damaged pieces with more stamps
// than a bitmap can use (at most 8,192 a piece, and 16 of stamps larger than the whole bitmap,
// spread along the visible stretch).
struct StampRun {
    double first;
    double last;
};
struct StampPlan {
    std::vector<StampRun> runs;
    double stride = 1;
};
void PlanStamps(PathMeasure& measure, double length, double n, double lastIndex,
                const RectF& bounds, double maxWidth, double pad, StampPlan& plan);

// True when every pixel of the ARGB32 target is within 2 of the opaque colour in every channel:
// laying more of that colour source-over can change nothing that shows, so a stroke may stop.
bool CoveredIn(const uint8_t* pixels, int width, int height, int stride, uint32_t argb);

}  // namespace Orvi
