#include "PageDocHelper/PageDocHelper.h"

#include <cstring>
#include <new>

#include "CoreTrace/CoreTrace.h"
#include "SdkText/SdkText.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace ControlCore {

struct CPageDocHelper::Private {
    Orvi::PageDoc* page = nullptr;
};

namespace {

// The operation's name as the traces write it: "GetWidth()", and the argument forms of
// GetObjectList as they are named ("GetObjectList(typeFilter)").
const char* parens(const char* name) {
    return std::strchr(name, '(') ? "" : "()";
}

void traceEntry(const char* name) {
    CORE_TRACE("PageDocHelper %s%s ", name, parens(name));
}

}  // namespace

CPageDocHelper::CPageDocHelper() : m_private(new (std::nothrow) Private) {}

CPageDocHelper::CPageDocHelper(Orvi::PageDoc* page) : m_private(new (std::nothrow) Private) {
    if (m_private) m_private->page = page;
}

CPageDocHelper::~CPageDocHelper() {
    if (m_private) m_private->page = nullptr;
}

Orvi::PageDoc* CPageDocHelper::boundPage(const char* name) const {
    if (!m_private) {
        CORE_TRACE("PageDocHelper %s%s : member is NULL ! ", name, parens(name));
        return nullptr;
    }
    // A page its note removed or closed is no longer registered: the pointer is not followed.
    Orvi::PageDoc* page = m_private->page;
    if (!page || !Orvi::PageDoc::IsExist(page)) {
        CORE_TRACE("PageDocHelper %s%s : pageDoc is NULL ! ", name, parens(name));
        return nullptr;
    }
    return page;
}

template <typename Result, typename Call>
Result CPageDocHelper::guarded(const char* name, Result failure, Call call) {
    traceEntry(name);
    Orvi::PageDoc* page = boundPage(name);
    return page ? call(page) : failure;
}

template <typename Call>
void CPageDocHelper::guardedVoid(const char* name, Call call) {
    traceEntry(name);
    if (Orvi::PageDoc* page = boundPage(name)) call(page);
}

bool CPageDocHelper::AppendObject(Orvi::ObjectBase* object) {
    return guarded("AppendObject", false,
                   [&](Orvi::PageDoc* page) { return page->AppendObject(object); });
}

const Orvi::ObjectList* CPageDocHelper::GetObjectList(int typeFilter, const SdkTextArg& extraKey,
                                                      const SdkTextArg& extraValue) {
    return guarded("GetObjectList(typeFilter, extraKey, CString extraValue)",
                   static_cast<const Orvi::ObjectList*>(nullptr), [&](Orvi::PageDoc* page) {
                       return page->GetObjectList(typeFilter, extraKey.get(), extraValue.get());
                   });
}

const Orvi::ObjectList* CPageDocHelper::GetObjectList(int typeFilter, const SdkTextArg& extraKey,
                                                      int extraValue) {
    return guarded("GetObjectList(typeFilter, extraKey, int extraValue)",
                   static_cast<const Orvi::ObjectList*>(nullptr), [&](Orvi::PageDoc* page) {
                       return page->GetObjectList(typeFilter, extraKey.get(), extraValue);
                   });
}

const Orvi::ObjectList* CPageDocHelper::GetObjectList(int typeFilter) {
    return guarded("GetObjectList(typeFilter)", static_cast<const Orvi::ObjectList*>(nullptr),
                   [&](Orvi::PageDoc* page) { return page->GetObjectList(typeFilter); });
}

const Orvi::ObjectList* CPageDocHelper::GetObjectList() {
    return guarded("GetObjectList", static_cast<const Orvi::ObjectList*>(nullptr),
                   [&](Orvi::PageDoc* page) { return page->GetObjectList(); });
}

int CPageDocHelper::GetWidth() {
    return guarded("GetWidth", -1, [](Orvi::PageDoc* page) { return page->GetWidth(); });
}

int CPageDocHelper::GetHeight() {
    return guarded("GetHeight", -1, [](Orvi::PageDoc* page) { return page->GetHeight(); });
}

bool CPageDocHelper::RemoveObject(Orvi::ObjectBase* object) {
    return guarded("RemoveObject", false,
                   [&](Orvi::PageDoc* page) { return page->RemoveObject(object); });
}

const Orvi::ObjectList* CPageDocHelper::FindTopObjectAtPosition(uint32_t typeFilter, float x,
                                                                float y) {
    traceEntry("FindTopObjectAtPosition");
    Orvi::PageDoc* page = boundPage("FindObjectAtPosition");
    return page ? page->FindObjectAtPosition(typeFilter, x, y) : nullptr;
}

bool CPageDocHelper::MoveObjectIndex(Orvi::ObjectBase* object, int step, bool flag) {
    return guarded("MoveObjectIndex", false,
                   [&](Orvi::PageDoc* page) { return page->MoveObjectIndex(object, step, flag); });
}

bool CPageDocHelper::AddTag(const SdkTextArg& tag) {
    return guarded("AddTag", false, [&](Orvi::PageDoc* page) { return page->AddTag(tag.get()); });
}

bool CPageDocHelper::RemoveTag(const SdkTextArg& tag) {
    return guarded("RemoveTag", false,
                   [&](Orvi::PageDoc* page) { return page->RemoveTag(tag.get()); });
}

bool CPageDocHelper::GetTag(std::vector<std::string>& tags, int /*count*/) {
    return guarded("GetTag", false, [&](Orvi::PageDoc* page) {
        // Sized by the page's own count: a smaller count passed in would leave tags behind.
        const int count = page->GetTagCount();
        const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
        std::unique_ptr<Orvi::String[]> array(new (std::nothrow) Orvi::String[n ? n : 1]);
        if (!array) return ORVI_FAIL(kNoteFail, E_OUT_OF_MEMORY);
        for (size_t i = 0; i < n; ++i)
            if (!array[i].Construct()) return ORVI_FAIL(kNoteFail, E_OUT_OF_MEMORY);
        const bool result = page->GetTag(array.get(), count > 0 ? count : 0);
        tags.assign(n, std::string());
        for (size_t i = 0; i < n; ++i) tags[i] = utf8Of(&array[i]);
        return result;
    });
}

int CPageDocHelper::GetTagCount() {
    return guarded("GetTagCount", -1, [](Orvi::PageDoc* page) { return page->GetTagCount(); });
}

bool CPageDocHelper::ClearRecordedObject() {
    return guarded("ClearRecordedObject", false,
                   [](Orvi::PageDoc* page) { return page->ClearRecordedObject(); });
}

bool CPageDocHelper::SetBackgroundImage(const SdkTextArg& imagePath) {
    return guarded("SetBackgroundImage", false,
                   [&](Orvi::PageDoc* page) { return page->SetBackgroundImage(imagePath.get()); });
}

const Orvi::Bitmap* CPageDocHelper::GetBackgroundImage() {
    return guarded("GetBackgroundImage", static_cast<const Orvi::Bitmap*>(nullptr),
                   [](Orvi::PageDoc* page) { return page->GetBackgroundImage(); });
}

std::string CPageDocHelper::GetBackgroundImagePath() {
    return guarded("GetBackgroundImagePath", std::string(),
                   [](Orvi::PageDoc* page) { return utf8Of(page->GetBackgroundImagePath()); });
}

void CPageDocHelper::ReleaseBackgroundImage() {
    guardedVoid("ReleaseBackgroundImage",
                [](Orvi::PageDoc* page) { page->ReleaseBackgroundImage(); });
}

void CPageDocHelper::ClearChangedFlagOfBackgroundImage() {
    guardedVoid("ClearChangedFlagOfBackgroundImage",
                [](Orvi::PageDoc* page) { page->ClearChangedFlagOfBackgroundImage(); });
}

bool CPageDocHelper::SetBackgroundImageMode(int mode) {
    return guarded("SetBackgroundImageMode", false, [&](Orvi::PageDoc* page) {
        const int passed = mode >= 0 && mode <= 3 ? mode : 0;
        return page->SetBackgroundImageMode(
            static_cast<Orvi::PageDoc::BackgroundImageMode>(passed));
    });
}

int CPageDocHelper::GetBackgroundImageMode() {
    return guarded("GetBackgroundImageMode", -1, [](Orvi::PageDoc* page) {
        return static_cast<int>(page->GetBackgroundImageMode());
    });
}

bool CPageDocHelper::SetBackgroundColor(uint32_t argb) {
    return guarded("SetBackgroundColor", false,
                   [&](Orvi::PageDoc* page) { return page->SetBackgroundColor(argb); });
}

bool CPageDocHelper::ReleaseLastEditedPageImage() {
    return guarded("ReleaseLastEditedPageImage", false,
                   [](Orvi::PageDoc* page) { return page->ReleaseLastEditedPageImage(); });
}

bool CPageDocHelper::SetTemplateUri(const SdkTextArg& uri) {
    return guarded("SetTemplateUri", false,
                   [&](Orvi::PageDoc* page) { return page->SetTemplateUri(uri.get()); });
}

std::string CPageDocHelper::GetTemplateUri() {
    return guarded("GetTemplateUri", std::string(),
                   [](Orvi::PageDoc* page) { return utf8Of(page->GetTemplateUri()); });
}

std::string CPageDocHelper::GetId() {
    // No entry trace: the id is asked for often.
    Orvi::PageDoc* page = boundPage("GetId");
    return page ? utf8Of(page->GetId()) : std::string();
}

bool CPageDocHelper::IsChanged() {
    return guarded("IsChanged", false, [](Orvi::PageDoc* page) { return page->IsChanged(); });
}

void CPageDocHelper::StartRecord() {
    guardedVoid("StartRecord", [](Orvi::PageDoc* page) { page->StartRecord(); });
}

void CPageDocHelper::StopRecord() {
    guardedVoid("StopRecord", [](Orvi::PageDoc* page) { page->StopRecord(); });
}

bool CPageDocHelper::IsRecording() {
    return guarded("IsRecording", false, [](Orvi::PageDoc* page) { return page->IsRecording(); });
}

double CPageDocHelper::GetGeoTagLatitude() {
    return guarded("GetGeoTagLatitude", -1.0,
                   [](Orvi::PageDoc* page) { return page->GetGeoTagLatitude(); });
}

double CPageDocHelper::GetGeoTagLongitude() {
    return guarded("GetGeoTagLongitude", -1.0,
                   [](Orvi::PageDoc* page) { return page->GetGeoTagLongitude(); });
}

int64_t CPageDocHelper::GetLastEditedTime() {
    return guarded("GetLastEditedTime", int64_t{-1}, [](Orvi::PageDoc* page) {
        return static_cast<int64_t>(page->GetLastEditedTime());
    });
}

bool CPageDocHelper::SetExtraDataString(const SdkTextArg& key, const SdkTextArg& value) {
    return guarded("SetExtraDataString", false, [&](Orvi::PageDoc* page) {
        return page->SetExtraDataString(key.get(), value.get());
    });
}

std::string CPageDocHelper::GetExtraDataString(const SdkTextArg& key) {
    return guarded("GetExtraDataString", std::string(), [&](Orvi::PageDoc* page) {
        return utf8Of(page->GetExtraDataString(key.get()));
    });
}

bool CPageDocHelper::RemoveExtraDataString(const SdkTextArg& key) {
    return guarded("RemoveExtraDataString", false,
                   [&](Orvi::PageDoc* page) { return page->RemoveExtraDataString(key.get()); });
}

bool CPageDocHelper::IsUndoable() {
    return guarded("IsUndoable", false, [](Orvi::PageDoc* page) { return page->IsUndoable(); });
}

bool CPageDocHelper::IsRedoable() {
    return guarded("IsRedoable", false, [](Orvi::PageDoc* page) { return page->IsRedoable(); });
}

const Orvi::List* CPageDocHelper::Undo() {
    return guarded("Undo", static_cast<const Orvi::List*>(nullptr),
                   [](Orvi::PageDoc* page) { return page->Undo(); });
}

const Orvi::List* CPageDocHelper::Redo() {
    return guarded("Redo", static_cast<const Orvi::List*>(nullptr),
                   [](Orvi::PageDoc* page) { return page->Redo(); });
}

void CPageDocHelper::ClearHistory() {
    guardedVoid("ClearHistory", [](Orvi::PageDoc* page) { page->ClearHistory(); });
}

void CPageDocHelper::SetHistoryEventListener(const Orvi::HistoryEventListener* listener) {
    guardedVoid("SetHistoryEventListener",
                [&](Orvi::PageDoc* page) { page->SetHistoryEventListener(listener); });
}

bool CPageDocHelper::Copy(Orvi::PageDoc* source) {
    return guarded("Copy", false, [&](Orvi::PageDoc* page) { return page->Copy(source); });
}

void CPageDocHelper::SetPageDoc(Orvi::PageDoc* page) {
    traceEntry("SetPageDoc");
    if (!m_private) {
        CORE_TRACE("PageDocHelper SetPageDoc() : member is NULL ! ");
        return;
    }
    m_private->page = page;
}

Orvi::PageDoc* CPageDocHelper::GetPageDoc() {
    traceEntry("GetPageDoc");
    if (!m_private) {
        CORE_TRACE("PageDocHelper GetPageDoc() : member is NULL ! ");
        return nullptr;
    }
    return m_private->page;
}

}  // namespace ControlCore
