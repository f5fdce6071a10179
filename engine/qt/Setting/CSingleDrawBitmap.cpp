/*
 * Works as a picture button without a window of its own: the owner passes in mouse input with
 * coordinates and calls OnDraw. The handlers change the state and, apart from hover and leave,
 * return whether the point was inside the rectangle. They request no repaint, so the owner redraws
 * after them. A click is reported when a press and its release both fall inside.
 */
#include "Setting/CSingleDrawBitmap.h"

#include <QImage>
#include <QPainter>
#include <cstdint>

#include "CGdiPlusBitmapResource/PictureImage.h"
#include "Setting/SettingPanel.h"
#include "orvi/CGdiPlusBitmapResource.h"

namespace Orvi {
namespace {

constexpr unsigned kLeftButton = 1;

// A null name or a picture that fails to load gives null, which leaves that look without a
// picture.
std::unique_ptr<CGdiPlusBitmapResource> Loaded(const char16_t* name) {
    auto picture = std::make_unique<CGdiPlusBitmapResource>();
    if (!name || !picture->Construct() || !picture->Load(name, u"PNG", nullptr)) return nullptr;
    return picture;
}

}  // namespace

CSingleDrawBitmap::CSingleDrawBitmap() = default;
CSingleDrawBitmap::~CSingleDrawBitmap() = default;

void CSingleDrawBitmap::create(QPainter* graphics, const Rect& rect, int id) {
    // Borrowed, and preferred by OnDraw over its own argument, so a painter given here must stay
    // valid as long as drawing goes on.
    m_graphics = graphics;
    m_rect = rect;
    m_id = id;
}

void CSingleDrawBitmap::ReleasePictures() {
    // These may point into m_named, so they are cleared together with it and none is left
    // dangling.
    m_down = m_up = m_hover = nullptr;
    for (auto& picture : m_named) picture.reset();
}

int CSingleDrawBitmap::LoadBitmaps(unsigned down, unsigned up, unsigned hover) {
    ReleasePictures();
    m_down = SettingPicture(down);
    if (up) m_up = SettingPicture(up);
    if (hover) m_hover = SettingPicture(hover);
    return 1;
}

int CSingleDrawBitmap::LoadBitmaps(const char16_t* down, const char16_t* up,
                                   const char16_t* hover) {
    ReleasePictures();
    const char16_t* names[3] = {down, up, hover};
    for (int i = 0; i < 3; ++i) m_named[i] = Loaded(names[i]);
    // m_named owns the loaded pictures; the three pointers only borrow from it.
    m_down = ImageOf(m_named[0]);
    m_up = ImageOf(m_named[1]);
    m_hover = ImageOf(m_named[2]);
    return 1;
}

void CSingleDrawBitmap::SetListener(CSingleDrawBitmapListener* listener) {
    m_listener = listener;
}

bool CSingleDrawBitmap::Hit(int x, int y) const {
    // The edges themselves do not count: with left 10 and right 20, x from 11 to 19 hits.
    return m_rect.left < x && x < m_rect.right && m_rect.top < y && y < m_rect.bottom;
}

bool CSingleDrawBitmap::OnLButtonDown(unsigned, int x, int y) {
    const bool hit = Hit(x, y);
    if (hit && m_state != ON_DOWN) {
        m_pressed = true;
        m_state = ON_DOWN;
    }
    return hit;
}

bool CSingleDrawBitmap::OnLButtonUp(unsigned, int x, int y) {
    if (Hit(x, y)) {
        if (m_state != ON_UP && m_pressed) {
            m_pressed = false;
            m_state = ON_UP;
            // Press and state are already reset here, so a second release reports no second click,
            // and no member is read after the call.
            if (m_listener) m_listener->OnClick(m_id);
        }
        return true;
    }
    // A release outside cancels the press without a click.
    if (m_pressed && m_state == ON_DOWN) {
        m_pressed = false;
        m_state = ON_UP;
    }
    return false;
}

bool CSingleDrawBitmap::OnMouseMove(unsigned flags, int x, int y) {
    if (!Hit(x, y)) return false;
    if (flags & kLeftButton) {
        // A drag that began elsewhere has no m_pressed and leaves the look alone.
        if (m_pressed && m_state != ON_DOWN) m_state = ON_DOWN;
    } else {
        m_state = ON_HOVER;
    }
    return true;
}

bool CSingleDrawBitmap::OnMouseHover(unsigned, int, int) {
    return true;
}

bool CSingleDrawBitmap::OnMouseLeave(unsigned, int, int) {
    // m_pressed is kept, so a pointer that returns with the button still down gets the down look
    // back and can still click.
    m_state = ON_UP;
    return true;
}

void CSingleDrawBitmap::OnDraw(QPainter* graphics) {
    QPainter* painter = m_graphics ? m_graphics : graphics;
    if (!painter) return;
    const QImage* picture = nullptr;
    if (m_state == ON_DOWN) {
        picture = m_down;
    } else if (m_state == ON_UP) {
        picture = m_up ? m_up : m_down;
    } else {
        picture = m_hover ? m_hover : m_up;
    }
    if (!picture) return;
    // Taken in 64 bits, since the difference of two far-apart int edges can overflow; empty
    // rectangles and sides over 16384 draw nothing.
    const int64_t w = int64_t{m_rect.right} - m_rect.left;
    const int64_t h = int64_t{m_rect.bottom} - m_rect.top;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return;
    painter->drawImage(QRect(m_rect.left, m_rect.top, int(w), int(h)), *picture);
}

}  // namespace Orvi
