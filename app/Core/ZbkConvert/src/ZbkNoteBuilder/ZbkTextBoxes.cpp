// The text boxes of a converted note: the main box of every page, plain and guide boxes, and
// the text of shapes, with their character spans, and the main box's measured height.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ZbkNoteBuilder/ZbkBuild_p.h"
#include "ZbkNoteBuilder/ZbkNoteBuilder.h"
#include "orvi/DynamicLibrary.h"
#include "orvi/List.h"
#include "orvi/Log.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"

namespace ZbkConvert {

namespace {

using Span = Orvi::ObjectTextBox::TextSpanInfo;

constexpr int kSpansPerRun = 9;
// The main kind takes its text from the page's own lines, the other two from an object's lines.
// ZbkNoteBuilder.cpp passes these kinds as the plain numbers 1, 2 and 3, so the values cannot be
// changed here alone.
constexpr int kKindMain = 1, kKindPlain = 2, kKindGuide = 3;
constexpr float kMaxFontSize = 4096.0f;
constexpr float kMaxBorderWidth = 1000.0f;
// This template number changes the divisor for font sizes and the line spacing of the main box.
constexpr int kWideTemplate = 15;

// The state of one box's span assembly.
struct SpanAssembly {
    int previousStyle = -1;
    int runningEnd = 0;
    int runStart = 0;
    size_t firstSpan = 0, lastSpan = 0;
    std::vector<Span> spans;
};

// UTF-8 as UTF-16; a byte that starts no valid sequence gives U+FFFD.
void AppendUtf8(std::u16string& out, std::string_view in) {
    size_t i = 0;
    while (i < in.size()) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        // Checks the bound before it reads, so a sequence cut off at the end of the input falls
        // through to U+FFFD one byte at a time.
        auto cont = [&](size_t k) {
            return i + k < in.size() && (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
        };
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF && cont(1)) {
            cp = (c & 0x1Fu) << 6 | (in[i + 1] & 0x3F);
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
            cp = (c & 0x0Fu) << 12 | (in[i + 1] & 0x3Fu) << 6 | (in[i + 2] & 0x3F);
            len = 3;
            // Refuses three-byte forms of values that fit in fewer bytes, and surrogates. len is
            // still 3, so the whole sequence gives a single U+FFFD.
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        } else if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
            cp = (c & 0x07u) << 18 | (in[i + 1] & 0x3Fu) << 12 | (in[i + 2] & 0x3Fu) << 6 |
                 (in[i + 3] & 0x3F);
            len = 4;
            if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
        }
        // Values above U+FFFF need a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D and
        // 0xDE00. Span offsets count such a character as two.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
}

// Units that must not come first after a cut: combining marks, the zero-width joiner, variation
// selectors, and low surrogates, whose pair would otherwise be split.
bool IsExtending(char16_t u) {
    return (u >= 0x0300 && u <= 0x036F) || (u >= 0x1AB0 && u <= 0x1AFF) ||
           (u >= 0x1DC0 && u <= 0x1DFF) || (u >= 0x20D0 && u <= 0x20FF) || u == 0x200D ||
           (u >= 0xFE00 && u <= 0xFE0F) || (u >= 0xFE20 && u <= 0xFE2F) ||
           (u >= 0xDC00 && u <= 0xDFFF);
}

// A bullet replaces the run's own text. The first byte alone selects the symbol; bullet text that
// begins with another byte is used as it stands.
std::u16string BulletOrText(const ZbkRun& run) {
    std::u16string text;
    if (run.bulletText.empty()) {
        if (run.text) AppendUtf8(text, run.text.view());
        return text;
    }
    // The cast matters for 0xC3: where char is signed that byte is negative and would never match
    // the case.
    switch (static_cast<unsigned char>(run.bulletText[0])) {
        case 'l':
            return u"\u25CF";
        case 'n':
            return u"\u25A0";
        case 'u':
            return u"\u25C6";
        case 0xC3:
            return u"\u221A";
        default:
            AppendUtf8(text, run.bulletText.view());
            return text;
    }
}

// The caller fills in the member of value that fits the type; number is only a zero start.
Span MakeSpan(int type, int start, int end, int interval) {
    Span s;
    s.type = type;
    s.start = static_cast<uint16_t>(start);
    s.end = static_cast<uint16_t>(end);
    s.intervalType = interval;
    s.value.number = 0;
    return s;
}

// Appends the spans for one run of length units, or stretches the latest group when the style
// repeats. Runs of 5 and 3 units in one style followed by 4 in another give a group over 0 to 8
// and a group over 8 to 12. It has to be called for every run in text order, because the offsets
// come only from the running sum.
void AddZbkRunSpans(const ZbkNoteBuilder& b, SpanAssembly& a, int length, int style) {
    const std::vector<ZbkRunStyle>& runStyles = b.styles->runStyles;
    if (style < 0 || static_cast<size_t>(style) >= runStyles.size()) {
        // No spans for this run, but the spans of later runs stay on their own text: the end
        // moves past it, and the next run starts a group of its own.
        a.runningEnd += length;
        a.previousStyle = -1;
        return;
    }
    if (style == a.previousStyle && !a.spans.empty()) {
        a.runningEnd += length;
        // Groups are appended one after another, so this index range covers exactly the spans of
        // the style that continues; their starts stay where they are.
        for (size_t i = a.firstSpan; i <= a.lastSpan && i < a.spans.size(); ++i)
            a.spans[i].end = static_cast<uint16_t>(a.runningEnd);
        return;
    }
    const ZbkRunStyle& rs = runStyles[static_cast<size_t>(style)];
    a.runStart = a.runningEnd;
    a.runningEnd += length;
    a.firstSpan = a.spans.size();
    const int s = a.runStart, e = a.runningEnd;
    Span colour = MakeSpan(Orvi::ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR, s, e, rs.color ? 3 : 0);
    // A colour of 0 counts as not set and becomes opaque black, with 0 in place of 3 as the
    // interval type.
    colour.value.color = rs.color ? rs.color : 0xFF000000u;
    a.spans.push_back(colour);
    Span size = MakeSpan(Orvi::ObjectTextBox::SPAN_TYPE_FONT_SIZE, s, e, 3);
    float px = 7.0f;
    if (rs.size != 0) {
        const float d = zbkTemplateNumber(*b.package) == kWideTemplate ? 230.0f : 200.0f;
        // Sizes are stored in eighths of a point and grow with the page width. Size 96 is 12
        // points; on a page 800 pixels wide the factor is 800 / 200 = 4, so the result is 48 *
        // kPointsToPixels. A size of 0 keeps the 7 pixels set above.
        px = b.pageWidth / d * (static_cast<float>(rs.size) * kPointsToPixels * 0.125f);
    }
    if (b.scaled) px *= b.scale;
    size.value.size = std::clamp(px, 1.0f, kMaxFontSize);
    a.spans.push_back(size);
    // Only attributes that are on get a span, so the number of spans in a group varies with the
    // style.
    const std::pair<bool, int> flags[] = {{rs.underline, Orvi::ObjectTextBox::SPAN_TYPE_UNDERLINE},
                                          {rs.italic, Orvi::ObjectTextBox::SPAN_TYPE_ITALIC},
                                          {rs.bold, Orvi::ObjectTextBox::SPAN_TYPE_BOLD}};
    for (const auto& [on, type] : flags) {
        if (!on) continue;
        Span f = MakeSpan(type, s, e, 0);
        f.value.flag = true;
        a.spans.push_back(f);
    }
    Span font = MakeSpan(Orvi::ObjectTextBox::SPAN_TYPE_FONT_NAME, s, e, 0);
    const std::vector<std::string>& names = b.package->fonts.names;
    font.value.name = nullptr;
    if (rs.font >= 0 && static_cast<size_t>(rs.font) < names.size()) {
        // Allocated here and owned by the span list; setZbkText deletes it after the box has been
        // given the spans.
        font.value.name = new Orvi::String();
        font.value.name->Construct(names[static_cast<size_t>(rs.font)].c_str());
    }
    // A font number with no entry gives no font-name span.
    if (font.value.name) a.spans.push_back(font);
    // Colour and size are pushed for every group, so the vector is not empty here and the
    // subtraction cannot wrap.
    a.lastSpan = a.spans.size() - 1;
    a.previousStyle = style;
}

const ZbkArray<ZbkLine>& BoxLines(const ZbkNoteBuilder& b, int pageIndex, int objectIndex,
                                  int kind) {
    const ZbkPage& page = b.document->pages[static_cast<size_t>(pageIndex)];
    // Returns before objectIndex is used, so the main box also works on a page that has no
    // objects.
    if (kind == kKindMain) return page.lines;
    return page.objects[static_cast<size_t>(objectIndex)].lines;
}

// Steps shared by plain, guide and read-only guide boxes: rectangle, rotation, gravity,
// margins, background and border.
void SetUpObjectBox(ZbkNoteBuilder& b, Orvi::ObjectTextBox* box, const ZbkObject& o) {
    box->SetRect(zbkObjectRect(b, o), true);
    if (o.rotation != 0) box->SetRotation(static_cast<float>(o.rotation));
    if (o.textboxStyle == "middle") box->SetGravity(Orvi::ObjectTextBox::GRAVITY_CENTER);
    if (o.hasInset)
        box->SetMargin(zbkTwipsLength(o.inset[0], kMaxBorderWidth),
                       zbkTwipsLength(o.inset[1], kMaxBorderWidth),
                       zbkTwipsLength(o.inset[2], kMaxBorderWidth),
                       zbkTwipsLength(o.inset[3], kMaxBorderWidth));
    // Only zero or not zero counts: a missing opacity means filled, while "0", or text that does
    // not begin with a number, leaves the background unset.
    const bool opaque = o.opacity.empty() || std::strtod(o.opacity.c_str(), nullptr) != 0;
    if (!o.fillColor.empty() && opaque && o.fillColor[0] == '#')
        box->SetBackgroundColor(zbkHexColour(o.fillColor.view()));
    if (o.strokeWeight != 0) {
        // zbkTwipsLength still lets negative values through, so the outer clamp brings the width
        // up to 0.
        box->SetLineBorderWidth(
            std::clamp(zbkTwipsLength(o.strokeWeight, kMaxBorderWidth), 0.0f, kMaxBorderWidth));
        if (!o.strokeColor.empty() && o.strokeColor[0] == '#')
            box->SetLineBorderColor(zbkHexColour(o.strokeColor.view()));
        else if (o.strokeColor == "black")
            box->SetLineBorderColor(0xFF000000u);
    }
}

// Loads the engine library at most once per builder and remembers the outcome, so a note with many
// pages logs a failure only once. Later calls answer from textViewLibrary.
bool OpenTextView(ZbkNoteBuilder& b) {
    if (b.textViewTried) return b.textViewLibrary != nullptr;
    b.textViewTried = true;
    auto library = std::make_unique<Orvi::DynamicLibrary>();
    if (b.engineLibraryPath.empty() || !library->Open(b.engineLibraryPath.c_str(), true)) {
        ORVI_LOG(0, "",
                 "notebook conversion: no engine library at \"%s\"; main text boxes keep "
                 "their text area",
                 b.engineLibraryPath.c_str());
        return false;
    }
    ZbkTextViewEntryPoints e;
    e.init = library->Function<decltype(e.init)>("native_textboxview_init");
    e.construct = library->Function<decltype(e.construct)>("native_textboxview_construct");
    e.setObjectText =
        library->Function<decltype(e.setObjectText)>("native_textboxview_setobjecttext");
    e.measure = library->Function<decltype(e.measure)>("native_textboxview_measure");
    e.getHeight = library->Function<decltype(e.getHeight)>("native_textboxview_getheight");
    e.finalize = library->Function<decltype(e.finalize)>("native_textboxview_finalize");
    if (!e.init || !e.construct || !e.setObjectText || !e.measure || !e.getHeight || !e.finalize) {
        ORVI_LOG(0, "",
                 "notebook conversion: the engine library lacks a text-view entry point; "
                 "main text boxes keep their text area");
        return false;
    }
    // Stored only after all six functions were found, so a non-null textViewLibrary means textView
    // is complete. The function pointers work only while the library stays loaded, which is why
    // the builder keeps it.
    b.textView = e;
    b.textViewLibrary = std::move(library);
    return true;
}

// Lays out the box's text in an engine text view and adjusts the bottom edge to the measured
// height. Without the library or a view the rectangle stays as it is. The rectangle must be set
// before, since its width is the layout width.
void MeasureMainTextBox(ZbkNoteBuilder& b, Orvi::ObjectTextBox* box, int length) {
    if (!OpenTextView(b)) return;
    const ZbkTextViewEntryPoints& e = b.textView;
    Orvi::RectF rect = box->GetRect();
    Orvi::TextView* view = e.init();
    if (!view) return;
    if (e.construct(view)) {
        std::unique_ptr<Orvi::ObjectTextBox> one;
        Orvi::ObjectTextBox* measured = box;
        // An empty box is measured through a copy that holds one letter, so the height comes from
        // real text while the box itself stays empty.
        if (length == 0) {
            one.reset(static_cast<Orvi::ObjectTextBox*>(
                Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX, true)));
            if (one) {
                one->Copy(box);
                one->SetText(ZbkText("a"));
                measured = one.get();
            }
        }
        e.setObjectText(view, measured);
        e.measure(view, static_cast<int>(rect.right - rect.left));
        const float before = rect.bottom;
        applyZbkMeasuredHeight(rect, e.getHeight(view));
        if (rect.bottom != before) box->SetRect(rect, true);
    }
    // Runs after a failed construct too, because init has already created the view.
    e.finalize(view);
}

}  // namespace

void applyZbkMeasuredHeight(Orvi::RectF& rect, int height) {
    if (static_cast<float>(height) < rect.bottom)
        rect.bottom = rect.top + static_cast<float>(height);
}

// Reads the leading integer of the template info: blanks, a sign, then digits up to the first
// other character. "14;x" gives 14, and text without a leading number gives 0.
int zbkTemplateNumber(const ZbkPackage& package) {
    const std::string& t = package.settings.templateInfo;
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    // No digit is added once n has reached 1000000, so the result is at most 9999999 and fits an
    // int.
    long n = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9' && n < 1000000) n = n * 10 + (t[i++] - '0');
    return static_cast<int>(negative ? -n : n);
}

// Skips the first character, which callers have checked to be '#', and reads hex digits up to the
// first other character, at most eight.
uint32_t zbkHexColour(std::string_view text) {
    uint32_t v = 0;
    for (size_t i = 1; i < text.size() && i <= 8; ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    // For six digits the unsigned subtraction wraps and sets the top byte to FF, which makes the
    // colour opaque: "#FF8000" is 0x00FF8000 and becomes 0xFFFF8000. A lone "#" gives opaque
    // black.
    return v - 0x1000000u;
}

// text[cut] is the first unit to be dropped, so the cut moves back until that unit can start a
// character. For "a", "b" and a surrogate pair with max 3, unit 3 is the low half, so the cut
// becomes 2 and the pair is dropped whole. The result can be 0.
size_t zbkClusterCut(const std::u16string& text, size_t max) {
    if (text.size() <= max) return text.size();
    size_t cut = max;
    while (cut > 0 && IsExtending(text[cut])) --cut;
    return cut;
}

// Translates a package object type to the number that setObjectType stores. Types without a case
// of their own fall back on the kind of object: 17 for text boxes, 1 for images, and nothing is
// set for others.
void setZbkObjectType(Orvi::ObjectBase* object, int objectType) {
    int type = 0;
    switch (objectType) {
        case 1:
            type = 1;
            break;
        case 9:
            type = 17;
            break;
        case 12:
            type = 20;
            break;
        case 26:
            type = 19;
            break;
        case 27:
            type = 18;
            break;
        default:
            if (object->GetType() == Orvi::ObjectBase::TYPE_TEXT_BOX)
                type = 17;
            else if (object->GetType() == Orvi::ObjectBase::TYPE_IMAGE)
                type = 1;
            else
                return;
    }
    setObjectType(object, type);
}

// Joins the runs of all lines into one UTF-16 text, builds the spans alongside and hands both to
// the box. Returns the text's length in units; addZbkTextBox uses 0 to recognise an empty main
// box.
int setZbkText(ZbkNoteBuilder& b, int pageIndex, int objectIndex, Orvi::ObjectTextBox* box,
               int kind) {
    const ZbkArray<ZbkLine>& lines = BoxLines(b, pageIndex, objectIndex, kind);
    SpanAssembly a;
    std::u16string text;
    const size_t limit = Orvi::ObjectTextBox::MAX_TEXT_LENGTH;
    bool full = false;
    for (size_t l = 0; l < lines.size() && !full; ++l) {
        const ZbkArray<ZbkRun>& runs = lines[l].runs;
        for (size_t r = 0; r < runs.size() && !full; ++r) {
            // A textLength of -1 on the very last run marks it as one to leave out; the same value
            // on an earlier run has no effect here.
            if (l + 1 == lines.size() && r + 1 == runs.size() && runs[r].textLength == -1) break;
            std::u16string piece = BulletOrText(runs[r]);
            // A box holds MAX_TEXT_LENGTH units: the text is cut on a character boundary.
            if (text.size() + piece.size() > limit) {
                // The cut is searched in the joined text, because the boundary may lie before this
                // piece. With a limit of 10, 7 units of text and a piece of 5, the piece keeps 3;
                // if the cut falls inside the earlier text, the piece becomes empty.
                const size_t cut = zbkClusterCut(text + piece, limit);
                piece.resize(cut > text.size() ? cut - text.size() : 0);
                full = true;
            }
            text += piece;
            // Gets the length after the cut, so the spans never reach past the text.
            AddZbkRunSpans(b, a, static_cast<int>(piece.size()), runs[r].rStyle);
        }
    }
    Orvi::String value;
    value.Construct(reinterpret_cast<const unsigned short*>(text.c_str()),
                    static_cast<int>(text.size()));
    box->SetText(&value);
    if (!a.spans.empty()) {
        Orvi::List list;
        list.Construct();
        // The list holds pointers into a.spans, so the vector must not grow any more from here on.
        for (Span& s : a.spans) list.Add(&s);
        box->SetSpan(&list);
    }
    // Freed only now, because SetSpan above still reads the names.
    for (Span& s : a.spans)
        if (s.type == Orvi::ObjectTextBox::SPAN_TYPE_FONT_NAME) delete s.value.name;
    return static_cast<int>(text.size());
}

// Builds a box of the given kind and appends it. The text comes first, as the span check and the
// measuring depend on it; the append comes last, because a refused box is deleted there.
bool addZbkTextBox(ZbkNoteBuilder& b, int pageIndex, int objectIndex, int kind) {
    auto* box = static_cast<Orvi::ObjectTextBox*>(Orvi::PageDoc::CreateObject(
        Orvi::ObjectBase::TYPE_TEXT_BOX, kind == kKindMain || kind == kKindGuide));
    if (!box) return false;
    const int length = setZbkText(b, pageIndex, objectIndex, box, kind);
    const int templateNumber = zbkTemplateNumber(*b.package);
    if (kind == kKindMain) {
        const ZbkPage& p = b.document->pages[static_cast<size_t>(pageIndex)];
        // The main box fills the page inside its margins, so the right and bottom edges are the
        // page size less the margin.
        box->SetRect(
            twipsRectToPixels(b, static_cast<float>(p.marginLeft), static_cast<float>(p.marginTop),
                              static_cast<float>(p.width) - static_cast<float>(p.marginRight),
                              static_cast<float>(p.height) - static_cast<float>(p.marginBottom)),
            true);
        const Orvi::List* spans = box->GetSpans();
        if (!spans || spans->GetCount() == 0) {
            Span s = MakeSpan(Orvi::ObjectTextBox::SPAN_TYPE_FONT_SIZE, 0, 0, 3);
            // With no spans of its own the box gets a font size of a twentieth of the note's
            // width: 800 / 200 * 10 = 40.
            s.value.size = static_cast<float>(b.noteWidth) / 200.0f * 10.0f;
            Orvi::List list;
            list.Construct();
            list.Add(&s);
            box->SetSpan(&list);
        }
        setObjectType(box, 17);
        box->SetExtraDataInt(ZbkText("MainTextbox"), 1);
        box->SetTextLineSpacingInfo(Orvi::ObjectTextBox::LINE_SPACING_PERCENT,
                                    templateNumber == kWideTemplate ? 1.14f : 1.3f);
    } else {
        const ZbkObject& o = zbkPackageObject(b, pageIndex, objectIndex);
        SetUpObjectBox(b, box, o);
        setZbkObjectType(box, o.objectType);
    }
    if (kind == kKindMain || kind == kKindGuide) box->SetExtraDataInt(ZbkText("isGuideLine"), 1);
    box->SetResizeOption(Orvi::ObjectBase::RESIZE_OPTION_DISABLE);
    if (kind == kKindMain) {
        box->SetAutoFitOption(Orvi::ObjectTextBox::AUTO_FIT_VERTICAL);
        // Comes after the spans, the line spacing and the rectangle, because the copy used for an
        // empty box and the measured height take them from the box.
        MeasureMainTextBox(b, box, length);
    } else {
        box->SetAutoFitOption(Orvi::ObjectTextBox::AUTO_FIT_NONE);
    }
    return appendZbkObject(b, pageIndex, box);
}

// Variant for guide types whose box must not be edited: it is built like a guide box and then made
// read-only. The type is passed in by the caller, and pageIndex comes before the builder here,
// unlike in addZbkTextBox.
bool addZbkGuideTextBox(int pageIndex, ZbkNoteBuilder& b, int objectIndex, int objectType) {
    auto* box = static_cast<Orvi::ObjectTextBox*>(
        Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX, true));
    if (!box) return false;
    setZbkText(b, pageIndex, objectIndex, box, kKindGuide);
    SetUpObjectBox(b, box, zbkPackageObject(b, pageIndex, objectIndex));
    setZbkObjectType(box, objectType);
    box->SetResizeOption(Orvi::ObjectBase::RESIZE_OPTION_DISABLE);
    box->SetAutoFitOption(Orvi::ObjectTextBox::AUTO_FIT_NONE);
    box->SetReadOnlyEnabled(true);
    box->SetExtraDataInt(ZbkText("isGuideLine"), 1);
    return appendZbkObject(b, pageIndex, box);
}

}  // namespace ZbkConvert
