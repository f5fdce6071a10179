#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "PageDoc/PageDocCommon.h"
#include "SearcherTestRig.h"

namespace {

using namespace searcher_test;

std::atomic<int> g_violations{0};

void FailOnViolation(uint32_t owner, uint32_t caller) {
    ++g_violations;
    ADD_FAILURE() << "a page call from thread " << caller << ", the page is thread " << owner
                  << "'s";
}

constexpr int kPages = 12;
constexpr int kWordsPerBox = 40;

// Every page holds a box of words to find and a box the UI thread types into meanwhile, while it
// also turns the pages.
class SearcherThreadsTest : public SearcherTest {
protected:
    void SetUp() override {
        SearcherTest::SetUp();
        g_violations = 0;
        Orvi::Doc::SetPageThreadViolationHook(&FailOnViolation);
        Open(kPages);
        std::u16string words;
        for (int i = 0; i < kWordsPerBox; ++i) words += u"Cat dog ";
        for (int i = 0; i < kPages; ++i) {
            AddBox(i, words, {40, 40, 640, 900});
            AddBox(i, u"notes:", {40, 950, 640, 1100});
        }
    }
    void TearDown() override {
        Orvi::Doc::SetPageThreadViolationHook(nullptr);
        SearcherTest::TearDown();
    }

    // The page's first (0, the words) or second (1, the typing) box. Asked anew each time: the
    // canvas lets a page's objects go when it shows another, and the page loads new ones.
    Orvi::ObjectTextBox* Box(int page, int which) {
        const Orvi::ObjectList* boxes = note_.getPageDoc(page)->GetObjectList(2);
        EXPECT_NE(boxes, nullptr);
        EXPECT_EQ(boxes ? boxes->GetCount() : 0, 2);
        return boxes ? static_cast<Orvi::ObjectTextBox*>(boxes->Get(which)) : nullptr;
    }

    // One round of the UI thread's edits: a letter typed at the end of the current page's
    // second box, and every few rounds the next page.
    void Edit() {
        const int page = note_.getCurrentPageIndex();
        ASSERT_GE(page, 0);
        Orvi::ObjectTextBox* box = Box(page, 1);
        Orvi::String letter;
        ASSERT_TRUE(letter.Construct(static_cast<unsigned short>(u'x')));
        ASSERT_TRUE(box->InsertText(&letter, static_cast<int>(TextOf(box).size())));
        ++letters_[static_cast<size_t>(page)];
        // The canvas shows the next page (and lets the objects of this one go). The open note's
        // own page change also writes the page's thumbnail, whose picture Qt scales on its
        // thread pool, whose locks ThreadSanitizer cannot see.
        if (++rounds_ % 3 == 0) {
            ControlCore::CanvasHelper& canvas = note_;
            canvas.setCurrentPageDoc(note_.getPageDoc((page + 1) % kPages));
            ASSERT_EQ(note_.getCurrentPageIndex(), (page + 1) % kPages);
        }
    }
    void ExpectTypedTextKept() {
        for (int i = 0; i < kPages; ++i)
            EXPECT_EQ(TextOf(Box(i, 1)),
                      u"notes:" + std::u16string(static_cast<size_t>(letters_[i]), u'x'))
                << "page " << i;
    }
    static int Count(const std::u16string& text, const std::u16string& word) {
        int n = 0;
        for (size_t at = text.find(word); at != std::u16string::npos;
             at = text.find(word, at + word.size()))
            ++n;
        return n;
    }

    std::vector<int> letters_ = std::vector<int>(kPages, 0);
    int rounds_ = 0;
};

TEST_F(SearcherThreadsTest, ASearchWhileTheUiThreadTypesAndTurnsPages) {
    searcher_.run1(QString("cat"), nullptr);
    WaitForWorker([&] { Edit(); });
    ASSERT_EQ(search_.Finished(), 1);
    EXPECT_EQ(search_.hits.size(), static_cast<size_t>(kPages * kWordsPerBox));
    const std::vector<ControlCore::SearchHit>* hits = searcher_.getHitList();
    ASSERT_NE(hits, nullptr);
    EXPECT_EQ(hits->size(), search_.hits.size());
    for (size_t i = 1; hits && i < hits->size(); ++i)
        EXPECT_LE((*hits)[i - 1].pageIndex, (*hits)[i].pageIndex);
    ExpectTypedTextKept();
    EXPECT_EQ(g_violations.load(), 0);
}

// The UI thread also types into a box that holds hits, on a page the replace-all has not
// reached yet or has: that box is replaced whole or skipped whole, and the total says which.
TEST_F(SearcherThreadsTest, AReplaceAllWhileTheUiThreadTypesAndTurnsPages) {
    searcher_.RunReplaceAllText(QString("cat"), QString("lion"), false);
    bool typedIntoHits = false;
    WaitForWorker([&] {
        Edit();
        if (!typedIntoHits) {
            Orvi::String letter;
            ASSERT_TRUE(letter.Construct(static_cast<unsigned short>(u'y')));
            ASSERT_TRUE(Box(kPages - 1, 0)->InsertText(&letter, 0));
            typedIntoHits = true;
        }
    });
    const std::vector<int> totals = replace_.Totals();
    ASSERT_EQ(totals.size(), 1u);
    int lions = 0, cats = 0;
    for (int i = 0; i < kPages; ++i) {
        const std::u16string text = TextOf(Box(i, 0));
        lions += Count(text, u"lion");
        cats += Count(text, u"Cat");
        EXPECT_TRUE(Count(text, u"lion") == 0 || Count(text, u"lion") == kWordsPerBox);
    }
    EXPECT_EQ(totals[0], lions);
    EXPECT_EQ(lions + cats, kPages * kWordsPerBox);
    EXPECT_GE(lions, (kPages - 1) * kWordsPerBox);
    EXPECT_EQ(TextOf(Box(kPages - 1, 0)).substr(0, 1), u"y");
    ExpectTypedTextKept();
    EXPECT_EQ(g_violations.load(), 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
