#pragma once

// The main frame's menu bar: the platform's menu bar with its whole area, behind the items and
// around them, in the program's light blue.

#include <QColor>
#include <QMenuBar>

class CKavelMenuBar : public QMenuBar {
    Q_OBJECT

public:
    static constexpr QRgb kBackground = 0xFFCAE4F3;  // RGB(202, 228, 243)

    explicit CKavelMenuBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
