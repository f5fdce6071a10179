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
#include "kavel_test/Shell.h"
#include "kavel_test/TempDir.h"

namespace {

// Set in the child that runs a test again without a session bus.
constexpr const char* kWithoutBusMark = "KAVEL_TEST_WITHOUT_SESSION_BUS";

// Whether a keychain answers in this process (the test script runs the tests on a private
// session bus with an unlocked Secret Service).
bool KeychainAnswers() {
    static const bool answers = [] {
        KeychainSecretStore store;
        return store.write("kavel-test-probe", "probe") && store.remove("kavel-test-probe");
    }();
    return answers;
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
    KeychainSecretStore store_;
};

// Runs the current test again in a child process whose session bus does not exist, so that no
// keychain can answer there; the child's exit status.
int RunWithoutSessionBus() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = std::string(info->test_suite_name()) + "." + info->name();
    kavel_test::TempDir folder;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0 || folder.path().empty()) return -1;
    self[n] = '\0';
    const std::string bus = "unix:path=" + folder.path() + "/absent-bus";
    return kavel_test::Shell("env DBUS_SESSION_BUS_ADDRESS=" + kavel_test::Q(bus) + " " +
                             kWithoutBusMark + "=1 " + kavel_test::Q(self) +
                             " --gtest_brief=1 --gtest_filter=" + kavel_test::Q(test));
}

TEST_F(KeychainAccountTest, WithoutAKeychainTheAccountIsNotWritten) {
    if (KeychainAnswers()) {
        // This process reaches a keychain: the check runs in a child that cannot.
        ASSERT_EQ(std::getenv(kWithoutBusMark), nullptr) << "a keychain answers without a bus";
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
