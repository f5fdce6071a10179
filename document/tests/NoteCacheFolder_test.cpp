// The note cache folder under kills and second holders: an open killed while it extracts never
// leaves a folder that a later open takes for the note, scratch left by ended processes is swept,
// and two holders of one note never write through one folder.
#include "NoteDoc/NoteCacheFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NoteDoc/NoteDocImpl.h"
#include "NoteDoc/NoteSaveSteps.h"
#include "ZipArchives.h"
#include "_Common/FaultPoint.h"
#include "_Common/ScratchFiles.h"
#include "kavel_test/Files.h"
#include "kavel_test/KillAtPoint.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/Pictures.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

using namespace Orvi;
using kavel_test::ReadFile;
using kavel_test::Str;
using kavel_test::Utf8;
using kavel_test::WriteFile;

namespace {

namespace fs = std::filesystem;

void AddText(PageDoc* page, const std::string& text) {
    auto* box = new ObjectTextBox();
    ASSERT_TRUE(box->Construct(Str(text).get()));
    ASSERT_TRUE(box->SetRect(RectF{10, 10, 300, 80}, false));
    ASSERT_TRUE(page->AppendObject(box));
}

void AddStroke(PageDoc* page) {
    const PointF points[] = {{10, 100}, {50, 160}, {100, 130}};
    const float pressures[] = {0.5f, 0.75f, 1.0f};
    const int32_t times[] = {0, 10, 20};
    auto* stroke = new ObjectStroke();
    ASSERT_TRUE(stroke->Construct(Str("Pencil").get(), points, pressures, times, 3));
    ASSERT_TRUE(page->AppendObject(stroke));
}

// What a note holds, page by page: the page id and its objects (types, texts, picture bytes).
std::vector<std::string> Contents(NoteDoc& note) {
    std::vector<std::string> out;
    for (int i = 0; i < note.GetPageCount(); ++i) {
        PageDoc* page = note.GetPage(i);
        std::string line = Utf8(*page->GetId());
        if (!page->LoadObject()) {
            out.push_back(line + " does not load");
            continue;
        }
        const ObjectList* objects = page->GetObjectList();
        for (int k = 0; objects && k < objects->GetCount(); ++k) {
            const ObjectBase* object = objects->Get(k);
            line += " " + std::to_string(static_cast<int>(object->GetType()));
            if (object->GetType() == ObjectBase::TYPE_TEXT_BOX) {
                const String* text = static_cast<const ObjectTextBox*>(object)->GetText();
                line += ":" + (text ? Utf8(*text) : std::string());
            } else if (object->GetType() == ObjectBase::TYPE_IMAGE) {
                const String* path = static_cast<const ObjectImage*>(object)->GetImagePath();
                line += ":" + std::to_string(ReadFile(path ? Utf8(*path) : std::string()).size());
            }
        }
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    return names;
}

// The scratch names (".part-" and ".own-") anywhere below folder.
std::vector<std::string> ScratchBelow(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (Doc::IsScratchName(name)) found.push_back(it->path().string());
    }
    return found;
}

std::string FolderOf(const NoteDoc& note) {
    String path;
    path.Construct();
    EXPECT_TRUE(note.GetInternalDirectory(&path));
    return Utf8(path);
}

class NoteCacheHoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        before_ = System::GetSDKCacheDirectoryPath();
        screenWidth_ = System::GetScreenWidth();
        screenHeight_ = System::GetScreenHeight();
        ASSERT_TRUE(System::SetSDKCacheDirectoryPath(dir.path().c_str()));
        System::SetScreenSize(1080, 1920);
        fs::create_directories(dir / "app");
        appPath = Str(dir / "app");
    }
    void TearDown() override {
        Doc::SetFaultHook(nullptr);
        System::SetSDKCacheDirectoryPath(before_.c_str());
        System::SetScreenSize(screenWidth_, screenHeight_);
    }

    bool Open(NoteDoc& note, NoteDoc::Mode mode, const String* app = nullptr) {
        return OpenWith(note, mode, password.empty() ? nullptr : password.c_str(), app);
    }
    bool OpenWith(NoteDoc& note, NoteDoc::Mode mode, const char* pw, const String* app = nullptr) {
        auto path = Str(notePath);
        auto text = pw ? Str(pw) : nullptr;
        return note.Construct(app ? app : appPath.get(), path.get(), text.get(), 1080, mode, false);
    }

    // A saved note of three pages: text and a stroke on each, a picture on the first; the last
    // page holds lastPageStrokes strokes.
    void MakeNote(int lastPageStrokes = 1) {
        const std::string picture = dir / "picture.png";
        kavel_test::WriteSeededPicture(picture, 64, 64, 5);
        NoteDoc note;
        ASSERT_TRUE(note.Construct(appPath.get(), 1080, 1920));
        for (int i = 0; i < 3; ++i) {
            PageDoc* page = note.AppendPage();
            ASSERT_NE(page, nullptr);
            AddText(page, "page " + std::to_string(i));
            for (int k = 0; k < (i == 2 ? lastPageStrokes : 1); ++k) AddStroke(page);
        }
        auto* image = new ObjectImage();
        ASSERT_TRUE(image->Construct());
        ASSERT_TRUE(image->SetImage(Str(picture).get()));
        ASSERT_TRUE(image->SetRect(RectF{0, 200, 64, 264}, false));
        ASSERT_TRUE(note.GetPage(0)->AppendObject(image));
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        expected = Contents(note);
        ASSERT_TRUE(note.Close(true));
        // A locked note: every entry but the cover encrypted with the fixture's password.
        if (!password.empty()) {
            ASSERT_TRUE(NoteFile::Lock(appPath.get(), Str(notePath).get(), Str(password).get()));
        }
    }

    std::string Root() const { return dir / "app/OrviSDK30"; }

    kavel_test::TempDir dir;
    std::unique_ptr<String> appPath;
    const std::string notePath = dir / "note.kvx";
    std::vector<std::string> expected;
    std::string password;  // empty: the note is not locked

private:
    std::string before_;
    int screenWidth_ = 0, screenHeight_ = 0;
};

// An open killed at every step of its extraction: the next open of the note, in the same mode,
// reuses nothing half-made and reads every object. Three starting points: no folder yet (read-only
// and writable), and a writable folder of an older version that the open writes over.
TEST_F(NoteCacheHoldersTest, AnOpenKilledWhileExtractingNeverPoisonsTheCache) {
    MakeNote();
    ASSERT_EQ(expected.size(), 3u);
    // The older version's folder: opened and closed before the note was saved again from
    // another application folder with its first page changed.
    std::vector<std::string> older;
    {
        NoteDoc first;
        ASSERT_TRUE(Open(first, NoteDoc::MODE_WRITABLE));
        older = Contents(first);
        ASSERT_TRUE(first.Close(false));
        fs::create_directories(dir / "snapshot");
        fs::copy(Root(), dir / "snapshot", fs::copy_options::recursive);
        fs::create_directories(dir / "other");
        auto other = Str(dir / "other");
        NoteDoc second;
        ASSERT_TRUE(Open(second, NoteDoc::MODE_WRITABLE, other.get()));
        AddText(second.GetPage(0), "second version");
        ASSERT_TRUE(second.Save(Str(notePath).get()));
        expected = Contents(second);
        ASSERT_TRUE(second.Close(true));
        ASSERT_NE(expected, older);
    }
    struct Case {
        const char* name;
        NoteDoc::Mode mode;
        bool olderFolder;
    } cases[] = {
        {"read-only, no folder", NoteDoc::MODE_READ_ONLY, false},
        {"writable, no folder", NoteDoc::MODE_WRITABLE, false},
        {"writable over an older folder", NoteDoc::MODE_WRITABLE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool finished = false;
        int killed = 0;
        for (int n = 1; n < 200 && !finished; ++n) {
            SCOPED_TRACE(n);
            fs::remove_all(Root());
            if (c.olderFolder) fs::copy(dir / "snapshot", Root(), fs::copy_options::recursive);
            const int end = kavel_test::RunInChild([&] {
                kavel_test::g_killPointsLeft = n;
                Doc::SetFaultHook(kavel_test::KillAtPoint);
                NoteDoc note;
                ::_exit(Open(note, c.mode) ? 0 : 3);
            });
            ASSERT_TRUE(end == 0 || end == -SIGKILL) << end;
            if (end == 0) {
                finished = true;
            } else {
                ++killed;
            }
            NoteDoc next;
            ASSERT_TRUE(Open(next, c.mode)) << "the next open fails on what the kill left";
            EXPECT_EQ(Contents(next), expected);
            // The killed open's scratch is gone, in the cache root and in the note's folder.
            EXPECT_EQ(ScratchBelow(Root()), std::vector<std::string>());
            ASSERT_TRUE(next.Close(false));
        }
        EXPECT_TRUE(finished);
        EXPECT_GE(killed, 8);  // every entry's two steps and the folder's own
    }
}

// What ended processes left is swept at the next open; a live process's scratch is not touched.
TEST_F(NoteCacheHoldersTest, ScratchOfEndedProcessesIsSweptAndALiveOnesStays) {
    MakeNote();
    NoteDoc first;
    ASSERT_TRUE(Open(first, NoteDoc::MODE_WRITABLE));
    const std::string folder = FolderOf(first);
    ASSERT_TRUE(first.Close(false));

    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string dead = std::to_string(ended);
    const std::string live = std::to_string(::getpid());
    const std::string deadFolder = Root() + "/KVX_0000000001.part-" + dead + "-0a1b2c";
    const std::string deadOwn = folder + ".own-" + dead + "-00ff00";
    const std::string liveFolder = Root() + "/KVX_0000000002.part-" + live + "-0a1b2c";
    const std::string deadFile = folder + "/media/mediaInfo.dat.part-" + dead + "-123abc";
    const std::string liveFile = folder + "/note.note.part-" + live + "-123abc";
    for (const std::string& f : {deadFolder, deadOwn, liveFolder}) {
        fs::create_directories(f + "/media");
        WriteFile(f + "/media/mediaInfo.dat", "");
    }
    WriteFile(deadFile, "");
    WriteFile(liveFile, "");

    NoteDoc again;
    ASSERT_TRUE(Open(again, NoteDoc::MODE_WRITABLE));
    EXPECT_EQ(Contents(again), expected);
    EXPECT_FALSE(fs::exists(deadFolder));
    EXPECT_FALSE(fs::exists(deadOwn));
    EXPECT_FALSE(fs::exists(deadFile));
    EXPECT_TRUE(fs::exists(liveFolder));
    EXPECT_TRUE(fs::exists(liveFile));
    ASSERT_TRUE(again.Close(true));
}

TEST(ScratchFiles, NamesOfTheScratchPattern) {
    struct Case {
        const char* name;
        bool scratch;
    } cases[] = {
        {"KVX_0123456789.part-42-0a1b2c", true},
        {"note.note.part-7-ffffff", true},
        {"KVX_0123456789.own-42-000000", true},
        {"KVX_0123456789", false},
        {"a.part-42-0a1b2", false},    // five digits
        {"a.part-42-0a1b2cd", false},  // seven
        {"a.part-42-0A1B2C", false},   // upper case
        {"a.part--0a1b2c", false},     // no process
        {"a.part-0-0a1b2c", false},    // process 0
        {".part-42-0a1b2c", false},    // nothing before the mark
        {"a.part-x42-0a1b2c", false},  // not a number
        {"a.part-99999999999-0a1b2c", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Doc::IsScratchName(c.name), c.scratch) << c.name;
}

// Two holders in one process (an editor and another part of the program): the second works in a
// folder of its own, removed at its close; each save is whole; the note's folder stays the
// first holder's and is the one later opens use.
TEST_F(NoteCacheHoldersTest, ASecondHolderInOneProcessWorksInAFolderOfItsOwn) {
    MakeNote();
    NoteDoc editor, other;
    ASSERT_TRUE(Open(editor, NoteDoc::MODE_WRITABLE));
    ASSERT_TRUE(Open(other, NoteDoc::MODE_WRITABLE));
    const std::string main = FolderOf(editor);
    const std::string own = FolderOf(other);
    ASSERT_NE(own, main);
    EXPECT_NE(own.find(".own-"), std::string::npos) << own;
    EXPECT_EQ(Contents(other), expected);

    AddText(editor.GetPage(0), "editor");
    ASSERT_NE(editor.AppendPage(), nullptr);
    AddText(other.GetPage(1), "other");
    ASSERT_TRUE(editor.GetPage(0)->Save());
    ASSERT_TRUE(other.Save(Str(notePath).get()));
    const std::vector<std::string> otherSaved = Contents(other);
    ASSERT_TRUE(other.Close(false));
    EXPECT_FALSE(fs::exists(own));  // its own folder goes with it

    NoteDoc check;
    ASSERT_TRUE(Open(check, NoteDoc::MODE_READ_ONLY));
    EXPECT_EQ(Contents(check), otherSaved);
    ASSERT_TRUE(check.Close(true));

    ASSERT_TRUE(editor.Save(Str(notePath).get()));
    const std::vector<std::string> editorSaved = Contents(editor);
    ASSERT_TRUE(editor.Close(false));
    NoteDoc later;
    ASSERT_TRUE(Open(later, NoteDoc::MODE_WRITABLE));
    EXPECT_EQ(FolderOf(later), main);
    EXPECT_EQ(Contents(later), editorSaved);
    ASSERT_TRUE(later.Close(true));
}

// A second holder extracts into a folder of its own, under the entries' own names: killed at any
// step of that, it leaves the first holder's folder as it was, and the next second holder gets a
// whole folder while the killed one's is swept.
TEST_F(NoteCacheHoldersTest, ASecondHolderKilledWhileExtractingCostsNothing) {
    MakeNote();
    NoteDoc editor;
    ASSERT_TRUE(Open(editor, NoteDoc::MODE_WRITABLE));
    const std::string main = FolderOf(editor);
    const std::vector<std::string> mainFiles = Listing(main);
    bool finished = false;
    int killed = 0;
    for (int n = 1; n < 200 && !finished; ++n) {
        SCOPED_TRACE(n);
        const int end = kavel_test::RunInChild([&] {
            kavel_test::g_killPointsLeft = n;
            Doc::SetFaultHook(kavel_test::KillAtPoint);
            NoteDoc note;
            ::_exit(Open(note, NoteDoc::MODE_WRITABLE) && FolderOf(note) != main ? 0 : 3);
        });
        ASSERT_TRUE(end == 0 || end == -SIGKILL) << end;
        if (end == 0) {
            finished = true;
        } else {
            ++killed;
        }
        NoteDoc next;
        ASSERT_TRUE(Open(next, NoteDoc::MODE_WRITABLE));
        EXPECT_NE(FolderOf(next), main);
        EXPECT_EQ(Contents(next), expected);
        ASSERT_TRUE(next.Close(false));
        // What the killed holder left went at the next open; nothing of anyone else's is left.
        EXPECT_EQ(ScratchBelow(Root()), std::vector<std::string>());
        EXPECT_EQ(Listing(main), mainFiles);
    }
    EXPECT_TRUE(finished);
    EXPECT_GE(killed, 8);
    EXPECT_EQ(Contents(editor), expected);
    ASSERT_TRUE(editor.Close(false));
}

// Saving under the path of a note another holder has open leaves that holder's folder alone.
TEST_F(NoteCacheHoldersTest, SavingAsANoteAnotherHolderHasOpenKeepsItsFolder) {
    MakeNote();
    NoteDoc holder;
    ASSERT_TRUE(Open(holder, NoteDoc::MODE_WRITABLE));
    const std::string held = FolderOf(holder);
    const std::vector<std::string> before = Listing(held);

    NoteDoc fresh;
    ASSERT_TRUE(fresh.Construct(appPath.get(), 1080, 1920));
    AddText(fresh.AppendPage(), "fresh");
    ASSERT_TRUE(fresh.Save(Str(notePath).get()));
    EXPECT_NE(FolderOf(fresh), held);
    EXPECT_EQ(Listing(held), before);
    EXPECT_EQ(Contents(holder), expected);
    const std::vector<std::string> saved = Contents(fresh);
    ASSERT_TRUE(fresh.Close(false));
    ASSERT_TRUE(holder.Close(false));

    NoteDoc check;
    ASSERT_TRUE(Open(check, NoteDoc::MODE_READ_ONLY));
    EXPECT_EQ(Contents(check), saved);
    ASSERT_TRUE(check.Close(true));
}

// Writes one byte to fd and reads one from it: the two ends of a rendezvous.
bool Signal(int fd) {
    const char byte = 1;
    return ::write(fd, &byte, 1) == 1;
}
bool Wait(int fd) {
    char byte = 0;
    return ::read(fd, &byte, 1) == 1;
}

// Two processes with one application folder open one note together, edit it and save at the
// same time, both reporting success: the note on disk is always one writer's whole note, never
// pages of both.
TEST_F(NoteCacheHoldersTest, TwoProcessesSavingOneNoteNeverMixTheirPages) {
    MakeNote();
    const std::string base = ReadFile(notePath);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        WriteFile(notePath, base);
        int ready[2], go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        pid_t writers[2];
        for (int w = 0; w < 2; ++w) {
            writers[w] = ::fork();
            if (writers[w] == 0) {
                const std::string name = w == 0 ? "first" : "second";
                NoteDoc note;
                if (!Open(note, NoteDoc::MODE_WRITABLE)) ::_exit(3);
                if (!Signal(ready[1]) || !Wait(go[0])) ::_exit(4);
                // Each writer changes every page and adds pages of its own, saving pages on the
                // way as the editor does.
                for (int i = 0; i < note.GetPageCount(); ++i) {
                    AddText(note.GetPage(i), name);
                    if (!note.GetPage(i)->Save()) ::_exit(5);
                }
                for (int i = 0; i < 1 + 2 * w; ++i) AddText(note.AppendPage(), name);
                if (!note.Save(Str(notePath).get())) ::_exit(6);
                std::string saved;
                for (const std::string& line : Contents(note)) saved += line + "\n";
                WriteFile(dir / (name + ".txt"), saved);
                ::_exit(0);
            }
        }
        // Only the writers hold these ends: a writer that ends early is seen, not waited for.
        ::close(ready[1]);
        ::close(go[0]);
        const bool bothReady = Wait(ready[0]) && Wait(ready[0]);
        if (!bothReady || !Signal(go[1]) || !Signal(go[1])) {
            for (pid_t pid : writers) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
            FAIL() << "a writer could not open the note";
        }
        for (pid_t pid : writers) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 0) << "a save failed";
        }
        ::close(ready[0]);
        ::close(go[1]);

        NoteDoc check;
        ASSERT_TRUE(Open(check, NoteDoc::MODE_READ_ONLY));
        std::string onDisk;
        for (const std::string& line : Contents(check)) onDisk += line + "\n";
        ASSERT_TRUE(check.Close(true));
        const std::string first = ReadFile(dir / "first.txt");
        const std::string second = ReadFile(dir / "second.txt");
        EXPECT_TRUE(onDisk == first || onDisk == second) << onDisk;
    }
}

// The cache folder as it is, without asking the note for it (asking puts every file in place).
std::string FolderNow(const NoteDoc& note) {
    std::string folder;
    EXPECT_TRUE(NoteDocImpl::Of(note)->GetInternalDirectory(&folder));
    return folder;
}

std::string PageFile(const std::string& folder, PageDoc* page) {
    return folder + "/" + Utf8(*page->GetId()) + ".page";
}

// An open without a cache folder puts the note's own files and its first page into the folder;
// each later page file goes there when its objects are first loaded. What the note holds is the
// same at every step, in both modes, and the next open reads it from the folder. A locked note's
// pages come the same way, with the password the open was given.
class LaterPagesTest : public NoteCacheHoldersTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        NoteCacheHoldersTest::SetUp();
        if (GetParam()) password = "n0te-pw";
    }
};

INSTANTIATE_TEST_SUITE_P(PlainAndLocked, LaterPagesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Locked" : "Plain");
                         });

TEST_P(LaterPagesTest, LaterPageFilesGoIntoTheFolderWhenTheyAreFirstNeeded) {
    MakeNote();
    for (NoteDoc::Mode mode : {NoteDoc::MODE_WRITABLE, NoteDoc::MODE_READ_ONLY}) {
        SCOPED_TRACE(mode);
        fs::remove_all(Root());
        {
            NoteDoc note;
            ASSERT_TRUE(Open(note, mode));
            ASSERT_EQ(note.GetPageCount(), 3);
            const std::string folder = FolderNow(note);
            EXPECT_TRUE(fs::is_regular_file(PageFile(folder, note.GetPage(0))));
            EXPECT_FALSE(fs::exists(PageFile(folder, note.GetPage(1))));
            EXPECT_FALSE(fs::exists(PageFile(folder, note.GetPage(2))));
            // The headers of the pages left in the archive were read from it.
            EXPECT_EQ(Utf8(*note.GetPage(2)->GetId()), expected[2].substr(0, 36));
            ASSERT_TRUE(note.GetPage(2)->LoadObject());
            EXPECT_TRUE(fs::is_regular_file(PageFile(folder, note.GetPage(2))));
            EXPECT_FALSE(fs::exists(PageFile(folder, note.GetPage(1))));
            EXPECT_EQ(Contents(note), expected);
            ASSERT_TRUE(note.Close(false));
            // A locked note leaves no readable copy behind; an unlocked one the files it took
            // out (every page's, all were read).
            if (!password.empty()) {
                EXPECT_FALSE(fs::exists(folder));
            }
            for (const std::string& line : expected)
                EXPECT_EQ(fs::is_regular_file(folder + "/" + line.substr(0, 36) + ".page"),
                          password.empty());
        }
        NoteDoc again;
        ASSERT_TRUE(Open(again, mode));
        EXPECT_EQ(Contents(again), expected);
        ASSERT_TRUE(again.Close(true));
    }
}

// The cache folder's path alone leaves the note's later page files in the archive; asking for
// the folder itself puts them all in it. Both name the same folder.
TEST_P(LaterPagesTest, TheFoldersPathAloneLeavesLaterPagesInTheArchive) {
    MakeNote();
    fs::remove_all(Root());
    NoteDoc note;
    ASSERT_TRUE(Open(note, NoteDoc::MODE_READ_ONLY));
    String path;
    ASSERT_TRUE(path.Construct());
    ASSERT_TRUE(note.GetCacheDirectoryPath(&path));
    const std::string folder = Utf8(path);
    EXPECT_EQ(folder, FolderNow(note));
    EXPECT_TRUE(fs::is_regular_file(PageFile(folder, note.GetPage(0))));
    EXPECT_FALSE(fs::exists(PageFile(folder, note.GetPage(1))));
    EXPECT_FALSE(fs::exists(PageFile(folder, note.GetPage(2))));
    EXPECT_FALSE(note.GetCacheDirectoryPath(nullptr));
    EXPECT_EQ(FolderOf(note), folder);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(fs::is_regular_file(PageFile(folder, note.GetPage(i)))) << i;
    ASSERT_TRUE(note.Close(true));
    EXPECT_FALSE(fs::exists(folder));
}

// A kept folder lacking page files follows the archive: saved again with a change, closed, the
// page files it lacks come from the archive; a read-only open copied from it reads them alike;
// the archive replaced by another version of the note (another device's save) is taken whole,
// nothing of the older version left standing.
TEST_P(LaterPagesTest, AKeptFolderLackingPagesReadsThemFromTheArchiveItMatches) {
    MakeNote();
    fs::remove_all(Root());
    std::string folder;
    std::vector<std::string> edited;
    std::vector<std::string> pageFiles;
    {
        NoteDoc note;
        ASSERT_TRUE(Open(note, NoteDoc::MODE_WRITABLE));
        folder = FolderNow(note);
        for (int i = 0; i < 3; ++i) pageFiles.push_back(PageFile(folder, note.GetPage(i)));
        AddText(note.GetPage(0), "saved");
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        ASSERT_TRUE(note.Close(false));
    }
    // The close left the pages never read in the archive (a locked note's folder goes whole).
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fs::is_regular_file(pageFiles[i]), password.empty() && i == 0) << i;
    // A read-only open copies the kept folder and reads what it lacks from the archive.
    std::vector<std::string> viewed;
    {
        NoteDoc viewer;
        ASSERT_TRUE(Open(viewer, NoteDoc::MODE_READ_ONLY));
        viewed = Contents(viewer);
        ASSERT_TRUE(viewer.Close(true));
    }
    {
        NoteDoc note;
        ASSERT_TRUE(Open(note, NoteDoc::MODE_WRITABLE));
        EXPECT_EQ(FolderNow(note), folder);
        // The kept folder's open leaves the pages it lacks in the archive until they are needed.
        EXPECT_FALSE(fs::exists(pageFiles[2]));
        ASSERT_EQ(note.GetPageCount(), 3);
        EXPECT_EQ(Utf8(*note.GetPage(2)->GetId()), expected[2].substr(0, 36));
        edited = Contents(note);
        EXPECT_TRUE(fs::is_regular_file(pageFiles[2]));
        ASSERT_NE(edited, expected);
        ASSERT_EQ(edited.size(), 3u);
        EXPECT_EQ(edited[1], expected[1]);
        EXPECT_EQ(edited[2], expected[2]);
        ASSERT_TRUE(note.Close(false));
    }
    EXPECT_EQ(viewed, edited);
    // Another device's version: every page changed, written over the file.
    {
        fs::create_directories(dir / "other");
        auto other = Str(dir / "other");
        NoteDoc note;
        ASSERT_TRUE(Open(note, NoteDoc::MODE_WRITABLE, other.get()));
        for (int i = 0; i < note.GetPageCount(); ++i) AddText(note.GetPage(i), "elsewhere");
        const std::vector<std::string> theirs = Contents(note);
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        ASSERT_TRUE(note.Close(true));
        edited = theirs;
    }
    NoteDoc next;
    ASSERT_TRUE(Open(next, NoteDoc::MODE_WRITABLE));
    EXPECT_EQ(Contents(next), edited);
    ASSERT_TRUE(next.Close(true));
}

// A process killed at every step of taking a page file from the archive, with an unsaved change
// of the first page in its folder: the next open keeps the change and reads every page whole.
TEST_P(LaterPagesTest, AProcessKilledWhileTakingAPageFromTheArchiveLosesNothing) {
    MakeNote();
    std::vector<std::string> edited;
    {
        fs::create_directories(dir / "other");
        auto other = Str(dir / "other");
        NoteDoc note;
        ASSERT_TRUE(Open(note, NoteDoc::MODE_WRITABLE, other.get()));
        AddText(note.GetPage(0), "unsaved");
        ASSERT_TRUE(note.GetPage(0)->Save());
        edited = Contents(note);
        ASSERT_TRUE(note.Close(true));
        ASSERT_NE(edited, expected);
    }
    bool finished = false;
    int killed = 0;
    for (int n = 1; n < 200 && !finished; ++n) {
        SCOPED_TRACE(n);
        fs::remove_all(Root());
        const int end = kavel_test::RunInChild([&] {
            NoteDoc note;
            if (!Open(note, NoteDoc::MODE_WRITABLE)) ::_exit(3);
            AddText(note.GetPage(0), "unsaved");
            if (!note.GetPage(0)->Save()) ::_exit(4);
            kavel_test::g_killPointsLeft = n;
            Doc::SetFaultHook(kavel_test::KillAtPoint);
            const bool loaded = note.GetPage(2)->LoadObject() && note.GetPage(1)->LoadObject();
            ::_exit(loaded ? 0 : 5);  // no close: the folder stays as the process left it
        });
        ASSERT_TRUE(end == 0 || end == -SIGKILL) << end;
        if (end == 0) {
            finished = true;
        } else {
            ++killed;
        }
        NoteDoc next;
        ASSERT_TRUE(Open(next, NoteDoc::MODE_WRITABLE))
            << "the next open fails on what the kill left";
        EXPECT_EQ(Contents(next), edited);
        EXPECT_EQ(ScratchBelow(Root()), std::vector<std::string>());
        ASSERT_TRUE(next.Close(false));
    }
    EXPECT_TRUE(finished);
    EXPECT_GE(killed, 4);
}

// The local header offset, data offset and stored size of the entry called name in the archive
// bytes (found through its central record).
bool EntryData(const std::string& bytes, const std::string& name, size_t* data, size_t* size) {
    std::vector<zip_test::CentralEntry> entries;
    if (!zip_test::ReadCentral(bytes, &entries)) return false;
    for (const zip_test::CentralEntry& e : entries) {
        if (e.name != name || e.offset + 30 > bytes.size()) continue;
        const auto u16 = [&](size_t at) {
            return size_t(uint8_t(bytes[at])) | size_t(uint8_t(bytes[at + 1])) << 8;
        };
        *data = e.offset + 30 + u16(e.offset + 26) + u16(e.offset + 28);
        *size = e.compressedSize;
        return *data + *size <= bytes.size();
    }
    return false;
}

// The stored bytes of every entry of the archive at path, by name (local header to the end of
// the data).
std::map<std::string, std::string> StoredBytes(const std::string& path) {
    const std::string bytes = ReadFile(path);
    std::vector<zip_test::CentralEntry> entries;
    std::map<std::string, std::string> out;
    if (!zip_test::ReadCentral(bytes, &entries)) return out;
    for (const zip_test::CentralEntry& e : entries) {
        size_t data = 0, size = 0;
        if (EntryData(bytes, e.name, &data, &size)) out[e.name] = bytes.substr(data, size);
    }
    return out;
}

// Saved over its own file, a note keeps the page files it has only in the archive there: their
// entries are carried as they are stored and the folder still lacks them; a page read after the
// save comes from the archive and the next save carries it too. Every save reopens whole.
TEST_P(LaterPagesTest, ASaveOverTheNotesFileLeavesItsUnreadPagesInTheArchive) {
    // Files count as settled at once (saves seconds apart, as in use).
    struct Margin {
        int64_t before = Doc::SetSettledFileMargin(0);
        ~Margin() { Doc::SetSettledFileMargin(before); }
    } margin;
    MakeNote();
    const auto original = StoredBytes(notePath);
    const std::string page1 = expected[1].substr(0, 36) + ".page";
    const std::string page2 = expected[2].substr(0, 36) + ".page";
    NoteDoc note;
    ASSERT_TRUE(Open(note, NoteDoc::MODE_WRITABLE));
    const std::string folder = FolderNow(note);
    AddText(note.GetPage(0), "first edit");
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    EXPECT_FALSE(fs::exists(folder + "/" + page1));
    EXPECT_FALSE(fs::exists(folder + "/" + page2));
    auto saved = StoredBytes(notePath);
    EXPECT_EQ(saved.at(page1), original.at(page1));
    EXPECT_EQ(saved.at(page2), original.at(page2));

    ASSERT_TRUE(note.GetPage(2)->LoadObject());  // taken from the archive now
    EXPECT_TRUE(fs::is_regular_file(folder + "/" + page2));
    AddText(note.GetPage(0), "second edit");
    ASSERT_TRUE(note.Save(Str(notePath).get()));
    EXPECT_FALSE(fs::exists(folder + "/" + page1));
    saved = StoredBytes(notePath);
    EXPECT_EQ(saved.at(page1), original.at(page1));
    EXPECT_EQ(saved.at(page2), original.at(page2));  // copied, not packed again
    const std::vector<std::string> now = Contents(note);
    EXPECT_EQ(now[1], expected[1]);
    EXPECT_EQ(now[2], expected[2]);
    ASSERT_TRUE(note.Close(true));
    const std::string pw = password.empty() ? "" : "-P " + password + " ";
    EXPECT_EQ(kavel_test::Shell("unzip -qq -t " + pw + "'" + notePath + "' >/dev/null 2>&1"), 0);
    NoteDoc again;
    ASSERT_TRUE(Open(again, NoteDoc::MODE_WRITABLE));
    EXPECT_EQ(Contents(again), now);
    ASSERT_TRUE(again.Close(true));
}

// The entry called name as the archive at path stores it: its data, CRC, sizes, method and
// flags (empty when there is none).
std::string StoredOf(const std::string& path, const std::string& name) {
    const std::string bytes = ReadFile(path);
    std::vector<zip_test::CentralEntry> entries;
    size_t data = 0, size = 0;
    if (!zip_test::ReadCentral(bytes, &entries) || !EntryData(bytes, name, &data, &size))
        return std::string();
    for (const zip_test::CentralEntry& e : entries)
        if (e.name == name)
            return bytes.substr(data, size) + "|" + std::to_string(e.crc) + "|" +
                   std::to_string(e.size) + "|" + std::to_string(e.method) + "|" +
                   std::to_string(e.flag);
    return std::string();
}

// Changes the low byte of the CRC that both records of the entry called name give, so that its
// data inflates whole but no longer matches (a locked note's check byte, the high one, still
// passes).
void ChangeCrc(std::string& bytes, const std::string& name) {
    const std::string central = std::string("PK\x01\x02", 4);
    for (size_t at = bytes.find(central); at != std::string::npos;
         at = bytes.find(central, at + 4)) {
        if (at + 46 + name.size() > bytes.size() || bytes.compare(at + 46, name.size(), name) != 0)
            continue;
        uint32_t local = 0;
        std::memcpy(&local, bytes.data() + at + 42, 4);
        ASSERT_LT(size_t{local} + 30, bytes.size());
        ASSERT_EQ(bytes[local + 14], bytes[at + 16]);
        bytes[at + 16] = static_cast<char>(bytes[at + 16] ^ 0x5a);
        bytes[local + 14] = bytes[at + 16];
        return;
    }
    FAIL() << "no entry " << name;
}

// Where a fixture damages the last page's entry.
enum class Damage {
    kMiddle,  // four bytes in the middle of its stored data flipped
    kCrc,     // its CRC changed: the data inflates whole without an error
    kEnd,     // four bytes flipped near the end of the stored data of a page of many strokes
};

// A note whose last page is damaged in the archive: four bytes in the middle of its stored data
// are flipped, so that they no longer inflate or match their CRC.
class DamagedPageTest : public LaterPagesTest {
protected:
    void SetUp() override {
        LaterPagesTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(MakeNote(damage == Damage::kEnd ? 600 : 1));
        lastPage = expected[2].substr(0, 36) + ".page";
        std::string bytes = ReadFile(notePath);
        size_t data = 0, size = 0;
        ASSERT_TRUE(EntryData(bytes, lastPage, &data, &size));
        ASSERT_GT(size, 8u);
        if (damage == Damage::kCrc) {
            ASSERT_NO_FATAL_FAILURE(ChangeCrc(bytes, lastPage));
        } else {
            const size_t from = damage == Damage::kEnd ? size - 6 : size / 2;
            for (size_t i = from; i < from + 4; ++i)
                bytes[data + i] = static_cast<char>(~bytes[data + i]);
        }
        WriteFile(notePath, bytes);
        stored = StoredOf(notePath, lastPage);
        ASSERT_FALSE(stored.empty());
    }

    // Whether an open finds the damage: where the page's header read reaches it, or in an entry
    // that read inflates whole. Damage beyond leaves the page listed as one that does not load.
    bool DroppedAtOpen() const { return damage != Damage::kEnd; }
    // What the note holds before any edit, as every open shows it.
    std::vector<std::string> Unedited() const {
        std::vector<std::string> lines(expected.begin(), expected.begin() + 2);
        if (!DroppedAtOpen()) lines.push_back(expected[2].substr(0, 36) + " does not load");
        return lines;
    }

    bool OpenAt(NoteDoc& note, const std::string& path) {
        auto text = password.empty() ? nullptr : Str(password);
        return note.Construct(appPath.get(), Str(path).get(), text.get(), 1080,
                              NoteDoc::MODE_WRITABLE, false);
    }
    // Opens the note at path, which must hold want: the damaged page dropped (logged), or
    // listed and failing to load (logged when it is tried), as DroppedAtOpen says. Its file
    // never stands in the folder.
    void OpenChecking(NoteDoc& note, const std::string& path,
                      const std::vector<std::string>& want) {
        kavel_test::LogCapture log(Doc::kLogVerbosity);
        ASSERT_TRUE(OpenAt(note, path));
        EXPECT_EQ(log.Has("a page could not be loaded and is kept"), DroppedAtOpen());
        EXPECT_EQ(Contents(note), want);
        if (!DroppedAtOpen()) {
            EXPECT_TRUE(log.Has("a damaged page file is left in the archive"));
            ASSERT_EQ(note.GetPageCount(), 3);
            EXPECT_FALSE(note.GetPage(2)->LoadObject());
        }
        EXPECT_FALSE(fs::exists(FolderNow(note) + "/" + lastPage));
    }
    // Info-ZIP and Python's zipfile read every entry of the archive at path but the damaged one,
    // and both still find that one damaged.
    void ExpectReadersReadAllButTheDamagedPage(const std::string& path) {
        const std::string pw = password.empty() ? "" : "-P " + password + " ";
        EXPECT_EQ(kavel_test::Shell("unzip -qq -t " + pw + "'" + path + "' -x '" + lastPage +
                                    "' >/dev/null 2>&1"),
                  0);
        EXPECT_NE(kavel_test::Shell("unzip -qq -t " + pw + "'" + path + "' >/dev/null 2>&1"), 0);
        const std::string py = dir / "read.py";
        WriteFile(py,
                  "import sys, zipfile, zlib\n"
                  "z = zipfile.ZipFile(sys.argv[1])\n"
                  "pw = sys.argv[3].encode() or None\n"
                  "for i in z.infolist():\n"
                  "    if i.filename != sys.argv[2]:\n"
                  "        z.read(i, pwd=pw)\n"
                  "try:\n"
                  "    z.read(sys.argv[2], pwd=pw)\n"
                  "except (zipfile.BadZipFile, zlib.error, RuntimeError):\n"
                  "    sys.exit(0)\n"
                  "sys.exit(1)\n");
        EXPECT_EQ(kavel_test::Shell("python3 '" + py + "' '" + path + "' '" + lastPage + "' '" +
                                    password + "' >/dev/null 2>&1"),
                  0);
    }

    // The user's path through the note: open, edit, save in place, under another name and
    // attached to a host file; reopen each note in a new folder and in the one a close kept,
    // edit and save there, and reopen.
    void CheckUserPath();

    Damage damage = Damage::kMiddle;
    std::string lastPage;
    std::string stored;  // the damaged entry as the note file holds it
};

// The same note with its last page's entry failing only its CRC: the page is small, so the open
// reads its entry whole while reading its header, and finds the damage there.
class DamagedPageCrcTest : public DamagedPageTest {
protected:
    DamagedPageCrcTest() { damage = Damage::kCrc; }
};

// The same note with a last page of many strokes whose damage lies in the last bytes of its
// stored data: reading the page's header does not reach it, only taking the whole entry out
// does.
class DamagedPageEndTest : public DamagedPageTest {
protected:
    DamagedPageEndTest() { damage = Damage::kEnd; }
};

std::string PlainOrLocked(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Locked" : "Plain";
}

INSTANTIATE_TEST_SUITE_P(PlainAndLocked, DamagedPageTest, ::testing::Bool(), PlainOrLocked);
INSTANTIATE_TEST_SUITE_P(PlainAndLocked, DamagedPageCrcTest, ::testing::Bool(), PlainOrLocked);
INSTANTIATE_TEST_SUITE_P(PlainAndLocked, DamagedPageEndTest, ::testing::Bool(), PlainOrLocked);

// Left in the archive, a later page whose stored bytes are damaged costs that page only, the
// same for a locked note as for a plain one: the open drops the page (logged, its listing kept)
// and the other pages read whole; the damaged file never goes into the folder. A save in place,
// a save under another name and an attach to a host file keep the user's edits and every other
// page, and carry the damaged entry exactly as it was stored. Reopened in a new folder, and
// again in the folder a close kept, each note drops that page and holds the rest.
TEST_P(DamagedPageTest, ADamagedLaterPageCostsOnlyThatPage) {
    CheckUserPath();
}

// The same with damage that inflates whole without an error: the open finds it all the same, at
// every open, whether the page's file is taken out at once (a kept folder) or left in the archive.
TEST_P(DamagedPageCrcTest, ADamagedLaterPageCostsOnlyThatPage) {
    CheckUserPath();
}

// Damage beyond what the page's header read reaches: the page is listed at every open, in a new
// folder and in a kept one alike, and its objects do not load; the saves keep it in the page
// list and carry its entry as stored.
TEST_P(DamagedPageEndTest, ADamagedLaterPageCostsOnlyThatPage) {
    CheckUserPath();
}

// A folder kept for its unsaved changes (a locked note's too) is reused by the next open, which
// takes the damaged page file out of the archive there and lists the page as an open into a new
// folder does; the changes are there.
TEST_P(DamagedPageEndTest, AFolderKeptForItsChangesListsThePageAlike) {
    std::vector<std::string> edited;
    std::string folder;
    {
        NoteDoc note;
        ASSERT_NO_FATAL_FAILURE(OpenChecking(note, notePath, Unedited()));
        AddText(note.GetPage(1), "unsaved");
        ASSERT_TRUE(note.GetPage(1)->Save());
        edited = Contents(note);
        folder = FolderNow(note);
        ASSERT_TRUE(note.Close(false));
    }
    ASSERT_TRUE(fs::is_directory(folder));
    NoteDoc reused;
    ASSERT_NO_FATAL_FAILURE(OpenChecking(reused, notePath, edited));
    EXPECT_EQ(FolderNow(reused), folder);
    ASSERT_TRUE(reused.Close(true));
}

void DamagedPageTest::CheckUserPath() {
    const std::string other = dir / "other.kvx";
    const std::string host = dir / "host.bin";
    WriteFile(host, "host bytes before the note");
    std::vector<std::string> edited, editedAs;
    {
        NoteDoc note;
        ASSERT_NO_FATAL_FAILURE(OpenChecking(note, notePath, Unedited()));
        AddText(note.GetPage(1), "after the damage");
        edited = Contents(note);
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        EXPECT_FALSE(fs::exists(FolderNow(note) + "/" + lastPage));
        EXPECT_EQ(StoredOf(notePath, lastPage), stored);
        AddText(note.GetPage(0), "saved as");
        editedAs = Contents(note);
        ASSERT_TRUE(note.Save(Str(other).get()));
        EXPECT_EQ(StoredOf(other, lastPage), stored);
        ASSERT_TRUE(note.AttachToFile(Str(host).get()));
        EXPECT_EQ(StoredOf(host, lastPage), stored);
        EXPECT_EQ(ReadFile(host).compare(0, 26, "host bytes before the note"), 0);
        ASSERT_TRUE(note.Close(true));
    }
    ASSERT_NE(edited, editedAs);
    for (const std::string& path : {notePath, other}) {
        SCOPED_TRACE(path);
        ExpectReadersReadAllButTheDamagedPage(path);
        const std::vector<std::string>& want = path == notePath ? edited : editedAs;
        fs::remove_all(Root());
        {
            NoteDoc note;
            ASSERT_NO_FATAL_FAILURE(OpenChecking(note, path, want));
            ASSERT_TRUE(note.Close(false));  // the folder stays, without the damaged page
        }
        NoteDoc reused;
        ASSERT_NO_FATAL_FAILURE(OpenChecking(reused, path, want));
        AddText(reused.GetPage(1), "in the kept folder");
        const std::vector<std::string> again = Contents(reused);
        ASSERT_TRUE(reused.Save(Str(path).get()));
        EXPECT_EQ(StoredOf(path, lastPage), stored);
        ASSERT_TRUE(reused.Close(true));
        NoteDoc next;
        ASSERT_NO_FATAL_FAILURE(OpenChecking(next, path, again));
        ASSERT_TRUE(next.Close(true));
    }
}

// A save of a note with a damaged page, killed at every step: the note file is the old note or
// the new one, and either opens with its other pages whole, the damaged page dropped and its
// entry as it was stored.
TEST_P(DamagedPageTest, ASaveKilledAtEveryStepLeavesTheOldNoteOrTheNew) {
    const std::string original = ReadFile(notePath);
    const std::vector<std::string> before(expected.begin(), expected.begin() + 2);
    std::vector<std::string> after;
    bool finished = false;
    int killedOld = 0, killedNew = 0;
    for (int n = 1; n < 300 && !finished; ++n) {
        SCOPED_TRACE(n);
        fs::remove_all(Root());
        const int end = kavel_test::RunInChild([&] {
            NoteDoc note;
            if (!OpenAt(note, notePath)) ::_exit(3);
            AddText(note.GetPage(1), "after the damage");
            kavel_test::g_killPointsLeft = n;
            Doc::SetFaultHook(kavel_test::KillAtPoint);
            ::_exit(note.Save(Str(notePath).get()) ? 0 : 5);
        });
        ASSERT_TRUE(end == 0 || end == -SIGKILL) << end;
        finished = end == 0;
        const bool old = ReadFile(notePath) == original;
        if (!finished) ++(old ? killedOld : killedNew);
        EXPECT_EQ(StoredOf(notePath, lastPage), stored);
        // The note file itself is checked, not the folder the killed process left.
        fs::remove_all(Root());
        NoteDoc check;
        {
            kavel_test::LogCapture log(Doc::kLogVerbosity);
            ASSERT_TRUE(OpenAt(check, notePath)) << "the note no longer opens";
            EXPECT_TRUE(log.Has("a page could not be loaded and is kept"));
        }
        const std::vector<std::string> now = Contents(check);
        if (old) {
            EXPECT_EQ(now, before);
        } else {
            ASSERT_EQ(now.size(), 2u);
            EXPECT_EQ(now[0], expected[0]);
            EXPECT_NE(now[1], expected[1]);
            if (after.empty()) after = now;
            EXPECT_EQ(now, after);
        }
        ASSERT_TRUE(check.Close(true));
        WriteFile(notePath, original);
    }
    EXPECT_TRUE(finished);
    EXPECT_GE(killedOld, 4);
    EXPECT_GE(killedNew, 1);  // killed after the rename
}

// A later page of many strokes whose entry inflates whole but does not match the CRC its records
// give (the open reads only its header) never stands in the folder as the page's file, neither
// when its objects are first loaded nor when a reused folder is filled from the archive; the
// save carries the entry as it is stored, and every open lists the page as one that does not
// load.
TEST_P(LaterPagesTest, APageFileFailingItsCrcNeverStandsInTheFolder) {
    MakeNote(600);
    const std::string lastPage = expected[2].substr(0, 36) + ".page";
    std::string bytes = ReadFile(notePath);
    ASSERT_NO_FATAL_FAILURE(ChangeCrc(bytes, lastPage));
    WriteFile(notePath, bytes);
    const std::string stored = StoredOf(notePath, lastPage);

    std::vector<std::string> edited;
    std::string folder;
    {
        NoteDoc note;
        ASSERT_TRUE(Open(note, NoteDoc::MODE_WRITABLE));
        folder = FolderNow(note);
        EXPECT_FALSE(note.GetPage(2)->LoadObject());
        EXPECT_FALSE(fs::exists(folder + "/" + lastPage));
        EXPECT_EQ(ScratchBelow(folder), std::vector<std::string>());
        AddText(note.GetPage(1), "after the damage");
        edited = Contents(note);
        EXPECT_EQ(edited[2], expected[2].substr(0, 36) + " does not load");
        ASSERT_TRUE(note.Save(Str(notePath).get()));
        EXPECT_EQ(StoredOf(notePath, lastPage), stored);
        ASSERT_TRUE(note.Close(false));
        EXPECT_FALSE(fs::exists(folder + "/" + lastPage));
    }
    // A plain note's kept folder is reused: the page file, taken out of the archive at the
    // open, fails there, and the page's header is read from its entry all the same. A locked note
    // left no folder: the page is read from the archive again.
    EXPECT_EQ(fs::exists(folder), password.empty());
    NoteDoc reused;
    ASSERT_TRUE(Open(reused, NoteDoc::MODE_WRITABLE));
    EXPECT_EQ(Contents(reused), edited);
    EXPECT_FALSE(fs::exists(FolderNow(reused) + "/" + lastPage));
    ASSERT_TRUE(reused.Save(Str(notePath).get()));
    EXPECT_EQ(StoredOf(notePath, lastPage), stored);
    ASSERT_TRUE(reused.Close(true));
}

// A locked note opened without the password, or with a wrong one, is refused at the open as
// ever; a second holder of it works in a folder of its own that also gets its later pages only
// when they are needed; a save made before they were read keeps them as stored, and Info-ZIP and
// Python read the result with the password.
TEST_F(NoteCacheHoldersTest, ALockedNotesLaterPagesStayInTheArchiveForEveryHolder) {
    password = "n0te-pw";
    MakeNote();
    {
        NoteDoc none, wrong;
        EXPECT_FALSE(OpenWith(none, NoteDoc::MODE_WRITABLE, nullptr));
        EXPECT_FALSE(OpenWith(wrong, NoteDoc::MODE_WRITABLE, "wrong-pw"));
    }
    NoteDoc editor;
    ASSERT_TRUE(Open(editor, NoteDoc::MODE_WRITABLE));
    NoteDoc second;
    ASSERT_TRUE(Open(second, NoteDoc::MODE_WRITABLE));
    const std::string own = FolderNow(second);
    ASSERT_NE(own, FolderNow(editor));
    EXPECT_FALSE(fs::exists(PageFile(own, second.GetPage(1))));
    EXPECT_FALSE(fs::exists(PageFile(own, second.GetPage(2))));
    EXPECT_EQ(Contents(second), expected);
    ASSERT_TRUE(second.Close(true));

    // Saved with only the first page read: the later pages are carried as stored.
    AddText(editor.GetPage(0), "edited first");
    ASSERT_TRUE(editor.Save(Str(notePath).get()));
    ASSERT_TRUE(editor.Close(true));
    EXPECT_EQ(
        kavel_test::Shell("unzip -qq -t -P " + password + " '" + notePath + "' >/dev/null 2>&1"),
        0);
    const std::string py = dir / "read.py";
    WriteFile(py,
              "import sys, zipfile\n"
              "z = zipfile.ZipFile(sys.argv[1])\n"
              "for i in z.infolist():\n"
              "    z.read(i, pwd=sys.argv[2].encode())\n");
    EXPECT_EQ(kavel_test::Shell("python3 '" + py + "' '" + notePath + "' " + password +
                                " >/dev/null 2>&1"),
              0);
    NoteDoc again;
    ASSERT_TRUE(Open(again, NoteDoc::MODE_WRITABLE));
    const std::vector<std::string> reread = Contents(again);
    ASSERT_EQ(reread.size(), 3u);
    EXPECT_NE(reread[0], expected[0]);
    EXPECT_EQ(reread[1], expected[1]);
    EXPECT_EQ(reread[2], expected[2]);
    ASSERT_TRUE(again.Close(true));
}

}  // namespace
