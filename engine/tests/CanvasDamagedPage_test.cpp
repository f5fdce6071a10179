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

}  // namespace
