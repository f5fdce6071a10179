/*
 * Owns one keychain store and lends its raw pointer to the settings object and the library
 * database.
 */
#include "Common/ProgramSecrets.h"

#include "Common/NoteOptions.h"
#include "KeychainSecretStore.h"
#include "LibraryContext/LibraryContext.h"

CProgramSecrets::CProgramSecrets(const QString& service)
    : m_store(std::make_unique<KeychainSecretStore>(service)) {
    if (CNoteOptions* options = NoteOptions()) options->SetSecretStore(m_store.get());
    LibraryContext::current().setSecretStore(m_store.get());
}

CProgramSecrets::~CProgramSecrets() {
    // This body runs before m_store is destroyed, so both borrowers drop the pointer while the
    // store still exists.
    if (CNoteOptions* options = NoteOptions();
        options && options->GetSecretStore() == m_store.get())
        options->SetSecretStore(nullptr);
    LibraryContext& library = LibraryContext::current();
    if (library.secretStore() == m_store.get()) library.setSecretStore(nullptr);
}
