#pragma once

#include <memory>

#include "orvi/Geometry.h"

class QImage;
class QPainter;

namespace Orvi {

class CGdiPlusBitmapResource;

// A picture item its host window places, hit-tests and draws into its own painter: three
// pictures (down, up, hover) chosen by the item's state, and a click reported to a listener with
// the item's id when a press on it is released on it.
class CSingleDrawBitmap {
public:
    class CSingleDrawBitmapListener {
    public:
        virtual void OnClick(int id) = 0;

    protected:
        ~CSingleDrawBitmapListener() = default;
    };

    CSingleDrawBitmap();
    virtual ~CSingleDrawBitmap();
    CSingleDrawBitmap(const CSingleDrawBitmap&) = delete;
    CSingleDrawBitmap& operator=(const CSingleDrawBitmap&) = delete;

    // The painter to draw into (borrowed), where (right and bottom exclusive) and the id.
    void create(QPainter* graphics, const Rect& rect, int id);
    // Pictures by id: the down picture always, an up or hover id of 0 leaves that one empty.
    int LoadBitmaps(unsigned down, unsigned up, unsigned hover);
    // Pictures by name (names match without regard to case).
    int LoadBitmaps(const char16_t* down, const char16_t* up, const char16_t* hover);
    void SetListener(CSingleDrawBitmapListener* listener);

    // Each answers whether the point hit the item (strictly inside its rectangle); hover and
    // leave answer true. flags bit 1 is the left button.
    bool OnLButtonDown(unsigned flags, int x, int y);
    bool OnLButtonUp(unsigned flags, int x, int y);
    bool OnMouseMove(unsigned flags, int x, int y);
    bool OnMouseHover(unsigned flags, int x, int y);
    bool OnMouseLeave(unsigned flags, int x, int y);
    // Draws into the painter given to create, or into this one when none was.
    void OnDraw(QPainter* graphics);

    int State() const { return m_state; }
    int Id() const { return m_id; }

private:
    static constexpr int ON_DOWN = 0;
    static constexpr int ON_UP = 1;
    static constexpr int ON_HOVER = 2;

    bool Hit(int x, int y) const;
    void ReleasePictures();

    int m_id = 0;
    int m_state = ON_UP;
    Rect m_rect;
    CSingleDrawBitmapListener* m_listener = nullptr;
    QPainter* m_graphics = nullptr;
    // Pictures by id are the setting windows' shared ones; pictures by name are owned here.
    const QImage* m_down = nullptr;
    const QImage* m_up = nullptr;
    const QImage* m_hover = nullptr;
    std::unique_ptr<CGdiPlusBitmapResource> m_named[3];
    bool m_pressed = false;
};

}  // namespace Orvi
