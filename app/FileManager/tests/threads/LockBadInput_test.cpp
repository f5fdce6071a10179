// Locking notes under bad conditions: five hundred notes at once, a note the lock cannot replace,
// and a program killed in the middle of a lock (the note is whole, locked or not, and its row
// follows the file after a refresh).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Common/KavelMessage.h"
#include "DbManager/DbManager.h"
#include "FileInfo/FileInfo.h"
#include "FileManager/EnterLock.h"
#include "FileManager/KVXFileListView.h"
#include "FileManager/KVXFileManager.h"
#include "FileManager/KVXListCtrl.h"
#include "FileManager/KVXListModel.h"
#include "GridTestSupport.h"
#include "LibraryContext/ProgramPaths.h"
#include "ModalDriver.h"
#include "RowRefresh/RowRefresh.h"
#include "kavel_test/Text.h"
#include "orvi/NoteDoc.h"
#include "orvi/System.h"

// The document library's hook at the steps of a note's rewrite.
namespace fs = std::filesystem;
using filemanager_test::Q;
using grid_test::ModalDriver;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class LockBadInputTest : public filemanager_test::NotesLibraryTest {
protected:
    void SetUp() override {
        NotesLibraryTest::SetUp();
        frame = std::make_unique<grid_test::RecordingFrame>();
        manager = std::make_unique<CKVXFileManager>();
        manager->SetLockWaits(0, 0);
        manager->SetMessagePrompt([this](int, const QString& text) { managerBoxes << text; });
        frame->keyed[15] = manager.get();
        view = std::make_unique<CKVXFileListView>();
        view->resize(700, 500);
        frame->fileListView = view.get();
    }
    void TearDown() override {
        view.reset();
        manager.reset();
        frame.reset();
        NotesLibraryTest::TearDown();
    }
    // A one-page note written with the document library, without its row.
    std::string WriteNote(const std::string& path) {
        using kavel_test::Str;
        fs::create_directories(fs::path(path).parent_path());
        Orvi::NoteDoc note;
        EXPECT_TRUE(note.Construct(Str(cache_).get(), 1080, 1920));
        EXPECT_NE(note.AppendPage(), nullptr);
        EXPECT_TRUE(note.Save(Str(path).get()));
        note.Close(true);
        return path;
    }
    static ModalDriver::Step TypePassword(const QString& password) {
        return [password](QWidget* m) {
            auto* lock = qobject_cast<CEnterLock*>(m);
            ASSERT_NE(lock, nullptr) << m->metaObject()->className();
            QTest::keyClicks(lock->GetPasswordEdit(), password);
            QTest::keyClicks(lock->GetConfirmEdit(), password);
            lock->GetOkButton()->click();
        };
    }
    void SelectAll() {
        view->listCtrl()->deselectAll();
        for (int row = 0; row < view->GetItemCount(); ++row)
            view->listCtrl()->selectionModel()->select(view->listCtrl()->listModel()->index(row),
                                                       QItemSelectionModel::Select);
    }
    std::vector<int> Notices(int kind) {
        QCoreApplication::processEvents();
        std::vector<int> out;
        for (const auto& [k, percent] : frame->notices)
            if (k == kind) out.push_back(percent);
        return out;
    }
    static bool LockedRow(const std::string& path) {
        FileRecord row;
        return FileInfo::getFileRecord(path, row) && row.IsLocked != 0;
    }

    std::unique_ptr<grid_test::RecordingFrame> frame;
    std::unique_ptr<CKVXFileManager> manager;
    std::unique_ptr<CKVXFileListView> view;
    QStringList managerBoxes;
};

TEST_F(LockBadInputTest, FiveHundredNotesLockAtOnce) {
    constexpr int kNotes = 500;
    const std::string model = WriteNote(dir() / "model.kvx");
    const std::string folder = data() + "/Many";
    fs::create_directories(folder);
    std::vector<std::string> notes;
    for (int i = 0; i < kNotes; ++i) {
        notes.push_back(folder + "/n" + std::to_string(i) + ".kvx");
        fs::copy_file(model, notes.back());
        ASSERT_GT(RowRefresh::refreshFileRecord(notes.back()), 0);
    }
    view->ReceiveFileInfo(Q(folder), 0);
    ASSERT_EQ(view->GetItemCount(), kNotes);
    SelectAll();
    ModalDriver driver;
    driver.Then(TypePassword("pw"));
    view->OnNoteLock();
    EXPECT_TRUE(driver.boxes.isEmpty());
    for (const std::string& note : notes) {
        ASSERT_TRUE(FileInfo::isLocked(note)) << note;
        ASSERT_TRUE(LockedRow(note)) << note;
    }
    EXPECT_TRUE(FileInfo::checkNotePassword(notes.back(), "pw"));
    // The bar only moves forward and ends full; one "Locked".
    const std::vector<int> bar = Notices(13);
    ASSERT_FALSE(bar.empty());
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    EXPECT_EQ(bar.back(), 100);
    EXPECT_EQ(Notices(14).size(), 1u);
    EXPECT_TRUE(Notices(15).empty());
    EXPECT_FALSE(manager->HoldsPassword());
    EXPECT_TRUE(managerBoxes.isEmpty());
}

// A note deleted after its menu opened: the lock names it and says nothing was locked; the
// other commands of its menu leave the files alone.
TEST_F(LockBadInputTest, ANoteDeletedBetweenTheMenuAndItsCommand) {
    const std::string gone = WriteNote(data() + "/gone.kvx");
    const std::string kept = WriteNote(data() + "/kept.kvx");
    for (const std::string& note : {gone, kept}) ASSERT_GT(RowRefresh::refreshFileRecord(note), 0);
    view->ReceiveFileInfo(Q(data()), 0);
    SelectAll();
    ASSERT_TRUE(fs::remove(gone));
    ModalDriver driver;
    driver.Then(TypePassword("pw"));
    view->OnNoteLock();
    EXPECT_TRUE(FileInfo::isLocked(kept));
    ASSERT_EQ(managerBoxes.size(), 1);
    EXPECT_TRUE(managerBoxes[0].contains("gone"));
    EXPECT_TRUE(Notices(14).empty());
    EXPECT_FALSE(fs::exists(gone));
    // Favourites and rename of the missing note: nothing is made in its place.
    view->listCtrl()->deselectAll();
    const int row = view->listCtrl()->listModel()->findRow(Q(gone));
    ASSERT_GE(row, 0);
    view->listCtrl()->SelectRow(row);
    view->OnAddFavorites();
    view->listCtrl()->renameItem(row, QStringLiteral("renamed"));
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_FALSE(fs::exists(data() + "/renamed.kvx"));
    EXPECT_TRUE(fs::exists(kept));
}

// Pasted passwords keep to the ten characters as typed ones do.
TEST_F(LockBadInputTest, APastedPasswordOfElevenCharactersKeepsTen) {
    ModalDriver driver;
    CEnterLock lock;
    lock.show();
    lock.GetPasswordEdit()->insert(QStringLiteral("abcdefghijk"));
    lock.GetConfirmEdit()->insert(QStringLiteral("abcdefghijk"));
    EXPECT_EQ(lock.GetPasswordEdit()->text(), QStringLiteral("abcdefghij"));
    EXPECT_EQ(lock.GetConfirmEdit()->text(), QStringLiteral("abcdefghij"));
    EXPECT_TRUE(lock.GetOkButton()->isEnabled());
    CEnterUnlock unlock;
    unlock.show();
    unlock.GetPasswordEdit()->insert(QStringLiteral("abcdefghijk"));
    EXPECT_EQ(unlock.GetPasswordEdit()->text(), QStringLiteral("abcdefghij"));
}

// Sets or clears the immutable flag, which keeps even root from replacing the file.
bool SetImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

TEST_F(LockBadInputTest, AReadOnlyNoteIsNamedAndLeftAsItWas) {
    const std::string good = WriteNote(data() + "/good.kvx");
    const std::string stuck = WriteNote(data() + "/read only.kvx");
    ASSERT_GT(RowRefresh::refreshFileRecord(good), 0);
    ASSERT_GT(RowRefresh::refreshFileRecord(stuck), 0);
    const std::string bytes = ReadAll(stuck);
    bool readOnly = false;
    if (::geteuid() != 0)
        readOnly = ::chmod(stuck.c_str(), 0444) == 0 && ::chmod(data().c_str(), 0555) == 0;
    else
        readOnly = SetImmutable(stuck, true);
    struct Undo {
        std::string note, folder;
        ~Undo() {
            ::chmod(folder.c_str(), 0755);
            ::chmod(note.c_str(), 0644);
            if (::geteuid() == 0) SetImmutable(note, false);
        }
    } undo{stuck, data()};
    if (!readOnly) GTEST_SKIP() << "cannot make a file read-only here";
    view->ReceiveFileInfo(Q(data()), 0);
    SelectAll();
    ModalDriver driver;
    driver.Then(TypePassword("pw"));
    view->OnNoteLock();
    EXPECT_EQ(ReadAll(stuck), bytes);
    EXPECT_FALSE(FileInfo::isLocked(stuck));
    EXPECT_FALSE(LockedRow(stuck));
    if (::geteuid() == 0) {
        // Only the read-only note was refused.
        EXPECT_TRUE(FileInfo::isLocked(good));
        EXPECT_TRUE(LockedRow(good));
    }
    ASSERT_EQ(managerBoxes.size(), 1);
    EXPECT_TRUE(managerBoxes[0].contains("read only"));
    EXPECT_TRUE(Notices(14).empty());
    EXPECT_FALSE(Notices(15).empty());
    EXPECT_FALSE(manager->HoldsPassword());
}

// ---- A kill during a lock

// The lock a killed program runs: a program of its own (started afresh, so that no thread of
// the test's process is missing in it) asks the file manager to lock the notes; it kills itself
// after the note of the given step (-1: never) or is killed by the test.
constexpr const char* kKilledLockEnv = "KAVEL_LOCK_KILL_RUN";

// Not a test of its own (switched off, so that test runs never start it): the entry of the
// program the killed-lock test starts. "<root>|<database>|<kill step>|<note>|<note>...".
TEST(LockKilledRun, DISABLED_Run) {
    const char* run = std::getenv(kKilledLockEnv);
    if (run == nullptr) return;
    std::vector<std::string> parts;
    std::stringstream in(run);
    for (std::string part; std::getline(in, part, '|');) parts.push_back(part);
    if (parts.size() < 4) ::_exit(2);
    const std::string& root = parts[0];
    ProgramPaths paths;
    paths.dataRoot = root + "/Data";
    paths.trashFolder = root + "/Trash";
    paths.scribletFolder = paths.dataRoot + "/Scriblet";
    paths.cacheFolder = root + "/cache";
    setProgramPaths(paths);
    DbManager::setDatabasePath(parts[1]);
    DbManager::setScribletFolderPath(paths.scribletFolder);
    Orvi::System::SetSDKCacheDirectoryPath((paths.cacheFolder + "/OrviSDK30").c_str());
    CKVXFileManager manager;
    manager.SetLockWaits(0, 0);
    manager.SetMessagePrompt([](int, const QString&) { ::_exit(3); });
    const int killStep = std::stoi(parts[2]);
    manager.SetWorkerStepHook([killStep](int step) {
        if (step == killStep) ::raise(SIGKILL);
    });
    QStringList notes;
    for (size_t i = 3; i < parts.size(); ++i) notes << QString::fromStdString(parts[i]);
    const QString password = QStringLiteral("pw");
    SendKavelMessage(&manager, UM_FM_LOCK, reinterpret_cast<intptr_t>(&notes),
                     reinterpret_cast<intptr_t>(&password));
    for (const QString& note : notes)
        if (!FileInfo::isLocked(note.toStdString())) ::_exit(4);
    ::_exit(0);
}

// Starts that program; its process id.
pid_t StartLockProgram(const std::string& root, const std::string& database, int killStep,
                       const std::vector<std::string>& notes) {
    std::string run = root + "|" + database + "|" + std::to_string(killStep);
    for (const std::string& note : notes) run += "|" + note;
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setenv(kKilledLockEnv, run.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char filter[] = "--gtest_filter=LockKilledRun.DISABLED_Run";
    char disabled[] = "--gtest_also_run_disabled_tests";
    char self[] = "/proc/self/exe";
    char* argv[] = {self, filter, disabled, nullptr};
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    ::execv(self, argv);
    ::_exit(127);
}

// Its exit status, or minus the signal that ended it.
int EndOf(pid_t pid) {
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1000;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
}

// Whether the folder holds a note's unfinished replacement (".<name>.<suffix>").
bool RewriteUnderWay(const std::string& folder, const std::string& name) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().filename().string().rfind("." + name + ".", 0) == 0) return true;
    return false;
}

class LockKillTest : public LockBadInputTest {
protected:
    // The note is whole: its first bytes, or locked with the password. And after a refresh its
    // row says which.
    void ExpectWhole(const std::string& note, const std::string& original) {
        const bool locked = FileInfo::isLocked(note);
        if (locked)
            EXPECT_TRUE(FileInfo::checkNotePassword(note, "pw")) << note;
        else
            EXPECT_EQ(ReadAll(note), original) << note;
        RowRefresh::refreshFileRecord(note);
        EXPECT_EQ(LockedRow(note), locked) << note;
    }
    // The unlocked note again, with a time of its own so that the refresh reads it.
    void Reset(const std::string& note, const std::string& original) {
        std::ofstream(note, std::ios::binary | std::ios::trunc) << original;
        fs::last_write_time(note, fs::file_time_type::clock::now() - std::chrono::hours(++resets_));
        RowRefresh::refreshFileRecord(note);
        ASSERT_FALSE(LockedRow(note));
    }
    int resets_ = 0;
};

TEST_F(LockKillTest, AKillBetweenNotesLeavesEachWholeAndItsRowFollowsAfterARefresh) {
    const std::string a = WriteNote(data() + "/a.kvx"), b = WriteNote(data() + "/b.kvx");
    for (const std::string& note : {a, b}) ASSERT_GT(RowRefresh::refreshFileRecord(note), 0);
    const std::string original = ReadAll(a), originalB = ReadAll(b);
    DbManager::closeThreadConnection();
    EXPECT_EQ(EndOf(StartLockProgram(dir().path(), dbPath(), 0, {a, b})), -SIGKILL);
    EXPECT_TRUE(FileInfo::isLocked(a));
    EXPECT_FALSE(FileInfo::isLocked(b));
    ExpectWhole(a, original);
    ExpectWhole(b, originalB);
    DbManager::closeThreadConnection();
    // Not killed, the lock ends with both locked.
    Reset(a, original);
    DbManager::closeThreadConnection();
    EXPECT_EQ(EndOf(StartLockProgram(dir().path(), dbPath(), -1, {a, b})), 0);
    for (const std::string& note : {a, b}) {
        EXPECT_TRUE(FileInfo::isLocked(note));
        EXPECT_TRUE(LockedRow(note));
    }
}

// Killed while the note's replacement is being written, at whatever moment the test sees it.
TEST_F(LockKillTest, AKillWhileTheNoteIsRewrittenLeavesItWhole) {
    const std::string note = data() + "/big.kvx";
    fs::create_directories(data());
    {
        using kavel_test::Str;
        Orvi::NoteDoc doc;
        ASSERT_TRUE(doc.Construct(Str(cache_).get(), 1080, 1920));
        for (int i = 0; i < 30; ++i) ASSERT_NE(doc.AppendPage(), nullptr);
        ASSERT_TRUE(doc.Save(Str(note).get()));
        doc.Close(true);
    }
    ASSERT_GT(RowRefresh::refreshFileRecord(note), 0);
    const std::string original = ReadAll(note);
    int caught = 0;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        DbManager::closeThreadConnection();
        const pid_t child = StartLockProgram(dir().path(), dbPath(), -1, {note});
        ASSERT_GT(child, 0);
        // Waits for the replacement to appear or the program to end.
        bool seen = false;
        for (;;) {
            if (RewriteUnderWay(data(), "big.kvx")) {
                seen = ::kill(child, SIGKILL) == 0;
                break;
            }
            // Done before the rewrite was seen: this round has nothing to cut.
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                break;
            }
            std::this_thread::yield();
        }
        if (seen) {
            EXPECT_EQ(EndOf(child), -SIGKILL);
            ++caught;
        }
        ExpectWhole(note, original);
        if (FileInfo::isLocked(note)) Reset(note, original);
    }
    EXPECT_GT(caught, 0);
}

}  // namespace
