// The span and paragraph lists of a text box and the whole-text style shortcuts built on them.
#include <cstring>

#include "ObjectBase/ObjectBaseImpl.h"
#include "ObjectTextBox/ObjectTextBoxImpl.h"
#include "ObjectTextBox/RecordWalk.h"
#include "_Common/DocLog.h"
#include "_Common/Geometry.h"
#include "orvi/Handle.h"
#include "orvi/ObjectTextBox.h"

namespace Orvi {

namespace {

// A name must fit the byte form's 16-bit byte count (its UTF-8 with the NUL).
bool NameFits(const Span& span) {
    // A span that owns no name, or whose name is null, has nothing to measure and passes. SetFont
    // with a null name therefore gets through this check.
    if (!span.OwnsName() || !span.value.name) return true;
    return span.value.name->GetUTF8Size() <= kTextBoxMaxCount;
}

// A null list counts as empty and passes. The walk has to advance on each turn together with the
// index, null records included, or Current() would no longer be the record at i.
bool NamesFit(const List* list) {
    const int count = list ? list->GetCount() : 0;
    TextRecords::RecordWalk<const List> walk(list);
    for (int i = 0; i < count; ++i, walk.Next()) {
        const auto* span = static_cast<const Span*>(walk.Current());
        if (span && !NameFits(*span)) return false;
    }
    return true;
}

// Matches by value, so the caller's span need not be a record of the list. The index is that of
// the first match when duplicates exist, and -1 stands for no match or a null list.
int FirstEqualSpan(const List* list, const Span& span) {
    const int count = list ? list->GetCount() : 0;
    TextRecords::RecordWalk<const List> walk(list);
    for (int i = 0; i < count; ++i, walk.Next()) {
        const auto* e = static_cast<const Span*>(walk.Current());
        if (e && TextRecords::EqualSpans(*e, span)) return i;
    }
    return -1;
}

// Paragraph twin of FirstEqualSpan, with the same meaning of -1 and the same choice of the first
// duplicate.
int FirstEqualParagraph(const List* list, const Paragraph& p) {
    const int count = list ? list->GetCount() : 0;
    TextRecords::RecordWalk<const List> walk(list);
    for (int i = 0; i < count; ++i, walk.Next()) {
        const auto* e = static_cast<const Paragraph*>(walk.Current());
        if (e && TextRecords::EqualParagraphs(*e, p)) return i;
    }
    return -1;
}

// Reads the byte at the lowest address of a value, whichever member was written last. On a
// little-endian machine a number of 1 gives 1 and a number of 256 gives 0, so only small numbers
// survive this reading.
uint8_t FirstByte(const void* value) {
    uint8_t b = 0;
    std::memcpy(&b, value, 1);
    return b;
}

// The first found record of a kind at the cursor, or null.
const Span* SpanAtCursor(const ObjectTextBox* box, int type) {
    // FindSpans refills the box's one result list, so every getter built on this helper also
    // changes the list that an earlier FindSpans call handed to its caller.
    const List* found = box->FindSpans(box->GetCursorPos(), box->GetCursorPos());
    for (int i = 0; found && i < found->GetCount(); ++i) {
        const auto* s = static_cast<const Span*>(found->Get(i));
        // List order decides between neighbours. With spans [0,5] and [5,9] of one kind and the
        // cursor at 5, both are found and the one stored first is returned.
        if (s && s->type == type) return s;
    }
    return nullptr;
}

// Works like SpanAtCursor but goes through FindParagraphs, and so overwrites the paragraph result
// list instead of the span one.
const Paragraph* ParagraphAtCursor(const ObjectTextBox* box, int type) {
    const List* found = box->FindParagraphs(box->GetCursorPos(), box->GetCursorPos());
    for (int i = 0; found && i < found->GetCount(); ++i) {
        const auto* p = static_cast<const Paragraph*>(found->Get(i));
        if (p && p->type == type) return p;
    }
    return nullptr;
}

// A record over the whole current text [0, length].
Span WholeSpan(const ObjectTextBoxImpl& b, int type) {
    // The value is left for the caller to fill in before the span is appended. On an empty text
    // the range is [0,0], which AppendSpan treats as an empty span when it records.
    Span s;
    s.type = type;
    s.start = 0;
    s.end = static_cast<uint16_t>(b.TextLength());
    s.intervalType = 1;
    s.reserved = 0;
    return s;
}

Paragraph WholeParagraph(const ObjectTextBoxImpl& b, int type) {
    Paragraph p;
    p.type = type;
    p.start = 0;
    p.end = static_cast<uint16_t>(b.TextLength());
    // Gives the whole value a known start, because the alignment and line spacing setters
    // afterwards write only its one-byte flag.
    p.value.number = 0;
    p.spacing = 0;
    return p;
}

bool OutOfRange() {
    return ORVI_FAIL(kSilentFail, E_OUT_OF_RANGE);
}

bool InvalidArg() {
    return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Spans

bool ObjectTextBox::SetSpan(List* spans) {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectTextBoxImpl& b = *m_impl;
    // Setting an equal list counts as success but leaves the changed mark alone and records no
    // undo step.
    if (TextRecords::SameSpanLists(spans, b.spans.Get())) return true;
    // Checked before anything is built, so one overlong name rejects the whole list and the box
    // keeps its spans.
    if (!NamesFit(spans)) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "SetSpan: a name too long");
    ORVI_DOC_LOG("ObjectTextBox(%d)  SetSpan()", GetRuntimeHandle());
    // Stays null when the input is null or empty, so clearing the spans stores no list at all
    // rather than an empty one.
    SpanList fresh;
    if (spans && spans->GetCount() > 0) {
        fresh.reset(NewRecordList());
        if (!fresh) return false;
        const int count = spans->GetCount();
        TextRecords::RecordWalk<const List> walk(spans);
        // The stored list is built by merging the input records one after another, in their order.
        // The caller's list itself is never installed, and a merge that fails drops the partial
        // result while the box is still untouched.
        TextRecords::SpanRun run(fresh.get());
        for (int i = 0; i < count; ++i, walk.Next()) {
            const auto* span = static_cast<const Span*>(walk.Current());
            if (span && !run.Merge(*span)) return false;
        }
    }
    // Has to be measured before the swap. The recorded area joins it with the rectangle measured
    // afterwards, so it covers the text both as it was and as it becomes.
    const RectF drawnBefore = GetDrawnRect();
    // The former list now belongs to this local, which keeps it alive until the command has been
    // recorded. When nothing is recorded it is released on return.
    SpanList old = b.spans.Replace(fresh.release());
    b.changed = true;
    if (!b.IsRecording()) return true;
    HistoryData undo, redo;
    undo.w[0].SetPtr(old.get());
    redo.w[0].SetPtr(b.spans.Get());
    return Doc::RecordTextBoxCommand(&b, COMMAND_TEXT_SPANS, undo, redo,
                                     Doc::UnionOf(drawnBefore, GetDrawnRect()));
}

const List* ObjectTextBox::GetSpans() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    // This is the box's own list, or null when it has none. A later SetSpan or AppendSpan can
    // replace and release it, so the pointer must not be kept across edits.
    return m_impl->spans.Get();
}

const List* ObjectTextBox::FindSpans(int start, int end) const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    List& found = m_impl->foundSpans;
    // Cleared before the range is checked, so even a call with a bad range empties the previous
    // result.
    found.RemoveAll();
    const List* spans = m_impl->spans.Get();
    if (end < start || start < 0 || end < 0 || !spans) return nullptr;
    for (int i = 0; i < spans->GetCount(); ++i) {
        auto* r = static_cast<Span*>(spans->Get(i));
        if (!r) continue;
        const int s = r->start, e = r->end;
        // The three cases are a span that starts before the range and reaches it, one that lies
        // inside it, and one that starts in it and runs past. Touching ends count: span [2,5] is
        // found for 2..2 and for 5..5, but not for 6..6.
        if ((s < start && e >= start) || (s >= start && e <= end) || (s <= end && e > end)) {
            if (!found.Add(r)) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
        }
    }
    // No match is reported as null, not as an empty list, so callers must test the pointer before
    // reading a count.
    return found.GetCount() > 0 ? &found : nullptr;
}

bool ObjectTextBox::RemoveSpan(const TextSpanInfo* span) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!span) return InvalidArg();
    ObjectTextBoxImpl& b = *m_impl;
    // Looks the span up by value and removes only the first equal record. Further duplicates need
    // further calls.
    const int index = FirstEqualSpan(b.spans.Get(), *span);
    if (index < 0) {
        return ORVI_FAIL(kSilentFail, E_DATA_NOT_FOUND);
    }
    const bool recording = b.IsRecording();
    std::unique_ptr<Span, void (*)(Span*)> undoCopy(nullptr, &Span::Release);
    std::unique_ptr<Span, void (*)(Span*)> redoCopy(nullptr, &Span::Release);
    // The copies are made before the removal for two reasons: running out of memory here leaves
    // the list whole, and the argument may be the very record about to be released, for instance
    // one obtained from FindSpans.
    if (recording) {
        undoCopy.reset(Span::Clone(span));
        redoCopy.reset(Span::Clone(span));
        if (!undoCopy || !redoCopy) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        undoCopy->reserved = redoCopy->reserved = 0;
    }
    const RectF drawnBefore = GetDrawnRect();
    // Fetched first, because once the entry is removed the same index refers to the following
    // record. Removing the entry and releasing the record are separate steps.
    auto* removed = static_cast<Span*>(b.spans.Get()->Get(index));
    b.spans.Edit()->Remove(index);
    Span::Release(removed);
    b.changed = true;
    if (!recording) return true;
    HistoryData undo, redo;
    // The unique pointers release both clones on return, so these pointers are good only for the
    // duration of the recording call.
    undo.w[0].SetPtr(undoCopy.get());
    redo.w[0].SetPtr(redoCopy.get());
    return Doc::RecordTextBoxCommand(&b, COMMAND_TEXT_REMOVE_SPAN, undo, redo,
                                     Doc::UnionOf(drawnBefore, GetDrawnRect()));
}

bool ObjectTextBox::AppendSpan(const TextSpanInfo* span) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!span) return InvalidArg();
    if (!NameFits(*span)) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "AppendSpan: name too long");
    ObjectTextBoxImpl& b = *m_impl;
    if (!b.IsRecording()) {
        // Nothing to undo: a span after every record of its kind (which no record can already
        // cover) is appended in place without walking the list.
        bool appended = false;
        // Two results come back: a false return is a failure, while appended left false only means
        // that this shortcut did not apply and the slower paths below must decide.
        if (!b.spans.AppendAfterAll(*span, &appended)) return false;
        if (appended) {
            b.changed = true;
            return true;
        }
    }
    // A span already in effect is reported as success, with no changed mark and no undo step.
    if (TextRecords::SpanAlreadyThere(b.spans.Get(), *span)) {
        ORVI_DOC_LOG("AppendSpan - E_ALREADY_SET");
        return true;
    }
    // Merging in place is limited to the time when no history is recorded, since an undo step
    // needs the old list as a whole.
    if (!b.IsRecording() && TextRecords::MergeOnlyAdds(b.spans.Get(), *span)) {
        // Nothing the merge could leave half-done: merge in place rather than copying every
        // span of the box for each one added.
        if (!TextRecords::MergeSpan(b.spans.Edit(), *span)) return false;
        b.changed = true;
        return true;
    }
    // The merge works on a clone, so a failure halfway leaves the box's list as it was, and the
    // untouched old list can serve as the undo state. A box without spans starts from a new list.
    SpanList fresh(b.spans.Get() ? CloneSpanList(b.spans.Get()) : NewRecordList());
    if (!fresh || !TextRecords::MergeSpan(fresh.get(), *span)) return false;
    const RectF drawnBefore = GetDrawnRect();
    SpanList old = b.spans.Replace(fresh.release());
    b.changed = true;
    if (!b.IsRecording()) return true;
    HistoryData undo, redo;
    undo.w[0].SetPtr(old.get());
    redo.w[0].SetPtr(b.spans.Get());
    // The last argument is false for an empty span, where start equals end. The whole-text setters
    // produce one on an empty box, since their range is then [0,0].
    return Doc::RecordTextBoxCommand(&b, COMMAND_TEXT_SPANS, undo, redo,
                                     Doc::UnionOf(drawnBefore, GetDrawnRect()),
                                     span->start != span->end);
}

// ---------------------------------------------------------------------------------------------
// Paragraphs

bool ObjectTextBox::SetParagraph(List* paragraphs) {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectTextBoxImpl& b = *m_impl;
    // As with spans, an equal list ends the call without a changed mark or an undo step.
    if (TextRecords::SameParagraphLists(paragraphs, b.paragraphs)) {
        ORVI_DOC_LOG("SetPrev : Same para List");
        return true;
    }
    ORVI_DOC_LOG("ObjectTextBox(%d)  SetParagraph()", GetRuntimeHandle());
    // Remains null for null or empty input, and the box then holds a null paragraph pointer. The
    // other methods here allow for that.
    ParagraphList fresh;
    if (paragraphs && paragraphs->GetCount() > 0) {
        fresh.reset(NewRecordList());
        if (!fresh) return false;
        const int count = paragraphs->GetCount();
        TextRecords::RecordWalk<const List> walk(paragraphs);
        for (int i = 0; i < count; ++i, walk.Next()) {
            const auto* p = static_cast<const Paragraph*>(walk.Current());
            if (p && !TextRecords::MergeParagraph(fresh.get(), *p)) return false;
        }
    }
    const RectF drawnBefore = GetDrawnRect();
    // The box holds its paragraph list as a raw pointer. The local must take over the old list
    // before the next line overwrites that pointer, or the list would leak and undo would have
    // nothing to refer to.
    ParagraphList old(b.paragraphs);
    b.paragraphs = fresh.release();
    b.changed = true;
    if (!b.IsRecording()) return true;
    HistoryData undo, redo;
    undo.w[0].SetPtr(old.get());
    redo.w[0].SetPtr(b.paragraphs);
    return Doc::RecordTextBoxCommand(&b, COMMAND_TEXT_PARAGRAPHS, undo, redo, drawnBefore);
}

const List* ObjectTextBox::GetParagraphs() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    // Hands out the box's own list, or null if there is none. It goes stale once SetParagraph or
    // AppendParagraph installs a new one.
    return m_impl->paragraphs;
}

const List* ObjectTextBox::FindParagraphs(int start, int end) const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    ORVI_DOC_LOG("FindParagraphs - startPos : %d / emdPos : %d", start, end);
    // Paragraph results have their own list, so this search does not disturb what FindSpans
    // returned.
    List& found = m_impl->foundParagraphs;
    found.RemoveAll();
    const List* paragraphs = m_impl->paragraphs;
    if (end < start || start < 0 || end < 0 || !paragraphs) return nullptr;
    for (int i = 0; i < paragraphs->GetCount(); ++i) {
        auto* r = static_cast<Paragraph*>(paragraphs->Get(i));
        if (!r) continue;
        const int s = r->start, e = r->end;
        // Same overlap rule as in FindSpans, with touching ends included: paragraph [0,10] is
        // found for 10..12 but not for 11..12.
        if ((s < start && e >= start) || (s >= start && e <= end) || (s <= end && e > end)) {
            if (!found.Add(r)) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
        }
    }
    return found.GetCount() > 0 ? &found : nullptr;
}

bool ObjectTextBox::RemoveParagraph(TextParagraphInfo* paragraph) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!paragraph) return InvalidArg();
    ObjectTextBoxImpl& b = *m_impl;
    const int index = FirstEqualParagraph(b.paragraphs, *paragraph);
    if (index < 0) {
        return ORVI_FAIL(kSilentFail, E_DATA_NOT_FOUND);
    }
    // Copied while the argument is certain to be readable, since it may point at the record
    // released below. Both history sides refer to this local, which lasts until the command is
    // recorded.
    const Paragraph copy = *paragraph;
    const RectF drawnBefore = GetDrawnRect();
    // The list cannot be null here, because a null list gives index -1 and has already returned.
    auto* removed = static_cast<Paragraph*>(b.paragraphs->Get(index));
    b.paragraphs->Remove(index);
    Paragraph::Release(removed);
    b.changed = true;
    if (!b.IsRecording()) return true;
    HistoryData undo, redo;
    undo.w[0].SetPtr(&copy);
    redo.w[0].SetPtr(&copy);
    return Doc::RecordTextBoxCommand(&b, COMMAND_TEXT_REMOVE_PARAGRAPH, undo, redo,
                                     Doc::UnionOf(drawnBefore, GetDrawnRect()));
}

bool ObjectTextBox::AppendParagraph(TextParagraphInfo* paragraph) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!paragraph) return InvalidArg();
    ObjectTextBoxImpl& b = *m_impl;
    if (TextRecords::ParagraphAlreadyThere(b.paragraphs, *paragraph)) {
        ORVI_DOC_LOG("AppendParagraph - E_ALREADY_SET");
        return true;
    }
    // Paragraphs are merged into a clone whether or not history is recorded. If the merge fails,
    // the box still has its old list.
    ParagraphList fresh(b.paragraphs ? CloneParagraphList(b.paragraphs) : NewRecordList());
    if (!fresh || !TextRecords::MergeParagraph(fresh.get(), *paragraph)) return false;
    const RectF drawnBefore = GetDrawnRect();
    // Takes ownership of the old list before the pointer is overwritten and holds it to the end of
    // the call. A paragraph argument that points into that list thus stays readable for the last
    // argument below.
    ParagraphList old(b.paragraphs);
    b.paragraphs = fresh.release();
    b.changed = true;
    if (!b.IsRecording()) return true;
    HistoryData undo, redo;
    undo.w[0].SetPtr(old.get());
    redo.w[0].SetPtr(b.paragraphs);
    return Doc::RecordTextBoxCommand(&b, COMMAND_TEXT_PARAGRAPHS, undo, redo,
                                     Doc::UnionOf(drawnBefore, GetDrawnRect()),
                                     paragraph->start != paragraph->end);
}

// ---------------------------------------------------------------------------------------------
// Whole-text styles

bool ObjectTextBox::SetTextColor(unsigned long color) {
    ORVI_BODY_OR(false, Doc::kFail);
    Span s = WholeSpan(*m_impl, SPAN_TYPE_FOREGROUND_COLOR);
    // Only the low 32 bits are kept, which matters where unsigned long has 64 bits: 0x1FF000000 is
    // stored as 0xFF000000.
    s.value.color = static_cast<uint32_t>(color);
    return AppendSpan(&s);
}

unsigned long ObjectTextBox::GetTextColor() const {
    ORVI_BODY_OR(0xFF000000ul, Doc::kFail);
    // The setter covers the whole text but the getter looks only at the cursor. Once spans of
    // different colors exist, the answer depends on where the cursor stands, and the default is
    // returned where no color span touches it.
    const Span* s = SpanAtCursor(this, SPAN_TYPE_FOREGROUND_COLOR);
    return s ? s->value.color : 0xFF000000ul;
}

bool ObjectTextBox::SetBackgroundColor(unsigned long color) {
    ORVI_BODY_OR(false, Doc::kFail);
    Span s = WholeSpan(*m_impl, SPAN_TYPE_BACKGROUND_COLOR);
    s.value.color = static_cast<uint32_t>(color);
    return AppendSpan(&s);
}

unsigned long ObjectTextBox::GetBackgroundColor() const {
    ORVI_BODY_OR(0x00FFFFFFul, Doc::kFail);
    const Span* s = SpanAtCursor(this, SPAN_TYPE_BACKGROUND_COLOR);
    return s ? s->value.color : 0x00FFFFFFul;
}

bool ObjectTextBox::SetFontSize(float size) {
    ORVI_BODY_OR(false, Doc::kFail);
    // Written as a negated comparison so that NaN is rejected as well; a test for size < 0 would
    // let it through. Zero is accepted.
    if (!(size >= 0)) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    Span s = WholeSpan(*m_impl, SPAN_TYPE_FONT_SIZE);
    s.value.size = size;
    return AppendSpan(&s);
}

float ObjectTextBox::GetFontSize() const {
    ORVI_BODY_OR(10.0f, Doc::kFail);
    const Span* s = SpanAtCursor(this, SPAN_TYPE_FONT_SIZE);
    return s ? s->value.size : 10.0f;
}

bool ObjectTextBox::SetFont(const String* name) {
    ORVI_BODY_OR(false, Doc::kFail);
    // AppendSpan stores its own copy of the name.
    Span s = WholeSpan(*m_impl, SPAN_TYPE_FONT_NAME);
    s.value.name = const_cast<String*>(name);
    return AppendSpan(&s);
}

const String* ObjectTextBox::GetFont() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    const Span* s = SpanAtCursor(this, SPAN_TYPE_FONT_NAME);
    // The string belongs to the box's span, so the pointer lasts no longer than that record. Null
    // means that no font span touches the cursor, or that the span's name is null.
    return s ? s->value.name : nullptr;
}

bool ObjectTextBox::SetTextDirection(DirectionType direction) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (direction < 0 || direction > 1) return OutOfRange();
    Span s = WholeSpan(*m_impl, SPAN_TYPE_TEXT_DIRECTION);
    s.value.number = direction;
    return AppendSpan(&s);
}

ObjectTextBox::DirectionType ObjectTextBox::GetTextDirection() const {
    ORVI_BODY_OR(DIRECTION_LEFT_TO_RIGHT, Doc::kFail);
    const Span* s = SpanAtCursor(this, SPAN_TYPE_TEXT_DIRECTION);
    const int v = s ? s->value.number : 0;
    // Spans can also arrive through SetSpan or AppendSpan without passing the setter's range
    // check, so a stored number such as 5 is read as 0.
    return static_cast<DirectionType>(v < 2 ? v : 0);
}

bool ObjectTextBox::SetTextStyle(char style) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (style < 0 || style > STYLE_MASK) return InvalidArg();
    ObjectTextBoxImpl& b = *m_impl;
    // Picks the spans that switch a style on. Bold and italic need a first byte of exactly 1,
    // underline any nonzero one, shadow counts by its mere presence, and strikethrough looks at
    // the whole number. A bold span whose first byte is 0 is therefore left in the list.
    auto carriesStyle = [](const Span& s) {
        const uint8_t first = FirstByte(&s.value);
        switch (s.type) {
            case SPAN_TYPE_BOLD:
            case SPAN_TYPE_ITALIC:
                return first == 1;
            case SPAN_TYPE_UNDERLINE:
                return first != 0;
            case SPAN_TYPE_SHADOW:
                return true;
            case SPAN_TYPE_STRIKETHROUGH:
                return s.value.number != 0;
            default:
                return false;
        }
    };
    // The index moves only past records that stay, since a removal shifts the next one into the
    // same place. With bold, color, italic: bold goes at 0, color is then at 0 and is skipped, and
    // italic goes at 1. The list is fetched anew each time because RemoveSpan edits it.
    for (int i = 0; b.spans.Get() && i < b.spans.Get()->GetCount();) {
        const auto* s = static_cast<const Span*>(b.spans.Get()->Get(i));
        if (!s || !carriesStyle(*s)) {
            ++i;
            continue;
        }
        const Span copy = *s;  // style kinds own no name
        // Stepping over a record that could not be removed keeps the loop from trying it forever.
        if (!RemoveSpan(&copy)) ++i;
    }
    struct Bit {
        unsigned char bit;
        int type;
        int value;
    };
    // Both strike bits use the same span kind and differ only in the number. If both are set, the
    // double one is appended after the single one over the same range.
    static const Bit kBits[] = {
        {STYLE_BOLD, SPAN_TYPE_BOLD, 1},
        {STYLE_ITALIC, SPAN_TYPE_ITALIC, 1},
        {STYLE_UNDERLINE, SPAN_TYPE_UNDERLINE, 1},
        {STYLE_SHADOW, SPAN_TYPE_SHADOW, 1},
        {STYLE_STRIKE_SINGLE, SPAN_TYPE_STRIKETHROUGH, 1},
        {STYLE_STRIKE_DOUBLE, SPAN_TYPE_STRIKETHROUGH, 2},
    };
    for (const Bit& bit : kBits) {
        if (!(style & bit.bit)) continue;
        Span s = WholeSpan(b, bit.type);
        s.value.number = bit.value;
        // Each append, like each removal above, is a command of its own while history is recorded.
        // A failure here stops at once and leaves the steps already done in place.
        if (!AppendSpan(&s)) return false;
    }
    return true;
}

char ObjectTextBox::GetTextStyle() const {
    ORVI_BODY_OR(0, Doc::kFail);
    // Unlike the other getters, this one gathers all the spans at the cursor instead of stopping
    // at the first. With bold on [0,4] and italic on [4,9], a cursor at 4 reports both styles.
    const List* found = FindSpans(m_impl->cursor, m_impl->cursor);
    unsigned char style = 0;
    for (int i = 0; found && i < found->GetCount(); ++i) {
        const auto* s = static_cast<const Span*>(found->Get(i));
        if (!s) continue;
        const uint8_t first = FirstByte(&s->value);
        if (s->type == SPAN_TYPE_BOLD && first == 1) style |= STYLE_BOLD;
        if (s->type == SPAN_TYPE_ITALIC && first == 1) style |= STYLE_ITALIC;
        if (s->type == SPAN_TYPE_UNDERLINE && first != 0) style |= STYLE_UNDERLINE;
        if (s->type == SPAN_TYPE_SHADOW) style |= STYLE_SHADOW;
        // Strikethrough is matched on the exact number, so a value of 3 sets neither bit, although
        // SetTextStyle would still remove such a span.
        if (s->type == SPAN_TYPE_STRIKETHROUGH && s->value.number == 1) {
            style |= STYLE_STRIKE_SINGLE;
        }
        if (s->type == SPAN_TYPE_STRIKETHROUGH && s->value.number == 2) {
            style |= STYLE_STRIKE_DOUBLE;
        }
    }
    return static_cast<char>(style);
}

bool ObjectTextBox::SetLetterSpacing(int spacing) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (spacing < 0) return OutOfRange();
    Span s = WholeSpan(*m_impl, SPAN_TYPE_LETTER_SPACING);
    s.value.number = spacing;
    return AppendSpan(&s);
}

int ObjectTextBox::GetLetterSpacing() const {
    ORVI_BODY_OR(0, Doc::kFail);
    const Span* s = SpanAtCursor(this, SPAN_TYPE_LETTER_SPACING);
    return s ? s->value.number : 0;
}

bool ObjectTextBox::SetSubscriptType(SubscriptType type) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (type < 0 || type > 2) return OutOfRange();
    Span s = WholeSpan(*m_impl, SPAN_TYPE_SUBSCRIPT);
    s.value.number = type;
    return AppendSpan(&s);
}

ObjectTextBox::SubscriptType ObjectTextBox::GetSubscriptType() const {
    ORVI_BODY_OR(SUBSCRIPT_NONE, Doc::kFail);
    const Span* s = SpanAtCursor(this, SPAN_TYPE_SUBSCRIPT);
    const int v = s ? s->value.number : 0;
    // Numbers of 3 and above fall back to 0, keeping them within the upper limit that the setter
    // enforces.
    return static_cast<SubscriptType>(v < 3 ? v : 0);
}

bool ObjectTextBox::SetTextParagraphStyle(ParagraphStyle style) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (style < 0 || style > 6) return InvalidArg();
    Paragraph p = WholeParagraph(*m_impl, PARAGRAPH_TYPE_STYLE);
    p.value.number = style;
    return AppendParagraph(&p);
}

ObjectTextBox::ParagraphStyle ObjectTextBox::GetTextParagraphStyle() const {
    ORVI_BODY_OR(PARAGRAPH_STYLE_0, Doc::kFail);
    const Paragraph* p = ParagraphAtCursor(this, PARAGRAPH_TYPE_STYLE);
    const int v = p ? p->value.number : 0;
    // The setter accepts 0 to 6; a stored number of 7 or more reads as 0.
    return static_cast<ParagraphStyle>(v < 7 ? v : 0);
}

bool ObjectTextBox::SetTextAlignment(AlignType align) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (align < 0 || align > 3) return InvalidArg();
    Paragraph p = WholeParagraph(*m_impl, PARAGRAPH_TYPE_ALIGN);
    p.value.flag = static_cast<uint8_t>(align);
    return AppendParagraph(&p);
}

ObjectTextBox::AlignType ObjectTextBox::GetTextAlignment() const {
    ORVI_BODY_OR(ALIGN_LEFT, Doc::kFail);
    const Paragraph* p = ParagraphAtCursor(this, PARAGRAPH_TYPE_ALIGN);
    // Alignment is stored in the one-byte flag, so it is read back as a single byte, not as
    // number. A flag of 2 gives 2, and a flag of 9 gives 0.
    const int v = p ? static_cast<signed char>(FirstByte(&p->value)) : 0;
    return static_cast<AlignType>(v < 4 ? v : 0);
}

bool ObjectTextBox::SetTextLineSpacingInfo(LineSpacingType type, float spacing) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (type < 0 || type > 1) return InvalidArg();
    Paragraph p = WholeParagraph(*m_impl, PARAGRAPH_TYPE_LINE_SPACING);
    p.value.flag = static_cast<uint8_t>(type);
    // The type and the amount share one record, so they are always set together, and the two
    // getters below read different fields of the same paragraph.
    p.spacing = spacing;
    return AppendParagraph(&p);
}

ObjectTextBox::LineSpacingType ObjectTextBox::GetTextLineSpacingType() const {
    ORVI_BODY_OR(LINE_SPACING_PIXEL, Doc::kFail);
    const Paragraph* p = ParagraphAtCursor(this, PARAGRAPH_TYPE_LINE_SPACING);
    const int v = p ? static_cast<signed char>(FirstByte(&p->value)) : 0;
    return static_cast<LineSpacingType>(v < 2 ? v : 0);
}

float ObjectTextBox::GetTextLineSpacing() const {
    ORVI_BODY_OR(0.0f, Doc::kFail);
    const Paragraph* p = ParagraphAtCursor(this, PARAGRAPH_TYPE_LINE_SPACING);
    return p ? p->spacing : 0.0f;
}

bool ObjectTextBox::SetTextIndentLevel(int level) {
    ORVI_BODY_OR(false, Doc::kFail);
    Paragraph p = WholeParagraph(*m_impl, PARAGRAPH_TYPE_INDENT);
    p.value.number = level;
    return AppendParagraph(&p);
}

int ObjectTextBox::GetTextIndentLevel() const {
    ORVI_BODY_OR(0, Doc::kFail);
    const Paragraph* p = ParagraphAtCursor(this, PARAGRAPH_TYPE_INDENT);
    // The level comes back as stored, without the fallback to 0 that the enum getters apply to
    // large numbers.
    return p ? p->value.number : 0;
}

bool ObjectTextBox::SetBulletType(BulletType type) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (type < 0 || type > 7) return OutOfRange();
    Paragraph p = WholeParagraph(*m_impl, PARAGRAPH_TYPE_BULLET);
    p.value.number = type;
    return AppendParagraph(&p);
}

ObjectTextBox::BulletType ObjectTextBox::GetBulletType() const {
    ORVI_BODY_OR(BULLET_NONE, Doc::kFail);
    const Paragraph* p = ParagraphAtCursor(this, PARAGRAPH_TYPE_BULLET);
    const int v = p ? p->value.number : 0;
    // The bound mirrors the setter's range of 0 to 7, so 7 is returned as it is and 8 becomes 0.
    return static_cast<BulletType>(v < 8 ? v : 0);
}

}  // namespace Orvi
