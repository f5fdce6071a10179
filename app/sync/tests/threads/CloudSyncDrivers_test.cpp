/*
 * Runs CCloudSyncDrivers against the fixture's cloud on this machine. SetUp writes a profile that
 * points at that cloud, and each test builds its own drivers on the profile, with Receiver objects
 * in place of the windows that are told about a sync. A sync runs while the test turns the event
 * loop, and the chooser is answered by a timer queued before the call that opens it. The remaining
 * tests change the profile or the note rows first and then check what the drivers answer or
 * delete.
 */
#include "CloudSyncDrivers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QObject>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "Common/KavelMessage.h"
#include "NimbraAgentFixture.h"
#include "SyncRows/SyncRows.h"
#include "sync/NimbraSyncConnector.h"
#include "sync/SelectSyncServer.h"

namespace {

// Records the messages sent to it.
class Receiver : public QObject {
public:
    // Messages are kept in the order they arrive, as the message number and its wParam. The event
    // type is compared before the cast, and other events go on to QObject.
    bool event(QEvent* e) override {
        if (e->type() != CKavelMessageEvent::EventType()) return QObject::event(e);
        const auto* m = static_cast<CKavelMessageEvent*>(e);
        got.emplace_back(m->message, static_cast<int>(m->wParam));
        return true;
    }
    std::vector<std::pair<int, int>> got;
};

class CloudDriversTest : public nimbra_test::NimbraAgentTest {
protected:
    void SetUp() override {
        // The base comes first: dir() and cloud, used below, belong to the fixture.
        NimbraAgentTest::SetUp();
        profile = dir() / "profile.ini";
        QSettings s(QString::fromStdString(profile), QSettings::IniFormat);
        s.setValue("Cloud/AccountHost", QString::fromStdString(cloud.address()));
        s.setValue("Cloud/ClientId", nimbra_test::kClientId);
        s.setValue("Cloud/ClientTypeId", nimbra_test::kClientTypeId);
        s.setValue("Cloud/CaFile", QString::fromStdString(cloud.caFile()));
        s.setValue("Cloud/ConnectTimeout", 10);
        s.setValue("Cloud/RequestTimeout", 10);
        s.sync();
        // The drivers set the cloud client up from the profile, not from the fixture.
        cloud_sync_set_settings(cloud_client_settings{});
    }
    // Nothing else in a test turns the event loop, so events are processed here while the run goes
    // on. The deadline limits this loop to sixty seconds; Join then waits for the connector in
    // either case.
    void WaitForTheRun(CCloudSyncDrivers& drivers) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (drivers.CloudIsSyncing() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        drivers.connector().Join();
    }
    std::string profile;
    Receiver frame, libraryBar;
};

TEST_F(CloudDriversTest, ASyncReadsTheProfileAndTellsTheFrameEachStage) {
    Row(data() + "/Work", "", true);
    CCloudSyncDrivers drivers(&frame, &libraryBar, QString::fromStdString(profile), nullptr);
    ASSERT_TRUE(drivers.CloudHasToken());
    drivers.CloudStartSync();
    EXPECT_TRUE(drivers.CloudIsSyncing());
    WaitForTheRun(drivers);
    std::vector<std::pair<int, int>> stages;
    int progress = 0;
    // Notices are collected whole, since their order 0, 1, 2 is checked. Progress messages are
    // merely counted, as the test needs at least one and fixes no number.
    for (const auto& [message, w] : frame.got) {
        if (message == UM_SYNC_NOTICE) stages.emplace_back(message, w);
        if (message == UM_SYNC_PROGRESS) ++progress;
    }
    EXPECT_EQ(stages, (std::vector<std::pair<int, int>>{
                          {UM_SYNC_NOTICE, 0}, {UM_SYNC_NOTICE, 1}, {UM_SYNC_NOTICE, 2}}));
    EXPECT_GT(progress, 0);
    EXPECT_EQ(cloud.Items().size(), 1u);
    // SetUp emptied the client's settings, so this host can have come from the profile alone.
    EXPECT_EQ(cloud_sync_get_settings().account_host, cloud.address());
}

TEST_F(CloudDriversTest, SigningOutRemovesTheAccount) {
    CCloudSyncDrivers drivers(&frame, nullptr, QString::fromStdString(profile), nullptr);
    // The fixture starts signed in; without this check the last expectation could hold before
    // anything was deleted.
    ASSERT_TRUE(drivers.CloudHasToken());
    drivers.DeleteCloudAccountRows();
    EXPECT_FALSE(drivers.CloudHasToken());
}

TEST_F(CloudDriversTest, ProfileTimeOutsOutsideTheirRangeKeepTheDefaults) {
    // The expected values come from default-made settings rather than from numbers here, so the
    // cases stay valid when a default changes. Zero, a negative number, a text and 86401 are all
    // refused, and 5 is taken as it stands.
    const ControlCore::NimbraAgentSettings defaults;
    struct Case {
        QVariant value;
        int expected;
    };
    const Case cases[] = {{5, 5},
                          {0, defaults.connectTimeout},
                          {-3, defaults.connectTimeout},
                          {"x", defaults.connectTimeout},
                          {86401, defaults.connectTimeout}};
    for (const Case& c : cases) {
        {
            // The inner block destroys the QSettings, which writes the value out, before
            // ReadCloudSettings opens the profile.
            QSettings s(QString::fromStdString(profile), QSettings::IniFormat);
            s.setValue("Cloud/ConnectTimeout", c.value);
        }
        EXPECT_EQ(
            CCloudSyncDrivers::ReadCloudSettings(QString::fromStdString(profile)).connectTimeout,
            c.expected)
            << c.value.toString().toStdString();
    }
}

// Answers the chooser once it is shown: the keys, then OK (or Cancel when ok is false).
void AnswerChooser(std::vector<int> keys, bool ok) {
    // A zero timer fires once the event loop runs again, which here is the chooser's own modal
    // loop. By then AnswerChooser has returned, so the keys and ok are captured by value.
    QTimer::singleShot(0, [keys, ok] {
        auto* chooser = qobject_cast<CSelectSyncServer*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        for (int key : keys) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(chooser, &press);
        }
        // CSelectSyncServer declares reject protected, so Cancel is called through QDialog, where
        // it is public. The call is virtual and still ends in done(IDCANCEL).
        if (ok)
            chooser->GetOkButton()->click();
        else
            static_cast<QDialog*>(chooser)->reject();
    });
}

TEST_F(CloudDriversTest, TheChooserGivesTheChoiceAndMinusOneWhenCancelled) {
    CCloudSyncDrivers drivers(&frame, nullptr, QString::fromStdString(profile), nullptr);
    // From the first button Down leads to 1, and Up goes round the group to 2. The cancelled case
    // moves the choice first, to show that a moved selection does not leak into the result.
    struct Case {
        const char* name;
        std::vector<int> keys;
        bool ok;
        int expected;
    };
    // Without options the stored choice reads as the local drive.
    const Case cases[] = {{"local drive", {}, true, 0},
                          {"cloud account", {Qt::Key_Down}, true, 1},
                          {"Evernote", {Qt::Key_Up}, true, 2},
                          {"cancelled", {Qt::Key_Down}, false, -1}};
    for (const Case& c : cases) {
        // Queued before ChooseSyncServer, which does not return until the chooser has been
        // answered.
        AnswerChooser(c.keys, c.ok);
        EXPECT_EQ(drivers.ChooseSyncServer(), c.expected) << c.name;
    }
}

TEST_F(CloudDriversTest, TheSignInPageIsTheInstalledOne) {
    CCloudSyncDrivers drivers(&frame, nullptr, QString::fromStdString(profile), nullptr);
    EXPECT_EQ(drivers.RunSignInPage(), 0) << "none installed";
    QString seenProfile;
    int answer = 1;
    // The lambda holds answer and seenProfile by reference, so a new value of answer changes what
    // the next call returns.
    CCloudSyncDrivers::SetSignInPageRunner([&](QWidget*, const QString& file) {
        seenProfile = file;
        return answer;
    });
    EXPECT_EQ(drivers.RunSignInPage(), 1);
    EXPECT_EQ(seenProfile, QString::fromStdString(profile));
    answer = 2;
    EXPECT_EQ(drivers.RunSignInPage(), 0) << "only 1 is a sign-in";
    // The runner belongs to the class, not to drivers. Left in place, it would outlive the locals
    // it refers to and reach later tests.
    CCloudSyncDrivers::SetSignInPageRunner(nullptr);
    EXPECT_EQ(drivers.RunSignInPage(), 0);
}

// A port of this machine that nothing listens at.
quint16 ClosedPort() {
    // listen without a port lets the system choose a free one, which close then gives up. Zero
    // means that listening failed, and the caller asserts against it.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost)) return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The sign-in's network check asks the host the service is set to: a service on this machine
// is reachable exactly when something takes connections at its port.
TEST_F(CloudDriversTest, TheNetworkCheckAsksTheServicesOwnHost) {
    // This server listens and speaks no protocol, yet the cases expect it to count as online even
    // behind an https address: a connection is enough.
    QTcpServer second;
    ASSERT_TRUE(second.listen(QHostAddress::LocalHost));
    const quint16 closed = ClosedPort();
    ASSERT_NE(closed, 0);
    const QString open = QStringLiteral("127.0.0.1:%1").arg(second.serverPort());
    const QString shut = QStringLiteral("127.0.0.1:%1").arg(closed);
    struct Case {
        const char* what;
        const char* key;
        QString value;
        int syncType;
        bool online;
    };
    const Case cases[] = {
        {"the cloud's account host answers", nullptr, {}, 1, true},
        {"its sign-in page is at a closed port", "Cloud/SignInPage",
         QStringLiteral("https://%1/account/signin").arg(shut), 1, false},
        {"its sign-in page answers", "Cloud/SignInPage",
         QStringLiteral("https://%1/account/signin").arg(open), 1, true},
        {"the second service at a closed port", "SecondSync/Host", shut, 2, false},
        {"the second service answers", "SecondSync/Host", open, 2, true},
        {"the second service by name", "SecondSync/Host",
         QStringLiteral("localhost:%1").arg(second.serverPort()), 2, true},
    };
    CCloudSyncDrivers drivers(&frame, nullptr, QString::fromStdString(profile), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QSettings s(QString::fromStdString(profile), QSettings::IniFormat);
        // Both keys go first, so that no case inherits the one before it. A sign-in page, when
        // set, decides instead of the account host: the second case is offline although that host
        // still answers.
        s.remove("Cloud/SignInPage");
        s.remove("SecondSync/Host");
        if (c.key != nullptr) s.setValue(QLatin1String(c.key), c.value);
        // s is still open while IsOnline runs, so the change has to be written out before the
        // question.
        s.sync();
        EXPECT_EQ(drivers.IsOnline(c.syncType), c.online);
    }
    // The cloud's account host itself gone quiet.
    QSettings s(QString::fromStdString(profile), QSettings::IniFormat);
    s.remove("Cloud/SignInPage");
    s.setValue("Cloud/AccountHost", shut);
    s.sync();
    EXPECT_FALSE(drivers.IsOnline(1));
}

// An account change to no account (a sign-out) removes every synced note, of either service
// and any account, and no note that is not synced; a change to the cloud account keeps that
// account's notes.
TEST_F(CloudDriversTest, NoAccountKeptRemovesEverySyncedNoteAndNoOther) {
    Row(data() + "/ours.kvx", "k-ours");
    // Row hands back the stored record; the other account's name reaches the database through
    // Update.
    FileRecord theirs = Row(data() + "/theirs.kvx", "k-theirs");
    theirs.account_name = "someone-else";
    Update(theirs);
    Row(data() + "/local.kvx");
    CCloudSyncDrivers drivers(&frame, nullptr, QString::fromStdString(profile), nullptr);

    drivers.RemoveOtherAccountsNotes(1, QString::fromStdString(nimbra_test::kAccount));
    FileRecord row;
    // The note must survive the first call, so that its absence further down is the work of the
    // second.
    EXPECT_TRUE(RowOf(data() + "/ours.kvx", row));
    EXPECT_FALSE(RowOf(data() + "/theirs.kvx", row));
    EXPECT_FALSE(std::filesystem::exists(data() + "/theirs.kvx"));

    FileRecord second = Row(data() + "/second.kvx");
    // The EvernoteId marks this note as synced with the second service; it has no cloud key.
    second.EvernoteId = "user@second";
    Update(second);
    drivers.RemoveOtherAccountsNotes(0, QString());
    for (const char* gone : {"/ours.kvx", "/second.kvx"}) {
        EXPECT_FALSE(RowOf(data() + gone, row)) << gone;
        EXPECT_FALSE(std::filesystem::exists(data() + gone)) << gone;
    }
    EXPECT_TRUE(RowOf(data() + "/local.kvx", row));
    EXPECT_TRUE(std::filesystem::exists(data() + "/local.kvx"));
    EXPECT_EQ(drivers.LastKeptNotes(), 0);
}

}  // namespace
