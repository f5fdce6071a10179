// Event sequences decoded from bytes drive a 128 x 128 canvas showing a page: touches, taps and
// long presses with any action, tool type, pointer index and coordinate (not numbers, infinite,
// huge), the pen's side-button actions, and tool actions switched between events. Afterwards a
// plain mouse down and up must still draw a stroke onto the page.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../tests/modules/RecordingPen.h"
#include "Canvas/CanvasBody.h"
#include "FuzzBytes.h"
#include "kavel_test/RunNote.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Log.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace {

constexpr auto kCanvasSpecial = fuzz_bytes::CanvasSpecials();

void QuietCanvas(const char*, int, const char*) {}

[[noreturn]] void CanvasBroken() {
    __builtin_trap();
}

// The note and its page, made once for the run.
Orvi::PageDoc* FuzzPage() {
    static Orvi::PageDoc* page =
        kavel_test::RunScratchPage("/tmp/canvas-input-fuzz-XXXXXX", 128, 128);
    if (!page) CanvasBroken();
    return page;
}

bool Send(Orvi::Canvas& canvas, int action, int tool, float x, float y) {
    Orvi::PenEvent e;
    e.Construct(action, tool, 0, 0, x, y, x, y, 1, 0, 0);
    return canvas.OnTouch(&e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Orvi::Log::SetSink(QuietCanvas), true);
    (void)quiet;
    constexpr int kSide = 128;
    Orvi::PageDoc* page = FuzzPage();
    Orvi::CanvasBitmap* view = GetCanvasBitmap(kSide, kSide, nullptr);
    Orvi::CanvasBitmap* layer = GetCanvasBitmap(kSide, kSide, nullptr);
    Orvi::CanvasBitmap* frame = GetCanvasBitmap(kSide, kSide, nullptr);
    if (!view || !layer || !frame) CanvasBroken();
    auto* pen = new engine_test::RecordingPen();
    pen->Construct();
    {
        Orvi::Canvas canvas;
        if (!canvas.Construct(nullptr)) CanvasBroken();
        canvas.SetBitmap(view);
        canvas.SetCanvasBitmap(0, layer);
        canvas.SetScreenSize(kSide, kSide, kSide);
        canvas.SetScreenFrameBuffer(frame);
        if (!canvas.SetPageDoc(page, false)) CanvasBroken();
        Orvi::CanvasBody& body = *Orvi::CanvasAccess::Body(canvas);
        Orvi::PenEntry entry;
        entry.name.Construct("com.velmora.mobile.sdk.pen.pen.preload.InkPen");
        entry.pen = pen;
        pen->SetBitmap(body.canvasBitmap);
        body.currentPen = &entry;
        canvas.SetMinZoomRatio(0.5f);

        fuzz_bytes::FuzzBytes in(data, size, kCanvasSpecial);
        while (in.More()) {
            const uint8_t op = in.U8();
            if (op < 16) {
                canvas.SetToolTypeAction(op % 6,
                                         static_cast<Orvi::Canvas::ActionType>(in.U8() % 9));
                continue;
            }
            if (op < 20) {
                canvas.SetZoom(in.Value(), in.Value(), in.Value());
                continue;
            }
            if (op < 24) {
                canvas.SetPenButtonSelectionEnabled(op & 1);
                canvas.SetSelectionType(in.U8() % 3);
                canvas.SetEraserType(in.U8() % 3);
                continue;
            }
            Orvi::PenEvent e;
            const float x = in.Value(), y = in.Value();
            e.Construct(in.U8() % 2, 0, 0, 0, x, y, in.Value(), in.Value(), 1, 0, 0);
            e.setAction(in.U8() % 16);
            e.setToolType(in.U8());  // any tool type, also past the table
            const int history = in.U8() % 4;
            for (int i = 0; i < history; ++i) e.addBatch(0, in.Value(), in.Value(), 1, 0, 0);
            if (op < 200)
                canvas.OnTouch(&e);
            else if (op < 230)
                canvas.OnSingleTapUp(&e);
            else
                canvas.OnLongPress(&e);
        }
        // Whatever came before, a plain mouse stroke is drawn and kept.
        canvas.SetZoom(0, 0, 1);
        canvas.SetToolTypeAction(3, Orvi::Canvas::ACTION_STROKE);
        canvas.SetPenButtonSelectionEnabled(false);
        canvas.CancelStroke();
        const int before = page->GetObjectCount(true);
        if (!Send(canvas, Orvi::PenEvent::ACTION_DOWN, 3, 10, 10) ||
            !Send(canvas, Orvi::PenEvent::ACTION_UP, 3, 40, 40))
            CanvasBroken();
        if (page->GetObjectCount(true) != before + 1) CanvasBroken();
        pen->SetBitmap(nullptr);
        body.currentPen = nullptr;
        page->RemoveAllObject();
        page->ClearHistory();
        canvas.SetPageDoc(nullptr, false);
    }
    delete pen;
    DeleteCanvasBitmap(view);
    DeleteCanvasBitmap(layer);
    DeleteCanvasBitmap(frame);
    return 0;
}
