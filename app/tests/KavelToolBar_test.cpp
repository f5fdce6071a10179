#include "ToolBar/KavelToolBar.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/SelectButton.h"
#include "MainFrm.h"
#include "ToolBar/KavelToolBarPane.h"
#include "ToolBar/MyMenu.h"
#include "ToolBar/MyMenuButton.h"
#include "WindowTestSupport.h"

namespace {

using kavel_app_test::Painted;
using kavel_app_test::ScratchOptions;
using kavel_app_test::SendClick;

// A toolbar whose dialog is counted instead of shown, with its pictures optionally missing.
class CountingToolBar : public CKavelToolBar {
public:
    int dialogs = 0;
    bool noPictures = false;

protected:
    void OpenMyMenuDialog() override { ++dialogs; }
    QImage LoadToolBarPicture(unsigned id) override {
        return noPictures ? QImage() : CKavelToolBar::LoadToolBarPicture(id);
    }
};

// A route that enables the listed commands and records what it runs.
class FakeRoute : public IToolBarCommandTarget {
public:
    QSet<int> enabled;
    QSet<int> handled;
    std::vector<int> executed;
    void ExecuteCommand(int id) override { executed.push_back(id); }
    int QueryCommandState(int id) override {
        if (enabled.contains(id)) return 1;
        return handled.contains(id) ? 0 : -1;
    }
};

int CaptionWidth(const QString& text) {
    QFont font = UiLogFont;
    font.setPixelSize(12);
    return static_cast<int>(QFontMetricsF(font).boundingRect(text).width());
}

class KavelToolBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        kavel_app_test::PinUiFace();
        frame.resize(1600, 40);
    }

    // A toolbar of the given width over the list, its row built.
    CountingToolBar* Make(const QString& myMenu, int width, bool noPictures = false) {
        options.reset();  // the previous options are back before new ones take their place
        options = std::make_unique<ScratchOptions>(myMenu);
        auto* bar = new CountingToolBar;
        bar->noPictures = noPictures;
        EXPECT_TRUE(bar->Create(&frame));
        bar->setGeometry(0, 0, width, 31);
        bar->addMyMenu();
        frame.show();
        return bar;
    }

    // The row's built buttons in order with their positions.
    std::vector<std::pair<int, CMyMenuButton*>> Row(CKavelToolBar* bar) {
        std::vector<std::pair<int, CMyMenuButton*>> row;
        for (int p = 0; p < CKavelToolBar::kMaxRowButtons; ++p)
            if (bar->GetMyMenuButton(p)) row.emplace_back(p, bar->GetMyMenuButton(p));
        return row;
    }

    QWidget frame;
    std::unique_ptr<ScratchOptions> options;
};

TEST_F(KavelToolBarTest, FixedButtonsFollowTheirCaptions) {
    CountingToolBar* bar = Make(QString(), 1200);
    const int wNew = CaptionWidth(QStringLiteral("New")) + 36;
    const int wSave = CaptionWidth(QStringLiteral("Save")) + 39;
    const int wSaveAll = CaptionWidth(QStringLiteral("Save all")) + 39;
    const int wSync = CaptionWidth(QStringLiteral("Sync")) + 41;
    EXPECT_GT(wNew, 36);
    EXPECT_EQ(bar->GetNewButton()->geometry(), QRect(15, 2, wNew, 27));
    EXPECT_EQ(bar->GetNewArrowButton()->geometry(), QRect(15 + wNew, 10, 11, 11));
    EXPECT_EQ(bar->GetSaveButton()->geometry(), QRect(35 + wNew, 2, wSave, 27));
    EXPECT_EQ(bar->GetSaveAllButton()->geometry(), QRect(44 + wNew + wSave, 2, wSaveAll, 27));
    EXPECT_EQ(bar->GetSyncButton()->geometry(), QRect(53 + wNew + wSave + wSaveAll, 2, wSync, 27));
    EXPECT_EQ(bar->GetFixedWidth(), 53 + wNew + wSave + wSaveAll + wSync);
    EXPECT_EQ(bar->GetNewButton()->GetCtrlId(), 32991);
    EXPECT_EQ(bar->GetNewArrowButton()->GetCtrlId(), 33016);
    EXPECT_EQ(bar->GetSaveButton()->GetCtrlId(), 32995);
    EXPECT_EQ(bar->GetSaveAllButton()->GetCtrlId(), 33015);
    EXPECT_EQ(bar->GetSyncButton()->GetCtrlId(), 32771);
    EXPECT_FALSE(bar->GetNewArrowButton()->isEnabled());  // waits for the idle update
    for (int i = 1; i < MyMenuCatalogue::kEntryCount; ++i) {
        EXPECT_EQ(bar->GetTextWidth(i), CaptionWidth(MyMenuCatalogue::EntryName(i))) << i;
        EXPECT_EQ(bar->GetMyMenuWidth(i), bar->GetTextWidth(i) + 39);
        EXPECT_EQ(bar->EntryPicture(i, 0).size(), QSize(bar->GetMyMenuWidth(i), 27));
    }
    EXPECT_EQ(bar->GetMyMenuWidth(0), 1);
    EXPECT_EQ(bar->EntryPicture(0, 3).size(), QSize(1, 27));
}

TEST_F(KavelToolBarTest, TheRowStartsAfterSyncWithGapsOf9And7) {
    CountingToolBar* bar = Make(QStringLiteral("1\\0\\9\\"), 1400);
    const auto row = Row(bar);
    ASSERT_EQ(row.size(), 3u);
    int x = bar->GetFixedWidth();
    const int expected[3][3] = {{1, 9, 32992}, {0, 7, 0}, {9, 9, 33001}};
    for (int i = 0; i < 3; ++i) {
        const auto [idx, gap, command] = expected[i];
        CMyMenuButton* b = row[i].second;
        EXPECT_EQ(row[i].first, i);
        EXPECT_EQ(b->geometry(), QRect(x + gap, 2, bar->GetMyMenuWidth(idx), 27)) << i;
        EXPECT_EQ(b->GetCtrlId(), command);
        EXPECT_FALSE(b->isEnabled());
        x += bar->GetMyMenuWidth(idx) + gap;
    }
    EXPECT_EQ(bar->GetMoreButton(), nullptr);
    EXPECT_TRUE(bar->IsMyMenuBuilt());
    EXPECT_EQ(bar->GetItemCount(), 3);
}

TEST_F(KavelToolBarTest, TheRowStopsAtTheFirstEntryThatDoesNotFitAndShowsMore) {
    QString all;
    for (int i = 1; i < MyMenuCatalogue::kEntryCount; ++i) all += QString::number(i) + u'\\';
    for (int width : {300, 700, 900, 1100}) {
        SCOPED_TRACE(width);
        CountingToolBar* bar = Make(all, width);
        const auto row = Row(bar);
        int x = bar->GetFixedWidth();
        for (const auto& [p, b] : row) {
            EXPECT_GE(width - 20, x + b->width() + 39);  // it fitted
            x = b->geometry().right() + 1;
        }
        const int hidden = static_cast<int>(row.size());
        ASSERT_LT(hidden, 14);
        EXPECT_EQ(bar->GetFirstHiddenItem(), hidden);
        EXPECT_LT(width - 20, x + bar->GetMyMenuWidth(hidden + 1) + 39);  // the next did not
        ASSERT_NE(bar->GetMoreButton(), nullptr);
        EXPECT_EQ(bar->GetMoreButton()->geometry(), QRect(width - 49, 6, 19, 19));
        EXPECT_EQ(bar->GetMoreButton()->GetCtrlId(), 33008);
        EXPECT_FALSE(bar->GetMoreButton()->isEnabled());
        delete bar;
    }
}

TEST_F(KavelToolBarTest, NarrowingAndWideningBringsEveryButtonBack) {
    CountingToolBar* bar = Make(QStringLiteral("1\\2\\3\\0\\4\\5\\6\\"), 1500);
    ASSERT_EQ(Row(bar).size(), 7u);
    bar->resize(500, 31);
    EXPECT_LT(Row(bar).size(), 7u);
    EXPECT_NE(bar->GetMoreButton(), nullptr);
    bar->resize(1500, 31);
    EXPECT_EQ(Row(bar).size(), 7u);
    EXPECT_EQ(bar->GetMoreButton(), nullptr);
    // Buttons taken away are gone once their events are done.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bar->findChildren<CMyMenuButton*>().size(), 4u + 7u);
}

TEST_F(KavelToolBarTest, AnEmptyListBuildsNothingAndARightClickPastSyncOpensTheDialog) {
    CountingToolBar* bar = Make(QString(), 1000);
    EXPECT_TRUE(Row(bar).empty());
    EXPECT_EQ(bar->GetMoreButton(), nullptr);
    const int fixed = bar->GetFixedWidth();
    SendClick(bar, QPoint(fixed, 15), Qt::RightButton);
    EXPECT_EQ(bar->dialogs, 0);
    SendClick(bar, QPoint(fixed + 1, 15), Qt::RightButton);
    EXPECT_EQ(bar->dialogs, 1);
    SendClick(bar, QPoint(999, 15), Qt::RightButton);
    EXPECT_EQ(bar->dialogs, 2);
    SendClick(bar, QPoint(fixed + 100, 15), Qt::LeftButton);
    EXPECT_EQ(bar->dialogs, 2);
}

TEST_F(KavelToolBarTest, ElementsOutsideTheCatalogueAreSkippedAndCountNothingForTheRightClick) {
    CountingToolBar* bar = Make(QStringLiteral("15\\3\\"), 1000);
    const auto row = Row(bar);
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].first, 1);  // by its position in the list
    EXPECT_EQ(row[0].second->geometry().left(), bar->GetFixedWidth() + 9);
    const int end = bar->GetFixedWidth() + 0 + 10 + bar->GetMyMenuWidth(3) + 10;
    SendClick(bar, QPoint(end, 15), Qt::RightButton);
    EXPECT_EQ(bar->dialogs, 0);
    SendClick(bar, QPoint(end + 1, 15), Qt::RightButton);
    EXPECT_EQ(bar->dialogs, 1);
    // A row that reaches the right end leaves the area right of width - 20.
    CountingToolBar* full = Make(QStringLiteral("1\\2\\3\\4\\5\\6\\7\\8\\"), 400);
    SendClick(full, QPoint(380, 15), Qt::RightButton);
    EXPECT_EQ(full->dialogs, 0);
    SendClick(full, QPoint(381, 15), Qt::RightButton);
    EXPECT_EQ(full->dialogs, 1);
}

TEST_F(KavelToolBarTest, HostileListsBuildAtMost30Buttons) {
    QString forty;
    for (int i = 0; i < 40; ++i) forty += QStringLiteral("0\\");
    const QString lists[] = {
        QStringLiteral("15\\-1\\99999999999\\1\\1\\1\\"),
        forty,
        QStringLiteral("999999999999999999999999\\-99999999999999999999\\ 7\\+2\\x\\"),
    };
    for (const QString& list : lists) {
        SCOPED_TRACE(list.toStdString());
        CountingToolBar* bar = Make(list, 20000);
        const auto row = Row(bar);
        EXPECT_LE(row.size(), 30u);
        for (const auto& [p, b] : row) EXPECT_LT(p, 30);
        bar->removeMyMenu();
        EXPECT_TRUE(Row(bar).empty());
        bar->addMyMenu();
        delete bar;
    }
    CountingToolBar* bar = Make(forty, 20000);
    EXPECT_EQ(Row(bar).size(), 30u);
    EXPECT_EQ(bar->GetItemCount(), 40);
    CountingToolBar* repeated = Make(QStringLiteral("15\\-1\\99999999999\\1\\1\\1\\"), 20000);
    const auto row = Row(repeated);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0].first, 3);
    // " 7", "+2" and "x" read as 7, 2 and 0, the standard conversion's values.
    CountingToolBar* loose = Make(QStringLiteral(" 7\\+2\\x\\"), 20000);
    const auto looseRow = Row(loose);
    ASSERT_EQ(looseRow.size(), 3u);
    EXPECT_EQ(looseRow[0].second->GetCtrlId(), 32999);
    EXPECT_EQ(looseRow[1].second->GetCtrlId(), 32993);
    EXPECT_EQ(looseRow[2].second->GetCtrlId(), 0);
}

TEST_F(KavelToolBarTest, ButtonsFollowTheRouteAndSendItTheirCommands) {
    CountingToolBar* bar = Make(QStringLiteral("1\\0\\3\\"), 1400);
    FakeRoute route;
    route.enabled = {32991, 32992, 32771};
    route.handled = {32995};
    bar->SetCommandTarget(&route);
    bar->OnUpdateCmdUI(&route);
    EXPECT_TRUE(bar->GetNewButton()->isEnabled());
    EXPECT_FALSE(bar->GetSaveButton()->isEnabled());
    EXPECT_FALSE(bar->GetSaveAllButton()->isEnabled());
    EXPECT_TRUE(bar->GetSyncButton()->isEnabled());
    EXPECT_FALSE(bar->GetNewArrowButton()->isEnabled());
    const auto row = Row(bar);
    EXPECT_TRUE(row[0].second->isEnabled());
    EXPECT_FALSE(row[1].second->isEnabled());  // a separator never
    EXPECT_FALSE(row[2].second->isEnabled());

    QSignalSpy commands(bar, &CKavelToolBar::commandIssued);
    SendClick(row[0].second, QPoint(5, 5));
    SendClick(bar->GetNewButton(), QPoint(5, 5));
    route.enabled.insert(33016);
    bar->OnUpdateCmdUI(&route);
    SendClick(bar->GetNewArrowButton(), QPoint(5, 5));
    EXPECT_EQ(route.executed, (std::vector<int>{32992, 32991, 33016}));
    EXPECT_EQ(commands.size(), 3);

    // The frame's direct switch covers only its ids.
    EXPECT_TRUE(bar->EnableToolbarButton(false, 32991));
    EXPECT_FALSE(bar->GetNewButton()->isEnabled());
    EXPECT_TRUE(bar->EnableToolbarButton(false, 32992));
    EXPECT_FALSE(row[0].second->isEnabled());
    EXPECT_FALSE(bar->EnableToolbarButton(true, 32995));
    EXPECT_FALSE(bar->EnableToolbarButton(true, 33005));  // not in the row
}

TEST_F(KavelToolBarTest, ACommandThatRebuildsTheRowDuringItsOwnClickIsSafe) {
    CountingToolBar* bar = Make(QStringLiteral("3\\4\\"), 1400);
    // A route whose command rebuilds the row, as a command that resizes the window would.
    struct RebuildingRoute : FakeRoute {
        CKavelToolBar* bar = nullptr;
        void ExecuteCommand(int id) override {
            FakeRoute::ExecuteCommand(id);
            bar->addMyMenu();
        }
    } route;
    route.bar = bar;
    route.enabled = {32994, 32996};
    bar->SetCommandTarget(&route);
    bar->OnUpdateCmdUI(&route);
    CMyMenuButton* open = bar->GetMyMenuButton(0);
    ASSERT_NE(open, nullptr);
    SendClick(open, QPoint(5, 5));
    EXPECT_EQ(route.executed, std::vector<int>{32994});
    EXPECT_NE(bar->GetMyMenuButton(0), open);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The rebuilt row took the route's states at once.
    EXPECT_TRUE(bar->GetMyMenuButton(0)->isEnabled());
    EXPECT_TRUE(bar->GetMyMenuButton(1)->isEnabled());
}

TEST_F(KavelToolBarTest, ADisabledSyncShowsThePressedPictureAndFramesTurn) {
    CountingToolBar* bar = Make(QString(), 1000);
    CMyMenuButton* sync = bar->GetSyncButton();
    const QImage normal = Painted(sync);
    sync->setEnabled(false);
    EXPECT_EQ(Painted(sync),
              bar->SyncPressedPicture().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    sync->setEnabled(true);
    bar->SetSyncFrame(3);
    EXPECT_NE(Painted(sync), normal);
    bar->SetSyncFrame(0);
    EXPECT_EQ(Painted(sync), normal);
    bar->SetSyncFrame(12);  // no such frame
    bar->SetSyncFrame(-1);
    EXPECT_EQ(Painted(sync), normal);
}

TEST_F(KavelToolBarTest, CtrlBackspaceNeverReachesAButtonAndHeldTabDropsInput) {
    CountingToolBar* bar = Make(QStringLiteral("3\\"), 1000);
    CMyMenuButton* save = bar->GetSaveButton();
    // What passes the toolbar's filter.
    struct Spy : QObject {
        int keys = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent*>(e)->key() == Qt::Key_Backspace)
                ++keys;
            return false;
        }
    } spy;
    save->installEventFilter(&spy);
    save->installEventFilter(bar);  // the toolbar's filter first again
    QTest::keyClick(save, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(spy.keys, 0);
    QTest::keyClick(save, Qt::Key_Backspace);
    EXPECT_EQ(spy.keys, 1);

    QSignalSpy commands(save, &CPictureButton::commandIssued);
    QTest::keyPress(save, Qt::Key_Tab);
    QTest::keyClick(save, Qt::Key_Return);
    SendClick(save, QPoint(5, 5));
    EXPECT_EQ(commands.size(), 0);
    QTest::keyRelease(save, Qt::Key_Tab);
    QTest::keyClick(save, Qt::Key_Return);
    EXPECT_EQ(commands.size(), 1);
}

TEST_F(KavelToolBarTest, MissingPicturesKeepTheWidthsAndTheButtons) {
    CountingToolBar* bar = Make(QStringLiteral("1\\0\\"), 1000, true);
    EXPECT_EQ(bar->GetNewButton()->width(), CaptionWidth(QStringLiteral("New")) + 36);
    ASSERT_EQ(Row(bar).size(), 2u);
    // The normal picture lies on the button's own background where the pictures are missing.
    EXPECT_EQ(Painted(bar->GetNewButton()).pixel(2, 2), 0xFFE4F3FAu);
    // The separator is disabled and its divider missing: it shows nothing.
    EXPECT_EQ(qAlpha(Painted(Row(bar)[1].second).pixel(0, 5)), 0);
}

TEST_F(KavelToolBarTest, TheMainFrameHoldsThePaneAndItsRouteDrivesTheButtons) {
    options.reset();
    options = std::make_unique<ScratchOptions>(QStringLiteral("2\\3\\"));
    CMainFrame frame;
    frame.show();
    QCoreApplication::processEvents();
    auto* pane = qobject_cast<CKavelToolBarPane*>(frame.GetToolBarPane());
    ASSERT_NE(pane, nullptr);
    CKavelToolBar& bar = pane->GetToolBar();
    EXPECT_EQ(bar.parentWidget(), pane);
    EXPECT_TRUE(bar.IsMyMenuBuilt());  // the frame built the row before the library bar
    ASSERT_NE(bar.GetMyMenuButton(1), nullptr);
    EXPECT_EQ(bar.GetMyMenuButton(1)->GetCtrlId(), 32994);

    // Each button is enabled as the frame's action of its command is after the idle update.
    frame.UpdateCommandStates();
    for (int id : {32991, 32995, 33015, 32771, 33016, 32993, 32994}) {
        QWidget* button = pane->FindButton(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->isEnabled(), frame.GetCommandAction(id)->isEnabled()) << id;
    }
    // The frame switches its buttons directly, and only those.
    frame.EnableToolbarButton(false, 32993);
    EXPECT_FALSE(pane->FindButton(32993)->isEnabled());
    EXPECT_EQ(pane->FindButton(33005), nullptr);

    frame.ShowMyMenuButton(true);
    EXPECT_EQ(bar.GetMyMenuButton(0), nullptr);
    frame.ShowMyMenuButton(false);
    ASSERT_NE(bar.GetMyMenuButton(0), nullptr);
    EXPECT_EQ(pane->GetMyMenuItemName(2), QStringLiteral("New folder"));
    EXPECT_EQ(pane->GetMyMenuItemName(15), QString());
    pane->SetValue(7);
    pane->SetFlag3(true);
    EXPECT_EQ(pane->GetValue(), 7);
    EXPECT_TRUE(pane->GetFlag3());
    EXPECT_FALSE(pane->GetFlag1());
}

}  // namespace
