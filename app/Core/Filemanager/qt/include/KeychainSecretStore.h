#pragma once

// The desktop keychain (Secret Service, KWallet) as the program's secret store, through
// QtKeychain. Every job runs on the application's thread (QtKeychain's job queue lives there):
// a call from that thread waits in a nested event loop, a call from another thread waits for the
// application's thread to run the job, so that thread must not be waiting for the caller (an
// unanswered call fails at its time-out). Without a keychain (or without a Qt application
// object) every call fails. Secrets never fall back to a clear file.

#include <QString>

#include "SecretStore/SecretStore.h"

class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Kavel"));

    bool write(const std::string& key, const std::string& secret) override;
    bool read(const std::string& key, std::string& secret) override;
    bool remove(const std::string& key) override;

private:
    QString m_service;
};
