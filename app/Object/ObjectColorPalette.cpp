/*
 * Shows a colour spectrum and turns mouse presses and drags into picked colours. The loaded
 * picture is stretched into a cached image at each resize, and both painting and picking read that
 * cache, so the colour returned is the one on show. A press arms the drag state, moves pick while
 * it is armed, and a left release disarms it and reports the result to the listener and the
 * parent.
 */
#include "Object/ObjectColorPalette.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Object/ObjectColorPaletteButton.h"

CObjectColorPalette::CObjectColorPalette(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

bool CObjectColorPalette::Create(const QRect& rect, QWidget* parent, int id) {
    m_nId = id;
    m_spectrum = LoadPngResourceImage(kSpectrumPicture);
    m_markerPicture = LoadPngResourceImage(kMarkerPicture);
    setParent(parent);
    setGeometry(rect);
    rescale();
    show();
    return true;
}

void CObjectColorPalette::rescale() {
    // The cache is dropped first, so a missing picture or an empty control leaves it null, which
    // painting and picking test for.
    m_scaled = QImage();
    if (m_spectrum.isNull() || width() <= 0 || height() <= 0) return;
    m_scaled = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    m_scaled.fill(Qt::white);
    QPainter painter(&m_scaled);
    painter.drawImage(QRect(QPoint(0, 0), size()), m_spectrum);
}

void CObjectColorPalette::resizeEvent(QResizeEvent*) {
    rescale();
}

QImage CObjectColorPalette::Render() const {
    QImage canvas(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    if (m_scaled.isNull()) return canvas;
    QPainter painter(&canvas);
    painter.drawImage(0, 0, m_scaled);
    // The offset of 7 puts the marker's middle, not its corner, on the picked point.
    if (!m_markerPicture.isNull()) painter.drawImage(m_marker - QPoint(7, 7), m_markerPicture);
    return canvas;
}

void CObjectColorPalette::paintEvent(QPaintEvent*) {
    if (m_scaled.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

void CObjectColorPalette::pickAt(const QPoint& point) {
    // At 222 x 54 the allowed points run from (1, 1) to (220, 52), so a drag to (300, -5) picks at
    // (220, 1). A control under three pixels wide or high has no inside, and std::clamp must not
    // be given a low bound above the high one.
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    if (inside.isEmpty()) return;
    m_marker = QPoint(std::clamp(point.x(), inside.left(), inside.right()),
                      std::clamp(point.y(), inside.top(), inside.bottom()));
    if (!m_scaled.isNull() && m_scaled.rect().contains(m_marker))
        m_colour = ArgbToColorRef(m_scaled.pixel(m_marker));
    if (m_onPick) m_onPick(m_colour);
    update();
}

void CObjectColorPalette::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton &&
        event->modifiers() == Qt::NoModifier) {
        setCursor(Qt::BlankCursor);
        pickAt(event->position().toPoint());
    }
    m_mouseState = 2;
}

void CObjectColorPalette::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::LeftButton && event->modifiers() == Qt::NoModifier &&
        m_mouseState == 2)
        pickAt(event->position().toPoint());
}

void CObjectColorPalette::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The state is read before it is cleared, so a release without an earlier press here reports
    // nothing.
    const bool wasDown = m_mouseState == 2;
    m_mouseState = 0;
    unsetCursor();
    if (!wasDown) return;
    if (m_onPick) m_onPick(m_colour);
    SendKavelMessage(parentWidget(), kReleaseMessage, static_cast<intptr_t>(m_colour), 0);
}

void CObjectColorPalette::enterEvent(QEnterEvent*) {
    m_hover = true;
    update();
}

void CObjectColorPalette::leaveEvent(QEvent*) {
    m_hover = false;
    update();
}
