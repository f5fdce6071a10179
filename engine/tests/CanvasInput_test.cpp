#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Canvas/CanvasBody.h"
#include "Canvas/PenManager/PenManager.h"
#include "PenTestSupport.h"
#include "kavel_test/Golden.h"
#include "kavel_test/IdleCanvasListener.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/ScratchNote.h"
#include "kavel_test/Text.h"
#include "orvi/Canvas.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Error.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/List.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace {

namespace fs = std::filesystem;
using Orvi::Canvas;
using Orvi::CanvasAccess;
using Orvi::CanvasBitmap;
using Orvi::PageDoc;
using Orvi::PenEvent;
using Orvi::RectF;

std::vector<uint8_t> InputPixels(const CanvasBitmap* b) {
    return {b->GetBuffer(), b->GetBuffer() + size_t(b->GetRowBytes()) * b->GetHeight()};
}

// The area where two pictures of one bitmap differ, as "l t r b" ("" when equal).
std::string InputDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w) {
    int l = 1 << 30, t = 1 << 30, r = -1, bottom = -1;
    for (size_t i = 0; i < a.size() && i < b.size(); i += 4) {
        if (std::memcmp(&a[i], &b[i], 4) == 0) continue;
        const int x = static_cast<int>(i / 4 % size_t(w)), y = static_cast<int>(i / 4 / size_t(w));
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1),
        bottom = std::max(bottom, y + 1);
    }
    if (r < 0) return "";
    return std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " +
           std::to_string(bottom);
}

uint32_t InputPixel(const CanvasBitmap* b, int x, int y) {
    uint32_t v;
    std::memcpy(&v, b->GetBuffer() + size_t(y) * b->GetRowBytes() + size_t(x) * 4, 4);
    return v;
}

// A bitmap the test owns, standing for one of the view's bitmaps.
struct InputBitmap {
    CanvasBitmap* b;
    InputBitmap(int w, int h) : b(GetCanvasBitmap(w, h, nullptr)) { EXPECT_NE(b, nullptr); }
    ~InputBitmap() { DeleteCanvasBitmap(b); }
    InputBitmap(const InputBitmap&) = delete;
    InputBitmap& operator=(const InputBitmap&) = delete;
};

// Records the colour picks a canvas reports.
class PickListener : public kavel_test::IdleCanvasListener {
public:
    explicit PickListener(std::vector<std::vector<int>>* picks,
                          std::vector<std::vector<int>>* selections = nullptr)
        : m_picks(picks), m_selections(selections) {}
    // Each selection as {object count, kind}.
    bool onSelectObject(Orvi::ObjectList* list, int, int kind, float, float, bool) override {
        if (m_selections) m_selections->push_back({list ? list->GetCount() : -1, kind});
        return true;
    }
    void onColorPickerChanged(int x, int y, int color) override {
        m_picks->push_back({x, y, color});
    }

private:
    std::vector<std::vector<int>>* m_picks;
    std::vector<std::vector<int>>* m_selections;
};

// A canvas showing the first page of a scratch note (layer 0), drawn with the recording pen.
class CanvasInputTest : public ::testing::Test {
protected:
    static constexpr int kSide = 128;

    CanvasInputTest() : note(1, kSide, kSide, 1080, 1920) {}
    void SetUp() override {
        PutPen();
        ASSERT_TRUE(canvas.Construct(&engine_test::Table()));
        canvas.SetBitmap(view.b);
        canvas.SetCanvasBitmap(0, layer.b);
        canvas.SetScreenSize(kSide, kSide, kSide);
        ASSERT_TRUE(canvas.SetScreenFrameBuffer(frame.b));
        ASSERT_TRUE(canvas.SetPageDoc(note.page, false));
        Orvi::Error::SetError(0);
    }
    bool Touch(int action, int tool, float x, float y, float x1 = 0, float y1 = 0) {
        PenEvent e;
        EXPECT_TRUE(e.Construct(action, tool, 0, 0, x, y, x1, y1, 1, 0, 0));
        return canvas.OnTouch(&e);
    }
    // A mouse stroke through the points.
    void Stroke(const std::vector<std::pair<float, float>>& points, int tool = 3) {
        for (size_t i = 0; i < points.size(); ++i) {
            const int action = i == 0                   ? PenEvent::ACTION_DOWN
                               : i + 1 == points.size() ? PenEvent::ACTION_UP
                                                        : PenEvent::ACTION_MOVE;
            EXPECT_TRUE(Touch(action, tool, points[i].first, points[i].second));
        }
    }
    // The pen the canvas draws with: the recording pen, as the ink pen.
    virtual void PutPen() { pens.PutRecording("InkPen"); }
    Orvi::CanvasBody& body() { return *CanvasAccess::Body(canvas); }
    std::string HistoryFolder() {
        Orvi::String dir;
        dir.Construct();
        EXPECT_TRUE(note.page->GetInternalDirectory(&dir));
        return kavel_test::Utf8(dir) + "/canvas/" + kavel_test::Utf8(note.page->GetId()) +
               "/history";
    }
    // Undoes (redoes) one step of the page and shows it.
    bool ShowUndo() {
        const Orvi::List* steps = note.page->Undo();
        if (!steps) return false;
        Orvi::List copy;
        copy.Construct(steps);
        return canvas.UpdateUndoAll(&copy);
    }
    bool ShowRedo() {
        const Orvi::List* steps = note.page->Redo();
        if (!steps) return false;
        Orvi::List copy;
        copy.Construct(steps);
        return canvas.UpdateRedoAll(&copy);
    }

    engine_test::ScratchPens pens;
    kavel_test::ScratchNote note;
    InputBitmap view{kSide, kSide}, layer{kSide, kSide}, frame{kSide, kSide};
    Canvas canvas;
};

TEST_F(CanvasInputTest, AMouseDrawsAStrokeThatUndoAndRedoShowAgainByteForByte) {
    const std::vector<uint8_t> before = InputPixels(layer.b);
    Stroke({{10, 10}, {40, 20}, {60, 50}});
    EXPECT_EQ(note.page->GetObjectCount(true), 1);
    EXPECT_TRUE(note.page->IsUndoable());
    EXPECT_EQ(InputPixel(layer.b, 40, 20), engine_test::kRecordingPenInk);
    const std::vector<uint8_t> after = InputPixels(layer.b);
    EXPECT_NE(before, after);
    int files = 0;
    for (auto& f : fs::directory_iterator(HistoryFolder())) files += f.is_regular_file();
    EXPECT_EQ(files, 2);

    ASSERT_TRUE(ShowUndo());
    EXPECT_EQ(InputPixels(layer.b), before);
    ASSERT_TRUE(ShowRedo());
    EXPECT_EQ(InputPixels(layer.b), after);
}

TEST_F(CanvasInputTest, AtZoomTwoUndoAndRedoShowEachStepAsItWas) {
    canvas.SetZoom(0, 0, 2);
    canvas.SetPan(20, 30, true);
    std::vector<std::vector<uint8_t>> shown{InputPixels(layer.b)};
    Stroke({{10, 10}, {60, 20}, {100, 90}});
    shown.push_back(InputPixels(layer.b));
    Stroke({{5, 100}, {120, 20}});
    shown.push_back(InputPixels(layer.b));
    EXPECT_NE(shown[1], shown[0]);
    EXPECT_NE(shown[2], shown[1]);
    ASSERT_TRUE(ShowUndo());
    EXPECT_EQ(InputPixels(layer.b), shown[1]);
    ASSERT_TRUE(ShowUndo());
    EXPECT_EQ(InputPixels(layer.b), shown[0]);
    ASSERT_TRUE(ShowRedo());
    EXPECT_EQ(InputPixels(layer.b), shown[1]);
    ASSERT_TRUE(ShowRedo());
    EXPECT_EQ(InputPixels(layer.b), shown[2]);
}

TEST_F(CanvasInputTest, AStrokeThatNeverTouchesTheBitmapIsNotKept) {
    ASSERT_TRUE(canvas.SetMinZoomRatio(0.5f));
    canvas.SetZoom(0, 0, 0.5f);
    ASSERT_EQ(canvas.GetZoomRatio(), 0.5f);
    // Beyond the page's 128 x 128: view (80, 80) is page (160, 160).
    Stroke({{80, 80}, {100, 90}, {120, 120}});
    EXPECT_EQ(note.page->GetObjectCount(true), 0);
    EXPECT_FALSE(note.page->IsUndoable());
    Stroke({{10, 10}, {30, 30}});
    EXPECT_EQ(note.page->GetObjectCount(true), 1);
}

TEST_F(CanvasInputTest, ErasingAndRemovingAreStepsThatUndoAndRedoShowAgain) {
    Stroke({{10, 20}, {60, 20}, {110, 20}});
    Stroke({{10, 80}, {60, 80}, {110, 80}});
    std::vector<std::vector<uint8_t>> shown{InputPixels(layer.b)};
    const int objects = note.page->GetObjectCount(true);
    // The pen's eraser end erases pixels and keeps an eraser stroke.
    Stroke({{60, 5}, {60, 20}, {60, 40}}, 4);
    shown.push_back(InputPixels(layer.b));
    EXPECT_NE(shown[1], shown[0]);
    EXPECT_EQ(note.page->GetObjectCount(true), objects + 1);
    EXPECT_EQ(body().layerWorkBitmap, nullptr);  // the copy is not kept past the step
    // The remover cuts through the second stroke.
    canvas.SetToolTypeAction(3, Canvas::ACTION_STROKE_REMOVER);
    canvas.SetRemoverType(1);
    Stroke({{30, 60}, {30, 80}, {30, 100}});
    shown.push_back(InputPixels(layer.b));
    EXPECT_NE(shown[2], shown[1]);
    for (int i = 2; i > 0; --i) {
        ASSERT_TRUE(ShowUndo()) << i;
        EXPECT_EQ(InputDifference(InputPixels(layer.b), shown[i - 1], kSide), "") << i;
    }
    for (int i = 1; i < 3; ++i) {
        ASSERT_TRUE(ShowRedo()) << i;
        EXPECT_EQ(InputDifference(InputPixels(layer.b), shown[i], kSide), "") << i;
    }
}

TEST_F(CanvasInputTest, TheColorPickerIgnoresTheBitmapsEdge) {
    std::vector<std::vector<int>> picks;
    canvas.SetCanvasEventListener(new PickListener(&picks));
    Stroke({{10, 20}, {60, 20}, {110, 20}});
    canvas.SetToolTypeAction(3, Canvas::ACTION_COLOR_PICKER);
    const struct {
        float x, y;
        bool picked;
    } cases[] = {
        {60, 20, true}, {0, 20, false}, {kSide, 20, false}, {5.7f, 0, false}, {5.7f, 100.2f, true}};
    for (const auto& c : cases) {
        picks.clear();
        Touch(PenEvent::ACTION_DOWN, 3, c.x, c.y);
        Touch(PenEvent::ACTION_MOVE, 3, 60, 20);  // moving picks nothing
        Touch(PenEvent::ACTION_UP, 3, 60, 20);
        ASSERT_EQ(picks.size(), c.picked ? 1u : 0u) << c.x << " " << c.y;
        if (!c.picked) continue;
        EXPECT_EQ(picks[0][0], static_cast<int>(c.x));
        EXPECT_EQ(picks[0][1], static_cast<int>(c.y));
    }
    Touch(PenEvent::ACTION_DOWN, 3, 60, 20);
    EXPECT_EQ(static_cast<uint32_t>(picks.back()[2]), engine_test::kRecordingPenInk);
}

TEST_F(CanvasInputTest, ARectangleSelectionTakesOnlyObjectsWhollyInside) {
    std::vector<std::vector<int>> picks, selections;
    canvas.SetCanvasEventListener(new PickListener(&picks, &selections));
    Stroke({{20, 20}, {40, 30}});   // inside the rectangle below
    Stroke({{20, 60}, {120, 60}});  // cut by its right edge
    canvas.SetToolTypeAction(3, Canvas::ACTION_SELECTION);
    canvas.SetSelectionType(1);
    Stroke({{90, 90}, {50, 50}, {5, 5}, {5, 5}});
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0][0], 1);
    EXPECT_EQ(note.page->GetSelectedObjectCount(), 1);
    EXPECT_EQ(note.page->GetObjectCount(true), 2);  // nothing drawn by the selection
}

TEST_F(CanvasInputTest, APenButtonDragIsATapUntilItMovesMoreThanAboutThirtyOne) {
    std::vector<std::vector<int>> picks, selections;
    canvas.SetCanvasEventListener(new PickListener(&picks, &selections));
    Stroke({{5, 10}, {30, 10}, {60, 10}});
    canvas.SetPenButtonSelectionEnabled(true);
    const struct {
        float x, y;
        bool tap;
    } cases[] = {{30, 30, true}, {41, 10, true}, {42, 10, false}, {41.9f, 10, true}};
    for (const auto& c : cases) {
        selections.clear();
        Touch(PenEvent::ACTION_PEN_DOWN, 2, 10, 10);
        Touch(PenEvent::ACTION_PEN_MOVE, 2, c.x, c.y);
        Touch(PenEvent::ACTION_PEN_UP, 2, 20, 10);
        // A tap selects the stroke under the point (kind 1); the flat drag rectangle holds none.
        EXPECT_EQ(selections.size(), c.tap ? 1u : 0u) << c.x << " " << c.y;
        if (c.tap && !selections.empty()) {
            EXPECT_EQ(selections[0][1], 1);
        }
        EXPECT_EQ(note.page->GetObjectCount(true), 1);
    }
}

TEST_F(CanvasInputTest, TapsByToolAction) {
    std::vector<std::vector<int>> picks, selections;
    canvas.SetCanvasEventListener(new PickListener(&picks, &selections));
    Stroke({{5, 10}, {30, 10}, {60, 10}});
    PenEvent tap;
    ASSERT_TRUE(tap.Construct(PenEvent::ACTION_UP, 3, 0, 0, 30, 10, 0, 0, 1, 0, 0));
    EXPECT_FALSE(canvas.OnSingleTapUp(&tap));  // the mouse draws strokes: a tap is not its
    canvas.SetToolTypeAction(3, Canvas::ACTION_SELECTION);
    EXPECT_TRUE(canvas.OnSingleTapUp(&tap));
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0][1], 1);
    canvas.EnableStrokeLongClickSelectOption(true);
    EXPECT_TRUE(canvas.OnLongPress(&tap));
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[1][1], 2);
    EXPECT_TRUE(body().inputBlocked);
}

TEST_F(CanvasInputTest, AFingerPansAndLeavesAWholeNumberPan) {
    canvas.SetZoom(0, 0, 2);
    Touch(PenEvent::ACTION_DOWN, 1, 50, 50);
    Touch(PenEvent::ACTION_MOVE, 1, 40.5f, 37.3f);
    std::unique_ptr<Orvi::PointF> pan(canvas.GetPan());
    EXPECT_FLOAT_EQ(pan->x, 9.5f / 2);
    EXPECT_FLOAT_EQ(pan->y, 12.7f / 2);
    Touch(PenEvent::ACTION_UP, 1, 40.5f, 37.3f);
    pan.reset(canvas.GetPan());
    EXPECT_EQ(pan->x, 4);
    EXPECT_EQ(pan->y, 6);
    EXPECT_EQ(note.page->GetObjectCount(true), 0);
}

TEST_F(CanvasInputTest, PinchZoomsAboutTheMidpointUpToTheMaximum) {
    ASSERT_TRUE(canvas.SetMaxZoomRatio(3));
    const struct {
        float apart;
        float ratio;
    } cases[] = {{200, 2}, {400, 3}};
    for (const auto& c : cases) {
        canvas.SetZoom(0, 0, 1);
        Touch(PenEvent::ACTION_DOWN, 1, 0, 0);
        Touch(PenEvent::ACTION_POINTER_DOWN, 1, 0, 0, 100, 0);
        Touch(PenEvent::ACTION_MOVE, 1, 0, 0, c.apart, 0);
        EXPECT_FLOAT_EQ(canvas.GetZoomRatio(), c.ratio) << c.apart;
        Touch(PenEvent::ACTION_UP, 1, 0, 0);
    }
}

TEST_F(CanvasInputTest, ASecondFingerCancelsTheStrokeUntilTheNextDown) {
    const uint32_t paper = InputPixel(layer.b, 30, 40);
    Touch(PenEvent::ACTION_DOWN, 3, 10, 10);
    Touch(PenEvent::ACTION_MOVE, 3, 30, 10);
    EXPECT_EQ(InputPixel(view.b, 30, 10), engine_test::kRecordingPenInk);
    Touch(PenEvent::ACTION_POINTER_DOWN, 3, 30, 10, 60, 60);
    EXPECT_EQ(InputPixel(view.b, 30, 10), 0u);  // the stroke left the view
    Touch(PenEvent::ACTION_MOVE, 3, 30, 40, 60, 90);
    Touch(PenEvent::ACTION_UP, 3, 30, 40);
    EXPECT_EQ(note.page->GetObjectCount(true), 0);
    EXPECT_EQ(InputPixel(layer.b, 30, 40), paper);
    Stroke({{10, 10}, {30, 10}});
    EXPECT_EQ(note.page->GetObjectCount(true), 1);
}

TEST_F(CanvasInputTest, TemporaryStrokesStoreNoPicturesAndNoHistory) {
    body().temporaryStrokeMode = true;
    Stroke({{10, 10}, {40, 40}});
    EXPECT_EQ(body().temporaryStrokes.size(), 1u);
    EXPECT_EQ(note.page->GetObjectCount(true), 0);
    EXPECT_FALSE(note.page->IsUndoable());
    EXPECT_TRUE(fs::is_empty(HistoryFolder()));
}

TEST_F(CanvasInputTest, EventsThatAreNotFiniteAreRefusedBeforeAnythingChanges) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Touch(PenEvent::ACTION_DOWN, 3, 10, 10);
    const int lastAction = body().lastAction;
    EXPECT_FALSE(Touch(PenEvent::ACTION_UP, 3, nan, 10));
    EXPECT_FALSE(Touch(PenEvent::ACTION_MOVE, 3, 10, 10, inf, 0));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_INVALID_ARG);
    EXPECT_EQ(body().lastAction, lastAction);
    EXPECT_TRUE(body().touchDown);
    Touch(PenEvent::ACTION_UP, 3, 30, 30);
    EXPECT_EQ(note.page->GetObjectCount(true), 1);
}

// Whatever pressure a device reports, the canvas takes it in as one in 0..1 (an unknown one as
// full): the pen draws with it and the stroke keeps it, so the page and its ink agree.
TEST_F(CanvasInputTest, PressuresAreBroughtIntoZeroToOneWhereInputEnters) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float given;
        float taken;
    } cases[] = {{7, 1}, {-1, 0}, {1e30f, 1}, {-inf, 0}, {nan, 1}, {0.25f, 0.25f}};
    Orvi::Pen* pen = body().currentPen->pen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const int objects = note.page->GetObjectCount(true);
        const size_t draws = engine_test::LogOf(pen).draws.size();
        const float points[][2] = {{10, 10}, {40, 20}, {60, 50}};
        for (int i = 0; i < 3; ++i) {
            const int action = i == 0   ? PenEvent::ACTION_DOWN
                               : i == 2 ? PenEvent::ACTION_UP
                                        : PenEvent::ACTION_MOVE;
            PenEvent e;
            ASSERT_TRUE(
                e.Construct(action, 3, 0, 10 * i, points[i][0], points[i][1], 0, 0, c.given, 0, 0));
            if (i == 1) e.addBatch(5, 25, 15, c.given, 0, 0);
            EXPECT_TRUE(canvas.OnTouch(&e));
        }
        ASSERT_EQ(note.page->GetObjectCount(true), objects + 1);
        const auto* stroke = static_cast<const Orvi::ObjectStroke*>(note.page->GetObject(objects));
        ASSERT_EQ(stroke->GetPointCount(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(stroke->GetPressure()[i], c.taken) << i;
        const auto log = engine_test::LogOf(pen).draws;
        ASSERT_EQ(log.size(), draws + 3);
        for (size_t i = draws; i < log.size(); ++i) EXPECT_EQ(log[i].sample.pressure, c.taken);
    }
}

// A stroke whose up never comes is kept as if its up had come at its last point: the view's
// focus-out sends a move and never an up (the next stroke then starts), an up whose pressure is
// not a number, a replay started while the pen is down (the up is refused while it plays).
enum class MissingUp { kNextDown, kNaNPressure, kReplay };

class CanvasMissingUpTest : public CanvasInputTest,
                            public ::testing::WithParamInterface<MissingUp> {};

TEST_P(CanvasMissingUpTest, TheStrokeIsKept) {
    const uint32_t paper = InputPixel(layer.b, 40, 20);
    Touch(PenEvent::ACTION_DOWN, 3, 10, 10);
    Touch(PenEvent::ACTION_MOVE, 3, 40, 20);
    Touch(PenEvent::ACTION_MOVE, 3, 60, 50);
    EXPECT_EQ(note.page->GetObjectCount(true), 0);
    int expected = 1;
    switch (GetParam()) {
        case MissingUp::kNextDown:
            Stroke({{80, 100}, {100, 110}, {110, 120}});
            expected = 2;
            break;
        case MissingUp::kNaNPressure: {
            PenEvent up;
            ASSERT_TRUE(up.Construct(PenEvent::ACTION_UP, 3, 0, 0, 60, 50, 0, 0,
                                     std::numeric_limits<float>::quiet_NaN(), 0, 0));
            EXPECT_TRUE(canvas.OnTouch(&up));
            break;
        }
        case MissingUp::kReplay:
            ASSERT_TRUE(canvas.StartReplay());
            // Refused while the replay runs; nothing is left for it afterwards.
            Touch(PenEvent::ACTION_UP, 3, 60, 50);
            ASSERT_TRUE(canvas.StopReplay());
            Touch(PenEvent::ACTION_UP, 3, 60, 50);
            break;
    }
    ASSERT_EQ(note.page->GetObjectCount(true), expected);
    const auto* first = static_cast<const Orvi::ObjectStroke*>(note.page->GetObject(0));
    ASSERT_EQ(first->GetType(), Orvi::ObjectBase::TYPE_STROKE);
    const int n = first->GetPointCount();
    ASSERT_EQ(n, 4);
    EXPECT_EQ(first->GetPoint()[0].x, 10);
    EXPECT_EQ(first->GetPoint()[n - 1].x, 60);
    EXPECT_EQ(first->GetPoint()[n - 1].y, 50);
    // Its ink is in the layer, as one history step of its own.
    EXPECT_EQ(InputPixel(layer.b, 40, 20), engine_test::kRecordingPenInk);
    for (int i = 0; i < expected; ++i) ASSERT_TRUE(ShowUndo());
    EXPECT_EQ(InputPixel(layer.b, 40, 20), paper);
    EXPECT_EQ(note.page->GetObjectCount(true), 0);
}

// A line left in the floating layer by another pen entry (the replay's own pens, the lasso) is
// not the view's stroke: the next down does not put it on the page.
TEST_F(CanvasInputTest, OnlyTheViewsOwnStrokeIsKeptWhenItsUpNeverCame) {
    Orvi::PenManager others;
    ASSERT_TRUE(others.Construct());
    Orvi::PenEntry* other = others.GetPen(nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, body().currentPen);
    ASSERT_TRUE(other->pen->SetBitmap(view.b));
    for (Orvi::PenEntry* foreign : {other, &body().selectPenEntry}) {
        PenEvent down;
        ASSERT_TRUE(down.Construct(PenEvent::ACTION_DOWN, 3, 0, 0, 20, 20, 0, 0, 1, 0, 0));
        RectF rect{};
        ASSERT_TRUE(body().floatingLayer.Draw(foreign, &down, &rect));
        ASSERT_EQ(body().floatingLayer.StrokeInProgress(), foreign);
        Stroke({{10, 10}, {40, 20}});
    }
    other->pen->SetBitmap(nullptr);
    EXPECT_EQ(note.page->GetObjectCount(true), 2);
}

INSTANTIATE_TEST_SUITE_P(Endings, CanvasMissingUpTest,
                         ::testing::Values(MissingUp::kNextDown, MissingUp::kNaNPressure,
                                           MissingUp::kReplay),
                         [](const ::testing::TestParamInfo<MissingUp>& info) {
                             switch (info.param) {
                                 case MissingUp::kNextDown:
                                     return std::string("FocusLostThenTheNextStroke");
                                 case MissingUp::kNaNPressure:
                                     return std::string("AnUpWithPressureNaN");
                                 case MissingUp::kReplay:
                                     return std::string("AReplayStartedMidStroke");
                             }
                             return std::string("Other");
                         });

TEST_F(CanvasInputTest, ToolTypesOutsideTheTableTakeTheFirstAction) {
    canvas.SetToolTypeAction(0, Canvas::ACTION_STROKE);
    PenEvent down, up;
    ASSERT_TRUE(down.Construct(PenEvent::ACTION_DOWN, 3, 0, 0, 10, 10, 0, 0, 1, 0, 0));
    ASSERT_TRUE(up.Construct(PenEvent::ACTION_UP, 3, 0, 0, 30, 30, 0, 0, 1, 0, 0));
    down.setToolType(200);
    up.setToolType(-7);
    EXPECT_TRUE(canvas.OnTouch(&down));
    EXPECT_TRUE(canvas.OnTouch(&up));
    EXPECT_EQ(note.page->GetObjectCount(true), 1);
}

// A damaged picture makes undo redraw the area from the page, which then shows it as before.
TEST_F(CanvasInputTest, DamagedPicturesAreRedrawn) {
    const struct {
        const char* what;
        int change;  // bytes added (negative: removed); 1000 removes the file
    } cases[] = {
        {"empty", -1 << 30}, {"one byte short", -1}, {"one byte long", 1}, {"missing", 1000}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> before = InputPixels(layer.b);
        Stroke({{10, 10}, {50, 50}});
        ASSERT_NE(InputPixels(layer.b), before) << c.what;
        for (auto& f : fs::directory_iterator(HistoryFolder())) {
            const std::string name = f.path().filename().string();
            if (name.size() < 6 || name.compare(name.size() - 6, 6, "_u.bin") != 0) continue;
            const auto size = static_cast<long long>(fs::file_size(f.path()));
            if (c.change == 1000)
                fs::remove(f.path());
            else if (c.change > 0)
                std::ofstream(f.path(), std::ios::app) << 'x';
            else
                fs::resize_file(f.path(), size + c.change < 0 ? 0 : size + c.change);
        }
        ASSERT_TRUE(ShowUndo()) << c.what;
        EXPECT_EQ(InputPixels(layer.b), before) << c.what;
        note.page->ClearHistory();
        for (auto& f : fs::directory_iterator(HistoryFolder())) fs::remove(f.path());
    }
}

TEST_F(CanvasInputTest, TheBudgetDeletesTheOldestPicturesAndUndoStillShowsThePixels) {
    // Room for a little more than two pictures of one stroke.
    const uint32_t paper = InputPixel(layer.b, 60, 60);
    Stroke({{10, 10}, {60, 60}});
    uintmax_t one = 0;
    for (auto& f : fs::directory_iterator(HistoryFolder())) one = fs::file_size(f.path());
    ASSERT_GT(one, 0u);
    canvas.SetHistoryBudget(static_cast<int64_t>(one * 2 + one / 2));
    std::vector<std::vector<uint8_t>> shown{InputPixels(layer.b)};
    Stroke({{70, 10}, {120, 60}});
    shown.push_back(InputPixels(layer.b));
    uintmax_t total = 0;
    int files = 0;
    for (auto& f : fs::directory_iterator(HistoryFolder())) {
        total += fs::file_size(f.path());
        ++files;
    }
    EXPECT_LE(total, one * 2 + one / 2);
    EXPECT_EQ(files, 2);  // the first stroke's pictures are gone
    ASSERT_TRUE(ShowUndo());
    EXPECT_EQ(InputPixels(layer.b), shown[0]);
    ASSERT_TRUE(ShowUndo());
    EXPECT_EQ(InputPixel(layer.b, 60, 60), paper);  // redrawn: nothing left
}

TEST_F(CanvasInputTest, StoringOutsideTheLayerKeepsNoName) {
    Orvi::String file;
    ASSERT_TRUE(file.Construct());
    const RectF outside{100, 100, 200, 200}, nan{0, 0, std::nanf(""), 5};
    EXPECT_FALSE(CanvasAccess::StoreUndo(canvas, &file, &outside, nullptr));
    EXPECT_FALSE(CanvasAccess::StoreRedo(canvas, &file, &nan));
    EXPECT_EQ(file.GetLength(), 0);
    const RectF inside{0, 0, 4, 4};
    EXPECT_TRUE(CanvasAccess::StoreRedo(canvas, &file, &inside));
    EXPECT_GT(file.GetLength(), 0);
}

// Records the areas a canvas reports as changed.
class StretchUpdateListener : public PickListener {
public:
    StretchUpdateListener(std::vector<std::vector<int>>* picks, std::vector<RectF>* areas)
        : PickListener(picks), m_areas(areas) {}
    void onUpdateCanvas(RectF* area, bool) override { m_areas->push_back(*area); }

private:
    std::vector<RectF>* m_areas;
};

// A view showing the page stretched sends view positions: the canvas divides them by the
// stretch ratios (a move's earlier samples as well) before any tool sees them, and reports the
// changed areas in view positions again. The same stroke sent in page positions to the view
// without stretch must give the same pen input, the same stroke and the same areas unstretched.
TEST_F(CanvasInputTest, AStretchedViewsEventsReachThePageUnstretched) {
    const float rx = 2, ry = 0.5f;
    struct Sent {
        std::vector<engine_test::RecordedDraw> draws;
        std::vector<RectF> areas;
        std::vector<Orvi::PointF> points;
    };
    auto send = [&](float sx, float sy) {
        std::vector<std::vector<int>> picks;
        Sent out;
        canvas.SetCanvasEventListener(new StretchUpdateListener(&picks, &out.areas));
        const size_t before = engine_test::LogOf(body().currentPen->pen).draws.size();
        PenEvent down, move, up;
        EXPECT_TRUE(
            down.Construct(PenEvent::ACTION_DOWN, 3, 0, 0, 10 * sx, 20 * sy, 0, 0, 1, 0, 0));
        EXPECT_TRUE(
            move.Construct(PenEvent::ACTION_MOVE, 3, 0, 3, 80 * sx, 80 * sy, 0, 0, 1, 0, 0));
        move.addBatch(1, 30 * sx, 40 * sy, 1, 0, 0);
        move.addBatch(2, 50 * sx, 60 * sy, 1, 0, 0);
        EXPECT_TRUE(up.Construct(PenEvent::ACTION_UP, 3, 0, 4, 100 * sx, 100 * sy, 0, 0, 1, 0, 0));
        EXPECT_TRUE(canvas.OnTouch(&down));
        EXPECT_TRUE(canvas.OnTouch(&move));
        EXPECT_TRUE(canvas.OnTouch(&up));
        // The caller's events are left as they were.
        EXPECT_FLOAT_EQ(move.getX(), 80 * sx);
        EXPECT_FLOAT_EQ(move.getHistoricalY(0), 40 * sy);
        const auto draws = engine_test::LogOf(body().currentPen->pen).draws;
        out.draws.assign(draws.begin() + static_cast<long>(before), draws.end());
        const int count = note.page->GetObjectCount(true);
        const auto* stroke =
            count > 0 ? static_cast<Orvi::ObjectStroke*>(note.page->GetObject(count - 1)) : nullptr;
        if (stroke)
            out.points.assign(stroke->GetPoint(), stroke->GetPoint() + stroke->GetPointCount());
        return out;
    };
    ASSERT_TRUE(canvas.SetForceStretchView(true, static_cast<int>(kSide * rx),
                                           static_cast<int>(kSide * ry)));
    const Sent stretched = send(rx, ry);
    ASSERT_TRUE(canvas.SetForceStretchView(false, 0, 0));
    const Sent plain = send(1, 1);
    ASSERT_EQ(note.page->GetObjectCount(true), 2);

    ASSERT_EQ(stretched.draws.size(), 3u);
    ASSERT_EQ(plain.draws.size(), stretched.draws.size());
    EXPECT_FLOAT_EQ(stretched.draws[0].sample.x, 10);
    EXPECT_FLOAT_EQ(stretched.draws[0].sample.y, 20);
    for (size_t i = 0; i < plain.draws.size(); ++i) {
        EXPECT_EQ(stretched.draws[i].action, plain.draws[i].action) << i;
        EXPECT_FLOAT_EQ(stretched.draws[i].sample.x, plain.draws[i].sample.x) << i;
        EXPECT_FLOAT_EQ(stretched.draws[i].sample.y, plain.draws[i].sample.y) << i;
        ASSERT_EQ(stretched.draws[i].history.size(), plain.draws[i].history.size()) << i;
        for (size_t k = 0; k < plain.draws[i].history.size(); ++k) {
            EXPECT_FLOAT_EQ(stretched.draws[i].history[k].x, plain.draws[i].history[k].x);
            EXPECT_FLOAT_EQ(stretched.draws[i].history[k].y, plain.draws[i].history[k].y);
        }
    }
    ASSERT_GE(plain.points.size(), 2u);
    ASSERT_EQ(stretched.points.size(), plain.points.size());
    for (size_t i = 0; i < plain.points.size(); ++i) {
        EXPECT_FLOAT_EQ(stretched.points[i].x, plain.points[i].x) << i;
        EXPECT_FLOAT_EQ(stretched.points[i].y, plain.points[i].y) << i;
    }
    EXPECT_FLOAT_EQ(plain.points.back().x, 100);
    EXPECT_FLOAT_EQ(plain.points.back().y, 100);
    // The areas reported while stretched are the plain ones times the ratios; a stretched view
    // is also told once more of the stroke's last area when the stroke is kept.
    ASSERT_FALSE(plain.areas.empty());
    ASSERT_GE(stretched.areas.size(), plain.areas.size());
    ASSERT_LE(stretched.areas.size(), plain.areas.size() + 1);
    for (size_t i = 0; i < stretched.areas.size(); ++i) {
        const RectF& want = plain.areas[std::min(i, plain.areas.size() - 1)];
        EXPECT_FLOAT_EQ(stretched.areas[i].left, want.left * rx) << i;
        EXPECT_FLOAT_EQ(stretched.areas[i].top, want.top * ry) << i;
        EXPECT_FLOAT_EQ(stretched.areas[i].right, want.right * rx) << i;
        EXPECT_FLOAT_EQ(stretched.areas[i].bottom, want.bottom * ry) << i;
    }
}

struct RemoverEndCase {
    const char* name;
    bool longPress;  // else a second finger comes down
};

// A remover gesture ended by a second finger or by a long press keeps what it removed so far as
// one step, and removes nothing more until the next down.
TEST_F(CanvasInputTest, ASecondFingerOrALongPressEndsTheRemoverGesture) {
    const RemoverEndCase cases[] = {{"second finger", false}, {"long press", true}};
    for (const RemoverEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(note.page->RemoveAllObject());
        note.page->ClearHistory();
        canvas.SetToolTypeAction(3, Canvas::ACTION_STROKE);
        std::vector<std::vector<int>> picks, selections;
        canvas.SetCanvasEventListener(new PickListener(&picks, &selections));
        canvas.EnableStrokeLongClickSelectOption(true);
        Stroke({{10, 20}, {60, 20}, {110, 20}});
        Stroke({{10, 80}, {60, 80}, {110, 80}});
        ASSERT_EQ(note.page->GetObjectCount(true), 2);
        const std::vector<uint8_t> both = InputPixels(layer.b);
        canvas.SetToolTypeAction(3, Canvas::ACTION_STROKE_REMOVER);
        canvas.SetRemoverType(1);
        Touch(PenEvent::ACTION_DOWN, 3, 30, 5);
        Touch(PenEvent::ACTION_MOVE, 3, 30, 35);  // across the first stroke
        EXPECT_EQ(note.page->GetObjectCount(true), 1);
        if (c.longPress) {
            PenEvent press;
            ASSERT_TRUE(press.Construct(PenEvent::ACTION_DOWN, 3, 0, 0, 60, 80, 0, 0, 1, 0, 0));
            EXPECT_TRUE(canvas.OnLongPress(&press));
            ASSERT_EQ(selections.size(), 1u);  // the second stroke, under the press
            EXPECT_EQ(selections[0][1], 2);
        } else {
            Touch(PenEvent::ACTION_POINTER_DOWN, 3, 30, 35, 90, 35);
        }
        EXPECT_TRUE(body().inputBlocked);
        EXPECT_TRUE(note.page->IsUndoable());
        // Across the second stroke and up: nothing more is removed (two fingers pan the view,
        // which is then put back).
        Touch(PenEvent::ACTION_MOVE, 3, 30, 100, 90, 100);
        Touch(PenEvent::ACTION_UP, 3, 30, 100);
        canvas.SetZoom(0, 0, 1);
        canvas.SetPan(0, 0, true);
        EXPECT_EQ(note.page->GetObjectCount(true), 1);
        EXPECT_EQ(note.page->GetObject(0)->GetDrawnRect().top > 50, true);
        // One step: its undo brings the first stroke back.
        ASSERT_TRUE(ShowUndo());
        EXPECT_EQ(note.page->GetObjectCount(true), 2);
        EXPECT_EQ(InputDifference(InputPixels(layer.b), both, kSide), "");
        // The next down removes again.
        Touch(PenEvent::ACTION_DOWN, 3, 30, 65);
        Touch(PenEvent::ACTION_MOVE, 3, 30, 95);
        Touch(PenEvent::ACTION_UP, 3, 30, 95);
        EXPECT_EQ(note.page->GetObjectCount(true), 1);
    }
}

struct StackedBoxCase {
    const char* name;
    float x, y;
    bool upperVisible;
    int chosen;  // index of the box selected; -1: none
};

// The eraser end in its text-box mode selects the topmost visible text box under the point, alone.
TEST_F(CanvasInputTest, TheEraserEndSelectsTheUpperOfTwoStackedTextBoxes) {
    const StackedBoxCase cases[] = {
        {"both under the point", 50, 50, true, 1},
        {"upper hidden", 50, 50, false, 0},
        {"only the lower", 15, 15, true, 0},
        {"none", 120, 5, true, -1},
    };
    Stroke({{5, 50}, {120, 50}});  // a stroke under the point is no text box
    Orvi::ObjectTextBox* boxes[2];
    const RectF rects[2] = {{10, 10, 80, 80}, {40, 40, 100, 100}};
    for (int i = 0; i < 2; ++i) {
        boxes[i] = new Orvi::ObjectTextBox();
        ASSERT_TRUE(boxes[i]->Construct());
        ASSERT_TRUE(boxes[i]->SetRect(rects[i], false));
        ASSERT_TRUE(note.page->AppendObject(boxes[i]));
    }
    std::vector<std::vector<int>> picks, selections;
    canvas.SetCanvasEventListener(new PickListener(&picks, &selections));
    canvas.SetEraserType(1);
    for (const StackedBoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(boxes[1]->SetVisibility(c.upperVisible));
        selections.clear();
        ASSERT_TRUE(note.page->SelectObject(static_cast<const Orvi::ObjectList*>(nullptr)));
        Touch(PenEvent::ACTION_DOWN, 4, c.x, c.y);
        Touch(PenEvent::ACTION_MOVE, 4, c.x + 5, c.y);
        Touch(PenEvent::ACTION_UP, 4, c.x + 5, c.y);
        if (c.chosen < 0) {
            EXPECT_TRUE(selections.empty());
            EXPECT_EQ(note.page->GetSelectedObjectCount(), 0);
            continue;
        }
        ASSERT_EQ(selections.size(), 1u);
        EXPECT_EQ(selections[0][0], 1);
        ASSERT_EQ(note.page->GetSelectedObjectCount(), 1);
        EXPECT_EQ(note.page->GetSelectedObject()->Get(0), boxes[c.chosen]);
    }
    EXPECT_EQ(note.page->GetObjectCount(true), 3);  // nothing erased, nothing added
}

// Records the selections and the areas a canvas reports.
class AreaListener : public PickListener {
public:
    AreaListener(std::vector<std::vector<int>>* picks, std::vector<std::vector<int>>* selections,
                 std::vector<RectF>* areas)
        : PickListener(picks, selections), m_areas(areas) {}
    void onUpdateCanvas(RectF* area, bool) override {
        if (area) m_areas->push_back(*area);
    }

private:
    std::vector<RectF>* m_areas;
};

bool Holds(const RectF& outer, const RectF& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

struct RemoverPressCase {
    const char* name;
    int removerType;
    bool cursorVisible;
    bool cancelStroke;  // a long press clears the floating layer, and the square with it
    float radius;       // of the cursor square (0: none)
};

// A long press ending a remover gesture over a stroke removes the stroke, leaves the remover's
// cursor square where the press is, and reports the removed area and the square together.
TEST_F(CanvasInputTest, ALongPressWithTheRemoverMarksItsCursorAndReportsBothAreas) {
    const RemoverPressCase cases[] = {
        {"remove, cursor shown", 1, true, false, 20},
        {"cut, cursor shown", 0, true, false, 10},
        {"remove, cursor shown, press clears the floating layer", 1, true, true, 20},
        {"remove, cursor hidden", 1, false, false, 0},
    };
    for (const RemoverPressCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(note.page->RemoveAllObject());
        note.page->ClearHistory();
        canvas.SetToolTypeAction(3, Canvas::ACTION_STROKE);
        std::vector<std::vector<int>> picks, selections;
        std::vector<RectF> areas;
        canvas.SetCanvasEventListener(new AreaListener(&picks, &selections, &areas));
        canvas.EnableStrokeLongClickSelectOption(true);
        ASSERT_TRUE(canvas.SetEraserCursorVisible(c.cursorVisible));
        canvas.EnableLongPressCancelStroke(c.cancelStroke);
        Stroke({{10, 80}, {60, 80}, {110, 80}});
        ASSERT_EQ(note.page->GetObjectCount(true), 1);
        const RectF drawn = note.page->GetObject(0)->GetDrawnRect();
        canvas.SetToolTypeAction(3, Canvas::ACTION_STROKE_REMOVER);
        canvas.SetRemoverType(c.removerType);
        Touch(PenEvent::ACTION_DOWN, 3, 30, 5);
        Touch(PenEvent::ACTION_MOVE, 3, 30, 35);  // above the stroke: nothing removed yet
        ASSERT_EQ(note.page->GetObjectCount(true), 1);
        RectF cleared{0, 0, 0, 0};
        body().floatingLayer.ClearEraserCircle(&cleared);
        areas.clear();

        // The press lifts on the stroke: the gesture's last piece reaches it.
        PenEvent press;
        ASSERT_TRUE(press.Construct(PenEvent::ACTION_UP, 3, 0, 0, 60, 80, 0, 0, 1, 0, 0));
        EXPECT_TRUE(canvas.OnLongPress(&press));
        ASSERT_EQ(selections.size(), 1u);
        EXPECT_EQ(note.page->GetObjectCount(true), 0);
        EXPECT_TRUE(note.page->IsUndoable());

        RectF kept{0, 0, 0, 0};
        body().floatingLayer.ClearEraserCircle(&kept);
        const RectF around{60 - c.radius, 80 - c.radius, 60 + c.radius, 80 + c.radius};
        const RectF reach{around.left - 4, around.top - 4, around.right + 4, around.bottom + 4};
        if (c.radius > 0 && !c.cancelStroke) {
            EXPECT_TRUE(Holds(kept, around));
            EXPECT_TRUE(Holds(reach, kept));
        } else {
            EXPECT_FALSE(kept.right > kept.left && kept.bottom > kept.top);
        }
        // The view (zoom 1, no pan) is told of the removed stroke and of the square at once.
        ASSERT_FALSE(areas.empty());
        const RectF& last = areas.back();
        EXPECT_TRUE(Holds(last, drawn))
            << last.left << " " << last.top << " " << last.right << " " << last.bottom;
        if (c.radius > 0) {
            EXPECT_TRUE(Holds(last, around));
        }
        const RectF stroke{drawn.left - 6, drawn.top - 6, drawn.right + 6, drawn.bottom + 6};
        EXPECT_TRUE(Holds(
            c.radius > 0
                ? RectF{std::min(stroke.left, reach.left), std::min(stroke.top, reach.top),
                        std::max(stroke.right, reach.right), std::max(stroke.bottom, reach.bottom)}
                : stroke,
            last));
    }
}

TEST(CanvasPenButtonSwitch, TheSwitchIsReadBackAndLogged) {
    kavel_test::LogCapture capture(3);
    Canvas bare;
    EXPECT_FALSE(bare.IsPenButtonSelectionEnabled());
    bare.SetPenButtonSelectionEnabled(true);
    EXPECT_FALSE(bare.IsPenButtonSelectionEnabled());
    Canvas canvas;
    ASSERT_TRUE(canvas.Construct(&engine_test::Table()));
    EXPECT_FALSE(canvas.IsPenButtonSelectionEnabled());
    for (bool on : {true, false, true}) {
        canvas.SetPenButtonSelectionEnabled(on);
        EXPECT_EQ(canvas.IsPenButtonSelectionEnabled(), on);
    }
    EXPECT_EQ(
        kavel_test::LogCapture::Count("Canvas Orvi::Canvas::SetPenButtonSelectionEnabled true"),
        3u);
    EXPECT_EQ(
        kavel_test::LogCapture::Count("Canvas Orvi::Canvas::SetPenButtonSelectionEnabled false"),
        1u);
}

struct TouchStep {
    int action;
    float x, y;
};

struct PenButtonCase {
    const char* name;
    bool enabled;
    bool strokeFirst;  // a finished stroke inside the drag rectangle below comes first
    std::vector<TouchStep> before;
    TouchStep incoming;
    int objects;     // on the page afterwards
    int lastAction;  // as the canvas keeps it afterwards
    size_t selections;
    bool drawing;  // a stroke is still in progress on the floating layer
};

class CanvasPenButtonTest : public CanvasInputTest,
                            public ::testing::WithParamInterface<PenButtonCase> {};

// The side button's actions with the pen-button switch, by the action before them.
TEST_P(CanvasPenButtonTest, ActionsByTheActionBefore) {
    const PenButtonCase& c = GetParam();
    std::vector<std::vector<int>> picks, selections;
    canvas.SetCanvasEventListener(new PickListener(&picks, &selections));
    if (c.strokeFirst) Stroke({{40, 40}, {60, 50}, {80, 60}}, 2);
    canvas.SetPenButtonSelectionEnabled(c.enabled);
    for (const TouchStep& t : c.before) Touch(t.action, 2, t.x, t.y);
    selections.clear();
    Touch(c.incoming.action, 2, c.incoming.x, c.incoming.y);
    EXPECT_EQ(note.page->GetObjectCount(true), c.objects);
    EXPECT_EQ(body().lastAction, c.lastAction);
    EXPECT_EQ(selections.size(), c.selections);
    // Anything still drawn is a stroke in progress: ending it shows whether one was.
    RectF cleared{0, 0, 0, 0};
    Orvi::ObjectStroke* left = nullptr;
    RectF dirty{0, 0, 0, 0};
    const bool detached = body().floatingLayer.DetachStroke(&left, &dirty) && left;
    delete left;
    EXPECT_EQ(detached, c.drawing);
    body().floatingLayer.Clear(&cleared);
}

using P = PenEvent;
INSTANTIATE_TEST_SUITE_P(
    StateTable, CanvasPenButtonTest,
    ::testing::Values(
        // The side button pressed during a stroke: the stroke ends and the drag starts.
        PenButtonCase{"MoveThenPenMove",
                      true,
                      false,
                      {{P::ACTION_DOWN, 10, 100}, {P::ACTION_MOVE, 60, 100}},
                      {P::ACTION_PEN_MOVE, 70, 100},
                      1,
                      P::ACTION_PEN_DOWN,
                      0,
                      false},
        // Any other action before: the side button's own actions go to the selection as they are.
        PenButtonCase{"UpThenPenDown",
                      true,
                      true,
                      {},
                      {P::ACTION_PEN_DOWN, 20, 20},
                      1,
                      P::ACTION_PEN_DOWN,
                      0,
                      false},
        PenButtonCase{"PenDownThenPenMove",
                      true,
                      false,
                      {{P::ACTION_PEN_DOWN, 20, 20}},
                      {P::ACTION_PEN_MOVE, 90, 90},
                      0,
                      P::ACTION_PEN_MOVE,
                      0,
                      false},
        PenButtonCase{"PenMoveThenPenUp",
                      true,
                      true,
                      {{P::ACTION_PEN_DOWN, 20, 20}, {P::ACTION_PEN_MOVE, 100, 100}},
                      {P::ACTION_PEN_UP, 100, 100},
                      1,
                      P::ACTION_PEN_UP,
                      1,
                      false},
        // The button released during a drag: the drag ends as if the button went up.
        PenButtonCase{"PenMoveThenMove",
                      true,
                      true,
                      {{P::ACTION_PEN_DOWN, 20, 20}, {P::ACTION_PEN_MOVE, 100, 100}},
                      {P::ACTION_MOVE, 100, 100},
                      1,
                      P::ACTION_PEN_UP,
                      1,
                      false},
        // After the button's up a plain move belongs to no stroke and is dropped.
        PenButtonCase{"PenUpThenMove",
                      true,
                      false,
                      {{P::ACTION_PEN_DOWN, 20, 20},
                       {P::ACTION_PEN_MOVE, 100, 100},
                       {P::ACTION_PEN_UP, 100, 100}},
                      {P::ACTION_MOVE, 50, 50},
                      0,
                      P::ACTION_PEN_UP,
                      0,
                      false},
        // Other actions: by the tool, as usual.
        PenButtonCase{
            "UpThenDown", true, true, {}, {P::ACTION_DOWN, 50, 100}, 1, P::ACTION_DOWN, 0, true},
        // Switched off, the side button's actions reach the tool and end nothing.
        PenButtonCase{"OffMoveThenPenMove",
                      false,
                      false,
                      {{P::ACTION_DOWN, 10, 100}, {P::ACTION_MOVE, 60, 100}},
                      {P::ACTION_PEN_MOVE, 70, 100},
                      0,
                      P::ACTION_PEN_MOVE,
                      0,
                      true},
        PenButtonCase{"OffPenMoveThenMove",
                      false,
                      false,
                      {{P::ACTION_DOWN, 10, 100}, {P::ACTION_PEN_MOVE, 60, 100}},
                      {P::ACTION_MOVE, 70, 100},
                      0,
                      P::ACTION_MOVE,
                      0,
                      true}),
    [](const ::testing::TestParamInfo<PenButtonCase>& info) { return info.param.name; });

struct SecondFingerCase {
    const char* name;
    Canvas::ActionType action;
    bool fingersZoom;       // two fingers take the gesture action (else they do nothing)
    bool blocks;            // the rest of the gesture is ignored by the tool
    int objects;            // on the page once the second finger is down
    size_t picks;           // colours picked
    bool lassoShownBefore;  // the floating layer showed the tool before the second finger
};

class CanvasSecondFingerTest : public CanvasInputTest,
                               public ::testing::WithParamInterface<SecondFingerCase> {};

bool AllZero(const std::vector<uint8_t>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// A second finger cancels the tool's gesture: what it did so far is kept or dropped as the tool
// does on a cancel, the two fingers pinch the view, and the tool does nothing more until the
// next down.
TEST_P(CanvasSecondFingerTest, ASecondFingerCancelsTheToolsGesture) {
    const SecondFingerCase& c = GetParam();
    ASSERT_TRUE(canvas.SetMaxZoomRatio(3));
    std::vector<std::vector<int>> picks, selections;
    canvas.SetCanvasEventListener(new PickListener(&picks, &selections));
    Stroke({{5, 64}, {60, 64}, {120, 64}});
    canvas.SetToolTypeAction(3, c.action);
    if (!c.fingersZoom) canvas.SetToolTypeAction(Canvas::kSecondPointerSlot, Canvas::ACTION_NONE);
    // Around the stroke (a lasso that would hold it, an eraser reaching its right end only).
    Touch(PenEvent::ACTION_DOWN, 3, 2, 20);
    Touch(PenEvent::ACTION_MOVE, 3, 125, 20);
    Touch(PenEvent::ACTION_MOVE, 3, 125, 108);
    Touch(PenEvent::ACTION_MOVE, 3, 2, 108);
    EXPECT_EQ(!AllZero(InputPixels(view.b)), c.lassoShownBefore);
    Touch(PenEvent::ACTION_POINTER_DOWN, 3, 2, 108, 42, 108);
    EXPECT_EQ(body().inputBlocked, c.blocks);
    EXPECT_TRUE(body().multiTouchActive);
    EXPECT_EQ(note.page->GetObjectCount(true), c.objects);
    EXPECT_TRUE(AllZero(InputPixels(view.b)));  // nothing of the tool left in view
    const std::vector<uint8_t> kept = InputPixels(layer.b);

    // The fingers spread from 40 to 80 apart, the first one across the stroke's left end.
    Touch(PenEvent::ACTION_MOVE, 3, 2, 64, 82, 64);
    EXPECT_FLOAT_EQ(canvas.GetZoomRatio(), c.fingersZoom ? 2 : 1);
    Touch(PenEvent::ACTION_UP, 3, 2, 64);
    EXPECT_EQ(note.page->GetObjectCount(true), c.objects);
    EXPECT_EQ(InputDifference(InputPixels(layer.b), kept, kSide), "");
    EXPECT_TRUE(selections.empty());
    EXPECT_EQ(picks.size(), c.picks);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, CanvasSecondFingerTest,
    ::testing::Values(
        // The eraser keeps what it erased as one step.
        SecondFingerCase{"Eraser", Canvas::ACTION_ERASER, true, true, 2, 0, false},
        SecondFingerCase{"EraserFingersIdle", Canvas::ACTION_ERASER, false, true, 2, 0, false},
        // The colour picker picked at the down; it blocks nothing but lets the fingers zoom.
        SecondFingerCase{"ColorPicker", Canvas::ACTION_COLOR_PICKER, true, false, 1, 1, false},
        // The lasso is taken away and selects nothing.
        SecondFingerCase{"Selection", Canvas::ACTION_SELECTION, true, true, 1, 0, true},
        SecondFingerCase{"SelectionFingersIdle", Canvas::ACTION_SELECTION, false, true, 1, 0,
                         true}),
    [](const ::testing::TestParamInfo<SecondFingerCase>& info) { return info.param.name; });

// The same canvas drawing with the real ink pen, whose strokes a redraw paints as they were drawn.
class CanvasInkInputTest : public CanvasInputTest {
protected:
    void PutPen() override { pens.PutInkPen(); }
};

// The pictures undo and redo put back match a full redraw of the page in the state each step
// leaves (colour channels within 8, at most 0.5 % of the pixels apart): strokes of the ink pen, an
// eraser stroke and a remover step, at zoom 1 and 2.
TEST_F(CanvasInkInputTest, UndoAndRedoPicturesMatchAFullRedraw) {
    for (float zoom : {1.0f, 2.0f}) {
        SCOPED_TRACE(zoom);
        ASSERT_TRUE(note.page->RemoveAllObject());
        note.page->ClearHistory();
        canvas.SetToolTypeAction(3, Canvas::ACTION_STROKE);
        canvas.SetZoom(0, 0, zoom);
        ASSERT_TRUE(CanvasAccess::RedrawAll(canvas, false));
        Stroke({{10, 20}, {60, 20}, {110, 20}});
        Stroke({{10, 80}, {60, 80}, {110, 80}});
        Stroke({{50, 40}, {90, 110}, {120, 50}, {100, 5}});
        Stroke({{60, 5}, {60, 20}, {60, 40}}, 4);  // the eraser end
        canvas.SetToolTypeAction(3, Canvas::ACTION_STROKE_REMOVER);
        canvas.SetRemoverType(1);
        Stroke({{30, 60}, {30, 80}, {30, 100}});
        const int kept = note.page->GetObjectCount(true);
        ASSERT_LT(kept, 4);  // the remover took a stroke
        const int steps = 5;
        auto expectLikeARedraw = [&](const char* what, int step) {
            const std::vector<uint8_t> shown = InputPixels(layer.b);
            ASSERT_TRUE(CanvasAccess::RedrawAll(canvas, false));
            const std::vector<uint8_t> redrawn = InputPixels(layer.b);
            const auto a = kavel_test::PictureOf(shown.data(), kSide, kSide, kSide * 4);
            const auto b = kavel_test::PictureOf(redrawn.data(), kSide, kSide, kSide * 4);
            EXPECT_TRUE(kavel_test::WithinGoldenLimits(kavel_test::Mismatches(a, b), a))
                << what << " " << step << ": " << InputDifference(shown, redrawn, kSide);
        };
        for (int i = 0; i < steps; ++i) {
            ASSERT_TRUE(ShowUndo()) << i;
            expectLikeARedraw("undo", i);
        }
        for (int i = 0; i < steps; ++i) {
            ASSERT_TRUE(ShowRedo()) << i;
            expectLikeARedraw("redo", i);
        }
        EXPECT_EQ(note.page->GetObjectCount(true), kept);
    }
}

// An eraser gesture whose moves carry batched samples erases what a redraw of its kept stroke
// erases: every sample of each move and then its current point, in order, both live and kept.
TEST_F(CanvasInkInputTest, ABatchedEraserGestureErasesWhatItsRedrawErases) {
    canvas.SetToolTypeAction(3, Canvas::ACTION_STROKE);
    for (float y = 8; y < kSide; y += 8) Stroke({{0, y}, {64, y}, {127, y}});
    const std::vector<uint8_t> inked = InputPixels(layer.b);
    auto batched = [](int action, std::vector<std::pair<float, float>> samples, float x, float y,
                      PenEvent* e) {
        ASSERT_TRUE(e->Construct(action, 4, 0, 0, x, y, x, y, 1, 0, 0));
        for (const auto& [sx, sy] : samples) e->addBatch(0, sx, sy, 1, 0, 0);
    };
    canvas.SetEraserSize(10);
    PenEvent down, first, second, up;
    batched(PenEvent::ACTION_DOWN, {}, 10, 30, &down);
    batched(PenEvent::ACTION_MOVE, {{20, 30}, {30, 30}}, 30, 100, &first);
    batched(PenEvent::ACTION_MOVE, {{60, 100}, {80, 100}}, 100, 40, &second);
    batched(PenEvent::ACTION_UP, {}, 110, 40, &up);
    for (PenEvent* e : {&down, &first, &second, &up}) ASSERT_TRUE(canvas.OnTouch(e));

    const std::vector<uint8_t> erased = InputPixels(layer.b);
    ASSERT_NE(erased, inked);
    // The current point of the first move, (30, 100), lies on the erased path: the ink of the row
    // just above it is gone.
    uint32_t inkedAt;
    std::memcpy(&inkedAt, &inked[(96 * kSide + 30) * 4], 4);
    EXPECT_NE(InputPixel(layer.b, 30, 96), inkedAt);
    ASSERT_TRUE(CanvasAccess::RedrawAll(canvas, false));
    const std::vector<uint8_t> redrawn = InputPixels(layer.b);
    const auto a = kavel_test::PictureOf(erased.data(), kSide, kSide, kSide * 4);
    const auto b = kavel_test::PictureOf(redrawn.data(), kSide, kSide, kSide * 4);
    EXPECT_TRUE(kavel_test::WithinGoldenLimits(kavel_test::Mismatches(a, b), a))
        << InputDifference(erased, redrawn, kSide);
}

}  // namespace
