// Where the job dialog keeps the upload password between uses: the platform's credential store
// (the Secret Service, through QtKeychain), never the settings file. Tests put in the in-memory
// store.
#pragma once

#include <QMap>
#include <QString>

class CredentialStore {
public:
    enum class Status { Ok, NotFound, Unavailable };

    virtual ~CredentialStore() = default;
    virtual Status read(const QString& key, QString* secret) = 0;
    virtual Status write(const QString& key, const QString& secret) = 0;
    virtual Status remove(const QString& key) = 0;

    // The process's store: the platform's unless one was set. Not owned by the caller.
    static CredentialStore* defaultStore();
    // Replaces the process's store (null: back to the platform's); the caller keeps ownership.
    static void setDefaultStore(CredentialStore* store);
};

// Entries held in memory, for tests; `available` false answers like an unreachable store.
class MemoryCredentialStore : public CredentialStore {
public:
    Status read(const QString& key, QString* secret) override;
    Status write(const QString& key, const QString& secret) override;
    Status remove(const QString& key) override;

    bool available = true;
    QMap<QString, QString> entries;
};

// The platform's store. Each call waits for its answer (at most `timeoutMs`) in a local event
// loop; the service is the application's name.
class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service = QString(), int timeoutMs = 10000);
    Status read(const QString& key, QString* secret) override;
    Status write(const QString& key, const QString& secret) override;
    Status remove(const QString& key) override;

private:
    QString m_service;
    int m_timeoutMs;
};
