/*
 * Drives NoteHelper through the life of a note's pages: choosing, adding, clearing and removing
 * them, their backgrounds and stored values, undo, recording and the database rows kept beside the
 * note file. The fixture installs a blank template whose text box carries a marker, so a test can
 * tell which template a page came from. Open() writes a note, opens it and attaches a listener
 * that records page changes. A page choice reaches that listener only once it is bound, so tests
 * call updateNote() between choosing a page and checking the calls.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <fstream>
#include <string>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "DbManager/DbManager.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "NoteHelperTestRig.h"
#include "PageDocHelper/PageDocHelper.h"
#include "kavel_test/ScratchPluginFolder.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviView.h"

namespace {

using namespace note_test;
using ControlCore::CPageDocHelper;
using ControlCore::NoteHelper;

// Extra-data key on the text box of each template written here. Its value names the template, so a
// page shows by its objects which note it was loaded from.
constexpr const char* kMarkerKey = "templateMarker";

// Keeps the calls in order with index and id, so tests can check both how often the editor was
// told and what it was told last.
struct PageChanges : ControlCore::NoteListener::NoteUpdateListener {
    std::vector<std::pair<int, QString>> calls;
    void onChangedPage(int index, const QString& id) override { calls.emplace_back(index, id); }
};

// The marker of the first object of the page carrying one; empty when none does.
std::string MarkerOn(Orvi::PageDoc* page) {
    // A missing page gives the same empty text as a page without a marker; Objects() is the one
    // that tells them apart.
    if (!page) return std::string();
    const Orvi::ObjectList* objects = page->GetObjectList();
    for (int i = 0; objects && i < objects->GetCount(); ++i) {
        const Orvi::String* s = objects->Get(i)->GetExtraDataString(Str(kMarkerKey).get());
        if (s && s->GetPointer()) return kavel_test::Utf8(s);
    }
    return std::string();
}

int Objects(Orvi::PageDoc* page) {
    const Orvi::ObjectList* objects = page ? page->GetObjectList() : nullptr;
    // -1 stands for a missing page or list, so a comparison with 0 passes only for a page that
    // exists and is empty.
    return objects ? objects->GetCount() : -1;
}

class NoteHelperPagesTest : public NoteTest {
protected:
    void SetUp() override {
        NoteTest::SetUp();
        // Written before a test opens its note, because pages added without a template address of
        // their own are built from this file.
        WriteTemplate(base() + "Template/template_portrait/Blank.kvx", "blank");
    }
    void TearDown() override {
        // Some tests close the helper themselves or never open it, so the clean-up runs only for
        // one that is still constructed, and before the base fixture is torn down.
        if (helper_.isConstructed()) {
            helper_.discardCurrentNote();
            helper_.destruct();
        }
        NoteTest::TearDown();
    }

    // A one-page template note whose page holds a text box carrying the marker.
    void WriteTemplate(const std::string& path, const std::string& marker) {
        // The parent folders may not exist yet; tests also write templates outside the installed
        // folder.
        fs::create_directories(fs::path(path).parent_path());
        Orvi::NoteDoc note;
        ASSERT_TRUE(note.Construct(Str(cache()).get(), Orvi::ORIENTATION_PORTRAIT, 1080, 1920));
        Orvi::PageDoc* page = note.AppendPage();
        ASSERT_NE(page, nullptr);
        Orvi::ObjectBase* box = Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX);
        box->SetRect(Orvi::RectF{10, 10, 200, 60}, false);
        ASSERT_TRUE(box->SetExtraDataString(Str(kMarkerKey).get(), Str(marker).get()));
        ASSERT_TRUE(page->AppendObject(box));
        ASSERT_TRUE(note.Save(Str(path).get()));
        // Closed here so that the helper under test later loads the template from its file.
        ASSERT_TRUE(note.Close(true));
    }

    // Opens a new note of the given number of pages with the given page current. It must not be
    // called while helper_ still holds a note; the test that opens several closes each one first.
    void Open(const std::string& name, int pages, int index = 0) {
        WriteNote(name, pages);
        ControlCore::NoteOpenInfo info = Info(name, index);
        ASSERT_TRUE(helper_.construct(&info));
        // Attached only after construct(), so calls made while opening are not recorded and the
        // list starts empty.
        helper_.setOnUpdateListener(&changes_);
        // The same full path is the key of the note's rows in DbManager.
        path_ = data() + "/" + name;
    }

    std::string PageId(int index) { return CPageDocHelper(helper_.getPageDoc(index)).GetId(); }

    NoteHelper helper_;
    PageChanges changes_;
    std::string path_;
};

// The current page changes at once; the canvas gets it, and the editor hears of it, only when it
// is bound, once per binding.
TEST_F(NoteHelperPagesTest, TheBindingStaysPendingUntilUpdateNote) {
    Open("bind.kvx", 3);
    // Kept to show that the current page really changes below, before anything is bound.
    Orvi::PageDoc* first = helper_.getCurrentPageDoc();
    const struct {
        int index;
        // With three pages the valid indexes are 0 to 2. The refused ones come first, so the
        // accepted 2 is what stays current.
        bool ok;
    } cases[] = {{3, false}, {-1, false}, {2, true}};
    for (const auto& c : cases) EXPECT_EQ(helper_.setCurrentPage(c.index), c.ok) << c.index;
    EXPECT_EQ(helper_.getCurrentPageDoc(), helper_.getPageDoc(2));
    EXPECT_NE(helper_.getCurrentPageDoc(), first);
    EXPECT_EQ(helper_.getCurrentPageIndex(), 2);
    EXPECT_TRUE(changes_.calls.empty());

    helper_.updateNote(0);
    ASSERT_EQ(changes_.calls.size(), 1u);
    EXPECT_EQ(changes_.calls[0].first, 2);
    EXPECT_EQ(changes_.calls[0].second.toStdString(), PageId(2));
    helper_.updateNote(0);  // nothing pending: a redraw only
    EXPECT_EQ(changes_.calls.size(), 1u);
    helper_.updateCurrentPageDoc();  // binds whatever is pending
    // Unlike a second updateNote(), this call reports the page again although it was bound
    // already, so the count goes from 1 to 2.
    EXPECT_EQ(changes_.calls.size(), 2u);
    EXPECT_EQ(helper_.getCurrentPageWidth(), CPageDocHelper(helper_.getPageDoc(2)).GetWidth());
    EXPECT_GT(helper_.getCurrentPageHeight(), 0);
}

// Pages come from the note's template (the blank one without a URI); at the count they append;
// above it or below 0 nothing changes. A new page has its row and is not recording.
TEST_F(NoteHelperPagesTest, AddPageInsertsFromTheTemplateAndRefusesOutsideTheRange) {
    Open("add.kvx", 2);
    // Cleared here and after each successful addition, so the flag checked in a case can only have
    // been set by that case.
    helper_.setNoteChanged(false);
    const struct {
        int index;
        // Starting from two pages, 3 lies past the end and is refused, 2 equals the count and
        // appends to make three, and 0 inserts in front to make four.
        bool ok;
    } cases[] = {{3, false}, {-1, false}, {2, true}, {0, true}};
    int pages = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const int rows = DbManager::getPagesCount(path_);
        ASSERT_EQ(helper_.addPage(c.index), c.ok);
        EXPECT_EQ(helper_.isNoteChanged(), c.ok);
        // A refused index must leave both the page count and the rows as they were, so the two
        // cannot drift apart.
        if (!c.ok) {
            EXPECT_EQ(helper_.getTotalPageCount(), pages);
            EXPECT_EQ(DbManager::getPagesCount(path_), rows);
            continue;
        }
        ++pages;
        helper_.setNoteChanged(false);
        EXPECT_EQ(helper_.getTotalPageCount(), pages);
        EXPECT_EQ(DbManager::getPagesCount(path_), rows + 1);
        Orvi::PageDoc* page = helper_.getPageDoc(c.index);
        EXPECT_EQ(MarkerOn(page), "blank");
        EXPECT_EQ(CPageDocHelper(page).GetTemplateUri(),
                  std::string(kMobileTemplatePrefix) + "template_portrait/Blank.kvx");
        EXPECT_FALSE(page->IsRecording());
        // Filling the page from the template leaves no undo step, so the user cannot undo the
        // template's own objects.
        EXPECT_FALSE(page->IsUndoable());
        EXPECT_FALSE(CPageDocHelper(page).GetExtraDataString("PAGE_LAST_EDITED_TIME").empty());
    }
    EXPECT_EQ(helper_.addPage(), true);
    EXPECT_EQ(helper_.getTotalPageCount(), pages + 1);
    // An explicit empty address differs from giving none: it skips the blank template, so the page
    // has no objects.
    EXPECT_EQ(helper_.addPage(1, QString()), true);  // a plain page
    EXPECT_EQ(Objects(helper_.getPageDoc(1)), 0);
}

// A template address from a note names an installed template note or none: whatever else it
// names (outside the folder, through a link, a folder, bytes that are no note), the page comes in
// blank and a template note placed outside the folder is never loaded.
TEST_F(NoteHelperPagesTest, TemplateAddressesOutsideTheTemplateFolderGiveBlankPages) {
    // Two notes marked "canary" lie outside the template folder. One can be named by a relative
    // path, a full path or the file link, the other through the linked folder; the marker on any
    // page would show that one had been loaded.
    const std::string canary = base() + "canary.kvx";
    WriteTemplate(canary, "canary");
    WriteTemplate(m_dir.path() + "/Template/outside.kvx", "canary");
    const std::string folder = base() + "Template/template_portrait/";
    fs::create_symlink(canary, folder + "Link.kvx");
    fs::create_directory_symlink(m_dir.path() + "/Template", base() + "Template/linked");
    {
        // The file has a template's name and place but no note inside, so this case gets past the
        // lookup and fails at loading.
        std::ofstream junk(folder + "Junk.kvx", std::ios::binary);
        junk << "PK\x03\x04 not a note at all";
    }
    const std::string mobile = kMobileTemplatePrefix;
    std::string longest = mobile;
    while (longest.size() + 10 < Orvi::PageDoc::kMaxTemplateUriLength) longest += "a/";
    // The loop leaves the address 10 or 9 characters short of the limit, and this adds 9, so the
    // result is one below the limit or exactly at it.
    longest += "Blank.kvx";
    // The first address lacks the template prefix. The others have it and then leave the folder,
    // pass through a link, name a folder, a broken file or a missing one, or reach the length
    // limit.
    const std::string uris[] = {"../../etc/passwd",
                                mobile + "../canary.kvx",
                                mobile + "/" + canary,
                                mobile + "template_portrait/Link.kvx",
                                mobile + "linked/outside.kvx",
                                mobile + "template_portrait",
                                mobile + "template_portrait/Junk.kvx",
                                mobile + "template_portrait/Missing.kvx",
                                longest};
    Open("bad.kvx", 1);
    int pages = 1;
    for (const std::string& uri : uris) {
        SCOPED_TRACE(uri.substr(0, 80));
        // The address is set on the note, and addPage(1) without an address of its own picks it up
        // from there.
        ASSERT_TRUE(helper_.getNoteDocHelper()->SetTemplateUri(uri));
        ASSERT_TRUE(helper_.addPage(1));
        ++pages;
        EXPECT_EQ(helper_.getTotalPageCount(), pages);
        Orvi::PageDoc* page = helper_.getPageDoc(1);
        EXPECT_EQ(Objects(page), 0);
        // The unusable address is not copied to the new page either, so the page does not carry it
        // into later operations.
        EXPECT_EQ(CPageDocHelper(page).GetTemplateUri(), "");

        // Cleared by the same address: emptied, without the outside note.
        ASSERT_TRUE(helper_.setCurrentPage(1));
        ASSERT_TRUE(CPageDocHelper(page).SetTemplateUri(uri));
        // The page came in empty, so without this object the count of 0 after clearing would hold
        // even if clearing did nothing.
        Orvi::ObjectBase* box = Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX);
        ASSERT_TRUE(page->AppendObject(box));
        helper_.clearAllCurrentPage();
        EXPECT_EQ(Objects(helper_.getPageDoc(1)), 0);
    }
    // Looks at the whole note once more: the first page and the nine added in the loop.
    for (int i = 0; i < helper_.getTotalPageCount(); ++i)
        EXPECT_NE(MarkerOn(helper_.getPageDoc(i)), "canary") << i;

    // The installed template itself still loads, and clearing reverts to it.
    ASSERT_TRUE(helper_.getNoteDocHelper()->SetTemplateUri(mobile + "template_portrait/Blank.kvx"));
    ASSERT_TRUE(helper_.addPage(0));
    ASSERT_TRUE(helper_.setCurrentPage(0));
    EXPECT_EQ(MarkerOn(helper_.getCurrentPageDoc()), "blank");
    helper_.clearAllCurrentPage();
    EXPECT_EQ(MarkerOn(helper_.getPageDoc(0)), "blank");
    // Exactly one object: clearing puts the template's box back once and does not add a second one
    // beside it.
    EXPECT_EQ(Objects(helper_.getPageDoc(0)), 1);
}

// Removing the current page moves to the next one (the one before for the last page) first.
TEST_F(NoteHelperPagesTest, RemoveCurrentPageMovesAwayFirst) {
    const struct {
        int pages;
        int current;
        int keptFrom;  // the old index of the page current afterwards
    } cases[] = {{3, 2, 1}, {3, 0, 1}, {3, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        // The current index is part of the file name, so each case gets its own note and its own
        // rows.
        Open("current" + std::to_string(c.current) + ".kvx", c.pages, c.current);
        // Ids are read before the removal because indexes shift afterwards, while an id keeps
        // naming the same page.
        const std::string kept = PageId(c.keptFrom);
        const std::string gone = PageId(c.current);
        const int rows = DbManager::getPagesCount(path_);
        ASSERT_TRUE(helper_.removeCurrentPage());
        EXPECT_EQ(helper_.getTotalPageCount(), c.pages - 1);
        EXPECT_EQ(CPageDocHelper(helper_.getCurrentPageDoc()).GetId(), kept);
        // Removing page 0 or 1 makes the next page current, which then slides down by one: 1
        // becomes 0 and 2 becomes 1. Removing the last page, 2, falls back to page 1, whose index
        // does not move.
        EXPECT_EQ(helper_.getCurrentPageIndex(),
                  c.keptFrom > c.current ? c.keptFrom - 1 : c.keptFrom);
        EXPECT_LT(helper_.getNoteDocHelper()->GetPageIndexById(gone), 0);
        EXPECT_TRUE(helper_.isNoteChanged());
        // A note that had no rows has none to lose, so the drop by one is checked only when there
        // were some.
        if (rows > 0) {
            EXPECT_EQ(DbManager::getPagesCount(path_), rows - 1);
        }
        ASSERT_FALSE(changes_.calls.empty());
        // The last call must name the page that was kept, so the editor does not end up on the
        // removed one.
        EXPECT_EQ(changes_.calls.back().second.toStdString(), kept);
        // The helper is used again in the next round, so this note has to be closed and the
        // recorded calls dropped first.
        helper_.discardCurrentNote();
        helper_.destruct();
        changes_.calls.clear();
    }
}

// The only page of a one-page note: the note file goes, with its rows.
TEST_F(NoteHelperPagesTest, RemovingTheOnlyCurrentPageDeletesTheNote) {
    Open("only.kvx", 1);
    // False does not mean that nothing happened: here the whole note is gone, and true is kept for
    // a removal that leaves a note to show.
    EXPECT_FALSE(helper_.removeCurrentPage());
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_LE(DbManager::getPagesCount(path_), 0);
}

TEST_F(NoteHelperPagesTest, RemovePageOutsideThePagesChangesNothing) {
    Open("range.kvx", 2);
    helper_.setNoteChanged(false);
    const int rows = DbManager::getPagesCount(path_);
    // 2 is the first index past the end of a two-page note, the nearest wrong value on that side.
    for (int index : {-1, 2, 100}) {
        EXPECT_FALSE(helper_.removePage(index)) << index;
        EXPECT_EQ(helper_.getTotalPageCount(), 2);
        EXPECT_EQ(DbManager::getPagesCount(path_), rows);
        EXPECT_FALSE(helper_.isNoteChanged());
    }
}

// Removing the only page leaves a fresh one, bound at the next updateNote.
TEST_F(NoteHelperPagesTest, RemovingTheOnlyPageLeavesAFreshPendingPage) {
    Open("fresh.kvx", 1);
    const std::string old = PageId(0);
    ASSERT_TRUE(helper_.removePage(0));
    ASSERT_EQ(helper_.getTotalPageCount(), 1);
    // A different id shows that the page was replaced and not just emptied.
    EXPECT_NE(PageId(0), old);
    EXPECT_EQ(helper_.getCurrentPageDoc(), helper_.getPageDoc(0));
    // The new page is already current, but like any other choice of page it is not reported before
    // it is bound.
    EXPECT_TRUE(changes_.calls.empty());
    helper_.updateNote(0);
    ASSERT_EQ(changes_.calls.size(), 1u);
    EXPECT_EQ(changes_.calls[0], std::make_pair(0, QString::fromStdString(PageId(0))));

    // Emptying for the edit-page window touches neither the changed flag nor the rows.
    helper_.setNoteChanged(false);
    const int rows = DbManager::getPagesCount(path_);
    helper_.removePageAllFromEditPage();
    EXPECT_EQ(helper_.getTotalPageCount(), 0);
    // With no pages left there is no current page, and the width falls back to -1.
    EXPECT_EQ(helper_.getCurrentPageDoc(), nullptr);
    EXPECT_FALSE(helper_.isNoteChanged());
    EXPECT_EQ(DbManager::getPagesCount(path_), rows);
    EXPECT_EQ(helper_.getCurrentPageWidth(), -1);
}

TEST_F(NoteHelperPagesTest, BackgroundModesAndPictures) {
    // The editor and the document number the modes differently: 1 and 2 change places, 0 and 3
    // stay, and values above 3 fall back to 0, up to the largest unsigned one.
    const struct {
        unsigned editor;
        int document;
    } modes[] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}, {7, 0}, {~0u, 0}};
    for (const auto& m : modes)
        EXPECT_EQ(NoteHelper::getBackgroundImageMode(m.editor), m.document) << m.editor;

    Open("background.kvx", 3);
    const std::string picture = m_dir.path() + "/paper.png";
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::yellow);
    // The picture has to exist as a real file, since the helper is given its path.
    ASSERT_TRUE(image.save(QString::fromStdString(picture)));

    helper_.setBackgroundImage(QString::fromStdString(picture), 1);
    // Editor mode 1 is stored as document mode 2. The call for all pages below passes 2, which is
    // stored as 1, so page 0 also shows that its earlier mode was replaced.
    EXPECT_EQ(CPageDocHelper(helper_.getPageDoc(0)).GetBackgroundImageMode(), 2);
    EXPECT_TRUE(helper_.setAllPageBackgroundImage(QString::fromStdString(picture), 2));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CPageDocHelper(helper_.getPageDoc(i)).GetBackgroundImageMode(), 1) << i;
    EXPECT_FALSE(helper_.setAllPageBackgroundImage(
        QString::fromStdString(m_dir.path() + "/missing.png"), 3));

    // Only -1 is read back as itself; the other stored values, 1 and 5 among them, read as 0.
    const struct {
        int stored;
        int read;
    } flags[] = {{0, 0}, {-1, -1}, {1, 0}, {5, 0}};
    for (const auto& f : flags) {
        ASSERT_TRUE(helper_.getNoteDocHelper()->SetExtraDataInt(
            NoteHelper::kChangeBackgroundAllPageKey, f.stored));
        EXPECT_EQ(helper_.getChangeBackgroundAllPageValue(), f.read) << f.stored;
    }
}

TEST_F(NoteHelperPagesTest, PageValues) {
    Open("values.kvx", 2);
    // The expected colours follow from the last two characters, which must both be digits:
    // "color05" gives 5 and "12345678901234567890" gives 90, with no overflow from the long
    // number. "-5", "1x" and "zz" fail the digit test and give 0, as do empty and missing values.
    const struct {
        const char* text;  // null: no value
        int colour;
    } cases[] = {{"color05", 5}, {"color13", 13}, {"zz", 0},    {"-5", 0},
                 {"1x", 0},      {"", 0},         {nullptr, 0}, {"12345678901234567890", 90}};
    for (const auto& c : cases) {
        CPageDocHelper page(helper_.getPageDoc(1));
        if (c.text)
            ASSERT_TRUE(page.SetExtraDataString(NoteHelper::kPageIndexColorKey, c.text));
        else
            page.RemoveExtraDataString(NoteHelper::kPageIndexColorKey);
        EXPECT_EQ(helper_.getPageIndexColor(1), c.colour) << (c.text ? c.text : "none");
    }
    // Indexes outside the two pages give the same 0 as a page without a colour.
    EXPECT_EQ(helper_.getPageIndexColor(2), 0);
    EXPECT_EQ(helper_.getPageIndexColor(-1), 0);

    CPageDocHelper current(helper_.getCurrentPageDoc());
    // With no stored time the comparison is false and the text empty, which gives a known start
    // for the steps below.
    current.RemoveExtraDataString(NoteHelper::kPageLastEditedTimeKey);
    EXPECT_FALSE(helper_.comparePageLastEditedTimeValue());
    EXPECT_TRUE(helper_.getPageLastEditedTimeValue().isEmpty());
    // Stores the page's own last-edited time as decimal text, so the comparison then holds.
    // Overwriting it with "1" makes the two differ again.
    helper_.setPageLastEditedTimeValue(helper_.getCurrentPageDoc());
    EXPECT_EQ(helper_.getPageLastEditedTimeValue().toStdString(),
              std::to_string(current.GetLastEditedTime()));
    EXPECT_TRUE(helper_.comparePageLastEditedTimeValue());
    current.SetExtraDataString(NoteHelper::kPageLastEditedTimeKey, "1");
    EXPECT_FALSE(helper_.comparePageLastEditedTimeValue());

    std::vector<std::string> tags;
    int count = -1;
    // A null tag list is refused even though a place for the count is given.
    EXPECT_FALSE(helper_.getTagCurrentPage(nullptr, &count));
    ASSERT_TRUE(current.AddTag("travel"));
    ASSERT_TRUE(current.AddTag("work"));
    EXPECT_TRUE(helper_.getTagCurrentPage(&tags, &count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(tags, (std::vector<std::string>{"travel", "work"}));
}

// The ink pen module in a scratch plug-in folder, for pages that draw their strokes.
class InkPenModule {
public:
    InkPenModule() {
        // Static, so the engine is loaded once per process however many of these objects are made;
        // RTLD_NODELETE keeps it mapped even if a handle is closed.
        static void* engine =
            dlopen(KAVEL_BINARY_DIR "/lib/libOrviengine.so", RTLD_NOW | RTLD_NODELETE);
        // EXPECT and not ASSERT, because gtest's fatal assertions cannot be used in a constructor.
        EXPECT_NE(engine, nullptr) << dlerror();
        m_folder.Copy(std::string(KAVEL_BINARY_DIR) + "/lib/libOrviInkPen.so", "OrviInkPen");
    }

private:
    // The folder lives exactly as long as this object, so a test has to keep the object in scope
    // while strokes are drawn.
    kavel_test::ScratchPluginFolder m_folder{kavel_test::ScratchPluginFolder::kListUnchanged};
};

// The pixels of the capture that differ from its corner.
int Inked(NoteHelper& helper) {
    Orvi::Bitmap* bitmap = helper.captureCurrentPage(0.25f);
    if (!bitmap) return -1;
    const int corner = bitmap->GetPixel(bitmap->GetWidth() - 1, bitmap->GetHeight() - 1);
    int inked = 0;
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x) inked += bitmap->GetPixel(x, y) != corner;
    // The capture belongs to the caller and must be destroyed here, after the last pixel has been
    // read.
    Orvi::BitmapFactory::DestroyBitmap(bitmap);
    return inked;
}

// Undo and redo give the page's change lists to the view: the stroke goes from the page and from
// the view's capture, and comes back.
TEST_F(NoteHelperPagesTest, UndoAndRedoReachTheView) {
    // Declared before the note is opened, so the pen module is in place before the view first
    // draws and stays until the test ends.
    InkPenModule pen;
    Open("undo.kvx", 2);
    // The stroke goes on the page not shown, which the view then draws when it is bound.
    Orvi::PageDoc* page = helper_.getPageDoc(1);
    EXPECT_FALSE(CPageDocHelper(page).IsUndoable());
    auto* stroke = new Orvi::ObjectStroke;
    ASSERT_TRUE(stroke->Construct());
    ASSERT_TRUE(stroke->SetPenName(Str("com.velmora.mobile.sdk.pen.pen.preload.InkPen").get()));
    stroke->SetPenSize(30.0f);
    stroke->SetColor(0xFFFF0000u);
    // Twelve points in a straight line, each 60 to the right and 20 below the last, from (100,
    // 400) to (760, 620).
    for (int i = 0; i < 12; ++i) stroke->AddPoint({100.0f + 60 * i, 400.0f + 20 * i}, 1, i);
    ASSERT_TRUE(page->AppendObject(stroke));
    // No pictures: undo and redo redraw the stroke's area from the page.
    auto none = Str("");
    Orvi::HistoryUpdateInfo info;
    // The area is widened by 40 on each side, more than the pen's size of 30, so ink at the edge
    // of the stroke is redrawn too.
    const Orvi::RectF bounds = stroke->GetRect();
    info.rect = {bounds.left - 40, bounds.top - 40, bounds.right + 40, bounds.bottom + 40};
    info.undoFile = none.get();
    info.redoFile = none.get();
    // Committing turns the added stroke into an undo step: the page was not undoable before, and
    // isUndoable() holds below.
    ASSERT_TRUE(page->CommitHistory(&info));
    ASSERT_TRUE(helper_.setCurrentPage(1));
    helper_.updateNote(0);
    ASSERT_TRUE(helper_.isUndoable());
    // The count with the stroke drawn is the reference: undo must bring it to 0 and redo back to
    // exactly this number.
    const int drawn = Inked(helper_);
    ASSERT_GT(drawn, 0);

    helper_.undo();
    // The page and the view are checked separately, since the stroke could leave the page's list
    // and still be on the canvas.
    EXPECT_EQ(page->GetObjectCount(true), 0);
    EXPECT_EQ(Inked(helper_), 0);
    EXPECT_TRUE(helper_.isRedoable());
    helper_.redo();
    EXPECT_EQ(page->GetObjectCount(true), 1);
    EXPECT_EQ(Inked(helper_), drawn);
    EXPECT_FALSE(helper_.isRedoable());
}

TEST_F(NoteHelperPagesTest, RecordingFollowsTheCurrentPageAndStopsOnNewPages) {
    Open("record.kvx", 1);
    EXPECT_FALSE(helper_.isRecording());  // stopped at open
    helper_.startRecord();
    EXPECT_TRUE(helper_.isRecording());
    // Added while page 0 is recording, so the next check shows that a new page does not take over
    // that state.
    ASSERT_TRUE(helper_.addPage());
    EXPECT_FALSE(helper_.getPageDoc(1)->IsRecording());
    helper_.stopRecord();
    EXPECT_FALSE(helper_.isRecording());
    helper_.clearRecordedObject();
    EXPECT_EQ(helper_.getReplayState(), helper_.getView()->GetReplayState());

    // Without a note nothing answers.
    NoteHelper closed;
    EXPECT_FALSE(closed.isRecording());
    EXPECT_FALSE(closed.isUndoable());
    EXPECT_EQ(closed.captureCurrentPage(1.0f), nullptr);
    EXPECT_EQ(closed.getTotalPageCount(), -1);
    EXPECT_FALSE(closed.addPage());
    closed.undo();
}

}  // namespace

namespace {

// Leaving a page writes its row only when the page changed (or is page 0 of a new note).
TEST_F(NoteHelperPagesTest, LeavingAChangedPageWritesItsRow) {
    Open("leave.kvx", 3);
    // Tells whether the database holds a row for the page at this index of the open note; the
    // record it fills is thrown away.
    auto hasRow = [&](int index) {
        PageInfoRecord row;
        return DbManager::getPageInfoListWhere(path_, row, index);
    };
    // Writing and opening the note created no row for page 0, so any row found later comes from
    // leaving a page.
    ASSERT_FALSE(hasRow(0));
    ASSERT_TRUE(helper_.setCurrentPage(1));  // page 0 unchanged: no row
    EXPECT_FALSE(hasRow(0));
    helper_.updateNote(0);
    Orvi::ObjectBase* box = Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX);
    ASSERT_TRUE(helper_.getCurrentPageDoc()->AppendObject(box));
    // Leaving a page looks at this flag, so the test first makes sure that adding the box has set
    // it.
    ASSERT_TRUE(CPageDocHelper(helper_.getCurrentPageDoc()).IsChanged());
    ASSERT_TRUE(helper_.setCurrentPage(2));
    EXPECT_TRUE(hasRow(1));
    // Arriving at a page writes nothing; page 2 would get its row only when it is left after a
    // change.
    EXPECT_FALSE(hasRow(2));
}

}  // namespace
