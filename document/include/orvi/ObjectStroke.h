#pragma once

#include <cstdint>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/ObjectBase.h"

namespace Orvi {

class String;
class ObjectStrokeImpl;

// A pen stroke on a page (object type 1): its points with, per point, a pressure, a time stamp
// and optionally a tilt and an orientation; the pen that drew it (pen name, default pen name and
// advanced pen setting); its colour, pen size and tool type; and the curve and replay-only
// switches. The stroke's rect is the bounding box of its points in the unrotated frame; its
// rotation is already applied to the stored points.
//
// While the stroke is attached to a page, its names live in the page's string table and every
// change of a recorded property is one undo command in the page's history. A stroke holds at most
// 65,535 points, what its byte form can count.
class ORVI_EXPORT ObjectStroke : public ObjectBase {
public:
    // The input tool that drew the stroke.
    enum ToolType : int32_t {
        TOOL_TYPE_UNKNOWN = 0,
        TOOL_TYPE_FINGER = 1,
        TOOL_TYPE_PEN = 2,
        TOOL_TYPE_MOUSE = 3,
        TOOL_TYPE_ERASER = 4,
    };

    // The tilt value that means "this point has no tilt" to AddPoint.
    static constexpr float NO_TILT = -10.0f;

    ObjectStroke();
    ~ObjectStroke() override;

    // Builds the stroke; arrays are copied (count 0 or less: no points), tilts only together with
    // orientations. A second Construct fails with E_ALREADY_INIT.
    bool Construct();
    bool Construct(bool templateProperty);
    bool Construct(const String* penName);
    bool Construct(const String* penName, bool templateProperty);
    bool Construct(const String* penName, const PointF* points, const float* pressures,
                   const int32_t* timeStamps, int count);
    bool Construct(const String* penName, const PointF* points, const float* pressures,
                   const int32_t* timeStamps, int count, bool templateProperty);
    bool Construct(const String* penName, const PointF* points, const float* pressures,
                   const int32_t* timeStamps, const float* tilts, const float* orientations,
                   int count);
    bool Construct(const String* penName, const PointF* points, const float* pressures,
                   const int32_t* timeStamps, const float* tilts, const float* orientations,
                   int count, bool templateProperty);

    // Pen. Null removes a name; setting the pen name also sets an unset default pen name.
    bool SetPenName(const String* penName);
    const String* GetPenName() const;
    bool SetDefaultPenName(const String* defaultPenName);
    const String* GetDefaultPenName() const;
    bool SetAdvancedPenSetting(const String* setting);
    const String* GetAdvancedPenSetting() const;
    bool SetColor(uint32_t color);
    uint32_t GetColor() const;
    bool SetPenSize(float size);  // below 0: E_INVALID_ARG
    float GetPenSize() const;
    bool SetToolType(ToolType toolType);  // outside 0..4: E_INVALID_ARG
    ToolType GetToolType() const;
    bool SetCurveEnabled(bool enabled);
    bool IsCurveEnabled() const;
    bool SetReplayOnlyEnabled(bool enabled);
    bool IsReplayOnlyEnabled() const;

    // Points. The arrays returned stay valid until the next change of the points.
    bool SetPoint(const PointF* points, const float* pressures, const int32_t* timeStamps,
                  int count);
    bool SetPoint(const PointF* points, const float* pressures, const int32_t* timeStamps,
                  const float* tilts, const float* orientations, int count);
    bool AddPoint(PointF point, float pressure, int32_t timeStamp);
    // A tilt on a stroke that has points without tilts fails with E_INVALID_ARG; NO_TILT drops
    // the stroke's tilts. The 65,536th point fails with E_OUT_OF_RANGE.
    bool AddPoint(PointF point, float pressure, int32_t timeStamp, float tilt, float orientation);
    const PointF* GetPoint() const;
    int GetPointCount() const;
    const float* GetPressure() const;
    const int32_t* GetTimeStamp() const;
    const float* GetTilt() const;
    const float* GetOrientation() const;

    // ObjectBase. SetRect with keepContent sets the rect without moving the points; without it
    // the points are mapped into the new rect (a rect with left > right or top > bottom mirrors
    // them).
    bool SetRect(RectF rect, bool keepContent) override;
    bool SetRotation(float degrees) override;
    RectF GetDrawnRect() const override;
    RectF GetRect() const override;
    bool Copy(const ObjectBase* source) override;
    void ClearChangedFlag() override;
    bool IsChanged() const override;
    void OnAttach(intptr_t attachRecord) override;
    void OnDetach() override;
    int GetMinFormatVersion() const override;
    int GetBinarySize() const override;
    int GetBinary(unsigned char* buffer) const override;
    bool ApplyBinary(const unsigned char* data, unsigned int formatVersion, int size, float scale,
                     int rotation, int width, int height) override;
    bool HasDrawableProperty() const override;

private:
    friend class ObjectStrokeImpl;
    std::unique_ptr<ObjectStrokeImpl> m_impl;
};

}  // namespace Orvi
