// Saving an open note and its library rows, over a scratch library of real notes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "DbManager/DbManager.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "LibraryContext/ProgramPaths.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "RealNotes.h"
#include "RowRefresh/RowRefresh.h"
#include "SQLiteDBHelper/SQLiteDBHelper.h"
#include "kavel_test/Files.h"
#include "kavel_test/KillAtPoint.h"
#include "kavel_test/KilledRuns.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/System.h"

// The document library's test hook at the steps of its file work (its static twin is linked).
namespace Orvi::Doc {
using FaultHook = bool (*)(const char* step);
void SetFaultHook(FaultHook hook);
}  // namespace Orvi::Doc

namespace {

namespace fs = std::filesystem;
using ControlCore::NoteHelper;
using ControlCore::NoteOpenInfo;
using kavel_test::ReadFile;
using kavel_test::Str;

constexpr int64_t kOldTime = 1'600'000'000;

// Fails the g_failAt-th step of the archive work and counts the steps passed.
int g_failAt = 0;
int g_steps = 0;
bool FailNthStep(const char*) {
    return ++g_steps != g_failAt;
}

class NoteRowsTest : public real_notes::RealNotesTest {
protected:
    void SetUp() override {
        real_notes::RealNotesTest::SetUp();
        shortSide_ = getDefaultPageShortSide();
        longSide_ = getDefaultPageLongSide();
        setDefaultPageWidths(1080, 1920);
        parent_ = std::make_unique<QWidget>();
        parent_->resize(400, 300);
    }
    void TearDown() override {
        Orvi::Doc::SetFaultHook(nullptr);
        SQLiteDBHelper::failNthStatement(0);
        parent_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setDefaultPageWidths(shortSide_, longSide_);
        real_notes::RealNotesTest::TearDown();
    }

    // A real note in the library with the rows the library's refresh gives it, its file dated
    // in the past so that a save is seen as a change.
    std::string LibraryNote(const std::string& name, const real_notes::NoteSpec& spec) {
        const std::string path = RealNote(data() + "/" + name, spec);
        SetTime(path, kOldTime);
        EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kInserted);
        return path;
    }
    static void SetTime(const std::string& path, int64_t seconds) {
        struct timespec times[2] = {{static_cast<time_t>(seconds), 0},
                                    {static_cast<time_t>(seconds), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    std::unique_ptr<NoteHelper> Open(const std::string& path, int pageIndex = 0,
                                     const std::string& password = "") {
        auto helper = std::make_unique<NoteHelper>();
        NoteOpenInfo info;
        info.parent = parent_.get();
        info.canvasRect = Orvi::RectF{0, 0, 400, 300};
        const fs::path p(path);
        info.folder = QString::fromStdString(p.parent_path().string() + "/");
        info.fileName = QString::fromStdString(p.filename().string());
        info.pageIndex = pageIndex;
        info.password = QString::fromStdString(password);
        EXPECT_TRUE(helper->construct(&info)) << path;
        return helper;
    }
    // Points the open note at a new path, as the editor does before a save-as.
    static void Rename(NoteHelper& helper, const std::string& path) {
        const fs::path p(path);
        helper.setCurrentNoteFilePath(QString::fromStdString(p.parent_path().string() + "/"));
        helper.setCurrentNoteFileName(QString::fromStdString(p.filename().string()));
        helper.setCurrentNoteFullPath(QString::fromStdString(path));
    }

public:
    static Orvi::ObjectTextBox* TextBox(const std::string& text) {
        auto* box = static_cast<Orvi::ObjectTextBox*>(
            Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX));
        if (box && !text.empty()) box->SetText(Str(text).get());
        return box;
    }

protected:
    static void AddText(NoteHelper& helper, int page, const std::string& text) {
        ASSERT_TRUE(helper.getPageDoc(page)->AppendObject(TextBox(text)));
        // As the editor does when the page's history tells it of the change.
        helper.setNoteChanged(true);
    }

    // The texts of the path's text rows, "page:text", sorted.
    std::vector<std::string> Texts(const std::string& path) const {
        return Sql("SELECT pageIndex || ':' || text FROM TextInfo WHERE path = '" + path +
                   "' ORDER BY 1");
    }
    // The path's page rows without their thumbnails, by index.
    std::vector<std::string> PageRows(const std::string& path) const {
        return Sql(
            "SELECT pageIndex, pageId, ModifiedTime, ModifiedTimeMMYY FROM PageInfo "
            "WHERE path = '" +
            path + "' ORDER BY pageIndex");
    }
    std::vector<std::string> Thumbnails(const std::string& path) const {
        return Sql("SELECT thumbnailPath FROM PageInfo WHERE path = '" + path +
                   "' ORDER BY pageIndex");
    }
    int RowsOf(const std::string& table, const std::string& path) const {
        return Count("SELECT COUNT(*) FROM " + table + " WHERE path = '" + path + "'");
    }

    // The "page:text" of the text boxes directly on the pages of the note file on disk.
    std::vector<std::string> TextsOnDisk(const std::string& path) {
        std::vector<std::string> texts;
        Orvi::NoteDoc note;
        EXPECT_TRUE(note.Construct(Str(cache()).get(), Str(path).get(), nullptr, 0.0f,
                                   Orvi::NoteDoc::MODE_READ_ONLY));
        for (int i = 0; i < note.GetPageCount(); ++i) {
            const Orvi::ObjectList* objects = note.GetPage(i)->GetObjectList();
            for (int j = 0; objects && j < objects->GetCount(); ++j) {
                const Orvi::ObjectBase* object = objects->Get(j);
                if (object->GetType() != Orvi::ObjectBase::TYPE_TEXT_BOX) continue;
                const std::string text =
                    kavel_test::Utf8(static_cast<const Orvi::ObjectTextBox*>(object)->GetText());
                if (!text.empty()) texts.push_back(std::to_string(i) + ":" + text);
            }
        }
        note.Close(true);
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    std::unique_ptr<QWidget> parent_;
    int shortSide_ = 0, longSide_ = 0;
};

// ---- Saving in place

TEST_F(NoteRowsTest, AnUnchangedNoteWritesNothing) {
    const std::string path = LibraryNote("n.kvx", real_notes::Pages(2));
    auto helper = Open(path);
    const std::string bytes = ReadFile(path);
    const auto rows = Rows();
    const auto thumbs = Thumbs();
    helper->setCoverUpdateFlag(false);
    EXPECT_TRUE(helper->saveNote());
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Thumbs(), thumbs);
    EXPECT_FALSE(helper->getCoverUpdateFlag());
}

TEST_F(NoteRowsTest, ASavedNoteGetsTheRowsOfItsEdits) {
    const std::string path = LibraryNote("n.kvx", real_notes::Pages(2));
    auto helper = Open(path, 1);
    AddText(*helper, 1, "added");
    helper->setCoverUpdateFlag(false);
    EXPECT_TRUE(helper->saveNote());
    EXPECT_FALSE(helper->isNoteChanged());
    EXPECT_TRUE(helper->getCoverUpdateFlag());
    EXPECT_EQ(Texts(path),
              (std::vector<std::string>{"0:text of page 0", "1:added", "1:text of page 1"}));
    FileRecord row;
    ASSERT_TRUE(Live(path, row));
    EXPECT_EQ(row.ModifiedTime, FileInfo::getFileModificationTime(path));
    EXPECT_EQ(row.FileSize, static_cast<int64_t>(fs::file_size(path)));
    EXPECT_EQ(row.InnerNoteCount, 2);
    EXPECT_EQ(row.HasTag, 1);
    // The rows are those the library would read from the file.
    EXPECT_EQ(Texts(path), TextsOnDisk(path));
    // The new thumbnail is a PNG captured from the page, named after the note and page.
    const auto thumbnails = Thumbnails(path);
    ASSERT_EQ(thumbnails.size(), 2u);
    EXPECT_EQ(thumbnails[1].rfind(thumbs() + "/n_1_", 0), 0u) << thumbnails[1];
    EXPECT_EQ(ReadFile(thumbnails[1]).substr(1, 3), "PNG");
}

// The library locked the note while it was open: no page, text or tag row comes back, whether
// written page by page, at save or by the rollback of a discard.
TEST_F(NoteRowsTest, ANoteLockedWhileOpenGetsNoPageTextOrTagRows) {
    const std::string path = LibraryNote("n.kvx", real_notes::Pages(2));
    auto helper = Open(path);
    ASSERT_TRUE(RowRefresh::lockNote(path, "secret"));
    ASSERT_TRUE(FileInfo::isLockedNoteFile(path));
    auto none = [&] {
        return RowsOf("PageInfo", path) + RowsOf("TextInfo", path) + RowsOf("TagInfo", path);
    };
    ASSERT_EQ(none(), 0);
    AddText(*helper, 0, "added");
    EXPECT_TRUE(helper->savePageInfo(0));
    EXPECT_TRUE(helper->addPageInfo(1));
    EXPECT_TRUE(helper->copyPageInfo(0, 1));
    EXPECT_TRUE(helper->removePageInfo(0));
    EXPECT_TRUE(helper->saveTagInfoDb(QString()));
    EXPECT_TRUE(helper->savePageInfoDb());
    EXPECT_EQ(none(), 0);
    helper->discardCurrentNote();
    helper.reset();
    EXPECT_EQ(none(), 0);
}

// A locked note's save writes the archive and its Files row only: locked, with the file's time
// and size, and the values only the unlocked note gives kept.
TEST_F(NoteRowsTest, ALockedNoteWritesTheArchiveAndItsFilesRowOnly) {
    real_notes::NoteSpec spec = real_notes::Pages(2);
    spec.password = "secret";
    const std::string path = LibraryNote("n.kvx", spec);
    FileRecord before;
    ASSERT_TRUE(Live(path, before));
    ASSERT_EQ(before.IsLocked, 1);
    const auto rows = Rows();
    auto helper = Open(path, 0, "secret");
    AddText(*helper, 0, "added");
    const std::string bytes = ReadFile(path);
    EXPECT_TRUE(helper->saveNote());
    EXPECT_NE(ReadFile(path), bytes);
    EXPECT_TRUE(FileInfo::isLockedNoteFile(path));
    FileRecord row;
    ASSERT_TRUE(Live(path, row));
    EXPECT_EQ(row.IsLocked, 1);
    EXPECT_NE(row.ModifiedTime, kOldTime);
    EXPECT_EQ(row.ModifiedTime, FileInfo::getFileModificationTime(path));
    EXPECT_EQ(row.FileSize, static_cast<int64_t>(fs::file_size(path)));
    EXPECT_EQ(row.InnerNoteCount, before.InnerNoteCount);
    EXPECT_EQ(row.HasTag, before.HasTag);
    EXPECT_EQ(RowsOf("PageInfo", path) + RowsOf("TextInfo", path) + RowsOf("TagInfo", path), 0);
    // Nothing but the note's Files row changed.
    auto others = [&](std::vector<std::string> all) {
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [](const std::string& r) { return r.rfind("F|", 0) == 0; }),
                  all.end());
        return all;
    };
    EXPECT_EQ(others(Rows()), others(rows));
}

// The Files row is the one of exactly this path, with 64-bit times.
TEST_F(NoteRowsTest, TheFilesRowIsFoundByExactPathWithWideTimes) {
    const std::string lower = LibraryNote("a.kvx", real_notes::Pages(1));
    const std::string upper = LibraryNote("A.kvx", real_notes::Pages(3));
    FileRecord upperBefore;
    ASSERT_TRUE(Live(upper, upperBefore));
    auto helper = Open(lower);
    const int64_t far = 5'000'000'000;  // past 2038 and past 32 unsigned bits
    SetTime(lower, far);
    EXPECT_TRUE(helper->saveFileDb());
    FileRecord row;
    ASSERT_TRUE(Live(lower, row));
    EXPECT_EQ(row.ModifiedTime, far);
    FileRecord upperAfter;
    ASSERT_TRUE(Live(upper, upperAfter));
    EXPECT_EQ(upperAfter.ModifiedTime, upperBefore.ModifiedTime);
    EXPECT_EQ(upperAfter.InnerNoteCount, 3);
}

// ---- Save-as

TEST_F(NoteRowsTest, SaveAsOutsideTheLibraryWritesTheArchiveOnly) {
    const std::string path = LibraryNote("n.kvx", real_notes::Pages(2));
    auto helper = Open(path);
    AddText(*helper, 0, "added");
    const auto rows = Rows();
    const auto thumbs = Thumbs();
    const std::string outside = dir() / "elsewhere/x.kvx";
    fs::create_directories(fs::path(outside).parent_path());
    Rename(*helper, outside);
    helper->setCoverUpdateFlag(false);
    EXPECT_TRUE(helper->saveNote(QString::fromStdString(path), QString::fromStdString(outside)));
    EXPECT_EQ(helper->getCurrentNoteFullPath().toStdString(), outside);
    EXPECT_FALSE(helper->getCoverUpdateFlag());
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Thumbs(), thumbs);
    EXPECT_EQ(TextsOnDisk(outside).size(), 3u);
}

// Save-as onto a path with a live row: a local row is purged, a cloud-synced one stays as a
// deleted placeholder; either way the new row is the new note's.
TEST_F(NoteRowsTest, SaveAsOntoALiveRowReplacesIt) {
    for (bool synced : {false, true}) {
        SCOPED_TRACE(synced ? "cloud-synced" : "local");
        const std::string source = LibraryNote(synced ? "s1.kvx" : "s0.kvx", real_notes::Pages(2));
        const std::string target = LibraryNote(synced ? "t1.kvx" : "t0.kvx", real_notes::Pages(4));
        if (synced) {
            ASSERT_TRUE(DbManager::updateFileIntColumn(target, DbColumn::AccountType,
                                                       DbValue(std::string(kNimbraAccountType))));
        }
        const int placeholders = Count("SELECT COUNT(*) FROM Files WHERE deleted = 1");
        auto helper = Open(source);
        Rename(*helper, target);
        EXPECT_TRUE(
            helper->saveNote(QString::fromStdString(source), QString::fromStdString(target)));
        FileRecord row;
        ASSERT_TRUE(Live(target, row));
        EXPECT_EQ(row.InnerNoteCount, 2);
        EXPECT_EQ(row.account_type, "local");
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Files WHERE path = '" + target + "'"), 1);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Files WHERE deleted = 1"),
                  placeholders + (synced ? 1 : 0));
        EXPECT_EQ(Texts(target), TextsOnDisk(target));
        EXPECT_EQ(RowsOf("PageInfo", target), 2);
    }
}

// After save-as the old note's rows are those of its last save and the new note's carry the
// edits, with thumbnails copied to names of the new file.
TEST_F(NoteRowsTest, SaveAsLeavesTheOldNoteAsLastSaved) {
    const std::string path = LibraryNote("old.kvx", real_notes::Pages(3));
    const auto oldPages = PageRows(path);
    const auto oldTexts = Texts(path);
    const auto oldThumbs = Thumbnails(path);
    auto helper = Open(path, 1);
    AddText(*helper, 1, "edited");
    ASSERT_TRUE(helper->savePageInfo(1));  // a page row rewritten before the save-as
    const std::string target = data() + "/new.kvx";
    Rename(*helper, target);
    ASSERT_TRUE(helper->saveNote(QString::fromStdString(path), QString::fromStdString(target)));
    EXPECT_EQ(PageRows(path), oldPages);
    EXPECT_EQ(Texts(path), oldTexts);
    EXPECT_EQ(Thumbnails(path), oldThumbs);
    for (const std::string& thumbnail : oldThumbs) EXPECT_TRUE(kavel_test::Exists(thumbnail));
    EXPECT_EQ(Texts(target), TextsOnDisk(target));
    EXPECT_NE(std::find(Texts(target).begin(), Texts(target).end(), "1:edited"),
              Texts(target).end());
    const auto newThumbs = Thumbnails(target);
    ASSERT_EQ(newThumbs.size(), 3u);
    for (size_t i = 0; i < newThumbs.size(); ++i) {
        EXPECT_EQ(newThumbs[i].rfind(thumbs() + "/new_" + std::to_string(i) + "_", 0), 0u)
            << newThumbs[i];
        EXPECT_TRUE(kavel_test::Exists(newThumbs[i]));
    }
    // Every thumbnail file is named by a row: nothing was orphaned.
    EXPECT_EQ(Thumbs().size(), 6u);
    // The baseline now stands under the new path: a discard keeps the saved rows.
    const auto savedTexts = Texts(target);
    helper->discardCurrentNote();
    helper.reset();
    EXPECT_EQ(Texts(target), savedTexts);
    EXPECT_EQ(Texts(path), oldTexts);
}

// The quick-memo window's save: a new note of page 0 alone, added to the library; the note
// itself and its rows stay as they were.
TEST_F(NoteRowsTest, ACopyOfTheFirstPageBecomesANoteOfItsOwn) {
    const std::string path = LibraryNote("memo.kvx", real_notes::Pages(3));
    const std::string copy = data() + "/first.kvx";
    auto helper = Open(path, 2);
    AddText(*helper, 0, "added");
    const std::string bytes = ReadFile(path);
    const auto texts = Texts(path);
    EXPECT_FALSE(helper->saveNote(ControlCore::FirstPageCopy{},
                                  QString::fromStdString(dir() / "none/first.kvx")));
    EXPECT_TRUE(helper->isNoteChanged());
    ASSERT_TRUE(helper->saveNote(ControlCore::FirstPageCopy{}, QString::fromStdString(copy)));
    EXPECT_FALSE(helper->isNoteChanged());
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_EQ(Texts(path), texts);
    FileRecord row;
    ASSERT_TRUE(Live(copy, row));
    EXPECT_EQ(row.InnerNoteCount, 1);
    EXPECT_EQ(TextsOnDisk(copy), (std::vector<std::string>{"0:added", "0:text of page 0"}));
    EXPECT_EQ(Texts(copy), TextsOnDisk(copy));
}

// Deleting the open note removes its file and its rows; a cloud-synced note's row stays as a
// deleted placeholder.
TEST_F(NoteRowsTest, RemovingTheNoteDropsItsFileAndRows) {
    for (bool synced : {false, true}) {
        SCOPED_TRACE(synced ? "cloud-synced" : "local");
        const std::string path = LibraryNote(synced ? "s.kvx" : "l.kvx", real_notes::Pages(2));
        if (synced) {
            ASSERT_TRUE(DbManager::updateFileIntColumn(path, DbColumn::AccountType,
                                                       DbValue(std::string(kNimbraAccountType))));
        }
        const int placeholders = Count("SELECT COUNT(*) FROM Files WHERE deleted = 1");
        auto helper = Open(path);
        EXPECT_FALSE(helper->removeCurrentNoteDoc());
        EXPECT_FALSE(kavel_test::Exists(path));
        FileRecord row;
        EXPECT_FALSE(AnyRow(path, row));
        EXPECT_EQ(RowsOf("PageInfo", path) + RowsOf("TextInfo", path) + RowsOf("TagInfo", path), 0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Files WHERE deleted = 1"),
                  placeholders + (synced ? 1 : 0));
        helper->removeDBCurrentNoteDoc(nullptr);  // nothing
    }
}

// ---- Page rows

// A thumbnail the baseline names is kept when its page is rewritten; one written since is
// replaced; the renewal at save drops what only the old baseline named.
TEST_F(NoteRowsTest, ThumbnailsNamedByTheBaselineAreKept) {
    const std::string path = LibraryNote("n.kvx", real_notes::Pages(1));
    auto helper = Open(path);
    const std::string t0 = Thumbnails(path).at(0);
    ASSERT_TRUE(helper->savePageInfo(0));
    const std::string t1 = Thumbnails(path).at(0);
    EXPECT_NE(t1, t0);
    EXPECT_TRUE(kavel_test::Exists(t0));
    ASSERT_TRUE(helper->savePageInfo(0));
    const std::string t2 = Thumbnails(path).at(0);
    EXPECT_TRUE(kavel_test::Exists(t0));
    EXPECT_FALSE(kavel_test::Exists(t1));
    EXPECT_TRUE(kavel_test::Exists(t2));
    ASSERT_TRUE(helper->savePageInfoDb());
    EXPECT_FALSE(kavel_test::Exists(t0));
    EXPECT_TRUE(kavel_test::Exists(t2));
    EXPECT_EQ(Thumbs().size(), 1u);
}

TEST_F(NoteRowsTest, SavePageInfoCases) {
    const std::string path = LibraryNote("n.kvx", real_notes::Pages(2));
    auto helper = Open(path);
    struct Case {
        const char* what;
        int index;
        bool result;
        bool writes;
    } cases[] = {
        {"index -1", -1, false, false},
        {"index past the last page", 2, false, false},
        {"a page of the note", 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rows = Rows();
        const auto thumbs = Thumbs();
        EXPECT_EQ(helper->savePageInfo(c.index), c.result);
        EXPECT_EQ(Rows() != rows, c.writes);
        EXPECT_EQ(Thumbs() != thumbs, c.writes);
    }
}

// Only text boxes directly on the page with some text get a text row.
TEST_F(NoteRowsTest, EmptyAndContainedTextBoxesGetNoTextRow) {
    real_notes::NoteSpec spec;
    spec.pages.resize(1);
    const std::string path = LibraryNote("n.kvx", spec);
    auto helper = Open(path);
    Orvi::PageDoc* page = helper->getPageDoc(0);
    ASSERT_TRUE(page->AppendObject(TextBox("on the page")));
    ASSERT_TRUE(page->AppendObject(TextBox("")));
    auto* block = static_cast<Orvi::ObjectContainer*>(
        Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_CONTAINER));
    ASSERT_TRUE(block->AppendObject(TextBox("in a container")));
    ASSERT_TRUE(page->AppendObject(block));
    ASSERT_TRUE(helper->savePageInfo(0));
    EXPECT_EQ(Texts(path), (std::vector<std::string>{"0:on the page"}));
}

// A page last edited in February has the month key "February <year>", whatever the locale.
TEST_F(NoteRowsTest, APageEditedInFebruaryHasItsMonthKey) {
    const std::string path = LibraryNote("n.kvx", real_notes::Pages(1));
    // The page's last-edited time as stored, set in the note's kept cache folder, which the next
    // open takes up again.
    int64_t stored = 0;
    {
        Orvi::NoteDoc note;
        ASSERT_TRUE(note.Construct(Str(cache()).get(), Str(path).get(), nullptr, 1080,
                                   Orvi::NoteDoc::MODE_WRITABLE, false));
        stored = note.GetPage(0)->GetLastEditedTime();
        ASSERT_TRUE(note.Close(false));
    }
    const int64_t february = int64_t{1'707'998'400} * 1'000'000;  // 15 February 2024, noon UTC
    int patched = 0;
    for (const auto& entry : fs::recursive_directory_iterator(cache() + "/OrviSDK30")) {
        if (entry.path().extension() != ".page") continue;
        std::string bytes = ReadFile(entry.path().string());
        const std::string from(reinterpret_cast<const char*>(&stored), sizeof stored);
        const size_t at = bytes.find(from);
        if (at == std::string::npos) continue;
        bytes.replace(at, sizeof february,
                      std::string(reinterpret_cast<const char*>(&february), sizeof february));
        kavel_test::WriteFile(entry.path().string(), bytes);
        ++patched;
    }
    ASSERT_EQ(patched, 1);
    auto helper = Open(path);
    ASSERT_EQ(helper->getPageDoc(0)->GetLastEditedTime(), february);
    ASSERT_TRUE(helper->savePageInfo(0));
    ASSERT_TRUE(helper->saveTagInfoDb(QString()));
    EXPECT_EQ(PageRows(path).at(0).substr(PageRows(path).at(0).rfind('|') + 1), "February 2024");
    EXPECT_EQ(Sql("SELECT ModifiedTime FROM TagInfo WHERE path = '" + path + "'"),
              (std::vector<std::string>{"1707998400"}));
}

// Adding, removing and pasting pages move the rows behind them.
TEST_F(NoteRowsTest, AddRemoveAndCopyMoveTheRowsBehind) {
    const std::string path = LibraryNote("n.kvx", real_notes::Pages(3));
    auto helper = Open(path);
    auto ids = [&] {
        return Sql("SELECT pageId FROM PageInfo WHERE path = '" + path + "' ORDER BY pageIndex");
    };
    const auto before = ids();
    ControlCore::CNoteDocHelper* doc = helper->getNoteDocHelper();
    ASSERT_NE(doc->InsertPage(1), nullptr);
    ASSERT_TRUE(helper->addPageInfo(1));
    const std::string added = doc->GetPageIdByIndex(1);
    EXPECT_EQ(ids(), (std::vector<std::string>{before[0], added, before[1], before[2]}));
    ASSERT_TRUE(doc->RemovePage(1));
    ASSERT_TRUE(helper->removePageInfo(1));
    EXPECT_EQ(ids(), before);
    ASSERT_NE(doc->CopyPage(doc->GetPage(2), 0), nullptr);
    ASSERT_TRUE(helper->copyPageInfo(2, 0));
    // The pasted row is the source's (its id) at the target, with a thumbnail of its own.
    EXPECT_EQ(ids(), (std::vector<std::string>{before[2], before[0], before[1], before[2]}));
    const auto thumbnails = Thumbnails(path);
    EXPECT_NE(thumbnails[0], thumbnails[3]);
    EXPECT_EQ(ReadFile(thumbnails[0]), ReadFile(thumbnails[3]));
}

// A discarded note's rows go back to the baseline; the thumbnails made since go with them.
TEST_F(NoteRowsTest, ADiscardRollsTheRowsBack) {
    const std::string path = LibraryNote("n.kvx", real_notes::Pages(2));
    const auto rows = Rows();
    const auto thumbs = Thumbs();
    auto helper = Open(path);
    AddText(*helper, 0, "added");
    ASSERT_TRUE(helper->savePageInfo(0));
    ASSERT_NE(helper->getNoteDocHelper()->InsertPage(2), nullptr);
    ASSERT_TRUE(helper->addPageInfo(2));
    ASSERT_NE(Rows(), rows);
    helper->discardCurrentNote();
    helper.reset();
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Thumbs(), thumbs);
}

// ---- Failures

// Each operation meets a failure at each of its statements in turn: it answers false and the
// rows and thumbnails are as before it; the run that meets none completes.
TEST_F(NoteRowsTest, EveryStatementFailingLeavesTheRowsAsBefore) {
    struct Case {
        const char* what;
        std::function<void(NoteHelper&)> prepare;
        std::function<bool(NoteHelper&)> op;
    };
    const std::string target = data() + "/target.kvx";
    const Case cases[] = {
        {"savePageInfo", nullptr, [](NoteHelper& h) { return h.savePageInfo(1); }},
        {"addPageInfo",
         [](NoteHelper& h) { ASSERT_NE(h.getNoteDocHelper()->InsertPage(1), nullptr); },
         [](NoteHelper& h) { return h.addPageInfo(1); }},
        {"removePageInfo", nullptr, [](NoteHelper& h) { return h.removePageInfo(0); }},
        {"copyPageInfo",
         [](NoteHelper& h) {
             ControlCore::CNoteDocHelper* doc = h.getNoteDocHelper();
             ASSERT_NE(doc->CopyPage(doc->GetPage(0), 1), nullptr);
         },
         [](NoteHelper& h) { return h.copyPageInfo(0, 1); }},
        {"savePageInfoDb", [](NoteHelper& h) { AddText(h, 1, "added"); },
         [](NoteHelper& h) { return h.savePageInfoDb(); }},
        {"saveNote", [](NoteHelper& h) { AddText(h, 1, "added"); },
         [](NoteHelper& h) {
             h.setNoteChanged(true);
             return h.saveNote();
         }},
        {"saveNote (save-as)",
         [&](NoteHelper& h) {
             AddText(h, 1, "added");
             Rename(h, target);
         },
         [&](NoteHelper& h) {
             return h.saveNote(QString::fromStdString(data() + "/n.kvx"),
                               QString::fromStdString(target));
         }},
        {"saveFileDb", [&](NoteHelper&) { SetTime(data() + "/n.kvx", kOldTime + 5); },
         [](NoteHelper& h) { return h.saveFileDb(); }},
        {"saveTagInfoDb",
         [](NoteHelper& h) { ASSERT_TRUE(h.getPageDoc(0)->AddTag(Str("new tag").get())); },
         [](NoteHelper& h) { return h.saveTagInfoDb(QString()); }},
        {"saveAsFileDb",
         [&](NoteHelper&) { fs::copy_file(data() + "/n.kvx", data() + "/other.kvx"); },
         [&](NoteHelper& h) {
             return h.saveAsFileDb(QString::fromStdString(data() + "/other.kvx"));
         }},
        {"saveNote (first page)", nullptr,
         [&](NoteHelper& h) {
             return h.saveNote(ControlCore::FirstPageCopy{},
                               QString::fromStdString(data() + "/first.kvx"));
         }},
        {"saveAsPageInfoDb", nullptr,
         [&](NoteHelper& h) {
             return h.saveAsPageInfoDb(QString::fromStdString(data() + "/n.kvx"),
                                       QString::fromStdString(target));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = LibraryNote("n.kvx", real_notes::Pages(3));
        // The target of the save-as has a live row of its own, purged by the save.
        LibraryNote("target.kvx", real_notes::Pages(1));
        {
            auto helper = Open(path, 1);
            if (c.prepare) c.prepare(*helper);
            const auto rowsBefore = Rows();
            const int result =
                ExpectEveryStatementFailureLeavesRows([&] { return c.op(*helper) ? 1 : 0; });
            EXPECT_EQ(result, 1);
            EXPECT_NE(Rows(), rowsBefore);
            // Every thumbnail left is named by a row.
            for (const auto& [file, bytes] : Thumbs())
                EXPECT_GE(
                    Count("SELECT COUNT(*) FROM PageInfo WHERE thumbnailPath = '" + file + "'") +
                        Count("SELECT COUNT(*) FROM TempPageInfo WHERE thumbnailPath = '" + file +
                              "'"),
                    1)
                    << file;
        }
        // Next case: a library of its own.
        DbManager::closeThreadConnection();
        fs::remove(dbPath());
        fs::remove_all(data());
        fs::remove_all(thumbs());
        fs::remove_all(cache() + "/OrviSDK30");
        fs::create_directories(cache() + "/OrviSDK30");
        fs::create_directories(data());
        fs::create_directories(thumbs());
        if (HasFailure()) return;
    }
}

// The rollback of a discard meets a failure at each of its statements in turn: the rows stay
// as they were before it.
TEST_F(NoteRowsTest, EveryStatementFailingInTheRollbackLeavesTheRows) {
    const std::string path = LibraryNote("n.kvx", real_notes::Pages(2));
    const auto baseline = Rows();
    const auto baselineThumbs = Thumbs();
    const auto baselinePages = Pages(path);
    std::vector<TextInfoRecord> baselineTexts;
    ASSERT_TRUE(DbManager::searchTextInfo(path, nullptr, false, baselineTexts));
    for (int n = 1; n < 200; ++n) {
        SCOPED_TRACE(n);
        auto helper = Open(path);
        AddText(*helper, 0, "added");
        ASSERT_TRUE(helper->savePageInfo(0));
        const auto edited = Rows();
        helper->discardCurrentNote();
        SQLiteDBHelper::failNthStatement(n);
        helper.reset();
        const bool fired = SQLiteDBHelper::statementsBeforeFailure() == 0;
        SQLiteDBHelper::failNthStatement(0);
        if (!fired) {
            EXPECT_EQ(Rows(), baseline);
            EXPECT_GT(n, 3);
            return;
        }
        const auto now = Rows();
        // The rollback either ran whole or not at all.
        EXPECT_TRUE(now == edited || now == baseline);
        // Back to the baseline for the next run.
        DbManager::deleteTempPageInfo(path);
        ASSERT_TRUE(DbManager::deletePageInfo(path));
        ASSERT_TRUE(DbManager::insertPageInfoList(baselinePages));
        ASSERT_TRUE(DbManager::deleteTextInfo(path));
        for (const TextInfoRecord& text : baselineTexts)
            ASSERT_TRUE(DbManager::insertTextInfo(text));
        for (const auto& [file, bytes] : Thumbs())
            if (!baselineThumbs.count(file)) fs::remove(file);
        ASSERT_EQ(Rows(), baseline);
        if (HasFailure()) return;
    }
    ADD_FAILURE() << "the rollback never completed";
}

// The archive save fails at each of its steps in turn: no row is written, the note on disk is
// the old one, and the editor still has the changes to save.
TEST_F(NoteRowsTest, AFailedArchiveSaveWritesNoRowAndKeepsTheChangedFlag) {
    const std::string path = LibraryNote("n.kvx", real_notes::Pages(2));
    // The save-as target has a live row of its own, which only a saved archive replaces.
    const std::string target = LibraryNote("target.kvx", real_notes::Pages(1));
    const std::string targetBytes = ReadFile(target);
    for (bool saveAs : {false, true}) {
        SCOPED_TRACE(saveAs ? "save-as" : "in place");
        auto helper = Open(path, 1);
        AddText(*helper, 1, "added");
        if (saveAs) Rename(*helper, target);
        const std::string bytes = ReadFile(path);
        const auto rows = Rows();
        const auto thumbs = Thumbs();
        bool saved = false;
        for (int n = 1; n < 100 && !saved; ++n) {
            SCOPED_TRACE(n);
            g_steps = 0;
            g_failAt = n;
            helper->setNoteChanged(true);
            helper->setCoverUpdateFlag(false);
            Orvi::Doc::SetFaultHook(FailNthStep);
            saved = saveAs ? helper->saveNote(QString::fromStdString(path),
                                              QString::fromStdString(target))
                           : helper->saveNote();
            Orvi::Doc::SetFaultHook(nullptr);
            if (saved) break;
            EXPECT_TRUE(helper->isNoteChanged());
            EXPECT_FALSE(helper->getCoverUpdateFlag());
            EXPECT_EQ(ReadFile(path), bytes);
            EXPECT_EQ(ReadFile(target), targetBytes);
            EXPECT_EQ(Rows(), rows);
            EXPECT_EQ(Thumbs(), thumbs);
            if (HasFailure()) return;
        }
        EXPECT_TRUE(saved);
        EXPECT_FALSE(helper->isNoteChanged());
        EXPECT_EQ(Texts(saveAs ? target : path), TextsOnDisk(saveAs ? target : path));
    }
}

// ---- Killed saves

// The saves a killed process runs, and the one on a full disk, each in a fresh copy of this
// program (kavel_test/KilledRuns.h) that opens the note, edits it, arms the kill (or limits the
// file size) and saves.
constexpr const char* kKillRunEnv = "KAVEL_NOTE_ROWS_KILL_RUN";

// One save, in the forked copy: ends the process (or is killed).
[[noreturn]] void SaveAndEnd(const ProgramPaths& paths, const std::string& path,
                             const std::string& target, int killPoint) {
    QWidget parent;
    parent.resize(400, 300);
    NoteHelper helper;
    NoteOpenInfo info;
    info.parent = &parent;
    info.canvasRect = Orvi::RectF{0, 0, 400, 300};
    info.folder = QString::fromStdString(paths.dataRoot + "/");
    info.fileName = QString::fromStdString(fs::path(path).filename().string());
    info.pageIndex = 1;
    if (!helper.construct(&info)) ::_exit(3);
    const std::string text = killPoint == 0 ? std::string(4096, 'x') : "edited";
    if (!helper.getPageDoc(1)->AppendObject(NoteRowsTest::TextBox(text))) ::_exit(4);
    helper.setNoteChanged(true);
    if (!target.empty()) {
        info.fileName = QString::fromStdString(fs::path(target).filename().string());
        helper.setCurrentNoteFileName(info.fileName);
        helper.setCurrentNoteFullPath(QString::fromStdString(target));
    }
    if (killPoint == 0) {
        // A disk that takes no more bytes: files stop growing past 1 KB.
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    } else {
        kavel_test::g_killPointsLeft = killPoint;
        Orvi::Doc::SetFaultHook(kavel_test::KillAtPoint);
    }
    const bool ok = target.empty() ? helper.saveNote()
                                   : helper.saveNote(QString::fromStdString(path),
                                                     QString::fromStdString(target));
    if (killPoint == 0) ::_exit(ok ? 2 : helper.isNoteChanged() ? 0 : 3);
    ::_exit(ok ? 0 : 5);
}

// Not a test of its own (switched off, so the test runs never start it): the entry of the
// program the killed-save tests start.
TEST(NoteRowsKilledSave, DISABLED_Run) {
    // "<root>|<note>|<target or empty>|<kill point, 0 for a full disk>"
    kavel_test::ServeKilledRuns(kKillRunEnv, [](const std::string& run) {
        std::vector<std::string> parts;
        std::string rest = run;
        for (size_t bar; (bar = rest.find('|')) != std::string::npos; rest = rest.substr(bar + 1))
            parts.push_back(rest.substr(0, bar));
        parts.push_back(rest);
        ASSERT_EQ(parts.size(), 4u);
        const std::string root = parts[0];
        ProgramPaths paths;
        paths.dataRoot = root + "/Data";
        paths.trashFolder = root + "/Trash";
        paths.scribletFolder = paths.dataRoot + "/Scriblet";
        paths.thumbnailCache = root + "/thumbs";
        paths.cacheFolder = root + "/cache";
        setProgramPaths(paths);
        DbManager::setDatabasePath(root + "/Kavel/Kavel.db");
        Orvi::System::SetSDKCacheDirectoryPath((paths.cacheFolder + "/OrviSDK30").c_str());
        Orvi::System::SetScreenSize(1080, 1920);
        setDefaultPageWidths(1080, 1920);
        SaveAndEnd(paths, parts[1], parts[2], std::atoi(parts[3].c_str()));
    });
}

// Runs that save in a fresh copy of this program: its exit status, or minus the signal that
// ended it.
int SaveInAFreshProgram(const std::string& root, const std::string& path, const std::string& target,
                        int killPoint) {
    return kavel_test::RunKilledChild(
        kKillRunEnv, root + "|" + path + "|" + target + "|" + std::to_string(killPoint),
        "NoteRowsKilledSave.DISABLED_Run");
}

// A disk that takes no more bytes: the save fails, the note and its rows are as they were and the
// editor still has the changes to save.
TEST_F(NoteRowsTest, ASaveOnAFullDiskFailsAndWritesNoRow) {
    const std::string path = LibraryNote("n.kvx", real_notes::Pages(2));
    const std::string bytes = ReadFile(path);
    const auto rows = Rows();
    const auto thumbs = Thumbs();
    EXPECT_EQ(SaveInAFreshProgram(dir().path(), path, "", 0), 0);
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Thumbs(), thumbs);
}

// The process is killed at each step of a save and of a save-as: each note file is the old note
// or the new one, whole, and after the refresh the next start runs the rows are those of the
// notes on disk. Killed after the rename, the new note has the old rows until that refresh.
TEST_F(NoteRowsTest, AKilledSaveLeavesAWholeNoteAndRowsTheRefreshMends) {
    const std::string path = LibraryNote("n.kvx", real_notes::Pages(2));
    const std::string target = data() + "/copy.kvx";
    const std::string original = ReadFile(path);
    const auto oldTexts = Texts(path);
    for (bool saveAs : {false, true}) {
        SCOPED_TRACE(saveAs ? "save-as" : "in place");
        const std::string saved = saveAs ? target : path;
        bool finished = false;
        int killedNew = 0;
        for (int n = 1; n < 80 && !finished; ++n) {
            SCOPED_TRACE(n);
            const auto rows = Rows();
            const int end = SaveInAFreshProgram(dir().path(), path, saveAs ? target : "", n);
            ASSERT_TRUE(end == 0 || end == -SIGKILL) << end;
            finished = end == 0;
            // The files themselves are checked, not the cache the killed process left.
            fs::remove_all(cache() + "/OrviSDK30");
            fs::create_directories(cache() + "/OrviSDK30");
            DbManager::deleteTempPageInfo(path);
            if (saveAs) {
                EXPECT_EQ(ReadFile(path), original);
            }
            const bool isNew = kavel_test::Exists(saved) && ReadFile(saved) != original;
            if (!finished) {
                EXPECT_EQ(Rows(), rows);  // nothing of the killed save's rows
                if (isNew) ++killedNew;
            }
            if (isNew) {
                const auto texts = TextsOnDisk(saved);
                EXPECT_NE(std::find(texts.begin(), texts.end(), "1:edited"), texts.end());
            } else if (kavel_test::Exists(saved)) {
                EXPECT_EQ(TextsOnDisk(saved), oldTexts);
            }
            // The refresh of the next start.
            RowRefresh::refreshFileRecord(path);
            if (kavel_test::Exists(target)) RowRefresh::refreshFileRecord(target);
            EXPECT_EQ(Texts(path), TextsOnDisk(path));
            EXPECT_EQ(RowsOf("PageInfo", path), 2);
            if (kavel_test::Exists(target)) {
                EXPECT_EQ(Texts(target), TextsOnDisk(target));
                EXPECT_EQ(RowsOf("PageInfo", target), 2);
            }
            // Back to the old note for the next run.
            kavel_test::WriteFile(path, original);
            SetTime(path, kOldTime + n);
            RowRefresh::refreshFileRecord(path);
            FileDbOperation::fileDeleteComplete(target);
            // What a killed save left beside the notes goes too.
            for (const auto& entry : fs::directory_iterator(data()))
                if (entry.path() != path && entry.is_regular_file()) fs::remove(entry.path());
            if (HasFailure()) return;
        }
        EXPECT_TRUE(finished);
        EXPECT_GE(killedNew, 1);
    }
}

}  // namespace
