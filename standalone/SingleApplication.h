// One primary instance per user and build: the first process listens on a local socket, later
// ones connect and send messages to it and read its answers on the same connection. Every
// message and answer travels as a length-prefixed frame, so a receiver always gets whole
// messages: never a piece of one, never two run together. The socket, and the lock file whose
// lock the primary holds for its life, live in a folder only the user can enter, and each end
// checks that the other runs as the same user.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QFlags>

class QLocalSocket;
class QLockFile;
class SingleApplicationPrivate;

class SingleApplication : public QApplication {
    Q_OBJECT
public:
    enum Mode {
        UserScope = 1,
        NotifyOnSecondary = 4,
        KeyWithoutVersion = 8,
        KeyWithoutPath = 16,
        // Never takes the primary role: a process that only sends (the export helper's senders)
        // stays secondary with no primary running, and each send looks for a listener afresh.
        SecondaryOnly = 32,
    };
    Q_DECLARE_FLAGS(Options, Mode)

    SingleApplication(int& argc, char** argv, bool allowSecondary = true, Options options = UserScope,
                      int timeout = 1000);
    ~SingleApplication() override;

    bool isPrimary() const;
    bool isSecondary() const;
    quint32 instanceId() const;
    // The process that holds the primary role, as the kernel tells of its lock; -1 when none does.
    qint64 primaryPid() const;
    QString instanceKey() const;
    // The local socket's full path: the channel folder and the key.
    QString serverName() const;
    // Why the last send reached nobody, when something did answer at the channel's name but was
    // refused (a peer of another user); empty when nothing listened.
    QString channelError() const;

    // The folder of the channel's socket and of the programs' start-up lock files, one that only
    // this user can enter: XDG_RUNTIME_DIR when it is such a folder, else a folder of mode 0700
    // of this user's own in the user's cache folder (XDG_CACHE_HOME, or .cache in the home
    // folder), made when missing. Empty, with `error` saying why, when none can be had.
    static QString channelFolder(QString* error = nullptr);
    // The name of that folder in the cache folder.
    static QString privateFolderName();
    // Takes the start-up lock at `path`, waiting at most `limitMs` for another process to release it (or for
    // it to go stale); false, with `error` saying why, when it cannot be had.
    static bool takeLock(QLockFile& lock, const QString& path, int limitMs, QString* error);

    // A secondary takes the primary role after all, when no process holds it, and listens; true
    // when this process is the primary then. False when another process holds the role (send
    // to it instead) or the channel cannot listen.
    bool takePrimaryRole();

    // Secondary only: sends one message over this process's connection to the primary. False
    // when this is the primary or no primary could be reached.
    bool sendMessage(const QByteArray& message, int timeout);
    // Writes one framed message (an answer) on a connection that came with receivedMessage.
    static bool writeMessage(QLocalSocket* socket, const QByteArray& message, int timeout);

    // The parts of the channel's wire form, shared by both ends.
    static QString deriveKey(const QString& application, const QString& organisation, const QString& domain,
                             const QString& version, const QString& executablePath, Options options,
                             const QByteArray& user);
    static QByteArray checksumText(quint16 checksum);
    static QByteArray handshake(const QString& key, char type, quint32 instanceId);
    static QByteArray frame(const QByteArray& message);
    // Largest message a receiver takes; a larger announced length ends the connection.
    static constexpr quint32 MaxMessageSize = 64u * 1024u * 1024u;

signals:
    void instanceStarted();
    void receivedMessage(quint32 instanceId, QByteArray message, QLocalSocket* socket);
    // Secondary: the connection to the primary closed; no further answer can come.
    void primaryConnectionLost();

private:
    friend class SingleApplicationPrivate;
    SingleApplicationPrivate* d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SingleApplication::Options)
