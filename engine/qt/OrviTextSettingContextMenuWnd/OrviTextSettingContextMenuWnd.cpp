/*
 * Implements a frameless tool window that draws nothing, accepts mouse presses, hides when its
 * window is deactivated and passes command events to OnCommand, whose answer decides whether they
 * count as handled.
 */
#include "orvi/OrviTextSettingContextMenuWnd.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>

#include "CommandEvent/OrviCommandEvent.h"

namespace Orvi {

OrviTextSettingContextMenuWnd::OrviTextSettingContextMenuWnd(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    // Nothing is erased before a paint and nothing is painted.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

OrviTextSettingContextMenuWnd::~OrviTextSettingContextMenuWnd() = default;

// Answers the visibility from before the call, not the new one: ShowWindow(0) on a showing window
// returns 1, and a second ShowWindow(0) returns 0.
int OrviTextSettingContextMenuWnd::ShowWindow(int show) {
    const int wasVisible = isVisible() ? 1 : 0;
    setVisible(show != 0);
    return wasVisible;
}

bool OrviTextSettingContextMenuWnd::OnCommand(int, int) {
    return false;
}

bool OrviTextSettingContextMenuWnd::event(QEvent* event) {
    if (event->type() == OrviCommandEvent::EventType()) {
        const auto* command = static_cast<const OrviCommandEvent*>(event);
        if (OnCommand(command->command, command->code)) return true;
        event->ignore();
        return false;
    }
    const bool handled = QWidget::event(event);
    // Hidden only after QWidget has dealt with the deactivation itself.
    if (event->type() == QEvent::WindowDeactivate) hide();
    return handled;
}

void OrviTextSettingContextMenuWnd::paintEvent(QPaintEvent*) {}

void OrviTextSettingContextMenuWnd::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

}  // namespace Orvi
