#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/ObjectBase.h"
#include "orvi/Orientation.h"

namespace Orvi {

class Bitmap;
class HistoryEventListener;
class List;
class ObjectContainer;
struct HistoryUpdateInfo;
class ObjectList;
class PageDoc;
class PageDocImpl;
class String;

// Hears what happens to the objects of a page. The page only keeps the pointer and forwards the
// calls of its objects' callback block: the objects concerned and the action (0 commit, 1 undo,
// 2 redo).
class ORVI_EXPORT ObjectEventListener {
public:
    virtual ~ObjectEventListener() = default;
    virtual void OnAddObject(PageDoc* page, const ObjectList* objects, int action) = 0;
    virtual void OnRemoveObject(PageDoc* page, const ObjectList* objects, int action) = 0;
    virtual void OnChangeObject(PageDoc* page, ObjectBase* object, int action) = 0;
};

// Hears selection changes of a page: the objects and whether they were selected or released.
class ORVI_EXPORT ObjectSelectedEventListener {
public:
    virtual ~ObjectSelectedEventListener() = default;
    virtual void OnObjectSelected(PageDoc* page, const ObjectList* objects, bool selected);
};

// Hears an object moving in the drawing order of its layer (the step it moved by).
class ORVI_EXPORT ObjectIndexMovedEventListener {
public:
    ObjectIndexMovedEventListener() = default;
    ObjectIndexMovedEventListener(const ObjectIndexMovedEventListener&) = default;
    // Listeners carry no state of the page: assigning copies nothing.
    ObjectIndexMovedEventListener& operator=(const ObjectIndexMovedEventListener&) { return *this; }
    virtual ~ObjectIndexMovedEventListener() = default;
    virtual void OnObjectIndexMoved(PageDoc* page, ObjectBase* object, int step);
};

// Hears that a page has written its page file.
class ORVI_EXPORT PageSavedEventListener {
public:
    PageSavedEventListener() = default;
    PageSavedEventListener(const PageSavedEventListener&) = default;
    PageSavedEventListener& operator=(const PageSavedEventListener&) { return *this; }
    virtual ~PageSavedEventListener() = default;
    virtual void OnPageSaved(PageDoc* page);
};

// One page of a note: its size and rotation, its layers with their objects, tags, background,
// thumbnail and last edited page image, geo tag, times and extra data, and its undo history.
//
// Built in two phases: the constructor makes an empty handle, a Construct form builds the page.
// Before that, getters fail with E_INVALID_STATE and setters without a result do nothing. A page
// is attached to its note with OnAttach (the address of the note's attach record); attached, its
// changes are recorded for undo and its calls are checked against the note's thread: a call from
// another thread is logged and flagged with E_INVALID_STATE but still performed.
//
// Pages are shared through the page registry (PageInstanceManager) and are never copied.
class ORVI_EXPORT PageDoc {
public:
    static constexpr int FIND_TYPE_STROKE = 0x1;
    static constexpr int FIND_TYPE_TEXT_BOX = 0x2;
    static constexpr int FIND_TYPE_IMAGE = 0x4;
    static constexpr int FIND_TYPE_CONTAINER = 0x8;
    static constexpr int FIND_TYPE_ALL = 0x1f;

    // The largest tag and template URI the page file holds, in UTF-16 units, and the most tags.
    static constexpr int kMaxTagLength = 1024;
    static constexpr int kMaxTagCount = 65535;
    static constexpr int kMaxTemplateUriLength = 1024;

    enum BackgroundImageMode : int32_t {
        BACKGROUND_IMAGE_MODE_CENTER = 0,
        BACKGROUND_IMAGE_MODE_STRETCH = 1,
        BACKGROUND_IMAGE_MODE_FIT = 2,
        BACKGROUND_IMAGE_MODE_TILE = 3,
    };
    enum GeoTagState : int32_t {
        GEO_TAG_STATE_NONE = 0,
        GEO_TAG_STATE_SET = 1,
        GEO_TAG_STATE_REMOVED = 2,
    };
    enum HistoryManagerMode : int32_t {
        HISTORY_MANAGER_MODE_NORMAL = 0,
        HISTORY_MANAGER_MODE_MULTI_VIEW = 1,
    };

    PageDoc();
    virtual ~PageDoc();
    PageDoc(const PageDoc&) = delete;
    PageDoc& operator=(const PageDoc&) = delete;

    // ---- Construction, attachment and lifecycle

    // An empty page of 0 x 0 with one layer (id 0); OnAttach takes the note's size.
    bool Construct();
    bool Construct(int width, int height);
    // An empty page with a background colour, an optional background image file and a mode.
    bool Construct(int bgColor, const String* bgImagePath, BackgroundImageMode mode);
    // A copy of the template page, or an empty page with one layer when templateUri is null.
    bool Construct(const String* templateUri, PageDoc* templatePage);

    int GetWidth() const;
    int GetHeight() const;
    int GetAppliedRotation() const;

    // attachRecord is the address of the note's attach record for this page; 0 detaches the
    // record only.
    void OnAttach(intptr_t attachRecord);
    void OnDetach();
    void OnClose();
    intptr_t GetAttachedHandle() const;

    void SetObjectEventListener(const ObjectEventListener* listener);
    void SetObjectSelectedEventListener(const ObjectSelectedEventListener* listener);
    void SetObjectIndexMovedEventListener(const ObjectIndexMovedEventListener* listener);
    void SetPageSavedEventListener(const PageSavedEventListener* listener);
    const ObjectEventListener* GetObjectEventListener() const;
    const ObjectSelectedEventListener* GetObjectSelectedEventListener() const;
    const ObjectIndexMovedEventListener* GetObjectIndexMovedEventListener() const;
    const PageSavedEventListener* GetPageSavedEventListener() const;

    // One more holder in the page registry (false when it could not be counted: the page then
    // has no hold to give back), and one less: the last holder's release deletes the page, so
    // the caller touches it no more afterwards. A release may come from any thread; a page
    // without holders is refused (E_DATA_NOT_FOUND).
    bool BindInstance();
    bool ReleaseInstance();
    int GetRuntimeHandle() const;
    static PageDoc* FindPageDoc(int handle);
    static bool IsExist(PageDoc* page);

    bool GetInternalDirectory(String* out) const;
    void ChangeInternalDirectory(const String* directory, const String* cacheFolderName);

    // The process-wide page mutex and note-cache mutex (nothing before a note exists).
    static void Lock();
    static void Unlock();
    void LockCache();
    void UnlockCache();
    // The page's own lock over its layers, their objects and its history (recursive; nothing
    // without a body). The page's changes to them (appending, inserting and removing objects,
    // the layer operations, every history operation, loading and unloading) hold it, so a thread
    // other than the note's, such as the canvas's page worker, reads or commits them safely while
    // it holds it. History listener calls made meanwhile come once the holder has let it go, on
    // the holder's thread. Take it after the canvas's lock, the process-wide page mutex and the
    // note-cache mutex, never before them.
    void LockObjects();
    void UnlockObjects();

    // ---- Objects of the current layer

    // A new, constructed object of the type (1 stroke, 2 text box, 3 image, 4 container), owned by
    // the caller until it is appended.
    static ObjectBase* CreateObject(ObjectBase::Type type);
    static ObjectBase* CreateObject(ObjectBase::Type type, bool templateProperty);
    virtual bool AppendObject(ObjectBase* object);
    virtual bool AppendObjectList(ObjectList* list);
    bool InsertObject(ObjectBase* object, int index);
    bool RemoveObject(ObjectBase* object);
    bool RemoveAllObject();
    bool RemoveSelectedObject();
    // Takes the object off the page and hands it back to the caller.
    bool DetachObject(ObjectBase* object);
    ObjectBase* GetObject(int index);
    // The filtering forms share one result list of the page, refilled by the next filtering call.
    virtual const ObjectList* GetObjectList(int typeMask, const String* key, const String* value);
    virtual const ObjectList* GetObjectList(int typeMask, const String* key, int value);
    virtual const ObjectList* GetObjectList(int typeMask);
    virtual const ObjectList* GetObjectList();
    const ObjectList* GetTemplateObjectList();
    int GetObjectCount(bool includeHidden);
    ObjectBase* GetObjectByRuntimeHandle(int handle);
    int GetObjectIndex(ObjectBase* object) const;

    // ---- Layers

    bool AppendLayer(int id);
    bool InsertLayer(int id, int index);
    bool RemoveLayer(int id);
    bool MoveLayerIndex(int id, int step);
    bool SetCurrentLayer(int id);
    int GetCurrentLayerId() const;
    int GetLayerIndex(int id);
    int GetLayerIdByIndex(int index);
    int GetLayerCount();
    // The layer ids as far as they are known without loading the objects: the page's own while
    // its objects are loaded, those they had when they were last unloaded otherwise. False (ids
    // left empty) for a page whose objects were never loaded since its header was read.
    bool GetKnownLayerIds(std::vector<int>* ids) const;
    bool SetLayerName(int id, const String* name);
    const String* GetLayerName(int id);
    bool SetLayerEventForwardEnabled(int id, bool enable);
    bool IsLayerEventForwardEnabled(int id);
    bool IsLayerChanged() const;
    void ClearChangedFlagOfLayer();

    // ---- Tags and content queries

    // Tags over kMaxTagLength units, or more than kMaxTagCount tags, are refused.
    bool AddTag(const String* tag);
    bool RemoveTag(const String* tag);
    // Copies the first min(count, tag count) tags into the caller's constructed Strings.
    bool GetTag(String* tags, int count) const;
    int GetTagCount() const;
    bool IsTextOnly() const;
    bool HasRecordedObject() const;
    bool ClearRecordedObject();
    Orientation GetOrientation();

    // ---- Thumbnail, background and page images

    // Bitmaps handed out by the Get operations stay valid until their Release, also when the
    // image is replaced in between.
    bool SetThumbnail(const Bitmap* bitmap);
    const Bitmap* GetThumbnail() const;
    void ReleaseThumbnail();
    const String* GetThumbnailPath() const;
    bool SetBackgroundImage(const String* path);
    bool SetVolatileBackgroundImage(const Bitmap* bitmap);
    const Bitmap* GetBackgroundImage() const;
    // A new bitmap the caller ends with BitmapFactory::DestroyBitmap.
    Bitmap* GetCloneBackgroundImage() const;
    void ReleaseBackgroundImage();
    const String* GetBackgroundImagePath() const;
    float GetBackgroundRatio() const;
    bool IsBackgroundImageChanged() const;
    void ClearChangedFlagOfBackgroundImage();
    bool SetBackgroundImageMode(BackgroundImageMode mode);
    BackgroundImageMode GetBackgroundImageMode();
    bool SetBackgroundColor(unsigned long color);
    int GetBackgroundColor() const;
    bool SetLastEditedPageImage(const String* path);
    const String* GetLastEditedPageImagePath() const;
    const Bitmap* GetLastEditedPageImage() const;
    bool ReleaseLastEditedPageImage();
    bool SetLastEditedPageImageTime(long long time);
    long long GetLastEditedPageImageTime() const;

    // ---- Properties, geo tag, times and extra data

    // A URI over kMaxTemplateUriLength units is refused.
    bool SetTemplateUri(const String* uri);
    const String* GetTemplateUri() const;
    const String* GetId() const;
    RectF GetDrawnRectOfAllObject();
    bool IsChanged() const;
    void StartRecord();
    void StopRecord();
    bool IsRecording() const;
    // Degrees within [-90, 90] and [-180, 180]; NaN is refused.
    bool SetGeoTag(double latitude, double longitude);
    double GetGeoTagLatitude() const;
    double GetGeoTagLongitude() const;
    GeoTagState GetGeoTagState();
    bool RemoveGeoTag();
    long long GetLastEditedTime();
    long long GetLastSavedTime();
    int GetMinFormatVersion() const;

    bool SetExtraDataString(const String* key, const String* value);
    bool SetExtraDataInt(const String* key, int value);
    bool SetExtraDataStringArray(const String* key, const String* const array, int count);
    bool SetExtraDataByteArray(const String* key, const unsigned char* const data, int length);
    const String* GetExtraDataString(const String* key) const;
    int GetExtraDataInt(const String* key) const;
    const String* GetExtraDataStringArray(const String* key) const;
    const unsigned char* GetExtraDataByteArray(const String* key) const;
    bool HasExtraDataString(const String* key) const;
    bool HasExtraDataInt(const String* key) const;
    bool HasExtraDataStringArray(const String* key) const;
    bool HasExtraDataByteArray(const String* key) const;
    int GetExtraDataStringArrayCount(const String* key) const;
    int GetExtraDataByteArrayCount(const String* key) const;
    bool RemoveExtraDataString(const String* key);
    bool RemoveExtraDataInt(const String* key);
    bool RemoveExtraDataStringArray(const String* key);
    bool RemoveExtraDataByteArray(const String* key);

    // ---- Page file, hit testing, order and selection, history front and page copy
    // (declared below by their own modules)

    // -- Page file: "<page id>.page" in the note's cache folder. Save writes it in place of the
    // previous version, which is kept as "<file>.bak"; LoadHeader reads only its first half and
    // the layers and objects are read when first needed.
    bool Save();
    bool Save(bool notify);
    bool LoadHeader(const String* path, int width, unsigned int formatVersion);
    bool LoadHeader(const String* path, int width, unsigned int formatVersion, bool newId);
    bool LoadHeader(const String* path, int width, unsigned int formatVersion, bool newId,
                    bool flagRecoverCache);
    bool LoadObject();
    bool IsObjectLoaded() const;
    bool UnloadObject();
    // The engine's holds on the objects, counted: the last UnloadObjectEngine unloads them.
    bool LoadObjectEngine();
    bool UnloadObjectEngine();

    // -- Hit testing on the current layer (containers count as one object). The lists belong
    // to the page and are refilled by the next call of the same operation.
    ObjectBase* FindTopObjectAtPosition(unsigned int findType, float x, float y);
    const ObjectList* FindObjectAtPosition(unsigned int findType, float x, float y);
    const ObjectList* FindObjectInClosedCurve(unsigned int findType, PointF* points, int count);
    const ObjectList* FindObjectInRect(unsigned int findType, RectF rect, bool allInside);

    // -- Order, selection and grouping on the current layer.
    bool MoveObjectIndex(ObjectBase* object, int step, bool visibleOnly);
    bool SelectObject(const ObjectBase* object);
    bool SelectObject(const ObjectList* list);
    const ObjectList* GetSelectedObject();
    int GetSelectedObjectCount() const;
    ObjectContainer* GroupObject(ObjectList* list, bool select);
    ObjectContainer* GroupSelectedObject(bool select);
    bool UngroupObject(ObjectContainer* group, bool select);
    bool UngroupSelectedObject(bool select);

    // -- History front: every operation acts on the page's history 0. The lists returned
    // belong to the history (the update objects to the page).
    bool IsUndoable() const;
    bool IsUndoable(int userId) const;
    bool IsRedoable() const;
    bool IsRedoable(int userId) const;
    const List* Undo();
    const List* Undo(int userId);
    const List* Redo();
    const List* Redo(int userId);
    const List* UndoAll();
    const List* UndoAll(int userId);
    const List* RedoAll();
    const List* RedoAll(int userId);
    void SetUndoLimit(int limit);
    int GetUndoLimit() const;
    void ClearHistory();
    void ClearHistory(int userId);
    void ClearRedoHistory();
    bool CommitHistory(const HistoryUpdateInfo* info);
    const List* GetHistoryUpdateRect() const;
    const ObjectList* GetHistoryUpdateObjectList(bool* fromBackground);
    void SetHistoryEventListener(const HistoryEventListener* listener);
    const HistoryEventListener* GetHistoryEventListener() const;
    bool SetLayerPrivateHistory(int layerId, int historyId);
    int GetLayerHistoryId(int layerId) const;
    bool SetHistoryTag();
    bool ClearHistoryTag();
    const List* UndoToTag();
    bool StartHistoryGroup();
    bool StopHistoryGroup();
    bool SetHistoryManagerMode(HistoryManagerMode mode);
    HistoryManagerMode GetHistoryManagerMode() const;
    bool SetUserIdForHistoryListener(int userId);
    bool RemoveObjectHistory(ObjectBase* object);

    // -- Page copy: this page becomes a copy of base, scaled to this page's width. A failure
    // leaves this page as it was.
    bool Copy(PageDoc* base);

private:
    friend struct PageDocAccess;
    std::unique_ptr<PageDocImpl> m_impl;
};

}  // namespace Orvi
