// Objects from the object clipboard pasted onto a page of an open note, then ordered and hit.
// The page never takes more than its limits (50 text boxes, 100 images and containers other than
// voice tags, 30 voice tags), every order move keeps the page's objects, and nothing is read out
// of bounds whatever the objects' rectangles and type values.
//
// Input: the first byte gives the object count (0 to 15); then, for each object, a record framed
// as a page file frames it (a kind byte: bit 3 a stroke, bit 4 a text box, bit 5 an image, else a
// container; a format version byte; a u32 size; the record of that size for the kind's
// ApplyBinary), then a type byte (0..33 as they are, else a raw i32) and a flag byte: bit 0 sets
// the rectangle from four f32 that follow. Then up to four pastes, each a client rectangle of
// four i32; then up to 16 points (two f32 each) for the hit tests, and a byte choosing which page
// objects the order moves take (missing bytes read as 0).

#include <cstdint>
#include <memory>
#include <vector>

#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectFuzz.h"
#include "ObjectManager/ObjectManager.h"
#include "orvi/List.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

const char* const object_fuzz::kFuzzName = "Paste_fuzz";

namespace {

using object_fuzz::Cursor;
using object_fuzz::Fail;

constexpr int kMaxObjects = 15;
constexpr int kMaxPastes = 4;
constexpr int kMaxPoints = 16;
constexpr int kTextBoxFilter = 2, kImageFilter = 4, kContainerFilter = 8;

std::unique_ptr<Orvi::ObjectBase> MakeObject(Cursor& in) {
    std::unique_ptr<Orvi::ObjectBase> object = object_fuzz::MakeFramedObject(in);
    const uint8_t typeChoice = in.u8();
    const int type = typeChoice < 34 ? typeChoice : in.i32();
    object->SetExtraDataInt(ObjectConfigSpec::string(ObjectConfigSpec::TYPE), type);
    if (in.u8() & 1) {
        const float left = in.f32(), top = in.f32(), right = in.f32(), bottom = in.f32();
        object->SetRect(Orvi::RectF{left, top, right, bottom}, false);
    }
    return object;
}

void CheckLimits(Orvi::PageDoc* page) {
    const Orvi::ObjectList* boxes = page->GetObjectList(kTextBoxFilter);
    if (boxes && boxes->GetCount() > ControlCore::ObjectManager::kMaxTextBoxes)
        Fail("text boxes over the limit");
    const Orvi::ObjectList* images = page->GetObjectList(kImageFilter);
    const int imageCount = images ? images->GetCount() : 0;
    const Orvi::ObjectList* containers = page->GetObjectList(kContainerFilter);
    int tags = 0, others = 0;
    for (int i = 0; containers && i < containers->GetCount(); ++i)
        ++(getObjectType(containers->Get(i)) == OBJECT_TYPE_VOICE_TAG ? tags : others);
    if (tags > ControlCore::ObjectManager::kMaxVoiceTags) Fail("voice tags over the limit");
    if (imageCount + others > ControlCore::ObjectManager::kMaxImagesAndContainers)
        Fail("images and containers over the limit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static object_fuzz::OpenNote* open = [] {
        auto* note = new object_fuzz::OpenNote("kavel-objpaste");
        note->note.setCanvasMode(4);
        return note;
    }();
    Cursor in(data, size);
    Orvi::PageDoc* page = open->note.getCurrentPageDoc();
    if (!page) Fail("no page");

    // The clipboard's objects are the input's until the page takes them.
    std::vector<std::unique_ptr<Orvi::ObjectBase>> made;
    const int count = in.u8() % (kMaxObjects + 1);
    for (int i = 0; i < count; ++i) made.push_back(MakeObject(in));
    Orvi::ObjectList clipboard;
    if (!clipboard.Construct()) Fail("list");
    for (const auto& object : made) clipboard.Add(object.get());

    const int pastes = 1 + in.u8() % kMaxPastes;
    for (int p = 0; p < pastes; ++p) {
        const Orvi::Rect client{in.i32(), in.i32(), in.i32(), in.i32()};
        open->manager.pasteObject(client, &clipboard);
        CheckLimits(page);
        // What the page took is its own; the rest may be pasted again.
        for (auto& object : made)
            if (object && page->GetObjectIndex(object.get()) >= 0) {
                clipboard.Remove(object.get());
                object.release();
            }
    }
    const Orvi::List* rects = open->manager.getPasteRectList();
    if (rects && rects->GetCount() > count) Fail("more placed rectangles than objects");

    const int points = in.u8() % (kMaxPoints + 1);
    for (int i = 0; i < points; ++i) {
        const float x = in.f32(), y = in.f32();
        Orvi::String path, time;
        open->manager.isSelectedVideo(x, y);
        open->manager.isSelectedVoiceTag(x, y, &path, &time);
        open->manager.isSelectedTextBox(x, y);
        open->manager.getTextBoxTextAt(x, y);
        open->manager.isFindTextObject(x, y);
        open->manager.isFindObject(x, y);
        open->manager.isMoreButtonDown(x, y);
    }

    // The order moves on a choice of the page's objects, each listed once or twice.
    const int before = page->GetObjectCount(true);
    const uint8_t choice = in.u8();
    Orvi::ObjectList chosen;
    if (!chosen.Construct()) Fail("list");
    if (const Orvi::ObjectList* all = page->GetObjectList()) {
        for (int i = 0; i < all->GetCount(); ++i)
            if ((choice >> (i % 8)) & 1) chosen.Add(all->Get(i));
        if ((choice & 0x80) && all->GetCount() > 0) chosen.Add(all->Get(0));
    }
    open->manager.sendToBack(&chosen);
    open->manager.bringToFront(&chosen);
    open->manager.sendBackward(&chosen);
    open->manager.bringForawrd(&chosen);
    if (page->GetObjectCount(true) != before) Fail("an order move changed the object count");
    for (int i = 0; i < chosen.GetCount(); ++i)
        if (page->GetObjectIndex(chosen.Get(i)) < 0) Fail("a moved object left the page");

    // A clean page for the next input.
    open->manager.setCurrentObject(static_cast<const Orvi::ObjectBase*>(nullptr));
    if (Orvi::OrviView* view = open->note.getView()) view->CloseControl();
    page->SelectObject(static_cast<const Orvi::ObjectBase*>(nullptr));
    page->RemoveAllObject();
    return 0;
}
