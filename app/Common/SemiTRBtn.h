#pragma once

// A floating picture button over a window: a frameless tool window with a translucent
// background that shows one of three PNG pictures (normal, hover, pressed) with their own alpha.
// It tells its parent about clicks and about drags beyond its top or bottom edge by posting
// program messages that carry the button's address. An owner may make it a child of its window
// instead; it then lays its picture over the window.

#include <QImage>
#include <QRect>
#include <QWidget>

class CSemiTRBtn : public QWidget {
    Q_OBJECT

public:
    // Messages posted to the parent, wParam = the button, lParam = 0.
    enum Message : int {
        UM_SEMI_CLICK = 1040,
        UM_SEMI_DRAG_ABOVE = 1041,
        UM_SEMI_DRAG_BELOW = 1042,
    };

    explicit CSemiTRBtn(QWidget* parent);
    ~CSemiTRBtn() override;

    // Loads the three program pictures; an id of 0 or a missing picture leaves that state
    // empty. The result is that of the last load.
    bool SetImages(int normal, int hover, int pressed);
    // Places the button at the rectangle's top-left corner; it takes the size of its normal
    // picture (or the rectangle's size when it has none). The button stays hidden until shown.
    bool Create(const QRect& rect);

    bool IsPressed() const { return m_pressed; }
    bool IsTracking() const { return m_tracking; }
    // The state drawn: 0 normal, 1 hover, 2 pressed.
    int DrawnState() const { return m_state; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Draw(int state);
    void Post(int message);

    QImage m_images[3];
    bool m_tracking = false;
    bool m_pressed = false;
    int m_state = 0;
};
