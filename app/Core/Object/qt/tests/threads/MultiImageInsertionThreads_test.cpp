#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QEventLoop>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "InsertionTestRig.h"
#include "MultiImageInsertion/MultiImageInsertion.h"
#include "PageDoc/PageDocCommon.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/List.h"
#include "orvi/ObjectImage.h"
#include "orvi/OrviView.h"
#include "orvi/String.h"

namespace {

using namespace insertion_test;
using ControlCore::MultiImageInsertion;

std::atomic<int> g_violations{0};

void FailOnViolation(uint32_t owner, uint32_t caller) {
    ++g_violations;
    ADD_FAILURE() << "a page call from thread " << caller << ", the page is thread " << owner
                  << "'s";
}

struct EndRecorder : MultiImageInsertion::EndListener {
    int calls = 0;
    int message = 0;
    bool stopped = false;
    void onMultiImageInsertionEnd(int m, bool s) override {
        ++calls;
        message = m;
        stopped = s;
    }
};

class MultiImageInsertionThreadsTest : public InsertionTest {
protected:
    void SetUp() override {
        InsertionTest::SetUp();
        g_violations = 0;
        Orvi::Doc::SetPageThreadViolationHook(&FailOnViolation);
    }
    void TearDown() override {
        Orvi::Doc::SetPageThreadViolationHook(nullptr);
        InsertionTest::TearDown();
    }
    QStringList Pictures(int n) {
        QStringList paths;
        for (int i = 0; i < n; ++i)
            paths << QString::fromStdString(Picture("p" + std::to_string(i) + ".png", 24, 16));
        return paths;
    }
    // ARGB pixels of a w x h picture saved as the PNG file name in the data folder.
    std::string SavePng(const std::string& name, const std::vector<uint32_t>& pixels, int w,
                        int h) {
        Orvi::Bitmap* bitmap =
            Orvi::BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(pixels.data()), w, h,
                                              w * 4, Orvi::Bitmap::FORMAT_ARGB32, false);
        EXPECT_NE(bitmap, nullptr);
        const std::string path = data() + "/" + name;
        EXPECT_TRUE(Orvi::BitmapFactory::SaveBitmap(bitmap, kavel_test::Str(path).get(), 100));
        Orvi::BitmapFactory::DestroyBitmap(bitmap);
        return path;
    }
    // A picture of bands whose colours differ with the seed, as a PNG file.
    std::string Banded(const std::string& name, int seed) {
        constexpr int kW = 60, kH = 40;
        std::vector<uint32_t> pixels(static_cast<size_t>(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                pixels[static_cast<size_t>(y) * kW + x] =
                    0xFF000000u | static_cast<uint32_t>((x * 4 + seed * 37) & 0xFF) << 16 |
                    static_cast<uint32_t>((y * 6 + seed * 11) & 0xFF) << 8 |
                    static_cast<uint32_t>((seed * 53) & 0xFF);
        return SavePng(name, pixels, kW, kH);
    }
    // A photo-like picture (a ramp with grain), which the note's picture format keeps only
    // approximately, as a PNG file.
    std::string Grainy(const std::string& name, unsigned seed) {
        constexpr int kW = 64, kH = 48;
        std::mt19937 grain(seed);
        std::vector<uint32_t> pixels(static_cast<size_t>(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t g = grain() % 40;
                pixels[static_cast<size_t>(y) * kW + x] = 0xFF000000u | ((x * 3 + g) & 0xFF) << 16 |
                                                          ((y * 4 + g) & 0xFF) << 8 |
                                                          ((x + y + g + seed * 29) & 0xFF);
            }
        return SavePng(name, pixels, kW, kH);
    }
    // The view's pixels as the page was last drawn.
    std::vector<uint8_t> Shown() {
        Orvi::OrviView* view = manager_.getCanvasView();
        EXPECT_NE(view, nullptr);
        if (!view) return {};
        Orvi::Bitmap* frame = view->CaptureCurrentView(true);
        EXPECT_NE(frame, nullptr);
        if (!frame) return {};
        const uint8_t* bytes = frame->GetBuffer();
        std::vector<uint8_t> out(bytes, bytes + static_cast<size_t>(frame->GetRowBytes()) *
                                                    static_cast<size_t>(frame->GetHeight()));
        Orvi::BitmapFactory::DestroyBitmap(frame);
        return out;
    }
    // What the page shows once drawn again from scratch.
    std::vector<uint8_t> Redrawn() {
        manager_.updateNote();
        return Shown();
    }
    // Encoded pictures left in the SDK's cache folder (the notes keep theirs in folders).
    int ScratchFiles() {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(cache() + "/OrviSDK30"))
            n += entry.is_regular_file() && entry.path().extension() == ".kvi" ? 1 : 0;
        return n;
    }
    static std::string Bytes(const Orvi::String* path) {
        std::ifstream in(kavel_test::Utf8(path), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Runs the event loop until the insertion ends, drawing a stroke on the page each time round.
    int EditUntilEnd(const EndRecorder& end, const std::function<void()>& eachRound = {}) {
        int strokes = 0;
        while (end.calls == 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            Fill(Orvi::ObjectBase::TYPE_STROKE, -1, 1);
            ++strokes;
            if (eachRound) eachRound();
        }
        return strokes;
    }
};

// The UI thread edits the page while the worker decodes; every append runs on the UI thread
// (the hook fails the test otherwise) and nothing lands after the stop.
TEST_F(MultiImageInsertionThreadsTest, TwoHundredPicturesWithAStopAtARandomEntry) {
    const QStringList paths = Pictures(200);
    std::random_device seed;
    const int stopAt = std::uniform_int_distribution<int>(1, 199)(seed);
    SCOPED_TRACE(testing::Message() << "stop after entry " << stopAt);
    MultiImageInsertion insertion(&manager_);
    EndRecorder end;
    ASSERT_TRUE(insertion.start(paths, kClient, 1, &end));
    EXPECT_TRUE(insertion.isRunning());
    EXPECT_FALSE(insertion.start(paths, kClient, 1, &end)) << "one at a time";
    // The stop comes from the UI thread between two entries, as the editor's cancel would.
    int imagesAtStop = -1;
    progress_.then = [&](int) {
        if (static_cast<int>(progress_.percents.size()) == stopAt) {
            insertion.stop();
            imagesAtStop = Count(4);
        }
    };
    const int strokes = EditUntilEnd(end);
    ASSERT_GE(imagesAtStop, 0);
    EXPECT_EQ(Count(4), imagesAtStop) << "no picture after the stop";
    EXPECT_LE(imagesAtStop, 100);
    EXPECT_EQ(Count(1), strokes);
    EXPECT_EQ(end.calls, 1);
    EXPECT_EQ(end.message, 1216);
    EXPECT_TRUE(end.stopped);
    EXPECT_FALSE(insertion.isRunning());
    EXPECT_FALSE(manager_.getMultiInsertStatus());
    EXPECT_EQ(g_violations.load(), 0);
}

TEST_F(MultiImageInsertionThreadsTest, AListRunsToItsEndAtThePageLimit) {
    QStringList paths = Pictures(120);
    const std::string fifo = data() + "/fifo.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    paths.insert(5, QString::fromStdString(fifo));
    paths.insert(9, QString::fromStdString(data() + "/missing.png"));
    MultiImageInsertion insertion(&manager_);
    EndRecorder end;
    ASSERT_TRUE(insertion.start(paths, kClient, 1, &end));
    EditUntilEnd(end);
    EXPECT_EQ(Count(4), 100);
    EXPECT_EQ(events_.limits.size(), 20u);
    EXPECT_EQ(progress_.percents.size(), 120u);
    EXPECT_EQ(progress_.percents.back(), 100);
    EXPECT_FALSE(end.stopped);
    EXPECT_EQ(g_violations.load(), 0);
}

// An insertion that goes away with entries queued drops them, their bitmaps with them.
TEST_F(MultiImageInsertionThreadsTest, GoingAwayDropsWhatIsQueued) {
    const QStringList paths = Pictures(30);
    EndRecorder end;
    {
        MultiImageInsertion insertion(&manager_);
        ASSERT_TRUE(insertion.start(paths, kClient, 1, &end));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(Count(4), 0);
    EXPECT_EQ(ScratchFiles(), 0) << "the encoded pictures queued go too";
    EXPECT_FALSE(manager_.getMultiInsertStatus());
    EXPECT_EQ(end.calls, 0);
    EXPECT_EQ(g_violations.load(), 0);
}

// The note stores for each picture of a bulk run the bytes the single-picture insertion stores.
TEST_F(MultiImageInsertionThreadsTest, StoredPicturesAreTheSingleInsertionsBytes) {
    const std::vector<std::string> files = {Banded("a.png", 1), Banded("b.png", 2),
                                            Banded("c.png", 3)};
    std::vector<std::string> single;
    for (const std::string& file : files) {
        manager_.insertImage(kavel_test::Str(file).get(), kClient, 1);
        const std::vector<Orvi::ObjectBase*> images = Images();
        ASSERT_FALSE(images.empty());
        single.push_back(Bytes(static_cast<Orvi::ObjectImage*>(images.back())->GetImagePath()));
        ASSERT_FALSE(single.back().empty());
    }
    ASSERT_TRUE(Page()->RemoveAllObject());
    QStringList paths;
    for (const std::string& file : files) paths << QString::fromStdString(file);
    MultiImageInsertion insertion(&manager_);
    EndRecorder end;
    ASSERT_TRUE(insertion.start(paths, kClient, 1, &end));
    EditUntilEnd(end);
    const std::vector<Orvi::ObjectBase*> images = Images();
    ASSERT_EQ(images.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        const Orvi::String* stored = static_cast<Orvi::ObjectImage*>(images[i])->GetImagePath();
        ASSERT_NE(stored, nullptr) << i;
        EXPECT_EQ(Bytes(stored), single[i]) << i;
    }
    EXPECT_NE(single[0], single[1]);
    EXPECT_EQ(ScratchFiles(), 0);
    EXPECT_EQ(g_violations.load(), 0);
}

// Each picture of a bulk run shows what the single-picture insertion of the same file shows,
// which is what a decode of the note's copy gives, and the note saved and opened again shows the
// same pictures.
TEST_F(MultiImageInsertionThreadsTest, PicturesShowWhatTheReopenedNoteShows) {
    const std::vector<std::string> files = {Grainy("a.png", 4), Grainy("b.png", 5),
                                            Grainy("c.png", 6), Grainy("d.png", 7)};
    const auto pixelsOf = [](const Orvi::Bitmap* bitmap) {
        EXPECT_NE(bitmap, nullptr);
        if (!bitmap) return std::string();
        return std::string(
            reinterpret_cast<const char*>(bitmap->GetBuffer()),
            static_cast<size_t>(bitmap->GetRowBytes()) * static_cast<size_t>(bitmap->GetHeight()));
    };
    const auto shownBy = [&](const Orvi::ObjectBase* object) {
        const auto* image = static_cast<const Orvi::ObjectImage*>(object);
        const std::string pixels = pixelsOf(image->GetImage());
        image->ReleaseImage();
        return pixels;
    };
    std::vector<std::string> single;
    for (const std::string& file : files) {
        manager_.insertImage(kavel_test::Str(file).get(), kClient, 1);
        single.push_back(shownBy(Images().back()));
    }
    ASSERT_TRUE(Page()->RemoveAllObject());
    QStringList paths;
    for (const std::string& file : files) paths << QString::fromStdString(file);
    MultiImageInsertion insertion(&manager_);
    EndRecorder end;
    // What each picture shows while the run holds it, before any repaint let it go.
    std::vector<std::string> during;
    progress_.then = [&](int) { during.push_back(shownBy(Images().back())); };
    ASSERT_TRUE(insertion.start(paths, kClient, 1, &end));
    EditUntilEnd(end);
    progress_.then = nullptr;
    std::vector<Orvi::ObjectBase*> images = Images();
    ASSERT_EQ(images.size(), files.size());
    ASSERT_EQ(during.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(during[i], single[i]);
        const auto* image = static_cast<const Orvi::ObjectImage*>(images[i]);
        Orvi::Bitmap* stored = Orvi::BitmapFactory::CreateBitmap(image->GetImagePath());
        EXPECT_EQ(pixelsOf(stored), single[i]);
        Orvi::BitmapFactory::DestroyBitmap(stored);
    }
    EXPECT_NE(single[0], single[1]);
    // The note's copy is lossless: it shows the file's pixels exactly.
    Orvi::Bitmap* file = Orvi::BitmapFactory::CreateBitmap(kavel_test::Str(files[0]).get());
    EXPECT_EQ(pixelsOf(file), single[0]);
    Orvi::BitmapFactory::DestroyBitmap(file);
    EXPECT_EQ(g_violations.load(), 0);

    // Saving and opening run threads of their own over the note's pages.
    Orvi::Doc::SetPageThreadViolationHook(nullptr);
    ASSERT_TRUE(note_.saveNote());
    manager_.destruct();
    note_.destruct();
    ASSERT_TRUE(note_.construct(&info_));
    ASSERT_TRUE(manager_.construct(0, &note_));
    images = Images();
    ASSERT_EQ(images.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(shownBy(images[i]), single[i]) << i;
}

// However the repaints of a run are spread, what the page shows at the end (after the last
// picture, or after a stop) is the page drawn from scratch, and no scratch file stays.
TEST_F(MultiImageInsertionThreadsTest, TheEndShowsEveryPictureThatLanded) {
    struct Case {
        int stopAt;  // stop after this many progress steps; 0: none
        int images;
    };
    for (const Case c : {Case{0, 24}, Case{7, 7}}) {
        SCOPED_TRACE(testing::Message() << "stop at " << c.stopAt);
        ASSERT_TRUE(Page()->RemoveAllObject());
        manager_.updateNote();
        const std::vector<uint8_t> empty = Shown();
        progress_.percents.clear();
        QStringList paths;
        for (int i = 0; i < 24; ++i)
            paths << QString::fromStdString(Banded("s" + std::to_string(i) + ".png", i));
        MultiImageInsertion insertion(&manager_);
        EndRecorder end;
        progress_.then = [&](int) {
            if (static_cast<int>(progress_.percents.size()) == c.stopAt) insertion.stop();
        };
        ASSERT_TRUE(insertion.start(paths, kClient, 1, &end));
        while (end.calls == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        progress_.then = nullptr;
        EXPECT_EQ(Count(4), c.images);
        const std::vector<uint8_t> shown = Shown();
        EXPECT_NE(shown, empty);
        EXPECT_TRUE(shown == Redrawn()) << "the end shows what a full repaint shows";
        EXPECT_EQ(ScratchFiles(), 0);
    }
    EXPECT_EQ(g_violations.load(), 0);
}

// A thread the test hands the insertion: it counts its starts and the thread the body ran on.
class CountedWorker : public MultiImageInsertion::Worker {
public:
    CountedWorker(std::function<void()> body, std::thread::id* ranOn)
        : m_thread([body = std::move(body), ranOn] {
              *ranOn = std::this_thread::get_id();
              body();
          }) {}
    ~CountedWorker() override { CountedWorker::join(); }
    void join() override {
        if (m_thread.joinable()) m_thread.join();
    }

private:
    std::thread m_thread;
};

// The caller's bitmaps go in through the worker, a null one skipped without progress, on the
// thread the starter gave; a stop between two of them keeps what landed.
TEST_F(MultiImageInsertionThreadsTest, BitmapsThroughTheGivenThreadWithAStop) {
    struct Case {
        int stopAt;  // stop after this many progress steps; 0: none
        int images;
        size_t steps;
        bool stopped;
    };
    for (const Case c : {Case{0, 11, 11u, false}, Case{4, 4, 4u, true}}) {
        SCOPED_TRACE(testing::Message() << "stop at " << c.stopAt);
        const int before = Count(4);
        progress_.percents.clear();
        std::vector<std::unique_ptr<Orvi::Bitmap, void (*)(Orvi::Bitmap*)>> owned;
        std::vector<uint32_t> pixels(16 * 10, 0xff3080c0u);
        Orvi::List bitmaps;
        Orvi::List names;
        ASSERT_TRUE(bitmaps.Construct());
        ASSERT_TRUE(names.Construct());
        auto name = kavel_test::Str("Clipboard");
        for (int i = 0; i < 12; ++i) {
            owned.emplace_back(i == 6 ? nullptr
                                      : Orvi::BitmapFactory::CreateBitmap(
                                            reinterpret_cast<const uint8_t*>(pixels.data()), 16, 10,
                                            16 * 4, Orvi::Bitmap::FORMAT_ARGB32, true),
                               [](Orvi::Bitmap* b) {
                                   if (b) Orvi::BitmapFactory::DestroyBitmap(b);
                               });
            ASSERT_TRUE(bitmaps.Add(owned.back().get()));
            ASSERT_TRUE(names.Add(name.get()));
        }
        ASSERT_EQ(bitmaps.GetCount(), 12);
        int starts = 0;
        std::thread::id ranOn;
        MultiImageInsertion insertion(&manager_);
        insertion.setWorkerStarter([&](std::function<void()> body) {
            ++starts;
            return std::make_unique<CountedWorker>(std::move(body), &ranOn);
        });
        EndRecorder end;
        ASSERT_TRUE(insertion.start(&bitmaps, &names, kClient, 1, &end));
        progress_.then = [&](int) {
            if (static_cast<int>(progress_.percents.size()) == c.stopAt) insertion.stop();
        };
        EditUntilEnd(end);
        progress_.then = nullptr;
        EXPECT_EQ(starts, 1);
        EXPECT_NE(ranOn, std::this_thread::get_id());
        EXPECT_EQ(Count(4) - before, c.images);
        EXPECT_EQ(progress_.percents.size(), c.steps);
        EXPECT_EQ(end.stopped, c.stopped);
        EXPECT_FALSE(manager_.getMultiInsertStatus());
        bitmaps.RemoveAll();
        names.RemoveAll();
    }
    EXPECT_EQ(g_violations.load(), 0);
}

// A starter that starts nothing: the insertion does not begin and leaves the status clear.
TEST_F(MultiImageInsertionThreadsTest, NoThreadNoInsertion) {
    MultiImageInsertion insertion(&manager_);
    insertion.setWorkerStarter([](std::function<void()>) { return nullptr; });
    EndRecorder end;
    EXPECT_FALSE(insertion.start(Pictures(3), kClient, 1, &end));
    EXPECT_FALSE(insertion.isRunning());
    EXPECT_FALSE(manager_.getMultiInsertStatus());
    EXPECT_EQ(end.calls, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
