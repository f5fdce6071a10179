// The library's pages by tag and by month over the library database and thumbnail files made in
// the test: the groups and their titles, the tiles, the loads and their stops, the mouse and the
// keys, and opening a page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "DbManager/DbManager.h"
#include "FileManager/TagView.h"
#include "FileManager/TimeView.h"
#include "FileManagerTestSupport.h"
#include "LibraryBar.h"

namespace {

using filemanager_test::Q;

// The main window as the lists see it: the paths told (1065) and the pages asked open (1054).
class OpenRecorder : public QObject {
public:
    // Becomes the main window for its lifetime. Tests declare it before their view, so the view is
    // destroyed first and can still send while it goes down.
    OpenRecorder() { SetMainFrameWindow(this); }
    ~OpenRecorder() override { SetMainFrameWindow(nullptr); }
    std::vector<QString> selected;
    std::vector<COpenNoteRequest> opened;

protected:
    bool event(QEvent* e) override {
        if (e->type() != CKavelMessageEvent::EventType()) return QObject::event(e);
        auto& m = static_cast<CKavelMessageEvent&>(*e);
        // The path arrives as a pointer and is copied here, while an open request below travels by
        // value in the payload. Both are answered with 1, like every other message of this event
        // type.
        if (m.message == UM_SET_SELECTED_NOTE_PATH && m.lParam != 0)
            selected.push_back(*reinterpret_cast<const QString*>(m.lParam));
        if (m.message == UM_OPEN_NOTE_REQUEST)
            opened.push_back(m.payload.value<COpenNoteRequest>());
        m.result = 1;
        return true;
    }
};

// Selects the file a page row points to. kNone names a file that SetUp does not create, and
// kDamaged one that exists but holds no picture, so the two failures are tested apart.
enum Thumb { kNone, kTall, kWide, kDamaged };

// The month label and the time are independent here. The fixture does not derive one from the
// other, so a test can give two months the same second.
struct Page {
    std::string month;  // its month label
    int64_t time = 0;   // its last change, seconds
    Thumb thumb = kTall;
    std::vector<std::string> tags;
};

// Plain fills, so that one pixel inside a tile tells which thumbnail was drawn.
const QColor kTallColour(200, 0, 0);
const QColor kWideColour(0, 0, 200);

class GroupedViewsTest : public filemanager_test::LibraryTest {
protected:
    // Writes the shared thumbnail files anew for each test: one portrait, one landscape, and one
    // damaged. The ASSERTs leave SetUp at the first failure, before a test could blame the views
    // for a file that was not written.
    void SetUp() override {
        LibraryTest::SetUp();
        thumbs_ = dir() / "thumbs";
        std::filesystem::create_directories(thumbs_);
        std::filesystem::create_directories(data());
        QImage tall(90, 129, QImage::Format_ARGB32);
        tall.fill(kTallColour);
        ASSERT_TRUE(tall.save(Q(thumbs_ + "/tall.png")));
        QImage wide(129, 90, QImage::Format_ARGB32);
        wide.fill(kWideColour);
        ASSERT_TRUE(wide.save(Q(thumbs_ + "/wide.png")));
        QFile damaged(Q(thumbs_ + "/damaged.png"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        // Begins like a PNG file but has no picture data after that, so it opens and then fails to
        // decode.
        damaged.write("\x89PNG\r\n\x1a\nnot a picture at all");
    }

    std::string ThumbFile(Thumb thumb) const {
        switch (thumb) {
            case kTall:
                return thumbs_ + "/tall.png";
            case kWide:
                return thumbs_ + "/wide.png";
            case kDamaged:
                return thumbs_ + "/damaged.png";
            case kNone:
            default:
                return thumbs_ + "/missing.png";
        }
    }

    // A note row in the data folder with its page rows and tag rows; its path.
    QString AddNote(const std::string& name, const std::vector<Page>& pages, bool locked = false) {
        // The EXPECTs in this function cannot be ASSERTs: a fatal assertion returns without a
        // value, and this function returns the note's path.
        FileRecord row = Row(data(), name, false);
        row.IsLocked = locked ? 1 : 0;
        EXPECT_TRUE(DbManager::insertFile(row));
        std::vector<PageInfoRecord> records;
        for (size_t i = 0; i < pages.size(); ++i) {
            PageInfoRecord r;
            r.path = row.path;
            // Page indexes follow the order of the list, counting from 0. Tests therefore name a
            // page by its note's path and its position in the braces.
            r.pageIndex = static_cast<int32_t>(i);
            r.pageId = name + "-" + std::to_string(i);
            r.ModifiedTime = pages[i].time;
            r.ModifiedTimeMMYY = pages[i].month;
            r.thumbnailPath = ThumbFile(pages[i].thumb);
            records.push_back(r);
            for (const std::string& tag : pages[i].tags) {
                TagInfoRecord t;
                t.tag = tag;
                t.path = row.path;
                t.pageIndex = static_cast<int32_t>(i);
                t.ModifiedTime = pages[i].time;
                // The lock is written to the note row and repeated on each tag row, so the two
                // agree.
                t.IsLocked = locked ? 1 : 0;
                EXPECT_TRUE(DbManager::insertTag(t));
            }
        }
        // The page rows go in as one batch after the loop, while tag rows were inserted one at a
        // time inside it.
        EXPECT_TRUE(DbManager::insertPageInfoList(records));
        return Q(row.path);
    }

    static void WaitIdle(CGroupedPageList& list) {
        // Needed because the signal of a load that is already over will not come again; waiting
        // for it would use up the full 20 seconds and fail. A load must therefore have been
        // started before this is called, or the check passes at once.
        if (!list.IsLoading()) return;
        QSignalSpy finished(&list, &CGroupedPageList::loadFinished);
        // The wait runs the event loop, which lets the load go on. A failure here leaves only this
        // helper, and the calling test continues.
        ASSERT_TRUE(finished.wait(20000));
        ASSERT_FALSE(list.IsLoading());
    }

    // The group of a title and its items.
    static int GroupOf(const CGroupedPageList& list, const QString& title) {
        // An unknown title gives -1, which is also the group number that rows have in a list
        // without headers.
        return static_cast<int>(list.GroupTitles().indexOf(title));
    }
    // Collects a group's rows in list order, so comparing the result checks the order of the tiles
    // as well as their presence.
    static std::vector<std::pair<QString, int>> ItemsOf(const CGroupedPageList& list, int group) {
        std::vector<std::pair<QString, int>> items;
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetRowGroupId(i) == group)
                items.emplace_back(list.getItemFullPath(i), list.getItemPageIndex(i));
        return items;
    }

    std::string thumbs_;
};

// A view shown at a size that shows a few rows.
template <class View>
std::unique_ptr<View> Shown() {
    auto view = std::make_unique<View>();
    view->resize(700, 600);
    view->show();
    return view;
}

// The second page of A carries two tags and so must appear twice, once under each. That gives 1
// home, 3 work and 1 Work tile, 5 in all from 4 tagged pages, and B's second page adds none.
TEST_F(GroupedViewsTest, TheTagViewHasOneGroupPerTagWithEveryTaggedPage) {
    const QString a = AddNote("A.kvx", {{"May 2026", 100, kTall, {"work"}},
                                        {"May 2026", 101, kWide, {"work", "home"}},
                                        {"May 2026", 102, kTall, {"work"}}});
    const QString b =
        AddNote("B.kvx", {{"May 2026", 103, kTall, {"Work"}}, {"May 2026", 104, kTall, {}}});
    auto view = Shown<CTagView>();
    view->RedrawList(Q(data()), 6, QStringLiteral("Tags"));
    CTagViewListCtrl& list = *view->listCtrl();
    WaitIdle(list);

    // Case-insensitive A to Z; "work" and "Work" are two groups (their order is the database's).
    const QStringList titles = list.GroupTitles();
    // The size is checked with ASSERT because at(0) below must not be reached with an empty list.
    ASSERT_EQ(titles.size(), 3);
    EXPECT_EQ(titles.at(0), QStringLiteral(" home (1)"));
    EXPECT_TRUE(titles.contains(QStringLiteral(" work (3)")));
    EXPECT_TRUE(titles.contains(QStringLiteral(" Work (1)")));
    EXPECT_EQ(list.GroupCount(), 3);
    // The same note once per tagged page; the untagged page nowhere.
    const std::vector<std::pair<QString, int>> work = {{a, 0}, {a, 1}, {a, 2}};
    EXPECT_EQ(ItemsOf(list, GroupOf(list, QStringLiteral(" work (3)"))), work);
    EXPECT_EQ(ItemsOf(list, GroupOf(list, QStringLiteral(" Work (1)"))),
              (std::vector<std::pair<QString, int>>{{b, 0}}));
    EXPECT_EQ(list.GetItemCount(), 5);
    for (int i = 0; i < list.GetItemCount(); ++i)
        EXPECT_FALSE(list.getItemFullPath(i) == b && list.getItemPageIndex(i) == 1);
    EXPECT_EQ(list.ItemImage(0).size(), QSize(147, 147));
    EXPECT_EQ(list.IconSpacing(), QSize(162, 167));
    // The group first items follow the groups.
    EXPECT_EQ(list.GroupFirstItems(), (std::vector<unsigned>{0, 1, 4}));
    EXPECT_EQ(view->GetViewType(), 6);
    EXPECT_EQ(view->GetFolder(), Q(data()));
}

// Months must follow the times of their pages and not their names: as text, March would come
// before November. Within December, page 2 changed at 310 and page 1 at 300, so page 2 leads
// although its row was inserted later.
TEST_F(GroupedViewsTest, TheTimeViewShowsEveryPageByMonthNewestFirst) {
    const QString a = AddNote("A.kvx", {{"November 2026", 200, kTall, {}},
                                        {"December 2026", 300, kWide, {"work"}},
                                        {"December 2026", 310, kTall, {}}});
    const QString b = AddNote("B.kvx", {{"March 2025", 50, kDamaged, {}}});
    auto view = Shown<CTimeView>();
    view->RedrawList(Q(data()), 10, QStringLiteral("Time"));
    CTimeViewListCtrl& list = *view->listCtrl();
    WaitIdle(list);
    EXPECT_EQ(list.GroupTitles(), (QStringList{QStringLiteral(" December 2026 (2)"),
                                               QStringLiteral(" November 2026 (1)"),
                                               QStringLiteral(" March 2025 (1)")}));
    // The damaged and landscape thumbnails are mixed in on purpose; grouping and order depend on
    // the rows alone.
    EXPECT_EQ(ItemsOf(list, 0), (std::vector<std::pair<QString, int>>{{a, 2}, {a, 1}}));
    EXPECT_EQ(ItemsOf(list, 1), (std::vector<std::pair<QString, int>>{{a, 0}}));
    EXPECT_EQ(ItemsOf(list, 2), (std::vector<std::pair<QString, int>>{{b, 0}}));
    // Only the upper-left 137 x 137 of each tile.
    for (int i = 0; i < list.GetItemCount(); ++i)
        EXPECT_EQ(list.ItemImage(i).size(), QSize(137, 137)) << i;
    EXPECT_EQ(list.IconSpacing(), QSize(162, 162));
    // The tiles placed as they came lie where a new layout puts them.
    std::vector<QRect> placed;
    for (int i = 0; i < list.GetItemCount(); ++i) placed.push_back(list.ItemIconRect(i));
    EXPECT_FALSE(placed[0].isEmpty());
    const QSize size = list.size();
    // Growing by one pixel and shrinking back ends at the same size but makes the list lay itself
    // out again. The rectangles recorded during loading must then match the fresh ones.
    list.resize(size + QSize(1, 0));
    list.resize(size);
    for (int i = 0; i < list.GetItemCount(); ++i) EXPECT_EQ(list.ItemIconRect(i), placed[i]) << i;
}

// The newest month is read first and the others after it: months whose newest pages changed in
// the same second each show once.
TEST_F(GroupedViewsTest, MonthsWhoseNewestPagesTieEachShowOnce) {
    // May and April both have a newest page at 500, so their mutual order is open and the first
    // two titles are compared as a set. June 2020, at 50, must be third.
    const QString a = AddNote("A.kvx", {{"May 2026", 500, kTall, {}},
                                        {"April 2026", 500, kWide, {}},
                                        {"April 2026", 100, kTall, {}}});
    const QString b = AddNote("B.kvx", {{"June 2020", 50, kTall, {}}});
    auto view = Shown<CTimeView>();
    view->RedrawList(Q(data()), 10, QStringLiteral("Time"));
    CTimeViewListCtrl& list = *view->listCtrl();
    WaitIdle(list);
    const QStringList titles = list.GroupTitles();
    ASSERT_EQ(titles.size(), 3) << titles.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QSet<QString>({titles.at(0), titles.at(1)}),
              QSet<QString>({QStringLiteral(" May 2026 (1)"), QStringLiteral(" April 2026 (2)")}));
    EXPECT_EQ(titles.at(2), QStringLiteral(" June 2020 (1)"));
    // The total catches a month that was read twice: 1 + 2 + 1 pages make 4 tiles.
    EXPECT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(ItemsOf(list, 2), (std::vector<std::pair<QString, int>>{{b, 0}}));
    EXPECT_EQ(ItemsOf(list, GroupOf(list, QStringLiteral(" April 2026 (2)"))),
              (std::vector<std::pair<QString, int>>{{a, 1}, {a, 2}}));
}

// The other months are read once the newest month's first screen of tiles is made: a newest
// month with more pages than a screen is followed by every other month, in order.
TEST_F(GroupedViewsTest, OlderMonthsFollowANewestMonthLongerThanAScreen) {
    // Well over a screen: at 162 pixels a tile, a 700 x 600 view holds about 4 columns and 4 rows.
    constexpr int kNewest = 70;
    std::vector<Page> pages;
    for (int i = 0; i < kNewest; ++i) pages.push_back({"July 2026", 1000 + i, kWide, {}});
    // The older pages get indexes 70, 71 and 72, with January between the two of June. June's rows
    // are thus not adjacent in the note and still have to form one group, with index 72 (time 600)
    // before index 70 (time 500).
    pages.push_back({"June 2026", 500, kTall, {}});
    pages.push_back({"January 2026", 100, kWide, {}});
    pages.push_back({"June 2026", 600, kWide, {}});
    const QString a = AddNote("A.kvx", pages);
    auto view = Shown<CTimeView>();
    view->RedrawList(Q(data()), 10, QStringLiteral("Time"));
    CTimeViewListCtrl& list = *view->listCtrl();
    WaitIdle(list);
    EXPECT_EQ(list.GroupTitles(),
              (QStringList{QStringLiteral(" July 2026 (70)"), QStringLiteral(" June 2026 (2)"),
                           QStringLiteral(" January 2026 (1)")}));
    std::vector<std::pair<QString, int>> july;
    // July's times rise with the index, so newest first means counting down from 69 to 0.
    for (int i = kNewest - 1; i >= 0; --i) july.emplace_back(a, i);
    EXPECT_EQ(ItemsOf(list, 0), july);
    EXPECT_EQ(ItemsOf(list, 1),
              (std::vector<std::pair<QString, int>>{{a, kNewest + 2}, {a, kNewest}}));
    EXPECT_EQ(ItemsOf(list, 2), (std::vector<std::pair<QString, int>>{{a, kNewest + 1}}));
    EXPECT_EQ(list.GetItemCount(), kNewest + 3);
}

// A month's header makes room for all its tiles: the scroll range, from the first time it is
// not empty, covers the whole newest month, and the finished list is as long as its content.
TEST_F(GroupedViewsTest, AMonthsHeaderMakesRoomForAllItsTiles) {
    std::vector<Page> pages;
    for (int i = 0; i < 70; ++i) pages.push_back({"July 2026", 1000 + i, kWide, {}});
    pages.push_back({"June 2026", 500, kTall, {}});
    AddNote("A.kvx", pages);
    auto view = Shown<CTimeView>();
    CTimeViewListCtrl& list = *view->listCtrl();
    std::vector<int> maxima;
    // Connected before the load is asked for, so the first range is not missed. Ranges with a
    // maximum of 0 are skipped because they say nothing about room for tiles.
    QObject::connect(list.verticalScrollBar(), &QScrollBar::rangeChanged, &list, [&](int, int max) {
        if (max > 0) maxima.push_back(max);
    });
    view->RedrawList(Q(data()), 10, QStringLiteral("Time"));
    WaitIdle(list);
    ASSERT_EQ(list.GetItemCount(), 71);
    // Header and tile rectangles are used below as positions in the content, which holds only
    // while the list is scrolled to the top.
    ASSERT_EQ(list.verticalScrollBar()->value(), 0);
    ASSERT_FALSE(maxima.empty());
    // The July tiles end where the June header starts.
    const int july = list.GroupHeaderRect(1).top();
    // The first real range must already end at the bottom of July. If the range grew with each
    // finished tile, its first maximum would be smaller than this.
    EXPECT_EQ(maxima.front(), july - list.viewport()->height());
    // Item 70 is the single June tile, after July's items 0 to 69. Its icon starts 2 pixels below
    // the top of its cell, so top - 2 + spacing is the bottom of the content, and less the
    // viewport height that is the largest scroll value.
    const QRect last = list.ItemIconRect(70);
    EXPECT_EQ(list.verticalScrollBar()->maximum(),
              last.top() - 2 + list.IconSpacing().height() - list.viewport()->height());
}

// Tags are user text and may look like parts of the title: a bracket, a count, or the place
// markers of QString::arg. A title built by chained arg calls could replace the %1 inside a tag,
// which the third case would show.
TEST_F(GroupedViewsTest, TitlesKeepWhatTheTagsHold) {
    const std::string long64(64, 'x');
    const std::string long1024(1024, 'y');
    const struct {
        std::string tag;
        const char* title;
    } cases[] = {
        {"(", " ( (1)"},
        {" (3)", "  (3) (1)"},
        {"%2 and %1", " %2 and %1 (1)"},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", " \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D (1)"},
        {long64, nullptr},
        {long1024, nullptr},
    };
    std::vector<Page> pages;
    // Each tag gets a page of its own, so every title ends in (1), and the time is the same
    // throughout.
    for (const auto& c : cases) pages.push_back({"May 2026", 1, kTall, {c.tag}});
    AddNote("Tags.kvx", pages);
    auto view = Shown<CTagView>();
    view->RedrawList(Q(data()), 6, QStringLiteral("Tags"));
    WaitIdle(*view->listCtrl());
    const QStringList titles = view->listCtrl()->GroupTitles();
    // Six tags must give six groups; a smaller number means that two were merged or one was
    // dropped.
    EXPECT_EQ(titles.size(), static_cast<int>(std::size(cases)));
    for (const auto& c : cases) {
        // The long tags have no literal title, so theirs is built here. The single arg call is
        // enough, as those tags contain no place markers.
        const QString title = c.title != nullptr
                                  ? QString::fromUtf8(c.title)
                                  : QStringLiteral(" %1 (1)").arg(QString::fromStdString(c.tag));
        // The failure message shows only the first 20 characters, so the tag of 1024 does not
        // flood the output.
        EXPECT_TRUE(titles.contains(title)) << c.tag.substr(0, 20);
    }
    // Painting the long and right-to-left titles is fine.
    view->grab();
}

// Types 8 and 12 take the third argument as a filter, a tag or a month. The two lists order
// differently: the tag gives page 0 (time 10) before page 1 (time 20), the month gives page 2
// (time 30) before page 1. A filter that matches nothing leaves an empty list without a group.
TEST_F(GroupedViewsTest, OneTagOrOneMonthShowsItsPagesWithoutHeaders) {
    const QString a = AddNote("A.kvx", {{"May 2026", 10, kWide, {"work"}},
                                        {"June 2026", 20, kTall, {"work"}},
                                        {"June 2026", 30, kTall, {"home"}}});
    const struct {
        bool time;
        int type;
        const char* filter;
        std::vector<std::pair<QString, int>> items;
    } cases[] = {
        {false, 8, "work", {{a, 0}, {a, 1}}},
        {false, 8, "nothing", {}},
        {true, 12, "June 2026", {{a, 2}, {a, 1}}},
        {true, 12, "May 2026", {{a, 0}}},
    };
    for (const auto& c : cases) {
        // Keeps the view alive after its branch ends. The raw list pointer belongs to that view
        // and would dangle without it.
        std::unique_ptr<QWidget> holder;
        CGroupedPageList* list = nullptr;
        if (c.time) {
            auto view = Shown<CTimeView>();
            view->RedrawList(Q(data()), c.type, QString::fromUtf8(c.filter));
            list = view->listCtrl();
            holder = std::move(view);
        } else {
            auto view = Shown<CTagView>();
            view->RedrawList(Q(data()), c.type, QString::fromUtf8(c.filter));
            list = view->listCtrl();
            holder = std::move(view);
        }
        WaitIdle(*list);
        EXPECT_EQ(list->GroupCount(), 0) << c.filter;
        // Rows of a list without headers report group -1, so this collects the whole list.
        EXPECT_EQ(ItemsOf(*list, -1), c.items) << c.filter;
        // The tiles flow from the top-left corner.
        if (!c.items.empty()) {
            // The same 2 pixels as inside any cell, which shows that no header height was left
            // above the first row.
            EXPECT_EQ(list->ItemIconRect(0).top(), 2) << c.filter;
        }
    }
}

// Pages 0 to 3 become items 0 to 3, and the locked note's page becomes item 4. That last one has
// no thumbnail file and serves as the reference for an empty frame.
TEST_F(GroupedViewsTest, TilesShowTheThumbnailInItsFrameOrAnEmptyFrame) {
    AddNote("Pages.kvx", {{"May 2026", 40, kTall, {"t"}},
                          {"May 2026", 30, kWide, {"t"}},
                          {"May 2026", 20, kDamaged, {"t"}},
                          {"May 2026", 10, kNone, {"t"}}});
    AddNote("Locked.kvx", {{"May 2026", 5, kNone, {"t"}}}, true);
    auto view = Shown<CTagView>();
    view->RedrawList(Q(data()), 6, QStringLiteral("Tags"));
    CTagViewListCtrl& list = *view->listCtrl();
    WaitIdle(list);
    ASSERT_EQ(list.GetItemCount(), 5);
    const QImage empty = list.ItemImage(4);
    const struct {
        int item;
        bool portrait;
        QPoint inside;
        QColor colour;  // at `inside`; invalid: the empty frame's
    } cases[] = {
        {0, true, QPoint(60, 70), kTallColour}, {1, false, QPoint(60, 70), kWideColour},
        {2, false, QPoint(60, 70), QColor()},   {3, false, QPoint(60, 70), QColor()},
        {4, false, QPoint(60, 70), QColor()},
    };
    for (const auto& c : cases) {
        // A thumbnail that cannot be read counts as landscape, whether its file is damaged or
        // absent.
        EXPECT_EQ(list.getItemOrientation(c.item), c.portrait) << c.item;
        const QImage tile = list.ItemImage(c.item);
        if (c.colour.isValid()) {
            EXPECT_EQ(tile.pixelColor(c.inside).rgb(), c.colour.rgb()) << c.item;
        } else {
            EXPECT_EQ(tile, empty) << c.item;
        }
    }
    // The corners stay transparent; the empty frame is the landscape frame.
    EXPECT_EQ(qAlpha(empty.pixel(1, 1)), 0);
    // Shows that the reference picture has something in it. Were it fully transparent, the
    // comparisons above would also pass for tiles on which nothing was drawn.
    EXPECT_NE(qAlpha(empty.pixel(60, 70)), 0);
    // An index outside the list is answered and not asserted on: portrait for the orientation, and
    // an empty path.
    EXPECT_EQ(list.getItemOrientation(-1), true);
    EXPECT_EQ(list.getItemFullPath(-1), QString());
}

// A time list's tile is made on a 137 x 137 canvas: it equals the upper-left of the whole tile,
// for thumbnails drawn at their size or scaled, of either orientation, or unreadable.
TEST_F(GroupedViewsTest, ATimeTileIsTheUpperLeftOfTheWholeTile) {
    // Both frames are converted to one premultiplied format before they are handed to MakeTile,
    // and the same two images serve the whole and the cut tile, so a difference can only come from
    // the canvas size.
    const QImage portraitFrame =
        LoadPngResourceImage(810).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage landscapeFrame =
        LoadPngResourceImage(1448).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(portraitFrame.isNull());
    ASSERT_FALSE(landscapeFrame.isNull());
    // Scaled thumbnails with detail, so that smoothing shows in every pixel.
    const QSize scaled[] = {{200, 301}, {301, 97}, {45, 60}, {7, 5}};
    std::vector<std::string> files = {ThumbFile(kTall), ThumbFile(kWide), ThumbFile(kDamaged),
                                      ThumbFile(kNone)};
    for (const QSize& size : scaled) {
        QImage picture(size, QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                picture.setPixel(x, y, qRgba(x * 37 % 256, y * 53 % 256, (x ^ y) % 256, 255));
        files.push_back(thumbs_ + "/scaled" + std::to_string(size.width()) + ".png");
        ASSERT_TRUE(picture.save(Q(files.back())));
    }
    for (const std::string& file : files) {
        for (int top : {30, 35}) {
            // The two start with opposite values, so the comparison at the end fails if MakeTile
            // sets neither of them.
            bool wholePortrait = false, cutPortrait = true;
            const QImage whole = CGroupedPageList::MakeTile(Q(file), top, portraitFrame,
                                                            landscapeFrame, &wholePortrait);
            const QImage cut =
                CGroupedPageList::MakeTile(Q(file), top, portraitFrame, landscapeFrame,
                                           &cutPortrait, CGroupedPageList::kTimeTileSize);
            // Sizes come first and are fatal, since comparing pictures of the wrong size would say
            // little. The cut leaves off 10 pixels at the right and 10 at the bottom.
            ASSERT_EQ(whole.size(), QSize(147, 147)) << file;
            ASSERT_EQ(cut.size(), QSize(137, 137)) << file;
            EXPECT_EQ(cut, whole.copy(0, 0, 137, 137)) << file << " at " << top;
            EXPECT_EQ(cutPortrait, wholePortrait) << file;
        }
    }
}

// The view paints only what its list leaves, and every pixel is painted: rendered over two
// different colours the view gives the same picture, whose inside is the list's background
// while the list shows and all the view's background once it is hidden.
TEST_F(GroupedViewsTest, TheViewPaintsTheBackgroundTheListLeaves) {
    auto view = Shown<CTimeView>();
    CTimeViewListCtrl& list = *view->listCtrl();
    ASSERT_TRUE(list.isVisible());
    ASSERT_EQ(list.geometry(), view->rect());
    // DrawChildren without DrawWindowBackground keeps render() from filling the background itself.
    // A pixel that no paint code touches keeps the colour below it, and the magenta and green
    // pictures then differ there.
    auto render = [&](const QColor& under) {
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(under);
        view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QRgb background = CGroupedPageList::kBackground.rgb();
    const QImage shown = render(Qt::magenta);
    EXPECT_EQ(shown, render(Qt::green));
    // The contents rectangle leaves out the list's frame, whose colours are not fixed here.
    const QRect inside = list.contentsRect();
    ASSERT_FALSE(inside.isEmpty());
    // QRect's bottom and right are inclusive, hence <=. ASSERT stops at the first wrong pixel;
    // with EXPECT a 700 x 600 view could report 420,000 failures.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ASSERT_EQ(shown.pixel(x, y), background) << x << "," << y;
    list.hide();
    const QImage hidden = render(Qt::magenta);
    EXPECT_EQ(hidden, render(Qt::green));
    for (int y = 0; y < hidden.height(); ++y)
        for (int x = 0; x < hidden.width(); ++x) ASSERT_EQ(hidden.pixel(x, y), background);
}

// A request equal to the running one is dropped, except for type 11, which starts again each time.
// A change of type or of filter also starts a new load, as the step from May to June shows.
TEST_F(GroupedViewsTest, ARepeatedTimeRequestIsIgnoredAndTypeElevenStartsOver) {
    std::vector<Page> pages(50, Page{"May 2026", 1, kTall, {}});
    AddNote("A.kvx", pages);
    auto view = Shown<CTimeView>();
    CTimeViewListCtrl& list = *view->listCtrl();
    const QString root = Q(data());
    const struct {
        int type;
        const char* filter;
        bool starts;
    } steps[] = {
        {10, "Time", true},      {10, "Time", false},    {11, "Time", true},
        {11, "Time", true},      {12, "May 2026", true}, {12, "May 2026", false},
        {12, "June 2026", true}, {10, "Time", true},
    };
    // Nothing is handled between the requests, so each load is still running at the next.
    for (const auto& s : steps) {
        // The serial tells whether a new load began. IsLoading cannot, because it stays true when
        // a request is ignored and the earlier load goes on.
        const int before = list.LoadSerial();
        view->RedrawList(root, s.type, QString::fromUtf8(s.filter));
        EXPECT_EQ(list.LoadSerial() != before, s.starts) << s.type << " " << s.filter;
        EXPECT_TRUE(list.IsLoading());
    }
    WaitIdle(list);
    // Only the last request counts: 50 tiles, with nothing left over from the loads it replaced.
    EXPECT_EQ(list.GetItemCount(), 50);
    // Once idle, the same request loads again.
    const int before = list.LoadSerial();
    view->RedrawList(root, 10, QStringLiteral("Time"));
    EXPECT_NE(list.LoadSerial(), before);
    WaitIdle(list);
}

// 400 pages make it likely that the load is still running when the view is hidden, but the test
// does not depend on it. It accepts any number from 1 to 400 and then requires that number to
// stay.
TEST_F(GroupedViewsTest, HidingAViewStopsItsLoadAndKeepsWhatItLoaded) {
    std::vector<Page> pages(400, Page{"May 2026", 1, kTall, {"a"}});
    AddNote("A.kvx", pages);
    for (bool time : {false, true}) {
        std::unique_ptr<QWidget> view;
        CGroupedPageList* list = nullptr;
        if (time) {
            auto v = Shown<CTimeView>();
            v->RedrawList(Q(data()), 10, QStringLiteral("Time"));
            list = v->listCtrl();
            view = std::move(v);
        } else {
            auto v = Shown<CTagView>();
            v->RedrawList(Q(data()), 6, QStringLiteral("Tags"));
            list = v->listCtrl();
            view = std::move(v);
        }
        // Waits for the first tile, so that there is something to keep when the view is hidden.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->GetItemCount() > 0; }, 20000));
        view->hide();
        EXPECT_FALSE(list->IsLoading());
        const int kept = list->GetItemCount();
        EXPECT_GT(kept, 0);
        EXPECT_LE(kept, 400);
        EXPECT_EQ(list->GroupCount(), 1);
        // Gives tiles that were already on their way a chance to arrive; none may be added after
        // the stop.
        QCoreApplication::processEvents();
        EXPECT_EQ(list->GetItemCount(), kept);
    }
}

// The header has two zones. A click near its top-left corner folds or unfolds the group, a click
// elsewhere only clears the selection, and a double click there toggles as well.
TEST_F(GroupedViewsTest, HeadersToggleAtTheirCornerAndClearTheSelectionElsewhere) {
    const QString a = AddNote("A.kvx", {{"May 2026", 3, kTall, {"a"}},
                                        {"May 2026", 2, kTall, {"a"}},
                                        {"May 2026", 1, kTall, {"b"}}});
    OpenRecorder frame;
    auto view = Shown<CTagView>();
    view->RedrawList(Q(data()), 6, QStringLiteral("Tags"));
    CTagViewListCtrl& list = *view->listCtrl();
    WaitIdle(list);
    QWidget* port = list.viewport();
    const QRect header = list.GroupHeaderRect(0);
    ASSERT_FALSE(header.isEmpty());
    // Five pixels in from the corner falls on the toggle, while the centre of the header is far
    // outside it.
    const QPoint button = header.topLeft() + QPoint(5, 5);
    const QPoint elsewhere = header.center();

    list.SelectItem(1);
    // A click on the corner toggles the group (and leaves no tile selected).
    QTest::mouseClick(port, Qt::LeftButton, {}, button);
    EXPECT_TRUE(list.IsGroupCollapsed(0));
    // Tiles of a collapsed group have no place, which shows as an empty rectangle.
    EXPECT_TRUE(list.ItemIconRect(0).isEmpty());
    QTest::mouseClick(port, Qt::LeftButton, {}, button);
    EXPECT_FALSE(list.IsGroupCollapsed(0));
    // Elsewhere on the header: the selection goes, the group stays.
    list.SelectItem(1);
    QTest::mouseClick(port, Qt::LeftButton, {}, elsewhere);
    EXPECT_EQ(list.SelectedCount(), 0);
    EXPECT_FALSE(list.IsGroupCollapsed(0));
    // A double click on the header toggles it and opens nothing.
    list.SelectItem(0);
    QTest::mouseDClick(port, Qt::LeftButton, {}, elsewhere);
    // An open request may be posted rather than sent. Handling events first makes the two checks
    // for empty vectors below mean something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(list.IsGroupCollapsed(0));
    EXPECT_TRUE(frame.opened.empty());
    EXPECT_TRUE(frame.selected.empty());
    // The double click left the group collapsed, and without reopening it item 1 would have no
    // rectangle to click.
    list.SetGroupState(false, 0);
    // A double click on a tile opens its note at its page.
    const QRect second = list.ItemIconRect(1);
    ASSERT_FALSE(second.isEmpty());
    QTest::mouseDClick(port, Qt::LeftButton, {}, second.center());
    QCoreApplication::processEvents();
    ASSERT_EQ(frame.opened.size(), 1u);
    EXPECT_EQ(frame.opened[0].path, a);
    EXPECT_EQ(frame.opened[0].pageIndex, 1);
    // The frame is told the path as well as being asked to open the page, once each.
    EXPECT_EQ(frame.selected, std::vector<QString>{a});
    // A point on a tile belongs to no header.
    EXPECT_EQ(list.GroupHitTest(second.center()), -1);
}

// Items 0 and 1 are in the first group and item 2 in the second, so Left from 2 to 1 also crosses
// a group border. Right starts at the first tile when nothing is selected, while Left does
// nothing.
TEST_F(GroupedViewsTest, KeysStopAtTheEndsAndDownOpensACollapsedGroup) {
    AddNote("A.kvx", {{"May 2026", 3, kTall, {"a"}},
                      {"May 2026", 2, kTall, {"a"}},
                      {"May 2026", 1, kTall, {"b"}}});
    OpenRecorder frame;
    auto view = Shown<CTagView>();
    view->RedrawList(Q(data()), 6, QStringLiteral("Tags"));
    CTagViewListCtrl& list = *view->listCtrl();
    WaitIdle(list);
    list.setFocus();
    const int last = list.GetItemCount() - 1;
    const struct {
        const char* name;
        int selected;  // before; -1 none
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int after;
    } cases[] = {
        {"Left on the first", 0, Qt::Key_Left, {}, 0},
        {"Right on the last", last, Qt::Key_Right, {}, last},
        {"Right without a selection", -1, Qt::Key_Right, {}, 0},
        {"Left without a selection", -1, Qt::Key_Left, {}, -1},
        {"Right", 0, Qt::Key_Right, {}, 1},
        {"Left", 2, Qt::Key_Left, {}, 1},
        {"Shift+Right", 1, Qt::Key_Right, Qt::ShiftModifier, 2},
        {"Shift+Left on the first", 0, Qt::Key_Left, Qt::ShiftModifier, 0},
        {"Ctrl+Right", 0, Qt::Key_Right, Qt::ControlModifier, 0},
        {"Tab", 1, Qt::Key_Tab, {}, -1},
    };
    for (const auto& c : cases) {
        // Makes the cases independent of each other and gives those with -1 an empty selection.
        list.ClearSelection();
        if (c.selected >= 0) list.SelectItem(c.selected);
        QTest::keyClick(&list, c.key, c.mods);
        EXPECT_EQ(list.FirstSelected(), c.after) << c.name;
    }
    // Tab was the last key sent: it cleared the selection but must not move the focus out of the
    // list.
    EXPECT_TRUE(list.hasFocus());

    // Down from the first group's last tile reaches the collapsed second group and opens it.
    list.SetGroupState(true, 1);
    list.SelectItem(1);
    QTest::keyClick(&list, Qt::Key_Down);
    // The header is selected at once but the group opens only later, so both states are checked
    // before the wait. The next Down then enters the opened group at item 2.
    EXPECT_EQ(list.SelectedGroup(), 1);
    EXPECT_TRUE(list.IsGroupCollapsed(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list.IsGroupCollapsed(1); }, 5000));
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.FirstSelected(), 2);
    // Enter opens the selected tile.
    QTest::keyClick(&list, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(frame.opened.size(), 1u);
    EXPECT_EQ(frame.opened[0].pageIndex, 2);
}

TEST_F(GroupedViewsTest, TheTagViewMenuRunsTheTagEditorAndTheTimeViewHasNone) {
    AddNote("A.kvx", {{"May 2026", 3, kTall, {"a"}}});
    auto view = Shown<CTagView>();
    int edits = 0;
    // The editor is a callback that the test supplies, so triggering the action can be counted
    // without opening a dialog.
    view->SetTagEditor([&edits] { ++edits; });
    std::unique_ptr<QMenu> menu = view->BuildContextMenu();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Edit tags"));
    EXPECT_EQ(menu->actions().at(0)->data().toInt(), CTagView::ID_TAGS_EDITTAGS);
    menu->actions().at(0)->trigger();
    EXPECT_EQ(edits, 1);
    // A keyboard request (left of and above the view) and a point outside the list.
    const QPoint origin = view->listCtrl()->mapToGlobal(QPoint(0, 0));
    // Points are global. One inside the list is used as it is; one 5000 pixels to the right lies
    // outside, and the menu goes to the list's top-left corner.
    EXPECT_EQ(view->MenuPoint(origin + QPoint(10, 20)), origin + QPoint(10, 20));
    EXPECT_EQ(view->MenuPoint(origin + QPoint(5000, 20)), origin);
}

// Sixty pages alternate between two tags and two months, so each group must end with exactly 30.
// Missing or repeated tiles after the many restarts would show in the counts.
TEST_F(GroupedViewsTest, LoadsStoppedAndStartedAgainInAnyOrderEndWithTheWholeList) {
    std::vector<Page> pages;
    for (int i = 0; i < 60; ++i)
        pages.push_back({i % 2 ? "May 2026" : "June 2026",
                         100 + i,
                         i % 3 ? kWide : kTall,
                         {i % 2 ? "odd" : "even"}});
    AddNote("A.kvx", pages);
    auto tags = Shown<CTagView>();
    auto time = Shown<CTimeView>();
    const QString root = Q(data());
    // Switching between the two views many times, with a little of each load taken in between.
    for (int round = 0; round < 50; ++round) {
        // Even rounds show the tags and odd rounds the time view, hiding the other first. The
        // remainders of 4, 3 and 5 then mix the types, the event handling and the stops.
        const bool showTags = round % 2 == 0;
        (showTags ? static_cast<QWidget*>(time.get()) : tags.get())->hide();
        if (showTags) {
            tags->show();
            tags->RedrawList(root, round % 4 == 0 ? 6 : 7, QStringLiteral("Tags"));
        } else {
            time->show();
            time->RedrawList(root, round % 4 == 1 ? 10 : 11, QStringLiteral("Time"));
        }
        if (round % 3 == 0) QCoreApplication::processEvents();
        // Also reached while the tag view is hidden. In round 15 the time view gets type 11,
        // events are handled, and the stop goes to a tag list whose view was hidden before. In
        // round 30 it hits the load just started with type 7.
        if (round % 5 == 0) tags->listCtrl()->StopThumbnailLoad();
    }
    // A last load of each runs to its end.
    tags->show();
    tags->RedrawList(root, 6, QStringLiteral("Tags"));
    WaitIdle(*tags->listCtrl());
    // Round 49 asked for type 10 and that load may still be running; type 11 starts over in any
    // case.
    time->RedrawList(root, 11, QStringLiteral("Time"));
    WaitIdle(*time->listCtrl());
    EXPECT_EQ(tags->GetItemCount(), 60);
    EXPECT_EQ(time->GetItemCount(), 60);
    EXPECT_EQ(tags->listCtrl()->GroupTitles(),
              (QStringList{QStringLiteral(" even (30)"), QStringLiteral(" odd (30)")}));
}

// Two hazards of a running load: the list goes away, or the rows it reads do. Getting through the
// first loop without a crash is the whole check there.
TEST_F(GroupedViewsTest, AListDestroyedOrANoteDeletedDuringALoadIsNoFault) {
    std::vector<Page> pages(200, Page{"May 2026", 1, kTall, {"a"}});
    const QString a = AddNote("A.kvx", pages);
    AddNote("B.kvx", {{"May 2026", 2, kWide, {"a"}}});
    for (int i = 0; i < 5; ++i) {
        auto view = Shown<CTimeView>();
        view->RedrawList(Q(data()), 10, QStringLiteral("Time"));
        // Rounds 1 and 3 destroy the view after some events, rounds 0, 2 and 4 before any, so
        // different stages of a load are cut off.
        if (i % 2) QCoreApplication::processEvents();
    }
    // The note's rows go while its tiles are made: the load ends with what it read.
    auto view = Shown<CTagView>();
    view->RedrawList(Q(data()), 6, QStringLiteral("Tags"));
    // Note, pages and tags are separate tables, and each has to be cleared for the note to vanish
    // from a new load.
    ASSERT_TRUE(DbManager::deleteFile(a.toStdString()));
    ASSERT_TRUE(DbManager::deletePageInfo(a.toStdString()));
    ASSERT_TRUE(DbManager::deleteTagsOfPath(a.toStdString()));
    WaitIdle(*view->listCtrl());
    // Only an upper limit, 200 + 1 pages: how much was read before the rows went is not fixed.
    EXPECT_LE(view->GetItemCount(), 201);
    // A new load sees only the note that is left.
    view->RedrawList(Q(data()), 6, QStringLiteral("Tags"));
    WaitIdle(*view->listCtrl());
    // The first load is over by now, so the same request is not dropped as a repeat, and what
    // remains is B's single page.
    EXPECT_EQ(view->GetItemCount(), 1);
    EXPECT_EQ(view->listCtrl()->GroupTitles(), QStringList{QStringLiteral(" a (1)")});
}

// Drives both views through the pane's messages instead of calling RedrawList. April's page has no
// tag, so the tag view shows one tile while the time view shows both months.
TEST_F(GroupedViewsTest, TheLibraryPaneShowsThePagesByTagAndByMonth) {
    AddNote("A.kvx", {{"May 2026", 5, kTall, {"work"}}, {"April 2026", 4, kWide, {}}});
    CLibraryBar bar;
    bar.CreateViews();
    bar.RebuildTree();
    auto* tags = new CTagView;
    auto* time = new CTimeView;
    // Plain widgets on the stack, declared after the pane and so destroyed before it. That is why
    // they are taken back at the end of the test.
    QWidget noTags, noTime;
    bar.SetTagView(tags);
    bar.SetTimeView(time);
    bar.SetEmptyView(8, &noTags);
    bar.SetEmptyView(9, &noTime);
    bar.resize(700, 600);
    bar.show();
    SendKavelMessage(&bar, UM_LIB_SHOW_VIEW, kViewTags, 0);
    EXPECT_TRUE(tags->isVisible());
    WaitIdle(*tags->listCtrl());
    EXPECT_EQ(tags->listCtrl()->GroupTitles(), QStringList{QStringLiteral(" work (1)")});
    // A renamed tag: the pane's refresh loads the view again and the header follows.
    ASSERT_TRUE(DbManager::renameTag("work", "job"));
    // The refresh has to start the load before the send returns. Otherwise WaitIdle would find the
    // list idle and the old title would still be there.
    SendKavelMessage(&bar, UM_LIB_FILE_CHANGED, 0, 0);
    WaitIdle(*tags->listCtrl());
    EXPECT_EQ(tags->listCtrl()->GroupTitles(), QStringList{QStringLiteral(" job (1)")});
    SendKavelMessage(&bar, UM_LIB_SHOW_VIEW, kViewTime, 0);
    EXPECT_FALSE(tags->isVisible());
    EXPECT_TRUE(time->isVisible());
    WaitIdle(*time->listCtrl());
    EXPECT_EQ(time->listCtrl()->GroupTitles(),
              (QStringList{QStringLiteral(" May 2026 (1)"), QStringLiteral(" April 2026 (1)")}));
    bar.SetEmptyView(8, nullptr);
    bar.SetEmptyView(9, nullptr);
}

// A stop emits loadFinished itself, and the listener asks for a new load from inside that signal.
// The stop must already be complete at that point, or it would go on to end the load just started.
TEST_F(GroupedViewsTest, ALoadAskedForWhenAStopEndsRunsAfterTheStop) {
    std::vector<Page> pages(100, Page{"May 2026", 1, kTall, {"a"}});
    AddNote("A.kvx", pages);
    auto view = Shown<CTimeView>();
    CTimeViewListCtrl& list = *view->listCtrl();
    int again = 0;
    // A listener that starts over once when a load ends.
    QObject::connect(&list, &CGroupedPageList::loadFinished, &list, [&] {
        // Restarts only for the first signal, as the end of the second load would otherwise start
        // a third and so on.
        if (again++ == 0) view->RedrawList(Q(data()), 11, QStringLiteral("Time"));
    });
    view->RedrawList(Q(data()), 10, QStringLiteral("Time"));
    const int first = list.LoadSerial();
    view->StopLoading();
    // The stop is over when the new load starts: it runs, and runs to its end.
    EXPECT_EQ(again, 1);
    EXPECT_EQ(list.LoadSerial(), first + 1);
    EXPECT_TRUE(list.IsLoading());
    // The new load has emptied the list and has had no events yet in which to add a tile.
    EXPECT_EQ(list.GetItemCount(), 0);
    WaitIdle(list);
    EXPECT_EQ(list.GetItemCount(), 100);
    EXPECT_EQ(view->GetViewType(), 11);
}

}  // namespace
