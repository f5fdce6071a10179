#include "Searcher/Searcher.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "SearcherMeasure/SearcherMeasure.h"
#include "SearcherTestRig.h"
#include "TextMatcher/TextMatcher.h"
#include "orvi/List.h"
#include "orvi/OrviTextMeasure.h"

namespace {

using namespace searcher_test;
using ControlCore::SearchHit;

float Width(const Orvi::RectF& r) {
    return r.right - r.left;
}
float Height(const Orvi::RectF& r) {
    return r.bottom - r.top;
}

// Three words on one page: three hits, each inside the box, in text order, as records of the
// canvas's highlight.
TEST_F(SearcherTest, TheWholeNoteSearchFindsCatThreeTimes) {
    Open(2);
    AddBox(1, u"Cat cat CAT");
    searcher_.run1(QString("cat"), nullptr);
    EXPECT_TRUE(ControlCore::isSearchHighlighted());
    WaitForWorker();
    ASSERT_EQ(search_.Finished(), 1);
    ASSERT_EQ(search_.hits.size(), 3u);
    const std::vector<SearchHit>* kept = searcher_.getHitList();
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->size(), 3u);
    float left = 0;
    for (const SearchHit& hit : *kept) {
        EXPECT_EQ(hit.pageIndex, 1);
        EXPECT_EQ(hit.info.width, 5.0f);
        EXPECT_EQ(static_cast<uint32_t>(hit.info.color), 0xFFAA8D5Fu);
        EXPECT_EQ(hit.info.rotation, 0.0f);
        EXPECT_GT(Width(hit.info.rect), 0);
        EXPECT_GT(Height(hit.info.rect), 0);
        EXPECT_GE(hit.info.rect.left, 40);
        EXPECT_GE(hit.info.rect.top, 60);
        EXPECT_LE(hit.info.rect.right, 440);
        EXPECT_GT(hit.info.rect.left, left);  // text order
        left = hit.info.rect.left;
    }
    EXPECT_EQ(search_.pages, (std::vector<int>{0, 1}));

    // The page's hits shown on the canvas; none for a page without.
    Orvi::List* shown = searcher_.showPageHits(1);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetCount(), 3);
    EXPECT_EQ(searcher_.showPageHits(0), nullptr);
    EXPECT_EQ(ControlCore::getRememberedSearchText(), QString("cat"));
}

// The same hit in a box turned by 90 degrees keeps its size; its centre turns about the box's
// centre and the record carries the rotation.
TEST_F(SearcherTest, AHitInATurnedBoxTurnsWithIt) {
    Open(2);
    const Orvi::RectF rect{100, 100, 500, 300};
    AddBox(0, u"find the word here", rect);
    AddBox(1, u"find the word here", rect, 90);
    searcher_.run1(QString("word"), nullptr);
    WaitForWorker();
    ASSERT_EQ(search_.Finished(), 1);
    ASSERT_EQ(search_.hits.size(), 2u);
    const Orvi::OrviHighlightInfo& plain = search_.hits[0].info;
    const Orvi::OrviHighlightInfo& turned = search_.hits[1].info;
    EXPECT_EQ(search_.hits[1].pageIndex, 1);
    EXPECT_EQ(turned.rotation, 90.0f);
    EXPECT_NEAR(Width(turned.rect), Width(plain.rect), 1e-3);
    EXPECT_NEAR(Height(turned.rect), Height(plain.rect), 1e-3);
    const float cx = 300, cy = 200;
    const float dx = (plain.rect.left + plain.rect.right) / 2 - cx;
    const float dy = (plain.rect.top + plain.rect.bottom) / 2 - cy;
    EXPECT_NEAR((turned.rect.left + turned.rect.right) / 2, cx - dy, 1e-2);
    EXPECT_NEAR((turned.rect.top + turned.rect.bottom) / 2, cy + dx, 1e-2);
}

// A null array searches every page; a page whose byte is 0 is never searched; pages past a
// short array are searched.
TEST_F(SearcherTest, ThePageMatchArrayChoosesThePages) {
    Open(4);
    for (int i = 0; i < 4; ++i) AddBox(i, u"a cat");
    const struct {
        std::optional<std::vector<uint8_t>> matches;
        std::vector<int> pages;
    } cases[] = {
        {std::nullopt, {0, 1, 2, 3}},
        {std::vector<uint8_t>{0, 1, 0, 1}, {1, 3}},
        {std::vector<uint8_t>{0, 0}, {2, 3}},
        {std::vector<uint8_t>{0, 0, 0, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        search_.hits.clear();
        search_.pages.clear();
        const int before = search_.Finished();
        searcher_.run1(QString("CAT"), c.matches ? &*c.matches : nullptr);
        WaitForWorker();
        EXPECT_EQ(search_.Finished(), before + 1);
        std::vector<int> hitPages;
        for (const SearchHit& hit : search_.hits) hitPages.push_back(hit.pageIndex);
        EXPECT_EQ(hitPages, c.pages);
        EXPECT_EQ(search_.pages, c.pages);
    }
    // The searcher's own prefilter array, passed back to it.
    AddBox(2, u"a dog");
    const std::vector<uint8_t>* dogs = searcher_.searchPageIndex(QString("DOG"), false);
    ASSERT_NE(dogs, nullptr);
    EXPECT_EQ(*dogs, (std::vector<uint8_t>{0, 0, 1, 0}));
    EXPECT_EQ(*searcher_.searchPageIndex(QString("DOG"), true), (std::vector<uint8_t>{0, 0, 0, 0}));
    searcher_.run1(QString("dog"), searcher_.searchPageIndex(QString("dog"), false));
    WaitForWorker();
    ASSERT_EQ(search_.hits.size(), 1u);
    EXPECT_EQ(search_.hits[0].pageIndex, 2);
    EXPECT_EQ(searcher_.searchPageIndex(QString(), false), nullptr);
}

// Clearing the flag while the search runs stops it after the current page: nothing is reported.
TEST_F(SearcherTest, ClearingTheFlagStopsTheSearch) {
    Open(3);
    for (int i = 0; i < 3; ++i) AddBox(i, u"cat");
    // The worker waits after its first page until the UI thread has cleared the flag.
    std::mutex lock;
    std::condition_variable changed;
    bool reached = false, done = false;
    search_.afterPage = [&](int page) {
        if (page != 0) return;
        std::unique_lock<std::mutex> hold(lock);
        reached = true;
        changed.notify_all();
        changed.wait(hold, [&] { return done; });
    };
    searcher_.run1(QString("cat"), nullptr);
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return reached; });
    }
    ControlCore::clearSearchHighlight(&note_, false);
    EXPECT_FALSE(ControlCore::isSearchHighlighted());
    EXPECT_TRUE(ControlCore::getRememberedSearchText().isEmpty());
    {
        std::lock_guard<std::mutex> hold(lock);
        done = true;
    }
    changed.notify_all();
    WaitForWorker();
    EXPECT_EQ(search_.Finished(), 0);
    EXPECT_EQ(search_.pages, (std::vector<int>{0}));

    // With the keep flag the search stays alive.
    search_.afterPage = nullptr;
    searcher_.run1(QString("cat"), nullptr);
    ControlCore::clearSearchHighlight(&note_, true);
    WaitForWorker();
    EXPECT_EQ(search_.Finished(), 1);
    EXPECT_TRUE(ControlCore::isSearchHighlighted());
}

// The current page's hits found at once, as records the searcher keeps.
TEST_F(SearcherTest, TheCurrentPageHitsComeAtOnce) {
    Open(2);
    AddBox(0, u"Cat cat CAT");
    AddBox(1, u"cat");
    EXPECT_EQ(searcher_.GetSearchingList(QString(), false), nullptr);
    Orvi::List* any = searcher_.GetSearchingList(QString("cat"), false);
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(any->GetCount(), 3);
    Orvi::List* exact = searcher_.GetSearchingList(QString("cat"), true);
    ASSERT_EQ(exact, any);  // the same list, refilled
    ASSERT_EQ(exact->GetCount(), 1);
    const auto* record = static_cast<const Orvi::OrviHighlightInfo*>(exact->Get(0));
    EXPECT_GT(Width(record->rect), 0);
    ControlCore::showSearchHighlight(&note_, exact);
    ControlCore::clearCanvasHighlight(&note_);
    const std::pair<int32_t, int32_t> size = ControlCore::getCanvasSize(&note_);
    EXPECT_GT(size.first, 0);
    EXPECT_GT(size.second, 0);
    EXPECT_EQ(ControlCore::getCanvasSize(nullptr), (std::pair<int32_t, int32_t>{0, 0}));
}

// Hit 3 over boxes of 2 and 5 hits changes the second hit of the second box; a hit or a page
// past the note's changes nothing and answers false.
TEST_F(SearcherTest, ReplaceOneHit) {
    Open(2);
    Orvi::ObjectTextBox* first = AddBox(1, u"ab ab");
    Orvi::ObjectTextBox* second = AddBox(1, u"ab ab ab ab ab");
    EXPECT_TRUE(searcher_.ReplaceText(QString("AB"), QString("x"), 1, 3, false));
    EXPECT_EQ(TextOf(first), u"ab ab");
    EXPECT_EQ(TextOf(second), u"ab x ab ab ab");
    EXPECT_FALSE(searcher_.ReplaceText(QString("ab"), QString("x"), 1, 6, false));
    EXPECT_FALSE(searcher_.ReplaceText(QString("ab"), QString("x"), 2, 0, false));
    EXPECT_FALSE(searcher_.ReplaceText(QString("ab"), QString("x"), -1, 0, false));
    EXPECT_EQ(TextOf(second), u"ab x ab ab ab");
}

// Replace-all over the note: with match case only the middle word, the total reported on the
// worker once applied; the flag stays set; empty texts start nothing.
TEST_F(SearcherTest, ReplaceAllReportsTheReplacementsMade) {
    Open(3);
    Orvi::ObjectTextBox* words = AddBox(0, u"Cat cat CAT");
    Orvi::ObjectTextBox* letters = AddBox(2, u"aaaa");
    searcher_.RunReplaceAllText(QString("cat"), QString("dog"), true);
    WaitForWorker();
    EXPECT_EQ(replace_.Totals(), (std::vector<int>{1}));
    EXPECT_EQ(TextOf(words), u"Cat dog CAT");
    searcher_.RunReplaceAllText(QString("aa"), QString("a"), false);
    WaitForWorker();
    EXPECT_EQ(replace_.Totals(), (std::vector<int>{1, 2}));
    EXPECT_EQ(TextOf(letters), u"aa");
    EXPECT_TRUE(ControlCore::isSearchHighlighted());
    searcher_.RunReplaceAllText(QString(), QString("a"), false);
    searcher_.RunReplaceAllText(QString("a"), QString(), false);
    EXPECT_FALSE(searcher_.isRunning());
    // Undone page by page: one step for the page's replacements.
    ASSERT_TRUE(note_.getPageDoc(2)->IsUndoable());
    ASSERT_NE(note_.getPageDoc(2)->Undo(), nullptr);
    EXPECT_EQ(TextOf(letters), u"aaaa");
}

// A searcher that goes away, or binds another note, with its worker running stops and joins it;
// plans not yet applied are dropped.
TEST_F(SearcherTest, GoingAwayStopsTheWorker) {
    Open(2);
    Orvi::ObjectTextBox* box = AddBox(0, u"cat cat");
    {
        ControlCore::Searcher other;
        ASSERT_TRUE(other.init(&note_));
        EXPECT_FALSE(other.init(&note_));
        ReplaceRecorder totals;
        other.setOnReplaceListener(&totals);
        other.RunReplaceAllText(QString("cat"), QString("dog"), false);
        EXPECT_TRUE(other.isRunning());
    }
    // The wake-ups posted for the searcher went with it: nothing is applied later.
    QCoreApplication::processEvents();
    EXPECT_EQ(TextOf(box), u"cat cat");
    searcher_.run1(QString("cat"), nullptr);
    searcher_.setNoteHelper(nullptr);
    EXPECT_FALSE(searcher_.isRunning());
    searcher_.run1(QString("cat"), nullptr);  // no note: nothing starts
    EXPECT_FALSE(searcher_.isRunning());
}

// The measure of a box without a copy, or of no hits, gives no rectangle.
TEST_F(SearcherTest, MeasuringNeedsACopy) {
    Open(1);
    AddBox(0, u"cat");
    Orvi::OrviTextMeasure measure;
    ASSERT_TRUE(measure.Construct());
    const ControlCore::PageSnapshot plain =
        ControlCore::SearcherText::takeSnapshot(note_.getPageDoc(0), 0, false);
    ASSERT_EQ(plain.boxes.size(), 1u);
    EXPECT_TRUE(
        ControlCore::SearcherMeasure::findTextRect(plain.boxes[0], {0}, 3, measure).empty());
    const ControlCore::PageSnapshot copied =
        ControlCore::SearcherText::takeSnapshot(note_.getPageDoc(0), 0, true);
    EXPECT_TRUE(
        ControlCore::SearcherMeasure::findTextRect(copied.boxes[0], {}, 3, measure).empty());
    EXPECT_EQ(ControlCore::SearcherMeasure::findTextRect(copied.boxes[0], {0}, 3, measure).size(),
              1u);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
