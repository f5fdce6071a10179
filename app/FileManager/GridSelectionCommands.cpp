#include "FileManager/GridSelectionCommands.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "FileInfo/FileInfo.h"
#include "FileManager/EnterLock.h"
#include "FileManager/KVXFileManager.h"
#include "FileManager/KVXListCtrl.h"
#include "FileManager/KVXListModel.h"
#include "FileManager/LibraryItemData.h"
#include "FileManager/LibraryMenu.h"
#include "FileManager/LibraryMessages.h"

namespace GridSelectionCommands {

using namespace LibraryMenu;

bool IsDeleteCommand(int id) {
    return id == ID_NOTE_DELETE || id == ID_FOLDER_DELETE || id == ID_NOTES_DELETE ||
           id == ID_FOLDERS_DELETE || id == ID_MIXED_DELETE || id == ID_MEMO_DELETE ||
           id == ID_MEMOS_DELETE;
}
bool IsCutCommand(int id) {
    return id == ID_NOTE_CUT || id == ID_FOLDER_CUT || id == ID_FOLDERS_CUT || id == ID_MIXED_CUT ||
           id == ID_NOTES_CUT;
}
bool IsCopyCommand(int id) {
    return id == ID_NOTE_COPY || id == ID_FOLDER_COPY || id == ID_FOLDERS_COPY ||
           id == ID_MIXED_COPY || id == ID_NOTES_COPY;
}
bool IsPrintCommand(int id) {
    return id == ID_NOTE_PRINT || id == ID_NOTES_PRINT || id == ID_MEMO_PRINT ||
           id == ID_MEMOS_PRINT;
}
bool IsExportCommand(int id) {
    return id == ID_FOLDER_EXPORT || id == ID_NOTE_EXPORT || id == ID_MEMO_EXPORT ||
           id == ID_MEMOS_EXPORT;
}

int SelectionMenu(int kind) {
    switch (kind) {
        case 1:
            return kMenuFolder;
        case 2:
        case 10:
            return kMenuNote;
        case 3:
            return kMenuScribletFolder;
        case 4:
            return kMenuMemo;
        case 5:
            return kMenuFolders;
        case 6:
            return kMenuNotes;
        case 7:
            return kMenuMemos;
        case 8:
            return kMenuMixed;
        default:
            return 0;
    }
}

void ShowBox(QWidget* owner, const QString& text) {
    COneButtonDialog box(owner);
    box.SetTitle(QStringLiteral("Kavel"));
    box.SetMessage(text);
    box.m_strButtonText = KavelString(59441).isEmpty() ? QCoreApplication::translate("Kavel", "OK")
                                                       : KavelString(59441);
    box.DoModal();
}

void ToggleFavorites(CKVXListCtrl& list) {
    const std::vector<int> rows = list.SelectedRows();
    if (rows.empty() || list.isItemFolder(rows.front())) return;
    const QStringList paths = list.GetCopyList();
    if (paths.isEmpty()) return;
    bool add = false;
    if (paths.size() == 1) {
        const LibraryItemData* r = list.listModel()->record(rows.front());
        add = r == nullptr || !r->isFavorite;
    } else {
        for (const QString& path : paths)
            if (!FileInfo::isFavorite(path.toStdString())) add = true;
    }
    SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, UM_FM_FAVORITE,
                             reinterpret_cast<intptr_t>(&paths), add ? 1 : 0);
}

void LockSelection(CKVXListCtrl& list, QWidget* owner,
                   const std::function<bool(const QString&)>& noteIsOpen) {
    QStringList lockList;
    for (int row : list.SelectedRows())
        if (!list.isItemFolder(row)) lockList << list.getItemFullPath(row);
    if (lockList.isEmpty()) return;
    if (lockList.size() == 1 && FileInfo::isLocked(lockList.front().toStdString())) {
        const QString path = lockList.front();
        SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0, reinterpret_cast<intptr_t>(&path));
        for (;;) {
            CEnterUnlock dialog(owner);
            if (dialog.DoModal() != IDOK || dialog.m_bResult) return;
        }
    }
    // Open notes and notes locked already are left out, and named.
    QStringList left;
    QStringList kept;
    for (const QString& path : lockList) {
        if ((noteIsOpen && noteIsOpen(path)) || FileInfo::isLocked(path.toStdString()))
            left << QFileInfo(path).completeBaseName();
        else
            kept << path;
    }
    if (!left.isEmpty())
        ShowBox(owner, QCoreApplication::translate(
                           "Kavel", "These notes are open or locked already and are left out:") +
                           QLatin1Char('\n') + left.join(QStringLiteral(", ")));
    if (kept.isEmpty()) return;
    for (;;) {
        CEnterLock dialog(owner);
        dialog.m_paths = kept;
        if (dialog.DoModal() != IDOK || dialog.m_bResult) return;
    }
}

}  // namespace GridSelectionCommands
