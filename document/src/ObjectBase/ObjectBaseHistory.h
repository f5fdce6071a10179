#pragma once

#include <cstdint>

#include "_HistoryManager/HistoryCommand.h"
#include "orvi/Geometry.h"

namespace Orvi {

class Bundle;
class String;
class ObjectBaseImpl;

// The common properties of an object as a copy records them for undo. A snapshot taken from an
// object borrows its strings and stores; the history's copy owns new ones.
struct ObjectBaseHistoryData {
    int32_t resizeOption = 0;
    bool recorded = true;
    bool visible = true;
    bool outOfCanvas = true;
    bool rotatable = true;
    bool selectable = true;
    bool movable = true;
    bool flipEnabled = true;
    float rotation = 0.0f;
    int32_t createTime = 0;
    RectF rect;
    const String* oorInfo = nullptr;
    const String* oorPackageLink = nullptr;
    const Bundle* extraData = nullptr;
    const Bundle* oorData = nullptr;
    float minWidth = 0.0f;
    float minHeight = 0.0f;
    float maxWidth = 0.0f;
    float maxHeight = 0.0f;
};

// The command types the common part of every object records.
enum ObjectBaseCommandType : int32_t {
    COMMAND_OBJECT_RECT = 16,
    COMMAND_OBJECT_ROTATION = 17,
    COMMAND_OBJECT_COPY = 18,
    COMMAND_OBJECT_OOR_DATA = 19,
    COMMAND_OBJECT_VISIBILITY = 20,
};

namespace Doc {

// Hands one command about the object to its attach record's history manager, with the target
// filled from the body and its record (object, body, page id, layer id, history id, run-time
// handle, user id); the AddCommand result. The kinds record their own command types with it.
// An object that is not recording fails with E_INVALID_STATE.
bool RecordObjectCommand(ObjectBaseImpl* body, int32_t type, HistoryCallback callback,
                         const HistoryData& undo, const HistoryData& redo, RectF update);

// Adds one command to the history the object is attached to, without checking that it records:
// the target names the object, the body its callback works on (the kind's own body for a kind's
// commands) and where the object lives, taken from the common body.
bool RecordKindCommand(ObjectBaseImpl* base, void* object, void* kindBody, int32_t type,
                       HistoryCallback callback, const HistoryData& undo, const HistoryData& redo,
                       RectF update, bool drawable);

// A snapshot of the body's common properties, borrowing its strings and stores.
ObjectBaseHistoryData TakeSnapshot(const ObjectBaseImpl& body);

// Each hands one command to the attach record's history manager and returns its result.
bool RecordRect(ObjectBaseImpl* body, RectF before, RectF drawnBefore, RectF after,
                RectF drawnAfter, bool flag);
bool RecordRotation(ObjectBaseImpl* body, float before, float after, RectF update);
bool RecordCopy(ObjectBaseImpl* body, const ObjectBaseHistoryData* before,
                const ObjectBaseHistoryData* after, RectF update);
bool RecordOorData(ObjectBaseImpl* body, const Bundle* before, const Bundle* after, RectF update);
bool RecordVisibility(ObjectBaseImpl* body, bool before, bool after, RectF update);

// Installs the copy and free rules of the commands above in the history (once per process).
void RegisterObjectBaseCommandRules();

}  // namespace Doc

}  // namespace Orvi
