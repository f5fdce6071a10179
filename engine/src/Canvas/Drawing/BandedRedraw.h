#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Orvi {

class Bitmap;
class CanvasBitmap;
class CanvasDrawing;
class ObjectBase;

// Redraws a page's objects into a page-size bitmap in horizontal bands drawn at once on several
// threads, with exactly the pixels a drawing of one object after the other gives.
//
// Every band is drawn by one thread into a scratch bitmap of the page's size, whose memory the
// system gives only where something is drawn, started from the target's pixels of the band's own
// rows: it draws, in page order, every stroke whose drawn rectangle (grown by a margin) reaches
// those rows, and only those rows go back to the target. A pen lays each pixel from the stroke's
// geometry and the pixel below it, and here it sees the same page coordinates and the same
// target bounds as on the page (a pen's stamps, their grouping and the rounding of their
// coordinates all follow from those): each pixel of a band so receives the same objects in the
// same order, blended alike. What the rest of a scratch bitmap receives is thrown away. Each
// thread draws through an object drawing of its own (its own pen instances); what drawing writes
// into a stroke is written beforehand on the calling thread, so the bands only read the objects.
//
// Only strokes of ordinary size and point spacing are drawn in bands. Any other object (a text
// box, an image, a group, a stroke of a huge pen or with points far apart) is drawn once by the
// caller's path, after the bands have given back what came before it, so that objects that keep
// state while they draw are only ever drawn on the calling thread. Bands are used when, by an
// estimate from the strokes' rectangles, they take clearly less time than one thread (a stroke
// crossing several bands is drawn in each).
//
// Several layers (independent targets) are drawn together: the runs of bands of all of them are
// shared among the threads at once, the longest first, so that no thread waits at the end of one
// layer while another still draws. The band threads are started once and kept, asleep between
// draws, until the redraw is destroyed.
//
// Used by one thread at a time; the band threads draw only within Draw and DrawLayers.
class BandedRedraw {
public:
    // Bands are worth their threads from this many strokes on; fewer are drawn one by one.
    static constexpr int kMinBandedObjects = 8;
    // Rows beyond its drawn rectangle a stroke is taken to reach, for a pen's blur and overflow.
    static constexpr int kMargin = 8;

    BandedRedraw();
    ~BandedRedraw();
    BandedRedraw(const BandedRedraw&) = delete;
    BandedRedraw& operator=(const BandedRedraw&) = delete;

    // Threads a redraw runs on, the calling one included: 0 (the default) for as many as the
    // processor has, at most 8; 1 draws every object one by one. Tests compare the two.
    void SetThreadCount(int count);
    int GetThreadCount() const;
    // Objects the last Draw or DrawLayers drew in bands, of every layer (tests tell a banded
    // drawing from one by one).
    int GetBandedCount() const { return m_bandedCount; }

    // One target of DrawLayers and the caller's paths for it, as Draw takes them.
    struct Layer {
        CanvasBitmap* target = nullptr;
        const Bitmap* background = nullptr;
        std::vector<ObjectBase*> objects;
        std::function<bool(ObjectBase*)> drawWhole;
        std::function<void(const std::function<void()>&)> writeBack;
    };

    // Draws the objects in order into target, whose top-left pixel is the page's origin, as
    // DrawPageObject(drawing, target, object, (0, 0, width, height)) one after the other would
    // (objectRects false), or as the canvas draws one object into its layer, in a bitmap of the
    // object's rectangle (objectRects true),
    // with `background` (target's size, unchanged during the call) as the background `drawing`
    // has been given; without one every object is drawn one by one. `drawWhole` draws one object
    // through the caller's path and tells whether it was drawn (DrawPageObject's answer);
    // `writeBack` runs, on the calling thread, the copy of a run's band rows into target (under
    // the caller's frame lock, say; the band threads copy the rows side by side meanwhile, and
    // take no lock); `progress`, when set, is called after every object drawn whole and every run
    // of bands. True when every object was drawn. The thread's last error is left as the
    // one-by-one drawing leaves it.
    bool Draw(CanvasBitmap* target, const Bitmap* background,
              const std::vector<ObjectBase*>& objects, CanvasDrawing& drawing, bool objectRects,
              const std::function<bool(ObjectBase*)>& drawWhole,
              const std::function<void(const std::function<void()>&)>& writeBack,
              const std::function<void()>& progress = {});
    // Draws every layer as Draw would, one layer after the other; a layer's objects are drawn in
    // order, the layers' runs of bands side by side. drawWhole is called on the calling thread,
    // and for one layer at a time. True when every object of every layer was drawn; *whole, when
    // given, receives that for each layer. The thread's last error is left as Draw for each
    // layer in turn leaves it.
    bool DrawLayers(const std::vector<Layer>& layers, CanvasDrawing& drawing, bool objectRects,
                    std::vector<bool>* whole = nullptr, const std::function<void()>& progress = {});

    // A width x height bitmap for a layer's background of the next draw, in memory kept from one
    // draw to the next (given by the system page by page, and given back lazily), so that a
    // page-size background is not allocated and faulted in anew each time. Its pixels are
    // whatever they were: the caller paints every one. Null without memory, or when the
    // backgrounds taken since the last release would hold more pixels than the largest page
    // drawn in bands (the layer is then drawn one object after the other). Valid until
    // ReleaseBackgrounds, which every caller calls after its draw.
    CanvasBitmap* TakeBackground(int width, int height);
    void ReleaseBackgrounds();

    // Runs the jobs at once on the band threads, the calling one among them (one after the other
    // with one thread), and returns when all are done. The errors they set are set on the calling
    // thread afterwards, in the jobs' order, as running them one after the other leaves it.
    void RunSideBySide(const std::vector<std::function<void()>>& jobs);

    // True for an object this redraw draws in bands.
    static bool IsBandable(ObjectBase* object);

private:
    struct Worker;
    struct Band;
    struct Run;
    struct LayerState;
    class Pool;

    int Threads() const;
    bool PrepareWorkers(int threads);
    // The rows and costs of a layer's objects [from, to) (all bandable).
    static void MeasureRun(const Layer& layer, size_t layerIndex, size_t from, size_t to, Run* run);
    // Plans the bands of runs drawn at once: false when bands are no gain, and they are drawn
    // one by one.
    bool PlanRuns(const std::vector<Layer>& layers, std::vector<Run>& runs) const;
    // Draws the planned runs (of different layers) in bands at once; a run whose bands' memory
    // could not be had is left undrawn (run.drawn false, its target unchanged).
    void DrawRuns(const std::vector<Layer>& layers, std::vector<LayerState>& states,
                  std::vector<Run>& runs, CanvasDrawing& drawing, bool objectRects);

    int m_threadCount = 0;
    int m_bandedCount = 0;
    std::vector<std::unique_ptr<Worker>> m_workers;
    // The band threads beside the calling one, kept from one draw to the next.
    std::unique_ptr<Pool> m_pool;
    // The bands' page-size scratch memory, one a band, kept from one run to the next so that it
    // is not mapped and faulted in again each time; given back lazily after each run (it stays
    // the process's only while the system has memory to spare). All of m_scratchBytes.
    std::vector<uint8_t*> m_scratch;
    size_t m_scratchBytes = 0;
    void ReleaseScratch();
    // The backgrounds' kept memory (TakeBackground), each of its size, and the bitmaps over it.
    struct Kept {
        uint8_t* memory;
        size_t bytes;
    };
    std::vector<Kept> m_backgrounds;
    std::vector<CanvasBitmap*> m_taken;
};

}  // namespace Orvi
