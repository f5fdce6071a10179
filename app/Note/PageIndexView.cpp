// The bookmark tabs along the page's right edge on the canvas.

#include "Note/PageIndexView.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Common/KavelDialog.h"
#include "Note/PageIndexColors.h"
#include "PageIndexManager/PageIndexManager.h"

namespace {

// Tabs are drawn only up to this zoom ratio.
constexpr float kTabMaxZoomRatio = 150.0f;
// Page coordinates and sizes of the column (multiplied by the zoom ratio).
constexpr float kTabColumnTop = 50.0f;
constexpr float kTabWidth = 23.0f;
constexpr float kTabHeight = 32.0f;
constexpr float kTabCurrentWider = 5.0f;
constexpr float kTabCurrentLonger = 124.0f;
constexpr int kTabGap = 3;
// A title is written only above this zoom ratio, cut to its first 12 characters when longer
// than 13, in the UI face at the zoom ratio times this many tenths of a point.
constexpr float kTabMinTitleZoom = 0.4f;
constexpr int kTabLongestTitle = 13;
constexpr int kTabCutTitle = 12;
constexpr float kTabTitleTenthsOfPoint = 110.0f;
const QColor kTabUnknownColour(126, 126, 126);

// Truncation into int, saturating at its ends; NaN gives 0.
int64_t TruncateTab(double value) {
    // std::clamp lets NaN through, and casting NaN to an integer is undefined, so it is caught
    // first.
    if (std::isnan(value)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<int>::max());
    return static_cast<int64_t>(std::clamp(value, lo, hi));
}

// Brings a sum or difference of two int-sized values, worked out in 64 bits so that it can't
// overflow, back into int.
int SaturateTab(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

}  // namespace

struct CPageIndexView::Private {
    PageOffset offset;
    ControlCore::PageIndexManager* manager = nullptr;
};

CPageIndexView::CPageIndexView() : m_private(std::make_unique<Private>()) {}
CPageIndexView::~CPageIndexView() = default;

// The callback is asked once per tab on each draw. Without one each tab counts as -1, so none is
// drawn as the current tab and no title is written.
void CPageIndexView::SetPageIndexListener(PageOffset offset) {
    m_private->offset = std::move(offset);
}

QColor CPageIndexView::ColorOfName(const QString& name) {
    const int position = PageIndexColors::PositionOfName(name);
    if (position < 0) return kTabUnknownColour;
    return PageIndexColors::FromColorRef(PageIndexColors::kColorRefs[position]);
}

void CPageIndexView::DrawPageIndexTabs(ControlCore::PageIndexManager* manager, float zoomRatio,
                                       float frameStartX, float frameStartY, float panY,
                                       float pageWidth, QPainter* painter) {
    if (manager == nullptr || painter == nullptr || manager->getPageIndexCount() <= 0) return;
    if (!std::isfinite(zoomRatio) || zoomRatio <= 0.0f || zoomRatio > kTabMaxZoomRatio) return;
    m_private->manager = manager;
    const float ratio = zoomRatio;
    const float x0 = ratio * pageWidth + frameStartX;
    // A positive pan moves the column up and takes the place of the frame start: at ratio 2 a pan
    // of 20 gives 2 * (50 - 20) = 60, while a pan of 0 gives 100 + frameStartY.
    float y = panY > 0.0f ? ratio * (kTabColumnTop - panY) : ratio * kTabColumnTop + frameStartY;
    manager->clearPageIndexDraw();

    int current = -1;
    QColor currentColour;
    int64_t curLeft = 0, curTop = 0, curRight = 0, curBottom = 0;
    const int count = manager->getPageIndexCount();
    for (int i = 0; i < count; ++i) {
        const std::string colour = manager->getPageIndexColors(i);
        const std::string title = manager->getPageIndexTitles(i);
        const std::string id = manager->getPageIndexIds(i);
        // The first bookmark with an empty colour, title or id ends the column: it and those after
        // it are neither drawn nor recorded.
        if (colour.empty() || title.empty() || id.empty()) break;
        const int relation = m_private->offset ? m_private->offset(id) : -1;
        int64_t left = TruncateTab(x0);
        const int64_t top = TruncateTab(y);
        const int64_t right = TruncateTab(double(x0) + double(kTabWidth) * ratio);
        int64_t bottom = TruncateTab(double(y) + double(kTabHeight) * ratio);
        // The current tab grows to the left and downwards. At ratio 1 with x0 = 800 and y = 50 a
        // plain tab spans 800 to 823 and 50 to 82; the current one spans 795 to 823 and 50 to 206.
        if (relation == 0) {
            left = SaturateTab(left + TruncateTab(-double(kTabCurrentWider) * ratio));
            bottom = SaturateTab(bottom + TruncateTab(double(kTabCurrentLonger) * ratio));
        }
        const QColor fill = ColorOfName(QString::fromStdString(colour));
        if (right > left && bottom > top)
            painter->fillRect(QRect(SaturateTab(left), SaturateTab(top), SaturateTab(right - left),
                                    SaturateTab(bottom - top)),
                              fill);
        // The current tab is only remembered here. Its title is written after the loop, so that no
        // later tab's fill can cover it.
        if (relation == 0) {
            current = i;
            currentColour = fill;
            curLeft = left;
            curTop = top;
            curRight = right;
            curBottom = bottom;
        }
        // The next tab starts from this tab's real bottom, so a longer current tab pushes the rest
        // down. The gap is in canvas pixels and does not grow with the zoom: 82 gives 85, 206
        // gives 209.
        y = static_cast<float>(bottom + kTabGap);
        manager->setPageIndexDraw(
            i, ControlCore::PageIndexItem::Rect{SaturateTab(left), SaturateTab(top),
                                                SaturateTab(right), SaturateTab(bottom)});
    }

    if (current < 0 || curRight - curLeft <= 0 || !(ratio > kTabMinTitleZoom)) return;
    QString title = QString::fromStdString(manager->getPageIndexTitles(current));
    if (title.isEmpty()) return;
    if (PageIndexColors::CodePointCount(title) > kTabLongestTitle)
        title = PageIndexColors::LeftCodePoints(title, kTabCutTitle);
    // The size is cut to whole tenths of a point: ratio 1 gives 110, thus 11 points, and ratio
    // 0.55 gives 60, thus 6 points.
    const int tenths = SaturateTab(TruncateTab(double(ratio) * kTabTitleTenthsOfPoint));
    if (tenths <= 0) return;
    QFont font = UiLogFont;
    font.setPointSizeF(tenths / 10.0);
    font.setWeight(QFont::Normal);
    painter->save();
    painter->setFont(font);
    painter->setPen(Qt::white);
    // Opaque mode fills the text's background with the tab's own colour.
    painter->setBackgroundMode(Qt::OpaqueMode);
    painter->setBackground(currentColour);
    // The text runs downwards: rotated a quarter turn clockwise about its reference point, the
    // middle of its top edge at the tab's right edge, halfway down the tab.
    painter->translate(double(curRight - 1), double(curTop) + double(curBottom - curTop) / 2);
    // From here x runs down the canvas and y runs to the left. The rectangle below is therefore
    // centred on the tab's height and reaches inwards from its right edge.
    painter->rotate(90);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(title);
    painter->drawText(QRectF(-width / 2, 0, width, metrics.height()),
                      Qt::AlignHCenter | Qt::AlignTop, title);
    painter->restore();
}
