#pragma once

#include <QWidget>

#include "orvi/Export.h"

namespace Orvi {

// The bare popup a control shows beside its context menu as the place of the text settings: a
// frameless tool window that paints nothing, not even a background, ignores clicks and hides
// itself as soon as another window becomes active. Its class name answers run-time queries
// (metaObject()->className()).
class ORVI_EXPORT OrviTextSettingContextMenuWnd : public QWidget {
    Q_OBJECT

public:
    explicit OrviTextSettingContextMenuWnd(QWidget* parent = nullptr);
    ~OrviTextSettingContextMenuWnd() override;

    // 0 hides the window, anything else shows it; 1 when it was visible before, else 0.
    int ShowWindow(int show);

protected:
    // An engine window command sent to the popup: none is handled here (false), so the command
    // goes on as unhandled.
    virtual bool OnCommand(int command, int code);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace Orvi
