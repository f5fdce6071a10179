#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Orvi {

class String;
class PageDoc;
class ObjectBase;
class ObjectList;
class HistoryManager;
class MediaFileManager;
class StringIDManager;
class NoteDocImpl;

// The page and the callbacks through which the objects of a page report what happened to them;
// each callback takes the page, the objects concerned and the action (0 commit, 1 undo, 2 redo).
struct ObjectCallbacks {
    PageDoc* page = nullptr;
    void (*onAddObject)(PageDoc* page, const ObjectList* objects, int action) = nullptr;
    void (*onRemoveObject)(PageDoc* page, const ObjectList* objects, int action) = nullptr;
    void (*onChangeObject)(PageDoc* page, ObjectBase* object, int action) = nullptr;
};

// The attach record: what a page, and through it its layers and objects, needs of the note that
// holds it. The note builds one for each page it attaches; the page, each layer and each object
// keep a copy of their own, adding their own fields on the way down. A copy owns its strings and
// its callback block; the managers and the note body are shared and never freed here.
//
// Across the exported interface the record travels as its address in a pointer-sized integer
// (ToAddress, FromAddress); code outside the library only tests that value for non-zero.
class AttachedHandle {
public:
    AttachedHandle();
    ~AttachedHandle();
    AttachedHandle(const AttachedHandle&) = delete;
    AttachedHandle& operator=(const AttachedHandle&) = delete;

    // Copy the text into the record's own String (made when absent); null deletes it. A String
    // that cannot be made leaves the field null.
    void SetInternalDirectory(const String* path);
    void SetCacheFolderName(const String* name);
    void SetPageId(const String* id);

    // Copies the whole record: managers as they are, strings by text, the callback block word by
    // word. Afterwards nothing in this record points into memory the source owns.
    void CopyFrom(const AttachedHandle& source);

    intptr_t ToAddress() const { return reinterpret_cast<intptr_t>(this); }
    static AttachedHandle* FromAddress(intptr_t address) {
        return reinterpret_cast<AttachedHandle*>(address);
    }

    const String* GetInternalDirectory() const { return internalDirectory.get(); }
    const String* GetCacheFolderName() const { return cacheFolderName.get(); }
    const String* GetPageId() const { return pageId.get(); }

    HistoryManager* historyManager = nullptr;
    MediaFileManager* mediaFileManager = nullptr;
    NoteDocImpl* noteBody = nullptr;
    int32_t noteWidth = 0;
    float noteHeight = 0.0f;
    // 0 until a layer is appended to the page after the attach; readers then use noteWidth.
    int32_t pageWidth = 0;
    float pageHeight = 0.0f;
    int32_t orientation = 0;
    int32_t rotation = 0;
    int32_t layerId = -1;
    // The layer's history id, under which objects record their commands.
    int32_t historyManagerId = -1;
    // Never null after construction (the constructor allocates it).
    std::unique_ptr<ObjectCallbacks> objectCallbacks;
    StringIDManager* stringIDManager = nullptr;
    // Called after the page wrote its file; true when the note writes its index files (page-id
    // lists, media table) itself later in the same save, so the page need not.
    bool (*onPageSaved)(NoteDocImpl* note, bool pageWasChanged) = nullptr;
    // Called before the page reads its file (path): the note puts a file it has left in its
    // archive so far in place. False fails the read.
    bool (*fillPageFile)(NoteDocImpl* note, const std::string& path) = nullptr;
    // Set by the layer's objects when their changed flags are set (see ObjectChangeFlag); shared
    // by the copies the layer hands to its objects, and outliving the layer while one holds it.
    // Null in a record no layer has handed out.
    std::shared_ptr<bool> layerObjectsChanged;
    // The thread that constructed the note.
    uint32_t threadId = 0;
    bool readOnly = false;

private:
    std::unique_ptr<String> internalDirectory;
    std::unique_ptr<String> cacheFolderName;
    std::unique_ptr<String> pageId;
};

}  // namespace Orvi
