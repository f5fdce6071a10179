/*
 * Checks CPageDocHelper, a handle that passes its calls on to one Orvi::PageDoc, in three states:
 * bound to no page, bound to a live page, and still held after its page has gone. The page comes
 * from the one-page note of the base fixture, and objects are put on it directly so that what the
 * handle reports can be compared with what is there. Getters without a page answer with fixed
 * values (-1, an empty string, null or false), and LogCapture collects the trace lines that some
 * tests check as well.
 */
#include "PageDocHelper/PageDocHelper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "NoteDocHelper/NoteDocHelper.h"
#include "OnePageNote.h"
#include "SdkText/SdkText.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using ControlCore::CNoteDocHelper;
using ControlCore::CPageDocHelper;
using kavel_test::LogCapture;
using kavel_test::Str;

// Objects added here go straight to page_, past any handle, so a handle bound to page_ must find
// them by itself.
class PageDocHelperTest : public OnePageNoteTest {
protected:
    Orvi::ObjectBase* AddObject(Orvi::ObjectBase::Type type) {
        Orvi::ObjectBase* object = Orvi::PageDoc::CreateObject(type);
        EXPECT_NE(object, nullptr);
        if (object && !page_->AppendObject(object)) delete object;
        return object;
    }
};

// Every operation of a handle without a page gives its failure value after both traces.
TEST_F(PageDocHelperTest, AnUnboundHandleGivesFailureValuesAndTraces) {
    CPageDocHelper handle;
    LogCapture log(1);
    EXPECT_EQ(handle.GetWidth(), -1);
    EXPECT_TRUE(LogCapture::Has("[CORE] PageDocHelper GetWidth() "));
    EXPECT_TRUE(LogCapture::Has("[CORE] PageDocHelper GetWidth() : pageDoc is NULL ! "));
    EXPECT_EQ(handle.GetHeight(), -1);
    EXPECT_FALSE(handle.AppendObject(nullptr));
    EXPECT_EQ(handle.GetObjectList(), nullptr);
    EXPECT_EQ(handle.GetObjectList(15), nullptr);
    EXPECT_EQ(handle.GetObjectList(15, "Type", 1), nullptr);
    // The third argument picks the overload: the 1 above goes to the integer form, the "" here to
    // the string form, so both are covered.
    EXPECT_EQ(handle.GetObjectList(15, "Type", ""), nullptr);
    EXPECT_EQ(handle.FindTopObjectAtPosition(15, 1.f, 1.f), nullptr);
    EXPECT_TRUE(LogCapture::Has("[CORE] PageDocHelper FindTopObjectAtPosition() "));
    // The two traces of this one call name different methods: the entry says
    // FindTopObjectAtPosition(), the failure says FindObjectAtPosition(). Both texts are expected
    // as they stand.
    EXPECT_TRUE(
        LogCapture::Has("[CORE] PageDocHelper FindObjectAtPosition() : pageDoc is NULL ! "));
    EXPECT_FALSE(handle.MoveObjectIndex(nullptr, 1, false));
    EXPECT_FALSE(handle.AddTag("tag"));
    // Filled beforehand so that a failing GetTag that cleared the list would show; an empty list
    // could not tell.
    std::vector<std::string> tags = {"left alone"};
    EXPECT_FALSE(handle.GetTag(tags, 1));
    EXPECT_EQ(tags, std::vector<std::string>{"left alone"});
    EXPECT_EQ(handle.GetTagCount(), -1);
    EXPECT_EQ(handle.GetBackgroundImage(), nullptr);
    EXPECT_EQ(handle.GetBackgroundImagePath(), "");
    EXPECT_FALSE(handle.SetBackgroundImageMode(1));
    EXPECT_EQ(handle.GetBackgroundImageMode(), -1);
    EXPECT_EQ(handle.GetTemplateUri(), "");
    EXPECT_DOUBLE_EQ(handle.GetGeoTagLatitude(), -1.0);
    EXPECT_DOUBLE_EQ(handle.GetGeoTagLongitude(), -1.0);
    EXPECT_EQ(handle.GetLastEditedTime(), -1);
    EXPECT_EQ(handle.GetExtraDataString("key"), "");
    EXPECT_EQ(handle.Undo(), nullptr);
    // The source is a live page, so the false can only come from the handle having no page to copy
    // into.
    EXPECT_FALSE(handle.Copy(page_));
    handle.StartRecord();
    handle.ClearHistory();
    // StartRecord and ClearHistory have no result to check; they must simply return without a
    // page, and the start must leave no recording on.
    EXPECT_FALSE(handle.IsRecording());

    // The check is on how many lines one call adds, so the count is taken first. An entry trace
    // besides the failure would add two and break the sum.
    const size_t before = LogCapture::Count("PageDocHelper GetId() ");
    EXPECT_EQ(handle.GetId(), "");
    // No entry trace for the id, only the failure.
    EXPECT_EQ(LogCapture::Count("PageDocHelper GetId() "), before + 1);
    EXPECT_TRUE(LogCapture::Has("[CORE] PageDocHelper GetId() : pageDoc is NULL ! "));
    EXPECT_EQ(handle.GetPageDoc(), nullptr);
}

TEST_F(PageDocHelperTest, ABoundHandleReachesItsPage) {
    CPageDocHelper handle(page_);
    EXPECT_EQ(handle.GetWidth(), 800);
    EXPECT_EQ(handle.GetHeight(), 1200);
    EXPECT_EQ(handle.GetId(), kavel_test::Utf8(page_->GetId()));
    Orvi::ObjectBase* box = AddObject(Orvi::ObjectBase::TYPE_TEXT_BOX);
    AddObject(Orvi::ObjectBase::TYPE_STROKE);
    ASSERT_NE(handle.GetObjectList(), nullptr);
    EXPECT_EQ(handle.GetObjectList()->GetCount(), 2);
    // With one text box and one stroke on the page, the filter 2 keeps one of them, while the
    // unfiltered list above has both.
    EXPECT_EQ(handle.GetObjectList(2)->GetCount(), 1);
    EXPECT_TRUE(handle.SetExtraDataString("PAGE_LAST_EDITED_TIME", "12"));
    EXPECT_EQ(handle.GetExtraDataString("PAGE_LAST_EDITED_TIME"), "12");
    EXPECT_TRUE(handle.RemoveExtraDataString("PAGE_LAST_EDITED_TIME"));
    // A removed key reads as an empty string, which is also what a handle without a page gives;
    // the text alone does not tell the two apart.
    EXPECT_EQ(handle.GetExtraDataString("PAGE_LAST_EDITED_TIME"), "");
    EXPECT_TRUE(handle.RemoveObject(box));
    EXPECT_EQ(handle.GetObjectList()->GetCount(), 1);
    EXPECT_TRUE(handle.SetTemplateUri("orvi-template://memo"));
    EXPECT_EQ(handle.GetTemplateUri(), "orvi-template://memo");
    EXPECT_GT(handle.GetLastEditedTime(), 0);
    // A handle can be bound again: null takes it back to the failure values, and the page it let
    // go of is still usable when it is set once more.
    handle.SetPageDoc(nullptr);
    EXPECT_EQ(handle.GetWidth(), -1);
    handle.SetPageDoc(page_);
    EXPECT_EQ(handle.GetWidth(), 800);
}

// The page keeps template addresses up to its limit and refuses longer ones, leaving the old.
TEST_F(PageDocHelperTest, TemplateAddressesAtThePagesLimit) {
    CPageDocHelper handle(page_);
    // Built from the page's own constant, so the test follows if the limit changes. This length is
    // accepted, and one character more is refused below.
    const std::string atLimit(Orvi::PageDoc::kMaxTemplateUriLength, 'u');
    EXPECT_TRUE(handle.SetTemplateUri(atLimit));
    EXPECT_EQ(handle.GetTemplateUri(), atLimit);
    EXPECT_FALSE(handle.SetTemplateUri(atLimit + "u"));
    // 65536 is the first length that does not fit in 16 unsigned bits. Cut to that width it would
    // become 0 and pass a limit check, so the refusal must rest on the full length.
    EXPECT_FALSE(handle.SetTemplateUri(std::string(65536, 'x')));
    EXPECT_EQ(handle.GetTemplateUri(), atLimit);
}

TEST_F(PageDocHelperTest, BackgroundModesOutsideTheFourSetModeZero) {
    CPageDocHelper handle(page_);
    struct Case {
        int given;
        int set;
    };
    // The order matters: each mode outside the set follows one that is not 0, so the 0 read back
    // was written by that call. For example, 3 is stored, then 7 must turn it into 0. The setter
    // still returns true for 7 and -1.
    for (const Case c : {Case{3, 3}, Case{7, 0}, Case{1, 1}, Case{-1, 0}, Case{2, 2}}) {
        EXPECT_TRUE(handle.SetBackgroundImageMode(c.given)) << c.given;
        EXPECT_EQ(handle.GetBackgroundImageMode(), c.set) << c.given;
    }
}

TEST_F(PageDocHelperTest, AnEmptyExtraValueMatchesOnlyObjectsWithAnEmptyString) {
    CPageDocHelper handle(page_);
    const auto key = Str("isMonthObject");
    Orvi::ObjectBase* empty = AddObject(Orvi::ObjectBase::TYPE_TEXT_BOX);
    Orvi::ObjectBase* full = AddObject(Orvi::ObjectBase::TYPE_TEXT_BOX);
    AddObject(Orvi::ObjectBase::TYPE_TEXT_BOX);  // without the key
    ASSERT_TRUE(empty->SetExtraDataString(key.get(), Str("").get()));
    ASSERT_TRUE(full->SetExtraDataString(key.get(), Str("1").get()));
    // Three states must be told apart: an empty string stored, "1" stored, and no key at all. Only
    // the first matches "", so a lookup that read a missing key as empty would find two objects
    // here.
    const Orvi::ObjectList* found = handle.GetObjectList(15, "isMonthObject", "");
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->GetCount(), 1);
    EXPECT_EQ(found->Get(0), empty);
}

// The list takes the page's own tag count, whatever count the caller passes.
TEST_F(PageDocHelperTest, TagsFillAListOfThePagesOwnCount) {
    CPageDocHelper handle(page_);
    std::vector<std::string> tags = {"stale"};
    EXPECT_EQ(handle.GetTagCount(), 0);
    // Only the emptied list is checked for a page without tags; the call's result is left open.
    handle.GetTag(tags, 0);
    EXPECT_TRUE(tags.empty());
    for (const char* tag : {"work", "home", "\xE6\x97\xA5\xE8\xA8\x98"})
        ASSERT_TRUE(handle.AddTag(tag));
    // Counts below, at and above the real 3 give the same list. The vector is reused on purpose:
    // if GetTag appended instead of replacing, the second round would already hold six entries.
    for (int count : {0, 1, 3, 50}) {
        EXPECT_TRUE(handle.GetTag(tags, count)) << count;
        EXPECT_EQ(tags, (std::vector<std::string>{"work", "home", "\xE6\x97\xA5\xE8\xA8\x98"}))
            << count;
    }
    EXPECT_TRUE(handle.RemoveTag("home"));
    EXPECT_EQ(handle.GetTagCount(), 2);
}

TEST_F(PageDocHelperTest, AThousandTagsComeBackInOrder) {
    CPageDocHelper handle(page_);
    std::vector<std::string> added;
    for (int i = 0; i < 1000; ++i) {
        const std::string tag = "t" + std::to_string(i);
        // Only accepted tags are noted, so the test holds even if the page refuses some of them.
        if (handle.AddTag(tag)) added.push_back(tag);
    }
    // Without this, a page that refused every tag would pass by comparing two empty lists.
    ASSERT_FALSE(added.empty());
    std::vector<std::string> tags;
    EXPECT_TRUE(handle.GetTag(tags, 1));
    EXPECT_EQ(tags, added);
}

// A handle whose page went with its removal, or with its note's close, does not reach it.
TEST_F(PageDocHelperTest, AHandleOutlivingItsPageGivesFailureValues) {
    Orvi::PageDoc* second = note_.AppendPage();
    ASSERT_NE(second, nullptr);
    CPageDocHelper removed(second);
    EXPECT_EQ(removed.GetWidth(), 800);
    // Page indexes start at 0, so 1 is the page just appended. The handle is not told of the
    // removal; it has to notice by itself on its next call.
    ASSERT_TRUE(note_.RemovePage(1));
    EXPECT_EQ(removed.GetWidth(), -1);
    EXPECT_EQ(removed.GetId(), "");
    EXPECT_FALSE(removed.AddTag("x"));

    CPageDocHelper closed(page_);
    EXPECT_EQ(closed.GetWidth(), 800);
    // Closing takes page_ with it, so the pointer is not used after this line. TearDown closes the
    // note a second time.
    note_.Close(true);
    EXPECT_EQ(closed.GetWidth(), -1);
    EXPECT_EQ(closed.GetObjectList(), nullptr);
    EXPECT_EQ(closed.GetTemplateUri(), "");
}

TEST_F(PageDocHelperTest, DestroyingAHandleLeavesItsPageInTheNote) {
    {
        CPageDocHelper handle(page_);
        EXPECT_EQ(handle.GetPageDoc(), page_);
    }
    // Asked after the inner scope has ended the handle: the handle does not own its page, the note
    // does.
    EXPECT_TRUE(Orvi::PageDoc::IsExist(page_));
    EXPECT_EQ(CPageDocHelper(page_).GetWidth(), 800);
    EXPECT_EQ(note_.GetPageCount(), 1);
}

TEST_F(PageDocHelperTest, CopyMakesThisPageACopyOfTheSource) {
    AddObject(Orvi::ObjectBase::TYPE_STROKE);
    AddObject(Orvi::ObjectBase::TYPE_TEXT_BOX);
    Orvi::PageDoc* target = note_.AppendPage();
    ASSERT_NE(target, nullptr);
    CPageDocHelper handle(target);
    // The copy runs from the argument into the handle's page. The target was given no objects, so
    // the two counted below come from page_.
    EXPECT_TRUE(handle.Copy(page_));
    EXPECT_EQ(handle.GetObjectList()->GetCount(), 2);
}

TEST_F(PageDocHelperTest, TheTraceCarriesNoValues) {
    CPageDocHelper handle(page_);
    LogCapture log(1);
    handle.AddTag("TagTextValue");
    handle.SetExtraDataString("ExtraKeyValue", "ExtraTextValue");
    handle.GetExtraDataString("ExtraKeyValue");
    // Nothing here creates this file and the result is not checked; the call is made only for the
    // trace it leaves.
    handle.SetBackgroundImage(cache_.path() + "/BackgroundPathValue.png");
    handle.SetTemplateUri("TemplateUriValue");
    handle.GetObjectList(15, "ExtraKeyValue", "ExtraTextValue");
    // Each text passed above is distinctive enough to be searched for in every captured line; "0x"
    // catches a pointer printed in hexadecimal.
    for (const std::string& line : LogCapture::lines)
        for (const char* value : {"TagTextValue", "ExtraKeyValue", "ExtraTextValue",
                                  "BackgroundPathValue", "TemplateUriValue", "0x"})
            EXPECT_EQ(line.find(value), std::string::npos) << line;
    // These checks also prove that lines were captured at all; with an empty capture the loop
    // above would pass without testing anything.
    EXPECT_TRUE(LogCapture::Has("[CORE] PageDocHelper AddTag() "));
    EXPECT_TRUE(LogCapture::Has(
        "[CORE] PageDocHelper GetObjectList(typeFilter, extraKey, CString extraValue) "));
    // The overload's trace already ends with its parameter list, so no second pair of brackets may
    // follow it.
    EXPECT_FALSE(LogCapture::Has("extraValue)()"));
    handle.GetObjectList();
    EXPECT_TRUE(LogCapture::Has("[CORE] PageDocHelper GetObjectList() "));
}

}  // namespace
