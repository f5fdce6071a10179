#pragma once

// The body of a canvas helper, the adapters it registers on its view, and what its tests reach.

#include <QPointer>
#include <memory>
#include <set>

#include "CanvasHelper/CanvasHelper.h"
#include "CanvasHelper/OrviViewAdapters.h"
#include "CanvasObjectGuideDrawer/CanvasObjectGuideDrawer.h"
#include "SettingView/SettingView.h"
#include "orvi/OrviView.h"

namespace ControlCore {

// The steps of construct, for the tests' failure points.
enum class ConstructStep { None, View, Window, SettingView, GuideDrawer };

class CanvasHelperImpl {
public:
    SettingStore* store = nullptr;
    QPointer<Orvi::OrviView> view;
    std::unique_ptr<SettingView> settingView;
    std::unique_ptr<CanvasObjectGuideDrawer> guideDrawer;
    int controlId = 0;
    Orvi::PageDoc* currentPageDoc = nullptr;
    int canvasMode = CanvasHelper::kModePen;
    int penSupportDevice = 0;
    int windowWidth = 0;
    int windowHeight = 0;

    CanvasHelperListener::CanvasHelperPostZoomListener* postZoomListener = nullptr;
    CanvasHelperListener::CanvasHelperTouchListener* touchListener = nullptr;
    CanvasHelperListener::CanvasHelperPenChangeListener* penChangeListener = nullptr;
    CanvasHelperListener::CanvasHelperTextChangeListener* textChangeListener = nullptr;
    CanvasHelperListener::CanvasHelperReplayListener* replayListener = nullptr;
    CanvasHelperListener::CanvasHelperDrawListener* drawListener = nullptr;
    CanvasHelperListener::CanvasHelperHyperTextListener* hyperTextListener = nullptr;
    CanvasHelperListener::CanvasHelperCursorPosChangedEventListener* cursorPosListener = nullptr;
    CanvasHelperListener::CanvasHelperTextObjectEditableContextMenuSelectionListener*
        contextMenuListener = nullptr;

    std::unique_ptr<OrviViewPostZoomListener> postZoomAdapter;
    std::unique_ptr<OrviViewTouchListener> touchAdapter;
    std::unique_ptr<OrviViewPenChangeListener> penChangeAdapter;
    std::unique_ptr<OrviViewTextChangeListener> textChangeAdapter;
    std::unique_ptr<OrviViewCutterChangeListener> cutterChangeAdapter;
    std::unique_ptr<OrviViewSelectionChangeListener> selectionChangeAdapter;
    std::unique_ptr<OrviViewReplayListener> replayAdapter;
    std::unique_ptr<OrviViewPostDrawListener> postDrawAdapter;
    std::unique_ptr<OrviViewPreDrawListener> preDrawAdapter;
    std::unique_ptr<OrviViewHyperTextListener> hyperTextAdapter;
    std::unique_ptr<OrviViewCanvasCursorPosChangedEventListener> cursorPosAdapter;
    // The adapters of the text-box context menus still alive; each belongs to its menu, and is
    // cut off from this body when the helper goes first.
    std::set<OrviControlTextBoxContextMenuEventListener*> contextMenuAdapters;

    ConstructStep failAt = ConstructStep::None;
};

// For the tests: a failure point in construct, and the body.
struct CanvasHelperAccess {
    static void failConstructAt(CanvasHelper& helper, ConstructStep step) {
        helper.m_impl->failAt = step;
    }
    static CanvasHelperImpl& body(CanvasHelper& helper) { return *helper.m_impl; }
};

}  // namespace ControlCore
