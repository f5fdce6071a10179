/*
 * Fills and copies the attach record. SetText gives each string field a text of its own, and
 * CopyFrom builds on it, so a copied record does not depend on the source's strings; manager
 * pointers and function pointers are taken over as they are.
 */
#include "_AttachedHandle/AttachedHandle.h"

#include <new>

#include "_Common/DocLog.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

// Sets a String field to a copy of text; null (or a copy that cannot be made) leaves it null. A
// copy that cannot be made is reported (E_OUT_OF_MEMORY), so that an attach can tell.
void SetText(std::unique_ptr<String>& field, const String* text) {
    if (!text || text->GetLength() < 0) {
        field.reset();
        return;
    }
    // An existing String is reused; if it refuses the text, a new one is tried, and if that fails
    // too the field is emptied so that no old text remains.
    if (field && field->Set(text)) return;
    auto copy = std::unique_ptr<String>(new (std::nothrow) String());
    if (copy && copy->Construct(text)) {
        field = std::move(copy);
        return;
    }
    field.reset();
    if (!copy) ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
}

}  // namespace

// A failed allocation leaves the block null instead of throwing, which is why CopyFrom tests it.
AttachedHandle::AttachedHandle() : objectCallbacks(new (std::nothrow) ObjectCallbacks()) {}

// Defined here because the header only declares String, and unique_ptr needs the full type to
// delete it.
AttachedHandle::~AttachedHandle() = default;

void AttachedHandle::SetInternalDirectory(const String* path) {
    SetText(internalDirectory, path);
}

void AttachedHandle::SetCacheFolderName(const String* name) {
    SetText(cacheFolderName, name);
}

void AttachedHandle::SetPageId(const String* id) {
    SetText(pageId, id);
}

void AttachedHandle::CopyFrom(const AttachedHandle& source) {
    if (&source == this) return;
    historyManager = source.historyManager;
    mediaFileManager = source.mediaFileManager;
    stringIDManager = source.stringIDManager;
    SetInternalDirectory(source.internalDirectory.get());
    SetCacheFolderName(source.cacheFolderName.get());
    SetPageId(source.pageId.get());
    layerId = source.layerId;
    historyManagerId = source.historyManagerId;
    onPageSaved = source.onPageSaved;
    fillPageFile = source.fillPageFile;
    noteBody = source.noteBody;
    noteWidth = source.noteWidth;
    noteHeight = source.noteHeight;
    pageWidth = source.pageWidth;
    pageHeight = source.pageHeight;
    orientation = source.orientation;
    rotation = source.rotation;
    threadId = source.threadId;
    readOnly = source.readOnly;
    layerObjectsChanged = source.layerObjectsChanged;
    // A source without a block leaves this record's callbacks unchanged.
    if (source.objectCallbacks) {
        if (!objectCallbacks) objectCallbacks.reset(new (std::nothrow) ObjectCallbacks());
        if (objectCallbacks)
            *objectCallbacks = *source.objectCallbacks;
        else
            ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
}

}  // namespace Orvi
