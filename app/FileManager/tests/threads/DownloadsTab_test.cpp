/*
 * Drives the downloads dialog with real clicks and keys against the shared content server and
 * checks what ends up on the screen, on disk and in the package lists. A test first sets the
 * routes, then opens the dialog and waits until the list is filled; only then are there tiles to
 * act on. The dialog works on the fixture's package object, so tests both prepare checks in it and
 * read results from it. Steps that bring up a modal window block until it closes, so whatever
 * answers that window is set up beforehand.
 */
#include "FileManager/DownloadsTab.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "DownloadTestSupport.h"
#include "FileManager/DeleteMessage.h"
#include "FileManager/DownloadGroupListCtrl.h"
#include "FileManager/DownloadedBkgImage.h"
#include "FileManager/DownloadedGroupListCtrl.h"
#include "FileManager/DownloadsBKGImages.h"
#include "FileManagerTestSupport.h"
#include "ModalDriver.h"
#include "kavel_test/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace download_test;

// The upper bound of a wait, not its length: qWaitFor returns as soon as its condition holds, so
// the full time is spent only when a test fails.
constexpr int kWaitMs = 30000;

// Each test gets a new folder, limits and package lists; only the server lives on between tests.
// The dialogs are locals of the test bodies, so they are gone before the package object they work
// on.
class DownloadsTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a server that did not
        // start is reported here and not as a series of timeouts.
        ASSERT_GT(server.port(), 0);
        limits.server = server.base();
        limits.caFile = server.caFile();
        limits.pauseMs = 0;
        // A level below the temporary folder, so that a file unpacked one level too high still
        // lands in dir, where a test can look for it.
        download = dir / "Download_BK_Image";
        fs::create_directories(download);
    }

    std::string Url(const std::string& target) const { return server.base() + target; }
    // Hides the free function of the same name inside the fixture. That is why tests write
    // download_test::Catalogue for the XML and plain Catalogue for the route.
    std::string Catalogue(bool landscape) const {
        return Target(bkdownload::CatalogueUrl(server.base(), landscape));
    }
    std::string Item(bool landscape, int id) const {
        return Target(bkdownload::ItemUrl(server.base(), landscape, id));
    }
    // Portrait items A (1) and B (2), landscape item C (3), each with a preview and a package;
    // more routes are added or replaced by extra.
    void Serve(std::map<std::string, std::vector<kavel_test::ContentReply>> extra = {}) {
        std::map<std::string, std::vector<kavel_test::ContentReply>> routes = {
            {Catalogue(false),
             {{200, download_test::Catalogue(
                        {{1, "A", Url("/pv/A.png")}, {2, "B", Url("/pv/B.png")}})}}},
            {Catalogue(true), {{200, download_test::Catalogue({{3, "C", Url("/pv/C.png")}})}}},
            {"/pv/A.png", {{200, Png(30, 40, Qt::red)}}},
            {"/pv/B.png", {{200, Png(30, 40, Qt::blue)}}},
            {"/pv/C.png", {{200, Png(40, 30, Qt::green)}}},
            {Item(false, 1), {{200, ItemReply(Url("/p/A.zip"))}}},
            {Item(false, 2), {{200, ItemReply(Url("/p/B.zip"))}}},
            {Item(true, 3), {{200, ItemReply(Url("/p/C.zip"))}}},
            {"/p/A.zip", {{200, Package("A")}}},
            {"/p/B.zip", {{200, Package("B")}}},
            {"/p/C.zip", {{200, Package("C")}}},
        };
        // The whole reply list of a target is replaced, not extended; targets not named in extra
        // keep their usual replies.
        for (auto& [target, replies] : extra) routes[target] = std::move(replies);
        server.Set(routes);
    }
    // Shows the dialog without running a modal loop, so control returns to the test at once and
    // the previews arrive while a later wait processes events. A failed initialisation is
    // recorded, but the dialog is still returned.
    std::unique_ptr<CDownloadsTab> Open() {
        auto dialog = std::make_unique<CDownloadsTab>(packages, download, limits);
        EXPECT_TRUE(dialog->OnInitDialog());
        dialog->show();
        return dialog;
    }
    static bool Filled(CDownloadTileList* list, int items) {
        return QTest::qWaitFor(
            [&] {
                // The null check is needed because the downloaded list does not exist while
                // nothing is downloaded. A valid rectangle of the last tile means the layout is
                // done and clicks have a target; this makes items at least 1 a precondition.
                return list != nullptr && !list->IsLoaderRunning() && list->ItemCount() == items &&
                       list->ItemRect(items - 1).isValid();
            },
            kWaitMs);
    }
    static void Click(CDownloadTileList* list, int item,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The event goes to the viewport, since a scroll area takes its mouse events there and the
        // tile rectangles are used in its coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                          list->ItemRect(item).center());
    }
    // The totals are kept beside the vectors and have to move with them. With the usual routes 3
    // offered are 2 portrait + 1 landscape; after A and C are downloaded, 1 = 1 + 0 are offered
    // and 2 = 1 + 1 downloaded.
    void CheckCounters() const {
        EXPECT_EQ(packages.m_offeredTotal, static_cast<int>(packages.m_offered.size()));
        EXPECT_EQ(packages.m_offeredTotal,
                  packages.m_offeredPortrait + packages.m_offeredLandscape);
        EXPECT_EQ(packages.m_downloadedTotal, static_cast<int>(packages.m_downloaded.size()));
        EXPECT_EQ(packages.m_downloadedTotal,
                  packages.m_downloadedPortrait + packages.m_downloadedLandscape);
    }
    // Titles in list order, so a comparison also catches an item that came back at the wrong
    // place.
    std::vector<QString> Offered() const {
        std::vector<QString> titles;
        for (const CImgDownData& d : packages.m_offered) titles.push_back(d.m_title);
        return titles;
    }

    kavel_test::ContentServer& server = SharedContentServer();
    kavel_test::TempDir dir;
    std::string download;
    bkdownload::Limits limits;
    CBackgroundPackages packages;
};

TEST_F(DownloadsTabTest, ListsTheOfferedItemsWithTheirPreviews) {
    Serve();
    auto dialog = Open();
    CDownloadGroupList* list = dialog->AvailableList();
    ASSERT_TRUE(Filled(list, 3));
    EXPECT_EQ(dialog->size(), QSize(640, 474 + CaptionHeight));
    // The groups follow the two catalogues: rows 0 and 1 are A and B in group 0, and row 2 is C in
    // group 1.
    EXPECT_EQ(list->GroupHeaderText(0), QStringLiteral("Portrait images  (2)"));
    EXPECT_EQ(list->GroupHeaderText(1), QStringLiteral("Landscape images  (1)"));
    EXPECT_EQ(list->ItemText(2), QStringLiteral("C"));
    EXPECT_EQ(list->GetRowGroupId(2), 1);
    // The red portrait preview fills 98 x 138 from (20, 10).
    const QImage tile = list->ItemPicture(0);
    EXPECT_EQ(tile.pixelColor(20, 10), QColor(Qt::red));
    // One column left of the picture must not be red; together with the pixel at x = 20 this pins
    // the left edge exactly.
    EXPECT_NE(tile.pixelColor(19, 60), QColor(Qt::red));
    // The preview file takes its name from the item's title, not from its URL or id.
    EXPECT_EQ(packages.m_offered[0].m_previewFile.toStdString(), download + "/list/A.png");
    EXPECT_FALSE(dialog->DownloadButton()->isEnabled());
    EXPECT_TRUE(dialog->DeleteButton()->isHidden());
    CheckCounters();
}

TEST_F(DownloadsTabTest, ItemsOfOneTitleShareAPreview) {
    // Item 3 now carries item 1's title, so both rows lead to list/A.png although their pictures
    // come from different URLs.
    Serve({{Catalogue(true), {{200, download_test::Catalogue({{3, "A", Url("/pv/A2.png")}})}}},
           {"/pv/A2.png", {{200, Png(40, 30, Qt::green)}}}});
    auto dialog = Open();
    ASSERT_TRUE(Filled(dialog->AvailableList(), 3));
    EXPECT_EQ(packages.m_offered[0].m_previewFile, packages.m_offered[2].m_previewFile);
    // The one fetched last is the picture of both.
    QImage shared(packages.m_offered[0].m_previewFile);
    EXPECT_EQ(shared.pixelColor(0, 0), QColor(Qt::green));
}

TEST_F(DownloadsTabTest, ClicksChecksHeadersAndKeys) {
    Serve();
    auto dialog = Open();
    CDownloadGroupList* list = dialog->AvailableList();
    ASSERT_TRUE(Filled(list, 3));
    Click(list, 0);
    EXPECT_EQ(packages.m_offered[0].m_checked, 1);
    EXPECT_TRUE(dialog->DownloadButton()->isEnabled());
    // A click on the selected, checked tile unchecks it.
    Click(list, 0);
    EXPECT_EQ(packages.m_offered[0].m_checked, 0);
    EXPECT_FALSE(dialog->DownloadButton()->isEnabled());
    // Several selected are all checked, whatever their state.
    packages.m_offered[1].m_checked = 1;
    Click(list, 0);
    // Shift extends the selection from tile 0 to tile 2. Item 1 was checked beforehand, so
    // toggling each tile by itself would have turned it off; the expected result is 1 for all
    // three.
    Click(list, 2, Qt::ShiftModifier);
    EXPECT_EQ(list->SelectedItems(), (std::vector<int>{0, 1, 2}));
    for (const CImgDownData& d : packages.m_offered)
        EXPECT_EQ(d.m_checked, 1) << d.m_title.toStdString();
    // A header click clears the selection and checks nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->GroupHeaderRect(0).center());
    EXPECT_TRUE(list->SelectedItems().empty());
    for (const CImgDownData& d : packages.m_offered) EXPECT_EQ(d.m_checked, 1);
    // Delete does nothing on the first tab.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(packages.m_offered.size(), 3u);
}

TEST_F(DownloadsTabTest, CtrlAChecksEveryTile) {
    Serve();
    auto dialog = Open();
    CDownloadGroupList* list = dialog->AvailableList();
    ASSERT_TRUE(Filled(list, 3));
    // The selection crosses the group border, so the landscape item is checked along with the
    // portrait ones.
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    for (const CImgDownData& d : packages.m_offered) EXPECT_EQ(d.m_checked, 1);
    EXPECT_TRUE(dialog->DownloadButton()->isEnabled());
}

TEST_F(DownloadsTabTest, SpaceTogglesTheSelectedTileAndEnterDownloadsTheChecked) {
    Serve();
    auto dialog = Open();
    CDownloadGroupList* list = dialog->AvailableList();
    ASSERT_TRUE(Filled(list, 3));
    // Selecting from code leaves the check alone, so the three presses of Space go 0 to 1, 1 to 0
    // and 0 to 1, and B is left checked for Enter.
    list->SelectItem(1);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(packages.m_offered[1].m_checked, 1);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(packages.m_offered[1].m_checked, 0);
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_TRUE(dialog->DownloadButton()->isEnabled());
    // Has to exist before Enter is pressed: the download with its progress window runs inside the
    // key event, and the results are checked as soon as keyClick returns.
    grid_test::ModalDriver driver;
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(driver.progresses.size(), 1);
    ASSERT_EQ(packages.m_downloaded.size(), 1u);
    EXPECT_EQ(packages.m_downloaded[0].m_name, QStringLiteral("B"));
    EXPECT_TRUE(dialog->isVisible());
    // Escape closes.
    QTest::keyClick(dialog->AvailableList(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DownloadsTabTest, EnterWithNothingCheckedCloses) {
    Serve();
    auto dialog = Open();
    ASSERT_TRUE(Filled(dialog->AvailableList(), 3));
    // The same key as for downloading; with no tile checked it takes the way of Cancel instead.
    QTest::keyClick(dialog->AvailableList(), Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), IDCANCEL);
}

TEST_F(DownloadsTabTest, NothingDownloadedShowsTheTextUntilAPackageComes) {
    Serve();
    auto dialog = Open();
    ASSERT_TRUE(Filled(dialog->AvailableList(), 3));
    dialog->Tabs()->setCurrentIndex(1);
    EXPECT_TRUE(dialog->DownloadedPage()->EmptyText()->isVisible());
    EXPECT_EQ(dialog->DownloadedPage()->EmptyText()->text(),
              QStringLiteral("After you download background images, they will be shown here."));
    // With no packages there is no list at all, not an empty one, so callers have to expect null.
    EXPECT_EQ(dialog->DownloadedList(), nullptr);
    EXPECT_FALSE(dialog->DeleteButton()->isHidden());
    EXPECT_TRUE(dialog->DownloadButton()->isHidden());
}

TEST_F(DownloadsTabTest, DownloadThenDeleteBringsTheItemBackAtTheEndOfItsGroup) {
    Serve();
    auto dialog = Open();
    CDownloadGroupList* list = dialog->AvailableList();
    ASSERT_TRUE(Filled(list, 3));
    packages.m_offered[0].m_checked = 1;
    packages.m_offered[2].m_checked = 1;
    // Writing m_checked directly goes past the list's own click handling, so the dialog has to be
    // told. Otherwise the button would stay disabled, and click() on a disabled button does
    // nothing.
    dialog->OnAvailableChecksChanged();
    grid_test::ModalDriver driver;
    dialog->DownloadButton()->click();
    EXPECT_EQ(driver.progresses.size(), 1);
    std::vector<int> steps;
    for (const auto& [percent, text] : dialog->ProgressSteps()) steps.push_back(percent);
    // Seven steps for each package, one package after the other, so the second one starts at index
    // 7, where its title is looked up below.
    EXPECT_EQ(steps, (std::vector<int>{0, 10, 30, 60, 80, 90, 100, 0, 10, 30, 60, 80, 90, 100}));
    EXPECT_EQ(dialog->ProgressSteps()[0].second, QStringLiteral("A"));
    EXPECT_EQ(dialog->ProgressSteps()[7].second, QStringLiteral("C"));
    EXPECT_EQ(Offered(), std::vector<QString>{QStringLiteral("B")});
    ASSERT_EQ(packages.m_downloaded.size(), 2u);
    // A landscape package gets a suffix on its folder, while portrait A lies in plain /A, the path
    // checked after the deletion.
    EXPECT_EQ(packages.m_downloaded[1].m_folder.toStdString(), download + "/C_Landscape");
    EXPECT_FALSE(packages.m_downloaded[1].m_backgroundPath.isEmpty());
    EXPECT_EQ(packages.m_downloaded[1].m_id, 3);
    CheckCounters();
    ASSERT_TRUE(Filled(list, 1));
    EXPECT_FALSE(dialog->DownloadButton()->isEnabled());
    // The next start finds both.
    CBackgroundPackages scanned;
    // Reads the folder into an empty object, so the two packages can only come from what the run
    // left on disk.
    scanned.LoadDownloaded(QString::fromStdString(download));
    EXPECT_EQ(scanned.m_downloaded.size(), 2u);

    dialog->Tabs()->setCurrentIndex(1);
    CDownloadedGroupList* downloaded = dialog->DownloadedList();
    ASSERT_TRUE(Filled(downloaded, 2));
    Click(downloaded, 0);
    ASSERT_TRUE(dialog->DeleteButton()->isEnabled());
    // Set before the click, because the confirmation blocks it. The ASSERT leaves only this
    // lambda, not the test, and pressing OK is what lets the click return.
    driver.Then([](QWidget* modal) {
        auto* confirm = qobject_cast<CDeleteMessage*>(modal);
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->GetMessageLabel()->text(),
                  QStringLiteral("This background image will be deleted."));
        confirm->GetOkButton()->click();
    });
    dialog->DeleteButton()->click();
    EXPECT_FALSE(fs::exists(download + "/A"));
    // A comes back at the end of the offered list, without a preview.
    EXPECT_EQ(Offered(), (std::vector<QString>{QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_TRUE(packages.m_offered[1].m_previewFile.isEmpty());
    EXPECT_EQ(packages.m_offered[1].m_id, 1);
    // B and the returned A make two portrait items again, while C still counts as downloaded.
    EXPECT_EQ(packages.m_offeredPortrait, 2);
    CheckCounters();
    ASSERT_TRUE(Filled(dialog->DownloadedList(), 1));

    // Deleting the last one brings the text back.
    Click(dialog->DownloadedList(), 0);
    driver.Then(
        [](QWidget* modal) { qobject_cast<CDeleteMessage*>(modal)->GetOkButton()->click(); });
    // On this tab the key does the work of the Delete button, confirmation included; on the first
    // tab it has no effect.
    QTest::keyClick(dialog->DownloadedList(), Qt::Key_Delete);
    EXPECT_EQ(dialog->DownloadedList(), nullptr);
    EXPECT_TRUE(dialog->DownloadedPage()->EmptyText()->isVisible());
    EXPECT_TRUE(packages.m_downloaded.empty());
    CheckCounters();
    // Back on the first tab the deleted ones are offered again, their previews fetched anew.
    dialog->Tabs()->setCurrentIndex(0);
    // The list is asked for again rather than reusing the earlier pointer. The order is now B, A,
    // C, so row 2 is the landscape item once more.
    ASSERT_TRUE(Filled(dialog->AvailableList(), 3));
    EXPECT_EQ(dialog->AvailableList()->GetRowGroupId(2), 1);
    EXPECT_FALSE(packages.m_offered[2].m_previewFile.isEmpty());
}

TEST_F(DownloadsTabTest, AnItemsFailureRecordsNothingAndTriesNoMore) {
    // Item 1 is the first of the run, so its 404 comes before anything has been downloaded.
    Serve({{Item(false, 1), {{404, "<html>missing</html>"}}}});
    auto dialog = Open();
    ASSERT_TRUE(Filled(dialog->AvailableList(), 3));
    for (CImgDownData& d : packages.m_offered) d.m_checked = 1;
    dialog->OnAvailableChecksChanged();
    grid_test::ModalDriver driver;
    dialog->DownloadButton()->click();
    EXPECT_TRUE(packages.m_downloaded.empty());
    // No request for items 2 and 3 shows that the run ended at the first failure instead of
    // skipping the item. A 404 is an answer from the server, not a network failure, so no box
    // appears and the dialog stays open.
    EXPECT_EQ(server.Count(Item(false, 2)), 0);
    EXPECT_EQ(server.Count(Item(true, 3)), 0);
    EXPECT_EQ(packages.m_offered.size(), 3u);
    EXPECT_TRUE(driver.boxes.isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    CheckCounters();
}

TEST_F(DownloadsTabTest, ANetworkFailureOfAPackageKeepsTheFinishedOnesAndCloses) {
    // The server answers for item 2, but the package address it gives cannot be resolved: .invalid
    // is a reserved name. A is complete by then, B fails, and C is not asked for.
    Serve({{Item(false, 2), {{200, ItemReply("https://kavel-content.invalid/p/B.zip")}}}});
    auto dialog = Open();
    ASSERT_TRUE(Filled(dialog->AvailableList(), 3));
    for (CImgDownData& d : packages.m_offered) d.m_checked = 1;
    dialog->OnAvailableChecksChanged();
    grid_test::ModalDriver driver;
    dialog->DownloadButton()->click();
    EXPECT_TRUE(bkdownload::IsNetworkError(dialog->LastError())) << dialog->LastError();
    EXPECT_EQ(driver.boxes.size(), 1);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(packages.m_downloaded.size(), 1u);
    EXPECT_EQ(packages.m_downloaded[0].m_name, QStringLiteral("A"));
    EXPECT_EQ(Offered(), (std::vector<QString>{QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(server.Count(Item(true, 3)), 0);
    CheckCounters();
}

TEST_F(DownloadsTabTest, APackageLeavingItsFolderIsNotRecordedAndTheNextGoes) {
    // Both required-looking pictures are there, so it is the entry ../x that gets the package
    // refused.
    Serve({{"/p/A.zip",
            {{200, MakeZip({{"Thumbnail.png", "t"}, {"Background.png", "b"}, {"../x", "e"}})}}}});
    auto dialog = Open();
    ASSERT_TRUE(Filled(dialog->AvailableList(), 3));
    packages.m_offered[0].m_checked = 1;
    packages.m_offered[1].m_checked = 1;
    dialog->OnAvailableChecksChanged();
    grid_test::ModalDriver driver;
    dialog->DownloadButton()->click();
    EXPECT_EQ(Offered(), (std::vector<QString>{QStringLiteral("A"), QStringLiteral("C")}));
    ASSERT_EQ(packages.m_downloaded.size(), 1u);
    EXPECT_EQ(packages.m_downloaded[0].m_name, QStringLiteral("B"));
    // Unpacked from the folder A the entry would land in download/x, and from the download folder
    // in dir/x. Neither may exist, nor may a half-filled folder A.
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_FALSE(fs::exists(download + "/x"));
    EXPECT_FALSE(fs::exists(download + "/A"));
    CheckCounters();
}

// Refused packages are named to the user once the run ends; the others are put in place.
TEST_F(DownloadsTabTest, RefusedPackagesAreNamedInABox) {
    // Two different reasons for a refusal in one run: A has no pictures, C has an entry that
    // leaves its folder. B between them must still be installed.
    Serve({{"/p/A.zip", {{200, MakeZip({{"readme.txt", "no pictures"}})}}},
           {"/p/C.zip", {{200, MakeZip({{"Thumbnail.png", "t"}, {"../y", "e"}})}}}});
    auto dialog = Open();
    ASSERT_TRUE(Filled(dialog->AvailableList(), 3));
    for (CImgDownData& d : packages.m_offered) d.m_checked = 1;
    dialog->OnAvailableChecksChanged();
    grid_test::ModalDriver driver;
    QString titles;
    // The text is copied while the box is open, since the box may be gone once the download click
    // returns. titles is captured by reference and therefore declared outside.
    driver.Then([&titles](QWidget* modal) {
        auto* box = qobject_cast<COneButtonDialog*>(modal);
        ASSERT_NE(box, nullptr);
        titles = box->m_strSubMessage;
        box->GetButton()->click();
    });
    dialog->DownloadButton()->click();
    EXPECT_EQ(driver.boxes,
              QStringList{QStringLiteral(
                  "These backgrounds were not installed: their packages are damaged.")});
    EXPECT_EQ(titles, QStringLiteral("A, C"));
    ASSERT_EQ(packages.m_downloaded.size(), 1u);
    EXPECT_EQ(packages.m_downloaded[0].m_name, QStringLiteral("B"));
    EXPECT_EQ(Offered(), (std::vector<QString>{QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_FALSE(fs::exists(download + "/y"));
    CheckCounters();
}

// A run whose packages are all put in place tells of no refusal.
TEST_F(DownloadsTabTest, PackagesPutInPlaceShowNoBox) {
    Serve();
    auto dialog = Open();
    ASSERT_TRUE(Filled(dialog->AvailableList(), 3));
    // A single checked item, so the one recorded package accounts for the whole run.
    packages.m_offered[0].m_checked = 1;
    dialog->OnAvailableChecksChanged();
    grid_test::ModalDriver driver;
    dialog->DownloadButton()->click();
    EXPECT_TRUE(driver.boxes.isEmpty());
    EXPECT_EQ(packages.m_downloaded.size(), 1u);
}

TEST_F(DownloadsTabTest, CancelKeepsThePackagesRecordedSoFar) {
    // B's package stalls: Cancel comes while it is fetched.
    Serve({{"/p/B.zip", {{200, Package("B"), {}, false, 60}}}});
    auto dialog = Open();
    ASSERT_TRUE(Filled(dialog->AvailableList(), 3));
    for (CImgDownData& d : packages.m_offered) d.m_checked = 1;
    dialog->OnAvailableChecksChanged();
    grid_test::ModalDriver driver;
    QTimer cancel;
    // Polls from the event loop that runs during the download. It acts only once the progress
    // window is up and the server has seen the request for B; stopping the timer first keeps the
    // click from being repeated.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        auto* progress = qobject_cast<CImportProgress*>(QApplication::activeModalWidget());
        if (progress == nullptr || server.Count("/p/B.zip") == 0) return;
        cancel.stop();
        progress->GetCancelButton()->click();
    });
    // Started before the button is pressed, because that click returns only when the run is over.
    cancel.start(0);
    const auto started = std::chrono::steady_clock::now();
    dialog->DownloadButton()->click();
    // Staying under the bound shows that Cancel breaks into the running fetch and does not wait
    // for the stalled reply.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(Offered(), (std::vector<QString>{QStringLiteral("B"), QStringLiteral("C")}));
    ASSERT_EQ(packages.m_downloaded.size(), 1u);
    EXPECT_EQ(packages.m_downloaded[0].m_name, QStringLiteral("A"));
    EXPECT_FALSE(fs::exists(download + "/B"));
    EXPECT_EQ(server.Count(Item(true, 3)), 0);
    CheckCounters();
}

TEST_F(DownloadsTabTest, ATabSwitchStopsTheLoaderAndOnlyMissingPreviewsAreFetchedAgain) {
    // The first request for B's preview stalls and the second is answered at once, so the loader
    // can be caught at work and later finish.
    Serve({{"/pv/B.png",
            {{200, Png(30, 40, Qt::blue), {}, false, 60}, {200, Png(30, 40, Qt::blue)}}}});
    auto dialog = Open();
    CDownloadGroupList* list = dialog->AvailableList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Count("/pv/B.png") == 1; }, kWaitMs));
    EXPECT_TRUE(list->IsLoaderRunning());
    const auto started = std::chrono::steady_clock::now();
    dialog->Tabs()->setCurrentIndex(1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    // Checked without a wait: the loader has to be stopped by the time the tab switch returns.
    EXPECT_FALSE(list->IsLoaderRunning());
    EXPECT_TRUE(packages.m_offered[1].m_previewFile.isEmpty());
    dialog->Tabs()->setCurrentIndex(0);
    ASSERT_TRUE(Filled(dialog->AvailableList(), 3));
    // A was fetched before the switch and is kept, B was broken off and is asked for twice, and
    // C's turn came only after the return. That gives 1, 2 and 1 requests.
    EXPECT_EQ(server.Count("/pv/A.png"), 1);
    EXPECT_EQ(server.Count("/pv/B.png"), 2);
    EXPECT_EQ(server.Count("/pv/C.png"), 1);
}

TEST_F(DownloadsTabTest, NetworkFailuresShowTheBoxAndClose) {
    struct Case {
        const char* what;
        std::string server;
        bool opens;
        bool box;
    };
    const Case cases[] = {
        {"a host that does not resolve", "https://kavel-content.invalid", false, true},
        {"a catalogue's 500", "", false, false},
    };
    for (const Case& c : cases) {
        Serve({{Catalogue(false), {{500, "<html>error</html>"}}}});
        // A copy, so a case's own address does not carry over to the next case.
        bkdownload::Limits l = limits;
        if (!c.server.empty()) l.server = c.server;
        // One driver for each case, so its count of boxes starts at zero, and made before
        // OnInitDialog, which may already show the box.
        grid_test::ModalDriver driver;
        CDownloadsTab dialog(packages, download, l);
        EXPECT_EQ(dialog.OnInitDialog(), c.opens) << c.what;
        EXPECT_EQ(driver.boxes.size(), c.box ? 1 : 0) << c.what;
        if (c.box) {
            EXPECT_EQ(driver.boxes.value(0),
                      QStringLiteral("No network connection. Connect to network and try again."));
        }
    }
}

TEST_F(DownloadsTabTest, APreviewsNetworkFailureClosesTheDialog) {
    // The catalogue itself arrives, so the dialog opens; the failure comes later, from the loader,
    // and has to be waited for.
    Serve({{Catalogue(false),
            {{200, download_test::Catalogue({{1, "A", "https://kavel-content.invalid/a.png"}})}}}});
    grid_test::ModalDriver driver;
    auto dialog = Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, kWaitMs));
    EXPECT_EQ(driver.boxes.size(), 1);
    EXPECT_EQ(dialog->result(), IDCANCEL);
}

}  // namespace

namespace {

TEST_F(DownloadsTabTest, TheMenuCommandNeedsAServerAddress) {
    Serve();
    grid_test::ModalDriver driver;
    bkdownload::Limits unset = limits;
    unset.server.clear();
    // Without an address the command ends before any request is sent, with the same box and result
    // as a lost network.
    EXPECT_EQ(RunBackgroundDownloads(nullptr, packages, download, unset), IDCANCEL);
    EXPECT_EQ(
        driver.boxes,
        QStringList{QStringLiteral("No network connection. Connect to network and try again.")});
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(driver.seen.contains(QStringLiteral("COneButtonDialog")));
    // With the address the dialog opens over the catalogues (the driver closes it).
    EXPECT_EQ(RunBackgroundDownloads(nullptr, packages, download, limits), IDCANCEL);
    EXPECT_TRUE(driver.seen.contains(QStringLiteral("CDownloadsTab")));
    EXPECT_EQ(server.Count(Catalogue(false)), 1);
    // The offered items stay in the package object after the dialog has closed.
    EXPECT_EQ(packages.m_offered.size(), 3u);
}

}  // namespace
