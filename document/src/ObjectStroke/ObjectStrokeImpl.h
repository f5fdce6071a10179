#pragma once

#include <cstdint>
#include <memory>

#include "ObjectBase/ObjectChangeFlag.h"
#include "ObjectStroke/StrokeBinary.h"
#include "ObjectStroke/StrokePoints.h"
#include "_HistoryManager/HistoryCommand.h"
#include "orvi/Geometry.h"
#include "orvi/ObjectStroke.h"
#include "orvi/String.h"

namespace Orvi {

class ObjectBaseImpl;
class StringIDManager;

// The pen name of the marker pen, whose strokes are drawn with a wider margin.
inline constexpr const char* kMarkerPenName = "com.velmora.mobile.sdk.pen.pen.preload.Marker";

// The command types strokes record.
enum StrokeCommandType : int32_t {
    COMMAND_STROKE_PEN_SIZE = 21,
    COMMAND_STROKE_COLOR = 22,
    COMMAND_STROKE_PEN_NAME = 23,
    COMMAND_STROKE_ADVANCED_SETTING = 24,
    COMMAND_STROKE_POINTS = 25,
    COMMAND_STROKE_ADD_POINT = 26,
    COMMAND_STROKE_RECT = 27,
    COMMAND_STROKE_ROTATION = 28,
    COMMAND_STROKE_COPY = 29,
};

// What a copy records of a stroke (type 29). A snapshot taken from a stroke borrows its arrays;
// the history's copy owns its own.
struct StrokeSnapshot {
    int32_t penNameId = -1;
    int32_t defaultPenNameId = -1;
    int32_t advancedPenSettingId = -1;
    uint32_t color = kStrokeDefaultColor;
    float penSize = 0;
    bool curveEnabled = true;
    const PointF* points = nullptr;
    const float* pressures = nullptr;
    const int32_t* timeStamps = nullptr;
    const float* tilts = nullptr;
    const float* orientations = nullptr;
    int32_t count = 0;
    int32_t toolType = ObjectStroke::TOOL_TYPE_PEN;
    bool replayOnly = false;
};

// The body of a stroke. Names are plain Strings while the stroke has no string table, and ids in
// the page's table while it has one; the stroke then holds one reference for each id it keeps,
// whatever sets, attaches, detaches, copies, undoes or redoes it.
class ObjectStrokeImpl {
public:
    ObjectStrokeImpl(ObjectStroke* owner, ObjectBaseImpl* base) : owner(owner), base(base) {}

    // The attach record's string table, or null.
    StringIDManager* Table() const;
    // Whether changes are recorded (attached to a page with a history).
    bool IsRecording() const;

    // The name steps, with the given table (or none). They set the changed flag when a name or
    // an id changes; false when a text cannot be copied or bound.
    bool PenNameStep(StringIDManager* table, const String* name);
    bool DefaultPenNameStep(StringIDManager* table, const String* name);
    bool AdvancedSettingStep(StringIDManager* table, const String* text);

    const String* PenName() const;
    const String* DefaultPenName() const;
    const String* AdvancedSetting() const;

    // Replaces the points; sets the changed flag when anything differs.
    bool ReplacePoints(const PointF* points, const float* pressures, const int32_t* timeStamps,
                       const float* tilts, const float* orientations, int32_t count);
    // AddPoint on a stroke whose changes are recorded: the append, the rect through
    // ObjectBase::SetRect and the command (type 26).
    bool AddRecordedPoint(PointF point, float pressure, int32_t timeStamp, float tilt,
                          float orientation);
    // Turns the points about the centre of the stroke's rect from its current rotation to angle.
    void RotatePointsTo(float angle);
    // Turns the points about the centre of the stroke's rect from one angle to another.
    void RotatePointsBetween(float from, float to);
    // Maps the points from the rect from to the requested rect to at the current rotation.
    void TransformPointsBetween(RectF from, RectF to);
    // The points' bounding box in the unrotated frame.
    RectF UnrotatedBox() const;
    // Sets the base rect without recording.
    void StoreRect(RectF rect);

    StrokeSnapshot TakeSnapshot() const;
    void RestoreSnapshot(const StrokeSnapshot& snapshot);

    // Moves the names from one table to another (the old one may be null) or back to plain text.
    void BindNames(StringIDManager* table);
    void UnbindNames(StringIDManager* table);

    ObjectStroke* owner;
    ObjectBaseImpl* base;
    std::unique_ptr<String> penName;
    int32_t defaultPenNameId = -1;
    std::unique_ptr<String> defaultPenName;
    int32_t penNameId = -1;
    std::unique_ptr<String> advancedPenSetting;
    int32_t advancedPenSettingId = -1;
    StrokePoints points;
    bool curveEnabled = true;
    uint32_t color = kStrokeDefaultColor;
    float penSize = 0;
    uint8_t extraByte = 0;
    ObjectChangeFlag changed{base};
    int32_t toolType = ObjectStroke::TOOL_TYPE_PEN;
    bool replayOnly = false;
    bool isMarker = false;
};

namespace Doc {

// Records one stroke command in the attach record's history; false when the history refuses.
bool RecordStrokeCommand(ObjectStrokeImpl* body, int32_t type, const HistoryData& undo,
                         const HistoryData& redo, RectF update);
// Installs the copy and free rules of the stroke commands (once per process).
void RegisterStrokeCommandRules();

}  // namespace Doc

}  // namespace Orvi
