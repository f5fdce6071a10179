#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "orvi/CanvasDrawingEntryPoints.h"
#include "orvi/Geometry.h"

namespace Orvi {

class Bitmap;
class CanvasBitmap;
class ObjectBase;
class ObjectImage;
class ObjectStroke;
class ObjectTextBox;
class String;
struct CanvasDrawingBody;

// Renders stored page objects into a bitmap: strokes through the pen that made them (eraser
// strokes through an eraser over the background last set), text boxes as their border, images
// with crop, nine-patch, border, hint text and rotation. An image keeps the picture it was
// rendered to as its cache image, so later drawings only rotate and copy it; nothing else in an
// object changes.
//
// The pens are this drawing's own instances: their settings affect nothing else. Built in two
// phases; used by one thread at a time.
class CanvasDrawing {
public:
    // Rendered images larger than this on a side, or than kMaxRenderBytes, draw nothing. An
    // image or text box whose picture has more pixels than the target is rendered only for the
    // part the target shows (and not kept as the image's cache).
    static constexpr int kMaxRenderSide = 16384;
    static constexpr double kMaxRenderBytes = 2147483648.0;

    CanvasDrawing();
    virtual ~CanvasDrawing();
    CanvasDrawing(const CanvasDrawing&) = delete;
    CanvasDrawing& operator=(const CanvasDrawing&) = delete;

    bool Construct();
    // The layer's background under the objects drawn next (copied): eraser strokes restore it and
    // pens receive it as their spare bitmap. Null empties the background (the copy lent to pens
    // stays).
    bool SetBackground(Bitmap* bitmap);
    // SetBackground with an immutable picture (BitmapFactory's, rows of width x 4 bytes), whose
    // pixels are shared instead of copied: drawings on several threads take one background at no
    // cost each. The picture is never written; the drawing keeps its own reference.
    bool ShareBackground(const Bitmap* picture);
    // Draws one object into target, whose top-left pixel is the page point (area.left, area.top).
    // An invisible object or one outside the area draws nothing and succeeds.
    bool DrawObject(Bitmap* target, ObjectBase* object, const RectF* area, bool textFlag);
    // A stroke's point arrays, as its getters hand them out.
    struct StrokeArrays {
        const PointF* points;
        const float* pressures;
        const int32_t* times;
        const float* tilts;
        const float* orientations;
    };
    using StrokeArrayTable = std::unordered_map<const ObjectStroke*, StrokeArrays>;
    static StrokeArrays ArraysOf(const ObjectStroke* stroke);
    // For a drawing of strokes that other drawings draw on other threads at the same time: the
    // default pen name a stroke records when it is drawn is left to PrepareStroke, and the
    // strokes' arrays (whose getters mark the stroke) are taken from the table, both made on the
    // objects' own thread first, so that these drawings only read the strokes. Null: the drawing
    // is the objects' own again.
    void SetSharedObjects(const StrokeArrayTable* table);
    // What drawing the stroke into area changes in it (its default pen name, when its pen is
    // there), without drawing it.
    void PrepareStroke(ObjectStroke* stroke, const RectF* area);
    bool SetHyperTextViewEnabled(bool enabled);
    bool IsHyperTextViewEnabled();
    bool SetDisplayInfo(int info);

    // The nine-patch rule: the corners of source (outside the centre rect) keep their size times
    // ratio in destination; edges and centre stretch. Exposed for the owner's image borders.
    static bool DrawNinePatchImage(CanvasBitmap* target, const Bitmap* source, RectF destination,
                                   Rect ninePatch, float ratio);

private:
    bool DrawObjectStroke(CanvasBitmap* target, ObjectStroke* stroke, float x, float y);
    bool DrawObjectStrokePen(CanvasBitmap* target, ObjectStroke* stroke, float x, float y,
                             const String* penName);
    bool DrawObjectStrokeEraser(CanvasBitmap* target, ObjectStroke* stroke, float x, float y);
    bool DrawObjectText(CanvasBitmap* target, ObjectTextBox* textBox, float x, float y);
    bool DrawObjectImage(CanvasBitmap* target, ObjectImage* image, float x, float y);
    bool DrawImage(CanvasBitmap* target, ObjectBase* object, float x, float y,
                   const Bitmap* picture, int borderType, float borderWidth, uint32_t borderColor,
                   Rect crop, Rect ninePatch, const String* hintText, const Bitmap* cache,
                   int pictureLeft, int pictureTop, int pictureWidth, int pictureHeight);
    bool DrawTarget(Bitmap* target, ObjectBase* object, const RectF* area, bool textFlag);

    std::unique_ptr<CanvasDrawingBody> m_impl;
};

// Draws one object through the drawing, as a page's drawing needs it. False when the object could
// have been drawn and was not (its pen is not there, memory ran out): the target then lacks it,
// and is not the page's drawing. An object that no drawing can show (a stroke of one point, say)
// is not counted as lacking. The calling thread's last error is kept when the object was drawn.
bool DrawPageObject(CanvasDrawing& drawing, Bitmap* target, ObjectBase* object, const RectF* area);

}  // namespace Orvi
