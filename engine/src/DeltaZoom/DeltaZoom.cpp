#include "DeltaZoom/DeltaZoom.h"

#include <algorithm>
#include <cmath>

#include "Util/EngineLog.h"
#include "Util/EngineMath.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] DeltaZoom: ", 0};

}  // namespace

void DeltaZoom::UpdateLimits() {
    const float v = static_cast<float>(std::min(m_screenHeight, m_visibleHeight));
    float maxX =
        static_cast<float>(m_canvasWidth) - static_cast<float>(m_screenWidth) / m_zoomRatio;
    float maxY = static_cast<float>(m_canvasHeight) - v / m_zoomRatio;
    if (m_stretch) {
        maxX /= m_stretchRatioX;
        maxY /= m_stretchRatioY;
    }
    m_maxDeltaX = maxX > 0 ? maxX : 0;
    m_maxDeltaY = maxY > 0 ? maxY : 0;
    ClampDelta();
}

void DeltaZoom::ClampDelta() {
    m_deltaX = std::clamp(m_deltaX, 0.0f, m_maxDeltaX);
    m_deltaY = std::clamp(m_deltaY, 0.0f, m_maxDeltaY);
}

void DeltaZoom::ClampRatio() {
    if (m_zoomRatio < m_minZoomRatio)
        m_zoomRatio = m_minZoomRatio;
    else if (m_zoomRatio > m_maxZoomRatio)
        m_zoomRatio = m_maxZoomRatio;
    UpdateLimits();
}

void DeltaZoom::SetCanvasSize(int width, int height) {
    if (width < 0 || height < 0) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "canvas size %d x %d", width, height);
        return;
    }
    m_canvasWidth = width;
    m_canvasHeight = height;
    UpdateLimits();
}

void DeltaZoom::SetScreenSize(int width, int height, int visibleHeight) {
    if (width < 0 || height < 0 || visibleHeight < 0) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "screen size %d x %d (%d)", width, height, visibleHeight);
        return;
    }
    m_screenWidth = width;
    m_screenHeight = height;
    m_visibleHeight = visibleHeight;
    UpdateLimits();
}

void DeltaZoom::SetPan(float x, float y) {
    if (!Finite(x, y)) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "pan %f, %f", x, y);
        return;
    }
    m_deltaX = x;
    m_deltaY = y;
    ClampDelta();
}

void DeltaZoom::SetZoomRatio(float ratio) {
    if (!Finite(ratio)) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "zoom ratio %f", ratio);
        return;
    }
    m_zoomRatio = ratio;
    ClampRatio();
}

void DeltaZoom::SetZoom(float x, float y, float ratio) {
    if (!Finite(x, y, ratio)) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "zoom %f, %f, %f", x, y, ratio);
        return;
    }
    m_deltaX = x;
    m_deltaY = y;
    m_zoomRatio = ratio;
    ClampRatio();
}

bool DeltaZoom::SetMaxZoomRatio(float ratio) {
    if (!Finite(ratio) || ratio < m_minZoomRatio || ratio > kHighestZoomRatio) return false;
    m_maxZoomRatio = ratio;
    return true;
}

bool DeltaZoom::SetMinZoomRatio(float ratio) {
    if (!Finite(ratio) || ratio > m_maxZoomRatio || ratio < kLowestZoomRatio) return false;
    m_minZoomRatio = ratio;
    return true;
}

void DeltaZoom::SetStretch(bool stretch, float ratioX, float ratioY) {
    if (!Finite(ratioX, ratioY) || ratioX <= 0 || ratioY <= 0) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "stretch ratios %f, %f", ratioX, ratioY);
        return;
    }
    m_stretch = stretch;
    m_stretchRatioX = ratioX;
    m_stretchRatioY = ratioY;
}

}  // namespace Orvi
