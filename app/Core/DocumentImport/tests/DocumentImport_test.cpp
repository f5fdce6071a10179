// The import of PDF documents and note files into the library, over the real Poppler, document
// library and library database, with documents made in the tests.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DbManager/DbManager.h"
#include "DocumentImport/ImportTarget.h"
#include "DocumentImport/NoteImport.h"
#include "DocumentImport/PdfPageRenderer.h"
#include "FileInfo/FileInfo.h"
#include "LibraryContext/ProgramPaths.h"
#include "LibraryDbFixture.h"
#include "PdfFixture.h"
#include "RowRefresh/RowRefresh.h"
#include "SdkText/SdkText.h"
#include "kavel_test/Files.h"
#include "kavel_test/KillAtPoint.h"
#include "kavel_test/ScratchCacheFolder.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

namespace fs = std::filesystem;
using namespace DocumentImport;
using kavel_test::Str;

// The fixture is its own watcher: context_.watcher points at it, so the paths an import announces
// land in ignored_. Tests pass context_ to the import calls and stop an import by storing false in
// running_, usually from inside a progress callback.
class DocumentImportTest : public LibraryDbTest, public ControlCore::AddIgnoreWatcherListListener {
protected:
    void SetUp() override {
        // The base set-up runs first because the folders below are built under dir().
        LibraryDbTest::SetUp();
        paths_.dataRoot = dir() / "Data";
        paths_.trashFolder = dir() / "Trash";
        paths_.scribletFolder = paths_.dataRoot + "/Scriblet";
        paths_.thumbnailCache = dir() / "thumbs";
        paths_.cacheFolder = dir() / "cache";
        // work and in have no entry in paths_: work is handed to the importer through
        // context_.workFolder, and in holds the source documents. Scriblet lies inside the data
        // root, which is why the folder listings further down expect it even when no note was
        // made.
        for (const std::string& folder :
             {paths_.dataRoot, paths_.trashFolder, paths_.scribletFolder, paths_.thumbnailCache,
              paths_.cacheFolder, dir() / "work", dir() / "in"})
            fs::create_directories(folder);
        setProgramPaths(paths_);
        // The size is read before it is changed, since the screen size is process-wide state that
        // TearDown has to put back.
        screenBefore_[0] = Orvi::System::GetScreenWidth();
        screenBefore_[1] = Orvi::System::GetScreenHeight();
        Orvi::System::SetScreenSize(1080, 1920);
        // The context holds a pointer to the flag and not a copy, so a change made in the middle
        // of an import is seen by the running import.
        context_.running = &running_;
        context_.cacheFolder = paths_.cacheFolder;
        context_.workFolder = dir() / "work";
        context_.watcher = this;
        // The position is stored before the hook runs, so the report that triggers a cancel is
        // itself in positions_.
        context_.progress = [this](int position) {
            positions_.push_back(position);
            if (onProgress) onProgress(position);
        };
    }
    void TearDown() override {
        // Screen size and program paths outlive a test object, so both are put back here;
        // otherwise the next test in the process would start with folders of this one.
        Orvi::System::SetScreenSize(screenBefore_[0], screenBefore_[1]);
        setProgramPaths(ProgramPaths::defaults());
        LibraryDbTest::TearDown();
    }

    void addSyncIgnorePath(std::string) override {}
    // Paths are kept in order of arrival, duplicates included, so tests search the list and do not
    // compare it whole.
    void addIgnorePath(std::string path) override { ignored_.push_back(path); }

    std::string data() const { return paths_.dataRoot; }
    std::string In(const std::string& name) const { return dir() / ("in/" + name); }

    // A note of the pages written at the path with the document library.
    void WriteNote(const std::string& path, int pages, int w = 450, int h = 800) {
        // A failed ASSERT in this helper returns from the helper and not from the calling test,
        // which then goes on without the note and fails at a later check.
        Orvi::NoteDoc note;
        ASSERT_TRUE(note.Construct(Str(paths_.cacheFolder).get(), w, h));
        for (int i = 0; i < pages; ++i) ASSERT_NE(note.AppendPage(), nullptr);
        ASSERT_TRUE(note.Save(Str(path).get()));
        note.Close(true);
    }
    // Pages of the note file on disk, -1 when it does not open.
    int NotePages(const std::string& path) const {
        // The note is opened read only, as tests count its pages and also compare the file byte
        // for byte with an earlier copy.
        Orvi::NoteDoc note;
        if (!note.Construct(Str(paths_.cacheFolder).get(), Str(path).get(), nullptr, 1080,
                            Orvi::NoteDoc::MODE_READ_ONLY, true))
            return -1;
        // The count is taken while the document is open; Close comes after the last use of it.
        const int pages = note.GetPageCount();
        note.Close(true);
        return pages;
    }
    // The page count of the note's live row, -1 without one.
    static int RowPages(const std::string& path) {
        // This reads the database and NotePages reads the file, so comparing the two shows whether
        // the row matches the note on disk. -1 keeps a missing row apart from a row that counts
        // zero pages.
        FileRecord row;
        return FileInfo::getFileRecord(path, row) ? row.InnerNoteCount : -1;
    }
    // Files left in a folder, hidden ones included.
    static std::vector<std::string> Entries(const std::string& folder) {
        std::vector<std::string> names;
        // With the error_code form, a folder that cannot be opened gives an empty list and no
        // exception, so an empty result alone does not prove that the folder exists.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted by byte value. Upper case comes
        // before lower case, hence "Scriblet" ahead of "n.kvx" in the expected lists, and a name
        // with a leading dot would come before both.
        std::sort(names.begin(), names.end());
        return names;
    }

    kavel_test::ScratchCacheFolder sdkCache_;
    ProgramPaths paths_;
    int screenBefore_[2] = {0, 0};
    // Atomic because the callbacks write it while threads drawing pages may be reading it.
    std::atomic<bool> running_{true};
    ImportContext context_;
    // The list grows over all imports of one test and is not cleared between them, so checks on
    // its front or its sorting hold only where a test imports once.
    std::vector<int> positions_;
    std::vector<std::string> ignored_;
    // Optional hook, empty by default. One that captures locals by reference must be reset before
    // those locals go out of scope.
    std::function<void(int)> onProgress;
};

// ---- Rendering

TEST(PdfPageSize, PagesAreRenderedAtTheirOwnSizeCappedOnEachSideAndInArea) {
    // Page sides are in points, 72 to the inch, and pixel sides are cut, not rounded: 595 x 100 /
    // 72 = 826.4 gives 826. For 20000 x 500 the long side would be 27777 and is held at 16384; the
    // short side shrinks by the same factor, 500 x 16384 / 20000 = 409.6, giving 409. Zero and
    // negative sides come out as 1, so a picture always has at least one pixel.
    const struct {
        double w, h;
        int width, height;
    } cases[] = {
        {595, 842, 826, 1169},       // A4 at 100 dpi
        {842, 595, 1169, 826},       // landscape
        {420, 595, 583, 826},        // A5
        {20000, 500, 16384, 409},    // one side capped, the other scaled with it
        {20000, 20000, 8192, 8192},  // the area capped
        {0, 0, 1, 1},
        {-5, 1e300, 1, 16384},
    };
    for (const auto& c : cases) {
        int width = 0;
        int height = 0;
        pagePictureSize(c.w, c.h, kRenderDpi, width, height);
        EXPECT_EQ(width, c.width) << c.w << " x " << c.h;
        EXPECT_EQ(height, c.height) << c.w << " x " << c.h;
        // The product is taken in 64 bits, so sides that escaped the caps would fail this check
        // and not overflow an int.
        EXPECT_LE(int64_t(width) * height, kMaxPicturePixels);
    }
}

TEST_F(DocumentImportTest, EveryPageIsRenderedAtItsOwnSizeInPageOrder) {
    const std::string pdf = In("mixed.pdf");
    // Portrait, landscape and a smaller page are mixed, so a size carried over from the page
    // before, or sides swapped, shows up as a wrong width.
    pdf_test::WritePdf(pdf, {{595, 842}, {842, 595}, {420, 595}});
    PageRendering rendering;
    std::vector<std::pair<int, int>> steps;
    ASSERT_EQ(generateDocumentPageThumbnails(pdf, running_, dir() / "work", rendering,
                                             [&](int done, int total) {
                                                 // The list is filled without a lock, which relies on
                                                 // the reports arriving one at a time.
                                                 steps.push_back({done, total});
                                             }),
              kRendered);
    // An ASSERT and not an EXPECT, because the loop below indexes three pictures.
    ASSERT_EQ(rendering.pictures.size(), 3u);
    EXPECT_EQ(rendering.documentPages, 3);
    const int sizes[][2] = {{826, 1169}, {1169, 826}, {583, 826}};
    for (size_t i = 0; i < 3; ++i) {
        const PagePicture& p = rendering.pictures[i];
        EXPECT_EQ(fs::path(p.path).filename().string(), "page-000" + std::to_string(i) + ".jpg");
        EXPECT_EQ(p.width, sizes[i][0]);
        EXPECT_EQ(p.height, sizes[i][1]);
        EXPECT_FALSE(p.blank);
        // The file is a JPEG picture of that size.
        Orvi::Bitmap* bitmap = Orvi::BitmapFactory::CreateBitmap(Str(p.path).get());
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->GetWidth(), p.width);
        EXPECT_EQ(bitmap->GetHeight(), p.height);
        Orvi::BitmapFactory::DestroyBitmap(bitmap);
        // A JPEG file starts with the two bytes FF D8, so this tells the format from the bytes and
        // not from the file's extension.
        EXPECT_EQ(kavel_test::ReadFile(p.path).substr(0, 2), std::string("\xFF\xD8"));
    }
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
}

// One bad page does not fail the document: the result is still kRendered and the page count stays
// whole, so later pages keep their index.
TEST_F(DocumentImportTest, ADamagedPageAmongGoodOnesStillGivesEveryPicture) {
    const std::string pdf = In("bad-page.pdf");
    kavel_test::WriteFile(pdf, pdf_test::PdfWithABadPage());
    PageRendering rendering;
    ASSERT_EQ(generateDocumentPageThumbnails(pdf, running_, dir() / "work", rendering), kRendered);
    ASSERT_EQ(rendering.pictures.size(), 3u);
    // Pages 0 and 2 are the good ones around the damaged page. For page 1 only the existence of a
    // picture file is required, not a size.
    EXPECT_EQ(rendering.pictures[0].width, 200);
    EXPECT_EQ(rendering.pictures[2].width, 200);
    for (const PagePicture& p : rendering.pictures) EXPECT_TRUE(kavel_test::Exists(p.path));
}

TEST_F(DocumentImportTest, AHugePageIsRenderedWithinTheCap) {
    const std::string pdf = In("huge.pdf");
    // The width would be 20000 x 100 / 72 = 27777 pixels, well over the side cap, while the height
    // stays small, so it is the side cap that acts here and not the area cap.
    pdf_test::WritePdf(pdf, {{20000, 300}});
    PageRendering rendering;
    ASSERT_EQ(generateDocumentPageThumbnails(pdf, running_, dir() / "work", rendering), kRendered);
    ASSERT_EQ(rendering.pictures.size(), 1u);
    EXPECT_LE(rendering.pictures[0].width, kMaxPictureSide);
    // The lower bound shows that the page is scaled to the cap and not far below it; two pixels
    // are left for rounding.
    EXPECT_GE(rendering.pictures[0].width, kMaxPictureSide - 2);
    EXPECT_FALSE(rendering.pictures[0].blank);
}

// Damaged and hostile documents: a failure status or no pages, never a crash.
TEST_F(DocumentImportTest, BadDocumentsFailWithoutPictures) {
    // The good document serves as raw material: its bytes are cut at nine places further down.
    const std::string good = In("good.pdf");
    pdf_test::WritePdf(good, pdf_test::Pages(2, 144, 72));
    const std::string bytes = kavel_test::ReadFile(good);
    std::vector<std::pair<std::string, std::string>> documents = {
        {"empty", ""},
        {"no pages", pdf_test::NoPagePdf()},
        {"not a pdf", "PK\x03\x04 this is a zip, not a document"},
    };
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    documents.push_back({"random bytes", noise});
    // With a valid header in front, the noise gets past a check of the first bytes and reaches the
    // parser behind it.
    documents.push_back({"random after the header", "%PDF-1.4\n" + noise});
    // The size is multiplied before it is divided, so the cuts stay close to true tenths: for 1005
    // bytes, 1005 x 3 / 10 = 301, while dividing first would give 300.
    for (int tenth = 1; tenth < 10; ++tenth)
        documents.push_back({"cut at " + std::to_string(tenth) + "/10",
                             bytes.substr(0, bytes.size() * tenth / 10)});
    // Each round writes over the same bad.pdf but starts with a fresh PageRendering, so pictures
    // listed in one round cannot count for the next.
    for (const auto& [name, content] : documents) {
        SCOPED_TRACE(name);
        const std::string path = In("bad.pdf");
        kavel_test::WriteFile(path, content);
        PageRendering rendering;
        const int result =
            generateDocumentPageThumbnails(path, running_, dir() / "work", rendering);
        // A cut document may still give the pages Poppler can reconstruct, whole pictures each.
        if (result == kRendered) {
            for (const PagePicture& p : rendering.pictures) EXPECT_TRUE(kavel_test::Exists(p.path));
        } else {
            EXPECT_EQ(result, kLoadFailed);
            EXPECT_TRUE(rendering.pictures.empty());
        }
        // For these three the outcome is fixed. Noise behind a header and the cut documents may go
        // either way, so they are held only to the general rule above.
        if (name == "empty" || name == "random bytes" || name == "not a pdf") {
            EXPECT_EQ(result, kLoadFailed);
        }
        // A document without pages is rendered successfully with no pictures. Telling the user's
        // import apart from a success is left to importPdfDocument, which answers kPdfNoPages for
        // the same bytes.
        if (name == "no pages") {
            EXPECT_EQ(result, kRendered);
            EXPECT_TRUE(rendering.pictures.empty());
        }
    }
}

// A locked document has its own status, distinct from kLoadFailed, which importPdfDocument passes
// on as kPdfLocked.
TEST_F(DocumentImportTest, APasswordProtectedDocumentIsOnlyAskedWhetherItIsLocked) {
    const std::string pdf = In("locked.pdf");
    kavel_test::WriteFile(pdf, pdf_test::PasswordPdf());
    PageRendering rendering;
    EXPECT_EQ(generateDocumentPageThumbnails(pdf, running_, dir() / "work", rendering),
              kPasswordProtected);
    EXPECT_TRUE(rendering.pictures.empty());
}

TEST_F(DocumentImportTest, NoFileButARegularOneIsRead) {
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here,
    // so code that opened it without looking at its type first would hang.
    const std::string fifo = In("pipe.pdf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The link leads to a device that yields bytes without end; reading it until end of file would
    // never finish. The check therefore has to look at the link's target and not only at the link.
    const std::string zero = In("zero.pdf");
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    for (const std::string& path : {fifo, zero, In("missing.pdf"), dir() / "in"}) {
        SCOPED_TRACE(path);
        PageRendering rendering;
        EXPECT_EQ(generateDocumentPageThumbnails(path, running_, dir() / "work", rendering),
                  kLoadFailed);
        EXPECT_FALSE(isRegularSourceFile(path));
        // The copy shares running_ and the watcher through its pointers, and its progress callback
        // still records into this fixture.
        ImportContext context = context_;
        EXPECT_EQ(importNoteFile(data() + "/n.kvx", path, context).status,
                  EntryStatus::kSourceFailed);
        EXPECT_FALSE(kavel_test::Exists(data() + "/n.kvx"));
    }
    // Not even a hidden temporary file may be left beside the destination, and Entries lists
    // hidden names too.
    EXPECT_EQ(Entries(data()), (std::vector<std::string>{"Scriblet"}));
}

// ---- PDF documents made into notes

TEST_F(DocumentImportTest, AOnePageDocumentBecomesAOnePageNoteWithItsPageAsBackground) {
    const std::string pdf = In("one.pdf");
    pdf_test::WritePdf(pdf, {{420, 595}});
    const std::string note = data() + "/one.kvx";
    const EntryOutcome outcome = importPdfDocument(note, pdf, context_);
    ASSERT_EQ(outcome.status, EntryStatus::kImported);
    EXPECT_EQ(outcome.importedPages, 1);
    EXPECT_EQ(outcome.droppedPages, 0);
    Orvi::NoteDoc doc;
    ASSERT_TRUE(doc.Construct(Str(paths_.cacheFolder).get(), Str(note).get(), nullptr, 1080,
                              Orvi::NoteDoc::MODE_READ_ONLY, true));
    ASSERT_EQ(doc.GetPageCount(), 1);
    EXPECT_EQ(doc.GetOrientation(), Orvi::ORIENTATION_PORTRAIT);
    EXPECT_EQ(utf8Of(doc.GetTemplateUri()), kPdfTemplateUri);
    EXPECT_EQ(doc.GetExtraDataInt(Str(kOpenStateKey).get()), 1);
    // The page is used only while the document is open and is not deleted here; everything needed
    // from it is checked before Close.
    Orvi::PageDoc* page = doc.GetPage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetBackgroundImageMode(), Orvi::PageDoc::BACKGROUND_IMAGE_MODE_FIT);
    EXPECT_EQ(utf8Of(page->GetTemplateUri()), kPdfTemplateUri);
    ASSERT_NE(page->GetBackgroundImage(), nullptr);
    // 420 points x 100 / 72 = 583.3, cut to 583: the background is the rendered picture at its own
    // size, not one scaled to the screen.
    EXPECT_EQ(page->GetBackgroundImage()->GetWidth(), 583);
    doc.Close(true);
    // In the library, with its row; the destination was announced to the watcher; nothing of
    // the conversion is left.
    EXPECT_EQ(RowPages(note), 1);
    // The import may announce other paths as well, so the test only asks that the final note path
    // is among them.
    EXPECT_NE(std::find(ignored_.begin(), ignored_.end(), note), ignored_.end());
    EXPECT_EQ(Entries(data()), (std::vector<std::string>{"Scriblet", "one.kvx"}));
    EXPECT_TRUE(Entries(dir() / "work").empty());
    // 0 to 40 rendering, 40 to 60 pages, then the rows, ending at 100.
    ASSERT_FALSE(positions_.empty());
    // With one page, the first report already closes the rendering range: 1 of 1 in 0 to 40 is 40.
    EXPECT_EQ(positions_.front(), 40);
    EXPECT_EQ(positions_.back(), 100);
    // is_sorted accepts equal neighbours, so a position may be repeated but may not go back.
    EXPECT_TRUE(std::is_sorted(positions_.begin(), positions_.end()));
}

// Every page of the document becomes a page of the note in its order, each with its own
// picture as its background, and the library's page rows name the note's pages in that order.
TEST_F(DocumentImportTest, EachPageOfTheDocumentIsAPageOfTheNoteInOrder) {
    const std::string pdf = In("five.pdf");
    // The five widths differ, at 583, 694, 416, 826 and 500 pixels, so two pages in the wrong
    // order cannot pass the comparison of widths.
    const std::vector<pdf_test::PageSize> sizes = {
        {420, 595}, {500, 700}, {300, 420}, {595, 842}, {360, 500}};
    pdf_test::WritePdf(pdf, sizes);
    const std::string note = data() + "/five.kvx";
    const EntryOutcome outcome = importPdfDocument(note, pdf, context_);
    ASSERT_EQ(outcome.status, EntryStatus::kImported);
    EXPECT_EQ(outcome.importedPages, 5);
    Orvi::NoteDoc doc;
    ASSERT_TRUE(doc.Construct(Str(paths_.cacheFolder).get(), Str(note).get(), nullptr, 1080,
                              Orvi::NoteDoc::MODE_READ_ONLY, true));
    ASSERT_EQ(doc.GetPageCount(), 5);
    std::vector<std::string> ids;
    std::vector<int> widths;
    for (int i = 0; i < 5; ++i) {
        Orvi::PageDoc* page = doc.GetPage(i);
        ASSERT_NE(page, nullptr);
        // The ids are copied out as strings, since they are compared with the database rows after
        // the document has been closed.
        ids.push_back(utf8Of(page->GetId()));
        EXPECT_EQ(page->GetBackgroundImageMode(), Orvi::PageDoc::BACKGROUND_IMAGE_MODE_FIT);
        EXPECT_EQ(utf8Of(page->GetTemplateUri()), kPdfTemplateUri);
        ASSERT_NE(page->GetBackgroundImage(), nullptr);
        widths.push_back(page->GetBackgroundImage()->GetWidth());
    }
    doc.Close(true);
    std::vector<int> expected;
    for (const auto& [w, h] : sizes) {
        int width = 0;
        int height = 0;
        pagePictureSize(w, h, kRenderDpi, width, height);
        expected.push_back(width);
    }
    EXPECT_EQ(widths, expected);
    std::vector<PageInfoRecord> rows;
    ASSERT_TRUE(DbManager::getPageInfoList(note, rows));
    ASSERT_EQ(rows.size(), 5u);
    for (size_t i = 0; i < rows.size(); ++i) {
        // The rows are checked in the order they were returned, so this also requires
        // getPageInfoList to give them by rising page index.
        EXPECT_EQ(rows[i].pageIndex, int(i));
        EXPECT_EQ(rows[i].pageId, ids[i]) << i;
    }
}

// An imported note is made as a copied note is: 0644 under the umask, never mkstemp's 0600.
TEST_F(DocumentImportTest, AnImportedNoteHasTheModeOfACopiedNote) {
    const std::string pdf = In("mode.pdf");
    pdf_test::WritePdf(pdf, {{420, 595}});
    // The mode is 0644 with the umask's bits removed: 022 takes nothing more away, while 027 also
    // removes read for others and leaves 0640.
    for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{022, 0644}, {027, 0640}}) {
        // to_string writes the mask in decimal, so the files are mode18.kvx and mode23.kvx. The
        // names differ, so each round creates a new note and does not take over the mode of an
        // existing one.
        const std::string note = data() + "/mode" + std::to_string(mask) + ".kvx";
        // The umask belongs to the whole process. It is put back right after the import and before
        // any ASSERT, which could otherwise leave the test with the mask still changed.
        const mode_t old = ::umask(mask);
        const EntryOutcome outcome = importPdfDocument(note, pdf, context_);
        ::umask(old);
        ASSERT_EQ(outcome.status, EntryStatus::kImported);
        struct stat st {};
        ASSERT_EQ(::stat(note.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode) << std::oct << mask;
    }
}

// Only the first page decides for the note: the second document has a landscape page and a square
// one after a portrait page and is still portrait.
TEST_F(DocumentImportTest, TheNoteTakesTheFirstPagesSizeAndOrientation) {
    const struct {
        std::vector<pdf_test::PageSize> pages;
        Orvi::Orientation orientation;
    } cases[] = {
        {{{842, 595}, {595, 842}}, Orvi::ORIENTATION_LANDSCAPE},
        {{{595, 842}, {842, 595}, {300, 300}}, Orvi::ORIENTATION_PORTRAIT},
    };
    for (const auto& c : cases) {
        const std::string pdf = In("doc.pdf");
        pdf_test::WritePdf(pdf, c.pages);
        // Both rounds use the same note path, so the second import also replaces the note of the
        // first.
        const std::string note = data() + "/doc.kvx";
        ASSERT_EQ(importPdfDocument(note, pdf, context_).status, EntryStatus::kImported);
        Orvi::NoteDoc doc;
        ASSERT_TRUE(doc.Construct(Str(paths_.cacheFolder).get(), Str(note).get(), nullptr, 1080,
                                  Orvi::NoteDoc::MODE_READ_ONLY, true));
        EXPECT_EQ(doc.GetOrientation(), c.orientation);
        ASSERT_EQ(doc.GetPageCount(), int(c.pages.size()));
        // Each page keeps the picture of its own page.
        for (int i = 0; i < doc.GetPageCount(); ++i) {
            int w = 0;
            int h = 0;
            pagePictureSize(c.pages[i].first, c.pages[i].second, kRenderDpi, w, h);
            const Orvi::Bitmap* background = doc.GetPage(i)->GetBackgroundImage();
            ASSERT_NE(background, nullptr);
            // One pixel of tolerance is allowed on each side of the background, while the
            // rendering tests demand the exact size.
            EXPECT_NEAR(background->GetWidth(), w, 1) << i;
            EXPECT_NEAR(background->GetHeight(), h, 1) << i;
        }
        doc.Close(true);
    }
}

TEST_F(DocumentImportTest, ADocumentOverTheNotesPageLimitGivesItsFirstPages) {
    const std::string pdf = In("long.pdf");
    // Pages of 36 x 36 points become pictures of 50 x 50 pixels, which keeps a document beyond the
    // page limit cheap to draw.
    pdf_test::WritePdf(pdf, pdf_test::Pages(kNotePageLimit + 100, 36, 36));
    const std::string note = data() + "/long.kvx";
    const EntryOutcome outcome = importPdfDocument(note, pdf, context_);
    ASSERT_EQ(outcome.status, EntryStatus::kImported);
    // documentPages keeps the true length of the document, so imported and dropped pages add up to
    // it.
    EXPECT_EQ(outcome.documentPages, kNotePageLimit + 100);
    EXPECT_EQ(outcome.importedPages, kNotePageLimit);
    EXPECT_EQ(outcome.droppedPages, 100);
    EXPECT_EQ(NotePages(note), kNotePageLimit);
    EXPECT_EQ(RowPages(note), kNotePageLimit);
}

// Each failure has to clear up in three places: the data folder, the work folder and the database.
TEST_F(DocumentImportTest, FailingDocumentsLeaveNoNote) {
    const struct {
        const char* name;
        std::string bytes;
        EntryStatus status;
    } cases[] = {
        {"locked", pdf_test::PasswordPdf(), EntryStatus::kPdfLocked},
        {"no pages", pdf_test::NoPagePdf(), EntryStatus::kPdfNoPages},
        {"damaged", "%PDF-1.4\nnothing here", EntryStatus::kPdfNoPages},
        {"empty", "", EntryStatus::kPdfFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = In("bad.pdf");
        kavel_test::WriteFile(pdf, c.bytes);
        // The same destination serves every round, so a note or row left by one failing document
        // would show in the rounds after it as well.
        const EntryOutcome outcome = importPdfDocument(data() + "/bad.kvx", pdf, context_);
        if (std::string(c.name) == "damaged") {
            // Poppler either refuses it or loads it without pages.
            EXPECT_TRUE(outcome.status == EntryStatus::kPdfNoPages ||
                        outcome.status == EntryStatus::kPdfFailed);
        } else {
            EXPECT_EQ(outcome.status, c.status);
        }
        EXPECT_EQ(Entries(data()), (std::vector<std::string>{"Scriblet"}));
        EXPECT_TRUE(Entries(dir() / "work").empty());
        EXPECT_EQ(RowPages(data() + "/bad.kvx"), -1);
    }
}

TEST_F(DocumentImportTest, ANotebookThatDoesNotConvertLeavesNoNote) {
    const std::string note = data() + "/book.kvx";
    // An existing note stands at the destination, so a failing conversion has something to damage.
    // kInserted confirms that it had no row before.
    WriteNote(note, 2);
    ASSERT_EQ(RowRefresh::refreshFileRecord(note), RowRefresh::kInserted);
    const std::string before = kavel_test::ReadFile(note);
    // An empty file and a short one that starts with a zip signature. Both are regular files, so
    // they pass the check of the source and fail in the conversion, hence kNotebookFailed; the
    // missing file below stops earlier with kSourceFailed.
    for (const std::string& bytes : {std::string(), std::string("PK\x03\x04 cut short")}) {
        const std::string zbk = In("book.zbk");
        kavel_test::WriteFile(zbk, bytes);
        EXPECT_EQ(importNotebookFile(note, zbk, context_).status, EntryStatus::kNotebookFailed);
        EXPECT_EQ(kavel_test::ReadFile(note), before);
        EXPECT_EQ(RowPages(note), 2);
        EXPECT_EQ(Entries(data()), (std::vector<std::string>{"Scriblet", "book.kvx"}));
    }
    EXPECT_EQ(importNotebookFile(note, In("missing.zbk"), context_).status,
              EntryStatus::kSourceFailed);
}

// Pages are drawn on several threads: each picture is its own page's, at its size and with its
// colours, and every page is reported once, in order.
TEST_F(DocumentImportTest, ManyPagesEachGetTheirOwnPicture) {
    const std::string pdf = In("many.pdf");
    constexpr int kCount = 13;
    std::vector<pdf_test::PageSize> sizes;
    // Page i is 144 + 36i points wide, that is 200 + 50i pixels, so every page has its own size
    // and a picture given to the wrong page is found by its width.
    for (int i = 0; i < kCount; ++i) sizes.push_back({144.0 + 36 * i, 200.0 + 20 * i});
    pdf_test::WritePdf(pdf, sizes);
    PageRendering rendering;
    std::vector<std::pair<int, int>> steps;
    std::vector<std::string> ready;  // the pictures handed over while drawing, in order
    ASSERT_EQ(generateDocumentPageThumbnails(
                  pdf, running_, dir() / "work", rendering,
                  [&](int done, int total) {
                      steps.push_back({done, total});
                  },
                  [&](int index, int count, const PagePicture& picture) {
                      // The index must equal the number of pictures received so far. That proves
                      // the hand-over follows page order without gaps or repeats, even though the
                      // threads may finish pages in another order.
                      EXPECT_EQ(index, int(ready.size()));
                      EXPECT_EQ(count, kCount);
                      // Written whole before it is handed over.
                      EXPECT_EQ(kavel_test::ReadFile(picture.path).substr(0, 2),
                                std::string("\xFF\xD8"));
                      ready.push_back(picture.path);
                      // True means the picture was taken; false would stop the rendering.
                      return true;
                  }),
              kRendered);
    ASSERT_EQ(rendering.pictures.size(), size_t{kCount});
    ASSERT_EQ(ready.size(), size_t{kCount});
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(ready[size_t(i)], rendering.pictures[size_t(i)].path);
    std::vector<std::pair<int, int>> expectedSteps;
    for (int i = 0; i < kCount; ++i) {
        expectedSteps.push_back({i + 1, kCount});
        const PagePicture& p = rendering.pictures[size_t(i)];
        char name[32];
        // The number is padded to four digits, so page 12 is page-0012.jpg.
        std::snprintf(name, sizeof name, "page-%04d.jpg", i);
        EXPECT_EQ(fs::path(p.path).filename().string(), name);
        int width = 0;
        int height = 0;
        pagePictureSize(sizes[size_t(i)].first, sizes[size_t(i)].second, kRenderDpi, width, height);
        EXPECT_EQ(p.width, width) << i;
        EXPECT_EQ(p.height, height) << i;
        Orvi::Bitmap* bitmap = Orvi::BitmapFactory::CreateBitmap(Str(p.path).get());
        ASSERT_NE(bitmap, nullptr) << i;
        EXPECT_EQ(bitmap->GetWidth(), width) << i;
        EXPECT_EQ(bitmap->GetHeight(), height) << i;
        // The band of page i: green 0.3 + 0.1 x (i mod 5); outside it the page is white.
        const int band = bitmap->GetPixel(30, 30);
        // Green is bits 8 to 15 of the pixel value.
        const int green = (band >> 8) & 0xFF;
        // For page 7, 7 mod 5 is 2, so green is 0.5 and the expected value is 0.5 x 255 + 0.5 =
        // 128. The tolerance of 6 allows for JPEG loss. The colour repeats every five pages, and
        // pages that share one are told apart by their size.
        EXPECT_NEAR(green, int((0.3 + 0.1 * (i % 5)) * 255 + 0.5), 6) << i;
        EXPECT_EQ(bitmap->GetPixel(width - 3, 3) & 0xFFFFFF, 0xFFFFFF) << i;
        Orvi::BitmapFactory::DestroyBitmap(bitmap);
    }
    EXPECT_EQ(steps, expectedSteps);
}

// A cancel stops every thread: no page is reported after it and the result is a cancel.
TEST_F(DocumentImportTest, ACancelWhileDrawingStopsAfterThePageThatSawIt) {
    const std::string pdf = In("long.pdf");
    pdf_test::WritePdf(pdf, pdf_test::Pages(40, 144, 144));
    PageRendering rendering;
    std::vector<int> steps;
    EXPECT_EQ(generateDocumentPageThumbnails(pdf, running_, dir() / "work", rendering,
                                             [&](int done, int) {
                                                 steps.push_back(done);
                                                 // The flag is cleared inside the report itself, so
                                                 // the next report would already be one too many.
                                                 if (done == 3) running_ = false;
                                             }),
              kCancelled);
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
    // The number of pictures is not fixed: other threads may have finished further pages before
    // they saw the flag. It is only certain that the document was not drawn to its end.
    EXPECT_LT(rendering.pictures.size(), 40u);
}

// A receiver still busy with the first picture while every page is drawn gets every picture
// after it, and every page is reported.
TEST_F(DocumentImportTest, AReceiverSlowerThanTheDrawingStillGetsEveryPicture) {
    const std::string pdf = In("slow.pdf");
    constexpr int kCount = 9;
    pdf_test::WritePdf(pdf, pdf_test::Pages(kCount, 144, 144));
    PageRendering rendering;
    std::vector<int> steps, taken;
    // Looks at the folder itself for the picture files, since the receiver is told of only one
    // picture at a time.
    const auto allWritten = [&] {
        for (int i = 0; i < kCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/page-%04d.jpg", i);
            if (!kavel_test::Exists(dir() / ("work" + std::string(name)))) return false;
        }
        return true;
    };
    ASSERT_EQ(
        generateDocumentPageThumbnails(
            pdf, running_, dir() / "work", rendering, [&](int done, int) { steps.push_back(done); },
            [&](int index, int, const PagePicture&) {
                // Were the drawing to wait for the receiver after a few pages, the files would not
                // all appear while the first call is held, and the check after the wait would
                // fail.
                if (index == 0) {
                    // Held until the drawing threads have written every picture.
                    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                    while (!allWritten() && std::chrono::steady_clock::now() < end)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    EXPECT_TRUE(allWritten());
                }
                taken.push_back(index);
                return true;
            }),
        kRendered);
    std::vector<int> all;
    for (int i = 0; i < kCount; ++i) all.push_back(i);
    EXPECT_EQ(taken, all);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), kCount);
    EXPECT_EQ(rendering.pictures.size(), size_t{kCount});
}

// A picture the receiver does not take stops the rendering: no later picture is handed over.
TEST_F(DocumentImportTest, APictureNotTakenStopsTheRendering) {
    const std::string pdf = In("refused.pdf");
    pdf_test::WritePdf(pdf, pdf_test::Pages(30, 144, 144));
    // First, middle and last page. Refusing page 29 of 30 shows that a refusal counts even when
    // nothing is left to draw: the result is still kCancelled.
    for (const int refuseAt : {0, 4, 29}) {
        SCOPED_TRACE(refuseAt);
        PageRendering rendering;
        std::vector<int> taken;
        // The empty braces stand for no progress callback, so the rendering must work with a
        // receiver alone.
        EXPECT_EQ(generateDocumentPageThumbnails(pdf, running_, dir() / "work", rendering, {},
                                                 [&](int index, int, const PagePicture&) {
                                                     taken.push_back(index);
                                                     return index != refuseAt;
                                                 }),
                  kCancelled);
        ASSERT_FALSE(taken.empty());
        // The refused picture is the last one offered, and the count below rules out skipped or
        // repeated pages before it.
        EXPECT_EQ(taken.back(), refuseAt);
        EXPECT_EQ(int(taken.size()), refuseAt + 1);
    }
}

// A page whose picture cannot be written fails the rendering, whichever thread drew it; the
// pictures given are only those of the pages before the first gap.
TEST_F(DocumentImportTest, APictureThatCannotBeWrittenFailsTheRendering) {
    const std::string pdf = In("eight.pdf");
    pdf_test::WritePdf(pdf, pdf_test::Pages(8, 144, 144));
    // A folder standing at the sixth picture's name makes writing that file fail. Unlike taking
    // away permissions, this also works when the tests run as root.
    fs::create_directories(dir() / "work/page-0005.jpg");
    PageRendering rendering;
    EXPECT_EQ(generateDocumentPageThumbnails(pdf, running_, dir() / "work", rendering),
              kWriteFailed);
    // Pages 6 and 7 may have been drawn by other threads, but they lie behind the gap and must not
    // be listed. Fewer than five is allowed, as the failure can stop the earlier pages too.
    EXPECT_LE(rendering.pictures.size(), 5u);
    for (size_t i = 0; i < rendering.pictures.size(); ++i)
        EXPECT_TRUE(kavel_test::Exists(rendering.pictures[i].path)) << i;
}

// ---- Cancel and replacing

TEST_F(DocumentImportTest, CancelWhileRenderingLeavesNothing) {
    const std::string pdf = In("doc.pdf");
    pdf_test::WritePdf(pdf, pdf_test::Pages(5, 144, 144));
    onProgress = [this](int position) {
        // Rendering covers 0 to 40, so the second page of five is reported at 40 x 2 / 5 = 16.
        if (position >= 16) running_ = false;  // the second page of five
    };
    const EntryOutcome outcome = importPdfDocument(data() + "/doc.kvx", pdf, context_);
    EXPECT_EQ(outcome.status, EntryStatus::kCancelled);
    EXPECT_EQ(Entries(data()), (std::vector<std::string>{"Scriblet"}));
    EXPECT_TRUE(Entries(dir() / "work").empty());
    std::string seen;
    for (int p : positions_) seen += std::to_string(p) + " ";
    // 40 is the end of the rendering range, so a last position below it shows that the import did
    // not go on to build the note. At least one position exists, because the cancel itself comes
    // from a report.
    EXPECT_LT(positions_.back(), 40) << seen;
}

// Cancel at each step of an import, for a new destination and over an existing note: the old
// note and its rows are as they were, or there is no note and no row.
TEST_F(DocumentImportTest, CancelAtAnyStepLeavesTheDestinationAsItWas) {
    const std::string pdf = In("doc.pdf");
    pdf_test::WritePdf(pdf, pdf_test::Pages(3, 144, 144));
    const std::string source = In("source.kvx");
    WriteNote(source, 4);
    for (bool existing : {false, true}) {
        for (bool fromPdf : {false, true}) {
            // The loop has no end of its own: cancelAt grows until an import finishes in spite of
            // the cancel, which means that every report before it has been tried as a cancel
            // point.
            for (int cancelAt = 1;; ++cancelAt) {
                SCOPED_TRACE(std::string(existing ? "over a note, " : "new, ") +
                             (fromPdf ? "pdf, " : "note, ") + std::to_string(cancelAt));
                const std::string note = data() + "/n.kvx";
                fs::remove(note);
                // The connection is closed before the database file is removed; an open one would
                // go on using the deleted file, and rows of the round before would still be found.
                DbManager::closeThreadConnection();
                fs::remove(dbPath());
                if (existing) {
                    WriteNote(note, 2);
                    ASSERT_EQ(RowRefresh::refreshFileRecord(note), RowRefresh::kInserted);
                }
                const std::string before = existing ? kavel_test::ReadFile(note) : "";
                // The round before left the flag false, and without this the import would be
                // cancelled from the start.
                running_ = true;
                int reports = 0;
                onProgress = [&](int) {
                    // Equality clears the flag at exactly one report, and nothing sets it again
                    // during the import.
                    if (++reports == cancelAt) running_ = false;
                };
                const EntryOutcome outcome = fromPdf ? importPdfDocument(note, pdf, context_)
                                                     : importNoteFile(note, source, context_);
                // The hook refers to reports and cancelAt, which end with the round, so it is
                // removed before they do.
                onProgress = nullptr;
                if (outcome.status == EntryStatus::kImported) {
                    // Only the report of the end came after the cancel could be seen.
                    EXPECT_EQ(positions_.back(), 100);
                    EXPECT_EQ(NotePages(note), fromPdf ? 3 : 4);
                    EXPECT_EQ(RowPages(note), fromPdf ? 3 : 4);
                    break;
                }
                // Any other status is a real failure, and the ASSERT also leaves the otherwise
                // endless loop.
                ASSERT_EQ(outcome.status, EntryStatus::kCancelled);
                if (existing) {
                    EXPECT_EQ(kavel_test::ReadFile(note), before);
                    EXPECT_EQ(RowPages(note), 2);
                    EXPECT_EQ(Entries(data()), (std::vector<std::string>{"Scriblet", "n.kvx"}));
                } else {
                    EXPECT_FALSE(kavel_test::Exists(note));
                    EXPECT_EQ(RowPages(note), -1);
                    EXPECT_EQ(Entries(data()), (std::vector<std::string>{"Scriblet"}));
                }
                EXPECT_TRUE(Entries(dir() / "work").empty());
                // An upper bound, so an import that is cancelled at every step cannot keep the
                // test running for ever.
                ASSERT_LT(cancelAt, 200);
            }
        }
    }
}

// Two imports this close together usually share a modification time in whole seconds. A row
// renewed only when that time changes would keep the first note's 3 pages, while the file has 4.
TEST_F(DocumentImportTest, ANoteReplacedInTheSameSecondGetsItsOwnRows) {
    const std::string pdf = In("doc.pdf");
    pdf_test::WritePdf(pdf, pdf_test::Pages(3, 144, 144));
    const std::string source = In("source.kvx");
    WriteNote(source, 4);
    const std::string note = data() + "/doc.kvx";
    ASSERT_EQ(importPdfDocument(note, pdf, context_).status, EntryStatus::kImported);
    ASSERT_EQ(importNoteFile(note, source, context_).status, EntryStatus::kImported);
    EXPECT_EQ(NotePages(note), 4);
    EXPECT_EQ(RowPages(note), 4);
    EXPECT_EQ(Entries(data()), (std::vector<std::string>{"Scriblet", "doc.kvx"}));
}

TEST_F(DocumentImportTest, ACopyThatFailsHalfWayLeavesTheOldNote) {
    const std::string source = In("source.kvx");
    WriteNote(source, 30, 1080, 1920);
    const std::string note = data() + "/n.kvx";
    WriteNote(note, 2);
    ASSERT_EQ(RowRefresh::refreshFileRecord(note), RowRefresh::kInserted);
    const std::string before = kavel_test::ReadFile(note);
    // The source must exceed the limit set below, or the copy would succeed and the test would
    // prove nothing.
    ASSERT_GT(fs::file_size(source), 2048u);
    // The child process should not inherit an open database connection, so it is closed first and
    // each side opens its own.
    DbManager::closeThreadConnection();
    // The limit is set in a child because a lowered hard limit cannot be raised again without
    // privilege and would spoil later tests.
    const int status = kavel_test::RunInChild([&] {
        // A disk that takes no more than 2 KB a file.
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit returns an error and does not kill the
        // process, so the import can notice it and answer kWriteFailed.
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = 2048;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const EntryOutcome outcome = importNoteFile(note, source, context_);
        ::_exit(outcome.status == EntryStatus::kWriteFailed ? 0 : 1);
    });
    EXPECT_EQ(status, 0);
    // The old note must be the same to the byte, so the copy cannot have been written straight
    // over it.
    EXPECT_EQ(kavel_test::ReadFile(note), before);
    EXPECT_EQ(RowPages(note), 2);
    EXPECT_EQ(Entries(data()), (std::vector<std::string>{"Scriblet", "n.kvx"}));
}

// The process is killed at each step of an import over an existing note: afterwards the
// destination is the old note or the new one, whole, and once the folder's interrupted imports
// are recovered its rows are the note's.
TEST_F(DocumentImportTest, AKilledImportLeavesAWholeNoteWithItsRows) {
    const std::string pdf = In("doc.pdf");
    pdf_test::WritePdf(pdf, pdf_test::Pages(3, 144, 144));
    const std::string source = In("source.kvx");
    WriteNote(source, 4);
    for (bool fromPdf : {false, true}) {
        // These count how many rounds ended with the new note and how many with the old one.
        int sawNew = 0;
        int sawOld = 0;
        // killAt moves the kill one step later each round until the child gets through the import
        // without reaching it.
        for (int killAt = 1;; ++killAt) {
            SCOPED_TRACE(std::string(fromPdf ? "pdf, " : "note, ") + std::to_string(killAt));
            const std::string note = data() + "/n.kvx";
            fs::remove(note);
            DbManager::closeThreadConnection();
            fs::remove(dbPath());
            WriteNote(note, 2);
            ASSERT_EQ(RowRefresh::refreshFileRecord(note), RowRefresh::kInserted);
            // Closed again before the child starts, because refreshFileRecord has just used the
            // database.
            DbManager::closeThreadConnection();
            const int status = kavel_test::RunInChild([&] {
                // One counter serves both the watcher's announcements and the progress reports, so
                // kills also fall on announcements made between two reports.
                int steps = 0;
                const auto step = [&] {
                    // SIGKILL cannot be caught, so no destructor or clean-up code of the import
                    // gets to run.
                    if (++steps == killAt) ::raise(SIGKILL);
                };
                struct Watcher : ControlCore::AddIgnoreWatcherListListener {
                    std::function<void()> step;
                    void addSyncIgnorePath(std::string) override {}
                    void addIgnorePath(std::string) override { step(); }
                } watcher;
                watcher.step = step;
                ImportContext context = context_;
                context.watcher = &watcher;
                context.progress = [&](int) { step(); };
                const EntryOutcome outcome = fromPdf ? importPdfDocument(note, pdf, context)
                                                     : importNoteFile(note, source, context);
                ::_exit(outcome.status == EntryStatus::kImported ? 0 : 1);
            });
            // 0 is a finished import and -SIGKILL the intended kill. The value 1, an import that
            // returned another status, fails here.
            ASSERT_TRUE(status == 0 || status == -SIGKILL) << status;
            // Recovery runs in the parent and before the checks: a kill between the change of the
            // note file and the change of its rows leaves rows that still describe the other note.
            recoverInterruptedImports(data());
            const int pages = NotePages(note);
            EXPECT_TRUE(pages == 2 || pages == (fromPdf ? 3 : 4)) << pages;
            EXPECT_EQ(RowPages(note), pages);
            // Recovery also has to remove the import's private files. The work folder is not
            // looked at, since a killed child has no chance to clear it.
            EXPECT_EQ(Entries(data()), (std::vector<std::string>{"Scriblet", "n.kvx"}));
            (pages == 2 ? sawOld : sawNew) += 1;
            if (status == 0) break;
            ASSERT_LT(killAt, 300);
        }
        EXPECT_GT(sawOld, 1);
        // The last round, which finishes, adds one to sawNew by itself. More than one therefore
        // means that at least one kill fell after the new note was in place.
        EXPECT_GT(sawNew, 1);
    }
}

// A private name is a dot, a non-empty note name, a dot, exactly six characters and ".import",
// with at most one ".old" behind it. Five characters, no leading dot, an empty note name as in
// "..abcdef.import" or a second ".old" all make it an ordinary file.
TEST(ImportPrivateFiles, OnlyTheImportsOwnNamesAreTakenForItsFiles) {
    const struct {
        const char* name;
        bool privateFile;
    } cases[] = {
        {".n.kvx.a1B2c3.import", true},
        {".n.kvx.a1B2c3.import.old", true},
        {".a b.kvx.XXXXXX.import", true},
        {"n.kvx", false},
        {".n.kvx.import", false},
        {"n.kvx.a1B2c3.import", false},
        {".n.kvx.a1B2c.import", false},
        {"..abcdef.import", false},
        {".import", false},
        {".n.kvx.a1B2c3.import.old.old", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isImportPrivateFile(c.name), c.privateFile) << c.name;
}

TEST(ImportProgress, RangePositionsAreNeverZero) {
    // The position is start + (end - start) x done / total, raised to at least 1: here 0 + 40 x 0
    // / 10 = 0 becomes 1.
    EXPECT_EQ(rangePosition(0, 40, 0, 10), 1);
    EXPECT_EQ(rangePosition(0, 40, 5, 10), 20);
    EXPECT_EQ(rangePosition(40, 60, 1, 2), 50);
    EXPECT_EQ(rangePosition(60, 100, 100, 100), 100);
    // A total of zero must not be divided by; the result is the start of the range, again raised
    // to 1.
    EXPECT_EQ(rangePosition(0, 40, 5, 0), 1);
    // Counts may be larger than 32 bits hold, as sizes in bytes can be: three quarters of 40 is
    // 30.
    EXPECT_EQ(rangePosition(0, 40, int64_t(3) << 40, int64_t(4) << 40), 30);
}

}  // namespace
