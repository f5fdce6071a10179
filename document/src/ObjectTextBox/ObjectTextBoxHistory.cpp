// The undo commands of text boxes (types 45 to 66): recording, the functions that apply their
// data on undo and redo, and what the history copies and frees.
#include <new>

#include "ObjectBase/ObjectBaseHistory.h"
#include "ObjectBase/ObjectBaseImpl.h"
#include "ObjectTextBox/ObjectTextBoxImpl.h"
#include "_Common/DocLog.h"
#include "_HistoryManager/HistoryCommand.h"
#include "_HistoryManager/HistoryManager.h"

namespace Orvi {

namespace {

// Word layouts. Text (45): w0 text, w1 spans, w2 paragraphs. Edits (64, 65): w0 text, w1 cursor,
// w2 spans, w3 paragraphs. Lists (47, 56), records (48, 49), hint text (58), snapshot (66): w0.
constexpr int kEditText = 0;
constexpr int kEditCursor = 1;
constexpr int kEditSpans = 2;
constexpr int kEditParagraphs = 3;

// The cast checks nothing: the target must be one whose body is an ObjectTextBoxImpl. A null
// target gives null, and the callbacks below return early on it.
ObjectTextBoxImpl* TextBoxOf(HistoryTarget* target) {
    return target ? static_cast<ObjectTextBoxImpl*>(target->objectBody) : nullptr;
}

// The callbacks write recorded data into the box only for these two actions; for another action
// they leave its contents alone and just report the change.
bool IsUndoOrRedo(int32_t action) {
    return action == HISTORY_ACTION_UNDO || action == HISTORY_ACTION_REDO;
}

// Replaces the lists by exact copies of the recorded ones (null: none); all or nothing.
bool RestoreLists(ObjectTextBoxImpl* b, const List* spans, const List* paragraphs,
                  bool restoreSpans, bool restoreParagraphs, bool emptyWhenAbsent) {
    // Both copies are made before either list is adopted. If the paragraph copy fails, the
    // finished span copy is freed by its owner on return and the box still has both old lists.
    SpanList newSpans;
    ParagraphList newParagraphs;
    // An absent list has two outcomes. With emptyWhenAbsent the clone of null is a new empty list;
    // without it newSpans stays null and the box ends up with no list. SameSpanLists treats these
    // two states as different, so the flag has to suit the command.
    if (restoreSpans && (spans || emptyWhenAbsent)) {
        newSpans.reset(CloneSpanList(spans));
        if (!newSpans) return false;
    }
    if (restoreParagraphs && (paragraphs || emptyWhenAbsent)) {
        newParagraphs.reset(CloneParagraphList(paragraphs));
        if (!newParagraphs) return false;
    }
    // The restore flags decide what is touched: a null list with its flag set removes the box's
    // list, while with the flag clear the list stays as it was. Ownership passes to the box
    // through release().
    if (restoreSpans) b->AdoptSpans(newSpans.release());
    if (restoreParagraphs) b->AdoptParagraphs(newParagraphs.release());
    b->changed = true;
    return true;
}

void ApplySetText(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectTextBoxImpl* b = TextBoxOf(target);
    if (!b) return;
    // The text is stored without refitting, because the recorded lists already fit it and replace
    // the current ones next. If the text cannot be copied, the lists are left alone too, so they
    // still belong to the old text.
    if (IsUndoOrRedo(action) && b->StoreText(data.w[0].AsPtr<const String>(), false)) {
        RestoreLists(b, data.w[1].AsPtr<const List>(), data.w[2].AsPtr<const List>(), true, true,
                     false);
    }
    ReportObjectChange(b->base, action);
}

void ApplyMargin(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectTextBoxImpl* b = TextBoxOf(target);
    if (!b) return;
    if (IsUndoOrRedo(action)) {
        // The words follow the order of the margin array: left, top, right, bottom.
        for (int i = 0; i < 4; ++i) b->margin[i] = data.w[i].AsFloat();
        b->changed = true;
    }
    ReportObjectChange(b->base, action);
}

void ApplySpans(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectTextBoxImpl* b = TextBoxOf(target);
    if (!b) return;
    if (IsUndoOrRedo(action))
        RestoreLists(b, data.w[0].AsPtr<const List>(), nullptr, true, false, false);
    ReportObjectChange(b->base, action);
}

void ApplyParagraphs(HistoryTarget* target, HistoryData data, int32_t action) {
    ORVI_DOC_LOG("__OnChangeTextParagraphInfo");
    ObjectTextBoxImpl* b = TextBoxOf(target);
    if (!b) return;
    if (IsUndoOrRedo(action))
        RestoreLists(b, nullptr, data.w[0].AsPtr<const List>(), false, true, false);
    ReportObjectChange(b->base, action);
}

// Unlike the list commands, the word holds one removed record and not a state to restore, so the
// direction matters: redo takes the record out again and undo merges it back in.
void ApplyRemoveSpan(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectTextBoxImpl* b = TextBoxOf(target);
    const auto* span = data.w[0].AsPtr<const Span>();
    if (!b || !span) return;
    if (action == HISTORY_ACTION_REDO) {
        // A box with no list at all is reported as an invalid state, while a list without a
        // matching record is passed over silently. The change is reported at the end in both
        // cases.
        if (!b->spans.Get()) {
            ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
        } else {
            for (int i = 0; i < b->spans.Get()->GetCount(); ++i) {
                auto* e = static_cast<Span*>(b->spans.Get()->Get(i));
                // The match is by type, start, end and value, not by address, since the history
                // holds its own copy of the record. Only the first match is removed.
                if (e && TextRecords::EqualSpans(*e, *span)) {
                    // The removal goes through Edit() so that the cached largest ends are
                    // forgotten. With two records of one kind ending at 10 and 20, removing the
                    // second lowers the largest end to 10; a kept 20 would be stale.
                    b->spans.Edit()->Remove(i);
                    // The record was fetched before the removal and is released once it has left
                    // the list. The loop then stops, as the later records have moved down one
                    // index.
                    Span::Release(e);
                    b->changed = true;
                    break;
                }
            }
        }
    } else if (action == HISTORY_ACTION_UNDO) {
        // The merge can fail halfway and leave its list partly changed, so it runs on a copy that
        // is adopted only on success. A box without a list starts from a new empty one.
        SpanList fresh(b->spans.Get() ? CloneSpanList(b->spans.Get()) : NewRecordList());
        // The recorded span is const and serves later undo and redo steps, so reserved is cleared
        // on a local copy. EqualSpans does not look at that field, so a later redo still finds the
        // merged record.
        Span record = *span;
        record.reserved = 0;
        if (fresh && TextRecords::MergeSpan(fresh.get(), record)) {
            b->AdoptSpans(fresh.release());
            b->changed = true;
        }
    }
    ReportObjectChange(b->base, action);
}

void ApplyRemoveParagraph(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectTextBoxImpl* b = TextBoxOf(target);
    const auto* paragraph = data.w[0].AsPtr<const Paragraph>();
    if (!b || !paragraph) return;
    if (action == HISTORY_ACTION_REDO) {
        if (!b->paragraphs) {
            ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
        } else {
            for (int i = 0; i < b->paragraphs->GetCount(); ++i) {
                auto* e = static_cast<Paragraph*>(b->paragraphs->Get(i));
                // Paragraphs are matched by type, start and end only; the value plays no part, so
                // the first record with the same three goes.
                if (e && e->type == paragraph->type && e->start == paragraph->start &&
                    e->end == paragraph->end) {
                    b->paragraphs->Remove(i);
                    Paragraph::Release(e);
                    b->changed = true;
                    break;
                }
            }
        }
    } else if (action == HISTORY_ACTION_UNDO) {
        // As with spans, the merge works on a copy or a new empty list, and the box keeps its old
        // list if the copy or the merge fails.
        ParagraphList fresh(b->paragraphs ? CloneParagraphList(b->paragraphs) : NewRecordList());
        if (fresh && TextRecords::MergeParagraph(fresh.get(), *paragraph)) {
            b->AdoptParagraphs(fresh.release());
            b->changed = true;
        }
    }
    ReportObjectChange(b->base, action);
}

// The field is a template argument, so each instantiation is a plain function whose address fits
// HistoryCallback, with no need to store in the command which field it sets.
template <class T, T ObjectTextBoxImpl::*Member>
void ApplyInt(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectTextBoxImpl* b = TextBoxOf(target);
    if (!b) return;
    if (IsUndoOrRedo(action)) {
        // The cast back to T keeps the bits of a colour: 0xFF000000 read as a signed 32-bit int is
        // -16777216, and converting that to uint32_t gives 0xFF000000 again.
        b->*Member = static_cast<T>(data.w[0].AsInt());
        b->changed = true;
    }
    ReportObjectChange(b->base, action);
}

template <float ObjectTextBoxImpl::*Member>
void ApplyFloat(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectTextBoxImpl* b = TextBoxOf(target);
    if (!b) return;
    if (IsUndoOrRedo(action)) {
        b->*Member = data.w[0].AsFloat();
        b->changed = true;
    }
    ReportObjectChange(b->base, action);
}

void ApplyTextBoxHintEnabled(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectTextBoxImpl* b = TextBoxOf(target);
    if (!b) return;
    if (IsUndoOrRedo(action)) {
        // Only the first byte of the word is read, and a nonzero value means enabled, so the
        // recording side has to put the flag in that byte.
        b->hintTextEnabled = data.w[0].Byte(0) != 0;
        b->changed = true;
    }
    ReportObjectChange(b->base, action);
}

void ApplyTextBoxHintText(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectTextBoxImpl* b = TextBoxOf(target);
    if (!b) return;
    // A null word is valid data here: it removes the hint text.
    if (IsUndoOrRedo(action)) b->StoreHintText(data.w[0].AsPtr<const String>());
    ReportObjectChange(b->base, action);
}

void ApplyEllipsis(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectTextBoxImpl* b = TextBoxOf(target);
    // This callback and the one for the vertical pan also need the target's object. Without it
    // they log and return before the report, so nothing is applied and no change is announced.
    if (!b || !target->object) {
        ORVI_DOC_LOG("__OnChangeTextEllipsis - m||text is NULL");
        return;
    }
    if (IsUndoOrRedo(action)) {
        b->ellipsis = data.w[0].AsInt();
        b->changed = true;
    }
    ReportObjectChange(b->base, action);
}

void ApplyVerticalPan(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectTextBoxImpl* b = TextBoxOf(target);
    if (!b || !target->object) {
        ORVI_DOC_LOG("__OnChangeTextVerticalPan - m||text is NULL");
        return;
    }
    if (IsUndoOrRedo(action)) b->verticalPan = data.w[0].AsFloat();
    ReportObjectChange(b->base, action);
}

void ApplyCursor(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectTextBoxImpl* b = TextBoxOf(target);
    if (!b) return;
    // Only the cursor field is written; the changed flag is not raised here, in contrast to the
    // callbacks for margins, colours and widths.
    if (IsUndoOrRedo(action)) b->cursor = data.w[0].AsInt();
    ReportObjectChange(b->base, action);
}

// Insertion, replacement and removal: text, cursor and both lists (an absent list leaves the box
// with an empty one).
void ApplyEdit(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectTextBoxImpl* b = TextBoxOf(target);
    if (!b) return;
    // The text goes first and gates the rest: if it cannot be stored, the cursor and lists keep
    // the values that belong to the old text.
    if (IsUndoOrRedo(action) && b->StoreText(data.w[kEditText].AsPtr<const String>(), false)) {
        b->cursor = data.w[kEditCursor].AsInt();
        RestoreLists(b, data.w[kEditSpans].AsPtr<const List>(),
                     data.w[kEditParagraphs].AsPtr<const List>(), true, true, true);
    }
    ReportObjectChange(b->base, action);
}

void ApplyTextBoxCopy(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectTextBoxImpl* b = TextBoxOf(target);
    if (!b) return;
    const auto* snapshot = data.w[0].AsPtr<const TextBoxSnapshot>();
    // The box makes its own copies of the snapshot's texts and lists, so the snapshot stays with
    // the history and can be applied again. If a copy fails, the box is unchanged.
    if (IsUndoOrRedo(action) && snapshot) b->RestoreSnapshot(*snapshot);
    ReportObjectChange(b->base, action);
}

// Copy and free rules.

bool CopySetText(HistoryCommand* c) {
    bool ok = true;
    for (HistoryData* d : {&c->undoData, &c->redoData}) {
        // The copy call stands left of && so that it runs even after an earlier failure. With the
        // operands swapped, the remaining words would be skipped and still point at the caller's
        // data, which FreeSetText would then free.
        ok = HistoryWords::CopyString(&d->w[0]) && ok;
        ok = HistoryWords::CopySpanList(&d->w[1]) && ok;
        ok = HistoryWords::CopyParagraphList(&d->w[2]) && ok;
    }
    return ok;
}

// Must release the same words that CopySetText copies, on both the undo and the redo side; a
// change of layout has to be made in both functions.
void FreeSetText(HistoryCommand* c) {
    for (HistoryData* d : {&c->undoData, &c->redoData}) {
        HistoryWords::FreeString(&d->w[0]);
        HistoryWords::FreeSpanList(&d->w[1]);
        HistoryWords::FreeParagraphList(&d->w[2]);
    }
}

// Word 1 is left out on purpose of the layout: it holds the cursor as a plain number, and treating
// it as a pointer would be invalid.
bool CopyEdit(HistoryCommand* c) {
    bool ok = true;
    for (HistoryData* d : {&c->undoData, &c->redoData}) {
        ok = HistoryWords::CopyString(&d->w[kEditText]) && ok;
        ok = HistoryWords::CopySpanList(&d->w[kEditSpans]) && ok;
        ok = HistoryWords::CopyParagraphList(&d->w[kEditParagraphs]) && ok;
    }
    return ok;
}

void FreeEdit(HistoryCommand* c) {
    for (HistoryData* d : {&c->undoData, &c->redoData}) {
        HistoryWords::FreeString(&d->w[kEditText]);
        HistoryWords::FreeSpanList(&d->w[kEditSpans]);
        HistoryWords::FreeParagraphList(&d->w[kEditParagraphs]);
    }
}

bool CopySpans(HistoryCommand* c) {
    return HistoryWords::CopyFirstWords<HistoryWords::CopySpanList>(c);
}

void FreeSpans(HistoryCommand* c) {
    HistoryWords::FreeFirstWords<HistoryWords::FreeSpanList>(c);
}

bool CopyParagraphs(HistoryCommand* c) {
    return HistoryWords::CopyFirstWords<HistoryWords::CopyParagraphList>(c);
}

void FreeParagraphs(HistoryCommand* c) {
    HistoryWords::FreeFirstWords<HistoryWords::FreeParagraphList>(c);
}

template <class Record>
bool CopyRecordWord(HistoryWord* word) {
    // The source is read out before the word is cleared. Clearing first means that a failed clone
    // leaves null in the word and not the caller's record, which the free rule would otherwise
    // release.
    const auto* source = word->AsPtr<const Record>();
    *word = HistoryWord();
    if (!source) return true;
    Record* copy = Record::Clone(source);
    if (!copy) return HistoryWords::CopyFailed();
    word->SetPtr(copy);
    return true;
}

template <class Record>
void FreeRecordWord(HistoryWord* word) {
    // The word is cleared after the release, so it keeps no pointer to a freed record.
    Record::Release(word->AsPtr<Record>());
    *word = HistoryWord();
}

template <class Record>
bool CopyRecords(HistoryCommand* c) {
    return HistoryWords::CopyFirstWords<CopyRecordWord<Record>>(c);
}

template <class Record>
void FreeRecords(HistoryCommand* c) {
    HistoryWords::FreeFirstWords<FreeRecordWord<Record>>(c);
}

bool CopyHint(HistoryCommand* c) {
    return HistoryWords::CopyFirstWords<HistoryWords::CopyString>(c);
}

void FreeHint(HistoryCommand* c) {
    HistoryWords::FreeFirstWords<HistoryWords::FreeString>(c);
}

// Only for snapshots made by CopyTextBoxSnapshotWord, which own their parts. One from TakeSnapshot
// borrows the box's text and lists, and freeing it here would destroy data the box still uses.
void FreeTextBoxSnapshotWord(HistoryWord* word) {
    auto* s = word->AsPtr<TextBoxSnapshot>();
    if (s) {
        delete s->text;
        // The list fields are pointers to const because the same struct also describes borrowed
        // lists; the cast is valid here as the history's copy owns them.
        FreeSpanList(const_cast<List*>(s->spans));
        FreeParagraphList(const_cast<List*>(s->paragraphs));
        delete s->hintText;
        delete s;
    }
    *word = HistoryWord();
}

// A snapshot owning copies of its texts and lists (empty lists kept as none); null words on
// failure.
bool CopyTextBoxSnapshotWord(HistoryWord* word) {
    const auto* source = word->AsPtr<const TextBoxSnapshot>();
    *word = HistoryWord();
    if (!source) return true;
    // The copy constructor brings over the plain fields, but also the four borrowed pointers.
    // Those must be replaced before the copy can be freed, or the source's data would go with it.
    auto* copy = new (std::nothrow) TextBoxSnapshot(*source);
    if (!copy) return HistoryWords::CopyFailed();
    // Temporary words let the shared copy functions do the work: each starts with the borrowed
    // pointer and ends with an owned copy or null.
    HistoryWord text, spans, paragraphs, hint;
    text.SetPtr(source->text);
    spans.SetPtr(source->spans);
    paragraphs.SetPtr(source->paragraphs);
    hint.SetPtr(source->hintText);
    bool ok = HistoryWords::CopyString(&text);
    ok = HistoryWords::CopySpanList(&spans) && ok;
    ok = HistoryWords::CopyParagraphList(&paragraphs) && ok;
    ok = HistoryWords::CopyString(&hint) && ok;
    // Assigned even when a copy failed. If only the spans fail, the new snapshot holds its own
    // text, paragraphs and hint and null spans, so the cleanup below frees three owned parts and
    // nothing borrowed.
    copy->text = text.AsPtr<const String>();
    copy->spans = spans.AsPtr<const List>();
    copy->paragraphs = paragraphs.AsPtr<const List>();
    copy->hintText = hint.AsPtr<const String>();
    HistoryWord made;
    made.SetPtr(copy);
    // On failure the partial snapshot is freed whole and the caller's word stays null, as it was
    // cleared at the top.
    if (!ok) {
        FreeTextBoxSnapshotWord(&made);
        return false;
    }
    *word = made;
    return true;
}

bool CopyTextBoxSnapshots(HistoryCommand* c) {
    return HistoryWords::CopyFirstWords<CopyTextBoxSnapshotWord>(c);
}

void FreeTextBoxSnapshots(HistoryCommand* c) {
    HistoryWords::FreeFirstWords<FreeTextBoxSnapshotWord>(c);
}

// Each rule pairs a copy function with the free function for the same words. The rules are
// registered by address, so they have to be objects that live as long as the program and not
// locals.
const HistoryCommandRule kSetTextRule{&CopySetText, &FreeSetText, nullptr, nullptr, nullptr};
const HistoryCommandRule kSpansRule{&CopySpans, &FreeSpans, nullptr, nullptr, nullptr};
const HistoryCommandRule kSpanRule{&CopyRecords<Span>, &FreeRecords<Span>, nullptr, nullptr,
                                   nullptr};
const HistoryCommandRule kParagraphRule{&CopyRecords<Paragraph>, &FreeRecords<Paragraph>, nullptr,
                                        nullptr, nullptr};
const HistoryCommandRule kParagraphsRule{&CopyParagraphs, &FreeParagraphs, nullptr, nullptr,
                                         nullptr};
const HistoryCommandRule kHintRule{&CopyHint, &FreeHint, nullptr, nullptr, nullptr};
const HistoryCommandRule kEditRule{&CopyEdit, &FreeEdit, nullptr, nullptr, nullptr};
const HistoryCommandRule kTextBoxCopyRule{&CopyTextBoxSnapshots, &FreeTextBoxSnapshots, nullptr,
                                          nullptr, nullptr};

// Types outside the switch give null; 50, for example, lies within the range of 45 to 66 but is
// not a text box command.
HistoryCallback TextBoxCallbackOf(int32_t type) {
    switch (type) {
        case COMMAND_TEXT_SET_TEXT:
            return &ApplySetText;
        case COMMAND_TEXT_MARGIN:
            return &ApplyMargin;
        case COMMAND_TEXT_SPANS:
            return &ApplySpans;
        case COMMAND_TEXT_REMOVE_SPAN:
            return &ApplyRemoveSpan;
        case COMMAND_TEXT_REMOVE_PARAGRAPH:
            return &ApplyRemoveParagraph;
        case COMMAND_TEXT_LINE_BORDER_COLOR:
            // Scalar properties need no function of their own: a new one takes a case with the
            // matching template and member, and T must be the member's exact type.
            return &ApplyInt<uint32_t, &ObjectTextBoxImpl::lineBorderColor>;
        case COMMAND_TEXT_LINE_BORDER_WIDTH:
            return &ApplyFloat<&ObjectTextBoxImpl::lineBorderWidth>;
        case COMMAND_TEXT_BORDER_TYPE:
            return &ApplyInt<int32_t, &ObjectTextBoxImpl::borderType>;
        case COMMAND_TEXT_GRAVITY:
            return &ApplyInt<int32_t, &ObjectTextBoxImpl::gravity>;
        case COMMAND_TEXT_AUTO_FIT:
            return &ApplyInt<int32_t, &ObjectTextBoxImpl::autoFit>;
        case COMMAND_TEXT_PARAGRAPHS:
            return &ApplyParagraphs;
        case COMMAND_TEXT_CURSOR:
            return &ApplyCursor;
        case COMMAND_TEXT_HINT_TEXT:
            return &ApplyTextBoxHintText;
        case COMMAND_TEXT_HINT_COLOR:
            return &ApplyInt<uint32_t, &ObjectTextBoxImpl::hintTextColor>;
        case COMMAND_TEXT_HINT_FONT_SIZE:
            return &ApplyFloat<&ObjectTextBoxImpl::hintTextFontSize>;
        case COMMAND_TEXT_HINT_ENABLED:
            return &ApplyTextBoxHintEnabled;
        case COMMAND_TEXT_ELLIPSIS:
            return &ApplyEllipsis;
        case COMMAND_TEXT_VERTICAL_PAN:
            return &ApplyVerticalPan;
        // Both types share one callback because their data is the complete state after the step,
        // not a difference, so undo and redo simply write what they are given.
        case COMMAND_TEXT_INSERT:
        case COMMAND_TEXT_REMOVE:
            return &ApplyEdit;
        case COMMAND_TEXT_COPY:
            return &ApplyTextBoxCopy;
        default:
            return nullptr;
    }
}

}  // namespace

namespace Doc {

bool RecordTextBoxCommand(ObjectTextBoxImpl* body, int32_t type, const HistoryData& undo,
                          const HistoryData& redo, RectF update, bool drawable) {
    // The check comes before the callback lookup and the recording, so a null body or a box that
    // is not recording fails with E_INVALID_STATE and adds no command.
    if (!body || !body->IsRecording()) return ORVI_FAIL(kFail, E_INVALID_STATE);
    return RecordKindCommand(body->base, body->owner, body, type, TextBoxCallbackOf(type), undo,
                             redo, update, drawable);
}

// Only types whose words hold pointers are listed. Margins, colours, sizes, the cursor and the
// other scalars sit in the words themselves and need no copying or freeing. A new type that
// carries a pointer needs a rule here as well as a case in TextBoxCallbackOf.
void RegisterTextBoxCommandRules() {
    SetHistoryCommandRule(COMMAND_TEXT_SET_TEXT, &kSetTextRule);
    SetHistoryCommandRule(COMMAND_TEXT_SPANS, &kSpansRule);
    SetHistoryCommandRule(COMMAND_TEXT_REMOVE_SPAN, &kSpanRule);
    SetHistoryCommandRule(COMMAND_TEXT_REMOVE_PARAGRAPH, &kParagraphRule);
    SetHistoryCommandRule(COMMAND_TEXT_PARAGRAPHS, &kParagraphsRule);
    SetHistoryCommandRule(COMMAND_TEXT_HINT_TEXT, &kHintRule);
    SetHistoryCommandRule(COMMAND_TEXT_INSERT, &kEditRule);
    SetHistoryCommandRule(COMMAND_TEXT_REMOVE, &kEditRule);
    SetHistoryCommandRule(COMMAND_TEXT_COPY, &kTextBoxCopyRule);
}

}  // namespace Doc

}  // namespace Orvi
