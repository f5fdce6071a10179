#pragma once

#include "orvi/Fail.h"
#include "orvi/PenEvent.h"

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
