#include "Canvas/Capture/CapturePage.h"

#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

#include "Background/Background.h"
#include "Canvas/CanvasLayer/CanvasLayer.h"
#include "Canvas/Capture/CaptureTarget.h"
#include "Canvas/Drawing/BandedRedraw.h"
#include "Canvas/Drawing/CanvasDrawing.h"
#include "Canvas/PenManager/PenManager.h"
#include "DeltaZoom/DeltaZoom.h"
#include "Util/EngineLog.h"
#include "Util/EngineMath.h"
#include "Util/OrviEngineUtil.h"
#include "orvi/BitmapFactory.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/EngineUtil.h"
#include "orvi/Handle.h"
#include "orvi/ObjectList.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] CapturePage: ", kEngineLogVerbosity};

#define CAPTURE_ENTRY(name) ENGINE_LOG("CapturePage %s", "Orvi::CapturePage::" name)

}  // namespace

struct CapturePageBody {
    PageDoc* page = nullptr;  // held (LoadObjectEngine) while set
    Background background;
    Bitmap* backgroundImage = nullptr;         // owned clone of the page's background image
    CanvasBitmap* backgroundScreen = nullptr;  // the painted background, own pixels
    CanvasBitmap* canvasBitmap = nullptr;      // over the pixels of the caller's bitmap
    CanvasDrawing drawing;
    // Draws the page's layers from their objects in bands on several threads.
    BandedRedraw bands;
    DeltaZoom zoom;
    // Names, reads and writes the page's screen cache (the files of the canvas's layer).
    CanvasLayer cache;
    // The canvas bitmap holds the page as a whole: drawn from all its objects, or read from its
    // valid cache. Only then is it stored as the page's cache.
    bool drawnWhole = false;
    std::recursive_mutex lock;

    ~CapturePageBody() {
        DeleteCanvasBitmap(canvasBitmap);
        DeleteCanvasBitmap(backgroundScreen);
        BitmapFactory::DestroyBitmap(backgroundImage);
    }
};

CapturePage::CapturePage() = default;

CapturePage::~CapturePage() {
    ClearData();
}

bool CapturePage::Construct(void* context) {
    ENGINE_LOG("CapturePage Construct start");
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail)) return false;
    CapturePageBody& m = *m_impl;
    auto failed = [this]() {
        LastErrorKeeper keep;
        ClearData();
        return false;
    };
    {
        // The context reaches the process's pen manager through a pen manager of the moment.
        PenManager pens;
        if (!pens.Construct()) return failed();
        pens.SetContext(context);
    }
    if (!m.drawing.Construct() || !m.background.Construct() || !m.cache.Construct())
        return failed();
    return true;
}

void CapturePage::ClearData() {
    CAPTURE_ENTRY("ClearData");
    if (!m_impl) return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_impl->lock);
        UnsetPage();
    }
    m_impl.reset();
}

void CapturePage::SetCanvasBitmap(int, const Bitmap* bitmap) {
    CAPTURE_ENTRY("SetCanvasBitmap");
    if (!m_impl || !bitmap) return;
    CapturePageBody& m = *m_impl;
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    DeleteCanvasBitmap(m.canvasBitmap);
    m.canvasBitmap = nullptr;
    m.drawnWhole = false;  // other pixels
    DeleteCanvasBitmap(m.backgroundScreen);
    m.backgroundScreen = nullptr;
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    if (bitmap->GetFormat() != Bitmap::FORMAT_ARGB32 || !bitmap->GetBuffer() ||
        static_cast<int64_t>(bitmap->GetRowBytes()) != int64_t{w} * 4) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "SetCanvasBitmap: %d x %d, rows of %d bytes", w, h,
                  bitmap->GetRowBytes());
        return;
    }
    // The pixels stay the caller's.
    m.canvasBitmap = GetCanvasBitmap(w, h, const_cast<uint8_t*>(bitmap->GetBuffer()));
    if (!m.canvasBitmap) return;
    m.zoom.SetCanvasSize(w, h);
    m.background.SetCanvasSize(w, h);
}

bool CapturePage::SetScreenSize(int width, int height) {
    CAPTURE_ENTRY("SetScreenSize");
    if (!m_impl) return false;
    std::lock_guard<std::recursive_mutex> lock(m_impl->lock);
    m_impl->zoom.SetScreenSize(width, height, height);
    return true;
}

PageDoc* CapturePage::LivePage() {
    PageDoc* page = m_impl->page;
    if (!page) return nullptr;
    if (!PageDoc::IsExist(page)) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_STATE);
    return page;
}

void CapturePage::UnsetPage() {
    CapturePageBody& m = *m_impl;
    if (m.page && PageDoc::IsExist(m.page)) m.page->UnloadObjectEngine();
    m.page = nullptr;
    m.cache.LoadCache(nullptr, false);
}

bool CapturePage::SetPageDoc(PageDoc* page) {
    CAPTURE_ENTRY("SetPageDoc");
    if (!m_impl) return false;
    CapturePageBody& m = *m_impl;
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    if (!page) {
        ENGINE_LOG("SetPageDoc: PageDoc is null..");
        UnsetPage();
        return true;
    }
    ENGINE_LOG("SetPageDoc:  new PageDoc is set...");
    if (!PageDoc::IsExist(page)) return ORVI_FAIL(kFail, E_INVALID_STATE);

    // The new page is held before the previous one is let go, so that a page set again keeps
    // its objects loaded. A page whose objects cannot be read is not captured: drawn, it would
    // pass for an empty page (and be cached as one).
    const bool loaded = page->LoadObjectEngine();
    UnsetPage();
    m.drawnWhole = false;
    auto failed = [&](uint32_t code, const char* text) {
        ENGINE_LOG("%s", text);
        page->UnloadObjectEngine();
        return ORVI_FAIL(kFail, code);
    };
    if (!loaded) {
        const uint32_t code = Error::GetError();
        return failed(code ? code : static_cast<uint32_t>(ErrorCodes::E_INVALID_DATA),
                      "SetPageDoc: Failed to load the page's objects");
    }
    String dir, pagePath;
    if (!dir.Construct() || !page->GetInternalDirectory(&dir))
        return failed(ErrorCodes::E_INVALID_STATE, "SetPageDoc: Failed to get internal directory");
    if (!AppendFolder(&dir, "/canvas"))
        return failed(ErrorCodes::E_UNKNOWN, "SetPageDoc: canvas path creation failed");
    if (!AppendFolder(&dir, "/", page->GetId()))
        return failed(ErrorCodes::E_UNKNOWN, "SetPageDoc: canvas cache path creation failed");
    if (!pagePath.Construct("/canvas/") || !page->GetId() || !pagePath.Append(page->GetId()))
        return failed(ErrorCodes::E_OUT_OF_MEMORY, "SetPageDoc: page path");

    m.page = page;
    m.cache.SetPageFilePath(&pagePath);
    if (LoadCache(page)) {
        ChangeBackground(page);
    } else {
        ChangeBackground(page);
        // Without a bitmap there is nothing to draw into yet.
        if (!m.canvasBitmap) return true;
        if (!RedrawAll()) {
            // Nothing is cached from a drawing that did not finish.
            LastErrorKeeper keep;
            UnsetPage();
            ENGINE_LOG("SetPageDoc: the page could not be drawn");
            return false;
        }
        OnPageSaved(page);
    }
    return true;
}

bool CapturePage::ChangeBackground(PageDoc* page) {
    CAPTURE_ENTRY("ChangeBackground");
    if (!m_impl) return false;
    if (!page) return true;
    if (!PageDoc::IsExist(page)) return ORVI_FAIL(kFail, E_INVALID_STATE);
    CapturePageBody& m = *m_impl;
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    page->ClearChangedFlagOfBackgroundImage();
    Bitmap* image = page->GetCloneBackgroundImage();
    BitmapFactory::DestroyBitmap(m.backgroundImage);
    m.backgroundImage = image;
    m.background.SetBackground(image, page->GetBackgroundRatio());
    m.background.SetBackgroundImageMode(page->GetBackgroundImageMode());
    m.background.SetBackgroundColor(page->GetBackgroundColor());
    DeleteCanvasBitmap(m.backgroundScreen);
    m.backgroundScreen = nullptr;
    const int w = m.zoom.GetCanvasWidth(), h = m.zoom.GetCanvasHeight();
    if (w <= 0 || h <= 0) return true;
    CanvasBitmap* screen = GetCanvasBitmap(w, h, nullptr);
    if (!screen) return false;
    m.background.GetPageScreen(screen, 0);
    m.drawing.SetBackground(screen);
    // Kept to give the drawing again after a layer above the first.
    m.backgroundScreen = screen;
    return true;
}

bool CapturePage::RedrawAll() {
    CAPTURE_ENTRY("RedrawAll");
    if (!m_impl) return false;
    CapturePageBody& m = *m_impl;
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    PageDoc* page = LivePage();
    if (!page || !m.canvasBitmap) return false;
    CanvasBitmap* target = m.canvasBitmap;
    const int w = target->GetWidth(), h = target->GetHeight();
    m.background.GetPageScreen(target, 0);
    const RectF all{0, 0, static_cast<float>(w), static_cast<float>(h)};

    // Layer by layer in page order: the first over the background, every later one in a clear
    // bitmap of its own (its eraser strokes clear that layer only) laid over what is below.
    const int layers = page->GetLayerCount();
    const int current = page->GetCurrentLayerId();
    bool ok = true;
    bool whole = true;
    for (int index = 0; index < (layers > 0 ? layers : 1) && ok; ++index) {
        if (layers > 1 && !page->SetCurrentLayer(page->GetLayerIdByIndex(index))) {
            ok = false;
            break;
        }
        const int count = page->GetObjectCount(true);
        ENGINE_LOG("%s: GetObjectCount = %d", "Orvi::CapturePage::RedrawAll", count);
        if (count <= 0) continue;
        const ObjectList* list = page->GetObjectList();
        if (!list) {
            ok = false;
            break;
        }
        // The list is the page's and other queries refill it: its objects are taken first.
        std::vector<ObjectBase*> objects;
        for (int i = 0; i < list->GetCount(); ++i) objects.push_back(list->Get(i));
        auto drawWhole = [&](CanvasBitmap* into) {
            return [&m, into, &all](ObjectBase* object) {
                return DrawPageObject(m.drawing, into, object, &all);
            };
        };
        auto copy = [](const std::function<void()>& write) { write(); };
        if (index == 0) {
            if (m.backgroundScreen) m.drawing.SetBackground(m.backgroundScreen);
            // Without a background the drawing keeps what it was given last: drawn one by one.
            whole = m.bands.Draw(target, m.backgroundScreen, objects, m.drawing, false,
                                 drawWhole(target), copy) &&
                    whole;
            continue;
        }
        CanvasBitmap* layer = GetCanvasBitmap(w, h, nullptr);
        if (!layer) {
            ok = false;
            break;
        }
        m.drawing.SetBackground(layer);
        // The bands take their background from a clear bitmap of their own, as the layer is
        // drawn into meanwhile.
        CanvasBitmap* clear =
            objects.size() >= static_cast<size_t>(BandedRedraw::kMinBandedObjects) &&
                    m.bands.GetThreadCount() > 1
                ? GetCanvasBitmap(w, h, nullptr)
                : nullptr;
        whole =
            m.bands.Draw(layer, clear, objects, m.drawing, false, drawWhole(layer), copy) && whole;
        DeleteCanvasBitmap(clear);
        cairo_surface_flush(layer->surface);
        if (target->CheckCanvas() || target->canvas) {
            cairo_t* cr = target->canvas;
            cairo_save(cr);
            cairo_identity_matrix(cr);
            cairo_reset_clip(cr);
            cairo_set_source_surface(cr, layer->surface, 0, 0);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_surface_flush(target->surface);
        }
        DeleteCanvasBitmap(layer);
    }
    if (layers > 1) page->SetCurrentLayer(current);
    if (m.backgroundScreen) m.drawing.SetBackground(m.backgroundScreen);
    m.drawnWhole = ok && whole;
    return ok;
}

bool CapturePage::CaptureRect(Bitmap* target, const RectF* rect) {
    CAPTURE_ENTRY("CaptureRect");
    if (!m_impl || !target || !rect) return false;
    CapturePageBody& m = *m_impl;
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    if (!m.page) return false;
    if (!LivePage()) return false;
    if (!m.canvasBitmap) return true;
    if (!std::isfinite(rect->left) || !std::isfinite(rect->top) || !std::isfinite(rect->right) ||
        !std::isfinite(rect->bottom))
        return ORVI_FAIL(kFail, E_INVALID_ARG, "CaptureRect: rect");
    const double sw = double{rect->right} - rect->left, sh = double{rect->bottom} - rect->top;
    const double w = std::trunc(sw), h = std::trunc(sh);
    if (!(w >= 1 && h >= 1 && w <= kMaxCanvasBitmapSide && h <= kMaxCanvasBitmapSide))
        return ORVI_FAIL(kFail, E_INVALID_ARG, "CaptureRect: %.0f x %.0f", w, h);
    CaptureTarget area(target, static_cast<int>(w), static_cast<int>(h));
    if (!area.IsValid()) return false;
    CanvasBitmap* to = area.Get();
    if (!to->CheckCanvas() && !to->canvas) return false;
    // The rectangle scaled onto the whole area, replacing its pixels.
    cairo_surface_flush(m.canvasBitmap->surface);
    cairo_t* cr = to->canvas;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    cairo_scale(cr, w / sw, h / sh);
    cairo_set_source_surface(cr, m.canvasBitmap->surface, -double{rect->left}, -double{rect->top});
    const bool exact = w == sw && h == sh && IsWhole(rect->left) && IsWhole(rect->top);
    cairo_pattern_set_filter(cairo_get_source(cr),
                             exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_flush(to->surface);
    to->CheckCanvas();
    area.Commit();
    return true;
}

void CapturePage::SetRedrawThreadCount(int count) {
    if (!m_impl) return;
    std::lock_guard<std::recursive_mutex> lock(m_impl->lock);
    m_impl->bands.SetThreadCount(count);
}

void CapturePage::SetHyperTextViewEnabled(bool enabled) {
    CAPTURE_ENTRY("SetHyperTextViewEnabled");
    if (!m_impl) return;
    std::lock_guard<std::recursive_mutex> lock(m_impl->lock);
    m_impl->drawing.SetHyperTextViewEnabled(enabled);
}

bool CapturePage::IsHyperTextViewEnabled() {
    CAPTURE_ENTRY("IsHyperTextViewEnabled");
    if (!m_impl) return false;
    std::lock_guard<std::recursive_mutex> lock(m_impl->lock);
    return m_impl->drawing.IsHyperTextViewEnabled();
}

bool CapturePage::IsCached(PageDoc* page) {
    // Only a page of one layer has its picture in the cache; its file is named by that layer.
    if (page->GetLayerCount() > 1) return false;
    m_impl->cache.SetId(page->GetLayerCount() == 1 ? page->GetLayerIdByIndex(0) : 0);
    return true;
}

bool CapturePage::LoadCache(PageDoc* page) {
    CAPTURE_ENTRY("LoadCache");
    if (!m_impl) return false;
    CapturePageBody& m = *m_impl;
    if (!IsCached(page)) return false;
    if (!m.canvasBitmap) return false;
    // The edit time must be exactly the page's, and the picture whole and of the bitmap's size.
    if (!m.cache.LoadCache(page, false)) return false;
    ENGINE_LOG("CapturePage %s", "Orvi::CapturePage::LoadBitmapW");
    if (!m.cache.LoadCacheBitmap(m.canvasBitmap)) {
        ENGINE_LOG("LoadBitmap: failed");
        return false;
    }
    m.drawnWhole = true;
    return true;
}

void CapturePage::OnPageSaved(PageDoc* page) {
    CAPTURE_ENTRY("OnPageSaved");
    if (!m_impl || !page) return;
    CapturePageBody& m = *m_impl;
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    if (!PageDoc::IsExist(page)) {
        ORVI_FAIL(kFail, E_INVALID_STATE);
        return;
    }
    if (page != m.page || !IsCached(page)) return;
    // A drawing that lacks objects (their pens were missing) is never the page's cache.
    if (!m.drawnWhole) {
        ENGINE_LOG("OnPageSaved: the page was not drawn whole, not stored");
        return;
    }
    ENGINE_LOG("OnPageSaved: Store cache PageDoc...");
    m.cache.LoadCache(page, false);
    if (!m.cache.StoreBitmap(m.canvasBitmap)) return;
    char name[CanvasLayer::kNameBufferSize];
    String image;
    if (!m.cache.GetScreenCacheFileName(m.cache.GetId(), name) || !image.Construct(name)) {
        ENGINE_LOG("StoreBitmap: name is null");
        return;
    }
    page->SetLastEditedPageImage(&image);
    ENGINE_LOG("OnPageSaved: completed");
}

}  // namespace Orvi
