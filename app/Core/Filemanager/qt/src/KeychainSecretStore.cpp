#include "KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// A keychain that does not answer within this time counts as absent.
constexpr int kJobTimeoutMs = 15000;

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

bool KeychainSecretStore::run(QKeychain::Job& job) const {
    if (!QCoreApplication::instance()) return false;
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished) loop.exec();
    return finished && job.error() == QKeychain::NoError;
}

bool KeychainSecretStore::write(const std::string& key, const std::string& secret) {
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(QString::fromStdString(key));
    job.setTextData(QString::fromStdString(secret));
    return run(job);
}

bool KeychainSecretStore::read(const std::string& key, std::string& secret) {
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(QString::fromStdString(key));
    if (!run(job)) return false;
    secret = job.textData().toStdString();
    return true;
}

bool KeychainSecretStore::remove(const std::string& key) {
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(QString::fromStdString(key));
    if (run(job)) return true;
    return job.error() == QKeychain::EntryNotFound;
}
