#pragma once

// The desktop keychain (Secret Service, KWallet) as the program's secret store, through
// QtKeychain. Each job runs to its end on the calling thread; without a keychain (or without a
// Qt application object) every call fails at once. Secrets never fall back to a clear file.

#include <QString>

#include "SecretStore/SecretStore.h"

namespace QKeychain {
class Job;
}

class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Kavel"));

    bool write(const std::string& key, const std::string& secret) override;
    bool read(const std::string& key, std::string& secret) override;
    bool remove(const std::string& key) override;

private:
    bool run(QKeychain::Job& job) const;

    QString m_service;
};
