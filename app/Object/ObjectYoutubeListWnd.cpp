// The scrolling window of the web-video result list.

#include "Object/ObjectYoutubeListWnd.h"

#include <QAbstractSlider>
#include <QPalette>
#include <QScrollBar>
#include <algorithm>

#include "Object/ObjectYoutubeList.h"

namespace {

constexpr int kYoutubeScrollBarWidth = 17;

}  // namespace

CObjectYoutubeListWnd::CObjectYoutubeListWnd(QWidget* parent)
    : QWidget(parent),
      m_list(new CObjectYoutubeList(this)),
      m_scroll(new QScrollBar(Qt::Vertical, this)) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    m_list->setGeometry(0, 0, 0, 0);
    m_scroll->setRange(0, 100);
    m_scroll->setSingleStep(5);
    m_scroll->setPageStep(25);
    m_scroll->setValue(0);
    // Qt emits actionTriggered after it has set the slider position but before the value follows.
    // The lambda can therefore read the dragged position from sliderPosition(), while every other
    // action is counted from m_nPosition.
    connect(m_scroll, &QAbstractSlider::actionTriggered, this, [this](int action) {
        switch (action) {
            case QAbstractSlider::SliderSingleStepSub:
                OnVScroll(kLineUp);
                break;
            case QAbstractSlider::SliderSingleStepAdd:
                OnVScroll(kLineDown);
                break;
            case QAbstractSlider::SliderPageStepSub:
                OnVScroll(kPageUp);
                break;
            case QAbstractSlider::SliderPageStepAdd:
                OnVScroll(kPageDown);
                break;
            case QAbstractSlider::SliderMove:
                OnVScroll(kThumbTrack, m_scroll->sliderPosition());
                break;
            case QAbstractSlider::SliderToMinimum:
                OnVScroll(kTop);
                break;
            case QAbstractSlider::SliderToMaximum:
                OnVScroll(kBottom);
                break;
            default:
                break;
        }
        // Puts the clamped position over the one Qt worked out itself, so the bar and m_nPosition
        // agree when Qt copies the slider position into the value.
        m_scroll->setSliderPosition(m_nPosition);
    });
}

CObjectYoutubeListWnd::~CObjectYoutubeListWnd() = default;

// The position is a percentage of the overflow, not pixels. The bar is placed before the overflow
// test, so it follows the window's current size even when the list is short.
void CObjectYoutubeListWnd::ScrollTo(int position) {
    m_nPosition = std::clamp(position, 0, 100);
    m_scroll->setGeometry(width() - kYoutubeScrollBarWidth, 0, kYoutubeScrollBarWidth, height());
    m_scroll->raise();
    const int overflow = m_list->height() - height();
    // A negative overflow would turn the move below into a downward shift.
    if (overflow <= 0) return;
    m_scroll->setValue(m_nPosition);
    // With a list 1000 high in a window 400 high the overflow is 600, so position 25 puts the list
    // at y = -150.
    m_list->move(m_list->x(), -(m_nPosition * overflow / 100));
}

// Steps count from m_nPosition and may overshoot, because ScrollTo clamps: a line down from 98
// asks for 103 and gets 100. Only the two thumb codes read thumb.
void CObjectYoutubeListWnd::OnVScroll(int code, int thumb) {
    switch (code) {
        case kLineUp:
            ScrollTo(m_nPosition - 5);
            break;
        case kLineDown:
            ScrollTo(m_nPosition + 5);
            break;
        case kPageUp:
            ScrollTo(m_nPosition - 25);
            break;
        case kPageDown:
            ScrollTo(m_nPosition + 25);
            break;
        case kThumbPosition:
        case kThumbTrack:
            ScrollTo(thumb);
            break;
        case kTop:
            ScrollTo(0);
            break;
        case kBottom:
            ScrollTo(100);
            break;
        default:
            break;
    }
}
