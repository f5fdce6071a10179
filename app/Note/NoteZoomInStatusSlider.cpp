/*
 * Draws a horizontal track with a button as its thumb and converts between places on the track and
 * positions in a range. A position set from outside moves the thumb through ThumbLeftOf(). With
 * the mouse it is the reverse: MoveThumbTo() moves the thumb first and TakePositionFromThumb()
 * then reads m_nPos back from it. The parent hears of both kinds of mouse input, but through
 * different messages: kPositionMessage for the track and kThumbMovedMessage for a dragged thumb.
 */
#include "Note/NoteZoomInStatusSlider.h"

#include <QColor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Common/SelectButton.h"
#include "orvi/CGdiPlusBitmapResource.h"

namespace {

constexpr int kLeftButtonFlag = 0x1;

// The track is usable when the range is not empty and the track is wider than the thumb.
bool HasSpan(int left, int right, int thumbWidth, int minimum, int maximum) {
    // Widened first, as right - left could overflow an int. The strict tests below also keep both
    // divisors, span and range, above 0.
    const int64_t width = int64_t(right) - left;
    return maximum > minimum && width > thumbWidth;
}

}  // namespace

CNoteZoomInStatusSlider::CNoteZoomInStatusSlider(QWidget* parent) : QWidget(parent) {}

CNoteZoomInStatusSlider::~CNoteZoomInStatusSlider() = default;

bool CNoteZoomInStatusSlider::Create(const QRect& rect, QWidget* parent, int id) {
    if (parent == nullptr) return false;
    m_nCtrlId = id;
    setParent(parent);
    setGeometry(rect);
    auto* thumb = new CSelectButton(this);
    thumb->Create(QStringLiteral("icon"), 0, QRect(), this, kThumbId, 0);
    thumb->SetImages(m_nThumbNormal, m_nThumbPressed, m_nThumbHover, m_nThumbNormal, 0);
    thumb->m_clrBack = qRgb(m_nBackRed, m_nBackGreen, m_nBackBlue);
    // The filter sees a move before the thumb does, so m_thumbMeta is up to date when mouseMoved
    // arrives.
    thumb->installEventFilter(this);
    // The thumb's presses, moves and releases are its own, never the track's as well.
    thumb->setAttribute(Qt::WA_NoMousePropagation);
    connect(thumb, &CSelectButton::mouseMoved, this,
            [this](int keyFlags, int x) { OnThumbMouseMove(keyFlags, x); });
    m_thumb = thumb;
    show();
    return true;
}

void CNoteZoomInStatusSlider::SetRange(int minimum, int maximum, bool redraw) {
    // m_nPos is not limited to the new range; ThumbLeftOf() limits only where the thumb is drawn.
    m_nMin = minimum;
    m_nMax = maximum;
    if (redraw) {
        Refresh();
        return;
    }
    if (!m_thumb.isNull()) m_thumb->setGeometry(ThumbRectOf(m_nPos));
}

void CNoteZoomInStatusSlider::Refresh() {
    if (!m_thumb.isNull()) m_thumb->setGeometry(ThumbRectOf(m_nPos));
    update();
    repaint();
}

void CNoteZoomInStatusSlider::SetPosition(int position) {
    m_nPos = position;
    Refresh();
}

int CNoteZoomInStatusSlider::ThumbLeftOf(int left, int right, int thumbWidth, int minimum,
                                         int maximum, int position) {
    if (!HasSpan(left, right, thumbWidth, minimum, maximum)) return left;
    // The thumb travels from the track's start to where its right edge meets the track's end,
    // and never further: beyond the end it would cover the button after the track.
    const double span = double(right) - left - thumbWidth;
    const double range = double(maximum) - double(minimum);
    // Track 0 to 100, thumb 10 wide, range 0 to 20, position 5: the span is 90, and 90 / 20 * 5 =
    // 22.5 is cut to 22. The clamp below keeps the thumb on the track for positions outside the
    // range.
    const double offset = std::trunc(span / range * (double(position) - double(minimum)));
    return static_cast<int>(left + std::clamp(offset, 0.0, span));
}

int CNoteZoomInStatusSlider::PositionOf(int left, int right, int thumbWidth, int minimum,
                                        int maximum, int thumbCentre) {
    if (!HasSpan(left, right, thumbWidth, minimum, maximum)) return minimum;
    const int half = thumbWidth / 2;
    const double span = double(right) - left - thumbWidth;
    const double range = double(maximum) - double(minimum);
    // Undoes ThumbLeftOf(): a thumb at 22, 10 wide, has its centre at 27, so (27 - 0 - 5) / 90 *
    // 20 = 4.89, which rounds back to position 5; cutting it off would give 4.
    const double fraction = (double(thumbCentre) - left - half) / span;
    // The position nearest the thumb's place (a track shorter than the range has no place for
    // some positions; the nearest is the one a user means).
    const double offset = std::round(fraction * range);
    const double position = std::clamp(double(minimum) + offset, double(minimum), double(maximum));
    return static_cast<int>(position);
}

QRect CNoteZoomInStatusSlider::ThumbRectOf(int position) const {
    const QRect client = rect();
    // left + width and not right(), because QRect::right() is one less than the exclusive end
    // needed here.
    const int x = ThumbLeftOf(client.left(), client.left() + client.width(), m_nThumbWidth, m_nMin,
                              m_nMax, position);
    const int y = (client.top() + client.top() + client.height()) / 2 - m_nThumbHeight / 2;
    return QRect(x, y, m_nThumbWidth, m_nThumbHeight);
}

void CNoteZoomInStatusSlider::MoveThumbTo(int64_t x) {
    if (m_thumb.isNull()) return;
    const QRect client = rect();
    const int half = m_nThumbWidth / 2;
    const int64_t low = int64_t(client.left()) + half;
    // A thumb 11 wide on a width of 100 may have its centre from 5 to 94, so its left edge runs
    // from 0 to 89 and its right end meets 100. std::clamp() needs low <= high, hence the separate
    // case below.
    const int64_t high = int64_t(client.left()) + client.width() - (m_nThumbWidth - half);
    // A track narrower than the thumb keeps the thumb at its start.
    const int64_t clamped = high < low ? low : std::clamp(x, low, high);
    QRect thumb = m_thumb->geometry();
    thumb.moveLeft(static_cast<int>(clamped - thumb.width() / 2));
    m_thumb->setGeometry(thumb);
}

void CNoteZoomInStatusSlider::TakePositionFromThumb() {
    if (m_thumb.isNull()) return;
    const QRect client = rect();
    const QRect thumb = m_thumb->geometry();
    const int centre = (thumb.left() + thumb.left() + thumb.width()) / 2;
    m_nPos = PositionOf(client.left(), client.left() + client.width(), m_nThumbWidth, m_nMin,
                        m_nMax, centre);
}

void CNoteZoomInStatusSlider::SendToParent(int message, intptr_t wParam) {
    SendKavelMessage(parentWidget(), message, wParam, 0);
}

void CNoteZoomInStatusSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The thumb jumps so that its centre is under the pointer, as far as the ends allow.
        MoveThumbTo(static_cast<int64_t>(event->position().x()));
        TakePositionFromThumb();
        SendToParent(kPositionMessage, m_nPos);
    }
    QWidget::mousePressEvent(event);
}

void CNoteZoomInStatusSlider::mouseMoveEvent(QMouseEvent* event) {
    // buttons() and not button(), which is NoButton for every move. With Meta held the thumb stays
    // where it is.
    if ((event->buttons() & Qt::LeftButton) && !(event->modifiers() & Qt::MetaModifier)) {
        MoveThumbTo(static_cast<int64_t>(event->position().x()));
        TakePositionFromThumb();
        SendToParent(kPositionMessage, m_nPos);
    }
    QWidget::mouseMoveEvent(event);
}

void CNoteZoomInStatusSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The thumb is not moved again on release; its last place gives the final position.
        TakePositionFromThumb();
        SendToParent(kPositionMessage, m_nPos);
    }
    QWidget::mouseReleaseEvent(event);
}

bool CNoteZoomInStatusSlider::eventFilter(QObject* watched, QEvent* event) {
    // The thumb's move report carries no Meta state: it is taken from the event it reports.
    if (watched == m_thumb.data() && event->type() == QEvent::MouseMove)
        m_thumbMeta = (static_cast<QMouseEvent*>(event)->modifiers() & Qt::MetaModifier) != 0;
    // The base returns false, so the thumb still handles the event itself.
    return QWidget::eventFilter(watched, event);
}

void CNoteZoomInStatusSlider::OnThumbMouseMove(int keyFlags, int x) {
    if (m_thumb.isNull() || !(keyFlags & kLeftButtonFlag) || m_thumbMeta) return;
    // x counts from the thumb's left edge: a thumb at 22 with the pointer at x 8 is centred on 30.
    MoveThumbTo(int64_t(m_thumb->geometry().left()) + x);
    TakePositionFromThumb();
    update();
    // The control id is sent, not the position, so m_nPos must be taken from the thumb before this
    // for the parent to read.
    SendToParent(kThumbMovedMessage, m_nCtrlId);
}

void CNoteZoomInStatusSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The track is drawn into an image only while m_track is null; later paints copy that image.
    if (m_track.isNull() && width() > 0 && height() > 0) {
        QImage track(size(), QImage::Format_ARGB32_Premultiplied);
        // Masked because QColor takes only 0 to 255 for each part.
        track.fill(QColor(m_nBackRed & 0xFF, m_nBackGreen & 0xFF, m_nBackBlue & 0xFF));
        // The track picture, loaded only while the cache is built, drawn as a line across.
        std::unique_ptr<Orvi::CGdiPlusBitmapResource> picture = KavelPicture(kTrackPicture);
        const QImage* line = picture != nullptr ? picture->GetGdiplusBitmap() : nullptr;
        if (line != nullptr && !line->isNull()) {
            QPainter into(&track);
            // The line is two pixels high about the middle: for height 20 it covers rows 9 and 10.
            const int y = height() / 2 - 1;
            for (int x = 0; x <= width(); ++x) into.drawImage(QRect(x, y, 1, 2), *line);
        }
        m_track = track;
        ++m_trackBuilds;
    }
    if (!m_track.isNull()) painter.drawImage(QPoint(0, 0), m_track);
}
