#pragma once

// The insertion cursor shown while pages are dragged over the thumbnails: a red line one pixel
// wide, a child of the list's viewport so that it scrolls and clips with the tiles.

#include <QWidget>

class CNoteThumbnailCursor : public QWidget {
    Q_OBJECT

public:
    explicit CNoteThumbnailCursor(QWidget* parent);
    // Shows the line at x from y, height pixels long (without taking the focus).
    void ShowAt(int x, int y, int height);

protected:
    void paintEvent(QPaintEvent* event) override;
};
