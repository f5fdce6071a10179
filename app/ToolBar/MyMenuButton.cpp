/*
 * Implements a toolbar button drawn from up to four pictures that others own. SetImages stores
 * their addresses, and Compose picks one for the state asked for and fits it to the button. Create
 * passes on the command id that a left click or the Enter key later sends out through
 * commandIssued.
 */
#include "ToolBar/MyMenuButton.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

bool IsOpaquePicture(const QImage& image) {
    if (!image.hasAlphaChannel()) return true;
    // Converting first lets each row be read as QRgb values, whatever format the picture came in.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(row[x]) != 255) return false;
    }
    return true;
}

}  // namespace

CMyMenuButton::CMyMenuButton(QWidget* parent) : CPictureButton(parent) {
    // A press takes no focus; the keyboard still reaches the button.
    setFocusPolicy(Qt::TabFocus);
}

CMyMenuButton::~CMyMenuButton() = default;

bool CMyMenuButton::Create(const QString& caption, unsigned, const QRect& rect, QWidget* parent,
                           int id, int data) {
    if (parent == nullptr) return false;
    SetIds(id, data);
    m_nWidth = rect.width();
    m_nHeight = rect.height();
    setParent(parent);
    setText(caption);
    setGeometry(rect);
    show();
    return true;
}

// A null argument keeps the picture set before. Only the pointers are stored, so the images must
// outlive their use by the button.
void CMyMenuButton::SetImages(const QImage* normal, const QImage* pressed, const QImage* hover,
                              const QImage* disabled) {
    if (normal) m_normal = normal;
    if (pressed) m_pressedPicture = pressed;
    if (hover) m_hoverPicture = hover;
    if (disabled) m_disabled = disabled;
    InvalidatePrepared();
}

QImage CMyMenuButton::Compose(int state) {
    const QImage* picture = m_normal;
    // Pressed or checked wins over hover and disabled and has no fallback: without a pressed
    // picture the result is empty. Hover and disabled fall back to the normal picture.
    if (state == kPressed || m_bChecked == 1)
        picture = m_pressedPicture;
    else if (state == kHover)
        picture = m_hoverPicture ? m_hoverPicture : m_normal;
    else if (state == kDisabled)
        picture = m_disabled ? m_disabled : m_normal;
    if (picture == nullptr) return {};
    const QSize size = this->size();
    if (size.isEmpty()) return {};
    // A finished picture of the button's size that needs no background is drawn as it is.
    const bool filled = state == kNormal && m_bChecked != 1;
    if (picture->size() == size && (!filled || IsOpaquePicture(*picture))) return *picture;
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(filled ? QColor::fromRgba(m_clrBack) : QColor(Qt::transparent));
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), *picture);
    return out;
}

void CMyMenuButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_nPressed = 2;
    update();
}

void CMyMenuButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_nPressed = 0;
    update();
    // Releasing outside the button sends no command. The pressed state is cleared before the
    // signal, so a handler finds the button already released.
    if (rect().contains(event->position().toPoint())) emit commandIssued(m_nCtrlId);
}

void CMyMenuButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit commandIssued(m_nCtrlId);
    CPictureButton::keyPressEvent(event);
}
