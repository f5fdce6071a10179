#pragma once

#include <QWidget>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {

class CPenSettingViewWnd;
class OrviSettingPenInfo;
class OrviSettingViewInterface;
struct OrviSettingPenWndBody;

// The pen setting popup: a frameless tool window of its parent with a title strip (by which it
// is dragged), a close key and the pen setting view, which applies every change at once to the
// attached canvas view. It hides when it loses activation and moves next to the anchor given by
// SetShowPos at its next show. Built in two phases; without body (or when its content could not
// be made) every operation does nothing and answers 0 or null.
class ORVI_EXPORT OrviSettingPenWnd : public QWidget {
public:
    // Told each pen setting the window sent to the canvas view. The window never deletes it.
    class ORVI_EXPORT OrviSettingPenChangedListener {
    public:
        OrviSettingPenChangedListener() = default;
        OrviSettingPenChangedListener(const OrviSettingPenChangedListener&) = default;
        OrviSettingPenChangedListener& operator=(const OrviSettingPenChangedListener&) = default;
        virtual ~OrviSettingPenChangedListener();
        virtual void OnPenSettingChanged(OrviSettingPenInfo info) = 0;
    };

    static constexpr int kCloseId = 302;
    static constexpr int kTitleHeight = 80;

    // The parent is not used: Create gives the window its owner.
    explicit OrviSettingPenWnd(QWidget* parent = nullptr);
    ~OrviSettingPenWnd() override;

    // E_ALREADY_INIT on a constructed window, E_OUT_OF_MEMORY.
    bool Construct();
    // Makes the window a frameless tool window of parent with its content, hidden. Without body
    // the window has no content (E_INVALID_STATE). 1 once the window exists.
    int Create(QWidget* parent);

    // 0 hides the window and the floating colour picker, anything else shows it; 1 when the
    // window was visible before, else 0.
    int ShowWindow(int show);
    // The pen setting view's own record, borrowed.
    const OrviSettingPenInfo* GetInfo();
    void SetInfo(OrviSettingPenInfo info);
    void SetOrviSettingPenChangedListener(OrviSettingPenChangedListener* listener);
    void SetCanvasView(OrviSettingViewInterface* view);
    // The anchor (screen pixels, right and bottom exclusive) the next show places the window by.
    void SetShowPos(Rect anchor);
    void MoveWindowToCalculatedPos();
    void ResetPenPreview();
    void ResetLayout();

    // The content, null without it.
    CPenSettingViewWnd* SettingView() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<OrviSettingPenWndBody> m_impl;
};

}  // namespace Orvi
