#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "PenTestSupport.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/PenManagerST.h"

namespace {

using engine_test::kPackage;
using engine_test::ScratchPens;
using kavel_test::Str;
using kavel_test::Utf8;
using Orvi::Error;
using Orvi::PenEntry;
using Orvi::PenManager;
using Orvi::PenManagerST;

std::string Full(const char* penClass) {
    return std::string(kPackage) + penClass;
}

TEST(PenManager, ConstructTwiceFails) {
    PenManager manager;
    EXPECT_EQ(manager.GetPen(nullptr), nullptr);  // no array yet
    ASSERT_TRUE(manager.Construct());
    Error::SetError(0);
    EXPECT_FALSE(manager.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
}

TEST(PenManager, DefaultPenLoadsOnceAndUnloadsOnce) {
    ScratchPens pens;
    pens.PutRecording("InkPen");
    std::atomic<int> destroyed{0};
    {
        PenManager manager;
        ASSERT_TRUE(manager.Construct());
        PenEntry* first = manager.GetPen(nullptr);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Utf8(first->name), Full("InkPen"));
        ASSERT_NE(first->pen, nullptr);
        ASSERT_NE(first->loader, nullptr);
        EXPECT_EQ(first->loader->pen, first->pen);
        EXPECT_EQ(first->pen->GetSize(), engine_test::kRecordingPenSize);
        engine_test::Control(first->pen, {&destroyed, false, 0});
        // The same entry, by null and by name, with nothing loaded again.
        EXPECT_EQ(manager.GetPen(nullptr), first);
        EXPECT_EQ(manager.GetPen(Str(Full("InkPen")).get()), first);
        EXPECT_EQ(manager.GetPenCount(), 1);
        EXPECT_EQ(destroyed.load(), 0);
    }
    EXPECT_EQ(destroyed.load(), 1);
}

// A name that cannot be loaded, before and after the default pen is at hand, with and without
// the fall-back.
TEST(PenManager, UnknownNames) {
    ScratchPens pens;
    pens.PutRecording("InkPen");
    const struct {
        const char* name;
    } cases[] = {
        {"com.velmora.mobile.sdk.pen.pen.preload.Nothing"},
        {"com.velmora.mobile.sdk.pen.pen.preload.Pencil"},  // listed, but no library here
        {"InkPen"},                                         // class name without its package
        {""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PenManager manager;
        ASSERT_TRUE(manager.Construct());
        auto name = Str(c.name);
        EXPECT_EQ(manager.GetPen(name.get()), nullptr);
        Error::SetError(0);
        EXPECT_EQ(manager.GetPenExact(name.get()), nullptr);
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
        EXPECT_EQ(manager.GetPenCount(), 0);  // the fall-back never loads

        PenEntry* ink = manager.GetPen(nullptr);
        ASSERT_NE(ink, nullptr);
        EXPECT_EQ(manager.GetPen(name.get()), ink);
        EXPECT_EQ(manager.GetPenExact(name.get()), nullptr);
        EXPECT_EQ(manager.GetPenCount(), 1);
    }
}

// The pen the user chose: its own module, or for one of the system's pens without one, an entry
// of its name drawn by its stand-in's module (the ink pen when the stand-in is missing too).
TEST(PenManager, APenWithoutItsModuleIsDrawnByItsStandIn) {
    const struct {
        std::vector<const char*> modules;
        const char* pen;
        const char* standIn;  // null: the pen's own module; "-": refused
    } cases[] = {
        {{"InkPen"}, "FountainPen", "InkPen"},
        {{"InkPen"}, "Marker", "InkPen"},
        {{"InkPen", "ChineseBrush"}, "ObliquePen", "ChineseBrush"},
        {{"InkPen"}, "ObliquePen", "InkPen"},
        {{"ChineseBrush"}, "ObliquePen", "ChineseBrush"},
        {{"InkPen", "Pencil"}, "Pencil", nullptr},
        {{"InkPen"}, "InkPen", nullptr},
        {{"InkPen"}, "NoSuchPen", "-"},
        {{"Pencil"}, "FountainPen", "-"},
        {{"Pencil"}, "InkPen", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pen);
        ScratchPens pens;
        for (const char* module : c.modules) pens.PutRecording(module);
        PenManager manager;
        ASSERT_TRUE(manager.Construct());
        const auto name = Str(Full(c.pen));
        Error::SetError(0);
        PenEntry* entry = manager.GetPenOrStandIn(name.get());
        if (c.standIn && std::string(c.standIn) == "-") {
            EXPECT_EQ(entry, nullptr);
            EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
            EXPECT_EQ(manager.GetPenCount(), 0);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->pen, nullptr);
        EXPECT_EQ(Utf8(entry->name), Full(c.pen));
        if (c.standIn)
            EXPECT_EQ(entry->standIn ? std::string(entry->standIn) : "", Full(c.standIn));
        else
            EXPECT_EQ(entry->standIn, nullptr);
        // Asked again: the same entry, nothing loaded again; the exact lookup still refuses a
        // pen without its module.
        EXPECT_EQ(manager.GetPenOrStandIn(name.get()), entry);
        EXPECT_EQ(manager.GetPenCount(), 1);
        if (c.standIn) {
            EXPECT_EQ(manager.GetPen(name.get()), entry);
            // The stand-in itself is a pen object of its own.
            PenEntry* own = manager.GetPenExact(Str(Full(c.standIn)).get());
            ASSERT_NE(own, nullptr);
            EXPECT_NE(own->pen, entry->pen);
            EXPECT_EQ(own->standIn, nullptr);
        }
    }
}

// A stored stroke's pen: its own, its stand-in, else the default pen when loaded (never loaded
// for a name that is not one of the system's pens).
TEST(PenManager, AStoredStrokesPenFallsBackToTheStandInThenTheLoadedInkPen) {
    ScratchPens pens;
    pens.PutRecording("InkPen");
    PenManager manager;
    ASSERT_TRUE(manager.Construct());
    Error::SetError(0);
    EXPECT_EQ(manager.GetStrokePen(Str("com.example.NoSuchPen").get()), nullptr);
    EXPECT_EQ(manager.GetPenCount(), 0);
    PenEntry* fountain = manager.GetStrokePen(Str(Full("FountainPen")).get());
    ASSERT_NE(fountain, nullptr);
    EXPECT_EQ(Utf8(fountain->name), Full("FountainPen"));
    EXPECT_NE(fountain->standIn, nullptr);
    PenEntry* ink = manager.GetPen(nullptr);
    ASSERT_NE(ink, nullptr);
    EXPECT_EQ(manager.GetStrokePen(Str("com.example.NoSuchPen").get()), ink);
    EXPECT_EQ(Error::GetError(), 0) << "the last error is kept";
}

TEST(PenManager, TwoManagersHoldTwoPensAndEachUnloadsItsOwn) {
    ScratchPens pens;
    pens.PutRecording("InkPen");
    pens.PutRecording("Brush");
    std::atomic<int> destroyed{0};
    auto a = std::make_unique<PenManager>();
    auto b = std::make_unique<PenManager>();
    ASSERT_TRUE(a->Construct());
    ASSERT_TRUE(b->Construct());
    PenEntry* inkA = a->GetPen(nullptr);
    PenEntry* brushA = a->GetPen(Str(Full("Brush")).get());
    PenEntry* inkB = b->GetPen(nullptr);
    ASSERT_TRUE(inkA && brushA && inkB);
    EXPECT_NE(inkA->pen, inkB->pen);
    EXPECT_NE(inkA->pen, brushA->pen);
    for (PenEntry* e : {inkA, brushA, inkB}) engine_test::Control(e->pen, {&destroyed, false, 0});
    a.reset();
    EXPECT_EQ(destroyed.load(), 2);
    // The other manager's pen still works.
    EXPECT_EQ(inkB->pen->GetSize(), engine_test::kRecordingPenSize);
    b.reset();
    EXPECT_EQ(destroyed.load(), 3);
}

TEST(PenManagerST, SecondContextKeepsTheFirst) {
    PenManagerST* st = engine_test::ReadyManager();
    void* first = st->GetContext();
    ASSERT_EQ(first, &engine_test::Table());
    const int count = st->GetPenCount();
    EXPECT_GT(count, 0);
    Orvi::PluginManagerGlueListener other;
    EXPECT_TRUE(st->SetContext(&other));
    EXPECT_TRUE(native_PenManagerST_setContext(native_PenManagerST_getInstance(), nullptr));
    EXPECT_EQ(st->GetContext(), first);
    EXPECT_EQ(st->GetPenCount(), count);
    PenManager manager;
    ASSERT_TRUE(manager.Construct());
    EXPECT_TRUE(manager.SetContext(&other));
    EXPECT_EQ(st->GetContext(), first);
}

TEST(PenManagerST, WithoutContextNothingLoads) {
    // A manager of its own, never given a context: the process's stays as it is.
    PenManagerST fresh;
    auto empty = Str("");
    auto ink = Str(Full("InkPen"));
    EXPECT_EQ(fresh.getPen(empty.get(), ink.get()), nullptr);
    fresh.removePen(nullptr);
    EXPECT_EQ(fresh.GetPenCount(), 0);
    EXPECT_EQ(fresh.GetContext(), nullptr);
    fresh.onInstalled(Str("Pen").get(), ink.get());
    EXPECT_EQ(fresh.GetPenCount(), 0);
}

TEST(PenManagerST, CEntryPointsLoadAndUnload) {
    ScratchPens pens;
    pens.PutRecording("Marker");
    PenManagerST* st = native_PenManagerST_getInstance();
    ASSERT_EQ(st, PenManagerST::getInstance());
    auto empty = Str("");
    auto marker = Str(Full("Marker"));
    EXPECT_EQ(native_PenManagerST_getPen(st, nullptr, marker.get()), nullptr);
    EXPECT_EQ(native_PenManagerST_getPen(st, empty.get(), nullptr), nullptr);
    EXPECT_EQ(native_PenManagerST_getPen(nullptr, empty.get(), marker.get()), nullptr);
    Orvi::PenLoadRecord* record = native_PenManagerST_getPen(st, empty.get(), marker.get());
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->pen, nullptr);
    std::atomic<int> destroyed{0};
    engine_test::Control(record->pen, {&destroyed, false, 0});
    native_PenManagerST_removePen(nullptr, record);
    EXPECT_EQ(destroyed.load(), 0);
    native_PenManagerST_removePen(st, record);
    EXPECT_EQ(destroyed.load(), 1);
    native_PenManagerST_removePen(st, nullptr);
}

// Install notices: one for another type leaves the list; one for pens reads it again, and the
// pens listed stay loadable.
TEST(PenManagerST, InstallNoticesReloadOnlyForPens) {
    ScratchPens pens;
    pens.PutRecording("Pencil");
    PenManagerST* st = engine_test::ReadyManager();
    const int count = st->GetPenCount();
    const int reads = st->GetListReads();
    ASSERT_GT(reads, 0);

    native_Installed(Str("Eraser").get(), Str("Pencil").get());
    native_Uninstalled(Str("Text").get(), Str("Pencil").get());
    st->onInstalled(nullptr, nullptr);
    st->onInstalled(Str("pen").get(), nullptr);  // types compare exactly
    EXPECT_EQ(st->GetListReads(), reads);

    native_Installed(Str("Pen").get(), Str("Pencil").get());
    EXPECT_EQ(st->GetListReads(), reads + 1);
    native_Uninstalled(Str("Pen").get(), Str("Pencil").get());
    EXPECT_EQ(st->GetListReads(), reads + 2);
    EXPECT_EQ(st->GetPenCount(), count);
    PenManager manager;
    ASSERT_TRUE(manager.Construct());
    EXPECT_NE(manager.GetPenExact(Str(Full("Pencil")).get()), nullptr);
}

// Pen managers made and used on many threads at once share one process manager (made, and given
// its context, by whichever thread comes first when the test runs alone), and each pen is loaded
// and unloaded once.
TEST(PenManagerST, ManyThreadsShareOneManager) {
    ScratchPens pens(false);
    pens.PutRecording("InkPen");
    pens.PutRecording("Brush");
    constexpr int kThreads = 8;
    std::vector<PenManagerST*> seen(kThreads);
    std::vector<Orvi::Pen*> loaded(kThreads * 2);
    std::atomic<int> destroyed{0};
    std::atomic<int> ready{0};
    std::atomic<int> loadedAll{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            seen[t] = native_PenManagerST_getInstance();
            PenManager manager;
            const bool ok = manager.Construct() && manager.SetContext(&engine_test::Table());
            auto brush = Str(Full("Brush"));
            for (int round = 0; ok && round < 3; ++round) {
                PenEntry* ink = manager.GetPen(nullptr);
                PenEntry* b = manager.GetPenExact(brush.get());
                if (!ink || !b) break;
                loaded[t * 2] = ink->pen;
                loaded[t * 2 + 1] = b->pen;
                native_Installed(Str(round == 1 ? "Pen" : "Eraser").get(), brush.get());
            }
            for (int i = 0; i < 2; ++i) {
                if (loaded[t * 2 + i])
                    engine_test::Control(loaded[t * 2 + i], {&destroyed, false, 0});
            }
            // Every pen stays until all are loaded, so no address is reused meanwhile.
            loadedAll.fetch_add(1);
            while (loadedAll.load() < kThreads) std::this_thread::yield();
        });
    }
    for (auto& th : threads) th.join();
    for (PenManagerST* s : seen) EXPECT_EQ(s, PenManagerST::getInstance());
    std::set<Orvi::Pen*> distinct(loaded.begin(), loaded.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * 2));
    EXPECT_EQ(distinct.count(nullptr), 0u);
    EXPECT_EQ(destroyed.load(), kThreads * 2);
}

}  // namespace
