/*
 * Paints the button's face and turns clicks and Return into commandIssued. Compose layers the
 * background pieces, the picture and the caption into one image for a state. SetIcon and SetPieces
 * drop the prepared images when a picture changes, while the caption and its colours, which owners
 * write directly, are folded into ComposeKey instead. The mouse handlers keep m_nPressed set from
 * press to release.
 */
#include "Note/SImageButton.h"

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QString>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "orvi/CGdiPlusBitmapResource.h"

namespace {

// The size is in pixels because Compose places captions at fixed pixel positions. The sans-serif
// hint matters only when UiLogFont names no family.
QFont ImageButtonCaptionFont(int pixels) {
    QFont font = UiLogFont;
    if (font.family().isEmpty()) font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

}  // namespace

const QImage* LoadedPicture(const std::unique_ptr<Orvi::CGdiPlusBitmapResource>& picture) {
    if (picture == nullptr) return nullptr;
    const QImage* image = picture->GetGdiplusBitmap();
    return image != nullptr && !image->isNull() ? image : nullptr;
}

// With a left piece and a width of 100, c is 5: the middle covers x 5 to 94 and the right piece x
// 95 to 99. Without a left piece c is 0, so the middle takes the whole width and no right piece is
// drawn.
int DrawButtonPieces(QPainter& painter, QSize size, const QImage* left, const QImage* middle,
                     const QImage* right) {
    const int w = size.width();
    const int h = size.height();
    int c = 0;
    if (left != nullptr) {
        painter.drawImage(QRect(0, 0, 5, h), *left);
        c = 5;
    }
    // At a width of 10 or less the two caps leave no room for a middle.
    if (middle != nullptr && w - 2 * c > 0)
        painter.fillRect(QRect(c, 0, w - 2 * c, h), QBrush(*middle));
    if (right != nullptr && c > 0) painter.drawImage(QRect(w - c, 0, c, h), *right);
    return c;
}

CSImageButton::CSImageButton(QWidget* parent) : CPictureButton(parent) {
    // The id is read when the click arrives, so one assigned after construction is the one sent.
    connect(this, &QAbstractButton::clicked, this, [this] { emit commandIssued(m_nCtrlId); });
}

CSImageButton::~CSImageButton() = default;

bool CSImageButton::CreateButton(const QString& caption, unsigned, const QRect& rect,
                                 QWidget* parent, int id, int data) {
    return CreateAt(caption, rect, parent, id, data);
}

void CSImageButton::SetIcon(unsigned id) {
    m_picture = KavelPicture(id);
    InvalidatePrepared();
    update();
}

void CSImageButton::SetPieces(int state, unsigned left, unsigned middle, unsigned right) {
    // Compose picks its set with the same mapping; the two must change together.
    const int set = state == kPressed ? 1 : state == kHover ? 2 : 0;
    const unsigned ids[3] = {left, middle, right};
    for (int i = 0; i < 3; ++i) m_pieces[set][i] = ids[i] != 0 ? KavelPicture(ids[i]) : nullptr;
    InvalidatePrepared();
    update();
}

const QImage* CSImageButton::Piece(int set, int which) const {
    return LoadedPicture(m_pieces[set][which]);
}

uint64_t CSImageButton::ComposeKey() const {
    uint64_t key = qHash(m_strCaption, 0x5eed);
    // Multiplying before each xor makes the order of the parts count. The two colours fill the
    // upper and lower 32 bits.
    key = key * 1000003u ^ uint64_t(uint32_t(m_nCaptionId));
    key = key * 1000003u ^ (uint64_t(m_pressedColor) << 32 | m_restColor);
    return key;
}

QImage CSImageButton::Compose(int state) {
    const QSize size = this->size();
    if (size.isEmpty()) return {};
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    QPainter painter(&out);
    const int set = state == kPressed ? 1 : state == kHover ? 2 : 0;
    const int c = DrawButtonPieces(painter, size, Piece(set, 0), Piece(set, 1), Piece(set, 2));
    if (const QImage* picture = LoadedPicture(m_picture)) painter.drawImage(QPoint(c, 0), *picture);
    const QColor colour = QColor::fromRgba(state == kPressed ? m_pressedColor : m_restColor);
    if (m_nCaptionId != 0) {
        painter.setFont(ImageButtonCaptionFont(13));
        painter.setPen(colour);
        // The empty rectangle serves only as an anchor: with TextDontClip the text runs on from
        // (34, 5).
        painter.drawText(QRectF(34, 5, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                         KavelString(m_nCaptionId));
    } else if (!m_strCaption.isEmpty()) {
        painter.setFont(ImageButtonCaptionFont(20));
        painter.setPen(colour);
        painter.drawText(QRectF(0, 0, 100, 32), Qt::AlignCenter, m_strCaption);
    }
    return out;
}

void CSImageButton::OnMouseLeave() {
    // The pressed look lasts until the button comes up, wherever the pointer is.
    const int pressed = m_nPressed;
    CPictureButton::OnMouseLeave();
    m_nPressed = pressed;
}

void CSImageButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_nPressed = 2;
        update();
    }
    CPictureButton::mousePressEvent(event);
}

void CSImageButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Cleared before the base call, because clicked is emitted while the release is handled
        // and its receivers should find the button up.
        m_nPressed = 0;
        update();
    }
    CPictureButton::mouseReleaseEvent(event);
}

void CSImageButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Emitted directly, without clicked, so the command goes out once; accepting the key keeps
        // it from the parent.
        emit commandIssued(m_nCtrlId);
        event->accept();
        return;
    }
    CPictureButton::keyPressEvent(event);
}
