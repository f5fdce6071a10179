#include "MultiImageInsertion/MultiImageInsertion.h"

#include <pthread.h>

#include <QMetaObject>
#include <QPointer>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "NoteHelper/NoteHelper.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectTraceQt.h"
#include "ObjectUtil/ObjectUtil.h"
#include "StringConversions/StringConversions.h"
#include "ThreadWake/ThreadWake.h"
#include "orvi/Bitmap.h"
#include "orvi/List.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

// One bulk insertion at a time in the process: its worker holds this while it decodes.
std::mutex& bulkInsertionLock() {
    static std::mutex lock;
    return lock;
}

// The thread a worker runs on when the owner gives none.
class PlainWorker : public MultiImageInsertion::Worker {
public:
    explicit PlainWorker(std::function<void()> body)
        : m_thread([body = std::move(body)] {
              pthread_setname_np(pthread_self(), "KavelBulkInsert");
              body();
          }) {}
    ~PlainWorker() override { PlainWorker::join(); }
    void join() override {
        if (m_thread.joinable()) m_thread.join();
    }

private:
    std::thread m_thread;
};

}  // namespace

// What one run shares between its worker and the UI thread. The worker reads only paths and
// count (fixed at start); everything else is the UI thread's.
struct MultiImageInsertion::Run {
    ObjectManager* manager = nullptr;
    std::vector<std::unique_ptr<Orvi::String>> paths;
    // The caller's bitmaps when the run takes them instead of decoding the paths.
    std::vector<const Orvi::Bitmap*> bitmaps;
    bool fromBitmaps = false;
    int count = 0;
    int type = 0;
    Orvi::Rect area{};
    ObjectUtil::ImageCascade cascade{Orvi::Rect{}};
    EndListener* endListener = nullptr;
    // Set by stop: what the worker queued is dropped.
    bool cancelled = false;
    bool stopped = false;

    // Entry i on the UI thread: the bitmap placed in the cascade, or the failure logged.
    void place(int i, const Orvi::Bitmap* bitmap) {
        if (cancelled || manager->getMultiInsertForceStop()) return;
        const Orvi::String* path = paths[static_cast<size_t>(i)].get();
        if (!bitmap) {
            if (fromBitmaps)
                ORVI_LOG(0, "[CORE] ", "[DecodingFail] bitmap is null");
            else
                ORVI_LOG(0, "[CORE] ", "[DecodingFail] :filePath=%s",
                         stringToCString(path).toStdString().c_str());
            cascade.advance();
            return;
        }
        Orvi::RectF rect = ObjectUtil::getDefaultCenterRect(area.right - area.left,
                                                            area.bottom - area.top, bitmap);
        const Orvi::PointF offset = cascade.place(rect.right - rect.left, rect.bottom - rect.top);
        rect.left += offset.x;
        rect.right += offset.x;
        rect.top += offset.y;
        rect.bottom += offset.y;
        manager->createImageObject(rect, bitmap, path, type, true);
        if (ObjectListener::OnProgressUpdate* progress = manager->getOnProgressUpdateListener())
            progress->onProgressUpdate(static_cast<int>((int64_t{i} + 1) * 100 / count));
        cascade.advance();
    }
};

MultiImageInsertion::MultiImageInsertion(ObjectManager* manager)
    : m_manager(manager), m_wake(std::make_unique<ThreadWake>([this] { RunCalls(); })) {}

void MultiImageInsertion::PostCall(std::function<void()> call) {
    {
        std::lock_guard<std::mutex> lock(m_callLock);
        m_calls.push_back(std::move(call));
    }
    if (m_wake->isValid())
        m_wake->Wake();
    else
        QMetaObject::invokeMethod(
            &m_context, [this] { RunCalls(); }, Qt::QueuedConnection);
}

void MultiImageInsertion::RunCalls() {
    // Woken: the calls run from posted passes, each after what the one before it posted.
    if (m_passPosted) return;
    m_passPosted = true;
    QMetaObject::invokeMethod(
        &m_context, [this] { RunNextCall(); }, Qt::QueuedConnection);
}

void MultiImageInsertion::RunNextCall() {
    m_passPosted = false;
    std::function<void()> call;
    bool more = false;
    {
        std::lock_guard<std::mutex> lock(m_callLock);
        if (m_calls.empty()) return;
        call = std::move(m_calls.front());
        m_calls.pop_front();
        more = !m_calls.empty();
    }
    // The next pass is posted after the call, behind whatever the call posted; a call that
    // ended this object leaves the rest to go with it.
    const QPointer<QObject> alive(&m_context);
    call();
    call = nullptr;  // what it holds is released here, on this thread
    if (more && !alive.isNull()) RunCalls();
}

void MultiImageInsertion::JoinWorker() {
    if (!m_worker) return;
    m_worker->join();
    m_worker.reset();
}

MultiImageInsertion::~MultiImageInsertion() {
    if (m_worker) {
        if (m_manager && m_run) m_manager->setMultiInsertForceStop(true);
        JoinWorker();
    }
    // The end call that would have cleared the status goes with the context.
    if (m_manager && m_run) m_manager->setMultiInsertStatus(false);
    // Calls still queued for the context go with it, and the bitmaps they carry with them.
}

bool MultiImageInsertion::start(const QStringList& filePaths, Orvi::Rect clientRect, int type,
                                EndListener* endListener) {
    OBJECT_TRACE("MultiImageInsertion::start() (count=%lld)",
                 static_cast<long long>(filePaths.size()));
    if (m_run || !m_manager || filePaths.isEmpty() || !m_manager->getNote() ||
        !m_manager->getNote()->getCurrentPageDoc())
        return false;
    if (filePaths.size() > INT32_MAX) return false;
    auto run = std::make_shared<Run>();
    run->manager = m_manager;
    for (const QString& path : filePaths) {
        auto text = std::make_unique<Orvi::String>();
        if (!cstringToString(path, text.get())) return false;
        run->paths.push_back(std::move(text));
    }
    run->count = static_cast<int>(run->paths.size());
    run->type = type;
    run->area = m_manager->getNoteClientRect(clientRect);
    run->cascade = ObjectUtil::ImageCascade(run->area);
    run->endListener = endListener;
    return Launch(run);
}

bool MultiImageInsertion::start(const Orvi::List* bitmaps, const Orvi::List* names,
                                Orvi::Rect clientRect, int type, EndListener* endListener) {
    OBJECT_TRACE("MultiImageInsertion::start() (bitmaps=%p)", static_cast<const void*>(bitmaps));
    if (m_run || !m_manager || !bitmaps || bitmaps->GetCount() <= 0 || !m_manager->getNote() ||
        !m_manager->getNote()->getCurrentPageDoc())
        return false;
    auto run = std::make_shared<Run>();
    run->manager = m_manager;
    run->fromBitmaps = true;
    const int count = bitmaps->GetCount();
    const int named = names ? names->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        run->bitmaps.push_back(static_cast<const Orvi::Bitmap*>(bitmaps->Get(i)));
        const auto* name = i < named ? static_cast<const Orvi::String*>(names->Get(i)) : nullptr;
        std::unique_ptr<Orvi::String> copy;
        if (name) {
            copy = std::make_unique<Orvi::String>();
            if (!cstringToString(stringToCString(name), copy.get())) return false;
        }
        run->paths.push_back(std::move(copy));
    }
    run->count = count;
    run->type = type;
    run->area = m_manager->getNoteClientRect(clientRect);
    run->cascade = ObjectUtil::ImageCascade(run->area);
    run->endListener = endListener;
    return Launch(run);
}

bool MultiImageInsertion::Launch(const std::shared_ptr<Run>& run) {
    JoinWorker();
    m_manager->setMultiInsertStatus(true);
    m_manager->setMultiInsertForceStop(false);
    m_run = run;

    ObjectManager* manager = m_manager;
    std::function<void()> body = [this, run, manager] {
        std::lock_guard<std::mutex> hold(bulkInsertionLock());
        bool stopped = false;
        for (int i = 0; i < run->count; ++i) {
            // Read before every entry, whether the one before decoded or not.
            if (manager->getMultiInsertForceStop()) {
                ORVI_LOG(0, "[CORE] ", "[MultiInsertForceStop]");
                stopped = true;
                break;
            }
            if (run->fromBitmaps) {
                // The caller's bitmap is read only: it outlives every call that carries it.
                const Orvi::Bitmap* bitmap = run->bitmaps[static_cast<size_t>(i)];
                PostCall([run, i, bitmap] { run->place(i, bitmap); });
                continue;
            }
            std::shared_ptr<Orvi::Bitmap> bitmap(
                ObjectUtil::getResizedImageFromFilePath(run->paths[static_cast<size_t>(i)].get()),
                [](Orvi::Bitmap* b) { ObjectUtil::releaseResizedImageFromFilePath(b); });
            PostCall([run, i, bitmap] { run->place(i, bitmap.get()); });
        }
        PostCall([this, run, stopped] {
            JoinWorker();
            run->manager->setMultiInsertStatus(false);
            if (m_run == run) m_run.reset();
            if (run->endListener)
                run->endListener->onMultiImageInsertionEnd(kEndMessage, stopped || run->stopped);
        });
    };
    m_worker =
        m_starter ? m_starter(std::move(body)) : std::make_unique<PlainWorker>(std::move(body));
    if (!m_worker) {
        m_manager->setMultiInsertStatus(false);
        m_run.reset();
        return false;
    }
    return true;
}

void MultiImageInsertion::stop() {
    OBJECT_TRACE("MultiImageInsertion::stop()");
    if (!m_run) return;
    if (m_manager->getMultiInsertStatus() && !m_manager->getMultiInsertForceStop())
        m_manager->setMultiInsertForceStop(true);
    JoinWorker();
    m_run->cancelled = true;
    m_run->stopped = true;
}

bool MultiImageInsertion::isRunning() const {
    return m_run != nullptr;
}

}  // namespace ControlCore
