/*
 * Looks up pen names in two fixed tables: one gives the pen that draws when a system pen cannot be
 * loaded, the other the default pen name a stroke carries. Each lookup scans its table and hands
 * out a pointer to a string literal, so the result outlives the call and is not freed by the
 * caller. The stroke setters do nothing when the stroke or the pen name is null.
 */
#include "Canvas/PenManager/DefaultPenName.h"

#include <cstring>
#include <string>

#include "orvi/Fail.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PenStandIn.h"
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

// The package of the system's pens, and each pen's stand-in: the pen its stroke names as default
// pen name on hand-over where there is one, else the ink pen.
constexpr const char* kPackage = "com.velmora.mobile.sdk.pen.pen.preload.";
constexpr const char* kInkPen = "com.velmora.mobile.sdk.pen.pen.preload.InkPen";
constexpr const char* kChineseBrush = "com.velmora.mobile.sdk.pen.pen.preload.ChineseBrush";
// The keys here are short names without the package, while the values are full names; in the table
// above both are full. InkPen has no row, so its lookup gives null.
constexpr DefaultPenName kStandIns[] = {
    {"FountainPen", kInkPen},
    {"ObliquePen", kChineseBrush},
    {"CarvellFountainPen", kInkPen},
    {"CarvellCalligraphyPen", kChineseBrush},
    {"Pencil", kInkPen},
    {"Marker", kInkPen},
    {"ChineseBrush", kInkPen},
    {"MagicPen", kInkPen},
    {"Brush", kInkPen},
};

const char* StandInOfShort(const char* penName) {
    if (!penName) return nullptr;
    for (const DefaultPenName& entry : kStandIns)
        if (std::strcmp(entry.penName, penName) == 0) return entry.defaultPenName;
    return nullptr;
}

}  // namespace

const char* GetStandInPenName(const char* penName) {
    const char* full = StandInOfShort(penName);
    // Skips the package part, so every value in kStandIns must begin with kPackage: ObliquePen
    // gives ChineseBrush.
    return full ? full + std::strlen(kPackage) : nullptr;
}

const char* StandInPenNameOf(const String* fullClassName) {
    if (!fullClassName) return nullptr;
    LastErrorKeeper keep;
    std::string name;
    ToUtf8(fullClassName, name);
    const size_t prefix = std::strlen(kPackage);
    // The bare package, with nothing after the prefix, counts as no pen too.
    if (name.size() <= prefix || name.compare(0, prefix, kPackage) != 0) return nullptr;
    return StandInOfShort(name.c_str() + prefix);
}

void SetDefaultPenNameOf(ObjectStroke* stroke, const String* penName) {
    if (!stroke || !penName) return;
    LastErrorKeeper keep;
    // Set first, so that a pen without a row, or a failed Construct below, leaves the pen's own
    // name on the stroke.
    stroke->SetDefaultPenName(penName);
    for (const DefaultPenName& entry : kDefaultPenNames) {
        if (penName->CompareTo(entry.penName) != 0) continue;
        String name;
        if (name.Construct(entry.defaultPenName)) stroke->SetDefaultPenName(&name);
        break;
    }
}

void SetDefaultPenNameOf(ObjectStroke* stroke, const String* penName, const char* standIn) {
    if (!standIn) return SetDefaultPenNameOf(stroke, penName);
    if (!stroke || !penName) return;
    LastErrorKeeper keep;
    String name;
    // If Construct fails, the stroke keeps the default pen name it had.
    if (name.Construct(standIn)) stroke->SetDefaultPenName(&name);
}

}  // namespace Orvi
