#pragma once

// The program's general picture button: up to five pictures of the program's resources (normal,
// pressed, hover, disabled and an overlay) over a background colour, an optional centred
// caption, a checked state that shows the pressed picture, and Return as a click. Every click
// reaches the parent as the button's command (commandIssued); every pointer move is reported
// with the mouse key flags and x (mouseMoved, the design's message 1404).
//
// The main toolbar's "more" button (33008) and New arrow (33016) take no focus and no standard
// press: they send their command themselves when released inside.

#include <QColor>
#include <QString>
#include <memory>

#include "Common/PictureButton.h"

namespace Orvi {
class CGdiPlusBitmapResource;
}

class CSelectButton : public CPictureButton {
    Q_OBJECT

public:
    static constexpr int kMoreButtonId = 33008;
    static constexpr int kNewArrowId = 33016;
    // The message a parent hears at each pointer move.
    static constexpr int kMouseMoveMessage = 1404;

    enum Slot : int { kSlotNormal, kSlotPressed, kSlotHover, kSlotDisabled, kSlotOverlay };

    explicit CSelectButton(QWidget* parent = nullptr);
    ~CSelectButton() override;

    // Places the button (right and bottom exclusive) under parent with its command id and the
    // caller's value, and shows it. False for a null parent.
    virtual bool Create(const QString& caption, unsigned style, const QRect& rect, QWidget* parent,
                        int id, int data);
    // For each non-zero id the slot's picture is replaced by that picture of the program's
    // resources (kept even when it cannot be loaded: it then draws nothing); 0 keeps the slot.
    int SetImages(unsigned normal, unsigned pressed, unsigned hover, unsigned disabled,
                  unsigned overlay);
    // Stores the value and repaints when it differs.
    void SetCheck(int checked);
    void SetText(const QString& text);
    const QString& GetText() const { return m_strText; }

    // Whether the slot holds a picture object, and that object's picture (null when its
    // resource could not be loaded).
    bool HasPicture(int slot) const;
    const QImage* Picture(int slot) const;

    // Background fill (ARGB); 0 is the platform's button colour, opaque.
    QRgb m_clrBack = 0;
    // Caption size in pixels.
    int m_nTextSize = 12;
    // 1 lets the right mouse button press the button.
    int m_bRightPress = 0;
    // 1 marks a button that may take the focus from an auto-complete edit without cancelling
    // the edit's input.
    int m_bKeepEditText = 0;

signals:
    void mouseMoved(int keyFlags, int x);

protected:
    QImage Compose(int state) override;
    uint64_t ComposeKey() const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool SendsItsOwnCommand() const {
        return m_nCtrlId == kMoreButtonId || m_nCtrlId == kNewArrowId;
    }

    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_pictures[5];
    QString m_strText;
};
