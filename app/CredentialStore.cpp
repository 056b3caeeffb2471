/*
 * Stores, fetches and deletes secrets by key, either in a map held in memory or in the platform's
 * credential store through QtKeychain jobs. Each keychain call builds a job on its own stack and
 * passes it to one shared helper, which runs it in a nested event loop, so callers get a plain
 * blocking call and a status.
 */
#include "CredentialStore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <qt5keychain/keychain.h>

namespace {

CredentialStore* g_store = nullptr;

// Runs a keychain job to its end (or the time-out) and turns its error into a status.
CredentialStore::Status runJob(QKeychain::Job* job, int timeoutMs)
{
    // The callers keep the job on their stack and read its data after the run, so it must not
    // delete itself.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);  // never a plain-text copy in the settings
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // Ties the timer to the loop, so a late time-out cannot fire into a loop that is gone.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job that finishes inside start() has called quit() on a loop not yet running, which has no
    // effect; entering exec() then would block until the time-out.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        qWarning() << "The credential store did not answer in time";
        return CredentialStore::Status::Unavailable;
    }
    switch (job->error()) {
    case QKeychain::NoError:
        return CredentialStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return CredentialStore::Status::NotFound;
    default:
        qWarning().noquote() << "The credential store is not reachable:" << job->errorString();
        return CredentialStore::Status::Unavailable;
    }
}

}  // namespace

CredentialStore* CredentialStore::defaultStore()
{
    if (g_store)
        return g_store;
    static KeychainCredentialStore platformStore;
    return &platformStore;
}

void CredentialStore::setDefaultStore(CredentialStore* store)
{
    g_store = store;
}

CredentialStore::Status MemoryCredentialStore::read(const QString& key, QString* secret)
{
    if (!available)
        return Status::Unavailable;
    const auto it = entries.constFind(key);
    if (it == entries.constEnd())
        return Status::NotFound;
    // A null `secret` turns the read into a test for the entry; the target is written only on Ok.
    if (secret)
        *secret = it.value();
    return Status::Ok;
}

CredentialStore::Status MemoryCredentialStore::write(const QString& key, const QString& secret)
{
    if (!available)
        return Status::Unavailable;
    entries.insert(key, secret);
    return Status::Ok;
}

CredentialStore::Status MemoryCredentialStore::remove(const QString& key)
{
    if (!available)
        return Status::Unavailable;
    return entries.remove(key) ? Status::Ok : Status::NotFound;
}

KeychainCredentialStore::KeychainCredentialStore(QString service, int timeoutMs)
    : m_service(std::move(service)), m_timeoutMs(timeoutMs)
{
}

CredentialStore::Status KeychainCredentialStore::read(const QString& key, QString* secret)
{
    // The name is looked up at each call, so an application name set after construction still
    // counts.
    QKeychain::ReadPasswordJob job(m_service.isEmpty() ? QCoreApplication::applicationName() : m_service);
    job.setKey(key);
    const Status status = runJob(&job, m_timeoutMs);
    if (status == Status::Ok && secret)
        *secret = job.textData();
    return status;
}

CredentialStore::Status KeychainCredentialStore::write(const QString& key, const QString& secret)
{
    QKeychain::WritePasswordJob job(m_service.isEmpty() ? QCoreApplication::applicationName() : m_service);
    job.setKey(key);
    job.setTextData(secret);
    return runJob(&job, m_timeoutMs);
}

CredentialStore::Status KeychainCredentialStore::remove(const QString& key)
{
    QKeychain::DeletePasswordJob job(m_service.isEmpty() ? QCoreApplication::applicationName() : m_service);
    job.setKey(key);
    return runJob(&job, m_timeoutMs);
}
