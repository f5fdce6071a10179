#pragma once

// A soft drop shadow for a top-level window, shown in a frameless, translucent window that lets
// the pointer through and follows the shadowed window (its moves, sizes, show and hide). Only
// platforms that let a window place itself get one (xcb, offscreen); elsewhere Attach does
// nothing and the window simply has no shadow. The shadow window goes with the shadowed window.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "Common/ShadowBits.h"

class CWndShadow : public QObject {
    Q_OBJECT

public:
    // State bits.
    static constexpr uint8_t kEnabled = 1;
    static constexpr uint8_t kShadowVisible = 2;
    static constexpr uint8_t kWindowVisible = 4;

    CWndShadow();
    ~CWndShadow() override;

    // Whether this platform can place a shadow window.
    static bool IsSupported();

    // Follows the window from now on; nothing without platform support or for a null window.
    void Attach(QWidget* window);

    void SetShadowSize(int size);             // -128 to 127
    void SetShadowSharpness(unsigned value);  // 0 to 255
    void SetShadowDarkness(unsigned value);   // 0 to 255
    void SetShadowOffset(int x, int y);       // -128 to 127 each
    void SetShadowColor(QRgb color);

    // Builds the shadow again for the window's present outline and places it.
    void Redraw();

    // The shadow window (null before Attach or after the window has gone) and what it shows.
    QWidget* GetShadowWindow() const { return m_shadow.data(); }
    QImage GetShadowImage() const;
    uint8_t GetState() const { return m_nState; }
    const ShadowParams& GetParams() const { return m_params; }

    // The outline of a window of the size with the mask (an empty mask is the whole rectangle),
    // one span per row.
    static std::vector<ShadowSpan> OutlineOf(const QSize& size, const QRegion& mask);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RedrawIfVisible();
    void ShowShadow();
    void HideShadow();
    QPoint ShadowOrigin() const;

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_shadow;
    uint8_t m_nState = 0;
    QSize m_lastSize;
    bool m_bPendingRedraw = false;
    ShadowParams m_params;
};
