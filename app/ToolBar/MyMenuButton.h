#pragma once

// A push button showing one of four pictures its owner renders in advance (normal, pressed,
// hover, disabled) and keeps alive: the button borrows them, never draws text or frames itself,
// and sends its command on a press released inside it and on the Return key. A press neither
// takes the focus nor produces a standard click.

#include <QColor>

#include "Common/PictureButton.h"

class QImage;

class CMyMenuButton : public CPictureButton {
    Q_OBJECT

public:
    explicit CMyMenuButton(QWidget* parent = nullptr);
    ~CMyMenuButton() override;

    // Places the button (right and bottom exclusive) under parent with its command id and the
    // caller's value; shows it. False for a null parent.
    bool Create(const QString& caption, unsigned style, const QRect& rect, QWidget* parent, int id,
                int data = 0);
    // Each non-null picture replaces its slot; null keeps the slot. The owner repaints a
    // visible button whose pictures it changed.
    void SetImages(const QImage* normal, const QImage* pressed, const QImage* hover,
                   const QImage* disabled);

    // Fill behind the normal picture (ARGB).
    QRgb m_clrBack = 0xFFE4F3FA;
    int m_nWidth = 0;
    int m_nHeight = 0;

protected:
    QImage Compose(int state) override;
    uint64_t ComposeKey() const override { return m_clrBack; }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const QImage* m_normal = nullptr;
    const QImage* m_pressedPicture = nullptr;
    const QImage* m_hoverPicture = nullptr;
    const QImage* m_disabled = nullptr;
};
