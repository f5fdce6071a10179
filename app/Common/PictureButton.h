#pragma once

// What the program's picture buttons share: the four drawing states, hover after the pointer
// rests 10 ms, the pressed and hover flags that mouse leave clears, and painting as one draw of
// a picture prepared for the state at the button's size (kept until something it shows changes).

#include <QAbstractButton>
#include <QImage>
#include <QRect>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

class CPictureButton : public QAbstractButton {
    Q_OBJECT

public:
    // Drawing states.
    enum State : int { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };
    // How long the pointer rests before the button counts as hovered.
    static constexpr int kHoverDelayMs = 10;

    explicit CPictureButton(QWidget* parent = nullptr);
    ~CPictureButton() override;

    // The control id and the caller's value given at creation.
    int GetCtrlId() const { return m_nCtrlId; }
    int GetData() const { return m_nData; }

    // 3 when disabled, else 2 while pressed, else 1 while hovered, else 0.
    int DrawState() const;
    // Paints the prepared picture of the current state at (0, 0): one image draw, or nothing.
    void Paint(QPainter& painter);
    // The picture Paint draws now (null when the button paints nothing).
    QImage PreparedPicture();

    // 1 draws the pressed picture permanently.
    int m_bChecked = 0;
    // 2 while pressed, else 0.
    int m_nPressed = 0;
    // 1 while the pointer hovers or the button has the focus.
    int m_bHover = 0;

signals:
    // The button's command for its parent (the design's WM_COMMAND with the control id).
    void commandIssued(int id);

protected:
    // Composes the picture of a state at the button's size; a null image paints nothing.
    virtual QImage Compose(int state) = 0;
    // A value that changes whenever something Compose reads changes outside the setters that
    // call InvalidatePrepared (members owners set directly).
    virtual uint64_t ComposeKey() const { return 0; }
    // Drops the prepared picture: the next paint composes again.
    void InvalidatePrepared() { ++m_generation; }

    // Called when the pointer has rested on the button; x in client coordinates.
    virtual void OnMouseHover(int x);
    // Called when the pointer leaves the button (or moves off it while a button is held).
    virtual void OnMouseLeave();
    // Restarts the hover request; a disabled button asks for none.
    void RequestHover(int x);

    void SetIds(int ctrlId, int data) {
        m_nCtrlId = ctrlId;
        m_nData = data;
    }
    // A button's creation: the ids, the parent, the caption and the geometry, then shown; false
    // (and nothing changed) without a parent.
    bool CreateAt(const QString& caption, const QRect& rect, QWidget* parent, int ctrlId, int data);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

    int m_nCtrlId = 0;
    int m_nData = 0;

private:
    QTimer m_hoverTimer;
    int m_hoverX = 0;
    bool m_inside = false;

    uint64_t m_generation = 1;
    QImage m_prepared;
    struct {
        uint64_t generation = 0;
        uint64_t key = 0;
        int state = -1;
        int checked = -1;
    } m_preparedFor;
};

// Makes timer the wait for a resting pointer: single-shot, kHoverDelayMs, calling onRest in the
// context of owner (never after owner is gone).
void InitHoverTimer(QTimer& timer, QObject* owner, std::function<void()> onRest);

// The mouse key flags of a pointer event as the design passes them (1 left, 2 right, 4 Shift,
// 8 Ctrl, 16 middle button).
int MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
