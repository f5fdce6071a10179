#pragma once

#include <QColor>
#include <QWidget>
#include <memory>

class QImage;

namespace Orvi {

class String;

// A picture button: a picture for each of its down, up and hover looks over a background
// colour (or the colour over the picture), optionally a title, and on every release the engine
// command of its control id (code 0) sent to its parent. A held button keeps its down look
// until its pictures are loaded again.
class CSingleButtonBitmap : public QWidget {
public:
    static const int ON_DOWN;
    static const int ON_UP;
    static const int ON_HOVER;
    static const int BUTTON_MODE_SINGLE;
    static const int BUTTON_MODE_MULTI_VERTICAL;
    static const int BUTTON_MODE_MULTI_HORIZONTAL;

    explicit CSingleButtonBitmap(QWidget* parent = nullptr);
    ~CSingleButtonBitmap() override;

    // Places the button (right and bottom exclusive) under parent with its control id.
    bool Create(int left, int top, int right, int bottom, QWidget* parent, int id);
    // Single-mode pictures by id (0 loads none); the last two arguments have no effect.
    int LoadBitmaps(unsigned down, unsigned up, unsigned hover, int unused1, int unused2);
    // Multi-mode pictures: left, middle and right of down, up and hover in that order.
    int LoadBitmaps(const unsigned ids[9], int unused1, int unused2);
    void SetMode(int mode);
    // The button takes the title (null for none).
    void SetTitle(String* title);
    void SetBackgoundColor(int red, int green, int blue, int alpha);
    void SetBackgroundFront(bool front);
    void setHold(bool hold);
    void setImageAlpha(float alpha);
    int State() const { return m_state; }
    int Id() const { return m_id; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const QImage* Image(int slot) const;
    void SetState(int state);

    int m_id = 0;
    int m_state = 1;
    bool m_pressed = false;
    // 0..2 single down, up, hover; 3..11 multi down, up, hover x left, middle, right. The
    // pictures are the setting windows' shared ones (null for none).
    const QImage* m_pictures[12] = {};
    QColor m_background = QColor(0, 0, 0, 255);
    int m_mode = 0;
    std::unique_ptr<String> m_title;
    bool m_backgroundFront = false;
    bool m_hold = false;
    float m_imageAlpha = 1.0f;
};

}  // namespace Orvi
