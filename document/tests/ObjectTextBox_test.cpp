// Text boxes: the text and its limit, the span and paragraph merge, the whole-text shortcuts, the
// options, editing with its span, paragraph and cursor rules and its undo, hypertext detection,
// copy and the byte form (exact bytes, version gates, scale, refusal of damaged records).
#include "orvi/ObjectTextBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ObjectTextBox/TextRecordLists.h"
#include "_AttachedHandle/AttachedHandle.h"
#include "_HistoryManager/HistoryManager.h"
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/AllocationSweep.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/List.h"
#include "orvi/ObjectStroke.h"
#include "orvi/String.h"

using namespace Orvi;

namespace {

using Span = ObjectTextBox::TextSpanInfo;
using Paragraph = ObjectTextBox::TextParagraphInfo;

// Appends one UTF-16 unit at a time, so line breaks, surrogate halves and units above 0xFF reach
// the String unchanged. The checks are EXPECT because ASSERT returns from a void function and this
// one returns a value.
std::unique_ptr<String> BoxText(const std::u16string& units) {
    auto s = std::make_unique<String>();
    EXPECT_TRUE(s->Construct());
    for (char16_t u : units) EXPECT_TRUE(s->Append(u));
    return s;
}

// A null String gives the marker "<null>" and an empty one gives u"", so a comparison with the
// expected text tells the two apart and prints something readable. The cast relies on GetPointer
// yielding 16-bit units and GetLength counting them.
std::u16string Units(const String* s) {
    if (!s) return u"<null>";
    return std::u16string(reinterpret_cast<const char16_t*>(s->GetPointer()),
                          static_cast<size_t>(s->GetLength()));
}

// Null and empty both come back as "", so use this for names known to be set and test the pointer
// itself where null matters.
std::string BoxUtf8(const String* s) {
    std::string out;
    if (s) ToUtf8(s, out);
    return out;
}

// What a page gives its objects: a history and the attach record naming it.
struct FakeBoxPage {
    // The record points at the history member of this same object, so a page must stay where it
    // was built: a copied or moved one would still name the old history. A box attached to it
    // holds the record's address until OnDetach.
    FakeBoxPage() {
        EXPECT_TRUE(history.Construct());
        record.historyManager = &history;
        record.historyManagerId = 0;
        record.layerId = 0;
    }
    // The tests read the result as "something was recorded": false after a group of calls means
    // that none of them left an undo step. Calls made between two commits form one step for Undo.
    bool Commit() {
        HistoryUpdateInfo info;
        return history.CommitHistory(&info);
    }
    HistoryManager history;
    AttachedHandle record;
};

// A null pointer picks the Construct without arguments, which leaves GetText() null; that is a
// different state from a box given an empty string. The String built here is destroyed before the
// return, so a box must hold its own copy of the text.
std::unique_ptr<ObjectTextBox> NewBox(const std::u16string* text = nullptr) {
    auto box = std::make_unique<ObjectTextBox>();
    if (text) {
        auto s = BoxText(*text);
        EXPECT_TRUE(box->Construct(s.get()));
    } else {
        EXPECT_TRUE(box->Construct());
    }
    return box;
}

// Takes a reference so that literals and temporaries can be passed. NewBox uses the address only
// during the call.
std::unique_ptr<ObjectTextBox> BoxWith(const std::u16string& text) {
    return NewBox(&text);
}

// Start and end are narrowed to the 16 bits the record has, so arguments above 65535 would wrap.
// The value goes in through value.color whatever the type, and Spans() reads it back through the
// same member; font names and sizes are set by the tests directly.
Span MakeSpan(int type, int start, int end, int interval, uint32_t value) {
    Span s;
    s.type = type;
    s.start = static_cast<uint16_t>(start);
    s.end = static_cast<uint16_t>(end);
    s.intervalType = interval;
    s.value.color = value;
    return s;
}

// Paragraph ranges count lines, not text units, with the end exclusive: 1 to 2 is the second line
// alone. The separate spacing member is left at its default, so line spacing records need it set
// afterwards.
Paragraph MakeParagraph(int type, int start, int end, int32_t value) {
    Paragraph p;
    p.type = type;
    p.start = static_cast<uint16_t>(start);
    p.end = static_cast<uint16_t>(end);
    p.value.number = value;
    return p;
}

// A plain copy of one span record, so a snapshot stays valid after the box changes or frees its
// spans. Defaulted equality lets whole vectors be compared, which also checks the order of the
// records.
struct SpanView {
    int type, start, end, interval;
    uint32_t value;
    bool operator==(const SpanView&) const = default;
};

// Keeps the order of the list. A null list and an empty one both give an empty vector, so tests
// that care about the difference ask GetSpans() directly.
std::vector<SpanView> Spans(const ObjectTextBox& box) {
    std::vector<SpanView> out;
    const List* list = box.GetSpans();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        const auto* s = static_cast<const Span*>(list->Get(i));
        out.push_back({s->type, s->start, s->end, s->intervalType, s->value.color});
    }
    return out;
}

// Only the ranges are taken; a test that must know which record survived reads value.number from
// the list as well.
std::vector<std::pair<int, int>> ParagraphRanges(const ObjectTextBox& box) {
    std::vector<std::pair<int, int>> out;
    const List* list = box.GetParagraphs();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        const auto* p = static_cast<const Paragraph*>(list->Get(i));
        out.emplace_back(p->start, p->end);
    }
    return out;
}

// The buffer is sized from GetBinarySize before GetBinary fills it. That size can be -1, so it is
// clamped to zero here; cast to size_t as it stands, it would ask for an enormous vector.
std::vector<uint8_t> BoxRecord(const ObjectTextBox& box, int* version = nullptr) {
    const int size = box.GetBinarySize();
    EXPECT_GT(size, 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size > 0 ? size : 0));
    const int v = box.GetBinary(bytes.data());
    if (version) *version = v;
    return bytes;
}

// Least significant byte first. The top byte is widened to uint32_t before the shift because a
// uint8_t promotes to int, where 0x80 << 24 does not fit.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// Least significant byte first: the bytes 10 08 read as 0x0810.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// The record opens with the byte count of the block common to all objects, and that count leaves
// out its own four bytes. The text box's own part therefore starts at 4 + BaseSize.
int BaseSize(const std::vector<uint8_t>& record) {
    return static_cast<int>(U32(record, 0));
}

// Alpha is the top byte, then red, green and blue. Three distinct values let a merge test see
// whose record a surviving piece came from.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

// ---------------------------------------------------------------------------------------------
// Construction, text and limits

TEST(ObjectTextBoxBasics, DefaultsAndTheUnconstructedBox) {
    ObjectTextBox bare;
    // The last error stays set until something replaces it, and a successful call need not clear
    // it. Resetting it first ties the code checked below to this one call.
    Error::SetError(0);
    EXPECT_FALSE(bare.SetText(nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    // Getters still answer before Construct, with fallback values that may differ from the
    // constructed defaults: the border colour is opaque black here and 0 on the constructed box
    // below.
    EXPECT_EQ(bare.GetLineBorderColor(), 0xFF000000u);
    EXPECT_EQ(bare.GetCursorPos(), -1);
    EXPECT_EQ(bare.GetAutoFitOption(), ObjectTextBox::AUTO_FIT_BOTH);
    EXPECT_EQ(bare.GetFontSize(), 10.0f);
    EXPECT_EQ(bare.GetBinarySize(), -1);

    auto box = NewBox();
    EXPECT_EQ(box->GetType(), ObjectBase::TYPE_TEXT_BOX);
    EXPECT_EQ(box->GetText(), nullptr);
    EXPECT_EQ(box->GetLineBorderColor(), 0u);
    EXPECT_EQ(box->GetLeftMargin(), 5.0f);
    EXPECT_EQ(box->GetBottomMargin(), 5.0f);
    EXPECT_FALSE(box->IsReadOnlyEnabled());
    EXPECT_EQ(box->GetGravity(), 0);
    EXPECT_EQ(box->GetAutoFitOption(), 3);
    EXPECT_EQ(box->GetEllipsisType(), 2);
    EXPECT_EQ(box->GetIMEActionType(), 1);
    EXPECT_EQ(box->GetTextInputType(), 1);
    EXPECT_EQ(box->GetVerticalPan(), 0.0f);
    EXPECT_EQ(box->GetHintTextColor(), 0xFF000000u);
    EXPECT_TRUE(box->IsChanged());
    // Construct works once per object; the second call fails with its own error code.
    EXPECT_FALSE(box->Construct());
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
}

TEST(ObjectTextBoxBasics, SetTextCutsAtTheLimitAndSaysSo) {
    auto box = NewBox();
    const std::u16string long5001(5001, u'x');
    auto text = BoxText(long5001);
    Error::SetError(0);
    // False does not mean unchanged: the text has been replaced, with its first 5,000 units kept.
    // Callers learn of the cut only from the result and the error code.
    EXPECT_FALSE(box->SetText(text.get()));
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    EXPECT_EQ(box->GetText()->GetLength(), 5000);

    // The 5,000th unit starts a surrogate pair: the pair goes whole.
    std::u16string pair(4999, u'a');
    // The pair takes indexes 4999 and 5000. Cutting at 5,000 units would keep the first half
    // alone, so the cut moves back by one and 4,999 units stay.
    pair += u"\U0001F600";
    pair += u"tail";
    auto withPair = BoxText(pair);
    EXPECT_FALSE(box->SetText(withPair.get()));
    EXPECT_EQ(box->GetText()->GetLength(), 4999);
    EXPECT_EQ(Units(box->GetText()).back(), u'a');

    // Construct keeps what it is given.
    ObjectTextBox whole;
    ASSERT_TRUE(whole.Construct(text.get()));
    EXPECT_EQ(whole.GetText()->GetLength(), 5001);
}

TEST(ObjectTextBoxBasics, SetTextKeepsWholeTextStylesAndThreeParagraphs) {
    auto box = BoxWith(u"hello world");
    // Covers all 11 units of the text, which is what makes it a whole-text style. The colour span
    // on 2 to 4 is not one, and SetText drops it.
    Span whole = MakeSpan(ObjectTextBox::SPAN_TYPE_BOLD, 0, 11, 1, 1);
    Span ranged = MakeSpan(ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR, 2, 4, 0, kRed);
    ASSERT_TRUE(box->AppendSpan(&whole));
    ASSERT_TRUE(box->AppendSpan(&ranged));
    // Five one-line indents that do not overlap, so no merge removes any before SetText. Three of
    // them are to survive it, each stretched over all lines of the new text.
    for (int i = 0; i < 5; ++i) {
        Paragraph p = MakeParagraph(ObjectTextBox::PARAGRAPH_TYPE_INDENT, i, i + 1, i);
        ASSERT_TRUE(box->AppendParagraph(&p));
    }
    // Six units, hence the bold span 0 to 6. The carriage return and the line feed each count as a
    // break, so three breaks make four lines and the ranges become 0 to 4.
    auto next = BoxText(u"a\nb\r\nc");
    ASSERT_TRUE(box->SetText(next.get()));
    EXPECT_EQ(Spans(*box), (std::vector<SpanView>{{5, 0, 6, 1, 1}}));
    EXPECT_EQ(ParagraphRanges(*box), (std::vector<std::pair<int, int>>{{0, 4}, {0, 4}, {0, 4}}));
    // A null text still counts as one line, so the three paragraph records shrink to 0 to 1 rather
    // than to an empty range.
    ASSERT_TRUE(box->SetText(nullptr));
    EXPECT_EQ(box->GetText(), nullptr);
    ASSERT_NE(box->GetSpans(), nullptr);  // never null after SetText
    EXPECT_EQ(ParagraphRanges(*box), (std::vector<std::pair<int, int>>{{0, 1}, {0, 1}, {0, 1}}));
}

TEST(ObjectTextBoxBasics, SettersRecordOnlyChangesAndUndoThem) {
    FakeBoxPage page;
    auto box = BoxWith(u"abc");
    box->OnAttach(page.record.ToAddress());
    // A separate String with equal units: SetText has to compare contents, not pointers, to see
    // that nothing changes. The margin and width given below equal a new box's defaults for the
    // same reason.
    auto same = BoxText(u"abc");
    ASSERT_TRUE(box->SetText(same.get()));
    ASSERT_TRUE(box->SetMargin(5, 5, 5, 5));
    ASSERT_TRUE(box->SetLineBorderWidth(0));
    EXPECT_FALSE(page.Commit());  // nothing was recorded

    auto other = BoxText(u"xyz");
    ASSERT_TRUE(box->SetText(other.get()));
    // The order is left, top, right, bottom, and a negative margin is accepted. Together with the
    // text and the border type this makes three changes under one commit, which a single Undo
    // takes back.
    ASSERT_TRUE(box->SetMargin(-1, 0, 2, 3));
    ASSERT_TRUE(box->SetBorderType(ObjectTextBox::BORDER_TYPE_DOT));
    ASSERT_TRUE(page.Commit());
    EXPECT_EQ(box->GetLeftMargin(), -1.0f);
    page.history.Undo();
    EXPECT_EQ(Units(box->GetText()), u"abc");
    EXPECT_EQ(box->GetLeftMargin(), 5.0f);
    EXPECT_EQ(box->GetBorderType(), 0);
    page.history.Redo();
    EXPECT_EQ(Units(box->GetText()), u"xyz");
    EXPECT_EQ(box->GetRightMargin(), 2.0f);
    box->OnDetach();
}

// ---------------------------------------------------------------------------------------------
// Spans and paragraphs

TEST(ObjectTextBoxSpans, MergeCasesFollowTheExamples) {
    {
        // The second bold has the same value and lies strictly inside the first, so it is absorbed
        // although its interval differs. The third shares the first one's start and is not
        // absorbed: the old record is cut to 5 to 10 and the new one is added after it.
        auto box = BoxWith(u"0123456789");
        Span bold = MakeSpan(ObjectTextBox::SPAN_TYPE_BOLD, 0, 10, 1, 1);
        ASSERT_TRUE(box->AppendSpan(&bold));
        Span inside = MakeSpan(ObjectTextBox::SPAN_TYPE_BOLD, 2, 5, 0, 1);
        ASSERT_TRUE(box->AppendSpan(&inside));  // already there
        EXPECT_EQ(Spans(*box), (std::vector<SpanView>{{5, 0, 10, 1, 1}}));
        Span head = MakeSpan(ObjectTextBox::SPAN_TYPE_BOLD, 0, 5, 0, 1);
        ASSERT_TRUE(box->AppendSpan(&head));
        EXPECT_EQ(Spans(*box), (std::vector<SpanView>{{5, 5, 10, 3, 1}, {5, 0, 5, 1, 1}}));
    }
    {
        // Red lands inside blue and splits it. The head 0 to 3 keeps interval 1 and the tail 6 to
        // 10 gets 3, so the tail does not take in text typed at its new start.
        auto box = BoxWith(u"0123456789");
        Span blue = MakeSpan(ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR, 0, 10, 1, kBlue);
        Span red = MakeSpan(ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR, 3, 6, 0, kRed);
        ASSERT_TRUE(box->AppendSpan(&blue));
        ASSERT_TRUE(box->AppendSpan(&red));
        EXPECT_EQ(Spans(*box), (std::vector<SpanView>{
                                   {1, 0, 3, 1, kBlue}, {1, 6, 10, 3, kBlue}, {1, 3, 6, 0, kRed}}));
    }
}

// AppendSpan appends a span after every record of its kind without walking the list, knowing the
// kinds' largest ends. Every other change to the spans must make it find them again: after each
// change, appending a span that overlaps the changed records gives what the same append gives on
// a box built from those records afresh.
TEST(ObjectTextBoxSpans, AppendAfterOtherChangesMergesAsOnAFreshBox) {
    constexpr int F = ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR;
    const struct {
        const char* name;
        std::function<bool(ObjectTextBox&)> change;
    } changes[] = {
        {"InsertText",
         [](ObjectTextBox& box) {
             // Five units typed at 1, inside red 0 to 3, move its end to 8. A remembered largest
             // end of 3 would then let the late span at 5 be added without cutting red.
             auto more = BoxText(u"xxxxx");
             return box.InsertText(more.get(), 1);
         }},
        {"ReplaceTextW",
         [](ObjectTextBox& box) {
             // One unit gives way to six, a net growth of five, so red's end moves from 3 to 8
             // here too.
             auto more = BoxText(u"yyyyyy");
             return box.ReplaceTextW(more.get(), 1, 1);
         }},
        {"SetSpan",
         [](ObjectTextBox& box) {
             // The whole list is replaced, so the bold span goes as well. The list only points at
             // the local record, and both are gone when the lambda returns, so the box must have
             // made its own copy.
             Span wide = MakeSpan(F, 0, 12, 1, kBlue);
             List list;
             return list.Construct() && list.Add(&wide) && box.SetSpan(&list);
         }},
        {"SetTextColor", [](ObjectTextBox& box) { return box.SetTextColor(kBlue); }},
        {"RemoveText", [](ObjectTextBox& box) { return box.RemoveText(0, 1); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        auto box = BoxWith(u"0123456789abcdef");
        Span head = MakeSpan(F, 0, 3, 1, kRed);
        Span bold = MakeSpan(ObjectTextBox::SPAN_TYPE_BOLD, 10, 12, 0, 1);
        ASSERT_TRUE(box->AppendSpan(&head));  // red ends at 3
        ASSERT_TRUE(box->AppendSpan(&bold));  // appended knowing the ends
        ASSERT_TRUE(c.change(*box));
        // Borrows pointers to the box's own records. It has to be used before the next change to
        // the box, which may free them.
        List now;
        ASSERT_TRUE(now.Construct());
        for (int i = 0; i < box->GetSpans()->GetCount(); ++i)
            ASSERT_TRUE(now.Add(box->GetSpans()->Get(i)));
        // This box has the unedited text, and after the insertion the bold record ends at 17, past
        // its 16 units. The comparison below therefore needs SetSpan to take the records as they
        // are, without clipping them to the text.
        auto fresh = BoxWith(u"0123456789abcdef");
        ASSERT_TRUE(fresh->SetSpan(&now));
        const auto before = Spans(*box);
        ASSERT_EQ(Spans(*fresh), before);
        // Starts after the red record's old end, inside what the change made of it.
        Span late = MakeSpan(F, 5, 7, 0, 0xFF00FF00u);
        ASSERT_TRUE(box->AppendSpan(&late));
        ASSERT_TRUE(fresh->AppendSpan(&late));
        EXPECT_EQ(Spans(*box), Spans(*fresh));
        // Guards against a hollow pass in which the last append did nothing on either box and the
        // two lists agree for that reason.
        EXPECT_NE(Spans(*box), before);
    }
}

// Sequences of spans and what the merge makes of them, taken whole by SetSpan and one at a time
// by AppendSpan, on a box without history (the merge may happen in place) and on one that records
// (the merge happens in a copy kept for the undo). Every way must give the same records in the
// same order; a caller's list whose traversal cursors are all taken is still read whole.
TEST(ObjectTextBoxSpans, MergeTableGivesTheSameResultEveryWay) {
    constexpr int F = ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR;
    constexpr int B = ObjectTextBox::SPAN_TYPE_BOLD;
    // Input and expected output use the same view type, with the output in list order. That order
    // is part of the result, since a later merge walks the list from its front.
    struct Case {
        const char* name;
        std::vector<SpanView> in;  // interval given to each span in the list
        std::vector<SpanView> out;
    };
    // A span that starts at 0 with interval 0 is stored with interval 1, so it also grows at its
    // end. Cutting the start of an interval 1 span turns it into 3, while an interval 0 span keeps
    // 0. The tail of a split gets 3 and goes to the end of the list, just before the new span, not
    // next to its head: in the "after a split" case, red 3 to 4 comes after blue 6 to 8.
    const std::vector<Case> cases = {
        {"disjoint",
         {{F, 0, 2, 0, kRed}, {F, 4, 6, 0, kBlue}, {F, 8, 10, 0, kGreen}},
         {{F, 0, 2, 1, kRed}, {F, 4, 6, 0, kBlue}, {F, 8, 10, 0, kGreen}}},
        {"cut end",
         {{F, 2, 6, 0, kRed}, {F, 4, 8, 0, kBlue}},
         {{F, 2, 4, 0, kRed}, {F, 4, 8, 0, kBlue}}},
        {"cut start at the front",
         {{F, 0, 6, 0, kRed}, {F, 0, 3, 0, kBlue}},
         {{F, 3, 6, 3, kRed}, {F, 0, 3, 1, kBlue}}},
        {"cut start inside",
         {{F, 4, 8, 0, kRed}, {F, 2, 5, 0, kBlue}},
         {{F, 5, 8, 0, kRed}, {F, 2, 5, 0, kBlue}}},
        {"covered ones removed",
         {{F, 2, 4, 0, kRed}, {F, 6, 8, 0, kBlue}, {F, 1, 9, 0, kGreen}},
         {{F, 1, 9, 0, kGreen}}},
        {"removal in the middle keeps the walk going",
         {{F, 0, 2, 0, kRed},
          {B, 0, 10, 0, 1},
          {F, 3, 4, 0, kBlue},
          {F, 6, 8, 0, kGreen},
          {F, 3, 5, 0, kRed}},
         {{F, 0, 2, 1, kRed}, {B, 0, 10, 1, 1}, {F, 6, 8, 0, kGreen}, {F, 3, 5, 0, kRed}}},
        {"split",
         {{F, 0, 10, 0, kBlue}, {F, 3, 6, 0, kRed}},
         {{F, 0, 3, 1, kBlue}, {F, 6, 10, 3, kBlue}, {F, 3, 6, 0, kRed}}},
        {"other kinds untouched",
         {{B, 0, 10, 0, 1}, {F, 2, 4, 0, kRed}, {F, 3, 5, 0, kBlue}},
         {{B, 0, 10, 1, 1}, {F, 2, 3, 0, kRed}, {F, 3, 5, 0, kBlue}}},
        {"cut end, cut start and removal in one merge",
         {{F, 1, 9, 0, kRed}, {F, 3, 4, 0, kBlue}, {F, 2, 5, 0, kGreen}},
         {{F, 1, 2, 0, kRed}, {F, 5, 9, 3, kRed}, {F, 2, 5, 0, kGreen}}},
        {"after a split, a span past every end is only added",
         {{F, 0, 4, 0, kRed}, {F, 6, 8, 0, kBlue}, {F, 2, 3, 0, kGreen}, {F, 9, 10, 0, kRed}},
         {{F, 0, 2, 1, kRed},
          {F, 6, 8, 0, kBlue},
          {F, 3, 4, 3, kRed},
          {F, 2, 3, 0, kGreen},
          {F, 9, 10, 0, kRed}}},
        {"empty span splits",
         {{F, 0, 10, 0, kRed}, {F, 5, 5, 0, kBlue}},
         {{F, 0, 5, 1, kRed}, {F, 5, 10, 3, kRed}, {F, 5, 5, 0, kBlue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built in full before any list takes addresses from it. Adding to the vector later could
        // move the spans and leave those pointers dangling.
        std::vector<Span> spans;
        for (const SpanView& v : c.in)
            spans.push_back(MakeSpan(v.type, v.start, v.end, v.interval, v.value));
        {
            auto box = BoxWith(u"0123456789");
            List list;
            ASSERT_TRUE(list.Construct());
            for (Span& s : spans) ASSERT_TRUE(list.Add(&s));
            ASSERT_TRUE(box->SetSpan(&list));
            EXPECT_EQ(Spans(*box), c.out) << "SetSpan";
        }
        {
            auto box = BoxWith(u"0123456789");
            List list;
            ASSERT_TRUE(list.Construct());
            for (Span& s : spans) ASSERT_TRUE(list.Add(&s));
            std::vector<int> cursors;
            // BeginTraversal answers -1 once no cursor is free, so this loop takes them all and
            // SetSpan has to read the list some other way.
            for (int cursor; (cursor = list.BeginTraversal()) != -1;) cursors.push_back(cursor);
            // Set after the loop, whose last BeginTraversal fails. SetSpan must succeed and leave
            // this code standing, so a failed attempt to get a cursor inside it may not show
            // through as an error.
            Error::SetError(Error::E_DATA_NOT_FOUND);
            ASSERT_TRUE(box->SetSpan(&list));
            EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
            EXPECT_EQ(Spans(*box), c.out) << "SetSpan, no cursor left";
            // Hands the cursors back before the list is destroyed.
            for (int cursor : cursors) list.EndTraversal(cursor);
        }
        {
            auto box = BoxWith(u"0123456789");
            for (Span& s : spans) ASSERT_TRUE(box->AppendSpan(&s));
            EXPECT_EQ(Spans(*box), c.out) << "AppendSpan";
        }
        {
            // Attached before the first append, so each merge runs while the box is recording.
            FakeBoxPage page;
            auto box = BoxWith(u"0123456789");
            box->OnAttach(page.record.ToAddress());
            for (Span& s : spans) ASSERT_TRUE(box->AppendSpan(&s));
            EXPECT_EQ(Spans(*box), c.out) << "AppendSpan, recorded";
            box->OnDetach();
        }
    }
}

// Typing at a boundary between two spans of one kind: the later span keeps its start and grows,
// the earlier one stays, and spans after the insertion move on; inside a span, that span grows.
TEST(ObjectTextBoxSpans, TypingBetweenSpansGrowsTheLaterOne) {
    constexpr int F = ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR;
    struct Case {
        int at;
        std::vector<SpanView> out;
    };
    // At 2, red would grow by its own interval, which became 1 because it starts at 0; blue starts
    // there and takes the unit instead, ending at 5 and pushing green to 5 to 7. At 3 the unit
    // lies inside blue, with the same result. At 7 it is past every span and nothing moves.
    const std::vector<Case> cases = {
        {2, {{F, 0, 2, 1, kRed}, {F, 2, 5, 0, kBlue}, {F, 5, 7, 0, kGreen}}},
        {3, {{F, 0, 2, 1, kRed}, {F, 2, 5, 0, kBlue}, {F, 5, 7, 0, kGreen}}},
        {7, {{F, 0, 2, 1, kRed}, {F, 2, 4, 0, kBlue}, {F, 4, 6, 0, kGreen}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        auto box = BoxWith(u"0123456789");
        // The spans touch but do not overlap, so the appends merge nothing and each case starts
        // from the same three records.
        Span red = MakeSpan(F, 0, 2, 0, kRed), blue = MakeSpan(F, 2, 4, 0, kBlue),
             green = MakeSpan(F, 4, 6, 0, kGreen);
        for (Span* s : {&red, &blue, &green}) ASSERT_TRUE(box->AppendSpan(s));
        auto typed = BoxText(u"x");
        ASSERT_TRUE(box->InsertText(typed.get(), c.at));
        EXPECT_EQ(Spans(*box), c.out);
    }
}

TEST(ObjectTextBoxSpans, FindRemoveAndSameLists) {
    auto box = BoxWith(u"0123456789");
    Span a = MakeSpan(ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR, 0, 4, 0, kRed);
    Span b = MakeSpan(ObjectTextBox::SPAN_TYPE_BACKGROUND_COLOR, 4, 4, 0, kRed);
    Span c = MakeSpan(ObjectTextBox::SPAN_TYPE_FONT_SIZE, 4, 9, 0, 0);
    Span d = MakeSpan(ObjectTextBox::SPAN_TYPE_SHADOW, 5, 9, 0, 1);
    for (Span* s : {&a, &b, &c, &d}) ASSERT_TRUE(box->AppendSpan(s));
    // Both ends count as touching: the span ending at 4, the empty one at 4 and the one starting
    // at 4 are found, and the one starting at 5 is not.
    const List* found = box->FindSpans(4, 4);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetCount(), 3);
    Error::SetError(0);
    // A reversed range and a negative start give null without setting an error code, so here null
    // alone does not tell a caller of a failure.
    EXPECT_EQ(box->FindSpans(5, 2), nullptr);
    EXPECT_EQ(box->FindSpans(-1, 3), nullptr);
    EXPECT_EQ(Error::GetError(), 0u);

    // Same type and range as d but another value. Removal needs the value to match too, otherwise
    // it would delete a style the caller did not name.
    Span wrongValue = d;
    wrongValue.value.number = 2;
    EXPECT_FALSE(box->RemoveSpan(&wrongValue));
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    EXPECT_TRUE(box->RemoveSpan(&d));
    EXPECT_EQ(Spans(*box).size(), 3u);

    FakeBoxPage page;
    box->OnAttach(page.record.ToAddress());
    List same;
    ASSERT_TRUE(same.Construct());
    // The list points at the box's own records. SetSpan has to compare before it frees anything,
    // and on finding them equal it must record nothing.
    for (int i = 0; i < box->GetSpans()->GetCount(); ++i) {
        ASSERT_TRUE(same.Add(box->GetSpans()->Get(i)));
    }
    EXPECT_TRUE(box->SetSpan(&same));
    EXPECT_FALSE(page.Commit());
    // The box was declared before the page and so outlives it; it has to let go of the attach
    // record while that still exists.
    box->OnDetach();
}

TEST(ObjectTextBoxSpans, ParagraphMergeAndRemovalCompareValues) {
    auto box = BoxWith(u"a\nb\nc");
    Paragraph left = MakeParagraph(ObjectTextBox::PARAGRAPH_TYPE_ALIGN, 0, 3, 0);
    // Falls inside the first record and splits it by the same rule as spans: 0 to 3 becomes 0 to 1
    // and 2 to 3, and the new 1 to 2 goes last.
    Paragraph center = MakeParagraph(ObjectTextBox::PARAGRAPH_TYPE_ALIGN, 1, 2, 2);
    ASSERT_TRUE(box->AppendParagraph(&left));
    ASSERT_TRUE(box->AppendParagraph(&center));
    EXPECT_EQ(ParagraphRanges(*box), (std::vector<std::pair<int, int>>{{0, 1}, {2, 3}, {1, 2}}));
    Paragraph wrong = MakeParagraph(ObjectTextBox::PARAGRAPH_TYPE_ALIGN, 1, 2, 3);
    EXPECT_FALSE(box->RemoveParagraph(&wrong));
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    EXPECT_TRUE(box->RemoveParagraph(&center));
    EXPECT_EQ(ParagraphRanges(*box).size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Whole-text shortcuts

TEST(ObjectTextBoxStyles, ShortcutsCoverTheTextAndUndo) {
    FakeBoxPage page;
    // Nine units coloured in three runs of three. The runs are appended before the box is
    // attached, so the only recorded step is the SetTextColor below and Undo brings back exactly
    // these three.
    auto box = BoxWith(u"abcdefghi");
    for (int i = 0; i < 3; ++i) {
        Span run = MakeSpan(ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR, 3 * i, 3 * i + 3, 0,
                            i == 0   ? kRed
                            : i == 1 ? kBlue
                                     : kGreen);
        ASSERT_TRUE(box->AppendSpan(&run));
    }
    box->OnAttach(page.record.ToAddress());
    ASSERT_TRUE(box->SetTextColor(0xFF123456));
    EXPECT_EQ(Spans(*box), (std::vector<SpanView>{{1, 0, 9, 1, 0xFF123456}}));
    EXPECT_EQ(box->GetTextColor(), 0xFF123456u);
    ASSERT_TRUE(page.Commit());
    page.history.Undo();
    EXPECT_EQ(Spans(*box).size(), 3u);
    EXPECT_EQ(box->GetTextColor(), kRed);  // the cursor is at 0
    box->OnDetach();
}

TEST(ObjectTextBoxStyles, TextStyleBitsAndRanges) {
    auto box = BoxWith(u"styled");
    // Bits 0x10 and 0x20 cannot both hold; given together, 0x20 wins.
    ASSERT_TRUE(box->SetTextStyle(0x30));
    EXPECT_EQ(box->GetTextStyle(), 0x20);
    // The style is replaced, not added to: 0x20 from the call before is gone and only 0x01 and
    // 0x04 remain.
    ASSERT_TRUE(box->SetTextStyle(ObjectTextBox::STYLE_BOLD | ObjectTextBox::STYLE_UNDERLINE));
    EXPECT_EQ(box->GetTextStyle(), 0x05);
    Error::SetError(0);
    // An unknown bit refuses the whole call, so the style set before stays complete.
    EXPECT_FALSE(box->SetTextStyle(0x40));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(box->GetTextStyle(), 0x05);

    // A plain pointer that the lambdas below can capture by value; the box itself stays with the
    // unique_ptr for the whole test.
    ObjectTextBox* b = box.get();
    // Each call passes a value just outside what its setter accepts. The code differs between
    // setters, E_INVALID_ARG for some and E_OUT_OF_RANGE for others, and callers may depend on
    // which, so the table fixes it per setter.
    const struct {
        const char* name;
        std::function<bool()> call;
        uint32_t error;
    } refused[] = {
        {"font size", [b] { return b->SetFontSize(-1); }, Error::E_INVALID_ARG},
        {"direction",
         [b] { return b->SetTextDirection(static_cast<ObjectTextBox::DirectionType>(2)); },
         Error::E_OUT_OF_RANGE},
        {"letter spacing", [b] { return b->SetLetterSpacing(-1); }, Error::E_OUT_OF_RANGE},
        {"subscript",
         [b] { return b->SetSubscriptType(static_cast<ObjectTextBox::SubscriptType>(3)); },
         Error::E_OUT_OF_RANGE},
        {"paragraph style",
         [b] { return b->SetTextParagraphStyle(static_cast<ObjectTextBox::ParagraphStyle>(7)); },
         Error::E_INVALID_ARG},
        {"alignment", [b] { return b->SetTextAlignment(static_cast<ObjectTextBox::AlignType>(4)); },
         Error::E_INVALID_ARG},
        {"line spacing",
         [b] {
             return b->SetTextLineSpacingInfo(static_cast<ObjectTextBox::LineSpacingType>(2), 1);
         },
         Error::E_INVALID_ARG},
        {"bullet", [b] { return b->SetBulletType(static_cast<ObjectTextBox::BulletType>(8)); },
         Error::E_OUT_OF_RANGE},
    };
    for (const auto& c : refused) {
        Error::SetError(0);
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(Error::GetError(), c.error) << c.name;
    }
    EXPECT_EQ(box->GetTextStyle(), 0x05);

    auto font = kavel_test::Str("Mono");
    ASSERT_TRUE(box->SetFont(font.get()));
    EXPECT_EQ(BoxUtf8(box->GetFont()), "Mono");
    ASSERT_TRUE(box->SetTextLineSpacingInfo(ObjectTextBox::LINE_SPACING_PERCENT, 1.5f));
    EXPECT_EQ(box->GetTextLineSpacingType(), 1);
    EXPECT_EQ(box->GetTextLineSpacing(), 1.5f);
    // Negative indent levels are accepted, unlike negative font sizes or letter spacing.
    ASSERT_TRUE(box->SetTextIndentLevel(-2));
    EXPECT_EQ(box->GetTextIndentLevel(), -2);
    // Still the default, which shows that the refused SetFontSize(-1) left no span behind.
    EXPECT_EQ(box->GetFontSize(), 10.0f);
}

// ---------------------------------------------------------------------------------------------
// Options

TEST(ObjectTextBoxOptions, RangesAndErrorCodes) {
    auto box = NewBox();
    const struct {
        const char* name;
        bool result;
        uint32_t error;
    } refused[] = {
        {"gravity 5", box->SetGravity(static_cast<ObjectTextBox::GravityType>(5)),
         Error::E_INVALID_ARG},
        {"auto-fit 4", box->SetAutoFitOption(static_cast<ObjectTextBox::AutoFitOption>(4)),
         Error::E_OUT_OF_RANGE},
        {"ellipsis 3", box->SetEllipsisType(static_cast<ObjectTextBox::EllipsisType>(3)),
         Error::E_INVALID_ARG},
    };
    for (const auto& c : refused) EXPECT_FALSE(c.result) << c.name;
    // Each code is read straight after its call from here on, because the next failing call
    // overwrites it.
    Error::SetError(0);
    EXPECT_FALSE(box->SetIMEActionType(static_cast<ObjectTextBox::IMEActionType>(8)));
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    EXPECT_FALSE(box->SetTextInputType(static_cast<ObjectTextBox::TextInputType>(5)));
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    EXPECT_FALSE(box->SetGravity(static_cast<ObjectTextBox::GravityType>(-1)));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(box->SetBorderType(static_cast<ObjectTextBox::BorderType>(4)));
    EXPECT_FALSE(box->SetLineBorderWidth(-0.5f));
    EXPECT_EQ(box->GetGravity(), 0);
    EXPECT_EQ(box->GetAutoFitOption(), 3);

    // The box starts out changed, so the flag has to be cleared before it can show anything.
    // Panning leaves it clear, while gravity sets it.
    box->ClearChangedFlag();
    ASSERT_TRUE(box->SetVerticalPan(12.5f));
    EXPECT_FALSE(box->IsChanged());
    ASSERT_TRUE(box->SetGravity(ObjectTextBox::GRAVITY_BOTTOM));
    EXPECT_TRUE(box->IsChanged());
}

TEST(ObjectTextBoxOptions, UndoRestoresGravityAndPan) {
    FakeBoxPage page;
    auto box = NewBox();
    box->OnAttach(page.record.ToAddress());
    ASSERT_TRUE(box->SetGravity(ObjectTextBox::GRAVITY_CENTER));
    ASSERT_TRUE(box->SetVerticalPan(4));
    // The second call repeats the value the first one set. It must not disturb the old value,
    // false, that Undo goes back to.
    ASSERT_TRUE(box->SetHintTextEnabled(true));
    ASSERT_TRUE(box->SetHintTextEnabled(true));
    ASSERT_TRUE(page.Commit());
    // Cleared after the commit, so the flag seen at the end can only come from Undo.
    box->ClearChangedFlag();
    page.history.Undo();
    EXPECT_EQ(box->GetGravity(), 0);
    // The pan is undone with the rest although setting it does not mark the box as changed.
    EXPECT_EQ(box->GetVerticalPan(), 0.0f);
    EXPECT_FALSE(box->IsHintTextEnabled());
    EXPECT_TRUE(box->IsChanged());
    box->OnDetach();
}

// ---------------------------------------------------------------------------------------------
// Editing

TEST(ObjectTextBoxEditing, TypingAtSpanEndsFollowsTheIntervalType) {
    // Type 0 takes in text typed at its start only, 1 at both ends, 2 at neither and 3 at its end
    // only. The merge code leans on this when it turns 1 into 3 for a piece whose start was cut.
    const struct {
        int interval;
        bool growsAtEnd;
        bool growsAtStart;
    } cases[] = {{0, false, true}, {1, true, true}, {2, false, false}, {3, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        auto box = BoxWith(u"aaBBBcc");
        Span bold = MakeSpan(ObjectTextBox::SPAN_TYPE_BOLD, 2, 5, c.interval, 1);
        ASSERT_TRUE(box->AppendSpan(&bold));
        // The end is tried first because typing at 2 would shift it. With type 3 the x at 5 moves
        // the end to 6, and the y at 2 then pushes the start to 3.
        ASSERT_TRUE(box->InsertChar(u'x', 5));
        auto s = Spans(*box);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].end, c.growsAtEnd ? 6 : 5);
        ASSERT_TRUE(box->InsertChar(u'y', 2));
        s = Spans(*box);
        EXPECT_EQ(s[0].start, c.growsAtStart ? 2 : 3);
    }
}

TEST(ObjectTextBoxEditing, AZeroWidthStyleAbsorbsTypingUntilTheCursorLeaves) {
    auto box = BoxWith(u"abc");
    // The cursor is put where the empty span will be, since an empty span lasts only while the
    // cursor stays there. Typing d at 3 turns 3 to 3 into 3 to 4 and moves the cursor to 4.
    ASSERT_TRUE(box->SetCursorPos(3));
    Span bold = MakeSpan(ObjectTextBox::SPAN_TYPE_BOLD, 3, 3, 1, 1);
    ASSERT_TRUE(box->AppendSpan(&bold));
    ASSERT_TRUE(box->InsertCharAtCursor(u'd'));
    EXPECT_EQ(Spans(*box), (std::vector<SpanView>{{5, 3, 4, 1, 1}}));
    EXPECT_EQ(box->GetCursorPos(), 4);

    Span italic = MakeSpan(ObjectTextBox::SPAN_TYPE_ITALIC, 4, 4, 1, 1);
    ASSERT_TRUE(box->AppendSpan(&italic));
    ASSERT_TRUE(box->SetCursorPos(1));
    EXPECT_EQ(Spans(*box).size(), 1u);  // the italic mark went with the cursor
}

TEST(ObjectTextBoxEditing, TheLimitIsReportedNeverSilent) {
    auto box = BoxWith(std::u16string(4995, u'a'));
    auto ten = BoxText(u"0123456789");
    Error::SetError(0);
    // Room for five units is left, so 01234 goes in and the other five are dropped. False again
    // means cut short, not unchanged.
    EXPECT_FALSE(box->InsertText(ten.get(), 4995));
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    EXPECT_EQ(box->GetText()->GetLength(), 5000);
    EXPECT_EQ(Units(box->GetText()).substr(4995), u"01234");
    EXPECT_FALSE(box->InsertChar(u'z', 0));  // full
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    EXPECT_EQ(box->GetText()->GetLength(), 5000);

    // One unit of room is left and the pair needs two. Nothing goes in, because half a pair would
    // be broken text.
    auto pairBox = BoxWith(std::u16string(4999, u'a'));
    auto pair = BoxText(u"\U0001F600");
    EXPECT_FALSE(pairBox->InsertText(pair.get(), 0));
    EXPECT_EQ(pairBox->GetText()->GetLength(), 4999);  // no half pair
}

TEST(ObjectTextBoxEditing, PositionsAndRangesAreChecked) {
    // With no text at all, 0 is the one valid position for both inserting and the cursor.
    // Inserting null there succeeds as a no-op.
    auto empty = NewBox();
    auto t = BoxText(u"x");
    EXPECT_FALSE(empty->InsertText(t.get(), -1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(empty->InsertText(t.get(), 1));
    EXPECT_TRUE(empty->InsertText(nullptr, 0));
    EXPECT_TRUE(empty->SetCursorPos(0));
    // The cursor error depends on the state: without text it is E_INVALID_DATA, while a position
    // past the end of an existing text gives E_INVALID_ARG below.
    EXPECT_FALSE(empty->SetCursorPos(1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);

    auto box = BoxWith(u"0123456789");
    EXPECT_FALSE(box->InsertText(t.get(), 11));
    // A negative count reaches back from the position: 5 with -3 removes the units at 2, 3 and 4
    // and leaves seven.
    EXPECT_TRUE(box->RemoveText(5, -3));
    EXPECT_EQ(Units(box->GetText()), u"0156789");
    // Reaching back five from 2 would begin at -3, so the call is refused rather than shortened.
    EXPECT_FALSE(box->RemoveText(2, -5));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(box->ReplaceTextW(t.get(), 5, 10));
    EXPECT_FALSE(box->SetCursorPos(8));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    auto big = BoxWith(std::u16string(5000, u'b'));
    // On a full text, a position past the limit is pulled back to 5,000 instead of being refused.
    EXPECT_TRUE(big->SetCursorPos(6000));
    EXPECT_EQ(big->GetCursorPos(), 5000);
}

TEST(ObjectTextBoxEditing, RemovalLeavesSpansAndCursorInStep) {
    auto box = BoxWith(u"0123456789");
    Span exact = MakeSpan(ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR, 3, 6, 0, kRed);
    Span inner = MakeSpan(ObjectTextBox::SPAN_TYPE_FONT_SIZE, 4, 5, 0, 0);
    Span tail = MakeSpan(ObjectTextBox::SPAN_TYPE_SHADOW, 7, 9, 2, 1);
    for (Span* s : {&exact, &inner, &tail}) ASSERT_TRUE(box->AppendSpan(s));
    ASSERT_TRUE(box->SetCursorPos(8));
    // Removes units 3 to 5. The span that matched the range exactly stays as an empty one at 3,
    // ready to style what is typed next; the one strictly inside is dropped; the one after it and
    // the cursor move back by three.
    ASSERT_TRUE(box->RemoveText(3, 3));
    EXPECT_EQ(Spans(*box), (std::vector<SpanView>{{1, 3, 3, 0, kRed}, {10, 4, 6, 2, 1}}));
    EXPECT_EQ(box->GetCursorPos(), 5);
}

TEST(ObjectTextBoxEditing, JoiningAndSplittingLinesMovesParagraphs) {
    auto box = BoxWith(u"l0\nl1\nl2\nl3");
    for (int i = 0; i < 4; ++i) {
        // Each line gets a value of ten times its number, so the checks below can tell which
        // record survived and not only which range.
        Paragraph p = MakeParagraph(ObjectTextBox::PARAGRAPH_TYPE_INDENT, i, i + 1, i * 10);
        ASSERT_TRUE(box->AppendParagraph(&p));
    }
    // Removing the break between lines 1 and 2 keeps line 1's record.
    ASSERT_TRUE(box->RemoveText(5, 1));
    ASSERT_EQ(ParagraphRanges(*box), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(static_cast<const Paragraph*>(box->GetParagraphs()->Get(1))->value.number, 10);
    EXPECT_EQ(static_cast<const Paragraph*>(box->GetParagraphs()->Get(2))->value.number, 30);
    // A new break inside line 0 grows line 0's record.
    ASSERT_TRUE(box->InsertChar(u'\n', 1));
    EXPECT_EQ(ParagraphRanges(*box), (std::vector<std::pair<int, int>>{{0, 2}, {2, 3}, {3, 4}}));
}

TEST(ObjectTextBoxEditing, MergedTypingUndoesInOneStep) {
    FakeBoxPage page;
    auto box = BoxWith(u"ab");
    box->OnAttach(page.record.ToAddress());
    ASSERT_TRUE(box->SetCursorPos(2));
    // The result does not matter. This closes off whatever SetCursorPos may have recorded, so the
    // next commit holds the typing alone.
    ASSERT_TRUE(page.Commit() || true);
    // Three separate inserts with no commit between them, so one Undo must remove all three
    // letters and one Redo must bring them back.
    for (char16_t c : std::u16string(u"cde")) ASSERT_TRUE(box->InsertCharAtCursor(c));
    ASSERT_TRUE(page.Commit());
    EXPECT_EQ(Units(box->GetText()), u"abcde");
    page.history.Undo();
    EXPECT_EQ(Units(box->GetText()), u"ab");
    page.history.Redo();
    EXPECT_EQ(Units(box->GetText()), u"abcde");

    auto same = BoxText(u"cd");
    // The replaced units already read "cd", so the call succeeds without leaving a step for Undo.
    ASSERT_TRUE(box->ReplaceTextW(same.get(), 2, 2));  // equal: nothing recorded
    EXPECT_FALSE(page.Commit());
    ASSERT_TRUE(box->RemoveText(0, 2));
    ASSERT_TRUE(page.Commit());
    page.history.Undo();
    EXPECT_EQ(Units(box->GetText()), u"abcde");
    box->OnDetach();
}

TEST(ObjectTextBoxEditing, AnEditThatRunsOutOfMemoryChangesNothing) {
    const struct {
        const char* name;
        std::function<bool(ObjectTextBox*, const String*)> edit;
    } edits[] = {
        {"insert", [](ObjectTextBox* b, const String* t) { return b->InsertText(t, 2); }},
        {"remove", [](ObjectTextBox* b, const String*) { return b->RemoveText(1, 3); }},
        {"replace", [](ObjectTextBox* b, const String* t) { return b->ReplaceTextW(t, 1, 2); }},
    };
    // Size 0 makes all allocations fail. The other two fail just those of a span or a paragraph
    // record, so the edit gets further before it stops and has more to put back.
    const size_t sizes[] = {0, sizeof(Span), sizeof(Paragraph)};
    for (const auto& e : edits) {
        for (size_t size : sizes) {
            SCOPED_TRACE(std::string(e.name) + " " + std::to_string(size));
            FakeBoxPage page;
            auto box = BoxWith(u"ab\ncdef");
            box->OnAttach(page.record.ToAddress());
            // The span covers part of the text around each edit, and the paragraph sits on the
            // second line, so a half-done edit would show in the ranges and not only in the text.
            Span bold = MakeSpan(ObjectTextBox::SPAN_TYPE_BOLD, 1, 5, 1, 1);
            Paragraph p = MakeParagraph(ObjectTextBox::PARAGRAPH_TYPE_INDENT, 1, 2, 3);
            ASSERT_TRUE(box->AppendSpan(&bold));
            ASSERT_TRUE(box->AppendParagraph(&p));
            ASSERT_TRUE(box->SetCursorPos(4));
            // The text and both snapshots are made before the failures are switched on, since they
            // need memory themselves.
            auto text = BoxText(u"XY\nZ");
            const auto spansBefore = Spans(*box);
            const auto paragraphsBefore = ParagraphRanges(*box);
            bool result = true;
            {
                // One of the two guards is filled in, depending on the size. They live in this
                // inner block so that allocation works again before the checks below, which build
                // strings and vectors.
                std::unique_ptr<kavel_test::FailAllocations> all;
                std::unique_ptr<kavel_test::FailAllocationOfSize> one;
                if (size == 0) {
                    all = std::make_unique<kavel_test::FailAllocations>();
                } else {
                    one = std::make_unique<kavel_test::FailAllocationOfSize>(size);
                }
                result = e.edit(box.get(), text.get());
            }
            if (size == 0) {
                EXPECT_FALSE(result);
            }
            if (result) continue;  // the failing allocation was not one the edit needed
            EXPECT_EQ(Units(box->GetText()), u"ab\ncdef");
            EXPECT_EQ(Spans(*box), spansBefore);
            EXPECT_EQ(ParagraphRanges(*box), paragraphsBefore);
            EXPECT_EQ(box->GetCursorPos(), 4);
            box->OnDetach();
        }
    }
}

TEST(ObjectTextBoxEditing, ReplacementMovesCursorAndShiftsSpans) {
    auto box = BoxWith(u"one two three");
    Span three = MakeSpan(ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR, 8, 13, 2, kRed);
    ASSERT_TRUE(box->AppendSpan(&three));
    auto longer = BoxText(u"seven");
    // "two" becomes "seven", two units longer, so the span after it moves from 8 to 13 to 10 to
    // 15. The cursor ends up behind the new text, at 4 + 5 = 9.
    ASSERT_TRUE(box->ReplaceTextW(longer.get(), 4, 3));
    EXPECT_EQ(Units(box->GetText()), u"one seven three");
    EXPECT_EQ(Spans(*box), (std::vector<SpanView>{{1, 10, 15, 2, kRed}}));
    EXPECT_EQ(box->GetCursorPos(), 9);
    auto shorter = BoxText(u"6");
    // The count reaches back from 9, so units 4 to 8, "seven", are replaced. The text gets four
    // units shorter and the span returns to 6 to 11.
    ASSERT_TRUE(box->ReplaceTextW(shorter.get(), 9, -5));
    EXPECT_EQ(Units(box->GetText()), u"one 6 three");
    EXPECT_EQ(Spans(*box), (std::vector<SpanView>{{1, 6, 11, 2, kRed}}));
    ASSERT_TRUE(box->RemoveAllText());
    EXPECT_EQ(box->GetText(), nullptr);
    // RemoveAllText leaves no span list, unlike SetText(nullptr), after which the list exists.
    // Code that reads the spans has to allow for null.
    EXPECT_EQ(box->GetSpans(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Hypertext

struct HyperView {
    int start, end, kind;
    bool operator==(const HyperView&) const = default;
};

// Keeps hypertext records and skips other spans, in list order, so the expectations also fix the
// order in which marks are stored.
std::vector<HyperView> Hypertexts(const ObjectTextBox& box) {
    std::vector<HyperView> out;
    for (const SpanView& s : Spans(box)) {
        if (s.type == ObjectTextBox::SPAN_TYPE_HYPER_TEXT) {
            out.push_back({s.start, s.end, static_cast<int>(s.value)});
        }
    }
    return out;
}

TEST(ObjectTextBoxHyperText, MarksTheExamples) {
    const struct {
        std::u16string text;
        std::vector<HyperView> expected;
    } cases[] = {
        {u"mail jane.doe@example.com now", {{5, 25, 1}}},
        {u"see www.example.com today", {{4, 19, 3}}},
        {u"call +82 10 1234 5678", {{5, 21, 2}}},
        {u"on 2014/05/21 10:30 PM sharp", {{3, 22, 4}}},
        {u"host www.example.qqq here", {}},
        {u"plain words only", {}},
        {u"open file:///c:/secret and file://c:/x", {}},
    };
    for (const auto& c : cases) {
        // Narrowing each unit to a char is fine for the trace label because the texts in this
        // table are plain ASCII.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        auto box = BoxWith(c.text);
        ASSERT_TRUE(box->ParseHyperText());
        EXPECT_EQ(Hypertexts(*box), c.expected);
    }
}

// A web address is marked whole: its path, query and fragment, but not the punctuation of the
// sentence around it.
TEST(ObjectTextBoxHyperText, MarksTheWholeWebAddress) {
    const struct {
        std::u16string text;
        std::vector<HyperView> expected;
    } cases[] = {
        {u"see https://example.org/kavel", {{4, 29, 3}}},
        {u"see https://example.org/kavel?x=1#y", {{4, 35, 3}}},
        {u"go to www.example.com/a/b. Then", {{6, 25, 3}}},
        {u"at example.org/a%20b, or", {{3, 20, 3}}},
        {u"at example.org/a%zzb", {{3, 16, 3}}},
        {u"(see http://example.org/wiki/Foo_(bar))", {{5, 38, 3}}},
        {u"ask https://example.org/q?a=1&b=x~y+z?", {{4, 37, 3}}},
        {u"a https://example.org/p q", {{2, 23, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        auto box = BoxWith(c.text);
        ASSERT_TRUE(box->ParseHyperText());
        EXPECT_EQ(Hypertexts(*box), c.expected);
    }
}

TEST(ObjectTextBoxHyperText, LeavesNonLatinTextAloneAndIsStable) {
    // Units whose low byte is a digit or a letter.
    std::u16string text;
    // U+4E30 to U+4E39 have the low bytes 0x30 to 0x39, the ASCII digits. A matcher that narrowed
    // units to 8 bits would see twelve digits and take them for a phone number.
    for (int i = 0; i < 12; ++i) text += static_cast<char16_t>(0x4E30 + (i % 10));
    text += u"\u0161\u0177@\u0165\u0176.com";
    auto box = BoxWith(text);
    ASSERT_TRUE(box->ParseHyperText());
    EXPECT_TRUE(Hypertexts(*box).empty());

    FakeBoxPage page;
    auto linked = BoxWith(u"write to a@b.org");
    linked->OnAttach(page.record.ToAddress());
    ASSERT_TRUE(linked->ParseHyperText());
    ASSERT_TRUE(page.Commit());
    // The marks found are the ones already there, so the second parse must leave nothing to
    // commit.
    ASSERT_TRUE(linked->ParseHyperText());
    EXPECT_FALSE(page.Commit());  // unchanged: nothing recorded
    // The old mark covers part of the text only, and no mark may remain once the new text has been
    // parsed.
    auto plain = BoxText(u"nothing left");
    ASSERT_TRUE(linked->SetText(plain.get()));
    ASSERT_TRUE(linked->ParseHyperText());
    EXPECT_TRUE(Hypertexts(*linked).empty());
    linked->OnDetach();
}

// Running out of memory at any allocation of a parse fails it (E_OUT_OF_MEMORY) and leaves the
// marks as they were; nothing is thrown out of it.
TEST(ObjectTextBoxHyperText, RunningOutOfMemoryFailsTheParseAndThrowsNothing) {
    auto box = BoxWith(u"mail jane.doe@example.com or see www.example.com today");
    ASSERT_TRUE(box->ParseHyperText());
    // The sweep runs on text already marked, so a failed parse that dropped the old marks before
    // finding the new ones would show as a difference.
    const std::vector<HyperView> marked = Hypertexts(*box);
    ASSERT_EQ(marked.size(), 2u);
    auto parse = [&] { return box->ParseHyperText(); };
    EXPECT_TRUE(kavel_test::SweepAllocationFailures(parse, [&](size_t n, bool parsed, bool threw) {
        EXPECT_FALSE(threw) << "allocation " << n;
        if (!parsed) {
            EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY) << "allocation " << n;
        }
        // Holds for both outcomes: a failed parse keeps the old marks, and a successful one finds
        // the same ones because the text has not changed.
        EXPECT_EQ(Hypertexts(*box), marked) << "allocation " << n;
    }));
}

TEST(ObjectTextBoxHyperText, LongDigitAndDotRunsCompleteWithoutDeepRecursion) {
    // Runs of 5,000 units, as long as SetText allows. A matcher that recursed or backtracked once
    // per unit would exhaust the stack or take far too long on them.
    std::u16string run;
    while (run.size() < 5000) run += u"1.";
    auto box = BoxWith(run.substr(0, 5000));
    EXPECT_TRUE(box->ParseHyperText());
    std::u16string plus = u"+" + std::u16string(4999, u'7');
    auto phone = BoxWith(plus);
    EXPECT_TRUE(phone->ParseHyperText());
    // A very long address is marked up to its bounded length, without deep recursion.
    auto address = BoxWith(u"https://example.org/" + std::u16string(4980, u'a'));
    ASSERT_TRUE(address->ParseHyperText());
    ASSERT_FALSE(Hypertexts(*address).empty());
    EXPECT_EQ(Hypertexts(*address).front().start, 0);
    // Only a lower limit is checked, so the bound on the marked length can change without breaking
    // the test.
    EXPECT_GT(Hypertexts(*address).front().end, 400);
}

// ---------------------------------------------------------------------------------------------
// Copy, drawn rect and drawable

TEST(ObjectTextBoxCopy, OnlyTextBoxesAndUndo) {
    ObjectStroke stroke;
    ASSERT_TRUE(stroke.Construct());
    auto box = BoxWith(u"target");
    // Another object type is refused before anything is copied.
    EXPECT_FALSE(box->Copy(&stroke));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);

    auto source = BoxWith(u"source");
    Span red = MakeSpan(ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR, 0, 6, 1, kRed);
    ASSERT_TRUE(source->AppendSpan(&red));
    auto hint = BoxText(u"hint");
    ASSERT_TRUE(source->SetHintText(hint.get()));
    ASSERT_TRUE(source->SetGravity(ObjectTextBox::GRAVITY_BOTTOM));
    source->SetTextBoxEdited(true);

    FakeBoxPage page;
    // The target is attached and the source is not, so what is committed is the target's change
    // alone.
    box->OnAttach(page.record.ToAddress());
    ASSERT_TRUE(box->Copy(source.get()));
    EXPECT_EQ(Units(box->GetText()), u"source");
    EXPECT_EQ(Units(box->GetHintText()), u"hint");
    EXPECT_EQ(box->GetGravity(), 2);
    EXPECT_TRUE(box->IsEdited());
    EXPECT_EQ(Spans(*box).size(), 1u);
    ASSERT_TRUE(page.Commit());
    // Copy counts as one step: a single Undo restores the text, the missing hint, the gravity and
    // the empty span list together.
    page.history.Undo();
    EXPECT_EQ(Units(box->GetText()), u"target");
    EXPECT_EQ(box->GetHintText(), nullptr);
    EXPECT_EQ(box->GetGravity(), 0);
    EXPECT_TRUE(Spans(*box).empty());
    box->OnDetach();

    auto noText = NewBox();
    // A source without text clears the target's text instead of leaving the old one in place.
    ASSERT_TRUE(box->Copy(noText.get()));
    EXPECT_EQ(box->GetText(), nullptr);
}

TEST(ObjectTextBoxCopy, DrawnRectAndDrawable) {
    auto box = NewBox();
    ASSERT_TRUE(box->SetRect(RectF{10, 20, 110, 70}, false));
    ASSERT_TRUE(box->SetLineBorderWidth(3));
    // The rectangle grows by the full border width on each side, not by half of it: 10 - 3 = 7 and
    // 110 + 3 = 113. The border type is still 0 at this point and does not matter.
    const RectF drawn = box->GetDrawnRect();
    EXPECT_EQ(drawn.left, 7);
    EXPECT_EQ(drawn.top, 17);
    EXPECT_EQ(drawn.right, 113);
    EXPECT_EQ(drawn.bottom, 73);
    // A border width alone gives nothing to draw. It takes a border type as well, and setting the
    // width back to 0 takes the border away again.
    EXPECT_FALSE(box->HasDrawableProperty());
    ASSERT_TRUE(box->SetBorderType(ObjectTextBox::BORDER_TYPE_SHAPE));
    EXPECT_TRUE(box->HasDrawableProperty());
    ASSERT_TRUE(box->SetLineBorderWidth(0));
    EXPECT_FALSE(box->HasDrawableProperty());
    auto empty = BoxText(u"");
    // An empty text adds nothing to draw either, so it is treated like a missing one.
    ASSERT_TRUE(box->SetText(empty.get()));
    EXPECT_FALSE(box->HasDrawableProperty());
}

// ---------------------------------------------------------------------------------------------
// Byte form

TEST(ObjectTextBoxRecord, ANewBoxWritesTheDocumentedBytes) {
    auto box = NewBox();
    int version = 0;
    const std::vector<uint8_t> bytes = BoxRecord(*box, &version);
    EXPECT_EQ(version, 18);
    const size_t b = static_cast<size_t>(BaseSize(bytes));
    // The box's own 28 bytes are a 4-byte property offset, a length byte with one flag byte, a
    // length byte with a 2-byte mask, a 2-byte text length, 16 bytes of margins and one byte of
    // ellipsis type.
    ASSERT_EQ(bytes.size(), 4 + b + 28);
    const size_t at = 4 + b;
    // The offset counts from the first byte of the record: 4 + b for the common block and 11 for
    // the fields up to the text length make 15 + b, where the margins start.
    EXPECT_EQ(U32(bytes, at), 15 + b);
    EXPECT_EQ(bytes[at + 4], 1);
    EXPECT_EQ(bytes[at + 5], 0);
    EXPECT_EQ(bytes[at + 6], 2);
    // Two bits are set, in step with the two properties that follow, margins and ellipsis type.
    EXPECT_EQ(U16(bytes, at + 7), 0x0810);
    EXPECT_EQ(U16(bytes, at + 9), 0);
    float margin = 0;
    // Copied out because the float sits at an arbitrary byte offset, where reading it through a
    // pointer could be misaligned.
    std::memcpy(&margin, &bytes[at + 11], 4);
    EXPECT_EQ(margin, 5.0f);
    EXPECT_EQ(bytes[at + 27], 2);

    auto abc = BoxText(u"abc");
    ASSERT_TRUE(box->SetText(abc.get()));
    const std::vector<uint8_t> withText = BoxRecord(*box);
    // Three units of two bytes each and no terminator. The text comes before the properties, so
    // the property offset moves by the same six bytes.
    EXPECT_EQ(withText.size(), bytes.size() + 6);
    EXPECT_EQ(U32(withText, at), 15 + b + 6);
}

TEST(ObjectTextBoxRecord, RoundTripKeepsEveryField) {
    auto box = BoxWith(u"line one\nline two");
    Span font;
    font.type = ObjectTextBox::SPAN_TYPE_FONT_NAME;
    font.start = 0;
    font.end = 4;
    auto name = kavel_test::Str("Sans \xC3\xA9");
    // The span borrows the name, which stays owned by the unique_ptr. The accented letter shows
    // that the name survives the record beyond ASCII.
    font.value.name = name.get();
    ASSERT_TRUE(box->AppendSpan(&font));
    Span size = MakeSpan(ObjectTextBox::SPAN_TYPE_FONT_SIZE, 2, 6, 0, 0);
    size.value.size = 12.0f;
    ASSERT_TRUE(box->AppendSpan(&size));
    Paragraph spacing = MakeParagraph(ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING, 1, 2, 0);
    spacing.spacing = 4.0f;
    ASSERT_TRUE(box->AppendParagraph(&spacing));
    // An empty hint and no hint are different states, and the reader must give back an empty
    // string, not null.
    auto hint = BoxText(u"");
    ASSERT_TRUE(box->SetHintText(hint.get()));
    ASSERT_TRUE(box->SetHintTextColor(0xFF00FF00));
    ASSERT_TRUE(box->SetHintTextFontSize(8));
    ASSERT_TRUE(box->SetHintTextEnabled(true));
    ASSERT_TRUE(box->SetReadOnlyEnabled(true));
    ASSERT_TRUE(box->SetEllipsisType(ObjectTextBox::ELLIPSIS_NONE));
    ASSERT_TRUE(box->SetAutoFitOption(ObjectTextBox::AUTO_FIT_NONE));
    ASSERT_TRUE(box->SetIMEActionType(ObjectTextBox::IME_ACTION_SEND));
    ASSERT_TRUE(box->SetTextInputType(ObjectTextBox::INPUT_TYPE_PHONE));
    ASSERT_TRUE(box->SetGravity(ObjectTextBox::GRAVITY_CENTER));
    ASSERT_TRUE(box->SetLineBorderColor(kBlue));
    ASSERT_TRUE(box->SetLineBorderWidth(2));
    ASSERT_TRUE(box->SetBorderType(ObjectTextBox::BORDER_TYPE_DOT));
    ASSERT_TRUE(box->SetMargin(1, 2, 3, 4));
    const std::vector<uint8_t> bytes = BoxRecord(*box);

    ObjectTextBox back;
    ASSERT_TRUE(back.Construct());
    ASSERT_TRUE(
        back.ApplyBinary(bytes.data(), 23, static_cast<int>(bytes.size()), 1.0f, 0, 800, 600));
    // Writing the read box again and comparing all bytes also covers the fields that have no check
    // of their own below.
    EXPECT_EQ(BoxRecord(back), bytes);
    // Reading a record is not an edit, so the changed flag is clear even though the fields were
    // filled in.
    EXPECT_FALSE(back.IsChanged());
    EXPECT_EQ(back.GetEllipsisType(), 0);  // 0 survives
    EXPECT_EQ(back.GetAutoFitOption(), 0);
    EXPECT_EQ(back.GetIMEActionType(), 4);
    EXPECT_EQ(back.GetTextInputType(), 3);
    EXPECT_TRUE(back.IsReadOnlyEnabled());
    EXPECT_TRUE(back.IsHintTextEnabled());
    ASSERT_NE(back.GetHintText(), nullptr);
    EXPECT_EQ(back.GetHintText()->GetLength(), 0);
    EXPECT_EQ(BoxUtf8(static_cast<const Span*>(back.GetSpans()->Get(0))->value.name),
              "Sans \xC3\xA9");
    EXPECT_TRUE(back.IsEdited());

    // Scale 2 doubles lengths and font sizes; absolute line spacing too.
    ObjectTextBox scaled;
    ASSERT_TRUE(scaled.Construct());
    ASSERT_TRUE(
        scaled.ApplyBinary(bytes.data(), 23, static_cast<int>(bytes.size()), 2.0f, 0, 800, 600));
    // The width goes from 2 to 4 here, the bottom margin from 4 to 8, the hint size from 8 to 16
    // and the size span from 12 to 24.
    EXPECT_EQ(scaled.GetLineBorderWidth(), 4.0f);
    EXPECT_EQ(scaled.GetBottomMargin(), 8.0f);
    EXPECT_EQ(scaled.GetHintTextFontSize(), 16.0f);
    EXPECT_EQ(static_cast<const Span*>(scaled.GetSpans()->Get(1))->value.size, 24.0f);
    EXPECT_EQ(static_cast<const Paragraph*>(scaled.GetParagraphs()->Get(0))->spacing, 8.0f);
}

TEST(ObjectTextBoxRecord, ZeroMarginsAndEllipsisSurviveAWriteAndRead) {
    auto box = NewBox();
    // Zero margins and ellipsis type 0 are written by leaving them out. The reader must then set
    // them to 0 itself: a target fresh from Construct holds 5.0 and 2, and would otherwise keep
    // those.
    ASSERT_TRUE(box->SetMargin(0, 0, 0, 0));
    ASSERT_TRUE(box->SetEllipsisType(ObjectTextBox::ELLIPSIS_NONE));
    const std::vector<uint8_t> bytes = BoxRecord(*box);
    EXPECT_EQ(U32(bytes, 4 + static_cast<size_t>(BaseSize(bytes))), 0u);  // no properties
    ObjectTextBox back;
    ASSERT_TRUE(back.Construct());
    ASSERT_TRUE(back.ApplyBinary(bytes.data(), 23, static_cast<int>(bytes.size()), 1, 0, 800, 600));
    EXPECT_EQ(back.GetLeftMargin(), 0.0f);
    EXPECT_EQ(back.GetBottomMargin(), 0.0f);
    EXPECT_EQ(back.GetEllipsisType(), 0);
    EXPECT_EQ(BoxRecord(back), bytes);
}

TEST(ObjectTextBoxRecord, VersionGatesAndCursor) {
    auto box = BoxWith(u"a\nb\nc\nd\ne");
    Paragraph p = MakeParagraph(ObjectTextBox::PARAGRAPH_TYPE_INDENT, 3, 4, 1);
    ASSERT_TRUE(box->AppendParagraph(&p));
    ASSERT_TRUE(box->SetIMEActionType(ObjectTextBox::IME_ACTION_GO));
    const std::vector<uint8_t> bytes = BoxRecord(*box);

    ObjectTextBox v20;
    ASSERT_TRUE(v20.Construct());
    ASSERT_TRUE(v20.ApplyBinary(bytes.data(), 20, static_cast<int>(bytes.size()), 1, 0, 800, 600));
    // Read as version 20, the one-line record 3 to 4 is widened to all five lines. The record in
    // the round trip test, read as version 23, keeps its range.
    EXPECT_EQ(ParagraphRanges(v20), (std::vector<std::pair<int, int>>{{0, 5}}));
    EXPECT_EQ(v20.GetIMEActionType(), 2);
    EXPECT_EQ(v20.GetCursorPos(), 0);

    ObjectTextBox v14;
    ASSERT_TRUE(v14.Construct());
    // The starting cursor position is a setting of the class, shared by all boxes. The result of
    // the read is kept in a variable so the setting is put back before an ASSERT can leave the
    // test.
    ASSERT_TRUE(ObjectTextBox::SetInitialCursorPos(ObjectTextBox::INITIAL_CURSOR_END));
    const bool read =
        v14.ApplyBinary(bytes.data(), 14, static_cast<int>(bytes.size()), 1, 0, 800, 600);
    ASSERT_TRUE(ObjectTextBox::SetInitialCursorPos(ObjectTextBox::INITIAL_CURSOR_START));
    ASSERT_TRUE(read);
    // The record holds 2, but a version 14 reader ignores the field and keeps the default 1.
    EXPECT_EQ(v14.GetIMEActionType(), 1);
    EXPECT_EQ(v14.GetCursorPos(), 9);
    EXPECT_FALSE(
        ObjectTextBox::SetInitialCursorPos(static_cast<ObjectTextBox::InitialCursorPos>(2)));

    // Version 6 and older put the common block after the text box header.
    const size_t b = static_cast<size_t>(BaseSize(bytes));
    std::vector<uint8_t> old;
    const size_t header = 4 + b;
    // Nine bytes: the 4-byte property offset, the flag length and flag byte, the mask length and
    // the 2-byte mask. The common block with its own size goes next, and the rest follows from the
    // text length on.
    old.insert(old.end(), bytes.begin() + header, bytes.begin() + header + 9);
    old.insert(old.end(), bytes.begin(), bytes.begin() + header);
    old.insert(old.end(), bytes.begin() + header + 9, bytes.end());
    // The property offset counts from the first byte either way: it is unchanged.
    ObjectTextBox v6;
    ASSERT_TRUE(v6.Construct());
    ASSERT_TRUE(v6.ApplyBinary(old.data(), 6, static_cast<int>(old.size()), 1, 0, 800, 600));
    EXPECT_EQ(Units(v6.GetText()), u"a\nb\nc\nd\ne");
}

TEST(ObjectTextBoxRecord, DamagedRecordsAreRefusedAndChangeNothing) {
    auto box = BoxWith(u"text with style");
    Span font;
    font.type = ObjectTextBox::SPAN_TYPE_FONT_NAME;
    font.end = 4;
    auto name = kavel_test::Str("Serif");
    font.value.name = name.get();
    ASSERT_TRUE(box->AppendSpan(&font));
    Paragraph p = MakeParagraph(ObjectTextBox::PARAGRAPH_TYPE_BULLET, 0, 1, 2);
    ASSERT_TRUE(box->AppendParagraph(&p));
    auto hint = BoxText(u"hint");
    ASSERT_TRUE(box->SetHintText(hint.get()));
    const std::vector<uint8_t> bytes = BoxRecord(*box);

    ObjectTextBox target;
    ASSERT_TRUE(target.Construct());
    const std::vector<uint8_t> before = BoxRecord(target);
    // Tries each length short of the full record, from nothing to one byte missing, so a read past
    // the given size in any field would show up.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        Error::SetError(0);
        EXPECT_FALSE(target.ApplyBinary(bytes.data(), 23, static_cast<int>(cut), 1, 0, 800, 600))
            << cut;
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA) << cut;
    }
    // One target takes all the refused records. Equal bytes at the end mean that no attempt left a
    // partly read field behind.
    EXPECT_EQ(BoxRecord(target), before);

    const size_t at = 4 + static_cast<size_t>(BaseSize(bytes));
    // The offsets follow the layout checked above. Byte at + 10 is the high half of the text
    // length, so 0x7F turns 15 units into 32,527; byte at + 3 is the top of the property offset,
    // which then points more than a gigabyte ahead.
    const struct {
        const char* name;
        size_t offset;
        uint8_t value;
    } damage[] = {
        {"state flag length 5", at + 4, 5},
        {"mask length 9", at + 6, 9},
        {"text length beyond the record", at + 10, 0x7F},
        {"property offset beyond the record", at + 3, 0x40},
    };
    for (const auto& d : damage) {
        std::vector<uint8_t> bad = bytes;
        bad[d.offset] = d.value;
        EXPECT_FALSE(
            target.ApplyBinary(bad.data(), 23, static_cast<int>(bad.size()), 1, 0, 800, 600))
            << d.name;
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA) << d.name;
    }
    // A span whose range wraps (start after end).
    std::vector<uint8_t> wrapped = bytes;
    // The property offset leads to the margins, 16 bytes, followed by a 2-byte span count and then
    // the first span record, whose start lies four bytes in.
    const size_t spans = U32(bytes, at) + 16 + 2;  // after the margins and the span count
    wrapped[spans + 4] = 9;                        // start 9 > end 4
    EXPECT_FALSE(
        target.ApplyBinary(wrapped.data(), 23, static_cast<int>(wrapped.size()), 1, 0, 800, 600));
    EXPECT_EQ(BoxRecord(target), before);
}

TEST(ObjectTextBoxRecord, TooLongTextsAndNamesAreRefusedWhenSet) {
    auto box = NewBox();
    // One unit more than a 16-bit length can count, and the record stores text lengths in two
    // bytes. The hint is refused outright, not cut as SetText would do.
    auto huge = BoxText(std::u16string(65536, u'h'));
    EXPECT_FALSE(box->SetHintText(huge.get()));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    ObjectTextBox tooLong;
    // Construct lets a text go past the 5,000 units of SetText, but not past what the record can
    // hold. Its error code differs from the hint's.
    EXPECT_FALSE(tooLong.Construct(huge.get()));
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    auto longName = kavel_test::Str(std::string(70000, 'n'));
    EXPECT_FALSE(box->SetFont(longName.get()));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // The refused values were not kept, so the box can still be written.
    EXPECT_GT(box->GetBinarySize(), 0);
}

// ---------------------------------------------------------------------------------------------
// Span and paragraph record lists, as text commands carry them

TEST(HistoryTextLists, CopiesOwnTheirNames) {
    List source;
    ASSERT_TRUE(source.Construct());
    // Allocated on the heap because Release at the end of the test frees the record together with
    // its name.
    auto* font = new ObjectTextBox::TextSpanInfo();
    font->type = ObjectTextBox::SPAN_TYPE_FONT_NAME;
    font->value.name = new String();
    ASSERT_TRUE(font->value.name->Construct("Serif"));
    ASSERT_TRUE(source.Add(font));

    List copy;
    ASSERT_TRUE(copy.Construct());
    ASSERT_TRUE(CopySpanList(&copy, &source));
    ASSERT_EQ(copy.GetCount(), 1);
    auto* copied = static_cast<ObjectTextBox::TextSpanInfo*>(copy.Get(0));
    ASSERT_NE(copied->value.name, font->value.name);
    // Changes the source's name in place. If the copy shared the String, it would change too, and
    // both owners would later free it.
    font->value.name->Set("Mono");
    EXPECT_EQ(BoxUtf8(copied->value.name), "Serif");

    // A second copy replaces the records; a missing source empties the destination.
    ASSERT_TRUE(CopySpanList(&copy, &source));
    EXPECT_EQ(BoxUtf8(static_cast<ObjectTextBox::TextSpanInfo*>(copy.Get(0))->value.name), "Mono");
    // Copying from null also frees the last copied record, so the list is empty when it goes out
    // of scope.
    ASSERT_TRUE(CopySpanList(&copy, nullptr));
    EXPECT_EQ(copy.GetCount(), 0);
    EXPECT_TRUE(CopySpanList(nullptr, &source));

    ObjectTextBox::TextSpanInfo::Release(font);
}

TEST(HistoryTextLists, ParagraphCopyAndFailure) {
    List source;
    ASSERT_TRUE(source.Construct());
    // Records on the stack: the source list only points at them and must not be freed with
    // FreeParagraphList, unlike the clone, which owns its records.
    ObjectTextBox::TextParagraphInfo a, b;
    a.type = ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING;
    a.spacing = 1.5f;
    b.type = ObjectTextBox::PARAGRAPH_TYPE_ALIGN;
    b.end = 4;
    ASSERT_TRUE(source.Add(&a));
    ASSERT_TRUE(source.Add(&b));
    List* copy = CloneParagraphList(&source);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetCount(), 2);
    EXPECT_EQ(static_cast<ObjectTextBox::TextParagraphInfo*>(copy->Get(0))->spacing, 1.5f);
    EXPECT_EQ(static_cast<ObjectTextBox::TextParagraphInfo*>(copy->Get(1))->end, 4);
    Error::SetError(0);
    {
        // Fails only allocations the size of a paragraph record, and only inside this block, so
        // the list itself exists and the copying of its records is what breaks.
        kavel_test::FailAllocationOfSize fail(sizeof(ObjectTextBox::TextParagraphInfo));
        EXPECT_FALSE(CopyParagraphList(copy, &source));
    }
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY);
    // A failed copy leaves the destination empty. The two records it held before are gone, so a
    // caller that needs them must copy into a new list first.
    EXPECT_EQ(copy->GetCount(), 0);
    FreeParagraphList(copy);
}

}  // namespace
