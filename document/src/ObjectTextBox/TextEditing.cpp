// In-place editing of a text box: insertion, removal, replacement and the cursor. Every edit
// prepares the new text and the shifted span and paragraph lists before the box changes, so an
// edit that cannot complete changes nothing.
#include <algorithm>
#include <cstdint>
#include <new>

#include "ObjectBase/ObjectBaseImpl.h"
#include "ObjectTextBox/ObjectTextBoxImpl.h"
#include "_Common/DocLog.h"
#include "_Common/Geometry.h"
#include "orvi/Handle.h"
#include "orvi/ObjectTextBox.h"

namespace Orvi {

namespace {

bool IsHighSurrogate(unsigned short unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// How many of the first wanted units fit without leaving half a surrogate pair.
int FittingUnits(const unsigned short* units, int wanted, int room) {
    // Text that fits is taken whole; the pair check matters once something is cut off. With wanted
    // 5 and room 3, keep starts at 3 and drops to 2 if units[2] is a high surrogate. With room 1
    // in front of such a pair the result is 0, which InsertText reports as a failure.
    if (wanted <= room) return wanted;
    int keep = std::max(room, 0);
    if (keep > 0 && IsHighSurrogate(units[keep - 1])) --keep;
    return keep;
}

// A new String of the units [0, start) + insert + [start + removed, length) of the text.
std::unique_ptr<String> Splice(const String* text, int start, int removed,
                               const unsigned short* insert, int inserted) {
    std::unique_ptr<String> out(new (std::nothrow) String());
    const int length = text ? text->GetLength() : 0;
    if (!out || !out->Construct(length - removed + inserted + 1)) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
    }
    // A missing text counts as length 0 with null units. The one caller that allows it,
    // InsertText, then passes start 0 and removed 0, so neither loop over units touches the
    // pointer.
    const unsigned short* units = text ? text->GetPointer() : nullptr;
    bool ok = true;
    for (int i = 0; ok && i < start; ++i) ok = out->Append(units[i]);
    for (int i = 0; ok && i < inserted; ++i) ok = out->Append(insert[i]);
    for (int i = start + removed; ok && i < length; ++i) ok = out->Append(units[i]);
    if (!ok) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
    return out;
}

// The state an edit leaves, prepared in full before it is committed.
struct EditResult {
    std::unique_ptr<String> text;
    SpanList spans;
    ParagraphList paragraphs;
    int32_t cursor = 0;
};

}  // namespace

// Commits a prepared edit and records it as one command of the type; the result of recording
// (true without a history).
static bool CommitEdit(ObjectTextBox* box, ObjectTextBoxImpl& b, EditResult& next, int32_t type,
                       bool marksChanged) {
    // The undo copy is made ahead of the first change, because Set overwrites the text in place
    // and the old units could not be read afterwards.
    const bool recording = b.IsRecording();
    bool failed = false;
    std::unique_ptr<String> oldText;
    if (recording) {
        oldText = CopyText(b.text.get(), &failed);
        if (failed) return false;
    }
    if (b.text) {
        // The text goes first because storing it can still fail, while the steps after it just
        // swap pointers and values. On failure here the spans, paragraphs and cursor are still
        // untouched.
        if (!b.text->Set(next.text.get())) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    } else {
        b.text = std::move(next.text);
    }
    const int32_t oldCursor = b.cursor;
    // The prepared lists move into the box and the old ones into owning locals, which live until
    // this function returns and so outlast the recording call that is handed pointers to them.
    SpanList oldSpans = b.spans.Replace(next.spans.release());
    ParagraphList oldParagraphs(b.paragraphs);
    b.paragraphs = next.paragraphs.release();
    b.cursor = next.cursor;
    if (marksChanged) b.changed = true;
    if (!recording) return true;
    HistoryData undo, redo;
    undo.w[0].SetPtr(oldText.get());
    undo.w[1].SetInt(oldCursor);
    undo.w[2].SetPtr(oldSpans.get());
    undo.w[3].SetPtr(oldParagraphs.get());
    redo.w[0].SetPtr(b.text.get());
    redo.w[1].SetInt(b.cursor);
    redo.w[2].SetPtr(b.spans.Get());
    redo.w[3].SetPtr(b.paragraphs);
    return Doc::RecordTextBoxCommand(&b, type, undo, redo, box->GetDrawnRect());
}

bool ObjectTextBox::InsertChar(unsigned short unit, int position) {
    ORVI_BODY_OR(false, Doc::kFail);
    const int length = m_impl->TextLength();
    if (position < 0 || position > length || (!m_impl->text && position != 0)) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    }
    String one;
    if (!one.Construct(unit)) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    return InsertText(&one, position);
}

bool ObjectTextBox::InsertCharAtCursor(unsigned short unit) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!InsertChar(unit, m_impl->cursor)) return false;
    SetCursorPos(m_impl->cursor + 1);
    return true;
}

bool ObjectTextBox::InsertText(const String* text, int position) {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectTextBoxImpl& b = *m_impl;
    const int length = b.TextLength();
    // Positions outside the text, and negative ones, are refused.
    if (position < 0 || position > length || (!b.text && position != 0)) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    }
    if (!text || text->GetLength() <= 0) return true;
    if (length >= MAX_TEXT_LENGTH) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE, "TextBox(%p) is already full",
                         static_cast<void*>(this));
    }
    const unsigned short* units = text->GetPointer();
    const int wanted = text->GetLength();
    // Text longer than the room left is inserted in part and recorded, yet the method returns
    // false with E_OUT_OF_RANGE. With 3 units of room and 5 wanted, 3 go in, or 2 if the third
    // opens a surrogate pair.
    const int n = FittingUnits(units, wanted, MAX_TEXT_LENGTH - length);
    if (n <= 0) return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE);

    EditResult next;
    next.text = Splice(b.text.get(), position, 0, units, n);
    next.spans.reset(b.spans.Get() ? CloneSpanList(b.spans.Get()) : NewRecordList());
    next.paragraphs.reset(b.paragraphs ? CloneParagraphList(b.paragraphs) : NewRecordList());
    if (!next.text || !next.spans || !next.paragraphs) return false;
    TextRecords::InsertIntoSpans(next.spans.get(), position, n);
    TextRecords::InsertIntoParagraphs(next.paragraphs.get(),
                                      TextRecords::CountBreaks(b.Units(), position),
                                      TextRecords::CountBreaks(units, n));
    // A cursor behind the position moves along with its text. One exactly at the position stays in
    // front of the insertion, so InsertCharAtCursor and InsertTextAtCursor move it themselves
    // afterwards.
    next.cursor = b.cursor > position ? b.cursor + n : b.cursor;
    if (!CommitEdit(this, b, next, COMMAND_TEXT_INSERT, false)) return false;
    if (n < wanted) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE, "InsertText: %d of %d units fit", n, wanted);
    }
    return true;
}

bool ObjectTextBox::InsertTextAtCursor(const String* text) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!text) return true;
    const int before = m_impl->TextLength();
    const int cursor = m_impl->cursor;
    const bool inserted = InsertText(text, cursor);
    // What went in is measured by the change in length, not by the result: a partial insertion
    // returns false but has added units, and the cursor must still pass them.
    const int added = m_impl->TextLength() - before;
    if (added > 0) {
        LastErrorKeeper keep;
        SetCursorPos(cursor + added);
    }
    return inserted;
}

bool ObjectTextBox::RemoveText(int start, int count) {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectTextBoxImpl& b = *m_impl;
    if (!b.text) return false;
    const int length = b.TextLength();
    if (start < 0 || start > length) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    if (count == 0) return true;
    // A negative count removes backwards from start: start 10 with count -3 becomes from 7 and n
    // 3. The 64-bit values keep the negation and the sum below from overflowing at the ends of the
    // int range.
    int64_t from = start, n = count;
    if (n < 0) {
        from += n;
        n = -n;
        if (from < 0) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    }
    if (from + n > length) n = length - from;
    if (n <= 0) return true;
    const int p = static_cast<int>(from), removed = static_cast<int>(n);

    EditResult next;
    next.text = Splice(b.text.get(), p, removed, nullptr, 0);
    if (!next.text) return false;
    if (b.spans.Get()) {
        next.spans.reset(TextRecords::RemoveFromSpans(b.spans.Get(), p, removed));
        if (!next.spans) return false;
    }
    if (b.paragraphs) {
        const int first = 1 + TextRecords::CountBreaks(b.Units(), p);
        const int last = 1 + TextRecords::CountBreaks(b.Units(), p + removed);
        next.paragraphs.reset(TextRecords::RemoveFromParagraphs(b.paragraphs, first, last));
        if (!next.paragraphs) return false;
    }
    const int c = b.cursor;
    // A cursor inside the removed range or at its end falls back to p; one behind it moves by the
    // removed length. With p 2 and 3 units removed, 4 becomes 2, 9 becomes 6 and 1 stays.
    next.cursor = (c > p && c <= p + removed) ? p : (c > p + removed ? c - removed : c);
    return CommitEdit(this, b, next, COMMAND_TEXT_REMOVE, false);
}

bool ObjectTextBox::ReplaceTextW(const String* text, int start, int count) {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectTextBoxImpl& b = *m_impl;
    if (!b.text) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    if (!text || text->GetLength() <= 0) return RemoveText(start, count);
    const int length = b.TextLength();
    // The sum is taken in 64 bits and a negative end is refused, so negating a negative count
    // further down cannot overflow.
    const int64_t end = int64_t{start} + count;
    if (start < 0 || end > length || end < 0) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    if (count == 0) return InsertText(text, start);
    int p = start, n = count;
    if (n < 0) {
        p += n;
        n = -n;
    }
    const unsigned short* units = text->GetPointer();
    const int wanted = text->GetLength();
    const unsigned short* current = b.Units();
    if (wanted == n && std::equal(units, units + n, current + p)) return true;

    // Units of the replacement that fit the box.
    const int used = FittingUnits(units, wanted, MAX_TEXT_LENGTH - (length - n));
    EditResult next;
    next.text = Splice(b.text.get(), p, n, units, used);
    if (!next.text) return false;

    const int newBreaks = TextRecords::CountBreaks(units, used);
    const int oldBreaks = TextRecords::CountBreaks(current + p, n);
    const int breaksBeforeEnd = TextRecords::CountBreaks(current, p + n);
    if (!b.paragraphs) {
        next.paragraphs.reset(NewRecordList());
    } else if (oldBreaks > newBreaks) {
        next.paragraphs.reset(TextRecords::RemoveFromParagraphs(
            b.paragraphs, breaksBeforeEnd - (oldBreaks - newBreaks), breaksBeforeEnd));
    } else {
        next.paragraphs.reset(CloneParagraphList(b.paragraphs));
        if (next.paragraphs) {
            TextRecords::InsertIntoParagraphs(next.paragraphs.get(), breaksBeforeEnd,
                                              newBreaks - oldBreaks);
        }
    }
    if (!next.paragraphs) return false;

    // Spans see just the difference in length, applied at the tail of the replaced range, so the
    // leading units keep the styles of those they replace. Replacing 3 units at 4 by 5 inserts 2
    // at 7; replacing them by 1 removes 2 from 5.
    if (used > n) {
        next.spans.reset(b.spans.Get() ? CloneSpanList(b.spans.Get()) : NewRecordList());
        if (next.spans) TextRecords::InsertIntoSpans(next.spans.get(), p + n, used - n);
    } else if (used < n) {
        next.spans.reset(b.spans.Get()
                             ? TextRecords::RemoveFromSpans(b.spans.Get(), p + used, n - used)
                             : NewRecordList());
    } else {
        next.spans.reset(b.spans.Get() ? CloneSpanList(b.spans.Get()) : NewRecordList());
    }
    if (!next.spans) return false;
    next.cursor = p + used;
    if (!CommitEdit(this, b, next, COMMAND_TEXT_INSERT, true)) return false;
    if (used < wanted) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE, "ReplaceTextW: %d of %d units fit", used,
                         wanted);
    }
    return true;
}

bool ObjectTextBox::RemoveAllText() {
    ORVI_BODY_OR(false, Doc::kFail);
    return SetCursorPos(0) && SetText(nullptr) && SetSpan(nullptr) && SetParagraph(nullptr);
}

bool ObjectTextBox::SetCursorPos(int position) {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectTextBoxImpl& b = *m_impl;
    if (position < 0) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    // The cap comes before the length check, so a position beyond the maximum means the end when
    // the box is full but is refused for a shorter text.
    position = std::min(position, MAX_TEXT_LENGTH);
    if (position > 0) {
        if (!b.text) return ORVI_FAIL(Doc::kFail, E_INVALID_DATA);
        if (position > b.TextLength()) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    }
    if (position == b.cursor) return true;
    // A style chosen at the cursor without text is dropped when the cursor leaves.
    const int old = b.cursor;
    // The index advances past a record that stays and stands still after a removal, because the
    // next record has then moved into its place. The list is fetched anew on each pass, as
    // RemoveSpan may change it.
    for (int i = 0; b.spans.Get() && i < b.spans.Get()->GetCount();) {
        const auto* s = static_cast<const Span*>(b.spans.Get()->Get(i));
        if (!s || s->start != old || s->end != old) {
            ++i;
            continue;
        }
        // RemoveSpan gets a clone, since removing may release the very record s points to. A
        // failed clone or removal steps on; otherwise the loop would meet the same record without
        // end.
        std::unique_ptr<Span, void (*)(Span*)> copy(Span::Clone(s), &Span::Release);
        if (!copy || !RemoveSpan(copy.get())) ++i;
    }
    if (!b.IsAttached()) {
        b.cursor = position;
        b.changed = true;
        return true;
    }
    if (!b.IsRecording()) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    const RectF drawnBefore = GetDrawnRect();
    b.cursor = position;
    HistoryData undo, redo;
    // A cursor command carries its position in word 0, unlike the text commands of CommitEdit,
    // which hold the text there and the cursor in word 1.
    undo.w[0].SetInt(old);
    redo.w[0].SetInt(position);
    RectF update;
    const RectF drawnAfter = GetDrawnRect();
    Doc::UnionRectF(&update, &drawnBefore, &drawnAfter);
    return Doc::RecordTextBoxCommand(&b, COMMAND_TEXT_CURSOR, undo, redo, update, false);
}

int ObjectTextBox::GetCursorPos() const {
    ORVI_BODY_OR(-1, Doc::kFail);
    return m_impl->cursor;
}

bool ObjectTextBox::SetInitialCursorPos(InitialCursorPos mode) {
    if (mode != INITIAL_CURSOR_START && mode != INITIAL_CURSOR_END) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    }
    // The mode is kept in the box object itself, not behind m_impl, so setting it needs no body.
    initialCursorPos = mode;
    return true;
}

void ObjectTextBox::SetTextBoxEdited(bool edited) {
    if (!m_impl) {
        ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
        return;
    }
    m_impl->edited = edited;
}

bool ObjectTextBox::IsEdited() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->edited;
}

}  // namespace Orvi
