/*
 * Turns mouse input on a minus button, a plus button and a track into a value, and draws the
 * result. Value and thumb position live in one SeekBarScale, which the handlers change and
 * paintEvent reads back. A button press steps at once and starts the repeat timer, while a drag
 * puts the pointer's x into the scale and sends the parent a command. Release and leave stop the
 * repeat and report to the parent, which then reads the value itself. The scale must know the
 * widget's width before positions mean anything, so the constructor, Create and resizeEvent each
 * pass it on.
 */
#include "Setting/CPenThicknessSeekBar.h"

#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "CommandEvent/OrviCommandEvent.h"
#include "Setting/SettingPanel.h"

namespace Orvi {

const int CPenThicknessSeekBar::BTN_NONE = 0;
const int CPenThicknessSeekBar::BTN_PLUS = 1;
const int CPenThicknessSeekBar::BTN_MINUS = 2;
const int CPenThicknessSeekBar::m_gap = 5;
const int CPenThicknessSeekBar::m_button_width = 77;
const int CPenThicknessSeekBar::m_button_height = 50;
const int CPenThicknessSeekBar::m_seek_max_value = 100;
const int CPenThicknessSeekBar::m_seek_step_value = 10;

namespace {

constexpr unsigned kMinusNormal = 5023;
constexpr unsigned kMinusPressed = 5024;
constexpr unsigned kPlusNormal = 5025;
constexpr unsigned kPlusPressed = 5026;
constexpr unsigned kSeekPanelTile = 5040;
constexpr unsigned kSeekPanelLeft = 5041;
constexpr unsigned kSeekPanelRight = 5042;
// Indexed by the Thumb enum, so the order must stay normal, hover, pressed.
constexpr unsigned kThumbPictures[] = {5087, 5088, 5089};
constexpr int kRepeatMs = 100;
constexpr int kButtonInset = 24;
constexpr int kButtonOuter = 69;
constexpr int kButtonTop = 38;
constexpr int kButtonBottomInset = 7;
// The family "Segoe UI" stands for.
constexpr const char* kSeekLabelFamily = "DejaVu Sans";

int64_t SteadySeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

CPenThicknessSeekBar::CPenThicknessSeekBar(QWidget* parent)
    : QWidget(parent), m_seconds(SteadySeconds) {
    // Without tracking, moves arrive only while a button is down, and the thumb would never get
    // its hover look.
    setMouseTracking(true);
    m_repeat.setInterval(kRepeatMs);
    connect(&m_repeat, &QTimer::timeout, this, &CPenThicknessSeekBar::RepeatTick);
    m_scale.SetWidth(width());
}

CPenThicknessSeekBar::~CPenThicknessSeekBar() {
    m_repeat.stop();
}

bool CPenThicknessSeekBar::Create(int left, int top, int right, int bottom, QWidget* parent,
                                  bool percentMode) {
    m_percent = percentMode;
    if (percentMode) m_scale.SetMax(100);
    if (parent) setParent(parent);
    setGeometry(SettingGeometry(left, top, right, bottom));
    const int w = width();
    // A hidden widget gets its resize event only once it is shown, so the scale takes the width
    // here and a SetProgress right after Create works on the real track.
    m_scale.SetWidth(w);
    show();
    return true;
}

void CPenThicknessSeekBar::setMinValue(float min) {
    m_scale.SetMin(min);
}

void CPenThicknessSeekBar::setMaxValue(float max) {
    m_scale.SetMax(max);
}

// Does not notify the owner, so an owner may call it from its own change handler without starting
// a loop.
void CPenThicknessSeekBar::SetProgress(int value) {
    if (m_scale.SetProgress(value)) update();
}

int CPenThicknessSeekBar::GetEraserRange() const {
    return m_scale.Value();
}

void CPenThicknessSeekBar::SetEraserPos(float x) {
    m_scale.SetPos(x);
}

float CPenThicknessSeekBar::GetEraserPos() const {
    return m_scale.Pos();
}

void CPenThicknessSeekBar::SetSecondsClock(std::function<int64_t()> clock) {
    // An empty clock falls back to the steady one, because calling an empty std::function throws
    // and the press and tick handlers call it unchecked.
    m_seconds = clock ? std::move(clock) : std::function<int64_t()>(SteadySeconds);
}

// QRect's two-point constructor takes inclusive corners, hence the -1. The button covers x 24 to
// 68, and in a bar 86 high y 38 to 78.
QRect CPenThicknessSeekBar::MinusRect() const {
    return QRect(QPoint(kButtonInset, kButtonTop),
                 QPoint(kButtonOuter - 1, height() - kButtonBottomInset - 1));
}

// The mirror image of MinusRect: in a bar 480 wide it covers x 411 to 455, again 45 pixels.
QRect CPenThicknessSeekBar::PlusRect() const {
    return QRect(QPoint(width() - kButtonOuter, kButtonTop),
                 QPoint(width() - kButtonInset - 1, height() - kButtonBottomInset - 1));
}

// Looks at x alone and reaches a tenth of the track width past the right end. With a track from
// 100 to 300 and a width of 200, x from 101 to 319 counts. The 64-bit sum cannot overflow.
bool CPenThicknessSeekBar::OnThumbRow(int x) const {
    return x > m_scale.TrackLeft() && x < int64_t{m_scale.TrackRight()} + m_scale.TrackWidth() / 10;
}

void CPenThicknessSeekBar::Step() {
    if (m_held == BTN_MINUS) {
        m_scale.StepMinus();
    } else if (m_held == BTN_PLUS) {
        m_plusPressed = true;
        m_scale.StepPlus();
    }
    update();
}

// Whole seconds are compared, so the wait before the first repeat varies: a press at 12.9 s
// repeats from 13.0 s on, a press at 12.0 s waits about a full second.
void CPenThicknessSeekBar::RepeatTick() {
    if (m_seconds() > m_pressSecond) Step();
}

void CPenThicknessSeekBar::StopRepeat() {
    m_repeat.stop();
}

// The parent is looked up at each call, so a changed parent is followed; no parent, or one that is
// not a SeekBarOwner, is skipped.
void CPenThicknessSeekBar::NotifyOwner() {
    auto* owner = dynamic_cast<SeekBarOwner*>(parentWidget());
    if (!owner) return;
    if (m_percent)
        owner->OnPenAlphaChanged();
    else
        owner->OnPenSizeChanged();
}

void CPenThicknessSeekBar::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Must be taken before the timer starts, since RepeatTick measures against it.
    m_pressSecond = m_seconds();
    m_dragging = true;
    m_minusPressed = MinusRect().contains(p);
    m_plusPressed = PlusRect().contains(p);
    if (m_minusPressed || m_plusPressed) {
        // Step reads m_held to choose the direction, so it is set first.
        m_held = m_minusPressed ? BTN_MINUS : BTN_PLUS;
        Step();
        StopRepeat();
        m_repeat.start();
    }
    if (OnThumbRow(p.x())) m_thumb = kThumbPressed;
    update();
}

void CPenThicknessSeekBar::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const bool left = event->buttons() & Qt::LeftButton;
    // A pointer beyond the track's ends is ignored, not clamped: the thumb stays at the last
    // position taken inside.
    if (p.x() >= m_scale.TrackLeft() && p.x() <= m_scale.TrackRight() && left && m_dragging) {
        m_scale.SetPos(static_cast<float>(p.x()));
        if (QWidget* parent = parentWidget()) {
            // sendEvent returns after delivery and does not take ownership, so the event can live
            // on the stack. The scale already holds the new position when the parent hears of it.
            OrviCommandEvent command(kDragCommand, 0);
            QCoreApplication::sendEvent(parent, &command);
        }
    }
    if (std::fabs(p.x() - m_scale.Pos()) < 20 && p.y() > 30 && p.y() < 75)
        m_thumb = m_dragging && left ? kThumbPressed : kThumbHover;
    else
        m_thumb = kThumbNormal;
    update();
}

void CPenThicknessSeekBar::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    // Runs before m_held is cleared, so HeldButton still tells the owner which button was down.
    NotifyOwner();
    if (OnThumbRow(event->position().toPoint().x())) m_thumb = kThumbNormal;
    m_held = BTN_NONE;
    StopRepeat();
    m_minusPressed = m_plusPressed = false;
    update();
    QWidget::mouseReleaseEvent(event);
}

// The owner is told at every leave, even when nothing moved, so it has to compare values itself if
// it needs to know of a real change.
void CPenThicknessSeekBar::leaveEvent(QEvent* event) {
    m_held = BTN_NONE;
    StopRepeat();
    NotifyOwner();
    m_thumb = kThumbNormal;
    m_minusPressed = m_plusPressed = false;
    update();
    QWidget::leaveEvent(event);
}

void CPenThicknessSeekBar::resizeEvent(QResizeEvent* event) {
    m_scale.SetWidth(width());
    QWidget::resizeEvent(event);
}

void CPenThicknessSeekBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    const int h = height();
    // The background: white, the panel's tile between its edges, the buttons.
    p.fillRect(rect(), Qt::white);
    DrawTiledBand(p, 0, w, h, kSeekPanelLeft, kSeekPanelTile, kSeekPanelRight);
    if (const QImage* plus = SettingPicture(m_plusPressed ? kPlusPressed : kPlusNormal))
        p.drawImage(PlusRect(), *plus);
    if (const QImage* minus = SettingPicture(m_minusPressed ? kMinusPressed : kMinusNormal))
        p.drawImage(MinusRect(), *minus);
    if (m_percent) {
        p.fillRect(QRect(7, 0, w - 14, 1), QColor(222, 223, 223));
        p.fillRect(QRect(7, 1, w - 14, 1), Qt::white);
    }

    const int value = m_scale.Value();
    const float pos = m_scale.Pos();
    const int left = m_scale.TrackLeft();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(kSeekLabelFamily);
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(86, 87, 91));
    const QString label =
        m_percent ? QString::number(value) + QLatin1Char('%') : QString::number(value);
    // The text box is 400 by 200 around the point (pos, 20), which centres the label over the
    // thumb whatever its length.
    p.drawText(QRectF(pos - 200, 20 - 100, 400, 200), Qt::AlignCenter | Qt::TextDontClip, label);

    // The track is drawn 10 pixels past both ends: left 100 and width 200 give 90 to 310. The fill
    // below likewise ends 10 past pos, so at the minimum position it is still 20 wide.
    p.fillRect(QRectF(left - 10, 52, m_scale.TrackWidth() + 20, 10), QColor(199, 199, 203));
    QColor fill(68, 90, 255);
    // 50 percent gives 127, as 127.5 is cut off; the clamp keeps the result in QColor's range of 0
    // to 255.
    if (m_percent) fill.setAlpha(std::clamp(static_cast<int>(value / 100.0 * 255), 0, 255));
    p.fillRect(QRectF(left - 10, 52, pos - left + 20, 10), fill);
    if (const QImage* thumb = SettingPicture(kThumbPictures[m_thumb]))
        p.drawImage(QRectF(pos - 22, 35, 45, 45), *thumb);
}

}  // namespace Orvi
