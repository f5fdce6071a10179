// Builds a text box from arbitrary bytes and lays it out: the header gives the layout width, the
// options, margins and the box's width, then span and paragraph records follow, and the rest is
// the text as UTF-16 units. Every query is asked afterwards; the line tables must cover the text
// in order, one line after the other. The text view then draws the layout into a 64 x 64 bitmap
// (with the header's ellipsis, gravity and pan, and the text as hint too) and answers every query
// at and past the ends of its tables. Last, the text measuring helper measures the box over one of
// a table of rectangles (zero, negative, huge, not finite) and answers at and past its ends.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "Text/TextDrawing/TextDrawing.h"
#include "Text/TextView/TextView.h"
#include "orvi/Bitmap.h"
#include "orvi/ByteReader.h"
#include "orvi/List.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviTextMeasure.h"
#include "orvi/String.h"

namespace {

using Orvi::ObjectTextBox;

// Font names a span may carry: families, generic names, and names no family has.
const char* const kFuzzFontNames[] = {"DejaVuSans", "monospace", "serif", "sans-serif",
                                      "Pimbrel",    "",          "../x",  "no such family"};

struct Header {
    int16_t width = 0;
    // bit 0: the default family; bits 1-2: auto-fit; bits 3-4: ellipsis; bits 5-6: gravity;
    // bit 7: the text is the hint too, shown
    uint8_t options = 0;
    int8_t margins[4] = {};
    uint16_t boxWidth = 0;
    uint8_t spanCount = 0;
    uint8_t paragraphCount = 0;
};

bool ReadHeader(Orvi::ByteReader& in, Header* h) {
    uint16_t width = 0;
    if (!in.u16(width) || !in.u8(h->options)) return false;
    h->width = int16_t(width);
    for (int8_t& margin : h->margins) {
        uint8_t m = 0;
        if (!in.u8(m)) return false;
        margin = int8_t(m);
    }
    return in.u16(h->boxWidth) && in.u8(h->spanCount) && in.u8(h->paragraphCount);
}

void CheckTables(const Orvi::TextDrawing& drawing) {
    const int length = drawing.GetTextLength();
    int next = 0;
    for (int line = 0; line < drawing.GetLineCount(); ++line) {
        const int start = drawing.GetLineStartIndex(line);
        const int end = drawing.GetLineEndIndex(line);
        (void)drawing.GetLinePosition(line);
        if (start == -1 && end == -1 && line == 0) continue;  // the empty first line
        if (start != next || end < start || end >= length) std::abort();
        next = end + 1;
    }
    if (next != length) std::abort();
    for (int i = -1; i <= length; ++i) (void)drawing.GetTextRect(i);
    (void)drawing.GetLinePosition(-1);
    (void)drawing.GetLinePosition(drawing.GetLineCount());
    (void)drawing.GetHeight();
    Orvi::RectF fit;
    (void)drawing.GetAutoFitRect(&fit);
}

void CheckView(Orvi::TextView& view) {
    const int lines = view.GetLineCount();
    const int length = view.GetTextDrawing()->GetTextLength();
    for (int line :
         {-1, 0, lines, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        (void)view.GetLinePosition(line);
        (void)view.GetLineStartIndex(line);
        (void)view.GetLineEndIndex(line);
    }
    for (int index : {-1, 0, length, length + 1, std::numeric_limits<int>::max()})
        (void)view.GetTextRect(index);
    (void)view.GetHeight();
    (void)view.GetHintTextWidth();
}

// The rectangles a measured box gets: ordinary, empty, turned over, huge and not finite.
Orvi::RectF MeasuredRect(uint8_t pick, float width) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const Orvi::RectF rects[] = {
        {0, 0, width, 100},     {0, 0, width, 0},   {width, 300, 0, 0},  {0, 0, width, 1e30f},
        {-1e30f, 0, 1e30f, 50}, {0, 0, width, inf}, {0, nan, width, 80}, {nan, 0, inf, -inf},
    };
    return rects[pick % std::size(rects)];
}

void CheckMeasure(Orvi::OrviTextMeasure& measure, ObjectTextBox* box) {
    const bool measured = measure.SetObjectText(box);
    const int lines = measure.GetLineCount();
    if (!measured && (lines != 0 || measure.GetHeight() != 0 || measure.GetMinimumHeight() != 0))
        std::abort();
    if (lines < 0 || measure.GetMinimumHeight() < 0) std::abort();
    for (int line : {-1, lines, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        const Orvi::PointF p = measure.GetLinePosition(line);
        if (p.x != -1 || p.y != -1) std::abort();
        (void)measure.GetLineStartIndex(line);
        (void)measure.GetLineEndIndex(line);
    }
    for (int line = 0; line < lines && line < 64; ++line) {
        if (std::isnan(measure.GetLinePosition(line).y)) std::abort();
        if (measure.GetLineStartIndex(line) > measure.GetLineEndIndex(line) &&
            measure.GetLineStartIndex(line) != -1)
            std::abort();
    }
    const Orvi::String* text = box->GetText();
    const int length = text ? text->GetLength() : 0;
    for (int index : {-1, length, length + 1, std::numeric_limits<int>::max()}) {
        const Orvi::RectF r = measure.GetTextRect(index);
        if (r.left != 0 || r.top != 0 || r.right != 0 || r.bottom != 0) std::abort();
    }
    for (int index = 0; index < length && index < 64; ++index)
        if (std::isnan(measure.GetTextRect(index).top)) std::abort();
    (void)measure.GetHeight();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Orvi::ByteReader in(data, size);
    Header h;
    if (!ReadHeader(in, &h)) return 0;

    std::vector<std::unique_ptr<ObjectTextBox::TextSpanInfo>> spans;
    std::vector<std::unique_ptr<Orvi::String>> names;
    Orvi::List spanList, paragraphList;
    if (!spanList.Construct() || !paragraphList.Construct()) return 0;
    for (int i = 0; i < h.spanCount; ++i) {
        uint8_t type = 0;
        uint16_t start = 0, end = 0;
        uint32_t value = 0;
        if (!in.u8(type) || !in.u16(start) || !in.u16(end) || !in.u32(value)) return 0;
        auto span = std::make_unique<ObjectTextBox::TextSpanInfo>();
        span->type = type % 16;
        span->start = start;
        span->end = end;
        if (span->OwnsName()) {
            auto name = std::make_unique<Orvi::String>();
            if (!name->Construct(kFuzzFontNames[value % std::size(kFuzzFontNames)])) return 0;
            span->value.name = name.get();
            names.push_back(std::move(name));
        } else {
            span->value.color = value;
        }
        spanList.Add(span.get());
        spans.push_back(std::move(span));
    }
    std::vector<std::unique_ptr<ObjectTextBox::TextParagraphInfo>> paragraphs;
    for (int i = 0; i < h.paragraphCount; ++i) {
        uint8_t type = 0, start = 0, end = 0;
        uint32_t value = 0;
        float spacing = 0;
        if (!in.u8(type) || !in.u8(start) || !in.u8(end) || !in.u32(value) || !in.f32(spacing))
            return 0;
        auto paragraph = std::make_unique<ObjectTextBox::TextParagraphInfo>();
        paragraph->type = type % 8;
        paragraph->start = start;
        paragraph->end = end;
        paragraph->value.number = int32_t(value);
        paragraph->spacing = spacing;
        paragraphList.Add(paragraph.get());
        paragraphs.push_back(std::move(paragraph));
    }
    std::vector<unsigned short> units(in.remaining() / 2);
    for (unsigned short& unit : units) {
        uint16_t u = 0;
        in.u16(u);
        unit = u;
    }
    Orvi::String text;
    if (!text.Construct(units.data(), int(units.size()))) return 0;

    ObjectTextBox box;
    if (!box.Construct(&text, &spanList, &paragraphList)) return 0;
    box.SetMargin(h.margins[0], h.margins[1], h.margins[2], h.margins[3]);
    box.SetRect(Orvi::RectF{0, 0, float(h.boxWidth), 100}, false);
    box.SetAutoFitOption(ObjectTextBox::AutoFitOption((h.options >> 1) & 3));
    box.SetEllipsisType(ObjectTextBox::EllipsisType((h.options >> 3) & 3));
    box.SetGravity(ObjectTextBox::GravityType((h.options >> 5) & 3));
    if (h.options & 0x80) {
        box.SetHintText(&text);
        box.SetHintTextEnabled(true);
        box.SetHintTextFontSize(float(h.margins[3]));
    }

    static Orvi::TextView* view = [] {
        auto* made = new Orvi::TextView;
        if (!made->Construct()) std::abort();
        made->SetDisplayInfo(1080);
        return made;
    }();
    static uint8_t pixels[64 * 64 * 4];
    // A static object, not a pointer: a pointer nothing reads again may be optimised away, and
    // the leak check would then find the bitmap unreachable.
    static Orvi::Bitmap bitmap;
    static const bool bitmapSet = [] {
        if (!bitmap.Construct(pixels, 64, 64, 64 * 4, Orvi::Bitmap::FORMAT_ARGB32, true, false) ||
            !view->SetBitmap(&bitmap))
            std::abort();
        return true;
    }();
    (void)bitmapSet;
    Orvi::TextDrawing* drawing = view->GetTextDrawing();
    view->SetObjectText(&box);
    const bool measured = view->Measure(h.width, h.options & 1);
    view->SetPan(float(h.margins[0]) * 8);
    view->Update(h.options & 1);
    CheckView(*view);
    view->SetObjectText(nullptr);
    if (measured)
        CheckTables(*drawing);
    else if (drawing->GetLineCount() != 0 || drawing->GetTextLength() != 0)
        std::abort();

    static Orvi::OrviTextMeasure* measure = [] {
        auto* made = new Orvi::OrviTextMeasure;
        if (!made->Construct()) std::abort();
        return made;
    }();
    box.SetRect(MeasuredRect(uint8_t(h.margins[2]), float(h.boxWidth)), false);
    CheckMeasure(*measure, &box);
    return 0;
}
