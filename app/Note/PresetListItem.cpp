/*
 * Draws one list entry as a background tint, a preview image kept between paints and a separator
 * line, and turns mouse input into listener calls that carry the control id. The mouse handlers
 * and the hover timer set the press and hover flags, and paintEvent has Compose build the picture
 * from them. Compose calls FillPreview only when the cached preview is missing or has another
 * size. The listener therefore has to be set before the first paint: without one a blank preview
 * is cached and stays until ResetPreview or a resize.
 */
#include "Note/PresetListItem.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <memory>

#include "Common/CommonUtil.h"
#include "Common/PictureButton.h"
#include "Common/SelectButton.h"
#include "orvi/CGdiPlusBitmapResource.h"

namespace {

// The magic pen strip's height is the pen size x 10 / 25; sizes beyond this draw it no taller.
constexpr int kMaxStripHeight = 1000;

}  // namespace

CPresetListItem::CPresetListItem(QWidget* parent) : QAbstractButton(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // The tint waits for this callback; mouse moves only start the timer. A pointer that leaves
    // before it fires never lights the entry.
    InitHoverTimer(m_hoverTimer, this, [this] {
        m_bHover = 1;
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_pListener != nullptr) m_pListener->ClickItem(m_nCtrlId);
    });
}

CPresetListItem::~CPresetListItem() {
    m_pListener = nullptr;
}

bool CPresetListItem::CreateButton(const QString& caption, unsigned, const QRect& rect,
                                   QWidget* parent, int id, int) {
    if (parent == nullptr) return false;
    m_nCtrlId = id;
    // Changing the parent hides a widget, so show() has to follow, and the rectangle is read in
    // the new parent's coordinates.
    setParent(parent);
    setText(caption);
    setGeometry(rect);
    show();
    return true;
}

void CPresetListItem::CreateDeleteButton() {
    if (m_deleteButton != nullptr) return;
    const int width = this->width();
    m_deleteButton = new CSelectButton;
    // Placed from the width at this moment, and a later resize does not move it, so size the entry
    // first: a width of 168 puts the box at x 153 to 165.
    m_deleteButton->Create(QString(), 0, QRect(width - 15, 0, 13, 13), this, kDeleteButtonId, 0);
    m_deleteButton->setFocusPolicy(Qt::NoFocus);
    m_deleteButton->SetImages(kDeletePicture, kDeletePicture, kDeletePicture, kDeletePicture, 0);
    connect(m_deleteButton, &CPictureButton::commandIssued, this,
            &CPresetListItem::OnDeleteCommand);
}

void CPresetListItem::OnDeleteCommand(int id) {
    if (id == kDeleteButtonId && m_pListener != nullptr) m_pListener->DeleteItem(m_nCtrlId);
}

void CPresetListItem::FillPreview() {
    m_cachedPreview = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    m_cachedPreview.fill(Qt::transparent);
    if (m_pListener == nullptr) return;
    QPainter painter(&m_cachedPreview);
    if (m_pListener->GetItemPenName(m_nCtrlId) != QLatin1String("MagicPen")) {
        m_pListener->DrawItemPreview(&painter, m_nCtrlId);
        return;
    }
    // The magic pen draws nothing that a preview could show: its strip stands in, as tall as the
    // pen is wide. Only a real, positive size draws it.
    const float size10 = m_pListener->GetItemPenSize(m_nCtrlId) * 10.0f;
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> picture = KavelPicture(kMagicPenPicture);
    const QImage* strip = picture != nullptr ? picture->GetGdiplusBitmap() : nullptr;
    if (strip == nullptr || strip->isNull() || !std::isfinite(size10) || size10 <= 0.0f) return;
    const float scaled = size10 / 25.0f;
    // The cap is tested before the cast because converting a float too large for int is undefined.
    // Pen size 20 gives 200 / 25 = 8 pixels; size 2 gives 0.8, which truncates to 0 and draws
    // nothing.
    const int height = scaled >= kMaxStripHeight ? kMaxStripHeight : static_cast<int>(scaled);
    if (height <= 0) return;
    const int width = strip->width();
    painter.drawImage(
        QRect((this->width() - width) / 2, this->height() / 2 - height / 2, width, height), *strip);
}

QImage CPresetListItem::Compose() {
    const int width = this->width(), height = this->height();
    QImage out(size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // An entry without area gives a null image, which no painter can draw on.
    if (out.isNull()) return out;
    QPainter painter(&out);
    const QRect tinted(0, 0, width - 2, height);
    // Press wins over hover, and hover over the highlight. A disabled entry ignores the first two
    // but still shows the highlight. The tints leave the last two columns transparent, while the
    // white covers the full width.
    if (isEnabled() && m_nPressed != 0)
        painter.fillRect(tinted, QColor::fromRgba(kPressedFill));
    else if (isEnabled() && m_bHover != 0)
        painter.fillRect(tinted, QColor::fromRgba(kHoverFill));
    else if (m_bHighlighted != 0)
        painter.fillRect(tinted, QColor::fromRgba(kHighlightFill));
    else
        painter.fillRect(out.rect(), Qt::white);
    if (m_cachedPreview.isNull() || m_cachedPreview.size() != size()) FillPreview();
    painter.drawImage(QPoint(0, 0), m_cachedPreview);
    painter.setPen(QPen(QColor::fromRgba(kSeparator), 1));
    painter.drawLine(0, height - 1, width - 15, height - 1);
    return out;
}

void CPresetListItem::paintEvent(QPaintEvent*) {
    const QImage picture = Compose();
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture);
}

void CPresetListItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_nPressed = 2;
    QAbstractButton::mousePressEvent(event);
}

void CPresetListItem::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before the base class runs, since that call emits clicked and the listener is
    // entered from inside it.
    if (event->button() == Qt::LeftButton) m_nPressed = 0;
    QAbstractButton::mouseReleaseEvent(event);
}

void CPresetListItem::mouseMoveEvent(QMouseEvent* event) {
    // While a button is held the entry keeps the mouse, so moves from outside its rectangle arrive
    // here too and must end the hover.
    if (rect().contains(event->position().toPoint())) {
        if (m_bHover == 0 && !m_hoverTimer.isActive()) m_hoverTimer.start();
    } else {
        OnLeave();
    }
    QAbstractButton::mouseMoveEvent(event);
}

void CPresetListItem::leaveEvent(QEvent* event) {
    OnLeave();
    QAbstractButton::leaveEvent(event);
}

void CPresetListItem::OnLeave() {
    // Stopped before the flag is tested, or a pending timer would turn the hover on after the
    // pointer has gone.
    m_hoverTimer.stop();
    if (m_bHover == 0) return;
    m_bHover = 0;
    update();
}
