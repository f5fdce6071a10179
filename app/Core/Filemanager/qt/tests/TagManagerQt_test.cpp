#include "TagManagerQt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DbManager/DbManager.h"
#include "FileDbOperation/FileDbOperation.h"
#include "NoteRows/NoteRows.h"
#include "RealNotes.h"

namespace {

class TagManagerQtTest : public real_notes::RealNotesTest {
protected:
    // A real note whose first page carries the tags, with its library rows.
    std::string Note(const std::string& path, const std::vector<std::string>& tags) {
        real_notes::NoteSpec spec;
        spec.pages.emplace_back().tags = tags;
        RealNote(path, spec);
        testing::internal::CaptureStdout();
        EXPECT_EQ(FileDbOperation::fileCreated(path), 1);
        EXPECT_TRUE(DbManager::syncTagsOfNote(path, nullptr));
        testing::internal::GetCapturedStdout();
        return path;
    }
};

TEST_F(TagManagerQtTest, FormsCarryTextOutsideTheBmpBothWays) {
    const QString clef = QStringLiteral("음자리표 \U0001D11E");
    const QString renamed = QStringLiteral("Ünïcödé 100%_");
    const std::string note = Note(data() + "/노트.kvx", {clef.toStdString(), "plain"});
    const QString qNote = QString::fromStdString(note);

    EXPECT_TRUE(TagManager::createTag(QStringLiteral("만든 태그")));
    EXPECT_FALSE(TagManager::createTag(QStringLiteral("만든 태그")));
    EXPECT_TRUE(TagManager::noteHasTag(clef, qNote));
    EXPECT_EQ(TagManager::getLibraryTaggedNoteCount(clef), 1);

    QStringList names{QStringLiteral("stale")};
    ASSERT_TRUE(TagManager::getLibraryTagNames(names));
    EXPECT_EQ(names, (QStringList{QStringLiteral("plain"), QStringLiteral("만든 태그"), clef}));

    QStringList failed{QStringLiteral("stale")};
    ASSERT_TRUE(TagManager::renameTag(clef, renamed, nullptr, &failed));
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_FALSE(TagManager::isTagUsed(clef));
    EXPECT_TRUE(TagManager::noteHasTag(renamed, qNote));
    QStringList noteTags;
    ASSERT_TRUE(TagManager::getSortedTagList(noteTags, qNote));
    EXPECT_EQ(noteTags, (QStringList{QStringLiteral("plain"), renamed}));

    // A note gone from the disk is named to the caller.
    std::filesystem::remove(note);
    EXPECT_FALSE(TagManager::deleteTag(renamed, nullptr, &failed));
    EXPECT_EQ(failed, QStringList{qNote});
    EXPECT_TRUE(TagManager::noteHasTag(renamed, qNote));
    EXPECT_TRUE(TagManager::deleteTagFromList(renamed));
    EXPECT_FALSE(TagManager::isTagUsed(renamed));
}

}  // namespace
