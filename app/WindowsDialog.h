#pragma once

// The windows dialog: the note windows of every tab group by their titles, to bring one to the
// front, save or close several at once. A window that refuses to close (its save question
// cancelled) stays in the list.

#include <QDialog>
#include <QList>
#include <QPointer>

class CMainFrame;
class QListWidget;
class QMdiSubWindow;
class QPushButton;

class CWindowsDialog : public QDialog {
    Q_OBJECT

public:
    explicit CWindowsDialog(CMainFrame& frame);
    ~CWindowsDialog() override;

    // Fills the list from the frame's note windows, the active one selected.
    void FillWindowList();
    // The chosen windows in list order.
    QList<QMdiSubWindow*> SelectedWindows() const;
    // Activates the first chosen window and closes the dialog.
    void OnActivate();
    // Saves each chosen window's note.
    void OnSave();
    // Closes each chosen window; the list is filled again after.
    void OnCloseWindows();

    QListWidget* GetWindowList() const { return m_list; }
    QPushButton* GetActivateButton() const { return m_activate; }
    QPushButton* GetSaveButton() const { return m_save; }
    QPushButton* GetCloseButton() const { return m_close; }

private:
    void UpdateButtons();

    CMainFrame& m_frame;
    QList<QPointer<QMdiSubWindow>> m_windows;
    QListWidget* m_list;
    QPushButton* m_activate;
    QPushButton* m_save;
    QPushButton* m_close;
    QPushButton* m_ok;
};
