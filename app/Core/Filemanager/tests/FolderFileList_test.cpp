/*
 * Fills a test library database with a fixed set of rows and checks that the folder listings,
 * counts and tag, month and place queries of FolderFileList.h return the expected ones. Two
 * fixtures supply the data: a small hand-made library in which rows differ by one property at a
 * time, and a large irregular one written with plain SQL. Tests construct a FolderFileList for a
 * folder, have it fill a vector, and compare names, paths or fields. Listings come either as
 * pointers to records or as FileListEntry values, and several tests use one form as the reference
 * for the other. Expected numbers are tied to the fixture rows, so a row added in SetUp can change
 * totals in many tests.
 */
#include "FolderFileList/FolderFileList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FileSearch/FileSearch.h"
#include "LibraryContext/ProgramPaths.h"
#include "LibraryDbFixture.h"

namespace {

// Copies the names out, so the result stays usable after the row vector is refilled or the list
// that filled it is gone.
std::vector<std::string> Names(const std::vector<const FileRecord*>& rows) {
    std::vector<std::string> names;
    for (const FileRecord* r : rows) names.push_back(r->name);
    return names;
}

// A small library: /K/Data holds notes, folders with "_" and "%", Data and Data2, names that
// differ only in case, the Scriblet folder with memos, favourites, and a recycle bin.
class FolderListTest : public LibraryDbTest {
protected:
    // The base fixture is set up before any insert, and TearDown runs in the opposite order. The
    // rows are chosen so that a query which ignores one condition (folder, deleted flag, memo
    // flag, case) gives a different name list or count.
    void SetUp() override {
        LibraryDbTest::SetUp();
        ProgramPaths paths;
        paths.dataRoot = "/K/Data";
        paths.trashFolder = "/K/Trash";
        paths.scribletFolder = "/K/Data/Scriblet";
        paths.cacheFolder = dir() / "cache";
        setProgramPaths(paths);
        // Keeps whatever the inserts print out of the test log. GoogleTest allows one stdout
        // capture at a time, so this one has to be closed at the end of SetUp before a test can
        // start its own.
        testing::internal::CaptureStdout();
        // b.kvx and A.kvx share time 20, which makes a tie for the date order and for the newest
        // note. Their sizes differ, and only b.kvx is a favourite.
        note("/K/Data/", "b.kvx", 20, 300, true);
        note("/K/Data/", "A.kvx", 20, 100, false);
        note("/K/Data/", "a.kvx", 10, 200, false);
        folder("/K/Data/", "Sub", 5);
        folder("/K/Data/", "Scriblet", 6);
        FileRecord memo = MakeNote("/K/Data/Scriblet/", "m.kvx", 30, 10, false);
        memo.isScribletMemo = 1;
        add(memo);
        // A memo that lies directly in /K/Data/ and not in the Scriblet folder. Memo listings must
        // find it by its flag, and the note listing and note count of /K/Data must leave it out
        // although its FolderPath matches.
        FileRecord memoAtRoot = MakeNote("/K/Data/", "quick.kvx", 31, 10, false);
        memoAtRoot.isScribletMemo = 1;
        add(memoAtRoot);
        note("/K/Data/Sub/", "deep.kvx", 40, 50, true);
        FileRecord locked = MakeNote("/K/Data/Sub/", "locked.kvx", 1, 1, false);
        locked.IsLocked = 1;
        add(locked);
        // Data2 begins with the text "/K/Data", so a prefix comparison without the closing slash
        // would pull other.kvx into the results for Data.
        folder("/K/", "Data2", 1);
        note("/K/Data2/", "other.kvx", 99, 9, true);
        // In an SQL LIKE pattern "_" stands for any one character and "%" for any run of them.
        // Used unescaped as a pattern, D_1 would also match D%1, and D%1 would also match D_1; one
        // note in each folder makes such a mix-up show as a count of 2 instead of 1.
        folder("/K/Data/", "D_1", 1);
        note("/K/Data/D_1/", "u.kvx", 1, 1, false);
        folder("/K/Data/", "D%1", 1);
        note("/K/Data/D%1/", "p.kvx", 1, 1, false);
        // The recycle bin: two notes and a folder directly in it, one note below.
        for (const auto& [name, time, isFolder] : std::vector<std::tuple<std::string, int, bool>>{
                 {"x.kvx", 5, false}, {"y.kvx", 7, false}, {"Old", 9, true}}) {
            // A trashed row keeps FolderPath "/K/Data/" while its path moves to "/K/Trash/". A
            // query on FolderPath alone would therefore still find it in Data; the deleted flag is
            // what keeps it out. The matching DeletedFileRecord names the bin folder it lies in
            // now.
            FileRecord r = isFolder ? MakeRow("/K/Data/", name, true)
                                    : MakeNote("/K/Data/", name, time, 1, false);
            r.path = "/K/Trash/" + name;
            r.ModifiedTime = time;
            r.deleted = 1;
            add(r);
            DeletedFileRecord bin;
            bin.deletedPath = r.path;
            bin.deletedFolder = "/K/Trash/";
            bin.originPath = "/K/Data/" + name;
            ASSERT_TRUE(DbManager::insertDeletedFile(bin));
        }
        // One level below the top of the bin: it counts in the whole trash (4 items) but not among
        // the top-level items (3).
        FileRecord below = MakeNote("/K/Data/Old/", "z.kvx", 3, 1, false);
        below.path = "/K/Trash/Old/z.kvx";
        below.deleted = 1;
        add(below);
        DeletedFileRecord bin;
        bin.deletedPath = below.path;
        bin.deletedFolder = "/K/Trash/Old/";
        ASSERT_TRUE(DbManager::insertDeletedFile(bin));
        // Tags and pages: on notes of Data, of D_1 and D%1, of Data2 (outside Data) and of a
        // note in the recycle bin (not live), and a created tag on no page.
        tag("alpha", "/K/Data/A.kvx", 0);
        // The same tag on a second page of the same note. It adds a row to the tagged list of
        // alpha but no further tag to the tag count.
        tag("alpha", "/K/Data/A.kvx", 2);
        tag("Beta", "/K/Data/a.kvx", 1);
        tag("alpha", "/K/Data/D_1/u.kvx", 0);
        tag("omega", "/K/Data/D%1/p.kvx", 0);
        tag("gamma", "/K/Data2/other.kvx", 0);
        tag("delta", "/K/Trash/x.kvx", 0);
        tag("created", DbManager::kCreatedTagPath, 0);
        page("/K/Data/A.kvx", 0, "March 2024", 300, 1.5, 2.5);
        page("/K/Data/A.kvx", 1, "March 2024", 310, 1.5, 2.5);    // the same place again
        page("/K/Data/a.kvx", 0, "January 2024", 100, 0.0, 3.0);  // no place: latitude 0
        page("/K/Data/D_1/u.kvx", 0, "May 2023", 50, 4.0, 5.0);
        page("/K/Data/D%1/p.kvx", 0, "May 2023", 40, 6.0, 0.0);  // no place: longitude 0
        page("/K/Data2/other.kvx", 0, "July 2024", 500, 7.0, 8.0);
        page("/K/Trash/x.kvx", 0, "August 2024", 600, 9.0, 9.0);
        testing::internal::GetCapturedStdout();
    }
    // The program paths are set through a free function and so outlast the fixture object. Without
    // this reset, tests that run later in the same process would still see the /K folders.
    void TearDown() override {
        setProgramPaths(ProgramPaths::defaults());
        LibraryDbTest::TearDown();
    }
    // Returns the record without inserting it, so that a caller can still change flags or the path
    // before add().
    static FileRecord MakeNote(const std::string& folder, const std::string& name, int64_t time,
                               int64_t size, bool favourite) {
        FileRecord r = MakeRow(folder, name);
        r.ModifiedTime = time;
        r.FileSize = size;
        r.HasFavorites = favourite ? 1 : 0;
        return r;
    }
    // ASSERT_TRUE may only be used in a function returning void, and on failure it leaves just
    // this helper. The test is then marked as failed, but the caller goes on with its next line.
    static void add(const FileRecord& r) { ASSERT_TRUE(DbManager::insertFile(r)); }
    static void note(const std::string& f, const std::string& n, int64_t t, int64_t s, bool fav) {
        add(MakeNote(f, n, t, s, fav));
    }
    static void tag(const std::string& t, const std::string& path, int32_t pageIndex) {
        TagInfoRecord r;
        r.tag = t;
        r.path = path;
        r.pageIndex = pageIndex;
        ASSERT_TRUE(DbManager::insertTag(r));
    }
    // The month label is passed in and not worked out from the time, so small times such as 300
    // need not fall in the month named. The times only give the pages an order.
    static void page(const std::string& path, int32_t index, const std::string& month, int64_t time,
                     double latitude, double longitude) {
        PageInfoRecord r;
        r.path = path;
        r.pageIndex = index;
        r.ModifiedTimeMMYY = month;
        r.ModifiedTime = time;
        r.Latitude = latitude;
        r.Longitude = longitude;
        ASSERT_TRUE(DbManager::insertPageInfo(r));
    }
    static void folder(const std::string& f, const std::string& n, int64_t t) {
        FileRecord r = MakeRow(f, n, true);
        r.ModifiedTime = t;
        add(r);
    }
};

// The expected lists fix more than the order. The Scriblet folder, the memo quick.kvx and the
// trashed rows never appear, although all of them have FolderPath "/K/Data/". Kind 0 puts notes
// before folders and its reverse mirrors the whole list, ties included; kinds 1 and 2 put folders
// first; kind 3 puts the favourite b.kvx ahead of the folders.
TEST_F(FolderListTest, NotesOfAFolderInEverySortKind) {
    const struct {
        int kind;
        bool reverse;
        std::vector<std::string> names;
    } cases[] = {
        {0, false, {"a.kvx", "A.kvx", "b.kvx", "D%1", "D_1", "Sub"}},
        {0, true, {"Sub", "D_1", "D%1", "b.kvx", "A.kvx", "a.kvx"}},
        {1, false, {"D%1", "D_1", "Sub", "A.kvx", "a.kvx", "b.kvx"}},
        {2, false, {"D%1", "D_1", "Sub", "A.kvx", "a.kvx", "b.kvx"}},
        {3, false, {"b.kvx", "D%1", "D_1", "Sub", "A.kvx", "a.kvx"}},
        {3, true, {"b.kvx", "D%1", "D_1", "Sub", "A.kvx", "a.kvx"}},  // reverse ignored
        {4, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << (c.reverse ? " reversed" : ""));
        FolderFileList list;
        ASSERT_TRUE(list.construct("/K/Data"));
        // A list takes one folder only. The second construct is refused and the first folder stays
        // in force, as the listing just below still returns the rows of /K/Data.
        EXPECT_FALSE(list.construct("/K/Other"));
        std::vector<const FileRecord*> rows;
        // An unknown kind is not an error: kind 4 returns true with no rows.
        ASSERT_TRUE(list.listNotes(rows, c.kind, c.reverse));
        std::vector<std::string> names = Names(rows);
        // Names that differ only in case tie on name: compare those two as a set.
        if (c.kind != 0) {
            // Puts the pair into a fixed order, A.kvx first, only when the two are neighbours.
            // With "a.kvx" at position 4 and "A.kvx" at 5 they are swapped; with another name
            // between them nothing changes and the comparison fails as it should. Kind 0 is left
            // out because the times 10 and 20 already decide the order there.
            auto a = std::find(names.begin(), names.end(), "A.kvx");
            auto b = std::find(names.begin(), names.end(), "a.kvx");
            if (a != names.end() && b != names.end() && std::abs(a - b) == 1) {
                *std::min(a, b) = "A.kvx";
                *std::max(a, b) = "a.kvx";
            }
        }
        EXPECT_EQ(names, c.names);
    }
}

// Favourites and memos are library-wide. The folder given to construct does not narrow them: even
// a list built on /K/Trash returns the three favourites from Sub, Data and Data2.
TEST_F(FolderListTest, FavouritesScribletMemosAndTrash) {
    for (const char* folder : {"/K/Data", "/K/Data2", "/K/Trash"}) {
        FolderFileList list;
        list.construct(folder);
        std::vector<const FileRecord*> rows;
        ASSERT_TRUE(list.listFavorites(rows, 1, false));
        EXPECT_EQ(Names(rows), (std::vector<std::string>{"b.kvx", "deep.kvx", "other.kvx"}));
    }
    FolderFileList memos;
    memos.construct("/K/Data");
    std::vector<const FileRecord*> rows;
    ASSERT_TRUE(memos.listScribletMemos(rows, 0, false));
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"m.kvx", "quick.kvx"}));

    FolderFileList trash;
    trash.construct("/K/Trash");
    // The vector still holds the two memos here. The expected three names show that a listing
    // replaces the content of its output and does not add to it.
    ASSERT_TRUE(trash.listTrash(rows, 0, false));
    const auto forward = Names(rows);
    EXPECT_EQ(forward, (std::vector<std::string>{"x.kvx", "y.kvx", "Old"}));
    FolderFileList trashBack;
    trashBack.construct("/K/Trash");
    // The names of the forward listing were copied into strings before, so refilling the row
    // vector does not disturb the comparison.
    ASSERT_TRUE(trashBack.listTrash(rows, 0, true));
    EXPECT_EQ(Names(rows), std::vector<std::string>(forward.rbegin(), forward.rend()));

    FolderFileList tree;
    tree.construct("/K/Data/Sub");
    ASSERT_TRUE(tree.listNotesInTree(rows));
    // deep.kvx and locked.kvx: a lock does not hide a note from the listing.
    EXPECT_EQ(rows.size(), 2u);
    FolderFileList items;
    items.construct("/K/Data/D_1");
    ASSERT_TRUE(items.listItems(rows));
    EXPECT_EQ(Names(rows), std::vector<std::string>{"u.kvx"});
}

// Names in order, each in lower case: names that differ only in case tie on the name orders.
std::vector<std::string> FoldedNames(const std::vector<const FileRecord*>& rows) {
    std::vector<std::string> names = Names(rows);
    // std::tolower is defined only for EOF and values that fit an unsigned char. A plain char may
    // be negative for bytes above 127, hence the cast before the call.
    for (std::string& name : names)
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return names;
}

// Runs each listing twice, once with all columns and once with six, and demands the same rows. A
// narrower column set may change which fields are filled, but not which rows are found or how they
// are sorted.
TEST_F(FolderListTest, NarrowListingsGiveTheFullListingsRowsAndFields) {
    using Listing = std::function<bool(FolderFileList&, std::vector<const FileRecord*>&)>;
    const struct {
        const char* what;
        const char* folder;
        Listing list;
    } cases[] = {
        {"notes by date", "/K/Data", [](auto& l, auto& o) { return l.listNotes(o, 0, false); }},
        {"notes by name", "/K/Data", [](auto& l, auto& o) { return l.listNotes(o, 1, true); }},
        {"notes by size", "/K/Data/Sub", [](auto& l, auto& o) { return l.listNotes(o, 2, false); }},
        {"notes favourites first", "/K/Data",
         [](auto& l, auto& o) { return l.listNotes(o, 3, false); }},
        {"notes below", "/K/Data", [](auto& l, auto& o) { return l.listNotesBelow(o, 1, false); }},
        {"favourites", "/K/Data", [](auto& l, auto& o) { return l.listFavorites(o, 0, false); }},
        {"memos", "/K/Data", [](auto& l, auto& o) { return l.listScribletMemos(o, 0, true); }},
        {"trash", "/K/Trash", [](auto& l, auto& o) { return l.listTrash(o, 0, false); }},
        {"notes in tree", "/K/Data", [](auto& l, auto& o) { return l.listNotesInTree(o); }},
        {"items", "/K/Data", [](auto& l, auto& o) { return l.listItems(o); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FolderFileList full, narrow;
        ASSERT_TRUE(full.construct(c.folder));
        ASSERT_TRUE(narrow.construct(c.folder));
        // Has to come before the listing, as it decides which fields that listing reads.
        // ModifiedTime and FileSize are left out on purpose, though the cases sort by them.
        narrow.setColumns({DbColumn::Path, DbColumn::Name, DbColumn::IsFolder, DbColumn::IsLocked,
                           DbColumn::HasFavorites, DbColumn::InnerNoteCount});
        std::vector<const FileRecord*> fullRows, narrowRows;
        ASSERT_TRUE(c.list(full, fullRows));
        ASSERT_TRUE(c.list(narrow, narrowRows));
        // Two empty listings would agree on everything, so a case that finds nothing must not
        // pass.
        ASSERT_FALSE(fullRows.empty());
        EXPECT_EQ(FoldedNames(narrowRows), FoldedNames(fullRows));
        // Fields are compared by path and not by position, because A.kvx and a.kvx tie on the name
        // orders and may stand in a different order in the two listings.
        std::map<std::string, const FileRecord*> byPath;
        for (const FileRecord* r : fullRows) byPath[r->path] = r;
        ASSERT_EQ(narrowRows.size(), fullRows.size());
        for (const FileRecord* r : narrowRows) {
            // This must stop the test: operator[] on a missing path would insert a null pointer,
            // and the next line would dereference it.
            ASSERT_EQ(byPath.count(r->path), 1u) << r->path;
            const FileRecord& f = *byPath[r->path];
            EXPECT_EQ(r->name, f.name);
            EXPECT_EQ(r->IsFolder, f.IsFolder);
            EXPECT_EQ(r->IsLocked, f.IsLocked);
            EXPECT_EQ(r->HasFavorites, f.HasFavorites);
            EXPECT_EQ(r->InnerNoteCount, f.InnerNoteCount);
            // Each fixture row is stored with a time other than 0, so 0 can only be the unfilled
            // default. It holds for the cases sorted by date as well: sorting by a column does not
            // fill it in.
            EXPECT_EQ(r->ModifiedTime, 0);  // not read
        }
    }
}

// The fields an entry shows are its row's.
void ExpectShownFields(const FileListEntry& e, const FileRecord& r) {
    // Adds the path to the message of a failure below until the function returns. The path itself
    // is not compared here, so the caller has to pair entry and row by path first.
    SCOPED_TRACE(r.path);
    EXPECT_EQ(e.name, r.name);
    EXPECT_EQ(e.FolderPath, r.FolderPath);
    EXPECT_EQ(e.IsFolder, r.IsFolder);
    EXPECT_EQ(e.IsLocked, r.IsLocked);
    EXPECT_EQ(e.HasFavorites, r.HasFavorites);
    EXPECT_EQ(e.InnerNoteCount, r.InnerNoteCount);
}

// The entries of a folder are listNotes's rows in its order, with the same shown fields, for
// every sort kind (an unknown one lists nothing) and both orders.
TEST_F(FolderListTest, NoteEntriesAreTheNoteListingsRowsAndFields) {
    // /K/None has no rows and the kinds -1 and 4 are unknown. In all of these cases both calls
    // still return true, with nothing listed.
    for (const char* folder : {"/K/Data", "/K/Data/Sub", "/K/Data/D_1", "/K/None"})
        for (const int kind : {-1, 0, 1, 2, 3, 4})
            for (const bool reverse : {false, true}) {
                SCOPED_TRACE(testing::Message() << folder << " " << kind << " " << reverse);
                FolderFileList records, entries;
                ASSERT_TRUE(records.construct(folder));
                ASSERT_TRUE(entries.construct(folder));
                std::vector<const FileRecord*> rows;
                std::vector<FileListEntry> shown = {FileListEntry{}};  // replaced, not added to
                ASSERT_TRUE(records.listNotes(rows, kind, reverse));
                ASSERT_TRUE(entries.listNoteEntries(shown, kind, reverse));
                ASSERT_EQ(shown.size(), rows.size());
                std::vector<std::string> names;
                // Order is checked through the lower-case names and fields through the path, so
                // two tied names may swap without failing the test. The map points into the entry
                // vector, which must not change while the map is in use.
                std::map<std::string, const FileListEntry*> byPath;
                for (const FileListEntry& e : shown) {
                    std::string name = e.name;
                    for (char& ch : name)
                        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                    names.push_back(name);
                    byPath[e.path] = &e;
                }
                EXPECT_EQ(names, FoldedNames(rows));
                for (const FileRecord* r : rows) {
                    ASSERT_EQ(byPath.count(r->path), 1u) << r->path;
                    const FileListEntry& e = *byPath[r->path];
                    ExpectShownFields(e, *r);
                }
            }
    // A listing of a folder with rows is not empty (the fixture's folders hold some).
    FolderFileList data;
    // The comparison above would also pass if both forms returned nothing, so this part pins real
    // names and flags.
    ASSERT_TRUE(data.construct("/K/Data/Sub"));
    std::vector<FileListEntry> sub;
    ASSERT_TRUE(data.listNoteEntries(sub, 1, false));
    ASSERT_EQ(sub.size(), 2u);
    EXPECT_EQ(sub[0].name, "deep.kvx");
    EXPECT_EQ(sub[1].name, "locked.kvx");
    EXPECT_EQ(sub[1].IsLocked, 1);
    EXPECT_EQ(sub[0].HasFavorites, 1);
}

// The start of a folder's entries read with a limit: the shown entries of the whole listing (no
// note without a "."), in its order, for every kind, both orders and limits cutting through
// rows tied in the kind's keys; the count of every shown row of the folder, without the
// Scriblet folder's own row, deleted rows and memos.
TEST_F(FolderListTest, FirstNoteEntriesAreTheStartOfTheShownListing) {
    // The whole listing returns this row, but it is neither a folder nor a name with a dot. The
    // limited listing must skip it, in the rows as well as in the total.
    note("/K/Data/", "nodot", 20, 100, false);
    // With time 20 and size 100 these tie with A.kvx in date and in size. In the date order a.kvx
    // comes first and then A, b, c, C and d all at 20, so limits 3 and 4 both cut through the tied
    // group.
    for (const char* name : {"c.kvx", "C.kvx", "d.kvx"}) note("/K/Data/", name, 20, 100, false);
    // The 9 for /K/Data are three folders (D%1, D_1, Sub), the fixture's three notes (A, a, b) and
    // the three added here.
    const struct {
        const char* folder;
        int shown;
    } folders[] = {{"/K/Data", 9}, {"/K/Data/Sub", 2}, {"/K/None", 0}};
    for (const auto& f : folders)
        for (const int kind : {0, 1, 2, 3})
            for (const bool reverse : {false, true}) {
                SCOPED_TRACE(testing::Message() << f.folder << " " << kind << " " << reverse);
                FolderFileList list;
                ASSERT_TRUE(list.construct(f.folder));
                std::vector<FileListEntry> whole;
                ASSERT_TRUE(list.listNoteEntries(whole, kind, reverse));
                std::vector<std::string> shown;
                for (const FileListEntry& e : whole)
                    if (e.IsFolder == 1 || e.name.find('.') != std::string::npos)
                        shown.push_back(e.path);
                // The slices below are cut from this vector, so a wrong reference has to end the
                // test here.
                ASSERT_EQ(static_cast<int>(shown.size()), f.shown);
                for (const int limit : {1, 3, 4, 6, 100}) {
                    std::vector<FileListEntry> first = {FileListEntry{}};
                    // Starts at a value no count can have, so a call that leaves it untouched is
                    // noticed. The total is the same for each limit: with limit 1 it is still 9
                    // for /K/Data.
                    int total = -1;
                    ASSERT_TRUE(list.listFirstNoteEntries(first, kind, reverse, limit, total));
                    EXPECT_EQ(total, f.shown);
                    std::vector<std::string> paths;
                    for (const FileListEntry& e : first) paths.push_back(e.path);
                    // Limit 100 is more than any folder here holds; without the minimum the end
                    // iterator would run past the vector.
                    const size_t n = std::min(shown.size(), static_cast<size_t>(limit));
                    // Paths are compared exactly, without folding case. Both listings must
                    // therefore break ties in the same way, or a limited list would show other
                    // rows than the start of the whole one.
                    EXPECT_EQ(paths, std::vector<std::string>(shown.begin(),
                                                              shown.begin() + static_cast<long>(n)))
                        << "limit " << limit;
                }
            }
    // An unknown kind lists and counts nothing.
    FolderFileList unknown;
    unknown.construct("/K/Data");
    std::vector<FileListEntry> none;
    int total = -1;
    // Unlike the row listings alone, this call also has to set the total: it goes from -1 to 0.
    EXPECT_TRUE(unknown.listFirstNoteEntries(none, 4, false, 10, total));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(total, 0);
}

// Listing everything below a folder must equal listing each of its folders separately and joining
// the parts. Reversing turns the order within each folder but leaves the order of the folders as
// it is.
TEST_F(FolderListTest, NotesBelowAreEachFoldersListingInOne) {
    for (int kind = 0; kind <= 3; ++kind) {
        for (const bool reverse : {false, true}) {
            SCOPED_TRACE(testing::Message() << kind << (reverse ? " reversed" : ""));
            FolderFileList below;
            ASSERT_TRUE(below.construct("/K/Data/"));
            below.setColumns({DbColumn::Path, DbColumn::Name});  // FolderPath comes with them
            std::vector<const FileRecord*> rows;
            ASSERT_TRUE(below.listNotesBelow(rows, kind, reverse));
            // Grouped by folder, in byte order, each group its folder's own listing.
            std::vector<std::string> folders;
            std::map<std::string, std::vector<const FileRecord*>> groups;
            for (const FileRecord* r : rows) {
                // A folder is noted whenever it differs from the one before. If its rows were
                // split into two runs it would appear twice, and the expected list of four would
                // not match.
                if (folders.empty() || folders.back() != r->FolderPath)
                    folders.push_back(r->FolderPath);
                groups[r->FolderPath].push_back(r);
            }
            // "%" has a lower byte value than "_", so D%1 comes before D_1. /K/Data/Scriblet/ is
            // missing because the only row in it is a memo.
            EXPECT_EQ(folders, (std::vector<std::string>{"/K/Data/", "/K/Data/D%1/", "/K/Data/D_1/",
                                                         "/K/Data/Sub/"}));
            for (const std::string& folder : folders) {
                FolderFileList one;
                one.construct(folder);
                std::vector<const FileRecord*> own;
                ASSERT_TRUE(one.listNotes(own, kind, reverse));
                EXPECT_EQ(FoldedNames(groups[folder]), FoldedNames(own)) << folder;
            }
        }
    }
    FolderFileList unknown;
    unknown.construct("/K/Data");
    // The null entry shows that the vector is emptied even when the kind is unknown and nothing is
    // listed.
    std::vector<const FileRecord*> rows{nullptr};
    EXPECT_TRUE(unknown.listNotesBelow(rows, 4, false));
    EXPECT_TRUE(rows.empty());
    // "Data" takes in no row of "Data2", nor anything of the recycle bin.
    FolderFileList sub;
    sub.construct("/K/Data/Sub");
    ASSERT_TRUE(sub.listNotesBelow(rows, 1, false));
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"deep.kvx", "locked.kvx"}));
}

// The entries below a folder are listNotesBelow's rows, in its order (each folder's part in the
// sort kind's order, reversed within the folder), with the same shown fields.
TEST_F(FolderListTest, NoteEntriesBelowAreTheNotesBelowsRowsAndFields) {
    // The folder is given with and without its closing slash, and both must work. Here even tied
    // rows have to agree by position, which is stricter than the test of a single folder's
    // entries.
    for (const char* folder : {"/K/Data", "/K/Data/", "/K/Data/Sub", "/K/None"})
        for (const int kind : {-1, 0, 1, 2, 3, 4})
            for (const bool reverse : {false, true}) {
                SCOPED_TRACE(testing::Message() << folder << " " << kind << " " << reverse);
                FolderFileList records, entries;
                ASSERT_TRUE(records.construct(folder));
                ASSERT_TRUE(entries.construct(folder));
                std::vector<const FileRecord*> rows;
                std::vector<FileListEntry> shown = {FileListEntry{}};  // replaced, not added to
                ASSERT_TRUE(records.listNotesBelow(rows, kind, reverse));
                ASSERT_TRUE(entries.listNoteEntriesBelow(shown, kind, reverse));
                // The loop indexes both vectors with one counter, so unequal sizes must stop the
                // test.
                ASSERT_EQ(shown.size(), rows.size());
                for (size_t i = 0; i < rows.size(); ++i) {
                    const FileRecord& r = *rows[i];
                    const FileListEntry& e = shown[i];
                    EXPECT_EQ(e.path, r.path) << i;
                    ExpectShownFields(e, r);
                }
            }
    // The fixture's library lists something, and its folders in their order.
    FolderFileList data;
    ASSERT_TRUE(data.construct("/K/Data"));
    std::vector<FileListEntry> all;
    ASSERT_TRUE(data.listNoteEntriesBelow(all, FolderFileList::kSortByName, false));
    std::vector<std::string> folders;
    for (const FileListEntry& e : all)
        if (folders.empty() || folders.back() != e.FolderPath) folders.push_back(e.FolderPath);
    EXPECT_EQ(folders, (std::vector<std::string>{"/K/Data/", "/K/Data/D%1/", "/K/Data/D_1/",
                                                 "/K/Data/Sub/"}));
    // A list that was never constructed fails, and it also empties the output, which still holds
    // the entries of the listing before.
    FolderFileList unbuilt;
    EXPECT_FALSE(unbuilt.listNoteEntriesBelow(all, 1, false));
    EXPECT_TRUE(all.empty());
}

// One object serves five listings. The pointers of an earlier listing must stay valid while the
// object lives, so a new listing may not reuse or free the records handed out before.
TEST_F(FolderListTest, ListingAgainKeepsTheEarlierRowsAndFindsOnlyItsOwn) {
    FolderFileList list;
    ASSERT_TRUE(list.construct("/K/Data/Sub"));
    std::vector<const FileRecord*> first, second, plain, again;
    ASSERT_TRUE(list.listNotes(first, FolderFileList::kSortByName, false));
    ASSERT_TRUE(list.listItems(plain));
    ASSERT_TRUE(list.listNotes(second, FolderFileList::kSortByName, true));
    ASSERT_TRUE(list.listNotesInTree(again));
    EXPECT_EQ(Names(first), (std::vector<std::string>{"deep.kvx", "locked.kvx"}));
    EXPECT_EQ(Names(second), (std::vector<std::string>{"locked.kvx", "deep.kvx"}));
    EXPECT_EQ(Names(plain).size(), 2u);
    EXPECT_EQ(Names(again).size(), 2u);
    // A listing that finds nothing gives nothing, not the rows of the listing before it.
    std::vector<const FileRecord*> none;
    // Nothing was trashed in /K/Data/Sub. Unlike favourites, the trash listing does depend on the
    // folder, and an empty result still counts as success.
    ASSERT_TRUE(list.listTrash(none, FolderFileList::kSortByName, false));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(first[0]->name, "deep.kvx");
}

// The 4 sub folders include Scriblet, which the listing of /K/Data leaves out. The 7 notes in the
// tree are b, A, a, deep, locked, u and p; the memos m and quick bring them to 9.
TEST_F(FolderListTest, CountsStayInsideTheirFolder) {
    const struct {
        const char* name;
        int got;
        int expected;
    } counts[] = {
        {"sub folders of Data", getSubFolderCount("/K/Data"), 4},
        {"notes of Data", getNoteCount("/K/Data"), 3},
        {"notes in Data's tree", getNoteCountInTree("/K/Data", false), 7},
        {"with memos", getNoteCountInTree("/K/Data", true), 9},
        {"notes in D_1's tree", getNoteCountInTree("/K/Data/D_1", false), 1},
        {"notes in D%1's tree", getNoteCountInTree("/K/Data/D%1", false), 1},
        {"notes in Dat's tree", getNoteCountInTree("/K/Dat", false), 0},
        {"Scriblet memos", getScribletMemoCount(), 2},
        {"trash top level", getTrashRootItemCount(), 3},
        {"whole trash", getTrashItemCountInTree(), 4},
        {"trash sub folders", getTrashSubFolderCount("/K/Trash"), 1},
        {"trash notes", getTrashNoteCount("/K/Trash"), 2},
        {"trash notes in tree", getTrashNoteCountInTree("/K/Trash"), 3},
    };
    for (const auto& c : counts) EXPECT_EQ(c.got, c.expected) << c.name;
    // The locked note lies in /K/Data/Sub, so the check has to look below the folder and not only
    // directly in it.
    EXPECT_TRUE(hasLockedNotes("/K/Data"));
    EXPECT_FALSE(hasLockedNotes("/K/Data2"));
    std::vector<std::string> paths;
    ASSERT_TRUE(getTrashItemPaths(paths));
    EXPECT_EQ(paths.size(), 4u);

    std::string newest;
    // Looks at notes directly in the folder: deep.kvx in Sub has time 40 and the memo quick.kvx
    // has 31, yet neither is taken.
    ASSERT_TRUE(getNewestNote("/K/Data", newest, false));
    EXPECT_EQ(newest, "/K/Data/A.kvx");  // ties with b.kvx at 20; A sorts first
    // With the last argument true the trash is read. The folder Old has the later time 9, but only
    // notes count, so y.kvx with 7 is the newest.
    ASSERT_TRUE(getNewestNote("/K/Trash", newest, true));
    EXPECT_EQ(newest, "/K/Trash/y.kvx");
    newest = "kept";
    // When no note is found the output string is left as it was, so callers can keep a previous
    // value.
    EXPECT_FALSE(getNewestNote("/K/Empty", newest, false));
    EXPECT_EQ(newest, "kept");
}

// The tag count takes each tag once, while the count for one tag takes rows: alpha gives 3 below
// Data, two pages of A.kvx and one of u.kvx. A place counts once however many pages share it, and
// not at all if either coordinate is 0, which leaves (1.5, 2.5) and (4.0, 5.0). For August, /K
// does contain the page's path; only the trashed note rules it out.
TEST_F(FolderListTest, FolderViewsCountTheLiveNotesBelowTheFolder) {
    const struct {
        const char* name;
        int got;
        int expected;
    } counts[] = {
        {"tags below Data", getFolderTagCount("/K/Data"), 3},  // alpha, Beta, omega
        {"tags below Data, slash", getFolderTagCount("/K/Data/"), 3},
        {"tags below D_1", getFolderTagCount("/K/Data/D_1"), 1},
        {"tags below D%1", getFolderTagCount("/K/Data/D%1"), 1},
        {"tags below Data2", getFolderTagCount("/K/Data2"), 1},
        {"tags below Dat", getFolderTagCount("/K/Dat"), 0},
        {"tags in the trash", getFolderTagCount("/K/Trash"), 0},
        {"alpha below Data", getTaggedNoteCount("alpha", "/K/Data"), 3},
        {"alpha below D_1", getTaggedNoteCount("alpha", "/K/Data/D_1"), 1},
        {"alpha below D%1", getTaggedNoteCount("alpha", "/K/Data/D%1"), 0},
        {"gamma below Data", getTaggedNoteCount("gamma", "/K/Data"), 0},
        {"a created tag", getTaggedNoteCount("created", "/K/Data"), 0},
        {"no tag", getTaggedNoteCount("", "/K/Data"), 0},
        {"months below Data", getMonthCount("/K/Data"), 3},
        {"months below Data2", getMonthCount("/K/Data2"), 1},
        {"months below Dat", getMonthCount("/K/Dat"), 0},
        {"March below Data", getPageCountInMonth("March 2024", "/K/Data"), 2},
        {"May below Data", getPageCountInMonth("May 2023", "/K/Data"), 2},
        {"May below D_1", getPageCountInMonth("May 2023", "/K/Data/D_1"), 1},
        {"July below Data", getPageCountInMonth("July 2024", "/K/Data"), 0},
        {"August anywhere", getPageCountInMonth("August 2024", "/K"), 0},
        {"places below Data", getLocationCount("/K/Data"), 2},
        {"places below Data2", getLocationCount("/K/Data2"), 1},
        {"places below D%1", getLocationCount("/K/Data/D%1"), 0},
    };
    for (const auto& c : counts) EXPECT_EQ(c.got, c.expected) << c.name;
    EXPECT_TRUE(hasFolderTags("/K/Data"));
    EXPECT_TRUE(hasFolderTags("/K/Data/D_1"));
    EXPECT_FALSE(hasFolderTags("/K/Data/Sub"));
    EXPECT_FALSE(hasFolderTags("/K/Dat"));

    std::vector<TagInfoRecord> tagged;
    ASSERT_TRUE(getTaggedNoteList(tagged, "alpha", "/K/Data"));
    std::vector<std::string> rows;
    for (const auto& r : tagged) rows.push_back(r.path + "#" + std::to_string(r.pageIndex));
    // Sorted here because the test expects no particular order from the list of tagged notes.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"/K/Data/A.kvx#0", "/K/Data/A.kvx#2",
                                              "/K/Data/D_1/u.kvx#0"}));
    // Cleared first, so that the emptiness checked below is the result of this call. No match is
    // reported as false, unlike the folder listings, which return true with no rows.
    tagged.clear();
    EXPECT_FALSE(getTaggedNoteList(tagged, "gamma", "/K/Data"));
    EXPECT_TRUE(tagged.empty());

    std::vector<PageInfoRecord> pages;
    ASSERT_TRUE(getPageListInMonth(pages, "March 2024", "/K/Data"));
    ASSERT_EQ(pages.size(), 2u);  // newest first
    EXPECT_EQ(pages[0].pageIndex, 1);
    EXPECT_EQ(pages[0].ModifiedTime, 310);
    EXPECT_EQ(pages[1].pageIndex, 0);
    pages.clear();
    EXPECT_FALSE(getPageListInMonth(pages, "August 2024", "/K"));  // only on a trashed note
}

// A database another program wrote: an empty name, a 10,000-character name, NULL flags, a row
// that is its own folder, and 100,000 items in the recycle bin.
class ForeignLibraryTest : public LibraryDbTest {
protected:
    void SetUp() override {
        LibraryDbTest::SetUp();
        ProgramPaths paths;
        paths.dataRoot = "/F/Data";
        paths.trashFolder = "/F/Trash";
        paths.scribletFolder = "/F/Data/Scriblet";
        setProgramPaths(paths);
        const std::string longName(10'000, 'n');
        // The first row has the same path and FolderPath, so code that walked down from folder to
        // folder would keep meeting it again. In the last row the flags are NULL: in SQL a
        // comparison such as deleted = 0 is then neither true nor false, and a WHERE clause drops
        // the row.
        Sql("INSERT INTO Files (path, name, FolderPath, IsFolder, deleted, isScribletMemo, "
            "HasFavorites, ModifiedTime) VALUES "
            "('/F/Data/', 'Data', '/F/Data/', 1, 0, 0, 0, 1),"
            "('/F/Data/e.kvx', '', '/F/Data/', 0, 0, 0, 1, 2),"
            "('/F/Data/" +
            longName + ".kvx', '" + longName +
            ".kvx', '/F/Data/', 0, 0, 0, NULL, NULL),"
            "('/F/Data/null.kvx', 'null.kvx', '/F/Data/', NULL, NULL, NULL, NULL, NULL)");
        // The recursive query counts i from 1 to 100000 and makes one trashed note from each
        // number, with i as its time. The note with the highest number is thus the newest.
        Sql("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 100000) "
            "INSERT INTO Files (path, name, FolderPath, IsFolder, deleted, isScribletMemo, "
            "ModifiedTime) SELECT '/F/Trash/t' || i || '.kvx', 't' || i || '.kvx', '/F/Data/', "
            "0, 1, 0, i FROM c");
        // Matches the rows above through deletedPath, so each trashed note also has its entry for
        // the top level of the bin.
        Sql("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 100000) "
            "INSERT INTO DeletedFiles (deletedPath, deletedFolder, originPath, originName, "
            "originFolder) SELECT '/F/Trash/t' || i || '.kvx', '/F/Trash/', '/F/Data/t' || i || "
            "'.kvx', 't' || i || '.kvx', '/F/Data/' FROM c");
    }
    void TearDown() override {
        setProgramPaths(ProgramPaths::defaults());
        LibraryDbTest::TearDown();
    }
};

TEST_F(ForeignLibraryTest, ListsCountsAndSearchFinishWithSaneAnswers) {
    for (int kind = 0; kind <= 3; ++kind) {
        FolderFileList list;
        list.construct("/F/Data");
        std::vector<const FileRecord*> rows;
        // Kinds 1 and 3 are listed in reverse and 0 and 2 forward, so both directions meet the
        // irregular rows.
        ASSERT_TRUE(list.listNotes(rows, kind, kind % 2 == 1));
        // The row that is its own folder, the empty name and the long name; NULL flags make a
        // row neither live nor a note.
        EXPECT_EQ(rows.size(), 3u) << kind;
    }
    // The empty and the long name are the two notes. The folder row that contains itself is the
    // one sub folder and must not be counted again in the tree.
    EXPECT_EQ(getNoteCount("/F/Data"), 2);
    EXPECT_EQ(getSubFolderCount("/F/Data"), 1);
    EXPECT_EQ(getNoteCountInTree("/F/Data", true), 2);
    EXPECT_EQ(getTrashRootItemCount(), 100'000);
    EXPECT_EQ(getTrashNoteCount("/F/Trash"), 100'000);
    EXPECT_EQ(getTrashSubFolderCount("/F/Trash"), 0);

    FolderFileList trash;
    trash.construct("/F/Trash");
    std::vector<const FileRecord*> rows;
    ASSERT_TRUE(trash.listTrash(rows, FolderFileList::kSortByDate, true));
    ASSERT_EQ(rows.size(), 100'000u);
    // Newest first, so the row with time 100000 leads.
    EXPECT_EQ(rows.front()->name, "t100000.kvx");
    std::string newest;
    ASSERT_TRUE(getNewestNote("/F/Trash", newest, true));
    EXPECT_EQ(newest, "/F/Trash/t100000.kvx");

    ControlCore::FileSearch search;
    ASSERT_TRUE(search.construct());
    search.setKeyword("");  // every name matches
    search.setSearchFolder("/F/Data", false);
    search.search();
    // The same three rows as the listing: the empty keyword matches the empty name too, and the
    // row with NULL flags stays out.
    EXPECT_EQ(search.results().size(), 3u);
    // A search adds to the results already held, so without this the three earlier hits would
    // still be counted.
    search.clearResults();
    // Upper case on purpose, while the stored names begin with a small t. Among the numbers 1 to
    // 100000 only 99999 contains these five digits, so exactly one hit is right.
    search.setKeyword("T99999");
    search.setSearchFolder("/F/Trash", false);
    search.search();
    ASSERT_EQ(search.results().size(), 1u);
    EXPECT_EQ(search.results()[0]->record.path, "/F/Trash/t99999.kvx");
}

}  // namespace
