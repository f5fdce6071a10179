/*
 * Joins three parts into one popup: the preset list in its holder, the scroll bar beside it, and
 * the owner that knows the presets. List reports go through PresetListListenerImpl to the owner,
 * while scrolling runs both ways between bar and list. Bar and wheel positions go to the holder's
 * ScrollListTo, and keyboard scrolling comes back through OnScrollChanged to PlaceHandle.
 * SetListener must be called for the presets to have names, sizes and previews, and SetPresetCount
 * fills the list.
 */
#include "Note/PresetListDialog.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWheelEvent>
#include <algorithm>

#include "Common/CommonUtil.h"
#include "Note/PresetList.h"
#include "Note/PresetListDialogScroll.h"
#include "Note/PresetListWnd.h"
#include "Note/PresetScrollHandle.h"
#include "orvi/CGdiPlusBitmapResource.h"

namespace {

// The frame's pieces: corners, edges and sides (the middle piece is not used; the inside is
// white).
enum FramePiece { kTopLeft, kTop, kTopRight, kLeft, kRight, kBottomLeft, kBottom, kBottomRight };
// Indexed by FramePiece, so the order must follow that enum.
constexpr unsigned kFramePictures[8] = {833, 834, 835, 836, 838, 839, 840, 841};
constexpr unsigned kTrackPictures[3] = {861, 862, 863};
constexpr int kWheelDelta = 120;

// The height of 122 holds three entries of 40 but not a fourth, which is the limit kVisibleEntries
// stands for. The holder ends at x 171, leaving one pixel before the bar.
const QRect kHolderRect(3, 1, 168, 122);
const QRect kScrollRect(172, 4, 3, 115);

const QImage* FramePieceImage(const std::unique_ptr<Orvi::CGdiPlusBitmapResource>& piece) {
    const QImage* image = piece != nullptr ? piece->GetGdiplusBitmap() : nullptr;
    return image != nullptr && !image->isNull() ? image : nullptr;
}

}  // namespace

// Turns the list's reports into calls on the popup's owner.
class CPresetListDialog::PresetListListenerImpl : public CPresetList::IPresetListListener {
public:
    explicit PresetListListenerImpl(CPresetListDialog* dialog) : m_dialog(dialog) {}
    ~PresetListListenerImpl() override { m_dialog = nullptr; }

    void DrawPresetPreview(QPainter* painter, int index) override {
        if (IPresetListDialogListener* owner = Owner()) owner->DrawPenPresetPreview(painter, index);
    }
    // The owner is told before the popup hides. The popup hides even when no owner listens.
    void OnPresetSelected(int index) override {
        if (m_dialog == nullptr) return;
        if (IPresetListDialogListener* owner = Owner()) owner->SelectPresetByIndex(index);
        m_dialog->hide();
    }
    void OnPresetDeleted(int index) override {
        if (m_dialog == nullptr) return;
        if (IPresetListDialogListener* owner = Owner()) owner->DeletePresetByIndex(index);
        // The list has already dropped the entry, so this is the new count. Disabling the bar also
        // hides its handle.
        if (m_dialog->GetList()->GetItemCount() <= kVisibleEntries)
            m_dialog->m_scroll->setEnabled(false);
    }
    void OnScrollChanged(int position) override {
        if (m_dialog != nullptr) m_dialog->PlaceHandle(position);
    }
    QString GetPresetPenName(int index) override {
        IPresetListDialogListener* owner = Owner();
        return owner != nullptr ? owner->GetPresetPenName(index) : QString();
    }
    float GetPresetPenSize(int index) override {
        IPresetListDialogListener* owner = Owner();
        return owner != nullptr ? owner->GetPresetPenSize(index) : 0.0f;
    }
    int GetPresetPenAlpha(int index) override {
        IPresetListDialogListener* owner = Owner();
        return owner != nullptr ? owner->GetPresetPenAlpha(index) : 0;
    }

private:
    IPresetListDialogListener* Owner() const {
        return m_dialog != nullptr ? m_dialog->m_pListener : nullptr;
    }

    CPresetListDialog* m_dialog;
};

CPresetListDialog::CPresetListDialog(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("PresetListDialog"));
    for (int i = 0; i < 8; ++i) m_frame[i] = KavelPicture(kFramePictures[i]);
    OnInitDialog();
}

// The list lets go of its listener before that object is destroyed. The bar and holder are deleted
// here, which takes them off the dialog's child list, so QObject does not delete them again.
CPresetListDialog::~CPresetListDialog() {
    if (CPresetList* list = GetList()) list->SetListener(nullptr);
    m_listListener.reset();
    m_pListener = nullptr;
    delete m_scroll;
    delete m_holder;
}

CPresetList* CPresetListDialog::GetList() const {
    return m_holder != nullptr ? m_holder->GetList() : nullptr;
}

void CPresetListDialog::OnInitDialog() {
    m_holder = new CPresetListWnd(this);
    m_listListener = std::make_unique<PresetListListenerImpl>(this);
    m_holder->GetList()->SetListener(m_listListener.get());
    m_holder->setGeometry(kHolderRect);
    m_holder->show();
    m_scroll = new CPresetListDialogScroll(this);
    m_scroll->SetCtrlId(kScrollId);
    m_scroll->setGeometry(kScrollRect);
    m_scroll->show();
    connect(m_scroll, &CPresetListDialogScroll::customDraw, this,
            &CPresetListDialog::OnScrollCustomDraw);
    // The handle has to be measured first, because GetHandleRect computes with the measured size.
    m_scroll->MeasureHandle();
    m_scroll->GetHandle()->setGeometry(m_scroll->GetHandleRect(m_scroll->GetPosition()));
    m_scroll->LoadTrackPictures(kTrackPictures[0], kTrackPictures[1], kTrackPictures[2]);
    m_scroll->SetPosition(0);
    resize(kWidth, kHeight);
    m_holder->setFocus();
    // Set last, so that resizeEvent does not enforce the fixed size during set-up.
    m_bInitialised = 1;
}

// SetItemCount puts the list back at its top, so the handle must go to 0 as well or the two would
// disagree.
void CPresetListDialog::SetPresetCount(int n) {
    m_scroll->setEnabled(n > kVisibleEntries);
    GetList()->SetItemCount(n);
    PlaceHandle(0);
}

void CPresetListDialog::PlaceHandle(int position) {
    m_scroll->SetPosition(position);
    m_scroll->GetHandle()->setGeometry(m_scroll->GetHandleRect(position));
}

void CPresetListDialog::OnScrollCustomDraw() {
    if (!m_holder->ScrollListTo(m_scroll->GetPosition())) PlaceHandle(0);
}

// Positive steps scroll towards the top. Each step moves the list first and the handle only if the
// list accepted: three steps up from 25, with a minimum of 0, pass 15 and 5 and stop at 0.
void CPresetListDialog::Wheel(int steps) {
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i) {
        const int step = steps > 0 ? -kWheelStep : kWheelStep;
        const int next = std::clamp(m_scroll->GetPosition() + step, m_scroll->GetMinimum(),
                                    m_scroll->GetMaximum());
        if (!m_holder->ScrollListTo(next)) return;
        PlaceHandle(next);
    }
}

void CPresetListDialog::wheelEvent(QWheelEvent* event) {
    // One step for every whole turn of the wheel, finer turns added up.
    const int delta = event->angleDelta().y();
    // Three turns of 50 add up to 150, which gives one step and leaves 30. Division truncates
    // towards zero, so -150 gives one step the other way and leaves -30. The clamp limits one
    // event to 1000 steps.
    m_wheelRemainder =
        std::clamp(m_wheelRemainder + delta, -kWheelDelta * 1000, kWheelDelta * 1000);
    const int steps = m_wheelRemainder / kWheelDelta;
    m_wheelRemainder -= steps * kWheelDelta;
    if (steps != 0) Wheel(steps);
    event->accept();
}

bool CPresetListDialog::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // The base class handles the event first. The visibility test skips the deactivation that
    // arrives when the popup is already hidden.
    if (event->type() == QEvent::WindowDeactivate && isVisible()) hide();
    return handled;
}

void CPresetListDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The resize made here raises a second event, which finds the right size and ends the matter.
    if (m_bInitialised != 0 && size() != QSize(kWidth, kHeight)) resize(kWidth, kHeight);
}

void CPresetListDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore, and keeps the highlight
    // and focus as they are.
    if (event->spontaneous()) return;
    GetList()->ClearHighlight();
    m_wheelRemainder = 0;
    GetList()->setFocus();
}

QImage CPresetListDialog::ComposeFrame() const {
    QImage out(size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // An empty window gives a null image, which a painter cannot draw on.
    if (out.isNull()) return out;
    const QImage* corner = FramePieceImage(m_frame[kTopLeft]);
    // The corner's width is the grid unit for the whole frame; 8 stands in when the picture is
    // absent.
    const int c = corner != nullptr ? corner->width() : 8;
    const int iw = width() - 2 * c, ih = height() - 2 * c;
    QPainter painter(&out);
    painter.fillRect(QRect(c, c, iw, ih), Qt::white);
    const auto draw = [&](int piece, const QRect& at) {
        if (const QImage* image = FramePieceImage(m_frame[piece])) painter.drawImage(at, *image);
    };
    // A row of edge pieces from c, the last one squeezed so that the edge ends at c + iw.
    const auto edge = [&](int piece, int y) {
        // With c = 8 and a width of 180, iw is 164: whole pieces run from x 8 to 160, then one 4
        // wide at 168 reaches 172, where the right corner begins.
        int x = c;
        for (; x <= iw; x += c) draw(piece, QRect(x, y, c, c));
        if (x < c + iw) draw(piece, QRect(x, y, c + iw - x, c));
    };
    draw(kTopLeft, QRect(0, 0, c, c));
    edge(kTop, 0);
    draw(kTopRight, QRect(c + iw, 0, c, c));
    int y = c;
    // The sides follow the same rule downwards: at height 125, ih is 109, whole pieces run from y
    // 8 to 104 and a last one 5 high fills 112 to 117.
    for (; y <= ih; y += c) {
        draw(kLeft, QRect(0, y, c, c));
        draw(kRight, QRect(c + iw, y, c, c));
    }
    if (y < c + ih) {
        draw(kLeft, QRect(0, y, c, c + ih - y));
        draw(kRight, QRect(c + iw, y, c, c + ih - y));
    }
    draw(kBottomLeft, QRect(0, c + ih, c, c));
    edge(kBottom, c + ih);
    draw(kBottomRight, QRect(c + iw, c + ih, c, c));
    return out;
}

void CPresetListDialog::paintEvent(QPaintEvent*) {
    const QImage frame = ComposeFrame();
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), frame);
}
