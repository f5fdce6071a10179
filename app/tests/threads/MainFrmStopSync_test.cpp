// The stop of a running sync: its thread stops the drivers and ends the wait veil.

#include <gtest/gtest.h>

#include <memory>

#include "Application.h"
#include "SyncDriverFakes.h"

namespace {

using sync_fakes::FrameSyncTest;

// The frame's tests need the program's application object, made without start-up.
class ApplicationEnvironment : public ::testing::Environment {
public:
    // Qt refers to argc and argv for as long as the application object lives, so all three are
    // static instead of locals of this call.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "kavel_app_threads_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<CApplicationApp>(argc, argv);
    }
    // Destroys the application object once the last test is over, before static destruction
    // begins.
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<CApplicationApp> m_app;
};
::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

TEST_F(FrameSyncTest, AStopWithNothingRunningClosesTheVeilAtOnce) {
    EXPECT_EQ(SendKavelMessage(frame.get(), UM_STOP_SYNC, 0, 0), 0);  // not signed in
    SignedIn(1);
    // Only the flag says a sync runs; neither fake driver is busy. The stop must then skip the
    // drivers, yet still clear the flag and go back to idle.
    options->m_syncRunning = true;
    EXPECT_EQ(SendKavelMessage(frame.get(), UM_STOP_SYNC, 0, 0), 1);
    EXPECT_EQ(drivers->stopRequests.load(), 0);
    EXPECT_EQ(frame->GetStopSyncDialog(), nullptr);
    EXPECT_FALSE(options->m_syncRunning);
    EXPECT_EQ(frame->GetStatusState(), CStatusMachine::kIdle);
}

TEST_F(FrameSyncTest, AStopWaitsForTheRunningSync) {
    for (int type : {1, 2}) {
        SignedIn(type);
        drivers->cloudSyncing = type == 1;
        drivers->evernoteRunning = type == 2;
        // The count carries over between passes, so each pass checks its own increase: if the
        // first brings it to 1, the second expects 2.
        const int before = drivers->stopRequests.load();
        EXPECT_EQ(frame->StopSyncWithWait(), 1);
        EXPECT_EQ(drivers->stopRequests.load(), before + 1) << type;
        EXPECT_FALSE(drivers->cloudSyncing.load());
        EXPECT_FALSE(drivers->evernoteRunning.load());
        EXPECT_EQ(frame->GetStopSyncDialog(), nullptr);
    }
}

}  // namespace
