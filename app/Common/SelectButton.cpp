/*
 * Draws a button face from slot pictures, a background and a caption, and turns mouse and keyboard
 * input into commandIssued. Compose builds the image for one state; ComposeKey covers the public
 * fields it reads that have no setter. Clicks take one of two paths: ordinary buttons leave the
 * press to the base class and answer its clicked signal, while the two ids of SendsItsOwnCommand
 * bypass the base class and emit on release.
 */
#include "Common/SelectButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "orvi/CGdiPlusBitmapResource.h"

CSelectButton::CSelectButton(QWidget* parent) : CPictureButton(parent) {
    // The id is read at the time of the click, so one given later by Create is the one sent.
    connect(this, &QAbstractButton::clicked, this, [this] { emit commandIssued(m_nCtrlId); });
}

CSelectButton::~CSelectButton() = default;

bool CSelectButton::Create(const QString& caption, unsigned, const QRect& rect, QWidget* parent,
                           int id, int data) {
    if (parent == nullptr) return false;
    // The ids go first because SendsItsOwnCommand reads the control id; its two buttons then take
    // the focus by Tab but not by a click.
    SetIds(id, data);
    if (SendsItsOwnCommand()) setFocusPolicy(Qt::TabFocus);
    setParent(parent);
    setText(caption);
    setGeometry(rect);
    // setParent hides the widget, so it has to be shown again.
    show();
    return true;
}

int CSelectButton::SetImages(unsigned normal, unsigned pressed, unsigned hover, unsigned disabled,
                             unsigned overlay) {
    const unsigned ids[5] = {normal, pressed, hover, disabled, overlay};
    for (int slot = 0; slot < 5; ++slot)
        if (ids[slot] != 0) m_pictures[slot] = KavelPicture(ids[slot]);
    InvalidatePrepared();
    update();
    return 1;
}

void CSelectButton::SetCheck(int checked) {
    if (checked == m_bChecked) return;
    m_bChecked = checked;
    update();
}

void CSelectButton::SetText(const QString& text) {
    m_strText = text;
    InvalidatePrepared();
    update();
}

bool CSelectButton::HasPicture(int slot) const {
    return slot >= 0 && slot < 5 && m_pictures[slot] != nullptr;
}

const QImage* CSelectButton::Picture(int slot) const {
    return HasPicture(slot) ? m_pictures[slot]->GetGdiplusBitmap() : nullptr;
}

uint64_t CSelectButton::ComposeKey() const {
    // The colour fills the upper 32 bits and the text size the lower ones, so a change to either
    // field gives another key: 0xFF000000 with size 12 gives 0xFF0000000000000C.
    return (uint64_t(m_clrBack) << 32) ^ uint64_t(m_nTextSize);
}

QImage CSelectButton::Compose(int state) {
    int slot = kSlotNormal;
    // Pressed or checked comes first, so a checked button shows the pressed picture even when
    // disabled. Hover and disabled fall back to the normal picture when their slot is empty; the
    // pressed slot has no fallback, and an empty one yields a null image.
    if (state == kPressed || m_bChecked == 1)
        slot = kSlotPressed;
    else if (state == kHover && HasPicture(kSlotHover))
        slot = kSlotHover;
    else if (state == kDisabled && HasPicture(kSlotDisabled))
        slot = kSlotDisabled;
    if (!HasPicture(slot)) return {};
    const QSize size = this->size();
    if (size.isEmpty()) return {};
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    QColor back = QColor::fromRgba(m_clrBack);
    if (m_clrBack == 0) {
        // The Active group is named so that the colour stays the same when the window loses
        // activation.
        back = palette().color(QPalette::Active, QPalette::Button);
        back.setAlpha(255);
    }
    out.fill(back);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The slot can hold an object whose picture did not load; the background, overlay and caption
    // are drawn all the same.
    if (const QImage* picture = Picture(slot))
        painter.drawImage(QRect(QPoint(0, 0), size), *picture);
    if (const QImage* overlay = Picture(kSlotOverlay)) {
        if (overlay->size() == size)
            painter.drawImage(QPoint(0, 0), *overlay);
        else
            painter.drawImage(QPoint(size.width() / 2 - overlay->width() / 2,
                                     size.height() / 2 - overlay->height() / 2),
                              *overlay);
    }
    if (!m_strText.isEmpty()) {
        QFont font = UiLogFont;
        if (font.family().isEmpty()) font.setStyleHint(QFont::SansSerif);
        // Qt accepts only pixel sizes above zero.
        font.setPixelSize(std::max(1, m_nTextSize));
        font.setWeight(QFont::Normal);
        font.setItalic(false);
        painter.setFont(font);
        painter.setPen(QColor(1, 1, 1));
        painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, m_strText);
    }
    return out;
}

void CSelectButton::mouseMoveEvent(QMouseEvent* event) {
    CPictureButton::mouseMoveEvent(event);
    emit mouseMoved(MouseKeyFlags(event->buttons(), event->modifiers()),
                    static_cast<int>(event->position().x()));
}

void CSelectButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (m_bRightPress != 1) return;
        m_nPressed = 2;
        update();
        CPictureButton::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    m_nPressed = 2;
    // As the base class never sees this press, clicked does not fire and the command is not sent
    // twice.
    if (SendsItsOwnCommand()) {
        update();
        return;
    }
    CPictureButton::mousePressEvent(event);
}

void CSelectButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (m_bRightPress != 1) return;
        m_nPressed = 0;
        update();
        CPictureButton::mouseReleaseEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    m_nPressed = 0;
    if (SendsItsOwnCommand()) {
        update();
        // Dragging off the button before letting go cancels the command.
        if (rect().contains(event->position().toPoint())) emit commandIssued(m_nCtrlId);
        return;
    }
    update();
    CPictureButton::mouseReleaseEvent(event);
}

void CSelectButton::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Return issues the command only while the pointer is over the button and no press is under
    // way; otherwise the base class handles the key.
    if (isReturn && isEnabled() && m_nPressed == 0 && m_bHover == 1) {
        emit commandIssued(m_nCtrlId);
        event->accept();
        return;
    }
    CPictureButton::keyPressEvent(event);
}
