#pragma once

// A bulk picture insertion into the current page of a manager's note, off the UI thread: a
// worker decodes each file (longer side at most 720 pixels) and hands the bitmap to the UI
// thread by a queued call, where the picture is placed in the cascade, admitted and appended, so
// that the page and its objects are touched by the UI thread only. Progress (the manager's
// progress listener) follows each picture on the UI thread; the end comes as one queued call of
// the end listener. One bulk insertion runs at a time in the process: a second one's worker
// waits for the first.
//
// Made, started, stopped and destroyed on the UI thread, which must run its event loop for the
// pictures to land. The manager (and its note) outlive the insertion.

#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "orvi/Geometry.h"

namespace ControlCore {

class ThreadWake;

class ObjectManager;

class MultiImageInsertion {
public:
    // The message the editor posts to its view when a bulk insertion ends.
    static constexpr int kEndMessage = 1216;

    class EndListener {
    public:
        // stopped: a stop request ended it before its last entry.
        virtual void onMultiImageInsertionEnd(int message, bool stopped) = 0;
        virtual ~EndListener() = default;
    };

    explicit MultiImageInsertion(ObjectManager* manager);
    // Stops a running insertion and waits for its worker; entries not yet placed are dropped.
    ~MultiImageInsertion();
    MultiImageInsertion(const MultiImageInsertion&) = delete;
    MultiImageInsertion& operator=(const MultiImageInsertion&) = delete;

    // Sets the manager's multi-insert status, clears its force-stop flag and starts the worker
    // over the paths, placing into the client rectangle's area with the type. False while one
    // runs, for an empty list or without a page.
    bool start(const QStringList& filePaths, Orvi::Rect clientRect, int type,
               EndListener* endListener);
    // Sets the force-stop flag (while the status is set and the flag is not yet set), waits for
    // the worker and drops what it queued: no picture lands after the stop. The end listener is
    // still called, once the queued calls before it have run.
    void stop();
    // From start until the end listener's call.
    bool isRunning() const;

    struct Run;

private:
    // From the worker: the call runs on this object's thread, after the ones posted before it.
    void PostCall(std::function<void()> call);
    void RunCalls();

    ObjectManager* m_manager;
    QObject m_context;
    std::shared_ptr<Run> m_run;
    std::thread m_worker;
    // The worker's calls wait here; an event counter wakes this object's thread to run them.
    std::mutex m_callLock;
    std::deque<std::function<void()>> m_calls;
    std::unique_ptr<ThreadWake> m_wake;
};

}  // namespace ControlCore
