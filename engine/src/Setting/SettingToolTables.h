#pragma once

#include "orvi/Geometry.h"

namespace Orvi {

// The pictures and values of the eraser, remover and selection setting windows, without a
// window: which size each size picture stands for, where it sits, and how records map to the
// highlighted entry and back.

// One size picture of the eraser and remover windows (rectangle right and bottom exclusive).
struct EraserSizeEntry {
    float size;
    Rect rect;
    int id;
    unsigned highlighted;
    unsigned plain;
};

inline constexpr int kEraserSizeCount = 5;

// The entry of index 0..4; any other index gives the first (60).
const EraserSizeEntry& EraserSizeAt(int index);
// The size an index applies: 60, 120, 180, 240, 300; 60 outside 0..4.
float EraserSizeOf(int index);
// The index of a size by its integer part (60 -> 0 ... 300 -> 4); any other size, and one that
// is not finite or not within int, gives 0.
int EraserSizeIndex(float size);

// The two pictures of the selection window.
struct SelectionModeEntry {
    int modeIndex;  // 1 lasso, 2 rectangle
    Rect rect;
    int id;
    unsigned highlighted;
    unsigned plain;
};

inline constexpr int kSelectionModeNone = 0;
inline constexpr int kSelectionModeLasso = 1;
inline constexpr int kSelectionModeRectangle = 2;

// Lasso first, then the rectangle: the order a release asks them in.
const SelectionModeEntry& SelectionLassoEntry();
const SelectionModeEntry& SelectionRectangleEntry();
// A record's type to the highlighted mode: lasso 1, rectangle 2, any other type 0 (none).
int SelectionModeIndex(int type);
// A mode to a record's type: 2 gives the rectangle, every other mode the lasso.
int SelectionTypeOf(int modeIndex);

}  // namespace Orvi
