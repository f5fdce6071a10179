#pragma once

// The library search's results: one tile per hit in the note list's grid, in the search's order,
// hits of different folders side by side. The rows are the view's own copy: the library pane
// clears the search's results once the view has been filled.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "FileManager/LibraryViews.h"

class CKVXListCtrl;
class QMenu;

namespace ControlCore {
class FileSearch;
}

class CFileSearchedListView : public QWidget, public ICFileSearchedListView {
    Q_OBJECT

public:
    explicit CFileSearchedListView(QWidget* parent = nullptr);
    ~CFileSearchedListView() override;

    QWidget* Widget() override { return this; }
    // Fills the rows from a finished search; nothing changes for a null search or flag -1.
    void ReceiveFileInfo(ControlCore::FileSearch* search, int flag) override;
    QStringList GetAllCopyList() const override;
    QString GetItemPath(int row) const override;
    bool selectItemByPath(const QString& path) override;

    int GetItemCount() const override;
    void SelectAll() override;
    void MarkSelectionCut(bool cut) override;

    CKVXListCtrl* listCtrl() const { return m_pList; }
    // The parent folder of the row added last.
    const QString& LastFolder() const { return m_strFolder; }
    // The rows came from a search of the recycle bin.
    bool IsBinSearch() const { return m_binSearch; }
    QString getSelectedItemFullPath() const;

    // ---- Commands and the context menu ----
    // The recycle bin's menu is not shown for a request this close to the view's top.
    static constexpr int kBinMenuTop = 36;
    // Results beyond this many rows (and beyond the first screens) are made after the first
    // paint.
    static constexpr int kMinFirstRows = 64;
    // Selection kinds as the note list's: 0 none, 1 one folder, 2 one unlocked note, 3 the
    // Scriblet folder, 4 one memo, 5 folders, 6 notes, 7 memos, 8 folders and notes, 9 memos
    // with others, 10 one locked note.
    int CheckSeletedItem() const;
    // The menu a request at the point opens and where (screen coordinates); null when none is
    // shown. A keyboard request is (-1, -1); a mouse request's point is in view coordinates.
    std::unique_ptr<QMenu> PrepareContextMenu(const QPoint& viewPoint, QPoint* at);
    // Shows it and runs the chosen command.
    void OnContextMenu(const QPoint& viewPoint);
    void OnCommand(int id);
    bool CanDeleteSelection();
    bool CanCutSelection();
    // The rename dialog's length limit for the row.
    int RenameLimit(int row) const;
    void SetFolderRename();
    void SetNoteRename();
    void OnAddFavorites();
    void OnNoteLock();
    // Makes the first selected row's tile again.
    void UpdateItemImage();

    // The application's commands (new notes, Scriblet memos, the frame's cover editing), as the
    // note list's: the command id and the folder or note it is for.
    using CommandHandler = std::function<void(int id, const QString& path)>;
    void SetCommandHandler(CommandHandler handler) { m_handler = std::move(handler); }
    using PathTest = std::function<bool(const QString&)>;
    void SetOpenNoteChecks(PathTest noteIsOpen, PathTest hasOpenNoteInFolder);
    // Printing and export have their windows: their items are offered (each off until set).
    void SetPrintAvailable(bool ready) { m_printReady = ready; }
    void SetExportAvailable(bool ready) { m_exportReady = ready; }
    void SetPrintExportAvailable(bool ready) { m_printReady = m_exportReady = ready; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The rows made before the first paint: the visible screen's and the next page's.
    int FirstRows() const;
    std::unique_ptr<QMenu> PrepareBinMenu(const QPoint& viewPoint, QPoint* at);
    QPoint KeyboardPoint(int row) const;
    bool NoteIsOpen(const QString& path) const;
    bool HoldsOpenNote(const QString& folder) const;
    bool CanActOn(const QStringList& paths) const;
    void Rename();
    void Copy(bool cut);

    CKVXListCtrl* m_pList = nullptr;
    QString m_strFolder;
    bool m_binSearch = false;
    CommandHandler m_handler;
    PathTest m_noteIsOpen;
    PathTest m_hasOpenNoteInFolder;
    bool m_printReady = false;
    bool m_exportReady = false;
};
