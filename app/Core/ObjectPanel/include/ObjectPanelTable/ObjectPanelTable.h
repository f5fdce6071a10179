#pragma once

// The object panels' tables: the panel class and control style each object "Type" gets, the
// kind a class is filed under with the panel manager, and the context-menu items the panel
// connector builds for a selection. Free of Qt; no state.

#include <cstddef>
#include <vector>

namespace ObjectPanelTable {

// Context-menu command ids shared by the connector and the manager's dispatchers.
inline constexpr int kMenuCopy = 59400;
inline constexpr int kMenuCut = 59401;
inline constexpr int kMenuDelete = 59402;
inline constexpr int kMenuProperties = 59403;
inline constexpr int kMenuPaste = 59405;
inline constexpr int kMenuTakePicture = 59406;
inline constexpr int kMenuPlay = 59408;
inline constexpr int kMenuSetDate = 59411;
inline constexpr int kMenuSetEndTime = 59412;
inline constexpr int kMenuSetStartTime = 59413;
inline constexpr int kMenuBringToFrontParent = 59416;
inline constexpr int kMenuBringToFront = 59417;
inline constexpr int kMenuBringForward = 59418;
inline constexpr int kMenuSendToBackParent = 59419;
inline constexpr int kMenuSendToBack = 59420;
inline constexpr int kMenuSendBackward = 59421;
inline constexpr int kMenuCrop = 59430;
inline constexpr int kMenuInsertImage = 59437;
inline constexpr int kMenuCancel = 59442;
inline constexpr int kMenuDone = 59457;
// The text of the Properties item.
inline constexpr int kTextProperties = 59459;
inline constexpr int kMenuRenameVoiceTag = 59491;
inline constexpr int kMenuPlayVoice = 59492;
inline constexpr int kMenuDeleteVoiceTag = 59507;
inline constexpr int kMenuEditCard = 59556;
inline constexpr int kMenuEditWeather = 59557;

// Control styles: 0 frame with resize and rotate handles, 1 no frame and only the body reacts,
// 2 frame without handles and only the body reacts.
inline constexpr int kStyleNormal = 0;
inline constexpr int kStyleBodyOnly = 1;
inline constexpr int kStyleFrameOnly = 2;

// The Types a table is indexed by: 0 to kTypeCount - 1.
inline constexpr int kTypeCount = 34;

enum class PanelClass {
    None,
    List,
    ListUnsupportedObject,
    ImageBasic,
    ImageShape,
    ImageOorVideo,
    ImageOorVideoFrame,
    ImageYoutube,
    ImageRating,
    ImageCrop,
    TextBasic,
    TextExpansion,
    TextAccount,
    Stroke,
    StrokePaste,
    ContainerImageList,
    ContainerFormula,
    ContainerPhotoFrame,
    ContainerPhotoFrameShape,
    ContainerVoiceTag,
    ContainerDate,
    ContainerScheduleDay,
    ContainerSchedule,
    ContainerScheduleCalendar,
};

// The panel manager's six kinds; a panel is registered under the kind of its class.
enum class PanelKind { None, Image, Text, Stroke, List, Container, Paste };

// What a factory passes its panel besides the page document and the note.
enum class PanelArgument { None, CanvasWindow, PanelManager, ObjectManager };

struct PanelEntry {
    PanelClass panelClass = PanelClass::None;
    int style = kStyleNormal;
    PanelArgument argument = PanelArgument::None;
};

// The factory entry of a Type; an entry with PanelClass::None for Types 4, 15, 22 and any value
// outside 0 to 33 (never read outside the table).
PanelEntry panelEntryForType(int type);
// The multi-selection panel's entry (style 0, the canvas window).
PanelEntry listPanelEntry();
PanelKind kindOfClass(PanelClass panelClass);
// The engine kind of object (Orvi::ObjectBase::GetType: 1 stroke, 2 text box, 3 image,
// 4 container) a class's panel edits; 0 for the list panels, which take any.
int engineKindOfClass(PanelClass panelClass);
// The entry a single object of that engine kind and Type gets: its Type's entry when the kind
// matches the class, else the unsupported-object panel (an image typed 24 is no stroke).
PanelEntry panelEntryForObject(int engineKind, int type);
const char* className(PanelClass panelClass);

// The panel a request of these Types (one per selected object, in order) gets: none for an empty
// request, the list panel for two or more whatever the Types, else the Type's entry.
PanelEntry panelEntryForRequest(const int* types, size_t count);

// The items of a context menu, in menu order. Base is Copy, Cut, Paste (when pasting is
// possible), Delete, Bring to front and Send to back; VoiceTag the same with the voice-tag
// delete, then Play voice and Rename.
enum class MenuBuilder {
    Base,
    VoiceTag,
    Settings,
    Paste,
    PlayVideo,
    PlayWebVideo,
    Crop,
    Cancel,
    Done,
    ReplaceImage,
    ReplaceTakePicture,
    SetDate,
    SetStartTime,
    SetEndTime,
    Weather,
    Message,
};

// The connector's menu for a request: the builders in order, empty for no menu at all (then the
// panel gets no menu and the connector takes none of its commands). listType is the first
// object's "ListType", read only for a single Type 6.
std::vector<MenuBuilder> menuForRequest(const int* types, size_t count, int listType);

// One item as the connector makes it: command id, text id and, for the two z-order parents,
// their two sub-items.
struct MenuItemSpec {
    int id = 0;
    int textId = 0;
    int subIds[2] = {0, 0};
    int subCount = 0;
};
// The items of one builder, in order; canPaste decides Base's and VoiceTag's Paste.
std::vector<MenuItemSpec> menuItems(MenuBuilder builder, bool canPaste);

}  // namespace ObjectPanelTable
