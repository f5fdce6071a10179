#pragma once

// The library's note list control: a grid of tiles (icon mode, 137 x 190 cells, uniform sizes,
// static placement, extended selection) over one record per row. It draws each row's tile with
// the selection frame and the dimming of hot and cut rows, and turns mouse input into library
// requests: a double click opens a note or enters a folder, a short click on a note asks for
// its page preview, a drag carries the selected paths, files dropped from the desktop are
// imported. It never touches the library's files or database: everything goes through the
// frame's messages.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QListView>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "FileManager/KVXListModel.h"
#include "FileManager/LibraryViews.h"
#include "FileManager/TileLoader.h"

class CDropTarget;
class QMimeData;
class QUrl;

class CKVXListCtrl : public QListView {
    Q_OBJECT

public:
    static constexpr int kGridWidth = 137;
    static constexpr int kGridHeight = 190;
    static constexpr int kPreviewDelayMs = 250;
    // The wait between Ctrl+V and the paste it asks for.
    static constexpr int kPasteDelayMs = 500;
    // The selection frame around the cover: 88 x 129 at (+29, +19) of the tile, 5 pixels wide.
    static constexpr int kFrameLeft = 29;
    static constexpr int kFrameTop = 19;
    static constexpr int kFrameRight = 117;
    static constexpr int kFrameBottom = 148;
    static constexpr int kFramePen = 5;
    // The name under which a drag carries the selected paths.
    static constexpr const char* kDragFormat = "My";

    explicit CKVXListCtrl(QWidget* parent = nullptr);
    ~CKVXListCtrl() override;

    CKVXListModel* listModel() const { return m_model; }
    CTileLoader* tileLoader() const { return m_tiles; }

    // 0 the grid (the only presentation shown), 1 the list.
    int GetViewMode() const { return m_viewMode; }
    void SetViewMode(int mode) { m_viewMode = mode; }
    void SetListFolder(const QString& folder) { m_listFolder = folder; }
    QString getListFolderPath() const { return m_listFolder; }

    // Rows and records.
    void setLibraryItem(int row, const QString& fullPath, const QString& name,
                        const QString& folderPath, int pageCount, bool isFolder, bool isLocked,
                        bool isFavorite);
    QString getItemFullPath(int row) const;
    QString getItemName(int row) const;
    QString getItemFolderPath(int row) const;
    bool isItemFolder(int row) const;
    bool isItemLocked(int row) const;
    bool deleteAllItemData();
    // Deletes every row; the tiles asked for by the old rows are no longer made.
    void ClearRows();
    // Rows carry no text in the grid and show their own tile: nothing to change.
    void refreshItemLabels() {}

    // Rows of several folders side by side (search results): each tile shows, under it, the
    // folder its item lies in, and the row's tool tip says the same.
    void ShowLocations(bool show);
    bool ShowsLocations() const { return m_showLocations; }
    // The folder as the user knows it: "Library" for the library folder, "Library/A/B" for a
    // folder inside it, "Deleted Items/..." in the recycle bin, else the folder's own path.
    static QString LocationOf(const QString& folderPath);
    // Where a row's location is drawn, for a row drawn in the cell: under its tile.
    static QRect LocationRect(const QRect& cell);

    // Selection; rows in the order the list enumerates them, from the top.
    std::vector<int> SelectedRows() const;
    int SelectedCount() const;
    const QStringList& GetCopyList();
    const QStringList& GetAllCopyList();
    QString GetTargetPath() const;
    void deselectAll();
    // 1 the locked flag, any other value the favourite flag.
    bool selectionLacksFlag(int flag) const;
    void markSelectionCut();
    void clearCutMarks();
    // Selects and focuses the row alone.
    void SelectRow(int row);

    // Tiles: the row's tile, asked for when it has none yet; a request for it again.
    void EnsureTile(int row);
    void RefreshTile(int row);
    int HotItem() const { return m_hotItem; }

    // Whether a path is a note open in an editor, or a folder holding one (the application
    // answers; without it nothing counts as open).
    void SetOpenNoteCheck(std::function<bool(const QString&)> check) {
        m_openNote = std::move(check);
    }

    // The drag payload: the selected count as a 32-bit little-endian integer, then each path in
    // the archive form of a wide string (FF FE FF, the length in characters as one byte below
    // 255, else FF and 16 bits below 0xFFFE, else FF FF FF and 32 bits; then UTF-16LE).
    static QByteArray BuildDragPayload(int selectedCount, const QStringList& paths);
    // What a drag of the selection carries: false when nothing is to be dragged (the recycle
    // bin, or no path but the Scriblet folder's). notes gets the selected notes' paths, last
    // selected first; scribletOnly whether every path is a memo of a Scriblet folder.
    bool PrepareDrag(QByteArray* payload, QStringList* notes, bool* scribletOnly);

    // Files dropped from the desktop: the existing files among the local URLs, in order.
    static QStringList DroppedFiles(const QList<QUrl>& urls);
    // Sends them to the import window for the library's current folder (views 6 and 13 only);
    // false when nothing was sent.
    bool ImportDroppedFiles(const QList<QUrl>& urls);

    // Renaming. prepareRename: the row when it may be renamed (scrolled into view), else -1: rows
    // in the recycle bin, notes open in an editor, the Scriblet folder and its memos are not.
    int prepareRename(int row);
    // The rename dialog with the row's name and the limit; on OK, renameItem.
    void renameWithDialog(int row, int maxLength);
    // Cleans and checks the name and asks the file manager to rename; an existing folder of the
    // name is offered for merging, an existing note refuses. Nothing is ever renamed over an
    // existing entry.
    void renameItem(int row, const QString& newName);
    static bool containsInvalidFileNameChar(const QString& name);
    // Run (queued) when a rename meets a name in use and the user is to pick another.
    void SetRenameAgain(std::function<void()> again) { m_renameAgain = std::move(again); }
    int RenameIndex() const { return m_renameIndex; }

    // The drop target of the library's own drags over the list's rows.
    CDropTarget* dropTarget() const { return m_dropTarget.get(); }
    // The drag events' parts: the data, the drag's source in this process (null for another
    // program's), the point in the viewport and the keys held. The action to accept; whether
    // the drop was taken.
    Qt::DropAction DragOver(const QMimeData* data, const QObject* source, const QPoint& at,
                            Qt::KeyboardModifiers keys);
    bool Drop(const QMimeData* data, const QObject* source, const QPoint& at);

    // ---- Keyboard ----
    // Selects every selectable row: locked rows only in the recycle bin's search results, never
    // the Scriblet folder; rows of open notes keep their state. The status bar gets the counts.
    void selectAll() override;
    // Enter: opens the selected notes or enters the one selected folder.
    void openSelection();
    // Delete (with Ctrl: cut): the selection to the recycle bin, or out of it for good.
    void deleteSelection(bool ctrl);
    // F2: the rename of the one selected row, through its view.
    void renameSelection();
    // A letter or digit key (Qt::Key_0 to Key_9, Key_A to Key_Z): the Ctrl shortcuts (V, C, X,
    // A), otherwise, and when a shortcut is not taken, type-to-select.
    void onCharacterKey(int key, bool ctrl);
    // Selects the next row (cycling once, from the row after the first selected one) whose name
    // begins with the character; nothing without a match.
    void typeToSelect(QChar c);
    // Left and Right: false when the key is left to the list view's own movement.
    bool moveLeft(bool shift);
    bool moveRight(bool shift);
    void onShiftHomeEnd(bool home);
    // Whether a Ctrl+V waits for its paste.
    bool PastePending() const { return m_pasteTimer.isActive(); }
    // Whether the library search covers the recycle bin (the search results' control asks; by
    // default it does not).
    void SetSearchInTrashCheck(std::function<bool()> check) { m_searchInTrash = std::move(check); }
    // Type-to-select is by key code (onCharacterKey): the view's own search by text is off.
    void keyboardSearch(const QString&) override {}

    bool PreviewPending() const { return m_previewTimer.isActive(); }
    int PreviewInterval() const { return m_previewTimer.interval(); }
    bool DragStarted() const { return m_dragStarted; }

    static QString DataFolder();
    static QString ScribletFolder();
    static QString TrashFolder();
    // Whether the note lies in the Scriblet folder.
    static bool InScribletFolder(const QString& path);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    class Delegate;
    void OnPreviewTimer();
    void OnPasteTimer();
    void EnterFolder(const QString& path);
    // A refusal box for an open note or a folder holding one (strings 136 to 141); true when the
    // single path is such an entry.
    bool RefuseOpenEntry(const QString& path, int noteString);
    void CutPaths();
    bool Blocked(int row) const;
    bool IsOpen(const QString& path) const {
        return m_openNote && !path.isEmpty() && m_openNote(path);
    }
    void OnTileReady(const QString& path, qint64 modified, const QImage& tile, int serial);
    void OnSelectionChanged();
    bool UserSelecting() const;
    void Deselect(int row);
    QStringList CopyList(bool withMemos);

    CKVXListModel* m_model;
    CTileLoader* m_tiles;
    int m_viewMode = 0;
    QString m_listFolder;
    QStringList m_copyList;
    int m_hotItem = -1;
    int m_previousHotItem = -1;
    bool m_dragStarted = false;
    bool m_pressing = false;
    bool m_keySelecting = false;
    bool m_bulkSelecting = false;
    QTimer m_previewTimer;
    // Since the last left press: a press soon after it may be the second of a double click.
    QElapsedTimer m_lastPress;
    QTimer m_pasteTimer;
    std::function<bool()> m_searchInTrash;
    QRect m_previewItemRect;
    QHash<QString, int> m_tileSerial;
    int m_nextSerial = 0;
    std::function<bool(const QString&)> m_openNote;
    std::function<void()> m_renameAgain;
    bool m_showLocations = false;
    std::unique_ptr<CDropTarget> m_dropTarget;
    int m_renameIndex = -1;
};
