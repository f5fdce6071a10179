#pragma once

// The page grid of one open note: a grid spacing in page units (the coordinate size), kept in the
// note's extra data "GUIDE_LINE_COORDINATE_SIZE" and saved with it, and the snapping of objects
// to that grid when the user moves or resizes them. Size 0 is no grid: nothing snaps.
//
// Only a finite stored size from 1 to 10,000 page units makes a grid; anything else a note may
// carry (NaN, "inf", negatives, 1e-30, 1e300, text) reads as 0. The size is written with six
// decimals and a decimal point whatever the process's locale, and read the same way.

#include <memory>
#include <string>

#include "orvi/Geometry.h"

namespace Orvi {
class NoteDoc;
class ObjectBase;
class ObjectList;
}  // namespace Orvi

namespace ControlCore {

class GuideLineHelper {
public:
    static constexpr float kMinCoordinateSize = 1.0f;
    static constexpr float kMaxCoordinateSize = 10000.0f;

    // Reads the note's coordinate size; without a note the size is 0 and nothing is stored.
    explicit GuideLineHelper(Orvi::NoteDoc* note);
    virtual ~GuideLineHelper();
    GuideLineHelper(const GuideLineHelper&) = delete;
    GuideLineHelper& operator=(const GuideLineHelper&) = delete;

    // Sets the size (a value outside 1 to 10,000, or not finite, turns the grid off as 0) and
    // writes it to the note.
    void setCoordinateSize(float size);
    float getCoordinateSize() const;

    // The rectangle of the object being changed as it was before the change.
    void setOriginalRect(const Orvi::RectF& rect);
    Orvi::RectF getOriginalRect() const;

    // A coordinate snapped to the grid: between -size and size it becomes size (nothing snaps to
    // 0); otherwise to the grid line below, or the one above when more than half a cell beyond.
    // Without a grid, and for a coordinate that is not finite, the coordinate as it is.
    float getRelocatedX(float x) const;
    float getRelocatedY(float y) const;

    // Snaps the left and top of each moved object to the grid, keeping its size.
    void relocate(const Orvi::ObjectList* objects);
    // Snaps the edges of a resized object that differ from the remembered rectangle; edges that
    // meet on one grid line are kept one cell apart.
    void resize(Orvi::ObjectBase* object);

    // The size as the note stores it ("40.500000"), and the size a stored text reads as.
    static std::string formatCoordinateSize(float size);
    static float parseCoordinateSize(const std::string& text);

private:
    struct Body;
    std::unique_ptr<Body> m_body;
};

}  // namespace ControlCore
