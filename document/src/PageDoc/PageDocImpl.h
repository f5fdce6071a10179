#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "_AttachedHandle/AttachedHandle.h"
#include "_Common/EditLock.h"
#include "_HistoryManager/HistoryCommand.h"
#include "orvi/Bundle.h"
#include "orvi/Geometry.h"
#include "orvi/List.h"
#include "orvi/Mutex.h"
#include "orvi/ObjectList.h"
#include "orvi/String.h"

namespace Orvi {

class Bitmap;
class HistoryEventListener;
class HistoryManager;
class LayerDoc;
class MediaFileManager;
class ObjectEventListener;
class ObjectIndexMovedEventListener;
class ObjectSelectedEventListener;
class PageDoc;
class PageSavedEventListener;
class StringIDManager;

// The body of a page: its properties, background, layers, history and string table. The page's
// public operations check their caller and record undo commands; the body's operations change the
// fields and record nothing, so the undo and redo of page commands use them too.
class PageDocImpl {
public:
    PageDocImpl();
    ~PageDocImpl();
    PageDocImpl(const PageDocImpl&) = delete;
    PageDocImpl& operator=(const PageDocImpl&) = delete;

    // Whether the constructor could make the lists, strings and mutexes.
    bool IsConstructed() const { return constructed; }

    // Background. A new picture is bound in the store before the old one is released, so a
    // failure keeps the old background as it was.
    bool SetImage(MediaFileManager* store, const String* path, int bgWidth, int bgRotation);
    bool SetVolatileBackgroundImage(MediaFileManager* store, const Bitmap* bitmap, int bgWidth,
                                    int bgRotation);
    void SetBackgroundColor(int color);

    // The pictures the page hands out are counted per kind (thumbnail, background, last edited
    // page image). Replacing a picture while callers still hold it keeps the old bitmap aside
    // until the kind's count falls to 0, so no caller is left with a freed bitmap; with no
    // caller it is freed at once.
    void RetireThumbnail();
    void RetireBackground();
    void RetireLastEditedImage();
    // One reference less of the kind; at 0 the kept-aside bitmaps go, and the current one too
    // unless keepCurrent (a volatile background lives until it is replaced).
    static void ReleaseCounted(Bitmap** current, int32_t* count, std::vector<Bitmap*>* retired,
                               bool keepCurrent);
    void SetBackgroundImageMode(int mode);

    // Layers.
    bool AppendLayer(LayerDoc* layer);
    bool InsertLayer(LayerDoc* layer, int index);
    bool RemoveLayer(LayerDoc* layer);
    // On return *step holds the step actually made.
    bool MoveLayerIndex(LayerDoc* layer, int* step);
    int GetLayerIndex(const LayerDoc* layer) const;

    // Extra data: the bundle's result; changed is set when it succeeds.
    bool PutString(const String* key, const String* value);
    bool PutInt(const String* key, int value);
    bool RemoveString(const String* key);
    bool RemoveInt(const String* key);

    bool SetHistroyManager();
    bool SetStringIDManager();

    // A command about this page with the target filled in (page family: layer and history ids 0).
    HistoryCommand NewCommand(int32_t type, HistoryCallback callback) const;

    PageDoc* owner = nullptr;
    bool constructed = false;
    std::unique_ptr<String> templateUri;
    std::unique_ptr<String> uuid;
    LayerDoc* currentLayer = nullptr;
    // Read without the edit lock (GetCurrentLayerId): the canvas reads it under its frame lock.
    std::atomic<int32_t> currentLayerId{0};
    int32_t width = 0;
    int32_t height = 0;
    float loadScale = 1.0f;
    int32_t recordTime = 1;
    int64_t recordLastTime = 0;
    int64_t lastEditedTime = 0;
    int64_t lastSavedTime = 0;
    std::unique_ptr<Mutex> bgImageMutex;
    // Guards the layers, their objects and the history: loading and unloading, every change the
    // page makes to them, and the reads of the canvas's page worker (LockObjects).
    std::unique_ptr<EditLock> editLock;
    List tagList;    // String*, owned
    List layerList;  // LayerDoc*, each holding one reference in the layer registry
    // The layers' ids when the objects were last unloaded (layers change only while loaded);
    // dropped when the header is read again.
    std::vector<int> unloadedLayerIds;
    bool unloadedLayerIdsKnown = false;
    ObjectList positionResultList;
    ObjectList closedCurveResultList;
    ObjectList rectResultList;
    ObjectList historyUpdateObjectList;
    ObjectList filteredObjectList;
    Bitmap* thumbnail = nullptr;
    std::unique_ptr<String> thumbnailUri;
    int32_t thumbnailMediaId = -1;
    bool thumbnailIsTemporary = false;
    bool volatileBackground = false;
    Bitmap* bgImage = nullptr;
    std::unique_ptr<String> bgImageUri;
    int32_t bgImageUriMediaId = -1;
    int32_t bgWidth = 0;
    int32_t bgRotation = -1;
    int32_t bgImageMode = 0;
    int32_t bgColor = -1;
    int32_t bgImageRefCount = 0;
    int32_t thumbnailRefCount = 0;
    int32_t engineLoadCount = 0;
    Bitmap* lastEditedImage = nullptr;
    std::unique_ptr<String> lastEditedImageUri;
    // Set by the canvas's worker after a save wrote the page's screen cache, while the note's
    // save (on its own thread) reads it to find the last edited page.
    std::atomic<int64_t> lastEditedImageTime{0};
    int32_t lastEditedImageRefCount = 0;
    std::vector<Bitmap*> retiredThumbnails;
    std::vector<Bitmap*> retiredBackgrounds;
    std::vector<Bitmap*> retiredLastEditedImages;
    int32_t runtimeHandle = -1;
    double latitude = 0.0;
    double longitude = 0.0;
    int32_t geoTagState = 0;
    int32_t minFormatVersion = 18;
    // The highest format version the loaded objects need, found while the page was unchanged
    // (-1: not known); dropped whenever the objects are loaded or saved.
    mutable int32_t knownObjectsMinFormatVersion = -1;
    int32_t rotation = 0;
    bool followNoteRotation = true;
    bool bgImageChanged = false;
    bool layerChanged = false;
    bool changed = false;
    bool headerLoaded = false;
    bool objectLoaded = true;
    // The last attach ran out of memory: the page's record may lack what loading needs.
    bool attachOutOfMemory = false;
    bool closed = false;
    bool textOnly = false;
    bool hasRecordedObject = false;
    bool recording = true;
    std::unique_ptr<AttachedHandle> attachedHandle;
    // The history of the note the page is attached to, or null.
    HistoryManager* History() const {
        return attachedHandle ? attachedHandle->historyManager : nullptr;
    }
    RectF drawnRectOfAllObject;
    std::unique_ptr<Bundle> bundle;
    int32_t formatVersion = 24;
    const ObjectEventListener* objectEventListener = nullptr;
    const ObjectSelectedEventListener* objectSelectedEventListener = nullptr;
    const ObjectIndexMovedEventListener* objectIndexMovedEventListener = nullptr;
    const HistoryEventListener* historyEventListener = nullptr;
    const PageSavedEventListener* pageSavedEventListener = nullptr;
    bool historyManagerSet = false;
    std::unique_ptr<HistoryManager> historyManager;
    int32_t undoLimit = 50;
    std::unique_ptr<StringIDManager> stringIDManager;
};

namespace Doc {

// The undo and redo functions of the page commands 0 to 5.
void ApplyInsertLayer(HistoryTarget* target, HistoryData data, int32_t action);
void ApplyRemoveLayer(HistoryTarget* target, HistoryData data, int32_t action);
void ApplyMoveLayer(HistoryTarget* target, HistoryData data, int32_t action);
void ApplyBackgroundImage(HistoryTarget* target, HistoryData data, int32_t action);
void ApplyBackgroundColor(HistoryTarget* target, HistoryData data, int32_t action);
void ApplyBackgroundMode(HistoryTarget* target, HistoryData data, int32_t action);

}  // namespace Doc

}  // namespace Orvi
