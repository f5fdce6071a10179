#pragma once

// The object manager's private record, shared by the sources of the manager.

#include <atomic>
#include <memory>

#include "ObjectBucket/ObjectBucket.h"
#include "ObjectManager/ObjectListener.h"
#include "ObjectManager/ObjectManager.h"
#include "orvi/Geometry.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviContextMenu.h"

namespace Orvi {
class List;
class ObjectBase;
}  // namespace Orvi

namespace ControlCore {

class NoteHelper;

class ObjectManagerImpl {
public:
    int tag = 0;
    NoteHelper* note = nullptr;
    std::unique_ptr<Orvi::ObjectList> currentObjects;
    std::unique_ptr<Orvi::ObjectList> mainTextBoxes;
    ObjectBucket bucket;
    bool closeObject = true;
    ObjectListener::PanelUiInterface* panelUi = nullptr;
    ObjectListener::ObjectPanelGate* panelGate = nullptr;
    ObjectListener::OnContextMenuVisible* contextMenuVisibleListener = nullptr;
    ObjectListener::OnPlayVideo* playVideoListener = nullptr;
    ObjectListener::OnPlayYoutube* playYoutubeListener = nullptr;
    ObjectListener::OnScreenRectListener* screenRectListener = nullptr;
    ObjectListener::OnProgressUpdate* progressListener = nullptr;
    ObjectListener::OnClearClipboardListener* clearClipboardListener = nullptr;
    ObjectListener::ObjectEventInterface* objectEvent = nullptr;
    // Written by the UI thread, read by the multi-image insertion worker.
    std::atomic<bool> multiInsertStatus{false};
    std::atomic<bool> multiInsertForceStop{false};
    Orvi::List* pasteRects = nullptr;
    Orvi::ObjectBase* cropObject = nullptr;
    std::unique_ptr<Orvi::RectF> cropRect;
    bool cropMode = false;
    bool cropStateFirst = false;
    std::unique_ptr<Orvi::OrviContextMenu> contextMenu;
    std::unique_ptr<ObjectRuntimeManager> runtimeManager;
    Orvi::RectF mainTextBoxRect;
    bool constructed = false;
    // updateNote's repaints wait while held (UI thread; holds nest).
    int updateHolds = 0;
    bool updateWaiting = false;
};

}  // namespace ControlCore
