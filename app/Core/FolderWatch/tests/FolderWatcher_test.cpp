// The folder watcher over real inotify in a scratch data folder, with real notes and the real
// database: what other programs do there reaches the rows and the program's notices.

#include "FolderWatch/FolderWatcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "FileInfo/FileInfo.h"
#include "RealNotes.h"
#include "RowRefresh/RowRefresh.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"

namespace fs = std::filesystem;
using FolderWatch::Notice;

namespace {

// Collects the notices the watcher's thread posts; the test waits on them.
class WaitingSink : public FolderWatch::NoticeSink {
public:
    void post(Notice notice) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notices.push_back(std::move(notice));
        m_posted.notify_all();
    }
    // Waits until a notice of the kind (and path, when given) has come; false after a minute.
    bool waitFor(Notice::Kind kind, const std::string& path = std::string(), int change = -1) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_posted.wait_for(lock, std::chrono::seconds(60),
                                 [&] { return indexOfLocked(kind, path, change) >= 0; });
    }
    int indexOf(Notice::Kind kind, const std::string& path, int change = -1) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return indexOfLocked(kind, path, change);
    }
    int countOf(Notice::Kind kind) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const Notice& notice : m_notices) n += notice.kind == kind ? 1 : 0;
        return n;
    }
    std::vector<Notice> notices() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_notices;
    }
    // Waits until n notices of the kind have come.
    bool waitForCount(Notice::Kind kind, int n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_posted.wait_for(lock, std::chrono::seconds(120), [&] {
            int count = 0;
            for (const Notice& notice : m_notices) count += notice.kind == kind ? 1 : 0;
            return count >= n;
        });
    }

private:
    int indexOfLocked(Notice::Kind kind, const std::string& path, int change) const {
        for (size_t i = 0; i < m_notices.size(); ++i) {
            const Notice& n = m_notices[i];
            if (n.kind == kind && (path.empty() || n.path == path) &&
                (change < 0 || n.change == change))
                return static_cast<int>(i);
        }
        return -1;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::vector<Notice> m_notices;
};

// A set of paths shared with the watcher's thread.
class PathSet {
public:
    void add(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paths.insert(path);
    }
    bool contains(const std::string& path) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_paths.count(path) > 0;
    }

private:
    mutable std::mutex m_mutex;
    std::set<std::string> m_paths;
};

class FolderWatcherTest : public real_notes::RealNotesTest {
protected:
    void SetUp() override {
        real_notes::RealNotesTest::SetUp();
        outside_ = dir().path() + "/outside";
        fs::create_directories(outside_);
        // One real note, copied wherever a test needs a note.
        ASSERT_TRUE(real_notes::WriteNote(cache(), outside_ + "/source.kvx", real_notes::Pages(1)));
        sourceBytes_ = kavel_test::ReadFile(outside_ + "/source.kvx");
    }
    void TearDown() override {
        watcher_.reset();
        real_notes::RealNotesTest::TearDown();
    }

    FolderWatch::WatchSettings Settings() {
        FolderWatch::WatchSettings settings;
        settings.dataRoot = data();
        settings.scribletFolder = data() + "/Scriblet";
        settings.isIgnored = [this](const std::string& path) { return ignored_.contains(path); };
        settings.isNoteOpen = [this](const std::string& path) { return open_.contains(path); };
        return settings;
    }
    void Start() {
        watcher_ = std::make_unique<FolderWatch::FolderWatcher>(Settings(), sink_);
        ASSERT_TRUE(watcher_->start());
    }
    // A note copied in as another program would: written elsewhere, copied into place.
    std::string CopyIn(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file(outside_ + "/source.kvx", path);
        return path;
    }
    // A note the watcher must take: everything before it has been handled once it came.
    void Marker(const std::string& name = "marker.kvx") {
        const std::string path = CopyIn(data() + "/" + name);
        ASSERT_TRUE(sink_.waitFor(Notice::Kind::FileChanged, path, 1));
    }
    std::string NoteWithRows(const std::string& path) {
        CopyInQuietly(path);
        EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kInserted);
        return path;
    }
    void CopyInQuietly(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file(outside_ + "/source.kvx", path);
    }

    std::string outside_;
    std::string sourceBytes_;
    WaitingSink sink_;
    PathSet ignored_;
    PathSet open_;
    std::unique_ptr<FolderWatch::FolderWatcher> watcher_;
};

// The inotify record of a change, as the system writes it.
std::string Record(int wd, uint32_t mask, uint32_t cookie, const std::string& name) {
    const size_t len = name.empty() ? 0 : (name.size() + 1 + 15) / 16 * 16;
    std::string bytes(sizeof(inotify_event) + len, '\0');
    inotify_event event{};
    event.wd = wd;
    event.mask = mask;
    event.cookie = cookie;
    event.len = static_cast<uint32_t>(len);
    std::memcpy(bytes.data(), &event, sizeof event);
    std::memcpy(bytes.data() + sizeof event, name.data(), name.size());
    return bytes;
}

}  // namespace

// A note copied in from outside: one added notice, its rows, and a batch notice for the refresh.
TEST_F(FolderWatcherTest, ANoteCopiedInGetsItsRowsAndOneNotice) {
    Start();
    const std::string note = CopyIn(data() + "/A/n.kvx");
    ASSERT_TRUE(sink_.waitFor(Notice::Kind::FileChanged, data() + "/A", 1));
    ASSERT_TRUE(sink_.waitFor(Notice::Kind::FileChanged, note, 1));
    ASSERT_TRUE(sink_.waitFor(Notice::Kind::BatchChanged));
    EXPECT_TRUE(FileInfo::isFileInDb(note));
    EXPECT_TRUE(FileInfo::isFileInDb(data() + "/A"));
    Marker();
    int adds = 0;
    for (const Notice& n : sink_.notices()) adds += n.path == note ? 1 : 0;
    EXPECT_EQ(adds, 1);
}

// What passes without a row change or notice: a file of another kind, the program's own write,
// the Scriblet folder's own entry; a note written in pieces counts once its writer closed it.
TEST_F(FolderWatcherTest, OnlyClosedNotesOfOthersAreTaken) {
    Start();
    kavel_test::WriteFile(data() + "/readme.txt", "not a note");
    const std::string own = data() + "/own.kvx";
    ignored_.add(own);
    CopyInQuietly(own);
    fs::create_directories(data() + "/Scriblet");
    // A note written in 100 pieces, its writer still holding it open.
    const std::string pieces = data() + "/pieces.kvx";
    const int fd = ::open(pieces.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const size_t step = (sourceBytes_.size() + 99) / 100;
    for (size_t at = 0; at < sourceBytes_.size(); at += step) {
        const size_t n = std::min(step, sourceBytes_.size() - at);
        ASSERT_EQ(::write(fd, sourceBytes_.data() + at, n), static_cast<ssize_t>(n));
        ::fdatasync(fd);
    }
    Marker("first.kvx");
    EXPECT_FALSE(FileInfo::isFileInDb(pieces));
    EXPECT_FALSE(FileInfo::isFileInDb(own));
    EXPECT_FALSE(FileInfo::isFileInDb(data() + "/readme.txt"));
    EXPECT_FALSE(FileInfo::isFileInDb(data() + "/Scriblet"));
    EXPECT_LT(sink_.indexOf(Notice::Kind::FileChanged, pieces), 0);
    ::close(fd);
    ASSERT_TRUE(sink_.waitFor(Notice::Kind::FileChanged, pieces, 1));
    EXPECT_TRUE(FileInfo::isFileInDb(pieces));
    // Memos inside the Scriblet folder are handled as usual.
    EXPECT_LT(sink_.indexOf(Notice::Kind::FileChanged, data() + "/Scriblet"), 0);
}

// A broken note that has a row: the row goes, with a removed notice; a cloud-synced row stays
// (retiring it would have the sync delete the server's copy).
TEST_F(FolderWatcherTest, BrokenNotesLoseTheirRowUnlessSynced) {
    const std::string plain = NoteWithRows(data() + "/plain.kvx");
    const std::string synced = NoteWithRows(data() + "/synced.kvx");
    Sql("UPDATE Files SET account_type = 'nimbrasync' WHERE path = '" + synced + "'");
    ASSERT_TRUE(FileInfo::isNimbraSynced(synced));
    Start();
    kavel_test::WriteFile(plain, "broken");
    ASSERT_TRUE(sink_.waitFor(Notice::Kind::FileChanged, plain, 3));
    EXPECT_FALSE(FileInfo::isFileInDb(plain));
    kavel_test::WriteFile(synced, "broken");
    Marker();
    EXPECT_TRUE(FileInfo::isFileInDb(synced));
    EXPECT_LT(sink_.indexOf(Notice::Kind::FileChanged, synced), 0);
    Sql("SELECT 1");
    // Its removal does retire it.
    fs::remove(synced);
    ASSERT_TRUE(sink_.waitFor(Notice::Kind::FileChanged, synced, 3));
    EXPECT_FALSE(FileInfo::isFileInDb(synced));
}

// A note whose name is no UTF-8 text, copied in or renamed to such a name: it gets no row, is
// never taken for a broken note, and is named once in a notice of its own however many changes
// of it come; the note renamed away keeps no row under its old name.
TEST_F(FolderWatcherTest, NotesWhoseNamesAreNoUtf8TextAreNamedOnce) {
    const std::string renamedFrom = NoteWithRows(data() + "/plain.kvx");
    Start();
    const std::string latin1 = CopyIn(data() + "/caf\xE9.kvx");
    ASSERT_TRUE(sink_.waitFor(Notice::Kind::UnhandledNames));
    kavel_test::WriteFile(latin1, sourceBytes_);
    const std::string renamedTo = data() + "/na\xEFve.kvx";
    fs::rename(renamedFrom, renamedTo);
    ASSERT_TRUE(sink_.waitForCount(Notice::Kind::UnhandledNames, 2));
    ASSERT_TRUE(sink_.waitFor(Notice::Kind::FileChanged, renamedFrom, 3));
    Marker();
    EXPECT_FALSE(FileInfo::isFileInDb(latin1));
    EXPECT_FALSE(FileInfo::isFileInDb(renamedFrom));
    EXPECT_FALSE(FileInfo::isFileInDb(renamedTo));
    std::vector<std::string> named;
    for (const Notice& n : sink_.notices()) {
        if (n.kind != Notice::Kind::UnhandledNames) continue;
        named.push_back(n.path);
        EXPECT_EQ(n.change, 1);
    }
    EXPECT_EQ(named, (std::vector<std::string>{"caf\xE9.kvx", "na\xEFve.kvx"}));
    EXPECT_LT(sink_.indexOf(Notice::Kind::FileChanged, latin1), 0);
}

// A modified note's rows are refreshed (updated notice); an open note's file is its editor's.
TEST_F(FolderWatcherTest, ModifiedNotesAreRefreshedUnlessOpen) {
    const std::string note = NoteWithRows(data() + "/n.kvx");
    const std::string open = NoteWithRows(data() + "/open.kvx");
    open_.add(open);
    // The rows were taken a while ago (a refresh compares the file's time with the row's).
    Sql("UPDATE Files SET ModifiedTime = 1000");
    Start();
    ASSERT_TRUE(real_notes::WriteNote(cache(), outside_ + "/three.kvx", real_notes::Pages(3)));
    fs::copy_file(outside_ + "/three.kvx", note, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(sink_.waitFor(Notice::Kind::FileChanged, note, 2));
    std::vector<PageInfoRecord> pages;
    DbManager::getPageInfoList(note, pages);
    EXPECT_EQ(pages.size(), 3u);
    fs::copy_file(outside_ + "/three.kvx", open, fs::copy_options::overwrite_existing);
    Marker();
    pages.clear();
    DbManager::getPageInfoList(open, pages);
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_LT(sink_.indexOf(Notice::Kind::FileChanged, open), 0);
}

// Renames pair by cookie: the rows follow; an open note's rename is told with both paths; a
// folder deleted elsewhere has its rows purged; entries moved in or out without a pair are added
// or removed.
TEST_F(FolderWatcherTest, RenamesMovesAndDeletionsFollowTheDisk) {
    const std::string folder = data() + "/Work";
    fs::create_directories(folder);
    ASSERT_EQ(RowRefresh::refreshFileRecord(folder), RowRefresh::kInserted);
    const std::string note = NoteWithRows(folder + "/n.kvx");
    const std::string open = NoteWithRows(folder + "/open.kvx");
    open_.add(open);
    Start();
    struct Case {
        const char* name;
        std::function<void()> act;
        Notice::Kind kind;
        std::string path;
        int change;
        std::vector<std::string> rows;
        std::vector<std::string> noRows;
    } cases[] = {
        {"a note renamed",
         [&] { fs::rename(note, folder + "/m.kvx"); },
         Notice::Kind::BatchChanged,
         "",
         -1,
         {folder + "/m.kvx"},
         {note}},
        {"an open note renamed",
         [&] { fs::rename(open, folder + "/o.kvx"); },
         Notice::Kind::OpenNoteRenamed,
         open,
         -1,
         {folder + "/o.kvx"},
         {open}},
        {"a note moved in",
         [&] {
             fs::copy_file(outside_ + "/source.kvx", outside_ + "/in.kvx");
             fs::rename(outside_ + "/in.kvx", folder + "/in.kvx");
         },
         Notice::Kind::FileChanged,
         folder + "/in.kvx",
         1,
         {folder + "/in.kvx"},
         {}},
        {"a note moved out",
         [&] { fs::rename(folder + "/in.kvx", outside_ + "/out.kvx"); },
         Notice::Kind::FileChanged,
         folder + "/in.kvx",
         3,
         {},
         {folder + "/in.kvx"}},
        {"a watched folder renamed",
         [&] { fs::rename(folder, data() + "/Renamed"); },
         Notice::Kind::BatchChanged,
         "",
         -1,
         {data() + "/Renamed/m.kvx"},
         {folder}},
        {"a note written into the renamed folder",
         [&] { CopyIn(data() + "/Renamed/new.kvx"); },
         Notice::Kind::FileChanged,
         data() + "/Renamed/new.kvx",
         1,
         {data() + "/Renamed/new.kvx"},
         {}},
        {"a folder deleted",
         [&] { fs::remove_all(data() + "/Renamed"); },
         Notice::Kind::FileChanged,
         data() + "/Renamed",
         3,
         {},
         {data() + "/Renamed", data() + "/Renamed/m.kvx", data() + "/Renamed/new.kvx"}},
    };
    int marker = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        if (!c.path.empty()) {
            ASSERT_TRUE(sink_.waitFor(c.kind, c.path, c.change));
        }
        Marker("marker" + std::to_string(marker++) + ".kvx");
        for (const std::string& row : c.rows) EXPECT_TRUE(FileInfo::isFileInDb(row)) << row;
        for (const std::string& row : c.noRows) EXPECT_FALSE(FileInfo::isFileInDb(row)) << row;
    }
    const auto notices = sink_.notices();
    const int renamed = sink_.indexOf(Notice::Kind::OpenNoteRenamed, open);
    ASSERT_GE(renamed, 0);
    EXPECT_EQ(notices[static_cast<size_t>(renamed)].newPath, folder + "/o.kvx");
    // A rename is one change, never a removal and an addition.
    EXPECT_LT(sink_.indexOf(Notice::Kind::FileChanged, note, 3), 0);
    EXPECT_LT(sink_.indexOf(Notice::Kind::FileChanged, folder + "/m.kvx", 1), 0);
}

// A folder moved in with notes already inside, and 300 folder levels: every folder is watched
// and what lies in them is taken.
TEST_F(FolderWatcherTest, DeepAndMovedInFoldersAreWatched) {
    std::string deep = data();
    for (int level = 0; level < 300; ++level) deep += "/d";
    fs::create_directories(deep);
    Start();
    // The data folder, its Scriblet folder and the 300 levels.
    EXPECT_EQ(watcher_->watchedFolders(), 302);
    const std::string bottom = CopyIn(deep + "/bottom.kvx");
    ASSERT_TRUE(sink_.waitFor(Notice::Kind::FileChanged, bottom, 1));

    fs::create_directories(outside_ + "/Packed/Inner");
    fs::copy_file(outside_ + "/source.kvx", outside_ + "/Packed/a.kvx");
    fs::copy_file(outside_ + "/source.kvx", outside_ + "/Packed/Inner/b.kvx");
    fs::rename(outside_ + "/Packed", data() + "/Packed");
    ASSERT_TRUE(sink_.waitFor(Notice::Kind::FileChanged, data() + "/Packed/a.kvx", 1));
    ASSERT_TRUE(sink_.waitFor(Notice::Kind::FileChanged, data() + "/Packed/Inner/b.kvx", 1));
    // The moved-in folders are watched from now on.
    const std::string later = CopyIn(data() + "/Packed/Inner/later.kvx");
    ASSERT_TRUE(sink_.waitFor(Notice::Kind::FileChanged, later, 1));
}

// Folders past the watch limit are logged and left unwatched; the others are watched.
TEST_F(FolderWatcherTest, FoldersPastTheWatchLimitAreLogged) {
    for (const char* name : {"A", "B", "C", "D"}) fs::create_directories(data() + "/" + name);
    kavel_test::LogCapture log;
    FolderWatch::WatchSettings settings = Settings();
    settings.maxWatches = 3;
    watcher_ = std::make_unique<FolderWatch::FolderWatcher>(settings, sink_);
    ASSERT_TRUE(watcher_->start());
    EXPECT_EQ(watcher_->watchedFolders(), 3);
    EXPECT_EQ(watcher_->unwatchedFolders(), 3);
    EXPECT_EQ(kavel_test::LogCapture::Count("the system's watch limit is reached"), 1u);
    // The data folder is watched first.
    Marker();
}

// 1,000 notes copied in at once: each gets its row.
TEST_F(FolderWatcherTest, AThousandNotesCopiedInAtOnceAllGetRows) {
    Start();
    constexpr int kNotes = 1000;
    fs::create_directories(outside_ + "/Many");
    for (int i = 0; i < kNotes; ++i)
        fs::copy_file(outside_ + "/source.kvx", outside_ + "/Many/n" + std::to_string(i) + ".kvx");
    fs::rename(outside_ + "/Many", data() + "/Many");
    ASSERT_TRUE(sink_.waitForCount(Notice::Kind::FileChanged, kNotes + 1));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Files WHERE FolderPath = '" + data() + "/Many/'"),
              kNotes);
}

// Records as the system writes them: an overflow has the whole library refreshed; a moved-from
// record of one read and a moved-to record of the next are a removal and an addition, never a
// rename of the older name.
TEST_F(FolderWatcherTest, OverflowsRefreshAndRenamesPairByCookieOnly) {
    const std::string old = NoteWithRows(data() + "/old.kvx");
    FolderWatch::FolderWatcher watcher(Settings(), sink_);
    watcher.watchForTest(7, data());
    // The changes that were lost: a note copied in, another one's file gone.
    CopyInQuietly(data() + "/lost.kvx");
    const std::string gone = NoteWithRows(data() + "/gone.kvx");
    fs::remove(gone);
    const std::string overflow = Record(-1, IN_Q_OVERFLOW, 0, "");
    watcher.handleRecordsForTest(overflow.data(), overflow.size());
    EXPECT_EQ(sink_.countOf(Notice::Kind::FullRefresh), 1);
    EXPECT_EQ(sink_.countOf(Notice::Kind::BatchChanged), 1);
    EXPECT_TRUE(FileInfo::isFileInDb(data() + "/lost.kvx"));
    EXPECT_FALSE(FileInfo::isFileInDb(gone));
    EXPECT_TRUE(FileInfo::isFileInDb(old));

    fs::rename(old, outside_ + "/old.kvx");
    const std::string from = Record(7, IN_MOVED_FROM, 11, "old.kvx");
    watcher.handleRecordsForTest(from.data(), from.size());
    EXPECT_GE(sink_.indexOf(Notice::Kind::FileChanged, old, 3), 0);
    EXPECT_FALSE(FileInfo::isFileInDb(old));
    CopyInQuietly(data() + "/new.kvx");
    const std::string to = Record(7, IN_MOVED_TO, 12, "new.kvx");
    watcher.handleRecordsForTest(to.data(), to.size());
    EXPECT_GE(sink_.indexOf(Notice::Kind::FileChanged, data() + "/new.kvx", 1), 0);
    // A record cut short ends the batch without reading past it.
    std::string cut = Record(7, IN_CLOSE_WRITE, 0, "cut.kvx");
    cut.resize(cut.size() - 4);
    watcher.handleRecordsForTest(cut.data(), cut.size());
}

// The stop ends the wait at once (the thread waits without a time limit), and a data folder that
// is missing is not watched.
TEST_F(FolderWatcherTest, StopEndsTheWaitAndAMissingFolderIsNotWatched) {
    Start();
    EXPECT_TRUE(watcher_->isRunning());
    watcher_->stop();
    EXPECT_FALSE(watcher_->isRunning());
    const size_t seen = sink_.notices().size();
    CopyIn(data() + "/after.kvx");
    watcher_->stop();
    EXPECT_EQ(sink_.notices().size(), seen);

    FolderWatch::WatchSettings settings = Settings();
    settings.dataRoot = dir().path() + "/missing";
    FolderWatch::FolderWatcher missing(settings, sink_);
    EXPECT_FALSE(missing.start());
    EXPECT_FALSE(missing.isRunning());
}
