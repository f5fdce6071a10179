// The page's plain properties and summaries: template URI and id, the union of the objects'
// drawn rects, the changed state, the recording switch, the geo tag, the times, the extra data
// and the minimum page-file format version it needs.
#include <algorithm>
#include <new>

#include "PageDoc/LayerDoc.h"
#include "PageDoc/PageDocCommon.h"
#include "_Common/Common.h"
#include "_Common/Geometry.h"
#include "_HistoryManager/HistoryManager.h"
#include "orvi/Bundle.h"
#include "orvi/Handle.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

// The left and top a union starts from: larger than any page coordinate.
constexpr float kUnionStart = 268435456.0f;

// The page's own changed flag, or any of its layers (and their objects).
bool IsAnythingChanged(const PageDocImpl& M) {
    if (M.changed) {
        ORVI_DOC_LOG("PageDoc::IsChanged() true");
        return true;
    }
    for (int i = 0, n = M.layerList.GetCount(); i < n; ++i) {
        const auto* layer = static_cast<const LayerDoc*>(M.layerList.Get(i));
        if (layer && layer->IsChanged()) return true;
    }
    return false;
}

// The time of the history's last change, else the page's own last edited time.
int64_t LastEdited(const PageDocImpl& M) {
    if (M.historyManager) {
        const int64_t edited = M.historyManager->GetLastEditedTime();
        if (edited != 0) return edited;
    }
    return M.lastEditedTime;
}

}  // namespace

bool PageDoc::SetTemplateUri(const String* uri) {
    PAGE_ENTRY("SetTemplateUri");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    if (!uri) {
        M.templateUri.reset();
        return true;
    }
    // The page file keeps at most kMaxTemplateUriLength units; a longer URI would not read back.
    if (uri->GetLength() > kMaxTemplateUriLength) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "SetTemplateUri - uri is too long [%d]",
                         uri->GetLength());
    }
    if (M.templateUri) return M.templateUri->Set(uri);
    std::unique_ptr<String> made(new (std::nothrow) String());
    if (!made) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    if (!made->Construct(uri)) return false;
    M.templateUri = std::move(made);
    return true;
}

const String* PageDoc::GetTemplateUri() const {
    PAGE_ENTRY("GetTemplateUri");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->templateUri.get();
}

const String* PageDoc::GetId() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->uuid.get();
}

RectF PageDoc::GetDrawnRectOfAllObject() {
    PAGE_ENTRY("GetDrawnRectOfAllObject");
    ORVI_BODY_OR(RectF{}, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    RectF& all = M.drawnRectOfAllObject;
    if (Doc::AllNonZero(all) && (!M.objectLoaded || !IsAnythingChanged(M))) return all;
    all = RectF{kUnionStart, kUnionStart, 0, 0};
    int counted = 0;
    for (int i = 0, n = M.layerList.GetCount(); i < n; ++i) {
        const auto* layer = static_cast<const LayerDoc*>(M.layerList.Get(i));
        if (!layer) {
            ORVI_DOC_LOG("GetDrawnRectOfAllObject - layerList.Get(%d)", i);
            return RectF{};
        }
        const ObjectList* objects = layer->GetObjectList();
        if (!objects) {
            ORVI_DOC_LOG("GetDrawnRectOfAllObject - objectList is NULL.");
            return RectF{};
        }
        Doc::ForEachObject(objects, [&](const ObjectBase* object) {
            if (!object) return true;
            const RectF r = object->GetDrawnRect();
            if (Doc::IsZeroRect(r) || !object->IsVisible()) return true;
            if (r.left < all.left) all.left = r.left;
            if (r.top < all.top) all.top = r.top;
            if (r.right > all.right) all.right = r.right;
            if (r.bottom > all.bottom) all.bottom = r.bottom;
            ++counted;
            return true;
        });
    }
    return counted > 0 ? all : RectF{};
}

bool PageDoc::IsChanged() const {
    PAGE_ENTRY("IsChanged");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    return IsAnythingChanged(*m_impl);
}

void PageDoc::StartRecord() {
    PAGE_ENTRY("StartRecord");
    if (!m_impl) return;
    PAGE_CHECK_THREAD();
    m_impl->recording = true;
    m_impl->recordLastTime = Doc::GetCurrentTimeMicroseconds();
}

void PageDoc::StopRecord() {
    PAGE_ENTRY("StopRecord");
    if (m_impl) m_impl->recording = false;
}

bool PageDoc::IsRecording() const {
    PAGE_ENTRY("IsRecording");
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->recording;
}

bool PageDoc::SetGeoTag(double latitude, double longitude) {
    PAGE_ENTRY("SetGeoTag");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    // Written so that NaN fails every comparison and is refused with the out-of-range values.
    if (!(latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0)) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                         "SetGeoTag - out of range, latitude[%lf], longitude[%lf]", latitude,
                         longitude);
    }
    if (latitude != M.latitude || longitude != M.longitude) {
        M.latitude = latitude;
        M.longitude = longitude;
        M.geoTagState = GEO_TAG_STATE_SET;
        M.changed = true;
    } else if (M.geoTagState != GEO_TAG_STATE_SET) {
        // Equal to the stored coordinates, which are 0 unless a tag is set: a tag at (0, 0).
        M.geoTagState = GEO_TAG_STATE_SET;
        M.changed = true;
    }
    return true;
}

double PageDoc::GetGeoTagLatitude() const {
    PAGE_ENTRY("GetGeoTagLatitude");
    ORVI_BODY_OR(0.0, Doc::kFail);
    return m_impl->latitude;
}

double PageDoc::GetGeoTagLongitude() const {
    PAGE_ENTRY("GetGeoTagLongitude");
    ORVI_BODY_OR(0.0, Doc::kFail);
    return m_impl->longitude;
}

PageDoc::GeoTagState PageDoc::GetGeoTagState() {
    PAGE_ENTRY("GetGeoTagState");
    ORVI_BODY_OR(GEO_TAG_STATE_NONE, Doc::kFail);
    return static_cast<GeoTagState>(m_impl->geoTagState);
}

bool PageDoc::RemoveGeoTag() {
    PAGE_ENTRY("RemoveGeoTag");
    ORVI_BODY_OR(false, Doc::kFail);
    PageDocImpl& M = *m_impl;
    if (M.geoTagState != GEO_TAG_STATE_SET) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    M.latitude = 0;
    M.longitude = 0;
    M.geoTagState = GEO_TAG_STATE_REMOVED;
    M.changed = true;
    return true;
}

long long PageDoc::GetLastEditedTime() {
    PAGE_ENTRY("GetLastEditedTime");
    ORVI_BODY_OR(0, Doc::kFail);
    PAGE_CHECK_THREAD();
    return LastEdited(*m_impl);
}

long long PageDoc::GetLastSavedTime() {
    PAGE_ENTRY("GetLastSavedTime");
    ORVI_BODY_OR(0, Doc::kFail);
    PAGE_CHECK_THREAD();
    if (m_impl->lastSavedTime != 0) return m_impl->lastSavedTime;
    ORVI_DOC_LOG("Not saved yet. Get the last edited time.");
    return LastEdited(*m_impl);
}

int PageDoc::GetMinFormatVersion() const {
    PAGE_ENTRY("GetMinFormatVersion");
    ORVI_BODY_OR(-1, Doc::kFail);
    PAGE_CHECK_THREAD();
    const PageDocImpl& M = *m_impl;
    if (!M.objectLoaded) return M.minFormatVersion;
    int version = 18;
    if (!M.attachedHandle ||
        static_cast<double>(M.height) != static_cast<double>(M.attachedHandle->noteHeight)) {
        version = 19;
    }
    // What the objects need is kept while nothing on the page changes: every note save asks each
    // loaded page, and walking all their objects each time costs more than the rest of a save.
    const bool unchanged = !IsAnythingChanged(M);
    int objects = unchanged ? M.knownObjectsMinFormatVersion : -1;
    if (objects < 0) {
        objects = 0;
        for (int i = 0, n = M.layerList.GetCount(); i < n; ++i) {
            const auto* layer = static_cast<const LayerDoc*>(M.layerList.Get(i));
            if (!layer) {
                ORVI_DOC_LOG("GetMinFormatVersion - layerList.Get(%d)", i);
                return 0;
            }
            if (layer->GetObjectCount() <= 0) continue;
            Doc::ForEachObject(layer->GetObjectList(), [&](const ObjectBase* object) {
                if (object) {
                    const int needed = object->GetMinFormatVersion();
                    if (needed > objects) objects = needed;
                }
                return true;
            });
        }
        if (unchanged) M.knownObjectsMinFormatVersion = objects;
    }
    return std::max(version, objects);
}

// ---------------------------------------------------------------------------------------------
// Extra data: the bundle's own operations; the setters and removals mark the page changed.

#define PAGE_EXTRA_SETTER(call)              \
    ORVI_BODY_OR(false, Doc::kFail);         \
    PAGE_CHECK_THREAD();                     \
    if (!m_impl->bundle->call) return false; \
    m_impl->changed = true;                  \
    return true

#define PAGE_EXTRA_GETTER(fail, call) \
    ORVI_BODY_OR(fail, Doc::kFail);   \
    PAGE_CHECK_THREAD();              \
    return m_impl->bundle->call

bool PageDoc::SetExtraDataString(const String* key, const String* value) {
    PAGE_ENTRY("SetExtraDataString");
    PAGE_EXTRA_SETTER(PutString(key, value));
}

bool PageDoc::SetExtraDataInt(const String* key, int value) {
    PAGE_ENTRY("SetExtraDataInt");
    PAGE_EXTRA_SETTER(PutInt(key, value));
}

bool PageDoc::SetExtraDataStringArray(const String* key, const String* const array, int count) {
    PAGE_ENTRY("SetExtraDataStringArray");
    PAGE_EXTRA_SETTER(PutStringArray(key, array, count));
}

bool PageDoc::SetExtraDataByteArray(const String* key, const unsigned char* const data,
                                    int length) {
    PAGE_ENTRY("SetExtraDataByteArray");
    PAGE_EXTRA_SETTER(PutByteArray(key, data, length));
}

const String* PageDoc::GetExtraDataString(const String* key) const {
    PAGE_ENTRY("GetExtraDataString");
    PAGE_EXTRA_GETTER(nullptr, GetString(key));
}

int PageDoc::GetExtraDataInt(const String* key) const {
    PAGE_ENTRY("GetExtraDataInt");
    PAGE_EXTRA_GETTER(0, GetInt(key));
}

const String* PageDoc::GetExtraDataStringArray(const String* key) const {
    PAGE_ENTRY("GetExtraDataStringArray");
    PAGE_EXTRA_GETTER(nullptr, GetStringArray(key));
}

const unsigned char* PageDoc::GetExtraDataByteArray(const String* key) const {
    PAGE_ENTRY("GetExtraDataByteArray");
    PAGE_EXTRA_GETTER(nullptr, GetByteArray(key));
}

bool PageDoc::HasExtraDataString(const String* key) const {
    PAGE_ENTRY("HasExtraDataString");
    PAGE_EXTRA_GETTER(false, HasExtraDataString(key));
}

bool PageDoc::HasExtraDataInt(const String* key) const {
    PAGE_ENTRY("HasExtraDataInt");
    PAGE_EXTRA_GETTER(false, HasExtraDataInt(key));
}

bool PageDoc::HasExtraDataStringArray(const String* key) const {
    PAGE_ENTRY("HasExtraDataStringArray");
    PAGE_EXTRA_GETTER(false, HasExtraDataStringArray(key));
}

bool PageDoc::HasExtraDataByteArray(const String* key) const {
    PAGE_ENTRY("HasExtraDataByteArray");
    PAGE_EXTRA_GETTER(false, HasExtraDataByteArray(key));
}

int PageDoc::GetExtraDataStringArrayCount(const String* key) const {
    PAGE_ENTRY("GetExtraDataStringArrayCount");
    PAGE_EXTRA_GETTER(0, GetStringArrayCount(key));
}

int PageDoc::GetExtraDataByteArrayCount(const String* key) const {
    PAGE_ENTRY("GetExtraDataByteArrayCount");
    PAGE_EXTRA_GETTER(0, GetByteArrayCount(key));
}

bool PageDoc::RemoveExtraDataString(const String* key) {
    PAGE_ENTRY("RemoveExtraDataString");
    PAGE_EXTRA_SETTER(RemoveString(key));
}

bool PageDoc::RemoveExtraDataInt(const String* key) {
    PAGE_ENTRY("RemoveExtraDataInt");
    PAGE_EXTRA_SETTER(RemoveInt(key));
}

bool PageDoc::RemoveExtraDataStringArray(const String* key) {
    PAGE_ENTRY("RemoveExtraDataStringArray");
    PAGE_EXTRA_SETTER(RemoveStringArray(key));
}

bool PageDoc::RemoveExtraDataByteArray(const String* key) {
    PAGE_ENTRY("RemoveExtraDataByteArray");
    PAGE_EXTRA_SETTER(RemoveByteArray(key));
}

}  // namespace Orvi
