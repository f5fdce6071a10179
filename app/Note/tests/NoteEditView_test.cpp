// The note editor in the shell's main window over real notes and pens: writing with a tablet
// pen and saving with Ctrl+S, the history mark, saving in place and under new names, the
// failures that keep the note as it was, the touch bridge and the object-limit notices.

#include "Note/NoteEditView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "EditorTestRig.h"
#include "Note/NoteEditViewListeners.h"
#include "Note/ToastPopup.h"
#include "ObjectManager/ObjectManager.h"
#include "kavel_test/ModalSteps.h"
#include "kavel_test/MotionEvents.h"
#include "orvi/NoteDoc.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"

namespace {

namespace fs = std::filesystem;
using editor_test::EditorTest;
using editor_test::MessageCapture;
using editor_test::Subscriber;
using kavel_test::Str;

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new editor_test::EditorEnvironment);

// The message by which the library bar hears of file changes. Its text is the file's path and its
// wParam the kind of change: 1 for an added file, 2 for a changed one, 3 for one that is gone.
constexpr int kLibraryFilesChanged = 1358;

// The objects of a page of the note file, read back from the disk.
int ObjectsInFile(const std::string& cache, const std::string& path, int page) {
    Orvi::NoteDoc note;
    // The file is opened by a second document, read-only, so the count comes from what was written
    // and not from the editor's memory. A file that does not open gives -1, which keeps a missing
    // file from passing as an empty page.
    if (!note.Construct(Str(cache).get(), Str(path).get(), nullptr, 1080,
                        Orvi::NoteDoc::MODE_READ_ONLY, false))
        return -1;
    Orvi::PageDoc* doc = note.GetPage(page);
    // A page the note does not have is -1 as well, unlike a page with 0 objects.
    const int count = doc != nullptr ? doc->GetObjectCount(true) : -1;
    note.Close(false);
    return count;
}

int VisibleNotices() {
    return static_cast<int>(kavel_frame_fakes::VisibleNoticeBoxes().size());
}

TEST_F(EditorTest, APenStrokeMarksTheNoteAndCtrlSSavesIt) {
    // The capture is in place before the note opens, so the single message expected further down
    // covers opening and saving together.
    MessageCapture library(parts_.libraryBar, kLibraryFilesChanged);
    Subscriber undoBar(UM_NOTE_REFRESH_UNDO_REDO);
    CNoteEditView* view = Open("n.kvx", 2);
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    ASSERT_TRUE(view->IsNoteOpen());
    EXPECT_EQ(note->getCurrentPageIndex(), 0);
    EXPECT_EQ(note->getTotalPageCount(), 2);
    EXPECT_EQ(Title(), "n.kvx");
    Orvi::OrviView* canvas = note->getView();
    ASSERT_NE(canvas, nullptr);
    // The canvas is a child of the editor view, so it lives and moves with it.
    EXPECT_EQ(canvas->parentWidget(), view);
    EXPECT_NE(view->Listeners().objectControlListener, nullptr);
    // The pen draws on a real window, so the stroke waits until that window is shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));

    PenStroke(canvas, QPointF(60.5, 80.25), QPointF(300.5, 200.75));
    // The stroke's effects arrive in part as posted messages. Without this flush the title could
    // still be read without its star.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Title(), "n.kvx*");
    EXPECT_TRUE(note->isNoteChanged());
    EXPECT_EQ(note->getCurrentPageDoc()->GetObjectCount(true), 1);
    // One stroke may refresh the undo bar more than once, so just a lower bound is held.
    EXPECT_GE(undoBar.count, 1);

    // Ctrl+S reaches the main window's accelerator and walks the command route.
    frame_->activateWindow();
    // Qt gives a shortcut to the active window. Without the wait the key press could be lost, and
    // the test would fail for a reason outside the editor.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    QTest::keyClick(frame_.get(), Qt::Key_S, Qt::ControlModifier);
    // The title and the library are read after the posted messages are delivered.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Title(), "n.kvx");
    EXPECT_FALSE(note->isNoteChanged());
    CToastPopup* toast = view->GetToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->GetText(), "Saved");
    EXPECT_TRUE(toast->GetTimer().isActive());
    // The toast hides by its timer, set to 2000 milliseconds.
    EXPECT_EQ(toast->GetTimer().interval(), 2000);
    const std::string path = data() + "/n.kvx";
    // Exactly one message for one save; a second would make the library handle the same file
    // twice.
    ASSERT_EQ(library.seen.size(), 1u);
    EXPECT_EQ(library.seen[0].wParam, 2);
    EXPECT_EQ(library.seen[0].text, QString::fromStdString(path));
    // The ignore list is empty again once the save is over. The failure tests below hold the same
    // rule, so no path stays behind on either way out.
    EXPECT_TRUE(WatcherIgnoreList().Text().isEmpty());
    // The stroke is on page 0, the page that was showing, and page 1 stays empty: the object was
    // written to its own page.
    EXPECT_EQ(ObjectsInFile(cache(), path, 0), 1);
    EXPECT_EQ(ObjectsInFile(cache(), path, 1), 0);

    // Closing takes the note out of both registers, the count of open notes and the shell's list
    // of paths.
    EXPECT_TRUE(CloseNote());
    EXPECT_EQ(ControlCore::Note::openNoteCount(), 0);
    EXPECT_TRUE(openNotes_.isEmpty());
}

TEST_F(EditorTest, AHistoryWithNothingToUndoOrRedoLeavesTheNoteUnmarked) {
    CNoteEditView* view = Open("h.kvx", 1);
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    Subscriber undoBar(UM_NOTE_REFRESH_UNDO_REDO);
    // The message is sent by hand, with no edit before it, to show that the message alone does not
    // mark the note.
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_HISTORY_CHANGED, 0, 0), 0);
    QCoreApplication::sendPostedEvents();
    // The undo bar is refreshed even so, because its buttons must also follow a history that
    // became empty.
    EXPECT_EQ(undoBar.count, 1);
    EXPECT_FALSE(note->isNoteChanged());
    EXPECT_EQ(Title(), "h.kvx");
    // The thumbnail timer starts on any history message, also on one that leaves the note
    // unmarked.
    EXPECT_TRUE(view->IsThumbnailTimerActive());
    // A stroke, then its history cleared (a page change does that): nothing to mark.
    PenStroke(note->getView(), QPointF(40, 40), QPointF(120, 90));
    // The stroke may have marked the note already, so the mark and the title are set back by hand.
    // Whatever shows up afterwards then comes from the message sent below.
    note->setNoteChanged(false);
    Document()->SetTitle("h.kvx");
    // With the history cleared there is nothing to undo or redo, although the stroke is still on
    // the page.
    note->getCurrentPageDoc()->ClearHistory();
    SendKavelMessage(view, UM_NOTE_HISTORY_CHANGED, 0, 0);
    EXPECT_FALSE(note->isNoteChanged());
    EXPECT_EQ(Title(), "h.kvx");
}

TEST_F(EditorTest, AChangedPageGetsItsThumbnailAgainAndTheStripHearsIt) {
    CNoteEditView* view = Open("p.kvx", 2);
    ASSERT_NE(view, nullptr);
    SendKavelMessage(child_, 1139, 1, 1);  // the page with the thumbnail strip
    QWidget* strip = child_->GetThumbnailView();
    ASSERT_NE(strip, nullptr);
    // Listens on the strip itself, which exists only after the panel page was switched above.
    MessageCapture changed(strip, UM_NOTE_PAGE_THUMBNAIL_CHANGED);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    // Brings the page's stored edit time up to date, so the page counts as unchanged until the
    // next stroke.
    note->setPageLastEditedTimeValue(note->getCurrentPageDoc());
    EXPECT_FALSE(view->RefreshChangedPageThumbnail());  // unchanged since
    PenStroke(note->getView(), QPointF(40, 40), QPointF(120, 90));
    EXPECT_TRUE(view->IsThumbnailTimerActive());
    // Called directly, so the test does not have to wait for the timer to run out.
    EXPECT_TRUE(view->RefreshChangedPageThumbnail());
    const CNoteThumbnailObject* entry = Document()->GetPageThumbnail(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Info().image.size(), QSize(81, 113));
    // Of the three refreshes just the one that captured an image tells the strip, with the page's
    // index 0 in wParam.
    ASSERT_EQ(changed.seen.size(), 1u);
    EXPECT_EQ(changed.seen[0].wParam, 0);
    EXPECT_FALSE(view->RefreshChangedPageThumbnail());  // captured: no longer changed
}

TEST_F(EditorTest, TheMessageMapAnswersEveryEntryAndTheViewLivesOn) {
    CNoteEditView* view = Open("m.kvx", 1);
    ASSERT_NE(view, nullptr);
    // The clipboard belongs to the whole desktop. Emptied here, it cannot change the answers of
    // messages that look at it.
    QGuiApplication::clipboard()->clear();
    // The modal windows some messages run (the rating bar of 1296) are closed as they open.
    int modals = 0;
    // A modal window runs its own event loop and would hold the test until someone closed it. A
    // modal that is no dialog is counted but left open.
    kavel_test::ModalSteps closeModals([&modals](QWidget* modal) {
        ++modals;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    // The ids come from the view's own map, so a new entry is tried here without being added by
    // hand. It must then answer 0 or join the list below.
    for (int id : CNoteEditView::MessageMapIds()) {
        if (id == UM_NOTE_FRAME_COMMAND) continue;  // runs commands: tested on its own
        // Whether the horizontal bar shows: tested with the bars.
        if (id == UM_NOTE_IS_HSCROLL_VISIBLE) continue;
        // Runs the page menu: tested on its own.
        if (id == UM_NOTE_PAGE_MENU) continue;
        // Both words are 0, so a handler that expects a pointer gets null and has to bear it.
        const intptr_t answer = SendKavelMessage(view, id, 0, 0);
        EXPECT_EQ(answer, id == 1237 || id == 1238 || id == 1239 || id == 1240 || id == 1236 ||
                                  id == 1349 || id == 1410 || id == 1203 || id == 1353 ||
                                  id == 1269 || id == 1052 || id == 1309 || id == 1206 ||
                                  id == 1217 || id == 1221 || id == 1218 || id == 1219 ||
                                  id == 1222 || id == 1247 || id == 1296 || id == 1307 ||
                                  id == 1257 || id == 1256 || id == 1213 || id == 1255 ||
                                  id == 1242 || id == 1244 || id == 1348 || id == 1290
                              ? 1
                              : 0)
            << id;
    }
    QCoreApplication::sendPostedEvents();
    // Exactly one message opens a modal window. A second would mean that another handler now waits
    // for the user when it gets empty words.
    EXPECT_EQ(modals, 1);
    EXPECT_TRUE(view->IsNoteOpen());
    EXPECT_EQ(SendKavelMessage(view, 4242, 0, 0), 0);
    // Unknown commands and states, and words outside int.
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_FRAME_COMMAND, 0, 1), 0);
    // 1 << 40 does not fit a 32-bit int; cut down to its low 32 bits it would turn into command 0.
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_FRAME_COMMAND_STATE, 0, intptr_t(1) << 40), 0);
    // The saved toast over the view.
    SendKavelMessage(view, UM_NOTE_SAVED_TOAST, 0, 0);
    EXPECT_EQ(view->GetToast()->GetText(), "Saved to Kavel");
}

TEST_F(EditorTest, TheFocusGoesToTheCanvasAndClearsTheLibrarysFlag) {
    CNoteEditView* view = Open("f.kvx", 1);
    ASSERT_NE(view, nullptr);
    frame_->SetLibraryFocusFlag(true);
    QFocusEvent in(QEvent::FocusIn);
    // sendEvent delivers at once, which suits an event that lives on this stack.
    QCoreApplication::sendEvent(view, &in);
    EXPECT_FALSE(frame_->GetLibraryFocusFlag());
}

TEST_F(EditorTest, CanvasModesFollowTheEditModes) {
    CNoteEditView* view = Open("c.kvx", 1);
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    const struct {
        // The field is as wide as the message word, so 1 << 40 reaches the view uncut.
        intptr_t editMode;
        int canvasMode;
    } cases[] = {{1, 3}, {2, 2}, {3, 4}, {0, 1}, {-1, 1}, {7, 1}, {intptr_t(1) << 40, 1}};
    // Edit modes 1, 2 and 3 give canvas modes 3, 2 and 4. Any other value here, negative and
    // oversized ones included, falls back to canvas mode 1, and the message still answers 1.
    for (const auto& c : cases) {
        EXPECT_EQ(SendKavelMessage(view, UM_NOTE_SET_CANVAS_MODE, 0, c.editMode), 1);
        EXPECT_EQ(note->getCanvasMode(), c.canvasMode) << c.editMode;
    }
}

class SaveAsTest : public EditorTest {
protected:
    // Chooses the path in the save-as dialog of the open note.
    void SaveAs(CNoteEditView* view, const QString& chosen) {
        // The dialog's answer is stored and read later, when the command runs, so it holds its own
        // copy of the path. It is set through views_->last while the command goes to `view`; the
        // two have to belong together.
        views_->last->saveAsAnswer = [chosen](const QString&, const QString&) { return chosen; };
        SendKavelMessage(view, UM_NOTE_FRAME_COMMAND, 0, ID_NOTE_SAVE_AS);
        // Delivers the messages the command posted, so callers can check title and library
        // straight away.
        QCoreApplication::sendPostedEvents();
    }
    QString Data(const std::string& rest) const { return QString::fromStdString(data() + rest); }
};

TEST_F(SaveAsTest, ChosenNamesGiveTheirFiles) {
    const struct {
        const char* chosen;  // under the data folder
        const char* file;    // what is written
        int change;          // 1358's word: 1 added, 2 changed
    } cases[] = {
        {"/A.KVX", "/A.kvx", 1}, {"/b.kvx.kvx", "/b.kvx.kvx", 1},
        {"/c", "/c.kvx", 1},     {"/a, b; c.kvx", "/a, b; c.kvx", 1},
        {"/.kvx", "/.kvx", 1},
    };
    // One note extension is dropped in any case and ".kvx" is added: "/A.KVX" becomes "/A.kvx",
    // "/b.kvx.kvx" comes out as it was, and "/.kvx" goes through an empty name back to "/.kvx".
    for (const auto& c : cases) {
        MessageCapture library(parts_.libraryBar, kLibraryFilesChanged);
        CNoteEditView* view = Open("s.kvx", 1);
        ASSERT_NE(view, nullptr);
        // The stroke is never saved to s.kvx. It tells the two files apart later: 1 object in the
        // new file, 0 in the old one.
        PenStroke(view->GetNoteHelper()->getView(), QPointF(40, 40), QPointF(120, 90));
        SaveAs(view, Data(c.chosen));
        const QString file = Data(c.file);
        EXPECT_TRUE(fs::is_regular_file(file.toStdString())) << c.chosen;
        EXPECT_EQ(ObjectsInFile(cache(), file.toStdString(), 0), 1) << c.chosen;
        // The document, the title, the register of notes and the shell's list each keep the path
        // for themselves. One left behind would still point at the old file.
        EXPECT_EQ(Document()->GetPathName(), file) << c.chosen;
        EXPECT_EQ(Title(), QFileInfo(file).fileName()) << c.chosen;
        EXPECT_NE(ControlCore::Note::findNote(file), nullptr) << c.chosen;
        EXPECT_TRUE(openNotes_.contains(file)) << c.chosen;
        // The messages are asserted to exist before back() is read. The last one has to name the
        // new file; earlier ones are left open.
        ASSERT_FALSE(library.seen.empty()) << c.chosen;
        EXPECT_EQ(library.seen.back().wParam, c.change) << c.chosen;
        EXPECT_EQ(library.seen.back().text, file) << c.chosen;
        // The old note stays as it was saved.
        EXPECT_EQ(ObjectsInFile(cache(), data() + "/s.kvx", 0), 0) << c.chosen;
        EXPECT_TRUE(WatcherIgnoreList().Text().isEmpty());
        // The note is closed before its files are removed, so the next case does not start with an
        // open note on a deleted file.
        ASSERT_TRUE(CloseNote());
        fs::remove(file.toStdString());
        fs::remove(data() + "/s.kvx");
        // The database rows go as well as the files, since the next case opens s.kvx again and
        // must find it unknown.
        FileDbOperation::fileDeleteComplete(file.toStdString());
        FileDbOperation::fileDeleteComplete(data() + "/s.kvx");
    }
}

TEST_F(SaveAsTest, TheOwnPathSavesInPlace) {
    MessageCapture library(parts_.libraryBar, kLibraryFilesChanged);
    CNoteEditView* view = Open("own.kvx", 1);
    ASSERT_NE(view, nullptr);
    PenStroke(view->GetNoteHelper()->getView(), QPointF(40, 40), QPointF(120, 90));
    // Choosing the note's own path is an ordinary save: the toast says "Saved", the library hears
    // 2 for changed and not 1 for added, and no notice opens.
    SaveAs(view, Data("/own.kvx"));
    EXPECT_EQ(Title(), "own.kvx");
    EXPECT_EQ(view->GetToast()->GetText(), "Saved");
    ASSERT_EQ(library.seen.size(), 1u);
    EXPECT_EQ(library.seen[0].wParam, 2);
    EXPECT_EQ(ObjectsInFile(cache(), data() + "/own.kvx", 0), 1);
    EXPECT_EQ(VisibleNotices(), 0);
}

TEST_F(SaveAsTest, ANeverSavedNoteLeavesItsFileOnceTheNewOneIsThere) {
    MessageCapture library(parts_.libraryBar, kLibraryFilesChanged);
    // The last argument makes the note a newly created one, which the assert below confirms before
    // anything depends on it.
    CNoteEditView* view = Open("New.kvx", 1, true);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->GetNoteHelper()->isNoteNewlyCreated());
    SaveAs(view, Data("/Kept.kvx"));
    EXPECT_TRUE(fs::is_regular_file(data() + "/Kept.kvx"));
    // The first file was just a place for the unsaved note, so it leaves both the disk and the
    // database.
    EXPECT_FALSE(fs::exists(data() + "/New.kvx"));
    EXPECT_FALSE(FileInfo::isFileInDb(data() + "/New.kvx"));
    ASSERT_EQ(library.seen.size(), 2u);
    // The library hears of the removed file first and of the new one second. The order matters to
    // a list that shows both.
    EXPECT_EQ(library.seen[0].wParam, 3);
    EXPECT_EQ(library.seen[0].text, Data("/New.kvx"));
    EXPECT_EQ(library.seen[1].wParam, 1);
    EXPECT_EQ(library.seen[1].text, Data("/Kept.kvx"));
}

TEST_F(SaveAsTest, AFailedSaveAsPutsEverythingBack) {
    // A plain file, used below where a path needs a folder. The inner block closes the stream, so
    // the file is complete before the cases run.
    const std::string file = data() + "/file";
    { std::ofstream(file) << "x"; }
    // The three paths fail for different reasons: a part of the path is a file, the folder is
    // missing and is not created, and a name of 300 + 4 = 304 characters goes past the 255 bytes
    // usual on Linux.
    const struct {
        const char* name;
        QString chosen;
    } cases[] = {
        {"a folder under a file", QString::fromStdString(file + "/sub/x.kvx")},
        {"a missing folder", Data("/no/such/folder/x.kvx")},
        {"a name past NAME_MAX", Data("/") + QString(300, QLatin1Char('n')) + ".kvx"},
    };
    // The newly created note is the harder half. A successful save-as removes its first file, so a
    // failed one must not have removed it already.
    for (bool newNote : {false, true}) {
        for (const auto& c : cases) {
            MessageCapture library(parts_.libraryBar, kLibraryFilesChanged);
            CNoteEditView* view = Open("f.kvx", 1, newNote);
            ASSERT_NE(view, nullptr);
            ControlCore::NoteHelper* note = view->GetNoteHelper();
            PenStroke(note->getView(), QPointF(40, 40), QPointF(120, 90));
            const QString old = Data("/f.kvx");
            SaveAs(view, c.chosen);
            // Everything that names the note's path has to agree on the old one again: the note,
            // the document, the title, the register of notes and the shell's list.
            EXPECT_EQ(note->getCurrentNoteFullPath(), old) << c.name;
            EXPECT_EQ(note->getCurrentNoteFileName(), "f.kvx") << c.name;
            EXPECT_EQ(Document()->GetPathName(), old) << c.name;
            EXPECT_EQ(Title(), "f.kvx*") << c.name;
            EXPECT_EQ(ControlCore::Note::findNote(old), note) << c.name;
            // The list is compared whole, so neither a lost old path nor a leftover new one gets
            // through.
            EXPECT_EQ(openNotes_, QStringList{old}) << c.name;
            EXPECT_TRUE(fs::is_regular_file(old.toStdString())) << c.name;
            EXPECT_TRUE(note->isNoteChanged()) << c.name;
            // The library hears nothing, because no file was added, changed or removed.
            EXPECT_TRUE(library.seen.empty()) << c.name;
            EXPECT_EQ(VisibleNotices(), 1) << c.name;
            EXPECT_TRUE(WatcherIgnoreList().Text().isEmpty());
            // Boxes stay until they are deleted. Left here, they would count in the next case,
            // which also expects exactly one.
            kavel_frame_fakes::DeleteNoticeBoxes();
            // The note still saves where it was.
            SendKavelMessage(view, UM_NOTE_FRAME_COMMAND, 0, ID_NOTE_SAVE);
            // A plain save after the failure shows that the note really works with its old path
            // again, beyond merely showing it.
            EXPECT_EQ(ObjectsInFile(cache(), old.toStdString(), 0), 1) << c.name;
            // The mark is lowered by hand, so closing does not depend on how a changed note is
            // treated.
            note->setNoteChanged(false);
            ASSERT_TRUE(CloseNote());
            // The next case opens f.kvx anew and expects it without the stroke.
            fs::remove(old.toStdString());
        }
    }
}

TEST_F(SaveAsTest, ANameAnotherOpenNoteHasIsRefused) {
    // This note stays open in the background; its path is what makes the name taken.
    Open("other.kvx", 1);
    CNoteEditView* view = Open("mine.kvx", 1);
    ASSERT_NE(view, nullptr);
    PenStroke(view->GetNoteHelper()->getView(), QPointF(40, 40), QPointF(120, 90));
    SaveAs(view, Data("/other.kvx"));
    EXPECT_EQ(Document()->GetPathName(), Data("/mine.kvx"));
    // The other note's file still has 0 objects, so the refusal came before anything was written
    // over it.
    EXPECT_EQ(ObjectsInFile(cache(), data() + "/other.kvx", 0), 0);
    EXPECT_EQ(VisibleNotices(), 1);
    // A cancelled dialog does nothing.
    SaveAs(view, QString());
    // An empty path stands for a cancelled dialog. The star remains because the stroke is still
    // unsaved.
    EXPECT_EQ(Title(), "mine.kvx*");
}

TEST_F(EditorTest, ASaveThatLeavesTheNoteChangedKeepsItsMarkAndSaysSo) {
    MessageCapture library(parts_.libraryBar, kLibraryFilesChanged);
    const std::string folder = data() + "/Sub";
    // The note gets a folder of its own, so that folder can be broken without touching the rest of
    // the data folder.
    CNoteEditView* view = Open("g.kvx", 1, false, folder);
    ASSERT_NE(view, nullptr);
    PenStroke(view->GetNoteHelper()->getView(), QPointF(40, 40), QPointF(120, 90));
    // The note's folder becomes a file: nothing can be written there.
    fs::rename(folder, data() + "/Moved");
    { std::ofstream(folder) << "x"; }
    // A file now has the folder's name, so the save can neither write there nor create the folder
    // again.
    SendKavelMessage(view, UM_NOTE_FRAME_COMMAND, 0, ID_NOTE_SAVE);
    // The star and the mark must survive a failed save; without them the user could close the note
    // and lose the stroke.
    EXPECT_EQ(Title(), "g.kvx*");
    EXPECT_TRUE(view->GetNoteHelper()->isNoteChanged());
    EXPECT_TRUE(library.seen.empty());
    // The "Saved" toast must not show together with the failure notice.
    EXPECT_FALSE(view->GetToast()->isVisible());
    EXPECT_EQ(VisibleNotices(), 1);
    EXPECT_TRUE(WatcherIgnoreList().Text().isEmpty());
    // A second failure shows no second box while the first is up.
    SendKavelMessage(view, UM_NOTE_FRAME_COMMAND, 0, ID_NOTE_SAVE);
    // Repeated saves, as with Ctrl+S pressed again and again, do not pile up boxes.
    EXPECT_EQ(VisibleNotices(), 1);
    EXPECT_TRUE(view->IsNoteOpen());
    // Lowered so that the note is not closed as a changed one when the test ends.
    view->GetNoteHelper()->setNoteChanged(false);
}

TEST_F(EditorTest, ANoteWhoseFileWasRemovedIsWrittenAgainBySave) {
    CNoteEditView* view = Open("gone.kvx", 2);
    ASSERT_NE(view, nullptr);
    PenStroke(view->GetNoteHelper()->getView(), QPointF(40, 40), QPointF(120, 90));
    const std::string path = data() + "/gone.kvx";
    // The file disappears while the note is open, as when another program deletes it.
    fs::remove(path);
    SendKavelMessage(view, UM_NOTE_FRAME_COMMAND, 0, ID_NOTE_SAVE);
    EXPECT_TRUE(view->IsNoteOpen());
    // Either the save wrote the note anew, or it failed and the note stays marked.
    if (fs::exists(path)) {
        // Both outcomes are allowed, but no mixture of them: a written file goes with an unmarked
        // title and no notice, a failed save with the star and one notice.
        EXPECT_EQ(Title(), "gone.kvx");
        EXPECT_EQ(ObjectsInFile(cache(), path, 0), 1);
        EXPECT_EQ(VisibleNotices(), 0);
    } else {
        EXPECT_EQ(Title(), "gone.kvx*");
        EXPECT_EQ(VisibleNotices(), 1);
    }
}

TEST_F(EditorTest, ANoteInASubFolderRefreshesThatFoldersTime) {
    const std::string folder = data() + "/Work";
    CNoteEditView* view = Open("w.kvx", 1, false, folder);
    // The folder's row is two days old; the save writes into the folder, and the row follows
    // the folder's time on disk only when the save refreshes it.
    fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(48));
    // The row is made after the folder's time was set back, so `before` holds the old time. In the
    // other order it could hold nearly the same time as the save, and the comparison would prove
    // little.
    FileDbOperation::folderCreated(folder);
    FileRecord before;
    ASSERT_TRUE(FileInfo::getFileRecord(folder, before));
    ASSERT_NE(view, nullptr);
    PenStroke(view->GetNoteHelper()->getView(), QPointF(40, 40), QPointF(120, 90));
    SendKavelMessage(view, UM_NOTE_FRAME_COMMAND, 0, ID_NOTE_SAVE);
    FileRecord after;
    ASSERT_TRUE(FileInfo::getFileRecord(folder, after));
    // The rows are compared for being different and not for a certain time, since the moment of
    // the save is not known here.
    EXPECT_NE(after.ModifiedTime, before.ModifiedTime);
}

// ---- The touch bridge

// Keeps the page menu's message from the view, so that no menu waits for a choice.
class PageMenuStop : public QObject {
protected:
    // Returning true ends the event's way to the view, and other events pass. The type is tested
    // before the cast, because another event must not be read as a message.
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == CKavelMessageEvent::EventType() &&
               static_cast<CKavelMessageEvent*>(event)->message == UM_NOTE_PAGE_MENU;
    }
};

class TouchTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        view_ = Open("t.kvx", 1);
        // A fatal failure in SetUp keeps the test body from running, so the tests below use view_
        // without checking it again.
        ASSERT_NE(view_, nullptr);
        // Installed first, so that it runs after the capture.
        view_->installEventFilter(&menuStop_);
        menus_ = std::make_unique<MessageCapture>(view_, UM_NOTE_PAGE_MENU);
        library_ = std::make_unique<MessageCapture>(parts_.libraryBar, UM_NOTE_LIBRARY_INPUT);
    }
    // The captures go before the base class takes the windows down, as they are tied to the view
    // and the library bar.
    void TearDown() override {
        menus_.reset();
        library_.reset();
        EditorTest::TearDown();
    }
    // Calls the listener directly and not through window events, so a test can hand over events no
    // device would produce, null among them. In these tests kind 0 is the pen, 1 a left click and
    // 2 a right click.
    void Touch(Orvi::MotionEvent* event, int kind) {
        view_->Listeners().touch->onTouch(view_->GetNoteHelper()->getView(), event, kind);
    }
    void Touch(int action, float x, float y, int kind) {
        auto event = kavel_test::TimedEvent(action, x, y, 5, 1.0f);
        Touch(event.get(), kind);
    }
    // Counts from SetUp onward and is never set back, so the tests compare running totals.
    int Menus() const { return static_cast<int>(menus_->seen.size()); }
    int PageObjects() { return view_->GetNoteHelper()->getCurrentPageDoc()->GetObjectCount(true); }

    PageMenuStop menuStop_;
    CNoteEditView* view_ = nullptr;
    std::unique_ptr<MessageCapture> menus_;
    std::unique_ptr<MessageCapture> library_;
};

TEST_F(TouchTest, BadEventsAreNoTouchAndTheLibraryHearsEveryCall) {
    Touch(nullptr, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float x, y;
        int kind;
    } cases[] = {{nan, 10, 2}, {10, nan, 2}, {1e12f, 10, 2}, {10, -1e12f, 2},
                 {inf, 10, 2}, {10, 10, -1}, {10, 10, 7}};
    // NaN, infinity and 1e12 have no value in int, so they must be turned away before any
    // conversion. The finite (10, 10) cases fail by their kinds, -1 and 7.
    for (const auto& c : cases) Touch(kavel_test::kUp, c.x, c.y, c.kind);
    EXPECT_EQ(Menus(), 0);
    // The library hears each call, also those that are no touch for the view: seven cases and the
    // null event make 8.
    EXPECT_EQ(library_->seen.size(), std::size(cases) + 1);
    EXPECT_TRUE(view_->IsNoteOpen());
}

TEST_F(TouchTest, ARightClickOpensThePageMenuUnlessOnAnObject) {
    const int pageW = view_->GetNoteHelper()->getWidth();
    // The page is still empty, so no object can claim the click.
    Touch(kavel_test::kUp, 50, 50, 2);  // an empty spot
    EXPECT_EQ(Menus(), 1);
    // A point to the right of the page counts as an empty spot too.
    Touch(kavel_test::kUp, pageW + 50.0f, 50, 2);  // outside the page
    EXPECT_EQ(Menus(), 2);
    Touch(kavel_test::kUp, 50, 50, 1);  // a left click is no menu
    EXPECT_EQ(Menus(), 2);
    // Replaces the search for objects by a fixed square. The first function answers for any
    // object; the second, empty here, for text boxes.
    view_->SetObjectHitTests({[](int x, int y) { return x < 100 && y < 100; }, {}});
    Touch(kavel_test::kUp, 50, 50, 2);  // on an object: the object's own menu
    EXPECT_EQ(Menus(), 2);
    Touch(kavel_test::kUp, pageW + 50.0f, 50, 2);  // outside the page even where one lies
    // The expected count allows for a very narrow page. With a width of 1080 the click is at x =
    // 1130, outside the square, and gives a third menu; below a width of 50 the point would fall
    // inside it.
    EXPECT_EQ(Menus(), 2 + (pageW + 50 < 100 ? 0 : 1));
}

TEST_F(TouchTest, ARightClickOnAnObjectOfThePageFindsItThroughTheObjectLayer) {
    ControlCore::ObjectManager* objects = view_->Listeners().objectManager.get();
    ASSERT_NE(objects, nullptr);
    // A real text box this time, found by the editor's own search, since no replacement is set in
    // this test.
    objects->insertTextString(QStringLiteral("A box to right-click"),
                              Orvi::Rect{0, 0, view_->width(), view_->height()});
    ControlCore::NoteHelper* note = view_->GetNoteHelper();
    ASSERT_EQ(PageObjects(), 1);
    SendKavelMessage(view_, UM_NOTE_SET_CANVAS_MODE, 0, 3);
    // Takes away the control that may still be on the new box, so the click meets a plain object
    // of the page.
    note->setControl(nullptr);
    // The box's centre in view pixels.
    const Orvi::RectF box = note->getCurrentPageDoc()->GetObject(0)->GetRect();
    // Page coordinates become view pixels by (page - pan) * zoom. With a centre at 300, a pan of
    // 100 and a zoom of 0.5 the click goes to 100.
    const float zoom = note->getZoomRatio();
    const Orvi::PointF pan = note->getPan();
    const float cx = ((box.left + box.right) / 2 - pan.x) * zoom;
    const float cy = ((box.top + box.bottom) / 2 - pan.y) * zoom;
    Touch(kavel_test::kUp, cx, cy, 2);
    EXPECT_EQ(Menus(), 0);
    // 40 view pixels below the lower edge is clear of the box at any zoom, because the distance is
    // added after scaling.
    Touch(kavel_test::kUp, cx, (box.bottom - pan.y) * zoom + 40, 2);  // below it: the page menu
    EXPECT_EQ(Menus(), 1);
}

TEST_F(TouchTest, ATextModeClickInsertsOneBoxWhileTheFlagIsSet) {
    // Edit mode 1 is the one whose clicks insert text boxes here.
    SendKavelMessage(view_, UM_NOTE_SET_CANVAS_MODE, 0, 1);
    ControlCore::ObjectManager* objects = view_->Listeners().objectManager.get();
    ASSERT_NE(objects, nullptr);
    // The flag allows one insertion. It is raised by hand, as the test has no earlier box whose
    // closing could raise it.
    objects->setCloseObject(true);
    Touch(kavel_test::kUp, 60, 60, 0);  // the pen is no click
    EXPECT_EQ(PageObjects(), 0);
    Touch(kavel_test::kUp, 60, 60, 1);
    EXPECT_EQ(PageObjects(), 1);
    // The insertion lowers the flag itself. Were it to stay up, the next click would add another
    // box.
    EXPECT_FALSE(objects->isCloseObject());
    Touch(kavel_test::kUp, 60, 300, 1);  // the flag is down: no second box
    EXPECT_EQ(PageObjects(), 1);
    objects->setCloseObject(true);
    // Here the second function says that a text box lies everywhere, so the click belongs to that
    // box.
    view_->SetObjectHitTests({{}, [](int, int) { return true; }});
    Touch(kavel_test::kUp, 60, 300, 1);  // on a text box: the canvas edits it
    EXPECT_EQ(PageObjects(), 1);
    // Nothing was inserted, so the flag is not used up and stays set for a later click on an empty
    // spot.
    EXPECT_TRUE(objects->isCloseObject());
    EXPECT_EQ(Menus(), 0);
}

// A bookmark tab on the second page, drawn at (100, 10)-(140, 50) in window coordinates.
class TabTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        view_ = Open("tab.kvx", 2);
        ASSERT_NE(view_, nullptr);
        ControlCore::PageIndexManager* tabs = view_->Listeners().pageIndexManager.get();
        ASSERT_NE(tabs, nullptr);
        // The bookmark belongs to page index 1, the second page, while the note shows index 0.
        ASSERT_TRUE(tabs->setPageIndex(1, "Second", "color01", true));
        // Loading has to come before the rectangle is set: setPageIndexDraw counts the loaded tabs
        // and not the pages, so tab 0 is the bookmark of page 1.
        tabs->loadPageIndexInfo();
        ASSERT_TRUE(tabs->setPageIndexDraw(0, {100, 10, 140, 50}));
    }
    // Touch points are relative to the canvas, so callers take the offsets off; Hover below takes
    // window coordinates as they are.
    void Touch(float x, float y, int kind) {
        auto event = kavel_test::TimedEvent(kavel_test::kUp, x, y, 5, 1.0f);
        view_->Listeners().touch->onTouch(view_->GetNoteHelper()->getView(), event.get(), kind);
    }
    void Hover(int x, int y) { view_->Listeners().cursor->onCursorPosChanged(0, x, y); }
    CNoteEditView* view_ = nullptr;
};

TEST_F(TabTest, AMouseClickOnATabMovesToItsPageAPenTapDoesNot) {
    ControlCore::NoteHelper* note = view_->GetNoteHelper();
    // The offsets come from the same function the tab test uses for its sums below: window point =
    // touch point + offset. A touch at 120 - o.x therefore lands on x = 120, inside the tab's 100
    // to 140.
    const TabHitOffsets o = ComputeTabHitOffsets(view_->width(), view_->height(), note->getWidth(),
                                                 note->getHeight(), note->getZoomRatio());
    Touch(120.0f - o.x, 30.0f - o.y, 0);
    EXPECT_EQ(note->getCurrentPageIndex(), 0);
    // x = 200 is past the tab's right edge at 140, so the page stays, although the kind is the
    // right one.
    Touch(200.0f - o.x, 30.0f - o.y, 1);  // beside the tab
    EXPECT_EQ(note->getCurrentPageIndex(), 0);
    // The same point as the pen tap above; just the kind differs, and the page changes.
    Touch(120.0f - o.x, 30.0f - o.y, 1);
    EXPECT_EQ(note->getCurrentPageIndex(), 1);
    EXPECT_TRUE(view_->IsNoteOpen());
}

TEST_F(TabTest, HoverCountsTheRightAndBottomEdgesOutside) {
    NoteEditViewListeners& l = view_->Listeners();
    const struct {
        int x, y;
        bool on;
    } cases[] = {{120, 30, true},  {100, 10, true}, {140, 30, false}, {120, 30, true},
                 {120, 50, false}, {139, 49, true}, {300, 300, false}};
    // The cases run in order, each from the state the last one left. The tab covers 100 <= x < 140
    // and 10 <= y < 50, so (139, 49) is on it while (140, 30) and (120, 50) are off.
    for (const auto& c : cases) {
        Hover(c.x, c.y);
        EXPECT_EQ(l.hoverTimerOn, c.on) << c.x << "," << c.y;
        EXPECT_EQ(view_->IsHoverTimerActive(), c.on) << c.x << "," << c.y;
        // Leaving the tab clears the item, the timer and the stored position together, so a late
        // timer finds no old item. Moving within it, from 120 to 100, updates hoverX.
        EXPECT_EQ(l.hoverItem != nullptr, c.on) << c.x << "," << c.y;
        EXPECT_EQ(l.hoverX, c.on ? c.x : 0) << c.x << "," << c.y;
    }
}

TEST(SaveAsNames, DropOneNoteExtensionInAnyCase) {
    const struct {
        const char* chosen;
        const char* name;
    } cases[] = {{"A.KVX", "A"},
                 {"b.kvx.kvx", "b.kvx"},
                 {"c", "c"},
                 {".kvx", ""},
                 {"a, b; c.kvx", "a, b; c"},
                 {"d.kvxx", "d.kvxx"},
                 {"kvx", "kvx"},
                 {"", ""}};
    // One full ".kvx" at the end is dropped: "b.kvx.kvx" keeps the first, "d.kvxx" ends in
    // something longer, and "kvx" has no dot. ".kvx" leaves an empty name.
    for (const auto& c : cases)
        EXPECT_EQ(CNoteEditView::SaveAsNameOf(c.chosen), c.name) << c.chosen;
}

TEST(DataFolder, HoldsPathsByWholeComponents) {
    const struct {
        const char* path;
        const char* folder;
        bool in;
    } cases[] = {{"/a/Data/n.kvx", "/a/Data", true},    {"/a/Data/s/n.kvx", "/a/Data/", true},
                 {"/a/Data2/n.kvx", "/a/Data", false},  {"/a/DataX.kvx", "/a/Data", false},
                 {"/b/a/Data/n.kvx", "/a/Data", false}, {"/a/Data", "/a/Data", false},
                 {"/a/Data/n.kvx", "", false}};
    // The folder must match from the start of the path and end at a separator, so "/a/Data2" is
    // not in "/a/Data". A trailing slash on the folder makes no difference, a folder is not in
    // itself, and an empty folder holds nothing.
    for (const auto& c : cases)
        EXPECT_EQ(CNoteEditView::IsInFolder(c.path, c.folder), c.in) << c.path << " " << c.folder;
}

TEST(TabHitOffsets, FollowThePageAgainstTheView) {
    const struct {
        int w, h, pageW, pageH;
        float zoom;
        int x, y;
    } cases[] = {
        {1200, 900, 1080, 1920, 0.25f, 465, 210},  // page narrower and lower
        {800, 600, 1080, 1920, 1.0f, -140, 0},     // page larger: negative x, y stays 0
        {1080, 1920, 1080, 1920, 1.0f, 0, 0},
        {100, 100, 1080, 1920, std::numeric_limits<float>::quiet_NaN(), 0, 0},
        {100, 100, 1080, 1920, 1e12f, 0, 0},
    };
    // The offset is half the space the scaled page leaves: 1080 * 0.25 = 270 and (1200 - 270) / 2
    // = 465; 1920 * 0.25 = 480 and (900 - 480) / 2 = 210. At zoom 1 in an 800 x 600 view, x is
    // (800 - 1080) / 2 = -140, while y would be -660 and is held at 0. A NaN or huge zoom gives 0,
    // 0.
    for (const auto& c : cases) {
        const TabHitOffsets o = ComputeTabHitOffsets(c.w, c.h, c.pageW, c.pageH, c.zoom);
        EXPECT_EQ(o.x, c.x) << c.w << "x" << c.h << " at " << c.zoom;
        EXPECT_EQ(o.y, c.y) << c.w << "x" << c.h << " at " << c.zoom;
    }
}

// ---- Object-limit notices

TEST_F(EditorTest, ObjectLimitsArePostedNoticesOneBoxPerLimit) {
    CNoteEditView* view = Open("o.kvx", 1);
    ASSERT_NE(view, nullptr);
    ObjectEventInterfaceImpl* events = view->Listeners().objectEvent.get();
    ASSERT_NE(events, nullptr);
    const struct {
        int limit;
        const char* text;
    } cases[] = {{50, "Maximum number of text boxes (50) reached."},
                 {30, "Maximum number of voice tags (30) reached"},
                 {100, "Maximum number of objects (100) reached."}};
    for (const auto& c : cases) {
        // The callback takes a pointer to the limit, so each case passes a local variable.
        int limit = c.limit;
        // 150 refusals in a row (150 pictures on an empty page) give one box.
        for (int i = 0; i < 150; ++i)
            events->onObjectEvent(ControlCore::ObjectListener::kObjectEventPageLimit, 0, &limit);
        // The callback runs in the middle of an insertion. A box opened there would run inside it,
        // so the notice is posted and nothing shows yet.
        EXPECT_EQ(VisibleNotices(), 0) << "no box inside the callback";
        QCoreApplication::sendPostedEvents();
        const auto boxes = kavel_frame_fakes::VisibleNoticeBoxes();
        // 150 refusals were posted, yet one box stands; the others found it already up.
        ASSERT_EQ(boxes.size(), 1) << c.limit;
        // The whole text is compared; the one for 30 has no full stop at the end.
        EXPECT_EQ(boxes.front()->m_strMessage, c.text);
        // Removed so that the box of the next limit is counted from none.
        kavel_frame_fakes::DeleteNoticeBoxes();
    }
    // Other codes and limits carry no text: nothing shows.
    int other = 7;
    // Three ways to have no text: another event code, a limit without a message, and a null limit,
    // which must not be read.
    events->onObjectEvent(1, 0, nullptr);
    events->onObjectEvent(ControlCore::ObjectListener::kObjectEventPageLimit, 0, &other);
    events->onObjectEvent(ControlCore::ObjectListener::kObjectEventPageLimit, 0, nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(VisibleNotices(), 0);
}

TEST_F(EditorTest, AHistoryChangeAfterTheViewWentReachesNobody) {
    CNoteEditView* view = Open("d.kvx", 1);
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    // The bridges are cleared before the note closes: a stroke after closing touches nothing.
    view->UnRegisterNoteListener();
    // The bridges are gone while the view itself still lives, so a callback that comes late finds
    // no target.
    EXPECT_EQ(view->Listeners().pageHistory, nullptr);
    EXPECT_EQ(view->Listeners().objectControlListener, nullptr);
    EXPECT_EQ(view->Listeners().objectManager, nullptr);
    // Taking the listeners away does not close the note. The order is listeners first, note
    // second.
    EXPECT_TRUE(note->isConstructed());
    // Closing must still work after the listeners were removed by hand, and the count returns to
    // 0.
    EXPECT_TRUE(CloseNote());
    EXPECT_EQ(ControlCore::Note::openNoteCount(), 0);
}

}  // namespace
