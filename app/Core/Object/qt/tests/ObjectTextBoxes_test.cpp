/*
 * Checks how text boxes and voice tags reach a page and what they carry once there: spans,
 * paragraphs, rectangles, marks and limits. Tests mostly follow one path: they set up the note or
 * its page, call manager_, then read the result back from the page's object lists or from events_.
 * Text settings and the current control live in the note's canvas helper, so they are shared state
 * that must be set before the call under test and cleared between cases that reuse the page. Voice
 * tag geometry is also checked alone, as plain arithmetic, and the inserted tags are then compared
 * with it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "InsertionTestRig.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "ObjectUtil/ObjectUtil.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "orvi/List.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviControlTextBox.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/String.h"

namespace {

using namespace insertion_test;
using ControlCore::ObjectManager;
using kavel_test::Str;
using Span = Orvi::ObjectTextBox::TextSpanInfo;
using Paragraph = Orvi::ObjectTextBox::TextParagraphInfo;

// Passed to GetObjectList and Count. The static_casts on the listed objects rely on the first
// value giving nothing but text boxes and the second nothing but containers.
constexpr int kBoxFilter = 2, kContainerFilter = 8;

// Adds helpers for putting marked boxes on the page and for reading boxes back. The pointers they
// return belong to objects on the page, so a test must not delete them.
class ObjectTextBoxesTest : public InsertionTest {
protected:
    // Copies the pointers out of the page's list, so a caller can remove boxes from the page while
    // walking the result. A null list gives an empty vector.
    std::vector<Orvi::ObjectTextBox*> Boxes() {
        std::vector<Orvi::ObjectTextBox*> out;
        const Orvi::ObjectList* list = Page()->GetObjectList(kBoxFilter);
        for (int i = 0; list && i < list->GetCount(); ++i)
            out.push_back(static_cast<Orvi::ObjectTextBox*>(list->Get(i)));
        return out;
    }
    // Puts a box on the page directly, without going through manager_. A mark of 0 leaves its key
    // unset, so 0 stands for "not marked", while any other value, INT_MIN included, is stored.
    Orvi::ObjectTextBox* AddBox(int mainValue, int modified) {
        std::unique_ptr<Orvi::ObjectTextBox> box = std::make_unique<Orvi::ObjectTextBox>();
        EXPECT_TRUE(box->Construct());
        box->SetRect(Orvi::RectF{10, 10, 200, 60}, true);
        box->SetText(Str("main").get());
        if (mainValue != 0) box->SetExtraDataInt(Key("MainTextbox").get(), mainValue);
        if (modified != 0) box->SetExtraDataInt(Key("ModifiedTextbox").get(), modified);
        EXPECT_TRUE(Page()->AppendObject(box.get()));
        // The page now holds this pointer, so release() keeps the unique_ptr from deleting the box
        // on return.
        return box.release();
    }
    static std::unique_ptr<Orvi::String> Key(const char* text) { return Str(text); }
    // The text's length in UTF-16 units as the box holds it.
    static int Length(const Orvi::ObjectTextBox* box) {
        // A box without text counts as length 0, which makes the range checks below demand that
        // records end at 0.
        return box->GetText() ? box->GetText()->GetLength() : 0;
    }
    // Spans lie inside the text's units, paragraphs inside its lines (or, with byUnits, inside
    // its units).
    static void ExpectRecordsInsideText(const Orvi::ObjectTextBox* box, bool byUnits = false) {
        const int length = Length(box);
        // Starts at 1 because text without a break is still one line. Each \r and each \n adds
        // one, so "a\r\nb" has 4 units but 3 lines. This has to match the way the paragraph ends
        // are counted.
        int lines = 1;
        const auto* units = box->GetText()
                                ? reinterpret_cast<const char16_t*>(box->GetText()->GetPointer())
                                : nullptr;
        for (int i = 0; units && i < length; ++i)
            if (units[i] == u'\n' || units[i] == u'\r') ++lines;
        // A null list passes, so a test that needs spans to exist has to assert that itself.
        const Orvi::List* spans = box->GetSpans();
        for (int i = 0; spans && i < spans->GetCount(); ++i) {
            const auto* span = static_cast<const Span*>(spans->Get(i));
            EXPECT_LE(span->start, span->end);
            EXPECT_LE(span->end, length);
        }
        const Orvi::List* paragraphs = box->GetParagraphs();
        for (int i = 0; paragraphs && i < paragraphs->GetCount(); ++i) {
            const auto* paragraph = static_cast<const Paragraph*>(paragraphs->Get(i));
            EXPECT_LE(paragraph->start, paragraph->end);
            EXPECT_LE(paragraph->end, byUnits ? length : lines);
        }
    }
};

// ---- Text setting

TEST_F(ObjectTextBoxesTest, AnEmptySpanListGetsTheFullSetInOrder) {
    Orvi::OrviSettingTextInfo setting;
    setting.size = 24;
    // Two style bits are set, so of the three flag spans checked below, at indexes 3 to 5, the
    // first and last must be true and the middle one false.
    setting.style =
        Orvi::OrviSettingTextInfo::STYLE_BOLD | Orvi::OrviSettingTextInfo::STYLE_UNDERLINE;
    setting.direction = 1;
    note_.getCanvasHelper()->setTextSettingInfo(setting);
    Orvi::ObjectTextBox box;
    ASSERT_TRUE(box.Construct());
    ASSERT_TRUE(box.SetText(Str("abcd").get()));
    // The list is empty but not null, and it is set after the text, so applyTextSetting meets a
    // box that has text and a span list with nothing in it.
    Orvi::List empty;
    ASSERT_TRUE(empty.Construct());
    box.SetSpan(&empty);
    manager_.applyTextSetting(&box);
    const Orvi::List* spans = box.GetSpans();
    ASSERT_NE(spans, nullptr);
    ASSERT_EQ(spans->GetCount(), 8);
    // The order is part of the expectation: the value checks further down pick spans by index, so
    // a change of order here means changing those indexes too.
    const int kinds[] = {3, 1, 2, 5, 6, 7, 4, 8};
    for (int i = 0; i < 8; ++i) {
        const auto* span = static_cast<const Span*>(spans->Get(i));
        SCOPED_TRACE(i);
        EXPECT_EQ(span->type, kinds[i]);
        EXPECT_EQ(span->start, 0);
        // The end is exclusive: "abcd" has 4 units and every span covers 0 to 4.
        EXPECT_EQ(span->end, 4);
    }
    EXPECT_FLOAT_EQ(static_cast<const Span*>(spans->Get(0))->value.size, 24);
    EXPECT_TRUE(static_cast<const Span*>(spans->Get(3))->value.flag);
    EXPECT_FALSE(static_cast<const Span*>(spans->Get(4))->value.flag);
    EXPECT_TRUE(static_cast<const Span*>(spans->Get(5))->value.flag);
    // The last span carries the direction set above, as a number and not as a flag.
    EXPECT_EQ(static_cast<const Span*>(spans->Get(7))->value.number, 1);
    ExpectRecordsInsideText(&box);
}

TEST_F(ObjectTextBoxesTest, ParagraphsCountBothBreakCharacters) {
    // The expected end is the number of break characters plus one, with \r\n counted as two:
    // "a\r\nb" gives 2 + 1 = 3, three \n give 4, and empty text still gives 1.
    struct Case {
        std::u16string text;
        int end;
    } cases[] = {{u"a\r\nb", 3}, {u"", 1}, {u"one line", 1}, {u"\n\n\n", 4}};
    for (const Case& c : cases) {
        Orvi::ObjectTextBox box;
        ASSERT_TRUE(box.Construct());
        Orvi::String text;
        ASSERT_TRUE(text.Construct(reinterpret_cast<const unsigned short*>(c.text.c_str())));
        ASSERT_TRUE(box.SetText(&text));
        manager_.applyTextSetting(&box);
        const Orvi::List* paragraphs = box.GetParagraphs();
        ASSERT_NE(paragraphs, nullptr);
        ASSERT_EQ(paragraphs->GetCount(), 3);
        const int kinds[] = {3, 2, 4};
        for (int i = 0; i < 3; ++i) {
            const auto* p = static_cast<const Paragraph*>(paragraphs->Get(i));
            EXPECT_EQ(p->type, kinds[i]);
            EXPECT_EQ(p->start, 0);
            EXPECT_EQ(p->end, c.end);
        }
    }
}

TEST_F(ObjectTextBoxesTest, ASizeThatIsNotAPositiveNumberGivesTheDefaultSize) {
    const float sizes[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), 0, -5};
    const float expected = Orvi::OrviSettingTextInfo().size;
    for (float size : sizes) {
        SCOPED_TRACE(size);
        Orvi::OrviSettingTextInfo setting;
        setting.size = size;
        note_.getCanvasHelper()->setTextSettingInfo(setting);
        // Reads the setting back, because the canvas helper may not keep a size as it was given.
        // What it stored decides which check applies below.
        Orvi::OrviSettingTextInfo stored;
        note_.getCanvasHelper()->getTextSettingInfo(stored);
        Orvi::ObjectTextBox box;
        ASSERT_TRUE(box.Construct());
        ASSERT_TRUE(box.SetText(Str("x").get()));
        manager_.applyTextSetting(&box);
        ASSERT_NE(box.GetSpans(), nullptr);
        const auto* span = static_cast<const Span*>(box.GetSpans()->Get(0));
        ASSERT_EQ(span->type, Orvi::ObjectTextBox::SPAN_TYPE_FONT_SIZE);
        // Both conditions are needed: infinity is greater than 0, and -5 is finite. If the bad
        // size was stored, applyTextSetting received it and must fall back to the default;
        // otherwise the span only has to be finite.
        const bool passedOn = !(std::isfinite(stored.size) && stored.size > 0);
        if (passedOn) {
            EXPECT_FLOAT_EQ(span->value.size, expected);
        } else {
            EXPECT_TRUE(std::isfinite(span->value.size));
        }
    }
}

// ---- Tapped and pasted text

TEST_F(ObjectTextBoxesTest, ATapNearTheRightEdgeStartsThirtyPixelsFromIt) {
    const Orvi::Rect area = manager_.getNoteClientRect(kClient);
    // The expected x is the smaller of the tapped x and right - 30. The last case sits exactly on
    // that limit and must not move.
    struct Case {
        int x;
        int expectedX;
    } cases[] = {{area.right - 10, area.right - 30},
                 {area.right + 50, area.right - 30},
                 {100, 100},
                 {area.right - 30, area.right - 30}};
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        manager_.insertText(c.x, 40, 0, kClient);
        const std::vector<Orvi::ObjectTextBox*> boxes = Boxes();
        // Boxes from earlier cases stay on the page, so the expected count grows by one per tap
        // and the newest box is the last in the list.
        ASSERT_EQ(static_cast<int>(boxes.size()), ++made);
        Orvi::ObjectTextBox* box = boxes.back();
        // The tap is in client coordinates and the box in page coordinates, so the expected value
        // goes through the same conversion. Only the left edge is compared; 400 and 80 just
        // complete the rectangle.
        const Orvi::RectF expected = ObjectUtil::convertAbsolute(
            Orvi::RectF{static_cast<float>(c.expectedX), 40, 400, 80}, &note_);
        EXPECT_NEAR(box->GetRect().left, expected.left, 0.01f);
        EXPECT_EQ(getObjectType(box), 17);
        EXPECT_EQ(box->GetAutoFitOption(), Orvi::ObjectTextBox::AUTO_FIT_VERTICAL);
        EXPECT_NE(box->GetSpans(), nullptr);
    }
    // A point outside the area makes no box.
    manager_.insertText(50, area.bottom + 40, 0, kClient);
    // The two axes differ: an x 50 past the right edge was pulled back in above, while a y above
    // or below the area is refused.
    manager_.insertText(50, -1, 0, kClient);
    EXPECT_EQ(static_cast<int>(Boxes().size()), made);
}

TEST_F(ObjectTextBoxesTest, ATallPasteIsClippedAboveThePageBottom) {
    std::string tall;
    // 400 lines of 5 units make 2000 units, which is below MAX_TEXT_LENGTH, so it is the height of
    // the box that gets cut and not its text.
    for (int i = 0; i < 400; ++i) tall += "line\n";
    manager_.insertTextString(QString::fromStdString(tall), kClient);
    ASSERT_EQ(Boxes().size(), 1u);
    Orvi::ObjectTextBox* box = Boxes()[0];
    // Clipped 100 units above the page bottom, and held there once the view's control has laid
    // the selected box out (its text scrolls inside it).
    const float pageHeight = static_cast<float>(Page()->GetHeight());
    // Lets queued layout work run before the rectangle is read; otherwise the check could see only
    // the rectangle set at insertion.
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(box->GetRect().bottom, pageHeight - 100);
    EXPECT_EQ(getObjectType(box), 17);
    EXPECT_TRUE(box->IsOutOfCanvasEnabled());
    ExpectRecordsInsideText(box);
    // A short one ends at its measured height, above that line.
    manager_.insertTextString(QStringLiteral("short"), kClient);
    ASSERT_EQ(Boxes().size(), 2u);
    const Orvi::RectF rect = Boxes()[1]->GetRect();
    EXPECT_GT(rect.bottom, rect.top);
    EXPECT_LT(rect.bottom, static_cast<float>(Page()->GetHeight()) - 100);
}

TEST_F(ObjectTextBoxesTest, AFortyThousandUnitPasteKeepsRecordsInsideTheText) {
    std::u16string text(40000, u'x');
    // Breaks fall at 100, 1100, 2100 and so on, 40 in all. Only five of them lie in the first 5000
    // units, so paragraphs built from the shortened text may end at 6 at most, while ones built
    // from the full paste would end at 41.
    for (size_t i = 100; i < text.size(); i += 1000) text[i] = u'\n';
    Orvi::String pasted;
    ASSERT_TRUE(pasted.Construct(reinterpret_cast<const unsigned short*>(text.c_str())));
    manager_.insertTextString(&pasted, kClient);
    ASSERT_EQ(Boxes().size(), 1u);
    Orvi::ObjectTextBox* box = Boxes()[0];
    EXPECT_EQ(Length(box), Orvi::ObjectTextBox::MAX_TEXT_LENGTH);
    ASSERT_NE(box->GetSpans(), nullptr);
    for (int i = 0; i < box->GetSpans()->GetCount(); ++i)
        EXPECT_EQ(static_cast<const Span*>(box->GetSpans()->Get(i))->end, 5000);
    ExpectRecordsInsideText(box);
}

TEST_F(ObjectTextBoxesTest, The51stTextBoxIsRefused) {
    // Fills the page to the limit, so that each of the three ways to make a text box, by tap, by
    // paste and as main box, is the one that would exceed it.
    Fill(Orvi::ObjectBase::TYPE_TEXT_BOX, 17, 50);
    manager_.insertText(50, 50, 0, kClient);
    manager_.insertTextString(QStringLiteral("pasted"), kClient);
    EXPECT_FALSE(manager_.createMainTextBox(true));
    EXPECT_EQ(Count(kBoxFilter), 50);
    // One entry for each refused attempt, and it holds the limit itself. A refusal must also leave
    // nothing selected, as the next check shows.
    EXPECT_EQ(events_.limits, (std::vector<int>{50, 50, 50}));
    EXPECT_EQ(manager_.getFirstOfCurrentObject(), nullptr);
}

// ---- The main text box

TEST_F(ObjectTextBoxesTest, OpeningOnAPageWithoutOneCreatesItMarked) {
    // Must come before opening, which places the new box by this rectangle. The last argument is a
    // height: 49 * 3 = 147 is the top and 147 + 81 = 228 the bottom. The right edge is expected 30
    // short of the note's width, mirroring the left margin.
    manager_.setMainTextBoxRect(10 * 3.0f, 49 * 3.0f, 342 * 3.0f, 27 * 3.0f);
    const float width = static_cast<float>(manager_.getNoteWidth());
    manager_.openMainTextBox();
    ASSERT_EQ(Boxes().size(), 1u);
    Orvi::ObjectTextBox* box = Boxes()[0];
    EXPECT_TRUE(ObjectUtil::isEqualRect(manager_.getMainTextBoxRect(),
                                        Orvi::RectF{30, 147, width - 30, 228}));
    // The box is placed there; its height then follows its (empty) text as the view lays it
    // out.
    const Orvi::RectF got = box->GetRect();
    EXPECT_FLOAT_EQ(got.left, 30);
    EXPECT_FLOAT_EQ(got.top, 147);
    EXPECT_FLOAT_EQ(got.right, width - 30);
    EXPECT_GT(got.bottom, got.top);
    EXPECT_LE(got.bottom, 228);
    // This mark is what lets getMainTextBoxList find the box again.
    EXPECT_EQ(box->GetExtraDataInt(Key("MainTextbox").get()), 1);
    EXPECT_EQ(manager_.getFirstOfCurrentObject(), box);
    Orvi::ObjectList* list = manager_.getMainTextBoxList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->Get(0), box);
}

TEST_F(ObjectTextBoxesTest, MainTextBoxesAreSortedStablyByTheirValue) {
    // Enough boxes of few values that an unstable sort reorders equal ones; unmarked boxes
    // between them are left out.
    const int values[] = {3, INT_MAX, 0, 1, 3, INT_MIN, 2, 1};
    std::vector<std::pair<int, Orvi::ObjectTextBox*>> marked;
    for (int round = 0; round < 6; ++round) {
        for (int value : values) {
            Orvi::ObjectTextBox* box = AddBox(value, 0);
            if (value != 0) marked.emplace_back(value, box);
        }
    }
    std::stable_sort(marked.begin(), marked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The second run shows that a repeated call gives the same 42 entries again and does not add
    // to the earlier ones.
    for (int run = 0; run < 2; ++run) {
        Orvi::ObjectList* list = manager_.getMainTextBoxList();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetCount(), static_cast<int>(marked.size()));
        for (size_t i = 0; i < marked.size(); ++i)
            EXPECT_EQ(list->Get(static_cast<int>(i)), marked[i].second) << i;
    }
}

TEST_F(ObjectTextBoxesTest, EditingPicksTheModifiedBoxElseTheFirstMarked) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> boxes;  // MainTextbox, ModifiedTextbox
        // An index into boxes, which is also page order. In the second case the box with 9 wins
        // over the later one with 1: editing takes the first marked box, not the lowest value,
        // unlike the sorted list.
        int chosen;                              // index; -1: none
    } cases[] = {
        {"the modified one wins", {{1, 0}, {2, 0}, {0, 1}, {5, 0}}, 2},
        {"else the first marked in page order", {{0, 0}, {9, 0}, {1, 0}}, 1},
        {"INT_MIN counts as marked", {{0, 0}, {INT_MIN, 0}}, 1},
        {"a modified value other than 1 does not count", {{0, 2}, {1, 0}}, 1},
        {"nothing marked", {{0, 0}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order matters: the control goes first, its deferred deletion is carried out at once,
        // then the selection is cleared, and only then are the boxes removed. That way neither
        // control nor selection still refers to a box that has left the page.
        note_.getCanvasHelper()->setControl(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        manager_.setCurrentObject(static_cast<const Orvi::ObjectBase*>(nullptr));
        for (Orvi::ObjectTextBox* box : Boxes()) Page()->RemoveObject(box);
        std::vector<Orvi::ObjectTextBox*> made;
        for (const auto& [main, modified] : c.boxes) made.push_back(AddBox(main, modified));
        manager_.editMainTextBox();
        Orvi::OrviControlBase* control = manager_.getCurrentControl();
        // Expecting no control works only because the previous case's control was dropped at the
        // top of the loop.
        if (c.chosen < 0) {
            EXPECT_EQ(control, nullptr);
            continue;
        }
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetControlType(), 1);
        auto* textControl = dynamic_cast<Orvi::OrviControlTextBox*>(control);
        ASSERT_NE(textControl, nullptr);
        Orvi::ObjectTextBox* chosen = made[static_cast<size_t>(c.chosen)];
        EXPECT_EQ(textControl->GetControlObject(), chosen);
        EXPECT_EQ(manager_.getFirstOfCurrentObject(), chosen);
        // Editing starts with the cursor after the last unit, so for the text "main" it is at 4.
        EXPECT_EQ(chosen->GetCursorPos(), Length(chosen));
        EXPECT_FALSE(chosen->IsRotatable());
    }
    note_.getCanvasHelper()->setControl(nullptr);
}

TEST_F(ObjectTextBoxesTest, EditingAgainReusesTheShownTextBoxControl) {
    AddBox(1, 0);
    manager_.openMainTextBox();
    Orvi::OrviControlBase* first = manager_.getCurrentControl();
    ASSERT_NE(first, nullptr);
    // Added after the first opening. Its modified mark makes it win over the box already being
    // edited, so the second opening has to change target.
    Orvi::ObjectTextBox* second = AddBox(0, 1);
    manager_.openMainTextBox();
    // The same pointer with a new control object shows that the control was moved to the other box
    // and not replaced.
    EXPECT_EQ(manager_.getCurrentControl(), first);
    EXPECT_EQ(static_cast<Orvi::OrviControlTextBox*>(first)->GetControlObject(), second);
    note_.getCanvasHelper()->setControl(nullptr);
}

// ---- Voice tags

TEST_F(ObjectTextBoxesTest, VoiceTagGeometryAtTwoRatios) {
    // The ratio scales x but not y: with r = 1.5 the left edge is 100 * 1.5 = 150 while the top
    // stays 50. Offsets and sizes inside the tag do scale, so the icon starts 1 * r in and is 85 *
    // r wide, and the title starts 90 * r from the left and 20 * r from the top.
    struct Case {
        float r;
        // Before any cut the title is (width - 35) * r wide: 200 gives 165 at ratio 1, so it runs
        // from 190 to 355, and 247.5 at ratio 1.5, from 285 to 532.5.
        int width;
        // The container's right edge equals the title's, and the background ends 2 * r before it.
        // For width 700 at ratio 1.5 the title would be 997.5 wide but is cut to 542 * 1.5 = 813,
        // and the 184.5 lost is taken off all three right edges.
        Orvi::RectF background, icon, title, container;
    } cases[] = {
        {1,
         200,
         {100, 50, 353, 146},
         {101, 51, 186, 136},
         {190, 70, 355, 145},
         {100, 50, 355, 146}},
        {1.5f,
         200,
         {150, 50, 529.5f, 194},
         {151.5f, 51.5f, 279, 179},
         {285, 80, 532.5f, 192.5f},
         {150, 50, 532.5f, 194}},
        // A title wider than 542 * r is cut to it, the bottom to the container's; the
        // background and container shrink by the same amount.
        {1,
         700,
         {100, 50, 730, 146},
         {101, 51, 186, 136},
         {190, 70, 190 + 542, 146},
         {100, 50, 732, 146}},
        {1.5f,
         700,
         {150, 50, 1279.5f - 184.5f, 194},
         {151.5f, 51.5f, 279, 179},
         {285, 80, 285 + 813, 194},
         {150, 50, 1282.5f - 184.5f, 194}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "r=" << c.r << " width=" << c.width);
        const ObjectManager::VoiceTagGeometry g =
            ObjectManager::voiceTagGeometry(100, 50, c.r, c.width);
        const auto expectRect = [](Orvi::RectF got, Orvi::RectF want) {
            EXPECT_NEAR(got.left, want.left, 0.01f);
            EXPECT_NEAR(got.top, want.top, 0.01f);
            EXPECT_NEAR(got.right, want.right, 0.01f);
            EXPECT_NEAR(got.bottom, want.bottom, 0.01f);
        };
        expectRect(g.background, c.background);
        expectRect(g.icon, c.icon);
        expectRect(g.title, c.title);
        expectRect(g.container, c.container);
        EXPECT_FLOAT_EQ(g.marginLeft, 1.6f * c.r);
        EXPECT_FLOAT_EQ(g.marginTop, 1.3f * c.r);
        EXPECT_FLOAT_EQ(g.marginRight, 1.6f * c.r);
        // The bottom margin is negative, and like the other values here it grows in proportion to
        // the ratio.
        EXPECT_FLOAT_EQ(g.marginBottom, -0.4f * c.r);
        EXPECT_FLOAT_EQ(g.fontSize, 42 * c.r);
        EXPECT_FLOAT_EQ(g.lineSpacing, 16 * c.r);
    }
    // A ratio that is not a finite number above 0 counts as 1.
    for (float r : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    0.0f, 1e30f * 0 - 1}) {
        // The last ratio in the list works out to -1. The expected 353 is the background's right
        // edge from the first case above, with ratio 1 and width 200.
        const ObjectManager::VoiceTagGeometry g = ObjectManager::voiceTagGeometry(100, 50, r, 200);
        EXPECT_FLOAT_EQ(g.background.right, 353);
    }
}

TEST_F(ObjectTextBoxesTest, AVoiceTagIsAContainerOfThreeParts) {
    std::vector<uint32_t> pixels(85 * 85, 0xFF2255AAu);
    Orvi::Bitmap* icon =
        Orvi::BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(pixels.data()), 85, 85,
                                          85 * 4, Orvi::Bitmap::FORMAT_ARGB32, false);
    ASSERT_NE(icon, nullptr);
    const std::unique_ptr<Orvi::String> title = Str("Memo 1"), path = Str("/tmp/memo.m4a");
    manager_.insertVoiceTag(icon, title.get(), path.get(), 1234, 10, 20, icon,
                            Orvi::Rect{1, 1, 2, 2});
    // The caller still owns the icon after the call. Destroying it before the checks also means
    // that nothing below may depend on it.
    Orvi::BitmapFactory::DestroyBitmap(icon);
    const Orvi::ObjectList* containers = Page()->GetObjectList(kContainerFilter);
    ASSERT_NE(containers, nullptr);
    ASSERT_EQ(containers->GetCount(), 1);
    auto* tag = static_cast<Orvi::ObjectContainer*>(containers->Get(0));
    EXPECT_EQ(getObjectType(tag), 23);
    EXPECT_EQ(tag->GetExtraDataInt(Key("time").get()), 1234);
    EXPECT_FALSE(tag->IsRotatable());
    EXPECT_EQ(tag->GetResizeOption(), Orvi::ObjectBase::RESIZE_OPTION_DISABLE);
    ASSERT_EQ(tag->GetObjectCount(true), 3);
    const float r = ObjectUtil::getPageRatio(&note_);
    // Expected geometry is computed from the page's real ratio and the title's measured width, so
    // the checks hold for whatever font and page size the test runs with.
    const int width = ObjectManager::voiceTagTitleWidth(title.get());
    EXPECT_EQ(width, ObjectUtil::getVoiceTagLabelWidth(QStringLiteral("Memo 1")) - 30);
    const ObjectManager::VoiceTagGeometry g = ObjectManager::voiceTagGeometry(10, 20, r, width);
    // The parts are numbered from 1 in the order they sit in the container. Index 0 is compared
    // with the background and index 2 with the title.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tag->GetObject(i)->GetExtraDataInt(Key("ContainerID").get()), i + 1);
    auto* titleBox = static_cast<Orvi::ObjectTextBox*>(tag->GetObject(2));
    ASSERT_EQ(titleBox->GetType(), Orvi::ObjectBase::TYPE_TEXT_BOX);
    EXPECT_NEAR(titleBox->GetRect().right, g.title.right, 0.01f);
    EXPECT_NEAR(tag->GetObject(0)->GetRect().right, g.background.right, 0.01f);
    EXPECT_EQ(titleBox->GetEllipsisType(), Orvi::ObjectTextBox::ELLIPSIS_DOTS);
    ASSERT_NE(titleBox->GetSpans(), nullptr);
    // A tag's title carries a single font size span over the 6 units of "Memo 1", not the set of
    // eight that applyTextSetting gives a box.
    ASSERT_EQ(titleBox->GetSpans()->GetCount(), 1);
    const auto* span = static_cast<const Span*>(titleBox->GetSpans()->Get(0));
    EXPECT_EQ(span->type, 3);
    EXPECT_EQ(span->end, 6);
    EXPECT_FLOAT_EQ(span->value.size, 42 * r);
}

TEST_F(ObjectTextBoxesTest, VoiceTagTitlesOfNoneAndTenThousandCharacters) {
    const std::unique_ptr<Orvi::String> empty = Str(""), huge = Str(std::string(10000, 'W'));
    // Icon, path and title may each be missing: all three calls must still produce a container
    // with the parts that the checks below reach into.
    manager_.insertVoiceTag(nullptr, empty.get(), nullptr, 0, 0, 0, nullptr, Orvi::Rect{});
    manager_.insertVoiceTag(nullptr, huge.get(), nullptr, 0, 0, 300, nullptr, Orvi::Rect{});
    manager_.insertVoiceTag(nullptr, nullptr, nullptr, 0, 0, 600, nullptr, Orvi::Rect{});
    const Orvi::ObjectList* containers = Page()->GetObjectList(kContainerFilter);
    ASSERT_NE(containers, nullptr);
    ASSERT_EQ(containers->GetCount(), 3);
    const float r = ObjectUtil::getPageRatio(&note_);
    auto* longTag = static_cast<Orvi::ObjectContainer*>(containers->Get(1));
    auto* longTitle = static_cast<Orvi::ObjectTextBox*>(longTag->GetObject(2));
    // The cap is compared as a whole number, the way toStoredInt gives it, with a small tolerance
    // for float rounding.
    EXPECT_LE(longTitle->GetRect().right - longTitle->GetRect().left,
              static_cast<float>(ObjectUtil::toStoredInt(542 * r)) + 0.01f);
    EXPECT_EQ(Length(longTitle), Orvi::ObjectTextBox::MAX_TEXT_LENGTH);
    // Paragraphs of a title are checked against units. This title has 'W' alone and so counts as
    // one line, and a paragraph ending at the text's length would fail the check by lines.
    ExpectRecordsInsideText(longTitle, true);
    ExpectRecordsInsideText(
        static_cast<Orvi::ObjectTextBox*>(
            static_cast<Orvi::ObjectContainer*>(containers->Get(0))->GetObject(2)),
        true);
}

TEST_F(ObjectTextBoxesTest, AHostilePageWidthCannotWidenAVoiceTag) {
    // Stored before the insertion, so that it is in place when the tag is laid out. The qualified
    // name calls NoteDoc's own function even if the helper's class has one of the same name.
    ASSERT_TRUE(note_.getNoteDocHelper()->Orvi::NoteDoc::SetExtraDataString(Key("PageWidth").get(),
                                                                            Str("1e-30").get()));
    const std::unique_ptr<Orvi::String> title = Str(std::string(200, 'W'));
    manager_.insertVoiceTag(nullptr, title.get(), nullptr, 0, 5, 5, nullptr, Orvi::Rect{});
    const Orvi::ObjectList* containers = Page()->GetObjectList(kContainerFilter);
    ASSERT_NE(containers, nullptr);
    ASSERT_EQ(containers->GetCount(), 1);
    const Orvi::RectF rect = containers->Get(0)->GetRect();
    EXPECT_TRUE(std::isfinite(rect.right));
    // An uncut or cut tag is at most (90 + 542) * r = 632 * r wide, so this bound holds only while
    // the ratio stays below about 3.16.
    EXPECT_LT(rect.right - rect.left, 2000);
}

TEST_F(ObjectTextBoxesTest, The31stVoiceTagIsRefused) {
    Fill(Orvi::ObjectBase::TYPE_CONTAINER, 23, 30);
    const std::unique_ptr<Orvi::String> title = Str("late");
    manager_.insertVoiceTag(nullptr, title.get(), nullptr, 0, 0, 0, nullptr, Orvi::Rect{});
    EXPECT_EQ(Count(kContainerFilter), 30);
    // The single refused tag reports once, with the limit of 30 that applies to voice tags and not
    // the 50 for text boxes.
    EXPECT_EQ(events_.limits, (std::vector<int>{30}));
}

}  // namespace
