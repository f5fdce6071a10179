#pragma once

#include <QWidget>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/OrviSettingInfo.h"

namespace Orvi {

class OrviSettingViewInterface;
struct OrviSettingSelectionWndBody;

// The selection setting popup, 502 x 197, titled "Selection mode": lasso or rectangle, applied
// at once to the attached canvas view's selection record. Hides when it loses activation; while
// a canvas view is attached it takes the view's mode and moves above the anchor given by
// SetShowPos at its next show. Built in two phases; without body every operation does nothing
// and GetInfo gives a record with the default values.
class ORVI_EXPORT OrviSettingSelectionWnd : public QWidget {
public:
    OrviSettingSelectionWnd();
    ~OrviSettingSelectionWnd() override;

    // False when the body exists or cannot be made (no error code).
    bool Construct();
    // Makes the window a frameless tool window of parent, hidden; with body also its close key
    // and pictures (without: E_INVALID_STATE). 1 once the window exists.
    int Create(QWidget* parent);
    // 0 hides the window, anything else shows it; 1 when it was visible before, else 0.
    int ShowWindow(int show);

    // Null detaches the view.
    void SetCanvasView(OrviSettingViewInterface* view);
    void SetShowPos(Rect anchor);
    OrviSettingSelectionInfo GetInfo();
    // Takes the record and highlights its mode; the canvas view is not told.
    void SetInfo(OrviSettingSelectionInfo info);

    // Applies the highlighted mode (none and lasso give the lasso) to the canvas view and the
    // own record.
    void OnSeletionModeChanged();
    void MoveWindowToCalculatedPos();

    // 0 none, 1 lasso, 2 rectangle.
    int ModeIndex() const;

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

    std::unique_ptr<OrviSettingSelectionWndBody> m_impl;
};

}  // namespace Orvi
