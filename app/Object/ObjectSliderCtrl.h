#pragma once

// The property panes' trackbar: a plain slider that also tells the end of a track (the mouse
// released, and after each key move), where the panes apply what was dragged.

#include <QSlider>

class CObjectSliderCtrl : public QSlider {
    Q_OBJECT

public:
    explicit CObjectSliderCtrl(QWidget* parent = nullptr);

signals:
    void endTrack(int position);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
