#include "orvi/ObjectBase.h"

#include <cmath>
#include <mutex>
#include <new>
#include <vector>

#include "ObjectBase/ObjectBaseHistory.h"
#include "ObjectBase/ObjectBaseImpl.h"
#include "_Common/DocLog.h"
#include "_Common/Geometry.h"
#include "_Common/LogText.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "orvi/File.h"
#include "orvi/Handle.h"

// An operation on an object that was never constructed: the error line, E_INVALID_STATE, value.
namespace Orvi {

namespace {

// The longest text the byte form holds (its length field is 16 bits).
constexpr int kMaxStoredUnits = 0xFFFF;

void DeleteObject(ObjectBase* object) {
    delete object;
}

// A String field set to a copy of text; false when it cannot be made.
bool SetOwnedText(std::unique_ptr<String>& field, const String* text) {
    if (!field) {
        field.reset(new (std::nothrow) String());
        if (!field) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        if (!field->Construct()) {
            field.reset();
            return false;
        }
    }
    return field->Set(text);
}

}  // namespace

void ReportObjectChange(ObjectBaseImpl* body, int32_t action) {
    if (!body || !body->attach || !body->attach->objectCallbacks) return;
    const ObjectCallbacks& callbacks = *body->attach->objectCallbacks;
    if (callbacks.onChangeObject) callbacks.onChangeObject(callbacks.page, body->owner, action);
}

ObjectBase::ObjectBase() {
    // The first object of the process hands the registry the function that deletes objects, and
    // the history the rules of the common commands.
    static std::once_flag once;
    std::call_once(once, [] {
        ObjectInstanceManager::SetCallback(DeleteObject);
        Doc::RegisterObjectBaseCommandRules();
    });
}

ObjectBase::~ObjectBase() {
    // An object deleted by its owner rather than by the registry may still have a count there.
    ObjectInstanceManager::Forget(this);
    if (!m_impl) return;
    ObjectInstanceManager::Unregister(m_impl->runtimeHandle);
    if (m_impl->type == TYPE_TEXT_BOX)
        ORVI_DOC_LOG("~ObjectBase(TYPE_TEXT_BOX) - instance(%p), handle(%d)",
                     static_cast<void*>(this), m_impl->runtimeHandle);
    m_impl.reset();
}

bool ObjectBase::Construct(Type type) {
    return Construct(type, false);
}

bool ObjectBase::Construct(Type type, bool templateProperty) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail, this)) return false;
    if (!m_impl->ConstructStores()) {
        m_impl.reset();
        return false;
    }
    m_impl->type = type;
    m_impl->templateProperty = templateProperty;
    m_impl->runtimeHandle = ObjectInstanceManager::Register(this);
    if (m_impl->runtimeHandle == -1) {
        // An object the registry does not know could never be held, appended or found.
        m_impl.reset();
        return false;
    }
    if (type == TYPE_TEXT_BOX)
        ORVI_DOC_LOG("Construct(TYPE_TEXT_BOX) - instance(%p), handle(%d)",
                     static_cast<void*>(this), m_impl->runtimeHandle);
    return true;
}

ObjectBase::Type ObjectBase::GetType() const {
    ORVI_BODY_OR(static_cast<Type>(0), Doc::kFail);
    return m_impl->type;
}

int ObjectBase::GetRuntimeHandle() const {
    ORVI_BODY_OR(0, Doc::kFail);
    return m_impl->runtimeHandle;
}

ObjectBase* ObjectBase::FindObjectBase(int handle) {
    return ObjectInstanceManager::FindObjectBase(handle);
}

bool ObjectBase::BindInstance() {
    ORVI_BODY_OR(false, Doc::kFail);
    return ObjectInstanceManager::Bind(this);
}

bool ObjectBase::ReleaseInstance() {
    ORVI_BODY_OR(false, Doc::kFail);
    // The registry may delete the object here: nothing of it is read afterwards.
    return ObjectInstanceManager::Release(this, true);
}

int ObjectBase::GetUserId() const {
    ORVI_BODY_OR(0, Doc::kFail);
    return m_impl->userId;
}

void ObjectBase::SetUserId(int userId) {
    if (m_impl) m_impl->userId = userId;
}

int ObjectBase::GetHistoryManagerId() const {
    ORVI_BODY_OR(0, Doc::kFail);
    return m_impl->historyManagerId;
}

intptr_t ObjectBase::GetAttachedHandle() const {
    ORVI_BODY_OR(0, Doc::kFail);
    return m_impl->attach ? m_impl->attach->ToAddress() : 0;
}

int ObjectBase::GetPartialRectCount() const {
    ORVI_BODY_OR(0, Doc::kFail);
    return m_impl->partialRectCount;
}

// Geometry.

bool ObjectBase::SetRect(RectF rect, bool flag) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (Doc::SameRect(rect, m_impl->rect)) return true;
    if (!m_impl->IsRecording()) {
        m_impl->UpdateRect(rect);
        return true;
    }
    const RectF before = m_impl->rect;
    const RectF drawnBefore = GetDrawnRect();
    m_impl->UpdateRect(rect);
    return Doc::RecordRect(m_impl.get(), before, drawnBefore, rect, GetDrawnRect(), flag);
}

bool ObjectBase::t_SetRect(RectF rect) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!Doc::SameRect(rect, m_impl->rect)) m_impl->UpdateRect(rect);
    return true;
}

RectF ObjectBase::GetRect() const {
    ORVI_BODY_OR(RectF{}, Doc::kFail);
    return m_impl->rect;
}

RectF ObjectBase::GetDrawnRect() const {
    ORVI_BODY_OR(RectF{}, Doc::kFail);
    const RectF rect = GetRect();
    if (m_impl->rotation == 0.0f) return rect;
    return Doc::GetRotatedBoundingRect(rect, m_impl->rotation);
}

bool ObjectBase::SetRotation(float degrees) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (degrees == m_impl->rotation) return true;
    if (!m_impl->IsRecording()) {
        m_impl->rotation = degrees;
        m_impl->MarkChanged();
        return true;
    }
    const float before = m_impl->rotation;
    const RectF drawnBefore = GetDrawnRect();
    m_impl->rotation = degrees;
    m_impl->MarkChanged();
    const RectF drawnAfter = GetDrawnRect();
    RectF update;
    Doc::UnionRectF(&update, &drawnBefore, &drawnAfter);
    return Doc::RecordRotation(m_impl.get(), before, degrees, update);
}

float ObjectBase::GetRotation() const {
    ORVI_BODY_OR(0.0f, Doc::kFail);
    return m_impl->rotation;
}

bool ObjectBase::SetResizeOption(ResizeOption option) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (option < RESIZE_OPTION_FREE || option > RESIZE_OPTION_DISABLE)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    if (m_impl->resizeOption != option) {
        m_impl->resizeOption = option;
        m_impl->MarkChanged();
    }
    return true;
}

ObjectBase::ResizeOption ObjectBase::GetResizeOption() const {
    ORVI_BODY_OR(RESIZE_OPTION_FREE, Doc::kFail);
    const int32_t option = m_impl->resizeOption;
    return option >= 0 && option <= RESIZE_OPTION_DISABLE ? static_cast<ResizeOption>(option)
                                                          : RESIZE_OPTION_FREE;
}

bool ObjectBase::SetMinSize(float width, float height) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!(width >= 0.0f) || !(height >= 0.0f)) {
        return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    }
    const bool hasMax = m_impl->maxWidth != 0.0f || m_impl->maxHeight != 0.0f;
    if (hasMax && (width > m_impl->maxWidth || height > m_impl->maxHeight)) {
        return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    }
    if (width != m_impl->minWidth || height != m_impl->minHeight) {
        m_impl->minWidth = width;
        m_impl->minHeight = height;
        m_impl->MarkChanged();
    }
    return true;
}

bool ObjectBase::SetMaxSize(float width, float height) {
    ORVI_BODY_OR(false, Doc::kFail);
    ORVI_DOC_LOG("SetMaxHeight : %d, %d", static_cast<int>(width), static_cast<int>(height));
    if (width < m_impl->minWidth || height < m_impl->minHeight) {
        return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    }
    if (width == m_impl->maxWidth && height == m_impl->maxHeight) return true;
    m_impl->maxWidth = width;
    m_impl->maxHeight = height;
    m_impl->MarkChanged();
    return true;
}

float ObjectBase::GetMinWidth() const {
    ORVI_BODY_OR(OBJECT_MINIMUM_SIZE, Doc::kFail);
    return m_impl->minWidth >= OBJECT_MINIMUM_SIZE ? m_impl->minWidth : OBJECT_MINIMUM_SIZE;
}

float ObjectBase::GetMinHeight() const {
    ORVI_BODY_OR(OBJECT_MINIMUM_SIZE, Doc::kFail);
    return m_impl->minHeight >= OBJECT_MINIMUM_SIZE ? m_impl->minHeight : OBJECT_MINIMUM_SIZE;
}

float ObjectBase::GetMaxWidth() const {
    ORVI_BODY_OR(0.0f, Doc::kFail);
    if (!m_impl->attach) return m_impl->maxWidth;
    const AttachedHandle& a = *m_impl->attach;
    const float extent = static_cast<float>(a.pageWidth != 0 ? a.pageWidth : a.noteWidth);
    if (m_impl->maxWidth <= 0.0f || m_impl->maxWidth > extent) return 2.0f * extent;
    return m_impl->maxWidth;
}

float ObjectBase::GetMaxHeight() const {
    ORVI_BODY_OR(0.0f, Doc::kFail);
    if (!m_impl->attach) return m_impl->maxHeight;
    const AttachedHandle& a = *m_impl->attach;
    const float extent = a.pageHeight != 0.0f ? a.pageHeight : a.noteHeight;
    if (m_impl->maxHeight <= 0.0f || m_impl->maxHeight > extent) return 2.0f * extent;
    return m_impl->maxHeight;
}

// Behaviour flags.

namespace {

bool SetFlag(bool& field, bool value, ObjectBaseImpl& body) {
    if (field != value) {
        field = value;
        body.MarkChanged();
    }
    return true;
}

}  // namespace

bool ObjectBase::SetRecorded(bool recorded) {
    ORVI_BODY_OR(false, Doc::kFail);
    return SetFlag(m_impl->recorded, recorded, *m_impl);
}

bool ObjectBase::IsRecorded() const {
    ORVI_BODY_OR(true, Doc::kFail);
    return m_impl->recorded;
}

bool ObjectBase::SetVisibility(bool visible) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (m_impl->visible == visible) return true;
    // The command goes first: when the history refuses it, the flag stays as it was.
    if (m_impl->IsRecording() &&
        !Doc::RecordVisibility(m_impl.get(), m_impl->visible, visible, GetDrawnRect()))
        return false;
    m_impl->visible = visible;
    m_impl->MarkChanged();
    return true;
}

bool ObjectBase::IsVisible() const {
    ORVI_BODY_OR(true, Doc::kFail);
    return m_impl->visible;
}

bool ObjectBase::SetRotable(bool rotatable) {
    ORVI_BODY_OR(false, Doc::kFail);
    return SetFlag(m_impl->rotatable, rotatable, *m_impl);
}

bool ObjectBase::IsRotatable() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->rotatable;
}

bool ObjectBase::SetOutOfCanvasEnabled(bool enabled) {
    ORVI_BODY_OR(false, Doc::kFail);
    return SetFlag(m_impl->outOfCanvas, enabled, *m_impl);
}

bool ObjectBase::IsOutOfCanvasEnabled() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->outOfCanvas;
}

bool ObjectBase::SetSelectable(bool selectable) {
    ORVI_BODY_OR(false, Doc::kFail);
    return SetFlag(m_impl->selectable, selectable, *m_impl);
}

bool ObjectBase::IsSelectable() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->selectable;
}

bool ObjectBase::SetMovable(bool movable) {
    ORVI_BODY_OR(false, Doc::kFail);
    return SetFlag(m_impl->movable, movable, *m_impl);
}

bool ObjectBase::IsMovable() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->movable;
}

bool ObjectBase::SetFlipEnabled(bool enabled) {
    ORVI_BODY_OR(false, Doc::kFail);
    return SetFlag(m_impl->flipEnabled, enabled, *m_impl);
}

bool ObjectBase::IsFlipEnabled() const {
    ORVI_BODY_OR(true, Doc::kFail);
    return m_impl->flipEnabled;
}

bool ObjectBase::GetTemplateProperty() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->templateProperty;
}

bool ObjectBase::SetCreateTimeStamp(int32_t timeStamp) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (m_impl->createTime != timeStamp) {
        m_impl->createTime = timeStamp;
        m_impl->MarkChanged();
    }
    return true;
}

int32_t ObjectBase::GetCreateTimeStamp() const {
    ORVI_BODY_OR(0, Doc::kFail);
    return m_impl->createTime;
}

bool ObjectBase::IsChanged() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->changed;
}

void ObjectChangeFlag::TellLayer() const {
    if (m_base && m_base->attach && m_base->attach->layerObjectsChanged)
        *m_base->attach->layerObjectsChanged = true;
}

void ObjectBase::ClearChangedFlag() {
    if (m_impl) m_impl->changed = false;
}

bool ObjectBase::HasDrawableProperty() const {
    return false;
}

// Extra data.

namespace {

// The result of a store change; marks the object changed when it succeeded.
bool Changed(bool result, ObjectBaseImpl& body) {
    if (result) body.MarkChanged();
    return result;
}

}  // namespace

bool ObjectBase::SetExtraDataString(const String* key, const String* value) {
    ORVI_BODY_OR(false, Doc::kFail);
    return Changed(m_impl->extraData.PutString(key, value), *m_impl);
}

const String* ObjectBase::GetExtraDataString(const String* key) const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->extraData.GetString(key);
}

bool ObjectBase::HasExtraDataString(const String* key) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->extraData.HasExtraDataString(key);
}

bool ObjectBase::RemoveExtraDataString(const String* key) {
    ORVI_BODY_OR(false, Doc::kFail);
    return Changed(m_impl->extraData.RemoveString(key), *m_impl);
}

bool ObjectBase::SetExtraDataInt(const String* key, int value) {
    ORVI_BODY_OR(false, Doc::kFail);
    return Changed(m_impl->extraData.PutInt(key, value), *m_impl);
}

int ObjectBase::GetExtraDataInt(const String* key) const {
    ORVI_BODY_OR(0, Doc::kFail);
    return m_impl->extraData.GetInt(key);
}

bool ObjectBase::HasExtraDataInt(const String* key) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->extraData.HasExtraDataInt(key);
}

bool ObjectBase::RemoveExtraDataInt(const String* key) {
    ORVI_BODY_OR(false, Doc::kFail);
    return Changed(m_impl->extraData.RemoveInt(key), *m_impl);
}

bool ObjectBase::SetExtraDataStringArray(const String* key, const String* const values, int count) {
    ORVI_BODY_OR(false, Doc::kFail);
    return Changed(m_impl->extraData.PutStringArray(key, values, count), *m_impl);
}

const String* ObjectBase::GetExtraDataStringArray(const String* key) const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->extraData.GetStringArray(key);
}

int ObjectBase::GetExtraDataStringArrayCount(const String* key) const {
    ORVI_BODY_OR(0, Doc::kFail);
    return m_impl->extraData.GetStringArrayCount(key);
}

bool ObjectBase::HasExtraDataStringArray(const String* key) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->extraData.HasExtraDataStringArray(key);
}

bool ObjectBase::RemoveExtraDataStringArray(const String* key) {
    ORVI_BODY_OR(false, Doc::kFail);
    return Changed(m_impl->extraData.RemoveStringArray(key), *m_impl);
}

bool ObjectBase::SetExtraDataByteArray(const String* key, const unsigned char* const data,
                                       int count) {
    ORVI_BODY_OR(false, Doc::kFail);
    return Changed(m_impl->extraData.PutByteArray(key, data, count), *m_impl);
}

const unsigned char* ObjectBase::GetExtraDataByteArray(const String* key) const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->extraData.GetByteArray(key);
}

int ObjectBase::GetExtraDataByteArrayCount(const String* key) const {
    ORVI_BODY_OR(0, Doc::kFail);
    return m_impl->extraData.GetByteArrayCount(key);
}

bool ObjectBase::HasExtraDataByteArray(const String* key) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->extraData.HasExtraDataByteArray(key);
}

bool ObjectBase::RemoveExtraDataByteArray(const String* key) {
    ORVI_BODY_OR(false, Doc::kFail);
    return Changed(m_impl->extraData.RemoveByteArray(key), *m_impl);
}

bool ObjectBase::CopyExtraData(const ObjectBase* source) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!source || !source->m_impl) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    if (source == this) return true;
    return Changed(source->m_impl->extraData.Copy(&m_impl->extraData), *m_impl);
}

int ObjectBase::GetExtraAllDataSize() const {
    ORVI_BODY_OR(0, Doc::kFail);
    const int size = m_impl->extraData.GetBinarySize();
    return size < 0 ? 0 : size;
}

bool ObjectBase::GetExtraAllData(const String* accessKey, unsigned char* buffer,
                                 int bufferSize) const {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!accessKey) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    if (!buffer || bufferSize < GetExtraAllDataSize()) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    return m_impl->extraData.GetBinary(buffer, static_cast<size_t>(bufferSize));
}

bool ObjectBase::SetExtraAllData(const String* accessKey, const unsigned char* data, int size) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!accessKey || (!data && size > 0) || size < 0) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    return m_impl->extraData.ApplyBinary(data, static_cast<size_t>(size));
}

// OOR identity and data.

namespace {

// The owned-string setters: null deletes, an equal text changes nothing.
bool SetOorText(std::unique_ptr<String>& field, const String* text, ObjectBaseImpl& body) {
    if (!text) {
        if (field) {
            field.reset();
            body.MarkChanged();
        }
        return true;
    }
    if (text->GetLength() > kMaxStoredUnits)
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "SetOor - text too long (%d)",
                         text->GetLength());
    if (field && field->CompareTo(text) == 0) return true;
    body.MarkChanged();
    return SetOwnedText(field, text);
}

}  // namespace

bool ObjectBase::SetOorInfo(const String* info) {
    ORVI_BODY_OR(false, Doc::kFail);
    return SetOorText(m_impl->oorInfo, info, *m_impl);
}

const String* ObjectBase::GetOorInfo() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->oorInfo.get();
}

bool ObjectBase::SetOorPackageLink(const String* link) {
    ORVI_BODY_OR(false, Doc::kFail);
    return SetOorText(m_impl->oorPackageLink, link, *m_impl);
}

const String* ObjectBase::GetOorPackageLink() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->oorPackageLink.get();
}

namespace {

// Whether two stores hold the same entries (their byte forms are equal).
bool SameStore(const Bundle& a, const Bundle& b) {
    const int size = a.GetBinarySize();
    if (size < 0 || size != b.GetBinarySize()) return false;
    std::vector<unsigned char> x(static_cast<size_t>(size)), y(static_cast<size_t>(size));
    return a.GetBinary(x.data(), x.size()) && b.GetBinary(y.data(), y.size()) && x == y;
}

// An OOR store change: recorded as the store before and after when the object is recording.
template <class Change>
bool ChangeOorData(ObjectBase* object, ObjectBaseImpl& body, Change change) {
    if (!body.IsRecording()) return Changed(change(body.oorData), body);
    Bundle before, after;
    if (!before.Construct() || !after.Construct() || !body.oorData.Copy(&before)) return false;
    const bool result = Changed(change(body.oorData), body);
    if (!body.oorData.Copy(&after)) return false;
    // A change that leaves the store as it was (the same value put again) records nothing.
    if (SameStore(before, after)) return result;
    return Doc::RecordOorData(&body, &before, &after, object->GetDrawnRect());
}

}  // namespace

bool ObjectBase::SetOorDataString(const String* key, const String* value) {
    try {
        ORVI_BODY_OR(false, Doc::kFail);
        return ChangeOorData(this, *m_impl, [&](Bundle& b) { return b.PutString(key, value); });
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(false, Doc::kFail, E_OUT_OF_MEMORY);
    }
}

bool ObjectBase::SetOorDataInt(const String* key, int value) {
    try {
        ORVI_BODY_OR(false, Doc::kFail);
        return ChangeOorData(this, *m_impl, [&](Bundle& b) { return b.PutInt(key, value); });
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(false, Doc::kFail, E_OUT_OF_MEMORY);
    }
}

bool ObjectBase::RemoveOorDataString(const String* key) {
    try {
        ORVI_BODY_OR(false, Doc::kFail);
        return ChangeOorData(this, *m_impl, [&](Bundle& b) { return b.RemoveString(key); });
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(false, Doc::kFail, E_OUT_OF_MEMORY);
    }
}

bool ObjectBase::RemoveOorDataInt(const String* key) {
    try {
        ORVI_BODY_OR(false, Doc::kFail);
        return ChangeOorData(this, *m_impl, [&](Bundle& b) { return b.RemoveInt(key); });
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(false, Doc::kFail, E_OUT_OF_MEMORY);
    }
}

const String* ObjectBase::GetOorDataString(const String* key) const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->oorData.GetString(key);
}

int ObjectBase::GetOorDataInt(const String* key) const {
    ORVI_BODY_OR(0, Doc::kFail);
    return m_impl->oorData.GetInt(key);
}

bool ObjectBase::HasOorDataString(const String* key) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->oorData.HasExtraDataString(key);
}

bool ObjectBase::HasOorDataInt(const String* key) const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->oorData.HasExtraDataInt(key);
}

// Copy.

bool ObjectBase::Copy(const ObjectBase* source) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!source) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "[Copy] : (base == NULL)");
    }
    const ObjectBaseImpl* from = source->m_impl.get();
    if (!from || from->type != m_impl->type) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "[Copy] : (M->type != base_m->type)");
    }
    if (source == this) return true;
    ObjectBaseImpl& to = *m_impl;
    if (to.IsRecording()) {
        const ObjectBaseHistoryData before = Doc::TakeSnapshot(to);
        const RectF drawnBefore = GetDrawnRect();
        to.rect = from->rect;
        to.rotation = from->rotation;
        const RectF drawnAfter = GetDrawnRect();
        const ObjectBaseHistoryData after = Doc::TakeSnapshot(*from);
        RectF update;
        Doc::UnionRectF(&update, &drawnBefore, &drawnAfter);
        if (!Doc::RecordCopy(&to, &before, &after, update)) return false;
    }
    to.rect = from->rect;
    to.rotation = from->rotation;
    to.templateProperty = from->templateProperty;
    SetFlag(to.recorded, from->recorded, to);
    to.visible = from->visible;
    SetFlag(to.outOfCanvas, from->outOfCanvas, to);
    to.resizeOption = from->resizeOption;
    to.rotatable = from->rotatable;
    to.selectable = from->selectable;
    to.movable = from->movable;
    to.flipEnabled = from->flipEnabled;
    to.minWidth = from->minWidth;
    to.minHeight = from->minHeight;
    to.maxWidth = from->maxWidth;
    to.maxHeight = from->maxHeight;
    to.createTime = from->createTime;
    const bool link = SetOorText(to.oorPackageLink, from->oorPackageLink.get(), to);
    const bool info = SetOorText(to.oorInfo, from->oorInfo.get(), to);
    const bool extra = from->extraData.Copy(&to.extraData);
    const bool oor = from->oorData.Copy(&to.oorData);
    to.MarkChanged();
    return link && info && extra && oor;
}

// Attached file and attachment.

namespace {

// Fills the object's path from the media store's path of its id; on failure drops both.
bool FillAttachedPath(ObjectBaseImpl& body, MediaFileManager* media, const char* failText) {
    if (!body.attachedFilePath) {
        body.attachedFilePath.reset(new (std::nothrow) String());
        if (!body.attachedFilePath) {
            body.attachedFileId = -1;
            return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        }
        if (!body.attachedFilePath->Construct()) {
            body.attachedFilePath.reset();
            body.attachedFileId = -1;
            return false;
        }
    }
    if (media->GetFilePathById(body.attachedFileId, body.attachedFilePath.get())) return true;
    if (failText) ORVI_DOC_LOG("%s", failText);
    body.attachedFilePath.reset();
    body.attachedFileId = -1;
    return false;
}

}  // namespace

bool ObjectBase::AttachFile(const String* filePath) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!filePath) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    if (filePath->IsEmpty()) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "[AttachFile] filepath's lenght is 0");
    }
    if (File::IsAccessible(filePath, 0) != 0) {
        ORVI_DOC_LOG("[AttachFile] the path is invalid [%s]", Doc::LogString(filePath));
        return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    }
    ObjectBaseImpl& body = *m_impl;
    body.MarkChanged();
    if (body.attach) {
        MediaFileManager* media = body.attach->mediaFileManager;
        if (!media) {
            return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "[AttachFile] mediaManager is NULL.");
        }
        // The new file is bound before the old one is released, so a refused file leaves the
        // earlier attachment as it was.
        const int id = media->Bind(filePath);
        if (id == -1) {
            ORVI_DOC_LOG("[AttachFile] mediaFileManager->Bind(%s) failed",
                         Doc::LogString(filePath));
            return false;
        }
        if (body.attachedFileId != -1) media->Release(body.attachedFileId);
        body.attachedFileId = id;
        return FillAttachedPath(body, media, nullptr);
    }
    if (!body.attachedFilePath) {
        body.attachedFilePath.reset(new (std::nothrow) String());
        if (!body.attachedFilePath) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        if (!body.attachedFilePath->Construct()) {
            body.attachedFilePath.reset();
            ORVI_DOC_LOG("[AttachFile] Failed to attachedFilePath->Construct()");
            return false;
        }
    }
    if (!body.attachedFilePath->Set(filePath)) {
        ORVI_DOC_LOG("[AttachFile] Failed to attachedFilePath->Set()");
        return false;
    }
    return true;
}

bool ObjectBase::DetachFile() {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectBaseImpl& body = *m_impl;
    if (body.attach) {
        MediaFileManager* media = body.attach->mediaFileManager;
        if (!media) {
            return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "[DetachFile] mediaManager is NULL.");
        }
        if (body.attachedFileId != -1) {
            media->Release(body.attachedFileId);
            body.attachedFileId = -1;
        }
    }
    body.attachedFilePath.reset();
    return true;
}

const String* ObjectBase::GetAttachedFile() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->attachedFilePath.get();
}

void ObjectBase::OnAttach(intptr_t attachRecord) {
    if (!m_impl) return;
    ObjectBaseImpl& body = *m_impl;
    if (attachRecord == 0) {
        body.attach.reset();
        return;
    }
    const AttachedHandle* record = AttachedHandle::FromAddress(attachRecord);
    if (!body.attach) {
        body.attach.reset(new (std::nothrow) AttachedHandle());
        if (!body.attach || !body.attach->objectCallbacks) {
            body.attach.reset();
            ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
            return;
        }
    }
    body.attach->CopyFrom(*record);
    body.historyManagerId = record->historyManagerId;
    // The layer now holds an object whose changes it has not been told of.
    if (body.attach->layerObjectsChanged) *body.attach->layerObjectsChanged = true;
    MediaFileManager* media = record->mediaFileManager;
    if (!media) {
        ORVI_DOC_LOG("[OnAttach] mediaFileManager = NULL");
        return;
    }
    if (body.attachedFilePath) {
        body.attachedFileId = media->Bind(body.attachedFilePath.get());
        if (body.attachedFileId == -1) {
            ORVI_DOC_LOG("[OnAttach] MediaFileManager Bind() -> Failed");
            body.attachedFilePath.reset();
            return;
        }
        FillAttachedPath(body, media, "[OnAttach] MediaFileManager GetFilepathById() -> Failed");
    } else if (body.attachedFileId != -1) {
        // A file id read from the page file: the store's saved counts already include it.
        body.attachedFilePath.reset(new (std::nothrow) String());
        if (!body.attachedFilePath) {
            ORVI_DOC_LOG("[OnAttach] M->uri = new(std::nothrow) String() -> Failed");
            body.attachedFileId = -1;
            ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
            return;
        }
        if (!body.attachedFilePath->Construct()) {
            ORVI_DOC_LOG("[OnAttach] M->uri->Construct() -> Failed");
            body.attachedFilePath.reset();
            body.attachedFileId = -1;
            return;
        }
        FillAttachedPath(body, media, "[OnAttach] MediaFileManager GetFilepathById() -> Failed");
    }
}

void ObjectBase::OnDetach() {
    if (!m_impl || !m_impl->attach) return;
    ObjectBaseImpl& body = *m_impl;
    MediaFileManager* media = body.attach->mediaFileManager;
    if (body.attachedFileId != -1 && media) {
        if (!media->Release(body.attachedFileId)) {
            ORVI_DOC_LOG("Ondetach - mediaFileManager->Release(%d) - failed", body.attachedFileId);
            return;
        }
        body.attachedFileId = -1;
    }
    body.attach.reset();
}

void ObjectBase::ChangeInternalDirectory(const String* directory, const String* cacheFolderName) {
    if (!m_impl || !m_impl->attach) return;
    m_impl->attach->SetInternalDirectory(directory);
    m_impl->attach->SetCacheFolderName(cacheFolderName);
}

}  // namespace Orvi
