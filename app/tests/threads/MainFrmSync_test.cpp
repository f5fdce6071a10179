// The main frame's sign-in and sync entry points over recording sync drivers (sign-out and
// the stop run the stop thread).

#include <gtest/gtest.h>

#include <QSettings>
#include <QTimer>
#include <atomic>
#include <random>

#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "MainFrameFakes.h"
#include "MainFrm.h"
#include "StatusMachine.h"
#include "SyncDriverFakes.h"
#include "kavel_test/TempDir.h"

namespace {

using namespace kavel_frame_fakes;
using sync_fakes::FakeSyncDrivers;
using sync_fakes::FrameSyncTest;

// Follows one timer through its life: sign-in arms it, the tick disarms it, and the notices sent
// by hand decide whether it comes back. Period 2 means ten minutes, so both armings expect 600000
// ms.
TEST_F(FrameSyncTest, SignInArmsTheAutoSyncTimerWhichOnlyAFinishedSyncReArms) {
    V().autoSyncPeriod = 2;
    EXPECT_TRUE(frame->OnCmdMsg(ID_SIGN_IN_CLOUD));
    EXPECT_EQ(V().syncType, 1);
    EXPECT_TRUE(V().signInStatus);
    ASSERT_NE(AutoSync(), nullptr);
    EXPECT_TRUE(AutoSync()->isActive());
    EXPECT_EQ(AutoSync()->interval(), 10 * 60 * 1000);

    // The tick disarms it and syncs; a failure leaves it off, a finished sync re-arms it.
    frame->OnTimer(CMainFrame::kAutoSyncTimer);
    EXPECT_FALSE(AutoSync()->isActive());
    EXPECT_EQ(drivers->cloudStarts, 1);
    EXPECT_TRUE(options->m_syncRunning);
    Notice(CStatusMachine::kSyncStarted);
    Notice(CStatusMachine::kSyncFailed);
    EXPECT_FALSE(AutoSync()->isActive());
    EXPECT_FALSE(options->m_syncRunning);
    // No tick comes before this second run, so the re-arming below depends on the finished notice
    // and not on the timer having started the sync.
    Notice(CStatusMachine::kSyncStarted);
    Notice(CStatusMachine::kSyncFinished);
    EXPECT_TRUE(AutoSync()->isActive());
    EXPECT_EQ(AutoSync()->interval(), 10 * 60 * 1000);
}

TEST_F(FrameSyncTest, WithAutoSyncOffOrAStrangePeriodTheTimer) {
    // The period is a choice and not a number of minutes: 0 gives 1 minute and 4 gives 60. Values
    // that match no choice, here -1, 5 and INT_MAX, give 60 minutes too and still arm the timer.
    const struct {
        bool autoSync;
        int period;
        bool armed;
        int minutes;
    } cases[] = {{false, 2, false, 0},      {true, -1, true, 60}, {true, 5, true, 60},
                 {true, INT_MAX, true, 60}, {true, 0, true, 1},   {true, 4, true, 60}};
    for (const auto& c : cases) {
        // Default values first, so that neither the account nor the settings of the previous case
        // reach this one; the case's own settings must follow.
        V() = CNoteOptions::Values();
        V().autoSync = c.autoSync;
        V().autoSyncPeriod = c.period;
        ASSERT_EQ(frame->SignIn(1), 1);
        frame->RestartAutoSyncTimer();
        EXPECT_EQ(AutoSync()->isActive(), c.armed) << c.period;
        if (c.armed) {
            EXPECT_EQ(AutoSync()->interval(), c.minutes * 60 * 1000) << c.period;
        }
        frame->SignOutQuiet();
    }
}

// A period in seconds stands in for the period's minutes while it is in range; with the automatic
// sync off there is no timer at all.
TEST_F(FrameSyncTest, APeriodInSecondsTakesThePlaceOfTheMinutes) {
    // From the cases, 3 and 86400 (one day) are taken as seconds, while 0, -2 and 86401 fall back
    // to the period. The longest, 86400 * 1000 = 86400000 ms, still fits an int.
    const struct {
        bool autoSync;
        int seconds;
        bool armed;
        int milliseconds;
    } cases[] = {{true, 3, true, 3000},
                 {true, 86400, true, 86400 * 1000},
                 {true, 0, true, 10 * 60 * 1000},
                 {true, -2, true, 10 * 60 * 1000},
                 {true, 86401, true, 10 * 60 * 1000},
                 {false, 3, false, 0}};
    for (const auto& c : cases) {
        V() = CNoteOptions::Values();
        V().autoSync = c.autoSync;
        // Fixed at ten minutes, so a fallback shows as 600000 ms and cannot be mistaken for a
        // case's own seconds.
        V().autoSyncPeriod = 2;
        V().autoSyncSeconds = c.seconds;
        ASSERT_EQ(frame->SignIn(1), 1);
        frame->RestartAutoSyncTimer();
        EXPECT_EQ(AutoSync()->isActive(), c.armed) << c.seconds;
        if (c.armed) {
            EXPECT_EQ(AutoSync()->interval(), c.milliseconds) << c.seconds;
        }
        frame->SignOutQuiet();
    }
}

TEST_F(FrameSyncTest, ATickWhileSignedOutDoesNothing) {
    frame->OnTimer(CMainFrame::kAutoSyncTimer);
    EXPECT_EQ(drivers->cloudStarts, 0);
    // The sync type picks the driver: with type 2 the same tick makes an Evernote pass instead of
    // a cloud start.
    SignedIn(2);
    frame->OnTimer(CMainFrame::kAutoSyncTimer);
    EXPECT_EQ(drivers->evernotePasses, 1);
}

// A chooser result of -1 is a cancel, unlike 0, which goes on with the local drive. The start-up
// answers 0 before any dialog or refresh.
TEST_F(FrameSyncTest, ACancelledChooserEndsTheStartUp) {
    drivers->chosen = -1;
    EXPECT_EQ(frame->SignInAtStartup(), 0);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(drivers->refreshes, 0);
}

TEST_F(FrameSyncTest, AFirstRunShowsTheWelcomeThenTheWizardThenStoresTheFlag) {
    drivers->chosen = 0;
    EXPECT_FALSE(frame->IsFirstRunDone());
    EXPECT_EQ(frame->SignInAtStartup(), 1);
    EXPECT_TRUE(frame->IsFirstRunDone());
    // The text after each name matches the flag's stored value at that moment. It is empty for
    // both dialogs, so the flag is written only after the wizard.
    EXPECT_EQ(calls, (QStringList{"welcome ", "wizard 2 "}));
    EXPECT_EQ(FirstRunValue(), QStringLiteral("1"));
    EXPECT_EQ(drivers->refreshes, 1);
    // Once stored, no welcome.
    calls.clear();
    EXPECT_EQ(frame->SignInAtStartup(), 1);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(FrameSyncTest, WithoutDriversAFirstRunStillShowsTheWelcomeThenStoresTheFlag) {
    frame->SetSyncDrivers(nullptr);
    // Cleared together with the frame's drivers, so that nothing reaches the fake through this
    // pointer afterwards.
    drivers = nullptr;
    V().signInStatus = true;
    V().syncType = 1;
    V().accountId = QStringLiteral("someone");
    EXPECT_EQ(frame->SignInAtStartup(), 1);
    EXPECT_EQ(calls, (QStringList{"welcome ", "wizard 2 "}));
    EXPECT_EQ(FirstRunValue(), QStringLiteral("1"));
    // Not signed in; the stored account stays for the service's own start.
    EXPECT_FALSE(V().signInStatus);
    EXPECT_EQ(V().syncType, 1);
    EXPECT_EQ(V().accountId, QStringLiteral("someone"));
    // The flag the start-up read decides, not what the profile holds by now.
    calls.clear();
    QSettings(profile, QSettings::IniFormat).remove(QStringLiteral("General/IsFirstRun"));
    // Passing false means no first run, although the stored flag is gone: no dialog shows and the
    // flag is not written back. Passing true below shows both dialogs although 1 is stored.
    EXPECT_EQ(frame->SignInAtStartup(false), 1);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(FirstRunValue(), QString());
    QSettings(profile, QSettings::IniFormat).setValue(QStringLiteral("General/IsFirstRun"), 1);
    EXPECT_EQ(frame->SignInAtStartup(true), 1);
    EXPECT_EQ(calls, (QStringList{"welcome 1", "wizard 2 1"}));
}

// "Local drive only" is kept as staying signed in: the next starts do not ask again, a sign-out
// does; a service chosen but not signed in to is asked for again.
TEST_F(FrameSyncTest, TheLocalDriveChosenAtStartIsKeptUntilASignOut) {
    const QString stored = QString::fromStdString(dir / "Kavel.conf");
    // Reads the settings file by its path, so the check covers what was stored and not just the
    // value held in V().
    auto storedStay = [&] {
        return QSettings(stored, QSettings::IniFormat)
            .value(QStringLiteral("Settings/StaySignedIn"))
            .toString();
    };
    drivers->chosen = 0;
    ASSERT_EQ(frame->SignInAtStartup(false), 1);
    EXPECT_EQ(drivers->chooserRuns, 1);
    EXPECT_EQ(V().syncType, 0);
    EXPECT_FALSE(V().signInStatus);
    EXPECT_TRUE(V().staySignedIn);
    // Stored at once: a run that does not end cleanly keeps the choice too.
    EXPECT_EQ(storedStay(), QStringLiteral("1"));
    for (int start = 0; start < 2; ++start) {
        ASSERT_EQ(frame->SignInAtStartup(false), 1);
        // Still 1 from the first start: the kept choice answers for the chooser.
        EXPECT_EQ(drivers->chooserRuns, 1);
        EXPECT_EQ(V().syncType, 0);
        EXPECT_TRUE(V().staySignedIn);
    }
    // One refresh for each of the three starts, including the two that skipped the chooser.
    EXPECT_EQ(drivers->refreshes, 3);

    frame->SignOutQuiet();
    EXPECT_FALSE(V().staySignedIn);
    ASSERT_EQ(frame->SignInAtStartup(false), 1);
    EXPECT_EQ(drivers->chooserRuns, 2);
    EXPECT_TRUE(V().staySignedIn);

    // The cloud chosen, its sign-in page cancelled or the machine offline: asked again.
    for (bool online : {true, false}) {
        // The local choice above left this true, and the chooser would be skipped without the
        // reset.
        V().staySignedIn = false;
        drivers->chosen = 1;
        drivers->signInPage = 0;
        drivers->online = online;
        const int before = drivers->chooserRuns;
        ASSERT_EQ(frame->SignInAtStartup(false), 1);
        EXPECT_EQ(V().syncType, 0) << online;
        EXPECT_FALSE(V().staySignedIn) << online;
        ASSERT_EQ(frame->SignInAtStartup(false), 1);
        // Both starts of the pass ask, because the failed sign-in did not set the stay flag; one
        // more run instead of two would mean the choice had been kept.
        EXPECT_EQ(drivers->chooserRuns, before + 2) << online;
    }
}

// The wizard depends on an accepted welcome, but the flag does not: it is stored after a cancel as
// well, and the start-up still answers 1.
TEST_F(FrameSyncTest, CancellingTheWelcomeSkipsTheWizard) {
    drivers->chosen = 0;
    welcome = IDCANCEL;
    EXPECT_EQ(frame->SignInAtStartup(), 1);
    EXPECT_EQ(calls, (QStringList{"welcome "}));
    EXPECT_EQ(FirstRunValue(), QStringLiteral("1"));
}

TEST_F(FrameSyncTest, OfflineOrCancelledSignInLeavesTheAccountSignedOut) {
    drivers->online = false;
    // Being offline answers 1 and a cancelled page answers 0, though both leave the type at 0. A
    // caller cannot read 1 as signed in.
    EXPECT_EQ(frame->SignIn(1), 1);
    EXPECT_EQ(V().syncType, 0);
    EXPECT_FALSE(V().signInStatus);
    drivers->online = true;
    drivers->signInPage = 0;
    EXPECT_EQ(frame->SignIn(1), 0);
    EXPECT_EQ(V().syncType, 0);
    drivers->signInPage = 1;
    // The page is accepted but no token follows: the drivers are told to work locally and the
    // account id already set is cleared.
    drivers->token = false;
    V().accountId = QStringLiteral("someone");
    EXPECT_EQ(frame->SignIn(1), 0);
    EXPECT_EQ(drivers->localOnly, 1);
    EXPECT_TRUE(V().accountId.isEmpty());
    // The first connection fails and the sign-in after it succeeds. The missing cloud token, still
    // set from above, does not hold back type 2.
    drivers->evernoteConnects = false;
    drivers->evernoteSignIn = true;
    EXPECT_EQ(frame->SignIn(2), 1);
    EXPECT_EQ(V().syncType, 2);
    EXPECT_EQ(V().accountId, QStringLiteral("en-user"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("en-user - Kavel"));
}

TEST_F(FrameSyncTest, SignOutQuietClearsTheAccountAndTheTitle) {
    SignedIn(1);
    V().staySignedIn = true;
    frame->setWindowTitle(QStringLiteral("me - Kavel"));
    EXPECT_EQ(SendKavelMessage(frame.get(), UM_SIGN_OUT_QUIET, 0, 0), 1);
    EXPECT_EQ(drivers->rowsDeleted, 1);
    EXPECT_EQ(V().syncType, 0);
    EXPECT_FALSE(V().signInStatus);
    EXPECT_FALSE(V().staySignedIn);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Kavel"));
    // With the account gone, the switch passes 0 to the drivers' removal, the value that stands
    // for no account.
    EXPECT_EQ(SendKavelMessage(frame.get(), UM_SWITCH_ACCOUNT, 0, 0), 1);
    EXPECT_EQ(drivers->removed, std::vector<int>{0});
}

TEST_F(FrameSyncTest, SyncEventsInAnyOrder) {
    SignedIn(1);
    // A fixed seed gives the same sequence on every run, so a failing round can be repeated.
    std::mt19937 random(7);
    const int events[] = {0, 2, 4, 5, 16, -1, 99, INT_MAX};
    for (int round = 0; round < 200; ++round) {
        const int event = events[random() % std::size(events)];
        SendKavelMessage(frame.get(), UM_SYNC_NOTICE, event, static_cast<intptr_t>(random()));
        // These three must leave the flag clear whatever came before them. For the other events,
        // unknown values included, the test only asks that the frame survives them.
        if (event == 2 || event == 4 || event == 5) {
            EXPECT_FALSE(options->m_syncRunning);
        }
        // Rounds 0, 17, 34 and so on up to 187 ask for a sync after the check, so later events
        // also meet a sync that may have been started.
        if (round % 17 == 0) frame->SyncNow();
    }
}

TEST_F(FrameSyncTest, SignOutCancelledAtTheConfirmationKeepsTheAccount) {
    SignedIn(1);
    frame->SetFrameDialogs(std::make_unique<sync_fakes::FakeFrameDialogs>(false));
    EXPECT_TRUE(frame->OnCmdMsg(ID_SIGN_OUT));
    EXPECT_TRUE(V().signInStatus);
    EXPECT_EQ(V().syncType, 1);
    EXPECT_TRUE(drivers->removed.empty());

    // Agreed: signed out, the library cleaned for no account, and the same type offered again.
    frame->SetFrameDialogs(std::make_unique<sync_fakes::FakeFrameDialogs>(true));
    // Lets the sign-in offered after the sign-out succeed. The account therefore ends as it began,
    // and the recorded removal is what proves that the sign-out took place.
    drivers->signInPage = 1;
    EXPECT_TRUE(frame->OnCmdMsg(ID_SIGN_OUT));
    EXPECT_EQ(drivers->removed, std::vector<int>{0});
    EXPECT_EQ(V().syncType, 1);
    EXPECT_TRUE(V().signInStatus);
}

TEST_F(FrameSyncTest, SyncWhileASyncRunsOnlyTellsSo) {
    SignedIn(1);
    // The frame's flag and the driver's state are set together and cleared together below. The
    // command reports true in both cases, so the count of cloud starts tells them apart.
    options->m_syncRunning = true;
    drivers->cloudSyncing = true;
    EXPECT_TRUE(frame->OnCmdMsg(ID_TB_SYNC));
    EXPECT_EQ(drivers->cloudStarts, 0);
    options->m_syncRunning = false;
    drivers->cloudSyncing = false;
    EXPECT_TRUE(frame->OnCmdMsg(ID_TOOLS_SYNC));
    EXPECT_EQ(drivers->cloudStarts, 1);
    EXPECT_TRUE(options->m_syncRunning);
}

// Uses a plain frame to which no drivers were given. Each message must answer 0 instead of
// reaching for them.
TEST(FrameWithoutSyncDriversTest, EverySyncOperationAnswersZero) {
    FakeParts parts;
    auto frame = MakeFrame(parts);
    for (int message :
         {UM_SIGN_IN, UM_SIGN_OUT_QUIET, UM_SYNC_NOW, UM_STOP_SYNC, UM_SWITCH_ACCOUNT})
        EXPECT_EQ(SendKavelMessage(frame.get(), message, 1, 0), 0) << message;
}

}  // namespace
