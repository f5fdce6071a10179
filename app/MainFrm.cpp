#include "MainFrm.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDockWidget>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWindow>

#include "AppFont/AppFont.h"
#include "Application.h"
#include "Common/CheckPasswordDlg.h"
#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "FileManager/DropTarget.h"
#include "FileSearch/FileSearch.h"
#include "KavelDockablePane.h"
#include "ToolBar/KavelToolBarPane.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr const char* kApplicationLookKey = "ApplicationLook";
// The commands whose toolbar buttons may be switched directly.
constexpr int kDirectToolbarButtons[] = {
    ID_TB_NEW,   ID_TB_NEW_TEMPLATE, ID_TB_NEW_FOLDER, ID_TB_IMPORT, ID_TB_EXPORT,
    ID_TB_PRINT, ID_TB_CUT,          ID_TB_COPY,       ID_TB_PASTE,  ID_TB_DELETE};
// Keys that reach the focused window before any accelerator of the frame.
constexpr int kWindowFirstKeys[] = {Qt::Key_A, Qt::Key_C, Qt::Key_V,
                                    Qt::Key_X, Qt::Key_Z, Qt::Key_Y};

bool IsWindowFirstKey(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Delete) return true;
    if ((key.modifiers() & Qt::ControlModifier) == 0) return false;
    for (int k : kWindowFirstKeys) {
        if (key.key() == k) return true;
    }
    return false;
}

}  // namespace

CMainFrameFactory::~CMainFrameFactory() = default;
namespace {

// The main toolbar pane as the frame reaches it: its commands run along the frame's route, and a
// button is enabled as the frame's action of its command is after the idle update.
class CMainToolBarPane : public CKavelToolBarPane,
                         public IMainToolBar,
                         private IToolBarCommandTarget {
public:
    explicit CMainToolBarPane(CMainFrame& frame) : m_frame(&frame) {}

    bool Attach() {
        if (!Create(QStringLiteral("KavelToolBarPane"), m_frame)) return false;
        AttachRoute(this,
                    [this](int id) { return m_frame ? m_frame->GetCommandAction(id) : nullptr; });
        return true;
    }

    void ShowMyMenuRow(bool remove) override { CKavelToolBarPane::ShowMyMenuRow(remove); }
    QWidget* FindButton(int id) const override { return CKavelToolBarPane::FindButton(id); }
    void SetSyncFrame(int frame) override { CKavelToolBarPane::SetSyncFrame(frame); }

private:
    void ExecuteCommand(int id) override {
        if (m_frame) m_frame->OnCmdMsg(id);
    }
    int QueryCommandState(int id) override {
        QAction* action = m_frame ? m_frame->GetCommandAction(id) : nullptr;
        return action != nullptr && action->isEnabled() ? 1 : 0;
    }

    QPointer<CMainFrame> m_frame;
};

}  // namespace

QDockWidget* CMainFrameFactory::CreateToolBarPane(CMainFrame& frame) {
    auto* pane = new CMainToolBarPane(frame);
    if (!pane->Attach()) {
        delete pane;
        return nullptr;
    }
    return pane;
}
QDockWidget* CMainFrameFactory::CreateLibraryBar(CMainFrame&) {
    return nullptr;
}
QDockWidget* CMainFrameFactory::CreateToolPane(CMainFrame&) {
    return nullptr;
}
QWidget* CMainFrameFactory::CreateTagBar(CMainFrame&, QWidget*) {
    return nullptr;
}
QWidget* CMainFrameFactory::CreateZoomBar(CMainFrame&, QWidget*) {
    return nullptr;
}
QObject* CMainFrameFactory::CreateFileManager(CMainFrame&) {
    return nullptr;
}
QObject* CMainFrameFactory::CreateImportExport(CMainFrame&) {
    return nullptr;
}
QWidget* CMainFrameFactory::CreateSyncToast(CMainFrame&) {
    return nullptr;
}
QWidget* CMainFrameFactory::CreatePagePreview(CMainFrame&, const QString&, const QRect&) {
    return nullptr;
}
std::shared_ptr<ControlCore::EditPageHelper> CMainFrameFactory::CreateEditPageHelper(CMainFrame&) {
    return nullptr;
}
int CMainFrameFactory::OpenNote(const QString& path, int, int, int) {
    ORVI_LOG(1, kLogPrefix, "No open-note operation for %s", path.toUtf8().constData());
    return 0;
}
INoteDocument* CMainFrameFactory::FindOpenDocument(const QString&) {
    return nullptr;
}

CMainFrame::CMainFrame(std::unique_ptr<CMainFrameFactory> factory, QWidget* parent)
    : IMainFrame(parent),
      m_factory(factory ? std::move(factory) : std::make_unique<CMainFrameFactory>()),
      m_fileSearch(std::make_unique<ControlCore::FileSearch>()) {
    setWindowTitle(QStringLiteral("Kavel"));
    setObjectName(QStringLiteral("MainFrame"));
    setMinimumSize(kMinWidth, kMinHeight);
    resize(kMinWidth, kMinHeight);
    setAcceptDrops(true);
    m_applicationLook =
        QSettings().value(QLatin1String(kApplicationLookKey), ID_VIEW_APPLOOK_KAVEL).toInt();

    // Tab groups side by side; the first one always exists.
    m_tabSplitter = new QSplitter(Qt::Horizontal, this);
    m_tabSplitter->setObjectName(QStringLiteral("MDIClient"));
    m_tabSplitter->setChildrenCollapsible(false);
    setCentralWidget(m_tabSplitter);
    AddTabGroup();

    for (int id : {kAutoSyncTimer, kSearchProgressTimer, kStatusIdleTimer, kSyncAnimationTimer,
                   kOpenedTimer, kSavedTimer, kTitleTimer, kLibraryChangeTimer}) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QStringLiteral("Timer%1").arg(id));
        connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
        m_timers.insert(id, timer);
    }

    RegisterCommands();
    CreateMenus();
    CreateStatusBar();

    if (QDockWidget* pane = m_factory->CreateToolBarPane(*this)) {
        m_toolBarPane = pane;
        pane->setObjectName(QStringLiteral("KavelToolBarPane"));
        addDockWidget(Qt::TopDockWidgetArea, pane);
    }
    CreateServiceWindows();

    // The relays reach this frame while it lives; the command states follow the route whenever
    // the event queue empties.
    SetMainFrameWindow(this);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CMainFrame::OnIdle);
    }
    qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame() {
    qApp->removeEventFilter(this);
    // The tab groups outlive this body; they must not reach back into it while they go.
    for (QMdiArea* group : m_tabGroups) disconnect(group, nullptr, this, nullptr);
    if (GetMainFrameWindow() == this) {
        SetMainFrameWindow(nullptr);
    }
    if (NoteOptions() != nullptr) NoteOptions()->m_syncRunning = false;
    // The library pane's search runs on the frame's file search, which goes with this body's
    // members: the pane goes first (child widgets would go only after them).
    delete m_libraryBar.data();
    delete m_importExport.data();
    delete m_fileManager.data();
    m_editPageHelper.reset();
    // The windows' font table goes with the frame; the engine's stays with the notes that use it.
    AppFont::close();
}

int CMainFrame::LibraryPanelHeight(const QRect& client) {
    const int height = std::max(client.bottom() + 1 - 216, 377);
    return std::min(height, client.height());
}

void CMainFrame::CreateServiceWindows() {
    if (QObject* fileManager = m_factory->CreateFileManager(*this)) {
        m_fileManager = fileManager;
        if (fileManager->parent() == nullptr) fileManager->setParent(this);
        SetKeyedWindow(kFileManagerKey, fileManager);
    }
    if (QObject* importExport = m_factory->CreateImportExport(*this)) {
        m_importExport = importExport;
        if (importExport->parent() == nullptr) importExport->setParent(this);
        SetKeyedWindow(kImportExportKey, importExport);
    }
    // The library bar: the My menu row first, then the panel height from the client area.
    ShowMyMenuButton(false);
    m_libraryPanelHeight = LibraryPanelHeight(rect());
    if (QDockWidget* library = m_factory->CreateLibraryBar(*this)) {
        m_libraryBar = library;
        library->setObjectName(QStringLiteral("LibraryBar"));
        library->setWindowTitle(tr("List"));
        library->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        // No pane of the frame can be closed by the user.
        library->setFeatures(library->features() & ~QDockWidget::DockWidgetClosable);
        addDockWidget(Qt::LeftDockWidgetArea, library);
        resizeDocks({library}, {310}, Qt::Horizontal);
        SetKeyedWindow(kLibraryBarKey, library);
    }
    if (QWidget* toast = m_factory->CreateSyncToast(*this)) {
        m_syncToast = toast;
        toast->hide();
    }
    if (QDockWidget* pane = m_factory->CreateToolPane(*this)) {
        m_toolPane = pane;
        pane->setObjectName(QStringLiteral("ToolPane"));
        pane->setWindowTitle(QStringLiteral("Toolbox"));
        pane->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        pane->setFeatures(pane->features() & ~QDockWidget::DockWidgetClosable);
        // Docked at the right, hidden until a note shows it; a returning start's saved layout
        // puts it where the user left it.
        addDockWidget(Qt::RightDockWidgetArea, pane);
        resizeDocks({pane}, {215}, Qt::Horizontal);
        pane->hide();
    }
}

QMdiArea* CMainFrame::AddTabGroup() {
    if (static_cast<int>(m_tabGroups.size()) >= kMaxTabGroups) return nullptr;
    auto* group = new QMdiArea(m_tabSplitter);
    group->setObjectName(QStringLiteral("TabGroup%1").arg(m_tabGroups.size()));
    group->setViewMode(QMdiArea::TabbedView);
    group->setTabsClosable(true);
    group->setTabsMovable(true);
    group->setDocumentMode(true);
    m_tabSplitter->addWidget(group);
    m_tabGroups.push_back(group);
    // The tab context menu: its one entry closes the note of the tab.
    if (QTabBar* tabs = group->findChild<QTabBar*>()) {
        tabs->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tabs, &QWidget::customContextMenuRequested, this, [this, tabs](const QPoint& at) {
            if (tabs->tabAt(at) < 0) return;
            if (m_tabMenu == nullptr) {
                m_tabMenu = new QMenu(this);
                m_tabMenu->setObjectName(QStringLiteral("TabMenu3614"));
                m_tabMenu->addAction(GetCommandAction(ID_TAB_CLOSE));
            }
            m_tabMenu->popup(tabs->mapToGlobal(at));
        });
    }
    if (m_activeTabGroup.isNull()) m_activeTabGroup = group;
    connect(group, &QMdiArea::subWindowActivated, this, [this, group](QMdiSubWindow* sub) {
        if (sub != nullptr) m_activeTabGroup = group;
    });
    connect(group, &QObject::destroyed, this, [this, group] {
        m_tabGroups.erase(std::remove(m_tabGroups.begin(), m_tabGroups.end(), group),
                          m_tabGroups.end());
    });
    return group;
}

QMdiArea* CMainFrame::MoveTabToGroup(QMdiSubWindow* child, int groupIndex) {
    if (child == nullptr || groupIndex < 0) return nullptr;
    QMdiArea* from = nullptr;
    for (QMdiArea* group : m_tabGroups) {
        if (group->subWindowList().contains(child)) from = group;
    }
    if (from == nullptr) return nullptr;
    QMdiArea* to = nullptr;
    if (groupIndex < static_cast<int>(m_tabGroups.size())) {
        to = m_tabGroups[static_cast<size_t>(groupIndex)];
    } else if (static_cast<int>(m_tabGroups.size()) >= kMaxTabGroups) {
        // No fifth group: the tabs gather in the active group instead.
        PostKavelMessage(this, UM_MOVE_TABS, 0, 0);
        return nullptr;
    } else {
        to = AddTabGroup();
    }
    if (to == from) return to;
    from->removeSubWindow(child);
    to->addSubWindow(child);
    child->showMaximized();
    to->setActiveSubWindow(child);
    m_activeTabGroup = to;
    // The group left behind shows its next tab whole, as a tab of its own.
    if (const QList<QMdiSubWindow*> left = from->subWindowList(); !left.isEmpty()) {
        QMdiSubWindow* next = left.front();
        next->showMaximized();
        from->setActiveSubWindow(next);
        to->setActiveSubWindow(child);
        m_activeTabGroup = to;
    }
    // A group left without tabs goes, unless it is the last one.
    if (from->subWindowList().isEmpty() && m_tabGroups.size() > 1) {
        RetireTabGroup(from);
    }
    return to;
}

void CMainFrame::RetireTabGroup(QMdiArea* group) {
    m_tabGroups.erase(std::remove(m_tabGroups.begin(), m_tabGroups.end(), group),
                      m_tabGroups.end());
    // Its deletion may come only with the frame's own, after this body's members are gone.
    disconnect(group, nullptr, this, nullptr);
    group->deleteLater();
}

QMdiArea* CMainFrame::GetMdiClient() const {
    if (!m_activeTabGroup.isNull()) return m_activeTabGroup.data();
    return m_tabGroups.empty() ? nullptr : m_tabGroups.front();
}

QMdiSubWindow* CMainFrame::GetActiveChild() const {
    QMdiArea* group = GetMdiClient();
    if (group == nullptr) return nullptr;
    if (QMdiSubWindow* active = group->activeSubWindow()) return active;
    // The group's current tab while the frame itself is not the active window.
    return group->currentSubWindow();
}

bool CMainFrame::IsNoteOpen() const {
    for (QMdiArea* group : m_tabGroups) {
        if (!group->subWindowList().isEmpty()) return true;
    }
    return false;
}

void CMainFrame::NotifyActiveChild() {
    if (QMdiSubWindow* child = GetActiveChild()) {
        SendKavelMessage(child, UM_CLOSE_OBJECT_PANEL, 0, 0);
        SendKavelMessage(child, UM_STOP_RECORDING, 0, 0);
    }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    ORVI_LOG(1, kLogPrefix, "CMainFrame::closeEvent()");
    if (DialogShownFlag() != 0) {
        event->ignore();
        return;
    }
    for (QMdiArea* group : m_tabGroups) {
        group->closeAllSubWindows();
        if (!group->subWindowList().isEmpty()) {
            event->ignore();
            return;
        }
    }
    // A pane pinned to its side is docked again first: it closes docked.
    for (QDockWidget* dock : {m_toolPane.data(), m_libraryBar.data()}) {
        auto* pane = qobject_cast<CKavelDockablePane*>(dock);
        if (pane != nullptr && pane->IsAutoHideMode()) pane->SetAutoHideMode(false);
    }
    if (QDockWidget* pane = m_toolPane.data()) pane->hide();
    QMainWindow::closeEvent(event);
}

void CMainFrame::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        // Minimising, maximising and restoring stop the active note's recording and panel.
        NotifyActiveChild();
    }
    QMainWindow::changeEvent(event);
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    NotifyActiveChild();
    RecalcStatusBarTools();
}

void CMainFrame::RecalcStatusBarTools() {
    QStatusBar* status = statusBar();
    if (status == nullptr) return;
    const QRect bar = status->geometry();
    if (QWidget* tagBar = m_tagBar.data()) {
        int top = bar.top() + 3;
        const int bottom = bar.bottom() + 1;
        const int libraryWidth = m_libraryBar.isNull() ? 0 : m_libraryBar->contentsRect().width();
        const int left = bar.left() + libraryWidth + 10;
        const int right = bar.right() + 1 - 310;
        auto* tags = dynamic_cast<ITagBar*>(tagBar);
        const int rows = tags != nullptr ? std::max(1, tags->RowCount()) : 1;
        if (rows > 1) top = top - (rows - 1) * (bottom - top) - 3 * rows + 3;
        tagBar->setGeometry(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
        tagBar->raise();
    }
    if (QWidget* zoomBar = m_zoomBar.data()) {
        zoomBar->setGeometry(bar.right() + 1 - 250, bar.top() + 1, 250, bar.height() - 1);
        zoomBar->raise();
        SendKavelMessage(zoomBar, UM_ZOOM_BAR_LAYOUT, 0, 0);
    }
}

void CMainFrame::SetKeyedWindow(int key, QObject* window) {
    if (window == nullptr) {
        m_keyedWindows.remove(key);
    } else {
        m_keyedWindows.insert(key, window);
    }
}

QObject* CMainFrame::GetKeyedWindow(int key) const {
    return m_keyedWindows.value(key).data();
}

QTimer* CMainFrame::GetTimer(int id) const {
    return m_timers.value(id, nullptr);
}

void CMainFrame::StartTimer(int id, int milliseconds) {
    if (QTimer* timer = GetTimer(id)) timer->start(milliseconds);
}

void CMainFrame::KillTimer(int id) {
    if (QTimer* timer = GetTimer(id)) timer->stop();
}

void CMainFrame::OnTimer(int id) {
    switch (id) {
        case kAutoSyncTimer:
            OnAutoSyncTick();
            break;
        case kSearchProgressTimer:
            EnableStatusProgress(true);
            m_progress->setValue(0);
            break;
        case kStatusIdleTimer:
            KillTimer(id);
            PostKavelMessage(this, UM_SYNC_NOTICE, CStatusMachine::kIdle, 0);
            break;
        case kSyncAnimationTimer:
            if (m_syncAnimationFrame > 11) m_syncAnimationFrame = 0;
            if (auto* toolbar = dynamic_cast<IMainToolBar*>(m_toolBarPane.data()))
                toolbar->SetSyncFrame(m_syncAnimationFrame);
            ++m_syncAnimationFrame;
            break;
        case kOpenedTimer:
            KillTimer(id);
            m_statusText->clear();
            break;
        case kSavedTimer:
            KillTimer(id);
            break;
        case kTitleTimer:
            KillTimer(id);
            ShowSyncTitle(-1);
            break;
        case kLibraryChangeTimer:
            KillTimer(id);
            SendToLibraryWindow(UM_LIBRARY_FILES_CHANGED, 0, 0);
            break;
        default:
            break;
    }
}

void CMainFrame::RestartAutoSyncTimer() {
    KillTimer(kAutoSyncTimer);
    const CNoteOptions* options = NoteOptions();
    if (options == nullptr) return;
    const CNoteOptions::Values& v = options->m_values;
    if (v.syncType == 0 || !v.signInStatus || !v.autoSync) return;
    if (v.autoSyncSeconds > 0 && v.autoSyncSeconds <= 24 * 3600) {
        StartTimer(kAutoSyncTimer, v.autoSyncSeconds * 1000);
        return;
    }
    static constexpr int kMinutes[] = {1, 5, 10, 30, 60};
    const int index = v.autoSyncPeriod >= 0 && v.autoSyncPeriod <= 4 ? v.autoSyncPeriod : 4;
    StartTimer(kAutoSyncTimer, kMinutes[index] * 60 * 1000);
}

QString CMainFrame::SyncTitle(int syncType, const QString& account, int percent) {
    if (syncType != 1 && syncType != 2) return QString();
    return percent >= 0 ? QStringLiteral("%1 - %2%").arg(account, QString::number(percent))
                        : QStringLiteral("%1 - Kavel").arg(account);
}

void CMainFrame::ShowSyncTitle(int percent) {
    const CNoteOptions* options = NoteOptions();
    if (options == nullptr) return;
    // The Evernote account's user name is its driver's; without one the stored account stands.
    const QString title =
        SyncTitle(options->m_values.syncType, options->m_values.accountId, percent);
    if (!title.isEmpty()) setWindowTitle(title);
}

int CMainFrame::SetPasswordDialog(QDialog* dialog) {
    if (dialog == nullptr) return 0;
    if (auto* prompt = qobject_cast<CCheckPasswordDlg*>(dialog)) m_passwordDialog = prompt;
    return 1;
}

bool CMainFrame::HasPasswordDialog() {
    return !m_passwordDialog.isNull();
}

void CMainFrame::FocusPasswordDialog() {
    auto* prompt = qobject_cast<CCheckPasswordDlg*>(m_passwordDialog.data());
    if (prompt != nullptr && prompt->GetEdit() != nullptr) prompt->GetEdit()->setFocus();
}

void CMainFrame::ShowMyMenuButton(bool remove) {
    auto* toolbar = dynamic_cast<IMainToolBar*>(m_toolBarPane.data());
    if (toolbar == nullptr) return;
    toolbar->ShowMyMenuRow(remove);
    if (!remove) m_toolBarPane->update();
}

intptr_t CMainFrame::SendToLibraryWindow(int message, intptr_t wParam, intptr_t lParam) {
    return SendKavelMessage(m_libraryBar.data(), message, wParam, lParam, {}, -1);
}

intptr_t CMainFrame::SendToLibraryWindow(unsigned message, uintptr_t wParam, intptr_t lParam) {
    return SendToLibraryWindow(static_cast<int>(message), static_cast<intptr_t>(wParam), lParam);
}

void CMainFrame::CloseStatusBarTools() {
    delete m_tagBar.data();
    delete m_zoomBar.data();
}

bool CMainFrame::IsLibraryTreeActive() {
    auto* library = dynamic_cast<ILibraryBar*>(m_libraryBar.data());
    return library != nullptr && library->IsTreeActive();
}

bool CMainFrame::IsLibraryCommandEnabled(int id) {
    auto* library = dynamic_cast<ILibraryBar*>(m_libraryBar.data());
    return library != nullptr && library->IsCommandEnabled(id);
}

void CMainFrame::RunLibraryCommand(int id) {
    if (auto* library = dynamic_cast<ILibraryBar*>(m_libraryBar.data())) library->RunCommand(id);
}

int CMainFrame::GetLibraryFlag() {
    auto* library = dynamic_cast<ILibraryBar*>(m_libraryBar.data());
    return library != nullptr ? library->GetFlag() : 0;
}

int CMainFrame::NewFolder() {
    auto* library = dynamic_cast<ILibraryBar*>(m_libraryBar.data());
    return library != nullptr ? library->NewFolder() : 1;
}

QString CMainFrame::GetLibraryFolder() {
    auto* library = dynamic_cast<ILibraryBar*>(m_libraryBar.data());
    return library != nullptr ? library->GetFolder() : QString();
}

void CMainFrame::SetLibraryStopFlag(int flag) {
    if (auto* library = dynamic_cast<ILibraryBar*>(m_libraryBar.data())) library->SetStopFlag(flag);
}

int CMainFrame::GetLibraryStopFlag() {
    auto* library = dynamic_cast<ILibraryBar*>(m_libraryBar.data());
    return library != nullptr ? library->GetStopFlag() : 0;
}

QString CMainFrame::GetLibraryItemPath(int index) {
    auto* library = dynamic_cast<ILibraryBar*>(m_libraryBar.data());
    return library != nullptr ? library->GetItemPath(index) : QString();
}

bool CMainFrame::IsOutsideLibrary(int x, int y) {
    QDockWidget* library = m_libraryBar.data();
    if (library == nullptr || !library->isVisible()) return true;
    const QRect r = library->geometry();
    const bool inside = x > r.left() && x < r.right() + 1 && y > r.top() && y < r.bottom() + 1;
    return !inside;
}

void CMainFrame::EnableToolbarButton(bool enable, int id) {
    if (std::find(std::begin(kDirectToolbarButtons), std::end(kDirectToolbarButtons), id) ==
        std::end(kDirectToolbarButtons))
        return;
    auto* toolbar = dynamic_cast<IMainToolBar*>(m_toolBarPane.data());
    if (toolbar == nullptr) return;
    if (QWidget* button = toolbar->FindButton(id)) button->setEnabled(enable);
}

bool CMainFrame::IsLibraryFocused(int) {
    QDockWidget* library = m_libraryBar.data();
    QWidget* focus = QApplication::focusWidget();
    return library != nullptr && focus != nullptr && library->isAncestorOf(focus);
}

bool CMainFrame::IsLibrarySearchFocused() {
    auto* library = dynamic_cast<ILibraryBar*>(m_libraryBar.data());
    if (library == nullptr) return false;
    QWidget* search = library->GetSearchBox();
    QWidget* focus = QApplication::focusWidget();
    return search != nullptr && focus != nullptr &&
           (focus == search || search->isAncestorOf(focus));
}

void CMainFrame::CancelMenuMode() {
    if (QMenuBar* bar = menuBar()) {
        if (QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget())) open->close();
        bar->setActiveAction(nullptr);
    }
}

bool CMainFrame::IsLibraryFloating() {
    return !m_libraryBar.isNull() && m_libraryBar->isFloating();
}

bool CMainFrame::IsLibraryWindowVisible() {
    return !m_libraryBar.isNull() && m_libraryBar->isVisible();
}

bool CMainFrame::IsLibraryShownOrPinned() const {
    if (m_libraryBar.isNull()) return false;
    const auto* pane = qobject_cast<const CKavelDockablePane*>(m_libraryBar.data());
    return m_libraryBar->isVisible() || (pane != nullptr && pane->IsAutoHideMode());
}

void CMainFrame::BringToForeground() {
    ORVI_LOG(1, kLogPrefix, "CMainFrame::BringToForeground()");
    if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    // The window system may refuse the focus; the frame is raised either way.
    activateWindow();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() ||
        event->mimeData()->hasFormat(QLatin1String(CDropTarget::kFormat)))
        event->acceptProposedAction();
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasFormat(QLatin1String(CDropTarget::kFormat))) {
        IMainFrame::dragMoveEvent(event);
        return;
    }
    // Notes of the library dragged over the frame open where they are dropped.
    CDropTarget target(CDropTarget::Owner::Frame);
    target.SetOutsideLibrary([this](const QPoint& at) { return IsOutsideLibrary(at.x(), at.y()); });
    const Qt::DropAction action = target.OnDragOver(*event);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

QStringList CMainFrame::DroppedFilePaths(const QMimeData& data) {
    QStringList paths;
    for (const QUrl& url : data.urls()) {
        // Only files of this machine; remote addresses and folders are no notes or pictures.
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (path.isEmpty() || QFileInfo(path).isDir()) continue;
        paths.push_back(path);
    }
    return paths;
}

void CMainFrame::dropEvent(QDropEvent* event) {
    if (event->mimeData()->hasFormat(QLatin1String(CDropTarget::kFormat))) {
        CDropTarget(CDropTarget::Owner::Frame).OnDrop(*event);
        // The notes were opened; the drag's source removes nothing.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    const QStringList paths = DroppedFilePaths(*event->mimeData());
    event->acceptProposedAction();
    DropFiles(paths);
}

void CMainFrame::DropFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        QMdiSubWindow* child = IsNoteOpen() ? GetActiveChild() : nullptr;
        if (child == nullptr) {
            m_factory->OpenNote(path, 0, 0, 0);
            continue;
        }
        QWidget* view = WidgetFromAnswer(SendKavelMessage(child, UM_GET_EDITOR_VIEW, 0, 0, {}, 0));
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (view != nullptr && (suffix == QLatin1String("jpg") || suffix == QLatin1String("png") ||
                                suffix == QLatin1String("bmp"))) {
            SendKavelMessage(view, UM_INSERT_IMAGE_FILES, 0, 0, QVariant(QStringList{path}));
        } else if (view != nullptr &&
                   (suffix == QLatin1String("wmv") || suffix == QLatin1String("avi") ||
                    suffix == QLatin1String("mp4"))) {
            SendKavelMessage(view, UM_INSERT_VIDEO_FILE, 0, 542, QVariant(path));
        } else {
            m_factory->OpenNote(path, 0, 0, 0);
        }
    }
}

bool CMainFrame::IsTabGroupOf(QObject* object) const {
    for (QMdiArea* group : m_tabGroups) {
        if (object != nullptr && group->isAncestorOf(qobject_cast<QWidget*>(object))) return true;
    }
    return false;
}

QString CMainFrame::TabToolTip(QTabBar& tabs, const QPoint& at) const {
    const int index = tabs.tabAt(at);
    if (index < 0) return QString();
    for (QMdiArea* group : m_tabGroups) {
        if (group->findChild<QTabBar*>() != &tabs) continue;
        // The group keeps its windows in the order of its tabs, moves included.
        const QList<QMdiSubWindow*> windows = group->subWindowList(QMdiArea::CreationOrder);
        if (index >= windows.size()) return QString();
        return windows.at(index)->windowTitle();
    }
    return QString();
}

QString CMainFrame::MenuBarToolTip(const QPoint& at) const {
    QMenuBar* bar = menuWidget() != nullptr ? qobject_cast<QMenuBar*>(menuWidget()) : nullptr;
    const QAction* action = bar != nullptr ? bar->actionAt(at) : nullptr;
    if (action == nullptr) return QString();
    // The button's text as it reads: a single '&' only marks the mnemonic.
    const QString text = action->text();
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size()) ++i;
        shown += text.at(i);
    }
    return shown;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Before the key is matched: Ctrl+I goes to the command of where the focus is now.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_I && key->modifiers() == Qt::ControlModifier) UpdateSharedKeys();
    }
    if (event->type() == QEvent::ToolTip) {
        // A note's tab shows its document's title; a menu-bar button, its text.
        auto* help = static_cast<QHelpEvent*>(event);
        QString tip;
        bool ours = false;
        if (auto* tabs = qobject_cast<QTabBar*>(watched)) {
            if (IsTabGroupOf(tabs)) {
                ours = true;
                tip = TabToolTip(*tabs, help->pos());
            }
        } else if (watched != nullptr && watched == menuWidget()) {
            ours = true;
            tip = MenuBarToolTip(help->pos());
        }
        if (ours) {
            if (tip.isEmpty()) {
                QToolTip::hideText();
                event->ignore();
            } else {
                QToolTip::showText(help->globalPos(), tip, static_cast<QWidget*>(watched));
            }
            return true;
        }
    }
    // A click anywhere in the frame while the library's search box has the focus moves the focus
    // to the library's current view first.
    if (event->type() == QEvent::MouseButtonPress && !m_libraryBar.isNull()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->window() == this && IsLibrarySearchFocused()) {
            auto* library = dynamic_cast<ILibraryBar*>(m_libraryBar.data());
            auto* search = library->GetSearchBox();
            if (widget != search && !search->isAncestorOf(widget)) {
                const int type = library->GetViewType();
                QWidget* view = type == 0 || type == 1 ? nullptr : library->GetViewWindow(type);
                if (view != nullptr)
                    view->setFocus();
                else
                    m_libraryBar->setFocus();
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        message.result = OnKavelMessage(message);
        return true;
    }
    if (event->type() == QEvent::StatusTip) {
        // No menu prompt ever reaches the status bar: its panes keep what the program shows.
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Editing keys belong to the focused window unless it lies in a note window, whose
        // accelerators come first; while a skinned dialog shows, no key is an accelerator.
        auto* key = static_cast<QKeyEvent*>(event);
        QWidget* focus = QApplication::focusWidget();
        bool inNote = false;
        for (QWidget* w = focus; w != nullptr && w != this; w = w->parentWidget()) {
            if (qobject_cast<QMdiSubWindow*>(w) != nullptr) {
                inNote = true;
                break;
            }
        }
        if (DialogShownFlag() != 0 || (IsWindowFirstKey(*key) && !inNote)) {
            event->accept();
            return true;
        }
    }
    return QMainWindow::event(event);
}
