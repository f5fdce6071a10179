// The canvas's page: binding a page and its cache folders, the page background, drawing objects
// into the layers and writing the layers' screen caches when the page is saved.

#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "Canvas/CanvasBody.h"
#include "Util/OrviEngineUtil.h"
#include "Util/WorkerJob.h"
#include "orvi/BitmapFactory.h"
#include "orvi/EngineUtil.h"
#include "orvi/Error.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/NativeEventListener.h"
#include "orvi/ObjectList.h"

namespace Orvi {

bool HoldPageObjects(PageDoc* page) {
    if (page->LoadObjectEngine()) return true;
    const uint32_t code = static_cast<uint32_t>(Error::GetError());
    // A failed load is counted as a hold all the same.
    page->UnloadObjectEngine();
    ENGINE_LOG("SetPageDoc: Failed to load the page's objects");
    return ORVI_FAIL(kCanvasFail, code ? code : static_cast<uint32_t>(ErrorCodes::E_INVALID_DATA));
}

void StartShowingPage(CanvasBody& m, PageDoc* page, const PageSavedEventListener* listener) {
    String undoFile, redoFile;
    undoFile.Construct();
    redoFile.Construct();
    HistoryUpdateInfo info;
    info.rect = RectF{0, 0, 0, 0};
    info.undoFile = &undoFile;
    info.redoFile = &redoFile;
    info.layerId = page->GetCurrentLayerId();
    page->CommitHistory(&info);
    page->ClearChangedFlagOfLayer();
    page->SetPageSavedEventListener(listener);
    m.selectObject.SetPageDoc(page);
    m.cutObject.SetPageDoc(page);
}

namespace {

// Paints the background over the layers handed over unpainted that no cache was decoded into, as
// their hand-over would have.
void PaintUnpaintedLayers(Canvas& canvas, CanvasBody& m) {
    Canvas::FrameLock lock(canvas);
    for (auto& entry : m.layers) {
        if (!entry->unpainted) continue;
        entry->unpainted = false;
        entry->layer.ClearAll();
    }
}

// The layers' cache pictures of a page being bound, read and decoded on the kept workers while
// the binding thread loads the page's objects and lets the previous page go. The decodes
// write no layer until Finish: each waits, decoded, for the binding to accept what it decoded (the
// facts the bound layers read then are the ones it started with), so a binding given up or a
// picture the binding would not take leaves every layer's pixels as they were.
class EarlyCacheDecode {
public:
    EarlyCacheDecode() = default;
    EarlyCacheDecode(const EarlyCacheDecode&) = delete;
    EarlyCacheDecode& operator=(const EarlyCacheDecode&) = delete;
    ~EarlyCacheDecode() { Finish(false); }

    // Starts the decodes of the layers' caches (the i-th layer to be bound with ids[i]); nothing
    // is started unless every layer's cache is valid for the page now. A decode no worker could
    // take, or none has begun when the binding accepts, runs on the binding thread then.
    void Start(PageDoc* page, const String* pagePath, const std::vector<CanvasLayer*>& layers,
               const std::vector<int>& ids) {
        if (!m_sync || layers.empty() || ids.size() != layers.size()) return;
        m_layers = layers;
        m_bitmaps.resize(layers.size());
        if (!CanvasLayer::ReadCacheFactsOf(page, pagePath, ids, &m_facts)) {
            m_layers.clear();
            return;
        }
        for (size_t i = 0; i < layers.size(); ++i) {
            m_bitmaps[i] = layers[i] ? layers[i]->GetBitmap() : nullptr;
            if (!m_bitmaps[i]) {
                m_layers.clear();
                return;
            }
            m_facts[i].accept = &EarlyCacheDecode::Accepted;
            m_facts[i].acceptContext = this;
        }
        m_decodes = std::make_unique<Decode[]>(m_layers.size());
        for (size_t i = 0; i < m_layers.size(); ++i) {
            Decode& d = m_decodes[i];
            d.work = [this, i] {
                Decode& self = m_decodes[i];
                self.ok = m_layers[i]->DecodeCache(m_facts[i], m_bitmaps[i], "LoadBitmap");
                self.error = self.ok ? 0 : Error::GetError();
                self.ran = true;
            };
            d.job.Start(d.work);
        }
        m_started = true;
    }

    // Whether the decodes run for exactly these layers.
    bool Covers(const std::vector<CanvasLayer*>& layers) const {
        return m_started && !m_finished && layers == m_layers;
    }

    // Accepts the decoded pictures when accept holds and the layers, bound now, read the facts
    // the decodes started with, refuses them otherwise, and waits for every decode. True when
    // every layer was written. Mismatched() then tells a refusal for changed facts.
    bool Finish(bool accept) {
        if (m_finished || !m_started) return false;
        bool same = true;
        if (accept) {
            for (size_t i = 0; i < m_layers.size(); ++i) {
                CanvasLayer::CacheReadFacts now;
                m_layers[i]->ReadCacheFacts(&now);
                same = same && CanvasLayer::SameCacheFacts(now, m_facts[i]);
            }
            m_mismatched = !same;
        } else {
            // Refused before they end: stopped where they are (a cancel may come before a read
            // began, and the refusal then keeps its pixels all the same).
            for (CanvasLayer* layer : m_layers) layer->CancelLoadBitmap();
        }
        Decide(accept && same);
        bool ok = true;
        unsigned long error = 0;
        for (size_t i = 0; i < m_layers.size(); ++i) {
            Decode& d = m_decodes[i];
            // A decode refused before a worker began it never runs; one accepted runs here then.
            if (!(accept && same) && d.job.Revoke()) continue;
            if (d.job.Started())
                d.job.Wait();
            else if (!d.ran)
                d.work();  // no worker took it
            if (!d.ok && ok) error = d.error;
            ok = ok && d.ok;
        }
        m_finished = true;
        if (!ok && accept && same) Error::SetError(error);
        return ok && accept && same;
    }

    bool Mismatched() const { return m_mismatched; }

private:
    static bool Accepted(void* context) {
        Sync& sync = *static_cast<EarlyCacheDecode*>(context)->m_sync;
        std::unique_lock<std::mutex> lock(sync.lock);
        sync.decided.wait(lock, [&sync] { return sync.decision >= 0; });
        return sync.decision == 1;
    }
    void Decide(bool accept) {
        if (!m_sync) return;  // nothing was started
        {
            std::lock_guard<std::mutex> lock(m_sync->lock);
            if (m_sync->decision < 0) m_sync->decision = accept ? 1 : 0;
        }
        m_sync->decided.notify_all();
    }

    std::vector<CanvasLayer*> m_layers;
    std::vector<CanvasLayer::CacheReadFacts> m_facts;
    std::vector<CanvasBitmap*> m_bitmaps;
    // One layer's decode and its result.
    struct Decode {
        std::function<void()> work;
        WorkerJob job;
        bool ran = false;
        bool ok = false;
        unsigned long error = 0;  // the failure's code, read on the decoding thread
    };
    std::unique_ptr<Decode[]> m_decodes;
    bool m_started = false;
    // The decision the decodes wait for. On the heap: a standard mutex on the binding thread's
    // stack is never destroyed as far as the thread sanitizer sees, which then takes it and a
    // later lock at the same address for one. Without it nothing is started.
    struct Sync {
        std::mutex lock;
        std::condition_variable decided;
        int decision = -1;
    };
    std::unique_ptr<Sync> m_sync{new (std::nothrow) Sync};
    bool m_finished = false;
    bool m_mismatched = false;
};

}  // namespace

void Canvas::ReleasePageDoc() {
    CanvasBody& m = *m_impl;
    PageDoc* page = m.pageDoc;
    // A store still writing the page's cache files ends before the page is let go (the note may
    // pack or remove its folder then).
    { std::lock_guard<std::mutex> writing(m.storeLock); }
    // The page's release takes the note's cache lock: it must not run under the page lock,
    // which the note takes after its own.
    if (!page || !PageDoc::IsExist(page)) return;
    {
        // The last release saves a changed page, which tells the canvas while the page holds its
        // object lock: the caches are written once the release has returned, outside that lock.
        {
            std::lock_guard<std::mutex> state(m.workerLock);
            m.releasingPage = page;
            m.savedWhileReleasing = false;
        }
        page->UnloadObjectEngine();
        bool saved;
        {
            std::lock_guard<std::mutex> state(m.workerLock);
            m.releasingPage = nullptr;
            // A flush the page's save asked for and the worker has not done yet is done now,
            // while the layers still name the page.
            saved = m.savedWhileReleasing || m.flushRequestedPage == page;
            if (m.flushRequestedPage == page) m.flushRequestedPage = nullptr;
        }
        if (saved) StoreCaches(page);
        page->SetPageSavedEventListener(nullptr);
    }
}

void Canvas::ReleasePageHold() {
    CanvasBody& m = *m_impl;
    if (!m.pageDocHeld) return;
    m.pageDocHeld = false;
    // The page may have been closed with its note meanwhile: only a page that still exists is
    // given back, under the page lock so that it cannot go in between.
    GiveBackPage(m.pageDoc);
}

void GiveBackPage(PageDoc* page) {
    if (!page) return;
    PageDoc::Lock();
    if (PageDoc::IsExist(page)) page->ReleaseInstance();
    PageDoc::Unlock();
}

void NameLastEditedImage(PageDoc* page, const String& image) {
    PageDoc::Lock();
    if (PageDoc::IsExist(page)) page->SetLastEditedPageImage(&image);
    PageDoc::Unlock();
}

bool HoldPage(PageDoc* page) {
    PageDoc::Lock();
    const bool held = PageDoc::IsExist(page) && page->BindInstance();
    PageDoc::Unlock();
    return held;
}

void Canvas::UnbindPage() {
    CanvasBody& m = *m_impl;
    // Released while the layers still name the page, so that a save on the way writes the
    // caches.
    ReleasePageDoc();
    {
        FrameLock lock(*this);
        for (auto& entry : m.layers) entry->layer.LoadCache(nullptr, true);
    }
    ReleasePageHold();
    m.pageDoc = nullptr;
    ++m.pageBinding;
    // Nothing keeps pointing at a page the canvas no longer holds.
    m.selectObject.SetPageDoc(nullptr);
    m.cutObject.SetPageDoc(nullptr);
}

PageDoc* Canvas::GetPageDoc() {
    return m_impl ? m_impl->pageDoc : nullptr;
}

bool Canvas::SetPageDoc(PageDoc* page, bool redraw) {
    CANVAS_ENTRY("SetPageDoc");
    if (!m_impl) return false;
    CanvasBody& m = *m_impl;
    StopReplayForChange();
    // A load on the page worker would bind a page of its own meanwhile.
    CancelPageDocThread();
    CANVAS_LOCK();
    StopBackgroundThread();
    // Layers handed over unpainted for this binding are painted on every way out that did not
    // decode their caches into them. Nothing before the decode reads their pixels: the hand-over
    // marked them neither dirty nor the page's drawing, so no cache store takes them.
    struct PaintOnExit {
        Canvas& canvas;
        CanvasBody& m;
        ~PaintOnExit() { PaintUnpaintedLayers(canvas, m); }
    } paintOnExit{*this, m};
    if (!page) {
        ENGINE_LOG("SetPageDoc: PageDoc is null..");
        UnbindPage();
        return true;
    }
    ENGINE_LOG("SetPageDoc:  new PageDoc is set...");
    if (!PageDoc::IsExist(page)) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);

    // The layers the caches would fill (every layer of a page of several, the only one
    // otherwise) start decoding theirs now, meanwhile the objects load and the previous page
    // goes; they are written only once the binding below accepts them.
    std::vector<CanvasLayer*> cachedLayers;
    EarlyCacheDecode early;
    {
        std::vector<int> ids;
        for (auto& entry : m.layers) {
            cachedLayers.push_back(&entry->layer);
            ids.push_back(entry->layerId);
        }
        String earlyPath;
        if (!cachedLayers.empty() && CanvasCachePathOf(page, &earlyPath))
            early.Start(page, &earlyPath, cachedLayers, ids);
    }

    // The new page's objects are held before the previous page lets go of its own, so that a
    // page bound again keeps them loaded. A page that cannot be read leaves the canvas on the
    // page it shows.
    if (!HoldPageObjects(page)) {
        early.Finish(false);
        return false;
    }
    const bool held = HoldPage(page);
    ReleasePageDoc();
    ReleasePageHold();
    m.pageDoc = nullptr;
    ++m.pageBinding;
    // Any failure below leaves the canvas unbound, and the new page's holds are given back.
    auto unbound = [&](uint32_t code, const char* text) {
        ENGINE_LOG("%s", text);
        early.Finish(false);
        UnbindPage();
        page->UnloadObjectEngine();
        if (held) GiveBackPage(page);
        return ORVI_FAIL(kCanvasFail, code);
    };
    String dir, pagePath;
    if (!dir.Construct() || !page->GetInternalDirectory(&dir))
        return unbound(ErrorCodes::E_INVALID_STATE, "SetPageDoc: Failed to get internal directory");
    if (!AppendFolder(&dir, "/canvas"))
        return unbound(ErrorCodes::E_UNKNOWN, "SetPageDoc: canvas path creation failed");
    if (!AppendFolder(&dir, "/", page->GetId()))
        return unbound(ErrorCodes::E_UNKNOWN, "SetPageDoc: canvas cache path creation failed");
    if (!AppendFolder(&dir, "/history"))
        return unbound(ErrorCodes::E_UNKNOWN, "SetPageDoc: history cache path creation failed");
    if (!CanvasCachePathOf(page, &pagePath))
        return unbound(ErrorCodes::E_OUT_OF_MEMORY, "SetPageDoc: page path");
    bool allValid = !m.layers.empty();
    {
        FrameLock lock(*this);
        for (auto& entry : m.layers) {
            entry->layer.SetId(entry->layerId);
            entry->layer.SetPageFilePath(&pagePath);
            // Every layer names its cache files after the page: a page of several layers is
            // shown from them when each is valid.
            allValid = entry->layer.LoadCache(page, false) && allValid;
        }
    }

    m.pageDoc = page;
    ++m.pageBinding;
    m.pageDocHeld = held;
    StartShowingPage(m, page, this);

    bool fromCache = false;
    CanvasLayer* layer = nullptr;
    if (m.layers.size() < 2) {
        layer = GetCurrentLayer();
        FrameLock lock(*this);
        if (layer && early.Covers({layer})) {
            // The layer's validity was read above: its decoded cache is taken when valid.
            fromCache = allValid && early.Finish(true);
            if (fromCache) {
                layer->SetDrawnFromPage(true);
            } else if (allValid && early.Mismatched()) {
                fromCache = layer->LoadCache(page, true);
            }
        } else {
            early.Finish(false);
            fromCache = !layer || layer->LoadCache(page, true);
        }
        early.Finish(false);
        if (fromCache && layer)
            for (auto& entry : m.layers)
                if (&entry->layer == layer) entry->unpainted = false;
    } else {
        layer = GetCurrentLayer();
        if (allValid && early.Covers(cachedLayers)) {
            {
                FrameLock lock(*this);
                fromCache = early.Finish(true);
                if (fromCache) {
                    ++m.layerRewrites;
                    for (CanvasLayer* cached : cachedLayers) {
                        cached->SetDirty(false);
                        cached->SetDrawnFromPage(true);
                    }
                }
            }
            if (!fromCache && early.Mismatched()) fromCache = LoadLayerPictures(true, false);
        } else {
            early.Finish(false);
            fromCache = allValid && LoadLayerPictures(true, false);
        }
        if (fromCache)
            for (auto& entry : m.layers) entry->unpainted = false;
    }
    // What no cache filled gets its background before anything draws on or shows it.
    PaintUnpaintedLayers(*this, m);
    if (fromCache) {
        m.screenFrameBufferValid = false;
        UpdateAllScreenFrameBuffer();
        if (redraw && m.listener) m.listener->onUpdateCanvas(nullptr, m.screenFrameBufferValid);
        if (!m.layers.empty()) {
            CanvasLayer& first = m.layers.front()->layer;
            first.SetBackgroundImageMode(page->GetBackgroundImageMode());
            first.SetBackgroundColor(page->GetBackgroundColor());
        }
        page->ClearChangedFlagOfBackgroundImage();
        StartBackgroundThread();
        char name[CanvasLayer::kNameBufferSize];
        String image;
        if (layer && layer->GetScreenCacheFileName(0, name) && image.Construct(name))
            NameLastEditedImage(page, image);
    } else {
        ChangeBackground(page);
        RedrawAll(redraw);
        // The fresh caches are encoded by the background worker: the page shows meanwhile.
        RequestCacheStore(page);
    }
    ENGINE_LOG("SetPageDoc: completed");
    return true;
}

bool Canvas::ChangeBackground(PageDoc* page) {
    CANVAS_ENTRY("ChangeBackground");
    if (!m_impl) return false;
    if (!page) return true;
    if (!PageDoc::IsExist(page)) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
    CanvasBody& m = *m_impl;
    std::lock_guard<std::recursive_mutex> screen(m.screenLock);
    page->ClearChangedFlagOfBackgroundImage();
    BitmapFactory::DestroyBitmap(m.backgroundImage);
    m.backgroundImage = page->GetCloneBackgroundImage();
    if (m.layers.empty()) return true;
    CanvasLayer& first = m.layers.front()->layer;
    first.SetBackground(m.backgroundImage, page->GetBackgroundRatio());
    first.SetBackgroundImageMode(page->GetBackgroundImageMode());
    first.SetBackgroundColor(page->GetBackgroundColor());
    if (m.backgroundScreenBitmap) first.GetBackgroundScreen(m.backgroundScreenBitmap, 0, 0);
    return true;
}

CanvasLayer* Canvas::GetCurrentLayer() {
    if (!m_impl || !m_impl->pageDoc) return nullptr;
    CanvasBody& m = *m_impl;
    if (!PageDoc::IsExist(m.pageDoc)) return ORVI_FAIL_AS(nullptr, kCanvasFail, E_INVALID_STATE);
    const int id = m.pageDoc->GetCurrentLayerId();
    for (auto& entry : m.layers)
        if (entry->layerId == id) return &entry->layer;
    return ORVI_FAIL_AS(nullptr, kCanvasFail, E_DATA_NOT_FOUND);
}

void Canvas::DrawObject(ObjectBase* object, bool, bool) {
    if (!object) return;
    CanvasLayer* layer = GetCurrentLayer();
    if (!layer) return;
    CanvasBody& m = *m_impl;
    RectF r = object->GetDrawnRect();
    if (!IsFiniteRect(&r) || !layer->IsIntersectScreen(&r)) return;
    // Only the part on the layer is drawn: a huge object costs no more than the layer.
    const CanvasBitmap* pixels = layer->GetBitmap();
    if (!pixels) return;
    const RectF screen{0, 0, static_cast<float>(pixels->GetWidth()),
                       static_cast<float>(pixels->GetHeight())};
    IntersectRectF(&r, &r, &screen);
    ExtendRectF(&r);
    const int w = static_cast<int>(r.right - r.left), h = static_cast<int>(r.bottom - r.top);
    CanvasBitmap* bitmap = GetCanvasBitmap(w, h, nullptr);
    if (!bitmap) return;
    const RectF src{0, 0, static_cast<float>(w), static_cast<float>(h)};
    const ObjectBase::Type type = object->GetType();
    const bool merge = type == ObjectBase::TYPE_CONTAINER || type == ObjectBase::TYPE_STROKE;
    if (merge) {
        layer->GetBackgroundScreen(bitmap, static_cast<int>(r.left), static_cast<int>(r.top));
        m.drawing.SetBackground(bitmap);
        FrameLock lock(*this);
        layer->CropBitmap(bitmap, &r, 0, 0, 1.0f, true);
    }
    // A layer that lacks an object is not the page's drawing any more.
    if (!DrawPageObject(m.drawing, bitmap, object, &r)) layer->SetDrawnFromPage(false);
    MergeCanvasLayer(bitmap, &src, &r, merge);
    DeleteCanvasBitmap(bitmap);
}

}  // namespace Orvi
