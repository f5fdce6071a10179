#pragma once

// The dark translucent band (black at alpha 150) under the capture overlay's buttons, along the
// bottom 61 pixels of the map. It takes no input.

#include <QWidget>

class CObjectGoogleMapsButtonDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 61;
    static constexpr int kAlpha = 150;

    explicit CObjectGoogleMapsButtonDlg(QWidget* parent);
    // Along the bottom of a client area of that size.
    void Place(int clientWidth, int clientHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
};
