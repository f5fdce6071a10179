#pragma once

// A multi-user view made for a note of 800 x 600 pages in a scratch cache, drawing with the real
// ink pen, and what the multi-user view tests do with it: events for the canvas, the canvas's
// own layer table, and the check that the view's table agrees with it.

#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "CanvasTestSupport.h"
#include "Multi/MultiBody.h"
#include "OrviMultiView/OrviMultiViewImpl.h"
#include "PenTestSupport.h"
#include "orvi/MotionEvent.h"
#include "orvi/Multi.h"
#include "orvi/OrviMultiView.h"

namespace engine_test {

// A motion event of one pointer.
inline std::unique_ptr<Orvi::MotionEvent> MultiViewEvent(int action, int tool, float x, float y,
                                                         float pressure = 1.0f) {
    auto event = std::make_unique<Orvi::MotionEvent>();
    EXPECT_TRUE(event->Construct());
    const int source = tool == 1   ? Orvi::MotionEvent::SOURCE_TOUCHSCREEN
                       : tool == 3 ? Orvi::MotionEvent::SOURCE_MOUSE
                                   : Orvi::MotionEvent::SOURCE_ORVI;
    event->SetEvent(action, tool, x, y, pressure, source);
    return event;
}

struct MultiViewRig {
    engine_test::ScratchPens pens;
    engine_test::CanvasNotePages note;
    QWidget parent;
    Orvi::OrviMultiView view;

    explicit MultiViewRig(QRect rect = QRect(0, 0, 800, 600), bool create = true, int pageW = 800,
                          int pageH = 600)
        : note(2, pageW, pageH) {
        pens.PutInkPen();
        parent.resize(std::max(rect.right() + 1, 1), std::max(rect.bottom() + 1, 1));
        EXPECT_TRUE(view.Construct());
        if (create) {
            EXPECT_TRUE(view.Create(&parent, rect));
        }
    }
    ~MultiViewRig() { view.Close(); }
    Orvi::OrviMultiViewImpl& body() { return *view.Body(); }
    Orvi::MultiBody& canvas() { return *Orvi::MultiAccess::Body(*body().canvas()); }

    // A remote user's event, in page coordinates.
    bool Remote(int user, int action, float x, float y, int tool = 2) {
        return view.OnTouchEventListener(user, MultiViewEvent(action, tool, x, y).get());
    }
    // A remote user's stroke through the points: down, moves, up (up left out when open).
    void RemoteStroke(int user, const std::vector<std::pair<float, float>>& points,
                      bool open = false) {
        for (size_t i = 0; i < points.size(); ++i) {
            const bool last = i + 1 == points.size();
            if (last && open) {
                EXPECT_TRUE(Remote(user, 2, points[i].first, points[i].second));
                break;
            }
            EXPECT_TRUE(Remote(user, i == 0 ? 0 : last ? 1 : 2, points[i].first, points[i].second));
        }
    }

    // The view's marks of the layers agree with the canvas's table: the same count, and each
    // layer held by the same user (or by none) on both sides.
    ::testing::AssertionResult TablesAgree() {
        Orvi::Multi* multi = body().canvas();
        if (!multi || !Orvi::MultiAccess::Body(*multi)) return ::testing::AssertionSuccess();
        const auto& layers = canvas().layers;
        const auto& inUse = body().layerInUse();
        const auto& owner = body().layerOwner();
        if (layers.size() != size_t(body().GetLayerCount()) || inUse.size() != layers.size() ||
            owner.size() != layers.size())
            return ::testing::AssertionFailure()
                   << "counts: canvas " << layers.size() << ", view " << body().GetLayerCount()
                   << " (" << inUse.size() << " marks)";
        for (size_t i = 0; i < layers.size(); ++i) {
            const bool held = layers[i].user != nullptr;
            if (held != (inUse[i] == 1) || (held && layers[i].userId != owner[i]))
                return ::testing::AssertionFailure()
                       << "layer " << i << ": canvas " << (held ? layers[i].userId : -1)
                       << ", view " << (inUse[i] == 1 ? owner[i] : -1);
        }
        return ::testing::AssertionSuccess();
    }
};

// The 32-bit pixel of a bitmap at (x, y).
inline uint32_t MultiViewPixel(const Orvi::Bitmap* bitmap, int x, int y) {
    uint32_t v;
    std::memcpy(&v, bitmap->GetBuffer() + size_t(y) * bitmap->GetRowBytes() + size_t(x) * 4, 4);
    return v;
}

}  // namespace engine_test
