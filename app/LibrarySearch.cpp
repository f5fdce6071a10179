// The library pane's search: the scope chosen from the page, the search run on a worker thread,
// its progress and end reported back to the UI thread through the thread wake-up, and the results
// page.

#include <QApplication>
#include <QWidget>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "CommandRoute.h"
#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Common/ThreadName.h"
#include "FileManager/FileSearchToolbar.h"
#include "FileSearch/FileSearch.h"
#include "LibraryBar.h"
#include "LibraryCoreQt.h"
#include "MainFrm.h"
#include "ThreadWake/ThreadWake.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kSearchLogPrefix = "[LIB] ";

// One search body at a time in the process.
std::mutex& SearchBodyLock() {
    static std::mutex lock;
    return lock;
}

IMainFrame* SearchFrame() {
    return dynamic_cast<IMainFrame*>(GetMainFrameWindow());
}

void StatusProgress(bool on, int percent) {
    if (IMainFrame* frame = SearchFrame()) frame->ShowStatusProgress(on, percent);
}

void StatusText(const QString& text) {
    if (IMainFrame* frame = SearchFrame()) frame->SetStatusText(text, 0);
}

// Ends the frame's search progress (its timer included) and the progress pane.
void EndSearchProgress() {
    SendMessageToMainFrame(UM_SEARCH_PROGRESS, 0, 0);
    StatusProgress(false, 0);
}

// Closes what a view holds open while the mouse or a pop-up is busy with it: its pop-ups and
// its mouse grab.
void CancelModes(QWidget* view) {
    if (view == nullptr || !view->isVisible()) return;
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close()) break;
    }
    if (QWidget* grabber = QWidget::mouseGrabber();
        grabber != nullptr && (grabber == view || view->isAncestorOf(grabber)))
        grabber->releaseMouse();
}
}  // namespace

// The search thread's reports: the last percentage and the end of the search. The UI thread
// reads both when the wake-up calls it.
void CLibraryBar::SearchProgress::updateProgress(int percent) {
    percentSeen.store(percent);
    Wake();
}

void CLibraryBar::SearchProgress::Wake() const {
    if (wake != nullptr) wake->Wake();
}

CLibraryBar::~CLibraryBar() {
    if (m_search != nullptr) m_search->stop();
    WaitSearchThread();
    if (m_search != nullptr) m_search->setProgressListener(nullptr);
    m_progress.reset();
    m_searchWake.reset();
}

void CLibraryBar::OnSearchWake() {
    if (m_progress == nullptr) return;
    const int percent = m_progress->percentSeen.exchange(-1);
    if (percent >= 0 && !m_searchIdle) SendMessageToMainFrame(UM_SHOW_STATUS_PROGRESS, percent, 0);
    if (m_progress != nullptr && m_progress->done.exchange(false)) OnSearchDone();
}

void CLibraryBar::WaitSearchThread() {
    // The thread never waits for the UI thread, so a plain join cannot block it.
    m_searchRunning.store(false);
    if (m_searchThread.joinable()) m_searchThread.join();
}

intptr_t CLibraryBar::OnSearchStart(const QString* keyword) {
    ORVI_LOG(0, kSearchLogPrefix, "OnSearchStart()");
    if (m_searchView != nullptr) CancelModes(m_searchView->Widget());
    WaitSearchThread();
    if (m_search == nullptr) return 0;
    if (!m_search->isConstructed()) m_search->construct();
    m_search->clearResults();
    if (m_searchCancelled) return 0;
    if (keyword != nullptr) m_search->setKeyword(keyword->toStdString());

    // The scope: the page shown, or the one under the results.
    const int page = m_viewType == kViewSearch ? m_previousViewType : m_viewType;
    const QString data = CLibraryTreeView::DataFolder();
    QString folder = data;
    bool favoritesOnly = false;
    switch (page) {
        case kViewTree: {
            const int kind = m_tree != nullptr ? m_tree->getSelectedKind() : 0;
            if (kind == kKindFavoritesRoot || kind == kKindFavoriteNote)
                favoritesOnly = true;
            else if (kind == kKindDeletedRoot || kind == kKindDeletedNote ||
                     kind == kKindDeletedFolder)
                folder = CLibraryTreeView::TrashFolder();
            else if (m_tree != nullptr)
                folder = m_tree->getSelectedFolderPath();
            break;
        }
        case kViewFolder:
            if (m_fileList != nullptr && !m_fileList->GetFolder().isEmpty())
                folder = m_fileList->GetFolder();
            break;
        case kViewFavorites:
            favoritesOnly = true;
            break;
        case kViewSearchTrash:
        case kViewRecycleBin:
            folder = CLibraryTreeView::TrashFolder();
            break;
        case kViewScriblet:
            folder = CLibraryTreeView::ScribletFolder();
            break;
        default:
            break;
    }
    m_search->setSearchFolder(folder.toStdString(), favoritesOnly);
    m_search->setSortOrder(m_sortKind, m_sortDirection != 0);

    // The text goes first: the frame keeps pane 0 as it is while the progress pane after it
    // shows a bar, so set afterwards it would never be seen.
    StatusText(tr("Searching..."));
    StatusProgress(true, 0);
    m_searchIdle = false;
    if (m_searchWake == nullptr)
        m_searchWake = std::make_unique<ControlCore::ThreadWake>([this] { OnSearchWake(); });
    m_progress = std::make_unique<SearchProgress>(m_searchWake.get());
    m_search->setProgressListener(m_progress.get());
    m_stopRequested = false;
    m_searchRunning.store(true);
    // Without a wake-up the end would never be seen: the search is not started.
    if (!m_searchWake->isValid()) return SearchNotStarted();
    try {
        m_searchThread = std::thread([this, search = m_search, progress = m_progress.get()] {
            SetDebuggerThreadName("startSearchThread");
            std::lock_guard<std::mutex> hold(SearchBodyLock());
            if (!m_searchRunning.load()) return;
            search->search();
            if (!m_searchRunning.load()) return;
            progress->done.store(true);
            progress->Wake();
        });
    } catch (const std::system_error&) {
        return SearchNotStarted();
    }
    return 0;
}

intptr_t CLibraryBar::SearchNotStarted() {
    // No thread runs: the pane is idle again and the status shows no search.
    ORVI_LOG(0, kSearchLogPrefix, "SearchNotStarted()");
    m_searchRunning.store(false);
    if (m_search != nullptr) m_search->setProgressListener(nullptr);
    m_progress.reset();
    m_searchIdle = true;
    EndSearchProgress();
    return 0;
}

intptr_t CLibraryBar::OnSearchStop(bool cancelled) {
    if (m_search != nullptr) m_search->stop();
    WaitSearchThread();
    m_stopRequested = true;
    m_searchCancelled = cancelled;
    if (m_search != nullptr) m_search->setProgressListener(nullptr);
    m_progress.reset();
    if (cancelled) {
        m_searchIdle = true;
        EndSearchProgress();
    }
    m_searchRunning.store(false);
    return 0;
}

intptr_t CLibraryBar::OnSearchDone() {
    // The thread has ended its search or is about to: the results are read after it is gone.
    if (m_searchThread.joinable()) m_searchThread.join();
    if (m_search != nullptr) m_search->setProgressListener(nullptr);
    m_progress.reset();
    if (m_stopRequested) {
        if (!m_searchCancelled) StatusProgress(false, 0);
        return 0;
    }
    if (m_search == nullptr) return 0;
    const int count = static_cast<int>(m_search->results().size());
    m_searchRunning.store(false);

    RememberSelection();
    m_noResults = count == 0;
    if (m_viewType != kViewSearch && m_viewType != kViewSearchTrash)
        m_previousViewType = m_viewType;
    std::string folder;
    bool favoritesOnly = false;
    m_search->getSearchFolder(folder, favoritesOnly);
    const bool inTrash =
        LibraryCoreQt::fromUtf8(folder) == CLibraryTreeView::TrashFolder() ||
        LibraryCoreQt::fromUtf8(folder) == CLibraryTreeView::TrashFolder() + QLatin1Char('/');
    SwitchView(inTrash ? kViewSearchTrash : kViewSearch, QString());

    m_searchIdle = true;
    StatusProgress(false, 0);
    m_search->clearResults();
    StatusText(count == 1 ? tr("1 item searched.") : tr("%1 items searched.").arg(count));
    return 0;
}

void CLibraryBar::OnSearchTargetCommand(int id) {
    constexpr int kFirst = 32874, kAll = 32878;
    if (id < kFirst || id > kAll) return;
    if (id != kAll) {
        bool& target = m_targets.at(static_cast<size_t>(id - kFirst));
        target = !target;
    }
    if (m_search == nullptr) return;
    if (!m_search->isConstructed()) m_search->construct();
    m_search->setSearchTargets(m_targets[0], m_targets[1], m_targets[2], m_targets[3]);
}

void CLibraryBar::SetFileSearch(ControlCore::FileSearch* search) {
    m_search = search;
    if (CFileSearchToolbar* box = SearchBox()) box->SetFileSearch(search);
}

std::vector<std::pair<int, bool>> CLibraryBar::QuickBarStates() const {
    std::vector<std::pair<int, bool>> states;
    for (int id : {ID_TB_NEW, ID_TB_NEW_TEMPLATE, ID_TB_NEW_FOLDER, ID_TB_COPY, ID_TB_CUT,
                   ID_TB_PASTE, ID_TB_DELETE, ID_TB_PRINT, ID_TB_IMPORT, ID_TB_EXPORT})
        states.emplace_back(id, IsCommandEnabled(id));
    return states;
}

void CLibraryBar::UpdateQuickBar() {
    IMainFrame* frame = SearchFrame();
    if (frame == nullptr) return;
    for (const auto& [id, enabled] : QuickBarStates()) frame->EnableToolbarButton(enabled, id);
}
