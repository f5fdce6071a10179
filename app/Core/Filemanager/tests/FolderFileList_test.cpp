#include "FolderFileList/FolderFileList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FileInfo/ProgramPaths.h"
#include "LibraryDbFixture.h"

namespace {

std::vector<std::string> Names(const std::vector<const FileRecord*>& rows) {
    std::vector<std::string> names;
    for (const FileRecord* r : rows) names.push_back(r->name);
    return names;
}

// A small library: /K/Data holds notes, folders with "_" and "%", Data and Data2, names that
// differ only in case, the Scriblet folder with memos, favourites, and a recycle bin.
class FolderListTest : public LibraryDbTest {
protected:
    void SetUp() override {
        LibraryDbTest::SetUp();
        ProgramPaths paths;
        paths.dataRoot = "/K/Data";
        paths.trashFolder = "/K/Trash";
        paths.scribletFolder = "/K/Data/Scriblet";
        paths.cacheFolder = dir() / "cache";
        setProgramPaths(paths);
        testing::internal::CaptureStdout();
        note("/K/Data/", "b.kvx", 20, 300, true);
        note("/K/Data/", "A.kvx", 20, 100, false);
        note("/K/Data/", "a.kvx", 10, 200, false);
        folder("/K/Data/", "Sub", 5);
        folder("/K/Data/", "Scriblet", 6);
        FileRecord memo = MakeNote("/K/Data/Scriblet/", "m.kvx", 30, 10, false);
        memo.isScribletMemo = 1;
        add(memo);
        FileRecord memoAtRoot = MakeNote("/K/Data/", "quick.kvx", 31, 10, false);
        memoAtRoot.isScribletMemo = 1;
        add(memoAtRoot);
        note("/K/Data/Sub/", "deep.kvx", 40, 50, true);
        FileRecord locked = MakeNote("/K/Data/Sub/", "locked.kvx", 1, 1, false);
        locked.IsLocked = 1;
        add(locked);
        folder("/K/", "Data2", 1);
        note("/K/Data2/", "other.kvx", 99, 9, true);
        folder("/K/Data/", "D_1", 1);
        note("/K/Data/D_1/", "u.kvx", 1, 1, false);
        folder("/K/Data/", "D%1", 1);
        note("/K/Data/D%1/", "p.kvx", 1, 1, false);
        // The recycle bin: two notes and a folder directly in it, one note below.
        for (const auto& [name, time, isFolder] : std::vector<std::tuple<std::string, int, bool>>{
                 {"x.kvx", 5, false}, {"y.kvx", 7, false}, {"Old", 9, true}}) {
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
        FileRecord below = MakeNote("/K/Data/Old/", "z.kvx", 3, 1, false);
        below.path = "/K/Trash/Old/z.kvx";
        below.deleted = 1;
        add(below);
        DeletedFileRecord bin;
        bin.deletedPath = below.path;
        bin.deletedFolder = "/K/Trash/Old/";
        ASSERT_TRUE(DbManager::insertDeletedFile(bin));
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        setProgramPaths(ProgramPaths::defaults());
        LibraryDbTest::TearDown();
    }
    static FileRecord MakeNote(const std::string& folder, const std::string& name, int64_t time,
                               int64_t size, bool favourite) {
        FileRecord r = MakeRow(folder, name);
        r.ModifiedTime = time;
        r.FileSize = size;
        r.HasFavorites = favourite ? 1 : 0;
        return r;
    }
    static void add(const FileRecord& r) { ASSERT_TRUE(DbManager::insertFile(r)); }
    static void note(const std::string& f, const std::string& n, int64_t t, int64_t s, bool fav) {
        add(MakeNote(f, n, t, s, fav));
    }
    static void folder(const std::string& f, const std::string& n, int64_t t) {
        FileRecord r = MakeRow(f, n, true);
        r.ModifiedTime = t;
        add(r);
    }
};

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
        EXPECT_FALSE(list.construct("/K/Other"));
        std::vector<const FileRecord*> rows;
        ASSERT_TRUE(list.listNotes(rows, c.kind, c.reverse));
        std::vector<std::string> names = Names(rows);
        // Names that differ only in case tie on name: compare those two as a set.
        if (c.kind != 0) {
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
    ASSERT_TRUE(trash.listTrash(rows, 0, false));
    const auto forward = Names(rows);
    EXPECT_EQ(forward, (std::vector<std::string>{"x.kvx", "y.kvx", "Old"}));
    FolderFileList trashBack;
    trashBack.construct("/K/Trash");
    ASSERT_TRUE(trashBack.listTrash(rows, 0, true));
    EXPECT_EQ(Names(rows), std::vector<std::string>(forward.rbegin(), forward.rend()));

    FolderFileList tree;
    tree.construct("/K/Data/Sub");
    ASSERT_TRUE(tree.listNotesInTree(rows));
    EXPECT_EQ(rows.size(), 2u);
    FolderFileList items;
    items.construct("/K/Data/D_1");
    ASSERT_TRUE(items.listItems(rows));
    EXPECT_EQ(Names(rows), std::vector<std::string>{"u.kvx"});
}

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
    EXPECT_TRUE(hasLockedNotes("/K/Data"));
    EXPECT_FALSE(hasLockedNotes("/K/Data2"));
    std::vector<std::string> paths;
    ASSERT_TRUE(getTrashItemPaths(paths));
    EXPECT_EQ(paths.size(), 4u);

    std::string newest;
    ASSERT_TRUE(getNewestNote("/K/Data", newest, false));
    EXPECT_EQ(newest, "/K/Data/A.kvx");  // ties with b.kvx at 20; A sorts first
    ASSERT_TRUE(getNewestNote("/K/Trash", newest, true));
    EXPECT_EQ(newest, "/K/Trash/y.kvx");
    newest = "kept";
    EXPECT_FALSE(getNewestNote("/K/Empty", newest, false));
    EXPECT_EQ(newest, "kept");
}

}  // namespace
