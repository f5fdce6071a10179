// Text pasted onto a page of an open note through the object manager. The input's bytes are the
// text as UTF-16 units (little-endian pairs; an odd last byte is one unit of its own): lone
// surrogates, NULs, line breaks only, up to 100,000 units. Every text box the paste makes keeps
// its span records inside its text and its paragraph records inside its lines.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ObjectFuzz.h"
#include "ObjectManager/ObjectManager.h"
#include "orvi/List.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

const char* const object_fuzz::kFuzzName = "TextPaste_fuzz";

namespace {

using object_fuzz::Fail;

constexpr size_t kMaxUnits = 100000;
constexpr int kTextBoxFilter = 2;

int LinesOf(const Orvi::String* text, int length) {
    int lines = 1;
    const auto* units = text ? reinterpret_cast<const char16_t*>(text->GetPointer()) : nullptr;
    for (int i = 0; units && i < length; ++i)
        if (units[i] == u'\n' || units[i] == u'\r') ++lines;
    return lines;
}

void CheckBox(const Orvi::ObjectTextBox* box) {
    const Orvi::String* text = box->GetText();
    const int length = text ? text->GetLength() : 0;
    if (length < 0 || length > Orvi::ObjectTextBox::MAX_TEXT_LENGTH) Fail("text length");
    const int lines = LinesOf(text, length);
    const Orvi::List* spans = box->GetSpans();
    for (int i = 0; spans && i < spans->GetCount(); ++i) {
        const auto* span = static_cast<const Orvi::ObjectTextBox::TextSpanInfo*>(spans->Get(i));
        if (!span || span->start > span->end || span->end > length) Fail("span outside the text");
    }
    const Orvi::List* paragraphs = box->GetParagraphs();
    for (int i = 0; paragraphs && i < paragraphs->GetCount(); ++i) {
        const auto* paragraph =
            static_cast<const Orvi::ObjectTextBox::TextParagraphInfo*>(paragraphs->Get(i));
        if (!paragraph || paragraph->start > paragraph->end || paragraph->end > lines)
            Fail("paragraph outside the lines");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto* open = new object_fuzz::OpenNote("kavel-paste");
    std::vector<unsigned short> units;
    for (size_t i = 0; i < size && units.size() < kMaxUnits; i += 2) {
        const unsigned low = data[i], high = i + 1 < size ? data[i + 1] : 0;
        units.push_back(static_cast<unsigned short>(low | (high << 8)));
    }
    Orvi::String text;
    if (!text.Construct(units.empty() ? static_cast<int>(0) : static_cast<int>(units.size())))
        Fail("text");
    for (unsigned short unit : units)
        if (!text.Append(unit)) Fail("append");
    const Orvi::Rect client{0, 0, 400, 300};
    open->manager.insertTextString(&text, client);
    Orvi::PageDoc* page = open->note.getCurrentPageDoc();
    if (!page) Fail("no page");
    std::vector<Orvi::ObjectBase*> boxes;
    const Orvi::ObjectList* list = page->GetObjectList(kTextBoxFilter);
    for (int i = 0; list && i < list->GetCount(); ++i) boxes.push_back(list->Get(i));
    if (boxes.size() > 1) Fail("more than one box");
    for (Orvi::ObjectBase* box : boxes) {
        CheckBox(static_cast<const Orvi::ObjectTextBox*>(box));
        open->manager.setCurrentObject(static_cast<const Orvi::ObjectBase*>(nullptr));
        page->RemoveObject(box);
    }
    return 0;
}
