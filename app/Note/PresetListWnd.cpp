/*
 * Scrolls a taller preset list by moving it upwards behind a fixed viewport, and masks off the
 * viewport's corner pixels at each resize.
 */
#include "Note/PresetListWnd.h"

#include <QRegion>
#include <QResizeEvent>
#include <algorithm>
#include <cstdint>

#include "Note/PresetList.h"

CPresetListWnd::CPresetListWnd(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PresetListWnd"));
    m_list = new CPresetList(this);
    setFocusProxy(m_list);
}

CPresetListWnd::~CPresetListWnd() = default;

bool CPresetListWnd::ScrollListTo(int position) {
    const int range = m_list->height() - height();
    if (range <= 0) return false;
    position = std::clamp(position, 0, 100);
    // A 240-pixel list in a 122-pixel viewport can move 118; position 50 gives 118 * 50 * 100 /
    // 10000 = 59, so the list goes to y -59. The 64-bit product cannot overflow.
    const int64_t offset = static_cast<int64_t>(range) * position * 100 / 10000;
    m_list->move(0, static_cast<int>(-offset));
    return true;
}

void CPresetListWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Corners rounded by one pixel: the four corner pixels are cut away.
    const int width = this->width(), height = this->height();
    QRegion region(0, 0, width, height);
    if (width > 2 && height > 2) {
        region -= QRegion(0, 0, 1, 1);
        region -= QRegion(width - 1, 0, 1, 1);
        region -= QRegion(0, height - 1, 1, 1);
        region -= QRegion(width - 1, height - 1, 1, 1);
    }
    setMask(region);
}
