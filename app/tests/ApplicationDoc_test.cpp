// The note document: the open request it copies, the page thumbnails, the print pages and the
// open-note list; a real note's path followed after a rename on disk.

#include "ApplicationDoc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QMdiArea>

#include "ChildFrm.h"
#include "KavelMultiDocTemplate.h"
#include "MainFrameFakes.h"
#include "MainFrm.h"
#include "NoteHelper/NoteHelper.h"
#include "NoteHelperTestRig.h"
#include "OpenNotes/OpenNotes.h"
#include "WindowTestSupport.h"
#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"

namespace {

// The width serves as the picture's identity: an entry made with Picture(9) is recognised later by
// a width of 9, wherever it has moved in the list.
QImage Picture(int width) {
    QImage image(width, 4, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

// The widths of the entries' pictures, 0 for an entry without one.
std::vector<int> Widths(const CApplicationDoc& doc) {
    std::vector<int> widths;
    for (int i = 0; i < doc.GetPageThumbnailCount(); ++i)
        widths.push_back(doc.GetPageThumbnail(i)->Info().image.width());
    return widths;
}

// Documents over a template without a main frame. Most tests here make them on the stack, so the
// end of a scope is also the document's closing and its path leaves openNotes_.
class DocumentTest : public ::testing::Test {
protected:
    std::string Note(const std::string& name) {
        const std::string path = dir_ / name;
        kavel_test::WriteFile(path, "note");
        return path;
    }
    kavel_test::TempDir dir_;
    QStringList openNotes_;
    // Declared after openNotes_ because it is constructed with that list; members are built in
    // this order and destroyed in reverse, so the list outlives the template.
    CKavelMultiDocTemplate template_{nullptr, openNotes_};
};

TEST_F(DocumentTest, TheRequestsPageIndexIsKeptFrom0To500) {
    // Both ends of the range are kept, so 0 and 500 stay as they are. Anything outside becomes 0
    // and is not cut to the nearest end: 501 gives 0, not 500.
    struct {
        int index;
        int kept;
    } cases[] = {{0, 0}, {500, 500}, {501, 0}, {-1, 0}, {INT_MAX, 0}, {INT_MIN, 0}, {37, 37}};
    const QString path = QString::fromStdString(Note("Trip.kvx"));
    for (const auto& c : cases) {
        NoteOpenInfo request;
        request.folder = QString::fromStdString(dir_.path());
        request.title = QStringLiteral("Trip");
        request.password = QStringLiteral("pw");
        request.pageIndex = c.index;
        request.newNote = true;
        template_.SetOpenRequest(request);
        // Made anew in each round, so its end takes the path out and the list check below sees
        // exactly one entry every time.
        CApplicationDoc doc(&template_);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.Record().openInfo.pageIndex, c.kept) << c.index;
        // The corrected index is also written back to the template's request, so a later reader of
        // the request sees the same value as the document.
        EXPECT_EQ(template_.GetOpenRequest().pageIndex, c.kept) << c.index;
        // The document completes what it copies: the folder gains a closing slash, and the title
        // "Trip" becomes the file name "Trip.kvx".
        EXPECT_EQ(doc.Record().openInfo.folder, request.folder + "/");
        EXPECT_EQ(doc.Record().openInfo.title, "Trip.kvx");
        EXPECT_EQ(doc.Record().openInfo.password, "pw");
        EXPECT_TRUE(doc.Record().openInfo.newNote);
        EXPECT_EQ(doc.NoteKey(), path);
        EXPECT_EQ(openNotes_, QStringList{path});
    }
    // Each document took its path out again.
    EXPECT_TRUE(openNotes_.isEmpty());
}

TEST_F(DocumentTest, OnlyARegularFileThatReadsOpens) {
    const std::string fifo = dir_ / "pipe.kvx";
    // Opening a pipe for reading waits for a writer, and none ever comes. The document therefore
    // has to look at the file's kind before opening it, or this test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string unreadable = Note("locked.kvx");
    ::chmod(unreadable.c_str(), 0);
    // Root can read a file whatever its mode, so the locked file is a case only where the system
    // really refuses it.
    const bool rootReads = ::access(unreadable.c_str(), R_OK) == 0;
    std::vector<std::string> paths = {"", dir_.path(), fifo, dir_ / "missing.kvx", "/dev/null"};
    if (!rootReads) paths.push_back(unreadable);
    // An entry that belongs to none of the paths: it must still be the only one after all the
    // failed opens.
    openNotes_ << QStringLiteral("/n/Other.kvx");
    for (const std::string& path : paths) {
        CApplicationDoc doc(&template_);
        EXPECT_FALSE(doc.OnOpenDocument(QString::fromStdString(path))) << path;
        // A template open leaves no document or window behind.
        EXPECT_EQ(template_.OpenDocumentFile(QString::fromStdString(path)), nullptr) << path;
        // The one document counted is the local doc, which joined the template when it was
        // constructed. A failed template open that kept its document would make it two.
        EXPECT_EQ(template_.GetDocuments().size(), 1u);
    }
    EXPECT_EQ(openNotes_, QStringList{"/n/Other.kvx"});
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                !std::any_of(QApplication::topLevelWidgets().begin(),
                             QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return qobject_cast<CChildFrame*>(w) != nullptr; }));
}

TEST_F(DocumentTest, ClosingRemovesOnlyTheFirstEqualEntry) {
    const QString path = QString::fromStdString(Note("Same.kvx"));
    openNotes_ << "/n/a.kvx";
    {
        // Two documents over one file are both listed, so the list may hold equal entries and each
        // stands for one open document.
        CApplicationDoc first(&template_);
        CApplicationDoc second(&template_);
        ASSERT_TRUE(first.OnOpenDocument(path));
        ASSERT_TRUE(second.OnOpenDocument(path));
        EXPECT_EQ(openNotes_, (QStringList{"/n/a.kvx", path, path}));
        // Takes out one entry only. If all equal paths went, the second document would be open
        // without being listed.
        first.OnCloseDocument();
        EXPECT_EQ(openNotes_, (QStringList{"/n/a.kvx", path}));
        // Separate records.
        first.Record().viewMode = 2;
        EXPECT_EQ(second.Record().viewMode, 0);
    }
    EXPECT_EQ(openNotes_, QStringList{"/n/a.kvx"});
    // A document that never joined the list changes nothing.
    { CApplicationDoc never(&template_); }
    EXPECT_EQ(openNotes_, QStringList{"/n/a.kvx"});
}

// The first match is exchanged where it stands: of the two equal entries at places 1 and 2, only
// place 1 becomes c.kvx. An old path that isn't listed changes nothing, and the new one isn't
// added.
TEST_F(DocumentTest, ReplacingAPathKeepsItsPlace) {
    openNotes_ << "/n/a.kvx"
               << "/n/b.kvx"
               << "/n/b.kvx";
    CApplicationDoc doc(&template_);
    doc.ReplaceOpenNotePath("/n/b.kvx", "/n/c.kvx");
    EXPECT_EQ(openNotes_, (QStringList{"/n/a.kvx", "/n/c.kvx", "/n/b.kvx"}));
    doc.ReplaceOpenNotePath("/n/x.kvx", "/n/y.kvx");
    EXPECT_EQ(openNotes_, (QStringList{"/n/a.kvx", "/n/c.kvx", "/n/b.kvx"}));
}

TEST(DocumentThumbnails, InitAppendsAndIsTrueOnlyOnAnEmptyList) {
    // A null template is enough here, as the thumbnail list works without one.
    CApplicationDoc doc(nullptr);
    EXPECT_TRUE(doc.InitPageThumbnails(3));
    doc.Record().loadedCount = 2;
    // Five entries join the three already there, which makes eight. The result is false because
    // the list was not empty, and the loaded count starts again from 0.
    EXPECT_FALSE(doc.InitPageThumbnails(5));
    EXPECT_EQ(doc.GetPageThumbnailCount(), 8);
    EXPECT_EQ(doc.Record().loadedCount, 0);
    // A negative count adds nothing and removes nothing.
    EXPECT_FALSE(doc.InitPageThumbnails(-1));
    EXPECT_EQ(doc.GetPageThumbnailCount(), 8);
}

TEST(DocumentThumbnails, InsertPutsEntriesAtTheHeadInsideOrAtTheTail) {
    // The index is the place the new picture takes, and the old entry there moves up: index 1 in
    // 1, 2, 3 gives 1, 9, 2, 3. A negative index means the head and one past the end means the
    // tail, so no index is refused.
    struct {
        int entries;
        int index;
        std::vector<int> widths;
    } cases[] = {
        {2, 2, {1, 2, 9}},    {3, 2, {1, 2, 9, 3}}, {3, 0, {9, 1, 2, 3}},    {3, -1, {9, 1, 2, 3}},
        {3, 1, {1, 9, 2, 3}}, {0, 5, {9}},          {2, INT_MAX, {1, 2, 9}},
    };
    for (const auto& c : cases) {
        CApplicationDoc doc(nullptr);
        for (int i = 1; i <= c.entries; ++i) doc.AddPageThumbnail(Picture(i));
        doc.InsertPageThumbnail(c.index, Picture(9));
        EXPECT_EQ(Widths(doc), c.widths) << c.entries << " " << c.index;
    }
}

TEST(DocumentThumbnails, SettingAnImageReplacesOrAppendsAndCountsWhatIsLoaded) {
    // With the loaded flag set, the count becomes one more than the place where the picture ended
    // up: place 1 gives 2, and a picture appended to three entries lands at place 3 and gives 4.
    // With the flag at 0 the count stays 0. Unlike inserting, an index of -1 appends here.
    struct {
        int index;
        int loaded;
        std::vector<int> widths;
        int loadedCount;
    } cases[] = {
        {1, 1, {1, 9, 3}, 2},
        {2, 1, {1, 2, 9}, 3},
        // Past the end: appended, and the count stops at the entries there are.
        {7, 1, {1, 2, 3, 9}, 4},
        {-1, 1, {1, 2, 3, 9}, 4},
        {INT_MAX, 1, {1, 2, 3, 9}, 4},
        {1, 0, {1, 9, 3}, 0},
    };
    for (const auto& c : cases) {
        CApplicationDoc doc(nullptr);
        for (int i = 1; i <= 3; ++i) doc.AddPageThumbnail(Picture(i));
        doc.SetPageThumbnailImage(Picture(9), c.index, c.loaded);
        EXPECT_EQ(Widths(doc), c.widths) << c.index;
        EXPECT_EQ(doc.Record().loadedCount, c.loadedCount) << c.index;
        // Setting single pictures does not mark the list as fully loaded, even when the count has
        // reached the number of entries.
        EXPECT_EQ(doc.Record().allLoaded, 0);
    }
    CApplicationDoc doc(nullptr);
    doc.AddPageThumbnail(Picture(1));
    // A null image is stored like any other. The entry stays in the list but has no picture, which
    // shows as width 0.
    doc.SetPageThumbnailImage(QImage(), 0, 0);
    EXPECT_EQ(Widths(doc), std::vector<int>{0});
}

TEST(DocumentThumbnails, RemoveAndSetValueStayInsideTheList) {
    CApplicationDoc doc(nullptr);
    // On an empty list removing succeeds for any index, since there is nothing left to remove;
    // once there are entries, an index outside them gives false.
    EXPECT_TRUE(doc.RemovePageThumbnail(0));
    EXPECT_TRUE(doc.RemovePageThumbnail(-1));
    doc.SetPageThumbnailValue(0, 5);
    for (int i = 1; i <= 3; ++i) doc.AddPageThumbnail(Picture(i));
    // 3 is the first index past the three entries. Each bad index must leave both the entries and
    // their values as they were.
    for (int bad : {3, -1, INT_MAX, INT_MIN}) {
        EXPECT_FALSE(doc.RemovePageThumbnail(bad)) << bad;
        doc.SetPageThumbnailValue(bad, 5);
    }
    EXPECT_EQ(Widths(doc), (std::vector<int>{1, 2, 3}));
    doc.SetPageThumbnailValue(2, 5);
    EXPECT_EQ(doc.GetPageThumbnail(2)->Info().value, 5);
    EXPECT_EQ(doc.GetPageThumbnail(1)->Info().value, 0);
    // The entries behind the removed one move down, so the picture of width 3 is now at place 1.
    EXPECT_TRUE(doc.RemovePageThumbnail(1));
    EXPECT_EQ(Widths(doc), (std::vector<int>{1, 3}));
    doc.ClearPageThumbnails();
    EXPECT_EQ(doc.GetPageThumbnailCount(), 0);
}

TEST(DocumentPrintPages, ReadDecimalNumbers) {
    CApplicationDoc doc(nullptr);
    // An entry that is no number reads as 0, and so does a place outside the list, so a caller
    // can't tell the two apart by the result. A negative number is returned as it is written.
    doc.Record().printPages = {"12", "x", "", "7", "-3"};
    EXPECT_EQ(doc.GetPrintPageAt(0), 12);
    EXPECT_EQ(doc.GetPrintPageAt(1), 0);
    EXPECT_EQ(doc.GetPrintPageAt(2), 0);
    EXPECT_EQ(doc.GetPrintPageAt(3), 7);
    EXPECT_EQ(doc.GetPrintPageAt(4), -3);
    EXPECT_EQ(doc.GetPrintPageAt(5), 0);
    EXPECT_EQ(doc.GetPrintPageAt(-1), 0);
    doc.ClearPrintPageList();
    EXPECT_TRUE(doc.Record().printPages.isEmpty());
}

// The frame finds the open document of a path through the template.
class TemplateFactory : public CMainFrameFactory {
public:
    // Holds a reference to the test's pointer and not its value, because the frame and its factory
    // are made before the template exists.
    explicit TemplateFactory(CKavelMultiDocTemplate*& docTemplate) : m_template(docTemplate) {}
    INoteDocument* FindOpenDocument(const QString& path) override {
        // Null before the template is made and again while it is taken down; the frame then simply
        // finds no open document.
        return m_template ? m_template->FindDocument(path) : nullptr;
    }

private:
    CKavelMultiDocTemplate*& m_template;
};

// The program's windows but a plain thumbnail row: the thumbnails' loader thread runs only in
// the threads programs.
class PlainThumbnailViews : public CChildFrameViews {
public:
    QWidget* CreateThumbnailView(CChildFrame&, CApplicationDoc&) override { return new QWidget; }
};

// Real notes in a real frame. The frame needs the template to find documents and the template
// needs the frame to place its windows; the pointer template_ joins the two once both exist.
class RealNoteTest : public note_test::NoteTest {
protected:
    void SetUp() override {
        NoteTest::SetUp();
        frame_ = std::make_unique<CMainFrame>(std::make_unique<TemplateFactory>(template_));
        frame_->resize(1200, 900);
        frame_->show();
        docTemplate_ = std::make_unique<CKavelMultiDocTemplate>(
            frame_.get(), openNotes_, std::make_shared<PlainThumbnailViews>());
        docTemplate_->SetProfileFile(QString::fromStdString(m_dir.path() + "/profile.conf"));
        // From here on the frame's factory finds documents.
        template_ = docTemplate_.get();
    }
    void TearDown() override {
        // Cleared before the template is destroyed, so a lookup during the teardown gets null
        // instead of a pointer to a half-destroyed object.
        template_ = nullptr;
        docTemplate_.reset();
        frame_.reset();
        NoteTest::TearDown();
    }
    CApplicationDoc* Open(const std::string& name, int pages) {
        const std::string path = WriteNote(name, pages);
        NoteOpenInfo request;
        request.folder = QString::fromStdString(data());
        request.title = QString::fromStdString(name).chopped(4);
        docTemplate_->SetOpenRequest(request);
        return docTemplate_->OpenDocumentFile(QString::fromStdString(path));
    }
    QStringList openNotes_;
    // Not the owner: the factory reads this pointer, while docTemplate_ owns the object.
    CKavelMultiDocTemplate* template_ = nullptr;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<CKavelMultiDocTemplate> docTemplate_;
};

TEST_F(RealNoteTest, ARenameOnDiskMovesTitlePathAndRegistryKey) {
    CApplicationDoc* doc = Open("Trip.kvx", 2);
    ASSERT_NE(doc, nullptr);
    CChildFrame* child = docTemplate_->GetFrameOf(doc);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(frame_->GetMdiClient()->subWindowList().size(), 1);
    ASSERT_NE(doc->GetNoteHelper(), nullptr) << "the editor opened the note when shown";
    const QString oldPath = QString::fromStdString(data() + "/Trip.kvx");
    // Another folder, spaces and a letter outside ASCII, so the whole path has to be carried over
    // and not just the file name.
    const QString newPath = QString::fromStdString(data() + "/2024/Trip to Köln.kvx");
    EXPECT_EQ(ControlCore::Note::findNote(oldPath), doc->GetNoteHelper());

    // Both strings travel as bare addresses, so they must live until the handler has run. The
    // checks that follow rely on the message being handled before this call returns.
    SendKavelMessage(frame_.get(), UM_NOTE_PATH_CHANGED, reinterpret_cast<intptr_t>(&oldPath),
                     reinterpret_cast<intptr_t>(&newPath));
    EXPECT_EQ(doc->GetPathName(), newPath);
    EXPECT_EQ(doc->GetTitle(), "Trip to Köln.kvx");
    EXPECT_EQ(doc->NoteKey(), newPath);
    EXPECT_EQ(doc->GetNoteHelper()->getCurrentNoteFullPath(), newPath);
    EXPECT_EQ(ControlCore::Note::findNote(newPath), doc->GetNoteHelper());
    // The note is found under the new key only; with the old key still registered, the same note
    // could be found under two paths.
    EXPECT_EQ(ControlCore::Note::findNote(oldPath), nullptr);
    EXPECT_EQ(openNotes_, QStringList{newPath});

    // Closing the window closes the note under its new key.
    delete child;
    EXPECT_EQ(ControlCore::Note::findNote(newPath), nullptr);
    EXPECT_EQ(ControlCore::Note::openNoteCount(), 0);
    EXPECT_TRUE(openNotes_.isEmpty());
    EXPECT_TRUE(docTemplate_->GetDocuments().empty());
}

}  // namespace
