// The library's command rules as one table: pages, tree node kinds and selections over real
// notes (plain, locked, Scriblet, a folder holding a note, a trashed file, a vanished path), each
// row giving every command's answer, the menu's and the quick bar's ids alike.

#include "LibraryCommandRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CommandRoute.h"
#include "FileManagerTestSupport.h"
#include "LibraryBar.h"
#include "RealNotes.h"
#include "RowRefresh/RowRefresh.h"

namespace fs = std::filesystem;

namespace {

using filemanager_test::Q;
using State = LibraryCommandState;

// The commands in the order of a row's answers, each with its menu id and its other ids.
struct Command {
    // Shown when two ids of one command give different answers, so a failure tells which command
    // it was.
    const char* name;
    // Must hold at least one id: Answers takes the front id's result as the command's digit and
    // compares the other ids with it.
    std::vector<int> ids;
};
// The position here is the column in every answers string, so adding, removing or moving an entry
// means editing all rows below. "new" stands apart from "new note" because the two can differ: the
// memo button row of the Scriblet folder starts with 101.
const Command kCommands[] = {
    {"new", {ID_TB_NEW}},
    {"new note",
     {ID_FILE_NEW_NOTE, ID_FILE_NEW_NOTE_TEMPLATE, ID_TB_NEW_TEMPLATE, ID_TB_NEW_KIND_NOTE}},
    {"new memo", {ID_FILE_NEW_SCRIBLET, ID_TB_NEW_KIND_SCRIBLET}},
    {"new folder", {ID_FILE_NEW_FOLDER, ID_TB_NEW_FOLDER}},
    {"import", {ID_FILE_IMPORT_KAVEL, ID_FILE_IMPORT_GOOGLE, ID_TB_IMPORT}},
    {"export", {ID_FILE_EXPORT_IMAGES, ID_FILE_EXPORT_GOOGLE, ID_TB_EXPORT}},
    {"print", {ID_FILE_PRINT, ID_TB_PRINT}},
    {"cut", {ID_EDIT_CUT, ID_TB_CUT}},
    {"copy", {ID_EDIT_COPY, ID_TB_COPY}},
    {"paste", {ID_EDIT_PASTE, ID_TB_PASTE}},
    {"delete", {ID_EDIT_DELETE, ID_TB_DELETE}},
    {"find", {ID_EDIT_FIND}},
    {"select all", {ID_EDIT_SELECT_ALL}},
};

// The builders each return a complete State by value on top of Base, so a row can wrap or alter
// its own copy. The states hold lambdas that capture this fixture and must not outlive it.
class LibraryCommandRulesTest : public filemanager_test::NotesLibraryTest {
protected:
    void SetUp() override {
        NotesLibraryTest::SetUp();
        // An ofstream creates no directories, so the trash folder has to exist before t.kvx is
        // written into it further down.
        fs::create_directories(trash());
        fs::create_directories(scriblet());
        fs::create_directories(data() + "/F");
        plain = NoteAt(data() + "/p.kvx");
        locked = NoteAt(data() + "/locked.kvx", "Kavel", "secret");
        // The path is not kept: this note only gives folder F some content, and the row with an
        // open note inside the folder spells the path out again.
        NoteAt(data() + "/F/f.kvx");
        folder = Q(data() + "/F");
        memo = NoteAt(scriblet() + "/m.kvx", "Quick Note");
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // here. It holds one byte and is not a real note; the trashed folder row uses the same
        // path.
        std::ofstream(trash() + "/t.kvx") << "x";
        trashed = Q(trash() + "/t.kvx");
        scribletFolder = Q(scriblet());
        // Only the path is made; no file is written and no record refreshed for it.
        gone = Q(data() + "/gone.kvx");
    }
    QString NoteAt(const std::string& path, const std::string& app = "Kavel",
                   const std::string& password = {}) {
        real_notes::NoteSpec spec = real_notes::Pages(1);
        spec.appName = app;
        spec.password = password;
        // A non-fatal check, since gtest's ASSERT macros cannot be used in a function that returns
        // a value. After a failed write the path is still returned and the test goes on.
        EXPECT_TRUE(real_notes::WriteNote(cache_, path, spec));
        // Runs after the write so that the refresh finds the finished file.
        RowRefresh::refreshFileRecord(path);
        return Q(path);
    }
    // A state with every view present, a printer, and the open notes of the test.
    State Base(int viewType) {
        State s;
        s.viewType = viewType;
        s.hasList = s.hasSearch = s.hasBin = true;
        s.printer = true;
        // Looks at the fixture's list when called, not when the State is built. The table builds
        // all its states first and fills the list row by row later.
        s.noteIsOpen = [this](const QString& path) { return open.contains(path); };
        s.folderHoldsOpen = [this](const QString& f) {
            // The added slash keeps the match to whole folder names: F matches F/f.kvx but not a
            // sibling such as F2/f.kvx. Notes deeper below the folder match too.
            for (const QString& note : open)
                if (note.startsWith(f + QLatin1Char('/'))) return true;
            return false;
        };
        return s;
    }
    // The three flags are the tree's own answers and default to 0. Paste readiness is a separate
    // field: the library root's paste digit goes from 0 to 1 through ready() while treeCanPaste
    // stays 0.
    State Tree(int kind, const QString& path, int cut = 0, int del = 0, int paste = 0) {
        State s = Base(kViewTree);
        s.nodeKind = kind;
        s.nodePath = path;
        s.treeCanCut = cut;
        s.treeCanDelete = del;
        s.treeCanPaste = paste;
        return s;
    }
    // The row count is independent of the selection. No paths with 3 rows means nothing is
    // selected and select all answers 1; with 0 rows it answers 0.
    State List(int viewType, const QStringList& paths, int rows = 3) {
        State s = Base(viewType);
        s.listPaths = paths;
        // value(0) gives an empty string for an empty selection, where first() would need an
        // element.
        s.listFirst = paths.value(0);
        s.listRows = rows;
        return s;
    }
    // Hidden results turn cut, copy, delete and select all to 0 for a selected note but leave
    // export and print at 1. With outside false, only cut and copy drop.
    State Search(int viewType, const QStringList& paths, bool shown = true, bool outside = true) {
        State s = Base(viewType);
        s.searchPaths = paths;
        s.searchShown = shown;
        s.searchOutsideTrash = outside;
        return s;
    }
    // With nothing selected, one row still gives select all a 1, and no rows give 0.
    State Bin(const QStringList& paths, int rows) {
        State s = Base(kViewRecycleBin);
        s.binPaths = paths;
        s.binRows = rows;
        return s;
    }
    // The row's answers, one digit per command of kCommands; every id of a command agrees.
    std::string Answers(const State& s) {
        std::string answers;
        for (const Command& c : kCommands) {
            const int first = LibraryCommandRules::Enabled(s, c.ids.front());
            for (int id : c.ids) EXPECT_EQ(LibraryCommandRules::Enabled(s, id), first) << c.name;
            // Yields '0' or '1' for answers of 0 and 1; another value gives a character that
            // matches no expected string.
            answers += static_cast<char>('0' + first);
        }
        return answers;
    }

    QString plain, locked, folder, memo, trashed, scribletFolder, gone;
    // Starts empty in each test, because gtest builds a new fixture for every one.
    QStringList open;
};

TEST_F(LibraryCommandRulesTest, OneTableOverPagesNodesAndSelections) {
    struct Row {
        const char* what;
        State state;
        QStringList open;
        // new, new note, new memo, new folder, import, export, print, cut, copy, paste, delete,
        // find, select all
        std::string answers;
    };
    // These wrappers take the State by value, change one field and return it, so they fit around
    // any builder.
    auto ready = [](State s) {
        s.pasteReady = true;
        return s;
    };
    auto memoButton = [](State s) {
        s.newIsScriblet = true;
        return s;
    };
    // Against the same page with its pane shown, new folder, export, print, cut, copy and delete
    // fall to 0, while select all stays 1.
    auto hidden = [](State s) {
        s.paneHidden = true;
        return s;
    };
    auto noPrinter = [](State s) {
        s.printer = false;
        return s;
    };
    auto noTree = [this] { return Tree(-1, QString()); };
    // Reading a row: "locked note, open" is 1111101010010, so compared with the closed locked note
    // print rises to 1, cut and delete fall to 0, and copy stays 1.
    const Row rows[] = {
        // The tree page by node kind.
        {"no tree", noTree(), {}, "1111100000010"},
        {"library root", Tree(0, Q(data())), {}, "1111100000010"},
        {"library root, paste ready", ready(Tree(0, Q(data()))), {}, "1111100001010"},
        {"folder", Tree(1, folder, 1, 1), {}, "1111110110110"},
        {"folder, paste ready", ready(Tree(1, folder, 1, 1)), {}, "1111110111110"},
        {"note", Tree(2, plain, 1, 1), {}, "1111111110110"},
        {"note, paste ready", ready(Tree(2, plain, 1, 1)), {}, "1111111110110"},
        {"locked note", Tree(2, locked, 1, 1), {}, "1111100110110"},
        {"locked note, open", Tree(2, locked), {locked}, "1111101010010"},
        {"vanished note", Tree(2, gone, 1, 1), {}, "1111111110110"},
        {"favorites root", Tree(3, QString()), {}, "0000100000010"},
        {"favourite note", Tree(5, plain, 1, 1), {}, "0000111110110"},
        {"recycle bin root", Tree(16, Q(trash())), {}, "0000000000010"},
        {"trashed note", Tree(17, trashed, 0, 1), {}, "0000000000110"},
        {"trashed folder", Tree(18, trashed, 0, 1), {}, "0000000000110"},
        {"Scriblet folder", Tree(19, scribletFolder), {}, "0010100000010"},
        {"Scriblet folder, memo button", memoButton(Tree(19, scribletFolder)), {}, "1010100000010"},
        {"memo", Tree(20, memo, 0, 1), {}, "0010111000110"},
        {"note, no printer", noPrinter(Tree(2, plain, 1, 1)), {}, "1111110110110"},
        // The folder page.
        {"folder page, nothing", List(kViewFolder, {}), {}, "1111100000011"},
        {"folder page, nothing, paste ready", ready(List(kViewFolder, {})), {}, "1111100001011"},
        {"folder page, no rows", List(kViewFolder, {}, 0), {}, "1111100000010"},
        {"folder page, note", List(kViewFolder, {plain}), {}, "1111111110111"},
        {"folder page, note, paste ready", ready(List(kViewFolder, {plain})), {}, "1111111110111"},
        {"folder page, folder, paste ready",
         ready(List(kViewFolder, {folder})),
         {},
         "1111110111111"},
        {"folder page, open note", List(kViewFolder, {plain}), {plain}, "1111111010011"},
        {"folder page, folder holding an open note",
         List(kViewFolder, {folder}),
         {Q(data() + "/F/f.kvx")},
         "1111110010011"},
        {"folder page, Scriblet folder first",
         List(kViewFolder, {scribletFolder, plain}),
         {},
         "1111100100111"},
        {"folder page, two notes, one open",
         List(kViewFolder, {plain, locked}),
         {plain},
         "1111100110111"},
        {"folder page, note and locked note",
         List(kViewFolder, {plain, locked}),
         {},
         "1111100110111"},
        {"folder page, note and memo", List(kViewFolder, {plain, memo}), {}, "1111100110111"},
        {"folder page, note and folder", List(kViewFolder, {plain, folder}), {}, "1111100110111"},
        {"folder page, vanished", List(kViewFolder, {gone}), {}, "1111100110111"},
        {"folder page, hidden pane", hidden(List(kViewFolder, {plain})), {}, "1110100000011"},
        // Favourites, Scriblet page, tags and months.
        {"favourites, note", List(kViewFavorites, {plain}), {}, "0000111110111"},
        {"favourites, paste ready", ready(List(kViewFavorites, {})), {}, "0000100000011"},
        {"Scriblet page, memo", List(kViewScriblet, {memo}), {}, "0010111000111"},
        {"Scriblet page, memo button",
         memoButton(List(kViewScriblet, {memo})),
         {},
         "1010111000111"},
        {"tags", List(kViewTags, {plain}), {}, "0000100000010"},
        {"months", List(kViewTime, {plain}), {}, "0000100000010"},
        // Search results, in the library and in the recycle bin.
        {"search, note", Search(kViewSearch, {plain}), {}, "0000111110111"},
        {"search, folder, paste ready", ready(Search(kViewSearch, {folder})), {}, "0000110111111"},
        {"search, hidden results", Search(kViewSearch, {plain}, false), {}, "0000111000010"},
        {"search over the recycle bin",
         Search(kViewSearch, {plain}, true, false),
         {},
         "0000111000111"},
        {"search in Deleted Items", Search(kViewSearchTrash, {trashed}), {}, "0000000000111"},
        {"search in Deleted Items, hidden",
         Search(kViewSearchTrash, {trashed}, false),
         {},
         "0000000000010"},
        // The recycle bin.
        {"bin, entry", Bin({trashed}, 1), {}, "0000000000111"},
        {"bin, nothing selected", Bin({}, 1), {}, "0000000000011"},
        {"bin, empty", Bin({}, 0), {}, "0000000000010"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Must come before Answers, whose rules may ask the lambdas about open notes. Assigning
        // the whole list also drops the previous row's notes.
        open = row.open;
        EXPECT_EQ(Answers(row.state), row.answers);
    }
}

TEST_F(LibraryCommandRulesTest, IdsWithoutARuleAreDisabled) {
    // In the table this state answers 1 for every command but paste, so a 0 below comes from the
    // id and not from the state.
    const State s = List(kViewFolder, {plain});
    for (int id : {0, -1, 1, 32802, 57600, 99999})
        EXPECT_EQ(LibraryCommandRules::Enabled(s, id), 0);
}

}  // namespace
