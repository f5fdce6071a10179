#pragma once

// The Crop command of an image's context menu: the image goes back to its whole picture on the
// page (its crop cleared, its rect grown to where the whole picture lies), and the object layer
// enters crop mode with the crop frame over the part that was kept, or over the middle half of
// an image not cropped yet, and shows the crop panel with Cancel and Done. UI thread.

#include <optional>

#include "orvi/Geometry.h"

namespace ControlCore {
class ObjectManager;
}

namespace Orvi {
class ObjectImage;
}

namespace ObjectImageCrop {

// The middle half of the rect: a quarter of its size in from every side.
Orvi::RectF middleHalf(Orvi::RectF rect);

// Where the whole picture of pictureWidth x pictureHeight pixels lies on the page when its crop
// (pixels) is shown over rect, turned by degrees about the rect's centre; the result is the
// unturned rect of the picture as an object. Nothing when the crop is empty, inverted or not
// inside the picture, the picture has no size, or a value is not finite or past the int range.
std::optional<Orvi::RectF> wholePictureRect(Orvi::RectF rect, Orvi::Rect crop, int pictureWidth,
                                            int pictureHeight, float degrees);

// The image's crop when it is one the picture can show: inside it, not empty nor inverted.
// Nothing for an image without a picture or a crop.
std::optional<Orvi::Rect> usableCrop(Orvi::ObjectImage* image);

// Runs the command on the object layer's current object; false (nothing done) when it is not an
// image, or its rect or turn are not finite.
bool cropImage(ControlCore::ObjectManager* objects);

}  // namespace ObjectImageCrop
