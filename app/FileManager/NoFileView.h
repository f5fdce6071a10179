#pragma once

// The empty-folder view (also the empty Scriblet folder's): "No notes" and how to make one, the
// folder's menu (new note, new note with template, new folder, import; only "New scriblet" in
// the Scriblet folder), pasting into the folder and importing files dropped on it.

#include <QTimer>
#include <functional>
#include <memory>

#include "FileManager/EmptyStateView.h"
#include "FileManager/LibraryViews.h"

class QMenu;

class CNoFileView : public CEmptyStateView, public INoFileView {
    Q_OBJECT

public:
    enum Command : int {
        ID_NEW_NOTE = 32848,
        ID_NEW_NOTE_WITH_TEMPLATE = 32849,
        ID_NEW_FOLDER = 32850,
        ID_IMPORT = 3364,
        ID_NEW_SCRIBLET = 3455,
        ID_PASTE = 32839,
        ID_VIEW_TAGS = 32857,
        ID_VIEW_TIME = 32858,
        ID_VIEW_LOCATION = 32859,
        ID_SORT_DATE = 32860,
        ID_SORT_NAME = 32861,
        ID_SORT_SIZE = 32862,
        ID_SORT_FAVORITES = 32863,
        ID_SORT_ASCENDING = 32865,
        ID_SORT_DESCENDING = 32866,
    };
    static constexpr int kPasteDelayMs = 500;

    explicit CNoFileView(QWidget* parent = nullptr);
    ~CNoFileView() override;

    void ReceiveNoFile(const QString& folderPath) override;
    QString FolderPath() const { return m_strFolderPath; }
    bool IsScribletFolder() const;

    QString TitleText() const override;
    QString BodyText() const override;

    // The application's new-note commands and the frame's new folder (the program installs
    // them); a command without a handler does nothing.
    void SetCommandHandler(std::function<void(int id, const QString& folder)> handler) {
        m_handler = std::move(handler);
    }
    void OnCommand(int id);
    // The menu for the current page, its items greyed as the page allows.
    std::unique_ptr<QMenu> BuildContextMenu();
    // Files dropped from the desktop, sent for import into the folder (even when none is left).
    void ImportDroppedFiles(const QList<QUrl>& urls);
    bool PastePending() const { return m_pasteTimer.isActive(); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnPasteTimer();

    QString m_strFolderPath;
    QTimer m_pasteTimer;
    std::function<void(int, const QString&)> m_handler;
};
