/*
 * Answers whether a library command is enabled by looking its id up in a table and running the
 * rule found there on a snapshot of the pane. The rules choose by viewType, then read the fields
 * that belong to that page: the tree's node, the note list, the search results or the recycle bin.
 * CutRule, ExportRule and PrintRule judge a list of selected paths, so the note list and the
 * search results get the same treatment. Nothing is kept between calls, but several rules query
 * the disk, so the same snapshot can give another answer once files change.
 */
#include "LibraryCommandRules.h"

#include <QFileInfo>

#include "CommandRoute.h"
#include "Common/CommonUtil.h"
#include "FileManager/FolderTreeModel.h"
#include "FileManager/LibraryTreeView.h"
#include "LibraryBar.h"
#include "LibraryCoreQt.h"

namespace LibraryCommandRules {

namespace {

using State = LibraryCommandState;

// These pages share the one note list, so listRows describes whichever of them is showing.
bool IsListPage(int type) {
    return type == kViewFolder || type == kViewFavorites || type == kViewScriblet;
}

// With no callback set, a note counts as not open; the test comes first because calling an empty
// std::function throws.
bool Open(const State& s, const QString& path) {
    return s.noteIsOpen && s.noteIsOpen(path);
}

// One selected row that cannot be cut or deleted: an open note, a folder holding one, or the
// Scriblet folder.
bool EntryBlocked(const State& s, const QString& path) {
    // The match is exact: the Scriblet folder itself is blocked, while notes inside it go on to
    // the checks below.
    if (path == CLibraryTreeView::ScribletFolder()) return true;
    if (Open(s, path)) return true;
    return QFileInfo(path).isDir() && s.folderHoldsOpen && s.folderHoldsOpen(path);
}

// Several rows may always be cut or deleted (the file manager keeps what is open); one row unless
// it is blocked.
int CutRule(const State& s, const QStringList& paths) {
    if (paths.isEmpty()) return 0;
    if (paths.size() > 1) return 1;
    return EntryBlocked(s, paths.front()) ? 0 : 1;
}

// Several unlocked plain notes, several Scriblet notes, or one folder holding notes; checkLocked:
// a folder with a locked note below it does not export.
int ExportRule(const QStringList& paths, bool checkLocked) {
    if (paths.isEmpty()) return 0;
    // The && skips the look below the folder when checkLocked is false.
    auto lockedBelow = [checkLocked](const QString& folder) {
        return checkLocked && hasLockedNotes(folder);
    };
    if (paths.size() == 1) {
        const QString& path = paths.front();
        if (QFileInfo(path).isFile()) return IsLockedNote(path) ? 0 : 1;
        // Reached for a folder, or for a path that is no longer a file; with no notes counted
        // there is nothing to export.
        if (getNoteCount(path) <= 0) return 0;
        return lockedBelow(path) ? 0 : 1;
    }
    int counted = 0;
    bool plain = false, scriblet = false, folder = false;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) continue;
        if (info.isDir()) {
            // A folder passes only as the first existing row, and its flag then refuses whatever
            // note follows. So {note, folder} stops here with counted at 1, and {folder, note}
            // stops at the note's own test.
            if (counted > 0 || lockedBelow(path)) return 0;
            folder = true;
        } else if (IsScribletNote(path)) {
            if (plain || folder) return 0;
            scriblet = true;
        } else {
            if (scriblet || folder || IsLockedNote(path)) return 0;
            plain = true;
        }
        // Paths gone from the disk never get here, so a stale row ahead of a folder does not make
        // the folder count as second.
        ++counted;
    }
    return 1;
}

// One note that exists as a file, or several notes all of one kind (plain or Scriblet) and no
// folder. A locked note prints only while it is open in an editor: its pages cannot be read
// otherwise.
int PrintRule(const State& s, const QStringList& paths) {
    if (paths.isEmpty()) return 0;
    auto lockedShut = [&s](const QString& path) { return IsLockedNote(path) && !Open(s, path); };
    if (paths.size() == 1) {
        const QString& path = paths.front();
        if (!QFileInfo(path).isFile() || lockedShut(path)) return 0;
        const QString scriblet = CLibraryTreeView::ScribletFolder();
        // Past the test above, a locked note must be open. As a single row, one below the Scriblet
        // folder is refused even so, where another open locked note would print.
        if (path != scriblet && PathIsAtOrBelow(path, scriblet) && IsLockedNote(path)) return 0;
        return 1;
    }
    bool plain = false, scriblet = false;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) continue;
        // One folder or one locked note that is not open refuses the whole selection, not just its
        // own row.
        if (info.isDir() || lockedShut(path)) return 0;
        if (IsScribletNote(path)) {
            if (plain) return 0;
            scriblet = true;
        } else {
            if (scriblet) return 0;
            plain = true;
        }
    }
    return 1;
}

// CanPrint does not look at the printer, so the check is added here for the command ids; a direct
// caller of CanPrint gets the answer for the selection alone.
int PrintWithPrinter(const State& s) {
    return s.printer ? CanPrint(s) : 0;
}

int Always(const State&) {
    return 1;
}

// The command pairs: every id of a command gets its rule's answer.
struct CommandRule {
    int id;
    int (*rule)(const State&);
};
// A menu id and its toolbar twin name the same function, which keeps the two in step. A new
// command needs a row here, or Enabled reports it as disabled.
constexpr CommandRule kCommandRules[] = {
    {ID_TB_NEW, CanNewItem},
    {ID_FILE_NEW_NOTE, CanNewNote},
    {ID_FILE_NEW_NOTE_TEMPLATE, CanNewNote},
    {ID_TB_NEW_TEMPLATE, CanNewNote},
    {ID_TB_NEW_KIND_NOTE, CanNewNote},
    {ID_FILE_NEW_SCRIBLET, CanNewScriblet},
    {ID_TB_NEW_KIND_SCRIBLET, CanNewScriblet},
    {ID_FILE_NEW_FOLDER, CanNewFolder},
    {ID_TB_NEW_FOLDER, CanNewFolder},
    {ID_FILE_IMPORT_KAVEL, CanImport},
    {ID_FILE_IMPORT_GOOGLE, CanImport},
    {ID_TB_IMPORT, CanImport},
    {ID_FILE_EXPORT_IMAGES, CanExport},
    {ID_FILE_EXPORT_GOOGLE, CanExport},
    {ID_TB_EXPORT, CanExport},
    {ID_FILE_PRINT, PrintWithPrinter},
    {ID_TB_PRINT, PrintWithPrinter},
    {ID_EDIT_CUT, CanCut},
    {ID_TB_CUT, CanCut},
    {ID_EDIT_COPY, CanCopy},
    {ID_TB_COPY, CanCopy},
    {ID_EDIT_PASTE, CanPaste},
    {ID_TB_PASTE, CanPaste},
    {ID_EDIT_DELETE, CanDelete},
    {ID_TB_DELETE, CanDelete},
    {ID_EDIT_FIND, Always},
    {ID_EDIT_SELECT_ALL, CanSelectAll},
};

}  // namespace

int Enabled(const State& s, int id) {
    for (const CommandRule& r : kCommandRules)
        if (r.id == id) return r.rule(s);
    return 0;
}

// In the tree, kinds 19 and 20 and the Scriblet page accept a new item only while the New button
// makes Scriblet memos. Elsewhere the page number decides: 6 falls outside 7 to 12 and gives 1, 9
// falls inside and gives 0.
int CanNewItem(const State& s) {
    switch (s.viewType) {
        case kViewTree:
            switch (s.nodeKind) {
                case -1:
                    return 1;
                case 3:
                case 4:
                case 5:
                case 16:
                case 17:
                case 18:
                    return 0;
                case 19:
                case 20:
                    return s.newIsScriblet ? 1 : 0;
                default:
                    return 1;
            }
        case kViewScriblet:
            return s.newIsScriblet ? 1 : 0;
        default:
            return s.viewType >= 7 && s.viewType <= 12 ? 0 : 1;
    }
}

int CanNewNote(const State& s) {
    if (s.viewType == kViewTree) {
        const int k = s.nodeKind;
        return (k >= 3 && k <= 5) || (k >= 16 && k <= 20) ? 0 : 1;
    }
    return s.viewType < 7 || s.viewType > 13 ? 1 : 0;
}

// Differs from CanNewNote just at the Scriblet places: node kinds 19 and 20 and page 13 are
// refused there and allowed here.
int CanNewScriblet(const State& s) {
    if (s.viewType == kViewTree) {
        const int k = s.nodeKind;
        return (k >= 3 && k <= 5) || (k >= 16 && k <= 18) ? 0 : 1;
    }
    return s.viewType >= 7 && s.viewType <= 12 ? 0 : 1;
}

int CanNewFolder(const State& s) {
    return s.paneHidden ? 0 : CanNewNote(s);
}

// Looser than the rules for new notes: kinds 3 to 5 and the favorites, tag and time pages still
// allow an import.
int CanImport(const State& s) {
    if (s.viewType == kViewTree) return s.nodeKind >= 16 && s.nodeKind <= 18 ? 0 : 1;
    return s.viewType == kViewSearchTrash || s.viewType == kViewRecycleBin ? 0 : 1;
}

int CanCopy(const State& s) {
    if (s.paneHidden) return 0;
    switch (s.viewType) {
        case kViewTree: {
            const int k = s.nodeKind;
            return k == -1 || k == 0 || k == 3 || k >= 16 ? 0 : 1;
        }
        case kViewFolder:
        case kViewFavorites:
            if (!s.hasList || s.listPaths.isEmpty()) return 0;
            // Only the first selected path is compared with the Scriblet folder.
            return s.listFirst == CLibraryTreeView::ScribletFolder() ? 0 : 1;
        case kViewSearch:
            return s.searchOutsideTrash && s.searchShown && !s.searchPaths.isEmpty() ? 1 : 0;
        default:
            return 0;
    }
}

int CanCut(const State& s) {
    if (s.paneHidden) return 0;
    switch (s.viewType) {
        case kViewTree:
            // The tree's own answer is passed on unchanged, so it has to be 0 or 1 already to keep
            // what the header promises.
            return s.treeCanCut;
        case kViewFolder:
        case kViewFavorites:
            return s.hasList ? CutRule(s, s.listPaths) : 0;
        case kViewSearch:
            return s.searchOutsideTrash && s.searchShown ? CutRule(s, s.searchPaths) : 0;
        default:
            return 0;
    }
}

// Covers more pages than CanCut: the Scriblet list, a search inside the recycle bin and the bin
// itself. Bin entries skip CutRule, so no open-note check applies to them.
int CanDelete(const State& s) {
    if (s.paneHidden) return 0;
    switch (s.viewType) {
        case kViewTree:
            return s.treeCanDelete;
        case kViewFolder:
        case kViewFavorites:
        case kViewScriblet:
            return s.hasList ? CutRule(s, s.listPaths) : 0;
        case kViewSearch:
        case kViewSearchTrash:
            return s.searchShown ? CutRule(s, s.searchPaths) : 0;
        case kViewRecycleBin:
            return s.hasBin && !s.binPaths.isEmpty() ? 1 : 0;
        default:
            return 0;
    }
}

int CanPaste(const State& s) {
    if (s.paneHidden) return 0;
    switch (s.viewType) {
        case kViewTree: {
            const int k = s.nodeKind;
            // The library root and plain folders depend on the pane's flag; for other nodes the
            // tree decides.
            if (k == kKindLibraryRoot || k == kKindFolder) return s.pasteReady ? 1 : 0;
            return s.treeCanPaste;
        }
        case kViewFolder: {
            if (!s.hasList) return 0;
            if (s.listFirst == CLibraryTreeView::ScribletFolder()) return 0;
            // An empty first path also passes, so this page can take a paste without a selected
            // row, whereas the search page below needs one.
            if (s.listFirst.isEmpty() || QFileInfo(s.listFirst).isDir())
                return s.pasteReady ? 1 : 0;
            return 0;
        }
        case kViewSearch: {
            if (!s.searchOutsideTrash || !s.searchShown || s.searchPaths.isEmpty()) return 0;
            return !QFileInfo(s.searchPaths.front()).isFile() && s.pasteReady ? 1 : 0;
        }
        default:
            return 0;
    }
}

int CanExport(const State& s) {
    if (s.paneHidden) return 0;
    switch (s.viewType) {
        case kViewTree: {
            const int k = s.nodeKind;
            if (k == -1 || k == 0 || k == 3 || (k >= 16 && k <= 19)) return 0;
            const QFileInfo info(s.nodePath);
            if (!info.exists()) return 1;
            if (info.isFile()) return IsLockedNote(s.nodePath) ? 0 : 1;
            return getNoteCount(s.nodePath) >= 1 && !hasLockedNotes(s.nodePath) ? 1 : 0;
        }
        case kViewFolder:
        case kViewFavorites:
        case kViewScriblet:
            // The last argument is true only for the folder page, so favorites and Scriblet lists
            // export a folder without looking for locked notes below it.
            return s.hasList ? ExportRule(s.listPaths, s.viewType == kViewFolder) : 0;
        case kViewSearch:
            return s.hasSearch ? ExportRule(s.searchPaths, true) : 0;
        default:
            return 0;
    }
}

int CanPrint(const State& s) {
    if (s.paneHidden) return 0;
    switch (s.viewType) {
        case kViewTree: {
            const int k = s.nodeKind;
            if (k != kKindNote && k != kKindFavoriteNote && k != kKindScribletMemo) return 0;
            if (!IsLockedNote(s.nodePath)) return 1;
            return Open(s, s.nodePath) ? 1 : 0;
        }
        case kViewFolder:
        case kViewFavorites:
        case kViewScriblet:
            // While an empty-state view shows, the paths in the snapshot are not considered at
            // all.
            if (s.emptyStateShown || !s.hasList) return 0;
            return PrintRule(s, s.listPaths);
        case kViewSearch:
            if (s.emptyStateShown || !s.hasSearch) return 0;
            return PrintRule(s, s.searchPaths);
        default:
            return 0;
    }
}

// The note list and the bin need at least one row, but search results only need to be showing.
// Unlike the cut, copy and delete rules, this one does not consult paneHidden.
int CanSelectAll(const State& s) {
    if (IsListPage(s.viewType)) return s.hasList && s.listRows > 0 ? 1 : 0;
    if (s.viewType == kViewSearch || s.viewType == kViewSearchTrash) return s.searchShown ? 1 : 0;
    if (s.viewType == kViewRecycleBin) return s.hasBin && s.binRows > 0 ? 1 : 0;
    return 0;
}

}  // namespace LibraryCommandRules
