#pragma once

#include "OrviCapturePage/CapturePageFunctions.h"

class QImage;

namespace Orvi {

class Bitmap;
class PageDoc;
class String;
struct RectF;

// What stands behind OrviCapturePage: the capture canvas, the one page-size bitmap it draws
// into, and the pictures made from that bitmap.
class CapturePageImpl {
public:
    CapturePageImpl();
    ~CapturePageImpl();
    CapturePageImpl(const CapturePageImpl&) = delete;
    CapturePageImpl& operator=(const CapturePageImpl&) = delete;

    void SetPageDoc(PageDoc* page);
    bool CompressPage(String* path, float scale);
    Bitmap* CapturePage(float scale);
    Bitmap* CaptureRect(RectF* rect);
    void DestroyBitmap(Bitmap* bitmap);
    void SetHyperTextViewEnabled(bool enabled);
    bool IsHyperTextViewEnabled() const { return m_hyperTextViewEnabled; }
    void Close() {}

    // The bitmap the capture canvas draws into now (null before the first usable page).
    const Bitmap* LayerBitmap() const { return m_bitmap; }

private:
    // Gives the capture canvas a bitmap of the page's size when that size changed.
    void ResizeLayerBitmaps(PageDoc* page);
    // The page picture scaled; false (the last error set) when there is none to make.
    bool BuildImage(float scale, QImage& image) const;

    CapturePageFunctions m_functions;
    void* m_handle = nullptr;
    Bitmap* m_bitmap = nullptr;
    int m_width = 0;
    int m_height = 0;
    // The last page set had a size the capture can draw.
    bool m_pageUsable = false;
    bool m_hyperTextViewEnabled = false;
};

}  // namespace Orvi
