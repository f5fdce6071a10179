#include "NotePad/NotePadDrawingCore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviPenManager.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace {

using Orvi::MotionEvent;
using Orvi::NotePadDrawingCore;
using Orvi::PenEvent;
using Step = Orvi::NotePadSurface::PointerStep;

// What the pad hears: each stroke event (action and page-unit point), the strokes it was handed
// (it owns them), moves of the move zone and pointer events.
class PadSide : public NotePadDrawingCore::Listener {
public:
    struct Seen {
        const Orvi::ObjectStroke* stroke;
        int action;
        float x, y, pressure;
    };
    void OnStroke(Orvi::ObjectStroke* stroke, MotionEvent* event) override {
        strokes.push_back(
            {stroke, event->GetAction(), event->GetX(), event->GetY(), event->GetPressure(0)});
        if (event->GetAction() == PenEvent::ACTION_UP ||
            event->GetAction() == PenEvent::ACTION_CANCEL)
            handed.emplace_back(stroke);
    }
    void OnMoveZoneChanged(float left, float top, float right, float bottom, float x) override {
        zones.push_back({left, top, right, bottom});
        zoneX = x;
    }
    bool OnTouch(MotionEvent* event) override {
        touches.push_back(
            {nullptr, event->GetAction(), event->GetX(), event->GetY(), event->GetPressure(0)});
        touchTools.push_back(event->GetToolType(0));
        touchSources.push_back(event->GetSource());
        return true;
    }
    std::vector<Seen> strokes;
    std::vector<std::unique_ptr<Orvi::ObjectStroke>> handed;
    std::vector<Orvi::RectF> zones;
    float zoneX = 0;
    std::vector<Seen> touches;
    std::vector<int> touchTools;
    std::vector<int> touchSources;
};

struct PenTouch {
    PenTouch(int action, float x, float y) {
        e = MotionEvent::Obtain(action, x, y, PenEvent::TOOLTYPE_ORVI);
        e->SetEvent(action, PenEvent::TOOLTYPE_ORVI, x, y, 0.5f, MotionEvent::SOURCE_ORVI);
    }
    ~PenTouch() { MotionEvent::Release(e); }
    MotionEvent* e;
};

int InkedPixels(const Orvi::Bitmap* bitmap) {
    int inked = 0;
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x) inked += bitmap->GetPixel(x, y) != 0;
    return inked;
}

// A pad surface 800 x 234 at scale 1: the bar 49 high, the writing area 800 x 185 showing a box
// 61 high at zoom 1, drawing with the ink pen (size 4, opaque blue).
struct CoreRig {
    CoreRig() {
        core.SetOrviViewWnd(&window);
        core.SetListener(&pad);
        core.SetRect({0, 0, 800, 49});
        core.UpdateRect({640, 49, 800, 234});
        core.SetHandleSize(22, 24);
        core.SetHeightAndRate(61, 800.0f / 185.0f);
        created = core.CreateBitmap(800, 185);
        Orvi::OrviSettingPenInfo info;
        info.size = 4;
        info.color = static_cast<int>(0xFF2040C0u);
        core.SetPenSettingInfo(&info);
    }
    bool Write(int action, float x, float y) {
        PenTouch p(action, x, y);
        return core.OnTouchInput(p.e);
    }
    int window = 0;
    PadSide pad;
    NotePadDrawingCore core;
    bool created = false;
};

TEST(NotePadDrawingCore, ThePadsPenDrawsIntoItsOwnZeroedBitmap) {
    CoreRig rig;
    ASSERT_TRUE(rig.created);
    ASSERT_NE(rig.core.Pen(), nullptr);
    ASSERT_NE(rig.core.Pen()->GetPenObject(), nullptr);
    EXPECT_EQ(kavel_test::Utf8(rig.core.PenClassName()),
              "com.velmora.mobile.sdk.pen.pen.preload.InkPen");
    EXPECT_EQ(rig.core.Pen()->GetBitmap(), rig.core.PenBitmap());
    EXPECT_EQ(static_cast<uint32_t>(rig.core.Pen()->GetColor()), 0xFF2040C0u);
    ASSERT_NE(rig.core.GetBitmap(), nullptr);
    EXPECT_EQ(rig.core.GetBitmap()->GetWidth(), 800);
    EXPECT_EQ(rig.core.GetBitmap()->GetHeight(), 185);
    EXPECT_EQ(InkedPixels(rig.core.PenBitmap()), 0);
    EXPECT_EQ(InkedPixels(rig.core.GetBitmap()), 0);
    // New bitmaps: the pen draws into the new one; sizes past the limits change nothing.
    const Orvi::Bitmap* before = rig.core.PenBitmap();
    ASSERT_TRUE(rig.core.CreateBitmap(400, 100));
    EXPECT_NE(rig.core.PenBitmap(), before);
    EXPECT_EQ(rig.core.Pen()->GetBitmap(), rig.core.PenBitmap());
    for (const auto& size : {std::pair{0, 10}, std::pair{10, -1}, std::pair{16385, 10}})
        EXPECT_FALSE(rig.core.CreateBitmap(size.first, size.second));
    EXPECT_EQ(rig.core.Width(), 400);
}

TEST(NotePadDrawingCore, AStrokeIsLentWhileWrittenAndHandedOverAtItsEnd) {
    CoreRig rig;
    // Surface points: the writing area starts 49 down; page units are pad pixels x 61 / 185.
    ASSERT_TRUE(rig.Write(PenEvent::ACTION_DOWN, 185, 49 + 37));
    ASSERT_EQ(rig.pad.strokes.size(), 1u);
    const PadSide::Seen down = rig.pad.strokes[0];
    ASSERT_NE(down.stroke, nullptr);
    EXPECT_EQ(down.action, PenEvent::ACTION_DOWN);
    EXPECT_FLOAT_EQ(down.x, 61);
    EXPECT_FLOAT_EQ(down.y, 37 * 61.0f / 185.0f);
    EXPECT_FLOAT_EQ(down.pressure, 1.0f);
    EXPECT_EQ(kavel_test::Utf8(down.stroke->GetPenName()),
              "com.velmora.mobile.sdk.pen.pen.preload.InkPen");
    EXPECT_EQ(down.stroke->GetColor(), 0xFF2040C0u);
    EXPECT_FLOAT_EQ(down.stroke->GetPenSize(), 4);
    EXPECT_EQ(down.stroke->GetToolType(), Orvi::ObjectStroke::TOOL_TYPE_UNKNOWN);
    for (int i = 1; i <= 10; ++i) rig.Write(PenEvent::ACTION_MOVE, 185 + 20 * i, 49 + 37 + 3 * i);
    EXPECT_EQ(rig.pad.strokes.size(), 11u);
    EXPECT_EQ(rig.pad.strokes.back().stroke, down.stroke);
    EXPECT_TRUE(rig.pad.handed.empty());
    // The pen drew at page scale into the pen bitmap.
    const Orvi::Bitmap* inked = rig.core.PenBitmap();
    EXPECT_GT(InkedPixels(inked), 20);
    rig.Write(PenEvent::ACTION_UP, 400, 49 + 70);
    ASSERT_EQ(rig.pad.handed.size(), 1u);
    EXPECT_EQ(rig.pad.handed[0].get(), down.stroke);
    EXPECT_EQ(rig.core.Stroke(), nullptr);
    // A fresh pen bitmap, given to the pen.
    EXPECT_EQ(InkedPixels(rig.core.PenBitmap()), 0);
    EXPECT_EQ(rig.core.Pen()->GetBitmap(), rig.core.PenBitmap());
    // An up without a down is ignored.
    rig.Write(PenEvent::ACTION_UP, 400, 100);
    EXPECT_EQ(rig.pad.strokes.size(), 12u);
}

TEST(NotePadDrawingCore, LeavingEndsTheStrokeAndComingBackStartsAnother) {
    CoreRig rig;
    rig.Write(PenEvent::ACTION_DOWN, 100, 100);
    rig.Write(PenEvent::ACTION_MOVE, 120, 110);
    // Into the bar: the stroke ends with an up the pen does not draw.
    rig.Write(PenEvent::ACTION_MOVE, 130, 20);
    ASSERT_EQ(rig.pad.handed.size(), 1u);
    EXPECT_EQ(rig.pad.strokes.back().action, PenEvent::ACTION_UP);
    EXPECT_EQ(InkedPixels(rig.core.PenBitmap()), 0);
    rig.Write(PenEvent::ACTION_MOVE, 140, 10);
    EXPECT_EQ(rig.pad.strokes.size(), 3u);
    // Back inside: a new stroke starts at the first point there.
    rig.Write(PenEvent::ACTION_MOVE, 150, 100);
    ASSERT_EQ(rig.pad.strokes.size(), 4u);
    EXPECT_EQ(rig.pad.strokes.back().action, PenEvent::ACTION_DOWN);
    EXPECT_NE(rig.pad.strokes.back().stroke, nullptr);
    rig.Write(PenEvent::ACTION_CANCEL, 150, 100);
    EXPECT_EQ(rig.pad.handed.size(), 2u);
    // A press outside moving in after a finished stroke also starts one.
    rig.Write(PenEvent::ACTION_DOWN, 900, 100);
    rig.Write(PenEvent::ACTION_MOVE, 700, 100);
    EXPECT_EQ(rig.pad.strokes.back().action, PenEvent::ACTION_DOWN);
    EXPECT_NE(rig.pad.strokes.back().stroke, nullptr);
}

TEST(NotePadDrawingCore, ClosingDuringAStrokeEndsIt) {
    CoreRig rig;
    rig.Write(PenEvent::ACTION_DOWN, 100, 100);
    rig.Write(PenEvent::ACTION_MOVE, 120, 110);
    ASSERT_NE(rig.core.Stroke(), nullptr);
    // LeakSanitizer reports the stroke if it is not ended here.
    rig.core.Close();
    EXPECT_EQ(rig.core.Stroke(), nullptr);
    EXPECT_EQ(rig.core.Pen(), nullptr);
    EXPECT_EQ(rig.core.PenBitmap(), nullptr);
    EXPECT_TRUE(rig.pad.handed.empty());
    EXPECT_FALSE(rig.Write(PenEvent::ACTION_MOVE, 130, 110));
}

TEST(NotePadDrawingCore, WithoutPenSizeOrListenerNothingBreaks) {
    // No view window: no pen manager and no pen.
    NotePadDrawingCore bare;
    Orvi::OrviSettingPenInfo info;
    bare.SetPenSettingInfo(&info);
    EXPECT_EQ(bare.Pen(), nullptr);
    PenTouch p(PenEvent::ACTION_DOWN, 10, 60);
    EXPECT_FALSE(bare.OnTouchInput(p.e));
    EXPECT_FALSE(bare.OnTouchInput(nullptr));

    // An unknown pen: no pen, so no input is taken.
    CoreRig unknown;
    unknown.core.SetPenSettingInfo(&info);
    ASSERT_NE(unknown.core.Pen(), nullptr);
    Orvi::OrviSettingPenInfo none;
    none.name->Set("NoSuchPen");
    unknown.core.SetPenSettingInfo(&none);
    EXPECT_EQ(unknown.core.Pen(), nullptr);
    EXPECT_FALSE(unknown.Write(PenEvent::ACTION_DOWN, 10, 60));

    // A box of no height converts nothing; without a listener a finished stroke just ends.
    CoreRig flat;
    flat.core.SetHeightAndRate(0, 0);
    EXPECT_TRUE(flat.Write(PenEvent::ACTION_DOWN, 10, 60));
    EXPECT_TRUE(flat.pad.strokes.empty());
    CoreRig alone;
    alone.core.SetListener(nullptr);
    alone.Write(PenEvent::ACTION_DOWN, 10, 60);
    alone.Write(PenEvent::ACTION_UP, 20, 60);
    EXPECT_EQ(alone.core.Stroke(), nullptr);
}

TEST(NotePadDrawingCore, PointerInputBecomesMouseEventsAndHandleMoves) {
    CoreRig rig;
    EXPECT_EQ(rig.core.Press(300, 150, 800).kind, Step::kPass);
    EXPECT_EQ(rig.core.Move(310, 150, 800).kind, Step::kPass);
    EXPECT_EQ(rig.core.Release(310, 150, 800).kind, Step::kPass);
    ASSERT_EQ(rig.pad.touches.size(), 3u);
    EXPECT_EQ(rig.pad.touches[0].action, PenEvent::ACTION_DOWN);
    EXPECT_EQ(rig.pad.touches[1].action, PenEvent::ACTION_MOVE);
    EXPECT_EQ(rig.pad.touches[2].action, PenEvent::ACTION_UP);
    EXPECT_FLOAT_EQ(rig.pad.touches[1].x, 310);
    EXPECT_FLOAT_EQ(rig.pad.touches[1].pressure, 1.0f);
    EXPECT_EQ(rig.pad.touchTools, (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(rig.pad.touchSources, (std::vector<int>(3, MotionEvent::SOURCE_MOUSE)));
    // The bar's top moves the window and tells the pad nothing.
    EXPECT_EQ(rig.core.Press(300, 20, 800).kind, Step::kMoveWindow);
    EXPECT_EQ(rig.pad.touches.size(), 3u);
    // The handle: dragged, then the pad hears the move zone once, on the release.
    EXPECT_EQ(rig.core.Press(640, 220, 800).kind, Step::kHandleDrag);
    rig.core.Move(500, 220, 800);
    EXPECT_TRUE(rig.pad.zones.empty());
    EXPECT_EQ(rig.core.Release(450, 220, 800).kind, Step::kMoveZoneChanged);
    ASSERT_EQ(rig.pad.zones.size(), 1u);
    EXPECT_FLOAT_EQ(rig.pad.zones[0].left, 450);
    EXPECT_FLOAT_EQ(rig.pad.zones[0].right, 800);
    EXPECT_FLOAT_EQ(rig.pad.zoneX, 450);
    EXPECT_EQ(rig.pad.touches.size(), 3u);
}

TEST(NotePadDrawingCore, EraserCirclesAndTheFrameSource) {
    CoreRig rig;
    Orvi::OrviSettingEraserInfo eraser;
    eraser.size = 60;
    rig.core.SetEraserSettingInfo(&eraser);
    PenTouch down(PenEvent::ACTION_DOWN, 100, 149);
    EXPECT_TRUE(rig.core.OnTouchEraser(down.e));
    // The circle stays where the pointer is on the surface; the event moved into the bitmap.
    EXPECT_FLOAT_EQ(rig.core.Surface().CircleState().centre.y, 149);
    EXPECT_FLOAT_EQ(down.e->GetY(), 100);
    EXPECT_FLOAT_EQ(rig.core.Surface().CircleState().eraserDiameter, 60 * (185.0f / 61.0f) / 2);
    PenTouch up(PenEvent::ACTION_UP, 100, 149);
    rig.core.OnTouchEraser(up.e);
    EXPECT_FALSE(rig.core.Surface().CircleState().shown);
    Orvi::OrviSettingRemoverInfo remover;
    remover.type = Orvi::OrviSettingRemoverInfo::CUTTER_TYPE_CUT;
    rig.core.SetRemoverSettingInfo(&remover);
    PenTouch cut(PenEvent::ACTION_DOWN, 50, 100);
    rig.core.OnTouchRemover(cut.e);
    EXPECT_FLOAT_EQ(rig.core.Surface().CircleState().removerDiameter, 20 * (185.0f / 61.0f) / 2);

    // The page under a view box: (v - screen start) / zoom + pan, each edge rounded down.
    rig.core.SetScreenStart(10, 20);
    rig.core.SetPanAndZoom(5, 7, 2);
    const Orvi::Rect source = rig.core.FrameSource({110, 220, 375.5f, 281});
    EXPECT_EQ(source.left, 55);
    EXPECT_EQ(source.top, 107);
    EXPECT_EQ(source.right, 187);
    EXPECT_EQ(source.bottom, 137);
    rig.core.SetPanAndZoom(0, 0, 0);
    const Orvi::Rect none = rig.core.FrameSource({110, 220, 375, 281});
    EXPECT_EQ(none.right - none.left, 0);
    // A new frame bitmap is zeroed and of the same size.
    const Orvi::Bitmap* frame = rig.core.GetBitmap();
    ASSERT_TRUE(rig.core.RenewFrameBitmap());
    EXPECT_NE(rig.core.GetBitmap(), frame);
    EXPECT_EQ(rig.core.GetBitmap()->GetWidth(), 800);
    EXPECT_EQ(InkedPixels(rig.core.GetBitmap()), 0);
}

}  // namespace
