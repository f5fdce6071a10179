#include "LibraryContext/LibraryContext.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "NoteReader/NoteReader.h"
#include "NoteRows/NoteRows.h"
#include "PageThumbnailer/PageThumbnailer.h"
#include "kavel_test/TempDir.h"

namespace {

FileRecord Note(const std::string& folder, const std::string& name) {
    FileRecord r;
    r.path = folder + name;
    r.name = name;
    r.FolderPath = folder;
    return r;
}

// A test context installed for the test's time; the process's own comes back after.
class ContextScope {
public:
    explicit ContextScope(LibraryContext& context) : m_before(LibraryContext::install(&context)) {}
    ~ContextScope() {
        DbManager::closeThreadConnection();
        LibraryContext::install(m_before);
    }

private:
    LibraryContext* m_before;
};

class FakeReader : public NoteReader {
public:
    bool read(const std::string&, const std::string*, NoteContent&) override { return false; }
};

TEST(LibraryContextTest, AnInstalledContextKeepsItsStateToItself) {
    kavel_test::TempDir dir;
    LibraryContext& process = LibraryContext::current();
    const std::string processDatabase = DbManager::databasePath();
    FakeReader reader;
    {
        LibraryContext mine;
        ContextScope scope(mine);
        ASSERT_EQ(&LibraryContext::current(), &mine);
        DbManager::setDatabasePath(dir.path() + "/one/Kavel.db");
        ProgramPaths paths = ProgramPaths::defaults(dir.path() + "/Data");
        setProgramPaths(paths);
        setNoteReader(&reader);
        EXPECT_EQ(noteReader(), &reader);
        EXPECT_EQ(DbManager::scribletFolderPath(), dir.path() + "/Data/Scriblet");

        // The quick-memo folder is kept once: the database layer's and the places' are one.
        DbManager::setScribletFolderPath(dir.path() + "/Memo");
        EXPECT_EQ(programPaths().scribletFolder, dir.path() + "/Memo");
        EXPECT_EQ(programPaths().dataRoot, dir.path() + "/Data");

        ASSERT_TRUE(DbManager::insertFile(Note("/L/", "a.kvx")));
        EXPECT_EQ(DbManager::getFileCount(nullptr), 1);
        // A new context starts with no services: no tag rows can be read there.
        EXPECT_EQ(mine.tagRowSource(), nullptr);
        EXPECT_FALSE(DbManager::syncTagsOfNote("/L/a.kvx", nullptr));
    }
    // Dropped: the process's own context is as it was, its services included.
    EXPECT_EQ(&LibraryContext::current(), &process);
    EXPECT_EQ(DbManager::databasePath(), processDatabase);
    EXPECT_NE(noteReader(), &reader);
    EXPECT_EQ(process.tagRowSource(), &NoteRows::tagRowSource());
}

TEST(LibraryContextTest, EachThreadsConnectionFollowsTheContextInUse) {
    kavel_test::TempDir dir;
    LibraryContext first;
    LibraryContext second;
    first.setDatabasePath(dir.path() + "/first/Kavel.db");
    second.setDatabasePath(dir.path() + "/second/Kavel.db");
    {
        ContextScope scope(first);
        ASSERT_TRUE(DbManager::insertFile(Note("/L/", "a.kvx")));
        ASSERT_TRUE(DbManager::insertFile(Note("/L/", "b.kvx")));
    }
    {
        ContextScope scope(second);
        // Same thread, another context: its own file, not the connection left open before.
        EXPECT_EQ(DbManager::getFileCount(nullptr), 0);
        ASSERT_TRUE(DbManager::insertFile(Note("/L/", "c.kvx")));
        int countOnOtherThread = -1;
        std::thread([&] {
            countOnOtherThread = DbManager::getFileCount(nullptr);
            DbManager::closeThreadConnection();
        }).join();
        EXPECT_EQ(countOnOtherThread, 1);
    }
    ContextScope scope(first);
    EXPECT_EQ(DbManager::getFileCount(nullptr), 2);
}

// The list of a folder and everything below it leaves out only a quick-memo folder that was set:
// before the places are set, the default quick-memo folder is listed like any other.
TEST(LibraryContextTest, TheQuickMemoFolderIsLeftOutOnlyOnceSet) {
    kavel_test::TempDir dir;
    LibraryContext mine;
    mine.setDatabasePath(dir.path() + "/Kavel.db");
    ContextScope scope(mine);
    const ProgramPaths defaults = ProgramPaths::defaults();
    const std::string data = defaults.dataRoot;
    ASSERT_TRUE(DbManager::insertFile(Note(data + "/", "Scriblet")));
    ASSERT_TRUE(DbManager::insertFile(Note(data + "/Scriblet/", "m.kvx")));
    ASSERT_TRUE(DbManager::insertFile(Note(data + "/", "a.kvx")));
    const auto listed = [&] {
        DbCondition condition;
        EXPECT_TRUE(DbManager::makeFileListCondition(20, data, condition));
        return DbManager::getFileCount(&condition);
    };

    EXPECT_EQ(DbManager::scribletFolderPath(), "");
    EXPECT_EQ(programPaths().scribletFolder, defaults.scribletFolder);  // the places' default
    EXPECT_EQ(listed(), 3);

    setProgramPaths(defaults);
    EXPECT_EQ(DbManager::scribletFolderPath(), data + "/Scriblet");
    EXPECT_EQ(listed(), 2);

    LibraryContext other;
    other.setScribletFolder(data + "/Scriblet");
    EXPECT_EQ(other.scribletFolder(), data + "/Scriblet");
}

TEST(LibraryContextTest, ServicesAreTheContexts) {
    LibraryContext mine;
    ContextScope scope(mine);
    EXPECT_EQ(pageThumbnailer(), nullptr);
    class Thumbnailer : public PageThumbnailer {
        bool savePageThumbnail(const std::string&, int32_t, double, const std::string&) override {
            return false;
        }
    } thumbnailer;
    setPageThumbnailer(&thumbnailer);
    EXPECT_EQ(mine.pageThumbnailer(), &thumbnailer);
    // Without a reader of its own the context reads notes with the library's reader.
    EXPECT_NE(noteReader(), nullptr);
}

}  // namespace
