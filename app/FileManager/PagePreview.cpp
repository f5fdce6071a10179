/*
 * Runs the pop-up around the tile list: gathers the note's facts, places the window, and turns a
 * click or key into a request to open a page. Setup does its work in the constructor and ends by
 * calling Construct on the list. Input reaches the pop-up through event filters on the list and
 * its viewport, and ends in ChooseItem or Dismiss. Losing activation also closes it.
 */
#include "FileManager/PagePreview.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <algorithm>
#include <utility>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "FileManager/PagePreViewListCtl.h"
#include "LibraryCoreQt.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kPreviewLog = "[APP] ";
// The note list view's kind among the frame's file list views.
constexpr int kPreviewNoteListView = 6;
}  // namespace

CPagePreview::CPagePreview(const QString& path, const QRect& tileRect, CPagePreviewHost host,
                           QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint),
      m_host(std::move(host)),
      m_path(path),
      m_list(new CPagePreViewListCtl(this)) {
    ORVI_LOG(0, kPreviewLog, "CPagePreview()");
    setObjectName(QStringLiteral("PagePreview"));
    setAttribute(Qt::WA_TranslucentBackground);
    // A default size for the case where Setup returns before it knows the note's own geometry.
    resize(CPagePreViewListCtl::GeometryFor(false, false, 3).popup);
    // Two filters are needed: key presses go to the list itself, mouse events to its viewport.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    Setup(tileRect);
}

CPagePreview::~CPagePreview() {
    ORVI_LOG(0, kPreviewLog, "~CPagePreview()");
    m_list->StopLoader();
}

// Works in global coordinates. With a list view from 100 to 799, a tile top at 650 and a height of
// 210, the limit is 589, so y becomes 799 - 210 - 10 = 579. A pop-up taller than the view is held
// at its top. The 25 pixels for the search views are added after these limits.
QPoint CPagePreview::Placement(const QRect& listView, const QRect& tile, QSize size, int viewType) {
    const int x = tile.left() + kOffsetX;
    int y = tile.top();
    if (y > listView.bottom() - size.height()) y = listView.bottom() - size.height() - 10;
    y = std::max(y, listView.top());
    if (viewType == kViewSearch || viewType == kViewSearchTags) y += 25;
    return {x, y};
}

void CPagePreview::Setup(const QRect& tileRect) {
    ORVI_LOG(0, kPreviewLog, "OnInitDialog()");
    m_landscape = FileInfo::getTemplateType(m_path) != 0;
    std::vector<QImage> pictures;
    std::vector<int> colours;
    // Without a noteIsOpen handler the note is treated as closed.
    m_open = m_host.noteIsOpen && m_host.noteIsOpen(m_path);
    if (m_open) {
        m_locked = false;
        // Without the open note's document the pop-up stays empty.
        if (!m_host.openNotePages || !m_host.openNotePages(m_path, pictures, colours)) return;
        m_pageCount = static_cast<int>(pictures.size());
        m_itemCount = m_pageCount + 1;
    } else {
        m_locked = FileInfo::isLocked(m_path);
        m_pageCount = FileInfo::getInnerNoteCount(m_path);
        m_itemCount = m_locked ? 0 : m_pageCount + 1;
    }
    m_pageCount = std::clamp(m_pageCount, 0, CPagePreViewListCtl::kPageLimit);
    // Counted again because the clamp may have lowered the page count: 600 pages become 500 and
    // give 501 items. A locked note keeps 0.
    if (!m_locked) m_itemCount = m_pageCount + 1;
    const CPagePreViewListCtl::Geometry g =
        CPagePreViewListCtl::GeometryFor(m_landscape, m_locked, m_itemCount);
    resize(g.popup);
    // Without a note list view the pop-up keeps its default position.
    if (QWidget* view = GetKvxFileListView(kPreviewNoteListView)) {
        const QRect listView(view->mapToGlobal(QPoint(0, 0)), view->size());
        move(Placement(listView, tileRect, g.popup, GetLibraryViewType()));
    }
    m_background = g.face;
    m_face = LoadPngResourceImage(static_cast<unsigned>(g.face));
    m_list->Construct(m_path, m_open, m_landscape, m_pageCount, m_locked, std::move(pictures),
                      std::move(colours));
}

void CPagePreview::Dismiss() {
    // Waits for the loader, so no tile is being made while the window goes away.
    m_list->StopLoader();
    hide();
    close();
    SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0, reinterpret_cast<intptr_t>(&m_path));
}

// For a note of three pages, items 0 to 2 open that page and item 3, the plus tile, passes the
// last page, 2, with the third argument set to 1.
void CPagePreview::ChooseItem(int item) {
    ORVI_LOG(0, kPreviewLog, "OnNMClickPagepreview()");
    // The path outlives the pop-up's closing: the frame may delete it from a message.
    const QString path = m_path;
    // Copied before Dismiss for the same reason as the path; no member is read after it.
    const bool locked = m_locked;
    const int pageCount = m_pageCount;
    Dismiss();
    // Comes before the range check, so a locked note is opened wherever the click fell, even
    // beside the tiles.
    if (locked) {
        RequestOpenNote(path, 0, 0, 0, 0);
        return;
    }
    // A click on empty space arrives as -1 and only closes the pop-up.
    if (item < 0 || item > pageCount) return;
    if (item == pageCount) {
        if (pageCount >= CPagePreViewListCtl::kPageLimit) return;
        RequestOpenNote(path, std::max(0, pageCount - 1), 1, 0, 0);
        return;
    }
    RequestOpenNote(path, item, 0, 0, 0);
}

bool CPagePreview::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        message.result = 0;
        // Only a value other than 1 has an effect, and it does not wait for the loader to end.
        if (message.message == kSetLoaderRunning && message.wParam != 1) m_list->RequestStop();
        if (message.message == kIsLoaderRunning) message.result = m_list->IsLoading() ? 1 : 0;
        return true;
    }
    if (event->type() == QEvent::WindowDeactivate) {
        ORVI_LOG(0, kPreviewLog, "OnActivate()");
        // Asks without waiting, so the activation change is not held up by a page being drawn; the
        // destructor joins the thread.
        m_list->RequestStop();
        close();
    }
    return QDialog::event(event);
}

void CPagePreview::closeEvent(QCloseEvent* event) {
    // Closing can be reached more than once, through Dismiss and through deactivation, but the
    // library is told once.
    if (!m_closed) {
        ORVI_LOG(0, kPreviewLog, "OnClose()");
        m_closed = true;
        // The library selects the note again in its current view.
        SendToLibraryBar(UM_LIBRARY_NOTIFY_ITEM, 0, reinterpret_cast<intptr_t>(&m_path));
    }
    QDialog::closeEvent(event);
}

void CPagePreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shown active, so that a click elsewhere takes the activation away and closes it.
    activateWindow();
    // The list needs the focus for its key filter to work and for the delegate to frame the
    // selected tile.
    m_list->setFocus();
}

void CPagePreview::paintEvent(QPaintEvent*) {
    // The face stays null when Setup returned early; nothing is painted then and the translucent
    // window shows no background.
    if (m_face.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_face);
}

bool CPagePreview::eventFilter(QObject* watched, QEvent* event) {
    // Acts on the release, so the list has already handled the press. Returning true keeps the
    // release from a list whose pop-up is now closing.
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QModelIndex hit = m_list->indexAt(mouse->position().toPoint());
            ChooseItem(hit.isValid() ? hit.row() : -1);
            return true;
        }
    }
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
            // Enter with nothing selected opens the first page.
            ChooseItem(selected.isEmpty() ? 0 : selected.front().row());
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            // Only closes the pop-up: deleting belongs to the library's own commands.
            Dismiss();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
