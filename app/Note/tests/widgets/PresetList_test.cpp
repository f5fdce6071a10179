/*
 * Drives a CPresetList through direct calls, synthetic key events and mouse clicks, and checks the
 * geometry, ids, highlight and listener reports that follow. The fixture puts the list in a small
 * viewport widget and attaches a recording listener: its preset table answers the list's questions
 * about names and sizes, and its containers collect what the list reports. Tests set the number of
 * entries with SetItemCount and read them back through GetItem. Preview and background tests call
 * Compose on an entry, so drawing can be counted and its pixels read without waiting for a paint
 * event.
 */
#include "Note/PresetList.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "Common/SelectButton.h"
#include "Note/PresetListItem.h"

namespace {

// Keeps every report and answers from a table of presets (name, size) by position.
class RecordingListener : public CPresetList::IPresetListListener {
public:
    struct Preset {
        QString name;
        float size = 1.0f;
    };

    // The bar covers columns 10 to 29 and rows 18 to 21, so its bounds in a cached preview show
    // that this call drew it. A position met for the first time starts at 0 in the map.
    void DrawPresetPreview(QPainter* painter, int index) override {
        ++draws[index];
        painter->fillRect(QRect(10, 18, 20, 4), Qt::black);
    }
    void OnPresetSelected(int index) override { selected.push_back(index); }
    void OnPresetDeleted(int index) override { deleted.push_back(index); }
    void OnScrollChanged(int position) override { scrolled.push_back(position); }
    // A position outside the table gets a null name, so tests that fill no presets still have an
    // answer for their entries.
    QString GetPresetPenName(int index) override {
        return index >= 0 && index < int(presets.size()) ? presets[index].name : QString();
    }
    float GetPresetPenSize(int index) override {
        return index >= 0 && index < int(presets.size()) ? presets[index].size : -1.0f;
    }
    int GetPresetPenAlpha(int) override { return 255; }

    std::vector<Preset> presets;
    // Keyed by position, not by entry id. Comparing the whole map also shows that no other
    // position was drawn.
    std::map<int, int> draws;
    std::vector<int> selected, deleted, scrolled;
};

// The list in a 168 x 122 viewport, as the popup holds it.
class PresetListTest : public testing::Test {
protected:
    void SetUp() override {
        viewport.resize(168, 122);
        list = new CPresetList(&viewport);
        list->SetListener(&listener);
        viewport.show();
    }
    // Members are destroyed in reverse order, so the listener goes before the viewport that holds
    // the list. Detaching it here keeps the list from being left with a pointer to a destroyed
    // listener.
    void TearDown() override { list->SetListener(nullptr); }

    // sendEvent delivers the key to the list before it returns, so the result can be read on the
    // next line and the list needs no keyboard focus.
    void Key(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
    }
    std::vector<int> Ys() const {
        std::vector<int> ys;
        for (int i = 0; i < list->GetItemCount(); ++i) ys.push_back(list->GetItem(i)->y());
        return ys;
    }
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (int i = 0; i < list->GetItemCount(); ++i) ids.push_back(list->GetItem(i)->GetCtrlId());
        return ids;
    }
    // Reads the flag each entry paints from, apart from the index GetHighlighted returns, so that
    // a test can check that the two agree.
    std::vector<int> Highlights() const {
        std::vector<int> flags;
        for (int i = 0; i < list->GetItemCount(); ++i)
            flags.push_back(list->GetItem(i)->m_bHighlighted);
        return flags;
    }
    // The rows an entry's cached preview covers (-1, -1 when it is empty) and its columns.
    static QRect Covered(const QImage& image) {
        // Uniting with a null rectangle gives the other one, so the first pixel that is not fully
        // transparent sets the box and later ones widen it. A blank picture returns the null box,
        // which equals QRect().
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0) box |= QRect(x, y, 1, 1);
        return box;
    }

    QWidget viewport;
    CPresetList* list = nullptr;
    RecordingListener listener;
};

TEST_F(PresetListTest, ANewListMakesItsEntriesDownFromTheTop) {
    list->SetItemCount(3);
    EXPECT_EQ(Ids(), (std::vector<int>{60000, 60001, 60002}));
    EXPECT_EQ(Ys(), (std::vector<int>{0, 40, 80}));
    // Three rows of 40 make 120, 2 less than the viewport's height, so three is the largest count
    // that needs no scrolling.
    EXPECT_EQ(list->geometry(), QRect(0, 0, 168, 120));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list->GetItem(i)->size(), QSize(168, 40));
        // The delete box in the top right corner.
        CSelectButton* box = list->GetItem(i)->GetDeleteButton();
        ASSERT_NE(box, nullptr);
        // The box ends at column 165, which leaves two free columns at the right of the 168 wide
        // entry.
        EXPECT_EQ(box->geometry(), QRect(153, 0, 13, 13));
        EXPECT_EQ(box->GetCtrlId(), CPresetListItem::kDeleteButtonId);
    }
}

TEST_F(PresetListTest, DeletingMovesTheFollowingEntriesUpAndIdsAreNotReused) {
    list->SetItemCount(3);
    // The call takes an id but the listener hears a position: 60001 is reported as 1. The entry
    // 60002 moves from y 80 to y 40.
    list->DeleteItemById(60001);
    EXPECT_EQ(Ids(), (std::vector<int>{60000, 60002}));
    EXPECT_EQ(Ys(), (std::vector<int>{0, 40}));
    EXPECT_EQ(listener.deleted, (std::vector<int>{1}));
    EXPECT_EQ(list->size(), QSize(168, 80));
    // Two entries are kept and one is added at the end. It gets 60003, since the id counter goes
    // on from the highest id given out.
    list->SetItemCount(3);
    EXPECT_EQ(Ids(), (std::vector<int>{60000, 60002, 60003}));
    EXPECT_EQ(Ys(), (std::vector<int>{0, 40, 80}));
    // An id of no entry removes and reports nothing.
    list->DeleteItemById(60001);
    list->DeleteItemById(-1);
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(listener.deleted, (std::vector<int>{1}));
}

TEST_F(PresetListTest, CountsOfAnySizeGiveThatManyRowsAndNoGaps) {
    // The rows run on one list, so each count starts from what the row before left: 2 after 36
    // removes 34 entries. Counts of 0 and -1 set the height to 0 but keep the entries, so -1 after
    // 2 still finds two of them.
    const struct {
        int count;
        int entries;
        int height;
    } cases[] = {{0, 0, 0},  {1, 1, 40}, {4, 4, 160}, {36, 36, 1440},
                 {2, 2, 80}, {-1, 2, 0}, {3, 3, 120}, {0, 3, 0}};
    for (const auto& c : cases) {
        list->SetItemCount(c.count);
        EXPECT_EQ(list->GetItemCount(), c.entries) << c.count;
        EXPECT_EQ(list->geometry(), QRect(0, 0, 168, c.height)) << c.count;
        for (int i = 0; i < list->GetItemCount(); ++i)
            EXPECT_EQ(list->GetItem(i)->y(), 40 * i) << c.count << " entry " << i;
    }
}

TEST_F(PresetListTest, TenThousandEntriesAreMadeAndRemoved) {
    list->SetItemCount(10000);
    EXPECT_EQ(list->GetItemCount(), 10000);
    EXPECT_EQ(list->height(), 400000);
    EXPECT_EQ(list->GetItem(9999)->y(), 399960);
    list->SetItemCount(1);
    EXPECT_EQ(list->GetItemCount(), 1);
    // The counter stands at 60000 + 10000 and does not go back when 9999 entries are removed.
    EXPECT_EQ(list->GetNextCtrlId(), 70000);
}

TEST_F(PresetListTest, IndexOfAnUnknownIdIsTheCount) {
    // With no entries the count is 0, so a miss looks like the first position. A caller has to
    // compare the result with the count to tell a miss from a hit.
    EXPECT_EQ(list->IndexOfItemId(60000), 0);
    list->SetItemCount(4);
    const struct {
        int id;
        int index;
    } cases[] = {{60000, 0}, {60003, 3}, {60004, 4}, {59999, 4}, {0, 4}, {70000, 4}};
    for (const auto& c : cases) EXPECT_EQ(list->IndexOfItemId(c.id), c.index) << c.id;
}

TEST_F(PresetListTest, DownAndUpFromNothingHighlightTheFirstEntry) {
    list->SetItemCount(3);
    Key(Qt::Key_Down);
    EXPECT_EQ(list->GetHighlighted(), 0);
    EXPECT_EQ(Highlights(), (std::vector<int>{1, 0, 0}));
    list->ClearHighlight();
    EXPECT_EQ(list->GetHighlighted(), -1);
    EXPECT_EQ(Highlights(), (std::vector<int>{0, 0, 0}));
    // Up with no highlight also goes to entry 0, not to the last one.
    Key(Qt::Key_Up);
    EXPECT_EQ(list->GetHighlighted(), 0);
    // From entry 0 three steps would reach 3; the highlight stops at 2, the last entry, and does
    // not wrap round.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(list->GetHighlighted(), 2);
    EXPECT_EQ(Highlights(), (std::vector<int>{0, 0, 1}));
    // Three entries fit: nothing scrolled.
    EXPECT_TRUE(listener.scrolled.empty());
    EXPECT_EQ(list->y(), 0);
}

TEST_F(PresetListTest, DownOntoAHiddenEntryScrollsItToTheBottom) {
    list->SetItemCount(10);
    // The first Down highlights entry 0, so three of them reach entry 2, which ends at 120 and is
    // still in full view.
    for (int i = 0; i < 3; ++i) Key(Qt::Key_Down);
    EXPECT_TRUE(listener.scrolled.empty());
    Key(Qt::Key_Down);  // entry 3, 120 .. 160, lies below 122
    // Entry 3 ends at 160, so the list moves up by 160 - 122 = 38 and no further.
    EXPECT_EQ(list->y(), -38);
    ASSERT_EQ(listener.scrolled.size(), 1u);
    // The position is a whole percentage of the scrollable range. Ten entries are 400 tall, 400 -
    // 122 leaves 278, and 3800 / 278 is cut to 13.
    EXPECT_EQ(listener.scrolled[0], 38 * 100 / 278);
    // Six steps reach entry 9; the other fourteen must leave the highlight and the list where they
    // are.
    for (int i = 0; i < 20; ++i) Key(Qt::Key_Down);
    EXPECT_EQ(list->GetHighlighted(), 9);
    EXPECT_EQ(list->y(), -278);
    EXPECT_EQ(listener.scrolled.back(), 100);
    for (int position : listener.scrolled) {
        EXPECT_GE(position, 0);
        EXPECT_LE(position, 100);
    }
    // Up scrolls back once an entry's top is above the viewport.
    listener.scrolled.clear();
    // The list stands at -278, so entry 7 with its top at 280 is still wholly visible, and the
    // steps to 8 and 7 need no scrolling.
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    EXPECT_TRUE(listener.scrolled.empty());
    // Five more steps lead from entry 7 to entry 2, whose top at 80 becomes the top of the view.
    for (int i = 0; i < 5; ++i) Key(Qt::Key_Up);
    EXPECT_EQ(list->GetHighlighted(), 2);
    EXPECT_EQ(list->y(), -80);
    EXPECT_EQ(listener.scrolled.back(), 80 * 100 / 278);
    for (int i = 0; i < 5; ++i) Key(Qt::Key_Up);
    EXPECT_EQ(list->y(), 0);
    EXPECT_EQ(listener.scrolled.back(), 0);
}

TEST_F(PresetListTest, ReturnEscapeAndDeleteOnTheHighlight) {
    list->SetItemCount(3);
    // Sent by hand, not through Key, because the accepted flag is read afterwards. The base widget
    // handler ignores key presses, so the flag stays set when the key was taken.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(list, &escape);
    EXPECT_TRUE(escape.isAccepted());
    // Nothing highlighted: Return reports -1, Delete does nothing.
    Key(Qt::Key_Return);
    EXPECT_EQ(listener.selected, (std::vector<int>{-1}));
    Key(Qt::Key_Delete);
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_TRUE(listener.deleted.empty());
    // The entry moving up into the deleted one's place is highlighted.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Delete);
    EXPECT_EQ(listener.deleted, (std::vector<int>{1}));
    EXPECT_EQ(Ids(), (std::vector<int>{60000, 60002}));
    EXPECT_EQ(Highlights(), (std::vector<int>{0, 1}));
    Key(Qt::Key_Return);
    EXPECT_EQ(listener.selected.back(), 1);
    // Deleting the last entry leaves the index past the end: Return reports it, Delete does
    // nothing, Up comes back to the last entry.
    Key(Qt::Key_Delete);
    // Both reports are 1 because 60002 had moved to position 1 before it was deleted in its turn.
    EXPECT_EQ(listener.deleted, (std::vector<int>{1, 1}));
    EXPECT_EQ(list->GetHighlighted(), 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(listener.selected.back(), 1);
    Key(Qt::Key_Delete);
    EXPECT_EQ(list->GetItemCount(), 1);
    Key(Qt::Key_Up);
    EXPECT_EQ(list->GetHighlighted(), 0);
    EXPECT_EQ(Highlights(), (std::vector<int>{1}));
}

TEST_F(PresetListTest, KeysOnAnEmptyListDoNothing) {
    // Return is left out of this loop since it does report, with -1, even when there are no
    // entries.
    for (int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Delete, Qt::Key_Escape}) Key(key);
    EXPECT_EQ(list->GetHighlighted(), -1);
    Key(Qt::Key_Return);
    EXPECT_EQ(listener.selected, (std::vector<int>{-1}));
    EXPECT_TRUE(listener.deleted.empty());
    EXPECT_TRUE(listener.scrolled.empty());
}

TEST_F(PresetListTest, ADeletionThatMakesTheListFitPutsItBackAtTheTop) {
    list->SetItemCount(4);
    for (int i = 0; i < 4; ++i) Key(Qt::Key_Down);
    // Four entries are 160 tall and scroll by 38. Removing one leaves 120, which fits in 122, so
    // the offset has to go back to 0.
    EXPECT_EQ(list->y(), -38);
    list->DeleteItemById(60000);
    EXPECT_EQ(list->geometry(), QRect(0, 0, 168, 120));
    list->SetItemCount(5);
    for (int i = 0; i < 5; ++i) Key(Qt::Key_Down);
    // Five entries are 200 tall: 200 - 122 = 78. After the deletion 160 is still more than 122, so
    // the offset stays although the list then ends at 82.
    EXPECT_EQ(list->y(), -78);
    // Still taller than the viewport: the list keeps its place.
    list->DeleteItemById(60001);
    EXPECT_EQ(list->geometry(), QRect(0, -78, 168, 160));
}

TEST_F(PresetListTest, TheDeleteBoxAndAClickReportTheEntrysPosition) {
    list->SetItemCount(3);
    CPresetListItem* second = list->GetItem(1);
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(listener.selected, (std::vector<int>{1}));
    // The point is relative to the box and lies at its middle. The selections compared at the end
    // show that this click did not count as one on the entry too.
    QTest::mouseClick(second->GetDeleteButton(), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(listener.deleted, (std::vector<int>{1}));
    EXPECT_EQ(Ids(), (std::vector<int>{60000, 60002}));
    // The removed entry goes once its events are done.
    QPointer<CPresetListItem> gone(second);
    // The deleting click comes from a child of the entry, so the entry has to outlive that event.
    // No event loop runs in the test body, so the deferred deletion is sent here, and the guarded
    // pointer turns null with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    QTest::mouseClick(list->GetItem(1), Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(listener.selected, (std::vector<int>{1, 1}));
}

TEST_F(PresetListTest, EachPreviewIsDrawnOnceUntilThePreviewsAreReset) {
    listener.presets = {{"InkPen", 3.0f}, {"Pencil", 2.0f}};
    list->SetItemCount(2);
    for (int i = 0; i < 2; ++i) list->GetItem(i)->Compose();
    // The second round finds both previews cached. The highlight set next changes the background
    // alone, so it must not cause another drawing either.
    for (int i = 0; i < 2; ++i) list->GetItem(i)->Compose();
    list->GetItem(0)->m_bHighlighted = 1;
    list->GetItem(0)->Compose();
    EXPECT_EQ(listener.draws, (std::map<int, int>{{0, 1}, {1, 1}}));
    // An unchanged count keeps the previews.
    list->SetItemCount(2);
    list->GetItem(0)->Compose();
    EXPECT_EQ(listener.draws[0], 1);
    list->ResetPreviews();
    list->GetItem(0)->Compose();
    list->GetItem(1)->Compose();
    EXPECT_EQ(listener.draws, (std::map<int, int>{{0, 2}, {1, 2}}));
    EXPECT_EQ(Covered(list->GetItem(0)->CachedPreview()), QRect(10, 18, 20, 4));
}

TEST_F(PresetListTest, TheMagicPenShowsItsStripAsTallAsTheSize) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The heights fit 0.4 times the size, cut to whole rows: 10 gives 4, 5 gives 2, 2.5 gives 1
    // and 2 gives none. The strip leaves 40 columns free on each side and starts at 20 - height /
    // 2, so 4 rows start at 18. The huge size stops at the entry's 40 rows, while NaN and infinity
    // draw nothing.
    const struct {
        float size;
        QRect covered;
    } cases[] = {
        {10.0f, QRect(40, 18, 88, 4)},
        {2.5f, QRect(40, 20, 88, 1)},
        {5.0f, QRect(40, 19, 88, 2)},
        {2.0f, QRect()},
        {-1.0f, QRect()},
        {nan, QRect()},
        {1e9f, QRect(40, 0, 88, 40)},
        {std::numeric_limits<float>::infinity(), QRect()},
    };
    for (const auto& c : cases) {
        listener.presets = {{"MagicPen", c.size}};
        listener.draws.clear();
        list->SetItemCount(1);
        // The count stays 1 from the second case on, which keeps the old preview; without the
        // reset the new size would not be seen.
        list->ResetPreviews();
        list->GetItem(0)->Compose();
        EXPECT_EQ(Covered(list->GetItem(0)->CachedPreview()), c.covered) << c.size;
        // The listener is not asked to draw for this pen, even when the size gives an empty strip.
        EXPECT_TRUE(listener.draws.empty()) << c.size;
    }
    // The name is compared exactly.
    listener.presets = {{"magicpen", 10.0f}};
    list->ResetPreviews();
    list->GetItem(0)->Compose();
    EXPECT_EQ(listener.draws[0], 1);
}

TEST_F(PresetListTest, NamesOfAnyLengthAndNoListenerDrawOnlyTheBackground) {
    listener.presets = {{QString(), 1.0f}, {QString(10240, QLatin1Char('x')), 1.0f}};
    list->SetItemCount(2);
    for (int i = 0; i < 2; ++i) list->GetItem(i)->Compose();
    EXPECT_EQ(listener.draws, (std::map<int, int>{{0, 1}, {1, 1}}));
    list->SetListener(nullptr);
    // Drops the bars the listener drew, so that Compose has to build the previews again with
    // nobody to draw them.
    list->ResetPreviews();
    const QImage plain = list->GetItem(0)->Compose();
    EXPECT_TRUE(Covered(list->GetItem(0)->CachedPreview()).isEmpty());
    EXPECT_EQ(plain.pixel(50, 20), 0xFFFFFFFFu);
    QTest::mouseClick(list->GetItem(0), Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_TRUE(listener.selected.empty());
    // Without a listener the delete box still removes its entry.
    QTest::mouseClick(list->GetItem(0)->GetDeleteButton(), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(list->GetItemCount(), 1);
    EXPECT_TRUE(listener.deleted.empty());
}

TEST_F(PresetListTest, TheBackgroundFollowsPressHoverAndHighlight) {
    list->SetItemCount(1);
    CPresetListItem* item = list->GetItem(0);
    // Press wins over hover and hover over highlight, as the first three rows show. Press and
    // highlight share one tint. A disabled entry ignores press and hover but keeps its highlight.
    const struct {
        int pressed, hover, highlighted;
        bool enabled;
        QRgb fill;
    } cases[] = {
        {2, 1, 1, true, 0xFFD2E2EB}, {0, 1, 1, true, 0xFFE1F0FA},  {0, 0, 1, true, 0xFFD2E2EB},
        {0, 0, 0, true, 0xFFFFFFFF}, {2, 1, 0, false, 0xFFFFFFFF}, {2, 1, 1, false, 0xFFD2E2EB},
    };
    for (const auto& c : cases) {
        item->m_nPressed = c.pressed;
        item->m_bHover = c.hover;
        item->m_bHighlighted = c.highlighted;
        item->setEnabled(c.enabled);
        const QImage face = item->Compose();
        EXPECT_EQ(face.pixel(60, 10), c.fill) << c.pressed << c.hover << c.highlighted;
        // The tints leave the two rightmost columns; white covers them.
        EXPECT_EQ(qAlpha(face.pixel(167, 30)), c.fill == 0xFFFFFFFF ? 255 : 0);
        // The separator along the bottom, short of the delete box's column.
        EXPECT_EQ(face.pixel(20, 39), 0xFFDFDFDFu);
        // Column 160 lies under the delete box, which starts at 153, so the fill shows there in
        // the bottom row.
        EXPECT_EQ(face.pixel(160, 39), c.fill);
    }
}

TEST_F(PresetListTest, HoverFollowsTheRestingPointer) {
    list->SetItemCount(1);
    CPresetListItem* item = list->GetItem(0);
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 20), item->mapToGlobal(QPointF(40, 20)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(item, &move);
    // The wait runs the event loop, so the flag may be set some time after the move itself was
    // handled. The leave below has to clear it at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->m_bHover == 1; }, 2000));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(item, &leave);
    EXPECT_EQ(item->m_bHover, 0);
}

}  // namespace
