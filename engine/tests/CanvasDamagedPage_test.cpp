// A page whose file is damaged: binding or loading it fails and costs nothing beyond the damage
// (no hold kept, no cache written, the canvas stays on the page it shows; a load request ends
// with its cancellation), and once the file is mended the page shows.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "Canvas/CanvasBody.h"
#include "CanvasTestSupport.h"
#include "PenTestSupport.h"
#include "orvi/Canvas.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Error.h"
#include "orvi/NativeEventListener.h"
#include "orvi/PageDoc.h"

namespace {

namespace fs = std::filesystem;
using engine_test::CanvasNotePages;
using Orvi::Canvas;
using Orvi::Error;
using Orvi::PageDoc;

std::vector<uint8_t> DamagedPageBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutDamagedPageBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

uint32_t DamagedPagePixel(const Orvi::CanvasBitmap* b, int x, int y) {
    return reinterpret_cast<const uint32_t*>(b->GetBuffer())[y * b->GetWidth() + x];
}

// The load events a canvas sent, from its page worker.
struct DamagedPageEvents {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, PageDoc*>> loads;

    void Add(const char* what, PageDoc* page) {
        std::lock_guard<std::mutex> lock(mutex);
        loads.emplace_back(what, page);
        changed.notify_all();
    }
    // The first n load events; fewer when they did not come within the time.
    std::vector<std::pair<std::string, PageDoc*>> Wait(
        size_t n, std::chrono::milliseconds time = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, time, [&] { return loads.size() >= n; });
        return loads;
    }
};

class DamagedPageListener : public Orvi::NativeEventListener {
public:
    explicit DamagedPageListener(DamagedPageEvents* events) : m_events(events) {}
    void onUpdateCanvas(Orvi::RectF*, bool) override {}
    bool onSelectObject(Orvi::ObjectList*, int, int, float, float, bool) override { return true; }
    void onHyperText(Orvi::String*, int, int) override {}
    void onZoom(float, float, float) override {}
    void onColorPickerChanged(int, int, int) override {}
    void onProgressChanged(int, int) override {}
    void onCompleted() override {}
    void onShowRemoverMessage() override {}
    void onPageDocCompleted(PageDoc* page) override { m_events->Add("completed", page); }
    void onPageDocCanceled(PageDoc* page) override { m_events->Add("canceled", page); }

private:
    DamagedPageEvents* m_events;
};

class CanvasDamagedPageTest : public ::testing::Test {
protected:
    static constexpr int kSide = 64;
    void SetUp() override {
        pens.PutRecording("InkPen");
        ASSERT_TRUE(canvas.Construct(&engine_test::Table()));
        canvas.SetCanvasEventListener(new DamagedPageListener(&events));
        canvas.SetBitmap(view);
        canvas.SetCanvasBitmap(0, layer);
        canvas.SetScreenSize(kSide, kSide, kSide);
        ASSERT_TRUE(canvas.SetScreenFrameBuffer(frame));
    }
    void TearDown() override {
        canvas.SetPageDoc(nullptr, false);
        DeleteCanvasBitmap(view);
        DeleteCanvasBitmap(layer);
        DeleteCanvasBitmap(frame);
    }

    engine_test::ScratchPens pens;
    DamagedPageEvents events;
    Orvi::CanvasBitmap* view = GetCanvasBitmap(kSide, kSide, nullptr);
    Orvi::CanvasBitmap* layer = GetCanvasBitmap(kSide, kSide, nullptr);
    Orvi::CanvasBitmap* frame = GetCanvasBitmap(kSide, kSide, nullptr);
    Canvas canvas;
};

TEST_F(CanvasDamagedPageTest, ADamagedPageIsRefusedAndTheCanvasKeepsItsPage) {
    for (bool request : {false, true}) {
        for (const auto& c : engine_test::PageDamages()) {
            SCOPED_TRACE(std::string(c.name) + (request ? ", requested" : ", set"));
            CanvasNotePages note(2);
            PageDoc* shown = note.pages[0];
            PageDoc* page = note.pages[1];
            CanvasNotePages::AddStroke(shown, 40);
            CanvasNotePages::AddStroke(page, 20);
            const std::string file = CanvasNotePages::PutOutOfMemory(page);
            const std::vector<uint8_t> good = DamagedPageBytes(file);
            std::vector<uint8_t> bytes = good;
            c.damage(bytes);
            PutDamagedPageBytes(file, bytes);
            if (c.remove) fs::remove(file);
            const std::string folder = CanvasNotePages::CacheFolder(page);

            ASSERT_TRUE(canvas.SetPageDoc(shown, false));
            {
                std::lock_guard<std::mutex> lock(events.mutex);
                events.loads.clear();
            }
            if (request) {
                ASSERT_TRUE(canvas.RequestPageDoc(page, true));
                // Exactly one event: the load's cancellation, naming the page still shown.
                const auto loads = events.Wait(1);
                ASSERT_EQ(loads.size(), 1u);
                EXPECT_EQ(loads[0].first, "canceled");
                EXPECT_EQ(loads[0].second, shown);
                // The worker sends its one event last and has ended once SetPageDoc returns: a
                // second event could only come at once, so a short look is enough.
                ASSERT_TRUE(canvas.SetPageDoc(shown, false));  // waits for the worker
                EXPECT_EQ(events.Wait(2, std::chrono::milliseconds(500)).size(), 1u);
            } else {
                Error::SetError(0);
                EXPECT_FALSE(canvas.SetPageDoc(page, false));
                EXPECT_NE(Error::GetError(), 0u);
            }
            EXPECT_EQ(canvas.GetPageDoc(), shown);
            EXPECT_EQ(DamagedPagePixel(layer, 8, 40), engine_test::kRecordingPenInk);
            EXPECT_FALSE(page->IsObjectLoaded());
            // An empty picture would pass for the page the next time.
            EXPECT_FALSE(fs::exists(folder + "/bitmap_0000.bin"));
            EXPECT_FALSE(fs::exists(folder + "/CACHE_EDIT_TIME.bin"));

            // Mended: shown whole, and no hold was kept from the failure.
            PutDamagedPageBytes(file, good);
            ASSERT_TRUE(canvas.SetPageDoc(page, false));
            EXPECT_EQ(DamagedPagePixel(layer, 8, 20), engine_test::kRecordingPenInk);
            ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
            EXPECT_FALSE(page->IsObjectLoaded());
            EXPECT_FALSE(shown->IsObjectLoaded());
        }
    }
}

// A page shown from valid caches, then bound with its file damaged: the caches decode while its
// objects load, and nothing of them reaches the layers, which keep the page shown. With the file
// mended the page is shown from its caches without a redraw; with a cache picture damaged
// and the objects good it is drawn.
TEST_F(CanvasDamagedPageTest, ValidCachesOfAPageWhoseObjectsWillNotLoadLeaveTheLayersAlone) {
    for (int layers : {1, 2}) {
        SCOPED_TRACE(layers == 1 ? "one layer" : "two layers");
        CanvasNotePages note(2);
        PageDoc* shown = note.pages[0];
        PageDoc* page = note.pages[1];
        CanvasNotePages::AddStroke(shown, 40);
        CanvasNotePages::AddStroke(page, 20);
        Orvi::CanvasBitmap* second = GetCanvasBitmap(kSide, kSide, nullptr);
        if (layers == 2) {
            for (PageDoc* p : {shown, page}) {
                ASSERT_TRUE(p->AppendLayer(1));
                ASSERT_TRUE(p->SetCurrentLayer(1));
                CanvasNotePages::AddStroke(p, p == shown ? 50 : 30);
                ASSERT_TRUE(p->SetCurrentLayer(0));
            }
            canvas.SetCanvasBitmap(1, second);
        }
        std::vector<Orvi::CanvasBitmap*> bitmaps{layer};
        if (layers == 2) bitmaps.push_back(second);
        auto pixels = [&] {
            std::vector<std::vector<uint8_t>> all;
            for (Orvi::CanvasBitmap* b : bitmaps) {
                const auto* bytes = b->GetBuffer();
                all.emplace_back(bytes, bytes + size_t(b->GetWidth()) * b->GetHeight() * 4);
            }
            return all;
        };
        // Drawn once, its caches stored.
        ASSERT_TRUE(canvas.SetPageDoc(page, false));
        ASSERT_TRUE(Orvi::CanvasAccess::StopBackgroundThread(canvas));
        const auto drawn = pixels();
        ASSERT_TRUE(canvas.SetPageDoc(shown, false));
        const std::string folder = CanvasNotePages::CacheFolder(page);
        ASSERT_TRUE(fs::exists(folder + "/bitmap_0000.bin"));
        ASSERT_EQ(fs::exists(folder + "/bitmap_0001.bin"), layers == 2);
        const std::string file = CanvasNotePages::PutOutOfMemory(page);
        const std::vector<uint8_t> good = DamagedPageBytes(file);
        ASSERT_GT(good.size(), 2u);
        // The layers are known without loading the objects again.
        const std::vector<int> ids = layers == 2 ? std::vector<int>{0, 1} : std::vector<int>{0};
        std::vector<int> known;
        EXPECT_TRUE(page->GetKnownLayerIds(&known));
        EXPECT_EQ(known, ids);
        EXPECT_FALSE(page->IsObjectLoaded());

        std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
        PutDamagedPageBytes(file, cut);
        const auto before = pixels();
        const int redraws = engine_test::RecordedRedraws(pens);
        EXPECT_FALSE(canvas.SetPageDoc(page, false));
        EXPECT_EQ(canvas.GetPageDoc(), shown);
        EXPECT_TRUE(page->GetKnownLayerIds(&known));
        EXPECT_EQ(known, ids);
        EXPECT_EQ(engine_test::RecordedRedraws(pens), redraws);
        EXPECT_TRUE(pixels() == before);
        EXPECT_EQ(DamagedPagePixel(layer, 8, 40), engine_test::kRecordingPenInk);
        EXPECT_NE(DamagedPagePixel(layer, 8, 20), engine_test::kRecordingPenInk);

        // Mended: the caches show the page as drawn (lossily), nothing redrawn.
        PutDamagedPageBytes(file, good);
        ASSERT_TRUE(canvas.SetPageDoc(page, false));
        EXPECT_EQ(engine_test::RecordedRedraws(pens), redraws);
        const auto cached = pixels();
        for (size_t i = 0; i < cached.size(); ++i)
            EXPECT_TRUE(engine_test::CanvasLooksLike(cached[i], drawn[i])) << "layer " << i;

        // A cache picture damaged, the objects good: drawn again.
        ASSERT_TRUE(canvas.SetPageDoc(shown, false));
        CanvasNotePages::PutOutOfMemory(page);
        {
            const std::string picture =
                folder + (layers == 2 ? "/bitmap_0001.bin" : "/bitmap_0000.bin");
            std::vector<uint8_t> bytes = DamagedPageBytes(picture);
            ASSERT_GT(bytes.size(), 64u);
            bytes[bytes.size() / 2] ^= 0x5A;
            PutDamagedPageBytes(picture, bytes);
        }
        ASSERT_TRUE(canvas.SetPageDoc(page, false));
        EXPECT_GT(engine_test::RecordedRedraws(pens), redraws);
        EXPECT_EQ(DamagedPagePixel(layer, 8, 20), engine_test::kRecordingPenInk);
        EXPECT_NE(DamagedPagePixel(layer, 8, 40), engine_test::kRecordingPenInk);
        if (layers == 2) {
            EXPECT_EQ(DamagedPagePixel(second, 8, 30), engine_test::kRecordingPenInk);
        }
        ASSERT_TRUE(Orvi::CanvasAccess::StopBackgroundThread(canvas));
        ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
        canvas.RemoveCanvasBitmap();
        canvas.SetCanvasBitmap(0, layer);
        DeleteCanvasBitmap(second);
    }
}

}  // namespace
