/*
 * Turns engine colours and bitmaps into what cairo draws with. Wrapped pixels are not copied, so
 * the bitmap must outlive the surface, which the caller destroys.
 */
#include "Util/CairoPicture.h"

#include "orvi/Bitmap.h"

namespace Orvi {

// Cairo takes colour parts in 0..1 that are not multiplied by alpha: 0x80FF0000 gives red 1.0 and
// alpha 128/255, about 0.5.
void SetSourceArgb(cairo_t* cr, uint32_t c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                          (c & 0xFF) / 255.0, (c >> 24) / 255.0);
}

cairo_surface_t* WrapPicture(const Bitmap* picture, int maxSide) {
    if (!picture || picture->GetFormat() != Bitmap::FORMAT_ARGB32) return nullptr;
    const int w = picture->GetWidth();
    const int h = picture->GetHeight();
    const int rowBytes = picture->GetRowBytes();
    const uint8_t* pixels = picture->GetBuffer();
    if (!pixels || w < 1 || h < 1 || w > maxSide || h > maxSide ||
        rowBytes < static_cast<int64_t>(w) * 4 || rowBytes % 4 != 0)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create_for_data(const_cast<uint8_t*>(pixels),
                                                             CAIRO_FORMAT_ARGB32, w, h, rowBytes);
    // Cairo reports failure through an error surface, not null, so the status decides.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

}  // namespace Orvi
