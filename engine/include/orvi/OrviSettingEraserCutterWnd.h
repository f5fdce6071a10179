#pragma once

#include <QWidget>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/OrviSettingInfo.h"

namespace Orvi {

class List;
class OrviSettingViewInterface;
struct OrviSettingEraserCutterWndBody;

// The remover (stroke cutter) setting popup: the eraser window's twin for the remover record,
// with the same title "Eraser settings", sizes and "Clear all" key. Built in two phases; without
// body every operation does nothing and GetInfo gives a record with the default values.
class ORVI_EXPORT OrviSettingEraserCutterWnd : public QWidget {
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

    OrviSettingEraserCutterWnd();
    ~OrviSettingEraserCutterWnd() override;

    // False when the body exists or cannot be made (no error code).
    bool Construct();
    // Makes the window a frameless tool window of parent, hidden; with body also its keys and
    // pictures (without: E_INVALID_STATE). 1 once the window exists.
    int Create(QWidget* parent);
    // 0 hides the window, anything else shows it; 1 when it was visible before, else 0.
    int ShowWindow(int show);

    // Null detaches the view.
    void SetCanvasView(OrviSettingViewInterface* view);
    void SetShowPos(Rect anchor);
    OrviSettingRemoverInfo GetInfo();
    // Takes the record and highlights its size; the canvas view is not told.
    void SetInfo(OrviSettingRemoverInfo info);
    void SetRemoverInfoList(List* list);
    // Null detaches the listener.
    void SetRemoverListener(EventListener* listener);

    void OnClearAll();
    void OnEraserSizeChanged();
    void MoveWindowToCalculatedPos();

    // The highlighted size, 0..4 (0 without body).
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

    std::unique_ptr<OrviSettingEraserCutterWndBody> m_impl;
};

}  // namespace Orvi
