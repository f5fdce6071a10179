/*
 * Builds the library's context menus from tables and adapts them to the current selection and
 * sorting. Build picks a table by menu id and turns it into a QMenu, storing each command's id as
 * its action's data. Find, Remove and Enable then reach commands by that id, in popups too.
 * ChangeMenuItem applies a MenuState to a built menu, and since ids a menu lacks are passed over,
 * the same code serves every table. Placement chooses the screen point at which a menu opens.
 */
#include "FileManager/LibraryMenu.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QVariant>
#include <QWidget>
#include <initializer_list>

namespace LibraryMenu {

namespace {

// One row of a menu table: a command, a separator or a popup of further rows.
struct Item {
    // Command ids must therefore be nonzero, or the row would be taken for a popup.
    int id = 0;  // 0: a separator when text is null, else a popup
    const char* text = nullptr;
    // An initializer_list does not own its rows. They live until the end of the Fill call whose
    // braces hold them, so an Item must not be kept beyond it.
    std::initializer_list<Item> popup = {};
};

constexpr Item Sep() {
    return Item{};
}

// Calls itself for each popup, so tables may nest to any depth. A popup made by addMenu belongs to
// the menu it is added to. Texts are translated here, when the menu is built, and the id goes into
// the action's data, where CommandOf reads it back.
void Fill(QMenu& menu, std::initializer_list<Item> items) {
    for (const Item& item : items) {
        if (item.id == 0 && item.text == nullptr) {
            menu.addSeparator();
        } else if (item.id == 0) {
            QMenu* sub = menu.addMenu(QObject::tr(item.text));
            Fill(*sub, item.popup);
        } else {
            QAction* action = menu.addAction(QObject::tr(item.text));
            action->setData(item.id);
        }
    }
}

// An id without a table adds nothing, which Build turns into a null result.
void FillTable(QMenu& menu, int id) {
    switch (id) {
        case kMenuEmpty:
            Fill(menu, {{ID_COMMON_NEWNOTE, "New note"},
                        {ID_COMMON_NEWNOTE_TEMPLATE, "New note with template"},
                        Sep(),
                        {ID_COMMON_NEWFOLDER, "New folder"},
                        Sep(),
                        {ID_COMMON_IMPORT, "Import"},
                        Sep(),
                        {0,
                         "View by",
                         {{ID_VIEWBY_TAGS, "Tags"},
                          {ID_VIEWBY_TIME, "Time"},
                          {ID_VIEWBY_LOCATION, "Location"}}},
                        {0,
                         "Sort by",
                         {{ID_SORT_DATE, "Date"},
                          {ID_SORT_NAME, "Name"},
                          {ID_SORT_SIZE, "Size"},
                          {ID_SORT_FAVORITES, "Favourites"},
                          Sep(),
                          {ID_SORT_ASCENDING, "Ascending"},
                          {ID_SORT_DESCENDING, "Descending"}}}});
            break;
        // Unlike the table above, this one offers neither Location nor Favourites; ChangeMenuItem
        // passes over the missing sort key.
        case kMenuScribletEmpty:
            Fill(menu, {{ID_NEW_SCRIBLET, "New Scriblet"},
                        Sep(),
                        {0, "View by", {{ID_VIEWBY_TAGS, "Tags"}, {ID_VIEWBY_TIME, "Time"}}},
                        {0,
                         "Sort by",
                         {{ID_SORT_DATE, "Date"},
                          {ID_SORT_NAME, "Name"},
                          {ID_SORT_SIZE, "Size"},
                          Sep(),
                          {ID_SORT_ASCENDING, "Ascending"},
                          {ID_SORT_DESCENDING, "Descending"}}}});
            break;
        case kMenuFolder:
            Fill(menu, {{ID_FOLDER_NEWNOTE, "New note"},
                        {ID_FOLDER_NEWNOTE_TEMPLATE, "New note with template"},
                        Sep(),
                        {ID_FOLDER_IMPORT, "Import"},
                        {ID_FOLDER_EXPORT, "Export"},
                        Sep(),
                        {ID_FOLDER_CUT, "Cut"},
                        {ID_FOLDER_COPY, "Copy"},
                        {ID_FOLDER_PASTE, "Paste"},
                        Sep(),
                        {ID_FOLDER_DELETE, "Delete"},
                        {ID_FOLDER_RENAME, "Rename"}});
            break;
        // The lock row takes its text from kLockText because ChangeMenuItem looks for that text,
        // not for an id, when it removes the item.
        case kMenuNote:
            Fill(menu, {{ID_NOTE_EDITCOVER, "Edit cover"},
                        Sep(),
                        {ID_NOTE_CUT, "Cut"},
                        {ID_NOTE_COPY, "Copy"},
                        Sep(),
                        {ID_NOTE_DELETE, "Delete"},
                        {ID_NOTE_RENAME, "Rename"},
                        Sep(),
                        {ID_NOTE_FAVORITES, "Add to favourites"},
                        {ID_NOTE_LOCK, kLockText},
                        Sep(),
                        {ID_NOTE_PRINT, "Print"},
                        {ID_NOTE_EXPORT, "Export"},
                        Sep(),
                        {ID_OPEN_IN_NEW_TAB, "Open in new tab"}});
            break;
        case kMenuScribletFolder:
            Fill(menu, {{ID_NEW_SCRIBLET_FOLDER, "New Scriblet"}});
            break;
        case kMenuMemo:
            Fill(menu, {{ID_MEMO_DELETE, "Delete"},
                        Sep(),
                        {ID_MEMO_SAVE_AS_NOTE, "Save as Kavel"},
                        Sep(),
                        {ID_MEMO_PRINT, "Print"},
                        {ID_MEMO_EXPORT, "Export"}});
            break;
        case kMenuFolders:
            Fill(menu, {{ID_FOLDERS_CUT, "Cut"},
                        {ID_FOLDERS_COPY, "Copy"},
                        Sep(),
                        {ID_FOLDERS_DELETE, "Delete"}});
            break;
        case kMenuNotes:
            Fill(menu, {{ID_NOTES_CUT, "Cut"},
                        {ID_NOTES_COPY, "Copy"},
                        Sep(),
                        {ID_NOTES_DELETE, "Delete"},
                        Sep(),
                        {ID_NOTES_FAVORITES, "Add to favourites"},
                        {ID_NOTES_LOCK, kLockText},
                        Sep(),
                        {ID_NOTES_PRINT, "Print"},
                        {ID_NOTE_EXPORT, "Export"}});
            break;
        case kMenuMemos:
            Fill(menu, {{ID_MEMOS_DELETE, "Delete"},
                        Sep(),
                        {ID_MEMOS_PRINT, "Print"},
                        {ID_MEMOS_EXPORT, "Export"}});
            break;
        case kMenuMixed:
            Fill(menu, {{ID_MIXED_CUT, "Cut"},
                        {ID_MIXED_COPY, "Copy"},
                        Sep(),
                        {ID_MIXED_DELETE, "Delete"}});
            break;
        case kMenuTreeLibrary:
            Fill(menu, {{ID_LIBRARY_NEWNOTE, "New note"},
                        {ID_LIBRARY_NEWNOTE_TEMPLATE, "New note with template"},
                        {ID_LIBRARY_NEW_SCRIBLET, "New scriblet"},
                        Sep(),
                        {ID_LIBRARY_IMPORT, "Import"},
                        Sep(),
                        {ID_LIBRARY_NEWFOLDER, "New folder"},
                        Sep(),
                        {ID_LIBRARY_PASTE, "Paste"}});
            break;
        // Shares its command ids with kMenuFolder, so a handler for those ids serves both menus;
        // the new folder command is the one this table adds.
        case kMenuTreeFolder:
            Fill(menu, {{ID_FOLDER_NEWNOTE, "New note"},
                        {ID_FOLDER_NEWNOTE_TEMPLATE, "New note with template"},
                        {ID_FOLDER_NEWFOLDER, "New folder"},
                        Sep(),
                        {ID_FOLDER_IMPORT, "Import"},
                        {ID_FOLDER_EXPORT, "Export"},
                        Sep(),
                        {ID_FOLDER_CUT, "Cut"},
                        {ID_FOLDER_COPY, "Copy"},
                        {ID_FOLDER_PASTE, "Paste"},
                        Sep(),
                        {ID_FOLDER_DELETE, "Delete"},
                        {ID_FOLDER_RENAME, "Rename"}});
            break;
        // The recycle bin's menu: a selection found in it, or its tree node and entries.
        case kMenuBin:
            Fill(menu, {{ID_BIN_EMPTY, "Empty"}, {ID_BIN_RESTORE, "Restore"}});
            break;
        default:
            break;
    }
}

}  // namespace

std::unique_ptr<QMenu> Build(int menuId, QWidget* parent) {
    auto menu = std::make_unique<QMenu>(parent);
    menu->setObjectName(QStringLiteral("Menu%1").arg(menuId));
    FillTable(*menu, menuId);
    // Null tells the caller that there is no menu to show for this id.
    if (menu->actions().isEmpty()) return nullptr;
    return menu;
}

// Gives 0 for whatever is not a command: a null action, a separator, a popup's own entry, or an
// action whose data is missing or no number.
int CommandOf(const QAction* action) {
    if (action == nullptr || action->isSeparator() || action->menu() != nullptr) return 0;
    bool ok = false;
    const int id = action->data().toInt(&ok);
    return ok ? id : 0;
}

// Searches in menu order and goes down into each popup as it is met, so the first match wins. A
// popup's own entry is never returned. The id passed must be nonzero, because separators answer 0
// in CommandOf and would match it.
QAction* Find(QMenu& menu, int commandId) {
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = Find(*sub, commandId)) return found;
            continue;
        }
        if (CommandOf(action) == commandId) return action;
    }
    return nullptr;
}

// Takes out the first match only, in the same order as Find, and needs a nonzero id for the same
// reason. Separators around the item stay. False means that no item had the id.
bool Remove(QMenu& menu, int commandId) {
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            if (Remove(*sub, commandId)) return true;
            continue;
        }
        if (CommandOf(action) == commandId) {
            // removeAction only detaches the action, so it is deleted separately. Returning
            // straight after means the list being walked is not used again with a dead pointer in
            // it.
            menu.removeAction(action);
            delete action;
            return true;
        }
    }
    return false;
}

// Does nothing when the menu lacks the command, so callers need not know which table built it.
void Enable(QMenu& menu, int commandId, bool enabled) {
    if (QAction* action = Find(menu, commandId)) action->setEnabled(enabled);
}

namespace {

void Rename(QMenu& menu, int commandId, const char* text) {
    if (QAction* action = Find(menu, commandId)) action->setText(QObject::tr(text));
}

void Check(QMenu& menu, int commandId, bool checked) {
    QAction* action = Find(menu, commandId);
    if (action == nullptr) return;
    // Fill makes plain actions, and a check mark needs a checkable one. This also makes the
    // unticked sort items checkable.
    action->setCheckable(true);
    action->setChecked(checked);
}

}  // namespace

// Expects a menu fresh from Build, with its texts still as in the tables. The order matters at the
// start: the lock item is found by its text, so it has to be removed before the renaming below
// could change that text. Once it is gone, the renaming finds no such id and does nothing.
void ChangeMenuItem(QMenu& menu, const MenuState& state) {
    // Every selected note locked: only the item reading "Lock" goes.
    if (state.kind == 6 && state.allLocked) {
        for (QAction* action : menu.actions()) {
            // Both sides go through the same translation, so the comparison holds in any language.
            // Only the top level is searched, which is where the tables put this item.
            if (action->menu() == nullptr && action->text() == QObject::tr(kLockText)) {
                menu.removeAction(action);
                delete action;
                break;
            }
        }
    }
    // The lock item of the one-note menu and of the several-notes menu alike.
    if (state.firstLocked) {
        Rename(menu, ID_NOTE_LOCK, kUnlockText);
        Rename(menu, ID_NOTES_LOCK, kUnlockText);
    }
    if (state.favoriteShown) {
        Rename(menu, ID_NOTE_FAVORITES, kRemoveFavoritesText);
        Rename(menu, ID_NOTES_FAVORITES, kRemoveFavoritesText);
    }
    // These are the ids of the one-note menu; the several-notes menu uses its own for favourites
    // and lock.
    if (state.firstOpen) {
        Enable(menu, ID_NOTE_EDITCOVER, false);
        Enable(menu, ID_NOTE_FAVORITES, false);
        Enable(menu, ID_NOTE_LOCK, false);
    }
    if (state.fixedCover) Enable(menu, ID_NOTE_EDITCOVER, false);
    if (state.scribletView) Enable(menu, ID_VIEWBY_TAGS, false);
    // The position in this array is the value of sortKey: 0 date, 1 name, 2 size, 3 favourites.
    // Reordering it would tick the wrong item.
    const int keys[] = {ID_SORT_DATE, ID_SORT_NAME, ID_SORT_SIZE, ID_SORT_FAVORITES};
    for (int key = 0; key < 4; ++key) Check(menu, keys[key], key == state.sortKey);
    // Sorting by favourites has no direction, so both direction items are greyed and unticked.
    // With sortKey 1 and sortOrder 0, Name and Ascending are ticked and both directions stay
    // enabled; with sortKey 3, Favourites alone is ticked, whatever sortOrder holds.
    const bool byFavourites = state.sortKey == 3;
    Enable(menu, ID_SORT_ASCENDING, !byFavourites);
    Enable(menu, ID_SORT_DESCENDING, !byFavourites);
    Check(menu, ID_SORT_ASCENDING, !byFavourites && state.sortOrder == 0);
    Check(menu, ID_SORT_DESCENDING, !byFavourites && state.sortOrder == 1);
}

// Keeps a point inside the list and replaces one outside it by the list's top left corner. An
// empty rectangle gives nothing to test against, so the point is returned as it came.
QPoint Placement(const QPoint& screenPoint, const QRect& listScreenRect) {
    if (listScreenRect.isEmpty()) return screenPoint;
    // QRect's right and bottom are the last pixels inside, hence the strict comparisons. For a
    // list at (100, 50) sized 200 by 100 they are 299 and 149: (299, 149) is kept, while (300, 60)
    // becomes (100, 50).
    const bool outside =
        screenPoint.x() < listScreenRect.left() || screenPoint.x() > listScreenRect.right() ||
        screenPoint.y() < listScreenRect.top() || screenPoint.y() > listScreenRect.bottom();
    return outside ? listScreenRect.topLeft() : screenPoint;
}

}  // namespace LibraryMenu
