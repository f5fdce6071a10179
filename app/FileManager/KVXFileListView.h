#pragma once

// The library's note list view: the content of one folder of the library, the favourite notes of
// the whole library or the Scriblet memos, as a grid of tiles over the view's background
// picture. It builds the rows from the library database in the frame's sort order, keeps them
// current when single files change, and tells the pane the title of what it lists.

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "FileManager/KVXListCtrl.h"
#include "FileManager/LibraryViews.h"

class QMenu;

class CKVXFileListView : public QWidget, public ICKVXFileListView {
    Q_OBJECT

public:
    // List types.
    static constexpr int kListFolder = 0;
    static constexpr int kListOpenedFolder = 1;
    static constexpr int kListFavorites = 3;
    static constexpr int kListScriblet = 19;
    static constexpr int kBackgroundPicture = 572;
    // A folder's listing reads at least this many rows before its first paint.
    static constexpr int kMinFirstRows = 64;

    explicit CKVXFileListView(QWidget* parent = nullptr);
    ~CKVXFileListView() override;

    CKVXListCtrl* listCtrl() const { return m_list; }

    // ICKVXFileListView.
    QWidget* Widget() override { return this; }
    void ReceiveFileInfo(const QString& folder, int listType) override;
    int GetItemCount() const override;
    QString GetFolder() const override { return m_currentFolder; }
    QString GetFirstSelectedPath() const override;
    QStringList GetAllCopyList() const override;
    QString GetItemPath(int row) const override;
    bool selectItemByPath(const QString& path) override;
    void UpdateChangedItem(const QString& path, int kind) override;
    void SelectAll() override { m_list->selectAll(); }
    void MarkSelectionCut(bool cut) override {
        if (cut)
            m_list->markSelectionCut();
        else
            m_list->clearCutMarks();
    }
    void NewFolder() override { OnCommonNewfolder(); }

    int GetListType() const { return m_listType; }
    void SetListType(int type) { m_listType = type; }
    void SetCurrentFolder(const QString& folder) { m_currentFolder = folder; }
    QString GetCurrentFolder() const { return m_currentFolder; }
    // The title sent with the last listing.
    QString LastTitle() const { return m_title; }

    // Lists the folder's rows for the list type; the number of rows.
    int makeList(const QString& folder, int type);
    // The sort commands of the context menu (32860 to 32866).
    void OnSortCommand(int id);
    // Refresh requests of message 1153 (0 to 3).
    void OnUmKvxfileviewEvent(int kind);

    // ---- Commands and the context menu ----
    // Selection kinds: 0 none, 1 one folder, 2 one unlocked note, 3 the Scriblet folder, 4 one
    // memo, 5 folders, 6 notes, 7 memos, 8 folders and notes, 9 memos with others, 10 one
    // locked note.
    int CheckSeletedItem() const;
    // The menu a request at the screen point opens ((-1, -1) from the keyboard) and where; null
    // when there is none. The frame learns the item the menu is for (1065).
    std::unique_ptr<QMenu> PrepareContextMenu(const QPoint& screenPoint, QPoint* at);
    // Shows it and runs the chosen command.
    void OnContextMenu(const QPoint& screenPoint);
    // Runs a command of the menus.
    void OnCommand(int id);
    // The library bar's questions for its delete and cut commands.
    bool CanDeleteSelection();
    bool CanCutSelection();

    // The application's commands (new notes, Scriblet memos, the frame's cover editing,
    // printing): the command id and the folder or note it is for.
    using CommandHandler = std::function<void(int id, const QString& path)>;
    void SetCommandHandler(CommandHandler handler) { m_handler = std::move(handler); }
    // Whether the path is a note open in an editor, and whether the folder holds one.
    using PathTest = std::function<bool(const QString&)>;
    void SetOpenNoteChecks(PathTest noteIsOpen, PathTest hasOpenNoteInFolder);

    // Printing and export have their windows: their items are offered (each off until set).
    void SetPrintAvailable(bool ready) { m_printReady = ready; }
    void SetExportAvailable(bool ready) { m_exportReady = ready; }
    void SetPrintExportAvailable(bool ready) { m_printReady = m_exportReady = ready; }

    void SetFolderRename();
    void SetNoteRename();
    void OnCommonNewfolder();
    void OnAddFavorites();
    void OnNoteLock();

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateNoteItem(const QString& path, int change);
    void updateFolderItem(const QString& path, int change);
    int RowFor(const QString& path, int change) const;
    // How many rows a folder's listing reads before its first paint.
    int FirstRows() const;

    bool NoteIsOpen(const QString& path) const;
    bool HoldsOpenNote(const QString& folder) const;
    bool CanActOn(const QStringList& paths) const;
    void Rename();
    void Copy(bool cut);

    CKVXListCtrl* m_list;
    CommandHandler m_handler;
    PathTest m_noteIsOpen;
    PathTest m_hasOpenNoteInFolder;
    bool m_printReady = false;
    bool m_exportReady = false;
    QString m_currentFolder;
    QString m_title;
    int m_listType = 0;
};
