/*
 * Turns mouse positions over a stretched spectrum into colours for one listener. Press, move and
 * release clamp the point, move the marker and call Pick, which reads ScaledSpectrum, the cached
 * image that paintEvent also shows. A short timer restarted by mouse moves adds a final pick when
 * a drag pauses. The cache is dropped on a resize and when the pictures are loaded.
 */
#include "Note/ColorPalette.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "Common/CommonUtil.h"
#include "orvi/CGdiPlusBitmapResource.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kPaletteLogPrefix = "[APP] ";

// Only the left button, no other button and no modifier key.
bool OnlyLeftHeld(const QMouseEvent* event) {
    return event->buttons() == Qt::LeftButton && event->modifiers() == Qt::NoModifier;
}
}  // namespace

CColorPalette::CColorPalette(QWidget* parent) : QAbstractButton(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(kHoverDelayMs);
    connect(&m_hoverTimer, &QTimer::timeout, this, &CColorPalette::OnMouseHover);
}

CColorPalette::~CColorPalette() {
    // The override cursor belongs to the whole application, so it is restored here in case the
    // control is destroyed in mid-drag.
    ShowCursor();
    ORVI_LOG(2, kPaletteLogPrefix, "OnDestroy()");
}

bool CColorPalette::Create(const QString& text, unsigned, const QRect& rect, QWidget* parent,
                           int id, int) {
    if (parent == nullptr) return false;
    m_nCtrlId = id;
    setParent(parent);
    setText(text);
    setGeometry(rect);
    // setParent hides the widget, so show has to follow it.
    show();
    return true;
}

void CColorPalette::LoadButtonImages() {
    m_spectrum = KavelPicture(kSpectrumPicture);
    m_marker = KavelPicture(kMarkerPicture);
    m_scaled = QImage();
    update();
}

QImage CColorPalette::ScaledSpectrum() {
    const QImage* spectrum = m_spectrum ? m_spectrum->GetGdiplusBitmap() : nullptr;
    if (spectrum == nullptr || size().isEmpty()) return {};
    // A dropped cache has the size 0 by 0, which cannot equal the control's size, found non-empty
    // above.
    if (m_scaled.size() != size()) {
        m_scaled = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        m_scaled.fill(Qt::transparent);
        QPainter painter(&m_scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size()), *spectrum);
    }
    return m_scaled;
}

void CColorPalette::paintEvent(QPaintEvent*) {
    const QImage scaled = ScaledSpectrum();
    if (scaled.isNull()) return;
    // Drawing on this copy detaches it from m_scaled, so the marker does not get into the cache
    // that Pick reads.
    QImage picture = scaled;
    {
        QPainter painter(&picture);
        if (const QImage* marker = m_marker ? m_marker->GetGdiplusBitmap() : nullptr)
            painter.drawImage(QPoint(m_nMarkerX - kMarkerOffset, m_nMarkerY - kMarkerOffset),
                              *marker);
    }
    QPainter screen(this);
    screen.drawImage(QPoint(0, 0), picture);
}

QPoint CColorPalette::Clamp(const QPoint& point) const {
    // A 167 by 42 control allows x from 1 to 165 and y from 1 to 40. The max keeps the upper bound
    // from dropping below 1, since std::clamp needs its bounds in order.
    const int right = std::max(1, width() - 2);
    const int bottom = std::max(1, height() - 2);
    return {std::clamp(point.x(), 1, right), std::clamp(point.y(), 1, bottom)};
}

void CColorPalette::MoveMarker(const QPoint& point) {
    m_nMarkerX = point.x();
    m_nMarkerY = point.y();
}

void CColorPalette::Pick(const QPoint& point, int isFinal) {
    if (m_pListener == nullptr) return;
    const QImage scaled = ScaledSpectrum();
    if (!scaled.valid(point)) return;
    const QColor colour = QColor::fromRgba(scaled.pixel(point)).toRgb();
    // Red 255, green 128 and blue 0 give 0x000080FF; alpha is dropped.
    const unsigned colorref = static_cast<unsigned>(colour.red()) |
                              (static_cast<unsigned>(colour.green()) << 8) |
                              (static_cast<unsigned>(colour.blue()) << 16);
    m_pListener->onColorPicked(colorref, isFinal);
}

void CColorPalette::HideCursor() {
    // Qt stacks override cursors; the flag pairs one set with one restore.
    if (m_cursorHidden) return;
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    m_cursorHidden = true;
}

void CColorPalette::ShowCursor() {
    if (!m_cursorHidden) return;
    QGuiApplication::restoreOverrideCursor();
    m_cursorHidden = false;
}

void CColorPalette::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_nBtnState = kPressed;
    if (event->button() == Qt::LeftButton && OnlyLeftHeld(event)) {
        HideCursor();
        const QPoint point = Clamp(event->position().toPoint());
        MoveMarker(point);
        Pick(point, 0);
        update();
    }
    QAbstractButton::mousePressEvent(event);
}

void CColorPalette::mouseMoveEvent(QMouseEvent* event) {
    m_hoverPoint = event->position().toPoint();
    if (isEnabled()) m_hoverTimer.start();
    if (OnlyLeftHeld(event)) {
        const QPoint point = Clamp(m_hoverPoint);
        MoveMarker(point);
        update();
        Pick(point, 0);
    }
    QAbstractButton::mouseMoveEvent(event);
}

void CColorPalette::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_nBtnState = 0;
        // In a release event buttons() no longer holds the released button, so this asks that no
        // other one is down. With a modifier held there is no final pick here, but the state and
        // the cursor are still reset.
        if (event->buttons() == Qt::NoButton && event->modifiers() == Qt::NoModifier) {
            const QPoint point = Clamp(event->position().toPoint());
            MoveMarker(point);
            Pick(point, 1);
            update();
        }
        ShowCursor();
    }
    QAbstractButton::mouseReleaseEvent(event);
}

// Runs kHoverDelayMs after the last move, so one drag can bring the listener several picks with
// isFinal 1 before the release.
void CColorPalette::OnMouseHover() {
    m_bHover = 1;
    // A pause in a drag with the button held picks as final; its point is clamped like the
    // others.
    if (isEnabled() && m_nBtnState != 0) Pick(Clamp(m_hoverPoint), 1);
    update();
}

void CColorPalette::leaveEvent(QEvent* event) {
    // A timer still running would set m_bHover again after the pointer has left.
    m_hoverTimer.stop();
    m_bHover = 0;
    update();
    QAbstractButton::leaveEvent(event);
}

void CColorPalette::resizeEvent(QResizeEvent* event) {
    m_scaled = QImage();
    QAbstractButton::resizeEvent(event);
}
