/*
 * Draws the capture rectangle over the map and sorts the input between the rectangle, the controls
 * and the map view. A left press is first offered to m_frame; if it hits no handle, m_passing
 * sends the following moves to the view until the left button is released. Keys pressed in the
 * controls go through eventFilter before the controls see them. Search, capture and cancel leave
 * as signals, and the overlay itself acts on none of them.
 */
#include "Object/ObjectGoogleCaptureDlg.h"

#include <QColor>
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QResizeEvent>
#include <QString>
#include <QWheelEvent>

#include "Common/KavelDialog.h"
#include "Object/MapPage/MapCaptureFrame.h"
#include "Object/ObjectGoogleMapsView.h"
#include "ToolBar/MyMenuButton.h"

namespace {

const QColor kFrameColour(0, 153, 255);

// A 74 × 27 button face: a light rounded body, a white inner rectangle when focused or pressed,
// and the caption.
QImage Face(const QString& text, int state, QSize size) {
    // State 0 is normal, 1 pressed and 2 focused. Only 1 darkens the body; both 1 and 2 get the
    // inner rectangle.
    QImage face(size, QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setBrush(state == 1 ? QColor(0xC8, 0xC8, 0xC8) : QColor(0xE8, 0xE8, 0xE8));
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 3, 3);
    if (state != 0) {
        p.setPen(Qt::white);
        p.setBrush(Qt::NoBrush);
        p.drawRect(2, 1, size.width() - 5, size.height() - 4);
    }
    QFont font;
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(4, 4, size.width() - 8, size.height() - 9), Qt::AlignCenter, text);
    return face;
}

}  // namespace

// The view is kept as a plain pointer and is used without a null check by the mouse and wheel
// handlers, so it has to outlive the overlay's input.
CObjectGoogleCaptureDlg::CObjectGoogleCaptureDlg(CObjectGoogleMapsView* view, QWidget* parent)
    : QWidget(parent), m_view(view) {
    setObjectName(QStringLiteral("ObjectGoogleCaptureDlg"));
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // over the handles.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);

    const QSize buttonSize(74, 27);
    const QString captions[2] = {KavelString(59600), KavelString(59442)};
    // Three faces per button: capture takes 0 to 2, cancel 3 to 5 and search 6 to 8. For example,
    // the focused cancel face is 1 * 3 + 2 = 5.
    for (int b = 0; b < 2; ++b)
        for (int s = 0; s < 3; ++s) m_faces[b * 3 + s] = Face(captions[b], s, buttonSize);
    for (int s = 0; s < 3; ++s) m_faces[6 + s] = Face(QStringLiteral("\u2315"), s, QSize(33, 33));

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("MapSearchEdit"));
    QFont font;
    font.setPixelSize(16);
    font.setWeight(QFont::Medium);
    m_search->setFont(font);
    m_search->setFrame(false);
    m_search->setStyleSheet(QStringLiteral("background: rgb(245,245,245);"));
    m_search->installEventFilter(this);

    const auto make = [this](int id, int face, QSize size) {
        auto* button = new CMyMenuButton(this);
        button->Create(QString(), 0, QRect(QPoint(0, 0), size), this, id);
        // The pointers lead into the member array, which lives as long as the overlay. The faces
        // have to be filled before this.
        button->SetImages(&m_faces[face], &m_faces[face + 1], &m_faces[face + 2], &m_faces[face]);
        button->setFocusPolicy(Qt::StrongFocus);
        button->installEventFilter(this);
        return button;
    };
    m_capture = make(IDC_MAP_CAPTURE, 0, buttonSize);
    m_capture->setObjectName(QStringLiteral("MapCaptureButton"));
    m_cancel = make(IDC_MAP_CANCEL, 3, buttonSize);
    m_cancel->setObjectName(QStringLiteral("MapCancelButton"));
    m_searchButton = make(IDC_MAP_SEARCH_BUTTON, 6, QSize(33, 33));
    m_searchButton->setObjectName(QStringLiteral("MapSearchButton"));
    connect(m_searchButton, &CMyMenuButton::commandIssued, this,
            [this] { emit searchRequested(m_search->text()); });
    connect(m_capture, &CMyMenuButton::commandIssued, this, [this] { emit captureRequested(); });
    connect(m_cancel, &CMyMenuButton::commandIssued, this, [this] { emit cancelRequested(); });
    // The same order as the Tab case in eventFilter; change both together.
    setTabOrder(m_search, m_searchButton);
    setTabOrder(m_searchButton, m_capture);
    setTabOrder(m_capture, m_cancel);
}

CObjectGoogleCaptureDlg::~CObjectGoogleCaptureDlg() = default;

void CObjectGoogleCaptureDlg::SetCaptureRect(const MapRect& rect) {
    m_frame.SetRect(rect);
    update();
}

// At a width of 800, Capture covers x 323 to 396 and Cancel starts at 404. The search box lies
// inside the frame that paintEvent draws from width() - 140, and the 33-pixel search button starts
// where that frame ends, so these offsets belong together.
void CObjectGoogleCaptureDlg::PlaceControls() {
    const int m = width() / 2, b = height(), r = width();
    m_capture->setGeometry(m - 77, b - 45, 74, 27);
    m_cancel->setGeometry(m + 4, b - 45, 74, 27);
    m_search->setGeometry(r - 137, 22, 86, 22);
    m_searchButton->setGeometry(r - 48, 14, 33, 33);
}

void CObjectGoogleCaptureDlg::resizeEvent(QResizeEvent* event) {
    // The frame needs the real size before it can be used, so the first resize initialises it and
    // later ones only pass on the new size.
    if (!m_initialised) {
        m_frame.Init(event->size().width(), event->size().height());
        m_initialised = true;
    } else {
        m_frame.Resize(event->size().width(), event->size().height());
    }
    PlaceControls();
    update();
}

void CObjectGoogleCaptureDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const MapRect& r = m_frame.Rect();
    p.setPen(QPen(kFrameColour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(r.left + 3, r.top + 3), QPoint(r.right - 3, r.bottom - 3)));
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // Takes edges, not a size; the right and bottom edges are exclusive.
    const auto fill = [&](int l, int t, int rr, int bb) {
        p.fillRect(QRect(l, t, rr - l, bb - t), kFrameColour);
    };
    // Each corner is an L of two bars 21 long and 7 thick. With left at 100 the bars cover x 100
    // to 120 and x 100 to 106.
    fill(r.left, r.top, r.left + 21, r.top + 7);
    fill(r.left, r.top, r.left + 7, r.top + 21);
    fill(r.right - 21, r.top, r.right, r.top + 7);
    fill(r.right - 7, r.top, r.right, r.top + 21);
    fill(r.left, r.bottom - 21, r.left + 7, r.bottom);
    fill(r.left, r.bottom - 7, r.left + 21, r.bottom);
    fill(r.right - 7, r.bottom - 21, r.right, r.bottom);
    fill(r.right - 21, r.bottom - 7, r.right, r.bottom);
    // The handles in the middle of the sides are 20 long, centred on cx or cy.
    fill(r.left, cy - 10, r.left + 7, cy + 10);
    fill(r.right - 7, cy - 10, r.right, cy + 10);
    fill(cx - 10, r.top, cx + 10, r.top + 7);
    fill(cx - 10, r.bottom - 7, cx + 10, r.bottom);
    // The search box's frame, 92 × 33.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1));
    p.setBrush(QColor(245, 245, 245));
    p.drawRoundedRect(QRectF(width() - 140 + 0.5, 14 + 0.5, 91, 32), 4, 4);
}

void CObjectGoogleCaptureDlg::SetCursorFor(QPoint at) {
    switch (m_frame.CursorAt(at.x(), at.y())) {
        case MapCaptureFrame::Cursor::kSizeNWSE:
            setCursor(Qt::SizeFDiagCursor);
            break;
        case MapCaptureFrame::Cursor::kSizeNESW:
            setCursor(Qt::SizeBDiagCursor);
            break;
        case MapCaptureFrame::Cursor::kSizeNS:
            setCursor(Qt::SizeVerCursor);
            break;
        case MapCaptureFrame::Cursor::kSizeWE:
            setCursor(Qt::SizeHorCursor);
            break;
        case MapCaptureFrame::Cursor::kArrow:
            // Dropping the overlay's own cursor lets the parent's show again.
            unsetCursor();
            break;
    }
}

void CObjectGoogleCaptureDlg::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        m_view->RightClickAt(at);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // Press has to come first, as DragHandles tells what it has hit.
    m_frame.Press(at.x(), at.y());
    if (m_frame.DragHandles() == 0) {
        // Nothing of the overlay's is under the pointer: the map takes the press.
        m_frame.Release();
        m_passing = true;
        m_view->PressAt(at);
        return;
    }
    update();
}

void CObjectGoogleCaptureDlg::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Tested before the frame, so a map drag that crosses a handle stays with the map.
    if (m_passing) {
        m_view->MoveTo(at);
        return;
    }
    if (!m_frame.Dragging()) {
        SetCursorFor(at);
        return;
    }
    if (m_frame.Move(at.x(), at.y())) update();
}

void CObjectGoogleCaptureDlg::mouseReleaseEvent(QMouseEvent* event) {
    // A right press is complete once the view has been told of it, so its release is ignored and
    // cannot end a left drag.
    if (event->button() != Qt::LeftButton) return;
    if (m_passing) {
        m_passing = false;
        m_view->Release();
        return;
    }
    m_frame.Release();
    update();
}

void CObjectGoogleCaptureDlg::wheelEvent(QWheelEvent* event) {
    // The wheel goes to the map even over the rectangle. Positions are passed unconverted, which
    // holds only while overlay and view share the same origin and size.
    m_view->WheelAt(event->position().toPoint(), event->angleDelta().y());
}

void CObjectGoogleCaptureDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit cancelRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CObjectGoogleCaptureDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are handled here. Returning true keeps a key from the control, and
    // returning the base result lets it through.
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool inSearch = watched == m_search;
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (inSearch || watched == m_searchButton)
                emit searchRequested(m_search->text());
            else if (watched == m_capture)
                emit captureRequested();
            else if (watched == m_cancel)
                emit cancelRequested();
            // Enter is consumed on every watched control, so it does not also reach the dialog.
            return true;
        case Qt::Key_Escape:
            // Escape in the search box is swallowed without cancelling; on the buttons it cancels.
            if (!inSearch) emit cancelRequested();
            return true;
        case Qt::Key_Tab: {
            // Tab runs in a ring: search box, search button, Capture, Cancel and back to the
            // search box. Shift+Tab arrives as another key and follows the tab order set in the
            // constructor.
            QWidget* next = watched == m_search         ? static_cast<QWidget*>(m_searchButton)
                            : watched == m_searchButton ? static_cast<QWidget*>(m_capture)
                            : watched == m_capture      ? static_cast<QWidget*>(m_cancel)
                                                        : static_cast<QWidget*>(m_search);
            next->setFocus(Qt::TabFocusReason);
            return true;
        }
        case Qt::Key_H:
            // Ctrl+H is swallowed, while a plain h goes on so that it can be typed.
            if (key->modifiers() & Qt::ControlModifier) return true;
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}
