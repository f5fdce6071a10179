/*
 * Follows a background package from the server's catalogue text to its folder on disk.
 * ParseDownList turns a catalogue into offered items; a CDownloadWorker then takes jobs, asks the
 * server for each item's reply, fetches the package that reply names and unpacks it in a private
 * folder beside the download folder before it is put in place. LoadDownloaded reads the result
 * back, which is how several tests decide whether a package counts as installed. The worker tests
 * run against a shared content server and receive events through a wake and Take, and they must
 * stop the worker before its wake goes out of scope.
 */
#include "FileManager/BackgroundDownload.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>

#include "DownloadTestSupport.h"
#include "FileManager/DownloadTileList.h"
#include "FileManagerTestSupport.h"
#include "kavel_test/KillAtPoint.h"
#include "kavel_test/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace download_test;
using bkdownload::DownloadEvent;

void Write(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    // The unnamed stream is closed at the end of this statement, so the next line of a test can
    // already read the whole file.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(BackgroundCatalogue, ItemsCountsAndMatchingTitles) {
    CBackgroundPackages packages;
    CImgDownloadedData downloaded;
    downloaded.m_name = QStringLiteral("Sea");
    packages.m_downloaded.push_back(downloaded);
    // "Sea" is downloaded: it hides the items of that title in both catalogues, not "sea".
    bkdownload::ParseDownList(Catalogue({{1, "Sea"}, {2, "sea"}, {3, "&amp;"}}), false, packages);
    // The second call adds to the first one's result: the landscape item comes after the portrait
    // ones, and the totals cover both catalogues.
    bkdownload::ParseDownList(Catalogue({{4, "Sea"}, {5, "Hill"}}), true, packages);
    // Five items were parsed and the two titled "Sea" were dropped, which leaves "sea", "&amp;"
    // and "Hill".
    ASSERT_EQ(packages.m_offered.size(), 3u);
    EXPECT_EQ(packages.m_offered[0].m_title, QStringLiteral("sea"));
    EXPECT_EQ(packages.m_offered[1].m_title, QStringLiteral("&amp;"));  // taken unchanged
    EXPECT_EQ(packages.m_offered[2].m_title, QStringLiteral("Hill"));
    EXPECT_EQ(packages.m_offered[2].m_landscape, 1);
    EXPECT_EQ(packages.m_offered[2].m_id, 5);
    EXPECT_EQ(packages.m_offered[2].m_fileSize, 1005);
    EXPECT_EQ(packages.m_offeredPortrait, 2);
    EXPECT_EQ(packages.m_offeredLandscape, 1);
    EXPECT_EQ(packages.m_offeredTotal, 3);
    // The last matching item filled the downloaded record's server fields.
    EXPECT_EQ(packages.m_downloaded[0].m_id, 4);
    EXPECT_EQ(packages.m_downloaded[0].m_fileSize, 1004);
}

TEST(BackgroundCatalogue, BadCatalogues) {
    struct Case {
        const char* what;
        std::string reply;
        size_t offered;
    };
    std::string manyItems;
    {
        std::vector<CatalogueItem> items;
        for (int i = 0; i < 10000; ++i) items.push_back({i, "T" + std::to_string(i)});
        manyItems = Catalogue(items);
    }
    // Three items in a row, the second with a Korean title only. The scan stops there, so "A" is
    // offered and "C" is lost, although "C" is complete.
    const std::string noEnglish = Catalogue({{1, "A"}}, true) +
                                  "<backgrounditem id=\"2\"><thumbnailurl>t</thumbnailurl>"
                                  "<previewurl>p</previewurl><filesize>1</filesize>"
                                  "<title lang=\"ko\">x</title></backgrounditem>" +
                                  Catalogue({{3, "C"}}, false);
    // The first case holds two whole items but no count element, and nothing is offered: the count
    // is required, not a hint. Replies that are empty, cut off or no catalogue at all must
    // likewise give an empty list.
    const Case cases[] = {
        {"no count", Catalogue({{1, "A"}, {2, "B"}}, false), 0},
        {"an item without an English title ends the scan", noEnglish, 1},
        {"ten thousand items", manyItems, 10000},
        {"empty", "", 0},
        {"an error page", "<html>Not Found</html>", 0},
        {"a cut item", "<count>1</count><backgrounditem id=\"1", 0},
    };
    for (const Case& c : cases) {
        CBackgroundPackages packages;
        bkdownload::ParseDownList(c.reply, false, packages);
        EXPECT_EQ(packages.m_offered.size(), c.offered) << c.what;
        EXPECT_EQ(packages.m_offeredTotal, static_cast<int>(c.offered)) << c.what;
    }
}

TEST(BackgroundCatalogue, TitlesThatMayNameAFile) {
    struct Case {
        QString title;
        bool valid;
    };
    // The title becomes a folder name, with _Landscape added for landscape packages. At 245
    // characters that suffix brings it to 255, the usual limit for a file name on Linux. "&amp;"
    // is valid because titles are not decoded. Separators, colons, line breaks and the two dot
    // names are refused.
    const Case cases[] = {
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QString(300, QLatin1Char('x')), false},
        {QString(245, QLatin1Char('x')), true},
        {QStringLiteral("&amp;"), true},
        {QStringLiteral("Sea 2"), true},
        {QStringLiteral("a\nb"), false},
        {QStringLiteral("a:b"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bkdownload::IsValidTitle(c.title), c.valid) << c.title.toStdString();
}

TEST(BackgroundCatalogue, OnlyHttpsUrls) {
    EXPECT_TRUE(bkdownload::IsHttpsUrl("https://127.0.0.1:5/a.zip"));
    // The scheme is compared without regard to case, as URL schemes are.
    EXPECT_TRUE(bkdownload::IsHttpsUrl("HTTPS://host/a"));
    // Besides other schemes, this covers an https URL with no host and one with a space in the
    // host.
    for (const char* url : {"http://192.168.0.1/a.zip", "file:///etc/passwd", "https://", "",
                            "ftp://x/y", "https://a b/c"})
        EXPECT_FALSE(bkdownload::IsHttpsUrl(url)) << url;
}

TEST(BackgroundTile, PortraitAndLandscapePlacesAndUnreadablePictures) {
    kavel_test::TempDir dir;
    Write(dir / "red.png", Png(50, 70, Qt::red));
    Write(dir / "not.png", "this is no picture");
    // This is a proper PNG, but 30000 pixels wide; the tile has to treat it like a file that
    // cannot be read.
    Write(dir / "huge.png", Png(30000, 1, Qt::red));
    const QImage on(13, 13, QImage::Format_ARGB32_Premultiplied);
    QImage box(13, 13, QImage::Format_ARGB32_Premultiplied);
    // Black differs from both the red picture and the tile's background, so one pixel tells which
    // of the three was drawn there.
    box.fill(Qt::black);
    const auto red = [](const QImage& tile, int x, int y) {
        return tile.pixelColor(x, y) == QColor(Qt::red);
    };
    const QString path = QString::fromStdString(dir / "red.png");
    const QImage portrait = MakeDownloadTile(path, false, true, box, box);
    ASSERT_EQ(portrait.size(), QSize(138, 138));
    // These two corners and the three points just outside them fix the portrait picture at columns
    // 20 to 117 and rows from 10 down to the last, 137.
    EXPECT_TRUE(red(portrait, 20, 10));
    EXPECT_TRUE(red(portrait, 117, 137));
    EXPECT_FALSE(red(portrait, 19, 60));
    EXPECT_FALSE(red(portrait, 118, 60));
    EXPECT_FALSE(red(portrait, 60, 9));
    // This point is 10 pixels right and down from the picture's corner at (20, 10). The landscape
    // check uses the same offset: (0, 30) leads to (10, 40). Black here means the box is drawn
    // over the picture.
    EXPECT_EQ(portrait.pixelColor(30, 20), QColor(Qt::black));  // the check box
    const QImage landscape = MakeDownloadTile(path, true, false, box, box);
    // Landscape turns the layout round: the picture takes the full width, columns 0 to 137, and
    // rows 30 to 127.
    EXPECT_TRUE(red(landscape, 0, 30));
    EXPECT_TRUE(red(landscape, 137, 127));
    EXPECT_FALSE(red(landscape, 60, 29));
    EXPECT_FALSE(red(landscape, 60, 128));
    EXPECT_EQ(landscape.pixelColor(10, 40), QColor(Qt::black));
    for (const char* name : {"not.png", "huge.png", "missing.png"}) {
        const QImage tile =
            MakeDownloadTile(QString::fromStdString(dir / name), false, false, box, box);
        // With no usable picture the middle of the tile shows plain background, and the check box
        // is still drawn.
        EXPECT_EQ(tile.pixelColor(60, 60), CDownloadTileList::kBackground) << name;
        EXPECT_EQ(tile.pixelColor(30, 20), QColor(Qt::black)) << name;
    }
}

TEST(BackgroundPackageFolders, DeleteStaysInTheDownloadFolderAndFollowsNoLink) {
    kavel_test::TempDir dir;
    const std::string download = dir / "Download_BK_Image";
    const std::string outside = dir / "outside";
    Write(outside + "/keep.txt", "keep");
    Write(download + "/Sea/Background.png", "b");
    // One link lies inside a package and the other stands where a package would. Deleting the
    // first package has to remove the link itself and leave the folder it points to alone.
    ASSERT_EQ(::symlink(outside.c_str(), (download + "/Sea/link").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (download + "/Linked").c_str()), 0);
    Write(download + "/Sea/deep/Preview.png", "p");
    Write(download + "/nested/Inner/x.png", "x");

    EXPECT_TRUE(
        bkdownload::DeletePackageFolder(download, QString::fromStdString(download + "/Sea")));
    EXPECT_FALSE(fs::exists(download + "/Sea"));
    EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
    // A link in the folder's place is no package folder; a folder further down is not deleted.
    EXPECT_FALSE(
        bkdownload::DeletePackageFolder(download, QString::fromStdString(download + "/Linked")));
    EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
    EXPECT_FALSE(bkdownload::DeletePackageFolder(
        download, QString::fromStdString(download + "/nested/Inner")));
    EXPECT_TRUE(fs::exists(download + "/nested/Inner/x.png"));
    EXPECT_FALSE(bkdownload::DeletePackageFolder(download, QString::fromStdString(outside)));
    // "/.." reads like an entry of the download folder but names its parent, so a mere prefix
    // comparison would let it through.
    EXPECT_FALSE(
        bkdownload::DeletePackageFolder(download, QString::fromStdString(download + "/..")));
    EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
}

// Makes a file undeletable: its folder read-only, or as root the immutable flag.
bool Lock(const std::string& file, bool lock) {
    // Removing a file needs write permission on its folder, so mode 0555 there is enough for an
    // ordinary user. Root is not held back by permission bits, which is why the rest of the
    // function sets a file flag instead.
    if (::geteuid() != 0)
        return ::chmod(fs::path(file).parent_path().c_str(), lock ? 0555 : 0755) == 0;
    const int fd = ::open(file.c_str(), O_RDONLY);
    int flags = 0;
    bool done = false;
    // The present flags are read first so that only the immutable bit changes. A file system
    // without such flags fails the ioctl, and the function returns false.
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags = lock ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) ::close(fd);
    return done;
}

TEST(BackgroundPackageFolders, AFolderThatCannotBeRemovedWholeIsReported) {
    kavel_test::TempDir dir;
    const std::string download = dir / "Download_BK_Image";
    const std::string stuck = download + "/Sea/locked/Background.png";
    Write(stuck, "b");
    Write(download + "/Sea/Thumbnail.png", "t");
    // Without a file that resists deletion the checks below would mean nothing, so the test is
    // skipped rather than failed.
    if (!Lock(stuck, true)) GTEST_SKIP() << "cannot make an entry undeletable here";
    EXPECT_FALSE(
        bkdownload::DeletePackageFolder(download, QString::fromStdString(download + "/Sea")));
    EXPECT_TRUE(fs::exists(stuck));
    // One entry that cannot be removed does not keep its siblings: the thumbnail is gone although
    // the call reports failure.
    EXPECT_FALSE(fs::exists(download + "/Sea/Thumbnail.png"));
    // The lock has to come off again, or the temporary folder could not be cleared away either.
    Lock(stuck, false);
}

// Unpacks a package as the worker does; the folder name is Sea.
QString Install(const std::string& download, const std::string& zip) {
    const std::string priv = bkdownload::MakePrivateFolder(download);
    EXPECT_FALSE(priv.empty());
    // The private folder shares the download folder's parent, so a half-unpacked package never
    // shows up among the installed ones.
    EXPECT_EQ(fs::path(priv).parent_path(), fs::path(download).parent_path());
    Write(priv + "/package.zip", zip);
    const QString folder =
        bkdownload::InstallPackage(priv + "/package.zip", priv, download, QStringLiteral("Sea"));
    // The private folder is removed here after success and failure alike, which is what lets the
    // cases below expect nothing but the download folder.
    bkdownload::RemoveTree(AT_FDCWD, priv);
    return folder;
}

TEST(BackgroundPackageFolders, OnlyWholePackagesWithTheirPicturesArePutInPlace) {
    struct Case {
        const char* what;
        std::string zip;
        bool installed;
    };
    // The last three packages name both pictures, so a missing picture cannot be the reason they
    // are refused; what sets them apart is the extra entry. The mode 0120777 marks that entry as a
    // symbolic link, with /etc as its target.
    const Case cases[] = {
        {"a whole package", Package("Sea"), true},
        {"not a zip", "<html>500</html>", false},
        {"without a background", MakeZip({{"Thumbnail.png", Png(2, 2, Qt::red)}}), false},
        {"an entry leaving the folder",
         MakeZip({{"Thumbnail.png", "t"}, {"Background.png", "b"}, {"../x", "escape"}}), false},
        {"an absolute entry",
         MakeZip({{"Thumbnail.png", "t"}, {"Background.png", "b"}, {"/tmp/abs-x", "a"}}), false},
        {"a link entry",
         MakeZip({{"Thumbnail.png", "t"}, {"Background.png", "b"}, {"l", "/etc", 0120777}}), false},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, so an installed package cannot be counted again in the
        // next case.
        kavel_test::TempDir dir;
        const std::string download = dir / "Download_BK_Image";
        fs::create_directories(download);
        const QString folder = Install(download, c.zip);
        EXPECT_EQ(!folder.isEmpty(), c.installed) << c.what;
        // An entry "../x" resolved from the download folder or from the private folder would land
        // here.
        EXPECT_FALSE(fs::exists(dir / "x")) << c.what;
        // Nothing but the package folder is left, beside the download folder or in it.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"Download_BK_Image"}) << c.what;
        CBackgroundPackages packages;
        packages.LoadDownloaded(QString::fromStdString(download));
        EXPECT_EQ(packages.m_downloaded.size(), c.installed ? 1u : 0u) << c.what;
    }
}

TEST(BackgroundPackageFolders, AKillBeforeThePackageIsInPlaceLeavesNoPackage) {
    kavel_test::TempDir dir;
    const std::string download = dir / "Download_BK_Image";
    fs::create_directories(download);
    // The private folder is made in the test process, not in the child, so its path is still known
    // after the child has been killed.
    const std::string priv = bkdownload::MakePrivateFolder(download);
    Write(priv + "/package.zip", Package("Sea"));
    const int status = kavel_test::RunInChild([&] {
        kavel_test::g_killPointsLeft = 1;
        // The hook is set inside the child, so the installs of other tests in this process are not
        // affected by it.
        bkdownload::g_installFaultPoint = kavel_test::KillAtPoint;
        bkdownload::InstallPackage(priv + "/package.zip", priv, download, QStringLiteral("Sea"));
    });
    // The negative signal number says that the child was killed, not that InstallPackage returned
    // early.
    EXPECT_EQ(status, -SIGKILL);
    EXPECT_TRUE(fs::exists(priv + "/content"));  // the kill came after unpacking
    CBackgroundPackages packages;
    packages.LoadDownloaded(QString::fromStdString(download));
    EXPECT_TRUE(packages.m_downloaded.empty());
    // The next dialog removes what the killed run left, and nothing else beside it.
    Write(dir / ".Download_BK_Image.part-keep-me", "not ours");
    Write(dir / "Download_BK_Image.part-ABCDEF/x", "not ours either");
    // One neighbour is a plain file, and the other is a folder whose name has no leading dot;
    // neither may be taken for a leftover.
    bkdownload::RemoveStalePrivateFolders(download);
    EXPECT_FALSE(fs::exists(priv));
    EXPECT_TRUE(fs::exists(dir / ".Download_BK_Image.part-keep-me"));
    EXPECT_TRUE(fs::exists(dir / "Download_BK_Image.part-ABCDEF/x"));
    EXPECT_TRUE(fs::exists(download));
}

// The worker against the content server.
class DownloadWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(server.port(), 0);
        limits.server = server.base();
        // Transfers run over https only, so the worker needs the CA file that belongs to the test
        // server's certificate.
        limits.caFile = server.caFile();
        // No pause between steps, which keeps the many runs below short.
        limits.pauseMs = 0;
        download = dir / "Download_BK_Image";
        fs::create_directories(download);
    }
    // Runs the jobs to the end and collects what the worker told.
    std::vector<DownloadEvent> Run(std::vector<bkdownload::DownloadJob> jobs) {
        std::vector<DownloadEvent> events;
        QEventLoop loop;
        bool ended = false;
        std::unique_ptr<bkdownload::CDownloadWorker> worker;
        ControlCore::ThreadWake wake([&] {
            std::deque<DownloadEvent> got;
            // Take stands on the left so that the queue is emptied on each wake, even once the end
            // is known. The "or" keeps ended true if a later call reports false.
            ended = worker->Take(got) || ended;
            for (auto& e : got) events.push_back(std::move(e));
            if (ended) loop.quit();
        });
        // The worker is given the wake's address, so it can only be built after the wake, while
        // the wake's callback already refers to the worker pointer. That is why the pointer is
        // declared empty first.
        worker =
            std::make_unique<bkdownload::CDownloadWorker>(std::move(jobs), download, limits, &wake);
        worker->Start();
        // quit has no effect on a loop that is not running. If the end were already known here,
        // exec would wait for a wake that never comes.
        if (!ended) loop.exec();
        // The wake is declared after the worker and is destroyed before it, so the worker has to
        // be stopped while the wake still exists.
        worker->Stop();
        return events;
    }
    std::string Item(bool landscape, int id) {
        // Routes are keyed by the path alone, so the server's base is cut from the item URL; Url
        // below does the reverse.
        return Target(bkdownload::ItemUrl(server.base(), landscape, id));
    }
    std::string Url(const std::string& target) { return server.base() + target; }
    static std::vector<int> Finished(const std::vector<DownloadEvent>& events) {
        std::vector<int> indices;
        for (const auto& e : events)
            if (e.kind == DownloadEvent::Finished) indices.push_back(e.index);
        return indices;
    }
    static int LastError(const std::vector<DownloadEvent>& events) {
        // The last event carries the outcome of the whole run; -1 marks a run that sent no event
        // at all.
        return events.empty() ? -1 : events.back().lastError;
    }

    // The server is shared between tests, so each test calls Set with its own routes. The limits
    // below belong to one test, and changing them does not reach the next.
    kavel_test::ContentServer& server = SharedContentServer();
    kavel_test::TempDir dir;
    std::string download;
    bkdownload::Limits limits;
};

TEST_F(DownloadWorkerTest, TwoPackagesWithTheirProgressSteps) {
    // Each package takes two requests: the item's reply names the package URL, and that URL
    // delivers the zip.
    server.Set({{Item(false, 1), {{200, ItemReply(Url("/p/sea.zip"))}}},
                {Item(true, 2), {{200, ItemReply(Url("/p/hill.zip"))}}},
                {"/p/sea.zip", {{200, Package("Sea")}}},
                {"/p/hill.zip", {{200, Package("Hill")}}}});
    // The indices 0 and 3 have a gap, so the finished list shows that the job's index is reported
    // and not a running number.
    const auto events =
        Run({{0, 1, QStringLiteral("Sea"), false}, {3, 2, QStringLiteral("Hill"), true}});
    std::vector<int> steps;
    std::vector<QString> texts;
    for (const auto& e : events)
        if (e.kind == DownloadEvent::Progress) {
            steps.push_back(e.percent);
            // Of the seven steps for an item just one carries a text, the title, so two jobs give
            // two texts.
            if (!e.text.isEmpty()) texts.push_back(e.text);
        }
    // The progress starts again from 0 for each package; it does not run on over the whole list.
    EXPECT_EQ(steps, (std::vector<int>{0, 10, 30, 60, 80, 90, 100, 0, 10, 30, 60, 80, 90, 100}));
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("Sea"), QStringLiteral("Hill")}));
    EXPECT_EQ(Finished(events), (std::vector<int>{0, 3}));
    EXPECT_EQ(LastError(events), 0);
    // The folder is named after the title, with the suffix for landscape, and the zip brings a
    // folder of its own, hence Sea/Sea.
    EXPECT_TRUE(fs::exists(download + "/Sea/Sea/Background.png"));
    EXPECT_TRUE(fs::exists(download + "/Hill_Landscape/Hill/Thumbnail.png"));
    CBackgroundPackages packages;
    packages.LoadDownloaded(QString::fromStdString(download));
    EXPECT_EQ(packages.m_downloadedPortrait, 1);
    EXPECT_EQ(packages.m_downloadedLandscape, 1);
}

TEST_F(DownloadWorkerTest, AFailedItemEndsTheRunAndBadPackagesAreSkipped) {
    struct Case {
        const char* what;
        std::map<std::string, std::vector<kavel_test::ContentReply>> routes;
        std::vector<int> finished;
        int lastError;
    };
    // The first item is the one that goes wrong, while the second is good in each case. A finished
    // list of {1} therefore means the run carried on, and an empty one means it stopped at the
    // first item.
    const std::string item1 = Item(false, 1), item2 = Item(false, 2);
    const std::string good = ItemReply(Url("/p/b.zip"));
    const kavel_test::ContentReply goodPackage{200, Package("B")};
    // Two outcomes are told apart. A transfer that fails, by status, a cut body or a refused
    // redirect, ends the run with a code other than 0. A reply that arrives whole but holds no
    // usable package is passed over, and the run still ends with 0. The 500 case has a well-formed
    // body, which must not be read.
    const std::vector<Case> cases = {
        {"an item's 404 ends the run",
         {{item1, {{404, "missing"}}}, {item2, {{200, good}}}, {"/p/b.zip", {goodPackage}}},
         {},
         22},
        {"an item's 500 with a body",
         {{item1, {{500, "<backgroundurl>" + Url("/p/b.zip") + "</backgroundurl>"}}},
          {item2, {{200, good}}},
          {"/p/b.zip", {goodPackage}}},
         {},
         22},
        {"no package element: the next item goes",
         {{item1, {{200, "<x/>"}}}, {item2, {{200, good}}}, {"/p/b.zip", {goodPackage}}},
         {1},
         0},
        {"a file: package",
         {{item1, {{200, ItemReply("file:///etc/passwd")}}},
          {item2, {{200, good}}},
          {"/p/b.zip", {goodPackage}}},
         {1},
         0},
        {"an http: package",
         {{item1, {{200, ItemReply("http://127.0.0.1/a.zip")}}},
          {item2, {{200, good}}},
          {"/p/b.zip", {goodPackage}}},
         {1},
         0},
        {"a package escaping its folder",
         {{item1, {{200, ItemReply(Url("/p/a.zip"))}}},
          {"/p/a.zip",
           {{200, MakeZip({{"Thumbnail.png", "t"}, {"Background.png", "b"}, {"../x", "e"}})}}},
          {item2, {{200, good}}},
          {"/p/b.zip", {goodPackage}}},
         {1},
         0},
        {"a package that is no zip",
         {{item1, {{200, ItemReply(Url("/p/a.zip"))}}},
          {"/p/a.zip", {{200, "<html>sorry</html>"}}},
          {item2, {{200, good}}},
          {"/p/b.zip", {goodPackage}}},
         {1},
         0},
        {"a package cut halfway",
         {{item1, {{200, ItemReply(Url("/p/a.zip"))}}},
          {"/p/a.zip", {{200, Package("A"), {}, true}}},
          {item2, {{200, good}}},
          {"/p/b.zip", {goodPackage}}},
         {},
         18},
        {"a redirect loop",
         {{item1, {{302, "", {{"Location", Url(item1)}}}}},
          {item2, {{200, good}}},
          {"/p/b.zip", {goodPackage}}},
         {},
         47},
        {"a redirect to http",
         {{item1, {{302, "", {{"Location", "http://127.0.0.1:1/x"}}}}},
          {item2, {{200, good}}},
          {"/p/b.zip", {goodPackage}}},
         {},
         1},
    };
    for (const Case& c : cases) {
        // A folder B left by the case before would satisfy the checks below, so the download
        // folder is emptied for each case.
        fs::remove_all(download);
        fs::create_directories(download);
        server.Set(c.routes);
        const auto events =
            Run({{0, 1, QStringLiteral("A"), false}, {1, 2, QStringLiteral("B"), false}});
        EXPECT_EQ(Finished(events), c.finished) << c.what;
        EXPECT_EQ(LastError(events), c.lastError) << c.what;
        EXPECT_FALSE(fs::exists(download + "/A")) << c.what;
        EXPECT_FALSE(fs::exists(dir / "x")) << c.what;
        // B is on disk exactly when the run got as far as the second item.
        EXPECT_EQ(fs::exists(download + "/B"), !c.finished.empty()) << c.what;
        // No private folder is left beside the download folder.
        int beside = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) beside += 1;
        // The download folder itself is the one entry expected here.
        EXPECT_EQ(beside, 1) << c.what;
    }
}

TEST_F(DownloadWorkerTest, OversizedRepliesFail) {
    // The package body is 5000 bytes, five times this limit, and must not be accepted in part.
    limits.packageBytes = 1000;
    server.Set({{Item(false, 1), {{200, ItemReply(Url("/p/a.zip"))}}},
                {"/p/a.zip", {{200, std::string(5000, 'z')}}}});
    const auto events = Run({{0, 1, QStringLiteral("A"), false}});
    EXPECT_TRUE(Finished(events).empty());
    EXPECT_NE(LastError(events), 0);
    EXPECT_FALSE(fs::exists(download + "/A"));
}

TEST_F(DownloadWorkerTest, AStopEndsATransferUnderWay) {
    // The trailing 60 holds the reply back far longer than the 20 seconds allowed below, so the
    // stop cannot pass by merely waiting for the answer.
    server.Set({{Item(false, 1), {{200, ItemReply(Url("/p/a.zip")), {}, false, 60}}}});
    std::unique_ptr<bkdownload::CDownloadWorker> worker;
    QEventLoop loop;
    // This wake takes nothing from the worker, so the events stay queued for the Take at the end.
    ControlCore::ThreadWake wake([&] { loop.quit(); });
    worker = std::make_unique<bkdownload::CDownloadWorker>(
        std::vector<bkdownload::DownloadJob>{{0, 1, QStringLiteral("A"), false}}, download, limits,
        &wake);
    worker->Start();
    loop.exec();  // the first progress step: the item request is under way
    const auto started = std::chrono::steady_clock::now();
    worker->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    std::deque<DownloadEvent> events;
    // Take reports the end of the run for a stopped worker too, so a waiting caller is released.
    EXPECT_TRUE(worker->Take(events));
}

TEST_F(DownloadWorkerTest, PreviewsOnlyOverHttpsAndForValidTitles) {
    server.Set({{"/pv/a.png", {{200, Png(3, 3, Qt::red)}}}, {"/pv/404.png", {{404, "no"}}}});
    bkdownload::Fetch fetch;
    const QString path = bkdownload::DownloadPreviewImage(Url("/pv/a.png"), QStringLiteral("A"),
                                                          download, limits, nullptr, &fetch);
    EXPECT_TRUE(fetch.ok);
    // The file is named after the title "A", not after the a.png in the URL.
    EXPECT_EQ(path.toStdString(), download + "/list/A.png");
    EXPECT_TRUE(fs::exists(download + "/list/A.png"));
    for (const QString& title : {QStringLiteral("../B"), QStringLiteral(".."), QString()}) {
        EXPECT_TRUE(bkdownload::DownloadPreviewImage(Url("/pv/a.png"), title, download, limits,
                                                     nullptr, &fetch)
                        .isEmpty());
        // A title that cannot name a file gives an empty path but does not count as a failed
        // fetch.
        EXPECT_TRUE(fetch.ok);
    }
    EXPECT_TRUE(bkdownload::DownloadPreviewImage("file:///etc/passwd", QStringLiteral("C"),
                                                 download, limits, nullptr, &fetch)
                    .isEmpty());
    EXPECT_FALSE(fs::exists(download + "/list/C.png"));
    EXPECT_TRUE(bkdownload::DownloadPreviewImage(Url("/pv/404.png"), QStringLiteral("D"), download,
                                                 limits, nullptr, &fetch)
                    .isEmpty());
    // Here a request was made and refused, so the fetch itself reports the failure, and the error
    // body is not saved as a picture.
    EXPECT_FALSE(fetch.ok);
    EXPECT_EQ(fetch.code, bkdownload::kErrorHttpStatus);
    EXPECT_FALSE(fs::exists(download + "/list/D.png"));
    // The three invalid titles used this same URL. A count of 1 shows that the title is checked
    // before any request goes out.
    EXPECT_EQ(server.Count("/pv/a.png"), 1);
}

TEST_F(DownloadWorkerTest, AStalledServerTimesOut) {
    // One second of silence is enough to give up, while the server holds its answer back much
    // longer.
    limits.stallSeconds = 1;
    server.Set({{"/slow", {{200, "late", {}, false, 60}}}});
    std::string body;
    const bkdownload::Fetch fetch =
        bkdownload::FetchText(Url("/slow"), limits, 100, nullptr, &body);
    EXPECT_FALSE(fetch.ok);
    EXPECT_EQ(fetch.code, bkdownload::kErrorTimedOut);
}

TEST_F(DownloadWorkerTest, AnUnresolvedHostIsANetworkFailure) {
    std::string body;
    const bkdownload::Fetch fetch =
        bkdownload::FetchText("https://kavel-content.invalid/x", limits, 100, nullptr, &body);
    EXPECT_FALSE(fetch.ok);
    // Only the kind of error is checked, since the exact code may depend on the network of the
    // machine.
    EXPECT_TRUE(bkdownload::IsNetworkError(fetch.code)) << fetch.code;
}

}  // namespace
