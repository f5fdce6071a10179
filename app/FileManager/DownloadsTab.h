#pragma once

// The background-image downloads dialog: reads the content server's two catalogues, offers the
// items not yet downloaded on its first page, downloads the checked ones on a worker behind the
// progress window, and deletes checked downloaded packages on its second page. The lists and
// counters of the application change on the UI thread only.

#include <QStringList>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/KavelDialog.h"
#include "FileManager/BackgroundDownload.h"

class CDownloadGroupList;
class CDownloadedBkgImage;
class CDownloadedGroupList;
class CDownloadsBKGImages;
class CImportProgress;
class QPushButton;
class QTabWidget;

namespace ControlCore {
class ThreadWake;
}

class CDownloadsTab : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 602;
    static constexpr int kDownloadStopMessage = 1182;  // UM_DOWNLOAD_STOP, from the progress

    CDownloadsTab(CBackgroundPackages& packages, std::string downloadFolder,
                  bkdownload::Limits limits, QWidget* parent = nullptr);
    ~CDownloadsTab() override;

    // Lays the dialog out and reads the catalogues; false when the dialog must not open (the
    // network box was shown for a network failure).
    bool OnInitDialog();
    // OnInitDialog, then the dialog modally.
    int DoModal();

    void OnBnClickedDownload();
    void OnBnClickedDelete();
    void OnBnClickedClose();
    void OnAvailableChecksChanged();
    void OnDownloadedChecksChanged();
    void OnListKey(int key);
    void OnNetworkError();
    void StopDownloadThread();

    QTabWidget* Tabs() const { return m_tab; }
    QPushButton* DownloadButton() const { return m_download; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* CloseButton() const { return m_close; }
    CDownloadsBKGImages* AvailablePage() const { return m_available; }
    CDownloadedBkgImage* DownloadedPage() const { return m_downloaded; }
    CDownloadGroupList* AvailableList() const;
    CDownloadedGroupList* DownloadedList() const;
    // The progress steps the worker reported, in order (percent, text).
    const std::vector<std::pair<int, QString>>& ProgressSteps() const { return m_progressSteps; }
    int LastError() const { return m_lastError; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void OnTabChanged(int index);
    void ShowNetworkBox();
    void TakeWorkerEvents();
    void StopLoaders();

    CBackgroundPackages& m_packages;
    std::string m_downloadFolder;
    bkdownload::Limits m_limits;
    QTabWidget* m_tab;
    CDownloadsBKGImages* m_available;
    CDownloadedBkgImage* m_downloaded;
    QPushButton* m_download;
    QPushButton* m_delete;
    QPushButton* m_close;
    int m_currentTab = 0;
    bool m_anyAvailableChecked = false;
    bool m_anyDownloadedChecked = false;
    std::unique_ptr<ControlCore::ThreadWake> m_wake;
    std::unique_ptr<bkdownload::CDownloadWorker> m_worker;
    CImportProgress* m_progress = nullptr;
    std::vector<int> m_finished;
    QStringList m_refused;  // the titles of the packages refused in the last run
    int m_lastError = 0;
    std::vector<std::pair<int, QString>> m_progressSteps;
};

// The menu's "Download background images": without a content server address (limits.server) or
// a network connection the network box is shown and nothing opens; otherwise the dialog runs
// modally over owner. Returns the dialog's result (IDCANCEL when it did not open).
int RunBackgroundDownloads(QWidget* owner, CBackgroundPackages& packages,
                           const std::string& downloadFolder, const bkdownload::Limits& limits);
