// The undo, redo and insert bar over real notes: the enabled states through the history and a
// replay, what undo and redo send, the Insert menu and each entry's chooser, with the boxes, the
// picture folder and the recordings' names.

#include "Note/NoteUndoRedoBar.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <fstream>

#include "Common/SelectButton.h"
#include "NoteHelper/NoteHelper.h"
#include "ToolPaneTestRig.h"
#include "orvi/OrviView.h"

namespace {

using tool_pane_test::MessageLog;
using tool_pane_test::ToolPaneTest;

// The bar under test sits in the fixture's tool pane. Its dialogs and choosers are scripted
// through dialogs_ and choosers_, so a test queues the answers first, runs a command, then reads
// what a MessageLog caught.
class UndoRedoBarTest : public ToolPaneTest {
protected:
    // The note open and its canvas shown, ready for strokes.
    CNoteEditView* OpenNote(const std::string& name) {
        CNoteEditView* view = Open(name, 1);
        // The null goes back to the caller, whose ASSERT_NE ends the test. A fatal ASSERT cannot
        // stand in this helper because it returns a value, so the exposure check below is an
        // EXPECT.
        if (view == nullptr) return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
        return view;
    }
    // The stroke falls 40 units over its length: a y of 80.25 draws from (60.5, 80.25) to (300.5,
    // 120.25).
    void Stroke(CNoteEditView* view, double y) {
        PenStroke(view->GetNoteHelper()->getView(), QPointF(60.5, y), QPointF(300.5, y + 40));
        // Delivers what the stroke queued, so the bar's refresh has arrived on return. The undo
        // test reads UndoOn() straight after a stroke and relies on this.
        QCoreApplication::sendPostedEvents();
    }
    bool UndoOn() const { return Bar()->GetButton(CNoteUndoRedoBar::kUndoId)->isEnabled(); }
    bool RedoOn() const { return Bar()->GetButton(CNoteUndoRedoBar::kRedoId)->isEnabled(); }
    // The payloads of the messages of the id that reached the view.
    std::vector<QVariant> PayloadsTo(const MessageLog& log, const QObject* view, int message) {
        // The payloads keep the log's order, so index i is the i-th message sent. A message of the
        // same id to another window is left out; comparing the count with Inserts() brings such
        // strays to light.
        std::vector<QVariant> out;
        for (const auto& e : log.To(view)) {
            if (e.message == message) out.push_back(e.payload);
        }
        return out;
    }
    // Every insert message, to whichever window.
    static int Inserts(const MessageLog& log) {
        int n = 0;
        // The sum takes in each kind of insert and ignores the receiver. A test that expects one
        // image message and finds a sum of 1 therefore knows that no other insert went out, to the
        // view or elsewhere.
        for (int id : {1207, 1208, 1209, 1210, 1245, 1339}) n += log.Of(id).size();
        return n;
    }
};

// The rows are one history played in order on a single note, so they cannot be reordered or run
// alone: the undo needs the stroke before it, and the redo needs the undo.
TEST_F(UndoRedoBarTest, TheButtonsFollowTheHistoryAndAReplayDisablesBoth) {
    CNoteEditView* view = OpenNote("history.kvx");
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    struct Row {
        const char* step;
        bool undo;
        bool redo;
    };
    const Row rows[] = {
        {"fresh note", false, false},      {"after a stroke", true, false},
        {"after undo", false, true},       {"after redo", true, false},
        {"during a replay", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        const std::string step = row.step;
        // The step's text selects the action. "fresh note" matches none of the branches and checks
        // the state as opened.
        if (step == "after a stroke") Stroke(view, 80.25);
        if (step == "after undo") Bar()->OnUndo();
        if (step == "after redo") Bar()->OnRedo();
        if (step == "during a replay") {
            // The replay is paused so that it is still in progress when the buttons are read. The
            // row before left undo enabled, so finding both off here is the replay's doing and not
            // the history's.
            editor_test::StartPausedReplay(note);
            ASSERT_NE(note->getReplayState(), 0);
        }
        QCoreApplication::sendPostedEvents();
        // The refresh comes through the subscription the editor posts to; asked once more.
        Bar()->UpdateUndoRedoButtons();
        EXPECT_EQ(UndoOn(), row.undo);
        EXPECT_EQ(RedoOn(), row.redo);
    }
    // The last row leaves the paused replay in progress; it is ended before the fixture is torn
    // down.
    note->stopReplay();
}

TEST_F(UndoRedoBarTest, UndoSendsItsMessagesInOrderAndTheCommandStatesFollow) {
    CNoteEditView* view = OpenNote("undo.kvx");
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    Stroke(view, 100.5);
    ASSERT_EQ(note->getCurrentPageDoc()->GetObjectCount(true), 1);
    // No explicit refresh comes before this check: the bar learned of the stroke from the events
    // that Stroke() delivered.
    EXPECT_TRUE(UndoOn());
    // The buttons show what the note allows: the commands are left as they are.
    EXPECT_EQ(Bar()->CommandState(CNoteUndoRedoBar::kUndoCommand), -1);
    EXPECT_EQ(Bar()->CommandState(CNoteUndoRedoBar::kRedoCommand), -1);

    // Created after the stroke, so the log holds what the click sends and nothing from the
    // drawing.
    MessageLog log;
    Bar()->GetButton(CNoteUndoRedoBar::kUndoId)->click();
    // IdsTo picks out these three ids, so other messages may come between them. The equality still
    // demands that the note window gets each one exactly once and in this order.
    EXPECT_EQ(log.IdsTo(child_.data(), {1294, 1386, 1236}), (std::vector<int>{1294, 1386, 1236}));
    EXPECT_EQ(note->getCurrentPageDoc()->GetObjectCount(true), 0);
    // Before the bar hears of the change, the commands follow the note.
    EXPECT_EQ(Bar()->CommandState(CNoteUndoRedoBar::kUndoCommand), 0);
    // The click has undone the stroke, but the refresh is still queued, so the buttons show the
    // old state. In that gap CommandState answers from the note: 0 turns undo off, 1 turns redo
    // on, and -1 means the bar leaves the command alone.
    EXPECT_EQ(Bar()->CommandState(CNoteUndoRedoBar::kRedoCommand), 1);
    // 32917 is the Insert menu's Image entry. A command that is neither undo nor redo gets -1 even
    // while the buttons lag behind the note.
    EXPECT_EQ(Bar()->CommandState(32917), -1);
    // Delivers the queued refresh, after which the buttons agree with the note.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(UndoOn());
    EXPECT_TRUE(RedoOn());

    // Without the clear, the undo's three messages would be counted along with the redo's, which
    // have the same ids in the same order.
    log.entries.clear();
    Bar()->GetButton(CNoteUndoRedoBar::kRedoId)->click();
    EXPECT_EQ(log.IdsTo(child_.data(), {1294, 1386, 1236}), (std::vector<int>{1294, 1386, 1236}));
    EXPECT_EQ(note->getCurrentPageDoc()->GetObjectCount(true), 1);
}

TEST_F(UndoRedoBarTest, WithoutANoteUndoRedoAndTheRefreshDoNothing) {
    MessageLog log;
    // The handlers are called directly because click() does nothing on a disabled button, and both
    // buttons are disabled here. This way the handlers' own handling of a missing note is
    // exercised.
    Bar()->OnUndo();
    Bar()->OnRedo();
    Bar()->UpdateUndoRedoButtons();
    EXPECT_TRUE(log.Of(1294).empty());
    EXPECT_TRUE(log.Of(1236).empty());
    EXPECT_FALSE(UndoOn());
    EXPECT_FALSE(RedoOn());
    EXPECT_EQ(Bar()->CommandState(CNoteUndoRedoBar::kUndoCommand), -1);
}

TEST_F(UndoRedoBarTest, TheMenuComesAfterTheNoteWindowStopsAndRunsTheChosenEntry) {
    CNoteEditView* view = OpenNote("menu.kvx");
    ASSERT_NE(view, nullptr);
    MessageLog log;
    std::vector<int> beforeMenu;
    // The snapshot is taken at the moment the menu shows. Reading the log after the click could
    // not tell whether the three messages came before the menu or after it.
    dialogs_->duringMenu = [&] { beforeMenu = log.IdsTo(child_.data(), {1294, 1388, 1140}); };
    dialogs_->menuAnswer = CNoteUndoRedoBar::ID_INSERT_IMAGE;
    // The picture need not exist, as the test looks at the message to the view and not at the
    // page.
    dialogs_->files.push_back(QStringList{QStringLiteral("/p/a.png")});
    Bar()->GetButton(CNoteUndoRedoBar::kInsertId)->click();
    EXPECT_EQ(beforeMenu, (std::vector<int>{1294, 1388, 1140}));
    // Right-aligned under the bar's bottom-right corner.
    EXPECT_EQ(dialogs_->menuCorner, Bar()->mapToGlobal(QPoint(168, 27)));
    const std::vector<std::pair<QString, int>> expected = {
        {"Image", 32917},   {"Take picture", 3421},  {"Video", 32918}, {"Record video", 3422},
        {"YouTube", 32983}, {"Illustration", 32919}, {"Map", 3423}};
    // The sizes must match before the loop indexes both lists. Entries are compared by position,
    // so the menu's order is checked too.
    ASSERT_EQ(dialogs_->menuEntries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(dialogs_->menuEntries[i].text, expected[i].first);
        EXPECT_EQ(dialogs_->menuEntries[i].command, expected[i].second);
        EXPECT_TRUE(dialogs_->menuEntries[i].enabled);
    }
    EXPECT_EQ(dialogs_->filters, QStringList{QStringLiteral("Images (*.jpg *.png *.bmp)")});
    // Shows that the menu's answer was carried through: one image message reached the view.
    EXPECT_EQ(PayloadsTo(log, view, 1207).size(), 1u);
}

TEST_F(UndoRedoBarTest, EntriesWithoutTheirChoosersAreDisabledAndNeverRun) {
    auto dialogs = std::make_shared<tool_pane_test::ScriptedDialogs>();
    // This bar is separate from the fixture's, with its own scripted dialogs and no choosers. The
    // checks below must therefore use the local dialogs and not dialogs_.
    CNoteUndoRedoBar bar(nullptr, dialogs, nullptr);
    // With a note open, a missing note cannot be the reason that an entry is disabled.
    ASSERT_NE(OpenNote("plain.kvx"), nullptr);
    std::unique_ptr<QMenu> menu = bar.BuildInsertMenu();
    int enabled = 0;
    // findChildren searches the whole tree, so entries inside submenus are found as well. The
    // actions that merely open a submenu are skipped, since they carry no command.
    for (QAction* action : menu->findChildren<QAction*>()) {
        if (action->menu() != nullptr) continue;
        const int id = action->data().toInt();
        const bool plain =
            id == CNoteUndoRedoBar::ID_INSERT_IMAGE || id == CNoteUndoRedoBar::ID_INSERT_VIDEO;
        EXPECT_EQ(action->isEnabled(), plain) << id;
        enabled += action->isEnabled() ? 1 : 0;
    }
    // Guards the loop above, which would pass without checking anything if the menu came out
    // empty. Image and video are the two that need just the file dialog.
    EXPECT_EQ(enabled, 2);
    // Chosen anyway (a menu answered from elsewhere): nothing runs.
    MessageLog log;
    dialogs->menuAnswer = CNoteUndoRedoBar::ID_INSERT_MAP;
    bar.OnInsert();
    EXPECT_TRUE(dialogs->boxes.empty());
    EXPECT_EQ(Inserts(log), 0);
}

// One run of the image command. Each element of answers serves one showing of the file dialog,
// with nullopt for Cancel; sent holds one path list per expected message, and boxes counts the
// invalid-path boxes.
struct ImageRow {
    const char* name;
    std::vector<std::optional<QStringList>> answers;
    std::vector<QStringList> sent;
    int boxes;
};

TEST_F(UndoRedoBarTest, ImageFilesTable) {
    QStringList many;
    // A large selection must arrive whole: the row expects all 10000 paths in one message, in the
    // order chosen.
    for (int i = 0; i < 10000; ++i) many << QStringLiteral("/p/%1.jpg").arg(i);
    const QString a = QStringLiteral("/p/a.png");
    const QString b = QStringLiteral("/p/B.JPG");
    const ImageRow rows[] = {
        {"two images, one message in order", {QStringList{a, b}}, {{a, b}}, 0},
        {"cancelled", {std::nullopt}, {}, 0},
        {"an empty path: the box and the dialog again",
         {QStringList{QString()}, QStringList{a}},
         {{a}},
         1},
        {"an empty path among others, then cancelled",
         {QStringList{a, QString()}, std::nullopt},
         {},
         1},
        {"ten thousand paths", {many}, {many}, 0},
        {"a path with a line break",
         {QStringList{QStringLiteral("/p/x\ny.png")}},
         {{QStringLiteral("/p/x\ny.png")}},
         0},
    };
    CNoteEditView* view = OpenNote("images.kvx");
    ASSERT_NE(view, nullptr);
    for (const ImageRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row replaces the queued answers and clears the recorded boxes and flags. The note
        // stays open across the rows, so leftovers would be counted against the next one.
        dialogs_->files.assign(row.answers.begin(), row.answers.end());
        dialogs_->boxes.clear();
        dialogs_->manyFlags.clear();
        MessageLog log;
        Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_IMAGE);
        const auto sent = PayloadsTo(log, view, 1207);
        // Fatal because the loop below indexes both lists by the same i.
        ASSERT_EQ(sent.size(), row.sent.size());
        for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].toStringList(), row.sent[i]);
        EXPECT_EQ(Inserts(log), static_cast<int>(row.sent.size()));
        EXPECT_EQ(static_cast<int>(dialogs_->boxes.size()), row.boxes);
        for (int box : dialogs_->boxes) EXPECT_EQ(box, CNoteUndoRedoBar::kInvalidPathText);
        // One flag is recorded per dialog shown, so this checks how often the user was asked. The
        // row that starts with an empty path has two answers: the first brings the box, the second
        // is sent, and two flags are expected.
        EXPECT_EQ(dialogs_->manyFlags.size(), row.answers.size());
        // Images are picked with several files allowed; the video test expects the opposite flag.
        for (bool manyFlag : dialogs_->manyFlags) EXPECT_TRUE(manyFlag);
    }
}

TEST_F(UndoRedoBarTest, VideoFilesTable) {
    struct Row {
        QString path;
        bool sent;
    };
    // The ending of the file name decides, whatever its case: "/v/A.MP4" is sent. "/v.mp4/x" is
    // refused because the dot belongs to the folder, and "/v/x.mp4.txt" because its last ending is
    // txt.
    const Row rows[] = {
        {QStringLiteral("/v/A.MP4"), true},    {QStringLiteral("/v/clip.wmv"), true},
        {QStringLiteral("/v/clip.AvI"), true}, {QStringLiteral("/v/x.mov"), false},
        {QStringLiteral(".mov"), false},       {QStringLiteral("/v/x"), false},
        {QStringLiteral("/v.mp4/x"), false},   {QStringLiteral("/v/x.mp4.txt"), false},
        {QStringLiteral("/v/a\nb.mp4"), true}, {QStringLiteral("/v/"), false},
    };
    CNoteEditView* view = OpenNote("videos.kvx");
    ASSERT_NE(view, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        dialogs_->files = {QStringList{row.path}};
        MessageLog log;
        Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_VIDEO);
        const auto sent = PayloadsTo(log, view, 1208);
        // A refused path sends no video message, and the Inserts() check below makes sure it did
        // not go out as another kind.
        ASSERT_EQ(sent.size(), row.sent ? 1u : 0u);
        if (row.sent) {
            EXPECT_EQ(sent[0].toString(), row.path);
        }
        EXPECT_EQ(Inserts(log), row.sent ? 1 : 0);
    }
    EXPECT_EQ(dialogs_->filters.last(), QStringLiteral("Videos (*.wmv *.avi *.mp4)"));
    EXPECT_FALSE(dialogs_->manyFlags.back());
    // An empty path: the box, then the dialog again.
    dialogs_->files = {QStringList{QString()}, QStringList{QStringLiteral("/v/b.avi")}};
    dialogs_->boxes.clear();
    MessageLog log;
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_VIDEO);
    EXPECT_EQ(dialogs_->boxes, std::vector<int>{CNoteUndoRedoBar::kInvalidPathText});
    ASSERT_EQ(PayloadsTo(log, view, 1208).size(), 1u);
    EXPECT_EQ(PayloadsTo(log, view, 1208)[0].toString(), QStringLiteral("/v/b.avi"));
}

TEST_F(UndoRedoBarTest, ANoteClosedWhileTheChooserRunsGetsNothing) {
    ASSERT_NE(OpenNote("closing.kvx"), nullptr);
    dialogs_->files = {QStringList{QStringLiteral("/p/a.png")}};
    // The hook runs while the file dialog is up, so the dialog returns a valid path after the note
    // has gone. ASSERT_TRUE is allowed here because the lambda returns void; a failure leaves the
    // lambda and not the test.
    dialogs_->duringChooser = [this] { ASSERT_TRUE(CloseNote()); };
    MessageLog log;
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_IMAGE);
    EXPECT_EQ(Inserts(log), 0);
    // And the menu: the note closed while it shows.
    ASSERT_NE(OpenNote("closing2.kvx"), nullptr);
    // Cleared so that the second half closes the note from the menu hook alone.
    dialogs_->duringChooser = nullptr;
    dialogs_->duringMenu = [this] { ASSERT_TRUE(CloseNote()); };
    dialogs_->menuAnswer = CNoteUndoRedoBar::ID_INSERT_CLIP_ART;
    Bar()->OnInsert();
    // The check for the note comes right after the menu returns: the clip art chooser is not even
    // opened, rather than opened and its result dropped.
    EXPECT_EQ(choosers_->clipArtRuns, 0);
    EXPECT_EQ(Inserts(log), 0);
}

TEST_F(UndoRedoBarTest, MapAndWebVideoOfflineShowTheirBoxes) {
    ASSERT_NE(OpenNote("offline.kvx"), nullptr);
    dialogs_->online = false;
    MessageLog log;
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_MAP);
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_WEB_VIDEO);
    EXPECT_EQ(dialogs_->boxes, (std::vector<int>{CNoteUndoRedoBar::kNoNetworkText,
                                                 CNoteUndoRedoBar::kNoYouTubeText}));
    // The network is checked before anything else happens: the map's folder is not cleared and
    // neither chooser is opened.
    EXPECT_EQ(choosers_->mapFolderClears, 0);
    EXPECT_TRUE(choosers_->mapReopens.empty());
    EXPECT_EQ(choosers_->webVideoRuns, 0);
    EXPECT_EQ(Inserts(log), 0);
}

TEST_F(UndoRedoBarTest, MapPreviewResultsTable) {
    // map and preview queue one result per showing of each dialog. reopens lists the flag given to
    // each showing of the map: false for the first, true when it comes back after a cancelled
    // preview.
    struct Row {
        const char* name;
        std::deque<int> map;
        std::deque<int> preview;
        QString picture;
        std::vector<bool> reopens;
        bool sent;
        int boxes;
    };
    const QString picture = QStringLiteral("/maps/capture.png");
    // In the third row the map gives OK, the preview Cancel, the map opens again with OK, and the
    // second preview gives OK: reopens is {false, true} and one message is sent. A preview result
    // of 8 ends the command without going back to the map.
    const Row rows[] = {
        {"OK inserts", {IDOK}, {IDOK}, picture, {false}, true, 0},
        {"preview 8 ends", {IDOK}, {8}, picture, {false}, false, 0},
        {"preview cancelled reopens the map",
         {IDOK, IDOK},
         {IDCANCEL, IDOK},
         picture,
         {false, true},
         true,
         0},
        {"reopened map cancelled ends",
         {IDOK, IDCANCEL},
         {IDCANCEL},
         picture,
         {false, true},
         false,
         0},
        {"map cancelled", {IDCANCEL}, {}, picture, {false}, false, 0},
        {"empty capture: the box", {IDOK}, {IDOK}, QString(), {false}, false, 1},
    };
    CNoteEditView* view = OpenNote("map.kvx");
    ASSERT_NE(view, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        choosers_->mapResults = row.map;
        choosers_->previewResults = row.preview;
        choosers_->mapPicture = row.picture;
        choosers_->mapReopens.clear();
        choosers_->mapFolderClears = 0;
        dialogs_->boxes.clear();
        MessageLog log;
        Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_MAP);
        // Once for the whole command, also in the rows where the map opens twice, so reopening the
        // map does not clear its folder again.
        EXPECT_EQ(choosers_->mapFolderClears, 1);
        EXPECT_EQ(choosers_->mapReopens, row.reopens);
        const auto sent = PayloadsTo(log, view, 1339);
        ASSERT_EQ(sent.size(), row.sent ? 1u : 0u);
        if (row.sent) {
            // The payload is a list of three strings with the picture first. The rows do not set
            // the other two; they come from the scripted chooser.
            EXPECT_EQ(sent[0].toStringList(), (QStringList{picture, QStringLiteral("37.5,127.0"),
                                                           QStringLiteral("Main Street 1")}));
        }
        EXPECT_EQ(Inserts(log), row.sent ? 1 : 0);
        EXPECT_EQ(static_cast<int>(dialogs_->boxes.size()), row.boxes);
    }
}

TEST_F(UndoRedoBarTest, WebVideoAndClipArtSendTheirStrings) {
    CNoteEditView* view = OpenNote("web.kvx");
    ASSERT_NE(view, nullptr);
    MessageLog log;
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_WEB_VIDEO);
    ASSERT_EQ(PayloadsTo(log, view, 1245).size(), 1u);
    EXPECT_EQ(PayloadsTo(log, view, 1245)[0].toStringList(),
              (QStringList{QStringLiteral("abc123"), QStringLiteral("/cache/thumb.jpg")}));
    // No identifier, or cancelled: nothing.
    choosers_->webVideoId.clear();
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_WEB_VIDEO);
    // The identifier is put back first, so that Cancel alone is the reason the third run sends
    // nothing.
    choosers_->webVideoId = QStringLiteral("abc123");
    choosers_->webVideoResult = IDCANCEL;
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_WEB_VIDEO);
    // Still the single message of the first run, after three runs.
    EXPECT_EQ(log.Of(1245).size(), 1u);

    // Clip art on tab 0; a shape on any other tab; the item's id in lParam.
    for (int tab : {0, 1, 5}) {
        // Tab 0 gives one 1209 message, and tabs 1 and 5 give one 1210 message each, which makes
        // the counts of 1 and 2 below.
        choosers_->clipArtTab = tab;
        Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_CLIP_ART);
    }
    const auto clipArt = log.Of(1209);
    const auto shapes = log.Of(1210);
    ASSERT_EQ(clipArt.size(), 1u);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(clipArt[0].receiver, view);
    EXPECT_EQ(clipArt[0].lParam, 42);
    EXPECT_EQ(clipArt[0].payload.toString(), QStringLiteral("/art/star.png"));
    choosers_->clipArtResult = IDCANCEL;
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_CLIP_ART);
    // One clip art and two shapes from before; the cancelled run adds none.
    EXPECT_EQ(log.Of(1209).size() + log.Of(1210).size(), 3u);
}

TEST_F(UndoRedoBarTest, TakePictureWritesIntoThePrivateFolder) {
    CNoteEditView* view = OpenNote("camera.kvx");
    ASSERT_NE(view, nullptr);
    MessageLog log;
    // The chooser's result has three cases: -1 shows the no-device box, 0 is a cancel and passes
    // silently, and 1 inserts the picture.
    choosers_->pictureResult = -1;
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_TAKE_PICTURE);
    EXPECT_EQ(dialogs_->boxes, std::vector<int>{CNoteUndoRedoBar::kNoCaptureDeviceText});
    EXPECT_EQ(Inserts(log), 0);
    choosers_->pictureResult = 0;
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_TAKE_PICTURE);
    EXPECT_EQ(Inserts(log), 0);
    // The one box is from the run without a device; the cancel added no second.
    EXPECT_EQ(dialogs_->boxes.size(), 1u);

    choosers_->pictureResult = 1;
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_TAKE_PICTURE);
    const auto sent = PayloadsTo(log, view, 1207);
    ASSERT_EQ(sent.size(), 1u);
    const QStringList paths = sent[0].toStringList();
    ASSERT_EQ(paths.size(), 1);
    const QString folder = Bar()->PictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(QFileInfo(paths[0]).absolutePath(), folder);
    // The path sent is the one handed to the chooser for the third take, not a copy under another
    // name.
    EXPECT_EQ(paths[0], choosers_->picturePaths.last());
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: 0700 lets the owner in and
    // shuts out group and others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The cancelled takes left no files behind; each take has a name of its own.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(choosers_->picturePaths.size(), 3);
    // removeDuplicates returns how many entries it removed, so 0 means the three names differ, the
    // failed and cancelled takes included.
    EXPECT_EQ(choosers_->picturePaths.removeDuplicates(), 0);
}

TEST_F(UndoRedoBarTest, TwoRecordingsInOneSecondMakeTwoFiles) {
    CNoteEditView* view = OpenNote("record.kvx");
    ASSERT_NE(view, nullptr);
    const QString videos = QString::fromStdString(m_dir.path() + "/Videos");
    Bar()->SetVideoFolder(videos);
    // The fixed clock puts both recordings in the same second. 2 January 2026, 03:04:05 gives
    // 20260102_030405, and the second file has to avoid the first by adding _1.
    Bar()->SetClock([] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); });
    int take = 0;
    // Stands in for the recorder: it writes to the same test.avi each time and numbers the
    // content, so the takes can be told apart after they are moved. It holds the test's locals by
    // reference and must not run once the test has ended.
    choosers_->recorder = [&] {
        // An ofstream does not create folders, so the folder has to exist before the file is
        // opened.
        QDir().mkpath(videos);
        const QString path = videos + QStringLiteral("/test.avi");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(QFile::encodeName(path).constData()) << "take " << ++take;
        return path;
    };
    MessageLog log;
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_RECORD_VIDEO);
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_RECORD_VIDEO);
    const auto sent = PayloadsTo(log, view, 1208);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].toString(), videos + QStringLiteral("/20260102_030405.avi"));
    EXPECT_EQ(sent[1].toString(), videos + QStringLiteral("/20260102_030405_1.avi"));
    const auto read = [](const QString& path) {
        QFile file(path);
        // A file that cannot be opened reads as empty, which fails the comparisons below.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(read(sent[0].toString()), "take 1");
    // The contents prove that the second take did not overwrite the first; the two names alone
    // would not.
    EXPECT_EQ(read(sent[1].toString()), "take 2");
    EXPECT_FALSE(QFile::exists(videos + QStringLiteral("/test.avi")));

    // No capture device: the box; cancelled: nothing.
    choosers_->recordResult = -1;
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_RECORD_VIDEO);
    EXPECT_EQ(dialogs_->boxes, std::vector<int>{CNoteUndoRedoBar::kNoCaptureDeviceText});
    choosers_->recordResult = 0;
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_RECORD_VIDEO);
    EXPECT_EQ(log.Of(1208).size(), 2u);
}

TEST_F(UndoRedoBarTest, ARecordingThatCannotBeMovedIsInsertedFromWhereItIs) {
    CNoteEditView* view = OpenNote("stay.kvx");
    ASSERT_NE(view, nullptr);
    // The video folder's place is taken by a file.
    const QString blocked = QString::fromStdString(m_dir.path() + "/NotAFolder");
    // A plain file at this path means that the folder can neither be created nor hold the
    // recording, which forces the move to fail.
    std::ofstream(QFile::encodeName(blocked).constData()) << "x";
    Bar()->SetVideoFolder(blocked);
    const QString recording = QString::fromStdString(m_dir.path() + "/test.avi");
    std::ofstream(QFile::encodeName(recording).constData()) << "take";
    choosers_->recorder = [&] { return recording; };
    MessageLog log;
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_RECORD_VIDEO);
    const auto sent = PayloadsTo(log, view, 1208);
    ASSERT_EQ(sent.size(), 1u);
    // The recording is not lost when the move fails: the view gets the path where the recorder
    // left it, and the file is still there.
    EXPECT_EQ(sent[0].toString(), recording);
    EXPECT_TRUE(QFile::exists(recording));
    // A recording that is gone: the move fails and its path is still what is sent.
    EXPECT_EQ(Bar()->MoveRecording(QStringLiteral("/nonexistent/test.avi")),
              QStringLiteral("/nonexistent/test.avi"));
}

}  // namespace
