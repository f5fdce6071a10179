#include "Common/PictureButton.h"

#include <QMouseEvent>
#include <QPainter>

CPictureButton::CPictureButton(QWidget* parent) : QAbstractButton(parent) {
    setMouseTracking(true);
    InitHoverTimer(m_hoverTimer, this, [this] {
        if (m_inside && isEnabled()) OnMouseHover(m_hoverX);
    });
}

CPictureButton::~CPictureButton() = default;

bool CPictureButton::CreateAt(const QString& caption, const QRect& rect, QWidget* parent,
                              int ctrlId, int data) {
    if (parent == nullptr) return false;
    SetIds(ctrlId, data);
    setParent(parent);
    setText(caption);
    setGeometry(rect);
    show();
    return true;
}

int CPictureButton::DrawState() const {
    if (!isEnabled()) return kDisabled;
    if (m_nPressed != 0) return kPressed;
    if (m_bHover == 1) return kHover;
    return kNormal;
}

QImage CPictureButton::PreparedPicture() {
    const int state = DrawState();
    const uint64_t key = ComposeKey();
    if (m_preparedFor.generation != m_generation || m_preparedFor.key != key ||
        m_preparedFor.state != state || m_preparedFor.checked != m_bChecked) {
        m_prepared = Compose(state);
        m_preparedFor = {m_generation, key, state, m_bChecked};
    }
    return m_prepared;
}

void CPictureButton::Paint(QPainter& painter) {
    const QImage picture = PreparedPicture();
    if (!picture.isNull()) painter.drawImage(QPoint(0, 0), picture);
}

void CPictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter);
}

void CPictureButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    InvalidatePrepared();
}

void CPictureButton::RequestHover(int x) {
    m_inside = true;
    m_hoverX = x;
    if (isEnabled()) m_hoverTimer.start();
}

void CPictureButton::OnMouseHover(int) {
    m_bHover = 1;
    update();
}

void CPictureButton::OnMouseLeave() {
    m_hoverTimer.stop();
    m_inside = false;
    m_bHover = 0;
    m_nPressed = 0;
    update();
}

void CPictureButton::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // A held button keeps the pointer's events; leaving the button still ends hover and press.
    if (!rect().contains(at)) {
        if (m_inside || m_nPressed != 0 || m_bHover != 0) OnMouseLeave();
    } else {
        RequestHover(at.x());
    }
    QAbstractButton::mouseMoveEvent(event);
}

void CPictureButton::leaveEvent(QEvent* event) {
    OnMouseLeave();
    QAbstractButton::leaveEvent(event);
}

void CPictureButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    m_bHover = 1;
    update();
}

void CPictureButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    m_bHover = 0;
    update();
}

void CPictureButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) m_hoverTimer.stop();
        update();
    }
}

void InitHoverTimer(QTimer& timer, QObject* owner, std::function<void()> onRest) {
    timer.setSingleShot(true);
    timer.setInterval(CPictureButton::kHoverDelayMs);
    QObject::connect(&timer, &QTimer::timeout, owner, std::move(onRest));
}

int MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    int flags = 0;
    if (buttons & Qt::LeftButton) flags |= 0x1;
    if (buttons & Qt::RightButton) flags |= 0x2;
    if (modifiers & Qt::ShiftModifier) flags |= 0x4;
    if (modifiers & Qt::ControlModifier) flags |= 0x8;
    if (buttons & Qt::MiddleButton) flags |= 0x10;
    return flags;
}
