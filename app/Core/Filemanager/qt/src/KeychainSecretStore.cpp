#include "KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// A keychain that does not answer within this time counts as absent.
constexpr int kJobTimeoutMs = 15000;

enum class JobKind { Read, Write, Remove };

// What a job ended with; shared by the thread that asked and the job's finished handler, which
// may run after the asking thread gave up waiting.
struct JobOutcome {
    std::mutex lock;
    std::condition_variable ended;
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

// Starts one job on the application's thread (the caller is on it). QtKeychain's job queue is an
// object of that thread, so jobs made or ended anywhere else reach it through events delivered
// after the job is gone. The job deletes itself once it has finished.
QKeychain::Job* StartJob(JobKind kind, const QString& service, const QString& key,
                         const QString& secret, const std::shared_ptr<JobOutcome>& outcome) {
    QKeychain::Job* job = nullptr;
    switch (kind) {
        case JobKind::Read:
            job = new QKeychain::ReadPasswordJob(service);
            break;
        case JobKind::Write: {
            auto* write = new QKeychain::WritePasswordJob(service);
            write->setTextData(secret);
            job = write;
            break;
        }
        case JobKind::Remove:
            job = new QKeychain::DeletePasswordJob(service);
            break;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job* done) {
        std::lock_guard<std::mutex> hold(outcome->lock);
        outcome->error = done->error();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            outcome->text = read->textData();
        outcome->finished = true;
        outcome->ended.notify_all();
    });
    job->start();
    return job;
}

// Runs one job to its end, or until the time-out, from any thread: on the application's thread
// through a nested event loop, from another thread by asking the application's thread to run it
// and waiting for the outcome (the application's thread must be running its event loop; a wait
// that is not answered ends at the time-out).
bool RunJob(JobKind kind, const QString& service, const std::string& key, const std::string& secret,
            QString* text, QKeychain::Error* error) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return false;
    auto outcome = std::make_shared<JobOutcome>();
    const QString keyText = QString::fromStdString(key);
    const QString secretText = QString::fromStdString(secret);
    if (QThread::currentThread() == application->thread()) {
        QEventLoop loop;
        QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
        QKeychain::Job* job = StartJob(kind, service, keyText, secretText, outcome);
        // The loop is the connection's context: a job that ends after the time-out finds no loop.
        QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        bool done = false;
        {
            std::lock_guard<std::mutex> hold(outcome->lock);
            done = outcome->finished;
        }
        if (!done) loop.exec();
    } else {
        const bool posted = QMetaObject::invokeMethod(
            application,
            [kind, service, keyText, secretText, outcome] {
                StartJob(kind, service, keyText, secretText, outcome);
            },
            Qt::QueuedConnection);
        if (!posted) return false;
        std::unique_lock<std::mutex> hold(outcome->lock);
        outcome->ended.wait_for(hold, std::chrono::milliseconds(kJobTimeoutMs),
                                [&] { return outcome->finished; });
    }
    std::lock_guard<std::mutex> hold(outcome->lock);
    if (!outcome->finished) return false;
    if (error) *error = outcome->error;
    if (text) *text = outcome->text;
    return outcome->error == QKeychain::NoError;
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

bool KeychainSecretStore::write(const std::string& key, const std::string& secret) {
    return RunJob(JobKind::Write, m_service, key, secret, nullptr, nullptr);
}

bool KeychainSecretStore::read(const std::string& key, std::string& secret) {
    QString text;
    if (!RunJob(JobKind::Read, m_service, key, {}, &text, nullptr)) return false;
    secret = text.toStdString();
    return true;
}

bool KeychainSecretStore::remove(const std::string& key) {
    QKeychain::Error error = QKeychain::OtherError;
    if (RunJob(JobKind::Remove, m_service, key, {}, nullptr, &error)) return true;
    return error == QKeychain::EntryNotFound;
}
