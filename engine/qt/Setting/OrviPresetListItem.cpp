/*
 * Shows one pen preset as a list row: a stroke preview with a delete button in the top right
 * corner. Create builds the row once from a preset and a pen manager, and until then the other
 * methods do nothing or return 0 or null. A left press and release on the button sends the parent
 * an OrviCommandEvent carrying the row's id, while a release elsewhere in the row reports a click
 * to a parent that is an OrviPenPresetListAdapter.
 */
#include "orvi/OrviPresetListItem.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdint>

#include "CommandEvent/OrviCommandEvent.h"
#include "Setting/CSingleDrawBitmap.h"
#include "orvi/OrviPenPluginManager.h"
#include "orvi/OrviPenPresetInfo.h"
#include "orvi/OrviPenPresetListAdapter.h"
#include "orvi/OrviPenPreview.h"
#include "orvi/String.h"

namespace Orvi {
namespace {

constexpr unsigned kDeleteDown = 5129;
constexpr unsigned kDeleteUp = 5128;
constexpr unsigned kPresetLeftButton = 1;

}  // namespace

struct OrviPresetListItemBody {
    OrviPenPresetInfo info;
    CSingleDrawBitmap deleteButton;
    std::unique_ptr<OrviPenPreview> preview;
    std::unique_ptr<OrviPenPluginManager> penManager;
    int id = 0;
};

OrviPresetListItem::OrviPresetListItem() : QWidget(nullptr) {}

// The preview holds a raw pointer to the pen manager, so it has to go first. Default destruction
// runs in reverse order of declaration and would free the manager before the preview.
OrviPresetListItem::~OrviPresetListItem() {
    if (!m_impl) return;
    m_impl->preview.reset();
    m_impl->penManager.reset();
}

int OrviPresetListItem::Create(const QString&, unsigned, const Rect& rect, QWidget* parent, int id,
                               OrviPenPluginManager* manager, OrviPenPresetInfo* preset) {
    // Ownership is taken before anything can return, so the manager is also freed when the row
    // already exists and Create gives 0.
    std::unique_ptr<OrviPenPluginManager> pens(manager);
    if (m_impl) return 0;
    m_impl = std::make_unique<OrviPresetListItemBody>();
    OrviPresetListItemBody& b = *m_impl;
    b.id = id;
    b.penManager = std::move(pens);
    if (preset) {
        b.info.setColor(preset->getColor());
        b.info.setFlag(preset->getFlag());
        if (String* name = preset->getPenName()) b.info.setPenName(*name);
        b.info.setPenSize(preset->getPenSize());
        if (String* picture = preset->getPresetImageName()) b.info.setPresetImageName(*picture);
        b.info.setPresetOrder(preset->getPresetOrder());
    }
    setParent(parent);
    // The difference is taken in 64 bits because extreme edges would overflow an int. Left 100 and
    // right 40 give -60, clamped to 0.
    const int w = static_cast<int>(std::clamp<int64_t>(int64_t{rect.right} - rect.left, 0, 16384));
    const int h = static_cast<int>(std::clamp<int64_t>(int64_t{rect.bottom} - rect.top, 0, 16384));
    setGeometry(rect.left, rect.top, w, h);

    b.deleteButton.create(nullptr, Rect{w - 30, 10, w, 30}, 0);
    b.deleteButton.LoadBitmaps(kDeleteDown, kDeleteUp, kDeleteUp);
    // The preview is stored only if Construct succeeds. Otherwise the row is painted without a
    // stroke and Create still returns 1.
    auto preview = std::make_unique<OrviPenPreview>();
    if (preview->Construct()) {
        preview->SetPenPlugin(b.penManager.get());
        preview->SetRect(10, 10, w - 10, h - 10);
        preview->OnSize(0, w, h);
        preview->SetPenType(b.info.getPenName());
        const int color = b.info.getColor();
        // The top byte is the alpha: 0x80FF0000 gives 128. Shifting the signed value would carry
        // the sign down and give -128.
        preview->SetStrokeAlpha(static_cast<int>(static_cast<uint32_t>(color) >> 24));
        preview->SetStrokeColor(color);
        preview->SetStrokeSize(b.info.getPenSize());
        b.preview = std::move(preview);
    }
    show();
    return 1;
}

void OrviPresetListItem::setID(int id) {
    if (m_impl) m_impl->id = id;
}

int OrviPresetListItem::getID() const {
    return m_impl ? m_impl->id : 0;
}

OrviPenPresetInfo* OrviPresetListItem::Info() const {
    return m_impl ? &m_impl->info : nullptr;
}

void OrviPresetListItem::paintEvent(QPaintEvent*) {
    if (!m_impl) return;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_impl->preview) m_impl->preview->OnPaint(&painter);
    m_impl->deleteButton.OnDraw(&painter);
}

void OrviPresetListItem::mousePressEvent(QMouseEvent* event) {
    if (!m_impl || event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    m_impl->deleteButton.OnLButtonDown(kPresetLeftButton, at.x(), at.y());
    update();
}

void OrviPresetListItem::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_impl || event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    if (m_impl->deleteButton.OnLButtonUp(kPresetLeftButton, at.x(), at.y())) {
        // The list removes this row; it ends after this handler.
        if (QWidget* list = parentWidget()) {
            OrviCommandEvent command(m_impl->id, 0);
            QCoreApplication::sendEvent(list, &command);
        }
        // Leaving here keeps a release on the delete button from also counting as a click on the
        // row.
        return;
    }
    update();
    // Qt delivers the release to the widget that was pressed even if the pointer has left it, so
    // the position is checked.
    if (rect().contains(at))
        if (auto* list = dynamic_cast<OrviPenPresetListAdapter*>(parentWidget()))
            list->OnRowClicked(m_impl->id);
}

void OrviPresetListItem::leaveEvent(QEvent*) {
    if (!m_impl) return;
    m_impl->deleteButton.OnMouseLeave(0, 0, 0);
    update();
}

}  // namespace Orvi
