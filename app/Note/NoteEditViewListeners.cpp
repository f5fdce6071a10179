/*
 * Connects an open note's canvas, object layer and bookmark tabs to the editor view through small
 * bridge objects that turn library callbacks into view calls and window messages. RegisterListener
 * builds the object layer and the bridges and hands out raw pointers to them;
 * UnRegisterNoteListener withdraws each pointer before the bridge behind it is destroyed. The
 * bridges share the view's listener record, which holds the note pointer, the last zoom and the
 * hover state. Painting runs from the post-draw bridge: first the grid, through a free function
 * that knows nothing of the view, then the tabs.
 */
#include "Note/NoteEditViewListeners.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "GuideLineHelper/GuideLineHelper.h"
#include "Note/NoteEditDocument.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewImpl.h"
#include "Note/NoteObjectPanelSlot.h"
#include "Note/PageIndexView.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "ObjectControlListener/ObjectControlListener.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectUtil/ObjectUtil.h"
#include "orvi/List.h"
#include "orvi/Log.h"
#include "orvi/MotionEvent.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviControlTextBox.h"
#include "orvi/OrviViewListener.h"
#include "orvi/PageDoc.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
// The motion event's release.
constexpr int kActionUp = 1;
// Input kinds of the canvas's touch callback.
constexpr int kInputMouse = 1;
constexpr int kInputRightRelease = 2;
// The grid's lattice, in page units.
constexpr int kGridLattice = 18;
// Messages the bridges send.
constexpr int kStopRecording = 1386;
// The page strip's select-page message, and its form that follows a page change made elsewhere.
constexpr int kStripShowPage = 1335;
constexpr int kStripFollowsPage = 2;
constexpr int kLibraryBarKey = 5;

// A null view counts as closed, so a bridge can test its pointer and the note in one call.
bool IsOpen(CNoteEditView* view) {
    return view != nullptr && view->IsNoteOpen();
}

// A value as an int when it is finite and inside int after truncation.
bool ToInt(double value, int* out) {
    // Both bounds are exclusive and lie one beyond int's range because the cast drops the
    // fraction: 2147483647.9 passes and becomes 2147483647, while 2147483648.0 fails. The test
    // must precede the cast, which is undefined for a value that does not fit. On failure *out
    // keeps its old value.
    if (!std::isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0) return false;
    *out = static_cast<int>(value);
    return true;
}

}  // namespace

// Truncates toward zero, so -0.5 becomes 0. The float widens to double without loss, which keeps
// the range test exact.
bool TouchCoordinate(float value, int* out) {
    return ToInt(value, out);
}

// Half the room left around the zoomed page on each axis. A width of 1000 with a page of 600 at
// zoom 1.5 gives (1000 - 900) / 2 = 50. A page wider than the view gives a negative x, which is
// kept; a page taller than the view leaves y at its default.
TabHitOffsets ComputeTabHitOffsets(int outerWidth, int outerHeight, int pageWidth, int pageHeight,
                                   float zoom) {
    TabHitOffsets offsets;
    int x = 0;
    int y = 0;
    if (ToInt((outerWidth - static_cast<double>(pageWidth) * zoom) * 0.5, &x)) offsets.x = x;
    if (ToInt((outerHeight - static_cast<double>(pageHeight) * zoom) * 0.5, &y) && y > 0)
        offsets.y = y;
    return offsets;
}

// Walks a lattice of 18 page units and puts a 2 x 2 dot on the points that belong to a grid line,
// so the lines appear dotted. Geometry that is not finite, not positive or too large for int draws
// nothing. A null dirty means the whole device.
void DrawEditorGridDots(QPainter& painter, float gridSize, const EditorGridGeometry& g,
                        const QRect* dirty) {
    int grid = 0;
    // The size is cut to whole units: 36.7 counts as 36, and 0.5 becomes 0 and draws nothing. This
    // also keeps zero out of the modulo and the gcd below.
    if (!ToInt(gridSize, &grid) || grid < 1) return;
    if (!std::isfinite(g.zoom) || g.zoom <= 0 || g.pageWidth <= 0 || g.pageHeight <= 0) return;
    if (!std::isfinite(g.panX) || !std::isfinite(g.panY)) return;
    const double zoom = g.zoom;
    const double step = kGridLattice * zoom;
    // The extra 1 lets a column start exactly on the page's right edge, as the loop stops at x >=
    // right; the bottom has no such allowance. For a page of 180 by 180 at zoom 1 with the frame
    // at 0, a dot at x = 180 is drawn and a row at y = 180 is not.
    const double right = g.frameStartX + g.pageWidth * zoom + 1;
    const double bottom = g.frameStartY + g.pageHeight * zoom;
    double firstX = g.frameStartX;
    double firstY = g.frameStartY;
    int pan = 0;
    // A positive pan replaces the frame start as the lattice's origin, cut to whole pixels: panY
    // 10.5 at zoom 1.5 is 15.75, so firstY becomes -15.
    if (g.panY > 0) {
        if (!ToInt(static_cast<double>(g.panY) * zoom, &pan)) return;
        firstY = -static_cast<double>(pan);
    }
    if (g.panX > 0) {
        if (!ToInt(static_cast<double>(g.panX) * zoom, &pan)) return;
        firstX = -static_cast<double>(pan);
    }
    int probe = 0;
    // The converted values are thrown away; what counts is that they fit. The loops below cast
    // positions that lie below right and bottom to int without testing them again.
    if (!ToInt(firstX, &probe) || !ToInt(firstY, &probe) || !ToInt(right, &probe) ||
        !ToInt(bottom, &probe) || !(step > 0) || !std::isfinite(step))
        return;

    // The area drawn: the dirty rectangle within the device.
    QPaintDevice* device = painter.device();
    // A painter without a device gives an empty area and so draws nothing; dirty can only shrink
    // the area.
    QRect area = device != nullptr ? QRect(0, 0, device->width(), device->height()) : QRect();
    if (dirty != nullptr) area &= *dirty;
    if (area.isEmpty()) return;

    // Rows and columns whose 2 x 2 block reaches into the area, counted from the first ones;
    // those left of or above 0 are skipped but counted.
    const auto firstIndex = [step](double first, int low) {
        // One pixel before low still counts, because a dot starting there covers low with its
        // second pixel. With first -15, step 18 and low 40, from is 39 and the index is 54 / 18 =
        // 3, a dot on pixels 39 and 40.
        const double from = std::max(0.0, static_cast<double>(low) - 1);
        return first >= from ? 0LL : static_cast<long long>(std::ceil((from - first) / step));
    };
    const long long rowFrom = firstIndex(firstY, area.top());
    const long long colFrom = firstIndex(firstX, area.left());

    QImage* image = device != nullptr && device->devType() == QInternal::Image
                        ? static_cast<QImage*>(device)
                        : nullptr;
    // Writing to the scan lines bypasses the painter, so it must have neither a clip nor a
    // transform, and the pixels must be 32 bits wide for the uint32_t access. Otherwise the dots
    // go through fillRect.
    const bool direct =
        image != nullptr &&
        (image->format() == QImage::Format_ARGB32_Premultiplied ||
         image->format() == QImage::Format_ARGB32 || image->format() == QImage::Format_RGB32) &&
        painter.deviceTransform().isIdentity() && !painter.hasClipping();
    const QColor colour = QColor::fromRgba(kEditorGridColour);
    // Off the lines only every k-th column is on a grid line.
    const long long k = grid / std::gcd(grid, kGridLattice);
    // Positions come from the index instead of a running sum, so rounding errors do not pile up
    // over many rows. The index is counted from the lattice's first row, even if that row is off
    // screen, because the modulo below depends on it.
    for (long long row = rowFrom;; ++row) {
        const double y = firstY + row * step;
        if (y >= bottom || y > area.bottom()) break;
        if (y < 0) continue;
        const int Y = static_cast<int>(y);
        // A row on a grid line gets a dot in every column, other rows just where a vertical line
        // passes. For grid 36, k is 36 / 18 = 2: even rows are full and odd rows take every second
        // column. For grid 27, k is 3, as lattice and grid meet every 54 units.
        const long long every = (row * kGridLattice) % grid == 0 ? 1 : k;
        uint32_t* line0 = nullptr;
        uint32_t* line1 = nullptr;
        // A row at the edge of the area may have just one of its two pixel lines inside; the other
        // pointer stays null and that line is skipped.
        if (direct) {
            if (Y >= area.top() && Y <= area.bottom())
                line0 = reinterpret_cast<uint32_t*>(image->scanLine(Y));
            if (Y + 1 >= area.top() && Y + 1 <= area.bottom())
                line1 = reinterpret_cast<uint32_t*>(image->scanLine(Y + 1));
        }
        // Rounds the first column up to a multiple of the stride, so the dots stay in the same
        // columns whatever part is repainted: colFrom 4 with a stride of 3 starts at 6.
        for (long long col = (colFrom + every - 1) / every * every;; col += every) {
            const double x = firstX + col * step;
            if (x >= right || x > area.right()) break;
            if (x < 0) continue;
            const int X = static_cast<int>(x);
            if (!direct) {
                // Cutting the dot to the area keeps a partial repaint from touching pixels outside
                // the dirty rectangle.
                painter.fillRect(QRect(X, Y, 2, 2) & area, colour);
                continue;
            }
            // The strict upper bound makes sure that X + 1 is inside too, so both pixels can be
            // written without a further test.
            if (X >= area.left() && X < area.right()) {
                if (line0 != nullptr) line0[X] = line0[X + 1] = kEditorGridColour;
                if (line1 != nullptr) line1[X] = line1[X + 1] = kEditorGridColour;
                continue;
            }
            // A dot across the left or right edge keeps the pixel inside: with area.right() at 99
            // and X at 99, column 99 is drawn and 100 is dropped.
            for (int px = X; px <= X + 1; ++px) {
                if (px < area.left() || px > area.right()) continue;
                if (line0 != nullptr) line0[px] = kEditorGridColour;
                if (line1 != nullptr) line1[px] = kEditorGridColour;
            }
        }
    }
}

// ---- Post-zoom

CanvasHelperPostZoomListenerImpl::CanvasHelperPostZoomListenerImpl(CNoteEditView* view)
    : m_view(view), m_uiThread(std::this_thread::get_id()) {}

// A call from a thread other than the one that built the bridge only posts a message. On the
// building thread the scroll bars are adjusted at each call, while the toast and the frame buffer
// wait for a changed ratio.
void CanvasHelperPostZoomListenerImpl::onPostZoom(int, int) {
    if (std::this_thread::get_id() != m_uiThread) {
        // The view is touched by the UI thread alone; a deleted view drops the event.
        PostKavelMessage(m_view.data(), UM_NOTE_ADJUST_SCROLL_BAR, 0, 0);
        return;
    }
    CNoteEditView* view = m_view.data();
    if (!IsOpen(view)) return;
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    const float zoom = note->getZoomRatio();
    view->AdjustScrollBars();
    NoteEditViewListeners& l = view->Listeners();
    // An exact comparison is enough, since the stored value is an unchanged copy of what the same
    // getter returned earlier.
    if (zoom != l.zoomRatio) {
        l.zoomRatio = zoom;
        view->ShowZoomToast(zoom);
        note->updateScreenFrameBuffer();
    }
}

// ---- Touch

void CanvasHelperTouchListenerImpl::onTouch(QWidget* window, Orvi::MotionEvent* event, int kind) {
    // The event is offered in a fixed order: a mouse release on a bookmark tab takes it first,
    // then text mode, and last a right release in the other non-zero modes may open the page menu.
    ORVI_LOG(2, kLogPrefix, "CNoteEditView::onTouch()");
    // Sent ahead of the checks, so the frame window hears of the input even without an event or an
    // open note.
    SendMessageToFrameWindow(kLibraryBarKey, UM_NOTE_LIBRARY_INPUT, 0, 0);
    if (event == nullptr || window == nullptr || !IsOpen(m_view)) return;
    // Points that are not finite or outside int are no touch.
    int x = 0;
    int y = 0;
    if (!TouchCoordinate(event->GetX(), &x) || !TouchCoordinate(event->GetY(), &y)) return;
    NoteEditViewListeners& l = m_view->Listeners();
    ControlCore::NoteHelper* note = l.noteHelper;
    const float zoom = note->getZoomRatio();
    if (l.pageIndex && l.pageIndexManager && kind == kInputMouse &&
        event->GetAction() == kActionUp) {
        // The view has no frame: its outer size is its client size.
        const TabHitOffsets offsets = ComputeTabHitOffsets(
            m_view->width(), m_view->height(), note->getWidth(), note->getHeight(), zoom);
        // The tab areas are looked up in shifted coordinates: with an x offset of 50, a touch at x
        // = 10 is looked up at 60. An empty id means no tab was hit, and the event goes on to the
        // mode handling.
        const std::string id = l.pageIndexManager->getIndexArea(offsets.x + x, offsets.y + y);
        if (!id.empty()) {
            if (note->getReplayState() == 1) m_view->SendToChildFrame(kStopRecording, 0, 0);
            // moveToPage leaves the note alone when the tab belongs to the current page, but the
            // refresh and the end of the search still follow and the event is used up.
            l.pageIndex->moveToPage(id);
            m_view->RefreshRecordedStateAfterPageChange();
            m_view->StopFindText();
            return;
        }
    }
    const int mode = note->getCanvasMode();
    if (mode == ControlCore::CanvasHelper::kModeText) {
        OnTextModeClick(event, kind, x, y);
        return;
    }
    if (mode != 0 && kind == kInputRightRelease) {
        const double pageW = note->getWidth() * static_cast<double>(zoom);
        const double pageH = note->getHeight() * static_cast<double>(zoom);
        // The page's edges do not count as on the page: 600 units at zoom 1.5 accept x from 1 to
        // 899. Off the page the menu opens without a hit test; on it, a found object keeps the
        // menu shut.
        const bool onPage = 0 < x && x < pageW && 0 < y && y < pageH;
        if (onPage && l.hitTests.findObject && l.hitTests.findObject(x, y)) return;
        SendKavelMessage(m_view, UM_NOTE_PAGE_MENU, 0, 0);
    }
}

// Inserts a text box where a mouse release misses the existing ones. Hitting a text box returns
// before the replay is touched; a miss stops a running replay whatever the event's kind or action,
// as that step comes before the release test.
void CanvasHelperTouchListenerImpl::OnTextModeClick(Orvi::MotionEvent* event, int kind, int x,
                                                    int y) {
    NoteEditViewListeners& l = m_view->Listeners();
    ControlCore::NoteHelper* note = l.noteHelper;
    if (l.hitTests.findTextObject && l.hitTests.findTextObject(x, y)) return;
    if (note->getReplayState() == 1) m_view->SendToChildFrame(UM_NOTE_STOP_REPLAY, 0, 0);
    ControlCore::ObjectManager* objects = l.objectManager.get();
    if (objects == nullptr || event->GetAction() != kActionUp || kind != kInputMouse) return;
    if (note->hasSelectedObject() || !objects->isCloseObject()) return;
    const QRect screen(m_view->mapToGlobal(QPoint(0, 0)), m_view->size());
    const QRect visible = m_view->GetVisiblePageRect(screen);
    // x and y are compared with the visible rectangle's size, not its position, so they are taken
    // as relative to its corner.
    if (x < 0 || y < 0 || x > visible.width() || y > visible.height()) return;
    // QRect's right() and bottom() name the last pixel inside, so 1 is added for an exclusive
    // edge: left 100 with width 50 has right() 149 and passes 150.
    objects->insertText(
        x, y, 4.0f,
        Orvi::Rect{visible.left(), visible.top(), visible.right() + 1, visible.bottom() + 1}, 0);
    // The flag was required above and is dropped here, so a further click inserts no box until the
    // flag is set again.
    objects->setCloseObject(false);
}

// ---- Page history

void PageHistoryListenerImpl::onCommit() {
    // Commit, undo and redo send the same message without saying which one happened, so its
    // handler has to read the history's state itself.
    SendKavelMessage(m_view, UM_NOTE_HISTORY_CHANGED, 0, 0);
}

void PageHistoryListenerImpl::onUndo() {
    ORVI_LOG(2, kLogPrefix, "CNoteEditView::onUndo()");
    SendKavelMessage(m_view, UM_NOTE_HISTORY_CHANGED, 0, 0);
}

void PageHistoryListenerImpl::onRedo() {
    ORVI_LOG(2, kLogPrefix, "CNoteEditView::onRedo()");
    SendKavelMessage(m_view, UM_NOTE_HISTORY_CHANGED, 0, 0);
}

// ---- Screen rectangle and clipboard

Orvi::Rect ScreenRectListenerImpl::getScreenRect() {
    // Without a view the rectangle is a default one. Otherwise right and bottom are exclusive: a
    // view of 800 by 600 at (100, 50) gives 900 and 650.
    if (m_view == nullptr) return Orvi::Rect{};
    const QPoint at = m_view->mapToGlobal(QPoint(0, 0));
    return Orvi::Rect{at.x(), at.y(), at.x() + m_view->width(), at.y() + m_view->height()};
}

// Empties the application's clipboard as a whole, whatever put the data there.
void ClearClipboardListenerImpl::clearClipboard() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear();
}

// ---- Post-draw

void CCanvasDrawListenerImpl::onPostDraw(QPainter* painter, float panX, float panY, float ratio,
                                         float frameStartX, float frameStartY, Orvi::RectF* rect) {
    ORVI_LOG(3, kLogPrefix, "CNoteEditView::onPostDraw()");
    if (painter == nullptr || !IsOpen(m_view)) return;
    ControlCore::NoteHelper* note = m_view->GetNoteHelper();
    if (note->getCurrentPageDoc() == nullptr || !note->isCanvasViewAvail()) return;
    DrawGrid(painter, panX, panY, ratio, frameStartX, frameStartY, rect);
    // The bookmark tabs lie over the page and its grid.
    NoteEditViewListeners& l = m_view->Listeners();
    // Runs even when DrawGrid returned early, so the tabs do not depend on the grid being shown.
    if (l.pageIndexView && l.pageIndexManager)
        l.pageIndexView->DrawPageIndexTabs(l.pageIndexManager.get(), ratio, frameStartX,
                                           frameStartY, panY, note->getWidth(), painter);
}

// Reads the grid size afresh at each draw, so a changed setting shows at the next repaint. Canvas
// mode 0 has no grid.
void CCanvasDrawListenerImpl::DrawGrid(QPainter* painter, float panX, float panY, float ratio,
                                       float frameStartX, float frameStartY, Orvi::RectF* rect) {
    ControlCore::NoteHelper* note = m_view->GetNoteHelper();
    ControlCore::GuideLineHelper* guide = note->getGuideLineHelper();
    if (guide == nullptr) return;
    if (note->getCanvasMode() == 0) return;
    gridSize = guide->getCoordinateSize();
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(gridSize > 0)) return;
    EditorGridGeometry geometry{
        panX, panY, ratio, frameStartX, frameStartY, note->getWidth(), note->getHeight()};
    QRect dirty;
    const QRect* clip = nullptr;
    if (rect != nullptr) {
        // The view gives the area it updated relative to the page's frame; the grid is drawn in
        // the painter's coordinates.
        int l = 0, t = 0, r = 0, b = 0;
        // Rounds outward so that partly covered pixels are repainted: with a frame start of 0,
        // left 10.2 becomes 10 and right 20.1 becomes 21. An edge that does not fit int skips the
        // grid for this draw.
        if (!ToInt(std::floor(double(rect->left) + frameStartX), &l) ||
            !ToInt(std::floor(double(rect->top) + frameStartY), &t) ||
            !ToInt(std::ceil(double(rect->right) + frameStartX), &r) ||
            !ToInt(std::ceil(double(rect->bottom) + frameStartY), &b))
            return;
        // This QRect constructor takes the last pixel inside, hence the -1: an exclusive right
        // edge of 21 ends at pixel 20.
        dirty = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
        clip = &dirty;
    }
    DrawEditorGridDots(*painter, gridSize, geometry, clip);
}

// ---- Page change, replay, cursor

void NoteUpdateListenerImpl::onChangedPage(int, const QString&) {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::onChangedPage()");
    if (!IsOpen(m_view)) return;
    ControlCore::NoteHelper* note = m_view->GetNoteHelper();
    // Undo and redo never cross a page change.
    if (Orvi::PageDoc* page = note->getCurrentPageDoc()) page->ClearHistory();
    // Posted after the history is cleared, so the subscribed windows find the new page's empty
    // history when they handle it.
    m_view->GetDocument().PostToSubscribedWindows(UM_NOTE_REFRESH_UNDO_REDO, 0);
    m_view->RefreshRecordedStateAfterPageChange();
    m_view->RefreshRecordedState();
    m_view->SendToChildFrame(kStopRecording, 0, 0);
    // The page strip shows the page now current, whatever made it so.
    m_view->SendToChildFrame(kStripShowPage, kStripFollowsPage, note->getCurrentPageIndex());
}

void CanvasHelperReplayListenerImpl::onReplayCompleted() {
    // Posted rather than sent, so the replay's callback can return before the view reacts.
    PostKavelMessage(m_view, UM_NOTE_REPLAY_FINISHED, 0, 0);
}

// Stops a hover that is still running, as its timer belongs to the view and would outlast this
// bridge. The second test also hides a tip left showing when no timer is on.
CanvasHelperCursorPosChangedEventListenerImpl::~CanvasHelperCursorPosChangedEventListenerImpl() {
    if (m_view != nullptr && m_view->Listeners().hoverTimerOn) EndHover();
    if (m_view != nullptr) m_view->HidePageIndexToolTip();
}

// Resets the timer, its flag, the tab copy and the point together, so the next tab starts afresh.
// The caller must have checked m_view.
void CanvasHelperCursorPosChangedEventListenerImpl::EndHover() {
    NoteEditViewListeners& l = m_view->Listeners();
    m_view->StopHoverTimer();
    l.hoverTimerOn = false;
    l.hoverItem.reset();
    l.hoverX = 0;
    l.hoverY = 0;
    m_view->HidePageIndexToolTip();
}

// Entering a tab starts the hover timer, moving on while it runs updates the point, and leaving
// the tab ends the hover. During a replay, state 1, the pointer is ignored.
void CanvasHelperCursorPosChangedEventListenerImpl::onCursorPosChanged(unsigned, int x, int y) {
    if (!IsOpen(m_view)) return;
    NoteEditViewListeners& l = m_view->Listeners();
    if (l.noteHelper->getReplayState() == 1) return;
    const ControlCore::PageIndexItem* item =
        l.pageIndexManager ? l.pageIndexManager->findPageIndexItem(x, y) : nullptr;
    if (item != nullptr) {
        // Right and bottom edges are outside the tab here.
        const ControlCore::PageIndexItem::Rect r = item->getRect();
        // With r.left 10 and r.right 30, x = 30 falls through to EndHover even though the lookup
        // returned the tab.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
            l.hoverX = x;
            l.hoverY = y;
            // The timer is not restarted by further moves, so a pointer that keeps moving does not
            // put the tip off.
            if (l.hoverTimerOn) return;
            m_view->StartHoverTimer();
            l.hoverTimerOn = true;
            // A copy, so the hover does not depend on the manager keeping its own item in place.
            l.hoverItem = std::make_unique<ControlCore::PageIndexItem>(*item);
            return;
        }
    } else if (!l.hoverTimerOn) {
        m_view->HidePageIndexToolTip();
        return;
    }
    EndHover();
}

// ---- Object events

void ObjectEventInterfaceImpl::onObjectEvent(int code, int, void* data) {
    if (m_view == nullptr) return;
    if (code != ControlCore::ObjectListener::kObjectEventPageLimit) {
        PostKavelMessage(m_view, UM_NOTE_OBJECT_NOTICE, 0, 0);
        return;
    }
    // The limit is read now because the pointer belongs to the caller and the message is handled
    // later. Null counts as 0, which matches no case unless a limit is 0.
    const int limit = data != nullptr ? *static_cast<const int*>(data) : 0;
    QString text;
    // The value itself tells which kind of object hit its limit, so the three constants must
    // differ; the same number fills the text's placeholder. An unknown limit falls back to the
    // general notice.
    switch (limit) {
        case ControlCore::ObjectManager::kMaxTextBoxes:
            text = KavelString(59562).arg(limit);
            break;
        case ControlCore::ObjectManager::kMaxVoiceTags:
            text = KavelString(59542).arg(limit);
            break;
        case ControlCore::ObjectManager::kMaxImagesAndContainers:
            text = KavelString(59563).arg(limit);
            break;
        default:
            PostKavelMessage(m_view, UM_NOTE_OBJECT_NOTICE, 0, 0);
            return;
    }
    // Posted by value: the box opens once the object layer's callback has returned, one per
    // limit at a time.
    PostKavelMessage(m_view, UM_NOTE_OBJECT_NOTICE, limit, 0, text);
}

// ---- Bookmark tabs

int CPageIndexListenerImpl::getPageOffset(const std::string& pageId) {
    if (!IsOpen(m_view)) return -1;
    ControlCore::NoteHelper* note = m_view->GetNoteHelper();
    ControlCore::CNoteDocHelper* doc = note->getNoteDocHelper();
    if (doc == nullptr) return -1;
    // The signed distance from the current page: index 2 seen from page 5 gives -3, and the
    // current page gives 0.
    return doc->GetPageIndexById(pageId) - note->getCurrentPageIndex();
}

void CPageIndexListenerImpl::moveToPage(const std::string& pageId) {
    if (!IsOpen(m_view)) return;
    ControlCore::NoteHelper* note = m_view->GetNoteHelper();
    ControlCore::CNoteDocHelper* doc = note->getNoteDocHelper();
    if (doc == nullptr) return;
    const int index = doc->GetPageIndexById(pageId);
    // A negative index, meaning no usable page, and the page already shown are both ignored; the
    // note is redrawn only if the page change is reported as done.
    if (index < 0 || index == note->getCurrentPageIndex()) return;
    if (note->setCurrentPage(index)) note->updateNote(0);
}

// ---- The text box's bridges

void CanvasHelperTextChangeListenerImpl::onChanged(int state) {
    ORVI_LOG(1, "", "CanvasHelperTextChangeListenerImpl::onChanged() : state = %d", state);
    if (state == 2) return;
    int textState = 0;
    // State 0 asks the view for the text box's real state and ends a text search. Other states,
    // apart from 2, which returned above, post 0 to the child frame.
    if (state == 0) {
        textState = m_view->GetTextObjectState();
        if (textState == 2) m_view->EnableTextObjectEditableMenuItem();
        m_view->StopFindText();
    }
    m_view->PostToChildFrame(UM_NOTE_TEXT_OBJECT_STATE, textState, 0);
}

// Gaining focus reports the text box's state as a change to state 0 does, but leaves a running
// search alone. Losing focus reports nothing.
void CanvasHelperTextChangeListenerImpl::onFocusChanged(bool gainFocus) {
    ORVI_LOG(1, "", "CanvasHelperTextChangeListenerImpl::onFocusChanged() : gainFocus = %d",
             gainFocus ? 1 : 0);
    if (!gainFocus) return;
    const int textState = m_view->GetTextObjectState();
    if (textState == 2) m_view->EnableTextObjectEditableMenuItem();
    m_view->PostToChildFrame(UM_NOTE_TEXT_OBJECT_STATE, textState, 0);
}

void CanvasHelperTextChangeListenerImpl::onSelectionChanged(int start, int end) {
    m_view->SetObjectControlTextSelection(start, end);
}

void CanvasHelperTextMenuListenerImpl::onItemSelected(int itemId) {
    m_view->OnTextMenuSelected(itemId);
}

// ---- The binding record

NoteEditViewListeners::NoteEditViewListeners() = default;
// Defined where the owned types are complete, as unique_ptr needs that to delete them.
NoteEditViewListeners::~NoteEditViewListeners() = default;

// Needs noteHelper to be set; without it nothing is bound. The object layer comes first because
// the hit tests, the panel connector and the object controls' listener take its pointer.
// Registrations returned by the note are stored, since each must be released before its bridge.
void CNoteEditView::RegisterListener() {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::RegisterListener()");
    NoteEditViewListeners& l = Listeners();
    ControlCore::NoteHelper* note = l.noteHelper;
    if (note == nullptr) return;
    l.objectManager = std::make_unique<ControlCore::ObjectManager>();
    l.objectManager->construct(0, note);
    const float density = ObjectUtil::kDefaultDensity;
    l.objectManager->setMainTextBoxRect(10 * density, 49 * density, 0, 27 * density);
    // The touch bridge asks the object layer what lies under a point.
    ControlCore::ObjectManager* objects = l.objectManager.get();
    // The lambdas hold a raw pointer to the object layer, so they have to be cleared before it is
    // destroyed.
    l.hitTests.findObject = [objects](int x, int y) {
        return objects->isFindObject(static_cast<float>(x), static_cast<float>(y));
    };
    l.hitTests.findTextObject = [objects](int x, int y) {
        return objects->isFindTextObject(static_cast<float>(x), static_cast<float>(y));
    };
    l.objectEvent = std::make_unique<ObjectEventInterfaceImpl>(this);
    l.objectManager->setObjectEventInterface(l.objectEvent.get());
    // The object controls' listener asks the note's panel connector, when there is one.
    l.panelConnector = CNoteObjectPanelSlot::Make(this, note, l.objectManager.get());
    // The connector is optional: without one the view's connector stays as it is and the object
    // controls' listener is built with a null panel.
    if (l.panelConnector) SetObjectPanelConnector(l.panelConnector->ViewConnector());
    l.objectControlListener = std::make_unique<ControlCore::ObjectControlListener>();
    l.objectControlListener->construct(
        l.objectManager.get(), l.panelConnector ? l.panelConnector->PanelInterface() : nullptr,
        note);
    note->setObjectControlListener(l.objectControlListener.get());
    l.postZoom = std::make_unique<CanvasHelperPostZoomListenerImpl>(this);
    l.postZoomRegistration = note->setCanvasHelperPostZoomListener(l.postZoom.get());
    l.touch = std::make_unique<CanvasHelperTouchListenerImpl>(this);
    l.touchRegistration = note->setCanvasHelperTouchListener(l.touch.get());
    l.screenRect = std::make_unique<ScreenRectListenerImpl>(this);
    l.objectManager->setOnScreenRectListener(l.screenRect.get());
    l.clearClipboard = std::make_unique<ClearClipboardListenerImpl>(this);
    l.objectManager->setOnClearClipboardVideo(l.clearClipboard.get());
    l.draw = std::make_unique<CCanvasDrawListenerImpl>(this);
    l.drawRegistration = note->setCanvasHelperDrawListener(l.draw.get());
    l.noteUpdate = std::make_unique<NoteUpdateListenerImpl>(this);
    note->setOnUpdateListener(l.noteUpdate.get());
    l.pageHistory = std::make_unique<PageHistoryListenerImpl>(this);
    note->setOnPageHistoryListener(l.pageHistory.get());
    l.replay = std::make_unique<CanvasHelperReplayListenerImpl>(this);
    l.replayRegistration = note->setCanvasHelperReplayListener(l.replay.get());
    l.cursor = std::make_unique<CanvasHelperCursorPosChangedEventListenerImpl>(this);
    l.cursorRegistration = note->setCanvasHelperCursorPosChangedEventListener(l.cursor.get());
    l.pageIndexManager = std::make_unique<ControlCore::PageIndexManager>();
    l.pageIndexManager->construct(note->getNoteDocHelper());
    l.pageIndex = std::make_unique<CPageIndexListenerImpl>(this);
    l.pageIndexView = std::make_unique<CPageIndexView>();
    // The view of the tabs keeps a raw pointer to the page listener through this lambda, so it
    // must be destroyed before that listener.
    l.pageIndexView->SetPageIndexListener([listener = l.pageIndex.get()](const std::string& id) {
        return listener->getPageOffset(id);
    });
    l.textChange = std::make_unique<CanvasHelperTextChangeListenerImpl>(this);
    l.textChangeRegistration = note->setCanvasHelperTextChangeListener(l.textChange.get());
    l.textMenu = std::make_unique<CanvasHelperTextMenuListenerImpl>(this);
    l.textMenuRegistration =
        note->setCanvasHelperTextObjectEditableContextMenuSelectionListener(l.textMenu.get());
    BuildTextContextMenu();
}

// The null tests let this run on a record that RegisterListener left empty for want of a note.
void CNoteEditView::UnRegisterNoteListener() {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::UnRegisterNoteListener()");
    NoteEditViewListeners& l = Listeners();
    ControlCore::NoteHelper* note = l.noteHelper;
    // Reverse order of registration; each listener is cleared whatever state the note is in.
    // The open text box holds the menu the object layer is about to release.
    if (Orvi::OrviControlTextBox* box = GetCurrentTextBox())
        box->SetTextSelectionContextMenu(nullptr);
    // In each pair the registration is released before the listener, so the canvas lets go of the
    // pointer while the object still exists.
    l.textMenuRegistration.reset();
    l.textMenu.reset();
    l.textChangeRegistration.reset();
    l.textChange.reset();
    l.pageIndexView.reset();
    l.pageIndex.reset();
    if (l.pageIndexManager) l.pageIndexManager->destruct();
    l.pageIndexManager.reset();
    l.hoverItem.reset();
    l.cursorRegistration.reset();
    // The destructor may still stop the hover timer and hide the tip, so the view and this record
    // must be usable at this point.
    l.cursor.reset();
    l.replayRegistration.reset();
    l.replay.reset();
    // These two setters returned no registration to release, so their pointers are taken back by
    // hand before the bridges go.
    if (note != nullptr) {
        note->setOnPageHistoryListener(nullptr);
        note->setOnUpdateListener(nullptr);
    }
    l.pageHistory.reset();
    l.noteUpdate.reset();
    l.drawRegistration.reset();
    l.draw.reset();
    if (l.objectManager) {
        l.objectManager->setOnClearClipboardVideo(nullptr);
        l.objectManager->setOnScreenRectListener(nullptr);
    }
    l.clearClipboard.reset();
    l.screenRect.reset();
    l.touchRegistration.reset();
    l.touch.reset();
    l.postZoomRegistration.reset();
    l.postZoom.reset();
    if (note != nullptr) note->setObjectControlListener(nullptr);
    // Ends the listener while the object layer, the panel and the note it was constructed with
    // still exist.
    if (l.objectControlListener) l.objectControlListener->destruct();
    l.objectControlListener.reset();
    // Its panel goes off the canvas and out of the object layer before the layer goes.
    if (l.panelConnector && m_impl->panelConnector == l.panelConnector->ViewConnector())
        SetObjectPanelConnector(nullptr);
    // Released even when the view uses a different connector, which the test above leaves
    // installed.
    l.panelConnector.reset();
    if (l.objectManager) {
        // Withdrawn before destruct, so the object layer's own teardown does not report events
        // through the bridge.
        l.objectManager->setObjectEventInterface(nullptr);
        l.objectManager->destruct();
    }
    l.objectEvent.reset();
    // Drops the lambdas that point into the object layer, which is destroyed just below.
    l.hitTests = {};
    l.textContextMenu = nullptr;
    l.objectManager.reset();
    FreeTextContextMenuItems();
    // Cleared last, which marks the record as unbound: RegisterListener then does nothing until a
    // note is set again.
    l.noteHelper = nullptr;
}
