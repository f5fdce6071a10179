/*
 * Answers the object layer's requests to show and close the panel and context menu of the selected
 * objects. A request runs from showObjectPanel to requestPanel, where the generator builds the
 * panel, the panel manager takes it and buildObjectMenu makes its items; a chosen item returns
 * through onMenuSelected, which messages the view or runs the command. The connector also owns the
 * video and web-video players. bindView has to come before a request, because it makes the
 * generator and no panel is built without one. Live connectors are listed so that Active and
 * ForView can find the one for a view.
 */
#include "Object/ObjectPanelConnector.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QObject>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "Note/NoteObjectPanelConnector.h"
#include "Note/NoteObjectPanelSlot.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/CanvasHelperHyperTextListenerImple.h"
#include "Object/ObjectImageChooser.h"
#include "Object/ObjectImageCrop.h"
#include "Object/ObjectPanelCommands.h"
#include "Object/PlayVideoDlg.h"
#include "Object/VoiceTagPlay.h"
#include "Object/WebVideoPlayer.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectPanelGenerator/ObjectPanelGenerator.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "ObjectUtil/ObjectUtil.h"
#include "orvi/List.h"
#include "orvi/Log.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviView.h"
#include "orvi/String.h"

namespace {

namespace T = ObjectPanelTable;
using T::MenuBuilder;
using T::PanelKind;

constexpr const char* kLogPrefix = "[APP] ";

// The connectors alive, oldest first, and the one that last showed a panel.
std::vector<CObjectPanelConnector*>& Connectors() {
    static std::vector<CObjectPanelConnector*> connectors;
    return connectors;
}
// Set when a panel has been made, and nulled by the destructor so that Active cannot return a
// connector that is gone.
CObjectPanelConnector*& LastUsed() {
    static CObjectPanelConnector* last = nullptr;
    return last;
}

// The Types a request carries.
std::vector<int> TypesOf(const Orvi::List* typeList) {
    std::vector<int> types;
    const int count = typeList ? typeList->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        const auto* value = static_cast<const int*>(typeList->Get(i));
        // A null entry counts as Type 0 rather than being skipped, so the vector keeps the
        // request's length, which later decides whether it is a single-Type request.
        types.push_back(value ? *value : 0);
    }
    return types;
}

// The union of the request's rectangles (view coordinates); empty for none.
QRectF UnionOf(const Orvi::List* rectList) {
    QRectF out;
    const int count = rectList ? rectList->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        const auto* rect = static_cast<const Orvi::RectF*>(rectList->Get(i));
        // Written as negated comparisons so that a rectangle with a NaN side is skipped as well:
        // every ordered comparison with NaN is false.
        if (!rect || !(rect->right > rect->left) || !(rect->bottom > rect->top)) continue;
        out |= QRectF(QPointF(rect->left, rect->top), QPointF(rect->right, rect->bottom));
    }
    return out;
}

// The commands that belong to the object dialogs' windows.
bool IsDialogCommand(int id) {
    switch (id) {
        case T::kMenuProperties:
        case T::kMenuCrop:
        case T::kMenuInsertImage:
        case T::kMenuTakePicture:
        case T::kMenuDeleteVoiceTag:
        case T::kMenuRenameVoiceTag:
        case T::kMenuSetDate:
        case T::kMenuSetStartTime:
        case T::kMenuSetEndTime:
        case T::kMenuEditCard:
        case T::kMenuEditWeather:
            return true;
        default:
            return false;
    }
}

size_t KindIndex(PanelKind kind) {
    return static_cast<size_t>(kind);
}

// The one-button box's texts.
constexpr int kTitleText = 57344;         // "Kavel"
constexpr int kUnableToPlayText = 59439;  // "Unable to play this video."
constexpr int kNotConnectedText = 59504;  // the web-video service cannot be reached
constexpr int kOkText = 59441;            // "OK"
// A player window is kept to a size and place the window system takes: an object's rectangle
// may come from a note with any numbers in it.
constexpr int kMaxPlayerSide = 16384;
// 65536 pixels in either direction.
constexpr int kMaxPlayerOffset = 4 * kMaxPlayerSide;

struct PlayerPlace {
    int x, y, width, height;
};

// An x of -100000 becomes -65536, a width of -5 becomes 0 and one of 20000 becomes 16384. Callers
// add their few extra pixels after the clamp, so those sums cannot overflow an int.
PlayerPlace ClampPlace(int x, int y, int width, int height) {
    return {std::clamp(x, -kMaxPlayerOffset, kMaxPlayerOffset),
            std::clamp(y, -kMaxPlayerOffset, kMaxPlayerOffset),
            std::clamp(width, 0, kMaxPlayerSide), std::clamp(height, 0, kMaxPlayerSide)};
}

}  // namespace

// One menu item record with the text and sub-list it owns.
struct CObjectPanelConnector::MenuRecord {
    // Members are destroyed in reverse order, so the item goes before the list and the text it
    // points to. Keep item last.
    std::unique_ptr<Orvi::String> text;
    std::unique_ptr<Orvi::List> subItems;
    std::unique_ptr<Orvi::OrviContextMenuItemInfo> item;
};

CObjectPanelConnector::CObjectPanelConnector(ControlCore::NoteHelper* note) : m_note(note) {
    ORVI_LOG(1, kLogPrefix, "CObjectPanelConnector(note=%p)", static_cast<void*>(note));
    m_panelManager = std::make_unique<ControlCore::ObjectPanelManager>(note);
    m_panelManager->construct();
    // The panel manager now refers to this connector, which is why the destructor takes the
    // manager down itself, in a set order.
    m_panelManager->setOnImageFilePathListener(this);
    m_panelManager->setOnControlSizeChangeListener(this);
    // The receiver of the players' queued playbackFailed connections. Deleting it drops calls
    // still waiting in the event queue, which would otherwise run with a connector that is gone.
    m_playerEvents = std::make_unique<QObject>();
    Connectors().push_back(this);
}

CObjectPanelConnector::~CObjectPanelConnector() {
    ORVI_LOG(1, kLogPrefix, "~CObjectPanelConnector()");
    auto& all = Connectors();
    // Out of the list first, so that no lookup finds a connector that is half taken down.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    if (LastUsed() == this) LastUsed() = nullptr;
    // Nothing plays on once the note goes.
    m_playerEvents.reset();
    deletePlayers();
    if (m_objectManager) {
        // The slots are given up only while they still hold this connector; another one may have
        // registered itself since.
        if (m_objectManager->getOnPlayVideo() == this) m_objectManager->setOnPlayVideo(nullptr);
        if (m_objectManager->getOnPlayYoutube() == this) m_objectManager->setOnPlayYoutube(nullptr);
    }
    // The registration was made with a pointer to the listener, so it ends before the listener is
    // deleted.
    m_hyperTextRegistration.reset();
    m_hyperTextListener.reset();
    // The panel goes first, so that the manager forgets it; then the manager, then the items
    // the manager referred to.
    m_generator.reset();
    m_panelManager.reset();
    deleteMenuItems();
}

void CObjectPanelConnector::bindView(QWidget* editorView,
                                     ControlCore::ObjectManager* objectManager) {
    ORVI_LOG(1, kLogPrefix, "bindView(editorView=%p,objectManager=%p)",
             static_cast<void*>(editorView), static_cast<void*>(objectManager));
    m_editorView = editorView;
    m_objectManager = objectManager;
    QWidget* canvas = nullptr;
    if (objectManager) {
        m_panelManager->setObjectManager(objectManager);
        canvas = objectManager->getCanvasView();
        objectManager->setOnPlayVideo(this);
        objectManager->setOnPlayYoutube(this);
    }
    // Made even without an object manager, then with a null canvas. Binding again replaces the
    // earlier generator.
    m_generator = std::make_unique<ControlCore::ObjectPanelGenerator>(m_note);
    m_generator->construct(canvas);
    // Registered once: a second bindView keeps the first listener and its registration.
    if (m_note && !m_hyperTextListener) {
        m_hyperTextListener = std::make_unique<CanvasHelperHyperTextListenerImple>(this);
        m_hyperTextRegistration =
            m_note->setCanvasHelperHyperTextListener(m_hyperTextListener.get());
    }
}

void CObjectPanelConnector::setCommands(IObjectPanelCommands* commands) {
    // May be null; the uses in makeItem and onMenuSelected test it first.
    m_commands = commands;
}

ControlCore::ObjectPanelManager* CObjectPanelConnector::getPanelManager() const {
    return m_panelManager.get();
}

ControlCore::ObjectPanelGenerator* CObjectPanelConnector::getPanelGenerator() const {
    return m_generator.get();
}

Orvi::OrviControlBase* CObjectPanelConnector::currentPanel(PanelKind kind) const {
    const size_t index = KindIndex(kind);
    // A kind beyond the array gives null instead of a read past its end.
    return index < std::size(m_current) ? m_current[index] : nullptr;
}

const std::vector<Orvi::OrviContextMenuItemInfo*>& CObjectPanelConnector::menuItems() const {
    return m_items;
}

ControlCore::ObjectListener::PanelUiInterface* CObjectPanelConnector::PanelInterface() {
    return this;
}

// ---- Panel requests

bool CObjectPanelConnector::showObjectPanel(Orvi::List* typeList, Orvi::List* rectList,
                                            int pressType,
                                            ControlCore::ObjectManager* objectManager) {
    ORVI_LOG(1, kLogPrefix, "onPanelRequested(typeList=%p,pressType=%d)",
             static_cast<void*>(typeList), pressType);
    // A manager that comes with the request replaces the bound one from here on; a null one leaves
    // it in place.
    if (objectManager) m_objectManager = objectManager;
    // Here and in requestPanel, true means that no panel was shown.
    if (!m_objectManager || !m_panelManager || !m_generator) return true;
    const bool none = requestPanel(typeList, rectList, pressType);
    // Climbs from the view to the nearest MDI window around it and tells that one to refresh its
    // edit commands. This happens after the request, and whether or not a panel came of it, since
    // the selection may have changed either way.
    for (QWidget* w = m_editorView ? m_editorView->parentWidget() : nullptr; w;
         w = w->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(w)) {
            SendKavelMessage(w, kRefreshEditCommands, 0, 1, {}, 0);
            break;
        }
    }
    return none;
}

bool CObjectPanelConnector::requestPanel(Orvi::List* typeList, Orvi::List* rectList,
                                         int pressType) {
    m_panelManager->setObjectManager(m_objectManager);
    m_panelManager->clearContextaulMenu();
    const std::vector<int> types = TypesOf(typeList);
    // A request without a usable rectangle leaves the previous selection rectangle in place.
    if (const QRectF rect = UnionOf(rectList); !rect.isEmpty()) m_selectionRect = rect;
    // An empty request, or a single Type outside the table, is answered before any table is
    // read; 15, 22 and 29 have no panel here.
    if (types.empty()) return true;
    // A single Type 0 and a request of several Types skip these checks and go straight on to the
    // generator.
    if (types.size() == 1 && types[0] != 0) {
        const int type = types[0];
        if (type < 0 || type >= T::kTypeCount || type == 15 || type == 22 || type == 29)
            return true;
        // Videos and web videos keep their angle.
        if (type == 12 || type == 13 || type == 14) {
            const Orvi::ObjectList* selected = m_objectManager->getSelectedObjectList();
            if (selected && selected->GetCount() > 0 && selected->Get(0))
                selected->Get(0)->SetRotable(false);
        }
    }
    // The previous panel goes first. Its close tells the object layer, which forgets the
    // selection it has just made current: it is put back for the new panel.
    Orvi::ObjectList selection;
    // A copy, because the object manager's own list is what the release below may empty.
    if (selection.Construct()) {
        if (const Orvi::ObjectList* selected = m_objectManager->getSelectedObjectList())
            selection.Add(selected);
    }
    m_generator->releaseObjectPanel();
    // Put back only if it was lost; a selection that survived the release is left untouched.
    if (!m_objectManager->getSelectedObjectList() && selection.GetCount() > 0)
        m_objectManager->setCurrentObject(&selection);
    Orvi::OrviControlBase* panel = m_generator->onCreatePanel(
        typeList, rectList, pressType, m_panelManager.get(), m_objectManager);
    // Without a panel LastUsed stays as it was, and no menu is built.
    if (!panel) return true;
    LastUsed() = this;
    // Filed under the kind of the class the generator made, whatever the Type said.
    const PanelKind kind = T::kindOfClass(m_generator->getCurrentPanelClass());
    switch (kind) {
        case PanelKind::Image:
            m_panelManager->setImageObjectPanel(panel);
            break;
        case PanelKind::Text:
            m_panelManager->setTextObjectPanel(panel);
            break;
        case PanelKind::Stroke:
            m_panelManager->setStrokeObjectPanel(panel);
            break;
        case PanelKind::Container:
            m_panelManager->setContainerObjectPanel(panel);
            break;
        case PanelKind::Paste:
            m_panelManager->setPasteObjectPanel(panel);
            break;
        case PanelKind::List:
        case PanelKind::None:
            m_panelManager->setListObjectPanel(panel);
            break;
    }
    // A panel of kind None is filed under List, as in the switch above, so currentPanel finds it
    // under PanelKind::List.
    m_current[KindIndex(kind == PanelKind::None ? PanelKind::List : kind)] = panel;
    // Comes after the panel is filed with the manager, since the menu is attached to that panel as
    // its receiver.
    buildObjectMenu(types, panel);
    // A single Type 16 asks the view for its rating dialog, and a single Type 6 whose ListType is
    // 3 for its check popup. Other requests, several Types among them, post nothing.
    if (types.size() == 1) {
        if (types[0] == 16) postToView(kRatingDialog);
        if (types[0] == 6 &&
            m_objectManager->getObjectExtraDataInt(QStringLiteral("ListType")) == 3)
            postToView(kCheckPopupDialog);
    }
    return false;
}

// The date and time pickers are the connector's own commands.
static bool IsConnectorPickerCommand(int id) {
    return id == T::kMenuSetDate || id == T::kMenuSetStartTime || id == T::kMenuSetEndTime;
}

// Insert image is the connector's own command (ObjectImageChooser).
static bool IsConnectorImageCommand(int id) {
    return id == T::kMenuInsertImage;
}

// The commands whose windows the connector runs itself (PanelConnectorCommands.cpp).
static bool IsConnectorWindowCommand(int id) {
    switch (id) {
        case T::kMenuTakePicture:
        case T::kMenuDeleteVoiceTag:
        case T::kMenuRenameVoiceTag:
        case T::kMenuEditCard:
        case T::kMenuEditWeather:
            return true;
        default:
            return false;
    }
}

// ---- Menus

Orvi::OrviContextMenuItemInfo* CObjectPanelConnector::makeItem(const T::MenuItemSpec& spec) {
    auto record = std::make_unique<MenuRecord>();
    record->text = std::make_unique<Orvi::String>();
    // The item below is given a pointer to this text, so the record keeps both for the same
    // lifetime.
    record->text->Construct(KavelString(spec.textId).toUtf8().constData());
    // Crop (ObjectImageCrop) and Properties are the connector's own commands.
    const bool enabled = !IsDialogCommand(spec.id) || spec.id == T::kMenuCrop ||
                         spec.id == T::kMenuProperties || IsConnectorPickerCommand(spec.id) ||
                         IsConnectorWindowCommand(spec.id) ||
                         (m_commands && m_commands->IsAvailable(spec.id));
    // Insert image is enabled even when m_commands is null or does not offer it, because the
    // connector runs that command itself.
    record->item = std::make_unique<Orvi::OrviContextMenuItemInfo>(
        spec.id, record->text.get(), enabled || IsConnectorImageCommand(spec.id));
    record->item->isSeparator = false;
    if (spec.subCount > 0) {
        record->subItems = std::make_unique<Orvi::List>();
        record->subItems->Construct();
        // Reads at most two entries of subIds, whatever subCount says. A sub-item uses its id as
        // its text id too.
        for (int i = 0; i < spec.subCount && i < 2; ++i) {
            T::MenuItemSpec sub;
            sub.id = spec.subIds[i];
            sub.textId = spec.subIds[i];
            // The recursive call stores the sub-item's record before its parent's is stored;
            // deleteMenuItems relies on that order. The list only points to the sub-item.
            record->subItems->Add(makeItem(sub));
        }
        record->item->subItems = record->subItems.get();
    }
    Orvi::OrviContextMenuItemInfo* item = record->item.get();
    // Moving the record moves only its pointer, so the item's address stays valid until
    // deleteMenuItems.
    m_records.push_back(std::move(record));
    return item;
}

// Hands a top-level item to the panel manager's setter for its id. Ids without a case here still
// appear in the menu, but the manager is not told of them.
void CObjectPanelConnector::registerItem(MenuBuilder builder, int id,
                                         Orvi::OrviContextMenuItemInfo* item) {
    ControlCore::ObjectPanelManager& m = *m_panelManager;
    switch (id) {
        case T::kMenuCopy:
            m.setContextualCopyName(item);
            return;
        case T::kMenuCut:
            m.setContextualCutName(item);
            return;
        case T::kMenuPaste:
            m.setContextualPasteName(item);
            return;
        case T::kMenuDelete:
            m.setContextualDeleteName(item);
            return;
        case T::kMenuDeleteVoiceTag:
            m.setContextualVoiceTagDeleteName(item);
            return;
        case T::kMenuBringToFrontParent:
            m.setContextualBringToFrontName(item);
            // Sub-items do not pass through registerItem, so the manager learns their ids here,
            // along with the parent. The send-to-back case below does the same.
            m.setBringToFrontMenuId(T::kMenuBringToFront);
            m.setBringForwardMenuId(T::kMenuBringForward);
            return;
        case T::kMenuSendToBackParent:
            m.setContextualSendToBackName(item);
            m.setSendToBackMenuId(T::kMenuSendToBack);
            m.setSendBackwardMenuId(T::kMenuSendBackward);
            return;
        case T::kMenuPlayVoice:
            m.setContextualPlayVideoName(item);
            return;
        case T::kMenuRenameVoiceTag:
            m.setContextualRenameVoiceTagName(item);
            return;
        case T::kMenuProperties:
            m.setContextualSettingName(item);
            return;
        case T::kMenuPlay:
            // Videos and web videos share the Play id; only the builder tells which of the two the
            // item is for.
            if (builder == MenuBuilder::PlayWebVideo)
                m.setContextualPlayYoutubeName(item);
            else
                m.setContextualPlayVideoName(item);
            return;
        case T::kMenuCrop:
            m.setContextualCropName(item);
            return;
        case T::kMenuCancel:
            m.setContextualCancelName(item);
            return;
        case T::kMenuDone:
            m.setContextualDoneName(item);
            return;
        case T::kMenuInsertImage:
        case T::kMenuTakePicture:
            m.setContextualReplaceImageName(item);
            return;
        case T::kMenuSetDate:
            m.setContextualSetDateImageName(item);
            return;
        case T::kMenuSetStartTime:
            m.setContextualSetStartTimeImageName(item);
            return;
        case T::kMenuSetEndTime:
            m.setContextualSetEndTimeImageName(item);
            return;
        case T::kMenuEditWeather:
            m.setContextualWeatherName(item);
            return;
        case T::kMenuEditCard:
            m.setContextualMessageName(item);
            return;
        default:
            return;
    }
}

void CObjectPanelConnector::buildObjectMenu(const std::vector<int>& types,
                                            Orvi::OrviControlBase* receiver) {
    // ListType is read just for a single Type 6; other requests pass 0.
    const int listType = types.size() == 1 && types[0] == 6
                             ? m_objectManager->getObjectExtraDataInt(QStringLiteral("ListType"))
                             : 0;
    const std::vector<MenuBuilder> builders =
        T::menuForRequest(types.data(), types.size(), listType);
    if (builders.empty()) return;
    bool asked = false, canPaste = false;
    for (MenuBuilder builder : builders) {
        // The view is asked at most once per menu, at the first builder that needs the answer.
        // Without such a builder, or without a view, canPaste is false.
        if ((builder == MenuBuilder::Base || builder == MenuBuilder::VoiceTag) && !asked) {
            canPaste = sendToView(kCanPasteObject) != 0;
            asked = true;
        }
        for (const T::MenuItemSpec& spec : T::menuItems(builder, canPaste)) {
            Orvi::OrviContextMenuItemInfo* item = makeItem(spec);
            // m_items lists the top-level items only; sub-items are reached through their parent
            // and owned by m_records.
            m_items.push_back(item);
            registerItem(builder, spec.id, item);
        }
    }
    // The menu is attached after the loop, once the items have been made and registered.
    m_panelManager->setContextualMenu(receiver);
    m_panelManager->setOnSelectedContextMenu(this);
    // A selection made while the pen or mouse is still down (a drag of the selection tool)
    // shows its menu once the gesture is over: a popup now would take the gesture's end.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) receiver->SetContextMenuVisible(false);
}

void CObjectPanelConnector::deleteMenuItems() {
    // The plain pointers go before the records that own the items. Records are then popped from
    // the back, so a parent goes before the sub-items its list points to.
    m_items.clear();
    while (!m_records.empty()) m_records.pop_back();
}

void CObjectPanelConnector::clearCurrentPanels() {
    for (Orvi::OrviControlBase*& panel : m_current) panel = nullptr;
}

void CObjectPanelConnector::closeObjectPanel() {
    ORVI_LOG(1, kLogPrefix, "onPanelClosed()");
    // Playback started from the selection ends with its control.
    deletePlayers();
    // While the manager has touch disabled, the players are already gone but the panel and its
    // menu stay.
    if (!m_panelManager || !m_panelManager->isEnableTouch()) return;
    m_panelManager->deselectObjectPanel();
    // m_current does not own the panels; clearing it keeps currentPanel from returning one that
    // was closed.
    clearCurrentPanels();
    sendToView(kPanelClosed);
    // The panel's menu keeps its own copy of the records; the manager's references went with
    // the deselection's clear of the item list.
    m_panelManager->clearContextaulMenu();
    deleteMenuItems();
}

// Forgets the current panels only. Players and menu items are left alone, unlike in
// closeObjectPanel.
void CObjectPanelConnector::resetPlayState() {
    ORVI_LOG(1, kLogPrefix, "onPanelsReset()");
    clearCurrentPanels();
}

void CObjectPanelConnector::onControlSizeChanged(float, float, float, float) {}

QString CObjectPanelConnector::onImageFilePathRequested() {
    return {};
}

void CObjectPanelConnector::onMenuSelected(int id) {
    ORVI_LOG(1, kLogPrefix, "onMenuSelected(id =%d)", id);
    if (!m_editorView) return;
    switch (id) {
        case T::kMenuCopy:
            postToView(kCopyObject);
            return;
        case T::kMenuCut:
            postToView(kCutObject);
            return;
        case T::kMenuPaste:
            postToView(kPasteObject);
            return;
        case T::kMenuInsertImage:
            ObjectImageChooser::replaceImageFromFile(m_editorView, m_panelManager.get());
            return;
        case T::kMenuPlayVoice:
            PostVoiceTagPlay(m_editorView, m_note, m_objectManager);
            return;
        case T::kMenuCrop:
            ObjectImageCrop::cropImage(m_objectManager);
            return;
        case T::kMenuProperties:
            // Properties goes to m_commands when that offers it, by way of the second switch;
            // otherwise the connector opens its own window.
            if (m_commands && m_commands->IsAvailable(id)) break;
            openPropertyWindow();
            return;
        case T::kMenuSetDate:
            pickDate();
            return;
        case T::kMenuSetStartTime:
            pickStartTime();
            return;
        case T::kMenuSetEndTime:
            pickEndTime();
            return;
        case T::kMenuTakePicture:
            replaceImageFromCamera();
            return;
        case T::kMenuDeleteVoiceTag:
            deleteVoiceTag();
            return;
        case T::kMenuRenameVoiceTag:
            renameVoiceTag();
            return;
        case T::kMenuEditCard:
        case T::kMenuEditWeather:
            editImageList();
            return;
        default:
            break;
    }
    // Besides Properties, only ids that the first switch does not name get this far. Those are not
    // dialog commands, so they end here: the ordering items, for instance, are not handled by this
    // method.
    if (!IsDialogCommand(id) || !m_commands || !m_commands->IsAvailable(id)) return;
    switch (id) {
        case T::kMenuProperties:
            m_commands->OpenPropertyWindow();
            return;
        case T::kMenuCrop:
            m_commands->CropImage();
            return;
        case T::kMenuInsertImage:
            m_commands->ReplaceImageFromFile();
            return;
        case T::kMenuTakePicture:
            m_commands->ReplaceImageFromCamera();
            return;
        case T::kMenuDeleteVoiceTag:
            m_commands->DeleteVoiceTag();
            return;
        case T::kMenuRenameVoiceTag:
            m_commands->RenameVoiceTag();
            return;
        case T::kMenuEditCard:
        case T::kMenuEditWeather:
            m_commands->EditImageList();
            return;
        default:
            return;
    }
}

intptr_t CObjectPanelConnector::sendToView(int message) {
    // Returns the view's answer. Without a view it is 0, which buildObjectMenu reads as nothing to
    // paste.
    return m_editorView ? SendKavelMessage(m_editorView, message, 0, 0, {}, 0) : 0;
}

void CObjectPanelConnector::postToView(int message) {
    if (m_editorView) PostKavelMessage(m_editorView, message, 0, 0);
}

// ---- The tool forms' side (the property operations live beside, in their own file)

bool CObjectPanelConnector::isCheckVideoPlayState() {
    ORVI_LOG(1, kLogPrefix, "isCheckVideoPlayState()");
    return m_videoPlayer || m_webVideoPlayer;
}
// Asks the players to close themselves and leaves the pointers as they are; deletePlayers destroys
// them on the spot.
void CObjectPanelConnector::StopAndCloseVideoPlayers() {
    if (m_videoPlayer) m_videoPlayer->OnOK();
    if (m_webVideoPlayer) m_webVideoPlayer->ClosePlayer();
}
bool CObjectPanelConnector::HasPanelManager() {
    return m_panelManager != nullptr;
}
void CObjectPanelConnector::setBringToFront() {
    if (m_panelManager) m_panelManager->setBringToFront();
}
void CObjectPanelConnector::setSendToBack() {
    if (m_panelManager) m_panelManager->setSendToBack();
}

// ---- Video players

CObjectPlayVideoDlg* CObjectPanelConnector::videoPlayer() const {
    return m_videoPlayer;
}

CObjectWebVideoPlayer* CObjectPanelConnector::webVideoPlayer() const {
    return m_webVideoPlayer;
}

// An empty function brings back the isNetworkOnline test in onPlayYoutube.
void CObjectPanelConnector::setOnlineCheck(std::function<bool()> check) {
    m_onlineCheck = std::move(check);
}

void CObjectPanelConnector::deletePlayers() {
    // Deleting a null pointer does nothing, so either player may be absent.
    delete m_videoPlayer.data();
    m_videoPlayer = nullptr;
    delete m_webVideoPlayer.data();
    m_webVideoPlayer = nullptr;
}

void CObjectPanelConnector::showPlayerBox(int textId) {
    showPlayerBox(KavelString(textId));
}

void CObjectPanelConnector::showPlayerBox(const QString& text) {
    COneButtonDialog box(m_editorView);
    box.m_nIconStyle = 1;
    box.SetTitle(KavelString(kTitleText));
    box.SetMessage(text);
    box.m_strButtonText = KavelString(kOkText);
    // Modal: events are still handled while the box is up, so callers should have their player
    // pointers in order before showing it.
    box.DoModal();
}

void CObjectPanelConnector::onPlayVideo(const QString& filePath, int x, int y, int width,
                                        int height) {
    ORVI_LOG(1, kLogPrefix, "onPlayVideo(*filePath =%s, x =%d, y =%d, width =%d, height =%d)",
             filePath.toUtf8().constData(), x, y, width, height);
    // The old player goes before the new path is checked, so a refused path also ends the playback
    // that was running.
    delete m_videoPlayer.data();
    m_videoPlayer = nullptr;
    QWidget* canvas = m_objectManager ? m_objectManager->getCanvasView() : nullptr;
    // Only a local regular file plays; the file may have gone since the object layer looked.
    const std::string refused = ObjectUtil::checkVideoPath(filePath.toStdString());
    // With no canvas but an acceptable path, refused is empty and the general text is shown.
    if (!canvas || !refused.empty()) {
        if (refused == ObjectUtil::kNoSuchVideoFile)
            // A video whose file was moved or deleted: the user is told which file is missing.
            showPlayerBox(KavelString(kUnableToPlayText) + QLatin1Char('\n') +
                          QCoreApplication::translate("Kavel", "The video file %1 is missing.")
                              .arg(QDir::toNativeSeparators(filePath)));
        else
            showPlayerBox(kUnableToPlayText);
        // The panel closes after the user has dismissed the box, as there is nothing to play for
        // it.
        if (m_panelManager) m_panelManager->forceCloseObjectPanel();
        return;
    }
    const PlayerPlace place = ClampPlace(x, y, width, height);
    auto* player = new CObjectPlayVideoDlg;
    m_videoPlayer = player;
    player->setPanelManger(m_panelManager.get());
    // The window is two pixels larger than the clamped place each way: 320 x 240 becomes 322 x
    // 242.
    player->setItem(filePath, place.x, place.y, place.width + 2, place.height + 2);
    // Queued, so the handler that deletes the player does not run inside the player's own signal.
    // The captured QPointer turns null if the player is deleted first, and onVideoFailed then
    // returns at once.
    QObject::connect(
        player, &CObjectPlayVideoDlg::playbackFailed, m_playerEvents.get(),
        [this, failed = QPointer<CObjectPlayVideoDlg>(player)] { onVideoFailed(failed); },
        Qt::QueuedConnection);
    player->OnInitDialog(canvas);
}

void CObjectPanelConnector::onVideoFailed(CObjectPlayVideoDlg* player) {
    // A failure of a player already replaced or deleted is over.
    if (!player || player != m_videoPlayer) return;
    // Deleted and cleared before the box opens, so that no failed player is left on screen or
    // found by other calls while the box waits.
    delete m_videoPlayer.data();
    m_videoPlayer = nullptr;
    showPlayerBox(kUnableToPlayText);
    if (m_panelManager) m_panelManager->forceCloseObjectPanel();
}

void CObjectPanelConnector::onPlayYoutube(const QString& videoId, int x, int y, int width,
                                          int height) {
    ORVI_LOG(1, kLogPrefix, "onPlayYoutube(*filePath =%s, x =%d, y =%d, width =%d, height =%d)",
             videoId.toUtf8().constData(), x, y, width, height);
    const bool online = m_onlineCheck ? m_onlineCheck() : isNetworkOnline();
    // Tested before the id, so being offline is reported even for an empty id. The panel stays
    // open here, unlike after a failed playback.
    if (!online) {
        showPlayerBox(kNotConnectedText);
        return;
    }
    if (videoId.isEmpty()) return;
    // The id goes into a page that runs with local file access: only a plain id plays.
    if (!ObjectUtil::checkWebVideoId(videoId.toStdString()).empty()) return;
    QWidget* canvas = m_objectManager ? m_objectManager->getCanvasView() : nullptr;
    if (!canvas) return;
    std::unique_ptr<CObjectWebVideoPlayer> made = CObjectWebVideoPlayer::Make();
    if (!made) {
        ORVI_LOG(0, kLogPrefix, "onPlayYoutube() : no web-video player in this program");
        return;
    }
    // Reached only once a new player exists: the returns above leave a web video that is already
    // playing alone, whereas onPlayVideo drops its old player first.
    delete m_webVideoPlayer.data();
    m_webVideoPlayer = nullptr;
    const PlayerPlace place = ClampPlace(x, y, width, height);
    // From here the connector has to delete the player itself, in deletePlayers, in
    // onWebVideoFailed or when the next web video replaces it.
    CObjectWebVideoPlayer* player = made.release();
    m_webVideoPlayer = player;
    player->setPanelManger(m_panelManager.get());
    // Three pixels larger each way, where the file player takes two: 320 x 240 becomes 323 x 243.
    player->setItem(videoId, place.x, place.y, place.width + 3, place.height + 3);
    QObject::connect(
        player, &CObjectWebVideoPlayer::playbackFailed, m_playerEvents.get(),
        [this, failed = QPointer<CObjectWebVideoPlayer>(player)] { onWebVideoFailed(failed); },
        Qt::QueuedConnection);
    player->OnInitDialog(canvas);
}

void CObjectPanelConnector::onWebVideoFailed(CObjectWebVideoPlayer* player) {
    // The null test is needed beside the comparison: a deleted player arrives as null, and with
    // m_webVideoPlayer cleared the two would compare equal.
    if (!player || player != m_webVideoPlayer) return;
    delete m_webVideoPlayer.data();
    m_webVideoPlayer = nullptr;
    showPlayerBox(kUnableToPlayText);
    if (m_panelManager) m_panelManager->forceCloseObjectPanel();
}

// ---- Installation

CObjectPanelConnector* CObjectPanelConnector::Active() {
    const auto& all = Connectors();
    if (all.empty()) return nullptr;
    // Keyboard focus decides first. If it lies in no connector's view, the answer is the connector
    // that last showed a panel, which is null when none has or when that one is gone.
    if (QWidget* focus = QApplication::focusWidget()) {
        for (CObjectPanelConnector* connector : all) {
            QWidget* view = connector->m_editorView;
            // isAncestorOf is false for the widget itself, so focus on the view is tested
            // separately.
            if (view && (focus == view || view->isAncestorOf(focus))) return connector;
        }
    }
    return LastUsed();
}

CObjectPanelConnector* CObjectPanelConnector::ForView(const QWidget* editorView) {
    // A null argument must match nothing, although a connector without a view holds a null pointer
    // too.
    for (CObjectPanelConnector* connector : Connectors())
        if (editorView && connector->m_editorView == editorView) return connector;
    return nullptr;
}

void CObjectPanelConnector::Install() {
    CNoteObjectPanelSlot::SetMaker(
        [](QWidget* editorView, ControlCore::NoteHelper* note,
           ControlCore::ObjectManager* objects) -> std::unique_ptr<INoteObjectPanelSlot> {
            auto connector = std::make_unique<CObjectPanelConnector>(note);
            // Bound before it is handed out, because the constructor alone makes no generator.
            connector->bindView(editorView, objects);
            return connector;
        });
    // Looked up at each call rather than fixed here, so the answer follows the focus from one view
    // to another.
    CNoteObjectPanelConnection::SetConnectorLookup(
        []() -> INoteObjectPanelConnector* { return CObjectPanelConnector::Active(); });
    InstallTextConnector();
}
