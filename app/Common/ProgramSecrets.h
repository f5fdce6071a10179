#pragma once

// The program's secret store for one run: the desktop keychain, handed to the settings (the
// account credential) and to the library database (the cloud access token) while the object
// lives. Without a keychain every secret operation fails at once and nothing is written
// anywhere else.

#include <QString>
#include <memory>

class SecretStore;

class CProgramSecrets {
public:
    // Installs a keychain store of the given service into the process-wide settings object
    // (when it exists) and the library database.
    explicit CProgramSecrets(const QString& service = QStringLiteral("Kavel"));
    // Takes the store back from both, where it is still theirs.
    ~CProgramSecrets();
    CProgramSecrets(const CProgramSecrets&) = delete;
    CProgramSecrets& operator=(const CProgramSecrets&) = delete;

    SecretStore* store() const { return m_store.get(); }

private:
    std::unique_ptr<SecretStore> m_store;
};
