// The web-video search thread and its thumbnail downloads.

#include "Object/ObjectYoutubeListThread.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Common/ThreadName.h"
#include "orvi/Log.h"

namespace {

// Runs one search on its own thread and one more thread per record found. The search thread copies
// the installed encoder, clears the result list, asks the parser for records, starts a download
// for each and then waits for them; a download appends its record if it is kept and reports back,
// and the search thread joins and deletes it. The search lock covers a whole run, the append lock
// guards the shared result list, and the report lock guards the two lists of downloads.
constexpr const char* kYoutubeThreadLog = "[APP] ";

std::mutex& YoutubeThreadEncoderLock() {
    static std::mutex lock;
    return lock;
}

CObjectYoutubeListThread::UrlEncoder& YoutubeThreadInstalledEncoder() {
    static CObjectYoutubeListThread::UrlEncoder encoder;
    return encoder;
}

}  // namespace

YoutubeGetThumbnail::YoutubeGetThumbnail(CObjectYoutubeListThread* search, CObjectYoutubeItem item,
                                         std::vector<CObjectYoutubeItem>* results,
                                         std::string folder)
    : m_search(search), m_item(std::move(item)), m_results(results), m_folder(std::move(folder)) {}

YoutubeGetThumbnail::~YoutubeGetThumbnail() {
    wait();
}

void YoutubeGetThumbnail::start() {
    // A thread that has not been joined yet makes a second call do nothing; assigning over a
    // joinable std::thread would end the program.
    if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
}

void YoutubeGetThumbnail::wait() {
    if (m_thread.joinable()) m_thread.join();
}

void YoutubeGetThumbnail::run() {
    SetDebuggerThreadName("YoutubeGetThumbnail");
    if (CObjectYoutubeListParser::DownloadThumbnail(m_item, m_folder)) {
        // The downloads of one search all push into the same vector. The lock is let go at the end
        // of this block, before the report.
        std::lock_guard<std::mutex> hold(CObjectYoutubeListThread::AppendLock());
        m_results->push_back(m_item);
    }
    // Also reached when the video is left out: WaitForThumbnails counts on one report from every
    // download and would otherwise never return.
    m_search->Report(this);
}

void CObjectYoutubeListThread::SetUrlEncoder(UrlEncoder encoder) {
    std::lock_guard<std::mutex> hold(YoutubeThreadEncoderLock());
    YoutubeThreadInstalledEncoder() = std::move(encoder);
}

CObjectYoutubeListThread::~CObjectYoutubeListThread() {
    // Destroying a joinable std::thread ends the program, so the destructor blocks until the feed
    // request and all downloads are over.
    wait();
}

void CObjectYoutubeListThread::start() {
    if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
}

void CObjectYoutubeListThread::wait() {
    if (m_thread.joinable()) m_thread.join();
}

std::mutex& CObjectYoutubeListThread::SearchLock() {
    static std::mutex lock;
    return lock;
}

std::mutex& CObjectYoutubeListThread::AppendLock() {
    static std::mutex lock;
    return lock;
}

void CObjectYoutubeListThread::Report(YoutubeGetThumbnail* download) {
    std::lock_guard<std::mutex> hold(m_reportLock);
    m_done.push_back(download);
    m_reported.notify_all();
}

void CObjectYoutubeListThread::WaitForThumbnails() {
    std::unique_lock<std::mutex> hold(m_reportLock);
    while (!m_running.empty()) {
        // The condition looks at m_done itself, so reports made before this wait began are found
        // at once and no wake-up is lost.
        m_reported.wait(hold, [this] { return !m_done.empty(); });
        // The reports taken now; those that come while the lock is let go below wait for the
        // next round (taken in place, they were lost and the wait never ended).
        std::vector<YoutubeGetThumbnail*> reports;
        reports.swap(m_done);
        for (YoutubeGetThumbnail* done : reports) {
            const auto it = std::find(m_running.begin(), m_running.end(), done);
            if (it == m_running.end()) continue;
            m_running.erase(it);
            // Its report is its last step: the thread ends right after it.
            hold.unlock();
            // Joined without the report lock, so that other downloads can report meanwhile. The
            // entry left m_running before the delete, so no deleted pointer stays in that list.
            done->wait();
            delete done;
            hold.lock();
        }
    }
}

void CObjectYoutubeListThread::run() {
    SetDebuggerThreadName("CObjectYoutubeListThread");
    // Held until run returns, so m_finished is called with it still locked. That callback must not
    // join this thread or wait for another search; it can only wake the owner to do so.
    std::lock_guard<std::mutex> search(SearchLock());
    if (m_trace) m_trace(true);
    if (m_results != nullptr) {
        UrlEncoder encoder;
        {
            std::lock_guard<std::mutex> hold(YoutubeThreadEncoderLock());
            // Copied under the lock and called outside it, so SetUrlEncoder can replace the
            // installed one while this search uses its copy.
            encoder = YoutubeThreadInstalledEncoder();
        }
        if (encoder) {
            const QByteArray encoded = encoder(m_text);
            m_parser.SetEncodedText(encoded.toStdString());
            {
                std::lock_guard<std::mutex> hold(AppendLock());
                // Cleared only once there is an encoder; without one the previous results stay. A
                // refused base or a failed request after this point leaves the list empty.
                m_results->clear();
            }
            std::vector<CObjectYoutubeItem> records = m_parser.Search();
            for (CObjectYoutubeItem& record : records) {
                // Owned through m_running from the push below until WaitForThumbnails deletes it.
                // Each download gets its own copy of the folder name and takes over its record.
                auto* download = new YoutubeGetThumbnail(this, std::move(record), m_results,
                                                         m_parser.GetCacheFolder());
                {
                    std::lock_guard<std::mutex> hold(m_reportLock);
                    m_running.push_back(download);
                }
                download->start();
            }
            WaitForThumbnails();
        } else {
            ORVI_LOG(0, kYoutubeThreadLog,
                     "CObjectYoutubeListThread::InitInstance(encoder = none)");
        }
    }
    if (m_trace) m_trace(false);
    if (m_finished) m_finished();
}
