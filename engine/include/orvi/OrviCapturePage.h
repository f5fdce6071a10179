#pragma once

#include <memory>

#include "orvi/Export.h"

namespace Orvi {

class Bitmap;
class CapturePageImpl;
class PageDoc;
class String;
struct RectF;

// Renders a page document off-screen (thumbnails, page images): the whole page as a bitmap,
// scaled or not, a rectangle of it, or the page as a PNG file. A handle over the engine's page
// capture; every call on a handle without implementation fails with E_INVALID_STATE. One thread
// at a time.
class ORVI_EXPORT OrviCapturePage {
public:
    OrviCapturePage();
    ~OrviCapturePage();
    OrviCapturePage(const OrviCapturePage&) = delete;
    OrviCapturePage& operator=(const OrviCapturePage&) = delete;

    // E_ALREADY_INIT for a second call, E_OUT_OF_MEMORY.
    bool Construct();
    // A page not attached to a note is ignored.
    void SetPageDoc(PageDoc* page);
    // Writes the page, scaled by ratio, as a PNG file at path (put in place whole, or not at
    // all: a failure leaves no file and sets the last error).
    void CompressPage(String* path, float ratio);
    // A new ARGB bitmap of the whole page scaled by ratio (the caller's, for DestroyBitmap); null
    // with E_INVALID_ARG for a ratio not finite or not above 0 and for a result with a side past
    // 16,384 pixels or under 1.
    Bitmap* CapturePage(float ratio);
    // A new bitmap of the rectangle's size holding that part of the page, or null.
    Bitmap* CaptureRect(RectF* rect);
    // E_INVALID_DATA for null.
    void DestroyBitmap(Bitmap* bitmap);
    void SetHyperTextViewEnabled(bool enabled);
    bool IsHyperTextViewEnabled();
    void Close();

private:
    std::unique_ptr<CapturePageImpl> m_impl;
};

}  // namespace Orvi
