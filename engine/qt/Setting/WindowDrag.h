#pragma once

#include <QPoint>
#include <QPointer>

class QMouseEvent;
class QWidget;

namespace Orvi {

// Moves a top-level window with the pointer from a press on its drag zone: the window system
// moves it where it can (QWindow::startSystemMove); where it cannot (offscreen, some X11 window
// managers) the window follows the mouse itself until the button is released.
class WindowDrag {
public:
    // Starts a drag of window from the press at globalPos; true when the window follows the
    // mouse itself (the system refused the move).
    bool Begin(QWidget* window, const QPoint& globalPos);
    // While the window follows the mouse: moves it by what the pointer moved since Begin.
    void Move(const QPoint& globalPos);
    // A mouse move: while the window follows the mouse and the left button is held, it moves.
    void Follow(const QMouseEvent* event);
    void End();
    bool Following() const { return !m_window.isNull(); }

private:
    QPointer<QWidget> m_window;
    QPoint m_offset;
};

}  // namespace Orvi
