/*
 * Composes a button face for a given state from three edge and middle pieces, an icon and a
 * caption, and issues the command on a click or on Return or Enter. The loaders each fill one row
 * of m_pieces and Compose picks the row by state. They and SetIcon call InvalidatePrepared before
 * asking for a repaint.
 */
#include "Note/PrintButton.h"

#include <QBrush>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QString>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Note/SImageButton.h"
#include "orvi/CGdiPlusBitmapResource.h"

namespace {}  // namespace

CPrintButton::CPrintButton(QWidget* parent) : CPictureButton(parent) {
    // The id is read when the click arrives, so one set later through SetCtrlId is the one sent.
    connect(this, &QAbstractButton::clicked, this, [this] { emit commandIssued(m_nCtrlId); });
}

CPrintButton::~CPrintButton() = default;

bool CPrintButton::CreateButton(const QString& caption, unsigned, const QRect& rect,
                                QWidget* parent, int id, int data) {
    return CreateAt(caption, rect, parent, id, data);
}

void CPrintButton::SetIcon(unsigned id) {
    m_icon = KavelPicture(id);
    InvalidatePrepared();
    update();
}

void CPrintButton::LoadPieces(int set, unsigned first) {
    // Takes three consecutive pictures as left, middle and right: set 2 with first 931 loads 931,
    // 932 and 933. The set must be 0 to 2.
    for (unsigned i = 0; i < 3; ++i) m_pieces[set][i] = KavelPicture(first + i);
    InvalidatePrepared();
    update();
}

void CPrintButton::LoadNormalImages() {
    LoadPieces(0, 928);
}
void CPrintButton::LoadHoverImages() {
    LoadPieces(2, 931);
}
void CPrintButton::LoadPressedImages() {
    LoadPieces(1, 934);
}

QImage CPrintButton::Compose(int state) {
    const QSize size = this->size();
    if (size.isEmpty()) return {};
    const int w = size.width();
    const int h = size.height();
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    QPainter painter(&out);
    // The rows are ordered rest, pressed, hover, and any other state falls back to rest.
    const int set = state == kPressed ? 1 : state == kHover ? 2 : 0;
    if (const QImage* left = LoadedPicture(m_pieces[set][0]))
        painter.drawImage(QRect(0, 0, 5, h), *left);
    // The middle is tiled, not stretched, between the two 5-pixel ends: at width 73 it covers 63
    // pixels from x 5. At width 10 or less there is no room for it.
    if (const QImage* middle = LoadedPicture(m_pieces[set][1]); middle != nullptr && w > 10)
        painter.fillRect(QRect(5, 0, w - 10, h), QBrush(*middle));
    if (const QImage* right = LoadedPicture(m_pieces[set][2]))
        painter.drawImage(QRect(w - 5, 0, 5, h), *right);
    if (const QImage* icon = LoadedPicture(m_icon)) painter.drawImage(QRect(10, 6, 16, 16), *icon);
    QFont font = UiLogFont;
    if (font.family().isEmpty()) font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    painter.setFont(font);
    painter.setPen(state == kPressed ? QColor(Qt::white) : QColor(Qt::black));
    // The rectangle has no size and serves only as the text's top left corner; TextDontClip lets
    // the caption run past it.
    painter.drawText(QRectF(34, 5, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                     KavelString(kCaptionId));
    return out;
}

void CPrintButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_nPressed = 2;
        update();
    }
    CPictureButton::mousePressEvent(event);
}

void CPrintButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_nPressed = 0;
        update();
    }
    CPictureButton::mouseReleaseEvent(event);
}

void CPrintButton::keyPressEvent(QKeyEvent* event) {
    // Both the main and the keypad key count. The command is sent directly and the event accepted,
    // so it does not reach the parent as well.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit commandIssued(m_nCtrlId);
        event->accept();
        return;
    }
    CPictureButton::keyPressEvent(event);
}
