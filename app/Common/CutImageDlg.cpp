/*
 * Shows a picture under a crop frame, lets the mouse move or resize that frame, and writes the
 * framed pixels to an image file. A press records in m_drag what the pointer grabbed, moves then
 * change m_rcCut through ResizeBy or the move branch, and a release or leaving the window clears
 * the flags. Painting and saving both read m_image and m_rcCut, so the file follows the frame last
 * drawn. Frame edges are window coordinates that saving takes as picture pixels, which matches
 * while the window has the picture's size. The free functions at the end serve the dialog around
 * the window.
 */
#include "Common/CutImageDlg.h"

#include <QColor>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <QRect>
#include <QSaveFile>
#include <algorithm>
#include <cstdlib>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
// The corner pictures of handle style 1, drawn on pure red (their transparent colour).
constexpr unsigned kCornerTopLeft = 1977, kCornerTopRight = 1978, kCornerBottomLeft = 1979,
                   kCornerBottomRight = 1980;
constexpr int kCornerSize = 21;
// The handle bars of style 0.
constexpr int kBarLength = 21, kBarThickness = 7, kEdgeBarLength = 20;
// Out of 255, so the picture outside the frame keeps about half its brightness.
constexpr int kDarkenAlpha = 125;

// ARGB32 makes each pixel one QRgb that can be rewritten in place. A picture that cannot be loaded
// has no rows, so the loops do nothing and a null image comes back, which draws as nothing.
QImage CornerPicture(unsigned id) {
    QImage image = LoadPngResourceImage(id).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The mask leaves out alpha, so only the colour counts. The match is exact: 0xFE0000
            // stays visible.
            if ((line[x] & 0xFFFFFFu) == 0xFF0000u) line[x] = 0;
        }
    }
    return image;
}

}  // namespace

CCutImageDlg::CCutImageDlg(QWidget* parent) : QWidget(parent) {
    ORVI_LOG(2, kLogPrefix, "CCutImageDlg()");
    // Without tracking, moves arrive only while a button is down, and the cursor could not change
    // when the pointer merely hovers over a handle.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CCutImageDlg::~CCutImageDlg() {
    ORVI_LOG(2, kLogPrefix, "~CCutImageDlg()");
}

// With neither flag the window size and the frame stay as they were. With both, setCutRectSize
// runs last and the whole picture is framed.
void CCutImageDlg::setImage(const QImage& picture, bool fit, bool wholeFrame) {
    ORVI_LOG(2, kLogPrefix, "setImage()");
    m_image = picture;
    if (fit) setResizeFullDlg();
    if (wholeFrame) setCutRectSize();
    update();
}

void CCutImageDlg::setResizeFullDlg() {
    ORVI_LOG(2, kLogPrefix, "setResizeFullDlg()");
    const int w = m_image.width();
    const int h = m_image.height();
    setGeometry(0, 0, w, h);
    // The quarter is rounded down before it is tripled, so the margins at left and top are exact
    // quarters: 450 x 800 gives {112, 200, 336, 600}. A side under 4 pixels gives an empty frame,
    // which saveCutImage refuses.
    m_rcCut = {w / 4, h / 4, 3 * (w / 4), 3 * (h / 4)};
}

void CCutImageDlg::setCutRectSize() {
    ORVI_LOG(2, kLogPrefix, "setCutRectSize()");
    setGeometry(0, 0, m_image.width(), m_image.height());
    m_rcCut = {0, 0, m_image.width(), m_image.height()};
}

void CCutImageDlg::getCutRect(CCutRect& rect) const {
    ORVI_LOG(2, kLogPrefix, "getCutRect()");
    rect = m_rcCut;
}

int CCutImageDlg::saveCutImage(const QString& folder, const QString& fileName, int fitToPage) {
    ORVI_LOG(2, kLogPrefix, "saveCutImage()");
    if (m_image.isNull()) {
        ORVI_LOG(0, kLogPrefix, "saveCutImage() : m_pBitmap is NULL!!");
        return 0;
    }
    // QRect built from two points includes both, hence the - 1 on the exclusive edges: 10 to 100
    // becomes 10 to 99, 90 pixels. The intersection matters because QImage::copy fills whatever
    // lies outside the picture with blank pixels instead of failing.
    const QRect frame =
        QRect(QPoint(m_rcCut.left, m_rcCut.top), QPoint(m_rcCut.right - 1, m_rcCut.bottom - 1))
            .intersected(m_image.rect());
    if (frame.isEmpty()) return 0;
    // The result of mkpath is not tested here; if the folder is still missing, the open below
    // fails and 0 is returned.
    if (!QFileInfo(folder).isDir()) QDir().mkpath(folder);
    QImage cut = m_image.copy(frame);
    if (fitToPage == 1) {
        QSize page;
        // Checked before the file is opened, so a missing page size leaves an existing file as it
        // was.
        if (!m_pageSize || !m_pageSize(page) || page.isEmpty()) return 0;
        cut = cut.scaled(page, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so every
    // earlier return keeps the old picture.
    QSaveFile file(folder + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::WriteOnly)) return 0;
    QImageWriter writer(&file, QFileInfo(fileName).suffix().toLatin1());
    // A write that fails after part of the picture (a full disk, a file size limit) leaves the
    // error on the file while the picture stays buffered: commit would put the short file in
    // place of the old one, so the error is checked first.
    if (!writer.write(cut) || !file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return 0;
    }
    return file.commit() ? 1 : 0;
}

// Works from back to front: the whole picture, a dark layer over all of it, then the frame area
// copied again from the undarkened picture. The outline and handles go before or after that copy
// depending on the style.
QImage CCutImageDlg::Render() const {
    QImage back(size(), QImage::Format_ARGB32_Premultiplied);
    back.fill(Qt::black);
    if (m_image.isNull() || back.isNull()) return back;
    const QImage whole =
        m_image.size() == size()
            ? m_image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
            : m_image.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&back);
    p.drawImage(0, 0, whole);
    p.fillRect(back.rect(), QColor(0, 0, 0, kDarkenAlpha));
    const CCutRect& r = m_rcCut;
    // Three pixels in from each side: the frame {10, 10, 100, 100} gives 84 x 84 pixels starting
    // at (13, 13).
    const QRect inner(r.left + 3, r.top + 3, r.right - r.left - 6, r.bottom - r.top - 6);
    QPen pen(QColor::fromRgb(kFrameColor), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    auto outline = [&] {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(QPointF(r.left + 3, r.top + 3), QPointF(r.right - 2, r.bottom - 2)));
        p.setPen(Qt::NoPen);
    };
    auto undarkened = [&] {
        // A frame 6 pixels wide or less leaves nothing inside. The test is needed because Qt reads
        // a zero or negative source size as the rest of the picture.
        if (inner.width() > 0 && inner.height() > 0) p.drawImage(inner.topLeft(), whole, inner);
    };
    if (m_nHandleStyle == 1) {
        // The bright area goes first here, so the outline and the corner pictures lie whole on top
        // of it.
        undarkened();
        outline();
        p.drawImage(r.left + 3, r.top + 3, CornerPicture(kCornerTopLeft));
        p.drawImage(r.left + 3, r.bottom - 23, CornerPicture(kCornerBottomLeft));
        p.drawImage(r.right - 23, r.top + 3, CornerPicture(kCornerTopRight));
        p.drawImage(r.right - 23, r.bottom - 23, CornerPicture(kCornerBottomRight));
    } else {
        outline();
        const QColor bar = QColor::fromRgb(kFrameColor);
        const int mx = (r.left + r.right) / 2;
        const int my = (r.top + r.bottom) / 2;
        // Two bars form an L at each corner and one bar sits at the middle of each edge. Right and
        // bottom are exclusive, so subtracting the bar's size makes it end on the frame's last
        // pixel.
        const QRect bars[] = {
            {r.left, r.top, kBarLength, kBarThickness},
            {r.left, r.top, kBarThickness, kBarLength},
            {r.right - kBarLength, r.top, kBarLength, kBarThickness},
            {r.right - kBarThickness, r.top, kBarThickness, kBarLength},
            {r.left, r.bottom - kBarThickness, kBarLength, kBarThickness},
            {r.left, r.bottom - kBarLength, kBarThickness, kBarLength},
            {r.right - kBarLength, r.bottom - kBarThickness, kBarLength, kBarThickness},
            {r.right - kBarThickness, r.bottom - kBarLength, kBarThickness, kBarLength},
            {mx - 10, r.top, kEdgeBarLength, kBarThickness},
            {mx - 10, r.bottom - kBarThickness, kEdgeBarLength, kBarThickness},
            {r.right - kBarThickness, my - 10, kBarThickness, kEdgeBarLength},
            {r.left, my - 10, kEdgeBarLength, kEdgeBarLength},
        };
        for (const QRect& b : bars) p.fillRect(b, bar);
        // Drawn last in this style, it covers the inner part of the bars, so only their outer 3
        // pixels remain. That also trims the left edge's 20 x 20 block to a strip like the others.
        undarkened();
    }
    return back;
}

void CCutImageDlg::paintEvent(QPaintEvent*) {
    if (m_image.isNull()) return;
    ORVI_LOG(3, kLogPrefix, "OnPaint()");
    QPainter p(this);
    p.drawImage(0, 0, Render());
}

bool CCutImageDlg::Grabs(int handle, QPoint p) const {
    const CCutRect& r = m_rcCut;
    // sx and sy flip the axes so that positive distances point into the frame at every corner.
    // Both axes must agree: with the corner at (10, 10), (20, 18) and (6, 7) grab it, but (20, 8)
    // is inside on one axis and outside on the other and does not.
    auto corner = [&](int cx, int cy, int sx, int sy) {
        const int ix = (p.x() - cx) * sx;
        const int iy = (p.y() - cy) * sy;
        const bool inside = ix >= 0 && ix <= kInsideReach && iy >= 0 && iy <= kInsideReach;
        const bool outside = ix < 0 && ix >= -kOutsideReach && iy < 0 && iy >= -kOutsideReach;
        return inside || outside;
    };
    const int mx = (r.left + r.right) / 2;
    const int my = (r.top + r.bottom) / 2;
    // An edge is grabbed only near its middle: up to 14 pixels along it from the centre and 6
    // across it on either side.
    auto horizontalEdge = [&](int edgeY) {
        return p.x() > r.left && p.x() < r.right && std::abs(p.x() - mx) <= kInsideReach &&
               std::abs(p.y() - edgeY) <= kOutsideReach;
    };
    auto verticalEdge = [&](int edgeX) {
        return p.y() > r.top && p.y() < r.bottom && std::abs(p.y() - my) <= kInsideReach &&
               std::abs(p.x() - edgeX) <= kOutsideReach;
    };
    const bool edges = m_nHandleStyle == 0;
    switch (handle) {
        case kTopLeft:
            return corner(r.left, r.top, 1, 1);
        case kBottomLeft:
            return corner(r.left, r.bottom, 1, -1);
        case kTopRight:
            return corner(r.right, r.top, -1, 1);
        case kBottomRight:
            return corner(r.right, r.bottom, -1, -1);
        case kTopEdge:
            return edges && horizontalEdge(r.top);
        case kLeftEdge:
            return edges && verticalEdge(r.left);
        case kRightEdge:
            return edges && verticalEdge(r.right);
        case kBottomEdge:
            return edges && horizontalEdge(r.bottom);
        default:
            return false;
    }
}

bool CCutImageDlg::IsDragging() const {
    return std::any_of(std::begin(m_drag), std::end(m_drag), [](bool d) { return d; });
}

void CCutImageDlg::ClearDrags() {
    std::fill(std::begin(m_drag), std::end(m_drag), false);
}

void CCutImageDlg::mousePressEvent(QMouseEvent* event) {
    if (m_image.isNull() || event->button() != Qt::LeftButton) return;
    ORVI_LOG(3, kLogPrefix, "OnLButtonDown()");
    const QPoint p = event->position().toPoint();
    m_lastPoint = p;
    if (m_rcCut.Contains(p)) {
        m_drag[kMove] = true;
        // Keeps the pointer's distance from the frame's corner, so the frame does not jump to the
        // pointer on the first move.
        m_grabOffset = p - QPoint(m_rcCut.left, m_rcCut.top);
    }
    // Several flags can be set at once: a press just inside a corner sets both that corner and
    // kMove, and a small frame can have two corners in reach. mouseMoveEvent picks one.
    for (int handle = kTopLeft; handle <= kBottomEdge; ++handle) m_drag[handle] = Grabs(handle, p);
    update();
}

void CCutImageDlg::ResizeBy(int handle, QPoint p) {
    CCutRect& r = m_rcCut;
    const bool movesLeft = handle == kTopLeft || handle == kBottomLeft || handle == kLeftEdge;
    const bool movesRight = handle == kTopRight || handle == kBottomRight || handle == kRightEdge;
    const bool movesTop = handle == kTopLeft || handle == kTopRight || handle == kTopEdge;
    const bool movesBottom =
        handle == kBottomLeft || handle == kBottomRight || handle == kBottomEdge;
    // Not while the pointer is nearer the opposite edge than the minimum span; the next accepted
    // move then applies the whole change.
    if ((movesLeft && p.x() > r.right - kMinimumSpan) ||
        (movesRight && p.x() < r.left + kMinimumSpan) ||
        (movesTop && p.y() > r.bottom - kMinimumSpan) ||
        (movesBottom && p.y() < r.top + kMinimumSpan))
        return;
    // Moving by the difference keeps the gap between pointer and edge from the moment of the grab.
    // The edges are then held within the window.
    const QPoint delta = p - m_lastPoint;
    if (movesLeft) r.left = std::max(r.left + delta.x(), 0);
    if (movesRight) r.right = std::min(r.right + delta.x(), width());
    if (movesTop) r.top = std::max(r.top + delta.y(), 0);
    if (movesBottom) r.bottom = std::min(r.bottom + delta.y(), height());
    m_lastPoint = p;
}

void CCutImageDlg::mouseMoveEvent(QMouseEvent* event) {
    if (m_image.isNull()) return;
    ORVI_LOG(3, kLogPrefix, "OnMouseMove()");
    const QPoint p = event->position().toPoint();
    // Indexed by the Drag values from kTopLeft to kBottomEdge, so the order here must follow that
    // enum.
    static constexpr Qt::CursorShape kCursors[] = {
        Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor,
        Qt::SizeVerCursor,   Qt::SizeHorCursor,   Qt::SizeHorCursor,   Qt::SizeVerCursor};
    if (!m_drag[kMove]) {
        Qt::CursorShape shape = Qt::ArrowCursor;
        for (int handle = kTopLeft; handle <= kBottomEdge; ++handle) {
            if (Grabs(handle, p)) {
                shape = kCursors[handle];
                break;
            }
        }
        setCursor(shape);
    }
    int acting = -1;
    // The lowest flag wins. kMove is the last value, so a press on a handle inside the frame
    // resizes instead of moving.
    for (int handle = kTopLeft; handle < kDragCount; ++handle) {
        if (m_drag[handle]) {
            acting = handle;
            break;
        }
    }
    if (acting >= kTopLeft && acting <= kBottomEdge) {
        setCursor(kCursors[acting]);
        ResizeBy(acting, p);
    } else if (acting == kMove && m_rcCut.Contains(p)) {
        const int w = m_rcCut.right - m_rcCut.left;
        const int h = m_rcCut.bottom - m_rcCut.top;
        int left = p.x() - m_grabOffset.x();
        int top = p.y() - m_grabOffset.y();
        // In a window 450 wide, a frame from 112 to 336 grabbed at 150 and pulled to 300 asks for
        // left 262 and gets 226, so it ends at 450 with its width of 224 kept. The outer max puts
        // a frame larger than the window at 0.
        left = std::max(std::min(left, width() - w), 0);
        top = std::max(std::min(top, height() - h), 0);
        m_rcCut = {left, top, std::min(left + w, width()), std::min(top + h, height())};
    }
    update();
    // Qt keeps sending moves outside the window while the button is held. Leaving it ends the
    // drag, and coming back needs a new press.
    if (!rect().contains(p)) {
        ClearDrags();
        update();
    }
}

void CCutImageDlg::mouseReleaseEvent(QMouseEvent*) {
    ORVI_LOG(3, kLogPrefix, "OnLButtonUp()");
    ClearDrags();
    update();
}

void CCutImageDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    ORVI_LOG(3, kLogPrefix, "OnLButtonDblClk()");
    const QPoint p = event->position().toPoint();
    if (!m_rcCut.Contains(p) || parentWidget() == nullptr) return;
    // Packs x into the low 16 bits and y into the high 16: (300, 200) becomes 200 * 65536 + 300 =
    // 13107500. The window's own address goes along as the last argument.
    const intptr_t point = static_cast<intptr_t>((static_cast<uint32_t>(p.y() & 0xFFFF) << 16) |
                                                 static_cast<uint32_t>(p.x() & 0xFFFF));
    SendKavelMessage(parentWidget(), UM_CUT_IMAGE_DBLCLK, point, reinterpret_cast<intptr_t>(this));
}

// The type is compared before the cast, as only an event of that type may be read as a
// CKavelMessageEvent. save runs only for the double click, and true means the event was answered
// even when save failed.
bool AnswerCutImageDoubleClick(QEvent* event, const std::function<bool()>& save) {
    if (event->type() != CKavelMessageEvent::EventType()) return false;
    auto* message = static_cast<CKavelMessageEvent*>(event);
    if (message->message != UM_CUT_IMAGE_DBLCLK) return false;
    message->result = save() ? 1 : 0;
    return true;
}

// Must run inside the dialog's paint event, where Qt allows a painter on a widget. The line comes
// last because the grey area starts on the same row and would cover it.
void PaintCutImageDialogBackground(QWidget* dialog, int separatorY) {
    QPainter p(dialog);
    const int width = dialog->width();
    p.fillRect(QRect(0, 0, width, separatorY), Qt::white);
    p.fillRect(QRect(0, separatorY, width, dialog->height() - separatorY), QColor(240, 240, 240));
    p.setPen(QColor(194, 194, 194));
    p.drawLine(0, separatorY, width, separatorY);
}
