/*
 * A small frameless window that the user drags by a grip and closes with a button. The grip is not
 * a widget, so the window draws it and hands it the mouse events itself, while the icon, swatch
 * and close key are child buttons. A press on the grip starts the drag, moves follow it and a
 * release ends it. Closing by the key or by hide() runs through Close, which informs the listener
 * before the window disappears.
 */
#include "Setting/OrviColorPickerWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstdint>

#include "CommandEvent/OrviCommandEvent.h"
#include "Setting/CSingleButtonBitmap.h"
#include "Setting/SettingPanel.h"

namespace Orvi {
namespace {

constexpr unsigned kGripPressed = 5125;
constexpr unsigned kGripPlain = 5123;
constexpr unsigned kGripLight = 5124;
constexpr unsigned kDropper = 5127;
constexpr unsigned kSwatchFrame = 5100;
constexpr unsigned kPickerCloseDown = 5049;
constexpr unsigned kPickerCloseUp = 5047;
constexpr unsigned kPickerCloseHover = 5048;
constexpr unsigned kPanel = 5126;
constexpr int kGripWidth = 30;
constexpr unsigned kPickerLeftButton = 1;

// buttons() is the state after the event, so releasing the left button gives 0 here and pressing
// it gives 1.
unsigned Flags(const QMouseEvent* event) {
    return (event->buttons() & Qt::LeftButton) ? kPickerLeftButton : 0;
}

}  // namespace

OrviColorPickerWnd::OrviColorPickerWnd(QWidget* parent, OrviColorPickerWndListener* listener)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_listener(listener) {
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
    // Must come before the grip is created, which takes its height from the window: the grip
    // becomes 30 x 60.
    setGeometry(120, 100, 200, 60);
    // With no painter given here, the grip draws into the one paintEvent passes to OnDraw.
    m_grip.create(nullptr, Rect{0, 0, kGripWidth, height()}, kItemId);
    m_grip.LoadBitmaps(kGripPressed, kGripPlain, kGripLight);

    m_icon = std::make_unique<CSingleButtonBitmap>();
    m_icon->Create(35, 10, 75, 50, this, kItemId);
    m_icon->SetBackgoundColor(255, 255, 255, 255);
    m_icon->LoadBitmaps(kDropper, kDropper, kDropper, 24, 0);

    m_swatch = std::make_unique<CSingleButtonBitmap>();
    m_swatch->Create(80, 3, 140, 59, this, kItemId);
    m_swatch->SetBackgoundColor(255, 255, 255, 255);
    m_swatch->LoadBitmaps(kSwatchFrame, kSwatchFrame, kSwatchFrame, 24, 0);

    m_close = std::make_unique<CSingleButtonBitmap>();
    m_close->Create(140, 3, 200, 59, this, kCloseId);
    m_close->LoadBitmaps(kPickerCloseDown, kPickerCloseUp, kPickerCloseHover, 24, 0);
}

OrviColorPickerWnd::~OrviColorPickerWnd() = default;

// QWidget's show and hide are not virtual. A hide() called through a QWidget pointer therefore
// skips Close and the listener.
void OrviColorPickerWnd::show() {
    QWidget::show();
}

void OrviColorPickerWnd::hide() {
    Close();
}

void OrviColorPickerWnd::Close() {
    m_drag.End();
    // The window is still visible during this call. The listener must not call hide() from it,
    // because that would come straight back here, and must not delete the window, which is used
    // again below.
    if (m_listener) m_listener->OnFloatingColorPickerClosed();
    QWidget::hide();
}

void OrviColorPickerWnd::setColor(int argb) {
    const uint32_t c = static_cast<uint32_t>(argb);
    // The alpha byte is dropped: 0x00FF8000 shows as an opaque 255, 128, 0.
    m_swatch->SetBackgoundColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 255);
    m_swatch->update();
}

bool OrviColorPickerWnd::event(QEvent* event) {
    if (event->type() == OrviCommandEvent::EventType()) {
        auto* command = static_cast<OrviCommandEvent*>(event);
        // The icon and the swatch share kItemId, so their commands are consumed without effect.
        if (command->code == 0 && command->command == kCloseId) Close();
        return true;
    }
    return QWidget::event(event);
}

void OrviColorPickerWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (const QImage* panel = SettingPicture(kPanel))
        p.drawImage(QRect(kGripWidth, 0, width() - kGripWidth, height()), *panel);
    m_grip.OnDraw(&p);
}

void OrviColorPickerWnd::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // The drag works in screen coordinates because the window moves under the pointer, which would
    // make local positions shift with it.
    if (event->button() == Qt::LeftButton && m_grip.OnLButtonDown(Flags(event), at.x(), at.y()))
        m_drag.Begin(this, event->globalPosition().toPoint());
    update();
}

void OrviColorPickerWnd::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // If the left button is no longer held, the move falls through and resets the grip instead of
    // dragging.
    if (m_drag.Following() && (event->buttons() & Qt::LeftButton)) {
        m_drag.Move(event->globalPosition().toPoint());
        return;
    }
    // A move returns a grip pressed for dragging to its up look.
    m_grip.OnLButtonUp(Flags(event), at.x(), at.y());
    update();
}

void OrviColorPickerWnd::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Letting go of any button ends the drag, wherever the pointer is.
    m_drag.End();
    m_grip.OnLButtonUp(Flags(event), at.x(), at.y());
    update();
}

}  // namespace Orvi
