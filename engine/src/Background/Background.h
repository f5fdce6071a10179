#pragma once

#include <cstdint>
#include <memory>

#include "orvi/CanvasBitmap.h"

namespace Orvi {

class Bitmap;
struct BackgroundBody;

// A page's background: a colour and an optional picture laid out in one of the image modes,
// painted into a canvas bitmap for the whole page or any page-size window of it.
class Background {
public:
    // Image modes (a page's background image mode).
    static constexpr int MODE_CENTER = 0;   // at its own size, centred on the canvas
    static constexpr int MODE_STRETCH = 1;  // scaled onto the whole canvas
    static constexpr int MODE_FIT = 2;   // scaled by one factor to fit, centred on the other axis
    static constexpr int MODE_TILE = 3;  // repeated at its own size from the page origin
    // GetBackgroundImageMode without a body.
    static constexpr int MODE_NONE = 4;

    Background();
    virtual ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    bool Construct();
    // The page's size in bitmap pixels, the frame in which the picture is laid out. Negative
    // sizes are refused (E_INVALID_ARG).
    bool SetCanvasSize(int width, int height);
    // Sets (or, with null, removes) the picture. A ratio other than 1 that is above 0 rescales it
    // once into a picture of its own of ceil(size x ratio); otherwise the background keeps its own
    // reference to the picture's pixels (shared when the picture is immutable, else copied), so
    // the caller may release its picture at once. The previous picture is gone in every case.
    // E_INVALID_ARG for an empty or non-ARGB picture, a ratio that is no finite number or a drawn
    // size past kMaxCanvasBitmapSide; E_OUT_OF_MEMORY when the pixels cannot be had.
    bool SetBackground(const Bitmap* image, float ratio);
    // The picture as drawn; null when there is none.
    CanvasBitmap* GetBackground();
    bool SetBackgroundColor(int argb);
    bool GetBackgroundColor(int* argb);
    // Any value is kept; values outside 0..3 draw the colour alone.
    bool SetBackgroundImageMode(int mode);
    int GetBackgroundImageMode();
    // GetBackgroundRect(target, 0, pageIndex x canvas height).
    bool GetPageScreen(CanvasBitmap* target, int pageIndex);
    // Paints the background of the page area whose top-left corner is (x, y) into the whole
    // target: the colour replaces every pixel (alpha too), the picture is drawn over it.
    bool GetBackgroundRect(CanvasBitmap* target, int x, int y);

private:
    std::unique_ptr<BackgroundBody> m_impl;
};

}  // namespace Orvi
