#pragma once

// The recycle bin's page of the library: the notes and folders lying directly in the bin folder
// as a grid of tiles (a folder's drawn as deleted), from which the context menu's "Empty" and
// "Restore" send the selection to the file manager. It only lists, selects and forwards.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "FileManager/LibraryViews.h"

class CKVXListCtrl;
class QMenu;
class QAction;

class CDeletedFileListView : public QWidget, public ICDeletedFileListView {
    Q_OBJECT

public:
    enum Command : int { ID_DELETE_EMPTY = 32951, ID_DELETE_RESTORE = 32952 };
    static constexpr int kMenuOffsetX = 25;
    static constexpr int kMenuOffsetY = 80;

    explicit CDeletedFileListView(QWidget* parent = nullptr);
    ~CDeletedFileListView() override;

    // ICDeletedFileListView
    QWidget* Widget() override { return this; }
    // Rebuilds every row from the bin's rows, leaving out entries that no longer exist.
    void RedrawList() override;
    QString GetSelectedPath() const override { return getSelectedItemFullPath(); }
    bool selectItemByPath(const QString& path) override;
    QStringList GetCopyList() const override { return RequestList(); }
    int GetItemCount() const override;
    void SelectAll() override;

    QString getSelectedItemFullPath() const;
    int GetSelectedCount() const;
    void DeselectAll();
    CKVXListCtrl* ListCtrl() const { return m_list; }

    // The selected entries an Empty or Restore asks for: every selected row but the Scriblet
    // folder's.
    QStringList RequestList() const;
    // Runs a menu command: 1159 or 1160 to the file manager, then the rows are rebuilt.
    void OnCommand(int id);

    // Shows the menu at a global point and returns the chosen action (tests answer it; by
    // default the menu runs).
    using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPoint)>;
    void SetMenuRunner(MenuRunner runner) { m_menuRunner = std::move(runner); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool IsScribletEntry(int row) const;

    CKVXListCtrl* m_list;
    MenuRunner m_menuRunner;
};
