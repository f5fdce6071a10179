/*
 * Paints a narrow button from a picture built out of three loaded pieces, and passes left-button
 * presses, drags and releases on as signals with the pointer's y. The handle does not move itself
 * in answer to the mouse; that is left to whoever hears the signals. LoadPieces drops the built
 * picture, so the next paint composes it again.
 */
#include "Note/PresetScrollHandle.h"

#include <QMouseEvent>
#include <QPainter>

#include "Common/CommonUtil.h"
#include "orvi/CGdiPlusBitmapResource.h"

namespace {

// One top piece, 17 middle pieces and one bottom piece of 2 pixels each fill 2 + 34 + 2 = 38
// pixels of height.
constexpr int kHandlePieceHeight = 2;
constexpr int kHandleMiddlePieces = 17;

// Null for a piece that did not load or is empty; Picture then skips it and the grey fill shows
// there.
const QImage* HandlePieceImage(const std::unique_ptr<Orvi::CGdiPlusBitmapResource>& piece) {
    const QImage* image = piece != nullptr ? piece->GetGdiplusBitmap() : nullptr;
    return image != nullptr && !image->isNull() ? image : nullptr;
}

}  // namespace

CPresetScrollHandle::CPresetScrollHandle(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
}

CPresetScrollHandle::~CPresetScrollHandle() = default;

bool CPresetScrollHandle::CreateButton(const QString& caption, unsigned, const QRect& rect,
                                       QWidget* parent, int id, int) {
    if (parent == nullptr) return false;
    m_nCtrlId = id;
    setParent(parent);
    setText(caption);
    setGeometry(rect);
    show();
    return true;
}

void CPresetScrollHandle::LoadPieces(unsigned top, unsigned middle, unsigned bottom) {
    m_pieces[0] = KavelPicture(top);
    m_pieces[1] = KavelPicture(middle);
    m_pieces[2] = KavelPicture(bottom);
    m_cachedPicture = QImage();
    update();
}

QImage CPresetScrollHandle::Picture() {
    // The kept picture is not compared with the current size, so the handle's size should be
    // settled before the first paint. An empty size returns a null image and caches nothing.
    if (!m_cachedPicture.isNull() || size().isEmpty()) return m_cachedPicture;
    m_cachedPicture = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    m_cachedPicture.fill(QColor::fromRgba(kFill));
    QPainter painter(&m_cachedPicture);
    const int width = this->width();
    if (const QImage* top = HandlePieceImage(m_pieces[0]))
        painter.drawImage(QRect(0, 0, width, kHandlePieceHeight), *top);
    if (const QImage* middle = HandlePieceImage(m_pieces[1])) {
        // The middle pieces start at y 2 and the last one, i = 16, at y 34, which leaves y 36 for
        // the bottom piece.
        for (int i = 0; i < kHandleMiddlePieces; ++i)
            painter.drawImage(QRect(0, kHandlePieceHeight * (i + 1), width, kHandlePieceHeight),
                              *middle);
    }
    if (const QImage* bottom = HandlePieceImage(m_pieces[2]))
        painter.drawImage(
            QRect(0, kHandlePieceHeight * (kHandleMiddlePieces + 1), width, kHandlePieceHeight),
            *bottom);
    return m_cachedPicture;
}

void CPresetScrollHandle::paintEvent(QPaintEvent*) {
    const QImage picture = Picture();
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture);
}

void CPresetScrollHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit pressedAt(event->position().toPoint().y());
    QAbstractButton::mousePressEvent(event);
    // The bar below hears the handle's pointer only through the signals.
    event->accept();
}

void CPresetScrollHandle::mouseMoveEvent(QMouseEvent* event) {
    // A move event names no single button, so the held ones are read from buttons().
    if (event->buttons() & Qt::LeftButton) emit draggedTo(event->position().toPoint().y());
    QAbstractButton::mouseMoveEvent(event);
    event->accept();
}

void CPresetScrollHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit releasedAt(event->position().toPoint().y());
    QAbstractButton::mouseReleaseEvent(event);
    // The base class ignores a release outside the button, so accepting comes after it; otherwise
    // the event would go on to the parent.
    event->accept();
}
