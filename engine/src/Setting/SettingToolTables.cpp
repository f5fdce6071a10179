/*
 * Holds constant picture tables and converts between them and the plain numbers kept in setting
 * records. The lookups change no state and return references to static entries, which stay valid
 * after the call; input that matches nothing gets a fixed fallback answer instead of an error.
 */
#include "Setting/SettingToolTables.h"

#include <cmath>

#include "orvi/OrviSettingInfo.h"

namespace Orvi {
namespace {

// Square pictures whose centres lie near y 145.
constexpr EraserSizeEntry kEraserSizes[kEraserSizeCount] = {
    {60.0f, {25, 133, 50, 158}, 301, 5031, 5030},
    {120.0f, {77, 123, 122, 168}, 302, 5035, 5034},
    {180.0f, {156, 113, 221, 178}, 303, 5033, 5032},
    {240.0f, {255, 103, 340, 188}, 304, 5037, 5036},
    {300.0f, {374, 93, 477, 196}, 305, 5039, 5038},
};

constexpr SelectionModeEntry kLasso{kSelectionModeLasso, {25, 101, 246, 155}, 301, 5131, 5130};
constexpr SelectionModeEntry kRectangle{
    kSelectionModeRectangle, {256, 101, 477, 155}, 302, 5133, 5132};

}  // namespace

const EraserSizeEntry& EraserSizeAt(int index) {
    return index >= 0 && index < kEraserSizeCount ? kEraserSizes[index] : kEraserSizes[0];
}

float EraserSizeOf(int index) {
    return EraserSizeAt(index).size;
}

int EraserSizeIndex(float size) {
    // Converting a size outside int's range (or NaN) to int is undefined: such sizes are none
    // of the table's.
    if (!std::isfinite(size) || size <= -2147483648.0f || size >= 2147483648.0f) return 0;
    // Truncation drops the fraction, so 120.9 becomes 120 and gives index 1, while 119.9 becomes
    // 119, matches no entry and gives 0.
    const int whole = static_cast<int>(size);
    for (int i = 0; i < kEraserSizeCount; ++i)
        if (static_cast<int>(kEraserSizes[i].size) == whole) return i;
    return 0;
}

const SelectionModeEntry& SelectionLassoEntry() {
    return kLasso;
}

const SelectionModeEntry& SelectionRectangleEntry() {
    return kRectangle;
}

int SelectionModeIndex(int type) {
    if (type == OrviSettingSelectionInfo::TYPE_LASSO) return kSelectionModeLasso;
    if (type == OrviSettingSelectionInfo::TYPE_RECTANGLE) return kSelectionModeRectangle;
    return kSelectionModeNone;
}

// Not an exact inverse of SelectionModeIndex: an unknown type becomes mode 0 there, and mode 0
// comes back here as the lasso type.
int SelectionTypeOf(int modeIndex) {
    return modeIndex == kSelectionModeRectangle ? OrviSettingSelectionInfo::TYPE_RECTANGLE
                                                : OrviSettingSelectionInfo::TYPE_LASSO;
}

}  // namespace Orvi
