#pragma once

#include "Util/EngineLog.h"
#include "orvi/Fail.h"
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

class MotionEvent;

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

}  // namespace Glue
}  // namespace Orvi
