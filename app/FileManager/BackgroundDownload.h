#pragma once

// The background-image downloads without a window: the content server's requests over libcurl,
// the catalogue and item replies, putting a downloaded package in place and removing one, and
// the download worker. Nothing here touches a widget or the application's lists; the worker
// hands its progress and its finished packages to the UI thread as values.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FileManager/DownloadedBackgrounds.h"
#include "ThreadWake/WakingQueue.h"

class QSettings;

namespace bkdownload {

// libcurl's codes the download windows tell apart: the machine is offline (a time-out or a host
// name that does not resolve) and a status outside 200-299.
constexpr int kErrorTimedOut = 28;
constexpr int kErrorHostNotResolved = 6;
constexpr int kErrorHttpStatus = 22;
// What the worker leaves when a failure raised no transfer error.
constexpr int kErrorNone = 0;
inline bool IsNetworkError(int code) {
    return code == kErrorTimedOut || code == kErrorHostNotResolved;
}

// Where the requests go and what they may take; read from the settings "Download/...".
struct Limits {
    std::string server;  // base address, "https://host[:port]"; empty: downloads are off
    std::string caFile;  // certificates to trust; empty: the system's store
    long connectSeconds = 10;
    long stallSeconds = 30;  // below 1 byte/s for this long fails the transfer
    size_t catalogueBytes = 4u << 20;
    size_t previewBytes = 16u << 20;
    size_t packageBytes = 512u << 20;
    int pauseMs = 100;  // the worker's pause after each progress step (it paces the bar)
};
// Download/BackgroundServer, Download/CaFile, Download/CatalogueLimit, Download/PreviewLimit,
// Download/PackageLimit (bytes) and Download/StepPause (milliseconds).
Limits ReadLimits(QSettings& settings);

// The four request addresses below the base address.
std::string CatalogueUrl(const std::string& server, bool landscape);
std::string ItemUrl(const std::string& server, bool landscape, int id);

// Whether a URL from the server may be fetched: https only.
bool IsHttpsUrl(const std::string& url);
// Whether a title may name a file or folder in the download folder: one name component, not
// empty, "." or "..", without separators or characters some file systems refuse, short enough
// for its longest derived name.
bool IsValidTitle(const QString& title);

// One GET. ok is true only for a whole body of status 200-299; code is libcurl's otherwise.
struct Fetch {
    bool ok = false;
    int code = kErrorNone;
};
// The body into text, at most limit bytes (a longer body fails). run, when given, is read during
// the transfer: cleared, it ends the transfer.
Fetch FetchText(const std::string& url, const Limits& limits, size_t limit,
                const std::atomic<bool>* run, std::string* body);
// The body into the open file descriptor fd.
Fetch FetchFile(const std::string& url, const Limits& limits, size_t limit,
                const std::atomic<bool>* run, int fd);

// The text between the first start text and the end text after it; false when either is missing.
bool FindBetween(const std::string& text, const std::string& start, const std::string& end,
                 std::string* value);
// Reads one catalogue reply of the given orientation into the lists: items whose title names a
// downloaded package fill that package's server fields and are not offered; the others are
// appended to the offered list. The counters are updated and the totals recomputed.
void ParseDownList(std::string response, bool landscape, CBackgroundPackages& packages);
// The package URL of an item reply; empty when there is none.
std::string PackageUrl(const std::string& reply);

// The preview of a title fetched into "<download>/list/<title>.png". Returns its path; an
// invalid title, a URL that is not https or a file that cannot be made gives success with an
// empty path. fetch tells a failed transfer.
QString DownloadPreviewImage(const std::string& url, const QString& title,
                             const std::string& downloadFolder, const Limits& limits,
                             const std::atomic<bool>* run, Fetch* fetch);

// The folder name of a package: the title, with "_Landscape" for a landscape one.
QString PackageFolderName(const QString& title, bool landscape);

// Puts a fetched package in place: unpacks zipPath into a private folder beside the download
// folder, checks that it unpacked whole and holds a thumbnail and a background picture, and
// renames it into the download folder as folderName (never over an existing name). Returns the
// package folder's path, or empty when the package was refused (nothing is left of it then).
QString InstallPackage(const std::string& zipPath, const std::string& privateFolder,
                       const std::string& downloadFolder, const QString& folderName);

// Called between unpacking and the rename into place with the step's name; the tests kill the
// process there. Null in the program.
extern bool (*g_installFaultPoint)(const char* step);

// A private folder beside the download folder (same file system, outside it, so the start-up
// scan never takes it for a package); empty on failure. RemoveTree removes it again.
std::string MakePrivateFolder(const std::string& downloadFolder);
// Removes the private folders a killed run left beside the download folder (one download runs
// at a time: the dialog is modal and the program runs once).
void RemoveStalePrivateFolders(const std::string& downloadFolder);
// Removes a folder and everything below it, never following a link; true when it is all gone.
// dirfd is the folder holding name (AT_FDCWD with a full path).
bool RemoveTree(int dirfd, const std::string& name);
// Removes a package folder: only a folder directly in the download folder, not a link. True when
// it is gone whole.
bool DeletePackageFolder(const std::string& downloadFolder, const QString& folder);

// One item the worker downloads: a copy of the offered record and its index.
struct DownloadJob {
    int index = 0;
    int id = 0;
    QString title;
    bool landscape = false;
};

// What the worker tells the UI thread.
struct DownloadEvent {
    enum Kind { Progress, Finished, Refused, Ended };
    Kind kind = Progress;
    int percent = 0;
    QString text;                // Progress: the title, at 0 percent; Refused: the title
    int index = -1;              // Finished, Refused: the offered record
    QString folder;              // Finished: the package folder, in place
    int lastError = kErrorNone;  // Ended
};

// The download worker ("BKImgDNThread"). Start runs the jobs in order on a thread of its own;
// Stop clears the run flag, ends a transfer under way and joins.
class CDownloadWorker {
public:
    CDownloadWorker(std::vector<DownloadJob> jobs, std::string downloadFolder, Limits limits,
                    ControlCore::ThreadWake* wake);
    ~CDownloadWorker();
    CDownloadWorker(const CDownloadWorker&) = delete;
    CDownloadWorker& operator=(const CDownloadWorker&) = delete;

    void Start();
    void Stop();
    bool IsRunning() const { return m_run.load(); }
    // UI thread: the events since the last call; true once the worker has ended.
    bool Take(std::deque<DownloadEvent>& out) { return m_queue.Take(out); }

private:
    void Run();
    // One package; false ends the run.
    bool RunJob(const DownloadJob& job);
    void Report(int percent, const QString& text, int pauseMs);
    bool Pause(int ms);

    std::vector<DownloadJob> m_jobs;
    std::string m_downloadFolder;
    Limits m_limits;
    ControlCore::WakingQueue<DownloadEvent> m_queue;
    std::atomic<bool> m_run{false};
    int m_lastError = kErrorNone;  // worker thread only
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseWake;
    std::thread m_thread;
};

}  // namespace bkdownload
