#pragma once

#include <cairo.h>

#include "draw/VPicture.h"
#include "iface/VDrawContext.h"
#include "vector/metadata/VMetaDataShape.h"
#include "vector/metadata/VMetaDataShapeType.h"

namespace Vectorix {

// Drawing a parsed document into a picture.
namespace VDrawShape {

constexpr float ORIGIN = 4320;         // added to every shape coordinate
constexpr float EXTENT_BORDER = 8640;  // added to the coordinate extent
constexpr float LINE_MARGIN = 100;     // pixels, for line objects
constexpr float MIN_STROKE_WIDTH = 1;  // narrower strokes are not drawn

// The frame and colours a drawing uses.
struct Frame {
    float strokeWidth = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    VString strokeColor;
    VString fillColor;
};

// Draws the settings' document into a new picture that replaces the settings' picture (an empty
// document keeps the old one) and sets possibleFill. Shapes are fitted to the whole frame; each
// predefined shape and a lone shape record the picture anew, so the last of them wins.
void recordPicture(VDrawContext& settings, const Frame& frame);

// One shape (merged with its shape type when the type's id matches) recorded into picture, or
// drawn onto a context that is already recording.
void createPicture(const VMetaDataShape& shape, const VMetaDataShapeType* type, VPicture& picture,
                   bool isLineObject, const Frame& frame);
void drawShapeOnCanvas(const VMetaDataShape& shape, const VMetaDataShapeType* type, cairo_t* cr,
                       bool isLineObject, const Frame& frame);

}  // namespace VDrawShape

}  // namespace Vectorix
