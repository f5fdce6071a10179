/*
 * Builds up to three pen items from the host's pen list and keeps their look, and the sample
 * stroke, in step with the current pen. Create turns pen names into list positions, and a position
 * then serves as its item's id. A press only changes which item looks chosen; the switch happens
 * when an item reports a click to OnClick, which passes the id to the host. The host answers
 * through the setters, which go straight to the preview without asking for a repaint, so the
 * caller has to ask for one.
 */
#include "Setting/CPenSelectingView.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdint>

#include "Setting/CPenSettingViewWnd.h"
#include "Setting/SettingPanel.h"
#include "orvi/List.h"
#include "orvi/OrviPenPluginManager.h"
#include "orvi/OrviPluginInfo.h"
#include "orvi/SdkUtils.h"
#include "orvi/String.h"

namespace Orvi {
namespace {

constexpr unsigned kPanelTile = 5040;
constexpr unsigned kPanelLeft = 5041;
constexpr unsigned kPanelRight = 5042;
constexpr int kPanelOverhang = 10;
constexpr unsigned kLeftButtonFlag = 1;
// The three pens the strip shows, in its order, and each picture's left and right edge.
constexpr const char* kPens[] = {"Pencil", "InkPen", "Marker"};
// At a width of 141 neighbours overlap: the first item ends at 179 where the second began at 170,
// and the second ends at 311 where the third began at 301.
constexpr int kItemLeft[] = {38, 170, 301};
constexpr int kItemWidth = 141;
constexpr int kPreviewLeft = 36;
constexpr int kPreviewTop = 90;
constexpr int kPreviewRight = 440;

// The pointer belongs to the QString and is good only while that string lives unchanged, so the
// names are kept in the PenItem.
const char16_t* Utf16(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

}  // namespace

CPenSelectingView::CPenSelectingView(CPenSettingViewWnd* host) : QWidget(host), m_host(host) {}

CPenSelectingView::~CPenSelectingView() = default;

// Items are appended and never cleared, so this is to be called once. Without a host or a list the
// strip has no items but still gets its preview.
bool CPenSelectingView::Create(int left, int top, int right, int bottom) {
    setGeometry(SettingGeometry(left, top, right, bottom));
    const int h = height();

    List* pens = m_host ? m_host->GetPenPluginInfoList() : nullptr;
    m_penCount = pens ? pens->GetCount() : 0;
    // Each pen's place in the list (the last of that name); an absent pen keeps place 0.
    int positions[3] = {0, 0, 0};
    for (int i = 0; i < m_penCount; ++i) {
        auto* entry = static_cast<OrviPenPluginInfo*>(pens->Get(i));
        String* name = entry ? entry->GetPenName() : nullptr;
        if (!name) continue;
        for (int k = 0; k < 3; ++k)
            if (name->CompareTo(kPens[k]) == 0) positions[k] = i;
    }
    for (int k = 0; k < 3 && pens; ++k) {
        auto* entry = static_cast<OrviPenPluginInfo*>(pens->Get(positions[k]));
        OrviPluginInfo* info = entry ? entry->GetPluginInfo() : nullptr;
        // An entry without plugin info adds no item, so there may be fewer than three, and an
        // item's index need not equal k.
        if (!info) continue;
        PenItem item;
        item.bitmap = std::make_unique<CSingleDrawBitmap>();
        item.bitmap->create(nullptr, Rect{kItemLeft[k], 0, kItemLeft[k] + kItemWidth, h},
                            positions[k]);
        item.bitmap->SetListener(this);
        item.selectedIcon = SdkUtils::String::Set(info->selectedIconImageUri);
        item.icon = SdkUtils::String::Set(info->iconImageUri);
        item.bitmap->LoadBitmaps(Utf16(item.selectedIcon), Utf16(item.icon),
                                 Utf16(item.selectedIcon));
        m_items.push_back(std::move(item));
    }
    m_preview.Construct();
    m_preview.SetPenPlugin(m_host ? m_host->GetPenPluginManager() : nullptr);
    // The same area is given as edges and then as a size: 440 - 36 = 404 wide, and as high as what
    // is left below row 90.
    m_preview.SetRect(kPreviewLeft, kPreviewTop, kPreviewRight, h);
    m_preview.OnSize(0, kPreviewRight - kPreviewLeft, h - kPreviewTop);
    show();
    return true;
}

const CSingleDrawBitmap* CPenSelectingView::Item(int i) const {
    return i >= 0 && i < ItemCount() ? m_items[i].bitmap.get() : nullptr;
}

// Only the middle picture differs between the chosen item and the others. Nothing is repainted
// here; the callers do that.
void CPenSelectingView::MarkChosen(int chosen) {
    m_chosen = chosen;
    for (int i = 0; i < ItemCount(); ++i) {
        PenItem& item = m_items[i];
        const QString& up = i == chosen ? item.selectedIcon : item.icon;
        item.bitmap->LoadBitmaps(Utf16(item.selectedIcon), Utf16(up), Utf16(item.selectedIcon));
    }
}

// Takes a place in the host's list, not an item index: with ids 2, 1 and 4, position 4 marks item
// 2. A position no item has leaves the old mark, and if items share an id the first one wins.
void CPenSelectingView::setPenId(int position) {
    if (ItemCount() == 3) {
        for (int i = 0; i < 3; ++i) {
            if (m_items[i].bitmap->Id() == position) {
                MarkChosen(i);
                break;
            }
        }
    }
    update();
}

void CPenSelectingView::setStrokeSize(float size) {
    m_preview.SetStrokeSize(size);
}

float CPenSelectingView::getStrokeSize() {
    return m_preview.GetStrokeSize();
}

void CPenSelectingView::setStrokeAlpha(int alpha) {
    m_preview.SetStrokeAlpha(alpha);
}

int CPenSelectingView::getStrokeAlpha() {
    return m_preview.GetStrokeAlpha();
}

void CPenSelectingView::setStrokeColor(int argb) {
    m_preview.SetStrokeColor(argb);
}

int CPenSelectingView::getStrokeColor() {
    return m_preview.GetStrokeColor();
}

void CPenSelectingView::setPenType(const QString& name) {
    // The converted name is owned here and freed on return.
    std::unique_ptr<String> type(SdkUtils::String::Set(name));
    m_preview.SetPenType(type.get());
}

QString CPenSelectingView::getPenType() {
    return SdkUtils::String::Set(m_preview.GetPenType());
}

void CPenSelectingView::setPenPlugin(OrviPenPluginManager* manager) {
    m_preview.SetPenPlugin(manager);
}

void CPenSelectingView::OnClick(int id) {
    // This only queues the paint, so the strip is drawn after the host has switched the pen.
    update();
    if (m_host) m_host->penTypeSetting(id);
}

void CPenSelectingView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        int hit = -1;
        // The loop does not stop at the first hit. At x = 175 both the first and the second item
        // may take the press, and the later one, painted on top, is marked.
        for (int i = 0; i < ItemCount(); ++i)
            if (m_items[i].bitmap->OnLButtonDown(kLeftButtonFlag, at.x(), at.y())) hit = i;
        if (hit >= 0) MarkChosen(hit);
    }
    update();
}

void CPenSelectingView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        // An item's click may switch the host's pen, which never ends the strip or its items.
        for (int i = 0; i < ItemCount(); ++i) m_items[i].bitmap->OnLButtonUp(0, at.x(), at.y());
    }
    update();
}

void CPenSelectingView::paintEvent(QPaintEvent*) {
    const int w = width();
    const int h = height();
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The extra 10 rows fall below the widget and are clipped away.
    DrawTiledBand(p, 0, w, h + kPanelOverhang, kPanelLeft, kPanelTile, kPanelRight);
    p.fillRect(QRect(7, h - 2, w - 14, 1), QColor(222, 223, 223));
    p.fillRect(QRect(7, h - 1, w - 14, 1), Qt::white);
    // The items are drawn last, over the band and the sample stroke.
    m_preview.OnPaint(&p);
    for (PenItem& item : m_items) item.bitmap->OnDraw(&p);
}

}  // namespace Orvi
