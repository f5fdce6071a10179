/*
 * Keeps one look, down, up or hover, that mouse events change and paintEvent turns into pictures.
 * Both kinds of LoadBitmaps fill their own part of one picture array and put the look back to up,
 * and the mode decides which part is drawn. The pictures are borrowed, the title is owned. A
 * release settles the look first and then sends the parent the command with the id given to
 * Create.
 */
#include "Setting/CSingleButtonBitmap.h"

#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "CommandEvent/OrviCommandEvent.h"
#include "Setting/SettingPanel.h"
#include "orvi/SdkUtils.h"
#include "orvi/String.h"

namespace Orvi {

// These values also select the group of three multi-mode pictures in paintEvent, so they must stay
// 0, 1 and 2 in this order.
const int CSingleButtonBitmap::ON_DOWN = 0;
const int CSingleButtonBitmap::ON_UP = 1;
const int CSingleButtonBitmap::ON_HOVER = 2;
const int CSingleButtonBitmap::BUTTON_MODE_SINGLE = 0;
const int CSingleButtonBitmap::BUTTON_MODE_MULTI_VERTICAL = 1;
const int CSingleButtonBitmap::BUTTON_MODE_MULTI_HORIZONTAL = 2;

namespace {

// The family "Arial" stands for.
constexpr const char* kButtonBitmapFamily = "DejaVu Sans";

// The shared picture of that id; none for id 0.
const QImage* LoadedPicture(unsigned id) {
    return id != 0 ? SettingPicture(id) : nullptr;
}

}  // namespace

CSingleButtonBitmap::CSingleButtonBitmap(QWidget* parent) : QWidget(parent) {
    // Lets moves without a pressed button arrive, which the hover look depends on.
    setMouseTracking(true);
}

CSingleButtonBitmap::~CSingleButtonBitmap() = default;

bool CSingleButtonBitmap::Create(int left, int top, int right, int bottom, QWidget* parent,
                                 int id) {
    m_id = id;
    if (parent) setParent(parent);
    setGeometry(SettingGeometry(left, top, right, bottom));
    show();
    return true;
}

int CSingleButtonBitmap::LoadBitmaps(unsigned down, unsigned up, unsigned hover, int, int) {
    m_pictures[0] = LoadedPicture(down);
    m_pictures[1] = LoadedPicture(up);
    m_pictures[2] = LoadedPicture(hover);
    SetState(ON_UP);
    return 1;
}

int CSingleButtonBitmap::LoadBitmaps(const unsigned ids[9], int, int) {
    // Null ids empty all nine slots. Otherwise ids 0 to 2 go to slots 3 to 5 (down), the next
    // three to 6 to 8 (up), the last three to 9 to 11 (hover).
    for (int i = 0; i < 9; ++i) m_pictures[3 + i] = ids ? LoadedPicture(ids[i]) : nullptr;
    SetState(ON_UP);
    return 1;
}

void CSingleButtonBitmap::SetMode(int mode) {
    m_mode = mode;
}

void CSingleButtonBitmap::SetTitle(String* title) {
    // Deletes the previous title, so the argument must come from new and have no other owner.
    m_title.reset(title);
}

void CSingleButtonBitmap::SetBackgoundColor(int red, int green, int blue, int alpha) {
    // Only the low eight bits count, which keeps QColor in range: 256 becomes 0 and -1 becomes
    // 255.
    m_background = QColor(red & 0xFF, green & 0xFF, blue & 0xFF, alpha & 0xFF);
}

void CSingleButtonBitmap::SetBackgroundFront(bool front) {
    m_backgroundFront = front;
}

void CSingleButtonBitmap::setHold(bool hold) {
    m_hold = hold;
}

void CSingleButtonBitmap::setImageAlpha(float alpha) {
    // NaN would pass through clamp unchanged, so values that are not finite leave the old alpha in
    // place; 1.5 becomes 1.
    if (std::isfinite(alpha)) m_imageAlpha = std::clamp(alpha, 0.0f, 1.0f);
}

const QImage* CSingleButtonBitmap::Image(int slot) const {
    return m_pictures[slot];
}

void CSingleButtonBitmap::SetState(int state) {
    // Mouse moves ask for the same look again and again; only a real change costs a repaint.
    if (m_state == state) return;
    m_state = state;
    update();
}

void CSingleButtonBitmap::mousePressEvent(QMouseEvent*) {
    if (m_state != ON_DOWN) {
        m_pressed = true;
        SetState(ON_DOWN);
    }
}

void CSingleButtonBitmap::mouseReleaseEvent(QMouseEvent*) {
    if (!m_hold && m_state != ON_UP && m_pressed) {
        m_pressed = false;
        SetState(ON_UP);
    }
    if (QWidget* parent = parentWidget()) {
        OrviCommandEvent command(m_id, 0);
        QCoreApplication::sendEvent(parent, &command);
    }
}

void CSingleButtonBitmap::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        // A held button takes the hover look only from up, so passing over it does not wipe its
        // down look.
        if (!m_hold || m_state == ON_UP) SetState(ON_HOVER);
    } else if (m_state != ON_DOWN && m_pressed) {
        SetState(ON_DOWN);
    }
}

void CSingleButtonBitmap::leaveEvent(QEvent* event) {
    if (!m_hold) SetState(ON_UP);
    QWidget::leaveEvent(event);
}

void CSingleButtonBitmap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // In Source mode the transparent fill replaces what is there, alpha included; under SourceOver
    // it would change nothing.
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!m_backgroundFront) p.fillRect(rect(), m_background);

    if (m_mode == BUTTON_MODE_SINGLE) {
        // A missing up picture falls back to down and a missing hover picture to up; down has no
        // substitute.
        const QImage* picture = nullptr;
        if (m_state == ON_DOWN)
            picture = Image(0);
        else if (m_state == ON_UP)
            picture = Image(1) ? Image(1) : Image(0);
        else
            picture = Image(2) ? Image(2) : Image(1);
        if (picture) {
            // Each picture is drawn whole, at its own size, over the client area.
            p.setOpacity(m_imageAlpha);
            p.drawImage(QRect(0, 0, w, h), *picture);
            // Image alpha applies to the picture alone, so the front colour and the title are
            // painted at full opacity.
            p.setOpacity(1.0);
        }
    } else if (m_mode == BUTTON_MODE_MULTI_HORIZONTAL) {
        // Up (1) gives base 6, hence slots 6, 7 and 8.
        const int base = 3 + 3 * std::clamp(m_state, 0, 2);
        const QImage* left = Image(base);
        const QImage* middle = Image(base + 1);
        const QImage* right = Image(base + 2);
        // A middle tile of no width would never advance: it draws nothing.
        if (middle && middle->width() > 0)
            for (int x = middle->width(); x < w - middle->width(); x += middle->width())
                p.drawImage(QRect(x, 0, middle->width(), h), *middle);
        // The ends come after the tiles because a tile can run into the right one: with w 95 and
        // tiles of 10, the last starts at 80 and reaches 90, past 85.
        if (left) p.drawImage(QRect(0, 0, left->width(), h), *left);
        // The background is laid again under the right end, covering such a tile. Its width comes
        // from the down look's right picture (slot 5) in every state.
        const QImage* downRight = Image(5);
        if (downRight)
            p.fillRect(QRect(w - downRight->width(), 0, downRight->width(), h), m_background);
        if (right) p.drawImage(QRect(w - right->width(), 0, right->width(), h), *right);
    }
    if (m_backgroundFront) p.fillRect(rect(), m_background);

    // Drawn last, so that a front background does not cover the title.
    if (m_title) {
        QFont font(kButtonBitmapFamily);
        font.setPixelSize(30);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(rect(), Qt::AlignCenter, SdkUtils::String::Set(m_title.get()));
    }
}

}  // namespace Orvi
