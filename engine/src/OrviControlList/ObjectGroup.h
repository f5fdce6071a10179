#pragma once

#include <vector>

#include "orvi/Geometry.h"
#include "orvi/ObjectBase.h"
#include "orvi/OrviControlGeometry.h"

namespace Orvi {

class ObjectList;
struct OrviObjectUtilEventListener;

// The object a list control puts in its base's list in place of the selected objects: a
// container-kind object that never joins a page, whose rectangle is the frame around its members
// and whose moves, resizes, flips and turns are passed on to every member. Its frame is kept in
// view pixels, converted with the geometry its listener (the control) gives; without a listener,
// or with a geometry that cannot convert, it has no geometry and changes nothing.
//
// The frame forms from the members (rotation 0) at the first GetRect, and again whenever a
// member's rectangle or angle was changed by someone else (an undo, a redo) since the group last
// wrote it. Not held in the object registry: its owner deletes it.
class ControlObjectGroup : public ObjectBase {
public:
    ControlObjectGroup() = default;
    ~ControlObjectGroup() override;

    // Makes the object (container kind, not a template object); false when it cannot be made.
    bool Construct();

    bool SetRect(RectF rect, bool flag) override;
    ResizeOption GetResizeOption() const override;
    float GetMinWidth() const override;
    float GetMinHeight() const override;
    bool SetRotation(float degrees) override;
    float GetRotation() const override;
    bool IsRotatable() const override;
    bool IsMovable() const override;
    RectF GetDrawnRect() const override;
    RectF GetRect() const override;
    bool Copy(const ObjectBase* source) override;
    void ClearChangedFlag() override;
    bool IsChanged() const override;

    // Replaces the members by a new list holding the same objects (null entries and the group
    // itself left out); the frame forms again.
    void SetMembers(const ObjectList* members);
    ObjectList* GetMembers() const { return mMembers; }
    void SetUtilListener(OrviObjectUtilEventListener* listener) { mUtilListener = listener; }

    // Puts the frame, kept in page-unit size and offset, around firstView (the first object's
    // rectangle in view pixels) at the zoom ratio; false when the ratio cannot convert.
    bool PlaceAround(RectF firstView, float ratio);
    // The frame in view pixels, as last formed or placed.
    RectF GroupRect() const { return mGroupRect; }

    // The point (x, y), truncated to whole pixels first, turned by degrees about (cx, cy);
    // false when it cannot be truncated.
    static bool RotateAbout(float x, float y, float cx, float cy, double degrees, PointF* out);

private:
    struct Seen {
        RectF rect;
        float rotation = 0;
    };
    // Asks the listener for the geometry; false without listener or when it cannot convert.
    bool Refresh() const;
    // Forms the frame from the members when it must (first use, or members changed by others).
    void FormIfNeeded() const;
    // The offset of the frame's centre from the first member's and the frame's size, in page
    // units.
    void MeasureAgainstFirst() const;
    // Remembers each member's rectangle and angle as the group left them.
    void Remember() const;
    bool MembersChangedElsewhere() const;
    RectF MemberView(const ObjectBase* member) const;

    mutable bool mRectDirty = true;
    mutable float mRotation = 0;
    ObjectList* mMembers = nullptr;  // owned list; the objects are not
    mutable ControlCoordinateInfo mGroupCoordinateInfo;
    OrviObjectUtilEventListener* mUtilListener = nullptr;
    mutable RectF mGroupRect;
    mutable PointF mCentreOffset;
    mutable float mGroupWidth = 0;
    mutable float mGroupHeight = 0;
    mutable std::vector<Seen> mSeen;
};

}  // namespace Orvi
