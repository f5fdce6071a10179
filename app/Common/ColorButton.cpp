#include "Common/ColorButton.h"

#include <QMouseEvent>
#include <QPainter>

#include "Common/CommonUtil.h"
#include "orvi/CGdiPlusBitmapResource.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

}  // namespace

CColorButton::CColorButton(QWidget* parent) : CPictureButton(parent) {
    ORVI_LOG(0, kLogPrefix, "PreSubclassWindow()");
    connect(this, &QAbstractButton::clicked, this, [this] { emit commandIssued(m_nCtrlId); });
}

CColorButton::~CColorButton() {
    ORVI_LOG(0, kLogPrefix, "OnDestroy()");
}

bool CColorButton::Create(const QString& caption, unsigned, const QRect& rect, QWidget* parent,
                          int id, int data) {
    if (parent == nullptr) return false;
    SetIds(id, data);
    setParent(parent);
    setText(caption);
    setGeometry(rect);
    show();
    return true;
}

void CColorButton::SetSlotImage(int slot, unsigned id) {
    if (slot < 0 || slot >= 8 || id == 0) return;
    m_pictures[slot] = KavelPicture(id);
    InvalidatePrepared();
    update();
}

int CColorButton::SetImages(unsigned normal, unsigned pressed, unsigned hover, unsigned disabled,
                            int showColor) {
    SetSlotImage(kSlotNormal, normal);
    SetSlotImage(kSlotPressed, pressed);
    SetSlotImage(kSlotHover, hover);
    SetSlotImage(kSlotDisabled, disabled);
    m_bShowColor = showColor;
    return 1;
}

void CColorButton::SetColor(uint32_t value) {
    m_nAlpha = static_cast<int>(value >> 24);
    const uint32_t r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
    m_clrSwatch = static_cast<int>((r << 16) | (g << 8) | b);
    update();
}

const QImage* CColorButton::Picture(int slot) const {
    return HasPicture(slot) ? m_pictures[slot]->GetGdiplusBitmap() : nullptr;
}

uint64_t CColorButton::ComposeKey() const {
    // Everything owners set directly, folded together.
    uint64_t key = m_clrBack;
    for (int v : {m_nHoverPart, m_clrSwatch, m_nAlpha, m_bShowColor, m_rcColor.left(),
                  m_rcColor.top(), m_rcColor.right(), m_rcColor.bottom()})
        key = key * 1000003u ^ static_cast<uint32_t>(v);
    return key;
}

QImage CColorButton::Compose(int state) {
    int slot = kSlotNormal;
    if (state == kPressed || m_bChecked == 1)
        slot = kSlotPressed;
    else if (state == kHover)
        slot = HasPicture(kSlotHover) ? kSlotHover
                                      : (m_nHoverPart == 1 ? kSlotHoverLeft : kSlotHoverRight);
    else if (state == kDisabled)
        slot = HasPicture(kSlotDisabled) ? kSlotDisabled : kSlotNormal;
    if (!HasPicture(slot)) return {};
    const QSize size = this->size();
    if (size.isEmpty()) return {};
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(m_clrBack != 0 ? QColor::fromRgba(m_clrBack) : QColor(250, 250, 250));
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (const QImage* picture = Picture(slot))
        painter.drawImage(QRect(QPoint(0, 0), size), *picture);
    const QImage* a = Picture(kSlotOverlayA);
    const QImage* b = Picture(kSlotOverlayB);
    if (a && b) {
        painter.drawImage(QPoint(3, 6), *a);
        painter.drawImage(QPoint(26, 0), *b);
    }
    if (m_bShowColor == 1 && state != kDisabled) {
        const QRgb rgb = static_cast<QRgb>(m_clrSwatch) & 0xFFFFFFu;
        painter.fillRect(m_rcColor,
                         QColor::fromRgba((static_cast<QRgb>(m_nAlpha & 0xFF) << 24) | rgb));
    }
    return out;
}

void CColorButton::OnMouseHover(int x) {
    m_bHover = 1;
    m_nHoverPart = x < kColorPartRight + 1 ? 1 : 2;
    update();
}

void CColorButton::OnMouseLeave() {
    m_nHoverPart = 0;
    CPictureButton::OnMouseLeave();
    m_bDropPart = 0;
}

void CColorButton::mousePressEvent(QMouseEvent* event) {
    ORVI_LOG(0, kLogPrefix, "OnLButtonDown()");
    if (event->button() == Qt::LeftButton) {
        const int x = static_cast<int>(event->position().x());
        m_bDropPart = x > kColorPartRight ? 1 : 0;
        m_nHoverPart = m_bDropPart ? 2 : 1;
        m_nPressed = 2;
    }
    CPictureButton::mousePressEvent(event);
}

void CColorButton::mouseReleaseEvent(QMouseEvent* event) {
    ORVI_LOG(0, kLogPrefix, "OnLButtonUp()");
    if (event->button() == Qt::LeftButton) {
        m_nHoverPart = 0;
        m_nPressed = 0;
    }
    CPictureButton::mouseReleaseEvent(event);
}
