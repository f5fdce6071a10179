// The text box object: construction, the whole text, margins, outline, hint text, behaviour
// options, drawn area, change state and copy.
#include "orvi/ObjectTextBox.h"

#include <mutex>
#include <new>

#include "ObjectBase/ObjectBaseImpl.h"
#include "ObjectTextBox/ObjectTextBoxImpl.h"
#include "ObjectTextBox/RecordWalk.h"
#include "_Common/DocLog.h"
#include "_Common/Geometry.h"
#include "orvi/Handle.h"

namespace Orvi {

// One value shared by all text boxes, not a property of a single box.
ObjectTextBox::InitialCursorPos ObjectTextBox::initialCursorPos = INITIAL_CURSOR_START;

namespace {

// A text of at most max units, cut before a unit that would leave half a surrogate pair; null
// with E_OUT_OF_MEMORY when it cannot be made.
std::unique_ptr<String> Prefix(const String* text, int max) {
    // The text must have at least max units, since the unit at max - 1 is read.
    int keep = max;
    const unsigned short* units = text->GetPointer();
    // A high surrogate in the last kept place has its partner just beyond the cut. With max 5 and
    // 0xD83D at index 4, only 4 units are kept.
    if (keep > 0 && units[keep - 1] >= 0xD800 && units[keep - 1] <= 0xDBFF) --keep;
    std::unique_ptr<String> cut(new (std::nothrow) String());
    if (!cut || !cut->Construct() || !cut->CopyFrom(text, keep)) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_STATE, "Failed to CopyFrom(5)");
    }
    return cut;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Body

ObjectTextBoxImpl::ObjectTextBoxImpl(ObjectTextBox* owner, ObjectBaseImpl* base)
    : owner(owner), base(base) {}

// The paragraph list is held by a raw pointer that this body owns, so it has to be freed by hand.
ObjectTextBoxImpl::~ObjectTextBoxImpl() {
    FreeParagraphList(paragraphs);
}

// A body without a base counts as not recording.
bool ObjectTextBoxImpl::IsRecording() const {
    return base && base->IsRecording();
}

bool ObjectTextBoxImpl::IsAttached() const {
    return base && base->attach;
}

void ObjectTextBoxImpl::AdoptSpans(List* list) {
    spans.Adopt(list);
}

// Takes ownership of list and frees the previous one first, so list must not be the list already
// held. Null leaves the box without paragraphs.
void ObjectTextBoxImpl::AdoptParagraphs(List* list) {
    FreeParagraphList(paragraphs);
    paragraphs = list;
}

// With refit, the spans and paragraphs are rebuilt for the new length, because their old positions
// refer to the old text. Without it they stay untouched, for callers that set them separately, as
// RestoreSnapshot does.
bool ObjectTextBoxImpl::StoreText(const String* newText, bool refit) {
    // Everything is prepared before the box changes, so a failure leaves it as it was.
    SpanList newSpans;
    ParagraphList newParagraphs;
    if (refit) {
        const int length = newText ? newText->GetLength() : 0;
        if (spans.Get()) {
            newSpans.reset(NewRecordList());
            if (!newSpans) return false;
            const int count = spans.Get()->GetCount();
            TextRecords::RecordWalk<const List> walk(spans.Get());
            // The walk advances in the loop header, so that a continue moves it along with the
            // index.
            for (int i = 0; i < count; ++i, walk.Next()) {
                const auto* span = static_cast<const Span*>(walk.Current());
                // Only spans of interval type 1 survive, stretched over the whole new text. With a
                // type 1 span at 0..3 and a type 2 span at 4..8, a new text of 12 units keeps a
                // single span at 0..12.
                if (!span || span->intervalType != 1) continue;
                Span* copy = Span::Clone(span);
                if (!copy) return false;
                copy->start = 0;
                copy->end = static_cast<uint16_t>(length);
                if (!newSpans->Add(copy)) {
                    // The list did not take the copy, so it is still owned here and would leak
                    // without this.
                    Span::Release(copy);
                    return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
                }
            }
            // No survivors means no list at all, not an empty one; SetText relies on the null to
            // put a new list in place.
            if (newSpans->GetCount() == 0) newSpans.reset();
        }
        if (paragraphs) {
            const int breaks =
                newText ? TextRecords::CountBreaks(newText->GetPointer(), length) : 0;
            newParagraphs.reset(NewRecordList());
            if (!newParagraphs) return false;
            // At most the first three entries are looked at, and a null entry uses up one of the
            // three.
            for (int i = 0; i < paragraphs->GetCount() && i < 3; ++i) {
                const auto* p = static_cast<const Paragraph*>(paragraphs->Get(i));
                if (!p) continue;
                Paragraph* copy = Paragraph::Clone(p);
                if (!copy) return false;
                copy->start = 0;
                // Paragraph positions count paragraphs, not units: a text with 2 breaks has 3
                // paragraphs, so each copy runs from 0 to 3.
                copy->end = static_cast<uint16_t>(breaks + 1);
                if (!newParagraphs->Add(copy)) {
                    Paragraph::Release(copy);
                    return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
                }
            }
            if (newParagraphs->GetCount() == 0) newParagraphs.reset();
        }
    }
    // The text is stored before the lists are adopted because it is the last step that can fail; a
    // failure here keeps the old spans and paragraphs.
    if (!newText) {
        text.reset();
    } else if (text) {
        if (!text->Set(newText)) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    } else {
        // CopyText reports a failure through the flag, so the pointer it returns is not what is
        // tested.
        bool failed = false;
        text = CopyText(newText, &failed);
        if (failed) return false;
    }
    if (refit) {
        AdoptSpans(newSpans.release());
        AdoptParagraphs(newParagraphs.release());
    }
    changed = true;
    return true;
}

// Rebuilds the list by merging the source spans one after another in source order. A null or empty
// source leaves the box without spans, and a failed merge leaves the old list in place.
bool ObjectTextBoxImpl::ReplaceSpans(const List* source) {
    SpanList fresh;
    if (source && source->GetCount() > 0) {
        fresh.reset(NewRecordList());
        if (!fresh) return false;
        const int count = source->GetCount();
        TextRecords::RecordWalk<const List> walk(source);
        TextRecords::SpanRun run(fresh.get());
        for (int i = 0; i < count; ++i, walk.Next()) {
            const auto* span = static_cast<const Span*>(walk.Current());
            // Null entries are skipped and do not count as a failure.
            if (span && !run.Merge(*span)) return false;
        }
    }
    AdoptSpans(fresh.release());
    changed = true;
    return true;
}

bool ObjectTextBoxImpl::ReplaceParagraphs(const List* source) {
    ParagraphList fresh;
    if (source && source->GetCount() > 0) {
        fresh.reset(NewRecordList());
        if (!fresh) return false;
        const int count = source->GetCount();
        TextRecords::RecordWalk<const List> walk(source);
        for (int i = 0; i < count; ++i, walk.Next()) {
            const auto* p = static_cast<const Paragraph*>(walk.Current());
            if (p && !TextRecords::MergeParagraph(fresh.get(), *p)) return false;
        }
    }
    // The old list goes only after the last read of source, so source may be the box's own list.
    AdoptParagraphs(fresh.release());
    changed = true;
    return true;
}

bool ObjectTextBoxImpl::StoreHintText(const String* hint) {
    if (!hint) {
        hintText.reset();
        changed = true;
        return true;
    }
    bool failed = false;
    // The copy is complete before the old hint text is let go, so a failure keeps the old one.
    std::unique_ptr<String> copy = CopyText(hint, &failed);
    if (failed) return false;
    hintText = std::move(copy);
    changed = true;
    return true;
}

// The text, the two lists and the hint text are lent, not copied: the snapshot is good only until
// the box next replaces them. The plain values are copies.
TextBoxSnapshot ObjectTextBoxImpl::TakeSnapshot() const {
    TextBoxSnapshot s;
    s.text = text.get();
    s.spans = spans.Get();
    s.paragraphs = paragraphs;
    s.lineBorderColor = lineBorderColor;
    s.lineBorderWidth = lineBorderWidth;
    s.borderType = borderType;
    s.boxColor = boxColor;
    s.readOnly = readOnly;
    for (int i = 0; i < 4; ++i) s.margin[i] = margin[i];
    s.gravity = gravity;
    s.cursor = cursor;
    s.hintTextEnabled = hintTextEnabled;
    s.hintTextColor = hintTextColor;
    s.hintTextFontSize = hintTextFontSize;
    s.ellipsis = ellipsis;
    s.autoFit = autoFit;
    s.imeAction = imeAction;
    s.textInput = textInput;
    s.verticalPan = verticalPan;
    s.hintText = hintText.get();
    return s;
}

// Makes own copies of the texts and lists in the snapshot and takes over the plain values. The
// copies of the lists and the hint text come first, so that running out of memory there changes
// nothing.
bool ObjectTextBoxImpl::RestoreSnapshot(const TextBoxSnapshot& s) {
    SpanList newSpans(s.spans ? CloneSpanList(s.spans) : nullptr);
    ParagraphList newParagraphs(s.paragraphs ? CloneParagraphList(s.paragraphs) : nullptr);
    bool failed = false;
    std::unique_ptr<String> hint = CopyText(s.hintText, &failed);
    // A null copy is a failure only when the snapshot had a list to copy.
    if (failed || (s.spans && !newSpans) || (s.paragraphs && !newParagraphs)) return false;
    // No refit: the snapshot brings the spans and paragraphs that belong to its text.
    if (!StoreText(s.text, false)) return false;
    AdoptSpans(newSpans.release());
    AdoptParagraphs(newParagraphs.release());
    hintText = std::move(hint);
    lineBorderColor = s.lineBorderColor;
    lineBorderWidth = s.lineBorderWidth;
    borderType = s.borderType;
    boxColor = s.boxColor;
    readOnly = s.readOnly;
    for (int i = 0; i < 4; ++i) margin[i] = s.margin[i];
    gravity = s.gravity;
    cursor = s.cursor;
    hintTextEnabled = s.hintTextEnabled;
    hintTextColor = s.hintTextColor;
    hintTextFontSize = s.hintTextFontSize;
    ellipsis = s.ellipsis;
    autoFit = s.autoFit;
    imeAction = s.imeAction;
    textInput = s.textInput;
    verticalPan = s.verticalPan;
    changed = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Construction

ObjectTextBox::ObjectTextBox() {
    static std::once_flag rules;
    // The command rules are registered once per process, by the first text box made. Other threads
    // making a box meanwhile wait until that is done.
    std::call_once(rules, &Doc::RegisterTextBoxCommandRules);
}

ObjectTextBox::~ObjectTextBox() = default;

bool ObjectTextBox::Construct(Type type, bool templateProperty) {
    if (m_impl) return ORVI_FAIL(Doc::kFail, E_ALREADY_INIT);
    if (!ObjectBase::Construct(type, templateProperty)) {
        ORVI_DOC_LOG("Contruct fail");
        return false;
    }
    // The body is given the base's implementation, so the base has to be constructed before this.
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail, this, GetBaseImpl())) return false;
    if (!m_impl->foundSpans.Construct() || !m_impl->foundParagraphs.Construct()) {
        // Dropping the body keeps m_impl from pointing at one whose found lists were not
        // constructed; the other methods take a set m_impl as ready to use.
        m_impl.reset();
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    return true;
}

bool ObjectTextBox::Construct() {
    return Construct(TYPE_TEXT_BOX, false);
}

bool ObjectTextBox::Construct(bool templateProperty) {
    return Construct(TYPE_TEXT_BOX, templateProperty);
}

bool ObjectTextBox::Construct(const String* text) {
    return Construct(text, nullptr, nullptr, false);
}

bool ObjectTextBox::Construct(const String* text, bool templateProperty) {
    return Construct(text, nullptr, nullptr, templateProperty);
}

bool ObjectTextBox::Construct(const String* text, List* spans) {
    return Construct(text, spans, nullptr, false);
}

bool ObjectTextBox::Construct(const String* text, List* spans, bool templateProperty) {
    return Construct(text, spans, nullptr, templateProperty);
}

bool ObjectTextBox::Construct(const String* text, List* spans, List* paragraphs) {
    return Construct(text, spans, paragraphs, false);
}

// The other forms that take a text end here, with null for the lists they lack. The text goes in
// before the spans and paragraphs that describe it.
bool ObjectTextBox::Construct(const String* text, List* spans, List* paragraphs,
                              bool templateProperty) {
    if (!Construct(TYPE_TEXT_BOX, templateProperty)) return false;
    // An overlong text is refused here, while SetText cuts it and stores the rest. The base and
    // the body already exist at this point.
    if (text && text->GetLength() > kTextBoxMaxCount) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE, "text box: a text of %d units",
                         text->GetLength());
    }
    // Writes to the body directly, so no history command is recorded for the initial content.
    // There are no lists yet to refit.
    if (text && !m_impl->StoreText(text, false)) return false;
    if (spans && spans->GetCount() > 0 && !m_impl->ReplaceSpans(spans)) return false;
    if (paragraphs && paragraphs->GetCount() > 0 && !m_impl->ReplaceParagraphs(paragraphs)) {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Text and margins

bool ObjectTextBox::SetText(const String* text) {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectTextBoxImpl& b = *m_impl;
    // Setting what is already there returns early, so an equal text leaves the spans and
    // paragraphs alone and adds no history entry.
    if (!text && !b.text) return true;
    if (text && b.text && b.text->CompareTo(text) == 0) return true;

    std::unique_ptr<String> cut;
    if (text && text->GetLength() > MAX_TEXT_LENGTH) {
        cut = Prefix(text, MAX_TEXT_LENGTH);
        if (!cut) return false;
        // From here text points into cut, which therefore has to live until the end of the method.
        text = cut.get();
    }
    const bool recording = b.IsRecording();
    bool failed = false;
    std::unique_ptr<String> oldText;
    SpanList oldSpans;
    ParagraphList oldParagraphs;
    if (recording) {
        // StoreText overwrites the text and refits the lists, so the old state has to be copied
        // beforehand. Without recording nobody needs it and the copying is skipped.
        oldText = CopyText(b.text.get(), &failed);
        if (b.spans.Get()) oldSpans = CloneSpans(b.spans.Get());
        if (b.paragraphs) oldParagraphs = CloneParagraphs(b.paragraphs);
        if (failed || (b.spans.Get() && !oldSpans) || (b.paragraphs && !oldParagraphs))
            return false;
    }
    const RectF drawnBefore = GetDrawnRect();
    if (!b.StoreText(text, true)) return false;
    // The refit leaves a null list when no span survived. After a successful change of text the
    // box thus has a span list, possibly an empty one.
    if (!b.spans.Get()) {
        b.spans.Adopt(NewRecordList());
        if (!b.spans.Get()) return false;
    }
    bool result = true;
    if (recording) {
        HistoryData undo, redo;
        // Slots 0, 1 and 2 hold text, spans and paragraphs in both records. The old copies belong
        // to the locals above and are freed on return, while the redo side points at the box's own
        // data.
        undo.w[0].SetPtr(oldText.get());
        undo.w[1].SetPtr(oldSpans.get());
        undo.w[2].SetPtr(oldParagraphs.get());
        redo.w[0].SetPtr(b.text.get());
        redo.w[1].SetPtr(b.spans.Get());
        redo.w[2].SetPtr(b.paragraphs);
        result = Doc::RecordTextBoxCommand(&b, COMMAND_TEXT_SET_TEXT, undo, redo,
                                           Doc::UnionOf(drawnBefore, GetDrawnRect()));
    }
    // The cut text is already stored and recorded by now. False with E_OUT_OF_RANGE therefore
    // tells the caller about the cut; it does not mean that the box is unchanged.
    if (result && cut) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE, "SetText: the text was cut to %d units",
                         cut->GetLength());
    }
    return result;
}

const String* ObjectTextBox::GetText() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    // The string still belongs to the box, and a later change of text can replace or rewrite it,
    // so callers should not hold on to it.
    return m_impl->text.get();
}

bool ObjectTextBox::SetMargin(float left, float top, float right, float bottom) {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectTextBoxImpl& b = *m_impl;
    const float next[4] = {left, top, right, bottom};
    if (next[0] == b.margin[0] && next[1] == b.margin[1] && next[2] == b.margin[2] &&
        next[3] == b.margin[3]) {
        return true;
    }
    HistoryData undo, redo;
    // The slots run left, top, right, bottom, the order of the margin array. The old values must
    // be read before the loop below overwrites them.
    for (int i = 0; i < 4; ++i) {
        undo.w[i].SetFloat(b.margin[i]);
        redo.w[i].SetFloat(next[i]);
    }
    const RectF drawnBefore = GetDrawnRect();
    for (int i = 0; i < 4; ++i) b.margin[i] = next[i];
    b.changed = true;
    if (!b.IsRecording()) return true;
    // One rect is enough as the update area, because GetDrawnRect does not depend on the margins.
    return Doc::RecordTextBoxCommand(&b, COMMAND_TEXT_MARGIN, undo, redo, drawnBefore);
}

float ObjectTextBox::GetLeftMargin() const {
    ORVI_BODY_OR(0.0f, Doc::kFail);
    return m_impl->margin[0];
}

float ObjectTextBox::GetTopMargin() const {
    ORVI_BODY_OR(0.0f, Doc::kFail);
    return m_impl->margin[1];
}

float ObjectTextBox::GetRightMargin() const {
    ORVI_BODY_OR(0.0f, Doc::kFail);
    return m_impl->margin[2];
}

float ObjectTextBox::GetBottomMargin() const {
    ORVI_BODY_OR(0.0f, Doc::kFail);
    return m_impl->margin[3];
}

// ---------------------------------------------------------------------------------------------
// Outline and hint text

namespace {

// Stores a plain value and records its command; update is the drawn rect before the change, or
// the union of before and after when unionRect is set.
template <class T>
bool SetRecordedValue(ObjectTextBox* box, ObjectTextBoxImpl& b, T& member, T value, int32_t type,
                      bool unionRect, bool marksChanged = true) {
    // An equal value does nothing: no command, no changed mark.
    if (member == value) return true;
    HistoryData undo, redo;
    if constexpr (std::is_same_v<T, float>) {
        undo.w[0].SetFloat(member);
        redo.w[0].SetFloat(value);
    } else {
        // Colours pass through a signed 32-bit value with their bits kept: 0xFFFFFFFF is stored as
        // -1 and converts back to the same colour.
        undo.w[0].SetInt(static_cast<int32_t>(member));
        redo.w[0].SetInt(static_cast<int32_t>(value));
    }
    // Must come before the assignment, since member may be the border width, which GetDrawnRect
    // reads.
    const RectF drawnBefore = box->GetDrawnRect();
    member = value;
    if (marksChanged) b.changed = true;
    if (!b.IsRecording()) return true;
    // The union matters when the value changes the drawn size. If a border goes from 5 to 2, the
    // old, larger rect has to be redrawn; from 2 to 5, the new one.
    const RectF update = unionRect ? Doc::UnionOf(drawnBefore, box->GetDrawnRect()) : drawnBefore;
    return Doc::RecordTextBoxCommand(&b, type, undo, redo, update);
}

}  // namespace

bool ObjectTextBox::SetLineBorderColor(unsigned long color) {
    ORVI_BODY_OR(false, Doc::kFail);
    // Only the low 32 bits of the colour are kept, also where unsigned long has 64.
    return SetRecordedValue(this, *m_impl, m_impl->lineBorderColor, static_cast<uint32_t>(color),
                            COMMAND_TEXT_LINE_BORDER_COLOR, false);
}

unsigned long ObjectTextBox::GetLineBorderColor() const {
    ORVI_BODY_OR(0xFF000000ul, Doc::kFail);
    return m_impl->lineBorderColor;
}

bool ObjectTextBox::SetLineBorderWidth(float width) {
    ORVI_BODY_OR(false, Doc::kFail);
    // Written as a negated comparison so that a NaN is refused along with negative widths.
    if (!(width >= 0)) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    // The border width is part of the drawn rect, so the update area covers the rects before and
    // after.
    return SetRecordedValue(this, *m_impl, m_impl->lineBorderWidth, width,
                            COMMAND_TEXT_LINE_BORDER_WIDTH, true);
}

float ObjectTextBox::GetLineBorderWidth() const {
    ORVI_BODY_OR(0.0f, Doc::kFail);
    return m_impl->lineBorderWidth;
}

bool ObjectTextBox::SetBorderType(BorderType type) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (type < BORDER_TYPE_NONE || type > BORDER_TYPE_IMAGE) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    }
    return SetRecordedValue(this, *m_impl, m_impl->borderType, static_cast<int32_t>(type),
                            COMMAND_TEXT_BORDER_TYPE, true);
}

ObjectTextBox::BorderType ObjectTextBox::GetBorderType() const {
    ORVI_BODY_OR(BORDER_TYPE_NONE, Doc::kFail);
    const int32_t type = m_impl->borderType;
    // The stored number may come from a snapshot, which RestoreSnapshot takes over without a range
    // check, so it is checked again before it becomes an enum value.
    return type >= 0 && type < 4 ? static_cast<BorderType>(type) : BORDER_TYPE_NONE;
}

bool ObjectTextBox::SetHintText(const String* text) {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectTextBoxImpl& b = *m_impl;
    // Unlike the main text, a hint text that is too long is refused and not cut.
    if (text && text->GetLength() > kTextBoxMaxCount) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "SetHintText: a hint text of %d units",
                         text->GetLength());
    }
    if (!text && !b.hintText) return true;
    if (text && b.hintText && b.hintText->CompareTo(text) == 0) return true;
    const bool recording = b.IsRecording();
    bool failed = false;
    std::unique_ptr<String> old;
    if (recording) {
        // StoreHintText lets go of the old string, so the undo record needs a copy of its own.
        old = CopyText(b.hintText.get(), &failed);
        if (failed) return false;
    }
    const RectF drawnBefore = GetDrawnRect();
    if (!b.StoreHintText(text)) return false;
    if (!recording) return true;
    HistoryData undo, redo;
    undo.w[0].SetPtr(old.get());
    // The caller's string has the same content as the one just stored, and is null when the hint
    // text was removed.
    redo.w[0].SetPtr(text);
    return Doc::RecordTextBoxCommand(&b, COMMAND_TEXT_HINT_TEXT, undo, redo, drawnBefore);
}

const String* ObjectTextBox::GetHintText() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->hintText.get();
}

bool ObjectTextBox::SetHintTextColor(unsigned long color) {
    ORVI_BODY_OR(false, Doc::kFail);
    return SetRecordedValue(this, *m_impl, m_impl->hintTextColor, static_cast<uint32_t>(color),
                            COMMAND_TEXT_HINT_COLOR, false);
}

unsigned long ObjectTextBox::GetHintTextColor() const {
    ORVI_BODY_OR(0xFF000000ul, Doc::kFail);
    return m_impl->hintTextColor;
}

bool ObjectTextBox::SetHintTextFontSize(float size) {
    ORVI_BODY_OR(false, Doc::kFail);
    // Refuses NaN as well as negative sizes; 0 is accepted.
    if (!(size >= 0)) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    return SetRecordedValue(this, *m_impl, m_impl->hintTextFontSize, size,
                            COMMAND_TEXT_HINT_FONT_SIZE, false);
}

float ObjectTextBox::GetHintTextFontSize() const {
    ORVI_BODY_OR(10.0f, Doc::kFail);
    return m_impl->hintTextFontSize;
}

bool ObjectTextBox::SetHintTextEnabled(bool enabled) {
    ORVI_BODY_OR(false, Doc::kFail);
    return SetRecordedValue(this, *m_impl, m_impl->hintTextEnabled, enabled,
                            COMMAND_TEXT_HINT_ENABLED, false);
}

bool ObjectTextBox::IsHintTextEnabled() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->hintTextEnabled;
}

// ---------------------------------------------------------------------------------------------
// Behaviour options

bool ObjectTextBox::SetReadOnlyEnabled(bool enabled) {
    ORVI_BODY_OR(false, Doc::kFail);
    // Read-only mode marks the box as changed but records no command, so undo does not bring the
    // old mode back. The IME action and the text input type work the same way.
    if (m_impl->readOnly != enabled) {
        m_impl->readOnly = enabled;
        m_impl->changed = true;
    }
    return true;
}

bool ObjectTextBox::IsReadOnlyEnabled() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->readOnly;
}

bool ObjectTextBox::SetGravity(GravityType gravity) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (gravity < GRAVITY_TOP || gravity > GRAVITY_BOTTOM) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "SetGravity - out of bound : %d",
                         static_cast<int>(gravity));
    }
    return SetRecordedValue(this, *m_impl, m_impl->gravity, static_cast<int32_t>(gravity),
                            COMMAND_TEXT_GRAVITY, false);
}

ObjectTextBox::GravityType ObjectTextBox::GetGravity() const {
    ORVI_BODY_OR(GRAVITY_TOP, Doc::kFail);
    const int32_t g = m_impl->gravity;
    return g < 3 ? static_cast<GravityType>(g) : GRAVITY_TOP;
}

bool ObjectTextBox::SetAutoFitOption(AutoFitOption option) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (option < AUTO_FIT_NONE || option > AUTO_FIT_BOTH) {
        // Fails with kSilentFail where most setters here use Doc::kFail; the value is left as it
        // was.
        return ORVI_FAIL(kSilentFail, E_OUT_OF_RANGE);
    }
    return SetRecordedValue(this, *m_impl, m_impl->autoFit, static_cast<int32_t>(option),
                            COMMAND_TEXT_AUTO_FIT, false);
}

ObjectTextBox::AutoFitOption ObjectTextBox::GetAutoFitOption() const {
    ORVI_BODY_OR(AUTO_FIT_BOTH, Doc::kFail);
    const int32_t o = m_impl->autoFit;
    // A stored number outside 0..3 reads as no fitting, whereas a box without a body answers
    // AUTO_FIT_BOTH.
    return o >= 0 && o < 4 ? static_cast<AutoFitOption>(o) : AUTO_FIT_NONE;
}

bool ObjectTextBox::SetEllipsisType(EllipsisType type) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (type < ELLIPSIS_NONE || type > ELLIPSIS_CUT) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    return SetRecordedValue(this, *m_impl, m_impl->ellipsis, static_cast<int32_t>(type),
                            COMMAND_TEXT_ELLIPSIS, false);
}

ObjectTextBox::EllipsisType ObjectTextBox::GetEllipsisType() const {
    ORVI_BODY_OR(ELLIPSIS_NONE, Doc::kFail);
    const int32_t e = m_impl->ellipsis;
    // An unknown stored number reads as ELLIPSIS_CUT, not as the ELLIPSIS_NONE returned without a
    // body.
    return e >= 0 && e < 3 ? static_cast<EllipsisType>(e) : ELLIPSIS_CUT;
}

bool ObjectTextBox::SetIMEActionType(IMEActionType type) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (type < IME_ACTION_UNSPECIFIED || type > IME_ACTION_PREVIOUS) {
        return ORVI_FAIL(kSilentFail, E_OUT_OF_RANGE);
    }
    if (m_impl->imeAction != type) {
        m_impl->imeAction = type;
        m_impl->changed = true;
    }
    return true;
}

ObjectTextBox::IMEActionType ObjectTextBox::GetIMEActionType() const {
    ORVI_BODY_OR(IME_ACTION_UNSPECIFIED, Doc::kFail);
    return static_cast<IMEActionType>(m_impl->imeAction);
}

bool ObjectTextBox::SetTextInputType(TextInputType type) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (type < INPUT_TYPE_NONE || type > INPUT_TYPE_DATETIME) {
        return ORVI_FAIL(kSilentFail, E_OUT_OF_RANGE);
    }
    if (m_impl->textInput != type) {
        m_impl->textInput = type;
        m_impl->changed = true;
    }
    return true;
}

ObjectTextBox::TextInputType ObjectTextBox::GetTextInputType() const {
    ORVI_BODY_OR(INPUT_TYPE_NONE, Doc::kFail);
    return static_cast<TextInputType>(m_impl->textInput);
}

bool ObjectTextBox::SetVerticalPan(float pan) {
    ORVI_BODY_OR(false, Doc::kFail);
    // The last argument keeps the changed flag untouched: panning goes into the history but does
    // not by itself make the box count as changed.
    return SetRecordedValue(this, *m_impl, m_impl->verticalPan, pan, COMMAND_TEXT_VERTICAL_PAN,
                            false, false);
}

float ObjectTextBox::GetVerticalPan() const {
    ORVI_BODY_OR(0.0f, Doc::kFail);
    return m_impl->verticalPan;
}

// ---------------------------------------------------------------------------------------------
// Drawn area, change state and copy

RectF ObjectTextBox::GetDrawnRect() const {
    ORVI_BODY_OR(RectF{}, Doc::kFail);
    RectF r = GetRect();
    const float rotation = GetRotation();
    const float width = m_impl->lineBorderWidth;
    // Without rotation and border the plain rect is the answer, with no rounding added.
    if (rotation == 0 && width == 0) return r;
    // The full border width is added on each side: a rect from 10 to 50 with a width of 4 becomes
    // 6 to 54.
    r.left -= width;
    r.top -= width;
    r.right += width;
    r.bottom += width;
    // The rotation comes after the widening, so that the corners of the border lie inside the box
    // too.
    return rotation != 0 ? Doc::GetRotatedBoundingRect(r, rotation) : r;
}

bool ObjectTextBox::HasDrawableProperty() const {
    ORVI_BODY_OR(false, Doc::kFail);
    const ObjectTextBoxImpl& b = *m_impl;
    if (b.text && b.text->GetLength() > 0) return true;
    // A hint text counts only while it is enabled; its being set is not enough.
    if (b.hintText && b.hintText->GetLength() > 0 && b.hintTextEnabled) return true;
    // A border needs both a type and a width above 0 to be visible.
    if (b.borderType != 0 && b.lineBorderWidth > 0) return true;
    // Only the top byte of the box colour decides: 0x01000000 counts as drawable, 0x00FFFFFF does
    // not.
    return (b.boxColor >> 24) != 0;
}

void ObjectTextBox::ClearChangedFlag() {
    if (!m_impl) return;
    // Both flags have to be cleared, because IsChanged reports true when either one is set.
    m_impl->changed = false;
    ObjectBase::ClearChangedFlag();
}

bool ObjectTextBox::IsChanged() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->changed || ObjectBase::IsChanged();
}

bool ObjectTextBox::Copy(const ObjectBase* source) {
    ORVI_BODY_OR(false, Doc::kFail);
    // Only another text box can be copied into a text box.
    if (!source || source->GetType() != TYPE_TEXT_BOX) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    const auto* other = static_cast<const ObjectTextBox*>(source);
    if (!other->m_impl) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    // Copying a box onto itself succeeds at once, without a history entry or a changed mark.
    if (other == this) return true;
    const ObjectTextBoxImpl& from = *other->m_impl;
    // Taken before the base copy, which comes first and may already change what GetDrawnRect
    // returns.
    const RectF drawnBefore = GetDrawnRect();
    if (!ObjectBase::Copy(source)) return false;

    ObjectTextBoxImpl& b = *m_impl;
    // Lends the source's text and lists, so the source must stay as it is until RestoreSnapshot
    // has made its own copies.
    TextBoxSnapshot copied = from.TakeSnapshot();
    if (b.IsRecording()) {
        // This snapshot points at the box's live text and lists, so the command has to be recorded
        // before RestoreSnapshot replaces them.
        const TextBoxSnapshot target = b.TakeSnapshot();
        HistoryData undo, redo;
        undo.w[0].SetPtr(&target);
        redo.w[0].SetPtr(&copied);
        if (!Doc::RecordTextBoxCommand(&b, COMMAND_TEXT_COPY, undo, redo,
                                       Doc::UnionOf(drawnBefore, other->GetDrawnRect()))) {
            return false;
        }
    }
    // The box colour stays this box's own; the pan goes through its setter (its own command).
    copied.boxColor = b.boxColor;
    // Keeps the old pan in place for the setter below to find. Were the source's pan restored
    // here, SetVerticalPan would see an equal value and record nothing: going from 0 to 30 would
    // leave no undo step.
    copied.verticalPan = b.verticalPan;
    if (!b.RestoreSnapshot(copied)) return false;
    SetVerticalPan(from.verticalPan);
    // The edited flag is not part of the snapshot, so it is carried over separately.
    b.edited = from.edited;
    b.changed = true;
    return true;
}

}  // namespace Orvi
