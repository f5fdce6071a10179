// The web-video search dialog without searching: the stored text, the list's rows and scrolling,
// the keys on the rows, the choice and its getters.

#include "Object/ObjectYoutubeListDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointF>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "Object/ObjectYoutubeList.h"
#include "Object/ObjectYoutubeListItem.h"
#include "Object/ObjectYoutubeListWnd.h"
#include "SettingStore/SettingStore.h"
#include "kavel_test/TempDir.h"

namespace {

// Makes numbered results without a search: ids v0, v1 and so on. The thumbnail argument is only a
// prefix, so "/cache/thumb" gives "/cache/thumb2" for the third one, and when it is empty the
// paths stay empty. No picture files are written.
std::vector<CObjectYoutubeItem> Results(int count, const std::string& thumbnail = {}) {
    std::vector<CObjectYoutubeItem> results;
    for (int i = 0; i < count; ++i) {
        CObjectYoutubeItem item;
        item.videoId = "v" + std::to_string(i);
        item.title = "Title " + std::to_string(i);
        item.uploader = "someone";
        item.updated = "2013-01-01";
        item.thumbnailPath = thumbnail.empty() ? "" : thumbnail + std::to_string(i);
        results.push_back(item);
    }
    return results;
}

// Builds the dialog on a store in memory and a temporary folder, and hands it ready-made results
// in place of a search. Tests then call the window's handlers or send events and read the dialog's
// fields.
class YoutubeDialogTest : public ::testing::Test {
protected:
    void Open(const char* stored = nullptr) {
        // Written before the dialog is built, so that the dialog can find it from the start. With
        // a null pointer nothing is written, and a value from an earlier Open stays in the store.
        if (stored != nullptr) m_store.write(CObjectYoutubeListDlg::kRegistryValue, stored);
        // Opening again replaces the dialog: the new one is built first, then the old one is
        // destroyed.
        m_dialog = std::make_unique<CObjectYoutubeListDlg>(nullptr, &m_store, QString(),
                                                           QString::fromStdString(m_dir.path()));
        // The first search is not made here: it needs the feed.
        m_dialog->GetTimer()->stop();
    }
    // SetResults hands over the records and ShowSearchResults then puts them in the list, so the
    // order matters.
    void Show(int count) {
        m_dialog->SetResults(Results(count));
        m_dialog->ShowSearchResults();
    }
    CObjectYoutubeList* List() const { return m_dialog->GetListWnd()->GetList(); }
    // Sent directly to the target, so the row needs no keyboard focus and the key is handled
    // before the call returns.
    void Key(QWidget* target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }

    // Declared before the dialog and so destroyed after it, because the dialog is given a pointer
    // to this store.
    MemorySettingStore m_store;
    kavel_test::TempDir m_dir;
    std::unique_ptr<CObjectYoutubeListDlg> m_dialog;
};

TEST_F(YoutubeDialogTest, TheFirstSearchTextIsTheStoredOneOrTheProductName) {
    struct Case {
        const char* stored;
        const char* text;
    };
    // Nothing stored first: the store starts empty.
    const Case cases[] = {{nullptr, "Kavel"}, {"0", "Kavel"}, {"", "Kavel"}, {"cats", "cats"}};
    // The store lives through the whole loop, which is why the row with nothing stored has to come
    // first. A stored "0" and an empty text count as no text at all.
    for (const Case& c : cases) {
        Open(c.stored);
        EXPECT_EQ(m_dialog->GetSearchText(), QString::fromUtf8(c.text))
            << (c.stored ? c.stored : "none");
    }
    // Half a second after opening, once.
    CObjectYoutubeListDlg fresh(nullptr, &m_store, QString(), QString::fromStdString(m_dir.path()));
    EXPECT_TRUE(fresh.GetTimer()->isActive());
    EXPECT_TRUE(fresh.GetTimer()->isSingleShot());
    EXPECT_EQ(fresh.GetTimer()->interval(), 500);
    // Stopped here so that this dialog's search cannot start either.
    fresh.GetTimer()->stop();
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("YouTube"));
    EXPECT_EQ(fresh.size(), QSize(500, 490));
}

TEST_F(YoutubeDialogTest, TwentyResultsScrollInSharesOfTheOverflow) {
    Open();
    Show(20);
    ASSERT_EQ(List()->GetCount(), 20);
    // Twenty rows of 100 pixels each. Row k starts at k * 100 and has the id 56000 + k.
    EXPECT_EQ(List()->height(), 2000);
    EXPECT_EQ(List()->GetRow(19)->geometry(), QRect(0, 1900, 442, 100));
    EXPECT_EQ(List()->GetRow(0)->GetId(), 56000);
    EXPECT_EQ(List()->GetRow(19)->GetId(), 56019);
    CObjectYoutubeListWnd* wnd = m_dialog->GetListWnd();
    // The part of the list that doesn't fit in the 381 visible pixels: 1619.
    const int overflow = 2000 - 381;
    struct Step {
        int code;
        int thumb;
        int position;
    };
    // Each step starts from the position the one before it left. Positions are percentages from 0
    // to 100: a line is 5, a page 25. From 37 a page up gives 12, and the next one is cut to 0.
    const Step steps[] = {
        {CObjectYoutubeListWnd::kLineDown, 0, 5}, {CObjectYoutubeListWnd::kPageDown, 0, 30},
        {CObjectYoutubeListWnd::kLineUp, 0, 25},  {CObjectYoutubeListWnd::kThumbTrack, 37, 37},
        {CObjectYoutubeListWnd::kPageUp, 0, 12},  {CObjectYoutubeListWnd::kPageUp, 0, 0},
        {CObjectYoutubeListWnd::kBottom, 0, 100}, {CObjectYoutubeListWnd::kLineDown, 0, 100},
        {CObjectYoutubeListWnd::kTop, 0, 0}};
    for (const Step& s : steps) {
        wnd->OnVScroll(s.code, s.thumb);
        EXPECT_EQ(wnd->GetPosition(), s.position) << s.code;
        // The list moves up by its share of the overflow, in whole pixels: position 5 gives 5 *
        // 1619 / 100 = 80, so y is -80. At 100 it is -1619, which brings the last row's lower edge
        // to the window's.
        EXPECT_EQ(List()->y(), -(s.position * overflow / 100)) << s.code;
        EXPECT_EQ(wnd->GetScrollBar()->value(), s.position) << s.code;
    }
    // The wheel anywhere in the dialog: 10 a notch.
    QWheelEvent down(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    // An angle of 120 is one notch of an ordinary wheel, and a negative one scrolls down. Position
    // 10 puts the list at -161.
    QApplication::sendEvent(m_dialog.get(), &down);
    EXPECT_EQ(wnd->GetPosition(), 10);
    EXPECT_EQ(List()->y(), -(10 * overflow / 100));
    QWheelEvent up(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_dialog.get(), &up);
    // The second notch up starts from 0 and has to stay there.
    QApplication::sendEvent(m_dialog.get(), &up);
    EXPECT_EQ(wnd->GetPosition(), 0);
    EXPECT_EQ(List()->y(), 0);
}

TEST_F(YoutubeDialogTest, ThreeResultsMoveNothing) {
    Open();
    Show(3);
    EXPECT_EQ(List()->height(), 300);
    m_dialog->GetListWnd()->OnVScroll(CObjectYoutubeListWnd::kPageDown);
    // Three rows are lower than the 381 pixels in view, so there is no overflow to share out. The
    // position still advances by a page, but the list must not move.
    EXPECT_EQ(m_dialog->GetListWnd()->GetPosition(), 25);
    EXPECT_EQ(List()->y(), 0);
}

TEST_F(YoutubeDialogTest, KeysMoveTheMarkerWithinTheRows) {
    Open();
    Show(20);
    CObjectYoutubeList* list = List();
    // Down on the last row stays there.
    list->m_nFocusedIndex = 19;
    Key(list->GetRow(19), Qt::Key_Down);
    EXPECT_EQ(list->m_nFocusedIndex, 19);
    EXPECT_TRUE(list->GetRow(19)->m_bKeyFocus);
    // Page Down from row 17 goes to the last, 19; the window follows to (19 / 4) * 25.
    list->m_nFocusedIndex = 17;
    Key(list->GetRow(17), Qt::Key_PageDown);
    EXPECT_EQ(list->m_nFocusedIndex, 19);
    EXPECT_EQ(m_dialog->GetListWnd()->GetPosition(), 100);
    struct Case {
        int from;
        int key;
        int to;
    };
    // The page keys move by four rows and are cut at the ends: from 2 Page Up gives 0.
    const Case cases[] = {{5, Qt::Key_Up, 4},     {0, Qt::Key_Up, 0},       {2, Qt::Key_PageUp, 0},
                          {9, Qt::Key_PageUp, 5}, {3, Qt::Key_PageDown, 7}, {11, Qt::Key_Home, 0},
                          {4, Qt::Key_End, 19}};
    for (const Case& c : cases) {
        list->m_nFocusedIndex = c.from;
        Key(list->GetRow(c.from), c.key);
        EXPECT_EQ(list->m_nFocusedIndex, c.to) << c.from << " " << c.key;
        // The window moves in groups of four rows, a page of 25 for each: row 7 gives 25, row 19
        // gives 100. The division has to come first, since 19 * 25 / 4 would give 118.
        EXPECT_EQ(m_dialog->GetListWnd()->GetPosition(), (c.to / 4) * 25) << c.from;
        // Exactly one row may carry the marker, so the one left behind must have lost it.
        for (int i = 0; i < 20; ++i) EXPECT_EQ(list->GetRow(i)->m_bKeyFocus, i == c.to) << i;
    }
    // A hover clears the marker and starts the keys again from row 0.
    list->m_nFocusedIndex = 6;
    list->GetRow(12)->OnMouseHover();
    EXPECT_EQ(list->m_nFocusedIndex, 0);
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(list->GetRow(i)->m_bKeyFocus) << i;
    EXPECT_TRUE(list->GetRow(12)->m_bHover[0]);
    // The key goes to row 12, yet the marker lands on row 1, because the hover had set the index
    // to 0.
    Key(list->GetRow(12), Qt::Key_Down);
    EXPECT_EQ(list->m_nFocusedIndex, 1);
    // Escape on a row does not close the dialog.
    m_dialog->show();
    // -1 is neither Accepted nor Rejected, so a dialog closed by the key would show in the result.
    m_dialog->setResult(-1);
    Key(list->GetRow(1), Qt::Key_Escape);
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->result(), -1);
}

TEST_F(YoutubeDialogTest, AClickChoosesTheRowAndEndsWithOk) {
    Open();
    m_dialog->SetResults(Results(4, "/cache/thumb"));
    m_dialog->ShowSearchResults();
    m_dialog->show();
    CObjectYoutubeListItem* row = List()->GetRow(2);
    // The point lies inside the 442 by 100 row. The click sets the chosen index, marks this row
    // only and ends the dialog with Accepted.
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(200, 50));
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_dialog->m_nChosenIndex, 2);
    EXPECT_TRUE(row->m_bSelected);
    EXPECT_FALSE(List()->GetRow(1)->m_bSelected);
    EXPECT_EQ(m_dialog->GetSelectedVideoId(), QStringLiteral("v2"));
    EXPECT_EQ(m_dialog->GetSelectedThumbnailPath(), QStringLiteral("/cache/thumb2"));
    // Return on a row chooses it too.
    m_dialog->setResult(QDialog::Rejected);
    Key(List()->GetRow(3), Qt::Key_Return);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_dialog->GetSelectedVideoId(), QStringLiteral("v3"));
    // Below the range, one past the last of four, and far beyond. The getters answer with empty
    // text instead of reading outside the results.
    for (const int index : {-1, 4, 100}) {
        m_dialog->m_nChosenIndex = index;
        EXPECT_TRUE(m_dialog->GetSelectedVideoId().isEmpty()) << index;
        EXPECT_TRUE(m_dialog->GetSelectedThumbnailPath().isEmpty()) << index;
    }
}

TEST_F(YoutubeDialogTest, ABlankSearchDoesNothingButEmptyTheBox) {
    Open("stored");
    Show(2);
    m_dialog->GetSearchBox()->setText(QStringLiteral("   \t "));
    // A text of blanks only still gives 1 as the return value. The rows and the last searched text
    // stay as they were.
    EXPECT_EQ(m_dialog->OnSearchStart(), 1);
    EXPECT_TRUE(m_dialog->GetSearchBox()->text().isEmpty());
    EXPECT_EQ(List()->GetCount(), 2);
    EXPECT_EQ(m_dialog->GetSearchedText(), QStringLiteral("stored"));
}

TEST_F(YoutubeDialogTest, RowsPaintTheirThumbnailAndHighlight) {
    const std::string picture = m_dir / "red.png";
    QImage red(120, 90, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(picture)));
    Open();
    auto results = Results(2);
    results[0].thumbnailPath = picture;
    // No file of this name is written, so the row has a path but no picture to load.
    results[1].thumbnailPath = m_dir / "missing.png";
    m_dialog->SetResults(results);
    m_dialog->ShowSearchResults();
    CObjectYoutubeListItem* with = List()->GetRow(0);
    CObjectYoutubeListItem* without = List()->GetRow(1);
    EXPECT_TRUE(with->HasThumbnail());
    EXPECT_FALSE(without->HasThumbnail());
    // This point lies where the thumbnail is drawn. Without a picture the row's white shows there,
    // and y 99 is the grey line at the bottom of the 100 pixel row.
    EXPECT_EQ(with->Render().pixelColor(60, 50), QColor(Qt::red));
    EXPECT_EQ(without->Render().pixelColor(60, 50), QColor(Qt::white));
    EXPECT_EQ(without->Render().pixelColor(200, 99), QColor(223, 223, 223));
    // The hover highlight changes the row's blank part.
    const QImage plain = without->Render();
    without->OnMouseHover();
    EXPECT_NE(without->Render(), plain);
}

}  // namespace
