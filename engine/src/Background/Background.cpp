/*
 * Keeps a page's colour and optional picture and paints them into canvas bitmaps with cairo.
 * SetBackground prepares the picture once, either rescaled into its own bitmap or at its own size,
 * and stores it in the body. The paint calls then only read that state: GetPageScreen turns a page
 * index into an offset and hands over to GetBackgroundRect, which fills the target with the colour
 * and lays the picture over it by mode. Construct has to come first, because the other methods
 * fail without a body.
 */
#include "Background/Background.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Util/CairoPicture.h"
#include "Util/EngineLog.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Handle.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] Background: ", 0};

// (-offset) mod size, minus size when positive: the first tile edge at or before 0.
double FirstTile(int offset, int size) {
    // With tiles of 100, offset 250 gives -50 and offset -30 gives 30, moved back to -70. The
    // result lies in (-size, 0], so the first tile covers the target's left or top edge. The
    // 64-bit cast keeps the negation of the lowest int from overflowing. size must not be 0.
    int64_t start = (-static_cast<int64_t>(offset)) % size;
    if (start > 0) start -= size;
    return static_cast<double>(start);
}

}  // namespace

// Owns both image and held. image is null when there is no picture; held is set only while image
// reads the pixels of that bitmap.
struct BackgroundBody {
    int canvasWidth = 0;
    int canvasHeight = 0;
    CanvasBitmap* image = nullptr;
    // The picture whose pixels `image` reads at ratio 1: the background's own reference.
    Bitmap* held = nullptr;
    int imageWidth = 0;
    int imageHeight = 0;
    int mode = 0;
    int color = 0;

    ~BackgroundBody() { DropImage(); }

    void DropImage() {
        // image goes first, because it may still be reading the pixels that held owns.
        DeleteCanvasBitmap(image);
        image = nullptr;
        if (held) BitmapFactory::DestroyBitmap(held);
        held = nullptr;
        imageWidth = imageHeight = 0;
    }
};

Background::Background() = default;
// Defined here because unique_ptr needs the complete BackgroundBody to delete it, and the header
// only declares it.
Background::~Background() = default;

bool Background::Construct() {
    return ORVI_CONSTRUCT_BODY(m_impl, kFail);
}

bool Background::SetCanvasSize(int width, int height) {
    ORVI_BODY_OR(false, kFail);
    if (width < 0 || height < 0)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "canvas size %d x %d", width, height);
    m_impl->canvasWidth = width;
    m_impl->canvasHeight = height;
    return true;
}

bool Background::SetBackground(const Bitmap* picture, float ratio) {
    ORVI_BODY_OR(false, kFail);
    BackgroundBody& b = *m_impl;
    // Runs before the arguments are checked, so a refused call also leaves no picture. It also
    // ends the life of the pointer that GetBackground returned earlier.
    b.DropImage();
    if (!picture) return true;
    const int w = picture->GetWidth();
    const int h = picture->GetHeight();
    if (w <= 0 || h <= 0 || picture->GetFormat() != Bitmap::FORMAT_ARGB32)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "picture %d x %d format %d", w, h,
                         static_cast<int>(picture->GetFormat()));
    if (!std::isfinite(ratio)) return ORVI_FAIL(kFail, E_INVALID_ARG, "ratio %f", ratio);

    // A ratio of 0 or below is not an error: it takes the other branch, as 1 does, and the picture
    // keeps its own size.
    if (ratio != 1 && ratio > 0) {
        const float drawnW = std::ceil(static_cast<float>(w) * ratio);
        const float drawnH = std::ceil(static_cast<float>(h) * ratio);
        // Compared as floats because converting an oversized float to int is undefined. There is
        // no lower check: ceil of a positive product is at least 1, so a width of 10 at ratio 0.01
        // gives 1.
        if (!(drawnW <= kMaxCanvasBitmapSide && drawnH <= kMaxCanvasBitmapSide))
            return ORVI_FAIL(kFail, E_INVALID_ARG, "drawn size %.0f x %.0f", drawnW, drawnH);
        const int dw = static_cast<int>(drawnW);
        const int dh = static_cast<int>(drawnH);
        cairo_surface_t* source = WrapPicture(picture);
        if (!source) return ORVI_FAIL(kFail, E_INVALID_ARG, "picture %d x %d unusable", w, h);
        CanvasBitmap* scaled = GetCanvasBitmap(dw, dh, nullptr);
        if (!scaled) {
            cairo_surface_destroy(source);
            return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "drawn size %d x %d", dw, dh);
        }
        cairo_t* cr = scaled->canvas;
        cairo_save(cr);
        // Scales by the rounded size, not by ratio. A width of 101 at 0.5 is drawn 51 wide with a
        // factor of 51/101, so the picture ends exactly on the bitmap's edge.
        cairo_scale(cr, static_cast<double>(dw) / w, static_cast<double>(dh) / h);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_t* pattern = cairo_get_source(cr);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
        // The edge pixels continue outward, so the border is not faded by the filter.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        // SOURCE copies the picture's alpha as it is instead of blending it with what the new
        // bitmap holds.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_flush(scaled->surface);
        cairo_surface_destroy(source);
        if (!scaled->CheckCanvas()) {
            DeleteCanvasBitmap(scaled);
            return false;
        }
        b.image = scaled;
        b.imageWidth = dw;
        b.imageHeight = dh;
    } else {
        if (w > kMaxCanvasBitmapSide || h > kMaxCanvasBitmapSide)
            return ORVI_FAIL(kFail, E_INVALID_ARG, "picture %d x %d", w, h);
        // Layers keep drawing from the picture after the caller has released its own handle:
        // the background holds a reference of its own (or a copy of pixels it may not keep).
        Bitmap* held = BitmapFactory::CreateClone(picture);
        if (!held) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        CanvasBitmap* image = nullptr;
        // Tightly packed rows can be used in place, so held has to live as long as image. With
        // padding, such as 16 bytes a row for a width of 3, the 12 used bytes of each row are
        // copied instead and held is released at once.
        if (held->GetRowBytes() == w * 4) {
            image = GetCanvasBitmap(w, h, held->Lock());
        } else if ((image = GetCanvasBitmap(w, h, nullptr))) {
            for (int y = 0; y < h; ++y)
                std::memcpy(image->Lock() + static_cast<size_t>(y) * w * 4,
                            held->GetBuffer() + static_cast<size_t>(y) * held->GetRowBytes(),
                            static_cast<size_t>(w) * 4);
            // The rows were written past cairo, which has to be told before it reads the surface
            // again.
            cairo_surface_mark_dirty(image->surface);
            BitmapFactory::DestroyBitmap(held);
            held = nullptr;
        }
        if (!image) {
            // held is still set here whichever way the allocation failed, since the copying branch
            // releases it only after it has an image.
            if (held) BitmapFactory::DestroyBitmap(held);
            return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        }
        b.image = image;
        b.held = held;
        b.imageWidth = w;
        b.imageHeight = h;
    }
    ENGINE_LOG("background width = %d, background height = %d buffer = %p", b.imageWidth,
               b.imageHeight, static_cast<const void*>(b.image->GetBuffer()));
    return true;
}

CanvasBitmap* Background::GetBackground() {
    ORVI_BODY_OR(nullptr, kFail);
    // The body keeps ownership. The pointer ends with the next SetBackground call or with the
    // Background itself.
    return m_impl->image;
}

bool Background::SetBackgroundColor(int argb) {
    ORVI_BODY_OR(false, kFail);
    m_impl->color = argb;
    return true;
}

bool Background::GetBackgroundColor(int* argb) {
    ORVI_BODY_OR(false, kFail);
    if (!argb) return ORVI_FAIL(kFail, E_INVALID_ARG);
    *argb = m_impl->color;
    return true;
}

bool Background::SetBackgroundImageMode(int mode) {
    ORVI_BODY_OR(false, kFail);
    m_impl->mode = mode;
    return true;
}

int Background::GetBackgroundImageMode() {
    ORVI_BODY_OR(MODE_NONE, kFail);
    return m_impl->mode;
}

bool Background::GetPageScreen(CanvasBitmap* target, int pageIndex) {
    ORVI_BODY_OR(false, kFail);
    // Multiplied in 64 bits so that the range can be checked before narrowing: page 3 at height
    // 2000 gives 6000, while page 100000 at height 30000 gives 3000000000 and is refused.
    const int64_t y = static_cast<int64_t>(pageIndex) * m_impl->canvasHeight;
    if (y < std::numeric_limits<int>::min() || y > std::numeric_limits<int>::max())
        return ORVI_FAIL(kFail, E_INVALID_ARG, "page index %d", pageIndex);
    return GetBackgroundRect(target, 0, static_cast<int>(y));
}

bool Background::GetBackgroundRect(CanvasBitmap* target, int x, int y) {
    ORVI_BODY_OR(false, kFail);
    if (!target) return ORVI_FAIL(kFail, E_INVALID_ARG);
    // A context left in error by an earlier caller is replaced; the whole target is painted
    // below, so nothing of the lost drawing survives anyway.
    if (!target->CheckCanvas() && !target->canvas) return false;
    const BackgroundBody& b = *m_impl;
    cairo_t* cr = target->canvas;
    // The target's pixels may have been changed directly since cairo last drew, so cached
    // knowledge of them is discarded.
    cairo_surface_mark_dirty(target->surface);
    // The matching restore gives the caller back its transform, clip, operator and source. The
    // transform and clip are reset so that neither can keep the colour from reaching the whole
    // target.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    SetSourceArgb(cr, static_cast<uint32_t>(b.color));
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

    if (b.image) {
        ENGINE_LOG("background = %p (%d, %d) mode = %d",
                   static_cast<const void*>(b.image->GetBuffer()), b.imageWidth, b.imageHeight,
                   b.mode);
        const double iw = b.imageWidth, ih = b.imageHeight;
        const double cw = b.canvasWidth, ch = b.canvasHeight;
        // Destination of the picture in page coordinates for the modes that place it once.
        double left = 0, top = 0, width = iw, height = ih;
        bool placed = true;
        switch (b.mode) {
            case MODE_CENTER:
                // Negative when the picture is larger than the canvas: 500 on 400 gives -50, and
                // the overhang is cut off evenly on both sides.
                left = (cw - iw) / 2;
                top = (ch - ih) / 2;
                break;
            case MODE_STRETCH:
                width = cw;
                height = ch;
                break;
            case MODE_FIT: {
                const double fx = cw / iw, fy = ch / ih;
                // The smaller factor wins. On a 400 x 300 canvas a 200 x 100 picture has factors 2
                // and 3, so it is drawn 400 x 200 with top = 50; a 100 x 100 picture has 4 and 3
                // and is drawn 300 x 300 with left = 50.
                if (fx > fy) {
                    width = iw * fy;
                    height = ch;
                    left = (cw - width) / 2;
                } else {
                    width = cw;
                    height = ih * fx;
                    top = (ch - height) / 2;
                }
                break;
            }
            default:
                placed = false;
        }
        // A canvas side of 0 makes STRETCH and FIT sizes empty. They are skipped, because a scale
        // of 0 would put the cairo context into an error state.
        if (placed && width > 0 && height > 0) {
            // The order matters: first into page coordinates, then the clip in those coordinates,
            // then into the picture's own pixels. Without the clip, the padded edge pixels would
            // spread over the rest of the target.
            cairo_translate(cr, -static_cast<double>(x), -static_cast<double>(y));
            cairo_rectangle(cr, left, top, width, height);
            cairo_clip(cr);
            cairo_translate(cr, left, top);
            cairo_scale(cr, width / iw, height / ih);
            cairo_set_source_surface(cr, b.image->surface, 0, 0);
            cairo_pattern_t* pattern = cairo_get_source(cr);
            cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
            cairo_paint(cr);
        } else if (b.mode == MODE_TILE) {
            // One repeating pattern whose tile edges fall on whole multiples of the picture's
            // size in page coordinates.
            cairo_set_source_surface(cr, b.image->surface, FirstTile(x, b.imageWidth),
                                     FirstTile(y, b.imageHeight));
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
            cairo_paint(cr);
        }
    }
    cairo_restore(cr);
    cairo_surface_flush(target->surface);
    // Cairo errors stick to the context, so this one check also reports a failure in any drawing
    // step above.
    return target->CheckCanvas();
}

}  // namespace Orvi
