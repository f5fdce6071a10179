#include "orvi/OrviGestureDetector.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "OrviGestureDetector/GestureDetectorCore.h"
#include "orvi/Log.h"

namespace Orvi {

namespace {
constexpr const char* kLogPrefix = "[OrviSdkMFC] ";
constexpr int kDetectorLogVerbosity = 2;
}  // namespace

// The detector's state machine with a single-shot QTimer for the long press. The timer lives and
// dies with the body, so a detector deleted while a long press is pending is never called back.
class GestureDetectorImpl : private GestureDetectorCore::Timer {
public:
    GestureDetectorImpl(QWidget* parentWnd, GestureDetectorCore::OnGestureListener* listener)
        : parent(parentWnd), core(this, listener) {
        timer.setSingleShot(true);
        // Precise: a coarse timer may fire up to 5 % early, a long press never does.
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            // A single-shot QTimer has already stopped (and forgotten its id) when it says so.
            if (!parent) {
                ORVI_LOG(kDetectorLogVerbosity, kLogPrefix, "OnTimer : mParentWnd is null.");
                return;
            }
            core.OnTimer(timerId);
        });
    }
    ~GestureDetectorImpl() override { core.StopTimer(); }

    QPointer<QWidget> parent;
    QTimer timer;
    unsigned int timerId = 0;
    GestureDetectorCore core;

private:
    unsigned int Start(int milliseconds) override {
        timer.start(milliseconds);
        timerId = static_cast<unsigned int>(timer.timerId());
        return timerId;
    }
    void Stop() override { timer.stop(); }
};

OrviGestureDetector::OrviGestureDetector(QWidget* parent, OnGestureListener* listener)
    : m_impl(std::make_unique<GestureDetectorImpl>(parent, listener)) {}

OrviGestureDetector::~OrviGestureDetector() = default;

bool OrviGestureDetector::OnTouchEvent(MotionEvent* event) {
    if (!event) {
        ORVI_LOG(kDetectorLogVerbosity, kLogPrefix, "OnTouchEvent : event is null.");
        return false;
    }
    if (!m_impl->parent) {
        ORVI_LOG(kDetectorLogVerbosity, kLogPrefix, "OnTouchEvent : mParentWnd is null.");
        return false;
    }
    return m_impl->core.OnTouchEvent(event);
}

void OrviGestureDetector::OnTimer(unsigned int id) {
    if (!m_impl->parent) {
        ORVI_LOG(kDetectorLogVerbosity, kLogPrefix, "OnTimer : mParentWnd is null.");
        return;
    }
    m_impl->core.OnTimer(id);
}

void OrviGestureDetector::SetDoubleTabEnable(bool enabled) {
    m_impl->core.SetDoubleTapEnabled(enabled);
}

bool OrviGestureDetector::IsDoubleTabEnable() const {
    return m_impl->core.IsDoubleTapEnabled();
}

void OrviGestureDetector::SetLongPressEnable(bool enabled) {
    m_impl->core.SetLongPressEnabled(enabled);
}

bool OrviGestureDetector::IsLongPressEnabled() const {
    return m_impl->core.IsLongPressEnabled();
}

void OrviGestureDetector::SetOnDoubleTapListener(OnDoubleTapListener* listener) {
    m_impl->core.SetOnDoubleTapListener(listener);
}

}  // namespace Orvi
