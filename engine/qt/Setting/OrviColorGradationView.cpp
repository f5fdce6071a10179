/*
 * Shows a colour spectrum and lets the left button pick a colour from it. The constructor scales
 * the spectrum picture once, and painting and picking both use that one image, so the colour
 * reported is the pixel shown. Mouse events pass through one hit test before they move the marker,
 * and a release also reads the pixel and tells the listener. Painting builds the view from back to
 * front: panel, spectrum, marker, then the band with its tab.
 */
#include "Setting/OrviColorGradationView.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdint>

#include "Setting/SettingPanel.h"

namespace Orvi {
namespace {

constexpr unsigned kGradationPanelMiddle = 5113;
constexpr unsigned kGradationPanelLeft = 5116;
constexpr unsigned kGradationPanelRight = 5119;
constexpr unsigned kSpectrumPicture = 5121;
constexpr unsigned kMarkerPicture = 5122;
constexpr unsigned kBandMiddle = 5114;
constexpr unsigned kBandLeft = 5117;
constexpr unsigned kBandRight = 5120;
constexpr unsigned kGradationTab = 5112;
constexpr int kGradationPanelTop = -20;
constexpr int kGradationPanelHeight = 143;
constexpr int kEdgeHeight = 123;
constexpr int kGradationBandHeight = 69;
constexpr int kGradationMarkerSide = 21;
// The 21-pixel marker starts 9 pixels left of and above its point: a pick at (100, 50) covers x 91
// to 111 and y 41 to 61.
constexpr int kMarkerOffset = 9;

}  // namespace

OrviColorGradationView::OrviColorGradationView(QWidget* parent) : QWidget(parent) {
    // Only the height is forced, to 103; the width stays the picture's own. If the picture is
    // missing, m_spectrum stays null, its width is 0 and OnSpectrum accepts no point.
    if (const QImage* picture = SettingPicture(kSpectrumPicture); picture && !picture->isNull()) {
        m_spectrum = picture
                         ->scaled(picture->width(), kSpectrumHeight, Qt::IgnoreAspectRatio,
                                  Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32);
    }
}

OrviColorGradationView::~OrviColorGradationView() = default;

bool OrviColorGradationView::Create(int left, int top, int right, int bottom, QWidget* parent,
                                    int) {
    if (parent) setParent(parent);
    setGeometry(SettingGeometry(left, top, right, bottom));
    return true;
}

// The listener is borrowed, so it must outlive the view or be cleared with null, which turns
// reporting off.
void OrviColorGradationView::setColorPickerColorChangeListener(onColorChangedListener* listener) {
    m_listener = listener;
}

// Both lower limits are strict, so x = 57, y = 11 is the first point accepted and maps to pixel
// (1, 1). The width and height tests keep the later pixel() call inside the image; callers must
// test here before reading it.
bool OrviColorGradationView::OnSpectrum(const QPoint& p, int bottomLimit) const {
    // Only points of the spectrum picture itself, also in a view narrower than it.
    return p.x() > kSpectrumLeft && p.x() < kSpectrumLeft + m_spectrum.width() && p.x() < width() &&
           p.y() > kSpectrumTop && p.y() < bottomLimit &&
           p.y() - kSpectrumTop < m_spectrum.height();
}

void OrviColorGradationView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Exactly the left button, no key held.
    if (event->buttons() != Qt::LeftButton || event->modifiers() != Qt::NoModifier) return;
    // A drag that leaves the spectrum keeps the marker at its last accepted point.
    if (!OnSpectrum(p, kPickingHeight)) return;
    m_marker = p;
    update(0, 0, width(), kPickingHeight);
}

void OrviColorGradationView::mouseReleaseEvent(QMouseEvent* event) {
    // button() is the button that was let go, while buttons() in the move handler is the set still
    // held. Held keys do not matter here, unlike in a drag.
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    if (!OnSpectrum(p, kPickingHeight)) return;
    m_marker = p;
    const QRgb rgb = m_spectrum.pixel(p.x() - kSpectrumLeft, p.y() - kSpectrumTop);
    // The mask drops the alpha byte: a pixel of 0xFF3366CC is reported as 0x003366CC. The point
    // passed along is in view coordinates, not spectrum coordinates.
    if (m_listener) m_listener->onColorChanged(static_cast<int>(rgb & 0xFFFFFF), p.x(), p.y());
    update(0, 0, width(), kPickingHeight);
}

void OrviColorGradationView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), Qt::white);
    // The middle piece starts one picture width in, so the test keeps its target width positive.
    // Its top of -20 and height of 143 end it at y = 123, level with the edges.
    if (const QImage* middle = SettingPicture(kGradationPanelMiddle); middle && w > middle->width())
        p.drawImage(
            QRect(middle->width(), kGradationPanelTop, w - middle->width(), kGradationPanelHeight),
            *middle);
    if (const QImage* edge = SettingPicture(kGradationPanelLeft))
        p.drawImage(QRect(0, 0, edge->width(), kEdgeHeight), *edge);
    if (const QImage* edge = SettingPicture(kGradationPanelRight))
        p.drawImage(QRect(w - edge->width(), 0, edge->width(), kEdgeHeight), *edge);
    if (!m_spectrum.isNull()) p.drawImage(QPoint(kSpectrumLeft, kSpectrumTop), m_spectrum);
    // Before the first pick the marker is (-1, -1) and is not drawn.
    if (m_marker.x() >= 0 && m_marker.y() >= 0) {
        if (const QImage* marker = SettingPicture(kMarkerPicture))
            p.drawImage(QRect(m_marker.x() - kMarkerOffset, m_marker.y() - kMarkerOffset,
                              kGradationMarkerSide, kGradationMarkerSide),
                        *marker);
    }
    // The band under the picking area: white, the band pieces and the tab in the middle.
    const int top = h - kGradationBandHeight;
    p.fillRect(QRect(0, top, w, kGradationBandHeight), Qt::white);
    DrawStretchedBand(p, top, w, kGradationBandHeight, kBandLeft, kBandMiddle, kBandRight);
    if (const QImage* tab = SettingPicture(kGradationTab)) {
        // The white fill under the tab hides the band there, so the band cannot show through the
        // tab picture.
        const QRect under((w - tab->width()) / 2, top, tab->width(), kGradationBandHeight);
        p.fillRect(under, Qt::white);
        p.drawImage(under, *tab);
    }
}

}  // namespace Orvi
