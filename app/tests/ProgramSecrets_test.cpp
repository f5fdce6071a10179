/*
 * Checks that the account password lives in the desktop keychain while a CProgramSecrets object
 * exists, and does not reach the settings file in readable form. Building that object installs one
 * store in both the note options and the current library context; destroying it takes the store
 * out of both, unless another has replaced it. The fixture swaps in scratch options and clears the
 * library's store first, then restores both. One test needs a keychain that answers and is skipped
 * without it; another needs none and reruns itself in a child process if it finds one.
 */
#include "Common/ProgramSecrets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

#include "Common/NoteOptions.h"
#include "KeychainSecretStore.h"
#include "LibraryContext/LibraryContext.h"
#include "kavel_test/Files.h"
#include "kavel_test/Keychain.h"
#include "kavel_test/RunAlone.h"
#include "kavel_test/Shell.h"
#include "kavel_test/TempDir.h"

namespace {

// The program's settings over a scratch file, installed as the process-wide object for the test.
class ProgramSecretsTest : public ::testing::Test {
protected:
    void SetUp() override {
        options_ = new CNoteOptions(QString::fromStdString(dir_ / "Kavel.conf"),
                                    QString::fromStdString(dir_ / "autostart"),
                                    QString::fromStdString(dir_ / "Kavel_Data"));
        // The swap returns the object that was installed before, which TearDown needs to put back.
        previous_ = ReplaceNoteOptions(options_);
        previousStore_ = LibraryContext::current().secretStore();
        LibraryContext::current().setSecretStore(nullptr);
    }
    void TearDown() override {
        // The former options go back first and the scratch ones, returned by the swap, are deleted
        // after that, so the process-wide pointer does not refer to a deleted object.
        delete ReplaceNoteOptions(previous_);
        LibraryContext::current().setSecretStore(previousStore_);
    }
    std::string SettingsText() { return kavel_test::ReadFile(dir_ / "Kavel.conf"); }

    kavel_test::TempDir dir_;
    CNoteOptions* options_ = nullptr;
    CNoteOptions* previous_ = nullptr;
    SecretStore* previousStore_ = nullptr;
};

// Fresh for each call, so an entry left by an earlier run cannot satisfy a comparison, and a
// search of the settings text cannot match by chance.
QString RandomSecret() {
    std::random_device device;
    return QStringLiteral("pw-%1-%2").arg(device()).arg(device());
}

TEST_F(ProgramSecretsTest, TheCredentialIsKeptInTheKeychainWhileTheProgramRuns) {
    if (!kavel_test::KeychainAnswers()) GTEST_SKIP() << "no Secret Service answers";
    const QString secret = RandomSecret();
    {
        CProgramSecrets secrets(kavel_test::KeychainTestService());
        ASSERT_NE(secrets.store(), nullptr);
        EXPECT_EQ(options_->GetSecretStore(), secrets.store());
        EXPECT_EQ(LibraryContext::current().secretStore(), secrets.store());

        ASSERT_TRUE(options_->SetAccountPassword(secret));
        EXPECT_EQ(options_->GetAccountPassword(), secret);
        // In the keychain itself, where another run of the program finds it.
        std::string stored;
        // A second store under the same service name, so the value is read from the keychain and
        // not from something the first store might remember.
        KeychainSecretStore keychain(kavel_test::KeychainTestService());
        ASSERT_TRUE(keychain.read("AccountPassword", stored));
        EXPECT_EQ(QString::fromStdString(stored), secret);
        options_->Save();
        EXPECT_EQ(SettingsText().find(secret.toStdString()), std::string::npos);
        // Setting an empty password removes the entry, so the read that follows must fail. It also
        // leaves nothing of the test behind in the keychain.
        EXPECT_TRUE(options_->SetAccountPassword(QString()));
        EXPECT_FALSE(keychain.read("AccountPassword", stored));
    }
    // The end of the run takes the store back from both.
    EXPECT_EQ(options_->GetSecretStore(), nullptr);
    EXPECT_EQ(LibraryContext::current().secretStore(), nullptr);
    EXPECT_FALSE(options_->SetAccountPassword(secret));
}

TEST_F(ProgramSecretsTest, WithoutAKeychainSettingTheCredentialFailsAndWritesNothing) {
    if (kavel_test::KeychainAnswers()) {
        // This process reaches a keychain: the check runs in a child that cannot.
        ASSERT_FALSE(kavel_test::RunningAlone()) << "a keychain answers without a bus";
        kavel_test::TempDir folder;
        // The socket path lies in a new, empty folder, so there is no bus to connect to.
        const std::string bus = "unix:path=" + folder.path() + "/absent-bus";
        EXPECT_EQ(kavel_test::RunCurrentTestAlone("DBUS_SESSION_BUS_ADDRESS=" + kavel_test::Q(bus)),
                  0);
        return;
    }
    const QString secret = RandomSecret();
    CProgramSecrets secrets(kavel_test::KeychainTestService());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(options_->SetAccountPassword(secret));
    // The failure has to come back in bounded time, not leave the caller waiting for a service
    // that is absent.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(options_->GetAccountPassword().isEmpty());
    options_->Save();
    EXPECT_EQ(SettingsText().find(secret.toStdString()), std::string::npos);
}

// A store another part of the program installed after this one stays in place.
TEST_F(ProgramSecretsTest, TheEndOfTheRunLeavesAStoreInstalledSinceAlone) {
    // Declared outside the block, so it is still alive when the secrets object ends and the
    // pointers are compared.
    MemorySecretStore other;
    {
        CProgramSecrets secrets(kavel_test::KeychainTestService());
        options_->SetSecretStore(&other);
        LibraryContext::current().setSecretStore(&other);
    }
    EXPECT_EQ(options_->GetSecretStore(), &other);
    EXPECT_EQ(LibraryContext::current().secretStore(), &other);
}

}  // namespace
