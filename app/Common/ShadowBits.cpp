/*
 * Builds a premultiplied ARGB shadow for a window outline given as one span per row. The outline
 * is moved into a bitmap larger by the size on each side, shrunk to a core when the soft edge is
 * wider than the size, and a round kernel is stamped along the core's edges. The interior is then
 * filled and the part under the window cleared; this comes last because it overwrites what the
 * stamps left. Spans are half-open, and left >= right means an empty row.
 */
#include "Common/ShadowBits.h"

#include <algorithm>
#include <cmath>

namespace {

// Rows with one guard row above and below: row i of the shadow is spans[i + 1].
struct Rows {
    // The guard rows let at(-1) and at(H) be read as neighbours without a bounds test.
    std::vector<ShadowSpan> spans;
    ShadowSpan& at(int i) { return spans[static_cast<size_t>(i + 1)]; }
};

}  // namespace

uint32_t ShadowPixel(uint32_t color, int alpha) {
    const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0, 255));
    // Each channel is scaled by the alpha, as premultiplied pixels need: 200 at alpha 128 gives
    // 200 * 128 / 255 = 100.
    const uint32_t r = ((color >> 16) & 0xFF) * a / 255;
    const uint32_t g = ((color >> 8) & 0xFF) * a / 255;
    const uint32_t b = (color & 0xFF) * a / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

bool BuildShadowBits(ShadowBitmap& out, int width, int height, const std::vector<ShadowSpan>& rows,
                     const ShadowParams& params) {
    out = ShadowBitmap{};
    const int s = params.size;
    const int t = std::max(params.sharpness, 0);
    const int d = std::clamp(params.darkness, 0, 255);
    const int ox = params.offsetX;
    const int oy = params.offsetY;
    const int64_t wide = static_cast<int64_t>(width) + 2 * static_cast<int64_t>(s);
    const int64_t high = static_cast<int64_t>(height) + 2 * static_cast<int64_t>(s);
    // A negative size shrinks the bitmap: width 10 with size -5 gives 0, and the call fails with
    // out left empty.
    if (width <= 0 || height <= 0 || wide <= 0 || high <= 0) return false;
    const int W = static_cast<int>(wide);
    const int H = static_cast<int>(high);
    out.width = W;
    out.height = H;
    out.pixels.assign(static_cast<size_t>(W) * static_cast<size_t>(H), 0);

    // Left at the width and right at 0 make this span win both the max and the min of the
    // shrinking below, so a row beside an empty one becomes empty too.
    const ShadowSpan empty{width, 0};
    auto windowRow = [&](int y) {
        return y >= 0 && y < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(y)] : empty;
    };

    // The window rows moved into the shadow; with a negative size the rows that fall outside
    // the bitmap are dropped.
    Rows core{std::vector<ShadowSpan>(static_cast<size_t>(H) + 2, empty)};
    for (int y = 0; y < height; ++y) {
        const int i = s + y;
        if (i < 0 || i >= H) continue;
        const ShadowSpan span = windowRow(y);
        core.at(i) = span.left < span.right ? ShadowSpan{span.left + s, span.right + s} : empty;
    }

    // The core: the outline shrunk by the soft edge's width minus the size.
    if (t > s) {
        Rows next = core;
        // Each pass takes one pixel off every side. With size 5 and sharpness 8, a 100 by 40
        // rectangle at columns 5 to 105 and rows 5 to 44 ends after three passes at columns 8 to
        // 102 and rows 8 to 41.
        for (int pass = 0; pass < t - s; ++pass) {
            for (int i = 0; i < H; ++i) {
                const ShadowSpan& up = core.at(i - 1);
                const ShadowSpan& mid = core.at(i);
                const ShadowSpan& down = core.at(i + 1);
                next.at(i) = {std::max({up.left, mid.left, down.left}) + 1,
                              std::min({up.right, mid.right, down.right}) - 1};
            }
            std::swap(core.spans, next.spans);
        }
    }

    // The kernel stamped along the core's edges.
    const int K = std::max(t, s);
    const int side = 2 * K + 1;
    const double r0 = s > t ? static_cast<double>(s - t) : 0.0;
    const uint32_t solid = ShadowPixel(params.color, d);
    std::vector<uint32_t> kernel(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
    for (int ky = -K; ky <= K; ++ky) {
        for (int kx = -K; kx <= K; ++kx) {
            const double delta = std::sqrt(static_cast<double>(kx * kx + ky * ky));
            uint32_t value = 0;
            if (delta < r0) {
                value = solid;
            } else if (delta <= K) {
                // Alpha falls from the darkness at r0 to darkness / (t + 1) at distance K. With
                // size 8, sharpness 3 and darkness 200, r0 is 5 and distance 8 gives (1 - 3/4) *
                // 200 = 50.
                const int a = static_cast<int>((1.0 - (delta - r0) / (t + 1)) * d);
                value = ShadowPixel(params.color, a);
            }
            kernel[static_cast<size_t>(ky + K) * side + static_cast<size_t>(kx + K)] = value;
        }
    }
    auto pixel = [&](int x, int y) -> uint32_t& {
        return out.pixels[static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)];
    };
    auto stamp = [&](int cx, int cy) {
        const int y0 = std::max(cy - K, 0);
        const int y1 = std::min(cy + K, H - 1);
        const int x0 = std::max(cx - K, 0);
        const int x1 = std::min(cx + K, W - 1);
        for (int y = y0; y <= y1; ++y) {
            const uint32_t* krow = &kernel[static_cast<size_t>(y - cy + K) * side];
            for (int x = x0; x <= x1; ++x) {
                uint32_t& p = pixel(x, y);
                // All kernel pixels share one colour and carry alpha in the top byte, so the
                // larger number is the darker pixel, and overlapping stamps do not add up.
                p = std::max(p, krow[x - cx + K]);
            }
        }
    };
    // The core's rows start K below the top and end K above the bottom, so the kernel fits
    // vertically.
    for (int i = K; i < H - K; ++i) {
        const ShadowSpan span = core.at(i);
        if (span.left >= span.right) continue;
        // Points whose kernel falls wholly outside the bitmap leave nothing.
        const int from = std::max(span.left, -K);
        const int to = std::min(span.right, W + K);
        const ShadowSpan& up = core.at(i - 1);
        const ShadowSpan& down = core.at(i + 1);
        // Only points not enclosed by both neighbouring rows are stamped. If this row starts at 8
        // and its neighbours at 12, the left run is 8 to 12; beside an empty row the two runs
        // cover the whole row.
        const int leftEnd = std::min(to, std::max(up.left, down.left) + 1);
        for (int x = from; x < leftEnd; ++x) stamp(x, i);
        for (int x = std::max({leftEnd, std::min(up.right, down.right) - 1, from}); x < to; ++x)
            stamp(x, i);
    }

    // The solid part, cleared where the window itself lies over it.
    auto fill = [&](int k, int from, int to, uint32_t value) {
        from = std::max(from, 0);
        to = std::min(to, W);
        for (int x = from; x < to; ++x) pixel(x, k) = value;
    };
    // Shadow row s - oy lies under window row 0: size 5 and offset 3 give row 2. The range is
    // widened to take in the core's rows as well.
    const int firstRow = std::min(std::max(s - oy, 0), K);
    const int endRow = std::min(std::max(std::min(s + height - oy, H), H - K), H);
    for (int k = std::max(firstRow, 0); k < endRow; ++k) {
        const ShadowSpan span = core.at(k);
        const int y = oy + k - s;
        const ShadowSpan win = windowRow(y);
        if (y < 0 || y >= height || win.left >= win.right) {
            fill(k, span.left, span.right, solid);
            continue;
        }
        // The window's columns in shadow coordinates: left 0 with size 5 and offset 3 becomes 2.
        // The clamp keeps positions outside the bitmap outside it while they fit an int again.
        const int64_t a = static_cast<int64_t>(win.left) + s - ox;
        const int64_t b = static_cast<int64_t>(win.right) + s - ox;
        const int aa = static_cast<int>(std::clamp<int64_t>(a, -1, W + 1));
        const int bb = static_cast<int>(std::clamp<int64_t>(b, -1, W + 1));
        fill(k, span.left, std::min(span.right, aa), solid);
        // This also wipes the stamps that reach under the window.
        fill(k, std::max(aa, 0), std::min(bb, W), 0);
        fill(k, std::max(span.left, bb), span.right, solid);
    }
    return true;
}
