/*
 * Draws a button from up to six pictures chosen by its state and sends its parent a command on
 * each left press. Create sets the parent and the id, and LoadBitmaps fills the picture slots. The
 * mouse handlers then switch m_state between down, up and hover through SetState, which asks for a
 * repaint. paintEvent lays the bar, the state's background, its picture and the title over one
 * another in that order.
 */
#include "orvi/OrviNotePadDrawingWndBtn.h"

#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "CGdiPlusBitmapResource/PictureImage.h"
#include "CommandEvent/OrviCommandEvent.h"
#include "orvi/CGdiPlusBitmapResource.h"

namespace Orvi {
namespace {

constexpr unsigned kButtonBarBackground = 5140;
// DejaVu Sans stands for "Arial".
constexpr const char* kButtonTitleFamily = "DejaVu Sans";
constexpr int kButtonTitleSize = 30;
// Indices into m_images: three pictures, then the background that goes behind each.
enum Slot { kDown, kUp, kHover, kDownBackground, kUpBackground, kHoverBackground };

// Gives null when any step fails, so a slot holds a loaded picture or nothing and paintEvent can
// fall back on another.
std::unique_ptr<CGdiPlusBitmapResource> LoadPicture(unsigned id) {
    auto picture = std::make_unique<CGdiPlusBitmapResource>();
    if (!picture->Construct() || !picture->Load(id, u"PNG", nullptr)) return nullptr;
    return picture;
}

}  // namespace

const int OrviNotePadDrawingWndBtn::ON_DOWN = 0;
const int OrviNotePadDrawingWndBtn::ON_UP = 1;
const int OrviNotePadDrawingWndBtn::ON_HOVER = 2;
const int OrviNotePadDrawingWndBtn::BUTTON_MODE_SINGLE = 0;
const int OrviNotePadDrawingWndBtn::BUTTON_MODE_MULTI_VERTICAL = 1;
const int OrviNotePadDrawingWndBtn::BUTTON_MODE_MULTI_HORIZONTAL = 2;

OrviNotePadDrawingWndBtn::OrviNotePadDrawingWndBtn() : QWidget(nullptr) {
    // Without tracking, Qt sends move events only while a mouse button is held, and hover would
    // not be noticed.
    setMouseTracking(true);
}

OrviNotePadDrawingWndBtn::~OrviNotePadDrawingWndBtn() = default;

// The text and the style are ignored. A rectangle from 5 to 118 gives a width of 113; inverted
// edges give 0.
bool OrviNotePadDrawingWndBtn::Create(const QString&, unsigned, const Rect& rect, QWidget* parent,
                                      unsigned id) {
    m_id = id;
    setParent(parent);
    const int w = static_cast<int>(std::clamp<int64_t>(int64_t{rect.right} - rect.left, 0, 16384));
    const int h = static_cast<int>(std::clamp<int64_t>(int64_t{rect.bottom} - rect.top, 0, 16384));
    setGeometry(rect.left, rect.top, w, h);
    // setParent hides a widget, so it has to be shown again.
    show();
    return true;
}

int OrviNotePadDrawingWndBtn::LoadBitmaps(unsigned down, unsigned up, unsigned hover,
                                          unsigned downBackground, unsigned upBackground,
                                          unsigned hoverBackground) {
    // Every slot is emptied first, so a background id of 0 leaves no picture from an earlier call.
    for (auto& image : m_images) image.reset();
    m_state = ON_UP;
    m_images[kDown] = LoadPicture(down);
    m_images[kUp] = LoadPicture(up);
    m_images[kHover] = LoadPicture(hover);
    if (downBackground) m_images[kDownBackground] = LoadPicture(downBackground);
    if (upBackground) m_images[kUpBackground] = LoadPicture(upBackground);
    if (hoverBackground) m_images[kHoverBackground] = LoadPicture(hoverBackground);
    update();
    // The result is 1 even when a picture could not be loaded.
    return 1;
}

void OrviNotePadDrawingWndBtn::SetMode(int mode) {
    m_mode = mode;
}

// Takes ownership of the string: the caller must not delete it, and the title set before is
// released. Null removes the title.
void OrviNotePadDrawingWndBtn::SetTitle(QString* title) {
    m_title.reset(title);
}

void OrviNotePadDrawingWndBtn::SetBackgoundColor(int red, int green, int blue, int alpha) {
    // Unsigned, so that an alpha of 255 can be shifted by 24 bits without touching a sign bit. Red
    // 255, green 128, blue 0 and alpha 300 pack to 0xFFFF8000.
    const auto byte = [](int v) { return static_cast<unsigned>(std::clamp(v, 0, 255)); };
    m_background = byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
}

void OrviNotePadDrawingWndBtn::SetBackgoundColor(int argb) {
    m_background = static_cast<unsigned>(argb);
}

void OrviNotePadDrawingWndBtn::SetBackgroundFront(bool front) {
    m_backgroundFront = front;
}

// While held, a release or a leave does not change the state, and a move turns only up into hover.
void OrviNotePadDrawingWndBtn::SetHold(bool hold) {
    m_hold = hold;
}

// NaN would pass through clamp unchanged, so values that are not finite count as fully opaque.
void OrviNotePadDrawingWndBtn::SetImageAlpha(float alpha) {
    m_imageAlpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
}

// Any number is stored; in single mode paintEvent treats all but down and hover as up.
void OrviNotePadDrawingWndBtn::SetState(int state) {
    m_state = state;
    update();
}

void OrviNotePadDrawingWndBtn::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A button that SetState already put down does not set m_pressed here, so if it was clear, the
    // release leaves the button down.
    if (m_state != ON_DOWN) {
        m_pressed = true;
        SetState(ON_DOWN);
    }
    // The command goes out on the press, every time.
    if (QWidget* parent = parentWidget()) {
        OrviCommandEvent command(static_cast<int>(m_id), 0);
        // sendEvent delivers at once, so the command can live on the stack and the parent has
        // handled it before this method returns.
        QCoreApplication::sendEvent(parent, &command);
    }
}

void OrviNotePadDrawingWndBtn::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (m_hold || m_state == ON_UP || !m_pressed) return;
    m_pressed = false;
    // Goes to up even with the pointer still over the button; the next move brings hover back.
    SetState(ON_UP);
}

void OrviNotePadDrawingWndBtn::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        // A held button that is down stays down under a moving pointer.
        if ((!m_hold && m_state != ON_HOVER) || (m_hold && m_state == ON_UP)) SetState(ON_HOVER);
    } else if (m_state != ON_DOWN && m_pressed) {
        // A press that left the button and came back shows as down again.
        SetState(ON_DOWN);
    }
}

void OrviNotePadDrawingWndBtn::leaveEvent(QEvent*) {
    if (!m_hold) SetState(ON_UP);
}

void OrviNotePadDrawingWndBtn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source replaces the pixels, whereas blending a transparent colour over them would change
    // nothing. SourceOver is put back so that the pictures blend.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Shared by all buttons and loaded once, at the first paint of any of them; a failed load is
    // not tried again.
    static const std::unique_ptr<CGdiPlusBitmapResource> bar = LoadPicture(kButtonBarBackground);
    if (const QImage* background = ImageOf(bar))
        painter.drawImage(QPoint(0, 0), *background, QRect(QPoint(0, 0), size()));
    // In the other modes only the bar and the title are drawn.
    if (m_mode == BUTTON_MODE_SINGLE) {
        const QImage* back = nullptr;
        const QImage* picture = nullptr;
        if (m_state == ON_DOWN) {
            back = ImageOf(m_images[kDownBackground]);
            picture = ImageOf(m_images[kDown]);
        } else if (m_state == ON_HOVER) {
            back = ImageOf(m_images[kHoverBackground]);
            // Hover falls back on the up background and picture, and up falls back on the down
            // picture. Down has no fallback.
            if (!back) back = ImageOf(m_images[kUpBackground]);
            picture = ImageOf(m_images[kHover]);
            if (!picture) picture = ImageOf(m_images[kUp]);
        } else {
            back = ImageOf(m_images[kUpBackground]);
            picture = ImageOf(m_images[kUp]);
            if (!picture) picture = ImageOf(m_images[kDown]);
        }
        painter.setOpacity(m_imageAlpha);
        if (back) painter.drawImage(rect(), *back);
        if (picture) painter.drawImage(rect(), *picture);
        // The image alpha covers the background and the picture, not the title.
        painter.setOpacity(1.0);
    }
    if (m_title) {
        QFont font(kButtonTitleFamily);
        font.setPixelSize(kButtonTitleSize);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(rect(), Qt::AlignCenter, *m_title);
    }
}

}  // namespace Orvi
