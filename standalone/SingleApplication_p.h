// The state of the single-instance channel: the shared block that records the primary, the
// primary's local server or a secondary's connection, and the per-connection frame buffers.
#pragma once

#include "SingleApplication.h"

#include <QHash>
#include <QObject>

class QLocalServer;
class QSharedMemory;
class QSocketNotifier;

struct InstanceBlock {
    bool primaryRunning;
    quint32 secondaryCount;
    qint64 primaryPid;
    quint16 checksum;
};
static_assert(sizeof(InstanceBlock) == 24, "the shared block is 24 bytes");

class SingleApplicationPrivate : public QObject {
    Q_OBJECT
public:
    explicit SingleApplicationPrivate(SingleApplication* q);
    ~SingleApplicationPrivate() override;

    void genBlockServerName();
    void initializeMemoryBlock();
    quint16 blockChecksum() const;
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
    QSharedMemory* memory = nullptr;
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
