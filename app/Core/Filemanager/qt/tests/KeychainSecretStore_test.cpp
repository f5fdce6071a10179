#include "KeychainSecretStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

#include "DbManager/DbManager.h"
#include "LibraryDbFixture.h"
#include "kavel_test/Files.h"
#include "kavel_test/Keychain.h"
#include "kavel_test/RunAlone.h"
#include "kavel_test/Shell.h"
#include "kavel_test/TempDir.h"

namespace {

using kavel_test::KeychainAnswers;

QString TestService() {
    return kavel_test::KeychainTestService();
}

std::string RandomToken() {
    std::random_device device;
    return "token-" + std::to_string(device()) + "-" + std::to_string(device());
}

class KeychainAccountTest : public LibraryDbTest {
protected:
    void SetUp() override {
        LibraryDbTest::SetUp();
        DbManager::setSecretStore(&store_);
    }
    void TearDown() override {
        DbManager::setSecretStore(nullptr);
        LibraryDbTest::TearDown();
    }
    KeychainSecretStore store_{TestService()};
};

// Runs the current test again in a child process whose session bus does not exist, so that no
// keychain can answer there; the child's exit status.
int RunWithoutSessionBus() {
    kavel_test::TempDir folder;
    if (folder.path().empty()) return -1;
    const std::string bus = "unix:path=" + folder.path() + "/absent-bus";
    return kavel_test::RunCurrentTestAlone("DBUS_SESSION_BUS_ADDRESS=" + kavel_test::Q(bus));
}

TEST_F(KeychainAccountTest, WithoutAKeychainTheAccountIsNotWritten) {
    if (KeychainAnswers()) {
        // This process reaches a keychain: the check runs in a child that cannot.
        ASSERT_FALSE(kavel_test::RunningAlone()) << "a keychain answers without a bus";
        EXPECT_EQ(RunWithoutSessionBus(), 0);
        return;
    }
    const std::string token = RandomToken();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(DbManager::setNimbraAccount(token, "user", "account", true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM AppInfo"), std::vector<std::string>{"0"});
    DbManager::closeThreadConnection();
    EXPECT_EQ(kavel_test::ReadFile(dbPath()).find(token), std::string::npos);
    std::string read, user;
    EXPECT_FALSE(DbManager::getNimbraAuth(read, user));
}

TEST_F(KeychainAccountTest, TokenRoundTripsThroughTheKeychain) {
    if (!KeychainAnswers()) GTEST_SKIP() << "no Secret Service answers";
    const std::string token = RandomToken();
    ASSERT_TRUE(DbManager::setNimbraAccount(token, "user", "account", false));
    std::string read, user;
    EXPECT_TRUE(DbManager::getNimbraAuth(read, user));
    EXPECT_EQ(read, token);
    EXPECT_EQ(user, "user");
    DbManager::closeThreadConnection();
    EXPECT_EQ(kavel_test::ReadFile(dbPath()).find(token), std::string::npos);
    EXPECT_TRUE(DbManager::clearNimbraAccount());
    std::string left;
    EXPECT_FALSE(store_.read(DbManager::kAccessTokenEntry, left));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
