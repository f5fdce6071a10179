// The rules of span and paragraph records: value equality, the merge that keeps records of one
// kind from overlapping, and how records follow insertions and removals of text.
#include <algorithm>
#include <cstring>
#include <new>

#include "ObjectTextBox/ObjectTextBoxImpl.h"
#include "ObjectTextBox/RecordWalk.h"
#include "_Common/DocLog.h"

namespace Orvi {

List* NewRecordList() {
    auto* list = new (std::nothrow) List();
    if (!list || !list->Construct()) {
        delete list;
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
    }
    return list;
}

// Null comes back both for a missing text and for a failed copy; the failed flag tells them apart,
// and CommitEdit gives up the edit on it alone.
std::unique_ptr<String> CopyText(const String* text, bool* failed) {
    *failed = false;
    if (!text) return nullptr;
    std::unique_ptr<String> copy(new (std::nothrow) String());
    if (!copy || !copy->Construct(text)) {
        *failed = true;
        ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        return nullptr;
    }
    return copy;
}

namespace TextRecords {

namespace {

constexpr int kMaxPosition = 65535;
constexpr int kMarkedTypes = 15;  // span types 0 to 14 take part in the growth marks

// The value's low 32 bits, whatever member was written.
uint32_t Word(const Span& s) {
    // Copying bytes avoids naming a member of the value, so the comparison works whichever one was
    // set.
    uint32_t w = 0;
    std::memcpy(&w, &s.value, sizeof w);
    return w;
}
uint32_t Word(const Paragraph& p) {
    uint32_t w = 0;
    std::memcpy(&w, &p.value, sizeof w);
    return w;
}

// Positions are stored in 16 bits. Without the clamp 65530 + 10 would wrap to 4; with it the
// result stops at 65535.
uint16_t Clamp(int v) {
    return static_cast<uint16_t>(std::clamp(v, 0, kMaxPosition));
}

// Two missing names are equal; a missing one differs from an existing one, even an empty one.
bool SameName(const String* a, const String* b) {
    if (!a || !b) return a == b;
    return a->CompareTo(b) == 0;
}

// Appends a copy of the span as the merge's last step.
bool AddSpanCopy(List* list, const Span& span);

// The six cases of the merge, shared by both kinds. Record needs start, end and type.
enum class Overlap { Keep, CutEnd, Remove, CutStart, Split };

// The existing record is [s, e], the new one [a, b]. Against a new [5, 10]: [1, 5] is kept, [3, 7]
// loses its end, [6, 9] is removed, [7, 12] loses its start and [2, 15] is split. A record [10,
// 14] that just touches the end counts as CutStart although its range does not change. An empty
// new record at 5 splits [2, 8] into [2, 5] and [5, 8].
Overlap Classify(int s, int e, int a, int b) {
    if (s < a && e <= a) return Overlap::Keep;
    if (s < a && a < e && e <= b) return Overlap::CutEnd;
    if (s >= a && e <= b) return Overlap::Remove;
    if (a <= s && s <= b && e > b) return Overlap::CutStart;
    if (s < a && e > b) return Overlap::Split;
    return Overlap::Keep;
}

// Makes room for n among the records of its type but does not add n; MergeSpan and MergeParagraph
// append the copy afterwards. The loop makes as many visits as there were records at the start, so
// tails appended by a split are not visited themselves. A removal uses up a visit without Next, as
// the walk already stands on the following record.
template <class Record, class OnCutStart, class OnSplit>
bool Merge(List* list, const Record& n, OnCutStart cutStart, OnSplit split) {
    if (list->GetCount() >= kTextBoxMaxCount) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE, "text box: too many style records");
    }
    const int a = n.start, b = n.end;
    const int count = list->GetCount();
    RecordWalk<List> walk(list);
    for (int visited = 0; visited < count; ++visited) {
        auto* e = static_cast<Record*>(walk.Current());
        if (!e || e->type != n.type) {
            walk.Next();
            continue;
        }
        switch (Classify(e->start, e->end, a, b)) {
            case Overlap::Keep:
                walk.Next();
                break;
            case Overlap::CutEnd:
                e->end = static_cast<uint16_t>(a);
                walk.Next();
                break;
            case Overlap::Remove:
                // The record leaves the list before it is released, so the list does not hold a
                // pointer to freed memory.
                walk.RemoveCurrent();
                Record::Release(e);
                break;
            case Overlap::CutStart:
                cutStart(e);
                e->start = static_cast<uint16_t>(b);
                walk.Next();
                break;
            case Overlap::Split: {
                Record* tail = Record::Clone(e);
                // For [2, 15] split by [5, 10] the tail becomes [10, 15] and e becomes [2, 5]. The
                // clone is taken while e still has its old end, and e is shortened after the tail
                // is in the list, so a failed Add leaves e whole.
                if (!tail) return false;
                tail->start = static_cast<uint16_t>(b);
                split(tail);
                if (!list->Add(tail)) {
                    Record::Release(tail);
                    return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
                }
                e->end = static_cast<uint16_t>(a);
                walk.Next();
                break;
            }
        }
    }
    return true;
}

}  // namespace

// Just a.type picks the comparison, so callers check first that both types agree. An unlisted type
// compares as different, even with itself.
bool SameSpanValue(const Span& a, const Span& b) {
    switch (a.type) {
        case ObjectTextBox::SPAN_TYPE_FONT_SIZE:
            return a.value.size == b.value.size;
        case ObjectTextBox::SPAN_TYPE_FONT_NAME:
            return SameName(a.value.name, b.value.name);
        case ObjectTextBox::SPAN_TYPE_BOLD:
        case ObjectTextBox::SPAN_TYPE_ITALIC:
        case ObjectTextBox::SPAN_TYPE_UNDERLINE:
            // These flags live in the low byte; the other bytes of the word may differ without
            // making the values different.
            return (Word(a) & 0xFF) == (Word(b) & 0xFF);
        case ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR:
        case ObjectTextBox::SPAN_TYPE_BACKGROUND_COLOR:
        case ObjectTextBox::SPAN_TYPE_TEXT_DIRECTION:
        case ObjectTextBox::SPAN_TYPE_HYPER_TEXT:
        case ObjectTextBox::SPAN_TYPE_SHADOW:
        case ObjectTextBox::SPAN_TYPE_STRIKETHROUGH:
        case ObjectTextBox::SPAN_TYPE_LETTER_SPACING:
        case ObjectTextBox::SPAN_TYPE_SUBSCRIPT:
            return Word(a) == Word(b);
        default:
            return false;
    }
}

bool SameParagraphValue(const Paragraph& a, const Paragraph& b) {
    switch (a.type) {
        case ObjectTextBox::PARAGRAPH_TYPE_STYLE:
        case ObjectTextBox::PARAGRAPH_TYPE_INDENT:
        case ObjectTextBox::PARAGRAPH_TYPE_BULLET:
            return Word(a) == Word(b);
        case ObjectTextBox::PARAGRAPH_TYPE_ALIGN:
            return (Word(a) & 0xFF) == (Word(b) & 0xFF);
        case ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING:
            return a.spacing == b.spacing && (Word(a) & 0xFF) == (Word(b) & 0xFF);
        default:
            return false;
    }
}

bool EqualSpans(const Span& a, const Span& b) {
    return a.type == b.type && a.start == b.start && a.end == b.end && SameSpanValue(a, b);
}

bool EqualParagraphs(const Paragraph& a, const Paragraph& b) {
    return a.type == b.type && a.start == b.start && a.end == b.end && SameParagraphValue(a, b);
}

template <class Record, class Same>
static bool SameLists(const List* a, const List* b, Same same) {
    // Two missing lists are the same, but a missing list and an empty one are not. Order counts
    // too, as records are compared pairwise, and a null entry matches nothing but a null entry.
    if (!a || !b) return a == b;
    const int count = a->GetCount();
    if (count != b->GetCount()) return false;
    RecordWalk<const List> walkA(a), walkB(b);
    for (int i = 0; i < count; ++i, walkA.Next(), walkB.Next()) {
        const auto* x = static_cast<const Record*>(walkA.Current());
        const auto* y = static_cast<const Record*>(walkB.Current());
        if (!x || !y) {
            if (x != y) return false;
            continue;
        }
        if (!same(*x, *y)) return false;
    }
    return true;
}

bool SameSpanLists(const List* a, const List* b) {
    return SameLists<Span>(a, b, [](const Span& x, const Span& y) {
        if (x.type != y.type) return false;
        // Outside types 1 to 13 the type alone decides, with range and value ignored. Inside,
        // intervalType counts as well, which EqualSpans leaves out.
        if (x.type < 1 || x.type > 13) return true;
        return SameSpanValue(x, y) && x.start == y.start && x.end == y.end &&
               x.intervalType == y.intervalType;
    });
}

bool SameParagraphLists(const List* a, const List* b) {
    return SameLists<Paragraph>(a, b, [](const Paragraph& x, const Paragraph& y) {
        if (x.type != y.type) return false;
        if (x.type < 1 || x.type > 5) return true;
        return SameParagraphValue(x, y) && x.start == y.start && x.end == y.end;
    });
}

// Tells ahead of time whether MergeSpan would leave the existing records as they are and just
// append. A full or missing list gives false. So does a same-type record starting exactly at the
// new span's end, since Classify calls that CutStart.
bool MergeOnlyAdds(const List* list, const Span& span) {
    if (!list) return false;
    const int count = list->GetCount();
    if (count >= kTextBoxMaxCount) return false;
    RecordWalk<const List> walk(list);
    for (int i = 0; i < count; ++i, walk.Next()) {
        const auto* e = static_cast<const Span*>(walk.Current());
        if (e && e->type == span.type &&
            Classify(e->start, e->end, span.start, span.end) != Overlap::Keep) {
            return false;
        }
    }
    return true;
}

// Ends are known from the start for an empty list alone. For a list that already has records they
// stay kUnknown, since Note does not fill them in, and each Merge takes the full path. The list
// must not gain spans by another way during the run, or the ends would be too small.
SpanRun::SpanRun(List* list) : m_list(list) {
    std::fill(std::begin(m_maxEnd), std::end(m_maxEnd), kUnknown);
    if (m_list && m_list->GetCount() == 0) {
        std::fill(std::begin(m_maxEnd), std::end(m_maxEnd), kNone);
    }
}

bool SpanRun::Merge(const Span& span) {
    const bool known = span.type >= 0 && span.type < kTrackedTypes;
    // The end must lie strictly before the start. With a largest end of 9, a span from 10 is
    // appended directly, while one from 9 goes through the full merge, because an empty record at
    // [9, 9] would have to be removed.
    if (!known || m_maxEnd[span.type] == kUnknown || m_maxEnd[span.type] >= span.start) {
        return MergeSpan(m_list, span) && Note(span);
    }
    // Every record of the kind ends before the span starts: the merge would keep them all.
    if (m_list->GetCount() >= kTextBoxMaxCount) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE, "text box: too many style records");
    }
    return AddSpanCopy(m_list, span) && Note(span);
}

bool SpanRun::Note(const Span& span) {
    // A merge only shortens or removes the records it meets, so the largest end of a kind can
    // only grow by the new span's end.
    if (span.type >= 0 && span.type < kTrackedTypes && m_maxEnd[span.type] != kUnknown) {
        // This is an upper bound: a merge may have cut the record that reached furthest. Too large
        // a value costs a full merge but does not skip a needed one.
        m_maxEnd[span.type] = std::max<int>(m_maxEnd[span.type], span.end);
    }
    return true;
}

bool MergeSpan(List* list, const Span& span) {
    // Cut pieces that no longer begin the text get intervalType 3, which InsertIntoSpans lets grow
    // at the end but not at the start, so text inserted at the cut does not extend them backwards.
    // The first callback runs before Merge moves the start, so it still sees the old value 0.
    const bool merged = Merge<Span>(
        list, span,
        [](Span* e) {
            if (e->start == 0 && e->type != ObjectTextBox::SPAN_TYPE_HYPER_TEXT) {
                e->intervalType = 3;
            }
        },
        [](Span* tail) { tail->intervalType = 3; });
    if (!merged) return false;
    return AddSpanCopy(list, span);
}

namespace {

bool AddSpanCopy(List* list, const Span& span) {
    Span* copy = Span::Clone(&span);
    if (!copy) return false;
    // Type 1 grows at both ends in InsertIntoSpans, so text inserted at position 0 takes on a
    // style that starts there. Hyper text is left out and keeps its own intervalType.
    if (copy->start == 0 && copy->type != ObjectTextBox::SPAN_TYPE_HYPER_TEXT) {
        copy->intervalType = 1;
    }
    if (!list->Add(copy)) {
        Span::Release(copy);
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    return true;
}

}  // namespace

bool MergeParagraph(List* list, const Paragraph& paragraph) {
    // Cutting a paragraph record changes nothing besides its range, so both callbacks are empty.
    if (!Merge<Paragraph>(
            list, paragraph, [](Paragraph*) {}, [](Paragraph*) {}))
        return false;
    Paragraph* copy = Paragraph::Clone(&paragraph);
    if (!copy) return false;
    if (!list->Add(copy)) {
        Paragraph::Release(copy);
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    return true;
}

bool SpanAlreadyThere(const List* list, const Span& n) {
    if (!list) return false;
    const int count = list->GetCount();
    RecordWalk<const List> walk(list);
    for (int i = 0; i < count; ++i, walk.Next()) {
        const auto* e = static_cast<const Span*>(walk.Current());
        if (!e || e->type != n.type || !SameSpanValue(*e, n)) continue;
        // The existing span must start strictly earlier: [0, 10] covers a new [2, 10] but not a
        // new [0, 5]. An empty new span must lie strictly inside, so [2, 8] covers 5 but not 8.
        if (n.start < n.end && e->start < n.start && e->end >= n.end) return true;
        if (n.start == n.end && e->start < n.start && e->end > n.end) return true;
    }
    return false;
}

bool ParagraphAlreadyThere(const List* list, const Paragraph& n) {
    if (!list) return false;
    const int count = list->GetCount();
    RecordWalk<const List> walk(list);
    for (int i = 0; i < count; ++i, walk.Next()) {
        const auto* e = static_cast<const Paragraph*>(walk.Current());
        if (!e || e->type != n.type || !SameParagraphValue(*e, n)) continue;
        if (e->start < n.start && e->end >= n.end) return true;
    }
    return false;
}

// Shifts or grows the spans in place for n units inserted at p. The walk runs from the back, so at
// a shared boundary the record added last gets the first chance to grow, and the mark it sets
// keeps earlier spans of its type from growing at that boundary too.
void InsertIntoSpans(List* list, int p, int n) {
    if (!list || n <= 0) return;
    bool keptStart = false;  // a span kept its start at p and grew
    bool grewEnd = false;    // a span grew at its end at p
    bool marked[kMarkedTypes] = {};
    auto isMarked = [&](int type) { return type >= 0 && type < kMarkedTypes && marked[type]; };
    auto mark = [&](int type) {
        if (type >= 0 && type < kMarkedTypes) marked[type] = true;
    };
    for (RecordWalkBack walk(list); walk.Index() >= 0; walk.Prev()) {
        // The records are the box's own; the walk only reads the list's links.
        Span* span = static_cast<Span*>(const_cast<void*>(walk.Current()));
        if (!span) continue;
        const int s = span->start, e = span->end, it = span->intervalType;
        if (p < s) {
            span->start = Clamp(s + n);
            span->end = Clamp(e + n);
        } else if (p > e) {
            // before the insertion: unchanged
        } else if (p == e && e != 0) {
            // Takes spans that end at p, including an empty one there: [5, 5] of intervalType 1 or
            // 3 becomes [5, 7] for 2 units, which is how a style set at the cursor catches the new
            // text. An empty span at 0 goes to the next case instead.
            if (!keptStart && (it == 1 || it == 3) && !isMarked(span->type)) {
                span->end = Clamp(e + n);
                grewEnd = true;
                mark(span->type);
            }
        } else if (p == s) {
            // With [0, 5] of intervalType 1 and a later [5, 9] of intervalType 3, 2 units at 5
            // first push the later span to [7, 11], then the earlier one grows to [0, 7]. The
            // keptStart and grewEnd flags hold across types.
            if (!grewEnd && (it == 0 || it == 1) && !isMarked(span->type)) {
                span->end = Clamp(e + n);
                keptStart = true;
                mark(span->type);
            } else {
                span->start = Clamp(s + n);
                span->end = Clamp(e + n);
            }
        } else {
            span->end = Clamp(e + n);
            mark(span->type);
        }
    }
}

void InsertIntoParagraphs(List* list, int lineBefore, int breaks) {
    if (!list || breaks <= 0) return;
    for (RecordWalkBack walk(list); walk.Index() >= 0; walk.Prev()) {
        // The records are the box's own; the walk only reads the list's links.
        Paragraph* p = static_cast<Paragraph*>(const_cast<void*>(walk.Current()));
        if (!p) break;
        const int s = p->start, e = p->end;
        // The end is exclusive: with lineBefore 2 and 2 breaks, [1, 3] grows to [1, 5], [3, 4]
        // moves to [5, 6] and [0, 2] stays.
        if (s <= lineBefore && lineBefore < e) {
            p->end = Clamp(e + breaks);
        } else if (lineBefore < s) {
            p->start = Clamp(s + breaks);
            p->end = Clamp(e + breaks);
        }
    }
}

// Builds a new list and leaves the given one untouched, so the caller can still give up. Null
// entries are dropped, and null is returned on failure.
List* RemoveFromSpans(const List* list, int p, int n) {
    List* out = NewRecordList();
    if (!out || !list) return out;
    const int d = p + n;
    const int count = list->GetCount();
    auto soleOfType = [&](const Span* span) {
        RecordWalk<const List> others(list);
        for (int j = 0; j < count; ++j, others.Next()) {
            const auto* other = static_cast<const Span*>(others.Current());
            if (other && other != span && other->type == span->type) return false;
        }
        return true;
    };
    RecordWalk<const List> walk(list);
    for (int i = 0; i < count; ++i, walk.Next()) {
        const auto* span = static_cast<const Span*>(walk.Current());
        if (!span) continue;
        const int s = span->start, e = span->end;
        if (s >= p && e <= d) {
            // Spans inside the removed range vanish, with two exceptions that shrink to an empty
            // span. Removing 2 to 5 drops [3, 4] but turns [2, 5] into [2, 2]. A style from 0 with
            // intervalType 1 also survives if no other span has its type; that costly search runs
            // last.
            const bool exact = s == p && e == d;
            const bool wholeTextStyle = span->intervalType == 1 && s == 0 && soleOfType(span);
            if (!exact && !wholeTextStyle) continue;
        }
        Span* copy = Span::Clone(span);
        if (!copy) {
            FreeSpanList(out);
            return nullptr;
        }
        int ns = s, ne = e;
        // Removing 2 to 5, so n is 3: [0, 1] stays, [7, 9] moves to [4, 6], [4, 9] becomes [2, 6],
        // [1, 9] becomes [1, 6] and [1, 4] becomes [1, 2].
        if (p > e) {
        } else if (p < s && d < s) {
            ns = s - n;
            ne = e - n;
        } else if (p < s && s <= d && d < e) {
            ns = p;
            ne = e - n;
        } else if (p >= s && d <= e) {
            ne = e - n;
        } else if (s < p && p <= e && d > e) {
            ne = p;
        } else if (p <= s && d >= e) {
            ns = p;
            ne = p;
        }
        copy->start = Clamp(ns);
        copy->end = Clamp(ne);
        // A span pulled to the front of the text now grows at both ends: removing 0 to 3 turns [3,
        // 8] into [0, 5] with intervalType 1.
        if (copy->start == 0 && copy->type != ObjectTextBox::SPAN_TYPE_HYPER_TEXT) {
            copy->intervalType = 1;
        }
        if (!out->Add(copy)) {
            Span::Release(copy);
            FreeSpanList(out);
            return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
        }
    }
    return out;
}

// Takes lines a up to but not including b out of the ranges. With a 1 and b 3: [4, 6] moves to [2,
// 4], [0, 5] shrinks to [0, 3], [2, 5] becomes [1, 3], [0, 2] becomes [0, 1] and [1, 3] is
// dropped.
List* RemoveFromParagraphs(const List* list, int a, int b) {
    if (!list || a == b) return CloneParagraphList(list);
    List* out = NewRecordList();
    if (!out) return nullptr;
    const int d = b - a;
    const int count = list->GetCount();
    RecordWalk<const List> walk(list);
    for (int i = 0; i < count; ++i, walk.Next()) {
        const auto* p = static_cast<const Paragraph*>(walk.Current());
        if (!p) continue;
        const int s = p->start, e = p->end;
        int ns = s, ne = e;
        if (s == 0 && e == 0) {
        } else if (a >= s && a >= e) {
        } else if (a <= s && b <= s) {
            ns = s - d;
            ne = e - d;
        } else if (a >= s && b < e) {
            ne = e - d;
        } else if (a <= s && s < b && b < e) {
            ns = a;
            ne = a + e - b;
        } else if (a <= s && b >= e) {
            continue;  // wholly removed
        } else if (s < a && a < e && b >= e) {
            ne = a;
        }
        // A record that was [0, 0] before is kept, but one that only now collapses to it goes:
        // with a 0 and b 2, [2, 2] would become [0, 0].
        if (!(s == 0 && e == 0) && ns == 0 && ne == 0) continue;
        Paragraph* copy = Paragraph::Clone(p);
        if (!copy) {
            FreeParagraphList(out);
            return nullptr;
        }
        copy->start = Clamp(ns);
        copy->end = Clamp(ne);
        if (!out->Add(copy)) {
            Paragraph::Release(copy);
            FreeParagraphList(out);
            return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
        }
    }
    return out;
}

int CountBreaks(const unsigned short* units, int count) {
    int breaks = 0;
    for (int i = 0; units && i < count; ++i) {
        // Both control units count, so a carriage return followed by a line feed makes two breaks.
        // Edits must count the same way throughout, or line numbers would drift.
        if (units[i] == 10 || units[i] == 13) ++breaks;
    }
    return breaks;
}

}  // namespace TextRecords

void BoxSpans::FindEnds() {
    // Types without a record keep kNone, and one pass covers all tracked types, so later calls can
    // skip the scan.
    std::fill(std::begin(m_maxEnd), std::end(m_maxEnd), kNone);
    const int count = m_list->GetCount();
    TextRecords::RecordWalk<const List> walk(m_list);
    for (int i = 0; i < count; ++i, walk.Next()) {
        const auto* e = static_cast<const Span*>(walk.Current());
        if (e && e->type >= 0 && e->type < kTrackedTypes)
            m_maxEnd[e->type] = std::max<int>(m_maxEnd[e->type], e->end);
    }
    m_endsKnown = true;
}

bool BoxSpans::AppendAfterAll(const Span& span, bool* appended) {
    *appended = false;
    // True with appended still false means the shortcut does not apply and the span has not been
    // added; false means the copy failed.
    if (!m_list || span.type < 0 || span.type >= kTrackedTypes ||
        m_list->GetCount() >= kTextBoxMaxCount)
        return true;
    if (!m_endsKnown) FindEnds();
    // As in SpanRun::Merge, an end equal to the start does not qualify, because an empty record
    // could stand exactly there.
    if (m_maxEnd[span.type] >= span.start) return true;
    if (!TextRecords::AddSpanCopy(m_list, span)) return false;
    // Nothing else changed: the kind's largest end is now the span's.
    m_maxEnd[span.type] = std::max<int>(m_maxEnd[span.type], span.end);
    *appended = true;
    return true;
}

}  // namespace Orvi
