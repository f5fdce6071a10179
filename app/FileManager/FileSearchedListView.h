#pragma once

// The library search's results: one tile per hit in the note list's grid, in the search's order,
// hits of different folders side by side. The rows are the view's own copy: the library pane
// clears the search's results once the view has been filled.

#include <QString>
#include <QStringList>
#include <QWidget>

#include "FileManager/LibraryViews.h"

class CKVXListCtrl;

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

    CKVXListCtrl* listCtrl() const { return m_pList; }
    int GetItemCount() const;
    // The parent folder of the row added last.
    const QString& LastFolder() const { return m_strFolder; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    CKVXListCtrl* m_pList = nullptr;
    QString m_strFolder;
};
