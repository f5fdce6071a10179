// The page preview pop-up over real notes and the real database: its sizes and faces, its tiles
// (made at once or by the loader thread), what a click, Enter, Delete and losing activation do,
// and the thumbnail files and page index colours it must survive.

#include "FileManager/PagePreview.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "FileDbOperationQt.h"
#include "FileManager/PagePreViewListCtl.h"
#include "FileManagerTestSupport.h"
#include "RealNotes.h"
#include "RowRefresh/RowRefresh.h"

namespace fs = std::filesystem;

namespace {

using filemanager_test::Q;

// The frame the pop-up talks to: it answers the note list view and the view type, and records
// the library item set (1065), the open requests (1054) and what reaches the library bar.
class PreviewFrame : public QObject {
public:
    PreviewFrame() { SetMainFrameWindow(this); }
    ~PreviewFrame() override { SetMainFrameWindow(nullptr); }

    struct Open {
        QString path;
        int page;
        int addPage;
    };
    QWidget* listView = nullptr;
    int viewType = 6;
    std::vector<QString> selected;
    std::vector<Open> opened;
    std::vector<std::pair<int, QString>> library;  // message, the path it pointed to

protected:
    bool event(QEvent* e) override {
        if (e->type() != CKavelMessageEvent::EventType()) return QObject::event(e);
        auto& m = static_cast<CKavelMessageEvent&>(*e);
        m.result = Answer(m);
        return true;
    }

private:
    static QString Text(intptr_t p) {
        return p != 0 ? *reinterpret_cast<const QString*>(p) : QString();
    }
    intptr_t Answer(CKavelMessageEvent& m) {
        switch (m.message) {
            case UM_GET_FILE_LIST_VIEW:
                return m.wParam == 6 ? reinterpret_cast<intptr_t>(listView) : 0;
            case UM_GET_LIBRARY_VIEW_TYPE:
                return viewType;
            case UM_SET_SELECTED_NOTE_PATH:
                selected.push_back(Text(m.lParam));
                return 1;
            case UM_OPEN_NOTE_REQUEST: {
                const auto request = m.payload.value<COpenNoteRequest>();
                opened.push_back({request.path, request.pageIndex, request.addPage});
                return 0;
            }
            case UM_LIBRARY_SEND: {
                const auto* r = reinterpret_cast<const CLibraryRecord*>(m.wParam);
                if (r != nullptr) library.emplace_back(r->message, Text(r->lParam));
                return 0;
            }
            default:
                return 0;
        }
    }
};

// A page thumbnail's picture: one colour.
QImage Filled(QSize size, QColor colour) {
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

class PagePreviewTest : public filemanager_test::NotesLibraryTest {
protected:
    void SetUp() override {
        NotesLibraryTest::SetUp();
        fs::create_directories(data());
        RowRefresh::refreshFileRecord(data());
    }
    void TearDown() override {
        preview.reset();
        NotesLibraryTest::TearDown();
    }

    // A real note of the pages with its rows; each page's thumbnail file is a red picture.
    QString MakeNote(const std::string& name, real_notes::NoteSpec spec, bool thumbnails = true) {
        const std::string path = data() + "/" + name;
        EXPECT_TRUE(real_notes::WriteNote(cache_, path, spec));
        EXPECT_NE(RowRefresh::refreshFileRecord(path), RowRefresh::kSkipped);
        if (thumbnails) {
            for (size_t i = 0; i < spec.pages.size(); ++i) {
                const QString file =
                    NoteRows::makePageThumbnail(Q(path), static_cast<int>(i), true);
                EXPECT_FALSE(file.isEmpty());
                fs::create_directories(fs::path(file.toStdString()).parent_path());
                EXPECT_TRUE(Filled(QSize(90, 160), Qt::red).save(file, "PNG"));
            }
        }
        return Q(path);
    }
    static real_notes::NoteSpec Blank(int pages, bool landscape = false) {
        real_notes::NoteSpec spec;
        spec.pages.resize(static_cast<size_t>(pages));
        spec.landscape = landscape;
        return spec;
    }
    CPagePreview& Open(const QString& path, CPagePreviewHost host = {},
                       QRect tile = QRect(100, 100, 124, 165)) {
        preview = std::make_unique<CPagePreview>(path, tile, std::move(host));
        return *preview;
    }
    // Waits for every tile of the note.
    static bool Loaded(CPagePreview& p) {
        return QTest::qWaitFor([&p] { return !p.PageList()->IsLoading(); }) &&
               QTest::qWaitFor([&p] {
                   QCoreApplication::processEvents();
                   return !p.PageList()->IsLoading();
               });
    }
    static int WaitShown(CPagePreview& p, int count) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return p.PageList()->ShownCount() >= count; }));
        return p.PageList()->ShownCount();
    }
    void Click(CPagePreview& p, int item) {
        p.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
        const QRect cell = p.PageList()->visualRect(p.PageList()->model()->index(item, 0));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(p.PageList()->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::processEvents();
    }

    PreviewFrame frame;
    std::unique_ptr<CPagePreview> preview;
};

}  // namespace

TEST(PagePreviewGeometry, SizesAndFacesFollowTheTable) {
    struct Case {
        bool landscape, locked;
        int items;
        QSize popup, tile, spacing;
        QPoint list;
        QSize listSize;
        int face;
    };
    const Case cases[] = {
        {false, false, 1, {375, 210}, {95, 148}, {100, 148}, {25, 10}, {110, 178}, 677},
        {false, false, 2, {375, 210}, {95, 148}, {100, 148}, {25, 10}, {210, 178}, 690},
        {false, false, 6, {375, 210}, {95, 148}, {100, 148}, {25, 10}, {320, 178}, 691},
        {true, false, 1, {490, 163}, {134, 109}, {139, 109}, {22, 10}, {140, 140}, 678},
        {true, false, 2, {490, 163}, {134, 109}, {139, 109}, {22, 10}, {300, 140}, 675},
        {true, false, 3, {490, 163}, {134, 109}, {139, 109}, {22, 10}, {440, 140}, 689},
        {false, true, 0, {375, 210}, {95, 148}, {100, 148}, {35, 10}, {320, 178}, 691},
        {true, true, 0, {375, 210}, {95, 148}, {100, 148}, {35, 10}, {320, 178}, 691},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.landscape << c.locked << c.items);
        const auto g = CPagePreViewListCtl::GeometryFor(c.landscape, c.locked, c.items);
        EXPECT_EQ(g.popup, c.popup);
        EXPECT_EQ(g.tile, c.tile);
        EXPECT_EQ(g.spacing, c.spacing);
        EXPECT_EQ(g.listPosition, c.list);
        EXPECT_EQ(g.listSize, c.listSize);
        EXPECT_EQ(g.face, c.face);
    }
}

TEST(PagePreviewGeometry, PlacementBesideTheTileInsideTheListView) {
    const QRect view(0, 50, 800, 600);  // bottom 649
    struct Case {
        QRect tile;
        int viewType;
        QPoint expected;
    };
    const Case cases[] = {
        {{100, 100, 124, 165}, 6, {221, 100}},
        // Too low: lifted to 10 pixels above the view's foot.
        {{100, 500, 124, 165}, 6, {221, 649 - 210 - 10}},
        // Above the view: held at its top.
        {{100, 10, 124, 165}, 6, {221, 50}},
        {{100, 100, 124, 165}, 10, {221, 125}},
        {{100, 100, 124, 165}, 11, {221, 125}},
        // A tile far off the screen still gives a place, kept inside the view's height.
        {{-5000, 90000, 124, 165}, 6, {-4879, 429}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tile.x() << "," << c.tile.y() << " " << c.viewType);
        EXPECT_EQ(CPagePreview::Placement(view, c.tile, QSize(375, 210), c.viewType), c.expected);
    }
}

TEST(PagePreviewTiles, PageIndexColoursGiveTheirBandsAndOthersNone) {
    const QImage picture = Filled(QSize(92, 129), Qt::red);
    struct Case {
        int colour;
        QColor band;  // invalid: no band
    };
    const Case cases[] = {{1, {207, 73, 39}},
                          {4, {99, 181, 39}},
                          {12, {154, 98, 37}},
                          {0, {}},
                          {99, {}},
                          {-1, {}},
                          {13, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        const QImage portrait = CPagePreViewListCtl::MakePageTile(false, 0, picture, c.colour);
        const QImage landscape = CPagePreViewListCtl::MakePageTile(true, 0, picture, c.colour);
        ASSERT_EQ(portrait.size(), QSize(95, 148));
        ASSERT_EQ(landscape.size(), QSize(134, 109));
        const QColor p = portrait.pixelColor(93, 80);
        const QColor l = landscape.pixelColor(132, 60);
        if (c.band.isValid()) {
            EXPECT_EQ(p.rgb(), c.band.rgb());
            EXPECT_EQ(l.rgb(), c.band.rgb());
        } else {
            EXPECT_NE(p.rgb(), QColor(Qt::red).rgb());
            EXPECT_FALSE(p.alpha() == 255 && p.green() > 100 && p.red() < 120);
        }
        // The page picture fills its box.
        EXPECT_EQ(portrait.pixelColor(40, 60).rgb(), QColor(Qt::red).rgb());
        EXPECT_EQ(landscape.pixelColor(60, 50).rgb(), QColor(Qt::red).rgb());
    }
    // The plus tile is white round its icon; the middle lock tile carries the lock icon.
    EXPECT_EQ(CPagePreViewListCtl::MakePlusTile(false).pixelColor(10, 30).rgb(),
              QColor(Qt::white).rgb());
    EXPECT_NE(CPagePreViewListCtl::MakeLockTile(true), CPagePreViewListCtl::MakeLockTile(false));
}

TEST_F(PagePreviewTest, ThumbnailFilesThatAreNotPagePicturesLeaveTheFrameOnly) {
    const std::string folder = dir() / "thumbs";
    fs::create_directories(folder);
    const QString good = Q(folder + "/good.png");
    ASSERT_TRUE(Filled(QSize(90, 160), Qt::red).save(good, "PNG"));
    std::ofstream(folder + "/empty.png");
    {
        std::ifstream in(good.toStdString(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(folder + "/cut.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    ASSERT_TRUE(Filled(QSize(30000, 2), Qt::red).save(Q(folder + "/wide.png"), "PNG"));
    fs::create_symlink(folder + "/good.png", folder + "/link.png");
    EXPECT_FALSE(CPagePreViewListCtl::LoadPagePicture(good).isNull());
    for (const char* name : {"empty.png", "cut.png", "wide.png", "link.png", "gone.png"}) {
        SCOPED_TRACE(name);
        const QImage picture = CPagePreViewListCtl::LoadPagePicture(Q(folder + "/" + name));
        // A half file may decode partly; it never gives the whole red page.
        if (std::string(name) == "cut.png" && !picture.isNull()) {
            EXPECT_NE(picture.pixelColor(picture.width() / 2, picture.height() - 1).rgb(),
                      QColor(Qt::red).rgb());
            continue;
        }
        EXPECT_TRUE(picture.isNull());
        const QImage tile = CPagePreViewListCtl::MakePageTile(false, 0, picture, 0);
        EXPECT_NE(tile.pixelColor(40, 60).rgb(), QColor(Qt::red).rgb());
    }
}

// Notes of 1, 2 and 5 pages, portrait and landscape: the pop-up's size and face, its list and
// every tile with the page picture; the plus tile last.
TEST_F(PagePreviewTest, NotesOfOneTwoAndFivePagesShowTheirTilesAndThePlusTile) {
    struct Case {
        int pages;
        bool landscape;
        QSize popup, listSize, tile;
        int face;
    };
    const Case cases[] = {
        {1, false, {375, 210}, {210, 178}, {95, 148}, 690},
        {2, false, {375, 210}, {320, 178}, {95, 148}, 691},
        {5, false, {375, 210}, {320, 178}, {95, 148}, 691},
        {1, true, {490, 163}, {300, 140}, {134, 109}, 675},
        {2, true, {490, 163}, {440, 140}, {134, 109}, 689},
        {5, true, {490, 163}, {440, 140}, {134, 109}, 689},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pages << " pages, landscape " << c.landscape);
        const QString path =
            MakeNote("n" + std::to_string(n++) + ".kvx", Blank(c.pages, c.landscape));
        CPagePreview& p = Open(path);
        EXPECT_EQ(p.size(), c.popup);
        EXPECT_EQ(p.Background(), c.face);
        EXPECT_EQ(p.IsLandscape(), c.landscape);
        EXPECT_EQ(p.PageCount(), c.pages);
        EXPECT_EQ(p.ItemCount(), c.pages + 1);
        EXPECT_EQ(p.PageList()->size(), c.listSize);
        // One page is drawn at once; longer notes come from the loader.
        if (c.pages == 1) {
            EXPECT_EQ(p.PageList()->ShownCount(), 2);
        }
        ASSERT_EQ(WaitShown(p, c.pages + 1), c.pages + 1);
        ASSERT_TRUE(Loaded(p));
        EXPECT_EQ(p.PageList()->ShownCount(), c.pages + 1);
        const QPoint inPicture = c.landscape ? QPoint(60, 50) : QPoint(40, 60);
        for (int i = 0; i < c.pages; ++i) {
            const QImage tile = p.PageList()->TileAt(i);
            EXPECT_EQ(tile.size(), c.tile);
            EXPECT_EQ(tile, CPagePreViewListCtl::MakePageTile(c.landscape, i,
                                                              Filled(QSize(90, 160), Qt::red), 0))
                << "tile " << i;
        }
        EXPECT_EQ(p.PageList()->TileAt(c.pages), CPagePreViewListCtl::MakePlusTile(c.landscape));
        EXPECT_EQ(p.PageList()->TileAt(0).pixelColor(inPicture).rgb(), QColor(Qt::red).rgb());
        preview.reset();
    }
}

TEST_F(PagePreviewTest, ALockedNoteShowsThreeLockTilesAndOpensAtItsFirstPage) {
    real_notes::NoteSpec spec = Blank(3);
    spec.password = "secret";
    const QString path = MakeNote("locked.kvx", spec, false);
    for (int item : {0, 1, 2}) {
        SCOPED_TRACE(item);
        frame.opened.clear();
        CPagePreview& p = Open(path);
        EXPECT_TRUE(p.IsLocked());
        EXPECT_EQ(p.Background(), 691);
        EXPECT_EQ(p.ItemCount(), 0);
        ASSERT_EQ(p.PageList()->ShownCount(), 3);
        EXPECT_EQ(p.PageList()->TileAt(0), CPagePreViewListCtl::MakeLockTile(false));
        EXPECT_EQ(p.PageList()->TileAt(1), CPagePreViewListCtl::MakeLockTile(true));
        EXPECT_EQ(p.PageList()->TileAt(2), CPagePreViewListCtl::MakeLockTile(false));
        Click(p, item);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.opened.empty(); }));
        EXPECT_EQ(frame.opened.back().path, path);
        EXPECT_EQ(frame.opened.back().page, 0);
        EXPECT_EQ(frame.opened.back().addPage, 0);
        EXPECT_FALSE(p.isVisible());
        preview.reset();
    }
}

TEST_F(PagePreviewTest, ANoteOfThePageLimitGetsNoPlusTile) {
    const QString path = MakeNote("full.kvx", Blank(500), false);
    CPagePreview& p = Open(path);
    EXPECT_EQ(p.PageCount(), 500);
    ASSERT_TRUE(Loaded(p));
    ASSERT_EQ(WaitShown(p, 500), 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(p.PageList()->ShownCount(), 500);
    // Page numbers count on without a gap: tile 499 is page 500's.
    EXPECT_EQ(
        p.PageList()->TileAt(499),
        CPagePreViewListCtl::MakePageTile(
            false, 499,
            CPagePreViewListCtl::LoadPagePicture(NoteRows::makePageThumbnail(path, 499, true)), 0));
}

// A click on page 3 opens the note there; the plus tile of a 3-page note opens its last page
// with a new page; an empty spot only closes. Each sets the library item and tells the library.
TEST_F(PagePreviewTest, AClickOpensThePageOrAddsOneAfterTheLast) {
    const QString path = MakeNote("three.kvx", Blank(3));
    struct Case {
        int item;
        bool opens;
        int page, addPage;
    };
    const Case cases[] = {{2, true, 2, 0}, {0, true, 0, 0}, {3, true, 2, 1}, {-1, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        frame.opened.clear();
        frame.selected.clear();
        frame.library.clear();
        CPagePreview& p = Open(path);
        ASSERT_EQ(WaitShown(p, 4), 4);
        ASSERT_TRUE(Loaded(p));
        if (c.item >= 0) {
            Click(p, c.item);
        } else {
            p.ChooseItem(-1);
        }
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(p.isVisible());
        ASSERT_EQ(frame.selected.size(), 1u);
        EXPECT_EQ(frame.selected[0], path);
        ASSERT_EQ(frame.library.size(), 1u);
        EXPECT_EQ(frame.library[0], std::make_pair(int(UM_LIBRARY_NOTIFY_ITEM), path));
        ASSERT_EQ(frame.opened.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_EQ(frame.opened[0].path, path);
            EXPECT_EQ(frame.opened[0].page, c.page);
            EXPECT_EQ(frame.opened[0].addPage, c.addPage);
        }
        preview.reset();
    }
}

TEST_F(PagePreviewTest, LosingActivationClosesAndTheLibrarySelectsTheNoteAgain) {
    const QString path = MakeNote("two.kvx", Blank(2));
    CPagePreview& p = Open(path);
    p.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&p, &deactivate);
    EXPECT_FALSE(p.isVisible());
    ASSERT_EQ(frame.library.size(), 1u);
    EXPECT_EQ(frame.library[0], std::make_pair(int(UM_LIBRARY_NOTIFY_ITEM), path));
    // A second loss of activation of the closed pop-up tells nothing more.
    QCoreApplication::sendEvent(&p, &deactivate);
    EXPECT_EQ(frame.library.size(), 1u);
    EXPECT_TRUE(frame.opened.empty());
}

TEST_F(PagePreviewTest, EnterOpensTheSelectedPageAndDeleteOnlyCloses) {
    const QString path = MakeNote("keys.kvx", Blank(3));
    {
        CPagePreview& p = Open(path);
        ASSERT_TRUE(Loaded(p));
        ASSERT_EQ(WaitShown(p, 4), 4);
        p.PageList()->setCurrentIndex(p.PageList()->model()->index(1, 0));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(p.PageList(), &enter);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.opened.empty(); }));
        EXPECT_EQ(frame.opened[0].page, 1);
        EXPECT_EQ(frame.opened[0].addPage, 0);
    }
    {
        frame.opened.clear();
        CPagePreview& p = Open(path);
        ASSERT_TRUE(Loaded(p));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier);
        QCoreApplication::sendEvent(p.PageList(), &enter);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.opened.empty(); }));
        EXPECT_EQ(frame.opened[0].page, 0);  // nothing selected: the first page
    }
    {
        frame.opened.clear();
        frame.library.clear();
        CPagePreview& p = Open(path);
        p.show();
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(p.PageList(), &del);
        QCoreApplication::processEvents();
        EXPECT_FALSE(p.isVisible());
        EXPECT_EQ(frame.library.size(), 1u);
        EXPECT_TRUE(frame.opened.empty());
        EXPECT_TRUE(fs::exists(path.toStdString()));
    }
}

TEST_F(PagePreviewTest, PageIndexColourFourGivesAGreenBand) {
    real_notes::NoteSpec spec = Blank(3);
    spec.pages[0].indexColor = "color04";
    spec.pages[1].indexColor = "99";
    spec.pages[2].indexColor = "ab";
    const QString path = MakeNote("colours.kvx", spec);
    CPagePreview& p = Open(path);
    ASSERT_EQ(WaitShown(p, 4), 4);
    EXPECT_EQ(p.PageList()->TileAt(0).pixelColor(93, 80).rgb(), QColor(99, 181, 39).rgb());
    for (int i : {1, 2})
        EXPECT_EQ(p.PageList()->TileAt(i),
                  CPagePreViewListCtl::MakePageTile(false, i, Filled(QSize(90, 160), Qt::red), 0));
}

// An open note's pictures come from the editor; one not made yet leaves the tile without it,
// and it fills in when it comes. A note whose document is gone shows nothing.
TEST_F(PagePreviewTest, AnOpenNoteShowsTheEditorsPicturesWithoutWaiting) {
    const QString path = MakeNote("open.kvx", Blank(1), false);
    CPagePreviewHost host;
    host.noteIsOpen = [](const QString&) { return true; };
    int pages = 1;
    bool found = true;
    host.openNotePages = [&](const QString&, std::vector<QImage>& pictures,
                             std::vector<int>& colours) {
        if (!found) return false;
        pictures.assign(static_cast<size_t>(pages), QImage());
        if (pages > 1) pictures[1] = Filled(QSize(92, 129), Qt::blue);
        colours.assign(static_cast<size_t>(pages), 4);
        return true;
    };
    {
        CPagePreview& p = Open(path, host);
        EXPECT_TRUE(p.IsOpenNote());
        ASSERT_EQ(p.PageList()->ShownCount(), 2);
        EXPECT_NE(p.PageList()->TileAt(0).pixelColor(40, 60).rgb(), QColor(Qt::blue).rgb());
        EXPECT_EQ(p.PageList()->TileAt(0).pixelColor(93, 80).rgb(), QColor(99, 181, 39).rgb());
        p.PageList()->SetPagePicture(0, Filled(QSize(92, 129), Qt::blue));
        EXPECT_EQ(p.PageList()->TileAt(0).pixelColor(40, 60).rgb(), QColor(Qt::blue).rgb());
    }
    {
        pages = 3;  // more pages in the editor than the file has
        CPagePreview& p = Open(path, host);
        EXPECT_EQ(p.PageCount(), 3);
        // The last page's picture comes while the loader runs: its tile shows it.
        p.PageList()->SetPagePicture(2, Filled(QSize(92, 129), Qt::green));
        ASSERT_EQ(WaitShown(p, 4), 4);
        EXPECT_EQ(p.PageList()->TileAt(1).pixelColor(40, 60).rgb(), QColor(Qt::blue).rgb());
        EXPECT_EQ(p.PageList()->TileAt(2).pixelColor(40, 60).rgb(), QColor(Qt::green).rgb());
        EXPECT_EQ(p.PageList()->TileAt(0).pixelColor(93, 80).rgb(), QColor(99, 181, 39).rgb());
    }
    {
        found = false;
        CPagePreview& p = Open(path, host);
        EXPECT_EQ(p.PageList()->ShownCount(), 0);
        EXPECT_EQ(p.Background(), -1);
    }
}

TEST_F(PagePreviewTest, NotesOfNoPageDamagedOrRemovedShowWhatTheyHave) {
    const QString none = MakeNote("none.kvx", Blank(0), false);
    CPagePreview& empty = Open(none);
    EXPECT_EQ(empty.PageList()->ShownCount(), 0);
    EXPECT_FALSE(empty.PageList()->IsLoading());
    // A damaged file without a row, and a path that is not there.
    std::ofstream(data() + "/damaged.kvx") << "PK\x03\x04 not a note";
    for (const std::string& name : {std::string("damaged.kvx"), std::string("gone.kvx")}) {
        CPagePreview& p = Open(Q(data() + "/" + name));
        EXPECT_EQ(p.PageList()->ShownCount(), 0);
    }
    // Removed while its tiles are made: every tile still comes, without its picture.
    const QString path = MakeNote("removed.kvx", Blank(5));
    CPagePreview& p = Open(path);
    fs::remove(path.toStdString());
    ASSERT_EQ(WaitShown(p, 6), 6);
}

TEST_F(PagePreviewTest, TwentyPopupsInARowEachReplacingTheLast) {
    const QString path = MakeNote("many.kvx", Blank(40));
    for (int i = 0; i < 20; ++i) {
        CPagePreview& p = Open(path);
        p.show();
    }
    ASSERT_TRUE(Loaded(*preview));
    EXPECT_EQ(WaitShown(*preview, 41), 41);
}

// The loader's stop from outside: 1178 tells whether it runs, 1177 with 0 stops it.
TEST_F(PagePreviewTest, TheLoaderStopsOnItsMessage) {
    const QString path = MakeNote("stop.kvx", Blank(200), false);
    CPagePreview& p = Open(path);
    const intptr_t running = SendKavelMessage(&p, CPagePreview::kIsLoaderRunning, 0, 0);
    EXPECT_EQ(running, p.PageList()->IsLoading() ? 1 : 0);
    SendKavelMessage(&p, CPagePreview::kSetLoaderRunning, 0, 0);
    ASSERT_TRUE(Loaded(p));
    EXPECT_EQ(SendKavelMessage(&p, CPagePreview::kIsLoaderRunning, 0, 0), 0);
    QCoreApplication::processEvents();
    // Stopped before its last tiles: the plus tile never comes.
    EXPECT_LT(p.PageList()->ShownCount(), 201);
}
