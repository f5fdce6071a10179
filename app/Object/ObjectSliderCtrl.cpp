// The property panes' trackbar.

#include "Object/ObjectSliderCtrl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <Qt>

CObjectSliderCtrl::CObjectSliderCtrl(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void CObjectSliderCtrl::mouseReleaseEvent(QMouseEvent* event) {
    // The base class goes first so that value() already reflects the finished drag.
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) emit endTrack(value());
}

void CObjectSliderCtrl::keyPressEvent(QKeyEvent* event) {
    const int before = value();
    QSlider::keyPressEvent(event);
    // A key that leaves the value where it was, such as an arrow at the end of the range, reports
    // nothing.
    if (event->isAccepted() && value() != before) emit endTrack(value());
}
