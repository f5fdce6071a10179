#pragma once

// The program's main window: the MDI client in which notes are edited (up to four tab groups
// side by side), the menu bar, the docked library bar and tool pane, and the status bar with its
// text pane, progress pane and filler, over which the tag and zoom bars lie. One instance, made
// by the start-up and kept until the program ends. Other windows reach it through IMainFrame or
// through the program's messages.

#include <QDialog>
#include <QDockWidget>
#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "CommandRoute.h"
#include "MainFrameParts.h"
#include "MainFrmMenus.h"
#include "StatusMachine.h"
#include "SyncDrivers.h"
#include "sync/DBSyncManager.h"

class CKavelMessageEvent;
class CKavelToolBar;
class QAction;
class QLabel;
class QMimeData;
class QMdiArea;
class QMenu;
class QMdiSubWindow;
class QProgressBar;
class QSettings;
class QSplitter;
class QTabBar;
class QStatusBar;
class QTimer;

namespace ControlCore {
class FileSearch;
}

// The frame's operations for the windows that hold it, in their fixed order.
class IMainFrame : public QMainWindow {
    Q_OBJECT

public:
    using QMainWindow::QMainWindow;

    virtual QMainWindow* GetFrameWnd() = 0;
    virtual ControlCore::FileSearch* GetFileSearch() = 0;
    virtual void RestartAutoSyncTimer() = 0;
    virtual void OnEditCover() = 0;
    // Keeps the password prompt shown; 0 for null, else 1.
    virtual int SetPasswordDialog(QDialog* dialog) = 0;
    virtual bool HasPasswordDialog() = 0;
    virtual void FocusPasswordDialog() = 0;
    virtual void SetSpareValue(int value) = 0;
    virtual int GetSpareValue() = 0;
    // true removes the toolbar's My menu row; false builds it again and repaints the toolbar.
    virtual void ShowMyMenuButton(bool remove) = 0;
    virtual QRect GetPagePreviewRect() = 0;
    // Sends to the library bar; -1 without one. Declared twice, for both kinds of callers.
    virtual intptr_t SendToLibraryWindow(int message, intptr_t wParam, intptr_t lParam) = 0;
    virtual intptr_t SendToLibraryWindow(unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
    // Destroys the tag and zoom bars.
    virtual void CloseStatusBarTools() = 0;
    virtual bool IsLibraryTreeActive() = 0;
    virtual bool IsLibraryCommandEnabled(int id) = 0;
    virtual void RunLibraryCommand(int id) = 0;
    virtual void SetLibraryFocusFlag(bool flag) = 0;
    virtual bool GetLibraryFocusFlag() = 0;
    virtual int GetLibraryFlag() = 0;
    virtual void SetStatusText(const QString& text, int pane) = 0;
    virtual void ShowStatusProgress(bool show, int percent) = 0;
    virtual void ShowStatusSummary(const QString& text, int countN, int countM, int kind) = 0;
    virtual QStatusBar* GetStatusBar() = 0;
    virtual int NewFolder() = 0;
    virtual QString GetLibraryFolder() = 0;
    virtual void SetLibraryStopFlag(int flag) = 0;
    virtual int GetLibraryStopFlag() = 0;
    virtual QString GetLibraryItemPath(int index) = 0;
    // True unless the point (frame client coordinates) lies strictly inside the library bar.
    virtual bool IsOutsideLibrary(int x, int y) = 0;
    // Only the toolbar buttons of the commands that may be switched directly, when they exist.
    virtual void EnableToolbarButton(bool enable, int id) = 0;
    virtual bool IsLibraryFocused(int unused) = 0;
    virtual bool IsLibrarySearchFocused() = 0;
    virtual ControlCore::EditPageHelper* GetEditPageHelper() = 0;
    virtual void CancelMenuMode() = 0;
    virtual bool IsLibraryFloating() = 0;
    virtual bool IsLibraryWindowVisible() = 0;
    virtual void SetLibraryNotifyOnSave(bool notify) = 0;
    virtual bool IsLibraryNotifyOnSave() = 0;
};

class CMainFrame : public IMainFrame, public CCommandTarget {
    Q_OBJECT

public:
    static constexpr int kMinWidth = 1024;
    static constexpr int kMinHeight = 768;
    static constexpr int kStatusPaneCount = 3;
    static constexpr int kMaxTabGroups = 4;
    // Relay keys.
    static constexpr int kStatusBarKey = 0;
    static constexpr int kLibraryBarKey = 5;
    static constexpr int kFileManagerKey = 15;
    static constexpr int kImportExportKey = 16;
    // Timers, by their ids.
    enum TimerId : int {
        kAutoSyncTimer = 1,
        kSearchProgressTimer = 2,
        kStatusIdleTimer = 4,
        kSyncAnimationTimer = 5,
        kOpenedTimer = 6,
        kSavedTimer = 8,
        kTitleTimer = 11,
        kLibraryChangeTimer = 3365,
    };

    // The factory makes the windows of the other parts of the program; without one every slot
    // stays empty.
    explicit CMainFrame(std::unique_ptr<CMainFrameFactory> factory = nullptr,
                        QWidget* parent = nullptr);
    ~CMainFrame() override;

    // IMainFrame
    QMainWindow* GetFrameWnd() override { return this; }
    ControlCore::FileSearch* GetFileSearch() override { return m_fileSearch.get(); }
    void RestartAutoSyncTimer() override;
    void OnEditCover() override;
    // The new-note wizard in its mode (0 covers, 1 the default template, 2 the first run's
    // covers and template), through the frame's dialogs when a test gives them.
    void RunSelectCover(int mode, bool store);
    int SetPasswordDialog(QDialog* dialog) override;
    bool HasPasswordDialog() override;
    void FocusPasswordDialog() override;
    void SetSpareValue(int value) override { m_spareValue = value; }
    int GetSpareValue() override { return m_spareValue; }
    void ShowMyMenuButton(bool remove) override;
    QRect GetPagePreviewRect() override { return m_pagePreviewRect; }
    intptr_t SendToLibraryWindow(int message, intptr_t wParam, intptr_t lParam) override;
    intptr_t SendToLibraryWindow(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void CloseStatusBarTools() override;
    bool IsLibraryTreeActive() override;
    bool IsLibraryCommandEnabled(int id) override;
    void RunLibraryCommand(int id) override;
    void SetLibraryFocusFlag(bool flag) override { m_libraryFocusFlag = flag; }
    bool GetLibraryFocusFlag() override { return m_libraryFocusFlag; }
    int GetLibraryFlag() override;
    void SetStatusText(const QString& text, int pane) override;
    void ShowStatusProgress(bool show, int percent) override;
    void ShowStatusSummary(const QString& text, int countN, int countM, int kind) override;
    QStatusBar* GetStatusBar() override;
    int NewFolder() override;
    QString GetLibraryFolder() override;
    void SetLibraryStopFlag(int flag) override;
    int GetLibraryStopFlag() override;
    QString GetLibraryItemPath(int index) override;
    bool IsOutsideLibrary(int x, int y) override;
    void EnableToolbarButton(bool enable, int id) override;
    bool IsLibraryFocused(int unused) override;
    bool IsLibrarySearchFocused() override;
    ControlCore::EditPageHelper* GetEditPageHelper() override { return m_editPageHelper.get(); }
    void CancelMenuMode() override;
    bool IsLibraryFloating() override;
    bool IsLibraryWindowVisible() override;
    void SetLibraryNotifyOnSave(bool notify) override { m_notifyLibraryOnSave = notify; }
    bool IsLibraryNotifyOnSave() override { return m_notifyLibraryOnSave; }

    // The MDI client of the active tab group, and every group.
    QMdiArea* GetMdiClient() const;
    const std::vector<QMdiArea*>& GetTabGroups() const { return m_tabGroups; }
    // Adds a tab group (at most four); null when there are four.
    QMdiArea* AddTabGroup();
    // Moves a note's tab to the group (an index past the last makes a new group); the group, or
    // null when refused (there are four groups already: the tabs then gather in the active one).
    QMdiArea* MoveTabToGroup(QMdiSubWindow* child, int groupIndex);
    // Takes an emptied group off the list and deletes it later, cut off from this frame first.
    void RetireTabGroup(QMdiArea* group);
    // The active note window of the active group; null when none.
    QMdiSubWindow* GetActiveChild() const;

    // Status panes: 0 the text, 1 the progress, 2 the filler.
    QWidget* GetStatusPane(int pane) const;
    QString GetStatusPaneText(int pane) const;
    QProgressBar* GetStatusProgressBar() const { return m_progress; }
    bool IsStatusProgressEnabled() const { return m_progressEnabled; }
    int GetStatusState() const { return m_status.State(); }
    const CStatusMachine& GetStatusMachine() const { return m_status; }
    // The sync failure box while it shows.
    QDialog* GetFailureBox() const { return m_failureBox.data(); }
    // The tag and zoom bars over the status bar (created by the factory when a note is active).
    void CreateNoteTagInStatusBar();
    QWidget* GetTagBar() const { return m_tagBar.data(); }
    QWidget* GetZoomBar() const { return m_zoomBar.data(); }
    // Places the tag and zoom bars over the status bar.
    void RecalcStatusBarTools();

    // Windows of the other parts (null while their slot is empty).
    QDockWidget* GetLibraryBar() const { return m_libraryBar.data(); }
    QDockWidget* GetToolPane() const { return m_toolPane.data(); }
    QDockWidget* GetToolBarPane() const { return m_toolBarPane.data(); }
    QWidget* GetPagePreview() const { return m_pagePreview.data(); }
    int GetLibraryPanelHeight() const { return m_libraryPanelHeight; }
    // The library panel height for a client area: bottom - 216, at least 377, at most the height.
    static int LibraryPanelHeight(const QRect& client);

    // Windows the frame relays messages to by key (0 the status bar, 5 the library bar, 15 the
    // file manager, 16 import and export); null removes the key. A deleted window drops out.
    void SetKeyedWindow(int key, QObject* window);
    QObject* GetKeyedWindow(int key) const;

    // Commands: each command id is a QAction of the frame (made on first use). Triggering it
    // walks the route; UpdateCommandStates asks the route for every action's state, which the
    // frame does whenever the event queue empties.
    QAction* GetCommandAction(int id);
    bool OnCmdMsg(int id);
    void UpdateCommandStates();
    std::vector<CCommandTarget*> CommandRoute();

    // The frame's timers by id; each tick runs OnTimer.
    QTimer* GetTimer(int id) const;
    void OnTimer(int id);

    // Paths kept for the library (messages 1064 to 1067, 1374).
    const QString& GetSelectedNotePath() const { return m_selectedNotePath; }
    const QString& GetDropTargetPath() const { return m_dropTargetPath; }
    const QStringList& GetDraggedPaths() const { return m_draggedPaths; }

    // The foreground request of a second instance: restores a minimised frame, raises and
    // activates it.
    void BringToForeground();
    // Brings the library database into step with the data folder behind the busy veil
    // (MainFrmRefresh.cpp); does nothing while a refresh runs.
    void RunLibraryRefresh();
    // Files dropped on the frame, in order.
    void DropFiles(const QStringList& paths);
    // The local files of a drop (no folders, no remote addresses).
    static QStringList DroppedFilePaths(const QMimeData& data);

    // The window title with the account and the sync's percent (below 0: the program's name).
    void ShowSyncTitle(int percent);
    // That title for the sync type (1 the cloud, 2 Evernote); "" for other types (no change).
    static QString SyncTitle(int syncType, const QString& account, int percent);
    QMenu* GetTabMenu() const { return m_tabMenu; }
    // The toolbar's popups: My menu's hidden entries and the New drop-down (they delete
    // themselves when closed), and where they open.
    QMenu* BuildMyMenuPopup(QWidget* parent = nullptr);
    QMenu* BuildNewPopup(QWidget* parent = nullptr);
    void TrackPopupBelow(QMenu* menu, QWidget* button);
    // The main toolbar; null without one.
    CKavelToolBar* GetMainToolBar() const;
    // The dialogs the Tools and sign-out commands run (tests give recording ones).
    void SetFrameDialogs(std::unique_ptr<IFrameDialogs> dialogs) {
        m_frameDialogs = std::move(dialogs);
    }
    // The prompt OnEditCover runs for a locked note (tests answer it; else CCheckPasswordDlg).
    void SetPasswordPrompt(FramePasswordPrompt prompt) { m_passwordPrompt = std::move(prompt); }

    // Sign-in and sync: without sync drivers every operation answers 0 and changes nothing.
    bool HasSyncDrivers() const { return m_syncDrivers != nullptr; }
    void SetSyncDrivers(std::unique_ptr<ISyncDrivers> drivers);
    ISyncDrivers* GetSyncDrivers() const { return m_syncDrivers.get(); }
    // 1 to go on with the start-up, 0 to end it. A first run (as the start-up read it, or as
    // the profile tells) shows the welcome and the new-note wizard, and only then is stored as
    // done. Without sync drivers no service is chosen: the start-up goes on unsigned.
    int SignInAtStartup();
    int SignInAtStartup(bool firstRun);
    // How the first run's welcome runs (tests answer it; else CWelcomeDlg): IDOK for Start.
    using WelcomeRunner = std::function<int()>;
    void SetWelcomeRunner(WelcomeRunner runner) { m_welcomeRunner = std::move(runner); }
    // Whether this run's first-run dialogs have been answered.
    bool IsFirstRunDone() const { return m_firstRunDone; }
    // 1 success, 0 failure.
    int SignIn(int syncType);
    int SignOutQuiet();
    int SyncNow();
    // 1 when a stop ran, 0 when none was needed.
    int StopSyncWithWait();
    int SwitchAccount(int syncType);
    // Sign out's question when the library holds the account's synced notes: false when the
    // user keeps them (anything but OK). Agreed, the notes holding changes the server does not
    // have stay as local notes, as the question says.
    bool ConfirmSignOut(int syncType, const QString& account);
    // Closes the open notes that are synced notes, without saving them.
    void CloseSyncedNotes();
    // A tick of the auto-sync timer.
    void OnAutoSyncTick();
    // The profile settings file that holds General/IsFirstRun (empty: the user's settings).
    void SetProfileFile(const QString& file) { m_profileFile = file; }

    // The window's place, size and state and its panes' docks (the library's width, where the
    // Toolbox is docked or floats), kept in the settings from one run to the next. Restoring
    // before the frame is shown places it as it was; false when nothing usable was kept, and the
    // frame stays as made. A first run clears what an earlier one kept.
    void SaveLayout(QSettings& settings) const;
    bool RestoreLayout(QSettings& settings);
    static void ClearLayout(QSettings& settings);
    // The stop-sync veil while it shows.
    QDialog* GetStopSyncDialog() const;

protected:
    bool event(QEvent* event) override;
    // Answers one of the program's messages; the result goes back to a sender.
    virtual intptr_t OnKavelMessage(CKavelMessageEvent& message);
    // Closes every note window first; a note window that stays open keeps the frame open.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateMenus();
    // Ctrl+I imports while the library is the target (no note active, or the focus in the
    // library) and is italic in a note otherwise: the key goes to the action it runs, so the
    // menu shows it only where it works.
    void UpdateSharedKeys();
    void CreateStatusBar();
    void CreateServiceWindows();
    void RegisterCommands();
    void RegisterMenuCommands();
    // Moves the keyboard focus to the next (step 1) or previous (step -1) pane.
    void MoveFocusToPane(int step);
    // Whether the active note window or its view handles the command.
    bool ActiveChildHandles(int id);
    void NotifyActiveChild();
    void StatusMeasureAndSet(const QString& text);  // the forced text of the machine
    void SetStatusPaneWidth(int pane, int width);
    int StatusTextWidth(const QString& text) const;
    void EnableStatusProgress(bool enable);
    void OnSyncNotice(int event, int argument);
    void ShowSyncFailureBox(int failureClass);
    // A one-button box shown without a nested event loop; it deletes itself when closed.
    QDialog* OpenNoticeBox(const QString& title, const QString& message, const QString& sub,
                           const QString& button);
    QString StatusStateText(int state) const;
    void OnOpenProgress(int step, int percent, bool saving);
    void OnSearchProgress(int step);
    void OnNotePathChanged(const QString& oldPath, const QString& newPath);
    void OnDropDraggedPaths(const QPoint& point, bool libraryRelative);
    void OnIdle();
    // Whether the object lies in one of the tab groups (their tab bars included).
    bool IsTabGroupOf(QObject* object) const;
    // The tooltip of a note's tab (its document's title) and of a menu-bar button (its text);
    // "" where no tab or button lies.
    QString TabToolTip(QTabBar& tabs, const QPoint& at) const;
    QString MenuBarToolTip(const QPoint& at) const;
    bool IsNoteOpen() const;
    // Whether the command reaches what runs it: the import/export commands need the recording
    // dialogs of a test or the import/export window.
    bool ImportExportReachable(int id) const;
    // Whether the library bar shows or is pinned to its side (auto-hidden, slid in or not).
    bool IsLibraryShownOrPinned() const;
    void StartTimer(int id, int milliseconds);
    void KillTimer(int id);

    std::unique_ptr<CMainFrameFactory> m_factory;
    std::unique_ptr<CDBSyncManager> m_dbSyncManager;
    QSplitter* m_tabSplitter = nullptr;
    std::vector<QMdiArea*> m_tabGroups;
    QPointer<QMdiArea> m_activeTabGroup;
    QLabel* m_statusText = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_statusFiller = nullptr;
    bool m_progressEnabled = false;
    QHash<int, QAction*> m_actions;
    QMap<int, QPointer<QObject>> m_keyedWindows;
    QMap<int, QTimer*> m_timers;
    bool m_updatingCommands = false;

    QPointer<QDockWidget> m_toolBarPane;
    QPointer<QDockWidget> m_libraryBar;
    QPointer<QDockWidget> m_toolPane;
    QPointer<QWidget> m_tagBar;
    QPointer<QWidget> m_zoomBar;
    QPointer<QObject> m_fileManager;
    QPointer<QObject> m_importExport;
    QPointer<QWidget> m_syncToast;
    QPointer<QWidget> m_pagePreview;
    QPointer<QDialog> m_passwordDialog;
    QPointer<QDialog> m_failureBox;
    std::shared_ptr<ControlCore::EditPageHelper> m_editPageHelper;
    std::unique_ptr<ControlCore::FileSearch> m_fileSearch;

    CStatusMachine m_status;
    QString m_selectedNotePath;
    QString m_dropTargetPath;
    QStringList m_draggedPaths;
    QRect m_pagePreviewRect;
    int m_libraryPanelHeight = 0;
    int m_spareValue = 0;
    int m_toolPaneWanted = 1;
    int m_syncAnimationFrame = 0;
    int m_sortType = 0;
    int m_sortOrder = 1;
    int m_applicationLook = ID_VIEW_APPLOOK_KAVEL;
    bool m_libraryFocusFlag = false;
    bool m_notifyLibraryOnSave = true;
    int m_tabMoveInProgress = 0;
    QMenu* m_tabMenu = nullptr;
    std::unique_ptr<IFrameDialogs> m_frameDialogs;
    FramePasswordPrompt m_passwordPrompt;
    std::unique_ptr<ISyncDrivers> m_syncDrivers;
    QPointer<QDialog> m_stopSyncDialog;
    QString m_profileFile;
    WelcomeRunner m_welcomeRunner;
    bool m_firstRunDone = false;
};
