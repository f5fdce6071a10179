/*
 * Runs the downloads dialog: it fetches the catalogue, shows offered and downloaded packages on
 * two tabs, and moves records between the two lists as packages are downloaded or deleted. The
 * lists emit check, key and network signals, and the dialog answers them by setting its buttons or
 * closing. A download runs on a worker whose events TakeWorkerEvents applies while the progress
 * window is modal. Loaders and worker refer to records by index, so the current tab's loader is
 * stopped before records leave a list, and offered records are erased after the worker has
 * stopped.
 */
#include "FileManager/DownloadsTab.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <deque>
#include <utility>

#include "Common/ImportProgress.h"
#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "FileManager/DeleteMessage.h"
#include "FileManager/DownloadGroupListCtrl.h"
#include "FileManager/DownloadedBkgImage.h"
#include "FileManager/DownloadedGroupListCtrl.h"
#include "FileManager/DownloadsBKGImages.h"
#include "ThreadWake/ThreadWake.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr int kTitleId = 2340;
constexpr int kDownloadId = 2077;
constexpr int kDeleteId = 59402;
constexpr int kCloseId = 59448;
constexpr int kAvailableTabId = 2042;
constexpr int kDownloadedTabId = 2339;
constexpr int kNetworkTitleId = 2090;
constexpr int kNetworkMessageId = 105;
constexpr int kNotDeletedId = 3418;

// Shows the wait cursor for a scope.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CDownloadsTab::CDownloadsTab(CBackgroundPackages& packages, std::string downloadFolder,
                             bkdownload::Limits limits, QWidget* parent)
    : CKavelDialog(kTemplateId, parent),
      m_packages(packages),
      m_downloadFolder(std::move(downloadFolder)),
      m_limits(std::move(limits)),
      m_tab(new QTabWidget(this)),
      m_available(nullptr),
      m_downloaded(nullptr),
      m_download(new QPushButton(this)),
      m_delete(new QPushButton(this)),
      m_close(new QPushButton(this)) {
    ORVI_LOG(1, kLogPrefix, "CDownloadsTab()");
    // The wake runs TakeWorkerEvents for events the worker has queued, and the same wake object is
    // passed to each worker.
    m_wake = std::make_unique<ControlCore::ThreadWake>([this] { TakeWorkerEvents(); });
    setWindowTitle(KavelString(kTitleId));
    setFixedSize(640, 474 + CaptionHeight);
    m_tab->setObjectName(QStringLiteral("downloadsTab"));
    m_tab->setGeometry(15, 12, 605, 410);
    m_download->setObjectName(QStringLiteral("download"));
    m_delete->setObjectName(QStringLiteral("delete"));
    m_close->setObjectName(QStringLiteral("close"));
    m_download->setGeometry(541, 432, 86, 26);
    // Download and delete share one place, so one of them is hidden whenever the other is shown.
    m_delete->setGeometry(541, 432, 86, 26);
    m_close->setGeometry(447, 432, 86, 26);
    m_download->setText(KavelString(kDownloadId));
    m_delete->setText(KavelString(kDeleteId));
    m_close->setText(KavelString(kCloseId));
    QFont font = KavelDialogFont(500);
    font.setPixelSize(15);
    for (QWidget* w : {static_cast<QWidget*>(m_tab), static_cast<QWidget*>(m_download),
                       static_cast<QWidget*>(m_delete), static_cast<QWidget*>(m_close)})
        w->setFont(font);
    for (QPushButton* b : {m_download, m_delete, m_close}) {
        // Without auto-default a focused button does not take Return itself; the key reaches
        // keyPressEvent, which decides by focus and tab.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // The pages start without a parent; addTab gives them to the tab widget, which then owns them.
    m_available = new CDownloadsBKGImages(m_packages, nullptr);
    m_available->SetDownloadPlaces(m_downloadFolder, m_limits);
    m_downloaded = new CDownloadedBkgImage(m_packages, nullptr);
    m_tab->addTab(m_available, KavelString(kAvailableTabId));
    m_tab->addTab(m_downloaded, KavelString(kDownloadedTabId));
    // The connections are made through listCreated because a page can replace its list, and each
    // new list needs its own.
    connect(m_available, &CDownloadsBKGImages::listCreated, this, [this](CDownloadGroupList* l) {
        connect(l, &CDownloadTileList::checksChanged, this,
                &CDownloadsTab::OnAvailableChecksChanged);
        connect(l, &CDownloadTileList::listKey, this, &CDownloadsTab::OnListKey);
        connect(l, &CDownloadTileList::networkError, this, &CDownloadsTab::OnNetworkError);
    });
    connect(m_downloaded, &CDownloadedBkgImage::listCreated, this, [this](CDownloadedGroupList* l) {
        connect(l, &CDownloadTileList::checksChanged, this,
                &CDownloadsTab::OnDownloadedChecksChanged);
        // This list's loader fetches nothing, so networkError is not connected here.
        connect(l, &CDownloadTileList::listKey, this, &CDownloadsTab::OnListKey);
    });
    connect(m_download, &QPushButton::clicked, this, &CDownloadsTab::OnBnClickedDownload);
    connect(m_delete, &QPushButton::clicked, this, &CDownloadsTab::OnBnClickedDelete);
    connect(m_close, &QPushButton::clicked, this, &CDownloadsTab::OnBnClickedClose);
    m_download->setEnabled(false);
    m_delete->setEnabled(false);
    m_delete->hide();
}

// The threads are stopped while the pages and the wake still exist. The package data belongs to
// the caller and outlives the dialog, so the delete marks are cleared for the next opening.
CDownloadsTab::~CDownloadsTab() {
    ORVI_LOG(1, kLogPrefix, "~CDownloadsTab()");
    StopDownloadThread();
    StopLoaders();
    for (CImgDownloadedData& d : m_packages.m_downloaded) d.m_checked = 0;
}

CDownloadGroupList* CDownloadsTab::AvailableList() const {
    return m_available->List();
}

CDownloadedGroupList* CDownloadsTab::DownloadedList() const {
    return m_downloaded->List();
}

namespace {

void ShowNetworkErrorBox(QWidget* owner) {
    COneButtonDialog box(owner);
    box.SetTitle(KavelString(kNetworkTitleId));
    box.SetMessage(KavelString(kNetworkMessageId));
    box.m_strButtonText = KavelString(kCloseId);
    box.DoModal();
}

}  // namespace

int RunBackgroundDownloads(QWidget* owner, CBackgroundPackages& packages,
                           const std::string& downloadFolder, const bkdownload::Limits& limits) {
    // Without a server, or with one that cannot be reached, the user gets the network box and the
    // dialog is not built.
    if (limits.server.empty() || !isServiceRoutable(QString::fromStdString(limits.server))) {
        ShowNetworkErrorBox(owner);
        return IDCANCEL;
    }
    CDownloadsTab dialog(packages, downloadFolder, limits, owner);
    return dialog.DoModal();
}

void CDownloadsTab::ShowNetworkBox() {
    ShowNetworkErrorBox(this);
}

bool CDownloadsTab::OnInitDialog() {
    ORVI_LOG(1, kLogPrefix, "OnInitDialog()");
    bkdownload::RemoveStalePrivateFolders(m_downloadFolder);
    {
        // The catalogue is fetched on the UI thread, so the wait cursor covers this block. It is
        // restored at the closing brace, before a message box can appear.
        WaitCursor wait;
        m_packages.m_offered.clear();
        m_packages.m_offeredTotal = m_packages.m_offeredPortrait = 0;
        m_packages.m_offeredLandscape = 0;
        // Portrait items are fetched first, then landscape. The first failure ends the loop, and
        // the total is set to the sum of what was counted so far.
        for (const bool landscape : {false, true}) {
            std::string response;
            const bkdownload::Fetch fetch =
                bkdownload::FetchText(bkdownload::CatalogueUrl(m_limits.server, landscape),
                                      m_limits, m_limits.catalogueBytes, nullptr, &response);
            if (!fetch.ok) {
                m_lastError = fetch.code;
                m_packages.m_offeredTotal =
                    m_packages.m_offeredPortrait + m_packages.m_offeredLandscape;
                break;
            }
            bkdownload::ParseDownList(std::move(response), landscape, m_packages);
        }
    }
    // A failure of either catalogue keeps the dialog from opening, even if the other one arrived;
    // the box appears for network errors alone.
    if (m_lastError != 0) {
        if (bkdownload::IsNetworkError(m_lastError)) ShowNetworkBox();
        return false;
    }
    m_tab->setCurrentIndex(0);
    m_currentTab = 0;
    // Connected after the first tab is selected, so that this selection does not run OnTabChanged
    // before the list exists.
    connect(m_tab, &QTabWidget::currentChanged, this, &CDownloadsTab::OnTabChanged);
    m_available->CreateList();
    m_download->setEnabled(false);
    m_download->show();
    m_delete->setEnabled(false);
    m_delete->hide();
    m_close->setFocus();
    return true;
}

// The catalogue is loaded before exec, so a failed start returns IDCANCEL without showing the
// dialog.
int CDownloadsTab::DoModal() {
    if (!OnInitDialog()) return IDCANCEL;
    return exec();
}

void CDownloadsTab::StopLoaders() {
    if (AvailableList()) AvailableList()->StopThumbnailThread();
    if (DownloadedList()) DownloadedList()->StopThumbnailThread();
}

void CDownloadsTab::OnTabChanged(int index) {
    // Leaving the tab shown so far.
    if (m_currentTab == 0) {
        // A hidden list keeps no loader running. Its tiles stay, and the list is filled from the
        // records again when its tab returns, since downloads and deletions on the other tab may
        // have changed them.
        if (AvailableList()) AvailableList()->StopThumbnailThread();
        m_download->hide();
    } else {
        if (DownloadedList()) DownloadedList()->StopThumbnailThread();
        m_delete->hide();
    }
    // Set after the old tab is left and before the new one is filled, because the key handlers
    // choose their action by it.
    m_currentTab = index;
    if (index == 0) {
        m_download->show();
        if (AvailableList())
            AvailableList()->RedrawDownThumbList();
        else
            m_available->CreateList();
        OnAvailableChecksChanged();
    } else {
        m_delete->show();
        if (DownloadedList())
            m_downloaded->RefreshList();
        else
            m_downloaded->ShowList();
        OnDownloadedChecksChanged();
    }
}

// The state is worked out from the records each time instead of being counted along. The button is
// enabled before it gets the focus, as a disabled widget cannot take it. When a list sent the
// signal, it takes the focus back afterwards.
void CDownloadsTab::OnAvailableChecksChanged() {
    m_anyAvailableChecked = std::any_of(m_packages.m_offered.begin(), m_packages.m_offered.end(),
                                        [](const CImgDownData& d) { return d.m_checked != 0; });
    m_download->setEnabled(m_anyAvailableChecked);
    (m_anyAvailableChecked ? m_download : m_close)->setFocus();
}

void CDownloadsTab::OnDownloadedChecksChanged() {
    m_anyDownloadedChecked =
        std::any_of(m_packages.m_downloaded.begin(), m_packages.m_downloaded.end(),
                    [](const CImgDownloadedData& d) { return d.m_checked != 0; });
    m_delete->setEnabled(m_anyDownloadedChecked);
    (m_anyDownloadedChecked ? m_delete : m_close)->setFocus();
}

// Handles keys pressed while a list has the focus. Return runs the current tab's button if it is
// enabled, and closes the dialog when both buttons are disabled. A mark left on the other tab
// keeps that tab's button enabled, and Return then does nothing.
void CDownloadsTab::OnListKey(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_currentTab == 0 && m_download->isEnabled())
                OnBnClickedDownload();
            else if (m_currentTab == 1 && m_delete->isEnabled())
                OnBnClickedDelete();
            else if (!m_download->isEnabled() && !m_delete->isEnabled())
                OnBnClickedClose();
            break;
        case Qt::Key_Delete:
            // No test of the button is needed here: OnBnClickedDelete returns at once when it is
            // disabled.
            if (m_currentTab == 1) OnBnClickedDelete();
            break;
        case Qt::Key_Escape:
            OnBnClickedClose();
            break;
        case Qt::Key_Tab:
            m_close->setFocus();
            break;
        default:
            break;
    }
}

// Handles keys that reach the dialog itself. Return follows the focus: it downloads or deletes
// when that button of the current tab has it, and closes the dialog in any other case.
void CDownloadsTab::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
        CDownloadTileList* list =
            m_currentTab == 0 ? static_cast<CDownloadTileList*>(AvailableList()) : DownloadedList();
        if (list) list->CheckAll();
        return;
    }
    if (event->key() == Qt::Key_Delete && m_currentTab == 1) {
        OnBnClickedDelete();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget* focus = focusWidget();
        if (focus == m_download && m_currentTab == 0)
            OnBnClickedDownload();
        else if (focus == m_delete && m_currentTab == 1)
            OnBnClickedDelete();
        else
            OnBnClickedClose();
        return;
    }
    CKavelDialog::keyPressEvent(event);
}

// Both kinds of thread are told to stop before the dialog ends, so no loader is left filling a
// list of a closed dialog.
void CDownloadsTab::reject() {
    StopDownloadThread();
    StopLoaders();
    done(IDCANCEL);
}

void CDownloadsTab::OnBnClickedClose() {
    reject();
}

void CDownloadsTab::OnNetworkError() {
    ShowNetworkBox();
    reject();
}

// A stop request arrives as a message event and is answered with the result 1; other events go to
// the base class.
bool CDownloadsTab::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto* message = static_cast<CKavelMessageEvent*>(event);
        if (message->message == kDownloadStopMessage) {
            StopDownloadThread();
            message->result = 1;
            return true;
        }
    }
    return CKavelDialog::event(event);
}

void CDownloadsTab::StopDownloadThread() {
    // The worker object is kept, because OnBnClickedDownload still takes its last events after the
    // progress window closes and then resets it.
    if (m_worker) m_worker->Stop();
}

void CDownloadsTab::TakeWorkerEvents() {
    if (!m_worker) return;
    std::deque<bkdownload::DownloadEvent> events;
    m_worker->Take(events);
    for (bkdownload::DownloadEvent& e : events) {
        switch (e.kind) {
            case bkdownload::DownloadEvent::Progress:
                m_progressSteps.emplace_back(e.percent, e.text);
                // m_progress is null during the last call after the window has closed; the step is
                // recorded all the same. An empty text leaves the previous one in the window.
                if (m_progress) {
                    if (!e.text.isEmpty()) m_progress->SetText(e.text);
                    m_progress->SetPosition(e.percent);
                }
                break;
            case bkdownload::DownloadEvent::Finished: {
                if (e.index < 0 || e.index >= static_cast<int>(m_packages.m_offered.size())) break;
                // The offered record is copied and not yet erased, since later events of this run
                // still carry indexes into m_offered. Its index goes to m_finished, and
                // OnBnClickedDownload adjusts the lists and counts at the end.
                const CImgDownData& item = m_packages.m_offered[static_cast<size_t>(e.index)];
                CImgDownloadedData record;
                record.m_name = item.m_title;
                record.m_folder = e.folder;
                record.m_landscape = item.m_landscape;
                record.m_id = item.m_id;
                record.m_thumbnailUrl = item.m_thumbnailUrl;
                record.m_previewUrl = item.m_previewUrl;
                record.m_fileSize = item.m_fileSize;
                m_packages.m_downloaded.push_back(std::move(record));
                // Scanning fills in the picture paths of the record just appended, which is why
                // the last index is passed.
                m_packages.ScanPackage(e.folder,
                                       static_cast<int>(m_packages.m_downloaded.size()) - 1);
                m_finished.push_back(e.index);
                break;
            }
            case bkdownload::DownloadEvent::Refused:
                m_refused << e.text;
                break;
            case bkdownload::DownloadEvent::Ended:
                // The error code is kept for OnBnClickedDownload, which looks at it once the
                // progress window has closed.
                m_lastError = e.lastError;
                if (m_progress)
                    PostKavelMessage(m_progress, CImportProgress::kProgressCloseMessage, 0, 0);
                break;
        }
    }
}

void CDownloadsTab::OnBnClickedDownload() {
    ORVI_LOG(1, kLogPrefix, "OnBnClickedDownload()");
    if (!isServiceRoutable(QString::fromStdString(m_limits.server))) {
        ShowNetworkBox();
        return;
    }
    // Stopped first because records will be erased below, and the loader's indexes would then
    // point to other records.
    if (AvailableList()) AvailableList()->StopThumbnailThread();
    std::vector<bkdownload::DownloadJob> jobs;
    for (size_t i = 0; i < m_packages.m_offered.size(); ++i) {
        const CImgDownData& d = m_packages.m_offered[i];
        // Each job carries its index in m_offered, which comes back in the Finished event.
        if (d.m_checked)
            jobs.push_back({static_cast<int>(i), d.m_id, d.m_title, d.m_landscape != 0});
    }
    // The results of the previous run are cleared before the worker starts, so the evaluation
    // below sees this run alone.
    m_lastError = 0;
    m_finished.clear();
    m_refused.clear();
    m_progressSteps.clear();
    auto progress = std::make_unique<CImportProgress>(this);
    progress->m_nCancelKind = CImportProgress::kDownloadKind;
    progress->m_strTitle = KavelString(kTitleId);
    m_progress = progress.get();
    m_worker = std::make_unique<bkdownload::CDownloadWorker>(std::move(jobs), m_downloadFolder,
                                                             m_limits, m_wake.get());
    m_worker->Start();
    // Blocks until the progress window closes, while events are still delivered and
    // TakeWorkerEvents can run.
    m_progress->DoModal();
    ORVI_LOG(1, kLogPrefix, "OnBnClickedDownload():Go On");
    // The pointer is cleared before the window is destroyed, as the last TakeWorkerEvents below
    // would otherwise use it. That call comes after Stop to collect what is still queued, and
    // before the reset that destroys the worker.
    m_progress = nullptr;
    progress.reset();
    m_worker->Stop();
    TakeWorkerEvents();
    m_worker.reset();

    // The packages put in place leave the offered list, last first.
    std::vector<int> finished = m_finished;
    std::sort(finished.begin(), finished.end());
    // A repeated index would erase the neighbour that moved into the freed place. Going backwards
    // keeps the smaller indexes valid: with 2 and 5, erasing 5 leaves 2 in place, while erasing 2
    // first would move record 5 to 4.
    finished.erase(std::unique(finished.begin(), finished.end()), finished.end());
    for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
        const CImgDownData& d = m_packages.m_offered[static_cast<size_t>(*it)];
        // The counts are moved before the erase, because d refers to the element that is about to
        // go.
        if (d.m_landscape) {
            --m_packages.m_offeredLandscape;
            ++m_packages.m_downloadedLandscape;
        } else {
            --m_packages.m_offeredPortrait;
            ++m_packages.m_downloadedPortrait;
        }
        m_packages.m_offered.erase(m_packages.m_offered.begin() + *it);
    }
    m_packages.m_downloadedTotal =
        m_packages.m_downloadedPortrait + m_packages.m_downloadedLandscape;
    m_packages.m_offeredTotal = m_packages.m_offeredPortrait + m_packages.m_offeredLandscape;

    // Checked after the lists are settled, so packages finished before the network failed stay
    // recorded as downloaded although the dialog closes.
    if (bkdownload::IsNetworkError(m_lastError)) {
        ShowNetworkBox();
        reject();
        return;
    }
    if (!m_refused.isEmpty()) {
        ORVI_LOG(0, kLogPrefix, "OnBnClickedDownload(): %lld packages refused",
                 static_cast<long long>(m_refused.size()));
        COneButtonDialog box(this);
        box.setObjectName(QStringLiteral("RefusedPackagesBox"));
        box.SetTitle(KavelString(kTitleId));
        box.SetMessage(QCoreApplication::translate(
            "Kavel", "These backgrounds were not installed: their packages are damaged."));
        box.m_strSubMessage = m_refused.join(QStringLiteral(", "));
        box.m_strButtonText = KavelString(kCloseId);
        box.DoModal();
    }
    // Marks of items that were refused or not reached are cleared as well. This precedes the
    // refill, whose loader copies the marks into the tiles.
    for (CImgDownData& d : m_packages.m_offered) d.m_checked = 0;
    if (AvailableList()) AvailableList()->RedrawDownThumbList();
    // Set directly, because clearing the marks above sends no checksChanged signal.
    m_download->setEnabled(false);
    if (AvailableList()) AvailableList()->setFocus();
}

void CDownloadsTab::OnBnClickedDelete() {
    ORVI_LOG(1, kLogPrefix, "OnBnClickedDelete()");
    if (!m_delete->isEnabled()) return;
    // The loader reads preview files from the package folders and reports by index, so it is
    // stopped before folders and records go.
    if (DownloadedList()) DownloadedList()->StopThumbnailThread();
    std::vector<int> checked;
    for (size_t i = 0; i < m_packages.m_downloaded.size(); ++i)
        if (m_packages.m_downloaded[i].m_checked) checked.push_back(static_cast<int>(i));
    CDeleteMessage confirm(this);
    confirm.m_nKind = CDeleteMessage::kBackgrounds;
    confirm.m_nNotes = static_cast<int>(checked.size());
    if (confirm.DoModal() != IDOK) {
        m_delete->setEnabled(true);
        if (DownloadedList()) DownloadedList()->setFocus();
        return;
    }
    bool allRemoved = true;
    {
        WaitCursor wait;
        // The indexes were collected in rising order and are used from the end, so an erase does
        // not shift those still to come: with 1 and 4, record 4 goes first and 1 stays valid.
        for (auto it = checked.rbegin(); it != checked.rend(); ++it) {
            const CImgDownloadedData& d = m_packages.m_downloaded[static_cast<size_t>(*it)];
            // A folder that cannot be removed whole stays recorded.
            if (!bkdownload::DeletePackageFolder(m_downloadFolder, d.m_folder)) {
                // The record and its counts stay as they are, and the remaining packages are still
                // tried.
                allRemoved = false;
                continue;
            }
            // The record returns to the end of the offered list under its downloaded name.
            // m_previewFile stays empty, which means the preview counts as not fetched. The copy
            // is complete before the erase below invalidates d.
            CImgDownData item;
            item.m_id = d.m_id;
            item.m_thumbnailUrl = d.m_thumbnailUrl;
            item.m_previewUrl = d.m_previewUrl;
            item.m_fileSize = d.m_fileSize;
            item.m_title = d.m_name;
            item.m_landscape = d.m_landscape;
            m_packages.m_offered.push_back(std::move(item));
            if (d.m_landscape) {
                ++m_packages.m_offeredLandscape;
                --m_packages.m_downloadedLandscape;
            } else {
                ++m_packages.m_offeredPortrait;
                --m_packages.m_downloadedPortrait;
            }
            m_packages.m_downloaded.erase(m_packages.m_downloaded.begin() + *it);
        }
        m_packages.m_offeredTotal = m_packages.m_offeredPortrait + m_packages.m_offeredLandscape;
        m_packages.m_downloadedTotal =
            m_packages.m_downloadedPortrait + m_packages.m_downloadedLandscape;
    }
    // After a successful pass the marks still set belong to folders that could not be removed;
    // they are cleared too, so deleting them again needs a new choice.
    for (CImgDownloadedData& d : m_packages.m_downloaded) d.m_checked = 0;
    m_delete->setEnabled(false);
    m_downloaded->RefreshList();
    // The list is asked for again because RefreshList deletes it when no package is left.
    if (DownloadedList()) DownloadedList()->setFocus();
    // Reported last and once, however many folders failed, when the list already shows what
    // remains.
    if (!allRemoved) {
        COneButtonDialog box(this);
        box.SetTitle(KavelString(kTitleId));
        box.SetMessage(KavelString(kNotDeletedId));
        box.m_strButtonText = KavelString(kCloseId);
        box.DoModal();
    }
}
