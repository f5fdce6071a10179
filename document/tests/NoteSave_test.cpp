// Saving notes: what the archive holds and in which order, the emergency save, files carried
// over from the previous archive, a failed save that puts back only its own backups, and a save
// killed at every step.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NoteDoc/NoteDocImpl.h"
#include "NoteDoc/NoteSaveSteps.h"
#include "ZipArchives.h"
#include "_EndTag/EndTag.h"
#include "_EndTag/ReplaceFile.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "_Zip/Zip.h"
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/Files.h"
#include "kavel_test/KillAtPoint.h"
#include "kavel_test/Pictures.h"
#include "kavel_test/Shell.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ByteArrayOutputStream.h"
#include "orvi/Error.h"
#include "orvi/FileOutputStream.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

using namespace Orvi;
using namespace Orvi::ErrorCodes;
using kavel_test::Q;
using kavel_test::ReadFile;
using kavel_test::Shell;
using kavel_test::Str;
using kavel_test::Utf8;
using kavel_test::WriteFile;

namespace {

namespace fs = std::filesystem;

// Every test works in a temporary directory of its own, and the process-wide settings it changes
// are put back afterwards. Notes keep their working files under OrviSDK30 in the app folder of
// that directory, so a test that wants to prove what the archive alone holds deletes or renames
// that folder before it opens the note again.
class NoteSaveTest : public ::testing::Test {
protected:
    // The current settings are read before the first one is changed, because they belong to the
    // process and not to the fixture: a test that runs later in the same program would otherwise
    // inherit a cache path whose directory is gone.
    void SetUp() override {
        before_ = System::GetSDKCacheDirectoryPath();
        screenWidth_ = System::GetScreenWidth();
        screenHeight_ = System::GetScreenHeight();
        ASSERT_TRUE(System::SetSDKCacheDirectoryPath(dir.path().c_str()));
        System::SetScreenSize(1080, 1920);
        fs::create_directories(dir / "app");
        appPath = Str(dir / "app");
        // The setter hands back the value it replaces. That return value is the one copy of the
        // old margin, and TearDown passes it to the same setter again.
        margin_ = Doc::SetSettledFileMargin(0);
    }
    // The fault hook goes first. A test that stops at a failed ASSERT between installing and
    // clearing its hook would otherwise leave it active, and saves in the tests that follow would
    // fail or be killed for no visible reason.
    void TearDown() override {
        Doc::SetFaultHook(nullptr);
        Doc::SetSettledFileMargin(margin_);
        System::SetSDKCacheDirectoryPath(before_.c_str());
        System::SetScreenSize(screenWidth_, screenHeight_);
    }

    // A new note with pages and an application name.
    void MakeNote(NoteDoc& note, int pages) {
        // A failed ASSERT in here leaves this helper and not the test that called it, so later
        // checks in the test may fail as a consequence. When several failures are reported, the
        // first one is the one to read.
        ASSERT_TRUE(note.Construct(appPath.get(), 1080, 1920));
        for (int i = 0; i < pages; ++i) ASSERT_NE(note.AppendPage(), nullptr);
        ASSERT_TRUE(note.SetAppName(Str("Kavel").get()));
    }
    // Returns the result of Construct and asserts nothing, so it also serves tests that expect a
    // refusal, such as a wrong password, and child processes that turn a failure into an exit
    // code. Without a password a null pointer is passed, not an empty string.
    bool Open(NoteDoc& note, const std::string& path, const char* password = nullptr) {
        auto p = Str(path);
        auto pw = password ? Str(password) : nullptr;
        return note.Construct(appPath.get(), p.get(), pw.get(), 1080, NoteDoc::MODE_WRITABLE,
                              false);
    }
    // Ask for the folder anew after a save rather than keeping the earlier answer: the first save
    // of a new note moves its files to another folder, and a path taken before it then points at
    // nothing.
    static std::string Folder(const NoteDoc& note) {
        String path;
        path.Construct();
        EXPECT_TRUE(note.GetInternalDirectory(&path));
        return Utf8(path);
    }
    // The names come in the order of the central directory, which is the order the tests compare.
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value; an
    // unreadable archive gives an empty or partial list besides the failure.
    static std::vector<std::string> EntryNames(const std::string& path) {
        std::vector<zip_test::CentralEntry> entries;
        EXPECT_TRUE(zip_test::ReadCentral(ReadFile(path), &entries));
        std::vector<std::string> names;
        for (auto& e : entries) names.push_back(e.name);
        return names;
    }

    // Must stay declared above notePath. Members are initialised in the order of their declaration
    // and notePath is built from dir; for the same reason the directory is destroyed after the
    // members that follow it.
    kavel_test::TempDir dir;
    std::unique_ptr<String> appPath;
    const std::string notePath = dir / "note.kvx";

private:
    std::string before_;
    int screenWidth_ = 0, screenHeight_ = 0;
    int64_t margin_ = 0;
};

TEST_F(NoteSaveTest, ArchiveHoldsTheNoteInOrderWithTheEndTagLastAndReopensEqual) {
    NoteDoc note;
    MakeNote(note, 3);
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(Utf8(*note.GetPage(i)->GetId()));
    // Taken before the save, since afterwards the note reports its new folder and the old path
    // could not be learned from it any more.
    const std::string oldFolder = Folder(note);
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    EXPECT_FALSE(note.IsChanged());
    // A never-saved note moves to the folder of its path.
    EXPECT_NE(Folder(note), oldFolder);
    // The files are moved and not copied: once the save is done, nothing may remain under the
    // folder the unsaved note used.
    EXPECT_FALSE(fs::exists(oldFolder));

    const std::vector<std::string> names = EntryNames(notePath);
    // Three pages, the header and the end tag make five, so seven asks for at least two further
    // entries between the pages and the header. The check also comes before the indexing below,
    // which would read past the vector on a short archive.
    ASSERT_GE(names.size(), 7u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(names[size_t(i)], ids[size_t(i)] + ".page");
    EXPECT_EQ(names.back(), "end_tag.bin");
    EXPECT_EQ(names[names.size() - 2], "note.note");
    for (const std::string& n : names) {
        EXPECT_EQ(n.find(".bak"), std::string::npos) << n;
        EXPECT_NE(n, ".nomedia");
        EXPECT_NE(n, "state.dat");
        EXPECT_NE(n, "size.data");
        EXPECT_NE(n, ".notepath");
        // rfind with position 0 can match at the start alone, so it returns 0 exactly when the
        // name begins with the prefix. Working files such as backups, state files and the canvas
        // folder stay in the cache and must not travel with the note.
        EXPECT_NE(n.rfind("canvas/", 0), 0u) << n;
    }
    // The end tag entry is the bytes after the end record.
    const std::string bytes = ReadFile(notePath);
    // An end record without a comment is 22 bytes long, so everything from end + 22 to the end of
    // the file is the raw tag. The tag is thus present twice, as the last entry of the archive and
    // as the trailing bytes, and both stem from the same file in the cache folder.
    const size_t end = zip_test::FindEndRecord(bytes);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(bytes.substr(end + 22), ReadFile(Folder(note) + "/end_tag.bin"));
    EXPECT_EQ(Shell("unzip -qq -t " + Q(notePath) + " >/dev/null 2>&1"), 0);
    EXPECT_TRUE(NoteFile::IsValid(Str(notePath).get()));
    ASSERT_TRUE(note.Close(true));

    NoteDoc again;
    ASSERT_TRUE(Open(again, notePath));
    ASSERT_EQ(again.GetPageCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Utf8(*again.GetPage(i)->GetId()), ids[size_t(i)]);
    ASSERT_NE(again.GetAppName(), nullptr);
    EXPECT_EQ(Utf8(*again.GetAppName()), "Kavel");
    // Saving to its own path rewrites the archive and keeps the folder.
    const std::string folder = Folder(again);
    // The page is added so that this second save has something to write. Since the note already
    // lives in the folder that belongs to this path, the folder must stay the same, unlike after
    // the first save above.
    ASSERT_NE(again.AppendPage(), nullptr);
    ASSERT_TRUE(again.Save(Str(notePath).get()));
    EXPECT_EQ(Folder(again), folder);
    // The save uses a scratch name beside the target, and it must be gone once the save has
    // succeeded.
    EXPECT_FALSE(fs::exists(notePath + ".tmp"));
    ASSERT_TRUE(again.Close(true));
    NoteDoc third;
    ASSERT_TRUE(Open(third, notePath));
    EXPECT_EQ(third.GetPageCount(), 4);
    third.Close(true);
}

TEST_F(NoteSaveTest, LockedNoteEncryptsEveryEntryAndReadsBackWithItsPassword) {
    {
        // The note is made and closed in a scope of its own, because Lock works on the file at the
        // path and not on an open note.
        NoteDoc note;
        MakeNote(note, 2);
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        note.Close(true);
    }
    ASSERT_TRUE(NoteFile::Lock(appPath.get(), Str(notePath).get(), Str("pw").get()));
    NoteDoc note;
    ASSERT_TRUE(Open(note, notePath, "pw"));
    ASSERT_NE(note.AppendPage(), nullptr);
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    const std::string firstPage = Utf8(*note.GetPage(0)->GetId()) + ".page";
    // Gives the bytes of one entry exactly as they lie in the file, still compressed and
    // encrypted. Equal results before and after a save therefore mean that the entry was copied,
    // while a new packing would differ even for the same content.
    auto storedBytes = [&](const std::string& name) {
        const std::string bytes = ReadFile(notePath);
        // The central entry holds the offset of the local header. That header has 30 fixed bytes
        // followed by the name, so for note.note with its 9 characters the data begins 39 bytes
        // after the offset. The sum has no term for an extra field.
        std::vector<zip_test::CentralEntry> entries;
        EXPECT_TRUE(zip_test::ReadCentral(bytes, &entries));
        for (auto& e : entries)
            if (e.name == name) return bytes.substr(e.offset + 30 + name.size(), e.compressedSize);
        // An unknown name yields an empty string, which is why the first result is checked for
        // being non-empty: two missing entries would otherwise compare as equal and pass for a
        // copy.
        return std::string();
    };
    const std::string before = storedBytes(firstPage), header = storedBytes("note.note");
    ASSERT_FALSE(before.empty());
    // The second save copies the unchanged page as stored (a packing would draw a new random
    // encryption header) and packs the rewritten header anew.
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    EXPECT_EQ(storedBytes(firstPage), before);
    EXPECT_NE(storedBytes("note.note"), header);
    note.Close(true);
    std::vector<zip_test::CentralEntry> entries;
    ASSERT_TRUE(zip_test::ReadCentral(ReadFile(notePath), &entries));
    // Bit 0 of an entry's general purpose flags marks it as encrypted. This note has no cover
    // picture, so the check can cover every entry without an exception.
    for (auto& e : entries) EXPECT_EQ(e.flag & 1, 1) << e.name;
    EXPECT_EQ(Shell("unzip -qq -t -P pw " + Q(notePath) + " >/dev/null 2>&1"), 0);
    // The wrong password has to fail as well. If it passed, the success with the right one would
    // say nothing about the entries being encrypted.
    EXPECT_NE(Shell("unzip -qq -t -P wrong " + Q(notePath) + " >/dev/null 2>&1"), 0);
    NoteDoc again;
    ASSERT_TRUE(Open(again, notePath, "pw"));
    EXPECT_EQ(again.GetPageCount(), 3);
    again.Close(true);
}

TEST_F(NoteSaveTest, UnchangedFilesAreCopiedFromThePreviousArchiveAndChangedOnesAreNot) {
    NoteDoc note;
    MakeNote(note, 3);
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    std::vector<zip_test::CentralEntry> first;
    ASSERT_TRUE(zip_test::ReadCentral(ReadFile(notePath), &first));

    // A page file rewritten behind the note's back (as unloading a page does) is packed anew.
    const std::string folder = Folder(note);
    const std::string pageFile = folder + "/" + Utf8(*note.GetPage(1)->GetId()) + ".page";
    const std::string pageBytes = ReadFile(pageFile);
    // Writing a second file and renaming it over the first puts a different file under the same
    // name instead of changing the old one in place. The added text also makes it seven bytes
    // longer, so the page file differs from what the first save packed in more than its content.
    WriteFile(pageFile + ".new", pageBytes + "changed");
    fs::rename(pageFile + ".new", pageFile);
    ASSERT_NE(note.AppendPage(), nullptr);
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    std::vector<zip_test::CentralEntry> second;
    ASSERT_TRUE(zip_test::ReadCentral(ReadFile(notePath), &second));
    // The appended page accounts for the one additional entry. The rewritten page keeps its name
    // and must not turn up a second time.
    ASSERT_EQ(second.size(), first.size() + 1);
    // The rewritten page's entry has its new bytes.
    const std::string out = dir / "x";
    // Unpacking with an outside tool reads the entry as a user of the archive would. Comparing
    // with the cache file alone could not show whether the archive received the new bytes or the
    // older entry.
    ASSERT_EQ(Shell("unzip -qq -o " + Q(notePath) + " -d " + Q(out) + " >/dev/null 2>&1"), 0);
    EXPECT_EQ(ReadFile(out + "/" + fs::path(pageFile).filename().string()), pageBytes + "changed");
    note.Close(true);
    NoteDoc again;
    ASSERT_TRUE(Open(again, notePath));
    EXPECT_EQ(again.GetPageCount(), 4);
    again.Close(true);
}

TEST_F(NoteSaveTest, RefusalsLeaveEverythingAsItWas) {
    NoteDoc note;
    MakeNote(note, 1);
    const std::string folder = Folder(note);
    struct Case {
        const char* path;
        unsigned long code;
    };
    // An emergency name must be a single plain name. The cases cover an empty path, names with a
    // slash or a backslash, the parent folder itself and a path that would climb out of the
    // folder; each must be refused before any file is touched.
    const Case cases[] = {
        {"", E_INVALID_ARG},
        {"orvi-temp://a/b", E_INVALID_ARG},
        {"orvi-temp://..", E_INVALID_ARG},
        {"orvi-temp://x\\y", E_INVALID_ARG},
        {"orvi-temp://../escape", E_INVALID_ARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(note.Save(Str(c.path).get()));
        EXPECT_EQ(Error::GetError(), c.code);
        // A refused save must not have switched the note to another folder, or the next valid save
        // would work on files that are not there.
        EXPECT_EQ(Folder(note), folder);
    }
    // Save is overloaded for a path and for a stream, so a bare nullptr would not tell the
    // compiler which one is meant. The cast selects the path version.
    EXPECT_FALSE(note.Save(static_cast<const String*>(nullptr)));
    EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    EXPECT_FALSE(fs::exists(dir / "escape"));

    // A note that was not constructed has no pages or folder to save. It reports an invalid state,
    // which sets it apart from the invalid argument reported for a bad path.
    NoteDoc empty;
    EXPECT_FALSE(empty.Save(Str(notePath).get()));
    EXPECT_EQ(Error::GetError(), E_INVALID_STATE);

    // A read-only note is never saved.
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    note.Close(true);
    // The bytes are kept because the error code alone does not show that the file was left
    // untouched; the comparison after the refused save does.
    const std::string saved = ReadFile(notePath);
    NoteDoc readOnly;
    ASSERT_TRUE(readOnly.Construct(appPath.get(), Str(notePath).get(), nullptr, 1080,
                                   NoteDoc::MODE_READ_ONLY, false));
    EXPECT_FALSE(readOnly.Save(Str(notePath).get()));
    EXPECT_EQ(Error::GetError(), E_INVALID_STATE);
    EXPECT_EQ(ReadFile(notePath), saved);
    readOnly.Close(true);
}

TEST_F(NoteSaveTest, EmergencySaveKeepsTheFolderUnderItsNameAndReopens) {
    NoteDoc note;
    MakeNote(note, 2);
    ASSERT_TRUE(note.Save(Str("orvi-temp://crash1").get()));
    const std::string kept = dir / "app/OrviSDK30/temp@@crash1";
    EXPECT_EQ(Folder(note), kept);
    EXPECT_TRUE(fs::exists(kept + "/note.note"));
    EXPECT_FALSE(fs::exists(dir / "app/OrviSDK30/crash1"));
    // Closing with false leaves the folder in place. It has to survive, since the next open finds
    // the note by the same emergency name in exactly this folder.
    note.Close(false);
    NoteDoc again;
    ASSERT_TRUE(Open(again, "orvi-temp://crash1"));
    EXPECT_EQ(again.GetPageCount(), 2);
    again.Close(true);
}

// The fault hook fails the step named here once.
const char* g_failStep = nullptr;
// The result tells the save whether to go on: false makes the named step fail, true lets it pass.
// With a null name every step passes. The name stays set after a test, so what ends the failures
// is removing the hook.
bool FailStep(const char* step) {
    return !(g_failStep && std::strcmp(step, g_failStep) == 0);
}

TEST_F(NoteSaveTest, AFailedSavePutsBackOnlyTheBackupsItMadeAndKeepsTheArchive) {
    NoteDoc note;
    MakeNote(note, 2);
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    const std::string archive = ReadFile(notePath);
    const std::string folder = Folder(note);
    const std::string idList = ReadFile(folder + "/pageIdInfo.dat");
    // An old backup beside a page this save does not rewrite must stay where it is.
    const std::string page0 = folder + "/" + Utf8(*note.GetPage(0)->GetId()) + ".page";
    const std::string page0Bytes = ReadFile(page0);
    // This backup is planted as bait. Page 0 is not changed in this test, so the save makes no
    // backup of it; a rollback that restored every .bak file it found would overwrite the good
    // page with this text.
    WriteFile(page0 + ".bak", "an older version");

    // The three steps lie at different stages of a save. Each round adds one page and then fails,
    // and the pages pile up in the open note: 2 at the start and 3 from the rounds give the 5
    // expected at the end.
    for (const char* step : {"media", "note.note", "packed"}) {
        SCOPED_TRACE(step);
        ASSERT_NE(note.AppendPage(), nullptr);
        g_failStep = step;
        Doc::SetFaultHook(FailStep);
        EXPECT_FALSE(note.Save(Str(notePath).get()));
        // Cleared at once, because the next round appends a page and writes files before it names
        // its own step; a hook left in place would act on that as well.
        Doc::SetFaultHook(nullptr);
        EXPECT_EQ(ReadFile(notePath), archive);
        EXPECT_EQ(ReadFile(page0), page0Bytes);
        EXPECT_EQ(ReadFile(page0 + ".bak"), "an older version");
        // After a failure at the last of the three steps the note's files are already written, so
        // the note itself need not count as changed any more and the check is waived there. For
        // the two earlier steps the changed flag must survive.
        EXPECT_TRUE(note.IsChanged() || std::strcmp(step, "packed") == 0);
    }
    (void)idList;
    // The next save succeeds with all pages.
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    note.Close(true);
    NoteDoc again;
    ASSERT_TRUE(Open(again, notePath));
    EXPECT_EQ(again.GetPageCount(), 5);
    again.Close(true);
}

TEST_F(NoteSaveTest, APageFilePutBackByAFailedSaveIsWrittenByTheNextSave) {
    NoteDoc note;
    MakeNote(note, 2);
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    PageDoc* page = note.GetPage(1);
    // An object is added so that the page file really has to be rewritten. With an unchanged page
    // the save would have no older file to put back, and the case would not arise.
    ObjectBase* box = PageDoc::CreateObject(ObjectBase::TYPE_TEXT_BOX);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(page->AppendObject(box));
    // The page's file is written, then a later step fails and its older file goes back: the
    // page must count as unsaved again.
    g_failStep = "note.note";
    Doc::SetFaultHook(FailStep);
    EXPECT_FALSE(note.Save(Str(notePath).get()));
    Doc::SetFaultHook(nullptr);
    // If the page still counted as saved, the next save would skip it and pack the restored older
    // file: the archive would then hold a page without the text box while the open note showed
    // one.
    EXPECT_TRUE(page->IsChanged());
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    note.Close(true);
    // With the cache folder gone, the count below can come from the archive alone. A text box that
    // had reached the folder but not the note would be found out here.
    fs::remove_all(dir / "app/OrviSDK30");
    NoteDoc again;
    ASSERT_TRUE(Open(again, notePath));
    EXPECT_EQ(again.GetPage(1)->GetObjectCount(true), 1);
    again.Close(true);
}

TEST_F(NoteSaveTest, KilledAtEveryStepTheOldNoteOrTheNewOneIsThereWhole) {
    {
        NoteDoc note;
        MakeNote(note, 2);
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        note.Close(false);
    }
    // Serves two purposes: it tells after each kill whether the file was replaced, and it resets
    // the file so that every round begins from the same two-page note.
    const std::string original = ReadFile(notePath);
    bool finished = false;
    int killedNew = 0;
    // Round n kills the child at its nth fault point, so the rounds walk through the save step by
    // step. Once n is larger than the number of points, the child runs to its end and the loop
    // stops; 60 is an upper limit, and running into it leaves finished false and fails the test.
    for (int n = 1; n < 60 && !finished; ++n) {
        SCOPED_TRACE(n);
        // The child reports an ordinary exit as its code and a death by signal as the negative
        // signal number. The codes 3, 4 and 5 separate a failed open, a failed append and a failed
        // save, and each of them stops the test at the assertion below.
        const int end = kavel_test::RunInChild([&] {
            NoteDoc note;
            if (!Open(note, notePath)) ::_exit(3);
            if (!note.AppendPage()) ::_exit(4);
            // The counter and the hook are set after the open and the append. These pass through
            // steps of their own, and the counting is meant to start with the first step of the
            // save.
            kavel_test::g_killPointsLeft = n;
            Doc::SetFaultHook(kavel_test::KillAtPoint);
            const bool ok = note.Save(Str(notePath).get());
            ::_exit(ok ? 0 : 5);
        });
        ASSERT_TRUE(end == 0 || end == -SIGKILL) << end;
        finished = end == 0;
        // Read before the check opens the note, so that the comparison sees the file as the killed
        // process left it.
        const std::string now = ReadFile(notePath);
        // The archive itself is checked, not the cache folder the killed process left.
        fs::remove_all(dir / "app/OrviSDK30");
        NoteDoc check;
        ASSERT_TRUE(Open(check, notePath)) << "the note no longer opens";
        // An unchanged file must open with the 2 old pages, a changed one with all 3. There is no
        // third outcome: a file that is half of either would fail to open or show another count.
        if (now == original) {
            EXPECT_EQ(check.GetPageCount(), 2);
        } else {
            EXPECT_EQ(check.GetPageCount(), 3);
            ++killedNew;
            EXPECT_EQ(Shell("unzip -qq -t " + Q(notePath) + " >/dev/null 2>&1"), 0);
        }
        check.Close(true);
        // Back to the two-page archive and no cache folder. Otherwise a round that got past the
        // replacement would leave three pages, and the next child would append a fourth.
        WriteFile(notePath, original);
        fs::remove_all(dir / "app/OrviSDK30");
    }
    EXPECT_TRUE(finished);
    EXPECT_GE(killedNew, 1);  // killed after the rename
}

}  // namespace

namespace {

TEST_F(NoteSaveTest, AttachToFileAppendsTheNoteAfterTheHostBytesAndReplacesAnEarlierOne) {
    const std::string picture = dir / "picture.jpg";
    // 3 bytes at the front, 5000 in the middle and 2 at the end make a host of 5005 bytes. What
    // matters is that these bytes are neither an archive nor a note, so that the prefix of the
    // result can be compared with them exactly.
    const std::string pictureBytes = "\xFF\xD8\xFF" + std::string(5000, 'j') + "\xFF\xD9";
    WriteFile(picture, pictureBytes);
    NoteDoc note;
    MakeNote(note, 2);
    ASSERT_TRUE(note.AttachToFile(Str(picture).get()));
    const std::string once = ReadFile(picture);
    // The host bytes must stay at the very start of the file, unchanged, or the picture could no
    // longer be read as a picture.
    EXPECT_EQ(once.substr(0, pictureBytes.size()), pictureBytes);
    EXPECT_TRUE(NoteFile::IsValid(Str(picture).get()));
    // Attaching again replaces the note the picture carries.
    ASSERT_NE(note.AppendPage(), nullptr);
    ASSERT_TRUE(note.AttachToFile(Str(picture).get()));
    const std::string twice = ReadFile(picture);
    EXPECT_EQ(twice.substr(0, pictureBytes.size()), pictureBytes);
    // One archive only: a single end record.
    size_t records = 0;
    // Counts the signature that starts an end record, moving on by one byte after each match. A
    // second attach that appended a note behind the first, instead of replacing it, would leave
    // two of them.
    for (size_t p = twice.find("PK\x05\x06"); p != std::string::npos;
         p = twice.find("PK\x05\x06", p + 1))
        ++records;
    EXPECT_EQ(records, 1u);
    EXPECT_NE(once, twice);
    note.Close(true);
    fs::remove_all(dir / "app/OrviSDK30");
    NoteDoc again;
    ASSERT_TRUE(Open(again, picture));
    EXPECT_EQ(again.GetPageCount(), 3);
    again.Close(true);

    // A missing file is created with the note alone.
    NoteDoc other;
    MakeNote(other, 1);
    const std::string fresh = dir / "fresh.bin";
    ASSERT_TRUE(other.AttachToFile(Str(fresh).get()));
    // rfind at position 0 tests for a prefix: the new file begins directly with the signature of a
    // local header, so no bytes stand before the archive when there was no host.
    EXPECT_EQ(ReadFile(fresh).rfind("PK\x03\x04", 0), 0u);
    EXPECT_TRUE(NoteFile::IsValid(Str(fresh).get()));
    other.Close(true);
}

TEST_F(NoteSaveTest, AttachKilledAtEveryStepLeavesTheHostWholeOrTheNewNote) {
    const std::string picture = dir / "picture.jpg";
    const std::string pictureBytes = "\xFF\xD8\xFF" + std::string(3000, 'j') + "\xFF\xD9";
    WriteFile(picture, pictureBytes);
    bool finished = false;
    for (int n = 1; n < 60 && !finished; ++n) {
        SCOPED_TRACE(n);
        // The child builds a fresh note from nothing each round, so the only thing carried from
        // one round to the next is the picture. It leaves through _exit, which keeps the copied
        // test program from running on as a second instance.
        const pid_t pid = ::fork();
        if (pid == 0) {
            NoteDoc note;
            MakeNote(note, 1);
            // Set after MakeNote, since appending a page passes fault points too. Counting from
            // here places every kill inside the attach.
            kavel_test::g_killPointsLeft = n;
            Doc::SetFaultHook(kavel_test::KillAtPoint);
            ::_exit(note.AttachToFile(Str(picture).get()) ? 0 : 5);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child that exited by itself must have succeeded, and then every fault point has been
        // walked through. A child ended by the signal skips this branch and goes on to the check
        // of the picture.
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            finished = true;
        }
        const std::string now = ReadFile(picture);
        // Either the picture is byte for byte the old one, and nothing more needs checking, or it
        // was replaced. Then it has to start with the complete host and must open as the one-page
        // note with no help from the cache folder.
        if (now != pictureBytes) {
            EXPECT_EQ(now.substr(0, pictureBytes.size()), pictureBytes);
            fs::remove_all(dir / "app/OrviSDK30");
            NoteDoc check;
            ASSERT_TRUE(Open(check, picture));
            EXPECT_EQ(check.GetPageCount(), 1);
            check.Close(true);
        }
        WriteFile(picture, pictureBytes);
        fs::remove_all(dir / "app/OrviSDK30");
    }
    EXPECT_TRUE(finished);
}

}  // namespace

namespace {

// The ids identify pages independently of their position, so the tests can tell a moved page from
// a removed one. They are read through the pages themselves, in their present order.
std::vector<std::string> PageIds(const NoteDoc& note) {
    std::vector<std::string> ids;
    for (int i = 0; i < note.GetPageCount(); ++i) ids.push_back(Utf8(*note.GetPage(i)->GetId()));
    return ids;
}

TEST_F(NoteSaveTest, RemovePageTakesThePageAndItsFileAndAFailedListKeepsIt) {
    NoteDoc note;
    MakeNote(note, 3);
    const std::vector<std::string> ids = PageIds(note);
    const std::string folder = Folder(note);

    // The page-id list cannot be written: the page stays, with its file.
    g_failStep = "appended";
    Doc::SetFaultHook(FailStep);
    EXPECT_FALSE(note.RemovePage(1));
    Doc::SetFaultHook(nullptr);
    EXPECT_EQ(PageIds(note), ids);
    EXPECT_TRUE(fs::exists(folder + "/" + ids[1] + ".page"));

    ASSERT_TRUE(note.RemovePage(1));
    EXPECT_EQ(PageIds(note), (std::vector<std::string>{ids[0], ids[2]}));
    EXPECT_FALSE(fs::exists(folder + "/" + ids[1] + ".page"));
    // The list as it was before the removal stays beside the new one as a backup until a save
    // settles the matter.
    EXPECT_TRUE(fs::exists(folder + "/pageIdInfo.dat.bak"));
    EXPECT_TRUE(note.IsChanged());
    // Two pages are left, so the valid indexes are 0 and 1. The values -1 and 2 lie directly
    // outside at either end.
    for (int bad : {-1, 2}) {
        EXPECT_FALSE(note.RemovePage(bad));
        EXPECT_EQ(Error::GetError(), E_OUT_OF_RANGE);
    }
    // The third page has moved up from index 2 to index 1, which shows that the lookup follows the
    // present order and not a position stored earlier.
    EXPECT_EQ(note.GetPageIndexById(Str(ids[2]).get()), 1);
    EXPECT_EQ(note.GetPageIndexById(Str("no such page").get()), -1);
    EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    ASSERT_NE(note.GetPageIdByIndex(0), nullptr);
    EXPECT_EQ(Utf8(*note.GetPageIdByIndex(0)), ids[0]);
    EXPECT_EQ(note.GetPageIdByIndex(2), nullptr);

    // The removal holds across a save.
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    note.Close(true);
    NoteDoc again;
    ASSERT_TRUE(Open(again, notePath));
    EXPECT_EQ(PageIds(again), (std::vector<std::string>{ids[0], ids[2]}));
    again.Close(true);
}

TEST_F(NoteSaveTest, MovePageIndexClampsAndMovesTheLastEditedIndexWithThePage) {
    struct Case {
        int from, step;
        std::vector<int> order;  // original positions after the move
    };
    // The target is from + step, held within 0 and 4. For {1, 10} that is 11, cut to 4, so page 1
    // goes last: 0, 2, 3, 4, 1. For {3, -10} it is -7, raised to 0, so page 3 comes first. {0, -3}
    // and {4, 2} end where they began.
    const Case cases[] = {
        {0, -3, {0, 1, 2, 3, 4}},  {4, 2, {0, 1, 2, 3, 4}}, {1, 10, {0, 2, 3, 4, 1}},
        {3, -10, {3, 0, 1, 2, 4}}, {2, 2, {0, 1, 3, 4, 2}}, {2, -1, {0, 2, 1, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.step);
        NoteDoc note;
        MakeNote(note, 5);
        const std::vector<std::string> ids = PageIds(note);
        // A move that clamping reduces to no move at all still counts as success, as the first two
        // cases require.
        ASSERT_TRUE(note.MovePageIndex(note.GetPage(c.from), c.step));
        std::vector<std::string> expected;
        for (int i : c.order) expected.push_back(ids[size_t(i)]);
        EXPECT_EQ(PageIds(note), expected);
        note.Close(true);
    }
    NoteDoc note;
    MakeNote(note, 1);
    EXPECT_FALSE(note.MovePageIndex(nullptr, 1));
    EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    note.Close(true);
}

}  // namespace

namespace {

TEST_F(NoteSaveTest, AttachedFilesGetFreeNamesTravelWithTheNoteAndAReplacementCopiesFirst) {
    const std::string report = dir / "in/report.txt", readme = dir / "in2/README";
    WriteFile(report, "first report");
    WriteFile(dir / "in2/report.txt", "second report");
    WriteFile(readme, "plain name");
    WriteFile(dir / "in3/README", "another plain name");
    NoteDoc note;
    MakeNote(note, 1);
    struct Case {
        const char* key;
        std::string source;
        const char* name;
    };
    // A name already taken gets a number before its extension, so the second report.txt becomes
    // report(2).txt. Without an extension the number goes to the end, as in README(2). The sources
    // lie in different folders because a folder can hold a name once only.
    const Case cases[] = {
        {"a", report, "report.txt"},
        {"b", dir / "in2/report.txt", "report(2).txt"},
        {"c", readme, "README"},
        {"d", dir / "in3/README", "README(2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(note.AttachFile(Str(c.key).get(), Str(c.source).get()));
        const String* path = note.GetAttachedFile(Str(c.key).get());
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(fs::path(Utf8(*path)).filename().string(), c.name);
        // The attachment is a copy, so its content is compared through the path the note reports
        // and not through the source path.
        EXPECT_EQ(ReadFile(Utf8(*path)), ReadFile(c.source));
    }
    EXPECT_EQ(note.GetAttachedFileCount(), 4);
    // Names that are no file names, and a copy of this note's own attachment, are refused.
    for (const std::string& bad : {std::string("/"), dir / "in/..", dir / "in/."}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(note.AttachFile(Str("x").get(), Str(bad).get()));
        EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    }
    EXPECT_FALSE(note.AttachFile(Str("x").get(), note.GetAttachedFile(Str("a").get())));
    // A replacement that cannot be copied leaves the key's attachment as it was.
    fs::create_directories(dir / "in/folder.txt");
    EXPECT_FALSE(note.AttachFile(Str("a").get(), Str(dir / "in/folder.txt").get()));
    ASSERT_TRUE(note.HasAttachedFile(Str("a").get()));
    EXPECT_EQ(ReadFile(Utf8(*note.GetAttachedFile(Str("a").get()))), "first report");
    // Four were attached and one is detached, which leaves the 3 expected after the note is opened
    // again.
    ASSERT_TRUE(note.DetachFile(Str("d").get()));
    EXPECT_FALSE(note.HasAttachedFile(Str("d").get()));

    ASSERT_TRUE(note.Save(Str(notePath).get()));
    note.Close(true);
    NoteDoc again;
    ASSERT_TRUE(Open(again, notePath));
    EXPECT_EQ(again.GetAttachedFileCount(), 3);
    ASSERT_NE(again.GetAttachedFile(Str("b").get()), nullptr);
    EXPECT_EQ(ReadFile(Utf8(*again.GetAttachedFile(Str("b").get()))), "second report");
    again.Close(false);

    // Reading an attachment is a matter for any mode, but adding and removing change the note, so
    // a read-only one refuses both with an invalid state.
    NoteDoc readOnly;
    ASSERT_TRUE(readOnly.Construct(appPath.get(), Str(notePath).get(), nullptr, 1080,
                                   NoteDoc::MODE_READ_ONLY, false));
    EXPECT_FALSE(readOnly.AttachFile(Str("e").get(), Str(report).get()));
    EXPECT_EQ(Error::GetError(), E_INVALID_STATE);
    EXPECT_FALSE(readOnly.DetachFile(Str("a").get()));
    EXPECT_EQ(Error::GetError(), E_INVALID_STATE);
    readOnly.Close(true);
}

}  // namespace

namespace {

TEST_F(NoteSaveTest, BackedUpObjectsOpenAsAOnePageNote) {
    NoteDoc note;
    MakeNote(note, 1);
    PageDoc* page = note.GetPage(0);
    // The types are not in a sorted order, and the stroke appears twice, so that a backup that
    // grouped or merged objects would be noticed when types and order are compared below.
    for (ObjectBase::Type type :
         {ObjectBase::TYPE_STROKE, ObjectBase::TYPE_TEXT_BOX, ObjectBase::TYPE_STROKE}) {
        ObjectBase* object = PageDoc::CreateObject(type);
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(page->AppendObject(object));
    }
    // The list is built from the page's own list. It refers to the same objects, so the page has
    // to stay open until the backup is written.
    ObjectList list;
    ASSERT_TRUE(list.Construct(page->GetObjectList()));
    ASSERT_EQ(list.GetCount(), 3);
    const std::string backup = dir / "objects.kvx";
    ASSERT_TRUE(note.BackupObjectList(&list, Str(backup).get()));
    // A backup without objects would be a note with nothing to restore, so an empty list is
    // refused as an invalid argument.
    ObjectList empty;
    ASSERT_TRUE(empty.Construct());
    EXPECT_FALSE(note.BackupObjectList(&empty, Str(backup).get()));
    EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    EXPECT_FALSE(note.BackupObjectList(&list, Str("").get()));
    note.Close(true);

    NoteDoc restored;
    ASSERT_TRUE(Open(restored, backup));
    ASSERT_EQ(restored.GetPageCount(), 1);
    PageDoc* copy = restored.GetPage(0);
    // The objects of a page are loaded separately from the page itself. A note that has just been
    // opened knows its pages, and this call brings in the objects before their list is read.
    ASSERT_TRUE(copy->LoadObject());
    const ObjectList* objects = copy->GetObjectList();
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(objects->GetCount(), 3);
    EXPECT_EQ(objects->Get(0)->GetType(), ObjectBase::TYPE_STROKE);
    EXPECT_EQ(objects->Get(1)->GetType(), ObjectBase::TYPE_TEXT_BOX);
    restored.Close(true);
}

}  // namespace

namespace {

// Returns a plain pointer to a new stroke, which callers pass straight to AppendObject; no test
// deletes one. The three points run from x to x + 90 at fixed heights, so strokes made with
// different x can be told apart by their points.
ObjectStroke* NewSavedStroke(float x, uint32_t color) {
    const PointF points[] = {{x, 100}, {x + 40, 160}, {x + 90, 130}};
    const float pressures[] = {0.5f, 0.75f, 1.0f};
    const int32_t times[] = {0, 10, 20};
    auto* stroke = new ObjectStroke();
    EXPECT_TRUE(stroke->Construct(Str("Pencil").get(), points, pressures, times, 3));
    EXPECT_TRUE(stroke->SetColor(color));
    EXPECT_TRUE(stroke->SetPenSize(4.0f));
    return stroke;
}

ObjectTextBox* NewTextBox(const char* text, RectF rect) {
    auto* box = new ObjectTextBox();
    EXPECT_TRUE(box->Construct(Str(text).get()));
    EXPECT_TRUE(box->SetRect(rect, false));
    return box;
}

// The picture is given by its path and the object keeps an image path of its own afterwards, which
// is why the comparisons below read the file behind that path.
ObjectImage* NewSavedImage(const std::string& picture, RectF rect) {
    auto* image = new ObjectImage();
    EXPECT_TRUE(image->Construct());
    EXPECT_TRUE(image->SetImage(Str(picture).get()));
    EXPECT_TRUE(image->SetRect(rect, false));
    return image;
}

// The members become part of the container one after the other. Their order is kept, and tests
// reach a member by its index.
ObjectContainer* NewSavedContainer(std::vector<ObjectBase*> members) {
    auto* container = new ObjectContainer();
    EXPECT_TRUE(container->Construct());
    for (ObjectBase* m : members) EXPECT_TRUE(container->AppendObject(m));
    return container;
}

// What an object holds, as text (rects at the given scale), so that objects of two notes can be
// compared; images by their picture's bytes, containers by their members.
std::string Describe(const ObjectBase* object, float scale = 1.0f) {
    // A missing object becomes a readable word, so a comparison of two lists shows where an object
    // is missing instead of crashing.
    if (!object) return "null";
    char buffer[160];
    // Lengths are divided by the scale before they are printed. In a half-size note a left edge of
    // 100 reads as 50, and 50 / 0.5 prints as 100.0 again, so descriptions from notes of different
    // size can be compared as text. One decimal hides the rounding of the conversion.
    const RectF r = object->GetRect();
    std::snprintf(buffer, sizeof buffer, "type %d rect %.1f %.1f %.1f %.1f rot %.1f",
                  static_cast<int>(object->GetType()), r.left / scale, r.top / scale,
                  r.right / scale, r.bottom / scale, object->GetRotation());
    std::string out = buffer;
    switch (object->GetType()) {
        case ObjectBase::TYPE_STROKE: {
            auto* s = static_cast<const ObjectStroke*>(object);
            out += " pen " + (s->GetPenName() ? Utf8(*s->GetPenName()) : std::string("-"));
            std::snprintf(buffer, sizeof buffer, " colour %08x size %.2f points", s->GetColor(),
                          s->GetPenSize() / scale);
            out += buffer;
            for (int i = 0; i < s->GetPointCount(); ++i) {
                std::snprintf(buffer, sizeof buffer, " %.1f,%.1f", s->GetPoint()[i].x / scale,
                              s->GetPoint()[i].y / scale);
                out += buffer;
            }
            break;
        }
        case ObjectBase::TYPE_TEXT_BOX: {
            auto* t = static_cast<const ObjectTextBox*>(object);
            out += " text " + (t->GetText() ? Utf8(*t->GetText()) : std::string("-"));
            break;
        }
        case ObjectBase::TYPE_IMAGE: {
            auto* i = static_cast<const ObjectImage*>(object);
            const String* path = i->GetImagePath();
            // Each note keeps the picture under a path of its own, so paths would differ between
            // equal objects. The hash of the file's bytes is equal for equal pictures and short
            // enough for a readable message. A missing path counts as an empty picture.
            out += " picture " + std::to_string(std::hash<std::string>()(
                                     path ? ReadFile(Utf8(*path)) : std::string()));
            break;
        }
        case ObjectBase::TYPE_CONTAINER: {
            auto* c = static_cast<const ObjectContainer*>(object);
            out += " members [";
            // A container describes its members by the same function at the same scale, so
            // containers inside containers are followed to any depth.
            for (int i = 0; i < c->GetObjectCount(true); ++i)
                out += " {" + Describe(c->GetObject(i), scale) + "}";
            out += " ]";
            break;
        }
    }
    return out;
}

std::vector<std::string> DescribeAll(const ObjectList* list, float scale = 1.0f) {
    std::vector<std::string> out;
    // A null list gives the same result as an empty one. Where the difference matters, the test
    // checks the pointer itself first.
    if (!list) return out;
    for (int i = 0; i < list->GetCount(); ++i) out.push_back(Describe(list->Get(i), scale));
    return out;
}

class ObjectBackupTest : public NoteSaveTest {
protected:
    // The base fixture must come first, since it prepares the environment in which the picture is
    // created through the library.
    void SetUp() override {
        NoteSaveTest::SetUp();
        kavel_test::WriteSeededPicture(picture, 16, 12, 9);
    }

    // A portrait note whose first page holds a stroke, a text box, an image and a container of
    // a stroke and an image; the page's objects are listed in list.
    void MakeSource(NoteDoc& note, ObjectList& list) {
        MakeNote(note, 1);
        PageDoc* page = note.GetPage(0);
        ASSERT_TRUE(page->AppendObject(NewSavedStroke(10, 0xFF112233)));
        ASSERT_TRUE(page->AppendObject(NewTextBox("hello", RectF{100, 200, 400, 300})));
        ASSERT_TRUE(page->AppendObject(NewSavedImage(picture, RectF{50, 500, 250, 650})));
        ASSERT_TRUE(page->AppendObject(NewSavedContainer(
            {NewSavedStroke(300, 0xFF445566), NewSavedImage(picture, RectF{600, 700, 700, 800})})));
        // Built after the last append, so that it holds all four objects in page order: stroke,
        // text box, image, container. Tests pick objects by these positions.
        ASSERT_TRUE(list.Construct(page->GetObjectList()));
        ASSERT_EQ(list.GetCount(), 4);
    }

    const std::string picture = dir / "picture.png";
    const std::string backupPath = dir / "objects.kvx";
};

TEST_F(ObjectBackupTest, RestoredObjectsEqualTheBackedUpOnesAtTheWidthOfTheOrientation) {
    std::vector<std::string> original;
    {
        NoteDoc source;
        ObjectList list;
        MakeSource(source, list);
        // Described while the source note is still open. The list refers to the note's objects and
        // the image descriptions read files from its folder, so neither can be used after the
        // close.
        original = DescribeAll(&list);
        ASSERT_TRUE(source.BackupObjectList(&list, Str(backupPath).get()));
        source.Close(true);
    }
    // The backup is read at the note's width, or at its height when the orientation differs:
    // a half-size note of either orientation sees everything at half size.
    struct Case {
        const char* name;
        int width, height;
        float scale;
    };
    // The backup was made 1080 wide. The 1920 by 1080 note has the other orientation, so its
    // height of 1080 counts and the scale is 1. The 960 by 540 note is judged by its height as
    // well: 540 / 1080 gives 0.5, as for the 540 by 960 one.
    const Case cases[] = {
        {"same size", 1080, 1920, 1.0f},
        {"landscape of the same short side", 1920, 1080, 1.0f},
        {"half-size portrait", 540, 960, 0.5f},
        {"half-size landscape", 960, 540, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoteDoc target;
        ASSERT_TRUE(target.Construct(appPath.get(), c.width, c.height));
        const ObjectList* restored = target.RestoreObjectList(Str(backupPath).get());
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(DescribeAll(restored, c.scale), original);
        // The copies are the note's own, on no page.
        for (int i = 0; i < restored->GetCount(); ++i)
            EXPECT_EQ(restored->Get(i)->GetAttachedHandle(), 0);
        target.Close(true);
    }
}

TEST_F(ObjectBackupTest, ASecondRestoreReplacesTheFirstAndAPlacedObjectLivesOnItsPage) {
    // Taken before any note exists, so that it can be compared with the count after everything the
    // test made has been released.
    const int objectsBefore = ObjectInstanceManager::Count();
    {
        NoteDoc source;
        ObjectList list;
        MakeSource(source, list);
        ASSERT_TRUE(source.BackupObjectList(&list, Str(backupPath).get()));
        ObjectList two;
        ASSERT_TRUE(two.Construct());
        // The second backup holds two of the four objects in reversed order, text box before
        // stroke. That makes it distinguishable from the first by count and by order.
        ASSERT_TRUE(two.Add(list.Get(1)));
        ASSERT_TRUE(two.Add(list.Get(0)));
        ASSERT_TRUE(source.BackupObjectList(&two, Str(dir / "two.kvx").get()));
        source.Close(true);
    }
    NoteDoc target;
    MakeNote(target, 1);
    const ObjectList* first = target.RestoreObjectList(Str(backupPath).get());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetCount(), 4);
    // Described now because the next restore replaces what the list holds. The texts outlive the
    // objects and serve as the reference for the page.
    const std::string text = Describe(first->Get(1)), image = Describe(first->Get(2));
    // The caller puts the text box and the image on a page; the note's next restore lets go of
    // the rest.
    ASSERT_TRUE(target.GetPage(0)->AppendObject(first->Get(1)));
    ASSERT_TRUE(target.GetPage(0)->AppendObject(first->Get(2)));
    const ObjectList* second = target.RestoreObjectList(Str(dir / "two.kvx").get());
    // The note has a single list for restored objects and returns the same one each time. A
    // pointer from an earlier restore therefore shows the new objects, and an object needed beyond
    // that point has to be placed on a page first.
    EXPECT_EQ(second, first);
    ASSERT_EQ(second->GetCount(), 2);
    EXPECT_EQ(second->Get(0)->GetType(), ObjectBase::TYPE_TEXT_BOX);
    EXPECT_EQ(second->Get(1)->GetType(), ObjectBase::TYPE_STROKE);
    EXPECT_EQ(DescribeAll(target.GetPage(0)->GetObjectList()),
              (std::vector<std::string>{text, image}));
    // The page keeps its objects across a save, the picture included, also once the note's
    // cache folder and the restores' folders are gone.
    ASSERT_TRUE(target.Save(Str(notePath).get()));
    target.Close(true);
    // Everything the restores made is gone with the note (objects other tests left in the
    // registry may go meanwhile, so the count may only not grow).
    EXPECT_LE(ObjectInstanceManager::Count(), objectsBefore);
    // The picture was last known under a folder of the restore. With everything below this folder
    // deleted, the image can only match if the save stored its picture in the note itself.
    fs::remove_all(dir / "app/OrviSDK30");
    NoteDoc again;
    ASSERT_TRUE(Open(again, notePath));
    ASSERT_TRUE(again.GetPage(0)->LoadObject());
    EXPECT_EQ(DescribeAll(again.GetPage(0)->GetObjectList()),
              (std::vector<std::string>{text, image}));
    again.Close(true);
}

TEST_F(ObjectBackupTest, RestoreFailsOnWhatIsNoBackupAndKeepsTheListItHad) {
    {
        NoteDoc source;
        ObjectList list;
        MakeSource(source, list);
        ASSERT_TRUE(source.BackupObjectList(&list, Str(backupPath).get()));
        source.Close(true);
    }
    // The refused files fail at different depths: one does not exist, one is a folder, one has no
    // archive structure, and one is a valid note that merely has no page to take objects from.
    WriteFile(dir / "junk.kvx", std::string(4096, 'x'));
    fs::create_directories(dir / "folder.kvx");
    {
        NoteDoc pageless;
        ASSERT_TRUE(pageless.Construct(appPath.get(), 1080, 1920));
        ASSERT_TRUE(pageless.Save(Str(dir / "pageless.kvx").get()));
        pageless.Close(true);
    }
    NoteDoc target;
    MakeNote(target, 1);
    // Held across the failing calls below. Since the note reuses one list, this pointer would show
    // it if a failed restore had emptied or refilled that list.
    const ObjectList* restored = target.RestoreObjectList(Str(backupPath).get());
    ASSERT_NE(restored, nullptr);
    struct Case {
        std::string path;
        unsigned long code;  // 0: any failure code
    };
    const Case cases[] = {
        {dir / "missing.kvx", E_FILE_CAN_NOT_OPEN},
        {dir / "folder.kvx", E_FILE_CAN_NOT_OPEN},
        {dir / "junk.kvx", 0},
        {dir / "pageless.kvx", E_INVALID_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each case, so that the code left by the previous case cannot be mistaken for
        // the one this call should set.
        Error::SetError(0);
        EXPECT_EQ(target.RestoreObjectList(Str(c.path).get()), nullptr);
        if (c.code != 0)
            EXPECT_EQ(Error::GetError(), c.code);
        else
            EXPECT_NE(Error::GetError(), 0u);
    }
    EXPECT_EQ(target.RestoreObjectList(nullptr), nullptr);
    EXPECT_EQ(Error::GetError(), E_INVALID_ARG);
    // A refused file never reached the list.
    EXPECT_EQ(restored->GetCount(), 4);
    target.Close(true);

    NoteDoc empty;
    EXPECT_EQ(empty.RestoreObjectList(Str(backupPath).get()), nullptr);
    EXPECT_EQ(Error::GetError(), E_INVALID_STATE);
}

TEST_F(ObjectBackupTest, ARestoreThatRunsOutOfMemoryAnywhereFailsAndLeaksNothing) {
    {
        NoteDoc source;
        ObjectList list;
        MakeSource(source, list);
        ASSERT_TRUE(source.BackupObjectList(&list, Str(backupPath).get()));
        source.Close(true);
    }
    const int objectsBefore = ObjectInstanceManager::Count();
    NoteDoc target;
    MakeNote(target, 1);
    // An undisturbed restore gives the reference. It also means that the note already holds a list
    // when the failures begin, so each later attempt has something to replace.
    const std::vector<std::string> expected = [&] {
        const ObjectList* list = target.RestoreObjectList(Str(backupPath).get());
        return DescribeAll(list);
    }();
    ASSERT_EQ(expected.size(), 4u);
    // Made outside the loop, because building the string allocates too. Within the loop the count
    // should begin with the allocations of the restore itself.
    const auto backup = Str(backupPath);
    int failures = 0;
    bool succeeded = false;
    // Every allocation of the restore fails in turn (past the first few hundred, every seventh).
    // A failure the page loader absorbs may still give a result; what counts here is that
    // nothing is left behind.
    for (size_t n = 1; !succeeded && n < 200000; n += n < 400 ? 1 : 7) {
        SCOPED_TRACE(n);
        const ObjectList* result;
        bool failed;
        {
            // The injected failure lasts as long as this object. The block ends before anything is
            // compared, since descriptions and test messages allocate memory as well.
            kavel_test::FailAllocationNumber fail(n);
            result = target.RestoreObjectList(backup.get());
            failed = fail.Failed();
        }
        // No allocation was refused, so the restore needs fewer than n of them and all positions
        // have been visited. This last run must give the complete result.
        if (!failed) {
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(DescribeAll(result), expected);
            succeeded = true;
            break;
        }
        if (!result) ++failures;
    }
    EXPECT_TRUE(succeeded);
    // Guards the test itself: if the injection stopped working, the loop would end early with
    // success, and this is the check that would notice.
    EXPECT_GT(failures, 10);
    target.Close(true);
    EXPECT_LE(ObjectInstanceManager::Count(), objectsBefore);  // nothing of the walk is left
}

}  // namespace

namespace {

// Everything a note holds, one line per fact, so that two notes compare with a readable diff.
std::vector<std::string> NoteSnapshot(NoteDoc& note) {
    // Each fact is a line of its own, so a failed comparison names the layer, object or attachment
    // that differs. The note is not const because the walk selects layers; the layer that was
    // current is put back on each page.
    std::vector<std::string> out;
    out.push_back("pages " + std::to_string(note.GetPageCount()));
    for (int i = 0; i < note.GetPageCount(); ++i) {
        PageDoc* page = note.GetPage(i);
        out.push_back("page " + Utf8(*page->GetId()));
        const int layers = page->GetLayerCount();  // loads the objects
        const int current = page->GetCurrentLayerId();
        out.push_back("current layer " + std::to_string(current));
        for (int l = 0; l < layers; ++l) {
            const int id = page->GetLayerIdByIndex(l);
            const String* name = page->GetLayerName(id);
            out.push_back("layer " + std::to_string(id) + " " + (name ? Utf8(*name) : "-"));
            // A page lists the objects of its current layer, so every layer has to be made current
            // in turn to see all objects.
            EXPECT_TRUE(page->SetCurrentLayer(id));
            for (const std::string& o : DescribeAll(page->GetObjectList())) out.push_back(o);
        }
        EXPECT_TRUE(page->SetCurrentLayer(current));
    }
    // The keys here and further below are the ones MakeRichNote sets. A note without them yields a
    // dash in each line, and the count that follows reveals attachments under other keys.
    for (const char* key : {"doc", "plain"}) {
        const String* path = note.GetAttachedFile(Str(key).get());
        out.push_back(
            std::string("attachment ") + key + " " +
            (path ? fs::path(Utf8(*path)).filename().string() + " " + ReadFile(Utf8(*path)) : "-"));
    }
    out.push_back("attachments " + std::to_string(note.GetAttachedFileCount()));
    const String* text = note.GetExtraDataString(Str("title").get());
    out.push_back("extra title " + (text ? Utf8(*text) : "-"));
    out.push_back("extra count " + std::to_string(note.GetExtraDataInt(Str("count").get())));
    const unsigned char* bytes = note.GetExtraDataByteArray(Str("blob").get());
    const int byteCount = note.GetExtraDataByteArrayCount(Str("blob").get());
    // Built from pointer and length, since the data may contain zero bytes at which a plain C
    // string would end.
    out.push_back("extra blob " + (bytes ? std::string(reinterpret_cast<const char*>(bytes),
                                                       static_cast<size_t>(byteCount))
                                         : "-"));
    const String* array = note.GetExtraDataStringArray(Str("words").get());
    std::string words = "extra words";
    // The null test stands in the loop condition, so a note without this array adds no words and
    // the pointer is not touched.
    for (int i = 0; array && i < note.GetExtraDataStringArrayCount(Str("words").get()); ++i)
        words += " " + Utf8(array[i]);
    out.push_back(words);
    const String* cover = note.GetCoverImagePath();
    out.push_back("cover " +
                  (cover ? std::to_string(std::hash<std::string>()(ReadFile(Utf8(*cover)))) : "-"));
    return out;
}

class NoteRoundTripTest : public ObjectBackupTest {
protected:
    // A note of four pages: the first with objects of every kind on two layers (the second,
    // named, current), the second with a text box, the third empty, the fourth with a stroke
    // and an image; two attachments, extra data of every kind and a cover.
    void MakeRichNote(NoteDoc& note) {
        MakeNote(note, 4);
        PageDoc* first = note.GetPage(0);
        ASSERT_TRUE(first->AppendObject(NewSavedStroke(10, 0xFF112233)));
        ASSERT_TRUE(first->AppendObject(NewTextBox("first page", RectF{100, 200, 400, 300})));
        // The layer gets the id 7 while its index is 1. Using different numbers for the two makes
        // a mix-up of id and index show.
        ASSERT_TRUE(first->AppendLayer(7));
        ASSERT_TRUE(first->SetLayerName(7, Str("ink").get()));
        // From here on objects go to the new layer. The stroke and the text box above are on the
        // first one, the image and the container on this one, and the layer stays current when the
        // note is saved.
        ASSERT_TRUE(first->SetCurrentLayer(7));
        ASSERT_TRUE(first->AppendObject(NewSavedImage(picture, RectF{50, 500, 250, 650})));
        ASSERT_TRUE(first->AppendObject(NewSavedContainer(
            {NewSavedStroke(300, 0xFF445566), NewSavedImage(picture, RectF{600, 700, 700, 800})})));
        ASSERT_TRUE(
            note.GetPage(1)->AppendObject(NewTextBox("second page", RectF{10, 10, 500, 90})));
        ASSERT_TRUE(note.GetPage(3)->AppendObject(NewSavedStroke(700, 0xFF00FF00)));
        ASSERT_TRUE(note.GetPage(3)->AppendObject(NewSavedImage(picture, RectF{0, 0, 64, 48})));

        WriteFile(dir / "in/report.txt", "the report's bytes\n");
        // The length is given explicitly because the first byte is zero: 1 + 6 + 1 makes 8.
        // Without it the string would be empty. The content checks that attachments are carried as
        // bytes and not as text.
        WriteFile(dir / "in/README", std::string("\0binary\xff", 8));
        ASSERT_TRUE(note.AttachFile(Str("doc").get(), Str(dir / "in/report.txt").get()));
        ASSERT_TRUE(note.AttachFile(Str("plain").get(), Str(dir / "in/README").get()));
        ASSERT_TRUE(note.SetExtraDataString(Str("title").get(), Str("Trip notes").get()));
        ASSERT_TRUE(note.SetExtraDataInt(Str("count").get(), 42));
        // The zero in the second place would cut the data short, and the 255 would change its
        // value, if any part of the path treated this as text or as signed numbers.
        const unsigned char blob[] = {1, 0, 2, 255, 3};
        ASSERT_TRUE(note.SetExtraDataByteArray(Str("blob").get(), blob, 5));
        String words[2];
        ASSERT_TRUE(words[0].Construct("alpha"));
        ASSERT_TRUE(words[1].Construct("beta"));
        ASSERT_TRUE(note.SetExtraDataStringArray(Str("words").get(), words, 2));
        kavel_test::WriteSeededPicture(dir / "cover.png", 40, 30, 77);
        ASSERT_TRUE(note.SetCoverImage(Str(dir / "cover.png").get()));
    }
    // Reopens after dropping every cache folder, so that the archive alone is read.
    void Reopen(NoteDoc& note, const char* password) {
        fs::remove_all(dir / "app/OrviSDK30");
        ASSERT_TRUE(Open(note, notePath, password));
    }
    // Python's zipfile reads every entry (with the password), "end_tag.bin" last and equal to
    // the bytes that end the file.
    std::string PythonReads(const std::string& path, const char* password) {
        // Writes the script and returns the command line for it; the caller runs it with Shell. A
        // failed assertion or an unreadable entry makes Python exit with an error, so 0 means that
        // all conditions held.
        const std::string script = dir / "read.py";
        WriteFile(script,
                  "import sys, zipfile\n"
                  "z = zipfile.ZipFile(sys.argv[1])\n"
                  "if len(sys.argv) > 2: z.setpassword(sys.argv[2].encode())\n"
                  "names = z.namelist()\n"
                  "assert names[-1] == 'end_tag.bin', names\n"
                  "for n in names: z.read(n)\n"
                  "assert open(sys.argv[1], 'rb').read().endswith(z.read('end_tag.bin'))\n");
        return "python3 " + Q(script) + " " + Q(path) +
               (password ? " " + std::string(password) : "") + " >/dev/null 2>&1";
    }
    static std::string UnzipTest(const std::string& path, const char* password) {
        return "unzip -qq -t " + (password ? "-P " + std::string(password) + " " : "") + Q(path) +
               " >/dev/null 2>&1";
    }
};

TEST_F(NoteRoundTripTest, ARichNoteReadsBackEqualWithAndWithoutPasswordAfterPageChanges) {
    for (const char* password : {static_cast<const char*>(nullptr), "s3cret"}) {
        SCOPED_TRACE(password ? password : "no password");
        // The first round leaves an archive at the same path, and this round must not find
        // anything of it to carry over.
        fs::remove(notePath);
        std::vector<std::string> made;
        {
            NoteDoc note;
            MakeRichNote(note);
            // The snapshot before the save is compared three times: with the same note right after
            // saving, with the reopened note, and through it with what the archive alone holds.
            // The second comparison would show a save that changes the open note.
            made = NoteSnapshot(note);
            ASSERT_TRUE(note.Save(Str(notePath).get()));
            EXPECT_EQ(NoteSnapshot(note), made);
            note.Close(true);
        }
        if (password) {
            ASSERT_TRUE(NoteFile::Lock(appPath.get(), Str(notePath).get(), Str(password).get()));
        }
        EXPECT_EQ(Shell(UnzipTest(notePath, password)), 0);

        std::vector<std::string> ids, changed;
        {
            NoteDoc note;
            Reopen(note, password);
            EXPECT_EQ(NoteSnapshot(note), made);
            // Take out the empty page, move the last page to the front, find pages by id.
            for (int i = 0; i < note.GetPageCount(); ++i)
                ids.push_back(Utf8(*note.GetPage(i)->GetId()));
            // Traced by original position: the pages 0, 1, 2, 3 become 0, 1, 3 by the removal. The
            // page at index 2 is then page 3, and moving it by -2 gives 3, 0, 1. The four lookups
            // below check exactly that.
            ASSERT_TRUE(note.RemovePage(2));
            ASSERT_TRUE(note.MovePageIndex(note.GetPage(2), -2));
            EXPECT_EQ(note.GetPageIndexById(Str(ids[3]).get()), 0);
            EXPECT_EQ(note.GetPageIndexById(Str(ids[0]).get()), 1);
            EXPECT_EQ(note.GetPageIndexById(Str(ids[1]).get()), 2);
            EXPECT_EQ(note.GetPageIndexById(Str(ids[2]).get()), -1);
            // Index 2 is the original second page by now, so this page has changed both its place
            // and its content when the note is saved.
            ASSERT_TRUE(note.GetPage(2)->AppendObject(NewSavedStroke(50, 0xFFABCDEF)));
            ASSERT_TRUE(note.DetachFile(Str("plain").get()));
            changed = NoteSnapshot(note);
            ASSERT_TRUE(note.Save(Str(notePath).get()));
            note.Close(true);
        }
        EXPECT_EQ(Shell(UnzipTest(notePath, password)), 0);
        EXPECT_EQ(Shell(PythonReads(notePath, password)), 0);
        std::vector<zip_test::CentralEntry> entries;
        ASSERT_TRUE(zip_test::ReadCentral(ReadFile(notePath), &entries));
        // What was removed must be missing from the archive and not just from the lists in it, or
        // deleted content would still travel with the file.
        for (const auto& e : entries) {
            EXPECT_NE(e.name, ids[2] + ".page");
            EXPECT_NE(e.name, "attach/README");
        }
        NoteDoc again;
        Reopen(again, password);
        EXPECT_EQ(NoteSnapshot(again), changed);
        // For i = 0 the expected id is ids[3], for 1 it is ids[0] and for 2 it is ids[1], which is
        // the order 3, 0, 1 from above.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Utf8(*again.GetPageIdByIndex(i)), ids[size_t(i == 0 ? 3 : i - 1)]);
        again.Close(true);
        if (password) {
            NoteDoc wrong;
            // Without this the open could meet the unpacked files of the previous one. Here it has
            // to read the encrypted entries, and these must turn down the password.
            fs::remove_all(dir / "app/OrviSDK30");
            EXPECT_FALSE(Open(wrong, notePath, "wrong"));
        }
    }
}

// The object at index on the page's layer of the given index (that layer becomes current).
ObjectBase* ObjectOn(PageDoc* page, int layerIndex, int index) {
    // Selecting the layer is a lasting side effect, which callers also rely on. An unknown layer
    // gives null, and so does a page without a list.
    if (!page->SetCurrentLayer(page->GetLayerIdByIndex(layerIndex))) return nullptr;
    const ObjectList* list = page->GetObjectList();
    return list ? list->Get(index) : nullptr;
}

// After a save, a page reads as unchanged until one of its objects changes, whatever kind of
// object, on whichever layer, however deep in a group, and by undo as well: the change makes the
// page changed, and the next save writes it.
TEST_F(NoteRoundTripTest, AnyObjectChangeAfterASaveMakesItsPageChangedAndIsSaved) {
    using Edit = std::function<bool(NoteDoc&)>;
    auto stroke = [](ObjectBase* o) { return static_cast<ObjectStroke*>(o); };
    // Passes a null container through as a null member instead of dereferencing it.
    auto member = [](ObjectBase* o, int i) {
        return o ? static_cast<ObjectContainer*>(o)->GetObject(i) : nullptr;
    };
    // The two functions of a case run on either side of the first save. Most cases need no
    // preparation; the undo case does, because there must be a step in the history that the save
    // has already covered.
    struct Case {
        const char* name;
        int page;
        Edit before;  // before the first save (may be empty)
        Edit edit;
    } cases[] = {
        {"stroke colour",
         0,
         {},
         [&](NoteDoc& n) { return stroke(ObjectOn(n.GetPage(0), 0, 0))->SetColor(0xFF0000FF); }},
        {"stroke point",
         0,
         {},
         [&](NoteDoc& n) {
             return stroke(ObjectOn(n.GetPage(0), 0, 0))->AddPoint(PointF{500, 600}, 0.5f, 99);
         }},
        {"text",
         0,
         {},
         [](NoteDoc& n) {
             return static_cast<ObjectTextBox*>(ObjectOn(n.GetPage(0), 0, 1))
                 ->SetText(Str("edited").get());
         }},
        {"image rect",
         0,
         {},
         [](NoteDoc& n) {
             return ObjectOn(n.GetPage(0), 1, 0)->SetRect(RectF{60, 510, 260, 660}, false);
         }},
        {"stroke in a group",
         0,
         {},
         [&](NoteDoc& n) {
             return stroke(member(ObjectOn(n.GetPage(0), 1, 1), 0))->SetPenSize(9.0f);
         }},
        {"point in a group",
         0,
         {},
         [&](NoteDoc& n) {
             return stroke(member(ObjectOn(n.GetPage(0), 1, 1), 0))
                 ->AddPoint(PointF{310, 170}, 0.25f, 40);
         }},
        {"undo on a late page", 3,
         [&](NoteDoc& n) {
             // The colour is changed and committed as one history step before the save. Undoing it
             // afterwards takes the stroke back to a state that differs from the saved file,
             // although no new edit was made.
             HistoryUpdateInfo info;
             return stroke(ObjectOn(n.GetPage(3), 0, 0))->SetColor(0xFF123456) &&
                    n.GetPage(3)->CommitHistory(&info);
         },
         [](NoteDoc& n) { return n.GetPage(3)->IsUndoable() && n.GetPage(3)->Undo() != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(notePath);
        fs::remove_all(dir / "app/OrviSDK30");
        std::vector<std::string> edited;
        {
            NoteDoc note;
            MakeRichNote(note);
            if (c.before) {
                ASSERT_TRUE(c.before(note));
            }
            ASSERT_TRUE(note.Save(Str(notePath).get()));
            // Called for its effect: it loads the objects and selects a layer on the page. The
            // loop that follows then shows that neither of these counts as a change, so the flag
            // seen later must come from the edit.
            ObjectOn(note.GetPage(c.page), 0, 0);  // the objects loaded, a layer current
            for (int i = 0; i < note.GetPageCount(); ++i)
                EXPECT_FALSE(note.GetPage(i)->IsChanged()) << i;
            ASSERT_TRUE(c.edit(note));
            EXPECT_TRUE(note.GetPage(c.page)->IsChanged());
            // Taken after the edit and before the second save, so the comparison at the end covers
            // the edited object together with everything that should have stayed the same.
            edited = NoteSnapshot(note);
            ASSERT_TRUE(note.Save(Str(notePath).get()));
            note.Close(true);
        }
        NoteDoc again;
        Reopen(again, nullptr);
        EXPECT_EQ(NoteSnapshot(again), edited);
        again.Close(true);
    }
}

// Rebuilds the archive at path with one entry's bytes replaced, in the same entry order and with
// the same end tag after it.
void ReplaceEntry(const std::string& path, const std::string& name, const std::string& data,
                  const std::string& scratch) {
    // The archive must not be encrypted, as it is unpacked without a password. Rebuilding the
    // whole file keeps offsets, sizes and checksums consistent, so a test can damage one entry's
    // content without damaging the archive.
    const std::string bytes = ReadFile(path);
    const size_t end = zip_test::FindEndRecord(bytes);
    ASSERT_NE(end, std::string::npos);
    const std::string tag = bytes.substr(end + 22);
    std::vector<zip_test::CentralEntry> central;
    ASSERT_TRUE(zip_test::ReadCentral(bytes, &central));
    ASSERT_EQ(Shell("unzip -qq -o " + Q(path) + " -d " + Q(scratch) + " >/dev/null 2>&1"), 0);
    std::vector<zip_test::RawEntry> entries;
    bool found = false;
    for (const auto& e : central) {
        // Method 0 means an entry is stored without compression. Passing that on keeps each entry
        // in the form it had, so the replaced content is the one intended difference.
        zip_test::RawEntry entry{e.name, ReadFile(scratch + "/" + e.name), e.method != 0};
        if (e.name == name) {
            entry.data = data;
            found = true;
        }
        entries.push_back(entry);
    }
    ASSERT_TRUE(found) << name;
    fs::remove(path);
    zip_test::WriteEntries(path, entries);
    // The rebuilt archive ends with its end record. The raw tag that followed the old one is put
    // behind it again, as the file needs it to be recognised as a note.
    WriteFile(path, ReadFile(path) + tag);
}

std::string EntryData(const std::string& path, const std::string& name,
                      const std::string& scratch) {
    // Starts with an empty folder, so a file from an earlier extraction cannot be read in place of
    // an entry that is missing now. A failed extraction returns a marker text that no page content
    // equals.
    fs::remove_all(scratch);
    if (Shell("unzip -qq -o " + Q(path) + " " + Q(name) + " -d " + Q(scratch) +
              " >/dev/null 2>&1") != 0)
        return "(missing)";
    return ReadFile(scratch + "/" + name);
}

TEST_F(NoteRoundTripTest, APageKeptBrokenAtOpenStaysInTheSavedArchiveAsItWas) {
    std::vector<std::string> ids;
    {
        NoteDoc note;
        MakeNote(note, 3);
        for (int i = 0; i < 3; ++i) ids.push_back(Utf8(*note.GetPage(i)->GetId()));
        ASSERT_TRUE(note.GetPage(1)->AppendObject(NewSavedStroke(10, 0xFF000000)));
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        note.Close(true);
    }
    // The text stands in for a page that cannot be parsed. Its exact bytes are compared after
    // every save, so it also shows whether a save rewrote the entry.
    const std::string broken = std::string("not a page at all") + std::string(300, '\x7f');
    ReplaceEntry(notePath, ids[1] + ".page", broken, dir / "scratch");

    // The second round opens the archive that the first one saved, so the broken page must survive
    // being carried along repeatedly and not just once.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        NoteDoc note;
        Reopen(note, nullptr);
        ASSERT_EQ(note.GetPageCount(), 2);
        EXPECT_EQ(Utf8(*note.GetPageIdByIndex(0)), ids[0]);
        EXPECT_EQ(Utf8(*note.GetPageIdByIndex(1)), ids[2]);
        EXPECT_EQ(note.GetPageIndexById(Str(ids[1]).get()), -1);
        // A change elsewhere and a save keep the broken page's file and its place in the list.
        ASSERT_TRUE(note.GetPage(1)->AppendObject(NewSavedStroke(20.0f * (round + 1), 0xFF00FF00)));
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        note.Close(true);
        EXPECT_EQ(EntryData(notePath, ids[1] + ".page", dir / "out"), broken);
        // The page-id list still names it at its place.
        const std::string list = EntryData(notePath, "pageIdInfo.dat", dir / "out");
        // The list stores ids as two-byte characters, low byte first, so each character of the id
        // is followed by a zero byte for the search. The positions found must not go backwards,
        // which proves that the broken page still stands between its two neighbours.
        size_t last = 0;
        for (const std::string& id : ids) {
            std::string units;
            for (char c : id) units += std::string{c, '\0'};
            const size_t at = list.find(units);
            ASSERT_NE(at, std::string::npos) << id;
            EXPECT_GE(at, last) << id;
            last = at;
        }
    }
}

}  // namespace

namespace {

// Per entry of an archive: its stored bytes and whether both its headers say it is encrypted.
struct StoredEntry {
    // Kept exactly as stored, compressed and possibly encrypted, because the tests compare these
    // bytes to tell a copied entry from a packed one.
    std::string data;
    bool centralEncrypted = false;
    bool localEncrypted = false;
};

std::map<std::string, StoredEntry> StoredEntries(const std::string& path) {
    std::map<std::string, StoredEntry> out;
    const std::string bytes = ReadFile(path);
    std::vector<zip_test::CentralEntry> central;
    EXPECT_TRUE(zip_test::ReadCentral(bytes, &central));
    for (const auto& e : central) {
        StoredEntry entry;
        EXPECT_LE(size_t{e.offset} + 30, bytes.size()) << e.name;
        // The check above reports the bad offset but does not stop the function. This test then
        // keeps the header fields from being read past the end of the file.
        if (size_t{e.offset} + 30 > bytes.size()) continue;
        EXPECT_EQ(bytes.compare(e.offset, 4, "PK\x03\x04"), 0) << e.name;
        // Header fields are stored low byte first. Each byte is taken as unsigned before it is
        // shifted, since a char of 0x80 or more could otherwise turn negative and set all the
        // upper bits.
        const uint16_t localFlag =
            static_cast<uint16_t>(static_cast<uint8_t>(bytes[e.offset + 6]) |
                                  (static_cast<uint8_t>(bytes[e.offset + 7]) << 8));
        // The lengths are taken from the local header itself, at 26 for the name and 28 for the
        // extra field. The extra field may differ from the one in the central directory, so only
        // these say where the data begins.
        const size_t nameLength = static_cast<uint8_t>(bytes[e.offset + 26]) |
                                  (static_cast<uint8_t>(bytes[e.offset + 27]) << 8);
        const size_t extraLength = static_cast<uint8_t>(bytes[e.offset + 28]) |
                                   (static_cast<uint8_t>(bytes[e.offset + 29]) << 8);
        // The data follows the 30 fixed bytes, the name and the extra field; for note.note without
        // an extra field that is 30 + 9 = 39 bytes after the offset. The size includes the
        // encryption header, which is what makes two packings of the same content differ.
        entry.data = bytes.substr(e.offset + 30 + nameLength + extraLength, e.compressedSize);
        entry.centralEncrypted = (e.flag & 1) != 0;
        entry.localEncrypted = (localFlag & 1) != 0;
        out[e.name] = entry;
    }
    return out;
}

// Changes the password inside the open note, whereas NoteFile::Lock changes a file on disk. The
// archive on disk keeps its old password until the next save. With null the note gets a
// constructed String without text.
void SetPassword(NoteDoc& note, const char* password) {
    auto text = std::make_unique<String>();
    ASSERT_TRUE(password ? text->Construct(password) : text->Construct());
    NoteDocImpl::Of(note)->password = std::move(text);
}

class CarryOverTest : public NoteRoundTripTest {};

TEST_F(CarryOverTest, PagesRewrittenWithoutANoteSaveArePackedAnewAndTheRestIsCopied) {
    {
        NoteDoc note;
        MakeNote(note, 3);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(note.GetPage(i)->AppendObject(NewSavedStroke(10.0f * i, 0xFF000000u + i)));
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        note.Close(true);
    }
    // Locked, so that a copied entry shows: a packing draws a new encryption header.
    ASSERT_TRUE(NoteFile::Lock(appPath.get(), Str(notePath).get(), Str("pw").get()));
    // The changes have in common that the note's own save is not what writes the page file. The
    // save that follows must notice by itself that the file is no longer the one it packed
    // earlier.
    struct Case {
        const char* name;
        std::function<void(NoteDoc&)> change;
        int touchedPage;  // the page whose file the change rewrote (-1: only new pages)
    };
    const Case cases[] = {
        {"objects unloaded after an edit",
         [](NoteDoc& note) {
             PageDoc* page = note.GetPage(1);
             ASSERT_TRUE(page->AppendObject(NewSavedStroke(400, 0xFF0000FF)));
             // Unloading writes the edited page to its file and lets go of its objects. The page
             // then counts as unchanged, so this flag cannot tell the next save that the archive
             // holds an older version.
             ASSERT_TRUE(page->UnloadObject());
             EXPECT_FALSE(page->IsChanged());
         },
         1},
        {"a page saved on its own",
         [](NoteDoc& note) {
             PageDoc* page = note.GetPage(2);
             ASSERT_TRUE(page->AppendObject(NewTextBox("saved alone", RectF{0, 0, 90, 40})));
             ASSERT_TRUE(page->Save());
         },
         2},
        {"pages added",
         [](NoteDoc& note) {
             ASSERT_NE(note.AppendPage(), nullptr);
             ASSERT_NE(note.InsertPage(0), nullptr);
         },
         -1},
    };
    NoteDoc note;
    Reopen(note, "pw");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A save without changes first, so that every file is known to the archive.
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        const auto before = StoredEntries(notePath);
        std::string touched;
        if (c.touchedPage >= 0) touched = Utf8(*note.GetPage(c.touchedPage)->GetId()) + ".page";
        // Picks a page the change leaves alone: the first one, or the second if the first is the
        // touched one. The name is noted before the change, because inserting a page at the front
        // shifts the indexes.
        std::string untouched = Utf8(*note.GetPage(0)->GetId()) + ".page";
        if (touched == untouched) untouched = Utf8(*note.GetPage(1)->GetId()) + ".page";
        c.change(note);
        const std::vector<std::string> expected = NoteSnapshot(note);
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        const auto after = StoredEntries(notePath);
        ASSERT_TRUE(after.count(untouched) && before.count(untouched));
        // The two comparisons belong together. Equal bytes for the untouched page prove the copy,
        // and different bytes for the touched page prove that copying was not applied to
        // everything.
        EXPECT_EQ(after.at(untouched).data, before.at(untouched).data) << "not copied";
        if (!touched.empty()) {
            ASSERT_TRUE(after.count(touched) && before.count(touched));
            EXPECT_NE(after.at(touched).data, before.at(touched).data) << "stale copy";
        }
        EXPECT_EQ(Shell(UnzipTest(notePath, "pw")), 0);
        // The archive alone gives the note back.
        NoteDoc check;
        const std::string keep = dir / "kept-cache";
        // The note is still open and needs its folder for the next case, so the folder is set
        // aside and not deleted. The check then finds no cache and has to unpack the archive.
        fs::rename(dir / "app/OrviSDK30", keep);
        ASSERT_TRUE(Open(check, notePath, "pw"));
        EXPECT_EQ(NoteSnapshot(check), expected);
        check.Close(true);
        // The check created a folder of its own under the same name. It has to go first, because a
        // folder cannot be renamed onto one that has content.
        fs::remove_all(dir / "app/OrviSDK30");
        fs::rename(keep, dir / "app/OrviSDK30");
    }
    note.Close(true);
}

// An opened note with one late page edited: its save copies every other entry from the archive
// as stored, and the result is byte for byte the archive a full packing of the same cache files
// writes; Info-ZIP and Python read it and it reopens with the edit.
TEST_F(CarryOverTest, ALatePageSavedOverTheArchiveIsByteForByteTheFullRewrite) {
    {
        NoteDoc note;
        MakeRichNote(note);
        // Six pages on top of the four of the rich note make ten, which puts the edited page at
        // the far end and leaves many entries before it that should be copied.
        for (int i = 0; i < 6; ++i) {
            PageDoc* page = note.AppendPage();
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(page->AppendObject(NewSavedStroke(20.0f * i, 0xFF000000u + i)));
        }
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        note.Close(true);
    }
    NoteDoc note;
    Reopen(note, nullptr);
    ASSERT_TRUE(note.Save(Str(notePath).get()));  // the archive this process knows
    const auto before = StoredEntries(notePath);
    PageDoc* late = note.GetPage(note.GetPageCount() - 1);
    const std::string lateName = Utf8(*late->GetId()) + ".page";
    const std::string firstName = Utf8(*note.GetPage(0)->GetId()) + ".page";
    ASSERT_TRUE(late->AppendObject(NewSavedStroke(800, 0xFF0000AA)));
    const std::vector<std::string> expected = NoteSnapshot(note);
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    const auto after = StoredEntries(notePath);
    ASSERT_TRUE(after.count(lateName) && after.count(firstName));
    EXPECT_NE(after.at(lateName).data, before.at(lateName).data);
    EXPECT_EQ(after.at(firstName).data, before.at(firstName).data);

    // Every file of the cache folder packed anew, in the archive's order, with the end tag.
    const std::string cache = Folder(note);
    // The cover's file name is needed because the cover is packed with a different setting from
    // the other files; the name is read from the note's internals.
    const std::string cover = NoteDocImpl::Of(note)->coverImageName;
    Zip full;
    ASSERT_TRUE(full.Construct(Str(cache).get()));
    // The entries are added in the order read from the saved archive. The order decides all
    // offsets, so another order would give a different file even with equal contents.
    for (const std::string& name : EntryNames(notePath))
        ASSERT_TRUE(full.Add(Str(name).get(), name != cover));
    const std::string fullPath = dir / "full.kvx";
    ASSERT_TRUE(full.Zip1(Str(fullPath).get(), nullptr, nullptr));
    // Confirms that the reference really is a full packing. If it had copied entries too, equality
    // would prove nothing about the copies in the saved note.
    EXPECT_EQ(full.GetCopiedCount(), 0);
    WriteFile(fullPath, ReadFile(fullPath) + ReadFile(cache + "/end_tag.bin"));
    // Written as a plain comparison, so a mismatch is reported as false instead of printing two
    // whole archives.
    EXPECT_TRUE(ReadFile(notePath) == ReadFile(fullPath));

    EXPECT_EQ(Shell(UnzipTest(notePath, nullptr)), 0);
    EXPECT_EQ(Shell(PythonReads(notePath, nullptr)), 0);
    note.Close(true);
    NoteDoc again;
    Reopen(again, nullptr);
    EXPECT_EQ(NoteSnapshot(again), expected);
    again.Close(true);
}

// A handwriting-like stroke of 200 points, different for every page and index.
ObjectStroke* NewWavyStroke(int page, int index) {
    PointF points[200];
    float pressures[200];
    int32_t times[200];
    for (int i = 0; i < 200; ++i) {
        // The phase page * 31 + index is different for every pair as long as the index stays below
        // 31; here it stays below 20. Each stroke thereby gets its own wave, and no two pages have
        // equal content.
        const float t = 0.05f * static_cast<float>(i) + static_cast<float>(page * 31 + index);
        points[i] = PointF{40 + 4.5f * static_cast<float>(i) + 20 * std::cos(t),
                           60 + 45 * static_cast<float>(index) + 15 * std::sin(1.7f * t)};
        // The sine moves the pressure between 0.1 and 0.9, within the range from 0 to 1.
        pressures[i] = 0.5f + 0.4f * std::sin(t);
        times[i] = 8 * i;
    }
    auto* stroke = new ObjectStroke();
    EXPECT_TRUE(stroke->Construct(nullptr, points, pressures, times, 200));
    return stroke;
}

// A square PNG of noise (it does not compress), side pixels a side.
void WriteNoisePicture(const std::string& path, int side, uint32_t seed) {
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4);
    // The arithmetic on unsigned 32-bit numbers wraps around by definition, so a seed gives the
    // same picture on every platform, and different seeds give different ones.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < pixels.size(); ++i) {
        x = x * 1664525u + 1013904223u;
        // The highest byte of the state is used for three of every four bytes. The fourth is fixed
        // at 0xFF, so every pixel is fully opaque and the noise is in the colours.
        pixels[i] = (i % 4 == 3) ? 0xFF : static_cast<uint8_t>(x >> 24);
    }
    Bitmap* bitmap = BitmapFactory::CreateBitmap(pixels.data(), side, side, side * 4,
                                                 Bitmap::FORMAT_ARGB32, false);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(BitmapFactory::SaveBitmap(bitmap, Str(path).get(), 100));
    BitmapFactory::DestroyBitmap(bitmap);
}

// A late page of a note with large carried entries (three pictures of noise, forty pages of
// strokes) saved over the note by a process killed at moments spread over its whole run, copies
// of the carried entries included: the file is the old note or the new one, and the new one
// passes Info-ZIP and Python and opens with the edit.
TEST_F(CarryOverTest, ALatePageSaveKilledAtRandomMomentsLeavesTheOldNoteOrTheNewOne) {
    constexpr int kPages = 40;
    constexpr int kStrokes = 20;
    {
        NoteDoc note;
        MakeNote(note, kPages);
        for (int i = 0; i < 3; ++i) {
            const std::string noise = dir / ("noise" + std::to_string(i) + ".png");
            WriteNoisePicture(noise, 600, static_cast<uint32_t>(11 + i));
            ASSERT_TRUE(note.GetPage(i)->AppendObject(NewSavedImage(noise, RectF{0, 0, 600, 600})));
        }
        for (int p = 0; p < kPages; ++p)
            for (int s = 0; s < kStrokes; ++s)
                ASSERT_TRUE(note.GetPage(p)->AppendObject(NewWavyStroke(p, s)));
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        note.Close(true);
    }
    const std::string original = ReadFile(notePath);
    // The archive must exceed 2 MiB. Three pictures of 600 by 600 with three random bytes per
    // pixel contain about 1 MB each, so a smaller file would mean that the pictures are missing,
    // and copying would be too quick for a kill to land in it.
    ASSERT_GT(original.size(), 2u << 20);
    // One child: opens the note, adds a stroke to its last page and saves it in place.
    auto run = [&]() -> pid_t {
        const pid_t pid = ::fork();
        if (pid == 0) {
            NoteDoc note;
            if (!Open(note, notePath)) ::_exit(3);
            PageDoc* last = note.GetPage(kPages - 1);
            if (!last || !last->AppendObject(NewSavedStroke(500, 0xFF0000AA))) ::_exit(4);
            ::_exit(note.Save(Str(notePath).get()) ? 0 : 5);
        }
        return pid;
    };
    // How long a whole run takes here, so that the kills spread over all of it.
    const auto start = std::chrono::steady_clock::now();
    // This run is not killed, so it both measures the time and replaces the note. That is why the
    // loop writes the original back before its first round and not just between rounds.
    const pid_t probe = run();
    ASSERT_GT(probe, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(probe, &status, 0), probe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const auto span = std::chrono::steady_clock::now() - start;
    int oldSeen = 0, newSeen = 0;
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        WriteFile(notePath, original);
        fs::remove_all(dir / "app/OrviSDK30");
        const pid_t pid = run();
        ASSERT_GT(pid, 0);
        // The delay grows from 0 to 15/12 of the measured time. The first kills hit the start of
        // the child, the later ones the save, and the last ones come after the usual end, to allow
        // for a slower run.
        std::this_thread::sleep_for(span * i / 12);
        ::kill(pid, SIGKILL);
        // The child may have ended before the signal was sent. Its process number stays reserved
        // until this wait collects it, so the signal cannot reach another process, and either kind
        // of ending is accepted.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const bool old = ReadFile(notePath) == original;
        if (!old) {
            EXPECT_EQ(Shell(UnzipTest(notePath, nullptr)), 0);
            EXPECT_EQ(Shell(PythonReads(notePath, nullptr)), 0);
        }
        NoteDoc check;
        Reopen(check, nullptr);
        ASSERT_EQ(check.GetPageCount(), kPages) << "the note no longer opens whole";
        PageDoc* last = check.GetPage(kPages - 1);
        ASSERT_TRUE(last && last->LoadObject());
        // The last page has 20 strokes in the old note and 21 in the new one. The pictures are on
        // the first three pages and do not add to this count.
        EXPECT_EQ(last->GetObjectCount(true), old ? kStrokes : kStrokes + 1);
        ++(old ? oldSeen : newSeen);
        check.Close(true);
    }
    // The first kill comes with no delay, so the old note is expected at least once. How often the
    // new one is seen depends on the speed of the machine, so that number is recorded and not
    // checked.
    EXPECT_GT(oldSeen, 0);
    RecordProperty("replaced", newSeen);
}

// Saving into a stream and attaching to a file copy the entries unchanged since the archive the
// note knows as stored, like a save to a path: in a locked note a copied entry keeps its
// encryption header, a packed one draws a new one. What they write reads with Info-ZIP and
// Python and opens as the note with the edit.
TEST_F(CarryOverTest, AStreamSaveAndAnAttachCopyTheUnchangedEntriesAsStored) {
    // Makes a locked note of six pages, the first empty and five with a stroke. The password is
    // what makes copying visible, so the lock comes last, after the note has been closed.
    auto makeNote = [&] {
        NoteDoc note;
        MakeNote(note, 1);
        for (int i = 0; i < 5; ++i) {
            PageDoc* page = note.AppendPage();
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(page->AppendObject(NewSavedStroke(20.0f * i, 0xFF000000u + i)));
        }
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        note.Close(true);
        ASSERT_TRUE(NoteFile::Lock(appPath.get(), Str(notePath).get(), Str("pw").get()));
    };
    auto pageName = [](NoteDoc& note, int index) {
        return Utf8(*note.GetPage(index)->GetId()) + ".page";
    };
    auto checkCopied = [&](const std::string& written, NoteDoc& note,
                           const std::map<std::string, StoredEntry>& before,
                           const std::vector<std::string>& expected) {
        const auto after = StoredEntries(written);
        const std::string late = pageName(note, note.GetPageCount() - 1);
        // Index 1 is the first page that has a stroke, and it is not edited by the tests. The last
        // page is the edited one.
        const std::string first = pageName(note, 1);
        ASSERT_TRUE(after.count(late) && after.count(first) && before.count(first));
        EXPECT_EQ(after.at(first).data, before.at(first).data) << "not copied";
        EXPECT_NE(after.at(late).data, before.at(late).data) << "stale copy";
        EXPECT_EQ(Shell(UnzipTest(written, "pw")), 0);
        EXPECT_EQ(Shell(PythonReads(written, "pw")), 0);
        NoteDoc check;
        const std::string keep = dir / "kept-cache";
        // Sets the folder of the open note aside, since the caller closes the note only after this
        // check. It is brought back at the end in the reverse order.
        fs::rename(dir / "app/OrviSDK30", keep);
        ASSERT_TRUE(Open(check, written, "pw"));
        EXPECT_EQ(NoteSnapshot(check), expected);
        check.Close(true);
        fs::remove_all(dir / "app/OrviSDK30");
        fs::rename(keep, dir / "app/OrviSDK30");
    };

    // Into a memory stream and into a file stream, after a save to the note's path.
    makeNote();
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "file stream" : "memory stream");
        NoteDoc note;
        Reopen(note, "pw");
        // This save precedes the snapshot of the stored entries, so the note knows exactly the
        // archive against which the stream's entries are compared.
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        const auto before = StoredEntries(notePath);
        ASSERT_TRUE(
            note.GetPage(note.GetPageCount() - 1)->AppendObject(NewSavedStroke(800, 0xFF0000AA)));
        const std::vector<std::string> expected = NoteSnapshot(note);
        const std::string written = dir / "streamed.kvx";
        if (toFile) {
            FileOutputStream stream;
            ASSERT_TRUE(stream.Construct(Str(written).get()));
            ASSERT_TRUE(note.Save(&stream));
            // Closed before the file is examined, so that everything written to the stream has
            // arrived in it.
            stream.Close();
        } else {
            ByteArrayOutputStream stream;
            ASSERT_TRUE(stream.Construct(0));
            ASSERT_TRUE(note.Save(&stream));
            // The size is known once the save is done. The string is given that length first, as
            // the stream copies its bytes into memory the caller provides.
            std::string bytes(static_cast<size_t>(stream.GetByteArraySize()), '\0');
            ASSERT_TRUE(stream.GetByteArray(reinterpret_cast<uint8_t*>(bytes.data())));
            WriteFile(written, bytes);
        }
        checkCopied(written, note, before, expected);
        note.Close(true);
    }

    // Attached again to the file that carries it, after a host's own bytes.
    const std::string host = dir / "host.jpg";
    const std::string hostBytes = "\xFF\xD8\xFF" + std::string(3000, 'h') + "\xFF\xD9";
    WriteFile(host, hostBytes);
    NoteDoc note;
    Reopen(note, "pw");
    // The first attach packs the note into the host and makes that file the archive the note
    // knows. The second one has to copy from it while replacing it.
    ASSERT_TRUE(note.AttachToFile(Str(host).get()));
    // The offsets of the entries are used from the start of the file, host bytes included, so the
    // same reader works for a plain note and for one behind a picture.
    const auto before = StoredEntries(host);
    ASSERT_TRUE(
        note.GetPage(note.GetPageCount() - 1)->AppendObject(NewSavedStroke(800, 0xFF0000AA)));
    const std::vector<std::string> expected = NoteSnapshot(note);
    ASSERT_TRUE(note.AttachToFile(Str(host).get()));
    EXPECT_EQ(ReadFile(host).substr(0, hostBytes.size()), hostBytes);
    checkCopied(host, note, before, expected);
    note.Close(true);
}

// The first save after an open copies what the open extracted from the archive; a page whose
// newer file the open kept from the folder (a change saved into the folder and never into the
// note) is packed, never replaced by the archive's older bytes.
TEST_F(CarryOverTest, TheFirstSaveAfterAnOpenCopiesWhatTheOpenExtracted) {
    {
        NoteDoc note;
        MakeNote(note, 3);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(note.GetPage(i)->AppendObject(NewSavedStroke(10.0f * i, 0xFF000000u + i)));
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        note.Close(true);
    }
    // Locked, so that a copied entry shows: a packing draws a new encryption header.
    ASSERT_TRUE(NoteFile::Lock(appPath.get(), Str(notePath).get(), Str("pw").get()));
    // The entries as Lock wrote them. The note below was not saved in between, so equal bytes
    // after its first save can come from nothing but a copy of these.
    const auto archived = StoredEntries(notePath);
    std::vector<std::string> names;
    {
        NoteDoc note;
        Reopen(note, "pw");  // no cache folder: every entry is extracted
        for (int i = 0; i < 3; ++i) names.push_back(Utf8(*note.GetPage(i)->GetId()) + ".page");
        ASSERT_TRUE(note.GetPage(2)->AppendObject(NewSavedStroke(300, 0xFF00FF00u)));
        const std::vector<std::string> expected = NoteSnapshot(note);
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        const auto saved = StoredEntries(notePath);
        // The pages 0 and 1 are untouched and must be copied, although this process has not saved
        // the note before. Page 2 was edited and is checked for the opposite.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(saved.count(names[i]));
            EXPECT_EQ(saved.at(names[i]).data, archived.at(names[i]).data) << "not copied";
        }
        ASSERT_TRUE(saved.count(names[2]));
        EXPECT_NE(saved.at(names[2]).data, archived.at(names[2]).data) << "stale copy";
        EXPECT_EQ(Shell(UnzipTest(notePath, "pw")), 0);
        note.Close(true);
        NoteDoc check;
        Reopen(check, "pw");
        EXPECT_EQ(NoteSnapshot(check), expected);
        check.Close(false);  // the folder stays for the next open
    }
    const auto before = StoredEntries(notePath);
    {
        NoteDoc note;
        ASSERT_TRUE(Open(note, notePath, "pw"));
        PageDoc* page = note.GetPage(1);
        ASSERT_TRUE(page->AppendObject(NewTextBox("kept in the folder", RectF{0, 0, 90, 40})));
        // Saves the page into the folder alone. The archive still holds the page without the text
        // box, and the close with false leaves this newer file for the next open.
        ASSERT_TRUE(page->Save());
        note.Close(false);  // not saved into the note
    }
    NoteDoc note;
    ASSERT_TRUE(Open(note, notePath, "pw"));
    // Taken from the note as opened, before any change. The save that follows must therefore write
    // what the open chose to show, and the last check reads the same from the archive alone.
    const std::vector<std::string> expected = NoteSnapshot(note);
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    const auto saved = StoredEntries(notePath);
    ASSERT_TRUE(saved.count(names[1]));
    EXPECT_NE(saved.at(names[1]).data, before.at(names[1]).data) << "the archive's older page";
    note.Close(true);
    NoteDoc check;
    Reopen(check, "pw");
    EXPECT_EQ(NoteSnapshot(check), expected);
    check.Close(true);
}

// A note opened without a cache folder (its later page files still in the archive) and saved
// before those pages were read: in place, under another name, into a stream, and after one of
// those pages was removed. Each saved note holds every other page as the archive had it, reads
// with unzip and Python, and reopens equal.
TEST_F(CarryOverTest, ANoteSavedBeforeItsLaterPagesWereReadKeepsThemAsStored) {
    {
        NoteDoc note;
        MakeNote(note, 5);
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(note.GetPage(i)->AppendObject(NewSavedStroke(10.0f * i, 0xFF000000u + i)));
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        note.Close(true);
    }
    // Every round starts from this archive, as the saves in place and after a removal overwrite
    // it.
    const std::string original = ReadFile(notePath);
    const auto archived = StoredEntries(notePath);
    enum class Target { kInPlace, kOtherPath, kStream, kRemovedPage };
    for (Target target :
         {Target::kInPlace, Target::kOtherPath, Target::kStream, Target::kRemovedPage}) {
        SCOPED_TRACE(static_cast<int>(target));
        WriteFile(notePath, original);
        std::vector<std::string> expected;
        std::string removed;
        {
            NoteDoc note;
            Reopen(note, nullptr);
            if (target == Target::kRemovedPage) {
                removed = Utf8(*note.GetPage(3)->GetId()) + ".page";
                ASSERT_TRUE(note.RemovePage(3));
            }
            // The snapshot loads every page, which would spoil the situation under test. It is
            // therefore taken in a separate session that is closed without saving, and the note
            // that gets saved is opened afresh below.
            expected = NoteSnapshot(note);
            note.Close(true);
        }
        NoteDoc note;
        Reopen(note, nullptr);
        // The names are collected before the removal, so the removed page is among them and its
        // absence can be checked. Asking for ids does not load the objects of a page.
        std::vector<std::string> later;
        for (int i = 1; i < note.GetPageCount(); ++i)
            later.push_back(Utf8(*note.GetPage(i)->GetId()) + ".page");
        if (target == Target::kRemovedPage) {
            ASSERT_TRUE(note.RemovePage(3));
        }
        std::string written = notePath;
        switch (target) {
            case Target::kInPlace:
            case Target::kRemovedPage:
                ASSERT_TRUE(note.Save(Str(notePath).get()));
                break;
            case Target::kOtherPath:
                written = dir / "other.kvx";
                ASSERT_TRUE(note.Save(Str(written).get()));
                break;
            case Target::kStream: {
                written = dir / "streamed.kvx";
                FileOutputStream stream;
                ASSERT_TRUE(stream.Construct(Str(written).get()));
                ASSERT_TRUE(note.Save(&stream));
                stream.Close();
                break;
            }
        }
        note.Close(true);
        const auto saved = StoredEntries(written);
        for (const std::string& name : later) {
            // The removed page must be gone, although its file may never have been unpacked and
            // its entry was still at hand in the old archive.
            if (name == removed) {
                EXPECT_EQ(saved.count(name), 0u) << "a removed page stays";
                continue;
            }
            ASSERT_TRUE(saved.count(name)) << name;
            EXPECT_EQ(saved.at(name).data, archived.at(name).data) << name;
        }
        EXPECT_EQ(Shell(UnzipTest(written, nullptr)), 0);
        EXPECT_EQ(Shell(PythonReads(written, nullptr)), 0);
        NoteDoc check;
        fs::remove_all(dir / "app/OrviSDK30");
        ASSERT_TRUE(Open(check, written));
        EXPECT_EQ(NoteSnapshot(check), expected);
        check.Close(true);
    }
}

TEST_F(CarryOverTest, AfterAPasswordChangeEveryEntryIsPackedAnewWithTheNewPassword) {
    struct Case {
        const char* from;  // null: no password
        const char* to;
    };
    // The three cases are adding, replacing and dropping a password. In each of them copied
    // entries would keep the old encryption, and the archive would mix entries that no single
    // password could open.
    const Case cases[] = {{nullptr, "new"}, {"old", "new"}, {"old", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from ? c.from : "-") + " -> " + (c.to ? c.to : "-"));
        fs::remove(notePath);
        fs::remove_all(dir / "app/OrviSDK30");
        NoteDoc note;
        MakeRichNote(note);
        SetPassword(note, c.from);
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        ASSERT_TRUE(note.Save(Str(notePath).get()));  // every file now known to the archive
        const auto before = StoredEntries(notePath);
        // The password changes while all files stay the same. A save that looked only at whether
        // files had changed would copy everything.
        SetPassword(note, c.to);
        const std::vector<std::string> expected = NoteSnapshot(note);
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        const auto after = StoredEntries(notePath);
        ASSERT_EQ(after.size(), before.size());
        bool sawCover = false;
        for (const auto& [name, entry] : after) {
            SCOPED_TRACE(name);
            // The cover is a .png at the top level of the archive. The pictures of objects are
            // told apart from it by the slash in their names, since they lie in a subfolder.
            const bool isCover =
                fs::path(name).extension() == ".png" && name.find('/') == std::string::npos;
            sawCover |= isCover;
            // The cover is the one entry never encrypted.
            EXPECT_EQ(entry.centralEncrypted, c.to && !isCover);
            EXPECT_EQ(entry.localEncrypted, c.to && !isCover);
            if (!isCover && before.count(name)) {
                EXPECT_NE(entry.data, before.at(name).data) << "carried over";
            }
        }
        // Without this a cover that had dropped out of the archive would leave the exception above
        // untested.
        EXPECT_TRUE(sawCover);
        EXPECT_EQ(Shell(UnzipTest(notePath, c.to)), 0);
        // Trying the old password makes sense only if there was one and there is a new one; an
        // archive without encryption passes whatever password is given.
        if (c.to && c.from) {
            EXPECT_NE(Shell(UnzipTest(notePath, c.from)), 0);
        }
        note.Close(true);
        NoteDoc again;
        Reopen(again, c.to);
        EXPECT_EQ(NoteSnapshot(again), expected);
        again.Close(true);
    }
}

uint32_t MinFormatVersionOf(const std::string& path) {
    // The version is read from the end tag of the file, so it is what a reader of the file would
    // see and not what the open note believes.
    EndTag tag;
    EXPECT_TRUE(tag.Parse2(Str(path).get()));
    return tag.minFormatVersion;
}

TEST_F(NoteSaveTest, OnlyASaveToAPathRecomputesTheMinimumFormatVersion) {
    NoteDoc note;
    MakeNote(note, 2);
    auto saveToStream = [&](const std::string& path) {
        FileOutputStream out;
        ASSERT_TRUE(out.Construct(Str(path).get(), true));
        ASSERT_TRUE(note.Save(&out));
        out.Close();
    };
    // A new note starts at the current version; a stream save and an attach keep it as the
    // floor, a save to a path writes what the pages need.
    saveToStream(dir / "stream1.kvx");
    EXPECT_EQ(MinFormatVersionOf(dir / "stream1.kvx"), 24u);
    WriteFile(dir / "host.bin", "host bytes");
    ASSERT_TRUE(note.AttachToFile(Str(dir / "host.bin").get()));
    EXPECT_EQ(MinFormatVersionOf(dir / "host.bin"), 24u);
    // The value needed is the largest one that any page asks for, and at least 12. The loop works
    // it out from the pages, so it need not be adjusted when the pages contain something else.
    uint32_t needed = 12;  // the header's own floor
    for (int i = 0; i < note.GetPageCount(); ++i)
        needed = std::max(needed, static_cast<uint32_t>(note.GetPage(i)->GetMinFormatVersion()));
    // Guards the test: if the pages needed 24 themselves, a save that recomputes and one that
    // keeps the starting value would give the same number.
    ASSERT_LT(needed, 24u);
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    EXPECT_EQ(MinFormatVersionOf(notePath), needed);
    // The save to a path has lowered the value held by the note. The stream save and the attach
    // that follow keep that lower value, which shows that they pass on what they find.
    saveToStream(dir / "stream2.kvx");
    EXPECT_EQ(MinFormatVersionOf(dir / "stream2.kvx"), needed);
    ASSERT_TRUE(note.AttachToFile(Str(dir / "host.bin").get()));
    EXPECT_EQ(MinFormatVersionOf(dir / "host.bin"), needed);
    // A stream save reads back as a note.
    note.Close(true);
    NoteDoc again;
    ASSERT_TRUE(Open(again, dir / "stream2.kvx"));
    EXPECT_EQ(again.GetPageCount(), 2);
    again.Close(true);
}

}  // namespace

namespace {

// Every allocation of a save fails in turn: each failed save leaves the previous file as it was
// and the note still unsaved, and every save that goes through, past a failure or without one,
// reads back equal.
TEST_F(NoteRoundTripTest, ASaveOrAttachThatRunsOutOfMemoryAnywhereKeepsThePreviousFile) {
    struct Case {
        const char* name;
        bool attach;
    };
    for (const Case c : {Case{"save", false}, Case{"attach", true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "app/OrviSDK30");
        const std::string target = c.attach ? std::string(dir / "host.jpg") : notePath;
        fs::remove(target);
        NoteDoc note;
        MakeRichNote(note);
        if (c.attach) {
            WriteFile(target, "\xFF\xD8 picture bytes \xFF\xD9");
            // The picture gets a note first, so the attaches in the loop replace an existing one.
            // A failure then has both the host and an earlier note to lose.
            ASSERT_TRUE(note.AttachToFile(Str(target).get()));
        } else {
            ASSERT_TRUE(note.Save(Str(target).get()));
        }
        // Leaves the note with unsaved changes in a page and in the page list, so that the
        // attempts below have work of both kinds to do.
        ASSERT_TRUE(note.GetPage(1)->AppendObject(NewSavedStroke(600, 0xFF123456)));
        ASSERT_NE(note.AppendPage(), nullptr);
        std::vector<std::string> expected = NoteSnapshot(note);
        std::string previous = ReadFile(target);
        const auto path = Str(target);
        int failures = 0, absorbed = 0;
        bool succeeded = false;
        // A failed attempt leaves the changes unsaved, so the next n meets the same work again.
        // The step becomes 5 from 300 on to limit the time, and an attempt without a refused
        // allocation ends the walk.
        for (size_t n = 1; !succeeded && n < 100000; n += n < 300 ? 1 : 5) {
            SCOPED_TRACE(n);
            bool ok, failed;
            {
                // Active for the save alone. The comparisons after the block allocate memory too
                // and must not be hit by the failure.
                kavel_test::FailAllocationNumber fail(n);
                ok = c.attach ? note.AttachToFile(path.get()) : note.Save(path.get());
                failed = fail.Failed();
            }
            if (!failed) {
                ASSERT_TRUE(ok);
                succeeded = true;
                break;
            }
            if (!ok) {
                ++failures;
                ASSERT_EQ(ReadFile(target), previous);
                // The changes still count as unsaved, in the note or in the page.
                ASSERT_TRUE(note.IsChanged() || note.GetPage(1)->IsChanged());
                continue;
            }
            // A save that got past a failure wrote the whole note; one change more keeps the
            // walk going.
            ++absorbed;
            // The check opens a copy under another name because a note's cache folder depends on
            // its path. Opening the target itself would bring the check into the folder of the
            // note that is still open.
            const std::string copy = dir / "absorbed.kvx";
            fs::copy_file(target, copy, fs::copy_options::overwrite_existing);
            {
                NoteDoc check;
                ASSERT_TRUE(Open(check, copy));
                ASSERT_EQ(NoteSnapshot(check), expected);
                check.Close(true);
            }
            // (A new colour for the page's stroke: the note stays the same size.)
            ObjectBase* stroke = note.GetPage(1)->GetObjectList()->Get(1);
            ASSERT_EQ(stroke->GetType(), ObjectBase::TYPE_STROKE);
            // The colour contains n, which stays below 100000 and so leaves the top byte alone.
            // Each n gives another colour, so there is a real change for the next attempt to save.
            ASSERT_TRUE(static_cast<ObjectStroke*>(stroke)->SetColor(0xFF000000u | uint32_t(n)));
            expected = NoteSnapshot(note);
            // The attempt that went through has replaced the file, so a later failure must
            // preserve this version and not the one from the start.
            previous = ReadFile(target);
        }
        EXPECT_TRUE(succeeded);
        EXPECT_GT(failures, 20);
        EXPECT_GT(absorbed, 0);
        // The last attempt had an unsaved change to write, so the file must differ from the one
        // before it. A save that reported success without writing would be caught here.
        EXPECT_NE(ReadFile(target), previous);
        // No scratch file is left beside the target.
        for (const auto& entry : fs::directory_iterator(fs::path(target).parent_path()))
            EXPECT_EQ(entry.path().filename().string().rfind(
                          fs::path(target).filename().string() + ".", 0),
                      std::string::npos)
                << entry.path();
        // Nor in the cache folder, from the page writes that failed.
        for (const auto& entry : fs::recursive_directory_iterator(Folder(note)))
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
        note.Close(true);
        // The last comparison reads the file without the cache, so it confirms that the final save
        // is complete after the whole series of failures before it.
        fs::remove_all(dir / "app/OrviSDK30");
        NoteDoc again;
        ASSERT_TRUE(Open(again, target));
        EXPECT_EQ(NoteSnapshot(again), expected);
        again.Close(true);
    }
}

}  // namespace
