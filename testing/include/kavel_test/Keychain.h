#pragma once

// The desktop keychain in tests. The test script runs the tests on a private session bus with an
// unlocked Secret Service; each test runs on its own and once more in its program's whole run,
// at the same time, so each process keeps to a keychain service of its own.

#include <unistd.h>

#include <QString>

#include "KeychainSecretStore.h"

namespace kavel_test {

// The keychain's service for this process's entries.
inline QString KeychainTestService() {
    return QStringLiteral("Kavel test %1").arg(getpid());
}

// Whether a keychain answers in this process.
inline bool KeychainAnswers() {
    static const bool answers = [] {
        KeychainSecretStore store(KeychainTestService());
        return store.write("kavel-test-probe", "probe") && store.remove("kavel-test-probe");
    }();
    return answers;
}

}  // namespace kavel_test
