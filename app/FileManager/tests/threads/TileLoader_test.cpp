/*
 * Exercises CTileLoader from the outside: a test queues requests, the loader's worker makes the
 * tiles, and Collect gathers what tileReady delivers while the event loop runs. SetMaker swaps in
 * a maker of the test's own, which can change the file or hold the worker at a known point. The
 * remaining checks ask the cache and the pending queue directly. The fixture gives each test a
 * library with a data folder and a recording frame.
 */
#include "FileManager/TileLoader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "GridTestSupport.h"

namespace {

using filemanager_test::Q;

class TileLoaderTest : public filemanager_test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        frame = std::make_unique<grid_test::RecordingFrame>();
        std::filesystem::create_directories(data());
    }
    void TearDown() override {
        // The frame goes before the base tears down the library, the reverse of the order in
        // SetUp.
        frame.reset();
        LibraryTest::TearDown();
    }
    struct Ready {
        QString path;
        qint64 modified;
        QImage tile;
        int serial;
    };
    static std::vector<Ready> Collect(CTileLoader& loader, size_t count) {
        std::vector<Ready> got;
        QObject::connect(&loader, &CTileLoader::tileReady,
                         [&got](const QString& p, qint64 m, const QImage& t, int s) {
                             got.push_back({p, m, t, s});
                         });
        // qWaitFor runs the event loop until enough tiles have come or its time is up. A timeout
        // fails the expectation but still returns what arrived, so callers assert the size before
        // they index the result.
        EXPECT_TRUE(QTest::qWaitFor([&] { return got.size() >= count; }));
        return got;
    }
    std::unique_ptr<grid_test::RecordingFrame> frame;
};

// Damaged, empty, missing and locked notes still get a tile, each with its path and time.
TEST_F(TileLoaderTest, NotesThatCannotBeReadStillGetTheirTiles) {
    std::ofstream(data() + "/empty.kvx");
    std::ofstream(data() + "/damaged.kvx") << "PK\x03\x04 not an archive at all";
    // The lock is set in the library's row; the file written below holds a single letter and is no
    // archive either.
    FileRecord locked = Row(data(), "locked.kvx", false);
    locked.IsLocked = 1;
    Add(locked);
    std::ofstream(data() + "/locked.kvx") << "x";
    CTileLoader loader;
    const QStringList paths = {Q(data() + "/empty.kvx"), Q(data() + "/damaged.kvx"),
                               Q(data() + "/gone.kvx"), Q(data() + "/locked.kvx"),
                               Q(data() + "/Folder")};
    // Serials run from 1 in the order of the requests, so result i must carry serial i + 1 and
    // paths[i].
    int serial = 0;
    for (const QString& path : paths)
        loader.RequestTile({path, QStringLiteral("n"),
                            path.endsWith("Folder") ? CTileLoader::kFolder : CTileLoader::kNote,
                            ++serial});
    const std::vector<Ready> got = Collect(loader, paths.size());
    ASSERT_EQ(got.size(), static_cast<size_t>(paths.size()));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].path, paths[static_cast<qsizetype>(i)]);
        EXPECT_EQ(got[i].serial, static_cast<int>(i) + 1);
        EXPECT_EQ(got[i].tile.size(), QSize(124, 165));
        EXPECT_EQ(got[i].modified, CTileLoader::ModificationTime(got[i].path));
    }
    EXPECT_EQ(got[2].modified, -1);  // the vanished one
    QImage cached;
    EXPECT_TRUE(loader.Cached(paths[0], got[0].modified, &cached));
    // The same path with another time must miss. The picture pointer may be null when just the
    // presence is asked.
    EXPECT_FALSE(loader.Cached(paths[0], got[0].modified + 1, nullptr));
}

// A note replaced while its tile is made is made again, and the tile carries the new time.
TEST_F(TileLoaderTest, ANoteReplacedWhileItsTileIsMadeIsMadeAgain) {
    const std::string path = data() + "/n.kvx";
    std::ofstream(path) << "old";
    std::atomic<int> made{0};
    CTileLoader loader;
    // The first call moves the file's time five seconds on, so the time found after making differs
    // from the one before. The second call leaves the file alone, which ends the repetition at two
    // calls. The counter is atomic because the maker runs on the worker.
    loader.SetMaker([&made, path](const CTileLoader::Request& r) {
        if (made.fetch_add(1) == 0) {
            std::filesystem::last_write_time(
                path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
        }
        return CTileLoader::MakeLibraryTile(r);
    });
    loader.RequestTile({Q(path), "n", CTileLoader::kNote, 1});
    const std::vector<Ready> got = Collect(loader, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(made.load(), 2);
    EXPECT_EQ(got[0].modified, CTileLoader::ModificationTime(Q(path)));
}

TEST_F(TileLoaderTest, TheCacheIsBoundedInBytes) {
    // Four bytes a pixel make 124 * 165 * 4 = 81840 bytes a tile, so the limit of three tiles is
    // 245520 bytes.
    const qint64 tileBytes = QImage(124, 165, QImage::Format_ARGB32_Premultiplied).sizeInBytes();
    CTileLoader loader(nullptr, 3 * tileBytes);
    for (int i = 0; i < 10; ++i) {
        QImage tile(124, 165, QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::red);
        loader.Insert(QStringLiteral("/p%1").arg(i), i, tile);
        // Checked after each insertion, so the cache may not exceed its limit even between two of
        // them.
        EXPECT_LE(loader.CachedBytes(), 3 * tileBytes);
    }
    EXPECT_TRUE(loader.Cached("/p9", 9, nullptr));
    EXPECT_FALSE(loader.Cached("/p0", 0, nullptr));
    loader.Invalidate("/p9");
    EXPECT_FALSE(loader.Cached("/p9", 9, nullptr));
    loader.Insert("/null", 1, QImage());
    EXPECT_FALSE(loader.Cached("/null", 1, nullptr));
}

TEST_F(TileLoaderTest, PendingRequestsAreForgottenAndTheWorkerStopsWithTheLoader) {
    // Declared before the loader, so that it outlives the worker whose maker reads it.
    std::atomic<bool> release{false};
    auto loader = std::make_unique<CTileLoader>();
    loader->SetMaker([&release](const CTileLoader::Request&) {
        while (!release.load()) std::this_thread::yield();
        return QImage(124, 165, QImage::Format_ARGB32_Premultiplied);
    });
    for (int i = 0; i < 5; ++i)
        loader->RequestTile({QStringLiteral("/x%1").arg(i), "x", CTileLoader::kNote, i});
    // The worker takes one of the five requests and is held in the maker, so a count of four shows
    // that it has started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader->PendingCount() == 4; }));
    loader->CancelPending();
    EXPECT_EQ(loader->PendingCount(), 0);
    // The maker must be let go before the loader is destroyed, or joining the worker would wait
    // forever.
    release.store(true);
    loader.reset();  // joins the worker
}

}  // namespace
