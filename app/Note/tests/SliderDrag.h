#pragma once

// Drags a picture slider's thumb with the mouse, as a user does, until it stands at a position.

#include <QCoreApplication>
#include <QMouseEvent>

#include "Common/SelectButton.h"
#include "Note/NoteZoomInStatusSlider.h"

namespace note_test {

// Presses the thumb, moves it with the left button held to where it stands for the position,
// and releases it. False when no place on the track stands for the position.
inline bool DragSliderTo(CNoteZoomInStatusSlider* slider, int position) {
    if (slider == nullptr || slider->GetThumb() == nullptr) return false;
    CSelectButton* thumb = slider->GetThumb();
    const int width = slider->width();
    int centre = -1;
    for (int x = 0; x <= width && centre < 0; ++x)
        if (CNoteZoomInStatusSlider::PositionOf(0, width, slider->m_nThumbWidth,
                                                slider->GetMinimum(), slider->GetMaximum(),
                                                x) == position)
            centre = x;
    if (centre < 0) return false;
    // Sent straight to the thumb: no window above it can take them.
    const QPointF grip(thumb->width() / 2, thumb->height() / 2);
    const auto send = [thumb](QEvent::Type type, QPointF at, Qt::MouseButton button,
                              Qt::MouseButtons held) {
        QMouseEvent event(type, at, thumb->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(thumb, &event);
    };
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    // The thumb's centre goes where the pointer is, in the thumb's own coordinates.
    const QPointF to(centre - thumb->geometry().left(), grip.y());
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    return slider->GetPosition() == position;
}

}  // namespace note_test
