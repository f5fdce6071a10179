#pragma once

namespace Orvi {

// The view geometry of a canvas: the zoom ratio with its limits, the pan (delta: the page point
// at the view's top-left corner) and the sizes from which the largest allowed pan follows. Every
// pan and zoom change goes through it, so the values always lie inside the limits.
//
// Numbers that are not finite are refused (E_INVALID_ARG, nothing changes): NaN would pass every
// clamp. A zero stretch ratio is refused the same way, so the limits never divide by zero.
class DeltaZoom {
public:
    static constexpr float kDefaultMinZoomRatio = 0.5f;
    static constexpr float kDefaultMaxZoomRatio = 3.0f;
    // The bounds SetMinZoomRatio and SetMaxZoomRatio accept.
    static constexpr float kLowestZoomRatio = 0.1f;
    static constexpr float kHighestZoomRatio = 50.0f;

    DeltaZoom() = default;
    virtual ~DeltaZoom() = default;

    float GetDeltaX() const { return m_deltaX; }
    float GetDeltaY() const { return m_deltaY; }
    float GetZoomRatio() const { return m_zoomRatio; }
    float GetMinZoomRatio() const { return m_minZoomRatio; }
    float GetMaxZoomRatio() const { return m_maxZoomRatio; }
    float GetMaxDeltaX() const { return m_maxDeltaX; }
    float GetMaxDeltaY() const { return m_maxDeltaY; }
    int GetCanvasWidth() const { return m_canvasWidth; }
    int GetCanvasHeight() const { return m_canvasHeight; }
    int GetScreenWidth() const { return m_screenWidth; }
    int GetScreenHeight() const { return m_screenHeight; }
    int GetVisibleHeight() const { return m_visibleHeight; }

    // Negative sizes are refused.
    void SetCanvasSize(int width, int height);
    // The smaller of height and visibleHeight bounds the vertical pan.
    void SetScreenSize(int width, int height, int visibleHeight);
    // Clamped against the limits as they stand.
    void SetPan(float x, float y);
    void SetZoomRatio(float ratio);
    void SetZoom(float x, float y, float ratio);
    // False, nothing changed, below the current minimum or above kHighestZoomRatio (or no
    // finite number). The current ratio is clamped at its next change.
    bool SetMaxZoomRatio(float ratio);
    // False, nothing changed, above the current maximum or below kLowestZoomRatio.
    bool SetMinZoomRatio(float ratio);
    // Stored only; the limits follow at the next recompute. Ratios must be finite and above 0.
    void SetStretch(bool stretch, float ratioX, float ratioY);

private:
    void ClampRatio();
    void ClampDelta();
    void UpdateLimits();

    float m_deltaX = 0;
    float m_deltaY = 0;
    float m_maxDeltaX = 0;
    float m_maxDeltaY = 0;
    float m_zoomRatio = 1.0f;
    float m_minZoomRatio = kDefaultMinZoomRatio;
    float m_maxZoomRatio = kDefaultMaxZoomRatio;
    float m_stretchRatioX = 1.0f;
    float m_stretchRatioY = 1.0f;
    int m_canvasWidth = 0;
    int m_canvasHeight = 0;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_visibleHeight = 0;
    bool m_stretch = false;
};

}  // namespace Orvi
