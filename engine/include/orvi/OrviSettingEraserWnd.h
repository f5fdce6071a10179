#pragma once

#include <QWidget>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/OrviSettingInfo.h"

namespace Orvi {

class List;
class OrviSettingViewInterface;
struct OrviSettingEraserWndBody;

// The eraser setting popup: a frameless tool window of its parent, 502 x 315, with the title
// "Eraser settings", five eraser sizes (60 to 300) and a "Clear all" key. A chosen size is
// applied at once to the attached canvas view (its eraser record is read, the size changed and
// the record set back); "Clear all" only tells the listener. It hides when it loses activation
// and, while a canvas view is attached, takes the view's size and moves above the anchor given
// by SetShowPos at its next show. Its body is made by the constructor.
class ORVI_EXPORT OrviSettingEraserWnd : public QWidget {
public:
    // Told each "Clear all" click. The window never deletes it.
    class ORVI_EXPORT EventListener {
    public:
        EventListener() = default;
        EventListener(const EventListener&) = default;
        EventListener& operator=(const EventListener&) = default;
        virtual ~EventListener();
        virtual void OnClearAll() = 0;
    };

    OrviSettingEraserWnd();
    ~OrviSettingEraserWnd() override;

    // Makes the window a frameless tool window of parent with its keys, hidden. 1 once the
    // window exists.
    int Create(QWidget* parent);
    // 0 hides the window, anything else shows it; 1 when it was visible before, else 0.
    int ShowWindow(int show);

    // Null detaches the view.
    void setCanvasView(OrviSettingViewInterface* view);
    // The anchor (screen pixels, right and bottom exclusive) of the next show.
    void SetShowPos(Rect anchor);
    // A copy of the window's own record.
    OrviSettingEraserInfo getInfo();
    // Takes the record and highlights its size; the canvas view is not told.
    void setInfo(OrviSettingEraserInfo info);
    // Kept (a copy of the items) when it holds at least one; nothing reads it.
    void setEraserInfoList(List* list);
    // Null detaches the listener.
    void setEraserListener(EventListener* listener);

    void OnClearAll();
    // Applies the highlighted size to the canvas view and the own record.
    void OnEraserSizeChanged();
    void MoveWindowToCalculatedPos();

    // The highlighted size, 0..4.
    int SizeIndex() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnShowWindow();

    std::unique_ptr<OrviSettingEraserWndBody> m_impl;
};

}  // namespace Orvi
