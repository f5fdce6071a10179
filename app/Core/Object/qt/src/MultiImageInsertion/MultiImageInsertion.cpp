#include "MultiImageInsertion/MultiImageInsertion.h"

#include <pthread.h>
#include <unistd.h>

#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <deque>
#include <future>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "NoteHelper/NoteHelper.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectTraceQt.h"
#include "ObjectUtil/ObjectUtil.h"
#include "StringConversions/StringConversions.h"
#include "ThreadWake/ThreadWake.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/List.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"
#include "orvi/Uuid.h"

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

// The page's image filter of PageDoc::GetObjectList.
constexpr int kPageImages = 4;

// How many pictures are decoded and encoded at once.
constexpr size_t kPicturesAtOnce = 8;

// A bitmap the worker has encoded into a scratch picture file, as the image object would on the
// UI thread, and what that file decodes to, as the image would decode the note's copy to show it.
// The new image takes both over; what it does not take goes with the last holder.
struct ScratchPicture {
    std::string file;
    Orvi::String path;
    const Orvi::Bitmap* decoded = nullptr;
    ScratchPicture() = default;
    ScratchPicture(const ScratchPicture&) = delete;
    ScratchPicture& operator=(const ScratchPicture&) = delete;
    ~ScratchPicture() {
        if (decoded) Orvi::BitmapFactory::DestroyBitmap(decoded);
        if (!file.empty()) ::unlink(file.c_str());
    }
    // What the image object adopts; after a taking, nothing is left here.
    ObjectManager::PreparedPicture prepared() const {
        ObjectManager::PreparedPicture p;
        p.file = &path;
        p.decoded = decoded;
        return p;
    }
    void taken() {
        file.clear();
        decoded = nullptr;
    }
};

// The bitmap encoded into a new file of the folder, the picture format and quality the image
// object stores, with what the file decodes to; null when either failed.
std::shared_ptr<ScratchPicture> encodeScratch(const std::string& folder,
                                              const Orvi::Bitmap* bitmap) {
    if (!bitmap || folder.empty()) return nullptr;
    auto picture = std::make_shared<ScratchPicture>();
    Orvi::String id;
    if (!id.Construct()) return nullptr;
    Orvi::Uuid::Generate(&id);
    // A lossless PNG, as the image object writes a picture it is given as a bitmap.
    const std::string file = folder + "/" + stringToCString(&id).toStdString() + ".png";
    if (!picture->path.Construct(file.c_str())) return nullptr;
    picture->file = file;
    picture->decoded = Orvi::BitmapFactory::SaveAndReloadBitmap(bitmap, &picture->path, 100);
    if (!picture->decoded) return nullptr;
    return picture;
}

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
    // Where the worker writes its encoded pictures (the SDK's cache folder at start).
    std::string scratchFolder;
    Orvi::Rect area{};
    ObjectUtil::ImageCascade cascade{Orvi::Rect{}};
    EndListener* endListener = nullptr;
    // Set by stop: what the worker queued is dropped.
    bool cancelled = false;
    bool stopped = false;

    // Entry i on the UI thread: the bitmap (with its prepared picture when there is one)
    // placed in the cascade, or the failure logged. The image the page took, or null.
    Orvi::ObjectImage* place(int i, const Orvi::Bitmap* bitmap,
                             ObjectManager::PreparedPicture* prepared) {
        if (cancelled || manager->getMultiInsertForceStop()) return nullptr;
        const Orvi::String* path = paths[static_cast<size_t>(i)].get();
        if (!bitmap) {
            if (fromBitmaps)
                ORVI_LOG(0, "[CORE] ", "[DecodingFail] bitmap is null");
            else
                ORVI_LOG(0, "[CORE] ", "[DecodingFail] :filePath=%s",
                         stringToCString(path).toStdString().c_str());
            cascade.advance();
            return nullptr;
        }
        Orvi::RectF rect = ObjectUtil::getDefaultCenterRect(area.right - area.left,
                                                            area.bottom - area.top, bitmap);
        const Orvi::PointF offset = cascade.place(rect.right - rect.left, rect.bottom - rect.top);
        rect.left += offset.x;
        rect.right += offset.x;
        rect.top += offset.y;
        rect.bottom += offset.y;
        Orvi::ObjectImage* image = nullptr;
        if (manager->createImageObject(rect, bitmap, prepared, path, type, true))
            image = static_cast<Orvi::ObjectImage*>(manager->getFirstOfCurrentObject());
        if (ObjectListener::OnProgressUpdate* progress = manager->getOnProgressUpdateListener())
            progress->onProgressUpdate(static_cast<int>((int64_t{i} + 1) * 100 / count));
        cascade.advance();
        return image;
    }
};

MultiImageInsertion::MultiImageInsertion(ObjectManager* manager)
    : m_manager(manager), m_wake(std::make_unique<ThreadWake>([this] { RunCalls(); })) {
    m_redrawTimer.setSingleShot(true);
    QObject::connect(&m_redrawTimer, &QTimer::timeout, &m_context, [this] { Redraw(); });
}

void MultiImageInsertion::Place(Run& run, int i, const Orvi::Bitmap* bitmap,
                                ObjectManager::PreparedPicture* prepared) {
    // The page is repainted at most once a frame while pictures land, leaving the UI thread at
    // least twice the last repaint's time for the pictures between repaints, and always after
    // the last one (Redraw from the end, a stop or this object's end).
    m_manager->holdNoteUpdates();
    Orvi::ObjectImage* image = run.place(i, bitmap, prepared);
    if (m_manager->releaseNoteUpdates()) m_redrawWaiting = true;
    // Each repaint takes every picture it draws from its image and frees it again, to be decoded
    // from the note's copy the next time: the run keeps the decoded pictures it placed (handed
    // over by the worker) until its end, so that none is decoded on this thread (the page holds
    // at most a hundred pictures).
    if (image && image->GetImage()) {
        try {
            m_heldImages.push_back(image);
        } catch (const std::bad_alloc&) {
            image->ReleaseImage();
        }
    }
    if (!m_redrawWaiting) return;
    const qint64 since = m_sinceRedraw.isValid() ? m_sinceRedraw.elapsed() : m_redrawGap;
    if (since >= m_redrawGap)
        Redraw();
    else if (!m_redrawTimer.isActive())
        m_redrawTimer.start(static_cast<int>(m_redrawGap - since));
}

void MultiImageInsertion::Redraw() {
    m_redrawTimer.stop();
    if (!m_redrawWaiting) return;
    m_redrawWaiting = false;
    QElapsedTimer took;
    took.start();
    if (m_manager) m_manager->updateNote();
    m_redrawGap = std::max(kRedrawIntervalMs, 2 * took.elapsed());
    m_sinceRedraw.start();
}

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

void MultiImageInsertion::ReleaseHeldImages() {
    if (m_heldImages.empty()) return;
    // An image the editor removed from the page meanwhile is not touched: it may be gone.
    NoteHelper* note = m_manager ? m_manager->getNote() : nullptr;
    Orvi::PageDoc* page = note ? note->getCurrentPageDoc() : nullptr;
    const Orvi::ObjectList* images = page ? page->GetObjectList(kPageImages) : nullptr;
    const int count = images ? images->GetCount() : 0;
    std::unordered_set<const Orvi::ObjectBase*> onPage;
    for (int i = 0; i < count; ++i) onPage.insert(images->Get(i));
    for (Orvi::ObjectImage* image : m_heldImages)
        if (onPage.count(image)) image->ReleaseImage();
    m_heldImages.clear();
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
    Redraw();
    ReleaseHeldImages();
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
    run->scratchFolder = Orvi::System::GetSDKCacheDirectoryPath();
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
    run->scratchFolder = Orvi::System::GetSDKCacheDirectoryPath();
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
        // Entries are decoded and encoded a few at once, each on a thread of its own, and
        // handed over in entry order once ready.
        struct Ready {
            std::shared_ptr<const Orvi::Bitmap> bitmap;
            std::shared_ptr<ScratchPicture> picture;
        };
        const auto prepare = [run](int i, bool encode) {
            Ready ready;
            if (run->fromBitmaps) {
                // The caller's bitmap is read only: it outlives every call that carries it.
                ready.bitmap = std::shared_ptr<const Orvi::Bitmap>(
                    run->bitmaps[static_cast<size_t>(i)], [](const Orvi::Bitmap*) {});
            } else {
                ready.bitmap = std::shared_ptr<const Orvi::Bitmap>(
                    ObjectUtil::getResizedImageFromFilePath(
                        run->paths[static_cast<size_t>(i)].get()),
                    [](const Orvi::Bitmap* b) { ObjectUtil::releaseResizedImageFromFilePath(b); });
            }
            if (encode && ready.bitmap)
                ready.picture = encodeScratch(run->scratchFolder, ready.bitmap.get());
            return ready;
        };
        struct Pending {
            int index;
            std::future<Ready> ready;
            Ready now;  // when no thread could take the entry
        };
        std::deque<Pending> pending;
        const auto handOver = [this, run, &pending] {
            Pending entry = std::move(pending.front());
            pending.pop_front();
            Ready ready = entry.ready.valid() ? entry.ready.get() : std::move(entry.now);
            PostCall([this, run, i = entry.index, bitmap = std::move(ready.bitmap),
                      picture = std::move(ready.picture)] {
                ObjectManager::PreparedPicture prepared;
                if (picture) prepared = picture->prepared();
                Place(*run, i, bitmap.get(), picture ? &prepared : nullptr);
                if (prepared.taken) picture->taken();
            });
        };
        bool stopped = false;
        for (int i = 0; i < run->count; ++i) {
            // Read before every entry, whether the one before decoded or not.
            if (manager->getMultiInsertForceStop()) {
                ORVI_LOG(0, "[CORE] ", "[MultiInsertForceStop]");
                stopped = true;
                break;
            }
            Pending entry{i, {}, {}};
            try {
                entry.ready = std::async(std::launch::async, prepare, i, true);
            } catch (const std::system_error&) {
                // Without a thread the entry is decoded here and encoded on the UI thread.
                entry.now = prepare(i, false);
            }
            pending.push_back(std::move(entry));
            while (pending.size() > kPicturesAtOnce) handOver();
        }
        while (!pending.empty()) handOver();
        PostCall([this, run, stopped] {
            JoinWorker();
            Redraw();
            ReleaseHeldImages();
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
    Redraw();
    ReleaseHeldImages();
}

bool MultiImageInsertion::isRunning() const {
    return m_run != nullptr;
}

}  // namespace ControlCore
