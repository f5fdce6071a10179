#include "NoteDocHelper/NoteDocHelper.h"

#include <memory>
#include <new>

#include "CoreTrace/CoreTrace.h"
#include "SdkText/SdkText.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

using Base = Orvi::NoteDoc;

}  // namespace

bool CNoteDocHelper::construct(const SdkTextArg& appDirPath, int width, int height) {
    CORE_TRACE("construct(szAppDirPath, nWidth, nHeight)");
    return Base::Construct(appDirPath.get(), width, height);
}

bool CNoteDocHelper::construct(const SdkTextArg& appDirPath, int orientation, int width,
                               int height) {
    CORE_TRACE("construct(szAppDirPath, nOrientation, , nWidth, nHeight)");
    const Orvi::Orientation sdkOrientation =
        orientation == 1 ? Orvi::ORIENTATION_LANDSCAPE : Orvi::ORIENTATION_PORTRAIT;
    return Base::Construct(appDirPath.get(), sdkOrientation, width, height);
}

bool CNoteDocHelper::construct(const SdkTextArg& appDirPath, const SdkTextArg& filePath,
                               const SdkTextArg& password, int width, int noteMode,
                               bool discardUnsavedData) {
    CORE_TRACE(
        "construct(szAppDirPath, szFilePath, szPassword, nWidth, nNoteMode, "
        "bDiscardUnsavedData)");
    const Base::Mode mode = noteMode == 1 ? Base::MODE_WRITABLE : Base::MODE_READ_ONLY;
    return Base::Construct(appDirPath.get(), filePath.get(), password.get(), width, mode,
                           discardUnsavedData);
}

bool CNoteDocHelper::Discard() {
    CORE_TRACE("Discard()");
    return Base::Discard();
}

bool CNoteDocHelper::Close(bool deleteCache) {
    CORE_TRACE("Close()");
    return Base::Close(deleteCache);
}

bool CNoteDocHelper::SetTemplateUri(const SdkTextArg& uri) {
    CORE_TRACE("SetTemplateUri()");
    return Base::SetTemplateUri(uri.get());
}

std::string CNoteDocHelper::GetTemplateUri() {
    CORE_TRACE("GetTemplateUri()");
    return utf8Of(Base::GetTemplateUri());
}

int CNoteDocHelper::GetWidth() {
    CORE_TRACE("GetWidth()");
    return Base::GetWidth();
}

int CNoteDocHelper::GetHeight() {
    CORE_TRACE("GetHeight()");
    return Base::GetHeight();
}

int CNoteDocHelper::GetOrientation() {
    CORE_TRACE("GetOrientation()");
    const int orientation = static_cast<int>(Base::GetOrientation());
    return orientation == 0 || orientation == 1 ? orientation : -1;
}

bool CNoteDocHelper::HasTaggedPage() {
    CORE_TRACE("HasTaggedPage()");
    return Base::HasTaggedPage();
}

bool CNoteDocHelper::SetAppName(const SdkTextArg& name) {
    CORE_TRACE("SetAppName()");
    return Base::SetAppName(name.get());
}

bool CNoteDocHelper::SetExtraDataString(const SdkTextArg& key, const SdkTextArg& value) {
    CORE_TRACE("SetExtraDataString()");
    return Base::SetExtraDataString(key.get(), value.get());
}

bool CNoteDocHelper::SetExtraDataInt(const SdkTextArg& key, int value) {
    CORE_TRACE("SetExtraDataInt()");
    return Base::SetExtraDataInt(key.get(), value);
}

bool CNoteDocHelper::SetExtraDataStringArray(const SdkTextArg& key,
                                             const std::vector<std::string>* values) {
    CORE_TRACE("SetExtraDataStringArray()");
    if (!values) return false;
    const size_t count = values->size();
    if (count > static_cast<size_t>(INT32_MAX)) return false;
    // The document keeps copies of its own; the array lives for the call.
    std::unique_ptr<Orvi::String[]> array(new (std::nothrow) Orvi::String[count ? count : 1]);
    if (!array) return ORVI_FAIL(kNoteFail, E_OUT_OF_MEMORY);
    for (size_t i = 0; i < count; ++i)
        if (!array[i].Construct((*values)[i].c_str())) return false;
    return Base::SetExtraDataStringArray(key.get(), array.get(), static_cast<int>(count));
}

int CNoteDocHelper::GetExtraDataInt(const SdkTextArg& key) {
    CORE_TRACE("GetExtraDataInt()");
    return Base::GetExtraDataInt(key.get());
}

bool CNoteDocHelper::GetExtraDataStringArray(const SdkTextArg& key,
                                             std::vector<std::string>* values) {
    CORE_TRACE("GetExtraDataStringArray()");
    if (!values) return false;
    const Orvi::String* array = Base::GetExtraDataStringArray(key.get());
    if (!array) return false;
    const int count = Base::GetExtraDataStringArrayCount(key.get());
    values->clear();
    for (int i = 0; i < count; ++i) values->push_back(utf8Of(&array[i]));
    return true;
}

int CNoteDocHelper::GetExtraDataStringArrayCount(const SdkTextArg& key) {
    CORE_TRACE("GetExtraDataStringArrayCount()");
    return Base::GetExtraDataStringArrayCount(key.get());
}

bool CNoteDocHelper::RemoveExtraDataStringArray(const SdkTextArg& key) {
    CORE_TRACE("RemoveExtraDataStringArray()");
    return Base::RemoveExtraDataStringArray(key.get());
}

Orvi::PageDoc* CNoteDocHelper::AppendPage() {
    CORE_TRACE("AppendPage()");
    return Base::AppendPage();
}

Orvi::PageDoc* CNoteDocHelper::InsertPage(int pageIndex) {
    CORE_TRACE("InsertPage(nPageIndex)");
    return Base::InsertPage(pageIndex);
}

Orvi::PageDoc* CNoteDocHelper::InsertTemplatePage(int pageIndex, const SdkTextArg& templatePath) {
    CORE_TRACE("InsertTemplatePage()");
    return Base::InsertTemplatePage(pageIndex, templatePath.get());
}

bool CNoteDocHelper::RevertToTemplatePage(int pageIndex, const SdkTextArg& absolutePath) {
    CORE_TRACE("RevertToTemplatePage(nPageIndex, szAbsolutePath)");
    const Orvi::String* path = absolutePath.get();
    if (path && path->GetLength() <= 0) path = nullptr;
    return Base::RevertToTemplatePage(pageIndex, path);
}

bool CNoteDocHelper::RemovePage(int pageIndex) {
    CORE_TRACE("RemovePage()");
    return Base::RemovePage(pageIndex);
}

std::string CNoteDocHelper::GetPageIdByIndex(int pageIndex) {
    CORE_TRACE("GetPageIdByIndex()");
    return utf8Of(Base::GetPageIdByIndex(pageIndex));
}

int CNoteDocHelper::GetPageIndexById(const SdkTextArg& pageId) {
    CORE_TRACE("GetPageIndexById()");
    return Base::GetPageIndexById(pageId.get());
}

Orvi::PageDoc* CNoteDocHelper::GetPage(int pageIndex) {
    CORE_TRACE("GetPage()");
    return Base::GetPage(pageIndex);
}

int CNoteDocHelper::GetPageCount() {
    CORE_TRACE("GetPageCount()");
    return Base::GetPageCount();
}

bool CNoteDocHelper::IsChanged() {
    CORE_TRACE("IsChanged()");
    return Base::IsChanged();
}

int CNoteDocHelper::GetAttachedFileCount() {
    CORE_TRACE("GetAttachedFileCount()");
    return Base::GetAttachedFileCount();
}

std::string CNoteDocHelper::GetAttachedFile(const SdkTextArg& name) {
    CORE_TRACE("GetAttachedFile()");
    return utf8Of(Base::GetAttachedFile(name.get()));
}

bool CNoteDocHelper::Save(const SdkTextArg& filePath) {
    CORE_TRACE("Save()");
    return Base::Save(filePath.get());
}

bool CNoteDocHelper::BackupObjectList(const Orvi::ObjectList* objects, const SdkTextArg& filePath) {
    CORE_TRACE("BackupObjectList()");
    if (!objects) return false;
    return Base::BackupObjectList(objects, filePath.get());
}

const Orvi::ObjectList* CNoteDocHelper::RestoreObjectList(const SdkTextArg& filePath) {
    CORE_TRACE("RestoreObjectList()");
    return Base::RestoreObjectList(filePath.get());
}

}  // namespace ControlCore
