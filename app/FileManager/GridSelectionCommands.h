#pragma once

// The commands the note list and the search results run alike over their grid's selection.

#include <QString>
#include <functional>

class CKVXListCtrl;
class QWidget;

namespace GridSelectionCommands {

// The menu commands of each kind, whatever the selection they were offered for.
bool IsDeleteCommand(int id);
bool IsCutCommand(int id);
bool IsCopyCommand(int id);
bool IsPrintCommand(int id);
bool IsExportCommand(int id);

// The context menu for a selection kind (1 to 8 and 10, as the views' CheckSeletedItem answers);
// 0 for a kind with no menu of its own.
int SelectionMenu(int kind);

// The program's one-button box over the owner, with the text and OK.
void ShowBox(QWidget* owner, const QString& text);

// Favourites for the selected notes (nothing when the first selected row is a folder): added
// when one of them is not a favourite (a single note: by its row), else removed.
void ToggleFavorites(CKVXListCtrl& list);

// Lock for the selected notes: a single locked note asks for its password to unlock; otherwise
// open notes and notes locked already are left out and named, and the rest are locked.
void LockSelection(CKVXListCtrl& list, QWidget* owner,
                   const std::function<bool(const QString&)>& noteIsOpen);

}  // namespace GridSelectionCommands
