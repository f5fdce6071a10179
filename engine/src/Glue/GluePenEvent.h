#pragma once

#include "Util/EngineLog.h"
#include "orvi/Fail.h"
#include "orvi/MotionEvent.h"
#include "orvi/PenEvent.h"

// In a canvas's listener (owner, its full class name): without the view's listener the event
// is dropped with the log line "Error. <owner>::<event> mCanvasListener == NULL" and the call
// answers what follows, if anything.
#define GLUE_LISTENER_OR(owner, event, ...)                                    \
    do {                                                                       \
        if (!mCanvasListener) {                                                \
            ENGINE_LOG("Error. %s mCanvasListener == NULL", owner "::" event); \
            return __VA_ARGS__;                                                \
        }                                                                      \
    } while (0)

namespace Orvi {

namespace Glue {

inline constexpr FailSite kGlueFail{"[OrviSDK-engine] ", 0};

// A canvas answers a touch-like call of its view with a pen event made from the view's motion
// event for the call only; an event that cannot be converted is refused with E_INVALID_DATA.
template <class F>
bool WithPenEvent(MotionEvent* motion, F call) {
    PenEvent event;
    if (!motion || !getPenEvent(motion, &event))
        return ORVI_FAIL(kGlueFail, E_INVALID_DATA, "motion event not converted");
    return call(&event);
}

// A motion event that brings samples from before its own (pen moves the view held back while
// it was busy) is handed over as one move per earlier sample, oldest first, each with its own
// position, pressure and time, and then as the event itself with its own sample only: the
// canvas draws and keeps every sample as if each had come alone. The answer is the last call's.
template <class F>
bool WithEachPenSample(MotionEvent* motion, F call) {
    if (!motion || motion->GetHistorySize() <= 1) return WithPenEvent(motion, call);
    const int tool = motion->GetToolType(0);
    const int64_t down = motion->GetDownTime();
    auto sample = [&](int pos, int action, int64_t time, float x, float y, PenEvent* e) {
        const float pressure = motion->GetPressure(pos);
        if (!e->Construct(action, tool, down, time, x, y, x, y, pressure, 0, 0)) return false;
        e->setSource(motion->GetSource());
        e->addBatch(motion->GetHistoricalEventTime(pos), motion->GetHistoricalX(pos),
                    motion->GetHistoricalY(pos), pressure, 0, 0);
        return true;
    };
    for (int pos = motion->GetHistorySize() - 1; pos >= 1; --pos) {
        PenEvent earlier;
        const int64_t time = motion->GetHistoricalEventTime(pos);
        if (!sample(pos, PenEvent::ACTION_MOVE, time, motion->GetHistoricalX(pos),
                    motion->GetHistoricalY(pos), &earlier))
            return ORVI_FAIL(kGlueFail, E_INVALID_DATA, "motion event not converted");
        call(&earlier);
    }
    PenEvent last;
    if (!sample(0, motion->GetAction(), MotionEvent::GetCurrentEventTime(), motion->GetX(),
                motion->GetY(), &last))
        return ORVI_FAIL(kGlueFail, E_INVALID_DATA, "motion event not converted");
    return call(&last);
}

}  // namespace Glue
}  // namespace Orvi
