#pragma once

#include <cstdint>
#include <memory>

#include "ObjectBase/ObjectChangeFlag.h"
#include "ObjectTextBox/TextRecordLists.h"
#include "_HistoryManager/HistoryCommand.h"
#include "orvi/Geometry.h"
#include "orvi/List.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace Orvi {

class ObjectBaseImpl;

// The command types text boxes record.
enum TextBoxCommandType : int32_t {
    COMMAND_TEXT_SET_TEXT = 45,
    COMMAND_TEXT_MARGIN = 46,
    COMMAND_TEXT_SPANS = 47,
    COMMAND_TEXT_REMOVE_SPAN = 48,
    COMMAND_TEXT_REMOVE_PARAGRAPH = 49,
    COMMAND_TEXT_LINE_BORDER_COLOR = 51,
    COMMAND_TEXT_LINE_BORDER_WIDTH = 52,
    COMMAND_TEXT_BORDER_TYPE = 53,
    COMMAND_TEXT_GRAVITY = 54,
    COMMAND_TEXT_AUTO_FIT = 55,
    COMMAND_TEXT_PARAGRAPHS = 56,
    COMMAND_TEXT_CURSOR = 57,
    COMMAND_TEXT_HINT_TEXT = 58,
    COMMAND_TEXT_HINT_COLOR = 59,
    COMMAND_TEXT_HINT_FONT_SIZE = 60,
    COMMAND_TEXT_HINT_ENABLED = 61,
    COMMAND_TEXT_ELLIPSIS = 62,
    COMMAND_TEXT_VERTICAL_PAN = 63,
    COMMAND_TEXT_INSERT = 64,
    COMMAND_TEXT_REMOVE = 65,
    COMMAND_TEXT_COPY = 66,
};

// The largest count the byte form's 16-bit fields hold: text and hint text units, records, name
// bytes.
inline constexpr int kTextBoxMaxCount = 65535;

using Span = ObjectTextBox::TextSpanInfo;
using Paragraph = ObjectTextBox::TextParagraphInfo;

// Owners of span and paragraph lists (each list owns its records).
struct SpanListFree {
    void operator()(List* list) const { FreeSpanList(list); }
};
struct ParagraphListFree {
    void operator()(List* list) const { FreeParagraphList(list); }
};
using SpanList = std::unique_ptr<List, SpanListFree>;
using ParagraphList = std::unique_ptr<List, ParagraphListFree>;

// A new empty list; null on allocation failure (E_OUT_OF_MEMORY).
List* NewRecordList();
// Copies of a list (an empty list for a null source); null on allocation failure.
inline SpanList CloneSpans(const List* source) {
    return SpanList(CloneSpanList(source));
}
inline ParagraphList CloneParagraphs(const List* source) {
    return ParagraphList(CloneParagraphList(source));
}
// A new String holding the text (null for a null text); null with E_OUT_OF_MEMORY on failure,
// which *failed reports.
std::unique_ptr<String> CopyText(const String* text, bool* failed);

// A box's span list (owned) with, per kind, the largest end among its records, so that a span
// starting after every record of its kind is appended without walking the list. The list is
// read through Get(); every change goes through Edit(), Replace() or Adopt(), which forget the
// ends (they are found again by one walk when next asked), so no change can leave them stale.
class BoxSpans {
public:
    BoxSpans() = default;
    ~BoxSpans() { FreeSpanList(m_list); }
    BoxSpans(const BoxSpans&) = delete;
    BoxSpans& operator=(const BoxSpans&) = delete;

    const List* Get() const { return m_list; }
    // The list to change in place (null when there is none).
    List* Edit() {
        Forget();
        return m_list;
    }
    // Puts the list in place (owned from now on) and hands back the old one.
    SpanList Replace(List* list) {
        Forget();
        SpanList old(m_list);
        m_list = list;
        return old;
    }
    // Puts the list in place, freeing the old one.
    void Adopt(List* list) { Replace(list); }
    // Appends a copy of the span when the list exists, has room, and every record of the span's
    // kind ends before the span starts (the merge would then keep them all and only append):
    // true with *appended set when it did, false on allocation failure; *appended false when
    // the span needs the merge.
    bool AppendAfterAll(const Span& span, bool* appended);

private:
    static constexpr int kTrackedTypes = 16;
    static constexpr int kNone = -1;  // no record of the kind
    void Forget() { m_endsKnown = false; }
    void FindEnds();

    List* m_list = nullptr;
    bool m_endsKnown = false;
    int m_maxEnd[kTrackedTypes] = {};
};

// What a copy records of a text box (type 66). A snapshot taken from a box borrows its text,
// lists and hint text; the history's copy owns its own.
struct TextBoxSnapshot {
    const String* text = nullptr;
    const List* spans = nullptr;
    const List* paragraphs = nullptr;
    uint32_t lineBorderColor = 0;
    float lineBorderWidth = 0;
    int32_t borderType = 0;
    uint32_t boxColor = 0;
    bool readOnly = false;
    float margin[4] = {5, 5, 5, 5};
    int32_t gravity = 0;
    int32_t cursor = 0;
    bool hintTextEnabled = false;
    uint32_t hintTextColor = 0xFF000000;
    float hintTextFontSize = 10;
    int32_t ellipsis = 2;
    int32_t autoFit = 3;
    int32_t imeAction = 1;
    int32_t textInput = 1;
    float verticalPan = 0;
    const String* hintText = nullptr;
};

// The body of a text box. Changes through these members record nothing.
class ObjectTextBoxImpl {
public:
    ObjectTextBoxImpl(ObjectTextBox* owner, ObjectBaseImpl* base);
    ~ObjectTextBoxImpl();
    ObjectTextBoxImpl(const ObjectTextBoxImpl&) = delete;
    ObjectTextBoxImpl& operator=(const ObjectTextBoxImpl&) = delete;

    // Whether changes are recorded (attached to a page with a history).
    bool IsRecording() const;
    // Whether the box has an attach record at all.
    bool IsAttached() const;
    int TextLength() const { return text ? text->GetLength() : 0; }
    const unsigned short* Units() const { return text ? text->GetPointer() : nullptr; }

    // Stores a text (null removes it), optionally refitting the spans and paragraphs the way
    // SetText does; false (nothing changed) when a copy cannot be made.
    bool StoreText(const String* newText, bool refit);
    // Replaces the span (paragraph) list by copies of the given records run through the merge;
    // all or nothing.
    bool ReplaceSpans(const List* source);
    bool ReplaceParagraphs(const List* source);
    // Takes ownership of new lists (either may be null: no list), freeing the old ones.
    void AdoptSpans(List* list);
    void AdoptParagraphs(List* list);
    // Stores a hint text (null removes it); false when it cannot be copied.
    bool StoreHintText(const String* hint);

    TextBoxSnapshot TakeSnapshot() const;
    // Writes every field of the snapshot into the box; false when a copy cannot be made (the
    // box is then unchanged).
    bool RestoreSnapshot(const TextBoxSnapshot& snapshot);

    ObjectTextBox* owner;
    ObjectBaseImpl* base;
    std::unique_ptr<String> text;
    BoxSpans spans;
    mutable List foundSpans;
    List* paragraphs = nullptr;
    mutable List foundParagraphs;
    uint32_t lineBorderColor = 0;
    float lineBorderWidth = 0;
    int32_t borderType = 0;
    uint32_t boxColor = 0;
    ObjectChangeFlag changed{base};
    bool readOnly = false;
    float margin[4] = {5, 5, 5, 5};  // left, top, right, bottom
    int32_t gravity = 0;
    int32_t autoFit = 3;
    std::unique_ptr<String> hintText;
    uint32_t hintTextColor = 0xFF000000;
    float hintTextFontSize = 10;
    bool hintTextEnabled = false;
    int32_t cursor = 0;
    int32_t ellipsis = 2;
    int32_t imeAction = 1;
    int32_t textInput = 1;
    float verticalPan = 0;
    bool edited = false;
};

// The span and paragraph rules (merge, equality, finding, editing shifts).
namespace TextRecords {

// Value equality by kind; records of kinds without a rule are never equal.
bool SameSpanValue(const Span& a, const Span& b);
bool SameParagraphValue(const Paragraph& a, const Paragraph& b);
// Type, start, end and value.
bool EqualSpans(const Span& a, const Span& b);
bool EqualParagraphs(const Paragraph& a, const Paragraph& b);
// Whether two lists hold the same records in the same order (absent and empty differ).
bool SameSpanLists(const List* a, const List* b);
bool SameParagraphLists(const List* a, const List* b);

// Adds a copy of the record to the list through the merge that trims, splits or removes the
// records of its kind it overlaps. False on allocation failure (the list may be half-merged:
// merge into a copy) or when the list already holds 65,535 records (E_OUT_OF_RANGE).
bool MergeSpan(List* list, const Span& span);
bool MergeParagraph(List* list, const Paragraph& paragraph);
// Merges spans one after another into one list (SetSpan and the box's construction). A span that
// starts after every record of its kind in the list ends is appended without walking the list,
// so spans given in text order merge in linear time; the result is MergeSpan's.
class SpanRun {
public:
    explicit SpanRun(List* list);
    bool Merge(const Span& span);

private:
    static constexpr int kTrackedTypes = 16;
    static constexpr int kUnknown = 1 << 20;  // ends are not known: always merge
    static constexpr int kNone = -1;          // no record of the kind
    bool Note(const Span& span);
    List* m_list;
    int m_maxEnd[kTrackedTypes];
};

// Whether merging the span into the list would only append its copy (no record of its kind
// overlaps it and the list has room), so the merge cannot leave the list half-changed.
bool MergeOnlyAdds(const List* list, const Span& span);
// Whether a record of the same kind and value already covers the new one.
bool SpanAlreadyThere(const List* list, const Span& span);
bool ParagraphAlreadyThere(const List* list, const Paragraph& paragraph);

// Shifts the spans for n units inserted at p (in place).
void InsertIntoSpans(List* list, int p, int n);
// Shifts the paragraphs for k line breaks inserted where L breaks precede.
void InsertIntoParagraphs(List* list, int lineBefore, int breaks);
// New lists after removing n units at p, or lines a to b; null on allocation failure.
List* RemoveFromSpans(const List* list, int p, int n);
List* RemoveFromParagraphs(const List* list, int a, int b);

// Line breaks (LF and CR) among the units.
int CountBreaks(const unsigned short* units, int count);

}  // namespace TextRecords

namespace Doc {

// Records one text box command; drawable false for commands that change nothing on screen.
bool RecordTextBoxCommand(ObjectTextBoxImpl* body, int32_t type, const HistoryData& undo,
                          const HistoryData& redo, RectF update, bool drawable = true);
// Installs the copy and free rules of the text box commands (once per process).
void RegisterTextBoxCommandRules();

}  // namespace Doc

}  // namespace Orvi
