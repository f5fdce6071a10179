#pragma once

// The library pane's caption button: the pane's auto-hide pin at the size of the program's own
// caption pictures, 19 x 19.

#include <QRect>

#include "KavelDockablePane.h"

class CKavelCaptionButton : public CKavelPinButton {
    Q_OBJECT

public:
    // The hit code the docking frame treats as the pane's pin.
    static constexpr int kHitPin = 9;

    explicit CKavelCaptionButton(QWidget* parent = nullptr);
    ~CKavelCaptionButton() override;

    int GetHit() const { return kHitPin; }
    // The button's rectangle in its parent: 19 x 19 at its origin, or empty at its origin while
    // hidden (the pane then leaves no room for it and hit tests miss it).
    QRect GetRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& pos) const override;
};
