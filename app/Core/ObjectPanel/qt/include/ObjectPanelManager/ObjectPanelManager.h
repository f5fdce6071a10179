#pragma once

// The one object through which the program talks to the on-canvas panel of a note's current
// selection. It does not make panels: the panel connector tells it which panel is active under
// which kind. It holds the context-menu items the connector made for the panel and dispatches a
// chosen one (the object layer's share: delete, order, crop, play), answers the object layer's
// requests to close, fit, show and hide the panel, and passes panel events on to the UI.
//
// One per note editor view, owned by the connector. Panels, items and the object manager are
// not owned. A panel the generator releases is forgotten here (forgetPanel) before it goes.
// UI thread only.

#include <memory>

#include "ObjectManager/ObjectListener.h"
#include "ObjectPanelListener/ObjectPanelListener.h"
#include "orvi/Geometry.h"

namespace Orvi {
class Bitmap;
class ObjectBase;
class OrviContextMenuItemInfo;
class OrviControlBase;
}  // namespace Orvi

namespace ControlCore {

class NoteHelper;
class ObjectManager;
class ObjectPanelManagerImpl;

class ObjectPanelManager : public ObjectListener::OnContextMenuVisible,
                           public ObjectListener::ObjectPanelGate,
                           public ObjectPanelListener::OnMenuSelected,
                           public ObjectPanelListener::OnControlSizeChanged {
public:
    explicit ObjectPanelManager(NoteHelper* note);
    ~ObjectPanelManager() override;
    ObjectPanelManager(const ObjectPanelManager&) = delete;
    ObjectPanelManager& operator=(const ObjectPanelManager&) = delete;

    // ---- Construction and binding
    bool construct();
    NoteHelper* getNote() const;
    void setOnControlSizeChangeListener(ObjectPanelListener::ObjectPanelOnCotrolSizeChanged* l);
    void setOnImageFilePathListener(ObjectPanelListener::ObjectPanelOnImageFilePathListener* l);
    ObjectPanelListener::ObjectPanelOnImageFilePathListener* getOnImageFilePathListener() const;
    void setOnSelectedContextMenu(ObjectPanelListener::ObjectPanelOnMenuSelected* listener);
    // Stores the object manager (null is ignored) and registers with it.
    void setObjectManager(ObjectManager* objectManager);
    ObjectManager* getObjectManager() const;
    void initListener();

    // ---- Panel registration: the panel becomes the current one and the kind's; it gets this
    // manager as its menu listener and, but for the paste panel, its size listener.
    void setImageObjectPanel(Orvi::OrviControlBase* panel);
    void setTextObjectPanel(Orvi::OrviControlBase* panel);
    void setStrokeObjectPanel(Orvi::OrviControlBase* panel);
    void setListObjectPanel(Orvi::OrviControlBase* panel);
    void setContainerObjectPanel(Orvi::OrviControlBase* panel);
    void setPasteObjectPanel(Orvi::OrviControlBase* panel);
    Orvi::OrviControlBase* getCurrentPanel() const;
    Orvi::OrviControlBase* getImagePanel() const;
    Orvi::OrviControlBase* getTextPanel() const;
    Orvi::OrviControlBase* getStrokePanel() const;
    Orvi::OrviControlBase* getListPanel() const;
    Orvi::OrviControlBase* getContainerPanel() const;
    Orvi::OrviControlBase* getPastePanel() const;
    // Clears every reference to the panel, the current one too (the generator is about to
    // delete it).
    void forgetPanel(const Orvi::OrviControlBase* panel);
    // The source copy the active image panel last took, for a preview worker to filter; null
    // while none is published. Any thread; the snapshot stays valid while it is held.
    std::shared_ptr<const Orvi::Bitmap> getSketchPreviewSource() const;

    // ---- The object layer's and the panels' calls
    void onContextMenuVisible(bool visible) override;
    void onClearPanel(bool forceClose) override;
    void onFitPanel() override;
    void onFitPanel2() override;
    void onFitPanel(int ignored);
    void onImageMenuSelected(int id) override;
    void onTextMenuSelected(int id) override;
    void onStrokeMenuSelected(int id) override;
    void onListMenuSelected(int id) override;
    void onContainerMenuSelected(int id) override;
    void onPasteMenuSelected(int id) override;
    void onControlSizeChanged(Orvi::RectF rect) override;

    // ---- Panel state
    void showObjectPanel();
    void hideObjectPanel();
    void setPanelStyle(int style);
    bool isEnableTouch() const;
    void forceCloseObjectPanel();
    void closeObjectPanel();
    void deselectObjectPanel();
    void clear();
    // The current panel's objects to the top or the bottom of the page order.
    void setBringToFront();
    void setSendToBack();

    // ---- Crop relays (nothing, null or false without an object manager)
    Orvi::ObjectBase* getCropObject() const;
    Orvi::RectF* getCropRectInObjectManager() const;
    bool isCropMode() const;
    void completeCrop();
    bool isCropStateFirst() const;
    void setCropStateFirst(bool first);
    void setVisibleContextMenu(bool visible);
    // Nothing without an image panel.
    void setCropRect(float left, float top, float right, float bottom, float rotation);

    // ---- Context-menu items (registered in menu order; the UI owns them)
    void setContextualCopyName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualCutName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualDeleteName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualVoiceTagDeleteName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualBringToFrontName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualSendToBackName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualSettingName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualPasteName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualPlayVideoName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualPlayYoutubeName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualCropName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualCancelName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualDoneName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualReplaceImageName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualSetDateImageName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualSetStartTimeImageName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualSetEndTimeImageName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualWeatherName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualMessageName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualRenameVoiceTagName(Orvi::OrviContextMenuItemInfo* item);
    void setBringToFrontMenuId(int id);
    void setBringForwardMenuId(int id);
    void setSendToBackMenuId(int id);
    void setSendBackwardMenuId(int id);
    // Hands the registered items to the panel (nothing with none).
    void setContextualMenu(Orvi::OrviControlBase* panel);
    void clearContextaulMenu();
    int getContextualMenuCount() const;

    // ---- Dispatchers
    void selectedImageMenu(int id);
    void selectedTextMenu(int id);
    void selectedStrokeMenu(int id);
    void selectedListMenu(int id);
    void selectedContainerMenu(int id);
    void selectedPasteMenu(int id);

private:
    std::unique_ptr<ObjectPanelManagerImpl> m_impl;
};

}  // namespace ControlCore
