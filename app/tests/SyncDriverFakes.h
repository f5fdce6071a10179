/*
 * Lets a CMainFrame go through sign-in and sync with no network, no modal window and none of the
 * user's own settings. FrameSyncTest hands the frame its fake drivers and dialogs and keeps a
 * plain pointer to the drivers; a test sets their answers, sends notices and then reads the
 * counters. The options, the profile and the data folder lie in a temporary folder.
 */
#pragma once

// Recording sync drivers and a frame over fake parts that uses them, for the frame's sign-in and
// sync tests.

#include <gtest/gtest.h>

#include <QSettings>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "MainFrameFakes.h"
#include "MainFrm.h"
#include "StatusMachine.h"
#include "kavel_test/TempDir.h"

namespace sync_fakes {

using namespace kavel_frame_fakes;

// Records what the frame asked; the stop thread's calls are atomics.
class FakeSyncDrivers : public ISyncDrivers {
public:
    bool CloudHasToken() override { return token; }
    bool CloudIsSyncing() override { return cloudSyncing.load(); }
    // Only marks the sync as running. It stays so until a stop request or the test itself clears
    // the flag.
    void CloudStartSync() override {
        ++cloudStarts;
        cloudSyncing = true;
    }
    void CloudRequestStop() override {
        // Shared with EvernoteRequestStop, so the count is the sum of both services' requests.
        ++stopRequests;
        cloudSyncing = false;
    }
    bool EvernoteConnect(const QString&, const QString&) override { return evernoteConnects; }
    // Fills in the user and clears the credential even when the answer is a refusal, so the return
    // value alone tells the two apart.
    bool EvernoteSignIn(QString& user, QString& credential, bool& stay) override {
        user = QStringLiteral("en-user");
        credential.clear();
        stay = false;
        return evernoteSignIn;
    }
    QString EvernoteUserName() override { return QStringLiteral("en-user"); }
    bool EvernoteIsRunning() override { return evernoteRunning.load(); }
    // Counts the pass without setting evernoteRunning; a test that needs a running pass sets the
    // flag.
    void EvernoteSyncPass() override { ++evernotePasses; }
    void EvernoteRequestStop() override {
        ++stopRequests;
        evernoteRunning = false;
    }
    // Keeps the account types in the order of the calls; the second argument is not recorded.
    void RemoveOtherAccountsNotes(int type, const QString&) override { removed.push_back(type); }
    void DeleteCloudAccountRows() override { ++rowsDeleted; }
    void StartLocalRefresh() override { ++refreshes; }
    bool IsOnline(int) override { return online; }
    int ChooseSyncServer() override {
        ++chooserRuns;
        return chosen;
    }
    int RunSignInPage() override { return signInPage; }
    void ShowLocalFilesOnly() override { ++localOnly; }
    int RunSyncNotSetUp() override { return notSetUp; }

    bool token = true, evernoteConnects = true, evernoteSignIn = true, online = true;
    int chosen = 1, signInPage = 1, notSetUp = 0;
    std::atomic<bool> cloudSyncing{false}, evernoteRunning{false};
    std::atomic<int> stopRequests{0};
    // Plain numbers, unlike the atomics above, so they may be touched from one thread only.
    int cloudStarts = 0, evernotePasses = 0, rowsDeleted = 0, refreshes = 0, localOnly = 0;
    int chooserRuns = 0;
    std::vector<int> removed;
};

// The frame's dialogs: the sign-out confirmation answers as set; the wizard is recorded.
class FakeFrameDialogs : public IFrameDialogs {
public:
    FakeFrameDialogs(bool agree, std::function<void(int)> wizard = {})
        : m_agree(agree), m_wizard(std::move(wizard)) {}
    void RunOptions() override {}
    bool ConfirmSyncedNotesDeletion() override { return m_agree; }
    void RunCoverEditor(const QString&, const QString&) override {}
    void ImportGoogleDocs() override {}
    void ExportKavelFilesToImage(const QString&, int) override {}
    void ExportGoogleDocs() override {}
    void RunSelectCover(int mode, bool) override {
        // Calling an empty std::function throws, and the wizard is empty by default.
        if (m_wizard) m_wizard(mode);
    }
    void RunDownloads() override {}
    bool IsOnline() override { return true; }

private:
    bool m_agree;
    std::function<void(int)> m_wizard;
};

class FrameSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        options = new CNoteOptions(QString::fromStdString(dir / "Kavel.conf"),
                                   QString::fromStdString(dir / "autostart"),
                                   QString::fromStdString(dir / "data"));
        // Done before the frame is made, so that whatever it reads from the options while it is
        // built comes from the temporary ones.
        previous = ReplaceNoteOptions(options);
        frame = MakeFrame(parts);
        auto fake = std::make_unique<FakeSyncDrivers>();
        // Taken before the move, which leaves fake empty. The frame owns the drivers from then on,
        // so this pointer is good only while the frame keeps them.
        drivers = fake.get();
        frame->SetSyncDrivers(std::move(fake));
        frame->SetProfileFile(profile);
        // Reads welcome when the frame asks, so a test can still change the answer after SetUp.
        frame->SetWelcomeRunner([this] {
            calls << QStringLiteral("welcome ") + FirstRunValue();
            return welcome;
        });
        frame->SetFrameDialogs(std::make_unique<FakeFrameDialogs>(true, [this](int mode) {
            calls << QStringLiteral("wizard %1 ").arg(mode) + FirstRunValue();
        }));
    }
    void TearDown() override {
        // The frame goes first, while its options are still installed. The replacement then
        // returns the temporary options, which are deleted here.
        frame.reset();
        delete ReplaceNoteOptions(previous);
    }
    CNoteOptions::Values& V() { return options->m_values; }
    QTimer* AutoSync() { return frame->GetTimer(CMainFrame::kAutoSyncTimer); }
    void Notice(int event) { SendKavelMessage(frame.get(), UM_SYNC_NOTICE, event, 0); }
    // Writes the options directly; no driver is asked.
    void SignedIn(int type) {
        V().syncType = type;
        V().signInStatus = true;
    }

    // The first-run flag as the profile holds it.
    QString FirstRunValue() const {
        // A missing key gives an empty string, so "never written" differs from a stored false.
        return QSettings(profile, QSettings::IniFormat)
            .value(QStringLiteral("General/IsFirstRun"))
            .toString();
    }

    // Has to stay above profile, whose initialiser uses it: members are initialised in the order
    // of declaration.
    kavel_test::TempDir dir;
    QString profile = QString::fromStdString(dir / "profile.conf");
    CNoteOptions* options = nullptr;
    CNoteOptions* previous = nullptr;
    FakeParts parts;
    std::unique_ptr<CMainFrame> frame;
    FakeSyncDrivers* drivers = nullptr;
    // The first run's welcome (answered with welcome) and wizard, with the flag each found.
    QStringList calls;
    int welcome = IDOK;
};

}  // namespace sync_fakes
