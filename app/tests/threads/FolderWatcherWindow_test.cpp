// The folder watcher's window: the watch thread's notices reach the library pane (1358, through
// the frame's library relay) and the frame (1056, 1119) on the UI thread, and none after the stop.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <filesystem>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "DbManager/DbManager.h"
#include "FileManager/FolderWatcher.h"
#include "LibraryContext/ProgramPaths.h"
#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct Received {
    int message = 0;
    intptr_t wParam = 0;
    QString first;
    QString second;
};

// Stands in for the main frame: records what reaches the pane and the frame.
class WatcherFrame : public QObject {
public:
    std::vector<Received> received;
    bool Has(int message, intptr_t wParam, const QString& first = QString()) const {
        for (const Received& r : received)
            if (r.message == message && r.wParam == wParam && (first.isEmpty() || r.first == first))
                return true;
        return false;
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != CKavelMessageEvent::EventType()) return QObject::event(event);
        auto& m = static_cast<CKavelMessageEvent&>(*event);
        Received r;
        if (m.message == UM_LIBRARY_SEND) {
            const auto* record = reinterpret_cast<const CLibraryRecord*>(m.wParam);
            r.message = record->message;
            r.wParam = record->wParam;
            if (record->lParam != 0) r.first = *reinterpret_cast<const QString*>(record->lParam);
        } else {
            r.message = m.message;
            if (m.message == UM_NOTE_PATH_CHANGED) {
                r.first = *reinterpret_cast<const QString*>(m.wParam);
                r.second = *reinterpret_cast<const QString*>(m.lParam);
            }
        }
        received.push_back(r);
        m.result = 1;
        return true;
    }
};

class FolderWatcherWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = dir_.path() + "/Data";
        fs::create_directories(data_ + "/Scriblet");
        ProgramPaths paths;
        paths.dataRoot = data_;
        paths.trashFolder = dir_.path() + "/Trash";
        paths.scribletFolder = data_ + "/Scriblet";
        paths.thumbnailCache = dir_.path() + "/thumbs";
        paths.cacheFolder = dir_.path() + "/cache";
        setProgramPaths(paths);
        DbManager::setDatabasePath(dir_.path() + "/Kavel.db");
        SetMainFrameWindow(&frame_);
    }
    void TearDown() override {
        SetMainFrameWindow(nullptr);
        DbManager::closeThreadConnection();
        DbManager::setDatabasePath("");
        setProgramPaths(ProgramPaths::defaults());
    }
    QString Q(const std::string& path) const { return QString::fromStdString(path); }

    kavel_test::TempDir dir_;
    std::string data_;
    WatcherFrame frame_;
};

TEST_F(FolderWatcherWindowTest, NoticesReachThePaneAndTheFrameUntilTheStop) {
    QStringList open;
    CFolderWatcher watcher;
    watcher.SetOpenNotes([&open] { return open; });
    ASSERT_TRUE(watcher.Start(Q(data_), Q(data_ + "/Scriblet")));
    EXPECT_TRUE(watcher.IsRunning());

    // A folder made by another program: its row, the pane's notice and the frame's refresh.
    fs::create_directories(data_ + "/New");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return frame_.Has(UM_LIBRARY_FILES_CHANGED, 1, Q(data_ + "/New")) &&
                   frame_.Has(UM_LIBRARY_CHANGED, 0);
        },
        60000));

    // An open note renamed on disk: the frame hears both paths.
    kavel_test::WriteFile(data_ + "/n.kvx", "an open note's bytes");
    open = {Q(data_ + "/n.kvx")};
    watcher.RefreshOpenNotes();
    fs::rename(data_ + "/n.kvx", data_ + "/m.kvx");
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame_.Has(UM_NOTE_PATH_CHANGED, 0); }, 60000));
    for (const Received& r : frame_.received) {
        if (r.message != UM_NOTE_PATH_CHANGED) continue;
        EXPECT_EQ(r.first, Q(data_ + "/n.kvx"));
        EXPECT_EQ(r.second, Q(data_ + "/m.kvx"));
    }

    watcher.Stop();
    EXPECT_FALSE(watcher.IsRunning());
    const size_t seen = frame_.received.size();
    fs::create_directories(data_ + "/After");
    QCoreApplication::processEvents();
    watcher.DeliverNotices();
    EXPECT_EQ(frame_.received.size(), seen);
}

}  // namespace
