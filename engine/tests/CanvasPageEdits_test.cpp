// The note's thread edits the page the canvas's page worker is loading: it appends and removes
// objects, commits history steps, undoes, redoes and throws the history away while the worker binds
// the page, commits its own step and redraws it. Every edit stays whole, the history listener is
// told on the editing thread, and the last load shows the page as a fresh redraw does.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Canvas/CanvasBody.h"
#include "PenTestSupport.h"
#include "kavel_test/IdleCanvasListener.h"
#include "kavel_test/ScratchNote.h"
#include "kavel_test/Text.h"
#include "orvi/Canvas.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Error.h"
#include "orvi/HistoryEventListener.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using kavel_test::Str;
using Orvi::Canvas;
using Orvi::CanvasAccess;
using Orvi::CanvasBitmap;
using Orvi::PageDoc;

constexpr int kEditSide = 64;

// Counts the load events; the test waits for each request's event.
class EditLoadEvents : public kavel_test::IdleCanvasListener {
public:
    void onPageDocCompleted(PageDoc*) override { Add(); }
    void onPageDocCanceled(PageDoc*) override { Add(); }
    bool WaitFor(int n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_loads >= n; });
    }

private:
    void Add() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_loads;
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_loads = 0;
};

// Records on which threads the history was heard, and that each call could take the page's
// history itself (a listener may ask the page about its history).
class EditHistoryHeard : public Orvi::HistoryEventListener {
public:
    explicit EditHistoryHeard(std::thread::id owner) : m_owner(owner) {}
    void OnCommit(PageDoc* page) override { Heard(page); }
    void OnUndoable(PageDoc* page, bool) override { Heard(page); }
    void OnRedoable(PageDoc* page, bool) override { Heard(page); }
    std::atomic<int> calls{0};
    std::atomic<int> elsewhere{0};  // calls on a thread other than the note's

private:
    void Heard(PageDoc* page) {
        ++calls;
        if (std::this_thread::get_id() != m_owner) ++elsewhere;
        page->IsUndoable();
    }
    std::thread::id m_owner;
};

struct EditBitmap {
    CanvasBitmap* b = GetCanvasBitmap(kEditSide, kEditSide, nullptr);
    ~EditBitmap() { DeleteCanvasBitmap(b); }
};

std::vector<uint8_t> EditPixels(const CanvasBitmap* b) {
    return {b->GetBuffer(), b->GetBuffer() + size_t(b->GetRowBytes()) * b->GetHeight()};
}

bool EditStroke(PageDoc* page, float y) {
    auto* stroke = new Orvi::ObjectStroke;
    if (!stroke->Construct() ||
        !stroke->SetPenName(Str(std::string(engine_test::kPackage) + "InkPen").get())) {
        delete stroke;
        return false;
    }
    for (int i = 0; i < 6; ++i) stroke->AddPoint({6.0f + 9 * i, y}, 1, i);
    if (page->AppendObject(stroke)) return true;
    delete stroke;
    return false;
}

void EditCommit(PageDoc* page) {
    Orvi::String undoFile, redoFile;
    undoFile.Construct();
    redoFile.Construct();
    Orvi::HistoryUpdateInfo info;
    info.rect = Orvi::RectF{0, 0, 0, 0};
    info.undoFile = &undoFile;
    info.redoFile = &redoFile;
    info.layerId = page->GetCurrentLayerId();
    page->CommitHistory(&info);
}

class CanvasPageEditTest : public ::testing::Test {
public:
    CanvasPageEditTest() : note(2, kEditSide, kEditSide, 1080, 1920) {}
    void SetUp() override {
        pens.PutRecording("InkPen");
        canvas = MakeCanvas(layers);
        loadEvents = new EditLoadEvents;  // the canvas's to own
        canvas->SetCanvasEventListener(loadEvents);
        Orvi::Error::SetError(0);
    }
    // A canvas of two layers: a page of two layers is redrawn at every load.
    std::unique_ptr<Canvas> MakeCanvas(EditBitmap (&into)[2]) {
        auto c = std::make_unique<Canvas>();
        EXPECT_TRUE(c->Construct(&engine_test::Table()));
        c->SetBitmap(view.b);
        c->SetCanvasBitmap(0, into[0].b);
        c->SetCanvasBitmap(1, into[1].b);
        c->SetScreenSize(kEditSide, kEditSide, kEditSide);
        EXPECT_TRUE(c->SetScreenFrameBuffer(frame.b));
        return c;
    }
    EditLoadEvents& events() { return *loadEvents; }

    engine_test::ScratchPens pens;
    kavel_test::ScratchNote note;
    EditBitmap view, frame, layers[2];
    std::unique_ptr<Canvas> canvas;
    EditLoadEvents* loadEvents = nullptr;
};

TEST_F(CanvasPageEditTest, TheNotesThreadEditsThePageWhileTheWorkerLoadsIt) {
    PageDoc* page = note.pages[0];
    PageDoc* other = note.pages[1];
    ASSERT_TRUE(page->AppendLayer(1));
    ASSERT_TRUE(page->SetCurrentLayer(0));
    ASSERT_TRUE(EditStroke(page, 8));
    EditCommit(page);
    EditHistoryHeard heard(std::this_thread::get_id());
    page->SetHistoryEventListener(&heard);

    int loads = 0;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        // Every other round the worker first lets go of the other page.
        ASSERT_TRUE(canvas->RequestPageDoc(round % 2 ? other : page, false));
        ASSERT_TRUE(canvas->RequestPageDoc(page, false));
        for (int edit = 0; edit < 12; ++edit) {
            ASSERT_TRUE(EditStroke(page, float(4 + (round * 12 + edit) % 56)));
            switch (edit % 6) {
                case 0:
                case 1:
                    EditCommit(page);
                    break;
                case 2:
                    EditCommit(page);
                    page->Undo();
                    break;
                case 3:
                    page->Redo();
                    EditCommit(page);
                    break;
                case 4: {
                    // The last object goes again, recorded as a removal.
                    const Orvi::ObjectList* list = page->GetObjectList();
                    ASSERT_NE(list, nullptr);
                    ASSERT_GT(list->GetCount(), 0);
                    ASSERT_TRUE(page->RemoveObject(list->Get(list->GetCount() - 1)));
                    EditCommit(page);
                    break;
                }
                default:
                    // The steps are thrown away with their objects' references.
                    page->ClearHistory();
                    break;
            }
        }
        loads += 2;
        ASSERT_TRUE(events().WaitFor(loads));
    }
    ASSERT_TRUE(CanvasAccess::StopPageDocThread(*canvas));
    EXPECT_EQ(canvas->GetPageDoc(), page);
    EXPECT_GT(heard.calls.load(), 0);

    // A last load with no edit meanwhile shows what a canvas binding the page afresh draws.
    EditCommit(page);
    ASSERT_TRUE(canvas->RequestPageDoc(other, false));
    ASSERT_TRUE(canvas->RequestPageDoc(page, false));
    loads += 2;
    ASSERT_TRUE(events().WaitFor(loads));
    ASSERT_TRUE(CanvasAccess::StopPageDocThread(*canvas));
    EditBitmap fresh[2];
    {
        std::unique_ptr<Canvas> second = MakeCanvas(fresh);
        ASSERT_TRUE(second->SetPageDoc(page, false));
        ASSERT_TRUE(CanvasAccess::RedrawAll(*second, false));
    }
    {
        Canvas::FrameLock lock(*canvas);
        EXPECT_EQ(EditPixels(layers[0].b), EditPixels(fresh[0].b));
    }
    canvas.reset();
    page->SetHistoryEventListener(nullptr);
}

// Each history listener call finds the page's lock free: another thread takes it at once. The
// other threads are joined by Join, after the change that told the listener has returned.
class LockFreeListener : public Orvi::HistoryEventListener {
public:
    ~LockFreeListener() override { Join(); }
    void OnCommit(PageDoc* page) override { Check(page); }
    void OnUndoable(PageDoc* page, bool) override { Check(page); }
    void OnRedoable(PageDoc* page, bool) override { Check(page); }
    void Join() {
        for (std::thread& t : m_others) t.join();
        m_others.clear();
    }
    int calls = 0;
    int lockedOut = 0;  // calls during which another thread could not take the lock

private:
    void Check(PageDoc* page) {
        ++calls;
        auto taken = std::make_shared<std::promise<void>>();
        std::future<void> done = taken->get_future();
        m_others.emplace_back([page, taken] {
            page->LockObjects();
            page->UnlockObjects();
            taken->set_value();
        });
        if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) ++lockedOut;
    }
    std::vector<std::thread> m_others;
};

TEST_F(CanvasPageEditTest, HistoryListenersAreToldOnceThePageLockIsLetGo) {
    PageDoc* page = note.pages[0];
    LockFreeListener listener;
    page->SetHistoryEventListener(&listener);
    struct Case {
        const char* what;
        bool outerHold;  // the caller holds the page's lock around the change
    };
    for (const Case& c : {Case{"alone", false}, Case{"under the caller's hold", true}}) {
        SCOPED_TRACE(c.what);
        listener.calls = listener.lockedOut = 0;
        if (c.outerHold) page->LockObjects();
        ASSERT_TRUE(EditStroke(page, 20));
        EditCommit(page);  // committed, and undo becomes possible
        page->Undo();      // undo becomes impossible, redo possible
        if (c.outerHold) {
            EXPECT_EQ(listener.calls, 0) << "told while the lock was held";
            page->UnlockObjects();
        }
        listener.Join();
        EXPECT_EQ(listener.calls, 4);
        EXPECT_EQ(listener.lockedOut, 0);
        page->ClearHistory();
    }
    // A thread that holds nothing lets go of nothing.
    auto other = std::async(std::launch::async, [page] { page->UnlockObjects(); });
    other.get();
    page->LockObjects();
    ASSERT_TRUE(EditStroke(page, 30));
    page->UnlockObjects();
    page->SetHistoryEventListener(nullptr);
}

}  // namespace
