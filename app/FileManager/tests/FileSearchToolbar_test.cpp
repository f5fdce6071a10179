// The library's search box and its scope pop-up: typing, the delay, the checks on the text, the
// buttons, the keys it swallows and the target switches, against the frame's stand-in that
// records what reaches the library pane.

#include "FileManager/FileSearchToolbar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "Common/SelectButton.h"
#include "FileManager/LibraryTreeView.h"
#include "FileManager/SearchMenu.h"
#include "FileManager/SearchMenuCtrl.h"
#include "FileSearch/FileSearch.h"
#include "RecordingFrame.h"

namespace {

// Numbers of the messages the frame records. A start sent after typing carries the typed text, and
// a return carries in wParam the page to go back to.
constexpr int kStart = 1105, kStop = 1106, kReturn = 1357, kTargets = 1361;

// Drives a real search box inside a shown parent window. Nothing here runs a search: the tests
// read the messages in frame, the keyword in search and the state of the box itself.
class FileSearchToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        search.construct();
        parent.resize(300, 40);
        box = new CFileSearchToolbar(&parent);
        box->SetFileSearch(&search);
        box->setGeometry(10, 0, 280, 34);
        parent.show();
        // The focus is set only once the window is exposed, because later tests read hasFocus().
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        box->Edit()->setFocus();
    }
    QLineEdit& edit() { return *box->Edit(); }
    size_t Count(int message) const { return frame.Of(message).size(); }
    std::string Keyword() const {
        std::string keyword;
        search.getKeyword(keyword);
        return keyword;
    }
    // Types the text and waits for the search it starts.
    void TypeAndWait(const QString& text) {
        // The count is taken before typing, so starts already on record do not end the wait early.
        const size_t starts = Count(kStart);
        QTest::keyClicks(&edit(), text);
        // qWaitFor keeps the event loop running, which the delay timer needs in order to fire. A
        // failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Count(kStart) > starts; }));
    }

    // Members are destroyed in reverse order: parent goes first and deletes box, its child, while
    // the search and the frame that box works with still exist.
    filemanager_test::RecordingFrame frame;
    ControlCore::FileSearch search;
    QWidget parent;
    CFileSearchToolbar* box = nullptr;
};

TEST_F(FileSearchToolbarTest, ThreeQuickLettersStartOneSearchAfterTheDelay) {
    QTest::keyClicks(&edit(), "tri");
    EXPECT_TRUE(box->DelayTimer()->isActive());
    EXPECT_EQ(box->DelayTimer()->interval(), 400);
    EXPECT_TRUE(box->DelayTimer()->isSingleShot());
    EXPECT_EQ(Count(kStart), 0u);
    EXPECT_TRUE(box->FindShowsClear());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count(kStart) > 0; }));
    // Three keys must give one start with "tri", not one each for "t", "tr" and "tri".
    ASSERT_EQ(Count(kStart), 1u);
    EXPECT_EQ(frame.Of(kStart)[0].text, "tri");
    // A stop goes before the start.
    EXPECT_EQ(frame.sent.back().message, kStart);
    EXPECT_EQ(frame.sent[frame.sent.size() - 2].message, kStop);
}

TEST_F(FileSearchToolbarTest, TheTextChecks) {
    struct Case {
        const char* typed;
        const char* shown;
        bool searches;
    };
    // Leading blanks are dropped, so three blanks leave an empty box and no search. Quote,
    // backslash, percent and underscore stay as typed, and so does text outside ASCII. The last
    // case types 33 characters and keeps 32.
    const Case cases[] = {
        {"   ", "", false},
        {"  trip", "trip", true},
        {"%_'\\", "%_'\\", true},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", true},
        {"\xC4\xB0\xC4\xB1", "\xC4\xB0\xC4\xB1", true},
        {"abcdefghijklmnopqrstuvwxyz0123456", "abcdefghijklmnopqrstuvwxyz012345", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        edit().clear();
        // The record is emptied after the box, so messages from the clearing go too. A start left
        // from the case before would end the wait below at once.
        frame.sent.clear();
        // Key clicks for plain letters; other text arrives as an input method or a paste would.
        const QString typed = QString::fromUtf8(c.typed);
        const bool ascii =
            std::all_of(typed.begin(), typed.end(), [](QChar ch) { return ch.unicode() < 0x80; });
        if (ascii)
            QTest::keyClicks(&edit(), typed);
        else
            edit().insert(typed);
        EXPECT_EQ(edit().text(), QString::fromUtf8(c.shown));
        // The running timer shows that a search is pending, so a case that must not search needs
        // no waiting.
        EXPECT_EQ(box->DelayTimer()->isActive(), c.searches);
        if (!c.searches) continue;
        ASSERT_TRUE(QTest::qWaitFor([&] { return Count(kStart) > 0; }));
        EXPECT_EQ(frame.Of(kStart).back().text, QString::fromUtf8(c.shown));
    }
}

TEST_F(FileSearchToolbarTest, ACaseOnlyChangeStartsNoSearch) {
    TypeAndWait("Trip");
    frame.sent.clear();
    // setText replaces the text in one step. Retyping it would pass through other texts, each of
    // them a real change.
    edit().setText("TRIP");
    EXPECT_FALSE(box->DelayTimer()->isActive());
    EXPECT_TRUE(frame.sent.empty());
}

TEST_F(FileSearchToolbarTest, EmptyingTheBoxEndsTheSearchAndReturnsToThePageBefore) {
    struct Case {
        QString folder;
        intptr_t page;
    };
    // The page to return to follows the folder set in the shared search object: 10 for the data
    // folder, 11 for the trash folder.
    const Case cases[] = {{CLibraryTreeView::DataFolder(), 10},
                          {CLibraryTreeView::TrashFolder(), 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        search.setSearchFolder(c.folder.toStdString(), false);
        TypeAndWait("trip");
        // Sets the keyword directly, so that the empty keyword expected below must come from
        // emptying the box.
        search.setKeyword("trip");
        frame.sent.clear();
        // FIND on a filled box empties it.
        box->FindButton()->click();
        EXPECT_TRUE(edit().text().isEmpty());
        EXPECT_FALSE(box->FindShowsClear());
        ASSERT_EQ(Count(kReturn), 1u);
        EXPECT_EQ(frame.Of(kReturn)[0].wParam, c.page);
        // Only a lower bound, since several stops may go out on the way, while the return above
        // must come exactly once.
        EXPECT_GE(Count(kStop), 2u);
        EXPECT_EQ(Keyword(), "");
        EXPECT_TRUE(edit().hasFocus());
        EXPECT_FALSE(box->DelayTimer()->isActive());
    }
}

TEST_F(FileSearchToolbarTest, FindOnAnEmptyBoxOnlyMovesTheFocus) {
    box->FindButton()->click();
    EXPECT_TRUE(frame.sent.empty());
    EXPECT_TRUE(parent.hasFocus());
}

TEST_F(FileSearchToolbarTest, ReturnEscapeAndCtrlHAreSwallowed) {
    QTest::keyClicks(&edit(), "trip");
    for (auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // Called through QObject, where eventFilter is public, to read its answer: true means that
        // the key goes no further.
        EXPECT_TRUE(static_cast<QObject*>(box)->eventFilter(&edit(), &press));
    }
    QTest::keyClick(&edit(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(edit().text(), "trip");
    // The counterpart to Ctrl+H: an ordinary Backspace must still reach the box and delete one
    // letter.
    QTest::keyClick(&edit(), Qt::Key_Backspace);
    EXPECT_EQ(edit().text(), "tri");
}

TEST_F(FileSearchToolbarTest, TheLastTargetStaysTicked) {
    CSearchMenuCtrl list(&search, nullptr);
    // All four targets start ticked. Switching off 0, 2 and 1 leaves only 3, and the next
    // Toggle(3) is refused because it would leave none.
    for (int i : {0, 2, 1}) list.Toggle(i);
    EXPECT_EQ(list.Targets(), (std::array<int, 4>{0, 0, 0, 1}));
    list.Toggle(3);
    EXPECT_EQ(list.Targets(), (std::array<int, 4>{0, 0, 0, 1}));
    list.Toggle(1);
    EXPECT_EQ(list.Targets(), (std::array<int, 4>{0, 1, 0, 1}));
    EXPECT_TRUE(list.Changed());
    // The choice must reach the frame as well as the list.
    EXPECT_EQ(frame.searchTargets, (std::array<int, 4>{0, 1, 0, 1}));
}

TEST_F(FileSearchToolbarTest, ClosingThePopUpSearchesAgainOnlyWithAKeywordAndAChange) {
    struct Case {
        std::string keyword;
        bool change;
        size_t starts;
    };
    // Only the third case has both a keyword and a change. The second opens after the first has
    // toggled a target and must still count as unchanged, so changes count per opening.
    const Case cases[] = {{"", true, 0}, {"trip", false, 0}, {"trip", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword + (c.change ? " changed" : ""));
        search.setKeyword(c.keyword);
        frame.sent.clear();
        box->MenuButton()->click();
        ASSERT_TRUE(box->IsMenuOpen());
        CSearchMenu* menu = box->SearchMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        // Both sides are screen coordinates, as the pop-up is a window of its own. It starts 31
        // below the top of the 34 high box, overlapping its last 3.
        EXPECT_EQ(menu->geometry().top(), box->mapToGlobal(QPoint(0, 0)).y() + 31);
        EXPECT_EQ(menu->height(), menu->MenuHeight());
        if (c.change) menu->List()->Toggle(3);
        menu->close();
        EXPECT_EQ(Count(kStart), c.starts);
        if (c.starts > 0) {
            // Unlike a start after typing, this one carries no text; the keyword is already in the
            // search object.
            EXPECT_EQ(frame.Of(kStart)[0].text, "");
        }
        // After the focus went elsewhere the next press only clears the open state.
        box->MenuButton()->click();
        EXPECT_FALSE(box->IsMenuOpen());
        EXPECT_FALSE(menu->isVisible());
    }
    // The press before cleared the open state, so this one opens the pop-up again.
    box->MenuButton()->click();
    EXPECT_TRUE(box->IsMenuOpen());
    EXPECT_TRUE(box->SearchMenu()->isVisible());
    box->SearchMenu()->close();
}

TEST_F(FileSearchToolbarTest, ClearingFromTheActionBarEndsTheSearch) {
    TypeAndWait("trip");
    frame.sent.clear();
    box->ClearText();
    EXPECT_TRUE(edit().text().isEmpty());
    // FIND leaves the focus in the box; this way of clearing also drops the focus look.
    EXPECT_FALSE(box->HasFocusLook());
    EXPECT_EQ(Count(kReturn), 1u);
}

}  // namespace
