#pragma once

// The program's object for one note document: an Orvi::NoteDoc with a front for the document
// operations the program's core and windows use. Each operation of the front writes one trace
// line ("[CORE] " and the operation's name, never its values: no path, password or text reaches
// the log), converts its text arguments (UTF-8 text, or an SDK string the caller made) and calls
// the document operation of the same name. Text results come back as UTF-8, empty when the
// document gives none. Document operations without an entry in the front are called on the same
// object with Orvi::String arguments.
//
// The base's destructor is not virtual: a CNoteDocHelper is never deleted through a NoteDoc*.
// Destroying it neither saves the note nor deals with its cache folder: owners call Discard or
// Close first.

#include <string>
#include <vector>

#include "SdkText/SdkText.h"
#include "orvi/NoteDoc.h"

namespace Orvi {
class ObjectList;
class PageDoc;
}  // namespace Orvi

namespace ControlCore {

class CNoteDocHelper : public Orvi::NoteDoc {
public:
    CNoteDocHelper() = default;
    virtual ~CNoteDocHelper() = default;

    // A new note of that page size.
    bool construct(const SdkTextArg& appDirPath, int width, int height);
    // A new note; orientation 1 is landscape, any other value portrait.
    bool construct(const SdkTextArg& appDirPath, int orientation, int width, int height);
    // Opens a note file; noteMode 1 opens it writable, any other value read-only. An empty
    // password is no password. discardUnsavedData drops the changes an earlier run left in the
    // note's cache folder instead of resuming them.
    bool construct(const SdkTextArg& appDirPath, const SdkTextArg& filePath,
                   const SdkTextArg& password, int width, int noteMode, bool discardUnsavedData);

    // Throws the unsaved changes away and closes the note; Close keeps or deletes its cache
    // folder. Both give the document's result, which callers may ignore.
    bool Discard();
    bool Close(bool deleteCache);

    bool SetTemplateUri(const SdkTextArg& uri);
    std::string GetTemplateUri();
    int GetWidth();
    int GetHeight();
    // 0 portrait, 1 landscape, -1 any other value.
    int GetOrientation();
    bool HasTaggedPage();
    bool SetAppName(const SdkTextArg& name);

    bool SetExtraDataString(const SdkTextArg& key, const SdkTextArg& value);
    bool SetExtraDataInt(const SdkTextArg& key, int value);
    // False for a null list, without calling the document.
    bool SetExtraDataStringArray(const SdkTextArg& key, const std::vector<std::string>* values);
    int GetExtraDataInt(const SdkTextArg& key);
    // Fills values with the array and answers true; a null list or a key the document does not
    // have leaves values as they were (false).
    bool GetExtraDataStringArray(const SdkTextArg& key, std::vector<std::string>* values);
    int GetExtraDataStringArrayCount(const SdkTextArg& key);
    bool RemoveExtraDataStringArray(const SdkTextArg& key);

    Orvi::PageDoc* AppendPage();
    Orvi::PageDoc* InsertPage(int pageIndex);
    Orvi::PageDoc* InsertTemplatePage(int pageIndex, const SdkTextArg& templatePath);
    // An empty path empties the page's layer (no template to copy from).
    bool RevertToTemplatePage(int pageIndex, const SdkTextArg& absolutePath);
    // The document's result: false when the page was not removed.
    bool RemovePage(int pageIndex);
    std::string GetPageIdByIndex(int pageIndex);
    int GetPageIndexById(const SdkTextArg& pageId);
    Orvi::PageDoc* GetPage(int pageIndex);
    int GetPageCount();
    bool IsChanged();

    int GetAttachedFileCount();
    std::string GetAttachedFile(const SdkTextArg& name);
    bool Save(const SdkTextArg& filePath);
    // False for a null list, without calling the document.
    bool BackupObjectList(const Orvi::ObjectList* objects, const SdkTextArg& filePath);
    const Orvi::ObjectList* RestoreObjectList(const SdkTextArg& filePath);
};

}  // namespace ControlCore
