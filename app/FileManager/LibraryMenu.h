#pragma once

// The context menus of the library's views: each menu is built from its table of items (a
// QAction per item carrying its command id, popups and separators as listed), adjusted for the
// selection (ChangeMenuItem) and placed at the request's point. The note list, the search results
// and the folder tree build their menus here.

#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace LibraryMenu {

// Menu ids by selection kind.
enum MenuId : int {
    kMenuEmpty = 315,            // kind 0
    kMenuScribletEmpty = 3456,   // kind 0 in a Scriblet listing
    kMenuFolder = 1599,          // kind 1
    kMenuNote = 313,             // kinds 2 and 10
    kMenuScribletFolder = 3767,  // kind 3
    kMenuMemo = 3750,            // kind 4
    kMenuFolders = 374,          // kind 5
    kMenuNotes = 375,            // kind 6
    kMenuMemos = 3809,           // kind 7
    kMenuMixed = 376,            // kind 8
    kMenuBin = 607,              // a selection found in the recycle bin
    // The folder tree's menus.
    kMenuTreeLibrary = 318,       // the Library root
    kMenuTreeFolder = 317,        // a library folder
    kMenuTreeDeleted = kMenuBin,  // the Deleted Items root and its entries
};

// Command ids of the items.
enum CommandId : int {
    ID_COMMON_NEWNOTE = 32848,
    ID_COMMON_NEWNOTE_TEMPLATE = 32849,
    ID_COMMON_NEWFOLDER = 32850,
    ID_COMMON_IMPORT = 3364,
    ID_VIEWBY_TAGS = 32857,
    ID_VIEWBY_TIME = 32858,
    ID_VIEWBY_LOCATION = 32859,
    ID_SORT_DATE = 32860,
    ID_SORT_NAME = 32861,
    ID_SORT_SIZE = 32862,
    ID_SORT_FAVORITES = 32863,
    ID_SORT_ASCENDING = 32865,
    ID_SORT_DESCENDING = 32866,
    ID_NEW_SCRIBLET = 3455,
    ID_NEW_SCRIBLET_FOLDER = 3457,
    ID_FOLDER_NEWNOTE = 32843,
    ID_FOLDER_NEWNOTE_TEMPLATE = 32844,
    ID_FOLDER_IMPORT = 3361,
    ID_FOLDER_EXPORT = 3362,
    ID_FOLDER_CUT = 32804,
    ID_FOLDER_COPY = 32805,
    ID_FOLDER_PASTE = 32845,
    ID_FOLDER_DELETE = 32806,
    ID_FOLDER_RENAME = 32807,
    ID_NOTE_EDITCOVER = 32808,
    ID_NOTE_CUT = 32810,
    ID_NOTE_COPY = 32811,
    ID_NOTE_DELETE = 32825,
    ID_NOTE_RENAME = 32812,
    ID_NOTE_FAVORITES = 32813,
    ID_NOTE_LOCK = 32814,
    ID_NOTE_PRINT = 32815,
    ID_NOTE_EXPORT = 3363,
    ID_OPEN_IN_NEW_TAB = 3431,
    ID_MEMO_DELETE = 3447,
    ID_MEMO_SAVE_AS_NOTE = 3458,
    ID_MEMO_PRINT = 3450,
    ID_MEMO_EXPORT = 3451,
    ID_FOLDERS_CUT = 32883,
    ID_FOLDERS_COPY = 32884,
    ID_FOLDERS_DELETE = 32885,
    ID_NOTES_CUT = 32886,
    ID_NOTES_COPY = 32887,
    ID_NOTES_DELETE = 32888,
    ID_NOTES_FAVORITES = 32889,
    ID_NOTES_LOCK = 32890,
    ID_NOTES_PRINT = 32891,
    ID_MEMOS_DELETE = 3470,
    ID_MEMOS_PRINT = 3472,
    ID_MEMOS_EXPORT = 3473,
    ID_MIXED_CUT = 32893,
    ID_MIXED_COPY = 32894,
    ID_MIXED_DELETE = 32895,
    ID_BIN_EMPTY = 32951,
    ID_BIN_RESTORE = 32952,
    // The folder tree's own commands.
    ID_LIBRARY_NEWNOTE = 32840,
    ID_LIBRARY_NEWNOTE_TEMPLATE = 32841,
    ID_LIBRARY_NEW_SCRIBLET = 3469,
    ID_LIBRARY_IMPORT = 32819,
    ID_LIBRARY_NEWFOLDER = 32842,
    ID_LIBRARY_PASTE = 32839,
    ID_FOLDER_NEWFOLDER = 32846,
    ID_DELETE_EMPTY = ID_BIN_EMPTY,
    ID_DELETE_RESTORE = ID_BIN_RESTORE,
};

// The texts the adjustments put in.
inline constexpr const char* kLockText = "Lock";
inline constexpr const char* kUnlockText = "Unlock";
inline constexpr const char* kRemoveFavoritesText = "Remove from favorites";

// The menu of the id with its items (null for an id that has none); actions are children of the
// menu and carry their command id as data.
std::unique_ptr<QMenu> Build(int menuId, QWidget* parent = nullptr);

// The command id an action carries; 0 for none.
int CommandOf(const QAction* action);
// The action of the command anywhere in the menu and its popups; null when absent.
QAction* Find(QMenu& menu, int commandId);
// Removes the command's action (popups included); false when it was not there.
bool Remove(QMenu& menu, int commandId);
void Enable(QMenu& menu, int commandId, bool enabled);

// What the adjustments depend on.
struct MenuState {
    int kind = 0;
    bool allLocked = false;      // kind 6: every selected note is locked
    bool firstLocked = false;    // the first selected row is locked
    bool favoriteShown = false;  // the favourites item reads "Remove from favorites"
    bool firstOpen = false;      // the first selected row's note is open
    bool fixedCover = false;     // it has the fixed built-in cover
    bool scribletView = false;   // the library shows the Scriblet view
    int sortKey = 0;             // 0 to 3
    int sortOrder = 0;           // 0 or 1
};
// The adjustments applied to every menu; items a menu lacks are ignored. Only the item reading
// "Lock" is removed when every selected note is locked.
void ChangeMenuItem(QMenu& menu, const MenuState& state);

// The point a mouse request (or a keyboard request without a selection) opens the menu at:
// outside the list's screen rectangle it moves to its top-left corner.
QPoint Placement(const QPoint& screenPoint, const QRect& listScreenRect);

}  // namespace LibraryMenu
