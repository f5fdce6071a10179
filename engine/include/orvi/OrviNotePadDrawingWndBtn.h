#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {

class CGdiPlusBitmapResource;

// A button of the zoom pad's bar: a picture for its down, up and hover looks, each with an
// optional background picture, over the bar's background picture, and optionally a title. A
// press sends the engine command of its control id to its parent at once; the release only
// changes the picture. A held button keeps its look when released or left.
class ORVI_EXPORT OrviNotePadDrawingWndBtn : public QWidget {
public:
    static const int ON_DOWN;
    static const int ON_UP;
    static const int ON_HOVER;
    static const int BUTTON_MODE_SINGLE;
    static const int BUTTON_MODE_MULTI_VERTICAL;
    static const int BUTTON_MODE_MULTI_HORIZONTAL;

    OrviNotePadDrawingWndBtn();
    ~OrviNotePadDrawingWndBtn() override;

    // Places the button (right and bottom exclusive) under parent with its control id; the
    // text and style are not shown. True once placed.
    virtual bool Create(const QString& text, unsigned style, const Rect& rect, QWidget* parent,
                        unsigned id);
    // Pictures by id: down, up and hover always, each background only when its id is not 0.
    // The look goes back to up. Always 1.
    int LoadBitmaps(unsigned down, unsigned up, unsigned hover, unsigned downBackground,
                    unsigned upBackground, unsigned hoverBackground);
    void SetMode(int mode);
    // The button takes the title (null for none).
    void SetTitle(QString* title);
    // Stored only.
    void SetBackgoundColor(int red, int green, int blue, int alpha);
    void SetBackgoundColor(int argb);
    void SetBackgroundFront(bool front);
    void SetHold(bool hold);
    // The state pictures' opacity, 0 to 1.
    void SetImageAlpha(float alpha);

    int State() const { return m_state; }
    bool Pressed() const { return m_pressed; }
    unsigned Id() const { return m_id; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void SetState(int state);

    int m_mode = 0;
    int m_state = 1;
    bool m_pressed = false;
    bool m_backgroundFront = false;
    // Down, up, hover, then their backgrounds; null when not loaded.
    std::unique_ptr<CGdiPlusBitmapResource> m_images[6];
    unsigned m_background = 0xFF000000u;
    std::unique_ptr<QString> m_title;
    unsigned m_id = 0;
    bool m_hold = false;
    float m_imageAlpha = 1.0f;
};

}  // namespace Orvi
