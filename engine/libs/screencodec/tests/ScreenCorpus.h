// Screen pictures made on the spot, as the canvas engine's layer caches look: blank and ruled
// pages, layers of antialiased handwriting strokes, a translucent highlighter, a photo-like
// picture. Straight (not premultiplied) B, G, R, A pixels, rows width x 4 bytes apart; the same
// seed gives the same picture. Shared by the codec's tests and its benchmark.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace screen_corpus {

enum class Kind {
    kBlank,
    kRuled,
    kHandwriting10,
    kHandwriting100,
    kHandwriting1000,
    kHighlighter,
    kPhoto,
};

inline const Kind kAllKinds[] = {
    Kind::kBlank,           Kind::kRuled,       Kind::kHandwriting10, Kind::kHandwriting100,
    Kind::kHandwriting1000, Kind::kHighlighter, Kind::kPhoto};

inline const char* name(Kind k) {
    switch (k) {
        case Kind::kBlank:
            return "blank";
        case Kind::kRuled:
            return "ruled";
        case Kind::kHandwriting10:
            return "handwriting10";
        case Kind::kHandwriting100:
            return "handwriting100";
        case Kind::kHandwriting1000:
            return "handwriting1000";
        case Kind::kHighlighter:
            return "highlighter";
        case Kind::kPhoto:
            return "photo";
    }
    return "?";
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> px;  // B, G, R, A
    Picture() = default;
    Picture(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h * 4, 0) {}
    uint8_t* at(int x, int y) { return px.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

inline void fill(Picture& p, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    for (size_t i = 0; i < p.px.size(); i += 4) {
        p.px[i] = b;
        p.px[i + 1] = g;
        p.px[i + 2] = r;
        p.px[i + 3] = a;
    }
}

// Lays a colour of the given coverage (0..1, times the colour's alpha) over a pixel: "source
// over" in straight colour.
inline void blend(uint8_t* d, const uint8_t colour[4], double coverage) {
    const double sa = coverage * colour[3] / 255.0;
    if (sa <= 0) return;
    const double da = d[3] / 255.0;
    const double oa = sa + da * (1 - sa);
    for (int c = 0; c < 3; ++c) {
        const double v = (colour[c] * sa + d[c] * da * (1 - sa)) / oa;
        d[c] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
    }
    d[3] = static_cast<uint8_t>(std::lround(oa * 255));
}

// An antialiased round-capped segment of the given width.
inline void segment(Picture& p, double x0, double y0, double x1, double y1, double width,
                    const uint8_t colour[4]) {
    const double r = width / 2;
    const int minx = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) - r - 1)));
    const int maxx = std::min(p.width - 1, static_cast<int>(std::ceil(std::max(x0, x1) + r + 1)));
    const int miny = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - r - 1)));
    const int maxy = std::min(p.height - 1, static_cast<int>(std::ceil(std::max(y0, y1) + r + 1)));
    const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = miny; y <= maxy; ++y)
        for (int x = minx; x <= maxx; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            double t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
            const double coverage = std::clamp(r + 0.5 - std::sqrt(ex * ex + ey * ey), 0.0, 1.0);
            if (coverage > 0) blend(p.at(x, y), colour, coverage);
        }
}

// Handwriting-like strokes: short wandering polylines of 2 to 4 pixels width in dark inks,
// on a transparent layer (as a layer cache holds them).
inline void strokes(Picture& p, int count, std::mt19937& rng) {
    static const uint8_t kInks[][4] = {
        {20, 20, 20, 255}, {160, 40, 20, 255}, {30, 30, 200, 255}, {40, 140, 30, 255}};
    std::uniform_real_distribution<double> u(0, 1);
    for (int s = 0; s < count; ++s) {
        const uint8_t* ink = kInks[rng() % 4];
        const double width = 2 + 2 * u(rng);
        double x = u(rng) * p.width, y = u(rng) * p.height;
        double angle = u(rng) * 6.283;
        const int points = 8 + static_cast<int>(rng() % 24);
        for (int i = 0; i < points; ++i) {
            angle += (u(rng) - 0.5) * 1.2;
            const double step = 3 + 5 * u(rng);
            const double nx = x + std::cos(angle) * step, ny = y + std::sin(angle) * step;
            segment(p, x, y, nx, ny, width, ink);
            x = nx;
            y = ny;
        }
    }
}

inline void ruled(Picture& p) {
    fill(p, 250, 250, 250, 255);
    static const uint8_t kLine[4] = {230, 200, 170, 255};
    static const uint8_t kMargin[4] = {120, 120, 235, 255};
    const int pitch = std::max(8, p.height / 40);
    for (int y = pitch; y < p.height; y += pitch) segment(p, 0, y, p.width, y, 1.2, kLine);
    const double mx = p.width * 0.12;
    segment(p, mx, 0, mx, p.height, 1.5, kMargin);
}

// Translucent highlighter bands at random heights over a ruled page.
inline void highlighter(Picture& p, std::mt19937& rng) {
    ruled(p);
    static const uint8_t kYellow[4] = {40, 240, 250, 110};
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 6; ++i) {
        const double y = u(rng) * p.height;
        const double x0 = u(rng) * p.width * 0.3, x1 = p.width * (0.5 + 0.5 * u(rng));
        segment(p, x0, y, x1, y + (u(rng) - 0.5) * 8, std::max(6.0, p.height / 60.0), kYellow);
    }
}

// Smooth colour fields with texture and grain: what a pasted photo looks like.
inline void photo(Picture& p, std::mt19937& rng) {
    std::uniform_int_distribution<int> grain(-6, 6);
    const double fw = 6.283 / p.width, fh = 6.283 / p.height;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            uint8_t* d = p.at(x, y);
            const double a = std::sin(x * fw * 1.3 + 0.4) + std::cos(y * fh * 2.1);
            const double b = std::sin((x + y) * fw * 0.7) * std::cos(x * fw * 3.1 - y * fh);
            const double v[3] = {120 + 50 * a + 30 * b, 110 + 40 * b - 30 * a, 140 + 60 * a * b};
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<uint8_t>(std::clamp(v[c] + grain(rng), 0.0, 255.0));
            d[3] = 255;
        }
}

inline Picture make(Kind k, int width, int height, uint32_t seed) {
    Picture p(width, height);
    std::mt19937 rng(seed);
    // Stroke counts are for a full page; smaller pictures get proportionally fewer.
    const double scale = static_cast<double>(width) * height / (1080.0 * 1920.0);
    auto n = [scale](int full) { return std::max(1, static_cast<int>(std::lround(full * scale))); };
    switch (k) {
        case Kind::kBlank:
            fill(p, 255, 255, 255, 255);
            break;
        case Kind::kRuled:
            ruled(p);
            break;
        case Kind::kHandwriting10:
            strokes(p, n(10), rng);
            break;
        case Kind::kHandwriting100:
            strokes(p, n(100), rng);
            break;
        case Kind::kHandwriting1000:
            strokes(p, n(1000), rng);
            break;
        case Kind::kHighlighter:
            highlighter(p, rng);
            break;
        case Kind::kPhoto:
            photo(p, rng);
            break;
    }
    return p;
}

// A sequence of pictures as the canvas produces them: strokes added one batch at a time, a
// tint laid over a band of the page, and the page scrolled up by a few rows between some of
// them.
inline std::vector<Picture> sequence(int width, int height, int count, uint32_t seed) {
    std::vector<Picture> out;
    std::mt19937 rng(seed);
    Picture page = make(Kind::kHighlighter, width, height, seed);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (i % 2 == 0) {
                // Scroll up by 3 to 9 rows; the rows that come in are blank paper.
                const int shift = 3 + static_cast<int>(rng() % 7);
                const size_t row = static_cast<size_t>(width) * 4;
                std::memmove(page.px.data(), page.px.data() + row * shift,
                             row * static_cast<size_t>(height - shift));
                for (int y = height - shift; y < height; ++y)
                    for (int x = 0; x < width; ++x) std::memset(page.at(x, y), 250, 4);
                for (int y = height - shift; y < height; ++y)
                    for (int x = 0; x < width; ++x) page.at(x, y)[3] = 255;
            }
            strokes(page, 3, rng);
            if (i % 2 == 1) {
                // A faint yellow tint laid over a band of the page: only the blue samples
                // change.
                const int y0 = static_cast<int>(rng() % static_cast<uint32_t>(height));
                for (int y = y0; y < std::min(height, y0 + height / 4); ++y)
                    for (int x = width / 8; x < width - width / 8; ++x)
                        page.at(x, y)[0] = static_cast<uint8_t>(page.at(x, y)[0] * 7 / 8);
            }
        }
        out.push_back(page);
    }
    return out;
}

}  // namespace screen_corpus
