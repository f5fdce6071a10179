// The editor view's zoom and fits, its own scroll bars over the canvas and the wheel.

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QTabletEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <memory>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Note/NoteEditDocument.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewImpl.h"
#include "Note/NoteEditViewListeners.h"
#include "Note/NoteObjectClipboard.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectManager/ObjectManager.h"
#include "orvi/Log.h"
#include "orvi/OrviView.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
// GetZoomStep() knows these two directions; another value leaves the ratio as it is.
constexpr int kZoomIn = 4;
constexpr int kZoomOut = 5;
// Qt gives wheel angles in eighths of a degree, so 120 is one notch of 15 degrees on a common
// wheel.
constexpr int kWheelStep = 120;
// The bars run from 0 to 100 whatever the page size. AdjustScrollBars() and ScrollTo() convert
// between this scale and the canvas's pan.
constexpr int kScrollRange = 100;

// Turns away zero, negative, infinite and NaN ratios. The fit functions return 0 when they have no
// answer, so this one test also stops their failures before they reach the canvas.
bool UsableRatio(float ratio) {
    return std::isfinite(ratio) && ratio > 0;
}

}  // namespace

// ---- Zoom steps and fits

float CNoteEditView::GetZoomStep(int direction, float ratio) {
    if (!std::isfinite(ratio)) return ratio;
    // The ratio becomes a whole percentage first, so float noise cannot put it in the wrong band:
    // 0.9999999 counts as 100. The bound on the next line keeps the cast to int within range.
    const double scaled = std::floor(static_cast<double>(ratio) * 100.0 + 0.5);
    if (scaled > 1e9 || scaled < -1e9) return ratio;
    const int p = static_cast<int>(scaled);
    // The bands are closed on opposite sides for the two directions, so a step from a boundary
    // uses the size of the band it enters. At 100% a step in gives 1.1 and a step out 0.95; at
    // 200% they give 2.2 and 1.9. The result is not limited here; ZoomStepAroundCentre() does
    // that.
    if (direction == kZoomIn) {
        if (p < 100) return ratio + 0.05f;
        if (p < 200) return ratio + 0.1f;
        if (p <= 400) return ratio + 0.2f;
        return ratio + 0.05f;
    }
    if (direction == kZoomOut) {
        if (p <= 100) return ratio - 0.05f;
        if (p <= 200) return ratio - 0.1f;
        if (p <= 400) return ratio - 0.2f;
        return ratio - 0.05f;
    }
    return ratio;
}

// The mode is 0 for a plain ratio, 2 for fit to window and 3 for fit to width. ApplyFitOnResize()
// reads it to decide which ratio to work out again.
int CNoteEditView::GetFitMode() const {
    return m_impl->fitMode;
}

// OnZoomTo() calls through this pointer later, so the box must still exist whenever that command
// runs. Null disables the command.
void CNoteEditView::SetZoomToBox(IZoomToBox* box) {
    m_impl->zoomToBox = box;
}

// The zoom commands, the wheel steps and the resize all pass through here. False means that
// neither the zoom nor the main frame was touched; fitMode is left to the callers, which change it
// only after a true.
bool CNoteEditView::ZoomAroundCentre(float ratio) {
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (!IsNoteOpen() || !UsableRatio(ratio)) return false;
    const int w = note->getWidth();
    const int h = note->getHeight();
    if (w <= 0 || h <= 0) return false;
    note->setZoom(w / 2.0f, h / 2.0f, ratio);
    SendMessageToMainFrame(UM_NOTE_ZOOM_CHANGED, 0, 0);
    return true;
}

bool CNoteEditView::ZoomStepAroundCentre(int direction) {
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (!IsNoteOpen()) return false;
    const float current = note->getZoomRatio();
    if (!UsableRatio(current)) return false;
    float next = GetZoomStep(direction, current);
    const float low = note->getMinZoomRatio();
    const float high = note->getMaxZoomRatio();
    // The upper limit is applied before the lower one, so the lower one wins if they conflict. A
    // limit that is not a usable ratio is ignored.
    if (UsableRatio(high)) next = std::min(next, high);
    if (UsableRatio(low)) next = std::max(next, low);
    if (!ZoomAroundCentre(next)) return false;
    // A manual step ends a fit; otherwise the next resize would put the fitted ratio back.
    m_impl->fitMode = 0;
    return true;
}

// The smaller of the two quotients lets both sides fit: a client of 1000 x 600 and a note of 2000
// x 800 give 0.5 and 0.75, so 0.5. Where no ratio can be worked out it returns 0, which
// ZoomAroundCentre() refuses.
float CNoteEditView::FitToWindowRatio(int clientWidth, int clientHeight) {
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (!IsNoteOpen()) return 0;
    const int w = note->getWidth();
    const int h = note->getHeight();
    if (w <= 0 || h <= 0 || clientWidth <= 0 || clientHeight <= 0) return 0;
    return std::min(static_cast<float>(clientWidth) / w, static_cast<float>(clientHeight) / h);
}

// Only the width decides the ratio, so the note may run past the bottom. The height is still
// checked, because a note without one has nothing to show.
float CNoteEditView::FitToWidthRatio(int clientWidth) {
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (!IsNoteOpen()) return 0;
    const int w = note->getWidth();
    if (w <= 0 || note->getHeight() <= 0 || clientWidth <= 0) return 0;
    return static_cast<float>(clientWidth) / w;
}

void CNoteEditView::OnZoomNormal() {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::OnZoomNormal()");
    if (!IsNoteOpen()) return;
    SendToChildFrame(UM_STOP_RECORDING, 0, 0);
    if (ZoomAroundCentre(1.0f)) m_impl->fitMode = 0;
}

void CNoteEditView::OnFitToWindow() {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::OnFitToWindow()");
    if (!IsNoteOpen()) return;
    SendToChildFrame(UM_STOP_RECORDING, 0, 0);
    // The mode is stored only if the zoom was applied. With a client of no size the ratio is 0,
    // the call fails and the previous mode stays in force.
    if (ZoomAroundCentre(FitToWindowRatio(width(), height()))) m_impl->fitMode = 2;
}

void CNoteEditView::OnFitToWidth() {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::OnFitToWidth()");
    if (!IsNoteOpen()) return;
    SendToChildFrame(UM_STOP_RECORDING, 0, 0);
    if (ZoomAroundCentre(FitToWidthRatio(width()))) m_impl->fitMode = 3;
}

void CNoteEditView::OnZoomTo() {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::OnZoomTo()");
    if (!IsNoteOpen() || m_impl->zoomToBox == nullptr) return;
    ControlCore::NoteHelper* note = GetNoteHelper();
    SendToChildFrame(UM_STOP_RECORDING, 0, 0);
    const float z = note->getZoomRatio();
    if (!UsableRatio(z)) return;
    const double pageW = static_cast<double>(note->getCurrentPageWidth()) * z;
    const double pageH = static_cast<double>(note->getCurrentPageHeight()) * z;
    // Tells whether a scaled page side matches the client side, either exactly or with the client
    // 4 pixels smaller: 1003.7 is cut to 1003 and matches 1003 or 999. The range test comes first
    // because casting a double that does not fit an int is undefined.
    const auto fills = [](double scaled, int client) {
        if (!std::isfinite(scaled) || scaled > 2147483647.0 || scaled < -2147483647.0) return false;
        const int truncated = static_cast<int>(scaled);
        return client == truncated || client == truncated - 4;
    };
    // The height is tested first, so a page that matches on both sides gives 1. This number is
    // only handed to the box; it is not a fitMode value.
    const int currentFit = fills(pageH, height()) ? 1 : fills(pageW, width()) ? 2 : 0;
    const float fit = FitToWindowRatio(width(), height());
    bool windowFit = false;
    float chosen = 0;
    // False from the box leaves the zoom and the fit mode as they were. On true, windowFit takes
    // precedence over the chosen ratio.
    if (!m_impl->zoomToBox->Run(this, fit, currentFit, z, &windowFit, &chosen)) return;
    const float ratio = windowFit ? fit : chosen;
    if (!ZoomAroundCentre(ratio)) return;
    m_impl->fitMode = windowFit ? 2 : 0;
}

void CNoteEditView::ApplyFitOnResize() {
    if (!IsNoteOpen()) return;
    ControlCore::NoteHelper* note = GetNoteHelper();
    RefreshChangedPageThumbnail();
    if (width() <= 0 || height() <= 0) return;
    // The canvas gets its new size before a ratio is worked out or applied, so that the zoom acts
    // on the resized view.
    note->resizeView(width(), height());
    float ratio = 0;
    switch (m_impl->fitMode) {
        case 0:
            // Without a fit the present ratio is applied again, now around the centre of the
            // resized view.
            ratio = note->getZoomRatio();
            break;
        case 2:
            ratio = FitToWindowRatio(width(), height());
            break;
        case 3:
            ratio = FitToWidthRatio(width());
            break;
        default:
            return;
    }
    // The result is ignored on purpose of layout: the bars are placed for the new client size even
    // if the ratio was refused.
    ZoomAroundCentre(ratio);
    AdjustScrollBars();
}

// The result is the enabled state. View mode 2 disables each zoom command; otherwise only the
// zoom-to command has a condition of its own, a box to run.
bool CNoteEditView::UpdateZoomCommandUI(int command) {
    if (m_impl->document.GetViewMode() == 2) return false;
    return command != ID_NOTE_ZOOM_TO || m_impl->zoomToBox != nullptr;
}

bool CNoteEditView::IsZoomCommandTicked(int command) const {
    switch (command) {
        case ID_NOTE_ZOOM_NORMAL:
            return m_impl->fitMode == 0;
        case ID_NOTE_FIT_WIDTH:
            return m_impl->fitMode == 3;
        case ID_NOTE_FIT_WINDOW:
            return m_impl->fitMode == 2;
        default:
            return false;
    }
}

bool CNoteEditView::UpdateSideBySideCommandUI(bool* checked) {
    bool ticked = false;
    QMdiSubWindow* child = nullptr;
    // The view may sit several widgets below its MDI window, so the parent chain is climbed until
    // one is found. Without one the command is disabled and unticked.
    for (QWidget* w = parentWidget(); w != nullptr && child == nullptr; w = w->parentWidget())
        child = qobject_cast<QMdiSubWindow*>(w);
    QMdiArea* area = child != nullptr ? child->mdiArea() : nullptr;
    bool enabled = false;
    if (area != nullptr) {
        // The tab groups are the main window's MDI areas that hold windows.
        int groups = 0;
        for (QMdiArea* a : area->window()->findChildren<QMdiArea*>())
            if (!a->subWindowList().isEmpty()) ++groups;
        ticked = groups > 1;
        // With more than one group in use the command stays enabled even if this area holds a
        // single window, so that the tiling can be undone.
        enabled = ticked || area->subWindowList().size() > 1;
    }
    if (checked != nullptr) *checked = ticked;
    return enabled;
}

bool CNoteEditView::OnMouseWheel(QWheelEvent* event) {
    // While a mouse button is down the wheel is not handled, and false lets eventFilter() pass the
    // event on to the canvas.
    if (QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton))
        return false;
    // Finer deltas add up until a whole step.
    const int delta = event->angleDelta().y();
    m_impl->wheelRemainder += std::clamp(delta, -1000000, 1000000);
    // Division rounds toward zero and the rest keeps its sign: -150 gives one step down and leaves
    // -30. Three deltas of 40 make one step on the third. An event that completes no step is still
    // consumed.
    const int steps = m_impl->wheelRemainder / kWheelStep;
    m_impl->wheelRemainder -= steps * kWheelStep;
    if (steps == 0) return true;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    // The cap bounds the work one event can cause; steps beyond 100 are dropped, not saved for
    // later.
    const int count = std::min(std::abs(steps), 100);
    for (int i = 0; i < count; ++i) {
        if (ctrl) {
            if (!IsNoteOpen()) break;
            ZoomStepAroundCentre(steps > 0 ? kZoomIn : kZoomOut);
        } else {
            OnVScroll(steps > 0 ? SB_PAGEUP : SB_PAGEDOWN);
        }
    }
    return true;
}

// ---- Scroll bars

void CNoteEditView::CreateScrollBars() {
    // The view is the Qt parent of each bar and deletes it. The values are set before valueChanged
    // is connected, so setting up the bars does not scroll the canvas.
    const auto make = [this](Qt::Orientation o, const char* name) {
        auto* bar = new QScrollBar(o, this);
        bar->setObjectName(QLatin1String(name));
        bar->setRange(0, kScrollRange);
        bar->setPageStep(50);
        bar->setValue(0);
        bar->setSingleStep(1);
        bar->hide();
        return bar;
    };
    m_impl->vBar = make(Qt::Vertical, "NoteVerticalScrollBar");
    m_impl->hBar = make(Qt::Horizontal, "NoteHorizontalScrollBar");
    m_impl->corner = new QWidget(this);
    m_impl->corner->setObjectName(QStringLiteral("NoteScrollCorner"));
    m_impl->corner->setGeometry(0, 0, kScrollCornerSide, kScrollCornerSide);
    m_impl->corner->setAutoFillBackground(true);
    m_impl->corner->hide();
    // A move of the user's on a bar is a thumb track at the value it gives.
    connect(m_impl->vBar, &QScrollBar::valueChanged, this, [this](int value) {
        // settingBars is true while the code itself moves a bar. Without this test a position set
        // by AdjustScrollBars() or ScrollTo() would come back here as a scroll by the user.
        if (!m_impl->settingBars) ScrollTo(Qt::Vertical, SB_THUMBTRACK, value);
    });
    connect(m_impl->hBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_impl->settingBars) ScrollTo(Qt::Horizontal, SB_THUMBTRACK, value);
    });
}

QScrollBar* CNoteEditView::GetVerticalScrollBar() const {
    return m_impl->vBar.data();
}

QScrollBar* CNoteEditView::GetHorizontalScrollBar() const {
    return m_impl->hBar.data();
}

QWidget* CNoteEditView::GetScrollCorner() const {
    return m_impl->corner.data();
}

// Lays the bars out over the canvas, then moves them to match its pan. It has to run again
// whenever the client size, the page or the zoom changes. A missing bar or an unusable ratio
// leaves the layout as it was.
void CNoteEditView::AdjustScrollBars() {
    if (!IsNoteOpen() || m_impl->vBar.isNull() || m_impl->hBar.isNull()) return;
    ControlCore::NoteHelper* note = GetNoteHelper();
    const float z = note->getZoomRatio();
    if (!UsableRatio(z)) return;
    const int l = 0, t = 0, r = width(), b = height();
    // The view has no frame: nothing is added to the client size.
    const double wz = static_cast<double>(note->getCurrentPageWidth()) * z;
    const double hz = static_cast<double>(note->getCurrentPageHeight()) * z;
    // Less than half a pixel beyond the client is no reason for a bar (a fit's rounding).
    const bool showH = wz - (r - l) > 0.5;
    const bool showV = hz - (b - t) > 0.5;
    QScrollBar* v = m_impl->vBar;
    QScrollBar* h = m_impl->hBar;
    const int side = kScrollBarSide;
    // With both bars shown, each stops short by one bar's thickness and the corner widget fills
    // the square between them. A hidden bar keeps its old geometry.
    if (showV && showH) {
        v->setGeometry(r - side, t, side, std::max(0, b - t - side));
        h->setGeometry(l, b - side, std::max(0, r - l - side), side);
        m_impl->corner->setGeometry(r - side, b - side, side, side);
    } else if (showV) {
        v->setGeometry(r - side, t, side, b - t);
    } else if (showH) {
        h->setGeometry(l, b - side, r - l, side);
    }
    v->setVisible(showV);
    h->setVisible(showH);
    m_impl->corner->setVisible(showV && showH);
    v->raise();
    h->raise();
    m_impl->corner->raise();
    emit ScrollBarsLaidOut(showH);
    // During ScrollTo() the bar already has the position asked for; reading it back from the pan
    // could shift it through rounding. The layout above is still done.
    if (m_impl->scrolling) return;
    // Positions follow the canvas's pan, for a shown bar only; a bar with no span to scroll
    // keeps what it has.
    const Orvi::PointF pan = note->getPan();
    const auto place = [this, z](QScrollBar* bar, double scaled, int client, float panValue) {
        if (!std::isfinite(scaled) || scaled <= 0 || !std::isfinite(panValue)) return;
        // The page step shrinks as the page outgrows the client: 1000 pixels of 2000 give 25, and
        // 1000 of 5000 give 10. It is never below 1, and ScrollTo() reads it back to find the
        // bar's usable travel.
        const double pageRaw = std::trunc(50.0 * client / scaled);
        const int page = static_cast<int>(std::clamp(pageRaw, 1.0, 100.0));
        const double span = scaled - client;
        if (span <= 0 || kScrollRange - page == 0) return;
        // The pan is in unscaled page units, so it is multiplied by the zoom before it is compared
        // with the span in pixels.
        const double raw = std::trunc(static_cast<double>(z) * panValue * 100.0 / span);
        const double pos = std::clamp(raw, 0.0, 100.0) * (102 - page) / 100.0;
        m_impl->settingBars = true;
        bar->setPageStep(page);
        bar->setValue(static_cast<int>(std::clamp(pos, 0.0, 100.0)));
        m_impl->settingBars = false;
    };
    if (showV) place(v, hz, b - t, pan.y);
    if (showH) place(h, wz, r - l, pan.x);
}

void CNoteEditView::OnVScroll(int code, int trackPosition) {
    ScrollTo(Qt::Vertical, code, trackPosition);
}

void CNoteEditView::OnHScroll(int code, int trackPosition) {
    ScrollTo(Qt::Horizontal, code, trackPosition);
}

void CNoteEditView::ScrollTo(Qt::Orientation orientation, int code, int trackPosition) {
    if (!IsNoteOpen()) return;
    QScrollBar* bar = orientation == Qt::Vertical ? m_impl->vBar.data() : m_impl->hBar.data();
    if (bar == nullptr) return;
    // A code that yields no position keeps the bar where it is. The clamp then holds the result in
    // the bar's range before it is used for the pan.
    int position = ScrolledPosition(bar->value(), code, trackPosition, true, kScrollRange)
                       .value_or(bar->value());
    position = std::clamp(position, 0, kScrollRange);
    m_impl->settingBars = true;
    bar->setValue(position);
    m_impl->settingBars = false;
    ControlCore::NoteHelper* note = GetNoteHelper();
    const int page = bar->pageStep();
    const float z = note->getZoomRatio();
    if (!UsableRatio(z) || kScrollRange - page <= 0) return;
    const bool vertical = orientation == Qt::Vertical;
    const double scaled =
        static_cast<double>(vertical ? note->getCurrentPageHeight() : note->getCurrentPageWidth()) *
        z;
    const int client = vertical ? height() : width();
    // The travel is the range less the page step, and the result is divided by the zoom to get
    // page units. For a page height of 1000 at zoom 2, a client of 1000, a page step of 25 and
    // position 30: 30 / 75 is 40%, 40% of 1000 pixels is 400, and 400 / 2 gives a pan of 200.
    const double offset = ((scaled - client) / 100.0 *
                           (static_cast<double>(position) / (kScrollRange - page) * 100.0)) /
                          z;
    if (!std::isfinite(offset)) return;
    // The present pan is read first so that scrolling one axis keeps the other.
    Orvi::PointF pan = note->getPan();
    if (vertical)
        pan.y = static_cast<float>(offset);
    else
        pan.x = static_cast<float>(offset);
    // Marks the time in which the canvas is being moved from a bar, so that an AdjustScrollBars()
    // call made meanwhile does not set the bar again.
    m_impl->scrolling = true;
    note->setPan(pan);
    note->updateScreenFrameBuffer();
    m_impl->scrolling = false;
}

// ---- Hand-over of the selection to another note

void CNoteEditView::CancelObjectHandOver() {
    m_impl->handOverArmed = false;
    m_impl->handOverTimer.stop();
}

bool CNoteEditView::IsHandOverArmed() const {
    return m_impl->handOverArmed;
}

// Called for each move with the left button or pen down. Holding the pointer over another note's
// tab arms the hand-over; being over the canvas, off the tabs or on the current tab cancels it.
// Whether an object is really being dragged is checked only when the timer fires.
void CNoteEditView::TrackObjectDragToTab(const QPoint& globalPoint) {
    ControlCore::NoteHelper* note = GetNoteHelper();
    QWidget* canvas = note != nullptr ? note->getView() : nullptr;
    QMdiSubWindow* child = nullptr;
    for (QWidget* w = parentWidget(); w != nullptr && child == nullptr; w = w->parentWidget())
        child = qobject_cast<QMdiSubWindow*>(w);
    QMdiArea* area = child != nullptr ? child->mdiArea() : nullptr;
    QTabBar* tabs = area != nullptr ? area->findChild<QTabBar*>() : nullptr;
    if (canvas == nullptr || tabs == nullptr ||
        canvas->rect().contains(canvas->mapFromGlobal(globalPoint))) {
        CancelObjectHandOver();
        return;
    }
    const int index = tabs->tabAt(tabs->mapFromGlobal(globalPoint));
    const QList<QMdiSubWindow*> windows = area->subWindowList();
    // The tab's index is also used as an index into the sub-window list, so tabs and windows must
    // be in the same order.
    if (index < 0 || index == tabs->currentIndex() || index >= windows.size()) {
        CancelObjectHandOver();
        return;
    }
    m_impl->handOverIndex = index;
    m_impl->handOverCanvas = canvas;
    m_impl->handOverTabBar = tabs;
    m_impl->handOverTarget = windows.at(index);
    m_impl->handOverArmed = true;
    // Each further move over the tab calls start again, so the wait is counted from the last move.
    m_impl->handOverTimer.start(kHandOverMs);
}

void CNoteEditView::OnHandOverTimer() {
    m_impl->handOverTimer.stop();
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    auto* tabs = qobject_cast<QTabBar*>(m_impl->handOverTabBar.data());
    // The widgets may have gone during the wait, and there may be no current object to hand over.
    // Either way nothing is copied and the note stays in front.
    if (objects == nullptr || objects->getCurrentControl() == nullptr ||
        m_impl->handOverCanvas.isNull() || tabs == nullptr || m_impl->handOverTarget.isNull() ||
        m_impl->handOverIndex < 0) {
        m_impl->handOverArmed = false;
        return;
    }
    std::unique_ptr<CNoteObjectClipboard> clipboard = MakeObjectClipboard();
    clipboard->Clear();
    // The copy is made before CloseControl(), while the object manager still has its current
    // control.
    clipboard->CopyObjects(objects, GetNoteHelper());
    if (auto* canvas = dynamic_cast<Orvi::OrviView*>(m_impl->handOverCanvas.data()))
        canvas->CloseControl();
    if (QWidget::mouseGrabber() == m_impl->handOverCanvas.data())
        m_impl->handOverCanvas->releaseMouse();
    // Closing the control or releasing the mouse can lead to CancelObjectHandOver(). In that case
    // the tab is not switched and nothing is pasted, though the copy stays on the clipboard.
    if (!m_impl->handOverArmed) return;
    m_impl->handOverArmed = false;
    if (m_impl->handOverIndex < tabs->count()) tabs->setCurrentIndex(m_impl->handOverIndex);
    // The other note's editor pastes what was copied.
    if (QWidget* target = m_impl->handOverTarget.data())
        if (auto* editor = target->findChild<CNoteEditView*>())
            SendKavelMessage(editor, UM_NOTE_PASTE_OBJECT, 0, 0);
}

// ---- The canvas's events

void CNoteEditView::WatchCanvas() {
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (note == nullptr || note->getView() == nullptr) return;
    QWidget* canvas = note->getView();
    canvas->installEventFilter(this);
    // Events go to the child under the pointer, so each child needs the filter too. Children added
    // to the canvas later are not covered until this runs again.
    for (QWidget* child : canvas->findChildren<QWidget*>()) child->installEventFilter(this);
    // The bars and the corner share the view with the canvas and would be hidden if it lay above
    // them.
    if (!m_impl->vBar.isNull()) m_impl->vBar->raise();
    if (!m_impl->hBar.isNull()) m_impl->hBar->raise();
    if (!m_impl->corner.isNull()) m_impl->corner->raise();
}

bool CNoteEditView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // A key the editor takes never reaches the frame's accelerators.
            auto* key = static_cast<QKeyEvent*>(event);
            if (IsEditKey(key)) {
                key->accept();
                return true;
            }
            break;
        }
        case QEvent::KeyPress:
            // Keys accepted in the ShortcutOverride case arrive here next as ordinary presses. One
            // that is not translated goes on to the canvas.
            if (TranslateEditKeys(static_cast<QKeyEvent*>(event))) return true;
            break;
        case QEvent::Wheel:
            if (OnMouseWheel(static_cast<QWheelEvent*>(event))) return true;
            break;
        case QEvent::MouseMove:
            // Qt keeps giving the pressed canvas its moves outside it.
            if (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)
                TrackObjectDragToTab(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            break;
        case QEvent::TabletMove:
            if (static_cast<QTabletEvent*>(event)->buttons() & Qt::LeftButton)
                TrackObjectDragToTab(static_cast<QTabletEvent*>(event)->globalPosition().toPoint());
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::TabletRelease:
            // Letting go before the timer fires ends the wait, so a short pass over a tab hands
            // nothing over.
            CancelObjectHandOver();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}
