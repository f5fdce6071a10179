// The undo commands of strokes (types 21 to 29): recording, the functions that apply their data
// on undo and redo, and what the history copies and frees.
#include <new>

#include "ObjectBase/ObjectBaseHistory.h"
#include "ObjectBase/ObjectBaseImpl.h"
#include "ObjectStroke/ObjectStrokeImpl.h"
#include "_Common/DocLog.h"
#include "_HistoryManager/HistoryCommand.h"
#include "_HistoryManager/HistoryManager.h"
#include "_StringIDManager/StringIDManager.h"

namespace Orvi {

namespace {

// Point words of types 25 (undo and redo) and 26 (redo).
constexpr int kPointsWord = 0;
constexpr int kPressuresWord = 1;
constexpr int kTimeStampsWord = 2;
// The one word of the six that is a number and not an array pointer: it gives the length of the
// arrays around it, so CopyPointWords and FreePointWords leave it as it is.
constexpr int kCountWord = 3;
constexpr int kTiltsWord = 4;
constexpr int kOrientationsWord = 5;

// The cast is unchecked, so a command that uses these functions must have a stroke body as its
// target's objectBody. A null target gives null, and each function below then returns without
// reporting.
ObjectStrokeImpl* StrokeOf(HistoryTarget* target) {
    return target ? static_cast<ObjectStrokeImpl*>(target->objectBody) : nullptr;
}

void ApplyPenSize(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectStrokeImpl* body = StrokeOf(target);
    if (!body) return;
    // A commit finds the value already in place, so the step is left out and just the report goes
    // out. The other functions here follow the same pattern.
    if (action != HISTORY_ACTION_COMMIT) {
        body->penSize = data.w[0].AsFloat();
        body->changed = true;
    }
    ReportObjectChange(body->base, action);
}

void ApplyColor(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectStrokeImpl* body = StrokeOf(target);
    if (!body) return;
    if (action != HISTORY_ACTION_COMMIT) {
        // The word holds the color as a signed integer and the cast brings the same 32 bits back:
        // 0xFF000000 is held as -16777216 and returns as 0xFF000000.
        body->color = static_cast<uint32_t>(data.w[0].AsInt());
        body->changed = true;
    }
    ReportObjectChange(body->base, action);
}

void ApplyPenName(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectStrokeImpl* body = StrokeOf(target);
    if (!body) return;
    StringIDManager* table = body->Table();
    // The word holds an id, not text, so without a string table there is nothing to look it up in
    // and the name stays as it is. The report below still goes out.
    if (action != HISTORY_ACTION_COMMIT && table) {
        const int32_t id = data.w[0].AsInt();
        // A negative id such as -1 stands for no name and is passed on as null, without asking the
        // table.
        body->PenNameStep(table, id >= 0 ? table->GetString(id) : nullptr);
    }
    ReportObjectChange(body->base, action);
}

void ApplyAdvancedSetting(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectStrokeImpl* body = StrokeOf(target);
    if (!body) return;
    StringIDManager* table = body->Table();
    if (action != HISTORY_ACTION_COMMIT && table) {
        const int32_t id = data.w[0].AsInt();
        body->AdvancedSettingStep(table, id >= 0 ? table->GetString(id) : nullptr);
    }
    ReportObjectChange(body->base, action);
}

void ApplyPoints(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectStrokeImpl* body = StrokeOf(target);
    if (!body) return;
    if (action != HISTORY_ACTION_COMMIT) {
        // The count is word 3 but goes in as the last argument, after the tilts and orientations
        // of words 4 and 5.
        body->ReplacePoints(
            data.w[kPointsWord].AsPtr<PointF>(), data.w[kPressuresWord].AsPtr<float>(),
            data.w[kTimeStampsWord].AsPtr<int32_t>(), data.w[kTiltsWord].AsPtr<float>(),
            data.w[kOrientationsWord].AsPtr<float>(), data.w[kCountWord].AsInt());
    }
    ReportObjectChange(body->base, action);
}

// The words hold one point by value, x and y in words 0 and 1, so the array indexes declared at
// the top do not apply here.
void ApplyAddPoint(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectStrokeImpl* body = StrokeOf(target);
    if (!body) return;
    if (action == HISTORY_ACTION_UNDO) {
        // Undo reads no data: it takes off whatever point is last, so later changes to the points
        // must be undone before this one.
        body->points.RemoveLast();
        body->changed = true;
    } else if (action == HISTORY_ACTION_REDO) {
        if (body->points.Append(PointF{data.w[0].AsFloat(), data.w[1].AsFloat()},
                                data.w[2].AsFloat(), data.w[3].AsInt(), data.w[4].AsFloat(),
                                data.w[5].AsFloat())) {
            // A failed append leaves the points alone, so the stroke is not marked as changed.
            body->changed = true;
        }
    }
    ReportObjectChange(body->base, action);
}

// The rect command: points mapped between the stroke's current rect and the recorded one (its
// edges exchanged when the resize mirrored the stroke).
void ApplyStrokeRect(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectStrokeImpl* body = StrokeOf(target);
    if (!body) return;
    if (action != HISTORY_ACTION_COMMIT) {
        RectF recorded = data.GetRect(0);
        // Exchanged edges make the mapping mirror the points: a recorded left of 10 and right of
        // 50 become 50 and 10, a width of -40. Byte 0 of word 8 does this for left and right, byte
        // 1 for top and bottom.
        if (data.w[8].Byte(0)) std::swap(recorded.left, recorded.right);
        if (data.w[8].Byte(1)) std::swap(recorded.top, recorded.bottom);
        // The rect is read when the step runs, so the result depends on whether the owner's rect
        // has been changed before or after this call.
        const RectF current = body->owner->GetRect();
        if (action == HISTORY_ACTION_UNDO) {
            body->TransformPointsBetween(current, recorded);
        } else {
            body->TransformPointsBetween(recorded, current);
        }
        body->changed = true;
    }
    ReportObjectChange(body->base, action);
}

// The rotation command turns the points from the angle they have when it applies (word 1) to
// the recorded angle (word 0), whichever order the base's rotation command runs in.
void ApplyStrokeRotation(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectStrokeImpl* body = StrokeOf(target);
    if (!body) return;
    if (action != HISTORY_ACTION_COMMIT) {
        // The starting angle is word 1, so the words go in reversed: with 0 in word 0 and 90 in
        // word 1, the points turn from 90 to 0.
        body->RotatePointsBetween(data.w[1].AsFloat(), data.w[0].AsFloat());
        body->changed = true;
    }
    ReportObjectChange(body->base, action);
}

void ApplyStrokeCopy(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectStrokeImpl* body = StrokeOf(target);
    if (!body) return;
    const auto* snapshot = data.w[0].AsPtr<const StrokeSnapshot>();
    // The word may be null, since copying a null snapshot succeeds and leaves it so; nothing is
    // restored then.
    if (action != HISTORY_ACTION_COMMIT && snapshot) body->RestoreSnapshot(*snapshot);
    ReportObjectChange(body->base, action);
}

// Copy and free rules.

bool CopyPointWords(HistoryData* d, int32_t count) {
    // On entry the words point to the caller's arrays. Each copy call stands before the "&& ok",
    // so a failure does not skip the later ones; skipping would leave borrowed pointers in words
    // that are freed later.
    bool ok = HistoryWords::CopyArray<PointF>(&d->w[kPointsWord], count);
    ok = HistoryWords::CopyArray<float>(&d->w[kPressuresWord], count) && ok;
    ok = HistoryWords::CopyArray<int32_t>(&d->w[kTimeStampsWord], count) && ok;
    // Tilts and orientations count as a pair: if either is missing, both are copied with a count
    // of 0.
    const bool tilt = !d->w[kTiltsWord].IsZero() && !d->w[kOrientationsWord].IsZero();
    ok = HistoryWords::CopyArray<float>(&d->w[kTiltsWord], tilt ? count : 0) && ok;
    ok = HistoryWords::CopyArray<float>(&d->w[kOrientationsWord], tilt ? count : 0) && ok;
    return ok;
}

void FreePointWords(HistoryData* d) {
    HistoryWords::FreeArray<PointF>(&d->w[kPointsWord]);
    HistoryWords::FreeArray<float>(&d->w[kPressuresWord]);
    HistoryWords::FreeArray<int32_t>(&d->w[kTimeStampsWord]);
    HistoryWords::FreeArray<float>(&d->w[kTiltsWord]);
    HistoryWords::FreeArray<float>(&d->w[kOrientationsWord]);
}

bool CopyPoints(HistoryCommand* c) {
    // Both sides are copied before the results are joined, so a failure in the undo data does not
    // leave the redo data uncopied.
    const bool undo = CopyPointWords(&c->undoData, c->undoData.w[kCountWord].AsInt());
    const bool redo = CopyPointWords(&c->redoData, c->redoData.w[kCountWord].AsInt());
    return undo && redo;
}

void FreePoints(HistoryCommand* c) {
    FreePointWords(&c->undoData);
    FreePointWords(&c->redoData);
}

// A snapshot owning copies of its arrays; null words on failure.
bool CopyStrokeSnapshotWord(HistoryWord* word) {
    // The source pointer is taken out and the word cleared first, so an early return cannot leave
    // the word pointing to a snapshot the history does not own.
    const auto* source = word->AsPtr<const StrokeSnapshot>();
    *word = HistoryWord();
    if (!source) return true;
    // This copies the plain fields, but the array pointers still lead to the source's arrays until
    // they are replaced below.
    auto* copy = new (std::nothrow) StrokeSnapshot(*source);
    if (!copy) return HistoryWords::CopyFailed();
    // Scratch words in the layout of the points command, so that CopyPointWords can serve
    // snapshots too.
    HistoryData arrays;
    arrays.w[kPointsWord].SetPtr(source->points);
    arrays.w[kPressuresWord].SetPtr(source->pressures);
    arrays.w[kTimeStampsWord].SetPtr(source->timeStamps);
    arrays.w[kTiltsWord].SetPtr(source->tilts);
    arrays.w[kOrientationsWord].SetPtr(source->orientations);
    const bool ok = CopyPointWords(&arrays, source->count);
    copy->points = arrays.w[kPointsWord].AsPtr<const PointF>();
    copy->pressures = arrays.w[kPressuresWord].AsPtr<const float>();
    copy->timeStamps = arrays.w[kTimeStampsWord].AsPtr<const int32_t>();
    copy->tilts = arrays.w[kTiltsWord].AsPtr<const float>();
    copy->orientations = arrays.w[kOrientationsWord].AsPtr<const float>();
    if (!ok) {
        // The arrays are freed through the scratch words and the struct separately, because
        // deleting a snapshot does not free its arrays.
        FreePointWords(&arrays);
        delete copy;
        return false;
    }
    word->SetPtr(copy);
    return true;
}

void FreeStrokeSnapshotWord(HistoryWord* word) {
    auto* snapshot = word->AsPtr<StrokeSnapshot>();
    if (snapshot) {
        // Missing arrays, such as the tilts of a stroke without them, are null, and delete[]
        // accepts null. The struct goes last because the pointers are read from it.
        delete[] snapshot->points;
        delete[] snapshot->pressures;
        delete[] snapshot->timeStamps;
        delete[] snapshot->tilts;
        delete[] snapshot->orientations;
        delete snapshot;
    }
    *word = HistoryWord();
}

bool CopyStrokeSnapshots(HistoryCommand* c) {
    return HistoryWords::CopyFirstWords<CopyStrokeSnapshotWord>(c);
}

void FreeStrokeSnapshots(HistoryCommand* c) {
    HistoryWords::FreeFirstWords<FreeStrokeSnapshotWord>(c);
}

// Registration hands out the addresses of these rules, so they are namespace constants and not
// locals.
const HistoryCommandRule kPointsRule{&CopyPoints, &FreePoints, nullptr, nullptr, nullptr};
const HistoryCommandRule kStrokeCopyRule{&CopyStrokeSnapshots, &FreeStrokeSnapshots, nullptr,
                                         nullptr, nullptr};

// A new stroke command needs a case here, as any other type gives a null callback.
HistoryCallback StrokeCallbackOf(int32_t type) {
    switch (type) {
        case COMMAND_STROKE_PEN_SIZE:
            return &ApplyPenSize;
        case COMMAND_STROKE_COLOR:
            return &ApplyColor;
        case COMMAND_STROKE_PEN_NAME:
            return &ApplyPenName;
        case COMMAND_STROKE_ADVANCED_SETTING:
            return &ApplyAdvancedSetting;
        case COMMAND_STROKE_POINTS:
            return &ApplyPoints;
        case COMMAND_STROKE_ADD_POINT:
            return &ApplyAddPoint;
        case COMMAND_STROKE_RECT:
            return &ApplyStrokeRect;
        case COMMAND_STROKE_ROTATION:
            return &ApplyStrokeRotation;
        case COMMAND_STROKE_COPY:
            return &ApplyStrokeCopy;
        default:
            return nullptr;
    }
}

}  // namespace

namespace Doc {

// The type picks the callback, so both data sets must use the word layout that callback reads, for
// example the target angle in word 0 and the starting angle in word 1 for a rotation.
bool RecordStrokeCommand(ObjectStrokeImpl* body, int32_t type, const HistoryData& undo,
                         const HistoryData& redo, RectF update) {
    return RecordKindCommand(body->base, body->owner, body, type, StrokeCallbackOf(type), undo,
                             redo, update, true);
}

// These two commands hold pointers to arrays or snapshots in their words and so need deep copies
// and frees. The other stroke commands carry plain values such as numbers, ids and rects.
void RegisterStrokeCommandRules() {
    SetHistoryCommandRule(COMMAND_STROKE_POINTS, &kPointsRule);
    SetHistoryCommandRule(COMMAND_STROKE_COPY, &kStrokeCopyRule);
}

}  // namespace Doc

}  // namespace Orvi
