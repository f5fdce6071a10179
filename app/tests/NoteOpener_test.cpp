// Opening notes on real notes and library rows in a scratch program: missing notes, the limit of
// open notes, a note open already, locked notes, file checks, Scriblet memos, the File Open
// selection and the queries over the open notes.

#include "NoteOpener.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <algorithm>
#include <filesystem>

#include "ApplicationDoc.h"
#include "ChildFrm.h"
#include "CommandRoute.h"
#include "Common/CheckPasswordDlg.h"
#include "Common/CommonUtil.h"
#include "DbManager/DbManager.h"
#include "FileInfo/FileInfo.h"
#include "KavelMultiDocTemplate.h"
#include "MainFrameFakes.h"
#include "NoteHelperTestRig.h"
#include "NoteWindowFakes.h"
#include "OpenNotes/OpenNotes.h"
#include "kavel_test/Files.h"
#include "orvi/NoteFile.h"

namespace {

namespace fs = std::filesystem;
using kavel_frame_fakes::FakeParts;
using kavel_frame_fakes::Received;
using note_window_fakes::FakeViews;

// Stands in for the memo window without an event loop: DoModal runs the test's callback on the
// spot and returns, so whatever the callback does happens while the opener is still inside its
// modal call. SetNote has to come before DoModal, because the callback reads the path back.
class FakeScriblet : public IScribletWindow {
public:
    explicit FakeScriblet(std::function<void()> whileUp) : m_whileUp(std::move(whileUp)) {}
    void SetNote(const QString& path, const NoteOpenInfo&) override { m_path = path; }
    int DoModal() override {
        if (m_whileUp) m_whileUp();
        return 1;
    }
    void ShowAlreadyOpenNotice() override { ++notices; }
    QString GetNotePath() const override { return m_path; }
    int notices = 0;

private:
    std::function<void()> m_whileUp;
    QString m_path;
};

// Records the notices instead of showing them; answers the password prompt from a script.
class TestOpener : public CNoteOpener {
public:
    using CNoteOpener::CNoteOpener;
    QStringList notices;
    // The script is used from front to back, with prompts as the index of the next entry. A test
    // that sets a second script has to put prompts back to 0 as well.
    std::vector<std::pair<int, QString>> answers;  // result, password
    int prompts = 0;
    QStringList memos;                // the Scriblet memos shown
    std::function<void()> whileMemo;  // runs while a memo is up
    FakeScriblet* scriblet = nullptr;

protected:
    void ShowNotice(const QString&, const QString& message) override { notices << message; }
    int RunPasswordPrompt(const QString&, const QString&, QString& password) override {
        // A script that has run out answers with a cancel and leaves the count alone, so an opener
        // that keeps asking after a wrong password stops here instead of looping for ever.
        if (prompts >= static_cast<int>(answers.size())) return IDCANCEL;
        const auto& answer = answers[static_cast<size_t>(prompts++)];
        password = answer.second;
        return answer.first;
    }
    std::unique_ptr<IScribletWindow> CreateScribletWindow() override {
        // The callback goes through the scriblet member, which does not point at this window yet
        // when the lambda is made but does before the window is handed over, and so before DoModal
        // can run. The caller owns the window, so the raw pointer is good only as long as the
        // caller keeps it.
        auto window = std::make_unique<FakeScriblet>([this] {
            memos << scriblet->GetNotePath();
            if (whileMemo) whileMemo();
        });
        scriblet = window.get();
        return window;
    }
};

// Puts a TestOpener on a CMainFrame with fake parts and fake editors. openNotes_ is shared with
// the opener: tests fill it to pretend that notes are open, and read it to see which ones the
// opener has added.
class OpenerTest : public note_test::NoteTest {
protected:
    void SetUp() override {
        NoteTest::SetUp();
        frame_ = kavel_frame_fakes::MakeFrame(parts_);
        frame_->resize(1200, 900);
        // Focus and window activation, which several tests check, need a visible frame.
        frame_->show();
        views_ = std::make_shared<FakeViews>();
        opener_ = std::make_unique<TestOpener>(frame_.get(), openNotes_, views_);
        opener_->GetTemplate().SetProfileFile(QString::fromStdString(m_dir.path() + "/p.conf"));
    }
    void TearDown() override {
        // The opener was given a bare pointer to the frame, so it goes first, and both go before
        // the base class's own teardown.
        opener_.reset();
        frame_.reset();
        NoteTest::TearDown();
    }
    // The result is not a success flag. 1 also comes back for a missing file and for a cancelled
    // password, and 0 for the limit of open notes, a file of the wrong format and an open asked
    // for while a memo is up. Tests therefore look at windows and notices too.
    int Open(const std::string& path, int page = 0, int addPage = 0, int discard = 0) {
        return opener_->OpenNote(QString::fromStdString(path), page, addPage, discard);
    }
    int Windows() const { return static_cast<int>(frame_->GetMdiClient()->subWindowList().size()); }
    // The count runs from the start of the test, so it is compared with an earlier reading, not
    // with a fixed number.
    int LibraryRefreshes() const { return parts_.libraryBar->Count(UM_LIBRARY_FILES_CHANGED); }
    // Writes an ordinary one-page note, then reopens it and saves it to the same path with another
    // app name. That name is all that sets a memo apart from the other notes of these tests.
    std::string Memo(const std::string& name) {
        const std::string path = WriteNote(name, 1);
        Orvi::NoteDoc note;
        EXPECT_TRUE(note.Construct(note_test::Str(cache()).get(), note_test::Str(path).get(),
                                   nullptr, 1080, Orvi::NoteDoc::MODE_WRITABLE, false));
        EXPECT_TRUE(note.SetAppName(note_test::Str("Quick Note").get()));
        EXPECT_TRUE(note.Save(note_test::Str(path).get()));
        EXPECT_TRUE(note.Close(true));
        return path;
    }
    // Rows retired for the sync (moved to a placeholder path, deleted).
    int Retired() {
        std::vector<FileRecord> rows;
        DbManager::getFileList(nullptr, nullptr, rows);
        int n = 0;
        // A row needs both marks to count. rfind with position 0 can match only at the very start,
        // so "deleteItem" further along a path is not taken for the placeholder.
        for (const FileRecord& row : rows)
            n += row.path.rfind("deleteItem", 0) == 0 && row.deleted != 0 ? 1 : 0;
        return n;
    }

    FakeParts parts_;
    std::unique_ptr<CMainFrame> frame_;
    std::shared_ptr<FakeViews> views_;
    QStringList openNotes_;
    std::unique_ptr<TestOpener> opener_;
};

// A vanished file counts as deleted only if its folder is still there; if the folder is gone too,
// the disk may just be unmounted, so the row stays. The deleted note of an account is retired
// instead of dropped: for synced.kvx the path is no longer found in the database, while Retired
// goes up by one.
TEST_F(OpenerTest, AMissingNoteLosesItsRowsOnlyWhereItsFolderIsThere) {
    struct {
        const char* name;
        bool synced;
        bool folderGone;
        bool rowKept;
        bool retired;
    } cases[] = {
        {"plain.kvx", false, false, false, false},
        {"synced.kvx", true, false, false, true},
        {"Gone/unmounted.kvx", false, true, true, false},
        {"Gone/synced.kvx", true, true, true, false},
    };
    fs::create_directories(data() + "/Gone");
    for (const auto& c : cases) {
        const std::string path = WriteNote(c.name, 1);
        ASSERT_TRUE(FileInfo::isFileInDb(path)) << c.name;
        // Only the account type in the row makes this a synced note; the file itself is like the
        // one of the plain case.
        if (c.synced) {
            FileRecord row;
            ASSERT_TRUE(FileInfo::getFileRecord(path, row));
            row.account_type = kNimbraAccountType;
            ASSERT_TRUE(DbManager::updateFile(row));
        }
        if (c.folderGone)
            fs::remove_all(data() + "/Gone");
        else
            fs::remove(path);
        // Both counts carry over from case to case, so each case is measured against a reading
        // taken just before its open.
        const int refreshes = LibraryRefreshes();
        const int retired = Retired();
        opener_->notices.clear();
        EXPECT_EQ(Open(path), 1) << c.name;
        EXPECT_EQ(opener_->notices,
                  QStringList{QString::fromStdString(fs::path(path).filename().string()) +
                              " file does not exist."});
        EXPECT_EQ(FileInfo::isFileInDb(path), c.rowKept) << c.name << " " << path;
        EXPECT_EQ(Retired(), retired + (c.retired ? 1 : 0)) << c.name;
        // The library is told to refresh once per case, even where the row is kept.
        EXPECT_EQ(LibraryRefreshes(), refreshes + 1);
        // The folder is put back so that a later case can write its note into it.
        if (c.folderGone) fs::create_directories(data() + "/Gone");
    }
    // Bad paths: folders, a FIFO, control characters, nothing.
    const std::string fifo = data() + "/pipe.kvx";
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang the
    // test. The opener has to find out what kind of file it has before it opens it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& bad : {data(), fifo, data() + "/\x01\x7f\n.kvx", std::string()}) {
        EXPECT_EQ(Open(bad), 1);
        EXPECT_EQ(Windows(), 0);
    }
}

TEST_F(OpenerTest, AnEleventhNoteIsRefused) {
    // Only paths go into the list, with no files or windows behind them, so the refusal rests on
    // the list alone.
    for (int i = 0; i < CNoteOpener::kMaxOpenNotes; ++i)
        openNotes_ << QStringLiteral("/n/%1.kvx").arg(i);
    for (int discard : {0, 1}) {
        const std::string path = WriteNote("eleventh" + std::to_string(discard) + ".kvx", 1);
        opener_->notices.clear();
        // In both rounds the note is on disk and in the library before the open. With discard 0 a
        // refused open has to leave both as they are.
        EXPECT_EQ(Open(path, 0, 0, discard), 0);
        ASSERT_EQ(opener_->notices.size(), 1);
        EXPECT_TRUE(opener_->notices[0].startsWith("You have exceeded the maximum number"));
        // A note made for this open goes again, with its rows.
        EXPECT_EQ(fs::exists(path), discard == 0);
        EXPECT_EQ(FileInfo::isFileInDb(path), discard == 0);
        EXPECT_EQ(Windows(), 0);
    }
}

TEST_F(OpenerTest, OpenAgainActivatesTheWindowAndShowsOrAddsAPage) {
    const std::string a = WriteNote("a.kvx", 3);
    const std::string b = WriteNote("b.kvx", 1);
    ASSERT_EQ(Open(a), 1);
    // views_->editor moves on to the newest editor with each open, so the one of the first note
    // has to be kept before the second note is opened.
    QPointer<note_window_fakes::FakeEditor> editorA = views_->editor;
    ASSERT_EQ(Open(b), 1);
    ASSERT_EQ(Windows(), 2);
    EXPECT_EQ(openNotes_, (QStringList{QString::fromStdString(a), QString::fromStdString(b)}));
    EXPECT_EQ(ControlCore::Note::openNoteCount(), 2);

    EXPECT_EQ(Open(a, 2), 1);
    EXPECT_EQ(Windows(), 2);
    auto* child = qobject_cast<CChildFrame*>(frame_->GetActiveChild());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetDocument()->GetPathName(), QString::fromStdString(a));
    // Asking for page 2 of an open note sends its editor message 1237 with 2 as wParam. Asking to
    // add a page, just below, sends 1238 instead, so the count of 1237 stays at 1.
    EXPECT_EQ(editorA->Count(1237), 1);
    EXPECT_EQ(editorA->received.back().wParam, 2);
    EXPECT_EQ(Open(a, 0, 1), 1);
    EXPECT_EQ(editorA->Count(1238), 1);
    EXPECT_EQ(editorA->Count(1237), 1);
    // The lookup by path gives the same helper object that the document uses, not a second one for
    // the same file.
    EXPECT_EQ(opener_->FindOpenNoteHelper(QString::fromStdString(a)),
              child->GetDocument()->GetNoteHelper());
    EXPECT_TRUE(opener_->NoteIsOpen(QString::fromStdString(a)));
    // The open note is a.kvx: paths are compared with their case.
    EXPECT_FALSE(opener_->NoteIsOpen(QString::fromStdString(data() + "/A.kvx")));
}

// An opened note's page takes the keyboard focus from the control the open was asked from, on a
// first open and when its window is activated again.
TEST_F(OpenerTest, AnOpenedNoteTakesTheKeyboardFocus) {
    const std::string a = WriteNote("a.kvx", 1);
    const std::string b = WriteNote("b.kvx", 1);
    auto* asking = new QLineEdit(frame_.get());
    asking->show();
    frame_->activateWindow();
    // hasFocus is true only in an active window, and the activation arrives as an event, so
    // pending events are run before the check.
    const auto focusAsking = [&] {
        asking->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(asking->hasFocus());
    };
    focusAsking();
    ASSERT_EQ(Open(a), 1);
    QApplication::processEvents();
    QPointer<QWidget> editorA = views_->editor.data();
    ASSERT_NE(editorA, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), editorA.data());
    ASSERT_EQ(Open(b), 1);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), views_->editor.data());
    // The note open in front, asked for again (a click on its row in the library), leaves the
    // focus where the user has it.
    focusAsking();
    ASSERT_EQ(Open(b), 1);
    QApplication::processEvents();
    EXPECT_TRUE(asking->hasFocus());
}

TEST_F(OpenerTest, OnlyAnOpenNoteWithChangesIsSavedAndItsWindowActivatedFirst) {
    const std::string a = WriteNote("a.kvx", 2);
    const std::string b = WriteNote("b.kvx", 1);
    ASSERT_EQ(Open(a), 1);
    QPointer<note_window_fakes::FakeEditor> editorA = views_->editor;
    ASSERT_EQ(Open(b), 1);
    QPointer<note_window_fakes::FakeEditor> editorB = views_->editor;
    const QString pathA = QString::fromStdString(a);
    const QString pathB = QString::fromStdString(b);
    // Counts just the save commands among all the command ids the editor has received.
    auto saves = [](const note_window_fakes::FakeEditor* editor) {
        const std::vector<int> ids = editor->Commands();
        return std::count(ids.begin(), ids.end(), int(ID_FILE_SAVE_NOTE));
    };
    // Unchanged, or not open: nothing is asked.
    EXPECT_FALSE(opener_->SaveOpenNoteIfChanged(pathA));
    EXPECT_FALSE(opener_->SaveOpenNoteIfChanged(QString::fromStdString(data() + "/c.kvx")));
    EXPECT_EQ(saves(editorA), 0);
    // Changed while the other note's window is active: its own window takes the command.
    opener_->FindOpenNoteHelper(pathA)->setNoteChanged(true);
    // 0 means that no save arrived, 1 that it came with the note's own window in front, and 2 that
    // it came while another window was active.
    int activeWhenSaved = 0;
    // The active window is read from inside the save. After the call, a window activated too late
    // would look just like one activated in time.
    editorA->onSave = [&] {
        auto* child = qobject_cast<CChildFrame*>(frame_->GetActiveChild());
        activeWhenSaved = child != nullptr && child->GetDocument()->GetPathName() == pathA ? 1 : 2;
    };
    EXPECT_TRUE(opener_->SaveOpenNoteIfChanged(pathA));
    EXPECT_EQ(saves(editorA), 1);
    EXPECT_EQ(saves(editorB), 0);
    EXPECT_EQ(activeWhenSaved, 1);
    EXPECT_FALSE(opener_->SaveOpenNoteIfChanged(pathB));
}

TEST_F(OpenerTest, ALockedNoteAsksUntilRightOrCancelled) {
    const std::string path = WriteNote("locked.kvx", 1);
    ASSERT_TRUE(Orvi::NoteFile::Lock(note_test::Str(cache()).get(), note_test::Str(path).get(),
                                     note_test::Str("right").get()));
    ASSERT_TRUE(IsLockedNote(QString::fromStdString(path)));

    // A cancelled prompt ends the open without a window, yet the result is 1.
    opener_->answers = {{IDCANCEL, ""}};
    EXPECT_EQ(Open(path), 1);
    EXPECT_EQ(Windows(), 0);

    // The cancel has left prompts at 1, so without this reset the new script would begin at its
    // second answer.
    opener_->prompts = 0;
    opener_->answers = {{CCheckPasswordDlg::kWrongPassword, ""},
                        {CCheckPasswordDlg::kWrongPassword, ""},
                        {IDOK, "right"}};
    EXPECT_EQ(Open(path), 1);
    EXPECT_EQ(opener_->prompts, 3);
    ASSERT_EQ(Windows(), 1);
    auto* child = qobject_cast<CChildFrame*>(frame_->GetActiveChild());
    // The password that opened the note is kept in the document's record. The two wrong tries
    // before it produce no notice, as the last check shows.
    EXPECT_EQ(child->GetDocument()->Record().openInfo.password, "right");
    EXPECT_NE(child->GetDocument()->GetNoteHelper(), nullptr);
    EXPECT_TRUE(opener_->notices.isEmpty());
}

TEST_F(OpenerTest, TheFileMustBeANoteAnyCaseOfItsExtension) {
    const std::string upper = WriteNote("Upper.KVX", 2);
    EXPECT_EQ(Open(upper), 1);
    EXPECT_EQ(Windows(), 1);

    const std::string png = data() + "/picture.kvx";
    // The picture has the right extension around the wrong contents, while the text file has the
    // wrong extension. Both get the same notice and the result 0.
    QImage(4, 4, QImage::Format_ARGB32).save(QString::fromStdString(png), "PNG");
    const std::string text = data() + "/note.txt";
    kavel_test::WriteFile(text, "x");
    for (const std::string& bad : {png, text}) {
        opener_->notices.clear();
        EXPECT_EQ(Open(bad), 0);
        EXPECT_EQ(opener_->notices,
                  QStringList{QString::fromStdString(fs::path(bad).filename().string()) +
                              "\nInvalid file format."});
    }
    EXPECT_EQ(Windows(), 1);
}

TEST_F(OpenerTest, AFirstPageThatIsNotThereOpensThePageFirst) {
    const std::string path = WriteNote("pages.kvx", 2);
    // The note has pages 0 and 1, so 2 is the first index past the end. The first round opens the
    // note and the later ones find it open, so both ways through the opener have to cope with a
    // bad index.
    for (int page : {-1, 2, 501, INT_MAX, INT_MIN}) {
        opener_->notices.clear();
        EXPECT_EQ(Open(path, page), 1) << page;
        EXPECT_TRUE(opener_->notices.isEmpty()) << page;
        EXPECT_TRUE(FileInfo::isFileInDb(path)) << page;
    }
    // One window, shown at the first page.
    EXPECT_EQ(Windows(), 1);
    auto* child = qobject_cast<CChildFrame*>(frame_->GetActiveChild());
    EXPECT_EQ(child->GetDocument()->Record().openInfo.pageIndex, 0);
}

TEST_F(OpenerTest, AScribletMemoOpensInItsWindowAndHoldsOtherOpens) {
    const std::string memo = Memo("memo.kvx");
    const std::string note = WriteNote("note.kvx", 1);
    // Starts at a value that is neither result of an open, so the 0 checked below proves that the
    // callback ran and that its open was refused.
    int whileUp = -1;
    // This open runs inside the DoModal of the outer one, which has not returned yet.
    opener_->whileMemo = [&] { whileUp = Open(note); };
    EXPECT_EQ(Open(memo), 1);
    EXPECT_EQ(opener_->memos, QStringList{QString::fromStdString(memo)});
    EXPECT_EQ(whileUp, 0);
    EXPECT_EQ(Windows(), 0);
    // The main frame has to take input again once the modal memo has ended.
    EXPECT_TRUE(frame_->isEnabled());
    // Once it is closed opens work again.
    opener_->whileMemo = nullptr;
    EXPECT_EQ(Open(note), 1);
    EXPECT_EQ(Windows(), 1);
}

TEST_F(OpenerTest, TheOpenSelectionOpensNotesInOrderThenTheFirstMemo) {
    const std::string memo1 = Memo("m1.kvx");
    const std::string a = WriteNote("a.kvx", 1);
    const std::string memo2 = Memo("m2.kvx");
    const std::string b = WriteNote("b.kvx", 1);
    // From the selection m1, a, m2, b the two ordinary notes end up in the open list as a, b. Of
    // the memos only m1 is shown, and m2 is passed over although it is selected as well.
    opener_->OpenSelectedNotes({QString::fromStdString(memo1), QString::fromStdString(a),
                                QString::fromStdString(memo2), QString::fromStdString(b)});
    EXPECT_EQ(openNotes_, (QStringList{QString::fromStdString(a), QString::fromStdString(b)}));
    EXPECT_EQ(opener_->memos, QStringList{QString::fromStdString(memo1)});
}

TEST_F(OpenerTest, OpenNotesInAFolderByWholeComponents) {
    openNotes_ << ""
               << "/lib/Work2/a.kvx"
               << "/lib/Work/sub/b.kvx";
    // "/lib/Wor" begins the text of the paths but is no whole folder name, so it has no open note.
    // A slash at the end makes no difference, case does, and the path of a note itself is not a
    // folder that holds it.
    struct {
        const char* folder;
        bool has;
    } cases[] = {{"/lib/Work", true}, {"/lib/Work/", true}, {"/lib/Work/sub", true},
                 {"/lib/Wor", false}, {"/lib/Work2", true}, {"/lib/work", false},
                 {"/lib", true},      {"", false},          {"/lib/Work/sub/b.kvx", false}};
    for (const auto& c : cases)
        EXPECT_EQ(opener_->HasOpenNoteInFolder(c.folder), c.has) << c.folder;
    // With the note in Work/sub gone from the list, a match on "/lib/Work" could come only from
    // the letters it shares with Work2.
    openNotes_ = {"/lib/Work2/a.kvx"};
    EXPECT_FALSE(opener_->HasOpenNoteInFolder("/lib/Work"));
}

}  // namespace

namespace {

TEST_F(OpenerTest, TheOpenNotesTagsAreCollectedPageByPage) {
    const std::string a = WriteNote("tagged.kvx", 2);
    {
        // The tags are saved and the document is closed within this block, before the opener reads
        // the same file.
        Orvi::NoteDoc note;
        ASSERT_TRUE(note.Construct(note_test::Str(cache()).get(), note_test::Str(a).get(), nullptr,
                                   1080, Orvi::NoteDoc::MODE_WRITABLE, false));
        ASSERT_TRUE(note.GetPage(0)->AddTag(note_test::Str("Köln").get()));
        ASSERT_TRUE(note.GetPage(1)->AddTag(note_test::Str("trip").get()));
        ASSERT_TRUE(note.GetPage(1)->AddTag(note_test::Str("Köln").get()));
        ASSERT_TRUE(note.Save(note_test::Str(a).get()));
        ASSERT_TRUE(note.Close(true));
    }
    const std::string b = WriteNote("plain.kvx", 1);
    QStringList tags;
    // The tagged note exists but is not open yet, so it adds nothing.
    opener_->CollectOpenNoteTags(tags);
    EXPECT_TRUE(tags.isEmpty());
    ASSERT_EQ(Open(a), 1);
    ASSERT_EQ(Open(b), 1);
    // Tags come in page order and repeats are kept: page 0 gives one, page 1 gives two, the second
    // of them the same as on page 0. The untagged note adds none.
    opener_->CollectOpenNoteTags(tags);
    EXPECT_EQ(tags, (QStringList{QString::fromUtf8("Köln"), "trip", QString::fromUtf8("Köln")}));
}

}  // namespace
