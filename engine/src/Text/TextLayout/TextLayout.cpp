/*
 * Turns a copied text box into positioned glyphs and lines. Layout normalises the text, resolves
 * span records into one style per unit, splits the text at line breaks and hands each paragraph to
 * LayoutParagraph with a running y. There bidi levels, scripts and faces cut the content into
 * runs, HarfBuzz shapes these in bounded windows, and the resulting clusters and ICU's boundaries
 * tell the line placement where it may break. The steps share Body's per-paragraph arrays, each
 * filled by one step for later ones, so their order matters. Indexes come in two kinds: places in
 * the whole text, and places in the paragraph's content, which `offset` converts into the first.
 */
#include "Text/TextLayout/TextLayout.h"

#include <hb.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

#include "Text/OrviTextUtil/OrviTextUtil.h"
#include "Util/EngineLog.h"
#include "Util/OrviEngineUtil.h"
#include "orvi/List.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

constexpr char16_t kLineFeed = 0x000A;
constexpr char16_t kCarriageReturn = 0x000D;
constexpr char16_t kLayoutTab = 0x0009;
constexpr char16_t kLayoutSpace = 0x0020;
constexpr char16_t kReplacement = 0xFFFD;
// Drawn in the default family whatever its span says.
constexpr char32_t kSmiley = 0x263A;

constexpr float kDefaultFontSize = 36.0f;
constexpr float kMinFontSize = 1.0f;
constexpr float kMaxFontSize = 1000.0f;
constexpr int kTabSpaces = 4;
// Synthetic styles: bold widens the ink by this share of the size on each side, italic slants
// it by this much per unit of height.
constexpr float kBoldOutset = 1.0f / 48.0f;
// Has the same value as the slant the painting applies, so that measured ink bounds cover what is
// drawn.
constexpr float kLayoutItalicSkew = -0.25f;

// The hypertext kinds a span of kind 9 marks; other values clear it.
constexpr int32_t kFirstHyperText = 1;
constexpr int32_t kLastHyperText = 5;

// Span kinds that style units, each with a slot of its own.
enum SpanAttribute {
    // The values index the slot array in ApplySpans, so they must run from 0 without gaps and
    // kAttrCount must stay last.
    kAttrColor,
    kAttrBackground,
    kAttrSize,
    kAttrName,
    kAttrBold,
    kAttrItalic,
    kAttrUnderline,
    kAttrHyperText,
    kAttrCount
};

// Gives -1 for a kind that styles no unit; ApplySpans skips such records.
int AttributeOf(int32_t type) {
    switch (type) {
        case ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR:
            return kAttrColor;
        case ObjectTextBox::SPAN_TYPE_BACKGROUND_COLOR:
            return kAttrBackground;
        case ObjectTextBox::SPAN_TYPE_FONT_SIZE:
            return kAttrSize;
        case ObjectTextBox::SPAN_TYPE_FONT_NAME:
            return kAttrName;
        case ObjectTextBox::SPAN_TYPE_BOLD:
            return kAttrBold;
        case ObjectTextBox::SPAN_TYPE_ITALIC:
            return kAttrItalic;
        case ObjectTextBox::SPAN_TYPE_UNDERLINE:
            return kAttrUnderline;
        case ObjectTextBox::SPAN_TYPE_HYPER_TEXT:
            return kAttrHyperText;
        default:
            return -1;
    }
}

// The record keeps the raw bits of the box's value, so they are copied rather than converted:
// 0x42100000 becomes 36.0.
float FloatOf(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The finite test comes first because clamping would let NaN through. NaN or infinity gives 36, 0
// gives 1 and 5000 gives 1000, so later scaling works with a positive, bounded size.
float CheckedFontSize(float size) {
    if (!std::isfinite(size)) return kDefaultFontSize;
    return std::clamp(size, kMinFontSize, kMaxFontSize);
}

float FiniteOrZero(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

bool IsLineBreak(char16_t unit) {
    return unit == kLineFeed || unit == kCarriageReturn;
}

// Paragraph separators other than LF and CR: ICU would start a paragraph at them, which a line
// may not cross; the layout's paragraphs end at LF and CR only.
bool IsOtherParagraphSeparator(char16_t unit) {
    return unit == 0x001C || unit == 0x001D || unit == 0x001E || unit == 0x0085 || unit == 0x2029;
}

// Controls other than tab, LF and CR take no space.
bool IsZeroWidthControl(char32_t c) {
    return c != kLayoutTab && !IsLineBreak(char16_t(c)) && u_charType(UChar32(c)) == U_CONTROL_CHAR;
}

// A unit that stays with the cluster before it: marks, joiners and the like draw in the face
// of their base.
bool JoinsPrevious(char32_t c) {
    const int gcb = u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return gcb == U_GCB_EXTEND || gcb == U_GCB_ZWJ || gcb == U_GCB_SPACING_MARK;
}

// "Next unassigned index" over [0, n]: each index is handed out once, so that the later of two
// overlapping records wins at linear cost.
class Unassigned {
public:
    // The extra entry n is never taken and points to itself, so Find answers n when nothing at or
    // after i is left. That ends the callers' loops, whose end is at most n.
    explicit Unassigned(size_t n) : next_(n + 1) {
        for (size_t i = 0; i <= n; ++i) next_[i] = int32_t(i);
    }
    // Finds the first free index at or after i, then points every entry on the way straight at it,
    // which keeps later searches short. With 1 and 2 taken, Find(1) follows 1, 2, 3 and returns 3;
    // entry 1 then leads directly to 3.
    int32_t Find(int32_t i) {
        int32_t root = i;
        while (next_[size_t(root)] != root) root = next_[size_t(root)];
        while (next_[size_t(i)] != root) {
            const int32_t up = next_[size_t(i)];
            next_[size_t(i)] = root;
            i = up;
        }
        return root;
    }
    // Expects an index that Find has just returned and that is below n.
    void Take(int32_t i) { next_[size_t(i)] = i + 1; }

private:
    std::vector<int32_t> next_;
};

// The units' styles: later span records override earlier ones.
void ApplySpans(const std::vector<TextSpanRecord>& records, TextLayoutResult* result) {
    const int32_t n = int32_t(result->text.size());
    result->spans.assign(size_t(n), CharSpan{});
    std::unique_ptr<Unassigned> slots[kAttrCount];
    std::unordered_map<std::string, int32_t> names;
    // Walks backwards, so the last record claims its units first and earlier ones get what is
    // left. If record 0 sets a size on [0, 10) and record 1 on [4, 6), record 1 takes units 4 and
    // 5 and record 0 the other eight. Each attribute has its own slot, so a colour never hides a
    // size.
    for (size_t r = records.size(); r-- > 0;) {
        const TextSpanRecord& span = records[r];
        const int attribute = AttributeOf(span.type);
        const int32_t start = std::max(span.start, 0);
        const int32_t end = std::min(span.end, n);
        if (attribute < 0 || start >= end) continue;
        // A slot costs one integer per unit, so it is made only for attributes that occur.
        if (!slots[attribute]) slots[attribute] = std::make_unique<Unassigned>(size_t(n));
        // A name record without a name keeps -1 and still claims its units, so it returns them to
        // the default family over any earlier name.
        int32_t fontName = -1;
        if (attribute == kAttrName && span.hasName) {
            // Equal names share one index. The index is a place in fontNames, and Layout builds
            // its list of faces in that same order.
            auto [it, added] = names.emplace(span.name, int32_t(result->fontNames.size()));
            if (added) result->fontNames.push_back(span.name);
            fontName = it->second;
        }
        // On and off sit in the low byte. An "off" record claims its units too, which is how it
        // cancels an earlier "on" record over the same range.
        const bool flag = (span.value & 0xFF) != 0;
        Unassigned& open = *slots[attribute];
        for (int32_t j = open.Find(start); j < end; j = open.Find(j)) {
            open.Take(j);
            CharSpan& c = result->spans[size_t(j)];
            switch (attribute) {
                case kAttrColor:
                    c.color = span.value;
                    break;
                case kAttrBackground:
                    c.backgroundColor = span.value;
                    break;
                case kAttrSize:
                    c.fontSize = CheckedFontSize(FloatOf(span.value));
                    break;
                case kAttrName:
                    c.fontName = fontName;
                    break;
                case kAttrBold:
                    c.styleFlags =
                        flag ? c.styleFlags | CHAR_STYLE_BOLD : c.styleFlags & ~CHAR_STYLE_BOLD;
                    break;
                case kAttrItalic:
                    c.styleFlags =
                        flag ? c.styleFlags | CHAR_STYLE_ITALIC : c.styleFlags & ~CHAR_STYLE_ITALIC;
                    break;
                case kAttrUnderline:
                    c.styleFlags = flag ? c.styleFlags | CHAR_STYLE_UNDERLINE
                                        : c.styleFlags & ~CHAR_STYLE_UNDERLINE;
                    break;
                case kAttrHyperText: {
                    const int32_t kind = int32_t(span.value);
                    // A kind outside 1 to 5 claims the units as well and leaves them plain, hiding
                    // an earlier hypertext record there.
                    c.hyperText = kind >= kFirstHyperText && kind <= kLastHyperText;
                    break;
                }
                default:
                    break;
            }
        }
    }
}

// Line spacing of the whole text: the last usable record of kind 4 wins; a spacing that is not
// a finite number, a negative one and a multiplier of 0 are left out.
ParagraphLayout ReadSpacing(const std::vector<TextParagraphRecord>& records) {
    // Reads forwards and overwrites, so the last usable record of each unit wins. Pixels and
    // percent are stored apart: 20 pixels followed by a multiplier of 1.5 keeps both, and a later
    // pixel amount of 0 hands the spacing back to the multiplier. The records' ranges are not
    // looked at.
    ParagraphLayout layout;
    for (const TextParagraphRecord& record : records) {
        if (record.type != ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING) continue;
        const float amount = record.spacing;
        if (!std::isfinite(amount) || amount < 0) continue;
        switch (record.value & 0xFF) {
            case ObjectTextBox::LINE_SPACING_PIXEL:
                layout.lineSpacing = amount;
                break;
            case ObjectTextBox::LINE_SPACING_PERCENT:
                if (amount > 0) layout.lineSpacingMultiplier = amount;
                break;
            default:
                break;
        }
    }
    return layout;
}

// The alignment of each of `count` paragraphs: the low byte of the first record of kind 3 whose
// paragraph range holds it, else left.
std::vector<uint8_t> ReadAlignments(const std::vector<TextParagraphRecord>& records,
                                    int32_t count) {
    std::vector<uint8_t> aligns(size_t(count), PARAGRAPH_ALIGN_LEFT);
    // Walked forwards, so here the first record to claim a paragraph keeps it, the opposite of the
    // spans. Start and end count paragraphs, not units, and are cut to the paragraphs that exist.
    Unassigned open{size_t(count)};
    for (const TextParagraphRecord& record : records) {
        if (record.type != ObjectTextBox::PARAGRAPH_TYPE_ALIGN) continue;
        const int32_t start = std::max(record.start, 0);
        const int32_t end = std::min(record.end, count);
        if (start >= end) continue;
        for (int32_t j = open.Find(start); j < end; j = open.Find(j)) {
            open.Take(j);
            aligns[size_t(j)] = uint8_t(record.value & 0xFF);
        }
    }
    return aligns;
}

// A half-open range of units in the whole text.
struct ParagraphRange {
    int32_t start;
    int32_t end;
    // The text starts with a line break: this paragraph is that break alone, laid out once more
    // as the first unit of the next paragraph; its line holds no unit.
    bool emptyLine;
};

// Paragraphs end before each line break, which starts the paragraph after it.
std::vector<ParagraphRange> SplitParagraphs(const std::u16string& text) {
    // "ab\ncd" gives [0, 2) and [2, 5). "\nab" gives [0, 1) marked as an empty line, then [0, 3),
    // so the break is covered twice. CR followed by LF counts as two breaks, and the CR then forms
    // a paragraph of its own.
    std::vector<ParagraphRange> paragraphs;
    const int32_t length = int32_t(text.size());
    int32_t s = 0, n = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (IsLineBreak(text[size_t(i)])) {
            // n is 0 only when the break is the very first unit, since every later paragraph
            // already counts the break that opened it. Taking at least 1 keeps the range from
            // being empty.
            paragraphs.push_back({s, s + std::max(n, 1), n == 0});
            s = i;
            n = 0;
        }
        ++n;
    }
    if (n > 0) paragraphs.push_back({s, s + n, false});
    return paragraphs;
}

void UnionRect(RectF* into, const RectF& add, bool* any) {
    // The first rectangle is taken as it is; joining it with the zero rectangle would pull the
    // origin into the bounds.
    if (!*any) {
        *into = add;
        *any = true;
        return;
    }
    into->left = std::min(into->left, add.left);
    into->top = std::min(into->top, add.top);
    into->right = std::max(into->right, add.right);
    into->bottom = std::max(into->bottom, add.bottom);
}

// Calls f with each item of the list in order (null items too), walking it once.
template <class F>
void ForEachItem(const List* list, F f) {
    const int count = list ? list->GetCount() : 0;
    if (count <= 0) return;
    const int cursor = list->BeginTraversal();
    // When the list gives no cursor, the items are fetched by index, so the caller still sees each
    // of them in order.
    if (cursor < 0) {
        for (int i = 0; i < count; ++i) f(list->Get(i));
        return;
    }
    for (int i = 0; i < count; ++i) {
        f(list->GetData(cursor));
        list->NextData(cursor);
    }
    list->EndTraversal(cursor);
}

}  // namespace

int SaturatingTruncate(double value) {
    if (std::isnan(value)) return 0;
    if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(value);
}

// Rounds up before the range check: 100.2 gives 101, and an infinite value ends at int's limit.
int SaturatingCeil(double value) {
    return std::isnan(value) ? 0 : SaturatingTruncate(std::ceil(value));
}

// Layout calls this at its start and again when a paragraph fails, so a failed layout never leaves
// half-filled tables. A new field has to be reset here too, or it would carry over into the next
// layout.
void TextLayoutResult::Clear() {
    text.clear();
    spans.clear();
    measure.clear();
    levels.clear();
    unitGlyphs.clear();
    glyphs.clear();
    faces.clear();
    fontNames.clear();
    lines.Clear();
    height = 0;
    rect = RectF{};
    autoFitWidened = false;
}

void TextLayoutSource::CopyFrom(const ObjectTextBox& box) {
    text.clear();
    spans.clear();
    paragraphs.clear();
    const String* boxText = box.GetText();
    // Tells a box without text from one whose text is empty; in both cases `text` is left empty.
    hasText = boxText != nullptr;
    if (boxText) {
        const unsigned short* units = boxText->GetPointer();
        const int length = boxText->GetLength();
        if (units && length > 0) text.assign(units, units + length);
    }
    const List* spanList = box.GetSpans();
    // A negative count would turn into a huge size_t, hence the lower bound of 0.
    spans.reserve(size_t(std::max(spanList ? spanList->GetCount() : 0, 0)));
    ForEachItem(spanList, [this](const void* item) {
        const auto* record = static_cast<const ObjectTextBox::TextSpanInfo*>(item);
        if (!record) return;
        TextSpanRecord copy;
        copy.type = record->type;
        copy.start = record->start;
        copy.end = record->end;
        // The value is copied as raw bits because its meaning depends on the record's kind;
        // ApplySpans later reads it as a colour, a float, a flag or a hypertext kind.
        std::memcpy(&copy.value, &record->value, sizeof copy.value);
        // For this kind the value holds a pointer into the box. The name is converted to a string
        // of the record's own, so the layout need not follow that pointer later.
        if (record->type == ObjectTextBox::SPAN_TYPE_FONT_NAME && record->value.name) {
            copy.hasName = true;
            char* utf8 = nullptr;
            StringToUTF8(record->value.name, &utf8);
            std::unique_ptr<char[]> owned(utf8);
            // A name without a UTF-8 form names no family: the empty name is no family's.
            if (owned) copy.name = owned.get();
        }
        spans.push_back(std::move(copy));
    });
    const List* paragraphList = box.GetParagraphs();
    paragraphs.reserve(size_t(std::max(paragraphList ? paragraphList->GetCount() : 0, 0)));
    ForEachItem(paragraphList, [this](const void* item) {
        const auto* record = static_cast<const ObjectTextBox::TextParagraphInfo*>(item);
        if (!record) return;
        // The zero holds the place of `value`, whose bits the next line copies in.
        TextParagraphRecord copy{record->type, record->start, record->end, 0, record->spacing};
        std::memcpy(&copy.value, &record->value, sizeof copy.value);
        paragraphs.push_back(copy);
    });
    leftMargin = box.GetLeftMargin();
    topMargin = box.GetTopMargin();
    rightMargin = box.GetRightMargin();
    bottomMargin = box.GetBottomMargin();
    rect = box.GetRect();
    autoFitOption = box.GetAutoFitOption();
}

// ---- TextLayoutEngine ----

struct TextLayoutEngine::Body {
    // These ICU tables and the font manager are borrowed: the destructor uses bidi but frees none
    // of the three. The objects below them, down to the buffer, are owned and kept from one layout
    // to the next.
    const ICUBidiFunctions* bidi = nullptr;
    const ICUScriptFunctions* script = nullptr;
    FontManager* fonts = nullptr;
    UBiDi* paragraphBidi = nullptr;
    UBiDi* lineBidi = nullptr;
    UBreakIterator* lineBreaks = nullptr;
    UBreakIterator* graphemes = nullptr;
    hb_buffer_t* buffer = nullptr;

    // Per layout.
    const TextLayoutSource* source = nullptr;
    // Points at the caller's result, which the steps fill in place during Layout.
    TextLayoutResult* out = nullptr;
    bool useDefaultFamily = false;
    TypefaceRef defaultFace;
    std::vector<TypefaceRef> nameFaces;  // per font name, then the default family last
    std::unordered_map<const Typeface*, int32_t> faceIndex;

    // Per paragraph, indexed by the unit's place in the paragraph's content (the paragraph
    // without its leading line break).
    std::u16string bidiText;
    std::vector<int32_t> scripts;
    std::vector<int32_t> faces;
    std::vector<uint8_t> joins;
    std::vector<uint8_t> clusterStarts;
    std::vector<uint8_t> graphemeStarts;  // and one past the content
    std::vector<uint8_t> unsafeCuts;      // per unit of the window being shaped
    std::vector<uint8_t> breaks;          // per unit of the whole paragraph
    std::vector<int32_t> visualMap;

    ShapeLimits limits;
    ShapeStats stats;  // of the last layout

    ~Body() {
        if (buffer) hb_buffer_destroy(buffer);
        if (graphemes) ubrk_close(graphemes);
        if (lineBreaks) ubrk_close(lineBreaks);
        // The line object refers to data of the paragraph object it was set from, so it is closed
        // first.
        if (lineBidi && bidi) bidi->close(lineBidi);
        if (paragraphBidi && bidi) bidi->close(paragraphBidi);
    }

    // Gives each distinct face one place in the result's list, and -1 for no face. The raw pointer
    // is usable as a key because the list holds a reference to the face for as long as the index
    // is in use.
    int32_t FaceIndex(const TypefaceRef& face) {
        if (!face) return -1;
        auto [it, added] = faceIndex.emplace(face.get(), int32_t(out->faces.size()));
        if (added) out->faces.push_back(face);
        return it->second;
    }

    // The face a unit's span chooses (before fallback).
    const TypefaceRef& ChosenFace(const CharSpan& span, char32_t c) {
        // The default-family switch and the smiley come before any span. A unit without a font
        // name gets the last entry, which Layout adds after the named ones. The reference stays
        // valid until Layout rebuilds the list.
        if (useDefaultFamily || c == kSmiley) return defaultFace;
        if (span.fontName >= 0) return nameFaces[size_t(span.fontName)];
        return nameFaces.back();
    }

    bool LayoutParagraph(const ParagraphRange& range, uint8_t align, const ParagraphLayout& spacing,
                         int width, float* y);
    void ResolveFaces(const char16_t* content, int32_t length, int32_t offset);
    void Shape(const char16_t* content, int32_t length, int32_t offset, const UBiDiLevel* levels);
    void ShapeRun(const char16_t* content, int32_t length, int32_t offset, int32_t start,
                  int32_t limit, bool rightToLeft, int32_t script);
    void ShapePiece(hb_font_t* font, const char16_t* content, int32_t length, int32_t start,
                    int32_t limit, hb_direction_t direction, hb_script_t scriptTag);
    int32_t SafeCut(int32_t start, int32_t limit, int32_t margin);
    void TakeGlyphs(hb_font_t* font, unsigned upem, int32_t faceIndex, int32_t offset,
                    int32_t start, int32_t limit);
    void FindGraphemes(const char16_t* content, int32_t length);
    void FindBreaks(const char16_t* content, int32_t length, int32_t lead);
    void LineOrder(int32_t lead, int32_t contentLength, bool rightToLeft, int first, int last,
                   int32_t* order);
};

TextLayoutEngine::TextLayoutEngine(const ICUBidiFunctions* bidi, const ICUScriptFunctions* script,
                                   FontManager* fonts)
    : m(new (std::nothrow) Body) {
    // Construction cannot report failure, so whatever could not be made stays null and IsReady
    // tells.
    if (!m) return;
    m->bidi = bidi;
    m->script = script;
    m->fonts = fonts;
    if (!bidi || !script || !fonts) return;
    m->paragraphBidi = bidi->open();
    m->lineBidi = bidi->open();
    // A break iterator keeps referring to the text it was given, so the opening text must outlive
    // this constructor.
    static const UChar kEmpty[1] = {0};
    UErrorCode error = U_ZERO_ERROR;
    m->lineBreaks = ubrk_open(UBRK_LINE, "", kEmpty, 0, &error);
    if (U_FAILURE(error)) m->lineBreaks = nullptr;
    // ICU calls do nothing when handed a failure code, so the code is reset, or one failed
    // iterator would stop the other from opening too.
    error = U_ZERO_ERROR;
    m->graphemes = ubrk_open(UBRK_CHARACTER, "", kEmpty, 0, &error);
    if (U_FAILURE(error)) m->graphemes = nullptr;
    m->buffer = hb_buffer_create();
    // hb_buffer_create does not return null when memory runs out but an inert buffer, so success
    // has to be asked for.
    if (!hb_buffer_allocation_successful(m->buffer)) {
        hb_buffer_destroy(m->buffer);
        m->buffer = nullptr;
    }
}

TextLayoutEngine::~TextLayoutEngine() = default;

// The bidi table and the font manager need no test of their own: without them the constructor
// returns before it opens the bidi objects.
bool TextLayoutEngine::IsReady() const {
    return m && m->paragraphBidi && m->lineBidi && m->lineBreaks && m->graphemes && m->buffer &&
           m->script;
}

void TextLayoutEngine::SetShapeLimits(ShapeLimits limits) {
    if (!m) return;
    // A forced cut inside a long cluster may step back one unit to spare a surrogate pair, so a
    // cluster limit of 1 could stop ShapeRun from advancing. A window of two clusters has room for
    // a whole cluster and more. Limits of 1 and 3 therefore become 2 and 4.
    limits.cluster = std::max<int32_t>(limits.cluster, 2);
    limits.piece = std::max<int32_t>(limits.piece, 2 * limits.cluster);
    m->limits = limits;
}

TextLayoutEngine::ShapeStats TextLayoutEngine::GetShapeStats() const {
    return m ? m->stats : ShapeStats{};
}

bool TextLayoutEngine::Layout(const TextLayoutSource& source, int width, bool useDefaultFamily,
                              TextLayoutResult* result) {
    result->Clear();
    if (!IsReady()) return false;
    Body& b = *m;
    b.stats = ShapeStats{};
    b.source = &source;
    b.out = result;
    b.useDefaultFamily = useDefaultFamily;
    // The indexes belong to the result's face list, which has just been emptied.
    b.faceIndex.clear();

    // The text as laid out: a lone surrogate (or a high one ending the text) is U+FFFD.
    result->text = source.text;
    std::u16string& text = result->text;
    const size_t length = text.size();
    // Replacing in place keeps the length, so the positions in the box's span records still fit. A
    // valid pair is stepped over as a whole. Afterwards the text is well-formed UTF-16, which the
    // decoding in ResolveFaces relies on.
    for (size_t i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        if (U16_IS_LEAD(unit) && i + 1 < length && U16_IS_TRAIL(text[i + 1])) {
            ++i;
        } else if (U16_IS_SURROGATE(unit)) {
            text[i] = kReplacement;
        }
    }
    result->rect = source.rect;
    // Empty text succeeds with no lines and a height of 0, margins not included; the box's
    // rectangle is already set.
    if (length == 0) return true;

    ApplySpans(source.spans, result);
    result->measure.assign(length, MeasureData{});
    result->levels.assign(length, 0);
    result->unitGlyphs.assign(length, UnitGlyphs{});
    result->glyphs.reserve(length);

    // Faces by name, looked up once a layout.
    FontManager& fonts = *b.fonts;
    // Faces are looked up after ApplySpans, which fills fontNames. The list must keep the order of
    // the names, because a span's fontName indexes it, with the default family behind them all.
    b.defaultFace = fonts.GetTypeface(static_cast<const char*>(nullptr), 0, nullptr, true);
    b.nameFaces.clear();
    for (const std::string& name : result->fontNames)
        b.nameFaces.push_back(fonts.GetTypeface(name.c_str(), 0, nullptr, false));
    b.nameFaces.push_back(fonts.GetTypeface(static_cast<const char*>(nullptr), 0, nullptr, false));

    const ParagraphLayout spacing = ReadSpacing(source.paragraphs);
    const std::vector<ParagraphRange> paragraphs = SplitParagraphs(text);
    const std::vector<uint8_t> aligns =
        ReadAlignments(source.paragraphs, int32_t(paragraphs.size()));

    // Runs through all paragraphs: each one starts at the y the previous one left. The height
    // below thus already contains the top margin.
    float y = FiniteOrZero(source.topMargin);
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        ParagraphLayout each = spacing;
        each.opensText = p == 0;
        if (!b.LayoutParagraph(paragraphs[p], aligns[p], each, width, &y)) {
            result->Clear();
            return false;
        }
    }
    result->height = y + FiniteOrZero(source.bottomMargin);
    return true;
}

// Lays out one paragraph, moves *y on and appends to the result's lines. A leading line break is
// handled apart from the content: it takes part in line placement but is neither shaped nor given
// to ICU. Returns false when bidi or script analysis fails, upon which Layout discards everything.
bool TextLayoutEngine::Body::LayoutParagraph(const ParagraphRange& range, uint8_t align,
                                             const ParagraphLayout& spacing, int width, float* y) {
    TextLayoutResult& r = *out;
    const int32_t start = range.start;
    const int32_t count = range.end - range.start;
    const int32_t lead = IsLineBreak(r.text[size_t(start)]) ? 1 : 0;
    const char16_t* content = r.text.data() + start + lead;
    const int32_t contentLength = count - lead;

    if (lead) {
        MeasureData& record = r.measure[size_t(start)];
        // Reset in full because the break that opens a text passes through here twice, first as
        // the empty line and then at the head of the next paragraph.
        record = MeasureData{};
        record.type = MEASURE_TYPE_LINE_BREAK;
        record.fontSize = r.spans[size_t(start)].fontSize;
        r.unitGlyphs[size_t(start)] = UnitGlyphs{};
    }

    bool rightToLeft = false;
    // Covers the break as well as the content. FindBreaks overwrites the content's flags, so a
    // paragraph that is just a break keeps these.
    breaks.assign(size_t(count), BREAK_CLUSTER);
    if (contentLength > 0) {
        // Bidi levels over the content; other paragraph separators count as spaces.
        bidiText.assign(content, size_t(contentLength));
        // One unit replaces one unit, so levels still match the content. Shaping and line breaking
        // read the untouched text.
        for (char16_t& unit : bidiText)
            if (IsOtherParagraphSeparator(unit)) unit = kLayoutSpace;
        // True only if the first strong character is right-to-left; digits or punctuation alone
        // give left-to-right.
        rightToLeft = bidi->getBaseDirection(bidiText.data(), contentLength) == UBIDI_RTL;
        UErrorCode error = U_ZERO_ERROR;
        // The bidi object keeps pointing at bidiText, and LineOrder asks it about single lines
        // later, so neither may change until the lines are placed.
        bidi->setPara(paragraphBidi, bidiText.data(), contentLength,
                      rightToLeft ? UBIDI_DEFAULT_RTL : UBIDI_DEFAULT_LTR, nullptr, &error);
        if (U_FAILURE(error)) {
            ENGINE_LOG("TextView failure setPara status = %d", int(error));
            return false;
        }
        const UBiDiLevel* levels = bidi->getLevels(paragraphBidi, &error);
        if (U_FAILURE(error) || !levels) {
            ENGINE_LOG("TextView failure getLevels status = %d", int(error));
            return false;
        }
        std::copy(levels, levels + contentLength, r.levels.begin() + start + lead);
        if (lead) r.levels[size_t(start)] = rightToLeft ? 1 : 0;

        // Script runs.
        scripts.assign(size_t(contentLength), USCRIPT_COMMON);
        UScriptRun* run = script->openRun(content, contentLength, &error);
        if (U_FAILURE(error) || !run) {
            ENGINE_LOG("TextView failure openRun status = %d", int(error));
            return false;
        }
        int32_t runStart = 0, runLimit = 0;
        UScriptCode code = USCRIPT_COMMON;
        while (script->nextRun(run, &runStart, &runLimit, &code))
            for (int32_t i = std::max(runStart, 0); i < std::min(runLimit, contentLength); ++i)
                scripts[size_t(i)] = code;
        script->closeRun(run);

        // The order is fixed: Shape reads the faces, joins and grapheme starts, and FindBreaks
        // reads the cluster starts that Shape leaves behind.
        ResolveFaces(content, contentLength, start + lead);
        FindGraphemes(content, contentLength);
        Shape(content, contentLength, start + lead, levels);
        FindBreaks(content, contentLength, lead);
    }

    // Auto-fit widens the box so that the widest character fits.
    const float leftMargin = FiniteOrZero(source->leftMargin);
    const float rightMargin = FiniteOrZero(source->rightMargin);
    float available = float(width) - leftMargin - rightMargin;
    const int32_t fit = source->autoFitOption;
    if (fit == ObjectTextBox::AUTO_FIT_HORIZONTAL || fit == ObjectTextBox::AUTO_FIT_BOTH) {
        for (int32_t i = start; i < range.end; ++i) {
            const float w = r.measure[size_t(i)].width;
            if (w > available) {
                r.rect.right = r.rect.left + w + leftMargin + rightMargin;
                r.autoFitWidened = true;
                available = w;
            }
        }
    }
    // Read after the auto-fit loop, which may have moved the right edge. A box 100.2 pixels wide
    // gives lines of 101.
    const int lineWidth = SaturatingCeil(double(r.rect.right) - double(r.rect.left));

    ParagraphLines lines;
    // Records, break flags and the order callback all count from the paragraph's first unit, its
    // leading break included; textOffset leads back to the whole text.
    lines.records = r.measure.data() + start;
    lines.count = count;
    lines.breaks = breaks.data();
    lines.rightToLeft = rightToLeft;
    lines.textOffset = start;
    lines.order = [this, lead, contentLength, rightToLeft](int first, int last, int32_t* order) {
        LineOrder(lead, contentLength, rightToLeft, first, last, order);
    };
    *y = CalculateMeasureData(lines,
                              ParagraphLayout{align, spacing.lineSpacing,
                                              spacing.lineSpacingMultiplier, spacing.opensText},
                              leftMargin, rightMargin, lineWidth, *y, &r.lines);
    // The line was placed with the break in it, and only now is marked as holding no unit. In
    // "\nab" the break belongs to the line of the next paragraph, so no unit is listed in two
    // lines.
    if (range.emptyLine && r.lines.Count() > 0) {
        r.lines.starts.back() = -1;
        r.lines.ends.back() = -1;
    }
    return true;
}

// Picks a face for each character and records which units must stay with the unit before them.
// Shape cuts runs where the face changes, so each needless change here would cost a run and break
// joining across it.
void TextLayoutEngine::Body::ResolveFaces(const char16_t* content, int32_t length, int32_t offset) {
    faces.assign(size_t(length), -1);
    joins.assign(size_t(length), 0);
    const Typeface* lastChosen = nullptr;
    int32_t lastChosenIndex = -1;
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        const int32_t at = i;
        U16_NEXT(content, i, length, c);
        int32_t face;
        // A mark whose base has no face makes its own choice instead of inheriting -1.
        if (at > 0 && JoinsPrevious(char32_t(c)) && faces[size_t(at - 1)] >= 0) {
            face = faces[size_t(at - 1)];
            joins[size_t(at)] = 1;
        } else {
            const TypefaceRef& chosen = ChosenFace(out->spans[size_t(offset + at)], char32_t(c));
            // Neighbouring units mostly share a face, so the map is asked again only when the
            // choice changes.
            if (chosen.get() != lastChosen || lastChosenIndex < 0) {
                lastChosen = chosen.get();
                lastChosenIndex = FaceIndex(chosen);
            }
            face = lastChosenIndex;
            // A character the chosen face lacks is drawn in a face that has it.
            const bool needsGlyph = u_charType(c) != U_CONTROL_CHAR &&
                                    !u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
            // Controls and ignorable characters draw nothing of their own, so lacking them is no
            // reason to change the face and split the run. If the fallback is null, the unit gets
            // -1 and takes no space.
            if (needsGlyph && chosen && !chosen->HasCharacter(char32_t(c)))
                face = FaceIndex(fonts->GetFallbackTypeface(chosen, char32_t(c)));
        }
        // Both halves of a surrogate pair get the same face, and the second is marked as joined,
        // so no run starts between them.
        for (int32_t k = at; k < i; ++k) faces[size_t(k)] = face;
        for (int32_t k = at + 1; k < i; ++k) joins[size_t(k)] = 1;
    }
}

void TextLayoutEngine::Body::Shape(const char16_t* content, int32_t length, int32_t offset,
                                   const UBiDiLevel* levels) {
    clusterStarts.assign(size_t(length), 0);
    int32_t runStart = 0;
    // Going one past the end closes the last run without extra code after the loop. Levels 0, 0,
    // 1, 1 in one script and face give the runs [0, 2) and [2, 4). An odd level means
    // right-to-left.
    for (int32_t i = 1; i <= length; ++i) {
        bool split = i == length;
        if (!split) {
            // Runs are shaped at the face's own scale, so sizes never split them.
            split = levels[i] != levels[i - 1] || scripts[size_t(i)] != scripts[size_t(i - 1)] ||
                    (!joins[size_t(i)] && faces[size_t(i)] != faces[size_t(i - 1)]);
        }
        if (!split) continue;
        ShapeRun(content, length, offset, runStart, i, levels[runStart] & 1,
                 scripts[size_t(runStart)]);
        runStart = i;
    }
}

// Shapes a run in windows of at most `piece` units, so a very long run never goes to HarfBuzz in
// one call. Each turn shapes from `at`, picks a cut, keeps the glyphs before it and goes on from
// there; what lies behind the cut is shaped again with the next window. Every turn moves `at`
// forward by at least one unit.
void TextLayoutEngine::Body::ShapeRun(const char16_t* content, int32_t length, int32_t offset,
                                      int32_t start, int32_t limit, bool rightToLeft,
                                      int32_t scriptCode) {
    TextLayoutResult& r = *out;
    const int32_t faceIndex = faces[size_t(start)];
    const Typeface* face = faceIndex >= 0 ? r.faces[size_t(faceIndex)].get() : nullptr;
    hb_font_t* font = face ? face->GetHarfBuzzFont() : nullptr;
    const unsigned upem = face ? hb_face_get_upem(face->GetHarfBuzzFace()) : 0;
    if (!font || upem == 0) {
        // No font at all: the run takes no space.
        for (int32_t i = start; i < limit; ++i) {
            // Each unit counts as a cluster, so lines can still break between graphemes; the
            // widths stay at the 0 that Layout assigned.
            clusterStarts[size_t(i)] = 1;
            r.measure[size_t(offset + i)].fontSize = r.spans[size_t(offset + i)].fontSize;
        }
        return;
    }

    const hb_direction_t direction = rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
    const char* shortName = script->getShortName(UScriptCode(scriptCode));
    const hb_script_t hbScript =
        shortName ? hb_script_from_string(shortName, -1) : HB_SCRIPT_COMMON;
    const int32_t piece = limits.piece;
    const int32_t cluster = limits.cluster;
    // What a window keeps beyond its cut, so that no lookup of the kept glyphs reached past
    // the window's end.
    const int32_t margin = std::min<int32_t>(piece / 4, 64);
    for (int32_t at = start; at < limit;) {
        // Looks for the end of the grapheme at `at`, but gives up once it is longer than the
        // cluster limit, so one endless run of combining marks is not scanned again and again.
        int32_t graphemeEnd = at + 1;
        while (graphemeEnd < limit && graphemeEnd - at <= cluster &&
               !graphemeStarts[size_t(graphemeEnd)])
            ++graphemeEnd;
        if (graphemeEnd - at > cluster) {
            // An overlong cluster: pieces of `cluster` units, never between a surrogate pair.
            int32_t end = at + cluster;
            if (U16_IS_TRAIL(content[end]) && U16_IS_LEAD(content[end - 1])) --end;
            ShapePiece(font, content, length, at, end, direction, hbScript);
            TakeGlyphs(font, upem, faceIndex, offset, at, end);
            at = end;
            continue;
        }
        int32_t end = limit;
        if (limit - at > piece) {
            // The window ends where a grapheme starts, moved back from the full size but never
            // into the first grapheme.
            end = at + piece;
            while (end > graphemeEnd && !graphemeStarts[size_t(end)]) --end;
        }
        ShapePiece(font, content, length, at, end, direction, hbScript);
        int32_t cut = end;
        if (end < limit) {
            // A window of 400 units is first searched from its 336th unit backwards. If nothing
            // fits there, the search is repeated without the margin, and if that fails the whole
            // window is kept. SafeCut and TakeGlyphs both read the buffer of the ShapePiece call
            // just made, so no other shaping may come between.
            cut = SafeCut(at, end, margin);
            if (cut <= at) cut = SafeCut(at, end, 0);
            if (cut <= at) cut = end;
        }
        TakeGlyphs(font, upem, faceIndex, offset, at, cut);
        at = cut;
    }

    // Every unit gets its size and type; line breaks, tabs and controls take their own widths.
    for (int32_t i = start; i < limit; ++i) {
        const size_t unit = size_t(offset + i);
        MeasureData& record = r.measure[unit];
        record.fontSize = r.spans[unit].fontSize;
        const char16_t c = content[i];
        // Set before the cluster test, so a space absorbed into a larger cluster is still known as
        // a space.
        if (c == kLayoutSpace) record.type = MEASURE_TYPE_SPACE;
        if (!clusterStarts[size_t(i)]) {
            record.width = 0;
            record.bounds = RectF{};
            continue;
        }
        if (c == kLayoutTab) {
            record.type = MEASURE_TYPE_TAB;
            hb_codepoint_t space = 0;
            // Four spaces in the unit's own size: an advance of 250 in an em of 1000 at size 36 is
            // 9 pixels, so the tab is 36 wide. A face without a space glyph gives a tab of width
            // 0.
            const float spaceAdvance = hb_font_get_nominal_glyph(font, kLayoutSpace, &space)
                                           ? float(hb_font_get_glyph_h_advance(font, space)) *
                                                 record.fontSize / float(upem)
                                           : 0;
            record.width = kTabSpaces * spaceAdvance;
            record.bounds = RectF{};
            // Whatever glyph the face returned for the tab is dropped, so no missing-glyph box is
            // painted in its place.
            r.unitGlyphs[unit] = UnitGlyphs{};
        } else if (IsZeroWidthControl(c)) {
            record.width = 0;
            record.bounds = RectF{};
            r.unitGlyphs[unit] = UnitGlyphs{};
        }
    }
}

void TextLayoutEngine::Body::ShapePiece(hb_font_t* font, const char16_t* content, int32_t length,
                                        int32_t start, int32_t limit, hb_direction_t direction,
                                        hb_script_t scriptTag) {
    // The whole content goes in as context, so joining at the piece's ends is as in the run.
    hb_buffer_clear_contents(buffer);
    // Clusters come back as indexes into the whole content rather than into the piece, which is
    // why SafeCut and TakeGlyphs can compare them with start and limit directly.
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(content), length, unsigned(start),
                        int(limit - start));
    hb_buffer_set_direction(buffer, direction);
    hb_buffer_set_script(buffer, scriptTag);
    // Fills in just what is still unset, such as the language; the direction and script given
    // above stay.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    ++stats.calls;
    stats.largestPiece = std::max(stats.largestPiece, limit - start);
}

int32_t TextLayoutEngine::Body::SafeCut(int32_t start, int32_t limit, int32_t margin) {
    // The last unit in (start, limit - margin], and before limit, that starts a grapheme and a
    // shaped cluster none of whose glyphs HarfBuzz marks unsafe to break before; start when
    // there is none.
    const int32_t last = limit - std::max<int32_t>(margin, 1);
    if (last <= start) return start;
    unsafeCuts.assign(size_t(limit - start), 2);  // 2: no cluster starts there
    unsigned glyphCount = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &glyphCount);
    for (unsigned g = 0; g < glyphCount; ++g) {
        const uint32_t c = infos[g].cluster;
        if (c < uint32_t(start) || c >= uint32_t(limit)) continue;
        uint8_t& mark = unsafeCuts[size_t(c) - size_t(start)];
        const bool unsafe =
            hb_glyph_info_get_glyph_flags(&infos[g]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK;
        // The first glyph of a cluster turns 2 into 0, and an unsafe glyph turns it into 1 for
        // good. A cluster thus counts as breakable only if all its glyphs are.
        if (mark == 2) mark = 0;
        if (unsafe) mark = 1;
    }
    for (int32_t c = last; c > start; --c)
        if (unsafeCuts[size_t(c - start)] == 0 && graphemeStarts[size_t(c)]) return c;
    return start;
}

// Copies the shaped glyphs of the clusters in [start, limit) into the result and measures each
// cluster. Glyphs behind the cut are passed over, as the next window delivers them again.
// Right-to-left runs arrive in visual order with falling cluster numbers, which does no harm
// because each unit records where its own glyphs begin.
void TextLayoutEngine::Body::TakeGlyphs(hb_font_t* font, unsigned upem, int32_t faceIndex,
                                        int32_t offset, int32_t start, int32_t limit) {
    TextLayoutResult& r = *out;
    unsigned glyphCount = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &glyphCount);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &glyphCount);

    // Glyphs of one cluster lie together; the cluster's advance and ink go to its first unit.
    for (unsigned g = 0; g < glyphCount;) {
        const uint32_t cluster = infos[g].cluster;
        const size_t unit = size_t(offset) + cluster;
        if (cluster < uint32_t(start) || cluster >= uint32_t(limit)) {
            ++g;
            continue;
        }
        clusterStarts[cluster] = 1;
        MeasureData& record = r.measure[unit];
        const CharSpan& span = r.spans[unit];
        // Shaped in font units; each cluster is scaled to its own size.
        const float scale = span.fontSize / float(upem);
        UnitGlyphs& unitGlyphs = r.unitGlyphs[unit];
        unitGlyphs.face = faceIndex;
        unitGlyphs.first = uint32_t(r.glyphs.size());
        unitGlyphs.count = 0;
        float pen = 0;
        RectF ink;
        bool any = false;
        for (; g < glyphCount && infos[g].cluster == cluster; ++g) {
            const hb_glyph_position_t& pos = positions[g];
            LaidOutGlyph glyph;
            glyph.id = infos[g].codepoint;
            // Positions are relative to the cluster's origin: x follows the pen, and y is negated
            // because HarfBuzz counts upwards. The line's position is added when the glyphs are
            // drawn.
            glyph.x = pen + float(pos.x_offset) * scale;
            glyph.y = -float(pos.y_offset) * scale;
            glyph.advance = float(pos.x_advance) * scale;
            hb_glyph_extents_t extents;
            // Blank glyphs such as spaces have no extents and must not stretch the ink, though
            // their advance still counts.
            if (hb_font_get_glyph_extents(font, glyph.id, &extents) && extents.width != 0 &&
                extents.height != 0) {
                const float left = glyph.x + float(extents.x_bearing) * scale;
                // HarfBuzz gives a negative height for ordinary glyphs. With a scale of 0.01, a
                // bearing of 700 and a height of -900, the ink runs from -7 to 2 around the
                // baseline.
                const float top = glyph.y - float(extents.y_bearing) * scale;
                UnionRect(&ink,
                          RectF{left, top, left + float(extents.width) * scale,
                                top - float(extents.height) * scale},
                          &any);
            }
            pen += glyph.advance;
            r.glyphs.push_back(glyph);
            ++unitGlyphs.count;
        }
        record.width = pen;
        if (any) {
            if (span.styleFlags & CHAR_STYLE_ITALIC) {
                // Ink from -20 to 4 shifts by 5 at the top and by -1 at the bottom, so the bounds
                // grow 5 to the right and 1 to the left. The advance does not change.
                const float a = kLayoutItalicSkew * ink.top, c = kLayoutItalicSkew * ink.bottom;
                ink.left += std::min(a, c);
                ink.right += std::max(a, c);
            }
            if (span.styleFlags & CHAR_STYLE_BOLD) {
                // Half of the widest stroke the painting uses, size / 24, so the bounds also cover
                // the thinner strokes of larger sizes. At 48 pixels it adds 1 on each side.
                const float outset = span.fontSize * kBoldOutset;
                ink = RectF{ink.left - outset, ink.top - outset, ink.right + outset,
                            ink.bottom + outset};
            }
            record.bounds = ink;
        }
    }
}

// Marks the units at which a grapheme starts, with one entry more than there are units, so that
// the end of the content can be asked about like any other place.
void TextLayoutEngine::Body::FindGraphemes(const char16_t* content, int32_t length) {
    graphemeStarts.assign(size_t(length) + 1, 0);
    UErrorCode error = U_ZERO_ERROR;
    ubrk_setText(graphemes, content, length, &error);
    if (U_SUCCESS(error)) {
        for (int32_t at = ubrk_first(graphemes); at != UBRK_DONE && at <= length;
             at = ubrk_next(graphemes))
            if (at >= 0) graphemeStarts[size_t(at)] = 1;
    } else {
        // Without ICU's rules only a surrogate pair holds together.
        for (int32_t i = 0; i < length; ++i)
            graphemeStarts[size_t(i)] =
                !(i > 0 && U16_IS_TRAIL(content[i]) && U16_IS_LEAD(content[i - 1]));
    }
    // Set whatever ICU reported: the content's two ends are boundaries in any case.
    graphemeStarts[0] = 1;
    graphemeStarts[size_t(length)] = 1;
}

void TextLayoutEngine::Body::FindBreaks(const char16_t* content, int32_t length, int32_t lead) {
    // Break opportunities and grapheme boundaries from ICU; a line may also end only where a
    // shaped cluster starts.
    UErrorCode error = U_ZERO_ERROR;
    std::vector<uint8_t>& flags = breaks;
    for (int32_t i = 0; i < length; ++i)
        flags[size_t(lead + i)] =
            graphemeStarts[size_t(i)] && clusterStarts[size_t(i)] ? BREAK_CLUSTER : 0;
    // The first content unit can begin a line even if no cluster was recorded there.
    flags[size_t(lead)] |= BREAK_CLUSTER;
    ubrk_setText(lineBreaks, content, length, &error);
    if (U_FAILURE(error)) {
        ENGINE_LOG("TextView failure line breaks status = %d", int(error));
        // Without line rules the flags set above remain, so the layout goes on with cluster
        // boundaries alone instead of failing.
        return;
    }
    for (int32_t at = ubrk_first(lineBreaks); at != UBRK_DONE && at < length;
         at = ubrk_next(lineBreaks))
        if (at > 0) flags[size_t(lead + at)] |= BREAK_LINE;
}

// Writes the units first to last, both included and counted from the paragraph's start, in the
// order they stand from left to right. This is asked per line rather than once per paragraph,
// because the reordering, trailing spaces included, depends on where the line ends.
void TextLayoutEngine::Body::LineOrder(int32_t lead, int32_t contentLength, bool rightToLeft,
                                       int first, int last, int32_t* order) {
    const int n = last - first + 1;
    const bool hasLead = lead && first == 0;
    // The bidi object never saw the leading break, so its indexes lie `lead` lower. With a lead of
    // 1, units 0 to 4 are the content [0, 4).
    const int32_t contentFirst = std::max(first, lead) - lead;
    const int32_t contentLimit = last + 1 - lead;
    int k = 0;
    // The break stands at the line's starting side: first from the left here, last for
    // right-to-left. A break followed by three Hebrew letters gives the order 3, 2, 1, 0.
    if (hasLead && !rightToLeft) order[k++] = 0;
    // A line that holds just the break has no content to reorder.
    if (contentLimit > contentFirst && contentLimit <= contentLength) {
        const int32_t lineLength = contentLimit - contentFirst;
        UErrorCode error = U_ZERO_ERROR;
        bidi->setLine(paragraphBidi, contentFirst, contentLimit, lineBidi, &error);
        if (U_SUCCESS(error)) {
            visualMap.resize(size_t(lineLength));
            bidi->getVisualMap(lineBidi, visualMap.data(), &error);
        }
        if (U_SUCCESS(error)) {
            for (int32_t v = 0; v < lineLength; ++v) {
                const int32_t logical = visualMap[size_t(v)];
                order[k++] =
                    (logical >= 0 && logical < lineLength ? logical : v) + contentFirst + lead;
            }
        } else {
            ENGINE_LOG("TextView failure setLine status = %d", int(error));
            for (int32_t v = 0; v < lineLength; ++v) order[k++] = v + contentFirst + lead;
        }
    }
    if (hasLead && rightToLeft) order[k++] = 0;
    // Fills any places still open in text order, so the caller finds all n entries set whatever
    // happened above.
    while (k < n) {
        order[k] = first + k;
        ++k;
    }
}

}  // namespace Orvi
