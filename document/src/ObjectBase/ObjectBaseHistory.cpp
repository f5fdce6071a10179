// The undo commands of the common part of every object (types 16 to 20): recording them, the
// functions that apply their data on undo and redo, and what the history copies and frees.
#include "ObjectBase/ObjectBaseHistory.h"

#include <new>

#include "ObjectBase/ObjectBaseImpl.h"
#include "_Common/DocLog.h"
#include "_Common/Geometry.h"
#include "_HistoryManager/HistoryCommand.h"
#include "_HistoryManager/HistoryManager.h"

namespace Orvi {

namespace {

// Word layouts. Rect: w0-w3 the rect, w4-w7 the drawn rect, w8 the flag. Rotation: w0.
// Copy: w0 a snapshot. OOR data: w0 a Bundle. Visibility: byte 0 of w0.
constexpr int kRectWord = 0;
constexpr int kDrawnRectWord = 4;
constexpr int kFlagWord = 8;

ObjectBaseImpl* BodyOf(HistoryTarget* target) {
    return target ? static_cast<ObjectBaseImpl*>(target->objectBody) : nullptr;
}

bool Record(ObjectBaseImpl* body, int32_t type, HistoryCallback callback, const HistoryData& undo,
            const HistoryData& redo, RectF update) {
    return Doc::RecordKindCommand(body, body->owner, body, type, callback, undo, redo, update,
                                  true);
}

void ApplyRect(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectBaseImpl* body = BodyOf(target);
    if (!body) return;
    if (action != HISTORY_ACTION_COMMIT) body->UpdateRect(data.GetRect(kRectWord));
    ReportObjectChange(body, action);
}

void ApplyRotation(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectBaseImpl* body = BodyOf(target);
    if (!body) return;
    if (action != HISTORY_ACTION_COMMIT && body->rotation != data.w[0].AsFloat()) {
        body->rotation = data.w[0].AsFloat();
        body->MarkChanged();
    }
    ReportObjectChange(body, action);
}

// A String field set from a snapshot's text (null deletes it); false when it cannot be made.
bool RestoreText(std::unique_ptr<String>& field, const String* text) {
    if (!text) {
        field.reset();
        return true;
    }
    if (!field) {
        field.reset(new (std::nothrow) String());
        if (!field || !field->Construct()) {
            field.reset();
            return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        }
    }
    return field->Set(text);
}

void RestoreStore(Bundle& store, const Bundle* from) {
    if (from)
        from->Copy(&store);
    else
        store.RemoveAll();
}

void ApplySnapshot(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectBaseImpl* body = BodyOf(target);
    if (!body) return;
    const auto* s = data.w[0].AsPtr<const ObjectBaseHistoryData>();
    if (action != HISTORY_ACTION_COMMIT && s) {
        body->rect = s->rect;
        body->rotatable = s->rotatable;
        body->rotation = s->rotation;
        body->recorded = s->recorded;
        ORVI_DOC_LOG("#### Visible old %d = new %d", body->visible, s->visible);
        body->visible = s->visible;
        body->outOfCanvas = s->outOfCanvas;
        body->resizeOption = s->resizeOption;
        body->selectable = s->selectable;
        body->movable = s->movable;
        body->flipEnabled = s->flipEnabled;
        body->createTime = s->createTime;
        if (!RestoreText(body->oorPackageLink, s->oorPackageLink) ||
            !RestoreText(body->oorInfo, s->oorInfo))
            return;
        RestoreStore(body->oorData, s->oorData);
        RestoreStore(body->extraData, s->extraData);
        body->minWidth = s->minWidth;
        body->minHeight = s->minHeight;
        body->maxWidth = s->maxWidth;
        body->maxHeight = s->maxHeight;
        body->MarkChanged();
    }
    ReportObjectChange(body, action);
}

void ApplyOorData(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectBaseImpl* body = BodyOf(target);
    if (!body) return;
    if (action != HISTORY_ACTION_COMMIT) {
        RestoreStore(body->oorData, data.w[0].AsPtr<const Bundle>());
        body->MarkChanged();
    }
    ReportObjectChange(body, action);
}

void ApplyVisibility(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectBaseImpl* body = BodyOf(target);
    if (!body) return;
    if (action != HISTORY_ACTION_COMMIT) body->visible = data.w[0].Byte(0) != 0;
    ReportObjectChange(body, action);
}

// The history's own copies of what commands 18 and 19 refer to.

Bundle* CopyBundle(const Bundle* source) {
    if (!source) return nullptr;
    auto* copy = new (std::nothrow) Bundle();
    if (!copy || !copy->Construct() || !source->Copy(copy)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

String* CopyText(const String* source) {
    if (!source) return nullptr;
    auto* copy = new (std::nothrow) String();
    if (!copy || !copy->Construct(source)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

void FreeSnapshot(HistoryWord* word) {
    auto* s = word->AsPtr<ObjectBaseHistoryData>();
    if (s) {
        delete s->oorInfo;
        delete s->oorPackageLink;
        delete s->extraData;
        delete s->oorData;
        delete s;
    }
    *word = HistoryWord();
}

bool CopySnapshot(HistoryWord* word) {
    const auto* source = word->AsPtr<const ObjectBaseHistoryData>();
    *word = HistoryWord();
    if (!source) return true;
    auto* copy = new (std::nothrow) ObjectBaseHistoryData(*source);
    if (!copy) return HistoryWords::CopyFailed();
    copy->oorInfo = nullptr;
    copy->oorPackageLink = nullptr;
    copy->extraData = nullptr;
    copy->oorData = nullptr;
    word->SetPtr(copy);
    copy->oorInfo = CopyText(source->oorInfo);
    copy->oorPackageLink = CopyText(source->oorPackageLink);
    copy->extraData = CopyBundle(source->extraData);
    copy->oorData = CopyBundle(source->oorData);
    if ((source->oorInfo && !copy->oorInfo) || (source->oorPackageLink && !copy->oorPackageLink) ||
        (source->extraData && !copy->extraData) || (source->oorData && !copy->oorData)) {
        FreeSnapshot(word);
        return HistoryWords::CopyFailed();
    }
    return true;
}

bool CopySnapshots(HistoryCommand* stored) {
    const bool undo = CopySnapshot(&stored->undoData.w[0]);
    const bool redo = CopySnapshot(&stored->redoData.w[0]);
    return undo && redo;
}

void FreeSnapshots(HistoryCommand* stored) {
    FreeSnapshot(&stored->undoData.w[0]);
    FreeSnapshot(&stored->redoData.w[0]);
}

const HistoryCommandRule kSnapshotRule = {CopySnapshots, FreeSnapshots, nullptr, nullptr, nullptr};
const HistoryCommandRule kOorDataRule = {HistoryWords::CopyFirstWords<HistoryWords::CopyBundle>,
                                         HistoryWords::FreeFirstWords<HistoryWords::FreeBundle>,
                                         nullptr, nullptr, nullptr};

}  // namespace

namespace Doc {

bool RecordKindCommand(ObjectBaseImpl* base, void* object, void* kindBody, int32_t type,
                       HistoryCallback callback, const HistoryData& undo, const HistoryData& redo,
                       RectF update, bool drawable) {
    const AttachedHandle& attach = *base->attach;
    HistoryCommand command;
    command.callback = callback;
    command.commandType = type;
    command.target.object = object;
    command.target.objectBody = kindBody;
    command.target.pageId = attach.GetPageId();
    command.target.layerId = attach.layerId;
    command.target.historyManagerId = attach.historyManagerId;
    command.target.runtimeHandle = base->runtimeHandle;
    command.target.userId = base->userId;
    command.undoData = undo;
    command.redoData = redo;
    command.updateRect = update;
    command.drawable = drawable;
    return attach.historyManager->AddCommand(&command);
}

bool RecordObjectCommand(ObjectBaseImpl* body, int32_t type, HistoryCallback callback,
                         const HistoryData& undo, const HistoryData& redo, RectF update) {
    if (!body || !body->IsRecording()) return ORVI_FAIL(kFail, E_INVALID_STATE);
    return Record(body, type, callback, undo, redo, update);
}

ObjectBaseHistoryData TakeSnapshot(const ObjectBaseImpl& body) {
    ObjectBaseHistoryData s;
    s.resizeOption = body.resizeOption;
    s.recorded = body.recorded;
    s.visible = body.visible;
    s.outOfCanvas = body.outOfCanvas;
    s.rotatable = body.rotatable;
    s.selectable = body.selectable;
    s.movable = body.movable;
    s.flipEnabled = body.flipEnabled;
    s.rotation = body.rotation;
    s.createTime = body.createTime;
    s.rect = body.rect;
    s.oorInfo = body.oorInfo.get();
    s.oorPackageLink = body.oorPackageLink.get();
    s.extraData = &body.extraData;
    s.oorData = &body.oorData;
    s.minWidth = body.minWidth;
    s.minHeight = body.minHeight;
    s.maxWidth = body.maxWidth;
    s.maxHeight = body.maxHeight;
    return s;
}

bool RecordRect(ObjectBaseImpl* body, RectF before, RectF drawnBefore, RectF after,
                RectF drawnAfter, bool flag) {
    HistoryData undo, redo;
    undo.SetRect(kRectWord, before);
    undo.SetRect(kDrawnRectWord, drawnBefore);
    undo.w[kFlagWord].SetInt(flag ? 1 : 0);
    redo.SetRect(kRectWord, after);
    redo.SetRect(kDrawnRectWord, drawnAfter);
    redo.w[kFlagWord].SetInt(flag ? 1 : 0);
    RectF update;
    UnionRectF(&update, &drawnBefore, &drawnAfter);
    return Record(body, COMMAND_OBJECT_RECT, ApplyRect, undo, redo, update);
}

bool RecordRotation(ObjectBaseImpl* body, float before, float after, RectF update) {
    HistoryData undo, redo;
    undo.w[0].SetFloat(before);
    redo.w[0].SetFloat(after);
    return Record(body, COMMAND_OBJECT_ROTATION, ApplyRotation, undo, redo, update);
}

bool RecordCopy(ObjectBaseImpl* body, const ObjectBaseHistoryData* before,
                const ObjectBaseHistoryData* after, RectF update) {
    HistoryData undo, redo;
    undo.w[0].SetPtr(before);
    redo.w[0].SetPtr(after);
    return Record(body, COMMAND_OBJECT_COPY, ApplySnapshot, undo, redo, update);
}

bool RecordOorData(ObjectBaseImpl* body, const Bundle* before, const Bundle* after, RectF update) {
    HistoryData undo, redo;
    undo.w[0].SetPtr(before);
    redo.w[0].SetPtr(after);
    return Record(body, COMMAND_OBJECT_OOR_DATA, ApplyOorData, undo, redo, update);
}

bool RecordVisibility(ObjectBaseImpl* body, bool before, bool after, RectF update) {
    HistoryData undo, redo;
    undo.w[0].SetByte(0, before ? 1 : 0);
    redo.w[0].SetByte(0, after ? 1 : 0);
    return Record(body, COMMAND_OBJECT_VISIBILITY, ApplyVisibility, undo, redo, update);
}

void RegisterObjectBaseCommandRules() {
    SetHistoryCommandRule(COMMAND_OBJECT_COPY, &kSnapshotRule);
    SetHistoryCommandRule(COMMAND_OBJECT_OOR_DATA, &kOorDataRule);
}

}  // namespace Doc

}  // namespace Orvi
