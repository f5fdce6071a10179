#pragma once

#include "orvi/CanvasBitmap.h"

namespace Orvi {

class Bitmap;

// The top-left width x height pixels of a caller's bitmap as a canvas bitmap to draw into. The
// drawing happens in a copy of that area; Commit writes it back row by row at the bitmap's own
// row length, so nothing outside the area (and nothing past the caller's buffer) is touched,
// whatever the caller's rows look like.
//
// Refused (E_INVALID_ARG, IsValid false): a null or non-32-bit bitmap, one without pixels, rows
// shorter than its width, or an area that is empty or larger than the bitmap.
class CaptureTarget {
public:
    CaptureTarget(Bitmap* bitmap, int width, int height);
    ~CaptureTarget();
    CaptureTarget(const CaptureTarget&) = delete;
    CaptureTarget& operator=(const CaptureTarget&) = delete;

    bool IsValid() const { return m_area != nullptr; }
    CanvasBitmap* Get() const { return m_area; }
    // Sets every pixel of the area to 0 (transparent).
    void Clear();
    // Copies the area back into the caller's bitmap.
    void Commit();

private:
    Bitmap* m_bitmap;
    CanvasBitmap* m_area = nullptr;
};

}  // namespace Orvi
