#pragma once

#include "orvi/Geometry.h"

namespace Orvi {

// Where a setting window goes next to the anchor its host gives (usually the tool button that
// opened it), in screen pixels. Computed in 64 bits: anchors and sizes of any value give a place
// within +-kMaxCoordinate.
struct SettingPlace {
    int x = 0;
    int y = 0;
};

inline constexpr int kMaxSettingCoordinate = 1 << 24;

// The pen and text windows: above the anchor when the window fits there (else below it), 10
// pixels apart; left-aligned with the anchor unless it would pass the screen's right edge (then
// it ends at the anchor's left); never left of or above 0; then shifted to centre on the anchor.
SettingPlace PlaceBesideAnchor(const Rect& anchor, int width, int height, int screenWidth);

// The eraser, remover and selection windows (502 wide): centred on the anchor, 10 pixels above
// it, without clamping.
SettingPlace PlaceAboveAnchor(const Rect& anchor, int height);

}  // namespace Orvi
