#include "CanvasHelper/CanvasHelper.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QResizeEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "CanvasHelper/CanvasHelperImpl.h"
#include "CanvasTestRig.h"
#include "OrviView/OrviViewImpl.h"
#include "kavel_test/LogCapture.h"
#include "orvi/List.h"
#include "orvi/ObjectBase.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviView.h"

namespace {

using canvas_test::CanvasRig;
using ControlCore::CanvasHelper;
using ControlCore::CanvasHelperAccess;
using ControlCore::ConstructStep;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

constexpr int kFinger = 1;
constexpr int kPen = 2;
constexpr int kMouse = 3;
constexpr int kEraserEnd = 4;

struct Actions {
    int finger, pen, mouse;
    bool operator==(const Actions&) const = default;
};

Actions ActionsOf(Orvi::OrviView* view) {
    return {view->GetToolTypeAction(kFinger), view->GetToolTypeAction(kPen),
            view->GetToolTypeAction(kMouse)};
}

void SetActions(Orvi::OrviView* view, Actions a) {
    view->SetToolTypeAction(kFinger, a.finger);
    view->SetToolTypeAction(kPen, a.pen);
    view->SetToolTypeAction(kMouse, a.mouse);
}

TEST(CanvasHelperTest, AFreshHelperIsInPenModeAndConstructKeepsIt) {
    CanvasRig rig;
    EXPECT_EQ(rig.helper.getCanvasMode(), CanvasHelper::kModePen);
    ASSERT_TRUE(rig.Construct());
    EXPECT_EQ(rig.helper.getCanvasMode(), CanvasHelper::kModePen);
    // The window: a child of the editor's widget at (0, 0), the rectangle's size truncated.
    ASSERT_NE(rig.view(), nullptr);
    EXPECT_EQ(rig.view()->parentWidget(), &rig.parent);
    EXPECT_EQ(rig.view()->geometry(), QRect(0, 0, 400, 300));
    EXPECT_FALSE(rig.view()->isHidden());
    EXPECT_EQ(rig.helper.getWindowWidth(), 400);
    EXPECT_EQ(rig.helper.getWindowHeight(), 300);
    EXPECT_EQ(rig.helper.getWidth(), 400);
    EXPECT_EQ(rig.helper.getHeight(), 300);
    EXPECT_FLOAT_EQ(rig.helper.getMinZoomRatio(), 0.1f);
    EXPECT_FLOAT_EQ(rig.helper.getMaxZoomRatio(), 4.0f);
    EXPECT_EQ(rig.view()->GetBlankColor(), 12566463);
    EXPECT_TRUE(rig.view()->IsHyperTextViewEnabled());
    EXPECT_NE(rig.helper.getSettingView(), nullptr);
    EXPECT_EQ(rig.helper.getCurrentPageDoc(), rig.note.page);
    // The engine lock was given back.
    EXPECT_FALSE(unlockPenSdkMutex());
}

TEST(CanvasHelperTest, DestructWithoutConstructDeletesNothing) {
    CanvasRig rig;
    EXPECT_TRUE(rig.helper.destruct());
    EXPECT_EQ(rig.view(), nullptr);
    EXPECT_EQ(rig.helper.getSettingView(), nullptr);
    EXPECT_EQ(rig.Windows(), 0);
    // Nothing without a view; no crash.
    rig.helper.updateScreen();
    rig.helper.resizeView(10, 10);
    rig.helper.setFocus();
    EXPECT_EQ(rig.helper.drawObjectList(nullptr), nullptr);
    rig.helper.detachPageDoc();
    EXPECT_FALSE(rig.helper.hasSelectedObject());
}

TEST(CanvasHelperTest, PenModeGivesThePenItsActionOnlyWithAReadyDigitiser) {
    struct Case {
        int device;
        int stored;
        int pen;
    } cases[] = {{0, 0, 7}, {0x80, 0x80, 2}, {0xFF, 0x80, 2}, {0x7F, 0, 7}};
    for (const Case& c : cases) {
        CanvasRig rig;
        ASSERT_TRUE(rig.Construct());
        SetActions(rig.view(), {4, 7, 4});
        rig.helper.setPenSupportDevice(c.device);
        EXPECT_EQ(rig.helper.getPenSupportDevice(), c.stored) << c.device;
        rig.helper.setCanvasMode(CanvasHelper::kModePen);
        EXPECT_EQ(ActionsOf(rig.view()), (Actions{2, c.pen, 2})) << c.device;
        EXPECT_EQ(rig.helper.getCanvasMode(), 1);
    }
}

TEST(CanvasHelperTest, PenOnlyKeepsTheFingerPanningInTheOtherModes) {
    struct Case {
        unsigned mode;
        int action;
    } cases[] = {{2, 4}, {3, 7}, {4, 6}, {6, 5}};
    for (const Case& c : cases) {
        for (bool penOnly : {true, false}) {
            CanvasRig rig;
            ASSERT_TRUE(rig.Construct());
            SetActions(rig.view(), {penOnly ? 1 : 2, 2, 2});
            rig.view()->SetToolTypeAction(kEraserEnd, 1);
            EXPECT_EQ(rig.helper.getPenOnly(), penOnly);
            rig.helper.setCanvasMode(c.mode);
            const Actions got = ActionsOf(rig.view());
            EXPECT_EQ(got, (Actions{penOnly ? 1 : c.action, c.action, c.action}))
                << c.mode << " pen-only " << penOnly;
            EXPECT_EQ(rig.view()->GetToolTypeAction(kEraserEnd), c.mode == 2 ? 4 : 1) << c.mode;
            EXPECT_EQ(rig.helper.getCanvasMode(), int(c.mode));
        }
    }
}

TEST(CanvasHelperTest, ViewModeMakesEveryToolPan) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    SetActions(rig.view(), {2, 2, 2});
    rig.helper.setCanvasMode(CanvasHelper::kModeView);
    EXPECT_EQ(ActionsOf(rig.view()), (Actions{1, 1, 1}));
}

// A left-button drag across the view, as its window hands the mouse over.
void MouseDrag(Orvi::OrviView* view, float y) {
    view->Body()->OnLButtonDown({20, y});
    for (int i = 1; i <= 5; ++i) view->Body()->OnMouseMove(1, {20.0f + 20 * i, y + i});
    view->Body()->OnLButtonUp({120, y + 5});
}

int TemporaryStrokes(Orvi::OrviView* view) {
    Orvi::List list;
    EXPECT_TRUE(list.Construct());
    view->GetTemporaryStroke(&list);
    for (int i = 0; i < list.GetCount(); ++i)
        static_cast<Orvi::ObjectBase*>(list.Get(i))->ReleaseInstance();
    return list.GetCount();
}

TEST(CanvasHelperTest, TemporaryStrokeModeIsStoppedWhenLeftAndRestartedWhenEnteredAgain) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    Orvi::PageDoc* page = rig.note.page;
    Orvi::OrviSettingPenInfo ink;  // the ink pen
    ink.size = 3;
    ink.color = static_cast<int>(0xFF000000u);
    rig.view()->SetPenSettingInfo(ink);
    rig.helper.setCanvasMode(CanvasHelper::kModePen);
    rig.helper.setCanvasMode(CanvasHelper::kModeTemporaryStroke);
    MouseDrag(rig.view(), 100);
    EXPECT_EQ(page->GetObjectCount(true), 0);
    EXPECT_EQ(TemporaryStrokes(rig.view()), 1);
    // Entering it again stops the running one (its strokes go) and starts a new one.
    rig.helper.setCanvasMode(CanvasHelper::kModeTemporaryStroke);
    EXPECT_EQ(TemporaryStrokes(rig.view()), 0);
    MouseDrag(rig.view(), 160);
    EXPECT_EQ(page->GetObjectCount(true), 0);
    EXPECT_EQ(TemporaryStrokes(rig.view()), 1);
    // Left for the pen: strokes join the page again.
    rig.helper.setCanvasMode(CanvasHelper::kModePen);
    EXPECT_EQ(TemporaryStrokes(rig.view()), 0);
    MouseDrag(rig.view(), 220);
    EXPECT_EQ(page->GetObjectCount(true), 1);
}

TEST(CanvasHelperTest, HostileModesChangeNoActionAndAreStored) {
    for (unsigned mode : {unsigned(-1), 7u, 9u, unsigned(INT_MAX)}) {
        CanvasRig rig;
        ASSERT_TRUE(rig.Construct());
        SetActions(rig.view(), {6, 7, 4});
        rig.helper.setCanvasMode(mode);
        EXPECT_EQ(ActionsOf(rig.view()), (Actions{6, 7, 4})) << mode;
        EXPECT_EQ(rig.helper.getCanvasMode(), static_cast<int>(mode));
        // Still working.
        rig.helper.setCanvasMode(CanvasHelper::kModeText);
        EXPECT_EQ(rig.view()->GetToolTypeAction(kMouse), 7);
    }
}

TEST(CanvasHelperTest, PageTurnDirections) {
    struct Case {
        int effect, direction;
    } cases[] = {{1, 0}, {2, 1}, {0, -1}, {3, -1}, {-1, -1}, {INT_MAX, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(CanvasHelper::pageTurnDirection(c.effect), c.direction) << c.effect;
}

TEST(CanvasHelperTest, WithoutACurrentPageSetPageDocOnlyClosesTheControl) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct(nullptr));
    rig.helper.setPageDoc(1, 0);
    EXPECT_EQ(rig.view()->Body()->pageDoc(), nullptr);
    EXPECT_FALSE(rig.helper.hasSelectedObject());
    rig.helper.setCurrentPageDoc(rig.note.page);
    rig.helper.setPageDoc(0, 0);
    EXPECT_EQ(rig.view()->Body()->pageDoc(), rig.note.page);
}

TEST(CanvasHelperTest, ResizeViewMovesTheWindowOnlyForANewSoundSize) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    rig.view()->move(5, 5);
    rig.helper.resizeView(400, 300);
    EXPECT_EQ(rig.view()->pos(), QPoint(5, 5));
    for (int side : {0, -1, 1000000000, CanvasHelper::kMaxWindowSide + 1}) {
        rig.helper.resizeView(side, 200);
        rig.helper.resizeView(200, side);
        EXPECT_EQ(rig.view()->geometry(), QRect(5, 5, 400, 300)) << side;
        EXPECT_EQ(rig.helper.getWindowWidth(), 400);
        EXPECT_EQ(rig.helper.getWindowHeight(), 300);
    }
    rig.helper.resizeView(300, 200);
    EXPECT_EQ(rig.view()->geometry(), QRect(0, 0, 300, 200));
    EXPECT_EQ(rig.helper.getWindowWidth(), 300);
    EXPECT_EQ(rig.helper.getWindowHeight(), 200);
    const Orvi::Rect rect = rig.helper.getCanvasRect();
    EXPECT_EQ(rect.right - rect.left, 300);
    EXPECT_EQ(rect.bottom - rect.top, 200);
}

// The sizes of the resize events a widget receives, in order.
struct ResizeRecorder : QObject {
    std::vector<QSize> sizes;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            sizes.push_back(static_cast<QResizeEvent*>(event)->size());
        return false;
    }
};

TEST(CanvasHelperTest, AViewNotShownYetTakesANewSizeAtOnceAndNotAgainAsItShows) {
    CanvasRig rig;  // its parent is not shown: the view is laid out before it shows
    ASSERT_TRUE(rig.Construct());
    ResizeRecorder recorder;
    rig.view()->installEventFilter(&recorder);
    rig.helper.resizeView(200, 150);
    EXPECT_EQ(recorder.sizes, std::vector<QSize>{QSize(200, 150)});
    EXPECT_EQ(rig.view()->size(), QSize(200, 150));
    rig.parent.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.sizes, std::vector<QSize>{QSize(200, 150)});
    // Shown, a resize reaches it as ever; the same size again sends nothing.
    rig.helper.resizeView(300, 200);
    rig.helper.resizeView(300, 200);
    EXPECT_EQ(recorder.sizes, (std::vector<QSize>{QSize(200, 150), QSize(300, 200)}));
    rig.view()->removeEventFilter(&recorder);
}

TEST(CanvasHelperTest, ZoomAndPanValuesThatAreNotSoundAreRefused) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    rig.helper.setZoom(200, 150, 2.0f);
    rig.helper.setPan({60, 40});
    const float ratio = rig.helper.getZoomRatio();
    const Orvi::PointF pan = rig.helper.getPan();
    ASSERT_FLOAT_EQ(ratio, 2.0f);
    struct Zoom {
        float x, y, ratio;
    } zooms[] = {{kNaN, 0, 1.5f}, {0, kNaN, 1.5f}, {kInf, 0, 1.5f}, {0, -kInf, 1.5f}, {0, 0, kNaN},
                 {0, 0, kInf},    {0, 0, -kInf},   {0, 0, 0},       {0, 0, -1}};
    for (const Zoom& z : zooms) {
        // Refused by the helper itself: the view is not asked.
        kavel_test::LogCapture log;
        rig.helper.setZoom(z.x, z.y, z.ratio);
        EXPECT_TRUE(log.Has("setZoom() - refused")) << z.x << " " << z.y << " " << z.ratio;
        EXPECT_FLOAT_EQ(rig.helper.getZoomRatio(), ratio) << z.x << " " << z.y << " " << z.ratio;
        EXPECT_FLOAT_EQ(rig.helper.getPan().x, pan.x);
    }
    for (Orvi::PointF p : {Orvi::PointF{kNaN, 0}, Orvi::PointF{0, kNaN}, Orvi::PointF{kInf, 0},
                           Orvi::PointF{0, -kInf}}) {
        kavel_test::LogCapture log;
        rig.helper.setPan(p);
        EXPECT_TRUE(log.Has("setPan() - refused"));
        EXPECT_FLOAT_EQ(rig.helper.getPan().x, pan.x);
        EXPECT_FLOAT_EQ(rig.helper.getPan().y, pan.y);
    }
    // Still working.
    rig.helper.setZoom(200, 150, 1.0f);
    EXPECT_FLOAT_EQ(rig.helper.getZoomRatio(), 1.0f);
}

TEST(CanvasHelperTest, ConstructRefusesACanvasRectangleWithoutAUsableSize) {
    const Orvi::RectF rects[] = {{0, 0, 0, 300},    {0, 0, 400, 0.5f}, {10, 0, 0, 300},
                                 {0, 0, kNaN, 300}, {0, 0, 400, kInf}, {-kInf, 0, 400, 300},
                                 {0, 0, 1e9f, 300}, {0, 0, 16385, 300}};
    for (const Orvi::RectF& r : rects) {
        CanvasRig rig;
        EXPECT_FALSE(rig.helper.construct(0, &rig.parent, r, {}, rig.note.page, 0));
        EXPECT_EQ(rig.view(), nullptr);
        EXPECT_EQ(rig.Windows(), 0);
    }
    CanvasRig rig;
    EXPECT_FALSE(rig.helper.construct(0, nullptr, {0, 0, 400, 300}, {}, rig.note.page, 0));
    EXPECT_EQ(rig.view(), nullptr);
}

TEST(CanvasHelperTest, AFailingConstructStepLeavesNothingBehind) {
    for (ConstructStep step : {ConstructStep::View, ConstructStep::Window,
                               ConstructStep::SettingView, ConstructStep::GuideDrawer}) {
        CanvasRig rig;
        CanvasHelperAccess::failConstructAt(rig.helper, step);
        EXPECT_FALSE(rig.Construct()) << int(step);
        EXPECT_EQ(rig.view(), nullptr);
        EXPECT_EQ(rig.helper.getSettingView(), nullptr);
        EXPECT_EQ(rig.Windows(), 0) << int(step);
        ControlCore::CanvasHelperImpl& body = CanvasHelperAccess::body(rig.helper);
        EXPECT_EQ(body.guideDrawer, nullptr);
        EXPECT_EQ(body.touchAdapter, nullptr);
        EXPECT_EQ(body.cursorPosAdapter, nullptr);
        EXPECT_FALSE(unlockPenSdkMutex());
        // The helper still works: the next construct makes the canvas.
        CanvasHelperAccess::failConstructAt(rig.helper, ConstructStep::None);
        ASSERT_TRUE(rig.Construct());
        EXPECT_EQ(rig.Windows(), 1);
        EXPECT_FALSE(rig.Construct());
        EXPECT_EQ(rig.Windows(), 1);
    }
}

TEST(CanvasHelperTest, DestructClearsEveryListenerBeforeTheAdaptersGo) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    const Orvi::OrviViewListeners& set = rig.view()->Body()->listeners;
    EXPECT_NE(set.hyperText, nullptr);
    EXPECT_NE(set.mousePos, nullptr);
    QPointer<Orvi::OrviView> view = rig.view();
    ASSERT_TRUE(rig.helper.destruct());
    EXPECT_EQ(rig.view(), nullptr);
    // The window's deletion is deferred: until then it calls nothing of the helper's.
    ASSERT_FALSE(view.isNull());
    const Orvi::OrviViewListeners& left = view->Body()->listeners;
    EXPECT_EQ(left.touch, nullptr);
    EXPECT_EQ(left.pen, nullptr);
    EXPECT_EQ(left.text, nullptr);
    EXPECT_EQ(left.remover, nullptr);
    EXPECT_EQ(left.selection, nullptr);
    EXPECT_EQ(left.postZoom, nullptr);
    EXPECT_EQ(left.replay, nullptr);
    EXPECT_EQ(left.preDraw, nullptr);
    EXPECT_EQ(left.postDraw, nullptr);
    EXPECT_EQ(left.hyperText, nullptr);
    EXPECT_EQ(left.mousePos, nullptr);
    EXPECT_TRUE(view->isHidden());
    view->Body()->OnMouseMove(0, {10, 10});
    canvas_test::DeleteDeferred();
    EXPECT_TRUE(view.isNull());
    EXPECT_EQ(rig.Windows(), 0);
}

// The editor's listeners, recording.
struct Recorder : ControlCore::CanvasHelperListener::CanvasHelperPostZoomListener,
                  ControlCore::CanvasHelperListener::CanvasHelperTouchListener,
                  ControlCore::CanvasHelperListener::CanvasHelperTextChangeListener,
                  ControlCore::CanvasHelperListener::CanvasHelperCursorPosChangedEventListener,
                  ControlCore::CanvasHelperListener::
                      CanvasHelperTextObjectEditableContextMenuSelectionListener {
    std::vector<int> values;
    std::vector<int> chosen;
    void onPostZoom(int w, int h) override { values.insert(values.end(), {100, w, h}); }
    void onTouch(QWidget*, Orvi::MotionEvent*, int kind) override {
        values.insert(values.end(), {200, kind});
    }
    void onChanged(int state) override { values.insert(values.end(), {300, state}); }
    void onTextChanged(QString) override { values.push_back(301); }
    void onFocusChanged(bool focus) override { values.insert(values.end(), {302, int(focus)}); }
    void onSelectionChanged(int a, int b) override { values.insert(values.end(), {303, a, b}); }
    void onCursorPosChanged(unsigned flags, int x, int y) override {
        values.insert(values.end(), {400, int(flags), x, y});
    }
    void onItemSelected(int id) override { chosen.push_back(id); }
};

TEST(CanvasHelperTest, AdaptersPassTheViewsEventsOnUnchanged) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    ControlCore::CanvasHelperImpl& body = CanvasHelperAccess::body(rig.helper);
    // Nothing set: nothing told, touch still taken.
    EXPECT_TRUE(body.touchAdapter->onTouch(rig.view(), nullptr, 5));
    Recorder r;
    auto zoomed = rig.helper.setCanvasHelperPostZoomListener(&r);
    auto touched = rig.helper.setCanvasHelperTouchListener(&r);
    auto texts = rig.helper.setCanvasHelperTextChangeListener(&r);
    auto cursor = rig.helper.setCanvasHelperCursorPosChangedEventListener(&r);
    body.postZoomAdapter->onPostZoom(800, 600);
    EXPECT_TRUE(body.touchAdapter->onTouch(rig.view(), nullptr, 6));
    body.textChangeAdapter->onChanged(Orvi::OrviSettingTextInfo(), 2);
    body.textChangeAdapter->onMoreButtonDown(1);
    body.textChangeAdapter->onFocusChanged(true);
    body.textChangeAdapter->onSelectionChanged(3, 9);
    body.cursorPosAdapter->onMousePosChanged(0x11, -4, 70000);
    EXPECT_EQ(r.values, (std::vector<int>{100, 800, 600, 200, 6, 300, 2, 302, 1, 303, 3, 9, 400,
                                          0x11, -4, 70000}));
    auto cleared = rig.helper.setCanvasHelperPostZoomListener(nullptr);
    EXPECT_FALSE(zoomed.isActive());
    body.postZoomAdapter->onPostZoom(1, 1);
    EXPECT_EQ(r.values.size(), 16u);
}

TEST(CanvasHelperTest, ContextMenusEachKeepTheirAdapterInAnyOrder) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    Recorder r;
    auto chosen = rig.helper.setCanvasHelperTextObjectEditableContextMenuSelectionListener(&r);
    Orvi::OrviContextMenuItemInfo cut(11, nullptr, true), copy(12, nullptr, true);
    Orvi::List items;
    ASSERT_TRUE(items.Construct());
    ASSERT_TRUE(items.Add(&cut));
    ASSERT_TRUE(items.Add(&copy));

    std::mt19937 random(1234);
    std::vector<std::unique_ptr<Orvi::OrviContextMenu>> live;
    std::vector<int> expected;
    int made = 0;
    while (made < 1000 || !live.empty()) {
        const int action = static_cast<int>(random() % 3);
        if (made < 1000 && (action == 0 || live.empty())) {
            live.emplace_back(rig.helper.createTextBoxContextMenu(&items));
            ASSERT_NE(live.back(), nullptr);
            ++made;
        } else if (action == 1) {
            const int id = random() % 2 ? 11 : 12;
            live[random() % live.size()]->handleSelectMenuItem(id + 1);
            expected.push_back(id);
        } else {
            live.erase(live.begin() + static_cast<long>(random() % live.size()));
        }
    }
    EXPECT_EQ(r.chosen, expected);
    EXPECT_TRUE(CanvasHelperAccess::body(rig.helper).contextMenuAdapters.empty());
}

TEST(CanvasHelperTest, AContextMenuOutlivingTheHelperTellsNobody) {
    Recorder r;
    std::unique_ptr<Orvi::OrviContextMenu> menu;
    Orvi::OrviContextMenuItemInfo cut(11, nullptr, true);
    Orvi::List items;
    ASSERT_TRUE(items.Construct());
    ASSERT_TRUE(items.Add(&cut));
    {
        CanvasRig rig;
        ASSERT_TRUE(rig.Construct());
        auto chosen = rig.helper.setCanvasHelperTextObjectEditableContextMenuSelectionListener(&r);
        menu.reset(rig.helper.createTextBoxContextMenu(&items));
        menu->handleSelectMenuItem(12);
        ASSERT_EQ(r.chosen, std::vector<int>{11});
    }
    menu->handleSelectMenuItem(12);
    EXPECT_EQ(r.chosen, std::vector<int>{11});
}

}  // namespace
