#pragma once

// The program's light handle on one page of an open note: it holds, and does not own, the page
// the note gave out, and offers the page operations the program uses with UTF-8 text (or SDK
// strings the caller made). Every operation writes a trace line ("[CORE] PageDocHelper
// <name>() ", never a value) and guards against a handle that has no page: an unbound handle,
// and a page its note has since removed or closed, write the failure trace and give the
// operation's failure value instead of reaching the page (-1 for integers and the last-edited
// time, false, null, -1.0 for the geotag, an empty text, nothing).
//
// Lists and bitmaps the page gives stay the page's. Destroying the handle leaves the page alone.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SdkText/SdkText.h"

namespace Orvi {
class Bitmap;
class HistoryEventListener;
class List;
class ObjectBase;
class ObjectList;
class PageDoc;
}  // namespace Orvi

namespace ControlCore {

class CPageDocHelper {
public:
    CPageDocHelper();
    explicit CPageDocHelper(Orvi::PageDoc* page);
    virtual ~CPageDocHelper();
    CPageDocHelper(const CPageDocHelper&) = delete;
    CPageDocHelper& operator=(const CPageDocHelper&) = delete;

    virtual bool AppendObject(Orvi::ObjectBase* object);
    virtual const Orvi::ObjectList* GetObjectList(int typeFilter, const SdkTextArg& extraKey,
                                                  const SdkTextArg& extraValue);
    virtual const Orvi::ObjectList* GetObjectList(int typeFilter, const SdkTextArg& extraKey,
                                                  int extraValue);
    virtual const Orvi::ObjectList* GetObjectList(int typeFilter);
    virtual const Orvi::ObjectList* GetObjectList();

    int GetWidth();
    int GetHeight();
    bool RemoveObject(Orvi::ObjectBase* object);
    // typeFilter: bit (t - 1) selects objects of type t; x and y in page coordinates.
    const Orvi::ObjectList* FindTopObjectAtPosition(uint32_t typeFilter, float x, float y);
    bool MoveObjectIndex(Orvi::ObjectBase* object, int step, bool flag);

    bool AddTag(const SdkTextArg& tag);
    bool RemoveTag(const SdkTextArg& tag);
    // Fills tags with the page's tags, in the page's order. The list takes the page's own tag
    // count, whatever count is passed; it is left as it was when the handle has no page.
    bool GetTag(std::vector<std::string>& tags, int count);
    int GetTagCount();
    bool ClearRecordedObject();

    bool SetBackgroundImage(const SdkTextArg& imagePath);
    const Orvi::Bitmap* GetBackgroundImage();
    std::string GetBackgroundImagePath();
    void ReleaseBackgroundImage();
    void ClearChangedFlagOfBackgroundImage();
    // Modes 0 to 3 pass as they are; any other value sets mode 0.
    bool SetBackgroundImageMode(int mode);
    int GetBackgroundImageMode();
    bool SetBackgroundColor(uint32_t argb);
    bool ReleaseLastEditedPageImage();

    bool SetTemplateUri(const SdkTextArg& uri);
    std::string GetTemplateUri();
    std::string GetId();
    bool IsChanged();
    void StartRecord();
    void StopRecord();
    bool IsRecording();
    double GetGeoTagLatitude();
    double GetGeoTagLongitude();
    int64_t GetLastEditedTime();

    bool SetExtraDataString(const SdkTextArg& key, const SdkTextArg& value);
    std::string GetExtraDataString(const SdkTextArg& key);
    bool RemoveExtraDataString(const SdkTextArg& key);

    bool IsUndoable();
    bool IsRedoable();
    const Orvi::List* Undo();
    const Orvi::List* Redo();
    void ClearHistory();
    void SetHistoryEventListener(const Orvi::HistoryEventListener* listener);
    // This page becomes a copy of the source page.
    bool Copy(Orvi::PageDoc* source);

    void SetPageDoc(Orvi::PageDoc* page);
    Orvi::PageDoc* GetPageDoc();

private:
    struct Private;

    // The page when the handle has one that is still registered; otherwise the failure trace of
    // the operation named, and null.
    Orvi::PageDoc* boundPage(const char* name) const;
    template <typename Result, typename Call>
    Result guarded(const char* name, Result failure, Call call);
    template <typename Call>
    void guardedVoid(const char* name, Call call);

    std::unique_ptr<Private> m_private;
};

}  // namespace ControlCore
