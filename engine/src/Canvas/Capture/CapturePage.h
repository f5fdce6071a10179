#pragma once

#include <memory>

#include "orvi/Geometry.h"
#include "orvi/PageDoc.h"

namespace Orvi {

class Bitmap;
struct CapturePageBody;

// Renders a page off screen, without a canvas: the page background and the objects of every
// layer drawn into a page-size bitmap the caller lends (SetCanvasBitmap), from which CaptureRect
// copies any rectangle at any size.
//
// A page of one layer shares the canvas's screen cache of that layer (the layer's
// "bitmap_%04d.bin" and "CACHE_EDIT_TIME.bin" under "/canvas/<page id>"): when the page has not
// changed since the cache was written, setting it decodes the cache instead of drawing, and a
// page that had to be drawn writes the cache afresh. A page of two or more layers is always drawn,
// layer over layer, and leaves the canvas's cache files alone.
//
// The page's objects are held (LoadObjectEngine) while the page is set and given back when it is
// replaced, unset or the capture is cleared. Built in two phases; every operation may come from
// any thread (one lock per capture serialises them).
class CapturePage : public PageSavedEventListener {
public:
    CapturePage();
    ~CapturePage() override;
    CapturePage(const CapturePage&) = delete;
    CapturePage& operator=(const CapturePage&) = delete;

    // context: the pen framework's context, handed to the process's pen manager.
    bool Construct(void* context);
    // Renders into bitmap's pixels from now on (the last bitmap set wins; layerId is not used).
    // The bitmap's rows must be width x 4 bytes apart (else E_INVALID_ARG, none kept).
    void SetCanvasBitmap(int layerId, const Bitmap* bitmap);
    bool SetScreenSize(int width, int height);
    // Sets the page (null unsets it) and renders it, from the cache or by drawing.
    bool SetPageDoc(PageDoc* page);
    // Draws the rectangle of the rendered page onto the top-left (int) width x (int) height
    // pixels of target, in its own rows. A rectangle that is not finite, empty or larger than
    // target is refused (E_INVALID_ARG). False before a page is set; true and target unchanged
    // without a canvas bitmap.
    bool CaptureRect(Bitmap* target, const RectF* rect);
    void SetHyperTextViewEnabled(bool enabled);
    bool IsHyperTextViewEnabled();
    // Stores the cache of the rendered page (a page of one layer).
    void OnPageSaved(PageDoc* page) override;
    // Gives back the page it holds and deletes everything the capture owns.
    void ClearData();
    // Threads a drawing of the page runs on (BandedRedraw::SetThreadCount); 1 draws the objects
    // one by one.
    void SetRedrawThreadCount(int count);

private:
    bool ChangeBackground(PageDoc* page);
    bool RedrawAll();
    bool LoadCache(PageDoc* page);
    // A page that is set and still exists, else null (E_INVALID_STATE for one that is gone).
    PageDoc* LivePage();
    // Gives back the hold on the page set, when it still exists; the page becomes null.
    void UnsetPage();
    bool IsCached(PageDoc* page);

    std::unique_ptr<CapturePageBody> m_impl;
};

}  // namespace Orvi
