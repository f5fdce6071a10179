#pragma once

// The editor's side of the object panels for one open note: when the object layer asks for the
// panel of a selection, the connector has the note's panel generator make it, files it with the
// note's panel manager under the kind of its class, builds its context menu from the string
// table and carries out the menu commands the panel layer leaves to the UI (clipboard messages
// to the editor view, the object dialogs through IObjectPanelCommands). It keeps the panels of
// its own note only. The selection form's stacking commands reach it as the active note's
// INoteObjectPanelConnector once Install has run; the editor view holds it as its
// IObjectPanelConnector (the panel's pop-ups, the rating bar).
//
// Made per editor view when the view registers its listeners (through the view's panel slot),
// destroyed when it unregisters them. UI thread only.

#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "CanvasHelper/CanvasListenerRegistration.h"
#include "Note/NoteEditView.h"
#include "Note/NoteObjectPanelConnector.h"
#include "Note/NoteObjectPanelSlot.h"
#include "ObjectManager/ObjectListener.h"
#include "ObjectPanelListener/ObjectPanelListener.h"
#include "ObjectPanelTable/ObjectPanelTable.h"

class CanvasHelperHyperTextListenerImple;
class CObjectPlayVideoDlg;
class CObjectPropertyMain;
class CObjectWebVideoPlayer;
class CTakePictureDlg;
class IObjectPanelCommands;
class QObject;
class QWidget;

namespace Orvi {
class List;
class OrviContextMenuItemInfo;
class OrviControlBase;
class String;
}  // namespace Orvi

namespace ControlCore {
class NoteHelper;
class ObjectManager;
class ObjectPanelGenerator;
class ObjectPanelManager;
}  // namespace ControlCore

class CObjectPanelConnector
    : public ControlCore::ObjectListener::PanelUiInterface,
      public ControlCore::ObjectPanelListener::ObjectPanelOnCotrolSizeChanged,
      public ControlCore::ObjectPanelListener::ObjectPanelOnImageFilePathListener,
      public ControlCore::ObjectPanelListener::ObjectPanelOnMenuSelected,
      public ControlCore::ObjectListener::OnPlayVideo,
      public ControlCore::ObjectListener::OnPlayYoutube,
      public INoteObjectPanelConnector,
      public INoteObjectPanelSlot,
      public IObjectPanelConnector {
public:
    // Editor-view messages.
    static constexpr int kCopyObject = 1217;
    static constexpr int kPasteObject = 1219;
    static constexpr int kCanPasteObject = 1220;
    static constexpr int kCutObject = 1221;
    static constexpr int kPanelClosed = 1353;
    static constexpr int kRatingDialog = 1296;
    static constexpr int kCheckPopupDialog = 1307;
    // To the note window: its edit commands follow the selection.
    static constexpr int kRefreshEditCommands = 1297;

    explicit CObjectPanelConnector(ControlCore::NoteHelper* note);
    ~CObjectPanelConnector() override;
    CObjectPanelConnector(const CObjectPanelConnector&) = delete;
    CObjectPanelConnector& operator=(const CObjectPanelConnector&) = delete;

    // The editor view (its messages) and the note's object layer; makes the generator over the
    // object layer's canvas view.
    void bindView(QWidget* editorView, ControlCore::ObjectManager* objectManager);
    // The object commands' windows (not owned); null: none available.
    void setCommands(IObjectPanelCommands* commands);

    // ---- The Properties command (59403): the property window over the selection's groups;
    // nothing opens for a selection without any.
    void openPropertyWindow();
    // The window's group mask for the selection's Types: the groups of each Type joined, the
    // keep-ratio lock when keepRatio, no Effect for more than one object. strokeLine decides a
    // stroke (Type 26) between Line and Size.
    static unsigned PropertyPagesMask(const std::vector<int>& types, bool strokeLine,
                                      bool keepRatio);
    // Runs the prepared window; the default runs it modally. Null restores the default.
    using PropertyWindowRunner = std::function<void(CObjectPropertyMain& window)>;
    static void SetPropertyWindowRunner(PropertyWindowRunner runner);

    // ---- The object layer's panel interface
    // False when a panel was made (the view makes no control of its own), true otherwise.
    bool showObjectPanel(Orvi::List* typeList, Orvi::List* rectList, int pressType,
                         ControlCore::ObjectManager* objectManager) override;
    void closeObjectPanel() override;
    void resetPlayState() override;

    // ---- The panel layer's listeners
    void onControlSizeChanged(float left, float top, float right, float bottom) override;
    QString onImageFilePathRequested() override;
    void onMenuSelected(int id) override;

    // ---- Playing video objects over the object (x, y in the canvas view; width and height of
    // the object). A missing or unplayable file shows "Unable to play this video." and closes
    // the panel; offline, a web video shows the network box and changes nothing.
    void onPlayVideo(const QString& filePath, int x, int y, int width, int height) override;
    void onPlayYoutube(const QString& videoId, int x, int y, int width, int height) override;
    // The players alive (null when none); they live until the panel closes.
    CObjectPlayVideoDlg* videoPlayer() const;
    CObjectWebVideoPlayer* webVideoPlayer() const;
    // Replaces the network check of the web videos (empty: the system's).
    void setOnlineCheck(std::function<bool()> check);

    // ---- The tool forms' side. Every setter hides the panel first; the line operations act on
    // borders, lines or both by what the selection has, asked anew at each step.
    // hidePanel: the text form passes true.
    void setFontName(const QString& font, bool hidePanel);
    void setFontSize(float size);
    // Style bits 1 bold, 2 italic, 4 underline; on is 0 or not.
    void setFontStyle(int style, int on);
    void setFontAlign(int align);
    void setFontColor(int argb);
    // Whether the selection holds a Type with a fill, or one with a visible outline.
    bool isFillEnabled();
    bool isLineEnabled();
    bool HasFillableType() override;
    bool HasOutlinedType() override;
    int getFillColor() override;
    int getLineColor() override;
    void setFillColor(int argb) override;
    void setLineColor(int argb) override;
    float getLineSize() override;
    float getMinLineSize() override;
    float getMaxLineSize() override;
    void setLineSize(float size) override;
    bool isCheckVideoPlayState() override;
    void StopAndCloseVideoPlayers() override;
    bool HasPanelManager() override;
    void setBringToFront() override;
    void setSendToBack() override;

    ControlCore::ObjectListener::PanelUiInterface* PanelInterface() override;

    // ---- The date and time objects' commands: the picker, then the panel layer.
    void pickDate();
    void pickStartTime();
    void pickEndTime();

    ControlCore::ObjectManager* getObjectManager() const { return m_objectManager; }
    // The listener of the taps on links, registered with the note once the view is bound.
    CanvasHelperHyperTextListenerImple* hyperTextListener() const {
        return m_hyperTextRegistration.isActive() ? m_hyperTextListener.get() : nullptr;
    }

    // ---- The editor view's side
    IObjectPanelConnector* ViewConnector() override;
    // Whether there is a panel manager and an object video's player is open over the panel.
    bool HasPanelPopup() override;
    void CloseObjectPanel() override;
    // The rating bar over the selected rating object, modal over the parent.
    void RunRatingBar(QWidget* parent) override;
    void RunCheckPopUp(QWidget* parent) override;

    ControlCore::ObjectPanelManager* getPanelManager() const;
    ControlCore::ObjectPanelGenerator* getPanelGenerator() const;
    // This note's current panel of a kind, null when none.
    Orvi::OrviControlBase* currentPanel(ObjectPanelTable::PanelKind kind) const;
    // The menu item records the connector made for the current panel, in menu order.
    const std::vector<Orvi::OrviContextMenuItemInfo*>& menuItems() const;

    // Installs the view's panel slot (a connector per editor view) and the tool forms' lookup
    // of the active note's connector.
    static void Install();
    // Installs only the text form's lookup of the active note's connector (Install does too).
    static void InstallTextConnector();
    // The connector of the focused editor, else the one that last showed a panel; null when
    // none lives.
    static CObjectPanelConnector* Active();
    // The connector of that editor view; null when it has none.
    static CObjectPanelConnector* ForView(const QWidget* editorView);

    // ---- The object menu's own windows (PanelConnectorCommands.cpp), on the selection
    // The card or weather chooser of an image-list container.
    void editImageList();
    // The check pop-up of a selected check box (the editor view's answer to 1307).
    void showCheckPopUp();
    // The webcam's shot replaces the picture, at the picture's pixel size.
    void replaceImageFromCamera();
    // After a yes, removes the one selected voice tag and closes its panel.
    void deleteVoiceTag();
    // Asks for a new name until it has no space; Cancel keeps the old one.
    void renameVoiceTag();
    // How the take-picture dialog is made (tests give it a stand-in camera); empty: the
    // system's camera.
    using PictureDialogMaker = std::function<std::unique_ptr<CTakePictureDlg>(QWidget* parent)>;
    void setPictureDialogMaker(PictureDialogMaker maker);

private:
    struct MenuRecord;
    bool requestPanel(Orvi::List* typeList, Orvi::List* rectList, int pressType);
    void buildObjectMenu(const std::vector<int>& types, Orvi::OrviControlBase* receiver);
    Orvi::OrviContextMenuItemInfo* makeItem(const ObjectPanelTable::MenuItemSpec& spec);
    void registerItem(ObjectPanelTable::MenuBuilder builder, int id,
                      Orvi::OrviContextMenuItemInfo* item);
    void deleteMenuItems();
    void clearCurrentPanels();
    intptr_t sendToView(int message);
    void postToView(int message);
    void deletePlayers();
    void showPlayerBox(int textId);
    void showPlayerBox(const QString& text);
    void onVideoFailed(CObjectPlayVideoDlg* player);
    void onWebVideoFailed(CObjectWebVideoPlayer* player);

    ControlCore::NoteHelper* m_note = nullptr;
    ControlCore::ObjectManager* m_objectManager = nullptr;
    QPointer<QWidget> m_editorView;
    // The selection's rectangle in the canvas view, as the last panel request gave it.
    QRectF m_selectionRect;
    // The generator goes first: releasing its panel asks the manager to forget it.
    std::unique_ptr<ControlCore::ObjectPanelManager> m_panelManager;
    std::unique_ptr<ControlCore::ObjectPanelGenerator> m_generator;
    std::vector<std::unique_ptr<MenuRecord>> m_records;
    std::vector<Orvi::OrviContextMenuItemInfo*> m_items;
    Orvi::OrviControlBase* m_current[7] = {};
    IObjectPanelCommands* m_commands = nullptr;
    // The players are children of the canvas view: a view that goes first takes them along.
    QPointer<CObjectPlayVideoDlg> m_videoPlayer;
    QPointer<CObjectWebVideoPlayer> m_webVideoPlayer;
    // Receives the players' failures, queued so that a player is never deleted inside its own
    // signal; its going drops any still queued.
    std::unique_ptr<QObject> m_playerEvents;
    std::function<bool()> m_onlineCheck;
    // The taps on links in the note's text boxes; the registration goes first.
    std::unique_ptr<CanvasHelperHyperTextListenerImple> m_hyperTextListener;
    ControlCore::CanvasListenerRegistration m_hyperTextRegistration;
    PictureDialogMaker m_pictureDialogMaker;
};
