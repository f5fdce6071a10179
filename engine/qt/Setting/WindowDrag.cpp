/*
 * Drags a window by holding the pointer's offset fixed; a non-null m_window means the program
 * itself is moving it.
 */
#include "Setting/WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace Orvi {

bool WindowDrag::Begin(QWidget* window, const QPoint& globalPos) {
    m_window.clear();
    if (!window) return false;
    QWindow* handle = window->windowHandle();
    // Once the system accepts the move, m_window stays null, so Follow does nothing until another
    // Begin.
    if (handle && handle->startSystemMove()) return false;
    m_window = window;
    m_offset = globalPos - window->pos();
    return true;
}

void WindowDrag::Move(const QPoint& globalPos) {
    if (m_window) m_window->move(globalPos - m_offset);
}

void WindowDrag::Follow(const QMouseEvent* event) {
    if (Following() && (event->buttons() & Qt::LeftButton)) Move(event->globalPosition().toPoint());
}

void WindowDrag::End() {
    m_window.clear();
}

}  // namespace Orvi
