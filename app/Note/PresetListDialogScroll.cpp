/*
 * Turns mouse movement on a thin vertical bar into a position between m_nMinimum and m_nMaximum.
 * Presses and releases on the bar, and the handle's own signals, move the handle first; the
 * position is then read back from where the handle ended up, so it always respects the limits.
 * customDraw announces a press or a drag and releasedCapture a release. MeasureHandle must run
 * before any of these calculations, since they use the stored handle size.
 */
#include "Note/PresetListDialogScroll.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "Common/CommonUtil.h"
#include "Note/PresetScrollHandle.h"
#include "orvi/CGdiPlusBitmapResource.h"

namespace {

constexpr unsigned kHandlePieces[3] = {864, 865, 866};
constexpr int kTrackPieceHeight = 2;
// The track is a fixed 2 + 56 x 2 + 2 = 116 pixels, whatever the bar's height.
constexpr int kTrackMiddlePieces = 56;

const QImage* TrackPieceImage(const std::unique_ptr<Orvi::CGdiPlusBitmapResource>& piece) {
    const QImage* image = piece != nullptr ? piece->GetGdiplusBitmap() : nullptr;
    return image != nullptr && !image->isNull() ? image : nullptr;
}

}  // namespace

CPresetListDialogScroll::CPresetListDialogScroll(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PresetListScroll"));
    m_handle = new CPresetScrollHandle;
    m_handle->CreateButton(QString(), 0, QRect(0, 0, 3, 38), this, kHandleId, 0);
    m_handle->LoadPieces(kHandlePieces[0], kHandlePieces[1], kHandlePieces[2]);
    // The handle's coordinates are the bar's once its top is added.
    connect(m_handle, &CPresetScrollHandle::pressedAt, this,
            [this](int y) { Follow(y + m_handle->y(), false); });
    connect(m_handle, &CPresetScrollHandle::draggedTo, this, [this](int y) {
        // The handle's top is added before the move, since moving the handle changes it.
        MoveHandleTo(y + m_handle->y());
        update();
        m_nPosition = GetPositionFromHandle();
        emit customDraw();
    });
    connect(m_handle, &CPresetScrollHandle::releasedAt, this,
            [this](int y) { Follow(y + m_handle->y(), true); });
}

CPresetListDialogScroll::~CPresetListDialogScroll() = default;

void CPresetListDialogScroll::MeasureHandle() {
    m_nHandleWidth = m_handle->width();
    m_nHandleHeight = m_handle->height();
}

void CPresetListDialogScroll::LoadTrackPictures(unsigned top, unsigned middle, unsigned bottom) {
    m_track[0] = KavelPicture(top);
    m_track[1] = KavelPicture(middle);
    m_track[2] = KavelPicture(bottom);
    m_cachedTrack = QImage();
    // A repaint is requested only when the bottom piece could be loaded.
    if (TrackPieceImage(m_track[2]) != nullptr) update();
}

// The top edge travels over the bar's height less that of the handle. For a bar of 115, a handle
// of 38 and a range of 0 to 100, the travel is 77 and position 50 gives top 38, cut down from
// 38.5.
QRect CPresetListDialogScroll::GetHandleRect(int position) const {
    const int height = this->height();
    const int left = width() / 2 - m_nHandleWidth / 2;
    const double travel = height - 2 * (m_nHandleHeight / 2);
    const int top = static_cast<int>(travel / (m_nMaximum - m_nMinimum) * (position - m_nMinimum));
    return QRect(left, top, m_nHandleWidth, m_nHandleHeight);
}

// y is where the handle's centre should go. With the same sizes the centre stays within 19 to 96,
// so a press at 5 puts the top at 0 and one at 110 puts it at 77. The lower limit is applied last
// and wins when the bar is shorter than the handle.
void CPresetListDialogScroll::MoveHandleTo(int y) {
    const int low = m_nHandleHeight / 2;
    const int high = height() - m_nHandleHeight / 2;
    if (y > high) y = high;
    if (y < low) y = low;
    m_handle->move(m_handle->x(), y - m_handle->height() / 2);
}

// The inverse of GetHandleRect, but both cut off fractions, so a round trip can lose a step:
// position 50 puts the centre at 57, and (57 - 19) / 77 of 100 reads back as 49.
int CPresetListDialogScroll::GetPositionFromHandle() const {
    const QRect handle = m_handle->geometry();
    const int centre = (handle.top() + handle.top() + handle.height()) / 2;
    const int first = m_nHandleHeight / 2;
    const int span = height() - m_nHandleHeight / 2 - first;
    // Without room to travel, the division below has no meaning, so the minimum is reported.
    if (span <= 0) return m_nMinimum;
    return m_nMinimum +
           static_cast<int>(static_cast<double>(centre - first) / span * (m_nMaximum - m_nMinimum));
}

void CPresetListDialogScroll::Follow(int y, bool released) {
    MoveHandleTo(y);
    m_nPosition = GetPositionFromHandle();
    if (released)
        emit releasedCapture();
    else
        emit customDraw();
}

// Drawn at first use and kept until LoadTrackPictures clears it. White shows wherever a piece is
// missing, and an empty bar gives a null image.
QImage CPresetListDialogScroll::TrackPicture() {
    if (!m_cachedTrack.isNull() || size().isEmpty()) return m_cachedTrack;
    m_cachedTrack = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    m_cachedTrack.fill(Qt::white);
    QPainter painter(&m_cachedTrack);
    const int width = 3;
    if (const QImage* top = TrackPieceImage(m_track[0]))
        painter.drawImage(QRect(0, 0, width, kTrackPieceHeight), *top);
    if (const QImage* middle = TrackPieceImage(m_track[1])) {
        for (int i = 0; i < kTrackMiddlePieces; ++i)
            painter.drawImage(QRect(0, kTrackPieceHeight * (i + 1), width, kTrackPieceHeight),
                              *middle);
    }
    if (const QImage* bottom = TrackPieceImage(m_track[2]))
        painter.drawImage(
            QRect(0, kTrackPieceHeight * (kTrackMiddlePieces + 1), width, kTrackPieceHeight),
            *bottom);
    return m_cachedTrack;
}

void CPresetListDialogScroll::paintEvent(QPaintEvent*) {
    const QImage track = TrackPicture();
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), track);
}

void CPresetListDialogScroll::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Follow(event->position().toPoint().y(), false);
    QWidget::mousePressEvent(event);
}

void CPresetListDialogScroll::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Follow(event->position().toPoint().y(), true);
    QWidget::mouseReleaseEvent(event);
}

void CPresetListDialogScroll::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A disabled bar shows only its track; this is how the popup takes the handle away when the
    // entries fit.
    if (event->type() == QEvent::EnabledChange) m_handle->setVisible(isEnabled());
}
