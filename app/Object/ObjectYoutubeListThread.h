#pragma once

// The web-video search off the UI thread. One search thread per search: under the search lock
// (searches never overlap, across all dialogs) it asks the feed through the parser, starts one
// download thread per record (at most 20), waits until each has reported, and ends the loading
// dialog through its owner. Each download thread fetches its thumbnail and, unless its video is
// left out, appends its record to the result list under the append lock, so the records keep the
// order in which their downloads finish. The owner sets everything before start(); the thread's
// last act is the owner's callback, on which the owner joins it and ends the loading dialog with
// message 1027; the owner then reads the results under the append lock. The threads are
// std::threads, joined, so that every hand-over is one ThreadSanitizer sees.

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Object/ObjectYoutubeItem.h"
#include "Object/ObjectYoutubeListParser.h"

class CObjectYoutubeListThread;

// One thumbnail's download, reporting to its search thread when it is over.
class YoutubeGetThumbnail {
public:
    YoutubeGetThumbnail(CObjectYoutubeListThread* search, CObjectYoutubeItem item,
                        std::vector<CObjectYoutubeItem>* results, std::string folder);
    ~YoutubeGetThumbnail();
    YoutubeGetThumbnail(const YoutubeGetThumbnail&) = delete;
    YoutubeGetThumbnail& operator=(const YoutubeGetThumbnail&) = delete;

    void start();
    void wait();

private:
    void run();

    std::thread m_thread;
    CObjectYoutubeListThread* m_search;
    CObjectYoutubeItem m_item;
    std::vector<CObjectYoutubeItem>* m_results;
    std::string m_folder;
};

class CObjectYoutubeListThread {
public:
    // The search text's encoder: UTF-8, then every byte other than ASCII letters and digits as
    // "%XX". The program installs the update check's; no search is made without one.
    using UrlEncoder = std::function<QByteArray(const QString&)>;
    static void SetUrlEncoder(UrlEncoder encoder);

    CObjectYoutubeListThread() = default;
    // Waits for the search's end.
    ~CObjectYoutubeListThread();
    CObjectYoutubeListThread(const CObjectYoutubeListThread&) = delete;
    CObjectYoutubeListThread& operator=(const CObjectYoutubeListThread&) = delete;

    // Runs the search on its own thread; once.
    void start();
    // Returns when the search is over (at once when it never started).
    void wait();

    void SetSearchText(const QString& text) { m_text = text; }
    // Where the records go; no search runs without it.
    void SetResultList(std::vector<CObjectYoutubeItem>* results) { m_results = results; }
    // Called on the search thread as its last act, when the search is over (the owner wakes its
    // own thread with it, joins this one and ends its loading dialog); may be empty.
    void SetOnFinished(std::function<void()> finished) { m_finished = std::move(finished); }
    void SetSearchBase(const std::string& base) { m_parser.SetSearchBase(base); }
    void SetCacheFolder(const std::string& folder) { m_parser.SetCacheFolder(folder); }

    static std::mutex& SearchLock();
    static std::mutex& AppendLock();

    // Called on the search thread once it holds the search lock and once before it lets it go.
    void SetLockTrace(std::function<void(bool held)> trace) { m_trace = std::move(trace); }

    // A download thread's report.
    void Report(YoutubeGetThumbnail* download);

private:
    void run();
    void WaitForThumbnails();

    std::thread m_thread;
    QString m_text;
    std::vector<CObjectYoutubeItem>* m_results = nullptr;
    std::function<void()> m_finished;
    CObjectYoutubeListParser m_parser;
    std::function<void(bool)> m_trace;
    // Download threads started and not yet reported, and those that have reported.
    std::mutex m_reportLock;
    std::condition_variable m_reported;
    std::vector<YoutubeGetThumbnail*> m_running;
    std::vector<YoutubeGetThumbnail*> m_done;
};
