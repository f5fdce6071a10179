// Bringing the canvas up to date with its page: the page's last change applied as one history
// step (Update), a text box hidden and shown around its editing (InVisibleUpdate), and the
// redraws of a page area, the current layer and every layer.

#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#include "Canvas/CanvasBody.h"
#include "Util/EngineMath.h"
#include "Util/OrviEngineUtil.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/EngineUtil.h"
#include "orvi/Fail.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/List.h"
#include "orvi/NativeEventListener.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"

namespace Orvi {

namespace {

// The veil over the canvas bitmap while a whole layer is redrawn: black at alpha 0x40.
constexpr double kVeilAlpha = 0x40 / 255.0;
// A full redraw shows its progress at most this often.
constexpr int64_t kProgressMs = 500;

// The steady clock doesn't follow changes to the system time, so a difference between two calls is
// a true interval. The value alone means nothing as a time of day.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One history step of the page's current layer with the area and picture names given.
void CommitStep(PageDoc* page, const RectF& rect, String* undoFile, String* redoFile) {
    // The step carries pointers to the caller's strings, not copies, so both strings have to live
    // until CommitHistory returns. The layer id is read here, at commit time: a caller that
    // switched layers must have switched back first.
    HistoryUpdateInfo info;
    info.rect = rect;
    info.undoFile = undoFile;
    info.redoFile = redoFile;
    info.layerId = page->GetCurrentLayerId();
    page->CommitHistory(&info);
}

// A step that only says: redraw (no area, no pictures).
void CommitEmptyStep(PageDoc* page) {
    String undoFile, redoFile;
    undoFile.Construct();
    redoFile.Construct();
    CommitStep(page, RectF{0, 0, 0, 0}, &undoFile, &redoFile);
}

// The objects of a page list, taken before anything can refill the list.
std::vector<ObjectBase*> ObjectsOf(const ObjectList* list) {
    // A null list gives an empty vector. Only the pointers are copied: the page still owns the
    // objects, and a null entry in the list is passed on as null, so callers that dereference have
    // to check.
    std::vector<ObjectBase*> objects;
    if (!list) return objects;
    for (int i = 0, n = list->GetCount(); i < n; ++i) objects.push_back(list->Get(i));
    return objects;
}

// The page's update rectangles (page coordinates), copied; they are rounded outward by the
// caller, never in the page's own list.
std::vector<RectF> UpdateRectsOf(PageDoc* page) {
    // Null entries and rectangles with non-finite edges are left out, so the result can be empty
    // although the page's list is not. Callers take an empty result as nothing to redraw.
    std::vector<RectF> rects;
    if (const List* list = page->GetHistoryUpdateRect()) {
        for (int i = 0, n = list->GetCount(); i < n; ++i)
            if (const auto* r = static_cast<const RectF*>(list->Get(i)))
                if (IsFiniteRect(r)) rects.push_back(*r);
    }
    return rects;
}

}  // namespace

// Redraws one page area off screen and then swaps it into the current layer: background first,
// then the page's objects over it in list order, then a replacing merge. False also stands for an
// area that is empty or wholly off the page, where nothing is drawn.
bool Canvas::RedrawRect(const RectF* rect) {
    CANVAS_ENTRY("RedrawRect");
    if (!m_impl || !IsFiniteRect(rect) || IsEmpty(*rect)) return false;
    CANVAS_LOCK();
    CanvasBody& m = *m_impl;
    if (!m.pageDoc) return false;
    if (!PageDoc::IsExist(m.pageDoc)) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
    CanvasLayer* layer = GetCurrentLayer();
    const CanvasBitmap* pixels = layer ? layer->GetBitmap() : nullptr;
    if (!pixels) return false;
    RectF r = *rect;
    ExtendRectF(&r);
    const RectF page{0, 0, static_cast<float>(pixels->GetWidth()),
                     static_cast<float>(pixels->GetHeight())};
    // Clipping comes before the bitmap is sized, so a rectangle reaching far off the page can't
    // ask for a huge bitmap. On a page 1000 wide, edges 990 and 1010 become 990 and 1000, and w is
    // 10.
    if (!IntersectRectF(&r, &r, &page) || IsEmpty(r)) return false;
    const ObjectList* list = m.pageDoc->GetObjectList();
    if (!list) return false;
    ++m.layerRewrites;
    const int w = static_cast<int>(r.right - r.left), h = static_cast<int>(r.bottom - r.top);
    CanvasBitmap* bitmap = GetCanvasBitmap(w, h, nullptr);
    if (!bitmap) return ORVI_FAIL(kCanvasFail, E_OUT_OF_MEMORY);
    layer->GetBackgroundScreen(bitmap, static_cast<int>(r.left), static_cast<int>(r.top));
    m.drawing.SetBackground(bitmap);
    bool whole = true;
    // The draw call stands left of && on purpose: the other way round, the first failure would
    // short-circuit the rest and leave the later objects undrawn.
    for (ObjectBase* object : ObjectsOf(list))
        whole = DrawPageObject(m.drawing, bitmap, object, &r) && whole;
    const RectF src{0, 0, static_cast<float>(w), static_cast<float>(h)};
    MergeCanvasLayer(bitmap, &src, &r, true);
    // The flag is only lowered here, never raised: a redraw of one area says nothing about the
    // pixels outside it.
    if (!whole) layer->SetDrawnFromPage(false);
    DeleteCanvasBitmap(bitmap);
    return true;
}

// Darkens what the canvas bitmap already shows; white at 255 comes out at about 191. m_impl is
// used unchecked, so callers test it first. The surface is marked dirty beforehand because its
// pixels may have been written without cairo, and flushed afterwards so that direct reads of the
// buffer see the veil.
void Canvas::DrawVeil() {
    CanvasBody& m = *m_impl;
    if (!m.canvasBitmap || !m.canvasBitmap->surface) return;
    FrameLock lock(*this);
    cairo_surface_mark_dirty(m.canvasBitmap->surface);
    cairo_t* cr = cairo_create(m.canvasBitmap->surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, 0, 0, 0, kVeilAlpha);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(m.canvasBitmap->surface);
}

// Redraws the page from its background up. Two or more layers go to RedrawAllLayer; a single layer
// is cleared, drawn object by object or in bands, and then carried to the screen frame buffer.
// With notify the listener hears of slow progress and once more at the end; without it the redraw
// is silent.
bool Canvas::RedrawAll(bool notify) {
    CANVAS_ENTRY("RedrawAll");
    if (!m_impl) return false;
    CANVAS_LOCK();
    CanvasBody& m = *m_impl;
    StopBackgroundThread();
    if (!m.pageDoc) return false;
    if (!PageDoc::IsExist(m.pageDoc)) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
    if (m.layers.size() >= 2) {
        RedrawAllLayer(notify);
        return true;
    }
    CanvasLayer* layer = GetCurrentLayer();
    if (!layer) return false;
    ++m.layerRewrites;
    {
        // The frame lock covers just the clearing, so a view reading the bitmaps is held up
        // briefly and not for the whole redraw. The drawing below takes it again in short turns.
        FrameLock lock(*this);
        layer->ClearAll();
    }
    layer->RemoveAllCache();
    // The page's drawing from here on, unless an object fails to draw.
    bool whole = true;
    const int count = m.pageDoc->GetObjectCount(true);
    ENGINE_LOG("%s: GetObjectCount = %d", "Orvi::Canvas::RedrawAll", count);
    if (count > 0) {
        const ObjectList* list = m.pageDoc->GetObjectList();
        CanvasBitmap* pixels = layer->GetBitmap();
        if (!list || !pixels) return false;
        const RectF all{0, 0, static_cast<float>(pixels->GetWidth()),
                        static_cast<float>(pixels->GetHeight())};
        layer->SetDirty(true);
        // One immutable copy of the background, which the drawing and the bands share.
        Bitmap* paper = nullptr;
        // The shared copy is made only from tightly packed rows of four bytes a pixel: 100 pixels
        // wide means exactly 400 bytes a row. With padded rows, or without a buffer, paper stays
        // null and the drawing falls back to the background bitmap itself.
        if (const CanvasBitmap* screen = m.backgroundScreenBitmap;
            screen && screen->GetBuffer() && screen->GetRowBytes() == screen->GetWidth() * 4) {
            LastErrorKeeper keep;
            paper = BitmapFactory::CreateBitmap(screen->GetBuffer(), screen->GetWidth(),
                                                screen->GetHeight(), screen->GetRowBytes(),
                                                Bitmap::FORMAT_ARGB32, false);
        }
        if (!paper || !m.drawing.ShareBackground(paper)) {
            // Setting paper to null after destroying it matters twice: the bands then take the
            // fallback background, and the cleanup after the drawing doesn't destroy the bitmap a
            // second time.
            if (paper) BitmapFactory::DestroyBitmap(paper);
            paper = nullptr;
            m.drawing.SetBackground(m.backgroundScreenBitmap);
        }
        const Bitmap* under = paper ? paper : m.backgroundScreenBitmap;
        int64_t shown = NowMs();
        DrawVeil();
        // Held object by object (and for each copy of bands), so that a view waits for one
        // object at most.
        whole = m.bands.Draw(
            pixels, under, ObjectsOf(list), m.drawing, false,
            [&](ObjectBase* object) {
                FrameLock lock(*this);
                return DrawPageObject(m.drawing, pixels, object, &all);
            },
            [&](const std::function<void()>& copy) {
                FrameLock lock(*this);
                copy();
            },
            [&] {
                // The time restarts with each report. A redraw of 400 ms therefore sends nothing
                // from here and only the final update below, while one of several seconds reports
                // at the first callback after each 500 ms gap.
                if (notify && m.listener && NowMs() - shown > kProgressMs) {
                    shown = NowMs();
                    m.listener->onUpdateCanvas(nullptr, m.screenFrameBufferValid);
                }
            });
        if (paper) BitmapFactory::DestroyBitmap(paper);
    }
    // With no objects the flag is still true, as the cleared layer is then exactly what the page
    // shows.
    layer->SetDrawnFromPage(whole);
    {
        FrameLock lock(*this);
        m.floatingLayer.ClearRect(nullptr);
    }
    m.screenFrameBufferValid = false;
    UpdateAllScreenFrameBuffer();
    if (notify && m.listener) m.listener->onUpdateCanvas(nullptr, m.screenFrameBufferValid);
    return true;
}

// Redraws all layers in phases: clear them side by side, gather each layer's objects by making it
// the page's current one in turn, paint the backgrounds, draw the layers together, then put the
// page's own current layer back. The page's current layer moves during the work, so code called
// from here can't rely on it.
bool Canvas::RedrawAllLayer(bool notify) {
    CANVAS_ENTRY("RedrawAllLayer");
    if (!m_impl) return false;
    CANVAS_LOCK();
    CanvasBody& m = *m_impl;
    PageDoc* page = m.pageDoc;
    if (!page) return false;
    if (!PageDoc::IsExist(page)) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
    const int current = page->GetCurrentLayerId();
    ++m.layerRewrites;
    {
        // Every layer's pixels painted with its background at once, each on a thread.
        FrameLock lock(*this);
        // Each task captures the layer itself by reference, which stays valid as the loop moves
        // on. The frame lock is held around the whole run, so a view can't read layers that are
        // half cleared.
        std::vector<std::function<void()>> clears;
        for (auto& entry : m.layers)
            clears.push_back([&layer = entry->layer] { layer.ClearAll(); });
        m.bands.RunSideBySide(clears);
    }
    for (auto& entry : m.layers) {
        entry->layer.RemoveAllCache();
        // Drawn whole below, unless one of its objects fails to draw (DrawObject tells); stored
        // afresh even when it stays empty, as the page's caches hold every layer.
        entry->layer.SetDrawnFromPage(true);
        entry->layer.SetDirty(true);
    }
    DrawVeil();
    // Every layer's objects, each layer's background for the whole page (which the bands take
    // their rows of; only made when there are strokes enough to band), and the layers drawn
    // together: their strokes in bands side by side, anything else one by one.
    bool ok = true;
    std::vector<CanvasLayerEntry*> drawn;
    std::vector<BandedRedraw::Layer> layers;
    std::vector<std::function<void()>> paints;  // the backgrounds, painted side by side
    int shownLayer = current;
    // Switches the page only when the wanted layer isn't the one last shown, so ten objects of one
    // layer in a row cost one switch at most. The result tells whether the page is now on that
    // layer; after a refused switch the object isn't drawn, as it would land in another layer.
    auto showLayer = [&](int id) {
        if (id != shownLayer && page->SetCurrentLayer(id)) shownLayer = id;
        return shownLayer == id;
    };
    for (auto& entry : m.layers) {
        if (!page->SetCurrentLayer(entry->layerId)) continue;
        shownLayer = entry->layerId;
        // The object list belongs to the page's current layer, hence the switch just before. Its
        // objects are copied out below because the next round's switch may refill the list.
        const ObjectList* list = page->GetObjectList();
        ENGINE_LOG("%s: GetObjectCount = %d", "Orvi::Canvas::RedrawAllLayer",
                   list ? list->GetCount() : -1);
        // A missing list ends the gathering but not the work: layers gathered so far are still
        // drawn and the current layer is restored. Only then is false returned, before the frame
        // buffer is rebuilt or the listener told.
        if (!list) {
            entry->layer.SetDrawnFromPage(false);
            ok = false;
            break;
        }
        CanvasBitmap* pixels = entry->layer.GetBitmap();
        BandedRedraw::Layer layer;
        layer.objects = ObjectsOf(list);
        CanvasBitmap* under = nullptr;
        // A background bitmap is taken only if bands can be used at all: more than one thread and
        // at least kMinBandedObjects objects. Otherwise under stays null. It is only queued for
        // painting here.
        if (pixels && m.bands.GetThreadCount() > 1 &&
            layer.objects.size() >= static_cast<size_t>(BandedRedraw::kMinBandedObjects)) {
            under = m.bands.TakeBackground(pixels->GetWidth(), pixels->GetHeight());
            if (under)
                paints.push_back(
                    [&layer = entry->layer, under] { layer.GetBackgroundScreen(under, 0, 0); });
        }
        const int id = entry->layerId;
        layer.target = pixels;
        layer.background = under;
        layer.drawWhole = [this, id, &showLayer](ObjectBase* object) {
            // The canvas draws into the page's current layer.
            if (showLayer(id)) DrawObject(object, true, false);
            return true;  // a failure marks the layer itself
        };
        layer.writeBack = [this](const std::function<void()>& copy) {
            FrameLock lock(*this);
            copy();
        };
        // drawn and layers grow together, so index i means the same layer in both and in the
        // results of DrawLayers. A layer skipped above is in neither.
        drawn.push_back(entry.get());
        layers.push_back(std::move(layer));
    }
    // The backgrounds have to be finished before DrawLayers, whose bands read their rows, and they
    // may be released only after it.
    m.bands.RunSideBySide(paints);
    std::vector<bool> whole;
    m.bands.DrawLayers(layers, m.drawing, true, &whole);
    m.bands.ReleaseBackgrounds();
    for (size_t i = 0; i < drawn.size(); ++i) {
        drawn[i]->layer.SetDirty(true);
        if (i < whole.size() && !whole[i]) drawn[i]->layer.SetDrawnFromPage(false);
    }
    page->SetCurrentLayer(current);
    if (!ok) return false;
    if (notify && m.listener) m.listener->onUpdateCanvas(nullptr, m.screenFrameBufferValid);
    {
        FrameLock lock(*this);
        m.floatingLayer.ClearRect(nullptr);
    }
    m.screenFrameBufferValid = false;
    UpdateAllScreenFrameBuffer();
    if (notify && m.listener) m.listener->onUpdateCanvas(nullptr, m.screenFrameBufferValid);
    return true;
}

// Applies the page's pending change by the first case that fits: changed layers, changed
// background, then changed objects. The first two redraw everything and commit an empty step; the
// last keeps undo and redo pictures of the touched area. Without a page there is nothing to apply,
// and that counts as success.
bool Canvas::Update() {
    CANVAS_ENTRY("Update");
    if (!m_impl) return false;
    CANVAS_LOCK();
    CanvasBody& m = *m_impl;
    PageDoc* page = m.pageDoc;
    if (!page) return true;
    if (!PageDoc::IsExist(page)) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
    if (m.temporaryStrokeMode) {
        FrameLock lock(*this);
        m.floatingLayer.ClearRect(nullptr);
    }
    StopBackgroundThread();
    constexpr const char* kName = "Orvi::Canvas::Update";
    CanvasLayer* layer = GetCurrentLayer();
    const CanvasBitmap* pixels = layer ? layer->GetBitmap() : nullptr;
    // Without a layer this is an empty rectangle, so the intersections below fail and the step is
    // committed without area or pictures.
    const RectF whole{0, 0, pixels ? static_cast<float>(pixels->GetWidth()) : 0.0f,
                      pixels ? static_cast<float>(pixels->GetHeight()) : 0.0f};
    bool backgroundChanged = page->IsBackgroundImageChanged();
    if (!m.layers.empty()) {
        CanvasLayer& first = m.layers.front()->layer;
        backgroundChanged =
            backgroundChanged || first.GetBackgroundColor() != page->GetBackgroundColor() ||
            first.GetBackgroundImageMode() != static_cast<int>(page->GetBackgroundImageMode());
    }
    if (page->IsLayerChanged()) {
        // Cleared before the redraw, so the same change doesn't lead a later Update into this
        // branch again. A background changed at the same time is covered too, as ChangeBackground
        // runs here as well.
        page->ClearChangedFlagOfLayer();
        ChangeBackground(page);
        RedrawAllLayer(true);
        CommitEmptyStep(page);
    } else if (backgroundChanged) {
        ChangeBackground(page);
        RedrawAll(true);
        CommitEmptyStep(page);
    } else {
        bool fromBackground = false;
        // The call also fills fromBackground. True means the area has to be rebuilt from the
        // background up; false means the listed objects can simply be drawn over what is there.
        const ObjectList* list = page->GetHistoryUpdateObjectList(&fromBackground);
        const std::vector<ObjectBase*> objects = ObjectsOf(list);
        ENGINE_LOG("%s: fromBackground=%d, update list count=%d", kName, fromBackground,
                   static_cast<int>(objects.size()));
        String undoFile, redoFile;
        undoFile.Construct();
        redoFile.Construct();
        if (fromBackground && page->GetObjectCount(true) == 0) {
            ENGINE_LOG("%s: remove All object", kName);
            const RectF rect = whole;
            // The undo picture is stored before the pixels are cleared and the redo picture after
            // the result is in place. Swapping either with the clearing would record the wrong
            // state. The object branches below keep the same order.
            StoreUndo(&undoFile, &rect, nullptr);
            if (layer) {
                ++m.layerRewrites;
                {
                    FrameLock lock(*this);
                    layer->ClearAll();
                }
                layer->RemoveAllCache();
                // A page without objects is its background.
                layer->SetDrawnFromPage(true);
            }
            {
                FrameLock lock(*this);
                m.floatingLayer.ClearRect(nullptr);
            }
            m.screenFrameBufferValid = false;
            UpdateAllScreenFrameBuffer();
            StoreRedo(&redoFile, &rect);
            CommitStep(page, rect, &undoFile, &redoFile);
            if (m.listener) m.listener->onUpdateCanvas(nullptr, m.screenFrameBufferValid);
            return true;
        }
        if (fromBackground) {
            ENGINE_LOG("%s: clear and redraw", kName);
            std::vector<RectF> rects = UpdateRectsOf(page);
            if (!rects.empty()) {
                RectF all{0, 0, 0, 0};
                double areas = 0;
                for (RectF& r : rects) {
                    ExtendRectF(&r);
                    JoinRect(&all, &r);
                    // The sum is compared with the union's area on the page. Two 10x10 changes in
                    // opposite corners of a 1000x1000 page give 200 against 1000000 and are
                    // redrawn singly. Two 100x100 ones shifted by 10 both ways give 20000 against
                    // 12100, so the union is redrawn once.
                    areas += double(r.right - r.left) * double(r.bottom - r.top);
                }
                RectF rect{0, 0, 0, 0};
                if (IntersectRectF(&rect, &all, &whole) && !IsEmpty(rect)) {
                    StoreUndo(&undoFile, &rect, nullptr);
                    // Changes far apart are redrawn one by one; close ones as their union.
                    if (areas < double(rect.right - rect.left) * double(rect.bottom - rect.top)) {
                        for (RectF& r : rects) {
                            ExtendRectF(&r);
                            printRectF(&r, kName);
                            // RedrawRect clips by itself, so a rectangle off the page is just
                            // refused. The undo and redo pictures span the union either way, which
                            // keeps it one history step.
                            RedrawRect(&r);
                        }
                    } else {
                        RedrawRect(&rect);
                    }
                    StoreRedo(&redoFile, &rect);
                } else {
                    rect = RectF{0, 0, 0, 0};
                }
                CommitStep(page, rect, &undoFile, &redoFile);
                if (m.listener) {
                    // Widened only after the commit, so the margin reaches the listener's area but
                    // not the history.
                    IncreaseRect(&rect, 5);
                    ReportArea(&rect);
                }
            }
        } else if (!objects.empty()) {
            ENGINE_LOG("%s: add object", kName);
            RectF all{0, 0, 0, 0};
            for (ObjectBase* object : objects) {
                // Hidden objects and those with non-finite bounds don't add to the area, and if
                // nothing is left on the page, nothing is drawn. Otherwise the loop below hands
                // each non-null object to DrawObject, hidden ones included.
                if (!object || !object->IsVisible()) continue;
                RectF r = object->GetDrawnRect();
                if (!IsFiniteRect(&r)) continue;
                ExtendRectF(&r);
                JoinRect(&all, &r);
            }
            ExtendRectF(&all);
            RectF rect{0, 0, 0, 0};
            if (IntersectRectF(&rect, &all, &whole) && !IsEmpty(rect)) {
                StoreUndo(&undoFile, &rect, nullptr);
                for (ObjectBase* object : objects)
                    if (object) DrawObject(object, true, false);
                StoreRedo(&redoFile, &rect);
            } else {
                rect = RectF{0, 0, 0, 0};
            }
            CommitStep(page, rect, &undoFile, &redoFile);
            if (m.listener) ReportArea(&all);
        }
    }
    const int selected = page->GetSelectedObjectCount();
    if (selected > 0 && m.listener) {
        ENGINE_LOG("%s: onSelectObject %d", kName, selected);
        m.listener->onSelectObject(const_cast<ObjectList*>(page->GetSelectedObject()), 0, 0, 0, 0,
                                   false);
    }
    ENGINE_LOG("%s: successed", kName);
    return true;
}

// Works as a pair around editing. The call with isVisible false redraws the box's area without the
// box and keeps a copy of the layer; the later call with true draws the box again and commits the
// step, with that copy as its undo picture.
bool Canvas::InVisibleUpdate(int objectHandle, bool isVisible, bool removeEmpty) {
    ENGINE_LOG("Canvas %s %d %d", "Orvi::Canvas::InVisibleUpdate", isVisible, removeEmpty);
    if (!m_impl) return false;
    CANVAS_LOCK();
    CanvasBody& m = *m_impl;
    PageDoc* page = m.pageDoc;
    if (!page) return false;
    if (!PageDoc::IsExist(page)) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
    ObjectBase* object = page->GetObjectByRuntimeHandle(objectHandle);
    if (!object || object->GetType() != ObjectBase::TYPE_TEXT_BOX) return false;
    auto* box = static_cast<ObjectTextBox*>(object);
    RectF area = box->GetDrawnRect();
    if (!IsFiniteRect(&area) || IsEmpty(area)) {
        ENGINE_LOG("InVisibleUpdate: Rect is invalid");
        return false;
    }
    CanvasLayer* layer = GetCurrentLayer();
    const CanvasBitmap* pixels = layer ? layer->GetBitmap() : nullptr;
    if (!pixels) return false;
    const RectF whole{0, 0, static_cast<float>(pixels->GetWidth()),
                      static_cast<float>(pixels->GetHeight())};
    const String* text = box->GetText();
    // Read before any removal, since the decisions further down still need it. A null text counts
    // as empty.
    const bool textEmpty = !text || text->GetLength() == 0;
    const bool isTemplate = box->GetTemplateProperty();

    if (isVisible) {
        RectF changed{0, 0, 0, 0};
        for (const RectF& r : UpdateRectsOf(page)) JoinRect(&changed, &r);
        // All four edges inside the page: the area sizes a bitmap below.
        if (IntersectRectF(&changed, &changed, &whole) && !IsEmpty(changed))
            JoinRect(&area, &changed);
    } else if (!textEmpty) {
        // With text in the box, the copy is made now, while the box is still in the pixels, so
        // that undo brings the old text back. For an empty box it is made after the redraw
        // instead.
        CopyCurrentLayer();
        if (!m.layerWorkBitmap) ENGINE_LOG("InVisibleUpdate: Crop failed");
    }
    ExtendRectF(&area);
    // Only the part on the page is redrawn: a box reaching far off the page costs no more.
    if (!IntersectRectF(&area, &area, &whole) || IsEmpty(area)) {
        ENGINE_LOG("InVisibleUpdate: Rect is invalid");
        return false;
    }
    printRectF(&area, "InVisibleUpdate updateRect");
    const int w = static_cast<int>(area.right - area.left);
    const int h = static_cast<int>(area.bottom - area.top);
    // These checks come before a bitmap is taken, so returning here leaves nothing to give back.
    if (page->GetObjectIndex(box) == -1) return false;
    const ObjectList* list = page->GetObjectList();
    if (!list) return false;
    ENGINE_LOG("InVisibleUpdate: count=%d", page->GetObjectCount(true));
    CanvasBitmap* bitmap = GetCanvasBitmap(w, h, nullptr);
    if (!bitmap) return ORVI_FAIL(kCanvasFail, E_OUT_OF_MEMORY);
    layer->GetBackgroundScreen(bitmap, static_cast<int>(area.left), static_cast<int>(area.top));
    m.drawing.SetBackground(bitmap);

    bool removed = false;
    // An edited box left empty goes before the drawing, so the redraw below shows the page without
    // it. Templates stay even when empty. The object list is fetched anew for the loop, as the
    // removal changed it.
    if (removeEmpty && !isTemplate && textEmpty && box->IsEdited()) {
        removed = true;
        page->RemoveObject(box);  // its history stays
    }
    bool allDrawn = true;
    for (ObjectBase* o : ObjectsOf(page->GetObjectList())) {
        if (o == box && (!isVisible || removed)) continue;
        allDrawn = DrawPageObject(m.drawing, bitmap, o, &area) && allDrawn;
    }
    const RectF src{0, 0, static_cast<float>(w), static_cast<float>(h)};
    MergeCanvasLayer(bitmap, &src, &area, true);
    if (!allDrawn) layer->SetDrawnFromPage(false);
    DeleteCanvasBitmap(bitmap);

    if (isVisible) {
        String undoFile, redoFile;
        undoFile.Construct();
        redoFile.Construct();
        RectF rect{0, 0, 0, 0};
        if (IntersectRectF(&rect, &area, &whole) && !IsEmpty(rect)) {
            // The kept copy serves as the undo picture, so it is deleted only afterwards. Nulling
            // the pointer keeps a later call from using or deleting it again.
            StoreUndo(&undoFile, &rect, m.layerWorkBitmap);
            DeleteCanvasBitmap(m.layerWorkBitmap);
            m.layerWorkBitmap = nullptr;
            StoreRedo(&redoFile, &rect);
        }
        CommitStep(page, rect, &undoFile, &redoFile);
    } else if (textEmpty) {
        CopyCurrentLayer();
        if (!m.layerWorkBitmap) ENGINE_LOG("InVisibleUpdate: Crop failed");
    }
    if (!removed && removeEmpty && !isTemplate && textEmpty) {
        // Read before the flag is set on the next line; read after it, the answer would be true
        // for any box and the removal below would never run.
        const bool wasEdited = box->IsEdited();
        box->SetTextBoxEdited(true);
        // Opened and closed without ever being edited: the box leaves no trace.
        if (!wasEdited) {
            page->RemoveObject(box);
            page->RemoveObjectHistory(box);
        }
    }
    // Showing a box without removeEmpty returns without reporting the area. Hiding, or a call with
    // removeEmpty, reports it.
    if ((isVisible && !removeEmpty) || !m.listener) return true;
    ReportArea(&area);
    return true;
}

}  // namespace Orvi
