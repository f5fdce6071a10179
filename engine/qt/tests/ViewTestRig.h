#pragma once

// A canvas view made for a note of 400 x 300 pages in a scratch cache, and what the view tests
// do with it: its body, a second layer, pixels written straight into its layer bitmaps and a
// full frame composed from them.

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "CanvasTestSupport.h"
#include "OrviView/OrviViewImpl.h"
#include "PenTestSupport.h"
#include "orvi/Canvas.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"

namespace engine_test {

// A note of 400 x 300 pages (or of the size given) in a scratch cache and a view of 400 x 300
// made for it.
struct ViewRig {
    engine_test::ScratchPens pens;
    engine_test::CanvasNotePages note;
    QWidget parent;
    Orvi::OrviView view;
    explicit ViewRig(QRect rect = QRect(0, 0, 400, 300), bool create = true,
                     QSize page = QSize(400, 300))
        : note(2, page.width(), page.height()) {
        parent.resize(std::max(rect.right() + 1, 1), std::max(rect.bottom() + 1, 1));
        EXPECT_TRUE(view.Construct());
        if (create) {
            EXPECT_TRUE(view.Create(&parent, rect));
        }
    }
    ~ViewRig() { view.Close(); }
    Orvi::OrviViewImpl& body() { return *view.Body(); }
    // A page of the note with one layer more than it has.
    Orvi::PageDoc* TwoLayerPage(int index = 0) {
        Orvi::PageDoc* page = note.pages[index];
        EXPECT_TRUE(page->AppendLayer(page->GetLayerIdByIndex(0) + 100));
        EXPECT_EQ(page->GetLayerCount(), 2);
        return page;
    }
    // Fills a page rectangle of a layer bitmap with one premultiplied word.
    void Paint(int layer, int left, int top, int right, int bottom, uint32_t word) {
        Orvi::Canvas::FrameLock lock(*body().canvas());
        Orvi::Bitmap* bitmap = body().layerBitmaps().at(layer).get();
        uint8_t* pixels = bitmap->Lock();
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                std::memcpy(pixels + size_t(y) * bitmap->GetRowBytes() + size_t(x) * 4, &word, 4);
        bitmap->Unlock();
    }
    // Pixels of the first layer inside area (inclusive) that differ from the layer's pixel at
    // blank, a point where nothing is drawn: what the canvas drew there.
    int InkedPixels(QRect area, QPoint blank = QPoint(390, 290)) {
        Orvi::Canvas::FrameLock lock(*body().canvas());
        Orvi::Bitmap* bitmap = body().layerBitmaps().at(0).get();
        const uint8_t* pixels = bitmap->Lock();
        auto word = [&](int x, int y) {
            uint32_t w;
            std::memcpy(&w, pixels + size_t(y) * bitmap->GetRowBytes() + size_t(x) * 4, 4);
            return w;
        };
        const uint32_t background = word(blank.x(), blank.y());
        int inked = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) inked += word(x, y) != background;
        bitmap->Unlock();
        return inked;
    }
    // The two-layer scene of the goldens: an opaque page with a red block, and a translucent
    // blue block on the second layer.
    void PaintScene() {
        Paint(0, 0, 0, body().layout().pageWidth, body().layout().pageHeight, 0xFFF0F0E0);
        Paint(0, 100, 60, 180, 140, 0xFFC00000);
        Paint(1, 150, 100, 250, 200, 0x80000080);
    }
    // A full screen update after the layers changed underneath.
    const QImage& Frame() {
        view.UpdateScreenFrameBuffer();
        body().ScreenUpdate(nullptr, true);
        return body().backBuffer();
    }
};

}  // namespace engine_test
