#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvi/CanvasBitmap.h"
#include "orvi/Geometry.h"

namespace Orvi {

class Bitmap;
class ObjectBase;
class PageDoc;
class PenEvent;
class String;
struct CanvasLayerBody;

// One layer of a page as the canvas renders it: a page-size bitmap over pixel memory the caller
// owns, the page background painted under it, the eraser that works on it, and the layer's screen
// cache: its finished pixels kept on disk beside the page's files, stamped with the page's last
// edited time, so that showing the page again costs one decode instead of a redraw.
//
// The cache folder is the page's internal directory followed by the layer's page file path
// ("/canvas/<page id>"). It holds "bitmap_%04d.bin" per layer (a Tovric picture of the layer) and
// "CACHE_EDIT_TIME.bin" (exactly 16 bytes: the page's last edited time, signed 64-bit
// little-endian, then its seal). Each picture ends with "KVS1" and the seal of its bytes, the
// layer id and the edit time. Seals are made with this machine's cache key (CacheSeal.h): the
// cache is valid while the time equals the page's and both seals match, so a damaged file, or
// one that came from anywhere but this machine's own stores, is refused and the page redrawn.
// A store removes the edit time first and renames it into place last, so a store that is cut
// short leaves a cache that is refused, never one that shows other pixels than the layer had.
//
// Built in two phases; without a body operations fail with E_INVALID_STATE. The canvas
// serialises its use; only CancelLoadBitmap may come from another thread while a load runs.
// What a cache store needs of its page, read on a thread that may call the page (the one that
// binds or saves it): a store taken and written on another thread then makes no page call.
struct CachePageFacts {
    std::string folder;        // the cache folder: internal directory and the page file path
    std::string root;          // the cache root, where the cache key lives
    int64_t edited = 0;        // the page's last edited time when the facts were read
    uint64_t changesSeen = 0;  // CanvasLayer::ChangesSoFar() then, read before edited
};

class CanvasLayer {
public:
    // File names are formed into buffers of this many bytes.
    static constexpr int kNameBufferSize = 1024;

    CanvasLayer();
    virtual ~CanvasLayer();
    CanvasLayer(const CanvasLayer&) = delete;
    CanvasLayer& operator=(const CanvasLayer&) = delete;

    bool Construct();

    // ---- Set-up and state
    // The pen name of later eraser strokes; the caller keeps the string alive.
    void SetEraserName(String* name);
    // max(size, 2).
    void SetEraserSize(int size);
    int GetEraserSize();
    // Binds the layer to the bitmap's pixels (never copied; rows must be width x 4 bytes apart)
    // and paints the background over them, unless paint is false (the caller paints or fills
    // them before they are read); null unbinds.
    bool SetBitmap(const Bitmap* bitmap, bool paint = true);
    CanvasBitmap* GetBitmap();
    void SetId(int id);
    int GetId();
    // Copies the path; null changes nothing.
    void SetPageFilePath(const String* path);
    void SetDeltaPosition(float x, float y);
    void SetZoomRatio(float ratio);
    void SetDirty(bool dirty);
    bool IsCanvasDirty();
    // Whether the pixels are the bound page's own drawing: drawn from all its objects (or decoded
    // from its valid cache) and edited since. Cleared by ClearAll, SetBitmap, binding another
    // page and any object that could not be drawn; set by a valid LoadCache with load, and by
    // the caller once it has drawn the whole page. Only such a layer is flushed to the cache.
    void SetDrawnFromPage(bool drawn);
    bool IsDrawnFromPage();

    // ---- Drawing
    void ClearAll();
    // Draws the source area (edges truncated to whole numbers) scaled onto the destination area
    // (likewise), replacing the pixels or blending over them. Nothing when the destination does
    // not overlap the layer; otherwise the layer is dirty.
    void MergeCanvasLayer(const CanvasBitmap* source, const RectF* sourceRect,
                          const RectF* destRect, bool replace);
    // Copies rect (cut to the layer) into target: rect's top-left corner goes to (0, 0), the area
    // is scaled and moved by (x, y). A blend of an area where the layer is clear draws nothing.
    bool CropBitmap(CanvasBitmap* target, const RectF* rect, float x, float y, float scale,
                    bool replace);
    bool CropBitmapR(CanvasBitmap* target, const RectF* rect, float x, float y, float scaleX,
                     float scaleY, bool replace);
    // Writes the raw pixels of a rectangle within the layer, rows top to bottom; true only when
    // every byte reached the file.
    bool StoreBitmapRect(const Rect* rect, const char* path);
    // Un-premultiplied ARGB at a view position; 0 off the layer.
    int GetColor(float x, float y);
    bool IsIntersectScreen(const RectF* rect);
    bool IsContainScreen(const RectF* rect);

    // ---- Eraser recording
    void OnTouchEraser(PenEvent* event, RectF* dirtyRect);
    // Hands out the recorded eraser stroke (the caller owns it) and the area it changed.
    bool GetStrokeInfo(ObjectBase** stroke, RectF* rect);

    // ---- Background
    bool SetBackground(const Bitmap* image, float ratio);
    CanvasBitmap* GetBackground();
    void SetBackgroundColor(int argb);
    int GetBackgroundColor();
    void SetBackgroundImageMode(int mode);
    int GetBackgroundImageMode();
    void GetBackgroundScreen(CanvasBitmap* target, int x, int y);

    // ---- Screen cache
    // Write into the caller's buffer of kNameBufferSize bytes; false when the name does not fit.
    bool GetScreenCacheFileName(int number, char* buffer);
    bool GetScreenCacheEditTimeFileName(char* buffer);
    // The facts of page with its page file path (pagePath); false when the page has no
    // internal directory or the names do not fit.
    static bool ReadPageFacts(PageDoc* page, const String* pagePath, CachePageFacts* facts);
    // The name GetScreenCacheFileName(0) gives for the page the facts were read of.
    static bool FirstPictureName(const CachePageFacts& facts, char* buffer);
    // The count of layer pixel changes so far (every layer's).
    static uint64_t ChangesSoFar();
    // Dirty again without a change of its pixels (a store that must be made again).
    void MarkUnstored();
    bool StoreBitmap(const CanvasBitmap* bitmap);
    // Binds the page (null unbinds) and tells whether its cache is valid; with load the cache is
    // also decoded into the layer bitmap.
    bool LoadCache(PageDoc* page, bool load);
    bool LoadBitmap();
    bool LoadBitmap(CanvasBitmap* bitmap);
    bool LoadCacheBitmap(CanvasBitmap* bitmap);
    // LoadBitmap in two steps, so that the pictures of several layers may decode at once on
    // threads of their own: ReadCacheFacts asks the page (on a thread that may call it) for what
    // the read needs, and DecodeCache reads and decodes the picture without calling the page.
    // DecodeCache runs for one layer at a time, and the page stays bound meanwhile.
    struct CacheReadFacts {
        char name[kNameBufferSize] = {};
        bool named = false;   // the picture's file name was formed
        bool sealed = false;  // the page is bound and the key was read
        int id = 0;
        int64_t edited = 0;
        uint8_t key[16] = {};
        // Asked once the picture is decoded and its seal matched, before the bitmap is written
        // (from the decoding thread); false leaves the bitmap as it was. Null accepts.
        bool (*accept)(void* context) = nullptr;
        void* acceptContext = nullptr;
        // Asked when the read is about to decode, with no layer lock held (from the decoding
        // thread): true stops it there, as a cancel does. It carries a caller's cancel that came
        // before the decode began, which CancelLoadBitmap does not keep. Null never stops.
        bool (*stop)(void* context) = nullptr;
        void* stopContext = nullptr;
    };
    void ReadCacheFacts(CacheReadFacts* facts);
    // The facts ReadCacheFacts would give for the layers of ids bound to page with its page
    // file path (pagePath), the i-th in facts[i], read before any layer is bound to it (the
    // page's key and edit-time stamp read once for all); true only when the cache's edit time
    // validates it for the page as it is now, as LoadCache does.
    static bool ReadCacheFactsOf(PageDoc* page, const String* pagePath, const std::vector<int>& ids,
                                 std::vector<CacheReadFacts>* facts);
    // Whether two reads of facts name the same picture of the same page state.
    static bool SameCacheFacts(const CacheReadFacts& a, const CacheReadFacts& b);
    bool DecodeCache(const CacheReadFacts& facts, CanvasBitmap* bitmap, const char* logName);
    // Stores the layer when it is dirty and drawn from its page; true when it was stored. A
    // failed store keeps the layer dirty so that the next save tries again.
    bool FlushUnstoredBitmap();
    // What a store writes, taken from the layer at one moment: a copy of its pixels, their
    // stamp (the page's edit time then), the file names and the key. Written with
    // WriteCacheStore, which touches neither the layer nor the page, so that it may run after
    // the caller's locks are released.
    struct CacheStore {
        std::unique_ptr<uint8_t[]> pixels;
        int w = 0, h = 0;
        int id = 0;
        int64_t edited = 0;
        std::string image, editTime;
        uint8_t key[16] = {};
    };
    // FlushUnstoredBitmap in two steps: true with the store taken when the layer is dirty and
    // drawn from its page (the layer is clean from then on; a caller whose write fails marks it
    // dirty again). The names, key and stamp come from the facts: the page is not called, so
    // that the store may be taken on any thread that holds the canvas.
    bool TakeCacheStore(CacheStore* store, const CachePageFacts& facts);
    static bool WriteCacheStore(CacheStore& store);
    // Deletes the cache's own files (pictures, edit time, unfinished stores) from the folder.
    void RemoveAllCache();
    // Stops a load that runs for this layer (from any thread); nothing when none runs.
    bool CancelLoadBitmap();

private:
    bool FormatName(char* buffer, const char* format, int number);
    bool DecodeInto(CanvasBitmap* bitmap, const char* logName);
    bool PrepareStore(const CanvasBitmap* bitmap, const CachePageFacts& facts, CacheStore* store);

    std::unique_ptr<CanvasLayerBody> m_impl;
};

}  // namespace Orvi
