/*
 * Checks the views that stand where a list of notes, favorites, tags or search results would be if
 * there were any: their texts and layout, their context menus, and what they pass on. The views
 * are never handed the frame, yet it records their calls, so a recording frame is in place before
 * a test creates a view and outlives it. Menus are built anew from the frame's current state,
 * which is why tests change that state between two builds.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <memory>

#include "FileManager/NoFavoriteView.h"
#include "FileManager/NoFileView.h"
#include "FileManager/NoSearchView.h"
#include "FileManager/NoTagView.h"
#include "FileManager/NoTimeView.h"
#include "GridTestSupport.h"

namespace {

using filemanager_test::Q;

class EmptyStateViewTest : public filemanager_test::LibraryTest {
protected:
    // The library comes first and the frame second; TearDown goes the other way round, so the
    // frame never outlives the library under it.
    void SetUp() override {
        LibraryTest::SetUp();
        frame = std::make_unique<grid_test::RecordingFrame>();
    }
    void TearDown() override {
        frame.reset();
        LibraryTest::TearDown();
    }
    std::unique_ptr<grid_test::RecordingFrame> frame;
};

// Each view's texts and where its parts go, at two sizes (positions follow the centre).
TEST_F(EmptyStateViewTest, TextsAndPicturePositions) {
    CNoFileView noFile;
    CNoFavoriteView noFavorite;
    CNoTagView noTag;
    CNoTimeView noTime;
    CNoSearchView noSearch;
    struct Case {
        CEmptyStateView* view;
        QString title;
        QString text;
        QRgb background;
        QSize picture;
        QPoint offset;  // of the picture from the centre
        // Distances below the centre. textTop is not looked at for a view without a body text.
        int titleTop, textTop;
    } cases[] = {
        {&noFile,
         "No notes",
         "Please create a note by clicking New note.",
         0xFFFFFFFF,
         {135, 135},
         {-67, -117},
         33,
         73},
        {&noFavorite,
         "No favorites",
         "After you set note pages as favorites, they will be shown here.",
         0xFF82949F,
         {75, 75},
         {-37, -75},
         18,
         54},
        {&noTag,
         "No tags",
         "After you tag note pages, they will be shown here.",
         0xFF82949F,
         {44, 70},
         {-22, -70},
         18,
         54},
        {&noTime,
         "No notes",
         "After you create notes, note pages will be shown here.",
         0xFFFFFFFF,
         {135, 135},
         {-67, -117},
         36,
         72},
        {&noSearch, "No results found.", "", 0xFF80919E, {80, 80}, {-40, -17}, 80, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.view->TitleText(), c.title);
        EXPECT_EQ(c.view->BodyText(), c.text);
        EXPECT_EQ(c.view->Background().rgba(), c.background);
        EXPECT_EQ(c.view->Picture().size(), c.picture);
        // The odd size checks the rounding: 501 x 777 has its centre at (250, 388). For noFile the
        // picture then starts at (183, 271), and at 300 x 400 at (83, 83).
        for (const QSize size : {QSize(300, 400), QSize(501, 777)}) {
            const QPoint centre(size.width() / 2, size.height() / 2);
            const auto layout = c.view->LayoutFor(size);
            EXPECT_EQ(layout.picture.topLeft(), centre + c.offset) << c.title.toStdString();
            EXPECT_EQ(layout.title.top(), centre.y() + c.titleTop);
            EXPECT_EQ(layout.title.width(), size.width());
            if (!c.text.isEmpty()) {
                EXPECT_EQ(layout.text.top(), centre.y() + c.textTop);
                EXPECT_EQ(layout.text.left(), 10);
                // QRect::right() is the last column inside, so a margin of 10 on both sides gives
                // width - 11: at 300 wide the text covers 10 to 289.
                EXPECT_EQ(layout.text.right(), size.width() - 11);
            }
        }
        // The picture is painted where the layout puts it.
        c.view->resize(300, 400);
        const QImage shot = c.view->grab().toImage();
        const QRect at = c.view->LayoutFor(QSize(300, 400)).picture;
        bool painted = false;
        // One pixel that differs from the background is enough, and both loops stop there. The
        // bounds are inclusive because bottom() and right() still belong to the rectangle.
        for (int y = at.top(); y <= at.bottom() && !painted; ++y)
            for (int x = at.left(); x <= at.right() && !painted; ++x)
                painted = shot.pixel(x, y) != c.view->Background().rgb();
        EXPECT_TRUE(painted) << c.title.toStdString();
    }
}

TEST_F(EmptyStateViewTest, TheEmptyScribletFolderHasItsOwnTexts) {
    CNoFileView view;
    view.ReceiveNoFile(Q(data() + "/Work"));
    EXPECT_EQ(frame->selected.back(), Q(data() + "/Work"));
    // A folder without files also resets the frame's summary, to a pair of zeros.
    EXPECT_EQ(frame->summaries.back(), std::make_pair(0, 0));
    view.ReceiveNoFile(Q(scriblet()));
    EXPECT_EQ(view.TitleText(), "No Scriblets");
    EXPECT_EQ(view.BodyText(), "Please, create a scriblet by click the New Scriblet.");
    // Only the scriblet folder itself has the special texts. A path below it brings the usual ones
    // back, on the same view, so the texts are set again on each call.
    view.ReceiveNoFile(Q(scriblet() + "/x"));
    EXPECT_EQ(view.TitleText(), "No notes");
}

// Flattens a menu into id and enabled state, depth first: a submenu's entries stand in its place
// and the submenu itself is left out. A separator would show up as id 0.
std::vector<std::pair<int, bool>> Items(QMenu& menu) {
    std::vector<std::pair<int, bool>> items;
    for (QAction* action : menu.actions()) {
        if (action->menu() != nullptr) {
            for (const auto& item : Items(*action->menu())) items.push_back(item);
            continue;
        }
        items.emplace_back(action->data().toInt(), action->isEnabled());
    }
    return items;
}

TEST_F(EmptyStateViewTest, TheFolderMenusGreyViewAndSortAndNeverOfferLocation) {
    CNoFileView view;
    view.ReceiveNoFile(Q(data()));
    frame->viewType = 6;
    auto menu = view.BuildContextMenu();
    const std::vector<std::pair<int, bool>> folder = {
        {32848, true},  {32849, true},  {32850, true},  {32839, false}, {3364, true},
        {32857, false}, {32858, false}, {32860, false}, {32861, false}, {32862, false},
        {32863, false}, {32865, false}, {32866, false}};
    EXPECT_EQ(Items(*menu), folder);
    // The answer is read while a menu is built, so a new menu has entry 3 enabled, where the one
    // built before had it greyed.
    frame->libraryAnswers[1368] = 1;
    EXPECT_EQ(Items(*view.BuildContextMenu())[3], std::make_pair(32839, true));
    // The frame's view type picks the menu: 6 gave the 13 entries above, 13 gives these 8.
    frame->viewType = 13;
    const std::vector<std::pair<int, bool>> scriblet = {
        {32857, false}, {32858, false}, {32860, false}, {32861, false},
        {32862, false}, {32865, false}, {32866, false}, {3455, true}};
    EXPECT_EQ(Items(*view.BuildContextMenu()), scriblet);
}

TEST_F(EmptyStateViewTest, EditTagsIsGreyedWithoutTags) {
    CNoTagView view;
    int runs = 0;
    // An editor is set, so the greyed entry cannot be put down to a missing one.
    view.SetTagEditor([&runs] { ++runs; });
    EXPECT_EQ(Items(*view.BuildContextMenu()), (std::vector<std::pair<int, bool>>{{32879, false}}));
}

TEST_F(EmptyStateViewTest, CommandsPasteAndDrops) {
    CNoFileView view;
    std::vector<std::pair<int, QString>> commands;
    view.SetCommandHandler(
        [&commands](int id, const QString& folder) { commands.emplace_back(id, folder); });
    view.ReceiveNoFile(Q(data() + "/Work"));
    view.OnCommand(CNoFileView::ID_NEW_NOTE);
    view.OnCommand(CNoFileView::ID_NEW_SCRIBLET);
    view.OnCommand(CNoFileView::ID_IMPORT);
    // Three commands, but only two reach the handler; the import goes to the frame instead, which
    // counts it below.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], std::make_pair(32848, Q(data() + "/Work")));
    EXPECT_EQ(frame->Count(16, 1284), 1);

    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(view.PastePending());
    // Nothing has been sent yet when the key event returns: the paste is only marked as pending
    // and reaches the frame once the event loop runs.
    EXPECT_EQ(frame->Count(15, 1157), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return frame->Count(15, 1157) == 1; }));
    EXPECT_EQ(frame->Last(15, 1157)->text, Q(data() + "/Work"));
    // With Ctrl added, Shift+Insert no longer counts as paste, so nothing becomes pending.
    QTest::keyClick(&view, Qt::Key_Insert, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(view.PastePending());

    // Drops: only existing files, sent even when none is left.
    std::filesystem::create_directories(dir() / "in");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is dropped.
    std::ofstream(dir() / "in/a.kvx") << "a";
    view.ImportDroppedFiles(
        {QUrl::fromLocalFile(Q(dir() / "in/a.kvx")), QUrl::fromLocalFile(Q(dir() / "in"))});
    // The folder exists too but is left out, since only files are passed on.
    EXPECT_EQ(frame->Last(16, 1285)->list, QStringList{Q(dir() / "in/a.kvx")});
    EXPECT_EQ(frame->Last(16, 1285)->text, Q(data() + "/Work"));
    view.ImportDroppedFiles({QUrl("http://example.org/x")});
    // The web address names no local file, yet a second message goes out, with an empty list.
    EXPECT_EQ(frame->Count(16, 1285), 2);
    EXPECT_TRUE(frame->Last(16, 1285)->list.isEmpty());
}

}  // namespace
