/*
 * Checks that a group of row changes and thumbnail file changes run through RowScope::run takes
 * effect as a whole or not at all. Each test seeds page rows and files, runs a body that writes a
 * new file, registers it with the scope and changes rows, then compares rows and files with the
 * state before. The body's answer, a failed read, a failed statement and an enclosing run each get
 * their turn in deciding the outcome.
 */
#include "RowScope/RowScope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "LibraryOpsFixture.h"
#include "SQLiteDBHelper/SQLiteDBHelper.h"
#include "kavel_test/Files.h"

namespace {

using kavel_test::Exists;
using kavel_test::WriteFile;

class RowScopeTest : public library_ops::LibraryOpsTest {
protected:
    // The id derives from the index alone, so pages 0 and 1 of a note get "id-0" and "id-1", and a
    // replacement inserted at index 0 carries the same id as the row it replaces.
    static PageInfoRecord Page(const std::string& path, int index, const std::string& thumb) {
        PageInfoRecord row;
        row.path = path;
        row.pageIndex = index;
        row.thumbnailPath = thumb;
        row.pageId = "id-" + std::to_string(index);
        return row;
    }
};

// What the body answers decides: true commits every row and drops the old files, anything else
// leaves rows and files as they were and removes the new files.
TEST_F(RowScopeTest, TheBodyCommitsOrEverythingIsAsBefore) {
    struct Case {
        const char* what;
        bool answer;
        bool failRead;
        bool committed;
    } cases[] = {
        {"the body answers true", true, false, true},
        {"the body answers false", false, false, false},
        {"a read fails", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string note = data() + "/n.kvx";
        const std::string oldThumb = thumbs() + "/old.png";
        const std::string newThumb = thumbs() + "/new.png";
        WriteFile(oldThumb, "old");
        // The cases share one note, and a committed case leaves its row behind, so the rows are
        // cleared and seeded again before the snapshot is taken.
        ASSERT_TRUE(DbManager::deletePageInfo(note));
        ASSERT_TRUE(DbManager::insertPageInfo(Page(note, 0, oldThumb)));
        const auto before = Rows();
        // The error value outlives a run, so it is reset here; the check after the run then sees
        // only what this case raised.
        Orvi::Error::SetError(0);
        const bool ok = RowScope::run("test", [&](RowScope& scope) {
            WriteFile(newThumb, "new");
            // The new file is registered for removal should the run fail, while the old one is
            // only marked: it must still exist if the rows come back, because the restored row
            // names it.
            scope.madeFile(thumbs(), newThumb);
            scope.removeAfterCommit(thumbs(), oldThumb);
            if (!DbManager::deletePageInfoAt(note, 0)) return false;
            if (!DbManager::insertPageInfo(Page(note, 0, newThumb))) return false;
            // In the third case the body goes on to answer true, so the refusal to commit can only
            // come from the read error the scope noticed through found().
            if (c.failRead) {
                PageInfoRecord row;
                // An empty path is refused with an error: the read failed.
                scope.found([&] { return DbManager::getPageInfoListWhere("", row, 0); });
            } else {
                // Only index 0 has a row, so asking for index 7 reads without error and finds
                // nothing; found() answers false, yet the scope must not count as failed.
                PageInfoRecord row;
                // Nothing found is no failure.
                EXPECT_FALSE(
                    scope.found([&] { return DbManager::getPageInfoListWhere(note, row, 7); }));
                EXPECT_FALSE(scope.failed());
            }
            return c.answer;
        });
        EXPECT_EQ(ok, c.committed);
        // A run that does not commit must leave an error set, even where the body merely answered
        // false and no statement failed.
        EXPECT_EQ(Orvi::Error::GetError() != 0, !c.committed);
        if (c.committed) {
            EXPECT_NE(Rows(), before);
            ASSERT_EQ(Pages(note).size(), 1u);
            EXPECT_EQ(Pages(note)[0].thumbnailPath, newThumb);
        } else {
            EXPECT_EQ(Rows(), before);
        }
        EXPECT_EQ(Exists(newThumb), c.committed);
        EXPECT_EQ(Exists(oldThumb), !c.committed);
        std::filesystem::remove(newThumb);
    }
}

// A change run inside another becomes part of it: the outer one's failure takes the inner rows
// back and removes the inner's new files; an inner failure takes back the inner rows alone.
TEST_F(RowScopeTest, AnInnerChangeIsPartOfTheOuterOne) {
    const std::string note = data() + "/n.kvx";
    const std::string innerThumb = thumbs() + "/inner.png";
    for (bool innerOk : {true, false}) {
        for (bool outerOk : {true, false}) {
            SCOPED_TRACE(std::string(innerOk ? "inner commits" : "inner fails") + ", " +
                         (outerOk ? "outer commits" : "outer fails"));
            // A round where both commit leaves two rows, which would spoil the next round's count.
            ASSERT_TRUE(DbManager::deletePageInfo(note));
            bool innerResult = false;
            const bool ok = RowScope::run("outer", [&](RowScope&) {
                if (!DbManager::insertPageInfo(Page(note, 0, ""))) return false;
                innerResult = RowScope::run("inner", [&](RowScope& inner) {
                    WriteFile(innerThumb, "x");
                    inner.madeFile(thumbs(), innerThumb);
                    // The insert comes before innerOk in the condition, so a failing inner run
                    // already has a row and a file that must be undone.
                    return DbManager::insertPageInfo(Page(note, 1, innerThumb)) && innerOk;
                });
                return outerOk;
            });
            EXPECT_EQ(ok, outerOk);
            EXPECT_EQ(innerResult, innerOk);
            // The outer row counts only if the outer run commits, and the inner row only if both
            // do: 2 for both, 1 when just the inner fails, 0 whenever the outer fails, even though
            // innerResult was true.
            const size_t expected = !outerOk ? 0 : innerOk ? 2 : 1;
            EXPECT_EQ(Pages(note).size(), expected);
            EXPECT_EQ(Exists(innerThumb), outerOk && innerOk);
            std::filesystem::remove(innerThumb);
        }
    }
}

// Any statement of the change failing leaves the rows and the files as they were.
TEST_F(RowScopeTest, EveryStatementFailingLeavesRowsAndFiles) {
    const std::string note = data() + "/n.kvx";
    const std::string oldThumb = thumbs() + "/old.png";
    WriteFile(oldThumb, "old");
    ASSERT_TRUE(DbManager::insertPageInfo(Page(note, 0, oldThumb)));
    ASSERT_TRUE(DbManager::insertPageInfo(Page(note, 1, "")));
    // Counts the attempts so that each one writes its own file: the first uses new0.png, the
    // second new1.png. After the last attempt, made - 1 is the number in the name that was
    // committed.
    int made = 0;
    const int result = ExpectEveryStatementFailureLeavesRows([&] {
        const std::string newThumb = thumbs() + "/new" + std::to_string(made++) + ".png";
        return RowScope::run("test",
                             [&](RowScope& scope) {
                                 WriteFile(newThumb, "new");
                                 scope.madeFile(thumbs(), newThumb);
                                 scope.removeAfterCommit(thumbs(), oldThumb);
                                 // Deleting index 0 leaves the page at index 1, the shift moves it
                                 // down to 0, and the new page takes the freed index 1. The &&
                                 // chain stops at the first failing statement and hands that
                                 // failure to the scope as false.
                                 return DbManager::deletePageInfoAt(note, 0) &&
                                        DbManager::shiftPageIndex(note, 1, false) &&
                                        DbManager::insertPageInfo(Page(note, 1, newThumb));
                             })
                   ? 1
                   : 0;
    });
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(Exists(oldThumb));
    ASSERT_EQ(Pages(note).size(), 2u);
    EXPECT_EQ(Pages(note)[1].thumbnailPath, thumbs() + "/new" + std::to_string(made - 1) + ".png");
}

}  // namespace
