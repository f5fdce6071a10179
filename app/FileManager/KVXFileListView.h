#pragma once

// The library's note list view: the content of one folder of the library, the favourite notes of
// the whole library or the Scriblet memos, as a grid of tiles over the view's background
// picture. It builds the rows from the library database in the frame's sort order, keeps them
// current when single files change, and tells the pane the title of what it lists.

#include <QImage>
#include <QString>
#include <QWidget>

#include "FileManager/KVXListCtrl.h"
#include "FileManager/LibraryViews.h"

class CKVXFileListView : public QWidget, public ICKVXFileListView {
    Q_OBJECT

public:
    // List types.
    static constexpr int kListFolder = 0;
    static constexpr int kListOpenedFolder = 1;
    static constexpr int kListFavorites = 3;
    static constexpr int kListScriblet = 19;
    static constexpr int kBackgroundPicture = 572;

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

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateNoteItem(const QString& path, int change);
    void updateFolderItem(const QString& path, int change);
    int RowFor(const QString& path, int change) const;

    CKVXListCtrl* m_list;
    QImage m_background;
    QString m_currentFolder;
    QString m_title;
    int m_listType = 0;
};
