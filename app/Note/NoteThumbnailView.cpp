// The page thumbnails' view: the list, the strip's height rules and the window's messages.

#include "Note/NoteThumbnailView.h"

#include <QContextMenuEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QStyle>
#include <QWheelEvent>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Note/NoteThumbnailCursor.h"
#include "NoteHelper/NoteHelper.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
// The main frame's relay key of the library bar, and its message.
constexpr int kViewLibraryBarKey = 5;
constexpr int kViewLibraryInput = 1372;

// Numbers of the messages exchanged with the frame. kViewStripResize, kViewRect and kViewTextState
// are only sent from here. kViewModeChange goes both ways: resizeEvent sends it and OnKavelMessage
// also handles it.
enum ThumbViewMessage : int {
    kViewModeChange = 1139,
    kViewStripResize = 1115,
    kViewRect = 1399,
    kViewTextState = 1297,
    kViewRunCommand = 1231,
    kViewEditCommand = 1233,
    kViewCommandState = 1234,
    kViewSearchHits = 1278,
    kViewLoad = 1329,
    kViewRebuild = 1330,
    kViewPageCountChanged = 1331,
    kViewTileChanged = 1332,
    kViewRebuildAgain = 1333,
    kViewStopLoading = 1334,
    kViewSelectPage = 1335,
};

}  // namespace

// The view owns the document and lends the list a raw pointer to it, so the document must outlive
// every use the list or its loader makes of it.
CNoteThumbnailView::CNoteThumbnailView(std::unique_ptr<INoteThumbnailDocument> document,
                                       QObject* frame, QWidget* parent)
    : QWidget(parent), m_document(std::move(document)), m_frame(frame) {
    setObjectName(QStringLiteral("NoteThumbnailView"));
    m_list = new CNoteThumbnailListCtrl(m_document.get(), this);
    m_list->SetFrame(frame);
    m_list->setGeometry(rect());
    QPalette colours = m_list->palette();
    const QImage background(QStringLiteral(":/kavel/PNG/897.png"));
    if (!background.isNull()) colours.setBrush(QPalette::Base, QBrush(background));
    m_list->setPalette(colours);
    // Starting as hidden (0) means the first visible resize to a strip or grid height finds a
    // different mode and reports the change to the frame.
    if (m_document) m_document->SetThumbnailMode(0);
}

// Stops the loader while m_document still exists. The list is a child widget, which QWidget's
// destructor deletes only after this class's own members are gone.
CNoteThumbnailView::~CNoteThumbnailView() {
    m_list->StopLoading();
}

intptr_t CNoteThumbnailView::SendToFrame(int message, intptr_t wParam, intptr_t lParam) {
    return SendKavelMessage(m_frame.data(), message, wParam, lParam, {}, 0);
}

// Several ids lead to the same action. True means only that the id is known, since the list's
// methods report no result.
bool CNoteThumbnailView::RunEditCommand(int id) {
    switch (id) {
        case 32801:
        case 32966:
        case 33006:
            m_list->OnThumbnailDelete();
            return true;
        case 57634:
        case 32963:
        case 33004:
            m_list->OnThumbnailCopy();
            return true;
        case 57635:
        case 32964:
        case 33003:
            m_list->OnThumbnailCut();
            return true;
        case 57637:
        case 32965:
        case 33005:
            m_list->OnThumbnailPaste();
            return true;
        case 57642:
            m_list->OnThumbnailSelectAll();
            return true;
        default:
            return false;
    }
}

intptr_t CNoteThumbnailView::OnCommandState(intptr_t, int id) {
    return GetCommandState(id);
}

// The answer is written into the event itself, where the sender can read it; returning true keeps
// the event from QWidget.
bool CNoteThumbnailView::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        message.result = OnKavelMessage(message);
        return true;
    }
    return QWidget::event(event);
}

intptr_t CNoteThumbnailView::OnKavelMessage(CKavelMessageEvent& m) {
    const int id = m.message;
    // A value that does not fit 32 bits becomes -1 instead of being cut down to a plausible page:
    // 4294967299 would otherwise turn into 3.
    const auto asInt = [](intptr_t v) {
        return v < INT32_MIN || v > INT32_MAX ? -1 : static_cast<int>(v);
    };
    switch (id) {
        case kViewLoad:
            return m_list->StartLoading(m.wParam == 1);
        case kViewRebuild:
        case kViewPageCountChanged:
        case kViewRebuildAgain:
            m_list->RebuildThumbnailList();
            return 1;
        case kViewTileChanged:
            m_list->ReplaceThumbnailList(asInt(m.wParam));
            return 1;
        // Apart from 2, the value of wParam decides only whether the other selected pages are
        // dropped: 1 drops them.
        case kViewSelectPage:
            // 2: a page change made elsewhere, followed without taking the focus.
            if (m.wParam == 2)
                m_list->ShowPage(asInt(m.lParam));
            else
                m_list->SelectPage(m.wParam == 1, asInt(m.lParam));
            return 1;
        case kViewStopLoading:
            m_list->StopLoading();
            return 1;
        case kViewModeChange:
            // resizeEvent does not rebuild when it asks for a switch to the grid; the tiles are
            // rebuilt here when the change arrives with 2.
            if (m.wParam == 2) m_list->RebuildThumbnailList();
            return 1;
        case kViewRunCommand:
        case kViewEditCommand:
            return RunEditCommand(asInt(m.lParam)) ? 1 : 0;
        case kViewCommandState:
            return OnCommandState(m.wParam, asInt(m.lParam));
        case kViewSearchHits: {
            // wParam carries the address of the sender's vector, which must stay alive until this
            // call returns. Null gives 0, the same answer as when no page was listed.
            const auto* pages = reinterpret_cast<const std::vector<int>*>(m.wParam);
            return pages != nullptr ? m_list->SelectPages(*pages) : 0;
        }
        default:
            return 0;
    }
}

// The height alone picks the mode: low hides the thumbnails, the middle range is the strip, and
// anything taller is the grid. The frame is told only when the mode differs from the document's,
// not at every step of a drag.
void CNoteThumbnailView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int h = event->size().height();
    // A view that is not visible just keeps the list filling it, so layout before it is shown
    // switches no mode.
    if (!isVisible() || m_document == nullptr) {
        m_list->setGeometry(rect());
        return;
    }
    const int mode = m_document->GetThumbnailMode();
    if (h > kMinStripHeight && h < kMaxStripHeight) {
        if (mode != 1) SendToFrame(kViewModeChange, 1, 0);
        // The geometry must be set before the rebuild, because the strip's tile sizes follow the
        // list's client height.
        m_list->setGeometry(rect());
        m_list->RebuildThumbnailList();
        // The rectangle is in screen coordinates and lives on this stack frame, so the receiver
        // must copy it and not keep the pointer.
        QRect window(mapToGlobal(QPoint(0, 0)), size());
        SendToFrame(kViewRect, reinterpret_cast<intptr_t>(&window), 0);
    } else if (h < kMinStripHeight) {
        m_list->setGeometry(rect());
        if (mode != 0) SendToFrame(kViewModeChange, 0, 0);
    } else if (h > kMaxStripHeight) {
        m_list->setGeometry(rect());
        if (mode != 2) {
            SendToFrame(kViewModeChange, 2, 1);
        } else {
            // Already in the grid, so no mode message is due, but the new size can change how the
            // tiles wrap.
            m_list->RebuildThumbnailList();
        }
    }
}

void CNoteThumbnailView::wheelEvent(QWheelEvent* event) {
    // Ctrl with the wheel resizes the strip by one scroll bar extent a step: with a 17 pixel bar,
    // turning up sends 17 and turning down -17. In other modes the event takes QWidget's normal
    // path.
    if (event->modifiers().testFlag(Qt::ControlModifier) && m_document != nullptr &&
        m_document->GetThumbnailMode() == 1) {
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        SendToFrame(kViewStripResize, event->angleDelta().y() > 0 ? bar : -bar, 0);
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

void CNoteThumbnailView::contextMenuEvent(QContextMenuEvent* event) {
    SendToFrame(kViewTextState, 0, 0);
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    // The event's position is relative to this view, while the list expects its viewport's
    // coordinates.
    m_list->ShowContextMenu(m_list->viewport()->mapFrom(this, event->pos()), keyboard);
    event->accept();
}

// The view does not keep the focus: it passes it to the list, whose key handler serves the
// thumbnails.
void CNoteThumbnailView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    ORVI_LOG(1, kLogPrefix, "CNoteThumbnailView::OnSetFocus()");
    // The library bar hears that the note took the input.
    SendMessageToFrameWindow(kViewLibraryBarKey, kViewLibraryInput, 0, 0);
    m_list->setFocus();
}
