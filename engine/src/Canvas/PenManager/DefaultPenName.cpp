#include "Canvas/PenManager/DefaultPenName.h"

#include "orvi/Fail.h"
#include "orvi/ObjectStroke.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

struct DefaultPenName {
    const char* penName;
    const char* defaultPenName;
};
constexpr DefaultPenName kDefaultPenNames[] = {
    {"com.velmora.mobile.sdk.pen.pen.preload.FountainPen",
     "com.velmora.mobile.sdk.pen.pen.preload.InkPen"},
    {"com.velmora.mobile.sdk.pen.pen.preload.ObliquePen",
     "com.velmora.mobile.sdk.pen.pen.preload.ChineseBrush"},
    {"com.velmora.mobile.sdk.pen.pen.preload.CarvellFountainPen",
     "com.velmora.mobile.sdk.pen.pen.preload.InkPen"},
    {"com.velmora.mobile.sdk.pen.pen.preload.CarvellCalligraphyPen",
     "com.velmora.mobile.sdk.pen.pen.preload.ChineseBrush"},
};

}  // namespace

void SetDefaultPenNameOf(ObjectStroke* stroke, const String* penName) {
    if (!stroke || !penName) return;
    LastErrorKeeper keep;
    stroke->SetDefaultPenName(penName);
    for (const DefaultPenName& entry : kDefaultPenNames) {
        if (penName->CompareTo(entry.penName) != 0) continue;
        String name;
        if (name.Construct(entry.defaultPenName)) stroke->SetDefaultPenName(&name);
        break;
    }
}

}  // namespace Orvi
