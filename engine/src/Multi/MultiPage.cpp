// The multi-user canvas's page: binding a page, its background, drawing its objects, and its
// screen cache.

#include <cairo.h>

#include <cmath>
#include <cstdio>

#include "Canvas/CanvasBody.h"
#include "Multi/MultiBody.h"
#include "Util/OrviEngineUtil.h"
#include "orvi/BitmapFactory.h"
#include "orvi/EngineUtil.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/NativeEventListener.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"

namespace Orvi {

namespace {

// The single-layer screen cache stands for a page with one layer only: a page of several
// layers is always drawn whole.
bool CacheApplies(PageDoc* page) {
    return page->GetLayerCount() < 2;
}

}  // namespace

void Multi::LeavePage() {
    MultiBody& m = *m_impl;
    PageDoc* page = m.page;
    if (!page || !PageDoc::IsExist(page)) return;
    // A changed page saves as it unloads and reports the save while it holds its object lock:
    // the canvas only notes it then (asking the object registry about the page there would take
    // the registry's lock after the page's, the reverse of the order in which a closing note
    // ends its pages) and writes the page's cache once the unload is done.
    m.releasingPage = page;
    m.savedWhileReleasing = false;
    page->UnloadObjectEngine();
    m.releasingPage = nullptr;
    if (m.savedWhileReleasing) {
        m.savedWhileReleasing = false;
        ENGINE_LOG("OnPageSaved: Store cache PageDoc...");
        StoreBitmap(m.canvasBitmap);
    }
    // Only when it still names this canvas: another view may have registered meanwhile.
    if (page->GetPageSavedEventListener() == this) page->SetPageSavedEventListener(nullptr);
}

bool Multi::SetPageDoc(PageDoc* page, bool update) {
    MULTI_ENTRY("SetPageDoc");
    ORVI_BODY_OR(false, kMultiFail);
    MultiBody& m = *m_impl;
    if (!page) {
        ENGINE_LOG("SetPageDoc: PageDoc is null..");
        LeavePage();
        BitmapFactory::DestroyBitmap(m.backgroundImage);
        m.backgroundImage = nullptr;
        m.page = nullptr;
        for (auto& user : m.users) user->SetPageDoc(nullptr);
        m.cache.LoadCache(nullptr, false);
        return true;
    }
    ENGINE_LOG("SetPageDoc:  new PageDoc is set...");
    if (!PageDoc::IsExist(page)) return ORVI_FAIL(kMultiFail, E_INVALID_STATE);

    // The new page's objects are held before the previous page lets go of its own, so that the
    // same page set again keeps them loaded. A page whose objects cannot be read is refused
    // (drawn, it would pass for an empty page and be cached as one) and the page shown stays.
    if (!HoldPageObjects(page)) return false;
    LeavePage();
    m.page = nullptr;
    m.drawnWhole = false;
    for (auto& user : m.users) user->SetPageDoc(nullptr);
    auto unbound = [&](uint32_t code, const char* text) {
        ENGINE_LOG("%s", text);
        page->UnloadObjectEngine();
        m.cache.LoadCache(nullptr, false);
        return ORVI_FAIL(kMultiFail, code);
    };
    String dir, pagePath;
    if (!dir.Construct() || !page->GetInternalDirectory(&dir))
        return unbound(ErrorCodes::E_INVALID_STATE, "SetPageDoc: Failed to get internal directory");
    if (!AppendFolder(&dir, "/canvas"))
        return unbound(ErrorCodes::E_UNKNOWN, "SetPageDoc: canvas path creation failed");
    if (!AppendFolder(&dir, "/", page->GetId()))
        return unbound(ErrorCodes::E_UNKNOWN, "SetPageDoc: canvas cache path creation failed");
    if (!CanvasCachePathOf(page, &pagePath))
        return unbound(ErrorCodes::E_OUT_OF_MEMORY, "SetPageDoc: page path");
    m.cache.SetPageFilePath(&pagePath);

    m.page = page;
    ENGINE_LOG("SetPageDoc: pageDoc handle=%p", static_cast<void*>(page));
    CommitEmptyHistoryStep(page);
    page->ClearChangedFlagOfLayer();
    page->SetPageSavedEventListener(this);
    for (auto& user : m.users) user->SetPageDoc(page);

    if (LoadCache(page)) {
        ChangeBackground(page);
        if (update && m.listener) m.listener->onUpdateCanvas(nullptr, false);
    } else {
        ChangeBackground(page);
        RedrawAll(update);
    }
    ENGINE_LOG("SetPageDoc: completed");
    return true;
}

bool Multi::ChangeBackground(PageDoc* page) {
    MULTI_ENTRY("ChangeBackground");
    ORVI_BODY_OR(false, kMultiFail);
    if (!page) return true;
    if (!PageDoc::IsExist(page)) return ORVI_FAIL(kMultiFail, E_INVALID_STATE);
    MultiBody& m = *m_impl;
    page->ClearChangedFlagOfBackgroundImage();
    Bitmap* clone = page->GetCloneBackgroundImage();
    BitmapFactory::DestroyBitmap(m.backgroundImage);
    m.backgroundImage = clone;
    m.background.SetBackground(clone, page->GetBackgroundRatio());
    m.background.SetBackgroundImageMode(page->GetBackgroundImageMode());
    m.background.SetBackgroundColor(page->GetBackgroundColor());
    // The drawing's background (what eraser strokes restore) needs the canvas's size: without a
    // canvas bitmap it is made by the next page change.
    if (!m.canvasBitmap) return true;
    CanvasBitmap* screen =
        GetCanvasBitmap(m.canvasBitmap->GetWidth(), m.canvasBitmap->GetHeight(), nullptr);
    if (!screen) return false;
    m.background.GetPageScreen(screen, 0);
    m.drawing.SetBackground(screen);
    DeleteCanvasBitmap(screen);
    return true;
}

void Multi::ClearAll() {
    MultiBody& m = *m_impl;
    if (!m.canvasBitmap) return;
    // The users' pens write the pixels behind cairo's back.
    cairo_surface_mark_dirty(m.canvasBitmap->surface);
    m.background.GetPageScreen(m.canvasBitmap, 0);
    cairo_surface_flush(m.canvasBitmap->surface);
}

bool Multi::RedrawAll(bool update) {
    ENGINE_LOG("Multi %s: isUpdate=%d", "Orvi::Multi::RedrawAll", update ? 1 : 0);
    ORVI_BODY_OR(false, kMultiFail);
    MultiBody& m = *m_impl;
    if (!m.page) return false;
    if (!PageDoc::IsExist(m.page)) return ORVI_FAIL(kMultiFail, E_INVALID_STATE);
    if (!m.canvasBitmap) return false;
    ClearAll();
    m.drawnWhole = false;
    const int count = m.page->GetObjectCount(true);
    ENGINE_LOG("%s: GetObjectCount = %d", "Orvi::Multi::RedrawAll", count);
    const bool report = update && m.listener;
    if (count == 0) {
        m.drawnWhole = true;
        if (report) m.listener->onUpdateCanvas(nullptr, false);
        return true;
    }
    const ObjectList* objects = m.page->GetObjectList();
    if (!objects) return false;
    bool allDrawn = true;
    const RectF whole{0, 0, static_cast<float>(m.canvasBitmap->GetWidth()),
                      static_cast<float>(m.canvasBitmap->GetHeight())};
    int noted = GetTimeStamp();
    const int listed = objects->GetCount();
    for (int i = 0; i < count && i < listed; ++i) {
        if (ObjectBase* object = objects->Get(i))
            allDrawn = DrawPageObject(m.drawing, m.canvasBitmap, object, &whole) && allDrawn;
        const int now = GetTimeStamp();
        if (now - noted > 500) {
            noted = now;
            if (report) m.listener->onUpdateCanvas(nullptr, false);
        }
    }
    m.drawnWhole = allDrawn;
    if (report) m.listener->onUpdateCanvas(nullptr, false);
    ENGINE_LOG("Multi %s: completed", "Orvi::Multi::RedrawAll");
    return true;
}

bool Multi::Update() {
    ORVI_BODY_OR(false, kMultiFail);
    MultiBody& m = *m_impl;
    constexpr const char* kName = "Orvi::Multi::Update";
    ENGINE_LOG("Update pageDoc handle =%p", static_cast<void*>(m.page));
    if (!m.page) {
        ENGINE_LOG("%s: pagedoc is null", kName);
        return true;
    }
    if (!PageDoc::IsExist(m.page)) {
        ENGINE_LOG("%s: pagedoc is null--- %p", kName, static_cast<void*>(m.page));
        return ORVI_FAIL(kMultiFail, E_INVALID_STATE);
    }
    PageDoc* page = m.page;
    ENGINE_LOG("%s: start", kName);
    int color = 0;
    m.background.GetBackgroundColor(&color);
    if (page->IsBackgroundImageChanged() || page->GetBackgroundColor() != color ||
        static_cast<int>(page->GetBackgroundImageMode()) != m.background.GetBackgroundImageMode()) {
        ENGINE_LOG("%s: change background", kName);
        return false;
    }
    bool fromBackground = false;
    const ObjectList* list = page->GetHistoryUpdateObjectList(&fromBackground);
    ENGINE_LOG("%s: fromBackground=%d", kName, fromBackground ? 1 : 0);
    if (fromBackground) {
        RedrawAll(true);
        CommitEmptyHistoryStep(page);
        return true;
    }
    const int count = list ? list->GetCount() : 0;
    ENGINE_LOG("%s: update list count=%d", kName, count);
    if (count > 0) {
        ENGINE_LOG("%s: add object", kName);
        RectF dirty{0, 0, 0, 0};
        bool any = false;
        if (m.canvasBitmap) {
            const RectF whole{0, 0, static_cast<float>(m.canvasBitmap->GetWidth()),
                              static_cast<float>(m.canvasBitmap->GetHeight())};
            for (int i = 0; i < count; ++i) {
                ObjectBase* object = list->Get(i);
                if (!object) continue;
                const RectF drawn = object->GetDrawnRect();
                if (IsFiniteRect(&drawn) && drawn.right > drawn.left && drawn.bottom > drawn.top) {
                    if (!any)
                        dirty = drawn;
                    else
                        JoinRect(&dirty, &drawn);
                    any = true;
                }
                // A bitmap that lacks an object is not the page's drawing any more.
                if (!DrawPageObject(m.drawing, m.canvasBitmap, object, &whole))
                    m.drawnWhole = false;
            }
        }
        CommitEmptyHistoryStep(page);
        ExtendRectF(&dirty);
        if (any && m.listener) ReportArea(&dirty);
        ENGINE_LOG("%s: add object end", kName);
    }
    ENGINE_LOG("%s: successed", kName);
    return true;
}

bool Multi::UpdateHistory() {
    MULTI_ENTRY("UpdateHistory");
    ORVI_BODY_OR(false, kMultiFail);
    MultiBody& m = *m_impl;
    PageDoc* page = m.page;
    if (!page) return RedrawAll(true);
    if (!PageDoc::IsExist(page)) return ORVI_FAIL(kMultiFail, E_INVALID_STATE);
    int color = 0;
    m.background.GetBackgroundColor(&color);
    const bool same =
        !page->IsLayerChanged() && !page->IsBackgroundImageChanged() &&
        page->GetBackgroundColor() == color &&
        static_cast<int>(page->GetBackgroundImageMode()) == m.background.GetBackgroundImageMode();
    if (!same) {
        ENGINE_LOG("UNDOREDO Background Changed");
        ChangeBackground(page);
    }
    return RedrawAll(true);
}

// ---- Screen cache

bool Multi::GetScreenCacheFileName(int index, char* buffer) {
    MULTI_ENTRY("GetScreenCacheFileName");
    ORVI_BODY_OR(false, kMultiFail);
    if (!m_impl->page) return false;
    return m_impl->cache.GetScreenCacheFileName(index, buffer);
}

bool Multi::GetScreenCacheEditTimeFileName(char* buffer) {
    MULTI_ENTRY("GetScreenCacheEditTimeFileName");
    ORVI_BODY_OR(false, kMultiFail);
    if (!m_impl->page) return false;
    return m_impl->cache.GetScreenCacheEditTimeFileName(buffer);
}

bool Multi::LoadCache(PageDoc* page) {
    ENGINE_LOG("Multi %s", "Orvi::Multi::LoadCache");
    ORVI_BODY_OR(false, kMultiFail);
    MultiBody& m = *m_impl;
    m.page = page;
    if (!page) return false;
    if (!PageDoc::IsExist(page)) return ORVI_FAIL(kMultiFail, E_INVALID_STATE);
    // The edit time decides, read by the layers' cache reader: the page's last edited time,
    // sealed on this machine.
    if (!m.cache.LoadCache(page, false)) return false;
    if (!CacheApplies(page)) return false;
    // A picture that cannot be read leaves the canvas as it was: the page is drawn instead.
    if (!LoadBitmap(m.canvasBitmap)) return false;
    m.drawnWhole = true;
    return true;
}

bool Multi::LoadBitmap(CanvasBitmap* bitmap) {
    ENGINE_LOG("Multi %s", "Orvi::Multi::LoadBitmap");
    ORVI_BODY_OR(false, kMultiFail);
    if (!bitmap) {
        ENGINE_LOG("LoadBitmap: reject bitmap is null");
        return false;
    }
    cairo_surface_mark_dirty(bitmap->surface);
    if (!m_impl->cache.LoadBitmap(bitmap)) {
        ENGINE_LOG("LoadBitmap: failed");
        return false;
    }
    return true;
}

void Multi::StoreBitmap(const CanvasBitmap* bitmap) {
    ENGINE_LOG("Multi %s", "Orvi::Multi::StoreBitmap");
    if (!m_impl) {
        ORVI_FAIL(kMultiFail, E_INVALID_STATE);
        return;
    }
    MultiBody& m = *m_impl;
    if (!bitmap) {
        ENGINE_LOG("StoreBitmap: reject bitmap is null");
        return;
    }
    if (!m.page) return;
    if (!PageDoc::IsExist(m.page)) {
        ORVI_FAIL(kMultiFail, E_INVALID_STATE);
        return;
    }
    if (!CacheApplies(m.page)) return;
    // Pixels that are not the page's drawing (objects whose pens were missing) are never its
    // cache.
    if (bitmap == m.canvasBitmap && !m.drawnWhole) {
        ENGINE_LOG("StoreBitmap: the page was not drawn whole, not stored");
        return;
    }
    // The users' pens write the pixels behind cairo's back.
    cairo_surface_mark_dirty(bitmap->surface);
    // The picture and then the edit time; a store cut short leaves a cache that is refused.
    if (!m.cache.StoreBitmap(bitmap)) ENGINE_LOG("StoreBitmap: failed");
}

void Multi::OnPageSaved(PageDoc* page) {
    ENGINE_LOG("Multi %s", "Orvi::Multi::OnPageSaved");
    if (!m_impl || !page) return;
    if (page == m_impl->releasingPage) {
        m_impl->savedWhileReleasing = true;
        return;
    }
    if (!PageDoc::IsExist(page)) {
        ORVI_FAIL(kMultiFail, E_INVALID_STATE);
        return;
    }
    if (page != m_impl->page) {
        ENGINE_LOG("OnPageSaved: do not set pageDoc");
        return;
    }
    ENGINE_LOG("OnPageSaved: Store cache PageDoc...");
    StoreBitmap(m_impl->canvasBitmap);
    ENGINE_LOG("OnPageSaved: completed");
}

}  // namespace Orvi
