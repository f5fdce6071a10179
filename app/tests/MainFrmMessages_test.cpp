/*
 * Drives a CMainFrame built from fake parts through its messages, commands and public methods, and
 * checks the answers and what the fakes recorded. The two fixtures build and show a frame for each
 * test; Send then passes it a message and returns the answer at once, while posted requests need
 * the event loop to run before their effect can be checked. Fake notes, docks and documents keep
 * the messages or calls they get, so a test can check order and payload as well as counts. Tests
 * that change process-wide state, such as the data folder, program paths or the open-note list,
 * save it first and put it back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <climits>

#include "AppPaths/AppPaths.h"
#include "Application.h"
#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "LibraryContext/ProgramPaths.h"
#include "MainFrameFakes.h"
#include "MainFrm.h"
#include "kavel_test/TempDir.h"

namespace {

using namespace kavel_frame_fakes;

// Fixture for messages that reach the frame, its notes and its tab groups. Pointers passed through
// Send are borrowed for the call, so the tests hand over addresses of their own locals.
class FrameMessageTest : public ::testing::Test {
protected:
    // The dialog globals are set up before the frame is made. A fatal failure in SetUp makes gtest
    // skip the test body, so no test runs against a frame that was never exposed.
    void SetUp() override {
        InitDialogGlobals();
        frame = MakeFrame(parts);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    // Runs before the fixture's members are destroyed, so notice boxes go while the frame still
    // exists.
    void TearDown() override { DeleteNoticeBoxes(); }

    intptr_t Send(int message, intptr_t w = 0, intptr_t l = 0) {
        return SendKavelMessage(frame.get(), message, w, l);
    }
    // Packs an address into a message word. Nothing is copied and no ownership passes, so the
    // object must live until the message has been handled.
    template <typename T>
    static intptr_t Word(T* pointer) {
        return reinterpret_cast<intptr_t>(pointer);
    }
    // Adds a note to the given group, or to the active one when none is given, and makes it the
    // active subwindow. The area takes ownership through Qt's parent-child link, so tests never
    // delete the note themselves.
    FakeNoteWindow* AddNote(QMdiArea* group = nullptr) {
        auto* note = new FakeNoteWindow;
        QMdiArea* area = group != nullptr ? group : frame->GetMdiClient();
        area->addSubWindow(note);
        note->show();
        area->setActiveSubWindow(note);
        return note;
    }

    // Members are destroyed in reverse order: the frame goes first, while the parts it was built
    // from are still there. Keep parts declared before frame.
    FakeParts parts;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(FrameMessageTest, RelaysReachKeyedWindowsAndAPostedRecordGoesWithItsEvent) {
    Recorder<QObject> fileManager;
    // The recorder answers message 2000 with 77, so a 77 coming back shows that the relay returns
    // the window's own answer.
    fileManager.answers[2000] = 77;
    frame->SetKeyedWindow(CMainFrame::kFileManagerKey, &fileManager);
    EXPECT_EQ(SendMessageToFrameWindow(15, 2000, 1, 2), 77);
    EXPECT_EQ(SendMessageToFrameWindow(3, 2000, 1, 2), -1);  // no window under key 3
    EXPECT_EQ(Send(UM_RELAY_SEND), -1);                      // no record

    // Posted: the frame answers whether it passed the message on; the record is a value.
    const QVariant key3 = QVariant::fromValue(CRelayRecord{3, 2000, 5, 6});
    // A relay that finds no window gives 0 when posted but -1 when sent. A posted request without
    // a record also gives 0.
    EXPECT_EQ(SendKavelMessage(frame.get(), UM_RELAY_POST, 0, 0, key3), 0);
    EXPECT_EQ(Send(UM_RELAY_POST), 0);
    const QVariant key15 = QVariant::fromValue(CRelayRecord{15, 2001, 5, 6});
    EXPECT_EQ(SendKavelMessage(frame.get(), UM_RELAY_POST, 0, 0, key15), 1);
    // True here only means that the request was queued: key 3 has no window, so 2002 is lost
    // later. The recorder ends with three messages: 2000 sent directly, then 2001 and 2003.
    EXPECT_TRUE(PostMessageToFrameWindow(3, 2002, 0, 0));
    EXPECT_TRUE(PostMessageToFrameWindow(15, 2003, 8, 9));
    // A posted relay may take two hops, one event to the frame and one on to the keyed window, so
    // the loop runs twice.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(fileManager.received.size(), 3u);
    EXPECT_EQ(fileManager.received[1].message, 2001);
    EXPECT_EQ(fileManager.received[2].message, 2003);
    EXPECT_EQ(fileManager.received[2].wParam, 8);
    EXPECT_EQ(fileManager.received[2].lParam, 9);

    // Posted to a frame deleted before delivery: the events and their records are freed.
    EXPECT_TRUE(PostMessageToFrameWindow(15, 2004, 0, 0));
    EXPECT_TRUE(PostToLibraryBar(2005, 0, 0));
    // Qt drops events still queued for a destroyed receiver, so the count stays at 3. Resetting
    // here also ends the frame before the local recorder it holds under its key.
    frame.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(fileManager.received.size(), 3u);
}

TEST_F(FrameMessageTest, LibraryPathsNeedAStringAndRoundTrip) {
    // With a null lParam the getters have nowhere to write and the setters nothing to read; both
    // answer 0.
    for (int message : {UM_GET_SELECTED_NOTE_PATH, UM_SET_SELECTED_NOTE_PATH,
                        UM_GET_DROP_TARGET_PATH, UM_SET_DROP_TARGET_PATH}) {
        EXPECT_EQ(Send(message, 0, 0), 0) << message;
    }
    const QString selected = QStringLiteral("/lib/ünïcode ノート.kvx");
    const QString target = QStringLiteral("/lib/folder");
    // Both paths are set before either is read back, so a shared slot would show up as the folder
    // coming back for the selected note. The non-ASCII name must survive the round trip unchanged.
    EXPECT_EQ(Send(UM_SET_SELECTED_NOTE_PATH, 0, Word(&selected)), 1);
    EXPECT_EQ(Send(UM_SET_DROP_TARGET_PATH, 0, Word(&target)), 1);
    QString out;
    EXPECT_EQ(Send(UM_GET_SELECTED_NOTE_PATH, 0, Word(&out)), 1);
    EXPECT_EQ(out, selected);
    EXPECT_EQ(Send(UM_GET_DROP_TARGET_PATH, 0, Word(&out)), 1);
    EXPECT_EQ(out, target);
}

TEST_F(FrameMessageTest, AMissingDataFolderIsToldInABox) {
    // The data folder is process-wide, so the old value is kept and put back at the end for later
    // tests.
    const std::string saved = getDataFolder();
    kavel_test::TempDir dir;
    // The temporary folder exists but its Kavel_Data subfolder does not yet, which gives the
    // answer 0. Creating it below turns the answer to 1 with the setting untouched.
    setDataFolder(dir.path() + "/Kavel_Data");
    EXPECT_EQ(Send(UM_CHECK_DATA_FOLDER), 0);
    // The send has already returned while the box is still visible, so the frame does not block on
    // it. TearDown deletes it.
    const auto boxes = VisibleNoticeBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->GetMessageLabel()->text(),
              QStringLiteral("Failed to find Kavel data folder.\nThe application will exit.\n"
                             "Restart Kavel."));
    QDir().mkpath(QString::fromStdString(dir.path() + "/Kavel_Data"));
    EXPECT_EQ(Send(UM_CHECK_DATA_FOLDER), 1);
    setDataFolder(saved);
}

TEST_F(FrameMessageTest, WorkAreaTagEditAndSortAnswers) {
    // Only the library bar, 310 wide: not narrow enough to count.
    EXPECT_EQ(Send(UM_IS_WORK_AREA_NARROW), 0);
    // A hidden library bar does not make the work area narrow either.
    parts.libraryBar->hide();
    EXPECT_EQ(Send(UM_IS_WORK_AREA_NARROW), 0);
    parts.libraryBar->show();
    // At 560 wide the bar leaves little enough room to count as narrow. The event loop runs so
    // that the new dock layout is in place before the question is asked.
    frame->resizeDocks({parts.libraryBar.data()}, {560}, Qt::Horizontal);
    QCoreApplication::processEvents();
    EXPECT_EQ(Send(UM_IS_WORK_AREA_NARROW), 1);

    EXPECT_EQ(Send(UM_IS_TAG_EDIT_ACTIVE), 0);  // no tag bar
    AddNote();
    EXPECT_EQ(Send(UM_CREATE_TAG_BAR), 1);
    ASSERT_NE(parts.tagBar, nullptr);
    // Having a tag bar is not enough: the answer becomes 1 only once that bar reports an edit in
    // progress.
    EXPECT_EQ(Send(UM_IS_TAG_EDIT_ACTIVE), 0);
    parts.tagBar->editActive = true;
    EXPECT_EQ(Send(UM_IS_TAG_EDIT_ACTIVE), 1);
    // The two bars react differently: the tag bar is hidden, while the zoom bar only has its
    // controls disabled.
    Send(UM_ENABLE_TAG_BAR, 0);
    EXPECT_FALSE(parts.tagBar->isVisible());
    EXPECT_FALSE(parts.zoomBar->controlsEnabled);
    Send(UM_ENABLE_TAG_BAR, 1);
    EXPECT_TRUE(parts.tagBar->isVisible());
    EXPECT_TRUE(parts.zoomBar->controlsEnabled);

    // The sort starts as type 0, order 1. The values written below differ from both, so reading
    // back 3 and 0 proves that each setter reached its own field.
    EXPECT_EQ(Send(UM_GET_SORT_TYPE), 0);
    EXPECT_EQ(Send(UM_GET_SORT_ORDER), 1);
    Send(UM_SET_SORT_TYPE, 3);
    Send(UM_SET_SORT_ORDER, 0);
    EXPECT_EQ(Send(UM_GET_SORT_TYPE), 3);
    EXPECT_EQ(Send(UM_GET_SORT_ORDER), 0);
    // These account and sync messages answer 0, as do numbers the frame does not know, even with
    // extreme arguments. A braced list in a range-for needs a single element type, hence the casts
    // beside the plain numbers.
    for (int message : {int{UM_SIGN_IN}, int{UM_SIGN_OUT_QUIET}, int{UM_SYNC_NOW},
                        int{UM_STOP_SYNC}, int{UM_SWITCH_ACCOUNT}, 9999, -1, INT_MAX}) {
        EXPECT_EQ(Send(message, INT_MAX, INT_MIN), 0) << message;
    }
}

TEST(FrameLayoutTest, TheLibraryPanelHeightFollowsTheClientArea) {
    const struct {
        // The cases fit height - 216 with a floor of 377, capped at the height itself: 768 gives
        // 552, 593 gives exactly 377, 500 would give 284 and is raised to 377, and 300 is less
        // than the floor, so it stays 300.
        int height, expected;
    } cases[] = {{768, 552}, {593, 377}, {500, 377}, {300, 300}, {0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(CMainFrame::LibraryPanelHeight(QRect(0, 0, 1024, c.height)), c.expected)
            << c.height;
    }
}

TEST_F(FrameMessageTest, TagAndZoomBarsLieOverTheStatusBarForTheirRows) {
    frame->CreateNoteTagInStatusBar();  // no note: nothing made
    EXPECT_EQ(frame->GetTagBar(), nullptr);
    AddNote();
    frame->CreateNoteTagInStatusBar();
    ASSERT_NE(parts.tagBar, nullptr);
    ASSERT_NE(parts.zoomBar, nullptr);
    const QRect bar = frame->statusBar()->geometry();
    // The tag bar starts right of the library bar, so its expected left edge is derived from that
    // bar's inner width plus 10.
    const int library = parts.libraryBar->contentsRect().width();
    for (int rows : {1, 2, 3}) {
        SCOPED_TRACE(rows);
        // The fake only reports a row count; the frame must recalculate before the geometry
        // follows it.
        parts.tagBar->rows = rows;
        frame->RecalcStatusBarTools();
        const int top = bar.top() + 3;
        // QRect::bottom() is top + height - 1, so 1 is added to get the edge just past the last
        // pixel. The right edges below are treated the same way.
        const int bottom = bar.bottom() + 1;
        // Each extra row raises the top by one full status bar height. With a bar 24 high, bottom
        // - top is 21: two rows give top - 21 - 6 + 3 = top - 24, three give top - 42 - 9 + 3 =
        // top - 48. The bottom edge stays put, so the bar grows upwards.
        const int expectedTop = rows == 1 ? top : top - (rows - 1) * (bottom - top) - 3 * rows + 3;
        const QRect tags = parts.tagBar->geometry();
        EXPECT_EQ(tags.left(), bar.left() + library + 10);
        // The tag bar ends 310 before the right edge and the zoom bar takes the last 250, which
        // leaves a gap of 60 between them.
        EXPECT_EQ(tags.right() + 1, bar.right() + 1 - 310);
        EXPECT_EQ(tags.top(), expectedTop);
        EXPECT_EQ(tags.bottom() + 1, bottom);
    }
    // The zoom bar starts 1 below the top of the status bar and is 1 shorter, so their bottom
    // edges meet.
    EXPECT_EQ(parts.zoomBar->geometry(),
              QRect(bar.right() + 1 - 250, bar.top() + 1, 250, bar.height() - 1));
    EXPECT_GE(parts.zoomBar->Count(UM_ZOOM_BAR_LAYOUT), 1);
    // Made once; a second call reloads the tags.
    const int reloads = parts.tagBar->reloads;
    frame->CreateNoteTagInStatusBar();
    EXPECT_EQ(parts.tagBar->reloads, reloads + 1);
    frame->CloseStatusBarTools();
    EXPECT_EQ(frame->GetTagBar(), nullptr);
    EXPECT_EQ(frame->GetZoomBar(), nullptr);
}

TEST_F(FrameMessageTest, ARenamedOpenNoteTakesItsNewPathAndTitle) {
    auto document = std::make_unique<FakeDocument>();
    document->path = QStringLiteral("/n/Trip.kvx");
    FakeDocument* open = document.get();
    parts.documents.push_back(std::move(document));
    // The open-note list lives on the application object, so this test needs the running instance
    // to be a CApplicationApp. The check comes before the list is changed, so an early return
    // leaves it as it was.
    auto* app = qobject_cast<CApplicationApp*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const QStringList saved = app->m_openNotes;
    app->m_openNotes = {QStringLiteral("/n/Other.kvx"), QStringLiteral("/n/Trip.kvx")};

    const QString oldPath = QStringLiteral("/n/Trip.kvx");
    const QString newPath = QStringLiteral("/n/2024/Trip to Köln.kvx");
    const QString elsewhere = QStringLiteral("/n/NotOpen.kvx");
    // A path that no open document has answers 0 and touches no document.
    EXPECT_EQ(Send(UM_NOTE_PATH_CHANGED, Word(&elsewhere), Word(&newPath)), 0);
    EXPECT_TRUE(open->calls.isEmpty());
    // Both paths are needed: with either one null the request does nothing.
    Send(UM_NOTE_PATH_CHANGED, 0, Word(&newPath));
    Send(UM_NOTE_PATH_CHANGED, Word(&oldPath), 0);
    EXPECT_TRUE(open->calls.isEmpty());

    Send(UM_NOTE_PATH_CHANGED, Word(&oldPath), Word(&newPath));
    // The entry is replaced where it stands, so the order of the list is kept.
    EXPECT_EQ(app->m_openNotes, (QStringList{"/n/Other.kvx", newPath}));
    // The order of the calls counts: the record first, then the opened note, then the path name.
    // The second call gets the new path split at its last slash, "/n/2024" and "Trip to Köln.kvx",
    // followed by the whole path.
    EXPECT_EQ(open->calls,
              (QStringList{"record " + newPath, "opened /n/2024|Trip to Köln.kvx|" + newPath,
                           "pathname " + newPath}));
    app->m_openNotes = saved;
}

TEST_F(FrameMessageTest, TheForegroundRequestRestoresAMinimisedFrame) {
    frame->showMinimized();
    QCoreApplication::processEvents();
    // Without this check the test could pass on a platform that never minimised the window.
    ASSERT_TRUE(frame->isMinimized());
    // The answer is 0 even though the request is carried out, so the result has to be read from
    // the window state.
    EXPECT_EQ(Send(BM_APPLICATION_SET_FOREGROUND), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(FrameMessageTest, DroppedFilesInsertPicturesAndVideosOrOpenNotes) {
    // No note open: every file is opened.
    const QStringList files = {"/d/pic.PNG", "/d/clip.mp4", "/d/Trip.kvx", "/d/photo.Jpg"};
    frame->DropFiles(files);
    EXPECT_EQ(parts.opened, files);
    parts.opened.clear();

    FakeNoteWindow* note = AddNote();
    frame->DropFiles(files);
    FakeEditorView* view = note->view;
    // Three of the four files reach the view, in the order they were dropped; Trip.kvx is opened
    // as a note instead.
    ASSERT_EQ(view->received.size(), 3u);
    EXPECT_EQ(view->received[0].message, 1207);
    // A picture travels as a string list holding one path, so two pictures make two messages. A
    // video travels as a plain string.
    EXPECT_EQ(view->received[0].payload.toStringList(), QStringList{"/d/pic.PNG"});
    EXPECT_EQ(view->received[1].message, 1208);
    EXPECT_EQ(view->received[1].payload.toString(), QStringLiteral("/d/clip.mp4"));
    EXPECT_EQ(view->received[1].lParam, 542);
    EXPECT_EQ(view->received[2].message, 1207);
    EXPECT_EQ(parts.opened, QStringList{"/d/Trip.kvx"});

    // A note window without an editor view opens everything as notes.
    parts.opened.clear();
    // The frame finds the editor view by asking the note window for it. Removing the fake's answer
    // makes this a note without a view, so even a picture goes to the open path.
    note->answers.erase(UM_GET_EDITOR_VIEW);
    frame->DropFiles({"/d/pic.png"});
    EXPECT_EQ(parts.opened, QStringList{"/d/pic.png"});
}

TEST_F(FrameMessageTest, ADropSkipsFoldersAndRemoteAddresses) {
    kavel_test::TempDir dir;
    QMimeData data;
    // This file does not exist, yet it is kept: the filter drops folders and non-local addresses
    // but does not ask whether a file is there.
    const QString missing = QString::fromStdString(dir.path()) + "/missing.kvx";
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.path())),
                  QUrl(QStringLiteral("https://example.invalid/remote.kvx")),
                  QUrl::fromLocalFile(missing)});
    frame->DropFiles(CMainFrame::DroppedFilePaths(data));
    EXPECT_EQ(parts.opened, QStringList{missing});
}

TEST_F(FrameMessageTest, DraggedPathsAreKeptReversedAndDroppedUpToAScribletNote) {
    // A Scriblet folder of its own: the one an earlier test left may be none.
    const ProgramPaths pathsBefore = programPaths();
    ProgramPaths paths = pathsBefore;
    paths.scribletFolder = "/data/Kavel_Data/Scriblet";
    setProgramPaths(paths);
    // The destructor puts the process-wide paths back however the test body is left, an early
    // return from a fatal assertion included.
    struct Restore {
        ProgramPaths paths;
        ~Restore() { setProgramPaths(paths); }
    } restore{pathsBefore};
    const QString scriblet = QString::fromStdString(getScribletFolder());
    const QStringList given = {"/n/A.kvx", scriblet + "/B.kvx", "/n/C.kvx"};
    EXPECT_EQ(Send(UM_SET_DRAGGED_PATHS, 0, Word(&given)), 1);
    // The list is stored back to front, so A, B, C becomes C, B, A.
    EXPECT_EQ(frame->GetDraggedPaths(), (QStringList{"/n/C.kvx", scriblet + "/B.kvx", "/n/A.kvx"}));
    const QPoint centre = frame->rect().center();
    EXPECT_EQ(Send(UM_DROP_DRAGGED_PATHS, Word(&centre), 0), 1);
    // Opening follows the stored order and stops after the first note in the Scriblet folder: C
    // opens, then B, and A is never reached.
    EXPECT_EQ(parts.opened, (QStringList{"/n/C.kvx", scriblet + "/B.kvx"}));

    // Outside the area (over the library bar) or without paths nothing opens.
    parts.opened.clear();
    // Two pixels from the left edge is over the library bar, outside the note area.
    const QPoint left(2, frame->height() / 2);
    Send(UM_DROP_DRAGGED_PATHS, Word(&left), 0);
    EXPECT_TRUE(parts.opened.isEmpty());
    Send(UM_DROP_DRAGGED_PATHS, 0, 0);
    // A null list clears the stored paths, so the centre point that opened two notes before now
    // opens none.
    Send(UM_SET_DRAGGED_PATHS, 0, 0);
    EXPECT_TRUE(frame->GetDraggedPaths().isEmpty());
    Send(UM_DROP_DRAGGED_PATHS, Word(&centre), 0);
    EXPECT_TRUE(parts.opened.isEmpty());
}

TEST_F(FrameMessageTest, AnOpenRequestWithTheFlagTellsTheActiveView) {
    FakeNoteWindow* note = AddNote();
    // The request is posted, so nothing has opened until the event loop runs.
    RequestOpenNote(QStringLiteral("/n/Trip.kvx"), 2, 0, 1, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(parts.opened, QStringList{"/n/Trip.kvx"});
    EXPECT_EQ(note->view->Count(UM_ACTIVE_VIEW_AFTER_OPEN), 1);
    // The last argument is 1 again, so the unchanged count comes from the failed open and not from
    // a missing flag.
    parts.openResult = 0;  // a failed open tells nobody
    RequestOpenNote(QStringLiteral("/n/Gone.kvx"), 0, 0, 0, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(note->view->Count(UM_ACTIVE_VIEW_AFTER_OPEN), 1);
}

TEST_F(FrameMessageTest, TabsOfOtherGroupsGatherInTheActiveOne) {
    // The frame starts with one group, so three additions reach the limit of four and the next one
    // gives null.
    QMdiArea* second = frame->AddTabGroup();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(frame->AddTabGroup(), nullptr);
    EXPECT_NE(frame->AddTabGroup(), nullptr);
    EXPECT_EQ(frame->AddTabGroup(), nullptr);  // four at most
    AddNote(frame->GetTabGroups()[0]);
    AddNote(second);
    // Activating a note also makes its group the active one, so GetMdiClient now gives the second
    // group although two more were added after it.
    FakeNoteWindow* active = AddNote(second);
    EXPECT_EQ(frame->GetMdiClient(), second);
    // A wParam of 0 gathers the tabs: one note from the first group joins the two already here,
    // which makes three. The active note stays active.
    EXPECT_EQ(Send(UM_MOVE_TABS, 0), 1);
    EXPECT_EQ(second->subWindowList().size(), 3);
    // The emptied groups go: only the active one is left.
    ASSERT_EQ(frame->GetTabGroups().size(), 1u);
    EXPECT_EQ(frame->GetTabGroups()[0], second);
    EXPECT_EQ(frame->GetActiveChild(), active);
}

TEST_F(FrameMessageTest, SideBySideMovesTheActiveNoteToANewGroupOnlyFromAGroupOfSeveral) {
    FakeNoteWindow* a = AddNote();
    // One note has no other to stand beside.
    EXPECT_EQ(Send(UM_MOVE_TABS, 1), 1);
    EXPECT_EQ(frame->GetTabGroups().size(), 1u);
    FakeNoteWindow* b = AddNote();
    ASSERT_EQ(frame->GetActiveChild(), b);
    EXPECT_EQ(Send(UM_MOVE_TABS, 1), 1);
    ASSERT_EQ(frame->GetTabGroups().size(), 2u);
    // The active note b leaves for a group placed after the old one, a stays behind, and b is
    // still active in its new place.
    EXPECT_EQ(frame->GetTabGroups()[0]->subWindowList(), QList<QMdiSubWindow*>{a});
    EXPECT_EQ(frame->GetTabGroups()[1]->subWindowList(), QList<QMdiSubWindow*>{b});
    EXPECT_EQ(frame->GetActiveChild(), b);
    // Both stay a tab each: neither is left as a small window inside its group.
    EXPECT_TRUE(a->isMaximized());
    EXPECT_TRUE(b->isMaximized());
    // Each group holds one note now: a second request adds no group.
    EXPECT_EQ(Send(UM_MOVE_TABS, 1), 1);
    EXPECT_EQ(frame->GetTabGroups().size(), 2u);
}

TEST_F(FrameMessageTest, ATabMovesToAnotherGroupAndAFifthGroupGathersThemAll) {
    FakeNoteWindow* a = AddNote();
    FakeNoteWindow* b = AddNote();
    QMdiArea* first = frame->GetTabGroups()[0];
    // An index equal to the current number of groups asks for a new one: with only group 0
    // present, index 1 creates the second.
    QMdiArea* second = frame->MoveTabToGroup(b, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(frame->GetTabGroups().size(), 2u);
    EXPECT_EQ(second->subWindowList(), QList<QMdiSubWindow*>{b});
    EXPECT_EQ(first->subWindowList(), QList<QMdiSubWindow*>{a});
    EXPECT_EQ(frame->GetActiveChild(), b);
    // Back again: the emptied group goes.
    EXPECT_EQ(frame->MoveTabToGroup(b, 0), first);
    // Deferred deletions are not reliably handled by processEvents outside a running event loop,
    // so they are delivered explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->GetTabGroups().size(), 1u);
    EXPECT_EQ(first->subWindowList().size(), 2);

    // The first group is the only one left, so c and d join a and b there. Each move below then
    // names the next free index, 1, 2 and 3, and leaves one note in each of four groups.
    FakeNoteWindow* c = AddNote();
    FakeNoteWindow* d = AddNote();
    ASSERT_NE(frame->MoveTabToGroup(b, 1), nullptr);
    ASSERT_NE(frame->MoveTabToGroup(c, 2), nullptr);
    ASSERT_NE(frame->MoveTabToGroup(d, 3), nullptr);
    EXPECT_EQ(frame->GetTabGroups().size(), 4u);
    // Index 4 would need a fifth group, so the call gives null. A negative index and a null note
    // give null too. Afterwards all four notes sit together in the active group.
    EXPECT_EQ(frame->MoveTabToGroup(d, 4), nullptr);  // refused
    EXPECT_EQ(frame->MoveTabToGroup(d, -1), nullptr);
    EXPECT_EQ(frame->MoveTabToGroup(nullptr, 0), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->GetMdiClient()->subWindowList().size(), 4);
}

TEST_F(FrameMessageTest, ResizingAndMinimisingStopTheActiveNote) {
    FakeNoteWindow* note = AddNote();
    // Adding and activating a note may already have sent stops, so the count is taken as a
    // baseline instead of being expected to be 0.
    const int before = note->Count(UM_STOP_RECORDING);
    frame->resize(frame->width() + 40, frame->height());
    QCoreApplication::processEvents();
    EXPECT_GT(note->Count(UM_STOP_RECORDING), before);
    EXPECT_GT(note->Count(UM_CLOSE_OBJECT_PANEL), 0);
    Send(UM_STOP_NOTE_ACTIVITY);
    // The resize added at least one stop, so with the direct request the total must reach at least
    // before + 2.
    EXPECT_GT(note->Count(UM_STOP_RECORDING), before + 1);
}

}  // namespace

namespace {

using namespace kavel_frame_fakes;

// Fixture for docks, previews, menus, tooltips and focus. Its AddNote works only on the active
// group, since these tests create further groups by moving a tab.
class FramePaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitDialogGlobals();
        frame = MakeFrame(parts);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    intptr_t Send(int message, intptr_t w = 0, intptr_t l = 0) {
        return SendKavelMessage(frame.get(), message, w, l);
    }
    FakeNoteWindow* AddNote() {
        auto* note = new FakeNoteWindow;
        frame->GetMdiClient()->addSubWindow(note);
        note->show();
        frame->GetMdiClient()->setActiveSubWindow(note);
        return note;
    }

    // As the earlier declaration, parts outlives the frame that uses it.
    FakeParts parts;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(FramePaneTest, TheToolPaneShowsOnlyWhenWantedAndAsked) {
    ASSERT_NE(parts.pane, nullptr);
    EXPECT_FALSE(parts.pane->isVisible());
    EXPECT_FALSE(parts.pane->features() & QDockWidget::DockWidgetClosable);
    // The first word says whether to show the pane and the second whether that was asked for; both
    // must be set. The answer is 1 in either case, so visibility is checked separately.
    EXPECT_EQ(Send(UM_SHOW_TOOL_PANE, 1, 0), 1);  // not asked for
    EXPECT_FALSE(parts.pane->isVisible());
    EXPECT_EQ(Send(UM_SHOW_TOOL_PANE, 1, 1), 1);
    EXPECT_TRUE(parts.pane->isVisible());
    // Showing the pane refreshes it once by itself, so the explicit request that follows brings
    // the count to 2.
    EXPECT_EQ(parts.pane->Count(UM_REFRESH_TOOL_PANE), 1);
    Send(UM_REFRESH_TOOL_PANE);
    EXPECT_EQ(parts.pane->Count(UM_REFRESH_TOOL_PANE), 2);
    Send(UM_SHOW_TOOL_PANE, 0, 1);
    EXPECT_FALSE(parts.pane->isVisible());
    Send(UM_TOOL_PANE_TITLE);
    EXPECT_EQ(parts.pane->windowTitle(), QStringLiteral("Toolbox"));
    EXPECT_EQ(parts.libraryBar->Count(UM_LIBRARY_DOCKED_TITLE), 1);
    // A pane deleted meanwhile: the frame makes a new one when asked to ensure it.
    delete parts.pane.data();
    EXPECT_EQ(Send(UM_SHOW_TOOL_PANE, 1, 1), 1);
    EXPECT_EQ(Send(UM_ENSURE_TOOL_PANE), 1);
    ASSERT_NE(parts.pane, nullptr);
    EXPECT_EQ(parts.pane->Count(UM_REFRESH_TOOL_PANE), 1);
    // The pane lays itself out, then shows the form of the active note's mode.
    ASSERT_GE(parts.pane->received.size(), 2u);
    // Counted from the back, [0] is the last message and [1] the one before it, so the refresh
    // must come before the ensure.
    EXPECT_EQ(parts.pane->received.rbegin()[1].message, UM_REFRESH_TOOL_PANE);
    EXPECT_EQ(parts.pane->received.rbegin()[0].message, UM_ENSURE_TOOL_PANE);
}

TEST_F(FramePaneTest, APagePreviewReplacesTheLastAndCloses) {
    const QString path = QStringLiteral("/n/Trip.kvx");
    const QRect screen(100, 200, 300, 400);
    // Without a screen rectangle there is nowhere to place the preview: the answer is 0 and none
    // is made.
    EXPECT_EQ(Send(UM_SHOW_PAGE_PREVIEW, reinterpret_cast<intptr_t>(&path), 0), 0);
    EXPECT_EQ(Send(UM_IS_PAGE_PREVIEW_VISIBLE), 0);
    EXPECT_EQ(Send(UM_SHOW_PAGE_PREVIEW, reinterpret_cast<intptr_t>(&path),
                   reinterpret_cast<intptr_t>(&screen)),
              1);
    QPointer<Recorder<QWidget>> first = parts.preview;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(parts.previewPath, path);
    // A preview also makes its note the selected one and keeps the rectangle for later questions.
    EXPECT_EQ(frame->GetSelectedNotePath(), path);
    EXPECT_EQ(frame->GetPagePreviewRect(), screen);
    EXPECT_EQ(Send(UM_IS_PAGE_PREVIEW_VISIBLE), 1);
    // A null path still makes a new preview. The old one must be gone as soon as the send returns,
    // since no events are processed before the check.
    Send(UM_SHOW_PAGE_PREVIEW, 0, reinterpret_cast<intptr_t>(&screen));
    EXPECT_TRUE(first.isNull());  // the previous one is gone
    EXPECT_NE(parts.preview, nullptr);
    EXPECT_EQ(Send(UM_CLOSE_PAGE_PREVIEW), 1);
    EXPECT_EQ(parts.preview, nullptr);
    EXPECT_EQ(Send(UM_IS_PAGE_PREVIEW_VISIBLE), 0);
}

TEST_F(FramePaneTest, ForwardsReachTheirWindows) {
    FakeNoteWindow* note = AddNote();
    Send(UM_FORWARD_TO_CHILD);
    EXPECT_EQ(note->Count(UM_FORWARD_TO_CHILD), 1);
    int item = 5;
    // The notification goes on under a different message number, with the item pointer passed
    // through unchanged.
    Send(UM_LIBRARY_NOTIFY, 0, reinterpret_cast<intptr_t>(&item));
    ASSERT_EQ(parts.libraryBar->Count(UM_LIBRARY_NOTIFY_ITEM), 1);
    EXPECT_EQ(parts.libraryBar->received.back().lParam, reinterpret_cast<intptr_t>(&item));
    const QString title = QStringLiteral("Trip – page 2");
    EXPECT_EQ(Send(UM_SET_ACTIVE_TITLE, reinterpret_cast<intptr_t>(&title)), 1);
    EXPECT_EQ(note->windowTitle(), title);
    // A null title answers 1 as well but leaves the window title as it was.
    EXPECT_EQ(Send(UM_SET_ACTIVE_TITLE, 0), 1);
    EXPECT_EQ(note->windowTitle(), title);
    frame->CreateNoteTagInStatusBar();
    ASSERT_NE(parts.zoomBar, nullptr);
    // Creating the zoom bar lays it out already, so the forward is measured against this count.
    const int layouts = parts.zoomBar->Count(UM_ZOOM_BAR_LAYOUT);
    Send(UM_FORWARD_TO_ZOOM_BAR);
    EXPECT_EQ(parts.zoomBar->Count(UM_ZOOM_BAR_LAYOUT), layouts + 1);
    QRect rect;
    EXPECT_EQ(Send(UM_GET_STATUS_BAR_RECT, reinterpret_cast<intptr_t>(&rect)), 1);
    EXPECT_EQ(rect.size(), frame->statusBar()->size());
    EXPECT_EQ(Send(UM_GET_STATUS_BAR_RECT, 0), 0);
    EXPECT_EQ(Send(UM_GET_STATUS_BAR_HEIGHT), frame->statusBar()->contentsRect().height());
    // The library's view windows by kind.
    EXPECT_EQ(Send(UM_GET_FILE_LIST_VIEW, 1), reinterpret_cast<intptr_t>(parts.libraryBar.data()));
    // Kind 1 is the library bar itself, kind 2 its tree, and kind 6 gives no window. The free
    // functions below reach the same frame without being handed it.
    EXPECT_EQ(Send(UM_GET_FILE_LIST_VIEW, 2), reinterpret_cast<intptr_t>(parts.libraryBar->tree));
    EXPECT_EQ(Send(UM_GET_FILE_LIST_VIEW, 6), 0);
    EXPECT_EQ(GetKvxFileListView(2), parts.libraryBar->tree);
    EXPECT_EQ(GetLibraryViewType(), 2);
}

TEST_F(FramePaneTest, ANoteWindowHandsViewCommandsToTheFrameAlone) {
    // The note window's handler asks the frame, which must not route back to the note.
    FakeNoteWindow* note = AddNote();
    int asked = 0;
    // The command goes from the frame to the note's handler and back to the frame, which must then
    // run it itself. Routing it to the note again would call this handler without end; asked
    // staying at 1 shows that it does not.
    note->HandleWith(ID_VIEW_STATUS_BAR, [&] {
        ++asked;
        SendKavelMessage(frame.get(), UM_RUN_VIEW_COMMAND, ID_VIEW_STATUS_BAR, 0);
    });
    ASSERT_TRUE(frame->statusBar()->isVisible());
    EXPECT_TRUE(frame->OnCmdMsg(ID_VIEW_STATUS_BAR));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(frame->statusBar()->isVisible());
    CCmdUI ui(ID_VIEW_STATUS_BAR);
    EXPECT_EQ(Send(UM_UPDATE_VIEW_COMMAND, reinterpret_cast<intptr_t>(&ui)), 1);
    EXPECT_TRUE(ui.m_enabled);
    // The check mark follows the bar's visibility, and the command above has just hidden the bar.
    EXPECT_FALSE(ui.m_checked);
    EXPECT_EQ(Send(UM_UPDATE_VIEW_COMMAND, 0), 1);
}

TEST_F(FramePaneTest, TheTabMenuClosesTheNoteUnderIt) {
    FakeNoteWindow* note = AddNote();
    QPointer<FakeNoteWindow> alive(note);
    QTabBar* tabs = frame->GetMdiClient()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    emit tabs->customContextMenuRequested(QPoint(-50, -50));  // no tab there
    EXPECT_EQ(frame->GetTabMenu(), nullptr);
    emit tabs->customContextMenuRequested(tabs->tabRect(0).center());
    ASSERT_NE(frame->GetTabMenu(), nullptr);
    ASSERT_EQ(frame->GetTabMenu()->actions().size(), 1);
    QAction* close = frame->GetTabMenu()->actions()[0];
    // The menu action carries its command number as data. The command is run by that number once
    // the menu is closed.
    EXPECT_EQ(close->data().toInt(), ID_TAB_CLOSE);
    frame->GetTabMenu()->close();
    EXPECT_TRUE(frame->OnCmdMsg(ID_TAB_CLOSE));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The note counts as closed whether it was deleted or only hidden; the guarded pointer makes
    // both cases testable.
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
}

// The tooltip the frame shows for a help event at a point of a widget ("" when none shows).
QString FrameToolTipAt(QWidget& widget, const QPoint& at) {
    // A help event carries the point in both widget and screen coordinates. Sending it directly
    // avoids waiting for the hover delay.
    QHelpEvent help(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &help);
    // An ignored help event shows no tip (the last one fades out on its own).
    return help.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(FramePaneTest, TabsShowTheirDocumentTitleAndMenuButtonsTheirText) {
    FakeNoteWindow* trip = AddNote();
    trip->setWindowTitle(QStringLiteral("Trip to Lisbon"));
    FakeNoteWindow* memo = AddNote();
    memo->setWindowTitle(QStringLiteral("Memo"));
    QTabBar* tabs = frame->GetMdiClient()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(FrameToolTipAt(*tabs, tabs->tabRect(0).center()), QStringLiteral("Trip to Lisbon"));
    EXPECT_EQ(FrameToolTipAt(*tabs, tabs->tabRect(1).center()), QStringLiteral("Memo"));
    // A renamed note and a moved tab: the tip follows the tab's own note.
    memo->setWindowTitle(QStringLiteral("Memo 2"));
    // The tabs were Trip, Memo and become Memo, Trip. A tip stored by tab index would now name the
    // wrong note.
    tabs->moveTab(1, 0);
    EXPECT_EQ(FrameToolTipAt(*tabs, tabs->tabRect(0).center()), QStringLiteral("Memo 2"));
    EXPECT_EQ(FrameToolTipAt(*tabs, tabs->tabRect(1).center()), QStringLiteral("Trip to Lisbon"));
    // Off the tabs nothing shows.
    EXPECT_EQ(FrameToolTipAt(*tabs, QPoint(-5, -5)), QString());

    // A tab moved to a second group keeps its tip there.
    QMdiArea* second = frame->MoveTabToGroup(trip, 1);
    ASSERT_NE(second, nullptr);
    // Each group has its own tab bar, so the tooltip handling has to cover bars created later too.
    QTabBar* secondTabs = second->findChild<QTabBar*>();
    ASSERT_NE(secondTabs, nullptr);
    EXPECT_EQ(FrameToolTipAt(*secondTabs, secondTabs->tabRect(0).center()),
              QStringLiteral("Trip to Lisbon"));

    // A menu-bar button shows its text, without its mnemonic mark.
    QMenuBar* bar = frame->menuBar();
    ASSERT_FALSE(bar->actions().isEmpty());
    QAction* file = bar->actions().first();
    ASSERT_EQ(file->text(), QStringLiteral("&File"));
    EXPECT_EQ(FrameToolTipAt(*bar, bar->actionGeometry(file).center()), QStringLiteral("File"));
    QAction* edit = bar->actions().at(1);
    EXPECT_EQ(FrameToolTipAt(*bar, bar->actionGeometry(edit).center()), QStringLiteral("Edit"));
    EXPECT_EQ(FrameToolTipAt(*bar, QPoint(-5, -5)), QString());
    // The tooltip belongs to the whole application, so it is hidden here to keep it out of later
    // tests.
    QToolTip::hideText();
}

using kavel_frame_fakes::ScratchUserSettings;

// On a first run as on any other the tool pane is docked at the right, hidden until a note
// shows it (a returning run's saved layout may then move it): it never floats over the menus.
TEST(FrameFirstRunTest, TheToolPaneIsDockedAtTheRightHiddenOnAFirstRunToo) {
    ScratchUserSettings scratch;
    // The invalid value stands for a missing key; 0 and 1 are stored as they are.
    const QVariant cases[] = {QVariant(), 0, 1};
    for (const QVariant& firstRunDone : cases) {
        {
            // The inner block destroys the settings object, which writes out pending changes,
            // before the frame is built.
            QSettings settings;
            settings.remove(QStringLiteral("General/IsFirstRun"));
            if (firstRunDone.isValid())
                settings.setValue(QStringLiteral("General/IsFirstRun"), firstRunDone);
        }
        FakeParts parts;
        std::unique_ptr<CMainFrame> frame = MakeFrame(parts);
        ASSERT_NE(parts.pane, nullptr);
        SCOPED_TRACE(firstRunDone.toString().toStdString());
        EXPECT_FALSE(parts.pane->isFloating());
        EXPECT_FALSE(parts.pane->isVisible());
        EXPECT_EQ(frame->dockWidgetArea(parts.pane), Qt::RightDockWidgetArea);
        // The pane's state is checked on both sides of show(), since showing the frame could
        // itself reveal or undock the pane.
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        EXPECT_FALSE(parts.pane->isVisible());
        EXPECT_FALSE(parts.pane->isFloating());
    }
}

TEST_F(FramePaneTest, AClickWhileTheSearchBoxHasTheFocusMovesItToTheView) {
    // Keyboard focus needs an active window, so the test waits for activation before giving it to
    // the search box.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    parts.libraryBar->search->setFocus();
    ASSERT_TRUE(frame->IsLibrarySearchFocused());
    ASSERT_TRUE(frame->IsLibraryFocused(0));
    // The click lands on the status bar, but the focus goes to the library's tree.
    // IsLibraryFocused(0) is therefore true before and after, while the search check changes.
    QTest::mouseClick(frame->statusBar(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), parts.libraryBar->tree);
    EXPECT_FALSE(frame->IsLibrarySearchFocused());
    EXPECT_TRUE(frame->IsLibraryFocused(0));
    // A click into the search box itself keeps it.
    parts.libraryBar->search->setFocus();
    QTest::mouseClick(parts.libraryBar->search, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), parts.libraryBar->search);
}

TEST_F(FramePaneTest, WhileASkinnedDialogShowsNoKeyIsAnAcceleratorAndCloseWaits) {
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    int news = 0;
    QAction* action = frame->GetCommandAction(ID_FILE_NEW_NOTE);
    QObject::connect(action, &QAction::triggered, [&] { ++news; });
    parts.libraryBar->tree->setFocus();
    // A disabled action ignores its shortcut, so it is enabled before each key press. The second
    // press then stays silent because of the dialog and not because of the action's state.
    action->setEnabled(true);
    QTest::keyClick(parts.libraryBar->tree, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(news, 1);

    CKavelDialog dialog(0);
    // The dialog must not take activation from the frame; otherwise the lost focus alone could
    // explain the ignored key.
    dialog.setAttribute(Qt::WA_ShowWithoutActivating);
    dialog.show();
    ASSERT_EQ(DialogShownFlag(), 1);
    action->setEnabled(true);
    QTest::keyClick(parts.libraryBar->tree, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(news, 1);
    // close() returns false while the dialog shows and the frame stays visible; the same call
    // succeeds once the dialog is hidden.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    dialog.hide();
    EXPECT_TRUE(frame->close());
}

TEST(FrameTitleTest, TheTitleShowsTheAccountAndTheSyncProgress) {
    const QString account = QStringLiteral("ana@example.invalid");
    // Types 1 and 2 show the account with a percentage, and 0 counts as real progress. A negative
    // value puts the program name in its place, and any other type tried here gives an empty
    // title.
    EXPECT_EQ(CMainFrame::SyncTitle(1, account, 45), QStringLiteral("ana@example.invalid - 45%"));
    EXPECT_EQ(CMainFrame::SyncTitle(2, account, 0), QStringLiteral("ana@example.invalid - 0%"));
    EXPECT_EQ(CMainFrame::SyncTitle(1, account, -1), QStringLiteral("ana@example.invalid - Kavel"));
    EXPECT_EQ(CMainFrame::SyncTitle(1, account, INT_MIN),
              QStringLiteral("ana@example.invalid - Kavel"));
    for (int type : {0, 3, -1}) EXPECT_EQ(CMainFrame::SyncTitle(type, account, 45), QString());
}

}  // namespace
