#pragma once

#include <QWidget>
#include <memory>

#include "Setting/CSingleDrawBitmap.h"
#include "Setting/WindowDrag.h"

namespace Orvi {

class CSingleButtonBitmap;

// The small floating window shown while the canvas picks colours (spoid mode): a drag grip, an
// eyedropper icon, a swatch of the colour under the spoid and a close key. It is a tool window
// of its parent, so it floats above the canvas while the parent is hidden.
class OrviColorPickerWnd : public QWidget {
public:
    class OrviColorPickerWndListener {
    public:
        virtual void OnFloatingColorPickerClosed() = 0;

    protected:
        ~OrviColorPickerWndListener() = default;
    };

    static constexpr int kCloseId = 301;
    static constexpr int kItemId = 300;

    // Made hidden at (120, 100), 200 x 60.
    OrviColorPickerWnd(QWidget* parent, OrviColorPickerWndListener* listener);
    ~OrviColorPickerWnd() override;

    // These two stand for the window's own show and hide: hide tells the listener first.
    void show();
    void hide();
    // The swatch shows the colour's red, green and blue, opaque.
    void setColor(int argb);

    CSingleButtonBitmap* Swatch() const { return m_swatch.get(); }
    CSingleButtonBitmap* CloseButton() const { return m_close.get(); }
    const CSingleDrawBitmap& Grip() const { return m_grip; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Close();

    OrviColorPickerWndListener* m_listener;
    CSingleDrawBitmap m_grip;
    std::unique_ptr<CSingleButtonBitmap> m_icon;
    std::unique_ptr<CSingleButtonBitmap> m_swatch;
    std::unique_ptr<CSingleButtonBitmap> m_close;
    WindowDrag m_drag;
};

}  // namespace Orvi
