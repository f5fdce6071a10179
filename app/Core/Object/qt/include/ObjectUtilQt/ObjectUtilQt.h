#pragma once

// The object utilities that need an open note, the shape library, the pen plug-ins or the
// windows' text: conversions through the note's canvas, the page scale of the note, shape
// resources and shape rendering, pen size ranges and the voice-tag label width. Free functions,
// no state; UI thread (a note's canvas and documents belong to it).

#include <QString>
#include <optional>
#include <string>

#include "ObjectUtil/ObjectUtil.h"
#include "orvi/Geometry.h"

class VectorixIF;

namespace Orvi {
class Bitmap;
class ObjectBase;
class String;
}  // namespace Orvi

namespace ControlCore {
class NoteHelper;
}

namespace ObjectUtil {

// ---- Bitmaps by the windows' paths (the factory's calls; destroy ignores null)

Orvi::Bitmap* loadBitmap(const QString& path);
Orvi::Bitmap* loadBitmapScaled(const QString& path, int width, int height);
bool saveBitmap(const Orvi::Bitmap* bitmap, const QString& path, int quality);
void destroyBitmap(const Orvi::Bitmap* bitmap);

// ---- Conversions through the note's canvas (pan, frame start and zoom of its helper). Without a
// note or a usable zoom they give all zero.

CanvasGeometry getCanvasGeometry(ControlCore::NoteHelper* note);
Orvi::RectF convertAbsolute(Orvi::RectF rect, bool skipFrameStart, ControlCore::NoteHelper* note);
Orvi::RectF convertAbsolute(Orvi::RectF rect, ControlCore::NoteHelper* note);
Orvi::PointF convertAbsolutePoint(Orvi::PointF point, bool skipFrameStart,
                                  ControlCore::NoteHelper* note);
Orvi::PointF convertAbsolute(Orvi::PointF point, ControlCore::NoteHelper* note);
Orvi::RectF convertRelative(Orvi::RectF rect, ControlCore::NoteHelper* note);
Orvi::PointF convertRelativePoint(Orvi::PointF point, bool skipFrameStart,
                                  ControlCore::NoteHelper* note);

// ---- Page scale of the note

// The canvas width over 360; 0 without a note or a canvas width.
float getPageWidthRatio(ControlCore::NoteHelper* note);
// The note's page ratio and density scale (ObjectUtil.h); a note without a document counts as
// none.
float getPageRatio(ControlCore::NoteHelper* note);
float scaleByDensity(float value, ControlCore::NoteHelper* note);

// ---- Shapes

// Shapes are drawn at most this many pixels on a side (a line counts its margins); a larger one
// (its rectangle or ends come from a note) is not drawn.
inline constexpr int kMaxShapeSide = 4096;
// Shape files larger than this are refused.
inline constexpr long kMaxShapeFileSize = 1 << 20;
// The shape folder: the program folder's "Asset/res/shape".
std::string getShapeFolder();
// The text of the shape file the path names (shapeFileName), read from the shape folder only:
// nothing for a name that is not plain, a file that is missing, not a regular file, a link, over
// kMaxShapeFileSize or that cannot be read whole.
std::optional<std::string> loadResourceString(const Orvi::String* path);
// Sets the engine's line flag for the path, and its arrows for the two arrow lines; true for a
// line shape. False for a null engine.
bool setLineObject(VectorixIF* engine, const Orvi::String* path);
// Loads the object's shape ("currentPage") into the engine with the stroke and fill.
void setMakeShapeMetaInfo(Orvi::ObjectBase* object, VectorixIF* engine, float strokeWeight,
                          int strokeColor, int fillColor);
// The ARGB value of a colour text ("#FF000000"); 0 for null or a text that does not read.
int colorFromString(const Orvi::String* text);
// Renders the shape object's picture: a line from its stored ends, any other shape at its size.
// Nothing for a null object, one that is not an image or has no shape, or a size that is not
// finite or above kMaxShapeSide.
void updateShapeBitmap(Orvi::ObjectBase* object, float strokeWeight, int strokeColor, int fillColor,
                       ControlCore::NoteHelper* note);
// After a move or resize in a multi-selection: a line's stored ends follow the move, any other
// shape is rendered again at its size with its stored stroke, colours and flip. False for a null
// object.
bool refreshShapeObject(Orvi::ObjectBase* object, float previousLeft, float previousTop);
// The same with the shape's rect before the transform.
bool updateShapeAfterTransform(Orvi::ObjectBase* shape, Orvi::RectF before);
// For a line shape with a picture: its stored ends go to the rectangle less the line margin,
// scaled from picture to rectangle, keeping their direction.
void fitLineEndsToRect(Orvi::ObjectBase* object);
inline void fitLineShapeToRect(Orvi::ObjectBase* object) {
    fitLineEndsToRect(object);
}

// ---- Pens

// The largest and smallest size setting of the pen plug-in of that name, asked of a pen manager
// made for the call on the window (opaque). -1 for a null or empty name (no manager is made),
// a null window or no pen of that name.
float getPenMaxSize(void* window, const Orvi::String* penName);
float getPenMinSize(void* window, const Orvi::String* penName);
// The pen class: the text after the last "." of the name (the whole name without one).
QString getPenShortName(const Orvi::String* penName);
QString getPenShortName(const QString& penName);

// ---- Voice tags

// The family of voice-tag labels (regular, 42 pixels); fontconfig substitutes where it is
// missing.
inline constexpr const char* kVoiceTagFontFamily = "Arial Black";
inline constexpr int kVoiceTagFontPixels = 42;
inline constexpr int kVoiceTagLabelPadding = 55;
// The width a voice tag's label needs: the name's width in the label font plus 55, truncated.
// The note is not needed to measure.
int getVoiceTagLabelWidth(const Orvi::String* tagName, ControlCore::NoteHelper* note);
int getVoiceTagLabelWidth(const QString& tagName, const QString& family = kVoiceTagFontFamily);

}  // namespace ObjectUtil
