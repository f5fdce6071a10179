#pragma once

// A bulk picture insertion into the current page of a manager's note, off the UI thread: a worker
// decodes each file (longer side at most 720 pixels), or takes each of the caller's bitmaps, and
// encodes it as the note stores it, a few entries at once on threads of its own; it hands each
// bitmap with its prepared picture to the UI thread by a queued call, in entry order, where the
// picture is placed in the cascade, admitted and appended, so that the page and its objects are
// touched by the UI thread only. The UI thread places one picture per pass of its event loop, so
// what a picture's progress posts is handled before the next picture lands. Progress (the manager's
// progress listener) follows each picture on the UI thread; the end comes as one queued call of the
// end listener. One bulk insertion runs at a time in the process: a second one's worker waits for
// the first.
//
// Made, started, stopped and destroyed on the UI thread, which must run its event loop for the
// pictures to land. The manager (and its note) outlive the insertion.

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "ObjectManager/ObjectManager.h"
#include "orvi/Geometry.h"

namespace Orvi {
class Bitmap;
class List;
class ObjectImage;
class String;
}  // namespace Orvi

namespace ControlCore {

class ThreadWake;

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

    // The thread the worker's body runs on; join waits until the body has returned.
    class Worker {
    public:
        virtual void join() = 0;
        virtual ~Worker() = default;
    };
    // Starts a thread running the body; null when no thread could start. Without one set, a
    // plain thread named "KavelBulkInsert" runs it.
    using WorkerStarter = std::function<std::unique_ptr<Worker>(std::function<void()> body)>;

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
    // The same over the caller's Orvi::Bitmap* list with its Orvi::String* names (one a bitmap,
    // a missing name is none). The bitmaps stay the caller's and must live until the end
    // listener's call, a stop or this object's end; a null bitmap is skipped without progress.
    bool start(const Orvi::List* bitmaps, const Orvi::List* names, Orvi::Rect clientRect, int type,
               EndListener* endListener);
    // The thread the next start runs its worker on.
    void setWorkerStarter(WorkerStarter starter) { m_starter = std::move(starter); }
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
    void RunNextCall();
    bool Launch(const std::shared_ptr<Run>& run);
    void JoinWorker();
    void Place(Run& run, int i, const Orvi::Bitmap* bitmap,
               ObjectManager::PreparedPicture* prepared);
    // Repaints the page when a picture that landed waits for it.
    void Redraw();
    // Gives back the decoded pictures the run kept.
    void ReleaseHeldImages();

    // The shortest time between two repaints of the page while pictures land.
    static constexpr qint64 kRedrawIntervalMs = 16;

    ObjectManager* m_manager;
    QObject m_context;
    std::shared_ptr<Run> m_run;
    WorkerStarter m_starter;
    std::unique_ptr<Worker> m_worker;
    // The worker's calls wait here; an event counter wakes this object's thread, which runs
    // them one per posted pass (this object's thread only).
    std::mutex m_callLock;
    std::deque<std::function<void()>> m_calls;
    bool m_passPosted = false;
    std::unique_ptr<ThreadWake> m_wake;
    QTimer m_redrawTimer;
    QElapsedTimer m_sinceRedraw;
    qint64 m_redrawGap = kRedrawIntervalMs;
    std::vector<Orvi::ObjectImage*> m_heldImages;
    bool m_redrawWaiting = false;
};

}  // namespace ControlCore
