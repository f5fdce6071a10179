#pragma once

#include <QWidget>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {

class OrviNotePadDrawing;
class OrviNotePadDrawingWndBtn;
struct OrviNotePadDrawingWndBody;

// The zoom pad's frame: a frameless tool window that stays on top, with the pad's button bar
// (box left, box right, next line, close; 113 x 49 each at the top edge) over the bar's
// background picture; its drawing surface is a child laid under the buttons. Built in two
// phases; without body Create makes nothing and every operation does nothing.
class ORVI_EXPORT OrviNotePadDrawingWnd : public QWidget {
public:
    // Told of the bar's buttons and of the frame's moves. The frame never deletes it.
    class ORVI_EXPORT ActionListener {
    public:
        // Index 0 box left, 1 box right, 2 next line, 3 close.
        virtual void OnButtonClicked(int index) = 0;
        virtual void OnMove(int x, int y) = 0;
        // The frame's new place (screen pixels, right and bottom exclusive); the listener may
        // change it, and the frame then goes there.
        virtual void OnMoving(Rect* proposed) = 0;
        virtual void OnExitSizeMove() = 0;

    protected:
        ~ActionListener() = default;
    };

    OrviNotePadDrawingWnd();
    ~OrviNotePadDrawingWnd() override;

    // The body, framing drawing (not owned). False with E_OUT_OF_MEMORY when it cannot be made,
    // or when it exists.
    bool Construct(OrviNotePadDrawing* drawing);
    // Makes the frame a tool window, transient for owner's window (which does not end it), at
    // rect (screen pixels) with its four buttons, and shows it on top. False without body.
    bool Create(QWidget* owner, const Rect& rect);
    // Moves and resizes the frame (screen pixels), with body.
    void UpdatePosition(int x, int y, int width, int height);
    void SetActionListener(ActionListener* listener);
    // The end of a move of the frame by its bar.
    void EndMove();
    // The bar's buttons, 0 to 3; null outside or before Create.
    OrviNotePadDrawingWndBtn* Button(int index) const;
    OrviNotePadDrawing* Drawing() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void PlaceButtons();

    std::unique_ptr<OrviNotePadDrawingWndBody> m_impl;
};

}  // namespace Orvi
