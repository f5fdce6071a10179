// The thumbnails' insertion cursor.

#include "Note/NoteThumbnailCursor.h"

#include <QPainter>

// Draws the drop position as a red bar over its parent, hidden until ShowAt places it, taking
// neither mouse input nor focus; a height below 1 becomes 1.
CNoteThumbnailCursor::CNoteThumbnailCursor(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CNoteThumbnailCursor"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void CNoteThumbnailCursor::ShowAt(int x, int y, int height) {
    setGeometry(x, y, 1, height > 0 ? height : 1);
    raise();
    if (!isVisible()) show();
}

void CNoteThumbnailCursor::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(255, 0, 0));
}
