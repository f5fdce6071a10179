/*
 * Checks CTemplatePageInit, which writes parts of the current date into marked objects of a page,
 * chosen by words in the template's text. The time comes from a clock function handed to the
 * constructor, so each test fixes its own day and can expect exact texts. The tests put marked
 * text boxes and containers on the base fixture's page, run either the whole initialization or one
 * of its steps, and read the texts back from the objects.
 */
#include "TemplatePageInit/TemplatePageInit.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "NoteDocHelper/NoteDocHelper.h"
#include "OnePageNote.h"
#include "SdkText/SdkText.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using ControlCore::CNoteDocHelper;
using ControlCore::CTemplatePageInit;
using kavel_test::Str;
using kavel_test::Utf8;

// A local time as the clock gives it.
std::time_t LocalTime(int year, int month, int day) {
    // struct tm counts years from 1900 and months from 0, so 5 February 2025 is stored as 125, 1
    // and 5.
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    // Noon keeps the date clear of clock changes around midnight, and the -1 below lets mktime
    // work out whether summer time applies.
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

CTemplatePageInit::Clock At(int year, int month, int day) {
    const std::time_t t = LocalTime(year, month, day);
    // The time is captured by value, so the clock stays valid after At returns and gives the same
    // moment however often it is called.
    return [t] { return t; };
}

// The object must be a text box, since the cast is not checked. A box without text reads as "", so
// an untouched box and one set to an empty text look the same to the tests.
std::string TextOf(Orvi::ObjectBase* box) {
    const Orvi::String* text = static_cast<Orvi::ObjectTextBox*>(box)->GetText();
    return text && text->GetPointer() ? Utf8(text) : std::string();
}

class TemplatePageInitTest : public OnePageNoteTest {
protected:
    // The value "1" is what makes the marker count; a marker holding an empty string is tested
    // separately. The object is returned so that calls can be nested.
    static Orvi::ObjectBase* Mark(Orvi::ObjectBase* object, const char* marker) {
        EXPECT_TRUE(object->SetExtraDataString(Str(marker).get(), Str("1").get()));
        return object;
    }
    Orvi::ObjectBase* AddToPage(Orvi::ObjectBase* object) {
        EXPECT_TRUE(page_->AppendObject(object));
        return object;
    }
    static Orvi::ObjectBase* NewTextBox() {
        return Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX);
    }
    // A date container of the kinds given (true: a text box, false: a stroke) on the page.
    Orvi::ObjectContainer* AddDateBlock(const std::vector<bool>& textBoxes) {
        auto* block = static_cast<Orvi::ObjectContainer*>(
            Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_CONTAINER));
        for (bool text : textBoxes)
            EXPECT_TRUE(block->AppendObject(Orvi::PageDoc::CreateObject(
                text ? Orvi::ObjectBase::TYPE_TEXT_BOX : Orvi::ObjectBase::TYPE_STROKE)));
        Mark(block, "isDiaryDateObject");
        AddToPage(block);
        return block;
    }
    // One entry for each part, in order; a stroke gives a placeholder, so the positions still line
    // up with the parts.
    std::vector<std::string> BlockTexts(Orvi::ObjectContainer* block) {
        std::vector<std::string> texts;
        const Orvi::ObjectList* parts = block->GetObjectList();
        for (int i = 0; i < parts->GetCount(); ++i)
            texts.push_back(parts->Get(i)->GetType() == Orvi::ObjectBase::TYPE_TEXT_BOX
                                ? TextOf(parts->Get(i))
                                : "(stroke)");
        return texts;
    }
    // An absent key reads as "", which the tests take as "nothing recorded".
    std::string LastEditedValue() {
        const Orvi::String* value = page_->GetExtraDataString(Str("PAGE_LAST_EDITED_TIME").get());
        return value && value->GetPointer() ? Utf8(value) : std::string();
    }
};

TEST_F(TemplatePageInitTest, TheDiaryBlockReadsTheDateOfTheFifthOfFebruary) {
    Orvi::ObjectContainer* block = AddDateBlock({true, true, true, true});
    CTemplatePageInit init(At(2025, 2, 5));
    init.templateObjectInitialize(page_, "orvi-template://Diary_01", false);
    // The four boxes take the year, the short month, the day without a leading zero and the short
    // weekday, in that order.
    EXPECT_EQ(BlockTexts(block), (std::vector<std::string>{"2025", "Feb", "5", "Wed"}));
}

TEST_F(TemplatePageInitTest, TemplateWordsSelectTheFieldsAsTheTableSays) {
    struct Case {
        const char* text;
        bool month;
        bool date;
    };
    const Case cases[] = {
        {"Template/Schedule_weekly.kvx", true, false},
        {"template/schedule_weekly.kvx", true, false},
        {"Template/Diary.kvx", false, true},
        {"template/diary.kvx", false, false},  // diary words are matched with case
        {"Memodark_2", false, true},
        {"Memolight", false, true},
        {"Taskdark", false, true},
        {"Tasklight", false, true},
        {"memodark", false, false},
        {"Schedule Diary", true, false},  // a schedule is not also a diary
        {"Plain_lined", false, false},
    };
    for (const Case& c : cases) {
        // Each round has both a month box and a date block, so filling the wrong one shows as
        // clearly as not filling the right one. For "Schedule Diary" the month must appear and the
        // block stay empty.
        Orvi::ObjectBase* month = AddToPage(Mark(NewTextBox(), "isMonthObject"));
        Orvi::ObjectContainer* block = AddDateBlock({true});
        CTemplatePageInit init(At(2024, 12, 31));
        init.templateObjectInitialize(page_, c.text, false);
        EXPECT_EQ(TextOf(month), c.month ? "December" : "") << c.text;
        EXPECT_EQ(BlockTexts(block)[0], c.date ? "2024" : "") << c.text;
        // The page must be cleared between rounds: only the first marked box is filled, so one
        // left from an earlier round would take the month meant for the new one. The objects of
        // this round are not used afterwards.
        page_->RemoveAllObject();
    }
}

TEST_F(TemplatePageInitTest, OnlyTheFirstMarkedTextBoxOfThePageItselfGetsTheMonth) {
    // A marked month box inside a container is not searched.
    auto* inner = static_cast<Orvi::ObjectContainer*>(
        Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_CONTAINER));
    Orvi::ObjectBase* nested = Mark(NewTextBox(), "isMonthObject");
    ASSERT_TRUE(inner->AppendObject(nested));
    AddToPage(inner);
    CTemplatePageInit init(At(2025, 7, 1));
    EXPECT_FALSE(init.setMonthForScheduleTemplate(page_->GetObjectList()));
    EXPECT_EQ(TextOf(nested), "");

    // A marked stroke does not count; of two marked boxes the first is filled.
    AddToPage(Mark(Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_STROKE), "isMonthObject"));
    Orvi::ObjectBase* first = AddToPage(Mark(NewTextBox(), "isMonthObject"));
    Orvi::ObjectBase* second = AddToPage(Mark(NewTextBox(), "isMonthObject"));
    Orvi::ObjectBase* unmarked = AddToPage(NewTextBox());
    EXPECT_TRUE(init.setMonthForScheduleTemplate(page_->GetObjectList()));
    EXPECT_EQ(TextOf(first), "July");
    // The search ends at the first match, so a second marked box stays empty.
    EXPECT_EQ(TextOf(second), "");
    EXPECT_EQ(TextOf(unmarked), "");
    // A marker with an empty string marks nothing.
    page_->RemoveAllObject();
    Orvi::ObjectBase* empty = AddToPage(NewTextBox());
    ASSERT_TRUE(empty->SetExtraDataString(Str("isMonthObject").get(), Str("").get()));
    EXPECT_FALSE(init.setMonthForScheduleTemplate(page_->GetObjectList()));
    EXPECT_FALSE(init.setMonthForScheduleTemplate(nullptr));
}

TEST_F(TemplatePageInitTest, DateBlocksOfOtherShapesFillWhatTheyHold) {
    struct Case {
        std::vector<bool> parts;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {{true, true}, {"2026", "Mar"}},
        {{true}, {"2026"}},
        {{}, {}},
        {{false, true, false, true}, {"(stroke)", "Mar", "(stroke)", "Mon"}},
        {{true, true, true, true, true}, {"2026", "Mar", "9", "Mon", ""}},
    };
    for (const Case& c : cases) {
        Orvi::ObjectContainer* block = AddDateBlock(c.parts);
        CTemplatePageInit init(At(2026, 3, 9));
        // The result says that a marked block was found, not that something was written: the block
        // without parts gives true as well.
        EXPECT_TRUE(init.setDateForDiaryTemplate(page_->GetObjectList()));
        // The date part follows from the position in the block, not from the number of text boxes
        // before it. With stroke, box, stroke, box, positions 1 and 3 get "Mar" and "Mon", while
        // the year and the day fall on strokes and are dropped. A fifth part has no date part and
        // stays empty.
        EXPECT_EQ(BlockTexts(block), c.texts);
        page_->RemoveAllObject();
    }
    CTemplatePageInit init(At(2026, 3, 9));
    // The last round cleared the page, so there is no block to find.
    EXPECT_FALSE(init.setDateForDiaryTemplate(page_->GetObjectList()));
}

TEST_F(TemplatePageInitTest, ANewNoteRecordsThePagesEditTimeForEveryTemplateText) {
    // Recording needs both the new-note flag and a template text that is not empty. The calls that
    // must write nothing come first, because a value once recorded would stay and hide their
    // result. "Plain_lined" selects no date field, so the recording does not depend on one.
    CTemplatePageInit init(At(2025, 2, 5));
    init.templateObjectInitialize(page_, "Plain_lined", false);
    EXPECT_EQ(LastEditedValue(), "");
    init.templateObjectInitialize(page_, "", true);
    EXPECT_EQ(LastEditedValue(), "");
    init.templateObjectInitialize(page_, "Plain_lined", true);
    EXPECT_EQ(LastEditedValue(), std::to_string(page_->GetLastEditedTime()));
    init.templateObjectInitialize(nullptr, "Diary", true);  // no page: nothing to do
}

TEST_F(TemplatePageInitTest, MonthAndWeekdayNamesAreEnglish) {
    struct Case {
        int month;
        int day;
        const char* name;
        const char* weekday;
    };
    const Case cases[] = {{1, 5, "January", "Sun"},
                          {5, 7, "May", "Wed"},
                          {9, 20, "September", "Sat"},
                          {12, 25, "December", "Thu"}};
    for (const Case& c : cases) {
        CTemplatePageInit init(At(2025, c.month, c.day));
        // The full month name is expected here, while diary blocks take the short one; the weekday
        // is short in both.
        EXPECT_EQ(init.monthName(), c.name);
        EXPECT_EQ(init.weekdayName(), c.weekday);
        Orvi::String month, weekday;
        // The forms that fill an SDK string must succeed and give the same names as the ones
        // returning text.
        ASSERT_TRUE(init.getMonthName(&month));
        ASSERT_TRUE(init.getWeekdayName(&weekday));
        EXPECT_EQ(Utf8(month), c.name);
        EXPECT_EQ(Utf8(weekday), c.weekday);
    }
}

}  // namespace
