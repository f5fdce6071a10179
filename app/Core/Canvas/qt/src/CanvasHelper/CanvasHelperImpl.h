#pragma once

// The body of a canvas helper, the adapters it registers on its view, and what its tests reach.

#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>
#include <set>

#include "CanvasHelper/CanvasHelper.h"
#include "CanvasHelper/OrviViewAdapters.h"
#include "CanvasObjectGuideDrawer/CanvasObjectGuideDrawer.h"
#include "SettingView/SettingView.h"
#include "orvi/OrviView.h"

namespace ControlCore {

// The editor's listeners, one slot each, in the order of the helper's setters.
enum ListenerSlot {
    kSlotPostZoom,
    kSlotTouch,
    kSlotPenChange,
    kSlotTextChange,
    kSlotReplay,
    kSlotDraw,
    kSlotHyperText,
    kSlotCursorPos,
    kSlotContextMenu,
    kListenerSlotCount
};

struct CanvasListenerSlots {
    CanvasHelperListener::CanvasHelperPostZoomListener* postZoom = nullptr;
    CanvasHelperListener::CanvasHelperTouchListener* touch = nullptr;
    CanvasHelperListener::CanvasHelperPenChangeListener* penChange = nullptr;
    CanvasHelperListener::CanvasHelperTextChangeListener* textChange = nullptr;
    CanvasHelperListener::CanvasHelperReplayListener* replay = nullptr;
    CanvasHelperListener::CanvasHelperDrawListener* draw = nullptr;
    CanvasHelperListener::CanvasHelperHyperTextListener* hyperText = nullptr;
    CanvasHelperListener::CanvasHelperCursorPosChangedEventListener* cursorPos = nullptr;
    CanvasHelperListener::CanvasHelperTextObjectEditableContextMenuSelectionListener* contextMenu =
        nullptr;
    // Each setting of a slot takes a new generation: a registration clears only its own.
    std::array<uint64_t, kListenerSlotCount> generations{};
    uint64_t lastGeneration = 0;

    void clear(int slot);
};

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

    // The editor's listeners; shared with their registrations, which may outlive the body.
    std::shared_ptr<CanvasListenerSlots> listeners = std::make_shared<CanvasListenerSlots>();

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
