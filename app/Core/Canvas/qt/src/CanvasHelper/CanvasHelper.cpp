/*
 * Puts a drawing view into a parent window and stands between it and the editor: calls go down to
 * the view, and its events come back through adapter objects owned by the shared implementation
 * body. Construction builds view, settings and guide drawer in that order and stores them once no
 * step can fail any more; teardown unhooks the view before the adapters it points to are freed.
 * Calls made while there is no view do nothing or give 0, null or a default value. The editor's
 * own listeners sit in a separate table of slots, where a generation number per slot tells a
 * registration whether the listener it set is still the current one.
 */
#include "CanvasHelper/CanvasHelper.h"

#include <QCoreApplication>
#include <QRect>
#include <QResizeEvent>
#include <QWidget>
#include <cmath>

#include "AppPaths/AppPaths.h"
#include "CanvasHelper/CanvasHelperImpl.h"
#include "orvi/Log.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/PageDoc.h"

namespace ControlCore {

namespace {

constexpr const char* kHelperTag = "[CORE] ";
constexpr float kMinZoomRatio = 0.1f;
constexpr float kMaxZoomRatio = 4.0f;
// The colour shown around the page, light grey.
constexpr int kBlankColor = 12566463;

// Tool types of the view's input and the actions each may be given.
constexpr int kToolFinger = 1;
constexpr int kToolPen = 2;
constexpr int kToolMouse = 3;
constexpr int kToolEraserEnd = 4;
// These values are also read back: getPenOnly compares the view's current actions with the view
// action to work out its answer.
constexpr int kActionView = 1;
constexpr int kActionPen = 2;
constexpr int kActionRemover = 4;
constexpr int kActionColorPicker = 5;
constexpr int kActionSelection = 6;
constexpr int kActionText = 7;

// A window side from a rectangle's float extent, truncated: false unless it is finite and
// within 1 .. kMaxWindowSide.
bool WindowSide(float extent, int& side) {
    // The test comes before the cast because converting a float outside the int range is
    // undefined. 0.9 is refused and 1.9 gives 1; a fraction above kMaxWindowSide still passes and
    // truncates to it. On false, side is left as it was.
    if (!std::isfinite(extent) || extent < 1 || extent >= CanvasHelper::kMaxWindowSide + 1)
        return false;
    side = static_cast<int>(extent);
    return true;
}

// A text-box context menu that owns the adapter telling its choices: the adapter is made before
// the menu and goes after it.
struct MenuAdapterHolder {
    std::unique_ptr<OrviControlTextBoxContextMenuEventListener> adapter;
};

// The order of the bases matters: the holder is built first, so adapter.get() is already valid
// when the menu base receives it. As a member of this class the adapter would be built after the
// menu.
class TextBoxContextMenu : private MenuAdapterHolder, public Orvi::OrviContextMenu {
public:
    TextBoxContextMenu(QWidget* parent, Orvi::List* items, CanvasHelper* helper,
                       CanvasHelperImpl* body)
        : MenuAdapterHolder{std::make_unique<OrviControlTextBoxContextMenuEventListener>(helper,
                                                                                         body)},
          Orvi::OrviContextMenu(parent, items, adapter.get()) {}
};

}  // namespace

CanvasHelper::CanvasHelper(SettingStore* store) : m_impl(std::make_unique<CanvasHelperImpl>()) {
    // Not owned; construct hands it to the setting view, so it has to stay valid for as long as
    // that lives.
    m_impl->store = store;
}

// Harmless after an explicit destruct, since each part is tested for null or already empty by
// then.
CanvasHelper::~CanvasHelper() {
    destruct();
}

// The second rectangle and the last integer are ignored. A failure at any step returns false with
// the body's members unchanged, so construct may be tried again.
bool CanvasHelper::construct(int controlId, QWidget* parent, const Orvi::RectF& canvasRect,
                             const Orvi::RectF&, Orvi::PageDoc* page, int) {
    ORVI_LOG(1, kHelperTag, "construct()");
    CanvasHelperImpl& b = *m_impl;
    // The setting view is stored before the view, so testing both also refuses a nested call made
    // while the listeners and the page are still being set up.
    if (b.view || b.settingView) {
        ORVI_LOG(0, kHelperTag, "construct() - already constructed");
        return false;
    }
    int width = 0;
    int height = 0;
    if (!parent || !WindowSide(canvasRect.right - canvasRect.left, width) ||
        !WindowSide(canvasRect.bottom - canvasRect.top, height)) {
        ORVI_LOG(0, kHelperTag, "construct() - no parent window or no usable canvas size");
        return false;
    }

    // Held locally until the last step, so an early return deletes the widget. The setting view is
    // declared later and therefore goes first, while the view it was given still exists.
    auto view = std::make_unique<Orvi::OrviView>();
    // failAt makes a chosen step take its failure path without the real call having to fail.
    if (b.failAt == ConstructStep::View || !view->Construct()) {
        ORVI_LOG(0, kHelperTag, "construct() - the canvas view could not be constructed");
        return false;
    }
    // The window sits at the parent's origin with the truncated size: a canvas rectangle from 10
    // to 810.7 across gives a width of 800.
    if (b.failAt == ConstructStep::Window || !view->Create(parent, QRect(0, 0, width, height))) {
        ORVI_LOG(0, kHelperTag, "construct() - the canvas window could not be created");
        view->Close();
        return false;
    }
    view->show();

    auto settingView = std::make_unique<SettingView>(b.store);
    if (b.failAt == ConstructStep::SettingView || !settingView->construct(parent, view.get())) {
        ORVI_LOG(0, kHelperTag, "construct() - the setting view could not be made");
        view->Close();
        return false;
    }
    if (b.failAt == ConstructStep::GuideDrawer) {
        ORVI_LOG(0, kHelperTag, "construct() - the guide drawer could not be made");
        // Undone in the reverse order of making: the setting view lets go before the view closes.
        settingView->destruct();
        view->Close();
        return false;
    }
    b.guideDrawer = std::make_unique<CanvasObjectGuideDrawer>();
    b.guideDrawer->prepare();

    // Nothing below returns false, so the body is filled in only after the steps that can fail.
    b.controlId = controlId;
    b.currentPageDoc = page;
    b.windowWidth = width;
    b.windowHeight = height;
    b.settingView = std::move(settingView);

    CanvasHelperImpl* body = m_impl.get();
    // The adapters must exist before the calls below, which give the view plain pointers to them.
    // The body keeps the ownership, so destruct has to clear those pointers before it frees the
    // adapters.
    b.postZoomAdapter = std::make_unique<OrviViewPostZoomListener>(this, body);
    b.penChangeAdapter = std::make_unique<OrviViewPenChangeListener>(this, body);
    b.touchAdapter = std::make_unique<OrviViewTouchListener>(this, body);
    b.postDrawAdapter = std::make_unique<OrviViewPostDrawListener>(this, body);
    b.preDrawAdapter = std::make_unique<OrviViewPreDrawListener>(this, body);
    b.textChangeAdapter = std::make_unique<OrviViewTextChangeListener>(this, body);
    b.cutterChangeAdapter = std::make_unique<OrviViewCutterChangeListener>(this, body);
    b.selectionChangeAdapter = std::make_unique<OrviViewSelectionChangeListener>(this, body);
    b.replayAdapter = std::make_unique<OrviViewReplayListener>(this, body);
    b.hyperTextAdapter = std::make_unique<OrviViewHyperTextListener>(this, body);
    b.cursorPosAdapter = std::make_unique<OrviViewCanvasCursorPosChangedEventListener>(this, body);

    view->SetPenChangeEventListener(b.penChangeAdapter.get());
    view->SetTouchEventListener(b.touchAdapter.get());
    view->SetTextChangeEventListener(b.textChangeAdapter.get());
    view->SetRemoverChangeEventListener(b.cutterChangeAdapter.get());
    view->SetSelectionChangeEventListener(b.selectionChangeAdapter.get());
    // Zoom, flick and hover events have no adapter here, so their listeners are set to null.
    view->SetZoomEventListener(nullptr);
    view->SetPostZoomEventListener(b.postZoomAdapter.get());
    view->SetReplayEventListener(b.replayAdapter.get());
    view->SetFlickEventListener(nullptr);
    view->SetHoverEventListener(nullptr);
    view->SetPreDrawEventListener(b.preDrawAdapter.get());
    view->SetPostDrawEventListener(b.postDrawAdapter.get());
    view->SetHyperTextEventListener(b.hyperTextAdapter.get());
    view->SetMousePosChangedListener(b.cursorPosAdapter.get());
    view->SetHyperTextViewEnabled(true);
    view->SetBlankColor(kBlankColor);
    {
        // The inner block ends the lock as soon as the page is bound; the zoom limits are set
        // outside it.
        PenSdkLock lock;
        view->SetPageDoc(page, false);
    }
    view->SetMinZoomRatio(kMinZoomRatio);
    view->SetMaxZoomRatio(kMaxZoomRatio);
    // Ownership passes to the plain pointer, which destruct ends with deleteLater. Until this line
    // getView() gives null, so a helper method called from an event during the setup above acts as
    // if there were no view.
    b.view = view.release();
    return true;
}

// May be called repeatedly and returns true each time. The current page, the window size, the
// canvas mode and the editor's listeners are kept, and with both views gone construct can run
// again.
bool CanvasHelper::destruct() {
    ORVI_LOG(1, kHelperTag, "destruct()");
    CanvasHelperImpl& b = *m_impl;
    if (b.settingView) {
        // The setting view was constructed with a pointer to the view, so it is released while the
        // view is still open.
        b.settingView->destruct();
        b.settingView.reset();
    }
    if (Orvi::OrviView* view = b.view) {
        // Every listener construct gave the view, and the object layer's, is cleared before an
        // adapter goes.
        view->SetTouchEventListener(nullptr);
        view->SetPenChangeEventListener(nullptr);
        view->SetTextChangeEventListener(nullptr);
        view->SetRemoverChangeEventListener(nullptr);
        view->SetSelectionChangeEventListener(nullptr);
        view->SetZoomEventListener(nullptr);
        view->SetPostZoomEventListener(nullptr);
        view->SetReplayEventListener(nullptr);
        view->SetFlickEventListener(nullptr);
        view->SetPostDrawEventListener(nullptr);
        view->SetPreDrawEventListener(nullptr);
        // construct sets nothing for pen detachment or the colour picker; clearing them covers a
        // listener given to the view directly through getView().
        view->SetPenDetachmentEventListener(nullptr);
        view->SetColorPickerEventListener(nullptr);
        view->SetHyperTextEventListener(nullptr);
        view->SetMousePosChangedListener(nullptr);
        view->SetHoverEventListener(nullptr);
        view->SetControlEventListener(nullptr);
        // The control closes after its listener was cleared, so closing it reports to nobody. The
        // page is taken off before the view closes.
        view->CloseControl();
        view->SetPageDoc(nullptr, false);
        view->Close();
        view->hide();
        // destruct may run inside one of the view's own events: the widget goes once the event
        // loop is back (or with its parent).
        view->deleteLater();
        // The widget may live on until the event loop runs, but from here the helper treats it as
        // gone.
        b.view = nullptr;
    }
    // The post-draw listener was cleared above, so no paint can ask for guides once the drawer is
    // released.
    if (b.guideDrawer) {
        b.guideDrawer->release();
        b.guideDrawer.reset();
    }
    b.postZoomAdapter.reset();
    b.penChangeAdapter.reset();
    b.touchAdapter.reset();
    b.postDrawAdapter.reset();
    b.preDrawAdapter.reset();
    b.textChangeAdapter.reset();
    b.cutterChangeAdapter.reset();
    b.selectionChangeAdapter.reset();
    b.replayAdapter.reset();
    b.hyperTextAdapter.reset();
    b.cursorPosAdapter.reset();
    // Menus still held by the editor outlive the helper: their choices reach nobody now.
    for (OrviControlTextBoxContextMenuEventListener* adapter : b.contextMenuAdapters)
        adapter->detach();
    // This drops plain pointers only: each adapter belongs to its menu and goes with it.
    b.contextMenuAdapters.clear();
    return true;
}

// ---- Page binding

void CanvasHelper::setCurrentPageDoc(Orvi::PageDoc* page) {
    // Only records the page; the view goes on showing the one it has until setPageDoc hands this
    // one over.
    ORVI_LOG(1, kHelperTag, "setCurrentPageDoc()");
    m_impl->currentPageDoc = page;
}

Orvi::PageDoc* CanvasHelper::getCurrentPageDoc() const {
    return m_impl->currentPageDoc;
}

// Effect 1 gives direction 0 and effect 2 gives direction 1. Any other effect gives -1, which
// setPageDoc takes as a change of page without a direction.
int CanvasHelper::pageTurnDirection(int effect) {
    switch (effect) {
        case 1:
            return 0;
        case 2:
            return 1;
        default:
            return -1;
    }
}

// Shows the page recorded by setCurrentPageDoc; pageIndex is only logged and does not choose a
// page.
void CanvasHelper::setPageDoc(int effect, int pageIndex) {
    ORVI_LOG(1, kHelperTag, "setPageDoc() pageIndex=%d", pageIndex);
    Orvi::OrviView* view = m_impl->view;
    if (!view) return;
    // Stopped before the page changes, so that a replay begun on the old page does not run on into
    // the new one.
    if (getReplayState() != 0) stopReplay();
    const int direction = pageTurnDirection(effect);
    // With no page recorded the view keeps the page it shows, but its control is still closed
    // below.
    if (Orvi::PageDoc* page = m_impl->currentPageDoc) {
        // With a direction, the current vertical pan is read before the call and passed along, so
        // it is the old page's position.
        if (direction < 0)
            view->SetPageDoc(page, true);
        else
            view->SetPageDoc(page, true, direction, getPan().y);
        // Records the page just shown once more, in case something that ran during SetPageDoc
        // changed the record.
        setCurrentPageDoc(page);
    }
    view->CloseControl();
}

void CanvasHelper::detachPageDoc() {
    // The recorded page stays, so a later setPageDoc shows it again and hasSelectedObject still
    // asks it.
    if (m_impl->view) m_impl->view->SetPageDoc(nullptr, false);
}

// ---- View access

Orvi::OrviView* CanvasHelper::getView() const {
    return m_impl->view;
}

SettingView* CanvasHelper::getSettingView() const {
    return m_impl->settingView.get();
}

void CanvasHelper::setFocus() {
    if (m_impl->view) m_impl->view->setFocus();
}

void CanvasHelper::updateScreen() {
    if (m_impl->view) m_impl->view->UpdateScreen();
}

void CanvasHelper::updateScreenFrameBuffer() {
    if (m_impl->view) m_impl->view->UpdateScreenFrameBuffer();
}

int CanvasHelper::getWidth() {
    // This is the canvas width as the view reports it, which is separate from the window width
    // that construct and resizeView record.
    const int width = m_impl->view ? m_impl->view->GetCanvasWidth() : 0;
    ORVI_LOG(1, kHelperTag, "getWidth() %d", width);
    return width;
}

int CanvasHelper::getHeight() {
    const int height = m_impl->view ? m_impl->view->GetCanvasHeight() : 0;
    ORVI_LOG(1, kHelperTag, "getHeight() %d", height);
    return height;
}

int CanvasHelper::getWindowWidth() const {
    // The last size accepted by construct or resizeView; it is still given after destruct.
    return m_impl->windowWidth;
}

int CanvasHelper::getWindowHeight() const {
    return m_impl->windowHeight;
}

// In screen coordinates, with right and bottom exclusive: a view of 800 x 600 whose corner is at
// (100, 50) gives 100, 50, 900, 650.
Orvi::Rect CanvasHelper::getCanvasRect() const {
    const Orvi::OrviView* view = m_impl->view;
    if (!view) return {};
    const QPoint topLeft = view->mapToGlobal(QPoint(0, 0));
    return {topLeft.x(), topLeft.y(), topLeft.x() + view->width(), topLeft.y() + view->height()};
}

void CanvasHelper::resizeView(int cx, int cy) {
    Orvi::OrviView* view = m_impl->view;
    if (!view) return;
    if (cx <= 0 || cy <= 0 || cx > kMaxWindowSide || cy > kMaxWindowSide) {
        ORVI_LOG(0, kHelperTag, "resizeView() - refused %d x %d", cx, cy);
        return;
    }
    // An unchanged size ends here, so repeated layout calls cause no new resize of the view.
    if (cx == m_impl->windowWidth && cy == m_impl->windowHeight) return;
    // Recorded before the view is resized, so code run by the resize event already reads the new
    // size.
    m_impl->windowWidth = cx;
    m_impl->windowHeight = cy;
    // Taken before setGeometry changes it: it is the old size the resize event must carry. Qt may
    // hold a widget to its size limits, so the size really reached is compared with this one and
    // not with cx and cy.
    const QSize before = view->size();
    view->setGeometry(0, 0, cx, cy);
    // A view not on screen yet (its note's window is still being laid out) would get the
    // resize only as it shows, after the page was laid out and composed at the old size for a
    // zoom set before then: it takes the new size now, and the page is composed once at it.
    if (view->testAttribute(Qt::WA_PendingResizeEvent) && view->size() != before) {
        // Cleared first, or Qt would deliver the same resize a second time when the view is shown.
        view->setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent resized(view->size(), before);
        // sendEvent delivers at once and takes no ownership, so an event on the stack will do.
        QCoreApplication::sendEvent(view, &resized);
    }
}

Orvi::PointF CanvasHelper::getFrameStartPosition() {
    return m_impl->view ? m_impl->view->GetFrameStartPosition() : Orvi::PointF{};
}

Orvi::Bitmap* CanvasHelper::drawObjectList(Orvi::List* objects) {
    return m_impl->view ? m_impl->view->DrawObjectList(objects) : nullptr;
}

// ---- Zoom and pan

float CanvasHelper::getZoomRatio() {
    // 0 stands for no view, so a caller that divides by the ratio has to test it first; setZoom
    // refuses it as input.
    return m_impl->view ? m_impl->view->GetZoomRatio() : 0;
}

float CanvasHelper::getMinZoomRatio() {
    return m_impl->view ? m_impl->view->GetMinZoomRatio() : 0;
}

float CanvasHelper::getMaxZoomRatio() {
    return m_impl->view ? m_impl->view->GetMaxZoomRatio() : 0;
}

void CanvasHelper::setZoom(float centerX, float centerY, float ratio) {
    ORVI_LOG(1, kHelperTag, "setZoom() %f %f %f", centerX, centerY, ratio);
    // Only values that are not finite and ratios of 0 or less are stopped here. A ratio of 0.05
    // goes on to the view, which was given its limits of 0.1 and 4.0 in construct.
    if (!std::isfinite(centerX) || !std::isfinite(centerY) || !std::isfinite(ratio) || ratio <= 0) {
        ORVI_LOG(0, kHelperTag, "setZoom() - refused");
        return;
    }
    if (m_impl->view) m_impl->view->SetZoom(centerX, centerY, ratio);
}

Orvi::PointF CanvasHelper::getPan() {
    return m_impl->view ? m_impl->view->GetPan() : Orvi::PointF{};
}

void CanvasHelper::setPan(Orvi::PointF pan) {
    ORVI_LOG(1, kHelperTag, "setPan() %f %f", pan.x, pan.y);
    // Negative positions pass; only infinities and NaN are refused.
    if (!std::isfinite(pan.x) || !std::isfinite(pan.y)) {
        ORVI_LOG(0, kHelperTag, "setPan() - refused");
        return;
    }
    if (m_impl->view) m_impl->view->SetPan(pan.x, pan.y);
}

// ---- Replay

void CanvasHelper::startReplay() {
    ORVI_LOG(1, kHelperTag, "startReplay()");
    if (m_impl->view) m_impl->view->StartReplay();
}

void CanvasHelper::stopReplay() {
    ORVI_LOG(1, kHelperTag, "stopReplay()");
    if (m_impl->view) m_impl->view->StopReplay();
}

int CanvasHelper::getReplayState() {
    // Without a view this gives 0, the value setPageDoc takes as no replay to stop.
    return m_impl->view ? m_impl->view->GetReplayState() : 0;
}

// ---- Controls, objects and input

void CanvasHelper::setControl(Orvi::OrviControlBase* control) {
    ORVI_LOG(1, kHelperTag, "setControl()");
    if (m_impl->view) m_impl->view->SetControl(control);
}

Orvi::OrviControlBase* CanvasHelper::getControl() {
    return m_impl->view ? m_impl->view->GetControl() : nullptr;
}

// Goes straight to the view and bypasses the slot table: no registration is returned, so the
// caller clears it with null before the listener goes, or destruct does. Without a view the
// listener is not remembered.
void CanvasHelper::setObjectControlListener(Orvi::OrviControlEventListener* listener) {
    ORVI_LOG(1, kHelperTag, "setObjectControlListener()");
    if (m_impl->view) m_impl->view->SetControlEventListener(listener);
}

// Asks the recorded page and not the view, so that page has to stay valid while it is recorded.
bool CanvasHelper::hasSelectedObject() {
    return m_impl->currentPageDoc && m_impl->currentPageDoc->GetSelectedObjectCount() > 0;
}

void CanvasHelper::setHighlight(Orvi::List* highlights) {
    ORVI_LOG(1, kHelperTag, "setHighlight()");
    if (m_impl->view) m_impl->view->SetHighlight(highlights);
}

void CanvasHelper::clearHighlight() {
    ORVI_LOG(1, kHelperTag, "clearHighlight()");
    if (m_impl->view) m_impl->view->ClearHighlight();
}

void CanvasHelper::cancelStroke() {
    if (m_impl->view) m_impl->view->CancelStroke();
}

void CanvasHelper::setPenSupportDevice(int state) {
    ORVI_LOG(1, kHelperTag, "setPenSupportDevice() %d", state);
    // Only the kPenDeviceReady bits are kept; a state with none of them is stored as 0, which
    // setCanvasMode reads as no pen ready.
    m_impl->penSupportDevice = state & kPenDeviceReady;
}

int CanvasHelper::getPenSupportDevice() const {
    return m_impl->penSupportDevice;
}

// Worked out from the view's actions, not stored: the finger pans while the pen does something
// else. Finger 1 with pen 2 is pen-only; finger 1 with pen 1, as view mode leaves them, is not.
bool CanvasHelper::getPenOnly() {
    Orvi::OrviView* view = m_impl->view;
    const bool penOnly = view && view->GetToolTypeAction(kToolFinger) == kActionView &&
                         view->GetToolTypeAction(kToolPen) != kActionView;
    ORVI_LOG(1, kHelperTag, "getPenOnly() %d", penOnly ? 1 : 0);
    return penOnly;
}

void CanvasHelper::setCanvasMode(unsigned mode) {
    const int value = static_cast<int>(mode);
    ORVI_LOG(1, kHelperTag, "setCanvasMode():mode=%d digitizer : %d", value,
             m_impl->penSupportDevice);
    if (Orvi::OrviView* view = m_impl->view) {
        // Looks at the mode being left, so choosing the temporary stroke again stops the running
        // one before a new one starts.
        if (m_impl->canvasMode == kModeTemporaryStroke) view->StopTemporaryStroke();
        // Read before any action changes. Going from view mode to text, the pen becomes 7 while
        // the finger is still 1; asked at that moment, getPenOnly would say true and the finger
        // would wrongly stay on panning.
        const bool penOnly = getPenOnly();
        // The mode's action for the pen and the mouse, and for the finger unless it is kept for
        // panning (pen-only).
        auto tools = [&](int action) {
            view->SetToolTypeAction(kToolPen, action);
            view->SetToolTypeAction(kToolMouse, action);
            if (!penOnly) view->SetToolTypeAction(kToolFinger, action);
        };
        switch (value) {
            case kModeView:
                // All three tools get the view action, so getPenOnly is false afterwards and a
                // following text or selection mode reaches the finger too.
                view->SetToolTypeAction(kToolPen, kActionView);
                view->SetToolTypeAction(kToolFinger, kActionView);
                view->SetToolTypeAction(kToolMouse, kActionView);
                break;
            case kModePen:
                view->SetToolTypeAction(kToolFinger, kActionPen);
                view->SetToolTypeAction(kToolMouse, kActionPen);
                // Without a ready pen device the pen keeps the action it had.
                if (m_impl->penSupportDevice != 0) view->SetToolTypeAction(kToolPen, kActionPen);
                if (!penOnly) view->SetToolTypeAction(kToolFinger, kActionPen);
                break;
            case kModeRemover:
                view->SetToolTypeAction(kToolPen, kActionRemover);
                // No other mode here touches the eraser end, so it keeps the remover action once
                // this mode was chosen.
                view->SetToolTypeAction(kToolEraserEnd, kActionRemover);
                view->SetToolTypeAction(kToolMouse, kActionRemover);
                if (!penOnly) view->SetToolTypeAction(kToolFinger, kActionRemover);
                break;
            case kModeText:
                tools(kActionText);
                break;
            case kModeSelection:
                tools(kActionSelection);
                break;
            case kModeTemporaryStroke:
                // The tool actions stay as the previous mode left them.
                view->StartTemporaryStroke();
                break;
            case kModeColorPicker:
                tools(kActionColorPicker);
                break;
            default:
                break;
        }
    }
    // Stored last because the test for a running temporary stroke needs the old mode. Unknown
    // modes are stored too, and so is a mode set without a view; construct does not apply it, so
    // it must be set again then.
    m_impl->canvasMode = value;
}

int CanvasHelper::getCanvasMode() const {
    return m_impl->canvasMode;
}

Orvi::OrviContextMenu* CanvasHelper::createTextBoxContextMenu(Orvi::List* items) {
    // The menu is returned as a plain pointer that the helper does not delete. It gets the view as
    // parent, which is null before construct and after destruct.
    return new TextBoxContextMenu(m_impl->view, items, this, m_impl.get());
}

void CanvasHelper::closeSettingView() {
    ORVI_LOG(1, kHelperTag, "closeSettingView()");
    if (m_impl->settingView) m_impl->settingView->closeSettingView();
}

// ---- The editor's listeners

void CanvasListenerSlots::clear(int slot) {
    switch (slot) {
        case kSlotPostZoom:
            postZoom = nullptr;
            break;
        case kSlotTouch:
            touch = nullptr;
            break;
        case kSlotPenChange:
            penChange = nullptr;
            break;
        case kSlotTextChange:
            textChange = nullptr;
            break;
        case kSlotReplay:
            replay = nullptr;
            break;
        case kSlotDraw:
            draw = nullptr;
            break;
        case kSlotHyperText:
            hyperText = nullptr;
            break;
        case kSlotCursorPos:
            cursorPos = nullptr;
            break;
        case kSlotContextMenu:
            contextMenu = nullptr;
            break;
        default:
            // An unknown slot leaves before the array below is indexed with it.
            return;
    }
    // A fresh number makes the registration that set the listener inactive, so it cannot clear the
    // slot again later.
    generations[static_cast<size_t>(slot)] = ++lastGeneration;
}

// The table is held weakly, so a registration does not keep it alive and simply turns inactive
// when it goes with the helper.
CanvasListenerRegistration::CanvasListenerRegistration(
    const std::shared_ptr<CanvasListenerSlots>& table, int slot, uint64_t generation)
    : m_slots(table), m_slot(slot), m_generation(generation) {}

CanvasListenerRegistration::CanvasListenerRegistration(CanvasListenerRegistration&& other) noexcept
    : m_slots(std::move(other.m_slots)), m_slot(other.m_slot), m_generation(other.m_generation) {
    other.m_slots.reset();
    // Slot -1 makes the source inactive, so its destructor does not clear the listener this object
    // has taken over.
    other.m_slot = -1;
}

CanvasListenerRegistration& CanvasListenerRegistration::operator=(
    CanvasListenerRegistration&& other) noexcept {
    if (this != &other) {
        // Clears the listener held so far, unless it was replaced. In reg = helper.set...(next)
        // for the same slot the setter runs first: if reg held number 5, the slot now has 6, so
        // this reset leaves the new listener alone.
        reset();
        m_slots = std::move(other.m_slots);
        m_slot = other.m_slot;
        m_generation = other.m_generation;
        other.m_slots.reset();
        other.m_slot = -1;
    }
    return *this;
}

CanvasListenerRegistration::~CanvasListenerRegistration() {
    reset();
}

void CanvasListenerRegistration::reset() {
    // lock() cannot give null here: isActive has just found the table, and nothing on the UI
    // thread runs in between.
    if (isActive()) m_slots.lock()->clear(m_slot);
    // Forgotten even when nothing was cleared, so a second reset does nothing.
    m_slots.reset();
    m_slot = -1;
}

bool CanvasListenerRegistration::isActive() const {
    const std::shared_ptr<CanvasListenerSlots> table = m_slots.lock();
    // The range tests come before the array access, as an empty registration has slot -1. Numbers
    // are compared, not listener pointers, so setting the same listener again also retires the
    // earlier registration.
    return table && m_slot >= 0 && m_slot < kListenerSlotCount &&
           table->generations[static_cast<size_t>(m_slot)] == m_generation;
}

CanvasListenerRegistration CanvasHelper::enrol(int slot, bool set) {
    CanvasListenerSlots& table = *m_impl->listeners;
    // One counter serves all slots and goes up even when a listener is set to null, so an older
    // registration of the slot stops matching.
    const uint64_t generation = ++table.lastGeneration;
    table.generations[static_cast<size_t>(slot)] = generation;
    // With no listener there is nothing to clear later, so the caller gets an empty, inactive
    // registration.
    if (!set) return {};
    return CanvasListenerRegistration(m_impl->listeners, slot, generation);
}

// The result must be kept: a discarded registration is destroyed at the end of the statement and
// clears the listener at once. No view is needed, as the table belongs to the body, and the
// listener stays through destruct and a new construct.
CanvasListenerRegistration CanvasHelper::setCanvasHelperPostZoomListener(
    CanvasHelperListener::CanvasHelperPostZoomListener* l) {
    ORVI_LOG(1, kHelperTag, "setCanvasHelperPostZoomListener()");
    m_impl->listeners->postZoom = l;
    return enrol(kSlotPostZoom, l != nullptr);
}

CanvasListenerRegistration CanvasHelper::setCanvasHelperTouchListener(
    CanvasHelperListener::CanvasHelperTouchListener* l) {
    ORVI_LOG(1, kHelperTag, "setCanvasHelperTouchListener()");
    m_impl->listeners->touch = l;
    return enrol(kSlotTouch, l != nullptr);
}

CanvasListenerRegistration CanvasHelper::setCanvasHelperPenChangeListener(
    CanvasHelperListener::CanvasHelperPenChangeListener* l) {
    ORVI_LOG(1, kHelperTag, "setCanvasHelperPenChangeListener()");
    m_impl->listeners->penChange = l;
    return enrol(kSlotPenChange, l != nullptr);
}

CanvasListenerRegistration CanvasHelper::setCanvasHelperTextChangeListener(
    CanvasHelperListener::CanvasHelperTextChangeListener* l) {
    ORVI_LOG(1, kHelperTag, "setCanvasHelperTextChangeListener()");
    m_impl->listeners->textChange = l;
    return enrol(kSlotTextChange, l != nullptr);
}

CanvasListenerRegistration CanvasHelper::setCanvasHelperReplayListener(
    CanvasHelperListener::CanvasHelperReplayListener* l) {
    ORVI_LOG(1, kHelperTag, "setCanvasHelperReplayListener()");
    m_impl->listeners->replay = l;
    return enrol(kSlotReplay, l != nullptr);
}

CanvasListenerRegistration CanvasHelper::setCanvasHelperDrawListener(
    CanvasHelperListener::CanvasHelperDrawListener* l) {
    ORVI_LOG(1, kHelperTag, "setCanvasHelperDrawListener()");
    m_impl->listeners->draw = l;
    return enrol(kSlotDraw, l != nullptr);
}

CanvasListenerRegistration CanvasHelper::setCanvasHelperHyperTextListener(
    CanvasHelperListener::CanvasHelperHyperTextListener* l) {
    ORVI_LOG(1, kHelperTag, "setCanvasHelperHyperTextListener()");
    m_impl->listeners->hyperText = l;
    return enrol(kSlotHyperText, l != nullptr);
}

CanvasListenerRegistration CanvasHelper::setCanvasHelperCursorPosChangedEventListener(
    CanvasHelperListener::CanvasHelperCursorPosChangedEventListener* l) {
    ORVI_LOG(1, kHelperTag, "setCanvasHelperCursorPosChangedEventListener()");
    m_impl->listeners->cursorPos = l;
    return enrol(kSlotCursorPos, l != nullptr);
}

CanvasListenerRegistration
CanvasHelper::setCanvasHelperTextObjectEditableContextMenuSelectionListener(
    CanvasHelperListener::CanvasHelperTextObjectEditableContextMenuSelectionListener* l) {
    ORVI_LOG(1, kHelperTag, "setCanvasHelperTextObjectEditableContextMenuSelectionListener()");
    // destruct does not empty this slot; it detaches the menus' adapters instead.
    m_impl->listeners->contextMenu = l;
    return enrol(kSlotContextMenu, l != nullptr);
}

}  // namespace ControlCore
