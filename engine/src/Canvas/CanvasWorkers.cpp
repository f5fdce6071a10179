// The canvas's two workers. The background worker draws the page background into the first
// layer and the background-screen bitmap, and writes the screen caches of a page that was saved
// or drawn whole when it was bound. The page worker loads a requested page: its cache folders,
// the binding of the layers, the layers' screen caches (every layer's, on a page of several) or
// a redraw, and one completion or cancellation event per request.
// Each worker waits on a condition variable for a request, a cancel or the quit; its drawing
// holds the canvas lock, its listener calls come after that lock is released.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Canvas/CanvasBody.h"
#include "Util/OrviEngineUtil.h"
#include "Util/WorkerJob.h"
#include "orvi/BitmapFactory.h"
#include "orvi/EngineUtil.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/NativeEventListener.h"

namespace Orvi {

namespace {

constexpr uint32_t kIdle = 0;
constexpr uint32_t kBusy = 1;
constexpr uint32_t kQuit = 2;

enum class LoadEvent { kNone, kCompleted, kCanceled };

// The page worker's hold of a page's note-cache and object locks while it binds or redraws the
// page, so that the note's thread can edit the page meanwhile. Taken under the canvas lock; the
// background jobs, which take the page lock that comes before both, are left to the background
// worker meanwhile.
class PageObjectsHold {
public:
    PageObjectsHold(CanvasBody& m, PageDoc* page) : m_body(m), m_page(page) {
        // The note-cache lock comes first: the redraw removes the layers' cache files.
        m_page->LockCache();
        m_page->LockObjects();
        m_body.pageObjectsHeld = true;
    }
    ~PageObjectsHold() {
        m_body.pageObjectsHeld = false;
        m_page->UnlockObjects();
        m_page->UnlockCache();
    }
    PageObjectsHold(const PageObjectsHold&) = delete;
    PageObjectsHold& operator=(const PageObjectsHold&) = delete;

private:
    CanvasBody& m_body;
    PageDoc* m_page;
};

}  // namespace

void Canvas::WorkerStep(const char* step) {
    if (m_impl->workerStepHook) m_impl->workerStepHook(step);
}

// ---- Background worker

void Canvas::BackgroundThread(void* arg) {
    ENGINE_LOG("Canvas %s", "Orvi::Canvas::BackgroundThread");
    auto* canvas = static_cast<Canvas*>(arg);
    if (!canvas) return;
    ENGINE_LOG("BackgroundThread: Start to set bg Thread ");
    CanvasBody& m = *canvas->m_impl;
    for (;;) {
        {
            std::unique_lock<std::mutex> state(m.workerLock);
            m.backgroundWake.wait(state, [&] {
                return m.backgroundThreadState == kQuit || m.backgroundJobRequested ||
                       m.flushRequestedPage;
            });
            if (m.backgroundThreadState == kQuit) {
                ENGINE_LOG("BackgroundThread: The End ###########");
                return;
            }
        }
        canvas->RunBackgroundJobs();
    }
}

bool Canvas::RunBackgroundJobs() {
    CanvasBody& m = *m_impl;
    bool job;
    PageDoc* flush;
    CacheStoreBatch batch;
    {
        CANVAS_LOCK();
        if (m.pageObjectsHeld) return false;
        {
            std::lock_guard<std::mutex> state(m.workerLock);
            job = m.backgroundJobRequested;
            flush = m.flushRequestedPage;
            if (flush) batch.facts = std::move(m.flushRequestedFacts);
            m.backgroundJobRequested = false;
            m.flushRequestedPage = nullptr;
        }
        if (job) RunBackgroundJob();
        if (flush) {
            if (flush != m.pageDoc || !PageDoc::IsExist(flush))
                ENGINE_LOG("OnPageSaved: do not set pageDoc");
            else
                TakeCacheStores(flush, &batch);
        }
    }
    // Encoded and written after the canvas lock: a view paints and the pen draws meanwhile.
    WriteCacheStores(&batch);
    return job || flush;
}

bool Canvas::StartBackgroundThread() {
    CANVAS_ENTRY("StartBackgroundThread");
    if (!m_impl) return false;
    CanvasBody& m = *m_impl;
    {
        std::lock_guard<std::mutex> state(m.workerLock);
        if (m.backgroundThreadState == kQuit) return false;
        if (!m.backgroundThread.joinable()) {
            try {
                m.backgroundThread = std::thread(&Canvas::BackgroundThread, this);
            } catch (const std::system_error&) {
                return ORVI_FAIL(kCanvasFail, E_OUT_OF_MEMORY,
                                 "bgThread Failed to create SkThread");
            }
        }
        m.backgroundJobRequested = true;
    }
    m.backgroundWake.notify_all();
    return true;
}

bool Canvas::StopBackgroundThread() {
    if (!m_impl) return false;
    // A job that runs holds the canvas lock until it ends; one that waits is done here, so that
    // the caller finds the first layer's background current.
    RunBackgroundJobs();
    return true;
}

void Canvas::RunBackgroundJob() {
    ENGINE_LOG("BackgroundThread: Started");
    CanvasBody& m = *m_impl;
    CANVAS_LOCK();
    PageDoc::Lock();
    if (m.pageDoc && PageDoc::IsExist(m.pageDoc)) {
        const float ratio = m.pageDoc->GetBackgroundRatio();
        BitmapFactory::DestroyBitmap(m.backgroundImage);
        m.backgroundImage = m.pageDoc->GetCloneBackgroundImage();
        if (!m.layers.empty()) {
            CanvasLayer& first = m.layers.front()->layer;
            first.SetBackground(m.backgroundImage, ratio);
            if (m.backgroundScreenBitmap) first.GetBackgroundScreen(m.backgroundScreenBitmap, 0, 0);
        }
    }
    PageDoc::Unlock();
    ENGINE_LOG("BackgroundThread: Stoped");
}

void Canvas::OnPageSaved(PageDoc* page) {
    CANVAS_ENTRY("OnPageSaved");
    if (!m_impl || !page) return;
    CanvasBody& m = *m_impl;
    // The saving thread may hold the page lock, which comes after the canvas lock: the flush is
    // only asked for here, and the background worker (or the next operation that needs the
    // layers) performs it.
    {
        std::lock_guard<std::mutex> state(m.workerLock);
        if (m.releasingPage == page) {
            m.savedWhileReleasing = true;
            return;
        }
    }
    if (!PageDoc::IsExist(page)) {
        ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
        return;
    }
    RequestCacheStore(page);
}

namespace {

// What a store of the page needs, read of the page on the calling thread, and the page's last
// edited picture named after it there: the background worker that writes the store makes no
// page call.
bool ReadFactsAndNameImage(PageDoc* page, CachePageFacts* facts) {
    String pagePath;
    if (!CanvasCachePathOf(page, &pagePath) ||
        !CanvasLayer::ReadPageFacts(page, &pagePath, facts)) {
        ENGINE_LOG("OnPageSaved: the page's cache folder is unknown, nothing is stored");
        return false;
    }
    char name[CanvasLayer::kNameBufferSize];
    String image;
    if (CanvasLayer::FirstPictureName(*facts, name) && image.Construct(name))
        NameLastEditedImage(page, image);
    return true;
}

}  // namespace

void Canvas::RequestCacheStore(PageDoc* page) {
    CanvasBody& m = *m_impl;
    CachePageFacts facts;
    if (!ReadFactsAndNameImage(page, &facts)) return;
    {
        std::lock_guard<std::mutex> state(m.workerLock);
        if (m.backgroundThreadState == kQuit) return;
        if (!m.backgroundThread.joinable()) {
            try {
                m.backgroundThread = std::thread(&Canvas::BackgroundThread, this);
            } catch (const std::system_error&) {
                ORVI_FAIL(kCanvasFail, E_OUT_OF_MEMORY, "bgThread Failed to create SkThread");
                return;
            }
        }
        m.flushRequestedPage = page;
        m.flushRequestedFacts = std::move(facts);
    }
    m.backgroundWake.notify_all();
}

void Canvas::StoreCaches(PageDoc* page) {
    CacheStoreBatch batch;
    if (!ReadFactsAndNameImage(page, &batch.facts)) return;
    TakeCacheStores(page, &batch);
    WriteCacheStores(&batch);
}

// Makes no page call: it runs on the background worker too, with the facts read by the thread
// that asked for the store.
void Canvas::TakeCacheStores(PageDoc* page, CacheStoreBatch* batch) {
    CanvasBody& m = *m_impl;
    CANVAS_LOCK();
    ENGINE_LOG("OnPageSaved: Store cache PageDoc...");
    batch->page = page;
    batch->binding = m.pageBinding;
    // A page of several layers is shown from its caches only when every layer's picture is of
    // the page's present edit time: once one is stored, so are the others.
    if (m.layers.size() > 1) {
        bool any = false;
        for (auto& entry : m.layers) any = any || entry->layer.IsCanvasDirty();
        if (any)
            for (auto& entry : m.layers) entry->layer.MarkUnstored();
    }
    for (auto& entry : m.layers) {
        // The layer's pixels are read while they are copied.
        FrameLock lock(*this);
        CanvasLayer::CacheStore store;
        if (entry->layer.TakeCacheStore(&store, batch->facts))
            batch->stores.emplace_back(entry->layerId, std::move(store));
    }
    if (!batch->stores.empty()) batch->writing = std::unique_lock<std::mutex>(m.storeLock);
}

void Canvas::WriteCacheStores(CacheStoreBatch* batch) {
    CanvasBody& m = *m_impl;
    if (!batch->page) return;
    std::vector<int> failed;
    if (!batch->stores.empty()) {
        if (!batch->writing.owns_lock()) batch->writing = std::unique_lock<std::mutex>(m.storeLock);
        for (auto& [id, store] : batch->stores)
            if (!CanvasLayer::WriteCacheStore(store)) failed.push_back(id);
        batch->writing.unlock();
    }
    if (!failed.empty()) {
        // A layer whose store failed is dirty again, so that the next save tries again, unless
        // the canvas has moved on to another binding meanwhile.
        CANVAS_LOCK();
        if (m.pageDoc == batch->page && m.pageBinding == batch->binding)
            for (auto& entry : m.layers)
                for (int id : failed)
                    if (entry->layerId == id) entry->layer.MarkUnstored();
    }
    ENGINE_LOG("OnPageSaved: completed");
}

namespace {

// One layer's cache decoded beside the binding thread: its result, and the failure's code for
// the thread that waits for it.
struct LayerDecode {
    bool ok = false;
    unsigned long error = 0;
    WorkerJob job;
};

void DecodeLayerCache(CanvasLayer* layer, const CanvasLayer::CacheReadFacts* facts,
                      CanvasBitmap* bitmap, LayerDecode* result) {
    result->ok = layer->DecodeCache(*facts, bitmap, "LoadBitmap");
    result->error = result->ok ? 0 : Error::GetError();
}

// Decodes the layers' cache pictures into the bitmaps (the i-th layer's into the i-th), all at
// once; false when any failed.
bool DecodeLayersAtOnce(const std::vector<CanvasLayer*>& layers,
                        const std::vector<CanvasBitmap*>& bitmaps,
                        const std::function<bool()>* cancelled = nullptr) {
    // The page is asked here, on the binding thread; the decodes call only their own layer and
    // the codec, each with its own decoder, so the pictures decode side by side: the first on
    // this thread, the others on the kept workers (or here, after the first, when no worker has
    // begun them by then).
    if (bitmaps.size() != layers.size()) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
    std::vector<CanvasLayer::CacheReadFacts> facts(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        if (!bitmaps[i]) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
        layers[i]->ReadCacheFacts(&facts[i]);
        if (cancelled) {
            // A cancel that comes while a layer's file is read stops its decode too.
            facts[i].stop = [](void* context) {
                return (*static_cast<const std::function<bool()>*>(context))();
            };
            facts[i].stopContext = const_cast<std::function<bool()>*>(cancelled);
        }
    }
    std::unique_ptr<LayerDecode[]> decodes(new (std::nothrow) LayerDecode[layers.size()]);
    if (!decodes) return ORVI_FAIL(kCanvasFail, E_OUT_OF_MEMORY);
    for (size_t i = 1; i < layers.size(); ++i) {
        LayerDecode* d = &decodes[i];
        d->job.Start([layer = layers[i], f = &facts[i], b = bitmaps[i], d] {
            DecodeLayerCache(layer, f, b, d);
        });
    }
    DecodeLayerCache(layers[0], &facts[0], bitmaps[0], &decodes[0]);
    // Every decode ends before the layers are used again, whatever the others did; one that
    // no worker took runs here, unless one has failed already.
    bool ok = decodes[0].ok;
    unsigned long error = decodes[0].error;
    for (size_t i = 1; i < layers.size(); ++i) {
        LayerDecode& d = decodes[i];
        if (!ok && d.job.Revoke()) continue;
        if (d.job.Started())
            d.job.Wait();
        else if (ok)
            DecodeLayerCache(layers[i], &facts[i], bitmaps[i], &d);
        if (!d.ok && ok) error = d.error;
        ok = ok && d.ok;
    }
    if (!ok) Error::SetError(error);
    return ok;
}

}  // namespace

bool Canvas::LoadLayerPictures(bool everyLayer, bool cancellable) {
    CanvasBody& m = *m_impl;
    CANVAS_LOCK();
    auto cancelled = [&m, cancellable] {
        if (!cancellable) return false;
        std::lock_guard<std::mutex> state(m.workerLock);
        return m.pageDocCancelRequested;
    };
    std::vector<CanvasLayer*> layers;
    if (everyLayer) {
        for (auto& entry : m.layers) layers.push_back(&entry->layer);
    } else if (CanvasLayer* layer = GetCurrentLayer()) {
        layers.push_back(layer);
    }
    if (layers.empty()) return false;
    if (!cancellable) {
        // Bound on the caller's thread, with the page drawn whole when a picture fails: each
        // decodes straight into its layer (the codec writes a layer only once its whole picture
        // decoded), and no copy of the page is made and merged.
        FrameLock lock(*this);
        std::vector<CanvasBitmap*> targets;
        for (CanvasLayer* layer : layers) targets.push_back(layer->GetBitmap());
        if (!DecodeLayersAtOnce(layers, targets)) return false;
        ++m.layerRewrites;
        for (CanvasLayer* layer : layers) {
            layer->SetDirty(false);
            layer->SetDrawnFromPage(true);
        }
        return true;
    }
    // Decoded beside the layers and taken over whole: a cancelled or broken decode leaves the
    // layers' pixels alone.
    std::vector<CanvasBitmap*> decoded;
    struct Release {
        std::vector<CanvasBitmap*>& bitmaps;
        ~Release() {
            for (CanvasBitmap* b : bitmaps) DeleteCanvasBitmap(b);
        }
    } release{decoded};
    for (CanvasLayer* layer : layers) {
        const CanvasBitmap* target = layer->GetBitmap();
        if (!target) return false;
        CanvasBitmap* into = GetCanvasBitmap(target->GetWidth(), target->GetHeight(), nullptr);
        if (!into) return false;
        decoded.push_back(into);
    }
    // The pictures decode side by side, each layer's cancellable while it runs.
    std::vector<CanvasLayer*> loading = layers;
    {
        std::lock_guard<std::mutex> state(m.workerLock);
        if (!m.pageDocCancelRequested) m.loadingLayers.swap(loading);
    }
    WorkerStep("decode");
    const std::function<bool()> stop = cancelled;
    const bool ok = !cancelled() && DecodeLayersAtOnce(layers, decoded, &stop);
    {
        std::lock_guard<std::mutex> state(m.workerLock);
        m.loadingLayers.clear();
    }
    if (!ok || cancelled()) return false;
    ++m.layerRewrites;
    FrameLock lock(*this);
    for (size_t i = 0; i < layers.size(); ++i) {
        const RectF all{0, 0, static_cast<float>(decoded[i]->GetWidth()),
                        static_cast<float>(decoded[i]->GetHeight())};
        layers[i]->MergeCanvasLayer(decoded[i], &all, &all, true);
        // The pixels are the cache's own: nothing to store, and the page's drawing.
        layers[i]->SetDirty(false);
        layers[i]->SetDrawnFromPage(true);
    }
    return true;
}

// ---- Page worker

bool Canvas::RequestPageDoc(PageDoc* page, bool redraw) {
    CANVAS_ENTRY("RequestPageDoc");
    if (!m_impl) return false;
    CanvasBody& m = *m_impl;
    std::lock_guard<std::mutex> request(m.requestLock);
    // The hold is taken here, on the requesting thread (the note's), and given back by the
    // worker when the load ends; a completed load hands it on to the canvas.
    if (page && !HoldPage(page)) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
    if (!StartPageDocThread()) {
        if (page) GiveBackPage(page);
        return false;
    }
    CancelPageDocThread();
    PageDoc* displaced = nullptr;
    bool hadDisplaced = false;
    {
        std::lock_guard<std::mutex> state(m.workerLock);
        // Only a request made by the worker itself (from a listener call) can find one waiting.
        if (m.pageDocRequested) {
            displaced = m.requestedPageDoc;
            hadDisplaced = displaced != nullptr;
        }
        m.requestedPageDoc = page;
        m.requestedRedraw = redraw;
        m.pageDocRequested = true;
        m.pageDocCancelRequested = false;
        m.pageDocThreadState = kBusy;
    }
    m.pageDocWake.notify_all();
    if (hadDisplaced) {
        GiveBackPage(displaced);
        std::lock_guard<std::recursive_mutex> listener(m.listenerLock);
        if (m.listener) m.listener->onPageDocCanceled(displaced);
    }
    return true;
}

void Canvas::PageDocThread(void* arg) {
    ENGINE_LOG("Canvas %s", "Orvi::Canvas::PageDocThread");
    auto* canvas = static_cast<Canvas*>(arg);
    if (!canvas) return;
    ENGINE_LOG("PageDocThread: Start to Redraw Thread ");
    CanvasBody& m = *canvas->m_impl;
    for (;;) {
        PageDoc* page;
        bool redraw;
        {
            std::unique_lock<std::mutex> state(m.workerLock);
            if (!m.pageDocRequested && m.pageDocThreadState != kQuit) {
                m.pageDocThreadState = kIdle;
                m.pageDocWake.notify_all();
            }
            m.pageDocWake.wait(state,
                               [&] { return m.pageDocRequested || m.pageDocThreadState == kQuit; });
            if (m.pageDocThreadState == kQuit) {
                ENGINE_LOG("PageDocThread: The End ###########");
                return;
            }
            page = m.requestedPageDoc;
            redraw = m.requestedRedraw;
            m.requestedPageDoc = nullptr;
            m.pageDocRequested = false;
        }
        ENGINE_LOG("PageDocThread: Started");
        canvas->RunPageLoad(page, redraw);
    }
}

bool Canvas::StartPageDocThread() {
    CANVAS_ENTRY("StartPageDocThread");
    if (!m_impl) return false;
    CanvasBody& m = *m_impl;
    std::lock_guard<std::mutex> state(m.workerLock);
    if (m.pageDocThreadState == kQuit) return false;
    if (m.pageDocThread.joinable()) return true;
    try {
        m.pageDocThread = std::thread(&Canvas::PageDocThread, this);
    } catch (const std::system_error&) {
        return ORVI_FAIL(kCanvasFail, E_OUT_OF_MEMORY, "PageDocThread Failed to create SkThread");
    }
    return true;
}

bool Canvas::StopPageDocThread() {
    if (!m_impl) return false;
    CanvasBody& m = *m_impl;
    if (std::this_thread::get_id() == m.pageDocThread.get_id()) return true;
    std::unique_lock<std::mutex> state(m.workerLock);
    if (m.pageDocThreadState == kBusy)
        ENGINE_LOG("%s: pageDoc is drawing=%d", "Orvi::Canvas::StopPageDocThread",
                   m.pageDocThreadState);
    m.pageDocWake.wait(state, [&] { return m.pageDocThreadState != kBusy; });
    return true;
}

void Canvas::CancelPageDocThread() {
    if (!m_impl) return;
    CanvasBody& m = *m_impl;
    {
        std::lock_guard<std::mutex> state(m.workerLock);
        if (m.pageDocThreadState != kBusy) return;
        m.pageDocCancelRequested = true;
        // The running decodes stop at once instead of being waited for.
        for (CanvasLayer* layer : m.loadingLayers) layer->CancelLoadBitmap();
    }
    StopPageDocThread();
}

void Canvas::RunPageLoad(PageDoc* page, bool redraw) {
    CanvasBody& m = *m_impl;
    auto cancelled = [&m] {
        std::lock_guard<std::mutex> state(m.workerLock);
        return m.pageDocCancelRequested;
    };
    LoadEvent event = LoadEvent::kNone;
    PageDoc* eventPage = nullptr;
    bool holdGiven = false;  // the request's hold became the canvas's
    bool sendUpdate = false;
    bool valid = false;
    WorkerStep("start");
    // The page the replay reads changes only after the replay stopped.
    StopReplayForChange();

    if (!page) {
        ENGINE_LOG("PageDocThread: PageDoc is null..");
        CANVAS_LOCK();
        MuteListener mute(m);
        StopBackgroundThread();
        UnbindPage();
        return;
    }
    ENGINE_LOG("PageDocThread:  new PageDoc is set...");
    // Phase 1: the page's cache folders. A failure leaves the canvas as it was.
    {
        CANVAS_LOCK();
        const char* failure = nullptr;
        String dir;
        if (!PageDoc::IsExist(page))
            failure = "PageDocThread: the page is gone";
        else if (!dir.Construct() || !page->GetInternalDirectory(&dir))
            failure = "PageDocThread: Failed to get internal directory";
        else if (!AppendFolder(&dir, "/canvas"))
            failure = "PageDocThread: canvas path creation failed";
        else if (!AppendFolder(&dir, "/", page->GetId()))
            failure = "PageDocThread: canvas cache path creation failed";
        else if (!AppendFolder(&dir, "/history"))
            failure = "PageDocThread: history cache path creation failed";
        if (failure) {
            ENGINE_LOG("%s", failure);
            event = LoadEvent::kCanceled;
            eventPage = m.pageDoc;
        }
    }
    if (event == LoadEvent::kNone) {
        WorkerStep("folders");
        if (cancelled()) {
            ENGINE_LOG("PageDocThread: Cancel after making canvas path");
            CANVAS_LOCK();
            event = LoadEvent::kCanceled;
            eventPage = m.pageDoc;
        }
    }
    // Phase 2: the page is bound; its cache is checked.
    bool fromCache = false;
    if (event == LoadEvent::kNone) {
        CANVAS_LOCK();
        MuteListener mute(m);
        StopBackgroundThread();
        String pagePath;
        // The new page's objects are held before the previous page lets go of its own; a page
        // that cannot be read leaves the canvas on the page it shows.
        if (!PageDoc::IsExist(page) || !CanvasCachePathOf(page, &pagePath) ||
            !HoldPageObjects(page)) {
            event = LoadEvent::kCanceled;
            eventPage = m.pageDoc;
        } else {
            ReleasePageDoc();
            ReleasePageHold();
            bool allValid = !m.layers.empty();
            {
                FrameLock lock(*this);
                for (auto& entry : m.layers) {
                    entry->layer.SetId(entry->layerId);
                    entry->layer.SetPageFilePath(&pagePath);
                    allValid = entry->layer.LoadCache(page, false) && allValid;
                }
            }
            m.pageDoc = page;
            ++m.pageBinding;
            m.pageDocHeld = true;
            holdGiven = true;
            {
                PageObjectsHold objects(m, page);
                StartShowingPage(m, page, this);
            }
            if (m.layers.size() < 2) {
                CanvasLayer* layer = GetCurrentLayer();
                FrameLock lock(*this);
                fromCache = layer && layer->LoadCache(page, false);
            } else {
                // Every layer's picture, or the page is drawn whole.
                fromCache = allValid;
            }
        }
    }
    if (event == LoadEvent::kNone && fromCache) {
        WorkerStep("cache accepted");
        if (cancelled()) {
            ENGINE_LOG("PageDocThread: Cancel previous loadbitmap");
            CANVAS_LOCK();
            // The layers never show the previous page's pixels under the new page.
            if (m.pageDoc == page) {
                FrameLock lock(*this);
                if (m.layers.size() < 2) {
                    if (CanvasLayer* layer = GetCurrentLayer()) layer->ClearAll();
                } else {
                    for (auto& entry : m.layers) entry->layer.ClearAll();
                }
            }
            event = LoadEvent::kCanceled;
            eventPage = page;
        }
    }
    // Phase 3: the pixels, from the cache or drawn.
    if (event == LoadEvent::kNone) {
        CANVAS_LOCK();
        MuteListener mute(m);
        StopBackgroundThread();
        CanvasLayer* layer = m.pageDoc == page ? GetCurrentLayer() : nullptr;
        bool drawn = false;
        if (fromCache && m.pageDoc == page && (m.layers.size() >= 2 || layer)) {
            if (LoadLayerPictures(m.layers.size() >= 2, true) && !cancelled()) {
                m.screenFrameBufferValid = false;
                UpdateAllScreenFrameBuffer();
                ChangeBackground(page);
                char name[CanvasLayer::kNameBufferSize];
                String image;
                if (layer && layer->GetScreenCacheFileName(0, name) && image.Construct(name))
                    NameLastEditedImage(page, image);
                drawn = true;
            } else if (!cancelled()) {
                ENGINE_LOG("PageDocThread: the cache could not be read, the page is redrawn");
                fromCache = false;
            } else {
                drawn = true;  // cancelled: reported below
            }
        }
        if (!drawn && m.pageDoc == page && (m.layers.size() >= 2 || layer)) {
            ChangeBackground(page);
            StopBackgroundThread();
            {
                PageObjectsHold objects(m, page);
                RedrawAll(false);
            }
            // The fresh caches are encoded by the background worker, not before the load ends.
            RequestCacheStore(page);
        }
        valid = m.screenFrameBufferValid;
    }
    if (event == LoadEvent::kNone) {
        WorkerStep("drawn");
        if (cancelled()) {
            ENGINE_LOG("PageDocThread: Cancel after loadbitmap");
            event = LoadEvent::kCanceled;
        } else {
            event = LoadEvent::kCompleted;
            sendUpdate = redraw;
        }
        eventPage = page;
    }
    if (!holdGiven) GiveBackPage(page);

    // Events after every lock is released: a listener may call back into the canvas.
    std::lock_guard<std::recursive_mutex> listener(m.listenerLock);
    if (!m.listener) return;
    if (event == LoadEvent::kCanceled) {
        m.listener->onPageDocCanceled(eventPage);
    } else {
        m.listener->onPageDocCompleted(eventPage);
        if (sendUpdate) m.listener->onUpdateCanvas(nullptr, valid);
        ENGINE_LOG("PageDocThread: Stopped");
    }
}

void Canvas::QuitWorkers() {
    CanvasBody& m = *m_impl;
    CancelPageDocThread();
    {
        std::lock_guard<std::mutex> state(m.workerLock);
        m.pageDocThreadState = kQuit;
        m.backgroundThreadState = kQuit;
    }
    m.pageDocWake.notify_all();
    m.backgroundWake.notify_all();
    for (std::thread* thread : {&m.pageDocThread, &m.backgroundThread}) {
        if (!thread->joinable()) continue;
        // A listener call of a worker that ends the canvas cannot wait for its own thread.
        if (thread->get_id() == std::this_thread::get_id())
            thread->detach();
        else
            thread->join();
    }
}

}  // namespace Orvi
