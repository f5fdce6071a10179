#include "KavelMenuBar.h"

#include <QAction>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>

CKavelMenuBar::CKavelMenuBar(QWidget* parent) : QMenuBar(parent) {
    // Native menu bars draw themselves elsewhere; this one is always the window's own.
    setNativeMenuBar(false);
    setAutoFillBackground(false);
}

void CKavelMenuBar::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QColor background = QColor::fromRgb(kBackground);
    p.fillRect(rect(), background);
    // The style's item lines stay off the bar's outermost pixels: its border is the same blue.
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    for (QAction* action : actions()) {
        const QRect area = actionGeometry(action);
        if (!action->isVisible() || area.isEmpty() || !event->rect().intersects(area)) continue;
        QStyleOptionMenuItem option;
        initStyleOption(&option, action);
        option.rect = area;
        option.palette.setColor(QPalette::Window, background);
        option.palette.setColor(QPalette::Button, background);
        p.setClipRect(area.intersected(inside));
        style()->drawControl(QStyle::CE_MenuBarItem, &option, &p, this);
    }
}
