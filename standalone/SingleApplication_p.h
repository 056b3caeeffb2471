// The state of the single-instance channel: the instance lock file that decides the primary, the
// primary's local server or a secondary's connection, and the per-connection frame buffers.
#pragma once

#include "SingleApplication.h"

#include <QHash>
#include <QObject>

class QLocalServer;
class QSocketNotifier;

class SingleApplicationPrivate : public QObject {
    Q_OBJECT
public:
    explicit SingleApplicationPrivate(SingleApplication* q);
    ~SingleApplicationPrivate() override;

    void genBlockServerName();
    // The instance lock file, in the channel's folder: its byte 0 is locked while a process
    // decides its role (and while a primary gives it up), its byte 1 for as long as the primary
    // holds the role; its text is the number of secondaries started. Both are POSIX record locks,
    // so the kernel drops them when their process ends, however it ends (and when the process
    // closes any descriptor of the file: it is opened only here, once).
    bool openInstanceLock(QString* error);
    // Waits at most `limitMs` for the decision lock; false, with `error` saying why, when it
    // cannot be had.
    bool lockDecision(int limitMs, QString* error);
    void unlockDecision();
    // Takes the primary role when no process holds it; false when one does.
    bool takeRole();
    void giveUpRole();
    // The next secondary's id (the decision lock held).
    quint32 nextSecondaryId();
    // False, with `listenError` set, when the server cannot listen.
    bool startPrimary();
    void startSecondary();
    bool connectToPrimary(int timeout, char connectionType);
    void crashHandler();
    static void terminate(int signal);
    qint64 primaryPid() const;

    // Appends arrived bytes to the connection's buffer and emits every whole frame in it.
    // False when the peer announced a message too large to take.
    bool deliverFrames(QLocalSocket* socket, QByteArray& buffer, quint32 instanceId);

    SingleApplication* q;
    int lockFd = -1;
    QString lockPath;
    QLocalSocket* socket = nullptr;
    QLocalServer* server = nullptr;
    quint32 instanceNumber = 0;
    QString instanceKey;
    QString serverName;    // the socket's full path; empty when there is no channel folder
    QString folderError;   // why there is none
    QString listenError;
    QString channelError;  // why the last connection was refused
    SingleApplication::Options options;
    QByteArray answerBuffer;
    QHash<QLocalSocket*, QByteArray> buffers;
    QSocketNotifier* signalNotifier = nullptr;

public slots:
    void slotConnectionEstablished();
    void slotDataAvailable(QLocalSocket* socket, quint32 instanceId);
    void slotClientConnectionClosed(QLocalSocket* socket, quint32 instanceId);
    void slotSignalArrived();
};
