// Putting page objects aside in a file of their own (an ordinary note archive of one page),
// bringing them back, and pointing image objects at this note's media folder.
#include <sys/stat.h>

#include <new>
#include <string>

#include "NoteDoc/NoteDocImpl.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_EndTag/EndTag.h"
#include "orvi/Error.h"
#include "orvi/FileInputStream.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace Orvi {

using Doc::kFail;

namespace {

// Closes a note made for the operation whatever happens (discarding its folder or keeping it).
struct Closer {
    NoteDoc& note;
    bool discard;
    ~Closer() {
        LastErrorKeeper keep;
        note.Close(discard);
    }
};

// A fresh copy of the object; null (logged for the operation who) when it cannot be made.
ObjectBase* CopyOf(const ObjectBase* object, const char* who) {
    ObjectBase* copy = PageDoc::CreateObject(object->GetType());
    if (!copy) {
        ORVI_DOC_LOG("%s - Fail to create object", who);
        return nullptr;
    }
    if (!copy->Copy(object)) {
        LastErrorKeeper keep;
        delete copy;
        ORVI_DOC_LOG("%s - Fail to copy object", who);
        return nullptr;
    }
    return copy;
}

}  // namespace

bool NoteDoc::BackupObjectList(const ObjectList* list, const String* path) try {
    ORVI_DOC_LOG("BackupObjectList Start");
    NoteDocImpl* body = m_impl.get();
    if (!body) return ORVI_FAIL(kFail, E_INVALID_STATE);
    if (!list || list->GetCount() <= 0 || !path || path->IsEmpty())
        return ORVI_FAIL(kFail, E_INVALID_ARG);
    String appDir;
    if (!body->AppDirText(&appDir)) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    NoteDoc backup;
    if (!backup.Construct(&appDir, static_cast<Orientation>(body->orientation), GetWidth(),
                          static_cast<int>(body->height)))
        return false;
    // The temporary note's folder is its own; it goes whatever happens.
    Closer closer{backup, true};
    PageDoc* page = backup.AppendPage();
    if (!page) return false;
    for (int i = 0; i < list->GetCount(); ++i) {
        const ObjectBase* object = list->Get(i);
        if (!object) continue;
        ObjectBase* copy = CopyOf(object, "BackupObjectList");
        if (!copy) return false;
        if (!page->AppendObject(copy)) {
            LastErrorKeeper keep;
            delete copy;
            ORVI_DOC_LOG("BackupObjectList - Fail to append object");
            return false;
        }
        HistoryUpdateInfo info;
        page->CommitHistory(&info);
    }
    if (!backup.Save(path)) {
        ORVI_DOC_LOG("BackupObjectList - Fail to save note");
        return false;
    }
    ORVI_DOC_LOG("BackupObjectList End");
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

const ObjectList* NoteDoc::RestoreObjectList(const String* path) try {
    ORVI_DOC_LOG("RestoreObjectList Start");
    NoteDocImpl* body = m_impl.get();
    if (!body) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_STATE);
    if (!path || path->IsEmpty()) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    std::string file;
    if (ToUtf8(path, file) != 0) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    struct stat st;
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return ORVI_FAIL_AS(nullptr, kFail, E_FILE_CAN_NOT_OPEN);
    FileInputStream stream;
    if (!stream.Construct(path)) {
        ORVI_DOC_LOG("RestoreObjectList - (streamIn.Construct(fdIn))");
        return nullptr;
    }
    String appDir;
    if (!body->AppDirText(&appDir)) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    // A backup of the other orientation is read at this note's height, so that its objects keep
    // their size relative to the shorter side.
    Orientation backupOrientation = ORIENTATION_PORTRAIT;
    {
        LastErrorKeeper keep;  // a file without an end tag is judged by the open below
        EndTag tag;            // read from the open stream, which it leaves where it was
        if (tag.Parse1(&stream) && (tag.flags & EndTag::FLAG_LANDSCAPE))
            backupOrientation = ORIENTATION_LANDSCAPE;
    }
    int width = GetWidth();
    if (backupOrientation == GetOrientation()) {
        ORVI_DOC_LOG("RestoreObjectList : M->newWidth = %d", width);
    } else {
        width = static_cast<int>(body->height);
        ORVI_DOC_LOG("RestoreObjectList : M->height = %d", width);
    }
    NoteDoc backup;
    if (!backup.Construct(&appDir, &stream, width, MODE_READ_ONLY)) {
        ORVI_DOC_LOG("RestoreObjectList - (loadNote.Construct(&dirPath, &streamIn, M->height))");
        return nullptr;
    }
    stream.Close();
    // The backup's own folder is kept: restored images may still name files in it until the
    // caller points them at this note's media folder.
    Closer closer{backup, false};
    PageDoc* page = backup.GetPageCount() > 0 ? backup.GetPage(0) : nullptr;
    if (!page) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA, "RestoreObjectList - no page");
    if (!page->LoadObject()) return nullptr;
    if (!body->restoredObjects.Reset()) return nullptr;
    const ObjectList* objects = page->GetObjectList();
    if (!objects) {
        ORVI_DOC_LOG("RestoreObjectList - object is empty");
        return nullptr;
    }
    for (int i = 0; i < objects->GetCount(); ++i) {
        const ObjectBase* object = objects->Get(i);
        if (!object) continue;
        ObjectBase* copy = CopyOf(object, "RestoreObjectList");
        if (!copy) return nullptr;
        if (!body->restoredObjects.Add(copy)) {
            LastErrorKeeper keep;
            delete copy;
            ORVI_DOC_LOG("RestoreObjectList - Fail to add an object to objectList");
            return nullptr;
        }
    }
    ORVI_DOC_LOG("RestoreObjectList End");
    return body->restoredObjects.List();
} catch (const std::bad_alloc&) {
    return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
}

bool NoteDoc::ReviseObjectList(ObjectList* list) try {
    NoteDocImpl* body = m_impl.get();
    if (!body) return ORVI_FAIL(kFail, E_INVALID_STATE);
    body->CheckThread(__LINE__);
    if (!list || list->GetCount() <= 0) return ORVI_FAIL(kFail, E_INVALID_ARG);
    std::string dir;
    if (!body->GetInternalDirectory(&dir)) return ORVI_FAIL(kFail, E_INVALID_STATE);
    for (int i = 0; i < list->GetCount(); ++i) {
        ObjectBase* object = list->Get(i);
        if (!object) continue;
        if (object->GetType() == ObjectBase::TYPE_IMAGE) {
            auto* image = static_cast<ObjectImage*>(object);
            const String* imagePath = image->GetImagePath();
            std::string current;
            if (!imagePath || imagePath->IsEmpty() || ToUtf8(imagePath, current) != 0) continue;
            const size_t end = current.find_last_not_of('/');
            const size_t start =
                end == std::string::npos ? std::string::npos : current.rfind('/', end);
            const std::string name =
                end == std::string::npos
                    ? std::string()
                    : current.substr(start == std::string::npos ? 0 : start + 1,
                                     end - (start == std::string::npos ? 0 : start + 1) + 1);
            if (name.empty() || name == "." || name == "..")
                return ORVI_FAIL(kFail, E_INVALID_ARG,
                                 "ReviseObjectList - (nameOnly.GetLength() == 0)");
            String revised;
            if (!revised.Construct((dir + "/media/" + name).c_str()))
                return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
            image->SetImage(&revised);
        } else if (object->GetType() == ObjectBase::TYPE_CONTAINER) {
            const ObjectList* inner = static_cast<ObjectContainer*>(object)->GetObjectList();
            ObjectList copy;
            if (inner && copy.Construct(inner) && copy.GetCount() > 0) {
                LastErrorKeeper keep;
                ReviseObjectList(&copy);
            }
        }
    }
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

}  // namespace Orvi
