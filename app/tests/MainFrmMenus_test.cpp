// The main frame's menu update rules and popups over fake parts.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "Application.h"
#include "Common/CheckPasswordDlg.h"
#include "Common/KavelDialog.h"
#include "Common/NoteOptions.h"
#include "FileManager/SelectCover.h"
#include "LibraryContext/ProgramPaths.h"
#include "MainFrameFakes.h"
#include "MainFrm.h"
#include "WindowsDialog.h"
#include "kavel_test/ScratchCacheFolder.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"

namespace {

using namespace kavel_frame_fakes;

// Gives each test a shown frame over fake parts and an options object of its own, with its files
// under a scratch folder. The parts are declared before the frame because the frame's factory
// refers to them.
class FrameMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        options = new CNoteOptions(QString::fromStdString(dir / "Kavel.conf"),
                                   QString::fromStdString(dir / "autostart"),
                                   QString::fromStdString(dir / "data"));
        // The swap returns the options that were installed before; they are kept so that TearDown
        // can put them back. This comes before the frame is made, so the frame sees the test's
        // options from the start.
        previous = ReplaceNoteOptions(options);
        frame = MakeFrame(parts);
        frame->show();
    }
    void TearDown() override {
        // The frame goes first, while the options it may still read are installed.
        frame.reset();
        // Putting the old options back returns the test's own, which are then deleted exactly
        // once.
        delete ReplaceNoteOptions(previous);
    }
    // Adds a note to the first group and makes it the active one, so that commands are routed
    // through it. The MDI area owns the window.
    FakeNoteWindow* AddNote() {
        auto* note = new FakeNoteWindow;
        frame->GetMdiClient()->addSubWindow(note);
        note->show();
        frame->GetMdiClient()->setActiveSubWindow(note);
        return note;
    }
    // Asks for a command's state as a menu would. The route is taken anew on each call, so a note
    // added or activated since the last call counts.
    CCmdUI State(int id) {
        CCmdUI ui(id);
        RouteUpdate(frame->CommandRoute(), ui);
        return ui;
    }

    kavel_test::TempDir dir;
    CNoteOptions* options = nullptr;
    CNoteOptions* previous = nullptr;
    FakeParts parts;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(FrameMenuTest, NoteCommandsNeedANoteWhileOptionsStayEnabled) {
    const int needsNote[] = {57609, 32892, 32828, 32797, 32786, 32829,
                             3349,  32788, 3366,  3367,  3368,  32999};
    // With no note open, the route has nothing that would enable these.
    for (int id : needsNote) EXPECT_FALSE(State(id).m_enabled) << id;
    for (int id : {32953, 32995, 32996, 33015}) EXPECT_FALSE(State(id).m_enabled) << id;
    EXPECT_TRUE(State(ID_TOOLS_OPTIONS).m_enabled);

    AddNote();
    // The frame's empty handlers keep them on the route; Send to on the toolbar has none.
    for (int id : needsNote) EXPECT_EQ(State(id).m_enabled, id != 32999) << id;
    for (int id : {32953, 32995, 32996, 33015}) EXPECT_TRUE(State(id).m_enabled) << id;
    EXPECT_TRUE(State(ID_TOOLS_OPTIONS).m_enabled);
    EXPECT_FALSE(State(ID_VIEW_THUMBNAIL_PANEL).m_enabled);
}

TEST_F(FrameMenuTest, SignInAndSignOutEntriesFollowTheSyncType) {
    // Type 0 shows the sign-in entries and removes sign-out; types 1 and 2 do the reverse; type 3
    // removes them all. The sign-in status only decides whether a shown entry is enabled: type 1
    // signed out still shows sign-out, but disabled.
    const struct {
        int syncType;
        bool signedIn;
        bool signInShown, signInEnabled, signOutShown, signOutEnabled;
    } cases[] = {
        {0, false, true, true, false, false}, {0, true, true, false, false, false},
        {1, true, false, false, true, true},  {1, false, false, false, true, false},
        {2, true, false, false, true, true},  {3, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        options->m_values.syncType = c.syncType;
        options->m_values.signInStatus = c.signedIn;
        for (int id : {ID_SIGN_IN_CLOUD, ID_SIGN_IN_EVERNOTE}) {
            const CCmdUI ui = State(id);
            EXPECT_EQ(!ui.m_removed, c.signInShown) << c.syncType << c.signedIn << id;
            // A removed entry's enabled state is not checked, so the table's false there carries
            // no meaning.
            if (c.signInShown) {
                EXPECT_EQ(ui.m_enabled, c.signInEnabled) << c.syncType << id;
            }
        }
        const CCmdUI out = State(ID_SIGN_OUT);
        EXPECT_EQ(!out.m_removed, c.signOutShown) << c.syncType << c.signedIn;
        if (c.signOutShown) {
            EXPECT_EQ(out.m_enabled, c.signOutEnabled) << c.syncType;
        }
    }
}

TEST_F(FrameMenuTest, MyMenuPopupEntriesNeverListIndexZeroAsACommandNorIndexesAbove14) {
    // Mixes valid indexes with ones that must be dropped: 15 and -1 are out of range, "x" and the
    // empty text are not numbers, and the last is too large for an int.
    const QStringList list = {"4", "0", "3", "15", "-1", "14", "x", "", "2", "99999999999"};
    const struct {
        // This is a position in the list, not a command index. Starting at 2 skips "4" and "0" and
        // leaves 3, 14 and 2. Starting at 9 leaves only the overlong number, so nothing remains;
        // 20 is past the end, and -3 acts like 0.
        int firstHidden;
        std::vector<int> indexes;
    } cases[] = {
        {0, {4, 0, 3, 14, 2}}, {2, {3, 14, 2}}, {9, {}}, {20, {}}, {-3, {4, 0, 3, 14, 2}},
    };
    for (const auto& c : cases) {
        std::vector<int> indexes;
        for (const MyMenuPopupEntry& e : MyMenuPopupEntries(list, c.firstHidden)) {
            indexes.push_back(e.index);
            // Index 0 is the separator, so it must not be taken for a command.
            EXPECT_EQ(e.separator, e.index == 0);
            if (!e.separator) {
                EXPECT_NE(e.command, 0);
            }
            EXPECT_LE(e.index, 14);
        }
        EXPECT_EQ(indexes, c.indexes) << c.firstHidden;
    }

    options->m_myMenuList = list;
    // The caller owns the returned menu, hence the delete at the end.
    QMenu* menu = frame->BuildMyMenuPopup();
    int commands = 0, separators = 0;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            ++separators;
        } else {
            ++commands;
            EXPECT_GE(action->data().toInt(), ID_TB_NEW);
            EXPECT_FALSE(action->text().isEmpty());
        }
    }
    // Indexes 4, 3, 14 and 2 become commands and 0 the separator, so the whole valid list is in
    // the pop-up.
    EXPECT_EQ(commands, 4);
    EXPECT_EQ(separators, 1);
    delete menu;
}

TEST_F(FrameMenuTest, MyMenuPopupEntriesAreEnabledAsTheirCommandsAre) {
    // Cut (index 11), Copy (12), Open (3): all hidden from the row.
    options->m_myMenuList = {"11", "12", "3"};
    frame->GetCommandAction(ID_TB_CUT)->setEnabled(false);
    frame->GetCommandAction(ID_TB_COPY)->setEnabled(true);
    frame->GetCommandAction(ID_TB_OPEN)->setEnabled(true);
    QMenu* menu = frame->BuildMyMenuPopup();
    // Returns -1 when the command has no entry, so a missing entry is not mistaken for a disabled
    // one.
    const auto enabled = [menu](int command) {
        for (QAction* action : menu->actions())
            if (action->data().toInt() == command) return action->isEnabled() ? 1 : 0;
        return -1;
    };
    EXPECT_EQ(enabled(ID_TB_CUT), 0);
    EXPECT_EQ(enabled(ID_TB_COPY), 1);
    EXPECT_EQ(enabled(ID_TB_OPEN), 1);
    // A state that changes while the pop-up shows (a selection made) reaches its entry.
    frame->GetCommandAction(ID_TB_CUT)->setEnabled(true);
    frame->GetCommandAction(ID_TB_COPY)->setEnabled(false);
    EXPECT_EQ(enabled(ID_TB_CUT), 1);
    EXPECT_EQ(enabled(ID_TB_COPY), 0);
    delete menu;
}

TEST_F(FrameMenuTest, NewPopupChecksTheLastKind) {
    // The last kind is kept in the application object, so the test program has to run with a
    // CApplicationApp.
    auto* app = qobject_cast<CApplicationApp*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    // The application object outlives this test, so its value is saved here and put back at the
    // end.
    const int before = app->m_newNoteKind;
    // Kind 1 must check Note and kind 0 Scriblet. Trying both shows that the check follows the
    // value and is not fixed to one entry.
    for (int kind : {1, 0}) {
        app->m_newNoteKind = kind;
        QMenu* menu = frame->BuildNewPopup();
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->data().toInt(), ID_TB_NEW_KIND_NOTE);
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Note"));
        EXPECT_EQ(menu->actions()[1]->data().toInt(), ID_TB_NEW_KIND_SCRIBLET);
        EXPECT_EQ(menu->actions()[0]->isChecked(), kind == 1);
        EXPECT_EQ(menu->actions()[1]->isChecked(), kind == 0);
        delete menu;
    }
    app->m_newNoteKind = before;
}

TEST_F(FrameMenuTest, MyMenuRunsTheCustomiseDialogAfterQuietingTheNote) {
    FakeNoteWindow* note = AddNote();
    QString shown;
    // The command runs a modal dialog and returns only when that is closed. The zero timer fires
    // inside the dialog's own event loop, notes its class and closes it; without it the test would
    // hang.
    QTimer::singleShot(0, [&shown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    EXPECT_TRUE(frame->OnCmdMsg(ID_TOOLS_MY_MENU));
    EXPECT_EQ(shown, QStringLiteral("CMyMenu"));
    // Quieting means that the active note is told once to close its object panel and once to stop
    // recording.
    EXPECT_EQ(note->Count(UM_CLOSE_OBJECT_PANEL), 1);
    EXPECT_EQ(note->Count(UM_STOP_RECORDING), 1);
}

// Takes the place of the frame's dialogs and logs each call as a line of text, so no modal window
// opens. The frame owns the object but the test owns the log, so the log must live as long as
// commands can reach it.
class RecordingDialogs : public IFrameDialogs {
public:
    explicit RecordingDialogs(QStringList& log) : m_log(log) {}
    void RunOptions() override { m_log << QStringLiteral("options"); }
    bool ConfirmSyncedNotesDeletion() override { return true; }
    void RunCoverEditor(const QString& path, const QString& password) override {
        m_log << QStringLiteral("cover %1 [%2]").arg(path, password);
    }
    void ImportGoogleDocs() override { m_log << QStringLiteral("import google"); }
    void ExportKavelFilesToImage(const QString& path, int kind) override {
        m_log << QStringLiteral("export [%1] %2").arg(path).arg(kind);
    }
    void ExportGoogleDocs() override { m_log << QStringLiteral("export google"); }
    void RunSelectCover(int mode, bool store) override {
        m_log << QStringLiteral("wizard %1 %2").arg(mode).arg(store ? 1 : 0);
    }
    void RunDownloads() override { m_log << QStringLiteral("downloads"); }
    bool IsOnline() override { return online; }
    // Set by a test to act out a lost connection.
    bool online = true;

private:
    QStringList& m_log;
};

// No recording dialogs are installed here, so the real CSelectCover opens and has to be closed by
// the timer.
TEST_F(FrameMenuTest, ToolsCoversAndTemplatesRunTheProgramsWizard) {
    auto* app = qobject_cast<CApplicationApp*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const struct {
        int id;
        const char* title;
    } cases[] = {{ID_TOOLS_COVERS, "Change default cover"},
                 {ID_TOOLS_TEMPLATES, "Change Default Template"}};
    for (const auto& c : cases) {
        QString seen;
        bool found = false;
        // Queued before the command, this runs once the wizard's event loop has started. It reads
        // the title first and then rejects the wizard, which lets OnCmdMsg return.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<CSelectCover*>(w); d && d->isVisible()) {
                    found = true;
                    seen = d->windowTitle();
                    d->reject();
                }
        });
        frame->OnCmdMsg(c.id);
        // If the wizard did not open, the timer would find nothing and this would say for which
        // command.
        EXPECT_TRUE(found) << c.id;
        EXPECT_EQ(seen, QString::fromUtf8(c.title));
    }
}

TEST_F(FrameMenuTest, CoversTemplatesAndDownloadsRunTheirDialogsAfterQuietingTheNote) {
    const int ids[] = {ID_TOOLS_COVERS, ID_TOOLS_TEMPLATES, ID_TOOLS_DOWNLOAD_BACKGROUNDS};
    // Without the frame's dialogs the wizard and the downloads dialog are the program's own.
    EXPECT_TRUE(State(ID_TOOLS_COVERS).m_enabled);
    EXPECT_TRUE(State(ID_TOOLS_TEMPLATES).m_enabled);
    EXPECT_TRUE(State(ID_TOOLS_DOWNLOAD_BACKGROUNDS).m_enabled);
    QStringList log;
    auto dialogs = std::make_unique<RecordingDialogs>(log);
    // Taken before ownership moves to the frame, so that the test can still switch the connection
    // on and off.
    RecordingDialogs* recording = dialogs.get();
    frame->SetFrameDialogs(std::move(dialogs));
    for (int id : ids) EXPECT_TRUE(State(id).m_enabled) << id;
    FakeNoteWindow* note = AddNote();
    // Covers run the wizard in mode 0 without storing, templates in mode 1 with storing. The
    // templates case is offline on purpose: only the downloads dialog needs a connection.
    const struct {
        int id;
        bool online;
        QStringList calls;
    } cases[] = {
        {ID_TOOLS_COVERS, true, {"wizard 0 0"}},
        {ID_TOOLS_TEMPLATES, false, {"wizard 1 1"}},
        {ID_TOOLS_DOWNLOAD_BACKGROUNDS, true, {"downloads"}},
        {ID_TOOLS_DOWNLOAD_BACKGROUNDS, false, {}},
    };
    // The note's record is never cleared, so the expected count rises by one with each command.
    // The offline download also quiets the note, although its dialog does not run.
    int quieted = 0;
    for (const auto& c : cases) {
        log.clear();
        recording->online = c.online;
        EXPECT_TRUE(frame->OnCmdMsg(c.id));
        EXPECT_EQ(log, c.calls) << c.id;
        EXPECT_EQ(note->Count(UM_CLOSE_OBJECT_PANEL), ++quieted) << c.id;
        EXPECT_EQ(note->Count(UM_STOP_RECORDING), quieted) << c.id;
    }
    // Offline, the downloads dialog gives way to the network error box.
    auto* box = frame->findChild<COneButtonDialog*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->m_strTitle, QStringLiteral("Network Error"));
    EXPECT_EQ(box->m_strMessage,
              QStringLiteral("No network connection. Connect to network and try again."));
    EXPECT_EQ(box->m_strButtonText, QStringLiteral("Close"));
    box->close();
}

TEST_F(FrameMenuTest, ImportAndExportReachTheImportExportWindowAfterQuietingTheNote) {
    // Every import and export runs in the import/export window; a test's recording dialogs,
    // when given, take all but the note-file import.
    parts.libraryBar->enabled = {
        {ID_FILE_IMPORT_KAVEL, 1}, {ID_TB_IMPORT, 1}, {ID_FILE_IMPORT_GOOGLE, 1}};
    EXPECT_TRUE(State(ID_FILE_IMPORT_KAVEL).m_enabled);
    EXPECT_TRUE(State(ID_TB_IMPORT).m_enabled);
    EXPECT_TRUE(State(ID_FILE_IMPORT_GOOGLE).m_enabled);
    EXPECT_FALSE(State(ID_FILE_EXPORT_IMAGES).m_enabled);  // no note, library not focused
    // An active note is enough to enable both exports, although the library was not given them.
    FakeNoteWindow* note = AddNote();
    EXPECT_TRUE(State(ID_FILE_EXPORT_IMAGES).m_enabled);
    EXPECT_TRUE(State(ID_FILE_EXPORT_GOOGLE).m_enabled);
    const struct {
        int id;
        const char* call;
        bool window;  // reaches the import/export window even beside recording dialogs
    } cases[] = {
        {ID_FILE_IMPORT_KAVEL, "import [] 1", true},
        {ID_TB_IMPORT, "import [] 1", true},
        {ID_FILE_IMPORT_GOOGLE, "import google", false},
        {ID_FILE_EXPORT_IMAGES, "export [] 3", false},
        {ID_TB_EXPORT, "export [] 3", false},
        {ID_FILE_EXPORT_GOOGLE, "export google", false},
    };
    // Runs on through both passes of the six cases, so the last count expected is 12.
    int quieted = 0;
    QStringList log;
    // The first pass uses the frame's own way to the import/export object; the second installs
    // recording dialogs, which take over the calls not marked as window.
    for (bool recording : {false, true}) {
        if (recording) frame->SetFrameDialogs(std::make_unique<RecordingDialogs>(log));
        for (const auto& c : cases) {
            log.clear();
            parts.counts->imports.clear();
            EXPECT_TRUE(frame->OnCmdMsg(c.id));
            const QStringList expected{QString::fromLatin1(c.call)};
            // For the Google import this is true in the first pass and false in the second; for
            // the note-file import it is true in both.
            const bool window = c.window || !recording;
            // Each command must reach exactly one of the two places: the expected call stands in
            // one list, and the next check finds the other empty.
            EXPECT_EQ(window ? parts.counts->imports : log, expected) << c.id << recording;
            EXPECT_TRUE((window ? log : parts.counts->imports).isEmpty()) << c.id << recording;
            EXPECT_EQ(note->Count(UM_CLOSE_OBJECT_PANEL), ++quieted) << c.id;
        }
    }
}

// Ctrl+E exports wherever export is on; Ctrl+I imports while the library is the target and is
// the note's italic otherwise. Each key is the shortcut of the one action it runs, which is what
// the menu shows beside the entry.
TEST_F(FrameMenuTest, CtrlEExportsAndCtrlIImportsInTheLibraryAndIsItalicInANote) {
    parts.libraryBar->enabled = {{ID_FILE_IMPORT_KAVEL, 1}, {ID_FILE_EXPORT_IMAGES, 1}};
    frame->activateWindow();
    // Shortcuts are matched only in an active window, so key presses sent earlier could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    const QKeySequence ctrlI(Qt::CTRL | Qt::Key_I);
    const QKeySequence ctrlE(Qt::CTRL | Qt::Key_E);
    QAction* import = frame->GetCommandAction(ID_FILE_IMPORT_KAVEL);
    QAction* italic = frame->GetCommandAction(ID_TEXT_ITALIC);
    QAction* exporting = frame->GetCommandAction(ID_FILE_EXPORT_IMAGES);
    EXPECT_EQ(exporting->shortcut(), ctrlE);

    // No note: the library is the target.
    frame->UpdateCommandStates();
    EXPECT_EQ(import->shortcut(), ctrlI);
    EXPECT_TRUE(italic->shortcut().isEmpty());
    // Export from the library needs the focus in its tree, not just the absence of a note.
    parts.libraryBar->tree->setFocus();
    frame->UpdateCommandStates();
    QTest::keyClick(parts.libraryBar->tree, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(parts.counts->imports, QStringList{QStringLiteral("import [] 1")});
    // In the library export needs the focus there.
    QTest::keyClick(parts.libraryBar->tree, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(parts.counts->imports,
              (QStringList{QStringLiteral("import [] 1"), QStringLiteral("export [] 3")}));

    // A note active and focused: Ctrl+I is the note's italic; the import entry shows no key.
    parts.counts->imports.clear();
    // The note must both handle italic and report it as enabled, because the shortcut of a
    // disabled action does nothing.
    FakeNoteWindow* note = AddNote();
    note->Handle(ID_TEXT_ITALIC);
    note->Update(ID_TEXT_ITALIC, true);
    note->text->setFocus();
    // If the focus stayed in the library the key would import, so the rest would test the wrong
    // case.
    ASSERT_TRUE(note->text->hasFocus());
    frame->UpdateCommandStates();
    EXPECT_EQ(italic->shortcut(), ctrlI);
    EXPECT_TRUE(import->shortcut().isEmpty());
    QTest::keyClick(note->text, Qt::Key_I, Qt::ControlModifier);
    // One run in the note, and no import beside it, shows that the key reached only the italic
    // action.
    EXPECT_EQ(note->ran, std::vector<int>{ID_TEXT_ITALIC});
    EXPECT_TRUE(parts.counts->imports.isEmpty());
    QTest::keyClick(note->text, Qt::Key_E, Qt::ControlModifier);
    // Export works from the focused note too, with the same call as from the library.
    EXPECT_EQ(parts.counts->imports, QStringList{QStringLiteral("export [] 3")});

    // The focus back in the library, the note still open: Ctrl+I imports again.
    parts.counts->imports.clear();
    // Only the focus moves and the note remains the active window, so the import below shows that
    // focus decides the key's target.
    parts.libraryBar->tree->setFocus();
    // The key goes where the focus is as it is pressed, before any idle update.
    QTest::keyClick(parts.libraryBar->tree, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(parts.counts->imports, QStringList{QStringLiteral("import [] 1")});
    // The idle update leaves the key where it is: the menu shows it on the import entry.
    frame->UpdateCommandStates();
    EXPECT_EQ(import->shortcut(), ctrlI);
    EXPECT_TRUE(italic->shortcut().isEmpty());
    EXPECT_EQ(note->ran, std::vector<int>{ID_TEXT_ITALIC});
}

TEST_F(FrameMenuTest, WithoutTheImportWindowImportAndExportAreOff) {
    // The frame made by SetUp already has its import/export object, so it is dropped and a new one
    // is made with the switch off.
    frame.reset();
    parts.importExport = false;
    frame = MakeFrame(parts);
    frame->show();
    // The library allows these commands and a note is active below, so the absent import/export
    // object is the one reason left for them to be off.
    parts.libraryBar->enabled = {{ID_FILE_IMPORT_KAVEL, 1},
                                 {ID_TB_IMPORT, 1},
                                 {ID_FILE_IMPORT_GOOGLE, 1},
                                 {ID_FILE_EXPORT_IMAGES, 1},
                                 {ID_FILE_EXPORT_GOOGLE, 1}};
    AddNote();
    for (int id : {ID_FILE_IMPORT_KAVEL, ID_TB_IMPORT, ID_FILE_IMPORT_GOOGLE, ID_FILE_EXPORT_IMAGES,
                   ID_FILE_EXPORT_GOOGLE})
        EXPECT_FALSE(State(id).m_enabled) << id;
}

TEST_F(FrameMenuTest, EditCoverAsksALockedNotesPasswordUntilItIsRightOrGivenUp) {
    using kavel_test::Str;
    // The lock check reads through the library's cache folder; the note is made in the SDK's.
    kavel_test::ScratchCacheFolder sdkCache;
    // The program paths are global to the process; they are saved here and put back at the end of
    // the test.
    const ProgramPaths pathsBefore = programPaths();
    ProgramPaths paths = pathsBefore;
    paths.cacheFolder = dir / "cache";
    std::filesystem::create_directories(paths.cacheFolder);
    setProgramPaths(paths);
    const std::string appDir = dir / "app";
    const std::string locked = dir / "Locked trip.kvx";
    std::filesystem::create_directories(appDir);
    {
        // The inner block closes and destroys the note before its file is locked.
        Orvi::NoteDoc note;
        ASSERT_TRUE(note.Construct(Str(appDir).get(), 450, 800));
        ASSERT_NE(note.AppendPage(), nullptr);
        ASSERT_TRUE(note.Save(Str(locked).get()));
        note.Close(true);
    }
    // The password set here is the one the prompt fills in below.
    ASSERT_TRUE(Orvi::NoteFile::Lock(Str(appDir).get(), Str(locked).get(), Str("1234").get()));
    const QString lockedPath = QString::fromStdString(locked);
    // The test makes no file at this path; the case expects no prompt and an empty password.
    const QString plainPath = QString::fromStdString(dir / "plain.kvx");

    // A wrong password asks again and only a cancel gives up. Wrong then OK takes 2 prompts and
    // edits the cover; wrong, wrong, cancel takes 3 and edits nothing.
    const struct {
        bool lockedNote;
        std::vector<int> answers;
        int prompts;
        bool edits;
    } cases[] = {
        {false, {}, 0, true},
        {true, {IDOK}, 1, true},
        {true, {CCheckPasswordDlg::kWrongPassword, IDOK}, 2, true},
        {true, {IDCANCEL}, 1, false},
        {true,
         {CCheckPasswordDlg::kWrongPassword, CCheckPasswordDlg::kWrongPassword, IDCANCEL},
         3,
         false},
    };
    for (const auto& c : cases) {
        QStringList log;
        // The dialogs and the prompt refer to variables of this pass, so each pass installs new
        // ones before it runs a command.
        frame->SetFrameDialogs(std::make_unique<RecordingDialogs>(log));
        size_t asked = 0;
        QStringList titles;
        frame->SetPasswordPrompt([&](const QString&, const QString& title, QString& password) {
            titles << title;
            password = QStringLiteral("1234");
            // Once the listed answers are used up the prompt cancels, so a loop that asks too
            // often still ends. The extra title then shows up in the count of prompts.
            return asked < c.answers.size() ? c.answers[asked++] : IDCANCEL;
        });
        const QString path = c.lockedNote ? lockedPath : plainPath;
        // The path is sent as the address of a local string, which lives until the end of this
        // pass and so past the command that uses it.
        SendKavelMessage(frame.get(), UM_SET_SELECTED_NOTE_PATH, 0,
                         reinterpret_cast<intptr_t>(&path));
        // The library's command reaches the same operation.
        if (&c == &cases[1])
            EXPECT_TRUE(frame->OnCmdMsg(ID_EDIT_COVER));
        else
            frame->OnEditCover();
        EXPECT_EQ(titles.size(), c.prompts);
        // The prompt's title is the file name without its folder and extension.
        for (const QString& title : titles) EXPECT_EQ(title, QStringLiteral("Locked trip"));
        // For the plain note the brackets are empty; for the locked one they hold 1234, which
        // shows that the prompt's password is passed on.
        const QString edit =
            QStringLiteral("cover %1 [%2]").arg(path, c.lockedNote ? QStringLiteral("1234") : "");
        EXPECT_EQ(log, c.edits ? QStringList{edit} : QStringList{}) << c.prompts;
    }
    setProgramPaths(pathsBefore);
}

}  // namespace

namespace {

// Left panel and Find treat a library bar pinned to its side (hidden while slid out) as shown.
TEST_F(FrameMenuTest, LeftPanelAndFindCountAPinnedLibraryBarAsShown) {
    // The visibility checks below need the frame to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    FakeLibraryBar* library = parts.libraryBar;
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(library->isVisible());
    EXPECT_TRUE(State(ID_VIEW_LEFT_PANEL).m_checked);
    EXPECT_TRUE(State(ID_EDIT_FIND).m_enabled);

    // Pinning hides the bar itself, yet the entry stays checked and Find enabled, so neither may
    // be decided by isVisible alone.
    library->SetAutoHideMode(true);
    ASSERT_TRUE(library->IsAutoHideMode());
    ASSERT_FALSE(library->isVisible());
    EXPECT_TRUE(State(ID_VIEW_LEFT_PANEL).m_checked);
    EXPECT_TRUE(State(ID_EDIT_FIND).m_enabled);

    // Left panel takes the pinned bar off its strip and hides it at its side.
    EXPECT_TRUE(frame->OnCmdMsg(ID_VIEW_LEFT_PANEL));
    // One command both ends the pinned state and hides the bar; it does not bring the bar back
    // into view. The null tab shows that nothing is left on the strip, and the dock area that the
    // bar keeps its side.
    EXPECT_FALSE(library->IsAutoHideMode());
    EXPECT_FALSE(library->isVisible());
    EXPECT_EQ(library->GetAutoHideTab(), nullptr);
    EXPECT_EQ(frame->dockWidgetArea(library), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(State(ID_VIEW_LEFT_PANEL).m_checked);
    EXPECT_FALSE(State(ID_EDIT_FIND).m_enabled);

    // And shows it again.
    EXPECT_TRUE(frame->OnCmdMsg(ID_VIEW_LEFT_PANEL));
    // The second run shows the bar docked, not pinned again.
    EXPECT_TRUE(library->isVisible());
    EXPECT_FALSE(library->IsAutoHideMode());
    EXPECT_TRUE(State(ID_VIEW_LEFT_PANEL).m_checked);
}

}  // namespace

namespace {

// The windows dialog lists the note windows of every group; it activates, saves and closes the
// chosen ones, and one that refuses to close stays listed.
TEST_F(FrameMenuTest, TheWindowsDialogActivatesSavesAndClosesTheChosenNotes) {
    FakeNoteWindow* first = AddNote();
    first->setWindowTitle(QStringLiteral("Trip"));
    FakeNoteWindow* third = AddNote();
    third->setWindowTitle(QStringLiteral("Diary"));
    // A second group is needed to show that the list is not limited to the notes of the active
    // one.
    QMdiArea* second = frame->AddTabGroup();
    ASSERT_NE(second, nullptr);
    auto* other = new FakeNoteWindow;
    other->setWindowTitle(QStringLiteral("Recipes"));
    second->addSubWindow(other);
    other->show();
    // Makes Diary the active note again, which is the window the dialog should have selected when
    // it opens.
    frame->GetTabGroups()[0]->setActiveSubWindow(third);
    // The handler goes on each note's view, which the note window names as its route view, so a
    // save is recorded there and not in the window.
    for (FakeNoteWindow* note : {first, other, third}) note->view->Handle(ID_FILE_SAVE_NOTE);

    CWindowsDialog dialog(*frame);
    QListWidget* list = dialog.GetWindowList();
    // Windows are listed group by group and, inside a group, in the order they were added: Trip
    // and Diary, then Recipes.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Trip"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Diary"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Recipes"));
    EXPECT_EQ(dialog.SelectedWindows(), QList<QMdiSubWindow*>{frame->GetActiveChild()});

    // Save: each chosen note once, through its own Save.
    list->clearSelection();
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    // Only one window can be activated, so the button is off while two are selected.
    EXPECT_FALSE(dialog.GetActivateButton()->isEnabled());
    dialog.GetSaveButton()->click();
    EXPECT_EQ(first->view->ran, std::vector<int>{ID_FILE_SAVE_NOTE});
    EXPECT_EQ(other->view->ran, std::vector<int>{ID_FILE_SAVE_NOTE});
    // Diary is the active note but was not chosen, so saving must follow the selection and not the
    // active window.
    EXPECT_TRUE(third->view->ran.empty());

    // Activate: the one chosen, in its own group.
    list->clearSelection();
    list->item(2)->setSelected(true);
    dialog.GetActivateButton()->click();
    // Activating also ends the dialog, whereas saving left it open for the next step.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(second->activeSubWindow(), other);

    // Close: a window that refuses (its save question cancelled) stays in the list.
    struct Refuse : QObject {
        // Ignoring the event and returning true keeps it from the window, so the close is refused
        // and the window stays. All other events pass.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::Close) return false;
            e->ignore();
            return true;
        }
    } refuse;
    third->installEventFilter(&refuse);
    // Closed, they go as the program's note windows do.
    for (FakeNoteWindow* note : {first, other, third}) note->setAttribute(Qt::WA_DeleteOnClose);
    // These turn null when the windows are deleted, so the test can check that without touching a
    // deleted object.
    QPointer<FakeNoteWindow> gone = first;
    QPointer<FakeNoteWindow> goneToo = other;
    // Refills the list after the activation, so that the selection that follows starts from the
    // windows now open.
    dialog.FillWindowList();
    list->selectAll();
    dialog.GetCloseButton()->click();
    // A window with WA_DeleteOnClose is deleted later, through a posted event. Sending those
    // events now makes the deletion happen before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(goneToo.isNull());
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Diary"));
    // The filter is a local of this test and ends before TearDown deletes the remaining window, so
    // it is taken off here.
    third->removeEventFilter(&refuse);
}

// Command 131 runs the dialog modally over the frame.
TEST_F(FrameMenuTest, CommandOneThirtyOneRunsTheWindowsDialog) {
    AddNote()->setWindowTitle(QStringLiteral("Trip"));
    QString shown;
    // A value the list cannot give, so a dialog that never appeared is told apart from an empty
    // one.
    int listed = -1;
    // As the dialog is modal, it is looked at and rejected from inside its own event loop; the
    // command below returns only after that.
    QTimer::singleShot(0, [&] {
        if (auto* modal = qobject_cast<CWindowsDialog*>(QApplication::activeModalWidget())) {
            shown = QString::fromLatin1(modal->metaObject()->className());
            listed = modal->GetWindowList()->count();
            modal->reject();
        }
    });
    EXPECT_TRUE(frame->OnCmdMsg(ID_WINDOW_MANAGER));
    EXPECT_EQ(shown, QStringLiteral("CWindowsDialog"));
    EXPECT_EQ(listed, 1);
}

}  // namespace
