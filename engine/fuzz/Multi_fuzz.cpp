// Call sequences decoded from bytes drive a 128 x 128 multi-user canvas showing a page: users
// added, removed and made local, drawing layers counted, given bitmaps (also of another size or
// none), allocated and released, per-user pen, eraser and tool settings, zoom and pan, the canvas
// bitmap and the page taken away and given back, numbered commands with missing lists, and touch
// events of several users (known or not) with any action, tool type and coordinate (not numbers,
// infinite, huge). Afterwards a new remote user's plain stroke must still reach the page.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzBytes.h"
#include "FuzzPens.h"
#include "kavel_test/RunNote.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/List.h"
#include "orvi/Log.h"
#include "orvi/Multi.h"
#include "orvi/MultiEntryPoints.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace {

constexpr auto kMultiSpecial = fuzz_bytes::CanvasSpecials(65536.0f);

class MultiFuzzBytes : public fuzz_bytes::FuzzBytes {
public:
    // All readers take their special floats from the one table above, so Value() in every
    // operation below draws on the same set.
    MultiFuzzBytes(const uint8_t* data, size_t size) : FuzzBytes(data, size, kMultiSpecial) {}
    // A user id: mostly the few in play, sometimes one nobody has.
    int User() {
        // Bytes 0 to 249 fold onto ids 0 to 4, so operations often hit the same user; 250 to 255
        // give 1250 to 1255. Byte 7 is user 2, byte 252 is user 1252. Id 77 can never come out,
        // and the closing check relies on that.
        const uint8_t v = U8();
        return v < 250 ? v % 5 : 1000 + v;
    }
};

void QuietMulti(const char*, int, const char*) {}

// Ends the process on the spot, so code after a failed check never runs with a null pointer or a
// half-built canvas.
[[noreturn]] void MultiBroken() {
    __builtin_trap();
}

// One page serves the whole process, so each input has to empty it again before returning. Its
// size is written out here and has to be kept equal to kSide.
Orvi::PageDoc* MultiFuzzPage() {
    static Orvi::PageDoc* page =
        kavel_test::RunScratchPage("/tmp/multi-canvas-fuzz-XXXXXX", 128, 128);
    if (!page) MultiBroken();
    return page;
}

bool SendStroke(Orvi::Multi& multi, int user, int action, float x, float y) {
    Orvi::PenEvent e;
    e.Construct(action, Orvi::PenEvent::TOOLTYPE_ORVI, 0, 0, x, y, x, y, 1, 0, 0);
    return multi.OnTouch(user, &e);
}

// Frees its bitmap at the end of the scope, so it must be declared ahead of any canvas that is
// handed the pointer.
struct OwnedBitmap {
    Orvi::CanvasBitmap* b;
    OwnedBitmap(int w, int h) : b(GetCanvasBitmap(w, h, nullptr)) {
        if (!b) MultiBroken();
    }
    ~OwnedBitmap() { DeleteCanvasBitmap(b); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static initialiser sets the sink once, on the first input, before the pens load.
    static const bool quiet = (Orvi::Log::SetSink(QuietMulti), true);
    (void)quiet;
    constexpr int kSide = 128;
    const auto& pens = fuzz_pens::AvailablePens("Multi");
    Orvi::PageDoc* page = MultiFuzzPage();
    // The pixels outlive the canvas.
    OwnedBitmap canvasPixels(kSide, kSide), layer0(kSide, kSide), layer1(kSide, kSide),
        odd(kSide / 2, kSide + 7);
    // Index 2 is no bitmap at all and index 3 is 64 x 135, narrower and taller than the canvas.
    Orvi::Bitmap* layerChoices[] = {layer0.b, layer1.b, nullptr, odd.b};
    {
        Orvi::Multi multi;
        if (!multi.Construct(&kavel_test::PluginTable())) MultiBroken();
        multi.SetBitmap(canvasPixels.b);
        multi.SetScreenSize(kSide, kSide);
        multi.SetLocalUserId(1);
        if (!multi.SetPageDoc(page, false)) MultiBroken();
        Orvi::String unknownPen, setting;
        unknownPen.Construct("com.example.NoSuchPen");
        setting.Construct("width=3;fuzz");

        MultiFuzzBytes in(data, size);
        while (in.More()) {
            const uint8_t op = in.U8();
            // Values 0 to 14 pick a call and continue with the next operation. The other 241
            // values leave the switch and send a touch event, which keeps drawing the most
            // frequent operation.
            switch (op) {
                case 0:
                    multi.AddUser(in.User());
                    continue;
                case 1:
                    multi.RemoveUser(in.User());
                    continue;
                case 2:
                    multi.SetLocalUserId(in.User());
                    continue;
                case 3:
                    // Gives -1 to 2, so a negative count is tried too.
                    multi.SetLayerCount(in.U8() % 4 - 1);
                    continue;
                case 4:
                    // The index runs from -1 to 3, while the count set above is at most 2, so
                    // layers on both sides of the valid range are addressed.
                    multi.SetLayerBitmap(in.U8() % 5 - 1, layerChoices[in.U8() % 4]);
                    continue;
                case 5:
                    multi.RequestAllocateLayer(in.User());
                    continue;
                case 6:
                    multi.RequestReleaseLayer(in.User());
                    continue;
                case 7:
                    multi.SetToolTypeAction(in.User(), in.U8() % 8 - 1,
                                            static_cast<Orvi::Multi::ActionType>(in.U8() % 8 - 1));
                    continue;
                case 8: {
                    const int user = in.User();
                    switch (in.U8() % 7) {
                        case 0:
                            // Repeats one byte in all four channels: 0x80 becomes 0x80808080. The
                            // unsigned factor keeps 0xFF from overflowing a signed int.
                            multi.SetPenColor(user, static_cast<int>(in.U8() * 0x01010101u));
                            break;
                        case 1:
                            multi.SetPenSize(user, in.Value());
                            break;
                        case 2:
                            multi.EnablePenCurve(user, in.U8() & 1);
                            break;
                        case 3:
                            multi.SetEraserSize(user, in.Value());
                            break;
                        case 4: {
                            const uint8_t pick = in.U8();
                            // With three pens loaded, 0 to 2 select a real one and every higher
                            // byte the name no module has.
                            multi.SetPenStyle(user,
                                              pick < pens.size() ? pens[pick].get() : &unknownPen);
                            break;
                        }
                        case 5:
                            multi.SetAdvancedSetting(user, (in.U8() & 1) ? &setting : nullptr);
                            break;
                        default:
                            multi.GetToolTypeAction(user, in.U8() % 8 - 1);
                            break;
                    }
                    continue;
                }
                case 9:
                    multi.CancelStroke(in.User());
                    continue;
                case 10: {
                    const uint8_t what = in.U8() % 4;
                    if (what == 0)
                        multi.SetZoom(in.Value(), in.Value(), in.Value());
                    else if (what == 1)
                        multi.SetPan(in.Value(), in.Value(), in.U8() & 1);
                    else if (what == 2)
                        multi.EnableZoom(in.U8() & 1);
                    else
                        multi.SetMinZoomRatio(in.Value());
                    continue;
                }
                case 11:
                    multi.SetBitmap((in.U8() & 1) ? canvasPixels.b : nullptr);
                    continue;
                case 12:
                    multi.SetPageDoc((in.U8() & 1) ? page : nullptr, in.U8() & 1);
                    continue;
                case 13: {
                    // Commands with lists that may be missing or short.
                    Orvi::List inList, outList;
                    inList.Construct();
                    outList.Construct();
                    const uint8_t shape = in.U8();
                    // Bit 0 adds an entry, bits 1 and 2 choose it, bit 3 passes the input list and
                    // bit 4 the output list. Shape 0x1D passes both, the input list holding a
                    // single null entry (14 % 4 = 2).
                    if (shape & 1) inList.Add(static_cast<void*>(layerChoices[(shape >> 1) % 4]));
                    const int type = in.U8() % 10;
                    native_multi_command(&multi, type, (shape & 8) ? &inList : nullptr,
                                         (shape & 16) ? &outList : nullptr, in.U8() % 6 - 1);
                    // The command leaves heap-allocated ints in the output list for the caller to
                    // free. The input list's bitmap is not freed here, since its OwnedBitmap does
                    // that.
                    for (int i = 0; i < outList.GetCount(); ++i)
                        delete static_cast<int*>(outList.Get(i));
                    continue;
                }
                case 14:
                    if (in.U8() & 1)
                        multi.Update();
                    else
                        multi.UpdateHistory();
                    continue;
                default:
                    break;
            }
            Orvi::PenEvent e;
            const int user = in.User();
            const float x = in.Value(), y = in.Value();
            e.Construct(in.U8() % 2, 0, 0, in.U8(), x, y, in.Value(), in.Value(), 1, 0, 0);
            e.setAction(in.U8() % 16);
            // The first byte decides: one remainder in seven lets the next byte through whole,
            // otherwise it is folded to 0 to 4. Bytes 13, 200 give tool type 200; bytes 12, 200
            // give 0.
            e.setToolType(in.U8() % 7 == 6 ? in.U8() : in.U8() % 5);
            const int history = in.U8() % 4;
            for (int i = 0; i < history; ++i) e.addBatch(0, in.Value(), in.Value(), 1, 0, 0);
            multi.OnTouch(user, &e);
        }
        // Whatever came before, a new remote user's plain stroke reaches the page.
        multi.SetBitmap(canvasPixels.b);
        // The input may have taken the page away. Zoom and pan stay as the input left them, so the
        // stroke has to arrive under any view.
        if (!multi.SetPageDoc(page, false)) MultiBroken();
        multi.SetLayerCount(0);
        multi.RemoveUser(77);
        // No input can have made 77 the local user, so this one is always remote.
        if (!multi.AddUser(77)) MultiBroken();
        // Strokes from the input may already be on the page, so only the difference counts.
        const int before = page->GetObjectCount(true);
        if (!SendStroke(multi, 77, Orvi::PenEvent::ACTION_DOWN, 10, 10) ||
            !SendStroke(multi, 77, Orvi::PenEvent::ACTION_UP, 40, 40))
            MultiBroken();
        if (page->GetObjectCount(true) != before + 1) MultiBroken();
        // The canvas lives until the end of this block, so it lets go of the page before the
        // objects are removed. Emptying objects and history keeps one input's strokes from
        // reaching the next.
        multi.SetPageDoc(nullptr, false);
        page->LoadObjectEngine();
        page->RemoveAllObject();
        page->ClearHistory();
        page->UnloadObjectEngine();
    }
    return 0;
}
