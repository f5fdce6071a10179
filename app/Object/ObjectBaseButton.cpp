// The object dialogs' picture button.

#include "Object/ObjectBaseButton.h"

#include <QColor>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <Qt>

#include "Common/CommonUtil.h"

CObjectBaseButton::CObjectBaseButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover, true);
    setFocusPolicy(Qt::StrongFocus);
}

bool CObjectBaseButton::Create(const QString& caption, const QRect& rect, QWidget* parent, int id) {
    m_nId = id;
    // setParent hides a widget, so show() has to come after it.
    setParent(parent);
    setText(caption);
    setGeometry(rect);
    show();
    return true;
}

bool CObjectBaseButton::SetImages(unsigned normal, unsigned pressed, unsigned hover,
                                  unsigned disabled) {
    // The order must match the Slot values, since the index is cast to a Slot.
    const unsigned ids[4] = {normal, pressed, hover, disabled};
    for (int slot = 0; slot < 4; ++slot)
        if (ids[slot] != 0)
            SetStatePicture(static_cast<Slot>(slot), LoadPngResourceImage(ids[slot]));
    update();
    return true;
}

void CObjectBaseButton::SetStatePicture(Slot slot, const QImage& picture) {
    if (slot < kNormal || slot > kDisabled) return;
    // The slot counts as given even with a null picture, which is how paintEvent tells a failed
    // load from a slot never set.
    m_pictures[static_cast<size_t>(slot)] = Picture{true, picture};
}

int CObjectBaseButton::DrawState() const {
    if (!isEnabled()) return kStateDisabled;
    if (m_nPressed == 2) return kStatePressed;
    if (m_bHot) return kStateHot;
    return kStateNormal;
}

// Hover and disabled fall back to the normal picture when their slot was not given, but pressed
// does not: with only a normal picture set, a held or checked button yields null. Checked also
// wins over disabled.
const QImage* CObjectBaseButton::CurrentPicture() const {
    const auto slot = [this](Slot s) -> const Picture& {
        return m_pictures[static_cast<size_t>(s)];
    };
    const int state = DrawState();
    const Picture* chosen = &slot(kNormal);
    if (state == kStatePressed || m_bChecked)
        chosen = &slot(kPressed);
    else if (state == kStateHot && slot(kHover).given)
        chosen = &slot(kHover);
    else if (state == kStateDisabled && slot(kDisabled).given)
        chosen = &slot(kDisabled);
    return chosen->given ? &chosen->image : nullptr;
}

void CObjectBaseButton::paintEvent(QPaintEvent*) {
    const QImage* picture = CurrentPicture();
    if (picture == nullptr) return;
    // Painted whole into the widget's backing store, which reaches the screen in one step.
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(m_background));
    // The picture is stretched to the button's rectangle whatever its own size.
    if (!picture->isNull()) painter.drawImage(rect(), *picture);
}

void CObjectBaseButton::enterEvent(QEnterEvent* event) {
    // A disabled button follows no pointer.
    if (isEnabled()) {
        m_bHot = true;
        update();
    }
    QAbstractButton::enterEvent(event);
}

void CObjectBaseButton::leaveEvent(QEvent* event) {
    m_bHot = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CObjectBaseButton::focusInEvent(QFocusEvent* event) {
    // Focus sets the same flag as the pointer, which lets Return click a button reached with the
    // Tab key.
    m_bHot = true;
    update();
    QAbstractButton::focusInEvent(event);
}

void CObjectBaseButton::focusOutEvent(QFocusEvent* event) {
    m_bHot = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

void CObjectBaseButton::mousePressEvent(QMouseEvent* event) {
    // 2 is the value DrawState tests for. It is set before the base class runs, so slots on its
    // pressed signal already see the button held.
    if (event->button() == Qt::LeftButton) m_nPressed = 2;
    QAbstractButton::mousePressEvent(event);
    update();
}

void CObjectBaseButton::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before the base class sends the click, so a slot that reads the state finds the
    // button released.
    if (event->button() == Qt::LeftButton) m_nPressed = 0;
    QAbstractButton::mouseReleaseEvent(event);
    update();
}

void CObjectBaseButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The signal is sent directly, without pressed or released, and carries m_bChecked instead
        // of the base class's own checked state. The key is accepted even when no click is sent,
        // so it does not go on to the dialog's default button.
        if (isEnabled() && m_nPressed == 0 && m_bHot) emit clicked(m_bChecked);
        event->accept();
        return;
    }
    if (key == Qt::Key_Space) {
        // Swallowed here and on release, because the base class would otherwise turn the space bar
        // into a click.
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CObjectBaseButton::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}
