/*
 * Runs the new-note, memo and template commands against scratch folders and checks the files
 * written, the library rows and the messages sent. The fixture gives the program a fixed clock, a
 * notice sink and a main frame whose factory supplies a recording library bar. A command asks that
 * bar for its view and folder, writes the note and then reports it by messages, which the bar
 * stores for the test to read. The watcher's ignore list is shared by the whole program, so it is
 * emptied around each test and expected to be empty after each command, whether that worked or
 * failed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QPushButton>
#include <QTimer>
#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/TemplateGroupList.h"
#include "DbManager/DbManager.h"
#include "FileManager/CoverGroupListCtrl.h"
#include "FileManager/SelectCover.h"
#include "FileRecord/FileRecord.h"
#include "MainFrm.h"
#include "NewNoteFileQt/NewNoteFileQt.h"
#include "ShellScratch.h"
#include "kavel_test/Files.h"
#include "kavel_test/Text.h"
#include "orvi/NoteDoc.h"

namespace fs = std::filesystem;

namespace {

using kavel_test::Str;
using kavel_test::Utf8;

// The library bar as the new-note commands reach it: its view type, the selected tree node's
// image index and folder, and every library message it was sent (with the texts they carried).
class RecordingLibrary : public QDockWidget, public ILibraryBar {
public:
    // Texts are copied in while the message is handled, since the sender's pointers need not be
    // valid afterwards. For messages that carry a text in wParam, the stored wParam is just an old
    // address and must not be followed.
    struct Message {
        int id;
        intptr_t wParam;
        QString first;   // the text wParam pointed to (1381, 1382)
        QString second;  // the text lParam pointed to (1358, 1371, 1381)
    };
    bool IsTreeActive() const override { return false; }
    bool IsCommandEnabled(int) const override { return false; }
    void RunCommand(int) override {}
    int GetFlag() const override { return 0; }
    QString GetFolder() const override { return listFolder; }
    void SetStopFlag(int) override {}
    int GetStopFlag() const override { return 0; }
    QString GetItemPath(int) const override { return {}; }
    QWidget* GetSearchBox() const override { return nullptr; }
    int GetViewType() const override { return viewType; }
    QWidget* GetViewWindow(int) const override { return nullptr; }
    int NewFolder() override { return 0; }

    // Gives the wParam of every message with this number, in the order sent. Where wParam is a
    // pointer the values mean nothing, and just the number of entries is of use.
    std::vector<int> Ids(int id) const {
        std::vector<int> out;
        for (const Message& m : messages)
            if (m.id == id) out.push_back(int(m.wParam));
        return out;
    }
    // Searches from the newest message back and gives null when there is none. The pointer leads
    // into the vector, so the next recorded message can make it invalid: read it before running
    // another command.
    const Message* Last(int id) const {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->id == id) return &*it;
        return nullptr;
    }

    int viewType = 2;
    int image = 1;
    QString treeFolder;
    QString listFolder;
    std::vector<Message> messages;

protected:
    bool event(QEvent* event) override {
        // Other events go on to the dock widget, which still needs them to lay itself out and
        // paint.
        if (event->type() != CKavelMessageEvent::EventType()) return QDockWidget::event(event);
        auto& m = static_cast<CKavelMessageEvent&>(*event);
        // Message words carry addresses of QString objects, and a zero word stands for no text.
        auto text = [](intptr_t word) {
            return word != 0 ? *reinterpret_cast<const QString*>(word) : QString();
        };
        Message record{m.message, m.wParam, {}, {}};
        switch (m.message) {
            // Messages 1385 and 1380 are questions: the answer is written through lParam, from the
            // fields a test has set. They are recorded like the rest.
            case 1385:
                *reinterpret_cast<int*>(m.lParam) = image;
                break;
            case 1380:
                *reinterpret_cast<QString*>(m.lParam) = treeFolder;
                break;
            case 1381:
                record.first = text(m.wParam);
                record.second = text(m.lParam);
                break;
            case 1382:
                record.first = text(m.wParam);
                break;
            case 1358:
            case 1371:
                record.second = text(m.lParam);
                break;
            default:
                break;
        }
        // The own-writes list as it stood while the library heard of the note.
        ignoreListSeen = WatcherIgnoreList().Text();
        // Overwritten by every message, so after a command it shows the list as it stood at the
        // last message and not at the first.
        messages.push_back(record);
        m.result = 0;
        return true;
    }

public:
    QString ignoreListSeen;
};

// Writes what the frame does into variables of the fixture, held by reference, so the fixture's
// members must outlive the frame that owns this factory.
class Factory : public CMainFrameFactory {
public:
    Factory(bool withLibrary, RecordingLibrary*& library, QStringList& opened,
            std::vector<int>& discards)
        : m_withLibrary(withLibrary), m_library(library), m_opened(opened), m_discards(discards) {}
    QDockWidget* CreateLibraryBar(CMainFrame&) override {
        // A null bar gives a frame without a library, and the fixture's library pointer then stays
        // null.
        if (!m_withLibrary) return nullptr;
        m_library = new RecordingLibrary;
        return m_library;
    }
    int OpenNote(const QString& path, int, int, int discard) override {
        m_opened << path;
        m_discards.push_back(discard);
        return 0;
    }

private:
    bool m_withLibrary;
    RecordingLibrary*& m_library;
    QStringList& m_opened;
    std::vector<int>& m_discards;
};

// Stands in for the wizard dialog: it shows nothing, counts its runs and returns the number it was
// built with.
class FixedWizard : public INewNoteWizard {
public:
    explicit FixedWizard(int result, int& runs) : m_result(result), m_runs(runs) {}
    int RunNewNote() override {
        ++m_runs;
        return m_result;
    }

private:
    int m_result;
    int& m_runs;
};

// Sets up the program object for a fixed time and scratch folders. A test calls MakeFrame itself,
// because some want a frame without a library.
class NewNoteTest : public ShellScratchTest {
protected:
    void SetUp() override {
        ShellScratchTest::SetUp();
        // A fatal failure in the base set-up returns from that function alone, so it has to be
        // asked for here before the program object is used.
        if (HasFatalFailure()) return;
        // The clock reads the member at each call, so a test moves time on by assigning now_.
        app_->SetClock([this] { return now_; });
        app_->EnableNewNoteCommands(true);
        app_->SetNoticeSink(
            [this](const QString&, const QString& message) { notices_ << message; });
        app_->LoadResourceTables();
        app_->WriteBuiltInFiles(false);
        ClearWatcherIgnoreList();
    }
    void TearDown() override {
        // The frame goes first: its factory refers to library_, opened_ and discards_, which are
        // declared after frame_ and so would be destroyed before it if it were left to the
        // destructor.
        frame_.reset();
        app_->EnableNewNoteCommands(false);
        // The clock and the notice sink hold this fixture's address, so they are taken out before
        // it is gone.
        app_->SetClock(nullptr);
        app_->SetNoticeSink(nullptr);
        app_->SetNewNoteWizardFactory(nullptr);
        // The kind last chosen lives in the program object, and a test that chose memos would
        // change what the toolbar button does in the next one.
        app_->m_newNoteKind = 1;
        ClearWatcherIgnoreList();
        ShellScratchTest::TearDown();
    }
    // The tree and the list answer with different folders, so a note's place tells which of the
    // two the command asked. Both folders are created even without a library.
    void MakeFrame(bool withLibrary = true) {
        frame_ = std::make_unique<CMainFrame>(
            std::make_unique<Factory>(withLibrary, library_, opened_, discards_));
        if (library_) library_->treeFolder = QString::fromStdString(data() + "/Tree");
        if (library_) library_->listFolder = QString::fromStdString(data() + "/List");
        QDir().mkpath(QString::fromStdString(data() + "/Tree"));
        QDir().mkpath(QString::fromStdString(data() + "/List"));
    }
    QString Data() const { return QString::fromStdString(data()); }
    QString Scriblets() const { return QString::fromStdString(data() + "/Scriblet"); }
    bool NoteAt(const QString& path) const { return fs::is_regular_file(path.toStdString()); }
    // The library row's cover kind (the number its cover file's name begins with).
    int CoverType(const QString& path) const {
        DbCondition condition;
        FileRecord record;
        if (!DbManager::makeFileListCondition(6, path.toStdString(), condition) ||
            !DbManager::get(condition, record))
            return -1;
        return record.CoverType;
    }
    std::string TemplateUri(const QString& path) {
        Orvi::NoteDoc doc;
        if (!doc.Construct(Str(root() + "/cache").get(), Str(path.toStdString()).get(), nullptr,
                           1080, Orvi::NoteDoc::MODE_READ_ONLY, true))
            return "<none>";
        const std::string uri = doc.GetTemplateUri() ? Utf8(doc.GetTemplateUri()) : "";
        doc.Close(true);
        return uri;
    }

    QDateTime now_ = QDateTime(QDate(2026, 3, 7), QTime(10, 5));
    std::unique_ptr<CMainFrame> frame_;
    RecordingLibrary* library_ = nullptr;
    QStringList opened_;
    std::vector<int> discards_;
    QStringList notices_;
};

// The name is made from day, month and two-digit year, so 7 March 2026 gives 070326. A name
// already taken gets _1, and a new day starts again without a number.
TEST_F(NewNoteTest, NotesOfOneDayAreNumbered) {
    MakeFrame();
    ASSERT_TRUE(app_->CreateNewNote(Data(), -1));
    ASSERT_TRUE(app_->CreateNewNote(Data(), -1));
    now_ = QDateTime(QDate(2026, 12, 31), QTime(23, 59));
    ASSERT_TRUE(app_->CreateNewNote(Data(), -1));
    EXPECT_TRUE(NoteAt(Data() + "/Note_070326.kvx"));
    EXPECT_TRUE(NoteAt(Data() + "/Note_070326_1.kvx"));
    EXPECT_TRUE(NoteAt(Data() + "/Note_311226.kvx"));
    const RecordingLibrary::Message* last = library_->Last(1381);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->first, "Note_311226");
    EXPECT_EQ(last->second, Data());
    // While the library hears of it, the list holds the note and its folder; empty after.
    EXPECT_EQ(library_->ignoreListSeen,
              (Data() + "/Note_311226.kvx").toLower() + "</||/>" + Data().toLower() + "</||/>");
    EXPECT_TRUE(WatcherIgnoreList().Text().isEmpty());
    EXPECT_TRUE(notices_.isEmpty());
}

// Memo names add hour and minute, so 10:05 gives 1005, and two made in that minute differ by the
// number. They go to the Scriblet folder although the library shows another view.
TEST_F(NewNoteTest, MemosOfOneMinuteAreNumbered) {
    MakeFrame();
    library_->viewType = 6;
    ASSERT_TRUE(app_->CreateNewScribletNote());
    ASSERT_TRUE(app_->CreateNewScribletNote());
    EXPECT_TRUE(NoteAt(Scriblets() + "/Scriblet_070326_1005.kvx"));
    EXPECT_TRUE(NoteAt(Scriblets() + "/Scriblet_070326_1005_1.kvx"));
    EXPECT_TRUE(IsScribletNote(Scriblets() + "/Scriblet_070326_1005.kvx"));
    EXPECT_EQ(library_->Ids(1356), (std::vector<int>{13, 13}));  // to the memo list
    ASSERT_NE(library_->Last(1382), nullptr);
    EXPECT_EQ(library_->Last(1382)->first, "Scriblet_070326_1005_1");
    EXPECT_TRUE(library_->Ids(1358).empty());  // no cover for a memo
    EXPECT_TRUE(WatcherIgnoreList().Text().isEmpty());
}

// The folder depends on the view type and, in some views, on the image of the selected tree node;
// an empty result means that no note may be made. In view 2 images 19 and 20 allow a plain note
// but none from a template. View 6 takes the list's folder even with image 16, which is refused in
// view 2. Unknown views such as 0 and -5 fall back to the data folder.
TEST_F(NewNoteTest, FolderChoice) {
    MakeFrame();
    const QString tree = library_->treeFolder;
    const QString list = library_->listFolder;
    struct Case {
        int viewType;
        int image;
        QString plain;      // the folder of 32799 ("" none)
        QString template_;  // of 32827 and 32992
    } cases[] = {
        {2, 1, tree, tree},      {2, 16, "", ""},         {2, 3, "", ""},
        {2, 18, "", ""},         {2, 19, tree, ""},       {2, 20, tree, ""},
        {6, 16, list, list},     {7, 1, "", ""},          {8, 1, "", ""},
        {9, 1, "", ""},          {11, 1, "", ""},         {12, 1, "", ""},
        {10, 1, Data(), Data()}, {10, 4, "", ""},         {10, 16, Data(), Data()},
        {13, 1, Data(), Data()}, {0, 16, Data(), Data()}, {-5, 1, Data(), Data()},
    };
    for (const Case& c : cases) {
        library_->viewType = c.viewType;
        library_->image = c.image;
        EXPECT_EQ(app_->NewNoteFolder(false), c.plain) << c.viewType << " " << c.image;
        EXPECT_EQ(app_->NewNoteFolder(true), c.template_) << c.viewType << " " << c.image;
    }
    // The Scriblet folder takes no plain note.
    library_->viewType = 2;
    library_->image = 1;
    library_->treeFolder = Scriblets();
    // A plain note is sent to the data folder instead, while one from a template stays where the
    // tree points.
    EXPECT_EQ(app_->NewNoteFolder(false), Data());
    EXPECT_EQ(app_->NewNoteFolder(true), Scriblets());
}

// The command counts as handled even when the folder is refused, so OnCommand returns true without
// a note. The last step uses a permitted folder to show that the refusals came from the folder
// alone.
TEST_F(NewNoteTest, RefusedFolderMakesNoNote) {
    MakeFrame();
    library_->image = 16;
    EXPECT_TRUE(app_->OnCommand(ID_FILE_NEW_NOTE));
    library_->viewType = 8;
    library_->image = 1;
    app_->OnNewNote();
    EXPECT_TRUE(library_->Ids(1381).empty());
    EXPECT_TRUE(fs::is_empty(data() + "/Tree"));
    library_->viewType = 2;
    app_->OnNewNote();
    EXPECT_TRUE(NoteAt(library_->treeFolder + "/Note_070326.kvx"));
}

// Passing -1 as the template makes CreateNewNote use the stored default. Indexes 0 to 17 name a
// template, so 17 is the last that gives one, and the values outside that range give a plain note
// without a notice.
TEST_F(NewNoteTest, TemplateIndexFromTheSettings) {
    MakeFrame();
    struct Case {
        int stored;
        std::string uri;  // "" for a note without a template
    } cases[] = {
        {17, "/data/data/com.velmora.mobile.kavel/files/template_landscape/landscape_schedule.kvx"},
        {2, "/data/data/com.velmora.mobile.kavel/files/template_portrait/Meetingnote.kvx"},
        {-1, ""},
        {18, ""},
        {INT_MAX, ""},
    };
    for (const Case& c : cases) {
        options_->SetDefaultTemplateIndex(c.stored);
        ASSERT_TRUE(app_->CreateNewNote(Data(), -1)) << c.stored;
        // The five notes share one day and so get numbers; the name is taken from the library
        // message instead of being worked out here.
        const QString path = Data() + "/" + library_->Last(1381)->first + ".kvx";
        EXPECT_EQ(TemplateUri(path), c.uri) << c.stored;
    }
    EXPECT_TRUE(notices_.isEmpty());
}

// Successive notes take the covers of the stored list in turn. With "3\7\" the third note is back
// at cover 3, so the kinds are 12, 16, 12.
TEST_F(NewNoteTest, CoversInListOrderWrapping) {
    MakeFrame();
    struct Case {
        QString list;
        std::vector<int> covers;  // cover kinds of successive notes
    } cases[] = {
        {"3\\7\\", {12, 16, 12}},
        {"", {10, 10}},                 // an empty list gives cover 1
        {"-3\\99\\abc\\", {4, 10, 4}},  // "-3" and "abc" read as 0; 99 counts as 1
    };
    for (const Case& c : cases) {
        options_->SetDefaultCoverName(c.list);
        // The position outlives a change of the list, so it is put back to make each case begin
        // with its first cover.
        options_->m_nextCover = 0;
        std::vector<int> got;
        for (size_t i = 0; i < c.covers.size(); ++i) {
            ASSERT_TRUE(app_->CreateNewNote(Data(), -1));
            got.push_back(CoverType(Data() + "/" + library_->Last(1381)->first + ".kvx"));
        }
        EXPECT_EQ(got, c.covers) << c.list.toStdString();
    }
    // The list shrank below the position: it starts again.
    options_->SetDefaultCoverName("3\\7\\5\\");
    // Position 2 is valid for three covers but past the end of the one-cover list stored next, so
    // the next note takes entry 0, cover 7, which is kind 16.
    options_->m_nextCover = 2;
    options_->SetDefaultCoverName("7\\");
    ASSERT_TRUE(app_->CreateNewNote(Data(), -1));
    EXPECT_EQ(CoverType(Data() + "/" + library_->Last(1381)->first + ".kvx"), 16);
    // Giving a note its cover must leave no files behind in this folder.
    EXPECT_TRUE(fs::is_empty(getSetCoverFolder()));
}

TEST_F(NewNoteTest, OverlongPathIsRefusedAndNothingWritten) {
    MakeFrame();
    // Each round adds 41 characters, a slash and a 40 character name, so the folder ends between
    // 250 and 290. The single names stay short enough for the file system to create them, and just
    // the full note path is too long.
    QString folder = Data();
    while (folder.size() < 250) folder += "/" + QString(40, 'x');
    ASSERT_TRUE(QDir().mkpath(folder));
    // An entry from elsewhere is put in first, to show that a refusal empties the whole list and
    // not just what the command added.
    WatcherIgnoreList().Add("/left/over");
    EXPECT_FALSE(app_->CreateNewNote(folder, -1));
    ASSERT_EQ(notices_.size(), 1);
    EXPECT_TRUE(notices_[0].startsWith("The file name is too long"));
    EXPECT_TRUE(fs::is_empty(folder.toStdString()));
    EXPECT_TRUE(library_->Ids(1381).empty());
    EXPECT_TRUE(WatcherIgnoreList().Text().isEmpty());
}

TEST_F(NewNoteTest, UnwritableFolderIsReportedAndTheListEmptied) {
    MakeFrame();
    // The missing folder is not created on the way: the note fails, with one notice.
    EXPECT_FALSE(app_->CreateNewNote(Data() + "/missing/folder", -1));
    EXPECT_EQ(notices_, QStringList{"Failed to open file"});
    EXPECT_TRUE(WatcherIgnoreList().Text().isEmpty());
    // A folder whose names cannot be looked up at all (a link to itself).
    fs::create_directory_symlink(data() + "/loop", data() + "/loop");
    notices_.clear();
    EXPECT_FALSE(app_->CreateNewNote(Data() + "/loop", -1));
    EXPECT_EQ(notices_, QStringList{"Failed to open file"});
    EXPECT_TRUE(WatcherIgnoreList().Text().isEmpty());
}

// With no library to report to, the frame is asked to open the new note itself. The discard
// argument is 1 for the plain note and for the memo.
TEST_F(NewNoteTest, WithoutALibraryTheNoteIsOpenedToBeDiscardedWhenRefused) {
    MakeFrame(false);
    ASSERT_TRUE(app_->CreateNewNote(Data(), -1));
    ASSERT_TRUE(app_->CreateNewScribletNote());
    // Lets an opening that was posted to the event loop arrive before the lists are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened_, (QStringList{Data() + "/Note_070326.kvx",
                                    Scriblets() + "/Scriblet_070326_1005.kvx"}));
    EXPECT_EQ(discards_, (std::vector<int>{1, 1}));
}

// Choosing a kind makes a note at once and is remembered, and the button then makes another of
// that kind. This is why the memo looked for after the button has _1 and the plain note has _2.
TEST_F(NewNoteTest, ToolbarButtonMakesTheKindLastChosen) {
    MakeFrame();
    // Before the start-up has made the folders, the commands do nothing and are off.
    app_->EnableNewNoteCommands(false);
    CCmdUI off(ID_TB_NEW);
    ASSERT_TRUE(app_->OnUpdateCommand(off));
    EXPECT_FALSE(off.m_enabled);
    app_->OnCommand(ID_TB_NEW);
    EXPECT_TRUE(library_->Ids(1381).empty());
    app_->EnableNewNoteCommands(true);
    CCmdUI on(ID_TB_NEW);
    ASSERT_TRUE(app_->OnUpdateCommand(on));
    EXPECT_TRUE(on.m_enabled);
    library_->viewType = 13;
    app_->OnCommand(ID_TB_NEW);
    EXPECT_TRUE(NoteAt(Data() + "/Note_070326.kvx"));
    // Asked for in view 13, a plain note sends the library message 1356 with 6. The memos made
    // from view 6 above sent it with 13.
    EXPECT_EQ(library_->Ids(1356), (std::vector<int>{6}));
    app_->OnCommand(ID_TB_NEW_KIND_SCRIBLET);
    app_->OnCommand(ID_TB_NEW);
    EXPECT_EQ(app_->m_newNoteKind, 0);
    EXPECT_TRUE(NoteAt(Scriblets() + "/Scriblet_070326_1005_1.kvx"));
    app_->OnCommand(ID_TB_NEW_KIND_NOTE);
    app_->OnCommand(ID_TB_NEW);
    EXPECT_TRUE(NoteAt(Data() + "/Note_070326_2.kvx"));
    app_->OnCommand(ID_FILE_NEW_SCRIBLET);
    EXPECT_TRUE(NoteAt(Scriblets() + "/Scriblet_070326_1005_2.kvx"));
}

// The wizard's result is the template's index plus 10, and smaller results mean that no note is
// wanted. So 23 gives template 13, and 28 is the first past the last index, 17.
TEST_F(NewNoteTest, TemplateCommandRunsTheWizard) {
    MakeFrame();
    app_->SetNewNoteWizardFactory(nullptr);
    CCmdUI off(ID_FILE_NEW_NOTE_TEMPLATE);
    ASSERT_TRUE(app_->OnUpdateCommand(off));
    EXPECT_FALSE(off.m_enabled);  // no wizard
    int runs = 0;
    int result = 5;
    // The lambda reads result each time a wizard is built, so assigning it below changes the next
    // run without a new factory.
    app_->SetNewNoteWizardFactory([&] { return std::make_unique<FixedWizard>(result, runs); });
    CCmdUI on(ID_TB_NEW_TEMPLATE);
    ASSERT_TRUE(app_->OnUpdateCommand(on));
    EXPECT_TRUE(on.m_enabled);
    app_->OnCommand(ID_FILE_NEW_NOTE_TEMPLATE);  // below 10: no note
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(library_->Ids(1381).empty());
    for (int outside : {10 + 18, 10 + 1000, INT_MAX}) {  // no such template: no note
        result = outside;
        app_->OnCommand(ID_FILE_NEW_NOTE_TEMPLATE);
        EXPECT_TRUE(library_->Ids(1381).empty()) << outside;
    }
    // The loop above has raised the count to 4. Set back to 1, it must be 2 after the next command
    // and still 2 at the end of the test.
    runs = 1;
    result = 23;  // template 13
    app_->OnCommand(ID_TB_NEW_TEMPLATE);
    ASSERT_NE(library_->Last(1381), nullptr);
    EXPECT_EQ(TemplateUri(library_->treeFolder + "/Note_070326.kvx"),
              "/data/data/com.velmora.mobile.kavel/files/template_landscape/landscape_blank.kvx");
    // A dialog already showing: the wizard does not run.
    COneButtonDialog box;
    box.show();
    app_->CommonNewnotewithtemplate(Data());
    EXPECT_EQ(runs, 2);
}

// Finds the shown cover dialog once the event loop runs (inside its exec) and acts on it.
void OnceTheDialogShows(std::function<void(CSelectCover&)> act, int tries = 200) {
    QTimer::singleShot(0, [act, tries] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<CSelectCover*>(w); dialog && dialog->isVisible())
                return act(*dialog);
        if (tries > 0) OnceTheDialogShows(act, tries - 1);
    });
}

TEST_F(NewNoteTest, ANoteMadeAfterChoosingTakesTheChosenCoverAndTemplate) {
    MakeFrame();
    options_->SetDefaultCoverName(QStringLiteral("1\\"));
    // Tools > Covers' dialog: cover 5 instead of 1.
    {
        // The block ends this dialog before the next search, which acts on the first visible
        // dialog of this type it meets.
        CSelectCover covers(&app_->GetTemplateCatalogue());
        covers.SetChangeCoverMode();
        OnceTheDialogShows([](CSelectCover& d) {
            // The first toggle takes the mark off cover 1, which the stored list had set, and the
            // second marks cover 5. That leaves a list of one, so the note below can get no other
            // cover.
            d.CoverList()->toggleCheck(1);
            d.CoverList()->toggleCheck(5);
            d.Button(CSelectCover::IDC_OK)->click();
        });
        EXPECT_EQ(covers.DoModal(), IDOK);
    }
    EXPECT_EQ(options_->GetDefaultCoverName(), QStringLiteral("5\\"));
    // The new-note-with-template command through the program's wizard: template 14.
    app_->InstallNewNoteWizard();
    // Stays 0 if the action never ran and becomes -1 for a wrong title, so the two failures can be
    // told apart.
    int seenTitle = 0;
    OnceTheDialogShows([&](CSelectCover& d) {
        seenTitle = d.windowTitle() == KavelString(107) ? 1 : -1;
        d.TemplateList()->SelectItem(14);
        d.Button(CSelectCover::IDC_OK)->click();
    });
    app_->OnCommand(ID_FILE_NEW_NOTE_TEMPLATE);
    EXPECT_EQ(seenTitle, 1);
    const QString note = library_->treeFolder + "/Note_070326.kvx";
    ASSERT_TRUE(NoteAt(note));
    EXPECT_EQ(TemplateUri(note),
              "/data/data/com.velmora.mobile.kavel/files/template_landscape/landscape_note.kvx");
    // Cover 5 is kind 14; that the template chosen above is also number 14 is chance.
    EXPECT_EQ(CoverType(note), 14);
    // Nothing was stored as the default template by this command.
    EXPECT_EQ(options_->m_values.defaultTemplateIndex, 0);
}

// Turns a memo into a plain note in the data folder under the given name, numbered when taken. The
// library gets the memo's path with message 1371 and the new note's path with 1358.
TEST_F(NewNoteTest, CopiedMemoBecomesANoteWithACover) {
    MakeFrame();
    options_->SetDefaultCoverName("5\\");
    ASSERT_TRUE(app_->CreateNewScribletNote());
    const QString memo = Scriblets() + "/Scriblet_070326_1005.kvx";
    EXPECT_EQ(app_->CopyScribletToNote(memo, "Trip"), 1);
    EXPECT_EQ(app_->CopyScribletToNote(memo, "Trip"), 1);
    EXPECT_TRUE(NoteAt(Data() + "/Trip.kvx"));
    EXPECT_TRUE(NoteAt(Data() + "/Trip_1.kvx"));
    EXPECT_FALSE(IsScribletNote(Data() + "/Trip.kvx"));
    EXPECT_EQ(CoverType(Data() + "/Trip_1.kvx"), 14);
    ASSERT_NE(library_->Last(1371), nullptr);
    EXPECT_EQ(library_->Last(1371)->second, memo);
    ASSERT_NE(library_->Last(1358), nullptr);
    EXPECT_EQ(library_->Last(1358)->second, Data() + "/Trip_1.kvx");
    EXPECT_TRUE(WatcherIgnoreList().Text().isEmpty());
    EXPECT_TRUE(notices_.isEmpty());

    // A memo that cannot be converted is reported, and no note is covered.
    const size_t covered = library_->Ids(1358).size();
    // A file that does not exist and a folder in place of a file fail alike, each with a single
    // notice.
    for (const QString& bad : {Scriblets() + "/gone.kvx", Scriblets()}) {
        notices_.clear();
        EXPECT_EQ(app_->CopyScribletToNote(bad, "Other"), 0);
        EXPECT_EQ(notices_, QStringList{"Failed to open file"});
    }
    // This file exists and can be read but is no note, so the copy fails at a later point and must
    // leave no half-made "Other" in the data folder.
    kavel_test::WriteFile(data() + "/Scriblet/broken.kvx", "not a note");
    EXPECT_EQ(app_->CopyScribletToNote(Scriblets() + "/broken.kvx", "Other"), 0);
    EXPECT_FALSE(NoteAt(Data() + "/Other.kvx"));
    EXPECT_EQ(library_->Ids(1358).size(), covered);
    EXPECT_TRUE(WatcherIgnoreList().Text().isEmpty());
    // Names that leave the data folder are refused.
    for (const char* name : {"../Out", "", "a/b"})
        EXPECT_EQ(app_->CopyScribletToNote(memo, name), 0);
}

}  // namespace
