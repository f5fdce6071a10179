/*
 * Mouse events update m_tracking and m_pressed, and Draw turns them into a picture index, fits the
 * widget to that picture and asks for a repaint. Clicks and drags go to the parent through Post.
 * SetImages belongs before Create, which takes the size from the normal picture.
 */
#include "Common/SemiTRBtn.h"

#include <QEnterEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QString>

#include "Common/KavelMessage.h"

namespace {

QImage SemiButtonPicture(int id, bool* loaded) {
    if (id == 0) {
        *loaded = false;
        return QImage();
    }
    QImage image(QStringLiteral(":/kavel/PNG/%1.png").arg(id));
    *loaded = !image.isNull();
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

CSemiTRBtn::CSemiTRBtn(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

CSemiTRBtn::~CSemiTRBtn() = default;

bool CSemiTRBtn::SetImages(int normal, int hover, int pressed) {
    bool loaded = false;
    const int ids[3] = {normal, hover, pressed};
    for (int i = 0; i < 3; ++i) m_images[i] = SemiButtonPicture(ids[i], &loaded);
    return loaded;
}

bool CSemiTRBtn::Create(const QRect& rect) {
    const QSize size = m_images[0].isNull() ? rect.size() : m_images[0].size();
    // A size with an empty side becomes 1 by 1, so the widget always has an area.
    setGeometry(QRect(rect.topLeft(), size.isEmpty() ? QSize(1, 1) : size));
    hide();
    return true;
}

void CSemiTRBtn::Draw(int state) {
    m_state = state;
    // The pictures may differ in size, so the widget follows the one shown; a state without a
    // picture leaves the size as it is.
    if (!m_images[state].isNull() && m_images[state].size() != size())
        resize(m_images[state].size());
    update();
}

void CSemiTRBtn::paintEvent(QPaintEvent*) {
    // A state without a picture keeps the last one drawn.
    const QImage& image = m_images[m_state].isNull() ? m_images[0] : m_images[m_state];
    if (image.isNull()) return;
    QPainter painter(this);
    // A window of its own shows the picture's alpha as it is; a child lays it over its parent.
    if (isWindow()) painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), image);
}

void CSemiTRBtn::Post(int message) {
    if (parentWidget() == nullptr) return;
    PostKavelMessage(parentWidget(), message, reinterpret_cast<intptr_t>(this), 0);
}

void CSemiTRBtn::enterEvent(QEnterEvent*) {
    m_tracking = true;
    Draw(m_pressed ? 2 : 1);
}

void CSemiTRBtn::leaveEvent(QEvent*) {
    m_tracking = false;
    // While the button is held down, leaving keeps the pressed picture.
    Draw(m_pressed ? 2 : 0);
}

void CSemiTRBtn::mouseMoveEvent(QMouseEvent* event) {
    if (!m_tracking) m_tracking = true;
    Draw(1);
    if (!m_pressed) return;
    const QPoint point = event->position().toPoint();
    // A drag counts only while x stays strictly between the left edge and the width. For a button
    // 20 high, y = 21 posts the message for below, but above the top the pointer must pass a full
    // height: y = -10 posts nothing, y = -21 does. Each further move out there posts again.
    if (rect().contains(point) || point.x() <= 0 || point.x() >= width()) return;
    if (point.y() > height())
        Post(UM_SEMI_DRAG_BELOW);
    else if (point.y() < -height())
        Post(UM_SEMI_DRAG_ABOVE);
}

void CSemiTRBtn::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_pressed = true;
    Draw(2);
}

void CSemiTRBtn::mouseReleaseEvent(QMouseEvent* event) {
    // A release without a left press seen by this button is ignored.
    if (event->button() != Qt::LeftButton || !m_pressed) return;
    m_pressed = false;
    Draw(m_tracking ? 1 : 0);
    // A button hidden while it was held down reports no click.
    if (rect().contains(event->position().toPoint()) && isVisible()) Post(UM_SEMI_CLICK);
}
