/*
 * Drives a CActionBar inside a parent widget and checks its buttons, height, title segments and
 * the numbered messages it sends. The fixture puts a recording frame in place first; the bar and
 * its path list act on that frame's viewType, and what they send is read back through Count and
 * Last. The list mode and the view title are separate state in the bar, and the path list's
 * segments depend on both, so the tests set them before they look at segments or click. Column
 * positions hold only after FitColumnWidths.
 */
#include "FileManager/ActionBar.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>
#include <memory>

#include "FileManager/LibraryToolBarListCtrl.h"
#include "GridTestSupport.h"
#include "ToolBar/MyMenuButton.h"

namespace {

using filemanager_test::Q;

// Records the keys that reach it.
class KeyParent : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Qt passes a key event that a child ignores on to its parent, so a key the bar leaves
        // unhandled raises this count.
        ++keys;
        event->accept();
    }
};

class ActionBarTest : public filemanager_test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        frame = std::make_unique<grid_test::RecordingFrame>();
        parent.resize(400, 300);
        // The parent owns the bar and deletes it when the fixture is destroyed, which is after
        // TearDown has released the frame.
        bar = new CActionBar(&parent);
        bar->resize(400, 72);
    }
    void TearDown() override {
        frame.reset();
        LibraryTest::TearDown();
    }
    QStringList Segments() const { return bar->PathBar()->Segments(); }

    std::unique_ptr<grid_test::RecordingFrame> frame;
    KeyParent parent;
    CActionBar* bar = nullptr;
};

TEST_F(ActionBarTest, UpdateButtonsByViewType) {
    struct Case {
        int type;
        bool list, tags, time, toggle;
    } cases[] = {
        {2, false, true, true, true},  {6, false, true, true, true},  {7, false, true, true, true},
        {12, false, true, true, true}, {13, false, true, true, true}, {8, true, false, true, false},
        {9, true, true, false, false}, {10, true, true, true, false}, {11, true, true, true, false},
    };
    // isVisible is true only when the ancestors are shown as well, so without this the toggle
    // would count as hidden for every type.
    parent.show();
    for (const Case& c : cases) {
        bar->UpdateButtons(c.type);
        EXPECT_EQ(bar->Button(CActionBar::ID_NOTE_LIST)->isEnabled(), c.list) << c.type;
        EXPECT_EQ(bar->Button(CActionBar::ID_TAGS)->isEnabled(), c.tags) << c.type;
        EXPECT_EQ(bar->Button(CActionBar::ID_TIME)->isEnabled(), c.time) << c.type;
        EXPECT_EQ(bar->Button(CActionBar::ID_TOGGLE)->isVisible(), c.toggle) << c.type;
    }
    // Another type changes nothing.
    bar->UpdateButtons(8);
    // Type 8 has just switched the tags button off and hidden the toggle; both must still hold
    // after the unlisted type 5.
    bar->UpdateButtons(5);
    EXPECT_FALSE(bar->Button(CActionBar::ID_TAGS)->isEnabled());
    EXPECT_FALSE(bar->Button(CActionBar::ID_TOGGLE)->isVisible());
}

// The path bar starts at y 72 and is 25 high, so a height of 72 leaves it out of sight and 98 has
// room for it. Type 6 needs it only outside list mode, type 8 in both modes and type 10 in
// neither.
TEST_F(ActionBarTest, HeightsAre72Or98) {
    struct Case {
        bool listMode;
        int type;
        int height;
    } cases[] = {
        {true, 2, 72},   {true, 6, 72},   {true, 8, 98},   {true, 9, 98},  {false, 6, 98},
        {false, 13, 98}, {false, 10, 72}, {false, 11, 72}, {false, 8, 98}, {true, 10, 72},
    };
    for (const Case& c : cases) {
        bar->SetListMode(c.listMode);
        bar->AdjustHeight(c.type);
        EXPECT_EQ(bar->height(), c.height) << c.listMode << " " << c.type;
        EXPECT_EQ(bar->width(), 400);
    }
}

TEST_F(ActionBarTest, TheTitlesSegments) {
    bar->SetListMode(false);
    // A folder below the data folder gives "Library" plus one segment for each path part. A folder
    // anywhere else gives "Library" alone, and types 7, 8, 9 and 12 have a fixed title that needs
    // no folder.
    struct Case {
        QString folder;
        int type;
        QStringList segments;
    } cases[] = {
        {Q(data()), 6, {"Library"}},
        {Q(data() + "/Work"), 6, {"Library", "Work"}},
        {Q(data() + "/Work/2012"), 6, {"Library", "Work", "2012"}},
        {Q(data() + "/a>b"), 6, {"Library", "a>b"}},
        {Q(data() + "2/x"), 6, {"Library"}},  // beside the data folder, not below it
        {"/elsewhere/long/path", 6, {"Library"}},
        {QString(), 7, {"Favorites"}},
        {QString(), 8, {"Tags"}},
        {QString(), 9, {"Time"}},
        {QString(), 12, {"Deleted Items"}},
    };
    for (const Case& c : cases) {
        bar->SetViewTitle(c.folder, c.type);
        EXPECT_EQ(Segments(), c.segments) << c.folder.toStdString() << " " << c.type;
    }
    // Other types leave the title.
    bar->SetViewTitle(Q(data() + "/Work"), 6);
    // The new folder is passed along with type 13, yet the segments of /Work have to stay.
    bar->SetViewTitle(Q(data() + "/Other"), 13);
    EXPECT_EQ(Segments(), (QStringList{"Library", "Work"}));
    // On the tree page only the first segment shows; the rest comes back with the thumbnails.
    bar->SetListMode(true);
    EXPECT_EQ(Segments(), QStringList{"Library"});
    bar->SetListMode(false);
    EXPECT_EQ(Segments(), (QStringList{"Library", "Work"}));
}

TEST_F(ActionBarTest, AClickOnASegmentOpensItsFolder) {
    bar->SetListMode(false);
    bar->SetViewTitle(Q(data() + "/a>b/c"), 6);
    CLibraryToolBarListCtrl* path = bar->PathBar();
    path->FitColumnWidths(400);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // The middle of the second column, "a>b". The widths come from the call to FitColumnWidths
    // above, so that has to run first.
    const int x = path->ColumnWidth(0) + path->ColumnWidth(1) / 2;
    QTest::mouseClick(path, Qt::LeftButton, {}, QPoint(x, 10));
    EXPECT_EQ(path->m_nClickedColumn, 1);
    const auto* sent = frame->Last(-1, 1358);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->wParam, 4);
    // The path stops at the clicked segment: "c", which lies deeper, is left out, and the ">" in
    // the name does not split it.
    EXPECT_EQ(sent->text, Q(data() + "/a>b"));
    // Two pixels from the left edge is the first column, which stands for the data folder itself.
    QTest::mouseClick(path, Qt::LeftButton, {}, QPoint(2, 10));
    EXPECT_EQ(frame->Last(-1, 1358)->text, Q(data()));
    // In the tag and time views a click opens nothing.
    frame->viewType = 8;
    QTest::mouseClick(path, Qt::LeftButton, {}, QPoint(x, 10));
    // The two clicks made under the earlier view type are still counted; the third adds nothing.
    EXPECT_EQ(frame->Count(-1, 1358), 2);
}

TEST_F(ActionBarTest, AClickBeforeAnyFolderTitleSendsAnEmptyPath) {
    CLibraryToolBarListCtrl path;
    path.SetSegments({"Library"});
    path.FitColumnWidths(300);
    EXPECT_EQ(path.GetColumnFolderPath(0), QString());
}

TEST_F(ActionBarTest, FitColumnWidthsGivesTheDeepestFolderPriority) {
    CLibraryToolBarListCtrl path;
    path.SetSegments({"Library", "A much longer middle folder name", "The deepest folder's name"});
    // Text widths depend on the font, so the expected widths below are built from measured ones.
    const int t0 = path.ColumnTextWidth(0);
    const int t1 = path.ColumnTextWidth(1);
    const int t2 = path.ColumnTextWidth(2);
    // Both texts must be wider than the fixed 40 and 50 pixels used below, or those cases would
    // not show a shortened column.
    ASSERT_GT(t1, 60);
    ASSERT_GT(t2, 60);
    // With t2 = 150, an available width of 149 gives the deepest column 99 and the middle one 50,
    // which uses up all 149. With 30, the middle column's 40 is already more than there is, and
    // the deepest would get -10, so it becomes 0.
    struct Case {
        int available;
        std::vector<int> widths;
    } cases[] = {
        {t0 + t1 + t2 + 5, {t0, t1, t2}},
        // The deepest does not fit: it gets 50 less than there is, the one before the rest.
        {t2 - 1, {0, 50, t2 - 51}},
        // Little room: the middle one gets 40 and the deepest what remains, never below 0.
        {30, {0, 40, 0}},
        {0, {0, 0, 0}},
        {-30, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        path.FitColumnWidths(c.available);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(path.ColumnWidth(i), c.widths[static_cast<size_t>(i)])
                << c.available << " column " << i;
    }
}

TEST_F(ActionBarTest, EscapeIsSwallowed) {
    parent.show();
    QTest::keyClick(bar, Qt::Key_Escape);
    QTest::keyClick(bar->Button(CActionBar::ID_TAGS), Qt::Key_Escape);
    EXPECT_EQ(parent.keys, 0);
    // A plain letter does reach the parent, which shows that the zero above comes from the bar
    // holding Escape back.
    QTest::keyClick(bar, Qt::Key_A);
    EXPECT_EQ(parent.keys, 1);
}

TEST_F(ActionBarTest, CommandsAskThePane) {
    // The stored type 7 differs from the frame's current 6, so the 7 sent below can only be the
    // stored one.
    bar->SetStoredViewType(7);
    frame->viewType = 6;
    bar->OnCommand(CActionBar::ID_NOTE_LIST);
    EXPECT_EQ(frame->Count(-1, 1106), 1);
    EXPECT_EQ(frame->Last(-1, 1379)->wParam, 1);
    EXPECT_EQ(frame->Last(-1, 1356)->wParam, 7);
    // From the search results the list button goes back to the recorded view.
    frame->viewType = 10;
    bar->OnCommand(CActionBar::ID_NOTE_LIST);
    ASSERT_NE(frame->Last(-1, 1357), nullptr);
    // Message 1357 carries the view being left, 10, and then the stored view to return to, 7.
    EXPECT_EQ(frame->Last(-1, 1357)->wParam, 10);
    EXPECT_EQ(frame->Last(-1, 1357)->lParam, 7);
    bar->OnCommand(CActionBar::ID_TIME);
    EXPECT_EQ(frame->Last(-1, 1356)->wParam, 9);
    bar->SetListMode(true);
    EXPECT_EQ(bar->ToggleToolTip(), "Change to thumbnail view");
    bar->OnCommand(CActionBar::ID_TOGGLE);
    EXPECT_FALSE(bar->IsListMode());
    EXPECT_EQ(frame->Last(-1, 1356)->wParam, 0);
    EXPECT_EQ(frame->Last(-1, 1356)->lParam, 1);
    bar->SetListMode(false);
    EXPECT_EQ(bar->ToggleToolTip(), "Change to list view");
}

// The toggle's button offers the presentation that is not shown: once pressed, its tip names the
// other one.
TEST_F(ActionBarTest, TheToggleOffersTheOtherPresentationOncePressed) {
    bar->SetListMode(true);
    CMyMenuButton* toggle = bar->Button(CActionBar::ID_TOGGLE);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->toolTip(), "Change to thumbnail view");
    bar->OnCommand(CActionBar::ID_TOGGLE);
    EXPECT_FALSE(bar->IsListMode());
    EXPECT_EQ(toggle->toolTip(), "Change to list view");
    bar->OnCommand(CActionBar::ID_TOGGLE);
    EXPECT_TRUE(bar->IsListMode());
    EXPECT_EQ(toggle->toolTip(), "Change to thumbnail view");
}

TEST_F(ActionBarTest, ButtonsSitAtTheirPixels) {
    // Label widths are asked from the bar, since each button starts where the one before it ends.
    const int w0 = bar->LabelButtonWidth(0);
    const int w1 = bar->LabelButtonWidth(1);
    EXPECT_EQ(bar->Button(CActionBar::ID_NOTE_LIST)->geometry().topLeft(), QPoint(10, 41));
    EXPECT_EQ(bar->Button(CActionBar::ID_TAGS)->geometry().topLeft(), QPoint(10 + w0, 41));
    EXPECT_EQ(bar->Button(CActionBar::ID_TIME)->geometry().topLeft(), QPoint(10 + w0 + w1, 41));
    // The toggle is placed from the right edge: it runs from x 363 for 27 pixels and so leaves 10
    // free, the same margin as on the left.
    EXPECT_EQ(bar->Button(CActionBar::ID_TOGGLE)->geometry(), QRect(400 - 37, 41, 27, 27));
    EXPECT_EQ(bar->PathBar()->geometry(), QRect(0, 72, 400, 25));
    EXPECT_GT(w0, 16);
}

}  // namespace
