/*
 * Shows four mode buttons, of which at most one is checked, and keeps them in step with the edit
 * mode. A click travels from a button's commandIssued signal to the bar, which asks its owner
 * first and moves the check only on a non-zero answer. SetEditMode and NotePenChanged are the way
 * in from outside and change the display without asking. Each button turns its control id into a
 * set of pictures, from which Compose paints the face for the current state.
 */
#include "Note/NoteEditModeBar.h"

#include <QKeyEvent>
#include <QPainter>
#include <iterator>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "orvi/CGdiPlusBitmapResource.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kModeBarLogPrefix = "[APP] ";
constexpr QRgb kBarBack = 0xFFFAFAFA;

// The order of the fields is the slot order that LoadImages fills and Image() reads, 0 to 3. An id
// of 0 means no picture, and its slot stays null.
struct Faces {
    unsigned icon, normal, hover, selected;
};
// Pen button pictures by pen (0 fountain pen, 1 oblique pen, 2 ink pen, 3 pencil, 4 marker,
// 5 Chinese brush, 6 magic pen, 7 brush).
constexpr Faces kPenFaces[] = {
    {3861, 3686, 3687, 3688}, {3860, 3689, 3690, 3691}, {1803, 3692, 3693, 3694},
    {1800, 3695, 3696, 3697}, {1804, 3698, 3699, 3700}, {1801, 3701, 3702, 3703},
    {1805, 3852, 3851, 3849}, {1802, 3853, 3850, 3848},
};
// The other buttons, by mode 1 to 3.
constexpr Faces kModeFaces[] = {
    {0, 3624, 3625, 3626},
    {0, 3622, 3623, 3621},
    {0, 3627, 3628, 3629},
};
// The tool tips' strings, by mode.
constexpr int kTipIds[] = {59514, 59515, 59516, 59517};

}  // namespace

CNoteEditModeButton::CNoteEditModeButton(int ctrlId, QWidget* parent) : CSelectButton(parent) {
    SetIds(ctrlId, 0);
}

CNoteEditModeButton::~CNoteEditModeButton() = default;

bool CNoteEditModeButton::LoadImages(int pen) {
    // The mode is the distance from the first control id: button 32910 gives 2 and takes
    // kModeFaces[1], since that table starts at mode 1. An unknown id or pen returns before a slot
    // is touched, so the button keeps the pictures it had.
    const int mode = m_nCtrlId - CNoteEditModeBar::kPenButtonId;
    const Faces* faces = nullptr;
    if (mode == CNoteEditModeBar::kPen) {
        if (pen < 0 || pen >= static_cast<int>(std::size(kPenFaces))) return false;
        faces = &kPenFaces[pen];
        m_nPenIndex = pen;
    } else if (mode > 0 && mode <= static_cast<int>(std::size(kModeFaces))) {
        faces = &kModeFaces[mode - 1];
    } else {
        return false;
    }
    const unsigned ids[4] = {faces->icon, faces->normal, faces->hover, faces->selected};
    for (int slot = 0; slot < 4; ++slot)
        m_images[slot] = ids[slot] != 0 ? KavelPicture(ids[slot]) : nullptr;
    InvalidatePrepared();
    return true;
}

const QImage* CNoteEditModeButton::Image(int slot) const {
    if (slot < 0 || slot >= 4 || m_images[slot] == nullptr) return nullptr;
    return m_images[slot]->GetGdiplusBitmap();
}

QImage CNoteEditModeButton::Compose(int state) {
    const QSize size = this->size();
    if (size.isEmpty()) return {};
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(QColor::fromRgba(kBarBack));
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The last match wins, so a checked button shows slot 3 even under the pointer. Without a
    // picture for the slot only the bar colour is left.
    int slot = 1;
    if (state == kHover) slot = 2;
    if (state == kPressed || m_bChecked == 1) slot = 3;
    if (const QImage* face = Image(slot)) painter.drawImage(QRect(QPoint(0, 0), size), *face);
    if (m_nCtrlId == CNoteEditModeBar::kPenButtonId) {
        if (const QImage* icon = Image(0)) {
            const QPoint at = m_nPenIndex <= 1 ? QPoint(4, 13) : QPoint(6, 15);
            painter.drawImage(at, *icon);
        }
    }
    return out;
}

CNoteEditModeBar::CNoteEditModeBar(INoteEditModeBarOwner* owner, QWidget* parent)
    : QWidget(parent), m_pOwner(owner) {
    // The places join without gaps: 60 + 3 * 36 = 168, the width the bar takes below.
    static const QRect places[4] = {
        {0, 0, 60, 27}, {60, 0, 36, 27}, {96, 0, 36, 27}, {132, 0, 36, 27}};
    for (int mode = 0; mode < 4; ++mode) {
        auto* button = new CNoteEditModeButton(kPenButtonId + mode, this);
        button->m_clrBack = kBarBack;
        button->setFocusPolicy(Qt::NoFocus);
        button->LoadImages(m_nPen);
        button->setGeometry(places[mode]);
        button->setToolTip(KavelString(kTipIds[mode]));
        connect(button, &CPictureButton::commandIssued, this, &CNoteEditModeBar::OnClickedModeBtns);
        m_buttons[mode] = button;
    }
    resize(168, 27);
}

CNoteEditModeBar::~CNoteEditModeBar() = default;

CNoteEditModeButton* CNoteEditModeBar::GetButton(int mode) const {
    return mode >= 0 && mode < 4 ? m_buttons[mode] : nullptr;
}

// A mode outside 0 to 3 matches no button and so clears all four checks.
void CNoteEditModeBar::CheckButtons(int mode) {
    // SetCheck repaints only a button whose flag changes.
    for (int i = 0; i < 4; ++i) m_buttons[i]->SetCheck(i == mode ? 1 : 0);
}

void CNoteEditModeBar::OnClickedModeBtns(int id) {
    const int mode = id - kPenButtonId;
    if (mode < 0 || mode > 3) return;
    // A refusal, or a bar without an owner, leaves both the mode and the checks as they were.
    if (m_pOwner == nullptr || m_pOwner->OnEditModeRequest(0, mode) == 0) return;
    m_nMode = mode;
    ORVI_LOG(2, kModeBarLogPrefix, "CNoteEditModeBar::OnClickedModeBtns() - Mode: %d", mode);
    CheckButtons(mode);
}

void CNoteEditModeBar::SetEditMode(int mode) {
    m_nMode = mode;
    CheckButtons(mode);
}

void CNoteEditModeBar::NotePenChanged(int pen) {
    ORVI_LOG(2, kModeBarLogPrefix, "CNoteEditModeBar::NotePenChanged() - Pen: %d", pen);
    if (pen > kLastPen) return;
    m_nPen = pen;
    CheckButtons(kPen);
    // LoadImages can refuse a pen that passed the limit above, such as 8, because kPenFaces ends
    // at 7. The button then keeps its pictures and needs no repaint.
    if (m_buttons[kPen]->LoadImages(pen)) m_buttons[kPen]->update();
}

void CNoteEditModeBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // An accepted key event does not travel on to the parent widget, where a QDialog would
        // take Escape as a request to close.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CNoteEditModeBar::paintEvent(QPaintEvent*) {
    // The buttons cover the bar and draw themselves.
}
