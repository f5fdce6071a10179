#include "Setting/PenSample.h"

#include <cstdint>
#include <cstring>

#include "orvi/Bitmap.h"
#include "orvi/MotionEvent.h"
#include "orvi/OrviPenInterface.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace Orvi {
namespace {

// The points' x in sixteenths of the width; every point sits at half the height.
constexpr float kSixteenths[PenSample::kSampleCount] = {2, 5, 8, 11, 14, 14.3f, 14.6f};
constexpr int kSampleToolFinger = 0;
constexpr int kSampleToolStylus = 1;
// Each later sample's down time is this much closer to the first event's time.
constexpr int kDownTimeStep = 5;

void ClearPixels(Bitmap* bitmap) {
    uint8_t* pixels = bitmap->Lock();
    if (pixels)
        std::memset(
            pixels, 0,
            static_cast<size_t>(bitmap->GetRowBytes()) * static_cast<size_t>(bitmap->GetHeight()));
    bitmap->Unlock();
}

}  // namespace

void PenSample::Layout(int cx, int cy) {
    const float c = static_cast<float>(cx / 16.0);
    const float d = static_cast<float>(cy / 16.0);
    for (int i = 0; i < kSampleCount; ++i) m_points[i] = PointF{kSixteenths[i] * c, 8 * d};
}

int PenSample::CountFor(const String* penType) {
    return penType && penType->CompareTo("Pencil") == 0 ? kSampleCount : kSampleCount - 1;
}

bool PenSample::Draw(OrviPenInterface* pen, Bitmap* bitmap, const String* penType, float strokeSize,
                     int strokeColor, RectF* updateRect) const {
    if (!pen || !bitmap) return false;
    ClearPixels(bitmap);
    pen->setSize(strokeSize);
    pen->setColor(strokeColor);
    pen->setCurveEnabled(false);

    const int n = CountFor(penType);
    const float lift = strokeSize / 2 / 2;
    int64_t t0 = 0;
    for (int i = 0; i < n; ++i) {
        const int x = static_cast<int>(m_points[i].x);
        const int y = static_cast<int>(m_points[i].y - lift);
        MotionEvent* event = nullptr;
        if (i == 0) {
            t0 = MotionEvent::GetCurrentEventTime();
            event = MotionEvent::Obtain(PenEvent::ACTION_DOWN, static_cast<float>(x),
                                        static_cast<float>(y), kSampleToolFinger, t0, t0);
        } else {
            const int action = i == n - 1 ? PenEvent::ACTION_UP : PenEvent::ACTION_MOVE;
            event = MotionEvent::Obtain(action, static_cast<float>(x), static_cast<float>(y),
                                        kSampleToolStylus, t0, t0 + (n - i) * kDownTimeStep);
        }
        if (!event) return false;
        event->SetHistoricalPoint(2, 0, static_cast<float>(x), static_cast<float>(y),
                                  kPressures[i]);
        pen->draw(event, updateRect);
        MotionEvent::Release(event);
    }
    return true;
}

}  // namespace Orvi
