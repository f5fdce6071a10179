// Adding pages to a note: append, insert and copy with their index checks and files, runs of
// blank pages and of pages made from a template page, and a failed run put back on disk.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NoteDoc/NoteCacheFiles.h"
#include "NoteDoc/NoteDocImpl.h"
#include "NoteDoc/NoteDocParts.h"
#include "NoteDoc/NoteHeader.h"
#include "_EndTag/EndTag.h"
#include "_Zip/ZipLayer.h"
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/AllocationSweep.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectBase.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

using namespace Orvi;
using namespace Orvi::ErrorCodes;
using kavel_test::Str;
using kavel_test::Units;
using kavel_test::Utf8;

namespace {

namespace fs = std::filesystem;

// Gives each test an empty 1080 x 1920 note in its own temporary directory. Tests act through the
// public note and check the result in three places: the pages in memory, the internal state behind
// body, and the files in folder.
class NotePagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cache directory and the screen size are set through static calls and outlive the
        // test, so the old values are kept here for TearDown to put back.
        before_ = System::GetSDKCacheDirectoryPath();
        screenWidth_ = System::GetScreenWidth();
        screenHeight_ = System::GetScreenHeight();
        ASSERT_TRUE(System::SetSDKCacheDirectoryPath(dir.path().c_str()));
        System::SetScreenSize(1080, 1920);
        fs::create_directories(dir / "app");
        appPath = Str(dir / "app");
        ASSERT_TRUE(note.Construct(appPath.get(), 1080, 1920));
        body = NoteDocImpl::Of(note);
        ASSERT_NE(body, nullptr);
        String path;
        path.Construct();
        ASSERT_TRUE(note.GetInternalDirectory(&path));
        folder = Utf8(path);
    }
    void TearDown() override {
        // The note is closed while the cache path and screen size it was built with are still in
        // force; only then are the old ones restored.
        note.Close(true);
        System::SetSDKCacheDirectoryPath(before_.c_str());
        System::SetScreenSize(screenWidth_, screenHeight_);
    }

    // The ids of "pageIdInfo.dat" in the cache folder.
    std::vector<std::u16string> ListedIds() const {
        // The list is read from disk on each call, so comparing it with PageIds() checks that the
        // saved ids match the pages in memory, order included.
        std::vector<std::u16string> ids;
        Doc::LoadPageIdList(folder, Doc::kPageIdFile, false, &ids);
        return ids;
    }
    std::vector<std::u16string> PageIds() const {
        std::vector<std::u16string> ids;
        for (int i = 0; i < note.GetPageCount(); ++i)
            ids.push_back(Units(note.GetPage(i)->GetId()));
        return ids;
    }
    std::string PageFile(const PageDoc* page) const {
        return folder + "/" + Utf8(page->GetId()) + ".page";
    }
    // Every file of the cache folder with its bytes (state and backups left out).
    std::map<std::string, std::string> Files() const {
        // Keyed by full path and holding whole contents, so two equal maps mean that no file was
        // added, removed or rewritten with other bytes in between.
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || name == "state.dat" || name.ends_with(".bak")) continue;
            files[entry.path().string()] = kavel_test::ReadFile(entry.path().string());
        }
        return files;
    }
    // A template page attached to the note under name.
    PageDoc* AddTemplatePage(const std::u16string& name) {
        // The page goes straight into the internal template list, so a test needs no note file to
        // get a template. AttachNewPage takes the unique_ptr by reference and may empty it, which
        // is why the page is read back from the last list entry afterwards.
        auto page = std::make_unique<PageDoc>();
        EXPECT_TRUE(page->Construct(1080, 1920));
        EXPECT_TRUE(
            Doc::AttachNewPage(*body, body->templatePages, body->templatePages.size(), page));
        PageDoc* added = body->templatePages.back().page;
        // An empty name gives a URI that is only the prefix; TemplatePageNamesAndLookups uses this
        // to get a template without a name.
        const std::u16string uri = u"template_name://" + name;
        String text;
        // The length is counted in 16-bit units, not bytes, and the cast only changes the unit
        // type from char16_t to the one String takes.
        text.Construct(reinterpret_cast<const unsigned short*>(uri.c_str()),
                       static_cast<int>(uri.size()));
        EXPECT_TRUE(added->SetTemplateUri(&text));
        // One stroke marks the template: a page made from it counts 1 object, while a blank page
        // counts 0.
        ObjectBase* object = PageDoc::CreateObject(ObjectBase::TYPE_STROKE);
        EXPECT_TRUE(added->AppendObject(object));
        return added;
    }

    // Declared before the note because members are destroyed in reverse order, so the directory is
    // still there when the note is destroyed.
    kavel_test::TempDir dir;
    std::unique_ptr<String> appPath;
    NoteDoc note;
    // Borrowed from note, which must outlive each use of it.
    NoteDocImpl* body = nullptr;
    std::string folder;

private:
    std::string before_;
    int screenWidth_ = 0, screenHeight_ = 0;
};

TEST_F(NotePagesTest, AppendAndInsertPlacePagesAndWriteTheirFiles) {
    PageDoc* a = note.AppendPage();
    PageDoc* b = note.AppendPage(0, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->GetWidth(), 1080);   // a page of 0 x 0 takes the note's size
    PageDoc* c = note.InsertPage(2);  // index equal to the count appends
    ASSERT_NE(c, nullptr);
    // The order goes from a, b, c to d, a, b, c, so d is at index 0 and c has moved from 2 to 3.
    PageDoc* d = note.InsertPage(0, 1080, 1920);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(note.GetPage(0), d);
    EXPECT_EQ(note.GetPage(3), c);
    EXPECT_EQ(ListedIds(), PageIds());
    for (PageDoc* page : {a, b, c, d}) EXPECT_TRUE(fs::exists(PageFile(page)));

    // With four pages an insert may name 0 to 4, so -1 and 5 are the nearest refused values on
    // either side. The error is cleared first so that the code read afterwards comes from this
    // call.
    for (int index : {-1, 5}) {
        Error::SetError(0);
        EXPECT_EQ(note.InsertPage(index), nullptr) << index;
        EXPECT_EQ(Error::GetError(), E_OUT_OF_RANGE) << index;
        EXPECT_EQ(note.GetPageCount(), 4) << index;
    }
    Error::SetError(0);
    EXPECT_EQ(note.AppendPage(-1, nullptr, PageDoc::BackgroundImageMode(4)), nullptr);
    EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    EXPECT_EQ(note.GetPageCount(), 4);
    EXPECT_EQ(ListedIds(), PageIds());
}

// The index must follow the page and not the position. The edited page starts at 0, an append
// leaves it there, an insert at 0 pushes it to 1, and an insert at 2 lands behind it and changes
// nothing.
TEST_F(NotePagesTest, InsertBeforeTheLastEditedPageKeepsNamingIt) {
    ASSERT_NE(note.AppendPage(), nullptr);
    body->lastEditedPageIndex = 0;
    ASSERT_NE(note.AppendPage(), nullptr);
    EXPECT_EQ(body->lastEditedPageIndex, 0);
    ASSERT_NE(note.InsertPage(0), nullptr);
    EXPECT_EQ(body->lastEditedPageIndex, 1);
    ASSERT_NE(note.InsertPage(2), nullptr);
    EXPECT_EQ(body->lastEditedPageIndex, 1);
}

// A count below 1 is refused as an argument error. A valid run returns its first page: with one
// page present, a run of 3 fills indexes 1 to 3 and the result is page 1.
TEST_F(NotePagesTest, BlankRunsAddEveryPageOrNone) {
    for (int count : {0, -3}) {
        Error::SetError(0);
        EXPECT_EQ(note.AppendPages(count), nullptr);
        EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    }
    ASSERT_NE(note.AppendPage(), nullptr);
    PageDoc* first = note.AppendPages(3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(note.GetPage(1), first);
    EXPECT_EQ(note.GetPageCount(), 4);
    EXPECT_EQ(ListedIds(), PageIds());
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(fs::exists(PageFile(note.GetPage(i))));
}

// The copy gets its own id, since the id names the page's file and a shared one would make both
// pages use the same file. Copying to index 0 moves the source to 1; with two pages the highest
// valid target is 2, so 3 is refused.
TEST_F(NotePagesTest, CopyMakesANewPageWithTheContent) {
    PageDoc* source = note.AppendPage();
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->AppendObject(PageDoc::CreateObject(ObjectBase::TYPE_STROKE)));
    ASSERT_TRUE(source->AppendObject(PageDoc::CreateObject(ObjectBase::TYPE_TEXT_BOX)));
    PageDoc* copy = note.CopyPage(source, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(note.GetPage(0), copy);
    EXPECT_NE(Units(copy->GetId()), Units(source->GetId()));
    EXPECT_EQ(copy->GetObjectCount(true), 2);
    Error::SetError(0);
    EXPECT_EQ(note.CopyPage(source, 3), nullptr);
    EXPECT_EQ(Error::GetError(), E_OUT_OF_RANGE);
}

TEST_F(NotePagesTest, CopyFromANoteOfAnotherOrientationFailsAndAddsNothing) {
    NoteDoc landscape;
    ASSERT_TRUE(landscape.Construct(appPath.get(), 1920, 1080));
    PageDoc* source = landscape.AppendPage();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(note.AppendPage(), nullptr);
    const std::vector<std::u16string> before = PageIds();
    // Cleared by hand after the setup, so that IsChanged() tells only whether the failed copy
    // marked the note.
    body->isChanged = false;
    EXPECT_EQ(note.CopyPage(source, 0), nullptr);
    EXPECT_NE(Error::GetError(), 0u);
    EXPECT_EQ(PageIds(), before);
    EXPECT_FALSE(note.IsChanged());
    landscape.Close(true);
}

TEST_F(NotePagesTest, TemplateRunsPlaceTheirPagesAndCarryTheTemplateUri) {
    Error::SetError(0);
    // Two kinds of refusal are told apart: with no template attached at all the note is in the
    // wrong state, while an unknown name or a count of 0 is a bad argument once a template exists.
    EXPECT_EQ(note.AppendPages(Str("plain").get(), 2), nullptr);
    EXPECT_EQ(Error::GetError(), E_INVALID_STATE);  // no template pages yet
    AddTemplatePage(u"plain");
    EXPECT_EQ(note.AppendPages(Str("other").get(), 2), nullptr);
    EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    EXPECT_EQ(note.AppendPages(Str("plain").get(), 0), nullptr);
    EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    EXPECT_EQ(note.GetPageCount(), 0);

    ASSERT_NE(note.AppendPage(), nullptr);
    ASSERT_NE(note.AppendPage(), nullptr);
    PageDoc* first = note.AppendPages(Str("plain").get(), 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(note.GetPageCount(), 5);
    // Unlike an inserted run, an appended one keeps the order of making: the first page is at
    // index 2, and the others follow at 3 and 4.
    EXPECT_EQ(note.GetPage(2), first);
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(Utf8(note.GetPage(i)->GetTemplateUri()), "template_name://plain");
        EXPECT_EQ(note.GetPage(i)->GetObjectCount(true), 1);
        EXPECT_TRUE(fs::exists(PageFile(note.GetPage(i))));
    }
    // Inserted runs end with the first page made; a count below 1 inserts one page.
    PageDoc* inserted = note.InsertPages(Str("template_name://plain").get(), 0, 3);
    ASSERT_NE(inserted, nullptr);
    // Each page of the run goes in at index 0 and pushes the earlier ones back, so the first page
    // made moves from 0 to 1 to 2.
    EXPECT_EQ(note.GetPage(2), inserted);
    // A name that already has the prefix still finds the template, but the new page's URI is the
    // prefix put before the name as given, so it appears twice.
    EXPECT_EQ(Utf8(inserted->GetTemplateUri()), "template_name://template_name://plain");
    // The note now has 8 pages, so index 8 is the end, and the count of -1 adds one page to make
    // 9. The next call uses 10, one past the last valid index.
    ASSERT_NE(note.InsertPages(Str("plain").get(), 8, -1), nullptr);
    EXPECT_EQ(note.GetPageCount(), 9);
    EXPECT_EQ(note.InsertPages(Str("plain").get(), 10, 1), nullptr);
    EXPECT_EQ(Error::GetError(), E_OUT_OF_RANGE);
    EXPECT_EQ(ListedIds(), PageIds());

    // A revert puts the template's objects back on the page's current layer.
    PageDoc* page = note.GetPage(5);
    // Index 5 is the first page of the appended run: it was made at index 2 and the three pages
    // inserted at 0 moved it here.
    ASSERT_EQ(Utf8(page->GetTemplateUri()), "template_name://plain");
    ASSERT_TRUE(page->AppendObject(PageDoc::CreateObject(ObjectBase::TYPE_TEXT_BOX)));
    EXPECT_EQ(page->GetObjectCount(true), 2);
    // Without a second argument the page's own template URI is used, which drops the text box and
    // leaves the template's one stroke. An explicit null template, as in the next call, empties
    // the page.
    ASSERT_TRUE(note.RevertToTemplatePage(5));
    EXPECT_EQ(page->GetObjectCount(true), 1);
    ASSERT_TRUE(note.RevertToTemplatePage(5, nullptr));
    EXPECT_EQ(page->GetObjectCount(true), 0);
}

// Adding a page and the look-ups of the note's folder and of a page's index report running out
// of memory at any of their allocations and throw nothing; a page is added whole or not at all.
TEST_F(NotePagesTest, AddsAndLookUpsReportRunningOutOfMemory) {
    // Two pages give the insert at index 1 a neighbour on both sides, so the entries behind it
    // have to move.
    ASSERT_NE(note.AppendPage(), nullptr);
    ASSERT_NE(note.AppendPage(), nullptr);
    for (const bool insert : {false, true}) {
        SCOPED_TRACE(insert ? "insert" : "append");
        const int count = note.GetPageCount();
        // Reads insert and the note by reference, so one lambda serves both passes; its result
        // tells the sweep whether the page was added.
        auto add = [&] { return (insert ? note.InsertPage(1) : note.AppendPage()) != nullptr; };
        EXPECT_TRUE(kavel_test::SweepAllocationFailures(add, [&](size_t n, bool added, bool threw) {
            EXPECT_FALSE(threw) << "allocation " << n;
            // Inside a lambda that returns nothing, a failed ASSERT leaves only that lambda, not
            // the whole test.
            ASSERT_EQ(note.GetPageCount(), count + (added ? 1 : 0)) << "allocation " << n;
            // The note as it was, for the next run to fail the same allocations.
            if (added) {
                // An inserted page sits at index 1, an appended one at the old count, which is the
                // last index after the add.
                ASSERT_TRUE(note.RemovePage(insert ? 1 : count));
            }
        }));
        // Checked once the sweep is over: the failed adds and the removals together must still
        // leave the saved list equal to the pages in memory.
        EXPECT_EQ(ListedIds(), PageIds());
    }
    String out;
    ASSERT_TRUE(out.Construct());
    EXPECT_TRUE(kavel_test::SweepAllocationFailures(
        [&] { return note.GetInternalDirectory(&out); },
        [&](size_t n, bool found, bool threw) {
            EXPECT_FALSE(threw) << "allocation " << n;
            if (found) {
                EXPECT_EQ(Utf8(out), folder) << "allocation " << n;
            } else {
                EXPECT_NE(Error::GetError(), 0u) << "allocation " << n;  // a failure reported
            }
        }));
    // Built before the sweep so that its own allocations are not among those made to fail.
    auto id = Str(Utf8(note.GetPage(1)->GetId()));
    // Shared by both lambdas: the first stores the look-up's result here and the second checks it
    // when the page was found.
    int index = -2;
    EXPECT_TRUE(kavel_test::SweepAllocationFailures(
        [&] { return (index = note.GetPageIndexById(id.get())) >= 0; },
        [&](size_t n, bool found, bool threw) {
            EXPECT_FALSE(threw) << "allocation " << n;
            if (found) {
                EXPECT_EQ(index, 1) << "allocation " << n;
            } else {
                EXPECT_EQ(Error::GetError(), E_OUT_OF_MEMORY) << "allocation " << n;
            }
        }));
}

TEST_F(NotePagesTest, AFailedRunLeavesListFilesAndPagesAsTheyWere) {
    AddTemplatePage(u"plain");
    ASSERT_NE(note.AppendPage(), nullptr);
    ASSERT_NE(note.AppendPage(), nullptr);
    // Made before any failure is armed, so the failing allocation falls inside the run under test.
    auto name = Str("plain");
    int failedRuns = 0;
    size_t firstSuccess = 0, lastFailure = 0;
    // Each run fails a different allocation. A failure of a page's copy or save leaves that page
    // as made and the run goes on; a failure that stops the run must leave no trace, wherever in
    // the run it happened.
    for (size_t n = 1; n < 90; n += 3) {
        // Taken anew for each n because a run that succeeds adds three pages, and the next failure
        // must be compared with that larger note.
        const std::vector<std::u16string> pages = PageIds();
        const std::map<std::string, std::string> files = Files();
        // As n goes 1, 4, 7, 10, n / 3 goes 0, 1, 2, 3, so appends and inserts take turns,
        // starting with an append.
        const bool insert = (n / 3) % 2 != 0;
        PageDoc* result;
        {
            // The inner block ends the forced failure before the checks below, which allocate
            // memory themselves.
            kavel_test::FailAllocationNumber fail(n);
            result = insert ? note.InsertPages(name.get(), 1, 3) : note.AppendPages(name.get(), 3);
        }
        // A result means that all three pages are there and listed on disk, even if the failed
        // allocation cost one of them its content.
        if (result) {
            if (!firstSuccess) firstSuccess = n;
            ASSERT_EQ(PageIds().size(), pages.size() + 3) << n;
            ASSERT_EQ(ListedIds(), PageIds()) << n;
            continue;
        }
        ++failedRuns;
        lastFailure = n;
        ASSERT_EQ(PageIds(), pages) << n;
        ASSERT_EQ(Files(), files) << n;
    }
    // Guards the test itself: if the failing allocations missed the run, or no run ever got
    // through, one of the two outcomes above would go unchecked.
    EXPECT_GT(failedRuns, 3);
    EXPECT_GT(firstSuccess, 0u);
    EXPECT_GT(lastFailure, 0u);
}

TEST_F(NotePagesTest, ARunFailingAtItsThirdPageIsPutBackOnDisk) {
    AddTemplatePage(u"plain");
    ASSERT_NE(note.AppendPage(), nullptr);
    ASSERT_NE(note.AppendPage(), nullptr);
    auto name = Str("plain");
    const std::vector<std::u16string> pages = PageIds();
    const std::map<std::string, std::string> files = Files();
    // With room for exactly two pages, the list grows for the first page of the run (to 4) and
    // again for the third (to 8): that growth is made to fail.
    body->pages.shrink_to_fit();
    // shrink_to_fit is only a request to the library, so the capacity the test depends on is
    // checked before going on.
    ASSERT_EQ(body->pages.capacity(), 2u);
    PageDoc* result;
    {
        kavel_test::LogCapture capture(5);
        {
            // Only a block of eight entries is refused. The first page needs room for 3 and gets
            // 4, the second fills it, and the third needs 5 and asks for 8.
            kavel_test::FailAllocationOfSize fail(8 * sizeof(NotePageEntry));
            result = note.InsertPages(name.get(), 1, 5);
        }
        // Counts the log lines for inserts at index 1. Three of them show that the run stopped at
        // its third page of five, so there were two finished pages to take back.
        size_t reached = 0;
        for (const std::string& line : kavel_test::LogCapture::lines)
            if (line.find("InsertPages - insert index[1]") != std::string::npos) ++reached;
        EXPECT_EQ(reached, 3u);
    }
    EXPECT_EQ(result, nullptr);
    // The cause must still be readable after the clean-up, so putting the pages and files back may
    // not replace the error code.
    EXPECT_EQ(Error::GetError(), E_OUT_OF_MEMORY);
    EXPECT_EQ(PageIds(), pages);
    EXPECT_EQ(ListedIds(), pages);
    EXPECT_EQ(Files(), files);
}

TEST_F(NotePagesTest, RollbackRemovesThePagesTheirFilesAndRestoresTheList) {
    ASSERT_NE(note.AppendPage(), nullptr);
    const std::map<std::string, std::string> files = Files();
    const std::vector<std::u16string> pages = PageIds();
    // Created while the note is still in the state to return to, before the pages that will be
    // undone are added.
    Doc::PageRunRollback rollback(*body);
    ASSERT_NE(note.AppendPage(), nullptr);
    ASSERT_NE(note.AppendPage(), nullptr);
    ASSERT_NE(note.AppendPage(), nullptr);
    // Makes sure that the appends really changed the files; otherwise the final comparison would
    // pass even if Undo did nothing.
    EXPECT_NE(Files(), files);
    // The run to undo starts at index 1 and has 3 pages, so the page at index 0 stays.
    rollback.Undo(1, 3);
    EXPECT_EQ(PageIds(), pages);
    EXPECT_EQ(Files(), files);
}

TEST_F(NotePagesTest, TemplatePageNamesAndLookups) {
    String name;
    name.Construct();
    Error::SetError(0);
    EXPECT_FALSE(note.GetTemplatePageName(0, &name));
    EXPECT_EQ(Error::GetError(), E_OUT_OF_RANGE);
    PageDoc* plain = AddTemplatePage(u"plain");
    AddTemplatePage(u"");
    EXPECT_EQ(note.GetTemplatePageCount(), 2);
    // A template is found by its bare name or by its full URI, and the match is case-sensitive, as
    // the look-up of "Plain" shows.
    EXPECT_EQ(note.GetTemplatePage(Str("plain").get()), plain);
    EXPECT_EQ(note.GetTemplatePage(Str("template_name://plain").get()), plain);
    EXPECT_EQ(note.GetTemplatePage(Str("Plain").get()), nullptr);
    EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    ASSERT_TRUE(note.GetTemplatePageName(0, &name));
    EXPECT_EQ(Utf8(name), "plain");
    // The second template's URI holds nothing after the prefix, so there is no name to return. The
    // index is valid, hence an argument error and not a range error.
    EXPECT_FALSE(note.GetTemplatePageName(1, &name));
    EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    EXPECT_FALSE(note.DetachTemplatePage(Str("missing").get()));
    EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    EXPECT_TRUE(note.DetachTemplatePage(Str("plain").get()));
    EXPECT_EQ(note.GetTemplatePageCount(), 1);
    // A template note file that is not there fails cleanly.
    EXPECT_FALSE(note.AttachTemplatePage(Str("x").get(), Str(dir / "none.note").get(), 0));
    EXPECT_EQ(note.AppendTemplatePage(Str(dir / "none.note").get()), nullptr);
    // Unlike the missing file, this one can be opened but holds 300 equal bytes and no note. The
    // attach must fail and leave the remaining template as the only one.
    kavel_test::WriteFile(dir / "crafted.note", std::string(300, 'P'));
    EXPECT_FALSE(note.AttachTemplatePage(Str("y").get(), Str(dir / "crafted.note").get(), 0));
    EXPECT_EQ(note.GetTemplatePageCount(), 1);
}

// A note file made from an open note's cache folder: its header, lists and page files as
// archive entries, and the end tag after them.
void PackNote(NoteDoc& source, const std::string& path) {
    String dirText;
    dirText.Construct();
    // ASSERT needs a function returning void, and a failure here leaves only PackNote; the caller
    // goes on.
    ASSERT_TRUE(source.GetInternalDirectory(&dirText));
    const std::string folder = Utf8(dirText);
    Doc::NoteHeader header;
    header.id = Units(source.GetId());
    header.modifiedTime = 77;
    header.width = source.GetWidth();
    header.height = static_cast<float>(source.GetHeight());
    header.hasHeight = true;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Doc::WriteNoteHeader(header, false, false, &bytes));
    // Written into the folder before it is walked below, so that the header is packed along with
    // the lists and pages.
    kavel_test::WriteBytes(folder + "/note.note", bytes);

    EndTag tag;
    tag.version = 24;
    tag.noteId.Set(source.GetId());
    // The id, time and size in the tag repeat those of the header, so the two descriptions of the
    // note agree.
    tag.modifiedTime = 77;
    tag.flags = source.GetOrientation() == ORIENTATION_LANDSCAPE ? EndTag::FLAG_LANDSCAPE : 0;
    tag.width = header.width;
    tag.height = header.height;
    std::vector<uint8_t> tagBytes;
    ASSERT_TRUE(tag.GetBinary(&tagBytes));

    zipFile zf = Doc::ZipOpenFile(path.c_str());
    ASSERT_NE(zf, nullptr);
    auto add = [&](const std::string& name, const std::string& data) {
        Doc::ZipEntryWriter w;
        // Opening an entry already takes the checksum, so it is computed over the whole data
        // before the first byte is written.
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
        ASSERT_EQ(w.Open(zf, name.c_str(), 0, true, nullptr, crc), 0) << name;
        ASSERT_EQ(w.Write(data.data(), unsigned(data.size())), 0);
        ASSERT_EQ(w.Close(), 0);
    };
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Entry names are paths relative to the cache folder, so files in subfolders keep their
        // place in the archive.
        const std::string name = fs::relative(entry.path(), folder).string();
        if (!entry.is_regular_file() || name == "state.dat" || name.ends_with(".bak")) continue;
        add(name, kavel_test::ReadFile(entry.path().string()));
    }
    add("end_tag.bin", std::string(tagBytes.begin(), tagBytes.end()));
    ASSERT_EQ(zipClose(zf, nullptr), 0);
    // The tag is stored twice: as an archive entry above and as raw bytes at the very end of the
    // file. The raw copy can only be added after zipClose, which writes the archive's directory
    // last.
    std::string file = kavel_test::ReadFile(path);
    file.append(tagBytes.begin(), tagBytes.end());
    kavel_test::WriteFile(path, file);
}

// Template note files: a portrait note with one page holding two objects, and a landscape one.
class TemplateNoteFilesTest : public NotePagesTest {
protected:
    void SetUp() override {
        // Must come first: it creates the application folder and appPath and sets the cache
        // directory, all of which the two source notes need.
        NotePagesTest::SetUp();
        NoteDoc portrait, landscape;
        ASSERT_TRUE(portrait.Construct(appPath.get(), 1080, 1920));
        PageDoc* page = portrait.AppendPage();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->AppendObject(PageDoc::CreateObject(ObjectBase::TYPE_STROKE)));
        ASSERT_TRUE(page->AppendObject(PageDoc::CreateObject(ObjectBase::TYPE_TEXT_BOX)));
        // PackNote reads files and not memory, so the two objects must be saved to the page file
        // before packing.
        ASSERT_TRUE(page->Save());
        PackNote(portrait, portraitFile);
        ASSERT_TRUE(landscape.Construct(appPath.get(), 1920, 1080));
        ASSERT_NE(landscape.AppendPage(), nullptr);
        PackNote(landscape, landscapeFile);
        // Closed only after packing, because the archive is made from the cache folder of the open
        // note.
        ASSERT_TRUE(portrait.Close(true));
        ASSERT_TRUE(landscape.Close(true));
    }
    // The cache folders under the application folder other than this note's.
    std::vector<std::string> OtherFolders() const {
        std::vector<std::string> names;
        // Notes keep their cache folders side by side here, so a template note that was opened and
        // not cleaned up shows as an extra name.
        for (const auto& entry : fs::directory_iterator(dir / "app/OrviSDK30"))
            if (entry.path().string() != folder) names.push_back(entry.path().string());
        return names;
    }

    // The base class is built first, so dir already exists when these two paths are formed.
    const std::string portraitFile = dir / "portrait.note";
    const std::string landscapeFile = dir / "landscape.note";
};

TEST_F(TemplateNoteFilesTest, AttachTakesAPageOfTheFileUnderAName) {
    auto file = Str(portraitFile);
    ASSERT_TRUE(note.AttachTemplatePage(Str("plain").get(), file.get(), 0));
    EXPECT_EQ(note.GetTemplatePageCount(), 1);
    PageDoc* templatePage = note.GetTemplatePage(Str("plain").get());
    ASSERT_NE(templatePage, nullptr);
    EXPECT_EQ(templatePage->GetObjectCount(true), 2);
    EXPECT_TRUE(fs::exists(PageFile(templatePage)));
    EXPECT_TRUE(note.IsChanged());

    // The duplicate is refused before the file is opened.
    Error::SetError(0);
    EXPECT_FALSE(note.AttachTemplatePage(Str("plain").get(), Str(dir / "none").get(), 0));
    EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    // The file has one page, so only page 0 can be taken from it.
    EXPECT_FALSE(note.AttachTemplatePage(Str("far").get(), file.get(), 3));
    EXPECT_EQ(Error::GetError(), E_OUT_OF_RANGE);
    // The note is portrait and this file is landscape, so its page is refused as an argument
    // error, and the template count below stays at 1.
    EXPECT_FALSE(note.AttachTemplatePage(Str("wide").get(), Str(landscapeFile).get(), 0));
    EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    EXPECT_EQ(note.GetTemplatePageCount(), 1);

    PageDoc* made = note.AppendPages(Str("plain").get(), 2);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetObjectCount(true), 2);
}

TEST_F(TemplateNoteFilesTest, PagesFromAFileAndRevertingToIt) {
    auto file = Str(portraitFile);
    ASSERT_NE(note.AppendPage(), nullptr);
    PageDoc* page = note.AppendTemplatePage(file.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(note.GetPage(1), page);
    // A page made from a file carries the file's path as its template URI, without the
    // template_name prefix. The revert below, given no file, depends on it to find the template
    // again.
    EXPECT_EQ(Utf8(page->GetTemplateUri()), portraitFile);
    EXPECT_EQ(page->GetObjectCount(true), 2);
    EXPECT_TRUE(fs::exists(PageFile(page)));
    EXPECT_EQ(ListedIds(), PageIds());

    ASSERT_TRUE(page->AppendObject(PageDoc::CreateObject(ObjectBase::TYPE_STROKE)));
    // The added stroke makes three objects; reverting reads the file again and leaves its two.
    ASSERT_TRUE(note.RevertToTemplatePage(1));
    EXPECT_EQ(page->GetObjectCount(true), 2);

    // Inserting at 0 moves the blank page to 1 and the earlier template page to 2, the index used
    // for it from here on.
    PageDoc* inserted = note.InsertTemplatePage(0, file.get());
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(note.GetPage(0), inserted);

    // A refused insert and a file of the other orientation leave no template folder behind.
    const std::vector<std::string> before = OtherFolders();
    // With three pages the valid targets are 0 to 3, so -1 and 4 lie just outside.
    for (int index : {-1, 4}) {
        Error::SetError(0);
        EXPECT_EQ(note.InsertTemplatePage(index, file.get()), nullptr) << index;
        EXPECT_EQ(Error::GetError(), E_OUT_OF_RANGE) << index;
    }
    EXPECT_EQ(note.InsertTemplatePage(0, Str(landscapeFile).get()), nullptr);
    EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    EXPECT_EQ(note.AppendTemplatePage(Str(landscapeFile).get()), nullptr);
    EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    ASSERT_EQ(note.GetPage(2), page);
    EXPECT_FALSE(note.RevertToTemplatePage(2, Str(landscapeFile).get()));
    EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    // The refused revert must not have cleared the page first, so the two objects are still there.
    EXPECT_EQ(page->GetObjectCount(true), 2);
    EXPECT_EQ(note.GetPageCount(), 3);
    // Looks only for folders that are new since the snapshot; one that has gone in the meantime is
    // no failure.
    for (const std::string& name : OtherFolders())
        EXPECT_NE(std::find(before.begin(), before.end(), name), before.end()) << name;

    // A page whose template file is gone keeps its objects.
    fs::remove(portraitFile);
    EXPECT_FALSE(note.RevertToTemplatePage(2));
    EXPECT_EQ(page->GetObjectCount(true), 2);
}

}  // namespace
