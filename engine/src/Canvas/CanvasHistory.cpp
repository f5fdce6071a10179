// The pictures of the page's history steps: for each step the canvas keeps the changed area of
// the layer as it was before (undo) and after (redo) the change, each in a raw file in the page's
// history folder, so that undo and redo show the step again without redrawing the page.
//
// A picture file has no header: the rows of the area, top first, 4 bytes per pixel in the
// layer's memory order; its size is exactly width x height x 4. Pictures that are missing,
// damaged or deleted to keep the folder within its budget are replaced by a redraw of the area
// from the page's objects.

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "Canvas/CanvasBody.h"
#include "Util/OrviEngineUtil.h"
#include "orvi/EngineUtil.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/List.h"
#include "orvi/NativeEventListener.h"

namespace Orvi {

namespace {

namespace fs = std::filesystem;

// StringToUTF8 hands over an array that is freed here. A string that gives no array becomes an
// empty std::string.
std::string Utf8Of(const String& s) {
    char* utf8 = nullptr;
    StringToUTF8(&s, &utf8);
    std::string out = utf8 ? utf8 : "";
    delete[] utf8;
    return out;
}

// The whole-pixel area inside a width x height bitmap, or false.
bool PixelArea(const RectF* r, int width, int height, Rect* out) {
    // Edges are cut toward zero, so 10.7, 5.2, 20.9, 8 becomes 10, 5, 20, 8. An area reaching past
    // the bitmap is refused, not trimmed, so callers clip first; one that is empty after cutting,
    // such as 3.2 to 3.9, is refused too.
    if (!IsFiniteRect(r)) return false;
    const float l = std::trunc(r->left), t = std::trunc(r->top);
    const float rr = std::trunc(r->right), b = std::trunc(r->bottom);
    if (!(l >= 0 && t >= 0 && rr > l && b > t && rr <= static_cast<float>(width) &&
          b <= static_cast<float>(height)))
        return false;
    *out = {static_cast<int>(l), static_cast<int>(t), static_cast<int>(rr), static_cast<int>(b)};
    return true;
}

// Writes the area of the bitmap into the file; true only when all of it is there.
bool WritePicture(const CanvasBitmap* bitmap, const Rect& r, const char* path) {
    FILE* fp = std::fopen(path, "wb");
    if (!fp) {
        ENGINE_LOG("UNDOREDO: file open failed: %d %s", errno, path);
        return false;
    }
    // Cairo may still hold drawing it has not carried out. The flush brings it into memory before
    // the pixels are read directly.
    cairo_surface_flush(bitmap->surface);
    const size_t rowBytes = static_cast<size_t>(r.right - r.left) * 4;
    const size_t stride = static_cast<size_t>(bitmap->GetRowBytes());
    const uint8_t* pixels = bitmap->GetBuffer();
    bool ok = true;
    // Written row by row because the bitmap's rows can be longer than the area's. For columns 10
    // to 20, 40 bytes are taken from byte 40 of each row.
    for (int y = r.top; ok && y < r.bottom; ++y)
        ok = std::fwrite(pixels + size_t(y) * stride + size_t(r.left) * 4, 1, rowBytes, fp) ==
             rowBytes;
    // Buffered bytes may fail to reach the disk only at the flush or the close, so both results
    // count. The flush stands first in the expression so that it runs even after a failed write.
    ok = std::fflush(fp) == 0 && ok;
    const bool closed = std::fclose(fp) == 0;
    if (!ok || !closed) {
        ENGINE_LOG("UNDOREDO file write failed: %d", errno);
        // A partial file is of no use for undo and would still take up budget, so it goes at once.
        std::remove(path);
        return false;
    }
    return true;
}

// A picture file of the folder with the numbers its name orders by.
struct PictureFile {
    // The creation time comes first and the counter settles ties, which gives the order in which
    // pictures were made.
    uint64_t seconds, micros;
    uint32_t counter;
    fs::path path;
    uintmax_t size;
};

// Deletes the oldest pictures of the folder until `incoming` more bytes fit in the budget.
void KeepWithinBudget(const std::string& folder, int64_t budget, uint64_t incoming) {
    // Files whose names do not yield all four fields are neither counted nor deleted. File errors
    // go into ec and are not thrown.
    std::error_code ec;
    std::vector<PictureFile> files;
    uintmax_t total = 0;
    // An error on one file skips that file alone: increment sets ec anew before the loop tests it.
    // An error from the listing itself ends the loop.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        PictureFile f{0, 0, 0, it->path(), it->file_size(ec)};
        char kind = 0;
        if (ec || std::sscanf(name.c_str(), "Bm_%" SCNx64 "_%" SCNx64 "_%" SCNx32 "_%c.bin",
                              &f.seconds, &f.micros, &f.counter, &kind) != 4)
            continue;
        total += f.size;
        files.push_back(f);
    }
    if (total + incoming <= static_cast<uint64_t>(budget)) return;
    // The numbers are compared, not the names: they are written in hexadecimal without leading
    // zeros, so as text "10" would sort before "f".
    std::sort(files.begin(), files.end(), [](const PictureFile& a, const PictureFile& b) {
        return std::tie(a.seconds, a.micros, a.counter) < std::tie(b.seconds, b.micros, b.counter);
    });
    for (const PictureFile& f : files) {
        if (total + incoming <= static_cast<uint64_t>(budget)) break;
        // The total drops only for a file that was really removed. With a budget of 1000, 900
        // stored and 200 incoming, deleting goes on until 800 or less is left, passing over files
        // that cannot be removed.
        if (fs::remove(f.path, ec)) total -= f.size;
    }
}

}  // namespace

// Negative values are ignored because the budget is later cast to unsigned, where they would turn
// huge. Nothing is deleted here; a smaller budget takes effect when the next picture is stored.
void Canvas::SetHistoryBudget(int64_t bytes) {
    if (m_impl && bytes >= 0) m_impl->historyBudget = bytes;
}

// With a null source the picture comes from the live layer, so the call must precede the change. A
// handler that has already changed the layer passes the copy it took beforehand.
bool Canvas::StoreUndo(String* file, const RectF* rect, const CanvasBitmap* source) {
    return StorePicture(file, rect, source, true);
}

// Reads the live layer, so it must be called once the change has been drawn.
bool Canvas::StoreRedo(String* file, const RectF* rect) {
    return StorePicture(file, rect, nullptr, false);
}

// On failure the caller's string is left without a new name. A string that was empty stays so, and
// UpdatePicture answers an empty name with a redraw, so a failed store does not lose the step.
bool Canvas::StorePicture(String* file, const RectF* rect, const CanvasBitmap* source, bool undo) {
    if (!m_impl || !m_impl->pageDoc) return false;
    CanvasBody& m = *m_impl;
    // The canvas holds a plain pointer to the page, so its existence is checked before the page is
    // used.
    if (!PageDoc::IsExist(m.pageDoc)) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
    String dir;
    if (!dir.Construct() || !m.pageDoc->GetInternalDirectory(&dir)) {
        ENGINE_LOG("UNDOREDO: Failed to get internal directory");
        UnbindPage();
        return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
    }
    printRectF(rect, undo ? "UNDOREDO: StoreUndo" : "UNDOREDO: StoreRedo");
    if (!file) {
        ENGINE_LOG("UNDOREDO new failed");
        return false;
    }
    String relative;
    if (!CanvasCachePathOf(m.pageDoc, &relative) || !relative.Append("/history/")) return false;
    const std::string folder = Utf8Of(dir) + Utf8Of(relative);
    // The counter keeps names apart when two pictures fall into the same microsecond. Seconds 26,
    // micros 255 and counter 3 for an undo give Bm_1a_ff_3_u.bin.
    int64_t seconds = 0, micros = 0;
    GetTimeOfDay(&seconds, &micros, nullptr, nullptr);
    char name[128];
    std::snprintf(name, sizeof name, "Bm_%" PRIx64 "_%" PRIx64 "_%" PRIx32 "_%c.bin",
                  static_cast<uint64_t>(seconds), static_cast<uint64_t>(micros), m.historyCounter++,
                  undo ? 'u' : 'r');
    const std::string path = folder + name;

    // Only an area inside the layer is stored; anything else keeps no name, and the step is
    // redrawn when it is shown again.
    CanvasLayer* layer = GetCurrentLayer();
    const CanvasBitmap* pixels = source ? source : layer ? layer->GetBitmap() : nullptr;
    Rect area{};
    if (!pixels || !PixelArea(rect, pixels->GetWidth(), pixels->GetHeight(), &area)) {
        ENGINE_LOG("UNDOREDO: Failed to crop bitmap stored");
        return false;
    }
    // Multiplied in 64 bits so that large areas cannot overflow an int: 100 by 50 pixels need
    // 20000 bytes.
    const uint64_t bytes = uint64_t(area.right - area.left) * uint64_t(area.bottom - area.top) * 4;
    // A picture bigger than the entire budget is turned away before the clean-up, which would
    // otherwise delete old pictures and still find no room.
    if (bytes > static_cast<uint64_t>(m.historyBudget)) return false;
    KeepWithinBudget(folder, m.historyBudget, bytes);
    bool written;
    {
        FrameLock lock(*this);
        written = WritePicture(pixels, area, path.c_str());
    }
    if (!written) return false;
    // The name is kept relative to the page's internal directory, which UpdatePicture puts in
    // front again. A negative length is treated as a string not constructed yet, hence Construct
    // in one case and Set in the other.
    String named;
    if (!named.Construct(&relative) || !named.Append(name) ||
        !(file->GetLength() < 0 ? file->Construct(&named) : file->Set(&named))) {
        // Without a name in the step no one could find the file again, so it is removed.
        std::remove(path.c_str());
        return false;
    }
    ENGINE_LOG(undo ? "UNDOREDO: StoreUndo file name: %s" : "UNDOREDO: StoreRedo file name: %s",
               name);
    return true;
}

bool Canvas::UpdateUndo(HistoryUpdateInfo* info, bool notify) {
    ENGINE_LOG("UNDOREDO %s", "Orvi::Canvas::UpdateUndo");
    return UpdatePicture(info, notify, true);
}

bool Canvas::UpdateRedo(HistoryUpdateInfo* info, bool notify) {
    ENGINE_LOG("UNDOREDO %s", "Orvi::Canvas::UpdateRedo");
    return UpdatePicture(info, notify, false);
}

// Puts the stored pixels of one step back on its layer, or redraws the area when the picture
// cannot be used. Both count as success; false is left for a missing page, directory or memory.
bool Canvas::UpdatePicture(HistoryUpdateInfo* info, bool notify, bool undo) {
    if (!m_impl || !m_impl->pageDoc || !info) return false;
    CanvasBody& m = *m_impl;
    PageDoc* page = m.pageDoc;
    if (!PageDoc::IsExist(page)) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
    String* file = undo ? info->undoFile : info->redoFile;
    if (!file) {
        ENGINE_LOG(undo ? "UNDOREDO undofile is null" : "UNDOREDO redoFile is null");
        return true;
    }
    const RectF rect = info->rect;
    // The fallback for an unusable picture. It reports the area itself, since the code that
    // follows a successful read is skipped.
    auto redraw = [&] {
        ENGINE_LOG("UNDOREDO redrawRect");
        RedrawRect(&rect);
        if (notify && IsFiniteRect(&rect)) ReportArea(&rect);
        return true;
    };
    if (file->GetLength() == 0) return redraw();

    const int current = page->GetCurrentLayerId();
    ENGINE_LOG("UNDOREDO current id=%d, history id=%d", current, info->layerId);
    String dir;
    if (!dir.Construct() || !page->GetInternalDirectory(&dir)) {
        ENGINE_LOG("UNDOREDO: Failed to get internal directory");
        UnbindPage();
        return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
    }
    page->SetCurrentLayer(info->layerId);
    // The step may belong to another layer than the one being edited. The destructor sets the
    // earlier layer back on every return below, the redraw fallbacks included, so the page must
    // stay alive until then.
    struct Restore {
        PageDoc* page;
        int id;
        ~Restore() { page->SetCurrentLayer(id); }
    } restore{page, current};
    CanvasLayer* layer = GetCurrentLayer();
    const CanvasBitmap* target = layer ? layer->GetBitmap() : nullptr;
    Rect area{};
    // Stored names never leave the history folder.
    const std::string relative = Utf8Of(*file);
    if (!target || !PixelArea(&rect, target->GetWidth(), target->GetHeight(), &area) ||
        relative.find("..") != std::string::npos || relative.empty() || relative[0] != '/')
        return redraw();
    const std::string path = Utf8Of(dir) + relative;
    ENGINE_LOG("filename=%s", path.c_str());
    printRectF(&rect, undo ? "UNDOREDO UpdateUndo: " : "UNDOREDO UpdateRedo: ");
    const int w = area.right - area.left, h = area.bottom - area.top;
    const size_t bytes = size_t(w) * size_t(h) * 4;
    // Only a file of exactly the area's size holds the step's pixels; anything else is redrawn.
    std::error_code ec;
    // The size is compared before the buffer is allocated, so a damaged file is found without
    // reading it.
    const uintmax_t size = fs::file_size(path, ec);
    if (ec || size != bytes) {
        ENGINE_LOG("UNDOREDO file open failed: %d", ec.value());
        return redraw();
    }
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bytes]);
    if (!buffer) {
        ENGINE_LOG("UNDOREDO  new failed");
        return ORVI_FAIL(kCanvasFail, E_OUT_OF_MEMORY);
    }
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return redraw();
    const size_t got = std::fread(buffer.get(), 1, bytes, fp);
    // One more byte is asked for to notice a file that grew after its size was taken.
    const bool longer = std::fgetc(fp) != EOF;
    std::fclose(fp);
    if (got != bytes || longer) {
        ENGINE_LOG("UNDOREDO file write failed: %d", errno);
        return redraw();
    }

    DeltaZoom& z = m.deltaZoom;
    // The view's rectangle is turned into page coordinates so that it can be compared with the
    // step's area.
    RectF visible{0, 0, static_cast<float>(z.GetScreenWidth()),
                  static_cast<float>(z.GetScreenHeight())};
    AbsoluteRect(&visible, z.GetDeltaX(), z.GetDeltaY(), z.GetZoomRatio());
    if (!IsIntersectRectF(&rect, &visible)) {
        ENGINE_LOG("UNDOREDO destination rect is out of bound.. move the screen...");
        const float pw = static_cast<float>(target->GetWidth());
        const float ph = static_cast<float>(target->GetHeight());
        // Asks for a pan that leaves a tenth of the page before the area: with left at 500 on a
        // page 1000 wide, the view starts at 400.
        z.SetPan(rect.left - 0.1f * pw, rect.top - 0.1f * ph);
        UpdatePositionRatio(notify, true, false);
    }
    CanvasBitmap* wrapper = GetCanvasBitmap(w, h, buffer.get());
    if (!wrapper) return ORVI_FAIL(kCanvasFail, E_OUT_OF_MEMORY);
    const RectF src{0, 0, static_cast<float>(w), static_cast<float>(h)};
    // Built from the whole-pixel area and not from rect, so source and destination have the same
    // size and the pixels go back unscaled. A rect from 10.7 to 20.9 is restored at 10 to 20, just
    // as it was stored.
    const RectF dst{static_cast<float>(area.left), static_cast<float>(area.top),
                    static_cast<float>(area.right), static_cast<float>(area.bottom)};
    MergeCanvasLayer(wrapper, &src, &dst, true);
    // Deleted while buffer is still in scope, so the wrapper cannot outlive the pixels it was made
    // with.
    DeleteCanvasBitmap(wrapper);
    if (notify) ReportArea(&dst);
    return true;
}

bool Canvas::UpdateUndoAll(List* infos) {
    ENGINE_LOG("UNDOREDO %s", "Orvi::Canvas::UpdateUndoAll");
    return UpdatePictureAll(infos, true);
}

bool Canvas::UpdateRedoAll(List* infos) {
    ENGINE_LOG("UNDOREDO %s", "Orvi::Canvas::UpdateRedoAll");
    return UpdatePictureAll(infos, false);
}

// Shows the steps in list order and stops at the first that fails. The earlier ones then stay
// applied, and the listener is not told.
bool Canvas::UpdatePictureAll(List* infos, bool undo) {
    if (!m_impl || !m_impl->pageDoc) return false;
    CANVAS_LOCK();
    CanvasBody& m = *m_impl;
    PageDoc* page = m.pageDoc;
    if (!PageDoc::IsExist(page)) return ORVI_FAIL(kCanvasFail, E_INVALID_STATE);
    if (!infos) return ORVI_FAIL(kCanvasFail, E_INVALID_ARG);
    const int count = infos->GetCount();
    // The first layer carries the page background the pictures were taken over.
    CanvasLayer* firstLayer = m.layers.empty() ? nullptr : &m.layers.front()->layer;
    // The pictures contain the background, so they fit only while the first layer's colour and
    // image mode match the page. Otherwise the page is redrawn whole and the list is not walked.
    const bool same =
        !page->IsLayerChanged() && !page->IsBackgroundImageChanged() && firstLayer &&
        firstLayer->GetBackgroundColor() == page->GetBackgroundColor() &&
        firstLayer->GetBackgroundImageMode() == static_cast<int>(page->GetBackgroundImageMode());
    if (!same) {
        ENGINE_LOG("UNDOREDO Layer Changed or Background Changed");
        page->ClearChangedFlagOfLayer();
        ChangeBackground(page);
        RedrawAll(true);
        return true;
    }
    for (int i = 0; i < count; ++i) {
        auto* info = static_cast<HistoryUpdateInfo*>(infos->Get(i));
        // The steps are shown without notice, and the listener is told once after the loop.
        if (!(undo ? UpdateUndo(info, false) : UpdateRedo(info, false))) return false;
    }
    if (m.listener) {
        const DeltaZoom& z = m.deltaZoom;
        // A step outside the view may have moved it, so the pan and zoom are reported along with
        // the update.
        m.listener->onZoom(z.GetDeltaX(), z.GetDeltaY(), z.GetZoomRatio());
        m.listener->onUpdateCanvas(nullptr, m.screenFrameBufferValid);
    }
    return true;
}

}  // namespace Orvi
